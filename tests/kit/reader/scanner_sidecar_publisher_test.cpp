/*
 * Runs the catalog scanner, the browser query, the sidecar identifier and the master read
 * publisher on temporary folders and real threads. Scan and read events can arrive on another
 * thread, so the observers store them under a mutex, and the tests wait on a condition or a
 * first-phase call, at most five seconds, before they look. A subscription is made before the scan
 * is started and its token is kept for as long as events are wanted. The sidecar tests need no
 * waiting: they compare identifiers and check that the folder is left as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "kit/model/catalog_browser_query.h"
#include "kit/reader/catalog_sidecar.h"
#include "kit/reader/master_read_publisher.h"
#include "platform/scanner/catalog_scanner.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/model/catalog_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(CatalogScanner, FirstPhaseEndsOnAnEmptyOrMissingTree) {
  tests::TemporaryFolder folder;
  // A missing root behaves like an empty one: no error, and only the event that ends the first
  // phase, with no path in it.
  for (auto root : {folder.path().string(), (folder.path() / "missing").string()}) {
    platform::CatalogScanner scanner(root, {{"lrcat"}, {}, 64, 0ms});
    std::vector<platform::ScanEvent> events;
    std::mutex mutex;
    // Subscribed before start(), as events sent earlier would be missed and the count below would
    // be wrong.
    auto token = scanner.events().subscribe([&](const platform::ScanEvent& e) {
      std::lock_guard lock(mutex);
      events.push_back(e);
    });
    scanner.start();
    ASSERT_TRUE(scanner.waitForFirstPhase(5s));
    // The events are read below without the lock, so the test relies on stop() having ended their
    // delivery.
    scanner.stop();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, platform::ScanEvent::Kind::firstPhaseEnded);
    EXPECT_TRUE(events[0].path.empty());
  }
}

TEST(CatalogScanner, FindsCatalogsAndReportsChangesByRescan) {
  tests::TemporaryFolder folder;
  testing::makeFixtureCatalogs(folder.path());
  platform::CatalogScanner scanner(folder.path().string(),
                                   {{"lrcat", "cocatalog", "cocatalogdb"}, {"cocatalog"}, 64, 0ms});
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<platform::ScanEvent> events;
  auto token = scanner.events().subscribe([&](const platform::ScanEvent& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
    changed.notify_all();
  });
  scanner.start();
  ASSERT_TRUE(scanner.waitForFirstPhase(5s));
  {
    // The scanner is still running here, so the events may be read only under the lock. The block
    // gives it back before the rescan needs it.
    std::lock_guard lock(mutex);
    // Shoot, Upper (case), Corrupt, Truncated, Portfolio.cocatalog (not entered), then the end.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.back().kind, platform::ScanEvent::Kind::firstPhaseEnded);
    // Cleared so that the indexes below count from the first event of the rescan.
    events.clear();
  }
  // One catalog goes and another comes before a single rescan, which has to report both changes,
  // the addition first.
  fs::remove(folder.path() / "Corrupt.lrcat");
  testing::makeSQLiteFile(folder.path() / "New.lrcat");
  scanner.rescan();
  std::unique_lock lock(mutex);
  // The wait gives up the lock while it sleeps and holds it again on return, so the reads below
  // are guarded. The condition also covers events that came before the wait began.
  ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return events.size() >= 2; }));
  EXPECT_EQ(events[0].kind, platform::ScanEvent::Kind::added);
  EXPECT_EQ(fs::path(events[0].path).filename(), "New.lrcat");
  EXPECT_EQ(events[1].kind, platform::ScanEvent::Kind::removed);
}

// A catalog the user threw away (into the desktop's Trash, a drive's ".Trash-1000" or ".Trashes", a
// Windows drive's Recycle Bin) was found and offered as one of theirs.
TEST(CatalogScanner, CatalogsInATrashAreNotFound) {
  tests::TemporaryFolder folder;
  const auto root = folder.path();
  // XDG_DATA_HOME is pointed at this folder, which makes the "Trash" folder in it the desktop's
  // own.
  const auto data = root / "home" / ".local" / "share";
  const char* former = std::getenv("XDG_DATA_HOME");
  // Copied into a string, because setenv may invalidate the pointer that getenv returned. An unset
  // variable is kept apart from an empty one, so that it can be unset again.
  const std::optional<std::string> saved = former ? std::optional<std::string>(former) : std::nullopt;
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  testing::makeSQLiteFile(root / "Pictures" / "Shoot.lrcat");
  // A catalog in a hidden folder has to be found, so the trash folders cannot be left out merely
  // because their names begin with a dot.
  testing::makeSQLiteFile(root / "home" / ".config" / "Kept.lrcat");
  testing::makeSQLiteFile(data / "Trash" / "files" / "Old.lrcat");
  testing::makeSQLiteFile(root / "USB" / ".Trash-1000" / "files" / "Gone.lrcat");
  testing::makeSQLiteFile(root / "Mac disk" / ".Trashes" / "501" / "Mac.lrcat");
  testing::makeSQLiteFile(root / "Windows disk" / "$Recycle.Bin" / "S-1-5-21-1001" / "$R1A2B3C.lrcat");
  testing::makeSQLiteFile(root / "XP disk" / "RECYCLER" / "S-1-5-21-1002" / "Dc1.lrcat");
  // A user's own folder of the old bins' name is theirs.
  testing::makeSQLiteFile(root / "Projects" / "Recycled" / "Art.lrcat");
  // Lives outside the block, so the scanner and its subscription are gone before the environment
  // is restored and the result compared.
  std::set<std::string> found;
  {
    platform::CatalogScanner scanner(root.string(), {{"lrcat"}, {}, 64, 0ms});
    std::mutex mutex;
    auto token = scanner.events().subscribe([&](const platform::ScanEvent& e) {
      std::lock_guard lock(mutex);
      if (e.kind == platform::ScanEvent::Kind::added) found.insert(fs::path(e.path).filename().string());
    });
    scanner.start();
    // EXPECT and not ASSERT: an early return from here would leave XDG_DATA_HOME changed for the
    // tests that follow.
    EXPECT_TRUE(scanner.waitForFirstPhase(5s));
    scanner.stop();
  }
  if (saved)
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  // Only file names are compared. They differ in all eight catalogs, so a wrong find names the
  // folder it came from.
  EXPECT_EQ(found, (std::set<std::string>{"Art.lrcat", "Kept.lrcat", "Shoot.lrcat"}));
}

TEST(CatalogBrowserQuery, LocationsAndASecondObserver) {
  tests::TemporaryFolder folder;
  testing::makeSQLiteFile(folder.path() / "A.lrcat");
  testing::makeSQLiteFile(folder.path() / "B.luminar");
  CatalogBrowserQuery query({CatalogType::lightroom(), CatalogType::luminar3(), CatalogType::luminar4()},
                            CatalogVolume::startupVolume(), folder.path().string());
  std::mutex mutex;
  std::condition_variable done;
  std::vector<CatalogEvent> events;
  auto token = query.scan().subscribe([&](const CatalogEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    done.notify_all();
  });
  // The second subscription is refused during the subscribe call itself, so the error can be
  // checked without waiting.
  std::exception_ptr second;
  auto secondToken = query.scan().subscribe([](const CatalogEvent&) {}, [&](std::exception_ptr e) { second = e; });
  ASSERT_TRUE(second);
  try {
    std::rethrow_exception(second);
  } catch (const CatalogBrowserError& error) {
    EXPECT_EQ(error.errorCase(), CatalogBrowserError::Case::scanInProgress);
  }
  std::unique_lock lock(mutex);
  // Waits for the end marker and not for a number of events, so that a surplus event before it
  // would show up in the count.
  ASSERT_TRUE(done.wait_for(lock, 5s, [&] {
    return !events.empty() && events.back().event == CatalogEventType::CatalogFirstQueryPhaseEnded;
  }));
  // Two catalogs and the end marker. The marker has no find of its own and carries the location of
  // the last one.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].location.type(), CatalogType::lightroom());
  EXPECT_EQ(events[1].location.type(), CatalogType::luminar4());  // not luminar3, which shares the extension
  EXPECT_EQ(events[2].location, events[1].location);
}

TEST(CatalogBrowserQuery, KindsWithoutExtensionCannotBeSearched) {
  // Neither kind has a file extension to search for. The failure arrives at the error callback and
  // is not thrown from subscribe.
  CatalogBrowserQuery query({CatalogType::fileSystem(), CatalogType::dxo()}, CatalogVolume::startupVolume(), "/tmp");
  std::exception_ptr first, second;
  auto a = query.scan().subscribe([](const CatalogEvent&) {}, [&](std::exception_ptr e) { first = e; });
  auto b = query.scan().subscribe([](const CatalogEvent&) {}, [&](std::exception_ptr e) { second = e; });
  // Turns the stored exception into its case. The pointer must not be null, as rethrowing a null
  // one is undefined, which is why both are asserted first. An exception of another type passes
  // through and fails the test.
  auto caseOf = [](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const CatalogBrowserError& error) {
      return error.errorCase();
    }
  };
  ASSERT_TRUE(first && second);
  EXPECT_EQ(caseOf(first), CatalogBrowserError::Case::searchSetupError);
  // A query takes one observer even if its search never got going: the second is told that a scan
  // is in progress, and not the setup error again.
  EXPECT_EQ(caseOf(second), CatalogBrowserError::Case::scanInProgress);
}

TEST(CatalogSidecar, ReadWhenPresentNeverWritten) {
  tests::TemporaryFolder folder;
  // Without a sidecar the identifier comes from the catalog's path, and the folder gains no file.
  auto sidecar = folder.file("Cat.luminar.catalog.uuid");
  // Neither the sidecar nor the catalog exists, so the path is all the identifier can come from.
  // The same path gives the same 36 characters again, and another path gives different ones.
  auto first = sidecarUUID(sidecar, folder.file("Cat.luminar"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 36u);
  EXPECT_EQ(sidecarUUID(sidecar, folder.file("Cat.luminar")), first);
  EXPECT_NE(sidecarUUID(folder.file("Other.luminar.catalog.uuid"), folder.file("Other.luminar")), first);
  EXPECT_TRUE(fs::is_empty(folder.path()));

  auto written = folder.file("Kept.catalog.uuid");
  testing::makeFile(written,
                    CatalogSidecar{"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", {}, CatalogSidecar::kAuthor}.encodeJSON());
  // An existing sidecar takes precedence over the path, and its text is returned unchanged.
  EXPECT_EQ(sidecarUUID(written, "Kept"), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

  auto handEdited = folder.file("Hand.catalog.uuid");
  // The uuid need not have the form of one, and the date may be a plain number with a fraction.
  // What matters is that the fields are there.
  testing::makeFile(handEdited, R"({"uuid":"lower-case","creationDate":12.5,"author":"x"})");
  EXPECT_EQ(sidecarUUID(handEdited, "Hand"), "lower-case");
  auto broken = folder.file("Broken.catalog.uuid");
  // The author is missing, which makes the sidecar invalid. The result is then empty: the path
  // stands in for an absent sidecar and not for a broken one, and the file keeps its bytes.
  testing::makeFile(broken, R"({"uuid":"u","creationDate":1})");
  EXPECT_FALSE(sidecarUUID(broken, "Broken"));
  std::ifstream in(broken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"uuid":"u","creationDate":1})");
}

// The sidecar is outside input: a pipe there is never opened, as it would wait for a writer for ever.
TEST(CatalogSidecar, APipeIsNotRead) {
  tests::TemporaryFolder folder;
  const auto pipe = folder.file("Pipe.luminar.catalog.uuid");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The result is empty, as for a broken sidecar: something does exist at this place, so the path
  // is not used instead.
  EXPECT_FALSE(sidecarUUID(pipe, folder.file("Pipe.luminar")));
}

TEST(CatalogSidecar, UnwritablePlaceStillGivesAStableIdentifier) {
  tests::TemporaryFolder folder;
  // A sidecar "inside" a regular file can never be written, whoever runs the test.
  testing::makeFile(folder.path() / "plain", "x");
  // The parent is a regular file, so no sidecar can exist here and it counts as absent. The
  // sidecar path is the same in all three calls, so the different result for "Other.ivc" can only
  // come from the catalog's path.
  auto path = (folder.path() / "plain" / ".catalog.uuid").string();
  auto first = sidecarUUID(path, folder.file("Cat.ivc"));
  ASSERT_TRUE(first);
  EXPECT_EQ(sidecarUUID(path, folder.file("Cat.ivc")), first);
  EXPECT_NE(sidecarUUID(path, folder.file("Other.ivc")), first);
}

TEST(CatalogSidecar, ReadOnlyFolderStillGivesAStableIdentifier) {
  // Permission bits do not hold root back, so under root the folder would not be read-only and the
  // test would show nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  tests::TemporaryFolder folder;
  auto locked = folder.path() / "locked";
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  // Mode 0555 still allows listing and entering the folder, so the lookup of the sidecar works and
  // only creating one would fail.
  auto path = (locked / ".catalog.uuid").string();
  auto first = sidecarUUID(path, (locked / "Cat.luminar").string());
  auto second = sidecarUUID(path, (locked / "Cat.luminar").string());
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(fs::exists(path));
}

// Reports each master to its trigger target while it reads, polling the cancellation.
class TriggeringReader final : public testing::FakeBareReader,
                               public virtual HasMasters,
                               public virtual CatalogHelperWithCombine {
 public:
  TriggeringReader() : FakeBareReader(testing::makeFakeCatalog(0)) {}
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {}; }
  // With the default count of 3 the reports are M0, an error, M1 and M2, with the fractions 1/3,
  // 2/3 and 1. The cancellation is polled before each master, so a cancelled read returns what it
  // has so far.
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override {
    std::vector<MasterDefinitionPtr> read;
    for (int i = 0; i < count; ++i) {
      // A null token means that the read cannot be cancelled.
      if (cancellation && cancellation->isCancelled()) break;
      // The error is reported and not thrown, so the read goes on and M1 still follows it.
      if (i == 1) report(CatalogError::CatalogReadError::missingFilePath);
      auto master = std::make_shared<testing::FakeMaster>(
          testing::FakeMasterRow{"M" + std::to_string(i), "f.jpg", {}, {}, {}, {}});
      read.push_back(master);
      report(master, (i + 1.0) / count);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    return read;
  }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }
  // There is room for one trigger, and a second one replaces the first. Two reads at once on this
  // reader would therefore send their events to the same target.
  void attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) override {
    std::lock_guard lock(mutex_);
    trigger_ = std::move(trigger);
  }
  void detachMasterTrigger() override {
    std::lock_guard lock(mutex_);
    trigger_.reset();
  }
  bool hasTrigger() {
    std::lock_guard lock(mutex_);
    return trigger_ != nullptr;
  }
  int count = 3;
  int delayMs = 0;

 private:
  template <class... Args>
  void report(Args&&... args) {
    // The pointer is copied under the lock and used after it is released. The copy keeps the
    // target alive if it is detached meanwhile, and an observer that causes a detach from within
    // the call does not deadlock on the mutex.
    std::shared_ptr<MasterTrigger> target;
    {
      std::lock_guard lock(mutex_);
      target = trigger_;
    }
    if (target) target->trigger(std::forward<Args>(args)...);
  }
  std::mutex mutex_;
  std::shared_ptr<MasterTrigger> trigger_;
};

// Gathers the events of one subscription as text. The callbacks hold a pointer to this object, so
// it must not be moved and has to outlive the delivery.
struct Collected {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::string> items;
  bool completed = false;
  platform::Observer<MasterReadEvent> observer() {
    return {[this](const MasterReadEvent& event) {
              std::lock_guard lock(mutex);
              if (auto* master = std::get_if<MasterDefinitionPtr>(&event.result)) {
                items.push_back((*master)->uuid());
              } else {
                items.push_back("error");
              }
            },
            {},
            [this] {
              std::lock_guard lock(mutex);
              completed = true;
              done.notify_all();
            }};
  }
  bool waitForCompletion() {
    std::unique_lock lock(mutex);
    // The flag is checked before sleeping, so a completion that came before this call is not
    // missed.
    return done.wait_for(lock, 5s, [this] { return completed; });
  }
};

TEST(MasterReadPublisher, EventsInOrderThenCompletionAndNoCycle) {
  auto reader = std::make_shared<TriggeringReader>();
  auto publisher = MasterReadPublisher::make(reader, std::nullopt);
  ASSERT_TRUE(publisher);
  Collected collected;
  auto token = publisher->subscribe(collected.observer());
  ASSERT_TRUE(collected.waitForCompletion());
  EXPECT_EQ(collected.items, (std::vector<std::string>{"M0", "error", "M1", "M2"}));
  // Checked straight after the completion without a further wait, so the trigger has to be
  // detached before the completion is sent.
  EXPECT_FALSE(reader->hasTrigger());  // the reader no longer holds the subscription
}

TEST(MasterReadPublisher, TwoSubscriptionsKeepTheirOwnEvents) {
  auto reader = std::make_shared<TriggeringReader>();
  reader->count = 4;
  // The delay keeps the first read busy while the second subscription is made. As the reader holds
  // only one trigger, full and separate lists show that the publisher keeps the two reads from
  // mixing.
  reader->delayMs = 5;
  auto publisher = MasterReadPublisher::make(reader, std::nullopt);
  Collected first, second;
  auto a = publisher->subscribe(first.observer());
  auto b = publisher->subscribe(second.observer());
  ASSERT_TRUE(first.waitForCompletion());
  ASSERT_TRUE(second.waitForCompletion());
  std::vector<std::string> expected{"M0", "error", "M1", "M2", "M3"};
  EXPECT_EQ(first.items, expected);
  EXPECT_EQ(second.items, expected);
}

TEST(MasterReadPublisher, CancelStopsTheReadAndReleasesTheSubscription) {
  auto reader = std::make_shared<TriggeringReader>();
  // 1000 masters with a pause of 1 ms each take at least a second, so the cancellation after 20 ms
  // falls well inside the read.
  reader->count = 1000;
  reader->delayMs = 1;
  auto publisher = MasterReadPublisher::make(reader, std::nullopt);
  Collected collected;
  auto token = publisher->subscribe(collected.observer());
  std::this_thread::sleep_for(20ms);
  token->cancel();
  EXPECT_TRUE(token->isCancelled());
  // Gives the reading thread time to reach its next poll, leave the loop and let go of the
  // trigger.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(reader->hasTrigger());
  std::size_t seen;
  {
    std::lock_guard lock(collected.mutex);
    seen = collected.items.size();
    // A cancelled subscription ends silently: the completion is not sent.
    EXPECT_FALSE(collected.completed);
  }
  EXPECT_LT(seen, 1000u);
  // Without a reader no publisher is made, so the caller has to check the result before
  // subscribing.
  EXPECT_FALSE(MasterReadPublisher::make(std::shared_ptr<CatalogHelperWithCombine>(), std::nullopt));
}

}  // namespace
}  // namespace tremoline::kit
