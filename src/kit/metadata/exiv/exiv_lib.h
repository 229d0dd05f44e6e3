#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/metadata_types.h"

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

struct ExivGPSMetaData {
  double latitude = 0, longitude = 0, altitude = 0;
  bool hasAltitude = false;
};

struct ExivMetaData {
  std::optional<ExivImageProperties> fileMetadata;
  std::optional<ExivGPSMetaData> gpsMetadata;
  std::optional<ExivGearMetaData> gearMetadata;
};

/// The bridge to Exiv2: every call opens the file anew. Failures give nothing (a line on standard error).
class ExivLib {
 public:
  std::optional<ExivMetaData> readMetaDataFrom(const std::string& path) const;
  /// Camera multipliers 1/x of the as-shot neutral; empty without one, nothing on a zero component.
  std::optional<std::vector<float>> readAsShotFrom(const std::string& path) const;

  /// Every EXIF entry as "key":"written value" lines between braces.
  std::optional<std::string> readJSONStringFrom(const std::string& path) const;
  /// Replaces the EXIF orientation of the image file in place.
  static bool setOrientation(const std::string& path, int64_t orientation);

  /// The image's property tree keyed as the photo applications' image reader keys it: "PixelWidth",
  /// "PixelHeight", "Orientation", "ProfileName" and the "{Exif}", "{ExifAux}", "{TIFF}", "{IPTC}",
  /// "{GPS}" dictionaries. Nothing when Exiv2 cannot open the file.
  static std::optional<PropertyDictionary> imageProperties(const std::string& path);
  /// The text of the embedded XMP tag at a path such as "Xmp.xmp.Label".
  static std::optional<std::string> embeddedXMPValue(const std::string& path, const std::string& key);
};

}  // namespace tremoline::kit
