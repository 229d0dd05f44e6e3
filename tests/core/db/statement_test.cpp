#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/db/database.h"

namespace tremoline::core::db {
namespace {

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override { database.execute("CREATE TABLE v (id INTEGER PRIMARY KEY, value ANY)"); }
  Row roundTrip(const DatabaseValue& value) {
    database.execute("DELETE FROM v");
    database.execute("INSERT INTO v (id, value) VALUES (1, ?)", {value});
    return *database.fetchOne("SELECT value AS Value, typeof(value) AS Kind FROM v");
  }
  Database database = Database::inMemory();
};

TEST_F(StatementTest, BindsAndDecodesEveryStorageClass) {
  struct Case {
    DatabaseValue bound;
    const char* sqliteType;
  };
  const std::vector<Case> cases = {
      {DatabaseValue(), "null"},
      {DatabaseValue(std::nullopt), "null"},
      {DatabaseValue(std::optional<int>()), "null"},
      {DatabaseValue(std::optional<int>(7)), "integer"},
      {DatabaseValue(true), "integer"},
      {DatabaseValue(std::numeric_limits<std::int64_t>::min()), "integer"},
      {DatabaseValue(std::numeric_limits<std::int64_t>::max()), "integer"},
      {DatabaseValue(0.1), "real"},
      {DatabaseValue(-2.5e300), "real"},
      {DatabaseValue(""), "text"},
      {DatabaseValue(std::string("caf\xc3\xa9 \0 nul", 11)), "text"},
      {DatabaseValue(Blob{}), "blob"},
      {DatabaseValue(Blob{0, 1, 2, 255}), "blob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound.description());
    const Row row = roundTrip(c.bound);
    EXPECT_EQ(row.get<std::string>("kind"), c.sqliteType);
    EXPECT_EQ(row.value("value"), c.bound);
    EXPECT_EQ(row.isNull(0), c.bound.isNull());
  }
}

TEST_F(StatementTest, TypedGettersConvertWithoutSilentDefaults) {
  Row row = roundTrip(DatabaseValue(nullptr));
  EXPECT_EQ(row.get<int>("value"), std::nullopt);
  EXPECT_EQ(row.get<std::string>("value"), std::nullopt);
  EXPECT_EQ(row.get<int>("value", 42), 42);
  EXPECT_THROW(row.require<int>("value"), DatabaseError);

  row = roundTrip(DatabaseValue(3.75));
  EXPECT_EQ(row.get<int>(0), 3);
  EXPECT_EQ(row.get<double>(0), 3.75);
  // Text of a real is locale-independent (the tests run under a decimal-comma locale).
  EXPECT_EQ(row.get<std::string>(0), "3.75");

  row = roundTrip(DatabaseValue("  12 "));
  EXPECT_EQ(row.get<std::int64_t>(0), 12);
  EXPECT_EQ(row.get<double>(0), 12.0);
  row = roundTrip(DatabaseValue("1.5"));
  EXPECT_EQ(row.get<double>(0), 1.5);

  row = roundTrip(DatabaseValue("abc"));
  EXPECT_THROW(row.get<int>(0), DatabaseError);
  EXPECT_EQ(row.get<std::string>(0), "abc");
  EXPECT_EQ(row.get<Blob>(0), (Blob{'a', 'b', 'c'}));

  row = roundTrip(DatabaseValue(300));
  EXPECT_EQ(row.get<int>(0), 300);
  EXPECT_EQ(row.get<bool>(0), true);
  EXPECT_THROW(row.get<std::uint8_t>(0), DatabaseError);  // out of range, not wrapped
  row = roundTrip(DatabaseValue(-1));
  EXPECT_THROW(row.get<std::uint64_t>(0), DatabaseError);
  EXPECT_EQ(row.get<std::int64_t>(0), -1);

  EXPECT_THROW(DatabaseValue{std::numeric_limits<std::uint64_t>::max()}, DatabaseError);
  EXPECT_EQ(roundTrip(DatabaseValue(std::uint64_t{5})).get<std::uint64_t>(0), 5u);
}

TEST_F(StatementTest, ColumnsByNameIgnoreCaseAndUnknownNamesThrow) {
  const Row row = *database.fetchOne("SELECT 1 AS ZId, 2 AS zid, 'x' AS \"Mixed Case\", 3 AS id, 4 AS id, 5 AS Id");
  EXPECT_EQ(row.get<int>("zid"), 1);  // the leftmost of equal names
  EXPECT_EQ(row.get<int>("ZID"), 1);
  EXPECT_EQ(row.get<int>("ZId"), 1);
  EXPECT_EQ(row.get<int>("Id"), 3);
  EXPECT_EQ(row.get<int>("id"), 3);
  EXPECT_EQ(row.get<std::string>("mixed case"), "x");
  EXPECT_EQ(row.columnName(1), "zid");
  EXPECT_TRUE(row.hasColumn("MIXED CASE"));
  EXPECT_FALSE(row.hasColumn("mixed"));
  EXPECT_THROW(row.value("missing"), DatabaseError);
  EXPECT_THROW(row.value(6), DatabaseError);
  EXPECT_THROW(row.value(-1), DatabaseError);
}

TEST_F(StatementTest, NamedAndPositionalBinding) {
  database.execute("INSERT INTO v (id, value) VALUES (:id, @value)", NamedArguments{{"id", 5}, {"@value", "five"}});
  EXPECT_EQ(database.fetchValue<std::string>("SELECT value FROM v WHERE id = ?", {5}), "five");
  const auto rows = database.fetchAll("SELECT id FROM v WHERE id = $id", NamedArguments{{"$id", 5}});
  ASSERT_EQ(rows.size(), 1u);

  EXPECT_THROW(database.execute("INSERT INTO v VALUES (?, ?)", {1}), DatabaseError);  // too few
  EXPECT_THROW(database.execute("INSERT INTO v VALUES (?, ?)", {1, 2, 3}), DatabaseError);
  EXPECT_THROW(database.execute("INSERT INTO v VALUES (:a, 1)", NamedArguments{{"b", 1}}), DatabaseError);
  EXPECT_THROW(database.prepare("SELECT 1; SELECT 2"), DatabaseError);

  // A bound value is data, never SQL.
  database.execute("INSERT INTO v (id, value) VALUES (?, ?)", {6, "x'); DROP TABLE v; --"});
  EXPECT_TRUE(database.hasTable("v"));
}

TEST_F(StatementTest, TextBoundInPlaceIsStoredAsTextAfterEveryRun) {
  auto insert = database.prepare("INSERT INTO v (id, value) VALUES (?, ?)");
  const std::vector<std::string> texts = {"", std::string("caf\xc3\xa9 \0 nul", 11), "\xe5\x86\x99\xe7\x9c\x9f"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The second run binds into a statement that has run: it must start over, not refuse.
    insert.bindTextInPlace(2, texts[i]).bind(1, static_cast<std::int64_t>(i));
    insert.execute();
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const auto row = database.fetchOne("SELECT value, typeof(value) FROM v WHERE id = ?", {static_cast<int>(i)});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get<std::string>(1), "text");
    EXPECT_EQ(row->get<std::string>(0), texts[i]);
  }
  EXPECT_THROW(insert.bindTextInPlace(3, "x"), DatabaseError);
  EXPECT_THROW(insert.bindTextInPlace(0, "x"), DatabaseError);
}

TEST_F(StatementTest, NumbersAndNullBoundDirectlyKeepTheirStorageClassFromRunToRun) {
  auto insert = database.prepare("INSERT INTO v (id, value) VALUES (?, ?)");
  // Each run keeps the bindings of the one before but for what it binds again: the NULL must
  // replace the real, the integer the NULL.
  insert.bindInteger(1, 1).bindReal(2, 2.5).execute();
  insert.bindInteger(1, 2).bindNull(2).execute();
  insert.bindInteger(1, 3).bindInteger(2, INT64_MIN).execute();
  insert.bindInteger(1, 4).execute();
  const auto rows = database.fetchAll("SELECT id, typeof(value), quote(value) FROM v ORDER BY rowid");
  const std::vector<std::vector<std::string>> expected = {{"1", "real", "2.5"},
                                                          {"2", "null", "NULL"},
                                                          {"3", "integer", std::to_string(INT64_MIN)},
                                                          {"4", "integer", std::to_string(INT64_MIN)}};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::to_string(*rows[i].get<std::int64_t>(0)), expected[i][0]);
    EXPECT_EQ(rows[i].get<std::string>(1), expected[i][1]);
    EXPECT_EQ(rows[i].get<std::string>(2), expected[i][2]);
  }
  EXPECT_THROW(insert.bindReal(3, 1.0), DatabaseError);
  EXPECT_THROW(insert.bindNull(0), DatabaseError);
}

