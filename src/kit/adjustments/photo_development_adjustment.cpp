/*
 * Implements the parts of a photo's develop settings: whether each holds an edit, how it reads as
 * text, and when two are equal. Absent and zero amounts both mean "no edit" to the hasValues
 * tests, but differ for equality. White balance keeps a model beside its numbers, and the setters
 * change both, so the last setter called decides how the numbers are read. The whole adjustment
 * picks its groups by catalog kind and asks them in turn, then checks a few parts directly.
 * shownDevelopAdjustment prepares a copy in which the amounts of switched-off light and colour are
 * gone.
 */
#include "kit/adjustments/photo_development_adjustment.h"

#include <array>
#include <cmath>
#include <utility>

#include "kit/adjustments/number_text.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using adjustments_detail::fixed;
using adjustments_detail::fixedOrDash;
using adjustments_detail::onOff;
using adjustments_detail::yesNo;

// Defined beside the colour-temperature code it needs.
std::optional<double> xyzTemperatureOffset(const std::array<float, 3>& xyz);

namespace {

// "Set" is present and not 0; a NaN is not 0.
bool isSet(const std::optional<double>& value) { return value && *value != 0; }

// Keeps absent and zero apart in the text: an absent value reads "nil", a present zero reads
// "0.0".
std::string optionalText(const std::optional<double>& value) {
  return value ? adjustments_detail::shortest(*value) : "nil";
}

// Whole degrees in nine columns, so 5500 gets five leading spaces. An absent value is a bare "-"
// without padding.
std::string kelvinText(const std::optional<double>& value) { return fixedOrDash(value, 0, 9); }
// Three decimals in nine columns: 0.5 becomes "0.500" with four leading spaces.
std::string realText(const std::optional<double>& value) { return fixedOrDash(value, 3, 9); }

bool isXYZModel(WBModel model) { return model == WBModel::XYZCaptureOneRAW || model == WBModel::XYZCaptureOneJPEG; }

// Short tags that the WB and Color descriptions put in brackets after the white balance name.
std::string_view modelTag(WBModel model) {
  switch (model) {
    case WBModel::TemperatureAndTint:
      return "temp";
    case WBModel::ApertureNaturalGray:
      return "natural grey";
    case WBModel::ApertureSkinTones:
      return "skin";
    case WBModel::RGBTemperatureAndTint:
      return "inc";
    case WBModel::XYZCaptureOneRAW:
      return "xyz.RAW";
    case WBModel::XYZCaptureOneJPEG:
      return "xyz.JPEG";
  }
  // Reached only when the enum holds a number that matches none of the cases; it then reads like
  // temperature and tint.
  return "temp";
}

// One table serves both directions of the conversion, so a name changed here changes what is
// written and what is recognised together. Values and texts must both stay unique, since each
// search stops at its first match.
constexpr std::array<std::pair<WhiteBalance, std::string_view>, 9> kWhiteBalances = {{
    {WhiteBalance::custom, "Custom"},
    {WhiteBalance::asShot, "As Shot"},
    {WhiteBalance::shade, "Shade"},
    {WhiteBalance::cloudy, "Cloudy"},
    {WhiteBalance::autoBalance, "Auto"},
    {WhiteBalance::daylight, "Daylight"},
    {WhiteBalance::tungsten, "Tungsten"},
    {WhiteBalance::fluorescent, "Fluorescent"},
    {WhiteBalance::flash, "Flash"},
}};

// The absent text is passed in because the callers word it differently. A curve that is present
// but has no points reads "[]", which keeps it distinct from an absent one.
std::string curveText(const std::optional<Curve>& curve, std::string_view absent) {
  if (!curve) return std::string(absent);
  std::string text = "[";
  for (std::size_t i = 0; i < curve->size(); ++i) {
    if (i > 0) text += ", ";
    // A curve holds pointers to its points, and an entry may be null, so each is tested before it
    // is asked for its text.
    text += (*curve)[i] ? (*curve)[i]->description() : "nil";
  }
  return text + "]";
}

// True just for a curve of two points that sit exactly on the shared zero and one points, in that
// order. A straight line with an extra point in the middle is not the identity here, and neither
// is an empty curve. Whether a point is editable plays no part.
bool isIdentityCurve(const Curve& curve) {
  if (curve.size() != 2 || !curve[0] || !curve[1]) return false;
  const auto& zero = *DGControlPoint::zeroPoint();
  const auto& one = *DGControlPoint::onePoint();
  return curve[0]->x() == zero.x() && curve[0]->y() == zero.y() && curve[1]->x() == one.x() && curve[1]->y() == one.y();
}

// Compares curves by the content of their points, because comparing the pointers would make two
// separately built but identical curves differ. Order matters, and an absent curve differs from an
// empty one.
bool sameCurve(const std::optional<Curve>& a, const std::optional<Curve>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both sides are known to agree on presence by now, so one test covers the two and the
  // dereferences below are valid.
  if (!a) return true;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const auto& p = (*a)[i];
    const auto& q = (*b)[i];
    // Covers a shared point and also two null entries; after this line a single null means the
    // curves differ.
    if (p == q) continue;
    // The null tests must stay in front, as the rest of the condition dereferences both points.
    if (!p || !q || p->x() != q->x() || p->y() != q->y() || p->editable() != q->editable()) return false;
  }
  return true;
}

