/*
 * Turns a version's adjustments into the layer trees Luminar keeps in its history, and those trees
 * into property-list XML. writableStates leads: adjustmentSummary tells which kinds of edit exist,
 * then state() runs once per history step and has mainLayerState build the develop, colour, dehaze
 * and black-and-white layers, with skies added after them. Text is made separately:
 * luminarStateText encodes a finished tree as a plist value and xmlOf writes it out. The ML models
 * are a borrowed pointer handed down through the builders; where it is null or a model gives no
 * answer, the recorded values are written.
 */
#include "kit/luminar/luminar4_writable_state.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <tuple>

#include "core/util/text_encoding.h"
#include "kit/adjustments/color_mix.h"
#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/ml_model_context.h"
#include "kit/adjustments/version_adjustment_stacks.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_layer_builders.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_sky_layers.h"
#include "kit/luminar/luminar_tools.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {
namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

// ---- XML text: the property-list library's own layout, written directly ----

// A text as the library takes it: up to its first NUL, with &, < and > escaped.
void appendEscaped(std::string& out, std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  // Runs without a character to escape go out whole.
  while (!text.empty()) {
    // "a<b&c" goes out in three rounds: "a" and "&lt;", then "b" and "&amp;", then "c", where no
    // further match ends the function. A text that ends in an escaped character leaves the loop
    // through its empty test instead.
    const auto next = text.find_first_of("&<>");
    out.append(text.substr(0, next));
    if (next == std::string_view::npos) return;
    out += text[next] == '&' ? "&amp;" : text[next] == '<' ? "&lt;" : "&gt;";
    text.remove_prefix(next + 1);
  }
}

// Writes a real so that it reads back as the same double: 17 significant digits are enough for
// that, so 0.1 becomes 0.10000000000000001 while 0.5 stays 0.5. Zero is caught first because the
// general format would give "0", and negative zero takes the same branch and loses its sign.
void appendReal(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += value > 0 ? "+infinity" : "-infinity";
  } else if (value == 0.0) {
    out += "0.0";
  } else {
    // "%.17g" without the locale.
    char buffer[64];
    // The longest result, a sign, 17 digits, a point and an exponent such as e-308, takes 24
    // characters, so the 64 bytes cannot run out and the error code is not looked at.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    out.append(buffer, end);
  }
}

// Appends one value and, by recursion, all it holds, one tab per level. On false the text in `out`
// stops in the middle of an element, so a caller has to drop the whole string and not just the
// last value.
bool appendNode(std::string& out, const PlistValue& value, int depth) {
  const auto indent = [&](int level) { out.append(static_cast<std::size_t>(level), '\t'); };
  indent(depth);
  switch (value.type()) {
    case PlistValue::Type::dict: {
      const auto& dict = *value.dict();
      if (dict.empty()) {
        out += "<dict/>\n";
        return true;
      }
      out += "<dict>\n";
      // A key and its value are siblings, so both are indented one level deeper than their dict:
      // at depth 0 the dict tag has no tab and its keys and values have one.
      for (const auto& [key, item] : dict) {
        indent(depth + 1);
        out += "<key>";
        appendEscaped(out, key);
        out += "</key>\n";
        // One value this writer does not handle, however deep, ends the whole walk: each level
        // passes the false straight up.
        if (!appendNode(out, item, depth + 1)) return false;
      }
      indent(depth);
      out += "</dict>\n";
      return true;
    }
    case PlistValue::Type::array: {
      const auto& array = *value.array();
      if (array.empty()) {
        out += "<array/>\n";
        return true;
      }
      out += "<array>\n";
      for (const auto& item : array)
        if (!appendNode(out, item, depth + 1)) return false;
      indent(depth);
      out += "</array>\n";
      return true;
    }
    // An empty string still gets its opening and closing tags; unlike dict and array it has no
    // short form here.
    case PlistValue::Type::string:
      out += "<string>";
      appendEscaped(out, *value.string());
      out += "</string>\n";
      return true;
    case PlistValue::Type::integer:
      out += "<integer>" + std::to_string(*value.integer()) + "</integer>\n";
      return true;
    case PlistValue::Type::real:
      out += "<real>";
      appendReal(out, *value.real());
      out += "</real>\n";
      return true;
    case PlistValue::Type::boolean:
      out += *value.boolean() ? "<true/>\n" : "<false/>\n";
      return true;
    default:
      // Dates, data and identifiers are left to the library.
      return false;
  }
}

// ---- encoding: the keys our reader decodes ----

// Luminar AI writes a layer's local-adjustment flag and plain index always (Luminar 4 only when set).
// Both write their effects whole, with their groups, presets and tabs.
PlistValue encode(const LuminarLayerState& layer, bool luminarAI) {
  // Builds the dictionary for one layer and, through SubLayersStates, for the tree below it. An
  // optional field without a value leaves its key out altogether, so a reader can tell "not
  // stored" from a stored 0, false or empty text.
  PlistDict d;
  d["Amount"] = layer.amount;
  d["BlendModeIdentifier"] = layer.blendModeIdentifier;
  d["BlendModeModified"] = layer.blendModeModified;
  d["EffectsAmount"] = layer.effectsAmount;
  // An absent list and an empty one differ: the first writes no key, the second writes an empty
  // array.
  if (layer.effectsArray) {
    PlistArray effects;
    for (const auto& effect : *layer.effectsArray) effects.push_back(encodeLuminarEffect(effect));
    d["EffectsArray"] = std::move(effects);
  }
  d["Enabled"] = layer.enabled;
  d["Hidden"] = layer.hidden;
  // Written as an empty array for every layer, whatever the layer holds.
  d["HistoryBrushStack"] = PlistArray{};
  if (layer.historyMaskName) d["HistoryMaskName"] = *layer.historyMaskName;
  d["Identifier"] = layer.identifier;
  if (layer.isEffectsLayerState) d["IsEffectsLayerState"] = *layer.isEffectsLayerState;
  if (layer.layerIdentifier) d["LayerIdentifier"] = *layer.layerIdentifier;
  if (layer.layerUUID) d["LayerUUID"] = *layer.layerUUID;
  d["MaskEnabled"] = layer.maskEnabled;
  d["Name"] = layer.name;
  if (layer.preferredCanvasSize) d["PreferredCanvasSize"] = *layer.preferredCanvasSize;
  if (layer.subLayersStates) {
    PlistArray children;
    // The luminarAI flag goes down with the recursion, so a whole tree is written for one of the
    // two applications and never mixed.
    for (const auto& child : *layer.subLayersStates) children.push_back(encode(child, luminarAI));
    d["SubLayersStates"] = std::move(children);
  }
  if (layer.texturePath) d["TexturePath"] = *layer.texturePath;
  d["TextureScaleMode"] = layer.textureScaleMode;
  // The test for Luminar 4 is whether the optional holds a value, not whether it is true: a stored
  // false is written as false, and an absent one leaves the key out. For Luminar AI the absent one
  // becomes false, and an absent index becomes 0.
  if (luminarAI || layer.localAdjustment) d["LocalAdjustment"] = layer.localAdjustment.value_or(false);
  if (luminarAI || layer.plainIndex) d["PlainIndex"] = layer.plainIndex.value_or(0);
  return d;
}

}  // namespace

