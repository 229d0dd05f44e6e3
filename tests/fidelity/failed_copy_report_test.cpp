// A photo or video whose copy fails after its rows were planned is not converted: the report names it
// as not arrived and lists no loss of it, in every writer that takes back what it planned for it. Every
// line of a writer names its item as the loss lines do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_space.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/failing_copies.h"
#include "support/image_fixtures.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const std::string kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg";
const std::string kClip = "clip.mov";

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// The images a Luminar catalog written below `out` holds by file name, with their migration records and
// the state files of their history.
std::vector<std::string> luminarImagesAndStates(const fs::path& out) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    const auto extension = entry.path().extension();
    if (extension == ".luminar" || extension == ".luminarai" || extension == ".luminarneo") {
      core::db::Database db(entry.path().string());
      for (const auto& row : db.fetchAll("SELECT path_wide_ch FROM images ORDER BY path_wide_ch"))
        found.push_back(row.require<std::string>("path_wide_ch"));
      // A row naming an image the catalog does not have.
      for (const auto* orphans :
           {"SELECT count(*) FROM filters_images WHERE _val_id_int_64 NOT IN (SELECT _id_int_64 FROM images)",
            "SELECT count(*) FROM paths_images WHERE _val_id_int_64 NOT IN (SELECT _id_int_64 FROM images)",
            "SELECT count(*) FROM image_user_attributes WHERE _out_id_int_64 NOT IN (SELECT _id_int_64 FROM images)",
            "SELECT count(*) FROM image_exiv_attributes WHERE _out_id_int_64 NOT IN (SELECT _id_int_64 FROM images)",
            "SELECT count(*) FROM image_history_state_proxy WHERE _image_id_int_64 NOT IN (SELECT _id_int_64 FROM "
            "images)",
            "SELECT count(*) FROM img_history_states WHERE _id_int_64 NOT IN (SELECT _state_id_int_64 FROM "
            "image_history_state_proxy)"})
        if (db.fetchValue<std::int64_t>(orphans).value_or(0) > 0) found.push_back(std::string("orphan: ") + orphans);
    } else if (entry.path().filename() == "migration_db.db") {
      core::db::Database db(entry.path().string());
      for (const auto& row : db.fetchAll("SELECT src_filename_wide_ch FROM migrated_images"))
        found.push_back("migrated " + row.require<std::string>("src_filename_wide_ch"));
    } else if (extension == ".state") {
      found.push_back("state");
    }
  }
  return found;
}

using tests::FailingCopies;

