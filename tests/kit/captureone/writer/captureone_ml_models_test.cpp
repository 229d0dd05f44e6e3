// The conversion models into Capture One: each holder feeds its members the features they take and
// answers what they give, the fixed answers stay fixed, a missing member gives no value (the grey
// mix keeps the source's channel), and a real conversion writes the predictions and names the
// versions that went without a model.

#include "kit/captureone/creator/captureone_ml_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_style_creator.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/mlmodels/model_library.h"
#include "kit/mlmodels/model_registry.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/model_files.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using tremoline::testing::writeMemberModel;

// A folder for model files together with the record of members that had no model. The record is
// held here as well as by the libraries, so a test can still read it after the library that filled
// it is gone.
struct Models {
  tests::TemporaryFolder folder;
  std::shared_ptr<ModelUsage> usage = std::make_shared<ModelUsage>();
  // Builds a new library at each call, over the same folder and the same usage. The tests write
  // their model files before calling it, and what several libraries find missing gathers in one
  // record.
  std::shared_ptr<const ModelLibrary> library() const {
    return std::make_shared<const ModelLibrary>(folder.path(), usage);
  }
};

// One requirement of one holder: the member that answers it, the weights of its model (which
// inputs it takes, and so which features the holder must fill), the call, and the answer.
struct Case {
  // More than a label for the trace: the loop looks for "is 0" in it to tell a fixed answer from a
  // predicted one, so the wording of a case decides what is expected of it.
  const char* name;
  std::string member;
  // Weights stay text on their way into the model file. A feature without an entry here adds
  // nothing to the answer.
  std::map<std::string, std::string> weights;
  // The library is a parameter so that the loop can put the same question twice, once to a folder
  // with the model and once to an empty one.
  std::function<std::optional<double>(const std::shared_ptr<const ModelLibrary>&)> ask;
  // Empty when the holder is to give no value even though the model file is there.
  std::optional<double> answer;
};

