/*
 * Exercises the SQLite wrapper through real databases, in memory where no file is needed and
 * otherwise in a temporary folder. The tests run from opening and schema lookups through
 * transactions and savepoints to the helpers built on a connection: insert tracking, deferred
 * indexes, backup, interruption and the record of full databases. Most cases change some rows,
 * then ask the same connection with plain SQL what is left, so the stored data is checked along
 * with the return values. Guards and scopes act when they are destroyed, which is why inner blocks
 * mark the points where state must change.
 */
#include "core/db/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/db/deferred_indexes.h"
#include "core/db/inserted_rows.h"
#include "core/db/interrupt_on_cancel.h"
#include "support/temporary_folder.h"

namespace tremoline::core::db {
namespace {

using tests::TemporaryFolder;

// Builds the fixture several tests count against: ids 1 and 2, where 'two' has a NULL rating.
// Expectations of 2 photos elsewhere rest on these inserts, so adding a row here breaks them. The
// connection is returned open, and callers that only want the file on disk close it at once.
Database makeSample(const std::string& path) {
  Database database(path);
  database.execute(
      "CREATE TABLE photo (id INTEGER PRIMARY KEY, name TEXT, rating REAL, data BLOB);"
      "INSERT INTO photo (name, rating) VALUES ('one', 1.5);"
      "INSERT INTO photo (name, rating) VALUES ('two', NULL);");
  return database;
}

// Covers three refusals: a write through a read-only connection, a read-only open of a missing
// file, and a read-write open of one. The error has to carry the result code and the file name as
// separate values, and its text has to contain the path too.
TEST(DatabaseOpen, ReadOnlyRefusesWritesAndMissingFiles) {
  TemporaryFolder folder;
  const std::string path = folder.file("catalog.db");
  makeSample(path).close();

  Configuration readOnly;
  readOnly.openMode = OpenMode::readOnly;
  Database database(path, readOnly);
  EXPECT_TRUE(database.isReadOnly());
  EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM photo"), 2);
  try {
    database.execute("INSERT INTO photo (name) VALUES ('three')");
    FAIL() << "a read-only database accepted a write";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::readOnly);
    EXPECT_EQ(error.fileName(), path);
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
  }

  try {
    Database missing(folder.file("missing.db"), readOnly);
    FAIL() << "opened a missing file";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::cantOpen);
    EXPECT_EQ(error.fileName(), folder.file("missing.db"));
  }
  // This mode allows writing but not creating, so the open must throw. The existence check
  // afterwards covers both attempts on missing.db: neither may leave an empty file behind.
  Configuration mustExist;
  mustExist.openMode = OpenMode::readWrite;
  EXPECT_THROW(Database(folder.file("missing.db"), mustExist), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing.db")));
}

TEST(DatabaseOpen, ImmutableReadsInPlaceWithOddCharactersInThePath) {
  TemporaryFolder folder;
  // '?' and '#' and '%' would start URI parameters or escapes if not escaped.
  const std::string path = folder.file("odd ?name#100%.db");
  makeSample(path).close();

  Configuration immutable;
  immutable.immutable = true;
  // Setting only the immutable flag, with the open mode left at its default, must already make the
  // connection read-only. Reading row 1 also proves that the odd name led to the file made above
  // and not to a shortened path such as "odd ".
  Database database(path, immutable);
  EXPECT_TRUE(database.isReadOnly());
  EXPECT_EQ(database.fetchValue<std::string>("SELECT name FROM photo WHERE id = 1"), "one");
  EXPECT_THROW(database.execute("DELETE FROM photo"), DatabaseError);
  database.close();
  // Neither a journal nor a WAL file may remain beside the database, even though a DELETE was
  // attempted.
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST(DatabaseOpen, AFileThatIsNoDatabaseFailsAtOpenNamingTheFile) {
  TemporaryFolder folder;
  const std::string path = folder.file("notes.db");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the database opens the file.
  std::ofstream(path) << "this is not an SQLite database, but it is long enough to have a header page.....";
  try {
    // SQLite itself opens files lazily and would report foreign content only at the first read.
    // The constructor has to touch the content, so that the error appears here and not at some
    // later statement.
    Database database(path);
    FAIL() << "opened a text file";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::notADatabase);
    EXPECT_NE(std::string(error.what()).find("notes.db"), std::string::npos);
  }
}

TEST(DatabaseOpen, PreparationStepsRunAndAFailingStepFailsTheOpen) {
  int runs = 0;
  Configuration configuration;
  // The step receives the connection being opened. Its table is a temporary one, which belongs to
  // that connection alone, so finding it afterwards shows that the step ran on the returned
  // connection and that hasTable also sees temporary tables.
  configuration.prepareDatabase.push_back([&](Database& db) {
    ++runs;
    db.execute("CREATE TEMP TABLE prepared (x)");
  });
  Database database = Database::inMemory(configuration);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(database.hasTable("prepared"));

  configuration.prepareDatabase.push_back([](Database& db) { db.execute("SELECT * FROM no_such_table"); });
  // The configuration is reused, so it now holds the good step and the failing one. One failing
  // step is enough to make the whole open throw, and no half-prepared database is handed out.
  EXPECT_THROW(Database::inMemory(configuration), DatabaseError);
}

TEST(DatabaseTrace, ShowsArgumentsOnlyWhenPublic) {
  for (const bool publicArguments : {false, true}) {
    // Declared before the database, and therefore destroyed after it, because the trace callback
    // holds a reference to this vector and might still be called while the connection closes.
    std::vector<std::string> traced;
    Configuration configuration;
    configuration.publicStatementArguments = publicArguments;
    configuration.trace = [&](const std::string& sql) { traced.push_back(sql); };
    Database database = Database::inMemory(configuration);
    database.execute("CREATE TABLE t (x)");
    // Drops what was traced while opening and creating the table, so the single entry expected
    // below can only come from the INSERT.
    traced.clear();
    database.execute("INSERT INTO t VALUES (?)", {"secret"});
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], publicArguments ? "INSERT INTO t VALUES ('secret')" : "INSERT INTO t VALUES (?)");
  }
}

