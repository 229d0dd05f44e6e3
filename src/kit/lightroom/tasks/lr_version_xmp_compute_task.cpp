#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"

#include <any>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

LRVersionXMPComputeTask::LRVersionXMPComputeTask(std::string version) : versionUuid(std::move(version)) {}

std::unique_ptr<TaskResult> LRVersionXMPComputeTask::run(CoordinatorTaskContext& context,
                                                         ConversionCoordinator& coordinator) {
  const auto held = coordinator.version(versionUuid);
  if (!held)
    throw CatalogCreatorError(CatalogCreatorError::Case::cannotCreateXMP,
                              "versionDefinition cannot be retrieved from " + versionUuid);
  // The develop text is the larger part of a version's rows: made here, it is made in parallel.
  // The models are loaded once under a lock and only read after; their usage record takes a lock.
  if (const auto* lightroom = dynamic_cast<const LRTaskContext*>(&context); makesDevelopSettings && lightroom) {
    const auto& version = *held;
    if (const auto adjustments = version.adjustments()) {
      if (const auto master = coordinator.master(version.masterUuid())) {
        try {
          developSettings = lightroomVersionDevelopSettings(version, *master, *adjustments, *lightroom);
        } catch (...) {
          // The rows task makes them again and reports what fails.
          developSettings.reset();
        }
      }
    }
  }

  std::shared_ptr<MetaContainer> container = MetaUtilities::makeMetaContainer(*held, false, std::nullopt, std::nullopt);
  // Only the values the rows hold stay until the write, not the whole container.
  coordinator.setData(LRHarvestedValues::of(container), dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
  if (container) {
    // Kept as the catalog stores it, compressed: a fraction of the text's memory for every version
    // until its rows are written, and the compression runs here, in parallel, not in the write.
    std::string text = container->buildXMPString(true);
    const auto key = dataKey(ConversionCoordinatorCategory::XMP, versionUuid);
    if (auto blob = MetaUtilities::compressedTextBlob(text)) {
      // The compressor's buffer has room for the whole text; only the compressed bytes are kept.
      blob->shrink_to_fit();
      coordinator.setData(std::move(*blob), key);
    } else {
      coordinator.setData(std::move(text), key);
    }
  } else {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [] { return std::string("XMP String cannot be build from meta container"); });
  }
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::optional<std::shared_ptr<const LRHarvestedValues>> lightroomVersionHarvestedValues(
    const ConversionCoordinator& coordinator, const std::string& versionUuid) {
  const auto stored = coordinator.data(dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
  if (!stored) return std::nullopt;
  if (const auto* values = std::any_cast<std::shared_ptr<const LRHarvestedValues>>(&*stored)) return *values;
  return std::nullopt;
}

std::optional<std::string> lightroomVersionCompactXMP(const ConversionCoordinator& coordinator,
                                                      const std::string& versionUuid) {
  const auto stored = coordinator.data(dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
  if (!stored) return std::nullopt;
  if (const auto* text = std::any_cast<std::string>(&*stored)) return *text;
  if (const auto* blob = std::any_cast<core::db::Blob>(&*stored)) {
    const auto bytes = MetaUtilities::uncompressedBlob(*blob);
    return std::string(bytes.begin(), bytes.end());
  }
  return std::nullopt;
}

std::optional<core::db::Blob> lightroomVersionXMPBlob(const ConversionCoordinator& coordinator,
                                                      const std::string& versionUuid) {
  auto stored = coordinator.data(dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
  if (!stored) return std::nullopt;
  if (auto* blob = std::any_cast<core::db::Blob>(&*stored)) return std::move(*blob);
  if (const auto* text = std::any_cast<std::string>(&*stored))
    return MetaUtilities::compressedTextBlob(*text).value_or(core::db::Blob{});
  return std::nullopt;
}

std::optional<std::shared_ptr<const LRHarvestedValues>> lightroomTakeVersionHarvestedValues(
    ConversionCoordinator& coordinator, const std::string& versionUuid) {
  auto stored = coordinator.takeData(dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
  if (!stored) return std::nullopt;
  if (auto* values = std::any_cast<std::shared_ptr<const LRHarvestedValues>>(&*stored)) return std::move(*values);
  return std::nullopt;
}

std::optional<core::db::Blob> lightroomTakeVersionXMPBlob(ConversionCoordinator& coordinator,
                                                          const std::string& versionUuid) {
  auto stored = coordinator.takeData(dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
  if (!stored) return std::nullopt;
  if (auto* blob = std::any_cast<core::db::Blob>(&*stored)) return std::move(*blob);
  if (const auto* text = std::any_cast<std::string>(&*stored))
    return MetaUtilities::compressedTextBlob(*text).value_or(core::db::Blob{});
  return std::nullopt;
}

}  // namespace tremoline::kit
