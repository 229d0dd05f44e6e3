#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/aperture/aperture_definitions.h"
#include "kit/aperture/aperture_faces.h"
#include "kit/aperture/aperture_organization.h"
#include "kit/aperture/aperture_videos.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/reader/sqlite_database_catalog_helper.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

/// The reader of an Aperture library: a bundle ("aplibrary") whose catalog is the SQLite database
/// "Database/apdb/Library.apdb" with its properties database "Properties.apdb" beside.
///
/// Both databases are only read: in place with SQLite's immutable mode when nothing else uses them
/// and they have no log, otherwise from private copies, so nothing is ever made inside the bundle.
class ApertureCatalogHelper final : public SQLiteDatabaseCatalogHelper,
                                    public HasImportSessions,
                                    public virtual HasVersions,
                                    public HasStableCatalogUUID,
                                    public HasKeywords,
                                    public HasAlbums,
                                    public HasProjects,
                                    public HasOrganizationFolders,
                                    public HasStacks,
                                    public HasVolumes,
                                    public HasTimeline,
                                    public HasMastersWithAlternateMaster,
                                    public HasPeople,
                                    public HasFacesInMasters,
                                    public HasVideoVersions,
                                    public HasPreviews,
                                    public HasFastCatalogPreview,
                                    public HasCloudSynchronization,
                                    public HasReadingLosses,
                                    public CatalogHelperChangeComparable {
 public:
  /// Null unless `path` names an existing folder.
  static std::shared_ptr<ApertureCatalogHelper> make(const std::string& path,
                                                     const CatalogHelperConfiguration& configuration);
  ApertureCatalogHelper(std::string path, CatalogHelperConfiguration configuration);
  ~ApertureCatalogHelper() override;

  /// Throws CatalogError corrupted when Library.apdb or Properties.apdb is missing.
  void performPreLoad(CatalogLoadingHint hint) override;
  /// Opens Library.apdb through the base and Properties.apdb beside it; throws CatalogError
  /// cannotLoad when either is no Aperture database, leaving nothing open.
  bool performLoad(CatalogLoadingHint hint) override;
  void unLoad() override;

  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return CatalogType::aperture(); }
  std::string getCatalogName() const override { return catalogFileName(); }
  std::string catalogFileName() const;

  /// The masters and videos left out because their file cannot be located (no path, a volume the
  /// library does not list, a path that leaves its folder), and the versions whose edits cannot be
  /// read, as far as the lists have been read; the smart albums and the albums whose members
  /// cannot be read, from loading on.
  std::vector<Loss> readingLosses() const override;

  /// True for a library of Aperture 3.6 or later (its Info.plist), whose photo-stream masters carry
  /// a stream asset id.
  bool isAperture36OrLater();
  /// True while the library holds masters that live only in the photo stream; read anew each time.
  bool hasActiveCloudSynchronization() override;

  std::optional<std::string> mainDatabaseUrl() const override;
  std::optional<std::string> walDatabaseUrl() const override;
  bool shouldCopyDatabase(CatalogLoadingHint hint) const override;
  /// True while a running Aperture names this library as its current one.
  bool isCurrentlyOpenInApp() const override;
  bool catalogIsAPackage() const override { return true; }

  /// The library's "databaseUuid"; without one, an identifier derived from the library's first
  /// records, the same for every reader of the library.
  std::string catalogUUID() const override { return catalogUUID_; }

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
  /// Processing photo streams changes which masters are listed: the lists read so far are dropped
  /// and read again when next asked.
  void addConfigurationOption(const CatalogHelperConfigurationOption& option) override;
  MasterDefinitionPtr master(const std::string& forId) override;

  // Import sessions.
  std::set<std::string> importSessionsIds() override;
  ImportDefinitionPtr importSession(const std::string& forId) override;
  ImportDefinitionPtr importSessionForMasterId(const std::string& masterId) override;
  std::vector<ImportDefinitionPtr> importSessions() override;
  std::vector<ImportDefinitionPtr> importSessions(Date forDate, bool sameDay) override;
  std::vector<MasterDefinitionPtr> masters(const ImportDefinition& inImportSession) override;
  std::vector<MasterDefinitionPtr> mastersWithoutImportSession() override;
  using HasImportSessions::masters;

  // Keywords: the tree of RKKeyword, and the keywords of each version.
  std::shared_ptr<KeywordManager> keywordManager() override { return keywords_; }
  /// The keywords of a version, with the people named on its master; absent for a master or an
  /// unknown photo.
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;

  // Versions.
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;

  // Albums: read anew on every call. An album is listed with the members of its property list;
  // one without that file is neither listed nor counted.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  /// The album with the members of its property list, or with none when that file is missing.
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;

  // Projects and folders, read by the loading pass.
  std::set<std::string> projectIds() override;
  std::vector<ProjectDefinitionPtr> projects() override;
  ProjectDefinitionPtr project(const std::string& forId) override;
  /// The project as an album of the versions it holds.
  AlbumDefinitionPtr syntheticAlbum(const std::string& forProjectId) override;
  std::optional<bool> isRootProject(const std::string& forId) override;
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;

  // Stacks, read once.
  std::set<std::string> stackIds() override;
  StackDefinitionPtr stack(const std::string& forId) override;
  std::vector<StackDefinitionPtr> stacks() override;

  // Volumes, timeline and RAW+JPEG pairs.
  std::vector<FileVolumePtr> fileVolumes() override;
  std::int64_t masterCount(const FileVolume& on) override;
  /// Photos per UTC day of their capture date.
  std::vector<core::CountOnDate> getPhotoDates() override;
  /// Both masters of every RAW+JPEG pair.
  std::set<std::string> masterIdsWithAlternate() override;

  // Videos: RKMaster rows of type "VIDT"; a referenced one lies on its volume like a photo.
  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) override;
  std::set<std::string> videoIds() override;
  VideoMasterDefinitionPtr video(const std::string& forId) override;
  std::vector<std::string> videoFolders() override;
  std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> videoRootFolders() override;
  std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) override;
  /// The sizes of the "VIDT" masters, totalled in the database without reading the videos.
  FilesSize videoFilesSize() override;
  std::set<std::string> videoVersionIds() override;
  std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) override;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& forVideo) override;
  VideoVersionDefinitionPtr videoVersion(const std::string& forId) override;

  // People and the faces of masters, from Faces.db. Without that database, or when it cannot be
  // read, each request throws CatalogError (nothing is kept, so a later request reads again).
  std::vector<FaceDefinitionPtr> people() override;
  std::vector<DetectedFacePtr> detectedFaces() override;
  /// "<master uuid>|<person uuid>".
  DetectedFacePtr detectedFace(const std::string& withUuid) override;
  /// The faces of a person; throws unexpectedFaceDefinition for a uuid that is no person.
  std::vector<DetectedFacePtr> detectedFaces(const std::string& forId) override;
  std::vector<DetectedFacePtr> detectedFaces(const MasterDefinition& inMaster) override;
  std::vector<std::string> detectedFaceUuids(const MasterDefinition& inMaster) override;
  using HasFacesInMasters::detectedFaces;
  using HasFacesInMasters::detectedFaceUuids;

  // Previews: the files Aperture rendered for a photo version, below the library's "Previews" and
  // "Thumbnails" folders. Only files that exist are offered, so a library whose previews were
  // deleted offers none; nothing is cached.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& forVersion) override;
  bool hasPreview(const VersionDefinition& forVersion) override;

  // Fast preview: the thumbnails Aperture rendered, of the versions not in the trash, oldest
  // capture first, read without the library's lists. A missing or undecodable thumbnail is passed
  // over and does not count towards the limit.
  bool supportsFastPreview() const override { return true; }
  bool supportsFastPreviewBeforeLoading() const override { return true; }
  /// Only the versions (or the versions of the masters) named, when any are.
  PreviewImageStream fetchPreviewImages(const std::vector<std::string>& forIds, std::size_t limit) override;
  /// From a capture date on (inclusive), when one is given.
  PreviewImageStream fetchPreviewImages(std::optional<Date> from, std::size_t limit);

  // Changes since a date, from the change journal History.apdb and the modification dates of
  // Properties.apdb; the fingerprint is not used. A journal that cannot be opened or read is an
  // error, never "nothing changed".
  CatalogChangeDetectionCapability changeDetectionCapabilities() const override { return {191}; }
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override;
  void loadForChangeDetection() override {}
  NeedSyncResult needsSync(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> addedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date since, const FingerprintPtr& with) override;
  std::optional<std::set<std::string>> deletedVersions(Date since) override;
  std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintPtr& with) override;
  std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintPtr& with) override;
  bool hasModifiedStructure(Date since, const FingerprintPtr& with) override;

 private:
  std::optional<bool> isApertureCurrentLibrary() const;
  /// Runs `body` in one read access of the library database; false when it is not open.
  bool read(const std::function<void(core::db::Database&)>& body);
  /// A database of "Database/apdb": in place when it has no log, else from a private copy; null
  /// when the file is missing.
  std::unique_ptr<core::db::Database> openSideDatabase(const std::string& fileName);
  void buildFaces();
  /// A side database for change questions; throws failedToAccessHistory when it cannot be opened.
  std::unique_ptr<core::db::Database> openChangeDatabase(const std::string& fileName);
  /// The texts (or integers) of one column of a change query with the date bound `count` times.
  std::set<std::string> collectUuids(const std::string& column, const std::string& database, const char* sql,
                                     Date since, int count);
  std::set<std::int64_t> collectIds(const std::string& column, const std::string& database, const char* sql, Date since,
                                    int count);
  /// The masters of versions; none without the library database or when it cannot be read.
  std::optional<std::set<std::string>> mastersForVersionUuids(const std::set<std::string>& uuids);
  std::optional<std::set<std::string>> mastersForVersionIds(const std::set<std::int64_t>& ids);
  /// The preview, thumbnail and mini thumbnail paths of a version as ImageProxies.apdb records them
  /// (relative); none without that database or a row.
  struct ImageProxyPaths {
    std::optional<std::string> preview, thumbnail, miniThumbnail;
  };
  ImageProxyPaths imageProxies(const std::string& versionUuid);
  PreviewImageStream previewImages(std::optional<Date> from, std::size_t limit, const std::set<std::string>& onlyIds);
  /// The person keywords of the people named on a master.
  std::vector<CatalogKeyword> personKeywords(const std::string& masterUuid);
  /// The property rows of one version, with its place filling the location keys they leave empty;
  /// `captureDate` is the stored instant, which the version's zone makes floating (see
  /// `ApertureMetadata::captureTime`); `object` names the photo in messages.
  std::shared_ptr<const ApertureMetadata> metadataOf(std::int64_t versionModelId, std::optional<int> rating,
                                                     std::optional<Date> captureDate,
                                                     const std::optional<AperturePlaceInfo>& place,
                                                     const std::string& object);
  /// The places of a version; an empty place without any, none when they cannot be read.
  std::optional<AperturePlaceInfo> placeOf(core::db::Database& db, std::int64_t versionModelId);
  /// The names and types of the places, in the user's language where the library has it, else English.
  void loadPlaces();
  /// Where a file lies: below the library's "Masters" folder, or on its recorded volume; none for
  /// a volume the library does not know or a path that leaves its folder.
  std::optional<std::string> filePath(bool isReference, const std::optional<std::string>& volume,
                                      const std::string& imagePath) const;
  /// Why `filePath` found no file for these values, for the report.
  std::string unlocatedReason(bool isReference, const std::optional<std::string>& volume,
                              const std::optional<std::string>& imagePath) const;
  void buildMasters();
  /// Adds one row of the summary's count by type and subtype to its photo or video counts.
  static void countMasterKind(CatalogInfo& info, const std::optional<std::string>& type,
                              const std::optional<std::string>& subtype, std::int64_t count);
  /// " AND ma.streamAssetId IS NULL" where photo-stream masters are left out, else nothing.
  std::string photoStreamFilter();
  /// The referenced and managed sizes of the masters of one RKMaster type; both 0 when they
  /// cannot be read (a severe line says why).
  FilesSize typeFileSize(const std::string& type);
  /// Keeps the "CFBundleShortVersionString" of the bundle's Info.plist.
  void readBundleVersion();
  void buildVersions();
  /// Finds the version's property list, or else reads its adjustment rows.
  void locateAdjustments(core::db::Database& db, AperturePhotoVersionDefinition& version,
                         const ApertureMasterDefinition& master);
  void buildImports();
  // Steps of the loading pass; each logs its own failure and lets the next one run.
  void loadFolders(core::db::Database& db, std::int64_t& order, std::vector<Loss>& losses);
  void loadProjects(core::db::Database& db, std::int64_t& order, std::vector<Loss>& losses);
  /// Gives every folder and project a way to the top within a real depth and names each one it moves.
  void placeFoldersInRings(std::vector<Loss>& losses);
  void loadVolumes(core::db::Database& db);
  void loadKeywords(core::db::Database& db);
  /// The albums that cannot be carried: the smart ones, those of other kinds, and those whose
  /// members neither their property list nor the database lists; kept after `losses` (those of the
  /// folders and projects).
  void loadAlbumLosses(core::db::Database& db, std::vector<Loss> losses);
  /// The loss of a pass (masters, versions ...) whose read stopped with `error`.
  Loss passLoss(const std::string& pass, const std::exception& error) const;
  /// The loss of a stored rating outside Aperture's -1 (rejected) to 5 stars; none inside it.
  std::optional<Loss> ratingLoss(CatalogObjectProxy::Case object, const std::string& uuid,
                                 std::optional<std::int64_t> rating) const;
  /// The loss of the flag of a version also rejected, which carries the reject alone; none otherwise.
  std::optional<Loss> rejectedFlagLoss(CatalogObjectProxy::Case object, const std::string& uuid,
                                       std::optional<std::int64_t> rating, bool isFlagged) const;
  /// The members listed by "Database/Albums/<uuid>.apalbum"; absent when the file is missing or
  /// holds no list of texts.
  std::optional<std::set<std::string>> albumMembers(const std::string& albumUuid) const;
  /// The members of the property list, else those RKAlbumVersion lists; absent when neither can
  /// be read (`failure`, when given, receives why the database could not).
  std::optional<std::set<std::string>> albumMembers(core::db::Database& db, const std::string& albumUuid,
                                                    std::string* failure = nullptr) const;
  /// Names the albums of kinds that are not converted, when they hold photos or the user made them.
  void reportAlbumsLeftOut(core::db::Database& db, std::vector<Loss>& losses) const;
  /// Names the albums (uuid, name, folder), folders and projects that arrive at the top because the
  /// folder or project that holds them is not carried.
  /// Why each folder row the reader does not carry is not; empty for a built-in one.
  void readFolderStates(core::db::Database& db, std::map<std::string, std::string>& notCarried) const;
  void reportPlacesNotCarried(core::db::Database& db,
                              const std::vector<std::tuple<std::string, std::string, std::string>>& albums,
                              std::vector<Loss>& losses) const;
  void buildStacks();
  void buildVideos();
  void buildVideoVersions();

  std::string catalogUUID_;
  std::optional<CatalogInfo> info_;
  bool usesiCloud_ = false;
  std::optional<std::string> bundleVersion_;
  std::shared_ptr<CatalogSignature> signature_;
  std::unique_ptr<core::db::Database> properties_;
  std::unique_ptr<core::db::Database> faces_;
  std::unique_ptr<core::db::Database> imageProxies_;
  std::optional<std::string> sideCopyFolder_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureFaceDefinition>>> photoFaces_;
  std::map<std::int64_t, std::string> facesUuid_;
  std::map<std::string, std::int64_t> personKeywordIds_;
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> typedPlaces_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>>> videoMap_;
  std::vector<std::shared_ptr<ApertureVideoMasterDefinition>> videoOrder_;
  std::set<std::string> videoFolders_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureVideoVersionDefinition>>> videoVersionMap_;
  std::map<std::string, std::vector<std::shared_ptr<ApertureVideoVersionDefinition>>> videoVersionsForMaster_;
  std::vector<std::shared_ptr<ApertureVideoVersionDefinition>> videoVersionOrder_;
  std::map<std::string, std::shared_ptr<ApertureProjectDefinition>> projects_;
  std::map<std::string, std::shared_ptr<ApertureOrganizationFolder>> organizationFolders_;
  std::map<std::string, std::shared_ptr<ApertureFileVolume>> fileVolumes_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureStackDefinition>>> stacks_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureMasterDefinition>>> masterMap_;
  std::vector<std::shared_ptr<ApertureMasterDefinition>> masterOrder_;
  std::map<std::string, std::vector<std::string>> importMasterMap_;
  std::set<std::string> masterFolders_;
  std::optional<std::map<std::string, std::shared_ptr<AperturePhotoVersionDefinition>>> versionMap_;
  std::map<std::string, std::vector<std::shared_ptr<AperturePhotoVersionDefinition>>> versionsForMaster_;
  std::vector<std::shared_ptr<AperturePhotoVersionDefinition>> versionOrder_;
  std::optional<std::map<std::string, std::shared_ptr<ApertureImportDefinition>>> importMap_;
  std::shared_ptr<KeywordManager> keywords_ = std::make_shared<KeywordManager>();
  std::map<std::string, std::vector<std::int64_t>> versionKeywordIds_;
  std::vector<std::shared_ptr<ApertureImportDefinition>> importOrder_;
  // Each list is filled anew by the pass that reads its kind.
  mutable std::mutex lossesMutex_;
  std::vector<Loss> masterLosses_;
  std::vector<Loss> videoLosses_;
  std::vector<Loss> versionLosses_;
  std::vector<Loss> albumLosses_;
  std::vector<Loss> stackLosses_;
  std::vector<Loss> faceLosses_;
  // Kept over loads, as the keyword manager is: a keyword moved on an earlier one stays named.
  std::vector<Loss> keywordLosses_;
};

}  // namespace tremoline::kit
