#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/util/path_pool.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/folder_names.h"
#include "kit/conversion/namesake_names.h"
#include "kit/conversion/photo_registry.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_id_table.h"
#include "kit/model/uuid_keyed_map.h"
#include "kit/model/uuid_table.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/reader_preparation.h"
#include "kit/reader/written_photos.h"
#include "platform/observable/subject.h"

namespace tremoline::kit {

class DestinationLossList;
class VersionThumbnail;

/// A writer's planning of its photos a part at a time: it calls the function it is given (which runs
/// what was queued, false once the run is cancelled) after queuing each part.
using CoreTaskFeed = std::function<void(const std::function<bool()>& runQueued)>;
/// The main progress of a fed run while one of its parts runs, given the share of the part's tasks
/// done (0 to 1): the writer knows where the part stands in the whole.
using PartProgress = std::function<double(double partDone)>;

/// Names a family of entries of the coordinator's free data: "<category>-<key>".
enum class ConversionCoordinatorCategory { Meta, Genealogy, XMP };
std::string rawValue(ConversionCoordinatorCategory category);
std::string dataKey(ConversionCoordinatorCategory category, const std::string& key);

/// Drives one conversion: holds the source reader and the destination creator, reads the source into its
/// maps, collects the creator's tasks and runs them, and carries the run's cancellation state.
class ConversionCoordinator final : public PreparationCoordinator {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr int MAXIMUM_CONCURRENT_TASKS = 5;
  /// Post and post-file tasks share a write per chunk of this many, each in its own savepoint.
  static constexpr int TASK_CHUNK_SIZE = 50;

  ConversionCoordinator(std::shared_ptr<CatalogHelper> reader, std::shared_ptr<CatalogCreator> creator);
  /// Closes the creator; a failure is only logged.
  ~ConversionCoordinator() override;
  ConversionCoordinator(const ConversionCoordinator&) = delete;
  ConversionCoordinator& operator=(const ConversionCoordinator&) = delete;

  CatalogHelper& reader() const { return *reader_; }
  const std::shared_ptr<CatalogHelper>& readerPointer() const { return reader_; }
  CatalogCreator& creator() const { return *creator_; }

  // ---- preparation and export ----

  /// Prepares the creator, loads the reader and reads the source into the maps; nothing runs before a subscription.
  platform::Observable<CatalogReadingProgress> prepare();
  bool isPrepared() const { return isPrepared_.load(); }
  /// Marks the coordinator prepared or not (the reader's preparation reports its outcome here).
  void setPrepared(bool prepared) { isPrepared_.store(prepared); }
  Clock::time_point startPrepareDate() const;
  std::optional<Clock::time_point> startPrepareDateIfAny() const;
  double preparationDuration() const;
  CatalogType sourceCatalogType() const;
  std::optional<CatalogInfo> sourceCatalogInfo() const;
  std::string sourceCatalogName() const;
  const CatalogHelperConfiguration& readerConfiguration() const;
  /// Without a creator (a look at the losses before any run), the options that look was given, if any.
  std::unique_ptr<CatalogCreatorOptions> creatorOptions() const {
    if (creator_) return creator_->options();
    return optionsWithoutCreator_ ? optionsWithoutCreator_->clone() : nullptr;
  }
  /// The options a run would give its writer, for a coordinator that has none.
  void setOptionsWithoutCreator(std::shared_ptr<const CatalogCreatorOptions> options) {
    optionsWithoutCreator_ = std::move(options);
  }
  /// The creator's export with this coordinator; nothing runs until it is subscribed.
  platform::Observable<CatalogCreationState> exportCatalog(CatalogCreatorCompletionHandler completionHandler);

  // ---- cancellation ----

  /// Asks the running step to stop; the completion is called once when the stop is honoured.
  /// Every completion handed in before the stop is honoured is called, each exactly once.
  void cancel(std::function<void()> completion);
  /// Calls the waiting cancellation completions, clears the flag and the handlers.
  void finishCancellation();
  bool isCancelled() const override { return isCancelled_.load(); }
  void setCancelled(bool cancelled) override { isCancelled_.store(cancelled); }
  /// Calls the waiting cancellation completions once each and forgets them.
  void callCancelCompletionHandler() override;

