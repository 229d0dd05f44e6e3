/*
 * Runs SQL over one SQLite connection, whose state sits in a detail::Connection that is also
 * passed to the statements made from it. Opening sets the hooks, reads the schema and runs the
 * configured steps. Calls that take arguments go through cachedStatement, which reuses compiled
 * statements from idle lists; execute with text alone compiles each statement afresh. Transaction
 * and Savepoint are scope guards that undo their work unless it was committed or released. The
 * handle is opened without SQLite's own mutex, so two threads must not use one connection at the
 * same time.
 */
#include "core/db/database.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/db/detail/connection.h"
#include "core/util/cancellation.h"

namespace tremoline::core::db {

namespace detail {

Connection::~Connection() {
  try {
    close();
  } catch (const DatabaseError&) {
    // Only a misuse can make close_v2 fail; a destructor cannot report it.
  }
}

// A statement in use keeps a pointer to its idle list together with the generation it was taken
// in. Clearing the map destroys those lists, and the raised generation marks such pointers as
// stale.
void Connection::finalizeIdleStatements() {
  std::lock_guard lock(cacheMutex);
  for (auto& [sql, statements] : idleStatements) {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  }
  idleStatements.clear();
  ++idleGeneration;
  cachedColumns.clear();
}

void Connection::close() {
  if (!handle) return;
  finalizeIdleStatements();
  sqlite3* closing = handle;
  // Cleared before the result is known: the connection counts as closed even if close_v2 fails,
  // and a second close does nothing.
  handle = nullptr;
  // close_v2 defers the real close until outstanding statements are finalised, so a statement
  // object that outlives its database does not touch freed memory.
  const int code = sqlite3_close_v2(closing);
  if (code != SQLITE_OK) {
    throw DatabaseError(code, sqlite3_errstr(code), {}, path);
  }
}

// sqlite3_errmsg describes the latest call on the handle, so this must run before any other SQLite
// call replaces the message. Without a handle only the general text for the code is left.
void Connection::fail(int code, const std::string& sql) const {
  if (!handle) throw DatabaseError(code, sqlite3_errstr(code), sql, path);
  throw DatabaseError(code, sqlite3_errmsg(handle), sql, path, sqlite3_extended_errcode(handle));
}

void Connection::requireOpen(const std::string& sql) const {
  if (!handle) throw DatabaseError(ResultCode::misuse, "the database is closed", sql, path);
}

}  // namespace detail

namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to; the counts are
// never read here, and every thread that reads or writes a database would queue on that mutex.
// Only possible before SQLite's first use; should something have used it already, it stays as is.
void configureLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// SQLite calls this for whole transactions, including those it rolls back on its own after an
// error, but not for ROLLBACK TO; savepoints report through noteUndo instead.
void countRollback(void* connection) { ++static_cast<detail::Connection*>(connection)->undoCount; }

// Folds ASCII letters only, whatever the locale, as SQLite does when it compares identifiers; the
// bytes of other UTF-8 characters stay as they are.
std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// Escapes what would end or alter the path part of a URI, so "a?b%.db" becomes "a%3Fb%25.db".
// Slashes stay, as they separate folders.
std::string uriEscaped(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string result;
  for (const char c : path) {
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative there
    // and count as a control character.
    if (c == '%' || c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x20) {
      const auto byte = static_cast<unsigned char>(c);
      result += '%';
      // For '?' (0x3F) the high half gives 3 and the low half 15, which is written as "3F".
      result += hex[byte >> 4];
      result += hex[byte & 0x0f];
    } else {
      result += c;
    }
  }
  return result;
}

int traceCallback(unsigned type, void* context, void* statementPointer, void* textPointer) {
  if (type != SQLITE_TRACE_STMT) return 0;
  auto* connection = static_cast<detail::Connection*>(context);
  auto* statement = static_cast<sqlite3_stmt*>(statementPointer);
  const char* text = static_cast<const char*>(textPointer);
  std::string sql;
  if (text && text[0] == '-' && text[1] == '-') {
    sql = text;  // a trigger's comment line
  } else if (connection->configuration.publicStatementArguments) {
    if (char* expanded = sqlite3_expanded_sql(statement)) {
      sql = expanded;
      sqlite3_free(expanded);
    }
  } else {
    // This text keeps its placeholders, so bound values do not reach the trace.
    sql = sqlite3_sql(statement);
  }
  // The callback is called from inside SQLite: an exception must not cross it.
  try {
    connection->configuration.trace(sql);
  } catch (...) {
  }
  return 0;
}

std::mutex fillMutex;
std::function<bool(const std::string&, std::string_view)> fillHook;
std::atomic<bool> fillHookSet{false};

// The test's fill: the database keeps the pages it has and gets no more.
void fillIfAsked(detail::Connection& c, std::string_view sql) {
  // The relaxed flag spares ordinary statements the mutex. A read-only connection is passed over
  // because it cannot grow the file anyway.
  if (!fillHookSet.load(std::memory_order_relaxed) || !c.handle || c.configuration.readOnly()) return;
  std::function<bool(const std::string&, std::string_view)> hook;
  {
    // The hook is copied under the lock and called outside it, so a hook that calls
    // setFillForTesting does not block on fillMutex.
    std::lock_guard lock(fillMutex);
    hook = fillHook;
  }
  if (!hook || !hook(c.path, sql)) return;
  sqlite3_stmt* count = nullptr;
  // Goes to SQLite directly, because prepare() calls this function and would recurse.
  if (sqlite3_prepare_v2(c.handle, "PRAGMA page_count", -1, &count, nullptr) != SQLITE_OK) return;
  const auto pages = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
  sqlite3_finalize(count);
  if (pages <= 0) return;
  // With 12 pages in the file the limit becomes 12, and a write that needs a thirteenth fails with
  // SQLITE_FULL. Free pages inside the file can still be used.
  const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages);
  sqlite3_exec(c.handle, limit.c_str(), nullptr, nullptr, nullptr);
}

