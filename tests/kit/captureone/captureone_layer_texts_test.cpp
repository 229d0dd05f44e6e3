// The levels, vignetting and colour-correction texts of a layer, read into the neutral settings.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "kit/adjustments/color_mix.h"
#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/captureone_constants.h"

namespace tremoline::kit {
namespace {

using namespace captureone_detail;

constexpr const char* kLow = "0.000000;0.000000;0.000000;0.000000";
constexpr const char* kHigh = "1.000000;1.000000;1.000000;1.000000";

ZVARIANTLAYER neutralLevelsLayer() {
  ZVARIANTLAYER layer;
  layer.ZLEVELSSHADOW = layer.ZLEVELSTARGETSHADOW = layer.ZMIDTONE = std::string(kLow);
  layer.ZLEVELSHIGHLIGHT = layer.ZLEVELSTARGETHIGHLIGHT = std::string(kHigh);
  return layer;
}

TEST(CaptureOneLevelsText, FourNumbersWithBlanksAroundItemsAndNothingElse) {
  using Levels = std::optional<std::array<double, 4>>;
  const std::array<std::pair<std::optional<std::string>, Levels>, 9> cases = {{
      {" 0.1 ; 0.2;0.3 ;0.4 ", std::array<double, 4>{0.1, 0.2, 0.3, 0.4}},
      {"0;-1e-1;+2.5;.5", std::array<double, 4>{0, -0.1, 2.5, 0.5}},
      {"0.000000;0.000000;0.000000;0.000000", std::array<double, 4>{0, 0, 0, 0}},
      {"0;0;0", std::nullopt},
      {"0;0;0;0;0", std::nullopt},
      {"0;0;0;0;", std::nullopt},
      {"0,0,0,0", std::nullopt},
      {"0;0;0;0x", std::nullopt},
      {std::nullopt, std::nullopt},
  }};
  for (const auto& [text, expected] : cases) EXPECT_EQ(extractLevels(text), expected) << text.value_or("(absent)");
}

TEST(CaptureOneLevelsText, NeutralTextsAreNoLevelsAndAMidtoneMovesTheInputMiddle) {
  EXPECT_FALSE(hasLevels(neutralLevelsLayer()));
  EXPECT_FALSE(levelsAdjustment(neutralLevelsLayer()));
  // Absent texts count as levels, but cannot be read.
  EXPECT_TRUE(hasLevels(ZVARIANTLAYER{}));
  EXPECT_FALSE(levelsAdjustment(ZVARIANTLAYER{}));
  // Texts are compared, not numbers.
  auto zeros = neutralLevelsLayer();
  zeros.ZLEVELSSHADOW = "0;0;0;0";
  ASSERT_TRUE(levelsAdjustment(zeros));
  EXPECT_EQ(levelsAdjustment(zeros)->redChannel, LevelsDevelopmentAdjustment::Channel{});

  auto layer = neutralLevelsLayer();
  layer.ZMIDTONE = "0.5;0;-1;1";
  const auto levels = levelsAdjustment(layer);
  ASSERT_TRUE(levels);
  using Point = LevelsDevelopmentAdjustment::Point;
  EXPECT_EQ(levels->redChannel.low, (Point{0, 0}));
  EXPECT_EQ(levels->redChannel.shadow, (Point{0.375, 0.25}));
  EXPECT_EQ(levels->redChannel.mid, (Point{0.75, 0.5}));
  EXPECT_EQ(levels->redChannel.highlight, (Point{0.875, 0.75}));
  EXPECT_EQ(levels->redChannel.high, (Point{1, 1}));
  EXPECT_EQ(levels->greenChannel, LevelsDevelopmentAdjustment::Channel{});
  EXPECT_EQ(levels->blueChannel.mid.src, 0);
  EXPECT_EQ(levels->luminanceChannel.mid.src, 1);
  EXPECT_FALSE(levels->isEnabled);
  EXPECT_EQ(levels->model, CatalogType::captureOne());

  // Output points stay halfway between the output black and white, whatever the midtone.
  layer.ZLEVELSSHADOW = "0.1;0.1;0.1;0.1";
  layer.ZLEVELSHIGHLIGHT = "0.9;0.9;0.9;0.9";
  layer.ZLEVELSTARGETSHADOW = "0.2;0.2;0.2;0.2";
  layer.ZLEVELSTARGETHIGHLIGHT = "0.6;0.6;0.6;0.6";
  const auto moved = levelsAdjustment(layer);
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->redChannel.mid.src, 0.7);
  EXPECT_DOUBLE_EQ(moved->redChannel.mid.dest, 0.4);
  EXPECT_DOUBLE_EQ(moved->greenChannel.mid.src, 0.5);

