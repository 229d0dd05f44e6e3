#include "kit/adjustments/photos_develop_losses.h"

#include "kit/adjustments/develop_loss_words.h"

namespace tremoline::kit {

std::vector<std::string> photosDevelopLosses(const ImageAdjustmentStack& stack) {
  using develop_loss_words::given;
  using develop_loss_words::named;
  std::vector<std::string> lost;
  if (stack.hasNonSupportedAdjustments()) lost.emplace_back("settings of the source's own tools");
  // A setting brushed on through a mask (Aperture's) is written over the whole photo.
  if (stack.hasStandardAdjustmentsAppliedLocally()) lost.emplace_back("settings applied locally");
  if (const auto r = stack.redEyeAdjustment(); r && r->hasValues()) lost.emplace_back("red-eye corrections");
  if (const auto l = stack.localAdjustment(); l && l->hasValues()) lost.emplace_back("local adjustments");
  if (const auto g = stack.gradientBasedCorrections(); g && g->hasValues()) lost.emplace_back("graduated filters");
  if (const auto c = stack.circularGradientBasedCorrections(); c && c->hasValues())
    lost.emplace_back("radial filters");
  if (const auto p = stack.paintBasedCorrections(); p && p->hasValues()) lost.emplace_back("brushed corrections");
  const auto develop = stack.developAdjustment();
  if (!develop) return lost;
  const auto& d = *develop;
  // The preset arrives as its settings: the writer keeps no name of it.
  if (d.presetName && !d.presetName->empty()) lost.push_back("preset " + *d.presetName);
  // Photos' white balance is a temperature: the writer gives such a white its neutral 5000 K.
  if (const auto white = develop_loss_words::whiteBalanceWithoutTemperature(d.color.wb)) lost.push_back(*white);
  if (const auto& wb = d.color.wb; wb.isEnabled && wb.isCustomized() && wb.whiteBalance != WhiteBalance::autoBalance) {
    // A kelvin below Photos' lowest is written 5000 K higher.
    if (wb.wbModel() == WBModel::TemperatureAndTint && *wb.temperature() < photosLowestKelvin)
      lost.push_back("white balance " + develop_loss_words::numberWords(*wb.temperature()) + " K");
    // Photos has no named presets: Daylight arrives as its temperature and tint.
    if (wb.whiteBalance != WhiteBalance::custom)
      lost.push_back("white balance preset " + std::string(rawValue(wb.whiteBalance)));
  }
  if (d.effects.hasValues()) {
    named(lost, "clarity", d.effects.clarity);
    named(lost, "dehaze", d.effects.dehaze);
    named(lost, "texture", d.effects.texture);
  }
  if (d.structure.hasValues()) named(lost, "definition", d.structure.definition);
  if (d.hslChannelMixer.hasValues()) lost.emplace_back("HSL");
  if (d.colorGrading && d.colorGrading->hasValues()) lost.emplace_back("colour grading");
  if (d.levels && d.levels->hasValues()) lost.emplace_back("levels");
  if (d.vignetting && d.vignetting->hasValues()) lost.emplace_back("vignette");
  if (d.devignetting && d.devignetting->hasValues()) lost.emplace_back("lens vignetting correction");
  if (d.curves.lumaCurve && d.curves.hasCustomCurves()) {
    const auto& curve = *d.curves.lumaCurve;
    const bool straight = curve.size() == 2 && curve[0] && curve[1] && curve[0]->x() == 0 && curve[0]->y() == 0 &&
                          curve[1]->x() == 1 && curve[1]->y() == 1;
    if (!curve.empty() && !straight) lost.emplace_back("luminance curve");
  }
  named(lost, "midtone contrast", d.light.midcontrast);
  if (d.bwChannelMixer.bwColorMix) lost.emplace_back("black-and-white mix");
  const auto& t = d.details;
  named(lost, "noise reduction", t.noiseReductionAmount);
  named(lost, "noise reduction contrast", t.noiseReductionContrast);
  // Photos' noise reduction is a radius with a detail: without a radius its detail has nowhere to go.
  if (!t.noiseReductionRadius) named(lost, "noise reduction detail", t.noiseReductionDetail);
  if (given(t.colorNoiseReduction) || given(t.colorNoiseReductionDetail) || given(t.colorNoiseReductionSmoothness))
    lost.emplace_back("colour noise reduction");
  return lost;
}

}  // namespace tremoline::kit
