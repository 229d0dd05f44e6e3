/*
 * Writes a converted photo library into a Luminar catalog database: images with their volume and
 * folder, migration records, and albums as filters. The two image tasks insert the volume first,
 * then the path, then the image, since each step needs the id of the one before. They keep the
 * version's parsed metadata in a member until `secondaryDatabaseTasks` moves it into a migration
 * task, which looks up the image they made. Album tasks come after the images too, because their
 * links point at image ids. The removal task takes an image out again when its file copy did not
 * arrive, and leaves the deletion of state files to `rowsSaved`. Entity ids come from a shared
 * generator, and a journal over it is committed when the rows of a task are in.
 */
#include "kit/luminar/tasks/luminar_tasks.h"

#include <sqlite3.h>

#include <any>
#include <filesystem>
#include <set>
#include <utility>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_records.h"
#include "kit/luminar/tasks/luminar_version_preparation_task.h"
#include "kit/luminar/tasks/luminar_written_versions.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The caller has built the text by the time this runs; the lambda merely hands out a copy of it,
// so a costly message costs the same at a level that is not logged.
void log(platform::LogLevel level, const std::string& text) {
  KespCatalogKitModule::log(level, [&] { return text; });
}

std::unique_ptr<TaskResult> boxed(BasicTaskResult result) {
  return std::make_unique<BasicTaskResult>(std::move(result));
}

// No value stands both for a reader without keywords and for one that failed to read them, so a
// version still gets its migration record when its keywords cannot be had.
std::optional<std::vector<CatalogKeyword>> versionKeywords(ConversionCoordinator& coordinator,
                                                           const VersionDefinition& version) {
  auto* keywords = capability<HasKeywords>(coordinator.readerPointer());
  if (!keywords) return std::nullopt;
  try {
    return keywords->keywords(&version);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Parsing a version's metadata is the dearest step of an image: its row and its migration record
// share one container, made ahead by the version's preparation when it has finished.
LuminarVersionMetadata versionMetadata(ConversionCoordinator& coordinator, const VersionDefinition& version,
                                       LuminarVersionPreparationTask* preparation) {
  if (preparation)
    if (auto made = preparation->takeMetadata()) return std::move(*made);
  // Reached without a preparation and also when the preparation has nothing to give, so a caller
  // gets metadata either way unless the parsing here throws.
  return luminarVersionMetadata(coordinator, version);
}

// Chooses how the migration task gets its IPTC text. With metadata, the container and text the
// image row was made from are passed on; without it, only keywords and faces are gathered and the
// task has to make its own container.
std::vector<std::shared_ptr<CoordinatorTask>> migrationFollowUp(ConversionCoordinator& coordinator,
                                                                const MasterDefinitionPtr& master,
                                                                const VersionDefinitionPtr& version,
                                                                const std::optional<LuminarVersionMetadata>& metadata) {
  if (metadata)
    return {std::make_shared<LuminarPopulateMigrationDBTask>(master, version, metadata->keywords, metadata->faces,
                                                             metadata->container, metadata->iptcText)};
  // The keywords are read first because the face lookup takes them as input; both are moved into
  // the task afterwards.
  auto keywords = versionKeywords(coordinator, *version);
  auto faces = luminarFaceNames(coordinator, *version, keywords);
  return {std::make_shared<LuminarPopulateMigrationDBTask>(master, version, std::move(keywords), std::move(faces))};
}

std::string fileNameOr(const MasterDefinition& master) { return master.fileName().value_or("???"); }

}  // namespace

// ---- master creation ----

LuminarMasterCreationTask::LuminarMasterCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                                                     ImportDefinitionPtr importSession,
                                                     std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                                     bool isMaster, LuminarImagePlacement placement,
                                                     std::shared_ptr<LuminarVersionPreparationTask> preparation)
    : master_(std::move(master)),
      version_(std::move(version)),
      importSession_(std::move(importSession)),
      entityGenerator_(std::move(entityGenerator)),
      isMaster_(isMaster),
      placement_(std::move(placement)),
      preparation_(std::move(preparation)) {}

// The returned pointer is borrowed: the task's own `shared_ptr` keeps the preparation alive. It is
// null when nothing was prepared, which leaves nothing to wait for.
ConcurrentCoordinatorTask* LuminarMasterCreationTask::awaitedPreTask() const { return preparation_.get(); }

