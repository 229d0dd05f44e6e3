// A Live Photo handed on by a reader (a still and the video of its motion) arrives in a new Photos
// library as one Live Photo: the motion beside the still's file, read back as the motion of that
// still, and no video of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// An album, named in Japanese, holding the Live Photo's motion clip alone.
void addClipsAlbum(core::db::Database& db) {
  db.execute("INSERT INTO AgLibraryCollection (name, creationId, systemOnly) VALUES (?, ?, 0)",
             {std::string("Clips \u52d5\u753b"), std::string("com.adobe.ag.library.collection")});
  db.execute(
      "INSERT INTO AgLibraryCollectionImage (collection, image) SELECT c.id_local, i.id_local FROM "
      "AgLibraryCollection c, Adobe_images i WHERE c.name = ? AND i.id_global = 'LP-MOV'",
      {std::string("Clips \u52d5\u753b")});
}

TEST(PhotosWriterLivePhotos, AStillAndItsMotionArriveAsOneLivePhoto) {
  tests::ScopedTimeZone zone("UTC");
  for (const bool embed : {false, true}) {
    for (const bool ignoreVideos : {false, true}) {
      SCOPED_TRACE(std::string(embed ? "inside the library" : "beside the library") +
                   (ignoreVideos ? ", videos left out" : ""));
      tests::TemporaryFolder folder;
      const auto sample = tremoline::testing::buildPhotosSampleLibrary(
          folder.path() / "source", tremoline::testing::currentPhotosGenerations().back());
      {
        core::db::Database db(sample.database.string());
        db.execute("UPDATE ZASSET SET ZKINDSUBTYPE = 2 WHERE ZUUID = ?", {sample.sunset});
      }
      std::ofstream(sample.package / "originals" / sample.sunset.substr(0, 1) / (sample.sunset + "_3.mov"),
                    std::ios::binary)
          << "motion of the sunset";

      NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
      options._ignoreVideos = ignoreVideos;
      options._embedMediaInLibrary = embed;
      const auto run =
          testing::convertIntoPhotos(NewApplePhotosCatalogHelper::make(sample.package.string(), {}), options);
      ASSERT_TRUE(run.written);

      auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
      ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
      std::map<std::string, std::string> stillUuids;
      for (const auto& master : written->masters(nullptr))
        if (const auto name = master->originalFileName()) stillUuids[*name] = master->uuid();
      ASSERT_TRUE(stillUuids.count("IMG_1001.jpeg"));
      int motions = 0;
      int ownVideos = 0;
      for (const auto& video : written->videos(nullptr)) {
        const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
        if (!ofStill || !ofStill->stillMasterUuid()) {
          ++ownVideos;
          continue;
        }
        ++motions;
        ASSERT_TRUE(video->masterPath());
        // The sample's own Live Photo is the other one.
        const bool sunset = video->originalFileName() == "IMG_1001.mov";
        EXPECT_EQ(ofStill->stillMasterUuid(), stillUuids[sunset ? "IMG_1001.jpeg" : "IMG_1012.heic"])
            << "named after its still";
        if (sunset) {
          EXPECT_EQ(tests::readText(*video->masterPath()), "motion of the sunset");
        }
      }
      EXPECT_EQ(motions, 2);
      // The sample's own video and the rendering of its edit are written unless videos are left out;
      // the motion is none.
      EXPECT_EQ(ownVideos, ignoreVideos ? 0 : 2);
      EXPECT_EQ(run.outcome.result->videoCount().actual, ignoreVideos ? 0 : 2) << "a Live Photo counts as its still";
      // The sunset's album holds it as one asset with its motion, and counts it once.
      const auto holds = [](const AlbumDefinition& album, const std::string& member) {
        const auto members = album.orderedVersionsUuids();
        return std::find(members.begin(), members.end(), member) != members.end();
      };
      std::optional<std::string> trip;
      for (const auto& album : written->albums())
        if (holds(*album, stillUuids["IMG_1001.jpeg"] + "-MV")) trip = album->uuid();
      ASSERT_TRUE(trip);
      EXPECT_TRUE(holds(*written->album(*trip), stillUuids["IMG_1001.jpeg"] + "_LIVE-MV"));
      auto db = run.database();
      const auto& schema = written->schema();
      ASSERT_TRUE(schema.albumTable && schema.albumColumn);
      const auto counts = db.fetchOne("SELECT a.ZCACHEDCOUNT, (SELECT count(*) FROM " + *schema.albumTable + " WHERE " +
                                          *schema.albumColumn + " = a.Z_PK) FROM ZGENERICALBUM a WHERE a.ZUUID = ?",
                                      {*trip});
      ASSERT_TRUE(counts);
      EXPECT_EQ(counts->get<std::int64_t>(0), counts->get<std::int64_t>(1)) << "the album counts the assets it holds";
    }
  }
}

