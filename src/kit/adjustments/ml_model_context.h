#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/imaging/color_spaces.h"
#include "kit/adjustments/color_mix.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/metadata/exif.h"

namespace tremoline::kit {

class ModelUsage;

// The model families a writer's task context hands out for a (source, destination) pair. Every
// requirement gives the destination's value of one setting, or no value when its model could not
// be loaded; a model that fails throws its error, which the operations below pass on unchanged.

/// Marker base of every conversion-model family.
class MigrationMLModel {
 public:
  virtual ~MigrationMLModel() = default;
};

/// White balance as temperature and tint, or as the white point (X, 1, Z).
class WhiteBalanceMLModel : public MigrationMLModel {
 public:
  virtual std::optional<double> predictTemperature(double temperature, double tint, double exposure) const = 0;
  virtual std::optional<double> predictTint(double temperature, double tint, double exposure) const = 0;
  virtual std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure,
                                                      double saturation, double vibrance) const = 0;
  virtual std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure,
                                               double saturation, double vibrance) const = 0;
  virtual std::optional<double> predictTristimulusX(EXIF::CameraMake make, double temperature, double tint,
                                                    double exposure) const = 0;
  virtual std::optional<double> predictTristimulusZ(EXIF::CameraMake make, double temperature, double tint,
                                                    double exposure) const = 0;
  virtual std::optional<double> predictIncrementalTristimulusX(double incrementalTemperature, double incrementalTint,
                                                               double exposure) const = 0;
  virtual std::optional<double> predictIncrementalTristimulusZ(double incrementalTemperature, double incrementalTint,
                                                               double exposure) const = 0;
  virtual std::optional<double> predictCameraCorrectedTristimulusX(EXIF::CameraMake make, double temperature,
                                                                   double tint, double exposure) const = 0;
  virtual std::optional<double> predictCameraCorrectedTristimulusZ(EXIF::CameraMake make, double temperature,
                                                                   double tint, double exposure) const = 0;

  /// The white point (X, 1, Z) for the adjustment's white balance; no value for an absent
  /// adjustment or when either coordinate has no model.
  std::optional<core::XYZColor> allXYZPredictions(const std::optional<PhotoDevelopmentAdjustment>& adjustment,
                                                  EXIF::CameraMake cameraMake) const;
  /// The white point corrected with the camera data of the raw master at `path`; falls back to
  /// allXYZPredictions when the file gives no correction. No value without adjustment or path.
  std::optional<core::XYZColor> allXYZCameraCorrectedPredictions(
      const std::optional<PhotoDevelopmentAdjustment>& adjustment, EXIF::CameraMake cameraMake,
      const std::optional<std::string>& path) const;
};

/// A white-balance model of temperature and tint only: it predicts no white point.
class TemperatureTintWhiteBalanceMLModel : public WhiteBalanceMLModel {
 public:
  std::optional<double> predictTristimulusX(EXIF::CameraMake, double, double, double) const override {
    return std::nullopt;
  }
  std::optional<double> predictTristimulusZ(EXIF::CameraMake, double, double, double) const override {
    return std::nullopt;
  }
  std::optional<double> predictIncrementalTristimulusX(double, double, double) const override { return std::nullopt; }
  std::optional<double> predictIncrementalTristimulusZ(double, double, double) const override { return std::nullopt; }
  std::optional<double> predictCameraCorrectedTristimulusX(EXIF::CameraMake, double, double, double) const override {
    return std::nullopt;
  }
  std::optional<double> predictCameraCorrectedTristimulusZ(EXIF::CameraMake, double, double, double) const override {
    return std::nullopt;
  }
};

/// Exposure, contrast, saturation and vibrance predicted together.
struct ExposurePredictions {
  double exposure = 0, contrast = 0, saturation = 0, vibrance = 0;
  bool operator==(const ExposurePredictions&) const = default;
};

