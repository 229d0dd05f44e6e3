#include "kit/lightroom/tasks/lr_develop_settings_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "kit/adjustments/number_text.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

using adjustments_detail::fixed;

void logLine(platform::LogLevel level, const std::function<std::string()>& message) {
  KespCatalogKitModule::log(level, message);
}

// Every value of the text is finite in practice; one that is not is logged and written as 0, so that
// one bad value never costs the version its other settings.
double finite(double value, const char* key) {
  if (std::isfinite(value)) return value;
  logLine(platform::LogLevel::warning,
          [&] { return std::string("The develop value of ") + key + " is not a finite number; 0 is written"; });
  return 0;
}

// "%.2f" and "%.6f": the formatter's rounding, never the locale's decimal mark.
std::string realEntry(const char* key, double value, int precision) {
  return std::string(key) + " =  " + fixed(finite(value, key), precision);
}

// "%d" of a real: truncated toward zero, limited to the 64-bit range.
std::string integerEntry(const char* key, double value) {
  const double truncated = std::trunc(finite(value, key));
  constexpr double limit = 9.2233720368547748e18;  // the largest double below 2^63
  const auto whole = static_cast<std::int64_t>(std::clamp(truncated, -limit, limit));
  return std::string(key) + " =  " + std::to_string(whole);
}

// A model that throws is one that gives no value: the version keeps its other settings.
template <class F>
auto predicted(const char* what, F&& prediction) -> decltype(prediction()) {
  try {
    return prediction();
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            [&] { return std::string("The ") + what + " prediction failed and is left out: " + e.what(); });
    return {};
  }
}

// Ceiling through single precision, which absorbs the last-bit noise of 1 / (1 / width).
double floatCeiling(double value) { return static_cast<double>(std::ceil(static_cast<float>(value))); }

bool usable(const std::optional<double>& side) { return side && std::isfinite(*side) && *side > 0; }

const char* kColorLook =
    "Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Color\",\nParameters = { "
    "CameraProfile = \"Adobe Standard\",\nConvertToGrayscale = false,\nLookTable = "
    "\"E1095149FDB39D7A057BAB208837E2E1\",\nProcessVersion = \"11.0\",\nToneCurveName2012 = \"\",\nToneCurvePV2012 = "
    "{ 0,\n0,\n22,\n16,\n40,\n35,\n127,\n127,\n224,\n230,\n240,\n246,\n255,\n255 },\nToneCurvePV2012Blue = { "
    "0,\n0,\n255,\n255 },\nToneCurvePV2012Green = { 0,\n0,\n255,\n255 },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 "
    "},\nVersion = \"11.3\" },\nSupportsAmount = false,\nSupportsMonochrome = false,\nSupportsOutputReferred = "
    "false,\nUUID = \"B952C231111CD8E0ECCF14B86BAA7077\" }";

const char* kMonochromeLook =
    "Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Monochrome\",\nParameters = { "
    "CameraProfile = \"Adobe Standard\",\nClarity2012 = 8,\nConvertToGrayscale = true,\nLookTable = "
    "\"73ED6C18DDE909DD7EA2D771F5AC282D\",\nProcessVersion = \"11.0\",\nToneCurveName2012 = \"\",\nToneCurvePV2012 = "
    "{ 0,\n0,\n64,\n56,\n128,\n128,\n192,\n197,\n255,\n255 },\nToneCurvePV2012Blue = { 0,\n0,\n255,\n255 "
    "},\nToneCurvePV2012Green = { 0,\n0,\n255,\n255 },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 },\nVersion = "
    "\"11.3\" },\nSupportsAmount = false,\nSupportsMonochrome = false,\nSupportsOutputReferred = false,\nUUID = "
    "\"0CFE8F8AB5F63B2A73CE0B0077D20817\" }";

