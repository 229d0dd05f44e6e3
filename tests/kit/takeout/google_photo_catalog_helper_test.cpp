#include "kit/takeout/google_photo_catalog_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_signature.h"
#include "platform/crypto/digest.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

std::string md5(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

class TakeoutReader : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeTakeoutFixture(folder.path());
    reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  }
  tests::TemporaryFolder folder;
  std::shared_ptr<GooglePhotoCatalogHelper> reader;
};

TEST_F(TakeoutReader, AnswersTheCatalogQueries) {
  EXPECT_EQ(reader->getCatalogType(), CatalogType::googlePhotos());
  // The edited copy is a second version of its original's master.
  EXPECT_EQ(reader->masterIds().size(), 7u);
  EXPECT_EQ(reader->versions(nullptr).size(), 8u);
  EXPECT_EQ(reader->videos(nullptr).size(), 1u);
  EXPECT_EQ(reader->videoVersions(nullptr).size(), 1u);
  ASSERT_EQ(reader->albums().size(), 1u);
  EXPECT_EQ(reader->albums().front()->name(), "Summer trip");
  EXPECT_EQ(reader->folderIds().size(), 1u);
  EXPECT_EQ(reader->isRootAlbum("no such album"), true);

  ASSERT_EQ(reader->projects().size(), 2u);
  const auto project = reader->project(md5("Photos from 2020"));
  ASSERT_TRUE(project);
  EXPECT_EQ(reader->isRootProject(project->uuid()), false);
  EXPECT_FALSE(reader->isRootProject("unknown"));
  EXPECT_EQ(project->parentUuid(), reader->projectsRoot()->uuid);
  EXPECT_EQ(project->description(), "Google Photos Project 'Photos from 2020' : uuid=" + md5("Photos from 2020"));
  EXPECT_EQ(reader->albums().front()->description(), "Summer trip");

  const std::string first = md5("title:IMG_0001.jpgphotoTakenTime:1600000000");
  const auto version = reader->version(first);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->masterUuid(), first);
  EXPECT_TRUE(reader->albums().front()->versionsUuids().count(first));
  const auto keywords = reader->keywords(version.get());
  ASSERT_TRUE(keywords);
  EXPECT_EQ(keywords->size(), 2u);
  EXPECT_FALSE(reader->keywords(reader->version(md5("title:IMG_0002.jpgphotoTakenTime:1600100000")).get()));
  EXPECT_FALSE(reader->keywords(nullptr));
  EXPECT_EQ(reader->keywordManager()->keywordCount(), 3u);

  const auto dates = reader->getPhotoDates();
  ASSERT_EQ(dates.size(), 4u);
  EXPECT_EQ(dates.front().count, 3);

  ASSERT_EQ(reader->loadFailures().size(), 1u);
  EXPECT_NE(reader->loadFailures().front().find("broken.jpg.json"), std::string::npos);
}

TEST_F(TakeoutReader, SummaryAndSignature) {
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->databaseVersion, "0");
  EXPECT_EQ(info->photoCount->jpegMasterCount, 7);
  EXPECT_EQ(info->photoCount->versionCount, 8);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 1);
  EXPECT_EQ(info->albumCount, 1);
  EXPECT_EQ(info->startDate, Date(std::chrono::seconds(1600000000)));
  EXPECT_EQ(info->endDate, Date(std::chrono::seconds(1600100000)));
  const auto signature = reader->signature();
  EXPECT_EQ(signature->type(), "Catalog");
  EXPECT_EQ(signature->subtype(), "FileSystem");
  EXPECT_EQ(signature->masterCount(), 7);
  EXPECT_EQ(signature->versionCount(), 8);
}

// The signature counts what the reader hands out: an edited copy of a video is a video version as
// an edited copy of a photo is a photo version.
TEST(TakeoutReaderEdges, TheSignatureCountsEditedCopiesOfVideosAsVersions) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2020";
  testing::writeTakeoutMedia(year / "clip.mp4", 1);
  testing::writeTakeoutText(year / "clip.mp4.json", testing::takeoutPhotoJson("clip.mp4", "1600200000"));
  testing::writeTakeoutMedia(year / "clip-edited.mp4", 2);
  testing::writeTakeoutMedia(year / "IMG.jpg", 3);
  testing::writeTakeoutText(year / "IMG.jpg.json", testing::takeoutPhotoJson("IMG.jpg", "1600000000"));
  testing::writeTakeoutMedia(year / "IMG-edited.jpg", 4);
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  ASSERT_EQ(reader->versionIds().size(), 2u);
  ASSERT_EQ(reader->videoVersionIds().size(), 2u);
  const auto signature = reader->signature();
  EXPECT_EQ(signature->versionCount(), 2);
  EXPECT_EQ(signature->videoVersionCount(), 2);
  EXPECT_EQ(reader->getInfo()->videoCount->versionCount, 2);
}

