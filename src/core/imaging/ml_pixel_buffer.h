#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/property_value.h"

namespace tremoline::core::ml {

/// A four-character pixel-format code.
constexpr uint32_t fourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
inline constexpr uint32_t kCVPixelFormatType_32ARGB = 32;
inline constexpr uint32_t kCVPixelFormatType_32BGRA = fourCC("BGRA");
inline constexpr uint32_t kCVPixelFormatType_32RGBA = fourCC("RGBA");
inline constexpr uint32_t kCVPixelFormatType_OneComponent8 = fourCC("L008");
inline constexpr uint32_t kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = fourCC("420v");

/// Status codes of buffer creation.
inline constexpr int32_t kCVReturnInvalidPixelFormat = -6680;
inline constexpr int32_t kCVReturnInvalidSize = -6681;

/// One plane of a planar buffer.
struct PixelBufferPlane {
  size_t width = 0, height = 0, bytesPerRow = 0, offset = 0;
};

/// A pixel buffer: rows of pixels in one format (rows may be longer than the pixels), optional planes,
/// creation attributes and attachments, some of which propagate to derived buffers.
class PixelBuffer {
 public:
  PixelBuffer(size_t width, size_t height, uint32_t pixelFormat, size_t bytesPerRow,
              std::vector<PixelBufferPlane> planes, size_t byteCount, PropertyValue::Dictionary attributes);

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  uint32_t pixelFormat() const { return pixelFormat_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  const std::vector<PixelBufferPlane>& planes() const { return planes_; }
  const PropertyValue::Dictionary& attributes() const { return attributes_; }
  uint8_t* baseAddress() { return storage_.data(); }
  const uint8_t* baseAddress() const { return storage_.data(); }
  size_t byteCount() const { return storage_.size(); }

  void setAttachment(const std::string& key, PropertyValue value, bool propagate);
  /// The attachments that propagate to derived buffers.
  PropertyValue::Dictionary propagatedAttachments() const;
  const std::map<std::string, PropertyValue>& attachments() const { return attachments_; }

  bool lockBaseAddress(bool readOnly);
  void unlockBaseAddress(bool readOnly);
  int lockCount() const { return lockCount_; }

 private:
  size_t width_, height_;
  uint32_t pixelFormat_;
  size_t bytesPerRow_;
  std::vector<PixelBufferPlane> planes_;
  PropertyValue::Dictionary attributes_;
  std::map<std::string, PropertyValue> attachments_;
  std::set<std::string> propagating_;
  std::vector<uint8_t> storage_;
  int lockCount_ = 0;
};

using PixelBufferRef = std::shared_ptr<PixelBuffer>;

/// Bytes per pixel of a packed format (0 for planar or unknown formats).
size_t bytesPerPixel(uint32_t pixelFormat);

PropertyValue::Dictionary defaultPixelBufferAttributes();
PixelBufferRef createPixelBuffer(size_t width, size_t height, uint32_t pixelFormat = kCVPixelFormatType_32BGRA);
PixelBufferRef createPixelBufferWithOwnedBytes(size_t width, size_t height, uint32_t pixelFormat);
PixelBufferRef deepCopy(const PixelBuffer& source);
PixelBufferRef deepCopy(const PixelBuffer& source, const PropertyValue::Dictionary& attributes);

/// Scales a crop of a 4-byte-per-pixel source into the destination; requests outside either buffer are refused.
void resizePixelBuffer(PixelBuffer& source, PixelBuffer& destination, long cropX, long cropY, long cropWidth,
                       long cropHeight, long scaleWidth, long scaleHeight);
PixelBufferRef resizedPixelBuffer(PixelBuffer& source, long cropX, long cropY, long cropWidth, long cropHeight,
                                  long scaleWidth, long scaleHeight);
void resizePixelBuffer(PixelBuffer& source, PixelBuffer& destination, long width, long height);
PixelBufferRef resizedPixelBuffer(PixelBuffer& source, long width, long height);
void resizePixelBufferWithCoreImage(PixelBuffer& source, long width, long height, PixelBuffer& destination);
/// Quarter turns counter-clockwise (0 to 3).
void rotate90PixelBuffer(PixelBuffer& source, PixelBuffer& destination, uint8_t factor);
PixelBufferRef rotated90PixelBuffer(PixelBuffer& source, uint8_t factor);

/// The image drawn (stretched) into a new buffer.
PixelBufferRef pixelBufferRGB(const CGImage& image);
PixelBufferRef pixelBufferRGB(const CGImage& image, size_t width, size_t height);
PixelBufferRef pixelBufferGray(const CGImage& image);
PixelBufferRef pixelBufferGray(const CGImage& image, size_t width, size_t height);
PixelBufferRef pixelBuffer(const CGImage& image, size_t width, size_t height, uint32_t pixelFormat,
                           const ColorSpaceRef& colorSpace, CGImageAlphaInfo alphaInfo);
/// A buffer over a copy of the image's own bytes; nothing when the format does not describe the image's layout.
PixelBufferRef pixelBuffer(const CGImage& image, uint32_t pixelFormat);

std::optional<CGImage> cgImageFromPixelBuffer(const PixelBuffer& buffer);
/// Premultiplied RGBA in the image's own colour space; zeros for an image without one.
std::vector<uint8_t> rgbaBytes(const CGImage& image);
std::optional<CGImage> cgImageFromRGBABytes(const std::vector<uint8_t>& bytes, size_t width, size_t height);
std::optional<CGImage> cgImageFromGrayBytes(const std::vector<uint8_t>& bytes, size_t width, size_t height);

}  // namespace tremoline::core::ml
