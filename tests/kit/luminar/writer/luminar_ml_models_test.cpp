// The conversion models into Luminar: the task context hands out Aperture's or Lightroom
// Classic's family, the identity for every other source; each holder feeds its members the
// features they take; a missing member gives no value, and the run's model state follows the
// options and the source.

#include "kit/luminar/creator/luminar_ml_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/mlmodels/model_registry.h"
#include "kit/model/uuid_key.h"
#include "support/kit/model_files.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using tremoline::testing::writeMemberModel;

// Each row writes a single linear model, whose answer is the sum of weight times feature, and asks
// for it through its holder. The same question is then put to a library with no models, which must
// give no value and note the member by name.
TEST(LuminarConversionModels, EachRequirementFeedsItsMemberAndAnswersWhatItGives) {
  using Library = std::shared_ptr<const ModelLibrary>;
  const struct {
    const char* name;
    // The one model file written for the row. The holder has to ask for exactly this name, or it
    // finds nothing.
    std::string member;
    // Weights by feature name. Where a row has several, they are chosen so that each feature
    // leaves its own trace in the sum. For highlights, 1×1 + 2×10 + 5×100 + 3×1000 + 4×10000 gives
    // 43521: each digit tells which argument reached which feature, and the sixth argument has no
    // part in it.
    std::map<std::string, std::string> weights;
    std::function<std::optional<double>(const Library&)> ask;
    // The sums for the other rows: 5000 + 2×10 = 5020 for the temperature, 6×2 + 3 = 15 for the
    // offset, 40×0.5 = 20 for the vibrance, and 4×1 + 2×10 + 1×100 = 124 for the grey exposure.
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
    // Both libraries report to this one record. That the set holds just one name at the end also
    // shows that the first question, where the model was there, reported nothing else as missing.
    auto usage = std::make_shared<ModelUsage>();
    const auto answer = c.ask(std::make_shared<const ModelLibrary>(folder.path(), usage));
    ASSERT_TRUE(answer);
    EXPECT_NEAR(*answer, c.answer, 1e-9);
    tests::TemporaryFolder empty;
    EXPECT_FALSE(c.ask(std::make_shared<const ModelLibrary>(empty.path(), usage)));
    EXPECT_EQ(usage->missingMembers(), std::set<std::string>{c.member});
  }
}

// Unlike the single predictions, a mix is given even when no model exists: each channel falls back
// to the source's value, held between -100 and 100. So 130 becomes 100, -250 becomes -100, and 40
// stays.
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
  // The seventh and eighth arguments, 8 and 9, don't come back: orange and purple stay 0 in this
  // mix.
  EXPECT_EQ(mix->orangeValue, 0);
  EXPECT_EQ(mix->purpleValue, 0);
  // A red model beyond the range is held at its end.
  writeMemberModel(empty.path(), "AA_LU_GrayMixRedTuri", {}, "100.5");
  // A new library is made on the folder now that it has a model. That model has no weights, so it
  // gives its constant 100.5 whatever the input, and this is cut to 100.
  EXPECT_EQ(
      AA_LU_GreyMixMLModel(std::make_shared<const ModelLibrary>(empty.path())).prediction(0, 0, 0, 0, 0)->redValue,
      100);
}

// A family is present only for Aperture and Lightroom. In the table, nullopt means the identity,
// which shares the interface but not the Luminar model types.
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
    // The addresses are compared, not the values: two calls must give the same object, so a holder
    // is made at most once for a context.
    EXPECT_EQ(&context.exposureMLModel(), &context.exposureMLModel());
    // The cast succeeds only for a holder of a model family, which tells it from the identity
    // without asking for a prediction.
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
  // Not being asked comes first and gives Off, even for Luminar AI. When models are asked for,
  // only Luminar 4 and Luminar AI as sources disable them; Luminar Neo is treated like any other
  // source.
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

// A version's edits as a reader gives them.
class DevelopStack final : public StoredImageAdjustmentStack {
 public:
  // The base constructor takes no develop settings, so they are moved into its member afterwards.
  // Whether the file is raw matters to the tests below, as it decides which pair of white balance
  // values is written.
  DevelopStack(bool raw, PhotoDevelopmentAdjustment develop) : StoredImageAdjustmentStack({6000, 4000}, raw, 0, 0) {
    _developAdjustment = std::move(develop);
  }
  std::string description() const override { return "DevelopStack"; }
};

