// The writer's rows and runs where they once went wrong: folders keyed by volume, entities taken
// back with their rows, the album trigger, album orders and counts, same-named masters, a
// cancelled run, Luminar Neo's edits, and the model usage the result reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>

#include "core/db/database.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_template.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_records.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "kit/luminar/tasks/luminar_tasks.h"
#include "kit/luminar/tasks/luminar_version_preparation_task.h"
#include "kit/metadata/metadata_types.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "support/file_size_limit.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_source_fixture.h"
#include "support/kit/luminar/luminar_catalog_invariants.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

using tests::openCatalog;
using tests::volumeAt;

struct Catalog {
  tests::TemporaryFolder folder;
  fs::path path = folder.path() / "Base.luminar";
  core::db::Database db = [this] {
    LuminarCatalogTemplate::buildCatalog(LuminarAppVersion::luminar4, path);
    return openCatalog(path);
  }();
  GenericEntityGenerator generator;
};

TEST(LuminarPathRows, TwoCardsWithTheSameFolderGetAFolderEach) {
  Catalog catalog;
  const GenericEntity cardA(5, "A", "/media/a", std::string("volumes"), std::nullopt);
  const GenericEntity cardB(6, "B", "/media/b", std::string("volumes"), std::nullopt);
  const auto first = LuminarDatabaseTask::getAndInsertPath(catalog.db, "/media/a/DCIM/100CANON", cardA,
                                                           volumeAt("/media/a"), catalog.generator, std::nullopt);
  const auto second = LuminarDatabaseTask::getAndInsertPath(catalog.db, "/media/b/DCIM/100CANON", cardB,
                                                            volumeAt("/media/b"), catalog.generator, std::nullopt);
  const auto again = LuminarDatabaseTask::getAndInsertPath(catalog.db, "/media/a/DCIM/100CANON", cardA,
                                                           volumeAt("/media/a"), catalog.generator, std::nullopt);
  ASSERT_TRUE(first && second && again);
  EXPECT_NE(first->id_local, second->id_local);
  EXPECT_EQ(first->id_local, again->id_local);
  const auto rows = catalog.db.fetchAll("SELECT volume_id_int_64, path_wide_ch FROM paths ORDER BY _id_int_64");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].get<std::int64_t>(0), 5);
  EXPECT_EQ(rows[1].get<std::int64_t>(0), 6);
  EXPECT_EQ(rows[0].get<std::string>(1), "DCIM/100CANON");
  // The volume's own folder is the empty path; a mount point is never matched by a longer name.
  EXPECT_EQ(LuminarDatabaseTask::volumeRelativePath("/media/a", volumeAt("/media/a")), "/");
  EXPECT_EQ(LuminarDatabaseTask::volumeRelativePath("/media/ab/x", volumeAt("/media/a")), "/media/ab/x");
}

TEST(LuminarPathRows, AFailedInsertTakesItsEntityBack) {
  Catalog catalog;
  const GenericEntity card(5, "A", "/media/a", std::string("volumes"), std::nullopt);
  // The row the generator's next identity would take is already there.
  catalog.db.execute("INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (1, 5, 'x')");
  const auto failed = LuminarDatabaseTask::getAndInsertPath(catalog.db, "/media/a/DCIM", card, volumeAt("/media/a"),
                                                            catalog.generator, std::nullopt);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(catalog.generator.existingEntity("5:DCIM", std::string("paths")));
  // A later attempt makes the row instead of finding one that does not exist.
  const auto later = LuminarDatabaseTask::getAndInsertPath(catalog.db, "/media/a/DCIM", card, volumeAt("/media/a"),
                                                           catalog.generator, std::nullopt);
  ASSERT_TRUE(later);
  EXPECT_EQ(catalog.db.fetchValue<std::int64_t>("SELECT count(*) FROM paths WHERE path_wide_ch = 'DCIM'"), 1);
}

TEST(LuminarAlbumTask, AnAlbumTheReaderNoLongerKnowsIsNotCountedAsWritten) {
  Catalog catalog;
  LuminarFilterCreationTask::registerNotifyFunction(catalog.db);
  tests::TemporaryFolder folder;
  const auto source = testing::buildLightroomSourceCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Unused", (folder.path() / "out").string());
  ConversionCoordinator coordinator(lightroomReader(source), LuminarCatalogCreator::make(&options));
  auto generator = std::make_shared<GenericEntityGenerator>(std::map<std::string, std::int64_t>{{"filters", 1}});
  LuminarTaskContext context(CatalogType::lightroom(), LuminarAppVersion::luminar4, generator,
                             catalog.folder.path().string(), false);
  auto gone = std::make_shared<LuminarAlbumDefinition>(9, "Gone");
  gone->_uuid = "no-such-album";
  LuminarFilterCreationTask task(gone, generator, true, nullptr);
  const auto result = task.run(catalog.db, context, coordinator);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->albumIncrement().value_or(-1), 0);
  EXPECT_EQ(catalog.db.fetchValue<std::int64_t>("SELECT count(*) FROM filters"), 1);
  // The trigger is there again after the task.
  EXPECT_EQ(catalog.db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM sqlite_master WHERE name = 'filter_image_insert_trigger'"),
            1);
}

