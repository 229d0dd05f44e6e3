#pragma once

#include <cstdint>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/one_statement_task.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// Writes the AgLibraryImport row of one import session of the source.
class LRImportSessionCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRImportSessionCreationTask(std::int64_t local_id, Date importDate, std::string uuid);

  /// Throws the database layer's error unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRImportSessionCreationTask"; }
  std::string debugDescription() const override;

  const std::int64_t local_id;
  const Date importDate;
  const std::string uuid;
};

/// Ties one master's image to its import session (an AgLibraryImportImage row). Ids the
/// coordinator does not know are written as NULL.
class LRImportSessionReferenceTask final : public SQLiteDatabaseCoordinatorTask, public OneStatementTask {
 public:
  LRImportSessionReferenceTask(std::int64_t local_id, std::string masterUuid, std::string uuid);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRImportSessionReferenceTask"; }
  std::string debugDescription() const override;

  const std::int64_t local_id;
  const std::string masterUuid;
  const std::string uuid;
};

}  // namespace tremoline::kit
