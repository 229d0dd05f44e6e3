#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database_value.h"
#include "core/db/row.h"

struct sqlite3_stmt;

namespace tremoline::core::db {

namespace detail {
struct Connection;
}

/// A prepared statement. Made by Database::prepare (owned) or Database::cachedStatement (handed
/// back to the connection's cache, reset and unbound, when this object goes away).
///
/// Not thread-safe; use it on the thread that uses its database. It must not outlive the
/// Database object's close() in use (stepping a statement of a closed database throws).
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  /// The SQL text as prepared.
  std::string sql() const;
  /// The SQL text with the bound values filled in.
  std::string expandedSql() const;
  int parameterCount() const;
  /// True when the statement does not write (SELECT, most PRAGMAs).
  bool isReadOnly() const;

  /// Binds one value; `index` counts from 1 as in SQL.
  Statement& bind(int index, const DatabaseValue& value);
  /// Binds one value without copying its text or bytes: `value` must stay unchanged until the
  /// statement has run and its binding is replaced, cleared or the statement goes away.
  Statement& bindInPlace(int index, const DatabaseValue& value);
  /// Binds a text the same way, for a caller whose text is no DatabaseValue.
  Statement& bindTextInPlace(int index, std::string_view text);
  /// Binds a number or NULL as `bind` binds that DatabaseValue, without making one: for a caller
  /// that binds a row's many columns one at a time.
  Statement& bindInteger(int index, std::int64_t value);
  Statement& bindReal(int index, double value);
  Statement& bindNull(int index);
  /// Binds one named parameter (":id", "@id", "$id"; "id" matches any of them).
  Statement& bind(std::string_view name, const DatabaseValue& value);
  /// Resets and binds every parameter; the count must match the statement's.
  Statement& bind(const StatementArguments& arguments);
  /// The same without copying texts and bytes: `arguments` must outlive the statement's run and
  /// its bindings (as in Database::execute, which releases the statement before it returns).
  Statement& bindInPlace(const StatementArguments& arguments);
  /// Resets and binds the named parameters; each name must exist in the statement.
  Statement& bind(const NamedArguments& arguments);
  Statement& clearBindings();

  /// Runs to the next row; false when the statement is done.
  bool step();
  /// The current row (valid after step() returned true).
  Row row();
  int columnCount() const;
  std::string columnName(int index) const;
  /// The current row's column read in place, for a pass over many rows that needs a few columns
  /// of each and no Row: valid after step() returned true, the text only until the next step.
  DatabaseValue::Type columnType(int index) const;
  std::int64_t columnInteger(int index) const;
  std::string_view columnText(int index) const;
  /// The current row's column as `row` copies it.
  DatabaseValue columnValue(int index) const;
  /// Back to the start; bindings stay.
  void reset();

  /// These run the statement from its start with the current bindings.
  void execute();
  std::vector<Row> fetchAll();
  std::optional<Row> fetchOne();
  void forEach(const std::function<void(const Row&)>& body);
  /// First column of the first row; absent for no row or NULL.
  template <class T>
  std::optional<T> fetchValue() {
    auto first = fetchOne();
    if (!first || first->columnCount() == 0) return std::nullopt;
    return first->template get<T>(0);
  }

 private:
  friend class Database;
  Statement(std::shared_ptr<detail::Connection> connection, sqlite3_stmt* handle, bool cached);
  void release() noexcept;
  void requireUsable() const;
  // Resets a statement that ran and checks that it has parameter `index`.
  void readyToBind(int index);
  // `lifetime` is SQLite's destructor argument: SQLITE_TRANSIENT copies, SQLITE_STATIC does not.
  Statement& bindValue(int index, const DatabaseValue& value, void (*lifetime)(void*));
  Statement& bindEvery(const StatementArguments& arguments, void (*lifetime)(void*));

  std::shared_ptr<detail::Connection> connection_;
  sqlite3_stmt* handle_ = nullptr;
  bool cached_ = false;
  // Where a cached statement goes back (its text's list in the connection's cache), valid while
  // the cache's generation is the one it was taken in.
  std::vector<sqlite3_stmt*>* idle_ = nullptr;
  std::uint64_t idleGeneration_ = 0;
  bool needsReset_ = false;
  std::shared_ptr<const RowColumns> columns_;
};

}  // namespace tremoline::core::db