// A member of the wrong JSON type is left out of the photo (its other members are kept): what it
// held is lost, so the run's report names it, not only the log.
TEST(TakeoutReaderEdges, AWronglyTypedMemberOfAMetadataFileIsNamed) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2020";
  testing::writeTakeoutMedia(year / "IMG.jpg", 1);
  testing::writeTakeoutText(year / "IMG.jpg.json", R"({"title": "IMG.jpg", "description": "",
    "photoTakenTime": {"timestamp": 1600000000, "formatted": "x"},
    "geoData": {"latitude": "48.1375", "longitude": 11.575}})");
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  ASSERT_EQ(reader->masterIds().size(), 1u);
  bool named = false;
  for (const auto& loss : reader->readingLosses())
    named = named || (loss.message.find("IMG.jpg.json") != std::string::npos &&
                      loss.message.find("photoTakenTime") != std::string::npos);
  EXPECT_TRUE(named);
}

// A run that reads its takeout twice (the desktop program checks it, then converts it) names each
// unreadable metadata file and each dropped member once, and a file mended in between no more.
TEST(TakeoutReaderEdges, ASecondLoadNamesEachMetadataFailureOnce) {
  tests::TemporaryFolder folder;
  const auto year = folder.path() / "Photos from 2020";
  testing::writeTakeoutMedia(year / "IMG.jpg", 1);
  testing::writeTakeoutText(year / "IMG.jpg.json", R"({"title": "IMG.jpg", "description": "",
    "photoTakenTime": {"timestamp": 1600000000, "formatted": "x"},
    "geoData": {"latitude": "48.1375", "longitude": 11.575}})");
  testing::writeTakeoutMedia(year / "IMG_2.jpg", 2);
  testing::writeTakeoutText(year / "IMG_2.jpg.json", R"({"title": "IMG_2.jpg", "photoTakenTime": {)");
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  const auto namings = [&](const std::string& file) {
    std::size_t count = 0;
    for (const auto& loss : reader->readingLosses())
      if (loss.object == CatalogObjectProxy::Case::library && loss.message.find(file) != std::string::npos) ++count;
    return count;
  };
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    EXPECT_EQ(namings("IMG.jpg.json"), 1u);
    EXPECT_EQ(namings("IMG_2.jpg.json"), 1u);
    EXPECT_EQ(reader->loadFailures().size(), 1u) << ::testing::PrintToString(reader->loadFailures());
  }
  testing::writeTakeoutText(year / "IMG_2.jpg.json", testing::takeoutPhotoJson("IMG_2.jpg", "1600000100"));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(namings("IMG_2.jpg.json"), 0u);
  EXPECT_TRUE(reader->loadFailures().empty()) << ::testing::PrintToString(reader->loadFailures());
  EXPECT_EQ(namings("IMG.jpg.json"), 1u);
}

// An album folder the export holds but this user cannot read is named: its photos are not read.
TEST(TakeoutReaderEdges, AnUnreadableFolderIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  tests::TemporaryFolder folder;
  testing::writeTakeoutMedia(folder.path() / "Photos from 2020" / "IMG.jpg", 1);
  testing::writeTakeoutText(folder.path() / "Photos from 2020" / "IMG.jpg.json",
                            testing::takeoutPhotoJson("IMG.jpg", "1600000000"));
  const auto locked = folder.path() / "Trip";
  testing::writeTakeoutMedia(locked / "IMG_2.jpg", 2);
  ::chmod(locked.c_str(), 0);
  struct Unlock {
    std::filesystem::path path;
    ~Unlock() { ::chmod(path.c_str(), 0755); }
  } unlock{locked};
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIds().size(), 1u);
  bool named = false;
  for (const auto& loss : reader->readingLosses())
    named = named || (loss.object == CatalogObjectProxy::Case::folder && loss.objectId == "Trip" &&
                      loss.message.find("could not be read") != std::string::npos);
  EXPECT_TRUE(named);
}

// A second load adds to the first; the definitions it makes read their files like the first ones.
TEST_F(TakeoutReader, SecondLoadReadsTheFilesAgain) {
  const std::string first = md5("title:IMG_0001.jpgphotoTakenTime:1600000000");
  ASSERT_TRUE(reader->version(first)->metadata());
  EXPECT_EQ(reader->getInfo()->photoCount->jpegMasterCount, 7);
  testing::writeTakeoutMedia(folder.path() / "Photos from 2022" / "new.jpg", 12);
  testing::writeTakeoutText(folder.path() / "Photos from 2022" / "new.jpg.json",
                            testing::takeoutPhotoJson("new.jpg", "1650000000"));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIds().size(), 8u);
  EXPECT_EQ(reader->versions(nullptr).size(), 9u);
  // The summary follows the second load.
  EXPECT_EQ(reader->getInfo()->photoCount->jpegMasterCount, 8);
  EXPECT_EQ(reader->getInfo()->endDate, Date(std::chrono::seconds(1650000000)));
  EXPECT_EQ(reader->signature()->masterCount(), 8);
  const auto version = reader->version(first);
  ASSERT_TRUE(version && version->metadata());
  EXPECT_EQ(version->caption(), "At the lake");
}

