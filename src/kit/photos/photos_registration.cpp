#include "kit/photos/new_apple_photos_app.h"
#include "kit/photos/new_apple_photos_automation.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_photos(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::newApplePhotos,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return NewApplePhotosCatalogHelper::make(path, configuration);
      });
  registry.registerApp(CatalogTypeID::NewApplePhotos, NewApplePhotosApp::shared());
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::newApplePhotos, [](const std::string& path) {
    return std::unique_ptr<CatalogOpener>(NewApplePhotosCatalogOpener::make(path));
  });
}

}  // namespace tremoline::kit
