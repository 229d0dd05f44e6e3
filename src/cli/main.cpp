#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/conversion_session.h"
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/run_log.h"
#include "cli/version_text.h"
#include "kit/model/catalog_volume.h"
#include "kit/support/kit_error.h"
#include "platform/logging/terminal_text.h"
#include "platform/volumes/volume_service.h"

namespace {

using tremoline::cli::CommandContext;
using tremoline::cli::Verbosity;

void printUsage(std::ostream& out) { tremoline::cli::printGlobalUsage(out); }

struct GlobalOptions {
  bool json = false;
  Verbosity verbosity = Verbosity::normal;
  std::optional<std::string> logFile;
  std::vector<std::string> volumeMaps;
  std::vector<std::string> pathMaps;
};

// Passes everything on to `target`, counting what went through and keeping the first lines, so that a
// command that failed without output can still give --json its error object.
class WatchingBuffer final : public std::streambuf {
 public:
  /// `plain`: every control character but the line break and the tab becomes "?", so that names from
  /// a catalog cannot move the cursor, recolour or erase what the terminal shows.
  explicit WatchingBuffer(std::streambuf* target, bool plain = false) : target_(target), plain_(plain) {}
  ~WatchingBuffer() override { putHeldBack(); }
  std::size_t written() const { return written_; }
  const std::string& kept() const { return kept_; }

 protected:
  int overflow(int ch) override {
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    const char c = static_cast<char>(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!plain_) return put(text, count);
    std::string shown = std::exchange(heldBack_, {});
    shown.append(text, static_cast<std::size_t>(count));
    // A C1 control's first byte may end this piece: its second comes with the next.
    if (!shown.empty() && shown.back() == '\xC2') {
      heldBack_.push_back(shown.back());
      shown.pop_back();
    }
    shown = tremoline::platform::shownOnTerminal(shown);
    return put(shown.data(), static_cast<std::streamsize>(shown.size())) == static_cast<std::streamsize>(shown.size())
               ? count
               : 0;
  }
  int sync() override {
    putHeldBack();
    return target_->pubsync();
  }

 private:
  std::streamsize put(const char* text, std::streamsize count) {
    const auto put = target_->sputn(text, count);
    if (put > 0) {
      written_ += static_cast<std::size_t>(put);
      if (kept_.size() < kKept) kept_.append(text, static_cast<std::size_t>(std::min<std::streamsize>(put, kKept)));
    }
    return put;
  }
  void putHeldBack() {
    if (!heldBack_.empty()) put(heldBack_.data(), static_cast<std::streamsize>(std::exchange(heldBack_, {}).size()));
  }

  static constexpr std::size_t kKept = 4096;
  std::streambuf* target_;
  bool plain_;
  std::size_t written_ = 0;
  std::string kept_;
  std::string heldBack_;
};

// The one object --json gives for a command that failed without writing its document: its exit
// status and its first error line, without the "tremoline CMD: " in front.
void writeErrorJSON(std::ostream& out, const std::string& command, int code, const std::string& errors) {
  const std::string prefix = "tremoline " + command + ": ";
  std::string message;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) {
      message = line.substr(prefix.size());
      break;
    }
    if (message.empty() && !line.empty()) message = line;
  }
  const char* outcome = code == tremoline::cli::kExitUsage         ? "usage"
                        : code == tremoline::cli::kExitIncomplete  ? "incomplete"
                        : code == tremoline::cli::kExitInterrupted ? "cancelled"
                                                                   : "failed";
  nlohmann::ordered_json document = {{"schemaVersion", tremoline::cli::kSchemaVersion},
                                     {"command", command},
                                     {"outcome", outcome},
                                     {"message", message},
                                     {"exitStatus", code},
                                     {"question", nullptr}};
  tremoline::cli::writeJSON(out, document);
}

// A failed write on stdout (a full disk, "> /dev/full") is a failure of the command, never exit 0.
int finishOutput(int code) {
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return code;
  const int error = errno;
  std::cerr << "tremoline: cannot write the output: " << std::strerror(error != 0 ? error : EIO) << '\n';
  return code == tremoline::cli::kExitSuccess || code == tremoline::cli::kExitIncomplete ? tremoline::cli::kExitFailure
                                                                                         : code;
}

}  // namespace

