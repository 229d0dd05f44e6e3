// The Photos writer's database tasks, each run on a library fresh from the template, with the
// columns of the rows they write, and the rollback of a task that fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/db/database.h"
#include "core/db/inserted_rows.h"
#include "kit/adjustments/geometry_adjustments.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_task_context.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/reader/keyword_capabilities.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lightroom/lr_task_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A prepared library, its coordinator and the context the tasks get.
struct PhotosTaskBench {
  // Members are destroyed in reverse order of declaration: the connection goes first and the
  // temporary folder last, so db no longer holds the library's file when the folder object ends.
  // Keep the folder on top when adding members.
  tests::TemporaryFolder folder;
  std::shared_ptr<NewApplePhotosCatalogCreator> creator;
  // Tests whose tasks read photos or projects replace this one with a coordinator over a reader of
  // their own. The creator, the context and the connection stay as they are.
  std::unique_ptr<ConversionCoordinator> coordinator;
  std::unique_ptr<NewApplePhotosTaskContext> context;
  std::unique_ptr<core::db::Database> db;

  // The order matters: prepare() makes the library, and only then can the context and the
  // connection take its path and the key of its album root.
  PhotosTaskBench() {
    NewApplePhotosCatalogCreatorOptions options("Bench", (folder.path() / "out").string());
    creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
    creator->prepare();
    // The default reader has an empty catalog, which is enough for tasks that carry all their data
    // in their own source, such as keywords and volumes.
    auto reader = std::make_shared<testing::LRFixtureReader>(testing::LRFixtureCatalog{});
    coordinator = std::make_unique<ConversionCoordinator>(reader, creator);
    // The context shares the creator's entity generator. A test can therefore make an entity
    // through the creator and the task under test finds it with the same local key.
    context = std::make_unique<NewApplePhotosTaskContext>(CatalogType::lightroom(), creator->entityGenerator(),
                                                          fs::path(*creator->databaseURL()).parent_path().string(),
                                                          false, false, creator->store(), creator->albumsRootID());
    core::db::Configuration configuration;
    // Several tests make entities without writing their rows, then have join rows point at them.
    // Enforced foreign keys could refuse those.
    configuration.foreignKeysEnabled = false;
    db = std::make_unique<core::db::Database>(*creator->databaseURL(), configuration);
    registerCoreDataTriggerFunctions(*db);
  }

  std::unique_ptr<TaskResult> run(SQLiteDatabaseCoordinatorTask& task) { return task.run(*db, *context, *coordinator); }
  // Reads one integer, be it a count, a key or another column. No value gives -1, which no count
  // can be, so a missing row shows as a failed comparison and not as a 0.
  std::int64_t count(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return db->fetchValue<std::int64_t>(sql, arguments).value_or(-1);
  }
  // Empty when no row matches, so callers assert the result before they read it. Columns are then
  // read by their place in the SELECT list, starting at 0.
  std::optional<core::db::Row> row(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return db->fetchOne(sql, arguments);
  }
};

// A keyword without a name is allowed and leads to a row whose ZTITLE is null.
CatalogKeyword keyword(const std::string& uuid, std::optional<std::string> name) {
  CatalogKeyword k(1);
  k._uuid = uuid;
  k.name = std::move(name);
  return k;
}

// Three keywords are written in turn: a named one, one without a name, and one that shares the
// first one's name under another uuid. The name decides which row a keyword belongs to, so the
// third finds the first one's row.
TEST(PhotosWriterTasks, KeywordsAreFlatRowsOfTheLibrarysKeywordEntity) {
  PhotosTaskBench bench;
  NewApplePhotosKeywordTask named(keyword("K1", "Tokyo"));
  NewApplePhotosKeywordTask unnamed(keyword("K2", std::nullopt));
  const auto result = bench.run(named);
  ASSERT_TRUE(result->success());
  EXPECT_EQ(result->keywordIncrement(), 1);
  EXPECT_TRUE(bench.run(unnamed)->success());
  // The entity is found by the same reference the writer uses for a keyword, and it gives the key
  // and uuid that the row must carry.
  const auto entity =
      bench.creator->entityGenerator()->existingEntity(photosKeywordReference(keyword("K1", "Tokyo")), "ZKEYWORD");
  ASSERT_TRUE(entity);
  const auto row =
      bench.row("SELECT Z_PK, Z_ENT, Z_OPT, ZTITLE, ZUUID, ZSHORTCUT FROM ZKEYWORD WHERE ZTITLE = 'Tokyo'");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->get<std::int64_t>(0), entity->id_local);
  EXPECT_EQ(row->get<std::int64_t>(1), 40);  // the library's own number for Keyword
  EXPECT_EQ(row->get<std::int64_t>(2), 2);
  EXPECT_EQ(row->get<std::string>(4), entity->uuid);
  EXPECT_TRUE(row->isNull(5));
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE IS NULL"), 1);
  // Another path ending in the same name is the same keyword: no second row, no failure.
  NewApplePhotosKeywordTask namesake(keyword("K3", "Tokyo"));
  const auto again = bench.run(namesake);
  ASSERT_TRUE(again->success());
  // The increment counts keywords dealt with, not rows inserted: it is 1 here although the table
  // did not grow.
  EXPECT_EQ(again->keywordIncrement(), 1);
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'Tokyo'"), 1);
}

TEST(PhotosWriterTasks, VolumesAndImportSessions) {
  PhotosTaskBench bench;
  // The name and the volume's uuid given here must come back in ZNAME and ZVOLUMEUUIDSTRING.
  NewApplePhotosVolumeTask volume(CatalogVolume::fromDisk("VOL-UUID", std::string("Disk"), std::nullopt));
  ASSERT_TRUE(bench.run(volume)->success());
  const auto v = bench.row("SELECT Z_ENT, Z_OPT, ZNAME, ZUUID, ZVOLUMEUUIDSTRING FROM ZFILESYSTEMVOLUME");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get<std::int64_t>(0), 26);
  EXPECT_EQ(v->get<std::int64_t>(1), 1);
  EXPECT_EQ(v->get<std::string>(2), "Disk");
  // The row's own identity, not the volume's.
  EXPECT_NE(v->get<std::string>(3), "VOL-UUID");
  EXPECT_EQ(v->get<std::string>(4), "VOL-UUID");
}