// A copy that did not arrive takes back its image's rows, and with them its state files and its
// migration record; those go only once the rows' removal is saved. A write taken back (its batch not
// saved) keeps the image whole, its history with its files.
TEST(LuminarUnarrivedCopy, ItsStateFilesGoOnlyOnceTheRowsRemovalIsSaved) {
  Catalog catalog;
  tests::TemporaryFolder folder;
  const auto source = testing::buildLightroomSourceCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Unused", (folder.path() / "out").string());
  ConversionCoordinator coordinator(lightroomReader(source), LuminarCatalogCreator::make(&options));
  auto generator = std::make_shared<GenericEntityGenerator>();
  const auto image = generator->makeEntity("M-1|V-1", std::string("images"));
  ASSERT_TRUE(image);
  LuminarTaskContext context(CatalogType::lightroom(), LuminarAppVersion::luminar4, generator,
                             catalog.folder.path().string(), false);
  catalog.db.execute("INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch) VALUES (?, 'G-IMAGE', '')",
                     {image->id_local});
  catalog.db.execute("INSERT INTO img_history_states (_id_int_64, guid_wide_ch) VALUES (7, 'S-1')");
  catalog.db.execute(
      "INSERT INTO image_history_state_proxy (_id_int_64, _image_id_int_64, _state_id_int_64) VALUES (1, ?, 7)",
      {image->id_local});
  const auto state = catalog.folder.path() / HISTORY_FOLDER_NAME / "S-1.state";
  tremoline::testing::writeText(state, "state");
  const auto rows = [&] {
    return catalog.db
        .fetchValue<std::int64_t>(
            "SELECT (SELECT count(*) FROM images) + (SELECT count(*) FROM "
            "img_history_states) + (SELECT count(*) FROM image_history_state_proxy)")
        .value_or(-1);
  };
  std::vector<std::string> forgotten;
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved" : "taken back");
    LuminarUnarrivedCopyRemovalTask task("M-1", "V-1", (folder.path() / "out" / "IMG_1.jpg").string(),
                                         [&](const std::string& guid) { forgotten.push_back(guid); }, {});
    catalog.db.execute("BEGIN");
    const auto result = task.run(catalog.db, context, coordinator);
    ASSERT_TRUE(result && result->success());
    EXPECT_TRUE(fs::exists(state));
    EXPECT_TRUE(forgotten.empty());
    catalog.db.execute(saved ? "COMMIT" : "ROLLBACK");
    if (saved) task.rowsSaved();
    EXPECT_EQ(rows(), saved ? 0 : 3);
    EXPECT_EQ(fs::exists(state), !saved);
    EXPECT_EQ(forgotten, saved ? std::vector<std::string>{"G-IMAGE"} : std::vector<std::string>{});
  }
}

// Each album's task walks up through its folders: a walk over a link another task already wrote
// must not write it again, or Luminar lists the album twice in its folder. A Luminar source's album
// identifiers are small numbers, like those of the writer's own collections.
TEST(LuminarAlbumTask, NestedAlbumsAreLinkedToTheirFolderOnceAndEachHasItsAttributes) {
  tests::TemporaryFolder folder;
  // Listed deepest first, so the innermost album's task runs before its folders' own.
  const auto sourcePath = tests::nestedAlbumsLuminarCatalog(folder.path(), true);
  auto reader = LuminarCatalogHelper::make(sourcePath, {});
  ASSERT_TRUE(reader);
  LuminarCatalogCreatorOptions options("Luminar", (folder.path() / "out").string());
  const auto outcome = convertIntoLuminar(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  auto written = tests::openCatalog(*outcome.catalogPath);
  EXPECT_EQ(written.fetchValue<std::int64_t>(
                "SELECT count(*) FROM (SELECT ancestor_int_64, descendant_int_64 FROM filter_system GROUP BY "
                "ancestor_int_64, descendant_int_64 HAVING count(*) > 1)"),
            0);
  // Every album has its attributes, also the writer's own collections, whose identifiers may be
  // those of source albums.
  EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT count(*) FROM filters f WHERE f.library_order > 0 AND NOT "
                                             "EXISTS (SELECT 1 FROM filter_attribute fa WHERE fa._out_id_int_64 = "
                                             "f._id_int_64)"),
            0);
  written.close();
  const auto back = tests::luminarReader(*outcome.catalogPath);
  std::map<std::string, std::string> ids;
  std::map<std::string, std::optional<std::string>> parents;
  for (const auto& album : back->albums()) {
    ids[album->name()] = album->uuid();
    parents[album->name()] = album->parentUuid();
  }
  ASSERT_TRUE(ids.count("Trips") && ids.count("日本") && ids.count("東京"));
  EXPECT_EQ(parents["Trips"], std::nullopt);
  EXPECT_EQ(parents["日本"], ids["Trips"]);
  EXPECT_EQ(parents["東京"], ids["日本"]);
}

// The edited version W1 of the full Lightroom source, its history written ahead of its rows.
struct PreparedHistory {
  Catalog catalog;
  tests::TemporaryFolder folder;
  std::string source = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options{"Unused", (folder.path() / "out").string()};
  std::shared_ptr<LightroomCatalogHelper> reader = lightroomReader(source);
  ConversionCoordinator coordinator{reader, LuminarCatalogCreator::make(&options)};
  std::shared_ptr<GenericEntityGenerator> generator = std::make_shared<GenericEntityGenerator>();
  LuminarTaskContext context{CatalogType::lightroom(), LuminarAppVersion::luminar4, generator,
                             catalog.folder.path().string(), false};
  VersionDefinitionPtr version = reader->version("W1");
  MasterDefinitionPtr master = version ? reader->master(version->masterUuid()) : nullptr;

  PreparedHistory() { fs::create_directories(catalog.folder.path() / "History"); }
  std::shared_ptr<LuminarVersionPreparationTask> preparation() {
    return std::make_shared<LuminarVersionPreparationTask>(version, std::string("/photos/W1.jpg"));
  }
  std::size_t stateFiles() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(catalog.folder.path() / "History"))
      count += entry.path().extension() == ".state";
    return count;
  }
};

