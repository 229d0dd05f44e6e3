/*
 * Resizes, rotates, pads and crops images; the receiver is left as it was and the result comes
 * back as a separate image. Orientation fixes, quarter turns and crops copy stored pixel bytes, so
 * they keep the layout and lose no quality, while other size and angle changes resample or redraw.
 * The resize calls that take a bound work out a target size, hand it to the overload that picks a
 * method, and orient the result last. Some methods throw on failure and others return an empty
 * optional, so callers must check which contract applies.
 */
#include <cmath>
#include <numbers>

#include "core/imaging/cg_image.h"
#include "core/imaging/detail/canvas.h"
#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/imaging_log.h"

namespace tremoline::core {

using imaging_detail::Canvas;

namespace {

// Checks a requested size before any integer conversion: finite, at least one pixel after truncation,
// and within the largest canvas.
bool usableTargetSize(CGSize size) {
  // Converting NaN or infinity to an integer is undefined, so they are refused before the casts in
  // the callers can see them. After truncation 1.9 counts as one pixel, and 0.9 becomes 0 and is
  // refused.
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return false;
  const double w = std::trunc(size.width), h = std::trunc(size.height);
  // Sides and area are limited separately: a long thin image can have few pixels and still exceed
  // the side limit. The area is multiplied as doubles, so it cannot wrap.
  return w >= 1 && h >= 1 && w <= CGImage::kMaxDimension && h <= CGImage::kMaxDimension &&
         w * h <= static_cast<double>(CGImage::kMaxPixels);
}

// An image of the new size in the layout and colour space of the model image.
CGImage inLayoutOf(const CGImage& model, size_t width, size_t height, const std::vector<uint8_t>& rgba) {
  // A single-channel model takes one byte from each RGBA group: the fourth for an alpha-only
  // image, otherwise the first. Rows of the result are packed, hence the row length equal to the
  // width.
  if (model.bitsPerPixel() == 8) {
    std::vector<uint8_t> one(width * height);
    const bool alphaOnly = model.alphaInfo() == CGImageAlphaInfo::alphaOnly;
    for (size_t i = 0; i < one.size(); ++i) one[i] = rgba[i * 4 + (alphaOnly ? 3 : 0)];
    return CGImage(width, height, 8, 8, width, model.alphaInfo(), model.colorSpace(), std::move(one));
  }
  return CGImage::fromStraightRGBA(width, height, rgba, model.colorSpace(), model.alphaInfo());
}

// Reorders the pixels for one of the eight EXIF orientations; the layout is kept byte for byte.
CGImage permuted(const CGImage& image, uint32_t orientation) {
  // Walks the output and looks up the source pixel for each position, so no output pixel is left
  // unset. Orientations 5 to 8 exchange the sides, which is why the output size is settled before
  // the loop.
  const size_t W = image.width(), H = image.height();
  const bool swap = orientation >= 5 && orientation <= 8;
  const size_t outW = swap ? H : W, outH = swap ? W : H;
  const size_t bpp = image.bitsPerPixel() / 8;
  std::vector<uint8_t> out(outW * outH * bpp);
  const auto& in = image.bytes();
  for (size_t y = 0; y < outH; ++y) {
    for (size_t x = 0; x < outW; ++x) {
      size_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = W - 1 - x, sy = y;
          break;
        case 3:
          sx = W - 1 - x, sy = H - 1 - y;
          break;
        case 4:
          sx = x, sy = H - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          // With a 3 by 2 source the output is 2 wide and 3 high: output (0,0) reads source (0,1),
          // the lower left, and output (1,0) reads source (0,0). The picture turns a quarter
          // clockwise.
          sx = y, sy = H - 1 - x;
          break;
        case 7:
          sx = W - 1 - y, sy = H - 1 - x;
          break;
        case 8:
          sx = W - 1 - y, sy = x;
          break;
        default:
          break;
      }
      // Source rows are stepped by their stored length, which may include padding; the output is
      // packed.
      const uint8_t* src = in.data() + sy * image.bytesPerRow() + sx * bpp;
      std::copy(src, src + bpp, out.data() + (y * outW + x) * bpp);
    }
  }
  return CGImage(outW, outH, 8, image.bitsPerPixel(), outW * bpp, image.alphaInfo(), image.colorSpace(),
                 std::move(out));
}

}  // namespace

