#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tremoline::core::db {

/// Bytes of a BLOB column.
using Blob = std::vector<std::uint8_t>;

/// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB. Used for bound arguments and decoded rows.
class DatabaseValue {
 public:
  enum class Type { null, integer, real, text, blob };

  /// NULL.
  DatabaseValue() noexcept = default;
  DatabaseValue(std::nullptr_t) noexcept {}
  DatabaseValue(std::nullopt_t) noexcept {}

  /// Integers (and bool as 0/1). Unsigned values above INT64_MAX do not fit SQLite's integer and
  /// throw DatabaseError rather than wrap.
  template <std::integral T>
  DatabaseValue(T value) : storage_(toInt64(value)) {}

  template <std::floating_point T>
  DatabaseValue(T value) : storage_(static_cast<double>(value)) {}

  DatabaseValue(std::string value) : storage_(std::move(value)) {}
  DatabaseValue(std::string_view value) : storage_(std::string(value)) {}
  DatabaseValue(const char* value) : storage_(std::string(value)) {}
  DatabaseValue(Blob value) : storage_(std::move(value)) {}

  /// An absent optional binds NULL.
  template <class T>
  DatabaseValue(const std::optional<T>& value) {
    if (value) *this = DatabaseValue(*value);
  }

  Type type() const { return static_cast<Type>(storage_.index()); }
  bool isNull() const { return type() == Type::null; }

  /// The stored value when it has exactly that type.
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
  const double* real() const { return std::get_if<double>(&storage_); }
  const std::string* text() const { return std::get_if<std::string>(&storage_); }
  const Blob* blob() const { return std::get_if<Blob>(&storage_); }
  /// The text moved out, leaving NULL in its place; none, and the value unchanged, when it holds no text.
  std::optional<std::string> takeText();

  /// Conversions. NULL gives absent; so does a text or blob that is not a number (never a silent 0).
  /// Reals convert to integers by truncation toward zero; integers and reals become text as SQLite
  /// writes them, locale-independently.
  std::optional<std::int64_t> toInteger() const;
  std::optional<double> toReal() const;
  std::optional<std::string> toText() const;
  std::optional<Blob> toBlob() const;

  /// Short text for traces and messages ("NULL", 42, 'text', <blob of 12 bytes>).
  std::string description() const;

  friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

 private:
  static std::int64_t checkedUnsigned(std::uint64_t value);

  template <std::integral T>
  static std::int64_t toInt64(T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
      return checkedUnsigned(value);
    } else {
      return static_cast<std::int64_t>(value);
    }
  }

  std::variant<std::monostate, std::int64_t, double, std::string, Blob> storage_;
};

/// Positional arguments, bound in order to the `?` parameters of a statement.
class StatementArguments {
 public:
  StatementArguments() = default;
  StatementArguments(std::initializer_list<DatabaseValue> values) : values_(values) {}
  explicit StatementArguments(std::vector<DatabaseValue> values) : values_(std::move(values)) {}

  void append(DatabaseValue value) { values_.push_back(std::move(value)); }
  const std::vector<DatabaseValue>& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }

 private:
  std::vector<DatabaseValue> values_;
};

/// Named arguments (":name", "@name" or "$name"; a name without prefix matches any of the three).
class NamedArguments {
 public:
  NamedArguments() = default;
  NamedArguments(std::initializer_list<std::pair<std::string, DatabaseValue>> values) : values_(values) {}

  void set(std::string name, DatabaseValue value) { values_.emplace_back(std::move(name), std::move(value)); }
  const std::vector<std::pair<std::string, DatabaseValue>>& values() const { return values_; }

 private:
  std::vector<std::pair<std::string, DatabaseValue>> values_;
};

}  // namespace tremoline::core::db
