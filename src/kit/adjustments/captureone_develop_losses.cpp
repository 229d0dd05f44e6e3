/*
 * Compares a neutral adjustment stack with what Capture One's settings can hold and lists the rest
 * in report wording. Edits outside the develop group are gathered first, then the develop groups
 * one after another, and the order of the checks is the order of the entries returned. The curve
 * and multiplier helpers hold the acceptance rules; the report applies them too, so a change there
 * also alters which losses are named.
 */
#include "kit/adjustments/captureone_develop_losses.h"

#include <cmath>

#include "core/util/number_date_helpers.h"
#include "kit/adjustments/develop_loss_words.h"

namespace tremoline::kit {

// Capture One rejects a curve with two points at one x (except on the black edge) and expects the
// 0..1 scale; a 0..255 curve from another application would otherwise be stored as it is.
std::vector<std::string> captureOneCurvePoints(const Curve& curve) {
  std::vector<std::string> retained;
  // Tracks the last non-null point seen, kept or not, so each point is judged against its direct
  // neighbour in the curve.
  const DGControlPoint* previous = nullptr;
  for (const auto& point : curve) {
    if (!point) continue;
    const double x = point->x(), y = point->y();
    // A point at its neighbour's x survives only if its y differs and x or y is not above 0: after
    // (0, 0) the point (0, 0.2) is kept, but after (0.5, 0.4) the point (0.5, 0.6) is dropped.
    const bool candidate = !previous || previous->x() != x || (previous->y() != y && !(x > 0 && y > 0));
    previous = point.get();
    // The negated comparison also drops a NaN x. Of a 0..255 curve from (0, 0) to (255, 255) just
    // the first point remains, which captureOneDevelopLosses then reports as a curve of one point.
    if (!candidate || !(x <= 1.005)) continue;
    retained.push_back(core::formatted(x, 3) + "," + core::formatted(y, 3));
  }
  return retained;
}

std::size_t captureOneCurvePointCount(const Curve& curve) { return captureOneCurvePoints(curve).size(); }

std::optional<std::array<float, 3>> captureOneOwnMultipliers(const PhotoDevelopmentAdjustment::WB& wb, bool raw) {
  if (wb.isAsShot() || !wb.xyzRAW()) return std::nullopt;
  // Multipliers are tied to the kind of file they were made for: those marked for a raw file are
  // refused for a rendered one, and the reverse.
  if (wb.wbModel() != (raw ? WBModel::XYZCaptureOneRAW : WBModel::XYZCaptureOneJPEG)) return std::nullopt;
  return wb.xyzRAW();
}

namespace {

using develop_loss_words::numberWords;

// Callers dereference the optional right after a true answer, so true must imply that a value is
// present.
bool nonZero(const std::optional<double>& value) { return develop_loss_words::given(value); }

// TIFF sides with RAW and DNG here, which settles both the multiplier model asked for and the
// white-balance test applied below.
bool isRendered(ImageType type) { return type != ImageType::RAW && type != ImageType::DNG && type != ImageType::TIFF; }

}  // namespace

std::vector<std::string> captureOneDevelopLosses(const ImageAdjustmentStack& stack, ImageType masterType) {
  std::vector<std::string> lost;
  if (stack.hasNonSupportedAdjustments()) lost.emplace_back("settings of the source's own tools");
  if (stack.hasStandardAdjustmentsAppliedLocally()) lost.emplace_back("settings applied locally");
  if (const auto local = stack.localAdjustment(); local && local->isEnabled && local->hasActiveAdjustments)
    lost.emplace_back("local adjustments");
  if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->isEnabled && redEye->spotCount > 0)
    lost.emplace_back("red-eye corrections");
  if (const auto g = stack.gradientBasedCorrections(); g && g->isEnabled && g->gradientCount > 0)
    lost.emplace_back("graduated filters");
  if (const auto c = stack.circularGradientBasedCorrections(); c && c->isEnabled && c->gradientCount > 0)
    lost.emplace_back("radial filters");
  if (const auto p = stack.paintBasedCorrections(); p && p->isEnabled && p->areaCount > 0)
    lost.emplace_back("brushed corrections");
  const auto develop = stack.developAdjustment();
  // Without a develop adjustment the losses gathered so far are the whole answer; everything below
  // dereferences it.
  if (!develop) return lost;
  if (develop->light.isEnabled && nonZero(develop->light.midcontrast))
    lost.push_back("midtone contrast " + numberWords(*develop->light.midcontrast));
  // The writer holds these at the ends of Capture One's sliders.
  const auto beyond = [&](const char* name, const std::optional<double>& value, double end) {
    // The end itself still fits: exposure 4 or -4 passes and 4.5 is named. Infinities and NaN are
    // not reported.
    if (value && std::isfinite(*value) && std::abs(*value) > end) lost.push_back(name + (" " + numberWords(*value)));
  };
  if (const auto& light = develop->light; light.isEnabled) {
    beyond("exposure", light.exposure, kCaptureOneExposureStops);
    beyond("highlights", light.highlights, 100);
    beyond("shadows", light.shadows, 100);
    beyond("whites", light.whites, 100);
    beyond("blacks", light.blacks, 100);
  }
  const auto& color = develop->color;
  if (color.isEnabled) beyond("saturation", color.saturation, 100);
  if (color.isEnabled && nonZero(color.vibrance)) lost.push_back("vibrance " + numberWords(*color.vibrance));
  const auto& wb = color.wb;
  if (!wb.isAsShot() && !captureOneOwnMultipliers(wb, !isRendered(masterType))) {
    // Only a TIFF's white follows from its temperature and tint; the others need trained models.
    const bool tiffWhite = masterType == ImageType::TIFF && wb.temperature() && wb.tint();
    // On a rendered file, a white that is not as shot is reported only if it has an offset, or is
    // customized with both temperature and tint present.
    const bool renderedEdit = wb.hasTemperatureTintOffset() || (wb.isCustomized() && wb.temperature() && wb.tint());
    // The other kinds lose an edited white that brought no matching multipliers, except a TIFF
    // with both temperature and tint.
    if (isRendered(masterType) ? renderedEdit : !tiffWhite) {
      std::string text = "white balance";
      if (wb.temperature() && wb.tint()) text += " " + numberWords(*wb.temperature()) + "/" + numberWords(*wb.tint());
      lost.push_back(text);
    }
  }
  const auto& effects = develop->effects;
  if (effects.isEnabled && nonZero(effects.texture)) lost.push_back("texture " + numberWords(*effects.texture));
  const auto& details = develop->details;
  if (details.isEnabled) {
    if (nonZero(details.noiseReductionContrast)) lost.emplace_back("noise reduction contrast");
    if (nonZero(details.colorNoiseReduction) || nonZero(details.colorNoiseReductionDetail) ||
        nonZero(details.colorNoiseReductionSmoothness))
      lost.emplace_back("colour noise reduction");
  }
  const auto& curves = develop->curves;
  if (curves.isEnabled && curves.hasCustomCurves()) {
    const std::pair<const std::optional<Curve>*, const char*> channels[] = {{&curves.rgbCurve, "RGB"},
                                                                            {&curves.redCurve, "red"},
                                                                            {&curves.greenCurve, "green"},
                                                                            {&curves.blueCurve, "blue"},
                                                                            {&curves.lumaCurve, "luminance"}};
    // Points are counted after filtering, so a curve of three points is still reported when two of
    // them are rejected.
    for (const auto& [curve, name] : channels) {
      // A curve left with one point has no shape Capture One can hold: it is written straight.
      if (*curve && !(*curve)->empty() && captureOneCurvePointCount(**curve) < 2)
        lost.push_back(std::string("a curve of one point (") + name + ")");
    }
  }
  const auto& bw = develop->bwChannelMixer;
  if (bw.isEnabled && bw.bwColorMix && (bw.bwColorMix->orangeValue != 0 || bw.bwColorMix->purpleValue != 0))
    lost.emplace_back("the orange and purple of the black-and-white mix");
  // The Photos values are reported only when there is no explicit mix; with one present, the check
  // above decides alone.
  if (bw.isEnabled && !bw.bwColorMix && bw.applePhotoColorMix)
    lost.emplace_back(develop_loss_words::photosBlackAndWhiteValues);
  if (develop->devignetting && develop->devignetting->isEnabled && nonZero(develop->devignetting->amount))
    lost.emplace_back("lens vignetting correction");
  // Capture One's vignette is an amount on a circle: the writer carries the amount alone.
  if (const auto& v = develop->vignetting; v && v->isEnabled && nonZero(v->amount)) {
    std::string shape;
    const std::pair<const char*, const std::optional<double>*> parts[] = {{"midpoint", &v->midpoint},
                                                                          {"feather", &v->feather},
                                                                          {"roundness", &v->roundness},
                                                                          {"highlight contrast", &v->highlights}};
    // Presence decides here, not the value: a midpoint of 50 and a feather of 0 give "vignette
    // midpoint 50, feather 0". An amount with no shape values adds no entry.
    for (const auto& [name, value] : parts)
      if (*value) shape += (shape.empty() ? "" : ", ") + std::string(name) + " " + numberWords(**value);
    if (!shape.empty()) lost.push_back("vignette " + shape);
  }
  if (const auto& grading = develop->colorGrading) {
    // A colour balance is a colour: a zone's luminance without saturation has none to write, and
    // a grading off for want of any saturation writes nothing at all.
    const std::pair<const HSLCorrection*, const char*> zones[] = {{&grading->highlights, "highlights"},
                                                                  {&grading->midTones, "midtones"},
                                                                  {&grading->shadows, "shadows"},
                                                                  {&grading->global, "global"}};
    std::string names;
    for (const auto& [zone, name] : zones) {
      // With grading on, luminance 10 is named at saturation 0 but not at saturation 20. With
      // grading off, saturation no longer excuses a zone, so a nonzero luminance is enough to name
      // it.
      if (zone->luminance == 0 || (grading->isEnabled && zone->saturation > 0)) continue;
      names += (names.empty() ? "" : ", ") + std::string(name);
    }
    if (!names.empty()) lost.push_back("colour grading luminance without saturation (" + names + ")");
    // Capture One's colour balance has no balance or blending of its zones.
    if (grading->isEnabled && grading->hasValues()) {
      if (grading->balance != 0)
        lost.push_back("colour grading balance " + numberWords(static_cast<double>(grading->balance)));
      // Blending is neutral at 50, unlike balance, which is neutral at 0; a stored blending of 0
      // is therefore a loss.
      if (grading->blending != 50)
        lost.push_back("colour grading blending " + numberWords(static_cast<double>(grading->blending)));
    }
  }
  return lost;
}

}  // namespace tremoline::kit
