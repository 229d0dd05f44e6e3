// Change detection of the Photos reader from the Core Data persistent history of the store: ACHANGE
// holds one row per changed object (0 inserted, 1 updated, 2 deleted), ATRANSACTION one row per
// transaction with its time. Entity numbers are the library's own; the date is the bound argument.

#include <algorithm>
#include <chrono>
#include <set>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/imaging_format.h"
#include "kit/metadata/metadata_types.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_quick_fingerprint.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {
// Gives the bound in reference seconds, the scale the queries compare ZTIMESTAMP and
// ZMODIFICATIONDATE with. Every bound date here goes through it, so all answers for one date share
// the same cut.
double referenceSeconds(CatalogHelperChangeComparable::Date date) { return metaDateToReferenceSeconds(date); }

// LEFT JOIN keeps the history row of an asset that is gone; its za columns are then null, while
// the ac columns still hold what deletedMasters reads. A row without a transaction drops out
// anyway, since a null ZTIMESTAMP is not greater than the bound. The text ends in a newline so
// that a WHERE clause can follow directly.
const char* const kAssetChanges =
    "    FROM ACHANGE ac\n    LEFT JOIN ZASSET za ON za.Z_PK = ac.ZENTITYPK\n    LEFT JOIN ATRANSACTION at ON at.Z_PK "
    "= "
    "ac.ZTRANSACTIONID\n";
// The same joins as the description and attribute counts write them, one blank further in.
const char* const kAssetChangesIndented =
    "     FROM ACHANGE ac\n     LEFT JOIN ZASSET za ON za.Z_PK = ac.ZENTITYPK\n     LEFT JOIN ATRANSACTION at ON "
    "at.Z_PK = ac.ZTRANSACTIONID\n";
// Opens with a blank instead of a newline, so it is appended straight to the select list. The
// album join only supplies za columns and filters nothing, which lets modifiedAlbums use the same
// text for asset rows.
const char* const kAlbumChanges =
    " from ACHANGE ac\n    LEFT JOIN ZGENERICALBUM za ON za.Z_PK = ac.ZENTITYPK\n    LEFT JOIN ATRANSACTION at ON "
    "at.Z_PK = ac.ZTRANSACTIONID\n";
}  // namespace

CatalogChangeDetectionCapability NewApplePhotosCatalogHelper::changeDetectionCapabilities() const {
  return CatalogChangeDetectionCapability{191};
}

// Null means that no fingerprint could be taken: the library is not open, computeInfo has no
// answer, or reading failed. Nothing derived from std::exception leaves this method, so callers
// have to test the pointer.
std::shared_ptr<CatalogQuickFingerprint> NewApplePhotosCatalogHelper::fingerPrint() {
  if (!dbQueue()) return nullptr;
  try {
    const auto info = computeInfo();
    if (!info) return nullptr;
    const auto folders = dbQueue()->read([&](Database& db) {
      std::set<std::string> uuids;
      // The set counts distinct uuids: two rows with one uuid count once and a row with a null
      // uuid does not count. The entity number is bound because it differs between libraries.
      db.forEachRow("select ZUUID as uuid from ZGENERICALBUM\nWHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0",
                    {entityNumber(pk_, NewApplePhotosEntity::Folder)}, [&](const Row& row) {
                      if (const auto* uuid = row.value("uuid").text()) uuids.insert(*uuid);
                    });
      return static_cast<std::int64_t>(uuids.size());
    });
    // A missing photo or video count becomes a default count, so a library that reports only one
    // of the two still gets a fingerprint.
    const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
    const auto videos = info->videoCount.value_or(CatalogVideoCount{});
    return std::make_shared<CatalogQuickFingerprint>(
        std::chrono::system_clock::now(), photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
        videos.versionCount, info->albumCount, 0, folders, std::nullopt, std::nullopt);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Cannot take a fingerprint of the Apple Photos catalog '" + getCatalogName() +
                                            "' : " + error.what());
    return nullptr;
  }
}

// Call this before the queries. With an open queue it does nothing, so repeated calls cost
// nothing. Without one, needsSync and hasModifiedStructure throw failedToAccessHistory and the
// list methods answer nullopt, whereas a failed load is reported here as failedToLoadTheCatalog.
void NewApplePhotosCatalogHelper::loadForChangeDetection() {
  if (dbQueue()) return;
  if (!load(CatalogLoadingHint::failable))
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToLoadTheCatalog);
}