ConcurrentCoordinatorTask* LuminarVersionInRefFolderCreationTask::awaitedPreTask() const {
  return f_.preparation.get();
}

std::string LuminarMasterCreationTask::debugDescription() const {
  const auto caption = master_->caption();
  return "LuminarMasterCreationTask for entity " + master_->uuid() + ", " + (caption ? *caption : "nil");
}

// Problems found before the first insert are returned as a failure result. Once rows may have been
// written, a problem is thrown instead, which also leaves the journal uncommitted.
std::unique_ptr<TaskResult> LuminarMasterCreationTask::run(core::db::Database& db, CoordinatorTaskContext&,
                                                           ConversionCoordinator& coordinator) {
  // The source path is only checked for presence; the rows below are built from the placement.
  const auto path = master_->masterPath();
  if (!path) {
    log(platform::LogLevel::error, "Failed to write master because of error fileName: " +
                                       master_->fileName().value_or("nil") + ", masterPath: nil");
    return boxed(BasicTaskResult::failure(
        description(), "Internal error [missing file path for master image '" + fileNameOr(*master_) + "']",
        std::nullopt));
  }
  if (!entityGenerator_)
    return boxed(BasicTaskResult::failure(description(), "Internal error [missing EntityGenerator]", std::nullopt));
  auto& generator = *entityGenerator_;
  LuminarEntityJournal journal(generator);
  // The volume is derived from the place the photo has for the new catalog, folder plus file name,
  // and not from where the source library keeps it.
  const std::string file = (fs::path(placement_.folderPath) / placement_.fileName).string();
  const auto info = volumeInfoJSON(file);
  if (!info)
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [Failed to create the volume info]");
  const auto volume = getAndInsertVolume(db, file, *info, generator);
  if (!volume)
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [Failed to create the volume]");
  const auto folder = getAndInsertPath(db, placement_.folderPath, *volume, *info, generator, std::nullopt);
  if (!folder)
    throw CatalogCreatorError::failedToRunTask(description(), "FileSystem error [Failed to create the path]");
  // Taken after the volume and folder exist, so a failure there does not cost a parse. It goes
  // into the member because the follow-up task needs the same container after this method has
  // returned.
  metadata_ = versionMetadata(coordinator, *version_, preparation_.get());
  const auto image = getAndInsertImage(db, *master_, *version_, placement_.fileName, *folder, generator,
                                       importSession_.get(), &metadata_->container);
  // Without an image there is nothing to share the container with, so it is let go before the
  // throw.
  if (!image) metadata_.reset();
  if (!image)
    throw CatalogCreatorError::failedToRunTask(
        description(), "Database error [Failed to write the image data for '" + fileNameOr(*master_) + "']");
  journal.commit();
  // A first version of a photo counts as one master and one version (1, 1, 0); a further version
  // of the same photo adds only the version (0, 1, 0).
  return boxed(BasicTaskResult::withCounts(true, isMaster_ ? 1 : 0, 1, 0));
}

std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> LuminarMasterCreationTask::secondaryDatabaseTasks(
    ConversionCoordinator& coordinator) {
  // The tasks stay listed until the run ends: the container goes with the follow-up.
  auto tasks = migrationFollowUp(coordinator, master_, version_, metadata_);
  // The metadata is handed out once. A second call would find the member empty and fall back to
  // reading keywords and faces again.
  metadata_.reset();
  return tasks;
}

// ---- reference folders ----

std::string LuminarVersionInRefFolderCreationTask::debugDescription() const {
  return "LuminarRefFolderCreationTask for entity " + f_.master->uuid() + ", " + f_.fullFolderPath;
}

