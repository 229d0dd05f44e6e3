/*
 * Turns a version's neutral adjustments into the numbers and delimited texts Capture One keeps for
 * a variant layer. variantLayerSettings reads the adjustment stack and fills one
 * VariantLayerSettings, calling the text writers for curves, levels, color corrections, color
 * balance, vignetting and crop. applyConversionModels works on that same object afterwards: it
 * replaces tone values with model predictions and then predicts the black-and-white channels from
 * the tone now held there, so it needs the settings already filled. White balance takes a separate
 * path through captureOneWhiteBalanceTexts, which chooses its source by file kind and falls back
 * to fixed or as-shot texts. captureOneConversionQuality grades the conversion and changes no
 * setting.
 */
#include "kit/captureone/tasks/captureone_develop_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/number_date_helpers.h"
#include "kit/adjustments/captureone_develop_losses.h"
#include "kit/adjustments/color_mix.h"
#include "kit/adjustments/number_text.h"
#include "kit/lightroom/creator/lightroom_conversion_quality.h"
#include "kit/metadata/raw/cct.h"
#include "kit/mlmodels/capture_one_white_point.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/dg_control_point.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace {

std::string sixDecimals(double value) { return core::formatted(value, 6); }

// Half away from zero at three decimals, as a decimal number rounds.
double roundedToThousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

// Absent and zero both count as "nothing to write", so callers can leave the setting at its
// default. A NaN compares unequal to 0 and therefore passes as a value.
bool nonZero(const std::optional<double>& value) { return value && *value != 0; }

// One colour range of the corrections: its mix colour, its extent e and the rest of its row.
struct CorrectionRange {
  ColorMixColor color;
  // The largest hue shift this range takes in either direction. It is also the divisor that maps
  // the shift onto ±30, so it must not be zero. The tail repeats the number with both signs;
  // change them together.
  double extent;
  // Begins with a comma because captureOneColorCorrections appends it directly to the lightness
  // value.
  const char* tail;
};

// In the row order Capture One keeps: magenta first, red last.
constexpr std::array<CorrectionRange, 8> kCorrectionRanges = {{
    {ColorMixColor::magenta, 10.9784049987793,
     ",255,0,182.239120483398,-10.9784049987793,10.9784049987793,-100,100,1,0,0,0,0"},
    {ColorMixColor::purple, 23.1330871582031,
     ",178.41828918457,0,255,-23.1330871582031,23.1330871582031,-100,100,1,0,0,0,0"},
    {ColorMixColor::blue, 30.5550689697266,
     ",0,54.1251792907715,255,-30.5550689697266,30.5550689697266,-100,100,1,0,0,0,0"},
    {ColorMixColor::cyan, 15.8070030212402,
     ",0,255,254.466995239258,-15.8070030212402,15.8070030212402,-100,100,1,0,0,0,0"},
    {ColorMixColor::green, 44.8886070251465,
     ",7.85882949829102,255,0,-44.8886070251465,44.8886070251465,-100,100,1,0,0,0,0"},
    {ColorMixColor::yellow, 17.7327136993408,
     ",255,231.631301879883,0,-17.7327136993408,17.7327136993408,-100,100,1,0,0,0,0"},
    {ColorMixColor::orange, 15.7212562561035,
     ",255,85.0831527709961,0,-15.7212562561035,15.7212562561035,-100,100,1,0,0,0,0"},
    {ColorMixColor::red, 17.0718269348145,
     ",255,0,58.6557846069336,-17.0718269348145,17.0718269348145,-100,100,1,0,0,0,0"},
}};

// A missing mix counts as inactive, so the pointer may be null.
bool activeMix(const std::shared_ptr<ColorMix>& mix) { return mix && mix->isActive; }

// The list form of a curve in log lines: "[ControlPoint[...], ...]".
std::string curveDescription(const Curve& curve) {
  std::string text = "[";
  for (std::size_t i = 0; i < curve.size(); ++i) {
    if (i > 0) text += ", ";
    // Curve points are pointers and may be null; the log text shows such a point as "nil" instead
    // of dereferencing it.
    text += curve[i] ? curve[i]->description() : "nil";
  }
  return text + "]";
}

}  // namespace

// Joins the points kept by captureOneCurvePoints with semicolons. Fewer than two points cannot
// span a curve, so that case, an empty curve included, is logged and answered with the straight
// line from 0,0 to 1,1.
std::string asCaptureOneString(const Curve& curve) {
  const auto retained = captureOneCurvePoints(curve);
  std::string text;
  for (const auto& pointText : retained) text += (text.empty() ? "" : ";") + pointText;
  if (retained.size() >= 2) return text;
  TREMOLINE_KIT_LOG(platform::LogLevel::severe, "The C1 optimization of Curve:" + curveDescription(curve) +
                                                    " resulted in 1 point only:" + text + ". Replaced by default.");
  return "0.000,0.000;1.000,1.000";
}

