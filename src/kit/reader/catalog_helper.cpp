/*
 * Fills a preparation coordinator with everything a catalog reader can supply, and gives readers
 * default lookups built on their own list and id methods. Preparation discovers a reader's
 * abilities by dynamic_cast to the Has... interfaces, then reads and registers masters, versions,
 * videos and video versions in that order, checking for cancellation around each stage. The
 * lookups keep no state here: each call asks the reader again, skips null entries and filters the
 * rest. They report "nothing found" as an empty container, a null pointer or an empty optional,
 * and some use the last two to tell an absent list from an empty one.
 */
#include "kit/reader/catalog_helper.h"

#include <algorithm>
#include <filesystem>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/model_log.h"
#include "kit/reader/catalog_sidecar.h"
#include "kit/reader/reader_preparation.h"
#include "platform/resources/string_table.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {

namespace {

// Cuts at the last dot only, so "a.tar.gz" becomes "a.tar". A name whose only dot comes first,
// such as ".hidden", is returned whole instead of becoming empty.
std::string withoutExtension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// An absent candidate matches nothing, not even an empty wanted name. When extensions are ignored
// both sides are stripped, so "IMG_1.CR2" matches "IMG_1.JPG" as well as plain "IMG_1". The
// comparison is case-sensitive either way.
bool namesMatch(const std::optional<std::string>& candidate, const std::string& wanted, bool ignoringExtension) {
  if (!candidate) return false;
  if (!ignoringExtension) return *candidate == wanted;
  return withoutExtension(*candidate) == withoutExtension(wanted);
}

std::string lastComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// ---- Sidecar ----

std::optional<std::string> CatalogHelper::sidecarPath() {
  // A database catalog keeps its sidecar in the folder of the main database: "/lib/db/main.db"
  // gives "/lib/db/.catalog.uuid". Without a main database there is no folder to derive it from,
  // so the result is empty.
  if (auto* database = dynamic_cast<DatabaseCatalogHelper*>(this)) {
    auto main = database->mainDatabaseUrl();
    if (!main) return std::nullopt;
    return (std::filesystem::path(*main).parent_path() / ".catalog.uuid").string();
  }
  // Trailing slashes must go before the suffix is appended, so that "/photos/lib/" gives
  // "/photos/lib.catalog.uuid", beside the catalog, and not a file inside it. The size test leaves
  // a lone "/" intact and keeps back() away from an empty string.
  std::string catalog = getCatalogURL();
  while (catalog.size() > 1 && catalog.back() == '/') catalog.pop_back();
  return catalog + ".catalog.uuid";
}

// Both the sidecar path and the catalog URL go into the lookup. An empty result can mean that no
// path could be derived, in which case the lookup is not even tried.
std::optional<std::string> CatalogHelper::getSidecarUUID() {
  auto path = sidecarPath();
  if (!path) return std::nullopt;
  return sidecarUUID(*path, getCatalogURL());
}

// ---- Preparation ----

namespace {

struct PrepareStep {
  const char* progressKey;
  double fraction;
  const char* cancellationDetail;
};

// Acknowledges a cancellation. The completion handler is called while the flag is still set; the
// flag is cleared afterwards, so the old request does not stop the next preparation at its first
// check.
void resetCancellation(PreparationCoordinator& coordinator) {
  coordinator.callCancelCompletionHandler();
  coordinator.setCancelled(false);
}

}  // namespace

// Runs synchronously and returns true only when all stages that apply have finished. Progress goes
// to the observable at fixed fractions, 0.0 at the start and up to 0.9 for video versions; an
// empty observable is allowed. A stage the reader does not support sends no progress, so the
// fractions may jump, for example from 0.05 straight to 0.8.
bool CatalogHelper::rxPrepare(PreparationCoordinator& coordinator,
                              const std::function<void(const CatalogReadingProgress&)>& observable) {
  auto send = [&observable](const char* key, double fraction) {
    if (observable) observable(CatalogReadingProgress{platform::localized(key), fraction});
  };
  send("Converter.StartingExport", 0.0);
  // A request made before the start is acknowledged here and answered with false, before any
  // reading begins.
  if (coordinator.isCancelled()) {
    resetCancellation(coordinator);
    return false;
  }
  auto& signposts = KespCatalogKitModule::signpostLog();
  platform::signpostEvent(signposts, "Prepare");
  // Masters are the one ability that is required. Versions, videos and video versions are
  // optional, and their absence does not fail the preparation.
  auto* masters = dynamic_cast<HasMasters*>(this);
  if (masters == nullptr) return false;
  // The id is derived from this reader and shared by the begin and end calls, which is how the
  // signpost log pairs them into intervals.
  const platform::_OSSignpostID interval(signposts, this);
  // Each family's read is marked by an event and a scanning interval, its registration by another.
  auto scanning = [&](std::string_view event, std::string_view name, auto&& read) {
    platform::signpostEvent(signposts, event);
    platform::signpostBegin(signposts, name, interval);
    auto list = read();
    platform::signpostEnd(signposts, name, interval);
    return list;
  };
  // Null entries are dropped here, which is why the add callbacks below can dereference their
  // argument without a test.
  auto registering = [&](std::string_view name, const auto& list, auto&& add) {
    platform::signpostBegin(signposts, name, interval);
    for (const auto& object : list) {
      if (object) add(object);
    }
    platform::signpostEnd(signposts, name, interval);
  };
  constexpr std::string_view kFunction = "rxPrepare(withCoordinator:observable:)";

  // The stages run in order on this thread; a failure ends the chain and the answer is false. The
  // reader is kept alive for the whole call, so it cannot vanish between two stages.
  auto keepAlive = weak_from_this().lock();
  // Turns a cancellation noticed after a read into an exception, so the list that was just read is
  // not registered and the later stages are skipped.
  auto afterRead = [&coordinator](const char* detail) {
    if (coordinator.isCancelled()) throw CoreError::operationCancelledByUser(detail);
  };
  // Runs before every registration, including stages whose read was skipped, so a request arriving
  // between stages is still noticed. It acknowledges the request first, because the throw leaves
  // the chain at once.
  auto beforeRegistering = [&]() {
    if (coordinator.isCancelled()) {
      resetCancellation(coordinator);
      throw CoreError::operationCancelledByUser("Preparation was cancelled");
    }
  };
  try {
    send("Converter.ReadingAllMasters", 0.05);
    auto masterList =
        scanning("Reading all masters", "Scanning all masters", [&] { return masters->masters(&coordinator); });
    afterRead("Masters building was cancelled");
    beforeRegistering();
    // The coordinator is told how many masters to expect before the first one arrives; versions
    // are announced separately once their list is known. The size includes null entries, so it is
    // an upper bound on what gets registered.
    coordinator.willRegisterPhotos(masterList.size(), 0);
    registering("Registering all masters", masterList,
                [&](const auto& master) { coordinator.registerMasterPhoto(master->uuid(), master); });

    // Declared outside the branch so that it stays empty when versions are left to the parts or
    // the reader has none. The steps below then run unchanged, announcing zero and registering
    // nothing.
    std::vector<VersionDefinitionPtr> versionList;
    // Versions made a part at a time are not all made here: the run knows them from the facts.
    auto* versions = coordinator.leavesVersionsToParts() ? nullptr : dynamic_cast<HasVersions*>(this);
    if (versions) {
      send("Converter.ReadingAllVersions", 0.4);
      versionList =
          scanning("Reading all versions", "Scanning all versions", [&] { return versions->versions(&coordinator); });
      afterRead("Versions building was cancelled");
    }
    beforeRegistering();
    coordinator.willRegisterPhotos(0, versionList.size());
    registering("Registering all versions", versionList,
                [&](const auto& version) { coordinator.registerVersionPhoto(version->uuid(), version); });

    std::vector<VideoMasterDefinitionPtr> videoList;
    if (auto* videos = dynamic_cast<HasVideos*>(this)) {
      send("Converter.ReadingAllVideos", 0.8);
      videoList = scanning("Reading all videos", "Scanning all videos", [&] { return videos->videos(&coordinator); });
      afterRead("Videos building was cancelled");
    }
    beforeRegistering();
    registering("Registering all videos", videoList,
                [&](const auto& video) { coordinator.registerMasterVideo(video->uuid(), video); });

    std::vector<VideoVersionDefinitionPtr> videoVersionList;
    if (auto* videoVersions = dynamic_cast<HasVideoVersions*>(this)) {
      send("Converter.ReadingAllVideoVersions", 0.9);
      videoVersionList = scanning("Reading all videos versions", "Scanning all videos versions",
                                  [&] { return videoVersions->videoVersions(&coordinator); });
      afterRead("Video Versions building was cancelled");
    }
    beforeRegistering();
    registering("Registering all videos versions", videoVersionList, [&](const auto& videoVersion) {
      coordinator.registerVersionVideo(videoVersion->uuid(), videoVersion);
    });
  } catch (const KitError& error) {
    // Only KitError ends up here; other exception types pass on to the caller. Objects registered
    // by earlier stages are not withdrawn, so false does not mean that the coordinator is empty.
    KespCatalogKitModule::log(
        platform::LogLevel::error,
        [&] { return "The coordinator failed to prepare the data because of error: " + error.localizedDescription(); },
        {kFunction, __FILE__, __LINE__});
    return false;
  }
  KespCatalogKitModule::log(platform::LogLevel::debug,
                            [] { return std::string("CatalogHelper [RX] prepared with flag : true"); },
                            {kFunction, __FILE__, __LINE__});
  KespCatalogKitModule::log(platform::LogLevel::info,
                            [] { return std::string("The coordinator completed the preparation"); },
                            {kFunction, __FILE__, __LINE__});
  return true;
}

// ---- HasMasters ----

std::vector<std::string> HasMasters::missingMasterRootFolders(bool checkingVolumes) {
  // A root that exists but is not a directory counts as missing. The error_code overload keeps a
  // failed status query from throwing; such a root is treated as not existing.
  std::vector<std::string> missing;
  for (const auto& root : currentMasterRootFolders()) {
    std::error_code ec;
    auto status = std::filesystem::status(root.path, ec);
    bool exists = !ec && std::filesystem::exists(status);
    if (exists) {
      if (!std::filesystem::is_directory(status)) missing.push_back(root.path);
      continue;
    }
    if (!checkingVolumes) {
      missing.push_back(root.path);
      continue;
    }
    // With volume checking on, an absent root is reported only if no volume is found for it or its
    // volume is online. A folder on an unplugged disk is therefore left out, while one deleted
    // from a connected disk is listed.
    auto volume = CatalogVolume::fromURL(root.path, true);
    if (!volume || volume->isOnline()) missing.push_back(root.path);
  }
  return missing;
}

std::vector<MasterDefinitionPtr> HasMasters::mastersNamed(const std::string& name, bool ignoringExtension) {
  std::vector<MasterDefinitionPtr> out;
  for (const auto& master : masters(nullptr)) {
    if (master && namesMatch(master->fileName(), name, ignoringExtension)) out.push_back(master);
  }
  return out;
}

// ---- HasVersions ----

std::optional<std::vector<VersionDefinitionPtr>> HasVersions::versionsOfMastersNamed(const std::string& masterName,
                                                                                     const std::string& versionName,
                                                                                     bool ignoringExtension) {
  // An empty optional means that no master matched; an empty vector means that masters matched but
  // none had a version of that name. The extension option applies to the master name only, and
  // version names must be equal.
  auto found = mastersNamed(masterName, ignoringExtension);
  if (found.empty()) return std::nullopt;
  std::vector<VersionDefinitionPtr> out;
  for (const auto& master : found) {
    auto list = versions(*master);
    if (!list) continue;
    for (const auto& version : *list) {
      if (version && version->versionName() == versionName) out.push_back(version);
    }
  }
  return out;
}

// Keeps the difference between no version list (empty optional) and a list without usable entries
// (empty set).
std::optional<std::set<std::string>> HasVersions::versionIds(const MasterDefinition& forMaster) {
  auto list = versions(forMaster);
  if (!list) return std::nullopt;
  std::set<std::string> ids;
  for (const auto& version : *list) {
    if (version) ids.insert(version->uuid());
  }
  return ids;
}

// Returns the first version flagged as master in list order, so any further flagged ones are
// ignored. Null covers both a missing list and a list without such a version.
VersionDefinitionPtr HasVersions::masterVersion(const MasterDefinition& forMaster) {
  auto list = versions(forMaster);
  if (!list) return nullptr;
  for (const auto& version : *list) {
    if (version && version->isMasterVersion()) return version;
  }
  return nullptr;
}

// Fetches the version list once per master, so the cost grows with the catalog. Masters without a
// master version add nothing.
std::set<std::string> HasVersions::masterVersionIds() {
  std::set<std::string> ids;
  for (const auto& master : masters(nullptr)) {
    if (!master) continue;
    if (auto version = masterVersion(*master)) ids.insert(version->uuid());
  }
  return ids;
}

// Follows the order of the stack's ids and drops those that no longer resolve, so the result can
// be shorter than the stack.
std::vector<VersionDefinitionPtr> HasVersions::versions(const StackDefinition& inStack) {
  std::vector<VersionDefinitionPtr> out;
  for (const auto& id : inStack.versionUuids()) {
    if (auto found = version(id)) out.push_back(found);
  }
  return out;
}

namespace {

// Shared filter for the three selections below. A missing list becomes an empty result here, and
// the predicate only ever sees a non-null version.
template <class Keep>
std::vector<VersionDefinitionPtr> selectVersions(HasVersions& reader, const MasterDefinition& master, Keep keep) {
  std::vector<VersionDefinitionPtr> out;
  auto list = reader.versions(master);
  if (!list) return out;
  for (const auto& version : *list) {
    if (version && keep(*version)) out.push_back(version);
  }
  return out;
}

}  // namespace

// Requires default geometry as well as default local corrections, so a version with only a
// geometry change is left out too. A version without an adjustment stack counts as unedited.
std::vector<VersionDefinitionPtr> HasVersions::versionsWithoutLocalEdits(const MasterDefinition& forMaster) {
  return selectVersions(*this, forMaster, [](const VersionDefinition& version) {
    auto stack = version.adjustments();
    return !stack || (!stack->hasNonDefaultGeometry() && !stack->hasNonDefaultLocalCorrections());
  });
}

// Looser than versionsWithoutLocalEdits: a version with local corrections but default geometry is
// kept here and rejected there.
std::vector<VersionDefinitionPtr> HasVersions::versionsWithoutGeometryChange(const MasterDefinition& forMaster) {
  return selectVersions(*this, forMaster, [](const VersionDefinition& version) {
    auto stack = version.adjustments();
    return !stack || !stack->hasNonDefaultGeometry();
  });
}

// One recorded path of any kind is enough. Whether the file is present on disk is not checked
// here.
std::vector<VersionDefinitionPtr> HasVersions::versionsWithPreviewFiles(const MasterDefinition& forMaster) {
  return selectVersions(*this, forMaster, [](const VersionDefinition& version) {
    return version.previewPath() || version.thumbnailPath() || version.miniThumbnailPath() ||
           version.fullSizePreviewPath() || version.pyramidPreviewPath();
  });
}

// ---- HasVideos ----

FilesSize HasVideos::videoFilesSize() {
  FilesSize size;
  for (const auto& video : videos(nullptr)) {
    if (!video) continue;
    // An unknown size counts as zero, so the totals are a lower bound: managed videos of 50 bytes,
    // 30 bytes and unknown size add up to 80.
    auto bytes = video->fileSize().value_or(0);
    if (video->fileIsReference()) {
      size.referenced += bytes;
    } else {
      size.managed += bytes;
    }
  }
  return size;
}

std::vector<VideoMasterDefinitionPtr> HasVideos::videosWithFileName(const std::string& fileName,
                                                                    bool ignoringExtension) {
  std::vector<VideoMasterDefinitionPtr> out;
  for (const auto& video : videos(nullptr)) {
    if (!video) continue;
    auto path = video->videoPath();
    std::optional<std::string> name;
    // Only the last path component is compared, so videos in different folders with the same file
    // name all match. A video without a path keeps an empty name and never matches.
    if (path) name = lastComponent(*path);
    if (namesMatch(name, fileName, ignoringExtension)) out.push_back(video);
  }
  return out;
}

// Compares the video's own name exactly; videosWithFileName goes by the file on disk instead.
std::vector<VideoMasterDefinitionPtr> HasVideos::videosNamed(const std::string& name) {
  std::vector<VideoMasterDefinitionPtr> out;
  for (const auto& video : videos(nullptr)) {
    if (video && video->name() == name) out.push_back(video);
  }
  return out;
}

// Same rule as masterVersion for photos: the first flagged entry wins, and null stands for no list
// or no match.
VideoVersionDefinitionPtr HasVideoVersions::masterVideoVersion(const VideoMasterDefinition& forVideo) {
  auto list = videoVersions(forVideo);
  if (!list) return nullptr;
  for (const auto& version : *list) {
    if (version && version->isMasterVersion()) return version;
  }
  return nullptr;
}

// ---- Structure ----

std::set<std::string> HasAlbums::rootAlbumIds() {
  std::set<std::string> ids;
  for (const auto& id : albumIds()) {
    if (isRootAlbum(id) == true) ids.insert(id);
  }
  return ids;
}

// Names need not be unique, so every album with an equal name is returned, in the reader's order.
std::vector<AlbumDefinitionPtr> HasAlbums::albumsNamed(const std::string& name) {
  std::vector<AlbumDefinitionPtr> out;
  for (const auto& album : albums()) {
    if (album && album->name() == name) out.push_back(album);
  }
  return out;
}

std::vector<ProjectDefinitionPtr> HasProjects::projectsNamed(const std::string& name) {
  std::vector<ProjectDefinitionPtr> out;
  for (const auto& project : projects()) {
    if (project && project->name() == name) out.push_back(project);
  }
  return out;
}

// Resolves each id separately and leaves out those without a folder, so the result may be shorter
// than the id list.
std::vector<OrganizationFolderPtr> HasOrganizationFolders::organizationFolders() {
  std::vector<OrganizationFolderPtr> out;
  for (const auto& id : folderIds()) {
    if (auto found = folder(id)) out.push_back(found);
  }
  return out;
}

std::vector<OrganizationFolderPtr> HasOrganizationFolders::foldersNamed(const std::string& name) {
  std::vector<OrganizationFolderPtr> out;
  for (const auto& id : folderIds()) {
    auto found = folder(id);
    if (found && found->name() == name) out.push_back(found);
  }
  return out;
}

}  // namespace tremoline::kit
