// A takeout into a folder tree and into a new Lightroom catalog, each compared field by field with
// the takeout as its reader lists it: times, GPS, favourites, people and the edited copies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

// A takeout of one year: a favourite photo with people and its edited copy, a photo whose file
// records its own offset (when exiftool is there to write it), and a video with its edited copy.
struct Takeout {
  // The order of these members matters: root is built from folder and photos from root, and
  // members are initialised in the order they are declared.
  tests::TemporaryFolder folder;
  fs::path root = folder.path() / "Takeout";
  fs::path photos = root / "Google Photos" / "Photos from 2023";
  bool withOffset = false;

  Takeout() {
    namespace t = tremoline::testing;
    t::writeTakeoutText(root / "archive_browser.html", "<html></html>");
    // Each media file gets its own seed, so their contents differ and no file can be taken for a
    // duplicate of another. The edited copies get no JSON of their own.
    t::writeTakeoutMedia(photos / "IMG_0001.jpg", 1, true);
    t::writeTakeoutMedia(photos / "IMG_0001-edited.jpg", 2, true);
    // 2023-12-02 23:45:31 UTC.
    std::string json = t::takeoutPhotoJson("IMG_0001.jpg", "1701560731", {"Anna"}, "Shibuya crossing");
    // The last closing brace ends the outer object, so the text lands inside it as a further
    // member. The leading comma separates it from the member before, and no comma may follow it.
    json.insert(json.rfind('}'), ",\n  \"favorited\": true\n");
    t::writeTakeoutText(photos / "IMG_0001.jpg.json", json);

    const auto tokyo = photos / "\u6771\u4eac.jpg";
    t::writeTakeoutMedia(tokyo, 3, true);
    if (test::runProgram({"exiftool", "-ver"}).first == 0) {
      // The tags hold local time plus offset: 21:26:40 at +09:00 is 12:26:40 UTC, the same moment
      // as the 1600000000 in the JSON. Without exiftool the photo keeps no offset, and withOffset
      // stays false so that the listing test leaves out the check.
      test::tagWithExiftool(tokyo.string(), {"-DateTimeOriginal=2020:09:13 21:26:40", "-OffsetTimeOriginal=+09:00"});
      withOffset = true;
    }
    // 2020-09-13 12:26:40 UTC: 21:26:40 in Tokyo.
    t::writeTakeoutText(photos / "\u6771\u4eac.jpg.json", t::takeoutPhotoJson("\u6771\u4eac.jpg", "1600000000"));

    t::writeTakeoutMedia(photos / "clip.mp4", 4, true);
    t::writeTakeoutMedia(photos / "clip-edited.mp4", 5, true);
    t::writeTakeoutText(photos / "clip.mp4.json", t::takeoutPhotoJson("clip.mp4", "1701600000"));
  }

  // Every call makes and loads a new reader, so a comparison after a conversion reads the takeout
  // from disk again and doesn't reuse what the conversion worked with.
  CatalogHelperPtr reader() const {
    auto reader = CatalogHelperFactory::getCatalogHelper(root.string(), CatalogHelperConfiguration{});
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }
};

// The version row of a listing whose match key starts with the file name.
const ListingRow* versionRow(const CatalogListing& listing, const std::string& fileName) {
  // The key has to match in full: "IMG_0001.jpg|master" is found,
  // "IMG_0001.jpg|copy:IMG_0001-edited.jpg" is not. The result points into the listing, which must
  // outlive it.
  const auto* versions = listing.section("versions");
  if (!versions) return nullptr;
  for (const auto& row : versions->rows)
    if (row.matchKey == fileName + "|master") return &row;
  return nullptr;
}

// A missing row or field becomes a text that no expectation uses, so the comparison fails with a
// readable message and a null row is never dereferenced.
std::string text(const ListingRow* row, const char* field) {
  if (!row || !row->field(field)) return "(no field)";
  return listingValueText(row->field(field)->value);
}