const char* beginSql(TransactionKind kind) {
  switch (kind) {
    case TransactionKind::immediate:
      return "BEGIN IMMEDIATE TRANSACTION";
    case TransactionKind::exclusive:
      return "BEGIN EXCLUSIVE TRANSACTION";
    case TransactionKind::deferred:
      break;
  }
  return "BEGIN DEFERRED TRANSACTION";
}

}  // namespace

void setFillForTesting(std::function<bool(const std::string& path, std::string_view sql)> fill) {
  std::lock_guard lock(fillMutex);
  // The flag is read from the function before the move below, which leaves fill in an unspecified
  // state. An empty function switches the hook off.
  fillHookSet = static_cast<bool>(fill);
  fillHook = std::move(fill);
}

// Doubles each inner quote, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

Database::Database(const std::string& path, Configuration configuration) {
  connection_ = std::make_shared<detail::Connection>();
  connection_->path = path;
  connection_->configuration = std::move(configuration);
  const Configuration& config = connection_->configuration;

  // SQLITE_OPEN_URI lets a path that starts with "file:" carry parameters; other paths are taken
  // literally.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (config.readOnly()) {
    flags |= SQLITE_OPEN_READONLY;
  } else if (config.openMode == OpenMode::readWrite) {
    flags |= SQLITE_OPEN_READWRITE;
  } else {
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  }
  std::string openName = path;
  if (config.immutable) {
    const bool isUri = path.rfind("file:", 0) == 0;
    openName = isUri ? path : "file:" + uriEscaped(path);
    // The escaping above leaves no bare '?' in a plain path, so one found here starts the caller's
    // own parameters. "/d/a.db" becomes "file:/d/a.db?immutable=1&mode=ro", while
    // "file:/d/a.db?cache=private" gets "&immutable=1&mode=ro" added.
    openName += openName.find('?') == std::string::npos ? "?" : "&";
    openName += "immutable=1&mode=ro";
  }
  open(path, openName, flags);
}

