#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/metadata_types.h"

namespace Exiv2 {
class ExifData;
}

namespace tremoline::kit {

struct ExivImageProperties {
  double width = 0;
  double height = 0;
  int64_t orientation = 0;
  std::optional<double> aperture, exposureTime, iso;
  std::optional<MetaDate> captureDate;
};

struct ExivGearMetaData {
  std::optional<std::string> cameraMake, cameraModel, lensMake, lensModel, lensInfo;
};

/// Decimal degrees (north and east positive) and metres (negative below sea level).
struct ExivGPSMetaData {
  double latitude = 0, longitude = 0, altitude = 0;
  bool hasAltitude = false;

  /// A position without altitude.
  static ExivGPSMetaData withLocation(double latitude, double longitude) {
    ExivGPSMetaData gps;
    gps.latitude = latitude;
    gps.longitude = longitude;
    return gps;
  }
  /// A position with altitude.
  static ExivGPSMetaData withLocation(double latitude, double longitude, double altitude) {
    ExivGPSMetaData gps = withLocation(latitude, longitude);
    gps.setAltitude(altitude);
    return gps;
  }
  /// Sets the altitude and marks it present.
  void setAltitude(double value) {
    altitude = value;
    hasAltitude = true;
  }
};

struct ExivMetaData {
  std::optional<ExivImageProperties> fileMetadata;
  std::optional<ExivGPSMetaData> gpsMetadata;
  std::optional<ExivGearMetaData> gearMetadata;
};

/// The bridge to Exiv2: every call opens the file anew. Failures give nothing (a line on standard error).
class ExivLib {
 public:
  /// Gear, GPS and image properties of a file with EXIF data; nothing for a missing file or one without EXIF.
  std::optional<ExivMetaData> readMetaDataFrom(const std::string& path) const;
  /// Image properties alone; pixel size from the image when the EXIF has none.
  std::optional<ExivImageProperties> readImagePropertiesFrom(const std::string& path) const;
  /// Seconds east of UTC of the file's original date ("Exif.Photo.OffsetTimeOriginal", else
  /// "Exif.Photo.OffsetTime"); nothing when the file records none or cannot be read.
  std::optional<int> readCaptureTimeOffsetFrom(const std::string& path) const;
  /// The EXIF texts the file holds under the keys ("Exif.Photo.DateTimeOriginal"), in their order;
  /// none when it cannot be read.
  std::vector<std::string> readExifTextsFrom(const std::string& path, const std::vector<std::string>& keys) const;
  /// Camera and lens texts alone.
  std::optional<ExivGearMetaData> readGearMetaDataFrom(const std::string& path) const;
  /// The GPS position; zeros without altitude when the file has no usable coordinates.
  std::optional<ExivGPSMetaData> readGPSFrom(const std::string& path) const;
  /// Writes one line per EXIF entry (key, tag, type, count, value) to standard output.
  void readFrom(const std::string& path) const;
  /// The text readFrom writes; empty when the file cannot be read.
  std::string tableDump(const std::string& path) const;
  /// Writes the GPS tags into the file in place; false when nothing was given or the write failed.
  bool writeGPSData(const std::optional<ExivGPSMetaData>& gps, const std::string& path) const;

  /// Extraction steps on an EXIF data set; nothing for an empty set.
  static std::optional<ExivImageProperties> getImagePropertiesFrom(const Exiv2::ExifData& data);
  static std::optional<ExivGearMetaData> getGearFrom(const Exiv2::ExifData& data);
  static std::optional<ExivGPSMetaData> getGPSFrom(const Exiv2::ExifData& data);
  /// "d/1 m/1 s/1" of the absolute value in whole degrees, minutes and seconds.
  static std::string gpsRationalText(double value);
  /// Camera multipliers 1/x of the as-shot neutral; empty without one, nothing on a zero component
  /// or for a path that is no regular file (which is not opened).
  std::optional<std::vector<float>> readAsShotFrom(const std::string& path) const;

  /// Every EXIF entry as "key":"written value" lines between braces.
  std::optional<std::string> readJSONStringFrom(const std::string& path) const;
  /// Replaces the EXIF orientation of the image file in place.
  static bool setOrientation(const std::string& path, int64_t orientation);

  /// The image's property tree keyed as the photo applications' image reader keys it: "PixelWidth",
  /// "PixelHeight", "Orientation", "ProfileName" and the "{Exif}", "{ExifAux}", "{TIFF}", "{IPTC}",
  /// "{GPS}" dictionaries. Nothing when Exiv2 cannot open the file.
  static std::optional<PropertyDictionary> imageProperties(const std::string& path);
  /// The same, also giving the embedded XMP's colour labels (as `embeddedXMPLabels`) from the one
  /// read of the file.
  static std::optional<PropertyDictionary> imageProperties(const std::string& path,
                                                           std::vector<std::string>* xmpLabels);
  /// Encoded image bytes with the property tree's "{TIFF}", "{Exif}", "{ExifAux}", "{GPS}" and "{IPTC}"
  /// entries written into them; keys Exiv2 does not know are left out. Nothing when Exiv2 cannot write
  /// metadata into the format.
  static std::optional<std::vector<uint8_t>> withProperties(const std::vector<uint8_t>& encoded,
                                                            const PropertyDictionary& properties);
  /// The colour labels of the embedded XMP: its xmp:Label, else darktable's, which may be several;
  /// empty when it gives none.
  static std::vector<std::string> embeddedXMPLabels(const std::string& path);
  /// The text of the embedded XMP tag at a path such as "Xmp.xmp.Label".
  static std::optional<std::string> embeddedXMPValue(const std::string& path, const std::string& key);
  /// The first of the keys the embedded XMP has a text for, with the file read once.
  static std::optional<std::string> firstEmbeddedXMPValue(const std::string& path,
                                                          const std::vector<std::string>& keys);
  /// What the embedded XMP holds of its title, caption, copyright and usage terms in languages
  /// beside the text read ("title in de-DE, ja-JP"), one line per text; empty when nothing.
  static std::vector<std::string> embeddedXMPOtherLanguageTexts(const std::string& path);
};

}  // namespace tremoline::kit
