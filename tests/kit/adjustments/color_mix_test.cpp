/*
 * Checks how colour mixes are built, changed and printed. The factories derive the active flag
 * from the weights they are given, setValue can switch it on later, and description() prints the
 * channels of the mix's type in that type's own order. Raw-value lookups answer unknown input with
 * an empty result, not a default.
 */
#include "kit/adjustments/color_mix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tremoline::kit {
namespace {

TEST(ColorMixEnumerations, RawValuesAndTexts) {
  EXPECT_EQ(colorMixTypeFromRawValue(0), ColorMixType::RGBMix);
  EXPECT_EQ(colorMixTypeFromRawValue(2), ColorMixType::CaptureOneBWColorSensitivityMix);
  EXPECT_FALSE(colorMixTypeFromRawValue(3));
  EXPECT_FALSE(colorMixTypeFromRawValue(-1));
  EXPECT_EQ(description(ColorMixType::FullColorMix), "ROYGABPM");
  EXPECT_EQ(description(ColorMixType::CaptureOneBWColorSensitivityMix), "COBWCSM");

  const auto& all = allColorMixColors();
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[4], ColorMixColor::cyan);
  for (auto color : all) EXPECT_EQ(colorMixColorFromRawValue(rawValue(color)), color);
  // The lookup is exact: letter case and a leading space matter, and "aqua" is refused although
  // aquaValue() exists as another way to read cyan.
  for (std::string_view text : {"aqua", "Cyan", " red", ""}) EXPECT_FALSE(colorMixColorFromRawValue(text)) << text;
}

TEST(ColorMix, ActivityOfTheInitialisers) {
  const auto source = CatalogType::aperture();
  struct Case {
    const char* what;
    std::shared_ptr<ColorMix> mix;
    bool active;
  };
  // A weight counts as soon as it differs from zero, so -3 activates a mix, and so does NaN, which
  // compares unequal to everything.
  const std::vector<Case> cases = {
      {"rgb zero", ColorMix::rgb(source, 0, 0, 0), false},
      {"rgb red", ColorMix::rgb(source, 0.1, 0, 0), true},
      {"rgb nan", ColorMix::rgb(source, 0, 0, NAN), true},
      // A mix whose only weight is green is still a black-and-white mix to transfer.
      {"rgb green only", ColorMix::rgb(source, 0, 0.5, 0), true},
      {"full green only", ColorMix::full(source, 0, 0, 0, 0.5, 0, 0, 0, 0), true},
      {"full purple", ColorMix::full(source, 0, 0, 0, 0, 0, 0, -3, 0), true},
      {"full zero", ColorMix::full(source, 0, 0, 0, 0, 0, 0, 0, 0), false},
      {"capture one green only", ColorMix::captureOne(source, 0, 0.5, 0, 0, 0, 0), true},
      {"capture one yellow", ColorMix::captureOne(source, 0, 0, 0, 0, 0, 2), true},
      {"capture one zero", ColorMix::captureOne(source, 0, 0, 0, 0, 0, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mix->isActive, c.active) << c.what;
}

TEST(ColorMix, SetValueStoresAndOnlyEverActivates) {
  ColorMix mix(CatalogType::lightroom(), ColorMixType::RGBMix);
  EXPECT_FALSE(mix.isActive);
  mix.setValue(0.5, ColorMixColor::green);
  EXPECT_TRUE(mix.isActive);
  // Storing a zero after a real weight must not clear the flag; green still holds 0.5 here.
  mix.setValue(0, ColorMixColor::red);
  EXPECT_TRUE(mix.isActive);
  mix.setValue(-20, ColorMixColor::cyan);  // stored even though an RGB mix does not use it
  EXPECT_EQ(mix.cyanValue, -20);
  EXPECT_EQ(mix.aquaValue(), -20);
  for (auto color : allColorMixColors()) {
    // A fresh mix for each colour, so that the 7 read back cannot be left over from an earlier
    // channel.
    ColorMix each(CatalogType::lightroom(), ColorMixType::FullColorMix);
    each.setValue(7, color);
    EXPECT_EQ(each.value(color), 7) << rawValue(color);
  }
}

TEST(ColorMix, Descriptions) {
  auto rgb = ColorMix::rgb(CatalogType::aperture(), 0.3, 0.59, 0.11);
  EXPECT_EQ(rgb->description(), "Source:" + CatalogType::aperture().name() + " Type:RGB R=0.3 G=0.59 B=0.11");
  auto full = ColorMix::full(CatalogType::lightroom(), 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(full->description(), "Source:" + CatalogType::lightroom().name() +
                                     " Type:ROYGABPM R=1.0 O=2.0 Y=3.0 G=4.0 C=5.0 B=6.0 P=7.0 M=8.0");
  // The weights are all different, so two swapped channels would show in the text.
  auto co = ColorMix::captureOne(CatalogType::captureOne(), 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(co->description(),
            "Source:" + CatalogType::captureOne().name() + " Type:COBWCSM R=1.0 G=2.0 B=3.0 C=4.0 M=5.0 Y=6.0");
  // The initialiser's order is not the printed one: 0.25 is tone, 0.5 grain, 1 strength, 0.75
  // gamma and 0.1 colour.
  ApplePhotosColorMix apple{CatalogType::newApplePhotos(), 0.25, 0.5, 1, 0.75, 0.1};
  EXPECT_EQ(apple.description(), "Source:" + CatalogType::newApplePhotos().name() +
                                     " Color:0.1 Tone:0.25 Strength:1.0 Gamma:0.75 Grain:0.5");
}

}  // namespace
}  // namespace tremoline::kit
