// Whole conversions of a fixture takeout, as `tremoline convert` runs them: the reader the factory
// picks for the export folder, then the writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "support/file_text.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Every file and folder below `root`, relative, folders ending in "/".
std::set<std::string> listing(const fs::path& root) {
  // Paths are relative to `root`, so a tree can be compared with a literal list wherever the
  // temporary folder lies. A set is used because the directory iterator promises no order.
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    // The slash tells a folder from a file of the same name, and it lets an empty folder show up
    // in a comparison.
    if (entry.is_directory()) relative += "/";
    entries.insert(relative);
  }
  return entries;
}

// Folder dates are local: the golden tree is in UTC.
class TakeoutConversion : public ::testing::Test {
 protected:
  // Runs before each test body. The snapshot has to come after the export is written and before a
  // reader touches it, since the tests compare the folder with it at their end.
  void SetUp() override {
    takeoutRoot = tremoline::testing::writeTakeoutExport(folder.path() / "Takeout");
    listingBefore = listing(folder.path() / "Takeout");
  }

  tests::TemporaryFolder folder;
  // What the fixture writer returned: the folder that directly holds "Photos from 2020" and its
  // siblings. It is not the same as folder.path() / "Takeout", which is what the reader is given.
  fs::path takeoutRoot;
  // Names only, no contents: comparing with it notices files that were added, removed or renamed,
  // but not bytes changed in place.
  std::set<std::string> listingBefore;

 private:
  // As a member it is constructed before SetUp runs and destroyed after the test body, so the zone
  // holds for the export, the conversion and the checks alike.
  tests::ScopedTimeZone zone_{"UTC"};
};