// Writes a folder, then an album inside it that names three versions of which only two have an
// asset. The test follows the album into its parent, its join rows and the list of albums.
TEST(PhotosWriterTasks, AlbumsJoinTheirAssetsAndTheAlbumList) {
  PhotosTaskBench bench;
  auto& generator = *bench.creator->entityGenerator();
  // Only the entities are made, no ZASSET rows: the album task needs their local keys alone. V2
  // gets none, so it plays the version whose asset cannot be found.
  const auto first = generator.makeEntity("V1", std::string("ZASSET"));
  const auto third = generator.makeEntity("V3", std::string("ZASSET"));
  NewApplePhotosCollectionSource folder;
  folder.uuid = "F";
  folder.name = "Trips";
  NewApplePhotosCollectionSource album;
  album.uuid = "A";
  album.name = "Lisbon";
  // The parent is named by its uuid and not by its key. The task has to find the folder's row
  // through the entity made when that folder was written.
  album.parentUuid = "F";
  album.kind = NewApplePhotosCollectionSource::Kind::album;
  album.versionsUuids = {"V1", "V2", "V3"};
  NewApplePhotosCollectionTask folderTask(folder, false, false, false);
  NewApplePhotosCollectionTask albumTask(album, true, true, false);
  // The folder goes first. An album whose parent was never written is put at the top of the tree,
  // and the check of its parent below would fail.
  ASSERT_TRUE(bench.run(folderTask)->success());
  const auto result = bench.run(albumTask);
  ASSERT_TRUE(result->success());
  // With these flags the album counts as an ordinary one. The albums of the two tests that follow
  // are built with (true, false, true), and the first of these tests sees its album counted as an
  // extra.
  EXPECT_EQ(result->albumIncrement(), 1);
  EXPECT_EQ(result->extraAlbumIncrement(), 0);

  const auto folderRow =
      bench.row("SELECT Z_PK, Z_ENT, ZKIND, ZPARENTFOLDER FROM ZGENERICALBUM WHERE ZTITLE = 'Trips'");
  ASSERT_TRUE(folderRow);
  EXPECT_EQ(folderRow->get<std::int64_t>(0), 46);  // after the template's 45 rows
  EXPECT_EQ(folderRow->get<std::int64_t>(1), 36);
  EXPECT_EQ(folderRow->get<std::int64_t>(2), 4000);
  EXPECT_EQ(folderRow->get<std::int64_t>(3), bench.creator->albumsRootID());
  const auto albumRow = bench.row(
      "SELECT Z_PK, Z_ENT, ZKIND, ZPARENTFOLDER, ZCACHEDCOUNT, ZKEYASSET FROM ZGENERICALBUM WHERE ZTITLE = 'Lisbon'");
  ASSERT_TRUE(albumRow);
  const auto albumPK = *albumRow->get<std::int64_t>(0);
  EXPECT_EQ(albumRow->get<std::int64_t>(1), 28);
  EXPECT_EQ(albumRow->get<std::int64_t>(2), 2);
  EXPECT_EQ(albumRow->get<std::int64_t>(3), 46);
  // The cached count is that of the versions named, 3, although only two join rows are written.
  EXPECT_EQ(albumRow->get<std::int64_t>(4), 3);
  // The key asset is the first version of the list, V1.
  EXPECT_EQ(albumRow->get<std::int64_t>(5), first->id_local);
  // One join row per asset found; the position counts the missing one too.
  EXPECT_EQ(bench.count("SELECT count(*) FROM Z_28ASSETS WHERE Z_28ALBUMS = ?", {albumPK}), 2);
  // Positions go up in steps of 1024. V3 is third in the list, so it stands at 3 * 1024 = 3072 and
  // not at 2048, even though V2 before it has no row.
  EXPECT_EQ(bench.count("SELECT Z_FOK_3ASSETS FROM Z_28ASSETS WHERE Z_3ASSETS = ?", {third->id_local}), 3072);
  // In the list of albums the position comes from the album's own key: key 47, for example, would
  // give 47 * 1024 = 48128.
  EXPECT_EQ(
      bench.count("SELECT Z_FOK_27ALBUMS FROM Z_27ALBUMLISTS WHERE Z_27ALBUMS = ? AND Z_2ALBUMLISTS = 3", {albumPK}),
      albumPK * 1024);
}

// The writer's own albums are given their members' identifiers, out of order and one twice when two
// passes planned it: the album lists each asset once, in the order of the identifiers.
TEST(PhotosWriterTasks, AnAlbumOfVersionsListsEachAssetOnceInIdentifierOrder) {
  PhotosTaskBench bench;
  auto& generator = *bench.creator->entityGenerator();
  const auto first = generator.makeEntity("V1", std::string("ZASSET"));
  const auto second = generator.makeEntity("V2", std::string("ZASSET"));
  const auto third = generator.makeEntity("V3", std::string("ZASSET"));
  NewApplePhotosCollectionSource album;
  album.uuid = "__Exact Conversion__";
  album.name = "Exact";
  album.kind = NewApplePhotosCollectionSource::Kind::album;
  // The members come from a function the task calls, in place of the versionsUuids list used
  // above. Four identifiers go in, V3 among them twice, and three assets must come out.
  album.memberUuids = [] {
    return std::vector<PackedUuidText>{PackedUuidText("V3"), PackedUuidText("V1"), PackedUuidText("V3"),
                                       PackedUuidText("V2")};
  };
  // The flags here mark an album of the writer's own, which is counted in extraAlbumIncrement.
  NewApplePhotosCollectionTask task(album, true, false, true);
  const auto result = bench.run(task);
  ASSERT_TRUE(result->success());
  EXPECT_EQ(result->extraAlbumIncrement(), 1);
  const auto pk = bench.count("SELECT Z_PK FROM ZGENERICALBUM WHERE ZTITLE = 'Exact'");
  // The count is taken after the double is dropped: 3, not 4.
  EXPECT_EQ(bench.count("SELECT ZCACHEDCOUNT FROM ZGENERICALBUM WHERE Z_PK = ?", {pk}), 3);
  // The key asset follows the sorted order as well: it is V1, although V3 was given first.
  EXPECT_EQ(bench.count("SELECT ZKEYASSET FROM ZGENERICALBUM WHERE Z_PK = ?", {pk}), first->id_local);
  EXPECT_EQ(bench.count("SELECT count(*) FROM Z_28ASSETS WHERE Z_28ALBUMS = ?", {pk}), 3);
  // The place in the sorted list, counted from 1, times 1024: V1 at 1024, V2 at 2048, V3 at 3072.
  const std::pair<std::int64_t, std::int64_t> positions[] = {
      {first->id_local, 1024}, {second->id_local, 2048}, {third->id_local, 3072}};
  for (const auto& [asset, position] : positions)
    EXPECT_EQ(bench.count("SELECT Z_FOK_3ASSETS FROM Z_28ASSETS WHERE Z_28ALBUMS = ? AND Z_3ASSETS = ?", {pk, asset}),
              position);
}

