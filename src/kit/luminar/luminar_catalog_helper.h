#pragma once

// The reader of Luminar 4, Luminar AI and Luminar Neo catalogs: one SQLite file whose extension
// names the generation. Every image of the `images` table is one master with one version; albums
// are the `filters` rows Luminar lists; edits are the current history states.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database_writer.h"
#include "kit/luminar/luminar_cached_previews.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_records.h"
#include "kit/model/tree_cuts.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/reader/sqlite_database_catalog_helper.h"

namespace tremoline::core {
class FilePathTrie;
}  // namespace tremoline::core

namespace tremoline::core::db {
class Database;
class DatabasePool;
}  // namespace tremoline::core::db

namespace tremoline::platform {
class RootResolutions;
}  // namespace tremoline::platform

namespace tremoline::kit {

class CatalogCreatorResult;
class LuminarStateProxy;

/// A loss met while reading: a row skipped, or a version given without its edits.
struct LuminarReadingIssue {
  /// `valueBeyondScale`: the version converts with its rating brought onto 0 to 5 stars, or without a
  /// flag or label of a code this reader does not know.
  /// `captureTimeMoved`: the image's wall clock is one this machine's zone skips: it arrives moved
  /// forward by the change.
  /// `placementLost`: an album arrives at the top, away from the albums that held it.
  enum class Kind { corruptedRow, unreadableState, missingFile, valueBeyondScale, captureTimeMoved, placementLost };
  Kind kind = Kind::corruptedRow;
  CatalogObjectType objectType = CatalogObjectType::master;
  /// The image's guid, or "_id_int_64=<n>" (or the table) when even that could not be read.
  std::string objectId;
  std::string message;
  /// For a value beyond the scale or a moved time: the file and the stored value, as the report
  /// names the item.
  std::string valueName = {};
};

/// The result of the database integrity check.
enum class LuminarCatalogDBState {
  stateOK,
  stateBadDatabaseAccess,
  stateZeroSizes,
  stateZeroCrops,
  stateInconsistentAspectRatio
};

/// The location tables of a catalog: volumes, folders and reference folders, read at load.
class LuminarCatalogMetadataValuesHelper {
 public:
  LuminarCatalogMetadataValuesHelper();
  ~LuminarCatalogMetadataValuesHelper();

  /// Fills the tables; a row that cannot be read is skipped and reported in `skippedRows`.
  void load(core::db::Database& database);
  /// The recorded mount point of a volume row, "/" when it has none.
  std::string mountPoint(std::int64_t volumeId) const;
  /// The recorded full path of a `paths` row: its volume's mount point and its own path.
  std::string fullPath(const LuminarPath& path) const;

  std::map<std::int64_t, LuminarVolume> _l4Volumes;
  std::map<std::int64_t, LuminarPath> _l4Paths;
  std::map<std::int64_t, LuminarRefFolder> _l4RefFolders;
  std::unique_ptr<core::FilePathTrie> _filePathTrie;
  std::vector<std::string> _masterRootPaths;
  std::vector<std::string> _masterPaths;
  std::map<std::string, MasterRootFolder> _masterRootFolders;
  /// "table _id_int_64=<n>: why" for every row the load skipped.
  std::vector<std::string> skippedRows;
};

class LuminarCatalogHelper : public SQLiteDatabaseCatalogHelper,
                             public HasStableCatalogUUID,
                             public HasVolumes,
                             public HasTimeline,
                             public HasImportSessions,
                             public HasMasterVersion,
                             public HasIncrementalVersions,
                             public HasAlbums,
                             public HasOrganizationFolders,
                             public HasPreviews,
                             public HasReadingLosses,
                             public CatalogHelperChangeComparable {
 public:
  static constexpr const char* historyFolderName = "History";
  static constexpr const char* resourcesFolderName = "resources";
  static constexpr const char* stateFileExtension = "state";
  static constexpr const char* migrationDatabaseName = "migration_db.db";
  /// The bundle identifier of Luminar 4, whose preferences name the current catalog.
  static constexpr const char* luminar4BundleIdentifier = "com.skylum.luminar4";

  /// Null when the path's extension is not one of the three (case-sensitive), or nothing or a
  /// folder is there.
  static std::shared_ptr<LuminarCatalogHelper> make(const std::string& path,
                                                    const CatalogHelperConfiguration& configuration);
  LuminarCatalogHelper(std::string path, CatalogHelperConfiguration configuration, LuminarAppVersion appVersion);
  LuminarCatalogHelper(const LuminarCatalogHelper&) = delete;
  LuminarCatalogHelper& operator=(const LuminarCatalogHelper&) = delete;

  // CatalogHelper and the SQLite base.
  /// Opens the database, refuses a schema older than 119 (LuminarError unsupportedDatabaseVersion),
  /// reads the location tables and volumes.
  bool performLoad(CatalogLoadingHint hint) override;
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return catalogType(appVersion); }
  std::string getCatalogName() const override;
  std::optional<std::string> mainDatabaseUrl() const override { return catalogFileURL(); }
  std::optional<std::string> walDatabaseUrl() const override { return catalogFileURL() + "-wal"; }
  bool catalogIsAPackage() const override { return false; }
  bool shouldCopyDatabase(CatalogLoadingHint hint) const override;
  /// Luminar runs on a Mac only: never open here.
  bool isCurrentlyOpenInApp() const override { return false; }
  std::string catalogUUID() const override { return catalogUUID_; }

