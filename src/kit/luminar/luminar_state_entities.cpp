// What every Luminar state carries beside its layers: who wrote it and its crop, with the crop
// worked out from a version's neutral crop and straighten.

#include <charconv>
#include <cmath>
#include <numbers>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

constexpr std::string_view kWidthArrow = "\u2194\uFE0E";
constexpr std::string_view kHeightArrow = "\u2195\uFE0E";

// "%.6f" whatever the locale.
std::string sixDecimals(double value) {
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "nan";
  return std::string(buffer, result.ptr);
}

// To the nearest whole number, halves away from zero.
double rounded(double value) { return std::round(value); }

core::CGPoint rotated(double angle, core::CGPoint p) {
  return {p.x * std::cos(angle) - p.y * std::sin(angle), p.x * std::sin(angle) + p.y * std::cos(angle)};
}

// A side that is zero, negative or no number gives no crop Luminar can show.
bool hasNoArea(double width, double height) {
  return !(std::fmin(width, height) > 0) || !std::isfinite(width) || !std::isfinite(height);
}

// `line` names the size that has no area.
std::optional<LuminarStateCropInfo> refused(const char* line, const std::string& description) {
  KespCatalogKitModule::log(platform::LogLevel::severe,
                            [&] { return std::string(line) + description + ". Ignoring crop."; });
  return std::nullopt;
}

// The rectangle (x, y, w, h) of a frame of size (W, H) in the frame turned by a quarter-turn code.
core::CGRect quarterTurned(core::CGRect r, int q, double W, double H) {
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  switch (q) {
    case 1:
      return {y, W - x - w, h, w};
    case 2:
      return {W - x - w, H - y - h, w, h};
    case 3:
      return {H - y - h, x, h, w};
    default:
      return r;
  }
}

}  // namespace

std::string LuminarStateCreationInfo::description() const {
  return "Build: " + Build + " - Platform: " + Platform + " - Version: " + Version;
}

double LuminarStateCropInfo::aspectRatioMarker(double cropWidth, double cropHeight, double imageWidth,
                                               double imageHeight) {
  const double f = cropWidth != 0 && cropHeight != 0 ? cropHeight / cropWidth : 1;
  double e = 1, g = 1;
  if (imageWidth != 0 && imageHeight != 0) {
    e = imageHeight / imageWidth;
    g = imageWidth / imageHeight;
  }
  return std::fabs(f - e) < 0.00001 || std::fabs(f - g) < 0.00001 ? kKeepsAspectRatio : 0;
}

std::string LuminarStateCropInfo::description() const {
  const std::string w(kWidthArrow), h(kHeightArrow);
  return "Crop [" + w + ":" + sixDecimals(imageSizeWidht) + " " + h + ":" + sixDecimals(imageSizeHeight) +
         "] -> [x:" + sixDecimals(cropRectX) + " y:" + sixDecimals(cropRectY) + " " + w + ":" +
         sixDecimals(cropRectWidht) + " " + h + ":" + sixDecimals(cropRectHeight) +
         "]  Rotation:" + sixDecimals(rotation) + "  Synthetic:" + (isSynthetic() ? "yes" : "no");
}

