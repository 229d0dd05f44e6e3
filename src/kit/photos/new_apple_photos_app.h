#pragma once

// The Photos application: its names, bundle identifier, version limits, and where the system
// library is. Photos never runs here; its daemon's preference file may be supplied as an exported
// property list (AppLocator).

#include <memory>
#include <optional>
#include <string>

#include "kit/model/catalog_app.h"

namespace tremoline::platform {
class AppLocator;
}

namespace tremoline::kit {

class NewApplePhotosApp final : public StandardCatalogApp {
 public:
  NewApplePhotosApp();
  /// Photos keeps no list of current libraries.
  std::optional<std::set<std::string>> currentCatalogPaths() const override { return std::nullopt; }
  static std::shared_ptr<const NewApplePhotosApp> shared();

  /// "SystemLibraryPath" of the Photos library daemon's preferences ("com.apple.photolibraryd");
  /// absent when they are missing, unreadable (logged) or hold no text there.
  static std::optional<std::string> systemLibraryPath(const platform::AppLocator& locator);
  static std::optional<std::string> systemLibraryPath();
  /// Whether the path names the system library (trailing separators aside).
  static bool isSystemLibrary(const std::string& path, const platform::AppLocator& locator);
};

}  // namespace tremoline::kit