TEST(DatabaseSchema, HasTableAndHasColumnQuoteNamesAndIgnoreCase) {
  Database database = Database::inMemory();
  // Inside a quoted SQL name a doubled quote stands for one, so this table is called: odd "table.
  // The lookups below pass that plain name and leave the quoting to the methods.
  database.execute("CREATE TABLE \"odd \"\"table\" (Id INTEGER, \"weird col\" TEXT)");
  database.execute("CREATE TABLE plain (x)");
  EXPECT_TRUE(database.hasTable("odd \"table"));
  EXPECT_TRUE(database.hasTable("ODD \"TABLE"));
  EXPECT_TRUE(database.hasTable("PLAIN"));
  EXPECT_FALSE(database.hasTable("missing"));
  // Pasted unescaped into a string literal, this name would turn the lookup into a condition that
  // is true for every row. It must be compared as one odd name, which no table has.
  EXPECT_FALSE(database.hasTable("plain' OR '1'='1"));

  EXPECT_TRUE(database.hasColumn("odd \"table", "ID"));
  EXPECT_TRUE(database.hasColumn("odd \"table", "weird col"));
  EXPECT_FALSE(database.hasColumn("odd \"table", "weird"));
  EXPECT_FALSE(database.hasColumn("missing", "id"));
  // A name crafted as SQL stays a name.
  EXPECT_FALSE(database.hasColumn("plain); DROP TABLE plain; --", "x"));
  EXPECT_TRUE(database.hasTable("plain"));

  const auto columns = database.columns("odd \"table");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, "Id");
  EXPECT_EQ(columns[0].declaredType, "INTEGER");
  EXPECT_EQ(columns[1].name, "weird col");
  // A missing table is an error for columns, while hasColumn above simply answers false for it.
  EXPECT_THROW(database.columns("missing"), DatabaseError);
}

// A large text is moved out of its row once; anything else, and the row's copies, stay as they were.
TEST(DatabaseRow, TakeTextMovesOnlyATextAndLeavesNull) {
  TemporaryFolder folder;
  Database database(folder.file("rows.sqlite"));
  // One column for each kind of value that matters: text, integer, a blob of two bytes that starts
  // with a zero byte, and NULL. The number and the blob are read again after the refused takes, to
  // show that a refusal changes nothing.
  auto row = *database.fetchOne("SELECT 'settings = {}' AS text, 7 AS number, x'00ff' AS data, NULL AS empty");
  // Copied before anything is taken. If the copy shared its storage with the row, the later move
  // would empty it as well.
  const Row copy = row;
  for (const char* column : {"number", "data", "empty", "missing"}) EXPECT_FALSE(row.takeText(column)) << column;
  EXPECT_EQ(row.get<std::int64_t>("number"), 7);
  EXPECT_EQ(row.value("data").blob()->size(), 2u);
  EXPECT_EQ(row.takeText("text"), "settings = {}");
  EXPECT_TRUE(row.isNull("text"));
  EXPECT_FALSE(row.takeText("text"));
  EXPECT_EQ(copy.get<std::string>("text"), "settings = {}");
}