TEST(CaptureOneConversionModels, EachRequirementFeedsItsMemberAndAnswersWhatItGives) {
  using Make = EXIF::CameraMake;
  // An expected answer is the sum of each weight times its feature. In the first case Canon's raw
  // value 2, 0.001 × 5000, 0.01 × 10 and an exposure of 0.5 make 7.6. Arguments of 99 stand where
  // a value must not reach a weighted feature: Lightroom's blacks are 10 × 2 - 30 + 0.1 × 40 = -6,
  // and a 99 fed to any of the three would change that. Luminar's whites give all six arguments
  // weight 1, so 21 comes out when each is counted once.
  const std::vector<Case> cases = {
      {"Aperture's white point takes the make as its raw value",
       "AA_CO_TristimulusXTuri",
       {{"aa.make", "1"}, {"aa.temp", "0.001"}, {"aa.tint", "0.01"}, {"aa.exposure", "1"}},
       [](const auto& l) { return AA_CO_WhiteBalanceMLModel(l).predictTristimulusX(Make::Canon, 5000, 10, 0.5); },
       2 + 5 + 0.1 + 0.5},
      {"Lightroom's camera-corrected Z",
       "LR_CO_TristimulusZCamCorrectedTuri",
       {{"lr.make", "1"}, {"lr.temp", "0.001"}},
       [](const auto& l) {
         // Fuji's raw value 10 at weight 1, plus 0.001 × 6000 = 6, gives 16.
         return LR_CO_WhiteBalanceMLModel(l).predictCameraCorrectedTristimulusZ(Make::Fuji, 6000, 0, 0);
       },
       10 + 6},
      {"an increment",
       "LR_CO_TristimulusXIncTuri",
       {{"lr.inc_temp", "0.01"}, {"lr.inc_tint", "0.1"}, {"lr.exposure", "1"}},
       [](const auto& l) { return LR_CO_WhiteBalanceMLModel(l).predictIncrementalTristimulusX(20, 5, 1); },
       0.2 + 0.5 + 1},
      {"Luminar's white point takes no make",
       "LU_CO_TristimulusXTuri",
       {{"lu.temp", "0.001"}},
       [](const auto& l) { return LU_CO_WhiteBalanceMLModel(l).predictTristimulusX(Make::Nikon, 4000, 0, 0); },
       4},
      {"Luminar's temperature",
       "LU_CO_TemperatureTuri",
       {{"lu.temp", "1"}, {"lu.tint", "2"}},
       [](const auto& l) { return LU_CO_WhiteBalanceMLModel(l).predictTemperature(5200, 3, 0); },
       5206},
      {"Aperture's temperature is 0, model or not",
       "AA_CO_TristimulusXTuri",
       {},
       [](const auto& l) { return AA_CO_WhiteBalanceMLModel(l).predictTemperature(5200, 3, 0); },
       0},
      {"Luminar has no camera-corrected white",
       "LU_CO_TristimulusXTuri",
       {{"lu.temp", "1"}},
       [](const auto& l) {
         // The member written for this case is the uncorrected X. A holder that fell back on it
         // would answer 5200 instead of nothing.
         return LU_CO_WhiteBalanceMLModel(l).predictCameraCorrectedTristimulusX(Make::Canon, 5200, 0, 0);
       },
       std::nullopt},
      {"exposure",
       "AA_CO_ExposureTuri",
       {{"aa.exposure", "1"}, {"aa.contrast", "0.01"}},
       [](const auto& l) { return AA_CO_ExposureMLModel(l).predictExposure(5000, 0, 1.5, 20); },
       1.7},
      {"saturation takes vibrance",
       "LU_CO_SaturationTuri",
       {{"lu.saturation", "1"}, {"lu.vibrance", "0.5"}},
       [](const auto& l) { return LU_CO_ExposureMLModel(l).predictSaturation(5000, 0, 0, 10, 20); },
       20},
      {"vibrance is 0",
       "LR_CO_SaturationTuri",
       {{"lr.vibrance", "1"}},
       [](const auto& l) { return LR_CO_ExposureMLModel(l).predictVibrance(5000, 0, 0, 10, 20); },
       0},
      {"Lightroom's blacks take the exposure as \"lr.exp\"",
       "LR_CO_Blacks_Generator",
       {{"lr.exp", "10"}, {"lr.blacks", "1"}, {"lr.whites", "0.1"}},
       [](const auto& l) { return LR_CO_DynamicRangeMLModel(l).predictBlacks(2, 99, 99, 99, -30, 40); },
       -6},
      {"Lightroom's highlights take it as \"lr.exposure\"",
       "LR_CO_Highlights_Generator",
       {{"lr.exposure", "10"}, {"lr.highlights", "1"}, {"lr.shadows", "0.1"}},
       [](const auto& l) { return LR_CO_DynamicRangeMLModel(l).predictHighlights(2, 99, -30, 40, 99, 99); },
       -6},
      {"Luminar's whites take the whole tone",
       "LU_CO_WhitesTuri",
       {{"lu.exposure", "1"},
        {"lu.brightness", "1"},
        {"lu.blacks", "1"},
        {"lu.whites", "1"},
        {"lu.highlights", "1"},
        {"lu.shadows", "1"}},
       [](const auto& l) { return LU_CO_DynamicRangeMLModel(l).predictWhites(1, 2, 3, 4, 5, 6); },
       21},
      {"Aperture's shadows",
       "AA_CO_ShadowsTuri",
       {{"aa.shadows", "2"}},
       [](const auto& l) { return AA_CO_DynamicRangeMLModel(l).predictShadows(1, 2, 3, 4, 5, 6); },
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that neither a model file nor a missing member of an earlier case can
    // influence this one.
    Models models;
    writeMemberModel(models.folder.path(), c.member, c.weights);
    const auto answer = c.ask(models.library());
    // Both sides must agree on having a value before either is dereferenced below. A mismatch ends
    // the whole test, so the cases after it do not run.
    ASSERT_EQ(answer.has_value(), c.answer.has_value());
    if (answer) {
      EXPECT_NEAR(*answer, *c.answer, 1e-9);
    }
    // Without the model file a member answers nothing and is said to be missing; a fixed answer
    // stays.
    Models none;
    const auto without = c.ask(none.library());
    // True for Aperture's temperature and for vibrance, whose answer of 0 does not depend on a
    // file. A new case with a fixed answer needs "is 0" in its name, and a predicted one must not
    // contain it.
    const bool fixed = c.answer && std::string(c.name).find("is 0") != std::string::npos;
    EXPECT_EQ(without.has_value(), fixed);
    // Nothing is missing either when the holder has no answer by design: Luminar's
    // camera-corrected white asks no member, so there is none to record.
    EXPECT_EQ(none.usage->missingMembers().empty(), fixed || !c.answer);
  }
}

TEST(CaptureOneConversionModels, TheGreyMixKeepsTheSourceWhereAChannelHasNoModelAndStaysInRange) {
  Models models;
  // Red from Lightroom's cyan ("lr.bw.aqua") and exposure, beyond the range; the rest have none.
  writeMemberModel(models.folder.path(), "LR_CO_GrayMixRedTuri", {{"lr.bw.aqua", "1"}, {"lr.exposure", "100"}});
  const LR_CO_GreyMixMLModel lightroom(models.library());
  // The first six arguments are the source's red, green, blue, cyan, yellow and magenta. Green and
  // blue lie outside -100 to 100 on purpose.
  const auto mix = lightroom.prediction(10, 150, -130, 60, 40, 30, 7, 8, 1, 0);
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->type(), ColorMixType::CaptureOneBWColorSensitivityMix);
  // The model gives 60 from cyan plus 100 × 1 from exposure, which is 160, and the mix stops it at
  // 100.
  EXPECT_EQ(mix->redValue, 100);
  // The limit holds for a carried channel too: the source's 150 becomes 100, and its -130 in blue
  // becomes -100.
  EXPECT_EQ(mix->greenValue, 100);
  EXPECT_EQ(mix->blueValue, -100);
  EXPECT_EQ(mix->cyanValue, 60);
  EXPECT_EQ(mix->yellowValue, 40);
  EXPECT_EQ(mix->magentaValue, 30);
  // Orange and purple are the exception to keeping the source: they come out as 0 although 7 and 8
  // were passed in.
  EXPECT_EQ(mix->orangeValue, 0);
  EXPECT_EQ(mix->purpleValue, 0);
  EXPECT_TRUE(mix->isActive);
  // The missing member was noted during prediction and is read through the usage that the test
  // shares with the library.
  EXPECT_EQ(models.usage->missingMembers().count("LR_CO_GrayMixGreenTuri"), 1u);
  // A channel model that cannot predict fails the whole mix.
  writeMemberModel(models.folder.path(), "AA_CO_GrayMixRedTuri", {{"aa.bw.red", "1e308"}}, "1e308");
  // 10 × 1e308 is already beyond the largest double, so the prediction is not finite. This differs
  // from a missing model, which would have left red at the source's 10.
  EXPECT_THROW(AA_CO_GreyMixMLModel(models.library()).prediction(10, 0, 0, 0, 0, 0, 0, 0, 0, 0), ConversionModelError);
}