  // The reader's preparation fills the four photo and video maps through these.
  void registerMasterPhoto(const std::string& uuid, MasterDefinitionPtr master) override;
  void registerVersionPhoto(const std::string& uuid, VersionDefinitionPtr version) override;
  void registerMasterVideo(const std::string& uuid, VideoMasterDefinitionPtr video) override;
  void registerVersionVideo(const std::string& uuid, VideoVersionDefinitionPtr videoVersion) override;
  void willRegisterPhotos(std::size_t masters, std::size_t versions) override;
  bool leavesVersionsToParts() const override { return versionsLeftToParts_; }

  /// For a writer that asks nothing more of these written masters' versions: the reader lets the
  /// masters' bulk go (`LetsWrittenPhotosGo`) and forgets their versions, and so does this map, but
  /// for the versions of a master another names as its pair, which a later part looks up and which
  /// stay known. The masters stay. What the stacks' phase asks of their versions (the stacks and
  /// each member's master) is kept from the first release on: `stacks`, `stackVersionMaster`.
  void releaseWrittenPhotos(const std::vector<std::string>& masterUuids);
  /// In a run that registers its photos a part at a time, after `releaseWrittenPhotos`: these
  /// written masters are let go by the reader and this map too, but for those a later phase asks
  /// for (a pair's masters, the masters of the stacks' members). `master` then answers null.
  void forgetWrittenMasters(const std::vector<std::string>& masterUuids);
  /// The run's list of what the destination loses, when its versions are tested as the writer
  /// holds them (`CatalogCreator::testsLossesWhileWriting`); none otherwise. `releaseWrittenPhotos`
  /// tests the versions of its masters that were not tested yet first.
  void setLossesTestedWhileWriting(DestinationLossList* list) { lossesTestedWhileWriting_ = list; }
  /// Tests the versions of these masters for the list while the reader holds them; nothing
  /// without a list.
  void testDestinationLosses(const std::vector<std::string>& masterUuids) const;

  // ---- tasks ----

  void addTask(std::shared_ptr<CoordinatorTask> task, CoordinatorTaskType type);
  const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& concurrentPreTasks() const {
    return concurrentPreTasks_;
  }
  const std::vector<std::shared_ptr<CoordinatorTask>>& coreTasks() const { return coreTasks_; }
  const std::vector<std::shared_ptr<CoordinatorTask>>& postTasks() const { return postTasks_; }
  const std::vector<std::shared_ptr<FileBasedCoordinatorTask>>& fileTasks() const { return fileTasks_; }
  const std::vector<std::shared_ptr<CoordinatorTask>>& postFileTasks() const { return postFileTasks_; }
  /// For a writer that plans its photos a part at a time: once the core tasks queued before the run
  /// have run (with their pre-tasks), the run calls `feed`, which queues a part's pre- and core tasks
  /// and calls `runQueued` to run them before it plans the next, so that what a part planned can be
  /// let go before the next is read; `runQueued` answers false once the run is cancelled. The later
  /// phases start when `feed` returns. A throwing feed ends the run as an error. With `progress`, the
  /// run's main progress while the parts run is the writer's, and the later phases take their own
  /// ranges alone, so that it only moves forward while the writer plans between the parts.
  void setCoreTaskFeed(CoreTaskFeed feed, PartProgress progress = {}) {
    coreTaskFeed_ = std::move(feed);
    partProgress_ = std::move(progress);
  }

