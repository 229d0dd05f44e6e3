#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/db/configuration.h"
#include "core/db/database_error.h"
#include "core/db/database_value.h"
#include "core/db/row.h"
#include "core/db/statement.h"

struct sqlite3;

namespace tremoline::core {
class HasCancellation;
}

namespace tremoline::core::db {

namespace detail {
struct Connection;
}

/// How BEGIN takes its locks.
enum class TransactionKind { deferred, immediate, exclusive };

/// One column as PRAGMA table_info reports it.
struct ColumnInfo {
  int position = 0;
  std::string name;
  std::string declaredType;
  bool notNull = false;
  std::optional<std::string> defaultValue;  // SQL text of the default
  int primaryKeyPosition = 0;               // 0 when not part of the primary key

  friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

/// One SQLite connection. Not thread-safe: share it through a DatabaseQueue or DatabasePool.
///
/// Every failure throws DatabaseError with SQLite's code, the SQL and the file name.
class Database {
 public:
  /// Opens (or creates, as the configuration says) the file at `path`. A path that starts with
  /// "file:" is taken as an SQLite URI.
  explicit Database(const std::string& path, Configuration configuration = {});
  /// A private in-memory database.
  static Database inMemory(Configuration configuration = {});

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  /// Closes without reporting; call close() to learn of a failure.
  ~Database();

  /// Closes the connection. Statements still alive are finalised when they go away.
  void close();
  bool isOpen() const;

  /// The path given when opening (empty for in-memory).
  const std::string& path() const;
  const Configuration& configuration() const;
  /// True when SQLite opened the main database read-only.
  bool isReadOnly() const;

  /// A new prepared statement, owned by the caller.
  Statement prepare(std::string_view sql);
  /// A statement from this connection's cache, prepared on first use of its SQL text and handed
  /// back (reset, bindings cleared) when the returned object goes away. Asking again for SQL that
  /// is still in use prepares a second statement, so nested use is safe.
  Statement cachedStatement(std::string_view sql);
  /// Number of statements prepared for the cache so far.
  std::size_t cachePreparedCount() const;

  /// Runs SQL text that may hold several statements, without arguments.
  void execute(std::string_view sql);
  /// Runs one statement with arguments (through the statement cache).
  void execute(std::string_view sql, const StatementArguments& arguments);
  void execute(std::string_view sql, const NamedArguments& arguments);

  std::vector<Row> fetchAll(std::string_view sql, const StatementArguments& arguments = {});
  std::vector<Row> fetchAll(std::string_view sql, const NamedArguments& arguments);
  std::optional<Row> fetchOne(std::string_view sql, const StatementArguments& arguments = {});
  std::optional<Row> fetchOne(std::string_view sql, const NamedArguments& arguments);
  /// Calls `body` for each row, without keeping them all.
  void forEachRow(std::string_view sql, const StatementArguments& arguments,
                  const std::function<void(const Row&)>& body);
  /// First column of the first row; absent when there is no row or the value is NULL.
  template <class T>
  std::optional<T> fetchValue(std::string_view sql, const StatementArguments& arguments = {}) {
    auto first = fetchOne(sql, arguments);
    if (!first || first->columnCount() == 0) return std::nullopt;
    return first->template get<T>(0);
  }

  std::int64_t lastInsertedRowId() const;
  /// Rows changed by the last INSERT, UPDATE or DELETE.
  int changesCount() const;
  /// How many times rows written on this connection may have been undone: a rolled-back
  /// transaction (also one SQLite ended by itself), a savepoint rolled back, inserts taken back.
  /// While it stays the same, a row seen earlier is still there unless a statement deleted it.
  std::uint64_t undoCount() const;
  /// Counts one undo of a kind SQLite does not report (inserts deleted again).
  void noteUndo() noexcept;
  std::int64_t totalChangesCount() const;

  /// Whether a table or view of that name exists (main or temp schema; case-insensitive).
  bool hasTable(std::string_view name);
  /// Whether the table has the column (names compared case-insensitively). False for a missing table.
  bool hasColumn(std::string_view table, std::string_view column);
  /// The table's columns; a missing table throws DatabaseError.
  std::vector<ColumnInfo> columns(std::string_view table);
  /// Drops cached statements so the next use prepares against the current schema.
  void clearSchemaCache();

