/*
 * Checks how the model families turn an adjustment into predictions, and what happens when a model
 * gives no value or throws. The models of EyeMLModelContext stand for the pass-through case, while
 * subclasses defined here override the single predict methods and leave the combining methods of
 * the base class under test. Those combining methods decide the order of calls, when to stop and
 * when to fall back, so the tests watch them through recorded calls, scripted results and captured
 * log lines. A failure is logged and then thrown on to the caller, whereas an absent value is not
 * treated as an error.
 */
#include "kit/adjustments/ml_model_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "captured_log.h"

namespace tremoline::kit {
namespace {

using PDA = PhotoDevelopmentAdjustment;

// The values differ from one another, so a prediction that reads the wrong field shows up.
// Brightness is set although neither expected result below contains it.
PDA edited() {
  PDA adjustment(CatalogType::lightroom());
  adjustment.light.exposure = 0.5;
  adjustment.light.contrast = 20;
  adjustment.light.brightness = 3;
  adjustment.light.highlights = -40;
  adjustment.light.shadows = 30;
  adjustment.light.blacks = -10;
  adjustment.light.whites = 12;
  adjustment.color.saturation = 5;
  adjustment.color.vibrance = 7;
  return adjustment;
}

TEST(MLModelContext, IdentityModelsPassValuesThrough) {
  EyeMLModelContext context(CatalogType::aperture());
  EXPECT_EQ(context.exposureMLModel().allPredictions(edited()), (ExposurePredictions{0.5, 20, 5, 7}));
  EXPECT_EQ(context.dynamicRangeMLModel().allPredictions(edited()), (DynamicRangePredictions{-40, 30, -10, 12}));
  // Without an adjustment the result is a default-constructed set of predictions, not an
  // exception. The white balance family differs: it has an optional result and leaves it empty.
  EXPECT_EQ(context.exposureMLModel().allPredictions(std::nullopt), ExposurePredictions{});
  EXPECT_EQ(context.dynamicRangeMLModel().allPredictions(std::nullopt), DynamicRangePredictions{});
  EXPECT_FALSE(context.whiteBalanceMLModel().allXYZPredictions(edited(), EXIF::CameraMake::Canon));
  // Pass-through means returning the argument that the prediction is about: the first for
  // temperature, the second for tint, and the last, 9, for grey contrast.
  EXPECT_EQ(context.whiteBalanceMLModel().predictTemperature(6500, 10, 0), 6500);
  EXPECT_EQ(context.whiteBalanceMLModel().predictRGBTint(1, 2, 3, 4, 5), 2);
  EXPECT_EQ(context.exposureGreyMLModel().predictGreyContrast(1, 2, 3, 0.5, 9), 9);
  EXPECT_EQ(context.modelUsage(), nullptr);

  // An RGB mix goes in and a full mix comes out: red, green and blue are kept, the other five
  // channels are zero, and the result is active.
  ColorMix rgb = *ColorMix::rgb(CatalogType::aperture(), 0.3, 0.59, 0.11);
  auto mix = context.grayMixMLModel().prediction(rgb, 0, 0);
  EXPECT_EQ(mix->type(), ColorMixType::FullColorMix);
  EXPECT_EQ(mix->redValue, 0.3);
  EXPECT_EQ(mix->greenValue, 0.59);
  EXPECT_EQ(mix->blueValue, 0.11);
  EXPECT_EQ(mix->orangeValue + mix->yellowValue + mix->cyanValue + mix->purpleValue + mix->magentaValue, 0);
  EXPECT_TRUE(mix->isActive);
  EXPECT_EQ(mix->source(), CatalogType::aperture());
}

TEST(MLModelContext, TemperatureAndTintTheModelsRead) {
  struct Case {
    const char* what;
    std::function<void(PDA&)> edit;
    double temperature, tint;
  };
  // Without customisation the light source decides the temperature and the tint is 0. An absent
  // light source and one recorded as Unknown are different cases, 5500 against 5800.
  const std::vector<Case> cases = {
      {"no light source", [](PDA&) {}, 5500, 0},
      {"unknown light source", [](PDA& a) { a.cameraWB.lightSource = EXIF::EXIFLightSource::Unknown; }, 5800, 0},
      {"tungsten, tint ignored",
       [](PDA& a) {
         // The white balance is still as shot here, so the tint of 25 is not read and the tungsten
         // temperature of 3200 is used with tint 0.
         a.cameraWB.lightSource = EXIF::EXIFLightSource::Tungsten;
         a.color.wb.setTint(25);
       },
       3200, 0},
      {"D65 is daylight", [](PDA& a) { a.cameraWB.lightSource = EXIF::EXIFLightSource::D65; }, 6504, 0},
      {"D50", [](PDA& a) { a.cameraWB.lightSource = EXIF::EXIFLightSource::D50; }, 5003, 0},
      {"standard C", [](PDA& a) { a.cameraWB.lightSource = EXIF::EXIFLightSource::StandardLightC; }, 6774, 0},
      {"customised",
       [](PDA& a) {
         a.color.wb.whiteBalance = WhiteBalance::custom;
         a.color.wb.setTemperature(6200);
         a.color.wb.setTint(8);
         // The light source is set to show precedence: custom values of 6200 and 8 win over
         // tungsten's 3200.
         a.cameraWB.lightSource = EXIF::EXIFLightSource::Tungsten;
       },
       6200, 8},
      {"customised grey without temperature",
       [](PDA& a) {
         a.color.wb.whiteBalance = WhiteBalance::custom;
         a.color.wb.setGrayWarmth(0.5);
         // The model colour makes the grey balance count as customised, yet there is no
         // temperature to read, so the result falls back to 5500 and 0.
         a.color.wb.modelColor = core::RGBAComponents{};
       },
       5500, 0},
  };
  for (const auto& c : cases) {
    PDA adjustment(CatalogType::aperture());
    c.edit(adjustment);
    auto [temperature, tint] = modelTemperatureAndTint(adjustment);
    EXPECT_EQ(temperature, c.temperature) << c.what;
    EXPECT_EQ(tint, c.tint) << c.what;
  }
}

// A model family built from lambdas, to watch which requirements run.
class ScriptedWhiteBalance final : public WhiteBalanceMLModel {
 public:
  // A test must set the functions that its path calls, because calling an empty std::function
  // throws std::bad_function_call.
  std::function<std::optional<double>()> x, z, correctedX, correctedZ;
  std::optional<double> predictTemperature(double t, double, double) const override { return t; }
  std::optional<double> predictTint(double, double t, double) const override { return t; }
  std::optional<double> predictRGBTemperature(double t, double, double, double, double) const override { return t; }
  std::optional<double> predictRGBTint(double, double t, double, double, double) const override { return t; }
  std::optional<double> predictTristimulusX(EXIF::CameraMake, double, double, double) const override { return x(); }
  std::optional<double> predictTristimulusZ(EXIF::CameraMake, double, double, double) const override { return z(); }
  std::optional<double> predictIncrementalTristimulusX(double, double, double) const override { return std::nullopt; }
  std::optional<double> predictIncrementalTristimulusZ(double, double, double) const override { return std::nullopt; }
  std::optional<double> predictCameraCorrectedTristimulusX(EXIF::CameraMake, double, double, double) const override {
    return correctedX();
  }
  std::optional<double> predictCameraCorrectedTristimulusZ(EXIF::CameraMake, double, double, double) const override {
    return correctedZ();
  }
};

TEST(MLModelContext, WhitePoints) {
  ScriptedWhiteBalance model;
  model.x = [] { return 0.95; };
  model.z = [] { return 1.08; };
  // The corrected values differ from the plain ones so that the source of a result can be told:
  // 0.95 below means the fallback, 0.9 would mean the corrected model. Y comes from no model and
  // is 1.
  model.correctedX = [] { return 0.9; };
  model.correctedZ = [] { return 1.1; };
  auto point = model.allXYZPredictions(edited(), EXIF::CameraMake::Nikon);
  ASSERT_TRUE(point);
  EXPECT_EQ(point->X(), 0.95);
  EXPECT_EQ(point->Y(), 1);
  EXPECT_EQ(point->Z(), 1.08);
  EXPECT_FALSE(model.allXYZPredictions(std::nullopt, EXIF::CameraMake::Nikon));
  // Without a path there is nothing to correct with.
  EXPECT_FALSE(model.allXYZCameraCorrectedPredictions(edited(), EXIF::CameraMake::Nikon, std::nullopt));
  // A file that is no raw file falls back to the uncorrected white point.
  auto fallback =
      model.allXYZCameraCorrectedPredictions(edited(), EXIF::CameraMake::Nikon, std::string("/nonexistent/raw.nef"));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->X(), 0.95);
  // A Z model that does not load gives no white point.
  model.z = [] { return std::optional<double>(); };
  EXPECT_FALSE(model.allXYZPredictions(edited(), EXIF::CameraMake::Nikon));
}

TEST(MLModelContext, AFailingModelStopsTheOperationAndIsLoggedOnce) {
  CapturedLog log;
  struct FailingWhites final : public DynamicRangeMLModel {
    // Mutable because the predict methods are const. The list records the order in which the base
    // class asks.
    mutable std::vector<std::string> calls;
    std::optional<double> predictHighlights(double, double, double h, double, double, double) const override {
      calls.push_back("highlights");
      return h;
    }
    std::optional<double> predictShadows(double, double, double, double, double, double) const override {
      calls.push_back("shadows");
      return std::nullopt;
    }
    std::optional<double> predictBlacks(double, double, double, double, double b, double) const override {
      calls.push_back("blacks");
      return b;
    }
    std::optional<double> predictWhites(double, double, double, double, double, double) const override {
      calls.push_back("whites");
      throw std::runtime_error("whites model refused its input");
    }
  } failing;
  EXPECT_THROW(failing.allPredictions(edited()), std::runtime_error);
  // Whites is asked before blacks, so its exception keeps blacks from running. The absent shadows
  // value before it does not stop the sequence.
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"highlights", "shadows", "whites"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("Failed to invoke ML models because of error: whites model refused its input"),
            std::string::npos);

