// `tremoline convert SOURCE --to folders|lightroom --out DIR`: a whole conversion through the coordinator,
// with progress and a summary on stderr, and Ctrl-C, SIGTERM and SIGHUP cancelling through the
// coordinator's cancel path.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"

namespace {

using namespace tremoline;

namespace fs = std::filesystem;

struct ConvertArguments {
  std::string source;
  std::string destination;
  std::string outputFolder;
  std::optional<std::string> name;
  std::string layout = "flat";
  bool xmp = false;
  // Unset: a folder tree copies every master (it has no other way to hold them); Lightroom references.
  std::optional<bool> copyMasters;
  bool json = false;
  bool force = false;
  std::string lightroomVersion = "v12";
};

// "dir/" and "dir/." name the folder "dir".
fs::path withoutTrailingSlash(fs::path path) {
  while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

ConvertArguments parse(const std::vector<std::string>& arguments) {
  ConvertArguments parsed;
  auto value = [&](size_t& i, const std::string& flag) -> std::string {
    if (i + 1 >= arguments.size()) throw cli::UsageError{flag + " needs a value"};
    return arguments[++i];
  };
  bool endOfOptions = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (endOfOptions && !parsed.source.empty()) {
      throw cli::UsageError{"expects one source catalog"};
    } else if (endOfOptions) {
      parsed.source = arg;
    } else if (arg == "--to") {
      parsed.destination = value(i, arg);
    } else if (arg == "--out") {
      parsed.outputFolder = value(i, arg);
    } else if (arg == "--name") {
      parsed.name = value(i, arg);
    } else if (arg == "--layout") {
      parsed.layout = value(i, arg);
    } else if (arg == "--xmp") {
      parsed.xmp = true;
    } else if (arg == "--copy" || arg == "--copy-masters") {
      parsed.copyMasters = true;
    } else if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--reference") {
      parsed.copyMasters = false;
    } else if (arg == "--version") {
      parsed.lightroomVersion = value(i, arg);
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg == "--" && !endOfOptions) {
      endOfOptions = true;
    } else if (!endOfOptions && !arg.empty() && arg.front() == '-') {
      throw cli::UsageError{"unknown option " + arg};
    } else if (parsed.source.empty()) {
      parsed.source = arg;
    } else {
      throw cli::UsageError{"expects one source catalog"};
    }
  }
  if (parsed.source.empty()) throw cli::UsageError{"expects a source catalog"};
  if (parsed.destination.empty()) throw cli::UsageError{"--to is required"};
  if (parsed.outputFolder.empty()) throw cli::UsageError{"--out is required"};
  // The writers place their volume, root folders and relative master paths from an absolute destination.
  parsed.outputFolder = withoutTrailingSlash(fs::absolute(parsed.outputFolder).lexically_normal()).string();
  return parsed;
}

bool quietRun = false;

void printProgress(const kit::CatalogCreationState& state) {
  static const bool terminal = ::isatty(STDERR_FILENO) != 0;
  if (!terminal || quietRun || cli::interruptRequested() || !state.mainProgress) return;
  int percent = static_cast<int>(*state.mainProgress * 100.0 + 0.5);
  std::fprintf(stderr, "\r%3d%% %s", percent, state.message.value_or("").c_str());
  std::fflush(stderr);
}

nlohmann::json countJSON(const kit::CatalogCreatorCount& count) {
  return {{"expected", count.expected}, {"actual", count.actual}};
}

nlohmann::json resultJSON(const kit::CatalogCreatorResult& result) {
  nlohmann::json issues = nlohmann::json::array();
  for (auto category : result.issueCategories()) {
    issues.push_back({{"category", kit::localizedName(category)}, {"issues", result.issueTexts(category, true)}});
  }
  return {{"cancelled", result.isCancelled()},
          {"masters", countJSON(result.masterCount())},
          {"versions", countJSON(result.versionCount())},
          {"videos", countJSON(result.videoCount())},
          {"albums", countJSON(result.albumsCount())},
          {"previews", result.previewsCount()},
          {"issues", issues}};
}

// The text form of the result beside the issue table, so the destination tells what happened.
void writeTextLog(const std::string& folder, const kit::CatalogCreatorResult& result) {
  const auto path = std::filesystem::path(folder) / "conversion.log.txt";
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << result.description() << '\n';
  if (!stream) throw std::runtime_error("cannot write " + path.string());
}