namespace luminar_detail {

PlistValue cropPlist(const LuminarStateCropInfo& c) {
  // The strings are the stored keys, "Widht" included: respelling one changes the written format
  // and not just a name in the code.
  return PlistDict{{"aspectRatioHeight", c.aspectRatioHeight},
                   {"aspectRatioWidht", c.aspectRatioWidht},
                   {"cropRectHeight", c.cropRectHeight},
                   {"cropRectWidht", c.cropRectWidht},
                   {"cropRectX", c.cropRectX},
                   {"cropRectY", c.cropRectY},
                   {"guidesType", c.guidesType},
                   {"imageSizeHeight", c.imageSizeHeight},
                   {"imageSizeWidht", c.imageSizeWidht},
                   {"rotation", c.rotation}};
}

// Tries the direct writer first and falls back to the library when it returns nothing, which
// happens for value types it does not write. Failures of either way come out as one LuminarError
// case, with `what` naming the object in the message.
std::string xmlOf(const PlistValue& value, const std::string& what) {
  try {
    if (auto text = luminarPlistXml(value)) return std::move(*text);
    return platform::Plist::toXml(value);
  } catch (const std::exception& error) {
    throw LuminarError(LuminarError::Case::cannotWriteStateHistory, error.what(),
                       "Cannot create the XML representation of " + what + ": " + error.what());
  }
}

// ---- the layer tree ----

LuminarEffectParameter slider(double value) {
  // Type 0 goes with a parameter that holds a plain number; lightSubLayers sets 1 where a curve's
  // points are attached.
  LuminarEffectParameter p;
  p.optionalDataType = 0;
  p.value = value;
  return p;
}

LuminarEffectParameter colorSlider(double value, const std::vector<std::string>& colors) {
  // The colours are the slider's track; callers choose them from the LuminarGradient sets, neutral
  // for tones and coloured for hue or saturation.
  auto p = slider(value);
  p.gradient = LuminarGradient{std::nullopt, colors};
  p.valueFill = false;
  return p;
}

namespace {

// A slider under the name Luminar shows for it.
LuminarEffectParameter namedSlider(double value, const char* name) {
  auto p = slider(value);
  p.name = name;
  return p;
}

// The colour Remove Color Cast takes away, shown only for the manual method.
LuminarEffectParameter removalColorParameter() {
  // The condition is plain text that names a sibling parameter, so it works only inside an effect
  // that also has the key "RemovalMethod", as the colour-cast effect in extendedColorEffects does.
  auto p = slider(0);
  p.hidden = true;
  p.hiddenCondition = "RemovalMethod.value != 20";
  return p;
}

}  // namespace

// Fills the three parts effects here have in common. Groups, tabs and presets stay unset, and a
// caller that needs them assigns them on the returned effect.
LuminarEffect effect(std::string identifier, std::map<std::string, LuminarEffectParameter> parameters,
                     std::string preset) {
  LuminarEffect e;
  e.Identifier = std::move(identifier);
  e.SelectedPresetId = std::move(preset);
  e.Parameters = std::move(parameters);
  return e;
}

// The common start for every layer built here: full amount, normal blending and the canvas size as
// text. Both identifiers are fresh random UUIDs, so building the same stack twice gives equal
// content under different identifiers. Callers then add effects and sublayers and change the
// enabled or hidden flag where they need to.
LuminarLayerState layer(std::string name, std::optional<std::string> identifier, const std::string& canvas) {
  LuminarLayerState l;
  l.amount = 1.0;
  l.blendModeIdentifier = "Normal";
  l.effectsAmount = 1.0;
  l.historyBrushCount = 0;
  l.identifier = platform::randomUUIDText();
  l.layerIdentifier = std::move(identifier);
  l.layerUUID = platform::randomUUIDText();
  l.maskEnabled = true;
  l.name = std::move(name);
  l.preferredCanvasSize = canvas;
  return l;
}

// Absent and 0 both count as not set, so a slider put back to 0 brings no layer of its own.
// Negative values count as set.
bool isSet(const std::optional<double>& value) { return value && !(*value == 0); }

// Gives the size after orientation as whole pixels in braces: 4000.4 by 3000 becomes "{4000,
// 3000}". Rounding comes before the conversion, because printing the doubles would add decimals.
std::string canvasText(const ImageAdjustmentStack& stack) {
  const auto size = stack.orientedImageSize();
  return "{" + std::to_string(static_cast<long long>(std::llround(size.width))) + ", " +
         std::to_string(static_cast<long long>(std::llround(size.height))) + "}";
}

std::string presetOf(const PhotoDevelopmentAdjustment::WB& wb) {
  // This test comes first so that a white balance nobody customised is "As Shot", even if its
  // whiteBalance field names another preset.
  if (!wb.isCustomized()) return "As Shot";
  switch (wb.whiteBalance) {
    case WhiteBalance::daylight:
      return "Daylight";
    case WhiteBalance::cloudy:
      return "Cloudy";
    case WhiteBalance::shade:
      return "Shade";
    case WhiteBalance::tungsten:
      return "Tungsten";
    case WhiteBalance::fluorescent:
      return "Fluorescent";
    case WhiteBalance::flash:
      return "Flash";
    default:
      return "Custom";
  }
}

namespace {

// A model's answer, or none: without models, without a model for the setting, or where it fails
// (logged, as the other writers do).
template <class Ask>
std::optional<double> predicted(const MLModelContext* models, const char* setting, Ask ask) {
  // All the ways to get no number end in the same empty optional, including a model that itself
  // answers with none. Callers therefore need one value_or with the recorded value and no error
  // handling of their own.
  if (!models) return std::nullopt;
  try {
    return ask(*models);
  } catch (const std::exception& error) {
    // The failure stops here: one setting falls back to its recorded value and the rest of the
    // state is still built.
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("The ") + setting + " model failed, the value is kept: " + error.what());
    return std::nullopt;
  }
}

// Luminar's brightness stands at 100 when the range models are asked.
constexpr double kModelBrightness = 100;

using RangePrediction = std::optional<double> (DynamicRangeMLModel::*)(double, double, double, double, double,
                                                                       double) const;
using TonePrediction = std::optional<double> (ExposureMLModel::*)(double, double, double, double) const;

// The neutral values the models read from a develop adjustment (0 where absent).
struct ModelInputs {
  // Saturation and vibrance are read only by the white-balance predictions for files that are not
  // raw; the range and tone models get none of them.
  double exposure, contrast, highlights, shadows, blacks, whites, saturation, vibrance;
  explicit ModelInputs(const PhotoDevelopmentAdjustment& develop)
      : exposure(develop.light.exposure.value_or(0)),
        contrast(develop.light.contrast.value_or(0)),
        highlights(develop.light.highlights.value_or(0)),
        shadows(develop.light.shadows.value_or(0)),
        blacks(develop.light.blacks.value_or(0)),
        whites(develop.light.whites.value_or(0)),
        saturation(develop.color.saturation.value_or(0)),
        vibrance(develop.color.vibrance.value_or(0)) {}

