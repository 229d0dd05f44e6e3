#pragma once

// The reader of a Capture One catalog: a package ("<name>.cocatalog") holding one SQLite database
// ("<name>.cocatalogdb") in the Core Data layout. The session reader derives from it. The catalog is
// only read: a copy of the database by default, in place with the failable hint.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/db/database_writer.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_definitions.h"
#include "kit/model/keyword_links.h"
#include "kit/model/keywords.h"
#include "kit/model/uuid_table.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_quick_fingerprint.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/reader/recorded_volume_roots.h"
#include "kit/reader/sqlite_database_catalog_helper.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/progress/progress.h"

namespace tremoline::core::db {
class Database;
class Row;
}  // namespace tremoline::core::db

namespace tremoline::kit {

class CaptureOnePhotoSource;
namespace captureone_detail {
struct LayerRows;
}  // namespace captureone_detail

/// A loss met while reading one object; listed for the conversion's report.
struct CaptureOneReadingIssue {
  CatalogObjectType objectType = CatalogObjectType::master;
  std::string objectId;
  std::string message;
};

/// The errors of the Capture One reading side.
class CaptureOneError : public KitError {
 public:
  enum class Case {
    malformedAdjustmentsInDB,
    unsupportedAdjustmentsSetting,
    missingData,
    unrecognizedDBVersion,
    noAdjustmentsInDB,
    failedToInitialize
  };
  CaptureOneError(Case errorCase, std::string detail, const std::string& message);
  Case errorCase() const { return case_; }
  const std::string& detail() const { return detail_; }
  /// "CaptureOneError.<case>.localizedDescription" from the kit's strings, its "%@" filled.
  std::string localizedDescription() const override;
  static std::string localizationKey(Case errorCase);

 private:
  Case case_;
  std::string detail_;
};

/// The path locations of a catalog, read once per load.
class CaptureOneCatalogMetadataValuesHelper {
 public:
  /// Reads ZPATHLOCATION and the locations of the movies; a failure is logged, never thrown.
  void load(core::db::Database& db);
  const captureone_detail::ZPATHLOCATION* pathLocation(std::int64_t forId) const;
  const std::vector<std::string>& rootFolders() const { return rootFolders_; }
  const std::vector<std::string>& videoRootFolders() const { return videoRootFolders_; }
  /// The full folder paths of the absolute locations, in key order.
  std::vector<std::string> allAbsoluteFolderFullPaths() const;
  /// The full folder path of a location: its Mac root joined with its relative path.
  static std::optional<std::string> fullMacPath(const captureone_detail::ZPATHLOCATION& location);
  /// The full folder path a Windows machine recorded ("C:/Users/anna/Pictures", "//nas/photos/2024"):
  /// its Windows root joined with its relative path, with "/" separators; none for a location with a
  /// Mac root or without a drive or share.
  static std::optional<std::string> fullWindowsPath(const captureone_detail::ZPATHLOCATION& location);

