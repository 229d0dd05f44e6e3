// The Capture One writer's template, creator and tasks on their own: what each generation's empty
// catalog holds, how a failed preparation or task leaves nothing behind, and the texts the tasks
// store (version names, colour balance, keyword names, path locations, session names).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "kit/adjustments/captured_log.h"
#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_records.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/captureone/tasks/captureone_tasks.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "support/file_text.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using namespace captureone_tasks;

// The broken rules of a written catalog, one per line; empty when it is sound.
std::string violations(const fs::path& database, const fs::path& emptyCatalog = {}) {
  std::string text;
  for (const auto& line : tremoline::testing::captureOneInvariantViolations(database, emptyCatalog))
    text += line + "\n";
  return text;
}

fs::path buildTemplate(CaptureOneLibraryVersion version, const fs::path& folder, const std::string& name = "Empty") {
  const auto package = folder / (name + ".cocatalog");
  fs::create_directories(package);
  const auto database = package / (name + ".cocatalogdb");
  CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(version), database);
  return database;
}

TEST(CaptureOneTemplate, EachGenerationBuildsAnEmptyCatalogTheReaderReads) {
  tests::TemporaryFolder folder;
  const std::pair<CaptureOneLibraryVersion, std::int64_t> generations[] = {{CaptureOneLibraryVersion::v20, 1310},
                                                                           {CaptureOneLibraryVersion::v21, 1500},
                                                                           {CaptureOneLibraryVersion::v23, 1600}};
  for (const auto& [version, dbVersion] : generations) {
    SCOPED_TRACE(std::string(name(version)));
    const auto database = buildTemplate(version, folder.path() / std::string(name(version)));
    EXPECT_EQ(violations(database), "");
    {
      core::db::Database db(database.string());
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZVERSION FROM ZVERSIONINFO"), dbVersion);
      // Recent Imports is the first group; the internal images mark where user collections begin.
      EXPECT_EQ(
          db.fetchValue<std::string>("SELECT ZNAME FROM ZCOLLECTION WHERE Z_ENT = 8 ORDER BY ZCOLLECTIONINDEX LIMIT 1"),
          "Recent Imports");
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = 'Recent Captures'"), 4);
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE Z_ENT IN (11, 39)"), 2);
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZDOCUMENTTYPE FROM ZDOCUMENTCONTENT WHERE Z_PK = 1"), 1);
    }
    auto reader = CaptureOneCatalogHelper::make(database.parent_path().string(), {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    EXPECT_TRUE(reader->masters(nullptr).empty());
    EXPECT_TRUE(reader->albumIds().empty());
    // An existing catalog is never built over.
    const auto size = fs::file_size(database);
    EXPECT_THROW(CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(version), database),
                 std::exception);
    EXPECT_EQ(fs::file_size(database), size);
  }
}

// Each keyed table's keys go on from its largest; a table this generation lacks is said so and has none.
TEST(CaptureOneCreator, KeysGoOnFromEachTablesLargestAndAMissingTableIsSaidSo) {
  auto db = core::db::Database::inMemory();
  db.execute("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY)");
  db.execute("INSERT INTO ZIMAGE (Z_PK) VALUES (4), (9)");
  db.execute("CREATE TABLE ZCAPTUREPILOT (Z_PK INTEGER PRIMARY KEY)");
  ::tremoline::testing::CapturedKitLog log;
  const auto counts = CaptureOneCatalogCreator::lastLocalIds(db);
  EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"ZIMAGE", 9}}));
  EXPECT_TRUE(log.has(platform::LogLevel::info,
                      "DB table ZPROCESSHISTORY does not exist in this version of the CaptureOne database."))
      << log.all();
  EXPECT_FALSE(log.has(platform::LogLevel::info, "DB table ZCAPTUREPILOT does not exist")) << log.all();
  EXPECT_FALSE(log.has(platform::LogLevel::info, "DB table ZIMAGE does not exist")) << log.all();
}

TEST(CaptureOneOptions, AStoredVersionTextNamesAVersionOnlyWhenItIsOne) {
  const std::pair<const char*, CaptureOneLibraryVersion> cases[] = {
      {"v21", CaptureOneLibraryVersion::v21},
      {"V21", CaptureOneLibraryVersion::v21},
      {"v20", CaptureOneLibraryVersion::v20},
      {"v23", CaptureOneLibraryVersion::v23},
      // Neither a fragment nor a pattern names a version.
      {"1", CaptureOneLibraryVersion::v23},
      {"0", CaptureOneLibraryVersion::v23},
      {"v2[01]", CaptureOneLibraryVersion::v23},
      {"(", CaptureOneLibraryVersion::v23},
      {"", CaptureOneLibraryVersion::v23},
      {"v20 ", CaptureOneLibraryVersion::v23},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(captureOneLibraryVersion(text), expected) << text;
  EXPECT_FALSE(captureOneLibraryVersionFromRawValue(3));
  EXPECT_DOUBLE_EQ(progressStep(CaptureOneCreatorProgressSteps::videos).overallProgress(0.5), 0.375);
}

TEST(CaptureOneTexts, ColourBalanceCurvesAndKeywordNames) {
  EXPECT_FALSE(captureOneColorBalanceString(120, 0, 40));
  EXPECT_FALSE(captureOneColorBalanceString(120, -5, 40));
  EXPECT_EQ(captureOneColorBalanceString(0, 100, 0), "0.999000;0.699000;0.699000");
  EXPECT_EQ(captureOneColorBalanceString(30, 100, 50), "1.153000;0.980000;0.807000");
  EXPECT_EQ(captureOneColorBalanceString(360, 10, 0), "0.999000;0.969000;0.969000");
  // The test main runs in a locale with a decimal comma: stored texts never follow it.
  const Curve curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0.25098, 0.2196),
                    std::make_shared<DGControlPoint>(1, 1)};
  EXPECT_EQ(asCaptureOneString(curve), "0.000,0.000;0.251,0.220;1.000,1.000");
  EXPECT_EQ(keywordRowName("A,B<C>"),
            "A-B\xE2\x89\xA4"
            "C\xE2\x89\xA5");
}

TEST(CaptureOneTexts, AKeywordTextNamesEveryAncestorOnceInOrderAndReadsBackAsItsPaths) {
  struct Case {
    std::vector<std::string> paths;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"Animals"}, "Animals||0"},
      {{"Animals|Dogs", "Animals|Cats"}, "Animals||0,Animals|Dogs||1,Animals|Cats||2"},
      // Empty levels are no keywords; a path given twice or as another's ancestor adds nothing.
      {{"|Places||Paris|", "Places", "Places|Paris"}, "Places||0,Places|Paris||1"},
      {{"\xE6\x9D\xB1\xE4\xBA\xAC|\xE6\xB8\x8B\xE8\xB0\xB7"},
       "\xE6\x9D\xB1\xE4\xBA\xAC||0,\xE6\x9D\xB1\xE4\xBA\xAC|\xE6\xB8\x8B\xE8\xB0\xB7||1"},
  };
  for (const auto& c : cases) EXPECT_EQ(keywordEntriesText(c.paths), c.text) << ::testing::PrintToString(c.paths);

  // A photo with many keywords: each once, numbered in order, and the text reads back as them all.
  std::vector<std::string> many, expected;
  for (int i = 0; i < 300; ++i) many.push_back("Stock|Set " + std::to_string(i % 150) + "|Item " + std::to_string(i));
  const auto text = keywordEntriesText(many);
  std::set<std::string> distinct;
  for (const auto& path : keywordTextPaths(text)) EXPECT_TRUE(distinct.insert(path).second) << path;
  EXPECT_EQ(distinct.size(), 1U + 150U + 300U);
  EXPECT_NE(text.find("Stock|Set 149|Item 299||450"), std::string::npos);
  EXPECT_EQ(text.rfind("Stock||0", 0), 0U);
}

// Collects the severe lines written on the kit's logger while it lives.
struct SevereLines {
  SevereLines() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::verbose,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     if (level == platform::LogLevel::severe) lines.push_back(line);
                                   });
  }
  ~SevereLines() { logger->removeAllDestinations(); }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::string> lines;
};

TEST(CaptureOneTexts, CurvesKeepOnePointPerXWithinTheUnitScale) {
  const double nan = std::nan("");
  struct Case {
    std::vector<std::pair<double, double>> points;
    std::string text;
    bool fallsBack;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 1}}, "0.000,0.000;1.000,1.000", false},
      {{{0, 0}, {0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}}, "0.000,0.000;0.500,0.200;1.000,1.000", false},
      // A second point on the black edge stays: Capture One takes it as a lifted black.
      {{{0, 0}, {0, 0.3}, {1, 1}}, "0.000,0.000;0.000,0.300;1.000,1.000", false},
      // Each point is compared with the one before it in the input, not with the last one kept.
      {{{0.2, 0.2}, {0.5, 0.4}, {0.5, 0.6}, {0.5, 0.6}, {1, 1}}, "0.200,0.200;0.500,0.400;1.000,1.000", false},
      {{{0, 0}, {1.005, 1}}, "0.000,0.000;1.005,1.000", false},
      {{{-0.0001, 0.25}, {1, 1}}, "-0.000,0.250;1.000,1.000", false},
      {{{0, 0}, {nan, 0.5}, {1, 1}}, "0.000,0.000;1.000,1.000", false},
      // A curve on the 0..255 scale of another application keeps only its black point.
      {{{0, 0}, {128, 128}, {255, 255}}, "0.000,0.000;1.000,1.000", true},
      {{{0, 0}, {1.006, 1}}, "0.000,0.000;1.000,1.000", true},
      {{{0.5, 0.5}, {0.5, 0.5}}, "0.000,0.000;1.000,1.000", true},
      {{}, "0.000,0.000;1.000,1.000", true},
  };
  for (const auto& c : cases) {
    Curve curve;
    for (const auto& [x, y] : c.points) curve.push_back(std::make_shared<DGControlPoint>(x, y));
    SevereLines severe;
    EXPECT_EQ(asCaptureOneString(curve), c.text) << c.text;
    EXPECT_EQ(severe.lines.size(), c.fallsBack ? 1u : 0u) << c.text;
  }
  SevereLines severe;
  asCaptureOneString(Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(128, 128)});
  ASSERT_EQ(severe.lines.size(), 1u);
  EXPECT_NE(severe.lines[0].find("The C1 optimization of Curve:[ControlPoint[x=0.000,y=0.000], "
                                 "ControlPoint[x=128.000,y=128.000]] resulted in 1 point only:0.000,0.000. "
                                 "Replaced by default."),
            std::string::npos)
      << severe.lines[0];
}

