/*
 * Runs one prepared SQLite statement: arguments are bound, step() moves from row to row, and the
 * current row is read whole or column by column. The fetching methods are loops over step() that
 * reset first, so each starts a new run with the arguments still bound. A flag set when a run ends
 * makes the next bind reset the handle before SQLite sees it. The handle belongs to one object at
 * a time; a cached one goes back to its connection's idle list when released, and others are
 * finalised. The idle lists and the cached column names belong to the connection and are touched
 * under its cache mutex.
 */
#include "core/db/statement.h"

#include "core/db/database_error.h"
#include "core/db/detail/connection.h"

namespace tremoline::core::db {

namespace {

// Prepared statements a connection keeps per SQL text; more than this are finalised on return.
constexpr std::size_t maximumIdlePerSql = 4;

}  // namespace

Statement::Statement(std::shared_ptr<detail::Connection> connection, sqlite3_stmt* handle, bool cached)
    : connection_(std::move(connection)), handle_(handle), cached_(cached) {}

// The source is left with a null handle, so its destructor gives nothing back and the handle is
// released once.
Statement::Statement(Statement&& other) noexcept
    : connection_(std::move(other.connection_)),
      handle_(std::exchange(other.handle_, nullptr)),
      cached_(other.cached_),
      idle_(std::exchange(other.idle_, nullptr)),
      idleGeneration_(other.idleGeneration_),
      needsReset_(other.needsReset_),
      columns_(std::move(other.columns_)) {}

// The handle held so far is released before the new one is taken, or it would leak. Without the
// self check, release() would give away the very handle to be kept.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    connection_ = std::move(other.connection_);
    handle_ = std::exchange(other.handle_, nullptr);
    cached_ = other.cached_;
    idle_ = std::exchange(other.idle_, nullptr);
    idleGeneration_ = other.idleGeneration_;
    needsReset_ = other.needsReset_;
    columns_ = std::move(other.columns_);
  }
  return *this;
}

Statement::~Statement() { release(); }

// The handle is taken out of the object first, so a second call does nothing.
void Statement::release() noexcept {
  if (!handle_) return;
  sqlite3_stmt* handle = std::exchange(handle_, nullptr);
  if (cached_ && connection_ && connection_->isOpen()) {
    // Done before the handle is put in the list, where another user may pick it up: the reset ends
    // a run left open, and clearing drops old arguments, including pointers to memory bound in
    // place.
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
    std::lock_guard lock(connection_->cacheMutex);
    std::vector<sqlite3_stmt*>* list = std::exchange(idle_, nullptr);
    // The remembered list saves a lookup by SQL text. It is used only while the connection's
    // generation is the one noted with it; otherwise the list is found again, or made, by text.
    if (!list || idleGeneration_ != connection_->idleGeneration) {
      const std::string_view text = sqlite3_sql(handle);
      auto found = connection_->idleStatements.find(text);
      if (found == connection_->idleStatements.end())
        found = connection_->idleStatements.emplace(std::string(text), std::vector<sqlite3_stmt*>()).first;
      list = &found->second;
    }
    auto& idle = *list;
    // With four handles already idle for this text, a fifth is not kept but finalised below, after
    // the lock is gone.
    if (idle.size() < maximumIdlePerSql) {
      idle.push_back(handle);
      return;
    }
    // The names are filed under the handle's address, which SQLite may give to a later statement
    // once this one is finalised.
    connection_->cachedColumns.erase(handle);
  }
  sqlite3_finalize(handle);
}

// The handle is checked first: a statement that was moved from has no connection to ask.
void Statement::requireUsable() const {
  if (!handle_) throw DatabaseError(ResultCode::misuse, "statement was moved from");
  connection_->requireOpen(handle_);
}

std::string Statement::sql() const { return handle_ ? sqlite3_sql(handle_) : std::string(); }

std::string Statement::expandedSql() const {
  if (!handle_) return {};
  char* expanded = sqlite3_expanded_sql(handle_);
  // SQLite gives null when memory runs out or the expanded text would exceed its length limit; the
  // text with its placeholders then serves instead.
  if (!expanded) return sql();
  std::string text(expanded);
  sqlite3_free(expanded);
  return text;
}

int Statement::parameterCount() const { return handle_ ? sqlite3_bind_parameter_count(handle_) : 0; }

bool Statement::isReadOnly() const { return handle_ && sqlite3_stmt_readonly(handle_) != 0; }

// SQLite makes its own copy of a text or blob, so the value may go away right after the call.
Statement& Statement::bind(int index, const DatabaseValue& value) { return bindValue(index, value, SQLITE_TRANSIENT); }

// Nothing is copied: a text or blob must stay alive and unchanged until its parameter is bound
// again or cleared, or the statement is released.
Statement& Statement::bindInPlace(int index, const DatabaseValue& value) {
  return bindValue(index, value, SQLITE_STATIC);
}

