#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/legacyphotos/apple_photos_definitions.h"
#include "kit/legacyphotos/apple_photos_videos.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/change_detection.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/reader/sqlite_database_catalog_helper.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::platform {
class Progress;
class SerialQueue;
}  // namespace tremoline::platform

namespace tremoline::kit {

template <class Value>
class DatabaseValueObservation;

/// One version at one moment: the same version when the uuids are equal, updated when its time
/// stamp differs too.
struct ApplePhotosFingerPrintedVersion {
  std::string uuid;
  Date timestamp;

  bool isDifferentVersion(const ApplePhotosFingerPrintedVersion& from) const { return uuid != from.uuid; }
  bool isUpdatedVersion(const ApplePhotosFingerPrintedVersion& of) const {
    return uuid == of.uuid && timestamp != of.timestamp;
  }
  bool operator==(const ApplePhotosFingerPrintedVersion&) const = default;
};

/// The reader of an older Apple Photos library ("Apple Photos (v4)"): a package whose database is
/// "database/photos.db", of library version 4000 to 4999.
///
/// The library is only read: the database is opened in place with SQLite's immutable mode when
/// nothing else uses it and it has no log, otherwise from the private working copy of the reader
/// base, so no journal, log or shared-memory file is ever made inside the library.
class ApplePhotosCatalogHelper final : public SQLiteDatabaseCatalogHelper,
                                       public HasImportSessions,
                                       public HasVersions,
                                       public HasVideoVersions,
                                       public HasKeywords,
                                       public HasPeople,
                                       public HasAlbums,
                                       public HasOrganizationFolders,
                                       public HasVolumes,
                                       public MonitorsChanges,
                                       public HasReadingLosses,
                                       public ChangeComparable {
 public:
  /// Null unless `path` names an existing folder.
  static std::shared_ptr<ApplePhotosCatalogHelper> make(const std::string& path,
                                                        const CatalogHelperConfiguration& configuration);
  ApplePhotosCatalogHelper(std::string path, CatalogHelperConfiguration configuration);
  ~ApplePhotosCatalogHelper() override;

  /// The smallest library version read; older libraries are upgraded by opening them in Photos on
  /// a newer macOS.
  static constexpr std::int64_t kMinimumLibraryVersion = 4000;

  // Loading.
  /// Throws CatalogError corrupted when "database/photos.db" is missing.
  void performPreLoad(CatalogLoadingHint hint) override;
  /// Opens the database through the base and checks it is an older Photos library (LiGlobals with
  /// a libraryVersion of 4000 or more, RKAlbum, RKMaster and RKVersion); throws CatalogError
  /// cannotLoad otherwise, leaving nothing open.
  bool performLoad(CatalogLoadingHint hint) override;

  // CatalogHelper.
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return CatalogType::photosLegacy(); }
  std::string getCatalogName() const override { return catalogFileName(); }

  // Database placement.
  std::optional<std::string> mainDatabaseUrl() const override;
  std::optional<std::string> walDatabaseUrl() const override;
  /// True for forceCopy, or when a non-empty log lies beside the database.
  bool shouldCopyDatabase(CatalogLoadingHint hint) const override;
  /// Photos keeps no lock file; a program that has the database open is seen by the base.
  bool isCurrentlyOpenInApp() const override { return false; }
  bool catalogIsAPackage() const override { return true; }
  std::string catalogFileName() const;

  /// The masters, videos, versions and albums left out or without their file (rows without their
  /// identity, files that cannot be located, albums of kinds not carried that the user made), as far
  /// as the lists have been read.
  std::vector<Loss> readingLosses() const override;

  /// The disks of the referenced files, by uuid; one online when it is mounted or mapped here.
  std::vector<FileVolumePtr> fileVolumes() override;
  /// The masters and videos recorded on the volume.
  std::int64_t masterCount(const FileVolume& on) override;

  bool isSystemLibrary() const { return isSystemLibrary_; }
  bool usesiCloud() const { return usesiCloud_; }

  // Monitoring: while an observer is set, the library's RKMaster rows are read again after each
  // change of its database files; a change is logged and told to the observer.
  void startMonitoringChanges(std::weak_ptr<CatalogChangeObserver> observer) override;
  void stopMonitoringChanges() override;
  bool isMonitoringChanges() const { return observation_ != nullptr; }

  // Comparison with an earlier reader of the same library.
  std::set<std::string> modifiedMasterIds() override { return {}; }
  std::set<std::string> modifiedVersionIds() override { return {}; }
  /// Bits 2 to 4 of `flags` compare the masters, bits 5 to 7 the versions; higher bits are ignored.
  CatalogChangeSet changeSet(std::uint64_t flags, CatalogHelper& comparedTo) override;

  // Keywords, with the people shown on a version as person keywords.
  std::shared_ptr<KeywordManager> keywordManager() override;
  /// Absent for anything but a version of this library.
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;
  /// The named people (RKPerson with a name).
  std::vector<FaceDefinitionPtr> people() override;

  // Albums of RKAlbum (not hidden, not in the trash) with their versions in the album's order.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;

  // The user's folders of albums (RKFolder, not built in, not in the trash), in the order of their
  // rows. An album or folder whose folder is not among them is at the top.
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;

