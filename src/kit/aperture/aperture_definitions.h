#pragma once

// The import groups, masters, versions and metadata of an Aperture library.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/image_properties.h"
#include "kit/aperture/aperture_adjustments.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// A row of RKImportGroup.
class ApertureImportDefinition final : public ImportDefinition {
 public:
  ApertureImportDefinition(std::string uuid, std::optional<Date> importDate, std::optional<std::string> name)
      : uuid_(std::move(uuid)), importDate_(importDate), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<Date> importDate() const override { return importDate_; }
  const std::optional<std::string>& name() const { return name_; }
  /// "Aperture Import Definition: uuid=<uuid> date=<ISO 8601 in UTC, or nil>".
  std::string description() const override;

 private:
  std::string uuid_;
  std::optional<Date> importDate_;
  std::optional<std::string> name_;
};

/// The place a version was attached to, by kind of place; `other` is kept but carried nowhere.
struct AperturePlaceInfo {
  std::optional<std::string> country;
  std::optional<std::string> state;
  std::optional<std::string> region;
  std::optional<std::string> city;
  std::optional<std::string> location;
  std::optional<std::string> other;
  bool operator==(const AperturePlaceInfo&) const = default;
};

/// The field of a place of that numeric type: 1 country, 2 state, 4 region, 16 city, 44 and 45
/// location, anything else other.
void setPlaceName(AperturePlaceInfo& place, std::int64_t type, const std::string& name);

/// The property rows of one version in the properties database, by property key.
struct AperturePropertyMaps {
  std::map<std::string, std::string> iptc;
  std::map<std::string, std::string> exifStrings;
  std::map<std::string, double> exifNumbers;
  std::map<std::string, std::string> other;
};

/// Fills the IPTC location keys the rows left empty from the version's place (the rows win).
void mergePlace(std::map<std::string, std::string>& iptc, const AperturePlaceInfo& place);

/// A capture time as the kit keeps it: floating (see `floatingDate`), with the offset east of UTC
/// of its wall clock where the library recorded the picture's zone.
struct ApertureCaptureTime {
  std::optional<Date> date;
  std::optional<int> offset;
};

/// The capture time of a stored instant: with a zone the properties name ("pictureTimeZoneName",
/// an IANA identifier), that zone's wall clock and its offset at the instant; without one the
/// instant as it is.
ApertureCaptureTime apertureCaptureTime(std::optional<Date> instant, const AperturePropertyMaps& maps);

/// The instant of a date column (seconds since 2001-01-01 UTC); none where the seconds lie beyond
/// what a date holds.
std::optional<Date> apertureDate(std::optional<double> referenceSeconds);

/// The metadata of an Aperture version (or of a master, through its original version): the IPTC,
/// EXIF and other properties of the properties database by key, the dates the caller gives and
/// the version's rating.
class ApertureMetadata final : public AperturePhotoMetadata {
 public:
  /// `captureDate` and `originalDate` are floating, recorded at `captureDateOffset` when given.
  ApertureMetadata(AperturePropertyMaps maps, std::optional<Date> captureDate, std::optional<Date> originalDate,
                   std::optional<int> rating, std::optional<int> captureDateOffset = std::nullopt)
      : maps_(std::move(maps)),
        captureDate_(captureDate),
        originalDate_(originalDate),
        rating_(rating),
        captureDateOffset_(captureDateOffset) {}
  ApertureMetadata(std::map<std::string, std::string> iptcStrings, std::optional<int> rating) : rating_(rating) {
    maps_.iptc = std::move(iptcStrings);
  }

  std::optional<std::string> title() const override;
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> creator() const override;
  std::optional<std::string> usageTerms() const override;
  std::optional<int> starRating() const override { return rating_; }
  std::optional<bool> favorite() const override { return std::nullopt; }
  std::string description() const override;