TEST_F(TakeoutReader, RegisteredWithTheFactory) {
  const auto constructor = CatalogKindRegistry::shared().reader(ReaderKind::googlePhotos);
  ASSERT_TRUE(constructor);
  auto made = (*constructor)(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getCatalogType(), CatalogType::googlePhotos());
}

// A takeout in another language, given as its export folder or as its photos folder, is read as a
// takeout: its dates, people, captions and albums come from its JSON files.
TEST(TakeoutReaderEdges, ExportInAnotherLanguageIsReadWithItsMetadata) {
  tests::TemporaryFolder folder;
  const auto photos = testing::writeTakeoutExport(folder.path() / "Takeout", "Google Fotos", false);
  for (const auto& given : {folder.path() / "Takeout", photos}) {
    SCOPED_TRACE(given.string());
    const auto made = CatalogHelperFactory::getCatalogHelper(given.string(), CatalogHelperConfiguration());
    const auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(made);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getCatalogURL(), photos.string());
    EXPECT_EQ(reader->getCatalogName(), "Google Fotos");
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    ASSERT_EQ(reader->albums().size(), 1u);
    EXPECT_EQ(reader->albums().front()->name(), "Summer trip");
    const auto version = reader->version(md5("title:IMG_0001.jpgphotoTakenTime:1600000000"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->caption(), "At the lake");
    EXPECT_EQ(reader->keywords(version.get())->size(), 2u);
  }
}

// Each archive of a split takeout, chosen on its own, is read with its JSON files; the folder of all
// the archives is refused by the factory, not read as a folder tree without them.
TEST(TakeoutReaderEdges, ArchivesOfASplitTakeout) {
  tests::TemporaryFolder folder;
  const auto roots =
      testing::writeTakeoutSplitExport(folder.path(), {"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"},
                                       {"Google Photos", "Google Fotos"}, true);
  const auto made = CatalogHelperFactory::getCatalogHelper((folder.path() / "takeout-20231104T101010Z-002").string(),
                                                           CatalogHelperConfiguration());
  const auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(made);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getCatalogURL(), roots[1].string());
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto version = reader->version(md5("title:IMG_0310.jpgphotoTakenTime:1600300000"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->caption(), "Pier");
  EXPECT_EQ(reader->keywords(version.get())->size(), 1u);

  try {
    CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration());
    ADD_FAILURE() << "the folder of the archives was read";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_NE(error.localizedDescription().find("takeout-20231104T101010Z-002"), std::string::npos);
  }
}

// One archive of a split takeout holds only some of its photos: read on its own, the others'
// photos are missing from the result, so the run names the archives it did not read, also when the
// archive is chosen through a link of another name. Archives of another export beside them are not
// this takeout's.
TEST(TakeoutReaderEdges, OneArchiveOfASplitTakeoutNamesTheArchivesLeftOut) {
  const struct {
    std::vector<std::string> archives;
    std::size_t chosen;
    std::vector<std::string> leftOut;
    bool throughLink = false;
  } cases[] = {
      {{"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002", "takeout-20231104T101010Z-003",
        "takeout-20240202T090000Z-001"},
       0,
       {"takeout-20231104T101010Z-002", "takeout-20231104T101010Z-003"}},
      {{"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"}, 1, {"takeout-20231104T101010Z-001"}},
      {{"Takeout", "Takeout 2"}, 0, {"Takeout 2"}},
      {{"takeout-20231104T101010Z-001"}, 0, {}},
      {{"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"}, 0, {"takeout-20231104T101010Z-002"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archives[c.chosen]);
    tests::TemporaryFolder folder;
    std::vector<std::string> photosFolders(c.archives.size(), "Google Photos");
    const auto roots = testing::writeTakeoutSplitExport(folder.path(), c.archives, photosFolders);
    auto chosen = roots[c.chosen];
    if (c.throughLink) {
      chosen = folder.path() / "Links" / "My photos";
      std::filesystem::create_directories(chosen.parent_path());
      std::filesystem::create_symlink(roots[c.chosen], chosen);
    }
    const auto reader = GooglePhotoCatalogHelper::make(chosen.string(), CatalogHelperConfiguration());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    std::vector<std::string> messages;
    for (const auto& loss : reader->readingLosses())
      if (loss.object == CatalogObjectProxy::Case::library && loss.message.find("archive") != std::string::npos)
        messages.push_back(loss.message);
    if (c.leftOut.empty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    for (const auto& archive : c.archives) {
      const bool named = messages.front().find("\"" + archive + "\"") != std::string::npos;
      const bool expected = std::find(c.leftOut.begin(), c.leftOut.end(), archive) != c.leftOut.end();
      EXPECT_EQ(named, expected) << archive << ": " << messages.front();
    }
  }
}

// The albums of a takeout whose metadata files hold these members (besides a title) that its
// reading names as losing a value, by a message holding `what`.
struct AlbumMembers {
  const char* folder;
  const char* members;
  bool named;
};
void expectAlbumsNamed(const std::vector<AlbumMembers>& albums, const std::string& what) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  for (const auto& album : albums)
    testing::writeTakeoutText(folder.path() / album.folder / "metadata.json",
                              std::string(R"({"title": ")") + album.folder +
                                  R"(", "description": "", "access": "protected", )" + album.members + "}");
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  ASSERT_EQ(reader->albums().size(), albums.size());
  const auto losses = reader->readingLosses();
  for (const auto& album : albums) {
    const bool named = std::any_of(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.object == CatalogObjectProxy::Case::album && loss.objectId == album.folder &&
             loss.kind == HasReadingLosses::Loss::Kind::valueLost && loss.message.find(what) != std::string::npos;
    });
    EXPECT_EQ(named, album.named) << album.folder;
  }
}

