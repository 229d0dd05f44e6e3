#include "kit/takeout/takeout_catalog_content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/crypto/digest.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Date = TakeoutCatalogContent::Date;

std::string md5(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }
std::string photoSignature(const std::string& title, const std::string& taken) {
  return md5("title:" + title + "photoTakenTime:" + taken);
}
std::string fileNumber(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return std::to_string(info.st_ino);
}
Date at(std::int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

class TakeoutContent : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeTakeoutFixture(folder.path());
    content.load();
  }
  const TakeoutMedia* imageAt(const std::string& relative) const {
    for (const auto& [key, media] : content.images)
      if (media.url == folder.path() / relative) return &media;
    return nullptr;
  }
  tests::TemporaryFolder folder;
  TakeoutCatalogContent content{folder.path()};
};

TEST_F(TakeoutContent, AlbumsProjectsAndTheProjectsRoot) {
  ASSERT_EQ(content.albums.size(), 1u);
  const auto& album = content.albums.begin()->second;
  EXPECT_EQ(album.name, "Summer trip");
  EXPECT_EQ(album.uuid, fileNumber(folder.path() / "Trip"));
  EXPECT_EQ(album.metadata->title, "Summer trip");
  EXPECT_EQ(album.signature, md5("title:Summer tripdate:1590000000"));
  EXPECT_FALSE(album.parentUuid);

  ASSERT_TRUE(content.projectsRoot);
  EXPECT_EQ(content.projectsRoot->name, "Google Projects");
  EXPECT_EQ(content.projectsRoot->parentUuid, "AllProjects");
  EXPECT_EQ(content.projectsRoot->uuid.size(), 36u);
  ASSERT_EQ(content.projects.size(), 2u);
  for (const char* name : {"Photos from 2020", "Photos from 2021"}) {
    ASSERT_TRUE(content.projects.count(md5(name))) << name;
    const auto& project = content.projects.at(md5(name));
    EXPECT_EQ(project.name, name);
    EXPECT_EQ(project.parentUuid, content.projectsRoot->uuid);
  }
}

TEST_F(TakeoutContent, MastersKeysAndPairing) {
  EXPECT_EQ(content.images.size(), 7u);
  EXPECT_EQ(content.editedImages.size(), 1u);
  EXPECT_EQ(content.videos.size(), 1u);
  EXPECT_EQ(content.photoCount().jpegMasterCount, 7);
  EXPECT_EQ(content.photoCount().versionCount, 8);
  EXPECT_EQ(content.videoCount().supportedVideoCount, 1);

  const std::string first = photoSignature("IMG_0001.jpg", "1600000000");
  // The same photo in a year folder and in the album: one master, in both containers.
  ASSERT_TRUE(content.images.count(first));
  EXPECT_EQ(content.images.at(first).url, folder.path() / "Photos from 2020" / "IMG_0001.jpg");
  EXPECT_TRUE(content.projects.at(md5("Photos from 2020")).versionsUuids.count(first));
  EXPECT_TRUE(content.albums.begin()->second.versionsUuids.count(first));

  // Same title and time, other bytes: a photo of its own.
  const auto* other = imageAt("Photos from 2021/IMG_0001.jpg");
  ASSERT_TRUE(other);
  EXPECT_NE(other->key, first);
  EXPECT_TRUE(content.projects.at(md5("Photos from 2021")).versionsUuids.count(other->key));
  EXPECT_FALSE(content.albums.begin()->second.versionsUuids.count(other->key));

  const auto* copy = imageAt("Photos from 2020/IMG_0001(1).jpg");
  ASSERT_TRUE(copy && copy->gMetadata);
  EXPECT_EQ(copy->key, photoSignature("IMG_0001.jpg", "1600000500"));
  const auto* cut = imageAt(std::string("Photos from 2020/") + testing::takeoutLongName);
  ASSERT_TRUE(cut && cut->gMetadata);
  EXPECT_EQ(cut->gMetadata->title, testing::takeoutLongName);
  const auto* supplemental = imageAt("Photos from 2020/IMG_0002.jpg");
  ASSERT_TRUE(supplemental && supplemental->gMetadata);
  // The edited copy, with other bytes, is a second version of its original's master.
  ASSERT_EQ(content.editedImages.size(), 1u);
  const auto& edited = content.editedImages.begin()->second;
  EXPECT_EQ(edited.url, folder.path() / "Photos from 2020" / "IMG_0002-edited.jpg");
  EXPECT_TRUE(edited.gMetadata);
  EXPECT_NE(edited.key, supplemental->key);
  EXPECT_EQ(edited.editedCopyOf, supplemental->key);
  EXPECT_FALSE(edited.sameBytesAsOriginal);
  EXPECT_FALSE(imageAt("Photos from 2020/IMG_0002-edited.jpg"));

  // The malformed JSON is reported and its photo read without metadata, keyed by its file number.
  ASSERT_EQ(content.failures.size(), 1u);
  EXPECT_NE(content.failures[0].find("broken.jpg.json"), std::string::npos);
  const auto broken = folder.path() / "Photos from 2020" / "broken.jpg";
  ASSERT_TRUE(content.images.count(fileNumber(broken)));
  EXPECT_FALSE(content.images.at(fileNumber(broken)).gMetadata);
  const auto trip = folder.path() / "Trip" / "IMG_0100.jpg";
  EXPECT_TRUE(content.images.count(fileNumber(trip)));
  EXPECT_EQ(content.images.at(fileNumber(trip)).fileSystemFileNumber, fileNumber(trip));
}

