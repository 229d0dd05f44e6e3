/*
 * Finds out what changed in a Lightroom Classic catalog since an earlier synchronisation, by
 * running SELECT statements on its database. fingerPrint condenses summary counts, structure
 * digests and Lightroom's change counters into one object; handed back later as the previous
 * fingerprint, it supplies the baselines for needsSync and for the album and image queries.
 * Changed images are found by time or by counter and then traced to their masters through
 * masters(). A failure while listing changes is logged and thrown, whereas fingerPrint logs it and
 * goes on with fewer counters.
 */
#include "kit/lightroom/sync/lightroom_change_detection.h"

#include <algorithm>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/util/text_encoding.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using core::db::StatementArguments;
using platform::LogLevel;
namespace keys = lightroom_counter_keys;

// The catalog keeps two clocks: reals in seconds since 2001 (touchTime, dateCreated), and date-time
// texts in local wall-clock time. A change-counter text carries its own offset from UTC
// (localTimeOffsetSecs); an import date is local time of the machine that imported, taken here as the
// current zone.
std::string_view sqlText(LightroomSyncSQLQuery query) {
  switch (query) {
    case LightroomSyncSQLQuery::addedMasterImages:
      // Takes the same moment twice, as the change record and the import must both be recent.
      // Subtracting the offset turns the counter's local text into UTC: 12:00:00 with an offset of
      // 7200 gets the modifier "-7200 seconds" and compares as 10:00:00. The import date has no
      // offset, so there the bound is converted to local time instead. Both sides are whole-second
      // texts, hence >= keeps changes made within the second of the moment. An image without an
      // import row has a null importDate and drops out.
      return "    SELECT cc.image, ai.id_global as uuid, im.id_local, im.importDate from AgLibraryImageChangeCounter "
             "cc\n"
             "                    LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
             "                    left join AgLibraryImportImage imi on ai.id_local = imi.image\n"
             "    left join AgLibraryImport im ON imi.import = im.id_local\n"
             "                    WHERE ai.masterImage IS NULL"
             " AND datetime(cc.changedAtTime, printf('%+d seconds', -coalesce(cc.localTimeOffsetSecs, 0)))"
             " >= datetime(? + 978307200,'unixepoch')"
             " AND datetime(im.importDate) >= datetime(? + 978307200,'unixepoch','localtime')";
    case LightroomSyncSQLQuery::changedVirtualCopies:
      // These ids belong to virtual copies, so they have to pass through masters() before they can
      // name a master.
      return "    SELECT cc.image, ai.id_global as uuid from AgLibraryImageChangeCounter cc\n"
             "    LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
             "    WHERE ai.masterImage IS NOT NULL"
             " AND datetime(cc.changedAtTime, printf('%+d seconds', -coalesce(cc.localTimeOffsetSecs, 0)))"
             " >= datetime(? + 978307200,'unixepoch')";
    case LightroomSyncSQLQuery::developHistorySteps:
      // dateCreated is a real on the same scale as the bound moment, so it is compared directly,
      // without datetime(). An image comes back once per history step; the set in collectIdsFrom
      // removes the repeats.
      return "    SELECT image,ai.id_global as uuid, st.dateCreated from Adobe_libraryImageDevelopHistoryStep st\n"
             "    LEFT JOIN Adobe_images ai on st.image = ai.id_local\n"
             "    WHERE dateCreated > ?";
    case LightroomSyncSQLQuery::changedImagesSinceCounter:
      // The bound value is the highest counter of the previous fingerprint, already accounted for,
      // hence the strict comparison.
      return "SELECT cc.image, ai.id_global as uuid from AgLibraryImageChangeCounter cc\n"
             "LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
             "WHERE changeCounter > ?";
    case LightroomSyncSQLQuery::touchedImages:
      return "    select id_global as uuid from Adobe_images\n    where touchTime > ?";
    case LightroomSyncSQLQuery::developHistoryCount:
      return "    SELECT count(*) from Adobe_libraryImageDevelopHistoryStep\n    WHERE dateCreated > ?";
    case LightroomSyncSQLQuery::touchedImageCount:
      return "    SELECT count(*) from Adobe_images\n    WHERE touchTime > ?";
    case LightroomSyncSQLQuery::maxChangeCounters:
      // Each subselect stands alone, so the statement gives one row even when a table is empty;
      // MAX is then null. The aliases are read back by name through lightroom_counter_keys and
      // must stay equal to those constants.
      return "    SELECT\n"
             "     (select MAX(changeCounter) FROM AgLibraryCollectionChangeCounter)  as collectionChangeCounter,\n"
             "     (select MAX(changeCounter) from AgLibraryCollectionImageChangeCounter) as "
             "collectionImageChangeCounter ,\n"
             "     (select MAX(changeCounter) from AgLibraryImageChangeCounter) as imageChangeCounter ";
    case LightroomSyncSQLQuery::changedCollections:
      // The conditions on co discard the null rows of the outer join, so a change record whose
      // collection no longer exists is not returned.
      return "SELECT distinct cco.collection FROM AgLibraryCollectionChangeCounter cco\n"
             "LEFT OUTER JOIN AgLibraryCollection co ON co.id_local = cco.collection\n"
             "WHERE cco.changeCounter > ?\n"
             "AND co.creationId = 'com.adobe.ag.library.collection' and co.systemOnly = 0";
    case LightroomSyncSQLQuery::changedCollectionImages:
      return "SELECT collection, image, ai.id_global as uuid from AgLibraryCollectionImageChangeCounter\n"
             "LEFT JOIN Adobe_images ai on ai.id_local = image\n"
             "WHERE changeCounter > ?";
    case LightroomSyncSQLQuery::collectionImageCounters:
      // The count and the maximum are kept per collection because a deleted record can lower a
      // count without raising the catalog-wide maximum.
      return "SELECT collection,count(*) as count,max(changeCounter) as max from "
             "AgLibraryCollectionImageChangeCounter\n"
             "GROUP BY collection";
  }
  // Every enumerator returns above; this serves only a value outside the enumeration.
  return "";
}