// Counts the history rows after the date, one query per kind of object, and asks for a sync as
// soon as one counting query is above zero. A library that cannot be read raises an error and is
// never reported as unchanged. The fingerprint is ignored.
NeedSyncResult NewApplePhotosCatalogHelper::needsSync(Date since, const FingerprintPtr&) {
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to open the Apple Photos database.");
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  const double date = referenceSeconds(since);
  // One count over the history. Each text must hold exactly one placeholder, because only the date
  // is bound. With counts false the query still runs, but its number goes to the log and not into
  // the answer.
  struct CountQuery {
    std::string text;
    bool counts;
    const char* logPrefix;
  };
  // Entity numbers are written into the text, which leaves the date as the sole argument. DISTINCT
  // affects only the logged number: three changes of one asset log 1, and both 1 and 3 would ask
  // for a sync.
  const std::vector<CountQuery> queries{
      {"    SELECT COUNT(DISTINCT za.ZUUID) as count\n" + std::string(kAssetChanges) + "    WHERE ac.ZENTITY = " +
           entity(NewApplePhotosEntity::Asset) + "\n    AND at.ZTIMESTAMP > ? AND ac.ZCOLUMNS IS NULL",
       true, " > Events on masters: "},
      {"     SELECT COUNT(DISTINCT ac.Z_PK) as count\n     FROM ACHANGE ac\n     LEFT JOIN ATRANSACTION at ON at.Z_PK "
       "= "
       "ac.ZTRANSACTIONID\n     WHERE ac.ZENTITY = " +
           entity(NewApplePhotosEntity::UnmanagedAdjustment) + "\n     AND at.ZTIMESTAMP > ?",
       true, " > Events on image adjustments: "},
      {"    SELECT count(*) as count" + std::string(kAlbumChanges) +
           "    WHERE at.ZTIMESTAMP > ?\n    AND ac.ZENTITY IN (" + entity(NewApplePhotosEntity::Album) + "," +
           entity(NewApplePhotosEntity::AlbumList) + "," + entity(NewApplePhotosEntity::Folder) + ")",
       true, " > Events on albums and folders: "},
      {"     SELECT COUNT(DISTINCT za.ZUUID) as count\n" + std::string(kAssetChangesIndented) +
           "     WHERE at.ZTIMESTAMP > ?\n     AND ac.ZENTITY = " + entity(NewApplePhotosEntity::AssetDescription),
       true, " > Events on asset description: "},
      {"     SELECT COUNT(DISTINCT ac.ZENTITYPK) as count\n     FROM ACHANGE ac\n     LEFT JOIN ATRANSACTION at ON "
       "at.Z_PK = ac.ZTRANSACTIONID\n     WHERE ac.ZENTITY = " +
           entity(NewApplePhotosEntity::Keyword) + "\n     AND at.ZTIMESTAMP > ?",
       true, " > Events on asset keywords: "},
      // Attribute rows and faces change as Photos analyses the library: they are no reason to sync.
      {"     SELECT COUNT(DISTINCT za.ZUUID) as count\n" + std::string(kAssetChangesIndented) +
           "     WHERE at.ZTIMESTAMP > ?\n     AND ac.ZENTITY = " +
           entity(NewApplePhotosEntity::AdditionalAssetAttributes),
       false, " > Events on asset attributes (not used): "},
      {"     SELECT COUNT(DISTINCT ac.ZENTITYPK) as count\n     FROM ACHANGE ac\n     LEFT JOIN ATRANSACTION at ON "
       "at.Z_PK = ac.ZTRANSACTIONID\n     WHERE (ac.ZENTITY = " +
           entity(NewApplePhotosEntity::Person) + " OR ac.ZENTITY = " + entity(NewApplePhotosEntity::DetectedFace) +
           ")\n     AND at.ZTIMESTAMP > ?\n     AND at.ZAUTHORTS != 6",
       false, " > Events on asset faces (not used): "},
  };
  TREMOLINE_KIT_LOG(LogLevel::debug,
                    "Checking the changes in Apple Photos database for date " + core::formatShortest(date) + "...");
  try {
    const bool changed = dbQueue()->read([&](Database& db) {
      bool flag = false;
      // Runs through all queries even after a hit, so that the log shows every count. Counts of 0,
      // 0, 2, 0, 0, 7, 3 require a sync because of the 2; 0, 0, 0, 0, 0, 7, 3 do not, since the
      // last two queries are not counted.
      for (const auto& query : queries) {
        const auto value = db.fetchValue<std::int64_t>(query.text, {date});
        if (!value) continue;
        TREMOLINE_KIT_LOG(LogLevel::debug, query.logPrefix + std::to_string(*value));
        if (query.counts && *value > 0) flag = true;
      }
      return flag;
    });
    return changed ? NeedSyncResult::required() : NeedSyncResult::notRequired();
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the need for sync for the Apple Photos catalog '" +
                                            getCatalogName() + "': " + error.what());
    // Callers get the same error for a failed query as for a closed library; the cause is kept
    // only in the log.
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
}