  auto broken = neutralLevelsLayer();
  broken.ZLEVELSHIGHLIGHT = "1;1;1";
  EXPECT_TRUE(hasLevels(broken));
  EXPECT_FALSE(levelsAdjustment(broken));
}

TEST(CaptureOneWhiteBalanceText, ThreeSinglePrecisionMultipliers) {
  using Multipliers = std::optional<std::array<float, 3>>;
  const std::array<std::pair<std::optional<std::string>, Multipliers>, 6> cases = {{
      {"2.1;1;1.5", std::array<float, 3>{2.1f, 1.0f, 1.5f}},
      {" 2.1 ; 1 ;1.5 ", std::array<float, 3>{2.1f, 1.0f, 1.5f}},
      {"2.1;1;1.5;", std::nullopt},
      {"2.1;1", std::nullopt},
      {"2.1,1,1.5", std::nullopt},
      {std::nullopt, std::nullopt},
  }};
  for (const auto& [text, expected] : cases) {
    ZVARIANTLAYER layer;
    layer.ZWHITEBALANCE = text;
    EXPECT_EQ(whiteBalanceMultipliers(layer), expected) << text.value_or("(absent)");
  }
  ZVARIANTLAYER layer;
  layer.ZWHITEBALANCE = "2.1;1;1.5";
  EXPECT_EQ(static_cast<double>((*whiteBalanceMultipliers(layer))[0]), 2.0999999046325684);
}

TEST(CaptureOneVignettingText, ANumberAndThreeFlagsGiveAmountAndShape) {
  struct Case {
    std::optional<std::string> text;
    std::optional<double> amount;
    VignettingType type;
  };
  const std::array<Case, 9> cases = {{
      {"0.000000|0|0|1", 0.0, VignettingType::EllipticOnCrop},
      {"0.4|0|1|0", static_cast<double>(0.4f) * 100 * 0.25, VignettingType::Circular},
      {"0.4|0|0|0", static_cast<double>(0.4f) * 100 * 0.25, VignettingType::CircularOnCrop},
      {" -2.000000 | 1 | 1 | 0 ", -50.0, VignettingType::Circular},
      {"0.5|1|0", std::nullopt, VignettingType::AppDefault},
      {"0.5;1;0;0", std::nullopt, VignettingType::AppDefault},
      {"0.5|1|0|0.5", std::nullopt, VignettingType::AppDefault},
      {"", std::nullopt, VignettingType::AppDefault},
      {std::nullopt, std::nullopt, VignettingType::AppDefault},
  }};
  for (const auto& c : cases) {
    ZVARIANTLAYER layer;
    layer.ZLENSVIGNETTING = c.text;
    const auto vignetting = creativeVignetting(layer);
    ASSERT_EQ(vignetting.has_value(), c.amount.has_value()) << c.text.value_or("(absent)");
    if (!vignetting) continue;
    EXPECT_TRUE(vignetting->isEnabled);
    EXPECT_EQ(vignetting->amount, c.amount) << *c.text;
    EXPECT_EQ(vignetting->type, c.type) << *c.text;
    EXPECT_FALSE(vignetting->midpoint);
  }
}

TEST(CaptureOneCorrectionsText, TheDefaultTextHoldsOnlyTheReferenceHues) {
  const auto mixer = extractCorrections(std::string(kDefaultColorCorrections));
  ASSERT_TRUE(mixer);
  EXPECT_FALSE(mixer->isEnabled);
  EXPECT_FALSE(mixer->smoothness);
  ASSERT_TRUE(mixer->hueColorMix && mixer->saturationColorMix && mixer->lightnessColorMix && mixer->hueReference);
  EXPECT_FALSE(mixer->hueColorMix->isActive);
  EXPECT_FALSE(mixer->saturationColorMix->isActive);
  EXPECT_FALSE(mixer->lightnessColorMix->isActive);
  EXPECT_EQ(mixer->hueColorMix->type(), ColorMixType::FullColorMix);
  // Each of the eight ranges keeps its saturation and lightness.
  EXPECT_EQ(mixer->saturationColorMix->type(), ColorMixType::FullColorMix);
  EXPECT_EQ(mixer->lightnessColorMix->type(), ColorMixType::FullColorMix);
  EXPECT_TRUE(mixer->hueReference->isActive);
  EXPECT_NEAR(mixer->hueReference->magentaValue, 0.8896, 0.0001);
  EXPECT_NEAR(mixer->hueReference->greenValue, 1.0 / 3 - 45.498851776123 / 255 / 6, 1e-9);
}

TEST(CaptureOneCorrectionsText, ScalesOfTheRangesAndRejectedTexts) {
  std::string text(kDefaultColorCorrections);
  // The magenta range (the first): hue 15 of 30 at extent 7.11..., saturation 40, lightness -2.5.
  text.replace(0, 12, "1,1,x,15,40,-2.5,");
  const auto mixer = extractCorrections(text);
  ASSERT_TRUE(mixer);
  EXPECT_DOUBLE_EQ(mixer->hueColorMix->magentaValue, 15.0 / 30 * 7.11462593078613);
  EXPECT_DOUBLE_EQ(mixer->saturationColorMix->magentaValue, 50);
  EXPECT_DOUBLE_EQ(mixer->lightnessColorMix->magentaValue, -50);
  EXPECT_TRUE(mixer->hueColorMix->isActive);
  EXPECT_EQ(mixer->hueColorMix->redValue, 0);

  std::string eight(kDefaultColorCorrections);
  eight.resize(eight.rfind(';'));
  EXPECT_FALSE(extractCorrections(eight));
  EXPECT_FALSE(extractCorrections(std::string()));
  EXPECT_FALSE(extractCorrections(std::nullopt));
  std::string corrupt(kDefaultColorCorrections);
  corrupt.replace(0, 7, "1,1,1,x");
  EXPECT_FALSE(extractCorrections(corrupt));
  std::string ninth(kDefaultColorCorrections);
  ninth.replace(ninth.rfind(';') + 1, std::string::npos, "anything");
  EXPECT_TRUE(extractCorrections(ninth));
}

TEST(CaptureOneLayerTexts, TheLayerFillsLevelsVignettingAndCorrectedHues) {
  auto layer = neutralLevelsLayer();
  PhotoDevelopmentAdjustment untouched(CatalogType::captureOne());
  layer.ZCOLORCORRECTIONS = std::string(kDefaultColorCorrections);
  layer.ZLENSVIGNETTING = "0.000000|0|0|1";
  applyCaptureOneLayer(untouched, layer, ZVARIANTLAYER{}, std::nullopt, false, false, std::nullopt);
  EXPECT_FALSE(untouched.hslChannelMixer.isEnabled);
  EXPECT_FALSE(untouched.levels);
  ASSERT_TRUE(untouched.vignetting);
  EXPECT_FALSE(untouched.vignetting->hasValues());

  std::string corrected(kDefaultColorCorrections);
  corrected.replace(0, 12, "1,1,1,0,40,0,");
  layer.ZCOLORCORRECTIONS = corrected;
  layer.ZMIDTONE = "0.5;0.5;0.5;0.5";
  layer.ZLENSVIGNETTING = "-1.0|1|1|0";
  PhotoDevelopmentAdjustment develop(CatalogType::captureOne());
  applyCaptureOneLayer(develop, layer, ZVARIANTLAYER{}, std::nullopt, false, false, std::nullopt);
  EXPECT_TRUE(develop.hslChannelMixer.isEnabled);
  ASSERT_TRUE(develop.hslChannelMixer.saturationColorMix);
  EXPECT_DOUBLE_EQ(develop.hslChannelMixer.saturationColorMix->magentaValue, 50);
  ASSERT_TRUE(develop.levels);
  EXPECT_DOUBLE_EQ(develop.levels->luminanceChannel.mid.src, 0.75);
  ASSERT_TRUE(develop.vignetting);
  EXPECT_EQ(develop.vignetting->amount, -25.0);
  EXPECT_EQ(develop.vignetting->type, VignettingType::Circular);
}

}  // namespace
}  // namespace tremoline::kit