// Same sequence as the master task, with a reference folder row between path and image. The counts
// at the end are (1, 1, 0) for a master, (0, 1, 0) for another version and (0, 0, 1) for a
// preview, even when the preview stands for a master.
std::unique_ptr<TaskResult> LuminarVersionInRefFolderCreationTask::run(core::db::Database& db, CoordinatorTaskContext&,
                                                                       ConversionCoordinator& coordinator) {
  if (!f_.entityGenerator)
    return boxed(BasicTaskResult::failure(description(), "Internal error [missing EntityGenerator]", std::nullopt));
  auto& generator = *f_.entityGenerator;
  LuminarEntityJournal journal(generator);
  const auto info = volumeInfoJSON(f_.masterFolderURL);
  if (!info)
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [Failed to create the volume info]");
  const auto volume = getAndInsertVolume(db, f_.masterFolderURL, *info, generator);
  if (!volume)
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [Failed to create the volume]");
  // Two folders are in play: the volume and the reference folder are found by the master folder,
  // while the image hangs on the full path of its own folder. The relative path is passed to both
  // inserts.
  const auto path = getAndInsertPath(db, f_.fullFolderPath, *volume, *info, generator, f_.relativeFolderPath);
  if (!path) throw CatalogCreatorError::failedToRunTask(description(), "FileSystem error [Failed to create the path]");
  const auto folder = getAndInsertRefFolder(db, *volume, f_.masterFolderURL, *info, f_.relativeFolderPath, generator);
  if (!folder)
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [Failed to create the reference folder]");
  metadata_ = versionMetadata(coordinator, *f_.version, f_.preparation.get());
  const auto image = getAndInsertImage(db, *f_.master, *f_.version, f_.fileName, *path, generator,
                                       f_.importSession.get(), &metadata_->container);
  if (!image) metadata_.reset();
  if (!image)
    throw CatalogCreatorError::failedToRunTask(
        description(), "Database error [Failed to write the image data for '" + fileNameOr(*f_.master) + "']");
  journal.commit();
  // An image made from a preview is counted as the preview it is, so the end note can say how many arrived.
  return boxed(BasicTaskResult::withCounts(true, f_.isMaster && !f_.isPreview ? 1 : 0, f_.isPreview ? 0 : 1,
                                           f_.isPreview ? 1 : 0));
}

std::optional<std::vector<std::shared_ptr<CoordinatorTask>>>
LuminarVersionInRefFolderCreationTask::secondaryDatabaseTasks(ConversionCoordinator& coordinator) {
  auto tasks = migrationFollowUp(coordinator, f_.master, f_.version, metadata_);
  metadata_.reset();
  return tasks;
}

std::unique_ptr<TaskResult> LuminarRefFolderSystemCreationTask::run(core::db::Database& db, CoordinatorTaskContext&,
                                                                    ConversionCoordinator&) {
  if (!entityGenerator_)
    return boxed(BasicTaskResult::failure(description(), "Internal error [missing EntityGenerator]", std::nullopt));
  getAndInsertRefFolderSystem(db, *entityGenerator_);
  return boxed(BasicTaskResult::successResult());
}

// ---- copies that did not arrive ----

