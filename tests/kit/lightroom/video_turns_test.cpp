// Lightroom turns a video by its image's orientation code, as it turns a photo: the reader hands the
// turn on, to the video and to each of its versions, and the size as shown follows it; the writer
// gives each version's image its own turn back.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tests::LightroomFixture;
using tests::LightroomImageRow;

TEST(LightroomVideoTurns, AVideoIsTurnedByItsOrientationCode) {
  const struct {
    const char* video;
    std::optional<std::string> orientation;
    std::optional<int> rotation;
    double width, height;
  } videos[] = {
      {"CLIP_AB", std::string("AB"), 0, 1920, 1080},
      {"CLIP_BC", std::string("BC"), 90, 1080, 1920},
      {"CLIP_CD", std::string("CD"), 180, 1920, 1080},
      {"CLIP_DA", std::string("DA"), 270, 1080, 1920},
      // No code, or one Lightroom does not write: no turn is known.
      {"CLIP_NONE", std::nullopt, std::nullopt, 1920, 1080},
      {"CLIP_ODD", std::string("ab"), std::nullopt, 1920, 1080},
  };
  tests::TemporaryFolder folder;
  const auto catalog = folder.file("Clips.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder("/Users/anna/Movies/", "Movies");
    const auto clips = f.addFolder(root, "2023/Lisboa/");
    for (const auto& v : videos) {
      LightroomImageRow row;
      row.uuid = v.video;
      row.fileFormat = "VIDEO";
      row.fileWidth = 1920;
      row.fileHeight = 1080;
      row.orientation = v.orientation;
      row.rootFile = f.addFile(clips, v.video, "MOV");
      const auto image = f.addImage(row);
      f.addVideoInfo(image, 14.5);
      if (v.orientation != std::string("BC")) continue;
      LightroomImageRow copy = row;
      copy.uuid = std::string(v.video) + "-COPY";
      copy.masterImage = image;
      copy.copyName = std::string("Hochformat");
      f.addVideoInfo(f.addImage(copy), 14.5);
    }
    f.close();
  }
  const auto reader = tests::loadedLightroomReaderWithoutFiles(catalog);
  for (const auto& v : videos) {
    SCOPED_TRACE(v.video);
    const auto video = reader->video(v.video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->rotation(), v.rotation);
    EXPECT_EQ(video->pixelWidth(), v.width);
    EXPECT_EQ(video->pixelHeight(), v.height);
  }
  std::map<std::string, VideoVersionDefinitionPtr> versions;
  for (const auto& version : reader->videoVersions(nullptr)) versions[version->uuid()] = version;
  for (const auto& v : videos)
    for (const std::string& uuid : {std::string(v.video), std::string(v.video) + "-COPY"}) {
      if (uuid != v.video && v.orientation != std::string("BC")) continue;
      SCOPED_TRACE(uuid);
      const auto version = versions[uuid];
      ASSERT_TRUE(version);
      EXPECT_EQ(version->masterRotation(), v.rotation);
      EXPECT_EQ(version->rotation(), v.rotation.value_or(0));
      EXPECT_EQ(version->masterPixelWidth(), v.width);
      EXPECT_EQ(version->masterPixelHeight(), v.height);
      EXPECT_DOUBLE_EQ(version->masterAspectRatio().value_or(0), v.width / v.height);
    }
}

// A clip and its virtual copy turned apart (the copy turned for a portrait cut, or the clip turned
// and the copy set upright) are written into a new catalog each with its own turn.
TEST(LightroomVideoTurns, EachVersionOfAClipKeepsItsOwnTurnInANewCatalog) {
  const struct {
    const char* name;
    const char* clip;
    const char* copy;
    int clipTurn, copyTurn;
  } cases[] = {
      {"the copy turned alone", "AB", "CD", 0, 180},
      {"the clip turned, its copy upright", "BC", "AB", 90, 0},
      {"both turned, each its own way", "DA", "BC", 270, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
    {
      core::db::Database db(catalog);
      db.execute("UPDATE Adobe_images SET orientation = ? WHERE id_global = 'CLIP'", {std::string(c.clip)});
      db.execute("UPDATE Adobe_images SET orientation = ? WHERE id_global = 'CLIP-COPY'", {std::string(c.copy)});
    }
    LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
    options._copyReferencedMasterFiles = false;
    const auto outcome = convertIntoLightroom(tests::loadedLightroomReaderWithoutFiles(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    const auto written = tests::loadedLightroomReaderWithoutFiles(*outcome.catalogPath);
    std::map<std::string, std::optional<int>> turns;
    for (const auto& version : written->videoVersions(nullptr)) turns[version->uuid()] = version->rotation();
    EXPECT_EQ(turns["CLIP"], c.clipTurn);
    EXPECT_EQ(turns["CLIP-COPY"], c.copyTurn);
    const auto video = written->video("CLIP");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->rotation(), c.clipTurn);
  }
}

}  // namespace
}  // namespace tremoline::kit
