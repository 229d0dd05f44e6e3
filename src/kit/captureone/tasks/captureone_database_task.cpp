/*
 * Runs one database task as a unit and holds the steps that turn photos into Capture One rows.
 * CaptureOneDatabaseTask::run hands insertSteps a CaptureOneTaskRun, whose helpers give out keys
 * and note each new entity and membership, so that a failed task can be undone in memory as well
 * as in the database. The steps depend on each other's rows: a folder's location and collection
 * come before the image that names them, the image before its session link and its variants, and
 * keyword rows before the keyword text that quotes them. A step reports failure with an empty
 * result, false or an exception, and run treats all three alike once they reach it. The context
 * carries keys, counters and memberships from task to task, while rowsAhead can supply image and
 * variant rows that were prepared earlier.
 */
#include "kit/captureone/tasks/captureone_database_task.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/inserted_rows.h"
#include "core/db/statement.h"
#include "core/util/date_formatter.h"
#include "core/util/number_date_helpers.h"
#include "kit/captureone/captureone_camera_names.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/captureone_records.h"
#include "kit/captureone/creator/captureone_style_creator.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/captureone/tasks/captureone_row_binding.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/raw/cct.h"
#include "kit/mlmodels/capture_one_white_point.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/keywords.h"
#include "kit/model/untitled_version_name.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

using namespace captureone_detail;
using platform::LogLevel;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIdentityCurve = "0.000,0.000;1.000,1.000";
constexpr const char* kLensGuid = "E936EE15-75CA-42EC-9602-629D90D9947E";
constexpr const char* kLensRevisionGuid = "A44D1953-3984-4FD6-B95F-A8B93D3EF4D8";

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double secondsOf(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

// A lone "/" is kept, since the loop stops at one character: "/a//" gives "/a" and "//" gives "/".
// An empty path stays empty.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The shortest decimal text that reads back as the same double, always with a fraction; never
// in the user's locale.
std::string shortestDecimal(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string out(text, end);
  // A whole number needs the suffix: 6000 is spelt "6000" and leaves as "6000.0". Text with a
  // point or an exponent is left alone, and the letter n in the search keeps "inf" and "nan" from
  // becoming "inf.0" and "nan.0".
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

void logError(const std::string& message) { TREMOLINE_KIT_LOG(LogLevel::error, message); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every position
// and the loop would not end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// No list stays no value, which leaves the column null, while an empty list gives an empty text.
// The two are therefore still told apart in the row.
std::optional<std::string> joined(const std::optional<std::vector<std::string>>& list) {
  if (!list) return std::nullopt;
  std::string text;
  for (const auto& item : *list) text += (text.empty() ? "" : ",") + item;
  return text;
}

// The flag and the value must be one fixed pair of statics: the flag guards exactly that value.
// Threads that ask at the same moment wait for the first and then read the same text, which stays
// the same until the process ends.
const std::string& processUUID(std::once_flag& flag, std::string& value) {
  std::call_once(flag, [&] { value = platform::randomUUIDText(); });
  return value;
}

}  // namespace

// Makes the entity for a new row and notes it, so that run can forget it again if the task fails.
// Rows whose keys the context keeps (images and variants) take the first branch, the others go
// through the generator, which may give none. Callers ask existing first: recording a reference a
// second time would replace the key under which its row was written.
std::optional<GenericEntity> CaptureOneTaskRun::make(const std::string& reference, const std::string& category,
                                                     const std::optional<std::string>& data) {
  if (auto* keys = context.rowKeysOf(category)) {
    // Numbered as the generator numbers its entities; only the key is kept.
    GenericEntity entity(generator.nextKey(category), {}, reference, category, data);
    keys->set(reference, entity.id_local);
    newEntitiesInTransaction.push_back(entity);
    return entity;
  }
  auto entity = generator.makeEntity(reference, category, data);
  if (entity) newEntitiesInTransaction.push_back(*entity);
  return entity;
}

// Draws the row's key and records the pair before the row is inserted; the caller does the insert.
// Callers must have asked contains first, because the pair is noted for removal whether or not it
// was there before: with a repeated pair, a failing task would also take away the membership an
// earlier task had written.
std::int64_t CaptureOneTaskRun::makeMembership(CaptureOneMemberships& table, const std::string& category,
                                               const std::string& collection, std::int64_t member) {
  const auto key = generator.nextKey(category);
  table.add(collection, member);
  newMembershipsInTransaction.emplace_back(&table, collection, member);
  return key;
}

// Builds a photo's metadata container once per task run and hands out the same one afterwards, so
// an image and its variant do not each have it made. The cache goes by the object's address: two
// objects for the same photo get a container each, and the photo has to stay alive as long as the
// run. An empty result is remembered too.
std::shared_ptr<MetaContainer> CaptureOneTaskRun::metaContainer(const PhotoDefinition& photo) {
  const auto found = metaContainers.find(&photo);
  if (found != metaContainers.end()) return found->second;
  auto container = MetaUtilities::makeMetaContainer(photo, false, std::nullopt, std::nullopt);
  metaContainers.emplace(&photo, container);
  return container;
}

// For images and variants only the key is stored, so the entity is put together again from the
// key, the reference and the category. Its data is empty even when make was given some; callers
// can rely on the key and the reference.
std::optional<GenericEntity> CaptureOneTaskRun::existing(const std::string& reference,
                                                         const std::string& category) const {
  if (const auto* keys = context.rowKeysOf(category)) {
    const auto key = keys->find(reference);
    if (!key) return std::nullopt;
    return GenericEntity(*key, {}, reference, category, std::nullopt);
  }
  return generator.existingEntity(reference, category);
}

// The same look-up as existing, but without building an entity, for callers that need nothing but
// the key.
std::optional<std::int64_t> CaptureOneTaskRun::existingId(const std::string& reference,
                                                          const std::string& category) const {
  if (const auto* keys = context.rowKeysOf(category)) return keys->find(reference);
  return generator.existingId(reference, category);
}

// Runs insertSteps inside an undo scope and leaves either all of the task's rows or none. An
// ordinary failure ends in a failure result and later tasks can go on. When the rows can only be
// undone together with the whole transaction, it throws an abort error instead, because tasks that
// succeeded earlier in that transaction are lost as well.
std::unique_ptr<TaskResult> CaptureOneDatabaseTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                        ConversionCoordinator& coordinator) {
  auto* coContext = dynamic_cast<CaptureOneTaskContext*>(&context);
  // The check stands before any savepoint is opened, so this early return has nothing to undo. The
  // reason goes into the result in any case; whether it is also logged is up to the task.
  if (!coContext || !coContext->entityGenerator) {
    if (logsWrongContext()) logError("Failed to write master because there is no CaptureOneTaskContext.");
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(description(), kWrongContext, std::nullopt));
  }
  const Savepoint statements = savepoint();
  // Through the statement cache: a run opens and releases thousands of these.
  const auto run = [&db](const char* sql) { db.execute(sql, core::db::StatementArguments{}); };
  // A savepoint copies every page the task touches; the rows of a task that only inserts are
  // simply deleted again when it fails.
  std::optional<core::db::InsertedRows> inserted;
  // The type of the task chooses how it is undone. An InsertOnlyTask must do nothing but insert,
  // as its rows are deleted again on failure; any other task gets a savepoint, which also restores
  // updated and deleted rows. The same choice is read again below through whether `inserted` holds
  // a value.
  if (dynamic_cast<const InsertOnlyTask*>(this)) {
    inserted.emplace(db);
  } else {
    run(statements.open);
  }
  CaptureOneTaskRun taskRun{db, *coContext, coordinator, *coContext->entityGenerator, {}, {}, {}, {}};
  bool succeeded = false;
  try {
    succeeded = insertSteps(taskRun);
  } catch (const std::exception& error) {
    // An insert that throws is a failed step like any other: the savepoint takes its rows back.
    logError(description() + " failed: " + error.what());
    succeeded = false;
  }
  if (succeeded) {
    // Only the savepoint form has something to close. If the release fails and the task tolerates
    // that, the task still counts as succeeded; otherwise the exception leaves this method.
    try {
      if (!inserted) run(statements.release);
    } catch (const std::exception&) {
      if (!toleratesFailedRelease()) throw;
      logError("Failed to release save point");
    }
    finished(coordinator, true);
    return std::make_unique<BasicTaskResult>(successResult());
  }
  // Memory is put right before the database, and before the branches that may throw, so it happens
  // on every way a failed task can end. Without it, contains and existing would go on reporting
  // rows that are gone, and later tasks would write references to keys that no longer exist.
  for (const auto& [table, collection, member] : taskRun.newMembershipsInTransaction) table->remove(collection, member);
  for (const auto& entity : taskRun.newEntitiesInTransaction) {
    auto* keys = entity.category ? coContext->rowKeysOf(*entity.category) : nullptr;
    // Images and variants are forgotten by their reference, other entities through the generator.
    // A removal that finds nothing is only logged, so that the remaining entities are still taken
    // back.
    if (!(keys ? keys->remove(entity.reference) : taskRun.generator.remove(entity)))
      logError("CaptureOneMasterCreationTask => Failed to remove the entity " + entity.description() + " ");
  }
  if (!inserted) {
    // In SQLite, rolling back to a savepoint undoes the changes but leaves the savepoint open. The
    // release that follows ends it; without that, savepoints would pile up with each failed task.
    run(statements.rollback);
    run(statements.release);
  } else if (!db.isInsideTransaction()) {
    // SQLite ended the transaction on an error of its own (a full disk): the rows went with it,
    // and the runner takes the tasks written in it for lost.
    finished(coordinator, false);
    throw core::db::DatabaseError(core::db::ResultCode::abort,
                                  "the transaction was rolled back by an error of its own");
  } else if (!inserted->takeBack()) {
    // Something else changed too: only the end of the transaction undoes it, and the runner then
    // takes the tasks written in it for lost.
    finished(coordinator, false);
    logError(description() + " could not delete its rows again; its transaction is rolled back");
    db.rollback();
    throw core::db::DatabaseError(core::db::ResultCode::abort, "the rows of a failed task could not be deleted again");
  }
  finished(coordinator, false);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(description(), kRolledBack, std::nullopt));
}

