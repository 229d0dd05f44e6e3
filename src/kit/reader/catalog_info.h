#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/model/catalog_labels.h"
#include "kit/model/catalog_type.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/semantic_version.h"

namespace tremoline::kit {

class CatalogBackup;
class CatalogHelperConfiguration;

/// The summary of one catalog: kind, location, versions, counts, dates, size and cloud use.
struct CatalogInfo {
  using Date = std::chrono::system_clock::time_point;

  CatalogType type = CatalogType::unknown();
  std::optional<CatalogVolume> volume;
  /// The catalog file, package or folder path.
  std::optional<std::string> url;
  std::optional<std::string> databaseVersion;
  std::optional<std::string> catalogUUID;
  std::optional<SemanticVersion> appVersion;
  std::optional<CatalogPhotoCount> photoCount;
  std::optional<CatalogCloudUsage> cloudUsage;
  std::optional<CatalogVideoCount> videoCount;
  std::int64_t albumCount = 0;
  std::int64_t faceCount = 0;
  std::int64_t faceDetectionCount = 0;
  std::optional<Date> lastImportDate;
  std::optional<Date> lastEditDate;
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::optional<std::uint64_t> sizeOnDisk = 0;
  std::shared_ptr<const CatalogBackup> backup;
  bool hasActiveCloudSynchronization = false;

  CatalogInfo() = default;
  CatalogInfo(CatalogType catalogType, std::optional<std::string> catalogURL);

  /// "Unknown".
  static const std::string& unknownText();

  /// Unique masters, plus masters to download for Aperture kinds configured to process photo streams.
  std::int64_t expectedMasterCount(const CatalogHelperConfiguration& configuration) const;
  std::int64_t expectedVersionCount(const CatalogHelperConfiguration& configuration) const;
  /// Photo masters plus videos.
  std::int64_t mediaCount() const;
  std::string catalogPath() const;
  /// Last path component without extension, or "Unknown".
  std::string catalogName() const;
  /// "yyyy-MM-dd'T'HH:mm:ssZZZZZ" in the current time zone, or "Unknown".
  static std::string dateText(const std::optional<Date>& date);
  /// The kind's application record's answer for `appVersion`; absent without either.
  std::optional<bool> isAppVersionSupported() const;
  /// Pretty-printed JSON of type, photo counts, dates, album count, versions and path.
  std::optional<std::string> toJSON() const;
};

}  // namespace tremoline::kit