// The test never calls load() itself, so what the reader reports about loading, such as
// loadFailures(), is asked for after the conversion.
TEST_F(TakeoutConversion, IntoFoldersByYearMonthWithSidecars) {
  const fs::path source = folder.path() / "Takeout";
  auto reader = CatalogHelperFactory::getCatalogHelper(source.string(), CatalogHelperConfiguration{});
  // An assertion rather than an expectation, because the next line dereferences the reader and a
  // null one would crash the run.
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getCatalogType(), CatalogType::googlePhotos());

  const fs::path out = folder.path() / "out";
  FoldersCatalogCreatorOptions options("Takeout", out.string(), FolderLayoutType::YearMonth);
  // The golden tree below depends on both options: this one puts an .xmp beside each photo and
  // video, the next one puts the media files themselves there.
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(reader, options);
  // The order matters: `result` is dereferenced two lines down, so both the error and an absent
  // result must stop the test first.
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.result->isCancelled());

  // One master per photo: the album's copy of IMG_0001.jpg is the 2020 one, the 2021 photo of the
  // same title and time is another photo; photos without a date go to "Undated".
  const std::set<std::string> golden{
      "Takeout/",
      "Takeout/Masters/",
      "Takeout/Masters/2020/",
      "Takeout/Masters/2020/09/",
      "Takeout/Masters/2020/09/IMG_0001(1).jpg",
      "Takeout/Masters/2020/09/IMG_0001(1).xmp",
      "Takeout/Masters/2020/09/IMG_0001.jpg",
      "Takeout/Masters/2020/09/IMG_0001.xmp",
      "Takeout/Masters/2020/09/IMG_00011.jpg",
      "Takeout/Masters/2020/09/IMG_00011.xmp",
      "Takeout/Masters/2020/09/IMG_0002.jpg",
      "Takeout/Masters/2020/09/IMG_0002.xmp",
      "Takeout/Masters/2020/09/PXL_20200612_123456789_holiday_at_the_lake_side.jpg",
      "Takeout/Masters/2020/09/PXL_20200612_123456789_holiday_at_the_lake_side.xmp",
      "Takeout/Masters/Undated/",
      "Takeout/Masters/Undated/IMG_0100.jpg",
      "Takeout/Masters/Undated/IMG_0100.xmp",
      "Takeout/Masters/Undated/broken.jpg",
      "Takeout/Masters/Undated/broken.xmp",
      "Takeout/Videos/",
      "Takeout/Videos/2020/",
      "Takeout/Videos/2020/09/",
      "Takeout/Videos/2020/09/clip.mp4",
      "Takeout/Videos/2020/09/clip.xmp",
  };
  // Equality works in both directions, so an extra file fails as surely as a missing one. The tree
  // has seven photos and one video, each with its sidecar. The month folder follows the date the
  // takeout gives, not names: the photo from "Photos from 2021" lies in 2020/09, and so does the
  // PXL file whose name contains 20200612.
  EXPECT_EQ(listing(out), golden);

  // The copies are the takeout's files, byte for byte. Which of the two IMG_0001.jpg keeps its name
  // depends on the order the writer copies them in.
  const fs::path masters = out / "Takeout/Masters/2020/09";
  // The originals are read from the takeout so that the copies can be recognised by their bytes,
  // as their names cannot tell the two photos apart.
  const std::string from2020 = tests::readText(takeoutRoot / "Photos from 2020/IMG_0001.jpg");
  const std::string from2021 = tests::readText(takeoutRoot / "Photos from 2021/IMG_0001.jpg");
  // If the two files were equal, the test on the next line would match either of them and the
  // checks after it would prove nothing.
  ASSERT_NE(from2020, from2021);
  // The second IMG_0001.jpg to arrive gets a "1" after its stem and becomes IMG_00011.jpg.
  // IMG_0001(1).jpg is no result of that: it is a photo of the takeout with a name of its own. If
  // the 2020 bytes are under neither name, `renamed` is false and the second comparison below
  // fails.
  const bool renamed = tests::readText(masters / "IMG_00011.jpg") == from2020;
  EXPECT_EQ(tests::readText(masters / (renamed ? "IMG_0001.jpg" : "IMG_00011.jpg")), from2021);
  EXPECT_EQ(tests::readText(masters / (renamed ? "IMG_00011.jpg" : "IMG_0001.jpg")), from2020);

  // A sidecar shares the stem of its copied photo, so the 2020 photo's sidecar has to be chosen by
  // the same flag as the photo.
  const auto sidecar = XMPFile::fromFile((masters / (renamed ? "IMG_00011.xmp" : "IMG_0001.xmp")).string());
  ASSERT_TRUE(sidecar);
  // The takeout's "title" is the uploaded file's name: no title of the photo.
  EXPECT_FALSE(sidecar->valueAtPath({"dc:title", "rdf:Alt", "rdf:li"}));
  EXPECT_EQ(sidecar->valueAtPath({"dc:description", "rdf:Alt", "rdf:li"}), "At the lake");
  // Written as degrees, then decimal minutes, then the hemisphere: 8.25 / 60 = 0.1375, so this is
  // 48.1375 north, and 34.5 / 60 = 0.575 makes the longitude 11.575 east. The altitude is a
  // fraction, 519/1 being 519.
  EXPECT_EQ(sidecar->value("exif:GPSLatitude"), "48,8.250000N");
  EXPECT_EQ(sidecar->value("exif:GPSLongitude"), "11,34.500000E");
  EXPECT_EQ(sidecar->value("exif:GPSAltitude"), "519/1");
  // This is the Unix time 1600000000. IMG_0002 further down has a time 100000 seconds later, which
  // is 27 h 46 min 40 s and gives 2020-09-14T16:13:20.
  EXPECT_EQ(sidecar->value("exif:DateTimeOriginal"), "2020-09-13T12:26:40+00:00");
  // Collected into a set because the order of the people is not part of the expectation. The PXL
  // photo below is compared as a vector instead, which also rules out a repeated name.
  const auto people = sidecar->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"});
  EXPECT_EQ(std::set<std::string>(people.begin(), people.end()), (std::set<std::string>{"Anna", "Ben"}));

  // The cut JSON name and the supplemental one were paired.
  const auto cut = XMPFile::fromFile((masters / "PXL_20200612_123456789_holiday_at_the_lake_side.xmp").string());
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"}), std::vector<std::string>{"Anna"});
  const auto supplemental = XMPFile::fromFile((masters / "IMG_0002.xmp").string());
  ASSERT_TRUE(supplemental);
  // The date can stand for the pairing here: a photo left without its JSON has no takeout values,
  // as broken.jpg shows further down.
  EXPECT_EQ(supplemental->value("exif:DateTimeOriginal"), "2020-09-14T16:13:20+00:00");

  const auto video = XMPFile::fromFile((out / "Takeout/Videos/2020/09/clip.xmp").string());
  ASSERT_TRUE(video);
  EXPECT_EQ(video->valueAtPath({"dc:description", "rdf:Alt", "rdf:li"}), "Waves");
  EXPECT_EQ(video->value("exif:GPSLatitude"), "48,8.250000N");

  // The photo whose JSON is malformed is copied without takeout values; the file is reported.
  const auto broken = XMPFile::fromFile((out / "Takeout/Masters/Undated/broken.xmp").string());
  // The sidecar must exist even for this photo. What the malformed JSON costs is the values in it,
  // not the file.
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->value("exif:GPSLatitude"));
  // loadFailures() is reached through the concrete reader type, hence the cast. It yields null if
  // the factory picked another reader, and the assertion after it stops the test then.
  const auto* takeout = dynamic_cast<GooglePhotoCatalogHelper*>(reader.get());
  ASSERT_TRUE(takeout);
  // Exactly one failure: the other JSON files of the fixture must load without a report. The size
  // is asserted first because front() on an empty list is undefined.
  ASSERT_EQ(takeout->loadFailures().size(), 1u);
  EXPECT_NE(takeout->loadFailures().front().find("broken.jpg.json"), std::string::npos);

  // The edited copy, a second version of IMG_0002.jpg, has no place in the tree: the log says so.
  const std::string log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find("the edited copy of this photo was not written"), std::string::npos) << log;
  EXPECT_NE(log.find("IMG_0002-edited.jpg"), std::string::npos) << log;

  // The takeout is only read.
  EXPECT_EQ(listing(folder.path() / "Takeout"), listingBefore);
}

