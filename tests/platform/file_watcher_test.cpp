/*
 * Drives FileWatcher and FSWatcher against real temporary folders and checks which events reach
 * the callback. The callback stores each batch in an EventLog under a mutex and wakes the test
 * thread, which waits there for an event that matches a path and flags. A check that something was
 * not reported needs care: the test first waits for a later write to show up, or sleeps briefly,
 * and then searches what has arrived. Each log is declared before its watcher, so it is destroyed
 * after it.
 */
#include "platform/watch/file_watcher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "temp_dir.h"

namespace tremoline::platform {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::writeFile;

// Collects events from the watcher thread and lets the test wait for one that matches.
class EventLog {
 public:
  // The returned function holds a raw pointer to this log, so the log has to outlive the watcher
  // that calls it.
  FileWatcher::Callback callback() {
    return [this](const std::vector<FileEvent>& batch) {
      std::lock_guard lock(mutex_);
      ++batches_;
      events_.insert(events_.end(), batch.begin(), batch.end());
      cv_.notify_all();
    };
  }
  // Searches everything kept since the last clear(), so an event that arrived before the call
  // counts too. The match runs with the mutex held and must not call back into this log.
  bool waitFor(const std::function<bool(const FileEvent&)>& match, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] {
      for (const auto& e : events_) {
        if (match(e)) return true;
      }
      return false;
    });
  }
  // Looks at what has arrived so far and does not wait. A false result means something only after
  // a wait on a later event.
  bool any(const std::function<bool(const FileEvent&)>& match) {
    std::lock_guard lock(mutex_);
    for (const auto& e : events_) {
      if (match(e)) return true;
    }
    return false;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    batches_ = 0;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  int batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<FileEvent> events_;
  int batches_ = 0;
};

// Keeps its own copy of the path text, so a temporary such as dir / "a" may be passed. A flag of 0
// accepts an event of whatever kind for that path.
auto about(const std::filesystem::path& path, std::uint32_t flag = 0) {
  return [path = path.string(), flag](const FileEvent& e) { return e.eventPath == path && (flag == 0 || e.has(flag)); };
}

// Returns void because ASSERT_EQ leaves the enclosing function with a plain return.
void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

TEST(FSWatcher, SeesWritesToADatabaseAndItsWriteAheadLog) {
  TempDir dir;
  auto dbPath = dir / "catalog.db";
  auto walPath = dir / "catalog.db-wal";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
  exec(db, "PRAGMA journal_mode=WAL");
  // With automatic checkpoints off, a commit stays in the -wal file until the test asks for a
  // checkpoint. That lets the two files be checked one after the other.
  exec(db, "PRAGMA wal_autocheckpoint=0");
  exec(db, "CREATE TABLE t(x)");
  // Moves the new table into the database file and cuts the -wal file to zero length before
  // watching starts, so the later events come from the INSERT and the second checkpoint.
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

  EventLog log;
  FSWatcher watcher({dbPath.string(), walPath.string()});
  ASSERT_TRUE(watcher.watch(log.callback()));
  exec(db, "INSERT INTO t VALUES (1)");
  EXPECT_TRUE(log.waitFor(about(walPath, FileEventFlag::itemModified))) << "no event for the -wal file";
  // Copies the inserted row's pages from the -wal file into the database file, which is the write
  // the next check waits for.
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_TRUE(log.waitFor(about(dbPath, FileEventFlag::itemModified))) << "no event for the database file";
  EXPECT_TRUE(log.any(about(dbPath, FileEventFlag::itemIsFile)));
  // Nothing about the shared-memory file, which is not watched.
  EXPECT_FALSE(log.any(about(dir / "catalog.db-shm")));
  sqlite3_close(db);
}

TEST(FileWatcher, ReportsCreationRemovalAndRenamesWithKinds) {
  TempDir dir;
  EventLog log;
  FileWatcher watcher({dir.path().string()}, log.callback());
  ASSERT_TRUE(watcher.start());
  writeFile(dir / "a.txt", "1");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::rename(dir / "a.txt", dir / "b.txt");
  std::filesystem::remove(dir / "b.txt");
  struct Case {
    const char* name;
    std::uint32_t flags;
  };
  // One file passes through three of these cases: a.txt is created, the rename is reported for
  // both the old and the new name, and b.txt is removed. Each case searches the whole log, so the
  // order of arrival is not checked.
  for (auto c : {Case{"a.txt", FileEventFlag::itemCreated | FileEventFlag::itemIsFile},
                 Case{"sub", FileEventFlag::itemCreated | FileEventFlag::itemIsDir},
                 Case{"a.txt", FileEventFlag::itemRenamed}, Case{"b.txt", FileEventFlag::itemRenamed},
                 Case{"b.txt", FileEventFlag::itemRemoved | FileEventFlag::itemIsFile}}) {
    EXPECT_TRUE(log.waitFor([&](const FileEvent& e) {
      // All wanted bits must be on one event, which may carry others as well. A created event
      // without itemIsFile does not satisfy the first case.
      return e.eventPath == (dir / c.name).string() && (e.eventFlag & c.flags) == c.flags;
    })) << c.name;
  }
}

