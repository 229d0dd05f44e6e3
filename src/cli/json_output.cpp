#include "cli/json_output.h"

namespace tremoline::cli {

nlohmann::ordered_json jsonDocument(const std::string& command) {
  return {{"schemaVersion", kSchemaVersion}, {"command", command}};
}

nlohmann::ordered_json kindJSON(const std::optional<kit::CatalogType>& kind) {
  if (!kind) return nullptr;
  // A kind read back from storage carries its number only: give it its names again.
  const auto full = kit::CatalogType::fromRawValue(kind->rawValue()).value_or(*kind);
  return {{"id", full.rawValue()},
          {"name", full.name().empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(full.name())}};
}

nlohmann::ordered_json textOrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json reachabilityJSON(const app::Reachability& reach) {
  nlohmann::ordered_json object{{"total", reach.total}, {"reachable", reach.reachable}};
  object["offlineRoots"] = nlohmann::ordered_json::array();
  for (const auto& [root, count] : app::offlineRoots(reach)) {
    const auto map = app::suggestedMap(root);
    object["offlineRoots"].push_back(
        {{"folder", root}, {"offline", count}, {"option", map.option}, {"value", map.value}, {"flag", map.flag()}});
  }
  return object;
}

void writeJSON(std::ostream& out, const nlohmann::ordered_json& document) {
  out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace tremoline::cli