// Runs a query whose single placeholder is the date and gathers the distinct values of one column.
// Nullopt means the answer is unknown, an empty set means nothing matched; callers have to keep
// the two apart.
std::optional<std::set<std::string>> NewApplePhotosCatalogHelper::collectUUIDs(const std::string& column,
                                                                               const std::string& query, Date since) {
  if (!dbQueue()) return std::nullopt;
  std::set<std::string> found;
  try {
    dbQueue()->read([&](Database& db) {
      db.forEachRow(query, {referenceSeconds(since)}, [&](const Row& row) {
        // Only text and blob values are taken, a blob byte for byte. Nulls and numbers are skipped
        // without notice, so a query for a numeric column has to cast it to text, as
        // modifiedAlbums does.
        const auto& value = row.value(column);
        if (const auto* text = value.text())
          found.insert(*text);
        else if (const auto* blob = value.blob())
          found.insert(std::string(blob->begin(), blob->end()));
      });
    });
  } catch (const std::exception& error) {
    // A part of the answer would read as "only these changed".
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while collecting the list of UUIDs from column `" + column +
                                            "` for query " + query + ": " + error.what());
    return std::nullopt;
  }
  return found;
}

namespace {
// Passes an unknown answer on as nullopt; an empty set becomes an exact answer with no ids in it.
std::optional<ChangedEntities> exactly(const std::optional<std::set<std::string>>& ids) {
  if (!ids) return std::nullopt;
  return ChangedEntities::exact(*ids);
}
}  // namespace

// The uuid comes from the live ZASSET row. An asset that was added and deleted again after the
// date has no such row, so its uuid is null and collectUUIDs leaves it out.
std::optional<std::set<std::string>> NewApplePhotosCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  return collectUUIDs("uuid",
                      "    SELECT DISTINCT za.ZUUID as uuid\n" + std::string(kAssetChanges) +
                          "    WHERE (ac.ZCHANGETYPE = 0 AND ac.ZENTITY = " + entity(NewApplePhotosEntity::Asset) +
                          ")\n    AND at.ZTIMESTAMP > ?",
                      since);
}

// The deleted asset has no ZASSET row left to name it, so the uuid is read from the tombstone
// column of the history row. Reading za.ZUUID here would give nulls.
std::optional<ChangedEntities> NewApplePhotosCatalogHelper::deletedMasters(Date since, const FingerprintPtr&) {
  return exactly(collectUUIDs("uuid",
                              "    SELECT DISTINCT ac.ZTOMBSTONE2 as uuid\n" + std::string(kAssetChanges) +
                                  "    WHERE (ac.ZCHANGETYPE = 2 AND ac.ZENTITY = " +
                                  entity(NewApplePhotosEntity::Asset) + ")\n    AND at.ZTIMESTAMP > ?",
                              since));
}

// Uses the modification date on the asset itself instead of the history. Hence deleted assets
// cannot appear, and a newly added one appears here as well as in addedMasters when its
// modification date is after the bound.
std::optional<std::set<std::string>> NewApplePhotosCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                              const FingerprintPtr&) {
  return collectUUIDs(
      "uuid", "    SELECT DISTINCT za.ZUUID as uuid\n    FROM ZASSET za\n    WHERE za.ZMODIFICATIONDATE > ?", since);
}

