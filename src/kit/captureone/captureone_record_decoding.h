#pragma once

// Reading one field of a Capture One record from a result row, by column name, converting the value
// the way SQLite converts a column on reading. A missing column, NULL, or a value that does not
// convert gives an absent field: a record never holds an invented value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/database_error.h"
#include "core/db/row.h"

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

template <class T>
T requiredField(const core::db::Row& row, std::string_view table, std::string_view column) {
  auto value = field<T>(row, column);
  if (!value) {
    throw core::db::DatabaseError(
        core::db::ResultCode::mismatch,
        "The " + std::string(table) + " row has no value in its required column " + std::string(column));
  }
  return *value;
}

}  // namespace tremoline::kit::captureone_detail
