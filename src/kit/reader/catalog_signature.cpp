/*
 * Condenses a catalog's counts, dates and part hashes into one SHA-1 text, and carries the whole
 * record to and from JSON. The constructor turns dates into text and seeds the part hashes from
 * the values it is given; setters then replace single part hashes. hash() joins the fields on
 * first demand and caches the result in hash_, which each setter clears so that the next call
 * computes it anew. toJson writes the cache only when it is filled, and fromJson restores it along
 * with the other fields.
 */
#include "kit/reader/catalog_signature.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

// 2001-01-01T00:00:00Z as seconds of the Unix epoch.
constexpr int64_t kReferenceEpoch = 978307200;

// An absent date becomes the word "Unknown", which is then hashed and written to JSON like a real
// date.
std::string dateText(const std::optional<CatalogSignature::Clock::time_point>& date) {
  return date ? CatalogSignature::iso8601(*date) : std::string("Unknown");
}

}  // namespace

// These words enter both the hash and the JSON, so changing one changes the hashes of that type.
std::string CatalogSignature::rawValue(SignatureType type) {
  return type == SignatureType::Database ? "Database" : "Catalog";
}

std::string CatalogSignature::digest(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::string_view(text));
}

// Works in whole milliseconds and in UTC, whatever the local time zone, so equal instants give
// equal text for the hashes built on it.
std::string CatalogSignature::iso8601(Clock::time_point date) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(date.time_since_epoch()).count();
  int64_t seconds = ms / 1000;
  int64_t millis = ms % 1000;
  // Division truncates toward zero, so a date before 1970 leaves a negative remainder. For -1 ms,
  // seconds is 0 and millis -1; the borrow makes them -1 and 999, printed as
  // 1969-12-31T23:59:59.999Z.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
  return buffer;
}

// Keeps the fraction: Unix time 978307201.5 becomes 1.5. Dates before 2001 come out negative.
double CatalogSignature::referenceSeconds(Clock::time_point date) {
  using namespace std::chrono;
  const double unixSeconds = duration_cast<duration<double>>(date.time_since_epoch()).count();
  return unixSeconds - static_cast<double>(kReferenceEpoch);
}

// Reverses referenceSeconds, truncating to the clock's tick.
CatalogSignature::Clock::time_point CatalogSignature::fromReferenceSeconds(double seconds) {
  using namespace std::chrono;
  const double unixSeconds = seconds + static_cast<double>(kReferenceEpoch);
  return Clock::time_point(duration_cast<Clock::duration>(duration<double>(unixSeconds)));
}

CatalogSignature::CatalogSignature(bool isDatabase, std::string subtype, std::optional<std::string> version,
                                   int64_t masterCount, int64_t versionCount, int64_t videoCount,
                                   int64_t videoVersionCount, int64_t albumCount,
                                   std::optional<Clock::time_point> lastImportDate,
                                   std::optional<Clock::time_point> startDate, std::optional<Clock::time_point> endDate)
    : type_(rawValue(isDatabase ? SignatureType::Database : SignatureType::Catalog)),
      subtype_(std::move(subtype)),
      version_(version.value_or("Unknown")),
      masterCount_(masterCount),
      versionCount_(versionCount),
      videoCount_(videoCount),
      videoVersionCount_(videoVersionCount),
      albumCount_(albumCount),
      lastImportDateAsIso8601_(dateText(lastImportDate)),
      startDateAsIso8601_(dateText(startDate)),
      endDateAsIso8601_(dateText(endDate)) {
  // Starting values until a setter supplies another: a masterCount of 12 gives the SHA-1 of "12".
  // Both album hashes start from the same count and are therefore equal at first. These lines read
  // members, so they have to follow the initializer list.
  masterHash_ = digest(std::to_string(masterCount_));
  versionHash_ = digest(std::to_string(versionCount_));
  albumContentHash_ = digest(std::to_string(albumCount_));
  albumMetaHash_ = digest(std::to_string(albumCount_));
  importHash_ = digest(lastImportDateAsIso8601_);
  // Fixed words stand in here, so these two hashes start out the same for every catalog.
  adjustmentHash_ = digest("unknown");
  trashHash_ = digest("empty");
  timestamp_ = Clock::now();
}

