/*
 * Measures, shrinks, crops and composes images, and renders text and gradients into new ones.
 * Shrinking takes one of two routes: the source's thumbnail support, or a full decode of image 0
 * followed by a resize with the chosen method. The overloads for paths and bytes open an
 * ImageSource and then share the code for sources. Sizes computed from input pass usableSize()
 * before a canvas or pixel buffer is made from them. Failures surface as CGImageResizeError in the
 * shrinking calls, and as nullopt, false or a ResizeError elsewhere.
 */
#include "core/imaging/image_utilities.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/imaging/detail/canvas.h"
#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/imaging_log.h"

namespace tremoline::core {

using imaging_detail::Canvas;
using platform::LogLevel;

namespace {

// The extension comes back without its dot: "a/Scan.PDF" gives "pdf", and a path without one gives
// an empty string. The lambda takes unsigned char because std::tolower is undefined for negative
// values.
std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Code 1 is the upright EXIF orientation, so nothing is turned when `apply` is false. The value
// goes through a quarter turn on its way to a code, so mirroring is not carried over. Missing
// properties are treated as orientation 0.
uint32_t orientationCode(const ImageSource& source, bool apply) {
  if (!apply) return 1;
  auto properties = source.properties(0);
  const int64_t orientation = properties ? properties->orientation() : 0;
  return exifOrientation(rotation90FromOrientation(orientation));
}

// The route for methods that work on pixels: image 0 is fully decoded, and only then scaled and
// turned in one call.
CGImage decodedPath(const ImageSource& source, ResizeMethod method, bool applyOrientation, CGFloat maxDimension) {
  auto image = source.cgImage(0);
  if (!image) throw CGImageResizeError(ResizeErrorCode::imageReadingFailed);
  return image->resized(method, std::optional<uint32_t>(orientationCode(source, applyOrientation)), maxDimension);
}

bool usesThumbnailPath(ResizeMethod method) {
  return method == ResizeMethod::imageIO || method == ResizeMethod::fastest;
}

// Callers pass truncated values, so 0.9 arrives as 0 and is refused. The finiteness test covers
// NaN and infinity, and the product is formed in double, where it cannot wrap as an integer would.
// Values that pass can be converted to size_t.
bool usableSize(double w, double h) {
  return std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w <= CGImage::kMaxDimension &&
         h <= CGImage::kMaxDimension && w * h <= static_cast<double>(CGImage::kMaxPixels);
}

}  // namespace

// Reads the size from the property tree and never requests the image itself.
std::optional<CGSize> ImageUtilities::imageSize(const std::string& url) {
  auto source = ImageSource::fromURL(url);
  if (!source) return std::nullopt;
  auto properties = source->properties(0);
  return properties ? properties->imageSize() : std::nullopt;
}

std::optional<CGSize> ImageUtilities::imageSize(const std::optional<std::vector<uint8_t>>& data) {
  if (!data) return std::nullopt;
  auto source = ImageSource::fromData(*data);
  if (!source) return std::nullopt;
  auto properties = source->properties(0);
  return properties ? properties->imageSize() : std::nullopt;
}

std::optional<CGImage> ImageUtilities::firstImage(const std::string& path) {
  auto source = ImageSource::fromURL(path);
  if (!source) return std::nullopt;
  return source->cgImage(0);
}

CGImage ImageUtilities::downscaledImage(const std::string& path, ResizeMethod method, bool applyOrientation,
                                        CGFloat maxDimension) {
  // A PDF takes the thumbnail route whatever method was asked for. Only this overload has a file
  // name to tell it by; the others go by the method alone.
  if (lowerExtension(path) == "pdf" || usesThumbnailPath(method))
    return thumbnail(path, applyOrientation, maxDimension);
  auto source = ImageSource::fromURL(path);
  // The error for an unreadable path depends on the route: noSuchFile here, imageReadingFailed
  // from thumbnail().
  if (!source) throw CGImageResizeError(ResizeErrorCode::noSuchFile);
  return decodedPath(*source, method, applyOrientation, maxDimension);
}

CGImage ImageUtilities::downscaledImage(const ImageSource& source, ResizeMethod method, bool applyOrientation,
                                        CGFloat maxDimension) {
  if (usesThumbnailPath(method)) return thumbnail(source, applyOrientation, maxDimension);
  return decodedPath(source, method, applyOrientation, maxDimension);
}

CGImage ImageUtilities::downscaledImage(const std::vector<uint8_t>& data, ResizeMethod method, bool applyOrientation,
                                        CGFloat maxDimension) {
  if (usesThumbnailPath(method)) return thumbnail(data, applyOrientation, maxDimension);
  auto source = ImageSource::fromData(data);
  // Empty data ends here too, since fromData gives no source for it.
  if (!source) throw CGImageResizeError(ResizeErrorCode::noSuchFile);
  return decodedPath(*source, method, applyOrientation, maxDimension);
}

// Tries the cheap way first: a request without the from-image flags, which can be met by a
// thumbnail the file already holds. Only if that is absent or too small is one made from the full
// image.
CGImage ImageUtilities::thumbnail(const ImageSource& source, bool applyTransform, CGFloat maxPixelSize) {
  // The size is checked before it becomes an integer.
  if (!std::isfinite(maxPixelSize) || maxPixelSize < 1 || maxPixelSize > CGImage::kMaxDimension) {
    throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
  }
  const double size = std::trunc(maxPixelSize);
  ImageSource::ThumbnailRequest request;
  request.withTransform = applyTransform;
  request.maxPixelSize = size;
  auto stored = source.thumbnail(0, request);
  // One pixel short is accepted, which allows for rounding. A limit of 160.7 is truncated to 160:
  // a stored thumbnail of 159 is kept (159 > 159 is false), while one of 158 leads to a new one.
  if (!stored || size - 1 > stored->maxDimension()) {
    request.fromImageIfAbsent = true;
    request.fromImageAlways = true;
    stored = source.thumbnail(0, request);
    if (!stored) throw CGImageResizeError(ResizeErrorCode::imageResizingFailed);
  }
  return *stored;
}

CGImage ImageUtilities::thumbnail(const std::string& path, bool applyTransform, CGFloat maxPixelSize) {
  auto source = ImageSource::fromURL(path);
  if (!source) throw CGImageResizeError(ResizeErrorCode::imageReadingFailed);
  return thumbnail(*source, applyTransform, maxPixelSize);
}

CGImage ImageUtilities::thumbnail(const std::vector<uint8_t>& data, bool applyTransform, CGFloat maxPixelSize) {
  auto source = ImageSource::fromData(data);
  if (!source) throw CGImageResizeError(ResizeErrorCode::imageReadingFailed);
  return thumbnail(*source, applyTransform, maxPixelSize);
}

// Scales so that the longer side of `size` becomes `maxDimension`, enlarging smaller images too.
// The proportions come from `size`, not from the image. The computed size is returned untruncated
// with every outcome, including failures.
std::pair<std::pair<bool, ResizeError>, CGSize> ImageUtilities::resize(const CGImage& image, CGSize size,
                                                                       CGFloat maxDimension, const std::string& toPath,
                                                                       std::string_view type) {
  CGSize newSize;
  // 4000 x 3000 with a limit of 1000 gives 1000 x 750, and 3000 x 4000 gives 750 x 1000. Squares
  // take the second branch, as does 0 x 0, whose division gives NaN and is refused below.
  if (size.width > size.height) {
    newSize = {maxDimension, size.height * maxDimension / size.width};
  } else {
    newSize = {size.width * maxDimension / size.height, maxDimension};
  }
  // Very flat images can fail here: 10000 x 5 with a limit of 1000 gives a height of 0.5, which
  // truncates to 0.
  if (!usableSize(std::trunc(newSize.width), std::trunc(newSize.height))) {
    return {{false, ResizeError::failToResizeImage}, newSize};
  }
  std::optional<CGImage> resized;
  try {
    // Exceptions become a result code here, so callers need only look at the returned pair.
    resized = image.resizedWithCoreGraphics(newSize);
  } catch (const std::exception&) {
    return {{false, ResizeError::failToResizeImage}, newSize};
  }
  const bool knownType = type == uti::jpeg || type == uti::png || type == uti::tiff || type == uti::heic ||
                         type == uti::webp || type == uti::gif;
  std::error_code ec;
  const auto parent = std::filesystem::path(toPath).parent_path();
  // Type and folder are checked before writing, so that an unusable destination is told apart from
  // a failed write. A bare file name has an empty parent and means the current folder. With `ec` a
  // failed lookup counts as no folder instead of throwing.
  if (!knownType || !std::filesystem::is_directory(parent.empty() ? "." : parent, ec)) {
    return {{false, ResizeError::CGImageDestinationCreationError}, newSize};
  }
  if (!resized->write(toPath, type, false, std::nullopt, false)) return {{false, ResizeError::writeError}, newSize};
  return {{true, ResizeError::noError}, newSize};
}

void ImageUtilities::resize(const CGImage& image, CGSize size, CGFloat maxDimension, const std::string& toPath,
                            std::string_view type,
                            const std::function<void(std::variant<std::string, ResizeError>)>& completion) {
  // Everything happens before this returns; `completion` is called once, on the caller's thread,
  // with the path or the error.
  auto [result, newSize] = resize(image, size, maxDimension, toPath, type);
  if (result.first) {
    completion(toPath);
  } else {
    completion(result.second);
  }
}

bool ImageUtilities::resizeImageFile(const std::string& atPath, const std::string& toPath, std::string_view type,
                                     CGFloat maxDimension) {
  auto source = ImageSource::fromURL(atPath);
  if (!source) return false;
  auto image = source->cgImage(0);
  if (!image) return false;
  auto properties = source->properties(0);
  // The proportions come from the property tree, so a file without a width or height there is
  // refused even though its image was decoded.
  if (!properties || !properties->pixelWidth() || !properties->pixelHeight()) return false;
  return resize(*image, {*properties->pixelWidth(), *properties->pixelHeight()}, maxDimension, toPath, type)
      .first.first;
}

void ImageUtilities::writeThumbnail(const ImageSource& source, CGFloat maxPixelSize, const std::string& toPath,
                                    std::string_view type,
                                    const std::function<void(std::variant<CGImage, ResizeError>)>& completion) {
  ImageSource::ThumbnailRequest request;
  request.withTransform = true;
  // With both flags set the thumbnail is asked for from the full image, unlike thumbnail(), which
  // first tries a stored one.
  request.fromImageAlways = true;
  request.fromImageIfAbsent = true;
  request.maxPixelSize = maxPixelSize;
  auto image = source.thumbnail(0, request);
  // A missing thumbnail and a failed write are reported with the same error.
  if (!image || !image->write(toPath, type, false, std::nullopt, false)) {
    completion(ResizeError::CGImageDestinationCreationError);
    return;
  }
  completion(*image);
}

// Finds the largest centred part of the image that has the target's proportions. For 400 x 300 and
// a square target, full width would need a height of 400, so the height is held at 300, the width
// becomes 300 and the crop starts at x = 50.
CGRect ImageUtilities::aspectFillCrop(CGSize imageSize, CGSize target) {
  // Written as !(x > 0) so that NaN is refused as well; x <= 0 would let it through.
  if (!(target.width > 0) || !(target.height > 0) || !(imageSize.width > 0) || !(imageSize.height > 0)) {
    return {0, 0, 0, 0};
  }
  const double targetRatio = target.width / target.height;
  double w = imageSize.width, h = w / targetRatio;
  if (h > imageSize.height) {
    h = imageSize.height;
    w = h * targetRatio;
  }
  return {(imageSize.width - w) / 2, (imageSize.height - h) / 2, w, h};
}

namespace {

void drawAspectFill(const CGImage& image, Canvas& canvas, const CGRect& rect) {
  const CGRect crop = ImageUtilities::aspectFillCrop(image.size(), rect.size);
  const auto cx = static_cast<size_t>(std::floor(crop.origin.x)), cy = static_cast<size_t>(std::floor(crop.origin.y));
  const auto cw = static_cast<size_t>(std::floor(crop.size.width)),
             ch = static_cast<size_t>(std::floor(crop.size.height));
  // An empty crop, which aspectFillCrop() gives for unusable sizes, or one reaching past the
  // pixels draws nothing and leaves the background showing. The bounds test must come before the
  // copy, which indexes the buffer unchecked.
  if (cw == 0 || ch == 0 || cx + cw > image.width() || cy + ch > image.height()) return;
  const auto rgba = image.straightRGBA();
  std::vector<uint8_t> part(cw * ch * 4);
  for (size_t y = 0; y < ch; ++y) {
    // Copied row by row, since a crop narrower than the image is not contiguous in memory. Each
    // pixel takes 4 bytes.
    std::copy_n(&rgba[((cy + y) * image.width() + cx) * 4], cw * 4, &part[y * cw * 4]);
  }
  const CGImage cut = CGImage::fromStraightRGBA(cw, ch, part, image.colorSpace(), CGImageAlphaInfo::last);
  canvas.drawImage(cut, rect);
}

}  // namespace

std::optional<CGImage> ImageUtilities::gridImage(const std::vector<CGImage>& images, int columns, int rows,
                                                 const CGColor& backgroundColor, CGSize size, CGFloat cornerRadius) {
  if (!usableSize(std::trunc(size.width), std::trunc(size.height))) return std::nullopt;
  auto canvas = Canvas::make(size.width, size.height, CGColorSpace::deviceRGB());
  if (!canvas) return std::nullopt;
  canvas->fillAll(backgroundColor);
  // Without images the grid is not looked at: the result is the plain background, even when
  // `columns` or `rows` is 0.
  if (!images.empty()) {
    if (columns <= 0 || rows <= 0) return std::nullopt;
    const double cellW = std::trunc(size.width) / columns, cellH = std::trunc(size.height) / rows;
    for (size_t i = 0; i < images.size(); ++i) {
      // Fills along a row before moving to the next: with 3 columns, index 4 lands in column 1,
      // row 1. On a 300 x 200 canvas with 2 rows its cell is 100 x 100, placed at (100, 100).
      const size_t column = i % static_cast<size_t>(columns), row = i / static_cast<size_t>(columns);
      drawAspectFill(images[i], *canvas, {column * cellW, row * cellH, cellW, cellH});
    }
  }
  CGImage image = canvas->makeImage();
  if (cornerRadius > 0) return image.withRoundedCorners(cornerRadius);
  return image;
}

std::optional<CGImage> ImageUtilities::roundedCorners(const CGImage& image, CGFloat radius) {
  return image.withRoundedCorners(radius);
}

std::optional<CGImage> ImageUtilities::gradientImage(const std::vector<CGColor>& colors,
                                                     const std::vector<CGFloat>& locations, CGSize size) {
  // Needs at least three colours and exactly one location for each; the loop below indexes both
  // lists together.
  if (colors.size() < 3 || colors.size() != locations.size()) return std::nullopt;
  if (!usableSize(std::trunc(size.width), std::trunc(size.height))) return std::nullopt;
  auto canvas = Canvas::make(size.width, size.height, CGColorSpace::deviceRGB());
  if (!canvas) return std::nullopt;
  std::vector<std::array<double, 4>> stops;
  for (const auto& c : colors) {
    auto rgb = c.converted(CGColorSpace::deviceRGB());
    if (!rgb || rgb->components.size() < 3) return std::nullopt;
    // A colour without an alpha component counts as opaque.
    stops.push_back({rgb->components[0], rgb->components[1], rgb->components[2],
                     rgb->components.size() > 3 ? rgb->components[3] : 1.0});
  }
  const auto w = static_cast<size_t>(std::trunc(size.width)), h = static_cast<size_t>(std::trunc(size.height));
  std::vector<uint8_t> rgba(w * h * 4);
  for (size_t row = 0; row < h; ++row) {
    // Position from the bottom edge, at the pixel centre.
    const double t = (static_cast<double>(h - 1 - row) + 0.5) / static_cast<double>(h);
    std::array<double, 4> c = stops.front();
    // Positions beyond the first or last location take the end colour unblended.
    if (t >= locations.back()) {
      c = stops.back();
    } else if (t > locations.front()) {
      for (size_t k = 0; k + 1 < stops.size(); ++k) {
        if (t >= locations[k] && t <= locations[k + 1]) {
          const double span = locations[k + 1] - locations[k];
          // With locations 0, 0.5 and 1, t = 0.875 falls in the second segment and gives f = 0.75,
          // three quarters of the way to the last colour. The test on `span` avoids dividing by
          // zero when two locations coincide.
          const double f = span > 0 ? (t - locations[k]) / span : 0;
          for (int i = 0; i < 4; ++i) c[i] = stops[k][i] + (stops[k + 1][i] - stops[k][i]) * f;
          break;
        }
      }
    }
    for (size_t x = 0; x < w; ++x) {
      for (int i = 0; i < 4; ++i) {
        // Clamped before scaling, because a value outside 0 to 1 would not fit a byte. Rounding
        // makes 0.5 into 128.
        rgba[(row * w + x) * 4 + i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0, 1.0) * 255));
      }
    }
  }
  return CGImage::fromStraightRGBA(w, h, rgba, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast);
}

