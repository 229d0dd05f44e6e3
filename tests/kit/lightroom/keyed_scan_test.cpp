// The one-scan readers of the tables beside Adobe_images must give exactly the rows of the
// per-image queries they replace, whatever order the keys are asked in.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "core/util/cancellation.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/lightroom/lightroom_rows_ahead.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using core::db::Database;

constexpr const char* kLookup = "SELECT * FROM AgLibraryIPTC WHERE image = ?";

// Image 2 has two rows, the second inserted with a lower id; image 4 has a NULL copyright; image 6
// has no image id the query could match (text).
void fillIptcTable(Database& db) {
  db.execute(
      "CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, caption, copyright, image INTEGER);"
      "CREATE INDEX index_AgLibraryIPTC_image ON AgLibraryIPTC(image);"
      "INSERT INTO AgLibraryIPTC VALUES (10, 'one', 'c1', 1), (30, 'two-late', 'c2', 2), (20, 'two-early', 'c2', 2),"
      " (40, 'four', NULL, 4), (50, 'five', 'c5', 5), (60, 'six', 'c6', 'x'), (70, NULL, NULL, NULL);");
}

Database iptcTable() {
  auto db = Database::inMemory();
  fillIptcTable(db);
  return db;
}

std::optional<std::string> caption(const std::optional<core::db::Row>& row) {
  if (!row) return std::string("<none>");
  return row->get<std::string>("caption");
}

TEST(LightroomKeyedScan, GivesThePerImageRowsForAnyOrderOfKeys) {
  const std::vector<std::vector<std::int64_t>> orders{{1, 2, 3, 4, 5, 6}, {2, 5},    {5, 1, 2},
                                                      {4, 4, 1},          {0, 7, 2}, {6, 5, 4, 3, 2, 1}};
  for (const auto& order : orders) {
    auto db = iptcTable();
    LightroomKeyedScan scan(db, "SELECT * FROM AgLibraryIPTC ORDER BY image, rowid", kLookup, "image");
    for (const auto key : order) {
      EXPECT_EQ(caption(scan.first(key)), caption(db.fetchOne(kLookup, {key}))) << "key " << key;
    }
  }
}

// Read ahead on a second connection (as a part's versions are, on another thread), a restricted
// scan answers as the one stepped on first use, and a scan that cannot start fails at each first use.
TEST(LightroomKeyedScan, PreloadedOnAnotherConnectionGivesTheSameRows) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("iptc.db");
  {
    Database db(path);
    fillIptcTable(db);
  }
  const std::string restricted =
      "SELECT * FROM AgLibraryIPTC WHERE image IN (SELECT value FROM json_each(?1)) ORDER BY image, rowid";
  const std::vector<std::vector<std::int64_t>> orders{{1, 2, 3, 4, 5, 6}, {2, 5}, {5, 1, 2}, {4, 4, 1}, {0, 7, 2}};
  for (const auto& order : orders) {
    Database db(path), other(path);
    LightroomKeyedScan stepped(db, restricted, kLookup, "image", "[1,2,4,5,6]");
    LightroomKeyedScan preloaded(db, restricted, kLookup, "image", "[1,2,4,5,6]");
    preloaded.preload(other);
    for (const auto key : order) {
      EXPECT_EQ(caption(preloaded.first(key)), caption(stepped.first(key))) << "key " << key;
    }
  }
  Database db(path), other(path);
  LightroomKeyedScan missing(db, "SELECT * FROM AgLibraryMissing ORDER BY image", kLookup, "image");
  missing.preload(other);
  EXPECT_THROW(missing.first(1), std::exception);
  EXPECT_THROW(missing.all(2), std::exception);
  // Below the last key asked, the per-key query answers.
  EXPECT_EQ(caption(missing.first(1)), "one");
}

