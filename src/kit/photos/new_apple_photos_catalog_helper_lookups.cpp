// What the loaded Apple Photos reader answers: masters, versions, videos, albums, import sessions,
// timeline, previews, keywords, faces and volumes.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/date_formatter.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/new_apple_photos_catalog_helper_rows.h"
#include "kit/photos/photos_queries.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = photos_detail;
using namespace new_apple_photos_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

// ---- Masters -----------------------------------------------------------------------------------

namespace {
// The caller names the element type because it cannot be deduced: copying a pointer to a derived
// definition into a vector of base pointers converts it on the way. The values come out in key
// order, and the shared pointers are copied, so the list holds its objects independently of the
// map.
template <class To, class Map>
std::vector<To> valuesOf(const Map& map) {
  std::vector<To> values;
  values.reserve(map.size());
  for (const auto& [key, value] : map) values.push_back(value);
  return values;
}
// Some maps passed here are keyed by string_view, and a string is built from a view only
// explicitly, which is why emplace is used. The copied keys no longer depend on the text the views
// point into.
template <class Map>
std::set<std::string> keysOf(const Map& map) {
  std::set<std::string> keys;
  for (const auto& [key, value] : map) keys.emplace(key);
  return keys;
}
// Finds folders at any depth below inFolder, not just its direct children, by comparing path
// prefixes.
std::vector<std::string> foldersBelow(const std::set<std::string>& folders, const std::string& inFolder) {
  std::vector<std::string> below;
  // The closing slash keeps siblings apart: "2023" becomes "2023/", which matches "2023/05" but
  // not "2023-old". An empty inFolder leaves the prefix empty, so every non-empty folder matches.
  const auto prefix = inFolder.empty() || inFolder.back() == '/' ? inFolder : inFolder + "/";
  for (const auto& folder : folders)
    if (folder.rfind(prefix, 0) == 0 && folder != inFolder) below.push_back(folder);
  return below;
}
}  // namespace

// Without content the answer is an empty list, the same as for a library with no folders. The
// overload taking a folder returns nullopt instead, so its callers can tell the two apart.
std::vector<std::string> NewApplePhotosCatalogHelper::masterFolders() {
  const auto c = content(nullptr);
  if (!c) return {};
  return {c->masterFolders.begin(), c->masterFolders.end()};
}
std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::masterFolders(const std::string& inFolder) {
  const auto c = content(nullptr);
  if (!c) return std::nullopt;
  return foldersBelow(c->masterFolders, inFolder);
}
// The catalog's own originals folder comes first and is present even when there is no content; the
// roots of referenced files follow it.
std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::masterRootFolders() {
  std::vector<MasterRootFolder> roots{MasterRootFolder{catalogOriginalsUrl()}};
  if (const auto c = content(nullptr))
    for (const auto& folder : c->masterRoots) roots.push_back(MasterRootFolder{folder});
  return roots;
}
// Roots may be nested, so the longest one that contains the path wins: with roots "/a" and "/a/b",
// the path "/a/b/c.jpg" belongs to "/a/b". The added slash stops "/a/b" from claiming
// "/a/bc/d.jpg". A path under no root gives nullopt.
std::optional<MasterRootFolder> NewApplePhotosCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  std::optional<MasterRootFolder> best;
  for (const auto& root : masterRootFolders()) {
    const auto prefix = root.path + "/";
    if (forMasterPath.rfind(prefix, 0) == 0 && (!best || root.path.size() > best->path.size())) best = root;
  }
  return best;
}
std::set<std::string> NewApplePhotosCatalogHelper::masterIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->masters) : std::set<std::string>{};
}
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<MasterDefinitionPtr>(c->masters) : std::vector<MasterDefinitionPtr>{};
}
// An absent set and an empty set both mean no restriction, so a caller whose filter came out empty
// receives all the masters, not none.
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  auto all = masters(cancellation);
  if (!restrictedTo || restrictedTo->empty()) return all;
  std::vector<MasterDefinitionPtr> kept;
  // Moving out of the list is fine because it is a local copy of the pointers; the content's own
  // map is untouched.
  for (auto& master : all)
    if (restrictedTo->count(master->uuid())) kept.push_back(std::move(master));
  return kept;
}
// Adds up the sizes recorded on the masters without looking at the disk. A master without a
// recorded size adds zero, so the totals can be lower than the real ones.
FilesSize NewApplePhotosCatalogHelper::masterFilesSize() {
  FilesSize size;
  const auto c = content(nullptr);
  if (!c) return size;
  // The conditional yields a reference to one of the two totals, so each master is added to
  // exactly one of them.
  for (const auto& [uuid, master] : c->masters)
    (master->fileIsReference() ? size.referenced : size.managed) += master->fileSize().value_or(0);
  return size;
}
MasterDefinitionPtr NewApplePhotosCatalogHelper::master(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->masters.find(forId);
  return found == c->masters.end() ? nullptr : found->second;
}
// The companion in a pair can carry a link back to its partner, so the suffix test leaves it out
// and the pair is listed once, under the uuid without "_ALT".
std::set<std::string> NewApplePhotosCatalogHelper::masterIdsWithAlternate() {
  std::set<std::string> ids;
  if (const auto c = content(nullptr))
    for (const auto& [uuid, master] : c->masters)
      if (master->alternateMasterUuid() && !uuid.ends_with("_ALT")) ids.emplace(uuid);
  return ids;
}

