#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/persistence/sqlite_store_connection.h"

namespace tremoline::platform {
class SerialQueue;
class TaskGroup;
}  // namespace tremoline::platform

namespace tremoline::core::persistence {

/// The single configuration row of a host's store, table "appConfiguration" (columns "id",
/// "version"). The module never creates the table or its row: the host's migrations do.
struct AppConfiguration {
  static constexpr std::string_view databaseTableName = "appConfiguration";

  std::int64_t id = 1;
  /// Schema version last recorded by SQLiteMigrator::migrate().
  std::uint64_t version = 0;

  /// The first row (no filter, no order); absent when the table is empty.
  static std::optional<AppConfiguration> fetchFirst(db::Database& database);
  /// Writes the columns that differ from `previous` into the row with this id; nothing when none
  /// differs. Throws db::DatabaseError (ResultCode::notFound) when no row has this id.
  void updateChanges(db::Database& database, const AppConfiguration& previous) const;

  friend bool operator==(const AppConfiguration&, const AppConfiguration&) = default;
};

/// One step of a host's schema history.
class SQLiteVersionMigration {
 public:
  virtual ~SQLiteVersionMigration() = default;
  /// The version this step brings the schema to.
  virtual std::uint64_t version() const = 0;
  /// The identifier the step is recorded under once applied; unique within a list. A step without
  /// name is never applied.
  virtual std::optional<std::string> name() const = 0;
  /// The structural step, run inside the migration's transaction.
  virtual void migrateStructure(db::Database& database) = 0;
};

/// A step that also moves data, after the structural steps.
class HasDataMigration : public SQLiteVersionMigration {
 public:
  /// Runs inside a write transaction; recorded in the same transaction, so it runs once.
  virtual void migrateData(db::Database& database) = 0;
};

/// What the migrator needs of its host.
class SQLiteDatabaseSettings {
 public:
  virtual ~SQLiteDatabaseSettings() = default;
  virtual std::uint64_t appVersion() const = 0;
  virtual const std::vector<std::shared_ptr<SQLiteVersionMigration>>& migrations() const = 0;
  /// The version stored in the database; 0 when the configuration table or its row is missing.
  virtual std::uint64_t storedDatabaseVersion(SQLiteStoreConnection& connection) = 0;
  virtual void storeDatabaseVersion(std::uint64_t version, SQLiteStoreConnection& connection) = 0;
};

/// Settings kept in the store's "appConfiguration" row.
class AppDatabaseSettings : public SQLiteDatabaseSettings {
 public:
  AppDatabaseSettings(std::uint64_t appVersion, std::vector<std::shared_ptr<SQLiteVersionMigration>> migrations);

  std::uint64_t appVersion() const override { return appVersion_; }
  void setAppVersion(std::uint64_t version) { appVersion_ = version; }
  const std::vector<std::shared_ptr<SQLiteVersionMigration>>& migrations() const override { return migrations_; }
  void setMigrations(std::vector<std::shared_ptr<SQLiteVersionMigration>> migrations) {
    migrations_ = std::move(migrations);
  }

  /// 0 for a missing table or an empty one; any other failure (an unreadable or corrupt store, a
  /// version that is no number) throws db::DatabaseError rather than pass for version 0.
  std::uint64_t storedDatabaseVersion(SQLiteStoreConnection& connection) override;
  /// In a write transaction; a missing table fails, and so does an empty one (record not found).
  void storeDatabaseVersion(std::uint64_t version, SQLiteStoreConnection& connection) override;

 private:
  std::uint64_t appVersion_;
  std::vector<std::shared_ptr<SQLiteVersionMigration>> migrations_;
};

/// Keeps a host's store in step with its releases: structural steps once each (by name), the
/// stored version raised to appVersion, and data steps newer than the version the store had.
class SQLiteMigrator {
 public:
  /// Called with the failure of a scheduled migration.
  using ErrorHandler = std::function<void(const std::exception_ptr&)>;

  SQLiteMigrator(std::shared_ptr<SQLiteStoreConnection> connection, std::shared_ptr<SQLiteDatabaseSettings> settings);

  const std::shared_ptr<SQLiteStoreConnection>& connection() const { return connection_; }
  void setConnection(std::shared_ptr<SQLiteStoreConnection> connection) { connection_ = std::move(connection); }
  const std::shared_ptr<SQLiteDatabaseSettings>& settings() const { return settings_; }
  void setSettings(std::shared_ptr<SQLiteDatabaseSettings> settings) { settings_ = std::move(settings); }
  /// The version read at the start of the last migrate(); 0 before.
  std::uint64_t databaseVersion() const { return databaseVersion_; }
  platform::SerialQueue& dataUpdaterQueue() const { return *dataUpdaterQueue_; }
  /// One serial queue "SQLiteMigrator" for the process, for callers that run the work items.
  static platform::SerialQueue& sharedDataUpdaterQueue();

  /// Applies the named structural steps not applied yet, in list order, then stores appVersion
  /// when the store's version was lower. Throws the first failure.
  void migrate();
  /// Runs, in list order, the data steps whose version is above databaseVersion() and that have not
  /// run before (each is recorded with its name). The first failure is logged and thrown; later
  /// steps do not run.
  void scheduleDataMigrations();
  /// Enters the group now and returns a work item that runs scheduleDataMigrations() and then
  /// leaves the group (also if it is dropped without running, so the group cannot hang).
  /// A failure goes to `onError`. The migrator must outlive the work item.
  std::function<void()> scheduleDataMigrations(platform::TaskGroup& group, ErrorHandler onError = {});
  /// As above, running migrate() first; its failure is logged at severe level, handed to `onError`,
  /// and the data steps still run.
  std::function<void()> scheduleStructureAndDataMigrations(platform::TaskGroup& group, ErrorHandler onError);

  /// Empties the store (schema and content; the file stays). Throws on failure.
  void eraseStoredDatabase();

  /// The record name of a data step.
  static std::string dataMigrationIdentifier(std::string_view name);

 private:
  std::shared_ptr<SQLiteStoreConnection> connection_;
  std::shared_ptr<SQLiteDatabaseSettings> settings_;
  std::uint64_t databaseVersion_ = 0;
  platform::SerialQueue* dataUpdaterQueue_;
};

// Helpers on a database.

/// "PRAGMA foreign_keys = ON/OFF".
void setForeignKeys(db::Database& database, bool on);
bool areForeignKeysOn(db::Database& database);
/// Whether the table has the column (case-insensitive). When the columns cannot be listed (the
/// table does not exist) the failure is logged at error level and the answer is false.
bool hasColumn(db::Database& database, std::string_view column, std::string_view table);
/// The SQL text of the statement as prepared, trimmed; absent when it does not prepare.
std::optional<std::string> sqlText(db::Database& database, std::string_view sql);
/// The last non-empty "."-separated piece of a description; absent when none.
std::optional<std::string> lastDescriptionComponent(std::string_view description);

}  // namespace tremoline::core::persistence
