#include "kit/takeout/google_photo_definitions.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_types.h"
#include "platform/crypto/digest.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// A takeout's Unix time as the kit keeps a capture time: floating, at UTC for a file that records
// no offset, so the figures hold in any zone the tests run in.
Date takenAt(std::int64_t seconds) { return floatingDate(Date(std::chrono::seconds(seconds)), 0); }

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
  EXPECT_EQ(version.captureDate(), takenAt(1600000000));

  master->readIOProperties(false);
  EXPECT_EQ(master->caption(), "At the lake");
  EXPECT_EQ(master->metadata()->favorite(), true);
  const auto& exif = *master->fsMetadata()->exif;
  EXPECT_EQ(exif.captureDate(), takenAt(1600000000));
  // The taken time, not the upload ("creationTime"), and at UTC for a file that records no offset.
  EXPECT_EQ(exif.originalDate(), takenAt(1600000000));
  EXPECT_EQ(exif.utcOffset, 0);
  EXPECT_EQ(master->captureDateOffset(), 0);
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

// A takeout's "title" is the file's name as it was uploaded, not a title: a photo without one gets
// none, and the title written in the file stays.
TEST_F(TakeoutDefinitions, TheUploadedFileNameIsNoTitle) {
  const std::string json = R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":{"timestamp":"1600000000"}})";
  auto untitled = master(json);
  untitled->readIOProperties(false);
  EXPECT_FALSE(untitled->metadata()->title());
  EXPECT_FALSE(untitled->fsMetadata()->fileContainer->title);

  test::tagWithExiftool(path.string(), {"-XMP-dc:Title=Sunset über dem See"});
  auto titled = master(json);
  titled->readIOProperties(false);
  EXPECT_EQ(titled->metadata()->title(), "Sunset über dem See");
  EXPECT_EQ(titled->fsMetadata()->fileContainer->title, "Sunset über dem See");
}

