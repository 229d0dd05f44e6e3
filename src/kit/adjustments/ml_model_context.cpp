/*
 * Feeds the settings of a PhotoDevelopmentAdjustment to the conversion models and collects their
 * answers. The adjustment-based operations flatten it into plain numbers through inputsOf, call
 * the virtual predict functions in a fixed order and run inside invokingModels, which logs a
 * failure and lets it continue to the caller. A model without an answer is not a failure: the
 * white point is then dropped, while exposure and dynamic range settings keep their input value.
 * The shorter grey overloads only fill in missing weights and forward to the ten-argument
 * virtuals. Nothing here changes a model's state, as the operations are const.
 */
#include "kit/adjustments/ml_model_context.h"

#include <exception>

#include "kit/metadata/raw/cct.h"
#include "kit/mlmodels/mlmodels_log.h"

namespace tremoline::kit {

namespace {

// Rethrows the stored exception to recover its type, since an exception_ptr cannot be inspected
// directly. The pointer must not be null, which holds for the call below because it is made from
// inside a catch block.
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs the model calls of one operation; a failure is logged once under the operation's name and
// passed on unchanged.
template <typename Body>
auto invokingModels(std::string_view function, std::string_view prefix, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    auto error = std::current_exception();
    // errorText throws and handles the exception a second time, but that handling ends before it
    // returns, so the bare throw below still refers to the failure caught here and keeps its
    // dynamic type.
    mlmodelsLogError([&] { return std::string(prefix) + errorText(error); }, function);
    throw;
  }
}

// errorText's words are appended directly, so the trailing space has to stay.
constexpr std::string_view kFailure = "Failed to invoke ML models because of error: ";
constexpr std::string_view kCameraFailure = "Failed to invoke Camera Corrected ML models because of error: ";

// inputsOf fills this by position and the members are all doubles: reordering them without
// reordering the initialiser would still compile and would swap settings silently.
struct ModelInputs {
  double temperature, tint, exposure, contrast, brightness, highlights, shadows, blacks, whites, saturation, vibrance;
};

// An absent setting becomes 0, so the models cannot tell it from one set to 0. Temperature and
// tint have their own defaults in modelTemperatureAndTint.
ModelInputs inputsOf(const PhotoDevelopmentAdjustment& adjustment) {
  auto [temperature, tint] = modelTemperatureAndTint(adjustment);
  const auto& light = adjustment.light;
  return {temperature,
          tint,
          light.exposure.value_or(0),
          light.contrast.value_or(0),
          light.brightness.value_or(0),
          light.highlights.value_or(0),
          light.shadows.value_or(0),
          light.blacks.value_or(0),
          light.whites.value_or(0),
          adjustment.color.saturation.value_or(0),
          adjustment.color.vibrance.value_or(0)};
}

}  // namespace

// No recorded light source and one recorded as unknown differ: the first gives 5500, the second
// 5800.
double lightSourceTemperature(const std::optional<EXIF::EXIFLightSource>& lightSource) {
  if (!lightSource) return 5500;
  using S = EXIF::EXIFLightSource;
  switch (*lightSource) {
    case S::Unknown:
    case S::OtherLightSource:
      return 5800;
    case S::Daylight:
    case S::FineWeather:
      return 5200;
    case S::Fluorescent:
      return 3714;
    case S::Tungsten:
    case S::StandardLightA:
    case S::ISOStudioTungsten:
      return 3200;
    case S::Flash:
      return 6333;
    case S::CloudyWeather:
      return 6000;
    case S::Shade:
      return 7000;
    case S::DaylightFluorescent:
      return 7100;
    case S::DayWhiteFluorescent:
      return 5400;
    case S::CoolWhiteFluorescent:
      return 4500;
    case S::WhiteFluorescent:
      return 3700;
    // Daylight illuminants by their correlated colour temperatures, not a tungsten value.
    case S::StandardLightB:
      return 4874;
    case S::StandardLightC:
      return 6774;
    case S::D50:
      return 5003;
    case S::D55:
      return 5503;
    case S::D65:
      return 6504;
    case S::D75:
      return 7504;
  }
  // Reached by a value that matches no case above, such as an out-of-range number cast to the
  // enum; it is treated like Unknown.
  return 5800;
}

