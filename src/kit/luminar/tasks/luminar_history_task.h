#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/tasks/luminar_database_task.h"

namespace tremoline::kit {

class LuminarCatalogHelper;
class LuminarTaskContext;
class LuminarVersionPreparationTask;

/// The edit states of one version for the generation a run writes (none for Luminar Neo), in
/// history order. Moving keeps `all` valid; a copy would not, so there is none.
struct LuminarHistoryStates {
  std::vector<Luminar4WritableState> luminar4;
  std::vector<LuminarAIWritableState> ai;
  std::vector<const LuminarWritableState*> all;

  LuminarHistoryStates() = default;
  LuminarHistoryStates(LuminarHistoryStates&&) = default;
  LuminarHistoryStates& operator=(LuminarHistoryStates&&) = default;
};

/// The states of `version` as the history task writes them; a Luminar source's skies come along
/// where their textures can.
LuminarHistoryStates luminarHistoryStates(const LuminarTaskContext& context, const ConversionCoordinator& coordinator,
                                          const std::string& imagePath, const VersionDefinition& version);

/// What the history task stores of one state beside its file.
struct LuminarHistoryStateRecord {
  std::string fileName;
  bool isCurrent = false;
  bool isOriginal = false;
  std::string stateName;
  std::optional<std::string> stateData;
  std::optional<std::string> cropInfoText;
  std::int64_t imageOrientation = 0;
  std::optional<std::vector<LuminarResourceToCopy>> resources;

  static LuminarHistoryStateRecord of(const LuminarWritableState& state);
};

/// The states of a version with their files already written, one file per record, in order.
struct LuminarPreparedHistory {
  std::vector<LuminarHistoryStateRecord> states;
  std::vector<std::filesystem::path> files;
};

/// Builds the states of a version and writes their files, ahead of its history task: none for a
/// version without states. Throws what building or writing throws, leaving no file behind.
std::optional<LuminarPreparedHistory> luminarPrepareHistory(const LuminarTaskContext& context,
                                                            ConversionCoordinator& coordinator,
                                                            const std::string& imagePath,
                                                            const VersionDefinition& version);

/// The file of a source catalog's History/resources folder a resource is copied from: its recorded
/// path when that is a regular file there, else the regular file there under the resource's own
/// name (Luminar keeps its copy under that name). None, with the reason in `why`, for a name that
/// is no single file name or anything else.
std::optional<std::filesystem::path> luminarResourceSource(const LuminarCatalogHelper& reader,
                                                           const LuminarResourceToCopy& resource,
                                                           std::string* why = nullptr);

/// Copies one file an edit state needs into the written catalog's History/resources folder. Only a
/// regular file of the source catalog's own History/resources folder is copied, under a name that is
/// one path component; a resource already there is kept.
class LuminarResourceCopyTask final : public FileBasedCoordinatorTask {
 public:
  explicit LuminarResourceCopyTask(LuminarResourceToCopy resource) : resource_(std::move(resource)) {}
  std::string description() const override { return "LuminarResourceCopyTask"; }
  std::string debugDescription() const override {
    return "LuminarResourceCopyTask for resource: " + resource_.description();
  }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  const LuminarResourceToCopy& resource() const { return resource_; }

 private:
  LuminarResourceToCopy resource_;
};

/// Writes the edit history of one version: a state file in the catalog's History folder and its
/// `img_history_states` and `image_history_state_proxy` rows per state.
class LuminarImageHistoryTask final : public LuminarDatabaseTask {
 public:
  /// With `preparation`, the states and files it made ahead are taken when it has finished.
  LuminarImageHistoryTask(std::string imagePath, MasterDefinitionPtr master, VersionDefinitionPtr version,
                          std::shared_ptr<LuminarVersionPreparationTask> preparation = nullptr)
      : imagePath_(std::move(imagePath)),
        master_(std::move(master)),
        version_(std::move(version)),
        preparation_(std::move(preparation)) {}
  std::string description() const override { return "Create luminar image history"; }
  std::string debugDescription() const override { return "LuminarImageHistoryTask"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  /// One resource copy per resource the written states named, in state order; none without any.
  std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> secondaryDatabaseTasks(
      ConversionCoordinator& coordinator) override;
  /// Removes the state files of a run whose rows were taken back.
  void discardWrittenFiles() override;
  const std::optional<std::vector<LuminarResourceToCopy>>& resourcesToCopy() const { return resourcesToCopy_; }
  /// The state files the last run wrote.
  const std::vector<std::filesystem::path>& writtenFiles() const { return written_; }
  /// MD5 of the text, as 32 lower-case hexadecimal digits.
  static std::string stateHash(const std::string& uuidText);

 private:
  std::string imagePath_;
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
  std::shared_ptr<LuminarVersionPreparationTask> preparation_;
  std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy_;
  std::vector<std::filesystem::path> written_;
};

}  // namespace tremoline::kit
