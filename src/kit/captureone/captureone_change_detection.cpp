// Whether a Capture One catalog changed since a synchronisation, and what changed.

#include <algorithm>

#include "core/db/database.h"
#include "core/db/row.h"
#include "core/util/imaging_format.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_queries.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

using namespace captureone_detail;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {

// These are both the column names read from the counter query and the names under which the values
// enter the fingerprint, so a rename here has to match the queries and the fingerprints already
// kept.
constexpr std::array<std::string_view, 4> kCounterNames = {"lastImageInCollectionPK", "countOfImageInCollectionPK",
                                                           "lastCollectionPK", "countOfCollectionPK"};

// Takes the texts by value, so sorting leaves the caller's list as it was. With sort, the order in
// which rows were read has no effect: {"b", "a"} and {"a", "b"} both hash "a|b". An empty list
// hashes the empty text, so the result has the same form as any other hash.
std::string hashOf(std::vector<std::string> texts, bool sort) {
  if (sort) std::sort(texts.begin(), texts.end());
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, joined);
}

// The fraction is kept, as the queries compare against it: a date 1500 ms after its epoch gives
// 1.5.
double secondsOf(CatalogHelperChangeComparable::Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<CatalogQuickFingerprint> CaptureOneCatalogHelper::fingerPrint() {
  // A summary made now: the cached one describes the catalog as it was when first asked.
  const auto info = computeInfo();
  // Without a summary there is no fingerprint at all; needsSync() turns this null into an
  // exception, while hasModifiedStructure() takes it as a change.
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  std::vector<std::string> albumIdentifiers;
  // The identifiers show albums that came or went; the texts built next show albums that were
  // renamed or moved, whose identifier stays the same.
  for (const auto& id : albumIds()) albumIdentifiers.push_back(id);
  std::vector<std::string> albumTexts;
  // An album "Trip" without a parent gives "Trip:", and moving it below a group appends that
  // group's identifier, so the hash changes though the name does not.
  for (const auto& album : albums()) albumTexts.push_back(album->name() + ":" + album->parentUuid().value_or(""));
  const auto albumsHash = hashOf(albumIdentifiers, true) + "|" + hashOf(albumTexts, true);
  std::vector<std::string> folderIdentifiers;
  std::vector<std::string> folderTexts;
  // Groups come from the map in memory, not from a query. Its iteration order does not matter,
  // since both lists are sorted before hashing.
  for (const auto& [uuid, folder] : organizationFolders_) {
    folderIdentifiers.push_back(uuid);
    folderTexts.push_back(folder->name() + ":" + folder->parentUuid().value_or(""));
  }
  // The structure hash begins with the two album hashes, so a renamed album changes the structure
  // as a renamed group does. The whole is four hashes joined by "|": album identifiers, album
  // texts, group identifiers, group texts.
  const auto structureHash = albumsHash + "|" + hashOf(folderIdentifiers, true) + "|" + hashOf(folderTexts, true);
  auto fingerprint = std::make_shared<CatalogQuickFingerprint>(
      std::chrono::system_clock::now(), photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, 0, static_cast<std::int64_t>(organizationFolders_.size()), albumsHash,
      structureHash);
  // The counters are an addition to a fingerprint that is already complete: a failure here is
  // logged and the fingerprint is still returned.
  try {
    read([&](Database& db) {
      // The query depends on the catalog version: 1599 still takes the first one, 1600 the second.
      const auto row = db.fetchOne(dbVersion_ < 1600 ? kChangeCountersQuery : kChangeCountersQuery_v1600);
      if (!row) return;
      for (const auto name : kCounterNames) {
        // A counter without a value stays unset instead of being recorded as 0, which would read
        // as a real count.
        if (const auto value = field<std::int64_t>(*row, name)) fingerprint->setCounter(std::string(name), value);
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      std::string("Failed to extract the change counts because of an error:") + error.what());
  }
  return fingerprint;
}

void CaptureOneCatalogHelper::loadForChangeDetection() {
  // An open database means that the catalog is loaded, so repeated calls cost nothing.
  if (dbQueue()) return;
  // With the failable hint a failed load comes back as false; it becomes an exception here, so
  // that callers need not check a result.
  if (!load(CatalogLoadingHint::failable)) {
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToLoadTheCatalog);
  }
}

// Answers in two steps. A fingerprint that differs from the earlier one settles the matter at
// once; an equal one, or none to compare with, leaves the decision to the events dated since the
// last synchronisation. Whatever prevents an answer is thrown, so "not required" means that the
// events were really counted.
NeedSyncResult CaptureOneCatalogHelper::needsSync(Date since, const FingerprintPtr& with) {
  const auto fresh = fingerPrint();
  if (!fresh) throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToComputeFingerprint);
  TREMOLINE_KIT_LOG(LogLevel::debug, "Checking the changes in C1 catalog " + catalogFileName() + " for db version " +
                                         std::to_string(dbVersion_) + "...");
  // A first synchronisation has no earlier fingerprint and goes straight to the dates.
  if (with) {
    if (!(*with == *fresh)) {
      // The two fingerprints go to the log only: standard output carries the command's own output.
      TREMOLINE_KIT_LOG(LogLevel::debug, " > Fingerprint is different. NEW: " + fresh->asJSON(false).value_or("None") +
                                             " OLD: " + with->asJSON(false).value_or("None"));
      return NeedSyncResult::required();
    }
    TREMOLINE_KIT_LOG(LogLevel::debug, " > Fingerprint is the same");
  }
  // No database is an error and not a "nothing changed", which would make the caller skip a
  // synchronisation.
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to open the C1 database.");
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  const double seconds = secondsOf(since);
  TREMOLINE_KIT_LOG(LogLevel::debug, "Checking the changes in C1 for date " + core::formatShortest(seconds) + "...");
  bool changed = false;
  try {
    read([&](Database& db) {
      // The same date is repeated once for each place where a query binds it: three for masters
      // and variants, two for albums.
      const core::db::StatementArguments three{seconds, seconds, seconds};
      const core::db::StatementArguments two{seconds, seconds};
      // All three run, so the log shows each count.
      const auto count = [&](std::string_view sql, const core::db::StatementArguments& arguments, const char* label) {
        const auto value = db.fetchValue<std::int64_t>(sql, arguments);
        if (value) TREMOLINE_KIT_LOG(LogLevel::debug, label + std::to_string(*value));
        // A query that yields no value counts as zero events; a count of 3 gives true, 0 gives
        // false.
        return value.value_or(0) > 0;
      };
      // Each result is stored before they are combined, because || between the calls would stop at
      // the first true one.
      const bool masters = count(kMasterEventsQuery, three, " > Events on masters: ");
      const bool albums = count(kAlbumEventsQuery, two, " > Events on albums: ");
      const bool variants = count(kVariantEventsQuery, three, " > Events on variants: ");
      changed = masters || albums || variants;
    });
  } catch (const std::exception& error) {
    // A count that cannot be made says nothing about the catalog: it is no "no change".
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while computing the need for sync for the C1 catalog '" +
                                            catalogFileName() + "': " + error.what());
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  return changed ? NeedSyncResult::required() : NeedSyncResult::notRequired();
}

// Runs a query that must return Z_PK and Z_ENT and builds an identifier from each pair. Being a
// set, the result holds an entity once even if several rows report it. A caller gets the whole set
// or an exception, never the part read before a failure.
std::set<std::string> CaptureOneCatalogHelper::idsOf(std::string_view sql,
                                                     const core::db::StatementArguments& arguments,
                                                     std::string_view failure) {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(sql, arguments, [&](const Row& row) {
        const auto pk = field<std::int64_t>(row, "Z_PK");
        const auto ent = field<std::int64_t>(row, "Z_ENT");
        // Both values go into the identifier, so a row that lacks either cannot be named and is
        // passed over.
        if (pk && ent) ids.insert(uuidFor(*pk, *ent, catalogUUID_));
      });
    });
  } catch (const std::exception& error) {
    // With a text from the caller, that text leads and the localized description follows; without
    // one, a general sentence names the catalog.
    TREMOLINE_KIT_LOG(LogLevel::severe, failure.empty() ? "Cannot list the changes of the C1 catalog '" +
                                                              catalogFileName() + "': " + error.what()
                                                        : std::string(failure) + localizedDescriptionOf(error));
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  return ids;
}