namespace captureone_tasks {

// Tags outside the seven named ones, no colour included, give 0, so the colour column is filled
// for each variant.
std::int64_t captureOneColorIndex(PhotoColorTag tag) {
  switch (tag) {
    case PhotoColorTag::red:
      return 1;
    case PhotoColorTag::orange:
      return 2;
    case PhotoColorTag::yellow:
      return 3;
    case PhotoColorTag::green:
      return 4;
    case PhotoColorTag::blue:
      return 5;
    case PhotoColorTag::pink:
      return 6;
    case PhotoColorTag::purple:
      return 7;
    default:
      return 0;
  }
}

// Each use defines one accessor with statics of its own, so every name has its own random uuid.
// The task that writes such a keyword and buildKeywordString, which quotes it, get the same value
// simply by calling the same accessor.
#define CO_SPECIAL_KEYWORD(name)                         \
  const std::string& CaptureOneSpecialKeywords::name() { \
    static std::once_flag flag;                          \
    static std::string value;                            \
    return processUUID(flag, value);                     \
  }
CO_SPECIAL_KEYWORD(uuidOfRejectedFlagKeyword)
CO_SPECIAL_KEYWORD(uuidOfPickedFlagKeyword)
CO_SPECIAL_KEYWORD(uuidOfConversionQualityKeyword)
CO_SPECIAL_KEYWORD(uuidOfApproximateQualityKeyword)
CO_SPECIAL_KEYWORD(uuidOfLossyQualityKeyword)
CO_SPECIAL_KEYWORD(uuidOfFacesKeyword)
CO_SPECIAL_KEYWORD(uuidOfWithPresetFlagKeyword)
CO_SPECIAL_KEYWORD(uuidOfIsPreviewFlagKeyword)
CO_SPECIAL_KEYWORD(uuidOfHasPreviewFlagKeyword)
CO_SPECIAL_KEYWORD(uuidOfMissingPreviewFlagKeyword)
#undef CO_SPECIAL_KEYWORD

std::string keywordRowName(const std::string& name) {
  // A comma must not survive in a keyword's name, since keywordEntriesText separates its entries
  // with commas and keywordTextPaths splits at them: "Cats, Dogs" becomes "Cats- Dogs". The angle
  // brackets are turned into the signs for "greater or equal" and "less or equal". A bar is left
  // as it is.
  return replaced(replaced(replaced(name, ",", "-"), ">", "\xE2\x89\xA5"), "<", "\xE2\x89\xA4");
}

// ---- Path locations ------------------------------------------------------------------------------

std::optional<PathLocationParts> pathLocationParts(const std::string& folder) {
  // Splits an absolute folder path into its volume, the root of that volume and the rest. A
  // relative or empty path has no place on a volume and gives none, which callers take as "cannot
  // be located".
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  // A Windows share ("//server/share/...") is no folder of the start-up disk: read as one, its
  // images would point at "/server/share/..." instead.
  if (folder.size() > 1 && folder[1] == '/') return std::nullopt;
  const auto volume = CatalogVolume::fromURL(folder, true);
  if (!volume) return std::nullopt;
  PathLocationParts parts;
  parts.macRoot = volume->volumeURL();
  parts.volume = parts.macRoot == "/" ? std::string("/") : volume->name();
  // On the start-up disk the remainder loses its leading slash: "/Data/2020" gives "Data/2020",
  // and "/" gives an empty text. On other volumes the slash stays, because the remainder is cut
  // right behind the mount point.
  if (parts.macRoot == "/") {
    const auto first = folder.find_first_not_of('/');
    parts.relativePath = first == std::string::npos ? std::string() : folder.substr(first);
    return parts;
  }
  // The part below the mount point: the recorded Mac form when the path is written in it, else
  // the local mount the volume service knows (a Linux mount point is not part of the path).
  const auto below = [&](const std::string& mount) -> std::optional<std::string> {
    if (mount.empty()) return std::nullopt;
    if (folder == mount) return std::string();
    // The slash is added before comparing so that only whole folder names match: with the mount
    // "/Volumes/Photos", the folder "/Volumes/Photos/2020" gives "/2020", while
    // "/Volumes/Photos2/a" is not below it. The mount must come without a trailing slash, which is
    // why the two local mount points are trimmed before they are passed.
    if (folder.rfind(mount + "/", 0) == 0) return folder.substr(mount.size());
    return std::nullopt;
  };
  if (auto rest = below(parts.macRoot)) {
    parts.relativePath = *rest;
    return parts;
  }
  auto& service = catalogVolumeService();
  // Two ways to find the local mount, tried in order: first the mounted volume that contains the
  // folder, then the mount point known under the volume's name. Only the relative path comes from
  // here; the root and the volume name stay those recorded above.
  if (const auto mounted = service.volumeContaining(folder)) {
    if (auto rest = below(withoutTrailingSlashes(mounted->mountPoint))) {
      parts.relativePath = *rest;
      return parts;
    }
  }
  if (const auto local = service.localMountPoint(volume->name())) {
    if (auto rest = below(withoutTrailingSlashes(*local))) {
      parts.relativePath = *rest;
      return parts;
    }
  }
  return std::nullopt;
}

// Answers, without writing anything, whether getAndInsertPathLocation would get past its look at
// the volume. Both clean the path in the same way and must go on doing so, or the answer would be
// about a different path.
bool canLocateFolder(const std::string& folderPath) {
  return pathLocationParts(withoutPrivateTmp(withoutTrailingSlashes(folderPath))).has_value();
}

// Gives the path location and the folder collection of a folder, writing the rows of the folder
// and its parents where they are not there yet. For "/Data/2020/May" it walks "/Data",
// "/Data/2020" and "/Data/2020/May", and each row names the one before as its parent. The pair
// returned belongs to the last folder. On failure, rows already written for parents are left to
// run, which undoes the whole task.
std::optional<std::pair<GenericEntity, GenericEntity>> getAndInsertPathLocation(CaptureOneTaskRun& run,
                                                                                const std::string& folderPath) {
  const std::string folder = withoutPrivateTmp(withoutTrailingSlashes(folderPath));
  // Most masters share a few folders: a folder met before needs no look at its volume.
  const std::string reference = CaptureOneEntityKey::folderCollection(folder).entityKey();
  // Both halves must be known for the short way: the image row needs the location and the
  // memberships need the collection.
  const auto knownLocation = run.existing(reference, "ZPATHLOCATION");
  const auto knownCollection = run.existing(reference, "ZCOLLECTION");
  if (knownLocation && knownCollection) return std::make_pair(*knownLocation, *knownCollection);
  const auto parts = pathLocationParts(folder);
  if (!parts) {
    logError("Failed to initialize a volume for path=" + folder +
             " in CaptureOne->doExport->getAndInsertPathLocation because of an unknown error.");
    return std::nullopt;
  }

  // Every folder from the top gets a collection entity, so each folder row can name its parent; a
  // parent gets its rows too, so no row names a parent that is not there.
  std::vector<std::string> chain;
  std::string cumulative;
  // Skipping the first character is possible because pathLocationParts has accepted the folder, so
  // it is not empty and starts with a slash. Empty parts are passed over, so "/a//b" leads to the
  // same chain as "/a/b".
  std::stringstream components(folder.substr(1));
  for (std::string part; std::getline(components, part, '/');) {
    if (part.empty()) continue;
    cumulative += "/" + part;
    chain.push_back(cumulative);
  }
  // The chain is empty when the folder is the root "/" itself: it has no named component, so there
  // is no folder row to write.
  if (chain.empty()) {
    logError("Failed to create parent paths for path=" + folder +
             " in CaptureOne->doExport->getAndInsertPathLocation because of an unknown error.");
    return std::nullopt;
  }
  std::optional<GenericEntity> location;
  std::optional<GenericEntity> collection;
  // The first folder that gets a row hangs under the collection with key 1. A folder that is
  // skipped below leaves this value alone, so the next one still hangs under the root.
  std::int64_t parentPK = 1;
  const double now = nowSeconds();
  for (const auto& path : chain) {
    const std::string pathReference = CaptureOneEntityKey::folderCollection(path).entityKey();
    auto pathLocation = run.existing(pathReference, "ZPATHLOCATION");
    auto pathCollection = run.existing(pathReference, "ZCOLLECTION");
    if (!pathLocation || !pathCollection) {
      // Folders above a volume's mount point ("/Volumes") are no folders of the catalog: the
      // volume's top folder hangs under the root.
      const auto pathParts = pathLocationParts(path);
      if (!pathParts) continue;
      pathLocation = run.make(pathReference, "ZPATHLOCATION");
      if (!pathCollection)
        pathCollection = run.make(pathReference, "ZCOLLECTION", "ZCollection folderLocation=" + path);
      if (!pathLocation || !pathCollection) {
        logError("Failed to create entities in CaptureOne->doExport->getAndInsertPathLocation");
        return std::nullopt;
      }
      ZPATHLOCATION row;
      row.Z_ENT = entity::pathLocation;
      row.Z_PK = pathLocation->id_local;
      row.ZMACROOT = pathParts->macRoot;
      row.ZRELATIVEPATH = pathParts->relativePath;
      row.ZISRELATIVE = false;
      row.ZVOLUME = pathParts->volume;
      ZCOLLECTION folderRow;
      folderRow.Z_ENT = entity::catalogFolderCollection;
      folderRow.Z_PK = pathCollection->id_local;
      folderRow.ZDATECREATED = now;
      folderRow.ZDATEMODIFIED = now;
      folderRow.ZSORTORDER = "filename";
      folderRow.ZPARENT = parentPK;
      folderRow.ZPROJECT = 1;
      folderRow.ZFOLDERLOCATION = pathLocation->id_local;
      try {
        row.insert(run.db);
        folderRow.insert(run.db);
      } catch (const std::exception& error) {
        logError(
            std::string("Failed to write paths and collection info in CaptureOne->doExport->getAndInsertPathLocation "
                        "because of error ") +
            error.what());
        return std::nullopt;
      }
    }
    // This runs for folders that were already known as well as for new ones. A new folder below a
    // known one thereby names the right parent, and the last turn leaves the deepest folder in
    // `location` and `collection`.
    parentPK = pathCollection->id_local;
    location = pathLocation;
    collection = pathCollection;
  }
  if (!location || !collection) return std::nullopt;
  return std::make_pair(*location, *collection);
}

// ---- Memberships ---------------------------------------------------------------------------------

namespace {

// In this form a membership is a stack of its own with one image in it: a ZSTACK row that names
// the collection and the picked image, and a ZSTACKIMAGELINK row that ties the image to the stack.
// The stack is made under the reference "collection|master", so a second request for the same pair
// finds it and writes nothing. The link is not looked up again and only gets a number.
bool appendMasterLegacy(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                        const std::optional<GenericEntity>& master, const std::string& masterUUID,
                        const GenericEntity& collection) {
  if (!master) return false;
  const std::string reference = catalogObjectUUID + "|" + masterUUID;
  if (run.existingId(reference, "ZSTACK")) return true;
  const auto stackEntity = run.make(reference, "ZSTACK");
  if (!stackEntity) return false;
  ZSTACK stack;
  stack.Z_ENT = entity::stack;
  stack.Z_PK = stackEntity->id_local;
  stack.ZOUTLINE = "Expanded";
  stack.ZCOLLECTION = collection.id_local;
  stack.ZPICKEDIMAGE = master->id_local;
  try {
    stack.insert(run.db);
  } catch (const std::exception& error) {
    logError("Failed to link master " + masterUUID +
             " to the collection (ZSTACK) info in CaptureOne->doExport->getAndInsertCollection because of error " +
             error.what());
    return false;
  }

  ZSTACKIMAGELINK link;
  link.Z_ENT = entity::stackImageLink;
  link.Z_PK = run.generator.nextKey("ZSTACKIMAGELINK");
  link.ZINDEX = 127;
  link.ZIMAGE = master->id_local;
  link.ZSTACK = stackEntity->id_local;
  try {
    link.insert(run.db);
  } catch (const std::exception& error) {
    logError("Failed to link master " + masterUUID +
             " to the collection (ZSTACKIMAGELINK) info in CaptureOne->doExport->getAndInsertCollection because of "
             "error " +
             error.what());
    return false;
  }
  return true;
}

// Writes the membership and its properties row, both naming the same collection and image. The
// pair counts as recorded before the rows are inserted, so a caller that gets false must let the
// task fail: only then does run take the pair back.
bool appendMasterCurrent(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                         const std::optional<GenericEntity>& master, const std::string& masterUUID,
                         const GenericEntity& collection, std::optional<std::int64_t>* madeKey) {
  if (!master) {
    logError("Cannot append a nil master identified " + masterUUID + " to collection identified by " +
             catalogObjectUUID);
    return false;
  }
  auto& memberships = run.context.imagesInCollections;
  // A repeated request succeeds without writing and without touching `madeKey`. A caller that
  // passes an empty `madeKey` can thus tell a new membership, which fills it, from one that was
  // there before.
  if (memberships.contains(catalogObjectUUID, master->id_local)) return true;
  ZIMAGEINCOLLECTION member;
  member.Z_ENT = entity::imageInCollection;
  member.Z_PK = run.makeMembership(memberships, "ZIMAGEINCOLLECTION", catalogObjectUUID, master->id_local);
  if (madeKey) *madeKey = member.Z_PK;
  member.ZCOLLECTION = collection.id_local;
  member.ZIMAGE = master->id_local;
  ZIMAGEINCOLLECTIONPROPERTIES properties;
  properties.Z_ENT = entity::imageInCollectionProperties;
  properties.ZCOLLECTION = collection.id_local;
  properties.ZIMAGE = master->id_local;
  try {
    member.insert(run.db);
    // The key is drawn only after the membership row is in, so a membership that fails uses up no
    // properties key.
    properties.Z_PK = run.generator.nextKey("ZIMAGEINCOLLECTIONPROPERTIES");
    properties.insert(run.db);
  } catch (const std::exception& error) {
    logError("Failed to link master " + masterUUID + " to the collection " + catalogObjectUUID +
             " info in CaptureOne->doExport->getAndInsertCollection because of error " + error.what());
    return false;
  }
  return true;
}

}  // namespace

// Links an image to a collection in the form the target version uses: stacks for v20, membership
// rows for the others. `madeKey` is filled only by the second form; for v20 it stays as the caller
// set it, even when a new stack was written.
bool appendMasterToCatalogObject(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                                 const std::optional<GenericEntity>& master, const std::string& masterUUID,
                                 const GenericEntity& collectionEntity, std::optional<std::int64_t>* madeKey) {
  if (run.context.targetLibraryVersion == CaptureOneLibraryVersion::v20)
    return appendMasterLegacy(run, catalogObjectUUID, master, masterUUID, collectionEntity);
  return appendMasterCurrent(run, catalogObjectUUID, master, masterUUID, collectionEntity, madeKey);
}

// Only v23 gets rows that tie variants to collections. For other versions the call returns true
// without writing, even when no variant is given, so callers need not ask for the version
// themselves. For v23, a missing variant is an error and a pair already recorded is a success.
bool appendVariantToCatalogObject(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                                  const std::string& variantUUID, const std::optional<GenericEntity>& variant,
                                  const GenericEntity& collectionEntity) {
  if (run.context.targetLibraryVersion != CaptureOneLibraryVersion::v23) return true;
  if (!variant) {
    logError("Cannot append a nil variant identified " + variantUUID + " to collection identified by " +
             catalogObjectUUID);
    return false;
  }
  auto& memberships = run.context.variantsInCollections;
  if (memberships.contains(catalogObjectUUID, variant->id_local)) return true;
  ZVARIANTINCOLLECTION member;
  member.Z_ENT = entity::variantInCollection;
  member.Z_PK = run.makeMembership(memberships, "ZVARIANTINCOLLECTION", catalogObjectUUID, variant->id_local);
  member.ZCOLLECTION = collectionEntity.id_local;
  member.ZVARIANT = variant->id_local;
  try {
    member.insert(run.db);
  } catch (const std::exception& error) {
    logError("Failed to link variant " + variantUUID + " to the collection " + catalogObjectUUID +
             " info in CaptureOne->doExport->getAndInsertCollection because of error " + error.what());
    return false;
  }
  return true;
}

// ---- Import sessions -----------------------------------------------------------------------------

std::string sessionReference(const ImportDefinition& session) {
  // Some readers number sessions and collections alike: the reference keeps the two apart.
  return "ImportSession|" + session.uuid();
}

// Expects appendMasterToSession to have made the session's collection already, in this task or an
// earlier one. It does not make the collection itself and returns false when there is none.
bool appendVariantToSession(CaptureOneTaskRun& run, const ImportDefinition& session, const std::string& variantUUID,
                            const GenericEntity& variant) {
  const auto collection = run.existing(sessionReference(session), "ZCOLLECTION");
  if (!collection) {
    logError("Cannot append a variant " + variantUUID + " to a nil collection identified by " +
             sessionReference(session));
    return false;
  }
  return appendVariantToCatalogObject(run, sessionReference(session), variantUUID, variant, *collection);
}

// Places an image in the collection of its import session and makes that collection on first use.
// The result is the session's collection, or none when any part of it failed. In that case the
// caller fails the image too, so that run undoes what was written up to then.
std::optional<GenericEntity> appendMasterToSession(CaptureOneTaskRun& run, const ImportDefinition& session,
                                                   const GenericEntity& masterEntity) {
  auto& context = run.context;
  // Zero marks that the parent collection has not been looked up yet. The first session reads the
  // virtual folder collection with the lowest index and keeps its key as the parent of the
  // sessions. Numbering goes on behind it: an index of 3 there makes the first session 4. Both
  // values live in the context, so later tasks skip the query.
  if (context.nextIndexOfImportSession == 0) {
    std::optional<core::db::Row> row;
    try {
      row = run.db.fetchOne("SELECT ZCOLLECTIONINDEX, Z_PK FROM ZCOLLECTION WHERE Z_ENT = ? ORDER BY ZCOLLECTIONINDEX",
                            {entity::virtualFolderCollection});
    } catch (const std::exception& error) {
      logError(std::string("Failed to get `Recent Imports` collection index because because of error ") + error.what());
      return std::nullopt;
    }
    const auto index = row ? row->get<std::int64_t>("ZCOLLECTIONINDEX") : std::nullopt;
    const auto pk = row ? row->get<std::int64_t>("Z_PK") : std::nullopt;
    if (!index || !pk) {
      logError("Failed to get `Recent Imports` collection index because collectionRow is null");
      return std::nullopt;
    }
    context.pkOfRecentImportCollection = *pk;
    context.nextIndexOfImportSession = *index + 1;
  }
  const std::string reference = sessionReference(session);
  auto collection = run.existing(reference, "ZCOLLECTION");
  if (!collection) {
    const auto date = session.importDate();
    // A session without a date can be neither named nor dated. Leaving before make is called means
    // that no entity is recorded for it.
    if (!date) return std::nullopt;
    // The calendar year: the week-based year would name a late-December import after the next year.
    static const std::string pattern = "LLLL, yyyy 'at' h:mm a";
    // The name is given in the machine's time zone, for instance "December, 2020 at 3:05 PM". Two
    // sessions of the same minute share a name but remain two collections, since they are found by
    // their uuid and not by their name.
    const core::DateFormatter formatter(pattern, core::TimeZone::current());
    collection = run.make(reference, "ZCOLLECTION");
    if (!collection) return std::nullopt;
    ZCOLLECTION row;
    row.Z_ENT = entity::albumCollection;
    row.Z_PK = collection->id_local;
    row.ZDATECREATED = secondsOf(*date);
    row.ZDATEMODIFIED = nowSeconds();
    row.ZCOLLECTIONINDEX = context.nextIndexOfImportSession;
    row.ZNAME = formatter.string(*date);
    row.ZSORTORDER = "filename";
    row.ZPARENT = context.pkOfRecentImportCollection;
    row.ZPROJECT = 1;
    // A session collection whose row is not written is not returned: its masters would be linked
    // to a collection that does not exist.
    try {
      row.insert(run.db);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write collection info in CaptureOne->doExport->CaptureOneCollectionCreationTask "
                           "because of error ") +
               error.what());
      return std::nullopt;
    }
    // The index moves on only after the row is written, so an insert that fails does not use up a
    // number.
    context.nextIndexOfImportSession += 1;
  }
  if (!appendMasterToCatalogObject(run, reference, masterEntity, masterEntity.reference, *collection)) {
    logError("ERROR > Failed to link the master " + masterEntity.description() + " to the import session collection " +
             session.description());
    return std::nullopt;
  }
  return collection;
}

