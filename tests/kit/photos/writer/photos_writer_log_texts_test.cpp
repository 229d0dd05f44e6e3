// The Photos writer's own log lines and errors, each for the failing case that gives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/model/catalog_labels.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_task_context.h"
#include "kit/photos/creator/photos_library_template.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lr_task_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// Gives back a creator that is not yet prepared. A test that opens the database itself calls
// prepare() first, while runConversion below is handed the creator as it comes. A templateUrl
// makes the new library start from that library instead of the default template.
std::shared_ptr<NewApplePhotosCatalogCreator> photosCreator(const std::string& name, const fs::path& out,
                                                            std::optional<std::string> templateUrl = std::nullopt) {
  NewApplePhotosCatalogCreatorOptions options(name, out.string());
  options.databaseTemplateUrl = std::move(templateUrl);
  // make() gets a pointer to a local object, so that pointer is good only for the length of this
  // call.
  return NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
}

// The tasks' lines, each from one task run on a prepared library.
TEST(PhotosWriterLogTexts, TasksThatCannotDoTheirWorkSayWhy) {
  tests::TemporaryFolder folder;
  auto creator = photosCreator("Texts", folder.path() / "out");
  // The library has to exist before the context and the connection are made: both read
  // databaseURL(), and the context also takes the root key of the album tree.
  creator->prepare();
  testing::LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/Users/anna/Pictures/a.jpg"), std::nullopt}};
  catalog.versions = {{"V1", "M1", true, std::nullopt}};
  auto reader = std::make_shared<testing::LRFixtureReader>(catalog);
  ConversionCoordinator coordinator(reader, creator);
  NewApplePhotosTaskContext context(CatalogType::lightroom(), creator->entityGenerator(),
                                    fs::path(*creator->databaseURL()).parent_path().string(), false, false,
                                    creator->store(), creator->albumsRootID());
  core::db::Configuration configuration;
  // Without foreign key enforcement SQLite accepts rows that refer to keys no table holds, so a
  // task can run here without the rows around it.
  configuration.foreignKeysEnabled = false;
  core::db::Database db(*creator->databaseURL(), configuration);
  // SQLite keeps application-defined functions per connection, so this connection needs its own
  // registration before a statement fires one of the library's triggers.
  registerCoreDataTriggerFunctions(db);

  NewApplePhotosCollectionSource project;
  project.uuid = "P1";
  project.name = "Alone";
  // No collection of this uuid was written, so the task falls back to the "All Projects" folder.
  // That folder was not written either, which is why the expected line ends in ID -1 although the
  // task succeeds.
  project.parentUuid = "gone";
  project.kind = NewApplePhotosCollectionSource::Kind::project;
  project.rootType = OrganizableRootType::projects;

  const struct {
    const char* name;
    std::function<void()> run;
    LogLevel level;
    const char* line;
  } cases[] = {
      {"project without its parent",
       [&] {
         NewApplePhotosCollectionTask task(project, false, true, false);
         EXPECT_TRUE(task.run(db, context, coordinator)->success());
       },
       LogLevel::debug, "attaching the object 'Alone' to the 'All Projects' node with ID -1"},
      {"asset rows refused",
       [&] {
         // The asset's destination is planned under its local key before the run. An asset without
         // one fails too, and the case would then no longer be about the refused rows.
         context.destinations->plan(creator->entityGenerator()->makeEntity("V1", std::string("ZASSET"))->id_local,
                                    "/Users/anna/Pictures/a.jpg", "/Users/anna/Pictures/a.jpg");
         // The table is renamed and not dropped, so that it can be put back unchanged for the case
         // that follows.
         db.execute("ALTER TABLE ZASSET RENAME TO ZASSET_GONE");
         NewApplePhotosMasterAndVersionTask task(reader->version("V1"), nullptr, false);
         EXPECT_FALSE(task.run(db, context, coordinator)->success());
         db.execute("ALTER TABLE ZASSET_GONE RENAME TO ZASSET");
       },
       LogLevel::error, "Failed to write asset info in NewApplesPhotos- because of error "},
      {"adjustment file",
       [&] {
         // This task takes no database: it gets only the context and the coordinator.
         NewApplePhotosPlistFileTask task(reader->version("V1"), (folder.path() / "V1.plist").string());
         EXPECT_TRUE(task.run(context, coordinator)->success());
       },
       LogLevel::debug, "Managing orientation for Unknown - 0 - -1 "},
  };
  // The log is captured anew for each case and before its run, so a line from one case cannot
  // satisfy the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::tremoline::testing::CapturedKitLog log;
    c.run();
    EXPECT_TRUE(log.has(c.level, c.line)) << log.all();
  }
  const NewApplePhotosInternalResAndBookmarkTask bookmark(reader->version("V1"), nullptr, true);
  EXPECT_EQ(bookmark.debugDescription(), "NewApplePhotosBookmarkCreationTask for entity V1 ");
}

