#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::core::db {

class Database;

/// The rows inserted on one connection while this guard lives, as SQLite's update hook reports
/// them, so that a run of inserts can be taken back without a savepoint: a savepoint copies every
/// page it touches into its journal, which for a few single-row inserts costs more than the rows.
/// No other update hook beside it. A guard begun while another watches the connection (a task's
/// own inside its runner's) passes every change on to the outer one and hands the hook back when it
/// stops: the outer guard still sees the rows, and sees the inner guard's deletes as no inserts.
/// Guards nest strictly: an inner one ends before its outer one.
class InsertedRows {
 public:
  explicit InsertedRows(Database& db);
  ~InsertedRows();
  InsertedRows(const InsertedRows&) = delete;
  InsertedRows& operator=(const InsertedRows&) = delete;

  /// Deletes the rows seen, newest first, and tells whether that undid every change made since
  /// the guard began. False when some change was no insert the hook saw (an update, a delete, an
  /// insert into a table without rowid): the caller has to undo it in another way. A row that a
  /// conflict clause replaced is not seen at all: whoever takes inserts back never inserts with
  /// OR REPLACE. Database errors pass through.
  bool takeBack();

  /// Where the guard watching `db` on this thread stands, for a task inside its watch that takes
  /// back its own rows when it fails (instead of a savepoint); none when no guard watches `db`.
  struct Mark {
    std::size_t rows = 0;
    std::int64_t changes = 0;
  };
  static std::optional<Mark> mark(const Database& db);
  /// Deletes the rows the watching guard saw since `mark`, newest first, and tells whether that
  /// undid every change since then, as takeBack() does; the guard then goes on as if neither the
  /// rows nor their deletes had happened. False, deleting nothing, when no guard watches `db`, the
  /// guard saw a change that was no insert, or it watches inside another guard.
  static bool takeBackTo(Database& db, const Mark& mark);

 private:
  static void onChange(void* self, int operation, const char* database, const char* table, long long rowid);
  void stopWatching();

  struct Inserted {
    std::size_t table;
    std::int64_t rowid;
  };
  Database& db_;
  // The guard that watched the connection before this one, if any.
  InsertedRows* outer_ = nullptr;
  // The guard this one stands in for on this thread while it lives.
  InsertedRows* previous_ = nullptr;
  bool watching_ = true;
  std::int64_t changesBefore_ = 0;
  bool onlyInserts_ = true;
  // The tables met, by SQLite's name pointers and the names they pointed to (quoted only when
  // needed): most rows go into a table met before.
  struct Table {
    const char* databasePointer;
    const char* tablePointer;
    std::string database;
    std::string table;
  };
  std::vector<Table> tables_;
  std::vector<Inserted> rows_;
};

}  // namespace tremoline::core::db
