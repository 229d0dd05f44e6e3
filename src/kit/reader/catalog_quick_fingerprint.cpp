/*
 * Keeps a catalog's counts, hashes and counters together, compares them, and converts them to and
 * from JSON text. asJSON collects the fields in a JSON object, dumps it and escapes the slashes;
 * fromJSON checks each field it reads for its type and gives null at the first mismatch instead of
 * a partly filled object. Dates are stored in the text as seconds from a reference date, while the
 * object itself holds a system_clock time, and two small helpers convert between them.
 */
#include "kit/reader/catalog_quick_fingerprint.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/model/model_log.h"

namespace tremoline::kit {

namespace {

constexpr double kReferenceDateUnixSeconds = 978307200.0;

// Moves the zero point from the Unix epoch to the reference date: Unix second 978307260 becomes
// 60, and earlier dates come out negative.
double referenceSeconds(CatalogQuickFingerprint::Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - kReferenceDateUnixSeconds;
}

// The inverse of referenceSeconds, cut to the clock's tick. Passing through a double can cost a
// fractional date its last digits, so a date read back may differ slightly from the one written.
CatalogQuickFingerprint::Date fromReferenceSeconds(double seconds) {
  return CatalogQuickFingerprint::Date(std::chrono::duration_cast<CatalogQuickFingerprint::Date::duration>(
      std::chrono::duration<double>(seconds + kReferenceDateUnixSeconds)));
}

// The platform JSON writer escapes "/" as "\/"; tokens with slashes must read the same.
std::string escapeSlashes(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    // An escape pair is copied whole, so that an escaped quote does not flip inString. In "a\"/b"
    // the slash after the escaped quote still counts as inside the string and becomes "\/".
    if (inString && c == '\\' && i + 1 < json.size()) {
      out += c;
      out += json[++i];
      continue;
    }
    if (c == '"') inString = !inString;
    if (inString && c == '/') {
      out += "\\/";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

CatalogQuickFingerprint::CatalogQuickFingerprint(Date dateValue, std::int64_t masters, std::int64_t versions,
                                                 std::int64_t videos, std::int64_t videoVersions, std::int64_t albums,
                                                 std::int64_t projects, std::int64_t folders,
                                                 std::optional<std::string> albumsHashValue,
                                                 std::optional<std::string> structureHashValue)
    : date(dateValue),
      masterCount(masters),
      versionCount(versions),
      videoCount(videos),
      videoVersionCount(videoVersions),
      albumCount(albums),
      projectCount(projects),
      folderCount(folders),
      albumsHash(std::move(albumsHashValue)),
      structureHash(std::move(structureHashValue)) {}

void CatalogQuickFingerprint::setCounter(const std::string& name, std::optional<std::int64_t> value) {
  if (!value) return;
  // The map comes into being with the first real value, so a fingerprint that was never given a
  // counter stays distinct from one with an empty map.
  if (!counters) counters.emplace();
  (*counters)[name] = *value;
}

std::optional<std::int64_t> CatalogQuickFingerprint::counter(const std::string& name) const {
  if (!counters) return std::nullopt;
  auto it = counters->find(name);
  if (it == counters->end()) return std::nullopt;
  return it->second;
}

// Negative when this fingerprint is the older of the two.
double CatalogQuickFingerprint::timeInterval(const CatalogQuickFingerprint& since) const {
  return std::chrono::duration<double>(date - since.date).count();
}

std::optional<std::string> CatalogQuickFingerprint::asJSON(bool ignoreTimestamp) const {
  // Subtracting the offset from zero is what referenceSeconds gives for the Unix epoch, so the
  // pinned date is written as -978307200.
  double seconds = ignoreTimestamp ? -kReferenceDateUnixSeconds : referenceSeconds(date);
  if (!std::isfinite(seconds)) {
    TREMOLINE_MODEL_LOG(platform::LogLevel::error, "Failed to encode the fingerprint None");
    return std::nullopt;
  }
  // nlohmann's default object type keeps its keys sorted.
  nlohmann::json value;
  // Whole seconds are written as an integer, as the platform writer does.
  if (seconds == std::floor(seconds) && std::fabs(seconds) < 1e15) {
    // The bound of 1e15 keeps the cast far inside the 64-bit range, where a double still holds
    // whole numbers exactly. A value of 60.0 is written as 60, not 60.0.
    value["date"] = static_cast<std::int64_t>(seconds);
  } else {
    value["date"] = seconds;
  }
  value["masterCount"] = masterCount;
  value["versionCount"] = versionCount;
  value["videoCount"] = videoCount;
  value["videoVersionCount"] = videoVersionCount;
  value["albumCount"] = albumCount;
  value["projectCount"] = projectCount;
  value["folderCount"] = folderCount;
  if (albumsHash) value["albumsHash"] = *albumsHash;
  if (structureHash) value["structureHash"] = *structureHash;
  // With the timestamp, an empty map is written as {} so that fromJSON restores an empty map
  // rather than an absent one; without it, empty and absent give the same text.
  if (counters && (!ignoreTimestamp || !counters->empty())) {
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [name, count] : *counters) map[name] = count;
    value["counters"] = map;
  }
  if (externalFingerPrint && !ignoreTimestamp) value["externalFingerPrint"] = *externalFingerPrint;
  // Escaping works on the finished text, so counter names are covered as well as values. A JSON
  // parser reads "\/" as "/", so fromJSON has nothing to undo.
  return escapeSlashes(value.dump());
}

std::shared_ptr<CatalogQuickFingerprint> CatalogQuickFingerprint::fromJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
  if (!value.is_object()) return nullptr;
  if (!value.contains("date") || !value["date"].is_number()) return nullptr;
  // The order must match the constructor's count parameters, since the numbers are passed on by
  // position below.
  const char* counts[] = {"masterCount", "versionCount", "videoCount", "videoVersionCount",
                          "albumCount",  "projectCount", "folderCount"};
  std::int64_t numbers[7];
  for (int i = 0; i < 7; ++i) {
    // The contains test goes first because operator[] on this non-const object would insert a null
    // for a missing key. A count written as 12.0 is a float and is refused.
    if (!value.contains(counts[i]) || !value[counts[i]].is_number_integer()) return nullptr;
    numbers[i] = value[counts[i]].get<std::int64_t>();
  }
  // Returns whether the input is acceptable, not whether text was found: a missing key passes and
  // leaves `out` empty, while a value of another type, null included, fails the whole parse.
  auto optionalText = [&value](const char* key, std::optional<std::string>& out) {
    if (!value.contains(key)) return true;
    if (!value[key].is_string()) return false;
    out = value[key].get<std::string>();
    return true;
  };
  std::optional<std::string> albums, structure, external;
  if (!optionalText("albumsHash", albums) || !optionalText("structureHash", structure) ||
      !optionalText("externalFingerPrint", external)) {
    return nullptr;
  }
  auto fingerprint = std::make_shared<CatalogQuickFingerprint>(fromReferenceSeconds(value["date"].get<double>()),
                                                               numbers[0], numbers[1], numbers[2], numbers[3],
                                                               numbers[4], numbers[5], numbers[6], albums, structure);
  fingerprint->externalFingerPrint = external;
  // Without this key the counters stay absent; one non-integer entry rejects the whole text.
  if (value.contains("counters")) {
    if (!value["counters"].is_object()) return nullptr;
    std::map<std::string, std::int64_t> map;
    for (const auto& [name, count] : value["counters"].items()) {
      if (!count.is_number_integer()) return nullptr;
      map[name] = count.get<std::int64_t>();
    }
    fingerprint->counters = std::move(map);
  }
  return fingerprint;
}

std::string CatalogQuickFingerprint::description() const { return asJSON(false).value_or("None"); }

bool CatalogQuickFingerprint::operator==(const CatalogQuickFingerprint& other) const {
  if (masterCount != other.masterCount || versionCount != other.versionCount || videoCount != other.videoCount ||
      videoVersionCount != other.videoVersionCount || albumCount != other.albumCount ||
      folderCount != other.folderCount || projectCount != other.projectCount) {
    return false;
  }
  // An absent hash is compared as the text "none", so two absent hashes match.
  if (albumsHash.value_or("none") != other.albumsHash.value_or("none")) return false;
  if (structureHash.value_or("none") != other.structureHash.value_or("none")) return false;
  // Compares the optionals themselves: absent counters and an empty map are unequal.
  return counters == other.counters;
}

}  // namespace tremoline::kit
