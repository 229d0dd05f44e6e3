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

namespace {

std::string dumped(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void writeJSON(std::ostream& out, const nlohmann::ordered_json& document) { out << dumped(document) << '\n'; }

void writeJSON(std::ostream& out, const nlohmann::ordered_json& document, const std::string& key,
               const std::function<void(const JSONElementSink&)>& produce) {
  // The document as one dump lays it out: its members, then the array two levels in. A dumped
  // value holds line breaks only between its own members (those in strings are escaped), so an
  // element is indented by indenting each of its lines.
  if (document.empty()) {
    out << "{\n";
  } else {
    // "{\n  ...\n}" without its closing line.
    const std::string head = dumped(document);
    out.write(head.data(), static_cast<std::streamsize>(head.size() - 2));
    out << ",\n";
  }
  out << "  " << dumped(nlohmann::ordered_json(key)) << ": ";
  std::size_t count = 0;
  produce([&](const nlohmann::ordered_json& element) {
    out << (count++ == 0 ? "[\n    " : ",\n    ");
    const std::string text = dumped(element);
    std::size_t from = 0;
    for (auto at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from)) {
      out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
      out << "    ";
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
  });
  out << (count == 0 ? "[]" : "\n  ]") << "\n}\n";
}

}  // namespace tremoline::cli
