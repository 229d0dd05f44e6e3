#pragma once

// Private to the database layer: the shared state behind a Database and its statements.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/db/configuration.h"
#include "core/db/database_error.h"
#include "core/db/row.h"

namespace tremoline::core {
class HasCancellation;
}

namespace tremoline::core::db::detail {

// Looks statements up by the SQL text as given, without making a string of it for every call.
// A long text (an insert of a hundred columns) is hashed by its length and its two ends, not
// every byte, twice per execution; texts alike there differ only in their bucket's comparison.
struct SqlTextHash {
  using is_transparent = void;
  static constexpr std::size_t kEnd = 64;
  std::size_t operator()(std::string_view text) const noexcept {
    const std::hash<std::string_view> hash;
    if (text.size() <= 2 * kEnd) return hash(text);
    const std::size_t head = hash(text.substr(0, kEnd));
    const std::size_t tail = hash(text.substr(text.size() - kEnd));
    return head ^ (tail + 0x9e3779b97f4a7c15ULL + (head << 6) + (head >> 2)) ^ text.size();
  }
};

struct Connection {
  sqlite3* handle = nullptr;
  std::string path;  // as given by the caller; empty for an in-memory database
  Configuration configuration;
  int savepointCounter = 0;
  // Savepoints opened by guards without a name and not yet ended: their names go by depth.
  int openSavepoints = 0;

  std::mutex cacheMutex;
  // Prepared statements that are not in use, by SQL text.
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>, SqlTextHash, std::equal_to<>> idleStatements;
  // Bumped when idleStatements is emptied: a statement checked out before holds its text's list
  // (a map's values stay in place until erased) and finds it again by its text only after that.
  std::uint64_t idleGeneration = 0;
  // A statement goes back under SQLite's text of it, which leaves out what follows the statement
  // (blanks, a semicolon's trailing space, comments): the texts callers gave that differ from it,
  // so that asking again with the same text finds the statement.
  std::unordered_map<std::string, std::string, SqlTextHash, std::equal_to<>> cacheKeys;
  // Asked by a running statement every few thousand of its steps once set: a stop ends it.
  const HasCancellation* interruption = nullptr;
  std::size_t preparedCount = 0;  // statements prepared for the cache (for tests and diagnostics)
  // Bumped whenever rows written on this connection may have been undone (see Database::undoCount).
  std::uint64_t undoCount = 0;
  // The result columns of cached statements, so that a row does not index its column names again
  // each time the statement is taken from the cache. Checked against the statement's names before
  // use, since a schema change may give a re-prepared statement other columns.
  std::unordered_map<sqlite3_stmt*, std::shared_ptr<const RowColumns>> cachedColumns;

  ~Connection();

  bool isOpen() const { return handle != nullptr; }
  void finalizeIdleStatements();
  // Finalises the cache and closes; statements still checked out keep SQLite's handle alive
  // (sqlite3_close_v2) until they are destroyed.
  void close();

  const std::string& fileName() const { return path; }
  [[noreturn]] void fail(int code, const std::string& sql) const;
  void check(int code, const std::string& sql) const {
    if (code != SQLITE_OK) fail(code, sql);
  }
  // For the calls made per bound value and step: the SQL text is copied only when it is reported.
  void check(int code, sqlite3_stmt* statement) const {
    if (code != SQLITE_OK) fail(code, statement ? sqlite3_sql(statement) : "");
  }
  void requireOpen(const std::string& sql) const;
  void requireOpen(sqlite3_stmt* statement) const {
    if (!handle) requireOpen(std::string(statement ? sqlite3_sql(statement) : ""));
  }
};

}  // namespace tremoline::core::db::detail
