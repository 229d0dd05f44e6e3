#pragma once

// The reader protocol: every catalog reader is a CatalogHelper; what a catalog may hold is a
// separate capability class the reader adopts only when its kind has that concept. Callers never
// switch on the reader's class; they ask `capability<HasMasters>(reader)` at run time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/util/cancellation.h"
#include "core/util/count_on_date.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_helper_configuration.h"
#include "kit/reader/catalog_info.h"

namespace tremoline::platform {
class Progress;
}

namespace tremoline::kit {

class CatalogSignature;
struct PresetDefinition;
class PreparationCoordinator;

/// The capability `T` of a reader, or null when the reader does not adopt it.
template <class T, class Reader>
T* capability(Reader* reader) {
  return dynamic_cast<T*>(reader);
}
template <class T, class Reader>
T* capability(const std::shared_ptr<Reader>& reader) {
  return dynamic_cast<T*>(reader.get());
}
/// The capability as a shared pointer that keeps the reader alive.
template <class T, class Reader>
std::shared_ptr<T> sharedCapability(const std::shared_ptr<Reader>& reader) {
  return std::dynamic_pointer_cast<T>(reader);
}

/// A cancellation token handed to whole-family reads; null means "never cancelled".
using CancellationToken = const core::HasCancellation*;

/// The base protocol of every reader. Readers are shared objects (std::shared_ptr).
class CatalogHelper : public std::enable_shared_from_this<CatalogHelper> {
 public:
  CatalogHelper() = default;
  virtual ~CatalogHelper() = default;
  // Readers are reference objects with identity: never copied or moved.
  CatalogHelper(const CatalogHelper&) = delete;
  CatalogHelper& operator=(const CatalogHelper&) = delete;

  /// Loads the catalog; true once loaded (at once when already loaded). Throws on failure.
  virtual bool load(CatalogLoadingHint hint) = 0;
  virtual std::optional<CatalogInfo> getInfo() = 0;
  /// Throws CatalogError cannotComputeSignature when it cannot be computed.
  virtual std::shared_ptr<CatalogSignature> signature() = 0;
  virtual CatalogType getCatalogType() const = 0;
  virtual std::string getCatalogName() const = 0;
  /// The catalog file, package or folder path.
  virtual std::string getCatalogURL() const = 0;
  virtual const CatalogHelperConfiguration& configuration() const = 0;

  /// The identifier kept in the catalog's sidecar file, made on first use; absent when it cannot
  /// be read or written (never fails).
  std::optional<std::string> getSidecarUUID();
  /// Where the sidecar lives: ".catalog.uuid" beside the main database for database readers, else
  /// the catalog path with ".catalog.uuid" appended.
  std::optional<std::string> sidecarPath();
  /// Publishes the reader's masters, versions, videos and video versions into a conversion.
  bool rxPrepare(PreparationCoordinator& coordinator,
                 const std::function<void(const CatalogReadingProgress&)>& observable);
};

using CatalogHelperPtr = std::shared_ptr<CatalogHelper>;

/// Identifies one registered progress block.
class ProgressNotificationToken {
 public:
  virtual ~ProgressNotificationToken() = default;
  /// Removes the registration; does nothing once the reader is gone.
  virtual void invalidate() = 0;
};

class CatalogHelperWithProgress : public virtual CatalogHelper {
 public:
  using ProgressBlock = std::function<void(const std::shared_ptr<platform::Progress>&)>;
  virtual std::shared_ptr<ProgressNotificationToken> addProgressBlock(ProgressScope scope, ProgressBlock block) = 0;
};

/// Receives each master as a reader reads it (the master-read publisher).
class MasterTrigger {
 public:
  virtual ~MasterTrigger() = default;
  virtual void trigger(const MasterDefinitionPtr& object, double progress) = 0;
  virtual void trigger(CatalogError::CatalogReadError error) = 0;
};

class CatalogHelperWithCombine : public virtual CatalogHelper {
 public:
  /// While a target is set, reading masters reports each master to it.
  virtual void attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) = 0;
  virtual void detachMasterTrigger() = 0;
};