TEST(CaptureOneKeywordTask, TheTreeIsANestedSetInPreorder) {
  const auto make = [](const char* name) {
    return CatalogKeywordTreeNode::make(
        CatalogKeyword(1, name, std::string(name), std::nullopt, std::nullopt, true, CatalogKeywordType::none));
  };
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto a = make("A");
  a->addChild(make("A1"));
  auto a2 = make("A2");
  a2->addChild(make("A21"));
  a->addChild(a2);
  root->addChild(a);
  root->addChild(make("B|C"));
  const auto nodes = CaptureOneKeywordCreationTask::flattenKeywordTree(*root);
  ASSERT_EQ(nodes.size(), 5u);
  const std::tuple<const char*, std::int64_t, std::int64_t, std::int64_t, std::int64_t> expected[] = {
      {"A", 1, 0, 1, 8}, {"A1", 2, 1, 2, 3}, {"A2", 3, 1, 4, 7}, {"A21", 4, 3, 5, 6}, {"B C", 5, 0, 9, 10}};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& [value, id, parent, left, right] = expected[i];
    EXPECT_EQ(nodes[i].value, value);
    EXPECT_EQ(nodes[i].localId, id);
    EXPECT_EQ(nodes[i].parentLocalId, parent);
    EXPECT_EQ(nodes[i].left, left) << value;
    EXPECT_EQ(nodes[i].right, right) << value;
  }
  EXPECT_TRUE(CaptureOneKeywordCreationTask::flattenKeywordTree(*CatalogKeywordTreeNode::syntheticRoot()).empty());
}

TEST(CaptureOnePathLocations, TheMountPointIsInMacFormAndThePathIsBelowIt) {
  const auto startup = pathLocationParts("/Users/photographer/Pictures");
  ASSERT_TRUE(startup);
  EXPECT_EQ(startup->macRoot, "/");
  EXPECT_EQ(startup->volume, "/");
  EXPECT_EQ(startup->relativePath, "Users/photographer/Pictures");
  // A disk of another machine keeps its recorded root.
  const auto offline = pathLocationParts("/Volumes/Offline Disk 7f3a/2020/June");
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->macRoot, "/Volumes/Offline Disk 7f3a");
  EXPECT_EQ(offline->volume, "Offline Disk 7f3a");
  EXPECT_EQ(offline->relativePath, "/2020/June");
  EXPECT_FALSE(pathLocationParts("relative/folder"));
  EXPECT_EQ(CaptureOneEntityKey::folderCollection("/private/tmp/x").entityKey(), "/tmp/x_FolderCollection");
  EXPECT_EQ(CaptureOneEntityKey::folderCollection("/private/var/x").entityKey(), "/private/var/x_FolderCollection");
}

TEST(CaptureOneCreator, AFailedPreparationRemovesWhatItMade) {
  tests::TemporaryFolder folder;
  const auto out = folder.path() / "out";
  fs::create_directories(out);
  // Something of the user's where the masters would go.
  std::ofstream(out / "Masters") << "mine";
  CaptureOneCatalogCreatorOptions options("New", CaptureOneLibraryVersion::v23, out.string());
  auto creator = CaptureOneCatalogCreator::make(&options);
  EXPECT_THROW(creator->prepare(), CatalogCreatorError);
  EXPECT_FALSE(fs::exists(out / "New"));
  EXPECT_FALSE(fs::exists(out / "Videos"));
  EXPECT_TRUE(fs::exists(out / "Masters"));
  EXPECT_FALSE(creator->isPrepared());
  // Once the way is clear the same creator prepares.
  fs::remove(out / "Masters");
  creator->prepare();
  // Until the run is over the package has its working name.
  EXPECT_TRUE(fs::exists(out / "New" / "New.cocatalog.partial" / "New.cocatalogdb"));
  EXPECT_FALSE(fs::exists(out / "New" / "New.cocatalog"));
  creator->publishCatalog();
  EXPECT_TRUE(fs::exists(out / "New" / "New.cocatalog" / "New.cocatalogdb"));
  EXPECT_EQ(*creator->databaseURL(), (out / "New" / "New.cocatalog" / "New.cocatalogdb").string());
  EXPECT_FALSE(CaptureOneCatalogCreator::make(nullptr));
}

// Each refused preparation logs its own line and describes itself in the string table's words.
TEST(CaptureOneCreator, RefusedPreparationsLogAndDescribeThemselves) {
  struct Case {
    const char* name;
    std::function<CaptureOneCatalogCreatorOptions(const fs::path& out)> arrange;
    std::string logged;  // empty: the refusal logs nothing of its own
    std::string description;
  };
  const auto newIn = [](const fs::path& out) {
    return CaptureOneCatalogCreatorOptions("New", CaptureOneLibraryVersion::v23, out.string());
  };
  const Case cases[] = {
      {"given template that is not there",
       [&](const fs::path& out) {
         auto options = newIn(out);
         options.databaseTemplateUrl = (out / "absent").string();
         return options;
       },
       "", "An important file could not be located on disk (COCatalogBase"},
      {"given template folder without its database",
       [&](const fs::path& out) {
         fs::create_directories(out / "Template.cocatalog");
         auto options = newIn(out);
         options.databaseTemplateUrl = (out / "Template.cocatalog").string();
         return options;
       },
       "Copying the template database(s) failed because of error: ",
       "Copying the empty catalog templates into the destination folder failed because of an error: "},
      {"output folder that is a file",
       [&](const fs::path& out) {
         std::ofstream(out / "plain") << "x";
         return newIn(out / "plain");
       },
       ". The directory should not exist", "The destination directory could not be created because of an error: "},
      {"catalog already there",
       [&](const fs::path& out) {
         fs::create_directories(out / "New" / "New.cocatalog");
         return newIn(out);
       },
       "Copying the template database(s) failed because of error: ",
       "Copying the empty catalog templates into the destination folder failed because of an error: "},
      {"masters folder already there",
       [&](const fs::path& out) {
         auto options = newIn(out);
         fs::create_directories(out / options.MASTER_FOLDER_NAME);
         return options;
       },
       "The master destination should be empty",
       "An error was encountered when creating the destination as the folder for masters is not empty"},
      {"videos folder already there",
       [&](const fs::path& out) {
         auto options = newIn(out);
         fs::create_directories(out / options.VIDEO_FOLDER_NAME);
         return options;
       },
       "The video destination should be empty",
       "An error was encountered when creating the destination as the folder for videos is not empty"},
      {"previews folder already there while previews are imported",
       [&](const fs::path& out) {
         auto options = newIn(out);
         options._previewImportType = PreviewImportType::Always;
         fs::create_directories(out / options.PREVIEW_FOLDER_NAME);
         return options;
       },
       "The previews destination should be empty",
       "An error was encountered when creating the destination as the folder for previews is not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    const auto options = c.arrange(folder.path());
    auto creator = CaptureOneCatalogCreator::make(&options);
    ::tremoline::testing::CapturedKitLog log;
    try {
      creator->prepare();
      ADD_FAILURE() << "the preparation must be refused";
    } catch (const CatalogCreatorError& error) {
      EXPECT_NE(error.localizedDescription().find(c.description), std::string::npos) << error.localizedDescription();
    }
    EXPECT_FALSE(creator->isPrepared());
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.has(platform::LogLevel::error, c.logged)) << log.all();
    }
  }
}

// A prepared creator over the Lightroom fixture, to run tasks one at a time.
struct TaskHarness {
  tests::TemporaryFolder folder;
  std::shared_ptr<LightroomCatalogHelper> reader;
  std::shared_ptr<CaptureOneCatalogCreator> creator;
  std::unique_ptr<ConversionCoordinator> coordinator;
  std::unique_ptr<CaptureOneTaskContext> context;

