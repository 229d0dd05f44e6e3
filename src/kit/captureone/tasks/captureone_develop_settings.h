#pragma once

// The develop values of a version as Capture One's layers hold them, converted from the neutral
// adjustment model: tone, colour, detail, black and white, curves, crop and geometry.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/captureone_develop_losses.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/metadata/file_types.h"

namespace tremoline::kit {

class VersionDefinition;

/// What the variant's adjustment layer and combined settings receive; absent values stay as the
/// layer's initial row has them.
struct VariantLayerSettings {
  std::optional<std::string> rgbCurve, redCurve, greenCurve, blueCurve, lumaCurve;
  bool hasCurves = false;
  std::optional<std::string> crop;
  std::optional<double> straightenAngle;
  std::optional<FlipType> flip;
  bool toneIsAbsent = true;
  double exposure = 0, brightness = 0, contrast = 0, saturation = 0, highlightRecovery = 0, shadowRecovery = 0,
         whiteRecovery = 0, blackRecovery = 0;
  bool blackAndWhiteEnabled = false;
  std::optional<double> bwRed, bwGreen, bwBlue, bwCyan, bwMagenta, bwYellow;
  std::optional<std::string> levelsShadow, levelsHighlight, levelsTargetShadow, levelsTargetHighlight, midtone;
  std::optional<std::string> vignetting;
  std::optional<std::string> colorCorrections;
  std::optional<std::string> colorBalance, colorBalanceShadow, colorBalanceMidtone, colorBalanceHighlight;
  bool hasColorBalance = false;
  std::optional<double> sharpeningAmount, sharpeningRadius, sharpeningThreshold, clarity, clarityStructure, dehaze;
  /// Luminance noise reduction and its detail, as the reader reads them back.
  std::optional<double> noiseReduction, noiseDetails;
};

/// The settings of a version, from its adjustment stack; neutral settings without a stack or when
/// develop settings are not carried over.
VariantLayerSettings variantLayerSettings(const VersionDefinition& version, bool transferDevelopSettings);

/// Capture One's curve text: "x,y" pairs with three decimals, ";" between them. Repeated points, a
/// second point at one x and points beyond x = 1.005 are left out; fewer than two points left give
/// the identity curve (and a severe log line).
std::string asCaptureOneString(const Curve& curve);

/// How faithfully a version's edits come into Capture One: a Capture One source's are the original;
/// a version that loses any edit (`captureOneDevelopLosses`) is lossy, one whose edits are all
/// converted is approximate, one without edits exact.
AdjustmentConversionQuality captureOneConversionQuality(const CatalogType& source, const ImageAdjustmentStack& stack,
                                                        ImageType masterType);
/// The colour-balance text of a hue (degrees), saturation and lightness; none for no saturation.
std::optional<std::string> captureOneColorBalanceString(int hue, int saturation, int lightness);
/// A levels text: four numbers (red, green, blue, luminance) with six decimals, ";" between them.
std::string captureOneLevelsString(const std::array<double, 4>& values);
/// The five levels texts of the layer: shadow, highlight, target shadow, target highlight and the
/// midtone relative to the input black and white points.
struct CaptureOneLevelsTexts {
  std::string shadow, highlight, targetShadow, targetHighlight, midtone;
};
CaptureOneLevelsTexts captureOneLevels(const LevelsDevelopmentAdjustment& levels);
/// The colour-corrections text of the hue, saturation and lightness mixes (an absent mix is all 0):
/// eight ranges from magenta to red, then the fixed ninth row.
std::string captureOneColorCorrections(const std::shared_ptr<ColorMix>& hue,
                                       const std::shared_ptr<ColorMix>& saturation,
                                       const std::shared_ptr<ColorMix>& lightness);
/// The vignetting text "v|1|1|0" of an amount (-100..100): v in stops, 25 % each.
std::string captureOneVignettingString(double amount);
/// Capture One's white-balance text: three numbers, each rounded to three decimals, written with six
/// and joined by ";".
std::string captureOneWhiteBalanceString(double first, double second, double third);
/// The text of a white given in XYZ: X / Y, 1, Z / Y; none when Y is 0 or a value is not finite.
std::optional<std::string> captureOneWhiteBalanceFromXYZ(double x, double y, double z);
inline constexpr const char* kCaptureOneNeutralWhiteBalance = "1.000000;1.000000;1.000000";
/// The as-shot white of a raw file whose own is not at hand.
inline constexpr const char* kCaptureOneFallbackAsShotWhiteBalance = "0.981000;1.000000;0.863000";

/// The white-balance texts of a variant's default layer, adjustment layer and combined settings.
struct CaptureOneWhiteBalanceTexts {
  std::optional<std::string> defaultLayer, adjustment, combined;
};
/// The texts of a version from its develop settings. `asShot` is the camera's as-shot text of a
/// raw-like master (the generic one when absent). No trained white-balance model ships: where one
/// would predict the white, a JPEG keeps the neutral text and a raw file none.
CaptureOneWhiteBalanceTexts captureOneWhiteBalanceTexts(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                                        bool transferDevelopSettings, bool rawLike, bool isTIFF,
                                                        bool isPreview, const std::optional<std::string>& asShot);

/// A crop in Capture One's form "cx;cy;w;h": pixels of the master (`masterSize`, the file's own
/// sides; the crop's original size when unknown), centre-based, y from the bottom, the centre on the
/// master even when the picture is straightened by `straightenDegrees`; `sidesTurned` (an odd number
/// of quarter turns) gives the sides of the turned picture. The Capture One reader reads it back onto
/// the same pixels.
std::optional<std::string> captureOneCropString(const CropAdjustment& crop, const core::CGSize& masterSize,
                                                std::optional<double> straightenDegrees = std::nullopt,
                                                bool sidesTurned = false);

}  // namespace tremoline::kit