 private:
  std::map<std::int64_t, captureone_detail::ZPATHLOCATION> pathLocations_;
  std::vector<captureone_detail::ZPATHLOCATION> videoPathLocations_;
  std::vector<std::string> rootFolders_;
  std::vector<std::string> videoRootFolders_;
};

class CaptureOneCatalogHelper : public SQLiteDatabaseCatalogHelper,
                                public HasImportSessions,
                                public HasTimeline,
                                public HasAlbums,
                                public HasSmartAlbums,
                                public HasStacks,
                                public HasProjects,
                                public HasOrganizationFolders,
                                public HasVolumes,
                                public HasRecordedVolumeRoots,
                                public HasKeywords,
                                public HasCustomCatalogUUID,
                                public HasVideoVersions,
                                public CatalogHelperChangeComparable,
                                public HasMetadataSync,
                                public HasPreviews,
                                public HasReadingLosses,
                                public HasFastCatalogPreview,
                                public LetsWrittenPhotosGo {
 public:
  /// Null unless the path is a folder holding a Capture One database.
  static std::shared_ptr<CaptureOneCatalogHelper> make(const std::string& path,
                                                       const CatalogHelperConfiguration& configuration);
  CaptureOneCatalogHelper(std::string path, CatalogHelperConfiguration configuration);
  ~CaptureOneCatalogHelper() override;

  /// The database of a catalog: the path itself for a ".cocatalogdb", else the largest database found
  /// in the folder or one level below it.
  static std::optional<std::string> databaseURL(const std::string& from);

  // Database placement, lock and load.
  std::optional<std::string> mainDatabaseUrl() const override;
  std::optional<std::string> walDatabaseUrl() const override;
  /// "writelock" in the package.
  std::optional<std::string> writeLockUrl() const;
  /// In place for the failable hint, a copy otherwise.
  bool shouldCopyDatabase(CatalogLoadingHint hint) const override;
  /// Capture One does not run here.
  bool isCurrentlyOpenInApp() const override { return false; }
  bool catalogIsAPackage() const override { return true; }
  /// Writes the owner's lock file when reading in place without the failable hint; throws
  /// CatalogError lockedByAnotherApp when another owner holds it.
  void acquireLock(const std::string& owner, CatalogLoadingHint hint) override;
  /// Removes the lock file when it is the owner's; another owner's lock stays.
  void releaseLock(const std::string& owner) override;
  bool performLoad(CatalogLoadingHint hint) override;
  /// Closes what the photos make their metadata again from, then the database.
  void unLoad() override;

  // CatalogHelper.
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override;
  std::string getCatalogName() const override { return catalogFileName(); }
  std::string catalogFileName() const;
  virtual bool isSession() const { return false; }
  /// The thumbnail file of a version.
  virtual std::string thumbnailPath(const CaptureOneVersionDefinition& version) const;
  /// The one folder of every version's thumbnail, shared by the versions; none for a session.
  virtual std::shared_ptr<const std::string> thumbnailFolder() const;

  std::string catalogUUID() const override { return catalogUUID_; }
  void setCatalogUUID(std::string uuid) override { catalogUUID_ = std::move(uuid); }
  std::int64_t dbVersion() const { return dbVersion_; }
  std::optional<std::string> appVersionText() const { return appVersion_; }
  captureone_detail::CaptureOneDocumentType documentType() const { return docType_; }
  const std::map<std::string, std::int64_t>& entityNumbers() const { return pk_; }
  std::int64_t entity(std::string_view name) const;

  // Masters.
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

  // Versions.
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;
  using HasVersions::versions;

  // Import sessions and timeline.
  std::set<std::string> importSessionsIds() override;
  ImportDefinitionPtr importSession(const std::string& forId) override;
  ImportDefinitionPtr importSessionForMasterId(const std::string& masterId) override;
  std::vector<ImportDefinitionPtr> importSessions() override;
  std::vector<ImportDefinitionPtr> importSessions(Date forDate, bool sameDay) override;
  std::vector<MasterDefinitionPtr> masters(const ImportDefinition& inImportSession) override;
  std::vector<MasterDefinitionPtr> mastersWithoutImportSession() override;
  std::vector<core::CountOnDate> getPhotoDates() override;

  // Collections.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;
  /// The smart albums with their rules as Capture One keeps them.
  std::vector<std::shared_ptr<SmartAlbumDefinition>> smartAlbums() override;
  /// Stacks of two images or more (a stack of one is how the oldest generation keeps a member).
  std::set<std::string> stackIds() override;
  StackDefinitionPtr stack(const std::string& forId) override;
  std::vector<StackDefinitionPtr> stacks() override;
  std::set<std::string> projectIds() override;
  std::vector<ProjectDefinitionPtr> projects() override;
  ProjectDefinitionPtr project(const std::string& forId) override;
  AlbumDefinitionPtr syntheticAlbum(const std::string& forProjectId) override;
  std::optional<bool> isRootProject(const std::string& forId) override;
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;

  // Volumes and keywords.
  std::vector<FileVolumePtr> fileVolumes() override;
  std::int64_t masterCount(const FileVolume& on) override;
  std::vector<std::string> recordedRoots(const FileVolume& volume) override;
  std::shared_ptr<KeywordManager> keywordManager() override { return kwm_; }
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;
  /// The keyword keys a variant's keyword text names, in the order of the text; the paths that
  /// name no keyword are added to `namingNone` when given.
  std::vector<std::int64_t> keywordIds(const captureone_detail::ZVARIANTMETADATA& metadata,
                                       std::vector<std::string>* namingNone = nullptr) const;

  // Videos.
  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) override;
  std::set<std::string> videoIds() override;
  VideoMasterDefinitionPtr video(const std::string& forId) override;
  std::vector<std::string> videoFolders() override;
  std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> videoRootFolders() override;
  std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) override;
  std::set<std::string> videoVersionIds() override;
  std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) override;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& forVideo) override;
  VideoVersionDefinitionPtr videoVersion(const std::string& forId) override;

  // Change detection (captureone_change_detection.cpp).
  CatalogChangeDetectionCapability changeDetectionCapabilities() const override { return {191}; }
  /// The counts of a summary made afresh, the album and structure hashes and the table counters.
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override;
  void loadForChangeDetection() override;
  /// Throws CatalogHelperChangeError when the catalog cannot be read: a failed count is never "no
  /// sync needed".
  NeedSyncResult needsSync(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> deletedVersions(Date /*since*/) override { return std::nullopt; }
  std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) override;
  bool hasModifiedStructure(Date since, const FingerprintPtr& with) override;

  // Metadata write-back and previews (captureone_sync.cpp).
  bool writesMetadataIntoFiles() const override { return true; }
  bool mustWriteInNonRawFiles() const override { return mustWriteInNonRawFiles_; }
  void setMustWriteInNonRawFiles(bool value) override { mustWriteInNonRawFiles_ = value; }
  /// Into the image file when both switches allow it (rewritten through a temporary file), else into
  /// the master version's XMP sidecar; true for a version that is not the master version.
  bool writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) override;
  bool writeMetadata(const std::string& masterPath, const std::string& metadataType, const std::string& value) override;
  bool prepareMetadataSync() override { return true; }
  void endMetadataSync() override {}
  void saveMetadataSyncState() override {}
  /// The cached thumbnail of the version, as the mini and small previews, when it decodes.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
  bool hasPreview(const VersionDefinition& forVersion) override;
  bool supportsFastPreview() const override { return true; }
  bool supportsFastPreviewBeforeLoading() const override { return true; }
  /// The cached thumbnails of the given masters (all when none are given), in capture order.
  PreviewImageStream fetchPreviewImages(const std::vector<std::string>& forIds, std::size_t limit) override;
  /// The cached thumbnails of the images captured at or after `from` (all when absent), oldest first,
  /// at most `limit`; thumbnails that do not decode are skipped and not counted. Throws CatalogError
  /// cannotLoad before the database is open.
  PreviewImageStream fetchPreviewImages(std::optional<Date> from, std::size_t limit);

  // Written photos (captureone_versions.cpp): a writer by parts has each variant's metadata and
  // develop settings made again for its part instead of every photo's kept from the reading.
  void willWritePhotosByPart() override;
  void holdPhotosForWriting(const std::vector<std::string>& masterUuids) override;
  void letWrittenPhotosGo(const std::vector<std::string>& masterUuids) override;
  std::vector<std::string> forgetWrittenVersions(const std::vector<std::string>& masterUuids) override;
  /// From one statement of a few columns: the variants a whole reading makes, without making them.
  /// A writer by parts then has each part's versions read with the part (`holdPhotosForWriting`).
  bool forEachPhotoVersionFacts(const PhotoVersionFactsVisit& visit) override;
  /// Read at once from the same statement while the versions are made a part at a time.
  bool forEachPhotoVersionKeywords(const PhotoKeywordsVisit& visit) override;
  bool givesPhotoVersionFacts() const override { return true; }
  std::vector<std::string> forgetWrittenMasters(const std::vector<std::string>& masterUuids) override;

  /// What could not be read, one entry per object.
  std::vector<CaptureOneReadingIssue> readingIssues() const;
  std::vector<Loss> readingLosses() const override;

 protected:
  /// The folder relative locations are below: the package, or the session folder.
  virtual std::string documentFolder() const { return getCatalogURL(); }

 private:
  PreviewImageStream fastPreviews(std::optional<Date> from, std::size_t limit,
                                  const std::optional<std::set<std::string>>& masterIds);
  template <class F>
  bool read(F&& body) const {
    if (!dbQueue()) return false;
    dbQueue()->read([&](core::db::Database& db) { body(db); });
    return true;
  }
  /// The summary read now, not the cached one.
  std::optional<CatalogInfo> computeInfo();
  /// The ids of the query's rows; a failure is logged with `failure` (or the generic line) and thrown.
  std::set<std::string> idsOf(std::string_view sql, const core::db::StatementArguments& arguments,
                              std::string_view failure = {});
  std::string catalogFailureMessage(const std::string& prefix, const std::string& error) const;
  void addIssue(CatalogObjectType type, std::string id, std::string message);
  /// A variant's issue, once whichever reading meets it.
  void addVariantIssue(std::int64_t variant, std::string id, std::string message);

  // The structure read at load.
  std::optional<std::int64_t> getDatabaseVersion(core::db::Database& db);
  void initEntities(core::db::Database& db);
  void initDocumentInfo(core::db::Database& db);
  void initSessionTrash(core::db::Database& db);
  void initCollections(core::db::Database& db);
  void initOrganizationFolders(core::db::Database& db);
  /// Gives every group a way to the top within a real depth and names each one it moves.
  void placeGroupsInRings();
  void initCaptureAlbums(core::db::Database& db);
  /// The collections whose parent row is gone, each converting at the top, named.
  void initOrphanedCollections(core::db::Database& db);
  void initVolumes(core::db::Database& db);
  void initKeywords(core::db::Database& db);

  struct MasterFile {
    std::string path;
    std::string recorded;
    std::string resolution;
    /// The local folder standing for the file's root folder.
    std::string localRoot;
    bool isReference = false;
  };
  /// The file of an image row's location and name; none (with an issue) when it cannot be formed or
  /// a managed file would leave the document folder.
  std::optional<MasterFile> masterFile(const captureone_detail::ZPATHLOCATION& location,
                                       const std::optional<std::string>& fileName, const std::string& key);
  // The masters by uuid, in the order of the uuid texts, as one sorted array of packed keys: a
  // tree node and a key text apiece grew with the catalog.
  using MasterMap = UuidTable<std::shared_ptr<CaptureOneMasterDefinition>>;
  // Versions wait for their part in an array sorted by uuid text (the order the lists are given
  // in), not a tree node each.
  using VersionMap = UuidTable<std::shared_ptr<CaptureOneVersionDefinition>>;
  using Versions = std::vector<std::shared_ptr<CaptureOneVersionDefinition>>;
  // A master's versions in reading order, by the master's key, sorted: its uuid (the catalog's
  // uuid, entity and key in one text) was as a key a second copy of each on the heap.
  using VersionsOfMasterMap = std::vector<std::pair<std::int64_t, Versions>>;
  std::optional<MasterMap> readMasters(CancellationToken cancellation, const std::set<std::string>* filter);
  void readVideos(CancellationToken cancellation);
  /// Videos that may be a Live Photo's motion, by their path location and the stem of their path.
  using MotionsByStem =
      std::map<std::pair<std::int64_t, std::string>, std::vector<std::shared_ptr<CaptureOneVideoMasterDefinition>>>;
  /// Names each video that is a Live Photo's motion its still.
  void pairLiveMotions(core::db::Database& db, const MotionsByStem& motions) const;
  /// A file's location and its path without extension.
  using Stem = std::pair<std::int64_t, std::string>;
  /// The still's uuid of each stem whose one motion (of `motionCounts`) pairs with one still.
  std::map<Stem, std::string> liveStills(core::db::Database& db, const std::map<Stem, std::size_t>& motionCounts) const;
  /// The movies that pair with a still, and their variants, without reading the movies.
  PairedMotionCount pairedMotionCount(core::db::Database& db) const;
  /// Reads every variant of the stills (or of the movies) through the one ordered join.
  bool readVersions(CancellationToken cancellation);
  /// The entities and the folder a variant's version is made with.
  struct VariantKinds {
    std::int64_t image = 0, defaultLayer = 0, combinedLayer = 0, localLayer = 0;
    std::shared_ptr<const std::string> thumbnails;
    /// The names of the styles applied to variants, by variant key.
    std::shared_ptr<const std::map<std::int64_t, std::string>> styleNames;
  };
  VariantKinds variantKinds() const;
  /// The names of the styles applied to variants, read at the first asking.
  std::shared_ptr<const std::map<std::int64_t, std::string>> styleNames();
  /// What the facts' statement tells of a variant the whole reading makes a version of.
  struct VariantFact {
    std::string uuid, masterUuid, copyName;
    const CaptureOneMasterDefinition* master = nullptr;
    PhotoColorTag colorTag = PhotoColorTag::clear;
    bool isMasterVersion = false;
    bool hasMetadata = false;
    std::optional<std::int64_t> index, rating;
    std::optional<std::string> keywords;
  };
  /// Visits the variants the whole reading makes versions of (of these images only, when given),
  /// by uuid; false when they cannot be read, or two share a uuid (only the whole reading's order
  /// tells which one a run asks for).
  bool scanVariantFacts(const std::vector<std::int64_t>* images, const std::function<void(const VariantFact&)>& visit);
  /// The uuids of the versions of these images, read now; throws CatalogError when they cannot be.
  std::set<std::string> versionUuidsOfImages(std::vector<std::int64_t> images);
  /// The version of one variant's layers as the reading makes it, with its keyword keys (when it
  /// has a combined layer); null for a variant the reading skips.
  std::shared_ptr<CaptureOneVersionDefinition> versionOfVariant(const std::vector<captureone_detail::LayerRows>& layers,
                                                                const VariantKinds& kinds,
                                                                std::optional<std::vector<std::int64_t>>& keywords);
  /// Reads the versions of these masters with one statement and holds them, with their keyword
  /// keys, until they are let go; throws CatalogError when they cannot be read.
  void readHeldVersions(const std::vector<std::shared_ptr<CaptureOneMasterDefinition>>& masters);
  /// The held versions of a master, read now when they are not (null for no master of the reading).
  const std::vector<std::shared_ptr<CaptureOneVersionDefinition>>* heldVersions(const std::string& masterUuid);
  /// The versions read of a master, by part or whole, without reading them; null for none.
  std::vector<std::shared_ptr<CaptureOneVersionDefinition>>* versionsRead(const std::string& masterUuid);
  bool readVideoVersions(CancellationToken cancellation);
  std::vector<std::string> collectionMembers(core::db::Database& db, std::int64_t collection);
  std::shared_ptr<CaptureOneAlbumDefinition> albumFromRow(core::db::Database& db, const core::db::Row& row);
  std::optional<std::string> parentUuidOf(const core::db::Row& row) const;
  bool isSessionAlbum(const core::db::Row& row) const;
  /// The session album of each master, from the sessions' members.
  void buildImportMaps();
  /// Whether the identifier names this catalog and one of the entities given.
  bool ownsIdentifier(const std::string& uuid, std::initializer_list<std::string_view> entities) const;

  std::string catalogUUID_;
  captureone_detail::CaptureOneDocumentType docType_ = captureone_detail::CaptureOneDocumentType::unknown;
  std::map<std::string, std::int64_t> pk_;
  std::int64_t dbVersion_ = 0;
  /// The location row of a session's Trash folder; the fourth where the session names none, as
  /// Capture One makes a session's folders in that order.
  std::int64_t sessionTrashLocation_ = 4;
  /// The location whose images are thrown away: the session's Trash; -1, which no row has, in a catalog.
  std::int64_t thrownAwayLocation() const { return isSession() ? sessionTrashLocation_ : -1; }
  std::optional<std::string> appVersion_;
  /// Why the last read of the variants (of the stills, of the movies) failed; empty after a read
  /// that did not.
  std::string versionsReadFailure_;
  std::string videoVersionsReadFailure_;
  std::int64_t pkOfRoot_ = 0;
  std::int64_t pkOfImportSessionRoot_ = 0;
  std::int64_t pkOfCaptureSessionRoot_ = 0;
  CaptureOneCatalogMetadataValuesHelper metadataHelper_;
  std::map<std::string, std::shared_ptr<CaptureOneOrganizationFolder>> organizationFolders_;
  std::map<std::string, std::shared_ptr<CaptureOneFileVolume>> fileVolumes_;
  std::map<std::string, std::string> volumeOfLocation_;
  std::shared_ptr<KeywordManager> kwm_ = std::make_shared<KeywordManager>();
  std::map<std::string, std::int64_t> kwPathToPK_;
  /// The most commas one keyword path holds: how many parts of a keyword text may name one keyword.
  std::size_t kwPathMostCommas_ = 0;

  mutable std::recursive_mutex mutex_;
  // Progress of the reads, published to the registered blocks; changed under progressMutex_.
  std::mutex progressMutex_;
  std::map<ProgressScope, std::shared_ptr<platform::Progress>> progress_;
  void startProgress(ProgressScope scope, std::int64_t total);
  /// Publishes only gains of more than a hundredth, and the last two units.
  void stepProgress(ProgressScope scope, std::int64_t counter);
  void completeProgress(ProgressScope scope);
  std::optional<CatalogInfo> info_;
  std::shared_ptr<CatalogSignature> signature_;
  std::optional<MasterMap> masterMap_;
  std::optional<VersionMap> versionMap_;
  VersionsOfMasterMap versionsForMasterMap_;
  // Read once: a reading by parts asks for them with every part, maybe from several threads.
  std::shared_ptr<const std::map<std::int64_t, std::string>> styleNames_;
  std::mutex styleNamesMutex_;
  // The masters whose versions were forgotten, whose places are left empty until they are many.
  std::size_t mastersForgotten_ = 0;
  /// The versions read of the master of this uuid; null for none (or none left).
  Versions* versionsOfMaster(const std::string& masterUuid);
  // Some versions were forgotten once written: the whole list is no longer at hand.
  bool versionsForgotten_ = false;
  // Made a part at a time, after the facts: only the parts' versions are held, by master and uuid
  // (a master read without versions holds an empty list).
  bool versionsByPart_ = false;
  std::unordered_map<std::string, Versions> heldVersionsOfMaster_;
  std::unordered_map<std::string, std::shared_ptr<CaptureOneVersionDefinition>> heldVersionById_;
  std::optional<std::map<std::string, std::shared_ptr<CaptureOneVideoMasterDefinition>>> videoMap_;
  std::optional<std::map<std::string, std::shared_ptr<CaptureOneVideoVersionDefinition>>> videoVersionMap_;
  std::map<std::string, std::vector<std::shared_ptr<CaptureOneVideoVersionDefinition>>> videoVersionsForMasterMap_;
  std::optional<std::map<std::string, std::shared_ptr<CaptureOneImportDefinition>>> importMap_;
  // The keyword keys by the uuid of the photo that holds them.
  KeywordLinks kwvMap_;
  /// Takes the keyword keys read for each photo, keyed by the uuid the photo itself holds.
  template <class Photos>
  void keepKeywords(std::map<std::string, std::vector<std::int64_t>>& read, const Photos& photos);
  // The folders that stand for the root folders of the masters read: local where they were found,
  // as recorded where they are offline.
  std::set<std::string> masterLocalRoots_;
  // The same for the referenced videos read: a video's path is where it was found, so its root is too.
  std::set<std::string> videoLocalRoots_;
  bool mustWriteInNonRawFiles_ = KespCatalogKitModule::mustWriteInNonRawFiles();
  std::vector<CaptureOneReadingIssue> issues_;
  // The variants' issues by variant key: a reading by parts notes them in the whole reading's order.
  std::map<std::int64_t, CaptureOneReadingIssue> variantIssues_;
  // The albums below "Recent Captures", which are not converted: named in the run's report.
  std::vector<Loss> captureAlbumLosses_;
  std::vector<Loss> orphanLosses_;
  /// The groups `placeGroupsInRings` moved to the top.
  std::vector<Loss> groupPlacementLosses_;
  // Kept over loads, as the keyword manager is: a keyword moved on an earlier one stays named.
  std::vector<Loss> keywordPlacementLosses_;
  // The photos and videos whose capture time this machine's zone skips, by uuid (masters are read
  // again for a restricted set).
  mutable std::mutex skippedTimesMutex_;
  std::map<std::string, Loss> skippedTimes_;
  void noteSkippedCaptureTime(const core::db::Row& row, const std::string& uuid, CatalogObjectProxy::Case object,
                              const std::string& name);
  // A session's photos and videos in folders outside it, which are not read, by uuid.
  mutable std::mutex outsideSessionMutex_;
  std::map<std::string, Loss> outsideSession_;
  void noteOutsideSession(const captureone_detail::ZPATHLOCATION& location, const std::optional<std::string>& fileName,
                          const std::string& key, CatalogObjectProxy::Case object);
  // The variants whose stored rating is beyond 0 to 5 stars, by uuid (variants may be read again).
  mutable std::mutex ratingLossesMutex_;
  std::map<std::string, Loss> ratingLosses_;
  void noteRatingBeyondScale(std::optional<std::int64_t> rating, const std::string& uuid,
                             CatalogObjectProxy::Case object, const std::optional<std::string>& fileName,
                             bool isMasterVersion, std::optional<std::int64_t> index);
  // The variants carrying drawings or annotations, which are not read, by uuid (under the ratings'
  // mutex).
  std::map<std::string, Loss> annotationLosses_;
  void noteAnnotations(const std::optional<std::string>& annotation, const std::string& uuid,
                       CatalogObjectProxy::Case object, const std::optional<std::string>& fileName,
                       bool isMasterVersion, std::optional<std::int64_t> index);
  // The variants whose keyword text names keywords the catalog does not hold, by uuid (under the
  // ratings' mutex).
  std::map<std::string, Loss> keywordTextLosses_;
  void noteKeywordsNamingNone(const std::vector<std::string>& paths, const std::string& uuid,
                              CatalogObjectProxy::Case object, const std::optional<std::string>& fileName,
                              bool isMasterVersion, std::optional<std::int64_t> index);
  // Smart albums that could not be read are named once, however often they are asked for.
  std::atomic<bool> smartAlbumsUnreadable_{false};
  std::shared_ptr<CaptureOnePhotoSource> photoSource_;
};

/// The reader of a Capture One session: a folder with its database ("<name>.cosessiondb").
class CaptureOneSessionHelper final : public CaptureOneCatalogHelper {
 public:
  static std::shared_ptr<CaptureOneSessionHelper> make(const std::string& path,
                                                       const CatalogHelperConfiguration& configuration);
  CaptureOneSessionHelper(std::string path, CatalogHelperConfiguration configuration);
  ~CaptureOneSessionHelper() override;

  /// The path itself for a ".cosessiondb"; else the largest one in the folder or one level below.
  static std::optional<std::string> sessionDatabaseURL(const std::string& from);
  std::optional<std::string> mainDatabaseUrl() const override;
  std::optional<std::string> walDatabaseUrl() const override;
  bool isSession() const override { return true; }
  std::string thumbnailPath(const CaptureOneVersionDefinition& version) const override;
  std::shared_ptr<const std::string> thumbnailFolder() const override { return nullptr; }

 protected:
  /// Throws CatalogError (cannotLoad) naming the session database when it is no readable file (a
  /// folder of that name, a file its user may not read): such a session is never read as anything else.
  bool performLoad(CatalogLoadingHint hint) override;
};

}  // namespace tremoline::kit
