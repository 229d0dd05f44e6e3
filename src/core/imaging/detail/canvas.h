#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/detail/vips_bridge.h"

namespace tremoline::core::imaging_detail {

/// An affine transform with the graphics library's conventions: device = apply(user).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// The transform that first translates user coordinates, then applies this one.
  Affine translated(double x, double y) const;
  Affine rotated(double angle) const;
  Affine scaled(double sx, double sy) const;
  std::optional<Affine> inverted() const;
  bool isAxisAligned() const { return b == 0 && c == 0; }
};

/// A drawing surface of premultiplied float RGBA in one colour space, origin at the bottom left as in the
/// graphics library; rows are stored top first.
class Canvas {
 public:
  /// Canvases hold float pixels, so they are smaller than the largest decoded image.
  static constexpr double kMaxCanvasPixels = 1 << 27;
  /// Nullopt when a dimension is not a usable pixel count.
  static std::optional<Canvas> make(double width, double height, ColorSpaceRef space);

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  Affine ctm;
  bool highQuality = true;

  void fillAll(const CGColor& color);
  /// Fills the pixels whose centres lie inside an odd number of the rectangles (device coordinates).
  void fillRectsEvenOdd(const std::vector<CGRect>& rects, const CGColor& color);
  /// Draws the image upright into the user rectangle through the current transform (source over).
  void drawImage(const CGImage& image, const CGRect& rect);
  /// Draws a coverage mask with its lower-left corner at the device point, tinted with the colour.
  void drawMask(const TextMask& mask, CGPoint lowerLeft, const CGColor& color, std::optional<CGPoint> shadowOffset = {},
                double shadowBlur = 0, std::optional<CGColor> shadowColor = {});
  /// Restricts later drawing to the inside of the path (non-zero rule, device coordinates).
  void clipToPath(const BezierPath& path);
  void resetClip() { clip_.clear(); }

  CGImage makeImage(CGImageAlphaInfo alphaInfo = CGImageAlphaInfo::premultipliedLast) const;

 private:
  Canvas(size_t w, size_t h, ColorSpaceRef space);
  void blend(size_t index, const float (&src)[4], float coverage);
  std::array<float, 4> colorIn(const CGColor& color) const;

  size_t width_, height_;
  ColorSpaceRef space_;
  std::vector<float> pixels_;
  std::vector<float> clip_;
};

}  // namespace tremoline::core::imaging_detail