class DatabaseCatalogHelper : public virtual CatalogHelperWithCombine, public virtual CatalogHelperWithProgress {
 public:
  virtual std::optional<std::string> mainDatabaseUrl() const = 0;
  virtual bool catalogIsAPackage() const = 0;
};

class ConfigurableCatalogHelper : public virtual CatalogHelper {
 public:
  /// Adds the option, replacing an equal one.
  virtual void addConfigurationOption(const CatalogHelperConfigurationOption& option) = 0;
  virtual void removeConfigurationOption(const CatalogHelperConfigurationOption& option) = 0;
};

class HasClosingWork : public virtual CatalogHelper {
 public:
  /// Releases what loading acquired (databases, working copies).
  virtual void unLoad() = 0;
};

class HasInterruptibleReads : public virtual CatalogHelper {
 public:
  /// While set, every query of the catalog ends as soon as `stop` reports a stop, in the steps that
  /// take no cancellation of their own (the summary before a run); null ends that. `stop` must
  /// outlive its use.
  virtual void interruptReadsWhen(CancellationToken stop) = 0;
};

class HasAsyncLoading : public virtual CatalogHelper {
 public:
  using LoadResult = std::variant<bool, std::exception_ptr>;
  // Both loads stay callable on a reader seen as one that loads asynchronously.
  using CatalogHelper::load;
  virtual void load(CatalogLoadingHint hint, std::function<void(LoadResult)> completion) = 0;
};

class HasStableCatalogUUID : public virtual CatalogHelper {
 public:
  virtual std::string catalogUUID() const = 0;
};

class HasCustomCatalogUUID : public virtual HasStableCatalogUUID, public virtual CatalogHelperWithCombine {
 public:
  virtual void setCatalogUUID(std::string uuid) = 0;
};

/// Byte totals of referenced and managed files, and whether they are estimates.
struct FilesSize {
  std::uint64_t referenced = 0;
  std::uint64_t managed = 0;
  bool isEstimate = false;
  bool operator==(const FilesSize&) const = default;
};

class HasMasters : public virtual CatalogHelper {
 public:
  virtual std::vector<std::string> masterFolders() = 0;
  virtual std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) = 0;
  virtual std::vector<MasterRootFolder> masterRootFolders() = 0;
  virtual std::vector<MasterRootFolder> currentMasterRootFolders() { return masterRootFolders(); }
  virtual std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) = 0;
  virtual std::set<std::string> masterIds() = 0;
  virtual std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) = 0;
  /// Default: ignores the set and reads every master.
  virtual std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation,
                                                   const std::optional<std::set<std::string>>& /*restrictedTo*/) {
    return masters(cancellation);
  }
  virtual FilesSize masterFilesSize() = 0;
  virtual MasterDefinitionPtr master(const std::string& forId) = 0;

  /// Root folders that are missing on disk; with `checkingVolumes`, a missing folder on an offline
  /// volume is not reported.
  std::vector<std::string> missingMasterRootFolders(bool checkingVolumes);
  /// Masters whose `fileName` equals the name (with the flag, both without extension).
  std::vector<MasterDefinitionPtr> mastersNamed(const std::string& name, bool ignoringExtension);
};

/// Where one master's file is, as its definition would give it: `masterPath()` and
/// `pathResolution()`.
struct MasterFilePath {
  std::optional<std::string> path;
  std::optional<std::string> resolution;
};

/// The masters' file paths without the masters: a summary of which files are here reads only
/// these. One entry per master `masters()` gives, in no particular order.
class HasMasterFilePaths : public virtual HasMasters {
 public:
  virtual std::vector<MasterFilePath> masterFilePaths(CancellationToken cancellation) = 0;
};

/// A reader that can open its catalog for `getInfo()` and `masterFilePaths()` alone, leaving out
/// what only its other answers read (a Lightroom catalog's keyword tree, faces and previews).
class HasSummaryLoad {
 public:
  virtual ~HasSummaryLoad() = default;
  /// Loads as load(standard) would for those two; a later load() reads the catalog whole.
  virtual bool loadForSummary() = 0;
};

