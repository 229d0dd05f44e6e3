#pragma once

// Lightroom Classic's develop-settings text (the `text` column of Adobe_imageDevelopSettings): the
// typed model, the one-pass reader of the Lua-like table, the reader that turns it into JSON and
// decodes that (for the texts the first leaves to it, and for every error), and the point curves
// read straight from the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/dg_control_point.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

struct Adobe_imageDevelopSettings;

/// Failures of the develop-settings reader and of the writer's variables.
class LightroomError : public KitError {
 public:
  enum class Case {
    malformedAdjustmentsInDB,
    unableToConvertAdjustmentToJSON,
    unsupportedAdjustmentsSetting,
    cannotWriteAdobeVariable,
    noAdjustmentsInDB,
  };
  LightroomError(Case errorCase, std::string detail = {});
  Case errorCase() const { return case_; }
  const std::string& detail() const { return detail_; }
  static std::string_view caseName(Case errorCase);
  /// The string table's "LightroomError.<case>" text with the detail filled in.
  std::string localizedDescription() const override;

 private:
  Case case_;
  std::string detail_;
};

// Field lists of the model; the decoder walks the same lists, so the two cannot drift apart.
#define TREMOLINE_LR_BOOL_FIELDS(X)                                                                           \
  X(AutoGrayscaleMix)                                                                                         \
  X(ConvertToGrayscale)                                                                                       \
  X(CropConstrainAspectRatio) X(EnableCalibration) X(EnableColorAdjustments) X(EnableDetail) X(EnableEffects) \
      X(EnableLensCorrections) X(EnableSplitToning) X(EnableToneCurve) X(EnableTransform)                     \
          X(EnableCircularGradientBasedCorrections) X(EnableGradientBasedCorrections) X(OverrideLookVignette)

#define TREMOLINE_LR_INT_FIELDS(X)                                                                                     \
  X(AutoLateralCA)                                                                                                     \
  X(Blacks2012)                                                                                                        \
  X(BlueHue) X(BlueSaturation) X(Brightness) X(ColorGradeBlending) X(ColorGradeGlobalHue) X(ColorGradeGlobalLum) X(    \
      ColorGradeGlobalSat) X(ColorGradeMidtoneHue) X(ColorGradeMidtoneSat) X(ColorGradeMidtoneLum)                     \
      X(SplitToningShadowHue) X(SplitToningShadowSaturation) X(ColorGradeShadowLum) X(SplitToningHighlightHue) X(      \
          SplitToningHighlightSaturation) X(SplitToningBalance) X(ColorGradeHighlightLum)                              \
          X(Clarity2012) X(ColorNoiseReduction)                                                                        \
          X(ColorNoiseReductionDetail) X(ColorNoiseReductionSmoothness) X(Contrast) X(Contrast2012) X(                 \
              DefringeGreenAmount) X(DefringeGreenHueHi) X(DefringeGreenHueLo) X(DefringePurpleAmount)                 \
              X(DefringePurpleHueHi) X(DefringePurpleHueLo) X(Dehaze) X(GrainAmount) X(GrainFrequency) X(GrainSeed) X( \
                  GrainSize) X(GrayMixerAqua) X(GrayMixerBlue) X(GrayMixerGreen) X(GrayMixerOrange) X(GrayMixerPurple) \
                  X(GrayMixerMagenta) X(GrayMixerRed) X(GrayMixerYellow) X(GreenHue) X(GreenSaturation) X(             \
                      Highlights2012) X(HueAdjustmentAqua) X(HueAdjustmentBlue) X(HueAdjustmentGreen)                  \
                      X(HueAdjustmentMagenta) X(HueAdjustmentOrange) X(HueAdjustmentPurple) X(HueAdjustmentRed) X(     \
                          HueAdjustmentYellow) X(IncrementalTemperature) X(IncrementalTint)                            \
                          X(LensManualDistortionAmount) X(LuminanceAdjustmentAqua) X(LuminanceAdjustmentBlue) X(       \
                              LuminanceAdjustmentGreen) X(LuminanceAdjustmentMagenta) X(LuminanceAdjustmentOrange)     \
                              X(LuminanceAdjustmentPurple) X(LuminanceAdjustmentRed) X(LuminanceAdjustmentYellow)      \
                                  X(LuminanceNoiseReductionContrast) X(LuminanceNoiseReductionDetail)                  \
                                      X(LuminanceSmoothing) X(ParametricDarks) X(ParametricHighlights)                 \
                                          X(ParametricLights) X(ParametricShadows) X(PerspectiveAspect)                \
                                          X(PerspectiveHorizontal) X(PerspectiveScale) X(PerspectiveUpright)           \
                                          X(PerspectiveVertical)                                                       \
                                          X(PostCropVignetteAmount)                                                    \
                                          X(PostCropVignetteFeather) X(PostCropVignetteMidpoint) X(                    \
                                              PostCropVignetteRoundness) X(PostCropVignetteStyle)                      \
                                              X(PostCropVignetteHighlightContrast) X(RedHue) X(RedSaturation) X(       \
                                                  Saturation) X(SaturationAdjustmentAqua) X(SaturationAdjustmentBlue)  \
                                                  X(SaturationAdjustmentGreen) X(SaturationAdjustmentMagenta)          \
                                                      X(SaturationAdjustmentOrange) X(SaturationAdjustmentPurple)      \
                                                          X(SaturationAdjustmentRed) X(SaturationAdjustmentYellow)     \
                                                              X(ShadowTint) X(Shadows) X(Shadows2012) X(SharpenDetail) \
                                                                  X(SharpenEdgeMasking) X(Sharpness) X(Temperature)    \
                                                                      X(Texture) X(Tint) X(Vibrance) X(VignetteAmount) \
                                                                          X(VignetteMidpoint) X(Whites2012)

