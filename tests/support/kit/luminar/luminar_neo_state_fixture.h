#pragma once

// Luminar Neo edit-state documents in code: JSON whose every scalar is a string, with a first layer
// of tool entries ("DefaultEffectsRAW" or "DefaultEffects" first, then the adjustment tools).

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::tests {

struct LuminarNeoToolSpec {
  std::string name;
  /// The text of "enabled"; no key when absent.
  std::optional<std::string> enabled = "true";
  /// The text of "mask"; no key when absent.
  std::optional<std::string> mask;
  /// Parameter texts ("value") by parameter name, by effect id.
  std::map<std::string, std::map<std::string, std::string>> effects;
  /// Curve numbers (type 1 optional data) by parameter name, by effect id.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> arrays;
  /// Texts of type 0 optional data (a sky's texture) by parameter name, by effect id.
  std::map<std::string, std::map<std::string, std::string>> texts;
};

struct LuminarNeoStateSpec {
  std::vector<LuminarNeoToolSpec> tools;
  /// Tools of a second layer, which none of the edits come from.
  std::vector<LuminarNeoToolSpec> secondLayerTools;
  /// "crop_rotation", then x, y, w, h of "crop_rect", then w, h of "crop_ratio".
  std::optional<std::vector<std::string>> crop;
  /// w, h of "canvas_size".
  std::optional<std::vector<std::string>> canvas;
};

/// The document as Luminar Neo writes it.
nlohmann::json luminarNeoStateJson(const LuminarNeoStateSpec& recipe);
/// Writes the document as "History/<name>" beside the catalog; gives its path.
std::string writeLuminarNeoState(const std::string& catalogFolder, const std::string& name,
                                 const nlohmann::json& document);

}  // namespace tremoline::tests
