/*
 * Builds small Aperture libraries on disk, loads a catalog reader on them and checks what it
 * reports as changed since a date and what it logs when a read fails. The ApertureChanges tests
 * write to the History journal through a connection the fixture holds, then call reader(), which
 * closes that connection and loads, and only then ask their questions. Writing more entries after
 * that takes a new connection. ApertureFailures works from a table instead: each case pairs one
 * damage with one question and the log line expected, and a single loop runs them, each on its own
 * library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/db/configuration.h"
#include "core/db/database.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/catalog_signature.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/kit_log_lines.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFixture;
using tests::ApertureVersionSpec;
using Set = std::set<std::string>;

// The first four tables carry a changeUuid, RKAlbumVersionChange an albumUuid, and the other six
// only a date, so a row there tells that something changed but not what. No uuid column is unique,
// so one object may have several entries. The inserts below leave out modelId, which SQLite fills
// in because it is the integer primary key.
constexpr const char* kHistorySchema = R"SQL(
CREATE TABLE RKMasterChange (modelId integer primary key, changeUuid varchar, changeDate timestamp, changeType integer, changeMask integer);
CREATE TABLE RKVersionChange (modelId integer primary key, changeUuid varchar, changeDate timestamp, changeType integer, changeMask integer);
CREATE TABLE RKAlbumChange (modelId integer primary key, changeUuid varchar, changeDate timestamp, changeType integer, changeMask integer);
CREATE TABLE RKImageAdjustmentChange (modelId integer primary key, changeUuid varchar, changeDate timestamp, changeType integer, changeMask integer);
CREATE TABLE RKAlbumVersionChange (modelId integer primary key, albumUuid varchar, changeDate timestamp, changeType integer, changeMask integer);
CREATE TABLE RKKeywordChange (modelId integer primary key, changeDate timestamp);
CREATE TABLE RKKeywordForVersionChange (modelId integer primary key, changeDate timestamp);
CREATE TABLE RKPlaceForVersionChange (modelId integer primary key, changeDate timestamp);
CREATE TABLE RKFolderChange (modelId integer primary key, changeDate timestamp);
CREATE TABLE RKFaceNameChange (modelId integer primary key, changeDate timestamp);
CREATE TABLE RKDetectedFaceChange (modelId integer primary key, changeDate timestamp);
)SQL";

// Journal entries at 1000 (old) and 2000 (recent); questions are asked since 1500.
class ApertureChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Changes");
    library = f.libraryPath();
    std::int64_t masterId = 0;
    for (int i = 1; i <= 60; ++i) {
      const std::string n = std::to_string(i);
      // Only the first three rounds add a master. masterId then keeps the id of M-3, so V-1
      // belongs to M-1, V-2 to M-2 and the 58 versions from V-3 to V-60 to M-3.
      if (i <= 3) masterId = f.addMaster({"M-" + n, "2013/05/11/IMG_" + n + ".JPG"});
      ApertureVersionSpec version;
      version.uuid = "V-" + n;
      version.masterId = masterId;
      version.masterUuid = i <= 3 ? "M-" + n : "M-3";
      f.addVersion(version);
    }
    for (const char* table : {"RKIptcProperty", "RKExifStringProperty", "RKExifNumberProperty", "RKOtherProperty"})
      f.properties().execute(std::string("ALTER TABLE ") + table + " ADD COLUMN modDate timestamp");
    core::db::Configuration configuration;
    // The journal is a new file, so this connection needs the mode that creates it; later ones use
    // readWrite.
    configuration.openMode = core::db::OpenMode::readWriteCreate;
    history.emplace((fs::path(library) / "Database/apdb/History.apdb").string(), configuration);
    history->execute(kHistorySchema);
  }
  void properties(const std::string& sql) {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    core::db::Database((fs::path(library) / "Database/apdb/Properties.apdb").string(), configuration).execute(sql);
  }
  // Closes the journal connection, then loads a fresh reader. Afterwards history is empty and must
  // be emplaced again before a test writes more entries. Calling this with history already empty
  // is fine, as the third test does.
  std::shared_ptr<ApertureCatalogHelper> reader() {
    history.reset();
    auto r = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    // An ASSERT would not compile here, because it returns without a value from a function that
    // has a result.
    EXPECT_TRUE(r->load(CatalogLoadingHint::standard));
    return r;
  }
  static CatalogHelperChangeComparable::Date at(double seconds) {
    return CatalogSignature::fromReferenceSeconds(seconds);
  }

  tests::TemporaryFolder folder;
  std::string library;
  std::optional<core::db::Database> history;
};

TEST_F(ApertureChanges, JournalEntriesAfterTheDateNameTheChangedMastersAndAlbums) {
  // Type 1 counts as added and type 2 as deleted. Without a type the mask decides: 32768 makes
  // M-MASK a deletion, while 4 leaves M-EDIT neither added nor deleted. M-OLD is an addition dated
  // before the question.
  history->execute(
      "INSERT INTO RKMasterChange (changeUuid, changeDate, changeType, changeMask) VALUES ('M-1', 2000, 1, 0), "
      "('M-OLD', 1000, 1, 0), ('M-GONE', 2000, 2, 0), ('M-MASK', 2000, NULL, 32768), ('M-EDIT', 2000, NULL, 4)");
  // V-1 is entered twice, yet its master must be reported once. The only version entry of V-2 is
  // dated 1000, so M-2 can reach the result only through the adjustment below.
  history->execute(
      "INSERT INTO RKVersionChange (changeUuid, changeDate, changeType) VALUES ('V-1', 2000, 4), ('V-1', 2001, 4), "
      "('V-DEL', 2000, 2), ('V-2', 1000, 4)");
  // An adjustment names its version after the colon. The entry for V-3 has type 1 instead of 8 and
  // does not count as a modification, which is why M-3 is missing from the expected masters.
  history->execute(
      "INSERT INTO RKImageAdjustmentChange (changeUuid, changeDate, changeType) VALUES ('x:V-2', 2000, 8), "
      "('nocolon', 2000, 8), ('a:b:c', 2000, 8), ('y:V-3', 2000, 1)");
  history->execute(
      "INSERT INTO RKAlbumChange (changeUuid, changeDate, changeType, changeMask) VALUES ('AL-NEW', 2000, 1, 0), "
      "('AL-DEL', 2000, 2, 0), ('AL-MASK', 2000, NULL, 1)");
  // modifiedAlbums answers from these rows: AL-1 has a type and is reported, AL-2 has none and is
  // not.
  history->execute(
      "INSERT INTO RKAlbumVersionChange (albumUuid, changeDate, changeType) VALUES ('AL-1', 2000, 1), ('AL-2', 2000, "
      "NULL)");
  auto r = reader();
  const auto since = at(1500);
  EXPECT_EQ(r->changeDetectionCapabilities().rawValue, 191u);
  EXPECT_EQ(r->addedMasters(since, nullptr), Set{"M-1"});
  EXPECT_EQ(r->deletedMasters(since, nullptr), ChangedEntities::exact({"M-GONE", "M-MASK"}));
  EXPECT_EQ(r->deletedVersions(since), Set{"V-DEL"});
  // V-1 by its journal, V-2 by its adjustment; "nocolon" adds nothing and "a:b:c" names no version.
  EXPECT_EQ(r->mastersWithModifiedVersions(since, nullptr), (Set{"M-1", "M-2"}));
  EXPECT_EQ(r->addedAlbums(since, nullptr), ChangedEntities::exact({"AL-NEW"}));
  EXPECT_EQ(r->deletedAlbums(since, nullptr), ChangedEntities::exact({"AL-DEL", "AL-MASK"}));
  EXPECT_EQ(r->modifiedAlbums(since, nullptr), ChangedEntities::exact({"AL-1"}));
  EXPECT_TRUE(r->needsSync(since, nullptr).needsSync);
  EXPECT_TRUE(r->hasModifiedStructure(since, nullptr));

  // The newest entry is dated 2001, so a question from 3000 on finds nothing and gets empty sets,
  // not an error.
  const auto later = at(3000);
  EXPECT_FALSE(r->needsSync(later, nullptr).needsSync);
  EXPECT_FALSE(r->hasModifiedStructure(later, nullptr));
  EXPECT_EQ(r->addedMasters(later, nullptr), Set{});
  EXPECT_EQ(r->mastersWithModifiedVersions(later, nullptr), Set{});
}

TEST_F(ApertureChanges, PropertiesKeywordsAndFoldersCountAsTheyShould) {
  struct Case {
    const char* what;
    const char* table;
    // Whether the entry must also count as a change of structure; a sync is expected in every
    // case.
    bool structure;
  };
  for (const auto& c : {Case{"keywords", "RKKeywordChange", false}, Case{"places", "RKPlaceForVersionChange", false},
                        Case{"faces", "RKDetectedFaceChange", false}, Case{"folders", "RKFolderChange", true}}) {
    // All four tables are cleared before the one row goes in, so an entry left by the previous
    // round cannot answer for this one.
    history->execute(std::string("DELETE FROM RKKeywordChange; DELETE FROM RKPlaceForVersionChange; DELETE FROM "
                                 "RKDetectedFaceChange; DELETE FROM RKFolderChange; INSERT INTO ") +
                     c.table + " (changeDate) VALUES (2000)");
    auto r = reader();
    EXPECT_TRUE(r->needsSync(at(1500), nullptr).needsSync) << c.what;
    EXPECT_EQ(r->hasModifiedStructure(at(1500), nullptr), c.structure) << c.what;
    // The reader is released before the journal is opened for writing again. reader() has emptied
    // history, so without a new connection the next round would write through an empty optional.
    r.reset();
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    history.emplace((fs::path(library) / "Database/apdb/History.apdb").string(), configuration);
  }
  // The folder row of the last round would still make the structure look changed. The other three
  // tables were already emptied in that round.
  history->execute("DELETE FROM RKFolderChange");
  // Metadata edits name versions by their row id.
  properties("INSERT INTO RKIptcProperty (versionId, modDate) VALUES (2, 2000), (1, 1000)");
  // Version 2 leads to M-2 and version 60 to M-3, through two different property tables. Version 1
  // was edited at 1000, so M-1 stays out.
  properties("INSERT INTO RKOtherProperty (versionId, modDate) VALUES (60, 2000)");
  auto r = reader();
  EXPECT_TRUE(r->needsSync(at(1500), nullptr).needsSync);
  EXPECT_FALSE(r->hasModifiedStructure(at(1500), nullptr));
  EXPECT_EQ(r->mastersWithModifiedVersions(at(1500), nullptr), (Set{"M-2", "M-3"}));
}

TEST_F(ApertureChanges, ManyVersionUuidsGiveTheSameMastersAndAMissingJournalIsAnError) {
  std::string values;
  for (int i = 1; i <= 60; ++i) values += std::string(i > 1 ? "," : "") + "('V-" + std::to_string(i) + "', 2000, 4)";
  history->execute("INSERT INTO RKVersionChange (changeUuid, changeDate, changeType) VALUES " + values);
  auto r = reader();
  // V-3 to V-60 all fold into M-3, so 60 changed versions give three masters.
  EXPECT_EQ(r->mastersWithModifiedVersions(at(1500), nullptr), (Set{"M-1", "M-2", "M-3"}));
  const auto print = r->fingerPrint();
  ASSERT_TRUE(print);
  EXPECT_EQ(print->versionCount, 60);
  EXPECT_EQ(print->albumsHash, std::string());
  r.reset();

  fs::remove(fs::path(library) / "Database/apdb/History.apdb");
  // Loading succeeds without the journal; its absence shows only once a question needs it.
  r = reader();
  // True only when the call throws CatalogHelperChangeError with the history case. A call that
  // returns gives false, and an exception of another type passes through and fails the test by
  // itself.
  const auto failsToReadTheHistory = [](const auto& call) {
    try {
      call();
    } catch (const CatalogHelperChangeError& error) {
      return error.errorCase() == CatalogHelperChangeError::Case::failedToAccessHistory;
    }
    return false;
  };
  EXPECT_TRUE(failsToReadTheHistory([&] { r->needsSync(at(1500), nullptr); }));
  EXPECT_TRUE(failsToReadTheHistory([&] { r->addedMasters(at(1500), nullptr); }));
  EXPECT_TRUE(failsToReadTheHistory([&] { r->hasModifiedStructure(at(1500), nullptr); }));
  // Opening a missing database in a mode that creates would leave a new file behind, which the
  // failed questions must not do.
  EXPECT_FALSE(fs::exists(fs::path(library) / "Database/apdb/History.apdb")) << "nothing is made in the library";
}

// A library that lacks a database or a table: the question asked of it logs what failed, in the
// reader's own words.
TEST(ApertureFailures, EachFailingReadLogsItsOwnLine) {
  const auto at = [](double seconds) { return CatalogSignature::fromReferenceSeconds(seconds); };
  // The lambdas below hold this by reference and build their paths when called. The case table can
  // therefore be set up once, before any library exists, and still follow the library of the
  // current round.
  std::string library;
  const auto apdb = [&](const char* name) { return fs::path(library) / "Database/apdb" / name; };
  const auto drop = [&](const char* database, const char* table) {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    core::db::Database(apdb(database).string(), configuration).execute(std::string("DROP TABLE ") + table);
  };
  struct Case {
    const char* name;
    // True when the damage is done after the reader has loaded. The fixture is gone by then, so
    // such damage may use only paths, as the two file removals do.
    bool afterLoading;
    std::function<void()> damage;
    std::function<void(ApertureCatalogHelper&)> ask;
    const char* line;
    // Rows that leave out the last two fields expect a severe line and a load that succeeds. A row
    // that sets loads must spell out the level too.
    platform::LogLevel level = platform::LogLevel::severe;
    bool loads = true;
  };
  std::optional<ApertureFixture> fixture;
  const auto changeLibrary = [&](const std::function<void(ApertureFixture&)>& change) {
    // change is copied, because the parameter it comes from is gone when the case runs. The
    // fixture is taken by reference and must hold a library at that moment.
    return [&, change] { change(*fixture); };
  };
  // Swallows the exception so that the test goes on to check the log line. A question asked
  // without this wrapper must not throw.
  const auto quietly = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception&) {
    }
  };
  const Case cases[] = {
      {"no journal", true, [&] { fs::remove(apdb("History.apdb")); },
       [&](ApertureCatalogHelper& r) { quietly([&] { r.needsSync(at(1500), nullptr); }); },
       "Failed to open the History.apdb database."},
      {"no properties", true, [&] { fs::remove(apdb("Properties.apdb")); },
       [&](ApertureCatalogHelper& r) { quietly([&] { r.needsSync(at(1500), nullptr); }); },
       "Failed to open the Properties.apdb database."},
      {"no faces for the summary", false, [&] { fs::remove(apdb("Faces.db")); },
       [](ApertureCatalogHelper& r) { r.getInfo(); },
       "Failed to open the Faces.apdb database. Returning an empty list of faces."},
      {"no faces for the detected faces", false, [&] { fs::remove(apdb("Faces.db")); },
       [&](ApertureCatalogHelper& r) { quietly([&] { r.detectedFaces(); }); },
       "Failed to open the Faces.apdb database."},
      {"faces uncounted", false, [&] { drop("Faces.db", "RKFaceName"); }, [](ApertureCatalogHelper& r) { r.getInfo(); },
       "Failed to count the number of faces because of an error: "},
      {"sizes unread", false,
       [&] {
         core::db::Configuration configuration;
         configuration.openMode = core::db::OpenMode::readWrite;
         core::db::Database(apdb("Library.apdb").string(), configuration)
             .execute("ALTER TABLE RKMaster RENAME COLUMN fileSize TO fileSizeGone");
       },
       [](ApertureCatalogHelper& r) { EXPECT_EQ(r.masterFilesSize().managed, 0u); },
       "Unable to retrieve the file size for type 'IMGT' of the Aperture catalog 'Failures' : "},
      // The loading pass says so and goes on.
      {"photo-stream masters uncounted", false,
       [&] {
         core::db::Configuration configuration;
         configuration.openMode = core::db::OpenMode::readWrite;
         core::db::Database(apdb("Library.apdb").string(), configuration)
             .execute("ALTER TABLE RKMaster DROP COLUMN streamAssetId");
       },
       [](ApertureCatalogHelper&) {}, "Unable to determine if iCloud is used for the Aperture catalog 'Failures' : "},
      {"video sizes unread", false,
       [&] {
         core::db::Configuration configuration;
         configuration.openMode = core::db::OpenMode::readWrite;
         core::db::Database(apdb("Library.apdb").string(), configuration)
             .execute("ALTER TABLE RKMaster DROP COLUMN fileSize");
       },
       [](ApertureCatalogHelper& r) { EXPECT_EQ(r.videoFilesSize(), FilesSize{}); },
       "Unable to retrieve the file size for type 'VIDT' of the Aperture catalog 'Failures' : "},
      {"imports unhashed", false, [&] { drop("Library.apdb", "RKImportGroup"); },
       [](ApertureCatalogHelper& r) { r.signature(); }, "Unable to compute the import-hash of the Aperture catalog '"},
      {"a master of no known kind", false, changeLibrary([](ApertureFixture& f) {
         // Only the type is set to an unknown value here; the JPGST in the expected line comes
         // from the row's default subtype.
         f.addMaster({"M-2", "2013/05/11/x.dat", {}, "IMPORT-1", {}, "XXXT"});
       }),
       [](ApertureCatalogHelper& r) { r.getInfo(); },
       "Some unknow type=XXXT and subtype=JPGST combination reached in Apple Aperture"},
      {"a referenced master on an unknown volume", false, changeLibrary([](ApertureFixture& f) {
         // No volume is added under the uuid set below, so the master cannot be resolved. It is
         // skipped with an error line while masters() still returns; the third value, IMG_2, is
         // the name that line quotes.
         tests::ApertureMasterRow master{"M-2", "Trip/IMG_2.JPG", std::string("IMG_2")};
         master.fileIsReference = true;
         master.fileVolumeUuid = "VOLUME-GONE";
         f.addMaster(master);
       }),
       [](ApertureCatalogHelper& r) { r.masters(nullptr); },
       "The master Aperture Master IMG_2 was skipped because of an error/inconsistency in the processing of the DB "
       "data.",
       platform::LogLevel::error},
      {"a version of a video in the trash", false, changeLibrary([](ApertureFixture& f) {
         // Only the master is marked as trashed, not the version, and that is enough for
         // videoVersions to reject the version.
         tests::ApertureMasterRow video{"M-VIDEO", "2013/05/11/clip.mov"};
         video.type = "VIDT";
         video.subtype = "VIDST";
         video.isInTrash = true;
         f.addVersion({"V-VIDEO", f.addMaster(video), "M-VIDEO"});
       }),
       [](ApertureCatalogHelper& r) { r.videoVersions(nullptr); },
       "Rejecting version for videoId M-VIDEO as it does not appear to be valid", platform::LogLevel::warning},
      {"a keyword table without its columns", false,
       [&] {
         // The table is put back with modelId alone, so it exists but lacks the columns that are
         // read. Unlike the other damages this one makes load() throw, hence the false at the end
         // of the row and the empty question.
         drop("Library.apdb", "RKKeyword");
         core::db::Configuration configuration;
         configuration.openMode = core::db::OpenMode::readWrite;
         core::db::Database(apdb("Library.apdb").string(), configuration)
             .execute("CREATE TABLE RKKeyword (modelId integer primary key)");
       },
       [](ApertureCatalogHelper&) {},
       "Error while retrieving the Keywords of the Aperture catalog 'Failures' : ", platform::LogLevel::severe, false},
      {"masters of an unloaded library", false, [] {},
       [](ApertureCatalogHelper& r) {
         // After unLoad() this question returns without throwing and leaves just a debug line,
         // while versions() in the next case logs a severe one.
         r.unLoad();
         r.masters(nullptr);
       },
       "Databases are not defined", platform::LogLevel::debug},
      {"versions of an unloaded library", false, [] {},
       [](ApertureCatalogHelper& r) {
         r.unLoad();
         r.versions(nullptr);
       },
       "Failed to open the read the version map because the database queue is undefined."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    // Several expected lines quote the name Failures, so it must stay the same in both places.
    fixture.emplace(folder.path().string(), "Failures");
    library = fixture->libraryPath();
    fixture->addVersion({"V-1", fixture->addMaster({"M-1", "2013/05/11/IMG_1.JPG"}), "M-1"});
    {
      core::db::Configuration configuration;
      configuration.openMode = core::db::OpenMode::readWriteCreate;
      core::db::Database(apdb("History.apdb").string(), configuration).execute(kHistorySchema);
    }
    // The reader reads its own copy of the main databases: those are damaged before it loads.
    if (!c.afterLoading) c.damage();
    // The fixture goes after the early damage, which may need it, and before the reader opens the
    // library.
    fixture.reset();
    // Collecting starts before the load, since some cases expect their line from loading and ask
    // nothing.
    testing::KitLogLines log;
    auto r = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    if (c.loads) {
      ASSERT_TRUE(r->load(CatalogLoadingHint::standard));
    } else {
      EXPECT_THROW(r->load(CatalogLoadingHint::standard), CatalogError);
    }
    if (c.afterLoading) c.damage();
    c.ask(*r);
    // Expected texts that stop at a colon or an open quote hold just the fixed start of the line.
    EXPECT_TRUE(log.has(c.level, {c.line})) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
