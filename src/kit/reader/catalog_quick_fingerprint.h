#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit {

/// A cheap summary of one catalog's state: seven counts, two hashes, named counters and an opaque
/// external token. Equal fingerprints mean nothing they cover changed; the date and the external
/// token take no part in equality.
class CatalogQuickFingerprint {
 public:
  using Date = std::chrono::system_clock::time_point;

  CatalogQuickFingerprint(Date date, std::int64_t masterCount, std::int64_t versionCount, std::int64_t videoCount,
                          std::int64_t videoVersionCount, std::int64_t albumCount, std::int64_t projectCount,
                          std::int64_t folderCount, std::optional<std::string> albumsHash,
                          std::optional<std::string> structureHash);

  Date date;
  std::int64_t masterCount;
  std::int64_t versionCount;
  std::int64_t videoCount;
  std::int64_t videoVersionCount;
  std::int64_t albumCount;
  std::int64_t projectCount;
  std::int64_t folderCount;
  std::optional<std::string> albumsHash;
  std::optional<std::string> structureHash;
  std::optional<std::map<std::string, std::int64_t>> counters;
  std::optional<std::string> externalFingerPrint;

  /// An absent value changes nothing.
  void setCounter(const std::string& name, std::optional<std::int64_t> value);
  std::optional<std::int64_t> counter(const std::string& name) const;
  /// This date minus the other's, in seconds.
  double timeInterval(const CatalogQuickFingerprint& since) const;

  /// Compact JSON with sorted keys; with `ignoreTimestamp` the date is pinned to 1970-01-01 and the
  /// external token left out, so equal fingerprints give equal texts.
  std::optional<std::string> asJSON(bool ignoreTimestamp) const;
  /// Absent for malformed input.
  static std::shared_ptr<CatalogQuickFingerprint> fromJSON(std::string_view json);
  /// The JSON form with the timestamp, or "None".
  std::string description() const;

  bool operator==(const CatalogQuickFingerprint& other) const;
};

}  // namespace tremoline::kit
