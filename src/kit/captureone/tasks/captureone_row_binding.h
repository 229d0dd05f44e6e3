#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/db/database.h"
#include "core/db/database_value.h"
#include "core/db/statement.h"
#include "kit/captureone/captureone_records.h"

namespace tremoline::kit::captureone_tasks {

template <class T>
struct Unwrapped {
  using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};

// A field bound where it is: `bound` is whether the one bound before it held a value (a fresh
// statement's parameters are all NULL).
template <class T>
void bindField(core::db::Statement& statement, int index, const T& value, bool bound) {
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (value) {
      statement.bindTextInPlace(index, *value);
    } else if (bound) {
      statement.bindInPlace(index, core::db::DatabaseValue());
    }
  } else {
    // Numbers are bound as they are: a DatabaseValue made and freed for each of a layer row's 120
    // columns cost more than SQLite's own binding.
    using Number = typename Unwrapped<T>::type;
    static_assert(std::is_arithmetic_v<Number>, "only texts and numbers are bound in place");
    const Number* number = nullptr;
    if constexpr (std::is_same_v<T, Number>) {
      number = &value;
    } else if (value) {
      number = &*value;
    }
    if (!number) {
      if (bound) statement.bindNull(index);
    } else if constexpr (std::is_floating_point_v<Number>) {
      statement.bindReal(index, static_cast<double>(*number));
    } else if constexpr (std::is_unsigned_v<Number> && sizeof(Number) >= sizeof(std::int64_t)) {
      // Above INT64_MAX it does not fit: DatabaseValue refuses it.
      statement.bindInPlace(index, core::db::DatabaseValue(*number));
    } else {
      statement.bindInteger(index, static_cast<std::int64_t>(*number));
    }
  }
}

template <class T>
bool holdsValue(const T& value) {
  if constexpr (requires { value.has_value(); }) {
    return value.has_value();
  } else {
    return true;
  }
}

/// Binds a record's fields where they are: the record must stay unchanged until the statement has
/// run. `before` is the record bound last, none for a statement fresh from the cache.
template <class Record>
void bindFields(core::db::Statement& statement, const Record& row, const Record* before) {
  std::apply(
      [&](const auto&... fields) {
        if (!before) {
          int index = 0;
          (bindField(statement, ++index, fields, false), ...);
          return;
        }
        std::apply(
            [&](const auto&... previous) {
              int index = 0;
              (bindField(statement, ++index, fields, holdsValue(previous)), ...);
            },
            before->fields());
      },
      row.fields());
}

/// Inserts every column of a record without copying its values first; a constraint violation throws.
template <class Record>
void insertBound(core::db::Database& db, const Record& row) {
  static const std::string text = captureone_detail::insertText(Record::tableName, Record::columns);
  auto statement = db.cachedStatement(text);
  bindFields<Record>(statement, row, nullptr);
  statement.execute();
}

}  // namespace tremoline::kit::captureone_tasks
