#include "kit/luminar/tasks/luminar_history_task.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_records.h"
#include "kit/luminar/luminar_sky_layers.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// One open, one write, one close: a run writes tens of thousands of these files.
void writeText(const fs::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Cannot write the state file " + file.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = errno;
      ::close(fd);
      throw std::runtime_error("Cannot write the state file " + file.string() + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0)
    throw std::runtime_error("Cannot write the state file " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<fs::path> luminarResourceSource(const LuminarCatalogHelper& reader, const LuminarResourceToCopy& resource,
                                              std::string* why) {
  const auto refuse = [&](std::string reason) -> std::optional<fs::path> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // The name becomes a file of the resources folder: one component, nothing that climbs out.
  if (resource.name.empty() || resource.name == "." || resource.name == ".." ||
      core::sanitizedPathComponent(resource.name) != resource.name)
    return refuse("the resource name '" + resource.name + "' is no file name");
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(reader.historyResourcesFolderUrl(), error);
  if (error) return refuse("the source catalog has no resources folder");
  // A state names its resource by a path; only the source catalog's own resources are ours to copy.
  const auto inside = [&](const fs::path& candidate) {
    std::error_code ignored;
    const fs::path resolved = fs::weakly_canonical(candidate, ignored);
    if (ignored) return false;
    const auto relative = resolved.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != "." &&
           fs::is_regular_file(fs::symlink_status(resolved, ignored));
  };
  if (inside(resource.originalPath)) return fs::weakly_canonical(resource.originalPath, error);
  if (inside(folder / resource.name)) return folder / resource.name;
  return refuse(resource.originalPath + " is no regular file of the source catalog's resources");
}

std::unique_ptr<TaskResult> LuminarResourceCopyTask::run(CoordinatorTaskContext& context,
                                                         ConversionCoordinator& coordinator) {
  auto* luminar = dynamic_cast<LuminarTaskContext*>(&context);
  if (!luminar)
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt));
  const std::string failure = "FileSystem error [Failed to write the resource '" + resource_.name + "']";
  const auto refuse = [&](const std::string& why) {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return "Failed to copy resources because of error " + why; });
    throw CatalogCreatorError::failedToRunTask(description(), failure);
  };
  if (resource_.name.empty() || resource_.name == "." || resource_.name == ".." ||
      core::sanitizedPathComponent(resource_.name) != resource_.name)
    refuse("the resource name '" + resource_.name + "' is no file name");
  const fs::path destination =
      fs::path(luminar->catalogRootPath) / HISTORY_FOLDER_NAME / RESOURCES_FOLDER_NAME / resource_.name;
  coordinator.requireInsideDestination(destination.string());
  std::error_code error;
  if (fs::symlink_status(destination, error).type() != fs::file_type::not_found && !error)
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  const auto* reader = dynamic_cast<const LuminarCatalogHelper*>(coordinator.readerPointer().get());
  if (!reader) refuse("the source is no Luminar catalog with resources");
  std::string why;
  const auto source = luminarResourceSource(*reader, resource_, &why);
  if (!source) refuse(why);
  fs::copy_file(*source, destination, fs::copy_options::none, error);
  if (error) refuse(error.message());
  coordinator.noteWrittenFile(destination.string());
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> LuminarImageHistoryTask::secondaryDatabaseTasks(
    ConversionCoordinator&) {
  if (!resourcesToCopy_) return std::nullopt;
  std::vector<std::shared_ptr<CoordinatorTask>> tasks;
  for (const auto& resource : *resourcesToCopy_) tasks.push_back(std::make_shared<LuminarResourceCopyTask>(resource));
  return tasks;
}

void LuminarImageHistoryTask::discardWrittenFiles() {
  for (const auto& file : written_) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  written_.clear();
}

std::string LuminarImageHistoryTask::stateHash(const std::string& uuidText) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, uuidText);
}