std::optional<PropertyValue::Dictionary> ImageUtilities::exifDictionary(const std::string& atPath) {
  std::error_code ec;
  // Restricts this call to names of existing files: a "data:" URL, which fromURL would accept,
  // normally ends here.
  if (!std::filesystem::exists(atPath, ec)) return std::nullopt;
  auto source = ImageSource::fromURL(atPath);
  if (!source) return std::nullopt;
  auto properties = source->properties(0);
  if (!properties) return std::nullopt;
  auto exif = properties->exif();
  if (!exif) return std::nullopt;
  return exif->rawValue;
}

std::optional<CGSize> textSize(std::string_view text, std::string_view fontName, CGFloat pointSize) {
  auto mask = imaging_detail::renderText(text, pointSize, fontName);
  if (!mask) return std::nullopt;
  // The same line box createImageFromText() starts from before padding, so the result can be used
  // to plan its image size.
  return CGSize{mask->typographicWidth, mask->ascent + mask->descent + mask->leading};
}

std::optional<CGImage> createImageFromText(std::string_view text, std::string_view fontName, CGFloat fontSize,
                                           std::optional<CGFloat> shadowRadius, const CGColor& backgroundColor,
                                           std::optional<CGColor> textColor, std::optional<CGColor> shadowColor,
                                           std::optional<CGSize> padding) {
  auto mask = imaging_detail::renderText(text, fontSize, fontName);
  if (!mask) {
    imagingLog(LogLevel::error, "Failed to generate the placeholder image");
    return std::nullopt;
  }
  double width = mask->typographicWidth, height = mask->ascent + mask->descent + mask->leading;
  CGPoint position{0, mask->descent};
  if (padding) {
    // Padding counts on both sides: a 100 x 20 text with padding 10 x 5 gives 120 x 30. Negative
    // padding can shrink the box to 0, which the size check below then refuses.
    width = std::max(0.0, width + 2 * padding->width);
    height = std::max(0.0, height + 2 * padding->height);
    position.x += padding->width;
    position.y += padding->height;
  }
  auto canvas = usableSize(std::trunc(width), std::trunc(height))
                    ? Canvas::make(width, height, CGColorSpace::deviceRGB())
                    : std::nullopt;
  if (!canvas) {
    imagingLog(LogLevel::error, "Failed to generate the placeholder image");
    return std::nullopt;
  }
  canvas->fillAll(backgroundColor);
  const CGColor ink = textColor.value_or(CGColor::rgb(0, 0, 0, 1));
  // The drawn glyphs are centred on the line box above the baseline.
  const double lineHeight = mask->ascent + mask->descent;
  // The descent added to `position` is taken off again, since the mask is placed by its corner and
  // not by its baseline. With ascent 15, descent 5, a mask 16 high and no padding, y is 5 - 5 +
  // (20 - 16) / 2 = 2.
  const CGPoint lowerLeft{position.x, position.y - mask->descent + (lineHeight - mask->height) / 2};
  if (shadowRadius) {
    // The radius also sets the offset: 3 moves the shadow by (3, -3). Without a colour of its own
    // the shadow is half-transparent black.
    canvas->drawMask(*mask, lowerLeft, ink, CGPoint{*shadowRadius, -*shadowRadius}, *shadowRadius,
                     shadowColor.value_or(CGColor::gray(0, 0.5)));
  } else {
    canvas->drawMask(*mask, lowerLeft, ink);
  }
  return canvas->makeImage();
}

}  // namespace tremoline::core
