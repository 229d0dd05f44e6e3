/*
 * Reads pixels out as plain buffers and writes images as encoded files. The buffers are packed row
 * by row without padding; the readers differ in colour space, weights and rounding, so they are
 * not interchangeable. Encoding goes through data, and the format-specific writers end in the one
 * write overload that prepares the folder, converts, encodes in memory and stores the file. File
 * writers report failure as false.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/imaging/cg_image.h"
#include "core/imaging/color_profile.h"
#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/imaging_log.h"
#include "core/util/thumbnail_sizes.h"

namespace tremoline::core {

using platform::LogLevel;

namespace {

std::vector<uint8_t> premultiplied(std::vector<uint8_t> rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Adding 127 rounds to the nearest value: 200 at alpha 127 gives 25527 / 255 = 100, where
    // plain division would give 99. Alpha 0 clears the colour.
    for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
  }
  return rgba;
}

// The pixel values are converted to target, while label is the space recorded on the result. A
// null in either, or an exception during conversion, becomes an empty optional.
std::optional<CGImage> argbIn(const CGImage& image, const ColorSpaceRef& target, const ColorSpaceRef& label) {
  if (!target || !label) {
    std::cout << "Unable to initialize cgImage or colorSpace." << std::endl;
    return std::nullopt;
  }
  try {
    return CGImage::fromStraightRGBA(image.width(), image.height(), image.straightRGBA(target), label,
                                     CGImageAlphaInfo::first);
  } catch (const std::exception& e) {
    imagingLog(LogLevel::error, std::string("Failed to convert an image to ARGB because of error: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<CGImage> CGImage::fastARGBImage(const CGImage& from) {
  // Device RGB stands for sRGB, so calibrated images are matched to sRGB values first.
  return argbIn(from, CGColorSpace::sRGB(), CGColorSpace::deviceRGB());
}

std::optional<CGImage> CGImage::fastARGBImageProPhoto(const CGImage& from) {
  // The space is null when the profile cannot be loaded; argbIn checks for that.
  auto space = CoreColorProfile::ProPhoto().colorSpace();
  return argbIn(from, space, space);
}

std::vector<uint8_t> CGImage::grayBytes() const {
  std::vector<uint8_t> out(width_ * height_);
  const auto& b = *bytes_;
  if (bitsPerPixel_ == 8) {
    // One channel already: the weights of the four-channel path do not apply.
    for (size_t y = 0; y < height_; ++y) std::copy_n(b.data() + y * bytesPerRow_, width_, out.data() + y * width_);
    return out;
  }
  for (size_t y = 0; y < height_; ++y) {
    const uint8_t* row = b.data() + y * bytesPerRow_;
    for (size_t x = 0; x < width_; ++x) {
      const uint8_t* p = row + x * 4;
      // The integer weights add up to 4094, not 4096, so three bytes of 255 give 254. The sum
      // stays far below the limit of unsigned arithmetic, and the result fits a byte.
      out[y * width_ + x] = static_cast<uint8_t>((p[0] * 870u + p[1] * 2929u + p[2] * 295u) / 4096u);
    }
  }
  return out;
}

// The values stay on the 0 to 255 scale.
std::vector<double> CGImage::grayValues() const {
  auto bytes = grayBytes();
  return std::vector<double>(bytes.begin(), bytes.end());
}

// The colours are converted to Display P3 and then multiplied by alpha. averageValues and
// luminanceValues build on this, so transparent pixels count as dark there.
std::vector<uint8_t> CGImage::rgbaBytes() const { return premultiplied(straightRGBA(CGColorSpace::displayP3())); }

std::vector<uint8_t> CGImage::grayscaleBytes() const {
  std::vector<uint8_t> out(width_ * height_);
  // A gray image can be returned as stored. An alpha-only image also has one byte per pixel, but
  // that byte is opacity, so it takes the RGBA path.
  if (bitsPerPixel_ == 8 && alphaInfo_ != CGImageAlphaInfo::alphaOnly) return grayBytes();
  auto rgba = premultiplied(straightRGBA());
  for (size_t i = 0; i < out.size(); ++i) {
    // An opaque pixel of pure green at 255 gives 182.376, stored as 182. The values are already
    // multiplied by alpha.
    const double v = 0.2126 * rgba[i * 4] + 0.7152 * rgba[i * 4 + 1] + 0.0722 * rgba[i * 4 + 2];
    out[i] = static_cast<uint8_t>(std::lround(std::min(255.0, v)));
  }
  return out;
}

std::vector<double> CGImage::averageValues() const {
  auto rgba = rgbaBytes();
  std::vector<double> out(width_ * height_);
  // Dividing by 3.0 keeps the fraction: 10, 20 and 25 average to 18.33.
  for (size_t i = 0; i < out.size(); ++i) out[i] = (rgba[i * 4] + rgba[i * 4 + 1] + rgba[i * 4 + 2]) / 3.0;
  return out;
}

std::vector<double> CGImage::luminanceValues() const {
  auto rgba = rgbaBytes();
  std::vector<double> out(width_ * height_);
  for (size_t i = 0; i < out.size(); ++i) {
    // Same weights as grayscaleBytes, but on Display P3 values and without rounding.
    out[i] = 0.2126 * rgba[i * 4] + 0.7152 * rgba[i * 4 + 1] + 0.0722 * rgba[i * 4 + 2];
  }
  return out;
}

std::optional<std::vector<uint8_t>> CGImage::makeARGBContext() const {
  auto rgba = premultiplied(straightRGBA(CGColorSpace::sRGB()));
  std::vector<uint8_t> argb(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // Alpha moves to the front after multiplication: bytes r, g, b, a become a, r, g, b.
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  return argb;
}

std::optional<std::vector<uint8_t>> CGImage::data(std::string_view ofType, std::optional<double> quality) const {
  // A NaN or infinite quality is dropped, so the encoder is called as if none had been given.
  if (quality && !std::isfinite(*quality)) quality.reset();
  return imaging_detail::encode(*this, ofType, quality);
}

std::optional<std::vector<uint8_t>> CGImage::pngData() const { return data(uti::png); }
std::optional<std::vector<uint8_t>> CGImage::tiffData() const { return data(uti::tiff); }
std::optional<std::vector<uint8_t>> CGImage::jpegData(double compressionQuality) const {
  return data(uti::jpeg, compressionQuality);
}

// Failure to create the folder is only logged. The write that follows finds the folder missing and
// returns false. A bare file name has no parent and needs nothing created.
void CGImage::writeURLOnDiskIfNeeded(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  if (std::filesystem::exists(parent, ec)) return;
  std::filesystem::create_directories(parent, ec);
  if (ec) imagingLog(LogLevel::error, "writeURLOnDisk error:  " + ec.message() + " (" + parent.string() + ")");
}

bool CGImage::write(const std::string& path, std::string_view type, bool createDirectory,
                    std::optional<double> compressionQuality, bool convertToARGB) const {
  if (createDirectory) writeURLOnDiskIfNeeded(path);
  std::optional<CGImage> converted;
  if (convertToARGB) converted = fastARGBImage(*this);
  // A failed conversion does not stop the write: the original image is encoded instead. The
  // reference may point into converted, which must therefore live until encoding is done.
  const CGImage& image = converted ? *converted : *this;
  // Encoding finishes before the file is opened, because opening truncates it. A failed encode
  // thus leaves an existing file untouched.
  auto bytes = image.data(type, compressionQuality);
  if (!bytes) return false;
  std::error_code ec;
  const std::filesystem::path target(path);
  if (!std::filesystem::is_directory(target.parent_path().empty() ? "." : target.parent_path(), ec)) return false;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  // Closing flushes the buffer, so an error such as a full disk may show only now. The stream is
  // tested afterwards, and a partial file is removed.
  out.close();
  if (!out) {
    std::filesystem::remove(target, ec);
    return false;
  }
  return true;
}

bool CGImage::writeJPEG(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const {
  return write(path, uti::jpeg, createDirectory, quality, convertToARGB);
}
bool CGImage::writePNG(const std::string& path, bool createDirectory) const {
  // PNG is written without a quality and is always offered for ARGB conversion.
  return write(path, uti::png, createDirectory, std::nullopt, true);
}
bool CGImage::writeTIFF(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const {
  return write(path, uti::tiff, createDirectory, quality, convertToARGB);
}
bool CGImage::writeHEIC(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const {
  return write(path, uti::heic, createDirectory, quality, convertToARGB);
}
// This overload never creates the folder, so it must already exist. For PNG the quality is
// ignored.
bool CGImage::write(const std::string& path, ImageWriteFormat format, double quality) const {
  switch (format) {
    case ImageWriteFormat::jpeg:
      return write(path, uti::jpeg, false, quality, true);
    case ImageWriteFormat::png:
      return write(path, uti::png, false, std::nullopt, true);
    case ImageWriteFormat::heic:
      return write(path, uti::heic, false, quality, true);
  }
  return false;
}

bool CGImage::write(const std::string& path, ThumbnailFormat format, double quality) const {
  switch (format) {
    case ThumbnailFormat::JPEG:
      return write(path, ImageWriteFormat::jpeg, quality);
    case ThumbnailFormat::PNG:
      return write(path, ImageWriteFormat::png, quality);
    case ThumbnailFormat::HEIC:
      return write(path, ImageWriteFormat::heic, quality);
  }
  return false;
}

}  // namespace tremoline::core