// The albums and projects come back as collections with the photos and videos of their folders, and
// the people as person keywords of the photos that name them.
TEST_F(TakeoutConversion, IntoLightroomAndBack) {
  auto reader =
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  // Copying the masters is not requested here, unlike in the folder test. The checks below that
  // compare master and video paths with paths under takeoutRoot rely on that.
  LightroomCatalogCreatorOptions options("Takeout", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(reader, options);
  ASSERT_FALSE(outcome.error);
  // Both are needed later: the catalog path to read the result back, the result for its log.
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
  // problems found.
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  // The written catalog is opened with a reader of its own, so the checks below see what is in the
  // file and not what the writer was given.
  auto back = LightroomCatalogHelper::make(*outcome.catalogPath, CatalogHelperConfiguration{});
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->load(CatalogLoadingHint::standard));

  // Photos by file name in each album of the same name; videos are left out of the comparison.
  std::map<std::string, std::set<std::string>> albums;
  for (const auto& album : back->albums()) {
    // The entry is created before its versions are looked at, so an album without photos still
    // appears with an empty set. Albums of the same name would share one entry.
    auto& names = albums[album->name()];
    for (const auto& uuid : album->versionsUuids()) {
      // The lookup can come back empty. The two conditional expressions below then end in no name,
      // and the version is skipped.
      const auto version = back->version(uuid);
      // Lightroom names only virtual copies: a master's version goes by its file.
      const auto master = version ? back->master(version->masterUuid()) : nullptr;
      const auto name = version && version->versionName() ? version->versionName()
                                                          : (master ? master->masterFileName() : std::nullopt);
      // Sets hold each name once, so this comparison tells which photos an album has, not how
      // often. clip.mp4 is dropped here and checked at the end of the test.
      if (name && !isVideoPath(*name)) names.insert(*name);
    }
  }
  using Names = std::set<std::string>;
  // An absent album gives an empty set through operator[] and so fails the comparison without a
  // crash. The parentheses around the names are needed because the macro would take a comma inside
  // braces for one between its arguments.
  EXPECT_EQ(albums["Summer trip"], (Names{"IMG_0001.jpg", "IMG_0100.jpg"}));
  EXPECT_EQ(albums["Photos from 2021"], Names{"IMG_0001.jpg"});
  // The edited copy is a member under its version name, next to its original. IMG_0100.jpg is
  // missing from this list because its folder is the "Summer trip" album.
  EXPECT_EQ(albums["Photos from 2020"], (Names{"IMG_0001.jpg", "IMG_0001(1).jpg", tremoline::testing::takeoutLongName,
                                               "IMG_0002.jpg", "IMG_0002-edited.jpg", "broken.jpg"}));

  std::map<std::string, CatalogKeyword> people;
  // Person is a keyword type here, so the type has to be checked as well as the name: an ordinary
  // keyword "Anna" would not count.
  for (const auto& keyword : back->keywordManager()->allKeywords())
    if (keyword.type == CatalogKeywordType::person && keyword.name) people.emplace(*keyword.name, keyword);
  EXPECT_TRUE(people.count("Anna"));
  EXPECT_TRUE(people.count("Ben"));

  // The people of each photo, by the takeout file its master names.
  std::map<std::string, Names> peopleOf;
  // Runs over all versions, virtual copies included. A copy has its master's path, so the edited
  // copy adds its people to the entry of IMG_0002.jpg.
  for (const auto& version : back->versions(nullptr)) {
    const auto path = version->masterPath();
    // A version without a path cannot be matched to a takeout file.
    if (!path) continue;
    // Created even when the photo names nobody, so the map's size is the number of distinct master
    // files. The size check below counts on this: a mistyped key in one of the lookups before it
    // would be inserted and make eight entries out of seven.
    auto& names = peopleOf[fs::relative(*path, takeoutRoot).string()];
    if (const auto keywords = back->keywords(version.get()))
      for (const auto& keyword : *keywords)
        if (keyword.type == CatalogKeywordType::person && keyword.name) names.insert(*keyword.name);
  }
  EXPECT_EQ(peopleOf["Photos from 2020/IMG_0001.jpg"], (Names{"Anna", "Ben"}));
  EXPECT_EQ(peopleOf[std::string("Photos from 2020/") + tremoline::testing::takeoutLongName], Names{"Anna"});
  // An absent key would compare equal to the empty set too. It is the size check below that shows
  // this photo really was in the catalog.
  EXPECT_EQ(peopleOf["Photos from 2020/IMG_0002.jpg"], Names{});
  // The edited copy is a virtual copy of IMG_0002.jpg's photo; its own picture is reported as lost.
  EXPECT_EQ(peopleOf.size(), 7u);
  // Stays false when no version has the edited copy's name, so a lost copy fails just like one
  // that became a master or hangs on the wrong photo.
  bool editedIsVirtualCopy = false;
  for (const auto& version : back->versions(nullptr))
    if (version->versionName() == "IMG_0002-edited.jpg")
      editedIsVirtualCopy = !version->isMasterVersion() &&
                            version->masterPath() == (takeoutRoot / "Photos from 2020/IMG_0002.jpg").string();
  EXPECT_TRUE(editedIsVirtualCopy);
  const std::string log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find("the edited copy became a virtual copy without its edited picture"), std::string::npos) << log;
  // Lightroom matches keyword names without regard to case: "anna" of 2021 is its "Anna".
  EXPECT_EQ(peopleOf["Photos from 2021/IMG_0001.jpg"], Names{"Anna"});

  // The clip, with the length and size the video probe found, in its project's collection.
  const auto videos = back->videos(nullptr);
  // Asserted before the calls to front() below, and it also shows that the clip came through once.
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos.front()->videoPath(), (takeoutRoot / "Photos from 2020/clip.mp4").string());
  ASSERT_TRUE(videos.front()->duration());
  // The length is compared with a tolerance, 0.3 to 0.5 being accepted, while the width must match
  // exactly.
  EXPECT_NEAR(*videos.front()->duration(), 0.4, 0.1);
  EXPECT_EQ(videos.front()->pixelWidth(), 44.0);
  // A collection lists versions, not videos, so membership has to be tested with the uuid of the
  // clip's version.
  const auto videoVersions = back->videoVersions(nullptr);
  ASSERT_EQ(videoVersions.size(), 1u);
  bool inProject = false;
  for (const auto& album : back->albums())
    if (album->name() == "Photos from 2020")
      inProject = album->versionsUuids().count(videoVersions.front()->uuid()) > 0;
  EXPECT_TRUE(inProject);

  // The catalog refers to the takeout's files and leaves them as they were.
  EXPECT_EQ(listing(folder.path() / "Takeout"), listingBefore);
}

