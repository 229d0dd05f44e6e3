// The Lightroom writer's refusals log their own line and describe themselves in the string table's
// words; its structure and task failures say which file or keyword they could not place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/bridge/lightroom_plugin_installer.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/model/catalog_volume.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lr_task_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// One way to make prepare() refuse. The level matters only when `logged` has text, since the log
// is not searched otherwise.
struct PrepareFailure {
  const char* name;
  // Arranges the destination below `folder` and gives the options of the run.
  std::function<LightroomCatalogCreatorOptions(const fs::path& folder)> arrange;
  LogLevel level;
  std::string logged;       // empty: the refusal logs nothing of its own
  std::string description;  // held in the error's text
};

// The folder is the parent of the catalog: the catalog itself goes to Trip/Trip.lrcat below it, as
// the case of an existing catalog relies on.
LightroomCatalogCreatorOptions tripIn(const fs::path& folder) {
  return LightroomCatalogCreatorOptions("Trip", LRLibraryVersion::v12, folder.string());
}

// Each case spoils one thing that prepare() needs and leaves the rest usable, so the refusal can
// be traced to that one cause.
TEST(LightroomWriterLogTexts, RefusedPreparationsLogAndDescribeThemselves) {
  const PrepareFailure cases[] = {
      {"given template that is not there",
       [](const fs::path& folder) {
         // The path is only named and no file is made, so the template is missing when prepare()
         // looks for it.
         auto options = tripIn(folder);
         options.databaseTemplateUrl = (folder / "absent.lrcat").string();
         return options;
       },
       LogLevel::severe,
       "_prepareTemplatesAndPaths(): Missing the template catalog file that should be localized here:'",
       "An important file could not be located on disk (Lightroom DB template)."},
      {"given previews template that is not there",
       [](const fs::path& folder) {
         // This refusal has no log text to compare, so only the description in the error tells it
         // from the case above.
         auto options = tripIn(folder);
         options.previewsTemplateUrl = (folder / "absent.lrdata").string();
         return options;
       },
       LogLevel::severe, "", "An important file could not be located on disk (Lightroom DB Previews)."},
      {"output folder that is a file",
       [](const fs::path& folder) {
         // The temporary stream closes at the end of this statement, so the plain file is on disk
         // before the creator tries to use its path as a folder.
         std::ofstream(folder / "plain") << "x";
         return LightroomCatalogCreatorOptions("Trip", LRLibraryVersion::v12, (folder / "plain").string());
       },
       LogLevel::error, ". The directory should not exist",
       "The destination directory could not be created because of an error: "},
      {"catalog already there",
       [](const fs::path& folder) {
         // A file already stands where the template would be copied, and the copy must fail
         // instead of replacing it.
         fs::create_directories(folder / "Trip");
         std::ofstream(folder / "Trip" / "Trip.lrcat") << "mine";
         return tripIn(folder);
       },
       LogLevel::error, "_prepareTemplatesAndPaths(): Copying the template databases failed because of error: ",
       "Copying the empty catalog templates into the destination folder failed because of an error: "},
      {"masters folder already there",
       [](const fs::path& folder) {
         auto options = tripIn(folder);
         // An empty folder is enough here: its presence alone makes the preparation stop.
         fs::create_directories(folder / options.MASTER_FOLDER_NAME);
         return options;
       },
       LogLevel::error, "_prepareTemplatesAndPaths(): The master destination should be empty",
       "An error was encountered when creating the destination as the folder for masters is not empty"},
      {"previews folder already there while previews are imported",
       [](const fs::path& folder) {
         auto options = tripIn(folder);
         // Set outright, so that the case does not depend on the default import type.
         options._previewImportType = PreviewImportType::Always;
         fs::create_directories(folder / options.PREVIEW_FOLDER_NAME);
         return options;
       },
       LogLevel::error, "_prepareTemplatesAndPaths(): The preview destination should be empty",
       "An error was encountered when creating the destination as the folder for previews is not empty"},
      {"videos folder already there",
       [](const fs::path& folder) {
         auto options = tripIn(folder);
         fs::create_directories(folder / options.VIDEO_FOLDER_NAME);
         return options;
       },
       LogLevel::error, "_prepareTemplatesAndPaths(): The video destination should be empty",
       "An error was encountered when creating the destination as the folder for videos is not empty"},
      {"masters folder below a file",
       [](const fs::path& folder) {
         // No folder can be created below a plain file. The output folder "out" has no such
         // obstacle, so the failure comes from the masters path, the last argument.
         std::ofstream(folder / "not-a-folder") << "x";
         return LightroomCatalogCreatorOptions("Trip", LRLibraryVersion::v12, (folder / "out").string(), std::nullopt,
                                               (folder / "not-a-folder").string());
       },
       LogLevel::error, "", "The destination path for the masters could not be created because of an error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, because what one case puts in place would also block the next.
    tests::TemporaryFolder folder;
    // make() is handed a pointer to these options, so they are kept in a named variable that
    // outlives the creator.
    const auto options = c.arrange(folder.path());
    auto creator = LightroomCatalogCreator::make(&options);
    testing::KitLogLines log;
    try {
      creator->prepare();
      ADD_FAILURE() << "the preparation must be refused";
    } catch (const CatalogCreatorError& error) {
      // Only a part is searched for, because several descriptions end in "because of an error: "
      // and continue with details that depend on the cause.
      EXPECT_NE(error.localizedDescription().find(c.description), std::string::npos) << error.localizedDescription();
    }
    // A refused preparation must not leave the creator looking ready for a run.
    EXPECT_FALSE(creator->isPrepared());
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.has(c.level, {c.logged})) << log.all();
    }
  }
}

