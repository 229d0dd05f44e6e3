#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/db/database_value.h"

namespace tremoline::core::db {

/// Column names of a result set, shared by all of its rows. Lookup by name ignores ASCII case and
/// finds the leftmost column of that name, as SQLite does.
class RowColumns {
 public:
  explicit RowColumns(std::vector<std::string> names);

  int count() const { return static_cast<int>(names_.size()); }
  const std::string& name(int index) const { return names_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& names() const { return names_; }
  std::optional<int> indexOf(std::string_view name) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::pair<std::string, int>> lowered_;  // sorted by lower-cased name
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // Each name as written, to the index `indexOf` gives it.
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> exact_;
};

/// One decoded result row. Values are copied out of the statement, so a row outlives it.
///
/// Typed getters return std::optional: NULL is absent, never 0 or "". A column name or position
/// that the result does not have throws DatabaseError, and so does a value that does not fit the
/// requested type (a text that is no number, an integer out of the target's range).
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const RowColumns> columns, std::vector<DatabaseValue> values);

  int columnCount() const { return static_cast<int>(values_.size()); }
  const std::string& columnName(int index) const;
  const std::vector<std::string>& columnNames() const;
  bool hasColumn(std::string_view name) const;
  std::optional<int> columnIndex(std::string_view name) const;

  const DatabaseValue& value(int index) const;
  const DatabaseValue& value(std::string_view name) const;
  bool isNull(int index) const { return value(index).isNull(); }
  bool isNull(std::string_view name) const { return value(name).isNull(); }
  /// The text of a column moved out of the row, which keeps NULL in its place: for a large text read
  /// once. None, and the row unchanged, when the column is missing or holds no text.
  std::optional<std::string> takeText(std::string_view name);

  /// T is bool, an integer type, float/double, std::string, Blob or DatabaseValue.
  template <class T>
  std::optional<T> get(int index) const {
    return decode<T>(value(index), index);
  }
  template <class T>
  std::optional<T> get(std::string_view name) const {
    return decode<T>(value(name), columnIndex(name).value_or(-1));
  }

  /// The value, or `fallback` when it is NULL.
  template <class T>
  T get(std::string_view name, T fallback) const {
    return get<T>(name).value_or(std::move(fallback));
  }
  template <class T>
  T get(int index, T fallback) const {
    return get<T>(index).value_or(std::move(fallback));
  }

  /// The value; NULL throws DatabaseError naming the column.
  template <class T>
  T require(std::string_view name) const {
    auto decoded = get<T>(name);
    if (!decoded) throwNull(columnIndex(name).value_or(-1));
    return std::move(*decoded);
  }
  template <class T>
  T require(int index) const {
    auto decoded = get<T>(index);
    if (!decoded) throwNull(index);
    return std::move(*decoded);
  }

  friend bool operator==(const Row& a, const Row& b) { return a.values_ == b.values_; }

 private:
  template <class T>
  std::optional<T> decode(const DatabaseValue& v, int index) const {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, DatabaseValue>) {
      return v;
    } else if (v.isNull()) {
      return std::nullopt;
    } else if constexpr (std::is_same_v<U, bool>) {
      const auto number = v.toReal();
      if (!number) throwMismatch(index, "a Boolean");
      return *number != 0;
    } else if constexpr (std::is_integral_v<U>) {
      const auto number = v.toInteger();
      if (!number) throwMismatch(index, "an integer");
      return narrow<U>(*number, index);
    } else if constexpr (std::is_floating_point_v<U>) {
      const auto number = v.toReal();
      if (!number) throwMismatch(index, "a number");
      return static_cast<U>(*number);
    } else if constexpr (std::is_same_v<U, std::string>) {
      return v.toText();
    } else if constexpr (std::is_same_v<U, Blob>) {
      return v.toBlob();
    } else {
      static_assert(sizeof(U) == 0, "Row::get supports bool, integers, floating point, std::string, Blob");
    }
  }

  template <class U>
  U narrow(std::int64_t number, int index) const {
    if constexpr (std::is_unsigned_v<U>) {
      if (number < 0 ||
          static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<U>::max())) {
        throwMismatch(index, "an unsigned integer in range");
      }
    } else {
      if (number < static_cast<std::int64_t>(std::numeric_limits<U>::min()) ||
          number > static_cast<std::int64_t>(std::numeric_limits<U>::max())) {
        throwMismatch(index, "an integer in range");
      }
    }
    return static_cast<U>(number);
  }

  [[noreturn]] void throwMismatch(int index, const char* expected) const;
  [[noreturn]] void throwNull(int index) const;

  std::shared_ptr<const RowColumns> columns_;
  std::vector<DatabaseValue> values_;
};

}  // namespace tremoline::core::db