  explicit TaskHarness(CaptureOneLibraryVersion version) {
    const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
    reader =
        LightroomCatalogHelper::make(source, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                 CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    reader->load(CatalogLoadingHint::standard);
    CaptureOneCatalogCreatorOptions options("Tasks", version, (folder.path() / "out").string());
    creator = CaptureOneCatalogCreator::make(&options);
    creator->prepare();
    coordinator = std::make_unique<ConversionCoordinator>(reader, creator);
    context = std::make_unique<CaptureOneTaskContext>(CatalogType::lightroom(), version, creator->entityGenerator(),
                                                      creator->catalogURL().value_or(""), true, false, options);
  }
  std::unique_ptr<TaskResult> run(SQLiteDatabaseCoordinatorTask& task) {
    std::unique_ptr<TaskResult> result;
    creator->openDatabases().main->write(
        [&](core::db::Database& db) { result = task.run(db, *context, *coordinator); });
    return result;
  }
  std::int64_t count(const std::string& table) {
    std::int64_t n = 0;
    creator->openDatabases().main->read(
        [&](core::db::Database& db) { n = db.fetchValue<std::int64_t>("SELECT count(*) FROM " + table).value_or(0); });
    return n;
  }
  void execute(const std::string& sql) {
    creator->openDatabases().main->write([&](core::db::Database& db) { db.execute(sql); });
  }
  /// The run's last task: the entity maxima follow the keys written.
  std::string finishedViolations() {
    CaptureOneEntityMaximaTask maxima;
    EXPECT_TRUE(run(maxima)->success());
    return violations(*creator->databaseURL());
  }
  // The first master with a version of its own (the JPEG of a RAW+JPEG pair has none).
  MasterDefinitionPtr master() {
    for (const auto& candidate : reader->masters(nullptr))
      if (const auto versions = reader->versions(*candidate); versions && !versions->empty()) return candidate;
    return nullptr;
  }
  VersionDefinitionPtr versionOf(const MasterDefinition& master) { return reader->versions(master)->front(); }
};

TEST(CaptureOneMasterTask, AVariantThatCannotBeWrittenTakesTheWholeMasterBack) {
  TaskHarness h(CaptureOneLibraryVersion::v23);
  const auto master = h.master();
  const auto version = h.versionOf(*master);
  // The key the variant would get is taken already.
  const auto taken = h.creator->entityGenerator()->counts()["ZVARIANT"] + 1;
  h.execute("INSERT INTO ZVARIANT (Z_ENT, Z_PK) VALUES (15, " + std::to_string(taken) + ")");
  const auto tables = {"ZIMAGE",        "ZPATHLOCATION",    "ZCOLLECTION",
                       "ZVARIANTLAYER", "ZVARIANTMETADATA", "ZIMAGEINCOLLECTION"};
  std::map<std::string, std::int64_t> before;
  for (const auto* table : tables) before[table] = h.count(table);
  CaptureOneMasterCreationTask task(master, version, AdjustmentConversionQuality::exact, nullptr,
                                    fs::path(*master->masterPath()).parent_path().string(),
                                    fs::path(*master->masterPath()).filename().string(), false, false);
  const auto result = h.run(task);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failedTaskName(), "CaptureOneMasterCreationTask");
  EXPECT_EQ(result->failureReason(), "Database error [Failed to rollback after an error]");
  for (const auto* table : tables) EXPECT_EQ(h.count(table), before[table]) << table;
  // Nothing of the run stays in the keys either: the next run writes the master afresh.
  EXPECT_FALSE(h.context->imageKeys.find(master->uuid()));
  EXPECT_FALSE(h.context->variantKeys.find(version->uuid()));
  h.execute("DELETE FROM ZVARIANT WHERE Z_PK = " + std::to_string(taken));
  const auto again = h.run(task);
  EXPECT_TRUE(again->success());
  EXPECT_EQ(h.count("ZIMAGE"), before["ZIMAGE"] + 1);
  // Before the run's last task the entity maxima lag behind the keys, and the checker says so.
  EXPECT_NE(violations(*h.creator->databaseURL()).find("ZMAX of entity 12"), std::string::npos);
  EXPECT_EQ(h.finishedViolations(), "");
}

// A variant is tagged with the writer's quality keyword of a lossy or an approximate conversion; a
// conversion of no known quality, an exact one and the source's own edits get neither.
TEST(CaptureOneMasterTask, OnlyALossyOrApproximateConversionIsTaggedWithItsQuality) {
  using Q = AdjustmentConversionQuality;
  struct Case {
    Q quality;
    bool lossy;
    bool approximate;
  };
  for (const auto& c :
       {Case{Q::withLosses, true, false}, Case{Q::approximate, false, true}, Case{Q::unknown, false, false},
        Case{Q::exact, false, false}, Case{Q::original, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "quality " << static_cast<int>(c.quality));
    TaskHarness h(CaptureOneLibraryVersion::v23);
    const auto keyword = [](const std::string& uuid, const std::string& name) {
      return CatalogKeywordTreeNode::make(
          CatalogKeyword(-1, uuid, name, std::nullopt, std::nullopt, true, CatalogKeywordType::none));
    };
    auto root = CatalogKeywordTreeNode::syntheticRoot();
    auto quality = keyword(CaptureOneSpecialKeywords::uuidOfConversionQualityKeyword(), "Quality");
    quality->addChild(keyword(CaptureOneSpecialKeywords::uuidOfApproximateQualityKeyword(), "Approximate"));
    quality->addChild(keyword(CaptureOneSpecialKeywords::uuidOfLossyQualityKeyword(), "Lossy"));
    root->addChild(quality);
    CaptureOneKeywordCreationTask keywords(root);
    ASSERT_TRUE(h.run(keywords)->success());
    const auto master = h.master();
    const auto version = h.versionOf(*master);
    CaptureOneMasterCreationTask task(master, version, c.quality, nullptr,
                                      fs::path(*master->masterPath()).parent_path().string(),
                                      fs::path(*master->masterPath()).filename().string(), false, false);
    ASSERT_TRUE(h.run(task)->success());
    std::string text;
    h.creator->openDatabases().main->read([&](core::db::Database& db) {
      db.forEachRow("SELECT ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA", {},
                    [&](const core::db::Row& row) { text += row.get<std::string>(0).value_or("") + "\n"; });
    });
    EXPECT_EQ(text.find("Lossy") != std::string::npos, c.lossy) << text;
    EXPECT_EQ(text.find("Approximate") != std::string::npos, c.approximate) << text;
    // Capture One exports every keyword the writer writes.
    EXPECT_EQ(h.count("ZKEYWORD WHERE ZISEXPORTABLE IS NOT 1"), 0);
    EXPECT_EQ(h.count("ZKEYWORD WHERE ZISEXPORTABLE = 1"), 3);
  }
}

// Master tasks run by the runner, without savepoints: a failed one leaves none of its rows and the
// others are written; should its failure have changed more than its own rows (a trigger here), or
// SQLite have ended the transaction itself, the write it was in is lost whole, each of its tasks an
// issue saying why, and the tasks after it run in a new one.
TEST(CaptureOneMasterTask, InTheRunnerAFailedMasterIsDeletedAgainOrEndsItsWrite) {
  struct Case {
    const char* name;
    const char* trigger;
    std::vector<std::string> images;
    std::int64_t masters;
    // What the task-failure issues say, and how many say it.
    std::map<std::string, std::size_t> reasons;
    // The second master fails on its variant's key, taken already (else on the trigger alone).
    bool keyTaken = true;
  };
  const std::vector<Case> cases = {
      {"only inserts", "", {"a.jpg", "c.jpg"}, 2, {{"Failed to rollback after an error", 1}}},
      {"a trigger changes another row",
       "CREATE TRIGGER touch AFTER INSERT ON ZIMAGE WHEN NEW.ZIMAGEFILENAME = 'b.jpg' "
       "BEGIN UPDATE ZCOLLECTION SET ZNAME = ZNAME WHERE Z_PK = 1; END",
       {"c.jpg"},
       1,
       {{"could not be deleted again", 1}, {"rolled back by an error of its own", 1}}},
      {"the transaction ends",
       "CREATE TRIGGER stop AFTER INSERT ON ZIMAGE WHEN NEW.ZIMAGEFILENAME = 'b.jpg' "
       "BEGIN SELECT RAISE(ROLLBACK, 'stopped'); END",
       {"c.jpg"},
       1,
       {{"rolled back by an error of its own", 2}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskHarness h(CaptureOneLibraryVersion::v23);
    std::vector<MasterDefinitionPtr> masters;
    for (const auto& m : h.reader->masters(nullptr)) {
      if (const auto versions = h.reader->versions(*m); versions && !versions->empty()) masters.push_back(m);
    }
    ASSERT_GE(masters.size(), 3u);
    if (*c.trigger) h.execute(c.trigger);
    // The second master's variant gets the key after the first's.
    const auto taken = h.creator->entityGenerator()->counts()["ZVARIANT"] + 2;
    if (c.keyTaken) h.execute("INSERT INTO ZVARIANT (Z_ENT, Z_PK) VALUES (15, " + std::to_string(taken) + ")");
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      h.coordinator->addTask(std::make_shared<CaptureOneMasterCreationTask>(
                                 masters[i], h.versionOf(*masters[i]), AdjustmentConversionQuality::exact, nullptr,
                                 fs::path(*masters[i]->masterPath()).parent_path().string(), names[i], false, false),
                             CoordinatorTaskType::coreTask);
    }
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    h.coordinator->runAllTasks(*h.creator, *h.context, nullptr, result);
    EXPECT_EQ(result.masterCount().actual, c.masters);
    const auto issues =
        result.issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed());
    EXPECT_EQ(issues.size(), 3 - c.images.size());
    for (const auto& expected : c.reasons) {
      const auto& reason = expected.first;
      EXPECT_EQ(std::count_if(issues.begin(), issues.end(),
                              [&](const auto& issue) { return issue.description.find(reason) != std::string::npos; }),
                static_cast<std::ptrdiff_t>(expected.second))
          << reason;
    }
    h.creator->openDatabases().main->read([&](core::db::Database& db) {
      std::vector<std::string> images;
      for (const auto& row : db.fetchAll("SELECT ZIMAGEFILENAME FROM ZIMAGE ORDER BY Z_PK"))
        images.push_back(row.require<std::string>(0));
      EXPECT_EQ(images, c.images);
      // No variant, layer or membership of a master that is not there.
      for (const char* orphans :
           {"SELECT count(*) FROM ZVARIANT WHERE ZIMAGE IS NOT NULL AND ZIMAGE NOT IN (SELECT Z_PK FROM ZIMAGE)",
            "SELECT count(*) FROM ZVARIANTLAYER WHERE ZVARIANT NOT IN (SELECT Z_PK FROM ZVARIANT)",
            "SELECT count(*) FROM ZVARIANTMETADATA WHERE ZLAYER NOT IN (SELECT Z_PK FROM ZVARIANTLAYER)",
            "SELECT count(*) FROM ZIMAGEINCOLLECTION WHERE ZIMAGE NOT IN (SELECT Z_PK FROM ZIMAGE)"})
        EXPECT_EQ(db.fetchValue<std::int64_t>(orphans), 0) << orphans;
    });
    h.execute("DELETE FROM ZVARIANT WHERE Z_PK = " + std::to_string(taken));
    // A lost write takes rows whose keys the generator still holds (its folders, which a later
    // master names as parents): only a run without one ends whole.
    if (c.masters == 2) {
      EXPECT_EQ(h.finishedViolations(), "");
    }
  }
}

// While the catalog is written its own indexes are set aside: the removal of a copy that never
// arrived still finds each of the rows it deletes by an index, not by reading a whole table once
// per copy (at 100,000 images a third missing would read hundreds of millions of rows).
TEST(CaptureOneUnarrivedCopy, ItsRemovalFindsTheRowsItDeletesByAnIndexWhileTheCatalogIsWritten) {
  TaskHarness h(CaptureOneLibraryVersion::v23);
  const auto master = h.master();
  const auto images = h.count("ZIMAGE");
  CaptureOneMasterCreationTask write(master, h.versionOf(*master), AdjustmentConversionQuality::exact, nullptr,
                                     fs::path(*master->masterPath()).parent_path().string(), "a.jpg", false, false);
  ASSERT_TRUE(h.run(write)->success());
  ASSERT_EQ(h.count("ZIMAGE"), images + 1);
  CaptureOneUnarrivedCopyRemovalTask removal(master->uuid(), (h.folder.path() / "never" / "a.jpg").string(), false);
  ASSERT_TRUE(h.run(removal)->success());
  EXPECT_EQ(h.count("ZIMAGE"), images);
  h.creator->openDatabases().main->read([&](core::db::Database& db) {
    // The columns the removal deletes by: every one naming a variant or an image, a layer's
    // metadata by its layer, a stack's links by their stack and a stack by its pick.
    std::vector<std::pair<std::string, std::string>> columns{
        {"ZVARIANTMETADATA", "ZLAYER"}, {"ZSTACKIMAGELINK", "ZSTACK"}, {"ZSTACK", "ZPICKEDIMAGE"}};
    for (const auto& row : db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      const auto table = row.require<std::string>(0);
      for (const char* column : {"ZVARIANT", "ZIMAGE"})
        if (table != column && db.hasColumn(table, column)) columns.emplace_back(table, column);
    }
    ASSERT_GT(columns.size(), 6u);
    for (const auto& [table, column] : columns) {
      std::string plan;
      for (const auto& step :
           db.fetchAll("EXPLAIN QUERY PLAN DELETE FROM \"" + table + "\" WHERE \"" + column + "\" = 1"))
        plan += step.require<std::string>("detail") + ";";
      EXPECT_EQ(plan.find("SCAN"), std::string::npos) << table << "." << column << ": " << plan;
    }
  });
  EXPECT_EQ(h.finishedViolations(), "");
}

TEST(CaptureOneMasterTask, ImageRowsNameTheFileOnDiskAndVariantsCountBy127) {
  TaskHarness h(CaptureOneLibraryVersion::v21);
  const auto master = h.master();
  const auto versions = *h.reader->versions(*master);
  const std::string folder = fs::path(*master->masterPath()).parent_path().string();
  CaptureOneMasterCreationTask task(master, versions.front(), AdjustmentConversionQuality::exact, nullptr, folder,
                                    "on disk.jpg", false, false);
  ASSERT_TRUE(h.run(task)->success());
  CaptureOneVersionCreationTask second(master, versions.front(), AdjustmentConversionQuality::exact, nullptr, false);
  // The same version again is found, not written twice.
  ASSERT_TRUE(h.run(second)->success());
  h.creator->openDatabases().main->read([&](core::db::Database& db) {
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZIMAGEFILENAME FROM ZIMAGE"), "on disk.jpg");
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZDISPLAYNAME FROM ZIMAGE"), "on disk");
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT"), 1);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZINDEX FROM ZVARIANT"), 127);
    // The path location and the folder's collection, with a row for every folder above it.
    const auto parts = pathLocationParts(folder);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZRELATIVEPATH FROM ZPATHLOCATION ORDER BY Z_PK DESC LIMIT 1"),
              parts->relativePath);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE Z_ENT = 36 AND ZPARENT = 1"), 1);
  });
  EXPECT_EQ(h.finishedViolations(), "");
}

