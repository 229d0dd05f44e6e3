// Change detection of the Luminar reader: a quick fingerprint and the change questions, by SQL.

#include <algorithm>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

// The maxima are of the tables whose identifiers the later questions compare with: the states'
// own identifiers, and the last edit joined on the image the attributes belong to.
constexpr const char* kFingerprintQuery =
    "SELECT (select MAX(_id_int_64) FROM images) as maxImageId, (select MAX(_id_int_64) from filters) as "
    "maxFilterId, (select count(*) from images where marked_to_delete_bool = 0) as imageCount, (select count(*) "
    "from image_user_attributes where trash_bool = 1) as deletedImageCount, (select count(*) from filters where "
    "marked_to_delete_bool = 0) as filterCount, (select count(*) from filters where marked_to_delete_bool = 1) as "
    "deletedFilterCount, (select MAX(import_date_int_64) from images) as maxImportDate, (select "
    "MAX(MAX(modification_date_int_64),MAX(edit_date_int_64)) FROM images left join image_user_attributes on "
    "images._id_int_64 = image_user_attributes._out_id_int_64) as maxModificationDate, (select MAX(_id_int_64) "
    "from img_history_states) as maxStateId";
// Each name must match an alias in the fingerprint query, since the values are read from its row
// by name. The later questions look counters up by these same names.
constexpr const char* kCounters[] = {"maxImageId",  "imageCount",        "filterCount",
                                     "maxFilterId", "maxImportDate",     "maxModificationDate",
                                     "maxStateId",  "deletedImageCount", "deletedFilterCount"};
constexpr const char* kAddedImages = "select guid_wide_ch as uuid from images where import_date_int_64 > ?";
// The condition tests columns of the joined table, so an image without attributes, whose joined
// columns are NULL, drops out despite the outer join. The edited images below work the same way.
constexpr const char* kTrashedImages =
    "SELECT guid_wide_ch as uuid from images ma LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = "
    "ma._id_int_64 WHERE iua.trash_bool = 1 AND iua._trashed_date_int_64 > ?";
constexpr const char* kEditedImages =
    "SELECT guid_wide_ch as uuid from images ma LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = "
    "ma._id_int_64 WHERE iua.edit_date_int_64 > ?";
// Selects the numeric identifier under the alias uuid, so that collectIds can read every query
// here through the same column name.
constexpr const char* kNewAlbums =
    "SELECT _id_int_64 as uuid FROM filters WHERE _id_int_64 > ? AND marked_to_delete_bool = 0 and library_order > 0";
// States are compared by identifier, not by date, so the bound value is the highest state
// identifier of the earlier fingerprint. One image can have several newer states, hence the
// distinct.
constexpr const char* kImagesWithNewerStates =
    "SELECT distinct im.guid_wide_ch as uuid from images im LEFT JOIN image_history_state_proxy ip ON "
    "im._id_int_64 = ip._image_id_int_64 LEFT JOIN img_history_states ihs ON ihs._id_int_64 = ip._state_id_int_64 "
    "WHERE ihs._id_int_64 > ?";
constexpr const char* kAdditionsCount = "select count(*) as count from images where import_date_int_64 > ?";
constexpr const char* kEditsCount = "select count(*) as count from image_user_attributes where edit_date_int_64 > ?";

// Keeps the fraction of a second: 1500 ms after the epoch gives 1.5. The queries compare with a
// strict greater-than, so a change stamped exactly at the given moment is not reported.
double secondsOf(CatalogHelperChangeComparable::Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

CatalogHelperChangeError noFingerprint() {
  return CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToComputeFingerprint);
}

}  // namespace

// Sorting makes the hash independent of the order in which albums are read. Identifiers 7 and 3,
// with a root album Home and an album Trips under 3, give the text 3|7Home:|Trips:3. Adding,
// removing, renaming or moving an album changes this text; the images inside an album play no
// part. Any change to the layout makes hashes kept from earlier runs differ.
std::string LuminarCatalogHelper::computeAlbumsHash() {
  std::vector<std::string> ids;
  for (const auto& id : albumIds()) ids.push_back(id);
  std::vector<std::string> entries;
  for (const auto& album : albums()) entries.push_back(album->name() + ":" + album->parentUuid().value_or(""));
  std::sort(ids.begin(), ids.end());
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "|" : "") + ids[i];
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "|" : "") + entries[i];
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text);
}