// Converts a color wheel to three channel factors by the usual HSV-to-RGB scheme. Without
// saturation there is no text, even if the lightness is set. Hue 120, saturation 100 and lightness
// 100 give v = 1.33, s = 0.3 and p = t = 0.931, hence "0.931000;1.330000;0.931000".
std::optional<std::string> captureOneColorBalanceString(int hue, int saturation, int lightness) {
  if (saturation <= 0) return std::nullopt;
  const int shifted = lightness + 100;
  // An exponential scale: lightness -100 gives 0.75 and 100 gives 1.33. The middle is not exactly
  // 1, since lightness 0 yields exp(0.28643 - 0.28768), which is about 0.99875 and is written as
  // 0.999.
  const double v = std::exp((static_cast<double>(shifted) / 200.0) * 0.5728610146854434 - 0.2876820724517809);
  // Full saturation lowers the weakest channel by 30 % of v, not to zero as in plain HSV.
  const double s = saturation * 0.3 / 100.0;
  double h = static_cast<double>(hue);
  // 360 is the same hue as 0. Without this the sector would be 6 and fall into the default branch,
  // which belongs to the hues from 300 up to 360.
  if (h >= 360.0) h = 0.0;
  const double sector = std::floor(h / 60.0);
  const double f = h / 60.0 - sector;
  // Within a sector one channel stays at v and one at p, while the third moves between them: q
  // falls from v to p as f grows, t rises from p to v. Neighbouring sectors therefore meet without
  // a jump.
  const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  double r = v, g = v, b = v;
  switch (static_cast<int>(sector)) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  // Rounded to three decimals first and printed with six, so the last three digits are zeros:
  // 1.2344 becomes "1.234000".
  return sixDecimals(roundedToThousandths(r)) + ";" + sixDecimals(roundedToThousandths(g)) + ";" +
         sixDecimals(roundedToThousandths(b));
}

std::string captureOneLevelsString(const std::array<double, 4>& values) {
  return sixDecimals(values[0]) + ";" + sixDecimals(values[1]) + ";" + sixDecimals(values[2]) + ";" +
         sixDecimals(values[3]);
}

// Transposes the levels: the source groups values by channel, while each resulting text holds one
// kind of value for the four channels.
CaptureOneLevelsTexts captureOneLevels(const LevelsDevelopmentAdjustment& levels) {
  // This order fixes the position of each channel within the texts: red, green, blue, then
  // luminance.
  const std::array<const LevelsDevelopmentAdjustment::Channel*, 4> channels = {
      &levels.redChannel, &levels.greenChannel, &levels.blueChannel, &levels.luminanceChannel};
  std::array<double, 4> shadow{}, highlight{}, targetShadow{}, targetHighlight{}, midtone{};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const auto& c = *channels[i];
    shadow[i] = c.low.src, highlight[i] = c.high.src;
    targetShadow[i] = c.low.dest, targetHighlight[i] = c.high.dest;
    // Capture One keeps the midtone relative to the input range: -1 at black, 0 halfway, 1 at white.
    // A channel without a range has its midtone halfway.
    const double range = c.high.src - c.low.src;
    // With an input range of 0.2 to 0.8 and a midtone at 0.35 this is 2 * 0.15 / 0.6 - 1 = -0.5.
    // An empty range divides by zero, which for doubles gives an infinity or NaN that the next
    // line replaces by 0.
    const double relative = 2 * (c.mid.src - c.low.src) / range - 1;
    midtone[i] = range != 0 && std::isfinite(relative) ? relative : 0.0;
  }
  // The texts are assigned by position, so this order must stay in step with the fields of
  // CaptureOneLevelsTexts.
  return {captureOneLevelsString(shadow), captureOneLevelsString(highlight), captureOneLevelsString(targetShadow),
          captureOneLevelsString(targetHighlight), captureOneLevelsString(midtone)};
}