TEST(LightroomWriterLogTexts, AFailedPlugInInstallationIsLogged) {
  tests::TemporaryFolder folder;
  LightroomPlugInEnvironment environment;
  // The home folder lies in the temporary folder, so the test stays away from the real user's
  // files.
  environment.homeFolder = folder.path() / "home";
  // Answers yes on every machine, so the test does not depend on Lightroom being installed where
  // it runs.
  environment.isLightroomInstalled = [] { return true; };
  environment.templatePlugin = folder.path() / "resources" / "dravon-opener.lrplugin";  // not shipped
  testing::KitLogLines log;
  EXPECT_THROW(LightroomPluginInstaller::installPluginIfNeeded(environment), PlugInInstallError);
  EXPECT_TRUE(log.has(LogLevel::error, {"Unable to setup Lightroom plugin "})) << log.all();
}

// `fail` makes the call and checks for itself that nothing came back; the loop then looks for
// `logged` at error level.
struct PlacementFailure {
  const char* name;
  std::function<void(testing::LRTaskBench& bench)> fail;
  std::string logged;
};

// Masters M1 under /Photos and M2 outside every root folder.
testing::LRFixtureCatalog placementCatalog() {
  testing::LRFixtureCatalog catalog;
  catalog.rootFolders = {"/Photos"};
  catalog.masters = {{"M1", std::string("/Photos/a.jpg"), std::nullopt},
                     {"M2", std::string("/Elsewhere/b.jpg"), std::nullopt}};
  catalog.versions = {{"V1", "M1", true, std::nullopt}, {"V2", "M2", true, std::nullopt}};
  return catalog;
}

// A path that cannot be placed gives an empty result and an error line, not an exception. Most
// expected texts stop at the opening bracket, so the list of roots itself is not compared.
TEST(LightroomWriterLogTexts, FilesThatCannotBePlacedAreLoggedWithTheKnownRoots) {
  const PlacementFailure cases[] = {
      {"master without a path",
       [](testing::LRTaskBench& bench) {
         EXPECT_FALSE(bench.creator->_extractRelativePathFrom(std::nullopt, *bench.coordinator, false));
       },
       "LightroomCatalogCreator: The master path is nil. Known root folders are ["},
      {"master outside every root folder",
       [](testing::LRTaskBench& bench) {
         EXPECT_FALSE(bench.creator->_extractRelativePathFrom("/Elsewhere/b.jpg", *bench.coordinator, false));
       },
       "LightroomCatalogCreator: Could not derive the root folder from the master path /Elsewhere/b.jpg. Known "
       "root folders are ["},
      {"video outside every root folder",
       [](testing::LRTaskBench& bench) {
         // The last argument chooses between photo and video: `true` makes the message speak of
         // the video path and the root video folders.
         EXPECT_FALSE(bench.creator->_extractRelativePathFrom("/Elsewhere/c.mov", *bench.coordinator, true));
       },
       "LightroomCatalogCreator: Could not derive the root folder from the video path /Elsewhere/c.mov. Known "
       "root video folders are ["},
      {"library folder of a master outside every root folder",
       [](testing::LRTaskBench& bench) {
         // The volume is mounted at "/", so it contains the path. What is missing is a root
         // folder, not a volume.
         const CatalogVolume volume("/", "Root", "Root", "", true, "/");
         EXPECT_FALSE(
             bench.creator->_getLibraryFolderEntityFrom("/Elsewhere/b.jpg", volume, *bench.coordinator, false, false));
       },
       "LightroomCatalogCreator: There is no rootFolderPath for /Elsewhere/b.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own bench, so nothing the coordinator learned in one case carries over to
    // another.
    auto bench = testing::LRTaskBench::over(placementCatalog());
    testing::KitLogLines log;
    c.fail(*bench);
    EXPECT_TRUE(log.has(LogLevel::error, {c.logged})) << log.all();
  }

  // A keyword node without its keyword fails its task in the string table's words.
  auto bench = testing::LRTaskBench::over(placementCatalog());
  // The constructor accepts a null keyword; the error appears only when the task runs.
  LRKeywordCreationTask empty(nullptr);
  try {
    bench->run(empty);
    ADD_FAILURE() << "a keyword task without a keyword must fail";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.reason(), "Cannot find the keyword value.");
  }
}

}  // namespace
}  // namespace tremoline::kit
