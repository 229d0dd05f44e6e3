#include "platform/logging/logger.h"

#include "platform/logging/terminal_text.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>

namespace tremoline::platform {
namespace {

constexpr std::array<std::string_view, 10> kLevelNames = {"verbose", "debug",  "info",  "notice",    "warning",
                                                          "error",   "severe", "alert", "emergency", "none"};

// spdlog has seven levels; ours fold onto them for formatting only.
spdlog::level::level_enum toSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::verbose:
      return spdlog::level::trace;
    case LogLevel::debug:
      return spdlog::level::debug;
    case LogLevel::info:
    case LogLevel::notice:
      return spdlog::level::info;
    case LogLevel::warning:
      return spdlog::level::warn;
    case LogLevel::error:
      return spdlog::level::err;
    case LogLevel::severe:
    case LogLevel::alert:
    case LogLevel::emergency:
      return spdlog::level::critical;
    case LogLevel::none:
      return spdlog::level::off;
  }
  return spdlog::level::off;
}

}  // namespace

int rawValue(LogLevel level) { return static_cast<int>(level); }

std::optional<LogLevel> logLevelFromRawValue(int raw) {
  if (raw < 0 || raw > 9) return std::nullopt;
  return static_cast<LogLevel>(raw);
}

std::string_view logLevelName(LogLevel level) {
  int raw = rawValue(level);
  if (raw < 0 || raw > 9) return "unknown";
  return kLevelNames[static_cast<size_t>(raw)];
}

std::optional<LogLevel> logLevelFromName(std::string_view name) {
  for (size_t i = 0; i < kLevelNames.size(); ++i) {
    if (kLevelNames[i] == name) return static_cast<LogLevel>(i);
  }
  return std::nullopt;
}

struct Logger::Impl {
  struct Destination {
    LogLevel minimum;
    std::shared_ptr<spdlog::sinks::sink> sink;
    std::function<void(LogLevel, const std::string&)> callback;
    // Cleared once removed, under `callbackMutex`: a writer may hold a copy of the destination.
    std::shared_ptr<bool> live;
    // A terminal's: control characters of a message (names from a catalog) show as "?".
    bool plain = false;
    // A file's path, to name it when its lines are lost.
    std::string file = {};
  };
  mutable std::mutex mutex;
  std::vector<Destination> destinations;
  // Callbacks get one line at a time, as the spdlog sinks do: most append to a plain container.
  // Recursive, so that a callback may log again.
  std::recursive_mutex callbackMutex;

  // Folding: the lines seen of each kind, and those held back since the last fold line.
  struct Repeats {
    LogLevel level = LogLevel::info;
    std::string head;
    std::size_t seen = 0;
    std::size_t held = 0;
    std::string last;
  };
  std::mutex foldMutex;
  std::size_t kept = 0;
  std::unordered_map<std::string, Repeats> repeats;
  // Kinds appear in the order met, so that fold lines come in that order too.
  std::vector<std::string> order;

  // The first failure of each file destination.
  mutable std::mutex failureMutex;
  std::vector<std::pair<std::string, std::string>> failures;
  void noteFailure(const std::string& file, std::string reason) {
    if (file.empty()) return;
    // spdlog's text names the file again ("Failed flush to file F: No space left on device").
    if (const auto colon = reason.rfind(": "); colon != std::string::npos && reason.find(file) < colon)
      reason.erase(0, colon + 2);
    std::lock_guard lock(failureMutex);
    for (const auto& [path, first] : failures)
      if (path == file) return;
    failures.emplace_back(file, reason);
  }
};

