#include "kit/lightroom/tasks/lr_develop_settings_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
double finite(double value, std::string_view pattern) {
  if (std::isfinite(value)) return value;
  logLine(platform::LogLevel::warning, [&] {
    return "The develop value of " + std::string(pattern.substr(0, pattern.find(' '))) +
           " is not a finite number; 0 is written";
  });
  return 0;
}

// An entry's pattern is the key, " =  " and one placeholder at its end ("Exposure2012 =  %.2f").
std::string entryHead(std::string_view pattern) { return std::string(pattern.substr(0, pattern.rfind('%'))); }

// "%.2f" and "%.6f": the formatter's rounding, never the locale's decimal mark.
std::string realEntry(std::string_view pattern, double value) {
  const auto dot = pattern.rfind("%.");
  const int precision = dot == std::string_view::npos ? 6 : pattern[dot + 2] - '0';
  return entryHead(pattern) + fixed(finite(value, pattern), precision);
}

// "%d" of a real: truncated toward zero, limited to the 64-bit range.
std::string integerEntry(std::string_view pattern, double value) {
  const double truncated = std::trunc(finite(value, pattern));
  constexpr double limit = 9.2233720368547748e18;  // the largest double below 2^63
  const auto whole = static_cast<std::int64_t>(std::clamp(truncated, -limit, limit));
  return entryHead(pattern) + std::to_string(whole);
}

// A white balance entry Lightroom holds in whole steps: rounded, as truncating would move a tint
// of 6.67 to 6.
std::string wholeEntry(std::string_view pattern, double value) { return integerEntry(pattern, std::round(value)); }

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
      // A black and white without a channel mix (Photos' own) has its channels untouched.
      const auto& mix = develop->bwChannelMixer.bwColorMix;
      const double red = mix ? mix->redValue : 0, green = mix ? mix->greenValue : 0, blue = mix ? mix->blueValue : 0;
      const auto& grey = models.exposureGreyMLModel();
      exposure = predicted("grey exposure", [&] {
                   return grey.predictGreyExposure(red, green, blue, in.exposure, in.contrast);
                 }).value_or(in.exposure);
      contrast = predicted("grey contrast", [&] {
                   return grey.predictGreyContrast(red, green, blue, in.exposure, in.contrast);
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
  entries.push_back(realEntry("Exposure =  %.2f", exposure));
  entries.push_back(realEntry("Exposure2012 =  %.2f", exposure));
  entries.push_back(integerEntry("Contrast =  %d", 25));
  entries.push_back(integerEntry("Contrast2012 =  %d", contrast));
  entries.push_back(integerEntry("Saturation =  %d", saturation));
  entries.push_back(integerEntry("Vibrance =  %d", vibrance));
  entries.push_back(integerEntry("Whites2012 =  %d", whites));
  entries.push_back(integerEntry("Blacks2012 =  %d", blacks));
}

void appendPresenceEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop,
                           const LRDevelopSettingsOptions& options, const MLModelContext& models) {
  entries.push_back(integerEntry("Brightness =  %d", options.isRaw ? 50 : 0));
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
  entries.push_back(integerEntry("Shadows =  %d", shadows));
  entries.push_back(integerEntry("Shadows2012 =  %d", shadows));
  entries.push_back(integerEntry("Highlights2012 =  %d", highlights));
}

void appendEffectEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop) {
  entries.push_back(integerEntry("Texture =  %d", develop.effects.texture.value_or(0)));
  entries.push_back(integerEntry("Dehaze =  %d", develop.effects.dehaze.value_or(0)));
  entries.push_back(integerEntry("Clarity2012 =  %d", develop.effects.clarity.value_or(0)));
}