// The same with identifiers of every form a catalog has: uuids in either case beside other texts.
// Each asset is found by its identifier as given, and the order is that of the texts.
TEST(PhotosWriterTasks, AnAlbumOfVersionsKeepsEveryFormOfIdentifierAsGiven) {
  PhotosTaskBench bench;
  auto& generator = *bench.creator->entityGenerator();
  // In the order of the texts: digits, capitals (a text that is no uuid before a uuid it begins), small
  // letters.
  const std::vector<std::string> ordered{
      "0A1B2C3D-0000-4000-8000-00000000000F", "9F000000-0000-4000-8000-000000000000",
      "AB000000-0000-4000-8000-00000000000",  "AB000000-0000-4000-8000-000000000000",
      "ab000000-0000-4000-8000-000000000000", "ab000000-0000-4000-8000-00000000000g"};
  std::vector<std::int64_t> assets;
  // assets[i] is the key of ordered[i], so one index serves both in the checks at the end.
  for (const auto& uuid : ordered) assets.push_back(generator.makeEntity(uuid, std::string("ZASSET"))->id_local);
  NewApplePhotosCollectionSource album;
  album.uuid = "__Exact Conversion__";
  album.name = "Exact";
  album.kind = NewApplePhotosCollectionSource::Kind::album;
  // The function holds a reference to the local list, so it must not be called after this test
  // returns. The task is run inside the test, while the list is alive.
  album.memberUuids = [&ordered] {
    std::vector<PackedUuidText> uuids;
    // Eight identifiers for six assets: 2 and 5 occur twice, once as a text that is no uuid's
    // length and once as one that only looks like a uuid.
    for (const std::size_t i : {5, 2, 0, 4, 2, 1, 3, 5}) uuids.emplace_back(ordered[i]);
    return uuids;
  };
  NewApplePhotosCollectionTask task(album, true, false, true);
  ASSERT_TRUE(bench.run(task)->success());
  const auto pk = bench.count("SELECT Z_PK FROM ZGENERICALBUM WHERE ZTITLE = 'Exact'");
  EXPECT_EQ(bench.count("SELECT ZCACHEDCOUNT FROM ZGENERICALBUM WHERE Z_PK = ?", {pk}), 6);
  EXPECT_EQ(bench.count("SELECT ZKEYASSET FROM ZGENERICALBUM WHERE Z_PK = ?", {pk}), assets[0]);
  EXPECT_EQ(bench.count("SELECT count(*) FROM Z_28ASSETS WHERE Z_28ALBUMS = ?", {pk}), 6);
  // Each asset is checked at its own place, from 1024 for the first to 6 * 1024 = 6144 for the
  // last. Two texts taken for one would leave a position unfilled and fail here.
  for (std::size_t i = 0; i < assets.size(); ++i)
    EXPECT_EQ(
        bench.count("SELECT Z_FOK_3ASSETS FROM Z_28ASSETS WHERE Z_28ALBUMS = ? AND Z_3ASSETS = ?", {pk, assets[i]}),
        static_cast<std::int64_t>(i + 1) * 1024)
        << ordered[i];
}

// A key collision makes one keyword fail. The test then checks three things a failure must leave
// in order: the tables, the generator's memory of entities and the connection's transaction.
TEST(PhotosWriterTasks, AFailedTaskLeavesNoRowAndForgetsItsEntities) {
  PhotosTaskBench bench;
  auto& generator = *bench.creator->entityGenerator();
  // The next keyword key is taken already: the insert fails.
  const auto next = generator.counts()["ZKEYWORD"] + 1;
  bench.db->execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE) VALUES (?, 40, 1, 'taken')", {next});
  NewApplePhotosKeywordTask task(keyword("K9", "Harbour"));
  const auto result = bench.run(task);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failedTaskName(), "NewApplePhotosKeywordTask");
  EXPECT_EQ(result->failureReason(), "Database error [Failed to rollback after an error]");
  // A failed task reports no increment at all, which is not the same as an increment of 0.
  EXPECT_FALSE(result->keywordIncrement());
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'Harbour'"), 0);
  // If the generator kept the entity, a later keyword of the same name would be taken as written
  // and would refer to a row that does not exist.
  EXPECT_FALSE(generator.existingEntity(photosKeywordReference(keyword("K9", "Harbour")), "ZKEYWORD"));
  // The number stays used: the next keyword takes the one after it.
  NewApplePhotosKeywordTask again(keyword("K10", "Harbour"));
  ASSERT_TRUE(bench.run(again)->success());
  EXPECT_EQ(generator.existingEntity(photosKeywordReference(keyword("K10", "Harbour")), "ZKEYWORD")->id_local,
            next + 1);
  // Neither the failure nor the success after it may leave a transaction open, since the next task
  // begins on the same connection.
  EXPECT_FALSE(bench.db->isInsideTransaction());
}