TEST(DatabaseTransactions, SavepointRollbackLeavesNoRowsAndNestedSavepointsUnwindSeparately) {
  Database database = Database::inMemory();
  database.execute("CREATE TABLE t (x INTEGER)");
  // The fallback of -1 keeps a query without a value from passing as a count of zero.
  const auto count = [&] { return database.fetchValue<int>("SELECT count(*) FROM t").value_or(-1); };

  // Outside a transaction, SQLite's SAVEPOINT starts one, and ROLLBACK TO undoes the rows but
  // leaves the savepoint open. The check that no transaction is left therefore shows that the
  // savepoint was also released after its rollback.
  EXPECT_THROW(database.inSavepoint([](Database& db) {
    db.execute("INSERT INTO t VALUES (1)");
    db.execute("INSERT INTO t VALUES (2)");
    throw std::runtime_error("task failed");
  }),
               std::runtime_error);
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(database.isInsideTransaction());

  // Row 1 belongs to the transaction and row 2 to the released outer savepoint, so both survive.
  // Row 3 goes with the unreleased inner savepoint and row 4 with the explicit rollback. That
  // leaves two rows with the sum 1 + 2 = 3; the sum alone would also fit a lone row 3, hence the
  // check of the number of rows.
  database.inTransaction([&](Database& db) {
    db.execute("INSERT INTO t VALUES (1)");
    {
      Savepoint outer(db);
      db.execute("INSERT INTO t VALUES (2)");
      {
        Savepoint inner(db);
        db.execute("INSERT INTO t VALUES (3)");
      }  // not released: rolled back
      outer.release();
    }
    {
      Savepoint failed(db);
      db.execute("INSERT INTO t VALUES (4)");
      failed.rollback();
    }
  });
  EXPECT_EQ(database.fetchAll("SELECT x FROM t ORDER BY x").size(), 2u);
  EXPECT_EQ(database.fetchValue<int>("SELECT sum(x) FROM t"), 3);

  {
    Transaction transaction(database);
    database.execute("DELETE FROM t");
  }  // rolled back
  EXPECT_EQ(count(), 2);
  EXPECT_FALSE(database.isInsideTransaction());
}

TEST(DatabaseTransactions, SavepointsReuseTheirStatementsAtEveryDepth) {
  Database database = Database::inMemory();
  database.execute("CREATE TABLE t (x INTEGER)");
  // One round inserts x at the outer level and tries -x in a nested savepoint that throws. Only x
  // may stay, so any negative number in the table later would betray an inner rollback that did
  // not work.
  const auto oneRound = [](Database& db, int x) {
    db.inSavepoint([&](Database& outer) {
      outer.execute("INSERT INTO t VALUES (?)", {x});
      // A failed inner savepoint undoes only its own row, also beside an explicitly named one.
      Savepoint named(outer, "named");
      EXPECT_THROW(outer.inSavepoint([&](Database& inner) {
        inner.execute("INSERT INTO t VALUES (?)", {-x});
        throw std::runtime_error("inner failed");
      }),
                   std::runtime_error);
      named.release();
    });
  };
  database.inTransaction([&](Database& db) {
    oneRound(db, 1);
    // Counted after the first round, when the statements for each depth used here have been
    // prepared once. The 499 rounds that follow must not add any; a savepoint name that changed
    // from round to round would raise the count.
    const auto prepared = db.cachePreparedCount();
    for (int x = 2; x <= 500; ++x) oneRound(db, x);
    EXPECT_EQ(db.cachePreparedCount(), prepared) << "a savepoint statement is prepared once per depth";
  });
  EXPECT_EQ(database.fetchValue<int>("SELECT count(*) FROM t"), 500);
  // The smallest value is 1 only if none of the rows from -1 to -500 survived.
  EXPECT_EQ(database.fetchValue<int>("SELECT min(x) FROM t"), 1);
  EXPECT_FALSE(database.isInsideTransaction());
}