// Nearly every setting has a number of its own, so a value that ends up in the wrong place is
// noticed. Each call builds a new edit, and the tests may change or compare one without touching
// another.
PhotoDevelopmentAdjustment lightroomEdit() {
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  develop.light.isEnabled = true;
  develop.light.exposure = 0.5;
  develop.light.contrast = 20;
  develop.light.highlights = -30;
  develop.light.shadows = 25;
  develop.light.blacks = -10;
  develop.light.whites = 15;
  develop.color.wb.isEnabled = true;
  develop.color.wb.whiteBalance = WhiteBalance::custom;
  develop.color.wb.setTemperature(5200);
  develop.color.wb.setTint(8);
  develop.bwChannelMixer.isEnabled = true;
  // The eight channels rise in steps of ten. Red is the first, 10, and green the fourth, 40, which
  // the test below looks for in Luminar's green.
  develop.bwChannelMixer.bwColorMix = ColorMix::full(CatalogType::lightroom(), 10, 20, 30, 40, 50, 60, 70, 80);
  return develop;
}

// The layers the models feed: the develop effect, the blacks and whites, the black-and-white mix.
struct WrittenValues {
  std::map<std::string, double> develop, blacksWhites, bw;
};
// The mix lies directly below the main layer, the develop effect two levels down, and the blacks
// and whites one level below that. A layer that isn't there leaves its map empty, and the at()
// calls of the tests then throw instead of reading a zero.
WrittenValues writtenValues(const LuminarLayerState& main) {
  WrittenValues values;
  // As Luminar shows them: exposure is stored in its steps.
  const auto take = [](std::map<std::string, double>& into, const LuminarEffect& effect) {
    // Parameters without a shown value are left out, so a map holds only what can be compared as a
    // number.
    for (const auto& [key, parameter] : effect.Parameters)
      if (const auto shown = parameter.scaledValue()) into[key] = *shown;
  };
  for (const auto& child : *main.subLayersStates) {
    if (child.layerIdentifier == luminar_layers::kBWChannels) take(values.bw, child.effectsArray->front());
    if (child.layerIdentifier != luminar_layers::kDevelopLayer) continue;
    for (const auto& inner : *child.subLayersStates) {
      if (inner.layerIdentifier != luminar_layers::kDevelopSubLayer) continue;
      take(values.develop, inner.effectsArray->front());
      for (const auto& light : *inner.subLayersStates)
        if (light.layerIdentifier == luminar_layers::kBlacksWhites)
          take(values.blacksWhites, light.effectsArray->front());
    }
  }
  return values;
}

