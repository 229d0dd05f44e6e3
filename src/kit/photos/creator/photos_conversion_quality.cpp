/*
 * Grades a stack of edits by a chain of tests in which the first match decides. A stack from new
 * Apple Photos is either original or lossy. For other sources the edits that lose something are
 * tested first, and the develop group settles what is left.
 */
#include "kit/photos/creator/photos_conversion_quality.h"

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"

namespace tremoline::kit {
namespace {

// A group counts only when it is enabled and has at least one gradient or area, so a disabled
// group with three gradients is passed over.
bool hasActiveLocalCorrections(const ImageAdjustmentStack& stack) {
  if (const auto g = stack.gradientBasedCorrections(); g && g->isEnabled && g->gradientCount > 0) return true;
  if (const auto c = stack.circularGradientBasedCorrections(); c && c->isEnabled && c->gradientCount > 0) return true;
  if (const auto p = stack.paintBasedCorrections(); p && p->isEnabled && p->areaCount > 0) return true;
  return false;
}

// An absent group, an absent amount and an amount of 0 all count as no edit; a negative amount
// counts as one.
template <typename Group>
bool hasNonZeroAmount(const std::optional<Group>& group) {
  return group && group->amount && *group->amount != 0;
}

}  // namespace

AdjustmentConversionQuality photosConversionQuality(const ImageAdjustmentStack& stack, const CatalogType& source) {
  using Q = AdjustmentConversionQuality;
  const auto local = stack.localAdjustment();
  if (source.rawValue() == CatalogType::newApplePhotos().rawValue()) {
    if (hasActiveLocalCorrections(stack)) return Q::withLosses;
    if (local && local->hasActiveAdjustments) return Q::withLosses;
    if (stack.hasStandardAdjustmentsAppliedLocally()) return Q::withLosses;
    return Q::original;
  }
  if (stack.hasNonSupportedAdjustments()) return Q::withLosses;
  if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->spotCount > 0) return Q::withLosses;
  const auto develop = stack.developAdjustment();
  if (develop && (hasNonZeroAmount(develop->vignetting) || hasNonZeroAmount(develop->devignetting)))
    return Q::withLosses;
  if (develop && (develop->bwChannelMixer.bwColorMix || develop->bwChannelMixer.applePhotoColorMix))
    return Q::withLosses;
  if (hasActiveLocalCorrections(stack)) return Q::withLosses;
  if (stack.hasStandardAdjustmentsAppliedLocally()) return Q::withLosses;
  if (stack.hasNativeAdjustments()) return Q::withLosses;
  // With the lossy cases ruled out, a missing, disabled or empty develop group leaves nothing to
  // convert.
  if (!develop || !develop->groupIsEnabled() || !develop->hasValues()) return Q::exact;
  // This goes before the luma test, so a luma curve in a disabled curves group does not make the
  // result lossy.
  if (!develop->curves.isEnabled) return Q::approximate;
  if (develop->curves.lumaCurve) return Q::withLosses;
  return Q::approximate;
}

}  // namespace tremoline::kit