// An album's own place (its "location" text and its position) has no place in any destination's
// albums: each album that has one is named; Google's empty text and 0/0 are no place.
TEST(TakeoutReaderEdges, AnAlbumsPlaceIsNamedAsNotCarried) {
  expectAlbumsNamed(
      {
          {"Lisbon", R"("location": "Lisboa, Portugal", "geoData": {"latitude": 38.7139, "longitude": -9.1394})", true},
          {"Porto", R"("location": "Porto")", true},
          {"Sintra", R"("location": "", "geoData": {"latitude": 38.8029, "longitude": -9.3817, "altitude": 0.0})",
           true},
          {"Home", R"("location": "", "geoData": {"latitude": 0.0, "longitude": 0.0})", false},
      },
      "album places");
}

// The text and place blocks a user adds to an album ("enrichments" of its metadata file) have no place in
// any destination's albums: each album that has one is named; an empty list names nothing.
TEST(TakeoutReaderEdges, AnAlbumsTextAndPlaceBlocksAreNamedAsNotCarried) {
  expectAlbumsNamed(
      {
          {"Algarve",
           R"("enrichments": [{"narrativeEnrichment": {"text": "Erster Tag am Meer"}}, {"locationEnrichment": )"
           R"({"location": [{"name": "Lagos", "description": "Portugal", "latitudeE7": 371020000, )"
           R"("longitudeE7": -86730000}]}}])",
           true},
          {"京都", R"("enrichments": [{"narrativeEnrichment": {"text": "紅葉"}}])", true},
          {"Home", R"("enrichments": [])", false},
          {"Garden", R"("location": "")", false},
      },
      "text and place blocks");
}

// A photo keeps the place its camera recorded ("geoDataExif"); a different place set in Google Photos
// ("geoData") is then not carried, and the run names the photo. The same place, or one of the two
// missing or 0/0, names nothing.
TEST(TakeoutReaderEdges, APlaceSetInGooglePhotosBesideTheCamerasIsNamed) {
  const std::string munich = R"({"latitude": 48.1375, "longitude": 11.575, "altitude": 519.0})";
  const std::string tokyo = R"({"latitude": 35.6586, "longitude": 139.7454, "altitude": 0.0})";
  const std::string none = R"({"latitude": 0.0, "longitude": 0.0, "altitude": 0.0})";
  const struct {
    const char* name;
    std::string geoData;
    bool named;
  } photos[] = {
      {"IMG_0001.jpg", tokyo, true},
      {"写真.jpg", R"({"latitude": 48.1375, "longitude": 11.6, "altitude": 519.0})", true},
      {"IMG_0003.jpg", munich, false},
      {"IMG_0004.jpg", none, false},
  };
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2020";
  int seed = 1;
  for (const auto& photo : photos) {
    testing::writeTakeoutMedia(year / photo.name, seed);
    auto json = testing::takeoutPhotoJson(photo.name, std::to_string(1600000000 + seed++));
    json.insert(json.rfind('}'), ",\n  \"geoData\": " + photo.geoData + "\n");
    testing::writeTakeoutText(year / (std::string(photo.name) + ".json"), json);
  }
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  ASSERT_EQ(reader->masterIds().size(), std::size(photos));
  const auto losses = reader->readingLosses();
  for (const auto& photo : photos) {
    const bool named = std::any_of(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.object == CatalogObjectProxy::Case::master && loss.objectId == photo.name &&
             loss.kind == HasReadingLosses::Loss::Kind::valueLost &&
             loss.message.find("place set in Google Photos") != std::string::npos;
    });
    EXPECT_EQ(named, photo.named) << photo.name;
  }
}