// What the takeout's reader lists, with the file-name keys the comparisons pair rows by.
TEST(TakeoutRoundTrip, TheTakeoutListsItsTimesPositionsAndEditedCopies) {
  Takeout takeout;
  // The keys are reduced to file names here, which is what versionRow and the literal keys below
  // rely on.
  const auto listing = testing::rewrittenMatchKeys(catalogListing(takeout.reader()), testing::fileNameMatchKey);
  const auto* photo = versionRow(listing, "IMG_0001.jpg");
  ASSERT_TRUE(photo) << listingText(listing);
  // The taken time is UTC when the file records no offset of its own.
  EXPECT_EQ(text(photo, "captureDate"), "2023-12-02T23:45:31+00:00");
  EXPECT_EQ(text(photo, "captureDateOffset"), "+00:00");
  EXPECT_EQ(text(photo, "favorite"), "true");
  EXPECT_EQ(text(photo, "latitude"), "48.1375");
  EXPECT_EQ(text(photo, "people"), "[Anna]");
  if (takeout.withOffset) {
    const auto* tokyo = versionRow(listing, "\u6771\u4eac.jpg");
    EXPECT_EQ(text(tokyo, "captureDate"), "2020-09-13T21:26:40+09:00");
    EXPECT_EQ(text(tokyo, "captureDateOffset"), "+09:00");
  }
  // Each edited copy is a version of its original, not a photo or a video of its own.
  const auto* edited = listing.section("versions");
  // Counted, not just searched for, so that a copy listed twice fails as well.
  std::size_t editedRows = 0;
  for (const auto& row : edited->rows)
    if (row.matchKey == "IMG_0001.jpg|copy:IMG_0001-edited.jpg") ++editedRows;
  EXPECT_EQ(editedRows, 1u) << listingText(listing);
  // An edited clip is a copy of its clip, beside it.
  const auto* videos = listing.section("videos");
  ASSERT_TRUE(videos);
  // Exactly two rows: the clip and its edited copy. The size is asserted before front and back are
  // read, and these also fix the order, with the original first.
  ASSERT_EQ(videos->rows.size(), 2u) << listingText(listing);
  EXPECT_EQ(videos->rows.front().matchKey, "clip.mp4");
  EXPECT_EQ(videos->rows.back().matchKey, "clip.mp4|copy:clip-edited.mp4");
}

// What a takeout has that neither destination holds, with the reason.
std::vector<AllowedLoss> takeoutLosses() {
  // Each entry names a section, a field and the reason. The entry for versions also carries a row
  // key, the one the listing test counts, because only the edited copy is expected to go missing
  // there. Anything added here is no longer checked in either round trip, so a loss that concerns
  // one destination belongs in that test's own list.
  return {
      {"masters", "path", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedPath", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedBy", "the destination's files are found where it is"},
      {"masters", "importSession", "the writer's own import session"},
      {"imports", "", "the writer's own import session"},
      {"volumes", "", "the destination lies on this machine's volume"},
      {"videos", "path", "the destination holds or names the video at its own path"},
      {"videos", "resolvedBy", "the destination's files are found where it is"},
      {"versions", "", "a destination keeps one file per master: the edited copy's picture is not carried",
       "IMG_0001.jpg|copy:IMG_0001-edited.jpg"},
      {"albums", "", "the takeout's year folders are projects, the destination's are its own"},
      {"folders", "", "the takeout's year folders are projects, the destination's are its own"},
  };
}

