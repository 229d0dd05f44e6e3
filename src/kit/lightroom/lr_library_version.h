#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tremoline::kit {

/// The Lightroom Classic catalog generation a conversion writes.
enum class LRLibraryVersion : std::int64_t {
  v12 = 0,
  v10 = 1,
  v9 = 2,
  v8 = 3,
};

/// Integer raw value (0 to 3).
std::int64_t rawValue(LRLibraryVersion version);
/// The version of a raw value; no value outside 0 to 3.
std::optional<LRLibraryVersion> lrLibraryVersionFromRawValue(std::int64_t raw);
/// The case name ("v12", "v10", "v9", "v8"), also the name of its template folder.
std::string_view name(LRLibraryVersion version);
/// The version named in a settings text: the lower-cased text is searched for "v12", "v10", "v9",
/// then "v8"; the first one found decides, and a text naming none gives v12.
LRLibraryVersion libraryVersion(std::string_view fromVersionText);

}  // namespace tremoline::kit