std::optional<kit::LRLibraryVersion> lightroomVersion(const std::string& text) {
  for (const auto version :
       {kit::LRLibraryVersion::v12, kit::LRLibraryVersion::v10, kit::LRLibraryVersion::v9, kit::LRLibraryVersion::v8}) {
    if (kit::name(version) == text) return version;
  }
  return std::nullopt;
}

// The destinations this build writes, by their command-line names.
struct WrittenKind {
  const char* name;
  const kit::CatalogType& kind;
};
std::vector<WrittenKind> writtenKinds() {
  return {{"folders", kit::CatalogType::fileSystem()}, {"lightroom", kit::CatalogType::lightroom()}};
}

// Whether `inner` is `outer` or lies below it, symbolic links resolved as far as the paths exist.
bool isInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const auto a = withoutTrailingSlash(fs::weakly_canonical(inner, ec));
  const auto b = withoutTrailingSlash(fs::weakly_canonical(outer, ec));
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// The folder a source lives in: the source itself when it is a folder (a folder tree or a package),
// else the folder that holds the catalog file, with its previews and journals.
fs::path sourceTree(const fs::path& source) {
  std::error_code ec;
  return fs::is_directory(source, ec) ? source : source.parent_path();
}

// The issue log's rows that name what was not converted: "title: details", at most `limit`.
std::vector<std::string> firstFailures(const kit::CatalogCreatorResult& result, size_t limit, size_t& total) {
  std::vector<std::string> lines;
  total = 0;
  const auto data = result.csvData(std::vector<kit::CatalogCreatorIssueCategory>{
      kit::CatalogCreatorIssueCategory::catalogContent, kit::CatalogCreatorIssueCategory::taskError});
  if (!data) return lines;
  // Notes and information rows tell what a destination does by design; they are no failures.
  const std::string note = kit::CatalogCreatorIssueSubCategory::message({}).localizedTitle();
  const std::string info = kit::CatalogCreatorIssueSubCategory::info({}).localizedTitle();
  std::istringstream rows(*data);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) {
    std::vector<std::string> fields;
    std::istringstream columns(row);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    if (fields.size() < 5 || fields[1] == note || fields[1] == info) continue;
    ++total;
    if (lines.size() < limit) lines.push_back(fields[1] + ": " + fields[4]);
  }
  return lines;
}

// Where the destination can hold a kind at all, a shortfall makes the run incomplete (exit 3);
// versions beyond the masters in a folder tree, albums there, and faces where none were kept are
// losses by design, reported but not counted.
struct Completeness {
  bool nothingWritten = false;
  bool incomplete = false;
};
Completeness completeness(const kit::CatalogCreatorResult& result, bool intoFolders) {
  const auto short_ = [](const kit::CatalogCreatorCount& count) { return count.actual < count.expected; };
  Completeness answer;
  const auto masters = result.masterCount();
  const auto videos = result.videoCount();
  answer.nothingWritten = masters.expected + videos.expected > 0 && masters.actual + videos.actual == 0;
  answer.incomplete = short_(masters) || short_(videos);
  if (!intoFolders) {
    answer.incomplete = answer.incomplete || short_(result.versionCount()) || short_(result.videoVersionCount()) ||
                        short_(result.albumsCount());
  }
  if (result.facesCount().actual > 0) answer.incomplete = answer.incomplete || short_(result.facesCount());
  return answer;
}

