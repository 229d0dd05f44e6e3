#include "kit/photos/creator/photos_ml_models.h"

#include <utility>

namespace tremoline::kit {
namespace {

std::string memberPrefix(PhotosModelFamily family) {
  switch (family) {
    case PhotosModelFamily::aperture:
      return "AA_AP_";
    case PhotosModelFamily::lightroom:
      return "LR_AP_";
    case PhotosModelFamily::luminar:
      return "LU_AP_";
  }
  return "";
}

std::string featurePrefix(PhotosModelFamily family) {
  switch (family) {
    case PhotosModelFamily::aperture:
      return "aa.";
    case PhotosModelFamily::lightroom:
      return "lr.";
    case PhotosModelFamily::luminar:
      return "lu.";
  }
  return "";
}

std::map<std::string, double> whiteBalanceSettings(double temperature, double tint, double exposure) {
  return {{"temp", temperature}, {"tint", tint}, {"exposure", exposure}};
}
std::map<std::string, double> rgbSettings(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) {
  return {{"rgb_temperature", temperature},
          {"rgb_tint", tint},
          {"exposure", exposure},
          {"saturation", saturation},
          {"vibrance", vibrance}};
}
std::map<std::string, double> toneSettings(double temperature, double tint, double exposure, double contrast) {
  return {{"temp", temperature}, {"tint", tint}, {"exposure", exposure}, {"contrast", contrast}};
}
std::map<std::string, double> colourSettings(double temperature, double tint, double exposure, double saturation,
                                             double vibrance) {
  return {{"temp", temperature},
          {"tint", tint},
          {"exposure", exposure},
          {"saturation", saturation},
          {"vibrance", vibrance}};
}
std::map<std::string, double> rangeSettings(double exposure, double brightness, double highlights, double shadows,
                                            double blacks, double whites) {
  return {{"exposure", exposure}, {"brightness", brightness}, {"highlights", highlights},
          {"shadows", shadows},   {"blacks", blacks},         {"whites", whites}};
}

}  // namespace

std::optional<PhotosModelFamily> photosModelFamily(const CatalogType& source) {
  if (source == CatalogType::aperture()) return PhotosModelFamily::aperture;
  if (source == CatalogType::lightroom()) return PhotosModelFamily::lightroom;
  if (source == CatalogType::luminar4() || source == CatalogType::luminarAI() || source == CatalogType::luminarNeo())
    return PhotosModelFamily::luminar;
  return std::nullopt;
}

PhotosModelSlot::PhotosModelSlot(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family,
                                 const std::string& setting)
    : featurePrefix_(featurePrefix(family)), holder_(std::move(library), memberPrefix(family) + setting + "Turi") {}

std::optional<double> PhotosModelSlot::predict(const std::map<std::string, double>& settings) const {
  const auto* loaded = holder_.model();
  if (!loaded) {
    holder_.noteMissing();
    return std::nullopt;
  }
  // Each value goes to the feature of its name; the member's own list says which it takes.
  std::map<std::string, double> features;
  for (const auto& feature : loaded->member().inputs) {
    const std::string name(feature);
    if (name.rfind(featurePrefix_, 0) != 0) continue;
    const auto value = settings.find(name.substr(featurePrefix_.size()));
    if (value != settings.end()) features[name] = value->second;
  }
  return holder_.predict(features);
}

PhotosWhiteBalanceMLModel::PhotosWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library,
                                                     PhotosModelFamily family)
    : temperatureModel(library, family, "Temperature"),
      tintModel(library, family, "Tint"),
      rgbTemperatureModel(library, family, "nRGBTemperature"),
      rgbTintModel(library, family, "nRGBTint") {}

std::optional<double> PhotosWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                    double exposure) const {
  return temperatureModel.predict(whiteBalanceSettings(temperature, tint, exposure));
}
std::optional<double> PhotosWhiteBalanceMLModel::predictTint(double temperature, double tint, double exposure) const {
  return tintModel.predict(whiteBalanceSettings(temperature, tint, exposure));
}
std::optional<double> PhotosWhiteBalanceMLModel::predictRGBTemperature(double rgbTemperature, double rgbTint,
                                                                       double exposure, double saturation,
                                                                       double vibrance) const {
  return rgbTemperatureModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}
