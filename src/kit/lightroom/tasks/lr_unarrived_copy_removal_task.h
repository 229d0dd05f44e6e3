#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/db/row.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/model/packed_uuid_text.h"

namespace tremoline::kit {

/// Runs once after the file phase for every copied master and video: the copies that did not arrive
/// (the file vanished or became unreadable after the rows were planned, a write failed) take back
/// the rows of their file and of every image on it, and the counts are given back, so that the
/// catalog names no missing copy and the result counts only what arrived. The failed copies are
/// reported by their own tasks, and their masters lose nothing in the report. A pair whose raw did
/// not arrive but whose JPEG did keeps its photo on the JPEG. File rows left without an image and
/// import links to no image go too. The rows go table by table over all missing copies at once: a
/// run where many copies fail reads each table once, not once per copy.
class LRUnarrivedCopyRemovalTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  struct Copy {
    std::int64_t fileIdLocal = 0;
    std::string copyPath;
    bool isVideo = false;
    /// False for the second file of a RAW+JPEG pair, which was not counted as a master.
    bool countsMaster = true;
    /// The source's master or video, left out of the report's losses when its copy does not arrive;
    /// packed, as a run holds one for each copy.
    PackedUuidText masterUuid;
    /// False for a Live Photo's motion, which counts with its still: its rows take back no count.
    bool counted = true;
  };

  LRUnarrivedCopyRemovalTask() = default;

  /// The two files of a RAW+JPEG pair: the raw's row holds the photo, the JPEG's is its companion.
  struct Pair {
    std::int64_t rawFileIdLocal = 0;
    std::int64_t companionFileIdLocal = 0;
    /// The companion's `fileFormat` ("JPG"), which the photo takes when only the companion arrives.
    std::string companionFileFormat;
  };

  void add(Copy copy) { copies_.push_back(std::move(copy)); }
  /// A file row the run writes: one that ends without an image (its item failed, or it is a pair's
  /// companion, which the raw's row names as its sidecar) is taken back.
  void addFileRow(std::int64_t fileIdLocal) { fileRows_.push_back(fileIdLocal); }
  void addPair(Pair pair) { pairs_.push_back(std::move(pair)); }
  const std::vector<Copy>& copies() const { return copies_; }

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRUnarrivedCopyRemovalTask"; }
  std::string debugDescription() const override {
    return "LRUnarrivedCopyRemovalTask for " + std::to_string(copies_.size()) + " copies";
  }

 private:
  std::unique_ptr<TaskResult> removeMissing(core::db::Database& db, const std::vector<const Copy*>& missing) const;
  /// The raw files whose images moved.
  std::set<std::int64_t> moveImagesToCompanions(core::db::Database& db,
                                                const std::set<std::int64_t>& missingFiles) const;
  void removeRowsWithoutImages(core::db::Database& db) const;
  /// Numbers the members left in the stacks given (folder stacks; collection stacks with their
  /// collections) from 1 again and refreshes their data rows.
  static void closeUpStacks(core::db::Database& db, const std::vector<core::db::Row>& folderStacks,
                            const std::vector<core::db::Row>& collectionStacks);

  std::vector<Copy> copies_;
  std::vector<std::int64_t> fileRows_;
  std::vector<Pair> pairs_;
};

}  // namespace tremoline::kit