  log.lines.clear();
  ScriptedWhiteBalance model;
  model.correctedX = [] { return std::optional<double>(); };
  // The return type has to be spelled out: a body that only throws would be deduced as void, which
  // does not convert to an optional. The throw reveals a fallback that should not run.
  model.x = []() -> std::optional<double> { throw std::runtime_error("x failed"); };
  EXPECT_FALSE(model.allXYZCameraCorrectedPredictions(edited(), EXIF::CameraMake::Sony, std::string("/tmp/a.nef")))
      << "without a corrected X there is no white point, and no fallback runs";
  EXPECT_TRUE(log.lines.empty());
}

// The corrected models answer, but the file cannot be read as raw, so the plain white point is
// tried. Its failure is logged there, rethrown, and logged again by the camera-corrected method,
// in that order.
TEST(MLModelContext, CameraCorrectedFallbackFailureLogsTwoLines) {
  CapturedLog log;
  ScriptedWhiteBalance model;
  model.correctedX = [] { return 0.9; };
  model.correctedZ = [] { return 1.1; };
  model.x = []() -> std::optional<double> { throw std::runtime_error("x failed"); };
  model.z = [] { return 1.0; };
  EXPECT_THROW(
      model.allXYZCameraCorrectedPredictions(edited(), EXIF::CameraMake::Sony, std::string("/nonexistent.nef")),
      std::runtime_error);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("Failed to invoke ML models because of error: x failed"), std::string::npos);
  EXPECT_NE(log.lines[1].find("Failed to invoke Camera Corrected ML models because of error: x failed"),
            std::string::npos);
}

