/*
 * Holds what the tasks of one conversion into Apple Photos share, and picks the adjustment models
 * on first use. Each model accessor of the class goes through models(), so all of them answer from
 * the same family.
 */
#include "kit/photos/creator/new_apple_photos_task_context.h"

#include <utility>

#include "kit/photos/creator/photos_ml_models.h"

namespace tremoline::kit {

NewApplePhotosTaskContext::NewApplePhotosTaskContext(CatalogType sourceType,
                                                     std::shared_ptr<GenericEntityGenerator> generator,
                                                     std::string rootPath, bool adjustUsingML, bool embedMedia,
                                                     std::shared_ptr<const PhotosOutputStore> outputStore,
                                                     std::int64_t albumsRootId)
    : entityGenerator(std::move(generator)),
      catalogRootPath(std::move(rootPath)),
      adjustDevelopSettingsUsingML(adjustUsingML),
      embedMediaInLibrary(embedMedia),
      sourceCatalogType(std::move(sourceType)),
      store(std::move(outputStore)),
      _albumsRootId(albumsRootId) {}

const MLModelContext& NewApplePhotosTaskContext::models() const {
  // The first caller fixes the choice for the life of the context: changing
  // adjustDevelopSettingsUsingML afterwards has no effect. When make() returns null, the
  // EyeMLModelContext fallback still leaves models_ set.
  std::call_once(modelsOnce_, [this] {
    if (adjustDevelopSettingsUsingML) models_ = PhotosMLModelContext::make(sourceCatalogType);
    if (!models_) models_ = std::make_shared<EyeMLModelContext>(sourceCatalogType);
  });
  return *models_;
}

std::string NewApplePhotosTaskContext::description() const {
  return "NewApplePhotosCreatorTaskContext with catalogRootPath " + catalogRootPath;
}

}  // namespace tremoline::kit
