#include "kit/captureone/tasks/captureone_develop_settings.h"

#include <cmath>
#include <cstdio>

#include "core/util/number_date_helpers.h"
#include "kit/adjustments/color_mix.h"
#include "kit/aperture/dg_control_point.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {
namespace {

std::string sixDecimals(double value) { return core::formatted(value, 6); }

// Half away from zero at three decimals, as a decimal number rounds.
double roundedToThousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

bool nonZero(const std::optional<double>& value) { return value && *value != 0; }

}  // namespace

std::string asCaptureOneString(const Curve& curve) {
  std::string text;
  for (const auto& point : curve) {
    if (!point) continue;
    text += (text.empty() ? "" : ";") + core::formatted(point->x(), 3) + "," + core::formatted(point->y(), 3);
  }
  return text;
}

std::optional<std::string> captureOneColorBalanceString(int hue, int saturation, int lightness) {
  if (saturation <= 0) return std::nullopt;
  const int shifted = lightness + 100;
  const double v = std::exp((static_cast<double>(shifted) / 200.0) * 0.5728610146854434 - 0.2876820724517809);
  const double s = saturation * 0.3 / 100.0;
  double h = static_cast<double>(hue);
  if (h >= 360.0) h = 0.0;
  const double sector = std::floor(h / 60.0);
  const double f = h / 60.0 - sector;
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
  return sixDecimals(roundedToThousandths(r)) + ";" + sixDecimals(roundedToThousandths(g)) + ";" +
         sixDecimals(roundedToThousandths(b));
}

std::optional<std::string> captureOneCropString(const CropAdjustment& crop) {
  if (!crop.isEnabled || crop.newSize.width <= 0 || crop.newSize.height <= 0) return std::nullopt;
  // The neutral rectangle has its origin at the lower-left corner, as Capture One measures y.
  const double width = crop.newSize.width;
  const double height = crop.newSize.height;
  const double centreX = crop.origin.x + width / 2;
  const double centreY = crop.origin.y + height / 2;
  return sixDecimals(centreX) + ";" + sixDecimals(centreY) + ";" + sixDecimals(width) + ";" + sixDecimals(height);
}

VariantLayerSettings variantLayerSettings(const VersionDefinition& version, bool transferDevelopSettings) {
  VariantLayerSettings settings;
  const auto stack = version.adjustments();
  if (!stack) return settings;
  if (const auto straighten = stack->straightenAdjustment(); straighten && straighten->isEnabled) {
    if (std::isfinite(straighten->rotation) && straighten->rotation != 0)
      settings.straightenAngle = straighten->rotation;
  }
  if (const auto flip = stack->flipAdjustment(); flip && flip->isEnabled && flip->isFlipped())
    settings.flip = flip->type;
  if (const auto crop = stack->cropAdjustment(); crop && crop->isEnabled && !crop->isSyntheticFromRotation) {
    auto cropped = *crop;
    // Capture One keeps the crop's sides in the turned picture: an odd number of quarter turns swaps them.
    const int turns = ((version.rotation().value_or(0) / 90) % 4 + 4) % 4;
    if (turns % 2 == 1) std::swap(cropped.newSize.width, cropped.newSize.height);
    settings.crop = captureOneCropString(cropped);
  }
  if (!transferDevelopSettings) return settings;
  const auto develop = stack->developAdjustment();
  if (!develop) return settings;

  const auto& light = develop->light;
  if (light.isEnabled) {
    settings.exposure = light.exposure.value_or(0);
    settings.brightness = light.brightness.value_or(0) / 2;
    settings.contrast = light.contrast.value_or(0) / 2;
    settings.highlightRecovery = light.highlights.value_or(0);
    settings.shadowRecovery = light.shadows.value_or(0);
    settings.whiteRecovery = light.whites.value_or(0);
    settings.blackRecovery = light.blacks.value_or(0);
  }
  if (develop->color.isEnabled) settings.saturation = develop->color.saturation.value_or(0);
  settings.toneIsAbsent = settings.exposure == 0 && settings.brightness == 0 && settings.contrast == 0 &&
                          settings.saturation == 0 && settings.highlightRecovery == 0 && settings.shadowRecovery == 0 &&
                          settings.whiteRecovery == 0 && settings.blackRecovery == 0;

  if (develop->effects.isEnabled) {
    if (nonZero(develop->effects.clarity)) settings.clarity = develop->effects.clarity;
    if (nonZero(develop->effects.dehaze)) settings.dehaze = develop->effects.dehaze;
  }
  if (develop->structure.isEnabled && nonZero(develop->structure.definition))
    settings.clarityStructure = develop->structure.definition;

  const auto& details = develop->details;
  if (details.isEnabled && !details.isDefaultSharpeningForApp) {
    // The reader's scales, turned round.
    if (details.sharpening) settings.sharpeningAmount = *details.sharpening * 10;
    if (details.sharpeningDetail) settings.sharpeningThreshold = *details.sharpeningDetail * 12 / 100;
    if (details.sharpeningRadius) settings.sharpeningRadius = *details.sharpeningRadius * 2.3 / 30 + 0.2;
  }

  const auto& bw = develop->bwChannelMixer;
  if (bw.isEnabled && bw.bwColorMix) {
    settings.blackAndWhiteEnabled = true;
    settings.bwRed = bw.bwColorMix->redValue;
    settings.bwGreen = bw.bwColorMix->greenValue;
    settings.bwBlue = bw.bwColorMix->blueValue;
    settings.bwCyan = bw.bwColorMix->cyanValue;
    settings.bwMagenta = bw.bwColorMix->magentaValue;
    settings.bwYellow = bw.bwColorMix->yellowValue;
  }

  const auto& curves = develop->curves;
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

  if (develop->colorGrading && develop->colorGrading->isEnabled) {
    const auto& grading = *develop->colorGrading;
    const auto balance = [](const HSLCorrection& wheel) {
      return captureOneColorBalanceString(static_cast<int>(wheel.hue), static_cast<int>(wheel.saturation),
                                          static_cast<int>(wheel.luminance));
    };
    settings.colorBalance = balance(grading.global);
    settings.colorBalanceShadow = balance(grading.shadows);
    settings.colorBalanceMidtone = balance(grading.midTones);
    settings.colorBalanceHighlight = balance(grading.highlights);
    settings.hasColorBalance = settings.colorBalance || settings.colorBalanceShadow || settings.colorBalanceMidtone ||
                               settings.colorBalanceHighlight;
  }
  return settings;
}

}  // namespace tremoline::kit
