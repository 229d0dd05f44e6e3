#pragma once

// The edits of versions read from DxO and ON1 settings files, in the neutral model: where the
// image comes from, that the version has edits of its application's own kind, and DxO's crop.
// The develop settings themselves are not translated.

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

class DOPValue;

/// Fields both sidecar stacks share; all the neutral groups stay absent.
class SideCarAdjustmentStack : public ImageAdjustmentStack {
 public:
  core::CGSize originalImageSize() const override { return {0, 0}; }
  bool originalImageIsRaw() const override { return originalImageIsRaw_; }
  bool hasNonSupportedAdjustments() const override { return hasNonSupportedAdjustments_; }
  void setHasNonSupportedAdjustments(bool value) override { hasNonSupportedAdjustments_ = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return hasStandardAdjustmentsAppliedLocally_; }
  void setHasStandardAdjustmentsAppliedLocally(bool value) override { hasStandardAdjustmentsAppliedLocally_ = value; }
  bool hasNativeAdjustments() const override { return true; }
  bool hasEnabledNativeAdjustments() const override { return true; }
  std::int64_t originalImageRotation() const override { return 0; }
  std::int64_t combinedRotation() const override { return 0; }
  std::optional<CropAdjustment> cropAdjustment() const override { return cropAdjustment_; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return std::nullopt; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return std::nullopt; }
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

 protected:
  SideCarAdjustmentStack(bool originalImageIsRaw, bool hasNonSupportedAdjustments,
                         std::optional<CropAdjustment> cropAdjustment)
      : originalImageIsRaw_(originalImageIsRaw),
        hasNonSupportedAdjustments_(hasNonSupportedAdjustments),
        cropAdjustment_(std::move(cropAdjustment)) {}
  void setCrop(CropAdjustment crop) { cropAdjustment_ = std::move(crop); }

 private:
  bool originalImageIsRaw_;
  bool hasNonSupportedAdjustments_;
  bool hasStandardAdjustmentsAppliedLocally_ = false;
  std::optional<CropAdjustment> cropAdjustment_;
};

/// The stack of a DxO version: made from the "Overrides" table of its settings and the master's
/// path (the settings file's path without "dop"); the crop comes from "CropRect", in fractions of
/// the image. DxO's rotation is not read: the crop counts as derived from it (the automatic crop of
/// no rotation) only when it keeps the whole frame; any other is the user's crop. DxO's other
/// settings are not translated: overrides holding any make the stack report unsupported adjustments.
class DxoImageAdjustmentStack final : public SideCarAdjustmentStack {
 public:
  DxoImageAdjustmentStack(const DOPValue& overrides, const std::string& masterPath);
  /// The stack with its crop judged on a file of the given stored size: the whole frame within a
  /// pixel on each edge is derived from the rotation. An unusable size changes nothing.
  std::shared_ptr<const DxoImageAdjustmentStack> placedOnFile(double fileWidth, double fileHeight) const;
  std::string debugDescription() const override { return "DxoImageAdjustmentStack"; }
  std::string description() const override { return "DxoImageAdjustmentStack"; }
};

/// The stack of an ON1 version with settings; its edits are never expressible in the neutral model.
class On1ImageAdjustmentStack final : public SideCarAdjustmentStack {
 public:
  explicit On1ImageAdjustmentStack(const std::optional<std::string>& fileName);
  std::string debugDescription() const override { return "On1ImageAdjustmentStack"; }
  std::string description() const override { return "On1ImageAdjustmentStack"; }
};

/// The stack of an XMP sidecar that holds camera-raw ("crs:") develop settings, as Lightroom and
/// Camera Raw write them: the develop values and the crop, in the neutral model.
class XmpImageAdjustmentStack final : public SideCarAdjustmentStack {
 public:
  XmpImageAdjustmentStack(PhotoDevelopmentAdjustment develop, std::optional<CropAdjustment> crop,
                          std::optional<StraightenAdjustment> straighten = std::nullopt);
  bool hasNativeAdjustments() const override { return false; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return straighten_; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop_; }
  std::string debugDescription() const override { return "XmpImageAdjustmentStack"; }
  std::string description() const override { return "XmpImageAdjustmentStack"; }

  /// The stack with a straightened crop placed on the pixels of a file of the given stored size.
  /// Camera Raw's edges are the corners of the turned crop frame in fractions of the unturned
  /// image; the neutral crop of a straightened image lies in the bounding box of the turned image,
  /// in pixels, which a crop in fractions cannot say for an image that is not square. A crop
  /// without an angle stays in fractions; an unusable size changes nothing.
  std::shared_ptr<const XmpImageAdjustmentStack> placedOnFile(double fileWidth, double fileHeight) const;

 private:
  PhotoDevelopmentAdjustment develop_;
  std::optional<StraightenAdjustment> straighten_;
};

/// Whether a file name's extension is that of a DNG or other raw image.
bool isRawOrDngName(const std::string& name);

}  // namespace tremoline::kit