TEST(DatabaseInsertedRows, TakesBackOnlyTheGuardsInsertsAndSaysWhenThatIsNotEnough) {
  TemporaryFolder folder;
  Database database = makeSample(folder.file("catalog.db"));
  // The schema sets up the hard cases. The trigger noteGone writes to another table when a tag
  // named 'noted' is deleted, so deleting that row is not a plain reversal of its insert. The
  // trigger refuse aborts the statement after the row was already inserted.
  database.execute(
      "CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
      "CREATE TABLE keyed (name TEXT PRIMARY KEY) WITHOUT ROWID;"
      "CREATE TABLE gone (name TEXT);"
      "CREATE TRIGGER noteGone AFTER DELETE ON tag WHEN OLD.name = 'noted' BEGIN INSERT INTO gone VALUES (OLD.name); "
      "END;"
      "CREATE TRIGGER refuse AFTER INSERT ON tag WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); END");
  // A case lists the statements run under a guard and whether takeBack must report that deleting
  // the inserted rows restored everything. False means that the caller has to roll back to be
  // sure.
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    bool takenBack;
  };
  const std::vector<Case> cases = {
      {"inserts into two tables",
       {"INSERT INTO photo (name) VALUES ('p')", "INSERT INTO tag (name) VALUES ('t')"},
       true},
      // The hook saw the refused row before SQLite took its statement back.
      {"a statement that failed",
       {"INSERT INTO tag (name) VALUES ('t')", "INSERT INTO tag (name) VALUES ('refused')"},
       true},
      {"an update", {"INSERT INTO tag (name) VALUES ('t')", "UPDATE photo SET rating = 9 WHERE name = 'one'"}, false},
      {"a table without rowid", {"INSERT INTO keyed (name) VALUES ('k')"}, false},
      {"a delete that changes more", {"INSERT INTO tag (name) VALUES ('noted')"}, false},
  };
  for (const auto& c : cases) {
    // Gives each case the same start: the rollback at the end of the round removes whatever the
    // guard could not, so the next case again finds two photos and no tags.
    database.beginTransaction();
    {
      InsertedRows inserted(database);
      for (const auto& sql : c.statements) {
        try {
          database.execute(sql);
        } catch (const DatabaseError&) {
          // The failed statement's row is SQLite's to take back.
        }
      }
      // Called while the guard still exists, since it is the guard that knows the rows. For
      // 'noted', deleting the tag makes the trigger add a row to gone, so the answer is false even
      // though the tag itself is deleted.
      EXPECT_EQ(inserted.takeBack(), c.takenBack) << c.name;
    }
    // The counts are checked only where the guard claims success. After a refusal the tables may
    // hold anything until the rollback.
    if (c.takenBack) {
      EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM photo"), 2) << c.name;
      EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM tag"), 0) << c.name;
    }
    database.rollback();
  }
  // Rows written before the guard and after it are no concern of its.
  database.execute("INSERT INTO tag (name) VALUES ('before')");
  {
    InsertedRows inserted(database);
    database.execute("INSERT INTO tag (name) VALUES ('during')");
    EXPECT_TRUE(inserted.takeBack());
    database.execute("INSERT INTO tag (name) VALUES ('after')");
  }
  EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM tag WHERE name = 'during'"), 0);
  // The two that remain are 'before' and 'after'. The second was inserted while the guard was
  // alive but after its take-back, so destroying a guard must not delete anything by itself.
  EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM tag"), 2);
}

// The undo count lets a caller notice that rows written earlier may be gone. It has to change for
// an explicit rollback, a body that threw, a transaction ended by SQLite and a take-back, but not
// for commits, releases or a single failed statement.
TEST(DatabaseUndoCount, CountsEveryWayRowsCanBeUndoneAndNothingElse) {
  Database database = Database::inMemory();
  database.execute(
      "CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT UNIQUE); INSERT INTO tag (name) VALUES ('kept')");
  const auto failing = [](Database&) { throw std::runtime_error("the body failed"); };
  struct Case {
    const char* name;
    std::function<void()> run;
    bool undone;
  };
  // The cases share one database and run in this order. Each inserts its own letter, because name
  // is unique and the rows of the committed cases stay.
  const std::vector<Case> cases = {
      {"a committed transaction",
       [&] { database.inTransaction([](Database& db) { db.execute("INSERT INTO tag (name) VALUES ('a')"); }); }, false},
      {"a released savepoint",
       [&] { database.inSavepoint([](Database& db) { db.execute("INSERT INTO tag (name) VALUES ('b')"); }); }, false},
      // Inside a transaction only the statement is taken back, and the rows before it stay.
      {"a failed statement",
       [&] {
         database.beginTransaction();
         database.execute("INSERT INTO tag (name) VALUES ('e')");
         EXPECT_THROW(database.execute("INSERT INTO tag (name) VALUES ('kept')"), DatabaseError);
         database.commit();
       },
       false},
      {"a rolled-back transaction",
       [&] {
         database.beginTransaction();
         database.execute("INSERT INTO tag (name) VALUES ('c')");
         database.rollback();
       },
       true},
      {"a savepoint whose body threw", [&] { EXPECT_THROW(database.inSavepoint(failing), std::runtime_error); }, true},
      {"a transaction whose body threw", [&] { EXPECT_THROW(database.inTransaction(failing), std::runtime_error); },
       true},
      {"a transaction SQLite ended by itself",
       [&] {
         database.beginTransaction();
         // OR ROLLBACK makes the conflict with 'kept' end the whole transaction, not just the
         // statement. Nothing is committed or rolled back afterwards, because no transaction is
         // open any more, and the count must change although no rollback was called.
         EXPECT_THROW(database.execute("INSERT OR ROLLBACK INTO tag (name) VALUES ('kept')"), DatabaseError);
         EXPECT_FALSE(database.isInsideTransaction());
       },
       true},
      {"inserts taken back",
       [&] {
         // This transaction is committed, yet the count must change: the row is deleted by the
         // take-back and not by a rollback.
         database.beginTransaction();
         {
           InsertedRows inserted(database);
           database.execute("INSERT INTO tag (name) VALUES ('d')");
           EXPECT_TRUE(inserted.takeBack());
         }
         database.commit();
       },
       true},
  };
  for (const auto& c : cases) {
    // Only a difference is tested, not its size, so a single undo may raise the count by more than
    // one.
    const auto before = database.undoCount();
    c.run();
    EXPECT_EQ(database.undoCount() != before, c.undone) << c.name;
  }
}

