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

/// One IPTC IIM dataset: record 1 is the envelope (90 the coded character set), record 2 the
/// application (5 object name, 25 keywords, 80 by-line, 90 city, 120 caption). The value is written
/// byte for byte, in whatever character set it is given.
struct IptcDataset {
  uint8_t record;
  uint8_t dataset;
  std::string value;
};
/// Whether the APP13 block holds the MD5 digest of its IPTC (resource 0x0425), as Photoshop,
/// Lightroom and exiftool keep it when they bring XMP and IPTC in line: none, the record's own, or
/// the digest of an earlier record (IPTC changed by a tool that knows nothing of XMP).
enum class IptcDigest { none, matching, stale };
/// A JPEG with a Photoshop APP13 block holding the datasets as IPTC (inserted after SOI), as
/// exiftool and Photoshop write it.
std::vector<uint8_t> withIptc(const std::vector<uint8_t>& jpeg, const std::vector<IptcDataset>& datasets,
                              IptcDigest digest = IptcDigest::none);
/// A JPEG with an APP1 XMP segment holding `packet` right after SOI, where Lightroom and exiftool put it.
std::vector<uint8_t> withXmp(const std::vector<uint8_t>& jpeg, const std::string& packet);
/// The XMP packet darktable writes into a photo it exports: its colour labels as its own numbers
/// ("0" red to "4" purple) in document order, and a rating.
std::string darktableExportPacket(const std::vector<std::string>& labels, int rating);
/// A small JPEG whose IPTC caption, object name, city and keywords are written in Latin-1 with no
/// coded character set: exiftool's default ("Café Zürich", "Ærø", keyword "Garçon").
std::vector<uint8_t> latin1IptcJpeg();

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