// A favourite has no place in a folder tree: the result names each photo that loses it, once, under
// the capability table's loss (a photo converted without it, not one left out).
TEST(TakeoutFavourites, IntoFoldersAFavouriteIsNamedOnceAsALoss) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  const struct {
    const char* name;
    bool favourite;
  } files[] = {{"IMG_0001.jpg", true}, {"IMG_0002.jpg", false}, {"IMG_0003.jpg", true}};
  // One counter drives both the picture and the time. It is increased while the JSON is built,
  // after the media file has used it, so IMG_0001.jpg gets picture 1 and the time 1600000100, and
  // IMG_0003.jpg picture 3 and 1600000300.
  int seed = 1;
  for (const auto& file : files) {
    tremoline::testing::writeTakeoutMedia(photos / file.name, seed, true);
    std::string json = tremoline::testing::takeoutPhotoJson(file.name, std::to_string(1600000000 + 100 * seed++));
    // The last closing brace ends the outermost object, so the new member lands at top level, and
    // its leading comma separates it from the member before. IMG_0002.jpg gets an explicit false,
    // which must not be reported.
    json.insert(json.rfind('}'), std::string(",\n  \"favorited\": ") + (file.favourite ? "true" : "false") + "\n");
    tremoline::testing::writeTakeoutText(photos / (std::string(file.name) + ".json"), json);
  }
  auto reader =
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  // Two tallies, so that a favourite reported a second time under some other description shows up
  // in `others` instead of passing unnoticed.
  std::size_t losses = 0, others = 0;
  for (const auto& [text, count] :
       outcome.result->issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent)) {
    // The first letter is left out so that "Favourite" and "favourite" both match. The next line's
    // rfind with position 0 tests whether the text starts with "Loss: ".
    if (text.find("avourite") == std::string::npos) continue;
    (text.rfind("Loss: ", 0) == 0 ? losses : others) += count;
  }
  // Of the three photos two are favourites, so two is one report each: 1 would mean a missed
  // photo, 3 or more a repeat or a report for IMG_0002.jpg.
  EXPECT_EQ(losses, 2u);
  EXPECT_EQ(others, 0u);
}

