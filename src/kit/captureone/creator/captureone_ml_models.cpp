#include "kit/captureone/creator/captureone_ml_models.h"

#include <algorithm>
#include <map>

#include "kit/adjustments/color_mix.h"

namespace tremoline::kit {

std::string familyCode(CaptureOneModelFamily family) {
  switch (family) {
    case CaptureOneModelFamily::aperture:
      return "AA";
    case CaptureOneModelFamily::lightroom:
      return "LR";
    case CaptureOneModelFamily::luminar:
      return "LU";
  }
  return "LU";
}

std::optional<CaptureOneModelFamily> captureOneModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return CaptureOneModelFamily::aperture;
  if (raw == CatalogType::lightroom().rawValue()) return CaptureOneModelFamily::lightroom;
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue())
    return CaptureOneModelFamily::luminar;
  return std::nullopt;
}

namespace {

std::string memberName(CaptureOneModelFamily family, const std::string& setting) {
  return familyCode(family) + "_CO_" + setting;
}

std::string featurePrefix(CaptureOneModelFamily family) {
  std::string code = familyCode(family);
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  return code + ".";
}

ModelSlot slot(const std::shared_ptr<const ModelLibrary>& library, CaptureOneModelFamily family,
               const std::string& setting) {
  return ModelSlot(library, memberName(family, setting), featurePrefix(family));
}

std::unique_ptr<const ModelSlot> optionalSlot(bool present, const std::shared_ptr<const ModelLibrary>& library,
                                              CaptureOneModelFamily family, const std::string& setting) {
  if (!present) return nullptr;
  return std::make_unique<const ModelSlot>(library, memberName(family, setting), featurePrefix(family));
}

// The make enters the tristimulus members as its raw value.
std::map<std::string, double> whitePointSettings(EXIF::CameraMake make, double temperature, double tint,
                                                 double exposure) {
  return {{"make", static_cast<double>(static_cast<int64_t>(make))},
          {"temp", temperature},
          {"tint", tint},
          {"exposure", exposure}};
}

std::optional<double> predictWith(const std::unique_ptr<const ModelSlot>& slot,
                                  const std::map<std::string, double>& settings) {
  if (!slot) return std::nullopt;
  return slot->predict(settings);
}

}  // namespace

// ---- White balance ----

