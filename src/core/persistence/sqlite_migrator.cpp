#include "core/persistence/sqlite_migrator.h"

#include <atomic>

#include "core/db/database_migrator.h"
#include "core/persistence/core_persistence_module.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/dispatch/task_group.h"

namespace tremoline::core::persistence {

namespace {

std::string quotedTable() { return db::quoteIdentifier(AppConfiguration::databaseTableName); }

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Leaves the group exactly once: when the work item has run, or when its last copy goes away.
class GroupTicket {
 public:
  explicit GroupTicket(platform::TaskGroup& group) : group_(group) { group_.enter(); }
  ~GroupTicket() { leave(); }
  GroupTicket(const GroupTicket&) = delete;
  GroupTicket& operator=(const GroupTicket&) = delete;
  void leave() {
    if (!left_.exchange(true)) group_.leave();
  }

 private:
  platform::TaskGroup& group_;
  std::atomic<bool> left_{false};
};

}  // namespace

std::optional<AppConfiguration> AppConfiguration::fetchFirst(db::Database& database) {
  const auto row = database.fetchOne("SELECT * FROM " + quotedTable() + " LIMIT 1");
  if (!row) return std::nullopt;
  AppConfiguration configuration;
  configuration.id = row->require<std::int64_t>("id");
  configuration.version = row->require<std::uint64_t>("version");
  return configuration;
}

void AppConfiguration::updateChanges(db::Database& database, const AppConfiguration& previous) const {
  if (id != previous.id) {
    throw db::DatabaseError(db::ResultCode::misuse, "the primary key of a record cannot change");
  }
  if (version == previous.version) return;
  database.execute("UPDATE " + quotedTable() + " SET version = ? WHERE id = ?", {version, id});
  if (database.changesCount() == 0) {
    throw db::DatabaseError(
        db::ResultCode::notFound,
        "record not found: no row of " + std::string(databaseTableName) + " has id " + std::to_string(id), {},
        database.path());
  }
}

AppDatabaseSettings::AppDatabaseSettings(std::uint64_t appVersion,
                                         std::vector<std::shared_ptr<SQLiteVersionMigration>> migrations)
    : appVersion_(appVersion), migrations_(std::move(migrations)) {}

std::uint64_t AppDatabaseSettings::storedDatabaseVersion(SQLiteStoreConnection& connection) {
  return connection.dbPool()->read([](db::Database& database) -> std::uint64_t {
    if (!database.hasTable(AppConfiguration::databaseTableName)) return 0;
    const auto configuration = AppConfiguration::fetchFirst(database);
    return configuration ? configuration->version : 0;
  });
}

void AppDatabaseSettings::storeDatabaseVersion(std::uint64_t version, SQLiteStoreConnection& connection) {
  connection.dbPool()->write([version](db::Database& database) {
    const AppConfiguration stored = AppConfiguration::fetchFirst(database).value_or(AppConfiguration{});
    AppConfiguration updated = stored;
    updated.version = version;
    updated.updateChanges(database, stored);
  });
}

SQLiteMigrator::SQLiteMigrator(std::shared_ptr<SQLiteStoreConnection> connection,
                               std::shared_ptr<SQLiteDatabaseSettings> settings)
    : connection_(std::move(connection)),
      settings_(std::move(settings)),
      dataUpdaterQueue_(&sharedDataUpdaterQueue()) {}

platform::SerialQueue& SQLiteMigrator::sharedDataUpdaterQueue() {
  static platform::SerialQueue queue("SQLiteMigrator");
  return queue;
}

std::string SQLiteMigrator::dataMigrationIdentifier(std::string_view name) { return "data:" + std::string(name); }

void SQLiteMigrator::migrate() {
  db::DatabaseMigrator migrator;
  databaseVersion_ = settings_->storedDatabaseVersion(*connection_);
  for (const auto& migration : settings_->migrations()) {
    const auto name = migration->name();
    if (!name) {
      TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "migrate()", "Could not parse migration name: nil");
      continue;
    }
    migrator.registerMigration(*name, [migration](db::Database& database) { migration->migrateStructure(database); });
  }
  migrator.migrate(*connection_->dbPool());
  if (databaseVersion_ < settings_->appVersion())
    settings_->storeDatabaseVersion(settings_->appVersion(), *connection_);
}

