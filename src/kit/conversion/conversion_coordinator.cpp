/*
 * Keeps the state that one conversion shares between its source reader, its destination creator
 * and the tasks that run. Items read from the source are registered by uuid and looked up again by
 * the same uuid, while tasks are sorted into lists by type for the runners. Paths are checked
 * against the destination roots before files are written, and each finished copy is noted so that
 * counts can be matched with the files that arrived. That matching needs an order: countResult and
 * the notes of written or reused files come first, takeBackUnarrivedCounts last. State touched by
 * tasks on several threads is split into groups, each with its own mutex, and none of these
 * mutexes is recursive.
 */
#include "kit/conversion/conversion_coordinator.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/reader/engine_support.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

using engine_detail::localized;
using engine_detail::logger;

std::string rawValue(ConversionCoordinatorCategory category) {
  switch (category) {
    case ConversionCoordinatorCategory::Meta:
      return "Meta";
    case ConversionCoordinatorCategory::Genealogy:
      return "Genealogy";
    case ConversionCoordinatorCategory::XMP:
      return "XMP";
  }
  // Reached only by a value outside the three enumerators; dataKey would then give a key that
  // starts with the dash.
  return {};
}

// Meta with the key "abc" gives "Meta-abc", so the same key in two categories names two separate
// entries of the free data.
std::string dataKey(ConversionCoordinatorCategory category, const std::string& key) {
  return rawValue(category) + "-" + key;
}

// The capability casts read the member reader_, not the parameter, which has been moved from by
// then. This relies on reader_ being declared before them in the class, since members are
// initialised in declaration order.
ConversionCoordinator::ConversionCoordinator(std::shared_ptr<CatalogHelper> reader,
                                             std::shared_ptr<CatalogCreator> creator)
    : reader_(std::move(reader)),
      readerMasters_(capability<HasMasters>(reader_)),
      readerVersions_(capability<HasVersions>(reader_)),
      readerLetsPhotosGo_(capability<LetsWrittenPhotosGo>(reader_)),
      creator_(std::move(creator)),
      PREPARING_DB_MESSAGE(localized("Converter.PreparingDB")),
      WRITING_DB_MESSAGE(localized("Converter.WritingDB")),
      POST_TASKS_MESSAGE(localized("Converter.WrappingUpDB")),
      COPYING_FILES_MESSAGE(localized("Converter.CopyingFiles", "Copying files %d/%d")) {}

// Before the preparation has started this answers the current time, so two calls may differ;
// startPrepareDateIfAny tells the two cases apart.
ConversionCoordinator::Clock::time_point ConversionCoordinator::startPrepareDate() const {
  std::lock_guard lock(dateMutex_);
  return startPrepareDate_.value_or(Clock::now());
}

std::optional<ConversionCoordinator::Clock::time_point> ConversionCoordinator::startPrepareDateIfAny() const {
  std::lock_guard lock(dateMutex_);
  return startPrepareDate_;
}

// Seconds between the two dates, or 0 until both are known.
double ConversionCoordinator::preparationDuration() const {
  std::lock_guard lock(dateMutex_);
  if (!startPrepareDate_ || !finishPrepareDate_) return 0;
  return std::chrono::duration<double>(*finishPrepareDate_ - *startPrepareDate_).count();
}

// Needs a creator: a coordinator built without one must not get here.
platform::Observable<CatalogCreationState> ConversionCoordinator::exportCatalog(
    CatalogCreatorCompletionHandler completionHandler) {
  return creator_->exportCatalog(*this, std::move(completionHandler));
}

// The completion is queued before the flag is raised, so a step that sees the flag finds the
// completion already waiting. An empty function is not queued and only asks for the stop.
void ConversionCoordinator::cancel(std::function<void()> completion) {
  logger().log(platform::LogLevel::debug, "cancel was called", TREMOLINE_LOG_SITE);
  {
    std::lock_guard lock(cancelMutex_);
    if (completion) cancelCompletionHandlers_.push_back(std::move(completion));
  }
  isCancelled_.store(true);
}

