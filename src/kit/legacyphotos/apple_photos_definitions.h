#pragma once

// The import groups, masters and versions of an older Apple Photos library.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/legacyphotos/apple_photos_metadata.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// A row of RKImportGroup.
class ApplePhotosImportDefinition final : public ImportDefinition {
 public:
  ApplePhotosImportDefinition(std::string uuid, std::optional<Date> importDate, std::string name)
      : uuid_(std::move(uuid)), importDate_(importDate), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<Date> importDate() const override { return importDate_; }
  const std::string& name() const { return name_; }
  std::string description() const override;

 private:
  std::string uuid_;
  std::optional<Date> importDate_;
  std::string name_;
};

/// A row of RKMaster: one file of the library.
class ApplePhotosMasterDefinition final : public MasterWithAlternate {
 public:
  bool isTrulyRaw_ = false;
  ImageType fileFormat_ = ImageType::Unknown;
  std::string uuid_ = "Unset";
  std::int64_t modelId = 0;
  std::optional<std::string> alternateMasterUuid_;
  std::optional<std::string> originalVersionUuid;
  std::optional<std::string> path;
  std::optional<std::int64_t> type;
  std::optional<std::int64_t> subtype;
  std::optional<std::string> UTI;
  std::optional<std::string> importUuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  /// The recorded wall clock and offset of the capture time, where this machine's zone skips it
  /// (`captureDate_` then shows an hour later).
  std::optional<std::string> skippedCaptureTime_;
  std::shared_ptr<const ApplePhotosMetadataObject> metadata_;
  std::optional<std::string> name;
  std::optional<std::string> originalFileName_;
  std::optional<std::string> masterPath_;
  bool fileIsReference_ = false;
  std::optional<std::string> imageEnclosingFolderPath;
  std::optional<std::string> imagePath;
  std::optional<CGFloat> fileWidth_;
  std::optional<CGFloat> fileHeight_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<std::uint64_t> fileSize_;
  /// Seconds the master's duration lasts; above 0 for a video file.
  std::optional<double> duration;

  // MasterCatalogObject.
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<std::string> importUuid() const override { return importUuid_; }
  std::optional<std::string> projectName() const override { return std::nullopt; }

  // PhotoDefinition.
  std::string uuid() const override { return uuid_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_; }

  // MasterDefinition.
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return fileIsReference_; }
  std::optional<std::string> originalFileName() const override { return originalFileName_; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  /// The stored orientation as a pure rotation (mirrored codes give their rotation).
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  /// 0 without both sizes, never none.
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  bool isTrulyRaw() const override { return isTrulyRaw_; }
  ImageType fileFormat() const override { return fileFormat_; }
  std::optional<std::string> colorSpaceName() const override { return std::nullopt; }
  std::shared_ptr<const CCT> cct() const override { return nullptr; }
  std::string description() const override;

  // MasterWithAlternate: the other file of a RAW+JPEG pair.
  std::optional<std::string> alternateMasterUuid() const override { return alternateMasterUuid_; }

  bool operator==(const ApplePhotosMasterDefinition& other) const { return uuid_ == other.uuid_; }
};

/// A row of RKVersion: an edited or unedited view of a master.
class ApplePhotosVersionDefinition final : public VersionDefinition {
 public:
  ApplePhotosVersionDefinition(std::string uuid, std::string masterUuid)
      : masterUuid_(std::move(masterUuid)), uuid_(std::move(uuid)) {}

  std::string masterUuid_;
  std::string uuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  std::optional<std::string> versionName_;
  std::int64_t versionNumber_ = -1;
  bool isOriginal = false;
  bool hasAdjustments = false;
  bool hasEnabledAdjustments = false;
  /// RKVersion.isHidden: listed all the same.
  bool isHidden = false;
  std::shared_ptr<const ApplePhotosMetadataObject> metadata_;
  std::optional<CGFloat> pixelWidth_;
  std::optional<CGFloat> pixelHeight_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<CGFloat> masterFileWidth_;
  std::optional<CGFloat> masterFileHeight_;
  std::optional<CGFloat> masterPixelWidth_;
  std::optional<CGFloat> masterPixelHeight_;
  std::optional<EXIF::EXIFOrientation> masterOrientation_;
  bool hasRawMaster_ = false;
  std::optional<std::string> masterPath_;
  PhotoStatusFlag flagStatus_ = PhotoStatusFlag::none;
  PhotoColorTag colorTag_ = PhotoColorTag::clear;