// Several scans stepped on other threads through queues far shorter than the tables: every row
// arrives, in order, across the queues' refills; a scan that cannot run fails at its first use
// while the others go on; the scans of a thread without a connection step on their own, whether or
// not the other threads have one; and a reading left half-way ends without waiting for the rest.
TEST(LightroomKeyedScan, ReadAheadOnOtherThreadsGivesTheSameRows) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("many.db");
  {
    Database db(path);
    db.execute("CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, caption, copyright, image INTEGER);");
    db.execute("BEGIN");
    // Images 0 to 2999; every seventh has a second row, every eleventh none.
    for (std::int64_t image = 0, id = 1; image < 3000; ++image) {
      if (image % 11 == 0) continue;
      db.execute("INSERT INTO AgLibraryIPTC VALUES (?, ?, NULL, ?)", {id++, "c" + std::to_string(image), image});
      if (image % 7 == 0) db.execute("INSERT INTO AgLibraryIPTC VALUES (?, ?, NULL, ?)", {id++, "d", image});
    }
    db.execute("COMMIT");
  }
  const std::string whole = "SELECT * FROM AgLibraryIPTC ORDER BY image, rowid";
  const std::string odd = "SELECT * FROM AgLibraryIPTC WHERE image % 2 = 1 ORDER BY image, rowid";
  const auto rowIds = [](const std::vector<core::db::Row>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(*row.get<std::int64_t>("id_local"));
    return ids;
  };
  const auto connection = [&](const std::function<void(Database&)>& task) {
    Database other(path);
    task(other);
  };
  // The scans are shared out among a few threads: some of them may get no connection.
  for (const int connections : {4, 0, 1}) {
    std::atomic<int> given{0};
    const auto someConnections = [&](const std::function<void(Database&)>& task) {
      if (given.fetch_add(1) >= connections) throw std::runtime_error("no reader");
      connection(task);
    };
    Database db(path);
    LightroomKeyedScan firsts(db, whole, kLookup, "image"), everyRow(db, whole, kLookup, "image"),
        odds(db, odd, kLookup, "image"), missing(db, "SELECT * FROM AgLibraryMissing ORDER BY image", kLookup, "image");
    Database reference(path);
    LightroomKeyedScan expectedOdds(reference, odd, kLookup, "image");
    LightroomScansAhead ahead({&firsts, &everyRow, &odds, &missing}, someConnections);
    EXPECT_THROW(missing.first(5), std::exception) << connections;
    for (std::int64_t image = 0; image < 3000; image += image % 5 == 0 ? 3 : 1) {
      EXPECT_EQ(caption(firsts.first(image)), caption(db.fetchOne(kLookup, {image}))) << image;
      EXPECT_EQ(rowIds(everyRow.all(image)), rowIds(db.fetchAll(kLookup, {image}))) << image;
      EXPECT_EQ(caption(odds.first(image)), caption(expectedOdds.first(image))) << image;
    }
  }
  Database db(path);
  LightroomKeyedScan halfWay(db, whole, kLookup, "image");
  LightroomScansAhead ahead({&halfWay}, connection);
  EXPECT_EQ(caption(halfWay.first(1)), "c1");
}

// The rows of one statement stepped on another thread arrive in order, through far fewer batches
// waiting than the table has rows; without a connection there the caller's steps them; a
// statement that fails, a cancelled reading and a taker that stops all end the call with their
// error, without waiting for the rest.
TEST(LightroomRowsAhead, HandsEveryRowInOrderAndEndsWithTheFirstError) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("rows.db");
  {
    Database db(path);
    db.execute("CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global TEXT)");
    db.execute("BEGIN");
    for (std::int64_t id = 1; id <= 5000; ++id)
      db.execute("INSERT INTO Adobe_images VALUES (?, ?)", {id, "uuid-" + std::to_string(id)});
    db.execute("COMMIT");
  }
  const std::string sql = "SELECT * FROM Adobe_images ORDER BY id_local";
  std::vector<std::int64_t> expected(5000);
  std::iota(expected.begin(), expected.end(), 1);
  const auto connection = [&](const std::function<void(Database&)>& task) {
    Database other(path);
    task(other);
  };
  const auto noConnection = [](const std::function<void(Database&)>&) { throw std::runtime_error("no reader"); };
  Database db(path);
  for (const bool connected : {true, false}) {
    std::vector<std::int64_t> ids;
    forEachRowSteppedAhead(db, sql, connected ? LightroomScansAhead::WithConnection(connection) : noConnection, nullptr,
                           [&](core::db::Row& row) { ids.push_back(*row.get<std::int64_t>("id_local")); });
    EXPECT_EQ(ids, expected) << connected;
  }
  const auto rowsUntilError = [&](const std::string& statement, const core::HasCancellation* cancellation,
                                  std::size_t stopAt) {
    std::size_t rows = 0;
    EXPECT_ANY_THROW(forEachRowSteppedAhead(db, statement, connection, cancellation, [&](core::db::Row&) {
      if (++rows == stopAt) throw std::runtime_error("the taker stops");
    })) << statement;
    return rows;
  };
  EXPECT_EQ(rowsUntilError("SELECT * FROM AgLibraryMissing", nullptr, 0), 0u);
  core::SimpleCancellable cancelled;
  cancelled.cancel();
  EXPECT_LT(rowsUntilError(sql, &cancelled, 0), 5000u);
  EXPECT_EQ(rowsUntilError(sql, nullptr, 100), 100u);
}

