// The Luminar writer's own log lines, each for the failing case that gives it: a destination that
// cannot be prepared, rows that cannot be written, a resource that cannot be copied, a video with
// no file; and the report of a video whose file is gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_template.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/tasks/luminar_database_task.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "kit/metadata/metadata_types.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_version_fixtures.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// A source that holds one video and nothing else.
class VideoReader final : public testing::FakeBareReader, public virtual HasVideos {
 public:
  // The fake base gets an empty catalog, so whatever a conversion finds in this reader comes from
  // the one video. The pointer must not be null, because the lookups below dereference it
  // unchecked.
  explicit VideoReader(std::shared_ptr<testing::FixtureVideoMaster> video)
      : FakeBareReader(testing::FakeCatalog{}), video_(std::move(video)) {}
  // The list shares the test's own object instead of copying it, and the cancellation token is
  // ignored.
  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken) override { return {video_}; }
  std::set<std::string> videoIds() override { return {video_->uuid()}; }
  // An id other than the held video's gives null, so a lookup by a wrong id cannot pass for a hit.
  VideoMasterDefinitionPtr video(const std::string& forId) override {
    return forId == video_->uuid() ? video_ : nullptr;
  }
  // The video belongs to no folder and no root folder: the list forms answer empty and the lookups
  // by id answer nullopt.
  std::vector<std::string> videoFolders() override { return {}; }
  std::optional<std::vector<std::string>> videoFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> videoRootFolders() override { return {}; }
  std::optional<MasterRootFolder> videoRootFolder(const std::string&) override { return std::nullopt; }

 private:
  std::shared_ptr<testing::FixtureVideoMaster> video_;
};

// Prepares a creator on options the case has spoiled; the preparation must refuse. Gives the
// error's description.
std::string preparationRefusal(const LuminarCatalogCreatorOptions& options) {
  // The creator is handed the address of the caller's options. It lives no longer than this call,
  // so the options outlast it.
  auto creator = LuminarCatalogCreator::make(&options);
  if (!creator) return "no creator";
  try {
    // Just CatalogCreatorError counts as a refusal. An exception of another type leaves the helper
    // and ends the whole table test, so the rows after it would not run.
    creator->prepare();
  } catch (const CatalogCreatorError& error) {
    return error.localizedDescription();
  }
  // Reaching this point means nothing was refused. The returned word holds none of the expected
  // error texts, so a row that names an error fails on it.
  return "prepared";
}

using tests::openCatalog;
using tests::volumeAt;

