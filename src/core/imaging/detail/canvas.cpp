/*
 * Paints colours, rectangles, images and text masks into a floating-point RGBA buffer and turns it
 * into an 8-bit image at the end. Pixels are premultiplied and stored top row first, while drawing
 * coordinates have y pointing up, so each operation that takes coordinates flips the row when it
 * computes an index. Painting ends in blend, which also applies the clip; a clip therefore affects
 * only what is drawn after it was set. Of the drawing calls, only drawImage goes through the
 * transform; rectangles, masks and clip paths are taken in canvas pixels.
 */
#include "core/imaging/detail/canvas.h"

#include <algorithm>
#include <cmath>

#include "core/imaging/detail/color_management.h"

namespace tremoline::core::imaging_detail {

// The translation acts before the existing transform, so its offset passes through the linear
// part: a scale by 2 translated by (3, 0) gets tx = 6.
Affine Affine::translated(double x, double y) const {
  Affine r = *this;
  r.tx = a * x + c * y + tx;
  r.ty = b * x + d * y + ty;
  return r;
}

// The angle is in radians. The rotation is also applied first, about the current origin, which is
// why tx and ty stay as they are.
Affine Affine::rotated(double angle) const {
  const double cs = std::cos(angle), sn = std::sin(angle);
  Affine r = *this;
  r.a = a * cs + c * sn;
  r.b = b * cs + d * sn;
  r.c = -a * sn + c * cs;
  r.d = -b * sn + d * cs;
  return r;
}

Affine Affine::scaled(double sx, double sy) const {
  Affine r = *this;
  r.a *= sx;
  r.b *= sx;
  r.c *= sy;
  r.d *= sy;
  return r;
}

// Returns nullopt when the determinant is zero or not finite, as for a scale of 0 that flattens
// the plane.
std::optional<Affine> Affine::inverted() const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Affine r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  // Uses the already inverted linear part, so it must come after the four lines above. For a scale
  // of 2 with tx = 6 this gives 0.5 and -3, and 6 maps back to 0.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Creates a canvas or refuses the size. Fractions are cut off, so 10.9 becomes 10 and 0.9 becomes
// 0, which is refused.
std::optional<Canvas> Canvas::make(double width, double height, ColorSpaceRef space) {
  // Comes first because NaN would slip through the comparisons below and can't be converted to
  // size_t.
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  const double w = std::trunc(width), h = std::trunc(height);
  if (w < 1 || h < 1 || w > CGImage::kMaxDimension || h > CGImage::kMaxDimension) return std::nullopt;
  // The product is formed in double, so it can't wrap around as an integer product could.
  if (w * h > kMaxCanvasPixels) return std::nullopt;
  // The buffer holds red, green and blue, so a missing or non-RGB space is replaced by device RGB.
  if (!space || space->model() != CGColorSpace::Model::rgb) space = CGColorSpace::deviceRGB();
  return Canvas(static_cast<size_t>(w), static_cast<size_t>(h), std::move(space));
}

// Zero in all four channels is transparent black, so a new canvas starts empty.
Canvas::Canvas(size_t w, size_t h, ColorSpaceRef space)
    : width_(w), height_(h), space_(std::move(space)), pixels_(w * h * 4, 0.0f) {}

// Turns a colour into premultiplied RGBA in the canvas space. Grey is spread over three channels;
// other colours are matched only when the spaces differ and both have ICC data, and keep their
// components if matching fails.
std::array<float, 4> Canvas::colorIn(const CGColor& color) const {
  std::vector<double> c = color.components;
  if (color.space && color.space->model() == CGColorSpace::Model::gray) {
    const double white = c.empty() ? 0 : c[0];
    const double alpha = c.size() > 1 ? c[1] : 1;
    c = {white, white, white, alpha};
  } else if (color.space && !sameColorSpace(color.space, space_) && !color.space->iccData().empty() &&
             !space_->iccData().empty()) {
    if (auto matched = matchComponents(c, *color.space, *space_)) c = *matched;
  }
  while (c.size() < 4) c.push_back(1);
  // Clamping before the multiplication keeps each colour channel at or below alpha, which blend
  // relies on. Red at alpha 0.5 becomes (0.5, 0, 0, 0.5).
  const float alpha = static_cast<float>(std::clamp(c[3], 0.0, 1.0));
  return {static_cast<float>(std::clamp(c[0], 0.0, 1.0)) * alpha,
          static_cast<float>(std::clamp(c[1], 0.0, 1.0)) * alpha,
          static_cast<float>(std::clamp(c[2], 0.0, 1.0)) * alpha, alpha};
}

// Source-over for one premultiplied pixel, with index counting pixels from the top left.
// Half-transparent red, (0.5, 0, 0, 0.5), at coverage 0.5 over opaque white keeps 0.75 of the
// white and gives (1, 0.75, 0.75, 1).
void Canvas::blend(size_t index, const float (&src)[4], float coverage) {
  // An empty clip means that no clipping is in force, not that everything is clipped away.
  if (!clip_.empty()) coverage *= clip_[index];
  if (coverage <= 0) return;
  float* dst = &pixels_[index * 4];
  const float k = 1 - src[3] * coverage;
  for (int i = 0; i < 4; ++i) dst[i] = src[i] * coverage + dst[i] * k;
}

// Composites over what is there and respects the clip, so a translucent colour doesn't replace the
// old content.
void Canvas::fillAll(const CGColor& color) {
  const auto c = colorIn(color);
  const float src[4] = {c[0], c[1], c[2], c[3]};
  for (size_t i = 0, n = width_ * height_; i < n; ++i) blend(i, src, 1);
}

void Canvas::fillRectsEvenOdd(const std::vector<CGRect>& rects, const CGColor& color) {
  // Each rectangle flips the pixels it covers, and painting happens once at the end. A rectangle
  // from 2 to 8 inside one from 0 to 10 thus leaves a frame 2 pixels wide, and a translucent
  // colour isn't laid down twice.
  std::vector<uint8_t> parity(width_ * height_, 0);
  for (const CGRect& r : rects) {
    if (r.isNull()) continue;
    // A pixel belongs to the rectangle when its centre lies inside it.
    auto first = [](double lo) { return std::ceil(lo - 0.5); };
    // The upper edge is exclusive: from 0.5 to 2.5 the pixels are 0 and 1, while the centre at 2.5
    // is left out. Rectangles sharing an edge therefore never both claim a pixel.
    auto last = [](double hi) { return std::ceil(hi - 0.5) - 1; };
    const double x0 = std::max(0.0, first(r.minX())), x1 = std::min<double>(width_ - 1.0, last(r.maxX()));
    const double y0 = std::max(0.0, first(r.minY())), y1 = std::min<double>(height_ - 1.0, last(r.maxY()));
    // Skips rectangles off the canvas or too thin to hold a centre, before negative bounds could
    // reach the unsigned casts below.
    if (!(x0 <= x1) || !(y0 <= y1)) continue;
    for (auto y = static_cast<size_t>(y0); y <= static_cast<size_t>(y1); ++y) {
      const size_t row = height_ - 1 - y;
      for (auto x = static_cast<size_t>(x0); x <= static_cast<size_t>(x1); ++x) parity[row * width_ + x] ^= 1;
    }
  }
  const auto c = colorIn(color);
  const float src[4] = {c[0], c[1], c[2], c[3]};
  for (size_t i = 0; i < parity.size(); ++i) {
    if (parity[i]) blend(i, src, 1);
  }
}

// Maps the image onto the rectangle by walking over canvas pixels and looking each one up in the
// image through the inverse transform, which leaves no holes under rotation. Nothing is drawn for
// an empty rectangle or a transform without an inverse.
void Canvas::drawImage(const CGImage& image, const CGRect& userRect) {
  const CGRect rect = userRect.standardized();
  if (rect.isEmpty()) return;
  auto inverse = ctm.inverted();
  if (!inverse) return;
  std::vector<uint8_t> rgba = image.straightRGBA(space_);
  size_t iw = image.width(), ih = image.height();
  // Scaling through the transform alone would alias; resample first to the size the image takes on the canvas.
  if (ctm.isAxisAligned()) {
    // A rectangle 200 units wide under a horizontal scale of 2 takes 400 pixels, so that is the
    // width to resample to.
    const double dw = std::abs(ctm.a) * rect.width(), dh = std::abs(ctm.d) * rect.height();
    const auto tw = static_cast<long>(std::lround(dw)), th = static_cast<long>(std::lround(dh));
    // Resampling is skipped when the size already fits, rounds to zero or exceeds the pixel limit;
    // in those cases, or if it fails, the original pixels are sampled directly.
    if (tw >= 1 && th >= 1 && (tw != static_cast<long>(iw) || th != static_cast<long>(ih)) &&
        static_cast<double>(tw) * th <= static_cast<double>(CGImage::kMaxPixels)) {
      if (auto resampled = resampleRGBA(rgba, static_cast<int>(iw), static_cast<int>(ih), static_cast<int>(tw),
                                        static_cast<int>(th))) {
        rgba = std::move(*resampled);
        iw = static_cast<size_t>(tw);
        ih = static_cast<size_t>(th);
      }
    }
  }
  std::vector<float> texels(iw * ih * 4);
  for (size_t i = 0; i < iw * ih; ++i) {
    // Premultiplied before interpolation, so that the hidden colour of transparent texels doesn't
    // bleed into the edges.
    const float a = rgba[i * 4 + 3] / 255.0f;
    for (int ch = 0; ch < 3; ++ch) texels[i * 4 + ch] = rgba[i * 4 + ch] / 255.0f * a;
    texels[i * 4 + 3] = a;
  }
  // Device bounding box of the rectangle.
  CGPoint corners[4] = {ctm.apply({rect.minX(), rect.minY()}), ctm.apply({rect.maxX(), rect.minY()}),
                        ctm.apply({rect.minX(), rect.maxY()}), ctm.apply({rect.maxX(), rect.maxY()})};
  // All four corners are needed because under rotation any of them can be the extreme one.
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const auto& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Limits the loop to the canvas. The box may be slightly too large; the test on u and v inside
  // the loop discards the surplus.
  const long px0 = std::max(0L, static_cast<long>(std::floor(minX)));
  const long px1 = std::min(static_cast<long>(width_) - 1, static_cast<long>(std::ceil(maxX)));
  const long py0 = std::max(0L, static_cast<long>(std::floor(minY)));
  const long py1 = std::min(static_cast<long>(height_) - 1, static_cast<long>(std::ceil(maxY)));
  // Texels per user unit, taken from iw and ih after a possible resampling.
  const double sx = iw / rect.width(), sy = ih / rect.height();
  auto texel = [&](long x, long y, int ch) {
    // Beyond the border the edge texel is repeated, so interpolation there doesn't fade towards
    // transparent.
    x = std::clamp(x, 0L, static_cast<long>(iw) - 1);
    y = std::clamp(y, 0L, static_cast<long>(ih) - 1);
    return texels[(static_cast<size_t>(y) * iw + static_cast<size_t>(x)) * 4 + ch];
  };
  for (long y = py0; y <= py1; ++y) {
    for (long x = px0; x <= px1; ++x) {
      const CGPoint user = inverse->apply({x + 0.5, y + 0.5});
      const double u = (user.x - rect.minX()) * sx;  // from the left edge
      const double v = (rect.maxY() - user.y) * sy;  // from the top edge
      if (u < 0 || v < 0 || u >= static_cast<double>(iw) || v >= static_cast<double>(ih)) continue;
      float src[4];
      // Texel centres lie at halves. u = 2.0 becomes 1.5 and mixes texels 1 and 2 equally, while u
      // = 2.5 falls exactly on texel 2, so an unscaled image on whole pixels is copied unblurred.
      const double fu = u - 0.5, fv = v - 0.5;
      const long u0 = static_cast<long>(std::floor(fu)), v0 = static_cast<long>(std::floor(fv));
      const float wu = static_cast<float>(fu - u0), wv = static_cast<float>(fv - v0);
      for (int ch = 0; ch < 4; ++ch) {
        const float top = texel(u0, v0, ch) * (1 - wu) + texel(u0 + 1, v0, ch) * wu;
        const float bottom = texel(u0, v0 + 1, ch) * (1 - wu) + texel(u0 + 1, v0 + 1, ch) * wu;
        src[ch] = top * (1 - wv) + bottom * wv;
      }
      blend((height_ - 1 - static_cast<size_t>(y)) * width_ + static_cast<size_t>(x), src, 1);
    }
  }
}

// Paints a coverage mask in one colour, with its shadow underneath. The shadow needs both an
// offset and a colour; with either missing the blur value is ignored.
void Canvas::drawMask(const TextMask& mask, CGPoint lowerLeft, const CGColor& color,
                      std::optional<CGPoint> shadowOffset, double shadowBlur, std::optional<CGColor> shadowColor) {
  auto paint = [&](const std::vector<float>& coverage, int mw, int mh, CGPoint at, const CGColor& tint) {
    const auto c = colorIn(tint);
    const float src[4] = {c[0], c[1], c[2], c[3]};
    // Positions are rounded to whole pixels, so the mask is never resampled.
    const long left = std::lround(at.x), bottom = std::lround(at.y);
    for (int my = 0; my < mh; ++my) {
      const long y = bottom + (mh - 1 - my);  // mask rows are top first
      if (y < 0 || y >= static_cast<long>(height_)) continue;
      for (int mx = 0; mx < mw; ++mx) {
        const long x = left + mx;
        if (x < 0 || x >= static_cast<long>(width_)) continue;
        const float k = coverage[static_cast<size_t>(my) * mw + mx];
        if (k > 0) blend((height_ - 1 - static_cast<size_t>(y)) * width_ + static_cast<size_t>(x), src, k);
      }
    }
  };
  std::vector<float> coverage(mask.coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = mask.coverage[i] / 255.0f;
  if (shadowOffset && shadowColor) {
    // The upper limit bounds both the padding and the cost of the blur, which grows with the
    // radius.
    const int r = std::clamp(static_cast<int>(std::lround(shadowBlur)), 0, 256);
    // A margin of r on each side gives the blur room: two passes of reach r / 2 spread at most r
    // pixels.
    const int sw = mask.width + 2 * r, sh = mask.height + 2 * r;
    std::vector<float> shadow(static_cast<size_t>(sw) * sh, 0.0f);
    for (int y = 0; y < mask.height; ++y) {
      for (int x = 0; x < mask.width; ++x)
        shadow[static_cast<size_t>(y + r) * sw + x + r] = coverage[y * mask.width + x];
    }
    if (r > 0) {
      // Two box passes in each direction approximate a Gaussian blur of that radius.
      std::vector<float> tmp(shadow.size());
      for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < sh; ++y) {
          for (int x = 0; x < sw; ++x) {
            float sum = 0;
            // Integer division makes the window symmetric and odd: r = 5 runs from -2 to 2, five
            // samples, matching the divisor 2 * (5 / 2) + 1. With r = 1 the window is a single
            // sample.
            for (int k = -r / 2; k <= r / 2; ++k)
              sum += shadow[static_cast<size_t>(y) * sw + std::clamp(x + k, 0, sw - 1)];
            tmp[static_cast<size_t>(y) * sw + x] = sum / (2 * (r / 2) + 1);
          }
        }
        // The horizontal step wrote into tmp and this one writes back into shadow, so neither
        // reads values it has already changed and each pass ends with its result in shadow.
        for (int y = 0; y < sh; ++y) {
          for (int x = 0; x < sw; ++x) {
            float sum = 0;
            for (int k = -r / 2; k <= r / 2; ++k)
              sum += tmp[static_cast<size_t>(std::clamp(y + k, 0, sh - 1)) * sw + x];
            shadow[static_cast<size_t>(y) * sw + x] = sum / (2 * (r / 2) + 1);
          }
        }
      }
    }
    // Subtracting r makes up for the margin, so the offset applies to the glyphs and not to the
    // enlarged buffer.
    paint(shadow, sw, sh, {lowerLeft.x + shadowOffset->x - r, lowerLeft.y + shadowOffset->y - r}, *shadowColor);
  }
  // Drawn last so that it covers its own shadow.
  paint(coverage, mask.width, mask.height, lowerLeft, color);
}