// A task's own guard inside its runner's: the inner one takes back only its rows, the outer one
// saw them and their deletes, and watches again once the inner one is gone.
TEST(DatabaseInsertedRows, AGuardInsideAnotherTakesBackItsOwnRowsAndTheOuterOneSeesAll) {
  TemporaryFolder folder;
  Database database = makeSample(folder.file("catalog.db"));
  database.execute("CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT)");
  // Lists the tags in order of id, which here is the order of insertion, so the expected lists
  // read like the steps of the test.
  const auto tags = [&] {
    std::vector<std::string> names;
    for (const auto& row : database.fetchAll("SELECT name FROM tag ORDER BY id"))
      names.push_back(row.require<std::string>(0));
    return names;
  };
  for (const bool innerTakesBack : {false, true}) {
    SCOPED_TRACE(innerTakesBack);
    database.beginTransaction();
    {
      InsertedRows outer(database);
      database.execute("INSERT INTO tag (name) VALUES ('outer')");
      {
        InsertedRows inner(database);
        database.execute("INSERT INTO tag (name) VALUES ('inner')");
        database.execute("INSERT INTO photo (name) VALUES ('inner')");
        if (innerTakesBack) {
          EXPECT_TRUE(inner.takeBack());
        }
      }
      database.execute("INSERT INTO tag (name) VALUES ('after')");
      EXPECT_EQ(tags(), innerTakesBack ? (std::vector<std::string>{"outer", "after"})
                                       : (std::vector<std::string>{"outer", "inner", "after"}));
      // The inner guard's deletes are changes the outer one cannot undo by deleting.
      EXPECT_EQ(outer.takeBack(), !innerTakesBack);
    }
    if (!innerTakesBack) {
      EXPECT_TRUE(tags().empty());
      EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM photo"), 2);
    }
    // Needed for the round in which the outer guard refuses: its rows 'outer' and 'after' are
    // removed only here, and the final check expects 'later' alone.
    database.rollback();
  }
  // With both gone, no hook is left behind.
  database.execute("INSERT INTO tag (name) VALUES ('later')");
  EXPECT_EQ(tags(), std::vector<std::string>{"later"});
}

// A task inside a guard's watch takes back only its own rows; the guard's own account of what it
// saw stays right for the rest, and a change that was no insert spoils both.
TEST(DatabaseInsertedRows, RowsSinceAMarkAreTakenBackAndTheGuardGoesOn) {
  TemporaryFolder folder;
  Database database = makeSample(folder.file("catalog.db"));
  database.execute("CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT)");
  EXPECT_FALSE(InsertedRows::mark(database)) << "no guard watches";
  const auto count = [&](const char* table) {
    return database.fetchValue<std::int64_t>(std::string("SELECT count(*) FROM ") + table);
  };
  for (const bool updated : {false, true}) {
    SCOPED_TRACE(updated ? "an update after the mark" : "inserts only");
    database.beginTransaction();
    {
      InsertedRows inserted(database);
      database.execute("INSERT INTO tag (name) VALUES ('kept')");
      // The mark is set after 'kept', so a take-back to it may delete the two 'task' rows but must
      // leave 'kept' in place.
      const auto mark = InsertedRows::mark(database);
      ASSERT_TRUE(mark);
      database.execute("INSERT INTO tag (name) VALUES ('task')");
      database.execute("INSERT INTO photo (name) VALUES ('task')");
      if (updated) database.execute("UPDATE photo SET rating = 9 WHERE name = 'one'");
      // Read directly before the take-back, so that a change of the count can come from nothing
      // else. A refused take-back must leave the count as it is.
      const auto undos = database.undoCount();
      EXPECT_EQ(InsertedRows::takeBackTo(database, *mark), !updated);
      EXPECT_EQ(database.undoCount() != undos, !updated) << "rows taken back are an undo";
      if (!updated) {
        EXPECT_EQ(count("tag"), 1);
        EXPECT_EQ(count("photo"), 2);
        // Inserted after the take-back to the mark, to show that the guard still watches. Its own
        // take-back must now delete 'kept' and 'later' without stumbling over the 'task' rows that
        // are already gone.
        database.execute("INSERT INTO tag (name) VALUES ('later')");
      }
      // The guard's own take-back still accounts for every row it saw.
      EXPECT_EQ(inserted.takeBack(), !updated);
      if (!updated) {
        EXPECT_EQ(count("tag"), 0);
        EXPECT_EQ(count("photo"), 2);
      }
    }
    EXPECT_FALSE(InsertedRows::mark(database)) << "the guard is gone";
    database.rollback();
  }
}