  IPTCStringData iptcStringData() const override { return maps_.iptc; }
  const AperturePropertyMaps& propertyMaps() const { return maps_; }
  /// The floating capture date and its offset, as given.
  ApertureCaptureTime captureTime() const { return {captureDate_, captureDateOffset_}; }
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override;
  /// Camera, lens, exposure, location, flash and video values of the EXIF maps; the dates given,
  /// else the capture date stored as date components in the picture's time zone.
  EXIF exif() const override;

 private:
  std::optional<std::string> text(std::string_view key) const;
  AperturePropertyMaps maps_;
  std::optional<Date> captureDate_;
  std::optional<Date> originalDate_;
  std::optional<int> rating_;
  std::optional<int> captureDateOffset_;
};

/// A row of RKMaster of type "IMGT".
class ApertureMasterDefinition final : public MasterWithAlternate, public MetaSourceDefinition {
 public:
  std::string uuid_;
  std::int64_t modelId = 0;
  std::optional<std::string> alternateMasterUuid_;
  std::optional<std::string> originalVersionUuid;
  std::optional<std::string> name;
  std::optional<std::string> importUuid_;
  std::optional<std::string> projectName_;
  std::optional<std::string> projectUuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  bool fileIsReference_ = false;
  std::optional<std::string> imagePath;
  std::optional<std::string> masterPath_;
  std::optional<std::string> type;
  std::optional<std::string> subtype;
  bool isTrulyRaw_ = false;
  ImageType fileFormat_ = ImageType::Unknown;
  std::optional<CGFloat> fileWidth_;
  std::optional<CGFloat> fileHeight_;
  std::optional<int> rotation;
  std::uint64_t fileSize_ = 0;
  std::shared_ptr<const ApertureMetadata> metadata_;

  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<std::string> importUuid() const override { return importUuid_; }
  std::optional<std::string> projectName() const override { return projectName_; }
  std::optional<std::string> projectKey() const override { return projectUuid_; }
  std::string uuid() const override { return uuid_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  /// The same digest as an older Photos master of that uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_; }
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return fileIsReference_; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  /// The stored rotation as an orientation.
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  bool isTrulyRaw() const override { return isTrulyRaw_; }
  ImageType fileFormat() const override { return fileFormat_; }
  std::optional<std::string> colorSpaceName() const override { return std::nullopt; }
  std::shared_ptr<const CCT> cct() const override { return nullptr; }
  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::apertureMaster; }
  /// The other file of a RAW+JPEG pair.
  std::optional<std::string> alternateMasterUuid() const override { return alternateMasterUuid_; }
  std::string description() const override { return "Aperture Master " + name.value_or("Unnamed"); }
  std::string debugDescription() const override { return description(); }
};

/// A row of RKVersion of an image master.
class AperturePhotoVersionDefinition final : public VersionDefinition, public MetaSourceDefinition {
 public:
  AperturePhotoVersionDefinition(std::string uuid, std::string masterUuid)
      : uuid_(std::move(uuid)), masterUuid_(std::move(masterUuid)) {}

  std::string uuid_;
  std::string masterUuid_;
  std::int64_t modelId = 0;
  std::optional<std::string> versionName_;
  std::int64_t versionNumber_ = 0;
  bool isOriginal = false;
  /// The version that is the photo where its original version is in the trash.
  bool standsForMaster_ = false;
  bool hasAdjustments = false;
  bool hasEnabledAdjustments = false;
  std::optional<CGFloat> masterFileWidth_;
  std::optional<CGFloat> masterFileHeight_;
  std::optional<CGFloat> pixelWidth_;
  std::optional<CGFloat> pixelHeight_;
  std::optional<int> rotation_;
  std::optional<EXIF::EXIFOrientation> masterOrientation_;
  bool hasRawMaster_ = false;
  PhotoStatusFlag flagStatus_ = PhotoStatusFlag::none;
  PhotoColorTag colorTag_ = PhotoColorTag::clear;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  std::optional<Date> lastEditedDate_;
  std::optional<std::string> masterPath_;
  std::shared_ptr<const ApertureMetadata> metadata_;
  std::optional<std::string> imageEnclosingFolderPath;
  /// The version property list, set only when the file exists.
  std::optional<std::string> apversionUrl;
  /// Entries read from the library database when there is no version property list.
  std::optional<std::vector<ApertureImageAdjustmentData>> _rawImageAdjustmentData;
  /// Why edits of the version could not be read (a damaged property list, an undecodable row), one
  /// line each; the version goes on without them.
  std::vector<std::string> unreadableEdits;
  std::shared_ptr<const ImageAdjustmentStack> _adjustments;
  /// The image proxies of ImageProxies.apdb: the preview below "Previews", the thumbnails below
  /// "Thumbnails".
  std::optional<std::string> previewPath_;
  std::optional<std::string> thumbnailPath_;
  std::optional<std::string> miniThumbnailPath_;