class ExposureMLModel : public MigrationMLModel {
 public:
  virtual std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                                double contrast) const = 0;
  virtual std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                                double contrast) const = 0;
  virtual std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                                  double vibrance) const = 0;
  virtual std::optional<double> predictVibrance(double temperature, double tint, double exposure, double saturation,
                                                double vibrance) const = 0;

  /// The four predictions; a setting without a model keeps its input value; zeros for an absent
  /// adjustment. Stops at the first failing model.
  ExposurePredictions allPredictions(const std::optional<PhotoDevelopmentAdjustment>& adjustment) const;
};

/// Highlights, shadows, blacks and whites predicted together.
struct DynamicRangePredictions {
  double highlights = 0, shadows = 0, blacks = 0, whites = 0;
  bool operator==(const DynamicRangePredictions&) const = default;
};

class DynamicRangeMLModel : public MigrationMLModel {
 public:
  virtual std::optional<double> predictHighlights(double exposure, double brightness, double highlights, double shadows,
                                                  double blacks, double whites) const = 0;
  virtual std::optional<double> predictShadows(double exposure, double brightness, double highlights, double shadows,
                                               double blacks, double whites) const = 0;
  virtual std::optional<double> predictBlacks(double exposure, double brightness, double highlights, double shadows,
                                              double blacks, double whites) const = 0;
  virtual std::optional<double> predictWhites(double exposure, double brightness, double highlights, double shadows,
                                              double blacks, double whites) const = 0;

  /// As ExposureMLModel::allPredictions, asking highlights, shadows, whites, then blacks.
  DynamicRangePredictions allPredictions(const std::optional<PhotoDevelopmentAdjustment>& adjustment) const;
};

/// Exposure and contrast of a black-and-white version from its mix weights.
class ExposureGreyMLModel : public MigrationMLModel {
 public:
  virtual std::optional<double> predictGreyExposure(double red, double green, double blue, double cyan, double yellow,
                                                    double magenta, double orange, double purple, double exposure,
                                                    double contrast) const = 0;
  virtual std::optional<double> predictGreyContrast(double red, double green, double blue, double cyan, double yellow,
                                                    double magenta, double orange, double purple, double exposure,
                                                    double contrast) const = 0;

  /// Six weights (a Capture One mix): orange and purple 0.
  std::optional<double> predictGreyExposure(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double exposure, double contrast) const;
  /// Three weights (an Aperture mix): the other five 0.
  std::optional<double> predictGreyExposure(double red, double green, double blue, double exposure,
                                            double contrast) const;
  std::optional<double> predictGreyContrast(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double exposure, double contrast) const;
  std::optional<double> predictGreyContrast(double red, double green, double blue, double exposure,
                                            double contrast) const;
};

/// The destination's black-and-white mix.
class ColorMixMLModel : public MigrationMLModel {
 public:
  virtual std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                               double magenta, double orange, double purple, double exposure,
                                               double contrast) const = 0;

  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double exposure, double contrast) const;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double exposure, double contrast) const;
  /// Every channel of the mix, whatever its type.
  std::shared_ptr<ColorMix> prediction(const ColorMix& colorMix, double exposure, double contrast) const;
};

/// Supplies the family models of one (source, destination) pair.
class MLModelContext {
 public:
  virtual ~MLModelContext() = default;
  virtual const WhiteBalanceMLModel& whiteBalanceMLModel() const = 0;
  virtual const ExposureMLModel& exposureMLModel() const = 0;
  virtual const DynamicRangeMLModel& dynamicRangeMLModel() const = 0;
  virtual const ColorMixMLModel& grayMixMLModel() const = 0;
  virtual const ExposureGreyMLModel& exposureGreyMLModel() const = 0;
  /// Which models produced values, for the conversion's result; null for a context whose models
  /// never load anything (identity models).
  virtual std::shared_ptr<const ModelUsage> modelUsage() const { return nullptr; }
};