// The photo and the video have losses in every writer when they arrive (Lightroom's video none):
// when their copies fail they have none, and every other item keeps its lines. Photos' rows of a photo
// and of a video stay when its copy fails: their lines stay with them.
TEST(FailedCopyReport, AnItemWhoseCopyFailsLosesNothingInTheReport) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  struct Run {
    std::string destination;
    bool clipHasLosses;
    bool photoRowStays;
    bool clipRowStays;
  };
  for (const auto& [destination, clipHasLosses, photoRowStays, clipRowStays] :
       std::vector<Run>{{"Lightroom", false, false, false},
                        {"Capture One", true, false, false},
                        {"Folder tree", true, false, false},
                        {"Luminar 4", true, false, false},
                        {"LuminarAI", true, false, false},
                        {"Luminar Neo", true, false, false},
                        {"Photos", true, true, true}}) {
    SCOPED_TRACE(destination);
    const auto whole = testing::copyingConversion(destination, source, folder.path() / (destination + " whole"));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(testing::lossLinesNaming(*whole, kTokyo).empty()) << whole->csvData().value_or("");
    EXPECT_EQ(testing::lossLinesNaming(*whole, kClip).empty(), !clipHasLosses) << whole->csvData().value_or("");
    std::optional<CatalogCreatorResult> failing;
    {
      const FailingCopies failures({kTokyo, kClip});
      failing = testing::copyingConversion(destination, source, folder.path() / (destination + " failing"));
    }
    ASSERT_TRUE(failing);
    const auto log = failing->csvData().value_or("");
    const auto none = std::vector<std::string>{};
    EXPECT_EQ(testing::lossLinesNaming(*failing, kTokyo),
              photoRowStays ? testing::lossLinesNaming(*whole, kTokyo) : none)
        << log;
    EXPECT_EQ(testing::lossLinesNaming(*failing, kClip), clipRowStays ? testing::lossLinesNaming(*whole, kClip) : none)
        << log;
    if (destination.rfind("Luminar", 0) == 0) {
      // Nothing of the photo stays in the catalog: no image row, no row naming it, no migration record,
      // no state file of its edits (Luminar Neo writes none).
      const auto wholeCatalog = luminarImagesAndStates(folder.path() / (destination + " whole"));
      const auto tokyo = std::count(wholeCatalog.begin(), wholeCatalog.end(), kTokyo);
      ASSERT_GT(tokyo, 0);
      const auto states = std::count(wholeCatalog.begin(), wholeCatalog.end(), "state");
      EXPECT_EQ(states > 0, destination != "Luminar Neo");
      const auto written = luminarImagesAndStates(folder.path() / (destination + " failing"));
      EXPECT_EQ(std::count(written.begin(), written.end(), kTokyo), 0);
      EXPECT_EQ(std::count(written.begin(), written.end(), "migrated " + kTokyo), 0);
      for (const auto& entry : written) EXPECT_EQ(entry.rfind("orphan", 0), std::string::npos) << entry;
      EXPECT_LT(std::count(written.begin(), written.end(), "state"), std::max<std::ptrdiff_t>(states, 1));
      EXPECT_LE(written.size(), wholeCatalog.size() - static_cast<std::size_t>(2 * tokyo));
    }
    // Named as not arrived in the item column, as the loss lines name it, so that a report filtered by
    // photo finds it.
    for (const auto& name : {kTokyo, kClip}) {
      const auto rows = failing->issueRows();
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                              [&](const auto& row) {
                                return row.subCategory.which !=
                                           CatalogCreatorIssueSubCategory::Case::lossInDestination &&
                                       row.catalogObject.rfind(name, 0) == 0;
                              }))
          << name << "\n"
          << log;
    }
    for (const auto* other : {"Ribeira.jpg", "IMG_0003.jpg", "scan.jpg"})
      EXPECT_EQ(testing::lossLinesNaming(*failing, other), testing::lossLinesNaming(*whole, other)) << other;
  }
}

// An edited copy of a takeout becomes a version of its original's master: the line saying what of it
// is lost names it by its master's file and its own name, as the loss lines name the copy.
TEST(FailedCopyReport, AnEditedCopysLineNamesItAsTheLossLinesDo) {
  tests::TemporaryFolder folder;
  const std::string photo = "\xE5\xA4\x8F \xE6\xB5\xB7.jpg";  // 夏 海.jpg
  const std::string edited = "\xE5\xA4\x8F \xE6\xB5\xB7-edited.jpg";
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  tremoline::testing::writeTakeoutMedia(photos / photo, 1, true);
  tremoline::testing::writeTakeoutMedia(photos / edited, 2, true);
  tremoline::testing::writeTakeoutText(photos / (photo + ".json"),
                                       tremoline::testing::takeoutPhotoJson(photo, "1600000000"));
  const auto reader = [&] {
    return CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  };
  const std::string copy = photo + " (" + edited + ")";
  for (const std::string destination : {"Lightroom", "Folder tree"}) {
    SCOPED_TRACE(destination);
    std::optional<CatalogCreatorResult> result;
    if (destination == "Lightroom") {
      LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
      result = convertIntoLightroom(reader(), options).result;
    } else {
      FoldersCatalogCreatorOptions options("Out", (folder.path() / "tree").string(), FolderLayoutType::YearMonth);
      options.exportSidecarXMP_ = true;
      options.copyReferencedMasterFiles_ = true;
      result = convertIntoFolders(reader(), options).result;
    }
    ASSERT_TRUE(result);
    const auto log = result->csvData().value_or("");
    std::vector<std::string> named;
    for (const auto& row : result->issueRows())
      if (row.catalogObject.find(edited) != std::string::npos) named.push_back(row.catalogObject);
    ASSERT_FALSE(named.empty()) << log;
    for (const auto& name : named) EXPECT_EQ(name.substr(0, copy.size()), copy) << log;
  }
}

