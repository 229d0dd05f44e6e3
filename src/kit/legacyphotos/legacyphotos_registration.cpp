#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_legacyphotos(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::applePhotos,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return ApplePhotosCatalogHelper::make(path, configuration);
      });
}

}  // namespace tremoline::kit
