#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/lightroom_master_records.h"
#include "kit/model/keyword_links.h"
#include "kit/model/keywords.h"
#include "kit/model/uuid_keyed_map.h"
#include "kit/model/uuid_table.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/master_chunks.h"
#include "kit/reader/metadata_sync.h"
#include "kit/reader/metadata_write_back.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/reader/recorded_volume_roots.h"
#include "kit/reader/sqlite_database_catalog_helper.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/dispatch/background_release.h"

namespace tremoline::core::db {
class Database;
class DatabasePool;
class Row;
class StatementArguments;
}  // namespace tremoline::core::db

namespace tremoline::platform {
class Progress;
class RootResolutions;
}  // namespace tremoline::platform

namespace tremoline::core {
class FilePathTrie;
}  // namespace tremoline::core

namespace tremoline::platform {
struct ConcurrentOptions;
}  // namespace tremoline::platform

namespace tremoline::kit {

class CatalogCreatorResult;

/// A loss met while reading: one master or version that could not be read whole, a collection
/// holding photos that no album stands for (`notCarried`), or one value of an item that converts
/// without it (`valueLost`).
struct LightroomReadingIssue {
  enum class Kind { corruptedRow, undecodableDevelopSettings, missingFile, notCarried, valueLost };
  Kind kind = Kind::corruptedRow;
  CatalogObjectType objectType = CatalogObjectType::master;
  /// The uuid of the object, or "id_local=<n>" when even that could not be read.
  std::string objectId;
  std::string message;
  /// The image's uuid where the issue is of one photo, copy or video.
  std::string ofUuid = {};
};

/// The reader of a Lightroom Classic catalog (one SQLite file with the extension "lrcat").
///
/// The catalog is only ever read: in place with SQLite's immutable mode when nothing else uses it,
/// otherwise (a lock file or a write-ahead log beside it, or the forceCopy hint) from the private
/// working copy of the SQLite reader base, which unLoad() removes.
class LightroomCatalogHelper final : public SQLiteDatabaseCatalogHelper,
                                     public HasImportSessions,
                                     public HasTimeline,
                                     public HasIncrementalVersions,
                                     public HasAlbums,
                                     public HasOrganizationFolders,
                                     public HasVolumes,
                                     public HasRecordedVolumeRoots,
                                     public HasKeywords,
                                     public HasStacks,
                                     public HasStableCatalogUUID,
                                     public HasCloudSynchronization,
                                     public HasVideoVersions,
                                     public HasReadingLosses,
                                     public HasSmartAlbums,
                                     public HasFacesInVersions,
                                     public HasUnnamedFaces,
                                     public HasPreviews,
                                     public CatalogHelperChangeComparable,
                                     public HasMetadataSync,
                                     public HasPresets,
                                     public HasFastCatalogPreview,
                                     public HasMasterFilePaths,
                                     public HasMasterChunks,
                                     public HasSummaryLoad,
                                     public LetsWrittenPhotosGo {
 public:
  /// Null unless `path` names an existing regular file.
  static std::shared_ptr<LightroomCatalogHelper> make(const std::string& path,
                                                      const CatalogHelperConfiguration& configuration);
  ~LightroomCatalogHelper() override;
  /// The label of the progress queue, absent when the configuration skips progress monitoring.
  static constexpr const char* kProgressQueueLabel = "Lightroom.Progress";
  LightroomCatalogHelper(const LightroomCatalogHelper&) = delete;
  LightroomCatalogHelper& operator=(const LightroomCatalogHelper&) = delete;
  LightroomCatalogHelper(LightroomCatalogHelper&&) = delete;
  LightroomCatalogHelper& operator=(LightroomCatalogHelper&&) = delete;

  // CatalogHelper.
  /// Opens the database through the base and reads the catalog's structure. Throws CatalogError
  /// cannotLoad when the database cannot be opened or read, cannotAccessDetectedFaces when faces or
  /// change tags cannot be read.
  bool performLoad(CatalogLoadingHint hint) override;
  /// A reader loaded for its summary alone is loaded again whole.
  bool load(CatalogLoadingHint hint) override;
  /// The variables, the root folders and folders, and whether the face tables exist: neither the
  /// keyword tree, the faces, the organisation folders nor the previews, so faces that cannot be
  /// read do not fail it.
  bool loadForSummary() override;
  /// Closes the store of XMP packets first: metadata read from this catalog can no longer read its
  /// packet (it throws CatalogError), as the database may be a working copy removed now.
  void unLoad() override;
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return catalogFileName(); }

