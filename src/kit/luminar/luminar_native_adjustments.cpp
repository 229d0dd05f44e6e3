/*
 * Turns the creative and AI layers of a Luminar edit state into values and attaches them to the
 * adjustment stack. applyNativeAdjustments walks a fixed table of layers, looks up the description
 * of each tool and lets read pull the parameters through the state proxy. A value holds two views
 * of its layer: typed fields with defaults filled in, and the raw records under effect and key. It
 * also keeps a pointer to its tool description, so the descriptions must outlive the values. The
 * texture files to copy are collected from the finished stack.
 */
#include "kit/luminar/luminar_native_adjustments.h"

#include <charconv>
#include <cmath>

#include "core/util/path_string_helpers.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

using L = LayerStateIdentifier;
using Kind = LuminarToolField::Kind;

// Three decimals and a point, whatever the locale.
std::string threeDecimals(double value) {
  char buffer[64];
  // Fixed format with three digits gives 20 as "20.000". A number too long for the buffer, such as
  // 1e100, comes out as "nan" instead of being cut.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (result.ec != std::errc()) return "nan";
  return std::string(buffer, result.ptr);
}

std::string wholeNumber(double value) {
  // Infinity and NaN have no integer form and converting them would be undefined, so they print as
  // 0. Other values lose their fraction toward zero: 12.9 gives "12" and -3.7 gives "-3".
  if (!std::isfinite(value)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(value)));
}

// The Luminar-only layers in the order they are read, each with the tool it is read with.
struct NativeRow {
  // The layer whose presence in the state makes the row count.
  L presence;
  // The layer that picks the tool description and under which the value is stored in the stack.
  L key;
};
constexpr NativeRow kRows[] = {
    {L::EnhanceAiAdjustmentLayer, L::EnhanceAiAdjustmentLayer},
    {L::StructureAiAdjustmentLayer, L::StructureAiAdjustmentLayer},
    {L::SkyReplacementAiAdjustmentLayer, L::SkyReplacementAiAdjustmentLayer},
    {L::SkinAiAdjustmentLayer, L::SkinAiAdjustmentLayer},
    {L::FaceAiAdjustmentLayer, L::FaceAiAdjustmentLayer},
    {L::SunLightRaysAdjustmentLayer, L::SunLightRaysAdjustmentLayer},
    {L::MateLookAdjustmentLayer, L::MateLookAdjustmentLayer},
    {L::FilmGrainAdjustmentLayer, L::FilmGrainAdjustmentLayer},
    {L::MysticalEffectAdjustmentLayer, L::MysticalEffectAdjustmentLayer},
    {L::GlowEffectAdjustmentLayer, L::GlowEffectAdjustmentLayer},
    {L::LandscapeEnhancerAdjustmentLayer, L::LandscapeEnhancerAdjustmentLayer},
    {L::DenoiseLaplacianEffect, L::DenoiseLaplacianEffect},
    {L::DramaticEffectAdjustmentLayer, L::DramaticEffectAdjustmentLayer},
    {L::DetailsEnhancerAdjustmentLayer, L::DetailsEnhancerAdjustmentLayer},
    {L::HighKeyAdjustmentLayer, L::HighKeyAdjustmentLayer},
    {L::AdvancedContrastAdjustmentLayer, L::AdvancedContrastAdjustmentLayer},
    {L::AugmentedSkyAiAdjustmentLayer, L::AugmentedSkyAiAdjustmentLayer},
};

}  // namespace

std::optional<LuminarEffectParameter> luminarLayerParameter(const LuminarLayerState* layer,
                                                            const LuminarToolParameter& parameter) {
  if (!layer || !layer->effectsArray || layer->effectsArray->empty()) return std::nullopt;
  const LuminarEffect* effect = nullptr;
  // An empty effect name means the layer's first effect; the check above guarantees there is one.
  if (parameter.effect.empty()) {
    effect = &layer->effectsArray->front();
  } else {
    // With a name, the first effect carrying that identifier wins and a later one is not looked
    // at.
    for (const auto& candidate : *layer->effectsArray) {
      if (candidate.Identifier == parameter.effect) {
        effect = &candidate;
        break;
      }
    }
  }
  if (!effect) return std::nullopt;
  const auto found = effect->Parameters.find(std::string(parameter.searchedKey()));
  if (found == effect->Parameters.end()) return std::nullopt;
  return found->second;
}

