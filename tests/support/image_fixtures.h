#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::testing {

/// Straight RGBA pixels of a W x H image where every pixel has its own colour: red grows to the right,
/// green downwards, blue with the index.
std::vector<uint8_t> distinctPixels(size_t width, size_t height);
/// An sRGB image of distinctPixels, stored with straight alpha last.
core::CGImage distinctImage(size_t width, size_t height);
/// A smooth diagonal gradient with a few shapes, good for perceptual hashes.
core::CGImage sceneImage(size_t width, size_t height, int variant = 0);
/// One colour everywhere.
core::CGImage solidImage(size_t width, size_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

/// A JPEG with an EXIF block (inserted after SOI) holding an orientation and, when given, a stored
/// thumbnail (itself JPEG bytes).
std::vector<uint8_t> withExif(const std::vector<uint8_t>& jpeg, std::optional<uint16_t> orientation,
                              const std::vector<uint8_t>& thumbnail = {});

/// Camera fields of the EXIF block written by withExifFields.
struct ExifFields {
  std::optional<uint16_t> orientation;
  std::optional<uint16_t> lightSource;
  std::optional<uint16_t> whiteBalance;
  std::vector<uint8_t> thumbnail;
};
/// A JPEG with an EXIF block holding the fields (camera fields in the EXIF sub-IFD).
std::vector<uint8_t> withExifFields(const std::vector<uint8_t>& jpeg, const ExifFields& fields);

/// Writes bytes to a file, creating its folder.
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// A private temporary folder removed with the object.
class ImagingTempDir {
 public:
  ImagingTempDir();
  ~ImagingTempDir();
  ImagingTempDir(const ImagingTempDir&) = delete;
  ImagingTempDir& operator=(const ImagingTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tremoline::testing