// A video whose file row names no folder the catalog has (a folder removed by hand) has no path: each
// writer leaves it out with a line naming it by the catalog's name of it, never by its uuid, and lists
// no loss of it.
TEST(FailedCopyReport, AVideoWithoutAPathIsNamedByItsCatalogName) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(source);
    db.execute("UPDATE AgLibraryFile SET folder = 987654 WHERE baseName = 'clip'");
  }
  const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-|^VID");
  for (const std::string destination :
       {"Lightroom", "Capture One", "Folder tree", "Luminar 4", "LuminarAI", "Luminar Neo", "Photos"}) {
    SCOPED_TRACE(destination);
    const auto result = testing::copyingConversion(destination, source, folder.path() / destination);
    ASSERT_TRUE(result);
    const auto log = result->csvData().value_or("");
    for (const auto& row : result->issueRows())
      EXPECT_FALSE(std::regex_search(row.catalogObject, uuid)) << row.catalogObject << "\n" << log;
    EXPECT_NE(log.find("Missing data in the source\tVideo\tclip\t"), std::string::npos) << log;
    EXPECT_EQ(testing::lossLinesNaming(*result, "clip"), std::vector<std::string>{}) << log;
  }
}

// Luminar takes videos only as copies: a referenced one left where it is is not converted, and each
// version says so by its file name, with no loss of it.
TEST(FailedCopyReport, AReferencedVideoLuminarLeavesWhereItIsIsNamed) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  for (const auto version :
       {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
    SCOPED_TRACE(std::string(displayName(version)));
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / displayName(version)).string());
    options.appVersion = version;
    options._ignoreVideos = false;
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto log = outcome.result->csvData().value_or("");
    EXPECT_NE(log.find("\tVideo\t" + kClip + "\tNot carried into the destination: Luminar does not catalog videos"),
              std::string::npos)
        << log;
    EXPECT_EQ(testing::lossLinesNaming(*outcome.result, kClip), std::vector<std::string>{}) << log;
    EXPECT_FALSE(fs::exists(folder.path() / displayName(version) / "Videos" / kClip));
    // No video was copied beside the catalog.
    EXPECT_EQ(log.find("Videos were copied into their folder"), std::string::npos) << log;
  }
}