TEST_F(TakeoutContent, PersonKeywordsAndTimeline) {
  EXPECT_EQ(content.keywordManager->keywordCount(), 3u);
  const auto anna = content.keywordManager->keyword(md5("Anna"));
  ASSERT_TRUE(anna);
  EXPECT_EQ(anna->name, "Anna");
  EXPECT_EQ(anna->type, CatalogKeywordType::person);
  EXPECT_FALSE(anna->parent);
  EXPECT_TRUE(content.keywordManager->keyword(md5("anna")));
  const std::string first = photoSignature("IMG_0001.jpg", "1600000000");
  EXPECT_EQ(content.keywordsUuidsByVersionsUuids.at(first), (std::set<std::string>{md5("Anna"), md5("Ben")}));
  EXPECT_EQ(content.keywordsUuidsByVersionsUuids.size(), 3u);

  // The album's copy and the edited copy are not counted again.
  const std::map<Date, std::int64_t> expected{
      {at(1600000000), 3}, {at(1600000500), 1}, {at(1600100000), 1}, {at(1600200000), 1}};
  EXPECT_EQ(content.timeline, expected);
  EXPECT_EQ(content.earliestPhotoTakenDate(), at(1600000000));
  // The clip, taken last, is in the timeline but not in the photos' range.
  EXPECT_EQ(content.latestPhotoTakenDate(), at(1600100000));
}

// A second load takes what it decoded before only from files that did not change since; a file
// rewritten in place, even to the same size, and a file that failed are read again.
TEST(TakeoutContentEdges, ASecondLoadReadsOnlyTheSameFilesFromBefore) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos from 2020";
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  testing::writeTakeoutMedia(photos / "a.jpg", 1);
  testing::writeTakeoutText(photos / "a.jpg.json", testing::takeoutPhotoJson("a.jpg", "1600000000"));
  testing::writeTakeoutMedia(photos / "b.jpg", 2);
  testing::writeTakeoutText(photos / "b.jpg.json", testing::takeoutPhotoJson("b.jpg", "1600000100"));
  testing::writeTakeoutText(photos / "broken.jpg.json", "{");
  TakeoutCatalogContent content(folder.path());
  content.load();
  ASSERT_EQ(content.images.size(), 2u);
  EXPECT_EQ(content.failures.size(), 1u);
  // The same length, another time: a new photo by its signature.
  testing::writeTakeoutText(photos / "b.jpg.json", testing::takeoutPhotoJson("b.jpg", "1600000200"));
  content.load();
  EXPECT_TRUE(content.images.count(photoSignature("a.jpg", "1600000000")));
  EXPECT_TRUE(content.images.count(photoSignature("b.jpg", "1600000200")));
  EXPECT_EQ(content.timeline.at(at(1600000200)), 1);
  // The file still fails, and is named once.
  EXPECT_EQ(content.failures.size(), 1u);
}