// A context that is valid as the base type but is not the one the Photos tasks work with. It has
// only what the base class demands.
class OtherContext final : public CoordinatorTaskContext {
 public:
  std::string description() const override { return "other"; }
};

TEST(PhotosWriterTasks, AContextOfAnotherWriterIsRefusedBeforeAnyStatement) {
  PhotosTaskBench bench;
  OtherContext other;
  NewApplePhotosKeywordTask task(keyword("K1", "Tokyo"));
  // The task is run directly because the bench's run() passes the bench's own context.
  const auto result = task.run(*bench.db, other, *bench.coordinator);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failureReason(), "Internal error [wrong Context]");
  // The template brings no keywords, so 0 rows means that the task stopped before its insert.
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD"), 0);
}

// Plays a run that dropped the triggers for its bulk inserts and then ended early. Closing the
// output must put the triggers back and bring the key table up to date.
TEST(PhotosWriterTasks, TheFinalStepRunsWhenTheOutputClosesWhateverEndedTheRun) {
  PhotosTaskBench bench;
  // Counted before the drop, as this is the number that must be there again after closing.
  const auto triggers = bench.count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'");
  dropStoreTriggers(*bench.db, *bench.creator->store());
  // With the triggers gone nothing follows this insert. Z_MAX for keywords has to be worked out
  // when the output closes, and it must then be 77, the highest key in the table.
  bench.db->execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE) VALUES (77, 40, 1, 'late')");
  // The bench lets go of the library before the creator opens it for itself.
  bench.db->close();
  // A run cut short opened the output and never reached its last task.
  ASSERT_TRUE(bench.creator->openDatabases().main);
  // No task ran to do the final step, so it can only come from this call.
  bench.creator->closeDatabases();
  // A new connection reads what the closing left in the file and owes nothing to the state of an
  // earlier one.
  core::db::Database db(*bench.creator->databaseURL());
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), triggers);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Keyword'"), 77);
}

