#pragma once

#include <functional>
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
/// Hands each element of an array to the writer, one at a time.
using JSONElementSink = std::function<void(const nlohmann::ordered_json&)>;
/// Writes what `writeJSON` writes for the object `document` with one more member `key` at its end,
/// an array whose elements `produce` gives to its sink one at a time: a run's million rows are never
/// one document.
void writeJSON(std::ostream& out, const nlohmann::ordered_json& document, const std::string& key,
               const std::function<void(const JSONElementSink&)>& produce);

}  // namespace tremoline::cli
