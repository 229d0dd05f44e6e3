#pragma once

// The develop settings and geometry of a Capture One variant read from its layers into the neutral
// adjustment model.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/captureone/captureone_records.h"

namespace tremoline::kit {

class CaptureOneVersionDefinition;
class ImageAdjustmentStack;

namespace captureone_detail {

/// "x,y;x,y..." as control points; none (and a log line) for a corrupt text.
std::optional<Curve> extractCurve(const std::string& text);
/// The three white-balance multipliers of a layer ("r;g;b").
std::optional<std::array<float, 3>> whiteBalanceMultipliers(const ZVARIANTLAYER& layer);

/// Four numbers "r;g;b;l" (blanks around items allowed); none for an absent or any other text.
std::optional<std::array<double, 4>> extractLevels(const std::optional<std::string>& text);
/// The midtone of each channel on the scale of the black and white points.
std::optional<std::array<double, 4>> absoluteMidtoneLevels(const ZVARIANTLAYER& layer);
/// Any of the five levels texts differs from its neutral text (an absent one does).
bool hasLevels(const ZVARIANTLAYER& layer);
/// The layer's levels; none for neutral levels, and (with a log line) for incomplete ones.
std::optional<LevelsDevelopmentAdjustment> levelsAdjustment(const ZVARIANTLAYER& layer);
/// The hue, saturation and lightness corrections of the eight colour ranges; none (and a log line
/// for a present text) when the text is absent or malformed.
std::optional<PhotoDevelopmentAdjustment::HSLChannelMixer> extractCorrections(const std::optional<std::string>& text);
/// The vignetting "v|i|j|k"; none for an absent, empty or malformed text.
std::optional<CreativeVignetting> creativeVignetting(const ZVARIANTLAYER& layer);

/// Fills the develop settings from the combined layer (the default layer is the reference for
/// sharpening and noise). Throws CaptureOneError malformedAdjustmentsInDB for a corrupt curve text.
void applyCaptureOneLayer(PhotoDevelopmentAdjustment& develop, const ZVARIANTLAYER& layer,
                          const ZVARIANTLAYER& defaultLayer, const std::optional<std::string>& masterPath,
                          bool masterIsRaw, bool isAsShotWB, const std::optional<std::array<float, 3>>& asShotXYZ);
/// Sets the crop from the combined layer's centre-based rectangle (y measured from the bottom).
void applyCaptureOneCrop(CropAdjustment& crop, const ZVARIANTLAYER& layer);

struct BuiltAdjustments {
  std::shared_ptr<const ImageAdjustmentStack> stack;
  /// Why a fill failed (the stack then keeps the geometry and holds unsupported settings).
  std::optional<std::string> failure;
};
/// The stack of a version from its combined and default layers, the version left as it is.
BuiltAdjustments adjustmentStack(const CaptureOneVersionDefinition& version, const ZVARIANTLAYER& layer,
                                 const ZVARIANTLAYER& defaultLayer);

/// Builds the version's stack from its combined and default layers. A fill that fails keeps the
/// geometry, marks the stack as holding unsupported settings and gives the message to report. No
/// stack without both layers.
std::optional<std::string> buildAdjustments(CaptureOneVersionDefinition& version, const ZVARIANTLAYER* combinedLayer,
                                            const ZVARIANTLAYER* defaultLayer);

}  // namespace captureone_detail
}  // namespace tremoline::kit
