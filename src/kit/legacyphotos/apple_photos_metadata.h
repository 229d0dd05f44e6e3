#pragma once

// The metadata of the older Apple Photos library: the image properties each master keeps as a
// property list, and the metadata object of its masters and versions.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// The "{TIFF}" group of the stored image properties.
struct ApplePhotosTIFF {
  std::optional<std::int64_t> resolutionUnit;
  std::optional<std::string> software;
  std::optional<std::string> dateTime;
  std::optional<double> XResolution;
  std::optional<std::string> model;
  std::optional<std::string> make;
  std::optional<std::string> serialNumber;
  std::optional<std::string> copyright;
  std::optional<double> YResolution;
};

/// The "{IPTC}" group.
struct ApplePhotosIPTC {
  std::optional<std::string> primaryLocation;
  std::optional<std::string> digitalCreationDate;
  std::optional<std::string> digitalCreationTime;
  std::optional<std::string> dateCreated;
  std::optional<std::string> timeCreated;
  std::optional<std::string> copyrightNotice;
  std::optional<std::string> usageTerms;
  std::optional<std::int64_t> starRating;
};

/// The "{Exif}" group. Coded values keep their EXIF enumeration; a code the enumeration does not
/// know leaves that one field empty.
struct ApplePhotosEXIF {
  std::optional<double> contrast;
  std::optional<std::vector<std::int64_t>> exifVersion;
  std::optional<EXIF::EXIFLightSource> lightSource;
  std::optional<EXIF::ExifFlash::EXIFFlashCode> flash;
  std::optional<std::string> lensModel;
  std::optional<double> recommendedExposureIndex;
  std::optional<EXIF::EXIFExposureMode> exposureMode;
  std::optional<std::vector<double>> lensSpecification;
  std::optional<double> saturation;
  std::optional<double> fNumber;
  std::optional<EXIF::EXIFFileSource> fileSource;
  std::optional<double> sharpness;
  std::optional<double> apertureValue;
  std::optional<EXIF::EXIFMeteringMode> meteringMode;
  std::optional<std::vector<double>> ISOSpeedRatings;
  std::optional<double> exposureBiasValue;
  std::optional<double> shutterSpeedValue;
  std::optional<EXIF::EXIFSceneCaptureType> sceneCaptureType;
  std::optional<double> maxApertureValue;
  std::optional<EXIF::EXIFCustomRendered> customRendered;
  std::optional<double> focalLength;
  std::optional<EXIF::EXIFFocalPlaneResolutionUnit> focalPlaneResolutionUnit;
  std::optional<double> focalPlaneXResolution;
  std::optional<double> focalPlaneYResolution;
  std::optional<std::string> dateTimeOriginal;
  std::optional<EXIF::EXIFSceneType> sceneType;
  std::optional<EXIF::EXIFColorSpace> colorSpace;
  std::optional<std::int64_t> focalLenIn35mmFilm;
  std::optional<double> digitalZoomRatio;
  std::optional<EXIF::EXIFSensitivityType> sensitivityType;
  std::optional<double> brightnessValue;
  std::optional<std::string> dateTimeDigitized;
  std::optional<EXIF::EXIFWhiteBalance> whiteBalance;
  std::optional<double> exposureTime;
  std::optional<EXIF::EXIFExposureProgram> exposureProgram;
  // Never stored in the group; always empty after decoding.
  std::optional<double> longitude;
  std::optional<double> latitude;
  std::optional<double> altitude;
  std::optional<double> direction;
};

/// The "{ExifAux}" group.
struct ApplePhotosExifAux {
  std::optional<std::string> lensModel;
};

/// The "{GPS}" group: values as stored, references as texts.
struct ApplePhotosGPS {
  std::optional<double> latitude;
  std::optional<std::string> latitudeRef;
  std::optional<double> longitude;
  std::optional<std::string> longitudeRef;
  std::optional<double> altitude;
  std::optional<double> imgDirection;
  std::optional<double> destBearing;
  std::optional<std::string> destBearingRef;
};

/// The image properties a master keeps (the "mediaProperties" data note).
struct ApplePhotosMediaProperties {
  std::optional<std::int64_t> pixelHeight;
  std::optional<std::int64_t> pixelWidth;
  std::optional<std::string> colorModel;
  std::optional<std::string> profileName;
  std::optional<std::int64_t> depth;
  std::optional<EXIF::EXIFOrientation> orientation;
  std::optional<double> dpiWidth;
  std::optional<double> dpiHeight;
  std::optional<ApplePhotosTIFF> tiff;
  std::optional<ApplePhotosIPTC> iptc;
  std::optional<ApplePhotosEXIF> exif;
  std::optional<ApplePhotosExifAux> exifAux;
  std::optional<ApplePhotosGPS> gps;

