#include "kit/adjustments/lightroom_develop_losses.h"

#include <cmath>

#include "kit/adjustments/develop_loss_words.h"

namespace tremoline::kit {

std::vector<std::string> lightroomDevelopLosses(const ImageAdjustmentStack& stack, bool colorGrading) {
  using develop_loss_words::named;
  std::vector<std::string> lost;
  // A setting brushed on through a mask (Aperture's) is written over the whole photo.
  if (stack.hasStandardAdjustmentsAppliedLocally()) lost.emplace_back("settings applied locally");
  if (const auto l = stack.localAdjustment(); l && l->hasValues()) lost.emplace_back("local adjustments");
  if (const auto r = stack.redEyeAdjustment(); r && r->hasValues()) lost.emplace_back("red-eye corrections");
  if (const auto g = stack.gradientBasedCorrections(); g && g->hasValues()) lost.emplace_back("graduated filters");
  if (const auto c = stack.circularGradientBasedCorrections(); c && c->hasValues()) lost.emplace_back("radial filters");
  if (const auto p = stack.paintBasedCorrections(); p && p->hasValues()) lost.emplace_back("brushed corrections");
  const auto develop = stack.developAdjustment();
  if (!develop) return lost;
  const auto& d = *develop;
  // The preset arrives as its settings: the writer keeps no name of it.
  if (d.presetName && !d.presetName->empty()) lost.push_back("preset " + *d.presetName);
  // The writer puts such a white balance back to as shot.
  if (const auto white = develop_loss_words::whiteBalanceWithoutTemperature(d.color.wb)) lost.push_back(*white);
  named(lost, "midtone contrast", d.light.midcontrast);
  // Lightroom shows an exposure beyond its slider's ends at the end it passes.
  if (const auto& e = d.light.exposure; d.light.isEnabled && e && std::isfinite(*e) && std::abs(*e) > 5)
    lost.push_back("exposure " + develop_loss_words::numberWords(*e));
  // Photos' own black and white touches no channel: the photo turns grey with Lightroom's untouched
  // mix.
  if (const auto& bw = d.bwChannelMixer; bw.isEnabled && !bw.bwColorMix && bw.applePhotoColorMix)
    lost.emplace_back(develop_loss_words::photosBlackAndWhiteValues);
  named(lost, "definition", d.structure.definition);
  if (d.levels && d.levels->hasValues()) lost.emplace_back("levels");
  if (d.curves.lumaCurve && d.curves.hasCustomCurves()) {
    const auto& curve = *d.curves.lumaCurve;
    const bool straight = curve.size() == 2 && curve[0] && curve[1] && curve[0]->x() == 0 && curve[0]->y() == 0 &&
                          curve[1]->x() == 1 && curve[1]->y() == 1;
    if (!curve.empty() && !straight) lost.emplace_back("luminance curve");
  }
  // Split toning holds the hue and saturation of the shadows and highlights: the rest of a grading
  // came with colour grading.
  if (!colorGrading && d.colorGrading && d.colorGrading->hasValues()) {
    const auto& g = *d.colorGrading;
    const auto any = [](const HSLCorrection& zone) {
      return zone.hue != 0 || zone.saturation != 0 || zone.luminance != 0;
    };
    if (any(g.midTones)) lost.emplace_back("colour grading of the midtones");
    if (any(g.global)) lost.emplace_back("global colour grading");
    if (g.shadows.luminance != 0 || g.highlights.luminance != 0)
      lost.emplace_back("luminance of the shadows' and highlights' grading");
    // Split toning has a balance, not the blending of the zones.
    if (g.blending != 50)
      lost.push_back("colour grading blending " + develop_loss_words::numberWords(static_cast<double>(g.blending)));
  }
  return lost;
}

}  // namespace tremoline::kit