void SQLiteMigrator::scheduleDataMigrations() {
  for (const auto& migration : settings_->migrations()) {
    auto* data = dynamic_cast<HasDataMigration*>(migration.get());
    if (!data || data->version() <= databaseVersion_) continue;
    const auto name = data->name();
    if (!name) {
      // Without a name the step cannot be recorded, and an unnamed migration is never applied.
      TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "scheduleDataMigrations()",
                                "Could not parse migration name: nil");
      continue;
    }
    const std::string identifier = dataMigrationIdentifier(*name);
    try {
      connection_->dbPool()->write([&](db::Database& database) {
        db::DatabaseMigrator::createRecordTable(database);
        if (database.fetchOne(
                "SELECT 1 FROM " + db::quoteIdentifier(db::DatabaseMigrator::recordTableName) + " WHERE identifier = ?",
                {identifier})) {
          return;  // ran before
        }
        data->migrateData(database);
        db::DatabaseMigrator::recordApplied(database, identifier);
      });
    } catch (const std::exception& error) {
      TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "scheduleDataMigrations()", std::string(error.what()));
      throw;
    }
  }
}

std::function<void()> SQLiteMigrator::scheduleDataMigrations(platform::TaskGroup& group, ErrorHandler onError) {
  auto ticket = std::make_shared<GroupTicket>(group);
  return [this, ticket, onError = std::move(onError)] {
    try {
      scheduleDataMigrations();
    } catch (...) {
      if (onError) onError(std::current_exception());
    }
    ticket->leave();
  };
}

std::function<void()> SQLiteMigrator::scheduleStructureAndDataMigrations(platform::TaskGroup& group,
                                                                         ErrorHandler onError) {
  auto ticket = std::make_shared<GroupTicket>(group);
  return [this, ticket, onError = std::move(onError)] {
    try {
      migrate();
    } catch (...) {
      const auto error = std::current_exception();
      TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::severe, "scheduleStructureAndDataMigrations(group:onError:)",
                                "Migration error: " + describe(error));
      if (onError) onError(error);
    }
    try {
      scheduleDataMigrations();
    } catch (...) {
      if (onError) onError(std::current_exception());
    }
    ticket->leave();
  };
}

void SQLiteMigrator::eraseStoredDatabase() {
  try {
    connection_->dbPool()->writeWithoutTransaction([](db::Database& database) {
      database.clearSchemaCache();
      database.erase();
    });
  } catch (const std::exception& error) {
    TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "eraseStoredDatabase()",
                              std::string("error erasing db: ") + error.what());
    throw;
  }
}

void setForeignKeys(db::Database& database, bool on) { database.setForeignKeysEnabled(on); }

bool areForeignKeysOn(db::Database& database) {
  return database.fetchValue<bool>("PRAGMA foreign_keys").value_or(false);
}

bool hasColumn(db::Database& database, std::string_view column, std::string_view table) {
  try {
    const auto columns = database.columns(table);
    const auto lowered = [](std::string_view text) {
      std::string result(text);
      for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return result;
    };
    const std::string wanted = lowered(column);
    for (const auto& info : columns) {
      if (lowered(info.name) == wanted) return true;
    }
    return false;
  } catch (const db::DatabaseError& error) {
    TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "hasColumn(named:in:)",
                              "Failed to search for columne " + std::string(column) + " in table " +
                                  std::string(table) + " because of error: " + error.what());
    return false;
  }
}

std::optional<std::string> sqlText(db::Database& database, std::string_view sql) {
  try {
    std::string text = database.prepare(sql).sql();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

std::optional<std::string> lastDescriptionComponent(std::string_view description) {
  std::optional<std::string> last;
  std::size_t start = 0;
  while (start <= description.size()) {
    const std::size_t dot = description.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? description.size() : dot;
    if (end > start) last = std::string(description.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return last;
}

}  // namespace tremoline::core::persistence