// The rows of a guard inside another are the outer one's too: a take-back to a mark would leave
// the outer one counting rows that are gone, so nothing is taken back.
TEST(DatabaseInsertedRows, AGuardInsideAnotherTakesNothingBackToAMark) {
  Database database = Database::inMemory();
  database.execute("CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT)");
  database.beginTransaction();
  {
    InsertedRows outer(database);
    // Declared second, so it is destroyed first. The guards have to end in the reverse order of
    // their creation for the outer one to take over again.
    InsertedRows inner(database);
    const auto mark = InsertedRows::mark(database);
    ASSERT_TRUE(mark);
    database.execute("INSERT INTO tag (name) VALUES ('task')");
    EXPECT_FALSE(InsertedRows::takeBackTo(database, *mark));
    EXPECT_EQ(database.fetchValue<std::int64_t>("SELECT count(*) FROM tag"), 1);
  }
  database.rollback();
}

TEST(DatabaseDeferredIndexes, OrdinaryIndexesComeBackAsTheyWereAndUniqueOnesStay) {
  Database database = Database::inMemory();
  // The UNIQUE column g gets an automatic index, which SQLite stores without SQL text. The uneven
  // spacing in t_a and the WHERE part of t_ab are there to show that the statements come back word
  // for word and are not rebuilt from the columns.
  database.execute(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, g UNIQUE, a, b);"
      "CREATE INDEX t_a ON t( a );"
      "CREATE UNIQUE INDEX t_b ON t (b);"
      "CREATE INDEX t_ab ON t(a, b) WHERE a > 0;"
      "CREATE TABLE other (x); CREATE INDEX other_x ON other(x);");
  const auto schema = [&] {
    std::vector<std::string> entries;
    // coalesce is needed because the sql of an automatic index is NULL, while require expects a
    // text.
    for (const auto& row : database.fetchAll("SELECT name, coalesce(sql, '') FROM sqlite_master ORDER BY name"))
      entries.push_back(row.require<std::string>(0) + ": " + row.require<std::string>(1));
    return entries;
  };
  const auto before = schema();

  // A table that does not exist is passed over without an error. Only t_a and t_ab are dropped:
  // t_b and the automatic index enforce uniqueness, and other_x belongs to a table that was not
  // named.
  auto deferred = DeferredIndexes::drop(database, {"t", "missing"});
  EXPECT_EQ(deferred.names(), (std::vector<std::string>{"t_a", "t_ab"}));
  EXPECT_FALSE(database.fetchOne("SELECT 1 FROM sqlite_master WHERE name IN ('t_a', 't_ab')"));
  database.execute("INSERT INTO t (g, a, b) VALUES (1, 1, 1)");
  // The value of g differs from the first row (2 against 1) and only b repeats, so the failure
  // must come from t_b, the unique index that stayed.
  EXPECT_THROW(database.execute("INSERT INTO t (g, a, b) VALUES (2, 2, 1)"), DatabaseError)
      << "a unique index keeps its constraint while the others are away";

  database.inTransaction([&](Database& db) { deferred.restore(db); });
  EXPECT_EQ(schema(), before) << "same names and SQL text";
  EXPECT_TRUE(deferred.empty());
  deferred.restore(database);  // the second time does nothing
  EXPECT_EQ(schema(), before);

  // The third argument names indexes to leave in place. Without it t_a would be dropped here too.
  auto kept = DeferredIndexes::drop(database, {"t", "other"}, {"t_a"});
  EXPECT_EQ(kept.names(), (std::vector<std::string>{"t_ab", "other_x"})) << "an index asked for stays";
  kept.restore(database);
  EXPECT_EQ(schema(), before);
}