// ---- Stacks ------------------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::stackIds() {
  std::set<std::string> ids;
  if (const auto c = content(nullptr))
    for (const auto& [uuid, stack] : c->stacks) ids.insert(uuid);
  return ids;
}
StackDefinitionPtr NewApplePhotosCatalogHelper::stack(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->stacks.find(forId);
  return found == c->stacks.end() ? nullptr : found->second;
}
std::vector<StackDefinitionPtr> NewApplePhotosCatalogHelper::stacks() {
  std::vector<StackDefinitionPtr> all;
  if (const auto c = content(nullptr))
    for (const auto& [uuid, stack] : c->stacks) all.push_back(stack);
  return all;
}

// ---- Versions ----------------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::versionIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->versions) : std::set<std::string>{};
}
std::vector<VersionDefinitionPtr> NewApplePhotosCatalogHelper::versions(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VersionDefinitionPtr>(c->versions) : std::vector<VersionDefinitionPtr>{};
}
// A master's version is found by its uuid plus "-MV", so "ABC" leads to "ABC-MV". A nullopt means
// there is no content or the master is not in it; an empty list means the master is known but has
// no version.
std::optional<std::vector<VersionDefinitionPtr>> NewApplePhotosCatalogHelper::versions(
    const MasterDefinition& forMaster) {
  // A version read on its own is looked for first, so that a master handled by
  // incrementalVersions() is answered without asking for the whole content.
  if (const auto built = incrementalVersion(forMaster.uuid() + "-MV")) return std::vector<VersionDefinitionPtr>{built};
  const auto c = content(nullptr);
  if (!c || !c->masters.count(forMaster.uuid())) return std::nullopt;
  // The companion JPEG of a raw+JPEG pair shows through the raw master's version.
  const auto found = c->versions.find(forMaster.uuid() + "-MV");
  if (found == c->versions.end()) return std::vector<VersionDefinitionPtr>{};
  return std::vector<VersionDefinitionPtr>{found->second};
}
// Follows the same order as versions(forMaster): the singly read versions first, then the content.
// Both lookups must agree, or one id could lead to two different objects.
VersionDefinitionPtr NewApplePhotosCatalogHelper::version(const std::string& forId) {
  if (auto built = incrementalVersion(forId)) return built;
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->versions.find(forId);
  return found == c->versions.end() ? nullptr : found->second;
}
bool NewApplePhotosCatalogHelper::hasVersion(const std::string& forId) { return version(forId) != nullptr; }