std::shared_ptr<CatalogQuickFingerprint> LuminarCatalogHelper::fingerPrint() {
  const auto info = getInfo();
  // Null tells the callers that the catalog could not be described, and they raise it as a failed
  // fingerprint.
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  auto fingerprint = std::make_shared<CatalogQuickFingerprint>(
      std::chrono::system_clock::now(), photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, 0, 0, computeAlbumsHash(), std::string());
  try {
    read([&](Database& db) {
      const auto row = db.fetchOne(kFingerprintQuery);
      if (!row) return;
      for (const char* name : kCounters) {
        // A counter without a value is left unset instead of stored as zero, so the questions can
        // tell a missing counter from a real one.
        if (const auto value = row->get<std::int64_t>(name)) fingerprint->setCounter(name, value);
      }
    });
  } catch (const std::exception& error) {
    // The counts and the albums hash are already in place, so a failed query costs only the
    // counters and the fingerprint is still returned.
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      std::string("Failed to extract the change counts because of an error:") + error.what());
  }
  return fingerprint;
}

void LuminarCatalogHelper::loadForChangeDetection() {
  // An open database is reused as it is. collectIds opens nothing itself and fails without one, so
  // this has to come before the questions.
  if (dbQueue()) return;
  const bool loaded = load(CatalogLoadingHint::failable);
  if (!loaded) throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToLoadTheCatalog);
}

NeedSyncResult LuminarCatalogHelper::needsSync(Date since, const FingerprintPtr& with) {
  const auto current = fingerPrint();
  if (!current) throw noFingerprint();
  NeedSyncResult result;
  // A difference settles the question at once. Equal fingerprints do not: an edit can leave every
  // count unchanged, so the dates are still checked below, as they are when there is no earlier
  // fingerprint.
  if (with) {
    if (!(*current == *with)) {
      TREMOLINE_KIT_LOG(LogLevel::debug,
                        " > Fingerprint is different.\n    NEW: " + current->asJSON(false).value_or("None") +
                            "\n    OLD: " + with->asJSON(false).value_or("None") + "\n");
      result.needsSync = true;
      return result;
    }
    TREMOLINE_KIT_LOG(LogLevel::debug, " > Fingerprint is the same");
  }
  const double t = secondsOf(since);
  read([&](Database& db) {
    if (const auto added = db.fetchValue<std::int64_t>(kAdditionsCount, {t})) {
      TREMOLINE_KIT_LOG(LogLevel::debug, " > Addition events on masters: " + std::to_string(*added));
      if (*added > 0) {
        result.needsSync = true;
        // Leaves only the lambda and skips the edit count, since one new image is enough for an
        // answer.
        return;
      }
    }
    const auto edited = db.fetchValue<std::int64_t>(kEditsCount, {t});
    if (!edited) return;
    TREMOLINE_KIT_LOG(LogLevel::debug, " > Edit events on masters: " + std::to_string(*edited));
    result.needsSync = *edited > 0;
  });
  return result;
}

// Runs one of the queries with a single bound value and gathers the named column as text. Integers
// become decimal text, so album identifiers come out as strings like image ones; a value of any
// other kind is skipped. The set drops duplicates.
std::set<std::string> LuminarCatalogHelper::collectIds(const char* column, const char* sql,
                                                       const DatabaseValue& bound) {
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to open the database.");
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  TREMOLINE_KIT_LOG(LogLevel::debug, std::string("collecting IDs for query ") + sql);
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(sql, {bound}, [&](const Row& row) {
        const auto& value = row.value(std::string_view(column));
        if (const auto* text = value.text()) {
          ids.insert(*text);
        } else if (const auto* integer = value.integer()) {
          ids.insert(std::to_string(*integer));
        }
      });
    });
  } catch (const std::exception& error) {
    // Half a list would read as the whole answer: the question goes unanswered instead.
    TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Error while collecting the list of IDs from column `") + column +
                                            "` for query " + sql + ": " + error.what());
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  return ids;
}

