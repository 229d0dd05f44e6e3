/*
 * Keeps a compact record of the assets in one part of a conversion and makes their row, file and
 * resource tasks from it later. Identifiers are stored as ranks in the photo registry, and
 * whatever cannot be derived again goes into side lists sorted by asset index. addCopy and
 * addAsset fill the part first; the task methods then rebuild paths, edits and versions from the
 * records. Where the coordinator registers photos by part, the versions are held before the file
 * tasks are made, and the next part's hold starts in the background meanwhile.
 */
#include "kit/photos/creator/photos_planned_part.h"

#include <algorithm>
#include <cstring>

#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// One phase's tasks of a part, made when the run reaches them; the part goes once both are made.
class DeferredPartTasks final : public DeferredCoordinatorTasks {
 public:
  enum class Phase { files, resources };
  DeferredPartTasks(std::shared_ptr<const PhotosPlannedPart> part, Phase phase)
      : part_(std::move(part)), phase_(phase) {}
  // Counts without making the tasks. Once makeTasks has handed the part over, the count is 0.
  std::size_t taskCount() const override {
    if (!part_) return 0;
    return phase_ == Phase::files ? part_->fileTaskCount() : part_->assetCount();
  }
  // Taking the part out of the member makes a second call return nothing, and this object no
  // longer keeps the part alive after the first. Resource tasks need identifiers and sizes only,
  // so that phase holds no versions.
  std::vector<std::shared_ptr<CoordinatorTask>> makeTasks() override {
    const auto part = std::exchange(part_, nullptr);
    if (!part) return {};
    if (phase_ == Phase::resources) return part->resourceTasks();
    // Its files read the versions again; the task after them lets the part go.
    if (part->assetCount() > 0) part->holdVersions();
    return part->fileTasks();
  }

 private:
  std::shared_ptr<const PhotosPlannedPart> part_;
  Phase phase_;
};

// The part's last file task, run once the next part's hold has ended: the reader lets nothing
// go while it holds.
class AfterHoldTask final : public FileBasedCoordinatorTask {
 public:
  // `held` is the part that comes next, not the one `task` belongs to.
  AfterHoldTask(std::shared_ptr<const PhotosPlannedPart> held, std::shared_ptr<FileBasedCoordinatorTask> task)
      : held_(std::move(held)), task_(std::move(task)) {}
  std::string description() const override { return task_->description(); }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override {
    // Without this wait the task could run while the reader is still holding the next part, when
    // the reader releases nothing.
    held_->waitForHoldAhead();
    return task_->run(context, coordinator);
  }

 private:
  std::shared_ptr<const PhotosPlannedPart> held_;
  std::shared_ptr<FileBasedCoordinatorTask> task_;
};

// addAsset and assetUuidOf must ask the generator under the same category, since the first decides
// by that answer whether the second can do without a stored identifier.
const std::string kAssetCategory = "ZASSET";

// The list must be in ascending order of asset, which appending as assets are added ensures. With
// entries for 2 and 5, a search for 4 stops at 5, finds no match and gives null. The pointer is
// valid until the list changes.
template <class Value>
const Value* foundAt(const std::vector<std::pair<std::size_t, Value>>& list, std::size_t asset) {
  const auto found = std::lower_bound(list.begin(), list.end(), asset,
                                      [](const auto& entry, std::size_t at) { return entry.first < at; });
  return found != list.end() && found->first == asset ? &found->second : nullptr;
}

}  // namespace

PhotosPlannedPart::PhotosPlannedPart(bool embedMediaInLibrary, ConversionCoordinator& coordinator,
                                     const std::vector<std::string>& masterUuids,
                                     std::shared_ptr<const GenericEntityGenerator> entities)
    : embedMediaInLibrary_(embedMediaInLibrary),
      coordinator_(&coordinator),
      registry_(&coordinator.photoRegistry()),
      entities_(std::move(entities)) {
  // Ranks: every part of a large library is planned before the first is written, and the registry
  // holds the identifiers for the run anyway.
  const auto& known = *registry_;
  masterRanks_.reserve(masterUuids.size());
  // Each master gets a slot, known or not, because assets refer to masters by position. An empty
  // identifier gets kNoRank alone; one the registry does not know also has its text kept in
  // otherMasters_.
  for (std::size_t i = 0; i < masterUuids.size(); ++i) {
    const auto rank = masterUuids[i].empty() ? std::nullopt : known.masterRank(masterUuids[i]);
    masterRanks_.push_back(rank.value_or(kNoRank));
    if (!rank && !masterUuids[i].empty()) otherMasters_.emplace_back(i, PackedUuidText(masterUuids[i]));
  }
}

