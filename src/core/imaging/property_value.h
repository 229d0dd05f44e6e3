#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tremoline::core {

/// One value of an image property tree: nothing, a Boolean, an integer, a real number, a text, an array
/// or a dictionary keyed by text.
class PropertyValue {
 public:
  using Array = std::vector<PropertyValue>;
  using Dictionary = std::map<std::string, PropertyValue>;

  PropertyValue() = default;
  PropertyValue(bool v) : value_(v) {}
  PropertyValue(int v) : value_(static_cast<int64_t>(v)) {}
  PropertyValue(int64_t v) : value_(v) {}
  PropertyValue(double v) : value_(v) {}
  PropertyValue(std::string v) : value_(std::move(v)) {}
  PropertyValue(const char* v) : value_(std::string(v)) {}
  PropertyValue(Array v) : value_(std::make_shared<const Array>(std::move(v))) {}
  PropertyValue(Dictionary v) : value_(std::make_shared<const Dictionary>(std::move(v))) {}

  enum class Kind { null, boolean, integer, real, string, array, dictionary };
  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool isNumber() const;
  /// A number whose value is whole and fits a signed 64-bit integer.
  std::optional<int64_t> integerValue() const;
  /// Any number.
  std::optional<double> doubleValue() const;
  /// A Boolean, or a number that is 0 or 1.
  std::optional<bool> boolValue() const;
  const std::string* stringValue() const;
  const Array* arrayValue() const;
  const Dictionary* dictionaryValue() const;

  bool operator==(const PropertyValue& other) const;

  /// JSON text of the value; `indent` < 0 writes one line. Numbers never depend on the locale.
  std::string jsonText(int indent = -1) const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<const Array>,
               std::shared_ptr<const Dictionary>>
      value_;
};

/// JSON text of a dictionary.
std::string jsonText(const PropertyValue::Dictionary& dictionary, int indent = 2);

}  // namespace tremoline::core