// SQLite refuses to bind to a statement that was stepped and not reset, so a finished run is reset
// here; the other bindings survive that. Positions start at 1: with two parameters, 0 and 3 both
// throw.
void Statement::readyToBind(int index) {
  requireUsable();
  if (needsReset_) reset();
  if (index < 1 || index > parameterCount()) {
    throw DatabaseError(
        ResultCode::range,
        "no parameter " + std::to_string(index) + " (the statement has " + std::to_string(parameterCount()) + ")",
        sql(), connection_->fileName());
  }
}

Statement& Statement::bindTextInPlace(int index, std::string_view text) {
  readyToBind(index);
  connection_->check(sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8),
                     handle_);
  return *this;
}

Statement& Statement::bindInteger(int index, std::int64_t value) {
  readyToBind(index);
  connection_->check(sqlite3_bind_int64(handle_, index, value), handle_);
  return *this;
}

Statement& Statement::bindReal(int index, double value) {
  readyToBind(index);
  connection_->check(sqlite3_bind_double(handle_, index, value), handle_);
  return *this;
}

Statement& Statement::bindNull(int index) {
  readyToBind(index);
  connection_->check(sqlite3_bind_null(handle_, index), handle_);
  return *this;
}

// Null, integer and real values go to their own binders, which prepare the statement themselves.
// Only text and blobs point to memory outside the value's number, so only they need the lifetime.
Statement& Statement::bindValue(int index, const DatabaseValue& value, void (*lifetime)(void*)) {
  switch (value.type()) {
    case DatabaseValue::Type::null:
      return bindNull(index);
    case DatabaseValue::Type::integer:
      return bindInteger(index, *value.integer());
    case DatabaseValue::Type::real:
      return bindReal(index, *value.real());
    default:
      break;
  }
  readyToBind(index);
  int code = SQLITE_OK;
  switch (value.type()) {
    case DatabaseValue::Type::text: {
      const std::string& text = *value.text();
      code = sqlite3_bind_text64(handle_, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
      break;
    }
    case DatabaseValue::Type::blob: {
      const Blob& bytes = *value.blob();
      // An empty blob is still a blob, not NULL: zeroblob(0) keeps the type.
      code = bytes.empty() ? sqlite3_bind_zeroblob(handle_, index, 0)
                           : sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), lifetime);
      break;
    }
    default:
      break;
  }
  connection_->check(code, handle_);
  return *this;
}

// A name that brings its prefix is looked up as it stands. A bare one is tried with each prefix in
// turn, so id finds :id before @id, and just the first match is bound.
Statement& Statement::bind(std::string_view name, const DatabaseValue& value) {
  requireUsable();
  int index = 0;
  const std::string key(name);
  if (!key.empty() && (key.front() == ':' || key.front() == '@' || key.front() == '$')) {
    index = sqlite3_bind_parameter_index(handle_, key.c_str());
  } else {
    for (const char prefix : {':', '@', '$'}) {
      index = sqlite3_bind_parameter_index(handle_, (std::string(1, prefix) + key).c_str());
      if (index != 0) break;
    }
  }
  if (index == 0) {
    throw DatabaseError(ResultCode::range, "no parameter named \"" + key + "\"", sql(), connection_->fileName());
  }
  return bind(index, value);
}

Statement& Statement::bind(const StatementArguments& arguments) { return bindEvery(arguments, SQLITE_TRANSIENT); }

Statement& Statement::bindInPlace(const StatementArguments& arguments) { return bindEvery(arguments, SQLITE_STATIC); }

// The old arguments are cleared before the count is checked, so after a wrong count every
// parameter is NULL, not a mix of old and new.
Statement& Statement::bindEvery(const StatementArguments& arguments, void (*lifetime)(void*)) {
  requireUsable();
  reset();
  clearBindings();
  if (static_cast<int>(arguments.size()) != parameterCount()) {
    throw DatabaseError(ResultCode::range,
                        "wrong number of arguments: the statement takes " + std::to_string(parameterCount()) + ", " +
                            std::to_string(arguments.size()) + " given",
                        sql(), connection_->fileName());
  }
  int index = 1;
  // Every parameter is NULL once cleared: only the others are bound.
  for (const DatabaseValue& value : arguments.values()) {
    if (value.type() != DatabaseValue::Type::null) bindValue(index, value, lifetime);
    ++index;
  }
  return *this;
}

// There is no check of the count here: a parameter that the arguments do not name stays NULL,
// while a name the statement lacks throws.
Statement& Statement::bind(const NamedArguments& arguments) {
  requireUsable();
  reset();
  clearBindings();
  for (const auto& [name, value] : arguments.values()) bind(std::string_view(name), value);
  return *this;
}

Statement& Statement::clearBindings() {
  if (handle_) sqlite3_clear_bindings(handle_);
  return *this;
}

