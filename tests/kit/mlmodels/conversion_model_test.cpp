/*
 * Checks the path from a model's JSON text to a predicted number, and what happens where that path
 * breaks off. Text is parsed against a registered member into a model that takes its values by
 * position. A library finds such texts in a folder by member name, and a holder asks the library
 * once and keeps the answer, even when there is no model. Predictions asked of a holder are noted
 * in a usage record shared through the library, from which texts about settings without a model
 * can be made. The tests write their own small models into temporary folders, except one that
 * reads the installed models and is skipped without its environment variable.
 */
#include "kit/mlmodels/conversion_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "kit/mlmodels/capture_one_white_point.h"
#include "kit/mlmodels/model_library.h"
#include "kit/mlmodels/model_registry.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// Turns a failed registry lookup into an exception carrying the name, so a misspelt member fails
// its test with a readable message instead of dereferencing null.
const ModelMember& member(std::string_view name) {
  const ModelMember* found = findModelMember(name);
  if (found == nullptr) throw std::logic_error("no member " + std::string(name));
  return *found;
}

// A private models folder, removed afterwards.
class ModelsFolder {
 public:
  // mkdtemp replaces the trailing X characters inside the buffer it is given, so the pattern must
  // be a writable string, and path_ is set only afterwards, when it holds the real folder name.
  ModelsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tremoline-models-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload reports a failed removal through its argument rather than throwing,
  // since an exception leaving a destructor would end the test program.
  ~ModelsFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }
  // The file name is the member name plus .json, which is how the library finds it. The stream is
  // a temporary, so it is flushed and closed before write returns and a load right after it sees
  // the whole text.
  void write(std::string_view member, const std::string& text) const {
    std::ofstream(path_ / (std::string(member) + ".json")) << text;
  }

 private:
  std::filesystem::path path_;
};

// Only two of the six inputs have a coefficient; the others add nothing to the sum. Several tests
// below rely on these numbers.
const std::string kLinearBlacks = R"({
  "member": "AA_AP_BlacksTuri",
  "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites", "aa.highlights", "aa.shadows"],
  "output": "blacks",
  "kind": "linear",
  "intercept": 1.5,
  "coefficients": {"aa.blacks": 2, "aa.exposure": -0.5}
})";

TEST(ConversionModel, EvaluatesEachKind) {
  auto linear = ConversionModel::fromJSON(member("AA_AP_BlacksTuri"), kLinearBlacks);
  EXPECT_EQ(linear->kind(), ConversionModel::Kind::linear);
  // Exposure 4 gives -0.5 * 4 = -2 and blacks 10 gives 2 * 10 = 20, so the result is 19.5.
  // Brightness is 100 to show that an input without a coefficient leaves the sum alone.
  EXPECT_DOUBLE_EQ(linear->predict(std::vector<double>{4, 100, 10, 0, 0, 0}), 1.5 - 2 + 20);

  auto identity = ConversionModel::fromJSON(member("LR_AP_TemperatureTuri"), R"({"member": "LR_AP_TemperatureTuri",
      "inputs": ["lr.temp", "lr.tint", "lr.exposure"], "output": "temperature", "kind": "identity",
      "input": "lr.temp"})");
  EXPECT_DOUBLE_EQ(identity->predict(std::vector<double>{6500, 10, 0.5}), 6500);

  auto polynomial = ConversionModel::fromJSON(member("LR_AP_TintTuri"), R"({"member": "LR_AP_TintTuri",
      "inputs": ["lr.temp", "lr.tint", "lr.exposure"], "output": "tint", "kind": "polynomial", "intercept": 1,
      "terms": [{"coefficient": 3, "powers": {"lr.tint": 2}},
                {"coefficient": -1, "powers": {"lr.temp": 1, "lr.exposure": 3}}]})");
  // Values are temp 2, tint 4, exposure 3. The first term is 3 * 4^2 = 48, the second -1 * 2 * 3^3
  // = -54, so with the intercept the result is -5. Powers within one term multiply.
  EXPECT_DOUBLE_EQ(polynomial->predict(std::vector<double>{2, 4, 3}), 1 + 3 * 16 - 2 * 27);

  auto table = ConversionModel::fromJSON(member("CaptureOneZFromTempAndTintTuri"), R"({
      "member": "CaptureOneZFromTempAndTintTuri", "inputs": ["Temp_i", "Tint_i"], "output": "Z",
      "kind": "table", "input": "Temp_i", "points": [[-1, 0.2], [0, 0.8], [1, 1.4]]})");
  struct Row {
    double in, out;
  };
  // Between two points the table interpolates linearly: 0.25 lies a quarter of the way from 0.8 to
  // 1.4 and gives 0.95. Outside the points it holds the end value, so -5 gives 0.2 and 9 gives 1.4
  // instead of extrapolating.
  for (auto [in, out] :
       std::vector<Row>{{-5, 0.2}, {-1, 0.2}, {-0.5, 0.5}, {0, 0.8}, {0.25, 0.95}, {1, 1.4}, {9, 1.4}}) {
    // The second value, 123, is not the table's input and must not affect the result. The
    // tolerance absorbs rounding in the interpolation.
    EXPECT_NEAR(table->predict(std::vector<double>{in, 123}), out, 1e-12) << in;
  }
}

