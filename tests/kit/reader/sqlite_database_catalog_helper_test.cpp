// The SQLite reader base: opening in place read-only, working copies, free space, retries,
// monitoring notifications, progress observers and configuration changes.

#include "kit/reader/sqlite_database_catalog_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "platform/notifications/notification_center.h"
#include "platform/progress/progress.h"
#include "platform/watch/file_event.h"
#include "support/kit/engine/engine_fixtures.h"
#include "support/kit/engine/engine_sqlite_reader.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::EngineSQLiteReader;
using testing::TempFolder;

// Ids count up from 1 along with the names, so rows = 3 gives p1, p2 and p3. The connection is
// closed before returning, so a test starts with no writer left open on the file.
void makeSource(const fs::path& path, int rows) {
  core::db::Database db(path.string());
  db.execute("CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT)");
  for (int i = 1; i <= rows; ++i) db.execute("INSERT INTO photos (name) VALUES (?)", {"p" + std::to_string(i)});
  db.close();
}

// The result is empty when the path does not have the expected shape, so tests check the pointer
// before they load.
std::shared_ptr<EngineSQLiteReader> makeReader(const fs::path& path, EngineSQLiteReader::Settings settings = {}) {
  return SQLiteDatabaseCatalogHelper::create<EngineSQLiteReader>(path.string(), {}, std::move(settings));
}

EngineSQLiteReader::Settings packageSettings() {
  EngineSQLiteReader::Settings s;
  s.package = true;
  return s;
}

// The capacity has two layers. An empty outer optional sets no capacity, an engaged outer with an
// empty inner one means that the capacity is unknown, and a number gives the free bytes.
EngineSQLiteReader::Settings copySettings(const fs::path& temp,
                                          std::optional<std::optional<std::uint64_t>> capacity = std::nullopt) {
  EngineSQLiteReader::Settings s;
  s.copy = true;
  s.temporaryRoot = temp.string();
  s.capacity = capacity;
  return s;
}

// The bound "0" is a string, but the INTEGER affinity of id makes SQLite compare it as a number,
// so every row passes. Being a set, the result ignores row order and merges equal names.
std::set<std::string> names(EngineSQLiteReader& reader) {
  return reader.allStrings("SELECT name FROM photos WHERE id > ?", "name", {"0"});
}

// The time is compared along with the bytes, because a write that puts the same content back would
// leave the bytes equal.
struct FileState {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};
FileState stateOf(const fs::path& path) { return {testing::readFile(path), fs::last_write_time(path)}; }

TEST(SQLiteReaderBase, ConstructionChecksTheCatalogShape) {
  TempFolder folder;
  makeSource(folder / "a.db", 1);
  fs::create_directories(folder / "pkg.lrcat");
  // The reader is given only the folder's path and has to find this database inside it.
  makeSource(folder / "pkg.lrcat" / "catalog.db", 1);
  EXPECT_FALSE(
      SQLiteDatabaseCatalogHelper::create<EngineSQLiteReader>(std::nullopt, {}, EngineSQLiteReader::Settings{}));
  EXPECT_FALSE(makeReader(folder / "missing.db"));
  EXPECT_FALSE(makeReader(folder / "pkg.lrcat")) << "a folder where a file is expected";
  EXPECT_FALSE(makeReader(folder / "a.db", packageSettings())) << "a file where a package is expected";
  EXPECT_TRUE(makeReader(folder / "a.db"));
  auto package = makeReader(folder / "pkg.lrcat", packageSettings());
  ASSERT_TRUE(package);
  EXPECT_TRUE(package->load(CatalogLoadingHint::standard));
  EXPECT_EQ(names(*package).size(), 1u);
}

