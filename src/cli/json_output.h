#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "app/master_reachability.h"
#include "kit/model/catalog_type.h"

namespace tremoline::cli {

/// The version of the one JSON schema every command writes.
constexpr int kSchemaVersion = 1;

/// {"schemaVersion": 1, "command": NAME}: the head of every command's JSON document.
nlohmann::ordered_json jsonDocument(const std::string& command);
/// {"id": raw value, "name": ...}; null for none.
nlohmann::ordered_json kindJSON(const std::optional<kit::CatalogType>& kind);
/// The text, or null.
nlohmann::ordered_json textOrNull(const std::optional<std::string>& text);
/// {"total", "reachable", "offlineRoots": [{"folder", "offline", "option", "value", "flag"}]}: the masters
/// (or videos) found here and the map that would find each offline root folder, as `info` and
/// `check` give them.
nlohmann::ordered_json reachabilityJSON(const app::Reachability& reach);
/// Writes the document as valid UTF-8 (invalid bytes replaced), indented, with a line feed.
void writeJSON(std::ostream& out, const nlohmann::ordered_json& document);

}  // namespace tremoline::cli