// ---- Images --------------------------------------------------------------------------------------

std::optional<GenericEntity> getAndInsertImage(CaptureOneTaskRun& run, const PhotoDefinition& definition,
                                               const GenericEntity& pathLocation, const std::string& fileName,
                                               const ImportDefinition* session) {
  // Writes the image row of a photo or a video, then its session link, and returns the entity the
  // variants refer to. Other kinds of definition are refused, since only these two stand for a
  // file.
  const auto* master = dynamic_cast<const MasterDefinition*>(&definition);
  const auto* video = dynamic_cast<const VideoMasterDefinition*>(&definition);
  if (!master && !video) {
    logError(
        "CaptureOne requires photoDefinition that must be at least a MasterDefiniton or a VideoMasterDefinition. "
        "Failed to insert image master. (type = " +
        definition.description());
    return std::nullopt;
  }
  // An image made earlier is returned as it stands: its row is not written again and the session
  // given here is not linked again. Photos that share a master can therefore call this freely.
  if (auto known = run.existing(definition.uuid(), "ZIMAGE")) return known;
  if (fileName.empty()) return std::nullopt;

  // The image's uuid is its reference already: kept once per image, not twice.
  const auto imageEntity = run.make(definition.uuid(), "ZIMAGE");
  if (!imageEntity) return std::nullopt;
  auto* ahead = run.rowsAhead.get();
  // A prepared row is written where it is: its 56 values are not moved again.
  std::optional<ZIMAGE> made;
  // The prepared row is used only if it was made for this very object, compared by address. An
  // error met while preparing is thrown here, so it fails the task that needs the row. Clearing
  // `imageOf` makes the row good for one use, which matters because the fields below are written
  // into it in place.
  if (ahead && ahead->imageOf == &definition) {
    if (ahead->imageError) std::rethrow_exception(ahead->imageError);
    ahead->imageOf = nullptr;
  } else {
    made = imageRowAhead(definition, fileName, run.metaContainer(definition), run.coordinator.readerPointer().get());
  }
  ZIMAGE& row = made ? *made : *ahead->image;

  // Without a session, or with one that has no date, the moment of writing counts as the import
  // date. A session without a date fails further down, when its collection has to be made.
  const Date importDate = session && session->importDate() ? *session->importDate() : std::chrono::system_clock::now();
  const std::string importSeconds = shortestDecimal(secondsOf(importDate));
  // A separate counter runs for each import date, so images that share a date get different
  // numbers. The date's text is part of the counter's name and must be spelt the same each time,
  // which the shortest decimal form ensures.
  const std::int64_t counterValue = run.generator.nextKey("date_session-" + importSeconds) - 1;
  // These fields could not be prepared ahead: they need the image's key, the counter and the
  // folder's row. With the day "2024/03/05", counter value 2 and the file "a.raw", the sidecar
  // path is "2024/03/05/2/a.raw".
  row.Z_PK = imageEntity->id_local;
  row.ZIMPORTDATE = secondsOf(importDate);
  row.ZSIDECARPATH = run.context.sidecarDay(importDate) + "/" + std::to_string(counterValue) + "/" + fileName;
  row.ZIMAGELOCATION = pathLocation.id_local;
  try {
    captureone_tasks::insertBound(run.db, row);
  } catch (const std::exception& error) {
    logError(std::string("Failed to write Image info in CaptureOne->doExport->getAndInsertImage because of error ") +
             error.what());
    return std::nullopt;
  }

  // The link comes after the image row because it names the image's key. A failure returns none
  // although the row is already in; run then removes the row together with the key.
  if (session && !appendMasterToSession(run, *session, *imageEntity)) {
    // A master whose session cannot hold it fails with it: the session is part of what it carries.
    logError("Failed to create the session " + session->description() + " or to link the master " +
             definition.description() + " to the session.");
    return std::nullopt;
  }
  return imageEntity;
}

