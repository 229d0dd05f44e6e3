#include "kit/conversion/loss_item_names.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/metadata/meta_container.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// The file name a photo or video was imported under, where the reader keeps a whole one: a library
// that keeps its files under uuids (Photos) names them so on disk, which nobody recognises in a report.
std::string importedName(const std::optional<std::string>& original, const std::optional<std::string>& file) {
  if (original && fs::path(*original).has_extension()) return fs::path(*original).filename().string();
  return file.value_or("");
}

// Whether the file is there and holds no capture time of its own.
bool withoutCaptureTime(const std::optional<std::string>& path) {
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) return false;
  MetaContainer file(*path);
  file._load();
  return !file.exif || !file.exif->captureDate();
}

std::string plainName(const MasterDefinition& master, const std::string& uuid) {
  auto name = importedName(master.originalFileName(), master.masterFileName());
  // A master without a file is known by the catalog's name of it.
  if (name.empty()) name = master.fileName().value_or("");
  return name.empty() ? uuid : name;
}

std::string plainName(const VideoMasterDefinition& video, const std::string& uuid) {
  auto name = importedName(video.originalFileName(), video.fileName());
  if (name.empty())
    if (const auto path = video.videoPath()) name = fs::path(*path).filename().string();
  return name.empty() ? uuid : name;
}

// The folders a file is in, the innermost first.
std::vector<std::string> foldersOf(const std::optional<std::string>& path) {
  std::vector<std::string> folders;
  if (!path) return folders;
  for (const auto& part : fs::path(*path).parent_path())
    if (!part.empty() && part != "/") folders.push_back(part.string());
  std::reverse(folders.begin(), folders.end());
  return folders;
}

// Photos and videos of one name (two "IMG_0001.jpg" of a takeout's year folders) get as many of
// their folders as tell them apart ("Photos from 2019/IMG_0001.jpg"), as the listing keys them by
// their paths; a unique name stays as it is. By master uuid, "video:" before a video's.
NamesakeNames namesakes(const ConversionCoordinator& coordinator) {
  struct Item {
    std::string key;
    std::vector<std::string> folders;
  };
  // Grouped by name first: only a name that several share needs their folders (a large catalog's
  // every path split into folders took most of the time and memory of this), and only one group's
  // at a time.
  // A photo's uuid is spelt only where its name is shared (the map's entries are made as they are read).
  struct Named {
    UuidKeyedMap<MasterDefinitionPtr>::const_iterator master;
    const std::string* videoUuid;
    const VideoMasterDefinition* video;
  };
  std::unordered_map<std::string, std::vector<Named>> byPlainName;
  const auto& masters = coordinator.masterPhotoUuids();
  for (auto it = masters.begin(); it != masters.end(); ++it)
    if (const auto& master = it.value()) byPlainName[plainName(*master, it.key())].push_back({it, nullptr, nullptr});
  for (const auto& [uuid, video] : coordinator.masterVideoUuids())
    if (video) byPlainName[plainName(*video, uuid)].push_back({{}, &uuid, video.get()});
  NamesakeNames::Builder names;
  std::vector<Item> items;
  for (const auto& group : byPlainName) {
    // Named, not bound: a lambda below takes the name, which a structured binding cannot give it.
    const std::string& name = group.first;
    const auto& named = group.second;
    if (named.size() < 2) continue;
    items.clear();
    for (const auto& one : named)
      items.push_back(one.video ? Item{"video:" + *one.videoUuid, foldersOf(one.video->videoPath())}
                                : Item{one.master.key(), foldersOf(one.master.value()->masterPath())});
    std::size_t deepest = 0;
    for (const auto& item : items) deepest = std::max(deepest, item.folders.size());
    const auto labelled = [&](const Item& item, std::size_t depth) {
      std::string label;
      for (std::size_t i = std::min(depth, item.folders.size()); i-- > 0;) label += item.folders[i] + "/";
      return label + name;
    };
    std::size_t depth = 1;
    for (; depth < deepest; ++depth) {
      std::set<std::string> seen;
      for (const auto& item : items) seen.insert(labelled(item, depth));
      if (seen.size() == items.size()) break;
    }
    for (const auto& item : items) names.add(UuidKey(item.key), labelled(item, depth));
  }
  return std::move(names).build();
}

std::string distinctName(const ConversionCoordinator* coordinator, const std::string& key, std::string name) {
  if (!coordinator) return name;
  const auto& names = coordinator->namesakeNames([coordinator] { return namesakes(*coordinator); });
  const auto found = names.find(key);
  return found ? std::string(*found) : name;
}

}  // namespace

std::string lossItemName(const MasterDefinition& master, const std::string& uuid,
                         const ConversionCoordinator* coordinator) {
  return distinctName(coordinator, uuid, plainName(master, uuid));
}

std::string lossItemName(const VideoMasterDefinition& video, const std::string& uuid,
                         const ConversionCoordinator* coordinator) {
  return distinctName(coordinator, "video:" + uuid, plainName(video, uuid));
}

std::string lossItemName(const VideoVersionDefinition& video, const std::string& uuid,
                         const ConversionCoordinator& coordinator) {
  const auto master = coordinator.masterVideoUuids().find(video.masterUuid());
  if (master != coordinator.masterVideoUuids().end() && master->second)
    return lossItemName(*master->second, video.masterUuid(), &coordinator);
  return video.masterPath() ? fs::path(*video.masterPath()).filename().string() : uuid;
}

std::string lossItemName(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  std::string name;
  if (const auto master = coordinator.master(version.masterUuid())) {
    name = importedName(master->originalFileName(), master->masterFileName());
    if (!name.empty()) name = distinctName(&coordinator, version.masterUuid(), name);
  }
  if (name.empty())
    if (auto path = version.masterPath()) name = path->substr(path->find_last_of('/') + 1);
  if (name.empty()) name = version.uuid();
  if (!version.isMasterVersion()) {
    if (auto own = version.versionName(); own && !own->empty()) name += " (" + *own + ")";
  }
  return name;
}

void findNamesakes(const ConversionCoordinator& coordinator) {
  coordinator.namesakeNames([&coordinator] { return namesakes(coordinator); });
}

// A stack as the report names it: by its photos, in its order (its uuid names nothing anyone knows).
CatalogObjectProxy stackLossItem(const StackDefinition& stack, const ConversionCoordinator& coordinator) {
  std::string name;
  for (const auto& uuid : stack.versionUuids()) {
    const auto found = coordinator.versionPhotoUuids().find(uuid);
    const bool known = found != coordinator.versionPhotoUuids().end() && found.value();
    name += (name.empty() ? "" : ", ") + (known ? lossItemName(*found.value(), coordinator) : uuid);
  }
  return CatalogObjectProxy::named(CatalogObjectProxy::Case::stack, name.empty() ? stack.uuid() : name);
}

// Whether the catalog holds a capture time of the version that its master's file does not: a tree
// without sidecars holds the files as they are.
bool withoutFileCaptureTime(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  if (!version.captureDate()) return false;
  const auto master = coordinator.masterPhotoUuids().find(version.masterUuid());
  return master != coordinator.masterPhotoUuids().end() && master.value() &&
         withoutCaptureTime(master.value()->masterPath());
}

bool withoutFileCaptureTime(const VideoMasterDefinition& video) {
  return video.captureDate() && withoutCaptureTime(video.videoPath());
}

bool fileWithoutCaptureTime(const std::optional<std::string>& path) { return withoutCaptureTime(path); }

}  // namespace tremoline::kit