// Takes incrementalMutex_ itself and releases it on return, so callers lock that mutex only after
// this call. The returned pointer is a copy and stays valid whatever later happens to the map.
std::shared_ptr<NewApplePhotosVersionDefinition> NewApplePhotosCatalogHelper::incrementalVersion(
    const std::string& forId) const {
  std::lock_guard lock(incrementalMutex_);
  const auto found = incrementalVersions_.find(forId);
  return found == incrementalVersions_.end() ? nullptr : found->second;
}

// Answers for one master without loading the library: from the content if it is already there,
// then from versions read earlier, and last by a database read limited to this master. The result
// of that read is kept for version(), versions() and keywords().
std::optional<std::vector<VersionDefinitionPtr>> NewApplePhotosCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  if (!dynamic_cast<const NewApplePhotosMasterDefinition*>(&forMaster)) return std::nullopt;
  const auto key = forMaster.uuid() + "-MV";
  {
    // The lock covers only the look at content_ and is released before the database read below, so
    // a slow read does not hold up other users of the content.
    std::lock_guard lock(contentMutex_);
    // Once content is loaded it has the last word here: a master without a version in it gives
    // nullopt, and no single read is tried.
    if (content_) {
      const auto found = content_->versions.find(key);
      if (found == content_->versions.end()) return std::nullopt;
      return std::vector<VersionDefinitionPtr>{found->second};
    }
  }
  if (auto built = incrementalVersion(key)) return std::vector<VersionDefinitionPtr>{built};
  if (!dbQueue()) return std::nullopt;
  // One master read on its own: the library's own lists stay as they are, read or not.
  std::shared_ptr<Content> one;
  // No lock is held during this read, so two callers may read the same master at once. The later
  // one then replaces the entry under the same key, and versions already handed out live on
  // through their shared pointers.
  try {
    one = read([&](Database& db) { return readContent(db, nullptr, forMaster.uuid()); });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      std::string("Unexpected error while building the versions map: ") + error.what());
    return std::nullopt;
  }
  if (!one) return std::nullopt;
  const auto found = one->versions.find(key);
  if (found == one->versions.end()) return std::nullopt;
  // Version and keyword ids are stored under one lock, so whoever finds the version also finds its
  // keywords. The ids are copied because the map in this temporary content only points to lists
  // that go away with it. The keyword list is keyed by the master's uuid, without "-MV".
  std::lock_guard lock(incrementalMutex_);
  incrementalVersions_[key] = found->second;
  if (const auto ids = one->keywordIds.find(forMaster.uuid()); ids != one->keywordIds.end())
    incrementalKeywordIds_[forMaster.uuid()] = *ids->second;
  return std::vector<VersionDefinitionPtr>{found->second};
}

// Counts only what is already loaded and never starts a read. Before that the answer is 0, not
// nullopt.
std::optional<std::int64_t> NewApplePhotosCatalogHelper::incrementalMasterCount() {
  std::lock_guard lock(contentMutex_);
  return content_ ? static_cast<std::int64_t>(content_->masters.size()) : 0;
}

// ---- Videos ------------------------------------------------------------------------------------

