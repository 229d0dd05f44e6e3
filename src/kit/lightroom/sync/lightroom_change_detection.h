#pragma once

// Change detection on a Lightroom Classic catalog: a cheap fingerprint (summary counts, digests of
// the collection tree, Lightroom's change counters) and the masters and collections that changed
// since an earlier synchronisation.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/reader/catalog_info.h"
#include "kit/reader/change_detection.h"

namespace tremoline::core::db {
class DatabaseReader;
}

namespace tremoline::kit {

/// The SQL texts of change detection.
enum class LightroomSyncSQLQuery {
  addedMasterImages,
  changedVirtualCopies,
  developHistorySteps,
  changedImagesSinceCounter,
  touchedImages,
  developHistoryCount,
  touchedImageCount,
  maxChangeCounters,
  changedCollections,
  changedCollectionImages,
  collectionImageCounters,
};
std::string_view sqlText(LightroomSyncSQLQuery query);

/// Keys of the counters a Lightroom fingerprint stores; its callers persist them.
namespace lightroom_counter_keys {
inline constexpr const char* collectionChangeCounter = "collectionChangeCounter";
inline constexpr const char* collectionImageChangeCounter = "collectionImageChangeCounter";
inline constexpr const char* imageChangeCounter = "imageChangeCounter";
inline constexpr const char* collectionEventCountPrefix = "collectionEventCount_";
inline constexpr const char* collectionMaxEventPrefix = "collectionMaxEvent";
}  // namespace lightroom_counter_keys

/// The organisation of a catalog as the digests see it.
struct LightroomStructureSnapshot {
  std::set<std::string> albumIds;
  /// (name, parent uuid) of every album.
  std::vector<std::pair<std::string, std::optional<std::string>>> albumLabels;
  /// Collection sets by id: (name, parent uuid).
  std::map<std::string, std::pair<std::string, std::optional<std::string>>> folders;
};

/// Queries of change detection on an open catalog database (null when the catalog is not open).
/// Every failed query is thrown as CatalogHelperChangeError failedToAccessHistory: a failure never
/// reads as "nothing changed".
class LightroomChangeDetection {
 public:
  using Date = std::chrono::system_clock::time_point;
  using FingerprintPtr = std::shared_ptr<const CatalogQuickFingerprint>;

  /// Bits 0, 2 and 4: added masters, modified versions, added albums.
  static constexpr std::uint64_t kCapability = 21;
  /// Ids bound per statement, well below SQLite's smallest variable limit (999).
  static constexpr std::size_t kIdChunkSize = 500;

  explicit LightroomChangeDetection(core::db::DatabaseReader* database) : database_(database) {}

  /// None without a summary. A failed counter read is logged and leaves those counters out.
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint(const std::optional<CatalogInfo>& info,
                                                       const LightroomStructureSnapshot& structure) const;
  /// The two digests: albums, and the whole structure.
  static std::pair<std::string, std::string> digests(const LightroomStructureSnapshot& structure);

  NeedSyncResult needsSync(Date since, const CatalogQuickFingerprint& fresh, const FingerprintPtr& previous) const;
  static bool hasModifiedStructure(const CatalogQuickFingerprint& fresh, const FingerprintPtr& previous);
  static std::optional<ChangedEntities> deletedAlbums(const CatalogQuickFingerprint& fresh,
                                                      const FingerprintPtr& previous);

  std::set<std::string> addedMasters(Date since) const;
  std::set<std::string> mastersWithModifiedVersions(Date since, const FingerprintPtr& previous) const;
  /// The masters of images (masters map to themselves); none for no input.
  std::optional<std::set<std::string>> masters(const std::optional<std::set<std::string>>& imageIds) const;
  std::optional<ChangedEntities> addedAlbums(const FingerprintPtr& previous) const;
  std::optional<ChangedEntities> modifiedAlbums(const FingerprintPtr& previous) const;

  /// Seconds since 2001-01-01 00:00:00 UTC, the scale of the catalog's reals.
  static double referenceSeconds(Date date);

 private:
  std::set<std::string> collectIds(const char* column, LightroomSyncSQLQuery query,
                                   const std::vector<double>& moments) const;
  std::set<std::string> collectIds(const char* column, LightroomSyncSQLQuery query, std::int64_t counter) const;
  core::db::DatabaseReader& open() const;

  core::db::DatabaseReader* database_;
};

}  // namespace tremoline::kit