  // Masters. The folders are those of the referenced files (managed files have none of their own):
  // a writer that references files needs the root that holds each.
  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  /// The outermost folders of the referenced files.
  std::vector<MasterRootFolder> masterRootFolders() override;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  /// The masters of the set (all for none or an empty set); the set never limits later listings.
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation,
                                           const std::optional<std::set<std::string>>& restrictedTo) override;
  FilesSize masterFilesSize() override;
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

  // Versions. Hidden versions are listed.
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;

  // Videos: the masters with a duration, and their versions. A referenced video lies on its
  // volume like a referenced photo.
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

  /// A row of RKMaster as monitoring compares it: its id and a digest of all its values.
  struct RKMaster {
    std::int64_t modelId = 0;
    std::string digest;
    bool operator==(const RKMaster&) const = default;
  };

 private:
  template <class F>
  bool read(F&& body);
  void validate(core::db::Database& db);
  void buildMasters();
  void buildVideoVersions();
  void buildOrganization();
  /// Names each shown photo whose named people's face regions the reader passes over.
  void reportFaceRegionsNotRead(core::db::Database& db, std::vector<Loss>& losses);
  void activateDBMonitoring();
  void deactivateDBMonitoring();
  const std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>>& versionsMap();
  std::optional<std::string> masterFilePath(bool isReference, const std::optional<std::string>& imagePath,
                                            const std::optional<std::string>& volumeName) const;
  void startProgress(ProgressScope scope, std::int64_t total);
  void countProgress(ProgressScope scope, std::int64_t done);
  std::string rowHash(core::db::Database& db, const char* sql, const char* dateColumn);
  /// Why `masterFilePath` found no file for these values, for the report.
  static std::string unlocatedReason(bool isReference, const std::optional<std::string>& imagePath);
  /// Names the albums of RKAlbum the reader does not carry that hold the user's photos or are of
  /// the user's subclass, leaving out the library's built-in, hidden and trashed ones.
  void reportAlbumsLeftOut(core::db::Database& db, std::vector<Loss>& losses) const;
  /// Reads the folders of albums into `folders_`; what its damage moves to the top is named in
  /// `losses`. Returns why each folder row not carried is not (trashed, built in, of another type).
  std::map<std::string, std::string> buildFolders(core::db::Database& db, std::vector<Loss>& losses);

  std::optional<CatalogInfo> info_;
  std::shared_ptr<CatalogSignature> signature_;
  std::optional<std::map<Date, std::shared_ptr<ApplePhotosImportDefinition>>> importDateMap_;
  std::optional<std::map<std::string, std::shared_ptr<ApplePhotosImportDefinition>>> importMap_;
  std::optional<std::map<std::string, std::vector<std::string>>> importMasterMap_;
  std::optional<std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>>>
      versionsForMasterMap_;
  std::optional<std::map<std::string, std::shared_ptr<ApplePhotosVersionDefinition>>> versionMap_;
  std::optional<std::map<std::string, std::shared_ptr<ApplePhotosMasterDefinition>>> masterMap_;
  // The masters in the order the database gave them.
  std::vector<std::shared_ptr<ApplePhotosMasterDefinition>> masterOrder_;
  std::int64_t mediaPropertiesAtomID_ = 0;
  bool isSystemLibrary_ = false;
  bool usesiCloud_ = false;
  // Videos, read with the masters and versions and kept apart from them.
  std::map<std::string, std::shared_ptr<ApplePhotosVideoMasterDefinition>> videoMap_;
  std::vector<std::shared_ptr<ApplePhotosVideoMasterDefinition>> videoOrder_;
  std::optional<std::map<std::string, std::shared_ptr<ApplePhotosVideoVersionDefinition>>> videoVersionMap_;
  std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVideoVersionDefinition>>> videoVersionsForVideo_;
  std::vector<std::shared_ptr<ApplePhotosVideoVersionDefinition>> videoVersionOrder_;
  std::weak_ptr<CatalogChangeObserver> changeObserver_;
  std::optional<std::string> monitoringFolder_;
  std::unique_ptr<DatabaseValueObservation<std::vector<RKMaster>>> observation_;
  bool organizationBuilt_ = false;
  std::shared_ptr<KeywordManager> keywords_ = std::make_shared<KeywordManager>();
  std::map<std::string, std::vector<std::int64_t>> versionKeywordIds_;
  std::vector<FaceDefinitionPtr> people_;
  std::vector<AlbumDefinitionPtr> albums_;
  std::vector<std::string> folderOrder_;
  std::map<std::string, OrganizationFolderPtr> folders_;
  std::shared_ptr<platform::Progress> masterProgress_, versionProgress_;
  // Each list is filled anew by the pass that reads its kind.
  mutable std::mutex lossesMutex_;
  std::vector<Loss> masterLosses_;
  std::vector<Loss> versionLosses_;
  std::vector<Loss> albumLosses_;
};

}  // namespace tremoline::kit

/// The uuid, then the time stamp, fed into one hash.
template <>
struct std::hash<tremoline::kit::ApplePhotosFingerPrintedVersion> {
  std::size_t operator()(const tremoline::kit::ApplePhotosFingerPrintedVersion& version) const noexcept {
    std::size_t seed = std::hash<std::string>{}(version.uuid);
    const std::int64_t ticks = version.timestamp.time_since_epoch().count();
    seed ^= std::hash<std::int64_t>{}(ticks) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};