// A photo deleted in Google Photos still lies in the takeout, in its bin folder, with "trashed" in its
// metadata; an archived one (hidden from the photo view) lies in the archive folder with "archived".
// Each converts as an ordinary photo, and the run names it.
TEST(TakeoutReaderEdges, APhotoInTheBinOrTheArchiveIsNamed) {
  struct Case {
    const char* member;
    const char* folder;
    const char* named;
  };
  for (const auto& c : {Case{"trashed", "Papierkorb", "trash"}, Case{"archived", "Archive", "Archived"},
                        Case{"archived", "アーカイブ", "Archived"}}) {
    SCOPED_TRACE(c.member + std::string(" in ") + c.folder);
    tests::TemporaryFolder folder;
    testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
    const auto bin = folder.path() / c.folder;
    const auto withFlag = [&](std::string json, const char* value) {
      return json.insert(json.rfind('}'), std::string(",\n  \"") + c.member + "\": " + value + "\n");
    };
    testing::writeTakeoutMedia(bin / "IMG_0007.jpg", 1);
    testing::writeTakeoutText(bin / "IMG_0007.jpg.supplemental-metadata.json",
                              withFlag(testing::takeoutPhotoJson("IMG_0007.jpg", "1600000000"), "true"));
    testing::writeTakeoutMedia(bin / "clip.mp4", 2);
    testing::writeTakeoutText(bin / "clip.mp4.supplemental-metadata.json",
                              withFlag(testing::takeoutPhotoJson("clip.mp4", "1600000100"), "true"));
    testing::writeTakeoutMedia(folder.path() / "Photos from 2020" / "IMG_0008.jpg", 3);
    testing::writeTakeoutText(folder.path() / "Photos from 2020" / "IMG_0008.jpg.json",
                              withFlag(testing::takeoutPhotoJson("IMG_0008.jpg", "1600000200"), "false"));
    const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    EXPECT_EQ(reader->masterIds().size(), 2u);
    std::set<std::string> named;
    for (const auto& loss : reader->readingLosses())
      if (loss.message.find(c.named) != std::string::npos) named.insert(loss.objectId);
    EXPECT_EQ(named, (std::set<std::string>{"IMG_0007.jpg", "clip.mp4"}));
  }
}

// A photo or clip whose own XMP gives a fraction as the rating (as exiftool writes what it is told)
// holds the nearest stars, and the run names it; a whole rating written as a real is itself.
TEST(TakeoutReaderEdges, AFractionalRatingInTheFileIsHeldAndNamed) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2020";
  const struct {
    const char* name;
    const char* rating;
    int stars;
    bool named;
  } files[] = {{"IMG_0001.jpg", "3.5", 4, true}, {"IMG_0002.jpg", "2.0", 2, false}, {"clip.mp4", "1.5", 2, true}};
  int seed = 1;
  for (const auto& file : files) {
    testing::writeTakeoutMedia(year / file.name, seed, true);
    test::tagWithExiftool((year / file.name).string(), {std::string("-XMP-xmp:Rating=") + file.rating});
    testing::writeTakeoutText(year / (std::string(file.name) + ".json"),
                              testing::takeoutPhotoJson(file.name, std::to_string(1600000000 + seed++)));
  }
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::map<std::string, std::optional<int>> stars;
  for (const auto& master : reader->masters(nullptr))
    if (const auto versions = reader->versions(*master); versions && !versions->empty() && versions->front()->metadata())
      stars[*master->fileName()] = versions->front()->metadata()->starRating();
  for (const auto& video : reader->videos(nullptr))
    if (video->metadata()) stars[*video->fileName()] = video->metadata()->starRating();
  const auto losses = reader->readingLosses();
  for (const auto& file : files) {
    EXPECT_EQ(stars[file.name], file.stars) << file.name;
    const bool named = std::any_of(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.objectId == file.name && loss.message.find(std::string("rating ") + file.rating) != std::string::npos;
    });
    EXPECT_EQ(named, file.named) << file.name;
  }
}