// ---- Keyword text --------------------------------------------------------------------------------

std::string buildKeywordString(CaptureOneTaskRun& run, const PhotoDefinition& photo,
                               AdjustmentConversionQuality quality, bool isPreview, const PhotoDefinition* keywordsAlso,
                               const std::optional<std::string>* presetName,
                               const std::vector<std::string>* keywordUuids) {
  std::vector<std::string> paths;
  auto& known = run.context.keywordPaths;
  // Turns a keyword's uuid into its path and adds it once. A uuid without a written keyword row is
  // passed over silently, so the steps below may add special keywords without asking whether this
  // run made them. Repeats are judged by path, not by uuid: two keywords with the same path give
  // one entry. The order of the calls decides the numbers in the finished text.
  const auto add = [&](const std::string& uuid) {
    auto found = known.find(uuid);
    if (found == known.end()) {
      auto path = run.existingData(uuid, "ZKEYWORD");
      // Only a keyword there is kept: one missing now may be made later.
      if (!path || path->empty()) return;
      found = known.emplace(uuid, std::move(*path)).first;
    }
    if (std::find(paths.begin(), paths.end(), found->second) == paths.end()) paths.push_back(found->second);
  };
  const auto& reader = run.context.readerCapabilities(&run.coordinator.reader());
  if (keywordUuids)
    for (const auto& uuid : *keywordUuids) add(uuid);
  if (auto* keywords = reader.keywords) {
    // A list of uuids made ahead stands in for asking the reader about the photo itself, so that
    // slot is null then. `keywordsAlso` has no list of its own and is asked for in either case. If
    // the reader offers no keywords, the prepared list above still counts.
    for (const auto* tagged : {keywordUuids ? nullptr : &photo, keywordsAlso}) {
      if (!tagged) continue;
      if (const auto list = keywords->keywords(tagged)) {
        for (const auto& keyword : *list) add(keyword._uuid);
      }
    }
  }
  if (const auto* flags = dynamic_cast<const HasFlags*>(&photo)) {
    if (flags->flagStatus() == PhotoStatusFlag::picked) add(CaptureOneSpecialKeywords::uuidOfPickedFlagKeyword());
    if (flags->flagStatus() == PhotoStatusFlag::rejected) add(CaptureOneSpecialKeywords::uuidOfRejectedFlagKeyword());
  }
  // A preview carries none of the conversion-quality keywords. Among the others, only approximate
  // and lossy results are marked; an exact one adds nothing.
  if (!isPreview) {
    if (quality == AdjustmentConversionQuality::approximate)
      add(CaptureOneSpecialKeywords::uuidOfApproximateQualityKeyword());
    // A quality the writer cannot tell (a source whose edits it does not grade) is no loss it knows of.
    if (quality == AdjustmentConversionQuality::withLosses) add(CaptureOneSpecialKeywords::uuidOfLossyQualityKeyword());
  }
  // The preview keywords exist only in runs that import previews.
  if (isPreview) add(CaptureOneSpecialKeywords::uuidOfIsPreviewFlagKeyword());
  // Spelt once: a reader's uuid is held packed and made again at each ask.
  const auto photoUuid = photo.uuid();
  if (run.coordinator.hasMissingPreview(photoUuid)) add(CaptureOneSpecialKeywords::uuidOfMissingPreviewFlagKeyword());
  if (run.coordinator.hasMigratedPreview(photoUuid)) add(CaptureOneSpecialKeywords::uuidOfHasPreviewFlagKeyword());
  if (const auto* version = dynamic_cast<const VersionDefinition*>(&photo)) {
    std::optional<std::string> preset;
    // The pointer and the value behind it say different things. A null pointer means that nobody
    // has looked, so the version's adjustments are read here. A pointer to an empty value means
    // that it was looked up and there is no preset, which saves reading the adjustments a second
    // time.
    if (presetName) {
      preset = *presetName;
    } else {
      const auto stack = version->adjustments();
      const auto develop = stack ? stack->developAdjustment() : std::nullopt;
      if (develop) preset = develop->presetName;
    }
    // A version with a preset gets two keywords: the shared one that marks presets, and one for
    // this preset under the reference that presetKeywordInSource builds from its name. Either is
    // left out by `add` if its row was not written.
    if (preset) {
      add(CaptureOneSpecialKeywords::uuidOfWithPresetFlagKeyword());
      add(CaptureOneEntityKey::presetKeywordInSource(*preset).entityKey());
    }
    // The people whose faces the photo shows; a reader that cannot tell gives none. Without people
    // of its own, a face names its person keyword, which the photo need not carry itself.
    if (const auto faces = run.coordinator.detectedFaceUuids(*version)) {
      // If the reader knows people, the face's uuid is turned into the reference of its face
      // keyword; otherwise the uuid already is that of a keyword. Both then go through `add`, so a
      // person whose keyword is tagged on the photo as well appears once.
      for (const auto& uuid : *faces) add(reader.people ? CaptureOneSpecialKeywords::faceKeywordReference(uuid) : uuid);
    }
  }
  // No log line here: this runs on the writing thread once per photo, and each line, folded or
  // not, costs the logger's lock beside the workers' lines.
  return keywordEntriesText(paths);
}

// Spells keyword paths as the text of the keyword column: each ancestor first, then the keyword,
// each path once, numbered from 0 in order of appearance. "Animals|Dogs" and "Animals|Cats" give
// "Animals||0,Animals|Dogs||1,Animals|Cats||2"; the second "Animals" is already there and takes no
// number. No paths give an empty text.
std::string keywordEntriesText(const std::vector<std::string>& paths) {
  // Made on the writing thread for every photo: the ancestors a photo names are few, so they are
  // looked for in a list, and a set takes over only for the photos that name many.
  constexpr std::size_t kListed = 32;
  std::vector<std::string> listed;
  std::set<std::string, std::less<>> many;
  const auto firstSeen = [&](const std::string& path) {
    // The set being empty means the list is still in use. The 33rd different path moves all listed
    // ones into the set, which is never empty after that, so the emptied strings left in the list
    // are not looked at again. The answer is true exactly when the path is new.
    if (many.empty()) {
      if (std::find(listed.begin(), listed.end(), path) != listed.end()) return false;
      if (listed.size() < kListed) {
        listed.push_back(path);
        return true;
      }
      many.insert(std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    return many.insert(path).second;
  };
  std::string text;
  std::string path;
  std::size_t counter = 0;
  for (const auto& keywordPath : paths) {
    path.clear();
    std::size_t start = 0;
    // The path grows by one component per turn, so each turn offers the next deeper ancestor.
    // Without a further bar the end of the text serves as one, and `start` then passes the size
    // and ends the loop. Empty components are passed over: "a||b" is treated like "a|b".
    while (start <= keywordPath.size()) {
      const auto bar = std::min(keywordPath.find('|', start), keywordPath.size());
      if (bar > start) {
        path.append(keywordPath, start, bar - start).push_back('|');
        if (firstSeen(path)) {
          if (!text.empty()) text.push_back(',');
          text.append(path).append("|").append(std::to_string(counter++));
        }
      }
      start = bar + 1;
    }
  }
  return text;
}

// Reads back what keywordEntriesText writes. The result holds the ancestors as entries of their
// own: "Animals||0,Animals|Dogs||1" gives "Animals" and "Animals|Dogs". An entry without a number
// is kept whole, and an empty text gives no paths. Splitting at commas works because
// keywordRowName takes them out of the names.
std::vector<std::string> keywordTextPaths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(',', start), text.size());
    std::string entry = text.substr(start, end - start);
    start = end + 1;
    // "Animals|Dogs||1": the path before its number, without the bar that closes it.
    const auto number = entry.rfind("||");
    if (number != std::string::npos) entry.erase(number);
    if (!entry.empty()) paths.push_back(std::move(entry));
  }
  return paths;
}

// ---- Variants ------------------------------------------------------------------------------------