// Luminar catalogs no videos (the run reports each as such): a video in an album is no content
// missing from it, and the album holds its photos.
TEST(LuminarAlbumTask, AVideoInAnAlbumIsNoMissingContent) {
  tests::TemporaryFolder folder;
  tremoline::testing::writeBytes(folder.path() / "tree" / "Trip" / "a.jpg",
                                 tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  tremoline::testing::writeText(folder.path() / "tree" / "Trip" / "clip.mp4", "not really a video");
  auto tree = FinderCatalogHelper::make((folder.path() / "tree").string(), {});
  ASSERT_TRUE(tree);
  LuminarCatalogCreatorOptions options("Luminar", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarAI;
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLuminar(tree, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto missing = luminarText("LuminarCreator.Warning.FailedToRetrieveAllAlbumContent");
  for (const auto& row : outcome.result->issueRows()) EXPECT_NE(row.details, missing) << row.catalogObject;
  const auto reader = tests::luminarReader(*outcome.catalogPath);
  bool found = false;
  for (const auto& album : reader->albums())
    if (album->name() == "Trip") {
      found = true;
      EXPECT_EQ(album->versionsUuids().size(), 1u);
    }
  EXPECT_TRUE(found);
}

TEST(LuminarVersionPreparation, StatesAskedForBeforeTheyAreReadyLeaveNoFileBehind) {
  PreparedHistory prepared;
  ASSERT_TRUE(prepared.version && prepared.master);
  const auto preparation = prepared.preparation();
  // The history task came first and wrote its own: the late preparation keeps nothing.
  EXPECT_FALSE(preparation->takeHistory());
  EXPECT_FALSE(preparation->takeMetadata());
  const auto result = preparation->run(prepared.context, prepared.coordinator);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success());
  EXPECT_EQ(prepared.stateFiles(), 0u);
  EXPECT_FALSE(preparation->takeHistory());
}

TEST(LuminarVersionPreparation, TheHistoryTaskTakesThePreparedFilesOrRemovesThemWhenItFails) {
  PreparedHistory prepared;
  ASSERT_TRUE(prepared.version && prepared.master);
  {
    // No image row to hang the states on: the task fails and the prepared files go.
    const auto preparation = prepared.preparation();
    ASSERT_TRUE(preparation->run(prepared.context, prepared.coordinator)->success());
    EXPECT_EQ(prepared.stateFiles(), 3u);
    LuminarImageHistoryTask task("/photos/W1.jpg", prepared.master, prepared.version, preparation);
    EXPECT_THROW(task.run(prepared.catalog.db, prepared.context, prepared.coordinator), CatalogCreatorError);
    EXPECT_EQ(prepared.stateFiles(), 0u);
  }
  // With its image, every prepared file gets its rows, and only those files are there.
  prepared.generator->makeEntity(LuminarDatabaseTask::imageKey(*prepared.master, *prepared.version),
                                 std::string("images"), std::nullopt);
  const auto preparation = prepared.preparation();
  ASSERT_TRUE(preparation->run(prepared.context, prepared.coordinator)->success());
  LuminarImageHistoryTask task("/photos/W1.jpg", prepared.master, prepared.version, preparation);
  ASSERT_TRUE(task.run(prepared.catalog.db, prepared.context, prepared.coordinator)->success());
  EXPECT_EQ(task.writtenFiles().size(), 3u);
  EXPECT_EQ(prepared.stateFiles(), 3u);
  std::set<std::string> names;
  for (const auto& row : prepared.catalog.db.fetchAll("SELECT guid_wide_ch FROM img_history_states"))
    names.insert(*row.get<std::string>(0) + ".state");
  for (const auto& file : task.writtenFiles()) EXPECT_EQ(names.count(file.filename().string()), 1u) << file;
}

// With the context's writer the preparation hands its files over: they are whole when the history
// is taken, gone when it was asked for too early, and none is left when they cannot be written.
TEST(LuminarVersionPreparation, StateFilesWrittenOnTheWritersThreadsAreWholeWhenTaken) {
  PreparedHistory prepared;
  ASSERT_TRUE(prepared.version && prepared.master);
  prepared.context.startStateFileWriter(2, 1);
  {
    const auto preparation = prepared.preparation();
    ASSERT_TRUE(preparation->run(prepared.context, prepared.coordinator)->success());
    const auto history = preparation->takeHistory();
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->pending);
    ASSERT_EQ(history->files.size(), 3u);
    EXPECT_EQ(prepared.stateFiles(), 3u);
    for (const auto& file : history->files) {
      // Each file is the whole document: a state the reader opens.
      std::ifstream in(file);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(text.starts_with("<?xml")) << file;
      EXPECT_TRUE(text.ends_with("</plist>\n")) << file;
    }
    for (const auto& file : history->files) fs::remove(file);
  }
  {
    const auto preparation = prepared.preparation();
    EXPECT_FALSE(preparation->takeHistory());
    ASSERT_TRUE(preparation->run(prepared.context, prepared.coordinator)->success());
    prepared.context.finishStateFiles();
    EXPECT_EQ(prepared.stateFiles(), 0u);
  }
  {
    // No History folder: no file can be written, and the history task is left to make its own.
    fs::remove_all(prepared.catalog.folder.path() / "History");
    const auto preparation = prepared.preparation();
    ASSERT_TRUE(preparation->run(prepared.context, prepared.coordinator)->success());
    EXPECT_FALSE(preparation->takeHistory());
    EXPECT_FALSE(fs::exists(prepared.catalog.folder.path() / "History"));
  }
}

// A state file the disk stops midway goes with the error, whether the preparation wrote it ahead or
// the history task writes it itself: no state is left without its row.
TEST(LuminarVersionPreparation, AStateFileCutShortByAFullDiskIsNotLeftBehind) {
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "written ahead" : "written by the history task");
    PreparedHistory prepared;
    ASSERT_TRUE(prepared.version && prepared.master);
    prepared.generator->makeEntity(LuminarDatabaseTask::imageKey(*prepared.master, *prepared.version),
                                   std::string("images"), std::nullopt);
    const int status = tests::writeWithFileSizeLimit(100, tests::WriteStop::failed, [&] {
      if (ahead) {
        luminarPrepareHistory(prepared.context, prepared.coordinator, "/photos/W1.jpg", *prepared.version);
        return;
      }
      // The rows stay in memory, as in a run's savepoint: only the state files meet the limit.
      prepared.catalog.db.fetchValue<std::string>("PRAGMA journal_mode = MEMORY");
      prepared.catalog.db.execute("BEGIN");
      LuminarImageHistoryTask task("/photos/W1.jpg", prepared.master, prepared.version);
      task.run(prepared.catalog.db, prepared.context, prepared.coordinator);
    });
    ASSERT_TRUE(tests::stoppedAs(status, tests::WriteStop::failed)) << status;
    EXPECT_EQ(prepared.stateFiles(), 0u);
  }
}