// What a photo's or clip's own XMP holds beside the JSON (keywords, a keyword path, a colour label,
// Bridge's reject as the rating -1, a rating beyond five stars) is read as a folder tree reads it;
// an edited copy carries its original's. A rating or label no destination holds is named.
TEST(TakeoutReaderEdges, TheFilesOwnLabelsRatingsAndKeywordsAreRead) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2020";
  const struct {
    const char* name;
    std::vector<std::string> tags;
    PhotoColorTag label;
    PhotoStatusFlag flag;
    std::optional<int> stars;
    std::set<std::string> keywords;
    std::string named;
  } files[] = {
      {"IMG_0001.jpg",
       {"-XMP-dc:Subject=Bryggen", "-XMP-dc:Subject=Fjord", "-XMP-lr:HierarchicalSubject=Steder|Norge|Bergen",
        "-XMP-xmp:Label=Red", "-XMP-xmp:Rating=7"},
       PhotoColorTag::red,
       PhotoStatusFlag::none,
       5,
       {"Bryggen", "Fjord", "Steder|Norge|Bergen"},
       "The rating 7 of IMG_0001.jpg is beyond 0 to 5 stars"},
      {"IMG_0002.jpg",
       {"-XMP-xmp:Rating=-1", "-XMP-dc:Subject=東京", "-XMP-xmp:Label=Kundenwahl"},
       PhotoColorTag::clear,
       PhotoStatusFlag::rejected,
       std::nullopt,
       {"東京"},
       "The label \"Kundenwahl\" of IMG_0002.jpg is no colour label"},
      {"clip.mp4",
       {"-XMP-dc:Subject=Waves", "-XMP-xmp:Label=Blue", "-XMP-xmp:Rating=9"},
       PhotoColorTag::blue,
       PhotoStatusFlag::none,
       5,
       {"Waves"},
       "The rating 9 of clip.mp4 is beyond 0 to 5 stars"},
  };
  int seed = 1;
  for (const auto& file : files) {
    testing::writeTakeoutMedia(year / file.name, seed, true);
    test::tagWithExiftool((year / file.name).string(), file.tags);
    testing::writeTakeoutText(year / (std::string(file.name) + ".json"),
                              testing::takeoutPhotoJson(file.name, std::to_string(1600000000 + seed++)));
  }
  testing::writeTakeoutMedia(year / "IMG_0001-edited.jpg", 9, true);
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // The keyword tree is whole before any photo is handed out, as writers ask for it first.
  const auto manager = reader->keywordManager();
  struct Version {
    std::string name;
    std::shared_ptr<const HasFlags> flags;
    std::shared_ptr<const PhotoDefinition> photo;
  };
  std::map<std::string, std::vector<Version>> versions;
  for (const auto& version : reader->versions(nullptr))
    versions[*version->versionName()].push_back({*version->versionName(), version, version});
  for (const auto& version : reader->videoVersions(nullptr))
    versions[*version->versionName()].push_back({*version->versionName(), version, version});
  versions["IMG_0001.jpg"].push_back(versions["IMG_0001-edited.jpg"].front());
  const auto losses = reader->readingLosses();
  for (const auto& file : files) {
    ASSERT_FALSE(versions[file.name].empty()) << file.name;
    for (const auto& version : versions[file.name]) {
      EXPECT_EQ(version.flags->colorTag(), file.label) << version.name;
      EXPECT_EQ(version.flags->flagStatus(), file.flag) << version.name;
      ASSERT_TRUE(version.photo->metadata()) << version.name;
      EXPECT_EQ(version.photo->metadata()->starRating(), file.stars) << version.name;
      std::set<std::string> paths;
      for (const auto& keyword : reader->keywords(version.photo.get()).value_or(std::vector<CatalogKeyword>{}))
        paths.insert(manager->path(keyword));
      EXPECT_EQ(paths, file.keywords) << version.name;
    }
    // The reject is the flag, no loss; each other value is named once.
    std::vector<std::string> named;
    for (const auto& loss : losses)
      if (loss.objectId == file.name &&
          (loss.message.rfind("The rating", 0) == 0 || loss.message.rfind("The label", 0) == 0))
        named.push_back(loss.message);
    ASSERT_EQ(named.size(), 1u) << file.name << ::testing::PrintToString(named);
    EXPECT_EQ(named[0].rfind(file.named, 0), 0u) << named[0];
  }
}

// darktable writes its colour labels into the photos it exports, several where the photographer gave
// several: the photo keeps the first, as a folder tree's does, and the run names the others.
TEST(TakeoutReaderEdges, TheOtherDarktableLabelsOfAPhotoAreNamed) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2023";
  const struct {
    const char* name;
    std::vector<std::string> labels;
    PhotoColorTag label;
    const char* named;  // null when nothing is lost
  } files[] = {
      {"export_0001.jpg", {"2"}, PhotoColorTag::green, nullptr},
      {"export_0002.jpg", {"1", "4", "0"}, PhotoColorTag::yellow, "Purple, Red"},
  };
  int seed = 1;
  for (const auto& file : files) {
    testing::writeBytes(year / file.name, testing::withXmp(testing::datedJpeg("2023:05:01 18:12:40", std::nullopt),
                                                           testing::darktableExportPacket(file.labels, 3)));
    testing::writeTakeoutText(year / (std::string(file.name) + ".json"),
                              testing::takeoutPhotoJson(file.name, std::to_string(1682960000 + seed++)));
  }
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::map<std::string, PhotoColorTag> labels;
  for (const auto& version : reader->versions(nullptr)) labels[*version->versionName()] = version->colorTag();
  const auto losses = reader->readingLosses();
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(labels[file.name], file.label);
    std::vector<std::string> named;
    for (const auto& loss : losses)
      if (loss.objectId == file.name && loss.message.find("colour label") != std::string::npos)
        named.push_back(loss.message);
    if (!file.named) {
      EXPECT_TRUE(named.empty()) << ::testing::PrintToString(named);
      continue;
    }
    ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(named);
    EXPECT_NE(named[0].find(std::string("Yellow, without ") + file.named), std::string::npos) << named[0];
  }
}

