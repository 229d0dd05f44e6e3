#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/geometry_helpers.h"
#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"

namespace tremoline::kit {

/// Where and how completely a stack was obtained.
enum class DataOrigin { unspecified, originalOK, originalPartial, conversionOK, conversionPartial };
/// "unspecified", "original OK", "original Partial", "conversion OK", "conversion Partial".
std::string_view rawValue(DataOrigin origin);
/// Exact, case-sensitive.
std::optional<DataOrigin> dataOriginFromRawValue(std::string_view raw);

/// How faithfully a version's edits were carried into the destination; ordered by case.
enum class AdjustmentConversionQuality : std::int64_t {
  unknown = -1,
  withLosses = 0,
  approximate = 1,
  exact = 2,
  original = 3,
};
std::int64_t rawValue(AdjustmentConversionQuality quality);
/// No value outside -1 to 3.
std::optional<AdjustmentConversionQuality> conversionQualityFromRawValue(std::int64_t raw);
/// "Unknown", "With losses", "Approximate", "Exact", "Original".
std::string_view description(AdjustmentConversionQuality quality);
/// The album and collection name of the three middle grades; no value for unknown and original.
std::optional<std::string_view> collectionName(AdjustmentConversionQuality quality);

/// A white-balance value that shifts the recorded one, or one that replaces it.
enum class WBAdjustmentType { incremental, absolute };

/// All the edits of one version in neutral terms. Each reader has its own conformer; the shared
/// tests below are computed from the requirements only.
class ImageAdjustmentStack {
 public:
  virtual ~ImageAdjustmentStack() = default;

  virtual std::string debugDescription() const = 0;
  virtual std::string description() const = 0;
  /// Pixel size of the master.
  virtual core::CGSize originalImageSize() const = 0;
  virtual bool originalImageIsRaw() const = 0;
  /// Set by a reader that met edits the neutral model cannot express.
  virtual bool hasNonSupportedAdjustments() const = 0;
  virtual void setHasNonSupportedAdjustments(bool value) = 0;
  virtual bool hasStandardAdjustmentsAppliedLocally() const = 0;
  virtual void setHasStandardAdjustmentsAppliedLocally(bool value) = 0;
  /// Adjustments in the source application's own terms (present; present and enabled).
  virtual bool hasNativeAdjustments() const = 0;
  virtual bool hasEnabledNativeAdjustments() const = 0;
  /// Rotation of the master and of the version, in whole degrees.
  virtual std::int64_t originalImageRotation() const = 0;
  virtual std::int64_t combinedRotation() const = 0;
  virtual std::optional<CropAdjustment> cropAdjustment() const = 0;
  virtual std::optional<StraightenAdjustment> straightenAdjustment() const = 0;
  virtual std::optional<FlipAdjustment> flipAdjustment() const = 0;
  virtual std::optional<PhotoDevelopmentAdjustment> developAdjustment() const = 0;
  virtual std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const = 0;
  virtual std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const = 0;
  virtual std::optional<GradientBasedCorrections> gradientBasedCorrections() const = 0;
  virtual std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const = 0;
  virtual std::optional<PaintBasedCorrections> paintBasedCorrections() const = 0;
  virtual std::optional<LocalDevelopmentAdjustment> localAdjustment() const = 0;
  virtual DataOrigin origin() const = 0;

  // ---- Shared operations ----

  /// The crop as fractions of the straightened image, in the master's orientation turned by its
  /// stored rotation; no value without crop or straighten, or when the reference has a zero side.
  std::optional<core::CGRect> normalizedCropRect() const;
  bool hasNonDefaultGeometry() const;
  bool hasNonDefaultDevelopment() const;
  bool hasNonDefaultLocalCorrections() const;
  bool hasNonDefaultAdjustments() const;
  bool hasOnlyGeometryAdjustments() const;
  bool isRotated() const { return combinedRotation() != originalImageRotation(); }
  /// (combined + 360 − original) truncating remainder 360.
  std::int64_t additionalRotation() const { return (combinedRotation() + 360 - originalImageRotation()) % 360; }
  /// originalImageSize with its sides exchanged for an original rotation of exactly 90 or 270.
  core::CGSize orientedImageSize() const;
  core::Rotation90 originalImageRotation90() const;

 protected:
  ImageAdjustmentStack() = default;
  ImageAdjustmentStack(const ImageAdjustmentStack&) = default;
  ImageAdjustmentStack& operator=(const ImageAdjustmentStack&) = default;
};

/// A stack that carries the geometry of a version and nothing else.
class EmptyImageAdjustmentStack final : public ImageAdjustmentStack {
 public:
  EmptyImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw, bool hasNonSupportedAdjustments,
                            bool hasStandardAdjustmentsAppliedLocally, std::int64_t originalImageRotation,
                            std::int64_t combinedRotation, std::optional<CropAdjustment> cropAdjustment,
                            std::optional<StraightenAdjustment> straightenAdjustment,
                            std::optional<FlipAdjustment> flipAdjustment);

  std::string debugDescription() const override { return "EmptyImageAdjustmentStack"; }
  std::string description() const override { return "EmptyImageAdjustmentStack"; }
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
  std::optional<FlipAdjustment> flipAdjustment() const override { return flipAdjustment_; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return std::nullopt; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return std::nullopt; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return DataOrigin::unspecified; }

 private:
  core::CGSize originalImageSize_;
  bool originalImageIsRaw_;
  bool hasNonSupportedAdjustments_;
  bool hasStandardAdjustmentsAppliedLocally_;
  std::int64_t originalImageRotation_;
  std::int64_t combinedRotation_;
  std::optional<CropAdjustment> cropAdjustment_;
  std::optional<StraightenAdjustment> straightenAdjustment_;
  std::optional<FlipAdjustment> flipAdjustment_;
};

}  // namespace tremoline::kit