std::vector<VideoMasterDefinitionPtr> NewApplePhotosCatalogHelper::videos(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VideoMasterDefinitionPtr>(c->videos) : std::vector<VideoMasterDefinitionPtr>{};
}
std::set<std::string> NewApplePhotosCatalogHelper::videoIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->videos) : std::set<std::string>{};
}
VideoMasterDefinitionPtr NewApplePhotosCatalogHelper::video(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->videos.find(forId);
  return found == c->videos.end() ? nullptr : found->second;
}
std::vector<std::string> NewApplePhotosCatalogHelper::videoFolders() {
  const auto c = content(nullptr);
  if (!c) return {};
  return {c->videoFolders.begin(), c->videoFolders.end()};
}
std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::videoFolders(const std::string& inFolder) {
  const auto c = content(nullptr);
  if (!c) return std::nullopt;
  return foldersBelow(c->videoFolders, inFolder);
}
std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::videoRootFolders() {
  std::vector<MasterRootFolder> roots{MasterRootFolder{catalogOriginalsUrl()}};
  if (const auto c = content(nullptr))
    for (const auto& folder : c->videoRoots) roots.push_back(MasterRootFolder{folder});
  return roots;
}
// Picks the longest containing root, by the same rule as masterRootFolder().
std::optional<MasterRootFolder> NewApplePhotosCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  std::optional<MasterRootFolder> best;
  for (const auto& root : videoRootFolders()) {
    if (forVideoPath.rfind(root.path + "/", 0) == 0 && (!best || root.path.size() > best->path.size())) best = root;
  }
  return best;
}
std::set<std::string> NewApplePhotosCatalogHelper::videoVersionIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->videoVersions) : std::set<std::string>{};
}
std::vector<VideoVersionDefinitionPtr> NewApplePhotosCatalogHelper::videoVersions(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VideoVersionDefinitionPtr>(c->videoVersions) : std::vector<VideoVersionDefinitionPtr>{};
}
// As with photos, nullopt stands for a video that is not in the content, and an empty list for a
// known video without a version.
std::optional<std::vector<VideoVersionDefinitionPtr>> NewApplePhotosCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  const auto c = content(nullptr);
  if (!c || !c->videos.count(forVideo.uuid())) return std::nullopt;
  const auto found = c->videoVersions.find(forVideo.uuid() + "-MV");
  if (found == c->videoVersions.end()) return std::vector<VideoVersionDefinitionPtr>{};
  return std::vector<VideoVersionDefinitionPtr>{found->second};
}
VideoVersionDefinitionPtr NewApplePhotosCatalogHelper::videoVersion(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->videoVersions.find(forId);
  return found == c->videoVersions.end() ? nullptr : found->second;
}

// ---- Albums and folders ------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::albumIds() { return keysOf(albums_); }
std::vector<AlbumDefinitionPtr> NewApplePhotosCatalogHelper::albums() {
  std::lock_guard lock(contentMutex_);
  return valuesOf<AlbumDefinitionPtr>(albums_);
}
AlbumDefinitionPtr NewApplePhotosCatalogHelper::album(const std::string& forId) {
  std::lock_guard lock(contentMutex_);
  const auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}
std::optional<bool> NewApplePhotosCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = albums_.find(forId);
  // An id that no album has is reported as a root too, so a true here does not prove that the
  // album exists.
  return found == albums_.end() || !found->second->parentModelId();
}
std::vector<std::string> NewApplePhotosCatalogHelper::folderIds() {
  const auto keys = keysOf(folders_);
  return {keys.begin(), keys.end()};
}
OrganizationFolderPtr NewApplePhotosCatalogHelper::folder(const std::string& forId) {
  const auto found = folders_.find(forId);
  return found == folders_.end() ? nullptr : found->second;
}
std::optional<bool> NewApplePhotosCatalogHelper::isRootFolder(const std::string& forId) {
  const auto found = folders_.find(forId);
  // Unlike isRootAlbum(), an unknown id gives nullopt here, so true and false both speak of a
  // folder that exists.
  if (found == folders_.end()) return std::nullopt;
  return !found->second->parentUuid();
}

// ---- Import sessions ---------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  if (!dbQueue()) return ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportSessionsIds, {entityNumber(pk_, NewApplePhotosEntity::ImportSession)},
                    [&](const Row& row) {
                      if (const auto uuid = optionalColumn<std::string>(row, "uuid")) ids.insert(*uuid);
                    });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to determine the import sessionIds for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + localizedDescriptionOf(error));
  }
  return ids;
}