// A customised balance with tint 12 and no temperature gives (5500, 12). One that is not
// customised gives (7000, 0) for a camera set to Shade, whatever tint it may hold.
std::pair<double, double> modelTemperatureAndTint(const PhotoDevelopmentAdjustment& adjustment) {
  const auto& wb = adjustment.color.wb;
  if (wb.isCustomized()) return {wb.temperature().value_or(5500), wb.tint().value_or(0)};
  return {lightSourceTemperature(adjustment.cameraWB.lightSource), 0};
}

std::optional<core::XYZColor> WhiteBalanceMLModel::allXYZPredictions(
    const std::optional<PhotoDevelopmentAdjustment>& adjustment, EXIF::CameraMake cameraMake) const {
  if (!adjustment) return std::nullopt;
  // The return type is spelled out because the body returns both nullopt and a colour, from which
  // no single type could be deduced.
  return invokingModels("allXYZPredictions(adjustment:cameraMake:)", kFailure, [&]() -> std::optional<core::XYZColor> {
    auto in = inputsOf(*adjustment);
    auto x = predictTristimulusX(cameraMake, in.temperature, in.tint, in.exposure);
    // Without X the point is unusable, so the Z model is not asked.
    if (!x) return std::nullopt;
    auto z = predictTristimulusZ(cameraMake, in.temperature, in.tint, in.exposure);
    if (!z) return std::nullopt;
    return core::XYZColor(*x, 1, *z, 1, false);
  });
}

std::optional<core::XYZColor> WhiteBalanceMLModel::allXYZCameraCorrectedPredictions(
    const std::optional<PhotoDevelopmentAdjustment>& adjustment, EXIF::CameraMake cameraMake,
    const std::optional<std::string>& path) const {
  if (!adjustment || !path) return std::nullopt;
  return invokingModels("allXYZCameraCorrectedPredictions(adjustment:cameraMake:path:)", kCameraFailure,
                        [&]() -> std::optional<core::XYZColor> {
                          auto in = inputsOf(*adjustment);
                          auto x = predictCameraCorrectedTristimulusX(cameraMake, in.temperature, in.tint, in.exposure);
                          // A missing camera-corrected model ends the operation with no value; the
                          // fallback below is for a missing file correction only.
                          if (!x) return std::nullopt;
                          auto z = predictCameraCorrectedTristimulusZ(cameraMake, in.temperature, in.tint, in.exposure);
                          if (!z) return std::nullopt;
                          CCT::XYZColor uncorrected;
                          uncorrected._X = *x;
                          uncorrected._Y = 1;
                          uncorrected._Z = *z;
                          uncorrected._alpha = 1;
                          uncorrected._scaled = false;
                          // The reciprocals of the camera matrix applied to the white point.
                          if (auto corrected = CCT::multipliers(*path, std::optional<CCT::XYZColor>(uncorrected))) {
                            // Y is taken from the correction here, not fixed at 1 as in the
                            // uncorrected point.
                            return core::XYZColor(corrected->_X, corrected->_Y, corrected->_Z, 1, false);
                          }
                          // The fallback predicts again with the plain X and Z models instead of
                          // returning the uncorrected point. It runs inside this operation's
                          // wrapper, so an error thrown there is logged under both names.
                          return allXYZPredictions(adjustment, cameraMake);
                        });
}

ExposurePredictions ExposureMLModel::allPredictions(const std::optional<PhotoDevelopmentAdjustment>& adjustment) const {
  if (!adjustment) return {};
  return invokingModels("allPredictions(adjustment:)", kFailure, [&] {
    auto in = inputsOf(*adjustment);
    ExposurePredictions result;
    // Each model gets the original inputs, never an earlier prediction. With contrast 20 and no
    // contrast model the result keeps 20, whatever exposure was predicted. A throwing model
    // discards the whole result.
    result.exposure = predictExposure(in.temperature, in.tint, in.exposure, in.contrast).value_or(in.exposure);
    result.contrast = predictContrast(in.temperature, in.tint, in.exposure, in.contrast).value_or(in.contrast);
    result.saturation =
        predictSaturation(in.temperature, in.tint, in.exposure, in.saturation, in.vibrance).value_or(in.saturation);
    result.vibrance =
        predictVibrance(in.temperature, in.tint, in.exposure, in.saturation, in.vibrance).value_or(in.vibrance);
    return result;
  });
}

