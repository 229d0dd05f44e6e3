/*
 * Grades how well a photo's edits survive a conversion to Lightroom Classic. The kind of source is
 * looked at first and can settle the grade alone; otherwise the stack is searched for edits that
 * cost losses, then its develop settings are checked group by group. The first group that matches
 * returns at once, so the order of the checks is part of the result. Nothing is stored or changed.
 */
#include "kit/lightroom/creator/lightroom_conversion_quality.h"

#include <optional>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"

namespace tremoline::kit {
namespace {

// NaN counts as set and non-zero: it is no neutral value.
bool setNonZero(const std::optional<double>& value) { return value.has_value() && !(*value == 0); }

bool isGradedSource(std::int64_t raw) {
  for (const CatalogType* kind : {&CatalogType::aperture(), &CatalogType::newApplePhotos(), &CatalogType::captureOne(),
                                  &CatalogType::luminar4(), &CatalogType::luminarAI()})
    if (kind->rawValue() == raw) return true;
  return false;
}

}  // namespace

// Lightroom has to be tested before the graded kinds: it is not among them and would come out as
// unknown.
AdjustmentConversionQuality lightroomConversionQuality(const CatalogType& source, const ImageAdjustmentStack& stack) {
  using Q = AdjustmentConversionQuality;
  const std::int64_t raw = source.rawValue();
  if (raw == CatalogType::lightroom().rawValue()) return Q::original;
  if (!isGradedSource(raw)) return Q::unknown;
  // Apple Photos edits count as losses whatever they are. A stack with default settings only still
  // goes through the general grading.
  if (raw == CatalogType::newApplePhotos().rawValue() && stack.hasNonDefaultAdjustments()) return Q::withLosses;
  return gradedConversionQuality(stack);
}

// With exposure 0.5 and vignetting 0 the grade starts as exact and the light group returns
// approximate. Add a luma curve without custom curves and the earlier curves check returns
// withLosses instead.
AdjustmentConversionQuality gradedConversionQuality(const ImageAdjustmentStack& stack) {
  using Q = AdjustmentConversionQuality;
  if (stack.hasNonSupportedAdjustments()) return Q::withLosses;
  if (stack.hasStandardAdjustmentsAppliedLocally()) return Q::withLosses;
  if (const auto local = stack.localAdjustment(); local && local->isEnabled && local->hasActiveAdjustments)
    return Q::withLosses;
  if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->isEnabled && redEye->spotCount > 0)
    return Q::withLosses;
  if (const auto g = stack.gradientBasedCorrections(); g && g->isEnabled && g->gradientCount > 0) return Q::withLosses;
  if (const auto c = stack.circularGradientBasedCorrections(); c && c->isEnabled && c->gradientCount > 0)
    return Q::withLosses;
  if (const auto p = stack.paintBasedCorrections(); p && p->isEnabled && p->areaCount > 0) return Q::withLosses;

  Q grade = Q::exact;
  const auto develop = stack.developAdjustment();
  if (!develop) return grade;
  // This grade is provisional: any later group may still return a different one.
  if (develop->vignetting && develop->vignetting->isEnabled && develop->vignetting->amount)
    grade = *develop->vignetting->amount == 0 ? Q::exact : Q::approximate;
  // Can only worsen the grade; a zero amount leaves the vignetting's result alone.
  if (develop->devignetting && develop->devignetting->isEnabled && setNonZero(develop->devignetting->amount))
    grade = Q::approximate;

  const auto& mixer = develop->bwChannelMixer;
  // The presence of a mix is enough here, its values are not compared with zero.
  if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix)) return Q::withLosses;
  const auto& details = develop->details;
  if (details.isEnabled && !details.isDefaultSharpeningForApp &&
      (setNonZero(details.sharpening) || setNonZero(details.sharpeningRadius) || setNonZero(details.sharpeningDetail)))
    return Q::withLosses;
  const auto& curves = develop->curves;
  if (curves.isEnabled) {
    // Tested before the luma curve, so a stack with both is approximate, not withLosses.
    if (curves.hasCustomCurves()) return Q::approximate;
    if (curves.lumaCurve) return Q::withLosses;
  }
  const auto& color = develop->color;
  if (color.isEnabled && (color.wb.isCustomized() || setNonZero(color.saturation) || setNonZero(color.vibrance)))
    return Q::approximate;
  const auto& light = develop->light;
  if (light.isEnabled && (setNonZero(light.exposure) || setNonZero(light.whites) || setNonZero(light.blacks) ||
                          setNonZero(light.contrast) || setNonZero(light.highlights) || setNonZero(light.midcontrast) ||
                          setNonZero(light.shadows)))
    return Q::approximate;
  const auto& effects = develop->effects;
  if (effects.isEnabled && (setNonZero(effects.clarity) || setNonZero(effects.dehaze) || setNonZero(effects.texture)))
    return Q::approximate;
  // No group returned, so the vignetting checks alone decide between exact and approximate.
  return grade;
}

}  // namespace tremoline::kit