TEST_F(StatementTest, CacheReusesStatementsAndNestedUseGetsItsOwn) {
  for (int i = 0; i < 10; ++i) database.execute("INSERT INTO v (id, value) VALUES (?, ?)", {i, i * 10});
  const std::size_t before = database.cachePreparedCount();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(database.fetchValue<int>("SELECT value FROM v WHERE id = ?", {i}), i * 10);
  }
  EXPECT_EQ(database.cachePreparedCount(), before + 1);

  // The same SQL while its statement is being stepped: a second statement, both correct.
  int pairs = 0;
  database.forEachRow("SELECT id FROM v WHERE id < ?", {3}, [&](const Row& outer) {
    database.forEachRow("SELECT id FROM v WHERE id < ?", {3}, [&](const Row& inner) {
      ++pairs;
      (void)outer;
      (void)inner;
    });
  });
  EXPECT_EQ(pairs, 9);
  // One statement for the outer loop, one shared by the three inner loops.
  EXPECT_EQ(database.cachePreparedCount(), before + 3);

  // Bindings do not leak from one use of a cached statement into the next.
  Statement statement = database.cachedStatement("SELECT ?1 IS NULL");
  statement.bind(1, 5);
  EXPECT_EQ(statement.fetchValue<bool>(), false);
  statement = database.cachedStatement("SELECT 1");  // hands the first back
  EXPECT_EQ(database.cachedStatement("SELECT ?1 IS NULL").fetchValue<bool>(), true);
}

