#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Writes one video version into the new catalog: its Adobe_images row (file format "VIDEO"), its
/// AgVideoInfo row, a fixed pair of develop rows (videos carry no develop adjustments into Lightroom)
/// and its satellite metadata rows, all in one savepoint.
class LRVideoVirtualCopyCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  /// `countedAsVideo` false for a Live Photo's motion: the run counts the photo by its still.
  LRVideoVirtualCopyCreationTask(std::int64_t master_id_local, std::string masterUuid, std::string uuid,
                                 bool isMasterVersion, std::optional<GenericEntity> rootVideoFileEntity,
                                 bool countedAsVideo = true);

  /// Throws CatalogCreatorError (cannotCreateVideo for an unknown video or video version,
  /// invalidParameter for a context of another writer) and database errors unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRVideoVirtualCopyCreationTask"; }
  std::string debugDescription() const override { return "LRVideoVirtualCopyCreationTask - uuid:" + uuid; }

  const std::int64_t master_id_local;
  const std::string masterUuid;
  const std::string uuid;
  const bool isMasterVersion;
  const std::optional<GenericEntity> rootVideoFileEntity;
  const bool countedAsVideo;
};

}  // namespace tremoline::kit