TEST(CaptureOneConversionModels, TheContextGivesTheFamilyOfTheSourceAndTheIdentityElsewhere) {
  const struct {
    CatalogType source;
    std::optional<CaptureOneModelFamily> family;
  } cases[] = {
      {CatalogType::aperture(), CaptureOneModelFamily::aperture},
      {CatalogType::lightroom(), CaptureOneModelFamily::lightroom},
      {CatalogType::luminar4(), CaptureOneModelFamily::luminar},
      {CatalogType::luminarAI(), CaptureOneModelFamily::luminar},
      {CatalogType::luminarNeo(), std::nullopt},
      {CatalogType::captureOne(), std::nullopt},
      {CatalogType::fileSystem(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.rawValue());
    Models models;
    const CaptureOneMLModelContext context(c.source, models.library());
    EXPECT_EQ(context.family(), c.family);
    // The same address twice shows that the context holds one model and hands out a reference to
    // it, rather than building one per call.
    EXPECT_EQ(&context.exposureMLModel(), &context.exposureMLModel());
    // The identity hands the source's value back; a family without its model gives none.
    const auto exposure = context.exposureMLModel().predictExposure(5000, 0, 0.7, 0);
    // The model folder is empty here, so a source with a family gets no value, while one without a
    // family gets its own exposure back.
    EXPECT_EQ(exposure.has_value(), !c.family);
    // Only a context with a family exposes a usage record; the identity has no members that could
    // be missing.
    EXPECT_EQ(context.modelUsage() != nullptr, c.family.has_value());
    // Two booleans that must differ: with a family the cast succeeds and the right side is false,
    // without one the cast fails and the right side is true. The family's class is thus used
    // exactly when there is a family.
    EXPECT_NE(dynamic_cast<const CaptureOneExposureMLModel*>(&context.exposureMLModel()) != nullptr,
              !c.family.has_value());
  }
  const CaptureOneTaskContext task(CatalogType::luminarAI(), CaptureOneLibraryVersion::v20, nullptr, "/a/b", true, true,
                                   CaptureOneCatalogCreatorOptions("x", CaptureOneLibraryVersion::v20, "/tmp"));
  EXPECT_EQ(&task.whiteBalanceMLModel(), &task.whiteBalanceMLModel());
  // Luminar AI belongs to a family, so the task context must hold the family's white balance model
  // and not the identity.
  EXPECT_TRUE(dynamic_cast<const CaptureOneWhiteBalanceMLModel*>(&task.whiteBalanceMLModel()));
  EXPECT_EQ(task.description(), "CaptureOneTaskContext with catalogRootPath /a/b for version v20");
}

// The Lightroom fixture into Capture One with a model folder of the test's own.
struct ModelConversion {
  // Declared first and so destroyed last, after the reader whose catalog lies inside it.
  tests::TemporaryFolder folder;
  CaptureOneConversionOutcome outcome;
  std::shared_ptr<CaptureOneCatalogHelper> reader;

  // Runs the whole conversion, so a test only inspects the finished object. The default part size
  // is far above the fixture's number of masters and keeps the catalog in one part; 1 gives each
  // master a part of its own.
  ModelConversion(const std::function<void(const fs::path&)>& writeModels, bool adjustWithModels,
                  std::size_t mastersPerPart = 100000) {
    const fs::path models = folder.path() / "models";
    // The folder exists even if writeModels writes nothing, so a run without models meets an empty
    // folder and not an absent one.
    fs::create_directories(models);
    writeModels(models);
    // The factory is static state, and the call returns the one it replaces. It has to be in place
    // before the conversion starts; the path is captured by value, so the factory does not depend
    // on this constructor's locals.
    const auto previous = CaptureOneTaskContext::setModelFactory([models](const CatalogType& source) {
      auto library = std::make_shared<const ModelLibrary>(models, std::make_shared<ModelUsage>());
      return std::make_shared<const CaptureOneMLModelContext>(source, std::move(library));
    });
    const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
    auto source = LightroomCatalogHelper::make(sourcePath,
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    source->load(CatalogLoadingHint::standard);
    CaptureOneCatalogCreatorOptions options("Models", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
    options._adjustDevelopSettingsUsingML = adjustWithModels;
    options._mastersPerPart = mastersPerPart;
    outcome = convertIntoCaptureOne(source, options);
    // Put back before the early return below, so that a conversion without a catalog does not
    // leave later tests reading models from this folder.
    CaptureOneTaskContext::setModelFactory(previous);
    // The reader stays null in this case, which is why tests assert it and develop() checks for
    // it.
    if (!outcome.catalogPath) return;
    // The outcome names the catalog file, while the helper is opened on the folder around it.
    reader = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(),
                                           CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                               CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    reader->load(CatalogLoadingHint::standard);
  }

  // A missing reader, version, adjustment stack or develop adjustment all end in nullopt, so a
  // test needs a single check before it reads values.
  std::optional<PhotoDevelopmentAdjustment> develop(const std::string& uuid) const {
    const auto version = reader ? reader->version(uuid) : nullptr;
    const auto stack = version ? version->adjustments() : nullptr;
    return stack ? stack->developAdjustment() : std::nullopt;
  }
  // The versions an edits line names.
  std::vector<std::string> itemsOf(const std::string& line) const {
    // Takes the name of every object listed under the line, whatever its kind, so the library's
    // name comes back among those of the versions. The line must match the report's text exactly,
    // and outcome.result must be set.
    std::vector<std::string> names;
    for (const auto& object : outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogEdits,
                                                           CatalogCreatorIssueSubCategory::info(line)))
      names.push_back(object.name);
    return names;
  }
};

// Matches a part of a name, so a test need not know the full name of the version. An empty list
// gives false.
bool names(const std::vector<std::string>& items, const std::string& part) {
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& name) { return name.find(part) != std::string::npos; });
}