// The codes are the EXIF orientations 1 to 8, of which 2, 4, 5 and 7 are the mirrored ones. A flip
// both ways equals half a turn: with rotation 0 it gives 3, the code for 180, and with 90 it gives
// 8, the code for 270. A rotation that is no quarter turn, such as 45, counts as none and gives 1.
TEST(PhotosWriterOrientation, AMirroredVersionKeepsItsFlipWithItsRotation) {
  const struct {
    int rotation;
    FlipType flip;
    std::int64_t expected;
  } cases[] = {
      {0, FlipType::noFlip, 1},          {90, FlipType::noFlip, 6},          {180, FlipType::noFlip, 3},
      {270, FlipType::noFlip, 8},        {45, FlipType::noFlip, 1},          {0, FlipType::FlipHorizontal, 2},
      {90, FlipType::FlipHorizontal, 7}, {270, FlipType::FlipHorizontal, 5}, {0, FlipType::FlipVertical, 4},
      {0, FlipType::FlipBoth, 3},        {90, FlipType::FlipBoth, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(photosOrientationCodeFor(c.rotation, c.flip), c.expected) << c.rotation << " " << rawValue(c.flip);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A bench whose reader has one master and its version.
testing::LRFixtureCatalog oneVersion() {
  // The master has a path, but the version has no description and no capture date is given. Tests
  // that need more build a catalog of their own.
  testing::LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/Users/anna/Pictures/a.jpg"), std::nullopt}};
  catalog.versions = {{"V1", "M1", true, std::nullopt}};
  return catalog;
}

// The base constructor runs first and prepares the library with the empty reader. Only the
// coordinator is then replaced, so entities and planned destinations still go through the base's
// creator and context.
struct AssetBench : PhotosTaskBench {
  explicit AssetBench(const testing::LRFixtureCatalog& catalog = oneVersion()) {
    reader = std::make_shared<testing::LRFixtureReader>(catalog);
    coordinator = std::make_unique<ConversionCoordinator>(reader, creator);
  }
  VersionDefinitionPtr version() { return reader->version("V1"); }
  // Kept with its concrete type beside the coordinator, so that tests can ask for versions by
  // identifier. The coordinator must use this same reader, or a task would meet two catalogs.
  std::shared_ptr<testing::LRFixtureReader> reader;
};

// Without a capture date and without a file to take one from, the date stays unknown: it is
// neither 2001 nor the day of the conversion.
TEST(PhotosWriterTasks, AnAssetWithoutCaptureDateIsNotDatedTo2001) {
  AssetBench bench;
  auto& generator = *bench.creator->entityGenerator();
  // An asset is written only if its destination was planned, and the plan is filed under the
  // asset's local key. The directory and file name checked below are the two parts of this path.
  bench.context->destinations->plan(generator.makeEntity("V1", std::string("ZASSET"))->id_local,
                                    "/Users/anna/Pictures/a.jpg", "/Users/anna/Pictures/a.jpg");
  NewApplePhotosMasterAndVersionTask task(bench.version(), nullptr, false);
  const auto result = bench.run(task);
  ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
  // The one task stands for both the master and its version, and it reports one of each.
  EXPECT_EQ(result->masterIncrement(), 1);
  EXPECT_EQ(result->versionIncrement(), 1);
  const auto asset = generator.existingEntity("V1", std::string("ZASSET"));
  ASSERT_TRUE(asset);
  const auto row = bench.row(
      "SELECT Z_ENT, ZKIND, ZSAVEDASSETTYPE, ZDIRECTORY, ZFILENAME, ZDATECREATED, ZADDEDDATE, ZUUID, "
      "ZUNIFORMTYPEIDENTIFIER, ZPACKEDBADGEATTRIBUTES, ZADDITIONALATTRIBUTES, ZHASADJUSTMENTS FROM ZASSET WHERE Z_PK = "
      "?",
      {asset->id_local});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->get<std::int64_t>(0), 3);
  EXPECT_EQ(row->get<std::int64_t>(1), 0);
  EXPECT_EQ(row->get<std::int64_t>(2), 10);
  EXPECT_EQ(row->get<std::string>(3), "/Users/anna/Pictures");
  EXPECT_EQ(row->get<std::string>(4), "a.jpg");
  // An unknown date must be null. A 0 would read as the start of 2001, from which Core Data counts
  // its seconds.
  EXPECT_TRUE(row->isNull(5));
  // The day of the conversion belongs in this column. 7.0e8 seconds after the start of 2001 fall
  // in the first half of 2023, so a date left at 0 fails.
  EXPECT_GT(row->get<double>(6).value_or(0), 7.0e8);
  EXPECT_EQ(row->get<std::string>(7), asset->uuid);
  EXPECT_EQ(row->get<std::string>(8), "public.jpeg");
  EXPECT_EQ(row->get<std::int64_t>(9), 0);
  EXPECT_EQ(row->get<std::int64_t>(11), 0);
  // The attribute row is reached through the key stored in the asset, and its ZASSET must lead
  // back to that asset: the two rows refer to each other.
  const auto attributes = bench.row(
      "SELECT Z_ENT, ZASSET, ZEXIFTIMESTAMPSTRING, ZTIMEZONEOFFSET, ZORIGINALFILENAME FROM ZADDITIONALASSETATTRIBUTES "
      "WHERE Z_PK = ?",
      {*row->get<std::int64_t>(10)});
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->get<std::int64_t>(0), 1);
  EXPECT_EQ(attributes->get<std::int64_t>(1), asset->id_local);
  EXPECT_TRUE(attributes->isNull(2));
  EXPECT_TRUE(attributes->isNull(3));
  EXPECT_EQ(attributes->get<std::string>(4), "a.jpg");
  // The extended attributes hold -180 as the latitude of a photo without a place. No real latitude
  // goes beyond 90 either way, so it cannot be mistaken for one.
  EXPECT_EQ(
      bench.count("SELECT count(*) FROM ZEXTENDEDATTRIBUTES WHERE ZASSET = ? AND ZLATITUDE = -180", {asset->id_local}),
      1);
}

// Every row of every table, sorted; the values each run or library makes anew (uuids, the time of
// the run) masked.
std::vector<std::string> everyRow(core::db::Database& db) {
  std::vector<std::string> lines;
  // The names are collected first and the tables read afterwards, so no table is read while the
  // query over sqlite_master is still going on.
  std::vector<std::string> tables;
  db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                [&](const core::db::Row& row) { tables.push_back(row.get<std::string>(0).value_or("")); });
  for (const auto& table : tables) {
    db.forEachRow("SELECT * FROM \"" + table + "\" ORDER BY rowid", {}, [&](const core::db::Row& row) {
      std::string line = table;
      for (int i = 0; i < row.columnCount(); ++i) {
        const auto& name = row.columnName(i);
        const bool masked = name == "ZUUID" || name == "ZPUBLICGLOBALUUID" || name == "ZADDEDDATE" ||
                            name == "ZSTOREUUID" || name == "Z_UUID";
        // Only a value that is present is masked. A null stays visible, so a column filled in one
        // library and empty in the other still shows as a difference.
        line += " " + name + "=" + (masked && !row.value(i).isNull() ? "*" : row.value(i).description());
      }
      lines.push_back(std::move(line));
    });
  }
  // The comparison below uses std::set_difference, which needs both lists sorted.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// An asset whose own row cannot be written after its attribute and description rows were, then
// another asset: run in a savepoint of its own or where the runner watches its inserts (no
// savepoint), the failed one leaves no row and fails alike, the next one gets the same keys, and
// the watch still accounts for every other row.
TEST(PhotosWriterTasks, AnAssetThatFailsAfterItsFirstRowsLeavesNoneWithOrWithoutASavepoint) {
  testing::LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/Users/anna/Pictures/a.jpg"), std::nullopt},
                     {"M2", std::string("/Users/anna/Pictures/b.jpg"), std::nullopt}};
  catalog.versions = {{"V1", "M1", true, std::string("Harbour at dawn")},
                      {"V2", "M2", true, std::string("Harbour at dusk")}};
  // Filled by the first pass, with the savepoint, and compared in the second, so the order of the
  // two passes matters.
  std::vector<std::string> rowsWithSavepoint;
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "inserts watched" : "own savepoint");
    // Each pass starts from a library and a generator of its own. Both therefore hand out the same
    // keys, and the rows can be compared whole.
    AssetBench bench(catalog);
    auto& generator = *bench.creator->entityGenerator();
    for (const char* uuid : {"V1", "V2"}) {
      // The keys are handed out here, V1 before V2, and the tasks find these entities again when
      // they write.
      const auto asset = generator.makeEntity(uuid, std::string("ZASSET"));
      const std::string path = std::string("/Users/anna/Pictures/") + (uuid == std::string("V1") ? "a" : "b") + ".jpg";
      bench.context->destinations->plan(asset->id_local, path, path);
    }
    // The first asset's key is taken: its row fails after its attribute and description rows went in.
    bench.db->execute("INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT) VALUES (?, 3, 1)",
                      {generator.existingEntity("V1", std::string("ZASSET"))->id_local});
    // The template may bring rows of its own, so the sum over the three tables is compared with
    // this number and not with 0.
    const auto before = bench.count("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES") +
                        bench.count("SELECT count(*) FROM ZEXTENDEDATTRIBUTES") +
                        bench.count("SELECT count(*) FROM ZASSETDESCRIPTION");
    // The task runs inside a transaction it did not open. Its failure may undo its own rows but
    // not end the transaction or touch what was written before.
    bench.db->beginTransaction();
    std::optional<core::db::InsertedRows> inserted;
    // The watch begins after the transaction and before the first insert, so it covers the keyword
    // row as well as the rows of the failing task.
    if (watched) inserted.emplace(*bench.db);
    // A row from before the failing task. It shows whether the task takes back only what is its
    // own.
    bench.db->execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE) VALUES (900, 40, 1, 'earlier')");
    NewApplePhotosMasterAndVersionTask failing(bench.reader->version("V1"), nullptr, false);
    const auto result = bench.run(failing);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failedTaskName(), "NewApplePhotosMasterCreationTask");
    EXPECT_EQ(bench.count("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES") +
                  bench.count("SELECT count(*) FROM ZEXTENDEDATTRIBUTES") +
                  bench.count("SELECT count(*) FROM ZASSETDESCRIPTION"),
              before);
    EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'earlier'"), 1);
    EXPECT_TRUE(bench.db->isInsideTransaction());
    if (watched) {
      // The watch undoes the rows inserted since it began. The failed task has removed its own
      // already, so this must succeed with the keyword row alone left to take back.
      EXPECT_TRUE(inserted->takeBack());
      EXPECT_EQ(bench.count("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'earlier'"), 0);
      // The watch ends here, so the keyword's second insert and the next asset are no longer
      // recorded.
      inserted.reset();
      // Written again so that both passes hold the same rows. Otherwise the comparison below would
      // differ by this keyword.
      bench.db->execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE) VALUES (900, 40, 1, 'earlier')");
    }
    NewApplePhotosMasterAndVersionTask next(bench.reader->version("V2"), nullptr, false);
    ASSERT_TRUE(bench.run(next)->success());
    // The join follows the link in both directions: the attributes name the description and the
    // description names the attributes. A key left over from the failed asset on either side would
    // give 0.
    EXPECT_EQ(bench.count("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES a JOIN ZASSETDESCRIPTION d ON "
                          "d.Z_PK = a.ZASSETDESCRIPTION AND d.ZASSETATTRIBUTES = a.Z_PK WHERE d.ZLONGDESCRIPTION "
                          "= 'Harbour at dusk'"),
              1);
    if (!watched) {
      rowsWithSavepoint = everyRow(*bench.db);
    } else {
      const auto rows = everyRow(*bench.db);
      // The lines that differ, not the tables whole.
      std::vector<std::string> onlyHere, onlyThere;
      // Two differences are taken because each finds only what the other list lacks. A changed row
      // appears in both, once with its old values and once with its new ones.
      std::set_difference(rows.begin(), rows.end(), rowsWithSavepoint.begin(), rowsWithSavepoint.end(),
                          std::back_inserter(onlyHere));
      std::set_difference(rowsWithSavepoint.begin(), rowsWithSavepoint.end(), rows.begin(), rows.end(),
                          std::back_inserter(onlyThere));
      EXPECT_EQ(onlyHere, std::vector<std::string>{});
      EXPECT_EQ(onlyThere, std::vector<std::string>{});
    }
    // Ends the transaction opened above before the bench and its connection go away.
    bench.db->rollback();
  }
}

