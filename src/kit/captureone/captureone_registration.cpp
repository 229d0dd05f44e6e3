#include "kit/captureone/captureone_app.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_captureone(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::captureOneCatalog,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return CaptureOneCatalogHelper::make(path, configuration);
      });
  registry.registerReader(
      ReaderKind::captureOneSession,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return CaptureOneSessionHelper::make(path, configuration);
      });
  registry.registerApp(CatalogTypeID::CaptureOne, installedCaptureOneApp());
  registry.registerApp(CatalogTypeID::CaptureOneSession, installedCaptureOneApp());
  registry.registerCurrentCaptureOneApp([] { return std::shared_ptr<const CatalogApp>(installedCaptureOneApp()); });
}

}  // namespace tremoline::kit