// The camera's place comes first; a place set by hand in Google Photos is only in "geoData" and
// stands for a photo without one. 0/0 is no place in either.
TEST_F(TakeoutDefinitions, ThePlaceOfTheExifElseTheOneSetInGooglePhotos) {
  const std::string munich = R"({"latitude":48.1375,"longitude":11.575,"altitude":519.0})";
  const std::string tokyo = R"({"latitude":35.6586,"longitude":139.7454,"altitude":0.0})";
  const std::string none = R"({"latitude":0.0,"longitude":0.0,"altitude":0.0})";
  struct Case {
    std::optional<std::string> geoData, geoDataExif;
    std::optional<double> latitude;
  };
  const Case cases[] = {
      {none, munich, 48.1375},        {tokyo, munich, 48.1375},   {tokyo, none, 35.6586},
      {tokyo, std::nullopt, 35.6586}, {none, none, std::nullopt}, {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string json = R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":{"timestamp":"1600000000"})";
    if (c.geoData) json += R"(,"geoData":)" + *c.geoData;
    if (c.geoDataExif) json += R"(,"geoDataExif":)" + *c.geoDataExif;
    auto master = this->master(json + "}");
    master->readIOProperties(false);
    const auto& gps = master->fsMetadata()->exif->gps;
    EXPECT_EQ(gps.latitude(), c.latitude) << json;
    if (c.latitude == 35.6586) {
      EXPECT_EQ(gps.longitude(), 139.7454) << json;
    }
  }
  // The file's own place is the camera's too: Google's place does not replace it.
  test::tagWithExiftool(path.string(), {"-GPSLatitude=48.1375", "-GPSLatitudeRef=N", "-GPSLongitude=11.575",
                                        "-GPSLongitudeRef=E"});
  auto plain = this->master(std::nullopt);
  plain->readIOProperties(false);
  ASSERT_TRUE(plain->fsMetadata()->exif->gps.latitude()) << "the file holds a place";
  auto master = this->master(R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":{"timestamp":"1600000000"},)"
                             R"("geoData":)" +
                             tokyo + R"(,"geoDataExif":)" + none + "}");
  master->readIOProperties(false);
  const auto latitude = master->fsMetadata()->exif->gps.latitude();
  ASSERT_TRUE(latitude);
  EXPECT_NEAR(*latitude, 48.1375, 1e-4);
  EXPECT_TRUE(master->fsMetadata()->placeSetAside) << "the run names the place it does not carry";
}

// A place set by hand in Google Photos is a point on its map: Google knows no height for it and
// writes 0.0, which is no altitude (the photo was not taken at sea level). The camera's altitude,
// 0 m included, is what it recorded.
TEST_F(TakeoutDefinitions, APlaceSetByHandInGooglePhotosHasNoAltitude) {
  // The same point, pinned on Google's map or recorded by a camera at sea level.
  const std::string place = R"({"latitude":46.5584,"longitude":7.8354,"altitude":0.0})";
  const std::string none = R"({"latitude":0.0,"longitude":0.0,"altitude":0.0})";
  const struct {
    std::string geoData, geoDataExif;
    std::optional<double> altitude;
  } cases[] = {{place, none, std::nullopt},
               {place, place, 0.0},
               {R"({"latitude":46.5584,"longitude":7.8354,"altitude":2061.0})", none, 2061.0}};
  for (const auto& c : cases) {
    const std::string json = R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":{"timestamp":"1600000000"})" +
                             (R"(,"geoData":)" + c.geoData) + R"(,"geoDataExif":)" + c.geoDataExif + "}";
    auto master = this->master(json);
    master->readIOProperties(false);
    const auto& gps = master->fsMetadata()->exif->gps;
    ASSERT_TRUE(gps.latitude()) << json;
    EXPECT_EQ(gps.latitude(), 46.5584) << json;
    EXPECT_EQ(gps.longitude(), 7.8354) << json;
    EXPECT_EQ(gps.altitude, c.altitude) << json;
    EXPECT_EQ(master->fsMetadata()->fileContainer->exif->gps.altitude, c.altitude) << json;
  }
}

TEST_F(TakeoutDefinitions, VersionTakesOrientationAndPreviewFromItsMaster) {
  test::tagWithExiftool(path.string(), {"-Orientation#=6"});
  auto master = this->master(std::nullopt);
  GooglePhotoVersionDefinition version(master);
  EXPECT_EQ(version.description(), "FSVersionDefinition IMG_0001.jpg");
  EXPECT_FALSE(version.rotation());
  EXPECT_FALSE(version.masterOrientation());
  EXPECT_FALSE(version.pixelWidth());
  EXPECT_EQ(version.aspectRatio(), 0.0);
  EXPECT_EQ(version.fullSizePreviewPath(), path.string());
  EXPECT_EQ(version.fileSystemFileNumber(), "key");

  master->readIOProperties(false);
  EXPECT_EQ(version.masterOrientation(), EXIF::EXIFOrientation::RightTop);
  EXPECT_EQ(version.rotation(), 90);
  EXPECT_EQ(version.masterFileWidth(), 40.0);
  EXPECT_EQ(version.pixelWidth(), 30.0);
  EXPECT_EQ(version.pixelHeight(), 40.0);
  EXPECT_EQ(version.aspectRatio(), 0.75);

  // A re-keyed version keeps its master's file but answers with its own key.
  version.setSignature(std::nullopt);
  EXPECT_EQ(version.uuid(), "key");
  version.setSignature("other");
  EXPECT_EQ(version.uuid(), "other");
  EXPECT_EQ(version.digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSVersionDigestother"));
}

TEST_F(TakeoutDefinitions, RawAndDngVersionsHaveNoFullSizePreview) {
  for (const char* name : {"IMG_0001.NEF", "IMG_0001.nef", "IMG_0001.dng"}) {
    TakeoutMedia media;
    media.key = "key";
    media.url = folder.path() / name;
    media.imageType = imageTypeFromFileExtension(media.url.extension().string().substr(1));
    GooglePhotoVersionDefinition version(std::make_shared<GooglePhotoMasterDefinition>(media));
    EXPECT_FALSE(version.fullSizePreviewPath()) << name;
  }
}

class TakeoutVideos : public ::testing::Test {
 protected:
  std::shared_ptr<GooglePhotoVideoMasterDefinition> video(const std::string& name, int width, int height,
                                                          double rotation, std::optional<std::string> json,
                                                          int frames = 10,
                                                          std::optional<std::string> stillKey = std::nullopt) {
    const auto path = folder.path() / name;
    if (!test::writeRotatedMP4(path.string(), width, height, rotation, frames)) return nullptr;
    TakeoutMedia media;
    media.stillKey = std::move(stillKey);
    media.key = "clipkey";
    media.url = path;
    media.kind = TakeoutMediaKind::video;
    media.videoType = VideoType::MP4;
    if (json) media.gMetadata = decodeTakeoutMetadata(*json, name + ".json").photo;
    return std::make_shared<GooglePhotoVideoMasterDefinition>(std::move(media));
  }
  tests::TemporaryFolder folder;
};

// A clip tagged in Lightroom or with exiftool before it was uploaded keeps that XMP inside the movie:
// its rating, title and caption stand where the JSON gives none, as a photo's own metadata does; the
// JSON's description and times still come first.
TEST_F(TakeoutVideos, TheMoviesOwnXMPGivesWhatTheJsonLacks) {
  auto plain = video("tagged.mp4", 64, 32, 0, R"({"title":"tagged.mp4","description":"","photoTakenTime":{"timestamp":"1600200000"}})");
  auto described = video("described.mp4", 64, 32, 0, R"({"title":"described.mp4","description":"Wellen",
      "photoTakenTime":{"timestamp":"1600200000"}})");
  if (!plain || !described) GTEST_SKIP() << "no MPEG-4 encoder";
  for (const char* name : {"tagged.mp4", "described.mp4"})
    test::tagWithExiftool((folder.path() / name).string(),
                          {"-XMP-xmp:Rating=4", "-XMP-dc:Title=Br\u00e4ndung", "-XMP-dc:Description=Surf at Bondi",
                           "-XMP-exif:DateTimeOriginal=2001:02:03 04:05:06"});
  plain->readIOProperties();
  described->readIOProperties();
  ASSERT_TRUE(plain->metadata() && described->metadata());
  EXPECT_EQ(plain->metadata()->starRating(), 4);
  EXPECT_EQ(plain->metadata()->title(), "Br\u00e4ndung");
  EXPECT_EQ(plain->metadata()->caption(), "Surf at Bondi");
  EXPECT_EQ(plain->captureDate(), takenAt(1600200000));
  EXPECT_EQ(described->metadata()->starRating(), 4);
  EXPECT_EQ(described->metadata()->caption(), "Wellen");
  EXPECT_EQ(GooglePhotoVideoVersionDefinition(plain).caption(), "Surf at Bondi");
}

TEST_F(TakeoutVideos, DurationAndSizeFromTheVideoProbe) {
  auto master = video("clip.mp4", 64, 32, 0, R"({"title":"clip.mp4","description":"Waves",
      "photoTakenTime":{"timestamp":"1600200000"}})");
  if (!master) GTEST_SKIP() << "no MPEG-4 encoder";
  GooglePhotoVideoVersionDefinition version(master);

  // Nothing is known of the file before it is read.
  EXPECT_FALSE(master->duration());
  EXPECT_FALSE(master->fileWidth());
  EXPECT_FALSE(master->metadata());
  EXPECT_EQ(master->aspectRatio(), 0.0);
  EXPECT_FALSE(version.pixelWidth());
  EXPECT_FALSE(version.rotation());
  EXPECT_EQ(version.aspectRatio(), 0.0);
  EXPECT_EQ(version.masterAspectRatio(), 0.0);
  EXPECT_EQ(version.previewPath(), master->videoPath());
  EXPECT_EQ(version.thumbnailPath(), master->videoPath());
  EXPECT_EQ(version.miniThumbnailPath(), master->videoPath());

  master->readIOProperties();
  ASSERT_TRUE(master->duration());
  EXPECT_NEAR(*master->duration(), 0.4, 0.1);
  EXPECT_EQ(master->fileWidth(), 64.0);
  EXPECT_EQ(master->fileHeight(), 32.0);
  EXPECT_EQ(master->pixelWidth(), 64.0);
  EXPECT_EQ(master->aspectRatio(), 2.0);
  EXPECT_FALSE(master->rotation());
  EXPECT_EQ(master->metadata()->caption(), "Waves");
  EXPECT_EQ(master->captureDate(), takenAt(1600200000));

  EXPECT_EQ(version.masterFileWidth(), 64.0);
  EXPECT_EQ(version.pixelWidth(), 64.0);
  EXPECT_EQ(version.pixelHeight(), 32.0);
  EXPECT_EQ(version.aspectRatio(), 2.0);
  EXPECT_FALSE(version.rotation());
  EXPECT_EQ(version.caption(), "Waves");
  EXPECT_EQ(version.lastEditedDate(), master->lastEditedDate());
}