namespace {

std::string md5Hex(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

// Sorted by canonically normalised form (UTF-8 byte order is code point order), joined with "|".
std::string digestOfList(std::vector<std::string> texts) {
  // Each text is paired with its composed form, which decides the order; the original spelling
  // breaks ties and is what gets hashed. The input order has no influence: {"b", "a"} and {"a",
  // "b"} both hash "a|b".
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(texts.size());
  for (auto& text : texts) keyed.emplace_back(core::composedText(text), std::move(text));
  std::sort(keyed.begin(), keyed.end());
  std::string joined;
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    if (i) joined += '|';
    joined += keyed[i].second;
  }
  return md5Hex(joined);
}

// "Trips" under parent "P1" gives "Trips:P1", and without a parent "Trips:". Moving an item
// therefore changes its label just as renaming it does.
std::string label(const std::pair<std::string, std::optional<std::string>>& item) {
  return item.first + ":" + item.second.value_or("");
}

// The thrown error carries only its case, so the log is the one place where the cause's own text
// is kept. Handlers that end with this call rely on it not returning: otherwise they would fall
// through to a result built from an unfinished read.
[[noreturn]] void historyFailure(const std::string& what, const std::exception& error) {
  TREMOLINE_KIT_LOG(LogLevel::severe, what + ": " + error.what());
  throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
}

// A missing fingerprint, missing counters and an unknown key all come out as nullopt, meaning
// there is no baseline to compare with. Callers must not confuse that with a stored 0, which is a
// valid baseline.
std::optional<std::int64_t> storedCounter(const LightroomChangeDetection::FingerprintPtr& previous,
                                          const std::string& key) {
  if (!previous || !previous->counters || previous->counters->empty()) return std::nullopt;
  const auto found = previous->counters->find(key);
  if (found == previous->counters->end()) return std::nullopt;
  return found->second;
}

}  // namespace

