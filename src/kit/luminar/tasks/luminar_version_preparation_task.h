#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "kit/luminar/tasks/luminar_tasks.h"

namespace tremoline::kit {

/// The IPTC text a migration record stores of a version: its container's (made by `make` when none
/// is given), with the texts the version's metadata holds (a title a catalog keeps apart from the
/// file's IPTC) put in; none when there is nothing to record or it cannot be made.
std::optional<std::string> luminarIptcText(const VersionDefinition& version,
                                           const std::shared_ptr<MetaContainer>& container,
                                           const std::function<std::shared_ptr<MetaContainer>()>& make = {});

/// The names of the people whose faces were found on the version (or its master); none when the
/// reader has no faces or fails.
std::optional<std::vector<std::string>> luminarFaceNames(ConversionCoordinator& coordinator,
                                                         const VersionDefinition& version,
                                                         const std::optional<std::vector<CatalogKeyword>>& keywords);

/// The metadata of a version as its image row and migration record take it: the container with
/// the version's keywords and face names.
LuminarVersionMetadata luminarVersionMetadata(ConversionCoordinator& coordinator, const VersionDefinition& version);

/// What the database tasks of one written version need that costs time and touches no database:
/// the version's metadata and, when it has edits to write, its history states with their files.
/// The runner runs it on its workers, several versions at a time and ahead of the version's image
/// task, which names it; the database tasks take what it made and make it themselves when it has
/// not finished or could not. It makes the version's new destination folder first.
class LuminarVersionPreparationTask final : public ConcurrentCoordinatorTask {
 public:
  /// `historyImagePath`: the image path the history states name; none when no history is written.
  LuminarVersionPreparationTask(VersionDefinitionPtr version, std::optional<std::string> historyImagePath)
      : version_(std::move(version)), historyImagePath_(std::move(historyImagePath)) {}

  std::string description() const override { return "Prepare Luminar version"; }
  std::string debugDescription() const override { return "LuminarVersionPreparationTask for " + version_->uuid(); }
  /// A failed folder task's result; success otherwise. Never throws for its own work.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

  /// A folder the version's files go into, made before anything else (the folder helper's task).
  void addFolderTask(std::shared_ptr<CoordinatorTask> task) { folderTasks_.push_back(std::move(task)); }
  const std::vector<std::shared_ptr<CoordinatorTask>>& folderTasks() const { return folderTasks_; }

  /// What the run made, handed over once; none when the run has not finished or made none. Once
  /// taken (or asked for too early), a later end of the run keeps nothing and removes its files.
  std::optional<LuminarVersionMetadata> takeMetadata();
  std::optional<LuminarPreparedHistory> takeHistory();

 private:
  VersionDefinitionPtr version_;
  std::optional<std::string> historyImagePath_;
  std::vector<std::shared_ptr<CoordinatorTask>> folderTasks_;

  std::mutex mutex_;
  bool finished_ = false;
  bool metadataAsked_ = false;
  bool historyAsked_ = false;
  std::optional<LuminarVersionMetadata> metadata_;
  std::optional<LuminarPreparedHistory> history_;
};

}  // namespace tremoline::kit