class HasVersions : public virtual HasMasters {
 public:
  virtual std::set<std::string> versionIds() = 0;
  virtual std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) = 0;
  /// Absent when the master is unknown.
  virtual std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) = 0;
  virtual VersionDefinitionPtr version(const std::string& forId) = 0;
  virtual bool hasVersion(const std::string& forId) = 0;

  /// The versions named `versionName` of the masters named `masterName`; absent when no master matches.
  std::optional<std::vector<VersionDefinitionPtr>> versionsOfMastersNamed(const std::string& masterName,
                                                                          const std::string& versionName,
                                                                          bool ignoringExtension);
  std::optional<std::set<std::string>> versionIds(const MasterDefinition& forMaster);
  VersionDefinitionPtr masterVersion(const MasterDefinition& forMaster);
  std::set<std::string> masterVersionIds();
  std::vector<VersionDefinitionPtr> versions(const StackDefinition& inStack);
  std::vector<VersionDefinitionPtr> versionsWithoutLocalEdits(const MasterDefinition& forMaster);
  std::vector<VersionDefinitionPtr> versionsWithoutGeometryChange(const MasterDefinition& forMaster);
  std::vector<VersionDefinitionPtr> versionsWithPreviewFiles(const MasterDefinition& forMaster);
};

class HasIncrementalVersions : public virtual HasVersions {
 public:
  virtual std::optional<std::vector<VersionDefinitionPtr>> incrementalVersions(const MasterDefinition& forMaster) = 0;
  virtual std::optional<std::int64_t> incrementalMasterCount() = 0;
};

/// Marker: the reader's masters have a master version.
class HasMasterVersion : public virtual HasVersions {};

class HasMastersWithAlternateMaster : public virtual HasMasters {
 public:
  virtual std::set<std::string> masterIdsWithAlternate() = 0;
};

class MasterWithAlternate : public virtual MasterDefinition {
 public:
  virtual std::optional<std::string> alternateMasterUuid() const = 0;
};

/// A version whose picture is a file of its own beside its master's file (a takeout's edited copy);
/// writers that keep one file per master say what becomes of it.
class VersionWithOwnFile {
 public:
  virtual ~VersionWithOwnFile() = default;
  virtual std::string ownFilePath() const = 0;
  /// True when that file holds the same bytes as the master's file.
  virtual bool ownFileHasMasterBytes() const = 0;
};

/// A video that belongs to a still photo (a Live Photo's motion): the still's master is handed on
/// by the same reader. Writers that take videos keep it beside that still, named after it.
class VideoOfStill {
 public:
  /// A Live Photo's motion runs about three seconds; a longer video under a photo's name is a video.
  static constexpr double longestMotionSeconds = 6.0;
  /// Whether a video a reader pairs by name may be a motion: a MOV or MP4 no longer than one.
  static bool mayBeMotion(VideoType kind, std::optional<double> seconds) {
    return (kind == VideoType::MOV || kind == VideoType::MP4) && !(seconds && *seconds > longestMotionSeconds);
  }
  virtual ~VideoOfStill() = default;
  /// The uuid of the still's master; none for a video of its own.
  virtual std::optional<std::string> stillMasterUuid() const = 0;
};

class HasVideos : public virtual CatalogHelper {
 public:
  virtual std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) = 0;
  virtual std::set<std::string> videoIds() = 0;
  virtual VideoMasterDefinitionPtr video(const std::string& forId) = 0;
  virtual std::vector<std::string> videoFolders() = 0;
  virtual std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) = 0;
  virtual std::vector<MasterRootFolder> videoRootFolders() = 0;
  virtual std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) = 0;

  /// The sizes of the listed videos; a reader that can total them in its database does so.
  virtual FilesSize videoFilesSize();
  std::vector<VideoMasterDefinitionPtr> videosWithFileName(const std::string& fileName, bool ignoringExtension);
  std::vector<VideoMasterDefinitionPtr> videosNamed(const std::string& name);
};

class HasVideoVersions : public virtual HasVideos {
 public:
  virtual std::set<std::string> videoVersionIds() = 0;
  virtual std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) = 0;
  virtual std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(
      const VideoMasterDefinition& forVideo) = 0;
  virtual VideoVersionDefinitionPtr videoVersion(const std::string& forId) = 0;

  VideoVersionDefinitionPtr masterVideoVersion(const VideoMasterDefinition& forVideo);
};

