#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_aperture(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::aperture,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return ApertureCatalogHelper::make(path, configuration);
      });
}

}  // namespace tremoline::kit
