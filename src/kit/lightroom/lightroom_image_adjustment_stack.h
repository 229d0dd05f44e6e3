#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

struct AdobeDevelopSettings;
class LightroomVersionDefinition;

/// An optional part kept on the heap: a catalog holds a stack per version and most versions lack
/// most parts, so an absent part costs a pointer instead of the part's size.
template <class T>
class HeapOptional {
 public:
  HeapOptional() = default;
  HeapOptional(const HeapOptional& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  HeapOptional(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(const HeapOptional& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  HeapOptional& operator=(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(T value) {
    value_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  HeapOptional& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }

  explicit operator bool() const { return value_ != nullptr; }
  bool has_value() const { return value_ != nullptr; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

 private:
  std::unique_ptr<T> value_;
};

/// The neutral adjustment stack of one Lightroom version. Made from the version's geometry, then
/// filled once by the version's adjustment builder; read only afterwards.
class LightroomImageAdjustmentStack final : public ImageAdjustmentStack {
 public:
  explicit LightroomImageAdjustmentStack(const LightroomVersionDefinition& version);

  DataOrigin origin_ = DataOrigin::unspecified;
  bool hasNonSupportedAdjustments_ = false;
  bool hasStandardAdjustmentsAppliedLocally_ = false;
  core::CGSize originalImageSize_;
  bool originalImageIsRaw_ = false;
  std::int64_t originalImageRotation_ = 0;
  std::int64_t combinedRotation_ = 0;
  HeapOptional<CropAdjustment> cropAdjustment_;
  HeapOptional<StraightenAdjustment> straightenAdjustment_;
  std::optional<PhotoDevelopmentAdjustment> developAdjustment_;
  HeapOptional<RedEyeDevelopmentAdjustment> redEyeAdjustment_;
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment_ = RawDecodeAdjustment{};
  HeapOptional<GradientBasedCorrections> gradientBasedCorrections_;
  HeapOptional<CircularGradientBasedCorrections> circularGradientBasedCorrections_;
  HeapOptional<PaintBasedCorrections> paintBasedCorrections_;
  HeapOptional<LocalDevelopmentAdjustment> localAdjustment_;
  /// Why the develop text could not be read, when it could not (the stack is then partial).
  std::optional<std::string> decodingError;

  std::string debugDescription() const override { return description(); }
  std::string description() const override;
  core::CGSize originalImageSize() const override { return originalImageSize_; }
  bool originalImageIsRaw() const override { return originalImageIsRaw_; }
  bool hasNonSupportedAdjustments() const override { return hasNonSupportedAdjustments_; }
  void setHasNonSupportedAdjustments(bool value) override { hasNonSupportedAdjustments_ = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return hasStandardAdjustmentsAppliedLocally_; }
  void setHasStandardAdjustmentsAppliedLocally(bool value) override { hasStandardAdjustmentsAppliedLocally_ = value; }
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return originalImageRotation_; }
  std::int64_t combinedRotation() const override { return combinedRotation_; }
  std::optional<CropAdjustment> cropAdjustment() const override { return cropAdjustment_; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return straightenAdjustment_; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return std::nullopt; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return developAdjustment_; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return redEyeAdjustment_; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return rawDecodeAdjustment_; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override {
    return gradientBasedCorrections_;
  }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return circularGradientBasedCorrections_;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return paintBasedCorrections_; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return localAdjustment_; }
  DataOrigin origin() const override { return origin_; }
};

/// The white-balance mode and light source of the EXIF block of the file at the path; a file without
/// them, or that cannot be read, leaves the group as it is.
void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const std::string& masterPath);

/// Completes a crop whose original and new sizes are set from the settings' crop edges and angle.
void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings);

}  // namespace tremoline::kit
