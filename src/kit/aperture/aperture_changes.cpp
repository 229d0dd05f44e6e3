/*
 * Answers what changed in a library since a date by counting or collecting rows of the change
 * tables in History.apdb and the property tables in Properties.apdb. Each of these questions opens
 * its database anew through `openChangeDatabase`, binds the date once for every placeholder of its
 * SQL, and turns a failure into a CatalogHelperChangeError. The journals name versions by uuid or
 * by model id, so the modified ones are then translated to masters through the library database.
 * `fingerPrint` stands apart: it reads the library's summary and loaded lists, and the questions
 * ignore the fingerprint passed to them.
 */
#include <algorithm>
#include <vector>

#include "core/db/database.h"
#include "core/db/row.h"
#include "core/util/imaging_format.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/loose_row_values.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

namespace {

using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using core::db::StatementArguments;
using platform::LogLevel;
using namespace loose_row;

// SQLite allows some hundreds of bound values per statement at least; longer lists are split.
constexpr std::size_t kIdsPerStatement = 500;

// The date bound is strict: an event stamped exactly at `since` is not reported. The alias `uuid`
// matters, since the collecting methods look the column up by the name they are given.
constexpr const char* kMasterAdditions =
    "    select changeUuid as uuid from RKMasterChange\n    WHERE changeDate > ? AND changeType == 1";
// A deletion is recorded in two forms: type 2, or no type with exactly this mask. The NULL test
// has to be explicit, because in SQL a comparison with NULL is never true. The mask is compared
// whole, so a row with further bits set does not match.
constexpr const char* kMasterDeletions =
    "    select changeUuid as uuid, changeMask from RKMasterChange\n    WHERE changeDate > ? AND (changeType == 2 OR "
    "(changeType IS NULL AND changeMask == 32768))";
// Takes events of every type, so a version with several events since the date would repeat without
// `distinct`.
constexpr const char* kVersionChanges =
    "    select distinct changeUuid as uuid from RKVersionChange\n    WHERE changeDate > ?";
constexpr const char* kVersionDeletions =
    "    select distinct changeUuid as uuid from RKVersionChange\n    WHERE changeDate > ? AND changeType == 2";
constexpr const char* kVersionMasterPairs =
    "    select uuid as versionUuid, masterUuid from RKVersion ve\n    where ve.showInLibrary = 1 AND ve.isInTrash = 0";
constexpr const char* kAlbumAdditions =
    "    select changeUuid as uuid from RKAlbumChange\n    WHERE changeDate > ? AND changeType == 1";
// Same two forms as for masters, but the mask that marks an untyped row differs between the
// tables.
constexpr const char* kAlbumDeletions =
    "    select changeUuid as uuid, changeMask from RKAlbumChange\n    WHERE changeDate > ? AND (changeType == 2 OR "
    "(changeType IS NULL AND changeMask == 1))";
// Reports the album, not the version that entered or left it. An album with twenty such events
// gives twenty rows, which the collecting set reduces to one uuid.
constexpr const char* kAlbumContentChanges =
    "    select albumUuid as uuid, changeMask from RKAlbumVersionChange\n    WHERE changeDate > ? AND changeType IS "
    "NOT "
    "NULL";
constexpr const char* kMasterChangeCount = "    select count(*) as count from RKMasterChange\n    WHERE changeDate > ?";
constexpr const char* kVersionChangeCount =
    "    select count(*) as count from RKVersionChange\n    WHERE changeDate > ?";
constexpr const char* kAdjustmentChangeCount =
    "    select count(*) as count from RKImageAdjustmentChange\n    WHERE changeDate > ?";
// Holds two placeholders for the one date, so it must run with `dates(since, 2)`. A subquery added
// here needs a higher count at both callers, `needsSync` and `hasModifiedStructure`.
constexpr const char* kAlbumChangeCounts =
    "    SELECT\n    (select count(*) from RKAlbumChange WHERE changeDate > ?) as aCount,\n    (select count(*) from "
    "RKAlbumVersionChange WHERE changeDate > ?) as avCount";
// Six placeholders, one per subquery. Callers read the counts by alias, so the order of the
// subqueries is free but the aliases are not.
constexpr const char* kStructureChangeCounts =
    "    SELECT\n    (select count(*) from RKKeywordChange WHERE changeDate > ?) as kCount,\n    (select count(*) from "
    "RKKeywordForVersionChange WHERE changeDate > ?) as kvCount,\n    (select count(*) from RKPlaceForVersionChange "
    "WHERE changeDate > ?) as pCount,\n    (select count(*) from RKFolderChange WHERE changeDate > ?) as fCount,\n    "
    "(select count(*) from RKFaceNameChange WHERE changeDate > ?) as faCount,\n    (select count(*) from "
    "RKDetectedFaceChange WHERE changeDate > ?) as dfaCount";
constexpr const char* kPropertyChangeCounts =
    "    SELECT\n    (select count(*) from RKIptcProperty WHERE modDate > ?) as iptcCount,\n    (select count(*) from "
    "RKExifStringProperty WHERE modDate > ?) as exif1Count,\n    (select count(*) from RKExifNumberProperty WHERE "
    "modDate > ?) as exif2Count,\n    (select count(*) from RKOtherProperty WHERE modDate > ?) as otherCount";
// UNION drops the duplicates between the four tables, so a version with both IPTC and EXIF changes
// comes out once. The ids are those of `modelId` in RKVersion, not uuids, hence the separate
// `mastersForVersionIds`.
constexpr const char* kVersionsWithPropertyChanges =
    "SELECT distinct versionId from RKIptcProperty WHERE modDate > ?\nUNION select distinct versionId from "
    "RKExifStringProperty WHERE modDate > ?\nUNION select distinct versionId from RKExifNumberProperty WHERE modDate > "
    "?\nUNION select distinct versionId from RKOtherProperty WHERE modDate > ?";
// The column has no alias here, so it is collected under `changeUuid` and not `uuid`. Only type 8
// is listed, whereas the count used by `needsSync` takes in every type.
constexpr const char* kAdjustmentChanges =
    "select changeUuid from RKImageAdjustmentChange where changeDate > ? AND changeType = 8";
constexpr const char* kVisibleVersionCount =
    "select count(*) as count from RKVersion ve WHERE ve.isInTrash=0 and ve.showInLibrary=1";
// Unfinished on purpose: the list made by `placeholders` is appended, so the text must end in "in
// ".
constexpr const char* kMastersOfVersionUuids = "    select distinct masterUuid from RKVersion ve\n    where uuid in ";
constexpr const char* kMastersOfVersionIds = "    select distinct masterUuid from RKVersion ve\n    where modelId in ";

// The same instant repeated, as plain numbers that SQLite compares with the stored dates. With a
// count of 4 the four subqueries of the property check each get their own copy; a negative count
// gives no arguments.
StatementArguments dates(CatalogHelperChangeComparable::Date since, int count) {
  const double seconds = CatalogSignature::referenceSeconds(since);
  return StatementArguments(
      std::vector<DatabaseValue>(static_cast<std::size_t>(std::max(count, 0)), DatabaseValue(seconds)));
}

// A count of 3 gives "(?,?,?)". Zero gives an empty "()", which the callers avoid by not running a
// statement for an empty list.
std::string placeholders(std::size_t count) {
  std::string list = "(";
  for (std::size_t i = 0; i < count; ++i) list += i ? ",?" : "?";
  return list + ")";
}

// A count that cannot be read as an integer is taken as 0, that is, as no event.
std::int64_t countOf(const Row& row, std::string_view column) { return integerOf(row, column).value_or(0); }

// Being marked as never returning, it lets a function that must give a value end in a catch block
// without a return. The exception carries only its case, so callers log the cause before calling
// it.
[[noreturn]] void historyFailure() {
  throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
}

}  // namespace