TEST(SQLiteReaderBase, InPlaceOpeningIsReadOnlyAndLeavesTheSourceUntouched) {
  TempFolder folder;
  const fs::path source = folder / "catalog.db";
  makeSource(source, 3);
  // Taken after makeSource has closed its connection and before a reader exists, so a later
  // difference can only come from the reading.
  const FileState before = stateOf(source);
  {
    auto reader = makeReader(source);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    EXPECT_FALSE(reader->isOpeningACopy());
    EXPECT_EQ(reader->databaseUrl(), source.string());
    EXPECT_EQ(names(*reader), (std::set<std::string>{"p1", "p2", "p3"}));
    // The delete goes through the reader's own queue, so it is that connection which has to refuse
    // it, not a file permission set by the test.
    EXPECT_THROW(reader->dbQueue()->write([](core::db::Database& db) { db.execute("DELETE FROM photos"); }),
                 std::exception);
    EXPECT_TRUE(reader->load(CatalogLoadingHint::standard)) << "a loaded reader loads at once";
    reader->unLoad();
    EXPECT_FALSE(reader->dbQueue());
  }
  // Compared once the reader is destroyed, so that changes made while closing would show as well,
  // including log files left beside the source.
  EXPECT_EQ(stateOf(source), before);
  EXPECT_FALSE(fs::exists(source.string() + "-wal"));
  EXPECT_FALSE(fs::exists(source.string() + "-shm"));
}

TEST(SQLiteReaderBase, WorkingCopyIsPrivateConsistentAndRemovedOnUnload) {
  TempFolder folder;
  const fs::path source = folder / "catalog.db";
  makeSource(source, 2);
  // A writer keeps rows in its write-ahead log: the copy must hold them too.
  core::db::Database writer(source.string());
  writer.enableWriteAheadLog();
  // The writer stays open until after the unload. SQLite normally moves the log into the main file
  // when the last connection closes, and then a copy of catalog.db alone would hold 'in-wal' and
  // pass.
  writer.setPersistentWriteAheadLog(true);
  writer.execute("INSERT INTO photos (name) VALUES ('in-wal')");
  const fs::path temp = folder / "tmp";
  fs::create_directories(temp);

  auto reader = makeReader(source, copySettings(temp));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::forceCopy));
  EXPECT_TRUE(reader->isOpeningACopy());
  ASSERT_TRUE(reader->workingFolder());
  const fs::path working = *reader->workingFolder();
  EXPECT_EQ(working.parent_path(), temp);
  // The mask keeps the nine permission bits and drops others such as sticky. What remains must be
  // 0700: full access for the owner, none for group or others.
  EXPECT_EQ(fs::status(working).permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(reader->databaseUrl());
  EXPECT_EQ(fs::path(*reader->databaseUrl()).extension(), ".db");
  EXPECT_EQ(names(*reader), (std::set<std::string>{"p1", "p2", "in-wal"}));

  // The working path was copied out of the reader above, so the folder can still be looked up once
  // the reader has let go of it.
  reader->unLoad();
  EXPECT_FALSE(fs::exists(working));
  EXPECT_TRUE(fs::is_empty(temp));
  writer.close();
}

// A log or journal beside the catalog that is no file (a pipe, a folder) leaves its state unknown: the
// load fails naming that file, without waiting on the pipe.
TEST(SQLiteReaderBase, ALogBesideTheCatalogThatIsNoFileIsNamed) {
  TempFolder folder;
  const fs::path source = folder / "catalog.db";
  makeSource(source, 1);
  const fs::path temp = folder / "tmp";
  fs::create_directories(temp);
  const struct {
    std::string companion;
    bool pipe;
  } cases[] = {{source.string() + "-wal", true}, {source.string() + "-journal", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.companion);
    // No process writes to this pipe, so a plain blocking open for reading would hang the test
    // here instead of failing it.
    if (c.pipe)
      ASSERT_EQ(::mkfifo(c.companion.c_str(), 0600), 0);
    else
      fs::create_directories(c.companion);
    auto reader = makeReader(source, copySettings(temp));
    ASSERT_TRUE(reader);
    try {
      reader->load(CatalogLoadingHint::forceCopy);
      // ADD_FAILURE does not return, unlike FAIL, so the companion is still removed and the next
      // case still runs.
      ADD_FAILURE() << "loaded";
    } catch (const CatalogError& e) {
      EXPECT_EQ(e.errorCase(), CatalogError::Case::cannotLoad);
      // rfind from position 0 is a test for a prefix: the payload has to start with the path and
      // reason but may go on with more detail.
      EXPECT_EQ(e.payload().rfind(c.companion + ": not a regular file", 0), 0u) << e.payload();
    }
    // Without this the pipe would still be there in the second case, and the error could name the
    // log instead of the journal.
    fs::remove(c.companion);
  }
}