// A person Lightroom filed below a parent in the file's own XMP ("Personen|Kari", Kari in the image)
// is a person keyword, as a folder tree reads it; the face regions, which a takeout's reader does
// not keep, are named.
TEST(TakeoutReaderEdges, ThePeopleOfTheFilesOwnXmpArePersonKeywordsAndTheirRegionsAreNamed) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto photo = folder.path() / "Photos from 2020" / "IMG_0001.jpg";
  testing::writeTakeoutMedia(photo, 1, true);
  test::tagWithExiftool(photo.string(),
                        {"-XMP-lr:HierarchicalSubject=Personen|Kari", "-XMP-lr:HierarchicalSubject=Steder|Bergen",
                         "-XMP-iptcExt:PersonInImage=Kari",
                         "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,"
                         "W=0.2,H=0.3,Unit=normalized},Name=Kari,Type=Face}]}"});
  testing::writeTakeoutText(photo.string() + ".json", testing::takeoutPhotoJson("IMG_0001.jpg", "1600000000"));
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto manager = reader->keywordManager();
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  std::map<std::string, std::optional<CatalogKeywordType>> types;
  for (const auto& keyword : reader->keywords(versions.front().get()).value_or(std::vector<CatalogKeyword>{}))
    types[manager->path(keyword)] = keyword.type;
  EXPECT_EQ(types, (std::map<std::string, std::optional<CatalogKeywordType>>{
                       {"Personen|Kari", CatalogKeywordType::person}, {"Steder|Bergen", std::nullopt}}));
  const auto losses = reader->readingLosses();
  EXPECT_TRUE(std::any_of(losses.begin(), losses.end(), [](const auto& loss) {
    return loss.objectId == "IMG_0001.jpg" && loss.message.find("the face region of the file") != std::string::npos;
  }));
}

TEST(TakeoutReaderEdges, NoReaderForAMissingFolder) {
  tests::TemporaryFolder folder;
  EXPECT_FALSE(GooglePhotoCatalogHelper::make((folder.path() / "missing").string(), CatalogHelperConfiguration()));
}

// A pipe would hold the load for ever once anything opened it (the capture time is read from the file), and
// the kernel's files and devices read as anything: none of them is a photo, each is reported by name.
TEST(TakeoutReaderEdges, MediaThatIsNoRegularFileIsLeftOutUnopenedAndReported) {
  namespace fs = std::filesystem;
  tests::TemporaryFolder folder;
  testing::writeTakeoutFixture(folder.path());
  const fs::path project = folder.path() / "Photos from 2020";
  ASSERT_EQ(::mkfifo((project / "pipe.jpg").c_str(), 0644), 0);
  testing::writeTakeoutText(project / "pipe.jpg.json", testing::takeoutPhotoJson("pipe.jpg", "1600000000"));
  fs::create_symlink("/proc/self/mem", project / "memory.jpg");
  fs::create_symlink("/dev/zero", project / "zeros.mp4");
  fs::create_directory(project / "folder.jpg");
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIds().size(), 7u) << "only the fixture's own photos";
  EXPECT_EQ(reader->videos(nullptr).size(), 1u);
  for (const auto& master : reader->masters(nullptr)) (void)master->captureDate();
  const auto losses = reader->readingLosses();
  for (const char* name : {"pipe.jpg", "memory.jpg", "zeros.mp4"}) {
    const bool reported = std::any_of(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.objectId == name && loss.message.find("Not a regular file") != std::string::npos &&
             loss.message.find((project / name).string()) != std::string::npos;
    });
    EXPECT_TRUE(reported) << name;
  }
  // The malformed metadata file of the fixture is no silent loss either.
  EXPECT_TRUE(std::any_of(losses.begin(), losses.end(),
                          [](const auto& loss) { return loss.message.find("broken.jpg.json") != std::string::npos; }));
}

// Google keeps videos of kinds the conversion does not read (an old phone's .3gp, a camera's .avi, a
// .wmv) beside their metadata files: each is left out and named, as is any other file of a folder; the
// metadata files themselves are no loss.
TEST(TakeoutReaderEdges, FilesOfNoKindReadAreNamed) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2009";
  testing::writeTakeoutMedia(year / "IMG_0001.jpg", 1);
  testing::writeTakeoutText(year / "IMG_0001.jpg.json", testing::takeoutPhotoJson("IMG_0001.jpg", "1240000000"));
  for (const char* name : {"VID_0001.3gp", "MVI_0002.AVI", "動画.wmv"}) {
    testing::writeTakeoutText(year / name, "not read");
    testing::writeTakeoutText(year / (std::string(name) + ".supplemental-metadata.json"),
                              testing::takeoutPhotoJson(name, "1240000100"));
  }
  testing::writeTakeoutText(folder.path() / "Trip" / "metadata.json", testing::takeoutNewerAlbumJson("Trip"));
  testing::writeTakeoutText(folder.path() / "Trip" / "Zimmer.avi", "not read");
  // What Windows leaves in a folder it showed is nobody's photo.
  testing::writeTakeoutText(folder.path() / "Trip" / "Thumbs.db", "cache");
  testing::writeTakeoutText(year / "desktop.ini", "[.ShellClassInfo]");
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIds().size(), 1u);
  std::multiset<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::leftOut && loss.object == CatalogObjectProxy::Case::master)
      named.insert(loss.objectId);
  EXPECT_EQ(named, (std::multiset<std::string>{"MVI_0002.AVI", "VID_0001.3gp", "Zimmer.avi", "動画.wmv"}));
}