// Videos left out by the options' choice are not converted: none loses anything in the report, and
// one line says how many were left out. A Live Photo's motion that Photos keeps with its still is no
// video left out. Luminar tells of videos beside its catalog only where it copied one.
TEST(FailedCopyReport, VideosLeftOutByChoiceLoseNothingAndAreCounted) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildLightroomVideoCatalog(folder.path() / "source");
  const std::string luminarNote = "Luminar does not catalog them";
  struct Run {
    std::string destination;
    std::string leftOut;
  };
  for (const auto& [destination, leftOut] :
       std::vector<Run>{{"Lightroom", "2 videos were left out of the conversion, as chosen"},
                        {"Capture One", "2 videos were left out of the conversion, as chosen"},
                        {"Folder tree", "2 videos were left out of the conversion, as chosen"},
                        {"Luminar 4", "2 videos were left out of the conversion, as chosen"},
                        {"LuminarAI", "2 videos were left out of the conversion, as chosen"},
                        {"Luminar Neo", "2 videos were left out of the conversion, as chosen"},
                        {"Photos", "1 video was left out of the conversion, as chosen"}}) {
    SCOPED_TRACE(destination);
    const auto taken = testing::copyingConversion(destination, source, folder.path() / (destination + " taken"));
    ASSERT_TRUE(taken);
    const auto takenLog = taken->csvData().value_or("");
    EXPECT_EQ(takenLog.find("left out of the conversion, as chosen"), std::string::npos) << takenLog;
    EXPECT_EQ(takenLog.find(luminarNote) != std::string::npos, destination.rfind("Luminar", 0) == 0) << takenLog;
    // Taken, the clip loses something in every writer but Lightroom.
    EXPECT_EQ(testing::lossLinesNaming(*taken, "IMG_0002.MOV").empty(), destination == "Lightroom") << takenLog;

    const auto left =
        testing::copyingConversion(destination, source, folder.path() / (destination + " left out"), false);
    ASSERT_TRUE(left);
    const auto log = left->csvData().value_or("");
    EXPECT_NE(log.find(leftOut), std::string::npos) << log;
    EXPECT_EQ(log.find(luminarNote), std::string::npos) << log;
    // The clip and its virtual copy, and the motion wherever it is not kept with its still.
    EXPECT_EQ(testing::lossLinesNaming(*left, "IMG_0002.MOV"), std::vector<std::string>{}) << log;
    if (destination != "Photos") {
      EXPECT_EQ(testing::lossLinesNaming(*left, "IMG_0001.MOV"), std::vector<std::string>{}) << log;
    }
    // The still and everything else keep their lines.
    EXPECT_EQ(testing::lossLinesNaming(*left, "IMG_0001.HEIC"), testing::lossLinesNaming(*taken, "IMG_0001.HEIC"));
  }
}

