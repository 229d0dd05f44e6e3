/*
 * Describes the Photos application to the rest of the kit through one shared instance, and finds
 * the system library by reading a preference of the Photos library daemon. A path is compared with
 * that preference as normalized text, so the answer is no whenever the preference can't be had.
 */
#include "kit/photos/new_apple_photos_app.h"

#include <filesystem>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

NewApplePhotosApp::NewApplePhotosApp()
    : StandardCatalogApp(Values{
          "Apple Photos", "Apple Photos (New)", "com.apple.Photos", VersionKeyInPList::bundleVersion(), std::nullopt,
          supported_versions::newApplePhotosMinimumVersion(), SemanticVersion(3, 6, 0), SemanticVersion(3, 6, 0), ""}) {
}

std::shared_ptr<const NewApplePhotosApp> NewApplePhotosApp::shared() {
  // The local static is built on the first call, which C++ guards against concurrent callers;
  // later calls get the same instance.
  static const auto app = std::make_shared<const NewApplePhotosApp>();
  return app;
}

std::optional<std::string> NewApplePhotosApp::systemLibraryPath(const platform::AppLocator& locator) {
  try {
    const auto preferences = locator.readPreferences("com.apple.photolibraryd");
    if (!preferences) return std::nullopt;
    return preferences->stringValue("SystemLibraryPath");
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("Can't get Apple Photo System Error reading plist: ") + error.what());
    return std::nullopt;
  }
}

std::optional<std::string> NewApplePhotosApp::systemLibraryPath() {
  return systemLibraryPath(platform::AppLocator::shared());
}

bool NewApplePhotosApp::isSystemLibrary(const std::string& path, const platform::AppLocator& locator) {
  const auto system = systemLibraryPath(locator);
  if (!system || path.empty()) return false;
  // Works on the text alone: "/a/./b/" and "/a/b" both become "/a/b", but symbolic links are not
  // followed, so a caller resolves them beforehand. The size check keeps the root "/" from
  // shrinking to nothing.
  const auto normal = [](const std::string& p) {
    auto text = std::filesystem::path(p).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  return normal(*system) == normal(path);
}

}  // namespace tremoline::kit