// SQLite's text of a statement ends with the statement; what the caller wrote after it must not
// make every use prepare the statement again.
TEST_F(StatementTest, CacheFindsTextsWithSomethingAfterTheStatement) {
  for (const char* sql :
       {"SELECT value FROM v WHERE id = ?\n", "SELECT value FROM v WHERE id = ?;", "SELECT value FROM v WHERE id = ?; ",
        "SELECT value FROM v WHERE id = ? -- by id", "    SELECT value FROM v WHERE id = ?\n    "}) {
    SCOPED_TRACE(sql);
    database.execute("DELETE FROM v");
    for (int i = 0; i < 5; ++i) database.execute("INSERT INTO v (id, value) VALUES (?, ?)", {i, i * 10});
    database.clearSchemaCache();  // each text starts without a statement
    const std::size_t before = database.cachePreparedCount();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(database.fetchValue<int>(sql, {i}), i * 10);
    EXPECT_EQ(database.cachePreparedCount(), before + 1);
    // Nested use still gets a statement of its own.
    int pairs = 0;
    database.forEachRow(sql, {1}, [&](const Row&) { database.forEachRow(sql, {1}, [&](const Row&) { ++pairs; }); });
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(database.cachePreparedCount(), before + 2);
  }
}

// A statement in use when the cache is emptied goes back under its text into the new cache: it
// is neither lost nor handed to a list that no longer exists, and each use still gets its own.
TEST_F(StatementTest, StatementInUseWhenTheCacheIsClearedGoesBackUnderItsText) {
  database.execute("INSERT INTO v (id, value) VALUES (1, 10), (2, 20)");
  const char* sql = "SELECT value FROM v WHERE id = ?";
  {
    Statement outer = database.cachedStatement(sql);
    outer.bind(1, 1);
    database.clearSchemaCache();
    EXPECT_EQ(outer.fetchValue<int>(), 10);
    // Asked again while the first is out: a statement of its own.
    const std::size_t before = database.cachePreparedCount();
    EXPECT_EQ(database.fetchValue<int>(sql, {2}), 20);
    EXPECT_EQ(database.cachePreparedCount(), before + 1);
  }
  // Both went back; two uses at once need no new statement, a third does.
  const std::size_t before = database.cachePreparedCount();
  {
    Statement first = database.cachedStatement(sql);
    Statement second = database.cachedStatement(sql);
    EXPECT_EQ(first.bind(1, 1).fetchValue<int>(), 10);
    EXPECT_EQ(second.bind(1, 2).fetchValue<int>(), 20);
    EXPECT_EQ(database.cachePreparedCount(), before);
    Statement third = database.cachedStatement(sql);
    EXPECT_EQ(database.cachePreparedCount(), before + 1);
    // A moved statement goes back once, from where it ended up.
    Statement moved = std::move(third);
    EXPECT_EQ(moved.bind(1, 1).fetchValue<int>(), 10);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(database.fetchValue<int>(sql, {1}), 10);
  EXPECT_EQ(database.cachePreparedCount(), before + 1);
}

TEST_F(StatementTest, CachedStatementSeesRenamedColumns) {
  database.execute("INSERT INTO v (id, value) VALUES (1, 'x')");
  EXPECT_TRUE(database.fetchOne("SELECT * FROM v")->hasColumn("value"));
  database.execute("ALTER TABLE v RENAME COLUMN value TO content");
  const Row row = *database.fetchOne("SELECT * FROM v");
  EXPECT_EQ(row.get<std::string>("content"), "x");
  EXPECT_FALSE(row.hasColumn("value"));
  // The columns remembered for the cached statement give way to the new ones.
  database.execute("ALTER TABLE v ADD COLUMN extra TEXT DEFAULT 'y'");
  const Row wider = *database.fetchOne("SELECT * FROM v");
  EXPECT_EQ(wider.get<std::string>("extra"), "y");
  EXPECT_EQ(wider.get<std::string>("content"), "x");
}

TEST_F(StatementTest, StepErrorsCarryCodeSqlAndLeaveTheStatementUsable) {
  database.execute("CREATE TABLE u (x INTEGER UNIQUE)");
  database.execute("INSERT INTO u VALUES (1)");
  Statement insert = database.cachedStatement("INSERT INTO u VALUES (?)");
  insert.bind({1});
  try {
    insert.execute();
    FAIL() << "duplicate accepted";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::constraint);
    EXPECT_EQ(error.extendedResultCode(), 2067);  // SQLITE_CONSTRAINT_UNIQUE
    EXPECT_EQ(error.sql(), "INSERT INTO u VALUES (?)");
  }
  insert.bind({2});
  insert.execute();
  EXPECT_EQ(database.fetchValue<int>("SELECT count(*) FROM u"), 2);
  EXPECT_EQ(database.lastInsertedRowId(), 2);
}

}  // namespace
}  // namespace tremoline::core::db