// Restricts later painting to the inside of the path under the nonzero winding rule. The outline
// is reduced to line segments, scanned row by row into a coverage value per pixel, and combined
// with any earlier clip.
void Canvas::clipToPath(const BezierPath& path) {
  // Flatten into line segments.
  struct Edge {
    // The direction from first to second point matters: it gives the crossing its sign in the
    // winding count.
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  CGPoint start{}, current{};
  bool open = false;
  for (const auto& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::moveTo:
        // Starting a new subpath closes the previous one, since a gap in the outline would leave
        // the winding count unbalanced along the row.
        if (open && (current.x != start.x || current.y != start.y))
          edges.push_back({current.x, current.y, start.x, start.y});
        start = current = e.points[0];
        open = true;
        break;
      case PathElement::Kind::lineTo:
        edges.push_back({current.x, current.y, e.points[0].x, e.points[0].y});
        current = e.points[0];
        break;
      case PathElement::Kind::curveTo: {
        const CGPoint p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
        CGPoint prev = p0;
        // A curve becomes 16 chords whatever its size. At i = 16 the weights leave just p3, so the
        // next element joins without a gap.
        for (int i = 1; i <= 16; ++i) {
          const double t = i / 16.0, u = 1 - t;
          const CGPoint q{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                          u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
          edges.push_back({prev.x, prev.y, q.x, q.y});
          prev = q;
        }
        current = p3;
        break;
      }
      case PathElement::Kind::closePath:
        edges.push_back({current.x, current.y, start.x, start.y});
        current = start;
        open = false;
        break;
    }
  }
  if (open && (current.x != start.x || current.y != start.y)) edges.push_back({current.x, current.y, start.x, start.y});

  std::vector<float> coverage(width_ * height_, 0.0f);
  constexpr int kSubRows = 4;
  std::vector<std::pair<double, int>> crossings;
  for (size_t y = 0; y < height_; ++y) {
    for (int s = 0; s < kSubRows; ++s) {
      // Four sample lines per pixel row, at 0.125, 0.375, 0.625 and 0.875. Here y counts from the
      // bottom.
      const double sy = y + (s + 0.5) / kSubRows;
      crossings.clear();
      for (const auto& e : edges) {
        // One end is inclusive and the other exclusive, so a vertex shared by two edges isn't
        // counted twice when an outline passes through it. Horizontal edges never qualify, which
        // keeps the division below from being by zero.
        if ((e.y0 <= sy && e.y1 > sy) || (e.y1 <= sy && e.y0 > sy)) {
          const double t = (sy - e.y0) / (e.y1 - e.y0);
          crossings.emplace_back(e.x0 + t * (e.x1 - e.x0), e.y1 > e.y0 ? 1 : -1);
        }
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size() + 1 && i < crossings.size(); ++i) {
        winding += crossings[i].second;
        // A span is inside while the winding count is not zero; the last crossing has no
        // right-hand partner.
        if (winding == 0 || i + 1 >= crossings.size()) continue;
        const double x0 = std::max(0.0, crossings[i].first), x1 = std::min<double>(width_, crossings[i + 1].first);
        for (double x = std::floor(x0); x < x1; x += 1) {
          // Horizontal coverage is exact, not sampled: a span from 1.25 to 3.5 adds 0.75, 1 and
          // 0.5 of a quarter to pixels 1, 2 and 3.
          const double lo = std::max(x, x0), hi = std::min(x + 1, x1);
          if (hi > lo && x >= 0 && x < width_) {
            coverage[(height_ - 1 - y) * width_ + static_cast<size_t>(x)] += static_cast<float>((hi - lo) / kSubRows);
          }
        }
      }
    }
  }
  // The first clip is taken as it is. A path enclosing nothing gives zeros throughout, so nothing
  // is painted afterwards.
  if (clip_.empty()) {
    clip_ = std::move(coverage);
  } else {
    // Multiplying means that a further clip can only narrow the area, never widen it.
    for (size_t i = 0; i < clip_.size(); ++i) clip_[i] *= std::min(1.0f, coverage[i]);
  }
  // Sums of rounded fractions can end slightly above 1, which would make blend add more than the
  // full colour.
  for (auto& c : clip_) c = std::min(1.0f, c);
}

// Converts the buffer to 8 bits per channel in the requested alpha layout and leaves the canvas
// unchanged.
CGImage Canvas::makeImage(CGImageAlphaInfo alphaInfo) const {
  const size_t n = width_ * height_;
  std::vector<uint8_t> bytes(n * 4);
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < n; ++i) {
    const float* p = &pixels_[i * 4];
    const float a = p[3];
    float r = p[0], g = p[1], b = p[2];
    const bool straight = alphaInfo == CGImageAlphaInfo::last || alphaInfo == CGImageAlphaInfo::first;
    // Straight alpha needs the premultiplication undone; fully transparent pixels are left at zero
    // instead of being divided by it.
    if (straight && a > 0) {
      r /= a;
      g /= a;
      b /= a;
    }
    const bool skip = alphaInfo == CGImageAlphaInfo::noneSkipLast || alphaInfo == CGImageAlphaInfo::noneSkipFirst ||
                      alphaInfo == CGImageAlphaInfo::none;
    // Without an alpha channel the byte is set to 255 and the colours stay premultiplied, which
    // looks like the drawing laid over black.
    const uint8_t A = skip ? 255 : q(a);
    const bool first = alphaInfo == CGImageAlphaInfo::first || alphaInfo == CGImageAlphaInfo::premultipliedFirst ||
                       alphaInfo == CGImageAlphaInfo::noneSkipFirst;
    uint8_t* out = &bytes[i * 4];
    if (first) {
      out[0] = A;
      out[1] = q(r);
      out[2] = q(g);
      out[3] = q(b);
    } else {
      out[0] = q(r);
      out[1] = q(g);
      out[2] = q(b);
      out[3] = A;
    }
  }
  // Each pixel takes four bytes in any case, so a request for no alpha is labelled as having a
  // skipped last byte.
  return CGImage(width_, height_, 8, 32, width_ * 4,
                 alphaInfo == CGImageAlphaInfo::none ? CGImageAlphaInfo::noneSkipLast : alphaInfo, space_,
                 std::move(bytes));
}

}  // namespace tremoline::core::imaging_detail
