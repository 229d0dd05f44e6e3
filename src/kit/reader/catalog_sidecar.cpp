/*
 * Answers a catalog's identifier, either the one stored in its JSON sidecar or one derived from
 * the catalog's path. sidecarUUID picks the route: an existing sidecar is read, checked as UTF-8
 * and handed to decodeJSON, and a failure on that way is logged and gives no answer rather than
 * the derived identifier. encodeJSON is the writing counterpart of decodeJSON, and both count
 * dates from 2001 through the same offset.
 */
#include "kit/reader/catalog_sidecar.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/util/text_encoding.h"
#include "kit/model/coding_error.h"
#include "kit/model/model_log.h"
#include "kit/sidecars/sidecar_model.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

// 2001-01-01T00:00:00Z in Unix seconds: that instant encodes as 0, one day later as 86400.
constexpr double kReferenceDateUnixSeconds = 978307200.0;

double referenceSeconds(std::chrono::system_clock::time_point date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - kReferenceDateUnixSeconds;
}

std::chrono::system_clock::time_point fromReferenceSeconds(double seconds) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(seconds + kReferenceDateUnixSeconds)));
}

void logSevere(const std::function<std::string()>& message) {
  KespCatalogKitModule::log(platform::LogLevel::severe, message, {"getSidecarUUID()", __FILE__, __LINE__});
}

void logFailure(const std::string& catalogPath, const std::string& error) {
  logSevere([&] {
    return "Failed to get the sidecar UUID for catalog at path " + catalogPath + " because of error " + error;
  });
}

}  // namespace

// The ordered object keeps the keys in insertion order; dump throws if a string is not valid
// UTF-8.
std::string CatalogSidecar::encodeJSON() const {
  nlohmann::ordered_json value;
  value["uuid"] = uuid;
  value["creationDate"] = referenceSeconds(creationDate);
  value["author"] = author;
  return value.dump();
}

CatalogSidecar CatalogSidecar::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    // Wrapped because sidecarUUID catches DecodingError alone; the library's own exception would
    // pass through it.
    throw DecodingError(std::string("catalog sidecar: not JSON: ") + e.what());
  }
  if (!value.is_object()) throw DecodingError("catalog sidecar: expected an object");
  // Presence comes first: operator[] on a non-const object inserts a null for a missing key, which
  // would then be reported as a wrong type.
  for (const char* key : {"uuid", "creationDate", "author"}) {
    if (!value.contains(key)) throw DecodingError(std::string("catalog sidecar: missing key \"") + key + "\"");
  }
  if (!value["uuid"].is_string()) throw DecodingError("catalog sidecar: \"uuid\" is not a string");
  if (!value["creationDate"].is_number()) throw DecodingError("catalog sidecar: \"creationDate\" is not a number");
  if (!value["author"].is_string()) throw DecodingError("catalog sidecar: \"author\" is not a string");
  return {value["uuid"].get<std::string>(), fromReferenceSeconds(value["creationDate"].get<double>()),
          value["author"].get<std::string>()};
}

std::optional<std::string> sidecarUUID(const std::string& sidecarPath, const std::string& catalogPath) {
  std::error_code ec;
  // With an error code, exists returns false instead of throwing, so a path that cannot be
  // examined also gets the derived identifier.
  if (std::filesystem::exists(sidecarPath, ec)) {
    // Read as any sidecar is: a pipe would hold the read, a huge file the memory.
    const auto read = readSideCarFile(sidecarPath);
    if (!read) {
      logFailure(catalogPath, "cannot read " + sidecarPath);
      return std::nullopt;
    }
    const std::string& text = *read;
    if (!core::isValidUTF8(text)) {
      logSevere([&] { return "Failed to decode the sidecar UUID for catalog at path " + catalogPath; });
      return std::nullopt;
    }
    try {
      return CatalogSidecar::decodeJSON(text).uuid;
    } catch (const DecodingError& e) {
      logFailure(catalogPath, e.what());
      return std::nullopt;
    }
  }
  // A source's folder is only read, so no sidecar is made: an identifier from the catalog's path
  // keeps the catalog recognisable from one read to the next.
  return platform::uuidText(platform::Digest::of(platform::DigestAlgorithm::md5, "catalog.uuid:" + catalogPath));
}

}  // namespace tremoline::kit
