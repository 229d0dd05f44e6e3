// The conversion models into Lightroom Classic, the writer's shared constants and the catalog
// automator.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_catalog_automator.h"
#include "kit/lightroom/lightroom_ml_models.h"
#include "kit/lightroom/lightroom_writer_constants.h"
#include "kit/mlmodels/model_registry.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// A linear model file for a member: value = intercept + Σ coefficient · input.
void writeLinearModel(const std::filesystem::path& folder, const std::string& member, double intercept,
                      const std::map<std::string, double>& coefficients) {
  // The inputs and the output name come from the registry, so a test supplies just the weights. A
  // failed ASSERT leaves this helper alone, not the calling test, which would then go on without
  // the model file.
  const auto* known = findModelMember(member);
  ASSERT_TRUE(known) << member;
  nlohmann::json model;
  model["member"] = member;
  std::vector<std::string> inputs(known->inputs.begin(), known->inputs.end());
  model["inputs"] = inputs;
  model["output"] = std::string(*known->output);
  model["kind"] = "linear";
  model["intercept"] = intercept;
  model["coefficients"] = coefficients;
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // library is opened on the folder.
  std::ofstream(folder / (member + ".json")) << model.dump();
}

// Each call makes a library with a usage record of its own, so a model used through one context
// does not show up as used in another.
std::shared_ptr<const ModelLibrary> library(const std::filesystem::path& folder) {
  return std::make_shared<const ModelLibrary>(folder, std::make_shared<ModelUsage>());
}

// With an empty folder the predictions come back empty rather than as zero, for both families. The
// grey mix is the exception: it still returns a mix made from the source values.
TEST(LightroomModels, WithoutModelsEveryPredictionIsNoneAndTheGreyMixClampsTheSource) {
  tests::TemporaryFolder folder;
  for (const auto family : {LightroomModelFamily::aperture, LightroomModelFamily::luminar}) {
    LightroomMLModelContext models(family, library(folder.path()));
    EXPECT_FALSE(models.whiteBalanceMLModel().predictTemperature(5000, 10, 0));
    EXPECT_FALSE(models.whiteBalanceMLModel().predictTristimulusX(EXIF::CameraMake{}, 5000, 10, 0));
    EXPECT_FALSE(models.exposureMLModel().predictVibrance(5000, 0, 0, 10, 10));
    EXPECT_FALSE(models.dynamicRangeMLModel().predictBlacks(0.5, 0, -20, 30, -10, 15));
    EXPECT_FALSE(models.exposureGreyMLModel().predictGreyContrast(1, 2, 3, 4, 5, 6, 7, 8, 0, 0));
    // Eight distinct values reveal how the arguments map to the channels of ColorMix::full, whose
    // order differs: the seventh argument, 70, lands second and the second, 20, lands fourth. The
    // -150 is cut to -100.
    const auto mix = models.grayMixMLModel().prediction(10, 20, 30, 40, 50, 60, 70, -150, 0, 0);
    ASSERT_TRUE(mix);
    EXPECT_EQ(*mix, *ColorMix::full(CatalogType::unknown(), 10, 70, 50, 20, 40, 30, -100, 60));
    // A mix that merely passes the source through must not count as a use of a model.
    EXPECT_FALSE(models.modelUsage()->anyModelUsed());
  }
}

TEST(LightroomModels, ValuesGoToTheirFeaturesByName) {
  tests::TemporaryFolder folder;
  // Blacks takes exposure, brightness, blacks, whites, highlights, shadows: weights tell them apart.
  writeLinearModel(folder.path(), "AA_LR_BlacksTuri", 0,
                   {{"aa.exposure", 1},
                    {"aa.brightness", 10},
                    {"aa.blacks", 100},
                    {"aa.whites", 1000},
                    {"aa.highlights", 10000},
                    {"aa.shadows", 100000}});
  // Without coefficients the model yields its intercept whatever the input, here 130, which the
  // mix must cut to 100.
  writeLinearModel(folder.path(), "AA_LR_GrayMixRedTuri", 130, {});
  // Both families have a red model in the same folder, so a context that picked the other family's
  // file would give a visibly different red: 100 from this family's neighbour, the yellow value
  // from this one.
  writeLinearModel(folder.path(), "LU_LR_GrayMixRedTuri", 0, {{"lu.bw.yellow", 1}});
  LightroomMLModelContext aperture(LightroomModelFamily::aperture, library(folder.path()));
  // The arguments come in another order than the model's inputs: highlights and shadows stand
  // before blacks and whites. Since each weight is ten times the one before, a swapped pair
  // changes the sum, which is 0.5 - 1000 + 15000 - 200000 + 3000000 = 2814000.5. The result is not
  // clamped.
  EXPECT_DOUBLE_EQ(*aperture.dynamicRangeMLModel().predictBlacks(0.5, 0, -20, 30, -10, 15),
                   0.5 + 100 * -10 + 1000 * 15 + 10000 * -20 + 100000 * 30);
  const auto mix = aperture.grayMixMLModel().prediction(10, 20, 30, 40, 50, 60, 70, 80, 0, 0);
  // Just red has a model here, so the other seven channels keep their source values, and the usage
  // record notes that a model was used.
  EXPECT_EQ(*mix, *ColorMix::full(CatalogType::unknown(), 100, 70, 50, 20, 40, 30, 80, 60));
  EXPECT_TRUE(aperture.modelUsage()->anyModelUsed());
  // The Luminar family reads yellow; its red channel follows it.
  LightroomMLModelContext luminar(LightroomModelFamily::luminar, library(folder.path()));
  // The fifth argument is yellow. Its 55 replaces the red source value of 10 and also stays in the
  // yellow channel itself.
  const auto luminarMix = luminar.grayMixMLModel().prediction(10, 20, 30, 40, 55, 60, 70, 80, 0, 0);
  EXPECT_EQ(*luminarMix, *ColorMix::full(CatalogType::unknown(), 55, 70, 55, 20, 40, 30, 80, 60));
}