TEST(ConversionModel, RefusesFilesThatDoNotFitTheMember) {
  const auto& blacks = member("AA_AP_BlacksTuri");
  // From the reordered inputs up to the power of 99, each text names the right member and departs
  // from it in the one respect its label gives. Input order matters because predict takes bare
  // positions: a file with exposure and brightness swapped would otherwise load and silently
  // compute from the wrong values.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"not JSON", "{"},
      {"not an object", "[1, 2]"},
      {"another member", R"({"member": "AA_AP_WhitesTuri"})"},
      {"inputs in another order",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.brightness", "aa.exposure", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "blacks", "kind": "linear", "coefficients": {}})"},
      {"another output",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "whites", "kind": "linear", "coefficients": {}})"},
      {"unknown kind",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "blacks", "kind": "neural"})"},
      {"coefficient of a foreign feature",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "blacks", "kind": "linear", "coefficients": {"lr.blacks": 1}})"},
      {"table out of order",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "blacks", "kind": "table", "input": "aa.blacks",
           "points": [[1, 0], [0, 1]]})"},
      {"power too high",
       R"({"member": "AA_AP_BlacksTuri", "inputs": ["aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
           "aa.highlights", "aa.shadows"], "output": "blacks", "kind": "polynomial",
           "terms": [{"coefficient": 1, "powers": {"aa.blacks": 99}}]})"},
      {"nested too deeply", std::string(200, '[') + std::string(200, ']')},
  };
  for (const auto& [why, text] : bad) {
    EXPECT_THROW(ConversionModel::fromJSON(blacks, text), ConversionModelError) << why;
  }
}

