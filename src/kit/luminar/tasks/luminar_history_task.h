#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/tasks/luminar_database_task.h"
#include "platform/dispatch/task_group.h"
#include "platform/dispatch/thread_pool.h"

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

/// The state files of one version that a `LuminarStateFileWriter` writes.
class LuminarPendingStateFiles {
 public:
  /// Waits until the files are written or have failed; true when every one is written whole.
  /// After a failure none of them is left.
  bool wait();

 private:
  friend class LuminarStateFileWriter;
  void finish(bool written);

  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  bool written_ = false;
};

/// Writes the state files of the versions handed to it on threads of its own, at most a bounded
/// number of versions behind (the caller waits for a free place), each file whole under its final
/// name before its version counts as written. The files of one version are independent of every
/// other's, and no row names them before they are written.
class LuminarStateFileWriter {
 public:
  LuminarStateFileWriter(std::size_t threads, std::size_t versionsAhead);
  /// Waits for everything handed over.
  ~LuminarStateFileWriter();
  LuminarStateFileWriter(const LuminarStateFileWriter&) = delete;
  LuminarStateFileWriter& operator=(const LuminarStateFileWriter&) = delete;

  /// The text of each state into the file of the same place in `files`.
  std::shared_ptr<LuminarPendingStateFiles> write(LuminarHistoryStates states,
                                                  std::vector<std::filesystem::path> files);
  /// Waits until every version handed over is written or has failed.
  void finish();

 private:
  std::size_t versionsAhead_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t pending_ = 0;
  platform::TaskGroup group_;
  platform::ThreadPool pool_;
};

/// The states of a version with their files, one file per record, in order: written already, or
/// being written while `pending` is set.
struct LuminarPreparedHistory {
  std::vector<LuminarHistoryStateRecord> states;
  std::vector<std::filesystem::path> files;
  std::shared_ptr<LuminarPendingStateFiles> pending;
};

/// Builds the states of a version and writes their files, ahead of its history task: none for a
/// version without states. Throws what building or writing throws, leaving no file behind. With
/// the context's state-file writer the files are handed to it and `pending` tells when they are
/// written.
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