// The handlers are swapped out under the lock and called after it is released. A handler may
// therefore call cancel again without a deadlock, and what it queues waits for the next stop
// instead of running in this loop.
void ConversionCoordinator::finishCancellation() {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(cancelMutex_);
    handlers.swap(cancelCompletionHandlers_);
    isCancelled_.store(false);
  }
  for (auto& handler : handlers) handler();
}

// Chooses the list by type first and by the task's class second. A null task is ignored.
void ConversionCoordinator::addTask(std::shared_ptr<CoordinatorTask> task, CoordinatorTaskType type) {
  if (!task) return;
  switch (type) {
    case CoordinatorTaskType::preTask:
      // The concurrent class is tested before the file class, so a pre-task that is both goes to
      // the concurrent list.
      if (auto concurrent = std::dynamic_pointer_cast<ConcurrentCoordinatorTask>(task)) {
        // The hook gets its own reference before the pointer is moved into the list on the next
        // line. A task started here is listed all the same.
        if (startQueuedPreTask_ && concurrent->startsOnceQueued()) startQueuedPreTask_(concurrent);
        concurrentPreTasks_.push_back(std::move(concurrent));
      } else if (auto file = std::dynamic_pointer_cast<FileBasedCoordinatorTask>(task)) {
        // Pre-tasks run before everything already listed: folders exist before the copies into them.
        fileTasks_.insert(fileTasks_.begin(), std::move(file));
      } else {
        // Inserting at the front means that of several pre-tasks the one added last runs first:
        // adding A, then B, to a list holding C gives B, A, C.
        coreTasks_.insert(coreTasks_.begin(), std::move(task));
      }
      break;
    case CoordinatorTaskType::coreTask:
      if (auto file = std::dynamic_pointer_cast<FileBasedCoordinatorTask>(task)) {
        fileTasks_.push_back(std::move(file));
      } else {
        coreTasks_.push_back(std::move(task));
      }
      break;
    case CoordinatorTaskType::postTask:
      postTasks_.push_back(std::move(task));
      break;
    case CoordinatorTaskType::postFileTask:
      postFileTasks_.push_back(std::move(task));
      break;
  }
}

void ConversionCoordinator::setData(std::any value, const std::string& key) {
  std::unique_lock lock(dataMutex_);
  data_[key] = std::move(value);
}

