/*
 * Converts catalog generations to and from integers and names, and picks one out of free text by
 * searching for those same names.
 */
#include "kit/lightroom/lr_library_version.h"

#include <algorithm>
#include <string>

namespace tremoline::kit {

std::int64_t rawValue(LRLibraryVersion version) { return static_cast<std::int64_t>(version); }

std::optional<LRLibraryVersion> lrLibraryVersionFromRawValue(std::int64_t raw) {
  // The range is tested before the cast, which would accept any integer. The upper bound has to
  // follow the enum when a case is added.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<LRLibraryVersion>(raw);
}

std::string_view name(LRLibraryVersion version) {
  switch (version) {
    case LRLibraryVersion::v12:
      return "v12";
    case LRLibraryVersion::v10:
      return "v10";
    case LRLibraryVersion::v9:
      return "v9";
    case LRLibraryVersion::v8:
      return "v8";
  }
  return "v12";
}

LRLibraryVersion libraryVersion(std::string_view fromVersionText) {
  std::string lower(fromVersionText);
  // ASCII only: the names searched for are ASCII, and the locale must not change the result.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // The order of this list decides, not the position in the text: "V9, later V12" gives v12.
  for (auto version : {LRLibraryVersion::v12, LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8}) {
    if (lower.find(name(version)) != std::string::npos) return version;
  }
  return LRLibraryVersion::v12;
}

}  // namespace tremoline::kit