// ---- one adjustment ----

std::optional<LuminarNativeAdjustment> LuminarNativeAdjustment::fromStateProxy(const LuminarTool& tool,
                                                                               const LuminarStateProxy& proxy) {
  return read(tool, proxy, tool.layer);
}

// Field values come from the records of the tool's own layer, while enabled and mask come from
// statusLayer, so the two may be different layers. Gives none as soon as a texture entry is
// missing, even when other fields were already filled.
std::optional<LuminarNativeAdjustment> LuminarNativeAdjustment::read(const LuminarTool& tool,
                                                                     const LuminarStateProxy& proxy,
                                                                     LayerStateIdentifier statusLayer) {
  LuminarNativeAdjustment value;
  value.type_ = tool.type;
  value.tool_ = &tool;
  value.appVersion_ = proxy.appVersion();
  // Every record the tool's parameter list names, fetched once: the fields read them, and they are
  // kept as stored.
  std::vector<std::optional<LuminarEffectParameter>> records(tool.parameters.size());
  // The index links a record to its description: records[i] belongs to tool.parameters[i], and the
  // steps below rely on it.
  for (std::size_t position = 0; position < records.size(); ++position)
    records[position] = proxy.toolParameter(tool.layer, position);
  // parameterAt returns a reference, so its empty answer needs an object that outlives the call.
  // This one serves for a missing or out-of-range position.
  static const std::optional<LuminarEffectParameter> kNone;
  const auto parameterAt = [&](std::optional<std::size_t> position) -> const std::optional<LuminarEffectParameter>& {
    if (!position || *position >= records.size()) return kNone;
    return records[*position];
  };
  for (const auto& field : tool.fields) {
    switch (field.kind) {
      case Kind::number: {
        const auto position = tool.parameterFor(field.name);
        // Two different gaps: a field for which the tool lists no parameter takes withoutParameter
        // when there is one, while a listed parameter that the state lacks, or holds without a
        // value, takes defaultNumber.
        if (!position) {
          value.numbers_[field.name] = field.withoutParameter.value_or(field.defaultNumber);
          break;
        }
        const auto& parameter = parameterAt(position);
        value.numbers_[field.name] = parameter && parameter->value ? *parameter->value : field.defaultNumber;
        break;
      }
      case Kind::switchValue: {
        const auto& parameter = parameterAt(tool.parameterFor(field.name));
        // Only a stored value of exactly 10 reads as on; a missing record, a missing value or a 1
        // reads as off.
        value.flags_[field.name] = parameter && parameter->value && *parameter->value == 10;
        break;
      }
      case Kind::list: {
        const auto& parameter = parameterAt(tool.parameterFor(field.name));
        value.lists_[field.name] =
            parameter && parameter->discreteValues ? *parameter->discreteValues : field.defaultList;
        break;
      }
      case Kind::texture: {
        // A sky without both the name and the path of its texture is no sky we can carry.
        const auto& parameter = parameterAt(tool.parameterNamed(field.parameter));
        if (!parameter || !parameter->optionalDataAsStringDictionary) return std::nullopt;
        const auto entry = parameter->optionalDataAsStringDictionary->find(field.entry);
        if (entry == parameter->optionalDataAsStringDictionary->end()) return std::nullopt;
        value.texts_[field.name] = entry->second;
        break;
      }
    }
  }
  // The records as stored: presentation fields, values of the parameters no field mirrors, and the
  // values a writer's own description would fix.
  for (std::size_t position = 0; position < tool.parameters.size(); ++position) {
    const auto& parameter = tool.parameters[position];
    // The records are moved out here, so this loop has to run after the fields are read. Two
    // descriptions with the same effect and key share one slot, and the later one found in the
    // state stays.
    if (auto& stored = records[position]) {
      value.stored_.insert_or_assign({tool.effectOf(parameter), std::string(parameter.searchedKey())},
                                     std::move(*stored));
    }
  }
  const auto status = proxy.layerStatus(statusLayer);
  value.isEnabled_ = status.isEnabled;
  value.hasMask_ = status.hasMask;
  return value;
}