TEST(MLModelContext, ShortWeightFormsFillTheMissingChannelsWithZero) {
  // Overriding one prediction overload hides the others of that name, so the using declaration
  // below is needed to call the shorter forms on this type.
  struct Recording final : public ColorMixMLModel {
    mutable std::vector<double> args;
    std::shared_ptr<ColorMix> prediction(double r, double g, double b, double c, double y, double m, double o, double p,
                                         double e, double k) const override {
      args = {r, g, b, c, y, m, o, p, e, k};
      return ColorMix::full(CatalogType::captureOne(), r, o, y, g, c, b, p, m);
    }
    using ColorMixMLModel::prediction;
  } recording;
  // The shorter forms end up in the ten-argument one. Here orange and purple become 0 and the last
  // two arguments move to the end; the five-argument form also zeroes cyan, yellow and magenta.
  recording.prediction(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(recording.args, (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8}));
  recording.prediction(1, 2, 3, 7, 8);
  EXPECT_EQ(recording.args, (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 7, 8}));
  // full() takes red, orange, yellow, green, cyan, blue, purple, magenta, which is not the order
  // of prediction(). Green is therefore 4 and blue 6, and they must arrive second and third.
  auto mix = ColorMix::full(CatalogType::lightroom(), 1, 2, 3, 4, 5, 6, 7, 8);
  recording.prediction(*mix, 9, 10);
  // red, green, blue, cyan, yellow, magenta, orange, purple
  EXPECT_EQ(recording.args, (std::vector<double>{1, 4, 6, 5, 3, 8, 2, 7, 9, 10}));
}

}  // namespace
}  // namespace tremoline::kit