std::unique_ptr<TaskResult> LuminarUnarrivedCopyRemovalTask::run(core::db::Database& db,
                                                                 CoordinatorTaskContext& context,
                                                                 ConversionCoordinator& coordinator) {
  // What an earlier run collected is dropped first, so the early returns below leave `rowsSaved`
  // with nothing to do.
  stateFiles_.clear();
  imageGuid_.reset();
  const bool arrived = coordinator.wasWrittenByRun(copyPath_);
  // The image stays when its copy arrived and, if a photo copy is named as well, that one arrived
  // too. If only the photo copy is absent, the image is still removed, and the end of this method
  // treats that case apart.
  if (arrived && (!photoCopyPath_ || coordinator.wasWrittenByRun(*photoCopyPath_)))
    return boxed(BasicTaskResult::successResult());
  auto* luminar = dynamic_cast<LuminarTaskContext*>(&context);
  if (!luminar || !luminar->entityGenerator)
    return boxed(BasicTaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt));
  // The run's record of written versions is asked first; the generator's table, keyed
  // "master|version", is the fallback for an image the record does not know.
  auto image = luminar->writtenVersions ? luminar->writtenVersions->imageOf(versionUuid_, masterUuid_) : std::nullopt;
  if (!image) image = luminar->entityGenerator->existingId(masterUuid_ + "|" + versionUuid_, "images");
  // Its task failed: nothing was written for it.
  if (!image) return boxed(BasicTaskResult::successResult());
  // Read now because the image row is deleted further down and the guid is needed after that to
  // forget the migration. An id without a row means there is nothing to take out.
  const auto guid = db.fetchValue<std::string>("SELECT guid_wide_ch FROM images WHERE _id_int_64 = ?", {*image});
  if (!guid) return boxed(BasicTaskResult::successResult());
  // The state guids are collected before the deletes: they name the files on disk, and after the
  // deletes no row would lead to them.
  std::vector<std::string> states;
  for (const auto& row : db.fetchAll("SELECT s.guid_wide_ch FROM img_history_states s JOIN image_history_state_proxy p "
                                     "ON p._state_id_int_64 = s._id_int_64 WHERE p._image_id_int_64 = ?",
                                     {*image}))
    states.push_back(row.require<std::string>("guid_wide_ch"));
  // A failing delete throws: the task's savepoint takes its rows back and the run names the failure.
  db.execute(
      "DELETE FROM img_history_states WHERE _id_int_64 IN (SELECT _state_id_int_64 FROM image_history_state_proxy "
      "WHERE _image_id_int_64 = ?)",
      {*image});
  // The proxies go after the states. The delete above finds the states through them, so in the
  // other order it would match nothing and leave the states behind.
  db.execute("DELETE FROM image_history_state_proxy WHERE _image_id_int_64 = ?", {*image});
  // The collections holding this image must be noted before its links are deleted, as the links
  // are what names them.
  std::vector<std::int64_t> filters;
  for (const auto& row :
       db.fetchAll("SELECT DISTINCT _key_id_int_64 FROM filters_images WHERE _val_id_int_64 = ?", {*image}))
    filters.push_back(row.require<std::int64_t>("_key_id_int_64"));
  // With the links gone, the count in the loop below covers the other photos alone, and zero means
  // the collection is empty.
  db.execute("DELETE FROM filters_images WHERE _val_id_int_64 = ?", {*image});
  // A collection the run made only for this photo would stay empty: it goes with it.
  for (const auto filter : filters) {
    // Collections that were not made by this run are kept even when empty; without the callback
    // none can be told apart, so none is removed.
    if (!isRunCollection_ || !isRunCollection_(filter)) continue;
    // A count of 2 keeps the collection and 0 removes it. A count that comes back without a value
    // is read as 1, which errs on the side of keeping.
    if (db.fetchValue<std::int64_t>("SELECT count(*) FROM filters_images WHERE _key_id_int_64 = ?", {filter})
            .value_or(1) > 0)
      continue;
    db.execute("DELETE FROM filter_attribute WHERE _out_id_int_64 = ?", {filter});
    // The filter may stand on either side of a pair: below the root or a folder as descendant, or
    // above another filter as ancestor.
    db.execute("DELETE FROM filter_system WHERE ancestor_int_64 = ? OR descendant_int_64 = ?", {filter, filter});
    db.execute("DELETE FROM filters WHERE _id_int_64 = ?", {filter});
  }
  db.execute("DELETE FROM paths_images WHERE _val_id_int_64 = ?", {*image});
  db.execute("DELETE FROM image_user_attributes WHERE _out_id_int_64 = ?", {*image});
  db.execute("DELETE FROM image_exiv_attributes WHERE _out_id_int_64 = ?", {*image});
  db.execute("DELETE FROM images WHERE _id_int_64 = ?", {*image});
  // Its counts wait for the copy and are taken back with the others that never arrived. A preview's
  // image is no photo of the source: its photo is named, or arrived, by its own copy.
  if (!isPreview_) coordinator.noteDroppedMaster(masterUuid_);
  // The state files are ours: their names are the guids this run gave them, one component each.
  const fs::path history = fs::path(luminar->catalogRootPath) / HISTORY_FOLDER_NAME;
  // A guid "ab12" gives History/ab12.state. A value that is empty or holds a separator, such as
  // "x/ab12", is skipped, so a deletion cannot leave the history folder.
  for (const auto& state : states) {
    const fs::path name(state + ".state");
    if (state.empty() || name.has_parent_path() || name.filename() != name) continue;
    stateFiles_.push_back(history / name);
  }
  // Set last, once the deletes have gone through: a throw above leaves it empty, and the migration
  // record is not forgotten for an image that is still there.
  imageGuid_ = *guid;
  // A preview whose own copy arrived was counted then.
  if (arrived) return boxed(BasicTaskResult::withCounts(true, 0, 0, -1));
  return boxed(BasicTaskResult::successResult());
}

