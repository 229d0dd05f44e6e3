/*
 * Runs each registered migration that the database has no record of, in registration order and
 * each in a transaction of its own. The record table is created first, outside those transactions,
 * so it remains even when the first migration fails. The set of applied identifiers is read once
 * before the loop, and each success adds its own record just before its commit. A failure
 * therefore keeps the migrations before it, and the next run resumes at the failed one.
 */
#include "core/db/database_migrator.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tremoline::core::db {

namespace {

// Keeps both result codes, the SQL and the file, so callers can still test the wrapped error by
// code.
DatabaseError namedError(const DatabaseError& error, const std::string& identifier) {
  return DatabaseError(error.resultCode(), "migration \"" + identifier + "\" failed: " + error.message(), error.sql(),
                       error.fileName(), error.extendedResultCode());
}

}  // namespace

DatabaseMigrator& DatabaseMigrator::registerMigration(std::string identifier, std::function<void(Database&)> migrate,
                                                      ForeignKeyChecks foreignKeyChecks) {
  if (identifier.empty()) throw std::invalid_argument("a migration needs a name");
  const bool duplicate = std::any_of(migrations_.begin(), migrations_.end(),
                                     [&](const Migration& m) { return m.identifier == identifier; });
  if (duplicate) throw std::invalid_argument("migration \"" + identifier + "\" is registered twice");
  migrations_.push_back({std::move(identifier), std::move(migrate), foreignKeyChecks});
  return *this;
}

std::vector<std::string> DatabaseMigrator::registeredIdentifiers() const {
  std::vector<std::string> identifiers;
  for (const Migration& m : migrations_) identifiers.push_back(m.identifier);
  return identifiers;
}

void DatabaseMigrator::createRecordTable(Database& database) {
  database.execute("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(recordTableName) +
                   " (identifier TEXT NOT NULL PRIMARY KEY)");
}

// The primary key rejects an identifier recorded before; inside apply() that error rolls the
// migration back as well.
void DatabaseMigrator::recordApplied(Database& database, std::string_view identifier) {
  database.execute("INSERT INTO " + quoteIdentifier(recordTableName) + " (identifier) VALUES (?)",
                   {std::string(identifier)});
}

std::vector<std::string> DatabaseMigrator::appliedIdentifiers(Database& database) {
  std::vector<std::string> identifiers;
  if (!database.hasTable(recordTableName)) return identifiers;
  // Rowids grow with each insert, so this gives the order of application, which may differ from
  // registration. With a and c applied and b registered later between them, b runs now and the
  // result is a, c, b.
  database.forEachRow("SELECT identifier FROM " + quoteIdentifier(recordTableName) + " ORDER BY rowid", {},
                      [&](const Row& row) { identifiers.push_back(row.get<std::string>(0, "")); });
  return identifiers;
}

bool DatabaseMigrator::hasCompletedMigrations(Database& database) const {
  const auto applied = appliedIdentifiers(database);
  const std::set<std::string> done(applied.begin(), applied.end());
  // Recorded identifiers that are not registered are ignored, and with nothing registered the
  // answer is true.
  return std::all_of(migrations_.begin(), migrations_.end(),
                     [&](const Migration& m) { return done.count(m.identifier) > 0; });
}

void DatabaseMigrator::migrate(DatabaseWriter& writer) const {
  // Each migration opens its own transaction, and the overload called here refuses to run inside
  // one.
  writer.writeWithoutTransaction([this](Database& database) { migrate(database); });
}

void DatabaseMigrator::migrate(Database& database) const {
  if (database.isInsideTransaction()) {
    throw DatabaseError(ResultCode::misuse, "migrations cannot run inside a transaction", {}, database.path());
  }
  createRecordTable(database);
  const auto applied = appliedIdentifiers(database);
  const std::set<std::string> done(applied.begin(), applied.end());
  for (const Migration& migration : migrations_) {
    if (done.count(migration.identifier) == 0) apply(database, migration);
  }
}

void DatabaseMigrator::apply(Database& database, const Migration& migration) const {
  // False when enforcement was already off: then nothing is switched, and the foreign key check
  // below is skipped too.
  const bool disableForeignKeys =
      migration.foreignKeyChecks == ForeignKeyChecks::deferred && database.foreignKeysEnabled();
  // PRAGMA foreign_keys has no effect inside a transaction, so switch it before BEGIN.
  if (disableForeignKeys) database.setForeignKeysEnabled(false);
  try {
    database.inTransaction(
        [&](Database& db) {
          migration.migrate(db);
          if (disableForeignKeys) {
            if (const auto violation = db.fetchOne("PRAGMA foreign_key_check")) {
              throw DatabaseError(ResultCode::constraint,
                                  "foreign key violation in table \"" + violation->get<std::string>(0, "?") + "\"",
                                  "PRAGMA foreign_key_check", db.path());
            }
          }
          recordApplied(db, migration.identifier);
        },
        TransactionKind::immediate);
  } catch (const DatabaseError& error) {
    if (disableForeignKeys) {
      try {
        database.setForeignKeysEnabled(true);
      } catch (const DatabaseError&) {
        // The migration's failure is the one to report.
      }
    }
    throw namedError(error, migration.identifier);
  } catch (...) {
    if (disableForeignKeys) {
      try {
        database.setForeignKeysEnabled(true);
      } catch (const DatabaseError&) {
      }
    }
    // Errors of other types pass through unchanged, without the migration's name.
    throw;
  }
  if (disableForeignKeys) database.setForeignKeysEnabled(true);
}

}  // namespace tremoline::core::db
