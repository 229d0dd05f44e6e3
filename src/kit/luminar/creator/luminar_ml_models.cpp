#include "kit/luminar/creator/luminar_ml_models.h"

#include <algorithm>
#include <map>

#include "kit/adjustments/color_mix.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

std::optional<LuminarModelFamily> luminarModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return LuminarModelFamily::aperture;
  if (raw == CatalogType::lightroom().rawValue()) return LuminarModelFamily::lightroom;
  return std::nullopt;
}

namespace {

ModelSlot slot(const std::shared_ptr<const ModelLibrary>& library, LuminarModelFamily family,
               const std::string& setting) {
  const bool aperture = family == LuminarModelFamily::aperture;
  return ModelSlot(library, std::string(aperture ? "AA_LU_" : "LR_LU_") + setting + "Turi", aperture ? "aa." : "lr.");
}

std::map<std::string, double> whiteSettings(double temperature, double tint, double exposure) {
  return {{"temp", temperature}, {"tint", tint}, {"exposure", exposure}};
}
std::map<std::string, double> rgbSettings(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                          double vibrance) {
  return {{"rgb_temperature", rgbTemperature},
          {"rgb_tint", rgbTint},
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
// Lightroom's grey members call cyan "aqua"; Aperture's take red, green and blue only.
std::map<std::string, double> greySettings(double red, double green, double blue, double cyan, double yellow,
                                           double magenta, double orange, double purple, double exposure,
                                           double contrast) {
  return {{"bw.red", red},        {"bw.green", green},     {"bw.blue", blue},     {"bw.aqua", cyan},
          {"bw.yellow", yellow},  {"bw.magenta", magenta}, {"bw.orange", orange}, {"bw.purple", purple},
          {"exposure", exposure}, {"contrast", contrast}};
}

}  // namespace

LuminarWhiteBalanceMLModel::LuminarWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library,
                                                       LuminarModelFamily family)
    : temperatureModel(slot(library, family, "Temperature")),
      tintModel(slot(library, family, "Tint")),
      rgbTemperatureModel(slot(library, family, "nRGBTemperature")),
      rgbTintModel(slot(library, family, "nRGBTint")) {}

std::optional<double> LuminarWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                     double exposure) const {
  return temperatureModel.predict(whiteSettings(temperature, tint, exposure));
}
std::optional<double> LuminarWhiteBalanceMLModel::predictTint(double temperature, double tint, double exposure) const {
  return tintModel.predict(whiteSettings(temperature, tint, exposure));
}
std::optional<double> LuminarWhiteBalanceMLModel::predictRGBTemperature(double rgbTemperature, double rgbTint,
                                                                        double exposure, double saturation,
                                                                        double vibrance) const {
  return rgbTemperatureModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}
std::optional<double> LuminarWhiteBalanceMLModel::predictRGBTint(double rgbTemperature, double rgbTint, double exposure,
                                                                 double saturation, double vibrance) const {
  return rgbTintModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}

LuminarExposureMLModel::LuminarExposureMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family)
    : exposureModel(slot(library, family, "Exposure")),
      contrastModel(slot(library, family, "Contrast")),
      saturationModel(slot(library, family, "Saturation")),
      vibranceModel(slot(library, family, "Vibrance")) {}

