#pragma once

// Reading one field of a Capture One record from a result row, by column name or by a position
// worked out once for a statement, converting the value the way SQLite converts a column on
// reading. A missing column, NULL, or a value that does not convert gives an absent field: a record
// never holds an invented value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/db/database_error.h"
#include "core/db/row.h"
#include "core/db/statement.h"

namespace tremoline::kit::captureone_detail {

/// The raw value of a column; null when the row has no such column.
inline const core::db::DatabaseValue* columnValue(const core::db::Row& row, std::string_view column) {
  const auto index = row.columnIndex(column);
  if (!index) return nullptr;
  return &row.value(*index);
}

template <class T>
std::optional<T> convertValue(const core::db::DatabaseValue& value) {
  if (value.isNull()) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (value.blob()) {
      const auto& bytes = *value.blob();
      return std::string(bytes.begin(), bytes.end());
    }
    return value.toText();
  } else if constexpr (std::is_same_v<T, bool>) {
    const auto number = value.toInteger();
    if (!number) return std::nullopt;
    return *number != 0;
  } else if constexpr (std::is_same_v<T, double>) {
    return value.toReal();
  } else {
    return value.toInteger();
  }
}

template <class T>
std::optional<T> field(const core::db::Row& row, std::string_view column) {
  const auto* value = columnValue(row, column);
  if (!value) return std::nullopt;
  return convertValue<T>(*value);
}

[[noreturn]] inline void throwMissingRequired(std::string_view table, std::string_view column) {
  throw core::db::DatabaseError(
      core::db::ResultCode::mismatch,
      "The " + std::string(table) + " row has no value in its required column " + std::string(column));
}

template <class T>
T requiredField(const core::db::Row& row, std::string_view table, std::string_view column) {
  auto value = field<T>(row, column);
  if (!value) throwMissingRequired(table, column);
  return *value;
}

/// The statement's current column converted as `convertValue` converts it, the common kinds read
/// in place.
template <class T>
std::optional<T> columnField(const core::db::Statement& statement, int index) {
  using Type = core::db::DatabaseValue::Type;
  const auto type = statement.columnType(index);
  if (type == Type::null) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (type == Type::text) return std::string(statement.columnText(index));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (type == Type::integer) return statement.columnInteger(index);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (type == Type::integer) return statement.columnInteger(index) != 0;
  }
  return convertValue<T>(statement.columnValue(index));
}

/// A field of `Record` named by its column: a name the record does not have does not build.
template <class Record>
struct Column {
  std::size_t index;
  consteval Column(const char* name) : index(indexOf(name)) {}

 private:
  static consteval std::size_t indexOf(std::string_view name) {
    for (std::size_t i = 0; i < Record::columns.size(); ++i)
      if (Record::columns[i] == name) return i;
    throw "the record has no such column";
  }
};

/// The positions of `Record`'s fields among `names`, the columns of the record's table in a result
/// whose first such column is at `offset`: each the column the look-up by name finds.
template <class Record>
std::array<int, Record::columns.size()> fieldPositions(const core::db::RowColumns& names, int offset = 0) {
  std::array<int, Record::columns.size()> at{};
  for (std::size_t i = 0; i < at.size(); ++i) {
    const auto index = names.indexOf(Record::columns[i]);
    at[i] = index ? *index + offset : -1;
  }
  return at;
}

/// A record's fields read from a row by column name.
template <class Record>
struct ByName {
  const core::db::Row& row;
  template <class T>
  std::optional<T> get(Column<Record> column) const {
    return field<T>(row, Record::columns[column.index]);
  }
  template <class T>
  T require(Column<Record> column) const {
    return requiredField<T>(row, Record::tableName, Record::columns[column.index]);
  }
};

/// A record's fields read from a statement's current row at the positions worked out for it.
template <class Record>
struct ByPosition {
  const core::db::Statement& statement;
  const std::array<int, Record::columns.size()>& at;
  template <class T>
  std::optional<T> get(Column<Record> column) const {
    const int index = at[column.index];
    if (index < 0) return std::nullopt;
    return columnField<T>(statement, index);
  }
  template <class T>
  T require(Column<Record> column) const {
    auto value = get<T>(column);
    if (!value) throwMissingRequired(Record::tableName, Record::columns[column.index]);
    return *value;
  }
};

}  // namespace tremoline::kit::captureone_detail