std::optional<double> PhotosWhiteBalanceMLModel::predictRGBTint(double rgbTemperature, double rgbTint, double exposure,
                                                                double saturation, double vibrance) const {
  return rgbTintModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}

PhotosExposureMLModel::PhotosExposureMLModel(std::shared_ptr<const ModelLibrary> library, PhotosModelFamily family)
    : exposureModel(library, family, "Exposure"),
      contrastModel(library, family, "Contrast"),
      saturationModel(library, family, "Saturation"),
      vibranceModel(library, family, "Vibrance") {}

std::optional<double> PhotosExposureMLModel::predictExposure(double temperature, double tint, double exposure,
                                                             double contrast) const {
  return exposureModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> PhotosExposureMLModel::predictContrast(double temperature, double tint, double exposure,
                                                             double contrast) const {
  return contrastModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> PhotosExposureMLModel::predictSaturation(double temperature, double tint, double exposure,
                                                               double saturation, double vibrance) const {
  return saturationModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}
std::optional<double> PhotosExposureMLModel::predictVibrance(double temperature, double tint, double exposure,
                                                             double saturation, double vibrance) const {
  return vibranceModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}

PhotosDynamicRangeMLModel::PhotosDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library,
                                                     PhotosModelFamily family)
    : shadowsModel(library, family, "Shadows"),
      highlightsModel(library, family, "Highlights"),
      blacksModel(library, family, "Blacks"),
      whitesModel(library, family, "Whites") {}

std::optional<double> PhotosDynamicRangeMLModel::predictHighlights(double exposure, double brightness,
                                                                   double highlights, double shadows, double blacks,
                                                                   double whites) const {
  return highlightsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> PhotosDynamicRangeMLModel::predictShadows(double exposure, double brightness, double highlights,
                                                                double shadows, double blacks, double whites) const {
  return shadowsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> PhotosDynamicRangeMLModel::predictBlacks(double exposure, double brightness, double highlights,
                                                               double shadows, double blacks, double whites) const {
  return blacksModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> PhotosDynamicRangeMLModel::predictWhites(double exposure, double brightness, double highlights,
                                                               double shadows, double blacks, double whites) const {
  return whitesModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

PhotosMLModelContext::PhotosMLModelContext(const CatalogType& source, PhotosModelFamily family,
                                           std::shared_ptr<const ModelLibrary> library)
    : library_(std::move(library)),
      family_(family),
      identity_(source),
      whiteBalance_(library_, family),
      exposure_(library_, family),
      dynamicRange_(library_, family) {}

std::shared_ptr<const PhotosMLModelContext> PhotosMLModelContext::make(const CatalogType& source) {
  const auto family = photosModelFamily(source);
  if (!family) return nullptr;
  auto library = std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
  return std::make_shared<const PhotosMLModelContext>(source, *family, std::move(library));
}

const ExposureMLModel& PhotosMLModelContext::exposureMLModel() const {
  if (family_ == PhotosModelFamily::aperture) return exposure_;
  return identity_.exposureMLModel();
}

const DynamicRangeMLModel& PhotosMLModelContext::dynamicRangeMLModel() const {
  if (family_ == PhotosModelFamily::aperture) return dynamicRange_;
  return identity_.dynamicRangeMLModel();
}

bool PhotosMLModelContext::anyModelAvailable() const {
  for (const auto* slot : {&whiteBalance_.temperatureModel, &whiteBalance_.tintModel})
    if (slot->holder().isAvailable()) return true;
  if (family_ != PhotosModelFamily::aperture) return false;
  for (const auto* slot : {&exposure_.exposureModel, &exposure_.contrastModel, &exposure_.saturationModel,
                           &exposure_.vibranceModel, &dynamicRange_.shadowsModel, &dynamicRange_.highlightsModel,
                           &dynamicRange_.blacksModel, &dynamicRange_.whitesModel})
    if (slot->holder().isAvailable()) return true;
  return false;
}

}  // namespace tremoline::kit
