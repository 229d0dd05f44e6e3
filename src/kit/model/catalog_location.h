#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/model/catalog_volume.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Where one catalog is: volume, kind, display name and path.
class CatalogLocation {
 public:
  CatalogLocation(CatalogVolume volume, CatalogType type, std::string name, std::optional<std::string> url);

  const CatalogVolume& volume() const { return volume_; }
  const CatalogType& type() const { return type_; }
  const std::string& name() const { return name_; }
  /// The catalog file, package or folder path; absent when known by name only.
  const std::optional<std::string>& url() const { return url_; }

  /// The kind's name, "-", and the MD5 hex of the path as given; absent without a path.
  std::optional<std::string> identifier() const;
  /// True for an absent or empty filter, else when the lower-cased name contains the lower-cased filter.
  bool matches(const std::optional<std::string>& filter) const;

  /// Equal standardised paths ("." and ".." segments and repeated separators resolved); two
  /// locations without path are equal. Volume, kind and name take no part.
  bool operator==(const CatalogLocation& other) const;
  /// Hashes the standardised path, so equal locations hash equally.
  std::size_t hash() const;

  /// {"volume":...,"type":{"rawValue":N},"name":...,"url":"file:///..."}; "url" only when present.
  std::string encodeJSON() const;
  /// Throws DecodingError; the kind comes back bare.
  static CatalogLocation decodeJSON(std::string_view json);

 private:
  CatalogVolume volume_;
  CatalogType type_;
  std::string name_;
  std::optional<std::string> url_;
};

/// A path with "." and ".." segments and repeated separators resolved (no file-system access).
std::string standardizedPath(std::string_view path);

/// One search: a volume and the kinds to look for.
struct CatalogQuery {
  CatalogVolume volume;
  std::vector<CatalogType> types;
};

enum class CatalogEventType { CatalogAdded, CatalogRemoved, CatalogChanged, CatalogFirstQueryPhaseEnded };
std::string_view caseName(CatalogEventType type);

/// What a catalog search publishes.
struct CatalogEvent {
  CatalogLocation location;
  CatalogEventType event;
};

/// Failures of a catalog search.
class CatalogBrowserError : public KitError {
 public:
  enum class Case { destroyed, scanInProgress, searchSetupError };
  explicit CatalogBrowserError(Case errorCase);
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

}  // namespace tremoline::kit

template <>
struct std::hash<tremoline::kit::CatalogLocation> {
  std::size_t operator()(const tremoline::kit::CatalogLocation& location) const noexcept { return location.hash(); }
};
