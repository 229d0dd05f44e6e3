// How faithfully a version's edits survive in a folder tree, which keeps only the files and what an
// XMP sidecar says.

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/folders/folders_catalog_creator.h"

namespace tremoline::kit {

// Every check that can end in withLosses comes before the first return of approximate, so a mild
// edit never hides a lost one: a stack with a custom curve and its own sharpening is graded
// withLosses. Edits that are switched off don't count.
AdjustmentConversionQuality folderConversionQuality(const ImageAdjustmentStack& stack) {
  using Q = AdjustmentConversionQuality;
  // Absent and 0.0 both mean no edit, so a slider stored at its neutral position does not lower
  // the grade.
  const auto nonZero = [](const std::optional<double>& value) { return value && !(*value == 0.0); };
  if (stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally()) return Q::withLosses;
  if (auto local = stack.localAdjustment(); local && local->isEnabled && local->hasActiveAdjustments) {
    return Q::withLosses;
  }
  if (auto redEye = stack.redEyeAdjustment(); redEye && redEye->isEnabled && redEye->spotCount > 0) {
    return Q::withLosses;
  }
  if (auto gradients = stack.gradientBasedCorrections();
      gradients && gradients->isEnabled && gradients->gradientCount > 0) {
    return Q::withLosses;
  }
  if (auto circular = stack.circularGradientBasedCorrections();
      circular && circular->isEnabled && circular->gradientCount > 0) {
    return Q::withLosses;
  }
  if (auto paint = stack.paintBasedCorrections(); paint && paint->isEnabled && paint->areaCount > 0) {
    return Q::withLosses;
  }
  // Vignetting only raises this held grade instead of returning, because the black-and-white and
  // sharpening checks below may still find a loss. A vignette of 0.3 with custom sharpening must
  // end as withLosses, not approximate.
  auto grade = Q::exact;
  const auto develop = stack.developAdjustment();
  if (develop && develop->vignetting && develop->vignetting->isEnabled && develop->vignetting->amount) {
    grade = *develop->vignetting->amount == 0 ? Q::exact : Q::approximate;
  }
  if (develop && develop->devignetting && develop->devignetting->isEnabled && nonZero(develop->devignetting->amount)) {
    grade = Q::approximate;
  }
  if (!develop) return grade;
  const auto& d = *develop;
  if (d.bwChannelMixer.isEnabled && (d.bwChannelMixer.bwColorMix || d.bwChannelMixer.applePhotoColorMix)) {
    return Q::withLosses;
  }
  // Sharpening marked as the app's default is passed over even when its values are not zero.
  if (d.details.isEnabled && !d.details.isDefaultSharpeningForApp &&
      (nonZero(d.details.sharpening) || nonZero(d.details.sharpeningRadius) || nonZero(d.details.sharpeningDetail))) {
    return Q::withLosses;
  }
  if (d.curves.isEnabled && d.curves.hasCustomCurves()) return Q::approximate;
  if (d.color.isEnabled && (d.color.wb.isCustomized() || nonZero(d.color.saturation) || nonZero(d.color.vibrance))) {
    return Q::approximate;
  }
  if (d.light.isEnabled && d.light.hasValues()) return Q::approximate;
  if (d.effects.isEnabled && (nonZero(d.effects.clarity) || nonZero(d.effects.dehaze) || nonZero(d.effects.texture))) {
    return Q::approximate;
  }
  // Reached with approximate only when vignetting or devignetting set it above.
  return grade;
}

}  // namespace tremoline::kit
