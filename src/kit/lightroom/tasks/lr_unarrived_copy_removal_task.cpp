#include "kit/lightroom/tasks/lr_unarrived_copy_removal_task.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"

namespace tremoline::kit {
namespace {

// Both kinds of counts in one result: photos and videos may fail in one run.
class UnarrivedCopiesResult final : public TaskResult {
 public:
  UnarrivedCopiesResult(std::int64_t masters, std::int64_t versions, std::int64_t videoMasters,
                        std::int64_t videoVersions)
      : masters_(masters), versions_(versions), videoMasters_(videoMasters), videoVersions_(videoVersions) {}
  bool success() const override { return true; }
  std::optional<int64_t> masterIncrement() const override { return -masters_; }
  std::optional<int64_t> versionIncrement() const override { return -versions_; }
  std::optional<int64_t> previewIncrement() const override { return 0; }
  std::optional<int64_t> videoMasterIncrement() const override { return -videoMasters_; }
  std::optional<int64_t> videoVersionIncrement() const override { return -videoVersions_; }
  std::optional<int64_t> albumIncrement() const override { return std::nullopt; }
  std::optional<int64_t> extraAlbumIncrement() const override { return std::nullopt; }
  std::optional<int64_t> stackIncrement() const override { return std::nullopt; }
  std::optional<int64_t> faceIncrement() const override { return std::nullopt; }
  std::optional<int64_t> keywordIncrement() const override { return std::nullopt; }
  std::optional<std::string> failedTaskName() const override { return std::nullopt; }
  std::optional<std::string> failureReason() const override { return std::nullopt; }
  std::optional<std::string> failureObject() const override { return std::nullopt; }

 private:
  std::int64_t masters_, versions_, videoMasters_, videoVersions_;
};

constexpr const char* kFiles = "temp.tremoline_unarrived_files";
constexpr const char* kImages = "temp.tremoline_unarrived_images";
constexpr const char* kPairs = "temp.tremoline_unarrived_pairs";

}  // namespace

std::unique_ptr<TaskResult> LRUnarrivedCopyRemovalTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                            ConversionCoordinator& coordinator) {
  // Image rows go here: none seen before may be taken as there afterwards.
  if (auto* lightroom = dynamic_cast<LRTaskContext*>(&context)) lightroom->knownRows.forget();
  std::vector<const Copy*> missing;
  std::set<std::int64_t> missingFiles;
  for (const auto& copy : copies_) {
    if (!coordinator.wasWrittenByRun(copy.copyPath)) {
      missing.push_back(&copy);
      missingFiles.insert(copy.fileIdLocal);
      // The counts of its images are taken back here, with the rows.
      coordinator.forgetCountsAwaiting(copy.copyPath);
    }
  }
  const auto moved = moveImagesToCompanions(db, missingFiles);
  // Not converted, unless its JPEG stands for it.
  for (const auto* copy : missing)
    if (copy->countsMaster && copy->masterUuid && !moved.count(copy->fileIdLocal))
      coordinator.noteDroppedMaster(copy->masterUuid.text());
  auto result = missing.empty() ? std::unique_ptr<TaskResult>(new BasicTaskResult(true)) : removeMissing(db, missing);
  removeRowsWithoutImages(db);
  return result;
}

