#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"

#include <any>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

LRVersionXMPComputeTask::LRVersionXMPComputeTask(std::string version) : versionUuid(std::move(version)) {}

std::unique_ptr<TaskResult> LRVersionXMPComputeTask::run(CoordinatorTaskContext& /*context*/,
                                                         ConversionCoordinator& coordinator) {
  const auto found = coordinator.versionPhotoUuids().find(versionUuid);
  if (found == coordinator.versionPhotoUuids().end() || !found->second)
    throw CatalogCreatorError(CatalogCreatorError::Case::cannotCreateXMP,
                              "versionDefinition cannot be retrieved from " + versionUuid);

  std::shared_ptr<MetaContainer> container =
      MetaUtilities::makeMetaContainer(*found->second, false, std::nullopt, std::nullopt);
  coordinator.setData(container, dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
  if (container) {
    coordinator.setData(container->buildXMPString(true), dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
  } else {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [] { return std::string("XMP String cannot be build from meta container"); });
  }
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::optional<std::shared_ptr<MetaContainer>> lightroomVersionMetaContainer(const ConversionCoordinator& coordinator,
                                                                            const std::string& versionUuid) {
  const auto stored = coordinator.data(dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
  if (!stored) return std::nullopt;
  if (const auto* container = std::any_cast<std::shared_ptr<MetaContainer>>(&*stored)) return *container;
  return std::nullopt;
}

std::optional<std::string> lightroomVersionCompactXMP(const ConversionCoordinator& coordinator,
                                                      const std::string& versionUuid) {
  const auto stored = coordinator.data(dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
  if (!stored) return std::nullopt;
  if (const auto* text = std::any_cast<std::string>(&*stored)) return *text;
  return std::nullopt;
}

}  // namespace tremoline::kit