// Each edited copy is a second version of the photo it was made from, the copy's own as well.
TEST(TakeoutContentEdges, AnEditedCopyOfACopyIsAVersionOfTheCopy) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutEditedCopiesOfCopies(folder.path());
  TakeoutCatalogContent content(folder.path());
  content.load();
  EXPECT_EQ(content.images.size(), 2u);
  ASSERT_EQ(content.editedImages.size(), 2u);
  std::map<std::string, std::string> originalsByEdited;
  for (const auto& [key, edited] : content.editedImages)
    originalsByEdited[edited.url.filename().string()] = content.images.at(*edited.editedCopyOf).url.filename();
  EXPECT_EQ(originalsByEdited, (std::map<std::string, std::string>{{"IMG_0042-edited.jpg", "IMG_0042.jpg"},
                                                                   {"IMG_0042-edited(1).jpg", "IMG_0042(1).jpg"}}));
  EXPECT_EQ(content.photoCount().versionCount, 4);
  const std::map<Date, std::int64_t> timeline{{at(1550000000), 1}, {at(1550000500), 1}};
  EXPECT_EQ(content.timeline, timeline);
}

// An album is named as Google Photos shows it, by the title of its metadata file (older or newer
// form), not by the folder name the export made of it; an album without a title keeps its folder's.
TEST(TakeoutContentEdges, AlbumsAreNamedByTheirTitle) {
  tests::TemporaryFolder folder;
  struct Case {
    const char* folderName;
    std::string metadata;
    const char* name;
  };
  const Case cases[] = {
      {"Paris _ Rome", testing::takeoutNewerAlbumJson("Paris / Rome", "Ten days"), "Paris / Rome"},
      {"東京 2023", testing::takeoutNewerAlbumJson("東京 2023 夏"), "東京 2023 夏"},
      {"Trip", testing::takeoutAlbumJson("Summer trip", "1590000000"), "Summer trip"},
      {"Untitled(1)", testing::takeoutNewerAlbumJson(""), "Untitled(1)"},
  };
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  int seed = 0;
  for (const auto& c : cases) {
    const auto album = folder.path() / c.folderName;
    testing::writeTakeoutText(album / "metadata.json", c.metadata);
    testing::writeTakeoutMedia(album / "IMG_0001.jpg", ++seed);
    testing::writeTakeoutText(album / "IMG_0001.jpg.supplemental-metadata.json",
                              testing::takeoutPhotoJson("IMG_0001.jpg", std::to_string(1600000000 + seed)));
  }
  TakeoutCatalogContent content(folder.path());
  content.load();
  EXPECT_TRUE(content.projects.empty());
  ASSERT_EQ(content.albums.size(), std::size(cases));
  for (const auto& c : cases) {
    const auto album = std::find_if(content.albums.begin(), content.albums.end(), [&](const auto& entry) {
      return entry.second.url == folder.path() / c.folderName;
    });
    ASSERT_NE(album, content.albums.end()) << c.folderName;
    EXPECT_EQ(album->second.name, c.name) << c.folderName;
    EXPECT_EQ(album->second.versionsUuids.size(), 1u) << c.folderName;
  }
}