  /// Runs the task lists of a database writer in five phases. Throws CatalogCreatorError when the destination
  /// databases cannot be opened, and the error of closing them. Both runners take the lists (they are
  /// empty afterwards) and let each task go once its phase ran it.
  void runAllTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context,
                   const std::function<void(const CatalogCreationState&)>& stateObservable,
                   CatalogCreatorResult& creatorResult);
  /// Runs the task lists of a file-based writer; never throws.
  void runAllTasks(FileBasedCatalogCreator& creator, CoordinatorTaskContext& context,
                   const std::function<void(const CatalogCreationState&)>& stateObservable,
                   CatalogCreatorResult& creatorResult);

  const std::string& preparingDBMessage() const { return PREPARING_DB_MESSAGE; }
  const std::string& writingDBMessage() const { return WRITING_DB_MESSAGE; }
  const std::string& postTasksMessage() const { return POST_TASKS_MESSAGE; }
  const std::string& copyingFilesMessage() const { return COPYING_FILES_MESSAGE; }

  // ---- free data ----

  void setData(std::any value, const std::string& key);
  std::optional<std::any> data(const std::string& key) const;
  /// The entry, removed: for a value its one reader no longer needs kept once it is written.
  std::optional<std::any> takeData(const std::string& key);

  // ---- registry ----

  void registerObject(std::any object, const std::optional<std::string>& uuid);
  void registerMaster(MasterDefinitionPtr master, const std::optional<std::string>& uuid = std::nullopt);
  void registerVersion(VersionDefinitionPtr version, const std::optional<std::string>& uuid = std::nullopt);
  void registerVideoMaster(VideoMasterDefinitionPtr video);
  void registerVideoVersion(VideoVersionDefinitionPtr videoVersion);
  void registerAlbum(std::shared_ptr<AlbumDefinition> album);
  void registerAlbumSet(std::shared_ptr<AlbumSetDefinition> albumSet);
  void registerCorruptedMaster(MasterDefinitionPtr master, const std::optional<std::string>& uuid = std::nullopt);
  void setCollision(std::string path, const std::string& key);
  /// A copy that took another name than `plannedName` (a file of that name was there): the run's
  /// report names each, with both names.
  void noteRenamedCopy(std::string plannedName, std::string path);
  /// The renamed copies, as (planned name, path of the copy), in the order they were made.
  std::vector<std::pair<std::string, std::string>> renamedCopies() const;
  /// A master of the run the writer left out (its file not at hand, its copy not arrived): its
  /// photos are not converted, so the report lists no loss of theirs.
  void noteDroppedMaster(std::string_view masterUuid);
  /// The masters left out so, in no order.
  std::vector<PackedUuidText> droppedMasters() const;
  /// A task that failed: what it names as not arrived without it is left out as above, a version
  /// alone where it wrote only that version.
  void noteFailedTask(const CoordinatorTask& task);
  /// The versions left out so, in no order.
  std::vector<PackedUuidText> droppedVersions() const;
  /// The names the run's copies took in each folder, as the Mac or PC that opens them compares names.
  FolderNames& folderNames() const { return folderNames_; }

  /// The folder every file the writer writes must stay inside (set by the writer before its tasks run);
  /// a writer whose options name folders of their own (masters kept elsewhere) adds each of them.
  void setDestinationRoot(std::string folder);
  void addDestinationRoot(std::string folder);
  /// The first root; absent when the writer set none.
  std::optional<std::string> destinationRoot() const;
  /// Whether the path lies inside one of the roots (always true without a root).
  bool isInsideDestination(const std::string& path) const;
  /// Throws KitError naming the path when it would leave the destination root; no check without a root.
  void requireInsideDestination(const std::string& path) const;
  /// A file this run has written: only such a file may be replaced, and only beside such a copy is a
  /// sidecar written.
  void noteWrittenFile(const std::string& path);
  bool wasWrittenByRun(const std::string& path) const;
  /// The destination is full: the run stops as a cancelled one does, and `outOfSpace` names the
  /// cause. The first message is kept.
  void noteOutOfSpace(const std::string& message);
  std::optional<std::string> outOfSpace() const;
  /// A file that was there before the run and holds what the run would have written (a merge takes
  /// it as the copy): a sidecar may be added beside it, but it is never replaced or removed.
  void noteReusedFile(const std::string& path);
  bool wasReused(const std::string& path) const;
  /// Adds the result of `task` to the run's counts; counts standing on a copy that has not arrived yet
  /// (CoordinatorTask::countedCopy) wait for it.
  void countResult(CatalogCreatorResult& result, const TaskResult& taskResult, const CoordinatorTask* task);
  /// A writer that takes back the counts of a missing copy itself (its rows go too) leaves none waiting.
  void forgetCountsAwaiting(const std::string& copyPath);
  /// Takes back the counts whose copies never arrived: a photo is counted only once its file is there.
  void takeBackUnarrivedCounts(CatalogCreatorResult& result);

