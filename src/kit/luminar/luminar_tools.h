#pragma once

// The one description of Luminar's tools, read from the resource "luminar/tools.json": for each
// tool its layer, its effects in layer order, its parameters in the order of the tool's parameter
// list (the position a state proxy is asked for), and the fields of the Luminar-only adjustment it
// becomes, with the values a silent state reads as. The develop sub-layers' vocabularies too.

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/luminar/luminar_layer_identifier.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

struct LuminarEffect;
struct LuminarEffectParameter;

/// A description that is not one of Luminar's tools; the message names the entry.
class LuminarToolsError : public KitError {
 public:
  using KitError::KitError;
};

/// How a writer builds one parameter record.
struct LuminarToolBuild {
  /// The record carries no value (and no optional-data type unless `fields` gives one).
  bool withoutValue = false;
  /// The fields beside the value; none: the value alone.
  std::shared_ptr<const LuminarEffectParameter> fields;
};

/// One parameter of a tool, at its position in the tool's parameter list.
struct LuminarToolParameter {
  /// The key in the effect's "Parameters".
  std::string key;
  /// The effect it is read from; empty: the layer's first effect.
  std::string effect;
  /// The key a Luminar 4 or AI state is searched for, where it differs from `key`.
  std::optional<std::string> lookupKey;
  /// The field of the native adjustment it fills; none for presentation-only parameters.
  std::optional<std::string> field;
  /// The value a writer gives it when the stack holds no adjustment of the tool.
  std::optional<double> write;
  /// Always written with `write`, whatever the adjustment holds.
  bool constant = false;
  /// Some keys are only ever read: a writer leaves them out.
  bool written = true;
  /// The texture reference of a sky, made from the adjustment's texture fields.
  bool isResource = false;
  /// The record a writer builds from an adjustment of the tool.
  LuminarToolBuild build;
  /// The record without an adjustment, where it differs from `build`.
  std::optional<LuminarToolBuild> buildDefault;

  std::string_view searchedKey() const { return lookupKey ? *lookupKey : std::string_view(key); }
};

/// One field of a native adjustment.
struct LuminarToolField {
  enum class Kind { number, switchValue, list, texture };
  std::string name;
  Kind kind = Kind::number;
  /// What a state without the parameter (or without its value) reads as.
  double defaultNumber = 0;
  std::vector<std::string> defaultList;
  /// A number the tool's parameter list does not hold: it reads as this value.
  std::optional<double> withoutParameter;
  /// For texture fields: the parameter holding the map, and the entry of the map.
  std::string parameter;
  std::string entry;
};

struct LuminarTool {
  /// The tool's namespace ("DenoiseAdjustmentLayer").
  std::string enumeration;
  LayerStateIdentifier layer;
  /// The native adjustment type it becomes ("LuminarDenoise").
  std::string type;
  std::vector<std::string> effects;
  std::vector<LuminarToolField> fields;
  std::vector<LuminarToolParameter> parameters;
  /// The text form, "{enabled}" and "{field}" (three decimals), "{field:d}" (whole number),
  /// "{field:yn}" (yes or no) and "{field}" of a text field.
  std::string description;
  /// The name prefix of a texture copied into a written catalog; empty without one.
  std::string resourcePrefix;

  /// Whether a writer can build the tool's records without an adjustment of it: every record
  /// with a value has a written value.
  bool hasDefaults() const;
  /// The effect a parameter belongs to: its own, or the tool's first.
  const std::string& effectOf(const LuminarToolParameter& parameter) const;
  /// The position of the parameter that fills `field`; none when no parameter does.
  std::optional<std::size_t> parameterFor(std::string_view field) const;
  /// The position of the first parameter with this key; none without one.
  std::optional<std::size_t> parameterNamed(std::string_view key) const;
  const LuminarToolField* field(std::string_view name) const;
};

/// One develop sub-layer's vocabulary: its effects and its parameter keys in their fixed order.
struct LuminarDevelopVocabulary {
  std::string kind;
  std::string layer;
  std::vector<std::string> effects;
  std::vector<std::string> keys;
  /// Per key, the effect it is read from; empty when the first effect holds them all.
  std::vector<std::string> keyEffects;
};

struct LuminarWhiteBalancePreset {
  std::string name;
  std::optional<double> temperature;
  std::optional<double> tint;
};

class LuminarTools {
 public:
  /// Parses a description; throws LuminarToolsError naming what is wrong.
  static LuminarTools fromJson(const nlohmann::json& document);
  /// The resource of the kit, loaded once; throws LuminarToolsError (or a resource error) when
  /// it is missing or damaged.
  static const LuminarTools& shared();

  const std::vector<LuminarTool>& tools() const { return tools_; }
  /// The tool of a layer; none for a layer that is no tool.
  const LuminarTool* tool(LayerStateIdentifier layer) const;
  const LuminarTool* toolOfType(std::string_view type) const;
  const LuminarDevelopVocabulary* develop(std::string_view kind) const;
  const std::vector<LuminarWhiteBalancePreset>& whiteBalancePresets() const { return presets_; }
  /// The optics effect every written develop layer holds; none when the description has none.
  const LuminarEffect* lensCorrection() const { return lensCorrection_.get(); }

 private:
  std::vector<LuminarTool> tools_;
  std::vector<LuminarDevelopVocabulary> develop_;
  std::vector<LuminarWhiteBalancePreset> presets_;
  std::shared_ptr<const LuminarEffect> lensCorrection_;
};

}  // namespace tremoline::kit
