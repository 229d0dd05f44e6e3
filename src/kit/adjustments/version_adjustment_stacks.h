#pragma once

// What a version's adjustments make of its geometry: the straightened size of its master and the
// stacks that carry only its geometry.

#include <memory>
#include <optional>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// The size of the master rectangle turned by an enabled straighten adjustment.
std::optional<CGSize> straightenedMasterFileSize(const VersionDefinition& version);
std::optional<CGSize> straightenedMasterPixelSize(const VersionDefinition& version);
/// A stack carrying only the version's geometry frame (no crop, straighten or flip).
std::shared_ptr<const ImageAdjustmentStack> emptyAdjustmentStack(const VersionDefinition& version);
/// The same with the crop, straighten and flip of the version's adjustments copied.
std::shared_ptr<const ImageAdjustmentStack> geometryAdjustmentStack(const VersionDefinition& version);

}  // namespace tremoline::kit
