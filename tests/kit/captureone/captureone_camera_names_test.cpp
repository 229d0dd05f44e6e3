// Camera names to Capture One's camera identifiers.

#include "kit/captureone/captureone_camera_names.h"

#include <gtest/gtest.h>

namespace tremoline::kit {
namespace {

TEST(CaptureOneCameraNamesTest, TranslationTableComesFirstThenThePrefixRules) {
  const CaptureOneDataHelper helper;
  EXPECT_EQ(helper.translation().size(), 164u);
  std::size_t empty = 0;
  for (const auto& [key, value] : helper.translation()) empty += value.empty() ? 1 : 0;
  EXPECT_EQ(empty, 11u);
  const std::pair<const char*, const char*> cases[] = {
      {"NikonZ6II", "nikonz6_2"},
      {"NikonZ62", "nikonz6_2"},
      {"Nikon D1", "NikonD1X"},
      {"NikonD1", "NikonD1X"},
      {"NIKON D1", "nikond1x"},
      {"SonyHX99", "SonyHX99"},
      {"SigmaDP1Merrill", ""},
      {"CanonEOS1DMarkIII", "CanonEOS1DMKIII"},
      {"CanonEOS5DMarkIV", "CanonEOS5DMk4"},
      {"CanonEOS5DMarkIII", "CanonEOS5DMk3"},
      {"CanonEOS7DMarkII", "CanonEOS7DMk2"},
      {"CanonEOSR5", "CanonEOSR5"},
      {"SonyILCE7RM4", "SonyA7RM4"},
      {"SonySLTA99", "SonyA99"},
      {"SonyDSLRA900", "SonyA900"},
      {"SonyDSCRX100M7", "SonyRX100M7"},
      {"SonyILCA77M2", "SonyA77M2"},
      {"FujifilmFinePixS5Pro", "FujiS5Pro"},
      {"FujifilmXT4", "FujiXT4"},
      {"FujifilmXT30", "FujiXT30"},
      {"CanonPowerShotG5X", "CanonG5X"},
      {"CanonPowerShotG1", "canonpowershotg11"},
      {"CanonPowerShotSX40HS", ""},
      {"PENTAXK1", "PentaxK1"},
      {"PENTAXKr", "PentaxKR"},
      {"PanasonicDMCGH5", "PanasonicGH5"},
      {"PanasonicDCS1", "PanasonicS1"},
      {"NikonCoolpixP1000", "NikonP1000"},
      {"Nikon1J5", "NikonJ5"},
      {"Nikon1S2", "NikonS1"},
      {"sonyilce7", "sonyilce7"},
      {"FUJIFILMXT4", "FUJIFILMXT4"},
      {"Fujifilmxt4", "Fujixt4"},
      {"Pentax*istD", "PentaxStaristD"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(helper.normalizedCameraName(name), expected) << name;
  EXPECT_EQ(compactCameraName("Canon EOS-1D Mark III"), "CanonEOS1DMarkIII");
  EXPECT_EQ(compactCameraName("Leica M-E (Typ 240)"), "LeicaME(Typ240)");
  EXPECT_EQ(compactCameraName("A\tB\xC2\xA0"
                              "C"),
            "A\tB\xC2\xA0"
            "C");
}

}  // namespace
}  // namespace tremoline::kit