// Has no default case, so a compiler that warns about unhandled enumerators can point at one added
// later. The return after the switch catches numbers outside the enumerators.
std::string lightSourceName(EXIF::EXIFLightSource source) {
  using S = EXIF::EXIFLightSource;
  switch (source) {
    case S::Unknown:
      return "Unknown";
    case S::Daylight:
      return "Daylight";
    case S::Fluorescent:
      return "Fluorescent";
    case S::Tungsten:
      return "Tungsten";
    case S::Flash:
      return "Flash";
    case S::FineWeather:
      return "FineWeather";
    case S::CloudyWeather:
      return "CloudyWeather";
    case S::Shade:
      return "Shade";
    case S::DaylightFluorescent:
      return "DaylightFluorescent";
    case S::DayWhiteFluorescent:
      return "DayWhiteFluorescent";
    case S::CoolWhiteFluorescent:
      return "CoolWhiteFluorescent";
    case S::WhiteFluorescent:
      return "WhiteFluorescent";
    case S::StandardLightA:
      return "StandardLightA";
    case S::StandardLightB:
      return "StandardLightB";
    case S::StandardLightC:
      return "StandardLightC";
    case S::D55:
      return "D55";
    case S::D65:
      return "D65";
    case S::D75:
      return "D75";
    case S::D50:
      return "D50";
    case S::ISOStudioTungsten:
      return "ISOStudioTungsten";
    case S::OtherLightSource:
      return "OtherLightSource";
  }
  return "Unknown";
}

}  // namespace

std::string_view rawValue(WhiteBalance balance) {
  for (const auto& [value, text] : kWhiteBalances) {
    if (value == balance) return text;
  }
  // A value missing from the table reads as "As Shot", whereas the opposite lookup reports unknown
  // text as absent and leaves the choice to its caller.
  return "As Shot";
}

// The match is exact, including case and spaces: "As Shot" is found, "as shot" is not.
std::optional<WhiteBalance> whiteBalanceFromRawValue(std::string_view raw) {
  for (const auto& [value, text] : kWhiteBalances) {
    if (text == raw) return value;
  }
  return std::nullopt;
}

std::int64_t rawValue(WBModel model) { return static_cast<std::int64_t>(model); }

std::optional<WBModel> wbModelFromRawValue(std::int64_t raw) {
  // The range is checked before the cast, so 6 or -1 comes back absent and never turns into a
  // WBModel without a name. The upper bound has to grow if a model with a higher number is added.
  if (raw < 0 || raw > 5) return std::nullopt;
  return static_cast<WBModel>(raw);
}

std::string_view localizationKey(WBModel model) {
  switch (model) {
    case WBModel::TemperatureAndTint:
      return "WBModel.TempTint";
    case WBModel::ApertureNaturalGray:
      return "WBModel.NaturalGrey";
    case WBModel::ApertureSkinTones:
      return "WBModel.SkinTones";
    case WBModel::RGBTemperatureAndTint:
      return "WBModel.RGBTemperatureAndTint";
    case WBModel::XYZCaptureOneRAW:
      return "WBModel.XYZTriStimulus.RAW";
    case WBModel::XYZCaptureOneJPEG:
      return "WBModel.XYZTriStimulus.JPEG";
  }
  return "WBModel.TempTint";
}