// The fixture's catalog, whose keywords of one version cannot be read: the asset's values then
// fail where they are made, on a worker beside the writing thread.
class KeywordFaultReader final : public virtual HasVersions, public virtual HasKeywords {
 public:
  // The catalog goes to an inner fixture reader that answers for masters and versions. The second
  // argument is the uuid of the one photo whose keywords fail.
  KeywordFaultReader(const testing::LRFixtureCatalog& catalog, std::string failing)
      : inner_(catalog), failing_(std::move(failing)) {}
  bool load(CatalogLoadingHint hint) override { return inner_.load(hint); }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return inner_.getCatalogType(); }
  std::string getCatalogName() const override { return inner_.getCatalogName(); }
  std::string getCatalogURL() const override { return inner_.getCatalogURL(); }
  const CatalogHelperConfiguration& configuration() const override { return inner_.configuration(); }
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return inner_.masterRootFolders(); }
  std::optional<MasterRootFolder> masterRootFolder(const std::string& path) override {
    return inner_.masterRootFolder(path);
  }
  std::set<std::string> masterIds() override { return inner_.masterIds(); }
  // Overriding one overload of masters hides the others in C++, and the using declaration that
  // follows brings them back. The same holds for versions.
  std::vector<MasterDefinitionPtr> masters(CancellationToken token) override { return inner_.masters(token); }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& id) override { return inner_.master(id); }
  std::set<std::string> versionIds() override { return inner_.versionIds(); }
  std::vector<VersionDefinitionPtr> versions(CancellationToken token) override { return inner_.versions(token); }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& master) override {
    return inner_.versions(master);
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override { return inner_.version(id); }
  bool hasVersion(const std::string& id) override { return inner_.hasVersion(id); }
  std::shared_ptr<KeywordManager> keywordManager() override { return nullptr; }
  // Throws for the chosen photo only. Every other photo, and a null one, gets nullopt, so its
  // values can be made without keywords.
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* photo) override {
    if (photo && photo->uuid() == failing_) throw std::runtime_error("the keywords cannot be read");
    return std::nullopt;
  }

 private:
  testing::LRFixtureReader inner_;
  std::string failing_;
};