// The JPEG of a pair whose raw did not arrive stands for the photo: the raw's images move to it.
// One scan of the images for all such pairs: the image table's index on its file is set aside
// while the export writes, so a statement per pair would read the whole table each time.
std::set<std::int64_t> LRUnarrivedCopyRemovalTask::moveImagesToCompanions(
    core::db::Database& db, const std::set<std::int64_t>& missingFiles) const {
  std::vector<const Pair*> moving;
  std::set<std::int64_t> moved;
  for (const auto& pair : pairs_) {
    if (missingFiles.count(pair.rawFileIdLocal) && !missingFiles.count(pair.companionFileIdLocal)) {
      moving.push_back(&pair);
      moved.insert(pair.rawFileIdLocal);
    }
  }
  if (moving.empty()) return moved;
  const std::string pairs = kPairs;
  db.execute("DROP TABLE IF EXISTS " + pairs);
  db.execute("CREATE TABLE " + pairs + " (raw INTEGER PRIMARY KEY, companion INTEGER, fileFormat TEXT)");
  for (const auto* pair : moving) {
    db.execute("INSERT OR IGNORE INTO " + pairs + " VALUES (?, ?, ?)",
               {pair->rawFileIdLocal, pair->companionFileIdLocal, pair->companionFileFormat});
  }
  db.execute("UPDATE main.Adobe_images SET rootFile = p.companion, fileFormat = p.fileFormat FROM " + pairs +
             " p WHERE p.raw = Adobe_images.rootFile");
  db.execute("UPDATE main.AgLibraryFile SET sidecarExtensions = '' WHERE id_local IN (SELECT companion FROM " + pairs +
             ")");
  db.execute("DROP TABLE " + pairs);
  return moved;
}

// Lightroom shows a stack by its image at position 1, which the stack's data row names: the members
// left after those taken back are numbered again from 1, so the next one tops a stack whose top went.
void LRUnarrivedCopyRemovalTask::closeUpStacks(core::db::Database& db, const std::vector<core::db::Row>& folderStacks,
                                               const std::vector<core::db::Row>& collectionStacks) {
  for (const auto& row : folderStacks) {
    const auto stack = row.require<std::int64_t>(0);
    std::int64_t position = 0;
    for (const auto& member :
         db.fetchAll("SELECT id_local FROM main.AgLibraryFolderStackImage WHERE stack = ? ORDER BY position, id_local",
                     {stack}))
      db.execute("UPDATE main.AgLibraryFolderStackImage SET position = ? WHERE id_local = ?",
                 {++position, member.require<std::int64_t>(0)});
    db.execute(
        "UPDATE main.AgLibraryFolderStackData SET stackCount = ?1, stackParent = (SELECT image FROM "
        "main.AgLibraryFolderStackImage WHERE stack = ?2 AND position = 1) WHERE stack = ?2",
        {position, stack});
  }
  for (const auto& row : collectionStacks) {
    const auto stack = row.require<std::int64_t>(0);
    const auto collection = row.require<std::int64_t>(1);
    std::int64_t position = 0;
    for (const auto& member :
         db.fetchAll("SELECT id_local FROM main.AgLibraryCollectionStackImage WHERE stack = ? AND collection = ? "
                     "ORDER BY position, id_local",
                     {stack, collection}))
      db.execute("UPDATE main.AgLibraryCollectionStackImage SET position = ? WHERE id_local = ?",
                 {++position, member.require<std::int64_t>(0)});
    db.execute(
        "UPDATE main.AgLibraryCollectionStackData SET stackCount = ?1, stackParent = (SELECT image FROM "
        "main.AgLibraryCollectionStackImage WHERE stack = ?2 AND collection = ?3 AND position = 1) WHERE stack = ?2 "
        "AND collection = ?3",
        {position, stack, collection});
  }
}

void LRUnarrivedCopyRemovalTask::removeRowsWithoutImages(core::db::Database& db) const {
  if (fileRows_.empty()) return;
  const std::string files = kFiles;
  db.execute("DROP TABLE IF EXISTS " + files);
  db.execute("CREATE TABLE " + files + " (id INTEGER PRIMARY KEY)");
  for (const auto id : fileRows_) db.execute("INSERT OR IGNORE INTO " + files + " VALUES (?)", {id});
  // The image table's index on its file is set aside while the export writes: its files are
  // gathered in one scan rather than looked for once per file row.
  db.execute("DELETE FROM main.AgLibraryFile WHERE id_local IN (SELECT id FROM " + files +
             " WHERE id NOT IN (SELECT rootFile FROM main.Adobe_images WHERE rootFile IS NOT NULL))");
  db.execute("DROP TABLE " + files);
  // A membership of an import session names an image by id; one whose image was never written or
  // was taken back names nothing.
  db.execute(
      "DELETE FROM main.AgLibraryImportImage WHERE NOT EXISTS (SELECT 1 FROM main.Adobe_images i WHERE i.id_local = "
      "AgLibraryImportImage.image)");
}