TEST(CaptureOneMasterTask, AMasterOnADiskThatIsNotHereKeepsItsRecordedRoot) {
  TaskHarness h(CaptureOneLibraryVersion::v23);
  const auto master = h.master();
  CaptureOneMasterCreationTask task(master, h.versionOf(*master), AdjustmentConversionQuality::exact, nullptr,
                                    "/Volumes/Offline Disk 9z/Trips/Lisboa", "a.jpg", false, false);
  ASSERT_TRUE(h.run(task)->success());
  h.creator->openDatabases().main->read([&](core::db::Database& db) {
    const auto row = db.fetchOne("SELECT ZMACROOT, ZRELATIVEPATH, ZVOLUME FROM ZPATHLOCATION ORDER BY Z_PK DESC");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get<std::string>("ZMACROOT"), "/Volumes/Offline Disk 9z");
    EXPECT_EQ(row->get<std::string>("ZRELATIVEPATH"), "/Trips/Lisboa");
    EXPECT_EQ(row->get<std::string>("ZVOLUME"), "Offline Disk 9z");
    // "/Volumes" itself is no folder of the catalog: the disk's own folder is the top one.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE Z_ENT = 36"), 3);
  });
  EXPECT_EQ(h.finishedViolations(), "");
}

// Each insert the master task makes, refused by the database: the task fails, and its error line
// names the row it could not write and the database's reason.
TEST(CaptureOneMasterTask, ARefusedInsertIsLoggedWithTheRowItWasFor) {
  struct Case {
    CaptureOneLibraryVersion version;
    const char* table;
    const char* line;
  };
  const Case cases[] = {
      {CaptureOneLibraryVersion::v23, "ZIMAGE",
       "Failed to write Image info in CaptureOne->doExport->getAndInsertImage because of error "},
      {CaptureOneLibraryVersion::v23, "ZIMAGEINCOLLECTION", " info in CaptureOne->doExport->getAndInsertCollection"},
      {CaptureOneLibraryVersion::v23, "ZVARIANTMETADATA",
       "Failed to write variantMetadata in CaptureOne->doExport->getAndInsertImage because of error "},
      {CaptureOneLibraryVersion::v23, "ZVARIANTLAYER",
       "Failed to write variantLayer info in CaptureOne->doExport->getAndInsertImage because of error "},
      {CaptureOneLibraryVersion::v21, "ZVARIANT",
       "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because of error "},
      {CaptureOneLibraryVersion::v20, "ZSTACK",
       " to the collection (ZSTACK) info in CaptureOne->doExport->getAndInsertCollection because of error "},
      {CaptureOneLibraryVersion::v20, "ZSTACKIMAGELINK",
       " to the collection (ZSTACKIMAGELINK) info in CaptureOne->doExport->getAndInsertCollection because of "
       "error "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    TaskHarness h(c.version);
    h.execute(std::string("CREATE TRIGGER refused BEFORE INSERT ON ") + c.table +
              " BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    const auto master = h.master();
    CaptureOneMasterCreationTask task(master, h.versionOf(*master), AdjustmentConversionQuality::exact, nullptr,
                                      fs::path(*master->masterPath()).parent_path().string(), "a.jpg", false, false);
    CapturedLog log;
    const auto result = h.run(task);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success());
    const bool logged = std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
      return line.find(c.line) != std::string::npos && line.find("refused here") != std::string::npos;
    });
    EXPECT_TRUE(logged) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(h.count("ZIMAGE"), 0);
  }
}

// An album whose members cannot all be linked: each member that is missing or refused is logged in
// the writer's words, and a refused link fails the collection's task.
TEST(CaptureOneCollectionTask, MembersThatCannotBeLinkedAreLoggedInTheWritersWords) {
  struct Case {
    const char* name;
    bool writeMasters;
    const char* refusedTable;  // none: every insert goes in
    std::vector<std::string> lines;
    bool succeeds;
  };
  const Case cases[] = {
      {"members whose photos were not written",
       false,
       nullptr,
       {"Failed to lookup the C1 master for version UUID: "},
       true},
      {"a refused link of a member",
       true,
       "ZIMAGEINCOLLECTION",
       {"Failed to link master ", "' in CaptureOne->doExport->CaptureOneCollectionCreationTask because of an error"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskHarness h(CaptureOneLibraryVersion::v23);
    AlbumDefinitionPtr album;
    for (const auto& candidate : h.reader->albums()) {
      if (!candidate->orderedVersionsUuids().empty()) {
        album = candidate;
        break;
      }
    }
    ASSERT_TRUE(album);
    if (c.writeMasters) {
      for (const auto& uuid : album->orderedVersionsUuids()) {
        const auto version = h.reader->version(uuid);
        if (!version) continue;
        const auto master = h.reader->master(version->masterUuid());
        if (!master || !master->masterPath()) continue;
        CaptureOneMasterCreationTask write(master, version, AdjustmentConversionQuality::exact, nullptr,
                                           fs::path(*master->masterPath()).parent_path().string(),
                                           fs::path(*master->masterPath()).filename().string(), false, false);
        ASSERT_TRUE(h.run(write)->success());
      }
    }
    if (c.refusedTable) {
      h.execute(std::string("CREATE TRIGGER refused BEFORE INSERT ON ") + c.refusedTable +
                " BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    }
    CaptureOneCollectionCreationTask task(album, true, false, 0, std::nullopt);
    ::tremoline::testing::CapturedKitLog log;
    const auto result = h.run(task);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->success(), c.succeeds);
    for (const auto& line : c.lines) EXPECT_TRUE(log.has(platform::LogLevel::error, line)) << line << "\n" << log.all();
  }
}

class DatedSession final : public ImportDefinition {
 public:
  explicit DatedSession(Date date) : date_(date) {}
  std::string uuid() const override { return "7"; }
  std::optional<Date> importDate() const override { return date_; }

 private:
  Date date_;
};

TEST(CaptureOneSessions, ASessionIsNamedWithItsCalendarYear) {
  tests::ScopedTimeZone zone("UTC");
  TaskHarness h(CaptureOneLibraryVersion::v23);
  // 2024-12-30 09:05 UTC lies in the first week of 2025.
  const auto session = std::make_shared<DatedSession>(Date(std::chrono::seconds(1735549500)));
  const auto master = h.master();
  CaptureOneMasterCreationTask task(master, h.versionOf(*master), AdjustmentConversionQuality::exact, session,
                                    fs::path(*master->masterPath()).parent_path().string(), "a.jpg", false, false);
  ASSERT_TRUE(h.run(task)->success());
  h.creator->openDatabases().main->read([&](core::db::Database& db) {
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZNAME FROM ZCOLLECTION WHERE ZPARENT = 3"),
              "December, 2024 at 9:05 AM");
    // v23 lists the session's variants; the image is in it too.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANTINCOLLECTION"), 1);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGEINCOLLECTION z JOIN ZCOLLECTION c ON "
                                          "c.Z_PK = z.ZCOLLECTION WHERE c.ZPARENT = 3"),
              1);
  });
  EXPECT_EQ(h.finishedViolations(), "");
}

