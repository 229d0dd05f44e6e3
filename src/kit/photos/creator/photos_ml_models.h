#pragma once

// The conversion models whose destination is Apple Photos: the Aperture ("AA_AP_"), Lightroom
// Classic ("LR_AP_") and Luminar ("LU_AP_") families. Each model is looked for once, on first use;
// a missing model gives no prediction, and the writer's fixed rescaling applies instead.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

enum class PhotosModelFamily { aperture, lightroom, luminar };

/// The family that serves a source kind: Aperture, Lightroom Classic, Luminar 4, AI and Neo; none
/// for the others.
std::optional<PhotosModelFamily> photosModelFamily(const CatalogType& source);

/// One member of a family, fed the values named by setting ("temp", "exposure" ...) that it takes.
class PhotosModelSlot {
 public:
  PhotosModelSlot(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family, const std::string& setting);
  /// No value when the model is unavailable; throws ConversionModelError when it cannot predict.
  std::optional<double> predict(const std::map<std::string, double>& settings) const;
  const ModelHolder& holder() const { return holder_; }

 private:
  std::string featurePrefix_;
  ModelHolder holder_;
};

class PhotosWhiteBalanceMLModel final : public TemperatureTintWhiteBalanceMLModel {
 public:
  PhotosWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                              double vibrance) const override;
  std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                       double vibrance) const override;
  const PhotosModelSlot temperatureModel, tintModel, rgbTemperatureModel, rgbTintModel;
};

class PhotosExposureMLModel final : public ExposureMLModel {
 public:
  PhotosExposureMLModel(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family);
  std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) const override;
  std::optional<double> predictVibrance(double temperature, double tint, double exposure, double saturation,
                                        double vibrance) const override;
  const PhotosModelSlot exposureModel, contrastModel, saturationModel, vibranceModel;
};

class PhotosDynamicRangeMLModel final : public DynamicRangeMLModel {
 public:
  PhotosDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family);
  std::optional<double> predictHighlights(double exposure, double brightness, double highlights, double shadows,
                                          double blacks, double whites) const override;
  std::optional<double> predictShadows(double exposure, double brightness, double highlights, double shadows,
                                       double blacks, double whites) const override;
  std::optional<double> predictBlacks(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  std::optional<double> predictWhites(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  const PhotosModelSlot shadowsModel, highlightsModel, blacksModel, whitesModel;
};

/// The models of one source into Apple Photos: white balance from the source's family; exposure
/// and dynamic range from it for Aperture only; the identity models for everything else.
class PhotosMLModelContext final : public MLModelContext {
 public:
  PhotosMLModelContext(const CatalogType& source, PhotosModelFamily family,
                       std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder; null for a kind without a family.
  static std::shared_ptr<const PhotosMLModelContext> make(const CatalogType& source);

  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return whiteBalance_; }
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override { return identity_.grayMixMLModel(); }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return identity_.exposureGreyMLModel(); }
  std::shared_ptr<const ModelUsage> modelUsage() const override { return library_->usage(); }
  /// Whether any model the context would ask can be loaded.
  bool anyModelAvailable() const;

 private:
  std::shared_ptr<const ModelLibrary> library_;
  PhotosModelFamily family_;
  EyeMLModelContext identity_;
  PhotosWhiteBalanceMLModel whiteBalance_;
  PhotosExposureMLModel exposure_;
  PhotosDynamicRangeMLModel dynamicRange_;
};

}  // namespace tremoline::kit
