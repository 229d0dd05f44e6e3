#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/geometry_helpers.h"
#include "kit/adjustments/adjustment_protocols.h"
#include "kit/adjustments/color_mix.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/metadata/exif.h"
#include "kit/model/dg_control_point.h"

namespace tremoline::kit {

/// White-balance presets.
enum class WhiteBalance { custom, asShot, shade, cloudy, autoBalance, daylight, tungsten, fluorescent, flash };
/// "Custom", "As Shot", "Shade", "Cloudy", "Auto", "Daylight", "Tungsten", "Fluorescent", "Flash".
std::string_view rawValue(WhiteBalance balance);
std::optional<WhiteBalance> whiteBalanceFromRawValue(std::string_view raw);

/// How the values of a white-balance group are to be read.
enum class WBModel : std::int64_t {
  TemperatureAndTint = 0,
  ApertureNaturalGray = 1,
  ApertureSkinTones = 2,
  RGBTemperatureAndTint = 3,
  XYZCaptureOneRAW = 4,
  XYZCaptureOneJPEG = 5,
};
std::int64_t rawValue(WBModel model);
std::optional<WBModel> wbModelFromRawValue(std::int64_t raw);
/// The localisation key of a model's name ("WBModel.TempTint").
std::string_view localizationKey(WBModel model);
/// The model's localised name; the key itself when the string table has none.
std::string description(WBModel model);

/// A hue, saturation and luminance shift of one colour-grading zone.
struct HSLCorrection {
  std::int64_t hue = 0;
  std::int64_t saturation = 0;
  std::int64_t luminance = 0;
  /// "H:%d S:%d L:%d".
  std::string description() const;
  bool operator==(const HSLCorrection&) const = default;
};

/// An ordered list of shared curve points.
using Curve = std::vector<std::shared_ptr<DGControlPoint>>;

/// The global develop settings of one version, in application-independent form.
struct PhotoDevelopmentAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  struct Light final : AdjustmentGroup {
    bool isEnabled = true;
    std::optional<double> exposure, whites, blacks, brightness, contrast, highlights, midcontrast, shadows;

    bool groupIsEnabled() const override { return isEnabled; }
    /// Any value present and not 0 (brightness included: it is an edit too).
    bool hasValues() const override;
    /// Whites or blacks present, whatever their value.
    bool hasWhitesOrBlacks() const { return whites || blacks; }
    bool hasHighlightsMidcontrastOrShadows() const { return highlights || midcontrast || shadows; }
    std::string description() const;
    bool operator==(const Light& o) const;
  };

  class WB final : public AdjustmentGroup {
   public:
    bool isEnabled = false;
    /// X, Y, Z of a white point.
    std::optional<std::array<float, 3>> _xyz;
    WhiteBalance whiteBalance = WhiteBalance::asShot;
    /// The colour an Aperture grey or skin model picked.
    std::optional<core::RGBAComponents> modelColor;

    WBModel wbModel() const { return _wbModel; }
    /// Sets the model without touching the values (readers that know it up front).
    void setWBModel(WBModel model) { _wbModel = model; }

    const std::optional<double>& temperature() const { return _temperature; }
    const std::optional<double>& tint() const { return _tint; }
    const std::optional<double>& grayWarmth() const { return _grayWarmth; }
    const std::optional<double>& skinWarmth() const { return _skinWarmth; }
    /// Kelvin; the model becomes TemperatureAndTint.
    void setTemperature(std::optional<double> value);
    /// The model becomes TemperatureAndTint.
    void setTint(std::optional<double> value);
    /// The model becomes ApertureNaturalGray.
    void setGrayWarmth(std::optional<double> value);
    /// The model becomes ApertureSkinTones.
    void setSkinWarmth(std::optional<double> value);
    /// The temperature on the offset scale (kelvin − 5000) / 100; see the source for the XYZ models.
    std::optional<double> temperatureOffset() const;
    /// Stores an offset unchanged as the temperature; the model becomes RGBTemperatureAndTint.
    void setTemperatureOffset(std::optional<double> value);
    std::optional<double> tintOffset() const { return _tint; }
    /// The model becomes RGBTemperatureAndTint.
    void setTintOffset(std::optional<double> value);
    const std::optional<std::array<float, 3>>& xyzRAW() const { return _xyz; }
    /// The model becomes XYZCaptureOneRAW.
    void setXyzRAW(std::optional<std::array<float, 3>> value);
    const std::optional<std::array<float, 3>>& xyzJPEG() const { return _xyz; }
    /// The model becomes XYZCaptureOneJPEG; a present value sets temperature and tint to 0.
    void setXyzJPEG(std::optional<std::array<float, 3>> value);