// Google sometimes exports a photo's metadata file without the photo (a partner's or a shared album's
// photo, an upload it could not export): the photo the file describes is named as not in the
// takeout. A metadata file whose photo lies in another folder of the takeout names nothing.
TEST(TakeoutReaderEdges, AMetadataFileWithoutItsPhotoIsNamed) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "x");
  const auto year = folder.path() / "Photos from 2019";
  testing::writeTakeoutMedia(year / "IMG_0001.jpg", 1);
  testing::writeTakeoutText(year / "IMG_0001.jpg.json", testing::takeoutPhotoJson("IMG_0001.jpg", "1550000000"));
  testing::writeTakeoutText(year / "IMG_0007.jpg.supplemental-metadata.json",
                            testing::takeoutPhotoJson("IMG_0007.jpg", "1550000700", {"Oma"}, "Omas Geburtstag"));
  testing::writeTakeoutText(year / "夏祭り.jpg.json", testing::takeoutPhotoJson("夏祭り.jpg", "1550000800"));
  const auto trip = folder.path() / "Trip";
  testing::writeTakeoutText(trip / "metadata.json", testing::takeoutNewerAlbumJson("Trip"));
  testing::writeTakeoutText(trip / "IMG_0001.jpg.json", testing::takeoutPhotoJson("IMG_0001.jpg", "1550000000"));
  const auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIds().size(), 1u);
  std::map<std::string, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::leftOut && loss.object == CatalogObjectProxy::Case::master)
      named[loss.objectId] = loss.message;
  ASSERT_EQ(named.size(), 2u) << ::testing::PrintToString(named);
  ASSERT_TRUE(named.count("IMG_0007.jpg"));
  EXPECT_NE(named["IMG_0007.jpg"].find((year / "IMG_0007.jpg.supplemental-metadata.json").string()), std::string::npos)
      << named["IMG_0007.jpg"];
  EXPECT_TRUE(named.count("夏祭り.jpg"));
  // A second load names them once.
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::size_t again = 0;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::leftOut && loss.object == CatalogObjectProxy::Case::master) ++again;
  EXPECT_EQ(again, 2u);
}

namespace fs = std::filesystem;

// A Live Photo's motion has no metadata file: it is shown with its still, at the still's time, with
// its description and its people, as a destination holding it beside the still must show it too.
TEST(TakeoutLivePhotoMotion, TakesItsStillsTimeDescriptionAndPeople) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2023";
  testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  testing::writeTakeoutMedia(photos / "IMG_2000.JPG", 1, true);
  testing::writeTakeoutText(photos / "IMG_2000.JPG.supplemental-metadata.json",
                            testing::takeoutPhotoJson("IMG_2000.JPG", "1680000000", {"Ana"}, "Harbour at dusk"));
  testing::writeTakeoutMedia(photos / "IMG_2000.MOV", 2, true);
  const auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{}));
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  const auto* ofStill = dynamic_cast<const VideoOfStill*>(videos.front().get());
  ASSERT_TRUE(ofStill && ofStill->stillMasterUuid());
  const auto still = reader->master(*ofStill->stillMasterUuid());
  ASSERT_TRUE(still && still->captureDate());
  EXPECT_EQ(videos.front()->captureDate(), still->captureDate());
  const auto stillVersion = reader->version(still->uuid());
  const auto motionVersions = reader->videoVersions(*videos.front());
  ASSERT_TRUE(stillVersion && motionVersions && motionVersions->size() == 1);
  const auto& motion = motionVersions->front();
  EXPECT_EQ(stillVersion->caption(), "Harbour at dusk");
  EXPECT_EQ(motion->caption(), stillVersion->caption());
  const auto names = [&](const PhotoDefinition* photo) {
    std::set<std::string> found;
    if (const auto keywords = reader->keywords(photo))
      for (const auto& keyword : *keywords) found.insert(keyword.name.value_or(""));
    return found;
  };
  EXPECT_EQ(names(stillVersion.get()), (std::set<std::string>{"Ana"}));
  EXPECT_EQ(names(motion.get()), names(stillVersion.get()));
}

}  // namespace
}  // namespace tremoline::kit
