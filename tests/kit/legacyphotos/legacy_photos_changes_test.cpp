/*
 * Builds small Photos libraries in temporary folders, loads them through ApplePhotosCatalogHelper
 * and checks what the reader derives from their rows. One group compares signature hashes with
 * texts spelled out by hand, another compares two readings of different libraries. The monitoring
 * tests write through a second database connection while the reader is open, then wait on an
 * observer for the notice. The last test ends a child process in the middle of such a notice. In
 * each case the fixture is closed before a reader opens its library.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "core/db/database.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/reader/catalog_signature.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LegacyPhotosFixture;
using tests::LegacyPhotosVersionSpec;

// A null from make is passed on instead of being dereferenced, so a test can assert on the result.
std::shared_ptr<ApplePhotosCatalogHelper> loaded(const std::string& library) {
  auto reader = ApplePhotosCatalogHelper::make(library, CatalogHelperConfiguration{});
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

// Uses the same digest function as the signature, so the expectations pin the text that is hashed
// and its order, not the hash algorithm.
std::string sha1(const std::string& text) { return CatalogSignature::digest(text); }

// Paths are relative and taken from all subfolders, so a file added at any depth shows up. Only
// names are compared: a file that grows or changes leaves the set equal.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

TEST(LegacyPhotosSignature, HashesTheRowsOfItsSixTables) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "大阪 2019");
    library = f.libraryPath();
    f.addPhoto("M-1", "2019/05/01/IMG_1.jpg");
    // The fraction tells truncation from rounding: 580000000.75 must be hashed as 580000000, where
    // rounding would give 580000001.
    f.exec("UPDATE RKMaster SET fileModificationDate = 580000000.75");
    f.addAlbum("ALBUM-1", "Osaka");
    // The two rows are opposites: ADJ-1 has a fingerprint and no originator, ADJ-2 an originator
    // and no fingerprint. Both are counted, hence 2 in the expected text, but only ADJ-1 is listed
    // after the counts.
    f.addAdjustmentData("ADJ-1", std::string("FP-1"), std::nullopt);
    f.addAdjustmentData("ADJ-2", std::nullopt, std::string("com.apple.Photos"));
    f.exec("UPDATE RKVersion SET adjustmentUuid = 'ADJ-1', lastModifiedDate = 581000000.5");
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto signature = reader->signature();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->importHash(), sha1("")) << "no import group hashes the empty text";
  EXPECT_EQ(signature->albumMetaHash(), sha1("ALBUM-1/590000000"));
  EXPECT_EQ(signature->albumContentHash(), signature->albumMetaHash());
  // Counts first; a row without a fingerprint is left out, a missing originator is "unknown".
  EXPECT_EQ(signature->adjustmentHash(), sha1("Adjustments Count/2/Masks Count/0/ADJ-1/FP-1/unknown"));
  EXPECT_EQ(signature->masterHash(), sha1("M-1/580000000")) << "dates are truncated toward zero";
  // The version's text begins with its date, 581000000.5 cut to 581000000, followed by its own id,
  // the fingerprint of its adjustment and the adjustment's id. The fingerprint is reached through
  // adjustmentUuid, which the update above sets.
  EXPECT_EQ(signature->versionHash(), sha1("581000000/V-M-1/FP-1/ADJ-1"));
  EXPECT_EQ(reader->signature(), signature) << "built once";
}

// A library without photos still yields a signature; its hashes are those of the empty text, not
// absent values.
TEST(LegacyPhotosSignature, AnEmptyVersionTableHashesTheEmptyText) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Empty");
    library = f.libraryPath();
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto signature = reader->signature();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->versionHash(), sha1(""));
  EXPECT_EQ(signature->masterHash(), sha1(""));
}

// Two readings of a library: the earlier one with photos A and B, the later one with B and C.
class LegacyPhotosComparison : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use both readers
  // without checking them again.
  void SetUp() override {
    earlierPath = make("Earlier", {"A", "B"});
    laterPath = make("Later", {"B", "C"});
    earlier = loaded(earlierPath);
    later = loaded(laterPath);
    ASSERT_TRUE(earlier && later);
  }
  // Both libraries are called Library, so each gets a parent folder of its own. A photo named A
  // becomes master A and version V-A.
  std::string make(const std::string& name, const std::vector<std::string>& photos) {
    LegacyPhotosFixture f((folder.path() / name).string(), "Library");
    for (const auto& photo : photos) f.addPhoto(photo, "2019/05/01/" + photo + ".jpg");
    f.close();
    return f.libraryPath();
  }
  // Declared before the readers, so it is destroyed after them and the files outlive whatever the
  // readers hold open.
  tests::TemporaryFolder folder;
  std::string earlierPath, laterPath;
  std::shared_ptr<ApplePhotosCatalogHelper> earlier, later;
};

// The change set is seen from the later reading: C is added, A is deleted, and B, present in both,
// appears nowhere. Flags 0x04 and 0x10 each bring in the masters, 0x20 and 0x80 the versions. They
// combine bit by bit, so 0x24 gives both, while 0x03 and 0x100 give empty sets.
TEST_F(LegacyPhotosComparison, FlagsChooseWhatIsCompared) {
  struct Case {
    std::uint64_t flags;
    bool masters;
    bool versions;
  };
  for (const auto& c :
       {Case{0x04, true, false}, Case{0x10, true, false}, Case{0x20, false, true}, Case{0x80, false, true},
        Case{0x24, true, true}, Case{0x100, false, false}, Case{0x03, false, false}}) {
    SCOPED_TRACE(c.flags);
    const auto set = later->changeSet(c.flags, *earlier);
    EXPECT_EQ(set.addedMasters, c.masters ? std::set<std::string>{"C"} : std::set<std::string>{});
    EXPECT_EQ(set.deletedMasters, c.masters ? std::set<std::string>{"A"} : std::set<std::string>{});
    EXPECT_EQ(set.addedVersions, c.versions ? std::set<std::string>{"V-C"} : std::set<std::string>{});
    EXPECT_EQ(set.deletedVersions, c.versions ? std::set<std::string>{"V-A"} : std::set<std::string>{});
    EXPECT_TRUE(set.modifiedVersions.empty());
  }
  EXPECT_TRUE(later->modifiedMasterIds().empty());
  EXPECT_TRUE(later->modifiedVersionIds().empty());
}

TEST_F(LegacyPhotosComparison, AReaderOfAnotherKindIsRefused) {
  auto other = std::make_shared<testing::FakeBareReader>(testing::makeFakeCatalog(2));
  try {
    later->changeSet(0xFF, *other);
    // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
    FAIL() << "no change set across kinds";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotCompareDistinctCatalogTypes);
  }
}

// A different version has another id; an update has the same id with a later date. The two answers
// exclude each other, and a version is no update of itself.
TEST(LegacyPhotosFingerPrintedVersion, TellsAnUpdateFromAnotherVersion) {
  static_assert(FingerPrintedVersion<ApplePhotosFingerPrintedVersion>);
  const auto when = dateFromReferenceSeconds(580000000);
  const ApplePhotosFingerPrintedVersion v{"V-1", when};
  const ApplePhotosFingerPrintedVersion later{"V-1", when + std::chrono::seconds(1)};
  const ApplePhotosFingerPrintedVersion other{"V-2", when};
  EXPECT_FALSE(later.isDifferentVersion(v));
  EXPECT_TRUE(later.isUpdatedVersion(v));
  EXPECT_TRUE(other.isDifferentVersion(v));
  EXPECT_FALSE(other.isUpdatedVersion(v)) << "another version is no update";
  EXPECT_FALSE(v.isUpdatedVersion(v));
  EXPECT_NE(v, later);
  // Equal values must hash alike, or lookups in unordered containers would miss them.
  EXPECT_EQ(std::hash<ApplePhotosFingerPrintedVersion>{}(v),
            std::hash<ApplePhotosFingerPrintedVersion>{}(ApplePhotosFingerPrintedVersion{"V-1", when}));
}

std::string libraryOfOnePhoto(const tests::TemporaryFolder& folder, const std::string& name) {
  LegacyPhotosFixture f(folder.path().string(), name);
  f.addPhoto("M-1", "2019/05/01/IMG_1.jpg");
  f.close();
  return f.libraryPath();
}

// Another program writing into the library while it is open.
void writeInto(const std::string& library, const std::string& sql) {
  // The connection lasts for this call only, so each write comes from a separate connection that
  // is closed again on return.
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWrite;
  core::db::Database db(fs::path(library) / "database" / "photos.db", configuration);
  db.execute(sql);
}

class CountingObserver final : public CatalogChangeObserver {
 public:
  void catalogDidChange(CatalogHelper& catalog) override {
    std::lock_guard lock(mutex);
    ++changes;
    name = catalog.getCatalogName();
    changed.notify_all();
  }
  // Waits for a running total, not for new notices: after one change, the next wait asks for 2.
  // The predicate also covers a notice that came before the wait began. After 20 seconds without
  // enough changes it returns false.
  bool waitForChanges(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return changes >= count; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  int changes = 0;
  std::string name;
};

// Photos writes into the library while the reader is open: the reader sees the change of its
// masters table and tells its observer, without adding a file to the library.
TEST(LegacyPhotosMonitoring, AChangeOfTheMastersReachesTheObserver) {
  tests::TemporaryFolder folder;
  const auto library = libraryOfOnePhoto(folder, "Cafe\u0301");
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  auto observer = std::make_shared<CountingObserver>();
  reader->startMonitoringChanges(observer);
  ASSERT_TRUE(reader->isMonitoringChanges());
  // Taken once monitoring runs, so the later comparison covers the time in which changes are
  // watched.
  const auto names = namesIn(library);

  const auto write = [&](const std::string& sql) { writeInto(library, sql); };
  write("INSERT INTO RKMaster (uuid, isInTrash, imagePath, duration) VALUES ('M-2', 0, '2019/05/02/IMG_2.jpg', NULL)");
  ASSERT_TRUE(observer->waitForChanges(1)) << "the new master was seen";
  // The name is an e followed by a combining accent. The comparison is by bytes, so a name
  // recomposed into a single character would fail.
  EXPECT_EQ(observer->name, "Cafe\u0301");
  write("UPDATE RKMaster SET fileModificationDate = 590000000 WHERE uuid = 'M-1'");
  ASSERT_TRUE(observer->waitForChanges(2)) << "a changed row is a change too";
  EXPECT_EQ(namesIn(library), names) << "monitoring reads the library without adding files to it";

  // Starting without an observer only forgets the one there was; monitoring goes on unseen.
  reader->startMonitoringChanges({});
  EXPECT_TRUE(reader->isMonitoringChanges());
  reader->stopMonitoringChanges();
  reader.reset();
  write("DELETE FROM RKMaster WHERE uuid = 'M-2'");
  EXPECT_EQ(observer->changes, 2) << "a reader that is gone watches nothing";
}

TEST(LegacyPhotosMonitoring, AReaderThatIsNotLoadedMonitorsNothing) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Later");
    library = f.libraryPath();
    f.close();
  }
  // Made without load on purpose: starting to monitor must then do nothing, without throwing.
  auto reader = ApplePhotosCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  auto observer = std::make_shared<CountingObserver>();
  reader->startMonitoringChanges(observer);
  EXPECT_FALSE(reader->isMonitoringChanges());
}

// Holds its delivery until the owner has let the reader go, then takes its time: the delivery's
// copy is then the reader's last, so the reader is destroyed on the delivering thread after it.
class HoldingObserver final : public CatalogChangeObserver {
 public:
  void catalogDidChange(CatalogHelper&) override {
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    // Waiting gives up the mutex, which lets release() take it. The flag stays set, so a release
    // that comes first is not missed.
    changed_.wait(lock, [&] { return released_; });
    lock.unlock();
    // Gives the main thread time to reach std::exit while this delivery is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::fputs("delivered\n", stderr);
    std::fflush(stderr);
  }
  bool waitUntilInside() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return inside_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool released_ = false;
};

// Quitting while a change is delivered to a reader its owner has let go: the process waits for
// the delivery and the reader's destruction after it, and ends cleanly, instead of ending under
// them (a crash at quit, or a log line written through a logger already gone).
TEST(LegacyPhotosMonitoringDeathTest, QuittingWaitsForADeliveryThatEndsTheReader) {
  // In this style the child runs the test binary afresh instead of continuing from a bare fork,
  // which suits code that starts threads. The library and reader are therefore set up inside the
  // lambda, in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto quitDuringADelivery = [] {
    tests::TemporaryFolder folder;
    const auto library = libraryOfOnePhoto(folder, "Quit");
    auto reader = loaded(library);
    auto observer = std::make_shared<HoldingObserver>();
    reader->startMonitoringChanges(observer);
    // Codes 2 and 3 tell a monitor that never started from a change that never arrived. _Exit
    // skips the exit handlers, so these early ends cannot hang in them.
    if (!reader->isMonitoringChanges()) std::_Exit(2);
    writeInto(library, "INSERT INTO RKMaster (uuid, isInTrash, imagePath, duration) VALUES ('M-2', 0, 'IMG_2.jpg', NULL)");
    if (!observer->waitUntilInside()) std::_Exit(3);
    // Must come before release(): otherwise the delivery could finish first and the reader would
    // be destroyed here, on the main thread.
    reader.reset();
    observer->release();
    // Runs exit handlers and static destructors but does not unwind this lambda, so the local
    // observer stays alive while the delivery ends.
    std::exit(0);
  };
  // Code 0 shows an orderly end, and the text on stderr shows that the delivery ran to its last
  // step before the process was gone.
  EXPECT_EXIT(quitDuringADelivery(), ::testing::ExitedWithCode(0), "delivered");
}

}  // namespace
}  // namespace tremoline::kit