// Lightroom keeps a Live Photo as a still and a movie of its name beside it: in Photos they are one
// Live Photo again, and the clip beside them stays a video. The asset keeps the still's keywords
// and albums: a keyword of the motion's own, and an album holding the motion alone, are named.
TEST(PhotosWriterLivePhotos, ALightroomStillAndItsMovieArriveAsOneLivePhoto) {
  tests::ScopedTimeZone zone("UTC");
  for (const bool motionOnItsOwn : {false, true}) {
    SCOPED_TRACE(motionOnItsOwn ? "the motion keyworded and collected on its own"
                                : "the motion with nothing of its own");
    tests::TemporaryFolder folder;
    const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
    if (motionOnItsOwn) {
      core::db::Database db(catalog);
      db.execute(
          "INSERT INTO AgLibraryKeywordImage (image, tag) SELECT i.id_local, k.id_local FROM Adobe_images i, "
          "AgLibraryKeyword k WHERE i.id_global = 'LP-MOV' AND k.id_global = 'KW-SEA'");
      addClipsAlbum(db);
    }
    NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
    options._copyReferencedMasterFiles = true;
    options._ignoreVideos = false;
    const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
    ASSERT_TRUE(run.written);

    auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
    ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
    const auto masters = written->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    ASSERT_TRUE(masters.front()->masterPath());
    std::map<std::string, std::string> videos;  // file: still's uuid, or "" for a video of its own
    for (const auto& video : written->videos(nullptr)) {
      ASSERT_TRUE(video->masterPath());
      const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
      videos[fs::path(*video->masterPath()).filename().string()] =
          ofStill && ofStill->stillMasterUuid() ? *ofStill->stillMasterUuid() : "";
      if (ofStill && ofStill->stillMasterUuid()) {
        EXPECT_EQ(fs::path(*video->masterPath()).parent_path(), fs::path(*masters.front()->masterPath()).parent_path())
            << "the motion lies apart from its still";
      }
    }
    EXPECT_EQ(videos,
              (std::map<std::string, std::string>{{"IMG_0001.mov", masters.front()->uuid()}, {"IMG_0002.MOV", ""}}));
    EXPECT_EQ(run.outcome.result->videoCount().actual, 1) << "a Live Photo counts as its still";
    std::vector<std::string> motionIssues;
    for (const auto& issue : run.outcome.result->issueRows())
      if (issue.name == "IMG_0001.MOV" || issue.catalogObject == "IMG_0001.MOV") motionIssues.push_back(issue.details);
    EXPECT_EQ(motionIssues.size(), motionOnItsOwn ? 1u : 0u) << ::testing::PrintToString(motionIssues);
    const auto* albumLoss =
        DestinationCapabilities::of(CatalogType::newApplePhotos())->loss(DestinationFeature::albums);
    ASSERT_TRUE(albumLoss);
    std::vector<std::string> albumsNamed;
    for (const auto& object :
         run.outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                          CatalogCreatorIssueSubCategory::lossInDestination(albumLoss->text())))
      albumsNamed.push_back(object.displayName());
    EXPECT_EQ(albumsNamed,
              motionOnItsOwn ? std::vector<std::string>{"Clips \u52d5\u753b"} : std::vector<std::string>{});
  }
}