// A conversion of the small Lightroom source: two masters named IMG_1.jpg in two folders, a raw
// master, a virtual copy, a collection in a set and a top-level one.
struct Conversion {
  tests::TemporaryFolder folder;
  std::string source = testing::buildLightroomSourceCatalog(folder.path() / "source");
  LuminarConversionOutcome outcome;
  bool exporting = false;

  explicit Conversion(LuminarAppVersion version, const std::function<void(LuminarCatalogCreatorOptions&)>& adjust = {},
                      bool cancelWhileExporting = false) {
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
    options.appVersion = version;
    options._copyReferencedMasterFiles = true;
    if (adjust) adjust(options);
    outcome = convertIntoLuminar(
        lightroomReader(source), options,
        [&](const CatalogCreationState& state) { exporting = exporting || state.masterProgress; },
        [&] { return cancelWhileExporting && exporting; });
  }
  fs::path out() const { return folder.path() / "out"; }
  std::string log() const { return outcome.result ? outcome.result->csvData().value_or("") : ""; }
};

TEST(LuminarConversion, SameNamedMastersAreBothCopiedAndTheCatalogHoldsItsRules) {
  Conversion conversion(LuminarAppVersion::luminar4);
  ASSERT_FALSE(conversion.outcome.error);
  ASSERT_TRUE(conversion.outcome.catalogPath);
  EXPECT_TRUE(testing::luminarCatalogViolations(*conversion.outcome.catalogPath).empty())
      << ::testing::PrintToString(testing::luminarCatalogViolations(*conversion.outcome.catalogPath));
  const auto reader = tests::luminarReader(*conversion.outcome.catalogPath);
  std::set<std::string> paths;
  for (const auto& master : reader->masters({})) {
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
    paths.insert(*master->masterPath());
  }
  // M1, its virtual copy, M4 (also IMG_1.jpg) and the raw M2: four files, none overwritten.
  EXPECT_EQ(paths.size(), 4u);
  const auto result = *conversion.outcome.result;
  EXPECT_EQ(result.masterCount().actual, 3);
  EXPECT_EQ(result.versionCount().actual, 4);
  // Both collections read back as albums: the trigger's function is answered outside Luminar.
  std::set<std::string> names;
  for (const auto& album : reader->albums()) names.insert(album->name());
  EXPECT_TRUE(names.count("Paris")) << ::testing::PrintToString(names);
  EXPECT_TRUE(names.count("Best"));
  // Asked for, the models are on for a Lightroom source; what went without one the result's lines
  // say.
  EXPECT_EQ(result.stateOfML(), CatalogCreatorMLUsageState::On);
}

