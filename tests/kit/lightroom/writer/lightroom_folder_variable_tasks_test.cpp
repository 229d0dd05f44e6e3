/*
 * Runs the Lightroom writer's tasks for folders, files, collections and variables against a
 * freshly prepared v12 catalog, then reads the written rows back with SQL. The fixture holds one
 * creator, coordinator and task context, so the identifiers and change counters drawn by one task
 * carry on into the next. Tests that check the whole catalog write the entity counter last, close
 * the databases and only then inspect the file. The path helper and the in-memory member lists of
 * album definitions are tested on their own, without a database.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/tasks/lr_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_library_file_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tests::TemporaryFolder;

// The result is built from the last folder both paths share: one ".." for each base folder below
// it, then the rest of the path. From /Volumes/Disk/Catalogs/New the shared folder is
// /Volumes/Disk, two levels up, so Photos becomes ../../Photos.
TEST(LightroomPathRelative, ClimbsToTheCommonFolderAndNeverGivesAnAbsolutePath) {
  struct Case {
    const char* path;
    const char* base;
    std::optional<std::string> expected;
  };
  // A slash at the end of the path is kept in the result, while one at the end of the base changes
  // nothing. The root folder is accepted as a base, but two paths that have nothing but the root
  // in common give no relative path.
  const Case cases[] = {
      {"/Volumes/Disk/Photos", "/Volumes/Disk/Catalogs/New", "../../Photos"},
      {"/Volumes/Disk/Catalogs/New/Masters", "/Volumes/Disk/Catalogs/New", "Masters"},
      {"/Volumes/Disk/Catalogs/New/Masters/", "/Volumes/Disk/Catalogs/New/", "Masters/"},
      {"/Users/a/Pictures/2021/", "/", "Users/a/Pictures/2021/"},
      {"/Volumes/Other/Photos", "/Users/a/Catalogs", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lightroomPathRelative(c.path, c.base), c.expected) << c.path;
}

class LightroomTaskTest : public ::testing::Test {
 protected:
  // The order matters: the creator is prepared before its databases are opened by run() or
  // value(), and the context takes its entity generator from that same creator, so rows made by
  // the tests and by the tasks share one series of identifiers.
  void SetUp() override {
    options_.emplace("Trip", LRLibraryVersion::v12, folder_.path().string());
    // The creator gets a plain pointer, so the options live in the fixture and not in a local
    // variable of SetUp.
    creator_ = LightroomCatalogCreator::make(&*options_);
    creator_->prepare();
    // The reader behind the coordinator is a fake. The images and albums these tests work with are
    // put in by hand through registerObject and registerAlbum.
    coordinator_ = std::make_unique<ConversionCoordinator>(
        std::make_shared<testing::FakeReader>(testing::makeFakeCatalog(1)), nullptr);
    // The catalog folder given here is an invented path, not the temporary folder that holds the
    // database. Relative root folder paths are computed against it, which keeps the expected texts
    // the same on every machine.
    context_ =
        std::make_unique<LRTaskContext>(CatalogType::aperture(), LRLibraryVersion::v12, creator_->entityGenerator(),
                                        "/Volumes/Disk/Catalogs/New", 100, true, true);
  }

  // For tasks that must succeed. A null result counts as a failure too. The assertion leaves only
  // the lambda, so after a failure the calling test still goes on to its next statement.
  void run(SQLiteDatabaseCoordinatorTask& task) {
    creator_->openDatabases().main->write([&](core::db::Database& db) {
      auto result = task.run(db, *context_, *coordinator_);
      ASSERT_TRUE(result && result->success());
    });
  }

  // Comes back empty when there is no value, and an empty optional never equals a plain expected
  // value, so a missing row fails the comparison instead of passing as zero or empty text.
  template <class T>
  std::optional<T> value(const std::string& sql) {
    return creator_->openDatabases().main->read([&](core::db::Database& db) { return db.fetchValue<T>(sql); });
  }

  // Members are destroyed from the last to the first: the context and coordinator go before the
  // fixture's hold on the creator, then the options, and the folder with the database file goes
  // last.
  TemporaryFolder folder_;
  std::optional<LightroomCatalogCreatorOptions> options_;
  std::shared_ptr<LightroomCatalogCreator> creator_;
  std::unique_ptr<ConversionCoordinator> coordinator_;
  std::unique_ptr<LRTaskContext> context_;
};

// Folders hang on each other by identifier: a root folder row holds the absolute path, and library
// folder rows name their root by its id_local and hold only the path below it.
TEST_F(LightroomTaskTest, RootAndLibraryFolderRows) {
  auto& generator = *creator_->entityGenerator();
  const auto photos = generator.makeEntity("/Volumes/Disk/Photos/", std::string("MasterFolder"));
  // Given without a slash at its end, unlike the Photos path above. Both must be stored with
  // exactly one.
  const auto masters = generator.makeEntity("/Volumes/Disk/Catalogs/New/Masters", std::string("MasterFolder"));
  const auto other = generator.makeEntity("/Volumes/Other/Pictures", std::string("MasterFolder"));
  LRDeclareRootFolderTask first(photos.id_local, photos.uuid, "/Volumes/Disk/Photos/", true);
  LRDeclareRootFolderTask second(masters.id_local, masters.uuid, "/Volumes/Disk/Catalogs/New/Masters", true);
  // This root is declared with false and lies on another volume than the catalog folder; its
  // relative path is expected to be NULL.
  LRDeclareRootFolderTask third(other.id_local, other.uuid, "/Volumes/Other/Pictures", false);
  run(first);
  run(second);
  run(third);
  // Joining with || gives NULL as soon as one part is NULL, so the relative path is replaced by
  // the word NULL to keep the other two columns visible.
  const auto row = [&](std::int64_t id) {
    return value<std::string>(
        "SELECT absolutePath || '|' || name || '|' || coalesce(relativePathFromCatalog, 'NULL') "
        "FROM AgLibraryRootFolder WHERE id_local = " +
        std::to_string(id));
  };
  // The name is the last folder of the path, without slashes. The relative path ends in a slash
  // like the absolute one.
  EXPECT_EQ(row(photos.id_local), "/Volumes/Disk/Photos/|Photos|../../Photos/");
  EXPECT_EQ(row(masters.id_local), "/Volumes/Disk/Catalogs/New/Masters/|Masters|Masters/");
  EXPECT_EQ(row(other.id_local), "/Volumes/Other/Pictures/|Pictures|NULL");

  const auto top = generator.makeEntity("top");
  const auto month = generator.makeEntity("month");
  // The root folder itself is declared as "/" but stored as an empty path, since pathFromRoot
  // never starts with a slash here. A deeper path such as 2021/05/ goes in unchanged.
  LRDeclareLibraryFolderTask rootFolder(top.id_local, top.uuid, std::string("/"), photos.id_local);
  LRDeclareLibraryFolderTask monthFolder(month.id_local, month.uuid, std::string("2021/05/"), photos.id_local);
  run(rootFolder);
  run(monthFolder);
  EXPECT_EQ(
      value<std::string>("SELECT pathFromRoot FROM AgLibraryFolder WHERE id_local = " + std::to_string(top.id_local)),
      "");
  EXPECT_EQ(
      value<std::string>("SELECT pathFromRoot FROM AgLibraryFolder WHERE id_local = " + std::to_string(month.id_local)),
      "2021/05/");

  // The counter written last covers every identifier drawn.
  run(*LRUpdateAdobeVariableTask::entityCounter(creator_->entityGenerator()));
  // Closed before the check, which opens the finished catalog by its path. Everything the check
  // needs, the entity counter included, has to be written by now.
  creator_->close();
  EXPECT_EQ(testing::lightroomCatalogProblems(*creator_->databaseURL()), std::vector<std::string>{});
}

TEST_F(LightroomTaskTest, FileRowsSplitNamesAndKeepTheIndexOverride) {
  auto& generator = *creator_->entityGenerator();
  const auto root = generator.makeEntity("/Volumes/Disk/Photos/", std::string("MasterFolder"));
  const auto folder = generator.makeEntity("folder");
  LRDeclareRootFolderTask rootTask(root.id_local, root.uuid, "/Volumes/Disk/Photos", false);
  // The top folder is given as empty text here, where the folder test above gives "/".
  LRDeclareLibraryFolderTask folderTask(folder.id_local, folder.uuid, std::string(""), root.id_local);
  run(rootTask);
  run(folderTask);

  struct Case {
    const char* name;
    std::optional<std::string> sidecar;
    std::optional<std::string> indexName;
    const char* expected;  // baseName|extension|idx|lc_idx|lc_ext|original|sidecars
  };
  // The name is split at its last dot: trip.day1.jpg gives trip.day1 and jpg, and README, without
  // a dot, gets an empty extension. The lower-case index name comes from the file name unless an
  // index name is passed in. That one is stored as given, so Keep.JPG keeps its capitals, while
  // the lower-case extension still comes from the file's own name.
  const Case cases[] = {
      {"IMG_0001.CR2", std::nullopt, std::nullopt, "IMG_0001|CR2|IMG_0001.CR2|img_0001.cr2|cr2|IMG_0001.CR2|"},
      {"trip.day1.jpg", std::string("xmp"), std::nullopt,
       "trip.day1|jpg|trip.day1.jpg|trip.day1.jpg|jpg|trip.day1.jpg|xmp"},
      {"README", std::nullopt, std::nullopt, "README||README|readme||README|"},
      {"Über.JPG", std::nullopt, std::string("Keep.JPG"), "Über|JPG|Über.JPG|Keep.JPG|jpg|Über.JPG|"},
  };
  for (const auto& c : cases) {
    const auto file = generator.makeEntity(c.name, std::string("File"));
    LRLibraryFileCreationTask task(file, std::string(c.name), folder.id_local, c.sidecar, c.indexName);
    run(task);
    // All seven columns are joined into one text, so a NULL in any of them makes the whole value
    // NULL and fails the case. A file without sidecars or extension must therefore store empty
    // text.
    EXPECT_EQ(value<std::string>("SELECT baseName || '|' || extension || '|' || idx_filename || '|' || "
                                 "lc_idx_filename || '|' || lc_idx_filenameExtension || '|' || originalFilename || "
                                 "'|' || sidecarExtensions FROM AgLibraryFile WHERE id_local = " +
                                 std::to_string(file.id_local)),
              c.expected);
    EXPECT_EQ(value<std::int64_t>("SELECT folder FROM AgLibraryFile WHERE id_local = " + std::to_string(file.id_local)),
              folder.id_local);
  }

  // No name: nothing written, a failed result.
  const auto nameless = generator.makeEntity("nameless", std::string("File"));
  LRLibraryFileCreationTask task(nameless, std::nullopt, folder.id_local);
  // Not sent through run(), which asserts success. This task reports its failure by its result and
  // does not throw.
  creator_->openDatabases().main->write(
      [&](core::db::Database& db) { EXPECT_FALSE(task.run(db, *context_, *coordinator_)->success()); });
  EXPECT_EQ(
      value<std::int64_t>("SELECT count(*) FROM AgLibraryFile WHERE id_local = " + std::to_string(nameless.id_local)),
      0);

  run(*LRUpdateAdobeVariableTask::entityCounter(creator_->entityGenerator()));
  creator_->close();
  EXPECT_EQ(testing::lightroomCatalogProblems(*creator_->databaseURL()), std::vector<std::string>{});
}

TEST_F(LightroomTaskTest, CollectionsWithGenealogyLabelsCountersAndOnlyWrittenMembers) {
  auto& generator = *creator_->entityGenerator();
  // Two image rows over a real file row; the second version of the album has none.
  const auto root = generator.makeEntity("/P/", std::string("MasterFolder"));
  const auto folder = generator.makeEntity("folder");
  const auto file = generator.makeEntity("a.jpg", std::string("File"));
  LRDeclareRootFolderTask rootTask(root.id_local, root.uuid, "/P", false);
  LRDeclareLibraryFolderTask folderTask(folder.id_local, folder.uuid, std::string(""), root.id_local);
  LRLibraryFileCreationTask fileTask(file, std::string("a.jpg"), folder.id_local);
  run(rootTask);
  run(folderTask);
  run(fileTask);
  const auto first = generator.nextLocalId();
  const auto second = generator.nextLocalId();
  // The image rows are inserted directly, with identifiers drawn from the generator so that they
  // cannot collide with those the tasks draw later. Both point at the file row written above.
  creator_->openDatabases().main->write([&](core::db::Database& db) {
    db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, 'A', ?), (?, 'B', ?)",
               {first, file.id_local, second, file.id_local});
  });
  // Registering ties a version's uuid to the local id of its image row. v2 is left out on purpose:
  // the album names it, but the collection task finds no image for it and skips it.
  coordinator_->registerObject(first, std::string("v1"));
  coordinator_->registerObject(second, std::string("v3"));

  const auto set = generator.makeEntity("Trips", std::string("__Collections__"));
  // The set has neither members nor a colour. Its entity is handed on to the album below as the
  // parent, which gives the album its parent id and the first part of its genealogy.
  LRCollectionCreationTask setTask("set-uuid", set, "Trips", std::nullopt, std::nullopt,
                                   LRCollectionType::CollectionSet, std::nullopt, false);
  auto album = std::make_shared<LightroomAlbumDefinition>("album-uuid", "Rome", PhotoColorTag::orange);
  album->addVersionUuid("v1");
  album->addVersionUuid("v2");
  album->addVersionUuid("v3");
  coordinator_->registerAlbum(album);
  const auto albumTask = LRCollectionCreationTask::forAlbum(*album, std::string("set-uuid"), set, false);

  // The set draws one counter, Rome one, and its members v1 and v3 one each, so the count rises by
  // four. The skipped v2 draws none.
  const auto counterBefore = context_->changeCount;
  std::unique_ptr<TaskResult> setResult;
  std::unique_ptr<TaskResult> albumResult;
  // The tasks are run directly and not through run(), because their results are examined
  // afterwards. The set goes first, so its row is there when the album names it as parent.
  creator_->openDatabases().main->write([&](core::db::Database& db) {
    setResult = setTask.run(db, *context_, *coordinator_);
    albumResult = albumTask->run(db, *context_, *coordinator_);
  });
  // Only real collections add to the album count; a set adds nothing.
  EXPECT_EQ(setResult->albumIncrement(), 0);
  EXPECT_EQ(albumResult->albumIncrement(), 1);
  EXPECT_EQ(albumResult->extraAlbumIncrement(), 0);

  // The task draws the album's identifier itself, so it has to be looked up by name. The genealogy
  // and the members below are checked against it.
  const auto albumId = value<std::int64_t>("SELECT id_local FROM AgLibraryCollection WHERE name = 'Rome'");
  ASSERT_TRUE(albumId);
  // The genealogy is one component for each collection on the way down, the outermost first and
  // the collection itself last.
  EXPECT_EQ(value<std::string>("SELECT genealogy FROM AgLibraryCollection WHERE name = 'Rome'"),
            lightroomGenealogyComponent(set.id_local) + lightroomGenealogyComponent(*albumId));
  EXPECT_EQ(value<std::int64_t>("SELECT parent FROM AgLibraryCollection WHERE name = 'Rome'"), set.id_local);
  EXPECT_EQ(value<std::string>("SELECT creationId FROM AgLibraryCollection WHERE name = 'Trips'"),
            "com.adobe.ag.library.group");
  // Orange has no Lightroom label name: an empty label of type Color.
  EXPECT_EQ(value<std::string>("SELECT label || '|' || labelType FROM AgLibraryCollectionLabel WHERE collection = " +
                               std::to_string(*albumId)),
            "|Color");
  // The inner query sorts the rows before group_concat joins them. Positions count written members
  // only, so v3 takes position 1, not the 2 it has in the album.
  EXPECT_EQ(value<std::string>("SELECT group_concat(image || ':' || positionInCollection) FROM "
                               "(SELECT * FROM AgLibraryCollectionImage WHERE collection = " +
                               std::to_string(*albumId) + " ORDER BY positionInCollection)"),
            std::to_string(first) + ":0," + std::to_string(second) + ":1");
  // One counter per collection and per member, each one more than the last.
  EXPECT_EQ(context_->changeCount, counterBefore + 4);
  // The last member written holds the highest counter, which shows that nothing was drawn after
  // it.
  EXPECT_EQ(value<std::int64_t>("SELECT max(changeCounter) FROM AgLibraryCollectionImageChangeCounter"),
            context_->changeCount);

  // v8 catalogs have no collection labels.
  LRTaskContext v8(CatalogType::aperture(), LRLibraryVersion::v8, creator_->entityGenerator(), "/x", 100, true, true);
  // Even orange, which has no label name, got a label row in the v12 catalog. The missing row for
  // Red therefore comes from the version and not from the colour. The last argument is true here
  // and false for Rome, whose extra album count was 0.
  LRCollectionCreationTask red("red-uuid", std::nullopt, "Red", std::nullopt, std::nullopt,
                               LRCollectionType::Collection, PhotoColorTag::red, true);
  creator_->openDatabases().main->write([&](core::db::Database& db) {
    const auto result = red.run(db, v8, *coordinator_);
    EXPECT_EQ(result->extraAlbumIncrement(), 1);
  });
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM AgLibraryCollectionLabel l JOIN AgLibraryCollection c ON "
                                "c.id_local = l.collection WHERE c.name = 'Red'"),
            0);

  run(*LRUpdateAdobeVariableTask::entityCounter(creator_->entityGenerator()));
  creator_->close();
  EXPECT_EQ(testing::lightroomCatalogProblems(*creator_->databaseURL()), std::vector<std::string>{});
}

TEST_F(LightroomTaskTest, LargeCollectionsKeepTheirMembersOrderedWithOneCounterEach) {
  auto& generator = *creator_->entityGenerator();
  std::vector<std::int64_t> images;
  creator_->openDatabases().main->write([&](core::db::Database& db) {
    for (int i = 0; i < 130; ++i) {
      images.push_back(generator.nextLocalId());
      // The value -1 names no file row. This test looks at collection rows only and does not run
      // the check of the whole catalog.
      db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, ?, -1)",
                 {images.back(), "I" + std::to_string(i)});
      coordinator_->registerObject(images.back(), "m" + std::to_string(i));
    }
  });
  // Member counts around the size of the batches the rows are written in.
  for (const std::size_t count : {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{129}}) {
    const std::string name = "Album " + std::to_string(count);
    // Each count gets an album of its own in the same catalog. 65 and 129 are one more than a
    // multiple of 64, so a last batch with a single row is covered as well.
    auto album = std::make_shared<LightroomAlbumDefinition>("album-" + std::to_string(count), name, std::nullopt);
    // Reversed, so that the album's order and not the image ids gives the positions.
    for (std::size_t i = count; i-- > 0;) album->addVersionUuid("m" + std::to_string(i));
    // Without a custom order the album gives its members in text order, whatever order they were
    // added in: m10 comes before m2. Positions thus differ from the order of the image ids once
    // there are more than ten members.
    const auto order = album->orderedVersionsUuids();
    coordinator_->registerAlbum(album);
    const auto task = LRCollectionCreationTask::forAlbum(*album, std::nullopt, std::nullopt, false);
    // Taken anew for each album, because the context goes on counting from one album to the next.
    const auto counterBefore = context_->changeCount;
    creator_->openDatabases().main->write(
        [&](core::db::Database& db) { EXPECT_TRUE(task->run(db, *context_, *coordinator_)->success()); });
    const auto collection = value<std::int64_t>("SELECT id_local FROM AgLibraryCollection WHERE name = '" + name + "'");
    ASSERT_TRUE(collection) << name;
    const auto rows = creator_->openDatabases().main->read([&](core::db::Database& db) {
      // The counter row must match its member by row id, collection and image. A member without
      // such a row drops out of the join and one with two appears twice, so the row count below
      // catches both.
      return db.fetchAll(
          "SELECT ci.id_local, ci.image, ci.positionInCollection, cc.changeCounter FROM AgLibraryCollectionImage ci "
          "JOIN AgLibraryCollectionImageChangeCounter cc ON cc.collectionImage = ci.id_local AND cc.collection = "
          "ci.collection AND cc.image = ci.image WHERE ci.collection = ? ORDER BY ci.positionInCollection",
          {*collection});
    });
    // Fatal on purpose: the loop uses the row number as an index into the album's order, which has
    // no more than count entries.
    ASSERT_EQ(rows.size(), count) << name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Cutting off the leading m leaves the index of the image: m10 stands for images[10].
      EXPECT_EQ(rows[i].require<std::int64_t>(1), images[std::stoul(order[i].substr(1))]) << name << " member " << i;
      EXPECT_EQ(rows[i].require<std::int64_t>(2), static_cast<std::int64_t>(i)) << name << " member " << i;
      // The collection draws the first counter, its members the next ones in their order.
      EXPECT_EQ(rows[i].require<std::int64_t>(3), counterBefore + 2 + static_cast<std::int64_t>(i)) << name;
      if (i > 0) {
        // Row ids rise with the position as well, across the borders between batches.
        EXPECT_GT(rows[i].require<std::int64_t>(0), rows[i - 1].require<std::int64_t>(0)) << name;
      }
    }
    EXPECT_EQ(context_->changeCount, counterBefore + 1 + static_cast<std::int64_t>(count)) << name;
  }
}

// A collection keeps its members as uuid keys: each must come back as the very text it was given,
// in the order a set of those texts has, however the texts are spelt.
TEST(LightroomAlbumMembers, ComeBackAsTheirTextsInTextOrder) {
  const std::vector<std::string> members{
      "6F9619FF-8B86-D011-B42D-00C04FC964FF",  // upper case
      "6f9619ff-8b86-d011-b42d-00c04fc964ff",  // the same uuid in lower case: another member
      "12345678-1234-1234-1234-123456789012",  // digits alone
      "6F9619ff-8B86-d011-B42D-00C04FC964FE",  // mixed case: kept as text
      "M1",                                    // no uuid at all
      "",                                      // empty
      "6F9619FF-8B86-D011-B42D-00C04FC964FF",  // given twice
  };
  LightroomAlbumDefinition album("album", "Album");
  for (const auto& uuid : members) album.addVersionUuid(uuid);
  // The set drops the repeated text, leaving six of the seven, and sorts by character code: the
  // empty text first, then digits, capitals before small letters, so 6F9619FF comes before
  // 6F9619ff and both before 6f9619ff, with M1 last.
  const std::set<std::string> texts(members.begin(), members.end());
  EXPECT_EQ(album.versionsUuids(), texts);
  EXPECT_EQ(album.orderedVersionsUuids(), std::vector<std::string>(texts.begin(), texts.end()));
  for (const auto& uuid : members) EXPECT_TRUE(album.containsVersionUuid(uuid)) << uuid;
  // Differs from a member in its last digit only, so the whole uuid has to be compared.
  EXPECT_FALSE(album.containsVersionUuid("6F9619FF-8B86-D011-B42D-00C04FC964FD"));
  // Letter case counts for texts that are no uuids too.
  EXPECT_FALSE(album.containsVersionUuid("m1"));

  // A custom order comes first, members it does not name follow in text order; names of no member
  // and repeated names are passed over.
  album.setOrderedVersionsUuids({"M1", "6f9619ff-8b86-d011-b42d-00c04fc964ff", "unknown", "M1"});
  std::vector<std::string> expected{"M1", "6f9619ff-8b86-d011-b42d-00c04fc964ff"};
  for (const auto& uuid : texts)
    if (uuid != "M1" && uuid != "6f9619ff-8b86-d011-b42d-00c04fc964ff") expected.push_back(uuid);
  EXPECT_EQ(album.orderedVersionsUuids(), expected);
  std::vector<std::string> visited;
  // The visitor must walk the same order as the list that orderedVersionsUuids returns.
  album.forEachOrderedVersionUuid([&](const std::string& uuid) { visited.push_back(uuid); });
  EXPECT_EQ(visited, expected);
}

// A collection that takes in the members of others (the writer's import collection, of its three by
// quality) answers as one set of all their texts would: each member once, in text order, also one
// that several name, one added later to a taken-in set, and one of its own; a custom order first.
TEST(LightroomAlbumMembers, TakenInMembersAnswerAsOneSet) {
  // The fixed seed gives the same uuids on every run, so a failure can be repeated.
  std::mt19937 random(3);
  std::vector<std::shared_ptr<LightroomAlbumDefinition>> parts;
  for (int p = 0; p < 3; ++p) parts.push_back(std::make_shared<LightroomAlbumDefinition>("p" + std::to_string(p), "P"));
  LightroomAlbumDefinition whole("whole", "Whole");
  // The parts are taken in while they are still empty. All that is added to them later must show
  // up in the whole, so a copy made at this point would not do.
  for (const auto& part : parts) whole.addMembersOf(part);
  std::set<std::string> expected;
  // Records every text in one plain set, whichever album it goes to. That set is what the whole
  // has to equal.
  const auto add = [&](LightroomAlbumDefinition& album, const std::string& uuid) {
    album.addVersionUuid(uuid);
    expected.insert(uuid);
  };
  for (unsigned n = 0; n < 3000; ++n) {
    // Room for the 36 characters of a uuid and the closing zero.
    char text[37];
    // The generator's result type may be wider than unsigned int, so it is cast to match %X.
    // Capital digits give the upper-case spelling of a uuid.
    std::snprintf(text, sizeof text, "%08X-8B86-D011-B42D-00C04FC964FF", static_cast<unsigned>(random()));
    add(*parts[n % 3], text);
    // For n = 7 the text goes to part 1 and again to part 2. The whole must still list it once.
    if (n % 7 == 0) add(*parts[(n + 1) % 3], text);  // named by two
  }
  for (const char* odd : {"M1", "", "6f9619ff-8b86-d011-b42d-00c04fc964ff", "6F9619ff-8B86-d011-B42D-00C04FC964FE"})
    add(*parts[1], odd);
  add(whole, "own-member");
  add(whole, "M1");  // its own and a taken-in one
  add(*parts[2], "00000000-0000-0000-0000-000000000000");

  EXPECT_EQ(whole.versionsUuids(), expected);
  EXPECT_EQ(whole.orderedVersionsUuids(), std::vector<std::string>(expected.begin(), expected.end()));
  for (const auto& uuid : expected) EXPECT_TRUE(whole.containsVersionUuid(uuid)) << uuid;
  // Only the lower-case spelling of this uuid was added, so a lookup that ignores case would
  // wrongly find it.
  EXPECT_FALSE(whole.containsVersionUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
  // Taking in works one way: the whole sees the members of its parts, but the parts do not see
  // those of the whole.
  EXPECT_FALSE(parts[0]->containsVersionUuid("own-member")) << "a taken-in album keeps only its own";

  // The order set on the whole names one member of its own and one that a part holds too. Neither
  // may turn up again among the rest.
  whole.setOrderedVersionsUuids({"own-member", "M1"});
  std::vector<std::string> ordered{"own-member", "M1"};
  for (const auto& uuid : expected)
    if (uuid != "own-member" && uuid != "M1") ordered.push_back(uuid);
  std::vector<std::string> visited;
  whole.forEachOrderedVersionUuid([&](const std::string& uuid) { visited.push_back(uuid); });
  EXPECT_EQ(visited, ordered);
}

TEST_F(LightroomTaskTest, VariablesAreUpdatedOrInsertedAndUnstorableValuesFail) {
  // The value comes from a function that the task calls, wrapped in std::any. A true is stored as
  // the number 1.
  LRUpdateAdobeVariableTask flag("AgMetadata_autoWriteXmp", std::nullopt, [] { return std::any(true); });
  run(flag);
  EXPECT_EQ(value<std::int64_t>("SELECT value FROM Adobe_variablesTable WHERE name = 'AgMetadata_autoWriteXmp'"), 1);

  // The prepared catalog has no row for this variable, so the task inserts one and draws exactly
  // one identifier for it. The missing second argument leaves the type column NULL.
  const auto before = creator_->entityGenerator()->currentLocalId();
  LRUpdateAdobeVariableTask rootTag("AgLibraryKeyword_rootTagID", std::nullopt,
                                    [] { return std::any(std::int64_t{4711}); });
  run(rootTag);
  EXPECT_EQ(creator_->entityGenerator()->currentLocalId(), before + 1);
  EXPECT_EQ(value<std::int64_t>("SELECT id_local FROM Adobe_variablesTable WHERE name = 'AgLibraryKeyword_rootTagID'"),
            before + 1);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable WHERE name = 'AgLibraryKeyword_rootTagID' "
                                "AND type IS NULL AND value = 4711"),
            1);

  // A function that gives no value at all is no error: the variable is stored with empty text.
  LRUpdateAdobeVariableTask again("AgLibraryKeyword_rootTagID", std::nullopt, [] { return std::nullopt; });
  run(again);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable WHERE name = 'AgLibraryKeyword_rootTagID' "
                                "AND value = ''"),
            1);

  // A type that std::any can carry but the task has no way to store.
  struct Opaque {};
  LRUpdateAdobeVariableTask bad("AgMetadata_autoWriteXmp", std::nullopt, [] { return std::any(Opaque{}); });
  try {
    // The exception has to pass through the write call to reach the handler below, so run() with
    // its check of the result is not used.
    creator_->openDatabases().main->write([&](core::db::Database& db) { bad.run(db, *context_, *coordinator_); });
    FAIL() << "an unstorable value must fail";
  } catch (const LightroomError& error) {
    EXPECT_EQ(error.errorCase(), LightroomError::Case::cannotWriteAdobeVariable);
    EXPECT_EQ(error.detail(), "Cannot write variable AgMetadata_autoWriteXmp");
  }
  // The failed write leaves the value from the start of the test in place.
  EXPECT_EQ(value<std::int64_t>("SELECT value FROM Adobe_variablesTable WHERE name = 'AgMetadata_autoWriteXmp'"), 1);

  // Has to be the last task: an identifier drawn after it would leave the stored counter behind
  // the generator.
  run(*LRUpdateAdobeVariableTask::entityCounter(creator_->entityGenerator()));
  EXPECT_EQ(value<double>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'"),
            static_cast<double>(creator_->entityGenerator()->currentLocalId()));
}

}  // namespace
}  // namespace tremoline::kit