  /// A range setting's prediction, or `recorded`.
  double range(const MLModelContext* models, const char* setting, RangePrediction ask, double recorded) const {
    // The member pointer picks the setting, so highlights, shadows, blacks and whites share one
    // call.
    return predicted(models, setting,
                     [&](const MLModelContext& m) {
                       // The inputs are the source's values, never another setting's prediction,
                       // so the settings can be asked in any order with the same result.
                       return (m.dynamicRangeMLModel().*ask)(exposure, kModelBrightness, highlights, shadows, blacks,
                                                             whites);
                     })
        .value_or(recorded);
  }
  /// A tone setting's prediction from the white balance before prediction, or `recorded`.
  double tone(const MLModelContext* models, const char* setting, TonePrediction ask, double temperature, double tint,
              double recorded) const {
    // Exposure and contrast come through here. As with range, the model sees the recorded exposure
    // even when it predicts contrast, not the exposure predicted just before.
    return predicted(models, setting,
                     [&](const MLModelContext& m) {
                       return (m.exposureMLModel().*ask)(temperature, tint, exposure, contrast);
                     })
        .value_or(recorded);
  }
};

}  // namespace

// The white-balance presets Luminar offers: all of them for a raw file, else "As Shot" alone.
std::vector<LuminarEffectPreset> whiteBalancePresets(bool raw) {
  // For a raw file the list comes from the Luminar tools. If they cannot be read, the failure is
  // logged and the develop effect is still written, since the caller takes whatever list comes
  // back.
  if (!raw) return {LuminarEffectPreset{"As Shot", std::nullopt}};
  std::vector<LuminarEffectPreset> presets;
  try {
    for (const auto& known : LuminarTools::shared().whiteBalancePresets()) {
      LuminarEffectPreset preset{known.name, std::nullopt};
      // A preset with neither value keeps Parameters unset, which is not the same as an empty map.
      // One with a temperature alone gets a map with that single key.
      if (known.temperature || known.tint) {
        preset.Parameters = std::map<std::string, LuminarEffectPresetParameter>{};
        if (known.temperature) (*preset.Parameters)["Temperature"] = {*known.temperature};
        if (known.tint) (*preset.Parameters)["Tint"] = {*known.tint};
      }
      presets.push_back(std::move(preset));
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        platform::LogLevel::error,
        std::string("The Luminar tools cannot be read, no white-balance presets are written: ") + error.what());
  }
  return presets;
}

// The white balance a Luminar source stored for its raw file, with its places on the sliders; none
// for another source, or where the source stored no temperature (a kelvin value of 0).
const LuminarNativeAdjustment* storedWhiteBalance(const ImageAdjustmentStack& stack) {
  // The cast doubles as the test for a Luminar source. The returned pointer borrows from the
  // stack's map, so it is good only while the stack lives and its native adjustments stay
  // unchanged.
  const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
  if (!luminar || !luminar->nativeAdjustments) return nullptr;
  const auto found = luminar->nativeAdjustments->find(LayerStateIdentifier::DevelopAdjustmentSubLayer);
  // A key may be present with an empty pointer behind it, so both are tested before the
  // dereference.
  if (found == luminar->nativeAdjustments->end() || !found->second) return nullptr;
  const auto& stored = *found->second;
  if (stored.type() != LuminarNativeAdjustment::kWBTemperature || stored.number("temperature") == 0) return nullptr;
  return &stored;
}