  // Database placement.
  std::optional<std::string> mainDatabaseUrl() const override { return catalogFileURL(); }
  /// The catalog path (a link followed) with its extension replaced by "lrcat-wal".
  std::optional<std::string> walDatabaseUrl() const override;
  /// The catalog path (a link followed) with its extension replaced by "lrcat.lock".
  std::string lockFileUrl() const;
  bool catalogIsAPackage() const override { return false; }
  /// The catalog file name without its extension.
  std::string catalogFileName() const;
  /// True for forceCopy, or when a lock file or a non-empty write-ahead log lies beside the catalog.
  bool shouldCopyDatabase(CatalogLoadingHint hint) const override;
  /// A lock file beside the catalog: Lightroom Classic keeps one while the catalog is open.
  bool isCurrentlyOpenInApp() const override;
  /// The folder "<name> Previews.lrdata" beside the catalog.
  std::string previewsFolderPath() const;
  std::string smartPreviewsFolderPath() const;
  /// The folders one reading's masters share: `smartPreviews` and the reader's private folder.
  /// With `photoSource`, where the masters' metadata is let go and made again from.
  std::shared_ptr<const LightroomMasterFolders> readingFolders(
      std::string smartPreviews, std::shared_ptr<const LightroomPhotoSource> photoSource = nullptr) const;
  /// "previews.db" in the previews folder: the preview readers open it themselves.
  std::string previewsDatabasePath() const;
  /// The pyramid of each image (`id_local` of its row) the load found in the previews database.
  const std::map<std::int64_t, PyramidPreviewData>& pyramidPreviewData() const { return pyramidPreviewData_; }
  /// Whether progress is published (the configuration does not skip progress monitoring).
  bool hasProgressQueue() const { return progressQueue_ != nullptr; }

  /// A file of a root folder where this machine has it: its path (as recorded when offline), the
  /// folder standing for the root, and the rule that found it ("offline" when none did).
  struct LocatedFile {
    std::string path;
    std::string root;
    std::string resolution;
    bool isOffline = false;
  };
  /// `roots` keeps what the file system said about the roots during one pass over many files.
  LocatedFile locateFile(const AgLibraryRootFolder& root, const std::string& pathFromRoot,
                         platform::RootResolutions* roots = nullptr) const;
  /// The folder of the catalog the user named, found once: every located file asks for it.
  const std::string& catalogFolder() const;