// Assets whose values are made on a worker: one whose making throws there, one whose row fails on
// the writing thread after its first rows, and one that goes in. Each failure is its asset task's
// own (the worker's task reports none of its own, so the photo is reported once), neither leaves a
// row, and the last asset is written whole.
TEST(PhotosWriterTasks, AssetsPreparedOnAWorkerFailAloneAndLeaveNoRows) {
  testing::LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/Users/anna/Pictures/a.jpg"), std::nullopt},
                     {"M2", std::string("/Users/anna/Pictures/b.jpg"), std::nullopt},
                     {"M3", std::string("/Users/anna/Pictures/c.jpg"), std::nullopt}};
  catalog.versions = {{"V1", "M1", true, std::string("Harbour at dawn")},
                      {"V2", "M2", true, std::string("Harbour at noon")},
                      {"V3", "M3", true, std::string("Harbour at dusk")}};
  PhotosTaskBench bench;
  auto reader = std::make_shared<KeywordFaultReader>(catalog, "V1");
  bench.coordinator = std::make_unique<ConversionCoordinator>(reader, bench.creator);
  auto& generator = *bench.creator->entityGenerator();
  // The map runs through its keys in order, so the assets get rising keys from V1 to V3. Each is
  // planned at its own path.
  for (const auto& [uuid, file] : std::map<std::string, std::string>{{"V1", "a"}, {"V2", "b"}, {"V3", "c"}}) {
    const std::string path = "/Users/anna/Pictures/" + file + ".jpg";
    bench.context->destinations->plan(generator.makeEntity(uuid, std::string("ZASSET"))->id_local, path, path);
  }
  // V2's key is taken: its asset row fails after its attribute and description rows went in.
  bench.db->execute("INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT) VALUES (?, 3, 1)",
                    {generator.existingEntity("V2", std::string("ZASSET"))->id_local});
  // Adds up the three tables that take a row for each asset besides ZASSET. An asset written whole
  // raises the sum by 3, a failed one by 0.
  const auto satellites = [&] {
    return bench.count("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES") +
           bench.count("SELECT count(*) FROM ZEXTENDEDATTRIBUTES") +
           bench.count("SELECT count(*) FROM ZASSETDESCRIPTION");
  };
  struct Case {
    std::string uuid;
    bool written;
  };
  // The two failing assets come before the good one, so V3 is written after both kinds of failure
  // on the same connection.
  for (const auto& c : {Case{"V1", false}, Case{"V2", false}, Case{"V3", true}}) {
    SCOPED_TRACE(c.uuid);
    const auto version = reader->version(c.uuid);
    // Shared because it is run on the worker and then handed to the asset task, which takes the
    // values from it.
    auto preparation = std::make_shared<NewApplePhotosAssetPreparationTask>(version, nullptr);
    std::unique_ptr<TaskResult> prepared;
    std::thread worker([&] {
      // An exception that leaves a thread's function ends the whole program through
      // std::terminate. Caught here, it shows as an empty result that the assertion below reports.
      try {
        prepared = preparation->run(*bench.context, *bench.coordinator);
      } catch (...) {
        prepared.reset();
      }
    });
    // The join makes the worker's writes visible to this thread. Neither prepared nor the
    // preparation may be read before it.
    worker.join();
    ASSERT_TRUE(prepared) << "the worker's making threw past its task";
    // True for V1 as well: the exception thrown while reading its keywords is kept by the
    // preparation and comes out as the failure of the asset task.
    EXPECT_TRUE(prepared->success());
    NewApplePhotosMasterAndVersionTask task(version, nullptr, false);
    // The preparation is attached before the run, so that the task uses the values made on the
    // worker.
    task.setPreparation(preparation);
    const auto before = satellites();
    const auto result = bench.run(task);
    EXPECT_EQ(result->success(), c.written);
    if (c.written) {
      EXPECT_EQ(satellites(), before + 3);
      // Looked up by the uuid of the entity, which the placeholder row for V2 does not have.
      EXPECT_EQ(bench.count("SELECT count(*) FROM ZASSET WHERE ZUUID = ?",
                            {generator.existingEntity(c.uuid, std::string("ZASSET"))->uuid}),
                1);
    } else {
      EXPECT_EQ(result->failedTaskName(), "NewApplePhotosMasterCreationTask");
      EXPECT_EQ(satellites(), before);
    }
  }
  // Only V3 counts. The row that occupies V2's key was inserted without a uuid, so this condition
  // leaves it out.
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZASSET WHERE ZUUID IS NOT NULL"), 1);
}

TEST(PhotosWriterTasks, AnAssetWithoutItsFilesPlaceWritesNothing) {
  // Unlike the tests above, nothing is planned in destinations, and that alone makes the task
  // fail.
  AssetBench bench;
  NewApplePhotosMasterAndVersionTask task(bench.version(), nullptr, false);
  const auto result = bench.run(task);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failedTaskName(), "NewApplePhotosMasterCreationTask");
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZASSET"), 0);
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES"), 0);
  // The entities made for the side rows are forgotten too, so that no later task refers to an
  // attribute row that was never written.
  EXPECT_FALSE(bench.creator->entityGenerator()->existingEntity("V1", std::string("ZEXTENDEDATTRIBUTES")));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A reader whose projects each have the album of their own photos.
class ProjectsReader final : public testing::FakeBareReader, public virtual HasProjects {
 public:
  explicit ProjectsReader(std::map<std::string, std::vector<std::string>> members)
      : FakeBareReader(testing::FakeCatalog{}), members_(std::move(members)) {}
  std::set<std::string> projectIds() override { return {}; }
  std::vector<ProjectDefinitionPtr> projects() override { return {}; }
  ProjectDefinitionPtr project(const std::string&) override { return nullptr; }
  // A project that is not in the map has no album and gives null. One that is listed with no
  // members gives an album without photos, the case of P3 below.
  AlbumDefinitionPtr syntheticAlbum(const std::string& forProjectId) override {
    const auto found = members_.find(forProjectId);
    if (found == members_.end()) return nullptr;
    return std::make_shared<testing::FakeAlbum>(
        testing::FakeAlbumRow{forProjectId, forProjectId, std::nullopt, found->second});
  }
  std::optional<bool> isRootProject(const std::string&) override { return std::nullopt; }

 private:
  std::map<std::string, std::vector<std::string>> members_;
};

// Kind and root type are both set to projects. A caller that needs an album, like the orphan
// below, has to change the two together.
NewApplePhotosCollectionSource project(const std::string& uuid, const std::string& name,
                                       std::optional<std::string> parent = std::nullopt) {
  NewApplePhotosCollectionSource source;
  source.uuid = uuid;
  source.name = name;
  source.parentUuid = std::move(parent);
  source.kind = NewApplePhotosCollectionSource::Kind::project;
  source.rootType = OrganizableRootType::projects;
  return source;
}

