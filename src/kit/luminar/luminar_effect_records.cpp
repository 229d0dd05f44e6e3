/*
 * Converts Luminar effects, with their parameters, presets, groups and tabs, between property-list
 * values and typed records. Decoding walks down from the effect, checks the kind of each value it
 * reads and throws LuminarStateDecodingError on a mismatch or a missing required key. Optional
 * keys map to optional fields, so an absent key stays absent when the record is encoded again.
 * Keys the decoder does not know are ignored and so do not reach the output. Each decoder has an
 * encoder with the same key texts, and the two must be changed together.
 */
#include "kit/luminar/luminar_effect_records.h"

#include "kit/luminar/luminar4_state.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Marked noreturn because the helpers below go straight on to dereference a value once their check
// has passed.
[[noreturn]] void fail(const std::string& what) { throw LuminarStateDecodingError(what); }

// The result refers into the value passed in and is valid only as long as that value lives. where
// is used only to word the error.
const PlistDict& dictOf(const PlistValue& value, const std::string& where) {
  if (!value.isDict()) fail(where + " is not a dictionary");
  return *value.dict();
}
const PlistArray& arrayOf(const PlistValue& value, const std::string& where) {
  if (!value.isArray()) fail(where + " is not an array");
  return *value.array();
}
// Tells a missing key from a wrongly typed one: this function reports only absence, and the caller
// checks the kind afterwards.
const PlistValue& required(const PlistDict& dict, const char* key, const std::string& where) {
  const auto found = dict.find(key);
  if (found == dict.end()) fail(where + " has no \"" + key + "\"");
  return found->second;
}
// Returns null for an absent key, which callers treat as "leave the field unset" and not as an
// error.
const PlistValue* optionalKey(const PlistDict& dict, const char* key) {
  const auto found = dict.find(key);
  return found == dict.end() ? nullptr : &found->second;
}

std::string textOf(const PlistValue& value, const std::string& key) {
  if (!value.isString()) fail("\"" + key + "\" is not a text");
  return *value.string();
}
// Accepts integers as well, so a "Value" stored as 30 instead of 30.0 still decodes. real() has to
// yield a value for both kinds.
double numberOf(const PlistValue& value, const std::string& key) {
  if (!value.isReal() && !value.isInteger()) fail("\"" + key + "\" is not a number");
  return *value.real();
}
// Stricter than numberOf(): a real is refused even when it is whole, so 2.0 does not pass for an
// index.
std::int64_t integerOf(const PlistValue& value, const std::string& key) {
  if (!value.isInteger()) fail("\"" + key + "\" is not an integer");
  return *value.integer();
}
bool booleanOf(const PlistValue& value, const std::string& key) {
  if (!value.isBoolean()) fail("\"" + key + "\" is not a Boolean");
  return *value.boolean();
}
// One item that is not a text fails the whole list; an empty array gives an empty list.
std::vector<std::string> textsOf(const PlistValue& value, const std::string& key) {
  std::vector<std::string> texts;
  for (const auto& item : arrayOf(value, "\"" + key + "\"")) texts.push_back(textOf(item, key));
  return texts;
}

// Ties one key to one optional field. An absent key leaves the field as it was, while a key of the
// wrong kind throws through the reader, so bad data is not mistaken for missing data. The key is
// also handed to the reader for its error message.
template <class T, class Read>
void read(const PlistDict& dict, const char* key, std::optional<T>& field, Read&& reader) {
  if (const auto* value = optionalKey(dict, key)) field = reader(*value, key);
}

PlistValue textsValue(const std::vector<std::string>& texts) {
  PlistArray array;
  for (const auto& text : texts) array.emplace_back(text);
  return array;
}

LuminarGradient decodeGradient(const PlistValue& value) {
  const auto& dict = dictOf(value, "\"GradientColors\"");
  LuminarGradient gradient;
  read(dict, "RAWDefColorIdx", gradient.rawDefColorIdx, integerOf);
  // "Default" is required although the gradient itself is optional: a "GradientColors" dictionary
  // without it fails the decoding.
  gradient.colors = textsOf(required(dict, "Default", "a gradient"), "Default");
  return gradient;
}

PlistValue encodeGradient(const LuminarGradient& gradient) {
  PlistDict dict;
  // Written only when set; the temperature gradient carries 2 here, while the neutral and tint
  // gradients carry none.
  if (gradient.rawDefColorIdx) dict["RAWDefColorIdx"] = *gradient.rawDefColorIdx;
  dict["Default"] = textsValue(gradient.colors);
  return dict;
}

