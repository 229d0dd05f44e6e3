#pragma once

// What the Photos writer planned of a part of the masters. The library is planned whole before the
// run, and the files and resource rows of a version come phases after its asset row: each version
// is kept as one small record until its phase reaches the part, not as the tasks of each phase,
// which a large library held for every photo while its rows were written. Nor is the version kept:
// a run that makes its versions a part at a time holds the part again for its rows and its files,
// and the resource rows take only what the record keeps.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/photo_registry.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/photos/creator/photos_adjustment_encoding.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"

namespace tremoline::kit {

class PhotosPlannedPart {
 public:
  /// The suffixes of a version's files after its asset's identifier.
  static constexpr const char* kThumbnailSuffix = "_1_105_c.jpeg";
  static constexpr const char* kPlistSuffix = ".plist";

  explicit PhotosPlannedPart(bool embedMediaInLibrary) : embedMediaInLibrary_(embedMediaInLibrary) {}
  /// A part of `masterUuids` (in their order; empty for none) whose versions `coordinator` gives back.
  /// `entities`: the writer's, whose asset entity of each version names the asset's files.
  PhotosPlannedPart(bool embedMediaInLibrary, ConversionCoordinator& coordinator,
                    const std::vector<std::string>& masterUuids,
                    std::shared_ptr<const GenericEntityGenerator> entities = nullptr);

  /// Has the reader hold the part's photos (unless `holdAhead` did) and the run register its
  /// versions, in a run that makes them a part at a time; while no task runs.
  void holdVersions() const;
  /// Starts the reader's hold of the part's photos on a thread of its own, while the part before
  /// is read; `holdVersions` then waits for it. Only while no photo is let go or put back.
  void holdAhead() const;
  /// Waits for a hold `holdAhead` started, before anything of the part before goes.
  void waitForHoldAhead() const;
  /// Puts the part's photos held back (`ConversionCoordinator::putHeldPhotosBack`); while no task runs.
  void putVersionsBack() const;
  /// The part after this one, whose photos its files phase holds while this one's are written.
  void setNext(const std::shared_ptr<const PhotosPlannedPart>& next) { next_ = next; }

  /// Room for the assets of the versions the part may have, `shownSizes` of them with a crop's size.
  void reserve(std::size_t versions, std::size_t shownSizes = 0) {
    assets_.reserve(versions);
    shownSizes_.reserve(shownSizes);
  }
  /// A copy of a master's file, written before the files of the next version added.
  void addCopy(std::shared_ptr<FileBasedCoordinatorTask> copy);
  /// One version's asset: its row (counted on `countedCopy` when not empty), its thumbnail, its
  /// adjustment property list when it has one, and its resource rows; a member of the writer's
  /// album of `album` when there is one. Its master is the part's `masterAt`th.
  void addAsset(const VersionDefinitionPtr& version, const PhotosEdit& edit, const std::string& assetUuid,
                const PhotosFilePath& thumbnail, const std::optional<PhotosFilePath>& plist, std::string countedCopy,
                std::optional<AdjustmentConversionQuality> album = std::nullopt, std::size_t masterAt = 0);
  /// The task that runs after the part's files.
  void setAfterFiles(std::shared_ptr<FileBasedCoordinatorTask> task) { afterFiles_ = std::move(task); }

  std::size_t assetCount() const { return assets_.size(); }
  /// Adds the identifiers of the versions planned as members of the writer's album of `album`, in
  /// their order.
  void addAlbumMembers(AdjustmentConversionQuality album, std::vector<PackedUuidText>& members) const;
  std::size_t fileTaskCount() const;

  /// The asset rows, each a preparation and the task that awaits it, in the order of the versions.
  std::vector<std::pair<std::shared_ptr<ConcurrentCoordinatorTask>, std::shared_ptr<CoordinatorTask>>> rowTasks() const;
  /// The copies, thumbnails and property lists in the order they were planned, then the task after
  /// them; once the part is held. The next part's hold starts beside them (`holdAhead`), and the task
  /// after them waits for it.
  std::vector<std::shared_ptr<CoordinatorTask>> fileTasks() const;
  /// The resource rows of each asset.
  std::vector<std::shared_ptr<CoordinatorTask>> resourceTasks() const;

