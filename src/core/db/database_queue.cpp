/*
 * Runs closures one at a time on a single connection, whichever thread they come from. An
 * outermost call locks the mutex, records itself in its thread's access stack and then runs the
 * closure as a read or a write. A call from inside such a closure finds that record and runs
 * inline on the same connection, since waiting for a mutex its own thread holds would never end.
 */
#include "core/db/database_queue.h"

#include "core/db/detail/access_stack.h"

namespace tremoline::core::db {

namespace {

DatabaseError writeInsideRead(const std::string& path) {
  return DatabaseError(ResultCode::misuse, "a write was started from inside a read of the same database", {}, path);
}

// Runs a read: a snapshot that refuses writes even on a writable connection.
void runRead(Database& database, const std::function<void(Database&)>& body) {
  // query_only belongs to the connection, not to the transaction, so it must be off again on both
  // ways out: left on, it would make the next write here fail. A read-only connection refuses
  // writes anyway.
  const bool restoreQueryOnly = !database.isReadOnly();
  if (restoreQueryOnly) database.cachedStatement("PRAGMA query_only = 1").execute();
  try {
    database.inTransaction([&](Database& db) { body(db); });
  } catch (...) {
    if (restoreQueryOnly) {
      try {
        database.cachedStatement("PRAGMA query_only = 0").execute();
      } catch (const DatabaseError&) {
        // The body's error is the one to report.
      }
    }
    throw;
  }
  if (restoreQueryOnly) database.cachedStatement("PRAGMA query_only = 0").execute();
}

void runWrite(Database& database, const std::function<void(Database&)>& body, bool inTransaction) {
  if (inTransaction) {
    // Taking SQLite's write lock at BEGIN makes a lock conflict show before the body runs, not at
    // its first write.
    database.inTransaction([&](Database& db) { body(db); }, TransactionKind::immediate);
  } else {
    body(database);
  }
}

}  // namespace

DatabaseQueue::DatabaseQueue(const std::string& path, Configuration configuration)
    : path_(path), configuration_(configuration), database_(path, std::move(configuration)) {}

// path_ stays empty here. configuration_ is declared before database_, so it is read before the
// connection is moved from.
DatabaseQueue::DatabaseQueue(Database database)
    : configuration_(database.configuration()), database_(std::move(database)) {}

std::unique_ptr<DatabaseQueue> DatabaseQueue::inMemory(Configuration configuration) {
  return std::unique_ptr<DatabaseQueue>(new DatabaseQueue(Database::inMemory(std::move(configuration))));
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::close() {
  if (detail::AccessScope::find(this)) {
    throw DatabaseError(ResultCode::misuse, "the database cannot be closed from inside one of its closures", {}, path_);
  }
  std::lock_guard lock(mutex_);
  database_.close();
}

void DatabaseQueue::readAccess(const std::function<void(Database&)>& body) {
  if (const auto* entry = detail::AccessScope::find(this)) {
    // Inside a write, this read sees the write's uncommitted changes, and query_only is not set
    // for it.
    body(*entry->database);
    return;
  }
  std::lock_guard lock(mutex_);
  detail::AccessScope scope(this, &database_, detail::AccessKind::read);
  runRead(database_, body);
}

void DatabaseQueue::withEachIdleConnection(const std::function<void(Database&)>& body) {
  // Held by a closure of this thread, or of another: not idle.
  if (detail::AccessScope::find(this)) return;
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || !database_.isOpen()) return;
  // Recorded as a read, so a write started from the body throws instead of waiting for the mutex
  // held here.
  detail::AccessScope scope(this, &database_, detail::AccessKind::read);
  body(database_);
}

void DatabaseQueue::writeAccess(const std::function<void(Database&)>& body, bool inTransaction) {
  if (const auto* entry = detail::AccessScope::find(this)) {
    if (entry->kind == detail::AccessKind::read) throw writeInsideRead(path_);
    // Nested write: atomic on its own inside the enclosing one.
    if (inTransaction) {
      entry->database->inSavepoint([&](Database& db) { body(db); });
    } else {
      body(*entry->database);
    }
    return;
  }
  std::lock_guard lock(mutex_);
  detail::AccessScope scope(this, &database_, detail::AccessKind::write);
  runWrite(database_, body, inTransaction);
}

}  // namespace tremoline::core::db
