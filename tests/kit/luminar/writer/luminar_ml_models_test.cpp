// The conversion models into Luminar: the task context hands out Aperture's or Lightroom
// Classic's family, the identity for every other source; each holder feeds its members the
// features they take; a missing member gives no value, and the run's model state follows the
// options and the source.

#include "kit/luminar/creator/luminar_ml_models.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/mlmodels/model_registry.h"
#include "support/kit/model_files.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using tremoline::testing::writeMemberModel;

TEST(LuminarConversionModels, EachRequirementFeedsItsMemberAndAnswersWhatItGives) {
  using Library = std::shared_ptr<const ModelLibrary>;
  const struct {
    const char* name;
    std::string member;
    std::map<std::string, std::string> weights;
    std::function<std::optional<double>(const Library&)> ask;
    double answer;
  } cases[] = {
      {"temperature",
       "AA_LU_TemperatureTuri",
       {{"aa.temp", "1"}, {"aa.tint", "10"}},
       [](const Library& l) { return AA_LU_WhiteBalanceMLModel(l).predictTemperature(5000, 2, 0); },
       5020},
      {"an offset",
       "LR_LU_nRGBTemperatureTuri",
       {{"lr.rgb_temperature", "2"}, {"lr.vibrance", "1"}},
       [](const Library& l) { return LR_LU_WhiteBalanceMLModel(l).predictRGBTemperature(6, 0, 0, 0, 3); },
       15},
      {"vibrance has its own model",
       "LR_LU_VibranceTuri",
       {{"lr.vibrance", "0.5"}},
       [](const Library& l) { return LR_LU_ExposureMLModel(l).predictVibrance(5000, 0, 0, 10, 40); },
       20},
      {"highlights take the blacks but not the whites",
       "AA_LU_HighlightsTuri",
       {{"aa.exposure", "1"},
        {"aa.brightness", "10"},
        {"aa.blacks", "100"},
        {"aa.highlights", "1000"},
        {"aa.shadows", "10000"}},
       [](const Library& l) { return AA_LU_DynamicRangeMLModel(l).predictHighlights(1, 2, 3, 4, 5, 6); },
       43521},
      {"a grey image's exposure from Lightroom's whole mix",
       "LR_LU_GrayMixExposureTuri",
       {{"lr.bw.aqua", "1"}, {"lr.bw.purple", "10"}, {"lr.exposure", "100"}},
       [](const Library& l) { return LR_LU_ExposureGreyMLModel(l).predictGreyExposure(0, 0, 0, 4, 0, 0, 0, 2, 1, 0); },
       124},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    writeMemberModel(folder.path(), c.member, c.weights);
    auto usage = std::make_shared<ModelUsage>();
    const auto answer = c.ask(std::make_shared<const ModelLibrary>(folder.path(), usage));
    ASSERT_TRUE(answer);
    EXPECT_NEAR(*answer, c.answer, 1e-9);
    tests::TemporaryFolder empty;
    EXPECT_FALSE(c.ask(std::make_shared<const ModelLibrary>(empty.path(), usage)));
    EXPECT_EQ(usage->missingMembers(), std::set<std::string>{c.member});
  }
}

TEST(LuminarConversionModels, AGreyMixWithoutModelsKeepsTheSourceWithinRange) {
  tests::TemporaryFolder empty;
  const AA_LU_GreyMixMLModel aperture(std::make_shared<const ModelLibrary>(empty.path()));
  const auto mix = aperture.prediction(130, -250, 40, 5, 6, 7, 8, 9, 0, 0);
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->type(), ColorMixType::CaptureOneBWColorSensitivityMix);
  EXPECT_EQ(mix->redValue, 100);
  EXPECT_EQ(mix->greenValue, -100);
  EXPECT_EQ(mix->blueValue, 40);
  EXPECT_EQ(mix->cyanValue, 5);
  EXPECT_EQ(mix->yellowValue, 6);
  EXPECT_EQ(mix->magentaValue, 7);
  EXPECT_EQ(mix->orangeValue, 0);
  EXPECT_EQ(mix->purpleValue, 0);
  // A red model beyond the range is held at its end.
  writeMemberModel(empty.path(), "AA_LU_GrayMixRedTuri", {}, "100.5");
  EXPECT_EQ(
      AA_LU_GreyMixMLModel(std::make_shared<const ModelLibrary>(empty.path())).prediction(0, 0, 0, 0, 0)->redValue,
      100);
}

TEST(LuminarConversionModels, TheContextGivesTheFamilyOfTheSourceOnceAndTheIdentityElsewhere) {
  const struct {
    CatalogType source;
    std::optional<LuminarModelFamily> family;
  } cases[] = {
      {CatalogType::aperture(), LuminarModelFamily::aperture},
      {CatalogType::lightroom(), LuminarModelFamily::lightroom},
      {CatalogType::captureOne(), std::nullopt},
      {CatalogType::newApplePhotos(), std::nullopt},
      {CatalogType::luminar4(), std::nullopt},
      {CatalogType::fileSystem(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.rawValue());
    const LuminarTaskContext context(c.source, LuminarAppVersion::luminar4, nullptr, "/a/b", true);
    EXPECT_EQ(&context.exposureMLModel(), &context.exposureMLModel());
    EXPECT_EQ(dynamic_cast<const LuminarExposureMLModel*>(&context.exposureMLModel()) != nullptr, c.family.has_value());
    EXPECT_EQ(dynamic_cast<const LuminarExposureGreyMLModel*>(&context.exposureGreyMLModel()) != nullptr,
              c.family.has_value());
    if (!c.family) {
      // The identity hands values back; its grey mix carries the source's kind.
      EXPECT_EQ(context.exposureMLModel().predictExposure(5000, 0, 0.7, 0), 0.7);
      const auto mix = context.grayMixMLModel().prediction(10, 20, 30, 0, 0);
      ASSERT_TRUE(mix);
      EXPECT_EQ(mix->source().rawValue(), c.source.rawValue());
    }
  }
  const LuminarTaskContext context(CatalogType::lightroom(), LuminarAppVersion::luminarAI, nullptr, "/a/b", true);
  EXPECT_EQ(context.description(), "LuminarTaskContext with catalogRootPath='/a/b', history path='/a/b/History'");
}

TEST(LuminarConversionModels, TheRunsModelStateFollowsTheOptionsAndTheSource) {
  using S = CatalogCreatorMLUsageState;
  const struct {
    bool asked;
    CatalogType source;
    S state;
  } cases[] = {
      {false, CatalogType::lightroom(), S::Off},
      {true, CatalogType::lightroom(), S::On},
      {true, CatalogType::aperture(), S::On},
      {true, CatalogType::captureOne(), S::On},
      {true, CatalogType::luminar4(), S::disabledByCreator},
      {true, CatalogType::luminarAI(), S::disabledByCreator},
      {true, CatalogType::luminarNeo(), S::On},
      {false, CatalogType::luminarAI(), S::Off},
  };
  for (const auto& c : cases) EXPECT_EQ(luminarModelUsageState(c.asked, c.source), c.state) << c.source.rawValue();
}

}  // namespace
}  // namespace tremoline::kit
