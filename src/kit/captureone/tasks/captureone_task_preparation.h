#pragma once

// The work of a master's or version's task that needs no database: the metadata containers built
// from the source's stored XMP, the develop settings, and the image, layer and metadata rows made
// from them. The export hands each such task a preparation, run on a worker beside the writes
// (the runner has it finished before its task runs), so the writing thread only numbers the rows,
// adds the keyword text and inserts them.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class MetaContainer;

/// One photo's metadata container, built once however many tasks read it (a master's image row and
/// the variants of all its versions read the master's).
class CaptureOneSharedMetaContainer {
 public:
  explicit CaptureOneSharedMetaContainer(std::shared_ptr<const PhotoDefinition> photo) : photo_(std::move(photo)) {}
  /// Builds the container on the first call; every call gives it, or throws what building it threw.
  std::shared_ptr<MetaContainer> get();
  /// The master's as-shot white (`captureone_tasks::asShotWhiteBalance`), read from its file on
  /// the first call: each of the master's versions asks for it.
  std::optional<std::string> asShotWhiteBalance();

 private:
  std::shared_ptr<const PhotoDefinition> photo_;
  std::once_flag once_;
  std::shared_ptr<MetaContainer> container_;
  std::exception_ptr error_;
  std::once_flag asShotOnce_;
  std::optional<std::string> asShot_;
};

/// What a task writes for a master (its image row, when `fileName` is given) and one of its
/// versions (its variant's rows), built beside the database writes.
class CaptureOneTaskPreparation final : public ConcurrentCoordinatorTask {
 public:
  struct Photos {
    MasterDefinitionPtr master;
    /// Shared with the preparations of the master's other versions.
    std::shared_ptr<CaptureOneSharedMetaContainer> masterContainer;
    /// The file name of the image row; none when the task writes no image.
    std::optional<std::string> fileName;
    VersionDefinitionPtr version;
    bool transferDevelopSettings = true;
    bool useIPTCStatusForVersionName = false;
  };
  explicit CaptureOneTaskPreparation(Photos photos) : photos_(std::move(photos)) {}
  std::string description() const override { return "CaptureOneTaskPreparation"; }
  /// Builds the rows; a failure is kept for the task, which fails where it reads that part.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// Hands the task's run what was prepared (preparing it now when nothing ran it yet), and lets it go.
  void supply(CaptureOneTaskRun& run);

 private:
  void prepare(ConversionCoordinator& coordinator, const CaptureOneTaskContext* context);

  Photos photos_;
  // Held apart from the task, which the runner keeps to the end of the run: given away with the rows.
  std::unique_ptr<CaptureOneRowsAhead> rows_;
};

}  // namespace tremoline::kit