// Covers the forms a project can take: a folder with an album inside, an album alone and, without
// photos, an empty folder. It also covers where each goes when its parent is missing or not given.
TEST(PhotosWriterTasks, ProjectsBecomeTheirAlbumOrAFolderHoldingIt) {
  PhotosTaskBench bench;
  auto reader = std::make_shared<ProjectsReader>(
      std::map<std::string, std::vector<std::string>>{{"P1", {"V1", "V2", "V3"}}, {"P2", {"V2"}}, {"P3", {}}});
  bench.coordinator = std::make_unique<ConversionCoordinator>(reader, bench.creator);
  auto& generator = *bench.creator->entityGenerator();
  // The albums can join only assets that have an entity, so all three exist before a task runs.
  for (const char* uuid : {"V1", "V2", "V3"}) generator.makeEntity(uuid, std::string("ZASSET"));
  NewApplePhotosCollectionSource allProjects;
  allProjects.uuid = kPhotosProjectsFolderUuid;
  allProjects.name = kPhotosProjectsFolderName;
  NewApplePhotosCollectionTask allProjectsTask(allProjects, false, false, true);
  // Written before the projects, as the fallback for a missing parent looks for this folder.
  ASSERT_TRUE(bench.run(allProjectsTask)->success());
  const auto node = bench.count("SELECT Z_PK FROM ZGENERICALBUM WHERE ZTITLE = 'All Projects'");

  // Parents that were never written: a project goes into "All Projects", an album to the top.
  NewApplePhotosCollectionTask nonLeaf(project("P1", "京都 2023", "gone"), false, true, false);
  NewApplePhotosCollectionTask leaf(project("P2", "Day"), true, true, false);
  NewApplePhotosCollectionTask empty(project("P3", "Empty"), true, true, false);
  // Built as a project and then turned into an album. It has the same missing parent as P1, so
  // only the root type and kind explain why it ends up elsewhere.
  auto orphan = project("A1", "Loose", "gone");
  orphan.kind = NewApplePhotosCollectionSource::Kind::album;
  orphan.rootType = OrganizableRootType::albums;
  orphan.versionsUuids = {"V3"};
  NewApplePhotosCollectionTask orphanTask(orphan, true, true, false);
  for (auto* task : {&nonLeaf, &leaf, &empty, &orphanTask}) {
    const auto result = bench.run(*task);
    ASSERT_TRUE(result->success()) << task->source().name;
    // One for each source, also for P1, which writes two rows: the folder and the album inside it.
    EXPECT_EQ(result->albumIncrement(), 1) << task->source().name;
  }

  const auto rowOf = [&](const std::string& title) {
    return bench.row("SELECT Z_PK, Z_ENT, ZKIND, ZPARENTFOLDER, ZCACHEDCOUNT FROM ZGENERICALBUM WHERE ZTITLE = ?",
                     {title});
  };
  const auto folder = rowOf("京都 2023");
  const auto content = rowOf("京都 2023 Content");
  ASSERT_TRUE(folder && content);
  EXPECT_EQ(folder->get<std::int64_t>(1), 36);
  EXPECT_EQ(folder->get<std::int64_t>(2), 4000);
  EXPECT_EQ(folder->get<std::int64_t>(3), node);
  EXPECT_EQ(content->get<std::int64_t>(1), 28);
  EXPECT_EQ(content->get<std::int64_t>(2), 2);
  // The content album hangs under the project's folder and not beside it.
  EXPECT_EQ(content->get<std::int64_t>(3), folder->get<std::int64_t>(0));
  EXPECT_EQ(content->get<std::int64_t>(4), 3);
  EXPECT_EQ(bench.count("SELECT count(*) FROM Z_28ASSETS WHERE Z_28ALBUMS = ?", {*content->get<std::int64_t>(0)}), 3);
  // The folder keeps the project's identity; the album inside it has one of its own.
  EXPECT_EQ(generator
                .existingEntity(collectionReference(NewApplePhotosCollectionSource::Kind::project, "P1"),
                                std::string("ZGENERICALBUM"))
                ->id_local,
            folder->get<std::int64_t>(0));

  const auto day = rowOf("Day");
  ASSERT_TRUE(day);
  EXPECT_EQ(day->get<std::int64_t>(2), 2);
  // This project names no parent at all, and it goes to the top of the tree. "All Projects" takes
  // only those whose named parent was not written.
  EXPECT_EQ(day->get<std::int64_t>(3), bench.creator->albumsRootID());
  EXPECT_EQ(bench.count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = 'Day Content'"), 0);
  // A project without photos is a folder whatever it was asked to be.
  const auto emptyRow = rowOf("Empty");
  ASSERT_TRUE(emptyRow);
  EXPECT_EQ(emptyRow->get<std::int64_t>(2), 4000);
  // A folder has no photos of its own to count, so the column is null and not 0.
  EXPECT_TRUE(emptyRow->isNull(4));
  const auto loose = rowOf("Loose");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->get<std::int64_t>(3), bench.creator->albumsRootID());
}

TEST(PhotosWriterTasks, AProjectOfAnUnwrittenParentWithoutTheAllProjectsFolderGoesToTheTop) {
  PhotosTaskBench bench;
  // The project is known to the reader but has no photos, so a single folder row is all that is to
  // be placed.
  auto reader = std::make_shared<ProjectsReader>(std::map<std::string, std::vector<std::string>>{{"P1", {}}});
  bench.coordinator = std::make_unique<ConversionCoordinator>(reader, bench.creator);
  NewApplePhotosCollectionTask task(project("P1", "Alone", "gone"), false, true, false);
  ASSERT_TRUE(bench.run(task)->success());
  // The second fallback: the parent "gone" is not there, the "All Projects" folder is not there
  // either, and the root of the album tree is what remains.
  EXPECT_EQ(bench.count("SELECT ZPARENTFOLDER FROM ZGENERICALBUM WHERE ZTITLE = 'Alone'"),
            bench.creator->albumsRootID());
}

}  // namespace
}  // namespace tremoline::kit
