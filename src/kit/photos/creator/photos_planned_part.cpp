#include "kit/photos/creator/photos_planned_part.h"

#include <algorithm>
#include <cstring>

namespace tremoline::kit {
namespace {

// One phase's tasks of a part, made when the run reaches them; the part goes once both are made.
class DeferredPartTasks final : public DeferredCoordinatorTasks {
 public:
  enum class Phase { files, resources };
  DeferredPartTasks(std::shared_ptr<const PhotosPlannedPart> part, Phase phase)
      : part_(std::move(part)), phase_(phase) {}
  std::size_t taskCount() const override {
    if (!part_) return 0;
    return phase_ == Phase::files ? part_->fileTaskCount() : part_->assetCount();
  }
  std::vector<std::shared_ptr<CoordinatorTask>> makeTasks() override {
    const auto part = std::exchange(part_, nullptr);
    if (!part) return {};
    return phase_ == Phase::files ? part->fileTasks() : part->resourceTasks();
  }

 private:
  std::shared_ptr<const PhotosPlannedPart> part_;
  Phase phase_;
};

template <class Value>
const Value* foundAt(const std::vector<std::pair<std::size_t, Value>>& list, std::size_t asset) {
  const auto found = std::lower_bound(list.begin(), list.end(), asset,
                                      [](const auto& entry, std::size_t at) { return entry.first < at; });
  return found != list.end() && found->first == asset ? &found->second : nullptr;
}

}  // namespace

void PhotosPlannedPart::addCopy(std::shared_ptr<FileBasedCoordinatorTask> copy) {
  if (copy) copies_.emplace_back(assets_.size(), std::move(copy));
}

std::optional<std::uint8_t> PhotosPlannedPart::folderOf(const PhotosFilePath& path, const std::string& uuid,
                                                        const char* suffix) {
  const auto& folder = path.folder();
  if (!folder || uuid.size() != 36 || path.name().size() != 36 + std::strlen(suffix) ||
      path.name().compare(0, 36, uuid) != 0 || path.name().compare(36, std::string::npos, suffix) != 0)
    return std::nullopt;
  // A part's files lie in a few folders, by the first letter of their asset.
  for (std::size_t i = 0; i < folders_.size(); ++i)
    if (folders_[i] == folder) return static_cast<std::uint8_t>(i);
  if (folders_.size() >= kNoFolder) return std::nullopt;
  folders_.push_back(folder);
  return static_cast<std::uint8_t>(folders_.size() - 1);
}

void PhotosPlannedPart::addAsset(VersionDefinitionPtr version, const PhotosEdit& edit, const std::string& assetUuid,
                                 const PhotosFilePath& thumbnail, const std::optional<PhotosFilePath>& plist,
                                 std::string countedCopy, std::optional<AdjustmentConversionQuality> album) {
  const std::size_t at = assets_.size();
  Asset& asset = assets_.emplace_back();
  asset.version = std::move(version);
  asset.carried = edit.carried;
  asset.hasShownSize = edit.shownSize.has_value();
  if (edit.shownSize) shownSizes_.emplace_back(at, *edit.shownSize);
  asset.changesGeometry = edit.changesGeometry;
  asset.flip = static_cast<std::uint8_t>(edit.flip);
  if (album) asset.album = static_cast<std::int8_t>(rawValue(*album));
  asset.uuid = assetUuid;
  if (const auto folder = folderOf(thumbnail, assetUuid, kThumbnailSuffix))
    asset.thumbnailFolder = *folder;
  else
    otherThumbnails_.emplace_back(at, thumbnail);
  if (plist) {
    asset.hasPlist = true;
    if (const auto folder = folderOf(*plist, assetUuid, kPlistSuffix))
      asset.plistFolder = *folder;
    else
      otherPlists_.emplace_back(at, *plist);
  }
  if (!countedCopy.empty()) countedCopies_.emplace_back(at, std::move(countedCopy));
}

void PhotosPlannedPart::addAlbumMembers(AdjustmentConversionQuality album, std::vector<PackedUuidText>& members) const {
  const auto wanted = static_cast<std::int8_t>(rawValue(album));
  for (const auto& asset : assets_)
    if (asset.album == wanted && asset.version) members.emplace_back(asset.version->uuid());
}

std::size_t PhotosPlannedPart::fileTaskCount() const {
  std::size_t count = copies_.size() + assets_.size() + (afterFiles_ ? 1 : 0);
  for (const auto& asset : assets_) count += asset.hasPlist ? 1 : 0;
  return count;
}

PhotosFilePath PhotosPlannedPart::pathOf(std::size_t asset, std::uint8_t folder, const char* suffix, bool plist) const {
  if (folder == kNoFolder) {
    const auto* other = foundAt(plist ? otherPlists_ : otherThumbnails_, asset);
    return other ? *other : PhotosFilePath(std::string());
  }
  return PhotosFilePath(folders_[folder], assets_[asset].uuid.text() + suffix);
}

// Every field of the edit is kept apart in `Asset`: a field added to it must be kept there too, or
// the later phases would silently go without it.
static_assert(sizeof(PhotosEdit) == 48, "PhotosPlannedPart::Asset keeps each field of PhotosEdit");

PhotosEdit PhotosPlannedPart::editOf(std::size_t at) const {
  const auto& asset = assets_[at];
  PhotosEdit made;
  made.carried = asset.carried;
  if (asset.hasShownSize)
    if (const auto* size = foundAt(shownSizes_, at)) made.shownSize = *size;
  made.changesGeometry = asset.changesGeometry;
  made.flip = static_cast<FlipType>(asset.flip);
  return made;
}

std::vector<std::pair<std::shared_ptr<ConcurrentCoordinatorTask>, std::shared_ptr<CoordinatorTask>>>
PhotosPlannedPart::rowTasks() const {
  std::vector<std::pair<std::shared_ptr<ConcurrentCoordinatorTask>, std::shared_ptr<CoordinatorTask>>> tasks;
  tasks.reserve(assets_.size());
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    const auto& asset = assets_[i];
    auto preparation = std::make_shared<NewApplePhotosAssetPreparationTask>(asset.version, nullptr);
    preparation->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    auto row = std::make_shared<NewApplePhotosMasterAndVersionTask>(asset.version, nullptr, embedMediaInLibrary_);
    row->setPreparation(preparation);
    if (const auto* copy = foundAt(countedCopies_, i)) row->setCountedCopy(*copy);
    tasks.emplace_back(std::move(preparation), std::move(row));
  }
  return tasks;
}

