#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/one_statement_task.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Writes the AgLibraryFile row of one master or video file: its name split into base name and
/// extension, with the lower-cased index forms.
class LRLibraryFileCreationTask final : public SQLiteDatabaseCoordinatorTask, public OneStatementTask {
 public:
  LRLibraryFileCreationTask(GenericEntity entity, std::optional<std::string> imageName, std::int64_t folder,
                            std::optional<std::string> sideCarExtension = std::nullopt,
                            std::optional<std::string> lc_idx_filename = std::nullopt);

  /// Without a name nothing is written and the task fails.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRLibraryFileCreationTask"; }
  std::string debugDescription() const override;

  const GenericEntity entity;
  const std::optional<std::string> imageName;
  const std::int64_t folder;
  const std::optional<std::string> sideCarExtension;
  const std::optional<std::string> lc_idx_filename;
};

}  // namespace tremoline::kit