TEST(CaptureOneConversionModels, AConversionWritesThePredictionsAndNamesTheVersionsWithoutAModel) {
  // Compared as a whole string below and also used as the key for itemsOf, so every character
  // counts, the arrow included.
  const std::string exposureLine = "exposure: carried as recorded, no model for Lightroom Classic → Capture One";
  const std::string whiteLine = "white balance: left as shot, no model for Lightroom Classic → Capture One";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> models;
    // When false, a model that is present must stay unused: the last case writes a constant 3, yet
    // 0.5 is read back and no exposure shortfall is listed.
    bool adjust;
    double exposure;         // W1's, read back; Lightroom's is 0.5
    bool exposureShortfall;  // the run says W1's exposure went without its model
  } cases[] = {
      {"no model", [](const fs::path&) {}, true, 0.5, true},
      {"an exposure model",
       [](const fs::path& m) {
         // 1 × 0.5 plus the constant 1 gives 1.5, which cannot be mistaken for the carried 0.5.
         writeMemberModel(m, "LR_CO_ExposureTuri", {{"lr.exposure", "1"}}, "1");
       },
       true, 1.5, false},
      {"a failing model keeps the direct values",
       [](const fs::path& m) {
         // 1.7e308 × 0.5 + 1.7e308 is about 2.55e308, beyond the range of a double. The recorded
         // 0.5 is kept, but the line about a missing model must not appear, because the model was
         // there.
         writeMemberModel(m, "LR_CO_ExposureTuri", {{"lr.exposure", "1.7e308"}}, "1.7e308");
       },
       true, 0.5, false},
      {"models not asked for", [](const fs::path& m) { writeMemberModel(m, "LR_CO_ExposureTuri", {}, "3"); }, false,
       0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelConversion conversion(c.models, c.adjust);
    ASSERT_FALSE(conversion.outcome.error);
    ASSERT_TRUE(conversion.reader);
    const auto develop = conversion.develop("W1");
    ASSERT_TRUE(develop && develop->light.exposure);
    EXPECT_NEAR(*develop->light.exposure, c.exposure, 1e-6);
    const auto& shortfalls = conversion.outcome.result->modelShortfalls();
    const bool listed = std::find(shortfalls.begin(), shortfalls.end(), exposureLine) != shortfalls.end();
    EXPECT_EQ(listed, c.exposureShortfall);
    if (c.exposureShortfall) {
      EXPECT_TRUE(names(conversion.itemsOf(exposureLine), "\xE6\x9D\xB1\xE4\xBA\xAC"));
    }
    // W1's white (a JPEG's increment) has no model in any case: it stays as shot, and the run
    // names the version.
    EXPECT_NE(std::find(shortfalls.begin(), shortfalls.end(), whiteLine), shortfalls.end());
    EXPECT_TRUE(names(conversion.itemsOf(whiteLine), "\xE6\x9D\xB1\xE4\xBA\xAC"));
  }
}