// Builds the one effect that holds the neutral sliders and the white balance. Without a develop
// adjustment it has no parameters and the preset "As Shot", yet still gets its groups and presets.
// With one, tone and range are predicted first, then the white balance is written in one of three
// ways: stored by Luminar, raw in kelvin or other values, or offsets for a file that is not raw.
LuminarEffect developEffect(const ImageAdjustmentStack& stack, const std::optional<PhotoDevelopmentAdjustment>& develop,
                            const MLModelContext* models, const CCT* cct) {
  const bool raw = stack.originalImageIsRaw();
  std::map<std::string, LuminarEffectParameter> parameters;
  std::string preset = "As Shot";
  if (develop) {
    const ModelInputs in(*develop);
    const auto& wb = develop->color.wb;
    // The temperature and tint before prediction: a raw file's in kelvin, another's as offsets.
    const double temperature = raw ? wb.temperature().value_or(6500) : wb.temperatureOffset().value_or(0);
    // The fallbacks, 6500 and 0 for a raw file and 0 and 0 for another, serve as model input
    // alone. The sliders below are written only where the source holds a value, so a missing
    // temperature never appears as 6500.
    const double tint = raw ? wb.tint().value_or(0) : wb.tintOffset().value_or(0);
    // Without models these calls hand back their last argument, so the sliders then show exactly
    // what the source recorded.
    const double exposure =
        in.tone(models, "exposure", &ExposureMLModel::predictExposure, temperature, tint, in.exposure);
    const double contrast =
        in.tone(models, "contrast", &ExposureMLModel::predictContrast, temperature, tint, in.contrast);
    const double highlights = in.range(models, "highlights", &DynamicRangeMLModel::predictHighlights, in.highlights);
    const double shadows = in.range(models, "shadows", &DynamicRangeMLModel::predictShadows, in.shadows);
    parameters["Exposure"] = LuminarEffectParameter::exposureParameter(exposure);
    parameters["Contrast"] = LuminarEffectParameter::contrastParameter(contrast);
    parameters["Highlights"] = colorSlider(highlights, LuminarGradient::neutralColors());
    parameters["Shadows"] = colorSlider(shadows, LuminarGradient::neutralColors());
    // The sliders hold what the user set even under the "As Shot" preset (temperature and tint
    // moved from the camera's): they are written whenever the white balance is on.
    if (wb.isEnabled) {
      // Binds the white-balance model to the shared fallback, so each slider below passes only its
      // own question.
      const auto white = [&](const char* setting, auto ask) {
        return predicted(models, setting, [&](const MLModelContext& m) { return ask(m.whiteBalanceMLModel()); });
      };
      // A stored pair wins over the models: those values are already on Luminar's scale, and
      // predicting from them again would move them at each round trip.
      const auto* stored = raw ? storedWhiteBalance(stack) : nullptr;
      if (stored) {
        // A Luminar source's own sliders go back as they were, places included.
        parameters["Temperature"] = LuminarEffectParameter::temperatureParameter(
            stored->number("temperature"), stored->optionalNumber("n_temperature"));
        // The null stands for no CCT, because the slider's place is not computed here: the next
        // line sets the stored one, which may be absent.
        auto tintParameter = LuminarEffectParameter::tintParameter(stored->number("tint"), nullptr);
        tintParameter.normalizedValue = stored->optionalNumber("n_tint");
        parameters["Tint"] = std::move(tintParameter);
      } else if (raw) {
        // Only a temperature and tint in kelvin are what the raw models take.
        const bool kelvin = wb.wbModel() == WBModel::TemperatureAndTint;
        // Temperature and tint are tested separately, so a source with only one of them gets only
        // that slider.
        if (wb.temperature()) {
          const auto value = kelvin ? white("temperature",
                                            [&](const WhiteBalanceMLModel& m) {
                                              return m.predictTemperature(temperature, tint, in.exposure);
                                            })
                                    : std::nullopt;
          parameters["Temperature"] =
              LuminarEffectParameter::temperatureParameter(value.value_or(*wb.temperature()), cct);
        }
        if (wb.tint()) {
          const auto value =
              kelvin
                  ? white("tint",
                          [&](const WhiteBalanceMLModel& m) { return m.predictTint(temperature, tint, in.exposure); })
                  : std::nullopt;
          parameters["Tint"] = LuminarEffectParameter::tintParameter(value.value_or(*wb.tint()), cct);
        }
      } else {
        // Offsets have no place on the kelvin sliders.
        if (const auto offset = wb.temperatureOffset()) {
          const auto value = white("temperature offset", [&](const WhiteBalanceMLModel& m) {
            return m.predictRGBTemperature(temperature, tint, in.exposure, in.saturation, in.vibrance);
          });
          parameters["Temperature"] = LuminarEffectParameter::temperatureParameter(value.value_or(*offset));
        }
        if (const auto offset = wb.tintOffset()) {
          const auto value = white("tint offset", [&](const WhiteBalanceMLModel& m) {
            return m.predictRGBTint(temperature, tint, in.exposure, in.saturation, in.vibrance);
          });
          auto tintParameter = LuminarEffectParameter::tintParameter(value.value_or(*offset), nullptr);
          // The flag belongs to raw files, so it is cleared for this one; the raw branches leave
          // it as tintParameter made it.
          tintParameter.nonlinearForRaw.reset();
          parameters["Tint"] = std::move(tintParameter);
        }
      }
    }
    // The sliders Luminar keeps beside the neutral ones, at their defaults.
    const auto fixed = [&](const char* key, double value, bool hidden = false) {
      auto p = slider(value);
      if (hidden) p.hidden = true;
      parameters[key] = std::move(p);
    };
    if (raw) {
      fixed("Brightness", 100);
      fixed("Denoise_Boost", 50);
      fixed("Denoise_Color", 0);
      fixed("Denoise_Denoise", 16);
      fixed("Denoise_Luminosity", 0);
      fixed("Texture", 50, true);
      // Has to follow the call above: set earlier, the flag would be lost when that call replaces
      // the entry.
      parameters["Texture"].skipUpdateLowResOnChange = true;
    } else {
      fixed("Smart Tone", 0, true);
    }
    // Taken even when the white balance is switched off; the effect then names a preset but has no
    // Temperature or Tint slider.
    preset = presetOf(wb);
  }
  // Raw and other files have separate effect identifiers, and the parameter set has to match:
  // Brightness and the Denoise sliders go with the raw one, Smart Tone with the other.
  auto developEffect =
      effect(raw ? "MIPLRawDevelopCommonEffectID" : "MIPLDevelopCommonEffectID", std::move(parameters), preset);
  // A file that is not raw gets one group without names, not an empty list.
  developEffect.AdvancedGroups = std::vector<LuminarEffectParameterGroup>{raw ? LuminarEffectParameterGroup{{"Texture"}}
                                                                              : LuminarEffectParameterGroup{}};
  // The groups refer to parameters by key and are written whether or not those exist: with the
  // white balance off, the first group names two sliders that are not there.
  developEffect.Groups = std::vector<LuminarEffectParameterGroup>{{{"Temperature", "Tint"}},
                                                                  {{"Exposure", "Contrast", "Highlights", "Shadows"}}};
  developEffect.Presets = whiteBalancePresets(raw);
  return developEffect;
}

std::optional<std::vector<double>> curveData(const std::optional<Curve>& curve) {
  // An empty curve is treated like none, so a channel nobody touched carries no point list.
  if (!curve || curve->empty()) return std::nullopt;
  return luminarCurveValues(curve);
}