// Copies whose names a Mac's file system takes for one (case, composed and decomposed letters)
// never share a folder: one would overwrite the other when the catalog is opened there.
TEST(LuminarConversion, CopiesOfOneNameOnAMacLieInFoldersOfTheirOwn) {
  for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
           {"\xC3\x96lberg.jpg", "\xC3\xB6lberg.jpg"},
           {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    int seed = 0;
    for (const auto& [sub, name] : {std::pair{"2023", first}, std::pair{"trip", second}})
      tremoline::testing::writeBytes(
          folder.path() / "tree" / sub / name,
          tremoline::testing::datedJpeg("2023:12:0" + std::to_string(++seed) + " 21:30:00", std::nullopt));
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
    options.appVersion = LuminarAppVersion::luminarAI;
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLuminar(FinderCatalogHelper::make((folder.path() / "tree").string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    const auto reader = tests::luminarReader(*outcome.catalogPath);
    std::map<std::string, std::string> folders;
    for (const auto& master : reader->masters({})) {
      ASSERT_TRUE(master->masterPath());
      EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
      const fs::path path(*master->masterPath());
      folders[path.filename().string()] = path.parent_path().string();
    }
    ASSERT_EQ(folders.size(), 2u) << ::testing::PrintToString(folders);
    EXPECT_NE(folders[first], folders[second]);
  }
}

// The same for the videos copied beside the catalog.
TEST(LuminarConversion, VideosOfOneNameOnAMacAreBothCopied) {
  for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
           {"clip", "Clip"},
           {"caf\xC3\xA9", "cafe\xCC\x81"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    const auto pictures = folder.path() / "Pictures";
    const auto catalog = (folder.path() / "catalog" / "Videos.lrcat").string();
    fs::create_directories(fs::path(catalog).parent_path());
    {
      tests::LightroomFixture f(catalog);
      const auto root = f.addRootFolder(pictures.string() + "/", "Pictures");
      int n = 0;
      for (const auto& [sub, name] : {std::pair{"a", first}, std::pair{"b", second}}) {
        fs::create_directories(pictures / sub);
        std::ofstream(pictures / sub / (name + ".mov")) << "video " << sub;
        tests::LightroomImageRow video;
        video.uuid = "VID-" + std::to_string(++n);
        video.rootFile = f.addFile(f.addFolder(root, std::string(sub) + "/"), name, "mov");
        video.fileFormat = "VIDEO";
        f.addVideoInfo(f.addImage(video), 2.0);
      }
      f.close();
    }
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
    options.appVersion = LuminarAppVersion::luminarAI;
    options._copyReferencedMasterFiles = true;
    options._ignoreVideos = false;
    const auto outcome = convertIntoLuminar(lightroomReader(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    std::set<std::string> keys;
    std::size_t copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
      if (entry.is_regular_file() && entry.path().extension() == ".mov") {
        ++copies;
        keys.insert(core::fileSystemNameKey(entry.path().string()));
      }
    EXPECT_EQ(copies, 2u) << outcome.result->csvData().value_or("");
    EXPECT_EQ(keys.size(), 2u) << ::testing::PrintToString(keys);
    EXPECT_NE(outcome.result->csvData().value_or("").find(second + ".mov\t" + renamedCopyText(second + "1.mov")),
              std::string::npos)
        << outcome.result->csvData().value_or("");
  }
}

TEST(LuminarConversion, ReferencedMastersKeepTheirFoldersAsReferenceFolders) {
  Conversion conversion(LuminarAppVersion::luminar4, [](LuminarCatalogCreatorOptions& options) {
    options._copyReferencedMasterFiles = false;
    options.createReferencedFolders = true;
  });
  ASSERT_FALSE(conversion.outcome.error);
  const auto& catalog = *conversion.outcome.catalogPath;
  EXPECT_TRUE(testing::luminarCatalogViolations(catalog).empty())
      << ::testing::PrintToString(testing::luminarCatalogViolations(catalog));
  auto db = openCatalog(catalog);
  // Each reference folder of the run sits below its parent folder, the top ones below folder 1.
  std::map<std::string, std::string> parentOf;
  for (const auto& row : db.fetchAll(
           "SELECT dp.path_wide_ch, ap.path_wide_ch FROM reffolder_system rs JOIN reffolders d ON d._id_int_64 = "
           "rs.descendant_int_64 JOIN paths dp ON dp._id_int_64 = d.id_path_int_64 LEFT JOIN reffolders a ON "
           "a._id_int_64 = rs.ancestor_int_64 LEFT JOIN paths ap ON ap._id_int_64 = a.id_path_int_64"))
    parentOf[fs::path(*row.get<std::string>(0)).filename().string()] =
        fs::path(row.get<std::string>(1).value_or("")).filename().string();
  EXPECT_EQ(parentOf["2019"], "Photos") << ::testing::PrintToString(parentOf);
  EXPECT_EQ(parentOf["2020"], "Photos");
  EXPECT_EQ(parentOf["Photos"], "");
  // The masters are found where they are; only the virtual copy gets a file of its own.
  const auto reader = tests::luminarReader(catalog);
  std::size_t inSource = 0;
  for (const auto& master : reader->masters({}))
    if (master->masterPath()->find("/source/") != std::string::npos) ++inSource;
  EXPECT_EQ(inSource, 3u);
}

TEST(LuminarConversion, ACatalogWithoutTheAlbumTriggerStillTakesItsAlbumsAndGetsItBack) {
  tests::TemporaryFolder templates;
  const auto base = templates.path() / "NoTrigger.luminar";
  LuminarCatalogTemplate::buildCatalog(LuminarAppVersion::luminar4, base);
  openCatalog(base).execute("DROP TRIGGER filter_image_insert_trigger");
  Conversion conversion(LuminarAppVersion::luminar4,
                        [&](LuminarCatalogCreatorOptions& options) { options.databaseTemplateUrl = base.string(); });
  ASSERT_FALSE(conversion.outcome.error);
  const auto reader = tests::luminarReader(*conversion.outcome.catalogPath);
  EXPECT_GE(reader->albums().size(), 2u);
  EXPECT_EQ(
      openCatalog(*conversion.outcome.catalogPath)
          .fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE name = 'filter_image_insert_trigger'"),
      1);
  EXPECT_EQ(conversion.outcome.result->albumsCount().actual, 2);
}

// A catalog that refuses one kind of row: the run's log names the row, with the database's reason.
TEST(LuminarConversion, EachRefusedRowIsLoggedWithItsOwnText) {
  const std::pair<const char*, const char*> cases[] = {
      {"volumes", "Failed to write volumes info in LuminarRefFolderCreationTask because of error "},
      {"paths", "Failed to write paths info in LuminarRefFolderCreationTask because of error "},
      {"images", "Failed to write paths info in LuminarMasterCreationTask because of error "},
      {"paths_images", "Failed to write images info in LuminarMasterCreationTask because of error "},
      {"image_user_attributes",
       "Failed to write Image User Attributes info in LuminarMasterCreationTask because of error "},
      {"image_exiv_attributes",
       "Failed to write Image User Attributes info in LuminarMasterCreationTask because of error "},
  };
  for (const auto& entry : cases) {
    const auto& table = entry.first;
    const auto& text = entry.second;
    SCOPED_TRACE(table);
    tests::TemporaryFolder templates;
    const auto base = templates.path() / "Refusing.luminar";
    LuminarCatalogTemplate::buildCatalog(LuminarAppVersion::luminar4, base);
    openCatalog(base).execute(std::string("CREATE TRIGGER refused BEFORE INSERT ON ") + table +
                              " BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    std::vector<std::string> errors;
    auto logger = KespCatalogKitModule::logger();
    logger->addCallbackDestination(platform::LogLevel::verbose, [&](platform::LogLevel level, const std::string& line) {
      if (level == platform::LogLevel::error) errors.push_back(line);
    });
    Conversion conversion(LuminarAppVersion::luminar4,
                          [&](LuminarCatalogCreatorOptions& options) { options.databaseTemplateUrl = base.string(); });
    logger->removeAllDestinations();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos && line.find("refused here") != std::string::npos;
    })) << ::testing::PrintToString(errors);
  }
}

TEST(LuminarConversion, NeoGetsRowsWithoutStatesAndOneNote) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarNeo;
  const auto outcome = convertIntoLuminar(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const std::string log = outcome.result->csvData().value_or("");
  // One note for the catalog, no failed task per edited version.
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::catalogEdits).second, 1u) << log;
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u) << log;
  EXPECT_EQ(openCatalog(*outcome.catalogPath).fetchValue<std::int64_t>("SELECT count(*) FROM img_history_states"), 0);
  EXPECT_TRUE(testing::luminarCatalogViolations(*outcome.catalogPath).empty());
}

