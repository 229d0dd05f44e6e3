#include "core/module/kesp_core_module.h"

#include <cstdlib>

#include "platform/resources/resources.h"
#include "tremoline_version.h"

namespace tremoline::core {
namespace {

constexpr const char* kBannerSuffix = " (Tremoline foundation library)";

LoggerRouter& router() {
  static LoggerRouter instance(
      "KespCoreLogger", [](platform::Logger& logger, platform::LogLevel level) { logger.addSyslogDestination(level); });
  return instance;
}

}  // namespace

LoggerRouter::LoggerRouter(std::string identifier, DestinationInstaller installer)
    : defaultLogger_(std::make_shared<platform::Logger>(std::move(identifier))), installer_(std::move(installer)) {}

std::shared_ptr<platform::Logger> LoggerRouter::logger() const {
  std::lock_guard lock(mutex_);
  if (auto host = hostLogger_.lock()) return host;
  return defaultLogger_;
}

void LoggerRouter::setup(platform::LogLevel level, const std::shared_ptr<platform::Logger>& host,
                         const std::function<std::string()>& banner, const platform::LogSite& site) {
  {
    std::lock_guard lock(mutex_);
    if (setUp_) return;
    setUp_ = true;
    if (host) {
      hostLogger_ = host;
      return;
    }
  }
  if (installer_) installer_(*defaultLogger_, level);
  defaultLogger_->log(platform::LogLevel::info, banner, site);
}

bool LoggerRouter::isSetUp() const {
  std::lock_guard lock(mutex_);
  return setUp_;
}

void LoggerRouter::log(platform::LogLevel level, const std::function<std::string()>& message,
                       const platform::LogSite& site) const {
  logger()->log(level, message, site);
}

const platform::PlistDict& KespCoreConstants::bundleInfo() {
  static const platform::PlistDict info{{"CFBundleShortVersionString", platform::PlistValue(TREMOLINE_VERSION)}};
  return info;
}

std::shared_ptr<platform::Logger> KespCoreModule::defaultLogger() { return router().defaultLogger(); }

std::shared_ptr<platform::Logger> KespCoreModule::logger() { return router().logger(); }

void KespCoreModule::setup(platform::LogLevel logLevel, const std::shared_ptr<platform::Logger>& logger) {
  router().setup(
      logLevel, logger, [] { return coreVersion(); }, TREMOLINE_LOG_SITE);
}

std::string KespCoreModule::coreVersion() { return versionBanner(&KespCoreConstants::bundleInfo()); }

std::string KespCoreModule::versionBanner(const platform::PlistDict* info) {
  if (info != nullptr) {
    auto it = info->find("CFBundleShortVersionString");
    if (it != info->end() && it->second.string() != nullptr) {
      return "KespCore Version: " + *it->second.string() + kBannerSuffix;
    }
  }
  return std::string("KespCore v.?.?") + kBannerSuffix;
}

void KespCoreModule::log(platform::LogLevel level, const std::function<std::string()>& message,
                         const platform::LogSite& site) {
  router().log(level, message, site);
}

std::filesystem::path findCoreResourceBundle(const std::vector<std::filesystem::path>& candidateRoots) {
  std::string tried;
  for (const auto& root : candidateRoots) {
    auto folder = root / "core";
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return folder;
    if (!tried.empty()) tried += ", ";
    tried += folder.string();
  }
  throw CoreResourceBundleError("unable to find bundle named Core_Core (tried: " + (tried.empty() ? "nothing" : tried) +
                                ")");
}

std::filesystem::path coreResourceBundle() {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> found;
  std::lock_guard lock(mutex);
  if (found) return *found;
  std::vector<std::filesystem::path> roots;
  try {
    roots.push_back(platform::Resources::findRoot());
  } catch (const platform::ResourceError& e) {
    throw CoreResourceBundleError(std::string("unable to find bundle named Core_Core: ") + e.what());
  }
  found = findCoreResourceBundle(roots);
  return *found;
}

}  // namespace tremoline::core