// Some settings have a model and others don't, so one state shows both outcomes: a predicted value
// where there is a model, and the recorded one elsewhere.
TEST(LuminarConversionModels, TheStateBuildersTakeThePairsPredictionsAndKeepTheValueWithoutOne) {
  tests::TemporaryFolder folder;
  // The answers these models must lead to are 0.5×2 = 1.0 for exposure, 5200 + 300 = 5500 for
  // temperature, -10×3 = -30 for blacks, -30 + 100×0.1 = -20 for highlights, and a constant 150,
  // held at 100, for red.
  writeMemberModel(folder.path(), "LR_LU_ExposureTuri", {{"lr.exposure", "2"}});
  writeMemberModel(folder.path(), "LR_LU_TemperatureTuri", {{"lr.temp", "1"}}, "300");
  writeMemberModel(folder.path(), "LR_LU_BlacksTuri", {{"lr.blacks", "3"}});
  writeMemberModel(folder.path(), "LR_LU_HighlightsTuri", {{"lr.highlights", "1"}, {"lr.brightness", "0.1"}});
  writeMemberModel(folder.path(), "LR_LU_GrayMixRedTuri", {}, "150");
  // A contrast model that cannot give a number: the contrast stays as recorded.
  writeMemberModel(folder.path(), "LR_LU_ContrastTuri", {{"lr.contrast", "1e308"}}, "1e308");
  auto usage = std::make_shared<ModelUsage>();
  const LuminarMLModelContext models(CatalogType::lightroom(),
                                     std::make_shared<const ModelLibrary>(folder.path(), usage));
  const DevelopStack raw(true, lightroomEdit());

  // The scope gathers the missing members of what is asked while it exists, so it has to be there
  // before the state is built. It is read before the later states are made, which would otherwise
  // ask more questions under it.
  ModelUsage::ItemScope asked;
  const auto with = writtenValues(Luminar4LayerStateFactory::mainLayerState("/Photos/IMG_1.CR2", raw, &models));
  EXPECT_DOUBLE_EQ(with.develop.at("Exposure"), 1.0);
  // The model works out 20×1e308, which overflows a double and gives no usable number, so the
  // recorded 20 is kept.
  EXPECT_DOUBLE_EQ(with.develop.at("Contrast"), 20);
  EXPECT_DOUBLE_EQ(with.develop.at("Highlights"), -30 + 0.1 * 100) << "the models read Luminar's brightness of 100";
  // Shadows have no model in the folder, nor have the tint and the whites, so all three keep the
  // numbers of the edit.
  EXPECT_DOUBLE_EQ(with.develop.at("Shadows"), 25);
  EXPECT_DOUBLE_EQ(with.develop.at("Temperature"), 5500);
  EXPECT_DOUBLE_EQ(with.develop.at("Tint"), 8);
  EXPECT_DOUBLE_EQ(with.blacksWhites.at("Blacks"), -30);
  EXPECT_DOUBLE_EQ(with.blacksWhites.at("Whites"), 15);
  EXPECT_DOUBLE_EQ(with.bw.at("lRed"), 100);
  EXPECT_DOUBLE_EQ(with.bw.at("lGreen"), 40) << "Luminar's green channel is the mix's green";
  // What the version went without, setting by setting; the failing contrast is no missing model.
  EXPECT_EQ(asked.missingMembers(),
            (std::set<std::string>{"LR_LU_GrayMixBlueTuri", "LR_LU_GrayMixCyanTuri", "LR_LU_GrayMixGreenTuri",
                                   "LR_LU_GrayMixMagentaTuri", "LR_LU_GrayMixYellowTuri", "LR_LU_ShadowsTuri",
                                   "LR_LU_TintTuri", "LR_LU_WhitesTuri"}));

  // Without models, and for Luminar AI alike, every value is the recorded one.
  const auto without = writtenValues(Luminar4LayerStateFactory::mainLayerState("/Photos/IMG_1.CR2", raw));
  EXPECT_DOUBLE_EQ(without.develop.at("Exposure"), 0.5);
  EXPECT_DOUBLE_EQ(without.develop.at("Temperature"), 5200);
  EXPECT_DOUBLE_EQ(without.blacksWhites.at("Blacks"), -10);
  EXPECT_DOUBLE_EQ(without.bw.at("lRed"), 10);
  // Given the same models, the Luminar AI main layer must arrive at the same predictions as the
  // Luminar 4 one.
  const auto ai = writtenValues(
      LuminarAILayerStateFactory::mainLayer("/Photos/IMG_1.CR2", raw, std::nullopt, nullptr, nullptr, &models));
  EXPECT_DOUBLE_EQ(ai.develop.at("Exposure"), 1.0);
  EXPECT_DOUBLE_EQ(ai.blacksWhites.at("Blacks"), -30);
  EXPECT_DOUBLE_EQ(ai.bw.at("lRed"), 100);

  // A file that is not raw takes the offset pair; a kelvin model is not asked for it.
  const DevelopStack jpeg(false, lightroomEdit());
  // The kelvin model would add 300 and write 5500 if it were asked. No model for the offset was
  // written to the folder, so the recorded offset is what remains.
  const auto offsets = writtenValues(Luminar4LayerStateFactory::mainLayerState("/Photos/IMG_1.JPG", jpeg, &models));
  EXPECT_DOUBLE_EQ(offsets.develop.at("Temperature"), *lightroomEdit().color.wb.temperatureOffset());
}

TEST(LuminarConversionModels, TheStatesAskTheModelsOnlyWhereTheRunDoes) {
  // The states use models only if the run asks for them. From Luminar 4 into Luminar AI they go
  // without even then, while from Luminar 4 into Luminar 4 they have them.
  const struct {
    CatalogType source;
    LuminarAppVersion written;
    bool asked;
    bool models;
  } cases[] = {
      {CatalogType::lightroom(), LuminarAppVersion::luminar4, true, true},
      {CatalogType::lightroom(), LuminarAppVersion::luminarAI, true, true},
      {CatalogType::lightroom(), LuminarAppVersion::luminar4, false, false},
      {CatalogType::luminar4(), LuminarAppVersion::luminarAI, true, false},
      {CatalogType::luminar4(), LuminarAppVersion::luminar4, true, true},
  };
  for (const auto& c : cases) {
    const LuminarTaskContext context(c.source, c.written, nullptr, "/a/b", c.asked);
    // The context is itself the model source, so it returns its own address or null, and the state
    // builders can take that pointer as it is. The second check makes sure that there is no third
    // answer.
    EXPECT_EQ(context.stateModels() == &context, c.models) << c.source.rawValue();
    EXPECT_EQ(context.stateModels() == nullptr, !c.models) << c.source.rawValue();
  }
}