void appendVignetteEntries(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop) {
  if (develop.devignetting && develop.devignetting->isEnabled) {
    entries.push_back(integerEntry("VignetteAmount =  %d", develop.devignetting->amount.value_or(0)));
    entries.push_back(integerEntry("VignetteMidpoint =  %d", develop.devignetting->midpoint.value_or(50)));
  }
  if (develop.vignetting && develop.vignetting->isEnabled) {
    const auto& v = *develop.vignetting;
    entries.push_back(integerEntry("PostCropVignetteAmount =  %d", v.amount.value_or(0)));
    entries.push_back(integerEntry("PostCropVignetteMidpoint =  %d", v.midpoint.value_or(50)));
    entries.push_back(integerEntry("PostCropVignetteFeather =  %d", v.feather.value_or(50)));
    entries.push_back(integerEntry("PostCropVignetteRoundness =  %d", v.roundness.value_or(0)));
    entries.push_back(integerEntry("PostCropVignetteStyle =  %d", lightroomVignetteStyle(v.type)));
    if (v.highlights) entries.push_back(integerEntry("PostCropVignetteHighlightContrast =  %d", *v.highlights));
  }
}

// Split toning is Lightroom's for every generation; the midtones, the global wheel and the zones'
// luminance came with colour grading in Lightroom Classic 10.
void appendColorGradingEntries(std::vector<std::string>& entries,
                               const PhotoDevelopmentAdjustment::ColorGrading& grading, LRLibraryVersion target) {
  entries.push_back(integerEntry("SplitToningShadowHue =  %d", static_cast<double>(grading.shadows.hue)));
  entries.push_back(integerEntry("SplitToningShadowSaturation =  %d", static_cast<double>(grading.shadows.saturation)));
  entries.push_back(integerEntry("SplitToningHighlightHue =  %d", static_cast<double>(grading.highlights.hue)));
  entries.push_back(
      integerEntry("SplitToningHighlightSaturation =  %d", static_cast<double>(grading.highlights.saturation)));
  entries.push_back(integerEntry("SplitToningBalance =  %d", static_cast<double>(grading.balance)));
  if (target != LRLibraryVersion::v12 && target != LRLibraryVersion::v10) return;
  entries.push_back(integerEntry("ColorGradeBlending =  %d", static_cast<double>(grading.blending)));
  entries.push_back(integerEntry("ColorGradeShadowLum =  %d", static_cast<double>(grading.shadows.luminance)));
  entries.push_back(integerEntry("ColorGradeHighlightLum =  %d", static_cast<double>(grading.highlights.luminance)));
  entries.push_back(integerEntry("ColorGradeMidtoneHue =  %d", static_cast<double>(grading.midTones.hue)));
  entries.push_back(integerEntry("ColorGradeMidtoneSat =  %d", static_cast<double>(grading.midTones.saturation)));
  entries.push_back(integerEntry("ColorGradeMidtoneLum =  %d", static_cast<double>(grading.midTones.luminance)));
  entries.push_back(integerEntry("ColorGradeGlobalHue =  %d", static_cast<double>(grading.global.hue)));
  entries.push_back(integerEntry("ColorGradeGlobalSat =  %d", static_cast<double>(grading.global.saturation)));
  entries.push_back(integerEntry("ColorGradeGlobalLum =  %d", static_cast<double>(grading.global.luminance)));
}