// key only names the array in the error text; the caller has already looked the value up. Each
// item must be a dictionary with its own "Parameters" list.
std::vector<LuminarEffectParameterGroup> decodeGroups(const PlistValue& value, const char* key) {
  std::vector<LuminarEffectParameterGroup> groups;
  for (const auto& item : arrayOf(value, std::string("\"") + key + "\"")) {
    groups.push_back(
        {textsOf(required(dictOf(item, "a parameter group"), "Parameters", "a parameter group"), "Parameters")});
  }
  return groups;
}

PlistValue encodeGroups(const std::vector<LuminarEffectParameterGroup>& groups) {
  PlistArray array;
  for (const auto& group : groups) array.emplace_back(PlistDict{{"Parameters", textsValue(group.Parameters)}});
  return array;
}

}  // namespace

// Also the fallback for an HSL slider that has no entry in the gradient table.
const std::vector<std::string>& LuminarGradient::neutralColors() {
  static const std::vector<std::string> colors{"#404243", "#C3C3C3"};
  return colors;
}
const std::vector<std::string>& LuminarGradient::temperatureColors() {
  static const std::vector<std::string> colors{"#1B3882", "#50859D", "#9A9A9A", "#C59240", "#C3691E"};
  return colors;
}
const std::vector<std::string>& LuminarGradient::tintColors() {
  static const std::vector<std::string> colors{"#10FF00", "#FC00FF"};
  return colors;
}
const std::vector<std::string>& LuminarGradient::saturationColors() {
  static const std::vector<std::string> colors{"#3b3b3b", "#313831", "#8db94b", "#2d18d3", "#c81bab", "#ea0b12"};
  return colors;
}
// Begins and ends with the same red, so the run of hues closes like a circle.
const std::vector<std::string>& LuminarGradient::hueColors() {
  static const std::vector<std::string> colors{"#ff0000", "#fffd00", "#3dcf55", "#00e7ff",
                                               "#0900ff", "#ff21e0", "#ff0000"};
  return colors;
}

// A dictionary with none of these keys is valid and gives a parameter with every field unset. The
// type must be read before "OptionalData", because it decides how that data is understood.
LuminarEffectParameter decodeLuminarEffectParameter(const PlistValue& value) {
  const auto& dict = dictOf(value, "a parameter");
  LuminarEffectParameter p;
  if (const auto* gradient = optionalKey(dict, "GradientColors")) p.gradient = decodeGradient(*gradient);
  read(dict, "Hidden", p.hidden, booleanOf);
  read(dict, "Name", p.name, textOf);
  read(dict, "OptionalDataType", p.optionalDataType, integerOf);
  read(dict, "Value", p.value, numberOf);
  read(dict, "ValueFill", p.valueFill, booleanOf);
  read(dict, "NormalizedValue", p.normalizedValue, numberOf);
  read(dict, "NonlinearForRaw", p.nonlinearForRaw, booleanOf);
  read(dict, "NumberFormat", p.numberFormat, textOf);
  read(dict, "NumberMultiplier", p.numberMultiplier, numberOf);
  read(dict, "DefaultValueRAW", p.defaultValueRAW, integerOf);
  read(dict, "DefaultForNonlinearRaw", p.defaultForNonlinearRaw, integerOf);
  read(dict, "DiscreteValues", p.discreteValues, textsOf);
  read(dict, "DiscreteValuesMultiplier", p.discreteValuesMultiplier, integerOf);
  read(dict, "SkipUpdateLowResOnChange", p.skipUpdateLowResOnChange, booleanOf);
  read(dict, "Type", p.type, textOf);
  read(dict, "ViewControllerType", p.viewControllerType, textOf);
  // This key begins with a small letter, unlike its neighbours, and the encoder spells it the same
  // way.
  read(dict, "hiddenCondition", p.hiddenCondition, textOf);
  read(dict, "HistorySuffix", p.historySuffix, textOf);
  read(dict, "HistoryPrefix", p.historyPrefix, textOf);
  read(dict, "VisibleMin", p.visibleMin, numberOf);
  read(dict, "VisibleMax", p.visibleMax, numberOf);
  // "OptionalData" is read only as its type says; without a type it is not read at all.
  if (const auto* data = optionalKey(dict, "OptionalData"); data && p.optionalDataType) {
    // Type 1 holds an array of numbers, types 5 and 6 a dictionary of texts. For another type the
    // data is left unread and does not cause an error.
    if (*p.optionalDataType == 1) {
      std::vector<double> numbers;
      for (const auto& item : arrayOf(*data, "\"OptionalData\"")) numbers.push_back(numberOf(item, "OptionalData"));
      // Filled in a local list first and assigned once complete; an empty array still sets the
      // field, which keeps it distinct from absent data.
      p.optionalDataAsDoubleArray = std::move(numbers);
    } else if (*p.optionalDataType == 5 || *p.optionalDataType == 6) {
      std::map<std::string, std::string> texts;
      for (const auto& [k, v] : dictOf(*data, "\"OptionalData\"")) texts[k] = textOf(v, "OptionalData");
      p.optionalDataAsStringDictionary = std::move(texts);
    }
  }
  return p;
}

