/*
 * Opens a master image, takes the properties of its first image and copies the two EXIF
 * white-balance codes into the develop adjustment's camera fields.
 */
#include "kit/adjustments/camera_white_balance.h"

#include "core/imaging/image_source.h"
#include "kit/metadata/image_property_keys.h"

namespace tremoline::kit {

std::optional<core::ImageProperties> masterFileProperties(const std::string& path) {
  const auto source = core::ImageSource::fromURL(path);
  if (!source) return std::nullopt;
  return source->properties(0);
}

void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const core::ImageProperties& properties) {
  const auto* exif = core::property_read::dictionary(properties.rawValue, core::image_property::exifDictionary);
  if (!exif) return;
  if (const auto mode = core::property_read::integer(*exif, imageio::kCGImagePropertyExifWhiteBalance)) {
    // A code the enumeration lacks replaces the field with none, whereas a missing tag skips the
    // assignment and keeps what was there.
    cameraWB.cameraWB = fromRawValue<EXIF::EXIFWhiteBalance>(*mode);
  }
  if (const auto light = core::property_read::integer(*exif, imageio::kCGImagePropertyExifLightSource)) {
    cameraWB.lightSource = fromRawValue<EXIF::EXIFLightSource>(*light);
  }
}

}  // namespace tremoline::kit
