// A Live Photo handed on by a reader (a still and the video of its motion) arrives in a new Photos
// library as one Live Photo: the motion beside the still's file, read back as the motion of that
// still, and no video of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "support/file_text.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

TEST(PhotosWriterLivePhotos, AStillAndItsMotionArriveAsOneLivePhoto) {
  tests::ScopedTimeZone zone("UTC");
  for (const bool embed : {false, true}) {
    for (const bool ignoreVideos : {false, true}) {
      SCOPED_TRACE(std::string(embed ? "inside the library" : "beside the library") +
                   (ignoreVideos ? ", videos left out" : ""));
      tests::TemporaryFolder folder;
      const auto sample =
          testing::buildPhotosSampleLibrary(folder.path() / "source", testing::currentPhotosGenerations().back());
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
      auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
      const auto outcome = runConversion(NewApplePhotosCatalogHelper::make(sample.package.string(), {}), creator);
      ASSERT_FALSE(outcome.error);
      ASSERT_TRUE(creator->bundleURL());

      auto written = NewApplePhotosCatalogHelper::make(*creator->bundleURL(), {});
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
      EXPECT_EQ(outcome.result->videoCount().actual, ignoreVideos ? 0 : 2) << "a Live Photo counts as its still";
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
      core::db::Database db((fs::path(*creator->bundleURL()) / "database" / "Photos.sqlite").string());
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

}  // namespace
}  // namespace tremoline::kit
