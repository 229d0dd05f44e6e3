#include "kit/luminar/tasks/luminar_history_task.h"

#include <algorithm>
#include <filesystem>

#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/file_geometry.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_records.h"
#include "kit/luminar/luminar_sky_layers.h"
#include "kit/luminar/tasks/luminar_version_preparation_task.h"
#include "kit/mlmodels/model_library.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// One open, one write, one close: a run writes tens of thousands of these files. A file cut short
// is removed with the error, before any list of written files holds it.
void writeText(const fs::path& file, const std::string& text) { writeSmallFile(file.string(), text); }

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
  // Copied under a hidden name that takes the resource's only when whole: a file found under the
  // name above is then never a copy a killed run cut short.
  FileManagerCopyItemTask copy(source->string(), destination.string());
  const auto copied = copy.run(context, coordinator);
  if (!copied || !copied->success()) refuse(copied ? copied->failureReason().value_or("") : std::string());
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

LuminarHistoryStates luminarHistoryStates(const LuminarTaskContext& context, const ConversionCoordinator& coordinator,
                                          const std::string& imagePath, const VersionDefinition& version) {
  // A Luminar source's skies are written when their textures can come along.
  LuminarResourcePlacement placement;
  placement.resourcesFolder =
      (fs::path(context.catalogRootPath) / HISTORY_FOLDER_NAME / RESOURCES_FOLDER_NAME).string();
  const auto* source = dynamic_cast<const LuminarCatalogHelper*>(coordinator.readerPointer().get());
  placement.canCopy = [source](const LuminarResourceToCopy& resource) {
    return source && luminarResourceSource(*source, resource).has_value();
  };
  // Luminar turns the image by its file's orientation: the states turn it on to the version's own.
  // The raw sliders are placed around the camera's white balance where the source knows it.
  const auto master = coordinator.master(version.masterUuid());
  const auto fileRotation = fileRotationToTurn(version, master.get());
  std::optional<core::CGSize> fileSize;
  if (const auto path = version.masterPath())
    if (const auto geometry = fileGeometry(*path, master.get())) fileSize = geometry->pixelSize;
  // Luminar 4 and AI write their own kinds of state; Neo gets none. What the models are asked for
  // this version without having a model is the version's shortfall.
  const MLModelContext* models = context.stateModels();
  const auto cct = master ? master->cct() : nullptr;
  ModelUsage::ItemScope asked;
  LuminarHistoryStates states;
  if (context.appVersion == LuminarAppVersion::luminar4) {
    states.luminar4 = Luminar4LayerStateFactory::writableStates(imagePath, version, source ? &placement : nullptr,
                                                                fileRotation, fileSize, models, cct.get());
    for (const auto& state : states.luminar4) states.all.push_back(&state);
  } else if (context.appVersion == LuminarAppVersion::luminarAI) {
    states.ai = LuminarAILayerStateFactory::writableStates(imagePath, version, source ? &placement : nullptr,
                                                           fileRotation, fileSize, models, cct.get());
    for (const auto& state : states.ai) states.all.push_back(&state);
  }
  auto missing = asked.missingMembers();
  // Named now, while the coordinator knows the version: the report is made after its part is let go.
  std::optional<std::string> name;
  if (!missing.empty() && coordinator.version(version.uuid())) name = lossItemName(version, coordinator);
  context.recordModelShortfall(version.uuid(), missing, std::move(name));
  return states;
}

bool LuminarPendingStateFiles::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_; });
  return written_;
}

void LuminarPendingStateFiles::finish(bool written) {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    written_ = written;
  }
  done_.notify_all();
}

LuminarStateFileWriter::LuminarStateFileWriter(std::size_t threads, std::size_t versionsAhead)
    : versionsAhead_(std::max<std::size_t>(1, versionsAhead)), pool_("com.tremoline.luminarStateFiles", threads) {}

LuminarStateFileWriter::~LuminarStateFileWriter() { finish(); }

void LuminarStateFileWriter::finish() { group_.wait(); }

std::shared_ptr<LuminarPendingStateFiles> LuminarStateFileWriter::write(LuminarHistoryStates states,
                                                                        std::vector<fs::path> files) {
  {
    // The states wait in memory until written: only so many versions of them.
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return pending_ < versionsAhead_; });
    ++pending_;
  }
  auto pending = std::make_shared<LuminarPendingStateFiles>();
  auto job =
      std::make_shared<std::pair<LuminarHistoryStates, std::vector<fs::path>>>(std::move(states), std::move(files));
  pool_.async(group_, [this, pending, job] {
    const auto& [written, paths] = *job;
    std::size_t done = 0;
    try {
      for (; done < written.all.size() && done < paths.size(); ++done)
        writeText(paths[done], written.all[done]->stateText());
    } catch (...) {
      // The history task makes the states again and reports what fails; nothing half is kept.
      for (std::size_t i = 0; i <= done && i < paths.size(); ++i) {
        std::error_code ignored;
        fs::remove(paths[i], ignored);
      }
      done = 0;
    }
    const bool whole = done == paths.size() && done == written.all.size();
    {
      std::lock_guard lock(mutex_);
      --pending_;
    }
    room_.notify_one();
    pending->finish(whole);
  });
  return pending;
}

LuminarHistoryStateRecord LuminarHistoryStateRecord::of(const LuminarWritableState& state) {
  LuminarHistoryStateRecord record;
  record.fileName = state.fileName();
  record.isCurrent = state.isCurrent();
  record.isOriginal = state.isOriginal();
  record.stateName = state.stateName();
  record.stateData = state.stateData();
  record.cropInfoText = state.cropInfoText();
  record.imageOrientation = state.imageOrientation();
  record.resources = state.resources();
  return record;
}