// The eight hues of each mix the version has, by Lightroom's names (its aqua is the cyan channel).
void appendColorAdjustmentEntries(std::vector<std::string>& entries,
                                  const PhotoDevelopmentAdjustment::HSLChannelMixer& hsl) {
  const std::pair<const char*, const std::shared_ptr<ColorMix>*> mixes[] = {
      {"Hue", &hsl.hueColorMix}, {"Saturation", &hsl.saturationColorMix}, {"Luminance", &hsl.lightnessColorMix}};
  const std::pair<const char*, ColorMixColor> hues[] = {
      {"Red", ColorMixColor::red},       {"Orange", ColorMixColor::orange},  {"Yellow", ColorMixColor::yellow},
      {"Green", ColorMixColor::green},   {"Aqua", ColorMixColor::cyan},      {"Blue", ColorMixColor::blue},
      {"Purple", ColorMixColor::purple}, {"Magenta", ColorMixColor::magenta}};
  for (const auto& [component, mix] : mixes) {
    if (!*mix) continue;
    for (const auto& [name, color] : hues) {
      const auto pattern = std::string(component) + "Adjustment" + name + " =  %d";
      const double value = (*mix)->value(color);
      entries.push_back(integerEntry(pattern, std::isfinite(value) ? std::clamp(value, -100.0, 100.0) : 0));
    }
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
  // Every channel is written, as Lightroom does: the colour look holds a curve of its own, which
  // a reader would otherwise take for the photo's.
  for (const auto& [name, curve] : named) {
    entries.push_back(*curve ? lightroomCurveText(name, **curve) : std::string(name) + " = { 0,\n0,\n255,\n255 }");
  }
}

}  // namespace

