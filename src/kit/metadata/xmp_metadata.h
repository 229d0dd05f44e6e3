#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/xmp_file.h"

namespace tremoline::kit {

/// The EXIF record an XMP document describes (the reading half of the XMP packet).
EXIF exifFromXMP(const XMPFile& xmp);
/// The IPTC record an XMP document describes; lists read through paths are empty, never absent.
IPTC iptcFromXMP(const XMPFile& xmp);
/// False only when the packet cannot hold a property of any of these local names ("Credit" for
/// photoshop:Credit): in a packet that is not UTF-16 or UTF-32 every name is spelt in ASCII, under
/// whatever prefix. True when it may, which only parsing the packet tells.
bool xmpPacketMayName(std::string_view packet, std::initializer_list<std::string_view> localNames);

/// A date text in the first of the metadata date forms that reads it, in the current time zone.
std::optional<MetaDate> parseMetadataDate(const std::string& text);
/// "yyyy-MM-dd'T'HH:mm:ss" in the current time zone, no zone designator.
std::string isoLocalText(MetaDate date);
/// True when the text holds a character outside ASCII letters, digits, white space, "(" and ")"-"/".
bool hasSpecialCharacters(const std::string& text);
/// The items joined with ", "; absent stays absent.
std::optional<std::string> joinedOrNil(const std::optional<std::vector<std::string>>& items);

}  // namespace tremoline::kit
