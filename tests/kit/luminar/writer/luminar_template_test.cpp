// The empty catalogs a Luminar destination starts from, and the layout prepare leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/database.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_template.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_records.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Opened read-only, so a check sees what the builder wrote and the connection itself can add
// nothing to the file.
core::db::Database openReadOnly(const fs::path& path) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  return core::db::Database(path.string(), configuration);
}

// Holds no state of its own: the parameter is the Luminar generation, and every TEST_P below runs
// once for each value listed in the Generations suite.
class LuminarTemplate : public ::testing::TestWithParam<LuminarAppVersion> {};

TEST_P(LuminarTemplate, HoldsTheTablesTheTriggerAndTheSettings) {
  tests::TemporaryFolder folder;
  // The extension comes without its dot, so the dot is part of "Base.".
  const auto path = folder.path() / ("Base." + std::string(luminarCatalogExtension(GetParam())));
  LuminarCatalogTemplate::buildCatalog(GetParam(), path);
  auto db = openReadOnly(path);
  // An exact count, so a table added to the template fails here even though the loop below would
  // not notice it. SQLite's own tables, such as sqlite_sequence, also have type 'table' and count
  // when present.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 21);
  for (const auto kind : allLuminarStructures()) EXPECT_TRUE(db.hasTable(tableName(kind))) << tableName(kind);
  EXPECT_EQ(db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'filter_image_insert_trigger'"),
            1);
  const auto version = db.fetchValue<std::int64_t>("SELECT db_version FROM settings");
  // ASSERT rather than EXPECT: an empty settings table must end the test before the optional is
  // dereferenced.
  ASSERT_TRUE(version);
  EXPECT_GE(*version, LuminarSettings::minimumDatabaseVersion);
  EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  // The ancestors of written albums and folders, with an order that keeps the root out of the albums.
  EXPECT_EQ(db.fetchValue<double>("SELECT library_order FROM filters WHERE _id_int_64 = 1"), 0.0);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM reffolders WHERE _id_int_64 = 1"), 1);
}