// The key doubles as the second argument of the lookup. The comment stays empty for a number
// outside the enumerators, while the key still falls back to the temperature and tint one.
std::string description(WBModel model) {
  std::string_view comment;
  switch (model) {
    case WBModel::TemperatureAndTint:
      comment = "The name of the WB model for temperature and tint";
      break;
    case WBModel::ApertureNaturalGray:
      comment = "The name of the WB model used in Aperture for natural grey";
      break;
    case WBModel::ApertureSkinTones:
      comment = "The name of the WB model used in Aperture for Skin tones";
      break;
    case WBModel::RGBTemperatureAndTint:
      comment = "The name of the WB model for RGB temperature and tint";
      break;
    case WBModel::XYZCaptureOneRAW:
      comment = "The name of the WB model for XYZ TriStimulus (RAW)";
      break;
    case WBModel::XYZCaptureOneJPEG:
      comment = "The name of the WB model for XYZ TriStimulus (JPEG)";
      break;
  }
  return localizedString(localizationKey(model), localizationKey(model), comment);
}

std::string HSLCorrection::description() const {
  return "H:" + std::to_string(hue) + " S:" + std::to_string(saturation) + " L:" + std::to_string(luminance);
}

// ---- Light ----

bool PhotoDevelopmentAdjustment::Light::hasValues() const {
  // The enabled switch is not consulted: a disabled group with exposure 0.5 still has values,
  // while an enabled one holding only zeros has none.
  return isSet(exposure) || isSet(whites) || isSet(blacks) || isSet(contrast) || isSet(highlights) ||
         isSet(midcontrast) || isSet(shadows) || isSet(brightness);
}

std::string PhotoDevelopmentAdjustment::Light::description() const {
  return "Light[" + yesNo(isEnabled) + "], Ex: " + realText(exposure) + ", Wh: " + realText(whites) +
         ", Bl: " + realText(blacks) + ", Hi: " + realText(highlights) + ", Sh: " + realText(shadows) +
         ", Br: " + realText(brightness) + ", Co: " + realText(contrast) + ", mCo: " + realText(midcontrast);
}

bool PhotoDevelopmentAdjustment::Light::operator==(const Light& o) const {
  // Optionals are compared as they are, so an absent exposure differs from an exposure of 0 even
  // though hasValues treats the two alike. A NaN amount makes a group unequal even to itself.
  return isEnabled == o.isEnabled && exposure == o.exposure && whites == o.whites && blacks == o.blacks &&
         brightness == o.brightness && contrast == o.contrast && highlights == o.highlights &&
         midcontrast == o.midcontrast && shadows == o.shadows;
}

// ---- WB ----

