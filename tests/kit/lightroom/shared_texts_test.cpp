// The compact forms a whole reading keeps of its masters' paths and its versions' digests give back
// exactly the texts they were given.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/lightroom/lightroom_definitions.h"

namespace tremoline::kit {
namespace {

TEST(LightroomSharedTexts, PathsComeBackAsGivenAndShareTheirFolders) {
  LightroomSharedTexts texts;
  for (const std::string path :
       {"/Volumes/Photo Archive/2012/IMG_1000.HEIC", "IMG_1000.HEIC", "/IMG.jpg", "/",
        "C:/Users/Ann/Pictures/写真/é.jpg", "//server/share/a b/x.dng", "folder/", "a//b", ""}) {
    EXPECT_EQ(texts.path(path)->text(), path) << path;
  }
  // One folder text, however many of its files were split.
  const auto folder = texts.text("/Volumes/Photo Archive/2012");
  const auto uses = folder.use_count();
  const auto another = texts.path("/Volumes/Photo Archive/2012/IMG_1001.CR2");
  EXPECT_EQ(another->text(), "/Volumes/Photo Archive/2012/IMG_1001.CR2");
  EXPECT_EQ(folder.use_count(), uses + 1);
  EXPECT_NE(texts.text("offline"), texts.text("path-map"));
  EXPECT_EQ(*texts.text("offline"), "offline");
}

TEST(LightroomDigest, KeepsEveryTextItIsGiven) {
  for (const std::string digest :
       {"D8A7ED853B6059F7F7D5265566138198", "d8a7ed853b6059f7f7d5265566138198", "01234567890123456789012345678901",
        "D8a7ED853B6059F7F7D5265566138198", "D8A7ED853B6059F7F7D526556613819", "D8A7ED853B6059F7F7D52655661381980",
        "G8A7ED853B6059F7F7D5265566138198", "d1", ""}) {
    LightroomDigest kept;
    kept = digest;
    ASSERT_TRUE(kept) << digest;
    EXPECT_EQ(*kept, digest);
  }
  LightroomDigest none;
  EXPECT_FALSE(none);
  none = std::optional<std::string>("ABC");
  none = std::nullopt;
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace tremoline::kit
