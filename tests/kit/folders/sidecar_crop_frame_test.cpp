// The crop of a straightened photo's Camera Raw sidecar, placed where the writers look for it.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"

namespace tremoline::kit {
namespace {

struct Edges {
  double left, top, right, bottom;
};

// The crop as the sidecar reader makes it of Camera Raw's edges: fractions counted from the bottom.
XmpImageAdjustmentStack sidecarStack(const Edges& e, std::optional<double> straightenDegrees) {
  CropAdjustment crop;
  crop.model = CatalogType::lightroom();
  crop.isEnabled = true;
  crop.originalSize = {1, 1};
  crop.newSize = {e.right - e.left, e.bottom - e.top};
  crop.origin = {e.left, 1 - e.bottom};
  std::optional<StraightenAdjustment> straighten;
  if (straightenDegrees) {
    straighten = StraightenAdjustment{};
    straighten->model = CatalogType::lightroom();
    straighten->isEnabled = true;
    straighten->rotation = *straightenDegrees;
  }
  return XmpImageAdjustmentStack(PhotoDevelopmentAdjustment(CatalogType::lightroom()), crop, straighten);
}

// "CropLeft =  0.200000" and the like, by name.
std::map<std::string, double> edgeEntries(const LRCropConversion& conversion) {
  std::map<std::string, double> out;
  for (const auto& entry : conversion.entries) {
    const auto equals = entry.find(" = ");
    if (equals == std::string::npos || entry.rfind("Crop", 0) != 0) continue;
    std::size_t start = equals + 3;
    while (start < entry.size() && entry[start] == ' ') ++start;
    double value = 0;
    if (std::from_chars(entry.data() + start, entry.data() + entry.size(), value).ec == std::errc())
      out[entry.substr(0, equals)] = value;
  }
  return out;
}

// Placed on the file's pixels, a straightened sidecar crop is written back by the Lightroom writer
// as the edges it was read from (to the pixel its size is rounded to), whatever the file's shape
// and the angle's sign: the reader and the writer agree on the frame.
TEST(SidecarCropFrame, AStraightenedCropWritesBackTheEdgesItWasReadFrom) {
  struct Case {
    const char* name;
    double width, height;
    Edges edges;
    double straighten;
  };
  const Case cases[] = {
      {"small landscape, turned back", 16, 12, {0.2, 0.1, 0.7, 0.9}, 2.25},
      {"landscape", 6000, 4000, {0.15, 0.12, 0.8, 0.85}, 3.5},
      {"portrait, the other way", 4000, 6000, {0.1, 0.2, 0.85, 0.9}, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto placed = sidecarStack(c.edges, c.straighten).placedOnFile(c.width, c.height);
    const auto crop = placed->cropAdjustment();
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->originalSize, (core::CGSize{c.width, c.height}));
    EXPECT_EQ(crop->newSize.width, std::round(crop->newSize.width)) << "whole pixels";
    const auto written = edgeEntries(lightroomCropEntries(crop, placed->straightenAdjustment(), c.width, c.height));
    // A pixel of rounding, as a fraction of the side it lies on, and Lightroom's six decimals.
    const double alongWidth = 1.5 / c.width + 1e-6, alongHeight = 1.5 / c.height + 1e-6;
    EXPECT_NEAR(written.at("CropAngle"), -c.straighten, 1e-6);
    EXPECT_NEAR(written.at("CropLeft"), c.edges.left, alongWidth);
    EXPECT_NEAR(written.at("CropRight"), c.edges.right, alongWidth);
    EXPECT_NEAR(written.at("CropTop"), c.edges.top, alongHeight);
    EXPECT_NEAR(written.at("CropBottom"), c.edges.bottom, alongHeight);
  }
}

// Without an angle the crop stays in fractions (every writer scales those itself), and a size that
// is no size changes nothing.
TEST(SidecarCropFrame, ACropWithoutAngleOrWithoutSizeStaysInFractions) {
  const Edges edges{0.2, 0.1, 0.7, 0.9};
  const auto unturned = sidecarStack(edges, std::nullopt).placedOnFile(16, 12)->cropAdjustment();
  ASSERT_TRUE(unturned);
  EXPECT_EQ(unturned->originalSize, (core::CGSize{1, 1}));
  for (const auto& [width, height] : {std::pair{0.0, 12.0}, {16.0, NAN}, {-16.0, 12.0}}) {
    const auto kept = sidecarStack(edges, 2.25).placedOnFile(width, height)->cropAdjustment();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->originalSize, (core::CGSize{1, 1})) << width << " x " << height;
    EXPECT_EQ(kept->origin.x, 0.2);
  }
}

}  // namespace
}  // namespace tremoline::kit