#define TREMOLINE_LR_REAL_FIELDS(X)                                                                                   \
  X(CropAngle)                                                                                                        \
  X(CropBottom)                                                                                                       \
  X(CropLeft) X(CropRight) X(CropTop) X(CustomTemperature) X(CustomIncrementalTemperature) X(CustomIncrementalTint)   \
      X(CustomTint) X(Exposure) X(Exposure2012) X(PerspectiveRotate) X(PerspectiveX) X(PerspectiveY) X(SharpenRadius) \
          X(UprightFocalLength35mm) X(Clarity) X(FillLight) X(HighlightRecovery)

#define TREMOLINE_LR_TEXT_FIELDS(X) \
  X(CameraProfile) X(CameraProfileDigest) X(ToneCurveName) X(ToneCurveName2012) X(Version)

#define TREMOLINE_LR_INT_LIST_FIELDS(X)                                                               \
  X(ToneCurve)                                                                                        \
  X(ToneCurveBlue)                                                                                    \
  X(ToneCurveGreen) X(ToneCurveRed) X(ToneCurvePV2012) X(ToneCurvePV2012Blue) X(ToneCurvePV2012Green) \
      X(ToneCurvePV2012Red)

/// Parameters of the preset applied to a version.
struct LRPresetParameters {
  std::optional<std::string> ToneCurveName;
  std::optional<std::string> ToneCurveName2012;
  std::optional<std::vector<double>> ToneCurvePV2012;
  std::optional<std::vector<double>> ToneCurvePV2012Blue;
  std::optional<std::vector<double>> ToneCurvePV2012Green;
  std::optional<std::vector<double>> ToneCurvePV2012Red;
  std::optional<std::string> Version;
  std::optional<std::int64_t> Vibrance;
  bool operator==(const LRPresetParameters&) const = default;
};

/// The preset applied to a version ("Preset" of the text).
struct LRPreset {
  std::optional<double> Amount;
  std::optional<std::string> Cluster;
  std::optional<std::string> Name;
  std::optional<LRPresetParameters> Parameters;
  std::optional<std::string> UUID;
  bool operator==(const LRPreset&) const = default;
};