// Reads the sessions afresh on each call and rebuilds both lookup maps, so this is also the way to
// refresh what importSession() and the date search see.
std::vector<ImportDefinitionPtr> NewApplePhotosCatalogHelper::importSessions() {
  std::lock_guard lock(sessionsMutex_);
  return readImportSessions();
}

// The caller must hold sessionsMutex_, since both maps are emptied and refilled here. If the read
// fails midway, the list and the maps keep the sessions that came before the failure.
std::vector<ImportDefinitionPtr> NewApplePhotosCatalogHelper::readImportSessions() {
  // Engaging the optional before the read marks the sessions as read even if there is no database
  // or the read fails. ensureImportSessions() then does not try again; only importSessions() does.
  importDateMap_.emplace();
  importMap_.clear();
  std::vector<ImportDefinitionPtr> sessions;
  if (!dbQueue()) return sessions;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportSessions, {entityNumber(pk_, NewApplePhotosEntity::ImportSession)}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "modelId");
        const auto uuid = optionalColumn<std::string>(row, "uuid");
        // A session needs both its id and its uuid to be listed. One without a date is still
        // listed and can be found by uuid, but not by date.
        if (!id || !uuid) return;
        auto session =
            std::make_shared<NewApplePhotosImportDefinition>(*id, *uuid, photosDate(valueOf(row, "importDate")));
        sessions.push_back(session);
        // A later session of the same instant takes the date's place.
        if (const auto date = session->importDate()) (*importDateMap_)[*date] = session;
        // Keyed by uuid, so two sessions of the same instant both stay reachable here, although
        // the date map holds only the later one.
        importMap_[*uuid] = session;
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to load the import sessions for Apple Photos catalog '" +
                                            getCatalogName() + "' : " + localizedDescriptionOf(error));
  }
  return sessions;
}

// Tests whether the map exists, not whether it has entries, so a library without sessions is not
// read again on each lookup. The caller holds sessionsMutex_.
void NewApplePhotosCatalogHelper::ensureImportSessions() {
  if (!importDateMap_) readImportSessions();
}

ImportDefinitionPtr NewApplePhotosCatalogHelper::importSession(const std::string& forId) {
  std::lock_guard lock(sessionsMutex_);
  ensureImportSessions();
  const auto found = importMap_.find(forId);
  return found == importMap_.end() ? nullptr : found->second;
}

// Goes from master to its import uuid and from there to the session. It takes sessionsMutex_ first
// and contentMutex_ inside it; code that needs both must keep this order, or two threads could
// block each other.
ImportDefinitionPtr NewApplePhotosCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  std::lock_guard lock(sessionsMutex_);
  ensureImportSessions();
  // Only masters already read: asking for a session never reads the masters.
  std::shared_ptr<const Content> loaded;
  {
    std::lock_guard contentLock(contentMutex_);
    // Copying the shared pointer keeps this content alive, so the lookups below can run after
    // contentMutex_ is released.
    loaded = content_;
  }
  if (!loaded) return nullptr;
  const auto m = loaded->masters.find(masterId);
  if (m == loaded->masters.end() || !m->second->importUuid()) return nullptr;
  const auto found = importMap_.find(*m->second->importUuid());
  return found == importMap_.end() ? nullptr : found->second;
}

// Without sameDay only a session of exactly this instant matches, so at most one is returned. With
// sameDay the sessions of that local calendar day come back in date order.
std::vector<ImportDefinitionPtr> NewApplePhotosCatalogHelper::importSessions(Date forDate, bool sameDay) {
  std::lock_guard lock(sessionsMutex_);
  ensureImportSessions();
  std::vector<ImportDefinitionPtr> found;
  if (!sameDay) {
    if (const auto it = importDateMap_->find(forDate); it != importDateMap_->end()) found.push_back(it->second);
    return found;
  }
  // The day as the user's calendar and time zone count it.
  const auto dayOf = [](Date date) {
    const std::time_t t = core::shownSecond(date);
    std::tm local{};
    localtime_r(&t, &local);
    // Year and day of the year are both needed, since the day number repeats each year: 1 February
    // 2023 gives (123, 31). Sessions at 23:30 on 31 January and 00:10 on 1 February fall on
    // different days though only 40 minutes apart.
    return std::tuple(local.tm_year, local.tm_yday);
  };
  const auto day = dayOf(forDate);
  for (const auto& [date, session] : *importDateMap_) {
    if (dayOf(date) == day) found.push_back(session);
  }
  return found;
}