// ---- Identity models: values pass through unchanged ----

class EyeWhiteBalanceMLModel final : public TemperatureTintWhiteBalanceMLModel {
 public:
  std::optional<double> predictTemperature(double temperature, double, double) const override { return temperature; }
  std::optional<double> predictTint(double, double tint, double) const override { return tint; }
  std::optional<double> predictRGBTemperature(double rgbTemperature, double, double, double, double) const override {
    return rgbTemperature;
  }
  std::optional<double> predictRGBTint(double, double rgbTint, double, double, double) const override {
    return rgbTint;
  }
};

class EyeExposureMLModel final : public ExposureMLModel {
 public:
  std::optional<double> predictExposure(double, double, double exposure, double) const override { return exposure; }
  std::optional<double> predictContrast(double, double, double, double contrast) const override { return contrast; }
  std::optional<double> predictSaturation(double, double, double, double saturation, double) const override {
    return saturation;
  }
  std::optional<double> predictVibrance(double, double, double, double, double vibrance) const override {
    return vibrance;
  }
};

class EyeDynamicRangeMLModel final : public DynamicRangeMLModel {
 public:
  std::optional<double> predictHighlights(double, double, double highlights, double, double, double) const override {
    return highlights;
  }
  std::optional<double> predictShadows(double, double, double, double shadows, double, double) const override {
    return shadows;
  }
  std::optional<double> predictBlacks(double, double, double, double, double blacks, double) const override {
    return blacks;
  }
  std::optional<double> predictWhites(double, double, double, double, double, double whites) const override {
    return whites;
  }
};

class EyeExposureGreyMLModel final : public ExposureGreyMLModel {
 public:
  using ExposureGreyMLModel::predictGreyContrast;
  using ExposureGreyMLModel::predictGreyExposure;
  std::optional<double> predictGreyExposure(double, double, double, double, double, double, double, double,
                                            double exposure, double) const override {
    return exposure;
  }
  std::optional<double> predictGreyContrast(double, double, double, double, double, double, double, double, double,
                                            double contrast) const override {
    return contrast;
  }
};

/// A full eight-hue mix of the given weights, stamped with its own source.
class EyeGreyMixMLModel final : public ColorMixMLModel {
 public:
  explicit EyeGreyMixMLModel(CatalogType source) : source(std::move(source)) {}
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;
  CatalogType source;
};

/// A context of identity models only.
class EyeMLModelContext final : public MLModelContext {
 public:
  /// The grey-mix model is the identity of `source` unless another is given.
  explicit EyeMLModelContext(CatalogType source, std::shared_ptr<const ColorMixMLModel> grayMixMLModel = nullptr);
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return _whiteBalanceMLModel; }
  const ExposureMLModel& exposureMLModel() const override { return _exposureMLModel; }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return _dynamicRangeMLModel; }
  const ColorMixMLModel& grayMixMLModel() const override { return *_grayMixMLModel; }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return _exposureGreyMLModel; }
  const CatalogType& source() const { return _source; }

 private:
  CatalogType _source;
  EyeWhiteBalanceMLModel _whiteBalanceMLModel;
  EyeExposureMLModel _exposureMLModel;
  EyeDynamicRangeMLModel _dynamicRangeMLModel;
  EyeExposureGreyMLModel _exposureGreyMLModel;
  std::shared_ptr<const ColorMixMLModel> _grayMixMLModel;
};

/// Kelvin the conversions assume for a camera's light source when the white balance is not
/// customised; 5500 when the source is unknown to the file.
double lightSourceTemperature(const std::optional<EXIF::EXIFLightSource>& lightSource);

/// The temperature and tint the models read from an adjustment: the customised white balance
/// (5500 K and tint 0 standing in for absent values), else the camera light source's temperature
/// and tint 0.
std::pair<double, double> modelTemperatureAndTint(const PhotoDevelopmentAdjustment& adjustment);

}  // namespace tremoline::kit