namespace {

// The words of a message with what varies from line to line set aside: a token holding a digit or a
// path separator, and a quoted text, stand for any such.
std::string shapeOf(std::string_view text) {
  std::string shape;
  shape.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const auto end = text.find(c, i + 1);
      if (end != std::string_view::npos) {
        shape += "\x01";
        i = end + 1;
        continue;
      }
    }
    if (c == ' ' || c == ':' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']') {
      shape += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    bool varies = false;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '(' && text[end] != ')' &&
           text[end] != '[' && text[end] != ']' &&
           !(text[end] == ':' && end + 1 < text.size() && text[end + 1] == ' ')) {
      const char t = text[end];
      if ((t >= '0' && t <= '9') || t == '/' || t == '\\' || t == '.') varies = true;
      ++end;
    }
    if (varies) {
      shape += "\x01";
    } else {
      shape.append(text.substr(i, end - i));
    }
    i = end;
  }
  return shape;
}

// Bounds the kinds folding remembers: past them, new kinds are written as they come.
constexpr std::size_t kMostKinds = 4096;

}  // namespace

Logger::Logger(std::string identifier) : identifier_(std::move(identifier)), impl_(std::make_unique<Impl>()) {}
Logger::~Logger() { flush(); }

void Logger::addConsoleDestination(LogLevel minimum) {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
  std::lock_guard lock(impl_->mutex);
  impl_->destinations.push_back({minimum, std::move(sink), {}, nullptr, true, {}});
}

void Logger::addFileDestination(const std::string& path, LogLevel minimum) {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
  } catch (const std::exception& e) {
    throw std::runtime_error("Cannot open the log file " + path + ": " + e.what());
  }
  sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
  std::lock_guard lock(impl_->mutex);
  impl_->destinations.push_back({minimum, std::move(sink), {}, nullptr, false, path});
}

void Logger::addSyslogDestination(LogLevel minimum) {
  auto sink = std::make_shared<spdlog::sinks::syslog_sink_mt>(identifier_, 0, LOG_USER, true);
  sink->set_pattern("%v");
  std::lock_guard lock(impl_->mutex);
  impl_->destinations.push_back({minimum, std::move(sink), {}, nullptr, false, {}});
}

void Logger::addCallbackDestination(LogLevel minimum, std::function<void(LogLevel, const std::string&)> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->destinations.push_back({minimum, nullptr, std::move(callback), std::make_shared<bool>(true), false, {}});
}

void Logger::removeAllDestinations() {
  // Waits for a callback being called: what it writes into may go once this returns.
  std::lock_guard calls(impl_->callbackMutex);
  std::lock_guard lock(impl_->mutex);
  for (auto& d : impl_->destinations)
    if (d.live) *d.live = false;
  impl_->destinations.clear();
}

bool Logger::hasDestinations() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->destinations.empty();
}

bool Logger::wouldLog(LogLevel level) const {
  if (level == LogLevel::none) return false;
  std::lock_guard lock(impl_->mutex);
  for (const auto& d : impl_->destinations) {
    if (d.minimum != LogLevel::none && rawValue(level) >= rawValue(d.minimum)) return true;
  }
  return false;
}

void Logger::log(LogLevel level, const std::function<std::string()>& message, const LogSite& site) {
  if (!wouldLog(level)) return;
  std::string text;
  try {
    if (message) text = message();
  } catch (const std::exception& e) {
    text = std::string("(the log message could not be built: ") + e.what() + ")";
  }
  std::string line;
  line.reserve(text.size() + 64);
  line.append("[").append(logLevelName(level)).append("] ");
  if (!site.file.empty()) {
    line.append(std::filesystem::path(site.file).filename().string()).append(":").append(std::to_string(site.line));
    if (!site.function.empty()) line.append(" ").append(site.function);
    line.append(" - ");
  }
  line.append(text);
  {
    std::lock_guard lock(impl_->foldMutex);
    if (impl_->kept > 0) {
      const std::string head = line.substr(0, line.size() - text.size());
      std::string key = head + shapeOf(text);
      auto found = impl_->repeats.find(key);
      if (found == impl_->repeats.end() && impl_->repeats.size() < kMostKinds) {
        impl_->order.push_back(key);
        found = impl_->repeats.emplace(std::move(key), Impl::Repeats{level, head, 0, 0, {}}).first;
      }
      if (found != impl_->repeats.end() && ++found->second.seen > impl_->kept) {
        ++found->second.held;
        found->second.last = std::move(text);
        return;
      }
    }
  }
  write(level, line);
}

