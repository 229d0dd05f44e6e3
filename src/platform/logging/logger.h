#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::platform {

/// The ten levels every logger of the system knows, in raw-value order.
enum class LogLevel : int {
  verbose = 0,
  debug = 1,
  info = 2,
  notice = 3,
  warning = 4,
  error = 5,
  severe = 6,
  alert = 7,
  emergency = 8,
  none = 9,
};

int rawValue(LogLevel level);
std::optional<LogLevel> logLevelFromRawValue(int raw);
std::string_view logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromName(std::string_view name);

/// Where a log call came from.
struct LogSite {
  std::string_view function;
  std::string_view file;
  int line = 0;
};

/// A named logger with any number of destinations (console, file, system log).
/// A logger without destinations writes nothing.
class Logger {
 public:
  explicit Logger(std::string identifier);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  const std::string& identifier() const { return identifier_; }

  void addConsoleDestination(LogLevel minimum);
  /// Appends to the file, creating its folder; throws std::runtime_error naming the file on failure.
  /// A write that fails later never reaches the caller: `writeFailures` tells of it.
  void addFileDestination(const std::string& path, LogLevel minimum);
  void addSyslogDestination(LogLevel minimum);
  /// A destination that hands each written line to a callback (tests, the desktop program).
  void addCallbackDestination(LogLevel minimum, std::function<void(LogLevel, const std::string&)> sink);
  void removeAllDestinations();
  bool hasDestinations() const;

  /// True when some destination would write a line at this level.
  bool wouldLog(LogLevel level) const;

  /// Lines alike (one level, one call site, the same words once paths, quoted texts and numbers are
  /// set aside) are written `kept` times; the rest are counted, and `flush` writes one line for them:
  /// "… and N more like it", with the last of them. A run over 100,000 photos logs each kind of
  /// issue a few times, not once per photo.
  void foldRepeats(std::size_t kept);

  /// The message is built only when a destination writes it.
  void log(LogLevel level, const std::function<std::string()>& message, const LogSite& site = {});
  void log(LogLevel level, std::string_view message, const LogSite& site = {});
  /// Writes the lines of the folded repeats, then what the destinations hold back.
  void flush();
  /// The files whose lines could not all be written (a full disk, a removed medium): the first
  /// failure of each, "cannot write the log file PATH: REASON", in the order they came.
  std::vector<std::string> writeFailures() const;

 private:
  struct Impl;
  void write(LogLevel level, const std::string& line);
  void writeFolded();
  std::string identifier_;
  std::unique_ptr<Impl> impl_;
};

/// The log file name of one launch: "<app>-<yyyy-MM-dd_HH-mm-ss>.log" under $XDG_STATE_HOME/tremoline/logs.
std::string launchLogFilePath(std::string_view appName);

}  // namespace tremoline::platform

#define TREMOLINE_LOG_SITE \
  ::tremoline::platform::LogSite { __func__, __FILE__, __LINE__ }
