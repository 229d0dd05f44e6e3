#include "kit/conversion/exif_burn_gps_task.h"

#include <cmath>
#include <filesystem>

#include "kit/metadata/exiftool/exiftool_lib.h"
#include "kit/metadata/iptc.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

void writeGPSData(const EXIF::ExifGPS& gps, const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    throw MetadataError(MetadataError::Code::noSuchFileError, "No file to write GPS data into at " + file);
  }
  if (!gps._latitude || !gps._longitude) return;
  double latitude = *gps._latitude;
  if (gps._latitudeRef) {
    latitude = std::fabs(latitude);
    if (*gps._latitudeRef == EXIF::ExifLatitudeRef::S) latitude = -latitude;
  }
  double longitude = *gps._longitude;
  if (gps._longitudeRef) {
    longitude = std::fabs(longitude);
    if (*gps._longitudeRef == EXIF::ExifLongitudeRef::W) longitude = -longitude;
  }
  ExifToolLib tool;
  const bool written = gps.altitude ? tool.writeGPSData(latitude, longitude, *gps.altitude, file)
                                    : tool.writeGPSData(latitude, longitude, file);
  if (!written) {
    throw MetadataError(MetadataError::Code::failedToWriteGPSData, "exiftool could not write GPS data into " + file);
  }
}

std::string ExifBurnGPSTask::description() const {
  return "ExifBurnGPSTask of GPS data: " + gps_.description() + " to path: " + destinationPath_;
}

std::unique_ptr<TaskResult> ExifBurnGPSTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
  try {
    writeGPSData(gps_, destinationPath_);
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  } catch (const std::exception& e) {
    engine_detail::logger().log(platform::LogLevel::error, "Error while burning GPS in Exif: " + localizedDescriptionOf(e),
                                {"run(with:coordinator:)", __FILE__, __LINE__});
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        description(), "Metadata error [Failed to burn GPS data into image file]", std::nullopt));
  }
}

}  // namespace tremoline::kit
