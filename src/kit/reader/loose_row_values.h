#pragma once

// Values of a result row read leniently, for libraries whose tables differ between the versions of
// the application that wrote them: a column the row lacks reads as NULL, a number is taken whether
// it was stored as an integer or a real, and a text that is not UTF-8 is repaired.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/row.h"
#include "core/util/text_encoding.h"

namespace tremoline::kit::loose_row {

inline const core::db::DatabaseValue& valueOf(const core::db::Row& row, std::string_view column) {
  static const core::db::DatabaseValue null;
  const auto index = row.columnIndex(column);
  return index ? row.value(*index) : null;
}

inline std::optional<std::string> textOf(const core::db::Row& row, std::string_view column) {
  const auto* text = valueOf(row, column).text();
  if (!text) return std::nullopt;
  // A damaged library can hold any bytes; the model carries UTF-8.
  return core::isValidUTF8(*text) ? *text : core::utf8Text(*text);
}

inline std::optional<std::int64_t> integerOf(const core::db::Row& row, std::string_view column) {
  const auto& value = valueOf(row, column);
  if (const auto* i = value.integer()) return *i;
  if (const auto* r = value.real()) return static_cast<std::int64_t>(*r);
  return std::nullopt;
}

inline std::optional<double> realOf(const core::db::Row& row, std::string_view column) {
  const auto& value = valueOf(row, column);
  if (const auto* r = value.real()) return *r;
  if (const auto* i = value.integer()) return static_cast<double>(*i);
  return std::nullopt;
}

inline std::optional<bool> boolOf(const core::db::Row& row, std::string_view column) {
  const auto i = integerOf(row, column);
  if (!i) return std::nullopt;
  return *i != 0;
}

}  // namespace tremoline::kit::loose_row