// One table drives the whole test: each row provokes a single failure and names the log line it
// must leave. The rows capture the locals below by reference and share one database, so they have
// to run inside this body.
TEST(LuminarWriterLogTexts, EachFailingStepLogsItsOwnWords) {
  tests::TemporaryFolder folder;
  int n = 0;
  // Fresh output options below their own folder, so that no case sees another's files.
  const auto optionsFor = [&] {
    // The number follows the calls, not the rows. The six preparation rows take out1 to out6, the
    // database rows take none, and the resource and video rows get out7 and out8.
    const fs::path out = folder.path() / ("out" + std::to_string(++n));
    fs::create_directories(out);
    return LuminarCatalogCreatorOptions("Converted", out.string());
  };
  const fs::path catalogPath = folder.path() / "Rows.luminar";
  // The database rows work on this one real catalog file, built from the template and then opened,
  // so the statements meet the tables Luminar 4 has.
  LuminarCatalogTemplate::buildCatalog(LuminarAppVersion::luminar4, catalogPath);
  auto db = openCatalog(catalogPath);
  GenericEntityGenerator generator;
  // A volume row made in memory. The path and folder rows pass it in directly, so they do not
  // depend on the volume insert having worked.
  const GenericEntity card(5, "A", "/media/a", std::string("volumes"), std::nullopt);
  // A statement against a table that is away for the case fails like a damaged catalog.
  const auto without = [&](const char* table, const std::function<void()>& run) {
    // For "volumes" the table is called volumes_away while the case runs and gets its name back
    // afterwards, rows included. The case has to return normally, since the second rename is a
    // plain statement after it; later rows need the table again.
    db.execute(std::string("ALTER TABLE ") + table + " RENAME TO " + table + "_away");
    run();
    db.execute(std::string("ALTER TABLE ") + table + "_away RENAME TO " + table);
  };

  // Carries the error's description from a row's lambda to the check in the loop, which empties it
  // before each row.
  std::string refusal;
  // The last two members have defaults, so a row may stop after its log line. An empty error
  // switches off the comparison with the refusal.
  const struct {
    const char* name;
    std::function<void()> run;
    LogLevel level;
    const char* line;
    const char* also = "";
    // The error a refused preparation describes itself with.
    const char* error = "";
  } cases[] = {
      {"catalog folder is a file",
       [&] {
         // A plain file occupies the path where the catalog's folder has to go: the output folder
         // plus the catalog name given to the options.
         auto options = optionsFor();
         std::ofstream(fs::path(options._outputFolderPath) / "Converted") << "not a folder";
         refusal = preparationRefusal(options);
       },
       LogLevel::error, "Unexpected error: ", ". The directory should not exist",
       "The destination directory could not be created because of an error: "},
      {"the preparation's own line",
       [&] {
         // The same obstacle as in the row above. One refusal logs at two levels and a row holds
         // one level, so the severe line needs its own row.
         auto options = optionsFor();
         std::ofstream(fs::path(options._outputFolderPath) / "Converted") << "not a folder";
         refusal = preparationRefusal(options);
       },
       LogLevel::severe, "LuminarCreator failed to prepare due to the following error: "},
      {"catalog file already there",
       [&] {
         // Here the catalog folder exists as a real folder and the catalog file inside it is
         // taken, which moves the failure from creating the folder to copying the template.
         auto options = optionsFor();
         const fs::path catalogFolder = fs::path(options._outputFolderPath) / "Converted";
         fs::create_directories(catalogFolder);
         std::ofstream(catalogFolder / "Converted.luminar") << "an earlier catalog";
         refusal = preparationRefusal(options);
       },
       LogLevel::error, "Copying the template database(s) failed because of error: ", "",
       "Copying the empty catalog templates into the destination folder failed because of an error: "},
      {"masters folder not empty",
       [&] {
         // Nothing is put into the masters folder. That it exists before the preparation is enough
         // for the refusal.
         auto options = optionsFor();
         fs::create_directories(
             options.folderPath(CatalogCreatorOutputFolderType::photoMasters(), options._outputFolderPath));
         refusal = preparationRefusal(options);
       },
       LogLevel::error, "The master destination should be empty", "",
       "An error was encountered when creating the destination as the folder for masters is not empty"},
      {"previews folder not empty",
       [&] {
         // Previews are switched on explicitly, so that their folder matters to this run whatever
         // the default is.
         auto options = optionsFor();
         options._previewImportType = PreviewImportType::Always;
         fs::create_directories(
             options.folderPath(CatalogCreatorOutputFolderType::previewMasters(), options._outputFolderPath));
         refusal = preparationRefusal(options);
       },
       LogLevel::error, "The previews destination should be empty", "",
       "An error was encountered when creating the destination as the folder for previews is not empty"},
      {"videos folder not empty",
       [&] {
         // As with the previews, videos are asked for explicitly, so the check of their folder
         // does not hang on a default.
         auto options = optionsFor();
         options._ignoreVideos = false;
         fs::create_directories(
             options.folderPath(CatalogCreatorOutputFolderType::videoMasters(), options._outputFolderPath));
         refusal = preparationRefusal(options);
       },
       LogLevel::error, "The video destination should be empty", "",
       "An error was encountered when creating the destination as the folder for videos is not empty"},
      {"volume row",
       [&] {
         // The task reports a failed write through its return value, not by throwing, so the table
         // gets its name back and the log can be checked afterwards.
         without("volumes", [&] {
           EXPECT_FALSE(LuminarDatabaseTask::getAndInsertVolume(db, "/media/a/DCIM", volumeAt("/media/a"), generator));
         });
       },
       LogLevel::error, "Failed to write volumes info in LuminarRefFolderCreationTask because of error "},
      {"path row",
       [&] {
         without("paths", [&] {
           EXPECT_FALSE(LuminarDatabaseTask::getAndInsertPath(db, "/media/a/DCIM", card, volumeAt("/media/a"),
                                                              generator, std::nullopt));
         });
       },
       LogLevel::error, "Failed to write paths info in LuminarRefFolderCreationTask because of error "},
      {"reference folder row",
       [&] {
         without("reffolders", [&] {
           EXPECT_FALSE(LuminarDatabaseTask::getAndInsertRefFolder(db, card, "/media/a/Photos", volumeAt("/media/a"),
                                                                   "2020", generator));
         });
       },
       LogLevel::error, "Failed to write refFolder info in LuminarRefFolderCreationTask because of error "},
      {"reference folder tree",
       [&] {
         // The folder goes in while every table is in place, so the tree has something to record
         // when its own table is away. A failed ASSERT leaves just this lambda; the loop goes on
         // to the log check.
         ASSERT_TRUE(LuminarDatabaseTask::getAndInsertRefFolder(db, card, "/media/a/Photos", volumeAt("/media/a"),
                                                                "2020", generator));
         // No return value is checked here, so the log line is the sole evidence of the failure.
         without("reffolder_system", [&] { LuminarDatabaseTask::getAndInsertRefFolderSystem(db, generator); });
       },
       LogLevel::error, "Failed to write luRefFolderSystem info in LuminarRefFolderCreationTask because of error "},
      {"image without a file name",
       [&] {
         // The master gets an id and a path but no file name. The task must not take a.jpg from
         // the end of the path; it has to refuse the image and log both the nil name and the path.
         testing::FakeMasterRow row;
         row.uuid = "M1";
         row.masterPath = "/media/a/DCIM/a.jpg";
         const testing::FakeMaster master(row);
         const testing::FakeVersion version({"V1", "M1", std::nullopt});
         const GenericEntity path(1, "P", "5:DCIM", std::string("paths"), std::nullopt);
         EXPECT_FALSE(LuminarDatabaseTask::getAndInsertImage(db, master, version, "", path, generator, nullptr));
       },
       LogLevel::error, "Failed to write master because of error fileName: nil", "masterPath: /media/a/DCIM/a.jpg"},
      {"resource that is no file",
       [&] {
         const fs::path source = folder.path() / "Source";
         // This creates sky.jpg itself as a folder, so the source of the copy exists but is not a
         // file.
         fs::create_directories(source / "History" / "resources" / "sky.jpg");
         const std::string catalog = (source / "Source.luminarai").string();
         // The fixture is closed before the reader opens the same catalog file.
         tests::LuminarFixture(catalog, 124, 5).close();
         auto reader = LuminarCatalogHelper::make(catalog, {});
         reader->load(CatalogLoadingHint::standard);
         auto options = optionsFor();
         ConversionCoordinator coordinator(reader, LuminarCatalogCreator::make(&options));
         // The creator is not prepared in this row, so the target folder is made by hand. With it
         // in place, a missing destination cannot be the cause of the failure.
         const fs::path destination = folder.path() / "Copied";
         fs::create_directories(destination / "History" / "resources");
         coordinator.setDestinationRoot(destination.string());
         LuminarTaskContext context(CatalogType::luminarAI(), LuminarAppVersion::luminarAI, nullptr,
                                    destination.string(), false);
         LuminarResourceCopyTask task(
             LuminarResourceToCopy{"sky.jpg", (source / "History" / "resources" / "sky.jpg").string()});
         // The task may throw, return nothing or return an unsuccessful result; a reported success
         // alone is wrong. The log line checked by the loop is the same in each case.
         try {
           const auto result = task.run(context, coordinator);
           EXPECT_FALSE(result && result->success());
         } catch (const CatalogCreatorError&) {
         }
       },
       LogLevel::error, "Failed to copy resources because of error "},
      {"video without a file",
       [&] {
         // The video has no path at all, unlike the one in the last test, which has a path with no
         // file behind it.
         auto video = std::make_shared<testing::FixtureVideoMaster>();
         video->id = "VM-LOST";
         video->path.reset();
         auto options = optionsFor();
         options._ignoreVideos = false;
         // Copying referenced files is on, so the run has to look for the file. The last test
         // shows that a referenced video left in place is not reported.
         options._copyReferencedMasterFiles = true;
         const auto outcome = convertIntoLuminar(std::make_shared<VideoReader>(video), options);
         // A video that cannot be found is logged, but the conversion as a whole still succeeds.
         EXPECT_FALSE(outcome.error);
       },
       LogLevel::error, "The video VM-LOST could not be located and cannot be copied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The collector is made anew for each row and before the row runs, so it hears that row's
    // lines and an earlier row cannot satisfy a later one.
    testing::KitLogLines log;
    refusal.clear();
    c.run();
    EXPECT_TRUE(log.has(c.level, {c.line, c.also})) << log.all();
    // Tests the first character, so rows without an error text skip the comparison.
    if (*c.error) {
      EXPECT_NE(refusal.find(c.error), std::string::npos) << refusal;
    }
  }
}

// A clip is copied into the folders of the day it was taken, also in the last moment of a day
// before 1970.
TEST(LuminarWriterVideos, AClipOfTheLastMomentOfADayBefore1970IsFiledUnderThatDay) {
  // East of UTC, so the wall clock's instant lies before 1970 too.
  tests::ScopedTimeZone zone("Asia/Tokyo");
  tests::TemporaryFolder folder;
  auto video = std::make_shared<testing::FixtureVideoMaster>();
  video->id = "VM-OLD";
  video->path = (folder.path() / "Videos" / "Clip.MOV").string();
  fs::create_directories(folder.path() / "Videos");
  // The folder is made first because a stream does not create it, and the file gets real bytes so
  // there is something to copy.
  std::ofstream(*video->path) << "movie bytes";
  // The half second is the point. Read as seconds from the start of 1970, this wall clock is -0.5;
  // cut towards zero it becomes 0, which is 1 January 1970, while rounding down to -1 stays on 31
  // December.
  video->capture = recordedDateFromText("1969-12-31T23:59:59.5").value().date;
  LuminarCatalogCreatorOptions options("Dated", (folder.path() / "out").string());
  options._ignoreVideos = false;
  options._copyReferencedMasterFiles = true;
  // This layout produces the year, month and day folders that the last check looks for.
  options._folderLayout = FolderLayoutType::YearMonthDay;
  const auto outcome = convertIntoLuminar(std::make_shared<VideoReader>(video), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  std::vector<std::string> copies;
  // The whole output is searched by file name, so the test does not fix the name of the folder
  // above the year, and a second copy elsewhere would be noticed.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
    if (entry.path().filename() == "Clip.MOV") copies.push_back(entry.path().generic_string());
  // Must stop the test on a mismatch, since the next line reads the first element.
  ASSERT_EQ(copies.size(), 1u);
  // The paths were collected in generic form, with forward slashes on every platform, so this
  // ending can be compared as text.
  EXPECT_TRUE(copies[0].ends_with("/1969/12/31/Clip.MOV")) << copies[0];
}

// A video whose file is gone is not copied, and the run's report names it by its file name; a
// referenced one the run leaves where it is was never to be copied.
TEST(LuminarWriterVideos, AVideoWhoseFileIsGoneIsReported) {
  tests::TemporaryFolder folder;
  for (const bool copyReferenced : {true, false}) {
    SCOPED_TRACE(copyReferenced);
    auto video = std::make_shared<testing::FixtureVideoMaster>();
    video->id = "VM-GONE";
    // The Videos folder is never created in this test, so the path is well formed but leads
    // nowhere.
    video->path = (folder.path() / "Videos" / "Clip.MOV").string();
    // Both runs write below the same folder. Different catalog names keep the second from meeting
    // the first one's output, which the preparation would refuse.
    LuminarCatalogCreatorOptions options(copyReferenced ? "Copied" : "Referenced", folder.path().string());
    options._ignoreVideos = false;
    options._copyReferencedMasterFiles = copyReferenced;
    const auto outcome = convertIntoLuminar(std::make_shared<VideoReader>(video), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto missing = outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                      CatalogCreatorIssueSubCategory::missingFile());
    // One issue when the file was to be copied, none when it was to stay where it is. The ASSERT
    // also protects the front() calls below from an empty list.
    ASSERT_EQ(missing.size(), copyReferenced ? 1u : 0u);
    if (copyReferenced) {
      // The issue's object stands for the file and is named by its full path; the short file name
      // sits in the reference attached to it.
      EXPECT_EQ(missing.front().kind, CatalogObjectProxy::Case::fileOnDisk);
      EXPECT_EQ(missing.front().name, *video->path);
      ASSERT_TRUE(missing.front().reference);
      EXPECT_EQ(missing.front().reference->name, "Clip.MOV");
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