TEST(CaptureOneDocumentTask, TheCatalogGetsItsOwnIdentifier) {
  TaskHarness h(CaptureOneLibraryVersion::v20);
  CaptureOneDocumentTask task("1D0C0000-0000-4000-8000-000000000001");
  const auto result = h.run(task);
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->videoMasterIncrement(), 0);
  h.creator->openDatabases().main->read([&](core::db::Database& db) {
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZDOCUMENTUUID FROM ZDOCUMENTCONTENT"),
              "1D0C0000-0000-4000-8000-000000000001");
  });
  // A context of another kind writes nothing.
  struct OtherContext final : CoordinatorTaskContext {
    std::string description() const override { return "other"; }
  } other;
  std::unique_ptr<TaskResult> refused;
  h.creator->openDatabases().main->write(
      [&](core::db::Database& db) { refused = task.run(db, other, *h.coordinator); });
  EXPECT_EQ(refused->failureReason(), "Internal error [wrong Context]");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The writer's smart albums match a keyword by its name, the name kept one text inside its element;
// only rules in this form are Capture One's.
TEST(CaptureOneSmartAlbumRule, AKeywordRuleInCaptureOnesForm) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><MatchOperator Kind=\"AND\"><Condition "
      "Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>";
  const std::string tail = "</Criterion></Condition></MatchOperator></MatchOperator>";
  const auto kids = CaptureOneSmartAlbumDefinition::withKeyword("Kids", "U1", "Kids", std::string("SET"), 0);
  EXPECT_EQ(kids->queryString(), head + "Kids" + tail);
  EXPECT_EQ(kids->parentUuid(), "SET");
  EXPECT_EQ(kids->orderNumber(), 0);
  const auto pets = CaptureOneSmartAlbumDefinition::withKeyword("Pets", "U2", "Tom & <Jerry> \"it's\"", {}, 1);
  EXPECT_EQ(pets->queryString(), head + "Tom &amp; &lt;Jerry&gt; &quot;it&apos;s&quot;" + tail);
  EXPECT_TRUE(isCaptureOneSmartAlbumRule(kids->queryString()));
  EXPECT_TRUE(isCaptureOneSmartAlbumRule("  <MatchOperator Kind=\"OR\"></MatchOperator>"));
  EXPECT_FALSE(isCaptureOneSmartAlbumRule("s = { { criteria = \"pick\", operation = \"==\", value = 1 } }"));
  EXPECT_FALSE(isCaptureOneSmartAlbumRule("<?xml version=\"1.0\"?><plist></plist>"));
  EXPECT_FALSE(isCaptureOneSmartAlbumRule(""));
}

// The sample folder tree, read and written into a Capture One catalog under `folder`.
auto sampleTreeIntoCaptureOne(const fs::path& folder) {
  const auto tree = folder / "Tree";
  tremoline::testing::buildSampleFolderTree(tree);
  auto source = FinderCatalogHelper::make(tree.string(), {});
  EXPECT_TRUE(source->load(CatalogLoadingHint::standard));
  CaptureOneCatalogCreatorOptions options("Tree", CaptureOneLibraryVersion::v23, (folder / "out").string());
  return convertIntoCaptureOne(source, options);
}

// A Lightroom catalog's smart collection keeps Lightroom's rule: it is left out and the result says
// so; the writer's own smart albums hang in its collection set, each matching its keyword.
TEST(CaptureOneSmartAlbums, TheWritersRulesAreWrittenAnotherApplicationsAreLeftOut) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  auto source = LightroomCatalogHelper::make(sourcePath, {});
  source->load(CatalogLoadingHint::standard);
  CaptureOneCatalogCreatorOptions options("Smart", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  // Named once, by the destination's loss.
  const std::string csv = outcome.result->csvData().value_or("");
  std::vector<std::string> named;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\tPicked\t") != std::string::npos) named.push_back(line);
  ASSERT_EQ(named.size(), 1u) << csv;
  EXPECT_NE(named.front().find("their rules are not Capture One's"), std::string::npos) << named.front();
  auto reader = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
  reader->load(CatalogLoadingHint::standard);
  std::map<std::string, std::string> rules;
  for (const auto& album : reader->smartAlbums()) rules[album->name()] = album->queryString();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules.count("Picked"), 0u);
  EXPECT_NE(rules["Conversion With Losses"].find("<Criterion>Lossy Conversion</Criterion>"), std::string::npos);
  EXPECT_NE(rules["Approximate Conversion"].find("<Criterion>Approximate Conversion</Criterion>"), std::string::npos);
  EXPECT_NE(rules["With presets"].find("<Criterion>With a preset (in Lightroom)</Criterion>"), std::string::npos);
  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION s JOIN ZCOLLECTION p ON p.Z_PK = s.ZPARENT "
                                        "WHERE s.Z_ENT = 5 AND p.ZNAME = 'Tremoline'"),
            3);
}

// A folder tree's folder is both an album of its photos and a folder of the tree, under one
// identifier: it becomes one collection, and no task fails on a second row with its key.
TEST(CaptureOneCollections, AFolderTreesFoldersAreWrittenOnce) {
  tests::TemporaryFolder folder;
  const auto outcome = sampleTreeIntoCaptureOne(folder.path());
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).first, 0u)
      << outcome.result->csvData().value_or("");
  core::db::Database db(*outcome.catalogPath);
  for (const std::string name : {"2021", "pair", "corrupt"}) {
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE ZNAME = ?", {name}), 1) << name;
  }
  EXPECT_EQ(violations(*outcome.catalogPath), "");
}

// The catalog is written with its journal in memory: once published it is back to Capture One's
// rollback journal on disk, with nothing left beside the database.
TEST(CaptureOneCollections, TheFinishedCatalogKeepsARollbackJournalAndNothingBesideIt) {
  tests::TemporaryFolder folder;
  const auto outcome = sampleTreeIntoCaptureOne(folder.path());
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(fs::path(*outcome.catalogPath).parent_path()))
    beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{fs::path(*outcome.catalogPath).filename().string()});
  // Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for a write-ahead log.
  std::ifstream file(*outcome.catalogPath, std::ios::binary);
  char header[20] = {};
  ASSERT_TRUE(file.read(header, sizeof header));
  EXPECT_EQ(header[18], 1);
  EXPECT_EQ(header[19], 1);
  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"

