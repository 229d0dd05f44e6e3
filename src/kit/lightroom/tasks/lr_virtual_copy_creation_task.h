#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

class LRTaskContext;
class MasterDefinition;
class VersionDefinition;
class ImageAdjustmentStack;

/// The develop settings a version's row gets from its adjustments.
LRDevelopSettings lightroomVersionDevelopSettings(const VersionDefinition& version, const MasterDefinition& master,
                                                  const ImageAdjustmentStack& adjustments,
                                                  const LRTaskContext& context);

/// Writes one photo version into the new catalog: its Adobe_images row, its develop settings (and,
/// for the v9 and v8 targets, the before settings), the face-processing record when the source has
/// faces for it, and its satellite metadata rows. It only inserts, so the task runner deletes the
/// rows of a failed run again: a failing statement leaves none of them, and the version's uuid is
/// registered with its image id only once they are all written.
class LRVirtualCopyCreationTask final : public SQLiteDatabaseCoordinatorTask, public InsertOnlyTask {
 public:
  LRVirtualCopyCreationTask(std::int64_t master_id_local, std::string masterUuid, std::string uuid,
                            bool isMasterVersion, std::optional<GenericEntity> masterFileEntity);

  /// Throws CatalogCreatorError (cannotCreateVirtualCopy for an unknown master or version,
  /// invalidParameter for a context of another writer) and database errors unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRVirtualCopyCreationTask"; }
  std::string debugDescription() const override;

  const std::int64_t master_id_local;
  const std::string masterUuid;
  const std::string uuid;
  const bool isMasterVersion;
  const std::optional<GenericEntity> masterFileEntity;
  /// Whether this task is the last reader of what the version XMP step stored for the version, and
  /// takes it out of the coordinator instead of copying it (no preview of the version follows).
  bool releasesStoredMetadata = false;
  /// False for the master version of the second file of a RAW+JPEG pair: the pair is one photo.
  bool countsMaster = true;
  /// The step that computes the version's XMP and harvested values, which this task writes.
  std::shared_ptr<ConcurrentCoordinatorTask> xmpCompute;
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return xmpCompute.get(); }
  /// The second file of a pair is no photo of its own.
  std::optional<LostOnFailure> lostOnFailure() const override {
    return countsMaster ? std::optional<LostOnFailure>(LostOnFailure{uuid, true}) : std::nullopt;
  }
};

}  // namespace tremoline::kit