/// The typed develop settings of one version.
struct AdobeDevelopSettings {
  struct CircularGradientBasedCorrection {
    bool CorrectionActive = false;
    std::optional<std::string> What;
    bool operator==(const CircularGradientBasedCorrection&) const = default;
  };
  struct GradientBasedCorrection {
    bool CorrectionActive = false;
    std::optional<std::string> What;
    bool operator==(const GradientBasedCorrection&) const = default;
  };
  struct PaintBasedCorrection {
    bool CorrectionActive = false;
    std::optional<std::string> What;
    bool operator==(const PaintBasedCorrection&) const = default;
  };
  /// A mask group of Lightroom Classic 11 and later; an entry without a switch is on.
  struct MaskGroupBasedCorrection {
    std::optional<bool> CorrectionActive;
    bool operator==(const MaskGroupBasedCorrection&) const = default;
  };
  struct RedEyeCorrection {
    double pupilSize = 0;
    bool operator==(const RedEyeCorrection&) const = default;
  };
  struct RetouchArea {
    std::optional<std::string> SpotType;
    bool operator==(const RetouchArea&) const = default;
  };
  /// An entry of "RetouchInfo" (named apart from the field that holds the list).
  struct RetouchInfoSpot {
    std::optional<std::string> spotType;
    bool operator==(const RetouchInfoSpot&) const = default;
  };

#define TREMOLINE_LR_DECLARE_BOOL(name) std::optional<bool> name;
#define TREMOLINE_LR_DECLARE_INT(name) std::optional<std::int64_t> name;
#define TREMOLINE_LR_DECLARE_REAL(name) std::optional<double> name;
#define TREMOLINE_LR_DECLARE_TEXT(name) std::optional<std::string> name;
#define TREMOLINE_LR_DECLARE_INT_LIST(name) std::optional<std::vector<double>> name;
  TREMOLINE_LR_BOOL_FIELDS(TREMOLINE_LR_DECLARE_BOOL)
  TREMOLINE_LR_INT_FIELDS(TREMOLINE_LR_DECLARE_INT)
  TREMOLINE_LR_REAL_FIELDS(TREMOLINE_LR_DECLARE_REAL)
  TREMOLINE_LR_TEXT_FIELDS(TREMOLINE_LR_DECLARE_TEXT)
  TREMOLINE_LR_INT_LIST_FIELDS(TREMOLINE_LR_DECLARE_INT_LIST)
#undef TREMOLINE_LR_DECLARE_BOOL
#undef TREMOLINE_LR_DECLARE_INT
#undef TREMOLINE_LR_DECLARE_REAL
#undef TREMOLINE_LR_DECLARE_TEXT
#undef TREMOLINE_LR_DECLARE_INT_LIST

  std::optional<std::vector<CircularGradientBasedCorrection>> CircularGradientBasedCorrections;
  std::optional<std::vector<GradientBasedCorrection>> GradientBasedCorrections;
  std::optional<std::vector<PaintBasedCorrection>> PaintBasedCorrections;
  std::optional<std::vector<MaskGroupBasedCorrection>> MaskGroupBasedCorrections;
  std::optional<std::vector<RedEyeCorrection>> RedEyeInfo;
  std::optional<std::vector<RetouchArea>> RetouchAreas;
  std::optional<std::vector<RetouchInfoSpot>> RetouchInfo;
  std::optional<LRPreset> Preset;
  std::optional<kit::WhiteBalance> WhiteBalance;

  // Required keys.
  std::int64_t LensProfileEnable = 0;
  std::string LensProfileSetup;
  std::string ProcessVersion;