TEST(SQLiteReaderBase, CopyRefusedWhenSpaceIsShortAndTheLoadCanBeRetried) {
  TempFolder folder;
  const fs::path source = folder / "catalog.db";
  makeSource(source, 5);
  const auto size = static_cast<std::uint64_t>(fs::file_size(source));
  const fs::path temp = folder / "tmp";
  fs::create_directories(temp);

  // One byte below the limit of twice the size. For a file of 8192 bytes, 16383 free bytes are
  // refused here and 16384 are accepted further down.
  auto reader = makeReader(source, copySettings(temp, 2 * size - 1));
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL() << "a copy without twice the space must be refused";
  } catch (const CatalogError& e) {
    EXPECT_EQ(e.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_EQ(e.payload(), "There is not enough space on disk to make a copy of the database");
  }
  EXPECT_TRUE(fs::is_empty(temp));

  // The same reader is used for each attempt, so a refused load must leave it fit to load again. A
  // capacity query that fails also stops the load, while an unknown capacity lets the copy go
  // ahead.
  reader->settings().capacityFails = true;
  EXPECT_THROW(reader->load(CatalogLoadingHint::standard), CatalogError);

  reader->settings().capacityFails = false;
  reader->settings().capacity = 2 * size;
  EXPECT_TRUE(reader->load(CatalogLoadingHint::standard)) << "exactly twice the size is enough";
  EXPECT_EQ(names(*reader).size(), 5u);

  auto unknown = makeReader(source, copySettings(temp, std::optional<std::uint64_t>()));
  EXPECT_TRUE(unknown->load(CatalogLoadingHint::standard)) << "an unknown capacity skips the test";
}

TEST(SQLiteReaderBase, FileEventsPostTheChangeNotification) {
  TempFolder folder;
  const fs::path source = folder / "catalog.db";
  makeSource(source, 1);
  auto reader = makeReader(source);
  ASSERT_TRUE(reader);
  // The callbacks may run on another thread once real file events arrive, hence atomic counters
  // and a mutex around the path.
  std::atomic<int> started{0};
  std::atomic<int> changes{0};
  std::string changedPath;
  std::mutex mutex;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The conversion to the base comes before the one to void, because a base part can lie at
  // another address than the whole object and a void pointer carries no type to correct that.
  const void* object = static_cast<const CatalogHelper*>(reader.get());
  auto onStart = center.observe(
      catalog_file_notifications::kDidStartMonitoring, [&](const platform::Notification&) { ++started; }, object);
  auto onChange = center.observe(
      catalog_file_notifications::kWillChange,
      [&](const platform::Notification& n) {
        std::lock_guard lock(mutex);
        if (const auto* path = n.value<std::optional<std::string>>(catalog_file_notifications::kPathKey)) {
          changedPath = path->value_or("");
        }
        // This checks only that an entry of this type is present under the key. The shared pointer
        // it holds may be null.
        EXPECT_TRUE(n.value<std::shared_ptr<CatalogSignature>>(catalog_file_notifications::kOldSignatureKey));
        ++changes;
      },
      object);

  using namespace platform::FileEventFlag;
  // In these rows a post needs both the file and the modified flag, and no removed flag. The inode
  // flag makes no difference, and a creation alone posts nothing.
  const struct {
    std::uint32_t flags;
    bool posts;
  } cases[] = {
      {itemIsFile | itemModified | itemInodeMetaMod, true},
      {itemIsFile | itemModified, true},
      {itemIsFile | itemModified | itemRemoved, false},
      {itemModified | itemInodeMetaMod, false},
      {itemIsFile | itemCreated, false},
  };
  for (const auto& c : cases) {
    const int before = changes.load();
    reader->handleFileEvents({platform::FileEvent(source.string(), c.flags, 1)});
    // The count is read straight after the call, so handleFileEvents has to post before it
    // returns.
    EXPECT_EQ(changes.load() - before, c.posts ? 1 : 0) << c.flags;
  }

  // A real write of the database file while monitoring.
  reader->setMonitorForChange(true);
  EXPECT_EQ(started.load(), 1);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // The baseline is taken after loading, so notifications from the table above or from the load
  // itself do not count as the write.
  const int before = changes.load();
  {
    core::db::Database writer(source.string());
    writer.execute("INSERT INTO photos (name) VALUES ('new')");
    writer.close();
  }
  // Real events arrive some time after the write. The loop polls up to 100 times at 30 ms, about 3
  // seconds, and ends at the first change.
  for (int i = 0; i < 100 && changes.load() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GT(changes.load(), before) << "writing the watched database posts the notification";
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(changedPath, source.string());
  }
  // The callbacks refer to locals that are destroyed before the reader, which was declared first.
  // Monitoring is therefore stopped while they still exist.
  reader->setMonitorForChange(false);
  reader->unLoad();
}