std::vector<LuminarLayerState> lightSubLayers(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                              const std::string& canvas, const MLModelContext* models) {
  // The three sublayers are built in every case and returned in this order. Without a develop
  // adjustment each holds its effect with no parameters, so the shape of the tree stays the same
  // for an unedited photo.
  auto blacksWhites = layer("RAW Develop", luminar_layers::kBlacksWhites, canvas);
  auto clarity = layer("RAW Develop", luminar_layers::kClarity, canvas);
  auto curves = layer("Curves", luminar_layers::kCurve, canvas);
  if (develop) {
    const ModelInputs in(*develop);
    const double blacks = in.range(models, "blacks", &DynamicRangeMLModel::predictBlacks, in.blacks);
    const double whites = in.range(models, "whites", &DynamicRangeMLModel::predictWhites, in.whites);
    // A parameter with a name and no number set here; the group below places it after the two
    // sliders.
    LuminarEffectParameter separator;
    separator.name = "separator";
    auto blackWhite = effect("MIPLBlackWhiteEffect", {{"Blacks", colorSlider(blacks, LuminarGradient::neutralColors())},
                                                      {"Whites", colorSlider(whites, LuminarGradient::neutralColors())},
                                                      {"Separator", separator}});
    // The parameters sit in a map sorted by key, so the order Whites, Blacks, Separator exists
    // only in this list.
    blackWhite.AdvancedGroups = std::vector<LuminarEffectParameterGroup>{{{"Whites", "Blacks", "Separator"}}};
    blacksWhites.effectsArray = std::vector<LuminarEffect>{std::move(blackWhite)};
    // Clarity is written here even at 0, and nowhere else in the tree.
    auto clarityValue = namedSlider(develop->effects.clarity.value_or(0), "Clarity");
    clarityValue.hidden = true;
    clarity.effectsArray = std::vector<LuminarEffect>{effect("MIPLClarityEffect", {{"Clarity", clarityValue}})};
    std::map<std::string, LuminarEffectParameter> curveParameters;
    // Each row ties the stored key, the shown name and the source curve together; a channel added
    // here also has to be named in the group below.
    const std::tuple<const char*, const char*, const std::optional<Curve>*> channels[] = {
        {"R", "Red", &develop->curves.redCurve},
        {"G", "Green", &develop->curves.greenCurve},
        {"B", "Blue", &develop->curves.blueCurve},
        {"RGB", "RGB", &develop->curves.rgbCurve}};
    for (const auto& [key, name, curve] : channels) {
      LuminarEffectParameter p;
      p.name = name;
      p.value = 50;
      p.optionalDataAsDoubleArray = curveData(*curve);
      // The type has to agree with the data: a channel with points gets 1, an absent or empty
      // curve gets 0 and no list.
      p.optionalDataType = p.optionalDataAsDoubleArray ? 1 : 0;
      p.historySuffix = ": Curve Modified";
      curveParameters[key] = p;
    }
    auto curveEffect = effect("MIPLCurveEffect", std::move(curveParameters));
    curveEffect.AdvancedGroups = std::vector<LuminarEffectParameterGroup>{{{"RGB", "R", "G", "B"}}};
    curves.effectsArray = std::vector<LuminarEffect>{std::move(curveEffect)};
    // The points are written either way; a curve tool that is off shows only in the layer's flag,
    // so it can be switched back on with its shape intact.
    curves.enabled = develop->curves.isEnabled;
  } else {
    blacksWhites.effectsArray = std::vector<LuminarEffect>{effect("MIPLBlackWhiteEffect")};
    clarity.effectsArray = std::vector<LuminarEffect>{effect("MIPLClarityEffect")};
    curves.effectsArray = std::vector<LuminarEffect>{effect("MIPLCurveEffect")};
  }
  return {std::move(blacksWhites), std::move(clarity), std::move(curves)};
}

std::vector<LuminarEffect> extendedColorEffects(const PhotoDevelopmentAdjustment& develop) {
  using EC = ExtendedColorAdjustmentSubLayer;
  // The HSL mixer is written neutral: its eight channels' sliders at 0, under their tabs.
  std::map<std::string, LuminarEffectParameter> channelParameters;
  // The sliders are stored flat under a key of component prefix and colour value, while the tabs
  // list them by colour. The name "HSLGroup" links the two: the advanced group below refers to the
  // tab list by it and not to the sliders one by one.
  LuminarEffectTabGroupList tabs{"HSLGroup", {}};
  for (const auto color : EC::allColors()) {
    for (const auto component : EC::allComponents())
      channelParameters[std::string(EC::keyPrefix(component)) + std::string(EC::rawValue(color))] =
          LuminarEffectParameter::colorChannelParameter(color, component, 0);
    tabs.TabGroups.push_back(EC::tabGroup(color));
  }
  auto channels = effect("MIPLChannelsEffect", std::move(channelParameters));
  channels.AdvancedGroups = std::vector<LuminarEffectParameterGroup>{{{"HSLGroup"}}};
  channels.ExtendedTabGroups = std::vector<LuminarEffectTabGroupList>{std::move(tabs)};
  auto hue = colorSlider(0, LuminarGradient::hueColors());
  hue.name = "Hue Shift";
  auto hueShift = effect("MIPLHueShiftEffect", {{"Hue", std::move(hue)}});
  hueShift.AdvancedGroups = std::vector<LuminarEffectParameterGroup>{{{"Hue"}}};
  // Only saturation and vibrance carry the source's numbers; the other three effects are neutral.
  // The caller adds this layer when at least one of the two is set, so the other may be absent
  // here and is written as 0.
  return {
      effect("MIPLSaturationEffect",
             {{"Saturation", colorSlider(develop.color.saturation.value_or(0), LuminarGradient::saturationColors())}}),
      effect("MIPLVibranceEffect",
             {{"Vibrance", colorSlider(develop.color.vibrance.value_or(0), LuminarGradient::saturationColors())}}),
      effect("MIPLRemoveColorCastEffect", {{"Amount", namedSlider(0, "Remove Color Cast")},
                                           {"Color", removalColorParameter()},
                                           {"RemovalMethod", LuminarEffectParameter::methodParameter()}}),
      std::move(channels), std::move(hueShift)};
}