    /// Values that differ from "as shot" and are complete for the model.
    bool isCustomized() const;
    /// Disabled or "as shot".
    bool isAsShot() const { return !isEnabled || whiteBalance == WhiteBalance::asShot; }
    /// Temperature offset and tint both present and not both 0.
    bool hasTemperatureTintOffset() const;

    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override { return isCustomized(); }
    std::string description() const;
    bool operator==(const WB& o) const;

   private:
    WBModel _wbModel = WBModel::TemperatureAndTint;
    std::optional<double> _temperature, _tint, _skinWarmth, _grayWarmth;
  };

  struct Color final : AdjustmentGroup {
    bool isEnabled = true;
    std::optional<double> saturation, vibrance;
    WB wb;

    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override;
    std::string description() const;
    bool operator==(const Color& o) const {
      return isEnabled == o.isEnabled && saturation == o.saturation && vibrance == o.vibrance && wb == o.wb;
    }
  };

  struct CameraWB {
    std::optional<EXIF::EXIFWhiteBalance> cameraWB;
    std::optional<EXIF::EXIFLightSource> lightSource;
    /// "cameraWB: Auto, lightSource: Daylight".
    std::string description() const;
    bool operator==(const CameraWB&) const = default;
  };

  struct Details final : AdjustmentGroup {
    bool isEnabled = false;
    std::optional<double> sharpening, sharpeningRadius, sharpeningDetail, noiseReductionAmount, noiseReductionRadius,
        noiseReductionDetail;
    /// Luminance noise reduction's contrast and the colour noise reduction, 0 to 100, as Lightroom
    /// and Camera Raw keep them beside the luminance amount and detail.
    std::optional<double> noiseReductionContrast, colorNoiseReduction, colorNoiseReductionDetail,
        colorNoiseReductionSmoothness;
    /// The sharpening values are the source application's defaults and count as no values.
    bool isDefaultSharpeningForApp = false;

    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override;
    std::string description() const;
    bool operator==(const Details& o) const;
  };

  struct Structure final : AdjustmentGroup {
    bool isEnabled = false;
    std::optional<double> definition;
    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override { return definition && *definition != 0; }
    std::string description() const;
    bool operator==(const Structure& o) const { return isEnabled == o.isEnabled && definition == o.definition; }
  };

  struct Effects final : AdjustmentGroup {
    bool isEnabled = false;
    std::optional<double> clarity, dehaze, texture;
    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override;
    std::string description() const;
    bool operator==(const Effects& o) const {
      return isEnabled == o.isEnabled && clarity == o.clarity && dehaze == o.dehaze && texture == o.texture;
    }
  };

  struct Curves final : AdjustmentGroup {
    bool isEnabled = false;
    std::optional<Curve> rgbCurve, redCurve, greenCurve, blueCurve, lumaCurve;
    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override { return hasCustomCurves(); }
    /// A present curve that is not exactly (0, 0), (1, 1).
    bool hasCustomCurves() const;
    std::string description() const;
    /// Curves are equal when their points have equal coordinates.
    bool operator==(const Curves& o) const;
  };

