// Lightroom keeps a phone's Live Photo as two files side by side under one name: the reader hands
// the movie on as the motion of its still, counts it with its still, and pairs nothing the names
// leave in doubt.

#include <gtest/gtest.h>

#include <map>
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

TEST(LightroomLivePhotos, AMovieBesideAStillOfItsNameIsItsMotion) {
  const struct {
    const char* video;  // uuid, also the file's stem
    const char* extension;
    double seconds;
    const char* folder;
    std::optional<std::string> still;
  } videos[] = {
      {"IMG_0001", "MOV", 2.9, "iPhone", std::string("STILL-0001")},
      {"IMG_0002", "mp4", 3.0, "iPhone", std::string("STILL-0002")},
      {"\u590f\u796d\u308a", "MOV", 2.5, "iPhone", std::string("STILL-CJK")},
      // Two stills of the name: which one the movie belongs to is not known.
      {"IMG_0003", "MOV", 2.9, "iPhone", std::nullopt},
      // A clip longer than any motion is a video of its own.
      {"IMG_0004", "MOV", 12.5, "iPhone", std::nullopt},
      // Its namesake still lies in another folder.
      {"IMG_0005", "MOV", 2.9, "Camera", std::nullopt},
      // A raw file is no phone's still.
      {"IMG_0006", "MOV", 2.9, "iPhone", std::nullopt},
  };
  tests::TemporaryFolder folder;
  const auto catalog = folder.file("Phone.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures");
    const std::map<std::string, std::int64_t> folders{{"iPhone", f.addFolder(root, "iPhone/")},
                                                      {"Camera", f.addFolder(root, "Camera/")}};
    const auto iPhone = folders.at("iPhone");
    const auto still = [&](const std::string& uuid, const std::string& stem, const std::string& extension,
                           const std::string& format) {
      LightroomImageRow row;
      row.uuid = uuid;
      row.fileFormat = format;
      row.rootFile = f.addFile(iPhone, stem, extension);
      f.addImage(row);
    };
    still("STILL-0001", "IMG_0001", "HEIC", "HEIC");
    still("STILL-0002", "IMG_0002", "JPG", "JPG");
    still("STILL-CJK", "\u590f\u796d\u308a", "heic", "HEIC");
    still("STILL-0003", "IMG_0003", "HEIC", "HEIC");
    still("STILL-0003-JPG", "IMG_0003", "JPG", "JPG");
    still("STILL-0004", "IMG_0004", "HEIC", "HEIC");
    still("STILL-0005", "IMG_0005", "HEIC", "HEIC");
    still("STILL-0006", "IMG_0006", "DNG", "DNG");
    for (const auto& v : videos) {
      LightroomImageRow row;
      row.uuid = v.video;
      row.fileFormat = "VIDEO";
      row.rootFile = f.addFile(folders.at(v.folder), v.video, v.extension);
      f.addVideoInfo(f.addImage(row), v.seconds);
    }
    f.close();
  }
  const auto reader = tests::loadedLightroomReaderWithoutFiles(catalog);
  // The writers count a motion with its still: the videos expected are the others, counted before
  // any video is read.
  const auto info = reader->getInfo();
  ASSERT_TRUE(info && info->videoCount);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 4);
  EXPECT_EQ(info->videoCount->versionCount, 4);
  ASSERT_EQ(reader->videos(nullptr).size(), std::size(videos));
  for (const auto& v : videos) {
    const auto video = reader->video(v.video);
    ASSERT_TRUE(video) << v.video;
    const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
    ASSERT_TRUE(ofStill) << v.video;
    EXPECT_EQ(ofStill->stillMasterUuid(), v.still) << v.video;
  }
}

}  // namespace
}  // namespace tremoline::kit