  // CatalogObject, HasFlags, PhotoDefinition.
  std::string uuid() const override { return uuid_; }
  PhotoStatusFlag flagStatus() const override { return flagStatus_; }
  PhotoColorTag colorTag() const override { return colorTag_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_; }

  // VersionDefinition.
  std::string masterUuid() const override { return masterUuid_; }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return versionName_; }
  std::int64_t versionNumber() const override { return versionNumber_; }
  bool isMasterVersion() const override { return versionNumber_ < 2; }
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<CGFloat> masterFileWidth() const override { return masterFileWidth_; }
  std::optional<CGFloat> masterFileHeight() const override { return masterFileHeight_; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return masterOrientation_; }
  std::optional<CGFloat> masterPixelWidth() const override { return masterPixelWidth_; }
  std::optional<CGFloat> masterPixelHeight() const override { return masterPixelHeight_; }
  std::optional<CGFloat> masterAspectRatio() const override;
  bool hasRawMaster() const override { return hasRawMaster_; }
  std::optional<CGFloat> pixelWidth() const override { return pixelWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return pixelHeight_; }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return nullptr; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<std::string> fullSizePreviewPath() const override { return std::nullopt; }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }
  std::string description() const override;

  bool operator==(const ApplePhotosVersionDefinition& other) const { return uuid_ == other.uuid_; }
};

/// A disk of referenced files, named as the library recorded it (RKVolume).
class ApplePhotosFileVolume final : public FileVolume {
 public:
  ApplePhotosFileVolume(std::string uuid, std::string name, bool isOnline)
      : uuid_(std::move(uuid)), name_(std::move(name)), isOnline_(isOnline) {}

  std::string uuid() const override { return uuid_; }
  const std::string& name() const { return name_; }
  /// Mounted or mapped here, whatever the library recorded on its Mac.
  bool isOnline() const override { return isOnline_; }
  /// "/Volumes/<name>".
  std::string url() const override { return "/Volumes/" + name_; }
  std::string description() const override { return "Apple Photos File Volume '" + name_ + "'"; }
  std::string debugDescription() const override { return description() + " with url:" + url(); }

 private:
  std::string uuid_;
  std::string name_;
  bool isOnline_ = false;
};

/// Seconds since 2001-01-01 UTC as a date.
Date dateFromReferenceSeconds(double seconds);
/// A stored date column: none for seconds far outside any camera's years (which would overflow
/// the clock).
std::optional<Date> storedReferenceDate(double seconds);
/// A capture time as the library keeps it: the instant, and the zone of its wall clock.
struct ApplePhotosCaptureTime {
  /// Floating: the wall clock of the capture (see `floatingDate`).
  Date date;
  /// Seconds east of UTC, when the library recorded the zone.
  std::optional<int> offset;
};
/// The capture time of an instant (seconds since 2001 UTC) recorded with an offset in seconds
/// and a zone name ("GMT-0400", "Europe/Lisbon"); the offset wins over the name. Without either,
/// the instant itself is the floating date, as before zones were recorded.
std::optional<ApplePhotosCaptureTime> applePhotosCaptureTime(std::optional<double> referenceSeconds,
                                                             std::optional<std::int64_t> offsetSeconds,
                                                             const std::optional<std::string>& zoneName);
/// The EXIF orientation of a stored code 1 to 8; none for any other code.
std::optional<EXIF::EXIFOrientation> orientationFromCode(std::int64_t code);

}  // namespace tremoline::kit