// No tool description is involved, so tool_ stays null and description() falls back on its
// built-in format.
LuminarNativeAdjustment LuminarNativeAdjustment::whiteBalanceTemperature(const LuminarStateProxy& proxy) {
  LuminarNativeAdjustment value;
  value.type_ = kWBTemperature;
  value.appVersion_ = proxy.appVersion();
  const auto read = [&](const char* key, const char* field, const char* normalized) {
    const auto parameter = proxy.developParameter(key);
    double number = 0;
    // The stored value is scaled by its multiplier, or by 1 without one: 0.5 with a multiplier of
    // 100 gives 50. A missing parameter or value counts as 0, which the enabled test below takes
    // as not set.
    if (parameter && parameter->value) number = *parameter->value * parameter->numberMultiplier.value_or(1);
    value.numbers_[field] = number;
    // The normalised number is kept unscaled and may be none, so a reader can tell an absent one
    // from 0.
    value.optionalNumbers_[normalized] = parameter ? parameter->normalizedValue : std::nullopt;
    return number;
  };
  const double temperature = read("Temperature", "temperature", "n_temperature");
  const double tint = read("Tint", "tint", "n_tint");
  // A value that is no number counts as set.
  value.isEnabled_ = !(temperature == 0) || !(tint == 0);
  value.hasMask_ = false;
  return value;
}

double LuminarNativeAdjustment::number(std::string_view field) const {
  const auto found = numbers_.find(field);
  return found == numbers_.end() ? 0 : found->second;
}

std::optional<double> LuminarNativeAdjustment::optionalNumber(std::string_view field) const {
  const auto found = optionalNumbers_.find(field);
  // An unknown field and a known field without a value both give none.
  return found == optionalNumbers_.end() ? std::nullopt : found->second;
}

bool LuminarNativeAdjustment::flag(std::string_view field) const {
  const auto found = flags_.find(field);
  return found != flags_.end() && found->second;
}

