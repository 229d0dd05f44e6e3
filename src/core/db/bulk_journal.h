#pragma once

namespace tremoline::core::db {

class Database;

/// A new database no one else has open is written without the write-ahead log: each page goes to
/// the file once instead of to the log and again at every checkpoint, and nothing is synced until
/// the end. Its rollback journal stays in memory, so savepoints still undo a failed task. A database
/// cut short this way is incomplete anyway. True when the journal was switched.
bool enterBulkJournal(Database& db);

/// Back to the write-ahead log, with everything on disk: every page was handed to the system at its
/// commit, so one sync of the file covers them all. Throws std::system_error when the file cannot be
/// synced.
void leaveBulkJournal(Database& db);

/// The same for a database kept with a rollback journal (its applications never use the log): the
/// journal goes back to the file beside the database, and the file is synced.
void leaveBulkJournalForRollbackJournal(Database& db);

}  // namespace tremoline::core::db