// Mirrors the decoder key by key. Testing the optional and not its content matters: a value of 0
// or a flag of false is still written, and only an unset field is left out.
PlistValue encodeLuminarEffectParameter(const LuminarEffectParameter& p) {
  PlistDict d;
  if (p.gradient) d["GradientColors"] = encodeGradient(*p.gradient);
  if (p.hidden) d["Hidden"] = *p.hidden;
  if (p.name) d["Name"] = *p.name;
  if (p.optionalDataType) d["OptionalDataType"] = *p.optionalDataType;
  if (p.value) d["Value"] = *p.value;
  if (p.valueFill) d["ValueFill"] = *p.valueFill;
  if (p.normalizedValue) d["NormalizedValue"] = *p.normalizedValue;
  if (p.nonlinearForRaw) d["NonlinearForRaw"] = *p.nonlinearForRaw;
  if (p.numberFormat) d["NumberFormat"] = *p.numberFormat;
  if (p.numberMultiplier) d["NumberMultiplier"] = *p.numberMultiplier;
  if (p.defaultValueRAW) d["DefaultValueRAW"] = *p.defaultValueRAW;
  if (p.defaultForNonlinearRaw) d["DefaultForNonlinearRaw"] = *p.defaultForNonlinearRaw;
  if (p.discreteValues) d["DiscreteValues"] = textsValue(*p.discreteValues);
  if (p.discreteValuesMultiplier) d["DiscreteValuesMultiplier"] = *p.discreteValuesMultiplier;
  if (p.skipUpdateLowResOnChange) d["SkipUpdateLowResOnChange"] = *p.skipUpdateLowResOnChange;
  if (p.type) d["Type"] = *p.type;
  if (p.viewControllerType) d["ViewControllerType"] = *p.viewControllerType;
  if (p.hiddenCondition) d["hiddenCondition"] = *p.hiddenCondition;
  if (p.historySuffix) d["HistorySuffix"] = *p.historySuffix;
  if (p.historyPrefix) d["HistoryPrefix"] = *p.historyPrefix;
  if (p.visibleMin) d["VisibleMin"] = *p.visibleMin;
  if (p.visibleMax) d["VisibleMax"] = *p.visibleMax;
  // The type chooses which container is written. A container that does not match the type is left
  // out, and without a type neither is written, just as the decoder would not read it.
  if (p.optionalDataType) {
    // A map read under type 5 goes back as it came, so a state read and written keeps it.
    if ((*p.optionalDataType == 5 || *p.optionalDataType == 6) && p.optionalDataAsStringDictionary) {
      PlistDict texts;
      for (const auto& [k, v] : *p.optionalDataAsStringDictionary) texts[k] = v;
      d["OptionalData"] = std::move(texts);
    } else if (*p.optionalDataType == 1 && p.optionalDataAsDoubleArray) {
      PlistArray numbers;
      for (const double n : *p.optionalDataAsDoubleArray) numbers.emplace_back(n);
      d["OptionalData"] = std::move(numbers);
    }
  }
  return d;
}

