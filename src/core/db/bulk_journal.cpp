/*
 * Switches a database to an in-memory journal without syncing for a bulk load, then restores a
 * lasting journal and syncs the file once at the end.
 */
#include "core/db/bulk_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/db/database.h"

namespace tremoline::core::db {

bool enterBulkJournal(Database& db) {
  const auto mode = db.fetchValue<std::string>("PRAGMA journal_mode = MEMORY");
  // SQLite answers with the mode in effect rather than an error, so a refusal shows only here;
  // synchronous is then left alone.
  if (mode != "memory") return false;
  db.execute("PRAGMA synchronous = OFF");
  return true;
}

namespace {

void syncFile(Database& db) {
  const int fd = ::open(db.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    if (fd >= 0) ::close(fd);
    throw std::system_error(code, std::generic_category(), "Cannot write the database " + db.path() + " to disk");
  }
  ::close(fd);
}

}  // namespace

void leaveBulkJournal(Database& db) {
  db.execute("PRAGMA synchronous = NORMAL");
  db.enableWriteAheadLog();
  syncFile(db);
}

void leaveBulkJournalForRollbackJournal(Database& db) {
  db.execute("PRAGMA synchronous = NORMAL");
  if (db.fetchValue<std::string>("PRAGMA journal_mode = DELETE") != "delete")
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "Cannot give the database " + db.path() + " its journal back");
  syncFile(db);
}

}  // namespace tremoline::core::db