  // Fixed values: never read from the text.
  std::optional<std::int64_t> UprightCenterMode = 0;
  std::optional<double> UprightCenterNormX = 0.5;
  std::optional<double> UprightCenterNormY = 0.5;
  std::optional<std::int64_t> UprightFocalMode = 0;
  std::optional<std::int64_t> UprightFourSegmentsCount = 0;
  std::optional<bool> UprightPreview = false;
  std::optional<std::int64_t> UprightTransformCount = 0;
  std::optional<std::int64_t> UprightVersion = 0;
  double _SYNTHETIC_CROP_TOLERANCE = 0.00001;

  /// Decodes the JSON form of a develop text; throws LightroomError (unableToConvertAdjustmentToJSON).
  static AdobeDevelopSettings fromJSON(std::string_view json, const std::optional<std::string>& versionUuid);

  /// True when the settings do not crop, or crop only as the centred automatic crop of a
  /// straightened image. With the image's size, a centred crop with an angle is the automatic one
  /// only when it is as large as the turned image allows; a smaller one was made by the user.
  bool cropIsFullFrameOrSynthetic(const std::optional<core::CGSize>& imageSize = std::nullopt) const;

  bool operator==(const AdobeDevelopSettings&) const = default;
};

/// The develop text turned into JSON by the fifteen rewrites; throws LightroomError
/// (noAdjustmentsInDB, malformedAdjustmentsInDB).
std::string developTextToJSON(const std::optional<std::string>& text);

/// The typed settings read from a whole develop text ("s = { ...") in one pass, without its JSON
/// form: the same values as fromJSON(developTextToJSON(text)) wherever it gives any. None wherever
/// the text strays from the plain form Lightroom writes (anything beyond ASCII, escapes, nesting
/// deeper than the JSON road admits, any value that road would refuse), which then takes that road.
std::optional<AdobeDevelopSettings> decodeDevelopTextDirectly(std::string_view text);

/// The typed settings of a record's text; throws LightroomError. `versionUuid` only names the
/// version in the log line of an unexpected decoding error.
AdobeDevelopSettings asSettings(const Adobe_imageDevelopSettings& record,
                                const std::optional<std::string>& versionUuid);

/// The last entry `name` of the text whose braces hold a plain list of whole numbers, as control
/// points on a 0..1 scale; none when absent, odd in length or undecodable.
std::optional<DGControlPointList> extractCurve(const std::optional<std::string>& text, std::string_view name);

/// "ToneCurvePV2012 = { 0,\n0,\n255,\n255 }": the points as one entry of a develop text.
std::string lightroomCurveText(std::string_view name, const DGControlPointList& points);

/// The four point curves of a record ("ToneCurvePV2012", "...Red", "...Green", "...Blue"), as the
/// four functions below give them.
struct ToneCurves {
  std::optional<DGControlPointList> rgb, red, green, blue;
};
ToneCurves toneCurves(const Adobe_imageDevelopSettings& record);
/// The four point curves of a record ("ToneCurvePV2012", "...Red", "...Green", "...Blue").
std::optional<DGControlPointList> rgbToneCurve(const Adobe_imageDevelopSettings& record);
std::optional<DGControlPointList> redToneCurve(const Adobe_imageDevelopSettings& record);
std::optional<DGControlPointList> greenToneCurve(const Adobe_imageDevelopSettings& record);
std::optional<DGControlPointList> blueToneCurve(const Adobe_imageDevelopSettings& record);

/// The eight "GrayMixer..." lines of a black-and-white mix, values clamped to -100..100.
std::vector<std::string> lightroomGrayMixerLines(const ColorMix& mix);
/// "Red", "Yellow", "Green", "Blue", "Purple"; empty for the other tags.
std::string lightroomColorLabel(PhotoColorTag tag);
/// -1, 0, 1.
int lightroomPick(PhotoStatusFlag flag);
/// The points without those whose x repeats the x of the point before them.
DGControlPointList removingRepeatedX(const DGControlPointList& points);

/// Fills the neutral develop adjustment from the global develop settings; never fails.
void applyLightroomSettings(PhotoDevelopmentAdjustment& adjustment, const AdobeDevelopSettings& settings, bool isRaw);

}  // namespace tremoline::kit