// A favourite video loses its favourite in either writer as a photo does: the log names it once,
// under the table's loss, as converted without it.
TEST(TakeoutFavourites, AFavouriteVideoIsNamedUnderTheTablesLossInEachWriter) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  tremoline::testing::writeTakeoutMedia(photos / "clip.mp4", 1, true);
  std::string json = tremoline::testing::takeoutPhotoJson("clip.mp4", "1600000000");
  // Put before the outermost closing brace, as in the photo test above.
  json.insert(json.rfind('}'), ",\n  \"favorited\": true\n");
  tremoline::testing::writeTakeoutText(photos / "clip.mp4.json", json);
  auto reader =
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);

  FoldersCatalogCreatorOptions folders("Out", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  folders.exportSidecarXMP_ = true;
  folders.copyReferencedMasterFiles_ = true;
  // The same reader serves this conversion and the Lightroom one below, so the first must leave it
  // usable for the second.
  const auto intoFolders = convertIntoFolders(reader, folders);
  ASSERT_TRUE(intoFolders.result);
  LightroomCatalogCreatorOptions lightroom("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto intoLightroom = convertIntoLightroom(reader, lightroom);
  ASSERT_TRUE(intoLightroom.result);
  // The results are held by reference, which works because both outcomes live to the end of the
  // test. `row` is a pointer that may be null and is asserted in the loop.
  const struct {
    const char* writer;
    const CatalogCreatorResult& result;
    const DestinationCapabilities* row;
  } cases[] = {
      {"folders", *intoFolders.result, DestinationCapabilities::of(folders)},
      {"lightroom", *intoLightroom.result, DestinationCapabilities::of(lightroom)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    ASSERT_TRUE(c.row && c.row->loss(DestinationFeature::favourites));
    // The expected wording is taken from the capability table instead of being repeated here, so a
    // rewording there needs no change in this test, while a writer with wording of its own fails.
    const auto text = c.row->loss(DestinationFeature::favourites)->text();
    const auto log = c.result.csvData().value_or("");
    std::vector<std::string> rows;
    for (const auto& row : c.result.issueRows())
      if (row.catalogObject == "clip.mp4" && row.details.find("favourite") != std::string::npos)
        rows.push_back(row.details);
    // Comparing with a one-element vector checks two things at once: the text is the table's, and
    // the video has exactly one row that speaks of a favourite.
    EXPECT_EQ(rows, std::vector<std::string>{text}) << log;
  }
}

// An album's description has no place in any destination: the run names each album that has one,
// older and newer takeouts alike, and no album whose description is empty.
TEST(TakeoutAlbumDescriptions, EachAlbumWithADescriptionIsNamedAsNotCarried) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Takeout" / "Google Photos";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  // The cases differ on purpose. The first album's folder has "_" where its title has "/", which
  // shows whether the title from metadata.json is reported or the folder's name. The second nests
  // its values in "albumData" and has a line break in its description. The third has no
  // description and must stay unnamed.
  const struct {
    const char* folder;
    std::string metadata;
  } albums[] = {
      {"Paris _ Rome", tremoline::testing::takeoutNewerAlbumJson("Paris / Rome", "Ten days by train")},
      {"\xE6\x9D\xB1\xE4\xBA\xAC 2023",
       "{\"albumData\": {\"title\": \"\xE6\x9D\xB1\xE4\xBA\xAC 2023\", \"description\": \"Day one\\nDay two\", "
       "\"access\": \"protected\", \"date\": {\"timestamp\": \"1690000000\", \"formatted\": \"x\"}}}\n"},
      {"Lisbon", tremoline::testing::takeoutNewerAlbumJson("Lisbon")},
  };
  // Gives each album a photo of its own, with a different name, picture and time: IMG_0001.jpg at
  // 1600000001, then IMG_0002.jpg at 1600000002, and so on.
  int seed = 1;
  for (const auto& album : albums) {
    tremoline::testing::writeTakeoutText(photos / album.folder / "metadata.json", album.metadata);
    const std::string name = "IMG_000" + std::to_string(seed) + ".jpg";
    tremoline::testing::writeTakeoutMedia(photos / album.folder / name, seed, true);
    tremoline::testing::writeTakeoutText(photos / album.folder / (name + ".json"),
                                         tremoline::testing::takeoutPhotoJson(name, std::to_string(1600000000 + seed)));
    ++seed;
  }
  auto reader =
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  std::vector<std::string> named;
  // The issue is looked up by its complete text, dash included, so a change of that wording
  // anywhere leaves this list empty and fails the test.
  for (const auto& object : outcome.result->issueObjects(
           CatalogCreatorIssueCategory::catalogContent,
           CatalogCreatorIssueSubCategory::valueLost(
               "Not carried: album descriptions \xE2\x80\x94 no destination holds an album's description")))
    named.push_back(object.displayName());
  // The order of the reported objects is not fixed by this test. Sorting compares bytes, so the
  // title starting with "P" comes before the one starting with \xE6.
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"Paris / Rome", "\xE6\x9D\xB1\xE4\xBA\xAC 2023"}))
      << outcome.result->csvData().value_or("");
}