  bool isInsideTransaction() const;
  void beginTransaction(TransactionKind kind = TransactionKind::deferred);
  void commit();
  void rollback();

  /// Runs `body` in a transaction: committed when it returns, rolled back when it throws.
  template <class F>
  auto inTransaction(F&& body, TransactionKind kind = TransactionKind::deferred) -> std::invoke_result_t<F&, Database&>;
  /// Runs `body` in a savepoint (works inside a transaction and nests): released when it returns,
  /// rolled back when it throws, so a failed body leaves nothing behind.
  template <class F>
  auto inSavepoint(F&& body) -> std::invoke_result_t<F&, Database&>;

  /// A unique savepoint name for this connection.
  std::string makeSavepointName();

  /// Copies the whole database, consistently, into a new file at `destinationPath` (replacing
  /// what is there) with SQLite's online backup.
  void backup(const std::string& destinationPath);
  /// Copies the whole database into `destination`, replacing its content.
  void backup(Database& destination);

  /// Empties the database (schema and data); the file stays.
  void erase();

  std::string journalMode();
  /// Switches the journal to WAL; throws when SQLite keeps another mode.
  void enableWriteAheadLog();
  /// SQLITE_FCNTL_PERSIST_WAL: keep the -wal file after the last connection closes.
  void setPersistentWriteAheadLog(bool persistent);
  bool isPersistentWriteAheadLog();
  void setBusyTimeout(std::chrono::milliseconds timeout);
  void setForeignKeysEnabled(bool enabled);
  bool foreignKeysEnabled();
  /// Makes a running statement fail with SQLITE_INTERRUPT; safe from another thread.
  void interrupt();
  /// From now on every statement of this connection, one started later too, fails with
  /// SQLITE_INTERRUPT within microseconds once `stop` reports a stop; null ends that. Returns the
  /// one it replaces. `stop` is asked on the thread that steps the statement.
  const HasCancellation* interruptWhen(const HasCancellation* stop);

  /// The raw handle, for the rare call this class does not wrap.
  sqlite3* handle() const;

 private:
  friend class Savepoint;
  Database() = default;
  void open(const std::string& path, const std::string& openName, int flags);
  detail::Connection& connection() const;

  std::shared_ptr<detail::Connection> connection_;
};

/// For tests: asked before each statement is prepared on a database open for writing; once it answers
/// true for a database, that database cannot grow any more (its page limit becomes its size), as
/// when the disk holding it is full, and SQLite itself fails what needs room. Empty to stop.
void setFillForTesting(std::function<bool(const std::string& path, std::string_view sql)> fill);

/// Guard of a transaction: rolls back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Database& database, TransactionKind kind = TransactionKind::deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  void rollback();
  bool isActive() const { return active_; }

 private:
  Database& database_;
  bool active_ = true;
};

/// Guard of a savepoint: rolls back to it (and releases it) on destruction unless released.
class Savepoint {
 public:
  /// An empty name picks one by nesting depth, so that the few statements a depth needs are
  /// prepared once per connection rather than once per savepoint.
  explicit Savepoint(Database& database, std::string name = {});
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;

  /// Keeps the work (it becomes part of the enclosing transaction, or is committed at the top).
  void release();
  /// Undoes the work since the savepoint and ends it.
  void rollback();
  const std::string& name() const { return name_; }
  bool isActive() const { return active_; }

 private:
  void end();

  Database& database_;
  std::string name_;
  bool byDepth_ = false;
  bool active_ = true;
};

/// Quotes an SQL identifier ("my ""table""").
std::string quoteIdentifier(std::string_view name);

template <class F>
auto Database::inTransaction(F&& body, TransactionKind kind) -> std::invoke_result_t<F&, Database&> {
  Transaction transaction(*this, kind);
  if constexpr (std::is_void_v<std::invoke_result_t<F&, Database&>>) {
    body(*this);
    transaction.commit();
  } else {
    auto result = body(*this);
    transaction.commit();
    return result;
  }
}

template <class F>
auto Database::inSavepoint(F&& body) -> std::invoke_result_t<F&, Database&> {
  Savepoint savepoint(*this);
  if constexpr (std::is_void_v<std::invoke_result_t<F&, Database&>>) {
    body(*this);
    savepoint.release();
  } else {
    auto result = body(*this);
    savepoint.release();
    return result;
  }
}

}  // namespace tremoline::core::db