std::optional<std::set<std::string>> CaptureOneCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  const double s = secondsOf(since);
  return idsOf(kAddedMastersQuery, {s, s}, "Error while collecting the list of added masters: ");
}

// A deleted row is no longer there to be queried, so the answer is a complement and the date plays
// no part. If the caller knew A, B and C and the catalog now holds A and C, B is the deleted one.
std::optional<ChangedEntities> CaptureOneCatalogHelper::deletedMasters(Date, const FingerprintPtr&) {
  // Every earlier master that is not among the present ones is gone.
  return ChangedEntities::notIn(masterIds());
}

// The date is bound five times, once for each comparison the query makes.
std::optional<std::set<std::string>> CaptureOneCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                          const FingerprintPtr&) {
  const double s = secondsOf(since);
  return idsOf(kModifiedMastersQuery, {s, s, s, s, s});
}

// The entity is bound before the date; the order has to follow the placeholders of the query.
std::optional<ChangedEntities> CaptureOneCatalogHelper::addedAlbums(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(idsOf(kAddedAlbumsQuery, {entity("AlbumCollection"), secondsOf(since)}));
}

std::optional<ChangedEntities> CaptureOneCatalogHelper::modifiedAlbums(Date since, const FingerprintPtr&) {
  return ChangedEntities::exact(idsOf(kModifiedAlbumsQuery, {entity("AlbumCollection"), secondsOf(since)},
                                      "Failed to extract the modified albums because of an error:"));
}

// Works as deletedMasters() does, against the identifiers that albumIds() returns, which leave out
// the albums of the session groups.
std::optional<ChangedEntities> CaptureOneCatalogHelper::deletedAlbums(Date, const FingerprintPtr&) {
  return ChangedEntities::notIn(albumIds());
}

// Compares the structure hashes alone, so new photos by themselves do not count as a change of
// structure. When either fingerprint is missing the answer is true: in doubt the structure is
// taken as modified.
bool CaptureOneCatalogHelper::hasModifiedStructure(Date, const FingerprintPtr& with) {
  if (!with) return true;
  const auto fresh = fingerPrint();
  return !fresh || fresh->structureHash != with->structureHash;
}

}  // namespace tremoline::kit
