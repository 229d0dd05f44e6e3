#pragma once

// The conversion models whose destination is Lightroom Classic: the Aperture family ("AA_LR_")
// and the Luminar family ("LU_LR_"). Each model is looked for once, on first use; a model that is
// missing gives no prediction (the grey mix keeps the source value of its channel instead).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// The two trained families into Lightroom Classic.
enum class LightroomModelFamily { aperture, luminar };
/// "AA_LR_" or "LU_LR_": the prefix of the family's member names.
std::string memberPrefix(LightroomModelFamily family);
/// The family that serves a source kind: Aperture, Luminar 4 and Luminar AI; none for the others.
std::optional<LightroomModelFamily> lightroomModelFamily(const CatalogType& source);

/// Holds one member of a family and predicts from values named by setting ("temp", "bw.red" ...);
/// only the settings the member takes are passed on, under the family's feature prefix.
class LightroomModelSlot {
 public:
  LightroomModelSlot(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family,
                     const std::string& setting);
  /// No value when the model is unavailable; throws ConversionModelError when it cannot predict.
  std::optional<double> predict(const std::map<std::string, double>& settings) const;
  const ModelHolder& holder() const { return holder_; }

 private:
  std::string featurePrefix_;
  ModelHolder holder_;
};

// Lightroom takes temperature and tint: the white-point requirements have no model here.
class LightroomWhiteBalanceMLModel : public TemperatureTintWhiteBalanceMLModel {
 public:
  LightroomWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                              double vibrance) const override;
  std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                       double vibrance) const override;

  const LightroomModelSlot temperatureModel, tintModel, rgbTemperatureModel, rgbTintModel;
};

class LightroomExposureMLModel : public ExposureMLModel {
 public:
  LightroomExposureMLModel(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family);
  std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) const override;
  std::optional<double> predictVibrance(double temperature, double tint, double exposure, double saturation,
                                        double vibrance) const override;

  const LightroomModelSlot exposureModel, contrastModel, saturationModel, vibranceModel;
};

class LightroomDynamicRangeMLModel : public DynamicRangeMLModel {
 public:
  LightroomDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family);
  std::optional<double> predictHighlights(double exposure, double brightness, double highlights, double shadows,
                                          double blacks, double whites) const override;
  std::optional<double> predictShadows(double exposure, double brightness, double highlights, double shadows,
                                       double blacks, double whites) const override;
  std::optional<double> predictBlacks(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  std::optional<double> predictWhites(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;

  const LightroomModelSlot shadowsModel, highlightsModel, blacksModel, whitesModel;
};

/// The black-and-white mix: each channel from its model, its source value where it has none,
/// every result held within -100 ... 100.
class LightroomGreyMixMLModel : public ColorMixMLModel {
 public:
  LightroomGreyMixMLModel(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family);
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;
  using ColorMixMLModel::prediction;

  const LightroomModelSlot redModel, yellowModel, orangeModel, greenModel, aquaModel, blueModel, purpleModel,
      magentaModel;
};

class LightroomExposureGreyMLModel : public ExposureGreyMLModel {
 public:
  LightroomExposureGreyMLModel(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family);
  std::optional<double> predictGreyExposure(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  std::optional<double> predictGreyContrast(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  using ExposureGreyMLModel::predictGreyContrast;
  using ExposureGreyMLModel::predictGreyExposure;

  const LightroomModelSlot exposureModel, contrastModel;
};

/// The five models of one family, over one model library whose usage the conversion reports.
class LightroomMLModelContext final : public MLModelContext {
 public:
  LightroomMLModelContext(LightroomModelFamily family, std::shared_ptr<const ModelLibrary> library);
  /// The family of `source` over the standard models folder; null for a kind without a family.
  static std::shared_ptr<const MLModelContext> make(const CatalogType& source);

  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return whiteBalance_; }
  const ExposureMLModel& exposureMLModel() const override { return exposure_; }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return dynamicRange_; }
  const ColorMixMLModel& grayMixMLModel() const override { return greyMix_; }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return exposureGrey_; }
  std::shared_ptr<const ModelUsage> modelUsage() const override { return library_->usage(); }

 private:
  std::shared_ptr<const ModelLibrary> library_;
  LightroomWhiteBalanceMLModel whiteBalance_;
  LightroomExposureMLModel exposure_;
  LightroomDynamicRangeMLModel dynamicRange_;
  LightroomGreyMixMLModel greyMix_;
  LightroomExposureGreyMLModel exposureGrey_;
};

}  // namespace tremoline::kit