using AlbumDefinitionPtr = std::shared_ptr<AlbumDefinition>;
using ProjectDefinitionPtr = std::shared_ptr<ProjectDefinition>;
using StackDefinitionPtr = std::shared_ptr<StackDefinition>;
using OrganizationFolderPtr = std::shared_ptr<OrganizationFolder>;
using ImportDefinitionPtr = std::shared_ptr<ImportDefinition>;
using FileVolumePtr = std::shared_ptr<FileVolume>;

class HasAlbums : public virtual CatalogHelper {
 public:
  virtual std::set<std::string> albumIds() = 0;
  virtual std::vector<AlbumDefinitionPtr> albums() = 0;
  /// The albums as the index of organisation items holds them, for their names and places in the
  /// tree: a reader may leave their members out, which cost it a query per album.
  virtual std::vector<AlbumDefinitionPtr> albumsWithoutMembers() { return albums(); }
  virtual AlbumDefinitionPtr album(const std::string& forId) = 0;
  /// True for a top-level album, false for a nested one, absent when unknown.
  virtual std::optional<bool> isRootAlbum(const std::string& forId) = 0;

  std::set<std::string> rootAlbumIds();
  std::vector<AlbumDefinitionPtr> albumsNamed(const std::string& name);
};

/// Albums defined by a search in the source catalog's own notation.
class HasSmartAlbums : public virtual CatalogHelper {
 public:
  virtual std::vector<std::shared_ptr<SmartAlbumDefinition>> smartAlbums() = 0;
};

class HasProjects : public virtual CatalogHelper {
 public:
  virtual std::set<std::string> projectIds() = 0;
  virtual std::vector<ProjectDefinitionPtr> projects() = 0;
  virtual ProjectDefinitionPtr project(const std::string& forId) = 0;
  virtual AlbumDefinitionPtr syntheticAlbum(const std::string& forProjectId) = 0;
  virtual std::optional<bool> isRootProject(const std::string& forId) = 0;

  std::vector<ProjectDefinitionPtr> projectsNamed(const std::string& name);
};

class HasStacks : public virtual CatalogHelper {
 public:
  virtual std::set<std::string> stackIds() = 0;
  virtual StackDefinitionPtr stack(const std::string& forId) = 0;
  virtual std::vector<StackDefinitionPtr> stacks() = 0;
};

class HasOrganizationFolders : public virtual CatalogHelper {
 public:
  virtual std::vector<std::string> folderIds() = 0;
  virtual OrganizationFolderPtr folder(const std::string& forId) = 0;
  virtual std::optional<bool> isRootFolder(const std::string& forId) = 0;
  /// Default: `folderIds()` through `folder(forId)`, skipping the ones not found.
  virtual std::vector<OrganizationFolderPtr> organizationFolders();

  std::vector<OrganizationFolderPtr> foldersNamed(const std::string& name);
};

class HasImportSessions : public virtual HasMasters {
 public:
  virtual std::set<std::string> importSessionsIds() = 0;
  virtual ImportDefinitionPtr importSession(const std::string& forId) = 0;
  virtual ImportDefinitionPtr importSessionForMasterId(const std::string& masterId) = 0;
  virtual std::vector<ImportDefinitionPtr> importSessions() = 0;
  /// The session at exactly that date, or with `sameDay` every session of that calendar day.
  virtual std::vector<ImportDefinitionPtr> importSessions(Date forDate, bool sameDay) = 0;
  virtual std::vector<MasterDefinitionPtr> masters(const ImportDefinition& inImportSession) = 0;
  virtual std::vector<MasterDefinitionPtr> mastersWithoutImportSession() = 0;
  using HasMasters::masters;
};

class HasTimeline : public virtual HasMasters {
 public:
  virtual std::vector<core::CountOnDate> getPhotoDates() = 0;
};

class HasVolumes : public virtual CatalogHelper {
 public:
  /// Sorted by uuid.
  virtual std::vector<FileVolumePtr> fileVolumes() = 0;
  virtual std::int64_t masterCount(const FileVolume& on) = 0;
};