// Written a master a part, the versions of each part are forgotten before the report is made: the
// versions that went without a model are named as when the catalog is written in one part.
TEST(CaptureOneConversionModels, VersionsOfAnEarlyPartWithoutAModelAreNamedAsInOnePart) {
  const std::string whiteLine = "white balance: left as shot, no model for Lightroom Classic → Capture One";
  const ModelConversion whole([](const fs::path&) {}, true);
  const ModelConversion parts([](const fs::path&) {}, true, 1);
  // itemsOf reads through the result without checking it, so both must exist first.
  ASSERT_TRUE(whole.outcome.result && parts.outcome.result);
  // Works on a copy and keeps duplicates: the order in which parts name their versions is left out
  // of the comparison, but a version named twice in one run still shows as a difference.
  const auto sorted = [](std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
  };
  EXPECT_TRUE(names(parts.itemsOf(whiteLine), "\xE6\x9D\xB1\xE4\xBA\xAC"));
  EXPECT_EQ(sorted(parts.itemsOf(whiteLine)), sorted(whole.itemsOf(whiteLine)));
  // Beyond the names under one line, the texts of the whole category must agree, so splitting into
  // parts may neither add nor drop a line.
  EXPECT_EQ(parts.outcome.result->issueTexts(CatalogCreatorIssueCategory::catalogEdits, false),
            whole.outcome.result->issueTexts(CatalogCreatorIssueCategory::catalogEdits, false));
}