std::optional<LuminarStateCropInfo> luminarCropInfo(const ImageAdjustmentStack& stack,
                                                    std::optional<core::CGSize> fileSize) {
  auto crop = stack.cropAdjustment();
  const auto straighten = stack.straightenAdjustment();
  // A crop lies in the image turned by its master's rotation, but Lightroom's, Capture One's and
  // Luminar's (and a sidecar's, in Lightroom's terms) in the file's own frame, its size the file's.
  const bool inFileFrame = crop && crop->liesInFilesFrame();
  const std::int64_t rotation = inFileFrame ? 0 : stack.originalImageRotation();
  const int q = rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0;
  const bool quarter = q == 1 || q == 3;
  // Fractions of the image (a sidecar's crop edges) become the pixels a catalog would keep for the
  // same edges: the kept size in pixels, the corner turned into the straightened frame.
  if (crop && crop->isEnabled && !crop->isSyntheticFromRotation && crop->originalSize.width == 1 &&
      crop->originalSize.height == 1 && fileSize && fileSize->width > 0 && fileSize->height > 0) {
    const double W = quarter ? fileSize->height : fileSize->width;
    const double H = quarter ? fileSize->width : fileSize->height;
    const double left = crop->origin.x, right = crop->origin.x + crop->newSize.width;
    const double bottom = 1 - crop->origin.y, top = bottom - crop->newSize.height;
    std::optional<double> angle;
    if (straighten && straighten->isEnabled && std::isfinite(straighten->rotation) && straighten->rotation != 0)
      angle = straighten->rotation * std::numbers::pi / 180;
    CropAdjustment pixels = *crop;
    pixels.applyCropEdges(angle, false, true, true, {W, H},
                          {std::round((right - left) * W), std::round((bottom - top) * H)}, left, top, right, bottom);
    crop = pixels;
  }
  // A crop the rotation implies is not the user's: the straighten's automatic crop stands for it.
  const bool cropped = crop && crop->isEnabled && !crop->isSyntheticFromRotation;
  // The neutral crop is in the displayed frame, Luminar's rectangle in the file's own.
  const core::CGSize displayed = cropped && crop->originalSize.width > 0 && crop->originalSize.height > 0
                                     ? crop->originalSize
                                     : stack.orientedImageSize();
  const double W = displayed.width, H = displayed.height;
  const double fileW = quarter ? H : W, fileH = quarter ? W : H;

  LuminarStateCropInfo info;
  info.guidesType = 0;
  if (straighten && straighten->isEnabled && std::isfinite(straighten->rotation)) {
    const double theta = straighten->rotation * std::numbers::pi / 180;
    if (cropped && crop->newSize.width != 0) {
      // Undo the reader's turn about the crop's centre and its shift into the turned image.
      const double w = crop->newSize.width, h = crop->newSize.height;
      const core::CGPoint t =
          theta < 0 ? core::CGPoint{std::sin(theta) * H, 0} : core::CGPoint{0, -W * std::sin(theta)};
      core::CGPoint p = rotated(theta, {crop->origin.x + t.x, crop->origin.y + t.y});
      const core::CGPoint c = rotated(theta, {crop->origin.x + w / 2 + t.x, crop->origin.y + h / 2 + t.y});
      const core::CGPoint back = rotated(-theta, {p.x - c.x, p.y - c.y});
      p = {c.x + back.x, c.y + back.y};
      const auto r = quarterTurned({p.x, p.y, w, h}, q, W, H);
      if (hasNoArea(fileW, fileH))
        return refused("Came accross a minDimension=0.0 for originalSizeWithRotation in cropInfo ",
                       crop->description());
      if (hasNoArea(r.size.width, r.size.height))
        return refused("Came accross a minDimension=0.0 for rotatedNewRect in cropInfo ", crop->description());
      info.cropRectX = rounded(r.origin.x);
      info.cropRectY = rounded(r.origin.y);
      info.cropRectWidht = rounded(r.size.width);
      info.cropRectHeight = rounded(r.size.height);
      info.imageSizeWidht = rounded(fileW);
      info.imageSizeHeight = rounded(fileH);
      info.rotation = theta;
      info.aspectRatioHeight = info.aspectRatioWidht =
          LuminarStateCropInfo::aspectRatioMarker(r.size.width, r.size.height, fileW, fileH);
      return info;
    }
    if (cropped) return std::nullopt;
    // The automatic crop of the turned image, centred in Luminar's frame: how a reader tells it from
    // a crop of the user's.
    if (hasNoArea(fileW, fileH))
      return refused("Came accross a minDimension=0.0 for originalSizeWithRotation in cropInfo ", "(none)");
    const double angle = std::remainder(theta, 2 * std::numbers::pi) * 180 / std::numbers::pi;
    const auto size = largestRotatedCropSize(angle, {fileW, fileH});
    info.cropRectWidht = std::floor(size.width);
    info.cropRectHeight = std::floor(size.height);
    info.cropRectX = rounded((fileW - info.cropRectWidht) / 2);
    info.cropRectY = rounded((fileH - info.cropRectHeight) / 2);
    info.imageSizeWidht = fileW;
    info.imageSizeHeight = fileH;
    info.rotation = theta;
    info.aspectRatioHeight = info.aspectRatioWidht = LuminarStateCropInfo::kKeepsAspectRatio;
    return info;
  }
  if (!cropped || crop->newSize.width == 0) return std::nullopt;
  const double w = crop->newSize.width, h = crop->newSize.height;
  const double cropW = quarter ? h : w, cropH = quarter ? w : h;
  const auto origin = quarterTurned({crop->origin.x, crop->origin.y, w, h}, q, W, H).origin;
  if (hasNoArea(fileW, fileH))
    return refused("Came accross a minDimension=0.0 for rotatedImageSize in cropInfo ", crop->description());
  if (hasNoArea(cropW, cropH))
    return refused("Came accross a minDimension=0.0 for rotatedSize in cropInfo ", crop->description());
  info.cropRectX = rounded(origin.x);
  info.cropRectY = rounded(origin.y);
  info.cropRectWidht = rounded(cropW);
  info.cropRectHeight = rounded(cropH);
  info.imageSizeWidht = rounded(fileW);
  info.imageSizeHeight = rounded(fileH);
  info.rotation = 0;
  info.aspectRatioHeight = info.aspectRatioWidht = LuminarStateCropInfo::aspectRatioMarker(cropW, cropH, fileW, fileH);
  return info;
}

}  // namespace tremoline::kit