std::unique_ptr<TaskResult> LuminarImageHistoryTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                         ConversionCoordinator& coordinator) {
  auto* luminar = dynamic_cast<LuminarTaskContext*>(&context);
  if (!luminar || !luminar->entityGenerator)
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt));
  auto& generator = *luminar->entityGenerator;
  // A Luminar source's skies are written when their textures can come along.
  LuminarResourcePlacement placement;
  placement.resourcesFolder =
      (fs::path(luminar->catalogRootPath) / HISTORY_FOLDER_NAME / RESOURCES_FOLDER_NAME).string();
  const auto* source = dynamic_cast<const LuminarCatalogHelper*>(coordinator.readerPointer().get());
  placement.canCopy = [source](const LuminarResourceToCopy& resource) {
    return source && luminarResourceSource(*source, resource).has_value();
  };
  // Luminar 4 and AI write their own kinds of state; Neo gets none.
  std::vector<Luminar4WritableState> luminar4States;
  std::vector<LuminarAIWritableState> aiStates;
  std::vector<const LuminarWritableState*> states;
  if (luminar->appVersion == LuminarAppVersion::luminar4) {
    luminar4States = Luminar4LayerStateFactory::writableStates(imagePath_, *version_, luminar->appVersion,
                                                               source ? &placement : nullptr);
    for (const auto& state : luminar4States) states.push_back(&state);
  } else if (luminar->appVersion == LuminarAppVersion::luminarAI) {
    aiStates = LuminarAILayerStateFactory::writableStates(imagePath_, *version_, source ? &placement : nullptr);
    for (const auto& state : aiStates) states.push_back(&state);
  }
  if (states.empty()) {
    KespCatalogKitModule::log(platform::LogLevel::error, [] {
      return std::string("The LuminarImageHistoryTask should not be called if no writable state can be created.");
    });
    throw CatalogCreatorError::failedToRunTask(description(), "Internal error [No history to write]");
  }
  const auto image = generator.existingEntity(imageKey(*master_, *version_), std::string("images"));
  if (!image) throw CatalogCreatorError::failedToRunTask(description(), "Internal error [Image lookup failed]");
  const fs::path history = fs::path(luminar->catalogRootPath) / HISTORY_FOLDER_NAME;
  coordinator.requireInsideDestination(history.string());
  LuminarEntityJournal journal(generator);
  auto& written = written_;
  written.clear();
  try {
    for (const auto* entry : states) {
      const auto& state = *entry;
      const std::string fileName = state.fileName();
      if (const auto resources = state.resources()) {
        if (!resourcesToCopy_) resourcesToCopy_.emplace();
        // Several states hold the same sky: one copy of each file is enough.
        for (const auto& resource : *resources) {
          const bool known = std::any_of(resourcesToCopy_->begin(), resourcesToCopy_->end(),
                                         [&](const LuminarResourceToCopy& r) { return r.name == resource.name; });
          if (!known) resourcesToCopy_->push_back(resource);
        }
      }
      const auto stateEntity = generator.makeEntity(fileName, std::string("HistoryState"), std::nullopt);
      if (stateEntity) LuminarEntityJournal::note(*stateEntity);
      const auto proxyEntity = generator.makeEntity(fileName, std::string("HistoryStateProxy"), std::nullopt);
      if (proxyEntity) LuminarEntityJournal::note(*proxyEntity);
      if (!stateEntity || !proxyEntity) continue;
      LuminarHistoryState row;
      row._id_int_64 = stateEntity->id_local;
      row.name_wide_ch = state.stateName();
      row.data_wide_ch = state.stateData().value_or("");
      row.guid_wide_ch = fileName;
      row.crop_info_wide_ch = state.cropInfoText().value_or("");
      row.image_orientation_int_64 = state.imageOrientation();
      row.hash_wide_ch = stateHash(stateEntity->uuid);
      row.original_bool = state.isOriginal();
      insertLuminarRecord(db, row);
      LuminarHistoryStateProxy proxy;
      proxy._id_int_64 = proxyEntity->id_local;
      proxy._image_id_int_64 = image->id_local;
      proxy._state_id_int_64 = stateEntity->id_local;
      proxy.current = state.isCurrent();
      insertLuminarRecord(db, proxy);
      const fs::path file = history / (fileName + ".state");
      writeText(file, state.stateText());
      written.push_back(file);
    }
  } catch (const std::exception& error) {
    resourcesToCopy_.reset();
    // The savepoint takes the rows back; the files go too, so no state file is left without its row.
    discardWrittenFiles();
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return std::string("Failed to image history because of error ") + error.what(); });
    throw CatalogCreatorError::failedToRunTask(
        description(),
        "Database error [Failed to write the image history for '" + master_->masterFileName().value_or("???") + "']");
  }
  journal.commit();
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
