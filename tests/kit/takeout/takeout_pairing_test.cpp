#include "kit/takeout/takeout_pairing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/takeout/takeout_media_keys.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(TakeoutPairing, FindsTheJsonFileTakeoutsWrite) {
  const std::string longName = "PXL_20230612_123456789_holiday_at_the_lake_side.jpg";  // 51 characters
  const std::string longCopy = "PXL_20230612_123456789_holiday_at_the_lake_side(1).jpg";
  const std::string portrait = "PXL_20230612_123456789.PORTRAIT.jpg";
  struct Case {
    std::string media;
    std::vector<std::string> jsons;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"IMG_0042.jpg", {"IMG_0042.jpg.json", "metadata.json"}, "IMG_0042.jpg.json"},
      {"IMG_0042.JPG", {"IMG_0042.JPG.JSON"}, "IMG_0042.JPG.JSON"},
      {"IMG_0042(1).jpg", {"IMG_0042.jpg.json", "IMG_0042.jpg(1).json"}, "IMG_0042.jpg(1).json"},
      // A copy never takes the original's metadata.
      {"IMG_0042(1).jpg", {"IMG_0042.jpg.json"}, std::nullopt},
      {"IMG_0042(10).jpg", {"IMG_0042.jpg(10).json"}, "IMG_0042.jpg(10).json"},
      {"Trip (2019)(2).jpg", {"Trip (2019).jpg(2).json"}, "Trip (2019).jpg(2).json"},
      {"a(1)b(2).jpg", {"ab(2).jpg(1).json"}, "ab(2).jpg(1).json"},
      {"IMG_0042-edited.jpg", {"IMG_0042.jpg.json"}, "IMG_0042.jpg.json"},
      {"IMG_0042-edited.jpg", {"IMG_0042.jpg.json", "IMG_0042-edited.jpg.json"}, "IMG_0042-edited.jpg.json"},
      {"IMG_0042.jpg", {"IMG_0042.jpg.supplemental-metadata.json"}, "IMG_0042.jpg.supplemental-metadata.json"},
      {"IMG_0042.jpg", {"IMG_0042.jpg.supplemental-metad.json"}, "IMG_0042.jpg.supplemental-metad.json"},
      {"IMG_0042(1).jpg",
       {"IMG_0042.jpg.supplemental-metadata.json", "IMG_0042.jpg.supplemental-metadata(1).json"},
       "IMG_0042.jpg.supplemental-metadata(1).json"},
      {"IMG_0042-edited.jpg", {"IMG_0042.jpg.supplemental-metadata.json"}, "IMG_0042.jpg.supplemental-metadata.json"},
      {longName, {longName.substr(0, 46) + ".json"}, longName.substr(0, 46) + ".json"},
      // A copy of a long name: its counter follows the cut, and the original's cut name is no fit.
      {longCopy,
       {longName.substr(0, 46) + ".json", longName.substr(0, 46) + "(1).json"},
       longName.substr(0, 46) + "(1).json"},
      {longName,
       {longName.substr(0, 46) + "(1).json", longName.substr(0, 46) + ".json"},
       longName.substr(0, 46) + ".json"},
      {portrait, {portrait + ".supplemen.json"}, portrait + ".supplemen.json"},
      // Short names are never cut, so a shorter name is another file's.
      {"IMG_0042.jpg", {"IMG_004.json", "IMG_0042.json"}, std::nullopt},
      {"IMG_0043.jpg", {"IMG_0042.jpg.json"}, std::nullopt},
      // Among exact names the longer wins; names that differ only in the case of ".json": the first.
      {"IMG_0042.jpg",
       {"IMG_0042.jpg.json", "IMG_0042.jpg.supplemental-metadata.json"},
       "IMG_0042.jpg.supplemental-metadata.json"},
      {"IMG_0042.jpg", {"IMG_0042.jpg.JSON", "IMG_0042.jpg.json"}, "IMG_0042.jpg.JSON"},
  };
  for (const auto& c : cases) EXPECT_EQ(pairTakeoutMetadataFile(c.media, c.jsons), c.expected) << c.media;
}

