#include "kit/luminar/luminar_tools.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "kit/luminar/luminar4_state.h"
#include "platform/plist/plist_value.h"
#include "platform/resources/resources.h"

namespace tremoline::kit {

using Json = nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& what) { throw LuminarToolsError("The Luminar tools description: " + what); }

std::string textOf(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) fail(where + " has no text \"" + key + "\"");
  return found->get<std::string>();
}

std::vector<std::string> textsOf(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) fail(where + " has no list \"" + key + "\"");
  std::vector<std::string> texts;
  for (const auto& item : *found) {
    if (!item.is_string()) fail(where + ": \"" + key + "\" holds something that is no text");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::optional<double> numberOf(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_number()) fail(where + ": \"" + key + "\" is no number");
  return found->get<double>();
}

// A record written as Luminar stores it, under its own keys, becomes the value a state decodes.
platform::PlistValue plistOf(const Json& value, const std::string& where) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    platform::PlistArray items;
    for (const auto& item : value) items.push_back(plistOf(item, where));
    return items;
  }
  if (value.is_object()) {
    platform::PlistDict items;
    for (const auto& [key, item] : value.items()) items[key] = plistOf(item, where);
    return items;
  }
  fail(where + " holds a value that is no record field");
}

LuminarEffectParameter recordOf(const Json& value, const std::string& where) {
  if (!value.is_object()) fail(where + " is no record");
  try {
    return decodeLuminarEffectParameter(plistOf(value, where));
  } catch (const LuminarStateDecodingError& error) {
    fail(where + ": " + error.what());
  }
}

LuminarToolBuild buildOf(const Json& value, const std::string& where) {
  if (!value.is_object()) fail(where + " is no object");
  LuminarToolBuild build;
  Json fields = value;
  if (const auto found = fields.find("noValue"); found != fields.end()) {
    if (!found->is_boolean()) fail(where + ": \"noValue\" is no Boolean");
    build.withoutValue = found->get<bool>();
    fields.erase(found);
  }
  if (!fields.empty()) build.fields = std::make_shared<const LuminarEffectParameter>(recordOf(fields, where));
  return build;
}

LuminarToolField fieldOf(const Json& item, const std::string& where) {
  if (!item.is_object()) fail(where + " holds a field that is no object");
  LuminarToolField field;
  field.name = textOf(item, "name", where);
  const auto at = where + ", field " + field.name;
  const std::string kind = item.contains("kind") ? textOf(item, "kind", at) : "number";
  if (kind == "number") {
    field.kind = LuminarToolField::Kind::number;
    field.defaultNumber = numberOf(item, "default", at).value_or(0);
    field.withoutParameter = numberOf(item, "withoutParameter", at);
  } else if (kind == "switch") {
    field.kind = LuminarToolField::Kind::switchValue;
  } else if (kind == "list") {
    field.kind = LuminarToolField::Kind::list;
    field.defaultList = textsOf(item, "default", at);
  } else if (kind == "texture") {
    field.kind = LuminarToolField::Kind::texture;
    field.parameter = textOf(item, "parameter", at);
    field.entry = textOf(item, "entry", at);
  } else {
    fail(at + " has the unknown kind \"" + kind + "\"");
  }
  return field;
}

LuminarTool toolOf(const Json& item) {
  if (!item.is_object()) fail("a tool is no object");
  LuminarTool tool;
  tool.enumeration = textOf(item, "enumeration", "a tool");
  const auto& where = tool.enumeration;
  const auto layer = layerStateIdentifierFromRawValue(textOf(item, "layer", where));
  if (!layer) fail(where + " names no known layer");
  tool.layer = *layer;
  tool.type = textOf(item, "type", where);
  tool.effects = textsOf(item, "effects", where);
  tool.description = textOf(item, "description", where);
  if (item.contains("resourcePrefix")) tool.resourcePrefix = textOf(item, "resourcePrefix", where);
  const auto fields = item.find("fields");
  const auto parameters = item.find("parameters");
  if (fields == item.end() || !fields->is_array()) fail(where + " has no list \"fields\"");
  if (parameters == item.end() || !parameters->is_array()) fail(where + " has no list \"parameters\"");
  for (const auto& f : *fields) tool.fields.push_back(fieldOf(f, where));
  for (const auto& p : *parameters) {
    if (!p.is_object()) fail(where + " holds a parameter that is no object");
    LuminarToolParameter parameter;
    parameter.key = textOf(p, "key", where);
    parameter.effect = textOf(p, "effect", where + ", " + parameter.key);
    if (p.contains("lookupKey")) parameter.lookupKey = textOf(p, "lookupKey", where);
    if (p.contains("field")) parameter.field = textOf(p, "field", where);
    parameter.write = numberOf(p, "write", where + ", " + parameter.key);
    parameter.constant = p.value("constant", false);
    parameter.written = p.value("written", true);
    if (p.contains("conversion")) {
      const auto conversion = textOf(p, "conversion", where + ", " + parameter.key);
      if (conversion != "resource") fail(where + ", " + parameter.key + " has the unknown conversion " + conversion);
      parameter.isResource = true;
    }
    if (const auto build = p.find("build"); build != p.end())
      parameter.build = buildOf(*build, where + ", " + parameter.key + " \"build\"");
    if (const auto build = p.find("buildDefault"); build != p.end())
      parameter.buildDefault = buildOf(*build, where + ", " + parameter.key + " \"buildDefault\"");
    if (!parameter.effect.empty() &&
        std::find(tool.effects.begin(), tool.effects.end(), parameter.effect) == tool.effects.end()) {
      fail(where + ", " + parameter.key + " names an effect the tool does not have");
    }
    if (parameter.field && !tool.field(*parameter.field)) {
      fail(where + ", " + parameter.key + " fills the unknown field " + *parameter.field);
    }
    // A written record takes its value from somewhere, or says it has none.
    if (parameter.written && !parameter.isResource && !parameter.build.withoutValue && !parameter.field &&
        !parameter.write) {
      fail(where + ", " + parameter.key + " is written without a value");
    }
    tool.parameters.push_back(std::move(parameter));
  }
  for (const auto& field : tool.fields) {
    if (field.kind == LuminarToolField::Kind::texture) {
      if (!tool.parameterNamed(field.parameter)) fail(where + ", " + field.name + " reads an unknown parameter");
    } else if (!field.withoutParameter && !tool.parameterFor(field.name)) {
      fail(where + ", field " + field.name + " is filled by no parameter");
    }
  }
  return tool;
}

}  // namespace