namespace tremoline::kit {
namespace {

// Capture One reads a variant's title back as the photo's title: a version whose only name is its
// file's (or Photos' "Untitled") gets none, so no title that never existed comes back; a name of
// its own still stands in.
TEST(CaptureOneTitles, ANameMadeFromTheFileIsNoTitle) {
  tests::TemporaryFolder folder;
  const auto aperture = tests::writeRawJpegPairApertureLibrary((folder.path() / "aperture").string());
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(
      folder.path() / "photos", tremoline::testing::currentPhotosGenerations().back());
  const std::vector<std::pair<std::string, std::map<std::string, std::optional<std::string>>>> cases{
      {aperture, {{"V-ALONE", std::nullopt}, {"V-PAIR", std::nullopt}}},
      {photos.package.string(),
       {{photos.sunset + "-MV", std::string("Sunset 夕日")}, {photos.harbour + "-MV", std::nullopt}}},
  };
  std::size_t checked = 0;
  for (const auto& [library, expected] : cases) {
    const auto out = folder.path() / ("out-" + std::to_string(&library - &cases.front().first));
    CaptureOneCatalogCreatorOptions options("Titles", CaptureOneLibraryVersion::v23, out.string());
    const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database db(*outcome.catalogPath);
    const auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
    ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
    for (const auto& [uuid, title] : expected) {
      EXPECT_EQ(db.fetchValue<std::string>("SELECT m.ZSTATUS_TITLE FROM ZVARIANT v JOIN ZVARIANTMETADATA m ON "
                                           "m.ZLAYER = v.ZCOMBINEDSETTINGS WHERE v.ZVARIANTUUID = ?",
                                           {uuid}),
                title)
          << uuid;
      const auto version = written->version(uuid);
      ASSERT_TRUE(version) << uuid;
      EXPECT_EQ(version->metadata() ? version->metadata()->title() : std::nullopt, title) << uuid;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4u);
}

// Capture One keeps a capture time as its wall clock alone: a photo whose source recorded an
// offset loses it, and the result says so once, under the table's loss and by the photo's name.
TEST(CaptureOneCaptureTimes, ALostOffsetIsReportedOnceByThePhotosName) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  CaptureOneCatalogCreatorOptions options("Offsets", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(source, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto* loss = DestinationCapabilities::of(options)->loss(DestinationFeature::timeOffsets);
  ASSERT_TRUE(loss);
  const auto log = outcome.result->csvData().value_or("");
  const auto photo = CatalogObjectProxy::named(CatalogObjectProxy::Case::version, "").localizedTypeName();
  std::vector<std::string> named;
  for (const auto& row : outcome.result->issueRows()) {
    const bool ofTheLoss = row.subCategory == CatalogCreatorIssueSubCategory::lossInDestination(loss->text());
    if (ofTheLoss && row.objectType == photo) named.push_back(row.catalogObject);
    // No other row says it again, as if the photo were not converted.
    if (!ofTheLoss) {
      EXPECT_EQ(row.details.find("offset"), std::string::npos) << row.details << "\n" << log;
    }
  }
  // The photo taken at 18:45:31.27-05:00 and its virtual copy, Ribeira.jpg (+01:00) and the raw
  // pair (-05:00), by their files' names; the photos without an offset are not named.
  EXPECT_EQ(named.size(), 4u) << log;
  for (const auto& name : named) EXPECT_NE(name.find('.'), std::string::npos) << name << " is not a file's name";
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

class GradedStack final : public StoredImageAdjustmentStack {
 public:
  GradedStack() : StoredImageAdjustmentStack({6000, 4000}, false, 0, 0) {}
  std::string description() const override { return "graded stack"; }
};

// A version's edits are graded by what Capture One keeps of them: the lossy mark goes only to a
// version that loses something (vibrance, which Capture One lacks); edits the writer converts
// (exposure, sharpening) are approximate, whatever the source; no edit is exact, and only a Capture
// One source keeps its own.
TEST(CaptureOneConversionQuality, OnlyAVersionThatLosesSomethingIsLossy) {
  CaptureOneCatalogCreatorOptions options("Graded", CaptureOneLibraryVersion::v23, "/nonexistent");
  const auto creator = CaptureOneCatalogCreator::make(&options);
  ASSERT_TRUE(creator);
  GradedStack exposed;
  exposed._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  exposed._developAdjustment->light.exposure = 0.5;
  GradedStack sharpened;
  sharpened._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  sharpened._developAdjustment->details.isEnabled = true;
  sharpened._developAdjustment->details.sharpening = 60;
  GradedStack vibrant;
  vibrant._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  vibrant._developAdjustment->color.vibrance = 25;
  const GradedStack untouched;
  using Q = AdjustmentConversionQuality;
  struct Case {
    const CatalogType& source;
    const ImageAdjustmentStack& stack;
    Q quality;
  };
  for (const auto& [source, stack, quality] :
       {Case{CatalogType::lightroom(), exposed, Q::approximate},
        Case{CatalogType::lightroom(), sharpened, Q::approximate},
        Case{CatalogType::lightroom(), vibrant, Q::withLosses}, Case{CatalogType::lightroom(), untouched, Q::exact},
        Case{CatalogType::aperture(), exposed, Q::approximate}, Case{CatalogType::fileSystem(), untouched, Q::exact},
        Case{CatalogType::googlePhotos(), vibrant, Q::withLosses},
        Case{CatalogType::captureOne(), vibrant, Q::original}})
    EXPECT_EQ(creator->conversionQuality(source, stack), quality) << source.name() << " " << stack.description();
  EXPECT_EQ(captureOneDevelopLosses(vibrant, ImageType::JPG), std::vector<std::string>{"vibrance 25"});

  // A curve left with one point (Photos keeps its black point apart) has no shape Capture One can
  // hold: it is written straight, and said so; a curve of two points or more comes across.
  GradedStack curved;
  curved._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::newApplePhotos());
  auto& curves = curved._developAdjustment->curves;
  curves.isEnabled = true;
  curves.blueCurve = Curve{std::make_shared<DGControlPoint>(0.25, 0.2)};
  curves.rgbCurve = Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0.5, 0.6),
                          std::make_shared<DGControlPoint>(1, 1)};
  EXPECT_EQ(captureOneDevelopLosses(curved, ImageType::JPG), std::vector<std::string>{"a curve of one point (blue)"});
  EXPECT_EQ(creator->conversionQuality(CatalogType::newApplePhotos(), curved), Q::withLosses);
  // The white balance of a JPEG needs the trained models; a TIFF's follows from its temperature.
  GradedStack white;
  white._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  white._developAdjustment->color.wb.isEnabled = true;
  white._developAdjustment->color.wb.whiteBalance = WhiteBalance::custom;
  white._developAdjustment->color.wb.setTemperature(6500.0);
  white._developAdjustment->color.wb.setTint(10.0);
  EXPECT_EQ(captureOneDevelopLosses(white, ImageType::JPG), std::vector<std::string>{"white balance 6500/10"});
  EXPECT_TRUE(captureOneDevelopLosses(white, ImageType::TIFF).empty());
  EXPECT_EQ(captureOneDevelopLosses(white, ImageType::RAW), std::vector<std::string>{"white balance 6500/10"});

  // A colour balance is a colour: a grading zone's luminance without saturation has none to
  // write, also where the reader switched the grading off for want of a saturation.
  GradedStack graded;
  graded._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  PhotoDevelopmentAdjustment::ColorGrading grading;
  grading.isEnabled = true;
  grading.highlights = {45, 30, 5};
  grading.shadows = {0, 0, -20};
  graded._developAdjustment->colorGrading = grading;
  EXPECT_EQ(captureOneDevelopLosses(graded, ImageType::JPG),
            std::vector<std::string>{"colour grading luminance without saturation (shadows)"});
  grading = {};
  grading.midTones = {0, 0, 15};
  grading.global = {200, 0, -5};
  graded._developAdjustment->colorGrading = grading;
  EXPECT_EQ(captureOneDevelopLosses(graded, ImageType::JPG),
            std::vector<std::string>{"colour grading luminance without saturation (midtones, global)"});
  grading.midTones = {};
  grading.global = {200, 10, -5};
  grading.isEnabled = true;
  graded._developAdjustment->colorGrading = grading;
  EXPECT_TRUE(captureOneDevelopLosses(graded, ImageType::JPG).empty());
}

}  // namespace
}  // namespace tremoline::kit

#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/namesake_masters.h"

