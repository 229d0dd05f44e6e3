#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/database.h"
#include "core/persistence/core_persistence_module.h"

namespace tremoline::core::persistence {

/// The condition of a request: SQL text written in code (never assembled from outside input) with
/// its values bound, and a text for log lines.
struct SqlPredicate {
  std::string sql;
  db::StatementArguments arguments;
  std::string description;
};

/// A table record: its table, decoding from a row, a save (update by primary key, else insert,
/// filling a generated key) and a text for log lines.
template <class R>
concept PersistableRecord = requires(R record, const R constRecord, db::Database& database, const db::Row& row) {
  { R::databaseTableName } -> std::convertible_to<std::string_view>;
  { R::fromRow(row) } -> std::same_as<R>;
  record.save(database);
  { constRecord.description() } -> std::convertible_to<std::string>;
};

/// A record whose identifier is an optional 64-bit row id, with a plain insert.
template <class R>
concept IdentifiedRecord = PersistableRecord<R> && requires(R record, db::Database& database) {
  { record.id } -> std::convertible_to<std::optional<std::int64_t>>;
  record.insert(database);
};

namespace detail {
template <PersistableRecord R>
std::optional<db::Row> firstMatching(db::Database& database, const SqlPredicate& predicate) {
  return database.fetchOne(
      "SELECT * FROM " + db::quoteIdentifier(R::databaseTableName) + " WHERE " + predicate.sql + " LIMIT 1",
      predicate.arguments);
}
}  // namespace detail

/// The first row matching the predicate, or, when none does, a saved copy of `record`.
template <PersistableRecord R>
R fetchOneOrSaved(db::Database& database, const R& record, const SqlPredicate& predicate) {
  if (auto row = detail::firstMatching<R>(database, predicate)) {
    TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::debug, "fetchOneOrSaved(_:record:matching:)",
                              "Record of type " + std::string(R::databaseTableName) + " already exists for predicate " +
                                  predicate.description + " and value " + record.description() + ", returning it...");
    return R::fromRow(*row);
  }
  TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::debug, "fetchOneOrSaved(_:record:matching:)",
                            "Record of type " + std::string(R::databaseTableName) + " does not exist for predicate " +
                                predicate.description + " and value " + record.description() +
                                ", saving a new reference...");
  R saved = record;
  saved.save(database);
  return saved;
}

/// As above for a record that may be absent: the first matching row; else absent for an absent
/// record, or its saved copy. Writes no log line.
template <PersistableRecord R>
std::optional<R> fetchOneOrSaved(db::Database& database, const std::optional<R>& record,
                                 const SqlPredicate& predicate) {
  if (auto row = detail::firstMatching<R>(database, predicate)) return R::fromRow(*row);
  if (!record) return std::nullopt;
  R saved = *record;
  saved.save(database);
  return saved;
}

/// A record with an id is saved. Without one, it takes the id of the first row matching the
/// predicate and overwrites that row, or is inserted when no row (or no row with an id) matches.
template <IdentifiedRecord R>
R savedOrUpdated(db::Database& database, const R& record, const SqlPredicate& predicate) {
  R result = record;
  if (result.id) {
    result.save(database);
    return result;
  }
  const auto row = detail::firstMatching<R>(database, predicate);
  const std::optional<std::int64_t> existing = row ? R::fromRow(*row).id : std::nullopt;
  if (!existing) {
    result.insert(database);
    return result;
  }
  result.id = existing;
  result.save(database);
  return result;
}

}  // namespace tremoline::core::persistence
