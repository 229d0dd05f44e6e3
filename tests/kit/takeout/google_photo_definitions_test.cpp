#include "kit/takeout/google_photo_definitions.h"

#include <gtest/gtest.h>

#include "platform/crypto/digest.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

class TakeoutDefinitions : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder.path() / "Trip" / "IMG_0001.jpg";
    fs::create_directories(path.parent_path());
    test::writeTestImage(path.string(), 40, 30);
    test::tagWithExiftool(path.string(), {"-XMP-dc:Description=From the file", "-IPTC:Caption-Abstract=From the file",
                                          "-ImageDescription=From the file", "-DateTimeOriginal=2019:05:01 10:00:00"});
  }
  std::shared_ptr<GooglePhotoMasterDefinition> master(std::optional<std::string> json) {
    TakeoutMedia media;
    media.key = "key";
    media.url = path;
    media.imageType = ImageType::JPG;
    media.fileSize = 12;
    if (json) media.gMetadata = decodeTakeoutMetadata(*json, "IMG_0001.jpg.json").photo;
    return std::make_shared<GooglePhotoMasterDefinition>(std::move(media));
  }
  tests::TemporaryFolder folder;
  fs::path path;
};

// The takeout says nothing with an empty description or a missing taken time: the file's stay.
TEST_F(TakeoutDefinitions, FileValuesStayWhereTheTakeoutIsSilent) {
  auto plain = master(std::nullopt);
  plain->readIOProperties(false);
  ASSERT_TRUE(plain->captureDate());
  EXPECT_EQ(plain->caption(), "From the file");

  auto silent = master(R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":null,
                           "geoDataExif":{"latitude":0.0,"longitude":0.0,"altitude":0.0}})");
  silent->readIOProperties(false);
  EXPECT_EQ(silent->caption(), "From the file");
  EXPECT_EQ(silent->captureDate(), plain->captureDate());
  EXPECT_FALSE(silent->fsMetadata()->exif->gps.latitude());
  EXPECT_EQ(silent->metadata()->favorite(), false);
}

TEST_F(TakeoutDefinitions, TakeoutValuesWinAndTheVersionSeesThem) {
  auto master = this->master(R"({"title":"IMG_0001.jpg","description":"At the lake","favorited":true,
      "photoTakenTime":{"timestamp":"1600000000"},"creationTime":{"timestamp":"1600000100"},
      "geoDataExif":{"latitude":-33.5,"longitude":151.25,"altitude":12}})");
  // Made before the master reads its file, as a reader hands it out.
  GooglePhotoVersionDefinition version(master);
  EXPECT_FALSE(version.metadata());
  EXPECT_EQ(version.captureDate(), Date(std::chrono::seconds(1600000000)));

  master->readIOProperties(false);
  EXPECT_EQ(master->caption(), "At the lake");
  EXPECT_EQ(master->metadata()->title(), "IMG_0001.jpg");
  EXPECT_EQ(master->metadata()->favorite(), true);
  const auto& exif = *master->fsMetadata()->exif;
  EXPECT_EQ(exif.captureDate(), Date(std::chrono::seconds(1600000000)));
  EXPECT_EQ(exif.originalDate(), Date(std::chrono::seconds(1600000100)));
  EXPECT_EQ(exif.gps.latitude(), 33.5);
  EXPECT_EQ(exif.gps.latitudeRef(), EXIF::ExifLatitudeRef::S);
  EXPECT_EQ(exif.gps.longitude(), 151.25);

  ASSERT_TRUE(version.metadata());
  EXPECT_EQ(version.caption(), "At the lake");
  EXPECT_EQ(version.metadata()->favorite(), true);
  EXPECT_EQ(version.masterUuid(), "key");
  EXPECT_EQ(version.digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSVersionDigestkey"));
  EXPECT_EQ(master->digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSMasterDigestkey"));
  EXPECT_EQ(master->fileWidth(), 40.0);
  EXPECT_EQ(master->aspectRatio(), 40.0 / 30.0);
  EXPECT_EQ(master->previewPath(), path.string());
  EXPECT_EQ(master->projectName(), "Trip");
  EXPECT_FALSE(master->isTrulyRaw());
}

}  // namespace
}  // namespace tremoline::kit