TEST(SQLiteReaderBase, ProgressObserversAndTokens) {
  TempFolder folder;
  makeSource(folder / "c.db", 1);
  auto reader = makeReader(folder / "c.db");
  int first = 0;
  int second = 0;
  auto a = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto&) { ++first; });
  auto b = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto&) { ++second; });
  reader->publishProgress(ProgressScope::masterScanning);
  EXPECT_EQ(first + second, 0) << "nothing is published before the reader made its progress value";
  reader->setProgress(ProgressScope::masterScanning, platform::Progress::make(10));
  reader->publishProgress(ProgressScope::masterScanning);
  // The other scope has neither a progress value nor an observer, so both counters stay at 1:
  // publishing reaches only the observers of its own scope.
  reader->publishProgress(ProgressScope::versionScanning);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // Invalidating one token removes only its own block, so the next publish moves second to 2 and
  // leaves first at 1.
  a->invalidate();
  reader->publishProgress(ProgressScope::masterScanning);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  reader.reset();
  b->invalidate();  // the reader is gone: nothing happens
}

TEST(SQLiteReaderBase, QueriesAndConfigurationChanges) {
  TempFolder folder;
  makeSource(folder / "c.db", 2);
  auto reader = makeReader(folder / "c.db");
  EXPECT_TRUE(reader->allStrings("SELECT name FROM photos", "name").empty()) << "no database before loading";
  reader->load(CatalogLoadingHint::standard);
  // An unknown column and a statement that cannot be prepared both give an empty set instead of
  // throwing, so callers cannot tell a failed query from one without rows.
  EXPECT_TRUE(reader->allStrings("SELECT name FROM photos", "nothere").empty());
  EXPECT_TRUE(reader->allStrings("SELECT broken", "name").empty());
  reader->dbQueue()->read([](core::db::Database& db) {
    EXPECT_EQ(SQLiteDatabaseCatalogHelper::fetchInt(db, "SELECT COUNT(*) FROM photos"), 2);
    // A row holding NULL gives no value, which keeps it apart from a real 0.
    EXPECT_FALSE(SQLiteDatabaseCatalogHelper::fetchInt(db, "SELECT NULL").has_value());
  });

  const CatalogHelperConfigurationOption skip(CatalogHelperConfigurationOption::Case::skipReadAdjustments);
  reader->addConfigurationOption(skip);
  // Adding an equal option again is ignored, so the size stays at 1.
  reader->addConfigurationOption(skip);
  EXPECT_EQ(reader->configuration().size(), 1u);
  // The cast goes around addConfigurationOption, which would drop the duplicate. It sets up two
  // equal entries to show that one removal takes out both, from size 2 to 0.
  auto& options = const_cast<CatalogHelperConfiguration&>(reader->configuration());
  options.backingArray.push_back(skip);
  EXPECT_EQ(reader->configuration().size(), 2u);
  reader->removeConfigurationOption(skip);
  EXPECT_TRUE(reader->configuration().empty());
}

}  // namespace
}  // namespace tremoline::kit
