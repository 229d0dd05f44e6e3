#include "kit/lightroom/tasks/lr_unarrived_copy_removal_task.h"

#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::kit {

std::unique_ptr<TaskResult> LRUnarrivedCopyRemovalTask::run(core::db::Database& db, CoordinatorTaskContext&,
                                                            ConversionCoordinator& coordinator) {
  if (coordinator.wasWrittenByRun(copyPath)) return std::make_unique<BasicTaskResult>(BasicTaskResult(true));
  const auto images =
      db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rootFile = ?", {fileIdLocal}).value_or(0);
  constexpr const char* kImagesOfFile = "(SELECT id_local FROM Adobe_images WHERE rootFile = ?)";
  // The rows that hang on an image name it in a column "image" or "photo"; the schema says which
  // tables have one, so that rows of every kind the writer fills go with it. The triggers of the
  // stack and cover tables keep their counts.
  std::vector<std::pair<std::string, std::string>> dependants;
  for (const auto& row :
       db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Adobe_images'")) {
    const auto table = row.require<std::string>("name");
    for (const auto* column : {"image", "photo"}) {
      if (db.hasColumn(table, column)) dependants.emplace_back(table, column);
    }
  }
  db.execute(std::string("DELETE FROM Adobe_imageDevelopBeforeSettings WHERE developSettings IN (SELECT id_local FROM "
                         "Adobe_imageDevelopSettings WHERE image IN ") +
                 kImagesOfFile + ")",
             {fileIdLocal});
  for (const auto& [table, column] : dependants) {
    db.execute("DELETE FROM \"" + table + "\" WHERE \"" + column + "\" IN " + kImagesOfFile, {fileIdLocal});
  }
  db.execute("DELETE FROM Adobe_images WHERE rootFile = ?", {fileIdLocal});
  db.execute("DELETE FROM AgLibraryFile WHERE id_local = ?", {fileIdLocal});
  // A copied file has one row of its own, standing for one master and each of its versions.
  const std::int64_t masters = images > 0 && countsMaster ? 1 : 0;
  if (isVideo) return std::make_unique<BasicTaskResult>(BasicTaskResult::withVideoCounts(true, -masters, -images));
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, -masters, -images, 0));
}

}  // namespace tremoline::kit