// Deleting a file cannot be rolled back with a savepoint, so `run` only lists the files and they
// go here. Both members are emptied while being read, which makes a second call do nothing.
void LuminarUnarrivedCopyRemovalTask::rowsSaved() {
  for (const auto& file : std::exchange(stateFiles_, {})) {
    // The error code overload keeps a state file that is already gone, or cannot be removed, from
    // throwing after the rows have been settled.
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  if (const auto guid = std::exchange(imageGuid_, std::nullopt); guid && forgetMigration_) forgetMigration_(*guid);
}

// ---- migration database ----

std::string LuminarPopulateMigrationDBTask::description() const {
  return "Write in migration DB for version named " + version_->versionName().value_or("???") +
         " with uuid in source='" + version_->uuid() + "'";
}

std::string LuminarPopulateMigrationDBTask::debugDescription() const {
  return "LuminarPopulateMigrationDBTask for version named " + version_->versionName().value_or("???") +
         " with uuid in source='" + version_->uuid() + "'";
}

// Writes one migration row per version, however many tasks ask for it: a version already marked
// ends in success before anything is looked up.
std::unique_ptr<TaskResult> LuminarPopulateMigrationDBTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                                ConversionCoordinator& coordinator) {
  auto* luminar = dynamic_cast<LuminarTaskContext*>(&context);
  // A planned version is marked in the run's record of them, which holds it anyway; any other in
  // the coordinator's data.
  auto* planned = luminar ? luminar->writtenVersions.get() : nullptr;
  // Three answers are possible: no value when the version is not in the record, false when it is
  // planned but not yet migrated, true when it is done. With no value, the mark lives under
  // "Migration||" plus the version uuid in the coordinator's data instead.
  const auto plannedMark = planned ? planned->isMigrated(version_->uuid()) : std::nullopt;
  const std::string doneKey = plannedMark ? std::string() : "Migration||" + version_->uuid();
  if (plannedMark ? *plannedMark : coordinator.data(doneKey).has_value())
    return boxed(BasicTaskResult::successResult());
  if (!luminar || !luminar->entityGenerator)
    return boxed(BasicTaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt));
  auto& generator = *luminar->entityGenerator;
  // The image must have been created before this task runs; its entity is found here, never made.
  // A missing one is an error, because the row would have no image to refer to.
  const auto image = generator.existingEntity(imageKey(*master_, *version_), std::string("images"));
  if (!image) {
    log(platform::LogLevel::error,
        "Unable to lookup entity for master " + master_->description() + " and version " + version_->description());
    throw CatalogCreatorError::failedToRunTask(description(), "Internal error [lookup for version " + version_->uuid() +
                                                                  " - master " + master_->uuid() + " failed");
  }
  // No task looks a migration record up again.
  const auto migrated = unlistedEntity(generator, image->uuid, "MigratedImage");
  LuminarMigratedImage row;
  // The row ties the two catalogs together: `guid_wide_ch` takes the uuid of the new image,
  // `id_image_wide_ch` the uuid the version has in the source.
  row._id_int_64 = migrated.id_local;
  row.guid_wide_ch = image->uuid;
  row.id_image_wide_ch = version_->uuid();
  // Named as its owner imported it, not by the file name a library keeps it under.
  row.src_filename_wide_ch = importedFileName(*master_);
  row.src_version_name_wide_ch = version_->versionName();
  // An unnamed version is called after its file without the extension: "IMG_0001.CR2" gives
  // "IMG_0001".
  if (!row.src_version_name_wide_ch) row.src_version_name_wide_ch = fs::path(row.src_filename_wide_ch).stem().string();
  // Finished text wins over a container, and a container over building one. The keywords and faces
  // given to the task matter only in the last case.
  if (iptcText_) {
    row.iptc_wide_ch = *iptcText_;
  } else {
    // A given container is used as it is, even an empty one; without one it is made here.
    row.iptc_wide_ch = container_ ? luminarIptcText(*version_, *container_) : luminarIptcText(*version_, nullptr, [&] {
      return MetaUtilities::makeMetaContainer(*version_, false, keywords_, faces_);
    });
  }
  try {
    insertLuminarRecord(db, row);
  } catch (const std::exception& error) {
    log(platform::LogLevel::error,
        std::string("Failed to write migration info in LuminarPopulateMigrationDBTask because of error ") +
            error.what());
    throw CatalogCreatorError::failedToRunTask(description(), "Database error [migration info failed to be written]");
  }
  // The mark is set after the insert, so a version whose row failed stays unmarked and can be
  // tried again. For an unplanned version the stored row id is not read back here; its presence is
  // the mark.
  if (plannedMark)
    planned->setMigrated(version_->uuid());
  else
    coordinator.setData(std::any(row._id_int_64), doneKey);
  return boxed(BasicTaskResult::successResult());
}

// ---- albums ----

