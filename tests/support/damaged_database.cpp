/*
 * Spoils one page of an SQLite file on purpose. It first asks SQLite for the page size and the
 * table's root page, then closes the connection and overwrites that page through plain file
 * access.
 */
#include "support/damaged_database.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace tremoline::testing {

void damageTablePage(const std::filesystem::path& path, const std::string& table) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path.string());
  }
  // Both stay 0 when a query fails or finds no row, and the check before the write catches that.
  long long pageSize = 0, rootPage = 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    pageSize = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type IN ('table', 'index') AND name = ?", -1,
                         &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) rootPage = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // Page 1 holds the schema: damaging it would make the whole file unreadable.
  if (pageSize <= 0 || rootPage < 2) throw std::runtime_error("no table " + table + " to damage in " + path.string());
  // Opening for reading and writing keeps the rest of the content; output alone would truncate the
  // file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1: with 4096-byte pages, page 3 starts at byte 8192.
  file.seekp((rootPage - 1) * pageSize);
  // 0x55 is no page type SQLite knows.
  const std::vector<char> junk(static_cast<std::size_t>(pageSize), 0x55);
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  // Stream errors stick, so this one check covers the open, the seek and the write.
  if (!file) throw std::runtime_error("cannot damage " + path.string());
}

}  // namespace tremoline::testing
