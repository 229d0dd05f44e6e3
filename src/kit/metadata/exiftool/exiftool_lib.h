#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/metadata/exiftool/exiftool.h"
#include "kit/metadata/metadata_types.h"

namespace tremoline::kit {

/// Camera and lens texts as exiftool prints them.
struct ExifToolGearMetaData {
  std::optional<std::string> cameraMake, cameraModel, lensMake, lensModel, lensInfo;
};

/// GPS texts in exiftool's printed form ("48 deg 51' 30.240000\" N", "Above Sea Level").
struct ExifToolGPSMetaData {
  std::optional<std::string> latitude, latitudeRef, longitude, longitudeRef, altitude, altitudeRef;

  static ExifToolGPSMetaData fromNumbers(double latitude, double longitude, double altitude);
  std::optional<double> decimalLatitude() const;
  std::optional<double> decimalLongitude() const;
  std::optional<double> decimalAltitude() const;
};

/// Picture properties as exiftool reads them.
struct ExifToolPhotoMetaData {
  double exifFileWidth = 0, exifFileHeight = 0, fileWidth = 0, fileHeight = 0;
  int64_t exifOrientation = 0;
  std::optional<double> aperture, exposureTime, iso;
  std::optional<MetaDate> captureDate;
};

struct ExifToolMetaData {
  std::optional<ExifToolPhotoMetaData> fileMetadata;
  std::optional<ExifToolGPSMetaData> gpsMetadata;
  std::optional<ExifToolGearMetaData> gearMetadata;
};

/// The bridge to one exiftool child for its whole life. Reads give nothing and writes false on
/// failure, with exiftool's own diagnostics on standard error.
class ExifToolLib {
 public:
  ExifToolLib();
  /// The program to start: $TREMOLINE_EXIFTOOL when set, else "exiftool" through the search path.
  static std::string exifToolPath();

  bool writeGPSData(double latitude, double longitude, const std::string& file);
  bool writeGPSData(double latitude, double longitude, double altitude, const std::string& file);
  bool writeGPSData(const std::optional<ExifToolGPSMetaData>& gps, const std::string& file);

  /// Writes "name = value" per tag of the file, all tags, to standard output.
  void readFrom(const std::string& file);
  /// The lines readFrom writes; nothing when the file or exiftool fails.
  std::optional<std::string> allTagsText(const std::string& file);
  std::optional<ExifToolGearMetaData> readGearFrom(const std::string& file);
  std::optional<ExifToolPhotoMetaData> readPropertiesFrom(const std::string& file);
  std::optional<ExifToolGPSMetaData> readGPSFrom(const std::string& file);
  std::optional<ExifToolMetaData> readMetadataFrom(const std::string& file);

  static ExifToolGearMetaData gearFrom(const TagInfo* tags);
  static ExifToolPhotoMetaData photoMetadataFromInfo(const TagInfo* tags);
  static ExifToolGPSMetaData gpsFrom(const TagInfo* tags);

  ExifTool& wrappedLibrary() { return *tool_; }
  /// Time limit of a read, in seconds.
  double readTimeoutSeconds = 30;
  /// Time limit of a write, in seconds.
  double writeTimeoutSeconds = 10;

 private:
  std::unique_ptr<TagInfo> read(const std::string& file, const std::optional<std::string>& options,
                                const char* operation);
  bool write(const std::string& file);
  std::unique_ptr<ExifTool> tool_;
};

}  // namespace tremoline::kit
