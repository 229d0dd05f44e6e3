#pragma once

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// How faithfully Lightroom Classic can reproduce a version's edits from a source of this kind: a
/// pure function of its arguments. Lightroom itself gives `original`, a kind that is not graded
/// `unknown`.
AdjustmentConversionQuality lightroomConversionQuality(const CatalogType& source, const ImageAdjustmentStack& stack);
/// The grade of the edits themselves, whatever kind they come from: what `lightroomConversionQuality`
/// gives a graded kind other than Apple Photos.
AdjustmentConversionQuality gradedConversionQuality(const ImageAdjustmentStack& stack);

}  // namespace tremoline::kit
