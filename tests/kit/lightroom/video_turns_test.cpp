// Lightroom turns a video by its image's orientation code, as it turns a photo: the reader hands the
// turn on, and the size as shown follows it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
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
      f.addVideoInfo(f.addImage(row), 14.5);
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
}

}  // namespace
}  // namespace tremoline::kit