// Takes the shortest whole run, prepare then publishCatalog with no export between, and opens the
// result with the ordinary reader. The address is asked for after publishing, since the catalog
// has a working name until then.
TEST_P(LuminarTemplate, AnEmptyWrittenCatalogReadsBack) {
  tests::TemporaryFolder folder;
  LuminarCatalogCreatorOptions options("Empty", folder.path().string());
  options.appVersion = GetParam();
  auto creator = LuminarCatalogCreator::make(&options);
  creator->prepare();
  creator->publishCatalog();
  ASSERT_TRUE(creator->databaseURL());
  auto reader = LuminarCatalogHelper::make(*creator->databaseURL(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  // Zero although filters already holds row 1: the root's library_order of 0 keeps it from being
  // counted as an album.
  EXPECT_EQ(info->albumCount, 0);
  EXPECT_TRUE(reader->masterIds().empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarTemplate,
                         ::testing::Values(LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI,
                                           LuminarAppVersion::luminarNeo),
                         [](const auto& info) {
                           std::string name(displayName(info.param));
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so a display name must lose its spaces.
                           std::erase(name, ' ');
                           return name;
                         });

TEST(LuminarTemplateFiles, TheMigrationAndCacheDatabasesAreSQLite) {
  tests::TemporaryFolder folder;
  LuminarCatalogTemplate::buildMigrationDatabase(folder.path() / "migration_db.db");
  LuminarCatalogTemplate::buildCacheDatabase(folder.path() / "cache_db.db");
  auto migration = openReadOnly(folder.path() / "migration_db.db");
  EXPECT_TRUE(migration.hasTable("migrated_images"));
  auto cache = openReadOnly(folder.path() / "cache_db.db");
  EXPECT_EQ(cache.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  // A template is never built over an existing file.
  EXPECT_THROW(LuminarCatalogTemplate::buildMigrationDatabase(folder.path() / "migration_db.db"), std::exception);
  // The refused build must also leave the first file's content alone; this connection was opened
  // before the attempt.
  EXPECT_TRUE(migration.hasTable("migrated_images"));
}

TEST(LuminarCreatorPrepare, LaysTheCatalogOutUnderASanitisedName) {
  tests::TemporaryFolder folder;
  // Joined as it stands, this name would climb out with ".." and nest with "/", giving a parent of
  // "../Trip" below the output folder. The parent check further down fails if either survives.
  LuminarCatalogCreatorOptions options("../Trip/2023", folder.path().string());
  options.appVersion = LuminarAppVersion::luminarAI;
  // Videos are ignored by default; this run takes them, as the video folder is checked below.
  options._ignoreVideos = false;
  auto creator = LuminarCatalogCreator::make(&options);
  creator->prepare();
  ASSERT_TRUE(creator->pathURL());
  const fs::path catalog(*creator->pathURL());
  // The name is one component inside the output folder, never a way out of it.
  EXPECT_EQ(catalog.parent_path(), folder.path());
  EXPECT_TRUE(fs::is_regular_file(*creator->databaseURL()));
  // The catalog file keeps its working name until the run is over.
  EXPECT_EQ(fs::path(*creator->databaseURL()).extension(), ".partial");
  // The working suffix is appended, not swapped in: stem() drops ".partial" and the generation's
  // own extension is still there.
  EXPECT_EQ(fs::path(*creator->databaseURL()).stem().extension(), ".luminarai");
  EXPECT_TRUE(fs::is_regular_file(catalog / "migration_db.db"));
  EXPECT_TRUE(fs::is_regular_file(catalog / "cache_db.db"));
  EXPECT_TRUE(fs::is_directory(catalog / "History" / "resources"));
  EXPECT_TRUE(fs::is_directory(*creator->masterFolderURL()));
  EXPECT_TRUE(fs::is_directory(*creator->videoFolderURL()));
  // Photos and videos are kept apart by default; with separateImageAndVideoMasterHierarchies off,
  // both would map to Masters.
  EXPECT_NE(*creator->videoFolderURL(), *creator->masterFolderURL());
  ASSERT_TRUE(creator->entityGenerator());
  // The generator continues after the template's own rows.
  EXPECT_EQ(creator->entityGenerator()->makeEntity("x", std::string("filters"))->id_local, 2);
}

TEST(LuminarCreatorPrepare, AFailureLeavesNothingItMadeAndMayBeRetried) {
  tests::TemporaryFolder folder;
  // The obstacle lies beside the catalog folder, not in it. Cleaning up after the failure must
  // remove the new Catalog folder but keep this one, which prepare did not make.
  fs::create_directories(folder.path() / "Masters");
  LuminarCatalogCreatorOptions options("Catalog", folder.path().string());
  auto creator = LuminarCatalogCreator::make(&options);
  try {
    creator->prepare();
    // FAIL returns from the test at once, so the checks after the catch run only when prepare has
    // thrown.
    FAIL() << "an existing masters folder must fail";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotCreateDestination);
  }
  EXPECT_FALSE(creator->isPrepared());
  EXPECT_FALSE(fs::exists(folder.path() / "Catalog"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "Masters"));
  fs::remove(folder.path() / "Masters");
  // The same creator is used again: a failed prepare must not leave it in a state that blocks a
  // second one.
  creator->prepare();
  EXPECT_TRUE(creator->isPrepared());
}

TEST(LuminarCreatorPrepare, ACatalogTemplateThatIsNoDatabaseFailsThePreparation) {
  tests::TemporaryFolder folder;
  const auto bad = folder.path() / "bad.template";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // prepare reads it.
  std::ofstream(bad) << "not a catalog";
  LuminarCatalogCreatorOptions options("Catalog", (folder.path() / "out").string());
  options.databaseTemplateUrl = bad.string();
  auto creator = LuminarCatalogCreator::make(&options);
  EXPECT_THROW(creator->prepare(), CatalogCreatorError);
  EXPECT_FALSE(creator->isPrepared());
  // Here the output folder did not exist beforehand, so it has to go as well, not just the catalog
  // inside it.
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

// The options are changed step by step and each change stays in force for the checks after it, so
// the order of the lines matters.
TEST(LuminarCreatorOptions, FolderPathsAndGenerations) {
  LuminarCatalogCreatorOptions options("C", "/out");
  EXPECT_TRUE(options._ignoreVideos);
  options.appVersion = LuminarAppVersion::luminarNeo;
  EXPECT_EQ(options.catalogType().rawValue(), 13);
  EXPECT_EQ(luminarTemplateName(options.appVersion), "LNeoCatalogBase_v122");
  EXPECT_EQ(options.folderPath(CatalogCreatorOutputFolderType::videoMasters(), "/out"), "/out/Videos");
  options.separateImageAndVideoMasterHierarchies = false;
  EXPECT_EQ(options.folderPath(CatalogCreatorOutputFolderType::videoMasters(), "/out"), "/out/Masters");
  options._videoFolder = "/v";
  // The separate hierarchies are still off here, yet a video folder of its own wins over sharing
  // Masters. It replaces only the base "/out"; the Videos sub-folder is still added.
  EXPECT_EQ(options.folderPath(CatalogCreatorOutputFolderType::videoMasters(), "/out"), "/v/Videos");
  options._masterFolder = "/m";
  EXPECT_EQ(options.folderPath(CatalogCreatorOutputFolderType::photoMasters(), "/out"), "/m/Masters");
  // Asked with Luminar Neo still set as appVersion: the two earlier Luminar types are refused, Neo
  // and Lightroom accepted.
  EXPECT_FALSE(options.convertsEdits(CatalogType::luminar4()));
  EXPECT_FALSE(options.convertsEdits(CatalogType::luminarAI()));
  EXPECT_TRUE(options.convertsEdits(CatalogType::luminarNeo()));
  EXPECT_TRUE(options.convertsEdits(CatalogType::lightroom()));
  // Half of one step as a share of the whole run: halfway through the videos is 37.5%, halfway
  // through the file operations 77.5%. Changing the steps' shares moves these numbers.
  EXPECT_DOUBLE_EQ(progressStep(LuminarCreatorProgressSteps::videos).overallProgress(0.5), 0.375);
  EXPECT_DOUBLE_EQ(progressStep(LuminarCreatorProgressSteps::fileOperations).overallProgress(0.5), 0.775);
  // Null options give a null creator, not an exception.
  EXPECT_FALSE(LuminarCatalogCreator::make(nullptr));
}

}  // namespace
}  // namespace tremoline::kit