// A Live Photo is a still and, beside it under the same name, its motion without metadata of its
// own: the motion is the still's. Videos with metadata of their own, edited copies, other names and
// other folders are not; a still has one motion, and its copy in an album folder is no second one.
TEST(TakeoutContentEdges, ALivePhotosMotionBelongsToItsStill) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2023";
  const auto album = folder.path() / "Lisbon";
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  testing::writeTakeoutText(album / "metadata.json", testing::takeoutNewerAlbumJson("Lisbon"));
  for (const auto& at : {year, album}) {
    testing::writeTakeoutMedia(at / "IMG_1234.HEIC", 1);
    testing::writeTakeoutText(at / "IMG_1234.HEIC.supplemental-metadata.json",
                              testing::takeoutPhotoJson("IMG_1234.HEIC", "1680000000"));
    testing::writeTakeoutMedia(at / "IMG_1234.MP4", 2);
  }
  // A copy's Live Photo, and a still in JPEG with a QuickTime motion.
  testing::writeTakeoutMedia(year / "IMG_1234(1).HEIC", 3);
  testing::writeTakeoutText(year / "IMG_1234.HEIC.supplemental-metadata(1).json",
                            testing::takeoutPhotoJson("IMG_1234.HEIC", "1680000100"));
  testing::writeTakeoutMedia(year / "IMG_1234(1).MP4", 4);
  testing::writeTakeoutMedia(year / "IMG_2000.JPG", 5);
  testing::writeTakeoutText(year / "IMG_2000.JPG.json", testing::takeoutPhotoJson("IMG_2000.JPG", "1680000200"));
  testing::writeTakeoutMedia(year / "IMG_2000.MOV", 6);
  // Not Live Photos: a video with its own metadata, an edited copy's namesake, another stem.
  testing::writeTakeoutMedia(year / "PXL_0001.jpg", 7);
  testing::writeTakeoutText(year / "PXL_0001.jpg.json", testing::takeoutPhotoJson("PXL_0001.jpg", "1680000300"));
  testing::writeTakeoutMedia(year / "PXL_0001.mp4", 8);
  testing::writeTakeoutText(year / "PXL_0001.mp4.json", testing::takeoutPhotoJson("PXL_0001.mp4", "1680000400"));
  testing::writeTakeoutMedia(year / "IMG_3000.jpg", 9);
  testing::writeTakeoutMedia(year / "IMG_3000-edited.jpg", 10);
  testing::writeTakeoutMedia(year / "IMG_3000-edited.mp4", 11);
  testing::writeTakeoutMedia(year / "IMG_4000.mp4", 12);

  TakeoutCatalogContent content(folder.path());
  content.load();
  // By file name: which of the two folders is read first decides where a master's file lies.
  std::map<std::string, std::string> stills;
  std::set<std::string> own;
  for (const auto& [key, video] : content.videos) {
    if (video.stillKey)
      stills[video.url.filename().string()] = content.images.at(*video.stillKey).url.filename().string();
    else
      own.insert(video.url.filename().string());
  }
  EXPECT_EQ(content.videos.size(), 6u);
  EXPECT_EQ(stills, (std::map<std::string, std::string>{{"IMG_1234.MP4", "IMG_1234.HEIC"},
                                                        {"IMG_1234(1).MP4", "IMG_1234(1).HEIC"},
                                                        {"IMG_2000.MOV", "IMG_2000.JPG"}}));
  EXPECT_EQ(own, (std::set<std::string>{"PXL_0001.mp4", "IMG_3000-edited.mp4", "IMG_4000.mp4"}));
  // The album holds the Live Photo it shows, still and motion, and no second motion.
  const auto& lisbon = content.albums.begin()->second;
  const auto motion = std::find_if(content.videos.begin(), content.videos.end(),
                                   [](const auto& entry) { return entry.second.url.filename() == "IMG_1234.MP4"; });
  ASSERT_NE(motion, content.videos.end());
  ASSERT_TRUE(motion->second.stillKey);
  EXPECT_EQ(lisbon.versionsUuids, (std::set<std::string>{*motion->second.stillKey, motion->first}));
}

