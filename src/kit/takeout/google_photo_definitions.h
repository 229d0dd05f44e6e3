#pragma once

// The master and version of an image file of a Google Photos takeout. The takeout JSON wins over the
// file's own metadata where it says something: an empty description or a missing date says nothing,
// so the file's caption and capture date stay.

#include <memory>
#include <optional>
#include <string>

#include "kit/finder/finder_definitions.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"
#include "kit/takeout/takeout_catalog_content.h"

namespace tremoline::kit {

/// One image file of a takeout.
class GooglePhotoMasterDefinition final : public HasMasterFileProperties, public Editable {
 public:
  explicit GooglePhotoMasterDefinition(TakeoutMedia media);

  /// Reads the file's metadata and lays the takeout metadata over it.
  void readIOProperties(bool deep) override;
  void readRAWProperties() override {}

  std::string uuid() const override { return media_.key; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return media_.url.string(); }
  std::optional<std::string> fileName() const override { return media_.url.filename().string(); }
  /// The photo-taken time of the JSON, else the file's own capture date once read.
  std::optional<Date> captureDate() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override;
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return media_.fileSize; }
  bool isTrulyRaw() const override { return false; }
  ImageType fileFormat() const override { return media_.imageType; }
  std::optional<std::string> colorSpaceName() const override;
  std::shared_ptr<const CCT> cct() const override { return nullptr; }
  std::optional<Date> lastEditedDate() const override { return media_.lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  const TakeoutMedia& media() const { return media_; }
  const std::shared_ptr<FinderFileMetadata>& fsMetadata() const { return fsMetadata_; }

 private:
  TakeoutMedia media_;
  std::shared_ptr<FinderFileMetadata> fsMetadata_;
};

/// The one version of a takeout image; it reads its master's metadata live, so a version handed out
/// after the master read its file carries what was read.
class GooglePhotoVersionDefinition final : public VersionDefinition, public Editable {
 public:
  explicit GooglePhotoVersionDefinition(std::shared_ptr<const GooglePhotoMasterDefinition> master);

  std::string uuid() const override { return master_->uuid(); }
  std::string description() const override { return "GooglePhotoVersionDefinition " + *master_->fileName(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override { return master_->caption(); }
  std::optional<std::string> copyright() const override { return master_->copyright(); }
  std::optional<std::string> versionName() const override;
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<Date> captureDate() const override { return master_->captureDate(); }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return master_->orientation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  bool hasRawMaster() const override { return false; }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override { return 0; }
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return nullptr; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<std::string> fullSizePreviewPath() const override { return std::nullopt; }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return master_->lastEditedDate(); }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

 private:
  std::shared_ptr<const GooglePhotoMasterDefinition> master_;
};

/// One video file of a takeout.
class GooglePhotoVideoMasterDefinition final : public HasVideoMasterFileProperties {
 public:
  explicit GooglePhotoVideoMasterDefinition(TakeoutMedia media);
  /// Reads the file's metadata and lays the takeout metadata over it.
  void readIOProperties() override;

  std::string uuid() const override { return media_.key; }
  std::string description() const override { return "GooglePhotoVideoMasterDefinition " + *fileName(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return media_.url.string(); }
  std::optional<std::string> fileName() const override { return media_.url.filename().string(); }
  /// The photo-taken time of the JSON, else the file's own capture date once read.
  std::optional<Date> captureDate() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> name() const override { return fileName(); }
  std::optional<std::string> videoPath() const override { return media_.url.string(); }
  VideoType videoFormat() const override { return media_.videoType; }
  std::optional<bool> isSupportedFormat() const override { return media_.videoType != VideoType::Unknown; }
  std::optional<double> duration() const override { return std::nullopt; }
  std::optional<std::uint64_t> fileSize() const override { return media_.fileSize; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return std::nullopt; }
  std::optional<CGFloat> fileHeight() const override { return std::nullopt; }
  std::optional<int> rotation() const override { return 0; }
  std::optional<CGFloat> pixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> pixelHeight() const override { return std::nullopt; }
  std::optional<CGFloat> aspectRatio() const override { return 0.0; }

  const TakeoutMedia& media() const { return media_; }

 private:
  TakeoutMedia media_;
  std::shared_ptr<FinderFileMetadata> fsMetadata_;
};

/// The one version of a takeout video; reads its master's metadata live.
class GooglePhotoVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  explicit GooglePhotoVideoVersionDefinition(std::shared_ptr<const GooglePhotoVideoMasterDefinition> master)
      : master_(std::move(master)) {}
  std::string uuid() const override { return master_->uuid(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return master_->fileName(); }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterFileHeight() const override { return std::nullopt; }
  std::optional<int> masterRotation() const override { return 0; }
  std::optional<CGFloat> masterPixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterPixelHeight() const override { return std::nullopt; }
  std::optional<CGFloat> masterAspectRatio() const override { return std::nullopt; }
  std::optional<CGFloat> pixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> pixelHeight() const override { return std::nullopt; }
  std::optional<int> rotation() const override { return 0; }
  std::optional<CGFloat> aspectRatio() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return master_->media().lastEditedDate; }

 private:
  std::shared_ptr<const GooglePhotoVideoMasterDefinition> master_;
};

/// An album or a project of a takeout: the folder and the versions of its files.
class GooglePhotoFolderDefinition : public OrganizationFolderWithVersions,
                                    public AlbumDefinition,
                                    public ProjectDefinition {
 public:
  explicit GooglePhotoFolderDefinition(TakeoutContainer container) : container_(std::move(container)) {}
  std::string uuid() const override { return container_.uuid; }
  std::string description() const override { return container_.name; }
  std::optional<std::string> parentUuid() const override { return container_.parentUuid; }
  std::string name() const override { return container_.name; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  bool containsVersion(const std::string& versionUuid) const override {
    return container_.versionsUuids.count(versionUuid) > 0;
  }
  std::set<std::string> versionsUuids() const override { return container_.versionsUuids; }
  const TakeoutContainer& container() const { return container_; }

 private:
  TakeoutContainer container_;
};

/// A takeout folder with an album metadata file.
class GooglePhotoAlbum final : public GooglePhotoFolderDefinition {
  using GooglePhotoFolderDefinition::GooglePhotoFolderDefinition;
};

/// A takeout folder without one, below the "Google Projects" root.
class GooglePhotoProjectDefinition final : public GooglePhotoFolderDefinition {
  using GooglePhotoFolderDefinition::GooglePhotoFolderDefinition;
};

}  // namespace tremoline::kit