// A Live Photo whose still is not converted (its file is gone): its motion is a video of its own,
// held by the album that holds it, so no album is named as holding the motion without its still.
TEST(PhotosWriterLivePhotos, TheMotionOfAStillNotConvertedStaysInItsAlbum) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    core::db::Database db(catalog);
    addClipsAlbum(db);
  }
  ASSERT_TRUE(fs::remove(folder.path() / "source" / "Movies" / "2023" / "07" / "IMG_0001.HEIC"));
  NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  options._ignoreVideos = false;
  const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
  ASSERT_TRUE(run.written);
  const auto log = run.outcome.result->csvData().value_or("");
  auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  EXPECT_TRUE(written->masters(nullptr).empty());
  std::set<std::string> held;
  for (const auto& id : written->albumIds())
    if (const auto album = written->album(id); album && album->name() == "Clips \u52d5\u753b")
      for (const auto& uuid : album->versionsUuids())
        if (const auto clip = written->videoVersion(uuid))
          if (const auto video = written->video(clip->masterUuid()); video && video->masterPath())
            held.insert(fs::path(*video->masterPath()).filename().string());
  EXPECT_EQ(held, std::set<std::string>{"IMG_0001.MOV"}) << log;
  const auto* albumLoss = DestinationCapabilities::of(CatalogType::newApplePhotos())->loss(DestinationFeature::albums);
  ASSERT_TRUE(albumLoss);
  EXPECT_TRUE(run.outcome.result
                  ->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                 CatalogCreatorIssueSubCategory::lossInDestination(albumLoss->text()))
                  .empty())
      << log;
}

// Two Live Photos whose stills share a stem ("IMG_1.heic" from one folder, "IMG_1.jpg" from another)
// meet in one folder of a flat layout: Photos finds a motion by its still's stem, so the second still
// takes a numbered name whose motion is free too, and the run names both renames.
TEST(PhotosWriterLivePhotos, MotionsOfNamesakeStillsEachKeepTheirOwnFile) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto source = folder.path() / "source";
  int seed = 0;
  for (const auto& [sub, still] : {std::pair{"iPhone", "IMG_1.heic"}, std::pair{"Kamera", "IMG_1.jpg"}}) {
    tremoline::testing::writeBytes(
        source / sub / still,
        tremoline::testing::datedJpeg("2023:07:1" + std::to_string(++seed) + " 12:00:00", std::nullopt));
    std::ofstream(source / sub / "IMG_1.MOV", std::ios::binary) << "motion of " << still;
  }
  NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  options._folderLayout = FolderLayoutType::Flat;
  const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(source.string(), {}), options);
  ASSERT_TRUE(run.written);

  auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  std::map<std::string, std::pair<std::string, std::string>> stills;  // uuid: original name, file
  for (const auto& master : written->masters(nullptr))
    if (const auto name = master->originalFileName(); name && master->masterPath())
      stills[master->uuid()] = {*name, fs::path(*master->masterPath()).filename().string()};
  ASSERT_EQ(stills.size(), 2u);
  std::map<std::string, std::string> motionOfStill;
  std::set<std::string> motionFiles;
  for (const auto& video : written->videos(nullptr)) {
    const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
    ASSERT_TRUE(ofStill && ofStill->stillMasterUuid()) << "a motion written as a video of its own";
    ASSERT_TRUE(video->masterPath());
    const auto& [original, file] = stills[*ofStill->stillMasterUuid()];
    motionOfStill[original] = tests::readText(*video->masterPath());
    const auto motion = fs::path(*video->masterPath()).filename().string();
    EXPECT_EQ(fs::path(motion).stem(), fs::path(file).stem()) << "named after its still";
    motionFiles.insert(motion);
  }
  EXPECT_EQ(motionOfStill, (std::map<std::string, std::string>{{"IMG_1.heic", "motion of IMG_1.heic"},
                                                                {"IMG_1.jpg", "motion of IMG_1.jpg"}}));
  EXPECT_EQ(motionFiles, (std::set<std::string>{"IMG_1.mov", "IMG_1-1.mov"}));
  std::set<std::string> renames;
  for (const auto& issue : run.outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    if (issue.details.find("copied as") != std::string::npos) renames.insert(issue.catalogObject + ": " + issue.details);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames.count("IMG_1.mov: " + renamedCopyText("IMG_1-1.mov")), 1u);
  EXPECT_EQ(renames.count("IMG_1.heic: " + renamedCopyText("IMG_1-1.heic")) +
                renames.count("IMG_1.jpg: " + renamedCopyText("IMG_1-1.jpg")),
            1u);
  for (const auto& issue : run.outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    EXPECT_EQ(issue.details.find("motion"), std::string::npos) << issue.details;
}

}  // namespace
}  // namespace tremoline::kit