// Any one of the three is enough: a mix that is switched off still gets its layer, which
// mainLayerState writes as disabled, and a switched-on conversion without a mix gets an enabled
// one.
bool hasBlackAndWhiteLayer(const PhotoDevelopmentAdjustment& develop) {
  const auto& bw = develop.bwChannelMixer;
  return bw.bwColorMix || bw.applePhotoColorMix || bw.isEnabled;
}

LuminarEffect bwChannelsEffect(const PhotoDevelopmentAdjustment& develop, const MLModelContext* models) {
  using BW = BWChannelsAdjustmentSubLayer;
  std::map<std::string, LuminarEffectParameter> parameters;
  // Copied, because a prediction may replace it; the second mix is only read and stays a
  // reference.
  auto mix = develop.bwChannelMixer.bwColorMix;
  const auto& second = develop.bwChannelMixer.altColorMix;
  // The mix is the pair's prediction; one that fails keeps the source's channels (the second mix
  // is taken as stored).
  if (mix && models) {
    try {
      // Asked once for the whole mix, with the recorded exposure and contrast beside it. An empty
      // answer leaves the mix as it was, just as a failure does.
      const ModelInputs in(develop);
      if (auto predictedMix = models->grayMixMLModel().prediction(*mix, in.exposure, in.contrast))
        mix = std::move(predictedMix);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error,
                        std::string("The black-and-white mix model failed, the mix is kept: ") + error.what());
    }
  }
  // The order counts: the loop below fills tab 0 with the luminance keys and tab 1 with the
  // saturation keys.
  LuminarEffectTabGroupList tabs{
      "BWTabGroups", {{std::nullopt, "Luminance", {}, std::nullopt}, {std::nullopt, "Saturation", {}, std::nullopt}}};
  for (const auto color : BW::allColors()) {
    tabs.TabGroups[0].Parameters.push_back(BW::key(color, "l"));
    tabs.TabGroups[1].Parameters.push_back(BW::key(color, "s"));
  }
  auto bw = effect("MIPLBWChannels_v1_Effect");
  // The group names the button and the tab list, and both are set before the early return, so an
  // effect without sliders still has its full layout.
  bw.Groups = std::vector<LuminarEffectParameterGroup>{{{"Apply", "BWTabGroups"}}};
  bw.ExtendedTabGroups = std::vector<LuminarEffectTabGroupList>{std::move(tabs)};
  // Without a mix of its own (Photos' black and white, or a Camera Raw sidecar's) the sliders are left
  // out: the enabled layer converts with its channels untouched.
  if (!mix) return bw;
  // The button is part of the slider set, so it is written only when there is a mix.
  LuminarEffectParameter apply;
  apply.hidden = true;
  apply.name = "Convert to B&W";
  apply.optionalDataType = 0;
  apply.value = 10;
  apply.discreteValues = std::vector<std::string>{"Yes", "No"};
  apply.type = "ToggleButton";
  parameters["Apply"] = std::move(apply);
  for (const auto color : BW::allColors()) {
    // Luminar's violet channel is the mixes' magenta.
    const auto channel = color == BW::BWChannelColors::Red      ? ColorMixColor::red
                         : color == BW::BWChannelColors::Yellow ? ColorMixColor::yellow
                         : color == BW::BWChannelColors::Green  ? ColorMixColor::green
                         : color == BW::BWChannelColors::Cyan   ? ColorMixColor::cyan
                         : color == BW::BWChannelColors::Blue   ? ColorMixColor::blue
                                                                : ColorMixColor::magenta;
    // The suffixes "l" and "s" have to be the ones used for the tabs above, or a tab would name a
    // slider that does not exist.
    const auto luminance = BW::key(color, "l");
    const auto saturation = BW::key(color, "s");
    // The parameter lookup is dereferenced without a test, so every key made from allColors has to
    // be one that BW::parameter knows.
    parameters[luminance] = LuminarEffectParameter::bwChannelParameter(*BW::parameter(luminance), mix->value(channel));
    // Saturation comes from the second mix; without one each channel is written as 0.
    parameters[saturation] =
        LuminarEffectParameter::bwChannelParameter(*BW::parameter(saturation), second ? second->value(channel) : 0);
  }
  bw.Parameters = std::move(parameters);
  return bw;
}

}  // namespace luminar_detail

namespace {

using namespace luminar_detail;

LuminarLayerState developLayer(const ImageAdjustmentStack& stack,
                               const std::optional<PhotoDevelopmentAdjustment>& develop, const std::string& canvas,
                               const MLModelContext* models, const CCT* cct) {
  // The lens layer has an effect without parameters in every state; the develop values go into the
  // light layer beside it.
  auto lens = layer("Lens & Geometry", "LensCorrectionAdjustmentSubLayer", canvas);
  lens.effectsArray = std::vector<LuminarEffect>{effect("MIPLLensCorrectionEffect")};
  auto light = layer("Light", luminar_layers::kDevelopSubLayer, canvas);
  light.effectsArray = std::vector<LuminarEffect>{developEffect(stack, develop, models, cct)};
  // Black and white points, clarity and curves hang below the light layer and not beside it, which
  // makes them the third level under the develop layer's parent.
  light.subLayersStates = lightSubLayers(develop, canvas, models);

  auto developLayer = layer("Develop Layer", luminar_layers::kDevelopLayer, canvas);
  // The layer is written even with nothing to show, and hidden then, so a reader finds the same
  // tree for edited and unedited photos.
  developLayer.hidden = !(develop && develop->hasValues());
  developLayer.subLayersStates = std::vector<LuminarLayerState>{lens, light};
  return developLayer;
}

}  // namespace

// Gives the whole document, or nothing if one value is of a type appendNode leaves out. The
// half-written text is dropped here, so xmlOf can start afresh with the library.
std::optional<std::string> luminarPlistXml(const platform::PlistValue& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
  // Room for a state's text up front, so the many small appends seldom move the buffer;
  // luminarCropText gives the unused part back.
  out.reserve(16384);
  if (!appendNode(out, value, 0)) return std::nullopt;
  out += "</plist>\n";
  return out;
}

