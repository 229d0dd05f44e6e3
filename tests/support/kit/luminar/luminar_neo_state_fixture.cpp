/*
 * Builds Luminar Neo edit states as JSON documents and writes them to disk. The two steps are
 * separate: luminarNeoStateJson turns a spec into a document, which a test can still alter before
 * passing it to writeLuminarNeoState. Tool entries are gathered into layers, and layers into the
 * document; optional spec values that are absent leave out their key.
 */
#include "support/kit/luminar/luminar_neo_state_fixture.h"

#include <filesystem>
#include <fstream>

namespace tremoline::tests {

using Json = nlohmann::json;

namespace {

// The spec keeps plain values, curves and texts in three maps, and one effect id may occur in more
// than one of them. The local map joins them by id, so such an effect comes out once, with its
// plain values first, then curves, then texts.
Json toolEntry(const LuminarNeoToolSpec& tool) {
  Json entry{{"tool_name", tool.name}, {"permanent", "false"}, {"blend_mode", "normal"}, {"source_image", ""}};
  if (tool.enabled) entry["enabled"] = *tool.enabled;
  if (tool.mask) entry["mask"] = *tool.mask;
  std::map<std::string, Json> effects;
  for (const auto& [id, params] : tool.effects) {
    Json& effect = effects[id];
    effect["id"] = id;
    effect["params_array"] = Json::array();
    for (const auto& [name, value] : params) {
      effect["params_array"].push_back(
          {{"name", name}, {"value", value}, {"default", "0"}, {"min", "-100"}, {"max", "100"}, {"pretty_name", name}});
    }
  }
  for (const auto& [id, params] : tool.arrays) {
    Json& effect = effects[id];
    effect["id"] = id;
    // An effect that an earlier loop has filled keeps its parameters; a fresh array here would
    // drop them.
    if (!effect.contains("params_array")) effect["params_array"] = Json::array();
    for (const auto& [name, numbers] : params) {
      effect["params_array"].push_back(
          {{"name", name}, {"value", "0"}, {"opt_data_type", "1"}, {"opt_data_value", numbers}});
    }
  }
  for (const auto& [id, params] : tool.texts) {
    Json& effect = effects[id];
    effect["id"] = id;
    if (!effect.contains("params_array")) effect["params_array"] = Json::array();
    for (const auto& [name, text] : params) {
      effect["params_array"].push_back(
          {{"name", name}, {"value", "0"}, {"opt_data_type", "0"}, {"opt_data_value", text}});
    }
  }
  entry["effects_array"] = Json::array();
  for (auto& [id, effect] : effects) entry["effects_array"].push_back(std::move(effect));
  return entry;
}

Json layer(const std::vector<LuminarNeoToolSpec>& tools) {
  Json edits = Json::array();
  for (const auto& tool : tools) edits.push_back(toolEntry(tool));
  // The current edit index is the number of tools as text, so three tools give "3".
  return {{"enabled", "true"},
          {"alive", "true"},
          {"curr_edit_inedx", std::to_string(tools.size())},
          {"opacity", "100"},
          {"blend_mode", "normal"},
          {"transformation", {"1", "0", "0", "1", "0", "0"}},
          {"edits_array", std::move(edits)}};
}

}  // namespace

Json luminarNeoStateJson(const LuminarNeoStateSpec& recipe) {
  Json document{{"creation_info",
                 {{"app_name", "Luminar Neo"},
                  {"mipl_version", "1.6.2.10656"},
                  {"platform", "Windows"},
                  {"state_version", "3"},
                  {"resource_version", "1"}}}};
  document["layers_array"] = Json::array({layer(recipe.tools)});
  // Without second-layer tools the array holds one layer, not an empty second one.
  if (!recipe.secondLayerTools.empty()) document["layers_array"].push_back(layer(recipe.secondLayerTools));
  if (recipe.crop) {
    // at throws std::out_of_range when fewer than seven texts are given. For example 0.05, 300,
    // 200, 4800, 3200, 3, 2 gives rotation 0.05, a 4800 by 3200 rectangle at 300, 200 and the
    // ratio 3:2.
    const auto& c = *recipe.crop;
    document["crop_canvas"] = {{"crop_rotation", c.at(0)},
                               {"crop_rect", {{"x", c.at(1)}, {"y", c.at(2)}, {"w", c.at(3)}, {"h", c.at(4)}}},
                               {"crop_ratio", {{"w", c.at(5)}, {"h", c.at(6)}}},
                               {"crop_flip_h", "false"},
                               {"crop_flip_v", "false"}};
  }
  if (recipe.canvas) document["canvas_size"] = {{"w", recipe.canvas->at(0)}, {"h", recipe.canvas->at(1)}};
  return document;
}

std::string writeLuminarNeoState(const std::string& catalogFolder, const std::string& name, const Json& document) {
  const auto folder = std::filesystem::path(catalogFolder) / "History";
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  // The temporary stream closes at the end of this statement, so its buffer is flushed before the
  // path is returned. The name is used as it stands, with no extension added.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << document.dump(2);
  return path.string();
}

}  // namespace tremoline::tests
