#include "kit/lightroom/lightroom_default_develop_settings.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tremoline::kit {

namespace {

// The texts are assembled from their entries so that the three of them cannot drift apart in the
// entries they share; the result is byte for byte what Lightroom writes.
using Entry = std::pair<std::string, std::string>;

std::string table(const std::vector<std::string>& items) {
  if (items.empty()) return "{  }";
  std::string text = "{ ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",\n";
    text += items[i];
  }
  return text + " }";
}

std::string numbers(std::initializer_list<int> values) {
  std::vector<std::string> items;
  for (int value : values) items.push_back(std::to_string(value));
  return table(items);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string settings(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::vector<std::string> items;
  for (const auto& [key, value] : entries) items.push_back(key + " = " + value);
  return "s = " + table(items);
}

std::vector<Entry> commonEntries() {
  const std::string linear = numbers({0, 0, 255, 255});
  return {
      {"AutoLateralCA", "0"},
      {"Blacks2012", "0"},
      {"Contrast2012", "0"},
      {"ConvertToGrayscale", "false"},
      {"DefringeGreenAmount", "0"},
      {"DefringeGreenHueHi", "60"},
      {"DefringeGreenHueLo", "40"},
      {"DefringePurpleAmount", "0"},
      {"DefringePurpleHueHi", "70"},
      {"DefringePurpleHueLo", "30"},
      {"Exposure", "0"},
      {"Exposure2012", "0"},
      {"GrainSize", "25"},
      {"Highlights2012", "0"},
      {"LensManualDistortionAmount", "0"},
      {"LensProfileEnable", "0"},
      {"LensProfileSetup", quoted("LensDefaults")},
      {"LuminanceNoiseReductionContrast", "0"},
      {"OverrideLookVignette", "false"},
      {"PerspectiveHorizontal", "0"},
      {"PerspectiveRotate", "0"},
      {"PerspectiveScale", "100"},
      {"PerspectiveVertical", "0"},
      {"PerspectiveX", "0"},
      {"PerspectiveY", "0"},
      {"ProcessVersion", quoted(defaultProcessVersion)},
      {"RedEyeInfo", table({})},
      {"RetouchInfo", table({})},
      {"Shadows2012", "0"},
      {"SharpenDetail", "25"},
      {"SharpenEdgeMasking", "0"},
      {"SharpenRadius", "1"},
      {"ToneCurveName2012", quoted("Linear")},
      {"ToneCurvePV2012", linear},
      {"ToneCurvePV2012Blue", linear},
      {"ToneCurvePV2012Green", linear},
      {"ToneCurvePV2012Red", linear},
      {"UprightCenterMode", "0"},
      {"UprightCenterNormX", "0.5"},
      {"UprightCenterNormY", "0.5"},
      {"UprightFocalLength35mm", "35"},
      {"UprightFocalMode", "0"},
      {"UprightFourSegmentsCount", "0"},
      {"UprightPreview", "false"},
      {"UprightTransformCount", "6"},
      {"UprightVersion", "151388160"},
      {"WhiteBalance", quoted("As Shot")},
      {"Whites2012", "0"},
  };
}

std::string uneditedOlder() {
  const std::string linear = numbers({0, 0, 255, 255});
  auto entries = commonEntries();
  entries.insert(entries.end(), {
                                    {"AutoGrayscaleMix", "false"},
                                    {"Brightness", "0"},
                                    {"CameraProfile", quoted("Embedded")},
                                    {"CameraProfileDigest", quoted("54650A341B5B5CCAE8442D0B43A92BCE")},
                                    {"Contrast", "0"},
                                    {"IncrementalTemperature", "0"},
                                    {"IncrementalTint", "0"},
                                    {"Shadows", "0"},
                                    {"ToneCurve", linear},
                                    {"ToneCurveBlue", linear},
                                    {"ToneCurveGreen", linear},
                                    {"ToneCurveRed", linear},
                                    {"ToneCurveName", quoted("Linear")},
                                    {"Version", quoted("12.2")},
                                });
  return settings(std::move(entries));
}

std::string uneditedNewer(std::string_view version) {
  auto entries = commonEntries();
  entries.insert(entries.end(), {
                                    {"Brightness", "0"},
                                    {"CameraProfile", quoted("Embedded")},
                                    {"CameraProfileDigest", quoted("D6AF5AEA62557FCE88BC099788BBD3CC")},
                                    {"ColorGradeBlending", "50"},
                                    {"ColorGradeGlobalHue", "0"},
                                    {"ColorGradeGlobalLum", "0"},
                                    {"ColorGradeGlobalSat", "0"},
                                    {"ColorGradeHighlightLum", "0"},
                                    {"ColorGradeMidtoneHue", "0"},
                                    {"ColorGradeMidtoneLum", "0"},
                                    {"ColorGradeMidtoneSat", "0"},
                                    {"ColorGradeShadowLum", "0"},
                                    {"Contrast", "0"},
                                    {"IncrementalTemperature", "0"},
                                    {"IncrementalTint", "0"},
                                    {"Saturation", "0"},
                                    {"Shadows", "0"},
                                    {"Vibrance", "0"},
                                    {"Version", quoted(version)},
                                });
  return settings(std::move(entries));
}

std::string classicRawDefaults() {
  const std::string linear = numbers({0, 0, 255, 255});
  // The Look table keeps Lightroom's own entry order.
  const std::string parameters = table({
      "CameraProfile = " + quoted("Adobe Standard"),
      "ConvertToGrayscale = false",
      "LookTable = " + quoted("E1095149FDB39D7A057BAB208837E2E1"),
      "ProcessVersion = " + quoted("11.0"),
      "ToneCurveName2012 = " + quoted(""),
      "ToneCurvePV2012 = " + numbers({0, 0, 22, 16, 40, 35, 127, 127, 224, 230, 240, 246, 255, 255}),
      "ToneCurvePV2012Blue = " + linear,
      "ToneCurvePV2012Green = " + linear,
      "ToneCurvePV2012Red = " + linear,
      "Version = " + quoted("11.3"),
  });
  const std::string look = table({
      "Amount = 1",
      "Group = " + table({"[\"x-default\"] = " + quoted("Profiles")}),
      "Name = " + quoted("Adobe Color"),
      "Parameters = " + parameters,
      "SupportsAmount = false",
      "SupportsMonochrome = false",
      "SupportsOutputReferred = false",
      "UUID = " + quoted("B952C231111CD8E0ECCF14B86BAA7077"),
  });
  auto entries = commonEntries();
  entries.insert(entries.end(), {
                                    {"AutoGrayscaleMix", "false"},
                                    {"Brightness", "50"},
                                    {"CameraProfile", quoted("Adobe Standard v2")},
                                    {"CameraProfileDigest", quoted("7A993C99FC910601CFD0AFC30E527EA6")},
                                    {"ColorNoiseReduction", "25"},
                                    {"Contrast", "25"},
                                    {"Look", look},
                                    {"Shadows", "5"},
                                    {"Sharpness", "40"},
                                    {"ToneCurve", numbers({0, 0, 32, 22, 64, 56, 128, 128, 192, 196, 255, 255})},
                                    {"ToneCurveBlue", linear},
                                    {"ToneCurveGreen", linear},
                                    {"ToneCurveRed", linear},
                                    {"ToneCurveName", quoted("Medium Contrast")},
                                    {"Version", quoted("11.3")},
                                });
  return settings(std::move(entries));
}

}  // namespace

const std::string& defaultDevelopSettings(LRLibraryVersion version) {
  static const std::string v12 = uneditedNewer("15.0");
  static const std::string v10 = uneditedNewer("13.1");
  static const std::string older = uneditedOlder();
  switch (version) {
    case LRLibraryVersion::v12:
      return v12;
    case LRLibraryVersion::v10:
      return v10;
    case LRLibraryVersion::v9:
    case LRLibraryVersion::v8:
      return older;
  }
  return v12;
}

const std::string& rawDefaultDevelopSettings(LRLibraryVersion version) {
  static const std::string none;
  static const std::string classic = classicRawDefaults();
  switch (version) {
    case LRLibraryVersion::v12:
    case LRLibraryVersion::v10:
      return none;
    case LRLibraryVersion::v9:
    case LRLibraryVersion::v8:
      return classic;
  }
  return none;
}

std::string_view developSettingsVersion(LRLibraryVersion version) {
  switch (version) {
    case LRLibraryVersion::v12:
      return "15.0";
    case LRLibraryVersion::v10:
      return "13.1";
    case LRLibraryVersion::v9:
      return "12.2";
    case LRLibraryVersion::v8:
      return "11.3";
  }
  return "15.0";
}

}  // namespace tremoline::kit
