#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tremoline::kit {

struct PropertyValue;
/// An image-property dictionary keyed by the ImageIO key texts of image_property_keys.h.
using PropertyDictionary = std::map<std::string, PropertyValue>;
using PropertyArray = std::vector<PropertyValue>;

/// One value of an image-property dictionary: number, text, Boolean, bytes, list or dictionary.
struct PropertyValue {
  using Storage =
      std::variant<bool, int64_t, double, std::string, std::vector<uint8_t>, PropertyArray, PropertyDictionary>;
  Storage value;

  PropertyValue() : value(int64_t{0}) {}
  PropertyValue(bool v) : value(v) {}                             // NOLINT(google-explicit-constructor)
  PropertyValue(int v) : value(int64_t{v}) {}                     // NOLINT(google-explicit-constructor)
  PropertyValue(int64_t v) : value(v) {}                          // NOLINT(google-explicit-constructor)
  PropertyValue(double v) : value(v) {}                           // NOLINT(google-explicit-constructor)
  PropertyValue(const char* v) : value(std::string(v)) {}         // NOLINT(google-explicit-constructor)
  PropertyValue(std::string v) : value(std::move(v)) {}           // NOLINT(google-explicit-constructor)
  PropertyValue(std::vector<uint8_t> v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  PropertyValue(PropertyArray v) : value(std::move(v)) {}         // NOLINT(google-explicit-constructor)
  PropertyValue(PropertyDictionary v) : value(std::move(v)) {}    // NOLINT(google-explicit-constructor)

  bool isNumber() const { return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value); }
  /// An integer value; a whole double counts, a decimal integer text counts when `acceptText`.
  std::optional<int64_t> integer(bool acceptText = true) const;
  /// A number (integer or double); a text that reads wholly as a number counts when `acceptText`.
  std::optional<double> number(bool acceptText = true) const;
  /// A text value; numbers are not turned into text.
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const PropertyDictionary* dictionary() const { return std::get_if<PropertyDictionary>(&value); }
  const PropertyArray* array() const { return std::get_if<PropertyArray>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }

  bool operator==(const PropertyValue& other) const { return value == other.value; }
};

/// The entry under `key`, or null.
const PropertyValue* findProperty(const PropertyDictionary* dictionary, const std::string& key);
/// The sub-dictionary under `key`, or null.
const PropertyDictionary* findDictionary(const PropertyDictionary* dictionary, const std::string& key);
/// A list of texts under `key` (a single text counts as a list of one).
std::optional<std::vector<std::string>> findTextList(const PropertyDictionary* dictionary, const std::string& key);

}  // namespace tremoline::kit
