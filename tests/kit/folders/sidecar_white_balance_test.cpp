// The white balance of a Camera Raw sidecar, on the neutral scales the catalog readers fill.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

std::string cameraRawSidecar(const std::string& attributes) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
         "   crs:Version=\"16.0\"\n"
         "   crs:ProcessVersion=\"11.0\"\n"
         "   crs:WhiteBalance=\"Custom\"\n" +
         attributes +
         "   crs:HasSettings=\"True\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

// A raw file's white balance is absolute (kelvin, and a tint of ±150 read on the neutral ±100); a
// JPEG's is relative to the shot, offsets kept as the catalog reader keeps Lightroom's.
TEST(SidecarWhiteBalance, AbsoluteAndRelativeValuesReadOnTheNeutralScales) {
  struct Case {
    const char* name;
    std::string attributes;
    WBModel model;
    std::optional<double> temperature, tint, temperatureOffset, tintOffset;
  };
  const Case cases[] = {
      {"absolute", "   crs:Temperature=\"5600\"\n   crs:Tint=\"+30\"\n", WBModel::TemperatureAndTint, 5600, 20,
       std::nullopt, std::nullopt},
      {"relative", "   crs:IncrementalTemperature=\"-12\"\n   crs:IncrementalTint=\"+9\"\n",
       WBModel::RGBTemperatureAndTint, std::nullopt, std::nullopt, -12, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    const auto path = (folder.path() / "IMG_1.xmp").string();
    testing::writeText(path, cameraRawSidecar(c.attributes));
    const auto sidecar = XmpSideCarDefinition::fromFile(path);
    ASSERT_TRUE(sidecar);
    const auto stack = sidecar->getImageAdjustmentStack(sidecar->getVersions().front());
    ASSERT_TRUE(stack && stack->developAdjustment());
    const auto wb = stack->developAdjustment()->color.wb;
    EXPECT_TRUE(wb.isEnabled);
    EXPECT_EQ(wb.wbModel(), c.model);
    if (c.model == WBModel::RGBTemperatureAndTint) {
      EXPECT_EQ(wb.temperatureOffset(), c.temperatureOffset);
      EXPECT_EQ(wb.tintOffset(), c.tintOffset);
    } else {
      EXPECT_EQ(wb.temperature(), c.temperature);
      EXPECT_EQ(wb.tint(), c.tint);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