// Returns the cached value if there is one, including one restored by fromJson. The labels, their
// order and the "/" separator are all part of the digested text, so altering any of them changes
// every newly computed hash. timestamp_ stays out, which lets two signatures built from the same
// data at different times agree; videoVersionCount_ and trashHash_ do not enter either.
std::string CatalogSignature::hash() {
  if (hash_) return *hash_;
  // An absent part hash keeps its place in the text as "-", so the label is still present.
  const auto orDash = [](const std::optional<std::string>& value) { return value.value_or("-"); };
  const std::vector<std::string> parts = {
      "type: " + type_,
      "subtype " + subtype_,
      "version " + version_,
      "masterCount: " + std::to_string(masterCount_),
      "versionCount: " + std::to_string(versionCount_),
      "videoCount: " + std::to_string(videoCount_),
      "albumCount: " + std::to_string(albumCount_),
      "last import: " + lastImportDateAsIso8601_,
      "first photo: " + startDateAsIso8601_,
      "last photo: " + endDateAsIso8601_,
      "masterHash: " + orDash(masterHash_),
      "versionHash: " + orDash(versionHash_),
      "albumMetaHash: " + orDash(albumMetaHash_),
      "albumContentHash: " + orDash(albumContentHash_),
      "importHash: " + orDash(importHash_),
      "adjustmentHash: " + orDash(adjustmentHash_),
  };
  std::string joined;
  // The separator goes between parts only, giving for example "type: Database/subtype ..." with no
  // slash at either end.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += "/";
    joined += parts[i];
  }
  hash_ = digest(joined);
  return *hash_;
}

// An absent value is allowed: hash() then uses "-" and toJson leaves the key out. The reset is
// needed here and in the setters below, because hash() would otherwise go on returning the digest
// of the old value.
void CatalogSignature::setMasterHash(std::optional<std::string> value) {
  masterHash_ = std::move(value);
  hash_.reset();
}
void CatalogSignature::setVersionHash(std::optional<std::string> value) {
  versionHash_ = std::move(value);
  hash_.reset();
}
// Independent of albumMetaHash_ from here on, although the constructor gives both the same value.
void CatalogSignature::setAlbumContentHash(std::optional<std::string> value) {
  albumContentHash_ = std::move(value);
  hash_.reset();
}
void CatalogSignature::setAlbumMetaHash(std::optional<std::string> value) {
  albumMetaHash_ = std::move(value);
  hash_.reset();
}
void CatalogSignature::setAdjustmentHash(std::optional<std::string> value) {
  adjustmentHash_ = std::move(value);
  hash_.reset();
}
// Replaces only the digest; lastImportDateAsIso8601_ keeps its text and enters hash() as a part of
// its own.
void CatalogSignature::setImportHash(std::optional<std::string> value) {
  importHash_ = std::move(value);
  hash_.reset();
}
void CatalogSignature::setTrashHash(std::optional<std::string> value) {
  trashHash_ = std::move(value);
  hash_.reset();
}

