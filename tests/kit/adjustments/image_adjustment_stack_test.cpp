/*
 * Checks how an adjustment stack derives its geometry and edit flags from the rotations, crop,
 * straighten and develop data it holds. Two kinds of stack supply that data: the empty one, built
 * through stack() with geometry alone, and DevelopStack, whose geometry is fixed at none and whose
 * fields the tests write directly. Both are asked the same derived questions, and together they
 * show what ends the geometry-only state. The last test is separate and pins raw values, ordering
 * and display names of two enumerations.
 */
#include "kit/adjustments/image_adjustment_stack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tremoline::kit {
namespace {

using core::CGRect;
using core::CGSize;

// The first rotation is the master's own and the second is the total, both in degrees, so equal
// values mean that no turn was added.
EmptyImageAdjustmentStack stack(std::int64_t originalRotation, std::int64_t combinedRotation,
                                std::optional<CropAdjustment> crop = std::nullopt,
                                std::optional<StraightenAdjustment> straighten = std::nullopt,
                                CGSize size = {6000, 4000}) {
  return EmptyImageAdjustmentStack(size, false, false, false, originalRotation, combinedRotation, std::move(crop),
                                   std::move(straighten), std::nullopt);
}

// x, y, w and h are in pixels of the original size, not fractions. For example, 600, 400, 3000,
// 2000 in 6000 by 4000 normalizes to 0.1, 0.1, 0.5, 0.5.
CropAdjustment crop(CGSize original, double x, double y, double w, double h, bool enabled = true) {
  CropAdjustment result;
  result.model = CatalogType::lightroom();
  result.isEnabled = enabled;
  result.originalSize = original;
  result.origin = {x, y};
  result.newSize = {w, h};
  return result;
}

void expectRect(const std::optional<CGRect>& actual, const CGRect& expected) {
  // ASSERT_TRUE returns from this helper alone: an absent rectangle skips the dereferences below,
  // while the calling test carries on.
  ASSERT_TRUE(actual.has_value());
  EXPECT_NEAR(actual->origin.x, expected.origin.x, 1e-12);
  EXPECT_NEAR(actual->origin.y, expected.origin.y, 1e-12);
  EXPECT_NEAR(actual->size.width, expected.size.width, 1e-12);
  EXPECT_NEAR(actual->size.height, expected.size.height, 1e-12);
}

TEST(ImageAdjustmentStack, RotationTests) {
  struct Case {
    std::int64_t original, combined, additional;
    bool rotated;
  };
  // The added turn is combined minus original, brought into the range from 0 up to 360: 0 - 90 =
  // -90 gives 270, and 0 - 270 = -270 gives 90.
  for (const auto& c : std::vector<Case>{
           {0, 0, 0, false}, {90, 0, 270, true}, {0, 90, 90, true}, {270, 0, 90, true}, {90, 270, 180, true}}) {
    auto s = stack(c.original, c.combined);
    EXPECT_EQ(s.additionalRotation(), c.additional) << c.original << " " << c.combined;
    EXPECT_EQ(s.isRotated(), c.rotated);
    EXPECT_EQ(s.hasNonDefaultGeometry(), c.rotated) << "a turn alone is a geometry change";
  }
  EXPECT_EQ(stack(270, 270).orientedImageSize(), (CGSize{4000, 6000}));
  // Angles outside 0 to 270 are not reduced first: -90 leaves width and height unswapped, and 450
  // reads as noRotation instead of a turn by 90.
  EXPECT_EQ(stack(-90, -90).orientedImageSize(), (CGSize{6000, 4000}));
  EXPECT_EQ(stack(450, 450).originalImageRotation90(), core::Rotation90::noRotation);
  EXPECT_EQ(stack(180, 180).originalImageRotation90(), core::Rotation90::rotation180);
}

TEST(ImageAdjustmentStack, InactiveGeometryIsNoGeometry) {
  // A crop counts as geometry when it is enabled and cuts something off. The first is disabled,
  // the second covers the full image, and the third meets both conditions.
  EXPECT_FALSE(stack(0, 0, crop({6000, 4000}, 10, 10, 3000, 2000, false)).hasNonDefaultGeometry());
  EXPECT_FALSE(stack(0, 0, crop({6000, 4000}, 0, 0, 6000, 4000)).hasNonDefaultGeometry());
  EXPECT_TRUE(stack(0, 0, crop({6000, 4000}, 10, 10, 3000, 2000)).hasNonDefaultGeometry());
  // The crop's rectangle is still reported.
  expectRect(stack(0, 0, crop({6000, 4000}, 600, 400, 3000, 2000, false)).normalizedCropRect(),
             CGRect(0.1, 0.1, 0.5, 0.5));
}

TEST(ImageAdjustmentStack, NormalizedCropRect) {
  // A crop of (0.1, 0.2, 0.5, 0.4) of the image, master turned by 90.
  expectRect(stack(90, 90, crop({1000, 1000}, 100, 200, 500, 400)).normalizedCropRect(), CGRect(0.2, 0.4, 0.4, 0.5));
  expectRect(stack(180, 180, crop({1000, 1000}, 100, 200, 500, 400)).normalizedCropRect(), CGRect(0.4, 0.4, 0.5, 0.4));
  expectRect(stack(270, 270, crop({1000, 1000}, 100, 200, 500, 400)).normalizedCropRect(), CGRect(0.4, 0.1, 0.4, 0.5));
  // A straighten of 0 degrees and no crop: the whole unit square.
  StraightenAdjustment level{};
  expectRect(stack(90, 90, std::nullopt, level).normalizedCropRect(), CGRect(0, 0, 1, 1));
  // No crop and no straighten: nothing.
  EXPECT_FALSE(stack(0, 0).normalizedCropRect());
  // The crop's reference is the turned image when there is a straighten, whatever its flags.
  StraightenAdjustment turned{};
  turned.rotation = 90;
  // The straighten of 90 turns the reference to 1000 by 2000, so x is 100 / 1000 = 0.1, y is 200 /
  // 2000 = 0.1, and the size is 0.5 by 0.2. An unturned reference would give x = 0.05.
  expectRect(stack(0, 0, crop({2000, 1000}, 100, 200, 500, 400), turned).normalizedCropRect(),
             CGRect(0.1, 0.1, 0.5, 0.2));
  // Straightened without crop: the automatic crop lies inside the unit square.
  StraightenAdjustment small{};
  small.rotation = 5;
  auto automatic = stack(0, 0, std::nullopt, small).normalizedCropRect();
  ASSERT_TRUE(automatic);
  EXPECT_GT(automatic->origin.x, 0);
  EXPECT_LT(automatic->origin.x + automatic->size.width, 1);
}

// A zero side leaves nothing to divide by, so the result is an absent rectangle. One zero side is
// enough, and without a crop the image size itself is what counts.
TEST(ImageAdjustmentStack, ZeroSizesGiveNoRectangle) {
  EXPECT_FALSE(stack(0, 0, crop({0, 0}, 0, 0, 0, 0)).normalizedCropRect());
  EXPECT_FALSE(stack(0, 0, crop({0, 1000}, 0, 0, 10, 10)).normalizedCropRect());
  StraightenAdjustment small{};
  small.rotation = 5;
  EXPECT_FALSE(stack(0, 0, std::nullopt, small, {0, 0}).normalizedCropRect());
}

// A stack with develop settings, as a reader would give.
class DevelopStack final : public ImageAdjustmentStack {
 public:
  std::string debugDescription() const override { return "DevelopStack"; }
  std::string description() const override { return "DevelopStack"; }
  CGSize originalImageSize() const override { return {100, 100}; }
  bool originalImageIsRaw() const override { return true; }
  bool hasNonSupportedAdjustments() const override { return nonSupported; }
  void setHasNonSupportedAdjustments(bool value) override { nonSupported = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return false; }
  void setHasStandardAdjustmentsAppliedLocally(bool) override {}
  bool hasNativeAdjustments() const override { return native; }
  bool hasEnabledNativeAdjustments() const override { return native; }
  // Rotations of 0 and absent crop, straighten and flip keep geometry out of the picture, so
  // differences between two instances come from the public fields below.
  std::int64_t originalImageRotation() const override { return 0; }
  std::int64_t combinedRotation() const override { return 0; }
  std::optional<CropAdjustment> cropAdjustment() const override { return std::nullopt; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return std::nullopt; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return std::nullopt; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return std::nullopt; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return gradients; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return DataOrigin::originalOK; }