Database Database::inMemory(Configuration configuration) {
  Database database;
  database.connection_ = std::make_shared<detail::Connection>();
  // A new memory database is empty, so read-only settings are overruled. Otherwise readOnly()
  // would be true and open() would skip the foreign key setting.
  if (configuration.openMode == OpenMode::readOnly) configuration.openMode = OpenMode::readWriteCreate;
  configuration.immutable = false;
  database.connection_->configuration = std::move(configuration);
  database.open({}, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  return database;
}

void Database::open(const std::string& path, const std::string& openName, int flags) {
  detail::Connection& c = *connection_;
  // Has to precede sqlite3_open_v2, which initialises the library; after that sqlite3_config is
  // refused.
  configureLibraryOnce();
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(openName.c_str(), &handle, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. It holds the message, which is
    // copied before the handle is closed; a null handle means memory ran out, and closing null
    // does nothing.
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    const int extended = handle ? sqlite3_extended_errcode(handle) : code;
    sqlite3_close_v2(handle);
    throw DatabaseError(code, "cannot open the database: " + message, {}, path, extended);
  }
  c.handle = handle;
  try {
    sqlite3_extended_result_codes(handle, 1);
    // The callback receives the Connection and not this Database, because the heap object keeps
    // its address when a Database is moved.
    sqlite3_rollback_hook(handle, countRollback, connection_.get());
    c.check(sqlite3_busy_timeout(handle, static_cast<int>(c.configuration.busyTimeout.count())), {});
    if (c.configuration.trace) {
      c.check(sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceCallback, connection_.get()), {});
    }
    // SQLite opens lazily: read the schema now so that a file that is no database (or cannot be
    // read) fails here, naming the file, and not at some later query.
    execute("SELECT count(*) FROM sqlite_master");
    if (!c.configuration.readOnly()) setForeignKeysEnabled(c.configuration.foreignKeysEnabled);
    // The handle is already stored in the connection, so a step can run statements through this
    // Database like any other caller.
    for (const auto& step : c.configuration.prepareDatabase) step(*this);
  } catch (...) {
    // Steps may have left statements in the cache; they are finalised first so that the close is
    // not deferred. The null handle then keeps the Connection destructor from closing it a second
    // time.
    c.finalizeIdleStatements();
    sqlite3_close_v2(c.handle);
    c.handle = nullptr;
    throw;
  }
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    if (connection_) {
      try {
        connection_->close();
      } catch (const DatabaseError&) {
        // Moving over an open database is a close without a report, like the destructor.
      }
    }
    connection_ = std::move(other.connection_);
  }
  return *this;
}

Database::~Database() {
  if (!connection_) return;
  try {
    connection_->close();
  } catch (const DatabaseError&) {
    // A destructor cannot report; callers who care call close() first.
  }
}

// Turns use of a moved-from object into a misuse error. Methods that must also work on such an
// object, like isOpen, close and undoCount, test connection_ themselves.
detail::Connection& Database::connection() const {
  if (!connection_) throw DatabaseError(ResultCode::misuse, "the database was moved from");
  return *connection_;
}

void Database::close() {
  if (connection_) connection_->close();
}

bool Database::isOpen() const { return connection_ && connection_->isOpen(); }

const std::string& Database::path() const { return connection().path; }

const Configuration& Database::configuration() const { return connection().configuration; }

bool Database::isReadOnly() const {
  const detail::Connection& c = connection();
  c.requireOpen({});
  // Asks SQLite rather than the configuration, since a write-protected file opened for reading and
  // writing may end up read-only.
  return sqlite3_db_readonly(c.handle, "main") == 1;
}

sqlite3* Database::handle() const { return connection().handle; }

Statement Database::prepare(std::string_view sql) {
  detail::Connection& c = connection();
  // The view need not end in a NUL, which SQLite wants; counting that NUL in the length below
  // saves SQLite a copy of its own.
  const std::string text(sql);
  c.requireOpen(text);
  fillIfAsked(c, sql);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int code = sqlite3_prepare_v2(c.handle, text.c_str(), static_cast<int>(text.size() + 1), &statement, &tail);
  if (code != SQLITE_OK) c.fail(code, text);
  // Blank text or a lone comment compiles without error but yields no statement.
  if (!statement) throw DatabaseError(ResultCode::misuse, "no statement in the SQL text", text, c.path);
  // "SELECT 1; -- done" is accepted, while "SELECT 1; SELECT 2" is refused and both compiled
  // statements are finalised.
  if (tail && *tail) {
    // Anything but blanks and comments after the first statement would be silently ignored.
    sqlite3_stmt* extra = nullptr;
    sqlite3_prepare_v2(c.handle, tail, -1, &extra, nullptr);
    if (extra) {
      sqlite3_finalize(extra);
      sqlite3_finalize(statement);
      throw DatabaseError(ResultCode::misuse, "more than one statement in the SQL text", text, c.path);
    }
  }
  return Statement(connection_, statement, false);
}

