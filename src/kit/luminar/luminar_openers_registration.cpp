/*
 * Registers with `CatalogOpenerFactory` how Luminar AI and Luminar Neo catalogs are opened from a
 * path; one opener class serves both, and the flag given to `make` is true for Neo.
 */
#include "kit/luminar/luminar_ai_neo_opener.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_luminar_openers(CatalogKindRegistry& /*registry*/) {
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::luminarAI, [](const std::string& path) {
    return std::unique_ptr<CatalogOpener>(LuminarAINeoCatalogOpener::make(path, false));
  });
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::luminarNeo, [](const std::string& path) {
    return std::unique_ptr<CatalogOpener>(LuminarAINeoCatalogOpener::make(path, true));
  });
}

}  // namespace tremoline::kit