void printSummary(std::ostream& err, const kit::CatalogCreatorResult& result, bool intoFolders,
                  const std::string& written, const std::string& outputFolder, const std::string& logPath) {
  const auto line = [&](const char* what, const kit::CatalogCreatorCount& count, const char* note = nullptr) {
    err << "  " << what << ": " << count.actual << " of " << count.expected << " converted";
    if (note != nullptr && count.actual < count.expected) err << " (" << note << ")";
    err << '\n';
  };
  const auto masters = result.masterCount();
  const auto versions = result.versionCount();
  if (result.isCancelled() && masters.actual == 0 && result.videoCount().actual == 0 && versions.actual == 0) {
    err << "Cancelled before anything was converted into " << outputFolder << '\n';
    if (!logPath.empty()) err << "Log: " << logPath << '\n';
    return;
  }
  err << (result.isCancelled() ? "Cancelled; partly written: " : "Wrote ") << written << '\n';
  line("photos", masters);
  const kit::CatalogCreatorCount copies{std::max<int64_t>(0, versions.expected - masters.expected),
                                        std::max<int64_t>(0, versions.actual - masters.actual)};
  if (copies.expected > 0)
    line("virtual copies", intoFolders ? kit::CatalogCreatorCount{copies.expected, 0} : copies,
         intoFolders ? "a folder tree keeps the master version only" : nullptr);
  line("videos", result.videoCount());
  line("albums", result.albumsCount(), intoFolders ? "a folder tree has no albums" : nullptr);
  size_t total = 0;
  const auto failures = firstFailures(result, 5, total);
  if (!failures.empty()) {
    err << "Not converted (" << total << (total == 1 ? " item" : " items") << ", first " << failures.size() << "):\n";
    for (const auto& failure : failures) err << "  " << failure << '\n';
  }
  std::error_code ec;
  const auto issueLog = fs::path(outputFolder) / "conversion.log.csv";
  if (fs::exists(issueLog, ec)) err << "Issue report: " << issueLog.string() << '\n';
  if (!logPath.empty()) err << "Log: " << logPath << '\n';
}

