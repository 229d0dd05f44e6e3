#include "kit/conversion/loss_item_names.h"

#include <filesystem>
#include <set>
#include <system_error>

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

}  // namespace

std::string lossItemName(const MasterDefinition& master, const std::string& uuid) {
  const auto name = importedName(master.originalFileName(), master.masterFileName());
  return name.empty() ? uuid : name;
}

std::string lossItemName(const VideoMasterDefinition& video, const std::string& uuid) {
  auto name = importedName(video.originalFileName(), video.fileName());
  if (name.empty())
    if (const auto path = video.videoPath()) name = fs::path(*path).filename().string();
  return name.empty() ? uuid : name;
}

std::string lossItemName(const VideoVersionDefinition& video, const std::string& uuid,
                         const ConversionCoordinator& coordinator) {
  const auto master = coordinator.masterVideoUuids().find(video.masterUuid());
  if (master != coordinator.masterVideoUuids().end() && master->second)
    return lossItemName(*master->second, video.masterUuid());
  return video.masterPath() ? fs::path(*video.masterPath()).filename().string() : uuid;
}

std::string lossItemName(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  std::string name;
  if (const auto master = coordinator.master(version.masterUuid()))
    name = importedName(master->originalFileName(), master->masterFileName());
  if (name.empty())
    if (auto path = version.masterPath()) name = path->substr(path->find_last_of('/') + 1);
  if (name.empty()) name = version.uuid();
  if (!version.isMasterVersion()) {
    if (auto own = version.versionName(); own && !own->empty()) name += " (" + *own + ")";
  }
  return name;
}

// A stack as the report names it: by its photos, in its order (its uuid names nothing anyone knows).
CatalogObjectProxy stackLossItem(const StackDefinition& stack, const ConversionCoordinator& coordinator) {
  std::string name;
  for (const auto& uuid : stack.versionUuids()) {
    const auto found = coordinator.versionPhotoUuids().find(uuid);
    const bool known = found != coordinator.versionPhotoUuids().end() && found->second;
    name += (name.empty() ? "" : ", ") + (known ? lossItemName(*found->second, coordinator) : uuid);
  }
  return CatalogObjectProxy::named(CatalogObjectProxy::Case::stack, name.empty() ? stack.uuid() : name);
}

// Whether the catalog holds a capture time of the version that its master's file does not: a tree
// without sidecars holds the files as they are.
bool withoutFileCaptureTime(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  if (!version.captureDate()) return false;
  const auto master = coordinator.masterPhotoUuids().find(version.masterUuid());
  return master != coordinator.masterPhotoUuids().end() && master->second &&
         withoutCaptureTime(master->second->masterPath());
}

bool withoutFileCaptureTime(const VideoMasterDefinition& video) {
  return video.captureDate() && withoutCaptureTime(video.videoPath());
}

}  // namespace tremoline::kit