  void addVersionWithMissingPreview(const std::string& versionUuid);
  void addVersionWithMigratedPreview(const std::string& versionUuid);
  bool hasMissingPreview(const std::string& versionUuid) const;
  bool hasMigratedPreview(const std::string& versionUuid) const;

  std::optional<std::any> object(const std::optional<std::string>& uuid) const;
  MasterDefinitionPtr master(const std::string& uuid) const;
  VersionDefinitionPtr version(const std::string& uuid) const;
  VideoMasterDefinitionPtr videoMaster(const std::string& uuid) const;
  VideoVersionDefinitionPtr videoVersion(const std::string& uuid) const;
  std::shared_ptr<AlbumDefinition> album(const std::string& uuid) const;
  std::shared_ptr<AlbumSetDefinition> albumSet(const std::string& uuid) const;
  MasterDefinitionPtr corruptedMaster(const std::string& uuid) const;
  std::optional<std::string> collision(const std::string& key) const;

  /// The run's photos as the whole run knows them, made from the maps once they are registered
  /// (when first asked, else at the end of the preparation): it keeps every photo registered, also
  /// once a writer let some go. A photo registered later makes a new one, which ranks otherwise: a
  /// rank holds for the registry it came from, which stays until the coordinator goes.
  const PhotoRegistry& photoRegistry() const;
  /// The version's object while the maps hold it; null once it was let go.
  VersionDefinitionPtr version(const PackedUuidText& uuid) const;

  /// Every master of the run; refused (std::logic_error) in a run that leaves its masters to the
  /// reader, where `forEachMasterPhoto` and `master` know them.
  const UuidKeyedMap<MasterDefinitionPtr>& masterPhotoUuids() const;
  /// The run's masters in the order of their uuids, each with its object (null once let go).
  void forEachMasterPhoto(const std::function<void(const std::string&, const MasterDefinitionPtr&)>& visit) const;
  /// The run's masters in the order of their uuids, each with its facts (null once let go): from
  /// the reader where it keeps them without the masters, else from the objects.
  void forEachMasterFacts(const std::function<void(const std::string&, const MasterFacts*)>& visit) const;
  /// The facts of one master, as `forEachMasterFacts` gives them; none once let go.
  std::optional<MasterFacts> masterFacts(const std::string& uuid, unsigned texts = MasterFacts::kAllTexts) const;
  /// The format of one master's file, also of one not held; none once let go.
  std::optional<ImageType> masterFileFormat(const std::string& uuid) const;
  /// The other master of one master's pair (none for none, or for itself); also of one not held.
  std::optional<std::string> alternateMasterUuid(const std::string& uuid) const;
  /// Every version of the run; refused (std::logic_error) in a run that registers its versions a
  /// part at a time, where only the registry and `version` know them.
  const UuidKeyedMap<VersionDefinitionPtr>& versionPhotoUuids() const;
  /// Whether the run's versions are made and registered a part at a time, as the writer holds them.
  bool registersPhotosByPart() const { return registersPhotosByPart_; }
  /// Registers a version of a part held for writing, keeping the registry (and what the run marked
  /// in it): only on the writer's planning thread, after any hold on another thread has joined.
  void registerHeldVersionPhoto(const std::string& uuid, VersionDefinitionPtr version);
  /// In a run that registers by part, registers the versions the reader holds of these masters and
  /// of their pairs' other masters; on the writer's planning thread, once the hold has joined.
  void registerHeldVersionsOf(const std::vector<std::string>& masterUuids);
  /// In a run that registers by part, puts the held photos of these masters back
  /// (`LetsWrittenPhotosGo::putHeldPhotosBack`) and their versions out of the map, until they are
  /// held and registered again; while no task runs.
  void putHeldPhotosBack(const std::vector<std::string>& masterUuids);
  void setRegistersPhotosByPart(bool byPart) { registersPhotosByPart_ = byPart; }
  /// Whether a run registers its versions a part at a time wherever its reader gives their rows
  /// and its writer registers what it holds (`CatalogCreator::registersHeldPhotos`); the preparation
  /// chooses it. For the whole process; on unless switched off.
  static bool registersByPartWhereAble();
  static void setRegistersByPartWhereAble(bool able);
  const std::map<std::string, VideoMasterDefinitionPtr>& masterVideoUuids() const { return masterVideoUuids_; }
  const std::map<std::string, VideoVersionDefinitionPtr>& versionVideoUuids() const { return versionVideoUuids_; }
  const std::map<std::string, std::shared_ptr<AlbumDefinition>>& albumUuids() const { return albumUuids_; }
  const std::map<std::string, MasterDefinitionPtr>& corruptedMasterUuids() const { return corruptedMasterUuids_; }
  /// The report's names of the items whose names others of the run share, made once by `make` when
  /// first asked (once the run's items are registered).
  const NamesakeNames& namesakeNames(const std::function<NamesakeNames()>& make) const;