Statement Database::cachedStatement(std::string_view sql) {
  detail::Connection& c = connection();
  if (!c.isOpen()) c.requireOpen(std::string(sql));
  fillIfAsked(c, sql);
  {
    std::lock_guard lock(c.cacheMutex);
    auto found = c.idleStatements.find(sql);
    if (found == c.idleStatements.end()) {
      // The text may be stored under a shorter key: "SELECT 1; " with its trailing blank is filed
      // as "SELECT 1;", and cacheKeys leads from the one to the other.
      if (const auto key = c.cacheKeys.find(sql); key != c.cacheKeys.end()) found = c.idleStatements.find(key->second);
    }
    if (found != c.idleStatements.end() && !found->second.empty()) {
      sqlite3_stmt* statement = found->second.back();
      // The handle leaves the list while in use, so running the same SQL inside its own row loop
      // gets a different statement instead of resetting the outer one.
      found->second.pop_back();
      Statement taken(connection_, statement, true);
      taken.idle_ = &found->second;
      // Pairs the list pointer with the present generation, so that a later finalizeIdleStatements
      // can be told from the two numbers differing.
      taken.idleGeneration_ = c.idleGeneration;
      return taken;
    }
  }
  Statement statement = prepare(sql);
  statement.cached_ = true;
  std::lock_guard lock(c.cacheMutex);
  // Counts cache misses only; a statement taken from an idle list returns earlier.
  ++c.preparedCount;
  // SQLite's copy of the text ends where the statement ends. The view points into memory owned by
  // the statement, so the maps below store strings of their own.
  const std::string_view key = sqlite3_sql(statement.handle_);
  if (key != sql && !c.cacheKeys.contains(sql)) c.cacheKeys.emplace(std::string(sql), std::string(key));
  // Its list is made now, so that handing it back finds it without looking the text up again.
  auto list = c.idleStatements.find(key);
  if (list == c.idleStatements.end())
    list = c.idleStatements.emplace(std::string(key), std::vector<sqlite3_stmt*>()).first;
  statement.idle_ = &list->second;
  statement.idleGeneration_ = c.idleGeneration;
  return statement;
}

std::size_t Database::cachePreparedCount() const {
  detail::Connection& c = connection();
  std::lock_guard lock(c.cacheMutex);
  return c.preparedCount;
}

void Database::execute(std::string_view sql) {
  detail::Connection& c = connection();
  const std::string text(sql);
  c.requireOpen(text);
  fillIfAsked(c, sql);
  const char* cursor = text.c_str();
  // Each statement is compiled only after the one before it has run, so a script can create a
  // table and then fill it. If one fails, the effects of earlier ones stay unless a transaction
  // surrounds the call.
  while (cursor && *cursor) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(c.handle, cursor, -1, &statement, &tail);
    if (code != SQLITE_OK) c.fail(code, cursor);
    if (!statement) break;  // only blanks or comments left
    Statement owned(connection_, statement, false);
    owned.execute();
    cursor = tail;
  }
}

void Database::execute(std::string_view sql, const StatementArguments& arguments) {
  Statement statement = cachedStatement(sql);
  // The arguments outlive the statement, which is released before this returns.
  statement.bindInPlace(arguments);
  statement.execute();
}

void Database::execute(std::string_view sql, const NamedArguments& arguments) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  statement.execute();
}

std::vector<Row> Database::fetchAll(std::string_view sql, const StatementArguments& arguments) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  return statement.fetchAll();
}

std::vector<Row> Database::fetchAll(std::string_view sql, const NamedArguments& arguments) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  return statement.fetchAll();
}

std::optional<Row> Database::fetchOne(std::string_view sql, const StatementArguments& arguments) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  return statement.fetchOne();
}

std::optional<Row> Database::fetchOne(std::string_view sql, const NamedArguments& arguments) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  return statement.fetchOne();
}

void Database::forEachRow(std::string_view sql, const StatementArguments& arguments,
                          const std::function<void(const Row&)>& body) {
  Statement statement = cachedStatement(sql);
  statement.bind(arguments);
  statement.forEach(body);
}