namespace {

// The processing names that go into the default and combined layers and the variant row, chosen by
// file type. A name that is missing leaves its column null. `isRawLikeFile` decides two more
// things: whether the layers get the lens identifiers and whether an as-shot white balance is
// looked for.
struct Recipe {
  std::optional<std::string> filmCurve, iccProfile, productID;
  bool isRawLikeFile = true;
};

Recipe genericRecipeFor(ImageType type);

// A raw file is processed with its camera's calibration where Capture One's data knows the camera,
// else with the generic one.
Recipe recipeFor(ImageType type, const std::optional<EXIF>& exif) {
  Recipe recipe = genericRecipeFor(type);
  if (type != ImageType::DNG && type != ImageType::RAW) return recipe;
  const auto model = exif ? exif->photo.model : std::nullopt;
  const auto make = exif ? exif->photo.make : std::nullopt;
  const auto& data = CaptureOneDataHelper::shared();
  // The three look-ups stand apart: a camera known for its curve but not for its profile keeps the
  // generic profile. Without EXIF, all three are asked with no make and no model.
  if (auto curve = data.filmCurve(model, make)) recipe.filmCurve = std::move(curve);
  if (auto profile = data.inputProfile(model, make)) recipe.iccProfile = std::move(profile);
  if (auto product = data.cameraIdentifier(model, make)) recipe.productID = std::move(product);
  return recipe;
}

// The generic choice for a format, which recipeFor refines for raw files and DNG. TIFF counts as
// raw-like although JPG and PNG do not. A format the switch does not name has no processing names
// but still counts as raw-like, whereas PDF and unknown files do not.
Recipe genericRecipeFor(ImageType type) {
  switch (type) {
    case ImageType::DNG:
    case ImageType::RAW:
      return {"GenericDngFile-DNG Standard.fcrv", "GenericDngFile-Neutral.icm", "GenericDngFile", true};
    case ImageType::JPG:
    case ImageType::HEIC:
    case ImageType::GIF:
    case ImageType::BMP:
    case ImageType::WEBP:
      return {"FileSystemJpeg-Auto.fcrv", "FileSystemJpeg-neutral.icm", "FileSystemJpeg", false};
    case ImageType::TIFF:
      return {"FileSystemTiff-Auto.fcrv", "FileSystemTiff-neutral.icm", "FileSystemTiff", true};
    case ImageType::PNG:
      return {"FileSystemPng-Auto.fcrv", "FileSystemPng-neutral.icm", "FileSystemPng", false};
    case ImageType::PSD:
    case ImageType::PSB:
      return {std::nullopt, "EMBEDDED", "FileSystemPsd", false};
    case ImageType::PDF:
    case ImageType::Unknown:
      return {std::nullopt, std::nullopt, std::nullopt, false};
    default:
      return {std::nullopt, std::nullopt, std::nullopt, true};
  }
}

// A version's own name, not one its reader made from the file's name: only that may stand in for
// a missing title, which the Capture One reader reads back as the photo's title.
std::optional<std::string> ownVersionName(const std::optional<std::string>& versionName,
                                          const MasterCatalogObject& master,
                                          const std::optional<std::string>& originalFileName) {
  if (!versionName || versionName->empty()) return std::nullopt;
  // Photos names every version without a title so.
  if (isUntitledVersionName(*versionName)) return std::nullopt;
  for (const auto& file : {master.fileName(), originalFileName}) {
    if (!file) continue;
    const std::filesystem::path path(*file);
    // The name is compared with and without its extension: for the file "IMG_1.CR2", both
    // "IMG_1.CR2" and "IMG_1" are taken as made from the file and give none. The current and the
    // original file name are both tried, since a version may still bear the name its file had
    // before a renaming.
    if (*versionName == path.filename().string() || *versionName == path.stem().string()) return std::nullopt;
  }
  return versionName;
}

// The metadata row every layer of a variant carries, but for its key, its layer and the keyword text.
// `container` is the photo's metadata container: what the reader's own metadata leaves out comes
// from it, as the reader hands it on.
ZVARIANTMETADATA metadataRowAhead(const PhotoDefinition& photo, const std::shared_ptr<MetaContainer>& container,
                                  const std::optional<std::string>& versionName,
                                  const std::optional<std::string>& nameAsTitle, PhotoColorTag colorTag,
                                  bool useIPTCStatus) {
  // Fills the row from several sources in a fixed order. The reader's own metadata comes first,
  // the container fills only what is still empty, and a copy's name stands in for a title that is
  // still missing. The IPTC block then sets its columns, and the version name comes last if it is
  // wanted as the title. Moving a step changes which source wins.
  ZVARIANTMETADATA row;
  row.Z_ENT = entity::variantMetadata;
  std::optional<IPTC> iptc;
  if (container) iptc = container->iptc;
  if (const auto metadata = photo.metadata()) {
    if (const auto rating = metadata->starRating()) row.ZBASIC_RATING = *rating;
    row.ZBASIC_LABEL = metadata->title();
    row.ZCONTACT_CREATOR = metadata->creator();
    row.ZCONTENT_DESCRIPTION = metadata->caption();
    row.ZSTATUS_USAGETERMS = metadata->usageTerms();
    row.ZSTATUS_COPYRIGHTNOTICE = metadata->copyright();
    row.ZSTATUS_TITLE = metadata->title();
  }
  if (container) {
    // A file's XMP rating of -1 is its reject, which the reader hands on as the flag, not as stars.
    if (!row.ZBASIC_RATING && container->rating && *container->rating >= 0) row.ZBASIC_RATING = *container->rating;
    // The label and the status title are set together here, as they are from the reader's metadata
    // above. When the reader gave a title, neither is touched.
    if (!row.ZBASIC_LABEL) row.ZBASIC_LABEL = row.ZSTATUS_TITLE = container->title;
    if (!row.ZCONTACT_CREATOR) row.ZCONTACT_CREATOR = container->creator;
    if (!row.ZCONTENT_DESCRIPTION) row.ZCONTENT_DESCRIPTION = container->description;
    if (!row.ZSTATUS_USAGETERMS) row.ZSTATUS_USAGETERMS = container->usageTerms;
    if (!row.ZSTATUS_COPYRIGHTNOTICE) row.ZSTATUS_COPYRIGHTNOTICE = container->rights;
  }
  // The reader names a variant by this title: a copy's name stands in where it has no title.
  if (!row.ZSTATUS_TITLE) row.ZSTATUS_TITLE = nameAsTitle;
  if (iptc) {
    row.ZCONTACT_EMAILS = iptc->contact.email;
    row.ZCONTACT_PHONES = iptc->contact.phone;
    row.ZCONTACT_POSTALCODE = iptc->contact.postalCode;
    row.ZCONTACT_WEBSITES = iptc->contact.website;
    row.ZCONTACT_ADDRESS = iptc->contact.address;
    row.ZCONTACT_CITY = iptc->contact.city;
    row.ZCONTACT_COUNTRY = iptc->contact.country;
    row.ZCONTACT_CREATORSTITLE = iptc->contact.jobTitle;
    row.ZCONTENT_SUBJECTCODE = joined(iptc->content.subjectCode);
    row.ZCONTENT_DESCRIPTIONWRITER = joined(iptc->content.descriptionWriter);
    row.ZCONTENT_HEADLINE = iptc->content.headline;
    row.ZCONTACT_STATE_PROVINCE = iptc->contact.stateProvince;
    row.ZIMAGE_CITY = iptc->image.city;
    row.ZIMAGE_LOCATION = iptc->image.location;
    row.ZIMAGE_INTELLECTUALGENRE = joined(iptc->image.intellectualGenre);
    row.ZIMAGE_DATECREATED = captureOneDayText(iptc->image.dateCreated);
    row.ZIMAGE_ISOCOUNTRYCODE = iptc->image.countryIsoCode;
    row.ZIMAGE_SCENE = joined(iptc->image.iptcScene);
    row.ZIMAGE_STATE = iptc->image.stateProvince;
    row.ZSTATUS_SOURCE = iptc->status.source;
    row.ZSTATUS_JOBIDENTIFIER = iptc->status.jobIdentifier;
    // Capture One's "Provider" is the credit line, one text its reader takes whole.
    if (const auto& credit = iptc->status.creditLine) {
      std::string text;
      for (const auto& item : *credit) text += (text.empty() ? "" : ", ") + item;
      row.ZSTATUS_PROVIDER = text;
    }
    row.ZSTATUS_INSTRUCTIONS = iptc->status.instructions;
    if (iptc->status.title) row.ZSTATUS_TITLE = iptc->status.title;
    row.ZCONTENT_CATEGORY = iptc->content.category;
    row.ZCONTENT_SUPPLEMENTALCATEGORIES = joined(iptc->content.otherCategories);
    row.ZIMAGE_COUNTRY = iptc->image.country;
  }
  // This is the last word on the title and replaces whatever was found before. A version without a
  // name leaves the column null.
  if (useIPTCStatus) row.ZSTATUS_TITLE = versionName;
  row.ZCOLOR_TAG_INDEX = captureOneColorIndex(colorTag);
  return row;
}

// Where a row's keys stand among its columns.
constexpr std::size_t columnOf(const auto& columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  // The positions below are computed while compiling, where reaching a throw is an error. A
  // renamed or removed column therefore stops the build instead of binding a value to the wrong
  // place.
  throw std::logic_error("no such column");
}
constexpr std::size_t kMetadataKey = columnOf(ZVARIANTMETADATA::columns, "Z_PK");
constexpr std::size_t kMetadataLayer = columnOf(ZVARIANTMETADATA::columns, "ZLAYER");

// The inserts of a variant's metadata rows and layers, held for the variant: each layer's
// metadata row differs from the one before only in its key and layer, so only those are bound again.
struct LayerInserts {
  core::db::Statement metadata;
  core::db::Statement layer;
  // The layer row bound last, which stays until the variant is written.
  const ZVARIANTLAYER* boundLayer = nullptr;

  CaptureOneTaskContext& context;

  // Binds the shared metadata row once, before the first insert. The keyword text is written into
  // the caller's row first, and an empty text leaves that column as it was. The statements come
  // from the database's cache and keep their bound values between inserts, which insertMetadata
  // relies on.
  LayerInserts(core::db::Database& db, CaptureOneTaskContext& taskContext, ZVARIANTMETADATA& metadataRow,
               const std::string& keywordsText)
      : metadata(db.cachedStatement(metadataText())), layer(db.cachedStatement(layerText())), context(taskContext) {
    if (!keywordsText.empty()) metadataRow.ZCONTENT_KEYWORDS = keywordsText;
    context.noteWrittenKind(ZVARIANTMETADATA::tableName, metadataRow.Z_ENT);
    captureone_tasks::bindFields<ZVARIANTMETADATA>(metadata, metadataRow, nullptr);
  }
  void insertMetadata(std::int64_t pk, std::int64_t layerPK) {
    // The position counted from 0 is raised by one because SQLite numbers its parameters from 1.
    // This fits only as long as the insert text lists its parameters in the order of `columns`.
    metadata.bind(static_cast<int>(kMetadataKey + 1), pk);
    // The reader joins a metadata row to its layer through this column.
    metadata.bind(static_cast<int>(kMetadataLayer + 1), layerPK);
    metadata.execute();
  }
  // Completes the keys of a prepared layer and writes it, handing bindFields the row bound before
  // as well. The address of this row is kept for the next call, so the row must still exist then:
  // rows from the variant's own array do, a temporary would not.
  void insertLayer(ZVARIANTLAYER& row, std::int64_t pk, std::int64_t metadataPK, std::int64_t variantPK) {
    row.Z_PK = pk;
    row.ZMETADATA = metadataPK;
    row.ZVARIANT = variantPK;
    context.noteWrittenKind(ZVARIANTLAYER::tableName, row.Z_ENT);
    captureone_tasks::bindFields(layer, row, boundLayer);
    boundLayer = &row;
    layer.execute();
  }

 private:
  static const std::string& metadataText() {
    static const std::string text = insertText(ZVARIANTMETADATA::tableName, ZVARIANTMETADATA::columns);
    return text;
  }
  static const std::string& layerText() {
    static const std::string text = insertText(ZVARIANTLAYER::tableName, ZVARIANTLAYER::columns);
    return text;
  }
};

// One layer's copy of the variant's metadata row: the same values under its own key.
void insertLayerMetadata(core::db::Database& db, ZVARIANTMETADATA& row, std::int64_t pk, std::int64_t layerPK,
                         const std::string& keywordsText) {
  // Writes a complete row with its own statement, where LayerInserts binds only what changed. The
  // row is the caller's and keeps the key, layer and keywords put in here.
  row.Z_PK = pk;
  // The reader joins a metadata row to its layer through this column.
  row.ZLAYER = layerPK;
  if (!keywordsText.empty()) row.ZCONTENT_KEYWORDS = keywordsText;
  row.insert(db);
}

}  // namespace