void Logger::write(LogLevel level, const std::string& line) {
  spdlog::details::log_msg msg(spdlog::source_loc{}, identifier_, toSpdlog(level), line);
  // Write outside our lock: a callback destination may itself log (or add destinations) without
  // deadlocking; the spdlog sinks are thread-safe on their own.
  std::vector<Impl::Destination> targets;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& d : impl_->destinations) {
      if (d.minimum == LogLevel::none || rawValue(level) < rawValue(d.minimum)) continue;
      targets.push_back(d);
    }
  }
  std::optional<std::string> plainLine;
  for (auto& d : targets) {
    try {
      if (d.callback) {
        std::lock_guard calls(impl_->callbackMutex);
        if (*d.live) d.callback(level, line);
      } else if (d.plain) {
        if (!plainLine) plainLine = shownOnTerminal(line);
        d.sink->log(spdlog::details::log_msg(spdlog::source_loc{}, identifier_, toSpdlog(level), *plainLine));
      } else {
        d.sink->log(msg);
      }
    } catch (const std::exception& e) {
      // A failing destination (full disk, closed syslog) must not take the caller down with it; a
      // file's loss is kept to be told.
      impl_->noteFailure(d.file, e.what());
    } catch (...) {
      impl_->noteFailure(d.file, "unknown error");
    }
  }
}

void Logger::log(LogLevel level, std::string_view message, const LogSite& site) {
  log(
      level, [message] { return std::string(message); }, site);
}

void Logger::foldRepeats(std::size_t kept) {
  std::lock_guard lock(impl_->foldMutex);
  impl_->kept = kept;
}

void Logger::writeFolded() {
  std::vector<std::pair<LogLevel, std::string>> lines;
  {
    std::lock_guard lock(impl_->foldMutex);
    for (const auto& key : impl_->order) {
      auto& repeats = impl_->repeats.at(key);
      if (repeats.held == 0) continue;
      const std::string count = std::to_string(repeats.held);
      // "99,990": thousands grouped as the summary groups them.
      std::string grouped;
      for (std::size_t i = 0; i < count.size(); ++i) {
        if (i > 0 && (count.size() - i) % 3 == 0) grouped += ',';
        grouped += count[i];
      }
      lines.emplace_back(repeats.level,
                         repeats.head + "\xE2\x80\xA6 and " + grouped + " more like it; the last: " + repeats.last);
      repeats.held = 0;
      repeats.last.clear();
    }
  }
  for (const auto& [level, line] : lines) write(level, line);
}

void Logger::flush() {
  writeFolded();
  std::lock_guard lock(impl_->mutex);
  for (auto& d : impl_->destinations) {
    if (!d.sink) continue;
    // Buffered lines meet a full disk here; the destructor flushes too, so nothing may escape.
    try {
      d.sink->flush();
    } catch (const std::exception& e) {
      impl_->noteFailure(d.file, e.what());
    } catch (...) {
      impl_->noteFailure(d.file, "unknown error");
    }
  }
}

std::vector<std::string> Logger::writeFailures() const {
  std::lock_guard lock(impl_->failureMutex);
  std::vector<std::string> texts;
  for (const auto& [file, reason] : impl_->failures)
    texts.push_back("cannot write the log file " + file + ": " + reason);
  return texts;
}

std::string launchLogFilePath(std::string_view appName) {
  std::filesystem::path base;
  // The XDG rules ignore a relative value.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  auto folder = base / "tremoline" / "logs";
  std::string stem = std::string(appName) + "-" + stamp;
  // Two launches within one second must not share (and interleave) one file.
  auto path = folder / (stem + ".log");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n) {
    path = folder / (stem + "-" + std::to_string(n) + ".log");
  }
  return path.string();
}

}  // namespace tremoline::platform