CGImage CGImage::byFixingOrientation(std::optional<uint32_t> orientation) const {
  // Values outside the eight EXIF orientations have no upright form: the image stays as it is.
  if (!orientation || *orientation <= 1 || *orientation > 8) return *this;
  return permuted(*this, *orientation);
}

CGImage CGImage::resized(ResizeMethod method, std::optional<uint32_t> orientation, CGFloat bound) const {
  const CGFloat longer = maxDimension();
  // Never enlarges. The negated comparison also sends a NaN bound here, so the image is then only
  // oriented. A zero or negative bound passes on and is refused as a target size.
  if (!(bound < longer)) return byFixingOrientation(orientation);
  const CGFloat f = bound / longer;
  // Rounding up keeps thin images alive: 5000 by 2 with a bound of 100 gives a factor of 0.02 and
  // a height of 0.04, which becomes 1. Rounding down would give 0 and an error.
  const CGSize target{std::ceil(static_cast<CGFloat>(width_) * f), std::ceil(f * static_cast<CGFloat>(height_))};
  // The target was computed from the stored sides, so the turn must come after scaling; turning
  // first could exchange width and height beneath it.
  return resized(target, method).byFixingOrientation(orientation);
}

CGImage CGImage::resized(ResizeMethod method, Rotation90 rotation, CGFloat bound) const {
  return resized(method, std::optional<uint32_t>(exifOrientation(rotation)), bound);
}

CGImage CGImage::resized(CGSize to, ResizeMethod method) const {
  // Compared before truncation: 100.5 does not match a 100 pixel side, so that request is still
  // resampled, to 100.
  if (static_cast<CGFloat>(width_) == to.width && static_cast<CGFloat>(height_) == to.height) return *this;
  if (!usableTargetSize(to)) throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
  switch (method) {
    case ResizeMethod::coreGraphics:
    case ResizeMethod::fastest:
      return resizedWithCoreGraphics(to);
    case ResizeMethod::imageIO:
      return resizedWithImageIO(to);
    case ResizeMethod::vImage: {
      auto image = resizedWithVImage(to);
      if (!image) throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
      return *image;
    }
    case ResizeMethod::adaptative:
      // The second method runs only after a resize error from the first. Its own error, and other
      // exception types from either, reach the caller.
      try {
        return resizedWithCoreGraphics(to);
      } catch (const CGImageResizeError&) {
        return resizedWithImageIO(to);
      }
  }
  throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
}

CGImage CGImage::resizedWithCoreGraphics(CGSize to) const {
  if (!usableTargetSize(to)) throw CGImageResizeError(ResizeErrorCode::cgContextCreationFailed);
  const auto w = static_cast<size_t>(std::trunc(to.width)), h = static_cast<size_t>(std::trunc(to.height));
  auto pixels = imaging_detail::resampleRGBA(straightRGBA(), static_cast<int>(width_), static_cast<int>(height_),
                                             static_cast<int>(w), static_cast<int>(h));
  if (!pixels) throw CGImageResizeError(ResizeErrorCode::cgContextCreationFailed);
  return inLayoutOf(*this, w, h, *pixels);
}

CGImage CGImage::resizedWithImageIO(CGSize to) const {
  if (!usableTargetSize(to)) throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
  auto png = pngData();
  if (!png) throw CGImageResizeError(ResizeErrorCode::pngDataCreationFailed);
  // Only the longer requested side is passed on, so 300 by 100 asks for 300 and the shorter side
  // has no influence on the result.
  const double side = std::max(std::trunc(to.width), std::trunc(to.height));
  auto thumbnail = imaging_detail::thumbnail(png->data(), png->size(), static_cast<int>(side), true);
  if (!thumbnail) throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
  return *thumbnail;
}

// Uses the same resampler as resizedWithCoreGraphics, but gives four channels with alpha first
// even for a single-channel source, and reports failure as an empty optional.
std::optional<CGImage> CGImage::resizedWithVImage(CGSize to) const {
  if (!usableTargetSize(to)) return std::nullopt;
  const auto w = static_cast<size_t>(std::trunc(to.width)), h = static_cast<size_t>(std::trunc(to.height));
  auto pixels = imaging_detail::resampleRGBA(straightRGBA(), static_cast<int>(width_), static_cast<int>(height_),
                                             static_cast<int>(w), static_cast<int>(h));
  if (!pixels) return std::nullopt;
  return fromStraightRGBA(w, h, *pixels, CGColorSpace::sRGB(), CGImageAlphaInfo::first);
}