// An edited copy is a second version of its original's master, whether its bytes differ or not; a
// folder tree and a Lightroom virtual copy hold only the master's file, and the log says what was lost.
// A Live Photo comes out as one photo: its motion beside its still, under the still's name, counted
// with it.
TEST(TakeoutLivePhotos, IntoFoldersTheMotionLiesBesideItsStill) {
  tests::TemporaryFolder folder;
  // There is no fixture here to set the zone. The time used below, 1680000000, is 28 March 2023,
  // 10:40 in UTC, which gives the folder 2023/03.
  tests::ScopedTimeZone zone("UTC");
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2023";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  // The still and its motion get different bytes, so a still copied under the motion's name would
  // be noticed. Only the still has a JSON; the motion has nothing but the common stem to be
  // matched by.
  tremoline::testing::writeTakeoutMedia(photos / "IMG_2000.JPG", 1, true);
  tremoline::testing::writeTakeoutText(photos / "IMG_2000.JPG.supplemental-metadata.json",
                                       tremoline::testing::takeoutPhotoJson("IMG_2000.JPG", "1680000000"));
  tremoline::testing::writeTakeoutMedia(photos / "IMG_2000.MOV", 2, true);
  auto reader =
      CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);

  FoldersCatalogCreatorOptions options("Out", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  // Sidecars are not requested, so the expected tree has no .xmp files.
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(listing(folder.path() / "out"),
            (std::set<std::string>{"Out/", "Out/Masters/", "Out/Masters/2023/", "Out/Masters/2023/03/",
                                   "Out/Masters/2023/03/IMG_2000.JPG", "Out/Masters/2023/03/IMG_2000.MOV"}));
  EXPECT_EQ(tests::readText(folder.path() / "out/Out/Masters/2023/03/IMG_2000.MOV"),
            tests::readText(photos / "IMG_2000.MOV"));
  // Puts both numbers into one comparison: what the writer set out to convert and what it did
  // convert. An expected video that was then dropped would read (1, 0) and fail, although no video
  // came out.
  const auto counted = [](const CatalogCreatorCount& count) { return std::pair(count.expected, count.actual); };
  EXPECT_EQ(counted(outcome.result->videoCount()), (std::pair<std::int64_t, std::int64_t>(0, 0)));
  EXPECT_EQ(counted(outcome.result->masterCount()), (std::pair<std::int64_t, std::int64_t>(1, 1)));

  // Lightroom copies the pair into one folder, as it imports a Live Photo.
  LightroomCatalogCreatorOptions lightroom("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
  // Needed for the check below: without copying, there would be no media files under "lr" to look
  // for.
  lightroom._copyReferencedMasterFiles = true;
  const auto intoLightroom = convertIntoLightroom(reader, lightroom);
  ASSERT_FALSE(intoLightroom.error);
  ASSERT_TRUE(intoLightroom.catalogPath);
  // File name to the folder it was found in. The search goes by stem, so both halves of the pair
  // are found without the test knowing where the writer puts them.
  std::map<std::string, std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "lr"))
    if (entry.path().stem() == "IMG_2000")
      folders[entry.path().filename().string()] = fs::relative(entry.path().parent_path(), folder.path()).string();
  // Must come before the lookups: operator[] would add an empty entry for a missing file, and with
  // both missing the two empty strings would compare equal.
  ASSERT_EQ(folders.size(), 2u) << ::testing::PrintToString(folders);
  EXPECT_EQ(folders["IMG_2000.JPG"], folders["IMG_2000.MOV"]) << ::testing::PrintToString(folders);
  ASSERT_TRUE(intoLightroom.result);
  EXPECT_EQ(counted(intoLightroom.result->videoCount()), (std::pair<std::int64_t, std::int64_t>(0, 0)));
  EXPECT_EQ(counted(intoLightroom.result->videoVersionCount()), (std::pair<std::int64_t, std::int64_t>(0, 0)));
}