// The copy is filed under the index of the asset added next, so it has to be added before that
// asset. Copies added after the last asset get an index equal to the asset count, and fileTasks
// puts them at the end. A null copy is ignored.
void PhotosPlannedPart::addCopy(std::shared_ptr<FileBasedCoordinatorTask> copy) {
  if (copy) copies_.emplace_back(assets_.size(), std::move(copy));
}

// Gives a folder index only when the file name is exactly the asset's 36-character identifier plus
// the suffix, because pathOf rebuilds the name from those two. For any other path the result is
// empty and the caller stores the path whole.
std::optional<std::uint8_t> PhotosPlannedPart::folderOf(const PhotosFilePath& path, const std::string& uuid,
                                                        const char* suffix) {
  const auto& folder = path.folder();
  if (!folder || uuid.size() != 36 || path.name().size() != 36 + std::strlen(suffix) ||
      path.name().compare(0, 36, uuid) != 0 || path.name().compare(36, std::string::npos, suffix) != 0)
    return std::nullopt;
  // A part's files lie in a few folders, by the first letter of their asset.
  for (std::size_t i = 0; i < folders_.size(); ++i)
    if (folders_[i] == folder) return static_cast<std::uint8_t>(i);
  // kNoFolder marks an absent index, so the real ones must stay below it. When the table is full,
  // further folders fall back to whole paths.
  if (folders_.size() >= kNoFolder) return std::nullopt;
  folders_.push_back(folder);
  return static_cast<std::uint8_t>(folders_.size() - 1);
}

// Makes the part's versions available before tasks ask for them. A hold already started by
// holdAhead is finished here; otherwise the reader is asked now. Registration comes last because
// it needs the versions held.
void PhotosPlannedPart::holdVersions() const {
  if (!coordinator_ || !coordinator_->registersPhotosByPart()) return;
  const auto uuids = heldMasterUuids();
  if (holding_.valid())
    holding_.get();
  else if (auto* lets = capability<LetsWrittenPhotosGo>(coordinator_->readerPointer()))
    lets->holdPhotosForWriting(uuids);
  coordinator_->registerHeldVersionsOf(uuids);
}

// Starts the hold on its own thread; a second call while a result is pending does nothing. The
// thread has its own copy of the identifiers but a plain pointer to the reader, which must outlive
// it. Destroying a future made by std::async waits for the thread.
void PhotosPlannedPart::holdAhead() const {
  if (!coordinator_ || !coordinator_->registersPhotosByPart() || holding_.valid()) return;
  auto* lets = capability<LetsWrittenPhotosGo>(coordinator_->readerPointer());
  if (!lets) return;
  holding_ = std::async(std::launch::async, [lets, uuids = heldMasterUuids()] { lets->holdPhotosForWriting(uuids); });
}

// wait leaves the result in place, so a failed hold does not surface here but in holdVersions,
// where get rethrows it.
void PhotosPlannedPart::waitForHoldAhead() const {
  if (holding_.valid()) holding_.wait();
}

void PhotosPlannedPart::putVersionsBack() const {
  if (!coordinator_ || !coordinator_->registersPhotosByPart()) return;
  const auto uuids = heldMasterUuids();
  coordinator_->putHeldPhotosBack(uuids);
}

// Masters without an identifier are skipped, so positions in this list need not match those in
// masterRanks_.
std::vector<std::string> PhotosPlannedPart::heldMasterUuids() const {
  std::vector<std::string> uuids;
  const auto* known = registry();
  for (std::size_t i = 0; i < masterRanks_.size(); ++i) {
    const auto* other = masterRanks_[i] == kNoRank ? foundAt(otherMasters_, i) : nullptr;
    auto text = other ? other->text() : masterRanks_[i] != kNoRank ? known->masterUuid(masterRanks_[i]).text() : "";
    if (!text.empty()) uuids.push_back(std::move(text));
  }
  return uuids;
}

// Gives an empty text when the asset's master position lies outside the list or its master had no
// identifier.
std::string PhotosPlannedPart::masterUuidOf(std::size_t at) const {
  const auto master = assets_[at].master;
  if (master >= masterRanks_.size()) return {};
  if (masterRanks_[master] != kNoRank) return registry()->masterUuid(masterRanks_[master]).text();
  const auto* other = foundAt(otherMasters_, master);
  return other ? other->text() : std::string();
}

// A version the registry ranks is read from there; others come from the side list. An asset
// without a version gives an empty identifier.
PackedUuidText PhotosPlannedPart::versionUuidOf(std::size_t at) const {
  const auto& asset = assets_[at];
  if (!asset.hasVersion) return {};
  if (asset.version != kNoRank) return registry()->versionUuid(asset.version);
  const auto* other = foundAt(otherVersions_, at);
  return other ? *other : PackedUuidText();
}

