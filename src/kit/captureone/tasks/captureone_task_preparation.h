#pragma once

// The work of a master's or version's task that needs no database: the metadata containers built
// from the source's stored XMP. The export hands each such task a preparation, run on a worker
// beside the writes (the runner has it finished before its task runs), so the writing thread only
// numbers and inserts rows.

#include <exception>
#include <memory>
#include <mutex>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class MetaContainer;
struct CaptureOneTaskRun;

/// One photo's metadata container, built once however many tasks read it (a master's image row and
/// the variants of all its versions read the master's).
class CaptureOneSharedMetaContainer {
 public:
  explicit CaptureOneSharedMetaContainer(std::shared_ptr<const PhotoDefinition> photo) : photo_(std::move(photo)) {}
  /// Builds the container on the first call; every call gives it, or throws what building it threw.
  std::shared_ptr<MetaContainer> get();
  const PhotoDefinition* photo() const { return photo_.get(); }

 private:
  std::shared_ptr<const PhotoDefinition> photo_;
  std::once_flag once_;
  std::shared_ptr<MetaContainer> container_;
  std::exception_ptr error_;
};

/// The containers of a master and the version its task writes, built beside the database writes.
class CaptureOneTaskPreparation final : public ConcurrentCoordinatorTask {
 public:
  /// `master` may be shared with the preparations of the master's other versions; `version` may be null.
  CaptureOneTaskPreparation(std::shared_ptr<CaptureOneSharedMetaContainer> master,
                            std::shared_ptr<CaptureOneSharedMetaContainer> version);
  std::string description() const override { return "CaptureOneTaskPreparation"; }
  /// Builds the containers; a failure is kept for the task, which fails where it reads the container.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// Gives the task's run what was prepared (preparing it now when nothing ran it yet), then lets it go.
  void supply(CaptureOneTaskRun& run);

 private:
  void prepare();

  std::shared_ptr<CaptureOneSharedMetaContainer> master_;
  std::shared_ptr<CaptureOneSharedMetaContainer> version_;
};

}  // namespace tremoline::kit
