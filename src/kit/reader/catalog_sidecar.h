#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit {

/// The small JSON file beside a catalog that holds an identifier made the first time it is needed.
struct CatalogSidecar {
  std::string uuid;
  std::chrono::system_clock::time_point creationDate;
  std::string author;

  /// The fixed maker text written as `author`.
  static constexpr const char* kAuthor = "Tremoline";

  /// {"uuid":...,"creationDate":<seconds since 2001-01-01 UTC>,"author":...}, compact.
  std::string encodeJSON() const;
  /// All three keys required; throws DecodingError.
  static CatalogSidecar decodeJSON(std::string_view json);
};

/// Answers the identifier of the sidecar at `sidecarPath`. Never writes one: a source's folder is
/// only read. A sidecar that cannot be decoded answers nothing and is left untouched; with no
/// sidecar the answer is an identifier derived from the catalog path, stable across calls.
/// `catalogPath` names the catalog in log lines.
std::optional<std::string> sidecarUUID(const std::string& sidecarPath, const std::string& catalogPath);

}  // namespace tremoline::kit