std::vector<std::shared_ptr<CoordinatorTask>> PhotosPlannedPart::fileTasks() const {
  std::vector<std::shared_ptr<CoordinatorTask>> tasks;
  tasks.reserve(fileTaskCount());
  auto copy = copies_.begin();
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    for (; copy != copies_.end() && copy->first == i; ++copy) tasks.push_back(copy->second);
    const auto& asset = assets_[i];
    auto preview = std::make_shared<NewApplePhotosCopyPreviewTask>(
        asset.version, pathOf(i, asset.thumbnailFolder, kThumbnailSuffix, false));
    preview->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    tasks.push_back(std::move(preview));
    if (asset.hasPlist)
      tasks.push_back(std::make_shared<NewApplePhotosPlistFileTask>(asset.version,
                                                                    pathOf(i, asset.plistFolder, kPlistSuffix, true)));
  }
  for (; copy != copies_.end(); ++copy) tasks.push_back(copy->second);
  if (afterFiles_) tasks.push_back(afterFiles_);
  return tasks;
}

std::vector<std::shared_ptr<CoordinatorTask>> PhotosPlannedPart::resourceTasks() const {
  std::vector<std::shared_ptr<CoordinatorTask>> tasks;
  tasks.reserve(assets_.size());
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    auto resources =
        std::make_shared<NewApplePhotosInternalResAndBookmarkTask>(assets_[i].version, nullptr, !embedMediaInLibrary_);
    resources->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    tasks.push_back(std::move(resources));
  }
  return tasks;
}

std::shared_ptr<DeferredCoordinatorTasks> PhotosPlannedPart::deferredFiles(
    std::shared_ptr<const PhotosPlannedPart> part) {
  return std::make_shared<DeferredPartTasks>(std::move(part), DeferredPartTasks::Phase::files);
}

std::shared_ptr<DeferredCoordinatorTasks> PhotosPlannedPart::deferredResources(
    std::shared_ptr<const PhotosPlannedPart> part) {
  return std::make_shared<DeferredPartTasks>(std::move(part), DeferredPartTasks::Phase::resources);
}

}  // namespace tremoline::kit
