#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tremoline::platform {

class PlistValue;

/// Dictionary of a property list; keys in sorted order.
using PlistDict = std::map<std::string, PlistValue, std::less<>>;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;

/// A property-list date: seconds since 2001-01-01 00:00:00 UTC (the reference date of the format).
struct PlistDate {
  double secondsSinceReferenceDate = 0;
  /// Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kReferenceDateUnixTime = 978307200.0;
  static PlistDate fromUnixTime(double seconds) { return {seconds - kReferenceDateUnixTime}; }
  double unixTime() const { return secondsSinceReferenceDate + kReferenceDateUnixTime; }
  bool operator==(const PlistDate&) const = default;
};

/// A keyed-archive object reference (binary plists only).
struct PlistUid {
  std::uint64_t value = 0;
  bool operator==(const PlistUid&) const = default;
};

/// One value of a property list: dictionary, array, string, integer, real, boolean, date, data or uid.
class PlistValue {
 public:
  enum class Type { dict, array, string, integer, real, boolean, date, data, uid };

  PlistValue() : value_(PlistDict{}) {}
  PlistValue(PlistDict v) : value_(std::move(v)) {}
  PlistValue(PlistArray v) : value_(std::move(v)) {}
  PlistValue(std::string v) : value_(std::move(v)) {}
  PlistValue(std::string_view v) : value_(std::string(v)) {}
  PlistValue(const char* v) : value_(std::string(v)) {}
  PlistValue(bool v) : value_(v) {}
  PlistValue(int v) : value_(static_cast<std::int64_t>(v)) {}
  PlistValue(long v) : value_(static_cast<std::int64_t>(v)) {}
  PlistValue(long long v) : value_(static_cast<std::int64_t>(v)) {}
  PlistValue(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
  /// Values above the signed 64-bit range wrap (property-list integers are signed here).
  PlistValue(unsigned long v) : value_(static_cast<std::int64_t>(v)) {}
  PlistValue(unsigned long long v) : value_(static_cast<std::int64_t>(v)) {}
  PlistValue(double v) : value_(v) {}
  PlistValue(PlistDate v) : value_(v) {}
  PlistValue(PlistData v) : value_(std::move(v)) {}
  PlistValue(PlistUid v) : value_(v) {}

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isDict() const { return type() == Type::dict; }
  bool isArray() const { return type() == Type::array; }
  bool isString() const { return type() == Type::string; }
  bool isInteger() const { return type() == Type::integer; }
  bool isReal() const { return type() == Type::real; }
  bool isBoolean() const { return type() == Type::boolean; }
  bool isDate() const { return type() == Type::date; }
  bool isData() const { return type() == Type::data; }
  bool isUid() const { return type() == Type::uid; }

  /// Typed access; null when the value is of another type.
  const PlistDict* dict() const { return std::get_if<PlistDict>(&value_); }
  PlistDict* dict() { return std::get_if<PlistDict>(&value_); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&value_); }
  PlistArray* array() { return std::get_if<PlistArray>(&value_); }
  const std::string* string() const { return std::get_if<std::string>(&value_); }
  const PlistData* data() const { return std::get_if<PlistData>(&value_); }
  std::optional<std::int64_t> integer() const;
  /// A real, or an integer widened.
  std::optional<double> real() const;
  std::optional<bool> boolean() const;
  std::optional<PlistDate> date() const;
  std::optional<PlistUid> uid() const;

  /// The dictionary entry, or null when this is not a dictionary or the key is missing.
  const PlistValue* find(std::string_view key) const;
  /// Array element, or null.
  const PlistValue* at(std::size_t index) const;

  /// Text of the entry when it is a string.
  std::optional<std::string> stringValue(std::string_view key) const;
  std::optional<std::int64_t> integerValue(std::string_view key) const;
  std::optional<double> realValue(std::string_view key) const;
  std::optional<bool> booleanValue(std::string_view key) const;

  bool operator==(const PlistValue& other) const { return value_ == other.value_; }

  /// A compact one-line text of the value for logs and test failures.
  std::string debugDescription() const;

  /// "dict", "array", "string" ...
  static std::string_view typeName(Type type);

 private:
  std::variant<PlistDict, PlistArray, std::string, std::int64_t, double, bool, PlistDate, PlistData, PlistUid> value_;
};

}  // namespace tremoline::platform
