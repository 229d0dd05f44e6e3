#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/geometry_helpers.h"

namespace tremoline::core {

/// A colour space: a name and, for calibrated spaces, the ICC profile that defines it.
/// Device spaces carry no profile and are taken as sRGB (RGB) or gamma-2.2 grey where a profile is needed.
class CGColorSpace {
 public:
  enum class Model { gray, rgb, xyz };

  /// Names of the colour spaces the system knows ("kCGColorSpaceSRGB" ...); unknown names give null.
  static std::shared_ptr<const CGColorSpace> named(std::string_view name);
  static std::shared_ptr<const CGColorSpace> deviceRGB();
  static std::shared_ptr<const CGColorSpace> deviceGray();
  static std::shared_ptr<const CGColorSpace> sRGB();
  static std::shared_ptr<const CGColorSpace> displayP3();
  static std::shared_ptr<const CGColorSpace> adobeRGB1998();
  static std::shared_ptr<const CGColorSpace> genericXYZ();
  /// A space made from ICC bytes; null when the bytes are not a usable RGB or grey profile.
  static std::shared_ptr<const CGColorSpace> fromICCData(std::vector<uint8_t> icc, std::string name = {});

  CGColorSpace(std::string name, Model model, std::vector<uint8_t> icc);
  const std::string& name() const { return name_; }
  Model model() const { return model_; }
  /// Empty for device spaces.
  const std::vector<uint8_t>& iccData() const { return icc_; }
  size_t numberOfComponents() const { return model_ == Model::gray ? 1 : 3; }
  /// The description stored in the profile, or the name.
  std::string profileDescription() const;

 private:
  std::string name_;
  Model model_;
  std::vector<uint8_t> icc_;
};

using ColorSpaceRef = std::shared_ptr<const CGColorSpace>;

/// True when both spaces describe the same colours (same object, same name or same profile bytes).
bool sameColorSpace(const ColorSpaceRef& a, const ColorSpaceRef& b);

/// A colour: components in its colour space, alpha last.
struct CGColor {
  ColorSpaceRef space;
  std::vector<double> components;

  static CGColor rgb(double r, double g, double b, double a = 1, ColorSpaceRef space = CGColorSpace::sRGB());
  static CGColor gray(double white, double a = 1);
  /// The colour matched to another space (default intent); nullopt when it cannot be matched.
  std::optional<CGColor> converted(const ColorSpaceRef& to) const;
  /// "#" and two upper-case hex digits per component after matching to Adobe RGB (1998), alpha included.
  std::string hexString() const;
};

/// How alpha is stored, with the numbering of the graphics library's bitmap info.
enum class CGImageAlphaInfo : uint32_t {
  none = 0,
  premultipliedLast = 1,
  premultipliedFirst = 2,
  last = 3,
  first = 4,
  noneSkipLast = 5,
  noneSkipFirst = 6,
  alphaOnly = 7,
};

/// Errors of the resizing operations.
enum class ResizeErrorCode {
  imageResizingFailed,
  cgContextCreationFailed,
  pngDataCreationFailed,
  noSuchFile,
  imageReadingFailed
};
/// Errors of the arbitrary-angle and quarter-turn rotations.
enum class RotateErrorCode { cgContextCreationFailed };

/// Thrown by the resizing operations.
class CGImageResizeError : public std::runtime_error {
 public:
  explicit CGImageResizeError(ResizeErrorCode code);
  ResizeErrorCode code() const { return code_; }

 private:
  ResizeErrorCode code_;
};

/// Thrown when no drawing context can be made for a rotation.
class CGImageRotateError : public std::runtime_error {
 public:
  CGImageRotateError() : std::runtime_error("cgContextCreationFailed") {}
};

/// Methods of resizing an image.
enum class ResizeMethod : int { coreGraphics = 0, imageIO = 1, vImage = 2, adaptative = 3, fastest = 4 };
std::optional<ResizeMethod> resizeMethodFromRawValue(int raw);
const std::vector<ResizeMethod>& allResizeMethods();

/// Formats of written thumbnails.
enum class ImageWriteFormat { jpeg, png, heic };
/// The thumbnail formats of the foundation library (core/util/thumbnail_sizes.h).
enum class ThumbnailFormat;

/// A decoded image: immutable 8-bit pixels with their layout and colour space. Copies share the pixels;
/// an operation that "returns the receiver" returns a copy that `isSameImage` the receiver.
class CGImage {
 public:
  /// Wraps pixels; throws std::invalid_argument when the layout does not match the bytes.
  CGImage(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
          CGImageAlphaInfo alphaInfo, ColorSpaceRef space, std::vector<uint8_t> bytes);