DynamicRangePredictions DynamicRangeMLModel::allPredictions(
    const std::optional<PhotoDevelopmentAdjustment>& adjustment) const {
  if (!adjustment) return {};
  return invokingModels("allPredictions(adjustment:)", kFailure, [&] {
    auto in = inputsOf(*adjustment);
    // Blacks come before whites in the argument lists, although whites are predicted first below.
    // The parameters are all doubles, so a swap would go unnoticed.
    const double E = in.exposure, Br = in.brightness, H = in.highlights, Sh = in.shadows, B = in.blacks, W = in.whites;
    DynamicRangePredictions result;
    result.highlights = predictHighlights(E, Br, H, Sh, B, W).value_or(H);
    result.shadows = predictShadows(E, Br, H, Sh, B, W).value_or(Sh);
    result.whites = predictWhites(E, Br, H, Sh, B, W).value_or(W);
    result.blacks = predictBlacks(E, Br, H, Sh, B, W).value_or(B);
    return result;
  });
}

std::optional<double> ExposureGreyMLModel::predictGreyExposure(double red, double green, double blue, double cyan,
                                                               double yellow, double magenta, double exposure,
                                                               double contrast) const {
  // The overloads differ only in their number of arguments: the two zeros, for orange and purple,
  // are what select the ten-argument virtual.
  return predictGreyExposure(red, green, blue, cyan, yellow, magenta, 0, 0, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::predictGreyExposure(double red, double green, double blue, double exposure,
                                                               double contrast) const {
  // The zeros stand for cyan, yellow, magenta, orange and purple, in that order.
  return predictGreyExposure(red, green, blue, 0, 0, 0, 0, 0, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::predictGreyContrast(double red, double green, double blue, double cyan,
                                                               double yellow, double magenta, double exposure,
                                                               double contrast) const {
  return predictGreyContrast(red, green, blue, cyan, yellow, magenta, 0, 0, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::predictGreyContrast(double red, double green, double blue, double exposure,
                                                               double contrast) const {
  return predictGreyContrast(red, green, blue, 0, 0, 0, 0, 0, exposure, contrast);
}

std::shared_ptr<ColorMix> ColorMixMLModel::prediction(double red, double green, double blue, double cyan, double yellow,
                                                      double magenta, double exposure, double contrast) const {
  return prediction(red, green, blue, cyan, yellow, magenta, 0, 0, exposure, contrast);
}

std::shared_ptr<ColorMix> ColorMixMLModel::prediction(double red, double green, double blue, double exposure,
                                                      double contrast) const {
  return prediction(red, green, blue, 0, 0, 0, 0, 0, exposure, contrast);
}

std::shared_ptr<ColorMix> ColorMixMLModel::prediction(const ColorMix& mix, double exposure, double contrast) const {
  // Weights go in the virtual's parameter order, with orange and purple last, not in the hue order
  // ColorMix::full takes.
  return prediction(mix.redValue, mix.greenValue, mix.blueValue, mix.cyanValue, mix.yellowValue, mix.magentaValue,
                    mix.orangeValue, mix.purpleValue, exposure, contrast);
}

std::shared_ptr<ColorMix> EyeGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                        double yellow, double magenta, double orange, double purple,
                                                        double, double) const {
  // Rearranges the weights into hue order and ignores exposure and contrast. Red 10, green 20 and
  // blue 30 from the three-weight overload arrive as 10, 0, 0, 20, 0, 30, 0, 0.
  return ColorMix::full(source, red, orange, yellow, green, cyan, blue, purple, magenta);
}

EyeMLModelContext::EyeMLModelContext(CatalogType source, std::shared_ptr<const ColorMixMLModel> grayMixMLModel)
    : _source(std::move(source)), _grayMixMLModel(std::move(grayMixMLModel)) {
  // Reads the member _source because the parameter has been moved from. grayMixMLModel()
  // dereferences the pointer unchecked, so it must not stay null after construction.
  if (!_grayMixMLModel) _grayMixMLModel = std::make_shared<EyeGreyMixMLModel>(_source);
}

}  // namespace tremoline::kit