// True means a row is ready to be read, false that the run is over. A failure throws, with the
// statement already reset.
bool Statement::step() {
  requireUsable();
  const int code = sqlite3_step(handle_);
  if (code == SQLITE_ROW) return true;
  needsReset_ = true;
  if (code == SQLITE_DONE) return false;
  // With sqlite3_prepare_v2 the step result is already the detailed code; reset so the
  // statement can be used again.
  const std::string text = sql();
  // Copied before the reset: SQLite owns the message and may overwrite it in a later call on the
  // connection.
  const std::string message = sqlite3_errmsg(sqlite3_db_handle(handle_));
  const int extended = sqlite3_extended_errcode(sqlite3_db_handle(handle_));
  sqlite3_reset(handle_);
  needsReset_ = false;
  throw DatabaseError(code, message, text, connection_->fileName(), extended);
}

// Needs a step() that returned true. The names come from this run's earlier rows, else from the
// connection's cache, else from SQLite, and all rows of a run share one copy.
Row Statement::row() {
  const int count = sqlite3_column_count(handle_);
  if (!columns_ && cached_) {
    std::lock_guard lock(connection_->cacheMutex);
    const auto found = connection_->cachedColumns.find(handle_);
    // The cached names may be older than a schema change, after which SELECT * can give other
    // columns on the same handle. So the count and each name are compared before they are reused.
    if (found != connection_->cachedColumns.end() && found->second->count() == count) {
      bool same = true;
      for (int i = 0; same && i < count; ++i) {
        const char* name = sqlite3_column_name(handle_, i);
        same = found->second->name(i) == (name ? name : "");
      }
      if (same) columns_ = found->second;
    }
  }
  if (!columns_) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(handle_, i);
      names.emplace_back(name ? name : "");
    }
    columns_ = std::make_shared<const RowColumns>(std::move(names));
    if (cached_) {
      std::lock_guard lock(connection_->cacheMutex);
      // Replaces an entry that no longer matched. Only cached statements are filed, as their
      // handles are used again.
      connection_->cachedColumns[handle_] = columns_;
    }
  }
  std::vector<DatabaseValue> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(columnValue(i));
  return Row(columns_, std::move(values));
}

DatabaseValue Statement::columnValue(int index) const {
  switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_INTEGER:
      return DatabaseValue(static_cast<std::int64_t>(sqlite3_column_int64(handle_, index)));
    case SQLITE_FLOAT:
      return DatabaseValue(sqlite3_column_double(handle_, index));
    case SQLITE_TEXT: {
      // The text is fetched before its length, since the fetch may convert the value and the
      // length is that of the converted form. Taking the length from SQLite also keeps zero bytes
      // inside the text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
      return DatabaseValue(
          std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(handle_, index))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle_, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, index));
      // SQLite returns a null pointer for a blob of length zero; it becomes an empty blob, not
      // NULL.
      return DatabaseValue(bytes ? Blob(bytes, bytes + size) : Blob());
    }
    default:
      return DatabaseValue();
  }
}

int Statement::columnCount() const { return handle_ ? sqlite3_column_count(handle_) : 0; }

DatabaseValue::Type Statement::columnType(int index) const {
  switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_INTEGER:
      return DatabaseValue::Type::integer;
    case SQLITE_FLOAT:
      return DatabaseValue::Type::real;
    case SQLITE_TEXT:
      return DatabaseValue::Type::text;
    case SQLITE_BLOB:
      return DatabaseValue::Type::blob;
    default:
      return DatabaseValue::Type::null;
  }
}

// SQLite converts what it finds: NULL reads as 0 and the text 12abc as 12. Ask columnType() first
// where that matters.
std::int64_t Statement::columnInteger(int index) const {
  return static_cast<std::int64_t>(sqlite3_column_int64(handle_, index));
}

// The view points into SQLite's memory and ends with the next step or reset, so copy what has to
// last. NULL and an empty text both give an empty view.
std::string_view Statement::columnText(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, index)))
              : std::string_view();
}

std::string Statement::columnName(int index) const {
  const char* name = handle_ ? sqlite3_column_name(handle_, index) : nullptr;
  return name ? name : "";
}

// Bindings are kept, so the same arguments can be run again. Rows already handed out hold their
// own share of the names.
void Statement::reset() {
  if (handle_) sqlite3_reset(handle_);
  needsReset_ = false;
  // Column names are read again on the next run: SQLite re-prepares after a schema change.
  columns_.reset();
}

// Any rows the statement returns are stepped over unread.
void Statement::execute() {
  reset();
  while (step()) {
  }
}

std::vector<Row> Statement::fetchAll() {
  reset();
  std::vector<Row> rows;
  while (step()) rows.push_back(row());
  return rows;
}

// Later rows are never stepped to; the second reset ends the run at once, so no read stays open on
// the connection. An empty result gives none.
std::optional<Row> Statement::fetchOne() {
  reset();
  std::optional<Row> first;
  if (step()) first = row();
  reset();
  return first;
}

// Each row lives only for its call unless the body copies it. The body must not bind, reset or run
// this same statement, because the loop is still stepping its handle.
void Statement::forEach(const std::function<void(const Row&)>& body) {
  reset();
  while (step()) body(row());
  reset();
}

}  // namespace tremoline::core::db
