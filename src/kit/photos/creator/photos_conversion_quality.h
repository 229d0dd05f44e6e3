#pragma once

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// How faithfully a version's edits survive in a new Apple Photos library; never unknown.
AdjustmentConversionQuality photosConversionQuality(const ImageAdjustmentStack& stack, const CatalogType& source);

}  // namespace tremoline::kit