std::unique_ptr<Database> ApertureCatalogHelper::openChangeDatabase(const std::string& fileName) {
  std::unique_ptr<Database> db;
  try {
    // A missing file comes back as null and other failures may throw. Both end in the same check
    // below, so callers get either an open database or an exception, never null.
    db = openSideDatabase(fileName);
  } catch (const std::exception&) {
  }
  if (!db) {
    // Only the two journals are opened here.
    TREMOLINE_KIT_LOG(LogLevel::severe, fileName == "History.apdb"
                                            ? std::string("Failed to open the History.apdb database.")
                                            : "Failed to open the Properties.apdb database.");
    historyFailure();
  }
  return db;
}

std::set<std::string> ApertureCatalogHelper::collectUuids(const std::string& column, const std::string& database,
                                                          const char* sql, Date since, int count) {
  // Opened outside the try block, so a failure to open, already logged there, is not logged a
  // second time as a query error.
  auto db = openChangeDatabase(database);
  std::set<std::string> out;
  try {
    db->forEachRow(sql, dates(since, count), [&](const Row& row) {
      // Values that are not text are skipped, and the set keeps one entry for an object with
      // several events.
      if (const auto* text = valueOf(row, column).text()) out.insert(*text);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while collecting the list of UUIDs from column `" + column +
                                            "` for query " + sql + ": " + error.what());
    historyFailure();
  }
  return out;
}

std::set<std::int64_t> ApertureCatalogHelper::collectIds(const std::string& column, const std::string& database,
                                                         const char* sql, Date since, int count) {
  // The handle lives only for this call: every question reads the database afresh and closes it on
  // return.
  auto db = openChangeDatabase(database);
  std::set<std::int64_t> out;
  try {
    db->forEachRow(sql, dates(since, count), [&](const Row& row) {
      if (const auto id = integerOf(row, column)) out.insert(*id);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while collecting the list of IDs from column `" + column +
                                            "` for query " + sql + ": " + error.what());
    historyFailure();
  }
  return out;
}

// An absent result means the library database is not open or could not be read; an empty set means
// it was read and no master matched.
std::optional<std::set<std::string>> ApertureCatalogHelper::mastersForVersionUuids(const std::set<std::string>& uuids) {
  std::set<std::string> masters;
  try {
    if (!read([&](Database& db) {
          const auto total = SQLiteDatabaseCatalogHelper::fetchInt(db, kVisibleVersionCount);
          // Half the visible versions, rounded down. With 60 visible the half is 30, so 31 uuids
          // take the full pass and 30 the list. If the count is missing or zero the half is 0, and
          // any uuid at all leads to the full pass.
          const std::size_t half = total && *total > 0 ? static_cast<std::size_t>(*total / 2) : 0;
          // Many versions: one pass over all visible ones is cheaper than long lists.
          if (uuids.size() > 50 || half < uuids.size()) {
            db.forEachRow(kVersionMasterPairs, {}, [&](const Row& row) {
              const auto* version = valueOf(row, "versionUuid").text();
              const auto* master = valueOf(row, "masterUuid").text();
              // The filtering is done here against the given set, so the statement binds nothing,
              // however many uuids there are.
              if (version && master && uuids.contains(*version)) masters.insert(*master);
            });
            return;
          }
          // An empty set does get past the test above, as 0 is not greater than 50 and no half is
          // below 0. Without this return the statement would end in "in ()".
          if (uuids.empty()) return;
          StatementArguments arguments;
          for (const auto& uuid : uuids) arguments.append(DatabaseValue(uuid));
          // At most 50 values reach this point, well below `kIdsPerStatement`, so this list needs
          // no splitting.
          db.forEachRow(std::string(kMastersOfVersionUuids) + placeholders(uuids.size()), arguments,
                        [&](const Row& row) {
                          if (const auto* master = valueOf(row, "masterUuid").text()) masters.insert(*master);
                        });
        }))
      return std::nullopt;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the master<->version relationship for catalog '" +
                                            catalogFileName() + "': " + error.what());
    return std::nullopt;
  }
  return masters;
}

std::optional<std::set<std::string>> ApertureCatalogHelper::mastersForVersionIds(const std::set<std::int64_t>& ids) {
  std::set<std::string> masters;
  try {
    if (!read([&](Database& db) {
          // A copy with positions, as the members of a set cannot be addressed by index when
          // cutting it into parts.
          const std::vector<std::int64_t> list(ids.begin(), ids.end());
          // 1200 ids run as three statements of 500, 500 and 200 values; no ids run none. A master
          // whose versions fall into different parts is still kept once by the set.
          for (std::size_t start = 0; start < list.size(); start += kIdsPerStatement) {
            const std::size_t end = std::min(list.size(), start + kIdsPerStatement);
            // Made in place: GCC 12 takes a moved variant for a read of uninitialised memory.
            std::vector<DatabaseValue> values;
            for (std::size_t i = start; i < end; ++i) values.emplace_back(list[i]);
            const StatementArguments arguments(std::move(values));
            db.forEachRow(std::string(kMastersOfVersionIds) + placeholders(end - start), arguments,
                          [&](const Row& row) {
                            if (const auto* master = valueOf(row, "masterUuid").text()) masters.insert(*master);
                          });
          }
        }))
      return std::nullopt;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Error while computing the master<->version(modelId) relationship for catalog '" +
                          catalogFileName() + "': " + error.what());
    return std::nullopt;
  }
  return masters;
}

std::shared_ptr<CatalogQuickFingerprint> ApertureCatalogHelper::fingerPrint() {
  const auto info = getInfo();
  // Without a summary there is no fingerprint, rather than one full of zeros.
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  // The project and folder counts come from the maps filled by the loading pass, so they reflect
  // the last load. The two closing texts are left empty.
  return std::make_shared<CatalogQuickFingerprint>(
      std::chrono::system_clock::now(), photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, static_cast<std::int64_t>(projects_.size()),
      static_cast<std::int64_t>(organizationFolders_.size()), std::string(), std::string());
}

// Asks the cheapest way to an answer: the journal first, ending at the first kind with events, and
// the property tables only when the journal shows none.
NeedSyncResult ApertureCatalogHelper::needsSync(Date since, const FingerprintPtr&) {
  // Never returns normally, since `historyFailure` throws; the code after the catch blocks that
  // call it is not reached on an error.
  const auto failed = [&](const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the need for sync for the Aperture catalog '" +
                                            catalogFileName() + "': " + error.what());
    historyFailure();
  };
  const std::string seconds = core::formatShortest(CatalogSignature::referenceSeconds(since));
  // A count above zero answers; each count read is logged with what it counts.
  const auto logged = [](const char* what, std::int64_t count) {
    TREMOLINE_KIT_LOG(LogLevel::debug, std::string(what) + std::to_string(count));
    return count > 0;
  };
  bool changed = false;
  {
    // The enclosing block closes the journal before the property database is opened.
    auto history = openChangeDatabase("History.apdb");
    TREMOLINE_KIT_LOG(LogLevel::debug, "Checking the history database for date " + seconds + "...");
    try {
      const std::pair<const char*, const char*> counts[] = {
          {kMasterChangeCount, " > Events on masters: "},
          {kVersionChangeCount, " > Events on versions: "},
          {kAdjustmentChangeCount, " > Events on image adjustments: "}};
      for (const auto& [sql, what] : counts) {
        const auto count = history->fetchValue<std::int64_t>(sql, dates(since, 1));
        if (count && logged(what, *count)) return NeedSyncResult::required();
      }
      if (const auto row = history->fetchOne(kAlbumChangeCounts, dates(since, 2))) {
        const bool albums = logged(" > Events on albums: ", countOf(*row, "aCount"));
        // The call stands left of `||` so that the second count is logged even when the first has
        // already decided. Swapping the operands would drop that line from the log.
        if (logged(" > Events on albums content: ", countOf(*row, "avCount")) || albums)
          return NeedSyncResult::required();
      }
      if (const auto row = history->fetchOne(kStructureChangeCounts, dates(since, 6))) {
        const std::pair<const char*, const char*> columns[] = {{"kCount", " > Events on keywords: "},
                                                               {"kvCount", " > Events on keywords associations: "},
                                                               {"pCount", " > Events on places for versions: "},
                                                               {"fCount", " > Events on folders: "},
                                                               {"faCount", " > Events on faces: "},
                                                               {"dfaCount", " > Events on face detections: "}};
        // Runs through all six columns without stopping, again with the call on the left, so the
        // log shows every count and `changed` gathers them.
        for (const auto& [column, what] : columns) changed = logged(what, countOf(*row, column)) || changed;
      }
    } catch (const std::exception& error) {
      failed(error);
    }
  }
  if (changed) return NeedSyncResult::required();
  auto properties = openChangeDatabase("Properties.apdb");
  TREMOLINE_KIT_LOG(LogLevel::debug, "Checking the property database for date " + seconds + "...");
  try {
    const auto row = properties->fetchOne(kPropertyChangeCounts, dates(since, 4));
    // A select of bare counts yields one row even for empty tables, so no row at all is an error
    // and not "nothing changed".
    if (!row) {
      TREMOLINE_KIT_LOG(LogLevel::severe, "Cannot compute thange changes in properties for the Aperture catalog '" +
                                              catalogFileName() + "'");
      historyFailure();
    }
    const std::pair<const char*, const char*> columns[] = {{"iptcCount", " > Events on IPTC: "},
                                                           {"exif1Count", " > Events on EXIF Strings: "},
                                                           {"exif2Count", " > Events on EXIF numbers: "},
                                                           {"otherCount", " > Events on other metadata: "}};
    bool modified = false;
    for (const auto& [column, what] : columns) modified = logged(what, countOf(*row, column)) || modified;
    if (modified) return NeedSyncResult::required();
  } catch (const CatalogHelperChangeError&) {
    // Passes on the failure raised just above for the missing row, which has been logged; the
    // handler below would log it again.
    throw;
  } catch (const std::exception& error) {
    failed(error);
  }
  // Reached only after both databases were read and every count was zero or absent.
  return NeedSyncResult::notRequired();
}

std::optional<std::set<std::string>> ApertureCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  return collectUuids("uuid", "History.apdb", kMasterAdditions, since, 1);
}

