#include "core/db/inserted_rows.h"

#include <sqlite3.h>

#include "core/db/database.h"

namespace tremoline::core::db {

namespace {
// The guard made last on this thread: the tasks a guard watches run on the thread that made it.
thread_local InsertedRows* watchingGuard = nullptr;
}  // namespace

InsertedRows::InsertedRows(Database& db)
    : db_(db), previous_(watchingGuard), changesBefore_(sqlite3_total_changes64(db.handle())) {
  // A task's few rows and tables without growing the lists on the way.
  tables_.reserve(16);
  rows_.reserve(32);
  // Only guards set this hook, so a previous argument is the outer guard.
  outer_ = static_cast<InsertedRows*>(sqlite3_update_hook(db.handle(), &InsertedRows::onChange, this));
  // Last: a guard that failed to be made is never the one watching.
  watchingGuard = this;
}

InsertedRows::~InsertedRows() {
  stopWatching();
  if (watchingGuard == this) watchingGuard = previous_;
}

void InsertedRows::stopWatching() {
  if (!watching_) return;
  watching_ = false;
  if (db_.isOpen()) sqlite3_update_hook(db_.handle(), outer_ ? &InsertedRows::onChange : nullptr, outer_);
}

void InsertedRows::onChange(void* self, int operation, const char* database, const char* table, long long rowid) {
  auto& rows = *static_cast<InsertedRows*>(self);
  if (rows.outer_) onChange(rows.outer_, operation, database, table, rowid);
  if (operation != SQLITE_INSERT) {
    rows.onlyInserts_ = false;
    return;
  }
  // Called from inside SQLite: nothing may be thrown through it.
  try {
    std::size_t index = rows.tables_.size();
    // A pointer alone could be a new table's after a schema change: the names are compared too.
    while (index > 0) {
      const Table& met = rows.tables_[index - 1];
      if (met.tablePointer == table && met.databasePointer == database && met.table == table &&
          met.database == database)
        break;
      --index;
    }
    if (index == 0) {
      rows.tables_.push_back({database, table, database, table});
      index = rows.tables_.size();
    }
    rows.rows_.push_back({index - 1, rowid});
  } catch (...) {
    rows.onlyInserts_ = false;
  }
}

bool InsertedRows::takeBack() {
  const std::int64_t changed = sqlite3_total_changes64(db_.handle()) - changesBefore_;
  // Our own deletes are no change of the run.
  stopWatching();
  db_.noteUndo();
  if (!onlyInserts_) return false;
  // The rows of a statement that failed were taken back by SQLite already; every other row counts
  // once, so what was deleted must match what was changed, and the deletes must change nothing
  // else (a trigger on delete, a foreign key's action).
  const std::int64_t before = sqlite3_total_changes64(db_.handle());
  std::int64_t deleted = 0;
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
    const Table& table = tables_[row->table];
    db_.execute(
        "DELETE FROM " + quoteIdentifier(table.database) + "." + quoteIdentifier(table.table) + " WHERE rowid = ?",
        {row->rowid});
    deleted += db_.changesCount();
  }
  rows_.clear();
  return deleted == changed && sqlite3_total_changes64(db_.handle()) - before == deleted;
}

std::optional<InsertedRows::Mark> InsertedRows::mark(const Database& db) {
  const auto* guard = watchingGuard;
  if (!guard || !guard->watching_ || guard->db_.handle() != db.handle()) return std::nullopt;
  return Mark{guard->rows_.size(), sqlite3_total_changes64(db.handle())};
}

bool InsertedRows::takeBackTo(Database& db, const Mark& mark) {
  auto* guard = watchingGuard;
  // A guard inside another shares its rows with the outer one, which would miss these deletes.
  if (!guard || !guard->watching_ || guard->outer_ || guard->db_.handle() != db.handle() || !guard->onlyInserts_ ||
      mark.rows > guard->rows_.size())
    return false;
  db.noteUndo();
  sqlite3* handle = db.handle();
  const std::int64_t changed = sqlite3_total_changes64(handle) - mark.changes;
  // The deletes are no change the guard is to see.
  sqlite3_update_hook(handle, nullptr, nullptr);
  const std::int64_t before = sqlite3_total_changes64(handle);
  std::int64_t deleted = 0;
  try {
    while (guard->rows_.size() > mark.rows) {
      const Inserted row = guard->rows_.back();
      const Table& table = guard->tables_[row.table];
      db.execute(
          "DELETE FROM " + quoteIdentifier(table.database) + "." + quoteIdentifier(table.table) + " WHERE rowid = ?",
          {row.rowid});
      deleted += db.changesCount();
      guard->rows_.pop_back();
    }
  } catch (...) {
    guard->onlyInserts_ = false;
    sqlite3_update_hook(handle, &InsertedRows::onChange, guard);
    throw;
  }
  sqlite3_update_hook(handle, &InsertedRows::onChange, guard);
  const bool undone = deleted == changed && sqlite3_total_changes64(handle) - before == deleted;
  // The rows and their deletes cancel out: what the guard counts from its start leaves both out.
  guard->changesBefore_ += changed + deleted;
  if (!undone) guard->onlyInserts_ = false;
  return undone;
}

}  // namespace tremoline::core::db