  /// The folder of the edit-state files beside the catalog, and of their resources.
  std::string historyFolderUrl() const;
  std::string historyResourcesFolderUrl() const;
  std::string migrationDatabaseUrl() const;
  LuminarCatalogDBState checkDBIntegrity();

  // HasMasters.
  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> masterRootFolders() override;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation,
                                           const std::optional<std::set<std::string>>& restrictedTo) override;
  FilesSize masterFilesSize() override;
  MasterDefinitionPtr master(const std::string& forId) override;

  // HasVersions.
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  /// Builds the versions when they are not built yet.
  bool hasVersion(const std::string& forId) override;
  std::optional<std::vector<VersionDefinitionPtr>> incrementalVersions(const MasterDefinition& forMaster) override;
  std::optional<std::int64_t> incrementalMasterCount() override;
  using HasVersions::versions;

  // HasAlbums.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;

  // HasOrganizationFolders: the albums that hold albums, under their album's uuid.
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;

  // HasPreviews: Luminar's own cache of rendered previews.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  /// Luminar keeps no full-size rendering.
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& forVersion) override;
  bool hasPreview(const VersionDefinition& forVersion) override;
  LuminarCatalogCachedPreviewsHelper& previewsHelper() { return *previewsHelper_; }

  // HasImportSessions and HasTimeline.
  std::set<std::string> importSessionsIds() override;
  ImportDefinitionPtr importSession(const std::string& forId) override;
  ImportDefinitionPtr importSessionForMasterId(const std::string& masterId) override;
  std::vector<ImportDefinitionPtr> importSessions() override;
  std::vector<ImportDefinitionPtr> importSessions(Date forDate, bool sameDay) override;
  std::vector<MasterDefinitionPtr> masters(const ImportDefinition& inImportSession) override;
  std::vector<MasterDefinitionPtr> mastersWithoutImportSession() override;
  std::vector<core::CountOnDate> getPhotoDates() override;

  // HasVolumes.
  std::vector<FileVolumePtr> fileVolumes() override;
  std::int64_t masterCount(const FileVolume& on) override;

  // CatalogHelperChangeComparable: counts, maxima and identifiers, all by SQL.
  CatalogChangeDetectionCapability changeDetectionCapabilities() const override { return {189}; }
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override;
  void loadForChangeDetection() override;
  NeedSyncResult needsSync(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> deletedVersions(Date) override { return std::nullopt; }
  std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) override;
  bool hasModifiedStructure(Date since, const FingerprintPtr& with) override;
  /// MD5 of the sorted album ids and "name:parent" entries.
  std::string computeAlbumsHash();

  /// The rows and states the reader could not read whole.
  std::vector<LuminarReadingIssue> readingIssues() const;
  std::vector<Loss> readingLosses() const override;
  const LuminarCatalogMetadataValuesHelper& metadataHelper() const { return metadataHelper_; }

  const LuminarAppVersion appVersion;

 protected:
  /// The migration database beside the catalog, read-only; none when absent or unreadable.
  std::unique_ptr<core::db::Database> openMigrationDatabase() const;

 private:
  template <class F>
  bool read(F&& body);
  void addIssue(LuminarReadingIssue::Kind kind, CatalogObjectType type, std::string id, std::string message,
                std::string valueName = {});
  std::optional<std::string> stableUUID();
  /// What building a master from its row gave: the master, or why there is none.
  struct MasterOutcome {
    std::shared_ptr<LuminarMasterDefinition> master;
    /// The row names no folder or volume the catalog holds.
    bool missingFilePath = false;
    std::optional<LuminarReadingIssue> issue;
    /// The capture time recorded, where it is a wall clock this machine's zone skips.
    std::optional<std::string> skippedCaptureTime;
    /// The row could not be read.
    std::optional<std::string> error;
  };
  /// Touches nothing of the reader but what it reads: it runs on any thread. `roots` remembers,
  /// for one pass, which recorded folders are here and which are offline.
  std::shared_ptr<LuminarMasterDefinition> buildMaster(core::db::Database& db, const core::db::Row& row,
                                                       platform::RootResolutions& roots, MasterOutcome& outcome) const;
  void completeMasters(std::vector<std::shared_ptr<LuminarMasterDefinition>>& built, CancellationToken cancellation);
  std::map<std::string, std::shared_ptr<LuminarMasterDefinition>> readMasters(
      CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo, bool& cancelled);
  const std::map<std::string, std::shared_ptr<LuminarMasterDefinition>>& masterMap();
  std::map<std::string, std::shared_ptr<LuminarVersionDefinition>> buildVersionsMap(
      CancellationToken cancellation, const std::shared_ptr<LuminarMasterDefinition>& restrictTo);
  /// The version's current edit state read from its file; none without one, or with `problem` set
  /// when it cannot be read. Touches no database: it runs on any thread.
  std::shared_ptr<LuminarStateProxy> loadState(const LuminarMasterDefinition& master, bool hasRawMaster,
                                               std::optional<std::string>& problem) const;
  bool hasRawMaster(const LuminarMasterDefinition& master) const;
  /// The version of a master with its state loaded; what it cannot read goes into `issues`. The
  /// migration database is one connection, used under `migrationMutex`.
  std::shared_ptr<LuminarVersionDefinition> buildVersion(core::db::Database& db, core::db::Database* migration,
                                                         std::mutex& migrationMutex,
                                                         const LuminarMasterDefinition& master,
                                                         const std::shared_ptr<LuminarStateProxy>& proxy,
                                                         const std::optional<std::string>& stateProblem,
                                                         std::vector<LuminarReadingIssue>& issues);
  void fillAlbumMembers(core::db::Database& db, LuminarAlbumDefinition& album);
  /// Each live album's place: the album holding it and its rank in Luminar's list.
  struct AlbumPlaces {
    std::map<std::int64_t, std::optional<std::int64_t>> parent;
    std::map<std::int64_t, std::int64_t> rank;
    /// The albums that hold albums: the folders.
    std::set<std::int64_t> holders;
    /// The albums placed at the top: each closed a loop of albums holding each other, or stood too
    /// deep in a chain of albums.
    std::vector<std::pair<std::int64_t, TreeCut>> placedAtTop;
  };
  /// Reads the places whole; touches nothing of the reader.
  static AlbumPlaces readAlbumPlaces(core::db::Database& db);
  /// The places, read once under the reader's lock and kept like the masters: a look-up by id
  /// must not read `filter_system` whole each time. `albums()` reads them again and keeps its own.
  std::shared_ptr<const AlbumPlaces> albumPlaces();
  void keepAlbumPlaces(std::shared_ptr<const AlbumPlaces> places);
  void placeAlbum(const AlbumPlaces& places, LuminarAlbumDefinition& album) const;
  void buildImportMaps();
  /// The texts of a column over a query bound to one value; throws failedToAccessHistory when the
  /// database is closed or the query fails (a partial set is no answer).
  std::set<std::string> collectIds(const char* column, const char* sql, const core::db::DatabaseValue& bound);

  std::string catalogUUID_;
  std::unique_ptr<LuminarCatalogCachedPreviewsHelper> previewsHelper_;
  std::optional<CatalogInfo> info_;
  std::shared_ptr<CatalogSignature> signature_;
  LuminarCatalogMetadataValuesHelper metadataHelper_;
  std::map<std::string, std::shared_ptr<LuminarFileVolume>> fileVolumes_;
  std::optional<std::map<std::string, std::shared_ptr<LuminarMasterDefinition>>> masterMap_;
  std::optional<std::map<std::string, std::vector<std::string>>> importMasterMap_;
  std::optional<std::map<Date, std::shared_ptr<LuminarImportDefinition>>> importDateMap_;
  std::optional<std::map<std::string, std::shared_ptr<LuminarImportDefinition>>> importMap_;
  std::optional<std::map<std::string, std::shared_ptr<LuminarVersionDefinition>>> versionMap_;
  std::map<std::string, std::shared_ptr<LuminarVersionDefinition>> incrementalVersionMap_;
  std::shared_ptr<const AlbumPlaces> albumPlaces_;
  mutable std::recursive_mutex mutex_;
  std::vector<LuminarReadingIssue> issues_;
  std::set<std::string> issueKeys_;
};

template <class F>
bool LuminarCatalogHelper::read(F&& body) {
  if (!dbQueue()) return false;
  dbQueue()->read([&](core::db::Database& db) { body(db); });
  return true;
}

/// The readers of the two later generations; they differ only in the application they look for.
class LuminarAICatalogHelper final : public LuminarCatalogHelper {
 public:
  LuminarAICatalogHelper(std::string path, CatalogHelperConfiguration configuration)
      : LuminarCatalogHelper(std::move(path), std::move(configuration), LuminarAppVersion::luminarAI) {}
};
class LuminarNeoCatalogHelper final : public LuminarCatalogHelper {
 public:
  LuminarNeoCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
      : LuminarCatalogHelper(std::move(path), std::move(configuration), LuminarAppVersion::luminarNeo) {}
};
class Luminar4CatalogHelper final : public LuminarCatalogHelper {
 public:
  Luminar4CatalogHelper(std::string path, CatalogHelperConfiguration configuration)
      : LuminarCatalogHelper(std::move(path), std::move(configuration), LuminarAppVersion::luminar4) {}
};

}  // namespace tremoline::kit
