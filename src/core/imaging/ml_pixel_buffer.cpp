/*
 * Creates, copies, scales and turns in-memory pixel buffers and converts them to and from images.
 * Creation works out the row size and byte count from the format, and refuses sizes over a fixed
 * limit. The scaling and turning functions check sizes and formats first, then lock both buffers,
 * work row by row or pixel by pixel with each buffer's own row size, and unlock again. Variants
 * that return a buffer allocate it, carry over the propagated attachments and hand it to the
 * variant that fills a given destination. Image conversion uses premultiplied colours in the
 * four-byte formats.
 */
#include "core/imaging/ml_pixel_buffer.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "core/imaging/detail/vips_bridge.h"

namespace tremoline::core::ml {

namespace {

constexpr size_t kMaxSide = 1 << 16;

// Byte count of w x h x bpp, or nullopt when it would overflow or exceed the largest buffer we make.
std::optional<size_t> byteCount(size_t w, size_t h, size_t bpp) {
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  // The sides are limited first, so the 64-bit product can't wrap. At one byte per pixel 65536 x
  // 65536 is exactly 2^32 and still passes; at four bytes it is refused.
  const uint64_t n = static_cast<uint64_t>(w) * h * bpp;
  if (n > (uint64_t{1} << 32)) return std::nullopt;
  return static_cast<size_t>(n);
}

void say(const std::string& line) { std::cout << line << std::endl; }

// All or nothing: when this returns false neither lock is held any more, so callers may return at
// once and must call unlockBoth() only after a true result.
bool lockBoth(PixelBuffer& source, PixelBuffer& destination) {
  if (!source.lockBaseAddress(true)) {
    say("Error: could not lock source pixel buffer");
    return false;
  }
  if (!destination.lockBaseAddress(false)) {
    say("Error: could not lock destination pixel buffer");
    source.unlockBaseAddress(true);
    return false;
  }
  if (source.baseAddress() == nullptr || destination.baseAddress() == nullptr) {
    say("Error: could not get pixel buffer base address");
    destination.unlockBaseAddress(false);
    source.unlockBaseAddress(true);
    return false;
  }
  return true;
}

void unlockBoth(PixelBuffer& source, PixelBuffer& destination) {
  destination.unlockBaseAddress(false);
  source.unlockBaseAddress(true);
}

}  // namespace

// Row size, planes and byte count are taken as given, so the caller must pass a count that covers
// every row and plane it describes. The memory starts zeroed.
PixelBuffer::PixelBuffer(size_t width, size_t height, uint32_t pixelFormat, size_t bytesPerRow,
                         std::vector<PixelBufferPlane> planes, size_t byteCount, PropertyValue::Dictionary attributes)
    : width_(width),
      height_(height),
      pixelFormat_(pixelFormat),
      bytesPerRow_(bytesPerRow),
      planes_(std::move(planes)),
      attributes_(std::move(attributes)),
      storage_(byteCount, 0) {}

void PixelBuffer::setAttachment(const std::string& key, PropertyValue value, bool propagate) {
  attachments_[key] = std::move(value);
  // Setting a key again also replaces its earlier propagation choice. Keys in propagating_ always
  // have an entry in attachments_, which the at() lookup in propagatedAttachments() depends on.
  if (propagate) {
    propagating_.insert(key);
  } else {
    propagating_.erase(key);
  }
}

PropertyValue::Dictionary PixelBuffer::propagatedAttachments() const {
  PropertyValue::Dictionary d;
  for (const auto& key : propagating_) d[key] = attachments_.at(key);
  return d;
}

// Locking is a counter and not a mutex: it doesn't block, and the read-only flag makes no
// difference.
bool PixelBuffer::lockBaseAddress(bool) {
  ++lockCount_;
  return true;
}

void PixelBuffer::unlockBaseAddress(bool) {
  // A surplus unlock leaves the counter at 0 instead of wrapping round.
  if (lockCount_ > 0) --lockCount_;
}

// Covers single-plane formats. The 0 for all others, the two-plane video format included, is what
// callers test to refuse a format they can't address pixel by pixel.
size_t bytesPerPixel(uint32_t format) {
  switch (format) {
    case kCVPixelFormatType_32ARGB:
    case kCVPixelFormatType_32BGRA:
    case kCVPixelFormatType_32RGBA:
      return 4;
    case kCVPixelFormatType_OneComponent8:
      return 1;
    default:
      return 0;
  }
}

PropertyValue::Dictionary defaultPixelBufferAttributes() {
  return {{"kCVPixelBufferMetalCompatibilityKey", true},
          {"kCVPixelBufferOpenGLCompatibilityKey", true},
          {"kCVPixelBufferIOSurfacePropertiesKey",
           PropertyValue::Dictionary{{"kCVPixelBufferIOSurfaceCoreAnimationCompatibilityKey", true}}}};
}

namespace {

// On failure the result is null and status holds the reason; on success status is 0.
PixelBufferRef makeBuffer(size_t width, size_t height, uint32_t format, PropertyValue::Dictionary attributes,
                          int32_t& status) {
  status = 0;
  if (format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
    auto luma = byteCount(width, height, 1);
    if (!luma) {
      status = kCVReturnInvalidSize;
      return nullptr;
    }
    // The second plane has half the size in both directions, rounded up so that odd sides are
    // still covered. A 5 x 3 buffer has 15 bytes in the first plane, then 2 rows of 3 two-byte
    // pairs from offset 15, 27 bytes in all.
    const size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<PixelBufferPlane> planes = {{width, height, width, 0}, {cw, ch, cw * 2, *luma}};
    return std::make_shared<PixelBuffer>(width, height, format, width, std::move(planes), *luma + cw * 2 * ch,
                                         std::move(attributes));
  }
  const size_t bpp = bytesPerPixel(format);
  if (bpp == 0) {
    status = kCVReturnInvalidPixelFormat;
    return nullptr;
  }
  auto count = byteCount(width, height, bpp);
  if (!count) {
    status = kCVReturnInvalidSize;
    return nullptr;
  }
  // Rows are packed without padding, so the row size is exactly the width times the pixel size.
  return std::make_shared<PixelBuffer>(width, height, format, width * bpp, std::vector<PixelBufferPlane>{}, *count,
                                       std::move(attributes));
}

}  // namespace

PixelBufferRef createPixelBuffer(size_t width, size_t height, uint32_t pixelFormat) {
  int32_t status = 0;
  auto buffer = makeBuffer(width, height, pixelFormat, defaultPixelBufferAttributes(), status);
  if (!buffer) say("Error: could not create pixel buffer " + std::to_string(status));
  return buffer;
}

PixelBufferRef createPixelBufferWithOwnedBytes(size_t width, size_t height, uint32_t pixelFormat) {
  // The size is checked for four bytes per pixel because that is what gets allocated, even for a
  // one-byte format.
  auto count = byteCount(width, height, 4);
  if (!count) {
    say("Error: out of memory");
    return nullptr;
  }
  if (pixelFormat == 0) {
    say("Error: could not create new pixel buffer");
    return nullptr;
  }
  // Rows of width x 4 bytes whatever the format, as the memory is laid out for four-byte pixels.
  return std::make_shared<PixelBuffer>(width, height, pixelFormat, width * 4, std::vector<PixelBufferPlane>{}, *count,
                                       PropertyValue::Dictionary{});
}

PixelBufferRef deepCopy(const PixelBuffer& source) { return deepCopy(source, defaultPixelBufferAttributes()); }

PixelBufferRef deepCopy(const PixelBuffer& source, const PropertyValue::Dictionary& attributes) {
  // Locking changes the lock counter, hence the cast. The pixels of the source are only read.
  PixelBuffer& src = const_cast<PixelBuffer&>(source);
  if (!src.lockBaseAddress(true)) return nullptr;
  PropertyValue::Dictionary merged = source.propagatedAttachments();
  // The given attributes are applied last, so they win over a propagated attachment with the same
  // key. The merged set becomes the attributes of the copy.
  for (const auto& [key, value] : attributes) merged[key] = value;
  int32_t status = 0;
  auto copy = makeBuffer(source.width(), source.height(), source.pixelFormat(), std::move(merged), status);
  if (!copy || !copy->lockBaseAddress(false)) {
    src.unlockBaseAddress(true);
    return nullptr;
  }
  auto copyPlane = [](const uint8_t* from, size_t fromRow, uint8_t* to, size_t toRow, size_t rows, size_t limitFrom,
                      size_t limitTo) {
    // Row sizes can differ, as a source may have padding that the packed copy lacks. With 64-byte
    // source rows and 40-byte target rows, 40 bytes are copied and both pointers then advance by
    // their own row size.
    const size_t length = std::min(fromRow, toRow);
    for (size_t r = 0; r < rows; ++r) {
      // Stops at the first row that would run past the end of either memory block.
      if (r * fromRow + length > limitFrom || r * toRow + length > limitTo) break;
      std::copy_n(from + r * fromRow, length, to + r * toRow);
    }
  };
  if (source.planes().empty()) {
    copyPlane(source.baseAddress(), source.bytesPerRow(), copy->baseAddress(), copy->bytesPerRow(), source.height(),
              source.byteCount(), copy->byteCount());
  } else {
    for (size_t p = 0; p < source.planes().size() && p < copy->planes().size(); ++p) {
      const auto& a = source.planes()[p];
      const auto& b = copy->planes()[p];
      // The limits are the bytes left after each plane's offset, since the row positions inside
      // copyPlane start from the plane and not from the buffer.
      copyPlane(source.baseAddress() + a.offset, a.bytesPerRow, copy->baseAddress() + b.offset, b.bytesPerRow, a.height,
                source.byteCount() - a.offset, copy->byteCount() - b.offset);
    }
  }
  copy->unlockBaseAddress(false);
  src.unlockBaseAddress(true);
  return copy;
}

// Scales the crop rectangle into the top left corner of the destination; pixels beyond the scaled
// size keep their old content. Bytes are carried over in their stored order, so both buffers
// should use the same pixel format.
void resizePixelBuffer(PixelBuffer& source, PixelBuffer& destination, long cropX, long cropY, long cropWidth,
                       long cropHeight, long scaleWidth, long scaleHeight) {
  // Requests outside either buffer are refused before anything is read or written.
  const bool inside = cropX >= 0 && cropY >= 0 && cropWidth > 0 && cropHeight > 0 &&
                      static_cast<size_t>(cropX + cropWidth) <= source.width() &&
                      static_cast<size_t>(cropY + cropHeight) <= source.height() && scaleWidth > 0 && scaleHeight > 0 &&
                      static_cast<size_t>(scaleWidth) <= destination.width() &&
                      static_cast<size_t>(scaleHeight) <= destination.height();
  // The code below addresses pixels as x * 4, so both formats must have four-byte pixels.
  const bool fourBytes = bytesPerPixel(source.pixelFormat()) == 4 && bytesPerPixel(destination.pixelFormat()) == 4;
  if (!inside || !fourBytes) {
    say("Error: the crop or scale rectangle does not fit the pixel buffers");
    return;
  }
  if (!lockBoth(source, destination)) return;
  // The crop is first copied into a block without row padding, because the resampler is given just
  // a width and height and no row size.
  std::vector<uint8_t> region(static_cast<size_t>(cropWidth) * cropHeight * 4);
  for (long y = 0; y < cropHeight; ++y) {
    // With 400-byte rows, a crop at x = 10, y = 2 starts at byte 2 * 400 + 10 * 4 = 840.
    std::copy_n(source.baseAddress() + (cropY + y) * source.bytesPerRow() + cropX * 4, cropWidth * 4,
                region.data() + y * cropWidth * 4);
  }
  auto scaled = imaging_detail::resampleChannels(region, static_cast<int>(cropWidth), static_cast<int>(cropHeight), 4,
                                                 static_cast<int>(scaleWidth), static_cast<int>(scaleHeight));
  if (!scaled) {
    // A failed resampling leaves the destination unchanged, and control still reaches the unlock
    // below.
    say("Error: -21773");
  } else {
    for (long y = 0; y < scaleHeight; ++y) {
      std::copy_n(scaled->data() + y * scaleWidth * 4, scaleWidth * 4,
                  destination.baseAddress() + y * destination.bytesPerRow());
    }
  }
  unlockBoth(source, destination);
}

PixelBufferRef resizedPixelBuffer(PixelBuffer& source, long cropX, long cropY, long cropWidth, long cropHeight,
                                  long scaleWidth, long scaleHeight) {
  // Checked before the casts below, where a negative size would turn into a huge unsigned one.
  if (scaleWidth <= 0 || scaleHeight <= 0) return nullptr;
  auto result =
      createPixelBuffer(static_cast<size_t>(scaleWidth), static_cast<size_t>(scaleHeight), source.pixelFormat());
  if (!result) return nullptr;
  // The attachments are marked as propagating again, so they also reach buffers later derived from
  // the result.
  for (const auto& [key, value] : source.propagatedAttachments()) result->setAttachment(key, value, true);
  resizePixelBuffer(source, *result, cropX, cropY, cropWidth, cropHeight, scaleWidth, scaleHeight);
  return result;
}

void resizePixelBuffer(PixelBuffer& source, PixelBuffer& destination, long width, long height) {
  resizePixelBuffer(source, destination, 0, 0, static_cast<long>(source.width()), static_cast<long>(source.height()),
                    width, height);
}

PixelBufferRef resizedPixelBuffer(PixelBuffer& source, long width, long height) {
  return resizedPixelBuffer(source, 0, 0, static_cast<long>(source.width()), static_cast<long>(source.height()), width,
                            height);
}

// Goes through the same resampler as the plain resize and gives the same pixels; just the argument
// order differs.
void resizePixelBufferWithCoreImage(PixelBuffer& source, long width, long height, PixelBuffer& destination) {
  resizePixelBuffer(source, destination, width, height);
}

// The destination must be a different buffer from the source, because pixels are overwritten while
// others are still to be read.
void rotate90PixelBuffer(PixelBuffer& source, PixelBuffer& destination, uint8_t factor) {
  // Keeps the number of quarter turns between 0 and 3, so 5 acts as 1.
  factor &= 3;
  const size_t W = source.width(), H = source.height();
  // An odd number of quarter turns exchanges width and height, and the destination must already
  // have the exchanged size.
  const bool swap = factor % 2 == 1;
  const bool fits = bytesPerPixel(source.pixelFormat()) == 4 && bytesPerPixel(destination.pixelFormat()) == 4 &&
                    destination.width() == (swap ? H : W) && destination.height() == (swap ? W : H);
  if (!fits) {
    say("Error: the destination pixel buffer does not fit the rotation");
    return;
  }
  if (!lockBoth(source, destination)) return;
  const size_t outW = destination.width(), outH = destination.height();
  // Walks the destination and looks up the source pixel for each position, so every destination
  // pixel is written exactly once.
  for (size_t oy = 0; oy < outH; ++oy) {
    for (size_t ox = 0; ox < outW; ++ox) {
      size_t sx = ox, sy = oy;
      switch (factor) {
        case 1:
          // For a source 4 wide and 3 high, the output's top left pixel comes from (3, 0), the
          // source's top right corner.
          sx = W - 1 - oy, sy = ox;
          break;  // a quarter turn counter-clockwise
        case 2:
          // A half turn mirrors both axes, so the first pixel comes from the last one.
          sx = W - 1 - ox, sy = H - 1 - oy;
          break;
        case 3:
          // A quarter turn clockwise: the output's top left pixel comes from the source's bottom
          // left corner.
          sx = oy, sy = H - 1 - ox;
          break;
        default:
          break;
      }
      std::copy_n(source.baseAddress() + sy * source.bytesPerRow() + sx * 4, 4,
                  destination.baseAddress() + oy * destination.bytesPerRow() + ox * 4);
    }
  }
  unlockBoth(source, destination);
}

PixelBufferRef rotated90PixelBuffer(PixelBuffer& source, uint8_t factor) {
  // Uses the same masking as rotate90PixelBuffer(), so the new buffer has the size that function
  // requires.
  const bool swap = (factor & 3) % 2 == 1;
  auto result = createPixelBuffer(swap ? source.height() : source.width(), swap ? source.width() : source.height(),
                                  source.pixelFormat());
  if (!result) return nullptr;
  for (const auto& [key, value] : source.propagatedAttachments()) result->setAttachment(key, value, true);
  rotate90PixelBuffer(source, *result, factor);
  return result;
}

// Draws an image into a new buffer of the given size and format: convert to RGBA in the colour
// space, stretch if the size differs, premultiply, then arrange the bytes. Proportions are not
// kept.
PixelBufferRef pixelBuffer(const CGImage& image, size_t width, size_t height, uint32_t pixelFormat,
                           const ColorSpaceRef& colorSpace, CGImageAlphaInfo alphaInfo) {
  int32_t status = 0;
  PropertyValue::Dictionary attributes{{"kCVPixelBufferCGImageCompatibilityKey", true},
                                       {"kCVPixelBufferCGBitmapContextCompatibilityKey", true}};
  auto buffer = makeBuffer(width, height, pixelFormat, std::move(attributes), status);
  const size_t bpp = bytesPerPixel(pixelFormat);
  // The two-plane video format does get a buffer, but has no single pixel size, so it is refused
  // here.
  if (!buffer || bpp == 0) return nullptr;
  std::vector<uint8_t> rgba = image.straightRGBA(colorSpace);
  if (image.width() != width || image.height() != height) {
    auto stretched =
        imaging_detail::resampleRGBA(rgba, static_cast<int>(image.width()), static_cast<int>(image.height()),
                                     static_cast<int>(width), static_cast<int>(height));
    if (!stretched) return nullptr;
    rgba = std::move(*stretched);
  }
  buffer->lockBaseAddress(false);
  uint8_t* out = buffer->baseAddress();
  // These alpha modes have no meaningful alpha byte. It is written as 255, while the colours are
  // still darkened by the image's own alpha, as if drawn on black.
  const bool skip = alphaInfo == CGImageAlphaInfo::none || alphaInfo == CGImageAlphaInfo::noneSkipFirst ||
                    alphaInfo == CGImageAlphaInfo::noneSkipLast;
  for (size_t i = 0; i < width * height; ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Adding 127 before the division rounds to nearest: colour 200 at alpha 128 gives (25600 +
    // 127) / 255 = 100.
    const unsigned a = p[3];
    // Drawing composites over a cleared (transparent black) buffer, so colours end up premultiplied.
    const uint8_t r = static_cast<uint8_t>((p[0] * a + 127) / 255), g = static_cast<uint8_t>((p[1] * a + 127) / 255),
                  b = static_cast<uint8_t>((p[2] * a + 127) / 255);
    uint8_t* o = out + (i / width) * buffer->bytesPerRow() + (i % width) * bpp;
    if (bpp == 1) {
      // The weights add up to 1 and the 0.5 rounds to nearest. White would reach 255.5, which
      // min() brings back to 255.
      o[0] = static_cast<uint8_t>(std::min(255.0, 0.2126 * r + 0.7152 * g + 0.0722 * b + 0.5));
      continue;
    }
    const uint8_t A = skip ? 255 : static_cast<uint8_t>(a);
    switch (pixelFormat) {
      case kCVPixelFormatType_32ARGB:
        o[0] = A, o[1] = r, o[2] = g, o[3] = b;
        break;
      case kCVPixelFormatType_32BGRA:
        o[0] = b, o[1] = g, o[2] = r, o[3] = A;
        break;
      // RGBA is the one four-byte format left here, as unsupported formats returned before the
      // loop.
      default:
        o[0] = r, o[1] = g, o[2] = b, o[3] = A;
        break;
    }
  }
  buffer->unlockBaseAddress(false);
  return buffer;
}

PixelBufferRef pixelBufferRGB(const CGImage& image) { return pixelBufferRGB(image, image.width(), image.height()); }
PixelBufferRef pixelBufferRGB(const CGImage& image, size_t width, size_t height) {
  // Skipping alpha puts 255 in the first byte of each pixel, so the result is always opaque.
  return pixelBuffer(image, width, height, kCVPixelFormatType_32ARGB, CGColorSpace::deviceRGB(),
                     CGImageAlphaInfo::noneSkipFirst);
}
PixelBufferRef pixelBufferGray(const CGImage& image) { return pixelBufferGray(image, image.width(), image.height()); }
PixelBufferRef pixelBufferGray(const CGImage& image, size_t width, size_t height) {
  return pixelBuffer(image, width, height, kCVPixelFormatType_OneComponent8, CGColorSpace::deviceGray(),
                     CGImageAlphaInfo::none);
}

// Copies the image's bytes as they are, without converting colours, alpha or byte order.
PixelBufferRef pixelBuffer(const CGImage& image, uint32_t pixelFormat) {
  // The format must describe the image's own bytes; anything else would read past them.
  const size_t bpp = bytesPerPixel(pixelFormat);
  if (bpp == 0 || bpp * 8 != image.bitsPerPixel()) return nullptr;
  // The last row may lack its padding: 3 rows of 64 bytes with 10 four-byte pixels need 2 * 64 +
  // 40 = 168 bytes, not 192.
  const size_t needed = image.bytesPerRow() * (image.height() - 1) + image.width() * bpp;
  if (image.bytes().size() < needed) return nullptr;
  auto buffer =
      std::make_shared<PixelBuffer>(image.width(), image.height(), pixelFormat, image.bytesPerRow(),
                                    std::vector<PixelBufferPlane>{}, image.bytes().size(), PropertyValue::Dictionary{});
  // Row padding is copied along, which is why the buffer was given the image's own row size.
  std::copy(image.bytes().begin(), image.bytes().end(), buffer->baseAddress());
  return buffer;
}

std::optional<CGImage> cgImageFromPixelBuffer(const PixelBuffer& buffer) {
  const size_t bpp = bytesPerPixel(buffer.pixelFormat());
  // Refuses formats without a single pixel size, which includes the two-plane video format.
  if (bpp == 0) return std::nullopt;
  const size_t w = buffer.width(), h = buffer.height();
  if (buffer.byteCount() < buffer.bytesPerRow() * (h - 1) + w * bpp) return std::nullopt;
  if (bpp == 1) {
    std::vector<uint8_t> grey(w * h);
    // Copies just the w pixel bytes of each row, leaving out padding, because the grey image is
    // built from packed rows.
    for (size_t y = 0; y < h; ++y) std::copy_n(buffer.baseAddress() + y * buffer.bytesPerRow(), w, &grey[y * w]);
    return CGImage::fromGray(w, h, std::move(grey));
  }
  std::vector<uint8_t> rgba(w * h * 4);
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = buffer.baseAddress() + y * buffer.bytesPerRow() + x * 4;
      uint8_t* o = &rgba[(y * w + x) * 4];
      switch (buffer.pixelFormat()) {
        case kCVPixelFormatType_32ARGB:
          // Moves alpha from the first byte to the last; the colours keep their order.
          o[0] = p[1], o[1] = p[2], o[2] = p[3], o[3] = p[0];
          break;
        case kCVPixelFormatType_32BGRA:
          o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3];
          break;
        default:
          std::copy_n(p, 4, o);
          break;
      }
    }
  }
  // The colours are not multiplied here. They are labelled premultiplied, which matches what
  // pixelBuffer() writes when it draws an image.
  return CGImage(w, h, 8, 32, w * 4, CGImageAlphaInfo::premultipliedLast, CGColorSpace::deviceRGB(), std::move(rgba));
}

