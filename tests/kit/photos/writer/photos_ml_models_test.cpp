// The conversion models of a conversion into Apple Photos: the source's family where it has one,
// the identity elsewhere, a missing model giving no answer, and a result that says whether any
// model was used.

#include "kit/photos/creator/photos_ml_models.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/mlmodels/model_library.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The numbers are written as text: the stream's locale may group digits.
void writeLinearModel(const fs::path& folder, const std::string& member, const std::string& inputs,
                      const std::string& output, const std::string& coefficients, const std::string& intercept) {
  std::ofstream(folder / (member + ".json"))
      << "{\"member\": \"" << member << "\", \"inputs\": [" << inputs << "], \"output\": \"" << output
      << "\", \"kind\": \"linear\", \"intercept\": " << intercept << ", \"coefficients\": {" << coefficients << "}}";
}

TEST(PhotosConversionModels, AFamilyAnswersWhereItHasAModelAndTheIdentityElsewhere) {
  tests::TemporaryFolder folder;
  writeLinearModel(folder.path(), "AA_AP_TemperatureTuri", R"("aa.temp", "aa.tint", "aa.exposure")", "temperature",
                   R"("aa.temp": 1.0)", "1000");
  writeLinearModel(folder.path(), "AA_AP_BlacksTuri",
                   R"("aa.exposure", "aa.brightness", "aa.blacks", "aa.whites", "aa.highlights", "aa.shadows")",
                   "blacks", R"("aa.blacks": 0.5)", "0");
  auto usage = std::make_shared<ModelUsage>();
  auto library = std::make_shared<const ModelLibrary>(folder.path(), usage);

  const PhotosMLModelContext aperture(CatalogType::aperture(), PhotosModelFamily::aperture, library);
  EXPECT_TRUE(aperture.anyModelAvailable());
  EXPECT_EQ(aperture.whiteBalanceMLModel().predictTemperature(5500, 10, 0.3), 6500);
  EXPECT_FALSE(aperture.whiteBalanceMLModel().predictTint(5500, 10, 0.3));
  EXPECT_EQ(aperture.dynamicRangeMLModel().predictBlacks(0, 0, 0, 0, 0.4, 0), 0.2);
  EXPECT_FALSE(aperture.exposureMLModel().predictExposure(5500, 10, 0.3, 0));
  EXPECT_EQ(usage->usedMembers(), (std::set<std::string>{"AA_AP_BlacksTuri", "AA_AP_TemperatureTuri"}));

  // Lightroom's family has white balance only: its tone passes through.
  const PhotosMLModelContext lightroom(CatalogType::lightroom(), PhotosModelFamily::lightroom, library);
  EXPECT_FALSE(lightroom.anyModelAvailable());
  EXPECT_FALSE(lightroom.whiteBalanceMLModel().predictTemperature(5500, 10, 0.3));
  EXPECT_EQ(lightroom.exposureMLModel().predictExposure(5500, 10, 0.7, 0.2), 0.7);
  EXPECT_EQ(lightroom.dynamicRangeMLModel().predictBlacks(0, 0, 0, 0, 0.4, 0), 0.4);

  EXPECT_EQ(photosModelFamily(CatalogType::luminarNeo()), PhotosModelFamily::luminar);
  EXPECT_EQ(photosModelFamily(CatalogType::captureOne()), std::nullopt);
  EXPECT_EQ(PhotosMLModelContext::make(CatalogType::fileSystem()), nullptr);
}

// No Photos model ships with the program: asked for, they are not used, and the result says so.
TEST(PhotosConversionModels, TheResultSaysWhetherModelsWereUsed) {
  for (const bool asked : {true, false}) {
    tests::TemporaryFolder folder;
    const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
    NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
    options._adjustDevelopSettingsUsingML = asked;
    const auto run = testing::convertIntoPhotos(
        LightroomCatalogHelper::make(sourcePath,
                                     CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                         CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
        options);
    ASSERT_TRUE(run.written);
    EXPECT_EQ(run.outcome.result->stateOfML(),
              asked ? CatalogCreatorMLUsageState::disabledByCreator : CatalogCreatorMLUsageState::Off);
  }
}

}  // namespace
}  // namespace tremoline::kit