// A library whose album tree has no root cannot take albums: the preparation fails and says so.
TEST(PhotosWriterLogTexts, ALibraryWithoutItsAlbumRootIsRefused) {
  tests::TemporaryFolder folder;
  auto first = photosCreator("Rootless", folder.path() / "first");
  first->prepare();
  // Both paths are dereferenced below, so the test stops here if the preparation left one of them
  // empty.
  ASSERT_TRUE(first->bundleURL() && first->databaseURL());
  {
    // The connection lives in a block of its own and is gone before the damaged library serves as
    // the template of the second one.
    core::db::Configuration configuration;
    configuration.foreignKeysEnabled = false;
    core::db::Database db(*first->databaseURL(), configuration);
    // Kind 3999 marks the root of the album tree. With enforcement off the row can go even where
    // other albums still name it as their parent.
    db.execute("DELETE FROM ZGENERICALBUM WHERE ZKIND = 3999");
  }
  auto second = photosCreator("Second", folder.path() / "second", *first->bundleURL());
  ::tremoline::testing::CapturedKitLog log;
  try {
    // prepare() has to throw a CatalogCreatorError. A normal return reaches the failure below it,
    // and an exception of another type is not caught here, so GoogleTest reports it.
    second->prepare();
    ADD_FAILURE() << "prepared without an album root";
  } catch (const CatalogCreatorError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("The catalog database could not be accessed as expected when loading "
                        "the catalog album structure."),
              std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(log.has(LogLevel::severe, "Unable to find the PK for the Apple Photos MyAlbums node. Error was : "))
      << log.all();
  EXPECT_TRUE(log.has(LogLevel::severe, "The catalog database did not return a valid album structure (no root node)."))
      << log.all();
}

// A master without a file name still converts, and the run says which one lacked it.
TEST(PhotosWriterLogTexts, AMasterWithoutItsFileNameIsReportedAndTheStepsAreLogged) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::makeNamedAndNamelessMasters((folder.path() / "files").string());
  auto creator = photosCreator("Nameless", folder.path() / "out");
  ::tremoline::testing::CapturedKitLog log;
  const auto outcome = runConversion(std::make_shared<testing::FakeReader>(catalog), creator);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  // Neither identifier is contained in the other, so the line about one master cannot be mistaken
  // for a line about the other.
  EXPECT_TRUE(log.has(LogLevel::warning, "no path or filename for M-NAMELESS")) << log.all();
  EXPECT_FALSE(log.has(LogLevel::warning, "no path or filename for M-NAMED")) << log.all();
  EXPECT_TRUE(log.has(LogLevel::info, "Creating the extra folders and albums")) << log.all();
  const auto objects = outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                    CatalogCreatorIssueSubCategory::missingFileInfo());
  // Exactly one object is expected: the named master must not be listed, nor the nameless one
  // twice. The report is printed when the count is off.
  ASSERT_EQ(objects.size(), 1u) << outcome.result->csvData().value_or("");
  // The run ends with the note that points at the losses listed per item.
  const auto notes = outcome.result->issueObjects(
      CatalogCreatorIssueCategory::catalogContent,
      CatalogCreatorIssueSubCategory::info(
          "Apple Photos cannot hold everything a source catalog holds: this report lists, item by item, what the new "
          "library does not have"));
  EXPECT_EQ(notes.size(), 1u) << outcome.result->csvData().value_or("");
}

// The run closes with the count of previews made into pictures of their own, for a reader that
// keeps previews: the Photos writer makes none (the source's previews become the library's
// thumbnails). A reader without previews gets no such note.
TEST(PhotosWriterLogTexts, AReaderThatKeepsPreviewsGetsTheClosingCountOfPreviews) {
  tests::TemporaryFolder folder;
  ::tremoline::testing::buildSampleFolderTree(folder.path() / "tree");
  // Issues are counted by this whole message, so a run that closes with another count of previews
  // would give 0 here.
  const auto none = CatalogCreatorIssueSubCategory::message("No previews were exported");
  struct Case {
    const char* what;
    CatalogHelperPtr reader;
    std::size_t notes;
  };
  const Case cases[] = {
      {"a folder tree", FinderCatalogHelper::make((folder.path() / "tree").string(), {}), 1},
      {"a reader without previews",
       std::make_shared<testing::FakeReader>(testing::makeNamedAndNamelessMasters((folder.path() / "files").string())),
       0},
  };
  for (const auto& c : cases) {
    // Both libraries are called "Notes", so each run gets an output folder named after its case
    // and does not meet the files of the other.
    const auto outcome = runConversion(c.reader, photosCreator("Notes", folder.path() / "out" / c.what));
    ASSERT_FALSE(outcome.error) << c.what;
    ASSERT_TRUE(outcome.result) << c.what;
    EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent, none), c.notes)
        << c.what << "\n"
        << outcome.result->csvData().value_or("");
  }
}

}  // namespace
}  // namespace tremoline::kit
