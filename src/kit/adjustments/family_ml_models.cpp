/*
 * Puts a family of trained models behind the kit's model interfaces. Predictions pack their
 * arguments with a builder from model_inputs and pass them to a named slot of the family; an
 * absent answer goes back to the caller, except in the grey mix, which then falls back to the
 * source value. Related predictions share a builder, so they work from the same inputs. The
 * context at the end hands out a family group where it holds one and the identity group otherwise,
 * choosing separately for each kind.
 */
#include "kit/adjustments/family_ml_models.h"

#include <algorithm>

#include "kit/adjustments/color_mix.h"

namespace tremoline::kit {

using namespace model_inputs;

// ---- White balance ----

FamilyWhiteBalanceMLModel::FamilyWhiteBalanceMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                                     const ModelFamilyNames& family)
    : temperatureModel(family.slot(library, "Temperature")),
      tintModel(family.slot(library, "Tint")),
      rgbTemperatureModel(family.slot(library, "nRGBTemperature")),
      rgbTintModel(family.slot(library, "nRGBTint")) {}

// Temperature and tint are predicted from the same three inputs but by separate slots, so a caller
// may get one and not the other. The input temperature is not used as a fallback here.
std::optional<double> FamilyWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                    double exposure) const {
  return temperatureModel.predict(whiteSettings(temperature, tint, exposure));
}
std::optional<double> FamilyWhiteBalanceMLModel::predictTint(double temperature, double tint, double exposure) const {
  return tintModel.predict(whiteSettings(temperature, tint, exposure));
}
std::optional<double> FamilyWhiteBalanceMLModel::predictRGBTemperature(double rgbTemperature, double rgbTint,
                                                                       double exposure, double saturation,
                                                                       double vibrance) const {
  return rgbTemperatureModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}
std::optional<double> FamilyWhiteBalanceMLModel::predictRGBTint(double rgbTemperature, double rgbTint, double exposure,
                                                                double saturation, double vibrance) const {
  return rgbTintModel.predict(rgbSettings(rgbTemperature, rgbTint, exposure, saturation, vibrance));
}

// ---- Exposure ----

FamilyExposureMLModel::FamilyExposureMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                             const ModelFamilyNames& family)
    : exposureModel(family.slot(library, "Exposure")),
      contrastModel(family.slot(library, "Contrast")),
      saturationModel(family.slot(library, "Saturation")),
      vibranceModel(family.slot(library, "Vibrance")) {}

// Exposure and contrast are predicted from both source values together with temperature and tint.
// Neither method uses the other's result, so they can be called in either order.
std::optional<double> FamilyExposureMLModel::predictExposure(double temperature, double tint, double exposure,
                                                             double contrast) const {
  return exposureModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
std::optional<double> FamilyExposureMLModel::predictContrast(double temperature, double tint, double exposure,
                                                             double contrast) const {
  return contrastModel.predict(toneSettings(temperature, tint, exposure, contrast));
}
// Saturation and vibrance take the place of contrast among the inputs here, so contrast has no
// influence on this prediction or on predictVibrance.
std::optional<double> FamilyExposureMLModel::predictSaturation(double temperature, double tint, double exposure,
                                                               double saturation, double vibrance) const {
  return saturationModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}
std::optional<double> FamilyExposureMLModel::predictVibrance(double temperature, double tint, double exposure,
                                                             double saturation, double vibrance) const {
  return vibranceModel.predict(colourSettings(temperature, tint, exposure, saturation, vibrance));
}

// ---- Dynamic range ----

FamilyDynamicRangeMLModel::FamilyDynamicRangeMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                                     const ModelFamilyNames& family, std::string_view suffix)
    : shadowsModel(family.slot(library, "Shadows", suffix)),
      highlightsModel(family.slot(library, "Highlights", suffix)),
      blacksModel(family.slot(library, "Blacks", suffix)),
      whitesModel(family.slot(library, "Whites", suffix)) {}