// A folder tree's photo whose sidecar holds a rating beyond five stars converts with its rating named;
// one whose copy fails is named as not arrived, never also as a converted photo without its rating.
TEST(FailedCopyReport, AValueTheReaderCouldNotCarryIsNamedOnlyOfPhotosThatArrive) {
  tests::TemporaryFolder folder;
  const fs::path tree = folder.path() / "Trip";
  // A takeout's archived photos convert as ordinary ones, which the run names.
  const fs::path takeout = folder.path() / "Takeout";
  tremoline::testing::writeTakeoutText(takeout / "archive_browser.html", "x");
  int seed = 0;
  for (const char* stem : {"IMG_0001", "IMG_0002"}) {
    tremoline::testing::writeBytes(tree / (std::string(stem) + ".jpg"),
                                   tremoline::testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    tremoline::testing::writeText(
        tree / (std::string(stem) + ".xmp"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"7\"/>"
        "</rdf:RDF></x:xmpmeta>\n");
    const std::string name = std::string(stem) + ".jpg";
    tremoline::testing::writeTakeoutMedia(takeout / "Google Photos" / "Archive" / name, ++seed, true);
    auto json = tremoline::testing::takeoutPhotoJson(name, std::to_string(1600000000 + seed));
    json.insert(json.rfind('}'), ",\n  \"archived\": true\n");
    tremoline::testing::writeTakeoutText(takeout / "Google Photos" / "Archive" / (name + ".supplemental-metadata.json"),
                                         json);
  }
  const auto valueLost = [](const CatalogCreatorResult& result) {
    std::vector<std::string> named;
    for (const auto& row : result.issueRows())
      if (row.subCategory.ofConvertedItem) named.push_back(row.catalogObject);
    std::sort(named.begin(), named.end());
    return named;
  };
  for (const auto& [kind, source] : {std::pair{"folder tree", tree}, std::pair{"takeout", takeout}})
    for (const std::string destination : {"Lightroom", "Capture One", "Luminar 4", "Folder tree"}) {
      SCOPED_TRACE(std::string(kind) + " into " + destination);
      const auto reader = [path = source.string()] { return CatalogHelperFactory::getCatalogHelper(path, {}); };
      const auto out = folder.path() / (std::string(kind) + " " + destination);
      const auto whole = testing::copyingConversion(destination, reader(), out.string() + " whole");
      ASSERT_TRUE(whole);
      EXPECT_EQ(valueLost(*whole), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg"}))
          << whole->csvData().value_or("");
      std::optional<CatalogCreatorResult> failing;
      {
        const FailingCopies failures({"IMG_0001.jpg"});
        failing = testing::copyingConversion(destination, reader(), out.string() + " failing");
      }
      ASSERT_TRUE(failing);
      EXPECT_EQ(valueLost(*failing), std::vector<std::string>{"IMG_0002.jpg"}) << failing->csvData().value_or("");
    }
}

// A Live Photo's motion counts with its still: one whose copy fails takes back no video from the
// counts (a run read "0 expected, -1 converted"), and the still still arrives, counted once. Photos
// keeps the still's asset, as a photo: it stayed marked as a Live Photo with no motion to play.
TEST(FailedCopyReport, ALivePhotosMotionThatFailsToArriveTakesBackNoVideo) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildLightroomVideoCatalog(folder.path() / "source");
  const auto counts = [](const CatalogCreatorResult& result) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& count :
         {result.masterCount(), result.versionCount(), result.videoCount(), result.videoVersionCount()})
      out.emplace_back(count.expected, count.actual);
    return out;
  };
  for (const std::string destination : {"Lightroom", "Capture One", "Folder tree", "Luminar Neo", "Photos"}) {
    SCOPED_TRACE(destination);
    const auto whole = testing::copyingConversion(destination, source, folder.path() / (destination + " whole"));
    ASSERT_TRUE(whole);
    std::optional<CatalogCreatorResult> failing;
    {
      // Photos names the motion's copy after its still, in lower case.
      const FailingCopies failures({"IMG_0001.MOV", "IMG_0001.mov"});
      failing = testing::copyingConversion(destination, source, folder.path() / (destination + " failing"));
    }
    ASSERT_TRUE(failing);
    const auto log = failing->csvData().value_or("");
    EXPECT_EQ(counts(*failing), counts(*whole)) << log;
    EXPECT_NE(log.find("IMG_0001.MOV"), std::string::npos) << log;
    EXPECT_EQ(testing::lossLinesNaming(*failing, "IMG_0001.MOV"), std::vector<std::string>{}) << log;
    if (destination == "Photos") {
      const auto livePhotos = [&](const char* run) {
        const auto library = folder.path() / (destination + run) / "Converted" / "Converted.photoslibrary";
        core::db::Database db((library / "database" / "Photos.sqlite").string());
        return db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZKINDSUBTYPE = 2 OR ZPLAYBACKSTYLE = 3");
      };
      EXPECT_EQ(livePhotos(" whole"), 1);
      EXPECT_EQ(livePhotos(" failing"), 0);
    }
  }
}

// A Live Photo whose still is gone from the source still has its motion: it arrives as a video of its
// own, counted as one with its versions, and the report says so of it.
TEST(FailedCopyReport, ALivePhotosMotionWhoseStillIsGoneIsCountedAsAVideoOfItsOwn) {
  for (const std::string destination : {"Lightroom", "Capture One", "Folder tree", "Luminar Neo", "Photos"}) {
    SCOPED_TRACE(destination);
    tests::TemporaryFolder folder;
    const auto source = testing::buildLightroomVideoCatalog(folder.path() / "source");
    fs::remove(folder.path() / "source" / "Movies" / "2023" / "07" / "IMG_0001.HEIC");
    const auto result = testing::copyingConversion(destination, source, folder.path() / "out");
    ASSERT_TRUE(result);
    const auto log = result->csvData().value_or("");
    EXPECT_EQ(result->videoCount().actual, result->videoCount().expected) << log;
    // The others count no video versions.
    if (destination == "Lightroom" || destination == "Capture One") {
      EXPECT_EQ(result->videoVersionCount().actual, result->videoVersionCount().expected) << log;
    }
    bool named = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      named = named ||
              (line.find("IMG_0001.MOV") != std::string::npos && line.find("video of its own") != std::string::npos);
    EXPECT_TRUE(named) << log;
  }
}

}  // namespace
}  // namespace tremoline::kit