// A photo whose metadata file the export left out is still written into each folder that shows it:
// the same name with the same bytes in another folder is that photo again, not a second one. Other
// bytes under the name, or the same bytes under another name, stay photos of their own.
TEST(TakeoutContentEdges, APhotoWithoutMetadataInTwoFoldersIsOnePhoto) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2019";
  const auto album = folder.path() / "Trip";
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  testing::writeTakeoutText(album / "metadata.json", testing::takeoutNewerAlbumJson("Trip"));
  struct Case {
    const char* inYear;
    int yearSeed;
    const char* inAlbum;
    int albumSeed;
    bool samePhoto;
  };
  const Case cases[] = {
      {"IMG_0100.jpg", 1, "IMG_0100.jpg", 1, true}, {"東京タワー.jpg", 2, "東京タワー.jpg", 2, true},
      {"clip.mp4", 3, "clip.mp4", 3, true},         {"DSC_0005.JPG", 4, "DSC_0005.JPG", 5, false},
      {"scan.jpg", 6, "scan copy.jpg", 6, false},
  };
  for (const auto& c : cases) {
    testing::writeTakeoutMedia(year / c.inYear, c.yearSeed);
    testing::writeTakeoutMedia(album / c.inAlbum, c.albumSeed);
  }
  TakeoutCatalogContent content(folder.path());
  content.load();
  const auto keyOf = [&](const fs::path& path) -> std::optional<std::string> {
    for (const auto* map : {&content.images, &content.videos})
      for (const auto& [key, media] : *map)
        if (media.url == path) return key;
    return std::nullopt;
  };
  const auto& trip = content.albums.begin()->second;
  const auto& project = content.projects.begin()->second;
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inYear);
    expected += c.samePhoto ? 1 : 2;
    const auto first = keyOf(year / c.inYear).has_value() ? year / c.inYear : album / c.inAlbum;
    const auto key = keyOf(first);
    ASSERT_TRUE(key);
    EXPECT_EQ(keyOf(first == year / c.inYear ? album / c.inAlbum : year / c.inYear).has_value(), !c.samePhoto);
    EXPECT_EQ(trip.versionsUuids.count(*key) && project.versionsUuids.count(*key), c.samePhoto);
  }
  EXPECT_EQ(content.images.size() + content.videos.size(), expected);
  EXPECT_EQ(trip.versionsUuids.size(), std::size(cases));
  EXPECT_EQ(project.versionsUuids.size(), std::size(cases));
}

// The export may leave a photo's metadata file out of an album folder while the year folder holds it:
// the album's copy (same name, same bytes) is that photo again, whichever folder is read first, and the
// photo keeps its metadata, people and one place in the timeline.
TEST(TakeoutContentEdges, AnAlbumCopyWithoutMetadataIsThePhotoOfTheYearFolder) {
  for (const bool albumFirst : {false, true}) {
    SCOPED_TRACE(albumFirst ? "album first" : "year folder first");
    tests::TemporaryFolder folder;
    const auto year = folder.path() / "Photos from 2019";
    const auto album = folder.path() / "Ferien in Zürich";
    testing::writeTakeoutText(album / "metadata.json", testing::takeoutNewerAlbumJson("Ferien in Zürich"));
    testing::writeTakeoutMedia(year / "IMG_0300.jpg", 7);
    testing::writeTakeoutText(year / "IMG_0300.jpg.supplemental-metadata.json",
                              testing::takeoutPhotoJson("IMG_0300.jpg", "1560000000", {"Chloé"}, "Am See"));
    testing::writeTakeoutMedia(album / "IMG_0300.jpg", 7);
    const auto listing = [](const fs::path& at) {
      std::vector<fs::path> entries;
      for (const auto& entry : fs::directory_iterator(at)) entries.push_back(entry.path());
      std::sort(entries.begin(), entries.end());
      return entries;
    };
    TakeoutCatalogContent content(folder.path());
    if (albumFirst) content.processTakeoutDirectory(album, listing(album));
    content.processTakeoutDirectory(year, listing(year));
    if (!albumFirst) content.processTakeoutDirectory(album, listing(album));
    ASSERT_EQ(content.images.size(), 1u);
    const auto& [key, photo] = *content.images.begin();
    ASSERT_TRUE(photo.gMetadata);
    EXPECT_EQ(photo.gMetadata->description, "Am See");
    EXPECT_EQ(photo.photoTakenDate(), at(1560000000));
    ASSERT_EQ(content.albums.size(), 1u);
    ASSERT_EQ(content.projects.size(), 1u);
    EXPECT_EQ(content.albums.begin()->second.versionsUuids, std::set<std::string>{key});
    EXPECT_EQ(content.projects.begin()->second.versionsUuids, std::set<std::string>{key});
    EXPECT_EQ(content.keywordsUuidsByVersionsUuids[key], std::set<std::string>{md5("Chloé")});
    EXPECT_EQ(content.timeline, (std::map<Date, std::int64_t>{{at(1560000000), 1}}));
  }
}

