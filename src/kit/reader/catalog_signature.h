#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tremoline::kit {

/// Summary of one catalog at one moment: kind, counts, dates and content hashes, with one
/// combined hash that lets a later reading recognise the catalog without reading it again.
class CatalogSignature {
 public:
  using Clock = std::chrono::system_clock;

  /// The kinds of store a signature describes.
  enum class SignatureType { Catalog, Database };
  static std::string rawValue(SignatureType type);

  /// Builds a signature now; absent dates become "Unknown", an absent version "Unknown".
  CatalogSignature(bool isDatabase, std::string subtype, std::optional<std::string> version, int64_t masterCount,
                   int64_t versionCount, int64_t videoCount, int64_t videoVersionCount, int64_t albumCount,
                   std::optional<Clock::time_point> lastImportDate, std::optional<Clock::time_point> startDate,
                   std::optional<Clock::time_point> endDate);

  /// The combined hash (40 lowercase hex digits); computed once and cached until a content hash changes.
  std::string hash();

  Clock::time_point timestamp() const { return timestamp_; }
  const std::string& type() const { return type_; }
  const std::string& subtype() const { return subtype_; }
  const std::string& version() const { return version_; }
  int64_t masterCount() const { return masterCount_; }
  int64_t versionCount() const { return versionCount_; }
  int64_t videoCount() const { return videoCount_; }
  int64_t videoVersionCount() const { return videoVersionCount_; }
  int64_t albumCount() const { return albumCount_; }
  const std::string& lastImportDateAsIso8601() const { return lastImportDateAsIso8601_; }
  const std::string& startDateAsIso8601() const { return startDateAsIso8601_; }
  const std::string& endDateAsIso8601() const { return endDateAsIso8601_; }
  /// The cached combined hash, absent until first computed.
  const std::optional<std::string>& cachedHash() const { return hash_; }

  const std::optional<std::string>& masterHash() const { return masterHash_; }
  const std::optional<std::string>& versionHash() const { return versionHash_; }
  const std::optional<std::string>& albumContentHash() const { return albumContentHash_; }
  const std::optional<std::string>& albumMetaHash() const { return albumMetaHash_; }
  const std::optional<std::string>& adjustmentHash() const { return adjustmentHash_; }
  const std::optional<std::string>& importHash() const { return importHash_; }
  const std::optional<std::string>& trashHash() const { return trashHash_; }

  /// Assigning any content hash clears the cached combined hash.
  void setMasterHash(std::optional<std::string> value);
  void setVersionHash(std::optional<std::string> value);
  void setAlbumContentHash(std::optional<std::string> value);
  void setAlbumMetaHash(std::optional<std::string> value);
  void setAdjustmentHash(std::optional<std::string> value);
  void setImportHash(std::optional<std::string> value);
  void setTrashHash(std::optional<std::string> value);

  /// JSON object with the field names as keys; the timestamp as seconds since 2001-01-01 UTC.
  std::string toJson() const;
  /// Reads the JSON form; throws std::runtime_error when a required key is missing or mistyped.
  static std::shared_ptr<CatalogSignature> fromJson(const std::string& json);

  /// Lowercase hex SHA-1 of the UTF-8 bytes of a text.
  static std::string digest(const std::string& text);
  /// "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" in UTC.
  static std::string iso8601(Clock::time_point date);
  /// Seconds since 2001-01-01 00:00:00 UTC (the reference date of the JSON form).
  static double referenceSeconds(Clock::time_point date);
  static Clock::time_point fromReferenceSeconds(double seconds);

 private:
  CatalogSignature() = default;

  Clock::time_point timestamp_{};
  std::optional<std::string> hash_;
  std::string type_;
  std::string subtype_;
  std::string version_;
  int64_t masterCount_ = 0;
  int64_t versionCount_ = 0;
  int64_t videoCount_ = 0;
  int64_t videoVersionCount_ = 0;
  int64_t albumCount_ = 0;
  std::string lastImportDateAsIso8601_;
  std::string startDateAsIso8601_;
  std::string endDateAsIso8601_;
  std::optional<std::string> masterHash_;
  std::optional<std::string> versionHash_;
  std::optional<std::string> albumContentHash_;
  std::optional<std::string> albumMetaHash_;
  std::optional<std::string> adjustmentHash_;
  std::optional<std::string> importHash_;
  std::optional<std::string> trashHash_;
};

/// A set of difference bits between two readings of a catalog, with six fixed tests.
struct CatalogComparisonResult {
  uint16_t rawValue = 0;

  bool contains(const CatalogComparisonResult& other) const { return (rawValue & other.rawValue) == other.rawValue; }
  void insert(const CatalogComparisonResult& other) { rawValue |= other.rawValue; }
  void remove(const CatalogComparisonResult& other) { rawValue &= static_cast<uint16_t>(~other.rawValue); }
  bool isEmpty() const { return rawValue == 0; }
  bool operator==(const CatalogComparisonResult&) const = default;
  CatalogComparisonResult operator|(const CatalogComparisonResult& o) const {
    return {static_cast<uint16_t>(rawValue | o.rawValue)};
  }
  CatalogComparisonResult operator&(const CatalogComparisonResult& o) const {
    return {static_cast<uint16_t>(rawValue & o.rawValue)};
  }
  CatalogComparisonResult operator^(const CatalogComparisonResult& o) const {
    return {static_cast<uint16_t>(rawValue ^ o.rawValue)};
  }

  /// The six tests: each is true when none of the bits of its mask is set.
  bool countsUnchanged() const { return (rawValue & 0x001C) == 0; }
  bool datesUnchanged() const { return (rawValue & 0x00E0) == 0; }
  bool contentDatesUnchanged() const { return (rawValue & 0x00C0) == 0; }
  bool structureUnchanged() const { return (rawValue & 0x0328) == 0; }
  bool editsUnchanged() const { return (rawValue & 0x0E00) == 0; }
  bool identical() const { return rawValue == 0; }
};

}  // namespace tremoline::kit
