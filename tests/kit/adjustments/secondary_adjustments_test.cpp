/*
 * Checks when small adjustment records count as holding values and what text they produce. Records
 * are built in place, changed a field at a time and asked again, with no catalog or file involved.
 * Holding values and being switched on are separate questions: a record can report values while
 * its switch is off, and be on while it has none.
 */
#include "kit/adjustments/secondary_adjustments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/model/dg_control_point.h"

namespace tremoline::kit {
namespace {

TEST(LevelsDevelopmentAdjustment, IdentityHasNoValuesAnyMovedPointHas) {
  LevelsDevelopmentAdjustment levels(CatalogType::aperture());
  EXPECT_FALSE(levels.hasValues());
  EXPECT_FALSE(levels.isEnabled);
  EXPECT_EQ(levels.redChannel.mid.src, 0.5);
  EXPECT_EQ(levels.redChannel.mid.dest, 0.5);

  auto moved = levels;
  moved.luminanceChannel.high.dest = 0.95;
  EXPECT_TRUE(moved.hasValues()) << "a disabled record still reports its values";
  auto nan = levels;
  // NAN compares unequal to everything, so a plain "differs from the identity" test answers true,
  // whereas a tolerance test such as abs(a - b) > eps would answer false.
  nan.greenChannel.shadow.src = NAN;
  EXPECT_TRUE(nan.hasValues());
  EXPECT_EQ(levels.redChannel.description(),
            "0%: 0.000 -> 0.000 - 25%: 0.250 -> 0.250 - 50%: 0.500 -> 0.500 - 75%: 0.750 -> 0.750 - 100%: 1.000 -> "
            "1.000");
  // The 29 counts bytes: 22 for the title, 1 for the line break, 2 spaces and 4 for the square in
  // UTF-8. A shorter cut would split that character.
  EXPECT_EQ(levels.description().substr(0, 29), "LevelsAdjustments[Off]\n  🟥");
}

TEST(LocalCorrectionSummaries, CountsAndDescriptions) {
  PaintBasedCorrections paint(CatalogType::lightroom());
  paint.isEnabled = true;
  EXPECT_FALSE(paint.hasValues());
  // A negative count is treated like zero, so the rule is "above zero", not "other than zero".
  paint.areaCount = -1;
  EXPECT_FALSE(paint.hasValues());
  paint.areaCount = 2;
  EXPECT_TRUE(paint.hasValues());
  EXPECT_EQ(paint.description(), "PaintDevelopmentAdjustment[On] areas=2");

  LocalDevelopmentAdjustment local(CatalogType::lightroom());
  local.isEnabled = true;
  EXPECT_EQ(local.description(), "LocalAdjustments[On]");
  EXPECT_FALSE(local.hasValues());

  RedEyeDevelopmentAdjustment redEye(CatalogType::aperture());
  redEye.spotCount = 3;
  EXPECT_TRUE(redEye.hasValues());
  EXPECT_FALSE(redEye.groupIsEnabled());
  EXPECT_EQ(redEye.description(), "Red-Eyes[Off] spots=3");
  GradientBasedCorrections gradients(CatalogType::lightroom());
  EXPECT_EQ(gradients.description(), "GradientAdjustments[Off] gradients=0");
  CircularGradientBasedCorrections circles(CatalogType::lightroom());
  circles.gradientCount = 1;
  EXPECT_EQ(circles.description(), "CircularGradientAdjustments[Off] gradients=1");
  EXPECT_EQ((RawDecodeAdjustment{1, 2}.description()), "Raw Decode Settings:\n");
}

TEST(Vignetting, AmountDecides) {
  CreativeVignetting vignette;
  EXPECT_EQ(vignette.type, VignettingType::AppDefault);
  vignette.feather = 50;
  EXPECT_FALSE(vignette.hasValues());
  // Unset and zero both count as no vignette, whatever feather holds; the -10 below counts, so the
  // sign does not matter.
  vignette.amount = 0;
  EXPECT_FALSE(vignette.hasValues());
  Devignetting devignette;
  devignette.amount = -10;
  EXPECT_TRUE(devignette.hasValues());
  EXPECT_EQ(vignettingTypeFromRawValue("CircularOnCrop"), VignettingType::CircularOnCrop);
  // The lookup is case-sensitive, and an unknown name gives an empty result instead of AppDefault.
  EXPECT_FALSE(vignettingTypeFromRawValue("circularoncrop"));
  EXPECT_EQ(rawValue(VignettingType::HighlightPriority), "HighlightPriority");
}

TEST(DGControlPoint, DescriptionIgnoresTheLocale) {
  DGControlPoint point(0.5, 1.0 / 3.0);
  EXPECT_EQ(point.description(), "ControlPoint[x=0.500,y=0.333]");
  EXPECT_EQ(DGControlPoint::zeroPoint()->x(), 0);
  EXPECT_EQ(DGControlPoint::onePoint()->y(), 1);
  EXPECT_EQ(DGControlPoint::zeroPoint(), DGControlPoint::zeroPoint()) << "made once";
  EXPECT_FALSE(point.editable());
}

}  // namespace
}  // namespace tremoline::kit