LuminarFilterCreationTask::LuminarFilterCreationTask(AlbumDefinitionPtr album,
                                                     std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                                     bool isTrueAlbum,
                                                     std::shared_ptr<LuminarAlbumDefinition> albumGeneratedOnTheFly)
    : album_(std::move(album)),
      entityGenerator_(std::move(entityGenerator)),
      isTrueAlbum_(isTrueAlbum),
      albumGeneratedOnTheFly_(std::move(albumGeneratedOnTheFly)) {}

// The catalog's trigger calls a function of four arguments that plain SQLite lacks, and a
// statement firing it would fail without one. This version ignores its arguments and returns null.
// It belongs to the connection, and registering it again on the same one replaces it.
void LuminarFilterCreationTask::registerNotifyFunction(core::db::Database& db) {
  sqlite3_create_function_v2(
      db.handle(), "NotifyFilterRefUpdate", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
      [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }, nullptr, nullptr, nullptr);
}

// Climbs from the album to its parents, writing a filter for each level that has none and hanging
// the level below under it. Failures of single levels are gathered during the climb and turned
// into one error or result at the end.
std::unique_ptr<TaskResult> LuminarFilterCreationTask::run(core::db::Database& db, CoordinatorTaskContext&,
                                                           ConversionCoordinator& coordinator) {
  if (!entityGenerator_)
    return boxed(BasicTaskResult::failure(description(), "Internal error [missing EntityGenerator]", std::nullopt));
  auto& generator = *entityGenerator_;
  // Outside Luminar the trigger's function does not exist: our stand-in answers it, and the
  // trigger is dropped and made again inside this task's savepoint.
  registerNotifyFunction(db);
  LuminarEntityJournal journal(generator);
  // Entities are noted in the journal as soon as they are made, so the filters and attributes of
  // this task are on record before their rows are tried.
  const auto made = [&](const std::string& reference, const char* category) {
    auto entity = generator.makeEntity(reference, std::string(category), std::nullopt);
    if (entity) LuminarEntityJournal::note(*entity);
    return entity;
  };
  try {
    // A trigger that cannot be dropped ends the task here, before the first row, so an ordinary
    // failure result is enough.
    db.execute(kDropTrigger);
  } catch (const std::exception& error) {
    log(platform::LogLevel::severe, std::string("Not able to drop the Trigger ") + error.what());
    return boxed(
        BasicTaskResult::failure(description(), "Database error [Failed to prepare for the collection]", std::nullopt));
  }
  std::vector<std::string> failedNames;
  bool databaseFailure = false;
  bool missingContent = false;
  bool albumFound = false;
  std::int64_t written = 0;
  // These two carry the level just handled to the next round: the id of its filter, and whether
  // this walk wrote it.
  std::optional<std::int64_t> childFilter;
  bool childWritten = false;
  std::optional<std::string> current = album_->uuid();
  std::set<std::string> visited;
  auto* albums = capability<HasAlbums>(coordinator.readerPointer());
  auto* projects = capability<HasProjects>(coordinator.readerPointer());
  auto* versions = capability<HasVersions>(coordinator.readerPointer());
  auto* videos = capability<HasVideos>(coordinator.readerPointer());
  auto* videoVersions = capability<HasVideoVersions>(coordinator.readerPointer());
  // Luminar catalogs no videos (the run reports each as such): a video in an album is no missing content.
  const auto isVideo = [&](const std::string& uuid) {
    return (videoVersions && videoVersions->videoVersion(uuid)) || (videos && videos->video(uuid));
  };
  const auto addFailed = [&](const std::string& name) {
    if (std::find(failedNames.begin(), failedNames.end(), name) == failedNames.end()) failedNames.push_back(name);
  };
  // A uuid seen before ends the climb, so parents that point at each other (A, B, A) stop at the
  // second A. Chains are also cut after 64 levels: the 65th insert makes the set too large.
  while (current && visited.insert(*current).second && visited.size() <= 64) {
    // An album made by the writer is used as given and spares the reader lookup. Otherwise a real
    // album is preferred, then a project's synthetic one; a parent known as neither ends the climb
    // and keeps what was written below it.
    AlbumDefinitionPtr album = albumGeneratedOnTheFly_;
    if (!album && albums) album = albums->album(*current);
    if (!album && projects) album = projects->syntheticAlbum(*current);
    if (!album) break;
    albumFound = true;
    // A collection of the writer's own holds its members beside it: it is described with them.
    log(platform::LogLevel::info,
        "Running album task :(" +
            (members_ && albumGeneratedOnTheFly_ ? "L4AlbumDefinition: name=" + albumGeneratedOnTheFly_->_name +
                                                       " image_count=" + std::to_string(members_->size())
                                                 : album->description()) +
            ")");
    // A collection of the writer is identified by its name, a source album by its uuid, so two
    // tasks with a generated collection of the same name meet in one filter.
    const std::string filterKey = albumGeneratedOnTheFly_ ? albumGeneratedOnTheFly_->name() : album->uuid();
    auto filter = generator.existingEntity(filterKey, std::string("filters"));
    if (!filter) filter = made(filterKey, "filters");
    if (!filter) {
      // The level is skipped but the climb goes on. `childFilter` still holds the level beneath,
      // so that one is linked to the next parent that gets a filter.
      current = album->parentUuid();
      continue;
    }
    // An entity can be known to the generator without a row in the table, so the table decides. A
    // count without a value is taken as present, which avoids inserting the same id twice.
    const bool exists =
        db.fetchValue<std::int64_t>("SELECT count(*) FROM filters WHERE _id_int_64 = ?", {filter->id_local})
            .value_or(1) > 0;
    if (!exists) {
      try {
        LuminarFilter row;
        row._id_int_64 = filter->id_local;
        row.name_wide_ch = album->name();
        // A positive order: the reader (and Luminar) list only such filters as albums.
        row.library_order = static_cast<double>(filter->id_local);
        insertLuminarRecord(db, row);
        // Places the filter directly under the root, whose id is 1: filter 42 gives the pair (1,
        // 42).
        LuminarFilterSystem system;
        system.ancestor_int_64 = 1;
        system.descendant_int_64 = filter->id_local;
        insertLuminarRecord(db, system);
      } catch (const std::exception& error) {
        log(platform::LogLevel::error,
            std::string("Failed to write luFilter info in LuminarFilterCreationTask because of error ") + error.what());
        // Without this the generator would keep answering for the key with an id that has no row,
        // and a later task would build on it.
        generator.remove(*filter);
        addFailed(album->name());
        databaseFailure = true;
        // Climbing on after a database failure lets the final error name each album that failed
        // instead of just the first.
        current = album->parentUuid();
        continue;
      }
      // Known by its filter: the writer's own collections are numbered as a source's albums may be.
      const auto attributeKey = std::to_string(filter->id_local);
      if (!generator.existingEntity(attributeKey, std::string("filter_attribute"))) {
        const auto attribute = made(attributeKey, "filter_attribute");
        if (attribute) {
          try {
            LuminarFilterAttribute row;
            row._id_int_64 = attribute->id_local;
            row._out_id_int_64 = filter->id_local;
            row.user_conditions_wide_ch = "0";
            insertLuminarRecord(db, row);
          } catch (const std::exception& error) {
            log(platform::LogLevel::error,
                std::string("Failed to write luFilterAttribute info in LuminarFilterCreationTask because of error ") +
                    error.what());
            generator.remove(*attribute);
            addFailed(album->name());
            databaseFailure = true;
            current = album->parentUuid();
            continue;
          }
        }
      }
      ++written;
      // Resolves one member from version to master to image and links the image to the filter.
      // Whatever cannot be resolved is left out without stopping the other members.
      const auto addMember = [&](const std::string& versionUuid) {
        std::optional<std::string> masterUuid;
        // The master is sought in the reader, then in the run's record, then among the synthetic
        // versions, which the reader does not know by this uuid.
        if (versions) {
          if (const auto version = versions->version(versionUuid)) masterUuid = version->masterUuid();
        }
        if (!masterUuid && writtenVersions_) masterUuid = writtenVersions_->masterOf(versionUuid);
        if (!masterUuid) {
          // The pointer form of `any_cast` gives null for a value of another type, so such an
          // entry counts as no master rather than throwing.
          if (const auto stored = coordinator.data("SyntheticVersion|" + versionUuid)) {
            if (const auto* text = std::any_cast<std::string>(&*stored)) masterUuid = *text;
          }
        }
        if (!masterUuid && isVideo(versionUuid)) return;
        // A member whose master the reader could not give is reported as not converted already.
        const auto unconverted = [&] { return coordinator.photoRegistry().isOfUnregisteredMaster(versionUuid); };
        if (!masterUuid && unconverted()) return;
        if (!masterUuid) {
          log(platform::LogLevel::error, "Failed to get master UUID from version UUID " + versionUuid);
          // Missing content lets the album stand with the members it has and turns the result into
          // a warning; only a database failure throws and takes the rows back.
          missingContent = true;
          return;
        }
        // The images of the parts before the last are known by the record alone.
        auto image = writtenVersions_ ? writtenVersions_->imageOf(versionUuid, *masterUuid) : std::nullopt;
        if (!image) image = generator.existingId(*masterUuid + "|" + versionUuid, "images");
        if (!image && unconverted()) return;
        if (!image) {
          log(platform::LogLevel::error,
              "Error, the image with master UUID " + *masterUuid + " has never been created");
          missingContent = true;
          return;
        }
        // No task looks a link up again: a large album's links are counted, not kept.
        const auto link = generator.nextKey("filters_images");
        try {
          LuminarFiltersImages row;
          row._id_int_64 = link;
          row._key_id_int_64 = filter->id_local;
          row._val_id_int_64 = *image;
          insertLuminarRecord(db, row);
        } catch (const std::exception& error) {
          log(platform::LogLevel::error,
              std::string("Failed to write luFilterImage info in LuminarFilterCreationTask because of error ") +
                  error.what());
          // A failed link costs this one member. It counts as missing content, so the album's name
          // appears in an error only if a database failure is raised as well.
          addFailed(album->name());
          missingContent = true;
        }
      };
      // The writer's own collections name most versions of a large run: their members are read in place.
      if (albumGeneratedOnTheFly_ && members_) {
        for (const auto& key : *members_) addMember(key.text());
      } else if (albumGeneratedOnTheFly_) {
        for (const auto& versionUuid : albumGeneratedOnTheFly_->_versionsUuids) addMember(versionUuid);
      } else {
        for (const auto& versionUuid : album->orderedVersionsUuids()) addMember(versionUuid);
      }
    }
    // The album hangs below its folder as well as below the root, so the folder holds it. A child
    // written before was linked by the walk that wrote it: Luminar would list it twice.
    if (childFilter && childWritten && *childFilter != filter->id_local) {
      try {
        LuminarFilterSystem system;
        // Take an album with filter 41 in a folder with filter 42: the rows are (1, 41) and (1,
        // 42) from the inserts above, and (42, 41) from here.
        system.ancestor_int_64 = filter->id_local;
        system.descendant_int_64 = *childFilter;
        insertLuminarRecord(db, system);
      } catch (const std::exception& error) {
        // Logged without failing the task: the child keeps its row under the root and can still be
        // reached from there.
        log(platform::LogLevel::error,
            std::string("Failed to write luFilterSystem info in LuminarFilterCreationTask because of error ") +
                error.what());
      }
    }
    childFilter = filter->id_local;
    // A level found already in the table passes on false, so the next round does not repeat the
    // link to its parent.
    childWritten = !exists;
    current = albumGeneratedOnTheFly_ ? std::nullopt : album->parentUuid();
  }
  // Comes after the whole walk, so the inserts above run without the trigger. If it cannot be made
  // again, the failure is treated like a failed row and the savepoint brings the old one back.
  try {
    db.execute(kCreateTrigger);
  } catch (const std::exception& error) {
    log(platform::LogLevel::severe, std::string("Not able to recreate the Trigger ") + error.what());
    databaseFailure = true;
  }
  const std::int64_t counted = isTrueAlbum_ && albumFound ? 1 : 0;
  if (databaseFailure) {
    std::string names;
    for (const auto& name : failedNames) names += (names.empty() ? "" : ",") + name;
    // The drop and the rows of this task go back with its savepoint: the trigger stays.
    throw CatalogCreatorError::failedToRunTask(
        description(), luminarText("LuminarCreator.Error.FailedToCreateAlbums", {platform::FormatArg(names)}));
  }
  // Committed before the warnings are returned, because an album with missing members keeps its
  // rows and therefore its entities.
  journal.commit();
  if (missingContent)
    return boxed(BasicTaskResult::failedWithAlbumCounts(
        counted, 0, description(), luminarText("LuminarCreator.Warning.FailedToRetrieveAllAlbumContent")));
  if (!albumFound)
    return boxed(
        BasicTaskResult::failedWithAlbumCounts(0, 0, description(), "The album is no longer in the source catalog"));
  return boxed(BasicTaskResult::withAlbumCounts(true, counted, 0));
}

}  // namespace tremoline::kit