// Being const, it never computes the hash: call hash() first if the output has to carry "_hash".
// Keys come out in the order they are assigned.
std::string CatalogSignature::toJson() const {
  nlohmann::ordered_json j;
  j["timestamp"] = referenceSeconds(timestamp_);
  if (hash_) j["_hash"] = *hash_;
  j["type"] = type_;
  j["subtype"] = subtype_;
  j["version"] = version_;
  j["masterCount"] = masterCount_;
  j["versionCount"] = versionCount_;
  j["videoCount"] = videoCount_;
  j["videoVersionCount"] = videoVersionCount_;
  j["albumCount"] = albumCount_;
  j["lastImportDateAsIso8601"] = lastImportDateAsIso8601_;
  j["startDateAsIso8601"] = startDateAsIso8601_;
  j["endDateAsIso8601"] = endDateAsIso8601_;
  // An absent part hash gets no key at all rather than a null; fromJson reads both forms as
  // absent.
  const auto put = [&j](const char* key, const std::optional<std::string>& value) {
    if (value) j[key] = *value;
  };
  put("masterHash", masterHash_);
  put("versionHash", versionHash_);
  put("albumContentHash", albumContentHash_);
  put("albumMetaHash", albumMetaHash_);
  put("adjustmentHash", adjustmentHash_);
  put("importHash", importHash_);
  put("trashHash", trashHash_);
  return j.dump();
}

// Either returns a complete signature or throws std::runtime_error; library parse errors are
// rewrapped to that type. Unknown keys are ignored.
std::shared_ptr<CatalogSignature> CatalogSignature::fromJson(const std::string& json) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("Catalog signature is not valid JSON: ") + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("Catalog signature is not a JSON object");
  // contains is tested before j[key], since indexing a non-const object would insert the missing
  // key as null.
  const auto requireString = [&j](const char* key) {
    if (!j.contains(key) || !j[key].is_string())
      throw std::runtime_error(std::string("Catalog signature lacks the text \"") + key + "\"");
    return j[key].get<std::string>();
  };
  // A number written with a fraction is refused even when it is whole: 12 passes, 12.0 does not.
  const auto requireInt = [&j](const char* key) {
    if (!j.contains(key) || !j[key].is_number_integer())
      throw std::runtime_error(std::string("Catalog signature lacks the integer \"") + key + "\"");
    return j[key].get<int64_t>();
  };
  // Missing and null both mean absent, but a value of another type throws instead of being
  // dropped.
  const auto optionalString = [&j](const char* key) -> std::optional<std::string> {
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    if (!j[key].is_string()) throw std::runtime_error(std::string("Catalog signature has a mistyped \"") + key + "\"");
    return j[key].get<std::string>();
  };
  if (!j.contains("timestamp") || !j["timestamp"].is_number())
    throw std::runtime_error("Catalog signature lacks the number \"timestamp\"");
  const double seconds = j["timestamp"].get<double>();
  if (!std::isfinite(seconds)) throw std::runtime_error("Catalog signature has a timestamp that is not finite");

  // Filled field by field, because the other constructor would set the timestamp to now and reseed
  // the part hashes from the counts.
  auto signature = std::shared_ptr<CatalogSignature>(new CatalogSignature());
  signature->timestamp_ = fromReferenceSeconds(seconds);
  // Kept as the cached value, so hash() returns the stored text until a setter clears it.
  signature->hash_ = optionalString("_hash");
  signature->type_ = requireString("type");
  signature->subtype_ = requireString("subtype");
  signature->version_ = requireString("version");
  signature->masterCount_ = requireInt("masterCount");
  signature->versionCount_ = requireInt("versionCount");
  signature->videoCount_ = requireInt("videoCount");
  signature->videoVersionCount_ = requireInt("videoVersionCount");
  signature->albumCount_ = requireInt("albumCount");
  signature->lastImportDateAsIso8601_ = requireString("lastImportDateAsIso8601");
  signature->startDateAsIso8601_ = requireString("startDateAsIso8601");
  signature->endDateAsIso8601_ = requireString("endDateAsIso8601");
  signature->masterHash_ = optionalString("masterHash");
  signature->versionHash_ = optionalString("versionHash");
  signature->albumContentHash_ = optionalString("albumContentHash");
  signature->albumMetaHash_ = optionalString("albumMetaHash");
  signature->adjustmentHash_ = optionalString("adjustmentHash");
  signature->importHash_ = optionalString("importHash");
  signature->trashHash_ = optionalString("trashHash");
  return signature;
}

}  // namespace tremoline::kit
