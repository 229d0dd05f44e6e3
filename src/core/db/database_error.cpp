#include "core/db/database_error.h"

#include <sqlite3.h>

namespace tremoline::core::db {

namespace {

static_assert(static_cast<int>(ResultCode::constraint) == SQLITE_CONSTRAINT);
static_assert(static_cast<int>(ResultCode::notADatabase) == SQLITE_NOTADB);
static_assert(static_cast<int>(ResultCode::readOnly) == SQLITE_READONLY);
static_assert(static_cast<int>(ResultCode::misuse) == SQLITE_MISUSE);

std::string describe(int code, const std::string& message, const std::string& sql, const std::string& fileName) {
  std::string text = message.empty() ? std::string(sqlite3_errstr(code)) : message;
  text += " (SQLite code " + std::to_string(code) + ")";
  if (!fileName.empty()) text += " in \"" + fileName + "\"";
  if (!sql.empty()) text += " while running `" + sql + "`";
  return text;
}

}  // namespace

DatabaseError::DatabaseError(int resultCode, std::string message, std::string sql, std::string fileName,
                             int extendedResultCode)
    : std::runtime_error(describe(resultCode & 0xff, message, sql, fileName)),
      resultCode_(resultCode & 0xff),
      extendedResultCode_(extendedResultCode < 0 ? resultCode : extendedResultCode),
      message_(std::move(message)),
      sql_(std::move(sql)),
      fileName_(std::move(fileName)) {}

DatabaseError::DatabaseError(ResultCode resultCode, std::string message, std::string sql, std::string fileName)
    : DatabaseError(static_cast<int>(resultCode), std::move(message), std::move(sql), std::move(fileName)) {}

}  // namespace tremoline::core::db
