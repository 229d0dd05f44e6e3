#include "kit/lightroom/bridge/lightroom_catalog_opener.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_ml_models.h"
#include "kit/lightroom/repair/lightroom_app.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_lightroom(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::lightroom,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return LightroomCatalogHelper::make(path, configuration);
      });
  registry.registerApp(CatalogTypeID::Lightroom, LightroomApp::shared());
  // Conversions into Lightroom Classic from Aperture and Luminar use their trained families.
  LRTaskContext::setModelFamilyFactory(&LightroomMLModelContext::make);
  // Versions of Lightroom Classic catalogs are shown through the plug-in bridge.
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::lightroom, [](const std::string& path) {
    return std::unique_ptr<CatalogOpener>(LightroomCatalogOpener::make(path));
  });
}

}  // namespace tremoline::kit
