#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_ml_models.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_lightroom(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::lightroom,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return LightroomCatalogHelper::make(path, configuration);
      });
  // Conversions into Lightroom Classic from Aperture and Luminar use their trained families.
  LRTaskContext::setModelFamilyFactory(&LightroomMLModelContext::make);
}

}  // namespace tremoline::kit