TEST(LightroomModels, FamiliesOfTheSourceKinds) {
  EXPECT_EQ(lightroomModelFamily(CatalogType::aperture()), LightroomModelFamily::aperture);
  EXPECT_EQ(lightroomModelFamily(CatalogType::luminar4()), LightroomModelFamily::luminar);
  EXPECT_EQ(lightroomModelFamily(CatalogType::luminarAI()), LightroomModelFamily::luminar);
  // A source kind outside both families has no family at all, and make then returns null instead
  // of a context without models, so callers have to check the pointer.
  EXPECT_FALSE(lightroomModelFamily(CatalogType::captureOne()));
  EXPECT_FALSE(LightroomMLModelContext::make(CatalogType::newApplePhotos()));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<const LightroomMLModelContext>(LightroomMLModelContext::make(CatalogType::aperture())));
}

TEST(LightroomWriterConstants, IdentifiersAndSourceKinds) {
  using namespace lightroom_writer;
  // Asking twice must give the same text: the identifiers are fixed values, not generated for each
  // call.
  EXPECT_EQ(firstRunIdentifier(), firstRunIdentifier());
  EXPECT_NE(firstRunIdentifier(), secondRunIdentifier());
  EXPECT_NE(secondRunIdentifier(), thirdRunIdentifier());
  EXPECT_EQ(firstRunIdentifier().size(), 36u);
  EXPECT_EQ(examinedSourceKinds(), (std::set<std::int64_t>{1, 4, 8, 11, 12}));
  EXPECT_TRUE(examinesAdjustments(CatalogType::captureOne()));
  // Lightroom as a source is left out of the examination, while Capture One takes part.
  EXPECT_FALSE(examinesAdjustments(CatalogType::lightroom()));
  EXPECT_EQ(kReservedCollectionsCategory, "__Collections__");
}

TEST(LightroomAutomator, RequestsGoThroughTheBridgeOnlyWhereLightroomIsInstalled) {
  tests::TemporaryFolder folder;
  // A catalog path that does not exist gives no automator. The empty file made next is enough, so
  // make does not need a readable database.
  EXPECT_FALSE(LightroomCatalogAutomator::make(folder.file("missing.lrcat")));
  std::ofstream(folder.file("Main.lrcat")) << "";
  const auto bridgeFolder = folder.path() / "bridge";
  // The short wait keeps the installed case quick, as no plug-in will ever answer it.
  const auto bridge = std::make_shared<const LightroomPlugInBridge>(bridgeFolder, std::chrono::milliseconds(50));
  // The installation check is passed in as a function, so both outcomes can be tried on a machine
  // with or without Lightroom.
  const auto absent = LightroomCatalogAutomator::make(
      folder.file("Main.lrcat"), [] { return false; }, bridge);
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->catalogPath(), folder.file("Main.lrcat"));
  EXPECT_EQ(absent->supportedFeatures(),
            (std::set<AutomationFeatures>{AutomationFeatures::IngestNewMasters, AutomationFeatures::DeleteVersions}));

  // Not installed: said so, and nothing written for the plug-in.
  std::optional<AutomatorResult> result;
  // The callback stores into a local and the result is examined on the next line, so it has to run
  // before ingestNewMasterFiles returns.
  absent->ingestNewMasterFiles({{"/a/x.jpg", std::nullopt, std::nullopt}}, [&](AutomatorResult r) { result = r; });
  ASSERT_TRUE(result && std::holds_alternative<CatalogAutomatorError>(*result));
  EXPECT_NE(std::get<CatalogAutomatorError>(*result).localizedDescription().find("not installed"), std::string::npos);
  // Deletion has no such callback result to carry the error here: it throws the same error type
  // that ingestion hands over.
  EXPECT_THROW(absent->applyDeletion(nullptr, {}, {"V1"}, false, nullptr), CatalogAutomatorError);
  EXPECT_FALSE(std::filesystem::exists(bridgeFolder / LightroomPlugInBridge::filesName));

  // Installed, but no plug-in answers: the request is written, in order, and the wait ends in a failure.
  const auto installed = LightroomCatalogAutomator::make(
      folder.file("Main.lrcat"), [] { return true; }, bridge);
  // Cleared so that the error left by the first automator cannot pass for an answer from the
  // second.
  result.reset();
  installed->ingestNewMasterFiles({{"/a/x.jpg", std::string("M1"), std::string("/m.jpg")}, {"/b/y.mov", {}, {}}},
                                  [&](AutomatorResult r) { result = r; });
  ASSERT_TRUE(result && std::holds_alternative<CatalogAutomatorError>(*result));
  // The request file is still there after the wait has failed. It holds one line per file with the
  // path alone; the M1 and /m.jpg given with the first file do not appear in it.
  std::ifstream written(bridgeFolder / LightroomPlugInBridge::filesName);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "IMPORTFILES:/a/x.jpg\nIMPORTFILES:/b/y.mov\n");
}

}  // namespace
}  // namespace tremoline::kit