  /// The part's files and its resource rows as entries of their phases' lists, made into their tasks
  /// only as the run reaches them.
  static std::shared_ptr<DeferredCoordinatorTasks> deferredFiles(std::shared_ptr<const PhotosPlannedPart> part);
  static std::shared_ptr<DeferredCoordinatorTasks> deferredResources(std::shared_ptr<const PhotosPlannedPart> part);

 private:
  static constexpr std::uint8_t kNoFolder = 0xff;
  static constexpr std::int8_t kNoAlbum = -2;
  static constexpr std::uint32_t kNoRank = UINT32_MAX;
  // One per version of a library, held from the planning to the resources' rows: its edit's
  // values without the padding of `PhotosEdit` (48 bytes), the version by its rank in the run's
  // registry, which keeps its identifier for the run anyway, and not the asset's identifier, which
  // the writer's asset entity of the version keeps. A crop's size, which many versions lack, is
  // kept apart.
  // The sizes and numbers first and the byte-aligned fields after: 32 bytes, where the two
  // identifiers made it 64.
  struct Asset {
    // What the version's resource rows take of it.
    double pixelWidth = 0, pixelHeight = 0;
    std::uint32_t master = 0;
    // The version's rank in the registry; `kNoRank` for one kept in `otherVersions_`.
    std::uint32_t version = kNoRank;
    bool hasVersion : 1 = false;
    bool hasPixelWidth : 1 = false;
    bool hasPixelHeight : 1 = false;
    bool hasPlist : 1 = false;
    bool carried : 1 = false;
    bool hasShownSize : 1 = false;
    bool changesGeometry : 1 = false;
    std::uint8_t thumbnailFolder = kNoFolder;
    std::uint8_t plistFolder = kNoFolder;
    std::uint8_t flip = 0;
    // The raw quality of the writer's album it is a member of; `kNoAlbum` for none.
    std::int8_t album = kNoAlbum;
  };
  static_assert(sizeof(Asset) == 32, "one is held for every version of a library");
  PhotosEdit editOf(std::size_t asset) const;
  // The version as the run knows it now: none without a coordinator or once the run let it go.
  VersionDefinitionPtr versionOf(std::size_t asset) const;
  std::string masterUuidOf(std::size_t asset) const;
  PackedUuidText versionUuidOf(std::size_t asset) const;
  // The asset's identifier, which names its files in the folders below by their place.
  std::string assetUuidOf(std::size_t asset) const;
  const PhotoRegistry* registry() const { return registry_; }
  std::vector<std::string> heldMasterUuids() const;
  // The place of `path`'s folder when its name is the asset's identifier and `suffix`; none otherwise.
  std::optional<std::uint8_t> folderOf(const PhotosFilePath& path, const std::string& uuid, const char* suffix);
  PhotosFilePath pathOf(std::size_t asset, std::uint8_t folder, const char* suffix, bool plist) const;

  bool embedMediaInLibrary_;
  ConversionCoordinator* coordinator_ = nullptr;
  // The registry the ranks are of: one made again later ranks otherwise, while this one stays
  // until the coordinator goes.
  const PhotoRegistry* registry_ = nullptr;
  // A hold started beside the part before; its phases are run one after another.
  mutable std::future<void> holding_;
  std::weak_ptr<const PhotosPlannedPart> next_;
  // The part's masters by their ranks in the registry, in their order; `kNoRank` for one kept in
  // `otherMasters_` (by its place), or none.
  std::vector<std::uint32_t> masterRanks_;
  std::vector<std::pair<std::size_t, PackedUuidText>> otherMasters_;
  std::vector<Asset> assets_;
  // By the asset's place: the versions the registry does not know, and the assets' identifiers
  // that are not their versions' entities' (no entities, no version, or another identifier).
  std::vector<std::pair<std::size_t, PackedUuidText>> otherVersions_, otherAssetUuids_;
  std::shared_ptr<const GenericEntityGenerator> entities_;
  std::vector<std::shared_ptr<const std::string>> folders_;
  // The few that are not kept as an asset's records are: by the asset's place.
  std::vector<std::pair<std::size_t, std::string>> countedCopies_;
  std::vector<std::pair<std::size_t, PhotosFilePath>> otherThumbnails_, otherPlists_;
  std::vector<std::pair<std::size_t, core::CGSize>> shownSizes_;
  // By the place of the asset whose files they come before.
  std::vector<std::pair<std::size_t, std::shared_ptr<FileBasedCoordinatorTask>>> copies_;
  std::shared_ptr<FileBasedCoordinatorTask> afterFiles_;
};

}  // namespace tremoline::kit
