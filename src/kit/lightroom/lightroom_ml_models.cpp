#include "kit/lightroom/lightroom_ml_models.h"

#include <algorithm>

#include "kit/mlmodels/model_registry.h"

namespace tremoline::kit {

std::string memberPrefix(LightroomModelFamily family) {
  return family == LightroomModelFamily::aperture ? "AA_LR_" : "LU_LR_";
}

std::optional<LightroomModelFamily> lightroomModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return LightroomModelFamily::aperture;
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue()) {
    return LightroomModelFamily::luminar;
  }
  return std::nullopt;
}

LightroomModelSlot::LightroomModelSlot(std::shared_ptr<const ModelLibrary> library, LightroomModelFamily family,
                                       const std::string& setting)
    : featurePrefix_(family == LightroomModelFamily::aperture ? "aa." : "lu."),
      holder_(std::move(library), memberPrefix(family) + setting + "Turi") {}

std::optional<double> LightroomModelSlot::predict(const std::map<std::string, double>& settings) const {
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

// ---- White balance ----

namespace {
std::map<std::string, double> whiteBalanceSettings(double temperature, double tint, double exposure) {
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
}  // namespace

LightroomWhiteBalanceMLModel::LightroomWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library,
                                                           LightroomModelFamily family)
    : temperatureModel(library, family, "Temperature"),
      tintModel(library, family, "Tint"),
      rgbTemperatureModel(library, family, "nRGBTemperature"),
      rgbTintModel(library, family, "nRGBTint") {}

std::optional<double> LightroomWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                       double exposure) const {
  return temperatureModel.predict(whiteBalanceSettings(temperature, tint, exposure));
}
std::optional<double> LightroomWhiteBalanceMLModel::predictTint(double temperature, double tint,
                                                                double exposure) const {
  return tintModel.predict(whiteBalanceSettings(temperature, tint, exposure));
}
std::optional<double> LightroomWhiteBalanceMLModel::predictRGBTemperature(double rgbTemperature, double rgbTint,
                                                                          double exposure, double saturation,
                                                                          double vibrance) const {
  return rgbTemperatureModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}
std::optional<double> LightroomWhiteBalanceMLModel::predictRGBTint(double rgbTemperature, double rgbTint,
                                                                   double exposure, double saturation,
                                                                   double vibrance) const {
  return rgbTintModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}

// ---- Exposure ----

namespace {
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
}  // namespace

LightroomExposureMLModel::LightroomExposureMLModel(std::shared_ptr<const ModelLibrary> library,
                                                   LightroomModelFamily family)
    : exposureModel(library, family, "Exposure"),
      contrastModel(library, family, "Contrast"),
      saturationModel(library, family, "Saturation"),
      vibranceModel(library, family, "Vibrance") {}