std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(const ImportDefinition& inImportSession) {
  std::vector<MasterDefinitionPtr> found;
  const auto c = content(nullptr);
  if (!c) return found;
  const auto ids = c->importMasters.find(inImportSession.uuid());
  if (ids == c->importMasters.end()) return found;
  // The session's list may name ids that the masters map does not hold; those are passed over, so
  // the result can be shorter than the list.
  for (const auto& id : ids->second)
    if (const auto m = c->masters.find(id); m != c->masters.end()) found.push_back(m->second);
  return found;
}

std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> found;
  const auto c = content(nullptr);
  if (!c) return found;
  // Only masters with no import uuid at all count. One whose uuid matches no known session is not
  // returned here.
  for (const auto& [uuid, m] : c->masters)
    if (!m->importUuid()) found.push_back(m);
  return found;
}

// ---- Timeline ----------------------------------------------------------------------------------

std::vector<core::CountOnDate> NewApplePhotosCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> dates;
  if (!dbQueue()) return dates;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kTimeline, {}, [&](const Row& row) {
        const auto julian = optionalColumn<double>(row, "julian");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        // A row without a usable date or count is dropped, and so is an infinite or NaN date,
        // before it reaches the arithmetic below.
        if (!julian || !count || !std::isfinite(*julian)) return;
        // Turns a Julian day into Unix seconds. Day 2440587.5 is midnight UTC at the start of 1
        // January 1970, so 2440588.0 gives 0.5 * 86400 = 43200, noon of that day.
        const double unix = (*julian - 2440587.5) * 86400.0;
        // The range check has to come before the conversion; a date it rejects is left out
        // together with its count.
        if (metaDateHolds(unix)) dates.emplace_back(metaDateFromUnixSeconds(unix), *count);
      });
    });
  } catch (const std::exception& error) {
    throw CatalogError::cannotLoad("The timeline of the Apple Photos library '" + getCatalogURL() +
                                   "' cannot be read: " + error.what());
  }
  return dates;
}

// ---- Previews ----------------------------------------------------------------------------------

namespace {
// The error_code overload makes an unreadable or vanished path count as no file instead of
// throwing. An absent path is ruled out before it is dereferenced.
bool isFile(const std::optional<std::string>& path) {
  std::error_code error;
  return path && fs::is_regular_file(*path, error);
}
// The image type is judged by the file's extension alone; the file is not opened.
VersionPreview previewOf(const VersionDefinition& version, PreviewQuality quality, const std::string& path) {
  return VersionPreview(version.uuid(), quality, imageTypeFromFileExtension(pathExtension(path)), std::nullopt,
                        std::nullopt, path, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}
}  // namespace

// Lists the previews from smallest to largest, checking at the time of the call that each file
// exists. A version of another reader gives nullopt, while an empty list means that none of the
// files is on disk.
std::optional<std::vector<VersionPreview>> NewApplePhotosCatalogHelper::allPreviews(
    const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const NewApplePhotosVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  std::vector<VersionPreview> previews;
  if (isFile(version->miniThumbnailPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::miniSize, *version->miniThumbnailPath()));
  if (isFile(version->thumbnailPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::smallSize, *version->thumbnailPath()));
  if (isFile(version->previewPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::largeSize, *version->previewPath()));
  if (auto full = fullSizePreview(forVersion)) previews.push_back(std::move(*full));
  return previews;
}

std::optional<VersionPreview> NewApplePhotosCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const NewApplePhotosVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  // Only a render of the edit or the library's own full-size derivative: the original is the master.
  const auto full = version->fullSizePreviewPath();
  // The cheap comparisons come first and the disk is asked last. Without the master path check, an
  // unedited photo whose full-size path is its original would offer that original as a preview.
  if (!full || full == version->masterPath() || !isFile(full)) return std::nullopt;
  return previewOf(forVersion, PreviewQuality::fullSize, *full);
}

