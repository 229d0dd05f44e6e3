/*
 * Builds the text and codes of a DatabaseError and, as a side effect of construction, notes full
 * and corrupt databases in two process-wide lists. Each list has its own mutex and numbers its
 * events from 1 upwards. A caller takes a mark before its work and afterwards asks for the files
 * noted under a higher number, so the record survives even when the error itself is caught or
 * wrapped on the way up.
 */
#include "core/db/database_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <tuple>
#include <utility>

namespace tremoline::core::db {

namespace {

// The constructor below compares with SQLite's macros while callers compare with ResultCode, so a
// difference between the two must stop the build.
static_assert(static_cast<int>(ResultCode::constraint) == SQLITE_CONSTRAINT);
static_assert(static_cast<int>(ResultCode::notADatabase) == SQLITE_NOTADB);
static_assert(static_cast<int>(ResultCode::readOnly) == SQLITE_READONLY);
static_assert(static_cast<int>(ResultCode::misuse) == SQLITE_MISUSE);

// Code 13 with no message and no SQL, on file a.db, gives: database or disk is full (SQLite code
// 13) in "a.db".
std::string describe(int code, const std::string& message, const std::string& sql, const std::string& fileName) {
  std::string text = message.empty() ? std::string(sqlite3_errstr(code)) : message;
  text += " (SQLite code " + std::to_string(code) + ")";
  if (!fileName.empty()) text += " in \"" + fileName + "\"";
  if (!sql.empty()) text += " while running `" + sql + "`";
  return text;
}

struct FullDatabases {
  std::mutex mutex;
  // Read without the lock: a writer asks after every task whether anything filled up.
  std::atomic<std::uint64_t> count{0};
  // (the number of the event, the file); a run asks only about its own few.
  std::deque<std::pair<std::uint64_t, std::string>> recent;
};

FullDatabases& fullDatabases() {
  static FullDatabases full;
  return full;
}

void noteFull(const std::string& fileName) {
  auto& full = fullDatabases();
  std::lock_guard lock(full.mutex);
  // Number and entry are made under one lock, so numbers rise through the deque. After 40 events,
  // 9 to 40 remain, and a mark below 8 misses the dropped ones.
  full.recent.emplace_back(++full.count, fileName);
  while (full.recent.size() > 32) full.recent.pop_front();
}

struct CorruptDatabases {
  std::mutex mutex;
  std::uint64_t count = 0;
  // (the number of the event, the file, SQLite's message).
  std::deque<std::tuple<std::uint64_t, std::string, std::string>> recent;
};

CorruptDatabases& corruptDatabases() {
  static CorruptDatabases corrupt;
  return corrupt;
}

void noteCorrupt(const std::string& fileName, const std::string& message) {
  auto& corrupt = corruptDatabases();
  std::lock_guard lock(corrupt.mutex);
  corrupt.recent.emplace_back(++corrupt.count, fileName, message);
  while (corrupt.recent.size() > 32) corrupt.recent.pop_front();
}

}  // namespace

std::uint64_t corruptDatabaseMark() {
  auto& corrupt = corruptDatabases();
  std::lock_guard lock(corrupt.mutex);
  return corrupt.count;
}

std::vector<std::pair<std::string, std::string>> databasesCorruptSince(std::uint64_t mark) {
  auto& corrupt = corruptDatabases();
  std::lock_guard lock(corrupt.mutex);
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [number, file, message] : corrupt.recent) {
    if (number <= mark) continue;
    // Clang 14 captures no structured binding: the file is named again for the lambda.
    const std::string& named = file;
    // Wrapping an error constructs another DatabaseError, which notes the same file again. Keeping
    // the earliest entry after the mark keeps the first message.
    const bool seen = std::any_of(files.begin(), files.end(), [&named](const auto& f) { return f.first == named; });
    if (!seen) files.emplace_back(file, message);
  }
  return files;
}

std::uint64_t fullDatabaseMark() { return fullDatabases().count.load(); }

std::vector<std::string> databasesFullSince(std::uint64_t mark) {
  auto& full = fullDatabases();
  std::lock_guard lock(full.mutex);
  std::vector<std::string> files;
  for (const auto& [number, file] : full.recent) {
    if (number > mark && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

// Given 2067 (SQLITE_CONSTRAINT_UNIQUE) and no extended code, the primary code is 2067 & 0xff = 19
// and 2067 stays as the extended one. The base class is initialised first, so describe() reads the
// strings before they are moved into the members.
DatabaseError::DatabaseError(int resultCode, std::string message, std::string sql, std::string fileName,
                             int extendedResultCode)
    : std::runtime_error(describe(resultCode & 0xff, message, sql, fileName)),
      resultCode_(resultCode & 0xff),
      extendedResultCode_(extendedResultCode < 0 ? resultCode : extendedResultCode),
      message_(std::move(message)),
      sql_(std::move(sql)),
      fileName_(std::move(fileName)) {
  // The parameters have been moved from by now, so only the members may be read here.
  if (resultCode_ == SQLITE_FULL) noteFull(fileName_);
  if (resultCode_ == SQLITE_CORRUPT) noteCorrupt(fileName_, message_.empty() ? sqlite3_errstr(resultCode_) : message_);
}

DatabaseError::DatabaseError(ResultCode resultCode, std::string message, std::string sql, std::string fileName)
    : DatabaseError(static_cast<int>(resultCode), std::move(message), std::move(sql), std::move(fileName)) {}

}  // namespace tremoline::core::db
