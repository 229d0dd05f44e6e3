/*
 * Checks one set of access rules against both a serial queue and a reader pool, then what is
 * particular to each. Work reaches a connection as a closure passed to read or write, and the
 * tests look at nesting, rollback, isolation, interruption and visits to idle connections. The
 * parameterised fixture hides which kind is in use behind the common writer interface. Where
 * threads must overlap, promises fix the order of events instead of sleeps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/db/database_pool.h"
#include "core/db/database_queue.h"
#include "support/temporary_folder.h"

namespace tremoline::core::db {
namespace {

using tests::TemporaryFolder;

// The fallback of -1 can't be mistaken for a real count, so a missing value fails the comparison.
int countRows(Database& db) { return db.fetchValue<int>("SELECT count(*) FROM t").value_or(-1); }

// The same re-entrancy rules hold for a queue and a pool.
class WriterTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the kind: true gives a pool, false a queue. Each test then starts with an
  // empty table t in a file of its own.
  void SetUp() override {
    path = folder.file("writer.db");
    if (GetParam()) {
      writer = std::make_unique<DatabasePool>(path);
    } else {
      writer = std::make_unique<DatabaseQueue>(path);
    }
    writer->write([](Database& db) { db.execute("CREATE TABLE t (x INTEGER)"); });
  }
  // Declared before the writer, so it is destroyed after it: the connections are gone before the
  // folder object is.
  TemporaryFolder folder;
  std::string path;
  std::unique_ptr<DatabaseWriter> writer;
};

TEST_P(WriterTest, ReentrantUseRunsInlineOrFailsClearly) {
  const int seen = writer->write([&](Database& db) {
    db.execute("INSERT INTO t VALUES (1)");
    // A read inside a write runs on the writer and sees its own uncommitted row.
    return writer->read([](Database& inner) { return countRows(inner); });
  });
  EXPECT_EQ(seen, 1);

  const int nested =
      writer->read([&](Database&) { return writer->read([](Database& inner) { return countRows(inner); }); });
  EXPECT_EQ(nested, 1);

  EXPECT_THROW(
      writer->read([&](Database&) { writer->write([](Database& db) { db.execute("INSERT INTO t VALUES (2)"); }); }),
      DatabaseError);

  // A nested write that fails is undone alone; the outer write goes on.
  writer->write([&](Database& db) {
    db.execute("INSERT INTO t VALUES (3)");
    EXPECT_THROW(writer->write([](Database& inner) {
      inner.execute("INSERT INTO t VALUES (4)");
      throw std::runtime_error("nested task failed");
    }),
                 std::runtime_error);
  });
  // The sum shows which inserts lasted: 1 + 3 = 4. The 2 was refused because a write may not start
  // inside a read, and the nested 4 was rolled back without taking the 3 along.
  EXPECT_EQ(writer->read([](Database& db) { return db.fetchValue<int>("SELECT sum(x) FROM t"); }), 4);
  EXPECT_THROW(writer->write([&](Database&) { writer->close(); }), DatabaseError);
}

TEST_P(WriterTest, FailedWriteRollsBackAndReadsRefuseWrites) {
  EXPECT_THROW(writer->write([](Database& db) {
    db.execute("INSERT INTO t VALUES (1)");
    throw std::runtime_error("failed");
  }),
               std::runtime_error);
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 0);
  EXPECT_THROW(writer->read([](Database& db) { db.execute("INSERT INTO t VALUES (1)"); }), DatabaseError);
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 0);
  // The read left the connection writable.
  writer->write([](Database& db) { db.execute("INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 1);
}

TEST_P(WriterTest, ConcurrentWritesAreSerialised) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, because the loop goes on changing its variable while
    // the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        writer->write([&](Database& db) {
          // Count, insert and count again happen in one closure. If another thread's write could
          // slip in between, the difference would not be exactly 1.
          const int before = countRows(db);
          db.execute("INSERT INTO t VALUES (?)", {t * 100 + i});
          EXPECT_EQ(countRows(db), before + 1);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 100);
}

INSTANTIATE_TEST_SUITE_P(QueueAndPool, WriterTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Pool") : std::string("Queue"); });

TEST(DatabasePoolTest, ReadersSeeCommittedDataOnlyAndRunBesideAWrite) {
  TemporaryFolder folder;
  Configuration configuration;
  configuration.maximumReaderCount = 3;
  DatabasePool pool(folder.file("pool.db"), configuration);
  pool.write([](Database& db) {
    db.execute("CREATE TABLE t (x INTEGER)");
    db.execute("INSERT INTO t VALUES (1)");
  });
  EXPECT_EQ(pool.read([](Database& db) { return db.journalMode(); }), "wal");

  // The first promise reports that row 2 is in but uncommitted, the second lets the write finish.
  // The second is fulfilled after the read below, so a read that waited for the writer would hang
  // here.
  std::promise<void> inserted;
  std::promise<void> checked;
  std::thread writerThread([&] {
    pool.write([&](Database& db) {
      db.execute("INSERT INTO t VALUES (2)");
      inserted.set_value();
      checked.get_future().wait();  // hold the write open while a reader looks
    });
  });
  inserted.get_future().wait();
  // The read does not wait for the open write and does not see it.
  EXPECT_EQ(pool.read([](Database& db) { return countRows(db); }), 1);
  checked.set_value();
  writerThread.join();
  EXPECT_EQ(pool.read([](Database& db) { return countRows(db); }), 2);

  // Many reads at once never open more readers than allowed.
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      pool.read([&](Database& db) {
        const int now = ++running;
        int expected = most.load();
        // Raises the maximum without a lock. A failed exchange reloads the expected value, so the
        // loop ends once this thread has stored its number or another has stored one at least as
        // high.
        while (now > expected && !most.compare_exchange_weak(expected, now)) {
        }
        // Keeps the closures open long enough to overlap, so that eight threads compete for three
        // readers.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(countRows(db), 2);
        --running;
      });
    });
  }
  for (auto& thread : readers) thread.join();
  EXPECT_LE(most.load(), 3);
  EXPECT_LE(pool.readerCount(), 3);
  pool.close();
  EXPECT_THROW(pool.read([](Database&) {}), DatabaseError);
}

TEST(DatabasePoolTest, ReadOnlyPoolLeavesTheFileAloneAndRefusesWrites) {
  TemporaryFolder folder;
  const std::string path = folder.file("source.db");
  {
    // Closed at the end of this block, before the pool opens the file.
    Database source(path);
    source.execute("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)");
  }
  Configuration readOnly;
  readOnly.openMode = OpenMode::readOnly;
  DatabasePool pool(path, readOnly);
  EXPECT_EQ(pool.read([](Database& db) { return countRows(db); }), 1);
  // The file keeps the journal mode it was created with; the writable pool above reports "wal"
  // instead.
  EXPECT_EQ(pool.read([](Database& db) { return db.journalMode(); }), "delete");
  try {
    pool.write([](Database& db) { db.execute("DELETE FROM t"); });
    FAIL() << "a read-only pool accepted a write";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), ResultCode::readOnly);
  }
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  // Opening read-only must not create a missing file.
  EXPECT_THROW(DatabasePool(folder.file("missing.db"), readOnly), DatabaseError);
}

TEST_P(WriterTest, AnInterruptionEndsTheQueriesOfEveryClosureWhileSet) {
  SimpleCancellable stop;
  // Cancelled before it is attached, so the queries below meet a stop that is already set.
  stop.cancel();
  const auto longQuery = [](Database& db) {
    return db.fetchValue<std::int64_t>(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000000) SELECT count(*) FROM n");
  };
  writer->interruptWhen(&stop);
  const auto start = std::chrono::steady_clock::now();
  // Repeated because the interruption must hold for each new closure, not just end the first one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      writer->read(longQuery);
      ADD_FAILURE() << "the query ran to its end";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.code(), ResultCode::interrupt);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // A write is stopped alike, and leaves nothing.
  EXPECT_THROW(writer->write([](Database& db) {
    db.execute(
        "INSERT INTO t (x) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000) "
        "SELECT i FROM n");
  }),
               DatabaseError);
  // Detaching it makes the same writer usable again. The count below runs to its end: i goes from
  // 1 to 100000.
  writer->interruptWhen(nullptr);
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 0);
  EXPECT_EQ(writer->read([](Database& db) {
    return db.fetchValue<std::int64_t>(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT count(*) FROM n");
  }),
            100000);
}

std::int64_t cacheSize(Database& db) { return db.fetchValue<std::int64_t>("PRAGMA cache_size").value_or(0); }

// The idle connections take a setting of their own and stay in use: one held by a read elsewhere
// is left alone, a body that throws loses none, and from inside a closure none is visited.
TEST_P(WriterTest, EachIdleConnectionIsVisitedOnceAndGivenBack) {
  const bool pool = GetParam();
  // A pool opens its readers as reads need them: two reads at once open two.
  std::promise<void> opened;
  std::promise<void> done;
  std::thread holder([&] {
    writer->read([&](Database&) {
      opened.set_value();
      done.get_future().wait();
    });
  });
  opened.get_future().wait();
  // This read runs while the other is held, so the pool has to open a second reader. A queue has
  // one connection, and the read would wait for a holder that is released further down.
  if (pool) writer->read([](Database&) {});
  int visited = 0;
  writer->withEachIdleConnection([&](Database& db) {
    ++visited;
    db.execute("PRAGMA cache_size = -1234");
  });
  // The held one is not idle: a queue's only connection, or one of the pool's two readers.
  EXPECT_EQ(visited, pool ? 1 : 0);
  done.set_value();
  holder.join();

  EXPECT_THROW(writer->withEachIdleConnection([](Database&) { throw std::runtime_error("failed"); }),
               std::runtime_error);
  writer->read([&](Database&) {
    writer->withEachIdleConnection([&](Database&) { ADD_FAILURE() << "visited from inside a closure"; });
  });
  // Every connection is back, with what it was given.
  std::vector<std::int64_t> sizes;
  writer->withEachIdleConnection([&](Database& db) { sizes.push_back(cacheSize(db)); });
  std::sort(sizes.begin(), sizes.end());
  // In the pool, the held reader still has SQLite's default of -2000 and the idle one kept -1234.
  // The queue's connection was held during that visit, so it has the default. Sorting makes the
  // order of visits irrelevant.
  EXPECT_EQ(sizes, pool ? (std::vector<std::int64_t>{-2000, -1234}) : (std::vector<std::int64_t>{-2000}));
  EXPECT_EQ(writer->read([](Database& db) { return countRows(db); }), 0);
}

TEST(DatabaseQueueTest, InMemoryQueueWorksAndPreparesOnce) {
  int prepared = 0;
  Configuration configuration;
  // Counts how often a connection is prepared: the write and the read share one, so the count
  // stays 1.
  configuration.prepareDatabase.push_back([&](Database&) { ++prepared; });
  auto queue = DatabaseQueue::inMemory(configuration);
  queue->write([](Database& db) { db.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(queue->read([](Database& db) { return countRows(db); }), 1);
  EXPECT_EQ(prepared, 1);
  EXPECT_TRUE(queue->path().empty());
}

}  // namespace
}  // namespace tremoline::core::db