std::optional<std::string> LuminarNativeAdjustment::text(std::string_view field) const {
  const auto found = texts_.find(field);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::vector<std::string>> LuminarNativeAdjustment::list(std::string_view field) const {
  const auto found = lists_.find(field);
  if (found == lists_.end()) return std::nullopt;
  return found->second;
}

// The result points into this adjustment's own map, so it is valid only while the adjustment lives
// and is not assigned to.
const LuminarEffectParameter* LuminarNativeAdjustment::storedParameter(std::string_view effect,
                                                                       std::string_view key) const {
  const auto found = stored_.find(std::pair<std::string, std::string>(effect, key));
  return found == stored_.end() ? nullptr : &found->second;
}

std::optional<std::vector<LuminarResourceToCopy>> LuminarNativeAdjustment::resourcesToCopy() const {
  // An empty prefix means the tool has no file to copy; the white balance, having no tool, leaves
  // here too.
  if (!tool_ || tool_->resourcePrefix.empty()) return std::nullopt;
  const auto path = text("texturePath");
  if (!path) return std::nullopt;
  return std::vector<LuminarResourceToCopy>{{luminarResourceName(tool_->resourcePrefix, *path), *path}};
}

std::string luminarResourceName(const std::string& prefix, const std::string& path) {
  // A texture already kept under Luminar's name keeps that name: a prefix per conversion would make
  // a new file each time.
  std::string name = core::lastPathComponent(path);
  // rfind from position 0 is a starts-with test. With the prefix "sky_", "/a/dawn.jpg" gives
  // "sky_dawn.jpg", and a path ending in "sky_dawn.jpg" gives the same name again.
  return name.rfind(prefix, 0) == 0 ? name : prefix + name;
}

// Fills a template in one pass from left to right. A placeholder is {name} or {name:style}, where
// "yn" prints a flag and "d" a whole number. A white balance with temperature 12.5 and tint 0
// gives "WB Temperature[On] (temperature=12.500 tint=0.000)".
std::string LuminarNativeAdjustment::description() const {
  const std::string format =
      tool_ ? tool_->description : "WB Temperature[{enabled}] (temperature={temperature} tint={tint})";
  std::string text;
  std::size_t at = 0;
  while (at < format.size()) {
    const auto open = format.find('{', at);
    const auto close = open == std::string::npos ? std::string::npos : format.find('}', open);
    // Without a complete pair of braces there is no further placeholder, and the rest of the
    // template is copied as it stands.
    if (close == std::string::npos) {
      text += format.substr(at);
      break;
    }
    text += format.substr(at, open - at);
    std::string name = format.substr(open + 1, close - open - 1);
    std::string style;
    if (const auto colon = name.find(':'); colon != std::string::npos) {
      style = name.substr(colon + 1);
      name.resize(colon);
    }
    if (name == "enabled") {
      text += isEnabled_ ? "On" : "Off";
    } else if (style == "yn") {
      text += flag(name) ? "yes" : "no";
    } else if (const auto t = this->text(name)) {
      // The local variable text hides the method of that name, hence the this-> in the condition.
      text += *t;
    } else if (style == "d") {
      text += wholeNumber(number(name));
    } else {
      // A number is the last resort, so a name that no map holds prints 0.000.
      text += threeDecimals(number(name));
    }
    at = close + 1;
  }
  return text;
}

// ---- the stack ----

void LuminarImageAdjustmentStack::setNativeAdjustment(LayerStateIdentifier key, LuminarNativeAdjustment value) {
  // The map is created with the first value; until then luminarResourcesToCopy gives none.
  if (!nativeAdjustments) nativeAdjustments.emplace();
  // The mask is looked at before the value is moved below. The flag is only raised here, so
  // replacing a masked value does not clear it.
  if (value.hasMask()) hasMasks = true;
  (*nativeAdjustments)[key] = std::make_shared<const LuminarNativeAdjustment>(std::move(value));
}

bool LuminarImageAdjustmentStack::hasEnabledNativeAdjustments() const {
  if (!nativeAdjustments) return false;
  for (const auto& [key, value] : *nativeAdjustments) {
    if (value && value->isEnabled()) return true;
  }
  return false;
}

std::optional<std::vector<LuminarResourceToCopy>> luminarResourcesToCopy(const LuminarImageAdjustmentStack& stack) {
  if (!stack.nativeAdjustments) return std::nullopt;
  // A stack with adjustments but no texture gives an empty list, which is not the same answer as
  // the none above.
  std::vector<LuminarResourceToCopy> resources;
  for (const auto& [key, value] : *stack.nativeAdjustments) {
    if (!value) continue;
    if (auto files = value->resourcesToCopy()) resources.insert(resources.end(), files->begin(), files->end());
  }
  return resources;
}

void applyNativeAdjustments(LuminarImageAdjustmentStack& stack, const LuminarStateProxy* proxy) {
  if (!proxy) return;
  stack.layerCount = proxy->layerCount();
  if (proxy->hasLayer(L::DevelopAdjustmentSubLayer)) {
    // The develop layer itself is neutral; its white balance travels beside it as Luminar has it.
    stack.setNativeAdjustment(L::DevelopAdjustmentSubLayer, LuminarNativeAdjustment::whiteBalanceTemperature(*proxy));
  }
  const LuminarTools* found = nullptr;
  try {
    found = &LuminarTools::shared();
  } catch (const std::exception& error) {
    // Without the descriptions the tools still count as losses; only their values are not kept.
    TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("The Luminar tools cannot be read: ") + error.what());
  }
  const auto version = proxy->appVersion();
  for (const auto& row : kRows) {
    const LuminarTool* tool = found ? found->tool(row.key) : nullptr;
    LayerStateIdentifier status = row.key;
    bool present = proxy->hasLayer(row.presence);
    if (row.key == L::GlowEffectAdjustmentLayer) {
      // Luminar 4's glow, or its Orton layer; the later generations keep it as a glow-Orton effect.
      present = present || proxy->hasLayer(L::OrtonEffectAdjustmentLayer);
      // Only the description changes here. The value is still stored under the row's key, so a
      // glow is found in one place whatever the generation.
      if (version != LuminarAppVersion::luminar4 && found) tool = found->tool(L::GlowOrtonEffectAdjustmentLayer);
      // AI alone has its status asked of the glow-Orton layer; for the others it stays with the
      // row's key.
      if (version == LuminarAppVersion::luminarAI) status = L::GlowOrtonEffectAdjustmentLayer;
    }
    if (!present) continue;
    if (tool) {
      if (auto value = LuminarNativeAdjustment::read(*tool, *proxy, status)) {
        stack.setNativeAdjustment(row.key, std::move(*value));
      }
    }
    // Raised for each table layer present, also when no tool was found or read gave none, so a sky
    // without its texture still counts as a loss.
    stack.hasNonSupportedAdjustments_ = true;
  }
}

}  // namespace tremoline::kit