TEST(ConversionModel, InputAndOutputAnswerOnlyTheirOwnNames) {
  // Values are given in the member's input order, so the third one, 3, belongs to aa.blacks.
  ModelInput input(member("AA_AP_BlacksTuri"), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(input.featureNames(), (std::set<std::string>{"aa.exposure", "aa.brightness", "aa.blacks", "aa.whites",
                                                         "aa.highlights", "aa.shadows"}));
  EXPECT_EQ(input.featureValue("aa.blacks"), 3);
  // A lookup needs the exact full name. The name without its prefix, in another case, or empty
  // gives an empty optional, not an error.
  EXPECT_FALSE(input.featureValue("blacks"));
  EXPECT_FALSE(input.featureValue("AA.BLACKS"));
  EXPECT_FALSE(input.featureValue(""));
  // Too few values are refused at construction, before a lookup could reach past the end.
  EXPECT_THROW(ModelInput(member("AA_AP_BlacksTuri"), {1, 2}), ConversionModelError);

  // The map is shared with the output object rather than handed over, which lets the test change
  // it later and see whether the output reads it again.
  auto provider = std::make_shared<std::map<std::string, double>>(std::map<std::string, double>{{"other", 2}});
  ModelOutput missing(member("AA_AP_BlacksTuri"), provider);
  // The value is looked up under the member's output name, blacks, which the map does not hold
  // yet.
  EXPECT_THROW(missing.value(), ConversionModelError);
  // The names reported are the keys present in the provider, not the output name the member
  // expects.
  EXPECT_EQ(missing.featureNames(), (std::set<std::string>{"other"}));
  (*provider)["blacks"] = 7;  // nothing was cached by the failed read
  EXPECT_EQ(missing.value(), 7);
  (*provider)["blacks"] = 8;  // the first successful read is kept
  EXPECT_EQ(missing.value(), 7);
}

TEST(ConversionModel, NamedValuesReachTheirInputsWhateverTheCallersOrder) {
  // A grey-mix wrapper receives red, green, blue, cyan, yellow, magenta, orange, purple; the
  // member takes red, green, blue, aqua, purple, orange, yellow, magenta.
  const auto& grey = member("LR_LU_GrayMixRedTuri");
  auto input = ModelInput::fromNamedValues(grey, {{"lr.bw.red", 1},
                                                  {"lr.bw.green", 2},
                                                  {"lr.bw.blue", 3},
                                                  {"lr.bw.aqua", 4},
                                                  {"lr.bw.yellow", 5},
                                                  {"lr.bw.magenta", 6},
                                                  {"lr.bw.orange", 7},
                                                  {"lr.bw.purple", 8},
                                                  {"lr.exposure", 9},
                                                  {"lr.contrast", 10}});
  // The values come out in the member's order whatever order they were named in: purple, 8, moves
  // up to fifth place, while yellow, 5, and magenta, 6, move to seventh and eighth.
  EXPECT_EQ(input.values(), (std::vector<double>{1, 2, 3, 4, 8, 7, 5, 6, 9, 10}));
  // Dynamic range: blacks is the fifth argument but the third input.
  auto dynamic = ModelInput::fromNamedValues(
      member("LR_AP_ShadowsTuri"),
      {{"lr.exposure", 1}, {"lr.brightness", 2}, {"lr.highlights", 3}, {"lr.shadows", 4}, {"lr.blacks", 5}});
  EXPECT_EQ(dynamic.values(), (std::vector<double>{1, 2, 5, 3, 4}));
  // An input left unnamed is an error; it is not filled in with zero.
  EXPECT_THROW(ModelInput::fromNamedValues(member("LR_AP_ShadowsTuri"), {{"lr.exposure", 1}}), ConversionModelError);
  EXPECT_THROW(ModelInput::fromNamedValues(member("LR_CO_Blacks_Generator"),
                                           {{"lr.exposure", 1}, {"lr.blacks", 2}, {"lr.whites", 3}}),
               ConversionModelError);
}

TEST(ModelLibrary, WithoutModelFilesNothingIsPredictedAndNothingIsUsed) {
  ModelsFolder folder;
  auto usage = std::make_shared<ModelUsage>();
  // The usage record is given to the library, and holders built on that library report into it, so
  // one record covers them all.
  auto library = std::make_shared<ModelLibrary>(folder.path(), usage);
  for (const auto& each : allModelMembers()) {
    EXPECT_EQ(library->load(each.name), nullptr) << each.name;
  }
  ModelHolder holder(library, "AA_AP_BlacksTuri");
  EXPECT_FALSE(holder.isAvailable());
  // Without a model, predict returns an empty optional rather than throwing, so callers have to
  // test the result before using it.
  EXPECT_FALSE(holder.predict({1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(usage->anyModelUsed());
  // A file written after the first look is not picked up: the holder does not look again.
  folder.write("AA_AP_BlacksTuri", kLinearBlacks);
  EXPECT_FALSE(holder.predict({1, 2, 3, 4, 5, 6}));
}

TEST(ModelLibrary, ALoadedModelPredictsAndIsRecordedAsUsed) {
  ModelsFolder folder;
  folder.write("AA_AP_BlacksTuri", kLinearBlacks);
  // Text like this makes fromJSON throw, but by way of a library and holder it ends as an empty
  // prediction.
  folder.write("AA_AP_WhitesTuri", "{ broken");
  auto usage = std::make_shared<ModelUsage>();
  auto library = std::make_shared<ModelLibrary>(folder.path(), usage);
  ModelHolder blacks(library, "AA_AP_BlacksTuri");
  ModelHolder whites(library, "AA_AP_WhitesTuri");
  ModelHolder unknown(library, "AA_AP_NoSuchTuri");
  EXPECT_FALSE(whites.predict({1, 2, 3, 4, 5, 6})) << "a broken file counts as no model";
  // An unregistered name behaves like a member without a file. With no model there is nothing to
  // check the number of values against, so a single value passes without an error.
  EXPECT_FALSE(unknown.predict({1}));
  EXPECT_FALSE(usage->anyModelUsed());
  // Intercept 1.5 plus 2 * 1 for blacks. These numbers are exact in binary, so plain equality
  // works.
  EXPECT_EQ(blacks.predict({0, 0, 1, 0, 0, 0}), 3.5);
  EXPECT_TRUE(usage->anyModelUsed());
  // Holders that were asked but had no model do not appear here; a member counts as used once it
  // has given a prediction.
  EXPECT_EQ(usage->usedMembers(), (std::set<std::string>{"AA_AP_BlacksTuri"}));
  // With a model loaded, a wrong number of values is a caller's mistake and throws, unlike the
  // empty result for a model that is not there.
  EXPECT_THROW(blacks.predict({1, 2}), ConversionModelError);
}

// Counts how often a holder reaches the library, then does the real load. It works because holders
// call load through the virtual function.
class CountingLibrary : public ModelLibrary {
 public:
  using ModelLibrary::ModelLibrary;
  std::shared_ptr<const ConversionModel> load(std::string_view member) const override {
    // Counted before the sleep, so a second thread that got in during the wait would show up in
    // the total.
    ++loads;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the window for a race
    return ModelLibrary::load(member);
  }
  // Mutable because load is const, atomic because several threads could enter load at once.
  mutable std::atomic<int> loads{0};
};

TEST(ModelLibrary, ConcurrentFirstUseLoadsOnce) {
  ModelsFolder folder;
  folder.write("AA_AP_BlacksTuri", kLinearBlacks);
  auto library = std::make_shared<CountingLibrary>(folder.path());
  ModelHolder holder(library, "AA_AP_BlacksTuri");
  std::vector<std::thread> threads;
  // Sized before the threads start, so it never reallocates under them. Each thread writes its own
  // element, and no lock is needed.
  std::vector<const ConversionModel*> seen(16, nullptr);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the holder and the
    // vector are captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, i] { seen[i] = holder.model(); });
  }
  // Joining must come before the checks, since it is what makes the threads' writes to seen
  // visible here.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(library->loads.load(), 1);
  for (const auto* model : seen) EXPECT_EQ(model, seen.front());
  // Without this, sixteen null pointers would also pass the comparison above.
  EXPECT_NE(seen.front(), nullptr);
}

TEST(ModelLibrary, ShippedWhitePointModelsFollowThePlanckianLocus) {
  const char* resources = std::getenv("TREMOLINE_RESOURCES");
  // Skipped, not failed, so the suite still runs where the resources are not set up.
  if (resources == nullptr) GTEST_SKIP() << "TREMOLINE_RESOURCES is not set";
  auto library = std::make_shared<ModelLibrary>(ModelLibrary::standardFolder());
  ModelHolder x(library, "CaptureOneXFromTempAndTintTuri");
  ModelHolder z(library, "CaptureOneZFromTempAndTintTuri");
  // Fatal checks, because the predictions below are dereferenced without another test.
  ASSERT_TRUE(x.isAvailable());
  ASSERT_TRUE(z.isAvailable());
  // 5000 K on the locus: chromaticity (0.3451, 0.3516).
  EXPECT_NEAR(*x.predict({0.0, 0.0}), 0.3451 / 0.3516, 2e-3);
  // With Y taken as 1, X is x / y, about 0.98, and Z is (1 - x - y) / y, about 0.86. The inputs
  // are scaled offsets, and the pair 0, 0 stands for 5000 K with no tint.
  EXPECT_NEAR(*z.predict({0.0, 0.0}), (1 - 0.3451 - 0.3516) / 0.3516, 2e-3);
  // Warmer light has less blue: Z grows with the temperature, X falls.
  EXPECT_LT(*z.predict({-0.5, 0.0}), *z.predict({0.3, 0.0}));
  // By the scaling checked further down, -0.5 is 2500 K and 0.3 is 6500 K.
  EXPECT_GT(*x.predict({-0.5, 0.0}), *x.predict({0.3, 0.0}));
  // Kelvin to kelvin, stops to stops, and the tint onto Lightroom's wider scale.
  const struct {
    const char* member;
    std::vector<double> inputs;
    // Temperature and exposure must come back unchanged. Tint 40 becomes 60, a factor of 1.5,
    // while -120 gives -150 and not the -180 that factor would yield.
    double expected;
  } physical[] = {
      {"AA_LR_TemperatureTuri", {6500, 40, 0.8}, 6500}, {"AA_LR_TintTuri", {6500, 40, 0.8}, 60},
      {"AA_LR_TintTuri", {6500, -120, 0.8}, -150},      {"AA_LR_ExposureTuri", {6500, 40, -1.25, 30}, -1.25},
      {"AA_CO_ExposureTuri", {6500, 40, 1.5, 30}, 1.5}, {"LR_CO_ExposureTuri", {5200, -10, -0.75, 12}, -0.75},
      {"AA_LU_ExposureTuri", {6500, 40, 0.7, 30}, 0.7}, {"LR_LU_ExposureTuri", {5200, -10, -2, 12}, -2},
      {"AA_LU_TemperatureTuri", {4800, 40, 0.8}, 4800}, {"LR_LU_TemperatureTuri", {7100, -10, 0}, 7100},
      {"LU_LR_ExposureTuri", {5600, 12, 1.35, -20}, 1.35}, {"LU_CO_ExposureTuri", {5600, 12, -0.4, 8}, -0.4},
      {"LU_LR_TemperatureTuri", {3900, 12, 0.5}, 3900},
  };
  for (const auto& c : physical) {
    ModelHolder holder(library, c.member);
    ASSERT_TRUE(holder.isAvailable()) << c.member;
    EXPECT_DOUBLE_EQ(*holder.predict(std::span<const double>(c.inputs)), c.expected) << c.member;
  }
  // No other member ships a model: their values need training data.
  const std::set<std::string_view> shipped{"CaptureOneXFromTempAndTintTuri",
                                           "CaptureOneZFromTempAndTintTuri",
                                           "AA_LR_TemperatureTuri",
                                           "AA_LR_TintTuri",
                                           "AA_LR_ExposureTuri",
                                           "AA_CO_ExposureTuri",
                                           "LR_CO_ExposureTuri",
                                           "AA_LU_ExposureTuri",
                                           "LR_LU_ExposureTuri",
                                           "AA_LU_TemperatureTuri",
                                           "LR_LU_TemperatureTuri",
                                           "LU_LR_ExposureTuri",
                                           "LU_CO_ExposureTuri",
                                           "LU_LR_TemperatureTuri"};
  // Goes through the whole registry, so installing a model for a further member fails here until
  // its name is added to the set above.
  for (const auto& each : allModelMembers()) {
    if (shipped.count(each.name)) continue;
    EXPECT_EQ(library->load(each.name), nullptr) << each.name;
  }
}

// A value asked of a member without a model is recorded, and said per setting and pair.
TEST(ModelUsage, SettingsWithoutTheirModel) {
  tests::TemporaryFolder empty;
  auto usage = std::make_shared<ModelUsage>();
  auto library = std::make_shared<ModelLibrary>(empty.path(), usage);
  ModelHolder holder(library, "LR_AP_TemperatureTuri");
  EXPECT_FALSE(holder.predict({5000.0, 0.0, 0.0}));
  // Asking for a prediction is what records the member as missing. Missing and used members are
  // kept apart, so the record still says that no model was used.
  EXPECT_EQ(usage->missingMembers(), std::set<std::string>{"LR_AP_TemperatureTuri"});
  EXPECT_FALSE(usage->anyModelUsed());

  const struct {
    // Members of one setting and pair share a line: temperature and tint become a single white
    // balance line, and the red and blue grey mixes a single mix line, while contrast has its own.
    std::set<std::string> missing;
    std::vector<std::string> lines;
  } cases[] = {
      {{"LR_AP_TemperatureTuri", "LR_AP_TintTuri"},
       {"white balance: carried as recorded, no model for Lightroom Classic → Apple Photos"}},
      {{"AA_LR_nRGBTemperatureTuri"},
       {"white balance offset: carried as recorded, no model for Aperture → Lightroom Classic"}},
      {{"AA_LR_GrayMixRedTuri", "AA_LR_GrayMixBlueTuri", "AA_LR_GrayMixContrastTuri"},
       {"black-and-white mix: carried as recorded, no model for Aperture → Lightroom Classic",
        "black-and-white contrast: carried as recorded, no model for Aperture → Lightroom Classic"}},
      {{"LR_CO_Blacks_Generator", "LU_LR_ExposureTuri"},
       {"blacks: carried as recorded, no model for Lightroom Classic → Capture One",
        "exposure: carried as recorded, no model for Luminar → Lightroom Classic"}},
      // The white-point pair and names outside the families give no line.
      {{"CaptureOneXFromTempAndTintTuri", "nLRRGBTintTuri", "XX_YY_ExposureTuri"}, {}},
  };
  // Compares whole vectors, so the order of the lines counts as well as their wording.
  for (const auto& c : cases) EXPECT_EQ(modelShortfallTexts(c.missing), c.lines);

  // A pair whose writer has no models at all names every setting of its family.
  const auto captureOne = modelShortfallTexts("LR", "CO");
  // Fatal because front() on an empty vector is undefined.
  ASSERT_FALSE(captureOne.empty());
  EXPECT_EQ(captureOne.front(),
            "white balance: left as shot but in TIFF files, no model for Lightroom Classic → Capture One");
  // Searched for rather than indexed, so settings can be added or moved within the list; only
  // white balance is held to its place at the front.
  EXPECT_NE(std::find(captureOne.begin(), captureOne.end(),
                      "black-and-white mix: carried as recorded, no model for Lightroom Classic → Capture One"),
            captureOne.end());
  // In the opposite direction the same two codes give no lines, so the order of the arguments
  // matters.
  EXPECT_TRUE(modelShortfallTexts("CO", "LR").empty());
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Keeps the names asked for, in order, to show which models were looked up and when. The list has
// no lock, so unlike the counter above it suits a single thread only.
class NamedCountingLibrary : public ModelLibrary {
 public:
  using ModelLibrary::ModelLibrary;
  std::shared_ptr<const ConversionModel> load(std::string_view member) const override {
    loaded.emplace_back(member);
    return ModelLibrary::load(member);
  }
  mutable std::vector<std::string> loaded;
};

TEST(CaptureOneWhitePoint, InputsAndOrder) {
  struct Case {
    double temperature, tint, tempI, tintI;
  };
  // The expected values fit (temperature - 5000) / 5000 and tint / 50: 6500 and 10 give 0.3 and
  // 0.2, and 2500 and -25 give -0.5 for both.
  for (const auto& c : std::vector<Case>{{5000, 0, 0, 0}, {6500, 10, 0.3, 0.2}, {2500, -25, -0.5, -0.5}}) {
    auto [tempI, tintI] = CaptureOneWhitePointModels::modelInputs(c.temperature, c.tint);
    EXPECT_DOUBLE_EQ(tempI, c.tempI);
    EXPECT_DOUBLE_EQ(tintI, c.tintI);
  }
  // Without the X model the Z model is never asked.
  ModelsFolder folder;
  // The Z model exists and would load, so a lookup skipped below cannot be put down to its
  // absence.
  folder.write("CaptureOneZFromTempAndTintTuri", R"({"member": "CaptureOneZFromTempAndTintTuri",
      "inputs": ["Temp_i", "Tint_i"], "output": "Z", "kind": "identity", "input": "Tint_i"})");
  auto library = std::make_shared<NamedCountingLibrary>(folder.path());
  CaptureOneWhitePointModels models(library);
  EXPECT_FALSE(models.whitePoint(6500, 10));
  // X is looked up first, and its absence ends the call before Z is tried.
  EXPECT_EQ(library->loaded, (std::vector<std::string>{"CaptureOneXFromTempAndTintTuri"}));
  EXPECT_FALSE(models.whitePoint(6500, 10));
  EXPECT_EQ(library->loaded.size(), 1u) << "a missing model is not looked for again";

  folder.write("CaptureOneXFromTempAndTintTuri", R"({"member": "CaptureOneXFromTempAndTintTuri",
      "inputs": ["Temp_i", "Tint_i"], "output": "X", "kind": "identity", "input": "Temp_i"})");
  // A new object is needed because the earlier one has already settled that there is no X model
  // and would not notice the file just written.
  CaptureOneWhitePointModels both(std::make_shared<ModelLibrary>(folder.path()));
  ModelUsage usage;
  // Here the usage record is passed with the call; the library was built without one.
  auto point = both.whitePoint(6500, 10, &usage);
  ASSERT_TRUE(point);
  // Each model simply returns one of its inputs, and 0.3 and 0.2 differ, so swapped arguments or
  // swapped outputs would show.
  EXPECT_DOUBLE_EQ(point->X, 0.3) << "the first argument is Temp_i";
  EXPECT_DOUBLE_EQ(point->Z, 0.2);
  // Y has no model of its own; the white point is scaled to Y = 1.
  EXPECT_EQ(point->Y, 1);
  EXPECT_TRUE(usage.anyModelUsed());
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Both outputs share one provider and the same key, so any difference between them comes from the
// member: a generator reads afresh, the other keeps its first value.
TEST(ConversionModel, GeneratorOutputsReadTheirProviderEachTime) {
  auto provider = std::make_shared<std::map<std::string, double>>(std::map<std::string, double>{{"blacks", 1}});
  ModelOutput generator(member("LR_CO_Blacks_Generator"), provider);
  ModelOutput turi(member("LR_CO_BlacksTuri"), provider);
  EXPECT_EQ(generator.value(), 1);
  // This read is needed for the last check: it fixes the value at 1 before the map changes.
  // Without it the later read would be the first and would return 2.
  EXPECT_EQ(turi.value(), 1);
  (*provider)["blacks"] = 2;
  EXPECT_EQ(generator.value(), 2);
  EXPECT_EQ(turi.value(), 1);
}

}  // namespace
}  // namespace tremoline::kit
