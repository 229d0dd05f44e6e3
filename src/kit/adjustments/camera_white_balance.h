#pragma once

// The white balance the camera recorded in a master file's EXIF block, for the develop adjustment
// of a raw version (writers and conversion models start from it).

#include <optional>
#include <string>

#include "core/imaging/image_properties.h"
#include "kit/adjustments/photo_development_adjustment.h"

namespace tremoline::kit {

/// The properties of the first image of the file at the path; none when it cannot be read.
std::optional<core::ImageProperties> masterFileProperties(const std::string& path);

/// Sets the white-balance mode (EXIF WhiteBalance: 0 automatic, 1 manual, any other code none) and
/// the light source (EXIF LightSource) of the properties' EXIF dictionary; a value they lack leaves
/// its field as it is.
void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const core::ImageProperties& properties);

}  // namespace tremoline::kit