  /// Upper bound of the stored property list; larger blobs are refused.
  static constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

  /// Decodes the stored property list (XML or binary). A value of the wrong type anywhere, a root
  /// that is no dictionary, or bytes that are no property list throw std::runtime_error; an
  /// enumeration code outside its table only leaves that field empty.
  static ApplePhotosMediaProperties decode(std::span<const std::uint8_t> bytes);
};

using ApplePhotosStringNotes = std::map<std::string, std::string>;
using ApplePhotosDecimalNotes = std::map<std::string, double>;
using ApplePhotosIntegerNotes = std::map<std::string, std::int64_t>;
using ApplePhotosDateNotes = std::map<std::string, Date>;

/// The metadata of one master or version of an older Apple Photos library. The media properties
/// are decoded on first use.
class ApplePhotosMetadataObject final : public ApplePhotosMetadata {
 public:
  ApplePhotosMetadataObject(std::optional<ApplePhotosStringNotes> stringData,
                            std::optional<ApplePhotosDateNotes> dateData,
                            std::optional<ApplePhotosDecimalNotes> decimalData,
                            std::optional<ApplePhotosIntegerNotes> integerData,
                            std::optional<std::vector<std::uint8_t>> mediaPropertiesData, std::optional<bool> favorite,
                            std::optional<double> latitude, std::optional<double> longitude);

  /// The capture time of the master or version, for the EXIF dates: the stored image properties
  /// hold none. Set before the object is shared.
  void setCaptureTime(std::optional<Date> floatingDate, std::optional<int> utcOffset) {
    captureDate_ = floatingDate;
    captureDateOffset_ = utcOffset;
  }

  /// The decoded media properties; none when there are none or they do not decode (tried again
  /// at the next call).
  std::optional<ApplePhotosMediaProperties> mediaProperties() const;

  // PhotoMetadata.
  std::optional<std::string> title() const override;
  std::optional<std::string> caption() const override;
  /// The copyright note, else the TIFF copyright of the media properties.
  std::optional<std::string> copyright() const override;
  std::optional<std::string> creator() const override;
  std::optional<std::string> usageTerms() const override;
  std::optional<int> starRating() const override { return std::nullopt; }
  std::optional<bool> favorite() const override { return favorite_; }
  std::string description() const override;

  // ApplePhotosMetadata.
  IPTCStringData stringData() const override { return stringData_; }
  bool hasMediaProperties() const override { return mediaProperties().has_value(); }
  std::optional<std::string> mediaCopyrightNotice() const override;
  /// The IPTC star rating of the media properties within -1 (a reject) to 5 stars: one beyond
  /// them is the nearest, five stars or none.
  std::optional<int64_t> mediaStarRating() const override;
  /// The IPTC star rating of the media properties as stored.
  std::optional<int64_t> storedMediaStarRating() const;
  IPTC iptcFromMediaProperties(const KeywordList& keywords, const FaceList& faces) const override;
  EXIF exifFromMediaProperties() const override;

  const std::optional<ApplePhotosDecimalNotes>& decimalData() const { return decimalData_; }
  const std::optional<ApplePhotosIntegerNotes>& integerData() const { return integerData_; }
  const std::optional<ApplePhotosDateNotes>& dateData() const { return dateData_; }
  std::optional<double> latitude() const { return latitude_; }
  std::optional<double> longitude() const { return longitude_; }

  static IPTC makeIPTC(const std::optional<ApplePhotosMediaProperties>& from, const KeywordList& keywords,
                       const FaceList& faces);
  static EXIF makeEXIF(const std::optional<ApplePhotosMediaProperties>& from);

 private:
  std::optional<std::string> lookUp(std::string_view key) const;

  std::optional<ApplePhotosStringNotes> stringData_;
  std::optional<ApplePhotosDecimalNotes> decimalData_;
  std::optional<ApplePhotosIntegerNotes> integerData_;
  std::optional<ApplePhotosDateNotes> dateData_;
  std::optional<std::vector<std::uint8_t>> mediaPropertiesAsBinary_;
  std::optional<double> latitude_;
  std::optional<double> longitude_;
  std::optional<bool> favorite_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  mutable std::mutex cacheMutex_;
  mutable std::optional<ApplePhotosMediaProperties> mediaProperties_;
};

}  // namespace tremoline::kit