std::vector<uint8_t> rgbaBytes(const CGImage& image) {
  std::vector<uint8_t> out(image.width() * image.height() * 4, 0);
  // An image without a colour space can't be converted and yields all zeros at the full expected
  // length.
  if (!image.colorSpace()) return out;
  const auto rgba = image.straightRGBA();
  for (size_t i = 0; i < out.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // At alpha 255 the rounding leaves a colour unchanged, and at alpha 0 it always gives 0.
    for (int c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    out[i + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

std::optional<CGImage> cgImageFromRGBABytes(const std::vector<uint8_t>& bytes, size_t width, size_t height) {
  auto needed = byteCount(width, height, 4);
  // Too few bytes, a zero side or an oversized picture gives nullopt. Surplus bytes at the end are
  // ignored.
  if (!needed || bytes.size() < *needed) return std::nullopt;
  // The input is taken as packed, premultiplied RGBA, the layout that rgbaBytes() produces, so the
  // two can be used as a pair.
  return CGImage(width, height, 8, 32, width * 4, CGImageAlphaInfo::premultipliedLast, CGColorSpace::deviceRGB(),
                 std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*needed)));
}

std::optional<CGImage> cgImageFromGrayBytes(const std::vector<uint8_t>& bytes, size_t width, size_t height) {
  auto needed = byteCount(width, height, 1);
  if (!needed || bytes.size() < *needed) return std::nullopt;
  // Just the first width x height bytes are copied, one per pixel, so the caller's vector stays
  // independent of the image.
  return CGImage::fromGray(width, height,
                           std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*needed)));
}

}  // namespace tremoline::core::ml
