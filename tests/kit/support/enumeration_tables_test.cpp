/*
 * Checks that stored codes and texts convert to enumeration cases and back without loss, and that
 * values outside the tables are refused. Each test walks a table pairing a raw value with its case
 * and tries both directions, then feeds in values that must find no case. The full lists of cases
 * are compared as well, so adding or reordering a case means updating the table and the expected
 * count together.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "kit/adjustments/color_mix.h"
#include "kit/metadata/exif.h"

namespace tremoline::kit {
namespace {

using LightSource = EXIF::EXIFLightSource;

TEST(ExifLightSourceTable, EveryCodeMapsToItsCaseAndNothingElseDoes) {
  const std::vector<std::pair<std::int64_t, LightSource>> table = {
      {0, LightSource::Unknown},
      {1, LightSource::Daylight},
      {2, LightSource::Fluorescent},
      {3, LightSource::Tungsten},
      {4, LightSource::Flash},
      {9, LightSource::FineWeather},
      {10, LightSource::CloudyWeather},
      {11, LightSource::Shade},
      {12, LightSource::DaylightFluorescent},
      {13, LightSource::DayWhiteFluorescent},
      {14, LightSource::CoolWhiteFluorescent},
      {15, LightSource::WhiteFluorescent},
      {17, LightSource::StandardLightA},
      {18, LightSource::StandardLightB},
      {19, LightSource::StandardLightC},
      {20, LightSource::D55},
      {21, LightSource::D65},
      {22, LightSource::D75},
      {23, LightSource::D50},
      {24, LightSource::ISOStudioTungsten},
      {255, LightSource::OtherLightSource},
  };
  for (const auto& [code, expected] : table) {
    EXPECT_EQ(fromRawValue<LightSource>(code), expected) << code;
    EXPECT_EQ(rawValue(expected), code);
  }
  // The count equals the number of table rows, so a case missing from the table shows up here.
  // Front and back also pin the two ends of the list.
  const auto cases = allCases<LightSource>();
  ASSERT_EQ(cases.size(), 21u);
  EXPECT_EQ(cases.front(), LightSource::Unknown);
  EXPECT_EQ(cases.back(), LightSource::OtherLightSource);

  // No clamping, no nearest match: warm white fluorescent (16) has no case.
  for (std::int64_t code : {-1, -255, 5, 6, 7, 8, 16, 25, 100, 254, 256, 1000}) {
    // The values include those that a cut to eight bits would let through: 256 would become 0
    // (Unknown), -1 would become 255 (OtherLightSource) and -255 would become 1 (Daylight).
    EXPECT_FALSE(fromRawValue<LightSource>(code).has_value()) << code;
  }
  // The decoding function reports the same gap by throwing, where fromRawValue gives an empty
  // optional.
  EXPECT_THROW(decodeExifCode<LightSource>(16), std::invalid_argument);
}

TEST(ColorMixEnumerations, TypesByRawValueWithTheirTexts) {
  const std::vector<std::tuple<std::int64_t, ColorMixType, std::string_view>> table = {
      {0, ColorMixType::RGBMix, "RGB"},
      {1, ColorMixType::FullColorMix, "ROYGABPM"},
      {2, ColorMixType::CaptureOneBWColorSensitivityMix, "COBWCSM"},
  };
  for (const auto& [raw, type, text] : table) {
    EXPECT_EQ(colorMixTypeFromRawValue(raw), type);
    EXPECT_EQ(rawValue(type), raw);
    EXPECT_EQ(description(type), text);
  }
  // -1 and 3 lie just outside the valid range of 0 to 2.
  for (std::int64_t raw : {-1, 3, 100}) EXPECT_FALSE(colorMixTypeFromRawValue(raw).has_value()) << raw;
}

TEST(ColorMixEnumerations, ColorsInCaseOrderWithExactRawValues) {
  // The rows must follow the order of allColorMixColors, since the loop compares the two by index.
  const std::vector<std::pair<ColorMixColor, std::string_view>> table = {
      {ColorMixColor::red, "red"},       {ColorMixColor::orange, "orange"},   {ColorMixColor::yellow, "yellow"},
      {ColorMixColor::green, "green"},   {ColorMixColor::cyan, "cyan"},       {ColorMixColor::blue, "blue"},
      {ColorMixColor::purple, "purple"}, {ColorMixColor::magenta, "magenta"},
  };
  const auto& all = allColorMixColors();
  // This has to be an ASSERT: the loop indexes all by the table's size and would read past the end
  // of a shorter list.
  ASSERT_EQ(all.size(), 8u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(all[i], table[i].first);
    EXPECT_EQ(rawValue(table[i].first), table[i].second);
    EXPECT_EQ(colorMixColorFromRawValue(rawValue(all[i])), all[i]);
  }
  EXPECT_EQ(all[4], ColorMixColor::cyan);
  // Matching is exact: capitals, a leading space, an empty text and another colour name are each
  // refused.
  for (const char* text : {"Cyan", "aqua", " red", "", "RED"}) {
    EXPECT_FALSE(colorMixColorFromRawValue(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tremoline::kit
