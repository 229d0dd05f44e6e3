// The holders the writers share: a family's names, the names a request's values go by, the two
// kinds of grey mix, and a context that falls back on the identity where a family has no holder.

#include "kit/adjustments/family_ml_models.h"

#include <gtest/gtest.h>

#include "support/kit/model_files.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tremoline::testing::writeMemberModel;

TEST(FamilyConversionModels, AFamilyNamesItsMembersAndFeaturesByItsCodes) {
  const struct {
    ModelFamilyNames names;
    const char* member;
    const char* feature;
  } cases[] = {
      {ModelFamilyCode{"AA", "LU"}, "AA_LU_ShadowsTuri", "aa."},
      {ModelFamilyNames("LR", "CO"), "LR_CO_Shadows_Generator", "lr."},
      {ModelFamilyNames("LU", "AP"), "LU_AP_ShadowsTuri", "lu."},
  };
  for (const auto& c : cases) {
    const bool generator = std::string(c.member).find("_Generator") != std::string::npos;
    EXPECT_EQ(c.names.member("Shadows", generator ? "_Generator" : "Turi"), c.member);
    EXPECT_EQ(c.names.featurePrefix(), c.feature);
  }
}

// Lightroom's members into Luminar call cyan "aqua", Luminar's into Lightroom "cyan": both get the
// request's cyan.
TEST(FamilyConversionModels, EveryNameOfAValueReachesTheMembersThatTakeIt) {
  tests::TemporaryFolder folder;
  writeMemberModel(folder.path(), "LR_LU_GrayMixExposureTuri", {{"lr.bw.aqua", "1"}, {"lr.bw.orange", "10"}});
  writeMemberModel(folder.path(), "LU_LR_GrayMixExposureTuri", {{"lu.bw.cyan", "1"}});
  writeMemberModel(folder.path(), "LR_CO_Blacks_Generator", {{"lr.exp", "1"}, {"lr.blacks", "10"}});
  const auto library = std::make_shared<const ModelLibrary>(folder.path());
  EXPECT_EQ(FamilyExposureGreyMLModel(library, {"LR", "LU"}).predictGreyExposure(0, 0, 0, 4, 0, 0, 2, 0, 0, 0), 24);
  EXPECT_EQ(FamilyExposureGreyMLModel(library, {"LU", "LR"}).predictGreyExposure(0, 0, 0, 4, 0, 0, 2, 0, 0, 0), 4);
  EXPECT_EQ(FamilyDynamicRangeMLModel(library, {"LR", "CO"}, "_Generator").predictBlacks(2, 0, 0, 0, -3, 0), -28);
}

TEST(FamilyConversionModels, SixChannelsLeaveOrangeAndPurpleOutAndEightKeepThem) {
  tests::TemporaryFolder empty;
  const auto library = std::make_shared<const ModelLibrary>(empty.path());
  const auto six = FamilyGreyMixMLModel(library, {"AA", "CO"}, FamilyGreyMixMLModel::Channels::six)
                       .prediction(10, 20, 30, 40, 50, 60, 70, 130, 0, 0);
  EXPECT_EQ(*six, *ColorMix::captureOne(CatalogType::unknown(), 10, 20, 30, 40, 60, 50));
  const auto eight = FamilyGreyMixMLModel(library, {"AA", "LR"}, FamilyGreyMixMLModel::Channels::eight)
                         .prediction(10, 20, 30, 40, 50, 60, 70, 130, 0, 0);
  EXPECT_EQ(*eight, *ColorMix::full(CatalogType::unknown(), 10, 70, 50, 20, 40, 30, 100, 60));
}

}  // namespace
}  // namespace tremoline::kit
