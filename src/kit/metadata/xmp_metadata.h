#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/xmp_file.h"

namespace tremoline::kit {

/// The EXIF record an XMP document describes (the reading half of the XMP packet).
EXIF exifFromXMP(const XMPFile& xmp);
/// The IPTC record an XMP document describes; lists read through paths are empty, never absent.
IPTC iptcFromXMP(const XMPFile& xmp);

/// A date text in the first of the metadata date forms that reads it, in the current time zone.
std::optional<MetaDate> parseMetadataDate(const std::string& text);
/// "yyyy-MM-dd'T'HH:mm:ss" in the current time zone, no zone designator.
std::string isoLocalText(MetaDate date);
/// True when the text holds a character outside ASCII letters, digits, white space, "(" and ")"-"/".
bool hasSpecialCharacters(const std::string& text);
/// The items joined with ", "; absent stays absent.
std::optional<std::string> joinedOrNil(const std::optional<std::vector<std::string>>& items);

}  // namespace tremoline::kit