int main(int argc, char** argv) {
  GlobalOptions globals;
  std::optional<std::string> name;
  std::vector<std::string> arguments;
  bool helpAsked = false;
  bool endOfOptions = false;
  bool quietAndVerbose = false;
  std::optional<std::string> missingValue;
  std::optional<std::string> twice;
  // "--flag VALUE" or "--flag=VALUE"; none when the argument is not that flag.
  const auto valued = [&](int& i, std::string_view flag) -> std::optional<std::string> {
    std::string_view arg = argv[i];
    if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag && arg[flag.size()] == '=') {
      return std::string(arg.substr(flag.size() + 1));
    }
    if (arg != flag) return std::nullopt;
    if (i + 1 >= argc) {
      missingValue = std::string(flag);
      return std::string();
    }
    return std::string(argv[++i]);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (endOfOptions) {
      arguments.emplace_back(arg);
      continue;
    }
    if (!name && (arg == "--version" || arg == "-V")) {
      std::cout << tremoline::cli::fullVersionText();
      return finishOutput(tremoline::cli::kExitSuccess);
    }
    if (arg == "--help" || arg == "-h") {
      if (!name) {
        printUsage(std::cout);
        return finishOutput(tremoline::cli::kExitSuccess);
      }
      helpAsked = true;
    } else if (arg == "--json") {
      globals.json = true;
    } else if (arg == "-v" || arg == "--verbose") {
      quietAndVerbose = quietAndVerbose || globals.verbosity == Verbosity::quiet;
      globals.verbosity = Verbosity::verbose;
    } else if (arg == "-q" || arg == "--quiet") {
      quietAndVerbose = quietAndVerbose || globals.verbosity == Verbosity::verbose;
      globals.verbosity = Verbosity::quiet;
    } else if (auto text = valued(i, "--log-file")) {
      auto file = text->empty() ? *text : std::filesystem::absolute(*text).lexically_normal().string();
      // Two logs asked for: the run would write one of them and leave the other unmade, unseen.
      if (globals.logFile && !file.empty() && !globals.logFile->empty() && *globals.logFile != file)
        twice = "--log-file is given twice (" + *globals.logFile + ", " + file + "); give it once";
      globals.logFile = std::move(file);
    } else if (auto text = valued(i, "--volume-map")) {
      globals.volumeMaps.push_back(*text);
    } else if (auto text = valued(i, "--path-map")) {
      globals.pathMaps.push_back(*text);
    } else if (!name) {
      name = std::string(arg);
    } else {
      // The command reads its own arguments; after "--" everything is one.
      if (arg == "--") endOfOptions = true;
      arguments.emplace_back(arg);
    }
  }
  if (!name) {
    printUsage(std::cerr);
    return tremoline::cli::kExitUsage;
  }
  const auto* command = tremoline::cli::findCommand(*name);
  if (command == nullptr) {
    std::cerr << "tremoline: unknown command '" << *name << "'" << tremoline::cli::commandSuggestion(*name) << "\n";
    printUsage(std::cerr);
    return tremoline::cli::kExitUsage;
  }
  const std::string prefix = "tremoline " + command->name + ": ";
  if (helpAsked) {
    std::cout << tremoline::cli::commandHelp(*command);
    return finishOutput(tremoline::cli::kExitSuccess);
  }
  // Asked before the check takes the arguments: a refused option still gives --json its object.
  const auto beforeOperands = std::find(arguments.begin(), arguments.end(), std::string("--"));
  const bool jsonAsked =
      globals.json || std::find(arguments.begin(), beforeOperands, std::string("--json")) != beforeOperands;
  // A global option refused: told on stderr, and as the one object --json promises.
  const auto refuse = [&](const std::string& message) {
    const std::string text = prefix + message + '\n';
    std::cerr << text;
    if (jsonAsked) writeErrorJSON(std::cout, command->name, tremoline::cli::kExitUsage, text);
    return finishOutput(tremoline::cli::kExitUsage);
  };
  if (quietAndVerbose) return refuse("-q and -v contradict each other; give one of them");
  try {
    arguments = tremoline::cli::checkedArguments(*command, std::move(arguments));
  } catch (const tremoline::cli::UsageError& e) {
    const std::string text =
        prefix + e.message + '\n' + "Usage: tremoline " + command->name + ' ' + command->usage + '\n';
    std::cerr << text;
    if (jsonAsked) {
      writeErrorJSON(std::cout, command->name, tremoline::cli::kExitUsage, text);
      std::cout.flush();
    }
    return finishOutput(tremoline::cli::kExitUsage);
  }
  if (missingValue) return refuse(*missingValue + " needs a value");
  if (globals.logFile && globals.logFile->empty()) return refuse("--log-file needs a path");
  if (twice) return refuse(*twice);
  // Where the paths a catalog records are found here; every command that reads a catalog uses it.
  // One volume or prefix mapped to two folders would find its photos in one of them, unseen.
  auto& volumes = tremoline::kit::catalogVolumeService();
  for (const auto& text : globals.volumeMaps) {
    const auto before = volumes.volumeMap();
    if (!volumes.addVolumeMappingText(text)) return refuse("--volume-map expects NAME=PATH, not '" + text + "'");
    const auto name = text.substr(0, text.find('='));
    const auto target = volumes.volumeMap().at(name);
    if (const auto earlier = before.find(name); earlier != before.end() && earlier->second != target)
      return refuse("--volume-map maps " + name + " twice (" + earlier->second + ", " + target +
                    "); give one folder for it");
  }
  for (const auto& text : globals.pathMaps) {
    if (!volumes.addPathMappingText(text)) return refuse("--path-map expects FROM=TO, not '" + text + "'");
    const auto maps = volumes.pathMap();
    const auto& [from, to] = maps.back();
    for (std::size_t i = 0; i + 1 < maps.size(); ++i) {
      if (maps[i].first != from || maps[i].second == to) continue;
      return refuse("--path-map maps " + from + " twice (" + maps[i].second + ", " + to + "); give one folder for it");
    }
  }

  // Sources are only read: a log asked for inside the catalog read (beside its file, in its package,
  // in its folder tree) would change it. Refused, as --out there is, before the log is opened.
  static const std::set<std::string, std::less<>> readingOneCatalog{"check", "convert", "dump", "info", "timeline"};
  if (globals.logFile && readingOneCatalog.count(command->name) != 0) {
    for (const auto& operand : tremoline::cli::operandsOf(*command, arguments)) {
      std::error_code ec;
      if (operand.empty() || !std::filesystem::exists(operand, ec)) continue;
      for (const auto& folder : tremoline::app::sourceFolders(operand)) {
        if (!tremoline::app::isInsideFolder(*globals.logFile, folder)) continue;
        const std::string text = prefix + "--log-file " + *globals.logFile + " lies inside the source's folder " +
                                 folder + "; choose a file outside it\n";
        std::cerr << text;
        if (jsonAsked) writeErrorJSON(std::cout, command->name, tremoline::cli::kExitUsage, text);
        return finishOutput(tremoline::cli::kExitUsage);
      }
    }
  }
  // The export folder must be empty or new when the run starts: a log opened inside it first would
  // make it the folder's first entry and the run refuse the folder for it.
  if (globals.logFile && (command->name == "convert" || command->name == "check")) {
    const auto out = tremoline::cli::optionValueOf(*command, arguments, "--out");
    auto folder = out && !out->empty() ? std::filesystem::absolute(*out).lexically_normal() : std::filesystem::path();
    if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
    if (!folder.empty() && tremoline::app::isInsideFolder(*globals.logFile, folder.string())) {
      const std::string text = prefix + "--log-file " + *globals.logFile + " lies inside the export folder --out " +
                               folder.string() + "; choose a file outside it\n";
      std::cerr << text;
      if (jsonAsked) writeErrorJSON(std::cout, command->name, tremoline::cli::kExitUsage, text);
      return finishOutput(tremoline::cli::kExitUsage);
    }
  }

  // Installed before anything is opened, so a signal at any point of the run is a clean cancellation.
  std::optional<tremoline::cli::InterruptHandlers> interruptHandlers;
  if (command->cancellable) interruptHandlers.emplace();
  // Only runs that read or write a catalog leave a log, so twenty `help` calls never push a conversion's
  // log out; conversions keep their own twenty.
  static const std::set<std::string, std::less<>> reading{"check", "dump", "identify", "info",
                                                          "probe", "scan", "timeline"};
  const bool converting = command->name == "convert";
  std::optional<tremoline::cli::RunLog> log;
  try {
    if (globals.logFile || converting || reading.count(command->name) != 0) {
      log.emplace(globals.verbosity, globals.logFile, converting ? "tremoline-convert" : "tremoline");
    }
  } catch (const std::exception& e) {
    // Only a log file asked for is worth stopping for; without one the run goes on unlogged.
    if (globals.logFile) {
      std::cerr << prefix << e.what() << '\n';
      return tremoline::cli::kExitFailure;
    }
    if (globals.verbosity != Verbosity::quiet) std::cerr << prefix << "warning: " << e.what() << '\n';
  }
  // --json as a global option or as the command's own, before "--".
  const auto endOfCommandOptions = std::find(arguments.begin(), arguments.end(), std::string("--"));
  const bool json =
      globals.json || std::find(arguments.begin(), endOfCommandOptions, std::string("--json")) != endOfCommandOptions;
  // On a terminal the output is read, not parsed: names in it must not drive the terminal either.
  WatchingBuffer outBuffer(std::cout.rdbuf(), ::isatty(STDOUT_FILENO) != 0);
  WatchingBuffer errBuffer(std::cerr.rdbuf(), true);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  CommandContext context{
      std::move(arguments),
      out,
      err,
      globals.json,
      globals.verbosity,
      log ? log->path() : std::string(),
      [&log]() -> std::optional<std::string> { return log ? log->untoldWriteFailure() : std::nullopt; }};
  int code = tremoline::cli::kExitFailure;
  try {
    code = command->run(context);
  } catch (const tremoline::cli::UsageError& e) {
    err << prefix << e.message << '\n' << "Usage: tremoline " << command->name << ' ' << command->usage << '\n';
    code = tremoline::cli::kExitUsage;
  } catch (const std::exception& e) {
    // The technical text stays in the log; the terminal gets the user's words.
    if (log) log->logger().log(tremoline::platform::LogLevel::error, prefix + e.what());
    auto text = tremoline::cli::terminalText(tremoline::kit::localizedDescriptionOf(e));
    // The kit's words do not always name the catalog ("No file at specified path."); a script that
    // reads many must still see which one failed.
    static const std::set<std::string, std::less<>> namingTheirCatalog{"dump", "info", "timeline"};
    if (namingTheirCatalog.count(command->name) != 0) {
      auto operands = tremoline::cli::operandsOf(*command, context.arguments);
      operands.erase(std::remove(operands.begin(), operands.end(), std::string("--json")), operands.end());
      if (operands.size() == 1 && text.find(operands.front()) == std::string::npos)
        text = tremoline::cli::terminalText(operands.front()) + ": " + text;
    }
    err << prefix << text << '\n';
    if (log) err << "Log: " << log->path() << '\n';
    code = tremoline::cli::kExitFailure;
  }
  // A log that lost lines fails the run when it was asked for; the launch's own is only told of, as
  // when it cannot be opened.
  if (log) {
    if (const auto failure = log->untoldWriteFailure()) {
      if (globals.logFile) {
        err << prefix << *failure << '\n';
        if (code == tremoline::cli::kExitSuccess || code == tremoline::cli::kExitIncomplete)
          code = tremoline::cli::kExitFailure;
      } else if (globals.verbosity != Verbosity::quiet) {
        err << prefix << "warning: " << *failure << '\n';
      }
    }
  }
  out.flush();
  err.flush();
  if (json && code != tremoline::cli::kExitSuccess && outBuffer.written() == 0) {
    writeErrorJSON(out, command->name, code, errBuffer.kept());
  }
  out.flush();
  return finishOutput(code);
}
