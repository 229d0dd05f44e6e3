/*
 * Lists takeouts through the general catalog listing and checks that metadata reaches the rows
 * from both sources: the JSON file beside a photo, and the tags inside a movie when the JSON gives
 * none. Each test builds a takeout on disk, loads a reader for it, turns the reader into a listing
 * and compares the fields as text. The load has to come before the listing. The movie test needs
 * exiftool to write the tags and is skipped without it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// A takeout lists through the same rows as a catalog: its JSON's description, time and position reach
// the versions.
TEST(TakeoutListing, TheMetadataFilesValuesReachTheVersionRows) {
  tests::TemporaryFolder folder;
  tremoline::testing::writeTakeoutFixture(folder.path());
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));

  const auto listing = catalogListing(reader);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  // Without this flag the test would pass when no row carries the caption, since the checks inside
  // the loop would never run.
  bool found = false;
  for (const auto& row : versions->rows) {
    // Listed strings keep their quotation marks, so the caption is compared with them included.
    if (listingValueText(row.field("caption")->value) != "\"At the lake\"") continue;
    found = true;
    EXPECT_EQ(listingValueText(row.field("latitude")->value), "48.1375") << row.matchKey;
    EXPECT_EQ(listingValueText(row.field("longitude")->value), "11.575") << row.matchKey;
    EXPECT_EQ(listingValueText(row.field("altitude")->value), "519") << row.matchKey;
    EXPECT_NE(listingValueText(row.field("captureDate")->value), "null") << row.matchKey;
  }
  EXPECT_TRUE(found) << listingText(listing);
}

// Google keeps an uploaded movie whole: the title, caption and place a phone or Photos wrote into
// Apple's keys reach the rows where the metadata file gives none.
TEST(TakeoutListing, AMoviesOwnMetadataReachesTheVideoRows) {
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "no exiftool";
  namespace fs = std::filesystem;
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path videos = folder.path() / "Google Photos" / "Photos from 2023";
  const auto path = videos / "IMG_0002.MOV";
  testing::writeTakeoutMedia(path, 1, true);
  test::tagWithExiftool(path.string(), {"-Keys:Title=Nachtfahrt über die Brücke", "-Keys:Description=Mit dem Rad",
                                        "-Keys:GPSCoordinates=52.5163, 13.3777, 40"});
  // A metadata file without a place, as Google writes it for a clip it placed nowhere.
  const std::string json =
      "{\"title\": \"IMG_0002.MOV\", \"description\": \"\", \"photoTakenTime\": "
      "{\"timestamp\": \"1689420600\", \"formatted\": \"x\"}}\n";
  // The JSON's title is just the file name and its description is empty, yet the row is expected
  // to show the movie's own title and caption.
  testing::writeTakeoutText(videos / "IMG_0002.MOV.json", json);
  const std::map<std::string, std::string> expected = {
      {"IMG_0002.MOV",
       "title=\"Nachtfahrt über die Brücke\" caption=\"Mit dem Rad\" rating=null label=clear "
       "keywords=[] latitude=52.5163 longitude=13.3777"}};
  // The factory gets only a path, so this also covers choosing a reader for the folder, unlike the
  // test above, which makes the takeout reader directly.
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  // The order here fixes the order of the fields in the expected text.
  static const char* const names[] = {"title", "caption", "rating", "label", "keywords", "latitude", "longitude"};
  std::map<std::string, std::string> listed;
  const auto listing = catalogListing(reader, {"videos"});
  for (const auto& row : listing.section("videos")->rows) {
    std::string text;
    for (const char* name : names) {
      const auto* field = row.field(name);
      // A field the row lacks shows as "?", which keeps it apart from a field that is present with
      // the value null.
      text += std::string(text.empty() ? "" : " ") + name + "=" + (field ? listingValueText(field->value) : "?");
    }
    // Keyed by file name, because the temporary folder's path differs from run to run. Comparing
    // the whole map also reports rows nobody expected.
    listed[fs::path(row.matchKey).filename().string()] = text;
  }
  EXPECT_EQ(listed, expected) << listingText(listing);
}

}  // namespace
}  // namespace tremoline::kit
