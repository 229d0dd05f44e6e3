#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"

namespace tremoline::kit {

/// Declares one AgLibraryRootFolder row: a top folder of the catalog known by its absolute path.
class LRDeclareRootFolderTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRDeclareRootFolderTask(std::int64_t local_id, std::string masterUuid, std::string path, bool isOnCatalogVolume);

  /// Needs an LRTaskContext (for the catalog folder); throws the database layer's error unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRDeclareRootFolderTask"; }
  std::string debugDescription() const override { return "LRDeclareRootFolderTask for path " + path; }

  const std::int64_t local_id;
  const std::string masterUuid;
  const std::string path;
  const bool isOnCatalogVolume;
};

/// Declares one AgLibraryFolder row: a folder below a root folder, known by its path from the root.
class LRDeclareLibraryFolderTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRDeclareLibraryFolderTask(std::int64_t local_id, std::string folderUuid, std::optional<std::string> pathFromRoot,
                             std::int64_t rootfolder);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRDeclareLibraryFolderTask"; }
  std::string debugDescription() const override {
    return "LRDeclareLibraryFolderTask for path " + pathFromRoot.value_or("<none>");
  }

  const std::int64_t local_id;
  const std::string folderUuid;
  const std::optional<std::string> pathFromRoot;
  const std::int64_t rootfolder;
};

}  // namespace tremoline::kit