// A long name's metadata file is cut to the export's limit, to a beginning that the still and its
// motion share: the motion takes neither the still's metadata nor a video of its own, it is the
// still's motion.
TEST(TakeoutContentEdges, ALivePhotoWhoseMetadataNameWasCutKeepsItsMotion) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2023";
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const std::string stem = "PXL_20230615_101112345_sunset_on_the_tagus_river";
  struct Case {
    std::string still, json, motion;
  };
  const Case cases[] = {
      {stem + ".HEIC", stem.substr(0, 46) + ".json", stem + ".MP4"},
      {stem + "(1).HEIC", stem.substr(0, 46) + "(1).json", stem + "(1).MP4"},
      {"PXL_20230615_1011.NIGHT.jpg", "PXL_20230615_1011.NIGHT.jpg.supplemental-meta.json",
       "PXL_20230615_1011.NIGHT.mp4"},
  };
  int seed = 0;
  for (const auto& c : cases) {
    testing::writeTakeoutMedia(year / c.still, ++seed);
    testing::writeTakeoutText(year / c.json, testing::takeoutPhotoJson(c.still, std::to_string(1680000000 + seed)));
    testing::writeTakeoutMedia(year / c.motion, ++seed);
  }
  TakeoutCatalogContent content(folder.path());
  content.load();
  EXPECT_EQ(content.images.size(), std::size(cases));
  EXPECT_EQ(content.videos.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.motion);
    const auto motion = std::find_if(content.videos.begin(), content.videos.end(),
                                     [&](const auto& entry) { return entry.second.url == year / c.motion; });
    ASSERT_NE(motion, content.videos.end());
    EXPECT_FALSE(motion->second.gMetadata);
    ASSERT_TRUE(motion->second.stillKey);
    const auto& still = content.images.at(*motion->second.stillKey);
    EXPECT_EQ(still.url, year / c.still);
    EXPECT_TRUE(still.gMetadata);
  }
  // The stills' instants only: a motion is no photo of its own in the timeline.
  EXPECT_EQ(content.timeline.size(), std::size(cases));
  for (const auto& [date, count] : content.timeline) EXPECT_EQ(count, 1);
}

TEST(TakeoutContentEdges, EmptyAndFileOnlyTakeouts) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  testing::writeTakeoutMedia(folder.path() / "loose.jpg", 1);
  TakeoutCatalogContent content(folder.path());
  content.load();
  EXPECT_TRUE(content.albums.empty());
  EXPECT_TRUE(content.projects.empty());
  EXPECT_TRUE(content.images.empty());
  EXPECT_EQ(content.photoCount(), CatalogPhotoCount{});
  EXPECT_FALSE(content.earliestPhotoTakenDate());

  // A folder with neither media nor metadata is an empty project.
  fs::create_directories(folder.path() / "Empty");
  content.load();
  ASSERT_EQ(content.projects.size(), 1u);
  EXPECT_TRUE(content.projects.begin()->second.versionsUuids.empty());
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A photo several folders show without its JSON file is read from the first of them by name, so
// that the same takeout gives the same catalog whatever order the file system lists its folders in.
TEST(TakeoutContentEdges, APhotoShownInSeveralFoldersIsReadFromTheFirstByName) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const std::vector<std::string> albums = {"Album 07", "Album 03", "Album 11", "Album 01", "Album 05",
                                           "Album 09", "Album 02", "Album 10", "Album 04", "Album 08"};
  for (const auto& name : albums) {
    testing::writeTakeoutText(folder.path() / name / "metadata.json", testing::takeoutNewerAlbumJson(name));
    testing::writeTakeoutMedia(folder.path() / name / "IMG_0100.jpg", 1);
  }
  TakeoutCatalogContent content(folder.path());
  content.load();
  ASSERT_EQ(content.images.size(), 1u);
  EXPECT_EQ(content.images.begin()->second.url, folder.path() / "Album 01" / "IMG_0100.jpg");
}

}  // namespace
}  // namespace tremoline::kit