// Writes one row per entry of kCorrectionRanges, each ended by a semicolon, and a closing row. Any
// of the three mixes may be null and then counts as 0 for each color.
std::string captureOneColorCorrections(const std::shared_ptr<ColorMix>& hue,
                                       const std::shared_ptr<ColorMix>& saturation,
                                       const std::shared_ptr<ColorMix>& lightness) {
  using adjustments_detail::shortest;
  const auto valueOf = [](const std::shared_ptr<ColorMix>& mix, ColorMixColor color) {
    return mix ? mix->value(color) : 0.0;
  };
  std::string text;
  for (const auto& range : kCorrectionRanges) {
    // The shift is limited to the range's own extent and then scaled so that the extent becomes
    // 30. For green, with an extent of about 44.89, a hue of 60 is held at 44.89 and written as
    // 30.
    const double h = std::clamp(valueOf(hue, range.color), -range.extent, range.extent) * 30 / range.extent;
    // Saturation ±100 is mapped onto ±80 and lightness ±100 onto ±5, with larger values held at
    // those ends: 50 becomes 40 for saturation and 2.5 for lightness.
    const double s = std::clamp(valueOf(saturation, range.color) * 80 / 100, -80.0, 80.0);
    const double l = std::clamp(valueOf(lightness, range.color) * 5 / 100, -5.0, 5.0);
    text += "1,1,1," + shortest(h) + "," + shortest(s) + "," + shortest(l) + range.tail + ";";
  }
  // The closing row starts with 0 where the color rows start with 1, and it takes no value from
  // the mixes.
  return text + "0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
}

// An amount of 50 becomes 2 stops and is written as "2.000000|1|1|0"; amounts beyond ±100 are held
// at ±4 stops.
std::string captureOneVignettingString(double amount) {
  // Capture One keeps the amount in stops, four either way for the whole neutral range; the reader
  // takes a stop as 25 %. Capture One has no midpoint: the amount is kept as it is.
  const float v = static_cast<float>(std::clamp(amount / 25, -4.0, 4.0));
  return platform::formatText("%.6f|%d|%d|%d", {static_cast<double>(v), 1, 1, 0});
}

std::string captureOneWhiteBalanceString(double first, double second, double third) {
  return sixDecimals(roundedToThousandths(first)) + ";" + sixDecimals(roundedToThousandths(second)) + ";" +
         sixDecimals(roundedToThousandths(third));
}

// Scales the color so that its Y becomes 1, which is why the middle number is fixed: 0.48, 0.5,
// 0.4 gives "0.960000;1.000000;0.800000". A Y of zero cannot be scaled, and it or a non-finite
// component yields no text.
std::optional<std::string> captureOneWhiteBalanceFromXYZ(double x, double y, double z) {
  if (y == 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
  return captureOneWhiteBalanceString(x / y, 1.0, z / y);
}

namespace {

const char* caseName(EXIF::CameraMake make) {
  switch (make) {
    case EXIF::CameraMake::Unknown:
      return "Unknown";
    case EXIF::CameraMake::Other:
      return "Other";
    case EXIF::CameraMake::Sony:
      return "Sony";
    case EXIF::CameraMake::Canon:
      return "Canon";
    case EXIF::CameraMake::Nikon:
      return "Nikon";
    case EXIF::CameraMake::Leica:
      return "Leica";
    case EXIF::CameraMake::Panasonic:
      return "Panasonic";
    case EXIF::CameraMake::Olympus:
      return "Olympus";
    case EXIF::CameraMake::Pentax:
      return "Pentax";
    case EXIF::CameraMake::Sigma:
      return "Sigma";
    case EXIF::CameraMake::DJI:
      return "DJI";
    case EXIF::CameraMake::Fuji:
      return "Fuji";
    case EXIF::CameraMake::Ricoh:
      return "Ricoh";
  }
  // Reached if the value matches none of the enumerators. With no default label in the switch,
  // compilers can warn when a newly added make has no case.
  return "Unknown";
}

std::string optionalText(const std::optional<std::string>& text) {
  return text ? "Optional(\"" + *text + "\")" : "nil";
}

// Passes a missing color on as a missing text, so callers need not test the prediction themselves.
std::optional<std::string> textOf(const std::optional<core::XYZColor>& xyz) {
  if (!xyz) return std::nullopt;
  return captureOneWhiteBalanceFromXYZ(xyz->X(), xyz->Y(), xyz->Z());
}

// The white of a temperature and a tint given on the usual ±150 scale.
std::optional<std::string> planckianText(double temperature, double tint) {
  // The tint changes sign and scale on the way: 150 is passed on as -0.05 and -150 as 0.05.
  const auto xyz = CCT::planckianXYZ(temperature, tint / -3000.0);
  return xyz ? captureOneWhiteBalanceFromXYZ(xyz->X(), xyz->Y(), xyz->Z()) : std::nullopt;
}

// A JPEG's edited white: an increment through the pair's model, an absolute temperature through
// the shared white point. No text when neither applies.
std::optional<std::optional<std::string>> jpegWhite(const PhotoDevelopmentAdjustment::WB& wb,
                                                    const CaptureOneWhiteBalanceModels& models) {
  using adjustments_detail::shortest;
  // The offset is tried before the absolute temperature, so a white balance that carries both is
  // treated as an increment.
  const auto offset = wb.temperatureOffset();
  if (wb.hasTemperatureTintOffset() && offset && wb.tint()) {
    const double Tinc = *offset, tinc = *wb.tint();
    TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                      "Computing JPEG XY from Tinc=" + shortest(Tinc) + "K and tinc=" + shortest(tinc));
    // Both stay empty when the pair has no model, and the return below then puts 1 in their place,
    // giving equal factors for the three components.
    std::optional<double> x, z;
    if (models.whiteBalance) {
      try {
        x = models.whiteBalance->predictIncrementalTristimulusX(Tinc, tinc, models.exposure);
        z = models.whiteBalance->predictIncrementalTristimulusZ(Tinc, tinc, models.exposure);
      } catch (const std::exception&) {
        TREMOLINE_KIT_LOG(platform::LogLevel::error, "Cannot X and Z WB tristimulus from incremental temp=" +
                                                         shortest(Tinc) + " and tint=" + shortest(tinc));
        return std::optional<std::string>(kCaptureOneNeutralWhiteBalance);
      }
    }
    // The result is wrapped once more: a non-finite prediction gives an outer optional that is set
    // around an empty inner one. The caller tells this apart from "neither applies" and keeps its
    // neutral texts, adjustment included.
    return captureOneWhiteBalanceFromXYZ(x.value_or(1), 1, z.value_or(1));
  }
  if (wb.isCustomized() && wb.temperature() && wb.tint()) {
    const double T = *wb.temperature(), t = *wb.tint();
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "Computing JPEG XY from T=" + shortest(T) + "K and t=" + shortest(t));
    // Both the X and the Z model are needed; with one missing, the edited white is written as the
    // neutral text instead of being half predicted.
    if (!models.whitePoint || !models.whitePoint->xModel().isAvailable() || !models.whitePoint->zModel().isAvailable())
      return std::optional<std::string>(kCaptureOneNeutralWhiteBalance);
    // Named, not bound: the log's lambda captures them, which clang before 16 refuses for bindings.
    const auto inputs = CaptureOneWhitePointModels::modelInputs(T, t);
    // The model inputs are taken apart here just for the error message below; the prediction
    // itself receives T and t.
    const auto tempInput = std::get<0>(inputs);
    const auto tintInput = std::get<1>(inputs);
    try {
      const auto white = models.whitePoint->whitePoint(T, t);
      // A prediction without a result is handled like a failed one and gives the neutral text.
      if (!white) return std::optional<std::string>(kCaptureOneNeutralWhiteBalance);
      return captureOneWhiteBalanceFromXYZ(white->X, 1, white->Z);
    } catch (const std::exception&) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "Cannot X and Z WB tristimulus from incremental temp=" +
                                                       shortest(tempInput) + " and tint=" + shortest(tintInput));
      return std::optional<std::string>(kCaptureOneNeutralWhiteBalance);
    }
  }
  return std::nullopt;
}

}  // namespace

