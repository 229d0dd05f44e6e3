#pragma once

// Counts the work SQLite does on one connection while a piece of code runs, in virtual-machine
// steps: a statement that scans a table once per item shows as work growing with the square of the
// items, whatever the speed of the machine.

#include <sqlite3.h>

#include <cstdint>
#include <functional>

#include "core/db/database.h"

namespace tremoline::testing {

/// Thousands of SQLite virtual-machine steps `body` made on `db`'s connection.
inline std::int64_t sqliteKilosteps(core::db::Database& db, const std::function<void()>& body) {
  std::int64_t count = 0;
  sqlite3_progress_handler(
      db.handle(), 1000,
      [](void* counter) {
        ++*static_cast<std::int64_t*>(counter);
        return 0;
      },
      &count);
  try {
    body();
  } catch (...) {
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    throw;
  }
  sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
  return count;
}

}  // namespace tremoline::testing