TEST(LuminarConversion, EditedVersionsGetTheirLuminar4HistoryWithTheLastStateCurrent) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLuminar(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_TRUE(testing::luminarCatalogViolations(*outcome.catalogPath).empty())
      << ::testing::PrintToString(testing::luminarCatalogViolations(*outcome.catalogPath));
  auto db = openCatalog(*outcome.catalogPath);
  // Per image, its states in history order and which one is current.
  std::map<std::string, std::vector<std::string>> histories;
  for (const auto& row : db.fetchAll(
           "SELECT i.guid_wide_ch, s.name_wide_ch, p.current, s.hash_wide_ch FROM image_history_state_proxy p JOIN "
           "images i ON i._id_int_64 = p._image_id_int_64 JOIN img_history_states s ON s._id_int_64 = "
           "p._state_id_int_64 ORDER BY s._id_int_64")) {
    histories[*row.get<std::string>(0)].push_back(*row.get<std::string>(1) + (*row.get<std::int64_t>(2) ? "*" : ""));
    EXPECT_EQ(row.get<std::string>(3)->size(), 32u);
  }
  EXPECT_EQ(histories["W1"], (std::vector<std::string>{"Original", "Crop: Apply", "Tremoline Import*"}));
  // The copy and the unedited Café are turned by Lightroom's catalog alone (their files are not):
  // their turn is a geometry edit of Luminar's.
  EXPECT_EQ(histories["W1-BW"], (std::vector<std::string>{"Original", "Crop: Apply", "Tremoline Import*"}));
  EXPECT_EQ(histories["M2"], (std::vector<std::string>{"Original", "Crop: Apply*"}));
  // The states turn the files, which hold no orientation, as the catalog turns them.
  const auto orientation = [&](const char* image) {
    return db.fetchValue<std::int64_t>(
        "SELECT s.image_orientation_int_64 FROM image_history_state_proxy p JOIN images i ON i._id_int_64 = "
        "p._image_id_int_64 JOIN img_history_states s ON s._id_int_64 = p._state_id_int_64 WHERE p.current = 1 AND "
        "i.guid_wide_ch = ?",
        {std::string(image)});
  };
  EXPECT_EQ(orientation("W1"), 6);
  EXPECT_EQ(orientation("M2"), 3);
  EXPECT_EQ(orientation("W3"), 8);
  // Written edits are no loss of their own: no note says they were dropped. The notes there say
  // which settings went into Luminar as recorded, for want of a model, for the run and for each
  // version concerned; the exposure has its model.
  const auto& shortfalls = outcome.result->modelShortfalls();
  std::size_t notes = 0;
  for (const auto& line : shortfalls)
    notes += outcome.result
                 ->issueObjects(CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueSubCategory::info(line))
                 .size();
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::catalogEdits).second, notes);
  const auto listed = [&](const std::string& line) {
    return std::find(shortfalls.begin(), shortfalls.end(), line) != shortfalls.end();
  };
  const std::string contrast = "contrast: carried as recorded, no model for Lightroom Classic → Luminar";
  EXPECT_TRUE(listed(contrast));
  const auto items = outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogEdits,
                                                  CatalogCreatorIssueSubCategory::info(contrast));
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const CatalogObjectProxy& item) {
    return item.name.find("\xE6\x9D\xB1\xE4\xBA\xAC") != std::string::npos;
  })) << "W1 is named";
  EXPECT_FALSE(listed("exposure: carried as recorded, no model for Lightroom Classic → Luminar"));
}

TEST(LuminarConversion, ACancelledRunKeepsItsCatalogUnderTheWorkingNameAndSaysSo) {
  // Cancelled once the export has begun planning the masters.
  Conversion conversion(LuminarAppVersion::luminarAI, {}, true);
  ASSERT_TRUE(conversion.outcome.result);
  EXPECT_TRUE(conversion.outcome.result->isCancelled());
  // Nothing under the catalog's own name: the unfinished catalog keeps its working name, and the
  // result names it.
  const auto catalog = conversion.out() / "Converted" / "Converted.luminarai";
  EXPECT_FALSE(fs::exists(catalog));
  EXPECT_TRUE(fs::exists(catalog.string() + ".partial"));
  EXPECT_NE(conversion.log().find("cancelled"), std::string::npos) << conversion.log();
  EXPECT_NE(conversion.log().find(catalog.string() + ".partial"), std::string::npos) << conversion.log();
  // The source folder is as it was.
  EXPECT_TRUE(fs::exists(conversion.source));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

std::string localWallClock(Date date) {
  const std::time_t t = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// A capture time is the photo's wall clock: a conversion made in Tokyo writes the catalog a
// conversion made in New York writes, and either reads back with the recorded wall clock.
TEST(LuminarCaptureTimes, DoNotDependOnTheConvertingMachinesZone) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  std::map<std::string, std::vector<std::string>> written;
  for (const char* zone : {"Asia/Tokyo", "America/New_York"}) {
    tests::ScopedTimeZone scope(zone);
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / zone).string());
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    std::vector<std::string> rows;
    for (const auto& row : openCatalog(*outcome.catalogPath)
                               .fetchAll("SELECT i.path_wide_ch AS path, i.creation_date_int_64 AS created, "
                                         "e.date_time_int_64 AS taken FROM images i LEFT JOIN image_exiv_attributes "
                                         "e ON e._out_id_int_64 = i._id_int_64 ORDER BY i.path_wide_ch")) {
      rows.push_back(fs::path(row.get<std::string>("path").value_or("")).filename().string() + " " +
                     std::to_string(row.get<std::int64_t>("created").value_or(-1)) + " " +
                     std::to_string(row.get<std::int64_t>("taken").value_or(-1)));
    }
    written[zone] = rows;

    std::map<std::string, std::string> readBack;
    for (const auto& master : tests::luminarReader(*outcome.catalogPath)->masters(nullptr))
      if (master->captureDate()) readBack[master->fileName().value_or("")] = localWallClock(*master->captureDate());
    EXPECT_EQ(readBack["Cafe\u0301.jpg"], "2019-06-22T14:05:31") << zone;
    EXPECT_EQ(readBack["IMG_0003.jpg"], "2023-12-03T07:10:00") << zone;
  }
  EXPECT_EQ(written["Asia/Tokyo"], written["America/New_York"]);
  EXPECT_FALSE(written["Asia/Tokyo"].empty());
}

}  // namespace
}  // namespace tremoline::kit