std::unique_ptr<TaskResult> LRUnarrivedCopyRemovalTask::removeMissing(core::db::Database& db,
                                                                      const std::vector<const Copy*>& missing) const {
  const std::string files = kFiles, images = kImages;
  db.execute("DROP TABLE IF EXISTS " + files);
  db.execute("DROP TABLE IF EXISTS " + images);
  db.execute("CREATE TABLE " + files +
             " (id INTEGER PRIMARY KEY, isVideo INTEGER, countsMaster INTEGER, counted INTEGER)");
  for (const auto* copy : missing) {
    db.execute("INSERT OR IGNORE INTO " + files + " VALUES (?, ?, ?, ?)",
               {copy->fileIdLocal, copy->isVideo ? 1 : 0, copy->countsMaster ? 1 : 0, copy->counted ? 1 : 0});
  }
  // One scan of the images, each probing the missing files by key: the image table's index on
  // its file is set aside while the export writes.
  db.execute("CREATE TABLE " + images + " (id INTEGER PRIMARY KEY, file INTEGER)");
  db.execute("INSERT INTO " + images + " SELECT a.id_local, a.rootFile FROM main.Adobe_images a WHERE a.rootFile IN " +
             "(SELECT id FROM " + files + ")");

  std::int64_t masters = 0, versions = 0, videoMasters = 0, videoVersions = 0;
  for (const auto& row : db.fetchAll("SELECT f.isVideo, f.countsMaster, count(i.id) FROM " + files + " f JOIN " +
                                     images + " i ON i.file = f.id WHERE f.counted <> 0 GROUP BY f.id")) {
    const bool video = row.require<std::int64_t>(0) != 0;
    const std::int64_t count = row.require<std::int64_t>(2);
    // A copied file has one row of its own, standing for one master and each of its versions.
    const std::int64_t master = count > 0 && row.require<std::int64_t>(1) != 0 ? 1 : 0;
    (video ? videoMasters : masters) += master;
    (video ? videoVersions : versions) += count;
  }

  const std::string imageIds = "(SELECT id FROM " + images + ")";
  // The rows that hang on an image name it in a column "image" or "photo"; the schema says which
  // tables have one, so that rows of every kind the writer fills go with it. The triggers of the
  // stack and cover tables keep their counts.
  std::vector<std::pair<std::string, std::string>> dependants;
  for (const auto& row :
       db.fetchAll("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name <> 'Adobe_images'")) {
    const auto table = row.require<std::string>("name");
    for (const auto* column : {"image", "photo"}) {
      if (db.hasColumn(table, column)) dependants.emplace_back(table, column);
    }
  }
  const auto folderStacks =
      db.fetchAll("SELECT DISTINCT stack FROM main.AgLibraryFolderStackImage WHERE image IN " + imageIds);
  const auto collectionStacks = db.fetchAll(
      "SELECT DISTINCT stack, collection FROM main.AgLibraryCollectionStackImage WHERE image IN " + imageIds);
  db.execute(
      "DELETE FROM main.Adobe_imageDevelopBeforeSettings WHERE developSettings IN (SELECT id_local FROM "
      "main.Adobe_imageDevelopSettings WHERE image IN " +
      imageIds + ")");
  for (const auto& [table, column] : dependants) {
    db.execute("DELETE FROM main.\"" + table + "\" WHERE \"" + column + "\" IN " + imageIds);
  }
  db.execute("DELETE FROM main.Adobe_images WHERE id_local IN " + imageIds);
  db.execute("DELETE FROM main.AgLibraryFile WHERE id_local IN (SELECT id FROM " + files + ")");
  db.execute("DROP TABLE " + images);
  closeUpStacks(db, folderStacks, collectionStacks);
  db.execute("DROP TABLE " + files);
  return std::make_unique<UnarrivedCopiesResult>(masters, versions, videoMasters, videoVersions);
}

}  // namespace tremoline::kit
