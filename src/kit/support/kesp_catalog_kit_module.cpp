/*
 * Holds the kit's process-wide state and serves it through static functions: the log router, the
 * switches, the debug keys and the settable cache folders of other applications. The state sits in
 * function-local statics, built on first use, so it does not depend on the start-up order of
 * source files. Locks guard the feature list, the configuration, the debug keys and the locations,
 * and their getters hand out copies. Version texts flow from bundleInfo through versionTexts into
 * two strings kept for the process. The resource folder is searched for until it is found and then
 * remembered.
 */
#include "kit/support/kesp_catalog_kit_module.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

#include "core/module/kesp_core_module.h"
#include "platform/resources/resources.h"
#include "platform/resources/string_table.h"
#include "platform/signposts/signposts.h"
#include "tremoline_version.h"

namespace tremoline::kit {

namespace {

// The language makes concurrent first calls wait for one construction. The lambda gives a logger
// its system log destination at the level it is handed.
core::LoggerRouter& router() {
  static core::LoggerRouter instance("CatalogKitLogger", [](platform::Logger& logger, platform::LogLevel level) {
    // The system log stamps date and process itself.
    logger.addSyslogDestination(level);
  });
  return instance;
}

// The mutex guards the feature list and the configuration; the flag is atomic and is read without
// the lock. At the start only XMP sidecars are enabled and no configuration is set.
struct Switches {
  std::mutex mutex;
  std::vector<KespCatalogKitModule::Features::Finder> finderFeatures{KespCatalogKitModule::Features::Finder::XMP};
  std::optional<KespCatalogKitModule::CatalogKitModuleConfiguration> configuration;
  std::atomic<bool> mustWriteInNonRawFiles{false};
};

Switches& switches() {
  static Switches instance;
  return instance;
}

struct DebugKeys {
  std::mutex lock;
  // std::less<> lets find() compare a string_view with the stored strings directly, so a lookup
  // builds no temporary std::string.
  std::set<std::string, std::less<>> keys;
};

DebugKeys& debugKeys() {
  static DebugKeys instance;
  return instance;
}

// An empty HOME counts as unset; then the user's passwd entry is asked, and "/" is the last
// resort. pw_dir points into storage that later passwd calls may overwrite, so returning it as a
// path copies it at once.
std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// One settable location, made from the home folder at first use.
class Location {
 public:
  // Keeps the pointer, not the text, so the argument must outlive the object; the callers below
  // pass string literals.
  explicit Location(const char* relative) : relative_(relative) {}
  std::filesystem::path get() {
    std::lock_guard lock(mutex_);
    // Worked out once: a later change of HOME has no effect, and a set() before the first get()
    // means the home folder is not looked up for this location.
    if (!value_) value_ = homeFolder() / relative_;
    return *value_;
  }
  void set(std::filesystem::path value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  const char* relative_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> value_;
};

Location& dxo6Previews() {
  static Location location("Library/Caches/com.dxo.PhotoLab6/previews");
  return location;
}
Location& dxo6Thumbnails() {
  static Location location("Library/Caches/com.dxo.PhotoLab6/thumbnails");
  return location;
}
Location& dxo7Previews() {
  static Location location("Library/Caches/com.dxo.PhotoLab7/previews");
  return location;
}
Location& dxo7Thumbnails() {
  static Location location("Library/Caches/com.dxo.PhotoLab7/thumbnails");
  return location;
}
Location& on1Files() {
  static Location location("Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Files");
  return location;
}
Location& on1Database() {
  // The closing slash stays in the path, so filename() of it is empty and parent_path() gives the
  // folder without the slash.
  static Location location("Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Database.db/");
  return location;
}

}  // namespace

// The base class reads `tried` before the member takes it by move: bases are initialised first, so
// the message still sees the text. An empty list reads as "nothing".
KitResourceBundleError::KitResourceBundleError(std::string tried)
    : KitError("unable to find bundle named KespCatalogKit_KespCatalogKit (tried: " +
               (tried.empty() ? std::string("nothing") : tried) + ")"),
      tried_(std::move(tried)) {}

std::string KitResourceBundleError::localizedDescription() const {
  return platform::localizedFormat("KespCatalogKit.BundleNotFound",
                                   "The resource files of the program could not be found (looked in: %@).",
                                   {tried_.empty() ? std::string("nothing") : tried_});
}

void KespCatalogKitModule::setup(platform::LogLevel logLevel, const std::shared_ptr<platform::Logger>& logger) {
  router().setup(
      logLevel, logger, [] { return versionBanner(); },
      platform::LogSite{"_setupLogger(logLevel:)", __FILE__, __LINE__});
}

bool KespCatalogKitModule::isSetUp() { return router().isSetUp(); }

std::shared_ptr<platform::Logger> KespCatalogKitModule::logger() { return router().logger(); }

std::shared_ptr<platform::Logger> KespCatalogKitModule::defaultLogger() { return router().defaultLogger(); }

void KespCatalogKitModule::log(platform::LogLevel level, const std::function<std::string()>& message,
                               const platform::LogSite& site) {
  router().log(level, message, site);
}

std::filesystem::path KespCatalogKitModule::findBundle(const std::vector<std::filesystem::path>& candidates) {
  std::string tried;
  for (const auto& candidate : candidates) {
    std::error_code error;
    // The error_code overload does not throw: a candidate that is missing or cannot be examined
    // just counts as no folder and joins the list. With "/a" and "/b" both absent the error names
    // "/a, /b".
    if (!candidate.empty() && std::filesystem::is_directory(candidate, error)) return candidate;
    if (!tried.empty()) tried += ", ";
    tried += candidate.string();
  }
  throw KitResourceBundleError(tried);
}

std::filesystem::path KespCatalogKitModule::bundle() {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> found;
  std::lock_guard lock(mutex);
  if (found) return *found;
  // Not cached on failure: an installation fixed meanwhile is found on the next call.
  try {
    found = findBundle({platform::Resources::findRoot()});
  } catch (const platform::ResourceError& error) {
    // Callers then meet one error type whether the root could not be named or named no folder; the
    // text of the platform error takes the place of the tried list.
    throw KitResourceBundleError(error.what());
  }
  return *found;
}

std::optional<std::filesystem::path> KespCatalogKitModule::resource(std::string_view name, std::string_view extension,
                                                                    std::string_view subfolder) {
  // An absent result says nothing about the bundle itself: when that is missing, bundle() throws.
  return platform::Resources(bundle()).url(name, extension, subfolder);
}

const platform::PlistDict& KespCatalogKitModule::bundleInfo() {
  static const platform::PlistDict info{{"CFBundleShortVersionString", platform::PlistValue(TREMOLINE_VERSION)}};
  return info;
}

std::pair<std::string, std::string> KespCatalogKitModule::versionTexts(const platform::PlistDict* info) {
  if (info != nullptr) {
    const auto found = info->find("CFBundleShortVersionString");
    // string() gives null for a value that is not text, so such an entry falls through to the
    // placeholder texts. For "2.1" the pair is "CatalogKit Version: 2.1" and "Kesp CatalogKit
    // v2.1".
    if (found != info->end() && found->second.string() != nullptr) {
      const std::string& version = *found->second.string();
      return {"CatalogKit Version: " + version, "Kesp CatalogKit v" + version};
    }
  }
  return {"CatalogKit v.?.?", "CatalogKit v.?.?"};
}

const std::string& KespCatalogKitModule::versionBanner() {
  static const std::string banner = versionTexts(&bundleInfo()).first;
  return banner;
}

const std::string& KespCatalogKitModule::shortVersion() {
  static const std::string text = versionTexts(&bundleInfo()).second;
  return text;
}

bool KespCatalogKitModule::isEnabled(std::string_view key) {
  DebugKeys& keys = debugKeys();
  std::lock_guard lock(keys.lock);
  return keys.keys.find(key) != keys.keys.end();
}

void KespCatalogKitModule::enable(std::string_view key) {
  DebugKeys& keys = debugKeys();
  std::lock_guard lock(keys.lock);
  keys.keys.emplace(key);
}

void KespCatalogKitModule::disable(std::string_view key) {
  DebugKeys& keys = debugKeys();
  std::lock_guard lock(keys.lock);
  // Looks up with the string_view and erases by iterator, so no std::string is built for the key;
  // a key that is not enabled changes nothing.
  if (const auto found = keys.keys.find(key); found != keys.keys.end()) keys.keys.erase(found);
}

std::vector<KespCatalogKitModule::Features::Finder> KespCatalogKitModule::finderFeatures() {
  // Returns a copy made under the lock, so the caller can walk the list while another thread sets
  // a new one.
  std::lock_guard lock(switches().mutex);
  return switches().finderFeatures;
}

void KespCatalogKitModule::setFinderFeatures(std::vector<Features::Finder> features) {
  std::lock_guard lock(switches().mutex);
  switches().finderFeatures = std::move(features);
}

bool KespCatalogKitModule::mustWriteInNonRawFiles() { return switches().mustWriteInNonRawFiles.load(); }

void KespCatalogKitModule::setMustWriteInNonRawFiles(bool value) { switches().mustWriteInNonRawFiles.store(value); }

std::optional<KespCatalogKitModule::CatalogKitModuleConfiguration> KespCatalogKitModule::configuration() {
  std::lock_guard lock(switches().mutex);
  return switches().configuration;
}

void KespCatalogKitModule::setConfiguration(std::optional<CatalogKitModuleConfiguration> configuration) {
  std::lock_guard lock(switches().mutex);
  switches().configuration = configuration;
}

platform::SignpostLog& KespCatalogKitModule::signpostLog() {
  static platform::SignpostLog log;
  return log;
}

platform::SignpostLog& KespCatalogKitModule::readingSignpostLog() {
  static platform::SignpostLog log;
  return log;
}

void KespCatalogKitModule::signpostEvent(std::string_view name) { platform::signpostEvent(signpostLog(), name); }

std::filesystem::path KespCatalogKitConstants::dxoPhotoLab6PreviewsURL() { return dxo6Previews().get(); }
void KespCatalogKitConstants::setDxoPhotoLab6PreviewsURL(std::filesystem::path url) {
  dxo6Previews().set(std::move(url));
}
std::filesystem::path KespCatalogKitConstants::dxoPhotoLab6ThumbnailsURL() { return dxo6Thumbnails().get(); }
void KespCatalogKitConstants::setDxoPhotoLab6ThumbnailsURL(std::filesystem::path url) {
  dxo6Thumbnails().set(std::move(url));
}
std::filesystem::path KespCatalogKitConstants::dxoPhotoLab7PreviewsURL() { return dxo7Previews().get(); }
void KespCatalogKitConstants::setDxoPhotoLab7PreviewsURL(std::filesystem::path url) {
  dxo7Previews().set(std::move(url));
}
std::filesystem::path KespCatalogKitConstants::dxoPhotoLab7ThumbnailsURL() { return dxo7Thumbnails().get(); }
void KespCatalogKitConstants::setDxoPhotoLab7ThumbnailsURL(std::filesystem::path url) {
  dxo7Thumbnails().set(std::move(url));
}
std::filesystem::path KespCatalogKitConstants::on1ExportCacheFilesURL() { return on1Files().get(); }
void KespCatalogKitConstants::setOn1ExportCacheFilesURL(std::filesystem::path url) { on1Files().set(std::move(url)); }
std::filesystem::path KespCatalogKitConstants::on1ExportCacheDatabaseURL() { return on1Database().get(); }
void KespCatalogKitConstants::setOn1ExportCacheDatabaseURL(std::filesystem::path url) {
  on1Database().set(std::move(url));
}

std::string localizedString(std::string_view key, std::string_view fallback, std::string_view comment) {
  (void)comment;
  return platform::StringTable::shared().lookup(key, fallback);
}

}  // namespace tremoline::kit