// The four range predictions take the same six arguments in the same order, highlights before
// shadows. They are plain doubles, so the compiler does not notice a swap; the constructor lists
// the slots in another order, shadows first.
std::optional<double> FamilyDynamicRangeMLModel::predictHighlights(double exposure, double brightness,
                                                                   double highlights, double shadows, double blacks,
                                                                   double whites) const {
  return highlightsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> FamilyDynamicRangeMLModel::predictShadows(double exposure, double brightness, double highlights,
                                                                double shadows, double blacks, double whites) const {
  return shadowsModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> FamilyDynamicRangeMLModel::predictBlacks(double exposure, double brightness, double highlights,
                                                               double shadows, double blacks, double whites) const {
  return blacksModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}
std::optional<double> FamilyDynamicRangeMLModel::predictWhites(double exposure, double brightness, double highlights,
                                                               double shadows, double blacks, double whites) const {
  return whitesModel.predict(rangeSettings(exposure, brightness, highlights, shadows, blacks, whites));
}

// ---- Black and white ----

namespace {
// Null stands for the six-channel form, and prediction reads it that way. In the eight-channel
// form the pointer is set whether or not the slot can later give a prediction.
std::unique_ptr<const ModelSlot> eighthSlot(FamilyGreyMixMLModel::Channels channels,
                                            const std::shared_ptr<const ModelLibrary>& library,
                                            const ModelFamilyNames& family, std::string_view setting) {
  if (channels != FamilyGreyMixMLModel::Channels::eight) return nullptr;
  return std::make_unique<const ModelSlot>(library, family.member(setting), family.featurePrefix());
}
}  // namespace

// The same channels value decides both optional slots, so they are either both set or both null.
// The cyan slot name feeds aquaModel, which prediction uses for the cyan channel.
FamilyGreyMixMLModel::FamilyGreyMixMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                           const ModelFamilyNames& family, Channels channels)
    : redModel(family.slot(library, "GrayMixRed")),
      yellowModel(family.slot(library, "GrayMixYellow")),
      greenModel(family.slot(library, "GrayMixGreen")),
      aquaModel(family.slot(library, "GrayMixCyan")),
      blueModel(family.slot(library, "GrayMixBlue")),
      magentaModel(family.slot(library, "GrayMixMagenta")),
      orangeModel(eighthSlot(channels, library, family, "GrayMixOrange")),
      purpleModel(eighthSlot(channels, library, family, "GrayMixPurple")) {}

// Orange and purple are inputs in both forms, although the six-channel result has no place for
// them.
std::shared_ptr<ColorMix> FamilyGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                           double yellow, double magenta, double orange, double purple,
                                                           double exposure, double contrast) const {
  // Built once from the source values, so a channel predicted earlier does not alter the inputs of
  // a later one.
  const auto settings = greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast);
  const auto channel = [&](const ModelSlot& model, double source) {
    // Without a prediction the channel keeps its source value, and the limit covers both cases: a
    // prediction of 130 becomes 100, a source of 35 without a prediction stays 35, and a source of
    // -120 becomes -100.
    return std::clamp(model.predict(settings).value_or(source), -100.0, 100.0);
  };
  if (orangeModel && purpleModel) {
    // Named locals fix the order in which the slots are asked; as arguments of one call they would
    // be evaluated in an order the language leaves open.
    const double r = channel(redModel, red);
    const double o = channel(*orangeModel, orange);
    const double y = channel(yellowModel, yellow);
    const double g = channel(greenModel, green);
    const double c = channel(aquaModel, cyan);
    const double b = channel(blueModel, blue);
    const double p = channel(*purpleModel, purple);
    const double m = channel(magentaModel, magenta);
    // ColorMix::full takes orange and yellow straight after red, while greySettings takes green
    // and blue there. Both take plain doubles, so values in the wrong order would still compile.
    return ColorMix::full(CatalogType::unknown(), r, o, y, g, c, b, p, m);
  }
  const double r = channel(redModel, red);
  const double y = channel(yellowModel, yellow);
  const double g = channel(greenModel, green);
  const double c = channel(aquaModel, cyan);
  const double b = channel(blueModel, blue);
  const double m = channel(magentaModel, magenta);
  // captureOne wants magenta before yellow, the reverse of the order in which greySettings takes
  // them.
  return ColorMix::captureOne(CatalogType::unknown(), r, g, b, c, m, y);
}

// These slots are separate from those of FamilyExposureMLModel: here exposure and contrast are
// predicted from the eight grey channels and the source exposure and contrast, with no temperature
// or tint.
FamilyExposureGreyMLModel::FamilyExposureGreyMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                                     const ModelFamilyNames& family)
    : exposureModel(family.slot(library, "GrayMixExposure")), contrastModel(family.slot(library, "GrayMixContrast")) {}

// The slot's answer is returned without the limit that the grey mix applies, and it may be absent.
std::optional<double> FamilyExposureGreyMLModel::predictGreyExposure(double red, double green, double blue, double cyan,
                                                                     double yellow, double magenta, double orange,
                                                                     double purple, double exposure,
                                                                     double contrast) const {
  return exposureModel.predict(
      greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast));
}
std::optional<double> FamilyExposureGreyMLModel::predictGreyContrast(double red, double green, double blue, double cyan,
                                                                     double yellow, double magenta, double orange,
                                                                     double purple, double exposure,
                                                                     double contrast) const {
  return contrastModel.predict(
      greySettings(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast));
}

// ---- The context ----

FamilyMLModelContext::FamilyMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library)
    : library_(std::move(library)), identity_(source) {}

// Each call makes a new library with a new usage object, so contexts meant to share one usage have
// to share one returned pointer.
std::shared_ptr<const ModelLibrary> FamilyMLModelContext::standardLibrary() {
  return std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
}

// Falls back to the identity group while no family group is set, so the caller gets a reference
// without a null test. The caller does not own it and should not keep it beyond the context.
const WhiteBalanceMLModel& FamilyMLModelContext::whiteBalanceMLModel() const {
  return whiteBalance_ ? *whiteBalance_ : identity_.whiteBalanceMLModel();
}
const ExposureMLModel& FamilyMLModelContext::exposureMLModel() const {
  return exposure_ ? *exposure_ : identity_.exposureMLModel();
}
const DynamicRangeMLModel& FamilyMLModelContext::dynamicRangeMLModel() const {
  return dynamicRange_ ? *dynamicRange_ : identity_.dynamicRangeMLModel();
}
const ColorMixMLModel& FamilyMLModelContext::grayMixMLModel() const {
  return greyMix_ ? *greyMix_ : identity_.grayMixMLModel();
}
const ExposureGreyMLModel& FamilyMLModelContext::exposureGreyMLModel() const {
  return exposureGrey_ ? *exposureGrey_ : identity_.exposureGreyMLModel();
}
std::shared_ptr<const ModelUsage> FamilyMLModelContext::modelUsage() const {
  // One family group is enough for a usage to be reported. With identity groups alone, or with a
  // null library, the result is null, which callers have to expect.
  const bool anyFamilyModel = whiteBalance_ || exposure_ || dynamicRange_ || greyMix_ || exposureGrey_;
  return anyFamilyModel && library_ ? library_->usage() : nullptr;
}

}  // namespace tremoline::kit