std::optional<double> LuminarExposureMLModel::predictExposure(double temperature, double tint, double exposure,
                                                              double contrast) const {
  return exposureModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> LuminarExposureMLModel::predictContrast(double temperature, double tint, double exposure,
                                                              double contrast) const {
  return contrastModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> LuminarExposureMLModel::predictSaturation(double temperature, double tint, double exposure,
                                                                double saturation, double vibrance) const {
  return saturationModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}
std::optional<double> LuminarExposureMLModel::predictVibrance(double temperature, double tint, double exposure,
                                                              double saturation, double vibrance) const {
  return vibranceModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}

LuminarDynamicRangeMLModel::LuminarDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library,
                                                       LuminarModelFamily family)
    : shadowsModel(slot(library, family, "Shadows")),
      highlightsModel(slot(library, family, "Highlights")),
      blacksModel(slot(library, family, "Blacks")),
      whitesModel(slot(library, family, "Whites")) {}

std::optional<double> LuminarDynamicRangeMLModel::predictHighlights(double exposure, double brightness,
                                                                    double highlights, double shadows, double blacks,
                                                                    double whites) const {
  return highlightsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LuminarDynamicRangeMLModel::predictShadows(double exposure, double brightness, double highlights,
                                                                 double shadows, double blacks, double whites) const {
  return shadowsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LuminarDynamicRangeMLModel::predictBlacks(double exposure, double brightness, double highlights,
                                                                double shadows, double blacks, double whites) const {
  return blacksModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LuminarDynamicRangeMLModel::predictWhites(double exposure, double brightness, double highlights,
                                                                double shadows, double blacks, double whites) const {
  return whitesModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

LuminarGreyMixMLModel::LuminarGreyMixMLModel(std::shared_ptr<const ModelLibrary> library, LuminarModelFamily family)
    : redModel(slot(library, family, "GrayMixRed")),
      yellowModel(slot(library, family, "GrayMixYellow")),
      greenModel(slot(library, family, "GrayMixGreen")),
      aquaModel(slot(library, family, "GrayMixCyan")),
      blueModel(slot(library, family, "GrayMixBlue")),
      magentaModel(slot(library, family, "GrayMixMagenta")),
      family_(family) {}

std::shared_ptr<ColorMix> LuminarGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                            double yellow, double magenta, double orange, double purple,
                                                            double exposure, double contrast) const {
  if (family_ == LuminarModelFamily::aperture)
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "Prediting BW Color Mix from Aperture to LU");
  const auto settings = greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast);
  // A failing channel stops the mix before the channels after it are asked.
  const auto channel = [&](const ModelSlot& model, double source) {
    return std::clamp(model.predict(settings).value_or(source), -100.0, 100.0);
  };
  const double r = channel(redModel, red);
  const double y = channel(yellowModel, yellow);
  const double g = channel(greenModel, green);
  const double c = channel(aquaModel, cyan);
  const double b = channel(blueModel, blue);
  const double m = channel(magentaModel, magenta);
  return ColorMix::captureOne(CatalogType::unknown(), r, g, b, c, m, y);
}

LuminarExposureGreyMLModel::LuminarExposureGreyMLModel(std::shared_ptr<const ModelLibrary> library,
                                                       LuminarModelFamily family)
    : exposureModel(slot(library, family, "GrayMixExposure")),
      contrastModel(slot(library, family, "GrayMixContrast")) {}

std::optional<double> LuminarExposureGreyMLModel::predictGreyExposure(double red, double green, double blue,
                                                                      double cyan, double yellow, double magenta,
                                                                      double orange, double purple, double exposure,
                                                                      double contrast) const {
  return exposureModel.predict(
      greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast));
}
std::optional<double> LuminarExposureGreyMLModel::predictGreyContrast(double red, double green, double blue,
                                                                      double cyan, double yellow, double magenta,
                                                                      double orange, double purple, double exposure,
                                                                      double contrast) const {
  return contrastModel.predict(
      greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast));
}

LuminarMLModelContext::LuminarMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library)
    : library_(std::move(library)), family_(luminarModelFamily(source)), identity_(source) {
  if (!family_) return;
  whiteBalance_ = std::make_unique<const LuminarWhiteBalanceMLModel>(library_, *family_);
  exposure_ = std::make_unique<const LuminarExposureMLModel>(library_, *family_);
  dynamicRange_ = std::make_unique<const LuminarDynamicRangeMLModel>(library_, *family_);
  greyMix_ = std::make_unique<const LuminarGreyMixMLModel>(library_, *family_);
  exposureGrey_ = std::make_unique<const LuminarExposureGreyMLModel>(library_, *family_);
}

std::shared_ptr<const LuminarMLModelContext> LuminarMLModelContext::make(const CatalogType& source) {
  auto library = std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
  return std::make_shared<const LuminarMLModelContext>(source, std::move(library));
}

const WhiteBalanceMLModel& LuminarMLModelContext::whiteBalanceMLModel() const {
  return whiteBalance_ ? *whiteBalance_ : identity_.whiteBalanceMLModel();
}
const ExposureMLModel& LuminarMLModelContext::exposureMLModel() const {
  return exposure_ ? *exposure_ : identity_.exposureMLModel();
}
const DynamicRangeMLModel& LuminarMLModelContext::dynamicRangeMLModel() const {
  return dynamicRange_ ? *dynamicRange_ : identity_.dynamicRangeMLModel();
}
const ColorMixMLModel& LuminarMLModelContext::grayMixMLModel() const {
  return greyMix_ ? *greyMix_ : identity_.grayMixMLModel();
}
const ExposureGreyMLModel& LuminarMLModelContext::exposureGreyMLModel() const {
  return exposureGrey_ ? *exposureGrey_ : identity_.exposureGreyMLModel();
}
std::shared_ptr<const ModelUsage> LuminarMLModelContext::modelUsage() const {
  return family_ && library_ ? library_->usage() : nullptr;
}

}  // namespace tremoline::kit