std::optional<ChangedEntities> ApertureCatalogHelper::deletedMasters(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(collectUuids("uuid", "History.apdb", kMasterDeletions, since, 1));
}

// Joins three sources: version events and adjustment events of the journal, and property rows
// changed since the date. A master reached by more than one of them appears once.
std::optional<std::set<std::string>> ApertureCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                        const FingerprintPtr&) {
  std::set<std::string> masters;
  const auto add = [&](const std::optional<std::set<std::string>>& part) {
    if (part) masters.insert(part->begin(), part->end());
  };
  add(mastersForVersionUuids(collectUuids("uuid", "History.apdb", kVersionChanges, since, 1)));
  add(mastersForVersionIds(collectIds("versionId", "Properties.apdb", kVersionsWithPropertyChanges, since, 4)));
  // An adjustment change names "<text>:<version uuid>".
  std::set<std::string> adjusted;
  for (const auto& value : collectUuids("changeUuid", "History.apdb", kAdjustmentChanges, since, 1)) {
    // Cuts at the first colon: "a:b" adds "b". A value without a colon names no version in this
    // form and is passed over.
    if (const auto colon = value.find(':'); colon != std::string::npos) adjusted.insert(value.substr(colon + 1));
  }
  add(mastersForVersionUuids(adjusted));
  return masters;
}

