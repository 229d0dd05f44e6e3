#include "kit/sidecars/sidecar_adjustment_stacks.h"

#include "kit/metadata/file_types.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

namespace {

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
  crop.isSyntheticFromRotation = true;
  crop.originalSize = {1, 1};
  crop.newSize = {items[2]->number, items[3]->number};
  crop.origin = {items[0]->number, items[1]->number};
  crop.constraint = 0;
  return crop;
}

}  // namespace

bool isRawOrDngName(const std::string& name) {
  const std::string extension = pathExtension(name);
  if (extension.empty()) return false;
  const ImageType type = imageTypeFromFileExtension(extension);
  return type == ImageType::DNG || type == ImageType::RAW;
}

DxoImageAdjustmentStack::DxoImageAdjustmentStack(const DOPValue& overrides, const std::string& masterPath)
    : SideCarAdjustmentStack(isRawOrDngName(masterPath), false, dxoCrop(overrides)) {}

XmpImageAdjustmentStack::XmpImageAdjustmentStack(PhotoDevelopmentAdjustment develop, std::optional<CropAdjustment> crop,
                                                 std::optional<StraightenAdjustment> straighten)
    : SideCarAdjustmentStack(false, false, std::move(crop)),
      develop_(std::move(develop)),
      straighten_(std::move(straighten)) {}

On1ImageAdjustmentStack::On1ImageAdjustmentStack(const std::optional<std::string>& fileName)
    : SideCarAdjustmentStack(fileName && isRawOrDngName(*fileName), true, std::nullopt) {}

}  // namespace tremoline::kit