// Takes the first list by value and returns it extended, so calls can be nested: the shared
// losses, then those of the destination's format, then those of the single test.
std::vector<AllowedLoss> with(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

TEST(TakeoutRoundTrip, IntoAFolderTreeTimesPositionsAndPeopleAreKept) {
  Takeout takeout;
  tests::TemporaryFolder store;
  // The output goes beside the Takeout folder, not into it. Otherwise the reader made for the
  // comparison would find the converted files inside its own source.
  FoldersCatalogCreatorOptions options("Tree", (takeout.folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto reader = takeout.reader();
  const auto outcome = convertIntoFolders(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  // A result without a log becomes an empty text, so the searches below fail with a message
  // instead of throwing.
  const std::string log = outcome.result->csvData().value_or("");
  // The allowed losses excuse the missing edited copies, so the run itself has to report them.
  // These checks keep the loss from being silent.
  EXPECT_NE(log.find("the edited copy of this photo was not written"), std::string::npos) << log;
  EXPECT_NE(log.find("the edited copy of this video was not written"), std::string::npos) << log;
  EXPECT_NE(log.find("clip-edited.mp4"), std::string::npos) << log;

  const fs::path tree = takeout.folder.path() / "out" / "Tree";
  auto folders = FinderCatalogHelper::make(tree.string(), {});
  // Set before the load, and kept in a temporary folder of its own, so the repository's files lie
  // outside both the takeout and the tree being compared.
  folders->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  folders->load(CatalogLoadingHint::standard);
  // Compares the takeout with the tree that was written, pairing rows by file name because the
  // paths differ. Besides the fixed list, it accepts the capability losses derived from this run's
  // own result.
  testing::expectSameContent(
      takeout.reader(), folders,
      with(with(takeoutLosses(), testing::folderTreeLayoutRecording()),
           {
               {"people", "", "a tree's people are those its face regions name", "", true},
               {"versions", "isMaster", "a tree holds one version per master"},
               {"videos", "duration", "a tree's reader reads no video duration"},
               {"videos", "name", "a takeout names a video by its base name, a tree by its file name"},
               {"videos", "captureDateOffset", "a tree's reader reads a video's date without its offset"},
           }),
      testing::fileNameMatchKey,
      testing::capabilityLossesTheRunNames(CatalogType::fileSystem(), "xmp", *outcome.result,
                                           testing::ownRecordingsOf(CatalogType::fileSystem())));
}

TEST(TakeoutRoundTrip, IntoLightroomTimesPositionsAndPeopleAreKept) {
  Takeout takeout;
  // Written beside the Takeout folder as well, so the second reader of the takeout doesn't meet
  // the new catalog.
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (takeout.folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(takeout.reader(), options);
  ASSERT_FALSE(outcome.error);
  // Both are dereferenced below: the result for its log, the path to open the catalog the run
  // reports having written.
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const std::string log = outcome.result->csvData().value_or("");
  // Only the names of the edited copies are looked for, not the wording, unlike in the folder tree
  // test.
  EXPECT_NE(log.find("IMG_0001-edited.jpg"), std::string::npos) << log;
  EXPECT_NE(log.find("clip-edited.mp4"), std::string::npos) << log;

  auto lightroom = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  lightroom->load(CatalogLoadingHint::standard);
  // The extra entries cover differences in how the two sides represent a value, such as a rating
  // that is null in the takeout and 0 stars in Lightroom. Times, positions and people are not
  // among the entries written out here.
  testing::expectSameContent(takeout.reader(), lightroom,
                             with(with(takeoutLosses(), testing::newLightroomCatalogAdditions()),
                                  {
                                      {"videos", "name", "a catalog names a video by its base name"},
                                      {"versions", "name", "a catalog's master version has no name of its own"},
                                      {"versions", "rating", "an unrated photo has 0 stars in Lightroom"},
                                      {"videos", "rating", "an unrated video has 0 stars in Lightroom"},
                                      {"videos", "title", "a takeout's title is only the file's name"},
                                      {"keywords", "", "the writer's keywords of the preview collections",
                                       "Missing Google Photos preview", true},
                                  }),
                             testing::fileNameMatchKey,
                             testing::capabilityLossesTheRunNames(CatalogType::lightroom(), "", *outcome.result,
                                                                  testing::ownRecordingsOf(CatalogType::lightroom())));
}

}  // namespace
}  // namespace tremoline::kit