bool NewApplePhotosCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  const auto previews = allPreviews(forVersion);
  return previews && !previews->empty();
}

// ---- Keywords and faces ------------------------------------------------------------------------

std::optional<std::vector<CatalogKeyword>> NewApplePhotosCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  std::string asset;
  if (const auto* v = dynamic_cast<const VersionDefinition*>(forPhoto)) {
    asset = v->masterUuid();
  } else if (const auto* vv = dynamic_cast<const VideoVersionDefinition*>(forPhoto)) {
    asset = vv->masterUuid();
  } else {
    asset = forPhoto->uuid();
    // Keywords belong to the asset, not to the companion file, so "X_ALT" is looked up under the
    // uuid of its alternate master. Without such a link the uuid is used as it is.
    if (const auto* m = dynamic_cast<const MasterWithAlternate*>(forPhoto); m && asset.ends_with("_ALT"))
      asset = m->alternateMasterUuid().value_or(asset);
  }
  std::vector<std::int64_t> keywordIds;
  const auto* version = dynamic_cast<const VersionDefinition*>(forPhoto);
  // The keywords stored with a singly read version serve only while no content is loaded; this
  // spares a full read for one photo. Once there is content, it answers for such versions too.
  if (version && incrementalVersion(version->uuid()) && !hasContent()) {
    // A version read on its own: its keywords were read with it.
    std::lock_guard lock(incrementalMutex_);
    if (const auto ids = incrementalKeywordIds_.find(asset); ids != incrementalKeywordIds_.end())
      keywordIds = ids->second;
  } else {
    const auto c = content(nullptr);
    if (!c) return std::nullopt;
    if (!c->masters.count(asset) && !c->videos.count(asset)) return std::nullopt;
    if (const auto ids = c->keywordIds.find(asset); ids != c->keywordIds.end()) keywordIds = *ids->second;
  }
  std::vector<CatalogKeyword> found;
  // An id for which the keyword manager has no keyword is left out, so the result can be shorter
  // than the id list.
  for (const auto id : keywordIds)
    if (auto keyword = kwm_->keyword(id)) found.push_back(std::move(*keyword));
  // One person may have several detected faces in a photo. The set lets only the first of them
  // through, so the person's keyword is added once. People without a keyword id add nothing.
  std::set<std::string> people;
  if (const auto faces = detectedFaces_.find(asset); faces != detectedFaces_.end())
    for (const auto& face : faces->second)
      if (people.insert(face->faceUuid()).second)
        if (const auto id = personKeywordIds_.find(face->faceUuid()); id != personKeywordIds_.end())
          if (auto keyword = kwm_->keyword(id->second)) found.push_back(std::move(*keyword));
  return found;
}

