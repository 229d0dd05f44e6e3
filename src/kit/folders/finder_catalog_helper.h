#pragma once

// The reader of a plain folder tree: every image file is a master with one master version, every
// video file a video master with one version, every folder an organisation folder. Identities come
// from the integrity record, carried over from the snapshot an earlier load saved, so a tree read
// twice keeps its uuids. The source tree is only read: snapshots live in a repository elsewhere.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/finder/finder_definitions.h"
#include "kit/folders/fs_catalog_helper.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

class ON1PreviewDatabases;

/// Where integrity snapshots are kept between loads.
class FinderIntegrityRepositoryDelegate {
 public:
  virtual ~FinderIntegrityRepositoryDelegate() = default;
  /// Throws on failure.
  virtual void saveIntegrity(const FinderCatalogIntegrity& integrity, FinderFile::Date date) = 0;
  /// The snapshot of the tree rooted at the path; absent when none was saved. Throws on failure.
  virtual std::optional<FinderCatalogIntegrity> integrity(const std::string& rootFolderPath) = 0;
};

/// Keeps one integrity document per root folder below a store folder, named after a digest of the
/// root's path.
class FileIntegrityRepository final : public FinderIntegrityRepositoryDelegate {
 public:
  explicit FileIntegrityRepository(std::string storeFolder) : storeFolder_(std::move(storeFolder)) {}
  /// "$XDG_DATA_HOME/tremoline/folder-integrity" (or "~/.local/share/..." without the variable).
  static std::string defaultStoreFolder();
  void saveIntegrity(const FinderCatalogIntegrity& integrity, FinderFile::Date date) override;
  std::optional<FinderCatalogIntegrity> integrity(const std::string& rootFolderPath) override;
  std::string folderFor(const std::string& rootFolderPath) const;

 private:
  std::string storeFolder_;
};