const char* kLinearCurves =
    "ToneCurveName2012 = \"Linear\",\nToneCurvePV2012 = { 0,\n0,\n255,\n255 },\nToneCurvePV2012Blue = { "
    "0,\n0,\n255,\n255 },\nToneCurvePV2012Green = { 0,\n0,\n255,\n255 },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 }";

const char* kLegacyToneCurve =
    "ToneCurve = { 0,\n        0,\n        32,\n        22,\n        64,\n        56,\n        128,\n        128,\n    "
    "  "
    "  192,\n        196,\n        255,\n    255 },\n    ToneCurveBlue = { 0,\n        0,\n        255,\n    255 },\n  "
    "  ToneCurveGreen = { 0,\n        0,\n        255,\n    255 },\n    ToneCurveName = \"Medium Contrast\",\n    "
    "ToneCurveRed = { 0,\n        0,\n        255,\n    255 }";

// The light and colour values the models read; absent values count as 0.
struct ToneInputs {
  double temperature = 5500, tint = 0;
  double exposure = 0, contrast = 0, brightness = 0, highlights = 0, shadows = 0, blacks = 0, whites = 0;
  double saturation = 0, vibrance = 0;
};

ToneInputs toneInputs(const std::optional<PhotoDevelopmentAdjustment>& develop) {
  ToneInputs in;
  if (!develop) return in;
  std::tie(in.temperature, in.tint) = modelTemperatureAndTint(*develop);
  const auto& light = develop->light;
  in.exposure = light.exposure.value_or(0);
  in.contrast = light.contrast.value_or(0);
  in.brightness = light.brightness.value_or(0);
  in.highlights = light.highlights.value_or(0);
  in.shadows = light.shadows.value_or(0);
  in.blacks = light.blacks.value_or(0);
  in.whites = light.whites.value_or(0);
  in.saturation = develop->color.saturation.value_or(0);
  in.vibrance = develop->color.vibrance.value_or(0);
  return in;
}

bool present(const std::optional<double>& value) { return value && *value != 0; }

void appendToneEntries(std::vector<std::string>& entries, const std::optional<PhotoDevelopmentAdjustment>& develop,
                       const LRDevelopSettingsOptions& options, bool greyLook, const MLModelContext& models) {
  const ToneInputs in = toneInputs(develop);
  double exposure = in.exposure, contrast = in.contrast, saturation = in.saturation, vibrance = in.vibrance;
  double whites = in.whites, blacks = in.blacks;
  // A model that gives no value (none is installed for the source, or it failed) leaves the
  // source's own value rather than a 0 that would erase the edit.
  if (options.adjustDevelopSettingsUsingML) {
    const auto& light = develop ? std::optional(develop->light) : std::nullopt;
    const auto& color = develop ? std::optional(develop->color) : std::nullopt;
    const auto& dynamicRange = models.dynamicRangeMLModel();
    const auto predictWhitesAndBlacks = [&] {
      whites = predicted("whites", [&] {
                 return dynamicRange.predictWhites(in.exposure, in.brightness, in.highlights, in.shadows, in.blacks,
                                                   in.whites);
               }).value_or(in.whites);
      blacks = predicted("blacks", [&] {
                 return dynamicRange.predictBlacks(in.exposure, in.brightness, in.highlights, in.shadows, in.blacks,
                                                   in.whites);
               }).value_or(in.blacks);
    };
    if (greyLook) {
      const auto& mix = *develop->bwChannelMixer.bwColorMix;
      const auto& grey = models.exposureGreyMLModel();
      exposure =
          predicted("grey exposure", [&] {
            return grey.predictGreyExposure(mix.redValue, mix.greenValue, mix.blueValue, in.exposure, in.contrast);
          }).value_or(in.exposure);
      contrast =
          predicted("grey contrast", [&] {
            return grey.predictGreyContrast(mix.redValue, mix.greenValue, mix.blueValue, in.exposure, in.contrast);
          }).value_or(in.contrast);
      saturation = 0;
      vibrance = 0;
      predictWhitesAndBlacks();
    } else {
      const auto& model = models.exposureMLModel();
      exposure =
          light && light->exposure
              ? predicted("exposure",
                          [&] { return model.predictExposure(in.temperature, in.tint, in.exposure, in.contrast); })
                    .value_or(in.exposure)
              : 0;
      contrast =
          light && light->contrast
              ? predicted("contrast",
                          [&] { return model.predictContrast(in.temperature, in.tint, in.exposure, in.contrast); })
                    .value_or(in.contrast)
              : 0;
      saturation = color && color->saturation
                       ? predicted("saturation",
                                   [&] {
                                     return model.predictSaturation(in.temperature, in.tint, in.exposure, in.saturation,
                                                                    in.vibrance);
                                   })
                             .value_or(in.saturation)
                       : 0;
      vibrance = color && color->vibrance
                     ? predicted("vibrance",
                                 [&] {
                                   return model.predictVibrance(in.temperature, in.tint, in.exposure, in.saturation,
                                                                in.vibrance);
                                 })
                           .value_or(in.vibrance)
                     : 0;
      if (light && light->hasWhitesOrBlacks()) {
        predictWhitesAndBlacks();
      } else {
        whites = 0;
        blacks = 0;
      }
    }
  }
  entries.push_back(realEntry("Exposure", exposure, 2));
  entries.push_back(realEntry("Exposure2012", exposure, 2));
  entries.push_back(integerEntry("Contrast", 25));
  entries.push_back(integerEntry("Contrast2012", contrast));
  entries.push_back(integerEntry("Saturation", saturation));
  entries.push_back(integerEntry("Vibrance", vibrance));
  entries.push_back(integerEntry("Whites2012", whites));
  entries.push_back(integerEntry("Blacks2012", blacks));
}

void appendPresenceEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop,
                           const LRDevelopSettingsOptions& options, const MLModelContext& models) {
  entries.push_back(integerEntry("Brightness", options.isRaw ? 50 : 0));
  const auto& light = develop.light;
  double highlights = light.highlights.value_or(0);
  double shadows = light.shadows.value_or(0);
  if (options.adjustDevelopSettingsUsingML) {
    highlights = 0;
    shadows = 0;
    if (light.hasHighlightsMidcontrastOrShadows()) {
      const ToneInputs in = toneInputs(develop);
      const auto& model = models.dynamicRangeMLModel();
      highlights =
          predicted("highlights", [&] {
            return model.predictHighlights(in.exposure, in.brightness, in.highlights, in.shadows, in.blacks, in.whites);
          }).value_or(in.highlights);
      shadows =
          predicted("shadows", [&] {
            return model.predictShadows(in.exposure, in.brightness, in.highlights, in.shadows, in.blacks, in.whites);
          }).value_or(in.shadows);
    }
  }
  entries.push_back(integerEntry("Shadows", shadows));
  entries.push_back(integerEntry("Shadows2012", shadows));
  entries.push_back(integerEntry("Highlights2012", highlights));
}

void appendEffectEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop) {
  entries.push_back(integerEntry("Texture", develop.effects.texture.value_or(0)));
  entries.push_back(integerEntry("Dehaze", develop.effects.dehaze.value_or(0)));
  entries.push_back(integerEntry("Clarity2012", develop.effects.clarity.value_or(0)));
}

void appendVignetteEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop) {
  if (develop.devignetting && develop.devignetting->isEnabled) {
    entries.push_back(integerEntry("VignetteAmount", develop.devignetting->amount.value_or(0)));
    entries.push_back(integerEntry("VignetteMidpoint", develop.devignetting->midpoint.value_or(50)));
  }
  if (develop.vignetting && develop.vignetting->isEnabled) {
    const auto& v = *develop.vignetting;
    entries.push_back(integerEntry("PostCropVignetteAmount", v.amount.value_or(0)));
    entries.push_back(integerEntry("PostCropVignetteMidpoint", v.midpoint.value_or(50)));
    entries.push_back(integerEntry("PostCropVignetteFeather", v.feather.value_or(50)));
    entries.push_back(integerEntry("PostCropVignetteRoundness", v.roundness.value_or(0)));
    entries.push_back(integerEntry("PostCropVignetteStyle", lightroomVignetteStyle(v.type)));
  }
}

void appendCurveEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment::Curves& curves) {
  entries.push_back("ToneCurveName2012 = \"Custom\"");
  const std::pair<const char*, const std::optional<Curve>*> named[] = {
      {"ToneCurvePV2012", &curves.rgbCurve},
      {"ToneCurvePV2012Blue", &curves.blueCurve},
      {"ToneCurvePV2012Red", &curves.redCurve},
      {"ToneCurvePV2012Green", &curves.greenCurve},
  };
  for (const auto& [name, curve] : named) {
    if (*curve) entries.push_back(lightroomCurveText(name, **curve));
  }
}

}  // namespace

LRCropConversion lightroomCropEntries(const std::optional<CropAdjustment>& crop,
                                      const std::optional<StraightenAdjustment>& straighten,
                                      std::optional<double> masterPixelWidth, std::optional<double> masterPixelHeight) {
  LRCropConversion result;
  auto& entries = result.entries;
  const auto angleEntry = [&](double degrees) { entries.push_back(realEntry("CropAngle", -degrees, 6)); };
  if (crop && crop->isEnabled) {
    result.fromEnabledCrop = true;
    const double W = crop->originalSize.width, H = crop->originalSize.height;
    const double x = crop->origin.x, y = crop->origin.y;
    const double w = crop->newSize.width, h = crop->newSize.height;
    entries.push_back("CropConstrainAspectRatio = true");
    if (straighten) {
      const double theta = straighten->rotation * std::numbers::pi / 180;
      const double s = std::sin(theta), c = std::cos(theta);
      // Move the origin into the bounding box of the turned image, then turn it.
      const double xt = x + (theta > 0 ? 0 : H * s);
      const double yt = y - (theta > 0 ? W * s : 0);
      const double X = c * xt - s * yt;
      const double Y = s * xt + c * yt;
      angleEntry(straighten->rotation);
      const double top = 1 - (h * c + Y) / H;
      const double bottom = 1 - (w * s + Y) / H;
      if (top > 0) entries.push_back(realEntry("CropTop", top, 6));
      if (bottom < 1) entries.push_back(realEntry("CropBottom", bottom, 6));
      entries.push_back(realEntry("CropRight", (c * w + X) / W, 6));
      entries.push_back(realEntry("CropLeft", (X - s * h) / W, 6));
      logLine(platform::LogLevel::debug, [&] {
        return "Crop origin translated to (" + fixed(xt, 3) + ", " + fixed(yt, 3) + "), rotated to (" + fixed(X, 3) +
               ", " + fixed(Y, 3) + ")";
      });
    } else {
      entries.push_back(realEntry("CropTop", 1 - (h + y) / H, 6));
      entries.push_back(realEntry("CropBottom", 1 - y / H, 6));
      entries.push_back(realEntry("CropRight", (w + x) / W, 6));
      entries.push_back(realEntry("CropLeft", x / W, 6));
    }
    result.croppedSize = crop->newSize;
    return result;
  }
  if (!straighten || !straighten->isEnabled) return result;

  entries.push_back("CropConstrainAspectRatio = true");
  angleEntry(straighten->rotation);
  // Without the master's size the largest inner rectangle is unknown: Lightroom keeps the angle and
  // computes its own crop when the image is opened.
  if (!usable(masterPixelWidth) || !usable(masterPixelHeight)) return result;
  const double W = *masterPixelWidth, H = *masterPixelHeight;
  const double theta = straighten->rotation * std::numbers::pi / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  double cw = 0, ch = 0;
  if (straighten->rotation < 0) {
    cw = floatCeiling(1 / (c / W - s / H));
    ch = floatCeiling(H * cw / W);
    const double left = ((s * ch + W - c * cw) * 0.5 - s * ch) / W;
    entries.push_back(realEntry("CropLeft", left, 6));
    entries.push_back(realEntry("CropRight", 1 - left, 6));
  } else {
    cw = floatCeiling(1 / (s / H + c / W));
    ch = floatCeiling(H * cw / W);
    const double left = (W - s * ch - c * cw) * 0.5 / W;
    const double f = c * ch / H;
    entries.push_back(realEntry("CropLeft", left, 6));
    entries.push_back(realEntry("CropRight", 1 - left, 6));
    entries.push_back(realEntry("CropTop", 1 - f, 6));
    entries.push_back(realEntry("CropBottom", 1 - (1 - f), 6));
  }
  result.croppedSize = core::CGSize{cw, ch};
  return result;
}