TEST_F(TakeoutVideos, NamesAndAPortraitVideo) {
  auto master = video("clip.MOV.mp4", 64, 32, 90, std::nullopt);
  if (!master) GTEST_SKIP() << "no MPEG-4 encoder";
  GooglePhotoVideoVersionDefinition version(master);
  EXPECT_EQ(master->name(), "clip.MOV");
  EXPECT_EQ(master->fileName(), "clip.MOV.mp4");
  EXPECT_EQ(master->description(), "GooglePhotoVideoMasterDefinition clip.MOV.mp4");
  EXPECT_EQ(version.description(), "FSVideoVersionDefinition clip.MOV.mp4");
  EXPECT_EQ(version.versionName(), "clip.MOV.mp4");
  EXPECT_EQ(version.versionNumber(), 0);
  EXPECT_EQ(version.fileSystemFileNumber(), "clipkey");
  EXPECT_FALSE(master->captureDate());
  EXPECT_FALSE(master->importUuid());

  // The probe gives the shown size of a turned track; a video's axes are not swapped again.
  master->readIOProperties();
  EXPECT_EQ(master->pixelWidth(), 32.0);
  EXPECT_EQ(master->pixelHeight(), 64.0);
  EXPECT_EQ(master->aspectRatio(), 0.5);
  EXPECT_EQ(version.pixelWidth(), 32.0);
  EXPECT_EQ(version.aspectRatio(), 0.5);

  master->setSignature(std::nullopt);
  EXPECT_EQ(master->uuid(), "clipkey");
  master->setSignature("newkey");
  EXPECT_EQ(master->digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSVideoMasterDigestnewkey"));
  EXPECT_EQ(version.uuid(), "newkey");
  EXPECT_EQ(version.digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSVideoVersionDigestnewkey"));
}

// A Live Photo's motion runs a few seconds; a longer video of the same name is one of its own, once
// the probe tells its length.
TEST_F(TakeoutVideos, AMotionBelongsToItsStillWhileItIsShort) {
  struct Case {
    const char* name;
    int frames;
    std::optional<std::string> still;
  };
  const Case cases[] = {{"IMG_1234.MP4", 10, "stillkey"}, {"IMG_1235.MP4", 250, std::nullopt}};
  for (const auto& c : cases) {
    auto master = video(c.name, 16, 16, 0, std::nullopt, c.frames, "stillkey");
    if (!master) GTEST_SKIP() << "no MPEG-4 encoder";
    const auto* ofStill = dynamic_cast<const VideoOfStill*>(master.get());
    ASSERT_TRUE(ofStill);
    master->readIOProperties();
    ASSERT_TRUE(master->duration()) << c.name;
    EXPECT_EQ(ofStill->stillMasterUuid(), c.still) << c.name;
  }
  auto own = video("clip.mp4", 16, 16, 0, std::nullopt);
  if (!own) GTEST_SKIP() << "no MPEG-4 encoder";
  own->readIOProperties();
  EXPECT_FALSE(own->stillMasterUuid());
}

}  // namespace
}  // namespace tremoline::kit