  // ---- reader queries: each answers empty or absent when the reader lacks the capability ----

  std::optional<std::vector<MasterDefinitionPtr>> masters() const;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& masterPath) const;
  std::optional<std::vector<VersionDefinitionPtr>> versions() const;
  std::optional<std::vector<VideoMasterDefinitionPtr>> videos() const;
  std::optional<std::vector<MasterRootFolder>> videoRootFolders() const;
  std::optional<MasterRootFolder> videoRootFolder(const std::string& path) const;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions() const;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& videoMaster) const;
  std::optional<std::vector<ImportDefinitionPtr>> importSessions() const;
  std::optional<std::set<std::string>> albumIds() const;
  AlbumDefinitionPtr readerAlbum(const std::string& forId) const;
  /// Always absent: albums are read by identifier.
  std::optional<std::vector<AlbumDefinitionPtr>> albums() const { return std::nullopt; }
  std::optional<bool> isRootAlbum(const std::string& id) const;
  std::optional<std::set<std::string>> projectIds() const;
  ProjectDefinitionPtr project(const std::string& forId) const;
  AlbumDefinitionPtr syntheticAlbum(const std::string& projectId) const;
  std::optional<bool> isRootProject(const std::string& id) const;
  std::vector<std::string> organizationFolderIds() const;
  OrganizationFolderPtr organizationFolder(const std::string& forId) const;
  std::optional<bool> isRootFolder(const std::string& id) const;
  std::set<std::string> presetIds() const;
  StackDefinitionPtr stack(const std::string& forId) const;
  /// The reader's stacks; once written photos were let go, those it gave before the first release
  /// (a reader may leave the versions it forgot out of its stacks).
  std::vector<StackDefinitionPtr> stacks() const;
  /// The master of a stack's version as it was at the first release, whether or not the version is
  /// still known; absent before, and for a version of no stack or one the run never registered.
  std::optional<std::string> stackVersionMaster(const std::string& versionUuid) const;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& master) const;
  // Faces: absent when the reader has no faces or fails.
  bool readerHasFaces() const;
  bool readerHasPreviews() const;
  std::optional<std::vector<DetectedFacePtr>> detectedFaces() const;
  DetectedFacePtr detectedFace(const std::string& withUuid) const;
  std::optional<std::vector<DetectedFacePtr>> detectedFaces(const std::string& forId) const;
  /// Whether the version (or, for readers with faces on masters, its master) has faces; never fails.
  bool hasFaces(const VersionDefinition& version) const;
  /// The faces of a version; throws CatalogError cannotAccessDetectedFaces for a reader without faces.
  std::vector<DetectedFacePtr> detectedFaces(const VersionDefinition& ofVersion) const;
  std::optional<std::vector<std::string>> detectedFaceUuids(const VersionDefinition& ofVersion) const;
  /// The version's faces that the reader also knows by their identifier.
  std::optional<std::vector<DetectedFacePtr>> detectedFaceObjects(const VersionDefinition& ofVersion) const;

  /// A thumbnail of the version from the reader's previews or its own preview files, else from its master file.
  std::optional<VersionThumbnail> thumbnail(const VersionDefinition& version) const;

  /// The reader itself when it resolves organisation paths.
  const OrganizablePathResolver* organizablePathResolver() const;

  /// Seven lines: the readable counts of masters, versions, videos, video versions, albums, then corrupted masters.
  std::string readableCountsDescription() const;

 private:
  struct PreparationState;

  std::shared_ptr<CatalogHelper> reader_;
  // The reader's capabilities asked for every photo, cast once: a cast across the reader's many
  // interfaces costs thousands of instructions, several times for each master.
  HasMasters* const readerMasters_;
  HasVersions* const readerVersions_;
  LetsWrittenPhotosGo* const readerLetsPhotosGo_;
  std::shared_ptr<CatalogCreator> creator_;
  std::shared_ptr<const CatalogCreatorOptions> optionsWithoutCreator_;
  // Written ids by uuid, one for every master and version written. The row ids a writer gives its
  // uuids sit in a flat table; any other value (or text) in the map beside it. Tasks ask from the
  // worker pool while a writer may still be registering.
  UuidIdTable writtenIds_;
  std::unordered_map<UuidKey, std::any, UuidKeyHash> uuids_;
  mutable std::shared_mutex uuidsMutex_;
  UuidKeyedMap<MasterDefinitionPtr> masterPhotoUuids_;
  UuidKeyedMap<VersionDefinitionPtr> versionPhotoUuids_;
  std::map<std::string, VideoMasterDefinitionPtr> masterVideoUuids_;
  std::map<std::string, VideoVersionDefinitionPtr> versionVideoUuids_;
  std::map<std::string, std::shared_ptr<AlbumDefinition>> albumUuids_;
  std::map<std::string, std::shared_ptr<AlbumSetDefinition>> albumSetsUuids_;
  std::map<std::string, std::string> collisions_;
  std::vector<std::pair<std::string, std::string>> renamedCopies_;
  // Packed: a third of a large catalog may be left out.
  std::vector<PackedUuidText> droppedMasters_;
  std::vector<PackedUuidText> droppedVersions_;
  // Copy tasks run side by side: they note collisions and renames while others look them up.
  mutable std::mutex collisionsMutex_;
  mutable FolderNames folderNames_;
  std::vector<std::string> destinationRoots_;
  // The roots' resolved forms, filled in as they come to exist, and the folders of written files.
  mutable std::vector<std::optional<std::string>> resolvedRoots_;
  mutable std::unordered_map<std::string, std::string> resolvedFolders_;
  mutable std::mutex resolvedRootsMutex_;
  std::optional<std::filesystem::path> resolvedFolder(const std::filesystem::path& folder) const;
  // Every file a run writes is noted: a pool of folders and names, not a tree node and a string each.
  core::PathPool writtenFiles_;
  core::PathPool reusedFiles_;
  mutable std::mutex writtenFilesMutex_;
  std::optional<std::string> outOfSpace_;
  // The counts waiting for their copies, by the copy's path; gone once it arrives.
  struct WaitingCounts {
    int64_t masters = 0, versions = 0, previews = 0, videoMasters = 0, videoVersions = 0;
  };
  std::unordered_map<std::string, WaitingCounts> countsAwaitingCopies_;
  std::map<std::string, MasterDefinitionPtr> corruptedMasterUuids_;

  // Guards the free data and the two preview sets, which tasks touch from several threads.
  mutable std::shared_mutex dataMutex_;
  std::set<std::string> versionUUIDsWithMissingPreview_;
  std::set<std::string> versionUUIDsWithMigratedPreview_;
  std::unordered_map<std::string, std::any> data_;

  std::vector<std::shared_ptr<CoordinatorTask>> coreTasks_;
  std::vector<std::shared_ptr<FileBasedCoordinatorTask>> fileTasks_;
  std::vector<std::shared_ptr<CoordinatorTask>> postTasks_;
  std::vector<std::shared_ptr<CoordinatorTask>> postFileTasks_;
  std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> concurrentPreTasks_;
  CoreTaskFeed coreTaskFeed_;
  // Set by the runner between a fed run's parts: starts a queued pre-task that may start at once.
  std::function<void(const std::shared_ptr<ConcurrentCoordinatorTask>&)> startQueuedPreTask_;
  PartProgress partProgress_;

  // The reader stays the same for the coordinator's life, so its catalog's name is asked once
  // rather than once per written version.
  mutable std::mutex sourceNameMutex_;
  mutable std::optional<std::string> sourceCatalogName_;

  // Made once the photos are registered; registering more makes it again.
  mutable std::mutex photoRegistryMutex_;
  mutable std::unique_ptr<PhotoRegistry> photoRegistry_;
  std::vector<std::unique_ptr<PhotoRegistry>> retiredPhotoRegistries_;
  mutable std::atomic<PhotoRegistry*> photoRegistryMade_{nullptr};
  void forgetPhotoRegistry();
  PhotoRegistry& madePhotoRegistry() const;
  // At the first release: the stacks, whose members the registry marks, so that no stack keeps its
  // members' versions (and their masters' others) to the end of the run. The masters whose
  // versions a later phase asks for are the registry's masters named as pairs.
  bool gatheredAtRelease_ = false;
  std::optional<std::vector<StackDefinitionPtr>> stacksAtRelease_;
  bool forgetsWrittenVersions_ = true;
  bool registersPhotosByPart_ = false;
  // By part, the reader keeps the masters until they are written and `master` asks it: a map of
  // them here held a reference to every one at the start of the parts. Until the registry is made,
  // their uuids and the pairs they name.
  HasMasters* mastersLeftToReader_ = nullptr;
  // The reader of those masters, where it gives their facts without making them.
  LetsWrittenPhotosGo* masterFactsOfReader() const;
  std::vector<PackedUuidText> mastersLeft_;
  std::vector<std::string> pairsLeft_;
  // Set for the preparation of a run registering by part whose reader gives the versions' facts.
  bool versionsLeftToParts_ = false;
  // The reader's facts failed once: the registry is then made from the versions registered.
  mutable bool versionFactsFailed_ = false;
  void registerVersionsLeftToParts();
  DestinationLossList* lossesTestedWhileWriting_ = nullptr;

  mutable std::once_flag namesakeNamesOnce_;
  mutable NamesakeNames namesakeNames_;

  mutable std::mutex dateMutex_;
  std::optional<Clock::time_point> startPrepareDate_;
  std::optional<Clock::time_point> finishPrepareDate_;

  std::string PREPARING_DB_MESSAGE;
  std::string WRITING_DB_MESSAGE;
  std::string POST_TASKS_MESSAGE;
  std::string COPYING_FILES_MESSAGE;

  std::mutex cancelMutex_;
  std::vector<std::function<void()>> cancelCompletionHandlers_;
  std::atomic<bool> isCancelled_{false};
  std::atomic<bool> isPrepared_{false};
  // Lets a subscription made after the coordinator is gone see that it is gone.
  std::shared_ptr<PreparationState> preparationState_;
};

}  // namespace tremoline::kit
