/*
 * Checks the SQLite layer on real files in temporary folders: naming and configuring a store,
 * opening, tracing and deleting it, and migrating its schema. A factory opens a connection,
 * settings hold the app's version and migration list, and a migrator applies them to that
 * connection. Structure steps run first and record the version; data steps follow and are recorded
 * too, so reopening the file must not repeat them. Log lines are read through a logger set for the
 * whole module, so each test that checks them installs its own for its lifetime.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/db/database_pool.h"
#include "core/db/database_queue.h"
#include "core/persistence/connection_factory.h"
#include "core/persistence/core_persistence_module.h"
#include "core/persistence/sqlite_migrator.h"
#include "platform/dispatch/task_group.h"
#include "support/temporary_folder.h"

namespace tremoline::core::persistence {
namespace {

namespace fs = std::filesystem;
using tests::TemporaryFolder;

// Puts a collecting logger into the persistence module for as long as the object lives. The
// callback holds the object's address and the module has one logger slot, so it must not be
// copied, and two of them must not overlap.
struct CapturedLog {
  CapturedLog() {
    logger = std::make_shared<platform::Logger>("test");
    logger->addCallbackDestination(
        platform::LogLevel::verbose,
        [this](platform::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    CorePersistenceModule::setLogger(logger);
  }
  // Takes the logger out again, so that later tests do not write into a destroyed list.
  ~CapturedLog() { CorePersistenceModule::setLogger(nullptr); }
  // Looks for the text inside each line, at whatever level it was written, since a line may carry
  // more than the message.
  bool contains(const std::string& text) const {
    for (const auto& [level, line] : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
};

TEST(SQLiteStoreConnectionFactoryTest, FileNamesAndConfiguration) {
  struct Case {
    std::optional<std::string> suffix;
    std::string expected;
  };
  // An empty suffix is not the same as none: it still adds the hyphen, giving "catalog-", while no
  // suffix leaves "catalog".
  for (const Case& c : std::vector<Case>{{std::nullopt, "catalog"}, {"backup", "catalog-backup"}, {"", "catalog-"}}) {
    SQLiteStoreConnectionFactory factory("/data/stores", "catalog", c.suffix, "db");
    EXPECT_EQ(factory.fullDatabaseFileName(), c.expected);
    EXPECT_EQ(factory.databaseFileURL(), fs::path("/data/stores") / (c.expected + ".db"));
    // The default of the interface agrees.
    EXPECT_EQ(factory.ConnectionFactory::databaseFileURL(), factory.databaseFileURL());
  }
  // The short form places the store in the system's temporary folder with the extension "sqlite".
  SQLiteStoreConnectionFactory temporary("cache", std::nullopt);
  EXPECT_EQ(temporary.databaseFileURL(), fs::temp_directory_path() / "cache.sqlite");

  const db::Configuration configuration = temporary.makeConfiguration();
  EXPECT_TRUE(configuration.foreignKeysEnabled);
  EXPECT_FALSE(configuration.readOnly());
  EXPECT_EQ(configuration.label, "cache");
  EXPECT_EQ(configuration.maximumReaderCount, 16);
  EXPECT_EQ(configuration.busyTimeout, std::chrono::seconds(10));
  // Statement arguments stay out of the trace unless asked for, because they may hold user data. A
  // later test turns them on.
  EXPECT_FALSE(configuration.publicStatementArguments);
}

TEST(SQLiteStoreConnectionFactoryTest, OpenKeepsTheWalFileLogsAndDeletes) {
  TemporaryFolder folder;
  CapturedLog log;
  SQLiteStoreConnectionFactory factory(folder.path(), "store", std::nullopt, "sqlite");
  auto connection = factory.openConnection();
  EXPECT_EQ(connection->databaseFileName(), "store");
  EXPECT_TRUE(log.contains("Local SQLite opened at: " + factory.databaseFileURL().string()));
  connection->dbPool()->write([](db::Database& db) { db.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(connection->dbPool()->read([](db::Database& db) { return db.fetchValue<int>("SELECT x FROM t"); }), 1);
  connection->close();
  // Persistent WAL: the log file stays after the last connection closed.
  EXPECT_TRUE(fs::exists(folder.file("store.sqlite-wal")));

  // The connection was closed first, so no open handle can still use or recreate the files being
  // removed.
  connection->deleteDatabaseFiles();
  EXPECT_FALSE(fs::exists(folder.file("store.sqlite")));
  EXPECT_FALSE(fs::exists(folder.file("store.sqlite-wal")));
  EXPECT_FALSE(fs::exists(folder.file("store.sqlite-shm")));
  EXPECT_NO_THROW(factory.deleteDatabaseFiles());  // nothing there: nothing happens

  // The coordinated way of opening must give a working, writable store too. The singular delete
  // call that follows is checked for the main file only.
  auto coordinated = factory.openCoordinatedConnection();
  coordinated->dbPool()->write([](db::Database& db) { db.execute("CREATE TABLE t (x)"); });
  coordinated->close();
  factory.deleteDatabaseFile();
  EXPECT_FALSE(fs::exists(folder.file("store.sqlite")));
}

TEST(SQLiteStoreConnectionFactoryTest, ReadOnlyConfigurationLeavesTheWalSettingAlone) {
  TemporaryFolder folder;
  SQLiteStoreConnectionFactory factory(folder.path(), "store", std::nullopt, "sqlite");
  // Opens and closes once so that the file exists, since a read-only connection cannot create one.
  factory.openConnection()->close();
  db::Configuration readOnly = factory.makeConfiguration();
  readOnly.openMode = db::OpenMode::readOnly;
  auto connection = factory.openConnection(readOnly);
  // Keeping the log file after close is a setting made on each connection. An ordinary open turns
  // it on, but a read-only one must leave it off.
  EXPECT_FALSE(connection->dbPool()->read([](db::Database& db) { return db.isPersistentWriteAheadLog(); }));
  connection->close();
}

TEST(SQLiteStoreConnectionFactoryTest, MissingFolderFailsWithoutLoggingAndInMemoryIgnoresDeletes) {
  TemporaryFolder folder;
  CapturedLog log;
  SQLiteStoreConnectionFactory factory(folder.path() / "missing", "store", std::nullopt, "sqlite");
  // SQLite creates a missing file but not a missing folder, and the factory does not create it
  // either, so both ways of opening throw.
  EXPECT_THROW(factory.openConnection(), db::DatabaseError);
  EXPECT_THROW(factory.openCoordinatedConnection(), db::DatabaseError);
  // The "opened" message belongs after a successful open, so a failure must leave the log empty.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));

  auto memory = factory.openInMemoryConnection();
  memory->dbPool()->write([](db::Database& db) { db.execute("CREATE TABLE t (x)"); });
  // An in-memory store has no files behind it, so deleting them does nothing and the table is
  // still there afterwards.
  memory->deleteDatabaseFiles();
  EXPECT_TRUE(memory->dbPool()->read([](db::Database& db) { return db.hasTable("t"); }));
  EXPECT_TRUE(log.lines.empty());
}

TEST(SQLiteStoreConnectionFactoryTest, DebugRequestTracesStatementsWithArguments) {
  CapturedLog log;
  // The last option is the debug request. It switches on readable arguments, so the trace shows 42
  // where the statement has a question mark. The store is opened in memory, so nothing is created
  // under the given path.
  SQLiteStoreConnectionFactory factory(
      SQLiteStoreConnectionFactory::Options("/tmp", "debug", std::nullopt, "sqlite", true));
  EXPECT_TRUE(factory.makeConfiguration().publicStatementArguments);
  auto memory = factory.openInMemoryConnection();
  memory->dbPool()->write([](db::Database& db) {
    db.execute("CREATE TABLE t (x)");
    db.execute("INSERT INTO t VALUES (?)", {42});
  });
  EXPECT_TRUE(log.contains("INSERT INTO t VALUES (42)"));
}

TEST(SQLiteStoreConnectionFactoryTest, FailedDeleteIsReportedAndStops) {
  CapturedLog log;
  TemporaryFolder folder;
  SQLiteStoreConnectionFactory factory(folder.path(), "store", std::nullopt, "sqlite");
  // A main "file" that cannot be removed (a folder with content, also for a privileged user).
  fs::create_directories(folder.path() / "store.sqlite" / "inside");
  std::ofstream(folder.file("store.sqlite-wal")) << "log";
  // The main file is removed before its companions. When that fails, the exception ends the call
  // before the log is touched, so the database and its log stay together.
  EXPECT_THROW(factory.deleteDatabaseFiles(), fs::filesystem_error);
  EXPECT_TRUE(log.contains("Deleting Cache File error : "));
  // The main file could not go, so its log was kept too.
  EXPECT_TRUE(fs::exists(folder.file("store.sqlite")));
  EXPECT_TRUE(fs::exists(folder.file("store.sqlite-wal")));
}

// A schema history: v1 creates the configuration table and its row, v2 adds a table with a data step.
class Step : public HasDataMigration {
 public:
  // The counter is borrowed, not owned, and must outlive the step. Several steps may share one,
  // which lets a test count data runs over separately built histories.
  Step(std::uint64_t version, std::optional<std::string> name, std::string structure, std::string data, int* dataRuns)
      : version_(version),
        name_(std::move(name)),
        structure_(std::move(structure)),
        data_(std::move(data)),
        dataRuns_(dataRuns) {}
  std::uint64_t version() const override { return version_; }
  std::optional<std::string> name() const override { return name_; }
  void migrateStructure(db::Database& database) override { database.execute(structure_); }
  void migrateData(db::Database& database) override {
    // Counts before running the SQL, so an attempt that fails is counted as well.
    ++*dataRuns_;
    // A step without data SQL still counts as run; only the statement is skipped.
    if (!data_.empty()) database.execute(data_);
  }

 private:
  std::uint64_t version_;
  std::optional<std::string> name_;
  std::string structure_;
  std::string data_;
  int* dataRuns_;
};

// Gives each test its own folder and counters, because googletest builds a new fixture per test.
// Calling open again within one test reaches the same file, which is how a relaunch of the app is
// imitated.
class SQLiteMigratorTest : public ::testing::Test {
 protected:
  std::shared_ptr<SQLiteStoreConnection> open() {
    return SQLiteStoreConnectionFactory(folder.path(), "app", std::nullopt, "sqlite").openConnection();
  }
  // Builds new step objects on each call, but they all count into the fixture's two counters. Step
  // 1 also inserts the row with version 0, because storing a version needs an existing row.
  std::vector<std::shared_ptr<SQLiteVersionMigration>> history() {
    return {
        std::make_shared<Step>(1, "v1",
                               "CREATE TABLE appConfiguration (id INTEGER PRIMARY KEY, version INTEGER NOT NULL);"
                               "INSERT INTO appConfiguration VALUES (1, 0)",
                               "", &v1Runs),
        std::make_shared<Step>(2, "v2", "CREATE TABLE item (name TEXT)", "INSERT INTO item VALUES ('seeded')", &v2Runs),
    };
  }
  int items(SQLiteStoreConnection& connection) {
    return connection.dbPool()
        ->read([](db::Database& db) { return db.fetchValue<int>("SELECT count(*) FROM item"); })
        .value_or(-1);
  }
  TemporaryFolder folder;
  int v1Runs = 0;
  int v2Runs = 0;
};

TEST_F(SQLiteMigratorTest, StructureAndDataStepsRunOnceAlsoAfterReopen) {
  auto settings = std::make_shared<AppDatabaseSettings>(2, history());
  {
    auto connection = open();
    SQLiteMigrator migrator(connection, settings);
    // Nothing exists yet, not even the configuration table, and that reads as version 0 and not as
    // an error.
    EXPECT_EQ(settings->storedDatabaseVersion(*connection), 0u);
    migrator.migrate();
    // The migrator reports the version it found before the run, so it stays at 0 while the file
    // already holds 2.
    EXPECT_EQ(migrator.databaseVersion(), 0u);
    EXPECT_EQ(settings->storedDatabaseVersion(*connection), 2u);
    // Data steps come after migrate because they need its tables: the seeded row goes into "item",
    // which step 2 creates.
    migrator.scheduleDataMigrations();
    migrator.scheduleDataMigrations();  // recorded: not again
    EXPECT_EQ(v1Runs, 1);
    EXPECT_EQ(v2Runs, 1);
    EXPECT_EQ(items(*connection), 1);
    connection->close();
  }
  {
    // A data step newer than the app version is also run only once across launches.
    settings->setMigrations(
        {history()[0], history()[1],
         std::make_shared<Step>(5, "v5", "CREATE TABLE later (x)", "INSERT INTO item VALUES ('v5')", &v2Runs)});
    auto connection = open();
    SQLiteMigrator migrator(connection, settings);
    migrator.migrate();
    // The store was left at version 2 by the first launch, and the app version is still 2,
    // although the list now reaches 5.
    EXPECT_EQ(migrator.databaseVersion(), 2u);
    migrator.scheduleDataMigrations();
    // One seeded row from the first launch plus the one from step 5. A second run of step 2 would
    // make it 3.
    EXPECT_EQ(items(*connection), 2);
    connection->close();
  }
  {
    auto connection = open();
    SQLiteMigrator migrator(connection, settings);
    migrator.migrate();
    migrator.scheduleDataMigrations();
    // Still 2 on the third launch, so the record of step 5 is kept in the file and does not depend
    // on the app version having reached 5.
    EXPECT_EQ(items(*connection), 2);
    EXPECT_EQ(v1Runs, 1);
  }
}

TEST_F(SQLiteMigratorTest, VersionStorageEdgeCases) {
  auto connection = open();
  // An empty configuration table: version 0, and storing a version fails (record not found).
  connection->dbPool()->write([](db::Database& db) {
    db.execute("CREATE TABLE appConfiguration (id INTEGER PRIMARY KEY, version INTEGER NOT NULL)");
  });
  AppDatabaseSettings settings(3, {});
  EXPECT_EQ(settings.storedDatabaseVersion(*connection), 0u);
  // Written as try and catch, not EXPECT_THROW, because the result code matters: notFound tells a
  // missing row from any other database failure.
  try {
    settings.storeDatabaseVersion(3, *connection);
    FAIL() << "stored a version without a row";
  } catch (const db::DatabaseError& error) {
    EXPECT_EQ(error.code(), db::ResultCode::notFound);
  }
  // An empty list of migrations still stores the version when the row exists.
  connection->dbPool()->write([](db::Database& db) { db.execute("INSERT INTO appConfiguration VALUES (1, 1)"); });
  SQLiteMigrator migrator(
      connection, std::make_shared<AppDatabaseSettings>(3, std::vector<std::shared_ptr<SQLiteVersionMigration>>{}));
  // With no steps to run, the stored version still moves from 1 to the app's 3.
  migrator.migrate();
  EXPECT_EQ(settings.storedDatabaseVersion(*connection), 3u);
  // Stored version above the app version: nothing is written.
  SQLiteMigrator older(
      connection, std::make_shared<AppDatabaseSettings>(2, std::vector<std::shared_ptr<SQLiteVersionMigration>>{}));
  older.migrate();
  EXPECT_EQ(settings.storedDatabaseVersion(*connection), 3u);

  // A version that is no number is an error, not version 0.
  connection->dbPool()->write([](db::Database& db) { db.execute("UPDATE appConfiguration SET version = 'abc'"); });
  // SQLite keeps 'abc' as text even in an INTEGER column, because only text that looks like a
  // number is converted. Reading it as 0 would make a damaged store look new and start the
  // migrations over.
  EXPECT_THROW(settings.storedDatabaseVersion(*connection), db::DatabaseError);
}

TEST_F(SQLiteMigratorTest, UnnamedStepsAreSkippedAndFailuresReported) {
  CapturedLog log;
  int runs = 0;
  // Three steps of version 1: one without a name, one whose data SQL names a table that does not
  // exist, and one that would succeed. One counter serves all three, so it shows how far the data
  // steps got.
  auto settings = std::make_shared<AppDatabaseSettings>(
      1, std::vector<std::shared_ptr<SQLiteVersionMigration>>{
             std::make_shared<Step>(1, std::nullopt, "CREATE TABLE unnamed (x)", "", &runs),
             std::make_shared<Step>(1, "broken-data", "CREATE TABLE item (name TEXT)", "INSERT INTO missing VALUES (1)",
                                    &runs),
             std::make_shared<Step>(1, "after", "CREATE TABLE after (x)", "INSERT INTO item VALUES ('x')", &runs),
         });
  auto connection = open();
  SQLiteMigrator migrator(connection, settings);
  // No configuration table: storing the version fails and is reported.
  EXPECT_THROW(migrator.migrate(), db::DatabaseError);
  // A step is identified by its name, so one without a name can't be recorded. It is logged and
  // passed over, and its table is not created.
  EXPECT_TRUE(log.contains("Could not parse migration name: nil"));
  EXPECT_FALSE(connection->dbPool()->read([](db::Database& db) { return db.hasTable("unnamed"); }));
  // The structure steps take effect although migrate ends with an exception, since storing the
  // version comes after them.
  EXPECT_TRUE(connection->dbPool()->read([](db::Database& db) { return db.hasTable("after"); }));

  // The broken step stops the sequence, so the later step does not insert its row and "item" stays
  // empty.
  EXPECT_THROW(migrator.scheduleDataMigrations(), db::DatabaseError);
  EXPECT_EQ(runs, 1);  // stopped at the broken step
  EXPECT_EQ(items(*connection), 0);

  platform::TaskGroup group;
  std::vector<std::string> errors;
  // In the scheduled form failures go to this handler and do not leave the work item. Rethrowing
  // is the way to read the message out of an exception pointer.
  auto work = migrator.scheduleStructureAndDataMigrations(group, [&](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  // The group is entered when the work item is made, not when it runs. Waiting on the group
  // therefore also covers work that has not started.
  EXPECT_EQ(group.count(), 1u);
  work();
  EXPECT_EQ(group.count(), 0u);
  EXPECT_EQ(errors.size(), 2u);  // the version store, then the data step
  EXPECT_TRUE(log.contains("Migration error: "));

  // A work item dropped without running still leaves its group.
  { auto dropped = migrator.scheduleDataMigrations(group); }
  EXPECT_EQ(group.count(), 0u);
}

TEST_F(SQLiteMigratorTest, EraseAndHelpers) {
  CapturedLog log;
  auto connection = open();
  SQLiteMigrator migrator(connection, std::make_shared<AppDatabaseSettings>(1, history()));
  migrator.migrate();
  // Erasing empties the database through the open connection: the tables are gone but the file
  // stays, so the connection can be used straight on.
  migrator.eraseStoredDatabase();
  EXPECT_FALSE(connection->dbPool()->read([](db::Database& db) { return db.hasTable("item"); }));
  EXPECT_TRUE(fs::exists(folder.file("app.sqlite")));

  connection->dbPool()->write([](db::Database& db) {
    // A doubled quote inside a quoted name stands for one quote, so the table is called odd"name.
    // hasColumn gets the plain name and has to do the quoting itself.
    db.execute("CREATE TABLE \"odd\"\"name\" (id INTEGER)");
    // Column names are compared without regard to case, as SQLite does: "ID" finds "id".
    EXPECT_TRUE(hasColumn(db, "ID", "odd\"name"));
    EXPECT_FALSE(hasColumn(db, "other", "odd\"name"));
  });
  connection->dbPool()->read([](db::Database& db) {
    // A missing table gives false and a log line, not an exception.
    EXPECT_FALSE(hasColumn(db, "id", "missing"));
    // The text comes back trimmed if SQLite accepts the statement. A misspelled keyword gives no
    // value.
    EXPECT_EQ(sqlText(db, "  SELECT 1  "), "SELECT 1");
    EXPECT_EQ(sqlText(db, "SELEC 1"), std::nullopt);
  });
  EXPECT_TRUE(log.contains("Failed to search for columne id in table missing because of error: "));

  // SQLite ignores a change of the foreign key setting inside an open transaction, so this must
  // run without one. With a plain write the setting would stay as it was.
  connection->dbPool()->writeWithoutTransaction([](db::Database& db) {
    setForeignKeys(db, false);
    EXPECT_FALSE(areForeignKeysOn(db));
    setForeignKeys(db, true);
    EXPECT_TRUE(areForeignKeysOn(db));
  });
  EXPECT_EQ(lastDescriptionComponent("CatalogType.Lightroom"), "Lightroom");
  // Empty parts between or after dots are skipped, so "a..b.." gives "b". Text with nothing but
  // dots, or no text, has no component to return.
  EXPECT_EQ(lastDescriptionComponent("a..b.."), "b");
  EXPECT_EQ(lastDescriptionComponent("..."), std::nullopt);
  EXPECT_EQ(lastDescriptionComponent(""), std::nullopt);
}

}  // namespace
}  // namespace tremoline::core::persistence
