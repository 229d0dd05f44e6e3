#pragma once

// The holders the writers share for their conversion models: one member per setting of a family
// (kit/mlmodels/model_family.h), fed by setting name. A writer keeps only the names of its pairs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_family.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// Temperature and tint, and their normalised-RGB pair; no white point.
class FamilyWhiteBalanceMLModel : public TemperatureTintWhiteBalanceMLModel {
 public:
  FamilyWhiteBalanceMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                              double vibrance) const override;
  std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                       double vibrance) const override;
  const ModelSlot temperatureModel, tintModel, rgbTemperatureModel, rgbTintModel;
};

class FamilyExposureMLModel : public ExposureMLModel {
 public:
  FamilyExposureMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) const override;
  std::optional<double> predictVibrance(double temperature, double tint, double exposure, double saturation,
                                        double vibrance) const override;
  const ModelSlot exposureModel, contrastModel, saturationModel, vibranceModel;
};

/// `suffix` ends the member names ("Turi"; "_Generator" for Lightroom's generators into Capture One).
class FamilyDynamicRangeMLModel : public DynamicRangeMLModel {
 public:
  FamilyDynamicRangeMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family,
                            std::string_view suffix = "Turi");
  std::optional<double> predictHighlights(double exposure, double brightness, double highlights, double shadows,
                                          double blacks, double whites) const override;
  std::optional<double> predictShadows(double exposure, double brightness, double highlights, double shadows,
                                       double blacks, double whites) const override;
  std::optional<double> predictBlacks(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  std::optional<double> predictWhites(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  const ModelSlot shadowsModel, highlightsModel, blacksModel, whitesModel;
};

/// The destination's black-and-white mix: each channel from its model, the source's own value where
/// it has none, every one held within -100 ... 100. Six channels give Capture One's kind of mix
/// (Luminar takes it too); eight give the full mix of Lightroom. A failing channel stops the mix
/// before the channels after it are asked.
class FamilyGreyMixMLModel : public ColorMixMLModel {
 public:
  enum class Channels { six, eight };
  FamilyGreyMixMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family,
                       Channels channels);
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;
  const ModelSlot redModel, yellowModel, greenModel, aquaModel, blueModel, magentaModel;
  /// Only in a mix of eight channels.
  const std::unique_ptr<const ModelSlot> orangeModel, purpleModel;
};

/// Exposure and contrast of a grey image from its mix.
class FamilyExposureGreyMLModel : public ExposureGreyMLModel {
 public:
  FamilyExposureGreyMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  using ExposureGreyMLModel::predictGreyContrast;
  using ExposureGreyMLModel::predictGreyExposure;
  std::optional<double> predictGreyExposure(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  std::optional<double> predictGreyContrast(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  const ModelSlot exposureModel, contrastModel;
};

/// A holder under the name of its pair: `Base` made for the one family `family`
/// (`PairMLModel<FamilyExposureMLModel, ModelFamilyCode{"AA", "LU"}>` is "AA_LU_ExposureMLModel").
template <class Base, auto family>
class PairMLModel final : public Base {
 public:
  explicit PairMLModel(std::shared_ptr<const ModelLibrary> library) : Base(std::move(library), family) {}
};

/// The models of a source's family over one library whose usage the run reports; the identity
/// models for a setting group the family leaves unset, and for every group of a source without a
/// family.
class FamilyMLModelContext : public MLModelContext {
 public:
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  /// Null when no group has a family model: the identity models load nothing.
  std::shared_ptr<const ModelUsage> modelUsage() const override;

 protected:
  FamilyMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The library of the standard models folder, with a usage of its own.
  static std::shared_ptr<const ModelLibrary> standardLibrary();

  std::shared_ptr<const ModelLibrary> library_;
  EyeMLModelContext identity_;
  std::unique_ptr<const WhiteBalanceMLModel> whiteBalance_;
  std::unique_ptr<const ExposureMLModel> exposure_;
  std::unique_ptr<const DynamicRangeMLModel> dynamicRange_;
  std::unique_ptr<const ColorMixMLModel> greyMix_;
  std::unique_ptr<const ExposureGreyMLModel> exposureGrey_;
};

}  // namespace tremoline::kit