TEST(LightroomKeyedScan, AllGivesEveryRowOfTheKeyInRowidOrder) {
  auto db = iptcTable();
  LightroomKeyedScan scan(db, "SELECT * FROM AgLibraryIPTC ORDER BY image, rowid", kLookup, "image");
  const auto ids = [](const std::vector<core::db::Row>& rows) {
    std::vector<std::int64_t> result;
    for (const auto& row : rows) result.push_back(*row.get<std::int64_t>("id_local"));
    return result;
  };
  EXPECT_EQ(ids(scan.all(2)), (std::vector<std::int64_t>{20, 30}));
  EXPECT_EQ(ids(scan.all(3)), std::vector<std::int64_t>{});
  EXPECT_EQ(ids(scan.all(5)), std::vector<std::int64_t>{50});
  // Asked again, or below the last key: read with the per-key query.
  EXPECT_EQ(ids(scan.all(2)), (std::vector<std::int64_t>{20, 30}));
  EXPECT_EQ(ids(scan.all(1)), std::vector<std::int64_t>{10});
}

TEST(LightroomRecordIndex, GivesThePerImageRecordsAndTheirErrors) {
  auto db = iptcTable();
  LightroomRecordIndex<AgLibraryIPTC> index(db, "AgLibraryIPTC", "image");
  for (const std::int64_t key : {5, 2, 1, 3, 4, 0}) {
    const auto expected = AgLibraryIPTC::fetch(db, key);
    const auto found = index.find(key);
    ASSERT_EQ(found.has_value(), expected.has_value()) << "key " << key;
    if (expected) {
      EXPECT_EQ(found->id_local, expected->id_local) << "key " << key;
      EXPECT_EQ(found->caption, expected->caption);
      EXPECT_EQ(found->copyright, expected->copyright);
    }
  }
  EXPECT_EQ(index.find(5)->caption, "five");
}

// Preloaded on another connection (as a part's masters' rows are, on another thread), a restricted
// index answers as the one loaded on first use; a scan that cannot run fails the first look-up only,
// as the scan on first use does.
TEST(LightroomRecordIndex, PreloadedOnAnotherConnectionGivesTheSameRecords) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("iptc.db");
  {
    Database db(path);
    fillIptcTable(db);
  }
  Database db(path), other(path);
  LightroomRecordIndex<AgLibraryIPTC> loaded(db, "AgLibraryIPTC", "image", {}, {}, "[1,2,4,5]");
  LightroomRecordIndex<AgLibraryIPTC> preloaded(db, "AgLibraryIPTC", "image", {}, {}, "[1,2,4,5]");
  preloaded.preload(other);
  for (const std::int64_t key : {5, 2, 1, 3, 4, 6}) {
    const auto expected = loaded.find(key);
    const auto found = preloaded.find(key);
    ASSERT_EQ(found.has_value(), expected.has_value()) << "key " << key;
    if (expected) {
      EXPECT_EQ(found->id_local, expected->id_local) << "key " << key;
      EXPECT_EQ(found->caption, expected->caption);
    }
  }
  const auto firstAndSecond = [](LightroomRecordIndex<AgLibraryIPTC>& index) {
    bool threw = false;
    try {
      index.find(1);
    } catch (const std::exception&) {
      threw = true;
    }
    return std::pair{threw, index.find(1).has_value()};
  };
  LightroomRecordIndex<AgLibraryIPTC> lazy(db, "AgLibraryMissing", "image", {}, kLookup);
  LightroomRecordIndex<AgLibraryIPTC> missing(db, "AgLibraryMissing", "image", {}, kLookup);
  missing.preload(other);
  const auto onFirstUse = firstAndSecond(lazy);
  EXPECT_EQ(onFirstUse, std::pair(true, false));
  EXPECT_EQ(firstAndSecond(missing), onFirstUse);
}