// Gives the camera's white balance as Capture One's text, trying the cheapest source first.
// Multipliers the master already holds need no access to the file. If they lead to no text, the
// file is read, except when the master states that the tag is absent; a master that cannot say
// either way is read. A result that does not have exactly three values, or an exception while
// reading, gives none, as a missing white balance does not fail the variant.
std::optional<std::string> asShotWhiteBalance(const MasterDefinition& master) {
  if (const auto cct = master.cct()) {
    if (const auto multipliers = cct->normalizedMultipliers()) {
      if (auto text = captureOneWhiteBalanceFromXYZ(multipliers->X(), multipliers->Y(), multipliers->Z())) return text;
    }
  }
  // What the reader's parse of the file found needs no second one: without the tag there is no text.
  if (const auto holds = master.holdsAsShotNeutral(); holds && !*holds) return std::nullopt;
  const auto path = master.masterPath();
  if (!path) return std::nullopt;
  // The reading refuses a path that is no regular file itself.
  try {
    const auto values = ExivLib().readAsShotFrom(*path);
    if (values && values->size() == 3) return captureOneWhiteBalanceString((*values)[0], (*values)[1], (*values)[2]);
  } catch (const std::exception& e) {
    TREMOLINE_KIT_LOG(LogLevel::debug, std::string("No as-shot white balance in the master: ") + e.what());
  }
  return std::nullopt;
}

namespace {

// The default-layer initial row: what an untouched variant's default layer and combined settings hold.
ZVARIANTLAYER initialLayer(std::int64_t ent, std::int64_t pk, std::int64_t metadata, std::int64_t variant,
                           const Recipe& recipe) {
  // Gives the columns listed here a definite starting value, so a layer without edits still has a
  // full set. Callers that work ahead pass 0 for the keys, and insertLayer puts the real ones in
  // before writing. applyDevelop changes only part of these columns, so what it does not touch
  // keeps the value from here.
  ZVARIANTLAYER layer;
  layer.Z_ENT = ent;
  layer.Z_PK = pk;
  layer.ZMETADATA = metadata;
  layer.ZVARIANT = variant;
  layer.ZFILMCURVE = recipe.filmCurve;
  layer.ZICCPROFILE = recipe.iccProfile;
  layer.ZBRIGHTNESS = 0.0;
  for (auto* channel :
       {&layer.ZBWBLUE, &layer.ZBWCYAN, &layer.ZBWDARKTONEHUE, &layer.ZBWDARKTONESATURATION, &layer.ZBWGREEN,
        &layer.ZBWLIGHTTONEHUE, &layer.ZBWLIGHTTONESATURATION, &layer.ZBWMAGENTA, &layer.ZBWRED, &layer.ZBWYELLOW})
    *channel = 0.0;
  layer.ZBWENABLED = false;
  layer.ZCLARITY = 0.0;
  layer.ZCLARITYMETHOD = 3;
  layer.ZCLARITYSTRUCTURE = 0.0;
  layer.ZCLEANLONGEXPOSUREAMOUNT = 0.0;
  layer.ZCOLORBALANCE = "1.000000;1.000000;1.000000";
  layer.ZCOLORCORRECTIONS = std::string(kDefaultColorCorrections);
  layer.ZCONTRAST = 0.0;
  layer.ZCROP = "0.000000;0.000000;0.000000;0.000000";
  layer.ZCROPOUTSIDEIMAGE = false;
  layer.ZEXPOSURE = 0.0;
  layer.ZGEOMETRYCANVASCLIPPING = 2;
  layer.ZGEOMETRYKEYSTONEAMOUNT = 100.0;
  layer.ZGEOMETRYKEYSTONEASPECT = 0.0;
  layer.ZGEOMETRYKEYSTONETILTX = 0.0;
  layer.ZGEOMETRYKEYSTONETILTY = 0.0;
  layer.ZHIGHLIGHTRECOVERY = 0.0;
  layer.ZLENSCOLORCASTENABLED = false;
  layer.ZLENSLCCLIGHTFALLOFF = false;
  layer.ZLENSLCCLIGHTFALLOFFAMOUNT = 0.0;
  layer.ZLENSOPTICCENTER = "0.000000|0.000000";
  layer.ZLENSOPTICCENTERENABLED = false;
  // The two lens identifiers are written only for raw-like files; for the others the columns stay
  // null.
  if (recipe.isRawLikeFile) {
    layer.ZLENSIDGUID = kLensGuid;
    layer.ZLENSREVISIONIDGUID = kLensRevisionGuid;
  }
  layer.ZLENSPURPLEFRINGINGAMOUNT = 0.0;
  layer.ZLENSVIGNETTING = "0.000000|0|0|1";
  layer.ZLEVELSHIGHLIGHT = "1.000000;1.000000;1.000000;1.000000";
  layer.ZLEVELSSHADOW = "0.000000;0.000000;0.000000;0.000000";
  layer.ZLEVELSTARGETHIGHLIGHT = "1.000000;1.000000;1.000000;1.000000";
  layer.ZLEVELSTARGETSHADOW = "0.000000;0.000000;0.000000;0.000000";
  layer.ZMIDTONE = "0.000000;0.000000;0.000000;0.000000";
  layer.ZMOIRE = "0.000000;8";
  layer.ZSATURATION = 0.0;
  layer.ZSHADOWRECOVERY = 0.0;
  layer.ZSURFACESMOOTHNESSAMOUNT = 0.0;
  layer.ZUSMAMOUNT = 140.0;
  // The detour through float is deliberate in its effect: the stored double is 0.800000011920929
  // and not 0.8. Writing a plain 0.8 would change the value in the row.
  layer.ZUSMRADIUS = static_cast<double>(0.8f);
  layer.ZUSMTHRESHOLD = 1.0;
  layer.ZLENSSHIFTXY = "0.000000;0.000000";
  layer.ZLENSCHROMAFRINGING = "|||||";
  layer.ZFLIP = 0;
  layer.ZNOISEDETAILSAMOUNT = 50.0;
  layer.ZFILMGRAINAMOUNT = 0.0;
  layer.ZFILMGRAINDENSITY = 0.0;
  layer.ZFILMGRAINGRANULARITY = 50.0;
  layer.ZFILMGRAINTYPE = 0;
  layer.ZTECHNICALPROCESSINGMETHOD = 0;
  layer.ZCOLORBALANCESHADOW = "1.000000;1.000000;1.000000";
  layer.ZCOLORBALANCEMIDTONE = "1.000000;1.000000;1.000000";
  layer.ZCOLORBALANCEHIGHLIGHT = "1.000000;1.000000;1.000000";
  layer.ZUSMHALOCONTROL = 0.0;
  layer.ZWHITERECOVERY = 0.0;
  layer.ZBLACKRECOVERY = 0.0;
  layer.ZDEHAZEAMOUNT = 0.0;
  layer.ZDEHAZECOLOR = "0.000000;0.000000;0.000000";
  layer.ZDEHAZELEVELLOW = "0.000000;0.000000;0.000000";
  layer.ZDEHAZELEVELHIGH = "1.000000;1.000000;1.000000";
  return layer;
}

// A flip in both directions ends in the default and gives 0, because it equals a half turn:
// applyDevelop adds 180 degrees to the rotation in its place.
std::int64_t flipCode(FlipType flip) {
  switch (flip) {
    case FlipType::FlipHorizontal:
      return 1;
    case FlipType::FlipVertical:
      return 2;
    default:
      return 0;
  }
}

// Writes the converted settings into a layer in one of two ways. As an adjustment the layer starts
// blank, and a setting that is absent mostly stays null. For the combined settings the layer comes
// from initialLayer, and an absent setting becomes a neutral value or keeps the one set there. A
// new setting has to be handled in both branches.
void applyDevelop(ZVARIANTLAYER& layer, const VariantLayerSettings& s, bool adjustment, double rotation) {
  // The tone values are plain numbers, so absence cannot be seen from them; `toneIsAbsent` says it
  // for all eight at once. It counts only for the adjustment layer, and the combined settings get
  // the numbers in either case.
  const auto tone = [&](std::optional<double>& column, double value) {
    if (adjustment && s.toneIsAbsent) {
      column = std::nullopt;
    } else {
      column = value;
    }
  };
  tone(layer.ZEXPOSURE, s.exposure);
  tone(layer.ZBRIGHTNESS, s.brightness);
  tone(layer.ZCONTRAST, s.contrast);
  tone(layer.ZSATURATION, s.saturation);
  tone(layer.ZHIGHLIGHTRECOVERY, s.highlightRecovery);
  tone(layer.ZSHADOWRECOVERY, s.shadowRecovery);
  tone(layer.ZWHITERECOVERY, s.whiteRecovery);
  tone(layer.ZBLACKRECOVERY, s.blackRecovery);
  if (adjustment) {
    layer.ZBWENABLED = s.blackAndWhiteEnabled ? std::optional<bool>(true) : std::nullopt;
    if (s.blackAndWhiteEnabled) {
      layer.ZBWRED = s.bwRed, layer.ZBWGREEN = s.bwGreen, layer.ZBWBLUE = s.bwBlue;
      layer.ZBWCYAN = s.bwCyan, layer.ZBWMAGENTA = s.bwMagenta, layer.ZBWYELLOW = s.bwYellow;
    }
    layer.ZCROP = s.crop;
    layer.ZCLARITY = s.clarity;
    layer.ZCLARITYSTRUCTURE = s.clarityStructure;
    layer.ZDEHAZEAMOUNT = s.dehaze;
    layer.ZUSMAMOUNT = s.sharpeningAmount;
    layer.ZUSMRADIUS = s.sharpeningRadius;
    layer.ZUSMTHRESHOLD = s.sharpeningThreshold;
    layer.ZNOISEREDUCTIONAMOUNT = s.noiseReduction;
    layer.ZNOISEDETAILSAMOUNT = s.noiseDetails;
    // The adjustment layer gets a rotation only if there is a straightening angle or a flip in
    // both directions; a version that is merely turned leaves the column null here and carries its
    // turn in the combined settings.
    if (s.straightenAngle) layer.ZROTATION = *s.straightenAngle + rotation;
    if (s.flip) {
      layer.ZFLIP = flipCode(*s.flip);
      if (*s.flip == FlipType::FlipBoth) layer.ZROTATION = layer.ZROTATION.value_or(0.0) + 180.0;
    }
  } else {
    layer.ZBWENABLED = s.blackAndWhiteEnabled;
    layer.ZBWRED = s.bwRed.value_or(0), layer.ZBWGREEN = s.bwGreen.value_or(0), layer.ZBWBLUE = s.bwBlue.value_or(0);
    layer.ZBWCYAN = s.bwCyan.value_or(0), layer.ZBWMAGENTA = s.bwMagenta.value_or(0);
    layer.ZBWYELLOW = s.bwYellow.value_or(0);
    layer.ZCROP = s.crop.value_or("0.000000;0.000000;0.000000;0.000000");
    // A crop of the converted settings is a crop inside the picture.
    layer.ZCROPOUTSIDEIMAGE = false;
    layer.ZCLARITY = s.clarity.value_or(0.0);
    layer.ZCLARITYSTRUCTURE = s.clarityStructure.value_or(0.0);
    layer.ZDEHAZEAMOUNT = s.dehaze.value_or(0.0);
    // The sharpening and noise columns are replaced only by values that exist. Without one, the
    // starting value stays, such as the sharpening amount of 140; writing a zero would turn an
    // untouched setting into an edit.
    if (s.sharpeningAmount) layer.ZUSMAMOUNT = s.sharpeningAmount;
    if (s.sharpeningRadius) layer.ZUSMRADIUS = s.sharpeningRadius;
    if (s.sharpeningThreshold) layer.ZUSMTHRESHOLD = s.sharpeningThreshold;
    if (s.noiseReduction) layer.ZNOISEREDUCTIONAMOUNT = s.noiseReduction;
    if (s.noiseDetails) layer.ZNOISEDETAILSAMOUNT = s.noiseDetails;
    // The version's turn is always part of the combined rotation. With a straightening angle of
    // 1.5, a turn of 90 and a flip in both directions the sum is 1.5 + 90 + 180 = 271.5 and the
    // flip code is 0. The sum is not brought back below 360.
    layer.ZROTATION = s.straightenAngle ? *s.straightenAngle + rotation : rotation;
    layer.ZFLIP = s.flip ? flipCode(*s.flip) : 0;
    if (s.flip && *s.flip == FlipType::FlipBoth) layer.ZROTATION = *layer.ZROTATION + 180.0;
  }
  const auto curve = [&](std::optional<std::string>& column, const std::optional<std::string>& value) {
    if (adjustment) {
      // An adjustment takes over absence too, clearing whatever the column held. In the combined
      // settings an absent value leaves the column alone, so an identity curve or a neutral level
      // set earlier survives.
      column = value;
    } else if (value) {
      column = value;
    }
  };
  curve(layer.ZGRADATIONCURVE, s.rgbCurve);
  curve(layer.ZGRADATIONCURVERED, s.redCurve);
  curve(layer.ZGRADATIONCURVEGREEN, s.greenCurve);
  curve(layer.ZGRADATIONCURVEBLUE, s.blueCurve);
  curve(layer.ZGRADATIONCURVEY, s.lumaCurve);
  curve(layer.ZLEVELSSHADOW, s.levelsShadow);
  curve(layer.ZLEVELSHIGHLIGHT, s.levelsHighlight);
  curve(layer.ZLEVELSTARGETSHADOW, s.levelsTargetShadow);
  curve(layer.ZLEVELSTARGETHIGHLIGHT, s.levelsTargetHighlight);
  curve(layer.ZMIDTONE, s.midtone);
  curve(layer.ZCOLORCORRECTIONS, s.colorCorrections);
  curve(layer.ZLENSVIGNETTING, s.vignetting);
  if (s.hasColorBalance) {
    layer.ZCOLORBALANCE = s.colorBalance;
    layer.ZCOLORBALANCESHADOW = s.colorBalanceShadow;
    layer.ZCOLORBALANCEMIDTONE = s.colorBalanceMidtone;
    layer.ZCOLORBALANCEHIGHLIGHT = s.colorBalanceHighlight;
  } else if (adjustment) {
    layer.ZCOLORBALANCE = layer.ZCOLORBALANCESHADOW = layer.ZCOLORBALANCEMIDTONE = layer.ZCOLORBALANCEHIGHLIGHT =
        std::nullopt;
  }
}

// The style (its UUID and name) the writer made from the version's preset, when styles are applied.
std::optional<std::pair<std::string, std::string>> appliedStyle(CaptureOneTaskRun& run,
                                                                const VersionDefinition& version) {
  // Each step may end the search with none: styles are not to be applied, the version has no
  // preset, the reader does not know it, or no style was recorded for it. The recorded uuid is
  // found under the key of the preset's collection and name, so the style must have been made
  // before the variant is written.
  if (run.context.options.presetConversionType() != PresetsConversionType::ConvertAndApply) return std::nullopt;
  const auto stack = version.adjustments();
  const auto develop = stack ? stack->developAdjustment() : std::nullopt;
  if (!develop || !develop->presetName) return std::nullopt;
  auto* presets = capability<HasPresets>(run.coordinator.readerPointer());
  const auto preset = presets ? presets->preset(*develop->presetName) : nullptr;
  if (!preset) return std::nullopt;
  const auto stored = run.coordinator.data(presetStyleKey(preset->collection, preset->name));
  if (!stored) return std::nullopt;
  // This form of any_cast gives a null pointer for a value of another type instead of throwing, so
  // such an entry counts as no style.
  const auto* uuid = std::any_cast<std::string>(&*stored);
  if (!uuid) return std::nullopt;
  return std::make_pair(*uuid, preset->name);
}

}  // namespace