LRCropConversion lightroomCropEntries(const std::optional<CropAdjustment>& crop,
                                      const std::optional<StraightenAdjustment>& straighten,
                                      std::optional<double> masterFileWidth, std::optional<double> masterFileHeight) {
  LRCropConversion result;
  auto& entries = result.entries;
  const auto angleEntry = [&](double degrees) { entries.push_back(realEntry("CropAngle =  %.6f", -degrees)); };
  // A crop derived from the rotation is the straighten's automatic crop, whatever rectangle the source
  // kept for it: it is written as Lightroom's own automatic crop below (none without a straighten).
  if (crop && crop->isEnabled && !crop->isSyntheticFromRotation) {
    result.fromEnabledCrop = true;
    double W = crop->originalSize.width, H = crop->originalSize.height;
    double x = crop->origin.x, y = crop->origin.y;
    double w = crop->newSize.width, h = crop->newSize.height;
    // A crop kept in fractions of the image (a sidecar's) is placed on the master's whole pixels: the
    // cropped size Lightroom records is in pixels, and an angle turns pixels, not fractions.
    if (usable(masterFileWidth) && usable(masterFileHeight) && W == 1 && H == 1) {
      const double sx = *masterFileWidth / W, sy = *masterFileHeight / H;
      x = std::round(x * sx), y = std::round(y * sy);
      w = std::round(w * sx), h = std::round(h * sy);
      W = *masterFileWidth, H = *masterFileHeight;
    }
    entries.push_back("CropConstrainAspectRatio = true");
    // A straighten turned off in the source leaves the crop upright, as every other writer reads it.
    if (straighten && straighten->isEnabled) {
      const double theta = straighten->rotation * std::numbers::pi / 180;
      const double s = std::sin(theta), c = std::cos(theta);
      // Move the origin into the bounding box of the turned image, then turn it. The reader moves it
      // back by whole pixels: the same whole pixels here, or the crop lands a pixel off.
      const double xt = x - (theta > 0 ? 0 : std::round(-H * s));
      const double yt = y - (theta > 0 ? std::round(W * s) : 0);
      const double X = c * xt - s * yt;
      const double Y = s * xt + c * yt;
      angleEntry(straighten->rotation);
      const double top = 1 - (h * c + Y) / H;
      const double bottom = 1 - (w * s + Y) / H;
      if (top > 0) entries.push_back(realEntry("CropTop =  %.6f", top));
      if (bottom < 1) entries.push_back(realEntry("CropBottom =  %.6f", bottom));
      entries.push_back(realEntry("CropRight =  %.6f", (c * w + X) / W));
      entries.push_back(realEntry("CropLeft =  %.6f", (X - s * h) / W));
      logLine(platform::LogLevel::debug, [&] {
        return "Crop origin translated to (" + fixed(xt, 3) + ", " + fixed(yt, 3) + "), rotated to (" + fixed(X, 3) +
               ", " + fixed(Y, 3) + ")";
      });
    } else {
      entries.push_back(realEntry("CropTop =  %.6f", 1 - (h + y) / H));
      entries.push_back(realEntry("CropBottom =  %.6f", 1 - y / H));
      entries.push_back(realEntry("CropRight =  %.6f", (w + x) / W));
      entries.push_back(realEntry("CropLeft =  %.6f", x / W));
    }
    result.croppedSize = core::CGSize{w, h};
    return result;
  }
  if (!straighten || !straighten->isEnabled) return result;

  entries.push_back("CropConstrainAspectRatio = true");
  angleEntry(straighten->rotation);
  // Without the master's size the largest inner rectangle is unknown: Lightroom keeps the angle and
  // computes its own crop when the image is opened.
  if (!usable(masterFileWidth) || !usable(masterFileHeight)) return result;
  const double W = *masterFileWidth, H = *masterFileHeight;
  const double theta = straighten->rotation * std::numbers::pi / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  double cw = 0, ch = 0;
  if (straighten->rotation < 0) {
    cw = floatCeiling(1 / (c / W - s / H));
    ch = floatCeiling(H * cw / W);
    const double left = ((s * ch + W - c * cw) * 0.5 - s * ch) / W;
    entries.push_back(realEntry("CropLeft =  %.6f", left));
    entries.push_back(realEntry("CropRight =  %.6f", 1 - left));
  } else {
    cw = floatCeiling(1 / (s / H + c / W));
    ch = floatCeiling(H * cw / W);
    const double left = (W - s * ch - c * cw) * 0.5 / W;
    const double f = c * ch / H;
    entries.push_back(realEntry("CropLeft =  %.6f", left));
    entries.push_back(realEntry("CropRight =  %.6f", 1 - left));
    entries.push_back(realEntry("CropTop =  %.6f", 1 - f));
    entries.push_back(realEntry("CropBottom =  %.6f", 1 - (1 - f)));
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
                                               const ImageAdjustmentStack* adjustments,
                                               std::optional<EXIF::EXIFOrientation> shownFile) {
  const auto flip = adjustments ? adjustments->flipAdjustment() : std::nullopt;
  const bool flipped = flip && flip->isEnabled && flip->isFlipped();
  // A turn alone would show a mirrored file (EXIF 2, 4, 5, 7) unmirrored.
  if (!flipped && shownFile && isMirrored(*shownFile) && (!versionRotation || isOwnTurn(*shownFile, *versionRotation)))
    return lrImageOrientation(*shownFile);
  const int degrees =
      versionRotation ? *versionRotation : (masterOrientation ? rotationDegrees(*masterOrientation) : 0);
  LRImageOrientation orientation = lrImageOrientationFromRotation(degrees).value_or(LRImageOrientation::AB);
  if (flipped) orientation = applyingFlip(orientation, flip->type);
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
          // An offset no model converts is carried as recorded: a 0 would put the photo back to
          // its white as shot.
          const double offset = wb.temperatureOffset().value_or(0);
          const double tint = wb.tint().value_or(0);
          result.temperature = offset;
          result.tint = tint;
          if (options.adjustDevelopSettingsUsingML) {
            const auto& model = models.whiteBalanceMLModel();
            result.temperature = predicted("RGB temperature", [&] {
                                   return model.predictRGBTemperature(offset, tint, exposure, saturation, vibrance);
                                 }).value_or(offset);
            result.tint = predicted("RGB tint", [&] {
                            return model.predictRGBTint(offset, tint, exposure, saturation, vibrance);
                          }).value_or(tint);
          }
          break;
        }
        case WBModel::TemperatureAndTint: {
          result.name = "Custom";
          const double temperature = *wb.temperature();
          const double tint = *wb.tint();
          const auto& model = models.whiteBalanceMLModel();
          // The identity models of a source without a trained family keep the neutral tint: it goes
          // onto Lightroom's scale as without models.
          const bool identity = dynamic_cast<const EyeWhiteBalanceMLModel*>(&model) != nullptr;
          if (options.adjustDevelopSettingsUsingML && !identity) {
            result.temperature = predicted("temperature", [&] {
                                   return model.predictTemperature(temperature, tint, exposure);
                                 }).value_or(temperature);
            // Without its model (a member missing, a failure) the tint still goes onto Lightroom's
            // scale: the neutral value written as is would be two thirds of the source's.
            result.tint = predicted("tint", [&] {
                            return model.predictTint(temperature, tint, exposure);
                          }).value_or(limitedTint(tint));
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
    entries.push_back(realEntry("CustomTemperature =  %.2f", result.temperature));
    entries.push_back(realEntry("CustomTint =  %.2f", result.tint));
    if (result.isCustom()) {
      entries.push_back(wholeEntry("Temperature =  %d", result.temperature));
      entries.push_back(wholeEntry("Tint =  %d", result.tint));
    }
  } else {
    entries.push_back(realEntry("CustomIncrementalTemperature =  %.2f", result.temperature));
    entries.push_back(realEntry("CustomIncrementalTint =  %.2f", result.tint));
    if (result.isCustom()) {
      entries.push_back(wholeEntry("IncrementalTemperature =  %d", result.temperature));
      entries.push_back(wholeEntry("IncrementalTint =  %d", result.tint));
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
    // Every channel the mix holds is asked: Capture One's cyan, magenta and yellow move the picture
    // as much as its red, green and blue (an RGB mix holds 0 in them).
    return models.grayMixMLModel().prediction(*mix, exposure, contrast);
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
  // A version writes about a hundred entries: room for them at once, not a growth step after step.
  std::vector<std::string> entries;
  entries.reserve(128);
  const auto develop = shownDevelopAdjustment(adjustments.developAdjustment());
  const bool transfer = options.shouldTransferDevelopSettings;

  // Crop.
  auto crop = lightroomCropEntries(adjustments.cropAdjustment(), adjustments.straightenAdjustment(),
                                   options.masterFileWidth, options.masterFileHeight);
  entries.insert(entries.end(), std::make_move_iterator(crop.entries.begin()),
                 std::make_move_iterator(crop.entries.end()));
  result.croppedSize = crop.croppedSize;
  bool hasAdjustments = crop.fromEnabledCrop;

  // Grey or colour look.
  // Photos' own black and white (a strength and a tone) touches no channel, and a Camera Raw sidecar's
  // holds no mix: Lightroom's of untouched channels stands for them.
  const bool greyLook = transfer && develop && develop->bwChannelMixer.isEnabled;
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
    if (develop->hslChannelMixer.isEnabled && develop->hslChannelMixer.hasValues()) {
      appendColorAdjustmentEntries(entries, develop->hslChannelMixer);
      hasAdjustments = true;
    }
    if (develop->colorGrading && develop->colorGrading->isEnabled && develop->colorGrading->hasValues()) {
      appendColorGradingEntries(entries, *develop->colorGrading, options.targetLibraryVersion);
      hasAdjustments = true;
    }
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
    // Lightroom's luminance noise reduction has an amount and no radius: a source that keeps its
    // strength as the radius (Photos, Capture One) gives that.
    const auto luminance = details.noiseReductionAmount ? details.noiseReductionAmount : details.noiseReductionRadius;
    if (luminance) {
      entries.push_back(integerEntry("LuminanceSmoothing =  %d", std::clamp(*luminance, 0.0, 100.0)));
      if (details.noiseReductionDetail)
        entries.push_back(integerEntry("LuminanceNoiseReductionDetail =  %d", *details.noiseReductionDetail));
      entries.push_back(
          integerEntry("LuminanceNoiseReductionContrast =  %d", details.noiseReductionContrast.value_or(0)));
      luminanceWritten = true;
    }
    if (details.colorNoiseReduction) {
      entries.push_back(integerEntry("ColorNoiseReduction =  %d", *details.colorNoiseReduction));
      if (details.colorNoiseReductionDetail)
        entries.push_back(integerEntry("ColorNoiseReductionDetail =  %d", *details.colorNoiseReductionDetail));
      if (details.colorNoiseReductionSmoothness)
        entries.push_back(integerEntry("ColorNoiseReductionSmoothness =  %d", *details.colorNoiseReductionSmoothness));
      colorWritten = true;
    }
    if (luminanceWritten || colorWritten) hasAdjustments = true;
  }

  // The source's own sharpening, on Lightroom's scales (amount 0 to 150, radius 0.5 to 3 pixels),
  // as the reader reads them back; the source application's defaults leave Lightroom's.
  bool sharpeningWritten = false;
  if (transfer && develop && develop->details.isEnabled && !develop->details.isDefaultSharpeningForApp &&
      develop->details.sharpening && *develop->details.sharpening > 0) {
    const auto& details = develop->details;
    entries.push_back(integerEntry("Sharpness =  %d", std::round(std::clamp(*details.sharpening, 0.0, 100.0) * 1.5)));
    if (details.sharpeningRadius && *details.sharpeningRadius > 0)
      entries.push_back(realEntry("SharpenRadius =  %.6f", std::clamp(*details.sharpeningRadius / 10, 0.5, 3.0)));
    if (details.sharpeningDetail)
      entries.push_back(
          integerEntry("SharpenDetail =  %d", std::round(std::clamp(*details.sharpeningDetail, 0.0, 100.0))));
    sharpeningWritten = hasAdjustments = true;
  }

  // Entries of the target generation, then the fixed ones.
  const auto target = options.targetLibraryVersion;
  if (target == LRLibraryVersion::v12 || target == LRLibraryVersion::v10) {
    entries.push_back("GrainSize = 25");
    // Lightroom's own default, which differs by kind: raw files are sharpened, rendered ones are not.
    // The whole raw set is written so the reader knows it for the default and reads no edit.
    if (!sharpeningWritten && options.isRaw) {
      entries.push_back("SharpenDetail = 25");
      entries.push_back("SharpenEdgeMasking = 0");
      entries.push_back("SharpenRadius = 1");
      entries.push_back("Sharpness = 40");
    } else if (!sharpeningWritten) {
      entries.push_back("Sharpness = 0");
    }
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

namespace {

// Eight bytes of `text` from `from` as one big-endian number, zeros past its end: two entries'
// numbers compare as their bytes do.
std::uint64_t orderWord(std::string_view text, std::size_t from) {
  std::uint64_t word = 0;
  if (from + 8 <= text.size()) {
    std::memcpy(&word, text.data() + from, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  for (std::size_t k = from; k < from + 8; ++k)
    word = (word << 8) | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0U);
  return word;
}

}  // namespace

std::string lightroomDevelopSettingsText(std::vector<std::string> entries) {
  // Views are sorted, not the entries: swapping a hundred strings per version cost more than
  // comparing them. Equal entries are equal texts, so the order is the same. Their first sixteen
  // bytes, taken once as two numbers, decide almost every comparison without a call to memcmp;
  // the whole texts decide where those are equal.
  struct Ordered {
    std::uint64_t head, next;
    std::string_view text;
  };
  std::vector<Ordered> sorted;
  sorted.reserve(entries.size());
  for (const auto& entry : entries) sorted.push_back({orderWord(entry, 0), orderWord(entry, 8), entry});
  std::sort(sorted.begin(), sorted.end(), [](const Ordered& a, const Ordered& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    return a.text < b.text;
  });
  std::size_t size = 10;
  for (const auto& entry : sorted) size += entry.text.size() + 2;
  std::string text;
  text.reserve(size);
  text += "s = { \n ";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) text += ",\n";
    text += sorted[i].text;
  }
  text += " \n}";
  return text;
}

}  // namespace tremoline::kit