int runConvert(cli::CommandContext& context) {
  ConvertArguments arguments = parse(context.arguments);
  quietRun = context.verbosity == cli::Verbosity::quiet;
  const auto kinds = writtenKinds();
  const auto chosen = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const WrittenKind& kind) { return arguments.destination == kind.name; });
  if (chosen == kinds.end()) {
    context.err << "tremoline convert: destination '" << arguments.destination
                << "' is not available; this build writes: folders, lightroom\n";
    return cli::kExitUsage;
  }
  const bool intoFolders = chosen->kind == kit::CatalogType::fileSystem();
  auto layout = kit::folderLayoutTypeFromName(arguments.layout);
  if (!layout) throw cli::UsageError{"unknown layout " + arguments.layout};
  const auto version = lightroomVersion(arguments.lightroomVersion);
  if (!version) throw cli::UsageError{"unknown Lightroom version " + arguments.lightroomVersion};

  const fs::path source = withoutTrailingSlash(fs::absolute(arguments.source).lexically_normal());
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    context.err << "tremoline convert: " << arguments.source << ": no such file or folder\n";
    return cli::kExitFailure;
  }
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(source.string(), kit::CatalogHelperConfiguration{});
  if (!reader) {
    context.err << "tremoline convert: " << arguments.source << ": no catalog this build can read\n";
    return cli::kExitFailure;
  }
  const auto sourceKind = reader->getCatalogType();
  if (!kit::canRunConversion(sourceKind, chosen->kind)) {
    std::string possible;
    for (const auto& kind : kinds) {
      if (!kit::canRunConversion(sourceKind, kind.kind)) continue;
      possible += possible.empty() ? "" : ", ";
      possible += kind.name;
    }
    context.err << "tremoline convert: a " << sourceKind.name() << " catalog cannot be converted into '"
                << arguments.destination << "'; "
                << (possible.empty() ? std::string("this build writes no destination it can go to")
                                     : "it can go to: " + possible)
                << '\n';
    return cli::kExitUsage;
  }

  // The source's folder stays as it was: nothing is written inside it.
  const fs::path output(arguments.outputFolder);
  if (isInside(output, sourceTree(source))) {
    context.err << "tremoline convert: --out " << arguments.outputFolder << " lies inside the source's folder "
                << sourceTree(source).string() << "; choose a folder outside it\n";
    return cli::kExitUsage;
  }
  if (fs::exists(output, ec) && !fs::is_directory(output, ec)) {
    context.err << "tremoline convert: --out " << arguments.outputFolder << " is not a folder\n";
    return cli::kExitUsage;
  }
  if (fs::is_directory(output, ec) && !fs::is_empty(output, ec) && !arguments.force) {
    context.err << "tremoline convert: --out " << arguments.outputFolder
                << " is not empty; choose an empty or new folder, or add --force to write into it\n";
    return cli::kExitUsage;
  }

  std::string name = arguments.name.value_or(
      fs::is_directory(source, ec) && sourceKind.isFolderTree() ? source.filename().string() : source.stem().string());
  if (name.empty()) name = "Converted";

  kit::FolderConversionOutcome outcome;
  std::optional<std::string> catalogPath;
  {
    const auto cancelled = [] { return cli::interruptRequested(); };
    if (!intoFolders) {
      kit::LightroomCatalogCreatorOptions options(name, *version, arguments.outputFolder);
      options._folderLayout = *layout;
      options._exportSidecarXMP = arguments.xmp;
      options._copyReferencedMasterFiles = arguments.copyMasters.value_or(false);
      auto lightroom = kit::convertIntoLightroom(reader, options, printProgress, cancelled);
      outcome.result = std::move(lightroom.result);
      outcome.error = lightroom.error;
      catalogPath = lightroom.catalogPath;
    } else {
      kit::FoldersCatalogCreatorOptions options(name, arguments.outputFolder, *layout);
      options.exportSidecarXMP_ = arguments.xmp;
      options.copyReferencedMasterFiles_ = arguments.copyMasters.value_or(true);
      outcome = kit::convertIntoFolders(reader, options, printProgress, cancelled);
    }
    if (::isatty(STDERR_FILENO) && !quietRun) std::fputc('\n', stderr);
  }
  const bool wasInterrupted = cli::interruptRequested();

  if (outcome.result) {
    if (wasInterrupted) outcome.result->setIsCancelled(true);
    if (fs::is_directory(output, ec)) {
      try {
        outcome.result->writeIssueLog(arguments.outputFolder);
        writeTextLog(arguments.outputFolder, *outcome.result);
      } catch (const std::exception& e) {
        context.err << "tremoline convert: cannot write the conversion log into " << arguments.outputFolder << ": "
                    << e.what() << '\n';
      }
    }
    if (context.json || arguments.json) {
      context.out << resultJSON(*outcome.result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
  }
  if (outcome.error) {
    // The technical text (classes, SQL) goes to the log; the terminal gets the user's words.
    std::string text;
    try {
      std::rethrow_exception(outcome.error);
    } catch (const std::exception& e) {
      kit::KespCatalogKitModule::log(platform::LogLevel::error,
                                     [&] { return std::string("convert failed: ") + e.what(); });
      text = cli::terminalText(kit::localizedDescriptionOf(e));
    }
    // A cancelled export ends in an error too; with its result it is reported as the cancellation it is.
    if (!wasInterrupted || !outcome.result) {
      context.err << "tremoline convert: the conversion of " << arguments.source
                  << (wasInterrupted ? " was cancelled: " : " failed: ") << text << '\n';
      if (!context.logPath.empty()) context.err << "Log: " << context.logPath << '\n';
      return wasInterrupted ? cli::kExitInterrupted : cli::kExitFailure;
    }
  }
  if (!outcome.result) {
    context.err << "tremoline convert: the conversion of " << arguments.source
                << (wasInterrupted ? " was cancelled\n" : " ended without a result\n");
    return wasInterrupted ? cli::kExitInterrupted : cli::kExitFailure;
  }
  const auto& result = *outcome.result;
  const std::string written = intoFolders
                                  ? "a folder tree into " + arguments.outputFolder
                                  : "the Lightroom Classic catalog " + catalogPath.value_or(arguments.outputFolder);
  const auto state = completeness(result, intoFolders);
  if (!quietRun || result.isCancelled() || state.nothingWritten || state.incomplete) {
    printSummary(context.err, result, intoFolders, written, arguments.outputFolder, context.logPath);
  }
  if (wasInterrupted || result.isCancelled()) return cli::kExitInterrupted;
  if (state.nothingWritten) {
    context.err << "tremoline convert: nothing usable was written: none of the photos or videos could be converted\n";
    return cli::kExitFailure;
  }
  return state.incomplete ? cli::kExitIncomplete : cli::kExitSuccess;
}

const bool registered = cli::registerCommand(
    {"convert", "convert a catalog into another kind",
     "SOURCE --to folders|lightroom --out DIR [--force] [--name NAME] [--version v12|v10|v9|v8] [--layout "
     "flat|year-month|year-month-day|year|project|project-year-month|project-year-month-day] [--xmp] "
     "[--copy|--reference] [--volume-map NAME=PATH] [--path-map FROM=TO]",
     runConvert, true});

}  // namespace
