#pragma once

// The neutral stack of one version of a current Photos library. The Photos reader fills it from
// the version's adjustment data; writers read it through ImageAdjustmentStack only.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/adjustments/stored_image_adjustment_stack.h"

namespace tremoline::kit {

class NewApplePhotosImageAdjustmentStack final : public StoredImageAdjustmentStack {
 public:
  /// The geometry frame of a version; default develop settings with every group disabled.
  NewApplePhotosImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                                     std::int64_t originalImageRotation, std::int64_t combinedRotation);

  std::string description() const override;
};

}  // namespace tremoline::kit