/// The folder-tree reader.
class FinderCatalogHelper final : public FSCatalogHelper,
                                  public HasMasterVersion,
                                  public HasVideoVersions,
                                  public HasOrganizationFolders,
                                  public HasAlbums,
                                  public HasKeywords,
                                  public HasCustomCatalogUUID,
                                  public HasPreviews,
                                  public CatalogHelperChangeComparable,
                                  public HasMetadataSync,
                                  public HasFacesInMasters,
                                  public HasPeople,
                                  public HasVolumes,
                                  public HasFastCatalogPreview,
                                  public virtual CatalogHelperWithCombine,
                                  public HasClosingWork,
                                  public HasReadingLosses {
 public:
  /// Null when the path is not an existing folder or no record can be made for it.
  static std::shared_ptr<FinderCatalogHelper> make(const std::string& path,
                                                   const CatalogHelperConfiguration& configuration);
  FinderCatalogHelper(std::string rootPath, FinderCatalogIntegrity integrity, CatalogHelperConfiguration configuration);

  /// Scans the tree; throws only what the repository throws when asked for the snapshot.
  bool load(CatalogLoadingHint hint) override;
  /// Reads only the named masters (and videos), found through the saved snapshot without walking
  /// the tree; false when there is no snapshot or it does not hold every one of them. Saving the
  /// snapshot is refused afterwards; a full load starts again from a clean state.
  bool loadPartially(const std::set<std::string>& masterUuids);
  bool isPartiallyLoaded() const { return isPartiallyLoaded_; }
  /// Saves the integrity of the last full load into the repository (nothing without one); throws
  /// CatalogError cannotSave after a partial load.
  void saveIntegritySnapshot(std::optional<FinderFile::Date> date = std::nullopt);
  void setIntegrityRepository(std::shared_ptr<FinderIntegrityRepositoryDelegate> repository) {
    repository_ = std::move(repository);
  }
  const FinderCatalogIntegrity& integrity() const { return integrity_; }
  const std::optional<FinderCatalogIntegrity>& integritySnapshot() const { return integritySnapshot_; }
  /// Whether every master has had its file read.
  bool masterFullyLoaded() const;

  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override;
  std::string getCatalogName() const override;
  std::string getCatalogURL() const override { return rootPath_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }
  std::string catalogUUID() const override { return integrity_.rootFolder().uuid; }
  /// Takes effect in the integrity record; the next save of the integrity file stores it.
  void setCatalogUUID(std::string uuid) override;

  // The previews a version's sidecar offers: ON1's rendered large preview; XMP and DxO offer none.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& forVersion) override;
  bool hasPreview(const VersionDefinition& forVersion) override;

  // Masters and versions.
  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> masterRootFolders() override { return {MasterRootFolder{rootPath_}}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  /// Reads only the masters named; the catalog does not count as fully loaded afterwards.
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation,
                                           const std::optional<std::set<std::string>>& restrictedTo) override;
  FilesSize masterFilesSize() override;
  MasterDefinitionPtr master(const std::string& forId) override;
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;
  using HasVersions::versions;

  // Videos.
  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) override;
  std::set<std::string> videoIds() override;
  VideoMasterDefinitionPtr video(const std::string& forId) override;
  std::vector<std::string> videoFolders() override;
  std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> videoRootFolders() override { return {MasterRootFolder{rootPath_}}; }
  std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) override;
  std::set<std::string> videoVersionIds() override;
  std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) override;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& forVideo) override;
  VideoVersionDefinitionPtr videoVersion(const std::string& forId) override;

  // Folders (also offered as albums).
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  /// Folders directly in the root are the top albums.
  std::optional<bool> isRootAlbum(const std::string& forId) override;

  // Keywords from the files and their sidecars.
  std::shared_ptr<KeywordManager> keywordManager() override;
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;

  // Faces: the named regions of the files' XMP (or their XMP sidecars'), each naming a person
  // keyword; they show on every version of their master.
  std::vector<FaceDefinitionPtr> people() override;
  std::vector<DetectedFacePtr> detectedFaces() override;
  /// The face with the identifier "<master uuid>|<index>|<person uuid>"; null when there is none.
  DetectedFacePtr detectedFace(const std::string& withUuid) override;
  /// The faces of a person (its keyword's uuid); none for another identifier.
  std::vector<DetectedFacePtr> detectedFaces(const std::string& forId) override;
  std::vector<DetectedFacePtr> detectedFaces(const MasterDefinition& inMaster) override;
  std::vector<std::string> detectedFaceUuids(const MasterDefinition& inMaster) override;
  using HasFacesInMasters::detectedFaces;
  using HasFacesInMasters::detectedFaceUuids;

  // Change detection against the snapshot of the last sync: masters are media files, albums are
  // folders, ids are the record uuids; absent answers where the snapshot cannot tell.
  CatalogChangeDetectionCapability changeDetectionCapabilities() const override;
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override { return nullptr; }
  void loadForChangeDetection() override;
  NeedSyncResult needsSync(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithMetadataChanges(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> deletedVersions(Date) override { return std::nullopt; }
  std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) override;
  bool hasModifiedStructure(Date since, const FingerprintPtr& with) override;
  /// Whether the snapshot can answer for the date: between the snapshot's date and the current
  /// scan's, a second of margin either side.
  bool isCompatible(Date date) const;
  bool hasStructuralModifications();
  bool hasModifiedFiles(Date since);
  /// The current record of a folder or file below the root, registered when the scan missed it.
  std::optional<FinderFile> currentFolderRecord(const std::string& path);
  std::optional<FinderFile> currentFileRecord(const std::string& path);
  /// Media files and the sidecars filed under them, and every folder, found by the last scan.
  using FSCatalogHelper::filesUrls;
  using FSCatalogHelper::foldersUrls;

  // Metadata write-back into the masters' XMP sidecars (or the image files, where the kit-wide
  // switch and the reader's allow it).
  bool writesMetadataIntoFiles() const override { return true; }
  bool mustWriteInNonRawFiles() const override { return mustWriteInNonRawFiles_; }
  void setMustWriteInNonRawFiles(bool value) override { mustWriteInNonRawFiles_ = value; }
  bool writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) override;
  bool writeMetadata(const std::string& masterPath, const std::string& metadataType, const std::string& value) override;
  bool prepareMetadataSync() override { return true; }
  void endMetadataSync() override { stampIntegritySnapshot(); }
  void saveMetadataSyncState() override { stampIntegritySnapshot(); }

  /// One volume, the one the catalog folder lies on; its count is every image file of the tree,
  /// whatever volume is asked.
  std::vector<FileVolumePtr> fileVolumes() override;
  std::int64_t masterCount(const FileVolume& on) override;

  // Small thumbnails of the first image files of the tree, before it is read.
  bool supportsFastPreview() const override { return false; }
  bool supportsFastPreviewBeforeLoading() const override { return false; }
  /// JPEG thumbnails of at most 200 pixels, the tree walked depth first; the ids are not used.
  PreviewImageStream fetchPreviewImages(const std::vector<std::string>& forIds, std::size_t limit) override;

  /// While a receiver is attached, every master listing reports each master it hands out.
  void attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) override;
  void detachMasterTrigger() override;
  /// Lets go of ON1's preview store.
  void unLoad() override { unLoadPreviewDatabases(); }

  /// ON1's preview store, copied and opened on first use and held until unloaded.
  std::shared_ptr<ON1PreviewDatabases> previewDatabasesCreatingIfNeeded();
  void unLoadPreviewDatabases();

  /// Sidecar files found for a media file, by its path.
  std::vector<std::string> sideCars(const std::string& mediaPath) const;
  /// How many threads read file metadata: the processor count less two, at least one.
  static unsigned readConcurrency(unsigned hardwareThreads);
  /// The sidecars that were not read (too large, no regular file), one loss each.
  std::vector<Loss> readingLosses() const override;

 private:
  /// The bytes of every image and video file; the caller holds mutex_.
  std::uint64_t sizeOnDiskLocked() const;
  void scan();
  void processFolder(const std::string& path);
  /// The uuid of the master or video made of the file; none when it cannot be recorded. Of the
  /// sidecars, the kinds read are filed with it.
  std::optional<std::string> processMediaFile(const std::string& path, const std::vector<std::string>& sidecars);
  /// The sidecars of the kinds the last finderFilterOnSideCar option lists; all without one.
  std::vector<std::string> sideCarsToRead(const std::vector<std::string>& sidecars) const;
  /// Whether the sidecar options leave the master versions: asked for application sidecars, one
  /// without sidecars or with one XMP file alone has none; asked for some kinds, one with none of them.
  bool keepsVersionsOf(const FinderMasterDefinition& master) const;
  /// Pairs each Live Photo's motion among a folder's files with its still (uuids by path).
  void pairLivePhotos(const std::map<std::string, std::string>& uuidsByPath);
  std::optional<FinderFile> integrityRecord(const std::string& path, FinderFile::FileType type);
  /// Makes the records of the scanned files ahead, on several threads.
  void prefetchRecords(const std::map<std::string, std::vector<std::string>>& filesByFolder);
  void readMasters(const std::vector<std::shared_ptr<FinderMasterDefinition>>& masters, CancellationToken cancellation);
  void registerVersionInFolder(const FinderMasterDefinition& master, const std::string& versionUuid);
  /// The versions of a master from its sidecars, or the version of the file itself.
  std::vector<std::shared_ptr<FinderVersionDefinition>> buildVersions(const FinderMasterDefinition& master);
  /// Registers the keyword paths ("A|B") in the manager and gives the ids of their leaves.
  /// `people`: the names the photo's sidecar shows (PersonInImage); a top-level keyword of such a
  /// name is a person.
  std::vector<std::int64_t> keywordIds(const std::vector<std::string>& keywordPaths,
                                       const std::vector<std::string>& people = {});
  /// The keyword of a person a region names and no keyword of the photo does.
  std::optional<CatalogKeyword> personKeyword(const std::string& name);
  /// The faces of a master's named regions, each with its person keyword tagged on the master.
  void registerFaces(const FinderMasterDefinition& master);
  void addON1Preview(FinderVersionDefinition& version);
  void ensureLoaded() const;
  // After a partial load, the snapshot with the sidecars written since is stored again.
  void stampIntegritySnapshot();
  const FinderFile* snapshotRecordMatching(const FinderFile& record, const std::string& path) const;
  std::optional<std::string> snapshotPath(const FinderFile& record) const;
  bool recordHasChanged(const FinderFile& record, const std::string& path, Date since);
  std::set<std::string> currentMediaUuids();
  std::set<std::string> currentFolderUuids();

  std::string rootPath_;
  FinderCatalogIntegrity integrity_;
  std::optional<FinderCatalogIntegrity> integritySnapshot_;
  CatalogHelperConfiguration configuration_;
  std::shared_ptr<FinderIntegrityRepositoryDelegate> repository_;

  mutable std::recursive_mutex mutex_;
  bool isRootScanned_ = false;
  bool isPartiallyLoaded_ = false;
  std::mutex previewDatabasesMutex_;
  std::mutex targetMutex_;
  std::shared_ptr<MasterTrigger> target_;
  mutable std::mutex lossesMutex_;
  // By sidecar path: a master listed again does not repeat its losses.
  std::map<std::string, Loss> sideCarLosses_;
  std::shared_ptr<ON1PreviewDatabases> on1PreviewDatabases_;
  bool mustWriteInNonRawFiles_ = KespCatalogKitModule::mustWriteInNonRawFiles();
  std::map<std::string, std::shared_ptr<FinderMasterDefinition>> masters_;
  std::vector<std::string> masterOrder_;
  std::set<std::string> readMasters_;
  std::map<std::string, std::shared_ptr<FinderVersionDefinition>> versions_;
  std::map<std::string, std::vector<std::string>> versionIdsByMaster_;
  std::map<std::string, std::shared_ptr<FinderVideoMasterDefinition>> videoMasters_;
  std::vector<std::string> videoOrder_;
  std::set<std::string> readVideos_;
  std::map<std::string, std::shared_ptr<FinderVideoVersionDefinition>> videoVersions_;
  std::map<std::string, std::shared_ptr<FinderOrganizationFolder>> folders_;
  std::vector<std::string> folderOrder_;
  std::map<std::string, std::string> folderUuidByVersionUuid_;
  std::map<std::string, std::vector<std::string>> sideCarsByMediaPath_;
  /// Records made ahead by the scan, by path, until the scan files them.
  std::unordered_map<std::string, std::optional<FinderFile>> prefetchedRecords_;
  std::shared_ptr<KeywordManager> keywordManager_ = std::make_shared<KeywordManager>();
  std::map<std::string, std::int64_t> keywordIdByPath_;
  std::map<std::string, std::vector<std::int64_t>> keywordIdsByPhoto_;
  /// The faces of each read master, and the names of the person keywords they name, by uuid.
  std::map<std::string, std::vector<DetectedFacePtr>> facesByMaster_;
  std::map<std::string, std::string> personNames_;
};

}  // namespace tremoline::kit