// Expects settings already filled by variantLayerSettings, whose toneIsAbsent decides whether the
// tone models are asked. Exceptions from either prediction step are logged and not passed on, and
// a failure in the tone step does not stop the black-and-white step.
void applyConversionModels(VariantLayerSettings& settings, const std::optional<PhotoDevelopmentAdjustment>& adjustment,
                           const MLModelContext& models, bool transferDevelopSettings) {
  // With no tone edit the models are skipped, so an untouched photo keeps its zeros instead of
  // receiving a predicted correction.
  if (!settings.toneIsAbsent) {
    try {
      // Both predictions are fetched before the first setting is written. If either throws, the
      // directly converted tone values remain complete rather than mixed with predicted ones.
      const auto tone = models.exposureMLModel().allPredictions(adjustment);
      const auto range = models.dynamicRangeMLModel().allPredictions(adjustment);
      // The predicted exposure is Capture One's own and is kept as it is.
      settings.exposure = tone.exposure;
      // Halved like the contrast in variantLayerSettings: a predicted 60 is stored as 30.
      settings.contrast = tone.contrast * 50 / 100;
      settings.saturation = std::clamp(tone.saturation, -100.0, 100.0);
      settings.highlightRecovery = std::clamp(range.highlights, -100.0, 100.0);
      settings.shadowRecovery = std::clamp(range.shadows, -100.0, 100.0);
      settings.whiteRecovery = std::clamp(range.whites, -100.0, 100.0);
      settings.blackRecovery = std::clamp(range.blacks, -100.0, 100.0);
    } catch (const std::exception&) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "failed to apply ML models");
    }
  }
  // Black and white needs a source mix to predict from; without one the channels stay as
  // variantLayerSettings left them.
  if (!transferDevelopSettings || !adjustment || !adjustment->bwChannelMixer.bwColorMix) return;
  const auto& mix = *adjustment->bwChannelMixer.bwColorMix;
  try {
    // Exposure and contrast are read from the settings, so this step must follow the tone step to
    // see its predictions. Arguments go by position, with yellow before magenta. Eight colors go
    // in and six come out, so orange and purple have an effect here that the direct copy in
    // variantLayerSettings cannot give them.
    const auto predicted = models.grayMixMLModel().prediction(
        mix.redValue, mix.greenValue, mix.blueValue, mix.cyanValue, mix.yellowValue, mix.magentaValue, mix.orangeValue,
        mix.purpleValue, settings.exposure, settings.contrast);
    // Without a prediction the directly copied channel values stay in place.
    if (!predicted) return;
    const auto clamped = [](double value) { return std::clamp(value, -100.0, 100.0); };
    settings.bwRed = clamped(predicted->redValue);
    settings.bwGreen = clamped(predicted->greenValue);
    settings.bwBlue = clamped(predicted->blueValue);
    settings.bwCyan = clamped(predicted->cyanValue);
    settings.bwMagenta = clamped(predicted->magentaValue);
    settings.bwYellow = clamped(predicted->yellowValue);
  } catch (const std::exception&) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "failed to apply ML model for BW mix");
  }
}