TEST(LightroomRecordIndex, ARowThatDoesNotDecodeFailsOnlyItsOwnKey) {
  auto db = Database::inMemory();
  db.execute(
      "CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global, baseName, extension, originalFilename,"
      " folder INTEGER);"
      "INSERT INTO AgLibraryFile VALUES (1, 'A', 'a', 'jpg', 'a.jpg', 7), (2, 'B', NULL, 'jpg', 'b.jpg', 7),"
      " (3, 'C', 'c', 'dng', 'c.dng', 8);");
  LightroomRecordIndex<AgLibraryFile> index(db, "AgLibraryFile", "id_local");
  EXPECT_THROW(AgLibraryFile::fetch(db, 2), LightroomRecordError);
  EXPECT_THROW(index.find(2), LightroomRecordError);
  EXPECT_EQ(index.find(3)->baseName, "c");
  EXPECT_EQ(index.find(1)->folder, 7);
  EXPECT_FALSE(index.find(4));
}

// Read a few keys at a time, a table that cannot be read fails with the whole scan's error (its own
// statement named), once met; told so, the next keys' index gives nothing and throws nothing.
TEST(LightroomRecordIndex, ARestrictedIndexFailsAsTheWholeScanAndCanBeToldToReadNothing) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("iptc.db");
  {
    Database db(path);
    fillIptcTable(db);
  }
  Database db(path), other(path);
  const auto errorOf = [](LightroomRecordIndex<AgLibraryIPTC>& index) {
    try {
      index.find(1);
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  LightroomRecordIndex<AgLibraryIPTC> whole(db, "AgLibraryMissing", "image", {}, kLookup);
  const auto wholeError = errorOf(whole);
  ASSERT_NE(wholeError.find("while running `SELECT * FROM \"AgLibraryMissing\"`"), std::string::npos) << wholeError;
  for (const bool preloaded : {false, true}) {
    SCOPED_TRACE(preloaded ? "preloaded" : "on first use");
    LightroomRecordIndex<AgLibraryIPTC> part(db, "AgLibraryMissing", "image", {}, kLookup, "[1,2]");
    part.failLikeWholeScan();
    if (preloaded) part.preload(other);
    EXPECT_FALSE(part.failureMet());
    EXPECT_EQ(errorOf(part), wholeError);
    EXPECT_TRUE(part.failureMet());
    // A key it gives no row for is no row known missing.
    EXPECT_FALSE(part.find(2));
    EXPECT_TRUE(part.tableUnread());
  }
  // A restriction of its own that fails where the whole scan does not keeps its own error.
  LightroomRecordIndex<AgLibraryIPTC> badKeys(db, "AgLibraryIPTC", "image", {}, kLookup, "not a list");
  badKeys.failLikeWholeScan();
  EXPECT_NE(errorOf(badKeys).find("json_each"), std::string::npos);
  LightroomRecordIndex<AgLibraryIPTC> after(db, "AgLibraryMissing", "image", {}, kLookup, "[1,2]");
  after.failLikeWholeScan();
  after.preload(other);
  after.readNothing();
  EXPECT_EQ(errorOf(after), "no error");
  EXPECT_FALSE(after.failureMet());
  EXPECT_TRUE(after.tableUnread());
  // Nothing is read for a table told so, even where rows are there.
  LightroomRecordIndex<AgLibraryIPTC> readable(db, "AgLibraryIPTC", "image", {}, kLookup, "[1,5]");
  LightroomRecordIndex<AgLibraryIPTC> read(db, "AgLibraryIPTC", "image", {}, kLookup, "[1,3,5]");
  EXPECT_TRUE(read.find(5));
  EXPECT_FALSE(read.find(3));
  EXPECT_FALSE(read.tableUnread());
  readable.readNothing();
  EXPECT_FALSE(readable.find(5));
  EXPECT_TRUE(readable.tableUnread());
}

}  // namespace
}  // namespace tremoline::kit