TEST(DatabaseDeferredIndexes, TheLeadingOnesComeBackFirstAndTheSchemaKeepsItsOrder) {
  const auto made = [] {
    Database database = Database::inMemory();
    database.execute(
        "CREATE TABLE asset (a, b); CREATE INDEX asset_a ON asset(a); CREATE INDEX asset_b ON asset(b);"
        "CREATE TABLE resource (r); CREATE INDEX resource_r ON resource(r);"
        "CREATE TABLE link (l); CREATE INDEX link_l ON link(l);");
    return database;
  };
  const auto schema = [](Database& database) {
    std::vector<std::string> entries;
    // Ordered by rowid and not by name, because the order of the schema entries is what this test
    // compares.
    for (const auto& row : database.fetchAll("SELECT name, sql FROM sqlite_master ORDER BY rowid"))
      entries.push_back(row.require<std::string>(0) + ": " + row.require<std::string>(1));
    return entries;
  };
  const std::vector<std::string> tables{"asset", "resource", "link"};
  // The reference: the same schema with its indexes dropped and restored in one go. Restoring in
  // two parts has to end with the same entries in the same order.
  Database once = made();
  DeferredIndexes::drop(once, tables).restore(once);

  Database database = made();
  auto deferred = DeferredIndexes::drop(database, tables);
  // The link table is no longer written, but its index comes after one that still is.
  deferred.restoreBefore(database, {"resource"});
  EXPECT_TRUE(database.fetchOne("SELECT 1 FROM sqlite_master WHERE name = 'asset_b'"));
  EXPECT_FALSE(database.fetchOne("SELECT 1 FROM sqlite_master WHERE name IN ('resource_r', 'link_l')"));
  EXPECT_EQ(deferred.names(), (std::vector<std::string>{"resource_r", "link_l"}));
  deferred.restoreBefore(database, {"resource"});  // nothing before the resource index is left
  EXPECT_EQ(deferred.names(), (std::vector<std::string>{"resource_r", "link_l"}));

  deferred.restore(database);
  EXPECT_TRUE(deferred.empty());
  EXPECT_EQ(schema(database), schema(once)) << "the same entries in the same order as one restore gives";
}

TEST(DatabaseBackup, CopyIsConsistentAndIncludesWalContent) {
  TemporaryFolder folder;
  const std::string path = folder.file("source.db");
  // Stays open for the whole test. When the last connection to a database closes, SQLite normally
  // moves the WAL content into the main file and deletes the WAL, and then there would be nothing
  // special left to copy.
  Database source(path);
  source.enableWriteAheadLog();
  source.execute("CREATE TABLE t (x INTEGER)");
  source.inTransaction([](Database& db) {
    for (int i = 0; i < 500; ++i) db.execute("INSERT INTO t VALUES (?)", {i});
  });
  // The rows are still in the WAL file: a plain file copy of the main file would miss them.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));

  Configuration readOnly;
  readOnly.openMode = OpenMode::readOnly;
  Database reader(path, readOnly);
  const std::string copyPath = folder.file("copy.db");
  // The backup runs from a read-only connection, so making a copy must not require write access to
  // the source.
  reader.backup(copyPath);

  Database copy(copyPath, readOnly);
  EXPECT_EQ(copy.fetchValue<int>("SELECT count(*) FROM t"), 500);
  // The values 0 to 499 add up to 499 * 500 / 2 = 124750, which catches lost or doubled rows that
  // a count alone could miss.
  EXPECT_EQ(copy.fetchValue<std::int64_t>("SELECT sum(x) FROM t"), 499 * 500 / 2);
  EXPECT_EQ(copy.fetchOne("PRAGMA integrity_check")->get<std::string>(0), "ok");
}

TEST(DatabaseErase, EmptiesSchemaAndKeepsTheFile) {
  TemporaryFolder folder;
  const std::string path = folder.file("erase.db");
  Database database = makeSample(path);
  database.erase();
  EXPECT_FALSE(database.hasTable("photo"));
  EXPECT_TRUE(std::filesystem::exists(path));
  // Creating a table of the same name shows that the old one is really gone and that the
  // connection can still be used after the erase.
  database.execute("CREATE TABLE photo (x)");
  EXPECT_TRUE(database.hasTable("photo"));
}

// A query of about a second: counting to fifty million.
constexpr const char* kLongQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000000) SELECT count(*) FROM n";

// Long enough to be asked about a stop many times, a few milliseconds.
constexpr const char* kShortQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT count(*) FROM n";

// Turns the outcome of a query into a code that can be compared: ok if it ran to its end,
// otherwise the code of the error. The value itself is dropped.
ResultCode failureOf(Database& database, const char* sql) {
  try {
    database.fetchValue<std::int64_t>(sql);
  } catch (const DatabaseError& error) {
    return error.code();
  }
  return ResultCode::ok;
}

