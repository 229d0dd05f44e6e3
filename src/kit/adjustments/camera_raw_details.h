#pragma once

#include <optional>

#include "kit/adjustments/photo_development_adjustment.h"

namespace tremoline::kit {

/// The sharpening and noise-reduction sliders of Lightroom Classic and Camera Raw, on their own
/// scales: sharpness 0 to 150, radius 0.5 to 3, the others 0 to 100.
struct CameraRawDetailSliders {
  std::optional<double> sharpness, sharpenRadius, sharpenDetail;
  std::optional<double> luminanceSmoothing, luminanceDetail, luminanceContrast;
  std::optional<double> colorNoiseReduction, colorDetail, colorSmoothness;
};

/// Sets the details group from the sliders, leaving absent what they do not hold. Sharpening at
/// Lightroom's default (40, 1.0, 25) is marked as the application's own. Noise reduction left at
/// the application's default (no luminance smoothing; colour 25, or 0 on files that are not raw) is
/// no edit and stays absent: the detail and contrast of an amount of 0 have no effect.
void applyCameraRawDetails(PhotoDevelopmentAdjustment::Details& details, const CameraRawDetailSliders& sliders,
                           bool isRaw);

}  // namespace tremoline::kit
