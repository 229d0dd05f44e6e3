/*
 * Keeps one version's edits and geometry in public members and returns them through overrides that
 * compute nothing themselves. A derived reader hands the geometry to the protected constructor,
 * then fills the remaining members before a writer asks, since an answer is whatever the member
 * holds at that moment. A few answers are fixed: no native adjustments, no gradients and no
 * painted areas.
 */
#pragma once

// A stack whose every answer is a stored value: readers that decode a version's edits up front fill
// its members and writers read it through ImageAdjustmentStack only.

#include <cstdint>
#include <optional>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

class StoredImageAdjustmentStack : public ImageAdjustmentStack {
 public:
  DataOrigin _origin = DataOrigin::unspecified;
  // This flag and the next start false, so a reader has to raise them itself; photosDevelopLosses
  // turns each into its own entry in the report.
  bool _hasNonSupportedAdjustments = false;
  bool _hasStandardAdjustmentsAppliedLocally = false;
  core::CGSize _originalImageSize;
  bool _originalImageIsRaw = false;
  std::int64_t _originalImageRotation = 0;
  // Kept as given: nothing here adds the master's rotation to it or brings it into a range.
  std::int64_t _combinedRotation = 0;
  std::optional<CropAdjustment> _cropAdjustment;
  std::optional<StraightenAdjustment> _straightenAdjustment;
  std::optional<FlipAdjustment> _flipAdjustment;
  // When empty, photosDevelopLosses stops after its stack-wide checks and names no develop
  // setting.
  std::optional<PhotoDevelopmentAdjustment> _developAdjustment;
  std::optional<LocalDevelopmentAdjustment> _localAdjustment;
  std::optional<RedEyeDevelopmentAdjustment> _redEyeAdjustment;
  // Present from the start with both amounts 0, unlike the optionals above; a reader must reset it
  // for the answer to be nullopt.
  std::optional<RawDecodeAdjustment> _rawDecodeAdjustment = RawDecodeAdjustment{};

  std::string debugDescription() const override { return description(); }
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
  // Returns a copy, so changing a plain number in it leaves the stack alone. Curve points and
  // colour mixes are held by shared_ptr, though, so a change made through one of those reaches the
  // stored adjustment too.
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return _developAdjustment; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return _redEyeAdjustment; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return _rawDecodeAdjustment; }
  // With this and the next two answers fixed, photosDevelopLosses lists no graduated, radial or
  // brushed corrections unless a derived class overrides them.
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return _localAdjustment; }
  DataOrigin origin() const override { return _origin; }

 protected:
  /// The geometry frame of a version: the master file size (0 for an unknown side), its raw flag
  /// and the rotations of the master and of the version.
  StoredImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                             std::int64_t originalImageRotation, std::int64_t combinedRotation)
      : _originalImageSize(originalImageSize),
        _originalImageIsRaw(originalImageIsRaw),
        _originalImageRotation(originalImageRotation),
        _combinedRotation(combinedRotation) {}
};

}  // namespace tremoline::kit