namespace tremoline::kit {
namespace {

// Photos keeps "wedding.jpg" as "<uuid>.jpeg": the copy and its image row keep the name the
// photographer gave it, so the raw and the JPEG of a pair still share their stem.
TEST(CaptureOneCopies, ACopyKeepsTheOriginalNameAndGetsAnExtensionOnlyWhenItHasNone) {
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "originals";
  fs::create_directories(files);
  const std::vector<std::array<std::string, 3>> cases = {
      {"wedding.jpg", "1EB2B765-2D7C-4E0E-9B8A-2C1D3E4F5A6B.jpeg", "wedding.jpg"},
      {"IMG_1997.JPG", "5C0D8F1E-7A2B-4C3D-8E9F-0A1B2C3D4E5F.jpeg", "IMG_1997.JPG"},
      {"IMG_1997.cr2", "6D1E9A2F-8B3C-4D4E-9FA0-1B2C3D4E5F60.cr2", "IMG_1997.cr2"},
      {"Mr. Smith", "7E2FAB30-9C4D-4E5F-A0B1-2C3D4E5F6071.heic", "Mr. Smith.heic"},
  };
  testing::FakeCatalog catalog;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ofstream(files / cases[i][1]) << cases[i][1];
    testing::FakeMasterRow master;
    master.uuid = "M" + std::to_string(i);
    master.fileName = cases[i][0];
    master.masterPath = (files / cases[i][1]).string();
    catalog.masters.push_back(master);
    catalog.versions.push_back({"V" + std::to_string(i), master.uuid, std::nullopt});
  }
  CaptureOneCatalogCreatorOptions options("Names", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoCaptureOne(std::make_shared<testing::FakeReader>(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::set<std::string> names, expected;
  for (const auto& row : db.fetchAll("SELECT ZIMAGEFILENAME FROM ZIMAGE")) names.insert(row.require<std::string>(0));
  std::set<std::string> copies;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
    if (entry.is_regular_file()) copies.insert(entry.path().filename().string());
  for (const auto& c : cases) {
    expected.insert(c[2]);
    EXPECT_TRUE(copies.count(c[2])) << c[2] << " among " << ::testing::PrintToString(copies);
  }
  EXPECT_EQ(names, expected);
}

// A master the source gives no file name has no name to copy it under: the run says so and goes on.
TEST(CaptureOneCopies, AMasterWithoutAFileNameIsNotCopiedAndTheRunSaysSo) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::makeNamedAndNamelessMasters((folder.path() / "files").string());
  CaptureOneCatalogCreatorOptions options("Nameless", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  ::tremoline::testing::CapturedKitLog log;
  const auto outcome = convertIntoCaptureOne(std::make_shared<testing::FakeReader>(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_TRUE(log.has(platform::LogLevel::error, "Failed to create the C1 master in the new location (copy)"))
      << log.all();
  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGE"), 1);
}

// Two masters of one name on the Mac the catalog is opened on, whose file system folds the case of
// any letter and composition: the second copy takes a numbered name, its image row names that
// file, and the run names the rename. A name of the longest length a file system takes gives up
// whole characters of its stem for the number.
TEST(CaptureOneCopies, ACopyBesideItsNamesakeOnAMacIsRenamedAndTheRunSaysSo) {
  struct Case {
    std::string first, second, renamedSecond;
  };
  const std::string stem = testing::longestNameStem();
  const std::string longest = stem + ".jpg";  // 255 bytes
  for (const auto& [first, second, renamedSecond] : std::vector<Case>{
           {"clip.jpg", "Clip.jpg", "Clip1.jpg"},
           {"\xC3\x96lberg.jpg", "\xC3\xB6lberg.jpg", "\xC3\xB6lberg1.jpg"},
           {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg", "Cafe\xCC\x81\x31.jpg"},
           {longest, longest, stem.substr(0, stem.size() - 3) + "1.jpg"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    const auto catalog = testing::namesakeMasters(folder.path(), first, second);
    CaptureOneCatalogCreatorOptions options("Names", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoCaptureOne(std::make_shared<testing::FakeReader>(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath && outcome.result);
    std::map<std::string, std::string> copies;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
      if (entry.is_regular_file() && entry.path().extension() == ".jpg")
        copies[entry.path().filename().string()] = tests::readText(entry.path());
    EXPECT_EQ(copies, (std::map<std::string, std::string>{{first, "2023"}, {renamedSecond, "trip"}}));
    core::db::Database db(*outcome.catalogPath);
    std::set<std::string> names;
    for (const auto& row : db.fetchAll("SELECT ZIMAGEFILENAME FROM ZIMAGE")) names.insert(row.require<std::string>(0));
    EXPECT_EQ(names, (std::set<std::string>{first, renamedSecond}));
    std::vector<std::string> renames;
    for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
      if (issue.details.find("copied as") != std::string::npos)
        renames.push_back(issue.catalogObject + ": " + issue.details);
    EXPECT_EQ(renames, (std::vector<std::string>{second + ": " + renamedCopyText(renamedSecond)}));
  }
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/photos/photos_library_fixture.h"

namespace tremoline::kit {
namespace {

// A Live Photo's motion arrives with its still: copied beside it under its name, a movie of the
// catalog in the still's folder, and counted as part of the photo, not as a video of its own.
TEST(CaptureOneLivePhotos, TheMotionArrivesBesideItsStill) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  auto sample = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "source",
                                                             tremoline::testing::currentPhotosGenerations()[4]);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZKINDSUBTYPE = 2 WHERE ZUUID = ?", {sample.sunset});
  }
  std::ofstream(sample.package / "originals" / sample.sunset.substr(0, 1) / (sample.sunset + "_3.mov"),
                std::ios::binary)
      << "motion of the sunset";
  CaptureOneCatalogCreatorOptions options("Live", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome =
      convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(sample.package.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  core::db::Database db(*outcome.catalogPath);
  const auto folderOf = [&](const std::string& file) {
    return db.fetchValue<std::int64_t>("SELECT ZIMAGELOCATION FROM ZIMAGE WHERE ZIMAGEFILENAME = ?", {file});
  };
  ASSERT_TRUE(folderOf("IMG_1001.jpeg"));
  EXPECT_EQ(folderOf("IMG_1001.mov"), folderOf("IMG_1001.jpeg")) << "the motion lies beside its still";
  const auto still = db.fetchValue<std::string>(
      "SELECT ZRELATIVEPATH FROM ZPATHLOCATION WHERE Z_PK = (SELECT ZIMAGELOCATION FROM ZIMAGE WHERE "
      "ZIMAGEFILENAME = 'IMG_1001.jpeg')");
  ASSERT_TRUE(still);
  const auto motion = folder.path() / "out" / "Masters" / "IMG_1001.mov";
  ASSERT_TRUE(fs::exists(motion)) << *still;
  EXPECT_EQ(tests::readText(motion), "motion of the sunset");
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZIMAGECLASSIFICATION FROM ZIMAGE WHERE ZIMAGEFILENAME = ?",
                                        {std::string("IMG_1001.mov")}),
            6);
  EXPECT_EQ(outcome.result->videoCount().actual, 2) << "the clip and the rendering of its edit, not the motion";
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// An unknown capture time stays unknown: the image has none and its variant reads back without one.
// A version without a time of its own under a dated master shows its image's, and the run says so.
TEST(CaptureOneCaptureTimes, AnUnknownTimeStaysUnknownAndAVersionWithoutOneIsReported) {
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "files";
  fs::create_directories(files);
  testing::FakeCatalog catalog;
  for (const char* name : {"undated.jpg", "dated.jpg"}) {
    std::ofstream(files / name) << name;
    testing::FakeMasterRow master;
    master.uuid = std::string("M-") + name;
    master.fileName = name;
    master.masterPath = (files / name).string();
    if (std::string(name) == "dated.jpg") master.captureDate = Date(std::chrono::seconds(1'600'000'000));
    catalog.masters.push_back(master);
    catalog.versions.push_back({std::string("V-") + name, master.uuid, std::nullopt});
  }
  CaptureOneCatalogCreatorOptions options("Times", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(std::make_shared<testing::FakeReader>(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  {
    core::db::Database db(*outcome.catalogPath);
    EXPECT_FALSE(db.fetchValue<double>("SELECT ZEXP_DATE FROM ZIMAGE WHERE ZIMAGEFILENAME = 'undated.jpg'"));
    EXPECT_TRUE(db.fetchValue<double>("SELECT ZEXP_DATE FROM ZIMAGE WHERE ZIMAGEFILENAME = 'dated.jpg'"));
  }
  const auto reader = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto undated = reader->version("V-undated.jpg");
  ASSERT_TRUE(undated);
  EXPECT_FALSE(undated->captureDate()) << "no import time, no epoch";
  const auto* loss =
      DestinationCapabilities::of(CatalogType::captureOne(), "v23")->loss(DestinationFeature::captureTimes);
  ASSERT_TRUE(loss);
  auto named = testing::namesReportedLost(*outcome.result, *loss);
  EXPECT_EQ(named, std::vector<std::string>{"dated.jpg: no capture time of its own"});
}

}  // namespace
}  // namespace tremoline::kit

#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"

namespace tremoline::kit {
namespace {

// A Capture One source's smart albums keep their rules and their place: in a project (whose images
// they search) or in a group below a group.
TEST(CaptureOneSmartAlbums, ACaptureOneSourcesSmartAlbumsStayInTheirProjectOrGroup) {
  namespace fixture = tremoline::testing;
  tests::TemporaryFolder folder;
  fixture::CaptureOneFixture f(folder.path(), "Places", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Places.cocatalog", "Originals", true, std::nullopt);
  fixture::C1Image image;
  image.fileName = "IMG_0001.JPG";
  image.location = managed;
  image.captureDate = 1625307630.0;
  fixture::C1Variant variant("5A1B2C3D-0002-4000-8000-000000000001");
  variant.rating = 5;
  const auto imagePK = f.addImage(image);
  const auto variantPK = f.addVariant(imagePK, variant);
  fixture::writeBytes(f.documentPath() / "Originals" / image.fileName,
                      fixture::datedJpeg("2021:07:03 10:20:30", std::nullopt));
  const std::string rule =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><Condition Enabled=\"YES\">"
      "<Key>IB_S_CONTENT_RATING</Key><Operator>0</Operator><Criterion>5</Criterion></Condition></MatchOperator>";
  const auto wedding = f.addCollection(fixture::c1entity::project, "Wedding", 1);
  f.addMember(f.addCollection(fixture::c1entity::album, "Ceremony", wedding), imagePK, variantPK);
  f.addSmartAlbum("Wedding picks", wedding, rule);
  const auto years = f.addCollection(fixture::c1entity::group, "Years", 1);
  const auto year = f.addCollection(fixture::c1entity::group, "2021", years);
  f.addSmartAlbum("Best of 2021", year, rule);
  f.close();

  CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome =
      convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(f.documentPath().string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  struct Place {
    std::string parent;
    std::string project;
    std::string rule;
  };
  std::map<std::string, Place> written;
  for (const auto& row : db.fetchAll("SELECT s.ZNAME AS name, coalesce(p.ZNAME, '-') AS parent, coalesce(j.ZNAME, "
                                     "'-') AS project, coalesce(s.ZSMARTCRITERIA, '') AS rule FROM ZCOLLECTION s "
                                     "LEFT JOIN ZCOLLECTION p ON p.Z_PK = s.ZPARENT LEFT JOIN ZCOLLECTION j ON "
                                     "j.Z_PK = s.ZPROJECT WHERE s.Z_ENT = 5"))
    written[row.require<std::string>("name")] = {row.require<std::string>("parent"),
                                                 row.require<std::string>("project"), row.require<std::string>("rule")};
  // The album beside it is the project's, as the smart album must be.
  EXPECT_EQ(db.fetchValue<std::string>("SELECT j.ZNAME FROM ZCOLLECTION a JOIN ZCOLLECTION j ON j.Z_PK = a.ZPROJECT "
                                       "WHERE a.ZNAME = 'Ceremony' AND a.Z_ENT = 2"),
            std::optional<std::string>("Wedding"));
  ASSERT_TRUE(written.count("Wedding picks"));
  EXPECT_EQ(written["Wedding picks"].parent, "Wedding");
  EXPECT_EQ(written["Wedding picks"].project, "Wedding");
  EXPECT_EQ(written["Wedding picks"].rule, rule);
  ASSERT_TRUE(written.count("Best of 2021"));
  EXPECT_EQ(written["Best of 2021"].parent, "2021");
  EXPECT_EQ(written["Best of 2021"].rule, rule);
  EXPECT_EQ(db.fetchValue<std::string>("SELECT p.ZNAME FROM ZCOLLECTION g JOIN ZCOLLECTION p ON p.Z_PK = g.ZPARENT "
                                       "WHERE g.ZNAME = '2021' AND g.Z_ENT = 8"),
            std::optional<std::string>("Years"));
}

// The IPTC date a picture was created (a scan's is its print's, years before the scan) has a column
// of its own in a variant's metadata: it arrives as the source holds it, on the same calendar day
// in any time zone.
TEST(CaptureOneMetadataRows, TheDateCreatedArrivesOnItsCalendarDay) {
  namespace fixture = tremoline::testing;
  const std::vector<std::pair<std::string, std::string>> cases = {{"S-1", "19650703"}, {"S-2", "20001231"}};
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
    SCOPED_TRACE(zone);
    tests::ScopedTimeZone scoped(zone);
    tests::TemporaryFolder folder;
    fixture::CaptureOneFixture f(folder.path(), "Scans", 1600);
    const auto managed = f.addLocation("/Users/anna/Pictures/Scans.cocatalog", "Originals", true, std::nullopt);
    for (const auto& [uuid, created] : cases) {
      fixture::C1Image image;
      image.fileName = uuid + ".jpg";
      image.location = managed;
      image.captureDate = 1625307630.0;
      fixture::C1Variant variant{uuid};
      variant.dateCreated = created;
      f.addVariant(f.addImage(image), variant);
      fixture::writeBytes(f.documentPath() / "Originals" / image.fileName,
                          fixture::datedJpeg("2021:07:03 10:20:30", std::nullopt));
    }
    f.close();
    CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
    const auto outcome =
        convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(f.documentPath().string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database db(*outcome.catalogPath);
    for (const auto& [uuid, created] : cases) {
      EXPECT_EQ(db.fetchValue<std::string>("SELECT m.ZIMAGE_DATECREATED FROM ZVARIANT v JOIN ZVARIANTMETADATA m ON "
                                           "m.ZLAYER = v.ZCOMBINEDSETTINGS WHERE v.ZVARIANTUUID = ?",
                                           {uuid}),
                created)
          << uuid;
    }
  }
}

// Every layer of a variant carries the same metadata row under its own key. Image, variant and
// metadata rows are bound into statements shared by the run, so a photo without texts that follows
// one with them must come out empty, not with its neighbour's texts.
TEST(CaptureOneMetadataRows, EveryRowHoldsItsOwnPhotosTextsNotThoseWrittenBeforeIt) {
  namespace fixture = tremoline::testing;
  using Columns = std::map<std::string, std::optional<std::string>>;
  const Columns full = {{"ZBASIC_LABEL", "Sakura 桜 at dawn"},
                        {"ZSTATUS_TITLE", "Sakura 桜 at dawn"},
                        {"ZCONTACT_CREATOR", "Zoë Müller"},
                        {"ZCONTENT_DESCRIPTION", "Ueno park, Tokyo"},
                        {"ZSTATUS_COPYRIGHTNOTICE", "© 2021 Zoë Müller"},
                        {"ZSTATUS_USAGETERMS", "Editorial use only"},
                        {"ZBASIC_RATING", "4"}};
  const Columns fullImage = {{"ZCAMERA_MAKE", "Canon"},
                             {"ZCAMERA_MODEL", "Canon EOS R5"},
                             {"ZCAMERA_LENS", "RF24-70mm F2.8 L IS USM"},
                             {"ZISO", "400"}};
  Columns empty, emptyImage;
  for (const auto& [column, value] : full) empty[column] = std::nullopt;
  for (const auto& [column, value] : fullImage) emptyImage[column] = std::nullopt;
  // Empty variants between full ones: whatever order the masters are written in, one follows a full.
  const std::vector<std::pair<std::string, bool>> variants = {
      {"V-FULL-1", true}, {"V-EMPTY-1", false}, {"V-FULL-2", true}, {"V-EMPTY-2", false}, {"V-FULL-3", true}};
  tests::TemporaryFolder folder;
  fixture::CaptureOneFixture f(folder.path(), "Texts", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Texts.cocatalog", "Originals", true, std::nullopt);
  for (const auto& [uuid, texts] : variants) {
    fixture::C1Image image;
    image.fileName = uuid + ".jpg";
    image.location = managed;
    image.captureDate = 1625307630.0;
    if (texts) {
      image.cameraMake = fullImage.at("ZCAMERA_MAKE");
      image.cameraModel = fullImage.at("ZCAMERA_MODEL");
      image.lens = fullImage.at("ZCAMERA_LENS");
      image.iso = 400;
    }
    fixture::C1Variant variant{uuid};
    if (texts) {
      variant.title = full.at("ZBASIC_LABEL");
      variant.creator = full.at("ZCONTACT_CREATOR");
      variant.caption = full.at("ZCONTENT_DESCRIPTION");
      variant.copyright = full.at("ZSTATUS_COPYRIGHTNOTICE");
      variant.usageTerms = full.at("ZSTATUS_USAGETERMS");
      variant.rating = 4;
    }
    f.addVariant(f.addImage(image), variant);
    fixture::writeBytes(f.documentPath() / "Originals" / image.fileName,
                        fixture::datedJpeg("2021:07:03 10:20:30", std::nullopt));
  }
  f.close();
  CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome =
      convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(f.documentPath().string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  // Every column but the row's own key and layer, as SQL spells its value.
  std::string quoted;
  for (const auto column : captureone_detail::ZVARIANTMETADATA::columns) {
    if (column == "Z_PK" || column == "ZLAYER") continue;
    quoted += std::string(quoted.empty() ? "" : " || '|' || ") + "quote(m." + std::string(column) + ")";
  }
  for (const auto& [uuid, texts] : variants) {
    SCOPED_TRACE(uuid);
    const auto rows = db.fetchAll("SELECT " + quoted +
                                      " AS whole, m.ZLAYER = l.Z_PK AS joined FROM ZVARIANT v JOIN ZVARIANTLAYER l ON "
                                      "l.ZVARIANT = v.Z_PK JOIN ZVARIANTMETADATA m ON m.Z_PK = l.ZMETADATA WHERE "
                                      "v.ZVARIANTUUID = ? ORDER BY l.Z_PK",
                                  {uuid});
    ASSERT_GE(rows.size(), 3u);
    for (const auto& row : rows) {
      EXPECT_EQ(row.get<std::int64_t>("joined"), 1);
      EXPECT_EQ(row.get<std::string>("whole"), rows.front().get<std::string>("whole"));
    }
    for (const auto& [column, value] : texts ? full : empty) {
      EXPECT_EQ(db.fetchValue<std::string>("SELECT CAST(m." + column +
                                               " AS TEXT) FROM ZVARIANT v JOIN ZVARIANTMETADATA m ON m.ZLAYER = "
                                               "v.ZCOMBINEDSETTINGS WHERE v.ZVARIANTUUID = ?",
                                           {uuid}),
                value)
          << column;
    }
    for (const auto& [column, value] : texts ? fullImage : emptyImage) {
      EXPECT_EQ(db.fetchValue<std::string>("SELECT CAST(i." + column +
                                               " AS TEXT) FROM ZVARIANT v JOIN ZIMAGE i ON i.Z_PK = v.ZIMAGE WHERE "
                                               "v.ZVARIANTUUID = ?",
                                           {uuid}),
                value)
          << column;
    }
  }
}

// The camera's exposure program, white balance, metering and exposure modes stand in the image
// row of Capture One's own; the codes the source holds arrive there, and read back.
TEST(CaptureOneImageRows, TheCamerasExposureCodesArrive) {
  namespace fixture = tremoline::testing;
  tests::TemporaryFolder folder;
  fixture::CaptureOneFixture f(folder.path(), "Codes", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Codes.cocatalog", "Originals", true, std::nullopt);
  fixture::C1Image image;
  image.fileName = "IMG_0001.JPG";
  image.location = managed;
  image.captureDate = 1625307630.0;
  image.cameraMake = "Canon";
  const auto pk = f.addImage(image);
  f.db().execute("UPDATE ZIMAGE SET ZEXP_EXPOSUREPROG = 3, ZEXP_WHITEBALANCE = 1, ZEXP_METERINGMODE = 5, "
                 "ZEXP_EXPOSUREMODE = 2 WHERE Z_PK = ?",
                 {pk});
  f.addVariant(pk, fixture::C1Variant{"C-1"});
  fixture::writeBytes(f.documentPath() / "Originals" / image.fileName,
                      fixture::datedJpeg("2021:07:03 10:20:30", std::nullopt));
  f.close();
  CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome =
      convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(f.documentPath().string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  const std::vector<std::pair<std::string, std::int64_t>> columns = {
      {"ZEXP_EXPOSUREPROG", 3}, {"ZEXP_WHITEBALANCE", 1}, {"ZEXP_METERINGMODE", 5}, {"ZEXP_EXPOSUREMODE", 2}};
  for (const auto& [column, code] : columns) {
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT " + column + " FROM ZIMAGE WHERE ZIMAGEFILENAME = 'IMG_0001.JPG'"),
              code)
        << column;
  }
  const auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto version = written->version("C-1");
  ASSERT_TRUE(version);
  const auto metadata = std::dynamic_pointer_cast<const CaptureOnePhotoMetadata>(version->metadata());
  ASSERT_TRUE(metadata);
  const auto exif = metadata->exif();
  EXPECT_EQ(exif.exposure.exposureProgram, EXIF::EXIFExposureProgram(3));
  EXPECT_EQ(exif.exposure.whiteBalance, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_EQ(exif.exposure.meteringMode, EXIF::EXIFMeteringMode(5));
  EXPECT_EQ(exif.exposure.exposureMode, EXIF::EXIFExposureMode::AutoBracket);
}

}  // namespace
}  // namespace tremoline::kit

#include "support/kit/lightroom/lightroom_xmp_catalog.h"

namespace tremoline::kit {
namespace {

// Lightroom keeps a photo's date created in its XMP with the offset it was recorded at; the day
// Capture One shows is that recorded day, not the day the instant falls on in this machine's zone.
TEST(CaptureOneMetadataRows, AnXmpDateCreatedWithItsOffsetArrivesOnItsRecordedDay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2023-07-15T01:00:00+02:00", "20230715"},
      {"1998-03-01T23:30:00-05:00", "19980301"},
      {"1965-07-03T00:15:00+09:00", "19650703"},
  };
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
    SCOPED_TRACE(zone);
    tests::ScopedTimeZone scoped(zone);
    tests::TemporaryFolder folder;
    std::vector<testing::LightroomXmpPhoto> photos;
    for (std::size_t i = 0; i < cases.size(); ++i)
      photos.push_back({"IMG_" + std::to_string(i),
                        "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                        "photoshop:DateCreated=\"" +
                            cases[i].first + "\"/>"});
    const auto catalog = (folder.path() / "Dated.lrcat").string();
    testing::writeLightroomXmpCatalog(catalog, folder.path() / "photos", photos);
    CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
    const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database db(*outcome.catalogPath);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(db.fetchValue<std::string>("SELECT m.ZIMAGE_DATECREATED FROM ZIMAGE i JOIN ZVARIANT v ON v.ZIMAGE = "
                                           "i.Z_PK JOIN ZVARIANTMETADATA m ON m.ZLAYER = v.ZCOMBINEDSETTINGS "
                                           "WHERE i.ZIMAGEFILENAME = ?",
                                           {"IMG_" + std::to_string(i) + ".jpg"}),
                cases[i].second)
          << cases[i].first;
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