#include "support/file_size_limit.h"
#include "support/image_fixtures.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/namesake_masters.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::kit {
namespace {

// Photos keeps "wedding.jpg" as "<uuid>.jpeg": in Luminar the photo is named as the photographer
// named it, not by the uuid; and a photo without a capture date gets none.
TEST(LuminarCopies, ACopyKeepsTheOriginalNameAndAnUndatedPhotoStaysUndated) {
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "originals";
  fs::create_directories(files);
  const std::vector<std::array<std::string, 3>> cases = {
      {"wedding.jpg", "1EB2B765-2D7C-4E0E-9B8A-2C1D3E4F5A6B.jpeg", "wedding.jpg"},
      {"IMG_1997.JPG", "5C0D8F1E-7A2B-4C3D-8E9F-0A1B2C3D4E5F.jpeg", "IMG_1997.JPG"},
      {"Mr. Smith", "7E2FAB30-9C4D-4E5F-A0B1-2C3D4E5F6071.heic", "Mr. Smith.heic"},
  };
  testing::FakeCatalog catalog;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Luminar takes an image only with its size: real pixels, and no capture date in them.
    tremoline::testing::writeBytes(files / cases[i][1], tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    testing::FakeMasterRow master;
    master.uuid = "M" + std::to_string(i);
    master.fileName = cases[i][0];
    master.masterPath = (files / cases[i][1]).string();
    catalog.masters.push_back(master);
    catalog.versions.push_back({"V" + std::to_string(i), master.uuid, std::nullopt});
  }
  for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
    const auto out = folder.path() / ("out" + std::to_string(static_cast<int>(version)));
    LuminarCatalogCreatorOptions options("Names", out.string());
    options.appVersion = version;
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLuminar(std::make_shared<testing::FakeReader>(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    std::set<std::string> names, expected;
    for (const auto& master : tests::luminarReader(*outcome.catalogPath)->masters({})) {
      ASSERT_TRUE(master->masterPath());
      EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
      names.insert(fs::path(*master->masterPath()).filename().string());
      // The fake's photos have no capture date: none is made up (1970, or the conversion's time).
      EXPECT_FALSE(master->captureDate()) << *master->masterPath();
    }
    for (const auto& c : cases) expected.insert(c[2]);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(openCatalog(*outcome.catalogPath)
                  .fetchValue<std::int64_t>("SELECT count(*) FROM images WHERE creation_date_int_64 IS NOT NULL"),
              0);
  }
}

// Two photos whose source names differ (one has no extension and gets its file's) but whose copies
// take one name on a Mac: the second copy is numbered, within the longest name a file system takes,
// and the run says so.
TEST(LuminarCopies, ACopyBesideItsNamesakeOnAMacIsRenamedAndTheRunSaysSo) {
  struct Case {
    std::string first, second, copiedFirst, renamedSecond;
  };
  const std::string longest = testing::longestNameStem();  // 255 bytes with ".jpg"
  for (const auto& [first, second, copiedFirst, renamedSecond] : std::vector<Case>{
           {"Sunset", "SUNSET.jpg", "Sunset.jpg", "SUNSET1.jpg"},
           {"Caf\xC3\xA9", "Cafe\xCC\x81.jpg", "Caf\xC3\xA9.jpg", "Cafe\xCC\x81\x31.jpg"},
           {longest, longest + ".jpg", longest + ".jpg", longest.substr(0, longest.size() - 3) + "1.jpg"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    const auto catalog = testing::namesakeMasters(folder.path(), first, second, {"IMG_0001.jpg", true});
    LuminarCatalogCreatorOptions options("Names", (folder.path() / "out").string());
    options.appVersion = LuminarAppVersion::luminarAI;
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLuminar(std::make_shared<testing::FakeReader>(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath && outcome.result);
    std::set<std::string> names;
    for (const auto& master : tests::luminarReader(*outcome.catalogPath)->masters({})) {
      ASSERT_TRUE(master->masterPath());
      EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
      names.insert(fs::path(*master->masterPath()).filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{copiedFirst, renamedSecond}));
    std::vector<std::string> renames;
    for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
      if (issue.details.find("copied as") != std::string::npos)
        renames.push_back(issue.catalogObject + ": " + issue.details);
    EXPECT_EQ(renames, (std::vector<std::string>{second + ": " + renamedCopyText(renamedSecond)}));
  }
}

// The run's error is the writer's own, with its case and message, not a bare std::exception that
// names nothing (a full disk was reported so).
TEST(LuminarExportErrors, ARefusedExportHandsOnItsOwnError) {
  tests::TemporaryFolder folder;
  LuminarCatalogCreatorOptions options("Refused", (folder.path() / "out").string());
  const auto outcome = convertIntoLuminar(std::make_shared<testing::NoVideoCountReader>(), options);
  ASSERT_TRUE(outcome.error);
  try {
    std::rethrow_exception(outcome.error);
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::inconsistentState);
    EXPECT_STRNE(error.what(), "std::exception");
  } catch (const std::exception& error) {
    ADD_FAILURE() << "handed on as " << typeid(error).name() << ": " << error.what();
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Two disks often hold a root folder of one name ("Photos" on the Mac and on the backup drive):
// each sub-folder stays below its own root, not below the first root of that name.
TEST(LuminarConversion, SubFoldersOfTwoSameNamedRootsStayBelowTheirOwnRoot) {
  tests::TemporaryFolder folder;
  const auto catalog = (folder.path() / "catalog" / "Roots.lrcat").string();
  fs::create_directories(fs::path(catalog).parent_path());
  {
    tests::LightroomFixture f(catalog);
    int n = 0;
    for (const auto& [disk, sub] : {std::pair{"mac", "2019"}, std::pair{"backup", "2020"}}) {
      const auto root = folder.path() / disk / "Photos";
      fs::create_directories(root / sub);
      tremoline::testing::writeBytes(root / sub / "IMG_0001.jpg",
                                     tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt));
      const auto rootId = f.addRootFolder(root.string() + "/", "Photos");
      f.addMaster("M" + std::to_string(++n), f.addFolder(rootId, std::string(sub) + "/"), "IMG_0001");
    }
    f.close();
  }
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminar4;
  options._copyReferencedMasterFiles = false;
  options.createReferencedFolders = true;
  const auto outcome = convertIntoLuminar(lightroomReader(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  std::map<std::string, std::string> parentOf;
  for (const auto& row : openCatalog(*outcome.catalogPath)
                             .fetchAll("SELECT dp.path_wide_ch, ap.path_wide_ch FROM reffolder_system rs JOIN "
                                       "reffolders d ON d._id_int_64 = rs.descendant_int_64 JOIN paths dp ON "
                                       "dp._id_int_64 = d.id_path_int_64 LEFT JOIN reffolders a ON a._id_int_64 = "
                                       "rs.ancestor_int_64 LEFT JOIN paths ap ON ap._id_int_64 = a.id_path_int_64"))
    parentOf[fs::path(*row.get<std::string>(0)).filename().string()] =
        fs::path(row.get<std::string>(1).value_or("")).parent_path().filename().string();
  EXPECT_EQ(parentOf["2019"], "mac") << ::testing::PrintToString(parentOf);
  EXPECT_EQ(parentOf["2020"], "backup") << ::testing::PrintToString(parentOf);
}

// A root folder at the top of a disk ("/photos") may hold a folder of its own name: that folder is
// a reference folder like any other, the one the image's folder is found under.
TEST(LuminarRefFolders, AFolderNamedAsItsTopLevelRootGetsItsOwnReferenceFolder) {
  Catalog catalog;
  // Counted on from the template's own reference folder, as the writer's generator is.
  GenericEntityGenerator generator({{"reffolders", 1}});
  const GenericEntity disk(5, "A", "/", std::string("volumes"), std::nullopt);
  const auto folder =
      LuminarDatabaseTask::getAndInsertRefFolder(catalog.db, disk, "/photos", volumeAt("/"), "photos", generator);
  ASSERT_TRUE(folder);
  EXPECT_EQ(catalog.db.fetchValue<std::string>("SELECT p.path_wide_ch FROM reffolders r JOIN paths p ON p._id_int_64 = "
                                               "r.id_path_int_64 WHERE r._id_int_64 = ?",
                                               {folder->id_local}),
            std::optional<std::string>("photos/photos"));
  std::vector<std::string> referenced;
  for (const auto& row : catalog.db.fetchAll("SELECT p.path_wide_ch FROM reffolders r JOIN paths p ON p._id_int_64 = "
                                             "r.id_path_int_64 ORDER BY 1"))
    referenced.push_back(row.get<std::string>(0).value_or(""));
  EXPECT_EQ(referenced, (std::vector<std::string>{"photos", "photos/photos"}));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Luminar keeps whole seconds: a time's fraction goes, its second stays the one the camera showed,
// also before 1970, where the seconds since then count down.
TEST(LuminarCaptureTimes, KeepTheirSecondBefore1970AndAfter2038) {
  tests::ScopedTimeZone zone("America/New_York");
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "originals";
  fs::create_directories(files);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1969-07-20T20:17:40.5", "1969-07-20T20:17:40"},
      {"1969-12-31T18:59:59.75", "1969-12-31T18:59:59"},
      {"1955-03-01T08:00:00", "1955-03-01T08:00:00"},
      {"2040-02-29T23:59:59.9", "2040-02-29T23:59:59"},
  };
  testing::FakeCatalog catalog;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto name = "IMG_" + std::to_string(i) + ".jpg";
    tremoline::testing::writeBytes(files / name, tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    testing::FakeMasterRow master;
    master.uuid = "M" + std::to_string(i);
    master.fileName = name;
    master.masterPath = (files / name).string();
    master.captureDate = recordedDateFromText(cases[i].first).value().date;
    catalog.masters.push_back(master);
    catalog.versions.push_back({"V" + std::to_string(i), master.uuid, std::nullopt});
  }
  LuminarCatalogCreatorOptions options("Times", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarAI;
  const auto outcome = convertIntoLuminar(std::make_shared<testing::FakeReader>(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  std::map<std::string, std::string> readBack;
  for (const auto& master : tests::luminarReader(*outcome.catalogPath)->masters(nullptr))
    if (master->captureDate())
      readBack[master->fileName().value_or("")] = wallClockText(*master->captureDate(), std::nullopt, false);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(readBack["IMG_" + std::to_string(i) + ".jpg"], cases[i].second) << cases[i].first;
  // The versions have no time of their own: each image shows its master's, whose fraction goes.
  ASSERT_TRUE(outcome.result);
  std::set<std::string> named;
  for (const auto& row : outcome.result->issueRows())
    if (row.subCategory.which == CatalogCreatorIssueSubCategory::Case::lossInDestination &&
        row.details.find("fractions of a second") != std::string::npos)
      named.insert(row.catalogObject);
  EXPECT_EQ(named, (std::set<std::string>{"IMG_0.jpg", "IMG_1.jpg", "IMG_3.jpg"}))
      << outcome.result->csvData().value_or("");
}

}  // namespace
}  // namespace tremoline::kit
