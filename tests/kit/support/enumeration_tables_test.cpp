#include <gtest/gtest.h>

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
  const auto cases = allCases<LightSource>();
  ASSERT_EQ(cases.size(), 21u);
  EXPECT_EQ(cases.front(), LightSource::Unknown);
  EXPECT_EQ(cases.back(), LightSource::OtherLightSource);

  // No clamping, no nearest match: warm white fluorescent (16) has no case.
  for (std::int64_t code : {-1, -255, 5, 6, 7, 8, 16, 25, 100, 254, 256, 1000}) {
    EXPECT_FALSE(fromRawValue<LightSource>(code).has_value()) << code;
  }
  EXPECT_THROW(decodeExifCode<LightSource>(16), std::invalid_argument);
}

}  // namespace
}  // namespace tremoline::kit
