#pragma once

// The neutral stack of one Capture One variant. The Capture One reader fills it from the variant's
// layers; writers read it through ImageAdjustmentStack only.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/adjustments/stored_image_adjustment_stack.h"

namespace tremoline::kit {

class CaptureOneImageAdjustmentStack final : public StoredImageAdjustmentStack {
 public:
  /// The geometry frame of a variant; the default develop settings.
  CaptureOneImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                                 std::int64_t originalImageRotation, std::int64_t combinedRotation);

  std::string description() const override;
};

}  // namespace tremoline::kit