  // Masters.
  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> masterRootFolders() override;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  /// A row that cannot be read becomes a reading issue; a pass that cannot go on throws
  /// CatalogError cannotAccessMaster.
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  /// The masters of masters() in the order of their rows, each part built afresh with one statement
  /// per table beside the images; the reader keeps none of them.
  bool forEachMasterChunk(CancellationToken cancellation, std::size_t chunkSize,
                          const std::function<void(MasterChunk&)>& take) override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation,
                                           const std::optional<std::set<std::string>>& restrictedTo) override;
  FilesSize masterFilesSize() override;
  MasterDefinitionPtr master(const std::string& forId) override;
  /// Masters whose recorded path lies on a volume that is not available here.
  std::int64_t offlineMasterCount();
  /// The paths alone: the file rows, never the metadata, develop settings or packets.
  std::vector<MasterFilePath> masterFilePaths(CancellationToken cancellation) override;

  // Import sessions.
  std::set<std::string> importSessionsIds() override;
  ImportDefinitionPtr importSession(const std::string& forId) override;
  ImportDefinitionPtr importSessionForMasterId(const std::string& masterId) override;
  std::vector<ImportDefinitionPtr> importSessions() override;
  std::vector<ImportDefinitionPtr> importSessions(Date forDate, bool sameDay) override;
  std::vector<MasterDefinitionPtr> masters(const ImportDefinition& inImportSession) override;
  std::vector<MasterDefinitionPtr> mastersWithoutImportSession() override;

  // Timeline.
  std::vector<core::CountOnDate> getPhotoDates() override;

  // Versions.
  std::set<std::string> versionIds() override;
  /// A row that cannot be read becomes a reading issue (a develop-settings row that cannot be read
  /// leaves its version unedited); a pass that cannot go on throws CatalogError cannotAccessVersion.
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;
  std::optional<std::vector<VersionDefinitionPtr>> incrementalVersions(const MasterDefinition& forMaster) override;
  std::optional<std::int64_t> incrementalMasterCount() override;
  /// The masters and versions stay in the maps; their keyword links go with their bulk.
  void letWrittenPhotosGo(const std::vector<std::string>& masterUuids) override;
  void willWritePhotosByPart() override;
  void holdPhotosForWriting(const std::vector<std::string>& masterUuids) override;
  std::vector<std::string> putHeldPhotosBack(const std::vector<std::string>& masterUuids) override;
  void letWholeReadingsGo() override;
  bool forEachPhotoVersionFacts(const PhotoVersionFactsVisit& visit) override;
  bool givesPhotoVersionFacts() const override { return true; }
  /// From a whole reading of the masters for a writer taking a part at a time, until it is let go.
  bool forEachMasterFacts(const MasterFactsVisit& visit) override;
  std::optional<MasterFacts> masterFacts(const std::string& uuid, unsigned texts = MasterFacts::kAllTexts) override;
  bool givesMasterFacts() const override;
  std::vector<std::string> forgetWrittenVersions(const std::vector<std::string>& masterUuids) override;
  std::vector<std::string> forgetWrittenMasters(const std::vector<std::string>& masterUuids) override;
  std::vector<std::string> letWrittenPhotosGo(const std::vector<std::string>& masterUuids,
                                              const std::function<bool(const std::string&)>& keepsVersions) override;

  // Albums and folders.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  std::vector<AlbumDefinitionPtr> albumsWithoutMembers() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;
  /// The smart collections with their stored search text, in `id_local` order.
  std::vector<std::shared_ptr<LightroomSmartAlbumDefinition>> smartCollections();
  std::vector<std::shared_ptr<SmartAlbumDefinition>> smartAlbums() override;

  // Volumes.
  std::vector<FileVolumePtr> fileVolumes() override;
  std::int64_t masterCount(const FileVolume& on) override;
  std::vector<std::string> recordedRoots(const FileVolume& volume) override;
  std::string catalogUUID() const override { return catalogUUID_; }
  bool hasActiveCloudSynchronization() override;

  // Keywords.
  std::shared_ptr<KeywordManager> keywordManager() override { return kwm_; }
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;
  bool forEachPhotoVersionKeywords(const PhotoKeywordsVisit& visit) override;

  // Stacks.
  std::set<std::string> stackIds() override;
  StackDefinitionPtr stack(const std::string& forId) override;
  std::vector<StackDefinitionPtr> stacks() override;

  // Faces. A catalog without face tables has no people and no regions.
  /// Throws CatalogError cannotAccessFaces when the keywords cannot be read (first call only).
  std::vector<LightroomFaceDefinition> faces();
  std::optional<LightroomFaceDefinition> face(const std::string& withUuid);
  /// The confirmed regions of one person, read again at each call; throws CatalogError
  /// cannotAccessDetectedFaces.
  std::vector<DetectedFacePtr> detectedFaces(const LightroomFaceDefinition& forFace);
  /// The regions no person is named for, read again at each call; throws CatalogError
  /// cannotAccessDetectedFaces.
  std::vector<DetectedFacePtr> unnamedDetectedFaces();
  /// The versions of those regions; none when they cannot be read.
  std::vector<std::string> versionsWithUnnamedFaces() override;
  /// Every confirmed region of the catalog, from the load, by version.
  std::vector<DetectedFacePtr> detectedFaces() override;
  /// The region "<version uuid>|<person uuid>", or null.
  DetectedFacePtr detectedFace(const std::string& withUuid) override;
  /// The confirmed regions of the person with that uuid; none for an unknown uuid.
  std::vector<DetectedFacePtr> detectedFaces(const std::string& forId) override;
  /// The confirmed regions of a version, from the load; any kind of version is accepted.
  std::vector<DetectedFacePtr> detectedFaces(const VersionDefinition& inVersion) override;
  /// Person uuids confirmed in a Lightroom version; throws CatalogAPIError for a version of another
  /// kind, CatalogError cannotAccessDetectedFaces when the tables cannot be read.
  std::vector<std::string> detectedFaceUuids(const VersionDefinition& inVersion) override;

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

  // Losses.
  /// What could not be read, one entry per master or version.
  std::vector<LightroomReadingIssue> readingIssues() const { return issues_; }
  /// Adds the reading issues to a conversion result.
  std::vector<Loss> readingLosses() const override;

  /// Loads the presets of a catalog opened for a migration (the presets code registers it); a
  /// loader that throws is logged and the load goes on. Null removes it.
  using PresetLoader = std::function<void(LightroomCatalogHelper&)>;
  static void setPresetLoader(PresetLoader loader);

  /// The database version text ("Adobe_DBVersion") of a loaded catalog.
  std::optional<std::string> databaseVersion();

  // Previews of the preview folders (previews/).
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& forVersion) override;
  bool hasPreview(const VersionDefinition& forVersion) override;

  // Fast catalog preview (previews/).
  bool supportsFastPreview() const override { return true; }
  bool supportsFastPreviewBeforeLoading() const override { return true; }
  /// The photos whose `id_global` is listed, all when the list is empty.
  PreviewImageStream fetchPreviewImages(const std::vector<std::string>& forIds, std::size_t limit) override;
  /// The photos captured at or after `from` (all without), by capture time.
  PreviewImageStream fetchPreviewImages(std::optional<Date> from, std::size_t limit);

  // Change detection (sync/).
  CatalogChangeDetectionCapability changeDetectionCapabilities() const override;
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override;
  void loadForChangeDetection() override;
  NeedSyncResult needsSync(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> deletedVersions(Date since) override;
  std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) override;
  bool hasModifiedStructure(Date since, const FingerprintPtr& with) override;

  // Metadata write-back (sync/).
  bool writesMetadataIntoFiles() const override { return true; }
  bool mustWriteInNonRawFiles() const override { return mustWriteInNonRawFiles_; }
  void setMustWriteInNonRawFiles(bool value) override { mustWriteInNonRawFiles_ = value; }
  /// True only when something was written (or the version is a virtual copy, whose metadata goes
  /// nowhere); writeMetadataOutcome tells what happened.
  bool writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) override;
  MetadataWriteOutcome writeMetadataOutcome(const VersionDefinition& version, const MetadataUpdates& metadataUpdates);
  bool writeMetadata(const std::string& masterPath, const std::string& metadataType, const std::string& value) override;
  bool prepareMetadataSync() override { return true; }
  void endMetadataSync() override {}
  void saveMetadataSyncState() override {}

  // Develop presets of the installed application (presets/).
  std::set<std::string> presetIds() override;
  std::shared_ptr<PresetDefinition> preset(const std::string& forId) override;
  /// Reads the installed application's presets; throws LightroomCatalogError when it is not installed.
  void loadPresets();
  /// Reads the presets of a settings folder, replacing those of the same name.
  void loadPresets(const std::string& settingsFolder) override;

 private:
  LightroomCatalogHelper(std::string path, CatalogHelperConfiguration configuration);

  // The detected faces a query gives, each with the identity `faceIdOf` takes from its row.
  std::vector<DetectedFacePtr> readDetectedFaces(std::string_view query, const core::db::StatementArguments& arguments,
                                                 const std::function<std::string(const core::db::Row&)>& faceIdOf);

  // Progress of one reading; nothing without a progress queue. Published steps are above 1 %,
  // and the last two counts are always published.
  void startProgress(ProgressScope scope, std::int64_t total);
  void countProgress(ProgressScope scope, std::int64_t done);
  void completeProgress(ProgressScope scope);
  std::shared_ptr<platform::Progress>& progressSlot(ProgressScope scope);

  template <class F>
  bool read(F&& body);
  /// The texts of one column over a query's rows; empty (and logged) when the query fails. `phase`
  /// names the signpost interval around the read.
  std::set<std::string> idSet(std::string_view query, const char* column, std::string_view phase = {});
  // Hands each id of the column to `take`; a query that fails is logged and ends the list.
  void forEachId(std::string_view query, const char* column, std::string_view phase,
                 const std::function<void(std::string)>& take);
  /// `masterIds()` as a sorted table of 16-byte keys, for a whole reading's checks: a set of
  /// texts cost a node and a heap text for every master.
  UuidTable<bool> masterIdKeys();
  // The versions' facts as `forEachPhotoVersionFacts` hands them on, the rows no master names into
  // `masterless`; throws where they cannot be read.
  void readVersionFacts(const PhotoVersionFactsVisit& visit,
                        std::multimap<std::int64_t, LightroomReadingIssue>& masterless);
  // Starts reading the versions' facts on another connection, for a writer that takes a part at a time.
  void readVersionFactsAhead();
  std::optional<core::db::DatabaseValue> variableValue(core::db::Database& db, std::string_view name);
  std::optional<std::string> variableText(std::string_view name);
  void loadStructure(core::db::Database& db);
  /// A volume for the drive or share of a root recorded on Windows, offline unless all its roots are found.
  void addWindowsVolume(const AgLibraryRootFolder& root);
  void loadCatalogFolders(core::db::Database& db);
  void loadSummaryStructure(core::db::Database& db);
  void readKeywords(core::db::Database& db);
  void readDetectedFaces(core::db::Database& db);
  void readChangeTags(core::db::Database& db);
  void readSidecarJpegs(core::db::Database& db);
  /// Adds to `issues` each collection holding photos that is no album (the Quick Collection, saved
  /// books, slideshows, prints and web galleries), as not carried.
  void readUncarriedCollections(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  void readLabelsWithoutColour(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  void readUnreadableCaptureTimes(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  void readRatingsBeyondScale(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  /// Adds to `issues` each image with develop snapshots, naming them: no writer carries them.
  void readDevelopSnapshots(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  /// Adds to `issues` one line for the library counting the images with develop histories.
  void readDevelopHistories(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  void readVideoDevelopEdits(core::db::Database& db, std::vector<LightroomReadingIssue>& issues) const;
  /// Gives every set a way to the top (a set whose set is gone, sets that hold each other or nest
  /// beyond any real depth are placed at the top) and adds to `issues` each set and collection moved.
  void placeSetsAndCollections(core::db::Database& db, std::vector<LightroomReadingIssue>& issues);
  /// The set of that id when the catalog holds it: a collection below no set stands at the top.
  std::optional<std::string> setHolding(std::optional<std::int64_t> parent) const;
  /// The photos and videos whose stored XMP, read so far, holds texts in other languages.
  std::vector<LightroomReadingIssue> textLanguageIssues() const;
  /// Notes what a packet read with the rows (a video's) holds in other languages.
  void noteTextLanguages(std::int64_t image, const LightroomPhotoMetadata& metadata) const;
  void loadPreviews();
  std::vector<std::shared_ptr<LightroomImportDefinition>> buildImportMaps();
  std::vector<MasterDefinitionPtr> readMasters(CancellationToken cancellation,
                                               const std::optional<std::set<std::string>>& filter);
  struct MasterRows;
  struct MasterInput;
  /// Reads the master's rows of the tables beside Adobe_images (from `rows` when given); throws
  /// for a row that cannot be read.
  void readMasterRows(core::db::Database& db, MasterInput& input, MasterRows* rows);
  /// Builds the master of rows already read; touches no database, so it runs on any thread.
  void buildMaster(MasterInput& input, bool skipMetadata, const std::shared_ptr<const LightroomMasterFolders>& folders,
                   platform::RootResolutions* roots = nullptr) const;
  /// buildMaster, a failure kept in `input.error` with neither the master nor its companion.
  void buildMasterKeepingError(MasterInput& input, bool skipMetadata,
                               const std::shared_ptr<const LightroomMasterFolders>& folders,
                               platform::RootResolutions* roots) const;
  /// Uuid texts by id, each kept as the 16 bytes it spells (a `UuidKey`): an entry costs its id
  /// and its key, neither a map node nor a text of its own (the master uuids of a whole catalog stay
  /// for the run).
  class TextsById {
   public:
    /// A later text of an id replaces the earlier one; none takes the id out.
    void add(std::int64_t id, std::optional<std::string_view> text);
    /// Orders what was added, once, before anything is looked up.
    void seal();
    std::optional<std::string> find(std::int64_t id) const;
    /// The key held for the id, or none: valid until the map changes.
    const UuidKey* findKey(std::int64_t id) const;

   private:
    std::vector<std::pair<std::int64_t, std::optional<UuidKey>>> added_;
    std::vector<std::int64_t> ids_;
    std::vector<UuidKey> keys_;
  };
  /// The master uuids by `id_local`, kept once read whole; a reading that fails leaves what it read
  /// in `incomplete`, for this pass only, and returns that.
  const TextsById& masterLocalGlobalMap(core::db::Database& db, TextsById& incomplete);
  /// The versions by master of one master, or of the whole catalog; a whole reading that completes
  /// goes into versionsForMasterMap_ instead (the result is then empty: look there).
  std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>> versionsToMasterMap(
      CancellationToken cancellation, const LightroomMasterDefinition* restrictTo,
      const UuidTable<bool>* knownMasterIds = nullptr);
  struct VersionRows;
  struct VersionInput;
  /// Reads the rows beside the version's row (from the scans of `rows` when given); a develop row
  /// that cannot be read is noted in the input, any other failure throws.
  void readVersionRows(core::db::Database& db, VersionInput& input, VersionRows* rows);
  /// The JPEG Lightroom keeps beside `raw` as one photo (`extension` as its file row lists it),
  /// paired with it both ways.
  std::shared_ptr<LightroomMasterDefinition> pairedJpeg(LightroomMasterDefinition& raw, const std::string& extension,
                                                        bool isLocal, bool skipMetadata, bool force) const;
  /// The built master of `input`, counted as offline when it is; none when the row could not be
  /// read (an issue noted) or its file is unknown (the trigger fired).
  std::shared_ptr<LightroomMasterDefinition> acceptedMaster(MasterInput& input, std::int64_t& offline);
  // Gives a task a reader connection of its own, on the caller's thread; without a database the
  // task does not run.
  void withOtherConnection(const std::function<void(core::db::Database&)>& task);
  // Runs the reading on another thread with a reader connection of its own.
  std::future<void> beside(std::function<void(core::db::Database&)> task);
  // Waits for a reading beside; what did not run is left to the caller's connection.
  void waitBeside(std::future<void>& reading);
  // A part's rows read beside the reading thread, from before the part before it is built.
  struct ChunkReading;
  // Starts reading beside the rows of these masters' tables.
  std::shared_ptr<ChunkReading> startMasterChunk(core::db::Database& db, std::vector<MasterInput> inputs,
                                                 const std::shared_ptr<const LightroomMasterFolders>& folders);
  // Starts reading beside the versions of the part and their rows beside.
  void startChunkVersions(core::db::Database& db, ChunkReading& reading,
                          const std::shared_ptr<const std::string>& previewsFolder);
  // Has the store hold the stored packets of these images (a lightroomKeyList), read in one statement.
  static void keepPackets(core::db::Database& db, const std::string& images, LightroomXmpStore& store);
  // The masters of these rows and their versions, built on every processor, handed to `take`; the
  // versions of `next` are read beside once those of this part are. `meanwhile` runs on this thread
  // while the versions are built.
  void takeMasterChunk(core::db::Database& db, ChunkReading& reading, ChunkReading* next, bool skipMetadata,
                       const std::shared_ptr<const LightroomMasterFolders>& folders,
                       const std::shared_ptr<const std::string>& previewsFolder, platform::RootResolutions& roots,
                       std::int64_t& offline, const std::function<void(MasterChunk&)>& take,
                       const std::function<void()>& meanwhile);
  // The versions of these masters (a part of a run that makes its versions a part at a time), read
  // and built as a part of `forEachMasterChunk` is and held until let go; every master given is
  // held, with or without versions. Throws CatalogError cannotAccessVersion when they cannot be read.
  // `unbuilt` (id_local, uuid): master rows no master was made of, whose versions a whole reading
  // still makes; they are held by their uuid as well.
  void readHeldVersions(const std::vector<std::shared_ptr<LightroomMasterDefinition>>& masters,
                        const std::vector<std::pair<std::int64_t, std::string>>& unbuilt = {});
  // holdPhotosForWriting where no whole reading made the versions.
  void holdVersionsByPart(const std::vector<std::string>& masterUuids);
  // The held versions of a master, read now (and held) when it is not held yet.
  std::optional<std::vector<VersionDefinitionPtr>> heldVersions(const MasterDefinition& forMaster);
  // Lets go of the held versions of a written master, and forgets them unless `keepsVersions` keeps
  // them (or is empty); with kwvMutex_ held.
  void letHeldVersionsGo(const std::string& masterUuid, LightroomMasterDefinition* master,
                         const std::function<bool(const std::string&)>& keepsVersions,
                         std::vector<std::string>& forgotten);
  // An issue of the version row `image` read by part, in the place the whole reading gives it.
  void addPartVersionIssue(std::int64_t image, LightroomReadingIssue issue);
  /// Builds the version of rows already read, its develop settings decoded; touches no database,
  /// so it runs on any thread.
  void buildVersion(VersionInput& input, bool skipMetadata,
                    const std::shared_ptr<const LightroomVersionReading>& reading) const;
  /// Builds each input's version on every processor; a version that cannot be built becomes its
  /// input's issue.
  void buildVersions(std::vector<VersionInput>& inputs, bool skipMetadata,
                     const std::shared_ptr<const LightroomVersionReading>& reading,
                     const platform::ConcurrentOptions& options) const;
  std::shared_ptr<LightroomAlbumDefinition> buildAlbum(core::db::Database& db, const core::db::Row& row,
                                                       bool withMembers = true);
  std::vector<AlbumDefinitionPtr> readAlbums(bool withMembers);
  void buildStacksIfNeeded();
  /// Adds (or replaces) a root folder for each path; never removes one.
  void registerVideoRootFolders(const std::vector<std::string>& paths);
  /// A file's folder id and stem.
  using Stem = std::pair<std::int64_t, std::string>;
  /// Videos by their folder's id and file stem.
  using MotionsByStem = std::map<Stem, std::vector<std::shared_ptr<LightroomVideoMasterDefinition>>>;
  /// The still's uuid of each stem whose one motion (of `motionCounts`) pairs with one still.
  static std::map<Stem, std::string> liveStills(core::db::Database& db, const std::map<Stem, std::size_t>& motionCounts);
  /// Names each video that is a Live Photo's motion its still.
  static void pairLiveMotions(core::db::Database& db, const MotionsByStem& motionsByStem);
  /// The video masters that pair with a still, and their versions, without reading the videos.
  static PairedMotionCount pairedMotionCount(core::db::Database& db);
  void buildFacesIfNeeded();
  std::string hashOfQuery(std::string_view sql, int fields, std::int64_t fallback);
  /// The packet of an image with an Adobe_AdditionalMetadata row, read back from the catalog.
  std::shared_ptr<const LightroomStoredXmp> storedXmp(bool hasRow, std::int64_t image) const;
  void addIssue(LightroomReadingIssue::Kind kind, CatalogObjectType type, std::string id, std::string message);

  // Serialises every change and publication of the progress objects; absent when the
  // configuration skips progress monitoring.
  std::unique_ptr<std::mutex> progressQueue_;
  std::shared_ptr<platform::Progress> masterProgress_, versionProgress_, videoProgress_;

  std::string catalogUUID_;
  // Where the masters' and versions' packets are read back from, while loaded.
  std::shared_ptr<LightroomXmpStore> xmpStore_;
  // The query of an image's Adobe_AdditionalMetadata rows, checked without their packets.
  std::string additionalRowsSql_;
  std::optional<CatalogInfo> info_;
  std::shared_ptr<CatalogSignature> signature_;
  std::optional<std::map<Date, std::shared_ptr<LightroomImportDefinition>>> importDateMap_;
  std::optional<std::map<std::string, std::shared_ptr<LightroomImportDefinition>>> importMap_;
  // The masters of each import session, made from `masterMap_` when first asked for.
  std::optional<std::map<std::string, std::vector<std::shared_ptr<const LightroomMasterDefinition>>>> importMasterMap_;
  std::map<std::string, std::vector<std::shared_ptr<const LightroomMasterDefinition>>> mastersByImportSession() const;
  // The tables of a whole reading, a version list by its first version's master uuid: a key is
  // kept in its 16 bytes, not as a second heap text for every photo.
  template <class Value>
  using ByOwnUuid = UuidTable<Value>;
  std::optional<ByOwnUuid<std::shared_ptr<LightroomMasterDefinition>>> masterMap_;
  // Beside `masterMap_` for a writer that takes a part at a time: the facts of every master read,
  // forgotten with it. Changed as the map is, while nothing reads it.
  std::unique_ptr<LightroomMasterRecords> masterRecords_;
  std::optional<ByOwnUuid<std::shared_ptr<LightroomVersionDefinition>>> versionMap_;
  std::optional<ByOwnUuid<std::vector<std::shared_ptr<LightroomVersionDefinition>>>> versionsForMasterMap_;
  using VersionsOfMaster = ByOwnUuid<std::vector<std::shared_ptr<LightroomVersionDefinition>>>::iterator;
  void forgetVersionsOf(LightroomMasterDefinition& master, VersionsOfMaster versions,
                        std::vector<std::string>& forgotten);
  // The tables' places of the photos let go, once they are most of a table; what the written
  // photos gave up goes to be freed with them.
  void letForgottenPlacesGo();
  std::optional<std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>>>
      incrementalVersionsForMasterMap_;
  std::optional<std::map<std::string, std::shared_ptr<LightroomVersionDefinition>>> incrementalVersionMap_;
  // A run that makes its versions a part at a time (no whole reading): the versions of the masters
  // held, by master (an empty list for a master held without versions) and by their own uuid,
  // until the masters are written. Holds on another thread and the writer's lookups share them.
  std::atomic<bool> versionsByPart_ = false;
  mutable std::mutex heldMutex_;
  std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>> heldVersionsOfMaster_;
  std::map<std::string, std::shared_ptr<LightroomVersionDefinition>> heldVersionById_;
  // The issues of the version rows read by part, by image: the report lists them where a whole
  // reading of the versions, in image order, after the masters', would.
  std::multimap<std::int64_t, LightroomReadingIssue> partVersionIssues_;
  // The master rows read that gave no master (no file row, unreadable), by uuid: their id_local.
  std::map<std::string, std::int64_t> unbuiltMasterRows_;
  std::size_t issuesAfterMasters_ = 0;
  LightroomCatalogMetadataValuesHelper metadataHelper_;
  std::optional<std::map<std::string, std::shared_ptr<LightroomStackDefinition>>> stacks_;
  std::shared_ptr<KeywordManager> kwm_ = std::make_shared<KeywordManager>();
  /// The keywords `kwm_` moved to the top when it read them, as issues of every load.
  std::vector<LightroomReadingIssue> placedKeywordIssues_;
  // Written while versions are read, looked up by writers from any thread.
  mutable std::mutex kwvMutex_;
  // By version uuid: one entry for every version read, until its part is written.
  KeywordLinks kwvMap_;
  void setVersionTags(std::string_view uuid, std::vector<std::int64_t> tags);
  void eraseVersionTags(std::string_view uuid);
  std::map<std::string, std::shared_ptr<LightroomFileVolume>> fileVolumes_;
  std::optional<std::map<std::string, LightroomFaceDefinition>> photoFaces_;
  std::optional<TextsById> masterLocalGlobalMap_;
  // The change tag of each master with virtual copies, by its `id_local`, in order: the tag's
  // number alone, not the digest text it is made of.
  std::vector<std::pair<std::int64_t, std::int64_t>> masterVersionChangeTag_;
  std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> organizationFolders_;
  // Every detected face, in the order of its version's uuid text, then of its row: one array
  // rather than a tree node and a key text per version of a large catalog.
  std::vector<std::shared_ptr<LightroomDetectedFace>> facesByVersion_;
  // The person keyword of each named face, regions readable or not, by its version's uuid text, then
  // in the order of its rows; known once the faces are read whole, so a photo's people ask the
  // catalog nothing (a catalog without Lightroom's face indexes scans its face table per question).
  std::vector<std::pair<PackedUuidText, PackedUuidText>> peopleOfVersions_;
  bool peopleOfVersionsKnown_ = false;
  std::pair<std::vector<std::shared_ptr<LightroomDetectedFace>>::const_iterator,
            std::vector<std::shared_ptr<LightroomDetectedFace>>::const_iterator>
  facesOfVersion(std::string_view versionUuid) const;
  std::map<std::int64_t, PyramidPreviewData> pyramidPreviewData_;
  // The folders of the masters' paths, their rules and import sessions, one copy each.
  std::shared_ptr<LightroomSharedTexts> sharedTexts_ = std::make_shared<LightroomSharedTexts>();
  // One shared copy of each develop group the versions have alike.
  std::shared_ptr<LightroomDevelopInterner> developInterner_;
  // Set for a writer that writes a part at a time: the stacks of the whole reading are let go and
  // decoded again from here for their part.
  std::shared_ptr<LightroomPhotoSource> photoSource_;
  std::optional<std::map<std::string, std::shared_ptr<LightroomVideoMasterDefinition>>> videoMap_;
  std::optional<std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>>>
      videoVersionsForMasterMap_;
  std::optional<std::map<std::string, std::shared_ptr<LightroomVideoVersionDefinition>>> videoVersionMap_;
  // The folders of the videos; made by each reading of the videos.
  std::unique_ptr<core::FilePathTrie> videoFolderRootTrie_;
  std::map<std::string, MasterRootFolder> videoRootFolders_;
  // The folders that stand for the root folders of the masters read: local where they were found,
  // as recorded where they are offline.
  std::set<std::string> masterLocalRoots_;
  // The thread that reads a part's versions beside the reading of a part at a time, while it runs.
  struct BesideThreads;
  std::shared_ptr<BesideThreads> besideThreads_;
  // The versions' facts read beside the masters: the run asks for them right after.
  struct VersionFactsAhead;
  std::shared_ptr<VersionFactsAhead> versionFactsAhead_;
  mutable std::once_flag catalogFolderOnce_;
  mutable std::string catalogFolder_;
  std::int64_t offlineMasters_ = 0;
  bool hasFaceTables_ = false;
  // The load under way, or the last one, reads what the summary needs alone.
  bool summaryOnly_ = false;
  // Some versions were forgotten once written: the whole list is no longer at hand.
  bool versionsForgotten_ = false;
  std::vector<LightroomReadingIssue> issues_;
  bool smartCollectionsUnreadable_ = false;
  // The raw images whose JPEG beside them is the second master of their pair, and those masters'
  // uuids, from the load.
  std::set<std::string> pairedRawIds_;
  std::set<std::string> pairedJpegIds_;
  bool mustWriteInNonRawFiles_ = KespCatalogKitModule::mustWriteInNonRawFiles();
  std::map<std::string, PresetDefinition> presetDefinitions_;
  // The written photos' metadata and edits, freed beside the writer (a part's worth at a time)
  // rather than on its thread. Last, so that it is done before the rest goes.
  platform::BackgroundRelease writtenRelease_{"lrc.written"};
};

}  // namespace tremoline::kit
