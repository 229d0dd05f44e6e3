#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_writer.h"

namespace tremoline::core::db {

/// Named migrations applied in registration order, each at most once: the identifiers of applied
/// migrations are recorded in the table "tremoline_migrations", in the same transaction as the
/// migration itself, so a failed migration leaves neither its changes nor its record.
class DatabaseMigrator {
 public:
  /// How foreign keys are checked while a migration runs.
  enum class ForeignKeyChecks {
    /// Enforcement is switched off during the migration (so tables can be rebuilt) and the whole
    /// database is checked before commit; a violation fails the migration.
    deferred,
    /// Enforcement stays as the connection has it.
    immediate,
  };

  static constexpr std::string_view recordTableName = "tremoline_migrations";

  /// Registers a migration; a duplicate or empty identifier throws std::invalid_argument.
  DatabaseMigrator& registerMigration(std::string identifier, std::function<void(Database&)> migrate,
                                      ForeignKeyChecks foreignKeyChecks = ForeignKeyChecks::deferred);

  /// Applies the registered migrations not yet recorded, in order; the first failure throws (its
  /// DatabaseError names the migration) and later migrations do not run.
  void migrate(DatabaseWriter& writer) const;
  void migrate(Database& database) const;

  std::vector<std::string> registeredIdentifiers() const;
  /// Identifiers recorded in the database, in the order they were applied.
  static std::vector<std::string> appliedIdentifiers(Database& database);
  /// True when every registered migration has been applied.
  bool hasCompletedMigrations(Database& database) const;

  /// Creates the record table when missing.
  static void createRecordTable(Database& database);
  /// Records an identifier as applied (inside the caller's transaction).
  static void recordApplied(Database& database, std::string_view identifier);

 private:
  struct Migration {
    std::string identifier;
    std::function<void(Database&)> migrate;
    ForeignKeyChecks foreignKeyChecks;
  };
  void apply(Database& database, const Migration& migration) const;

  std::vector<Migration> migrations_;
};

}  // namespace tremoline::core::db
