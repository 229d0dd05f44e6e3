/*
 * Composes masks, placeholders, overlays and rounded corners on a Canvas. The methods create a
 * canvas, put the base content on it, add shapes, text or a second image in painting order, and
 * return the canvas as a new image. Masks and rounded corners work in the source's colour space,
 * while overlays and placeholders use device RGB. Failure gives an empty optional, except in the
 * overlay without a bounding rectangle, which returns the source instead.
 */
#include <algorithm>
#include <cmath>

#include "core/imaging/cg_image.h"
#include "core/imaging/detail/canvas.h"
#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/imaging_log.h"

namespace tremoline::core {

using imaging_detail::Canvas;
using platform::LogLevel;

namespace {

bool finite(const CGRect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// Returns a canvas with the image already painted, so callers add only what goes on top. Failure
// is logged here and callers need not log it again.
std::optional<Canvas> maskCanvas(const CGImage& image) {
  auto canvas =
      Canvas::make(static_cast<double>(image.width()), static_cast<double>(image.height()), image.colorSpace());
  if (!canvas) {
    imagingLog(LogLevel::error, "CORE-GRAPHICS: fallback failed!");
    return std::nullopt;
  }
  canvas->drawImage(image, {0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())});
  return canvas;
}

// Paints a frame around f, given in fractions of the canvas. On 200 by 100, f of (0.25, 0.2, 0.5,
// 0.6) gives two full-width bands 20 high and two side bands 50 wide and 60 high. The bands must
// meet without overlapping, since the even-odd rule leaves doubly covered areas unpainted.
void paintOutside(Canvas& canvas, const CGRect& f, const CGColor& color) {
  const double W = static_cast<double>(canvas.width()), H = static_cast<double>(canvas.height());
  const double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
  canvas.fillRectsEvenOdd({CGRect(0, 0, W, H * y), CGRect(0, H * (y + h), W, H - H * (y + h)),
                           CGRect(0, H * y, W * x, H * h), CGRect(W * (x + w), H * y, W - W * (x + w), H * h)},
                          color);
}

// Draws one line of text centred by its drawn bounds.
bool drawCenteredText(Canvas& canvas, std::string_view text, const CGColor& color) {
  // Text scales with the shorter side: 640 by 480 gives a size of 48.
  const double side = std::min(canvas.width(), canvas.height());
  auto mask = imaging_detail::renderText(text, 0.1 * side);
  // Having no mask counts as success only for empty text. Both callers ignore the result, so an
  // image without its text is still returned.
  if (!mask) return text.empty();
  const double x = (static_cast<double>(canvas.width()) - mask->width) / 2;
  const double y = (static_cast<double>(canvas.height()) - mask->height) / 2;
  canvas.drawMask(*mask, {x, y}, color);
  return true;
}

}  // namespace

std::optional<CGImage> CGImage::masking(const CGRect& fractionRect, const CGColor& maskColor) const {
  if (!finite(fractionRect)) return std::nullopt;
  auto canvas = maskCanvas(*this);
  if (!canvas) return std::nullopt;
  paintOutside(*canvas, fractionRect, maskColor);
  return canvas->makeImage();
}

std::optional<CGImage> CGImage::maskingAndPlaceHolder(const CGColor& maskColor,
                                                      std::string_view placeholderText) const {
  auto canvas = maskCanvas(*this);
  if (!canvas) return std::nullopt;
  // With a zero rectangle, three of the four bands have no area and the remaining one spans the
  // whole canvas, so the image is covered completely.
  paintOutside(*canvas, {0, 0, 0, 0}, maskColor);
  drawCenteredText(*canvas, placeholderText, CGColor::rgb(1, 1, 1, 1));
  return canvas->makeImage();
}

std::optional<CGImage> CGImage::placeholderImage(CGSize ofSize, std::string_view text, const CGColor& background) {
  if (!(ofSize.width > 0) || std::isnan(ofSize.width) || std::isnan(ofSize.height) || !(ofSize.height > 0)) {
    return std::nullopt;
  }
  auto canvas = Canvas::make(ofSize.width, ofSize.height, CGColorSpace::deviceRGB());
  if (!canvas) {
    imagingLog(LogLevel::error, "Failed to generate the placeholder image");
    return std::nullopt;
  }
  canvas->fillAll(background);
  drawCenteredText(*canvas, text, CGColor::rgb(0, 0, 0, 1));
  return canvas->makeImage();
}

CGImage CGImage::overlaid(const std::optional<CGImage>& overlay, CGPoint at) const {
  if (!overlay || !std::isfinite(at.x) || !std::isfinite(at.y)) return *this;
  // The canvas takes the larger of each side, without counting the offset. A 50 pixel wide overlay
  // at x 80 on a 100 pixel wide image leaves the canvas 100 wide, and 30 columns of the overlay
  // fall outside.
  auto canvas = Canvas::make(static_cast<double>(std::max(width_, overlay->width())),
                             static_cast<double>(std::max(height_, overlay->height())), CGColorSpace::deviceRGB());
  if (!canvas) return *this;
  canvas->drawImage(*this, {0, 0, static_cast<double>(width_), static_cast<double>(height_)});
  canvas->drawImage(*overlay,
                    {at.x, at.y, static_cast<double>(overlay->width()), static_cast<double>(overlay->height())});
  return canvas->makeImage();
}

std::optional<CGImage> CGImage::overlaid(const std::optional<CGImage>& overlay, CGPoint at,
                                         const CGRect& within) const {
  if (!overlay) return *this;
  // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
  if (!(within.size.width > 0) || !(within.size.height > 0)) return std::nullopt;
  if (!finite(within) || !std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  const CGRect placed{at.x, at.y, within.size.width, within.size.height};
  // The room for the overlay is what remains of the rectangle after moving it to the point. For
  // (0, 0, 100, 100) and the point (40, 40) that is 60 by 60, so a 120 by 60 overlay is drawn at
  // 60 by 30, and a 30 by 20 one keeps its size.
  const CGRect area = placed.intersection(within);
  CGSize drawn = overlay->size();
  if (!area.isNull()) {
    const CGRect fitted = aspectFitRect(overlay->size(), {0, 0, area.width(), area.height()});
    // Never enlarged: the natural size is kept when the fitted one would be larger.
    if (!(fitted.size.width > static_cast<double>(overlay->width()))) drawn = fitted.size;
  } else {
    drawn = {0, 0};
  }
  auto canvas = Canvas::make(static_cast<double>(width_), static_cast<double>(height_), CGColorSpace::deviceRGB());
  if (!canvas) return std::nullopt;
  canvas->drawImage(*this, {0, 0, static_cast<double>(width_), static_cast<double>(height_)});
  // With no room left, the overlay is skipped and the source alone is returned, which is not
  // treated as a failure.
  if (drawn.width > 0 && drawn.height > 0) canvas->drawImage(*overlay, {at.x, at.y, drawn.width, drawn.height});
  return canvas->makeImage();
}

std::optional<CGImage> CGImage::withRoundedCorners(CGFloat radius) const {
  // The radius may reach half the shorter side: 30 is accepted for 100 by 60, and 31 is refused.
  if (std::isnan(radius) || minDimension() < 2 * radius) return std::nullopt;
  auto canvas = Canvas::make(static_cast<double>(width_), static_cast<double>(height_), colorSpace());
  if (!canvas) return std::nullopt;
  const CGRect bounds{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
  // The clip affects only later drawing, so it has to precede the image.
  canvas->clipToPath(BezierPath::roundedRect(bounds, {CGRectCorner::allCorners}, {radius, radius}));
  canvas->drawImage(*this, bounds);
  return canvas->makeImage();
}

}  // namespace tremoline::core
