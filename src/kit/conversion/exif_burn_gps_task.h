#pragma once

#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/metadata/exif.h"

namespace tremoline::kit {

/// Writes a GPS position into the EXIF of a file just copied into the destination. Never throws: a
/// failure is logged and reported as a failure result.
class ExifBurnGPSTask final : public FileBasedCoordinatorTask {
 public:
  ExifBurnGPSTask(EXIF::ExifGPS gps, std::string destinationPath)
      : gps_(std::move(gps)), destinationPath_(std::move(destinationPath)) {}
  std::string description() const override;
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

  const EXIF::ExifGPS& gps() const { return gps_; }
  const std::string& destinationPath() const { return destinationPath_; }

 private:
  EXIF::ExifGPS gps_;
  std::string destinationPath_;
};

/// Writes latitude, longitude and (when known) altitude of the group into the file through exiftool.
/// Throws MetadataError noSuchFileError without a file, failedToWriteGPSData when exiftool fails; does
/// nothing when latitude or longitude is absent.
void writeGPSData(const EXIF::ExifGPS& gps, const std::string& file);

}  // namespace tremoline::kit