// Returns the as-shot text, the adjustment text and the combined text, in that order. An empty
// adjustment means there is no edit to write. The branches go from the most specific source to the
// least: preview, the source's own multipliers, non-raw files, then TIFF and other raw-like files,
// so their order matters.
CaptureOneWhiteBalanceTexts captureOneWhiteBalanceTexts(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                                        bool transferDevelopSettings, bool rawLike, bool isTIFF,
                                                        bool isPreview, const std::optional<std::string>& asShot,
                                                        const CaptureOneWhiteBalanceModels& models) {
  const std::string neutral = kCaptureOneNeutralWhiteBalance;
  // A preview gets the neutral white whatever the develop settings hold.
  if (isPreview) return {neutral, std::nullopt, neutral};
  const auto* wb = develop ? &develop->color.wb : nullptr;
  // A Capture One source's own multipliers are written as they are.
  if (const auto own = wb && transferDevelopSettings ? captureOneOwnMultipliers(*wb, rawLike) : std::nullopt) {
    const auto text = captureOneWhiteBalanceString((*own)[0], (*own)[1], (*own)[2]);
    return {rawLike ? asShot.value_or(kCaptureOneFallbackAsShotWhiteBalance) : neutral, text, text};
  }
  // Files that are not raw-like have no as-shot white of their own here: the given asShot is
  // ignored and the neutral text stands in for it.
  if (!rawLike) {
    CaptureOneWhiteBalanceTexts texts{neutral, neutral, neutral};
    if (!transferDevelopSettings || !wb) {
      texts.adjustment.reset();
      return texts;
    }
    const auto white = jpegWhite(*wb, models);
    // An empty outer optional means no white balance edit, so the adjustment goes while the
    // combined text stays neutral. If the outer is set but the inner is empty, neither branch runs
    // and all three texts remain neutral.
    if (!white) {
      texts.adjustment.reset();
    } else if (*white) {
      texts.adjustment = texts.combined = **white;
    }
    return texts;
  }
  const std::string shot = asShot.value_or(kCaptureOneFallbackAsShotWhiteBalance);
  // With no edit to transfer, the combined white is simply the as-shot one.
  if (!transferDevelopSettings || !wb || wb->isAsShot()) return {shot, std::nullopt, shot};
  // Reached for a TIFF that counts as raw-like; others have left in the branch above. Its white is
  // computed from temperature and tint without a model, and the fixed fallback text is used when
  // either is missing or no color results.
  if (isTIFF) {
    std::optional<std::string> white;
    if (wb->temperature() && wb->tint()) white = planckianText(*wb->temperature(), *wb->tint());
    const std::string text = white.value_or(kCaptureOneFallbackAsShotWhiteBalance);
    return {shot, text, text};
  }
  // A raw file's white: the pair's prediction, mapped through the camera's matrix when the file
  // gives one; none without a model.
  if (!models.whiteBalance) return {shot, std::nullopt, std::nullopt};
  try {
    std::optional<std::string> white;
    // The camera-corrected prediction has priority, and the plain one is asked for when the first
    // gives nothing. If both give nothing, the adjustment and the combined text are both empty.
    if (const auto corrected =
            models.whiteBalance->allXYZCameraCorrectedPredictions(develop, models.cameraMake, models.masterPath)) {
      TREMOLINE_KIT_LOG(platform::LogLevel::debug, std::string("Made CamCorrected prediction with make=") +
                                                       caseName(models.cameraMake) + " for version with master " +
                                                       optionalText(models.masterFileName));
      white = textOf(corrected);
    } else if (const auto plain = models.whiteBalance->allXYZPredictions(develop, models.cameraMake)) {
      TREMOLINE_KIT_LOG(platform::LogLevel::debug, std::string("Made fallback prediction with make=") +
                                                       caseName(models.cameraMake) + " for version " +
                                                       optionalText(models.versionName));
      white = textOf(plain);
    }
    return {shot, white, white};
  } catch (const std::exception&) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "Cannot compute X and Z WB tristimulus");
    std::optional<std::string> white;
    // After a failed prediction the temperature and tint are converted directly. Unlike the TIFF
    // branch, the last resort here is the photo's as-shot text.
    if (wb->temperature() && wb->tint()) white = planckianText(*wb->temperature(), *wb->tint());
    const std::string text = white.value_or(shot);
    return {shot, text, text};
  }
}

