/*
 * Runs migrations against real SQLite databases and checks which ones took effect, which were
 * undone and what the database records as applied. A test registers named closures on a migrator,
 * hands it a queue to migrate, then reads back tables, columns and applied identifiers through
 * that same queue. Registration order matters: a failing migration keeps the earlier ones and
 * stops the later ones.
 */
#include <gtest/gtest.h>

#include "core/db/database_migrator.h"
#include "core/db/database_queue.h"
#include "support/temporary_folder.h"

namespace tremoline::core::db {
namespace {

using tests::TemporaryFolder;

TEST(DatabaseMigratorTest, MigrationsRunOnceAlsoAfterReopen) {
  TemporaryFolder folder;
  const std::string path = folder.file("app.db");
  int runsA = 0;
  int runsB = 0;
  // Builds a fresh migrator for each call, so what has already run can be known from the database
  // file alone, not from the object. The closures count their runs in the enclosing test's
  // variables.
  const auto makeMigrator = [&](bool withSecond) {
    DatabaseMigrator migrator;
    migrator.registerMigration("v1-create", [&](Database& db) {
      ++runsA;
      db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT)");
    });
    if (withSecond) {
      migrator.registerMigration("v2-add-column", [&](Database& db) {
        ++runsB;
        db.execute("ALTER TABLE item ADD COLUMN rating INTEGER");
      });
    }
    return migrator;
  };
  {
    DatabaseQueue queue(path);
    makeMigrator(false).migrate(queue);
    makeMigrator(false).migrate(queue);
  }
  EXPECT_EQ(runsA, 1);
  {
    DatabaseQueue queue(path);
    const DatabaseMigrator migrator = makeMigrator(true);
    // The file holds v1 from the first queue, but this migrator also registers v2, so its work is
    // not complete yet.
    EXPECT_FALSE(queue.read([&](Database& db) { return migrator.hasCompletedMigrations(db); }));
    migrator.migrate(queue);
    migrator.migrate(queue);
    EXPECT_TRUE(queue.read([&](Database& db) { return migrator.hasCompletedMigrations(db); }));
    EXPECT_EQ(queue.read([](Database& db) { return DatabaseMigrator::appliedIdentifiers(db); }),
              (std::vector<std::string>{"v1-create", "v2-add-column"}));
    EXPECT_TRUE(queue.read([](Database& db) { return db.hasColumn("item", "rating"); }));
  }
  EXPECT_EQ(runsA, 1);
  EXPECT_EQ(runsB, 1);
}

TEST(DatabaseMigratorTest, FailedMigrationLeavesNoTraceAndStopsLaterOnes) {
  auto queue = DatabaseQueue::inMemory();
  bool laterRan = false;
  DatabaseMigrator migrator;
  migrator.registerMigration("ok", [](Database& db) { db.execute("CREATE TABLE a (x)"); });
  // The first statement succeeds and the second fails. Table b would therefore remain if the
  // migration were not undone as a whole.
  migrator.registerMigration("broken", [](Database& db) {
    db.execute("CREATE TABLE b (x)");
    db.execute("INSERT INTO no_such_table VALUES (1)");
  });
  migrator.registerMigration("later", [&](Database&) { laterRan = true; });
  try {
    migrator.migrate(*queue);
    FAIL() << "a broken migration succeeded";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("\"broken\""), std::string::npos);
  }
  EXPECT_FALSE(laterRan);
  queue->read([](Database& db) {
    EXPECT_TRUE(db.hasTable("a"));
    EXPECT_FALSE(db.hasTable("b"));
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), std::vector<std::string>{"ok"});
  });
}

TEST(DatabaseMigratorTest, DeferredForeignKeyChecksAllowRebuildsButCatchViolations) {
  auto queue = DatabaseQueue::inMemory();
  queue->write([](Database& db) {
    db.execute(
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES parent(id));"
        "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1, 1);");
  });
  DatabaseMigrator migrator;
  // Rebuilding the parent table would fail with immediate checks.
  migrator.registerMigration("rebuild-parent", [](Database& db) {
    // The ids are copied before the drop, so child row 1 finds parent 1 again once the new table
    // has taken the old name.
    db.execute(
        "CREATE TABLE parent_new (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO parent_new (id) SELECT id FROM parent;"
        "DROP TABLE parent; ALTER TABLE parent_new RENAME TO parent;");
  });
  // No parent has id 99, so this migration must fail and its row must go: the count of child stays
  // 1, while the rebuild before it is kept.
  migrator.registerMigration("orphan", [](Database& db) { db.execute("INSERT INTO child VALUES (2, 99)"); });
  EXPECT_THROW(migrator.migrate(*queue), DatabaseError);
  queue->read([](Database& db) {
    EXPECT_TRUE(db.hasColumn("parent", "name"));
    EXPECT_EQ(db.fetchValue<int>("SELECT count(*) FROM child"), 1);
    // Enforcement must be on again even though the last migration failed.
    EXPECT_TRUE(db.foreignKeysEnabled());
  });
}

TEST(DatabaseMigratorTest, RegistrationRejectsDuplicatesAndEmptyNames) {
  DatabaseMigrator migrator;
  migrator.registerMigration("a", [](Database&) {});
  // Names are refused at registration, before a database is involved.
  EXPECT_THROW(migrator.registerMigration("a", [](Database&) {}), std::invalid_argument);
  EXPECT_THROW(migrator.registerMigration("", [](Database&) {}), std::invalid_argument);
}

}  // namespace
}  // namespace tremoline::core::db