  /// An image from straight (not premultiplied) RGBA bytes, stored with the given alpha layout.
  static CGImage fromStraightRGBA(size_t width, size_t height, const std::vector<uint8_t>& rgba, ColorSpaceRef space,
                                  CGImageAlphaInfo alphaInfo = CGImageAlphaInfo::premultipliedLast);
  /// A one-channel grey image.
  static CGImage fromGray(size_t width, size_t height, std::vector<uint8_t> gray,
                          ColorSpaceRef space = CGColorSpace::deviceGray());
  /// Pixel counts above this are refused everywhere a canvas is made.
  static constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
  static constexpr double kMaxDimension = 1 << 20;
  /// A size in pixels a catalog stored; none where it is negative, not a number or more than any
  /// image holds (a damaged row), which a writer would otherwise record as a width of 2^63.
  static std::optional<double> storedDimension(std::optional<double> pixels) {
    if (!pixels || !(*pixels >= 0 && *pixels <= kMaxDimension)) return std::nullopt;
    return pixels;
  }

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bitsPerComponent() const { return bitsPerComponent_; }
  size_t bitsPerPixel() const { return bitsPerPixel_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  CGImageAlphaInfo alphaInfo() const { return alphaInfo_; }
  uint32_t bitmapInfo() const { return static_cast<uint32_t>(alphaInfo_); }
  const ColorSpaceRef& colorSpace() const { return space_; }
  const std::vector<uint8_t>& bytes() const { return *bytes_; }
  bool isSameImage(const CGImage& other) const { return bytes_ == other.bytes_; }
  bool hasAlpha() const;

  CGSize size() const { return {static_cast<CGFloat>(width_), static_cast<CGFloat>(height_)}; }
  CGFloat maxDimension() const { return static_cast<CGFloat>(std::max(width_, height_)); }
  CGFloat minDimension() const { return static_cast<CGFloat>(std::min(width_, height_)); }

  /// Straight RGBA bytes in the image's own colour space (grey is spread to three channels).
  std::vector<uint8_t> straightRGBA() const;
  /// Straight RGBA bytes matched to another colour space.
  std::vector<uint8_t> straightRGBA(const ColorSpaceRef& to) const;

  // Orientation, resizing and rotation.
  CGImage byFixingOrientation(std::optional<uint32_t> orientation) const;
  CGImage resized(ResizeMethod method, std::optional<uint32_t> orientation, CGFloat toMaxDimension) const;
  CGImage resized(ResizeMethod method, Rotation90 rotation, CGFloat toMaxDimension) const;
  CGImage resized(CGSize to, ResizeMethod method) const;
  CGImage resizedWithCoreGraphics(CGSize to) const;
  CGImage resizedWithImageIO(CGSize to) const;
  std::optional<CGImage> resizedWithVImage(CGSize to) const;
  CGImage rotated(Rotation90 rotation) const;
  CGImage rotated(CGFloat degrees, CGPoint around) const;
  CGImage rotatedByRadians(CGFloat radians, CGPoint around) const;
  std::optional<CGImage> resizeWithPadding(CGSize to, const CGColor& paddingColor) const;
  /// The part of the image inside the rectangle (pixels, y up from the bottom edge); the image itself when
  /// the rectangle misses it.
  CGImage cropped(const CGRect& to) const;

  // Masks, placeholders and overlays.
  std::optional<CGImage> masking(const CGRect& fractionRect, const CGColor& maskColor) const;
  std::optional<CGImage> maskingAndPlaceHolder(const CGColor& maskColor, std::string_view placeholderText) const;
  static std::optional<CGImage> placeholderImage(CGSize ofSize, std::string_view text, const CGColor& background);
  CGImage overlaid(const std::optional<CGImage>& overlay, CGPoint at) const;
  std::optional<CGImage> overlaid(const std::optional<CGImage>& overlay, CGPoint at, const CGRect& within) const;
  std::optional<CGImage> withRoundedCorners(CGFloat radius) const;

  // Pixel conversions.
  static std::optional<CGImage> fastARGBImage(const CGImage& from);
  static std::optional<CGImage> fastARGBImageProPhoto(const CGImage& from);
  std::optional<CGImage> fastARGBImage() const { return fastARGBImage(*this); }
  std::vector<uint8_t> grayBytes() const;
  std::vector<double> grayValues() const;
  /// Premultiplied RGBA in Display P3.
  std::vector<uint8_t> rgbaBytes() const;
  std::vector<uint8_t> grayscaleBytes() const;
  std::vector<double> averageValues() const;
  std::vector<double> luminanceValues() const;
  /// Premultiplied ARGB bytes in device RGB, 4 x width per row.
  std::optional<std::vector<uint8_t>> makeARGBContext() const;

  // Encoding and writing.
  std::optional<std::vector<uint8_t>> pngData() const;
  std::optional<std::vector<uint8_t>> tiffData() const;
  std::optional<std::vector<uint8_t>> jpegData(double compressionQuality) const;
  /// Encodes by uniform type identifier ("public.png", "public.jpeg", "public.tiff", "public.heic" ...).
  std::optional<std::vector<uint8_t>> data(std::string_view ofType, std::optional<double> quality = {}) const;
  bool write(const std::string& path, std::string_view type, bool createDirectory,
             std::optional<double> compressionQuality, bool convertToARGB) const;
  bool writeJPEG(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const;
  bool writePNG(const std::string& path, bool createDirectory) const;
  bool writeTIFF(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const;
  bool writeHEIC(const std::string& path, bool createDirectory, bool convertToARGB, double quality) const;
  bool write(const std::string& path, ImageWriteFormat format, double quality) const;
  /// JPEG and HEIC with the quality, PNG without; the folder is not created.
  bool write(const std::string& path, ThumbnailFormat format, double quality) const;
  static void writeURLOnDiskIfNeeded(const std::string& path);
  /// "↔︎:W ↕︎:H".
  std::string sizeDescription() const;

 private:
  size_t width_, height_, bitsPerComponent_, bitsPerPixel_, bytesPerRow_;
  CGImageAlphaInfo alphaInfo_;
  ColorSpaceRef space_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

/// The uniform type identifiers the encoders know.
namespace uti {
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view jpeg = "public.jpeg";
inline constexpr std::string_view tiff = "public.tiff";
inline constexpr std::string_view heic = "public.heic";
inline constexpr std::string_view webp = "org.webmproject.webp";
inline constexpr std::string_view gif = "com.compuserve.gif";
}  // namespace uti

}  // namespace tremoline::core
