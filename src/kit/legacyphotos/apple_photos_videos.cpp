#include "kit/legacyphotos/apple_photos_videos.h"

#include <filesystem>

#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/legacyphotos/apple_photos_queries.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

VideoType formatOf(const std::optional<std::string>& path) {
  if (!path) return VideoType::Unknown;
  const auto extension = std::filesystem::path(*path).extension().string();
  if (extension.size() < 2) return VideoType::Unknown;
  return videoTypeFromFileExtension(extension.substr(1));
}

}  // namespace

ApplePhotosVideoMasterDefinition::ApplePhotosVideoMasterDefinition(
    std::shared_ptr<const ApplePhotosMasterDefinition> master)
    : master_(std::move(master)), videoFormat_(formatOf(master_->imagePath)) {}

std::string ApplePhotosVideoMasterDefinition::description() const {
  return "ApplePhotos Video '" + master_->name.value_or("nil") + "' : format=" + rawValue(videoFormat_) +
         " uuid=" + master_->uuid();
}

std::optional<Date> ApplePhotosVideoMasterDefinition::captureDate() const {
  if (shownVersion_ && shownVersion_->captureDate()) return shownVersion_->captureDate();
  return master_->captureDate();
}

std::optional<int> ApplePhotosVideoMasterDefinition::captureDateOffset() const {
  if (shownVersion_ && shownVersion_->captureDate()) return shownVersion_->captureDateOffset();
  return master_->captureDateOffset();
}

std::string ApplePhotosVideoMasterDefinition::digest() const {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view("PhotosVideoDigest" + uuid()));
}

ApplePhotosVideoVersionDefinition::ApplePhotosVideoVersionDefinition(
    std::shared_ptr<const ApplePhotosVersionDefinition> version,
    std::shared_ptr<const ApplePhotosVideoMasterDefinition> video)
    : version_(std::move(version)), video_(std::move(video)) {}

std::string ApplePhotosVideoVersionDefinition::description() const {
  return "ApplePhotos Video Version-" + std::to_string(version_->versionNumber()) + " " +
         version_->versionName().value_or("");
}

// ---- The reader's videos ----------------------------------------------------------------------

namespace {

// Whether `path` is `folder` or lies below it (component-wise).
bool isBelow(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || (!folder.empty() && folder.back() == '/');
}

}  // namespace

std::vector<VideoMasterDefinitionPtr> ApplePhotosCatalogHelper::videos(CancellationToken) {
  buildVideoVersions();
  return {videoOrder_.begin(), videoOrder_.end()};
}

std::set<std::string> ApplePhotosCatalogHelper::videoIds() {
  return allStrings(legacy_photos_detail::kVideoIdsQuery, "uuid");
}

VideoMasterDefinitionPtr ApplePhotosCatalogHelper::video(const std::string& forId) {
  buildVideoVersions();
  const auto it = videoMap_.find(forId);
  return it == videoMap_.end() ? nullptr : it->second;
}

std::vector<std::string> ApplePhotosCatalogHelper::videoFolders() {
  buildMasters();
  std::set<std::string> folders;
  for (const auto& video : videoOrder_) {
    if (video->fileIsReference() && video->videoPath()) {
      folders.insert(std::filesystem::path(*video->videoPath()).parent_path().string());
    }
  }
  return {folders.begin(), folders.end()};
}

std::optional<std::vector<std::string>> ApplePhotosCatalogHelper::videoFolders(const std::string& inFolder) {
  std::vector<std::string> out;
  for (const auto& folder : videoFolders()) {
    if (isBelow(folder, inFolder)) out.push_back(folder);
  }
  return out;
}

std::vector<MasterRootFolder> ApplePhotosCatalogHelper::videoRootFolders() {
  std::vector<MasterRootFolder> roots;
  for (const auto& folder : videoFolders()) {
    // Sorted: a folder below an earlier root belongs to that root.
    if (!roots.empty() && isBelow(folder, roots.back().path)) continue;
    roots.push_back(MasterRootFolder{folder});
  }
  return roots;
}

std::optional<MasterRootFolder> ApplePhotosCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  for (const auto& root : videoRootFolders()) {
    if (isBelow(forVideoPath, root.path)) return root;
  }
  return std::nullopt;
}

void ApplePhotosCatalogHelper::buildVideoVersions() {
  if (videoVersionMap_) return;
  buildMasters();
  if (!dbQueue()) return;
  videoVersionMap_.emplace();
  videoVersionsForVideo_.clear();
  videoVersionOrder_.clear();
  for (const auto& video : videoOrder_) {
    const auto& byMaster = versionsMap();
    const auto it = byMaster.find(video->uuid());
    if (it == byMaster.end()) continue;
    std::shared_ptr<const ApplePhotosVersionDefinition> shown;
    for (const auto& version : it->second) {
      if (!shown || version->versionNumber() < shown->versionNumber()) shown = version;
    }
    if (shown) video->setShownVersion(shown);
    for (const auto& version : it->second) {
      auto videoVersion = std::make_shared<ApplePhotosVideoVersionDefinition>(version, video);
      (*videoVersionMap_)[version->uuid()] = videoVersion;
      videoVersionsForVideo_[video->uuid()].push_back(videoVersion);
      videoVersionOrder_.push_back(std::move(videoVersion));
    }
  }
}

std::set<std::string> ApplePhotosCatalogHelper::videoVersionIds() {
  return allStrings(legacy_photos_detail::kVideoVersionIdsQuery, "uuid");
}

std::vector<VideoVersionDefinitionPtr> ApplePhotosCatalogHelper::videoVersions(CancellationToken) {
  buildVideoVersions();
  return {videoVersionOrder_.begin(), videoVersionOrder_.end()};
}

std::optional<std::vector<VideoVersionDefinitionPtr>> ApplePhotosCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  buildVideoVersions();
  const auto it = videoVersionsForVideo_.find(forVideo.uuid());
  if (it == videoVersionsForVideo_.end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VideoVersionDefinitionPtr ApplePhotosCatalogHelper::videoVersion(const std::string& forId) {
  buildVideoVersions();
  if (!videoVersionMap_) return nullptr;
  const auto it = videoVersionMap_->find(forId);
  return it == videoVersionMap_->end() ? nullptr : it->second;
}

}  // namespace tremoline::kit