std::string lightroomCroppedWidthText(const std::optional<core::CGSize>& croppedSize) {
  if (!croppedSize) return "uncropped";
  return adjustments_detail::shortest(croppedSize->width);
}

LRImageOrientation lightroomVersionOrientation(std::optional<int> versionRotation,
                                               std::optional<EXIF::EXIFOrientation> masterOrientation,
                                               const ImageAdjustmentStack* adjustments) {
  const int degrees =
      versionRotation ? *versionRotation : (masterOrientation ? rotationDegrees(*masterOrientation) : 0);
  LRImageOrientation orientation = lrImageOrientationFromRotation(degrees).value_or(LRImageOrientation::AB);
  if (adjustments) {
    if (const auto flip = adjustments->flipAdjustment(); flip && flip->isEnabled && flip->isFlipped())
      orientation = applyingFlip(orientation, flip->type);
  }
  return orientation;
}

LRWhiteBalanceConversion lightroomWhiteBalanceEntries(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                                      const LRDevelopSettingsOptions& options,
                                                      const MLModelContext& models) {
  LRWhiteBalanceConversion result;
  const auto limitedTint = [](double tint) { return std::clamp(tint * 150 / 100, -150.0, 150.0); };
  if (options.shouldTransferDevelopSettings && develop) {
    const auto& wb = develop->color.wb;
    const double exposure = develop->light.exposure.value_or(0);
    const double saturation = develop->color.saturation.value_or(0);
    const double vibrance = develop->color.vibrance.value_or(0);
    if (wb.isEnabled && wb.isCustomized()) {
      switch (wb.wbModel()) {
        case WBModel::RGBTemperatureAndTint: {
          result.name = "Custom";
          result.kind = WBAdjustmentType::incremental;
          result.temperature = 0;
          result.tint = 0;
          if (options.adjustDevelopSettingsUsingML) {
            const auto& model = models.whiteBalanceMLModel();
            const double offset = wb.temperatureOffset().value_or(0);
            const double tint = wb.tint().value_or(0);
            result.temperature = predicted("RGB temperature", [&] {
                                   return model.predictRGBTemperature(offset, tint, exposure, saturation, vibrance);
                                 }).value_or(0);
            result.tint = predicted("RGB tint", [&] {
                            return model.predictRGBTint(offset, tint, exposure, saturation, vibrance);
                          }).value_or(0);
          }
          break;
        }
        case WBModel::TemperatureAndTint: {
          result.name = "Custom";
          const double temperature = *wb.temperature();
          const double tint = *wb.tint();
          if (options.adjustDevelopSettingsUsingML) {
            const auto& model = models.whiteBalanceMLModel();
            result.temperature = predicted("temperature", [&] {
                                   return model.predictTemperature(temperature, tint, exposure);
                                 }).value_or(temperature);
            result.tint =
                predicted("tint", [&] { return model.predictTint(temperature, tint, exposure); }).value_or(tint);
          } else {
            result.temperature = temperature;
            result.tint = limitedTint(tint);
          }
          break;
        }
        default:
          logLine(platform::LogLevel::warning, [&] {
            return "Unsupported WB model " + description(wb.wbModel()) + ". Using an AsShot WB setting for now.";
          });
          break;
      }
    } else if (wb.temperature() && wb.tint()) {
      result.temperature = *wb.temperature();
      result.tint = limitedTint(*wb.tint());
    }
  }
  auto& entries = result.entries;
  entries.push_back("WhiteBalance = \"" + result.name + "\"");
  if (result.kind == WBAdjustmentType::absolute) {
    entries.push_back(realEntry("CustomTemperature", result.temperature, 2));
    entries.push_back(realEntry("CustomTint", result.tint, 2));
    if (result.isCustom()) {
      entries.push_back(integerEntry("Temperature", result.temperature));
      entries.push_back(integerEntry("Tint", result.tint));
    }
  } else {
    entries.push_back(realEntry("CustomIncrementalTemperature", result.temperature, 2));
    entries.push_back(realEntry("CustomIncrementalTint", result.tint, 2));
    if (result.isCustom()) {
      entries.push_back(integerEntry("IncrementalTemperature", result.temperature));
      entries.push_back(integerEntry("IncrementalTint", result.tint));
    }
  }
  return result;
}

