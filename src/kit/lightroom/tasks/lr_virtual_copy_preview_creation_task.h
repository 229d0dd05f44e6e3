#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Writes the image made from a source version's preview: a stand-alone JPEG picture with a new
/// uuid, its face-processing record when the source has faces for the version, and its satellite
/// metadata rows carrying the source version's metadata and XMP packet; no develop rows. All rows in
/// one savepoint.
class LRVirtualCopyPreviewCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRVirtualCopyPreviewCreationTask(std::int64_t master_id_local, MasterDefinitionPtr masterDefinition,
                                   VersionDefinitionPtr versionDefinition, std::string originalVersionUuid,
                                   std::string newVersionUuid, std::optional<GenericEntity> masterForPreviewFileEntity);

  /// Throws CatalogCreatorError invalidParameter for a context of another writer or missing
  /// definitions, and database errors unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRVirtualCopyPreviewCreationTask"; }
  std::string debugDescription() const override;

  const std::int64_t master_id_local;
  const MasterDefinitionPtr masterDefinition;
  const VersionDefinitionPtr versionDefinition;
  const std::string originalVersionUuid;
  const std::string newVersionUuid;
  const std::optional<GenericEntity> masterForPreviewFileEntity;
};

}  // namespace tremoline::kit