// Checks the reader's view first, one master with two versions, and then what each writer makes of
// the second version. Whether the bytes differ decides the wording in the logs and the collection
// the Lightroom image is graded into.
TEST(TakeoutEditedCopies, EachWriterReportsTheEditedCopy) {
  const struct {
    bool sameBytes;
    const char* foldersText;
    const char* lightroomText;
    const char* grade;
  } cases[] = {
      {false, "the edited copy of this photo was not written",
       "the edited copy became a virtual copy without its edited picture", "Conversion With Losses"},
      {true, "the edited copy of this photo, identical to its original, was not written",
       "the edited copy, identical to its original, became a virtual copy", "Exact Conversion"},
  };
  // Each case builds its own takeout in a new temporary folder, so the second does not meet the
  // output of the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sameBytes ? "same bytes" : "other bytes");
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
    tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
    tremoline::testing::writeTakeoutMedia(photos / "IMG_0042.jpg", 1, true);
    // The seed determines the picture, so seed 1 again gives the same bytes as the original and
    // seed 2 gives others.
    tremoline::testing::writeTakeoutMedia(photos / "IMG_0042-edited.jpg", c.sameBytes ? 1 : 2, true);
    tremoline::testing::writeTakeoutText(photos / "IMG_0042.jpg.json",
                                         tremoline::testing::takeoutPhotoJson("IMG_0042.jpg", "1600000000", {"Anna"}));

    auto reader =
        CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    // Loaded explicitly because the masters and versions are inspected before any conversion has
    // run.
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    auto* takeout = dynamic_cast<GooglePhotoCatalogHelper*>(reader.get());
    ASSERT_TRUE(takeout);
    const auto masters = takeout->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters.front()->fileName(), "IMG_0042.jpg");
    const auto versions = takeout->versions(*masters.front());
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 2u);
    // A reference into `versions`, which therefore has to outlive it: the uuid is used once more
    // in the query at the end of the loop. The original comes first in the list and the edited
    // copy second.
    const auto& edited = versions->back();
    EXPECT_FALSE(edited->isMasterVersion());
    EXPECT_EQ(edited->masterUuid(), masters.front()->uuid());
    EXPECT_EQ(edited->versionName(), "IMG_0042-edited.jpg");
    EXPECT_EQ(edited->fullSizePreviewPath(), (photos / "IMG_0042-edited.jpg").string());
    // The edited file has no JSON of its own, so the one keyword it has comes from the original's,
    // which names Anna.
    ASSERT_TRUE(takeout->keywords(edited.get()));
    EXPECT_EQ(takeout->keywords(edited.get())->size(), 1u);
    // One date with a count of 1: the edited copy must not be counted as a second photo of that
    // day.
    EXPECT_EQ(takeout->getPhotoDates().size(), 1u);
    EXPECT_EQ(takeout->getPhotoDates().front().count, 1);

    FoldersCatalogCreatorOptions folders("Out", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
    folders.exportSidecarXMP_ = true;
    folders.copyReferencedMasterFiles_ = true;
    const auto intoFolders = convertIntoFolders(reader, folders);
    ASSERT_FALSE(intoFolders.error);
    ASSERT_TRUE(intoFolders.result);
    const std::string foldersLog = intoFolders.result->csvData().value_or("");
    // The added line break ties the text to the end of its row, so a message that goes on after
    // these words does not match.
    EXPECT_NE(foldersLog.find(std::string(c.foldersText) + "\n"), std::string::npos) << foldersLog;
    EXPECT_NE(foldersLog.find("IMG_0042-edited.jpg"), std::string::npos) << foldersLog;
    // No time zone is set in this test. The month is the same everywhere, as 1600000000 is noon in
    // UTC on 13 September, far from either end of the month.
    EXPECT_FALSE(fs::exists(folder.path() / "out/Out/Masters/2020/09/IMG_0042-edited.jpg"));
    EXPECT_TRUE(fs::exists(folder.path() / "out/Out/Masters/2020/09/IMG_0042.jpg"));

    LightroomCatalogCreatorOptions lightroom("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto intoLightroom = convertIntoLightroom(reader, lightroom);
    ASSERT_FALSE(intoLightroom.error);
    ASSERT_TRUE(intoLightroom.result && intoLightroom.catalogPath);
    const std::string lightroomLog = intoLightroom.result->csvData().value_or("");
    EXPECT_NE(lightroomLog.find(c.lightroomText), std::string::npos) << lightroomLog;
    // The grade is read straight from the catalog's tables. The image is found by its id_global,
    // which must equal the uuid the reader gave the edited version; the link to its collections
    // goes through id_local.
    core::db::Database db(*intoLightroom.catalogPath);
    const auto rows = db.fetchAll(
        "SELECT c.name AS name FROM AgLibraryCollectionImage ci JOIN AgLibraryCollection c ON c.id_local = "
        "ci.collection JOIN Adobe_images i ON i.id_local = ci.image WHERE i.id_global = '" +
        edited->uuid() + "' AND c.name IN ('Exact Conversion', 'Conversion With Losses')");
    // Exactly one row: the copy must be graded, and it must not be in both collections.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().require<std::string>("name"), c.grade);
  }
}

}  // namespace
}  // namespace tremoline::kit
