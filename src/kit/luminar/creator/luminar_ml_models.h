#pragma once

// The conversion models whose destination is Luminar: the Aperture ("AA_LU_") and Lightroom
// Classic ("LR_LU_") families. Each member is looked for once, on first use; a member without a
// model gives no value (the grey mix keeps the source's channel).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

enum class LuminarModelFamily { aperture, lightroom };
/// Aperture and Lightroom Classic; none for every other kind, which gets the identity models.
std::optional<LuminarModelFamily> luminarModelFamily(const CatalogType& source);

/// Temperature and tint, and their normalised-RGB pair; no white point.
class LuminarWhiteBalanceMLModel : public TemperatureTintWhiteBalanceMLModel {
 public:
  LuminarWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                              double vibrance) const override;
  std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                       double vibrance) const override;
  const ModelSlot temperatureModel, tintModel, rgbTemperatureModel, rgbTintModel;
};

class LuminarExposureMLModel : public ExposureMLModel {
 public:
  LuminarExposureMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family);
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

class LuminarDynamicRangeMLModel : public DynamicRangeMLModel {
 public:
  LuminarDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family);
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

/// Six channels, each from its model or the source's own value, held within -100 ... 100.
class LuminarGreyMixMLModel : public ColorMixMLModel {
 public:
  LuminarGreyMixMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family);
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;
  const ModelSlot redModel, yellowModel, greenModel, aquaModel, blueModel, magentaModel;

 private:
  LuminarModelFamily family_;
};

class LuminarExposureGreyMLModel : public ExposureGreyMLModel {
 public:
  LuminarExposureGreyMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family);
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

// The holders under the names of their pair.
#define TREMOLINE_LUMINAR_HOLDER(name, base, family)              \
  class name final : public base {                                \
   public:                                                        \
    explicit name(std::shared_ptr<const ModelLibrary> library)    \
        : base(std::move(library), LuminarModelFamily::family) {} \
  };
TREMOLINE_LUMINAR_HOLDER(AA_LU_WhiteBalanceMLModel, LuminarWhiteBalanceMLModel, aperture)
TREMOLINE_LUMINAR_HOLDER(LR_LU_WhiteBalanceMLModel, LuminarWhiteBalanceMLModel, lightroom)
TREMOLINE_LUMINAR_HOLDER(AA_LU_ExposureMLModel, LuminarExposureMLModel, aperture)
TREMOLINE_LUMINAR_HOLDER(LR_LU_ExposureMLModel, LuminarExposureMLModel, lightroom)
TREMOLINE_LUMINAR_HOLDER(AA_LU_DynamicRangeMLModel, LuminarDynamicRangeMLModel, aperture)
TREMOLINE_LUMINAR_HOLDER(LR_LU_DynamicRangeMLModel, LuminarDynamicRangeMLModel, lightroom)
TREMOLINE_LUMINAR_HOLDER(AA_LU_GreyMixMLModel, LuminarGreyMixMLModel, aperture)
TREMOLINE_LUMINAR_HOLDER(LR_LU_GreyMixMLModel, LuminarGreyMixMLModel, lightroom)
TREMOLINE_LUMINAR_HOLDER(AA_LU_ExposureGreyMLModel, LuminarExposureGreyMLModel, aperture)
TREMOLINE_LUMINAR_HOLDER(LR_LU_ExposureGreyMLModel, LuminarExposureGreyMLModel, lightroom)
#undef TREMOLINE_LUMINAR_HOLDER

/// The five models of a source into Luminar over one library whose usage the run reports; the
/// identity models for a kind without a family.
class LuminarMLModelContext final : public MLModelContext {
 public:
  LuminarMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder.
  static std::shared_ptr<const LuminarMLModelContext> make(const CatalogType& source);

  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  /// Null for the identity models, which load nothing.
  std::shared_ptr<const ModelUsage> modelUsage() const override;
  std::optional<LuminarModelFamily> family() const { return family_; }

 private:
  std::shared_ptr<const ModelLibrary> library_;
  std::optional<LuminarModelFamily> family_;
  EyeMLModelContext identity_;
  std::unique_ptr<const WhiteBalanceMLModel> whiteBalance_;
  std::unique_ptr<const ExposureMLModel> exposure_;
  std::unique_ptr<const DynamicRangeMLModel> dynamicRange_;
  std::unique_ptr<const ColorMixMLModel> greyMix_;
  std::unique_ptr<const ExposureGreyMLModel> exposureGrey_;
};

}  // namespace tremoline::kit