// Hands out a copy made under the shared lock, so the caller's value stays valid when another
// thread replaces or takes the entry.
std::optional<std::any> ConversionCoordinator::data(const std::string& key) const {
  std::shared_lock lock(dataMutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::any> ConversionCoordinator::takeData(const std::string& key) {
  std::unique_lock lock(dataMutex_);
  // Extracting the node lets the value be moved out instead of copied, and leaves no moved-from
  // entry under the key.
  auto node = data_.extract(key);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

// A uuid lives in one of two stores: 64-bit integers go to the flat id table where it accepts
// them, anything else to the map.
void ConversionCoordinator::registerObject(std::any object, const std::optional<std::string>& uuid) {
  if (!uuid) return;
  std::unique_lock lock(uuidsMutex_);
  if (const auto* id = std::any_cast<std::int64_t>(&object); id && writtenIds_.set(*uuid, *id)) {
    // Drops an older value of another kind, so that the uuid stays in one store. The test for an
    // empty map spares building a key in the common case.
    if (!uuids_.empty()) uuids_.erase(UuidKey(*uuid));
    return;
  }
  // The reverse case: an id left in the table would hide the new value, because object asks the
  // table first.
  writtenIds_.erase(*uuid);
  uuids_.insert_or_assign(UuidKey(*uuid), std::move(object));
}

const NamesakeNames& ConversionCoordinator::namesakeNames(const std::function<NamesakeNames()>& make) const {
  // Only the first make that returns is used; later callers get its names whatever they pass. If
  // make throws, the flag stays unset and the next caller tries again.
  std::call_once(namesakeNamesOnce_, [&] { namesakeNames_ = make(); });
  return namesakeNames_;
}

// An explicit uuid wins over the master's own. The registry of photos is dropped before the map
// changes, because one made earlier does not know this master.
void ConversionCoordinator::registerMaster(MasterDefinitionPtr master, const std::optional<std::string>& uuid) {
  if (!master) return;
  const std::string key = uuid.value_or(master->uuid());
  forgetPhotoRegistry();
  masterPhotoUuids_.assign(key, std::move(master));
}

void ConversionCoordinator::registerVersion(VersionDefinitionPtr version, const std::optional<std::string>& uuid) {
  if (!version) return;
  const std::string key = uuid.value_or(version->uuid());
  forgetPhotoRegistry();
  versionPhotoUuids_.assign(key, std::move(version));
}

// The video and album maps are plain maps used without a lock here, so registering must not
// overlap a lookup on another thread. A second item with the same uuid replaces the first.
void ConversionCoordinator::registerVideoMaster(VideoMasterDefinitionPtr video) {
  if (!video) return;
  const std::string key = video->uuid();
  masterVideoUuids_[key] = std::move(video);
}

void ConversionCoordinator::registerVideoVersion(VideoVersionDefinitionPtr videoVersion) {
  if (!videoVersion) return;
  const std::string key = videoVersion->uuid();
  versionVideoUuids_[key] = std::move(videoVersion);
}

void ConversionCoordinator::registerAlbum(std::shared_ptr<AlbumDefinition> album) {
  if (!album) return;
  const std::string key = album->uuid();
  albumUuids_[key] = std::move(album);
}

void ConversionCoordinator::registerAlbumSet(std::shared_ptr<AlbumSetDefinition> albumSet) {
  if (!albumSet) return;
  const std::string key = albumSet->uuid();
  albumSetsUuids_[key] = std::move(albumSet);
}

// Corrupted masters have a map of their own: master does not find them, and they leave the photo
// registry as it is.
void ConversionCoordinator::registerCorruptedMaster(MasterDefinitionPtr master,
                                                    const std::optional<std::string>& uuid) {
  if (!master) return;
  const std::string key = uuid.value_or(master->uuid());
  corruptedMasterUuids_[key] = std::move(master);
}

void ConversionCoordinator::setCollision(std::string path, const std::string& key) {
  std::lock_guard lock(collisionsMutex_);
  collisions_[key] = std::move(path);
}

void ConversionCoordinator::noteRenamedCopy(std::string plannedName, std::string path) {
  std::lock_guard lock(collisionsMutex_);
  renamedCopies_.emplace_back(std::move(plannedName), std::move(path));
}

std::vector<std::pair<std::string, std::string>> ConversionCoordinator::renamedCopies() const {
  std::lock_guard lock(collisionsMutex_);
  return renamedCopies_;
}

// The text is packed before the lock is taken, to keep the locked part short. Nothing removes
// duplicates, so a master noted twice is listed twice.
void ConversionCoordinator::noteDroppedMaster(std::string_view masterUuid) {
  PackedUuidText packed(masterUuid);
  std::lock_guard lock(collisionsMutex_);
  droppedMasters_.push_back(std::move(packed));
}

std::vector<PackedUuidText> ConversionCoordinator::droppedMasters() const {
  std::lock_guard lock(collisionsMutex_);
  return droppedMasters_;
}

// Must be called without collisionsMutex_ held, as both branches lock it. A task that names
// nothing as lost leaves no trace here.
void ConversionCoordinator::noteFailedTask(const CoordinatorTask& task) {
  const auto lost = task.lostOnFailure();
  if (!lost) return;
  if (!lost->isVersion) {
    noteDroppedMaster(lost->uuid);
    return;
  }
  PackedUuidText packed(lost->uuid);
  std::lock_guard lock(collisionsMutex_);
  droppedVersions_.push_back(std::move(packed));
}

std::vector<PackedUuidText> ConversionCoordinator::droppedVersions() const {
  std::lock_guard lock(collisionsMutex_);
  return droppedVersions_;
}

// Replaces all roots, so the resolved forms, which are matched to the roots by index, must go as
// well. The cache of resolved folders may stay, since it does not depend on the roots.
void ConversionCoordinator::setDestinationRoot(std::string folder) {
  std::lock_guard lock(resolvedRootsMutex_);
  destinationRoots_ = {std::move(folder)};
  resolvedRoots_.clear();
}

void ConversionCoordinator::addDestinationRoot(std::string folder) {
  std::lock_guard lock(resolvedRootsMutex_);
  // The resolved list is now one entry short; the next isInsideDestination resizes it and fills
  // the gap.
  destinationRoots_.push_back(std::move(folder));
}

std::optional<std::string> ConversionCoordinator::destinationRoot() const {
  if (destinationRoots_.empty()) return std::nullopt;
  return destinationRoots_.front();
}

namespace {

// A name that adds one folder level: not empty, not "." or "..".
bool isPlainPart(const std::filesystem::path& part) {
  const auto& text = part.native();
  // A path with a trailing slash, such as "a/b/", has an empty last part and so is not plain.
  return !text.empty() && text != "." && text != ".." && text != "/";
}

// Compares whole path parts, not text. With the root /d, the path /d/a.jpg gives "a.jpg" and is
// inside, while /d2/a.jpg gives "../d2/a.jpg" and is outside although its text begins with /d. The
// root itself gives "." and counts as inside.
bool liesInside(const std::filesystem::path& resolved, const std::string& resolvedRoot) {
  const auto relative = resolved.lexically_relative(std::filesystem::path(resolvedRoot));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

// Resolves links in a folder that may not exist yet. If /d links to /vol/d and nothing is in it,
// /d/new/sub recurses up to /d, gets /vol/d, and returns /vol/d/new/sub. The lock is held only
// around the cache, not during the file system calls; two threads may resolve the same folder, and
// the first entry stays.
std::optional<std::filesystem::path> ConversionCoordinator::resolvedFolder(const std::filesystem::path& folder) const {
  namespace fs = std::filesystem;
  {
    std::lock_guard lock(resolvedRootsMutex_);
    if (const auto known = resolvedFolders_.find(folder.native()); known != resolvedFolders_.end())
      return fs::path(known->second);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0) {
    // lstat looks at the link itself, so a link is let through here for realpath to follow, while
    // a regular file cannot serve as a folder.
    if (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) return std::nullopt;
    // With a null buffer realpath allocates the result, which is copied into a string and freed
    // below. It answers null for a link whose target is gone.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string resolved(real);
    std::free(real);
    std::lock_guard lock(resolvedRootsMutex_);
    // The destination's folders are the run's own: a folder is resolved once for all its files.
    if (resolvedFolders_.size() > 65536) resolvedFolders_.clear();
    resolvedFolders_.emplace(folder.native(), resolved);
    return fs::path(resolved);
  }
  // A folder still to be made lies where its existing parent resolves.
  if (errno != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder || !isPlainPart(folder.filename()))
    return std::nullopt;
  // The recursion takes the lock itself, so it must not be held here. The result for a missing
  // folder is not cached, because the folder may later come to exist as a link.
  const auto parent = resolvedFolder(folder.parent_path());
  if (!parent) return std::nullopt;
  return *parent / folder.filename();
}

// Works in two stages: a quick one that resolves the parent folder through the cache, and a full
// check of the path against each root where the quick one cannot decide.
bool ConversionCoordinator::isInsideDestination(const std::string& path) const {
  namespace fs = std::filesystem;
  if (destinationRoots_.empty()) return true;
  std::vector<std::optional<std::string>> resolvedRoots;
  std::vector<std::string> roots;
  {
    // Every written file is checked: a root is resolved once, when it is there, not per file.
    std::lock_guard lock(resolvedRootsMutex_);
    // Roots added since the last check get empty entries; an entry that is still empty is tried
    // again on each call, until its root can be resolved.
    resolvedRoots_.resize(destinationRoots_.size());
    for (std::size_t i = 0; i < destinationRoots_.size(); ++i) {
      if (!resolvedRoots_[i]) resolvedRoots_[i] = core::resolvedExistingDestination(destinationRoots_[i]);
    }
    // Copies are taken because resolvedFolder below locks the same mutex, which would deadlock if
    // it were still held. Taking both lists under one lock also keeps their indexes matched.
    resolvedRoots = resolvedRoots_;
    roots = destinationRoots_;
  }
  // A path of plain parts whose last part is no link resolves as its folder does, and the folder is
  // resolved once (following its links) rather than once per file in it.
  std::error_code error;
  // absolute does not normalise, so a ".." in the path is still there for the plain test to find.
  // With the error code it reports a failure instead of throwing.
  const fs::path candidate = fs::absolute(fs::path(path), error);
  if (!error && !path.empty() && candidate.has_parent_path()) {
    bool plain = isPlainPart(candidate.filename());
    // Starts after the first part, which is the root directory "/" and would fail the plain test.
    for (auto part = std::next(candidate.begin()); plain && part != candidate.end(); ++part) plain = isPlainPart(*part);
    struct stat status {};
    // A missing file is no link, but any other lstat failure leaves the question open and is
    // treated as a link, which sends the path to the full check.
    const bool linked = ::lstat(candidate.c_str(), &status) == 0 ? S_ISLNK(status.st_mode) : errno != ENOENT;
    if (plain && !linked) {
      if (const auto folder = resolvedFolder(candidate.parent_path())) {
        const fs::path resolved = *folder / candidate.filename();
        bool unresolvedRoot = false;
        for (const auto& root : resolvedRoots) {
          if (!root) {
            unresolvedRoot = true;
            continue;
          }
          if (liesInside(resolved, *root)) return true;
        }
        // A refusal is final only when the path was compared with every root; otherwise the full
        // check below has to settle the root that could not be resolved.
        if (!unresolvedRoot) return false;
      }
    }
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (resolvedRoots[i] ? core::pathStaysInsideResolved(path, *resolvedRoots[i])
                         : core::pathStaysInside(path, roots[i]))
      return true;
  }
  return false;
}

void ConversionCoordinator::requireInsideDestination(const std::string& path) const {
  if (!isInsideDestination(path)) {
    // At least one root exists here, because without roots the check above answers true. The
    // message names the first root even when several were tried.
    throw KitError("The path " + path + " would be written outside the destination " + destinationRoots_.front());
  }
}

// Paths are normalised by their text alone, so "/d/x/../a.jpg" and "/d/a.jpg" are one entry, but
// links are not followed. Erasing the waiting entry makes the counts already in the result final.
void ConversionCoordinator::noteWrittenFile(const std::string& path) {
  std::lock_guard lock(writtenFilesMutex_);
  auto normal = std::filesystem::path(path).lexically_normal().string();
  countsAwaitingCopies_.erase(normal);
  writtenFiles_.add(normal);
}

void ConversionCoordinator::noteOutOfSpace(const std::string& message) {
  {
    std::lock_guard lock(writtenFilesMutex_);
    // Later reports stop here, so the log line and the cancellation happen once.
    if (outOfSpace_) return;
    outOfSpace_ = message;
  }
  logger().log(platform::LogLevel::error, "the destination is full: " + message, TREMOLINE_LOG_SITE);
  // Every further copy or row would fail the same way.
  cancel({});
}

std::optional<std::string> ConversionCoordinator::outOfSpace() const {
  std::lock_guard lock(writtenFilesMutex_);
  return outOfSpace_;
}

bool ConversionCoordinator::wasWrittenByRun(const std::string& path) const {
  std::lock_guard lock(writtenFilesMutex_);
  return writtenFiles_.contains(std::filesystem::path(path).lexically_normal().string());
}

// A reused file settles the waiting counts just as a written one does, but goes into a separate
// pool, so wasWrittenByRun does not report it.
void ConversionCoordinator::noteReusedFile(const std::string& path) {
  std::lock_guard lock(writtenFilesMutex_);
  auto normal = std::filesystem::path(path).lexically_normal().string();
  countsAwaitingCopies_.erase(normal);
  reusedFiles_.add(normal);
}

// Counts go into the result at once and are also remembered as owed until the copy arrives. A task
// that adds 1 master and 2 versions for a.jpg raises the result by both; noting a.jpg as written
// then clears the debt, otherwise takeBackUnarrivedCounts subtracts 1 and 2.
void ConversionCoordinator::countResult(CatalogCreatorResult& result, const TaskResult& taskResult,
                                        const CoordinatorTask* task) {
  result.addTaskResult(taskResult);
  if (task && !taskResult.success()) noteFailedTask(*task);
  if (task == nullptr || !task->countedCopy() || !taskResult.success()) return;
  auto normal = std::filesystem::path(*task->countedCopy()).lexically_normal().string();
  std::lock_guard lock(writtenFilesMutex_);
  // The copy may have arrived before its task was counted. Testing and recording under the lock
  // that noteWrittenFile also takes means no arrival can slip in between and leave a debt that is
  // never cleared.
  if (writtenFiles_.contains(normal) || reusedFiles_.contains(normal)) return;
  // A new entry starts at zero, so several tasks that stand on the same copy add up.
  auto& waiting = countsAwaitingCopies_[std::move(normal)];
  waiting.masters += taskResult.masterIncrement().value_or(0);
  waiting.versions += taskResult.versionIncrement().value_or(0);
  waiting.previews += taskResult.previewIncrement().value_or(0);
  waiting.videoMasters += taskResult.videoMasterIncrement().value_or(0);
  waiting.videoVersions += taskResult.videoVersionIncrement().value_or(0);
}

// Leaves the result alone: the caller subtracts the counts itself, and an entry left here would
// have them subtracted twice.
void ConversionCoordinator::forgetCountsAwaiting(const std::string& copyPath) {
  std::lock_guard lock(writtenFilesMutex_);
  countsAwaitingCopies_.erase(std::filesystem::path(copyPath).lexically_normal().string());
}

void ConversionCoordinator::takeBackUnarrivedCounts(CatalogCreatorResult& result) {
  std::unordered_map<std::string, WaitingCounts> unarrived;
  {
    std::lock_guard lock(writtenFilesMutex_);
    // Swapping empties the map, so a second call takes nothing back.
    unarrived.swap(countsAwaitingCopies_);
  }
  WaitingCounts total;
  for (const auto& [path, counts] : unarrived) {
    total.masters += counts.masters;
    total.versions += counts.versions;
    total.previews += counts.previews;
    total.videoMasters += counts.videoMasters;
    total.videoVersions += counts.videoVersions;
  }
  if (unarrived.empty()) return;
  logger().log(platform::LogLevel::info,
               std::to_string(unarrived.size()) + " copies did not arrive: their photos are not counted",
               TREMOLINE_LOG_SITE);
  // The totals are subtracted by adding results with negative counts: missing copies owing 1
  // master and 2 versions, and 1 master and 1 version, add -2 and -3. Photo and video counts need
  // a result each.
  result.addTaskResult(BasicTaskResult::withCounts(true, -total.masters, -total.versions, -total.previews));
  result.addTaskResult(BasicTaskResult::withVideoCounts(true, -total.videoMasters, -total.videoVersions));
}

bool ConversionCoordinator::wasReused(const std::string& path) const {
  std::lock_guard lock(writtenFilesMutex_);
  return reusedFiles_.contains(std::filesystem::path(path).lexically_normal().string());
}

void ConversionCoordinator::addVersionWithMissingPreview(const std::string& versionUuid) {
  std::unique_lock lock(dataMutex_);
  versionUUIDsWithMissingPreview_.insert(versionUuid);
}

// Missing and migrated previews are independent sets; adding a version to one does not remove it
// from the other.
void ConversionCoordinator::addVersionWithMigratedPreview(const std::string& versionUuid) {
  std::unique_lock lock(dataMutex_);
  versionUUIDsWithMigratedPreview_.insert(versionUuid);
}

bool ConversionCoordinator::hasMissingPreview(const std::string& versionUuid) const {
  std::shared_lock lock(dataMutex_);
  return versionUUIDsWithMissingPreview_.count(versionUuid) > 0;
}

bool ConversionCoordinator::hasMigratedPreview(const std::string& versionUuid) const {
  std::shared_lock lock(dataMutex_);
  return versionUUIDsWithMigratedPreview_.count(versionUuid) > 0;
}

namespace {
// A miss gives a default value, which is a null pointer for the maps used here, and unlike
// operator[] it adds no entry.
template <class Map>
typename Map::mapped_type lookup(const Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}
// The same for the uuid-keyed map, whose iterator offers value() in place of a pair. It is the
// more specialised template, so the compiler prefers it for that map.
template <class Value>
Value lookup(const UuidKeyedMap<Value>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? Value{} : it.value();
}
}  // namespace

std::optional<std::any> ConversionCoordinator::object(const std::optional<std::string>& uuid) const {
  if (!uuid) return std::nullopt;
  std::shared_lock lock(uuidsMutex_);
  // The id is wrapped in std::any again, so callers cast to std::int64_t whichever store it came
  // from.
  if (const auto id = writtenIds_.find(*uuid)) return std::any(*id);
  if (uuids_.empty()) return std::nullopt;
  // Where the text has a compact form the lookup uses it directly; other texts need a full key.
  const auto compact = UuidKey::compact(*uuid);
  auto it = compact ? uuids_.find(*compact) : uuids_.find(UuidKey(*uuid));
  if (it == uuids_.end()) return std::nullopt;
  return it->second;
}

MasterDefinitionPtr ConversionCoordinator::master(const std::string& uuid) const {
  // When the masters are left to the reader, it alone answers and the map here is not asked.
  if (mastersLeftToReader_) return mastersLeftToReader_->master(uuid);
  return lookup(masterPhotoUuids_, uuid);
}
VersionDefinitionPtr ConversionCoordinator::version(const std::string& uuid) const {
  return lookup(versionPhotoUuids_, uuid);
}
// Looks up by the packed form directly, without turning it back into text first.
VersionDefinitionPtr ConversionCoordinator::version(const PackedUuidText& uuid) const {
  const auto found = versionPhotoUuids_.find(uuid);
  return found == versionPhotoUuids_.end() ? nullptr : found.value();
}
VideoMasterDefinitionPtr ConversionCoordinator::videoMaster(const std::string& uuid) const {
  return lookup(masterVideoUuids_, uuid);
}
VideoVersionDefinitionPtr ConversionCoordinator::videoVersion(const std::string& uuid) const {
  return lookup(versionVideoUuids_, uuid);
}
std::shared_ptr<AlbumDefinition> ConversionCoordinator::album(const std::string& uuid) const {
  return lookup(albumUuids_, uuid);
}
std::shared_ptr<AlbumSetDefinition> ConversionCoordinator::albumSet(const std::string& uuid) const {
  return lookup(albumSetsUuids_, uuid);
}
MasterDefinitionPtr ConversionCoordinator::corruptedMaster(const std::string& uuid) const {
  return lookup(corruptedMasterUuids_, uuid);
}
std::optional<std::string> ConversionCoordinator::collision(const std::string& key) const {
  std::lock_guard lock(collisionsMutex_);
  auto it = collisions_.find(key);
  if (it == collisions_.end()) return std::nullopt;
  return it->second;
}

// The photo counts come from the registry, which still counts photos the maps have let go, and
// asking for it may build it. The other counts are plain map sizes.
std::string ConversionCoordinator::readableCountsDescription() const {
  const auto& photos = photoRegistry();
  return "readable master count: " + std::to_string(photos.masterCount()) +
         "\nreadable version count: " + std::to_string(photos.versionCount()) +
         "\nreadable video count: " + std::to_string(masterVideoUuids_.size()) +
         "\nreadable video version count: " + std::to_string(versionVideoUuids_.size()) +
         "\nreadable album count: " + std::to_string(albumUuids_.size()) + "\n------" +
         "\ncorrupted master count: " + std::to_string(corruptedMasterUuids_.size());
}

}  // namespace tremoline::kit
