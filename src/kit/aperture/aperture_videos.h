/*
 * Holds the values of a video master and of its versions, and answers the catalog model's virtual
 * getters from them. The fields are public and start empty or at a default, so an object is filled
 * by assignment and then read through its base class. Most getters return a field as it stands. A
 * version names its master by uuid and has its own fields for the master's path, size and
 * rotation, so it holds no pointer to the master object.
 */
#pragma once

// The videos of an Aperture library: RKMaster rows of type "VIDT" and their versions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// A video master.
class ApertureVideoMasterDefinition final : public VideoMasterDefinition {
 public:
  std::int64_t modelId = 0;
  // An unfilled master reports this text, not an empty uuid.
  std::string uuid_ = "Unset";
  // Shared and read-only: metadata() hands out this same object, or null until one is assigned.
  std::shared_ptr<const PhotoMetadata> metadata_;
  std::optional<std::string> importUuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  bool fileIsReference_ = false;
  std::optional<std::string> name_;
  std::optional<std::string> caption;
  std::optional<std::string> copyright;
  // Backs both masterPath() and videoPath(), so the two cannot disagree.
  std::optional<std::string> videoPath_;
  VideoType videoFormat_ = VideoType::Unknown;
  // Three states: nullopt means that nothing was recorded, which is not the same as false.
  std::optional<bool> isSupportedFormat_;
  std::optional<double> duration_;
  std::optional<std::uint64_t> fileSize_;
  std::optional<std::string> projectName_;
  std::optional<std::string> projectUuid_;
  // The size before any turn. A clip recorded at 1920 by 1080 with a quarter rotation keeps
  // fileWidth() at 1920 while pixelWidth() gives 1080.
  std::optional<CGFloat> fileWidth_;
  std::optional<CGFloat> fileHeight_;
  std::optional<int> rotation_;
  std::optional<std::string> imageEnclosingFolderPath;
  std::optional<std::string> imagePath;
  std::optional<std::string> originalVersionUuid;

  std::string uuid() const override { return uuid_; }
  /// "Video '<name>' : format=<format> uuid=<uuid>".
  std::string description() const override;
  std::string debugDescription() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return videoPath_; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<std::string> importUuid() const override { return importUuid_; }
  std::optional<std::string> projectName() const override { return projectName_; }
  // The project's uuid serves as its key; the name is a separate value and may be absent on its
  // own.
  std::optional<std::string> projectKey() const override { return projectUuid_; }
  bool fileIsReference() const override { return fileIsReference_; }
  std::optional<std::string> name() const override { return name_; }
  std::optional<std::string> videoPath() const override { return videoPath_; }
  VideoType videoFormat() const override { return videoFormat_; }
  std::optional<bool> isSupportedFormat() const override { return isSupportedFormat_; }
  std::optional<double> duration() const override { return duration_; }
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  // Masters of this class never report an original name, so callers must be ready for nullopt.
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  std::optional<int> rotation() const override { return rotation_; }
  /// The recorded size turned by a quarter rotation.
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  /// 0 without both sizes.
  std::optional<CGFloat> aspectRatio() const override;
};

/// A version of a video master.
class ApertureVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  // Both uuids are required and both are strings, so swapped arguments still compile: the
  // version's own comes first. The initialisers are written in the order of the fields,
  // masterUuid_ before uuid_, which is the order they run in.
  ApertureVideoVersionDefinition(std::string uuid, std::string masterUuid)
      : masterUuid_(std::move(masterUuid)), uuid_(std::move(uuid)) {}

  std::int64_t modelId = 0;
  std::string masterUuid_;
  std::string uuid_;
  std::optional<std::string> caption_;
  std::optional<std::string> copyright_;
  std::optional<std::string> versionName_;
  // -1 marks a version whose number was not assigned, which keeps it apart from a version numbered
  // 0.
  std::int64_t versionNumber_ = -1;
  bool isOriginal = false;
  /// The version that is the clip where its original version is in the trash.
  bool standsForMaster_ = false;
  std::shared_ptr<const PhotoMetadata> metadata_;
  // The getters return these as they are and do not apply rotation_.
  std::optional<CGFloat> pixelWidth_;
  std::optional<CGFloat> pixelHeight_;
  std::optional<int> rotation_;
  // Plain copies of the master's values: they do not follow a later change of the master object.
  std::optional<CGFloat> masterFileWidth_;
  std::optional<CGFloat> masterFileHeight_;
  std::optional<int> masterRotation_;
  std::optional<std::string> masterPath_;
  std::optional<std::string> thumbnailPath_;
  std::optional<std::string> miniThumbnailPath_;
  std::optional<std::string> previewPath_;
  PhotoStatusFlag flagStatus_ = PhotoStatusFlag::none;
  PhotoColorTag colorTag_ = PhotoColorTag::clear;
  std::optional<Date> lastEditedDate_;

  std::string uuid() const override { return uuid_; }
  /// "ApertureVideoVersion-<number> <name or ?> for master <master uuid>".
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_; }
  PhotoStatusFlag flagStatus() const override { return flagStatus_; }
  PhotoColorTag colorTag() const override { return colorTag_; }
  std::string masterUuid() const override { return masterUuid_; }
  std::optional<std::string> caption() const override { return caption_; }
  std::optional<std::string> copyright() const override { return copyright_; }
  std::optional<std::string> versionName() const override { return versionName_; }
  std::int64_t versionNumber() const override { return versionNumber_; }
  // Either flag is enough, so a caller looking for the version that is the clip need not know
  // which of the two cases it met.
  bool isMasterVersion() const override { return isOriginal || standsForMaster_; }
  std::optional<CGFloat> masterFileWidth() const override { return masterFileWidth_; }
  std::optional<CGFloat> masterFileHeight() const override { return masterFileHeight_; }
  std::optional<int> masterRotation() const override { return masterRotation_; }
  std::optional<CGFloat> masterPixelWidth() const override;
  std::optional<CGFloat> masterPixelHeight() const override;
  std::optional<CGFloat> masterAspectRatio() const override;
  std::optional<CGFloat> pixelWidth() const override { return pixelWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return pixelHeight_; }
  std::optional<int> rotation() const override { return rotation_; }
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::string> thumbnailPath() const override { return thumbnailPath_; }
  std::optional<std::string> miniThumbnailPath() const override { return miniThumbnailPath_; }
  std::optional<std::string> previewPath() const override { return previewPath_; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
};

}  // namespace tremoline::kit