std::optional<LuminarPreparedHistory> luminarPrepareHistory(const LuminarTaskContext& context,
                                                            ConversionCoordinator& coordinator,
                                                            const std::string& imagePath,
                                                            const VersionDefinition& version) {
  auto states = luminarHistoryStates(context, coordinator, imagePath, version);
  if (states.all.empty()) return std::nullopt;
  const fs::path history = fs::path(context.catalogRootPath) / HISTORY_FOLDER_NAME;
  coordinator.requireInsideDestination(history.string());
  LuminarPreparedHistory prepared;
  if (auto* writer = context.stateFileWriter()) {
    for (const auto* state : states.all) {
      prepared.states.push_back(LuminarHistoryStateRecord::of(*state));
      prepared.files.push_back(history / (prepared.states.back().fileName + ".state"));
    }
    prepared.pending = writer->write(std::move(states), prepared.files);
    return prepared;
  }
  try {
    for (const auto* state : states.all) {
      prepared.states.push_back(LuminarHistoryStateRecord::of(*state));
      const fs::path file = history / (prepared.states.back().fileName + ".state");
      writeText(file, state->stateText());
      prepared.files.push_back(file);
    }
  } catch (...) {
    for (const auto& file : prepared.files) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
    throw;
  }
  return prepared;
}

std::unique_ptr<TaskResult> LuminarImageHistoryTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                         ConversionCoordinator& coordinator) {
  auto* luminar = dynamic_cast<LuminarTaskContext*>(&context);
  if (!luminar || !luminar->entityGenerator)
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt));
  auto& generator = *luminar->entityGenerator;
  // The states and their files, made ahead on the preparation's worker, or here when it has not
  // finished (or could not make them: the same work here reports why).
  auto prepared = preparation_ ? preparation_->takeHistory() : std::nullopt;
  auto& written = written_;
  written.clear();
  if (prepared) written = prepared->files;
  LuminarHistoryStates states;
  if (!prepared) states = luminarHistoryStates(*luminar, coordinator, imagePath_, *version_);
  const std::size_t count = prepared ? prepared->states.size() : states.all.size();
  if (count == 0) {
    KespCatalogKitModule::log(platform::LogLevel::error, [] {
      return std::string("The LuminarImageHistoryTask should not be called if no writable state can be created.");
    });
    throw CatalogCreatorError::failedToRunTask(description(), "Internal error [No history to write]");
  }
  const auto image = generator.existingEntity(imageKey(*master_, *version_), std::string("images"));
  if (!image) {
    discardWrittenFiles();
    throw CatalogCreatorError::failedToRunTask(description(), "Internal error [Image lookup failed]");
  }
  const fs::path history = fs::path(luminar->catalogRootPath) / HISTORY_FOLDER_NAME;
  try {
    coordinator.requireInsideDestination(history.string());
  } catch (...) {
    discardWrittenFiles();
    throw;
  }
  try {
    for (std::size_t index = 0; index < count; ++index) {
      const auto record = prepared ? prepared->states[index] : LuminarHistoryStateRecord::of(*states.all[index]);
      const std::string& fileName = record.fileName;
      if (const auto& resources = record.resources) {
        if (!resourcesToCopy_) resourcesToCopy_.emplace();
        // Several states hold the same sky: one copy of each file is enough.
        for (const auto& resource : *resources) {
          const bool known = std::any_of(resourcesToCopy_->begin(), resourcesToCopy_->end(),
                                         [&](const LuminarResourceToCopy& r) { return r.name == resource.name; });
          if (!known) resourcesToCopy_->push_back(resource);
        }
      }
      // No task looks a state or its proxy up again.
      const auto stateEntity = unlistedEntity(generator, fileName, "HistoryState");
      const auto proxyEntity = unlistedEntity(generator, fileName, "HistoryStateProxy");
      LuminarHistoryState row;
      row._id_int_64 = stateEntity.id_local;
      row.name_wide_ch = record.stateName;
      row.data_wide_ch = record.stateData.value_or("");
      row.guid_wide_ch = fileName;
      row.crop_info_wide_ch = record.cropInfoText.value_or("");
      row.image_orientation_int_64 = record.imageOrientation;
      row.hash_wide_ch = stateHash(stateEntity.uuid);
      row.original_bool = record.isOriginal;
      insertLuminarRecord(db, row);
      LuminarHistoryStateProxy proxy;
      proxy._id_int_64 = proxyEntity.id_local;
      proxy._image_id_int_64 = image->id_local;
      proxy._state_id_int_64 = stateEntity.id_local;
      proxy.current = record.isCurrent;
      insertLuminarRecord(db, proxy);
      if (!prepared) {
        const fs::path file = history / (fileName + ".state");
        writeText(file, states.all[index]->stateText());
        written.push_back(file);
      }
    }
  } catch (const std::exception& error) {
    resourcesToCopy_.reset();
    // The savepoint takes the rows back; the files go too, so no state file is left without its row.
    discardWrittenFiles();
    // A full disk stops the run, as at a copy: the state files hold the photo's edit.
    if (const auto* unwritten = dynamic_cast<const FilePathError*>(&error);
        unwritten && unwritten->which() == FilePathError::Case::noSpace)
      coordinator.noteOutOfSpace(error.what());
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return std::string("Failed to image history because of error ") + error.what(); });
    throw CatalogCreatorError::failedToRunTask(
        description(),
        "Database error [Failed to write the image history for '" + master_->masterFileName().value_or("???") + "']");
  }
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