  /// The image properties of the master file, read when a raw version's stack is built.
  std::optional<core::ImageProperties> masterIOProperties;

  /// The stack from the version property list when there is one, else from the database entries;
  /// none with neither. Clears the database entries. A raw version also gets the white balance its
  /// camera recorded in the master file; with `skipReadMetadataFromDisk` a version with a property
  /// list does not open the master file for it.
  void buildAdjustments(bool skipReadMetadataFromDisk = false);

  std::string uuid() const override { return uuid_; }
  PhotoStatusFlag flagStatus() const override { return flagStatus_; }
  PhotoColorTag colorTag() const override { return colorTag_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_; }
  std::string masterUuid() const override { return masterUuid_; }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return versionName_; }
  std::int64_t versionNumber() const override { return versionNumber_; }
  bool isMasterVersion() const override { return isOriginal || standsForMaster_; }
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<CGFloat> masterFileWidth() const override { return masterFileWidth_; }
  std::optional<CGFloat> masterFileHeight() const override { return masterFileHeight_; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return masterOrientation_; }
  std::optional<CGFloat> masterPixelWidth() const override;
  std::optional<CGFloat> masterPixelHeight() const override;
  std::optional<CGFloat> masterAspectRatio() const override;
  bool hasRawMaster() const override { return hasRawMaster_; }
  std::optional<CGFloat> pixelWidth() const override { return pixelWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return pixelHeight_; }
  std::optional<int> rotation() const override { return rotation_; }
  std::optional<CGFloat> aspectRatio() const override;
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }
  std::optional<std::string> thumbnailPath() const override { return thumbnailPath_; }
  std::optional<std::string> miniThumbnailPath() const override { return miniThumbnailPath_; }
  std::optional<std::string> previewPath() const override { return previewPath_; }
  std::optional<std::string> fullSizePreviewPath() const override { return previewPath_; }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::apertureVersion; }
};

/// The orientation of an Aperture rotation: 90 RightTop, 180 BottomRight, 270 LeftBottom, else TopLeft.
EXIF::EXIFOrientation apertureOrientation(std::optional<int> rotation);

/// Where none of a master's listed versions is its original (the original was deleted and waits in
/// the trash), marks the one that is the photo now: the version the master names, else its first.
/// Without one, every writer would take the photo for a copy of a photo that is not there.
template <typename Version>
void markStandInForDeletedOriginal(const std::vector<std::shared_ptr<Version>>& versions,
                                   const std::optional<std::string>& originalVersionUuid) {
  if (versions.empty()) return;
  for (const auto& version : versions)
    if (version->isOriginal) return;
  auto chosen = versions.begin();
  for (auto it = versions.begin(); it != versions.end(); ++it) {
    if (originalVersionUuid && (*it)->uuid_ == *originalVersionUuid) {
      chosen = it;
      break;
    }
    if ((*it)->versionNumber_ < (*chosen)->versionNumber_) chosen = it;
  }
  (*chosen)->standsForMaster_ = true;
}

}  // namespace tremoline::kit