TEST(TakeoutPairing, NamesTheOriginalOfAnEditedCopy) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"IMG_0042-edited.jpg", "IMG_0042.jpg"},
      {"IMG_0042-bearbeitet.JPG", "IMG_0042.JPG"},
      {"20140727_100845-EFFECTS-modificata.jpg", "20140727_100845-EFFECTS.jpg"},
      // A takeout kept on a Mac disk that stores names decomposed.
      {"IMG_0042-modifie\xCC\x81.jpg", "IMG_0042.jpg"},
      {"IMG_0042-modifie\xCC\x81(1).jpg", "IMG_0042(1).jpg"},
      // The edited copy of a copy: the counter follows the suffix, or (older exports) precedes it.
      {"IMG_0042-edited(1).jpg", "IMG_0042(1).jpg"},
      {"IMG_0042-modifié(12).jpg", "IMG_0042(12).jpg"},
      {"IMG_0042(1)-edited.jpg", "IMG_0042(1).jpg"},
      {"Scan-edited(2)", "Scan(2)"},
      {"IMG_0042.jpg", std::nullopt},
      {"IMG_0042(1).jpg", std::nullopt},
      {"-edited(1).jpg", std::nullopt},
      {"IMG_0042-edited(01).jpg", std::nullopt},
  };
  for (const auto& [media, original] : cases) EXPECT_EQ(takeoutOriginalNameOfEditedCopy(media), original) << media;
}

class TakeoutKeys : public ::testing::Test {
 protected:
  TakeoutMediaFile file(const std::string& name, int seed, std::optional<std::string> signature,
                        TakeoutMediaKind kind = TakeoutMediaKind::image) {
    const auto path = folder.path() / name;
    testing::writeTakeoutMedia(path, seed);
    struct stat info {};
    ::stat(path.c_str(), &info);
    return TakeoutMediaFile{path.string(), kind, std::move(signature), static_cast<std::uint64_t>(info.st_ino),
                            static_cast<std::uint64_t>(info.st_size)};
  }
  tests::TemporaryFolder folder;
  TakeoutMediaKeys keys;
};

TEST_F(TakeoutKeys, SameContentIsOneCopyWithTheSignatureKey) {
  const auto first = keys.resolve(file("2020/a.jpg", 1, "sig"));
  EXPECT_EQ(first.key, "sig");
  EXPECT_FALSE(first.isCopy);
  const auto again = keys.resolve(file("Trip/a.jpg", 1, "sig"));
  EXPECT_EQ(again.key, "sig");
  EXPECT_TRUE(again.isCopy);
}

// Sharing a title and a taken time does not make two photos one.
TEST_F(TakeoutKeys, DifferentPhotosWithOneSignatureKeepTheirOwnKeys) {
  const auto first = keys.resolve(file("2020/a.jpg", 1, "sig"));
  const auto other = keys.resolve(file("2021/a.jpg", 2, "sig"));  // same size, other bytes
  EXPECT_FALSE(other.isCopy);
  EXPECT_NE(other.key, first.key);
  // A copy of the second one still finds it.
  const auto copy = keys.resolve(file("Trip/a.jpg", 2, "sig"));
  EXPECT_TRUE(copy.isCopy);
  EXPECT_EQ(copy.key, other.key);
}

TEST_F(TakeoutKeys, ImageAndVideoNeverShareAKey) {
  const auto image = keys.resolve(file("2020/a.jpg", 1, "sig"));
  const auto video = keys.resolve(file("2020/a.mp4", 1, "sig", TakeoutMediaKind::video));
  EXPECT_FALSE(video.isCopy);
  EXPECT_NE(video.key, image.key);
}

TEST_F(TakeoutKeys, FilesWithoutMetadataAndUnreadableFiles) {
  auto plain = file("2020/b.jpg", 3, std::nullopt);
  EXPECT_EQ(keys.resolve(plain).key, std::to_string(*plain.fileNumber));

  // Unreadable attributes read as file number 0; two such files still get two keys.
  const TakeoutMediaFile lostA{(folder.path() / "gone/a.jpg").string(), TakeoutMediaKind::image, std::nullopt, 0, 0};
  const TakeoutMediaFile lostB{(folder.path() / "gone/b.jpg").string(), TakeoutMediaKind::image, std::nullopt,
                               std::nullopt, std::nullopt};
  const auto a = keys.resolve(lostA);
  const auto b = keys.resolve(lostB);
  EXPECT_NE(a.key, "0");
  EXPECT_NE(a.key, b.key);

  // An unreadable file with a known signature and size is never taken for a copy.
  keys.resolve(file("2020/c.jpg", 4, "sigC"));
  const TakeoutMediaFile unreadable{(folder.path() / "gone/c.jpg").string(), TakeoutMediaKind::image, "sigC", 0,
                                    *plain.fileSize};
  const auto c = keys.resolve(unreadable);
  EXPECT_FALSE(c.isCopy);
  EXPECT_NE(c.key, "sigC");

  // Met again (a second load), a file keeps its key instead of getting a new one.
  EXPECT_EQ(keys.resolve(plain).key, std::to_string(*plain.fileNumber));
  EXPECT_EQ(keys.resolve(lostB).key, b.key);
}

}  // namespace
}  // namespace tremoline::kit