// Recorded from several preparations in any order, a version's shortfalls come back once, in
// the order of the versions' identifiers: the members of all its records, the last name given.
TEST(LuminarConversionModels, TheShortfallsOfEachVersionComeBackOnceInTheOrderOfTheirIdentifiers) {
  // Seven records are made for four versions, deliberately out of order, with repeated members,
  // missing names and one empty set. Reading the shortfalls leaves them in place; taking them
  // empties the context.
  LuminarTaskContext context(CatalogType::lightroom(), LuminarAppVersion::luminar4, nullptr, "/a/b", true);
  const std::string a = "0A1B2C3D-0000-4000-8000-00000000000A";
  const std::string b = "7F3E2D1C-1111-4111-9111-11111111111B";
  // Not a uuid: a catalog's own identifier.
  const std::string c = "photo-42";
  const std::string d = "FFEEDDCC-2222-4222-A222-22222222222D";
  context.recordModelShortfall(d, {"WB_temp"});
  // This version is recorded three times, the second time without a name. Its members are merged
  // into EXP_grey and WB_tint, and the last name given, Copy 2, is the one that counts.
  context.recordModelShortfall(b, {"EXP_grey"}, std::string("写真.NEF"));
  context.recordModelShortfall(a, {"WB_temp", "WB_tint"}, std::string("IMG_0001.CR2: Copy 1"));
  // An empty set adds no member to this version. It is listed only because of the later record,
  // which also supplies the name that is reported.
  context.recordModelShortfall(c, {}, std::string("never listed"));
  context.recordModelShortfall(b, {"WB_tint"});
  // The accent is a separate combining character after the e. The name is compared byte for byte,
  // so it must not be turned into the composed form on the way.
  context.recordModelShortfall(c, {"DR_high"}, std::string("Cafe\xCC\x81.jpg"));
  context.recordModelShortfall(b, {"EXP_grey"}, std::string("写真.NEF: Copy 2"));

  const std::map<std::string, std::set<std::string>> expected = {
      {a, {"WB_temp", "WB_tint"}}, {b, {"EXP_grey", "WB_tint"}}, {c, {"DR_high"}}, {d, {"WB_temp"}}};
  EXPECT_EQ(context.modelShortfallsByVersion(), expected);

  std::vector<std::tuple<std::string, std::set<std::string>, std::optional<std::string>>> taken;
  context.takeModelShortfalls([&](const std::string& uuid, const std::set<std::string>& members,
                                  const std::optional<std::string>& name) { taken.emplace_back(uuid, members, name); });
  // Each version is handed over once. The size is checked as well as the members, because a
  // version reported twice would go unnoticed in the names map.
  ASSERT_EQ(taken.size(), 4u);
  std::map<std::string, std::optional<std::string>> names;
  std::vector<std::string> order;
  for (const auto& [uuid, members, name] : taken) {
    EXPECT_EQ(members, expected.at(uuid)) << uuid;
    names[uuid] = name;
    order.push_back(uuid);
  }
  // The order is checked with the identifiers' own comparison and not as plain text, since one of
  // them is not a uuid.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](const std::string& x, const std::string& y) {
    return UuidKeyLess{}(UuidKey(x), UuidKey(y));
  }));
  EXPECT_EQ(names[a], "IMG_0001.CR2: Copy 1");
  EXPECT_EQ(names[b], "写真.NEF: Copy 2");
  EXPECT_EQ(names[c], "Cafe\xCC\x81.jpg");
  // None of this version's records gave a name, and that is passed on as nullopt and not as an
  // empty string.
  EXPECT_EQ(names[d], std::nullopt);
  // Taken once: nothing is left for a second report.
  EXPECT_TRUE(context.modelShortfallsByVersion().empty());
}

}  // namespace
}  // namespace tremoline::kit