std::int64_t Database::lastInsertedRowId() const {
  const detail::Connection& c = connection();
  c.requireOpen({});
  return sqlite3_last_insert_rowid(c.handle);
}

std::uint64_t Database::undoCount() const { return connection_ ? connection_->undoCount : 0; }

// Savepoint calls this because SQLite's rollback hook is silent for ROLLBACK TO; undoCount thus
// covers both kinds of undo.
void Database::noteUndo() noexcept {
  if (connection_) ++connection_->undoCount;
}

int Database::changesCount() const {
  const detail::Connection& c = connection();
  c.requireOpen({});
  return sqlite3_changes(c.handle);
}

std::int64_t Database::totalChangesCount() const {
  const detail::Connection& c = connection();
  c.requireOpen({});
  return sqlite3_total_changes64(c.handle);
}

// Both ?1 share the one bound value. Views count as tables here, temporary ones are found through
// their own schema table, and attached databases are not searched.
bool Database::hasTable(std::string_view name) {
  return fetchOne(
             "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE "
             "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE",
             {std::string(name)})
      .has_value();
}

bool Database::hasColumn(std::string_view table, std::string_view column) {
  // The table name is bound, never spliced into the SQL.
  const std::string wanted = lowered(column);
  bool found = false;
  // An unknown table yields no rows, so the answer is false and not an error.
  forEachRow("SELECT name FROM pragma_table_info(?)", {std::string(table)}, [&](const Row& row) {
    if (lowered(row.get<std::string>(0).value_or("")) == wanted) found = true;
  });
  return found;
}

std::vector<ColumnInfo> Database::columns(std::string_view table) {
  if (!hasTable(table)) {
    throw DatabaseError(ResultCode::error, "no such table: " + std::string(table), {}, connection().path);
  }
  std::vector<ColumnInfo> result;
  forEachRow("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid",
             {std::string(table)}, [&](const Row& row) {
               ColumnInfo info;
               info.position = row.get<int>(0, 0);
               info.name = row.get<std::string>(1, "");
               info.declaredType = row.get<std::string>(2, "");
               info.notNull = row.get<bool>(3, false);
               // Stays empty when the column has no DEFAULT clause; otherwise it is the SQL text
               // of the default, so a string keeps its quotes.
               info.defaultValue = row.get<std::string>(4);
               // 0 means outside the key, otherwise the place in it counted from 1: PRIMARY KEY
               // (b, a) gives b 1 and a 2.
               info.primaryKeyPosition = row.get<int>(5, 0);
               result.push_back(std::move(info));
             });
  return result;
}

void Database::clearSchemaCache() { connection().finalizeIdleStatements(); }

bool Database::isInsideTransaction() const {
  const detail::Connection& c = connection();
  c.requireOpen({});
  // Autocommit is also off after a SAVEPOINT without BEGIN, so an outermost savepoint counts as a
  // transaction.
  return sqlite3_get_autocommit(c.handle) == 0;
}

void Database::beginTransaction(TransactionKind kind) { cachedStatement(beginSql(kind)).execute(); }

void Database::commit() { cachedStatement("COMMIT TRANSACTION").execute(); }

void Database::rollback() { cachedStatement("ROLLBACK TRANSACTION").execute(); }

std::string Database::makeSavepointName() {
  return "tremoline_savepoint_" + std::to_string(++connection().savepointCounter);
}

void Database::backup(const std::string& destinationPath) {
  Configuration configuration;
  configuration.openMode = OpenMode::readWriteCreate;
  configuration.foreignKeysEnabled = false;
  configuration.busyTimeout = this->configuration().busyTimeout;
  Database destination(destinationPath, configuration);
  backup(destination);
  // Closed explicitly so that an error reaches the caller; the destructor would swallow it.
  destination.close();
}

