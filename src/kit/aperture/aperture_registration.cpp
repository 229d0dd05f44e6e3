/*
 * Ties the Aperture kind to its code: the registry passed in gets a factory for the catalog helper
 * and the shared application record, while the opener factory goes to CatalogOpenerFactory,
 * outside that registry.
 */
#include "kit/aperture/aperture_app.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_aperture(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::aperture,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return ApertureCatalogHelper::make(path, configuration);
      });
  // The migrated kind shares this record (CatalogType::appType).
  registry.registerApp(CatalogTypeID::Aperture, ApertureApp::shared());
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::aperture, [](const std::string& path) {
    return std::unique_ptr<CatalogOpener>(ApertureCatalogOpener::make(path));
  });
}

}  // namespace tremoline::kit
