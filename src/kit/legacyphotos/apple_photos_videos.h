#pragma once

// The videos of an older Apple Photos library: RKMaster rows with a duration, and their versions.
// Each is read with the photos (same columns, notes and paths) and handed on as a video.

#include <memory>
#include <optional>
#include <string>

#include "kit/legacyphotos/apple_photos_definitions.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// A video master: the RKMaster row read as a master, seen as a video.
class ApplePhotosVideoMasterDefinition final : public VideoMasterDefinition {
 public:
  explicit ApplePhotosVideoMasterDefinition(std::shared_ptr<const ApplePhotosMasterDefinition> master);

  const ApplePhotosMasterDefinition& master() const { return *master_; }

  std::string uuid() const override { return master_->uuid(); }
  /// "ApplePhotos Video '<name>' : format=<format> uuid=<uuid>".
  std::string description() const override;
  /// The metadata of the version Photos shows (its title, caption and favourite mark live there),
  /// else the master's own.
  std::shared_ptr<const PhotoMetadata> metadata() const override {
    return shownMetadata_ ? shownMetadata_ : master_->metadata();
  }
  /// The version Photos shows: its metadata, capture time and keywords stand for the video.
  void setShownVersion(std::shared_ptr<const ApplePhotosVersionDefinition> version) {
    shownMetadata_ = version->metadata();
    shownVersion_ = std::move(version);
  }
  const std::shared_ptr<const ApplePhotosVersionDefinition>& shownVersion() const { return shownVersion_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  std::optional<std::string> fileName() const override { return master_->fileName(); }
  /// The capture time of the version Photos shows, else the master's.
  std::optional<Date> captureDate() const override;
  std::optional<int> captureDateOffset() const override;
  std::optional<std::string> importUuid() const override { return master_->importUuid(); }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  bool fileIsReference() const override { return master_->fileIsReference(); }
  std::optional<std::string> name() const override { return master_->name; }
  std::optional<std::string> videoPath() const override { return master_->masterPath(); }
  VideoType videoFormat() const override { return videoFormat_; }
  /// Whether the file's extension names a video format the kit knows.
  std::optional<bool> isSupportedFormat() const override { return videoFormat_ != VideoType::Unknown; }
  std::optional<double> duration() const override { return master_->duration; }
  std::optional<std::uint64_t> fileSize() const override { return master_->fileSize(); }
  std::optional<std::string> originalFileName() const override { return master_->originalFileName(); }
  std::optional<CGFloat> fileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> fileHeight() const override { return master_->fileHeight(); }
  std::optional<int> rotation() const override { return rotationDegrees(master_->orientation_); }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }

 private:
  std::shared_ptr<const ApplePhotosMasterDefinition> master_;
  std::shared_ptr<const PhotoMetadata> shownMetadata_;
  std::shared_ptr<const ApplePhotosVersionDefinition> shownVersion_;
  VideoType videoFormat_ = VideoType::Unknown;
};

/// A version of a video: the RKVersion row read as a version, seen as a video version.
class ApplePhotosVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  ApplePhotosVideoVersionDefinition(std::shared_ptr<const ApplePhotosVersionDefinition> version,
                                    std::shared_ptr<const ApplePhotosVideoMasterDefinition> video);

  const ApplePhotosVersionDefinition& version() const { return *version_; }

  std::string uuid() const override { return version_->uuid(); }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return version_->metadata(); }
  std::string digest() const override { return version_->digest(); }
  std::optional<std::string> masterPath() const override { return video_->videoPath(); }
  PhotoStatusFlag flagStatus() const override { return version_->flagStatus(); }
  PhotoColorTag colorTag() const override { return version_->colorTag(); }
  std::string masterUuid() const override { return version_->masterUuid(); }
  std::optional<std::string> caption() const override { return version_->caption(); }
  std::optional<std::string> copyright() const override { return version_->copyright(); }
  std::optional<std::string> versionName() const override { return version_->versionName(); }
  std::int64_t versionNumber() const override { return version_->versionNumber(); }
  bool isMasterVersion() const override { return version_->isMasterVersion(); }
  std::optional<CGFloat> masterFileWidth() const override { return version_->masterFileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return version_->masterFileHeight(); }
  std::optional<int> masterRotation() const override { return video_->rotation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return version_->masterPixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return version_->masterPixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return version_->masterAspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override { return version_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return version_->pixelHeight(); }
  std::optional<int> rotation() const override { return version_->rotation(); }
  std::optional<CGFloat> aspectRatio() const override { return version_->aspectRatio(); }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }

 private:
  std::shared_ptr<const ApplePhotosVersionDefinition> version_;
  std::shared_ptr<const ApplePhotosVideoMasterDefinition> video_;
};

}  // namespace tremoline::kit