// The side list is asked first: it has an entry exactly where, at the time the asset was added,
// the generator would not have given the same identifier.
std::string PhotosPlannedPart::assetUuidOf(std::size_t at) const {
  if (const auto* other = foundAt(otherAssetUuids_, at)) return other->text();
  const auto uuid = entities_ ? entities_->existingUuid(versionUuidOf(at).text(), kAssetCategory) : std::nullopt;
  return uuid ? uuid->text() : std::string();
}

// Asks the coordinator first, then falls back to reading the master's versions and searching them
// by identifier. The result can be null, and a failed read is logged instead of thrown, so one
// unreadable master does not stop the making of the other tasks.
VersionDefinitionPtr PhotosPlannedPart::versionOf(std::size_t at) const {
  const auto& asset = assets_[at];
  if (!coordinator_ || !asset.hasVersion) return nullptr;
  const auto packed = versionUuidOf(at);
  if (auto version = coordinator_->version(packed)) return version;
  // Not held (its part's reading failed): the reader reads its master's versions alone, or says
  // why it cannot where the run asks.
  const auto master = coordinator_->master(masterUuidOf(at));
  if (!master) return nullptr;
  const auto uuid = packed.text();
  try {
    if (const auto versions = coordinator_->versions(*master))
      for (const auto& version : *versions)
        if (version && version->uuid() == uuid) return version;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "The version " + uuid + " cannot be read again: " + error.what());
  }
  return nullptr;
}

// Splits an asset into a small fixed record and entries in side lists for what the registry, the
// generator or the folder table cannot give back. All entries use the index `at`, which keeps the
// lists sorted for foundAt. An asset without a version still takes a record, so indexes stay
// aligned.
void PhotosPlannedPart::addAsset(const VersionDefinitionPtr& version, const PhotosEdit& edit,
                                 const std::string& assetUuid, const PhotosFilePath& thumbnail,
                                 const std::optional<PhotosFilePath>& plist, std::string countedCopy,
                                 std::optional<AdjustmentConversionQuality> album, std::size_t masterAt) {
  const std::size_t at = assets_.size();
  Asset& asset = assets_.emplace_back();
  asset.master = static_cast<std::uint32_t>(masterAt);
  if (version) {
    asset.hasVersion = true;
    const auto* known = registry();
    const auto rank = known ? known->versionRank(version->uuid()) : std::nullopt;
    if (rank)
      asset.version = *rank;
    else
      otherVersions_.emplace_back(at, PackedUuidText(version->uuid()));
    const auto width = version->pixelWidth();
    const auto height = version->pixelHeight();
    // The flags tell an unknown size from a size of 0, which the plain numbers could not.
    asset.hasPixelWidth = width.has_value();
    asset.hasPixelHeight = height.has_value();
    asset.pixelWidth = width.value_or(0);
    asset.pixelHeight = height.value_or(0);
  }
  asset.carried = edit.carried;
  asset.hasShownSize = edit.shownSize.has_value();
  if (edit.shownSize) shownSizes_.emplace_back(at, *edit.shownSize);
  asset.changesGeometry = edit.changesGeometry;
  asset.flip = static_cast<std::uint8_t>(edit.flip);
  if (album) asset.album = static_cast<std::int8_t>(rawValue(*album));
  // This asks what assetUuidOf will ask later; the text is stored only when that answer would be
  // missing or different.
  const auto entity = entities_ && version ? entities_->existingUuid(version->uuid(), kAssetCategory) : std::nullopt;
  if (!entity || !(*entity == assetUuid)) otherAssetUuids_.emplace_back(at, PackedUuidText(assetUuid));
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

// Appends to `members` without clearing it, so the members of several parts can be gathered in one
// list.
void PhotosPlannedPart::addAlbumMembers(AdjustmentConversionQuality album, std::vector<PackedUuidText>& members) const {
  const auto wanted = static_cast<std::int8_t>(rawValue(album));
  for (std::size_t i = 0; i < assets_.size(); ++i)
    if (assets_[i].album == wanted && assets_[i].hasVersion) members.push_back(versionUuidOf(i));
}

// Must agree with what fileTasks makes: one preview per asset, one more task per property list,
// the copies and the closing task. Three assets, two of them with lists, one copy and a closing
// task give 3 + 2 + 1 + 1 = 7.
std::size_t PhotosPlannedPart::fileTaskCount() const {
  std::size_t count = copies_.size() + assets_.size() + (afterFiles_ ? 1 : 0);
  for (const auto& asset : assets_) count += asset.hasPlist ? 1 : 0;
  return count;
}

// `plist` chooses the side list for a path stored whole; otherwise the path is the folder, the
// asset's identifier and the suffix. A suffix other than the one given to folderOf would name
// another file.
PhotosFilePath PhotosPlannedPart::pathOf(std::size_t asset, std::uint8_t folder, const char* suffix, bool plist) const {
  if (folder == kNoFolder) {
    const auto* other = foundAt(plist ? otherPlists_ : otherThumbnails_, asset);
    return other ? *other : PhotosFilePath(std::string());
  }
  return PhotosFilePath(folders_[folder], assetUuidOf(asset) + suffix);
}

// Every field of the edit is kept apart in `Asset`: a field added to it must be kept there too, or
// the later phases would silently go without it.
static_assert(sizeof(PhotosEdit) == 48, "PhotosPlannedPart::Asset keeps each field of PhotosEdit");

// The reverse of what addAsset took apart; the shown size comes from its side list and stays empty
// when there was none.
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
    auto version = versionOf(i);
    // The preparation is built before the row task because the version is moved into the latter.
    // Both work on the same version, and the row task is given its preparation to take results
    // from.
    auto preparation = std::make_shared<NewApplePhotosAssetPreparationTask>(version, nullptr);
    preparation->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    auto row = std::make_shared<NewApplePhotosMasterAndVersionTask>(std::move(version), nullptr, embedMediaInLibrary_);
    row->setPreparation(preparation);
    if (const auto* copy = foundAt(countedCopies_, i)) row->setCountedCopy(*copy);
    tasks.emplace_back(std::move(preparation), std::move(row));
  }
  return tasks;
}

