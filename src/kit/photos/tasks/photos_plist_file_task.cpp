#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/thumbnail_helper.h"
#include "kit/photos/creator/photos_adjustment_encoding.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {
namespace fs = std::filesystem;

std::unique_ptr<TaskResult> NewApplePhotosPlistFileTask::run(CoordinatorTaskContext&,
                                                             ConversionCoordinator& coordinator) {
  if (!version_) return std::make_unique<BasicTaskResult>(true);
  coordinator.requireInsideDestination(plistPath_);
  const auto container = photosAdjustmentContainer(*version_);
  platform::PlistValue plist;
  try {
    plist = adjustmentPlist(container, version_->lastEditedDate().value_or(std::chrono::system_clock::now()));
  } catch (const std::exception&) {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return "Impossible to compress json data for plist " + plistPath_; });
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure("Plist creation task", "Impossible to compress json", std::nullopt));
  }
  // Written beside its name first, so the plist is whole or absent.
  const fs::path target(plistPath_);
  const fs::path working = target.parent_path() / ("." + target.filename().string() + ".partial");
  try {
    platform::Plist::write(plist, working, platform::PlistFormat::xml);
    fs::rename(working, target);
  } catch (const std::exception&) {
    std::error_code ignored;
    fs::remove(working, ignored);
    KespCatalogKitModule::log(platform::LogLevel::error, [&] { return "can't create plist " + plistPath_; });
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        "NewApplePhotosPlistFileTask", "Impossible to create adjustment plist", version_->debugDescription()));
  }
  coordinator.noteWrittenFile(plistPath_);
  return std::make_unique<BasicTaskResult>(true);
}

std::unique_ptr<TaskResult> NewApplePhotosCopyPreviewTask::run(CoordinatorTaskContext&,
                                                               ConversionCoordinator& coordinator) {
  if (!version_) return std::make_unique<BasicTaskResult>(true);
  coordinator.requireInsideDestination(destinationPath_);
  const auto thumbnail = coordinator.thumbnail(*version_);
  const auto image = thumbnail ? thumbnail->image() : std::nullopt;
  // Photos makes the thumbnails it lacks when it opens the library: none from the source is no loss.
  if (!image) {
    KespCatalogKitModule::log(platform::LogLevel::info,
                              [&] { return "No thumbnail of the source for " + destinationPath_; });
    return std::make_unique<BasicTaskResult>(true);
  }
  if (!image->writeJPEG(destinationPath_, false, true, 0.8)) {
    const auto name = version_->masterPath() ? fs::path(*version_->masterPath()).filename().string() : std::string();
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure("New Apple photo Preview creation", "Can't create preview for " + name, std::nullopt));
  }
  coordinator.noteWrittenFile(destinationPath_);
  return std::make_unique<BasicTaskResult>(true);
}

}  // namespace tremoline::kit
