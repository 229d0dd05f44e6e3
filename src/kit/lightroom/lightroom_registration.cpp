#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_lightroom(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::lightroom,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return LightroomCatalogHelper::make(path, configuration);
      });
}

}  // namespace tremoline::kit
