#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::core::db {

/// SQLite's primary result codes, so callers can test an error without including sqlite3.h.
enum class ResultCode : int {
  ok = 0,
  error = 1,
  internal = 2,
  permission = 3,
  abort = 4,
  busy = 5,
  locked = 6,
  noMemory = 7,
  readOnly = 8,
  interrupt = 9,
  ioError = 10,
  corrupt = 11,
  notFound = 12,
  full = 13,
  cantOpen = 14,
  protocol = 15,
  empty = 16,
  schema = 17,
  tooBig = 18,
  constraint = 19,
  mismatch = 20,
  misuse = 21,
  noLargeFileSupport = 22,
  authorization = 23,
  format = 24,
  range = 25,
  notADatabase = 26,
};

/// The one error of the database layer: what SQLite (or the layer itself) reported, with the
/// statement being run and the database file it ran on.
class DatabaseError : public std::runtime_error {
 public:
  /// `extendedResultCode` defaults to `resultCode` when no extended code is known.
  DatabaseError(int resultCode, std::string message, std::string sql = {}, std::string fileName = {},
                int extendedResultCode = -1);
  DatabaseError(ResultCode resultCode, std::string message, std::string sql = {}, std::string fileName = {});

  /// The primary result code (the low byte of the extended code).
  int resultCode() const { return resultCode_; }
  /// The extended result code as SQLite reported it (for example SQLITE_CONSTRAINT_UNIQUE).
  int extendedResultCode() const { return extendedResultCode_; }
  ResultCode code() const { return static_cast<ResultCode>(resultCode_); }
  /// SQLite's own message, without the SQL or the file name.
  const std::string& message() const { return message_; }
  /// The SQL text being run, empty when the error did not come from a statement.
  const std::string& sql() const { return sql_; }
  /// The database file, empty for an in-memory database.
  const std::string& fileName() const { return fileName_; }

 private:
  int resultCode_;
  int extendedResultCode_;
  std::string message_;
  std::string sql_;
  std::string fileName_;
};

/// Whether `error` is a statement ended because a stop was asked, which says nothing of the database.
inline bool isInterruption(const std::exception& error) {
  const auto* database = dynamic_cast<const DatabaseError*>(&error);
  return database != nullptr && database->code() == ResultCode::interrupt;
}

/// Every SQLITE_FULL error notes its database file, so that a caller whose own errors wrap the
/// database's still learns that a disk filled up: a mark taken before the work, then the files that
/// ran out of room since that mark (the newest few are kept).
std::uint64_t fullDatabaseMark();
std::vector<std::string> databasesFullSince(std::uint64_t mark);

/// The same for SQLITE_CORRUPT: a reader that goes on without the part of a catalog it could not
/// read still leaves the damage on record, with the message of the first error of each file.
std::uint64_t corruptDatabaseMark();
std::vector<std::pair<std::string, std::string>> databasesCorruptSince(std::uint64_t mark);

}  // namespace tremoline::core::db