void PhotoDevelopmentAdjustment::WB::setTemperature(std::optional<double> value) {
  // The WB setters change the model even when given an absent value, so clearing a number also
  // selects its model. Call them in an order that leaves the intended model last.
  _temperature = value;
  _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setTint(std::optional<double> value) {
  _tint = value;
  _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setGrayWarmth(std::optional<double> value) {
  // The temperature and tint already stored are left alone; only the model says that the warmth is
  // now the number to go by.
  _grayWarmth = value;
  _wbModel = WBModel::ApertureNaturalGray;
}

void PhotoDevelopmentAdjustment::WB::setSkinWarmth(std::optional<double> value) {
  _skinWarmth = value;
  _wbModel = WBModel::ApertureSkinTones;
}

void PhotoDevelopmentAdjustment::WB::setTemperatureOffset(std::optional<double> value) {
  // Shares its storage with setTemperature. The model is what tells a relative amount such as 12
  // from a temperature such as 5500, so the two assignments belong together.
  _temperature = value;
  _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setTintOffset(std::optional<double> value) {
  _tint = value;
  _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setXyzRAW(std::optional<std::array<float, 3>> value) {
  // Leaves temperature and tint untouched, unlike the JPEG setter. With no temperature stored,
  // temperatureOffset derives one from these three values.
  _xyz = value;
  _wbModel = WBModel::XYZCaptureOneRAW;
}

void PhotoDevelopmentAdjustment::WB::setXyzJPEG(std::optional<std::array<float, 3>> value) {
  _xyz = value;
  _wbModel = WBModel::XYZCaptureOneJPEG;
  // A JPEG starts from a neutral offset. Because temperatureOffset prefers a stored temperature,
  // the zero written here also stops it from estimating one from the XYZ values. An absent value
  // leaves the earlier numbers in place.
  if (value) {
    _temperature = 0.0;
    _tint = 0.0;
  }
}

// Brings the models to one relative scale on which 0 is neutral; absent means that there is
// nothing to derive an offset from.
std::optional<double> PhotoDevelopmentAdjustment::WB::temperatureOffset() const {
  switch (_wbModel) {
    case WBModel::TemperatureAndTint:
    case WBModel::ApertureNaturalGray:
    case WBModel::ApertureSkinTones:
      if (!_temperature) return std::nullopt;
      // 5000 is the neutral point and each 100 is one step: 6500 gives 15, 4000 gives -10.
      return (*_temperature - 5000) / 100;
    case WBModel::RGBTemperatureAndTint:
      // Already an offset under this model, so it must not go through the conversion above.
      return _temperature;
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
      // A stored value, zero included, wins over the estimate, which is worked out only when no
      // temperature is held.
      if (_temperature) return _temperature;
      if (!_xyz) return std::nullopt;
      return xyzTemperatureOffset(*_xyz);
  }
  return std::nullopt;
}

bool PhotoDevelopmentAdjustment::WB::isCustomized() const {
  // As Shot overrides whatever numbers are stored, so this test has to come before the model is
  // looked at.
  if (whiteBalance == WhiteBalance::asShot) return false;
  switch (_wbModel) {
    case WBModel::TemperatureAndTint:
      // Presence is enough here, since a temperature is an absolute setting: 5000 with tint 0
      // counts as customized.
      return _temperature && _tint;
    case WBModel::ApertureNaturalGray:
      // The warmth alone does not count; modelColor is needed as well, and the same goes for skin
      // tones below.
      return _grayWarmth && modelColor;
    case WBModel::ApertureSkinTones:
      return _skinWarmth && modelColor;
    case WBModel::RGBTemperatureAndTint:
      // These are relative amounts, so both must be present and at least one must differ from 0.
      // An offset of 0 with tint 0 changes nothing.
      return _temperature && _tint && (*_temperature != 0 || *_tint != 0);
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
      return _xyz.has_value();
  }
  return false;
}

// Looks at the derived offset and the tint only, not at whiteBalance or isEnabled. Under the
// temperature model, 5000 with tint 0 gives false and 5100 with tint 0 gives true.
bool PhotoDevelopmentAdjustment::WB::hasTemperatureTintOffset() const {
  auto offset = temperatureOffset();
  return offset && _tint && (*offset != 0 || *_tint != 0);
}

std::string PhotoDevelopmentAdjustment::WB::description() const {
  std::string head = "WB[" + yesNo(isEnabled) + "], " + std::string(rawValue(whiteBalance)) + "[" +
                     std::string(modelTag(_wbModel)) + "]";
  // Offsets need decimals and temperatures do not: an offset of 0.35 would print as 0 if it went
  // through kelvinText.
  std::string temperatureText =
      _wbModel == WBModel::RGBTemperatureAndTint ? realText(temperatureOffset()) : kelvinText(_temperature);
  if (isXYZModel(_wbModel)) {
    // Missing XYZ values print as 0.000. Y is written as the fixed text 1.0, so the stored middle
    // element is not shown.
    double x = _xyz ? (*_xyz)[0] : 0;
    double z = _xyz ? (*_xyz)[2] : 0;
    return head + ", X:" + fixed(x, 3) + ", Y:1.0, Z:" + fixed(z, 3) + ", Te (est): " + temperatureText +
           ", Ti(est): " + realText(_tint);
  }
  return head + ", Te: " + temperatureText + ", Ti: " + realText(_tint);
}

bool PhotoDevelopmentAdjustment::WB::operator==(const WB& o) const {
  // The model takes part, so the same stored numbers under two models are different settings.
  // Leaving it out would make a temperature equal to an offset of the same size.
  return isEnabled == o.isEnabled && _wbModel == o._wbModel && _xyz == o._xyz && whiteBalance == o.whiteBalance &&
         _temperature == o._temperature && _tint == o._tint && _skinWarmth == o._skinWarmth &&
         _grayWarmth == o._grayWarmth && modelColor == o.modelColor;
}

// ---- Color ----

bool PhotoDevelopmentAdjustment::Color::hasValues() const {
  // White balance counts through isCustomized, so stored temperatures under As Shot do not make
  // the colour group edited. The enabled switch has no say here.
  return wb.isCustomized() || isSet(saturation) || isSet(vibrance);
}

std::string PhotoDevelopmentAdjustment::Color::description() const {
  std::string head = "Color[" + yesNo(isEnabled) + "], WB: " + std::string(rawValue(wb.whiteBalance)) + "[" +
                     std::string(modelTag(wb.wbModel())) + "]";
  // Follows the same rule as the WB description, so both texts show the same number for one white
  // balance.
  std::string temperatureText =
      wb.wbModel() == WBModel::RGBTemperatureAndTint ? realText(wb.temperatureOffset()) : kelvinText(wb.temperature());
  std::string tail = ", Sa: " + realText(saturation) + ", Vb: " + realText(vibrance);
  // The XYZ form repeats the WB layout, then appends the same saturation and vibrance tail as the
  // plain form.
  if (isXYZModel(wb.wbModel())) {
    double x = wb._xyz ? (*wb._xyz)[0] : 0;
    double z = wb._xyz ? (*wb._xyz)[2] : 0;
    return head + ", X:" + fixed(x, 3) + ", Y:1.0, Z:" + fixed(z, 3) + ", Te(est): " + temperatureText +
           ", Ti(est): " + realText(wb.tint()) + tail;
  }
  return head + ", Te: " + temperatureText + ", Ti: " + realText(wb.tint()) + tail;
}

// ---- CameraWB ----

std::string PhotoDevelopmentAdjustment::CameraWB::description() const {
  std::string mode = "-";
  // A present value other than Auto reads "Manual"; an absent one keeps the dash.
  if (cameraWB) mode = *cameraWB == EXIF::EXIFWhiteBalance::Auto ? "Auto" : "Manual";
  return "cameraWB: " + mode + ", lightSource: " + (lightSource ? lightSourceName(*lightSource) : "-");
}

// ---- Details, Structure, Effects ----

bool PhotoDevelopmentAdjustment::Details::hasValues() const {
  // Sharpening that the application applies by default is not an edit, so this flag hides the
  // amounts below, whatever they are.
  if (isDefaultSharpeningForApp) return false;
  // Sharpening alone decides the answer. A group holding just noise reduction amounts gives false.
  return isSet(sharpening) || isSet(sharpeningRadius) || isSet(sharpeningDetail);
}

std::string PhotoDevelopmentAdjustment::Details::description() const {
  // Uses nil and the shortest round-trip text rather than padded columns, so 0.3 appears as "0.3"
  // with no rounding.
  return "Details(isEnabled: " + std::string(isEnabled ? "true" : "false") +
         ", sharpening: " + optionalText(sharpening) + ", sharpeningRadius: " + optionalText(sharpeningRadius) +
         ", sharpeningDetail: " + optionalText(sharpeningDetail) +
         ", noiseReductionAmount: " + optionalText(noiseReductionAmount) +
         ", noiseReductionRadius: " + optionalText(noiseReductionRadius) +
         ", noiseReductionDetail: " + optionalText(noiseReductionDetail) +
         ", noiseReductionContrast: " + optionalText(noiseReductionContrast) +
         ", colorNoiseReduction: " + optionalText(colorNoiseReduction) +
         ", colorNoiseReductionDetail: " + optionalText(colorNoiseReductionDetail) +
         ", colorNoiseReductionSmoothness: " + optionalText(colorNoiseReductionSmoothness) +
         ", isDefaultSharpeningForApp: " + (isDefaultSharpeningForApp ? "true" : "false") + ")";
}

bool PhotoDevelopmentAdjustment::Details::operator==(const Details& o) const {
  // The default-sharpening flag is compared too, since it changes what hasValues answers for the
  // same amounts.
  return isEnabled == o.isEnabled && sharpening == o.sharpening && sharpeningRadius == o.sharpeningRadius &&
         sharpeningDetail == o.sharpeningDetail && noiseReductionAmount == o.noiseReductionAmount &&
         noiseReductionRadius == o.noiseReductionRadius && noiseReductionDetail == o.noiseReductionDetail &&
         noiseReductionContrast == o.noiseReductionContrast && colorNoiseReduction == o.colorNoiseReduction &&
         colorNoiseReductionDetail == o.colorNoiseReductionDetail &&
         colorNoiseReductionSmoothness == o.colorNoiseReductionSmoothness &&
         isDefaultSharpeningForApp == o.isDefaultSharpeningForApp;
}

std::string PhotoDevelopmentAdjustment::Structure::description() const {
  return "Structure(isEnabled: " + std::string(isEnabled ? "true" : "false") +
         ", definition: " + optionalText(definition) + ")";
}

bool PhotoDevelopmentAdjustment::Effects::hasValues() const {
  return isSet(clarity) || isSet(dehaze) || isSet(texture);
}

std::string PhotoDevelopmentAdjustment::Effects::description() const {
  return "Effects(isEnabled: " + std::string(isEnabled ? "true" : "false") + ", clarity: " + optionalText(clarity) +
         ", dehaze: " + optionalText(dehaze) + ", texture: " + optionalText(texture) + ")";
}

// ---- Curves ----

bool PhotoDevelopmentAdjustment::Curves::hasCustomCurves() const {
  // The list holds addresses of the optionals, which avoids copying the curves. The first star
  // below reaches the optional, the second the curve inside it.
  for (const auto* curve : {&rgbCurve, &redCurve, &blueCurve, &greenCurve, &lumaCurve}) {
    // A present identity curve is not custom, so a curve merely stored at its starting shape does
    // not count as an edit.
    if (*curve && !isIdentityCurve(**curve)) return true;
  }
  return false;
}

std::string PhotoDevelopmentAdjustment::Curves::description() const {
  std::string text = "Curves[" + onOff(isEnabled) + "] rgb = " + curveText(rgbCurve, "NoCurve") +
                     " ; red = " + curveText(redCurve, "No Curve") + " ; green = " + curveText(greenCurve, "No Curve") +
                     " ; blue = " + curveText(blueCurve, "No Curve");
  // Luma is mentioned only when present, which is why its absent text can be empty.
  if (lumaCurve) text += " ; luma = " + curveText(lumaCurve, "");
  return text;
}

bool PhotoDevelopmentAdjustment::Curves::operator==(const Curves& o) const {
  // Goes through sameCurve for each channel, because a plain comparison of the curves would
  // compare point addresses instead of positions.
  return isEnabled == o.isEnabled && sameCurve(rgbCurve, o.rgbCurve) && sameCurve(redCurve, o.redCurve) &&
         sameCurve(greenCurve, o.greenCurve) && sameCurve(blueCurve, o.blueCurve) && sameCurve(lumaCurve, o.lumaCurve);
}

// ---- Mixers and grading ----

std::string PhotoDevelopmentAdjustment::BWChannelMixer::description() const {
  return "BWColorMIxer[" + onOff(isEnabled) + "] mix = " + (bwColorMix ? bwColorMix->description() : "None") +
         " appleMix = " + (applePhotoColorMix ? applePhotoColorMix->description() : "None");
}

bool PhotoDevelopmentAdjustment::HSLChannelMixer::hasValues() const {
  // A mix that exists is not enough; one of the three has to report itself active.
  for (const auto* mix : {&hueColorMix, &saturationColorMix, &lightnessColorMix}) {
    if (*mix && (*mix)->isActive) return true;
  }
  return false;
}

std::string PhotoDevelopmentAdjustment::HSLChannelMixer::description() const {
  return "HSLMixer[" + onOff(isEnabled) + "] \nh = " + (hueColorMix ? hueColorMix->description() : "None") +
         " \ns = " + (saturationColorMix ? saturationColorMix->description() : "None") +
         " \nl = " + (lightnessColorMix ? lightnessColorMix->description() : "None");
}

bool PhotoDevelopmentAdjustment::ColorGrading::hasValues() const {
  // One non-zero component in one zone is enough, so a hue without saturation already counts.
  for (const auto* zone : {&highlights, &midTones, &shadows, &global}) {
    if (zone->hue != 0 || zone->saturation != 0 || zone->luminance != 0) return true;
  }
  return false;
}

std::string PhotoDevelopmentAdjustment::ColorGrading::description() const {
  return "ColorGrading[" + onOff(isEnabled) + "] \nhighlights = " + highlights.description() +
         " \nmidTones = " + midTones.description() + " \nshadows = " + shadows.description();
}

// ---- The adjustment ----

PhotoDevelopmentAdjustment::PhotoDevelopmentAdjustment(CatalogType kind) : model(std::move(kind)) {}

// Builds the groups that the catalog kind works with, in a fixed order. The entries are copies
// taken at the time of the call: later changes to the adjustment do not reach them, and they stay
// valid after it is gone. Entries can be null, so callers must test each before use.
std::vector<std::shared_ptr<const AdjustmentGroup>> PhotoDevelopmentAdjustment::adjustmentGroups() const {
  using Groups = std::vector<std::shared_ptr<const AdjustmentGroup>>;
  auto vignette = [this]() -> std::shared_ptr<const AdjustmentGroup> {
    // An absent vignette yields a null entry instead of a shorter list, so the positions of the
    // groups do not shift.
    return vignetting ? std::make_shared<CreativeVignetting>(*vignetting) : nullptr;
  };
  auto devignette = [this]() -> std::shared_ptr<const AdjustmentGroup> {
    return devignetting ? std::make_shared<Devignetting>(*devignetting) : nullptr;
  };
  const auto kind = model.rawValue();
  if (kind == CatalogType::aperture().rawValue() || kind == CatalogType::luminar4().rawValue() ||
      kind == CatalogType::captureOne().rawValue()) {
    return Groups{std::make_shared<Light>(light),
                  std::make_shared<Color>(color),
                  std::make_shared<Details>(details),
                  std::make_shared<Structure>(structure),
                  std::make_shared<Effects>(effects),
                  std::make_shared<Curves>(curves),
                  std::make_shared<BWChannelMixer>(bwChannelMixer),
                  std::make_shared<HSLChannelMixer>(hslChannelMixer),
                  vignette(),
                  devignette()};
  }
  // This list has no Details entry, so hasValues has to ask about sharpening separately.
  if (kind == CatalogType::lightroom().rawValue()) {
    return Groups{std::make_shared<Light>(light),
                  std::make_shared<Color>(color),
                  std::make_shared<Structure>(structure),
                  std::make_shared<Effects>(effects),
                  std::make_shared<Curves>(curves),
                  std::make_shared<BWChannelMixer>(bwChannelMixer),
                  std::make_shared<HSLChannelMixer>(hslChannelMixer),
                  vignette(),
                  devignette()};
  }
  // Details come last here, and there are no structure, effects, HSL or vignette entries.
  if (kind == CatalogType::newApplePhotos().rawValue()) {
    return Groups{std::make_shared<Light>(light), std::make_shared<Color>(color), std::make_shared<Curves>(curves),
                  std::make_shared<BWChannelMixer>(bwChannelMixer), std::make_shared<Details>(details)};
  }
  // Other kinds fall back to the two basic groups, so a new kind needs its own branch to offer
  // more.
  return Groups{std::make_shared<Light>(light), std::make_shared<Color>(color)};
}

bool PhotoDevelopmentAdjustment::groupIsEnabled() const {
  for (const auto& group : adjustmentGroups()) {
    // The null test skips absent vignettes. One enabled group is enough, and parts outside the
    // list, such as levels, are not asked.
    if (group && group->groupIsEnabled()) return true;
  }
  return false;
}

bool PhotoDevelopmentAdjustment::hasValues() const {
  for (const auto& group : adjustmentGroups()) {
    // Stops at the first edited group; a null entry counts as unedited.
    if (group && group->hasValues()) return true;
  }
  // Edits outside the kind's group list are still edits: a version whose only change is its
  // sharpening, colour grading or levels must not be reported as unedited.
  return details.hasValues() || (colorGrading && colorGrading->hasValues()) || (levels && levels->hasValues());
}

std::string PhotoDevelopmentAdjustment::description() const {
  // Absent numbers print as "nan" here, not as "nil" or "-". Present ones get two decimals, so
  // 5500 reads "5500.00".
  auto nanIfAbsent = [](const std::optional<double>& value) { return fixed(value.value_or(NAN), 2); };
  std::string text = "Basic Develop Settings:";
  text += "\n📸 camera WB: " + cameraWB.description();
  // Written out here instead of calling Light's own description, which would give padded columns
  // rounded to three decimals.
  text += "\n💡 light: Light(isEnabled: " + std::string(light.isEnabled ? "true" : "false") +
          ", exposure: " + optionalText(light.exposure) + ", whites: " + optionalText(light.whites) +
          ", blacks: " + optionalText(light.blacks) + ", brightness: " + optionalText(light.brightness) +
          ", contrast: " + optionalText(light.contrast) + ", highlights: " + optionalText(light.highlights) +
          ", midcontrast: " + optionalText(light.midcontrast) + ", shadows: " + optionalText(light.shadows) + ")";
  // Only the stored temperature and tint appear in this line; the white balance model and any XYZ
  // values are not part of it.
  text += "\n🎨 color: Color(isEnabled: " + yesNo(color.isEnabled) +
          ", whiteBalance: " + std::string(rawValue(color.wb.whiteBalance)) +
          ", temperature: " + nanIfAbsent(color.wb.temperature()) + ", tint: " + nanIfAbsent(color.wb.tint()) +
          ", saturation: " + nanIfAbsent(color.saturation) + ", vibrance: " + nanIfAbsent(color.vibrance) + ")";
  text += "\n🔎 details: " + details.description();
  text += "\n⛩ structure: " + structure.description();
  text += "\n🎁 effects: " + effects.description();
  text += "\n📈 curves: " + curves.description();
  text += "\n🚥 mixer: BWChannelMixer(isEnabled: " + std::string(bwChannelMixer.isEnabled ? "true" : "false") +
          ", bwColorMix: " + (bwChannelMixer.bwColorMix ? bwChannelMixer.bwColorMix->description() : "nil") +
          ", altColorMix: " + (bwChannelMixer.altColorMix ? bwChannelMixer.altColorMix->description() : "nil") +
          ", applePhotoColorMix: " +
          (bwChannelMixer.applePhotoColorMix ? bwChannelMixer.applePhotoColorMix->description() : "nil") + ")";
  // Levels and preset add a line only when present, so a text without them does not mean an error.
  if (levels) text += "\n🧮 levels: " + levels->description();
  // The collection may be missing even when the preset has a name, and is then shown as a dash.
  if (presetName) text += "\n🎚 preset: " + *presetName + " in collection " + presetCollection.value_or("-");
  return text;
}

bool PhotoDevelopmentAdjustment::operator==(const PhotoDevelopmentAdjustment& o) const {
  // The catalog kind and the preset names take part, so equal slider values from two kinds of
  // catalog are still different adjustments. A new field has to be added here, or a change to it
  // would go unnoticed.
  return model == o.model && presetName == o.presetName && presetCollection == o.presetCollection &&
         presetGroup == o.presetGroup && light == o.light && color == o.color && cameraWB == o.cameraWB &&
         details == o.details && structure == o.structure && effects == o.effects && curves == o.curves &&
         bwChannelMixer == o.bwChannelMixer && hslChannelMixer == o.hslChannelMixer && colorGrading == o.colorGrading &&
         levels == o.levels && vignetting == o.vignetting && devignetting == o.devignetting;
}

// Works on its own copy, so the adjustment kept by the caller retains the hidden amounts unless it
// was moved in. An absent adjustment comes back absent.
std::optional<PhotoDevelopmentAdjustment> shownDevelopAdjustment(std::optional<PhotoDevelopmentAdjustment> develop) {
  if (!develop) return develop;
  // Amounts become absent rather than 0, so a disabled light group with exposure 0.5 afterwards
  // answers false from hasValues and shows dashes. The switch itself stays off.
  if (auto& light = develop->light; !light.isEnabled) {
    for (auto* value : {&light.exposure, &light.whites, &light.blacks, &light.brightness, &light.contrast,
                        &light.highlights, &light.midcontrast, &light.shadows})
      value->reset();
  }
  if (auto& color = develop->color; !color.isEnabled) {
    // Only these two are cleared. White balance keeps its settings even with the colour group off,
    // so the group can still report values through it.
    color.saturation.reset();
    color.vibrance.reset();
  }
  return develop;
}

}  // namespace tremoline::kit
