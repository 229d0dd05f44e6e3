#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/iptc.h"

namespace tremoline::kit {

/// The IPTC record of an image's "{IPTC}" and "{TIFF}" property dictionaries.
IPTC iptcFromImageProperties(const PropertyDictionary* iptcProperties, const PropertyDictionary* tiffProperties);
/// The EXIF record of an image's "{Exif}", "{TIFF}", "{ExifAux}" and "{GPS}" property dictionaries.
EXIF exifFromImageProperties(const PropertyDictionary* exifProperties, const PropertyDictionary* tiffProperties,
                             const PropertyDictionary* auxProperties, const PropertyDictionary* gpsProperties);

/// Value conversions of loosely typed property values.
namespace property_conversion {
/// The first element of a non-empty list of texts.
std::optional<std::string> firstString(const PropertyValue* value);
/// A one-element list of a text.
std::optional<std::vector<std::string>> singleStringList(const PropertyValue* value);
std::optional<int64_t> intValue(const std::optional<std::string>& text);
std::optional<bool> boolValue(const std::optional<std::string>& text);
/// A decimal integer text or a whole number.
std::optional<int64_t> intValue(const PropertyValue* value);
/// A decimal number text or any number.
std::optional<double> doubleValue(const PropertyValue* value);
std::optional<std::vector<std::optional<int64_t>>> intList(const PropertyValue* value);
std::optional<std::vector<std::optional<double>>> doubleList(const PropertyValue* value);
}  // namespace property_conversion

}  // namespace tremoline::kit