  std::optional<PhotoDevelopmentAdjustment> develop;
  std::optional<GradientBasedCorrections> gradients;
  bool nonSupported = false;
  bool native = false;
};

TEST(ImageAdjustmentStack, DevelopmentAndLocalCorrections) {
  DevelopStack s;
  EXPECT_FALSE(s.hasNonDefaultAdjustments());
  EXPECT_TRUE(s.hasOnlyGeometryAdjustments()) << "a stack without edits counts as geometry only";
  // A present but untouched develop adjustment is still default; one changed light value tips it.
  // Content decides, not presence.
  s.develop = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  EXPECT_FALSE(s.hasNonDefaultDevelopment());
  s.develop->light.brightness = 20;
  EXPECT_TRUE(s.hasNonDefaultDevelopment());
  EXPECT_TRUE(s.hasNonDefaultAdjustments());
  EXPECT_FALSE(s.hasOnlyGeometryAdjustments());

  DevelopStack local;
  local.gradients = GradientBasedCorrections(CatalogType::lightroom());
  local.gradients->gradientCount = 2;
  EXPECT_FALSE(local.hasNonDefaultLocalCorrections()) << "disabled";
  local.gradients->isEnabled = true;
  EXPECT_TRUE(local.hasNonDefaultLocalCorrections());
  EXPECT_FALSE(local.hasOnlyGeometryAdjustments());

  DevelopStack native;
  native.native = true;
  EXPECT_TRUE(native.hasNonDefaultAdjustments());

  auto empty = stack(0, 0);
  EXPECT_TRUE(empty.hasOnlyGeometryAdjustments());
  // This flag alone ends the geometry-only state, even on a stack that holds no edits.
  empty.setHasNonSupportedAdjustments(true);
  EXPECT_FALSE(empty.hasOnlyGeometryAdjustments());
  EXPECT_EQ(empty.description(), "EmptyImageAdjustmentStack");
  EXPECT_EQ(empty.debugDescription(), "EmptyImageAdjustmentStack");
  EXPECT_EQ(empty.origin(), DataOrigin::unspecified);
}

TEST(StackVocabularies, RawValuesAndOrder) {
  EXPECT_EQ(dataOriginFromRawValue("conversion Partial"), DataOrigin::conversionPartial);
  EXPECT_FALSE(dataOriginFromRawValue("Conversion partial"));
  EXPECT_EQ(rawValue(DataOrigin::originalOK), "original OK");
  // An unknown number gives an empty optional and is not mapped to unknown, which has the raw
  // value -1 of its own.
  EXPECT_FALSE(conversionQualityFromRawValue(4));
  EXPECT_FALSE(conversionQualityFromRawValue(-2));
  EXPECT_EQ(conversionQualityFromRawValue(-1), AdjustmentConversionQuality::unknown);
  EXPECT_LT(AdjustmentConversionQuality::withLosses, AdjustmentConversionQuality::exact);
  EXPECT_LT(AdjustmentConversionQuality::unknown, AdjustmentConversionQuality::withLosses);
  EXPECT_EQ(description(AdjustmentConversionQuality::withLosses), "With losses");
  // The underscores belong to the name and differ: one leads the approximate name, two lead the
  // exact one.
  EXPECT_EQ(collectionName(AdjustmentConversionQuality::approximate), "_Approx. Conversion__");
  EXPECT_EQ(collectionName(AdjustmentConversionQuality::exact), "__Exact Conversion__");
  EXPECT_FALSE(collectionName(AdjustmentConversionQuality::original));
}

}  // namespace
}  // namespace tremoline::kit