void Database::backup(Database& destination) {
  detail::Connection& source = connection();
  detail::Connection& target = destination.connection();
  source.requireOpen({});
  target.requireOpen({});
  sqlite3_backup* backup = sqlite3_backup_init(target.handle, "main", source.handle, "main");
  // sqlite3_backup_init leaves its error on the destination's handle, not on the source's.
  if (!backup) target.fail(sqlite3_errcode(target.handle), "backup to " + target.path);
  const auto deadline = std::chrono::steady_clock::now() + source.configuration.busyTimeout;
  int code = SQLITE_OK;
  for (;;) {
    // -1 copies all remaining pages in one step, so the loop repeats only to wait for locks, every
    // 10 ms until the source's configured busy timeout has passed.
    code = sqlite3_backup_step(backup, -1);
    if (code == SQLITE_DONE) break;
    if ((code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_OK) &&
        std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    break;
  }
  // Needed after a failed step too, as it frees the backup object and ends its hold on both
  // databases. Its result can be OK after a lock error, so the step's code is judged first.
  const int finish = sqlite3_backup_finish(backup);
  if (code != SQLITE_DONE) {
    throw DatabaseError(code, "backup to \"" + target.path + "\" failed: " + sqlite3_errstr(code), {}, source.path);
  }
  if (finish != SQLITE_OK) target.fail(finish, "backup to " + target.path);
  destination.clearSchemaCache();
}

void Database::erase() {
  detail::Connection& c = connection();
  c.requireOpen({});
  clearSchemaCache();
  // While this flag is set, VACUUM rebuilds the database as an empty one. VACUUM fails inside an
  // open transaction, so erase must be called outside one.
  c.check(sqlite3_db_config(c.handle, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr), "reset database");
  try {
    execute("VACUUM");
  } catch (...) {
    // The flag must not stay on after a failure. The result is ignored here so that the VACUUM
    // error is the one that travels on.
    sqlite3_db_config(c.handle, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    throw;
  }
  c.check(sqlite3_db_config(c.handle, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr), "reset database");
}

std::string Database::journalMode() { return fetchValue<std::string>("PRAGMA journal_mode").value_or(""); }

void Database::enableWriteAheadLog() {
  const std::string mode = lowered(fetchValue<std::string>("PRAGMA journal_mode = WAL").value_or(""));
  // SQLite reports the mode in effect instead of failing: a memory database answers "memory" and
  // ends up here.
  if (mode != "wal") {
    throw DatabaseError(ResultCode::error, "could not switch the journal to WAL (it stays \"" + mode + "\")",
                        "PRAGMA journal_mode = WAL", connection().path);
  }
}

void Database::setPersistentWriteAheadLog(bool persistent) {
  detail::Connection& c = connection();
  c.requireOpen({});
  int value = persistent ? 1 : 0;
  const int code = sqlite3_file_control(c.handle, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
  if (code != SQLITE_OK) {
    throw DatabaseError(code, std::string("cannot set the persistent WAL mode: ") + sqlite3_errstr(code), {}, c.path);
  }
}

bool Database::isPersistentWriteAheadLog() {
  detail::Connection& c = connection();
  c.requireOpen({});
  // A negative value only asks; SQLite replaces it with 0 or 1. Starting from 0 would switch the
  // mode off.
  int value = -1;
  const int code = sqlite3_file_control(c.handle, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
  if (code != SQLITE_OK) {
    throw DatabaseError(code, std::string("cannot read the persistent WAL mode: ") + sqlite3_errstr(code), {}, c.path);
  }
  return value == 1;
}

// Changes the open handle only. configuration().busyTimeout, which backup uses for its deadline,
// keeps the value given at opening.
void Database::setBusyTimeout(std::chrono::milliseconds timeout) {
  detail::Connection& c = connection();
  c.requireOpen({});
  c.check(sqlite3_busy_timeout(c.handle, static_cast<int>(timeout.count())), {});
}

void Database::setForeignKeysEnabled(bool enabled) {
  execute(enabled ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

bool Database::foreignKeysEnabled() { return fetchValue<bool>("PRAGMA foreign_keys").value_or(false); }

// May be called from another thread to end a running statement with SQLITE_INTERRUPT, but the
// connection must not be closed meanwhile: the handle is read without a lock.
void Database::interrupt() {
  if (connection_ && connection_->handle) sqlite3_interrupt(connection_->handle);
}

namespace {

// How many virtual machine steps a statement takes between two questions: a few microseconds.
constexpr int kStepsBetweenStopQuestions = 1000;

int askedToStop(void* stop) { return static_cast<const HasCancellation*>(stop)->isCancelled() ? 1 : 0; }

}  // namespace

// Returns the stop that was set before, so a caller can put it back and nest its own inside.
// SQLite keeps the bare pointer, so stop must live until it is replaced; null removes the handler.
const HasCancellation* Database::interruptWhen(const HasCancellation* stop) {
  detail::Connection& c = connection();
  c.requireOpen({});
  const HasCancellation* previous = c.interruption;
  if (stop != previous) {
    // SQLite keeps one progress handler per connection: it asks the current stop only.
    sqlite3_progress_handler(c.handle, stop ? kStepsBetweenStopQuestions : 0, stop ? askedToStop : nullptr,
                             const_cast<HasCancellation*>(stop));
    c.interruption = stop;
  }
  return previous;
}

Transaction::Transaction(Database& database, TransactionKind kind) : database_(database) {
  // If BEGIN throws, the guard was never constructed and its destructor does not run, so nothing
  // is rolled back.
  database_.beginTransaction(kind);
}

Transaction::~Transaction() {
  if (!active_) return;
  try {
    // SQLite may have rolled back on its own (SQLITE_FULL, SQLITE_IOERR ...); then there is nothing to undo.
    if (database_.isOpen() && database_.isInsideTransaction()) database_.rollback();
  } catch (const DatabaseError&) {
    // A destructor cannot report; the connection stays as SQLite left it.
  }
}

void Transaction::commit() {
  if (!active_) throw DatabaseError(ResultCode::misuse, "the transaction has already ended");
  active_ = false;
  database_.commit();
}

void Transaction::rollback() {
  if (!active_) throw DatabaseError(ResultCode::misuse, "the transaction has already ended");
  active_ = false;
  // After SQLite has rolled back on its own, another ROLLBACK would fail for want of a
  // transaction.
  if (database_.isInsideTransaction()) database_.rollback();
}

Savepoint::Savepoint(Database& database, std::string name) : database_(database), byDepth_(name.empty()) {
  if (byDepth_) {
    // Guards end in the reverse order of their creation, so the newest savepoint of a name is
    // always this guard's own.
    detail::Connection& c = database.connection();
    // With one guard open the next is number 2; once that ends, 2 is used again. The SQL texts
    // therefore repeat and are found in the statement cache.
    name_ = "tremoline_savepoint_" + std::to_string(c.openSavepoints + 1);
    // The empty StatementArguments select the overload that goes through cachedStatement.
    database_.execute("SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
    // Raised only after SAVEPOINT succeeded: when it throws, no destructor runs to lower the count
    // again.
    ++c.openSavepoints;
  } else {
    name_ = std::move(name);
    database_.execute("SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
  }
}

void Savepoint::end() {
  active_ = false;
  // Only numbered guards were counted, so a guard with a name of its own leaves the count alone.
  if (byDepth_ && database_.connection_ && database_.connection_->openSavepoints > 0)
    --database_.connection_->openSavepoints;
}

Savepoint::~Savepoint() {
  if (!active_) return;
  end();
  // Noted even when the SQL below is skipped because SQLite already rolled back, since the
  // savepoint's work is lost in both cases.
  database_.noteUndo();
  try {
    if (database_.isOpen() && database_.isInsideTransaction()) {
      // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it and,
      // for an outermost savepoint, ends the transaction it started.
      database_.execute("ROLLBACK TRANSACTION TO SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
      database_.execute("RELEASE SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
    }
  } catch (const DatabaseError&) {
    // A destructor cannot report; the savepoint is gone when SQLite rolled back on its own.
  }
}

void Savepoint::release() {
  if (!active_) throw DatabaseError(ResultCode::misuse, "savepoint \"" + name_ + "\" has already ended");
  end();
  // Inside a transaction or another savepoint the changes still depend on the outer one; releasing
  // an outermost savepoint commits them.
  database_.execute("RELEASE SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
}

void Savepoint::rollback() {
  if (!active_) throw DatabaseError(ResultCode::misuse, "savepoint \"" + name_ + "\" has already ended");
  end();
  database_.noteUndo();
  // The same two steps as in the destructor, but here an error reaches the caller.
  database_.execute("ROLLBACK TRANSACTION TO SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
  database_.execute("RELEASE SAVEPOINT " + quoteIdentifier(name_), StatementArguments{});
}

}  // namespace tremoline::core::db