VariantRowsAhead variantRowsAhead(const VersionDefinition& version, const MasterDefinition& master,
                                  const std::shared_ptr<MetaContainer>& masterContainer,
                                  const std::shared_ptr<MetaContainer>& versionContainer, bool transferDevelopSettings,
                                  bool useIPTCStatusForVersionName, bool isPreview,
                                  const CaptureOneTaskContext* context,
                                  const std::function<std::optional<std::string>()>& asShot) {
  // Works out everything about a variant that needs neither keys nor the database, so it can be
  // done before the variant's turn to be written. The layers leave here with keys of 0 and the
  // metadata row without keyword text; getAndInsertVariant adds both. Without a context no
  // conversion model is used, which is how an additional variant under a given uuid is made.
  std::optional<EXIF> exif;
  if (masterContainer) exif = masterContainer->exif;
  const Recipe recipe = recipeFor(master.fileFormat(), exif);
  const auto nameAsTitle = ownVersionName(version.versionName(), master, master.originalFileName());
  VariantRowsAhead rows;
  // A preview shows the edits already rendered: applying them again would edit it twice.
  rows.settings = isPreview ? VariantLayerSettings{} : variantLayerSettings(version, transferDevelopSettings);
  const auto stack = version.adjustments();
  const auto develop = stack ? stack->developAdjustment() : std::nullopt;
  if (develop) rows.presetName = develop->presetName;
  // What the models are asked for this version without having a model is the version's shortfall.
  ModelUsage::ItemScope asked;
  if (context && context->adjustDevelopSettingsUsingML && !isPreview)
    applyConversionModels(rows.settings, develop, *context, transferDevelopSettings);
  const auto& settings = rows.settings;
  const double rotation = static_cast<double>(version.rotation().value_or(0));
  CaptureOneWhiteBalanceModels models;
  if (context) {
    models.whiteBalance = &context->whiteBalanceMLModel();
    models.whitePoint = &CaptureOneWhitePointModels::shared();
    models.cameraMake = exif ? exif->photo.cameraMake() : EXIF::CameraMake::Unknown;
    models.masterPath = master.masterPath();
    models.masterFileName = master.masterFileName();
    models.versionName = version.versionName();
    // The exposure is read after applyConversionModels has run, so the white balance models see
    // the value that will be written and not the one of the source.
    models.exposure = settings.exposure;
  }
  // The as-shot text is fetched only for raw-like files that are not previews, since fetching it
  // may mean opening the file. A caller that has its own way to the text passes `asShot`, which
  // then takes the place of the look into the master.
  const auto whiteBalance = captureOneWhiteBalanceTexts(
      develop, transferDevelopSettings, recipe.isRawLikeFile, master.fileFormat() == ImageType::TIFF, isPreview,
      recipe.isRawLikeFile && !isPreview ? (asShot ? asShot() : asShotWhiteBalance(master)) : std::nullopt, models);
  rows.modelsMissing = asked.missingMembers();
  rows.metadata = metadataRowAhead(version, versionContainer, version.versionName(), nameAsTitle, version.colorTag(),
                                   useIPTCStatusForVersionName);
  rows.productID = recipe.productID;

  // The order of this list fixes which layer lies at which index. getAndInsertVariant has the same
  // list and pairs it with `rows.layers` by position, so both must be changed together.
  const std::int64_t kinds[] = {entity::defaultLayer, entity::adjustmentLayer, entity::combinedLayer};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int64_t kind = kinds[i];
    ZVARIANTLAYER layer;
    if (kind == entity::adjustmentLayer) {
      layer.Z_ENT = kind;
      layer.ZCOLORCORRECTIONS = std::string();
      applyDevelop(layer, settings, true, rotation);
      layer.ZWHITEBALANCE = whiteBalance.adjustment;
      rows.layers[i] = std::move(layer);
      continue;
    }
    layer = initialLayer(kind, 0, 0, 0, recipe);
    if (exif) {
      layer.ZLENSAPERTURE = exif->exposure.aperture;
      layer.ZLENSFOCALLENGTH = exif->photo.focalLength;
    }
    // When the version has curves, all five channels start as the straight line. In the combined
    // layer applyDevelop then replaces the channels that were edited; the default layer keeps the
    // straight lines.
    if (settings.hasCurves) {
      for (auto* column : {&layer.ZGRADATIONCURVE, &layer.ZGRADATIONCURVERED, &layer.ZGRADATIONCURVEGREEN,
                           &layer.ZGRADATIONCURVEBLUE, &layer.ZGRADATIONCURVEY})
        *column = kIdentityCurve;
    }
    if (kind == entity::defaultLayer) {
      // The default layer is the file as it came in: the master's own orientation. The version's
      // turn is the combined settings'.
      layer.ZROTATION = static_cast<double>(master.orientation() ? rotationDegrees(master.orientation()) : rotation);
      layer.ZWHITEBALANCE = whiteBalance.defaultLayer;
    } else {
      applyDevelop(layer, settings, false, rotation);
      layer.ZWHITEBALANCE = whiteBalance.combined;
    }
    rows.layers[i] = std::move(layer);
  }
  return rows;
}

