#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/imaging/property_value.h"

namespace tremoline::kit {

/// One value of an image-property tree (the foundation's type, shared with the image reader).
using PropertyValue = core::PropertyValue;
/// An image-property dictionary keyed by the ImageIO key texts of image_property_keys.h.
using PropertyDictionary = core::PropertyValue::Dictionary;
using PropertyArray = core::PropertyValue::Array;

/// The entry under `key`, or null.
const PropertyValue* findProperty(const PropertyDictionary* dictionary, std::string_view key);
/// The sub-dictionary under `key`, or null.
const PropertyDictionary* findDictionary(const PropertyDictionary* dictionary, std::string_view key);
/// A text under `key`; other kinds count as absent.
std::optional<std::string> findText(const PropertyDictionary* dictionary, std::string_view key);
/// An integer under `key`: a whole number, or with `acceptText` a decimal integer text.
std::optional<int64_t> findInteger(const PropertyDictionary* dictionary, std::string_view key, bool acceptText = false);
/// A number under `key`; with `acceptText` a text that reads wholly as a number counts.
std::optional<double> findNumber(const PropertyDictionary* dictionary, std::string_view key, bool acceptText = false);
/// A list of texts under `key` (a single text counts as a list of one).
std::optional<std::vector<std::string>> findTextList(const PropertyDictionary* dictionary, std::string_view key);

}  // namespace tremoline::kit