std::optional<std::set<std::string>> LuminarCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  return collectIds("uuid", kAddedImages, secondsOf(since));
}

std::optional<ChangedEntities> LuminarCatalogHelper::deletedMasters(Date since, const FingerprintPtr& with) {
  const auto current = fingerPrint();
  if (!current || !with) throw noFingerprint();
  auto trashed = collectIds("uuid", kTrashedImages, secondsOf(since));
  // Images still in the trash can be named, so the answer is exact. The checks below serve for
  // rows that are no longer there to be listed.
  if (!trashed.empty()) return ChangedEntities::exact(std::move(trashed));
  // With 100 versions before and 98 now, something has gone, but nothing in the catalog tells
  // which.
  if (current->versionCount < with->versionCount) return ChangedEntities::someUnknown();
  if (current->versionCount > with->versionCount) return ChangedEntities::exact({});
  // With equal counts, a higher top identifier means one image came and another went: 100 images
  // before and now, but a maximum that rose from 100 to 101, gives an unknown deletion.
  const auto now = current->counter("maxImageId").value_or(0);
  if (const auto before = with->counter("maxImageId")) {
    return *before < now ? ChangedEntities::someUnknown() : ChangedEntities::exact({});
  }
  return now > 0 ? ChangedEntities::someUnknown() : ChangedEntities::exact({});
}

std::optional<std::set<std::string>> LuminarCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                       const FingerprintPtr& with) {
  const auto current = fingerPrint();
  if (!current || !with) throw noFingerprint();
  // Without the counter the bound is 0, so every image with a positive state identifier counts as
  // modified: too many are reported rather than too few.
  auto newer = collectIds("uuid", kImagesWithNewerStates, with->counter("maxStateId").value_or(0));
  const auto edited = collectIds("uuid", kEditedImages, secondsOf(since));
  // Nothing found by either route is answered with no value, not with an empty set.
  if (newer.empty() && edited.empty()) return std::nullopt;
  newer.insert(edited.begin(), edited.end());
  return newer;
}

std::optional<ChangedEntities> LuminarCatalogHelper::addedAlbums(Date, const FingerprintPtr& with) {
  // Unlike the state counter above, a missing one is refused here: falling back to 0 would report
  // every listed album as new.
  if (!with || !with->counter("maxFilterId")) throw noFingerprint();
  auto ids = collectIds("uuid", kNewAlbums, *with->counter("maxFilterId"));
  if (ids.empty()) return std::nullopt;
  return ChangedEntities::some(std::move(ids));
}

// Compares only the album hashes, so it tells that some album was added, removed, renamed or
// moved, but not which one. The date is not used.
bool LuminarCatalogHelper::hasModifiedStructure(Date, const FingerprintPtr& with) {
  const auto current = fingerPrint();
  if (!current || !with) throw noFingerprint();
  return current->albumsHash != with->albumsHash;
}

std::optional<ChangedEntities> LuminarCatalogHelper::modifiedAlbums(Date since, const FingerprintPtr& with) {
  try {
    // The hash cannot single out the changed album, so all present albums are given as candidates.
    if (hasModifiedStructure(since, with)) return ChangedEntities::some(albumIds());
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<ChangedEntities> LuminarCatalogHelper::deletedAlbums(Date since, const FingerprintPtr& with) {
  try {
    // Deleted albums can no longer be listed, so they are described by the identifiers that
    // remain. An album known earlier as 5 is gone when the present ones are 3 and 7.
    if (hasModifiedStructure(since, with)) return ChangedEntities::notIn(albumIds());
  } catch (const std::exception&) {
  }
  return ChangedEntities::exact({});
}

}  // namespace tremoline::kit