CGImage CGImage::rotated(Rotation90 rotation) const {
  switch (rotation) {
    case Rotation90::noRotation:
      return *this;
    case Rotation90::rotation90:
      return permuted(*this, 6);
    case Rotation90::rotation180:
      return permuted(*this, 3);
    case Rotation90::rotation270:
      return permuted(*this, 8);
  }
  return *this;
}

CGImage CGImage::rotated(CGFloat degrees, CGPoint around) const {
  return rotatedByRadians(degrees / 180 * std::numbers::pi, around);
}

CGImage CGImage::rotatedByRadians(CGFloat angle, CGPoint around) const {
  if (!std::isfinite(angle) || !std::isfinite(around.x) || !std::isfinite(around.y)) throw CGImageRotateError();
  auto canvas = Canvas::make(static_cast<double>(width_), static_cast<double>(height_), colorSpace());
  if (!canvas) throw CGImageRotateError();
  const double H = static_cast<double>(height_);
  // The point's y is flipped into canvas coordinates: in a 100 pixel high image, 30 becomes 70.
  // The pivot is moved to the origin, the turn applied and the pivot moved back. This must be set
  // before drawing, and the canvas keeps the source size, so corners turned past its edges are
  // lost.
  canvas->ctm = canvas->ctm.translated(around.x, H - around.y).rotated(angle).translated(-around.x, -(H - around.y));
  canvas->drawImage(*this, {0, 0, static_cast<double>(width_), H});
  return canvas->makeImage();
}

std::optional<CGImage> CGImage::resizeWithPadding(CGSize to, const CGColor& paddingColor) const {
  if (static_cast<CGFloat>(width_) == to.width && static_cast<CGFloat>(height_) == to.height) return *this;
  if (!usableTargetSize(to)) return std::nullopt;
  auto canvas = Canvas::make(to.width, to.height, colorSpace());
  if (!canvas) return std::nullopt;
  const CGRect bounds{0, 0, std::trunc(to.width), std::trunc(to.height)};
  // The padding colour covers the whole canvas and must go down before the image; it also shows
  // through transparent pixels.
  canvas->fillRectsEvenOdd({bounds}, paddingColor);
  const CGRect fitted = aspectFitRect(size(), bounds);
  canvas->drawImage(*this, fitted);
  return canvas->makeImage();
}

CGImage CGImage::cropped(const CGRect& to) const {
  const CGRect bounds{0, 0, static_cast<CGFloat>(width_), static_cast<CGFloat>(height_)};
  const CGRect r = to.standardized().intersection(bounds);
  // A rectangle that misses the image returns the whole image, not an empty one.
  if (r.isNull() || r.isEmpty()) return *this;
  const auto x0 = static_cast<size_t>(std::floor(r.minX())), x1 = static_cast<size_t>(std::ceil(r.maxX()));
  // The rectangle counts y from the bottom while rows are stored from the top. In a 100 pixel high
  // image, y from 10 to 30 selects rows 70 up to 90. Fractional edges are widened outwards, so x
  // from 10.2 to 20.5 takes columns 10 to 20.
  const auto yTop = static_cast<size_t>(std::floor(static_cast<double>(height_) - r.maxY()));
  const auto yBottom = static_cast<size_t>(std::ceil(static_cast<double>(height_) - r.minY()));
  const size_t w = std::min(x1, width_) - x0, h = std::min(yBottom, height_) - yTop;
  if (w == 0 || h == 0) return *this;
  const size_t bpp = bitsPerPixel_ / 8;
  std::vector<uint8_t> out(w * h * bpp);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = bytes_->data() + (yTop + y) * bytesPerRow_ + x0 * bpp;
    std::copy(row, row + w * bpp, out.data() + y * w * bpp);
  }
  return CGImage(w, h, 8, bitsPerPixel_, w * bpp, alphaInfo_, space_, std::move(out));
}

}  // namespace tremoline::core