// Writes a variant with its metadata rows and layers and returns its entity. The layers come
// first, because the variant row names their keys; they in turn name the variant by the key drawn
// for it beforehand. With `variantUuid` it makes an additional variant of the same version under
// that uuid, without develop settings, models or a style.
std::optional<GenericEntity> getAndInsertVariant(CaptureOneTaskRun& run, const VersionDefinition& version,
                                                 const MasterDefinition& master, AdjustmentConversionQuality quality,
                                                 bool useIPTCStatusForVersionName, bool isPreview,
                                                 const std::optional<std::string>& variantUuid) {
  const std::string uuid = variantUuid.value_or(version.uuid());
  const auto imagePK = run.existingId(master.uuid(), "ZIMAGE");
  if (!imagePK) {
    logError(
        "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because the masterEntity doesn't "
        "exist for this variant");
    return std::nullopt;
  }
  auto* ahead = run.rowsAhead.get();
  // Prepared rows belong to the version's regular variant only: they hold its develop settings, so
  // a variant under a given uuid may not use them. The preset name and keyword uuids found while
  // preparing are passed on to buildKeywordString, which then need not ask the reader again.
  const bool prepared = !variantUuid && ahead && ahead->variantOf == &version && ahead->variant;
  const std::string keywordsText =
      buildKeywordString(run, version, quality, isPreview, nullptr, prepared ? &ahead->variant->presetName : nullptr,
                         prepared && ahead->variant->keywordUuids ? &*ahead->variant->keywordUuids : nullptr);
  if (auto known = run.existing(uuid, "ZVARIANT")) return known;
  const auto variantEntity = run.make(uuid, "ZVARIANT");
  if (!variantEntity) {
    logError("Failed to generate a new entity of type 'Variant'");
    return std::nullopt;
  }
  // Prepared rows are written where they are: three layers of 120 values are not moved again.
  std::optional<VariantRowsAhead> made;
  if (variantUuid) {
    made = variantRowsAhead(version, master, run.metaContainer(master), run.metaContainer(version), false,
                            useIPTCStatusForVersionName, isPreview);
  } else if (ahead && ahead->variantOf == &version) {
    // An error from preparing belongs to this variant and is thrown where the rows are needed.
    // Clearing `variantOf` afterwards keeps the rows from being taken twice, which matters because
    // their keys are filled in place and the list of missing models is moved out of them.
    if (ahead->variantError) std::rethrow_exception(ahead->variantError);
    ahead->variantOf = nullptr;
  } else {
    made = variantRowsAhead(version, master, run.metaContainer(master), run.metaContainer(version),
                            run.context.shouldTransferDevelopSettings, useIPTCStatusForVersionName, isPreview,
                            &run.context);
  }
  VariantRowsAhead& rows = made ? *made : *ahead->variant;
  // A name is looked up only when there is something to report and preparing did not supply one.
  // If the coordinator does not know the uuid, the shortfall is recorded without a name.
  if (!rows.shortfallName && !rows.modelsMissing.empty())
    if (const auto known = run.coordinator.version(uuid)) rows.shortfallName = lossItemName(*known, run.coordinator);
  run.context.recordModelShortfall(uuid, std::move(rows.modelsMissing), rows.shortfallName);
  const auto& settings = rows.settings;

  std::map<std::int64_t, std::int64_t> layers;
  LayerInserts inserts(run.db, run.context, rows.metadata, keywordsText);
  const std::int64_t kinds[] = {entity::defaultLayer, entity::adjustmentLayer, entity::combinedLayer};
  for (std::size_t i = 0; i < 3; ++i) {
    // Layers and their metadata rows are found through their variant: their keys are only counted.
    const std::int64_t metadataPK = run.generator.nextKey("ZVARIANTMETADATA");
    // Both keys are drawn before either row is written, because the rows point at each other: the
    // metadata row names its layer and the layer names its metadata row.
    const std::int64_t layerPK = run.generator.nextKey("ZVARIANTLAYER");
    // A layer whose metadata row is missing would show an image without its metadata: the variant
    // fails with it.
    try {
      inserts.insertMetadata(metadataPK, layerPK);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write variantMetadata in CaptureOne->doExport->getAndInsertImage because of "
                           "error ") +
               error.what());
      return std::nullopt;
    }
    try {
      inserts.insertLayer(rows.layers[i], layerPK, metadataPK, variantEntity->id_local);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write variantLayer info in CaptureOne->doExport->getAndInsertImage because of "
                           "error ") +
               error.what());
      return std::nullopt;
    }
    layers[kinds[i]] = layerPK;
  }

  // A style made from the version's preset is applied as a style layer of its own.
  if (const auto style = isPreview || variantUuid ? std::nullopt : appliedStyle(run, version)) {
    const std::int64_t metadataPK = run.generator.nextKey("ZVARIANTMETADATA");
    const std::int64_t layerPK = run.generator.nextKey("ZVARIANTLAYER");
    // This uses the metadata row still bound from the three layers above, with new keys only. The
    // inserts of the style layer have no handler of their own: an exception goes up to run, which
    // fails the task.
    inserts.insertMetadata(metadataPK, layerPK);
    ZVARIANTLAYER layer;
    layer.Z_ENT = entity::styleLayer;
    layer.Z_PK = layerPK;
    layer.ZMETADATA = metadataPK;
    layer.ZVARIANT = variantEntity->id_local;
    layer.ZCOLORCORRECTIONS = std::string();
    layer.ZNAME = style->second;
    layer.ZSTYLESOURCE = "Styles";
    layer.ZSTYLEUUID = style->first;
    layer.ZGRADATIONCURVE = settings.rgbCurve;
    layer.ZGRADATIONCURVERED = settings.redCurve;
    layer.ZGRADATIONCURVEGREEN = settings.greenCurve;
    layer.ZGRADATIONCURVEBLUE = settings.blueCurve;
    layer.ZGRADATIONCURVEY = settings.lumaCurve;
    if (settings.hasColorBalance) {
      layer.ZCOLORBALANCE = settings.colorBalance;
      layer.ZCOLORBALANCESHADOW = settings.colorBalanceShadow;
      layer.ZCOLORBALANCEMIDTONE = settings.colorBalanceMidtone;
      layer.ZCOLORBALANCEHIGHLIGHT = settings.colorBalanceHighlight;
    }
    run.context.noteWrittenKind(ZVARIANTLAYER::tableName, layer.Z_ENT);
    layer.insert(run.db);
  }

  // Variants of an image are numbered 127 apart, the first 127.
  const std::int64_t n = ++run.context.variantsOfImage[*imagePK];
  ZVARIANT row;
  row.Z_ENT = entity::variant;
  row.Z_PK = variantEntity->id_local;
  row.ZINDEX = 127 * n;
  row.ZVARIANTUUID = uuid;
  row.ZADJUSTMENTLAYER = layers[entity::adjustmentLayer];
  row.ZCOMBINEDSETTINGS = layers[entity::combinedLayer];
  row.ZDEFAULTLAYER = layers[entity::defaultLayer];
  row.ZIMAGE = *imagePK;
  row.ZISMODIFIED = true;
  // The canvas is the master's size.
  const auto width = master.fileWidth();
  const auto height = master.fileHeight();
  // Both sides must be known, otherwise the fixed size is written. A master of 6000 by 4000 gives
  // "6000.0;4000.0".
  row.ZCANVASSIZE = width && height ? shortestDecimal(*width) + ";" + shortestDecimal(*height) : "800.0;600.0";
  row.ZPROCESSINGENGINE = 1300;
  row.ZPRODUCTID = rows.productID;
  try {
    captureone_tasks::insertBound(run.db, row);
  } catch (const std::exception& error) {
    logError(std::string("Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because of error ") +
             error.what());
    return std::nullopt;
  }
  // Noted only once the variant row is in. A master the registry does not know has no rank and
  // gets no entry, so whoever looks here must expect to find nothing.
  if (const auto rank = run.context.imageKeys.rank(master.uuid()))
    run.context.imageRankOfVariant[variantEntity->id_local] = *rank;
  return variantEntity;
}

// The counterpart of getAndInsertVariant for videos, with a default and a combined layer but no
// adjustment layer: the column for that one stays null, as does the product id. Develop settings,
// models and styles play no part. The image row must have been written before.
std::optional<GenericEntity> getAndInsertVideoVariant(CaptureOneTaskRun& run, const VideoVersionDefinition& version,
                                                      const VideoMasterDefinition& video) {
  const auto image = run.existing(video.uuid(), "ZIMAGE");
  if (!image) {
    logError(
        "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because the masterEntity doesn't "
        "exist for this variant");
    return std::nullopt;
  }
  // Readers keep a video's keywords with its master or with its version: its own variant takes both.
  // A copy's title, caption and keywords are its own, as in the catalogs that make copies of videos.
  const bool copy = !version.isMasterVersion();
  const std::string keywordsText =
      buildKeywordString(run, version, AdjustmentConversionQuality::exact, false, copy ? nullptr : &video);
  if (auto known = run.existing(version.uuid(), "ZVARIANT")) return known;
  const auto variantEntity = run.make(version.uuid(), "ZVARIANT");
  if (!variantEntity) {
    logError("Failed to generate a new entity of type 'Variant'");
    return std::nullopt;
  }
  const PhotoDefinition& textsOf = copy ? static_cast<const PhotoDefinition&>(version) : video;
  std::map<std::int64_t, std::int64_t> layers;
  for (const std::int64_t kind : {entity::defaultLayer, entity::combinedLayer}) {
    const std::int64_t metadataPK = run.generator.nextKey("ZVARIANTMETADATA");
    const std::int64_t layerPK = run.generator.nextKey("ZVARIANTLAYER");
    // The row is built anew for each layer. The reader's metadata and colour tag come from the
    // version in any case; the container that fills the gaps is the version's own for a copy and
    // the video's otherwise.
    auto metadata = metadataRowAhead(version, run.metaContainer(textsOf), version.versionName(),
                                     ownVersionName(version.versionName(), video, video.originalFileName()),
                                     version.colorTag(), false);
    // The clip's container holds its own version's stars: a copy keeps its own, also none.
    if (const auto own = version.metadata(); own && copy) metadata.ZBASIC_RATING = own->starRating();
    try {
      run.context.noteWrittenKind(ZVARIANTMETADATA::tableName, metadata.Z_ENT);
      insertLayerMetadata(run.db, metadata, metadataPK, layerPK, keywordsText);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write variantMetadata in CaptureOne->doExport->getAndInsertImage because of "
                           "error ") +
               error.what());
      return std::nullopt;
    }
    ZVARIANTLAYER layer;
    layer.Z_ENT = kind;
    layer.Z_PK = layerPK;
    layer.ZMETADATA = metadataPK;
    layer.ZVARIANT = variantEntity->id_local;
    layer.ZCOLORCORRECTIONS = std::string();
    // Both layers get the version's rotation, unlike for photos, where the default layer prefers
    // the master's orientation.
    layer.ZROTATION = static_cast<double>(version.rotation().value_or(0));
    try {
      run.context.noteWrittenKind(ZVARIANTLAYER::tableName, layer.Z_ENT);
      layer.insert(run.db);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write variantLayer info in CaptureOne->doExport->getAndInsertImage because of "
                           "error ") +
               error.what());
      return std::nullopt;
    }
    layers[kind] = layerPK;
  }
  const std::int64_t n = ++run.context.variantsOfImage[image->id_local];
  ZVARIANT row;
  row.Z_ENT = entity::variant;
  row.Z_PK = variantEntity->id_local;
  row.ZINDEX = 127 * n;
  row.ZVARIANTUUID = version.uuid();
  row.ZCOMBINEDSETTINGS = layers[entity::combinedLayer];
  row.ZDEFAULTLAYER = layers[entity::defaultLayer];
  row.ZIMAGE = image->id_local;
  row.ZISMODIFIED = true;
  const auto width = video.fileWidth();
  const auto height = video.fileHeight();
  row.ZCANVASSIZE = width && height ? shortestDecimal(*width) + ";" + shortestDecimal(*height) : "800.0;600.0";
  row.ZPROCESSINGENGINE = 1300;
  try {
    row.insert(run.db);
  } catch (const std::exception& error) {
    logError(std::string("Failed to write Variant info in CaptureOne->doExport->getAndInsertVideo because of error ") +
             error.what());
    return std::nullopt;
  }
  return variantEntity;
}

}  // namespace captureone_tasks
}  // namespace tremoline::kit
