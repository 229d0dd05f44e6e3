#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/property_value.h"

namespace tremoline::core::imaging_detail {

/// EXIF, TIFF, GPS and IPTC dictionaries read with Exiv2, keyed as the image property tree keys them.
struct EmbeddedMetadata {
  PropertyValue::Dictionary exif;
  PropertyValue::Dictionary tiff;
  PropertyValue::Dictionary gps;
  PropertyValue::Dictionary iptc;
  std::optional<int64_t> orientation;
  /// The thumbnail stored in the EXIF block (JPEG bytes), when there is one.
  std::vector<uint8_t> storedThumbnail;
};

std::optional<EmbeddedMetadata> readEmbeddedMetadata(const uint8_t* data, size_t size);

/// What LibRaw reports for a camera raw file.
struct RawInfo {
  int width = 0;  // as stored, before the orientation is applied
  int height = 0;
  int orientation = 1;
  std::string make;
  std::string model;
  double iso = 0;
  double shutter = 0;
  double aperture = 0;
  double focalLength = 0;
  int64_t timestamp = 0;
};

std::optional<RawInfo> probeRaw(const uint8_t* data, size_t size);
/// The developed raw image, not turned upright (the orientation is reported separately).
std::optional<CGImage> decodeRaw(const uint8_t* data, size_t size);
/// The embedded preview of a raw file, as encoded bytes (JPEG) or decoded pixels.
std::optional<CGImage> rawPreview(const uint8_t* data, size_t size);

}  // namespace tremoline::core::imaging_detail