// A state without a crop and a crop that cannot be written look the same to the caller: both give
// no text and neither throws.
std::optional<std::string> LuminarDocumentWritableState::cropInfoText() const {
  if (!state.cropDescription) return std::nullopt;
  try {
    return luminarCropText(*state.cropDescription);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Unlike cropInfoText this one lets a LuminarError through, since a state without its text is of
// no use.
std::string LuminarDocumentWritableState::stateText() const { return luminarStateText(state, luminarAI_); }

std::string luminarStateText(const Luminar4State& state, bool luminarAI) {
  // The root takes each optional part only when it is there; the orientation is written without a
  // test. The state's own stateId does not go into the text.
  PlistDict root;
  if (state.activeLayerIndex) root["ActiveLayerIndex"] = *state.activeLayerIndex;
  if (state.creationInfo)
    root["CreationInfo"] = PlistDict{{"Build", state.creationInfo->Build},
                                     {"Platform", state.creationInfo->Platform},
                                     {"Version", state.creationInfo->Version}};
  if (state.cropDescription) root["CropDescription"] = cropPlist(*state.cropDescription);
  root["kMPHistoryDictionaryOrientationKey"] = state.kMPHistoryDictionaryOrientationKey;
  if (state.layers) {
    PlistArray layers;
    // The layers keep their order in the array, and encode takes care of everything below them.
    for (const auto& l : *state.layers) layers.push_back(encode(l, luminarAI));
    root["Layers"] = std::move(layers);
  }
  // Handed over whole: a dictionary passed as a value would be copied first.
  auto text = xmlOf(PlistValue(std::move(root)), "the State object");
  // Luminar reads its states as UTF-8: a text carried over from a catalog with other bytes would
  // make a state it cannot open.
  if (!core::isValidUTF8(text)) {
    // The same error case as in xmlOf, so a caller handles both failures of writing a state in one
    // place.
    throw LuminarError(LuminarError::Case::cannotWriteStateHistory,
                       "Cannot create the String representation of the State object",
                       "Cannot create the String representation of the State object");
  }
  return text;
}

std::string luminarCropText(const LuminarStateCropInfo& crop) {
  auto text = xmlOf(cropPlist(crop), "the crop description");
  // Kept with its state's record until the history task runs: without the room reserved for a
  // whole state's text, which is forty times its size.
  text.shrink_to_fit();
  return text;
}

std::int64_t luminarStateOrientation(const ImageAdjustmentStack& stack, std::optional<std::int64_t> fileRotation) {
  // The rotation of the file as Luminar sees it has precedence; the stack's original rotation is
  // used only when the caller has none.
  const std::int64_t base = fileRotation ? *fileRotation : stack.originalImageRotation();
  // C++ keeps the sign in a remainder, so 360 is added before the second one. With a combined
  // rotation of 0 and a base of 90 the difference is -90, which becomes 270.
  const std::int64_t turn = ((stack.combinedRotation() - base) % 360 + 360) % 360;
  FlipType flip = FlipType::noFlip;
  // A flip that is present but switched off counts as none.
  if (const auto adjustment = stack.flipAdjustment(); adjustment && adjustment->isEnabled) flip = adjustment->type;
  // The flip before the turn, as every reader and writer reads the two: a mirror turned a
  // quarter is 7, not 5.
  return static_cast<std::int64_t>(orientationOf(static_cast<int>(turn), flip));
}

// Sorts a version's edits into geometry, develop and Luminar-only ones, which decides the history
// steps writableStates writes. It builds nothing itself and also works for a version without
// adjustments.
Luminar4LayerStateFactory::AdjustmentSummary Luminar4LayerStateFactory::adjustmentSummary(
    const VersionDefinition& version, std::optional<std::int64_t> fileRotation) {
  AdjustmentSummary summary;
  const auto stack = version.adjustments();
  // A turn Luminar's file does not make is a geometry edit, with adjustments or without.
  const std::int64_t rotation = stack ? stack->combinedRotation() : version.rotation().value_or(0);
  // Compared modulo a full circle: 0 against a file rotation of 270 gives -270 and then 90, a
  // turn, while 450 against 90 gives 0. Without a known file rotation no turn is claimed.
  const bool turned = fileRotation && ((rotation - *fileRotation) % 360 + 360) % 360 != 0;
  if (!stack) {
    summary.hasGeometryEdit = summary.hasAnyEdit = turned;
    return summary;
  }
  // Here a turn adds to the stack's own geometry, so a photo that is only rotated still gets its
  // crop step.
  summary.hasGeometryEdit = stack->hasNonDefaultGeometry() || turned;
  if (const auto develop = stack->developAdjustment()) {
    bool enabled = false, values = false;
    for (const auto& group : develop->adjustmentGroups()) {
      // A group may be null and is then passed over.
      if (!group) continue;
      enabled = enabled || group->groupIsEnabled();
      values = values || group->hasValues();
    }
    // A black and white is an edit without any value: one without a mix of its own holds none.
    summary.hasDevelopEdit = (enabled && values) || develop->bwChannelMixer.isEnabled;
  }
  // Luminar-only layers let writableStates get past its early return, but bring no import step of
  // their own there: that needs a develop edit or a sky that can be written.
  if (const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(stack.get()))
    summary.hasNativeEdit = !luminar->nativeLayers.empty();
  summary.hasAnyEdit = summary.hasGeometryEdit || summary.hasDevelopEdit || summary.hasNativeEdit;
  return summary;
}

// Builds the photo's layer with its children in a fixed order: develop, colour, landscape, black
// and white. The develop layer is there in every case, the others only when the source has
// something for them; state() appends the skies afterwards.
LuminarLayerState Luminar4LayerStateFactory::mainLayerState(const std::string& imagePath,
                                                            const ImageAdjustmentStack& stack,
                                                            const MLModelContext* models, const CCT* cct) {
  const std::string canvas = canvasText(stack);
  // A tool switched off in the source brings none of its values.
  const auto develop = shownDevelopAdjustment(stack.developAdjustment());
  std::vector<LuminarLayerState> children{developLayer(stack, develop, canvas, models, cct)};
  // Either value is enough, and both are then written in the one layer.
  if (develop && (isSet(develop->color.saturation) || isSet(develop->color.vibrance))) {
    auto color = layer("Color", luminar_layers::kExtendedColor, canvas);
    color.isEffectsLayerState = true;
    color.effectsArray = extendedColorEffects(*develop);
    children.push_back(std::move(color));
  }
  // Clarity lives in the develop layer; the landscape layer holds the dehaze alone, and is written only
  // when it carries one: an empty one would read back as a Luminar-only tool.
  if (develop && develop->effects.isEnabled && isSet(develop->effects.dehaze)) {
    auto landscape = layer("Landscape Enhancer", luminar_layers::kLandscapeEnhancer, canvas);
    const bool dehaze = true;
    landscape.enabled = dehaze;
    // The dehaze amount is carried in the dehaze effect, so an enabled layer says what it does.
    std::map<std::string, LuminarEffectParameter> dehazeParameters;
    // The dereference relies on the isSet test in the condition around this block.
    if (dehaze) dehazeParameters["Amount"] = slider(*develop->effects.dehaze);
    // The other two effects go without parameters, so the layer has its full set while only the
    // dehaze does anything.
    landscape.effectsArray =
        std::vector<LuminarEffect>{effect("MIPLDehazeEffect", std::move(dehazeParameters)),
                                   effect("MIPLWarmSkylight_v1_Effect"), effect("MIPLFoliageEnhanceEffect")};
    children.push_back(std::move(landscape));
  }
  if (develop && hasBlackAndWhiteLayer(*develop)) {
    // The develop adjustment has passed shownDevelopAdjustment by now, so this layer follows the
    // values that function lets through.
    auto bw = layer("B&W Conversion", luminar_layers::kBWChannels, canvas);
    bw.enabled = develop->bwChannelMixer.isEnabled;
    bw.effectsArray = std::vector<LuminarEffect>{bwChannelsEffect(*develop, models)};
    children.push_back(std::move(bw));
  }
  // The main layer is named after the file, without its folder, and has no layer identifier; the
  // full path goes into TexturePath. For "/photos/a.jpg" the name is "a.jpg".
  auto main = layer(std::filesystem::path(imagePath).filename().string(), std::nullopt, canvas);
  main.texturePath = imagePath;
  main.subLayersStates = std::move(children);
  return main;
}

// Builds one complete state from one stack. The stack decides everything visible, so an empty, a
// geometry-only and a full stack give the three history steps through the same code.
Luminar4State Luminar4LayerStateFactory::state(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                               const LuminarResourcePlacement* resources,
                                               std::vector<LuminarResourceToCopy>* files,
                                               std::optional<std::int64_t> fileRotation,
                                               std::optional<core::CGSize> fileSize, const MLModelContext* models,
                                               const CCT* cct) {
  Luminar4State state;
  state.stateId = platform::randomUUIDText();
  state.activeLayerIndex = 0;
  // No Luminar is installed here to name its build.
  state.creationInfo = LuminarStateCreationInfo{"Unknown", "Mac", "4.3.3"};
  state.cropDescription = luminarCropInfo(stack, fileSize);
  state.kMPHistoryDictionaryOrientationKey = luminarStateOrientation(stack, fileRotation);
  state.layers = std::vector<LuminarLayerState>{mainLayerState(imagePath, stack, models, cct)};
  // Skies need both a Luminar source and a place for their files; without either the state is
  // complete as it stands.
  if (const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack); luminar && resources) {
    std::vector<LuminarResourceToCopy> named;
    // The reference stays good because the layers vector is not changed again; mainLayerState has
    // set the sublayers, which the loop below relies on when it dereferences them.
    auto& main = state.layers->front();
    auto skies =
        luminarSkyLayerStates(*luminar, main.preferredCanvasSize.value_or(canvasText(stack)), *resources, named);
    for (auto& sky : skies) main.subLayersStates->push_back(std::move(sky));
    // Appended, not assigned, so a caller can gather files over several calls. With a null list
    // the sky layers are still written and only the list of files to copy is dropped.
    if (files) files->insert(files->end(), named.begin(), named.end());
  }
  return state;
}

// Gives the history from oldest to newest, with up to three states: the original, the crop and the
// full import. An empty result means there is nothing to write.
std::vector<Luminar4WritableState> Luminar4LayerStateFactory::writableStates(
    const std::string& imagePath, const VersionDefinition& version, const LuminarResourcePlacement* resources,
    std::optional<std::int64_t> fileRotation, std::optional<core::CGSize> fileSize, const MLModelContext* models,
    const CCT* cct) {
  std::vector<Luminar4WritableState> states;
  const auto summary = adjustmentSummary(version, fileRotation);
  // A version with no adjustments can still be turned, so its geometry stack stands in. For a
  // version rotated by 90 and a file at 0, the summary reports a geometry edit and the result can
  // be an original and a crop step.
  const auto stack = version.adjustments() ? version.adjustments() : geometryAdjustmentStack(version);
  if (!stack) return states;
  if (!summary.hasAnyEdit) return states;
  // The placement defaults to null, so the original and crop steps never take up a sky or its
  // files.
  const auto add = [&](const ImageAdjustmentStack& from, const char* name, bool original,
                       const LuminarResourcePlacement* placement = nullptr) {
    Luminar4WritableState written;
    std::vector<LuminarResourceToCopy> files;
    written.state = state(imagePath, from, placement, &files, fileRotation, fileSize, models, cct);
    // Left unset when no file is needed, so a caller can tell that without looking into a list.
    if (!files.empty()) written._resources = std::move(files);
    written._fileUUID = platform::randomUUIDText();
    written._isOriginal = original;
    written._stateName = name;
    states.push_back(std::move(written));
  };
  // The starting point comes first, so that later steps read as changes to it; it is left out if
  // no empty stack can be made.
  if (const auto unedited = emptyAdjustmentStack(version)) add(*unedited, "Original", true);
  if (summary.hasGeometryEdit) {
    if (const auto geometry = geometryAdjustmentStack(version)) add(*geometry, "Crop: Apply", false);
  }
  // The skies of a Luminar source travel in the state that holds the whole stack.
  const bool skies = resources && hasWritableLuminarSky(*stack, *resources);
  // The full stack includes the geometry too, so this step shows the crop as well as the develop
  // values. Resources go in even when only the develop edit called for the step.
  if (summary.hasDevelopEdit || skies) add(*stack, "Tremoline Import", false, resources);
  // The last state is what Luminar shows: a version with Luminar-only edits still has one.
  if (!states.empty()) states.back()._isCurrent = true;
  return states;
}

}  // namespace tremoline::kit
