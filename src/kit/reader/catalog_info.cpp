/*
 * Derives totals, display texts and a JSON report from the fields of one catalog summary. Absent
 * fields become 0, "Unknown" or an empty optional instead of an error. The two expected counts
 * share one rule for Aperture photo streams, and the JSON report reuses the date formatter and the
 * unknown text.
 */
#include "kit/reader/catalog_info.h"

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/util/date_formatter.h"
#include "kit/model/catalog_app.h"
#include "kit/model/model_log.h"
#include "kit/reader/catalog_helper_configuration.h"

namespace tremoline::kit {

CatalogInfo::CatalogInfo(CatalogType catalogType, std::optional<std::string> catalogURL)
    : type(std::move(catalogType)), url(std::move(catalogURL)) {}

const std::string& CatalogInfo::unknownText() {
  static const std::string text = "Unknown";
  return text;
}

namespace {

bool isAperture(const CatalogType& type) {
  return type == CatalogType::aperture() || type == CatalogType::migratedAperture();
}

// Masters still to download count only when the kind is Aperture or migrated Aperture, the
// configuration contains processPhotoStreams and the cloud usage is known. With 1000 unique
// masters and 40 to download, the expected master count is then 1040, otherwise 1000.
std::int64_t photoStreamExtra(const CatalogInfo& info, const CatalogHelperConfiguration& configuration) {
  if (!isAperture(info.type)) return 0;
  if (!configuration.contains(
          CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::processPhotoStreams))) {
    return 0;
  }
  return info.cloudUsage ? info.cloudUsage->mastersToDownload : 0;
}

}  // namespace

std::int64_t CatalogInfo::expectedMasterCount(const CatalogHelperConfiguration& configuration) const {
  // Without photo counts the answer is 0, even when the cloud usage lists masters to download.
  if (!photoCount) return 0;
  return photoCount->uniqueMasterCount() + photoStreamExtra(*this, configuration);
}

std::int64_t CatalogInfo::expectedVersionCount(const CatalogHelperConfiguration& configuration) const {
  if (!photoCount) return 0;
  return photoCount->versionCount + photoStreamExtra(*this, configuration);
}

std::int64_t CatalogInfo::mediaCount() const {
  // An absent count adds nothing, so 0 can also mean that neither count is known.
  std::int64_t count = photoCount ? photoCount->masterCount() : 0;
  if (videoCount) count += videoCount->masterVideoCount();
  return count;
}

std::string CatalogInfo::catalogPath() const { return url ? *url : unknownText(); }

std::string CatalogInfo::catalogName() const {
  if (!url) return unknownText();
  // Trailing slashes go first, because a path that ends in one has an empty last component:
  // "/Pictures/Trip.lib/" gives "Trip".
  std::string path = *url;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return std::filesystem::path(path).stem().string();
}

std::string CatalogInfo::dateText(const std::optional<Date>& date) {
  if (!date) return unknownText();
  std::time_t seconds = core::shownSecond(*date);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  // The offset is the one in force at this date, not today's, so summer and winter dates can show
  // different zones.
  long offset = local.tm_gmtoff;
  std::string zone;
  if (offset == 0) {
    zone = "Z";
  } else {
    char sign = offset < 0 ? '-' : '+';
    long absolute = offset < 0 ? -offset : offset;
    char text[8];
    // An offset of -12600 seconds gives 3 hours and 1800 / 60 = 30 minutes, hence "-03:30". The
    // modulo keeps the hours to two digits, so the text fits its 8 bytes.
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", sign, (absolute / 3600) % 100, (absolute % 3600) / 60);
    zone = text;
  }
  return std::string(buffer) + zone;
}

std::optional<bool> CatalogInfo::isAppVersionSupported() const {
  if (!appVersion) return std::nullopt;
  auto full = CatalogType::fromRawValue(type.rawValue());
  const CatalogApp* app = full ? full->appType() : nullptr;
  if (app == nullptr) return std::nullopt;
  return app->isSupportedVersion(appVersion);
}

std::optional<std::string> CatalogInfo::toJSON() const {
  nlohmann::json object;
  object["type"] = type.rawValue();
  // "photoCount" is built from the counts when they are known and is the plain text "Unknown"
  // otherwise, so code that reads the JSON must handle both forms.
  if (photoCount) {
    nlohmann::json counts;
    for (const auto& [key, value] : photoCount->dictionary()) counts[key] = value;
    object["photoCount"] = counts;
  } else {
    object["photoCount"] = unknownText();
  }
  object["startDate"] = dateText(startDate);
  object["endDate"] = dateText(endDate);
  object["lastImportDate"] = dateText(lastImportDate);
  object["lastEditDate"] = dateText(lastEditDate);
  object["albumCount"] = albumCount;
  object["databaseVersion"] = databaseVersion.value_or(unknownText());
  object["appVersion"] = appVersion ? appVersion->text() : unknownText();
  object["path"] = url.value_or(unknownText());
  try {
    // Paths and names from a catalog may hold bytes that are no UTF-8: they are replaced, not fatal.
    return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    TREMOLINE_MODEL_LOG(platform::LogLevel::error, std::string("error converting to json: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
