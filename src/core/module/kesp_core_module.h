#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/logging/logger.h"
#include "platform/plist/plist_value.h"

namespace tremoline::core {

/// The foundation library's resource folder cannot be found: an installation fault, reported
/// as an error (never an abort). The message lists the folders tried.
class CoreResourceBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Chooses the logger for each log line: the host's logger while the host keeps it alive, else
/// the module's own. Set-up happens once; later set-ups change nothing.
class LoggerRouter {
 public:
  /// Installs the module's own destination when set-up gets no host logger.
  using DestinationInstaller = std::function<void(platform::Logger&, platform::LogLevel)>;

  /// `identifier` names the own logger, which starts without destinations.
  LoggerRouter(std::string identifier, DestinationInstaller installer);

  /// The own logger.
  std::shared_ptr<platform::Logger> defaultLogger() const { return defaultLogger_; }
  /// The host's logger if it is still alive, else the own one; evaluated on every call.
  std::shared_ptr<platform::Logger> logger() const;

  /// The first call only: with a host logger, logs through it (held weakly, never owned);
  /// without, gives the own logger its destination at `level` and logs `banner` at info.
  void setup(platform::LogLevel level, const std::shared_ptr<platform::Logger>& host,
             const std::function<std::string()>& banner, const platform::LogSite& site = {});
  bool isSetUp() const;

  /// Writes one line through logger(); the message is built only when it is written.
  void log(platform::LogLevel level, const std::function<std::string()>& message, const platform::LogSite& site) const;

 private:
  std::shared_ptr<platform::Logger> defaultLogger_;
  DestinationInstaller installer_;
  mutable std::mutex mutex_;
  std::weak_ptr<platform::Logger> hostLogger_;
  bool setUp_ = false;
};

/// The code bundle's information: on Linux the version the program was built as.
struct KespCoreConstants {
  /// The information dictionary ("CFBundleShortVersionString" = the build version).
  static const platform::PlistDict& bundleInfo();
};

/// The foundation library's module-level services: logging, the version banner and the
/// resource folder.
struct KespCoreModule {
  /// The library's own logger "KespCoreLogger"; no destinations until a set-up without a host.
  static std::shared_ptr<platform::Logger> defaultLogger();
  /// The logger every log call of the library uses (host's while alive, else the own one).
  static std::shared_ptr<platform::Logger> logger();
  /// The host's one entry: a host logger is used from then on; without one the own logger gets
  /// a system-log destination at `logLevel` and logs the version banner. Only the first call counts.
  static void setup(platform::LogLevel logLevel, const std::shared_ptr<platform::Logger>& logger = nullptr);

  /// "KespCore Version: <version><suffix>" from bundleInfo().
  static std::string coreVersion();
  /// The banner for an information dictionary; "KespCore v.?.?<suffix>" when it is absent, lacks
  /// "CFBundleShortVersionString" or holds something other than text there.
  static std::string versionBanner(const platform::PlistDict* info);

  /// One log line through logger().
  static void log(platform::LogLevel level, const std::function<std::string()>& message, const platform::LogSite& site);
};

/// The foundation library's resource folder: "core" under the program's resources, found once.
/// Throws CoreResourceBundleError (again on each call) while it cannot be found.
std::filesystem::path coreResourceBundle();
/// The first of the candidate resource roots that holds a "core" folder; throws
/// CoreResourceBundleError naming every candidate when none does.
std::filesystem::path findCoreResourceBundle(const std::vector<std::filesystem::path>& candidateRoots);

}  // namespace tremoline::core

/// Logs through the foundation library's logger; `text` is evaluated only when written.
#define TREMOLINE_CORE_LOG(level, text) \
  ::tremoline::core::KespCoreModule::log((level), [&]() -> std::string { return (text); }, TREMOLINE_LOG_SITE)
