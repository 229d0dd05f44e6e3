#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// One conversion model the system knows by name: its named Double inputs, in the order the
/// model takes them, and its one Double output.
struct ModelMember {
  /// Member name, also the model file's base name ("AA_AP_BlacksTuri").
  std::string_view name;
  /// Input feature names, exactly and in order ("aa.exposure", "aa.brightness", ...).
  std::vector<std::string_view> inputs;
  /// Output feature name; absent for the few declared members whose output name nobody fixed.
  std::optional<std::string_view> output;
  /// Name of the output's value property ("bw_blue" for "bw.blue").
  std::string valueProperty;
  /// False for members that no conversion loads; they keep their names for completeness.
  bool usedByConversions = true;

  /// Position of an input feature (exact, case-sensitive), or no value.
  std::optional<std::size_t> inputIndex(std::string_view feature) const;
};

/// Every member, grouped by source and destination.
const std::vector<ModelMember>& allModelMembers();

/// The member of that exact name, or null.
const ModelMember* findModelMember(std::string_view name);

/// A feature name as a field name: every "." and "-" becomes "_" ("aa.temp-normalized" gives
/// "aa_temp_normalized").
std::string featureFieldName(std::string_view feature);

}  // namespace tremoline::kit