CaptureOneWhiteBalanceMLModel::CaptureOneWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library,
                                                             CaptureOneModelFamily family)
    : temperatureModel(optionalSlot(family == CaptureOneModelFamily::luminar, library, family, "TemperatureTuri")),
      tintModel(optionalSlot(family == CaptureOneModelFamily::luminar, library, family, "TintTuri")),
      triXModel(optionalSlot(true, library, family, "TristimulusXTuri")),
      triZModel(optionalSlot(true, library, family, "TristimulusZTuri")),
      triXCorrModel(
          optionalSlot(family != CaptureOneModelFamily::luminar, library, family, "TristimulusXCamCorrectedTuri")),
      triZCorrModel(
          optionalSlot(family != CaptureOneModelFamily::luminar, library, family, "TristimulusZCamCorrectedTuri")),
      triXIncrementalModel(optionalSlot(true, library, family, "TristimulusXIncTuri")),
      triZIncrementalModel(optionalSlot(true, library, family, "TristimulusZIncTuri")),
      family_(family) {}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                        double exposure) const {
  // Only Luminar's white balance has a temperature of Capture One's; the others answer 0.
  if (!temperatureModel) return 0.0;
  return temperatureModel->predict({{"temp", temperature}, {"tint", tint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTint(double temperature, double tint,
                                                                 double exposure) const {
  if (!tintModel) return 0.0;
  return tintModel->predict({{"temp", temperature}, {"tint", tint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTristimulusX(EXIF::CameraMake make, double temperature,
                                                                         double tint, double exposure) const {
  return predictWith(triXModel, whitePointSettings(make, temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTristimulusZ(EXIF::CameraMake make, double temperature,
                                                                         double tint, double exposure) const {
  return predictWith(triZModel, whitePointSettings(make, temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictIncrementalTristimulusX(double incrementalTemperature,
                                                                                    double incrementalTint,
                                                                                    double exposure) const {
  return predictWith(triXIncrementalModel,
                     {{"inc_temp", incrementalTemperature}, {"inc_tint", incrementalTint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictIncrementalTristimulusZ(double incrementalTemperature,
                                                                                    double incrementalTint,
                                                                                    double exposure) const {
  return predictWith(triZIncrementalModel,
                     {{"inc_temp", incrementalTemperature}, {"inc_tint", incrementalTint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictCameraCorrectedTristimulusX(EXIF::CameraMake make,
                                                                                        double temperature, double tint,
                                                                                        double exposure) const {
  return predictWith(triXCorrModel, whitePointSettings(make, temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictCameraCorrectedTristimulusZ(EXIF::CameraMake make,
                                                                                        double temperature, double tint,
                                                                                        double exposure) const {
  return predictWith(triZCorrModel, whitePointSettings(make, temperature, tint, exposure));
}

// ---- Exposure ----

CaptureOneExposureMLModel::CaptureOneExposureMLModel(std::shared_ptr<const ModelLibrary> library,
                                                     CaptureOneModelFamily family)
    : exposureModel(slot(library, family, "ExposureTuri")),
      contrastModel(slot(library, family, "ContrastTuri")),
      saturationModel(slot(library, family, "SaturationTuri")) {}

std::optional<double> CaptureOneExposureMLModel::predictExposure(double temperature, double tint, double exposure,
                                                                 double contrast) const {
  return exposureModel.predict({{"temp", temperature}, {"tint", tint}, {"exposure", exposure}, {"contrast", contrast}});
}

std::optional<double> CaptureOneExposureMLModel::predictContrast(double temperature, double tint, double exposure,
                                                                 double contrast) const {
  return contrastModel.predict({{"temp", temperature}, {"tint", tint}, {"exposure", exposure}, {"contrast", contrast}});
}

std::optional<double> CaptureOneExposureMLModel::predictSaturation(double temperature, double tint, double exposure,
                                                                   double saturation, double vibrance) const {
  return saturationModel.predict({{"temp", temperature},
                                  {"tint", tint},
                                  {"exposure", exposure},
                                  {"saturation", saturation},
                                  {"vibrance", vibrance}});
}

// ---- Dynamic range ----

namespace {
std::map<std::string, double> toneSettings(double exposure, double brightness, double highlights, double shadows,
                                           double blacks, double whites) {
  // "exp" is the name Lightroom's blacks and whites generators give the exposure.
  return {{"exposure", exposure}, {"exp", exposure},  {"brightness", brightness}, {"highlights", highlights},
          {"shadows", shadows},   {"blacks", blacks}, {"whites", whites}};
}
const char* toneMember(CaptureOneModelFamily family, const char* setting, const char* generator) {
  return family == CaptureOneModelFamily::lightroom ? generator : setting;
}
}  // namespace

CaptureOneDynamicRangeMLModel::CaptureOneDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library,
                                                             CaptureOneModelFamily family)
    : shadowsModel(slot(library, family, toneMember(family, "ShadowsTuri", "Shadows_Generator"))),
      highlightsModel(slot(library, family, toneMember(family, "HighlightsTuri", "Highlights_Generator"))),
      blacksModel(slot(library, family, toneMember(family, "BlacksTuri", "Blacks_Generator"))),
      whitesModel(slot(library, family, toneMember(family, "WhitesTuri", "Whites_Generator"))) {}

std::optional<double> CaptureOneDynamicRangeMLModel::predictHighlights(double exposure, double brightness,
                                                                       double highlights, double shadows, double blacks,
                                                                       double whites) const {
  return highlightsModel.predict(toneSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

std::optional<double> CaptureOneDynamicRangeMLModel::predictShadows(double exposure, double brightness,
                                                                    double highlights, double shadows, double blacks,
                                                                    double whites) const {
  return shadowsModel.predict(toneSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

std::optional<double> CaptureOneDynamicRangeMLModel::predictBlacks(double exposure, double brightness,
                                                                   double highlights, double shadows, double blacks,
                                                                   double whites) const {
  return blacksModel.predict(toneSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

std::optional<double> CaptureOneDynamicRangeMLModel::predictWhites(double exposure, double brightness,
                                                                   double highlights, double shadows, double blacks,
                                                                   double whites) const {
  return whitesModel.predict(toneSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

// ---- Black and white ----

CaptureOneGreyMixMLModel::CaptureOneGreyMixMLModel(std::shared_ptr<const ModelLibrary> library,
                                                   CaptureOneModelFamily family)
    : redModel(slot(library, family, "GrayMixRedTuri")),
      yellowModel(slot(library, family, "GrayMixYellowTuri")),
      greenModel(slot(library, family, "GrayMixGreenTuri")),
      aquaModel(slot(library, family, "GrayMixCyanTuri")),
      blueModel(slot(library, family, "GrayMixBlueTuri")),
      magentaModel(slot(library, family, "GrayMixMagentaTuri")) {}

std::shared_ptr<ColorMix> CaptureOneGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                               double yellow, double magenta, double orange,
                                                               double purple, double exposure, double contrast) const {
  // Every channel model gets the whole mix; Lightroom calls cyan "aqua".
  const std::map<std::string, double> settings = {{"bw.red", red},         {"bw.green", green},   {"bw.blue", blue},
                                                  {"bw.cyan", cyan},       {"bw.aqua", cyan},     {"bw.yellow", yellow},
                                                  {"bw.magenta", magenta}, {"bw.orange", orange}, {"bw.purple", purple},
                                                  {"exposure", exposure},  {"contrast", contrast}};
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

// ---- The context ----

CaptureOneMLModelContext::CaptureOneMLModelContext(const CatalogType& source,
                                                   std::shared_ptr<const ModelLibrary> library)
    : library_(std::move(library)), family_(captureOneModelFamily(source)), identity_(source) {
  if (!family_) return;
  whiteBalance_ = std::make_unique<const CaptureOneWhiteBalanceMLModel>(library_, *family_);
  exposure_ = std::make_unique<const CaptureOneExposureMLModel>(library_, *family_);
  dynamicRange_ = std::make_unique<const CaptureOneDynamicRangeMLModel>(library_, *family_);
  greyMix_ = std::make_unique<const CaptureOneGreyMixMLModel>(library_, *family_);
}

std::shared_ptr<const CaptureOneMLModelContext> CaptureOneMLModelContext::make(const CatalogType& source) {
  auto library = std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
  return std::make_shared<const CaptureOneMLModelContext>(source, std::move(library));
}

const WhiteBalanceMLModel& CaptureOneMLModelContext::whiteBalanceMLModel() const {
  return whiteBalance_ ? *whiteBalance_ : identity_.whiteBalanceMLModel();
}
const ExposureMLModel& CaptureOneMLModelContext::exposureMLModel() const {
  return exposure_ ? *exposure_ : identity_.exposureMLModel();
}
const DynamicRangeMLModel& CaptureOneMLModelContext::dynamicRangeMLModel() const {
  return dynamicRange_ ? *dynamicRange_ : identity_.dynamicRangeMLModel();
}
const ColorMixMLModel& CaptureOneMLModelContext::grayMixMLModel() const {
  return greyMix_ ? *greyMix_ : identity_.grayMixMLModel();
}

std::shared_ptr<const ModelUsage> CaptureOneMLModelContext::modelUsage() const {
  return family_ && library_ ? library_->usage() : nullptr;
}

}  // namespace tremoline::kit