// Returns "centre x;centre y;width;height" in pixels of the master, or nothing for a disabled or
// empty crop. A crop in fractions, 0.5 by 0.5 at 0.25, 0.25 of a 1 by 1 original, on a 6000 by
// 4000 master gives a centre of 3000, 2000 and a size of 3000 by 2000.
std::optional<std::string> captureOneCropString(const CropAdjustment& crop, const core::CGSize& masterSize,
                                                std::optional<double> straightenDegrees, bool sidesTurned) {
  if (!crop.isEnabled || crop.newSize.width <= 0 || crop.newSize.height <= 0) return std::nullopt;
  // An unknown master side arrives as 0; the crop's original size then takes its place and the
  // scale becomes 1.
  const double W = masterSize.width > 0 ? masterSize.width : crop.originalSize.width;
  const double H = masterSize.height > 0 ? masterSize.height : crop.originalSize.height;
  // A crop kept in fractions of the image (or of another size of it) lands on the master's pixels.
  const double sx = crop.originalSize.width > 0 ? W / crop.originalSize.width : 1.0;
  const double sy = crop.originalSize.height > 0 ? H / crop.originalSize.height : 1.0;
  double width = crop.newSize.width * sx;
  double height = crop.newSize.height * sy;
  double centreX = crop.origin.x * sx + width / 2;
  double centreY = crop.origin.y * sy + height / 2;
  // Without a usable angle the centre computed above stands; a non-finite angle would otherwise
  // spoil both coordinates.
  if (straightenDegrees && *straightenDegrees != 0 && std::isfinite(*straightenDegrees)) {
    // The neutral rectangle lies in the bounding box of the turned master, its origin at the lower
    // left; Capture One keeps its centre on the master itself. The reader's way, turned round: out
    // of the bounding box, turned back onto the master, from the lower-left corner to the centre.
    const double theta = *straightenDegrees * M_PI / 180.0;
    double qx = crop.origin.x * sx, qy = crop.origin.y * sy;
    // Turning pushes the master's corner away from the box's origin, upwards for a positive angle
    // and to the right for a negative one. The offset is in whole pixels: a 6000 by 4000 master
    // takes 105 off y at 1 degree and 70 off x at -1 degree.
    if (theta > 0) {
      qy -= std::round(W * std::sin(theta));
    } else {
      qx -= std::round(-H * std::sin(theta));
    }
    const double px = qx * std::cos(theta) - qy * std::sin(theta);
    const double py = qx * std::sin(theta) + qy * std::cos(theta);
    // From the lower-left corner the way goes up the turned height of the crop, then half a width
    // right and half a height down along the master's own axes.
    centreX = px - height * std::sin(theta) + width / 2;
    centreY = py + height * std::cos(theta) - height / 2;
  }
  // Must come last, because the centre is computed from the unswapped sides. The centre itself
  // does not change.
  if (sidesTurned) std::swap(width, height);
  return sixDecimals(centreX) + ";" + sixDecimals(centreY) + ";" + sixDecimals(width) + ";" + sixDecimals(height);
}

AdjustmentConversionQuality captureOneConversionQuality(const CatalogType& source, const ImageAdjustmentStack& stack,
                                                        ImageType masterType) {
  using Q = AdjustmentConversionQuality;
  // Compared first, so a Capture One source keeps the top grade without its losses being looked
  // at.
  if (source.rawValue() == CatalogType::captureOne().rawValue()) return Q::original;
  // A reported loss settles the grade here. Past this point a general grade of withLosses is
  // raised to approximate, and other grades go through unchanged.
  if (!captureOneDevelopLosses(stack, masterType).empty()) return Q::withLosses;
  // What the grade counts as lost (sharpening, a black-and-white mix) the writer converts.
  const auto grade = gradedConversionQuality(stack);
  return grade == Q::withLosses ? Q::approximate : grade;
}