bool LuminarTool::hasDefaults() const {
  for (const auto& parameter : parameters) {
    if (!parameter.written || parameter.isResource) continue;
    const auto& build = parameter.buildDefault ? *parameter.buildDefault : parameter.build;
    if (!build.withoutValue && !parameter.write) return false;
  }
  return true;
}

const std::string& LuminarTool::effectOf(const LuminarToolParameter& parameter) const {
  static const std::string none;
  if (!parameter.effect.empty()) return parameter.effect;
  return effects.empty() ? none : effects.front();
}

std::optional<std::size_t> LuminarTool::parameterFor(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].field && *parameters[i].field == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> LuminarTool::parameterNamed(std::string_view key) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].key == key) return i;
  }
  return std::nullopt;
}

const LuminarToolField* LuminarTool::field(std::string_view name) const {
  for (const auto& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

LuminarTools LuminarTools::fromJson(const Json& document) {
  if (!document.is_object()) fail("the document is no object");
  LuminarTools result;
  const auto tools = document.find("tools");
  if (tools == document.end() || !tools->is_array()) fail("there is no list \"tools\"");
  std::set<LayerStateIdentifier> seen;
  for (const auto& item : *tools) {
    auto tool = toolOf(item);
    if (!seen.insert(tool.layer).second) fail("two tools live in the layer " + std::string(rawValue(tool.layer)));
    result.tools_.push_back(std::move(tool));
  }
  const auto develop = document.find("develop");
  if (develop == document.end() || !develop->is_object()) fail("there is no object \"develop\"");
  for (const auto& [kind, item] : develop->items()) {
    if (kind == "wbPresets") {
      if (!item.is_array()) fail("\"wbPresets\" is no list");
      for (const auto& preset : item) {
        if (!preset.is_object()) fail("a white-balance preset is no object");
        result.presets_.push_back({textOf(preset, "name", "a white-balance preset"),
                                   numberOf(preset, "Temperature", "a white-balance preset"),
                                   numberOf(preset, "Tint", "a white-balance preset")});
      }
      continue;
    }
    if (!item.is_object()) fail("the develop entry " + kind + " is no object");
    LuminarDevelopVocabulary vocabulary;
    vocabulary.kind = kind;
    vocabulary.layer = textOf(item, "layer", kind);
    if (item.contains("effects")) vocabulary.effects = textsOf(item, "effects", kind);
    const auto keys = item.find("parameters");
    if (keys == item.end() || !keys->is_array()) fail(kind + " has no list \"parameters\"");
    for (const auto& key : *keys) {
      if (key.is_string()) {
        vocabulary.keys.push_back(key.get<std::string>());
        vocabulary.keyEffects.emplace_back();
      } else if (key.is_object()) {
        vocabulary.keys.push_back(textOf(key, "key", kind));
        vocabulary.keyEffects.push_back(textOf(key, "effect", kind));
      } else {
        fail(kind + " holds a parameter that is neither a text nor an object");
      }
    }
    result.develop_.push_back(std::move(vocabulary));
  }
  if (const auto lens = document.find("lensCorrection"); lens != document.end()) {
    if (!lens->is_object()) fail("\"lensCorrection\" is no object");
    auto effect = std::make_shared<LuminarEffect>();
    effect->Identifier = textOf(*lens, "effect", "lensCorrection");
    const auto parameters = lens->find("parameters");
    if (parameters == lens->end() || !parameters->is_object()) fail("lensCorrection has no object \"parameters\"");
    for (const auto& [key, record] : parameters->items())
      effect->Parameters[key] = recordOf(record, "lensCorrection, " + key);
    result.lensCorrection_ = std::move(effect);
  }
  return result;
}

const LuminarTools& LuminarTools::shared() {
  static std::once_flag once;
  static std::optional<LuminarTools> tools;
  static std::string problem;
  std::call_once(once, [] {
    try {
      const auto path = platform::Resources::shared().require("tools", "json", "luminar");
      std::ifstream in(path);
      Json document = Json::parse(in, nullptr, true, false);
      tools = fromJson(document);
    } catch (const std::exception& error) {
      problem = error.what();
    }
  });
  if (!tools) throw LuminarToolsError(problem);
  return *tools;
}

const LuminarTool* LuminarTools::tool(LayerStateIdentifier layer) const {
  for (const auto& t : tools_) {
    if (t.layer == layer) return &t;
  }
  return nullptr;
}

const LuminarTool* LuminarTools::toolOfType(std::string_view type) const {
  for (const auto& t : tools_) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

const LuminarDevelopVocabulary* LuminarTools::develop(std::string_view kind) const {
  for (const auto& d : develop_) {
    if (d.kind == kind) return &d;
  }
  return nullptr;
}

}  // namespace tremoline::kit