// "Identifier", "Parameters" and "SelectedPresetId" must be present; the other keys may be
// missing. The record is built locally, so a throw at any depth leaves the caller without a
// half-filled effect.
LuminarEffect decodeLuminarEffect(const PlistValue& value) {
  const auto& dict = dictOf(value, "an effect");
  LuminarEffect effect;
  if (const auto* groups = optionalKey(dict, "AdvancedGroups"))
    effect.AdvancedGroups = decodeGroups(*groups, "AdvancedGroups");
  if (const auto* groups = optionalKey(dict, "Groups")) effect.Groups = decodeGroups(*groups, "Groups");
  effect.Identifier = textOf(required(dict, "Identifier", "an effect"), "Identifier");
  // A parameter that fails to decode fails the whole effect; there is no skipping of single
  // entries.
  for (const auto& [key, parameter] : dictOf(required(dict, "Parameters", "an effect"), "\"Parameters\"")) {
    effect.Parameters[key] = decodeLuminarEffectParameter(parameter);
  }
  // The field is set even for an empty array, so an effect with no presets listed and one without
  // the key are written back differently.
  if (const auto* presets = optionalKey(dict, "Presets")) {
    std::vector<LuminarEffectPreset> list;
    for (const auto& item : arrayOf(*presets, "\"Presets\"")) {
      const auto& preset = dictOf(item, "a preset");
      LuminarEffectPreset decoded;
      decoded.Name = textOf(required(preset, "Name", "a preset"), "Name");
      // A preset may lack "Parameters" altogether, but once the key is there, each entry must be a
      // dictionary with a numeric "Value". Other keys of an entry are not kept.
      if (const auto* parameters = optionalKey(preset, "Parameters")) {
        std::map<std::string, LuminarEffectPresetParameter> values;
        for (const auto& [key, entry] : dictOf(*parameters, "a preset's \"Parameters\"")) {
          values[key] = {
              numberOf(required(dictOf(entry, "a preset parameter"), "Value", "a preset parameter"), "Value")};
        }
        decoded.Parameters = std::move(values);
      }
      list.push_back(std::move(decoded));
    }
    effect.Presets = std::move(list);
  }
  effect.SelectedPresetId = textOf(required(dict, "SelectedPresetId", "an effect"), "SelectedPresetId");
  // Three levels deep: the array holds lists, each list has an identifier and its "TabGroups", and
  // each tab names the parameters it shows. Colour and default selection may be missing; the tab's
  // name and parameters may not.
  if (const auto* tabs = optionalKey(dict, "ExtendedTabGroups")) {
    std::vector<LuminarEffectTabGroupList> lists;
    for (const auto& item : arrayOf(*tabs, "\"ExtendedTabGroups\"")) {
      const auto& list = dictOf(item, "a tab group list");
      LuminarEffectTabGroupList decoded;
      decoded.Identifier = textOf(required(list, "Identifier", "a tab group list"), "Identifier");
      for (const auto& group : arrayOf(required(list, "TabGroups", "a tab group list"), "\"TabGroups\"")) {
        const auto& tab = dictOf(group, "a tab group");
        LuminarEffectTabGroup decodedTab;
        read(tab, "Color", decodedTab.Color, textOf);
        decodedTab.Name = textOf(required(tab, "Name", "a tab group"), "Name");
        decodedTab.Parameters = textsOf(required(tab, "Parameters", "a tab group"), "Parameters");
        read(tab, "SelectedByDefault", decodedTab.SelectedByDefault, booleanOf);
        decoded.TabGroups.push_back(std::move(decodedTab));
      }
      lists.push_back(std::move(decoded));
    }
    effect.ExtendedTabGroups = std::move(lists);
  }
  return effect;
}

// Writes the three required keys even when their content is empty, since the decoder would throw
// without them; the other keys appear only if their field is set.
PlistValue encodeLuminarEffect(const LuminarEffect& effect) {
  PlistDict d;
  if (effect.AdvancedGroups) d["AdvancedGroups"] = encodeGroups(*effect.AdvancedGroups);
  if (effect.Groups) d["Groups"] = encodeGroups(*effect.Groups);
  d["Identifier"] = effect.Identifier;
  PlistDict parameters;
  for (const auto& [key, parameter] : effect.Parameters) parameters[key] = encodeLuminarEffectParameter(parameter);
  d["Parameters"] = std::move(parameters);
  if (effect.Presets) {
    PlistArray presets;
    for (const auto& preset : *effect.Presets) {
      PlistDict entry{{"Name", preset.Name}};
      // Keeps a preset without parameters apart from one whose parameter map is empty: the first
      // gets no key, the second an empty dictionary.
      if (preset.Parameters) {
        PlistDict values;
        for (const auto& [key, v] : *preset.Parameters) values[key] = PlistDict{{"Value", v.Value}};
        entry["Parameters"] = std::move(values);
      }
      presets.emplace_back(std::move(entry));
    }
    d["Presets"] = std::move(presets);
  }
  d["SelectedPresetId"] = effect.SelectedPresetId;
  if (effect.ExtendedTabGroups) {
    PlistArray lists;
    for (const auto& list : *effect.ExtendedTabGroups) {
      PlistArray tabs;
      for (const auto& tab : list.TabGroups) {
        PlistDict entry{{"Name", tab.Name}, {"Parameters", textsValue(tab.Parameters)}};
        if (tab.Color) entry["Color"] = *tab.Color;
        // For the HSL tabs built by tabGroup() this is set on Red alone, so that is the one tab
        // that carries the key.
        if (tab.SelectedByDefault) entry["SelectedByDefault"] = *tab.SelectedByDefault;
        tabs.emplace_back(std::move(entry));
      }
      // The finished tabs are moved into their list, so the array is fresh for each list and must
      // not be used after this point.
      lists.emplace_back(PlistDict{{"Identifier", list.Identifier}, {"TabGroups", std::move(tabs)}});
    }
    d["ExtendedTabGroups"] = std::move(lists);
  }
  return d;
}

}  // namespace tremoline::kit
