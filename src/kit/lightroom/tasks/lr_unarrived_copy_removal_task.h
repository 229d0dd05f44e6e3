#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/conversion/coordinator_task.h"

namespace tremoline::kit {

/// Runs after the file phase for one copied master or video: when its copy did not arrive (the file
/// vanished or became unreadable after the rows were planned, a write failed), the rows of its file
/// and of every image on it are removed and the counts given back, so that the catalog names no
/// missing copy and the result counts only what arrived. The failed copy is reported by its own task.
class LRUnarrivedCopyRemovalTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRUnarrivedCopyRemovalTask(std::int64_t fileIdLocal, std::string copyPath, bool isVideo, bool countsMaster = true)
      : fileIdLocal(fileIdLocal), copyPath(std::move(copyPath)), isVideo(isVideo), countsMaster(countsMaster) {}

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRUnarrivedCopyRemovalTask"; }
  std::string debugDescription() const override {
    return "LRUnarrivedCopyRemovalTask for file id:" + std::to_string(fileIdLocal) + " copied to " + copyPath;
  }

  const std::int64_t fileIdLocal;
  const std::string copyPath;
  const bool isVideo;
  /// False for the second file of a RAW+JPEG pair, which was not counted as a master.
  const bool countsMaster;
};

}  // namespace tremoline::kit
