#include "kit/legacyphotos/apple_photos_legacy_app.h"

namespace tremoline::kit {

// The version tests compare with 3.6.0, below the minimum of 4.0.0, as the application's own
// record does.
ApplePhotosLegacyApp::ApplePhotosLegacyApp()
    : StandardCatalogApp(Values{"Apple Photos (v4)", "", "com.apple.Photos", VersionKeyInPList::bundleVersion(),
                                std::nullopt, supported_versions::photosLegacyMinimumVersion(),
                                SemanticVersion(3, 6, 0), SemanticVersion(3, 6, 0), ""}) {}

std::shared_ptr<const ApplePhotosLegacyApp> ApplePhotosLegacyApp::shared() {
  static const auto app = std::make_shared<const ApplePhotosLegacyApp>();
  return app;
}

}  // namespace tremoline::kit