// Gives the uuids as the journal has them, without asking the library database which master they
// belonged to.
std::optional<std::set<std::string>> ApertureCatalogHelper::deletedVersions(Date since) {
  return collectUuids("uuid", "History.apdb", kVersionDeletions, since, 1);
}

std::optional<ChangedEntities> ApertureCatalogHelper::addedAlbums(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(collectUuids("uuid", "History.apdb", kAlbumAdditions, since, 1));
}

// Built from the events on album members, not from those on the albums themselves, which
// `addedAlbums` and `deletedAlbums` read.
std::optional<ChangedEntities> ApertureCatalogHelper::modifiedAlbums(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(collectUuids("uuid", "History.apdb", kAlbumContentChanges, since, 1));
}

std::optional<ChangedEntities> ApertureCatalogHelper::deletedAlbums(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(collectUuids("uuid", "History.apdb", kAlbumDeletions, since, 1));
}

// Structure here means albums, their members and folders. A change of keywords alone makes
// `needsSync` ask for a sync but leaves this false.
bool ApertureCatalogHelper::hasModifiedStructure(Date since, const FingerprintPtr&) {
  auto history = openChangeDatabase("History.apdb");
  try {
    if (const auto row = history->fetchOne(kAlbumChangeCounts, dates(since, 2))) {
      if (countOf(*row, "aCount") > 0 || countOf(*row, "avCount") > 0) return true;
    }
    // The statement counts six kinds, of which only `fCount` is used here.
    const auto row = history->fetchOne(kStructureChangeCounts, dates(since, 6));
    return row && countOf(*row, "fCount") > 0;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the change in structure for the Aperture catalog '" +
                                            catalogFileName() + "': " + error.what());
    historyFailure();
  }
}

}  // namespace tremoline::kit