TEST(FileWatcher, RecursiveWatchFollowsNewSubfoldersAndFlatOneDoesNot) {
  for (bool recursive : {true, false}) {
    TempDir dir;
    std::filesystem::create_directories(dir / "old/deep");
    EventLog log;
    FileWatcher::Options options;
    options.recursive = recursive;
    FileWatcher watcher({dir.path().string()}, log.callback(), options);
    ASSERT_TRUE(watcher.start());
    writeFile(dir / "old/deep/x.jpg", "x");
    std::filesystem::create_directory(dir / "new");
    // Waits until the new folder has been reported before writing into it, so y.jpg tests a
    // subfolder the watcher has already noticed.
    ASSERT_TRUE(log.waitFor(about(dir / "new", FileEventFlag::itemCreated)));
    writeFile(dir / "new/y.jpg", "y");
    // Written last in the watched folder itself, where both modes report it. Its event tells the
    // flat case when to look for the files that should be absent.
    writeFile(dir / "marker", "m");
    ASSERT_TRUE(log.waitFor(about(dir / "marker")));
    if (recursive) {
      EXPECT_TRUE(log.waitFor(about(dir / "old/deep/x.jpg", FileEventFlag::itemCreated)));
      EXPECT_TRUE(log.waitFor(about(dir / "new/y.jpg", FileEventFlag::itemCreated)));
    } else {
      EXPECT_FALSE(log.any(about(dir / "old/deep/x.jpg")));
      EXPECT_FALSE(log.any(about(dir / "new/y.jpg")));
    }
  }
}

TEST(FileWatcher, LatencyGathersEventsIntoOneBatch) {
  TempDir dir;
  EventLog log;
  FileWatcher::Options options;
  options.latency = 300ms;
  FileWatcher watcher({dir.path().string()}, log.callback(), options);
  ASSERT_TRUE(watcher.start());
  // Five quick writes should fall inside one 300 ms window. Waiting for f4, the last one, and then
  // finding a single batch shows that all were delivered together.
  for (int i = 0; i < 5; ++i) writeFile(dir / ("f" + std::to_string(i)), "x");
  ASSERT_TRUE(log.waitFor(about(dir / "f4")));
  EXPECT_EQ(log.batches(), 1);
  // A lower bound, since one write can give more than one event, such as creation and
  // modification.
  EXPECT_GE(log.count(), 5u);
}

TEST(FSWatcher, WatchTwiceKeepsTheFirstCallbackAndPathChangesRestart) {
  TempDir dir;
  std::filesystem::create_directories(dir / "one");
  std::filesystem::create_directories(dir / "two");
  EventLog first, second;
  FSWatcher watcher;
  EXPECT_FALSE(watcher.watch(first.callback()));  // no paths yet: nothing happens
  EXPECT_FALSE(watcher.isWatching());
  // Setting paths does not start watching by itself; that takes a successful watch().
  watcher.setWatchingPaths(std::vector<std::string>{(dir / "one").string()});
  EXPECT_FALSE(watcher.isWatching());
  ASSERT_TRUE(watcher.watch(first.callback()));
  // Returns true because watching is already under way, but the second callback is not installed,
  // as the checks below show.
  EXPECT_TRUE(watcher.watch(second.callback()));
  writeFile(dir / "one/a", "a");
  ASSERT_TRUE(first.waitFor(about(dir / "one/a")));
  EXPECT_FALSE(second.any(about(dir / "one/a")));

  // Changing the paths while watching moves the watch to the new folder and keeps the first
  // callback, without another call to watch().
  watcher.setWatchingPaths(std::vector<std::string>{(dir / "two").string()});
  EXPECT_TRUE(watcher.isWatching());
  first.clear();
  // Written before two/c, so once c is reported an event for b would be expected to have arrived
  // too.
  writeFile(dir / "one/b", "b");
  writeFile(dir / "two/c", "c");
  ASSERT_TRUE(first.waitFor(about(dir / "two/c")));
  EXPECT_FALSE(first.any(about(dir / "one/b")));
}

TEST(FSWatcher, StopPausesAndStartResumes) {
  TempDir dir;
  EventLog log;
  FSWatcher watcher({dir.path().string()});
  ASSERT_TRUE(watcher.watch(log.callback()));
  watcher.stop();
  writeFile(dir / "while-stopped", "x");
  // There is no later event to wait for while stopped, so a short pause gives a stray one time to
  // arrive.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(log.any(about(dir / "while-stopped")));
  // Takes no callback: the one given to watch() is used again.
  watcher.start();
  writeFile(dir / "after", "x");
  EXPECT_TRUE(log.waitFor(about(dir / "after")));
}

TEST(FileWatcher, MissingFolderIsSkippedAndStopFromTheCallbackIsSafe) {
  TempDir dir;
  EventLog log;
  FileWatcher* self = nullptr;
  // The folder of the first path does not exist, yet start() succeeds because the second can be
  // watched. The callback stops the watcher from inside its own delivery.
  FileWatcher watcher({(dir / "absent/file.db").string(), dir.path().string()}, [&](const std::vector<FileEvent>& b) {
    log.callback()(b);
    self->stop();
  });
  // Set before start(), since the callback dereferences it on the first batch.
  self = &watcher;
  ASSERT_TRUE(watcher.start());
  writeFile(dir / "x", "x");
  EXPECT_TRUE(log.waitFor(about(dir / "x")));
  // The log wakes the test before the callback reaches stop(), so the state is polled, for about
  // 500 ms at most.
  for (int i = 0; i < 100 && watcher.isRunning(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(watcher.isRunning());

  // With no path left to watch, start() returns false and leaves a reason in lastError().
  FileWatcher nothing({(dir / "absent/a").string(), (dir / "absent/b").string()}, log.callback());
  EXPECT_FALSE(nothing.start());
  EXPECT_FALSE(nothing.isRunning());
  EXPECT_FALSE(nothing.lastError().empty());
}

}  // namespace
}  // namespace tremoline::platform