TEST(DatabaseInterruption, AStopEndsRunningAndLaterStatementsUntilTheScopeEnds) {
  auto database = Database::inMemory();
  // Declared outside the block, so it outlives both the scope that holds its address and the
  // thread that cancels it.
  SimpleCancellable stop;
  {
    const InterruptOnCancel interruption(database, &stop);
    // Stopped from another thread while the query runs: it ends at once, not at its end.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      stop.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(database, kLongQuery), ResultCode::interrupt);
    // Reached even if the check above fails, because EXPECT does not leave the test. Destroying a
    // thread that was not joined would end the whole program.
    stopper.join();
    // The stop comes after about 50 ms and the full query takes about a second, so 500 ms tells an
    // early end from a complete run while leaving room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // A statement begun after the stop ends too, where a one-time interrupt would be spent.
    EXPECT_EQ(failureOf(database, kLongQuery), ResultCode::interrupt);
  }
  // Once the scope ends the connection runs as before.
  EXPECT_EQ(failureOf(database, kShortQuery), ResultCode::ok);
}

TEST(DatabaseInterruption, ScopesNestAndANullStopChangesNothing) {
  auto database = Database::inMemory();
  SimpleCancellable outer;
  SimpleCancellable inner;
  const InterruptOnCancel outerScope(database, &outer);
  {
    const InterruptOnCancel innerScope(database, &inner);
    // Inside, only the inner stop is asked.
    outer.cancel();
    // The outer stop is already cancelled here, so the query can succeed only if the inner scope
    // has replaced the outer one and is not merely added to it.
    EXPECT_EQ(failureOf(database, kShortQuery), ResultCode::ok);
    {
      // A scope without a stop leaves the one around it in force. If it switched the asking off,
      // the long query below would run to its end and return ok.
      const InterruptOnCancel none(database, nullptr);
      inner.cancel();
      EXPECT_EQ(failureOf(database, kLongQuery), ResultCode::interrupt);
    }
    // Takes the inner stop back before its scope ends, so the interruption expected next can only
    // come from the outer stop.
    inner.setCancelled(false);
  }
  // Back in the outer scope its stop holds again.
  EXPECT_EQ(failureOf(database, kLongQuery), ResultCode::interrupt);
  outer.setCancelled(false);
  // The outer scope is still in place. A stop that is no longer set lets statements run again, so
  // an interruption does not stick to the connection.
  EXPECT_EQ(failureOf(database, kShortQuery), ResultCode::ok);
}

TEST(DatabaseLifetime, StatementOutlivingItsDatabaseFailsCleanly) {
  // Lives outside the block, so the statement is still there after the database has been closed
  // and destroyed.
  std::optional<Statement> statement;
  {
    Database database = Database::inMemory();
    statement.emplace(database.cachedStatement("SELECT 1"));
    // Closes while a statement is still held outside. The next step has to report misuse as an
    // ordinary error instead of reaching for the closed connection.
    database.close();
    try {
      statement->step();
      FAIL() << "stepped a statement of a closed database";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.code(), ResultCode::misuse);
    }
  }
  statement.reset();  // finalises without touching freed memory
}

}  // namespace
}  // namespace tremoline::core::db

namespace tremoline::core::db {
namespace {

TEST(DatabaseFull, AFullDatabaseFailsWithItsCodeAndIsNotedByItsFile) {
  TemporaryFolder folder;
  const std::string path = folder.file("catalog.db");
  Database database = makeSample(path);
  // Taken before the failure, so the later question covers only what happens in this test and not
  // databases that other tests may have filled.
  const auto mark = fullDatabaseMark();
  // From the first insert on the file gets no more pages, as on a full disk.
  setFillForTesting(
      [&](const std::string& file, std::string_view sql) { return file == path && sql.substr(0, 6) == "INSERT"; });
  try {
    // Up to 1000 rows with 512 bytes of data each come to about 500 KB. The pages the file already
    // has can take a few of them, so the error may come some rows after the first insert.
    for (int i = 0; i < 1000; ++i)
      database.execute("INSERT INTO photo (name, data) VALUES (?, ?)",
                       {std::string("row"), std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(i))});
    ADD_FAILURE() << "a full database took every row";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::full) << error.what();
    EXPECT_EQ(error.fileName(), path);
  }
  // Removes the test hook, which is set by a free function and not on this database. It refers to
  // the local path, so it must not stay in place beyond this test.
  setFillForTesting({});
  EXPECT_EQ(databasesFullSince(mark), std::vector<std::string>{path});
  // What happened before a mark is not told after it.
  EXPECT_TRUE(databasesFullSince(fullDatabaseMark()).empty());
  // Reading still works.
  EXPECT_GE(database.fetchValue<std::int64_t>("SELECT count(*) FROM photo").value_or(0), 2);
}

}  // namespace
}  // namespace tremoline::core::db