std::shared_ptr<ColorMix> lightroomGreyMix(const PhotoDevelopmentAdjustment& develop, const MLModelContext& models) {
  const auto& mix = develop.bwChannelMixer.bwColorMix;
  if (!mix) return nullptr;
  if (mix->type() == ColorMixType::FullColorMix) return mix;
  const double exposure = develop.light.exposure.value_or(0);
  const double contrast = develop.light.contrast.value_or(0);
  try {
    return models.grayMixMLModel().prediction(mix->redValue, mix->greenValue, mix->blueValue, exposure, contrast);
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            [&] { return std::string("Unexpected error thrown when predicting a color mix: ") + e.what(); });
    return nullptr;
  }
}

LRDevelopSettings lightroomDevelopSettings(const ImageAdjustmentStack& adjustments,
                                           const LRDevelopSettingsOptions& options, const MLModelContext& models) {
  logLine(platform::LogLevel::debug, [&] {
    return "Image Adjustments for version " + options.versionName.value_or("Untitled") + "\n" +
           adjustments.description() + "\n-------------------";
  });
  LRDevelopSettings result;
  std::vector<std::string> entries;
  const auto develop = adjustments.developAdjustment();
  const bool transfer = options.shouldTransferDevelopSettings;

  // Crop.
  auto crop = lightroomCropEntries(adjustments.cropAdjustment(), adjustments.straightenAdjustment(),
                                   options.masterPixelWidth, options.masterPixelHeight);
  entries.insert(entries.end(), crop.entries.begin(), crop.entries.end());
  result.croppedSize = crop.croppedSize;
  bool hasAdjustments = crop.fromEnabledCrop;

  // Grey or colour look.
  const bool greyLook = transfer && develop && develop->bwChannelMixer.isEnabled && develop->bwChannelMixer.bwColorMix;
  if (greyLook) {
    if (const auto mix = lightroomGreyMix(*develop, models)) {
      const auto lines = lightroomGrayMixerLines(*mix);
      entries.insert(entries.end(), lines.begin(), lines.end());
    }
    entries.push_back("ConvertToGrayscale = true");
    entries.push_back(kMonochromeLook);
    result.grayscale = 1;
  } else {
    entries.push_back("ConvertToGrayscale = false");
    entries.push_back(kColorLook);
  }

  // White balance and tone.
  const auto whiteBalance = lightroomWhiteBalanceEntries(develop, options, models);
  entries.insert(entries.end(), whiteBalance.entries.begin(), whiteBalance.entries.end());
  result.whiteBalance = whiteBalance.name;
  if (whiteBalance.isCustom()) hasAdjustments = true;
  if (develop && develop->color.hasValues()) hasAdjustments = true;
  if (transfer) appendToneEntries(entries, develop, options, greyLook, models);

  bool curvesWritten = false;
  if (transfer && develop) {
    appendPresenceEntries(entries, *develop, options, models);
    appendEffectEntries(entries, *develop);
    appendVignetteEntries(entries, *develop);
    if (develop->curves.isEnabled) {
      appendCurveEntries(entries, develop->curves);
      curvesWritten = true;
    }
    const auto& light = develop->light;
    // Brightness alone is not counted: Lightroom's own default carries one.
    if (present(light.exposure) || present(light.whites) || present(light.blacks) || present(light.contrast) ||
        present(light.highlights) || present(light.midcontrast) || present(light.shadows))
      hasAdjustments = true;
    if (develop->effects.hasValues()) hasAdjustments = true;
    if (curvesWritten && develop->curves.hasCustomCurves()) hasAdjustments = true;
  }
  if (!curvesWritten) entries.push_back(kLinearCurves);

  // Noise reduction the source set; the target generation's defaults stand for the rest.
  bool luminanceWritten = false, colorWritten = false;
  if (transfer && develop && develop->details.isEnabled) {
    const auto& details = develop->details;
    if (details.noiseReductionAmount) {
      entries.push_back(integerEntry("LuminanceSmoothing", *details.noiseReductionAmount));
      if (details.noiseReductionDetail)
        entries.push_back(integerEntry("LuminanceNoiseReductionDetail", *details.noiseReductionDetail));
      entries.push_back(integerEntry("LuminanceNoiseReductionContrast", details.noiseReductionContrast.value_or(0)));
      luminanceWritten = true;
    }
    if (details.colorNoiseReduction) {
      entries.push_back(integerEntry("ColorNoiseReduction", *details.colorNoiseReduction));
      if (details.colorNoiseReductionDetail)
        entries.push_back(integerEntry("ColorNoiseReductionDetail", *details.colorNoiseReductionDetail));
      if (details.colorNoiseReductionSmoothness)
        entries.push_back(integerEntry("ColorNoiseReductionSmoothness", *details.colorNoiseReductionSmoothness));
      colorWritten = true;
    }
    if (luminanceWritten || colorWritten) hasAdjustments = true;
  }

  // Entries of the target generation, then the fixed ones.
  const auto target = options.targetLibraryVersion;
  if (target == LRLibraryVersion::v12 || target == LRLibraryVersion::v10) {
    entries.push_back("GrainSize = 25");
    entries.push_back("Sharpness = 40");
    if (!luminanceWritten) entries.push_back("LuminanceNoiseReductionContrast = 0");
    if (!colorWritten) entries.push_back("ColorNoiseReduction = 25");
  } else {
    entries.push_back("AutoGrayscaleMix = false");
  }
  entries.push_back("AutoLateralCA = 0");
  entries.push_back("CameraProfile = \"Adobe Standard\"");
  entries.push_back("CameraProfileDigest = \"87FB0EDC503E332309FB5DE5C5C65125\"");
  entries.push_back("LensManualDistortionAmount = 0");
  entries.push_back("LensProfileEnable = 0");
  entries.push_back("LensProfileSetup = \"LensDefaults\"");
  entries.push_back("ProcessVersion = \"" + std::string(defaultProcessVersion) + "\"");
  entries.push_back("RedEyeInfo = {  }");
  entries.push_back("RetouchInfo = {  }");
  entries.push_back(kLegacyToneCurve);
  entries.push_back("Version = \"" + std::string(developSettingsVersion(target)) + "\"");

  result.hasDevelopAdjustments = hasAdjustments ? 1 : -1;
  result.text = lightroomDevelopSettingsText(std::move(entries));
  return result;
}

std::string lightroomDevelopSettingsText(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  std::string text = "s = { \n ";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ",\n";
    text += entries[i];
  }
  return text + " \n}";
}

}  // namespace tremoline::kit