std::vector<std::shared_ptr<NewApplePhotosFaceDefinition>> NewApplePhotosCatalogHelper::faces() {
  return valuesOf<std::shared_ptr<NewApplePhotosFaceDefinition>>(people_);
}
std::vector<FaceDefinitionPtr> NewApplePhotosCatalogHelper::people() { return valuesOf<FaceDefinitionPtr>(people_); }
std::shared_ptr<NewApplePhotosFaceDefinition> NewApplePhotosCatalogHelper::face(const std::string& forId) {
  const auto found = people_.find(forId);
  return found == people_.end() ? nullptr : found->second;
}
// With content, faces are kept only if their asset is a listed master or video; without content
// there is nothing to compare with, and all of them are returned.
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces() {
  std::vector<DetectedFacePtr> all;
  const auto c = content(nullptr);
  for (const auto& [asset, faces] : detectedFaces_) {
    // Faces on assets no family lists (hidden, trashed) stay with them.
    if (c && !c->masters.count(asset) && !c->videos.count(asset)) continue;
    all.insert(all.end(), faces.begin(), faces.end());
  }
  return all;
}
// Searches by the face's own uuid, not the person's. Each call builds the filtered list and walks
// through it, so it costs more than a map lookup.
DetectedFacePtr NewApplePhotosCatalogHelper::detectedFace(const std::string& withUuid) {
  for (const auto& face : detectedFaces())
    if (std::dynamic_pointer_cast<NewApplePhotosDetectedFace>(face)->uuid() == withUuid) return face;
  return nullptr;
}
// The id here is that of the person, which many detected faces can share; detectedFace() takes the
// uuid of a single face.
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces(const std::string& forId) {
  std::vector<DetectedFacePtr> found;
  for (const auto& face : detectedFaces())
    if (face->faceUuid() == forId) found.push_back(face);
  return found;
}
// Reads the faces directly by the master's uuid, so it needs no content and does not apply the
// filter for listed assets.
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces(const MasterDefinition& inMaster) {
  const auto found = detectedFaces_.find(inMaster.uuid());
  if (found == detectedFaces_.end()) return {};
  return {found->second.begin(), found->second.end()};
}
// Names each person once, in the order their faces first appear; a set would lose that order. The
// linear search suits the few faces of one photo.
std::vector<std::string> NewApplePhotosCatalogHelper::detectedFaceUuids(const MasterDefinition& inMaster) {
  std::vector<std::string> uuids;
  for (const auto& face : detectedFaces(inMaster))
    if (std::find(uuids.begin(), uuids.end(), face->faceUuid()) == uuids.end()) uuids.push_back(face->faceUuid());
  return uuids;
}

// ---- Volumes, identity, cloud ------------------------------------------------------------------

std::vector<FileVolumePtr> NewApplePhotosCatalogHelper::fileVolumes() { return valuesOf<FileVolumePtr>(fileVolumes_); }
// A volume of another reader, an unloaded database, a missing asset table and a failed query all
// give 0, so 0 does not prove that the volume is empty.
std::int64_t NewApplePhotosCatalogHelper::masterCount(const FileVolume& on) {
  const auto* volume = dynamic_cast<const NewApplePhotosFileVolume*>(&on);
  if (!volume || !dbQueue() || !schema_.hasAssetTable) return 0;
  try {
    return read([&](Database& db) {
      return db.fetchValue<std::int64_t>(q::kCountOfMastersOnVolume, {volume->modelId()}).value_or(0);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to count the masters on volume " + volume->name() +
                                           " for the Apple Photos catalog '" + getCatalogName() +
                                           "' : " + error.what());
    return 0;
  }
}
std::string NewApplePhotosCatalogHelper::catalogUUID() const { return catalogUUID_; }

std::int64_t NewApplePhotosCatalogHelper::cloudMasterCount() {
  if (!dbQueue()) return 0;
  try {
    return read([&](Database& db) -> std::int64_t {
      // The table need not exist in the library. Testing for it first makes its absence a plain 0
      // instead of a query error logged as severe.
      if (!db.hasTable("ZCLOUDMASTER")) return 0;
      return db.fetchValue<std::int64_t>(q::kCountOfMastersInCloud).value_or(0);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to determine if iCloud is used for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + error.what());
    return 0;
  }
}
// Judges by the presence of cloud masters, not by a setting, and runs the count each time. A
// failed count is 0 and so reads as no synchronization.
bool NewApplePhotosCatalogHelper::hasActiveCloudSynchronization() { return cloudMasterCount() > 0; }

}  // namespace tremoline::kit