// Each line the run went without names the library first, then every version it concerns, once
// each, whether the catalog was written in one part or a master a part.
TEST(CaptureOneConversionModels, ALineNamesTheLibraryBeforeItsVersionsOnceEach) {
  const std::string whiteLine = "white balance: left as shot, no model for Lightroom Classic → Capture One";
  for (const std::size_t perPart : {std::size_t{100000}, std::size_t{1}}) {
    SCOPED_TRACE(perPart);
    const ModelConversion conversion([](const fs::path&) {}, true, perPart);
    ASSERT_TRUE(conversion.outcome.result);
    const auto objects = conversion.outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogEdits,
                                                                 CatalogCreatorIssueSubCategory::info(whiteLine));
    // The library and at least one version. This also makes front() valid and keeps the loop below
    // from passing without checking anything.
    ASSERT_GE(objects.size(), 2U);
    EXPECT_EQ(objects.front().kind, CatalogObjectProxy::Case::library);
    std::set<std::string> versions;
    for (std::size_t i = 1; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i].kind, CatalogObjectProxy::Case::version) << objects[i].name;
      versions.insert(objects[i].name);
    }
    // The set drops repeated names, so the sizes agree only if no name occurs twice. Uniqueness is
    // judged by name, so two different versions with the same name would fail here as well.
    EXPECT_EQ(versions.size(), objects.size() - 1);
  }
}

TEST(CaptureOneConversionModels, ABlackAndWhiteMixAndAWhiteComeFromTheirModels) {
  const ModelConversion conversion(
      [](const fs::path& m) {
        // No weights, so the model answers 150 for any photo; the mix limits it to 100, the value
        // read back below.
        writeMemberModel(m, "LR_CO_GrayMixRedTuri", {}, "150");
        writeMemberModel(m, "LR_CO_TristimulusXIncTuri", {}, "0.9");
        writeMemberModel(m, "LR_CO_TristimulusZIncTuri", {}, "1.2");
      },
      true);
  ASSERT_TRUE(conversion.reader);
  const auto bw = conversion.develop("W1-BW");
  ASSERT_TRUE(bw && bw->bwChannelMixer.bwColorMix);
  EXPECT_EQ(bw->bwChannelMixer.bwColorMix->redValue, 100);
  const auto& shortfalls = conversion.outcome.result->modelShortfalls();
  // The X and Z increments are enough to give W1 a white, so the line seen in the runs without
  // models must be gone.
  EXPECT_EQ(std::find(shortfalls.begin(), shortfalls.end(),
                      "white balance: left as shot, no model for Lightroom Classic → Capture One"),
            shortfalls.end());
  const auto mixLine = "black-and-white mix: carried as recorded, no model for Lightroom Classic → Capture One";
  // One modelled channel does not clear the line: the other channels have no model and are still
  // carried from the source.
  EXPECT_NE(std::find(shortfalls.begin(), shortfalls.end(), mixLine), shortfalls.end());
  EXPECT_TRUE(names(conversion.itemsOf(mixLine), "\xE6\x9D\xB1\xE4\xBA\xAC")) << "the black-and-white copy is named";
}

// A style's recoveries go through Lightroom's dynamic-range generators; one without its model
// keeps the preset's value, one whose model fails is left out.
TEST(CaptureOneConversionModels, AStyleTakesItsRecoveriesFromTheGenerators) {
  Models models;
  writeMemberModel(models.folder.path(), "LR_CO_Blacks_Generator", {{"lr.blacks", "2"}});
  // 30 × 1e308 overflows, so this generator is present but cannot predict.
  writeMemberModel(models.folder.path(), "LR_CO_Highlights_Generator", {{"lr.highlights", "1e308"}}, "1e308");
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  develop.light.blacks = -10;
  develop.light.whites = 15;
  develop.light.highlights = 30;
  // Has to exist before the style is made, since it gathers the members found missing while it is
  // alive.
  ModelUsage::ItemScope asked;
  const auto text = CaptureOneStyleCreator::styleText(develop, "Look", "U", models.library());
  // -10 × 2 from the blacks generator. The whites have no generator file and keep the preset's 15.
  EXPECT_NE(text.find("K=\"BlackRecovery\" V=\"-20.00000\""), std::string::npos) << text;
  EXPECT_NE(text.find("K=\"WhiteRecovery\" V=\"15.00000\""), std::string::npos) << text;
  // Searched by key alone, so the entry must be absent whatever value it might carry.
  EXPECT_EQ(text.find("HighlightRecoveryEx"), std::string::npos) << text;
  // An exact set: the failing highlights generator does not count as missing, and no member is
  // reported for a slider the preset leaves unset, such as shadows.
  EXPECT_EQ(asked.missingMembers(), (std::set<std::string>{"LR_CO_Whites_Generator"}));
}

}  // namespace
}  // namespace tremoline::kit
