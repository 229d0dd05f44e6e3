#pragma once

#include <memory>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Writes one stack of the source: a folder stack when all its versions come from masters under
/// one known root folder, else a collection stack inside the album `collectionAlbum` (the
/// converter's complex-stacks collection), whose versions then include the stack's.
///
/// The catalog keeps each stack's data row itself (its triggers make it with the stack row and
/// count the image rows), so the task adds the data row only where no trigger made one, and leaves
/// it holding the number of image rows written and the image at position 1.
class LRStackCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  static constexpr const char* UNKNOWN = "UNKNOWN";

  LRStackCreationTask(GenericEntity entity, std::shared_ptr<const StackDefinition> stackDefinition,
                      std::string collectionAlbum);

  /// Needs an LRTaskContext. Missing versions or image rows do not stop the task: it writes what
  /// it can and reports an unsuccessful result. Throws the database layer's error, leaving no row.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRStackCreationTask"; }

  const GenericEntity entity;
  const std::shared_ptr<const StackDefinition> stackDefinition;
  const std::string collectionAlbum;
};

}  // namespace tremoline::kit