std::optional<double> LightroomExposureMLModel::predictExposure(double temperature, double tint, double exposure,
                                                                double contrast) const {
  return exposureModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> LightroomExposureMLModel::predictContrast(double temperature, double tint, double exposure,
                                                                double contrast) const {
  return contrastModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> LightroomExposureMLModel::predictSaturation(double temperature, double tint, double exposure,
                                                                  double saturation, double vibrance) const {
  return saturationModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}
std::optional<double> LightroomExposureMLModel::predictVibrance(double temperature, double tint, double exposure,
                                                                double saturation, double vibrance) const {
  return vibranceModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}

// ---- Dynamic range ----

LightroomDynamicRangeMLModel::LightroomDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library,
                                                           LightroomModelFamily family)
    : shadowsModel(library, family, "Shadows"),
      highlightsModel(library, family, "Highlights"),
      blacksModel(library, family, "Blacks"),
      whitesModel(library, family, "Whites") {}

namespace {
std::map<std::string, double> dynamicRangeSettings(double exposure, double brightness, double highlights,
                                                   double shadows, double blacks, double whites) {
  return {{"exposure", exposure}, {"brightness", brightness}, {"highlights", highlights},
          {"shadows", shadows},   {"blacks", blacks},         {"whites", whites}};
}
}  // namespace

std::optional<double> LightroomDynamicRangeMLModel::predictHighlights(double exposure, double brightness,
                                                                      double highlights, double shadows, double blacks,
                                                                      double whites) const {
  return highlightsModel.predict(dynamicRangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LightroomDynamicRangeMLModel::predictShadows(double exposure, double brightness,
                                                                   double highlights, double shadows, double blacks,
                                                                   double whites) const {
  return shadowsModel.predict(dynamicRangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LightroomDynamicRangeMLModel::predictBlacks(double exposure, double brightness, double highlights,
                                                                  double shadows, double blacks, double whites) const {
  return blacksModel.predict(dynamicRangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> LightroomDynamicRangeMLModel::predictWhites(double exposure, double brightness, double highlights,
                                                                  double shadows, double blacks, double whites) const {
  return whitesModel.predict(dynamicRangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

// ---- Black and white ----

namespace {
std::map<std::string, double> greySettings(double red, double green, double blue, double cyan, double yellow,
                                           double magenta, double exposure, double contrast) {
  return {{"bw.red", red},       {"bw.green", green},     {"bw.blue", blue},      {"bw.cyan", cyan},
          {"bw.yellow", yellow}, {"bw.magenta", magenta}, {"exposure", exposure}, {"contrast", contrast}};
}
}  // namespace

LightroomGreyMixMLModel::LightroomGreyMixMLModel(std::shared_ptr<const ModelLibrary> library,
                                                 LightroomModelFamily family)
    : redModel(library, family, "GrayMixRed"),
      yellowModel(library, family, "GrayMixYellow"),
      orangeModel(library, family, "GrayMixOrange"),
      greenModel(library, family, "GrayMixGreen"),
      aquaModel(library, family, "GrayMixCyan"),
      blueModel(library, family, "GrayMixBlue"),
      purpleModel(library, family, "GrayMixPurple"),
      magentaModel(library, family, "GrayMixMagenta") {}

std::shared_ptr<ColorMix> LightroomGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                              double yellow, double magenta, double orange,
                                                              double purple, double exposure, double contrast) const {
  const auto settings = greySettings(red, green, blue, cyan, yellow, magenta, exposure, contrast);
  // A failing channel model stops the mix before the channels after it are asked.
  const auto channel = [&](const LightroomModelSlot& slot, double source) {
    return std::clamp(slot.predict(settings).value_or(source), -100.0, 100.0);
  };
  const double r = channel(redModel, red);
  const double o = channel(orangeModel, orange);
  const double y = channel(yellowModel, yellow);
  const double g = channel(greenModel, green);
  const double c = channel(aquaModel, cyan);
  const double b = channel(blueModel, blue);
  const double p = channel(purpleModel, purple);
  const double m = channel(magentaModel, magenta);
  return ColorMix::full(CatalogType::unknown(), r, o, y, g, c, b, p, m);
}

LightroomExposureGreyMLModel::LightroomExposureGreyMLModel(std::shared_ptr<const ModelLibrary> library,
                                                           LightroomModelFamily family)
    : exposureModel(library, family, "GrayMixExposure"), contrastModel(library, family, "GrayMixContrast") {}

std::optional<double> LightroomExposureGreyMLModel::predictGreyExposure(double red, double green, double blue,
                                                                        double cyan, double yellow, double magenta,
                                                                        double /*orange*/, double /*purple*/,
                                                                        double exposure, double contrast) const {
  return exposureModel.predict(greySettings(red, green, blue, cyan, yellow, magenta, exposure, contrast));
}
std::optional<double> LightroomExposureGreyMLModel::predictGreyContrast(double red, double green, double blue,
                                                                        double cyan, double yellow, double magenta,
                                                                        double /*orange*/, double /*purple*/,
                                                                        double exposure, double contrast) const {
  return contrastModel.predict(greySettings(red, green, blue, cyan, yellow, magenta, exposure, contrast));
}

// ---- The family ----

LightroomMLModelContext::LightroomMLModelContext(LightroomModelFamily family,
                                                 std::shared_ptr<const ModelLibrary> library)
    : library_(std::move(library)),
      whiteBalance_(library_, family),
      exposure_(library_, family),
      dynamicRange_(library_, family),
      greyMix_(library_, family),
      exposureGrey_(library_, family) {}

std::shared_ptr<const MLModelContext> LightroomMLModelContext::make(const CatalogType& source) {
  const auto family = lightroomModelFamily(source);
  if (!family) return nullptr;
  auto library = std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
  return std::make_shared<const LightroomMLModelContext>(*family, std::move(library));
}

}  // namespace tremoline::kit