// system_clock counts from 1970, so the offset between the two epochs is taken off: Unix second
// 978307260 becomes 60.0. Fractions of a second are kept, and dates before 2001 come out negative.
double LightroomChangeDetection::referenceSeconds(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - 978307200.0;
}

// Methods that cannot answer without the catalog get the reader here, so that a null pointer
// becomes an error and not an empty result. fingerPrint tests database_ itself, because its counts
// and digests are useful without the counters.
core::db::DatabaseReader& LightroomChangeDetection::open() const {
  if (!database_) {
    TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Failed to open the database."));
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  return *database_;
}

// The first value is digest(ids)|digest(labels) of the albums; the second appends the digests of
// the folder ids and folder labels to it. A difference in the first thus shows in the second too,
// while a folder change alone leaves the first as it was. Earlier fingerprints are compared with
// these texts, so changing their layout makes unchanged catalogs look changed.
std::pair<std::string, std::string> LightroomChangeDetection::digests(const LightroomStructureSnapshot& structure) {
  const std::string albumIds = digestOfList({structure.albumIds.begin(), structure.albumIds.end()});
  std::vector<std::string> albumLabels;
  for (const auto& album : structure.albumLabels) albumLabels.push_back(label(album));
  const std::string albums = albumIds + "|" + digestOfList(std::move(albumLabels));
  std::vector<std::string> folderIds, folderLabels;
  for (const auto& [id, folder] : structure.folders) {
    folderIds.push_back(id);
    folderLabels.push_back(label(folder));
  }
  const std::string whole =
      albums + "|" + digestOfList(std::move(folderIds)) + "|" + digestOfList(std::move(folderLabels));
  return {albums, whole};
}

std::shared_ptr<CatalogQuickFingerprint> LightroomChangeDetection::fingerPrint(
    const std::optional<CatalogInfo>& info, const LightroomStructureSnapshot& structure) const {
  if (!info) return nullptr;
  // Absent photo or video counts are replaced by default-constructed ones, so a partial summary
  // still gives a fingerprint.
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  const auto [albumsHash, structureHash] = digests(structure);
  auto fingerprint = std::make_shared<CatalogQuickFingerprint>(
      std::chrono::system_clock::now(), photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, 0, static_cast<std::int64_t>(structure.folders.size()), albumsHash,
      structureHash);
  // Without a database the fingerprint is returned with no counters; storedCounter later reports
  // these as having no baseline.
  if (!database_) return fingerprint;
  const auto logFailure = [](const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Failed to extract the change counts because of an error:" + std::string(error.what()));
  };
  // The two counter reads have a try block each, so that a failure of one does not cost the
  // counters of the other.
  try {
    database_->read([&](Database& db) {
      const auto row = db.fetchOne(sqlText(LightroomSyncSQLQuery::maxChangeCounters));
      if (!row) return;
      for (const char* column :
           {keys::collectionChangeCounter, keys::collectionImageChangeCounter, keys::imageChangeCounter}) {
        // The same text serves as the column alias in the query and as the key in the fingerprint.
        fingerprint->setCounter(column, row->get<std::int64_t>(std::string_view(column)));
      }
    });
  } catch (const std::exception& error) {
    logFailure(error);
  }
  try {
    database_->read([&](Database& db) {
      db.forEachRow(sqlText(LightroomSyncSQLQuery::collectionImageCounters), {}, [&](const Row& row) {
        const auto collection = row.get<std::int64_t>(std::string_view("collection"));
        // Rows are grouped by collection, so records with a null collection form a group of their
        // own, which has no id to build a key from.
        if (!collection) return;
        const auto id = std::to_string(*collection);
        // Collection 42 is stored under "collectionEventCount_42" and "collectionMaxEvent42"; only
        // the first prefix ends in an underscore. modifiedAlbums builds the same keys, and callers
        // persist them, so the prefixes must not change.
        fingerprint->setCounter(keys::collectionEventCountPrefix + id,
                                row.get<std::int64_t>(std::string_view("count")));
        fingerprint->setCounter(keys::collectionMaxEventPrefix + id, row.get<std::int64_t>(std::string_view("max")));
      });
    });
  } catch (const std::exception& error) {
    logFailure(error);
  }
  return fingerprint;
}

// Works from the cheapest evidence to the dearest. A previous fingerprint that differs settles the
// matter without any query; if it is equal or absent, the develop steps and touched images later
// than `since` are counted.
NeedSyncResult LightroomChangeDetection::needsSync(Date since, const CatalogQuickFingerprint& fresh,
                                                   const FingerprintPtr& previous) const {
  if (previous && !(*previous == fresh)) {
    // The level is tested first because both fingerprints would otherwise be turned into JSON for
    // a message nobody sees.
    if (KespCatalogKitModule::logger()->wouldLog(LogLevel::debug)) {
      // Through the log, never stdout: a library must not mix text into a command's output.
      TREMOLINE_KIT_LOG(LogLevel::debug, " > Fingerprint is different (time difference: " +
                                             std::to_string(fresh.timeInterval(*previous)) +
                                             " seconds). NEW: " + fresh.asJSON(false).value_or("None") +
                                             " OLD: " + previous->asJSON(false).value_or("None"));
    }
    return NeedSyncResult::required();
  }
  if (previous) TREMOLINE_KIT_LOG(LogLevel::debug, std::string(" > Fingerprint is the same"));
  const double moment = referenceSeconds(since);
  // Without the database nothing can be ruled out.
  auto& database = open();
  // Set inside the read callback, whose own return statements leave only the callback and not
  // needsSync.
  bool changed = false;
  try {
    database.read([&](Database& db) {
      const auto steps = db.fetchValue<std::int64_t>(sqlText(LightroomSyncSQLQuery::developHistoryCount), {moment});
      if (steps) {
        TREMOLINE_KIT_LOG(LogLevel::debug, " > Events on versions: " + std::to_string(*steps));
        // One recent develop step is enough, so the count of touched images is then skipped.
        if (*steps > 0) {
          changed = true;
          return;
        }
      }
      const auto touched = db.fetchValue<std::int64_t>(sqlText(LightroomSyncSQLQuery::touchedImageCount), {moment});
      if (!touched) return;
      TREMOLINE_KIT_LOG(LogLevel::debug, " > Events (touch) on versions: " + std::to_string(*touched));
      changed = *touched > 0;
    });
  } catch (const CatalogHelperChangeError&) {
    // An error that already has the right type passes unchanged, without the logging and
    // replacement done by the next handler.
    throw;
  } catch (const std::exception& error) {
    historyFailure("Cannot count the changes of the catalog", error);
  }
  return changed ? NeedSyncResult::required() : NeedSyncResult::notRequired();
}

// With nothing to compare against, the structure counts as modified. The hash covers albums and
// folders, so a change to either is noticed.
bool LightroomChangeDetection::hasModifiedStructure(const CatalogQuickFingerprint& fresh,
                                                    const FingerprintPtr& previous) {
  if (!previous) return true;
  return previous->structureHash != fresh.structureHash;
}

// Digests tell that the albums differ but not which one is gone, so the answer is someUnknown and
// names no ids. An added or renamed album alters the digest as well and gives the same answer;
// nullopt means that count and digest both match.
std::optional<ChangedEntities> LightroomChangeDetection::deletedAlbums(const CatalogQuickFingerprint& fresh,
                                                                       const FingerprintPtr& previous) {
  if (!previous || previous->albumCount != fresh.albumCount || previous->albumsHash != fresh.albumsHash) {
    return ChangedEntities::someUnknown();
  }
  return std::nullopt;
}

namespace {

// The non-null `column` texts of every row the query gives for these arguments.
std::set<std::string> collectIdsFrom(core::db::DatabaseReader& database, const char* column, std::string_view sql,
                                     const StatementArguments& arguments) {
  // Ids are gathered as text whichever column is asked for, which lets collection ids merge with
  // those modifiedAlbums makes with std::to_string.
  TREMOLINE_KIT_LOG(LogLevel::debug, "collecting IDs for query " + std::string(sql));
  std::set<std::string> ids;
  try {
    database.read([&](Database& db) {
      db.forEachRow(sql, arguments, [&](const Row& row) {
        // A change record of an image that is gone has no id: it names nothing to sync.
        if (const auto id = row.get<std::string>(std::string_view(column))) ids.insert(*id);
      });
    });
  } catch (const std::exception& error) {
    historyFailure("Error while collecting the list of IDs from column `" + std::string(column) + "` for query " +
                       std::string(sql),
                   error);
  }
  return ids;
}

}  // namespace

// The number of moments must match the placeholders of the query: two for addedMasterImages, one
// for the other queries filtered by time.
std::set<std::string> LightroomChangeDetection::collectIds(const char* column, LightroomSyncSQLQuery query,
                                                           const std::vector<double>& moments) const {
  std::vector<DatabaseValue> values(moments.begin(), moments.end());
  auto& database = open();
  return collectIdsFrom(database, column, sqlText(query), StatementArguments(values));
}

// This overload is for queries filtered by changeCounter; the bound value stays an integer and
// does not pass through double.
std::set<std::string> LightroomChangeDetection::collectIds(const char* column, LightroomSyncSQLQuery query,
                                                           std::int64_t counter) const {
  auto& database = open();
  return collectIdsFrom(database, column, sqlText(query), {counter});
}

std::set<std::string> LightroomChangeDetection::addedMasters(Date since) const {
  const double moment = referenceSeconds(since);
  // One moment fills both placeholders, so an image imported earlier but edited since is left to
  // mastersWithModifiedVersions.
  return collectIds("uuid", LightroomSyncSQLQuery::addedMasterImages, {moment, moment});
}

// Joins three searches by time with one by counter. Their results overlap and mix masters with
// virtual copies; the set drops repeats, and masters() reduces each image to its master.
std::set<std::string> LightroomChangeDetection::mastersWithModifiedVersions(Date since,
                                                                            const FingerprintPtr& previous) const {
  const double moment = referenceSeconds(since);
  std::set<std::string> images;
  for (const auto query : {LightroomSyncSQLQuery::changedVirtualCopies, LightroomSyncSQLQuery::developHistorySteps,
                           LightroomSyncSQLQuery::touchedImages}) {
    // The vector type is spelled out because a bare {moment} would select the std::int64_t
    // overload and then fail to compile as a narrowing conversion.
    images.merge(collectIds("uuid", query, std::vector<double>{moment}));
  }
  // Without a baseline this search is left out; starting from 0 instead would name every image
  // with a positive change counter.
  if (const auto counter = storedCounter(previous, keys::imageChangeCounter)) {
    images.merge(collectIds("uuid", LightroomSyncSQLQuery::changedImagesSinceCounter, *counter));
  }
  auto result = masters(images);
  return result ? std::move(*result) : std::set<std::string>{};
}

// No input gives nullopt, while an empty set gives an empty set without running a statement. The
// database must be open even then. An image for which the join finds no master is left out of the
// result.
std::optional<std::set<std::string>> LightroomChangeDetection::masters(
    const std::optional<std::set<std::string>>& imageIds) const {
  if (!imageIds) return std::nullopt;
  auto& database = open();
  const std::vector<std::string> ids(imageIds->begin(), imageIds->end());
  std::set<std::string> result;
  try {
    database.read([&](Database& db) {
      // With 1200 ids the statements bind 500, 500 and 200 values. The ids come from a set, so
      // none occurs in two chunks.
      for (std::size_t start = 0; start < ids.size(); start += kIdChunkSize) {
        const auto end = std::min(ids.size(), start + kIdChunkSize);
        std::string placeholders;
        std::vector<DatabaseValue> values;
        for (auto i = start; i < end; ++i) {
          // Three ids give "?,?,?"; the ids themselves are bound and never become part of the SQL
          // text.
          placeholders += i == start ? "?" : ",?";
          values.emplace_back(ids[i]);
        }
        // The master of an image is the image of its root file that is no virtual copy; the first
        // such row counts when several answer.
        const std::string sql =
            "SELECT ai.id_global AS id, master.id_global AS uuid FROM Adobe_images ai\n"
            "JOIN Adobe_images master ON master.rootFile = ai.rootFile AND master.masterImage IS NULL\n"
            "WHERE ai.id_global IN (" +
            placeholders + ")\nORDER BY ai.id_global, master.id_local";
        // Rows arrive ordered by image and then by the master's id_local, so answers for one image
        // are adjacent and the first has the lowest id_local. Remembering the last image accepted
        // is enough to skip the rest. A row with a null id or master is passed over without being
        // remembered, so a later row for that image can still count.
        std::optional<std::string> lastId;
        db.forEachRow(sql, StatementArguments(values), [&](const Row& row) {
          const auto id = row.get<std::string>(std::string_view("id"));
          const auto master = row.get<std::string>(std::string_view("uuid"));
          if (!id || !master || id == lastId) return;
          lastId = id;
          result.insert(*master);
        });
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        std::string("Cannot infer the list of masterIds from versionIds because of error: ") + error.what());
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  return result;
}

// Needs the collection counter of the previous fingerprint; without one it reports nothing and
// does not list every collection. modifiedAlbums runs the same query from the same baseline, so an
// id found here appears there too.
std::optional<ChangedEntities> LightroomChangeDetection::addedAlbums(const FingerprintPtr& previous) const {
  const auto counter = storedCounter(previous, keys::collectionChangeCounter);
  if (!counter) return std::nullopt;
  auto ids = collectIds("collection", LightroomSyncSQLQuery::changedCollections, *counter);
  if (ids.empty()) return std::nullopt;
  return ChangedEntities::some(std::move(ids));
}

// Combines collections whose own record changed, collections whose image records changed, and
// collections whose stored count or maximum no longer matches.
std::optional<ChangedEntities> LightroomChangeDetection::modifiedAlbums(const FingerprintPtr& previous) const {
  if (!previous) return std::nullopt;
  std::set<std::string> ids;
  if (const auto counter = storedCounter(previous, keys::collectionChangeCounter)) {
    ids.merge(collectIds("collection", LightroomSyncSQLQuery::changedCollections, *counter));
  }
  // Unlike the collection counter above, a missing baseline is taken as 0 here, so each collection
  // that has an image record with a positive counter is reported.
  const auto imageCounter = storedCounter(previous, keys::collectionImageChangeCounter).value_or(0);
  ids.merge(collectIds("collection", LightroomSyncSQLQuery::changedCollectionImages, imageCounter));
  try {
    open().read([&](Database& db) {
      db.forEachRow(sqlText(LightroomSyncSQLQuery::collectionImageCounters), {}, [&](const Row& row) {
        const auto collection = row.get<std::int64_t>(std::string_view("collection"));
        if (!collection) return;
        const auto id = std::to_string(*collection);
        // A stored count of 12 against 11 now marks the collection, even if its maximum is
        // unchanged. A collection with no stored count is not judged here, as there is nothing to
        // compare.
        if (const auto stored = storedCounter(previous, keys::collectionEventCountPrefix + id)) {
          if (row.get<std::int64_t>(std::string_view("count")) != stored) ids.insert(id);
        }
        if (const auto stored = storedCounter(previous, keys::collectionMaxEventPrefix + id)) {
          if (row.get<std::int64_t>(std::string_view("max")) != stored) ids.insert(id);
        }
      });
    });
  } catch (const CatalogHelperChangeError&) {
    // open() is called inside this try block, so its error has to be let through before the
    // general handler.
    throw;
  } catch (const std::exception& error) {
    historyFailure("Failed to extract the change counts because of an error", error);
  }
  // No ids are reported as nullopt, never as an empty list.
  if (ids.empty()) return std::nullopt;
  return ChangedEntities::some(std::move(ids));
}

}  // namespace tremoline::kit
