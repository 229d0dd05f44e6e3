#pragma once

// The neutral stack of one version of a current Photos library. The Photos reader fills it from
// the version's adjustment data; writers read it through ImageAdjustmentStack only.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

class NewApplePhotosImageAdjustmentStack final : public ImageAdjustmentStack {
 public:
  /// The master file size (0 for an unknown side), its raw flag, the master's rotation and the
  /// version's combined rotation; default develop settings with every group disabled.
  NewApplePhotosImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                                     std::int64_t originalImageRotation, std::int64_t combinedRotation);

  DataOrigin _origin = DataOrigin::unspecified;
  bool _hasNonSupportedAdjustments = false;
  bool _hasStandardAdjustmentsAppliedLocally = false;
  core::CGSize _originalImageSize;
  bool _originalImageIsRaw = false;
  std::int64_t _originalImageRotation = 0;
  std::int64_t _combinedRotation = 0;
  std::optional<CropAdjustment> _cropAdjustment;
  std::optional<StraightenAdjustment> _straightenAdjustment;
  std::optional<FlipAdjustment> _flipAdjustment;
  std::optional<PhotoDevelopmentAdjustment> _developAdjustment;
  std::optional<RawDecodeAdjustment> _rawDecodeAdjustment = RawDecodeAdjustment{};

  std::string debugDescription() const override { return description(); }
  std::string description() const override;
  core::CGSize originalImageSize() const override { return _originalImageSize; }
  bool originalImageIsRaw() const override { return _originalImageIsRaw; }
  bool hasNonSupportedAdjustments() const override { return _hasNonSupportedAdjustments; }
  void setHasNonSupportedAdjustments(bool value) override { _hasNonSupportedAdjustments = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return _hasStandardAdjustmentsAppliedLocally; }
  void setHasStandardAdjustmentsAppliedLocally(bool value) override { _hasStandardAdjustmentsAppliedLocally = value; }
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return _originalImageRotation; }
  std::int64_t combinedRotation() const override { return _combinedRotation; }
  std::optional<CropAdjustment> cropAdjustment() const override { return _cropAdjustment; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return _straightenAdjustment; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return _flipAdjustment; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return _developAdjustment; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return std::nullopt; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return _rawDecodeAdjustment; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return _origin; }
};

}  // namespace tremoline::kit
