#pragma once

// The metadata of an image of a Luminar catalog: the capture values of its `image_exiv_attributes`
// row (or of its file when Luminar has not filled the row), its rating and pick, and the IPTC a
// conversion of ours recorded in the migration database.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/luminar/luminar_records.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/metadata_sources.h"

namespace tremoline::kit {

/// Keys of the two EXIF tables: ImageIO's property-key texts, and three of our own.
namespace luminar_keys {
inline constexpr const char* kTIFFModel = "Model";
inline constexpr const char* kTIFFMake = "Make";
inline constexpr const char* kExifLensMake = "LensMake";
inline constexpr const char* kPhotoLensModel = "ExifPhotoLensModel";
inline constexpr const char* kDNGAnalogBalance = "AnalogBalance";
inline constexpr const char* kExifFNumber = "FNumber";
inline constexpr const char* kExifFocalLength = "FocalLength";
inline constexpr const char* kExifFocalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr const char* kExifFocalLenMax = "kCGImagePropertyExifFocalLenMax";
inline constexpr const char* kExifFocalLenMin = "kCGImagePropertyExifFocalLenMin";
inline constexpr const char* kNikonFocusDistance = "FocusDistance";
inline constexpr const char* kExifExposureProgram = "ExposureProgram";
inline constexpr const char* kExifToneContrast = "kCGImagePropertyExifToneContrast";
inline constexpr const char* kExifWhiteBalance = "WhiteBalance";
inline constexpr const char* kCIFFWhiteBalanceIndex = "WhiteBalanceIndex";
inline constexpr const char* kExifMeteringMode = "MeteringMode";
inline constexpr const char* kExifApertureValue = "ApertureValue";
inline constexpr const char* kExifExposureTime = "ExposureTime";
inline constexpr const char* kExifShutterMax = "kCGImagePropertyExifShutterShutterMax";
inline constexpr const char* kExifShutterMin = "kCGImagePropertyExifShutterShutterMin";
inline constexpr const char* kExifExposureBiasValue = "ExposureBiasValue";
inline constexpr const char* kExifISOSpeed = "ISOSpeed";
inline constexpr const char* kCIFFMeasuredEV = "MeasuredEV";
inline constexpr const char* kExifCompressedBitsPerPixel = "CompressedBitsPerPixel";
inline constexpr const char* kExifLightSource = "LightSource";
inline constexpr const char* kExifDateTimeOriginal = "DateTimeOriginal";
inline constexpr const char* kExifShutterSpeedValue = "ShutterSpeedValue";
inline constexpr const char* kIPTCObjectName = "ObjectName";
inline constexpr const char* kIPTCCaptionAbstract = "Caption/Abstract";
inline constexpr const char* kIPTCCopyrightNotice = "CopyrightNotice";
inline constexpr const char* kIPTCRightsUsageTerms = "RightsUsageTerms";
}  // namespace luminar_keys

/// The metadata of one Luminar image, shared by its master and version.
class LuminarCatalogPhotoMetadata final : public LuminarPhotoMetadata {
 public:
  using StringTable = std::map<std::string, std::string>;
  using NumberTable = std::map<std::string, double>;

  LuminarCatalogPhotoMetadata(std::optional<StringTable> exifStringData, std::optional<NumberTable> exifNumberData,
                              std::optional<StringTable> iptcStringData,
                              const std::optional<std::string>& migratedIPTCJSON, std::optional<MetaDate> captureDate,
                              std::optional<int> starRating, std::optional<bool> favorite,
                              std::optional<EXIF::EXIFOrientation> orientation);

  /// The same EXIF tables (shared, not copied) with other marks: a version's metadata beside its
  /// master's, built from the same row.
  std::shared_ptr<LuminarCatalogPhotoMetadata> withMarks(std::optional<int> starRating, std::optional<bool> favorite,
                                                         const std::optional<std::string>& migratedIPTCJSON) const;

  /// Replaces the migrated IPTC with the one the JSON text holds; absent or undecodable clears it.
  void updateMigratedIPTC(const std::optional<std::string>& json);

  std::optional<std::string> title() const override;
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  /// The migrated IPTC's creators joined with ", "; without it none (the camera make names no one).
  std::optional<std::string> creator() const override;
  std::optional<std::string> usageTerms() const override;
  std::optional<int> starRating() const override;
  std::optional<bool> favorite() const override;
  std::string description() const override;

  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override;
  EXIF exif() const override;

  /// Null when absent.
  const StringTable* exifStringData() const { return exifStringData_.get(); }
  const NumberTable* exifNumberData() const { return exifNumberData_.get(); }
  const StringTable* iptcStringData() const { return iptcStringData_.get(); }
  std::optional<IPTC> migratedIPTC() const;
  std::optional<EXIF::EXIFOrientation> orientation() const { return orientation_; }
  std::optional<MetaDate> captureDate() const;
  void setCaptureDate(std::optional<MetaDate> date);
  void setStarRating(std::optional<int> rating);
  void setFavorite(std::optional<bool> favorite);
  /// The position the photo's file holds: Luminar's catalog keeps none of its own.
  std::optional<EXIF::ExifGPS> filePosition() const;
  /// Keeps `position` when it places the photo; one without latitude and longitude or altitude is none.
  void setFilePosition(const EXIF::ExifGPS& position);

 private:
  std::optional<std::string> iptcText(const char* key) const;

  // A catalog holds two of these per image: the tables are shared between master and version.
  std::shared_ptr<const StringTable> exifStringData_;
  std::shared_ptr<const NumberTable> exifNumberData_;
  std::shared_ptr<const StringTable> iptcStringData_;
  const std::optional<EXIF::EXIFOrientation> orientation_;
  // The version and its master share one object; a version may replace the migrated IPTC later.
  mutable std::mutex mutex_;
  std::shared_ptr<const IPTC> migratedIPTC_;
  std::optional<MetaDate> captureDate_;
  std::optional<int> starRating_;
  std::optional<bool> favorite_;
  std::optional<EXIF::ExifGPS> filePosition_;
};

/// Builds an image's metadata from its EXIF row: from the row when Luminar filled it, else from
/// the master file when one is named, else only the capture date, rating and pick.
std::shared_ptr<LuminarCatalogPhotoMetadata> luminarPhotoMetadata(const LuminarExifMetadata& row,
                                                                  const std::optional<std::string>& masterPath,
                                                                  std::int64_t rating, std::optional<bool> favorite,
                                                                  const std::optional<std::string>& migratedIPTC);

}  // namespace tremoline::kit