// Puts each copy just before the files of the asset it was filed under, then the remaining copies
// and the closing task last. Making the list also starts the next part's hold, so this call does
// more than build tasks.
std::vector<std::shared_ptr<CoordinatorTask>> PhotosPlannedPart::fileTasks() const {
  std::vector<std::shared_ptr<CoordinatorTask>> tasks;
  tasks.reserve(fileTaskCount());
  auto copy = copies_.begin();
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    // A single pass is enough because copies_ is in ascending order of asset index.
    for (; copy != copies_.end() && copy->first == i; ++copy) tasks.push_back(copy->second);
    const auto& asset = assets_[i];
    const auto version = versionOf(i);
    auto preview = std::make_shared<NewApplePhotosCopyPreviewTask>(
        version, pathOf(i, asset.thumbnailFolder, kThumbnailSuffix, false));
    preview->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    tasks.push_back(std::move(preview));
    if (asset.hasPlist)
      tasks.push_back(
          std::make_shared<NewApplePhotosPlistFileTask>(version, pathOf(i, asset.plistFolder, kPlistSuffix, true)));
  }
  for (; copy != copies_.end(); ++copy) tasks.push_back(copy->second);
  // The next part is held while these are written, and before this one goes.
  const auto next = next_.lock();
  const bool holdsNext = next && next->assetCount() > 0 && coordinator_ && coordinator_->registersPhotosByPart();
  if (holdsNext) next->holdAhead();
  if (afterFiles_) tasks.push_back(holdsNext ? std::make_shared<AfterHoldTask>(next, afterFiles_) : afterFiles_);
  return tasks;
}

std::vector<std::shared_ptr<CoordinatorTask>> PhotosPlannedPart::resourceTasks() const {
  std::vector<std::shared_ptr<CoordinatorTask>> tasks;
  tasks.reserve(assets_.size());
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    const auto& asset = assets_[i];
    std::shared_ptr<NewApplePhotosInternalResAndBookmarkTask> resources;
    if (asset.hasVersion) {
      // Built from stored identifiers and sizes instead of a version object, so nothing has to be
      // read again in this phase. A size that was unknown stays empty and does not become 0.
      PhotosResourceVersion version{versionUuidOf(i).text(), masterUuidOf(i), std::nullopt, std::nullopt};
      if (asset.hasPixelWidth) version.pixelWidth = asset.pixelWidth;
      if (asset.hasPixelHeight) version.pixelHeight = asset.pixelHeight;
      resources = std::make_shared<NewApplePhotosInternalResAndBookmarkTask>(std::move(version), !embedMediaInLibrary_);
    } else {
      resources = std::make_shared<NewApplePhotosInternalResAndBookmarkTask>(nullptr, nullptr, !embedMediaInLibrary_);
    }
    resources->setEdit(std::make_shared<const PhotosEdit>(editOf(i)));
    tasks.push_back(std::move(resources));
  }
  return tasks;
}

// The returned object shares ownership of the part but builds no task until makeTasks is called,
// so planning many parts does not create all their tasks at once.
std::shared_ptr<DeferredCoordinatorTasks> PhotosPlannedPart::deferredFiles(
    std::shared_ptr<const PhotosPlannedPart> part) {
  return std::make_shared<DeferredPartTasks>(std::move(part), DeferredPartTasks::Phase::files);
}

std::shared_ptr<DeferredCoordinatorTasks> PhotosPlannedPart::deferredResources(
    std::shared_ptr<const PhotosPlannedPart> part) {
  return std::make_shared<DeferredPartTasks>(std::move(part), DeferredPartTasks::Phase::resources);
}

}  // namespace tremoline::kit
