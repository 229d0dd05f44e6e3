#include "kit/sidecars/sidecar_adjustment_stacks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/metadata/file_types.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

namespace {

// Whether a crop in fractions keeps the whole image of the given size, each edge within the tolerance.
bool isWholeFrame(const CropAdjustment& crop, double width, double height, double tolerance) {
  const double left = crop.origin.x * width, bottom = crop.origin.y * height;
  const double right = (crop.origin.x + crop.newSize.width) * width;
  const double top = (crop.origin.y + crop.newSize.height) * height;
  // `<=` is false for NaN: such a rectangle is no whole frame.
  return std::fabs(left) <= tolerance && std::fabs(bottom) <= tolerance && std::fabs(right - width) <= tolerance &&
         std::fabs(top - height) <= tolerance;
}

// "CropRect" = { x, y, w, h } in fractions of the image; anything else is no crop.
std::optional<CropAdjustment> dxoCrop(const DOPValue& overrides) {
  const DOPValue* rect = overrides.value("CropRect");
  if (!rect) return std::nullopt;
  std::vector<const DOPValue*> items;
  if (rect->kind == DOPValue::Kind::list) {
    for (const auto& item : rect->items) items.push_back(item.get());
  } else if (rect->kind == DOPValue::Kind::dictionary) {
    for (const auto& [key, item] : rect->entries) items.push_back(item.get());
  }
  if (items.size() != 4) return std::nullopt;
  for (const auto* item : items) {
    if (!item || item->kind != DOPValue::Kind::number) return std::nullopt;
  }
  CropAdjustment crop;
  crop.model = CatalogType::dxo();
  crop.isEnabled = true;
  crop.originalSize = {1, 1};
  crop.newSize = {items[2]->number, items[3]->number};
  crop.origin = {items[0]->number, items[1]->number};
  crop.constraint = 0;
  // DxO's rotation is not read, so the only crop derived from it is the whole frame; any other
  // rectangle is the user's and is carried. Placed on its file, a pixel's difference is allowed.
  crop.isSyntheticFromRotation = isWholeFrame(crop, 1, 1, 1e-6);
  return crop;
}

}  // namespace

bool isRawOrDngName(const std::string& name) {
  const std::string extension = pathExtension(name);
  if (extension.empty()) return false;
  const ImageType type = imageTypeFromFileExtension(extension);
  return type == ImageType::DNG || type == ImageType::RAW;
}

namespace {

// DxO's own settings are not translated, only a crop rectangle of four numbers: a version whose
// overrides hold anything else has adjustments the neutral model cannot express, which the run
// reports for it.
bool holdsMoreThanACrop(const DOPValue& overrides) {
  if (overrides.kind == DOPValue::Kind::list) return !overrides.items.empty();
  if (overrides.value("CropRect") && !dxoCrop(overrides)) return true;
  return std::any_of(overrides.entries.begin(), overrides.entries.end(),
                     [](const auto& entry) { return entry.first != "CropRect"; });
}

}  // namespace

DxoImageAdjustmentStack::DxoImageAdjustmentStack(const DOPValue& overrides, const std::string& masterPath)
    : SideCarAdjustmentStack(isRawOrDngName(masterPath), holdsMoreThanACrop(overrides), dxoCrop(overrides)) {}

std::shared_ptr<const DxoImageAdjustmentStack> DxoImageAdjustmentStack::placedOnFile(double fileWidth,
                                                                                     double fileHeight) const {
  auto placed = std::make_shared<DxoImageAdjustmentStack>(*this);
  auto crop = cropAdjustment();
  const bool usable = std::isfinite(fileWidth) && std::isfinite(fileHeight) && fileWidth > 0 && fileHeight > 0;
  if (!usable || !crop || crop->originalSize.width != 1 || crop->originalSize.height != 1) return placed;
  crop->isSyntheticFromRotation = isWholeFrame(*crop, fileWidth, fileHeight, 1);
  placed->setCrop(std::move(*crop));
  return placed;
}

XmpImageAdjustmentStack::XmpImageAdjustmentStack(PhotoDevelopmentAdjustment develop, std::optional<CropAdjustment> crop,
                                                 std::optional<StraightenAdjustment> straighten)
    : SideCarAdjustmentStack(false, false, std::move(crop)),
      develop_(std::move(develop)),
      straighten_(std::move(straighten)) {}

std::shared_ptr<const XmpImageAdjustmentStack> XmpImageAdjustmentStack::placedOnFile(double fileWidth,
                                                                                     double fileHeight) const {
  auto placed = std::make_shared<XmpImageAdjustmentStack>(*this);
  const auto crop = cropAdjustment();
  const bool usable = std::isfinite(fileWidth) && std::isfinite(fileHeight) && fileWidth > 0 && fileHeight > 0;
  if (!usable || !crop || !straighten_ || crop->originalSize.width != 1 || crop->originalSize.height != 1)
    return placed;
  // The edges as Camera Raw wrote them, back from the crop in fractions (counted from the bottom).
  const double left = crop->origin.x, bottom = 1 - crop->origin.y;
  const double right = left + crop->newSize.width, top = bottom - crop->newSize.height;
  // The frame's diagonal in pixels, turned back by the angle, gives its sides.
  const double theta = straighten_->rotation * std::numbers::pi / 180;
  const double c = std::cos(theta), s = std::sin(theta);
  const double dx = (right - left) * fileWidth, dy = (bottom - top) * fileHeight;
  // In whole pixels, as a catalog records a crop's size.
  const core::CGSize kept{std::round(c * dx - s * dy), std::round(s * dx + c * dy)};
  if (!(kept.width > 0) || !(kept.height > 0)) return placed;
  CropAdjustment onPixels = *crop;
  onPixels.applyCropEdges(theta, false, true, true, {fileWidth, fileHeight}, kept, left, top, right, bottom);
  placed->setCrop(std::move(onPixels));
  return placed;
}

On1ImageAdjustmentStack::On1ImageAdjustmentStack(const std::optional<std::string>& fileName)
    : SideCarAdjustmentStack(fileName && isRawOrDngName(*fileName), true, std::nullopt) {}

}  // namespace tremoline::kit