/// What a reader knows its catalog holds but does not read; conversions report each as not carried.
class HasUncarriedContent : public virtual CatalogHelper {
 public:
  struct Item {
    /// Plural noun: "albums", "keywords", "people".
    std::string what;
    std::int64_t count = 0;
  };
  /// Items with a count above 0 only.
  virtual std::vector<Item> uncarriedItems() = 0;
};

class HasCloudSynchronization : public virtual CatalogHelper {
 public:
  virtual bool hasActiveCloudSynchronization() = 0;
};

/// Field updates of a metadata write-back, by sidecar field name.
using MetadataUpdates = std::vector<std::pair<std::string, std::optional<std::string>>>;

class HasMetadataSync : public virtual CatalogHelper {
 public:
  virtual bool writesMetadataIntoFiles() const = 0;
  virtual bool mustWriteInNonRawFiles() const = 0;
  virtual void setMustWriteInNonRawFiles(bool value) = 0;
  virtual bool writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) = 0;
  virtual bool writeMetadata(const std::string& masterPath, const std::string& metadataType,
                             const std::string& value) = 0;
  virtual bool prepareMetadataSync() = 0;
  virtual void endMetadataSync() = 0;
  virtual void saveMetadataSyncState() = 0;
};

class HasPresets : public virtual CatalogHelper {
 public:
  virtual std::set<std::string> presetIds() = 0;
  virtual std::shared_ptr<PresetDefinition> preset(const std::string& forId) = 0;
  /// Reads the presets of a folder beside those the reader knows (an application's own, which is
  /// not installed here).
  virtual void loadPresets(const std::string& folder) = 0;
};

/// Encoded preview images handed out one at a time; an empty optional ends the stream.
using PreviewImageStream = std::function<std::optional<std::vector<std::uint8_t>>()>;

class HasFastCatalogPreview {
 public:
  virtual ~HasFastCatalogPreview() = default;
  virtual bool supportsFastPreview() const = 0;
  virtual bool supportsFastPreviewBeforeLoading() const = 0;
  /// Throws CatalogError cannotLoad "Catalog is not loaded" before the reader is loaded.
  virtual PreviewImageStream fetchPreviewImages(const std::vector<std::string>& forIds, std::size_t limit) = 0;
};

class HasFastPartialLoading : public virtual CatalogHelper {
 public:
  virtual bool partialLoad(const std::vector<std::string>& files) = 0;
  virtual bool isPartiallyLoaded() const = 0;
};

class CatalogChangeObserver {
 public:
  virtual ~CatalogChangeObserver() = default;
  virtual void catalogDidChange(CatalogHelper& catalog) = 0;
};

class MonitorsChanges {
 public:
  virtual ~MonitorsChanges() = default;
  /// The observer is kept weakly.
  virtual void startMonitoringChanges(std::weak_ptr<CatalogChangeObserver> observer) = 0;
  virtual void stopMonitoringChanges() = 0;
};

/// Master and version definitions whose edits and syncs carry dates.
class Editable {
 public:
  virtual ~Editable() = default;
  virtual std::optional<Date> lastEditedDate() const = 0;
  virtual std::optional<Date> lastMetadataSyncDate() const = 0;
  virtual std::optional<std::int64_t> changeTag() const = 0;
};

/// Notification names and user-info keys of catalog-file monitoring.
namespace catalog_file_notifications {
inline constexpr const char* kDidStartMonitoring = "CatalogFileContentDidStartMonitoring";
inline constexpr const char* kDidStopMonitoring = "CatalogFileContentDidChange";
inline constexpr const char* kWillChange = "CatalogFileContentWillChange";
inline constexpr const char* kDidChange = "CatalogFileContentDidChange";
inline constexpr const char* kStatusDidChange = "CatalogFileStatusDidChange";
inline constexpr const char* kPathKey = "CatalogFileContentChangePathKey";
inline constexpr const char* kOldSignatureKey = "CatalogFileContentChangeOldSignatureKey";
inline constexpr const char* kNewSignatureKey = "CatalogFileContentChangeNewSignatureKey";
inline constexpr const char* kNewStatusKey = "CatalogFileStatusChangeNewStatusKey";
}  // namespace catalog_file_notifications

}  // namespace tremoline::kit
