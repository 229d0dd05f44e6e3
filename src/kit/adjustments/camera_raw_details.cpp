/*
 * Rescales raw-converter sliders to the ranges of the neutral details group. An absent slider
 * leaves its field untouched, while the default-sharpening flag is rewritten on each call. Each
 * noise-reduction block hangs on its amount, so its companion sliders are skipped with it.
 */
#include "kit/adjustments/camera_raw_details.h"

#include <algorithm>

namespace tremoline::kit {

void applyCameraRawDetails(PhotoDevelopmentAdjustment::Details& details, const CameraRawDetailSliders& sliders,
                           bool isRaw) {
  // Maps 0 to 150 onto 0 to 100: the default 40 becomes about 26.7.
  if (sliders.sharpness) details.sharpening = std::clamp(*sliders.sharpness * 100.0 / 150.0, 0.0, 100.0);
  if (sliders.sharpenRadius) details.sharpeningRadius = std::clamp(*sliders.sharpenRadius * 10.0, 0.0, 30.0);
  if (sliders.sharpenDetail) details.sharpeningDetail = sliders.sharpenDetail;
  // Tests the slider values before rescaling; an absent radius or detail compares unequal, so a
  // sharpness of 40 alone does not count as the default.
  details.isDefaultSharpeningForApp =
      sliders.sharpness && ((*sliders.sharpness == 40 && sliders.sharpenRadius == 1.0 && sliders.sharpenDetail == 25) ||
                            (!isRaw && *sliders.sharpness == 0));

  if (sliders.luminanceSmoothing && *sliders.luminanceSmoothing != 0) {
    details.noiseReductionAmount = std::clamp(*sliders.luminanceSmoothing, 0.0, 100.0);
    if (sliders.luminanceDetail) details.noiseReductionDetail = std::clamp(*sliders.luminanceDetail, 0.0, 100.0);
    if (sliders.luminanceContrast) details.noiseReductionContrast = std::clamp(*sliders.luminanceContrast, 0.0, 100.0);
  }
  // 25 is Lightroom's default on raw files and what its catalogs often carry on others too.
  const bool colorIsDefault = sliders.colorNoiseReduction &&
                              (*sliders.colorNoiseReduction == 25 || (!isRaw && *sliders.colorNoiseReduction == 0));
  // On a raw file an amount of 0 differs from the default and is stored as 0.
  if (sliders.colorNoiseReduction && !colorIsDefault) {
    details.colorNoiseReduction = std::clamp(*sliders.colorNoiseReduction, 0.0, 100.0);
    if (sliders.colorDetail) details.colorNoiseReductionDetail = std::clamp(*sliders.colorDetail, 0.0, 100.0);
    if (sliders.colorSmoothness)
      details.colorNoiseReductionSmoothness = std::clamp(*sliders.colorSmoothness, 0.0, 100.0);
  }
}

}  // namespace tremoline::kit