  struct BWChannelMixer final : AdjustmentGroup {
    bool isEnabled = false;
    std::shared_ptr<ColorMix> bwColorMix;
    std::shared_ptr<ColorMix> altColorMix;
    std::optional<ApplePhotosColorMix> applePhotoColorMix;
    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override { return bwColorMix != nullptr || applePhotoColorMix.has_value(); }
    std::string description() const;
    bool operator==(const BWChannelMixer& o) const {
      return isEnabled == o.isEnabled && ColorMix::sameMix(bwColorMix, o.bwColorMix) &&
             ColorMix::sameMix(altColorMix, o.altColorMix) && applePhotoColorMix == o.applePhotoColorMix;
    }
  };

  struct HSLChannelMixer final : AdjustmentGroup {
    bool isEnabled = false;
    std::shared_ptr<ColorMix> hueReference, hueColorMix, saturationColorMix, lightnessColorMix;
    std::optional<double> smoothness;
    bool groupIsEnabled() const override { return isEnabled; }
    bool hasValues() const override;
    std::string description() const;
    bool operator==(const HSLChannelMixer& o) const {
      return isEnabled == o.isEnabled && ColorMix::sameMix(hueReference, o.hueReference) &&
             ColorMix::sameMix(hueColorMix, o.hueColorMix) &&
             ColorMix::sameMix(saturationColorMix, o.saturationColorMix) &&
             ColorMix::sameMix(lightnessColorMix, o.lightnessColorMix) && smoothness == o.smoothness;
    }
  };

  struct ColorGrading final : AdjustmentGroup {
    bool isEnabled = false;
    HSLCorrection highlights, midTones, shadows, global;
    /// Where the shadows' toning meets the highlights' (-100 to 100), and how far the zones blend
    /// into each other (0 to 100): Lightroom's defaults are 0 and 50. They change nothing alone.
    std::int64_t balance = 0;
    std::int64_t blending = 50;
    bool groupIsEnabled() const override { return isEnabled; }
    /// Any of the twelve numbers not 0 (the global wheel is an edit too).
    bool hasValues() const override;
    std::string description() const;
    bool operator==(const ColorGrading& o) const {
      return isEnabled == o.isEnabled && highlights == o.highlights && midTones == o.midTones && shadows == o.shadows &&
             global == o.global && balance == o.balance && blending == o.blending;
    }
  };

  CatalogType model;
  std::optional<std::string> presetName, presetCollection, presetGroup;
  Light light;
  Color color;
  CameraWB cameraWB;
  Details details;
  Structure structure;
  Effects effects;
  Curves curves;
  BWChannelMixer bwChannelMixer;
  HSLChannelMixer hslChannelMixer;
  std::optional<ColorGrading> colorGrading;
  std::optional<LevelsDevelopmentAdjustment> levels;
  std::optional<CreativeVignetting> vignetting;
  std::optional<Devignetting> devignetting;

  /// The default adjustment of a catalog kind: light and colour enabled, every value absent.
  explicit PhotoDevelopmentAdjustment(CatalogType model);

  /// The groups that count for the adjustment's kind, in order; a null slot for an absent
  /// vignetting or devignetting. Copies.
  std::vector<std::shared_ptr<const AdjustmentGroup>> adjustmentGroups() const;

  const CatalogType& adjustmentModel() const override { return model; }
  /// Any present group of adjustmentGroups is enabled.
  bool groupIsEnabled() const override;
  /// Any group of adjustmentGroups has values, or the details, colour grading or levels do (edits
  /// the kind's group list leaves out still count).
  bool hasValues() const override;
  std::string description() const override;
  bool operator==(const PhotoDevelopmentAdjustment& o) const;
};

/// The adjustment as the source shows it: a light or colour tool switched off (Photos keeps its
/// values) has none of its values. The white balance keeps its own switch.
std::optional<PhotoDevelopmentAdjustment> shownDevelopAdjustment(std::optional<PhotoDevelopmentAdjustment> develop);

}  // namespace tremoline::kit