// Straightening, flip and crop are taken over even when transferDevelopSettings is false; tone,
// color and detail need it to be true. A missing stack or develop adjustment leaves the remaining
// settings at their defaults.
VariantLayerSettings variantLayerSettings(const VersionDefinition& version, bool transferDevelopSettings) {
  VariantLayerSettings settings;
  const auto stack = version.adjustments();
  if (!stack) return settings;
  // Has to precede the crop, which reads settings.straightenAngle to place its centre.
  if (const auto straighten = stack->straightenAdjustment(); straighten && straighten->isEnabled) {
    if (std::isfinite(straighten->rotation) && straighten->rotation != 0)
      settings.straightenAngle = straighten->rotation;
  }
  if (const auto flip = stack->flipAdjustment(); flip && flip->isEnabled && flip->isFlipped())
    settings.flip = flip->type;
  // The quarter turns are brought into 0 to 3 even for negative rotations: -90 gives -1 and then
  // 3, which is odd, so the sides swap; 180 gives 2 and leaves them.
  if (const auto crop = stack->cropAdjustment(); crop && crop->isEnabled && !crop->isSyntheticFromRotation) {
    // Capture One keeps the crop's sides in the turned picture: an odd number of quarter turns swaps them.
    const int turns = ((version.rotation().value_or(0) / 90) % 4 + 4) % 4;
    const core::CGSize master{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)};
    settings.crop = captureOneCropString(*crop, master, settings.straightenAngle, turns % 2 == 1);
  }
  if (!transferDevelopSettings) return settings;
  const auto develop = stack->developAdjustment();
  if (!develop) return settings;

  const auto& light = develop->light;
  // Held at the ends of Capture One's sliders; the run names a value beyond them.
  const auto hundred = [](const std::optional<double>& value) { return std::clamp(value.value_or(0), -100.0, 100.0); };
  if (light.isEnabled) {
    // Absent values count as 0. Exposure has its own limit in stops, while brightness and contrast
    // are halved and not clamped: 60 becomes 30.
    settings.exposure = std::clamp(light.exposure.value_or(0), -kCaptureOneExposureStops, kCaptureOneExposureStops);
    settings.brightness = light.brightness.value_or(0) / 2;
    settings.contrast = light.contrast.value_or(0) / 2;
    settings.highlightRecovery = hundred(light.highlights);
    settings.shadowRecovery = hundred(light.shadows);
    settings.whiteRecovery = hundred(light.whites);
    settings.blackRecovery = hundred(light.blacks);
  }
  if (develop->color.isEnabled) settings.saturation = hundred(develop->color.saturation);
  // Computed once light and saturation are both in place, since it compares the converted values.
  // applyConversionModels relies on it to leave an unedited tone alone.
  settings.toneIsAbsent = settings.exposure == 0 && settings.brightness == 0 && settings.contrast == 0 &&
                          settings.saturation == 0 && settings.highlightRecovery == 0 && settings.shadowRecovery == 0 &&
                          settings.whiteRecovery == 0 && settings.blackRecovery == 0;

  if (develop->effects.isEnabled && nonZero(develop->effects.clarity)) settings.clarity = develop->effects.clarity;
  // Dehaze is a tool of its own, whatever the effects group says: Luminar's reader leaves the group
  // off for a landscape dehaze without a clarity.
  if (nonZero(develop->effects.dehaze)) settings.dehaze = develop->effects.dehaze;
  // A definition is an edit whatever the structure group says: Aperture's reader leaves the group as
  // it was when its enhance operation gives one.
  if (nonZero(develop->structure.definition)) settings.clarityStructure = develop->structure.definition;

  const auto& details = develop->details;
  // Sharpening marked as the app's default is not written. Otherwise an amount of 50 becomes 500,
  // a detail of 50 a threshold of 6, and a radius of 30 becomes 2.5; a radius of 0 gives 0.2, the
  // lowest value for non-negative input.
  if (details.isEnabled && !details.isDefaultSharpeningForApp) {
    // The reader's scales, turned round.
    if (details.sharpening) settings.sharpeningAmount = *details.sharpening * 10;
    if (details.sharpeningDetail) settings.sharpeningThreshold = *details.sharpeningDetail * 12 / 100;
    if (details.sharpeningRadius) settings.sharpeningRadius = *details.sharpeningRadius * 2.3 / 30 + 0.2;
  }
  if (details.isEnabled) {
    // Capture One's luminance noise reduction is read back as the neutral radius; a source that
    // keeps an amount instead (Lightroom's luminance smoothing) gives that.
    const auto luminance =
        nonZero(details.noiseReductionRadius) ? details.noiseReductionRadius : details.noiseReductionAmount;
    // The radius wins when it is set and not zero, otherwise the amount counts. Negative values
    // are held at 0.
    if (nonZero(luminance)) settings.noiseReduction = std::clamp(*luminance, 0.0, 100.0);
    // Tested for presence and not for zero, so an explicit 0 is written, unlike the luminance
    // value above.
    if (details.noiseReductionDetail) settings.noiseDetails = std::clamp(*details.noiseReductionDetail, 0.0, 100.0);
  }

  // A black and white is one with or without a mix of its own: a Camera Raw sidecar's carries none.
  const auto& bw = develop->bwChannelMixer;
  settings.blackAndWhiteEnabled = bw.isEnabled;
  // Copies the six channels directly; applyConversionModels may later replace them with predicted
  // ones.
  if (bw.isEnabled && bw.bwColorMix) {
    settings.bwRed = bw.bwColorMix->redValue;
    settings.bwGreen = bw.bwColorMix->greenValue;
    settings.bwBlue = bw.bwColorMix->blueValue;
    settings.bwCyan = bw.bwColorMix->cyanValue;
    settings.bwMagenta = bw.bwColorMix->magentaValue;
    settings.bwYellow = bw.bwColorMix->yellowValue;
  }
  // Photos' own black and white (a strength, a tone and more) has no Capture One mix: the photo stays black
  // and white, its channels untouched (its own values are reported lost).
  if (bw.isEnabled && !bw.bwColorMix && bw.applePhotoColorMix) {
    settings.bwRed = settings.bwGreen = settings.bwBlue = 0.0;
    settings.bwCyan = settings.bwMagenta = settings.bwYellow = 0.0;
  }

  const auto& curves = develop->curves;
  // One custom curve is enough to write all five. Those that are missing or empty get the straight
  // line, so each channel has a valid text once hasCurves is set.
  if (curves.isEnabled && curves.hasCustomCurves()) {
    const auto text = [](const std::optional<Curve>& curve) -> std::optional<std::string> {
      if (!curve || curve->empty()) return std::string("0.000,0.000;1.000,1.000");
      return asCaptureOneString(*curve);
    };
    settings.rgbCurve = text(curves.rgbCurve);
    settings.redCurve = text(curves.redCurve);
    settings.greenCurve = text(curves.greenCurve);
    settings.blueCurve = text(curves.blueCurve);
    settings.lumaCurve = text(curves.lumaCurve);
    settings.hasCurves = true;
  }

  const auto& hsl = develop->hslChannelMixer;
  if (hsl.isEnabled &&
      (activeMix(hsl.hueColorMix) || activeMix(hsl.saturationColorMix) || activeMix(hsl.lightnessColorMix))) {
    settings.colorCorrections =
        captureOneColorCorrections(hsl.hueColorMix, hsl.saturationColorMix, hsl.lightnessColorMix);
  }
  // Capture One's own levels read back disabled, yet they are live in every layer that has them.
  if (develop->levels && (develop->levels->isEnabled || develop->levels->model == CatalogType::captureOne())) {
    // Each text covers the four channels, so the five settings belong together and are taken from
    // a single conversion.
    const auto texts = captureOneLevels(*develop->levels);
    settings.levelsShadow = texts.shadow;
    settings.levelsHighlight = texts.highlight;
    settings.levelsTargetShadow = texts.targetShadow;
    settings.levelsTargetHighlight = texts.targetHighlight;
    settings.midtone = texts.midtone;
  }
  if (develop->vignetting && develop->vignetting->isEnabled && nonZero(develop->vignetting->amount))
    settings.vignetting = captureOneVignettingString(*develop->vignetting->amount);

  if (develop->colorGrading && develop->colorGrading->isEnabled) {
    const auto& grading = *develop->colorGrading;
    // The casts drop the fraction before the wheel is converted, so a saturation of 0.9 becomes 0
    // and the wheel yields no text.
    const auto balance = [](const HSLCorrection& wheel) {
      return captureOneColorBalanceString(static_cast<int>(wheel.hue), static_cast<int>(wheel.saturation),
                                          static_cast<int>(wheel.luminance));
    };
    settings.colorBalance = balance(grading.global);
    settings.colorBalanceShadow = balance(grading.shadows);
    settings.colorBalanceMidtone = balance(grading.midTones);
    settings.colorBalanceHighlight = balance(grading.highlights);
    // True as soon as one wheel has a text. Grading that is enabled but has no saturation in any
    // wheel counts as no color balance.
    settings.hasColorBalance = settings.colorBalance || settings.colorBalanceShadow || settings.colorBalanceMidtone ||
                               settings.colorBalanceHighlight;
  }
  return settings;
}

}  // namespace tremoline::kit