// With the timestamp in the select list, DISTINCT can return one uuid several times; the set in
// collectUUIDs merges them. Only the Album entity is asked for, not folders or album lists.
std::optional<ChangedEntities> NewApplePhotosCatalogHelper::addedAlbums(Date since, const FingerprintPtr&) {
  return exactly(collectUUIDs("uuid",
                              "    SELECT DISTINCT za.ZUUID as uuid, at.ZTIMESTAMP\n    FROM ACHANGE ac\n    LEFT JOIN "
                              "ZGENERICALBUM za ON za.Z_PK = ac.ZENTITYPK\n    LEFT JOIN ATRANSACTION at ON at.Z_PK = "
                              "ac.ZTRANSACTIONID\n    WHERE (ac.ZCHANGETYPE = 0 AND ac.ZENTITY = " +
                                  entity(NewApplePhotosEntity::Album) + ")\n    AND at.ZTIMESTAMP > ?;",
                              since));
}

// Lists updated albums only if at least one transaction after the date updated both an album and
// an asset. Album transactions {41, 57} and asset transactions {57, 60} share 57, so every album
// updated since the date is listed, including those of 41. With {41} and {60} the answer is
// nullopt, as it is when no album was updated or a query failed.
std::optional<ChangedEntities> NewApplePhotosCatalogHelper::modifiedAlbums(Date since, const FingerprintPtr&) {
  // The cast is needed because collectUUIDs ignores numbers; without it both sets would be empty
  // and nothing would ever be shared.
  const auto transactions = [&](NewApplePhotosEntity name) {
    return collectUUIDs("tid",
                        "    SELECT DISTINCT cast(ac.ZTRANSACTIONID as text) as tid" + std::string(kAlbumChanges) +
                            "    WHERE (ac.ZCHANGETYPE = 1 AND ac.ZENTITY = " + entity(name) +
                            ")\n    AND at.ZTIMESTAMP > ?",
                        since);
  };
  const auto albums = transactions(NewApplePhotosEntity::Album);
  if (!albums) return std::nullopt;
  const auto assets = transactions(NewApplePhotosEntity::Asset);
  if (!assets) return std::nullopt;
  const bool shared =
      std::any_of(albums->begin(), albums->end(), [&](const auto& id) { return assets->count(id) > 0; });
  if (!shared) return std::nullopt;
  return exactly(collectUUIDs("uuid",
                              "    SELECT DISTINCT za.ZUUID as uuid" + std::string(kAlbumChanges) +
                                  "    WHERE (ac.ZCHANGETYPE = 1 AND ac.ZENTITY = " +
                                  entity(NewApplePhotosEntity::Album) + ")\n    AND at.ZTIMESTAMP > ?",
                              since));
}

// As with deletedMasters, the uuid has to come from the tombstone, because the album row is gone.
std::optional<ChangedEntities> NewApplePhotosCatalogHelper::deletedAlbums(Date since, const FingerprintPtr&) {
  return exactly(collectUUIDs("uuid",
                              "    SELECT DISTINCT ac.ZTOMBSTONE2 as uuid" + std::string(kAlbumChanges) +
                                  "    WHERE (ac.ZCHANGETYPE = 2 AND ac.ZENTITY = " +
                                  entity(NewApplePhotosEntity::Album) + ")\n    AND at.ZTIMESTAMP > ?",
                              since));
}

// Repeats the album and folder count of needsSync for every change type. Deletions count too, as
// count(*) does not need a matching album row. An empty result reads as no change, while a failure
// throws, so false is only returned after a query that ran.
bool NewApplePhotosCatalogHelper::hasModifiedStructure(Date since, const FingerprintPtr&) {
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to open the main Photos database.");
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  try {
    return dbQueue()->read([&](Database& db) {
      return db.fetchValue<std::int64_t>(
                   "    SELECT count(*) as count" + std::string(kAlbumChanges) +
                       "    WHERE at.ZTIMESTAMP > ?\n    AND ac.ZENTITY IN (" + entity(NewApplePhotosEntity::Album) +
                       "," + entity(NewApplePhotosEntity::AlbumList) + "," + entity(NewApplePhotosEntity::Folder) + ")",
                   {referenceSeconds(since)})
                 .value_or(0) > 0;
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the change in structure for the Apple Photos catalog '" +
                                            getCatalogName() + "': " + error.what());
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
}

}  // namespace tremoline::kit
