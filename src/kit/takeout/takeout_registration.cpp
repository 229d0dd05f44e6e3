/*
 * Connects takeouts to the catalog registry, with a factory for their reader and a probe that
 * recognises their JSON files.
 */
#include "kit/reader/catalog_kind_registry.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "kit/takeout/google_photo_models.h"

namespace tremoline::kit {

void registerCatalogKind_takeout(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::googlePhotos,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return GooglePhotoCatalogHelper::make(path, configuration);
      });
  registry.registerTakeoutMetadataProbe([](const std::string& path) {
    // A file that fails to decode is answered with false, so probing unrelated JSON does not throw
    // TakeoutMetadataError.
    try {
      return readTakeoutMetadataFile(path).kind != TakeoutMetadataFile::Kind::other;
    } catch (const TakeoutMetadataError&) {
      return false;
    }
  });
}

}  // namespace tremoline::kit
