/*
 * Builds a small Lightroom catalog in a temporary folder and checks what the reader reports as
 * changed since a given moment. The usual path is to take a fingerprint from one reader, alter the
 * catalog file through a separate database connection, then put that fingerprint and the moment to
 * a new reader. The catalog file is the state shared by these steps, so the fingerprint has to be
 * taken before the edit, except where a test wants both from the same damaged file. The edits sit
 * in their own blocks, which closes the writing connection before the next reader opens the file.
 * The last test needs no file and compares digests of snapshots held in memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "core/db/database_queue.h"
#include "core/db/database_writer.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/sync/lightroom_change_detection.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_sync_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using Clock = std::chrono::system_clock;

// The two kinds are counted differently: the catalog below holds three collection rows, but the
// fingerprint's albumCount is 2 because the group is left out.
constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";

// 2024-05-01 12:00:00 UTC.
const Clock::time_point kSince = Clock::from_time_t(1714564800);

// The catalog has masters M1 and M2, a virtual copy V2A of M2, the album Rome inside the group
// Trips, and the album Paris at the top level. An edit to V2A is therefore expected to be reported
// under M2.
class ChangeDetectionTest : public ::testing::Test {
 protected:
  // The fixture object is local, so it is gone before a test body opens the same file.
  void SetUp() override {
    catalogPath = folder.file("Sync.lrcat");
    LightroomFixture f(catalogPath);
    tests::addLightroomChangeTables(f.db());
    const auto root = f.addRootFolder(folder.path().string() + "/Photos/", "Photos");
    sub = f.addFolder(root, "");
    m1 = f.addMaster("M1", sub, "IMG_1");
    m2 = f.addMaster("M2", sub, "IMG_2");
    tests::LightroomImageRow copy;
    copy.uuid = "V2A";
    copy.masterImage = m2;
    // A virtual copy has no file of its own, so it borrows the file row of its master. value()
    // throws if M2 has no row, which stops the setup at once.
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m2}).value();
    v2a = f.addImage(copy);
    group = f.addCollection("Trips", kGroup);
    a1 = f.addCollection("Rome", kCollection, group);
    a2 = f.addCollection("Paris", kCollection);
    f.addCollectionImage(a1, m1);
    f.addCollectionImage(a2, m2);
    // Local 09:00 with an offset of 7200 seconds is 07:00 UTC, five hours before kSince, so none
    // of the three image records counts as a change. The change numbers run on from 1 to 7 across
    // the three kinds of record; tests that add records continue above 7.
    tests::recordImageChange(f.db(), m1, 1, "2024-05-01T09:00:00", 7200);
    tests::recordImageChange(f.db(), m2, 2, "2024-05-01T09:00:00", 7200);
    tests::recordImageChange(f.db(), v2a, 3, "2024-05-01T09:00:00", 7200);
    tests::recordCollectionChange(f.db(), a1, 4);
    tests::recordCollectionChange(f.db(), a2, 5);
    tests::recordCollectionImageChange(f.db(), a1, m1, 6);
    tests::recordCollectionImageChange(f.db(), a2, m2, 7);
  }

  // Makes a new helper on every call, so a test that has edited the file must call this again to
  // put its questions to a freshly loaded catalog.
  std::shared_ptr<LightroomCatalogHelper> reader() {
    auto r = LightroomCatalogHelper::make(catalogPath, {});
    r->loadForChangeDetection();
    return r;
  }

  tests::TemporaryFolder folder;
  std::string catalogPath;
  std::int64_t sub = 0, m1 = 0, m2 = 0, v2a = 0, group = 0, a1 = 0, a2 = 0;
};

TEST_F(ChangeDetectionTest, NoChangeNeedsNoSync) {
  tests::ScopedTimeZone zone("XYZ-2");  // two hours east of UTC, so local texts and UTC differ
  const auto before = reader();
  const auto fingerprint = std::shared_ptr<const CatalogQuickFingerprint>(before->fingerPrint());
  ASSERT_TRUE(fingerprint);
  // Each counter is the highest number recorded for its kind: images have 1 to 3, collections 4
  // and 5, collection images 6 and 7.
  EXPECT_EQ(fingerprint->counter("imageChangeCounter"), 3);
  EXPECT_EQ(fingerprint->counter("collectionChangeCounter"), 5);
  EXPECT_EQ(fingerprint->counter("collectionImageChangeCounter"), 7);
  // One key holds a number of events and the other a highest change number: Rome has the single
  // image event 6, and the 7 for Paris comes from its image event, not from its own change 5. The
  // first key ends in an underscore and the second does not; both spellings matter.
  EXPECT_EQ(fingerprint->counter("collectionEventCount_" + std::to_string(a1)), 1);
  EXPECT_EQ(fingerprint->counter("collectionMaxEvent" + std::to_string(a2)), 7);
  EXPECT_EQ(fingerprint->albumCount, 2);
  EXPECT_EQ(fingerprint->folderCount, 1);
  EXPECT_EQ(before->changeDetectionCapabilities().rawValue, 21u);

  const auto again = reader();
  EXPECT_EQ(again->needsSync(kSince, fingerprint), NeedSyncResult::notRequired());
  EXPECT_FALSE(again->hasModifiedStructure(kSince, fingerprint));
  EXPECT_FALSE(again->deletedAlbums(kSince, fingerprint));
  // No modified masters is an empty set, while the album questions answer with a value that tests
  // false.
  EXPECT_EQ(again->mastersWithModifiedVersions(kSince, fingerprint), std::set<std::string>{});
  EXPECT_FALSE(again->modifiedAlbums(kSince, fingerprint));
  EXPECT_FALSE(again->addedAlbums(kSince, fingerprint));
}

TEST_F(ChangeDetectionTest, EditedCountersNameExactlyTheTouchedMastersAndAlbums) {
  tests::ScopedTimeZone zone("XYZ-2");
  // The reader is a temporary that is gone after this statement, so the fingerprint has to stand
  // on its own without it.
  const auto fingerprint = std::shared_ptr<const CatalogQuickFingerprint>(reader()->fingerPrint());
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    // The virtual copy was edited 10 minutes after the moment (local 14:10 at UTC+2).
    tests::recordImageChange(db, v2a, 8, "2024-05-01T14:10:00", 7200);
    // An image went into the second album.
    tests::recordCollectionImageChange(db, a2, m1, 9);
  }
  const auto after = reader();
  const auto fresh = after->fingerPrint();
  ASSERT_TRUE(fresh);
  // The image counter went from 3 to 8 and the collection image counter from 7 to 9.
  EXPECT_FALSE(*fresh == *fingerprint);
  EXPECT_EQ(after->needsSync(kSince, fingerprint), NeedSyncResult::required());
  // M1 was put into Paris, but joining an album is no edit of the image, so M1 must not appear
  // here.
  EXPECT_EQ(after->mastersWithModifiedVersions(kSince, fingerprint), std::set<std::string>{"M2"});
  EXPECT_EQ(after->modifiedAlbums(kSince, fingerprint), ChangedEntities::some({std::to_string(a2)}));
  // Paris gained an image but existed before, and no name or parent changed, so neither a new
  // album nor a new structure may be reported.
  EXPECT_FALSE(after->addedAlbums(kSince, fingerprint));
  EXPECT_FALSE(after->hasModifiedStructure(kSince, fingerprint));
  // Without a stored image counter only the time-based queries speak: the copy's edit is after the moment.
  EXPECT_EQ(after->mastersWithModifiedVersions(kSince, nullptr), std::set<std::string>{"M2"});
}

TEST_F(ChangeDetectionTest, ADevelopStepAfterTheMomentNeedsASyncThoughTheFingerprintIsEqual) {
  const auto fingerprint = std::shared_ptr<const CatalogQuickFingerprint>(reader()->fingerPrint());
  // Steps are stored as seconds in a floating-point number, so the moment is converted once and
  // the steps are placed around it.
  const double moment = LightroomChangeDetection::referenceSeconds(kSince);
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    tests::addDevelopHistoryStep(db, m1, moment - 1);
  }
  EXPECT_EQ(reader()->needsSync(kSince, fingerprint), NeedSyncResult::notRequired());
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    tests::addDevelopHistoryStep(db, v2a, moment + 1);
  }
  const auto after = reader();
  // This must hold for the next check to mean anything: with equal fingerprints, the need for a
  // sync can come only from the develop history.
  ASSERT_TRUE(*after->fingerPrint() == *fingerprint);
  EXPECT_EQ(after->needsSync(kSince, fingerprint), NeedSyncResult::required());
  // The copy's step names its master.
  EXPECT_EQ(after->mastersWithModifiedVersions(kSince, fingerprint), std::set<std::string>{"M2"});
}

// The moment keeps its fraction: a step 0.3 s before it is no change.
TEST_F(ChangeDetectionTest, ModifiedVersionsCompareWithTheMomentsFraction) {
  // The moment is 12:00:00.5 and the steps fall at 12:00:00.2 and 12:00:00.7. Cut to whole
  // seconds, the moment would let M1 in as well; rounded up to 12:00:01, it would lose M2.
  const auto since = kSince + std::chrono::milliseconds(500);
  const double moment = LightroomChangeDetection::referenceSeconds(since);
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    tests::addDevelopHistoryStep(db, m1, moment - 0.3);
    tests::addDevelopHistoryStep(db, v2a, moment + 0.2);
  }
  EXPECT_EQ(reader()->mastersWithModifiedVersions(since, nullptr), std::set<std::string>{"M2"});
}

TEST_F(ChangeDetectionTest, AddedMastersCompareOnTheCatalogsOwnClock) {
  tests::ScopedTimeZone zone("XYZ-2");
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    // Inserts the file, the image, the import and the link between the last two, in that order,
    // because each row needs the id of an earlier one. An id must be picked up before the next
    // insert replaces it.
    const auto addMaster = [&](const std::string& uuid, const std::string& localTime, std::int64_t counter) {
      db.execute("INSERT INTO AgLibraryFile (id_global, baseName, extension, folder) VALUES (?, ?, 'jpg', ?)",
                 {"F-" + uuid, uuid, sub});
      const auto file = db.lastInsertedRowId();
      db.execute("INSERT INTO Adobe_images (id_global, rootFile, fileFormat) VALUES (?, ?, 'JPG')", {uuid, file});
      const auto image = db.lastInsertedRowId();
      db.execute("INSERT INTO AgLibraryImport (name, importDate) VALUES (?, ?)", {uuid, localTime});
      // The arguments are evaluated before this insert runs, so the last row id is still that of
      // the import.
      db.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, ?)", {image, db.lastInsertedRowId()});
      tests::recordImageChange(db, image, counter, localTime + ".250", 7200);
    };
    // 12:30 UTC, after the moment.
    addMaster("M3", "2024-05-01T14:30:00", 10);
    // 11:30 UTC: its local texts read later than 12:00 but it came before the moment.
    addMaster("M4", "2024-05-01T13:30:00", 11);
  }
  const auto after = reader();
  EXPECT_EQ(after->addedMasters(kSince, nullptr), std::set<std::string>{"M3"});
  // The moment is now 13:00 UTC. M3 came at 12:30 UTC and drops out, although its local text 14:30
  // reads later.
  EXPECT_EQ(after->addedMasters(kSince + std::chrono::hours(1), nullptr), std::set<std::string>{});
}

TEST_F(ChangeDetectionTest, StructureChangesShowInTheDigests) {
  const auto fingerprint = std::shared_ptr<const CatalogQuickFingerprint>(reader()->fingerPrint());
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    // The rename adds no change record and leaves the number of albums at 2, so the digests have
    // to reveal it.
    db.execute("UPDATE AgLibraryCollection SET name = 'Roma' WHERE id_local = ?", {a1});
  }
  const auto after = reader();
  EXPECT_TRUE(after->hasModifiedStructure(kSince, fingerprint));
  // A differing digest does not tell which album is concerned or whether one was deleted, so the
  // answer is that some unknown albums may be gone.
  EXPECT_EQ(after->deletedAlbums(kSince, fingerprint), ChangedEntities::someUnknown());
  EXPECT_EQ(after->needsSync(kSince, fingerprint), NeedSyncResult::required());
  // With no stored fingerprint there is nothing to compare with, and the answer is the cautious
  // one: changed.
  EXPECT_TRUE(after->hasModifiedStructure(kSince, nullptr));
  EXPECT_EQ(after->deletedAlbums(kSince, nullptr), ChangedEntities::someUnknown());
}

TEST_F(ChangeDetectionTest, AFailedChangeQueryIsAnError) {
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    db.execute("DROP TABLE Adobe_libraryImageDevelopHistoryStep");
  }
  const auto r = reader();
  // Taken from the same damaged catalog, so the fingerprints agree and needsSync cannot answer
  // from a difference before it reaches the missing history table.
  const auto fingerprint = std::shared_ptr<const CatalogQuickFingerprint>(r->fingerPrint());
  // A call that returns normally is a failure, and an exception of another type escapes the lambda
  // and fails the test too.
  const auto expectHistoryError = [](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const CatalogHelperChangeError& error) {
      EXPECT_EQ(error.errorCase(), CatalogHelperChangeError::Case::failedToAccessHistory);
    }
  };
  expectHistoryError([&] { r->needsSync(kSince, fingerprint); });
  expectHistoryError([&] { r->mastersWithModifiedVersions(kSince, fingerprint); });
  // Without an open catalog nothing can be ruled out either.
  EXPECT_THROW(LightroomChangeDetection(nullptr).addedMasters(kSince), CatalogHelperChangeError);
  // The same fingerprint is passed on both sides, so the error cannot be put down to a difference
  // between them.
  EXPECT_THROW(LightroomChangeDetection(nullptr).needsSync(kSince, *fingerprint, fingerprint),
               CatalogHelperChangeError);
}

TEST_F(ChangeDetectionTest, MastersThatCannotBeLookedUpAreAnErrorInTheReadersWords) {
  {
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(catalogPath, configuration);
    db.execute("ALTER TABLE Adobe_images RENAME TO Adobe_images_gone");
  }
  // Opened directly on the file, so the lookup runs without the reader loading the damaged catalog
  // first.
  core::db::DatabaseQueue queue(catalogPath);
  ::tremoline::testing::CapturedKitLog log;
  // A lookup that fails must throw, unlike an id that is merely unknown, which is left out of the
  // result without an error.
  EXPECT_THROW(LightroomChangeDetection(&queue).masters(std::set<std::string>{"V2A"}), CatalogHelperChangeError);
  EXPECT_TRUE(
      log.has(platform::LogLevel::severe, "Cannot infer the list of masterIds from versionIds because of error: "))
      << log.all();
}

// Each change query that cannot be read is logged in the reader's words before the error.
TEST_F(ChangeDetectionTest, ChangeQueriesThatCannotBeReadAreLoggedInTheirOwnWords) {
  using Reader = std::shared_ptr<LightroomCatalogHelper>;
  using Fingerprint = std::shared_ptr<const CatalogQuickFingerprint>;
  // The SQL in damage runs on an intact copy, then call puts its question to a reader of the
  // damaged file, and logged is text that must appear in a severe line.
  struct Case {
    const char* name;
    const char* damage;
    std::function<void(const Reader&, const Fingerprint&)> call;
    std::string logged;
  };
  // The first and third cases drop the same table with different outcomes: a fingerprint is still
  // made without the counters, but the question about modified albums throws.
  const Case cases[] = {
      {"change counters", "DROP TABLE AgLibraryCollectionChangeCounter",
       [](const Reader& r, const Fingerprint&) { EXPECT_TRUE(r->fingerPrint()); },
       "Failed to extract the change counts because of an error:"},
      {"develop history", "DROP TABLE Adobe_libraryImageDevelopHistoryStep",
       [](const Reader& r, const Fingerprint& before) {
         EXPECT_THROW(r->needsSync(kSince, before), CatalogHelperChangeError);
       },
       "Cannot count the changes of the catalog: "},
      {"collection changes", "DROP TABLE AgLibraryCollectionChangeCounter",
       [](const Reader& r, const Fingerprint& before) {
         EXPECT_THROW(r->modifiedAlbums(kSince, before), CatalogHelperChangeError);
       },
       "Error while collecting the list of IDs from column `collection` for query "},
  };
  const auto original = folder.file("original.lrcat");
  fs::copy_file(catalogPath, original);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the intact catalog for each case; otherwise the damage of one case would carry over
    // into the next.
    fs::copy_file(original, catalogPath, fs::copy_options::overwrite_existing);
    const Fingerprint before = reader()->fingerPrint();
    {
      core::db::Configuration configuration;
      configuration.foreignKeysEnabled = false;
      core::db::Database(catalogPath, configuration).execute(c.damage);
    }
    // Loaded before the log capture begins, so a line written while loading cannot satisfy the
    // check below.
    const auto damaged = reader();
    ::tremoline::testing::CapturedKitLog log;
    c.call(damaged, before);
    EXPECT_TRUE(log.has(platform::LogLevel::severe, c.logged)) << log.all();
  }
}

TEST_F(ChangeDetectionTest, LongIdListsAreLookedUpInChunks) {
  const auto r = reader();
  std::set<std::string> ids{"V2A", "M1"};
  // Together with the two real ids this makes 40,002, more than the 32,766 parameters SQLite
  // accepts in one statement by default.
  for (int i = 0; i < 40000; ++i) ids.insert("UNKNOWN-" + std::to_string(i));
  const auto masters = LightroomChangeDetection(r->dbQueue().get()).masters(ids);
  EXPECT_EQ(masters, (std::set<std::string>{"M1", "M2"}));
  // An empty set gives an empty set, while no set at all gives no result; the two must stay
  // distinct.
  EXPECT_EQ(LightroomChangeDetection(r->dbQueue().get()).masters(std::set<std::string>{}), std::set<std::string>{});
  EXPECT_FALSE(LightroomChangeDetection(r->dbQueue().get()).masters(std::nullopt));
}

TEST(ChangeDetectionDigests, EmptyCatalogsStillHaveDigests) {
  const auto [albums, structure] = LightroomChangeDetection::digests({});
  const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
  // The album text joins two digests and the structure text four. A part without entries still
  // contributes its digest, so the number of parts stays fixed.
  EXPECT_EQ(albums, empty + "|" + empty);
  EXPECT_EQ(structure, empty + "|" + empty + "|" + empty + "|" + empty);
  LightroomStructureSnapshot moved;
  moved.folders["7"] = {"Trips", std::nullopt};
  LightroomStructureSnapshot under = moved;
  // The folder keeps its id and name and gains only a parent. That must alter the structure digest
  // and leave the album digest alone, or moving a folder would look like a change of albums.
  under.folders["7"].second = "8";
  EXPECT_EQ(LightroomChangeDetection::digests(moved).first, LightroomChangeDetection::digests(under).first);
  EXPECT_NE(LightroomChangeDetection::digests(moved).second, LightroomChangeDetection::digests(under).second);
}

}  // namespace
}  // namespace tremoline::kit
