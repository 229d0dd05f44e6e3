#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/count_on_date.h"
#include "kit/reader/catalog_info.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::app {

/// What the cache gives back for a catalog.
struct CatalogAnalytics {
  std::optional<kit::CatalogInfo> catalogInfo;
  std::vector<core::CountOnDate> countOnDates;
  std::uint64_t masterFileSize = 0;
  std::optional<std::string> signature;
};

/// One stored summary, as `cache list` shows it.
struct CatalogCacheListing {
  std::string uuid;
  std::string name;
  std::string url;
  std::int64_t catalogType = 0;
  std::int64_t masterCount = 0;
  std::optional<std::string> signature;
};

/// "catalogCache.sqlite": the summary of each analysed catalog under a key (its location's
/// identifier), so counts, dates, sizes and signature come back without opening it. A store
/// replaces the key's earlier entry in one transaction; the counts per date are read back. A cache
/// that cannot be opened is off: reads give nothing, stores do nothing, and the log names the file.
class CatalogCache {
 public:
  explicit CatalogCache(std::filesystem::path file);
  ~CatalogCache();
  CatalogCache(const CatalogCache&) = delete;
  CatalogCache& operator=(const CatalogCache&) = delete;

  /// $XDG_CACHE_HOME/tremoline/catalogCache.sqlite (else ~/.cache/tremoline/...).
  static std::filesystem::path defaultPath();

  const std::filesystem::path& path() const { return path_; }
  bool isOpen() const { return queue_ != nullptr; }
  /// Why the cache is off.
  const std::optional<std::string>& openError() const { return openError_; }

  std::optional<CatalogAnalytics> getCatalogInfoWith(const std::string& uuid);
  /// Throws std::runtime_error when the store fails (nothing of it is kept then).
  void addCatalogFor(const std::string& uuid, const kit::CatalogInfo& catalogInfo, std::uint64_t masterFileSize,
                     const std::vector<core::CountOnDate>& countOnDates, const std::optional<std::string>& signature);
  std::vector<CatalogCacheListing> list();
  /// Removes every entry (and its counts); returns how many.
  std::int64_t clear();

 private:
  std::filesystem::path path_;
  std::unique_ptr<core::db::DatabaseQueue> queue_;
  std::optional<std::string> openError_;
};

}  // namespace tremoline::app
