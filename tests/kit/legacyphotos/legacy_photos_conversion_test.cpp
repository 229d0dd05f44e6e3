/*
 * Writes a small photo library with its image files to disk, converts it into a Lightroom catalog
 * or into plain folders, and checks what arrived. The fixture rebuilds the library before each
 * test, so a test may change its tables without touching the others. One Lightroom test reads
 * source and result back and compares them, minus a list of accepted losses; the other queries the
 * written database directly. The folders test looks at file names and sidecar text. Two helpers
 * decide which differences are acceptable: one scans the report's texts, the other derives
 * allowances from the two listings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/db/database.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/image_fixtures.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LegacyPhotosFixture;
using tests::LegacyPhotosMasterSpec;
using tests::LegacyPhotosVersionSpec;

// A small library with real image files: a titled, captioned favourite with a position and its own
// capture time and zone, a second photo in another import, a titled video with a keyword, an album, a keyword and a
// person shown on the first. The files are referenced on the boot volume, so a conversion that references them keeps
// their paths.
std::string buildLibrary(const fs::path& folder) {
  LegacyPhotosFixture f(folder.string(), "Holidays");
  f.addImportGroup("IMPORT-1", "2019-07-14 @ 09:00:00 PM", 584830800);
  const auto jpeg = ::tremoline::testing::withExif(*::tremoline::testing::sceneImage(64, 48).jpegData(0.8), 1);
  LegacyPhotosMasterSpec first;
  first.uuid = "M-1";
  const auto pictures = folder / "Pictures" / "Trip";
  fs::create_directories(pictures);
  // The leading slash is cut off, so "/tmp/x/IMG_0001.jpg" is stored as "tmp/x/IMG_0001.jpg",
  // relative to the root of the boot volume.
  first.imagePath = (pictures / "IMG_0001.jpg").string().substr(1);
  first.fileIsReference = true;
  // The size of the very bytes written further down. The second master copies this value and is
  // written from the same bytes, so both records agree with their files.
  first.fileSize = static_cast<std::int64_t>(jpeg.size());
  first.name = "IMG_0001";
  first.width = 64;
  first.height = 48;
  first.importGroupUuid = "IMPORT-1";
  first.imageDate = 584828100;  // 2019-07-14 20:15 UTC, 16:15 where it was taken
  first.imageTimeZoneOffsetSeconds = -14400;
  const auto m1 = f.addMaster(first);
  LegacyPhotosVersionSpec v;
  v.uuid = "V-1";
  v.masterId = m1;
  v.masterUuid = "M-1";
  v.name = "Lake at dusk";
  v.isFavorite = true;
  v.latitude = 47.5;
  v.longitude = -122.25;
  v.masterWidth = 64;
  v.masterHeight = 48;
  v.processedWidth = 64;
  v.processedHeight = 48;
  // Half a second later than the master. The folders test looks for that fraction, which shows
  // whether the version's date or the master's was used.
  v.imageDate = first.imageDate + 0.5;
  v.imageTimeZoneOffsetSeconds = -14400;
  v.imageTimeZoneName = "GMT-0400";
  const auto v1 = f.addVersion(v);
  f.addVersionStringNote(v1, "iptcCaptionAbstract", "Evening at the lake");
  // Whatever is not overwritten here stays as in the first master: date, zone, dimensions, file
  // size and the reference flag.
  LegacyPhotosMasterSpec second = first;
  second.uuid = "M-2";
  second.imagePath = (pictures / "Café.jpg").string().substr(1);
  second.name = "Café";
  // Clears the group copied from the first master, so this record names no import.
  second.importGroupUuid = std::nullopt;
  const auto m2 = f.addMaster(second);
  LegacyPhotosVersionSpec w = v;
  w.uuid = "V-2";
  w.masterId = m2;
  w.masterUuid = "M-2";
  w.name = std::nullopt;
  w.isFavorite = false;
  // The video's version is copied from this one, so it has no position and no favourite mark
  // either.
  w.latitude = w.longitude = std::nullopt;
  const auto v2 = f.addVersion(w);
  ::tremoline::testing::writeBytes(pictures / "IMG_0001.jpg", jpeg);
  ::tremoline::testing::writeBytes(pictures / "Café.jpg", jpeg);
  // A video beside the photos, titled in Photos.
  LegacyPhotosMasterSpec clip = first;
  clip.uuid = "M-MOV";
  // The umlaut is spelled as "a" plus a combining mark. The file created below must use the same
  // spelling, or record and file could stop matching where names are compared byte by byte.
  clip.imagePath = (pictures / "Fa\u0308hre.mov").string().substr(1);
  clip.name = "Fa\u0308hre";
  clip.uti = "com.apple.quicktime-movie";
  clip.duration = 8.5;
  // The length of "movie bytes", the content written below; the two have to change together.
  clip.fileSize = 11;
  clip.importGroupUuid = "IMPORT-1";
  const auto m3 = f.addMaster(clip);
  LegacyPhotosVersionSpec c = w;
  c.uuid = "V-MOV";
  c.masterId = m3;
  c.masterUuid = "M-MOV";
  c.name = "Crossing";
  f.tagVersion(f.addVersion(c), f.addKeyword("KW-2", "ferry"));
  std::ofstream(pictures / "Fa\u0308hre.mov", std::ios::binary) << "movie bytes";
  f.addAlbumVersion(f.addAlbum("ALBUM-1", "Best of"), v1);
  f.tagVersion(v2, f.addKeyword("KW-1", "lake"));
  f.addFace(v1, f.addPerson("P-1", "Anna"), "FACE-1");

  return f.libraryPath();
}

// Albums, keywords, people and videos are carried: no issue says otherwise.
bool reportsNothingNotCarried(const CatalogCreatorResult& result) {
  // The two skips must stay ahead of the word test: a loss that mentions people, for example,
  // would otherwise fail the check.
  for (const auto& [text, count] : result.issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent)) {
    // What Lightroom cannot hold at all (faces, favourites) is reported as a loss of the destination.
    if (text.rfind("Loss: ", 0) == 0) continue;
    // The people arrive; only where their faces lie does not, and that is named photo by photo.
    if (text.find("Face regions are not read") != std::string::npos) continue;
    // A case-sensitive search for these four words. An issue that uses none of them passes, so a
    // true result says nothing about other kinds of content.
    if (text.find("albums") != std::string::npos || text.find("keywords") != std::string::npos ||
        text.find("people") != std::string::npos || text.find("videos") != std::string::npos) {
      return false;
    }
  }
  return true;
}

// The older library's one mark is the favourite and the pick at once: where Lightroom holds the
// pick, the favourite arrived. A photo's own name arrives as its title where it has none.
std::vector<testing::AllowedLoss> markAndNameArrivedElsewhere(const CatalogListing& expected,
                                                              const CatalogListing& actual) {
  std::vector<testing::AllowedLoss> own;
  const auto* versions = expected.section("versions");
  if (!versions) return own;
  for (const auto& row : versions->rows) {
    // A version missing from the written catalog earns no allowance, so its absence is not excused
    // here.
    const auto* written = testing::rowKeyed(actual, "versions", row.matchKey);
    if (!written) continue;
    // The allowance is earned row by row: a favourite whose written row does not carry the pick
    // flag gets none and still counts as lost.
    if (testing::valueOf(row, "favorite") == "true" && testing::valueOf(*written, "flag") == "pick")
      own.push_back({"versions", "favorite", "the one mark arrived as the pick", "=" + row.matchKey});
    // The name has to be present before it is compared, since an absent name and an absent title
    // would otherwise compare as equal and earn an allowance.
    const auto name = testing::textOf(row, "name");
    if (name && testing::textOf(*written, "title") == name)
      own.push_back({"versions", "name", "the photo's own name arrived as its title", "=" + row.matchKey});
  }
  return own;
}

// GoogleTest creates a new object for each test, so each one gets its own temporary folder. The
// tests write their results into that folder too, beside the library and the pictures.
class LegacyPhotosConversion : public ::testing::Test {
 protected:
  void SetUp() override { library = buildLibrary(folder.path()); }
  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(LegacyPhotosConversion, IntoLightroomKeepsTheContentWithAlbumsKeywordsAndPeople) {
  LightroomCatalogCreatorOptions options("Holidays", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  // Both are dereferenced below, so the test has to stop here if either is missing.
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  // The library holds three master records; the video is counted apart, which leaves two here.
  EXPECT_EQ(outcome.result->masterCount().actual, 2);
  EXPECT_EQ(outcome.result->videoCount().actual, 1) << "the video arrives as a video, not as a photo";

  EXPECT_TRUE(reportsNothingNotCarried(*outcome.result));

  // Source and result are both opened afresh and loaded with the same hint, so the comparison does
  // not depend on the reader the conversion used.
  auto source = CatalogHelperFactory::getCatalogHelper(library, {});
  source->load(CatalogLoadingHint::standard);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  written->load(CatalogLoadingHint::standard);
  const auto losses = testing::joined(
      testing::joined(testing::lightroomCatalogRecording(), testing::lightroomSetsUnpaired()),
      {
          {"versions", "curves.*", "the writer writes Lightroom's default tone curves", "", true},
          {"versions", "whiteBalance.*", "the writer writes Lightroom's as-shot white balance", "", true},
          {"versions", "creator",
           "not mended yet in the Lightroom writer: an absent creator is written as an empty text"},
          {"volumes", "", "the older library records no volume for files on the boot volume", "", true},
      });
  // This part of the allowances is a function of both listings, because which marks and names
  // moved elsewhere is known only once the two can be compared. The lambda below joins it with the
  // favourites and names worked out by markAndNameArrivedElsewhere.
  const auto own = testing::ownRecordingsOf(CatalogType::lightroom());
  testing::expectSameContent(
      source, written, losses, {},
      testing::capabilityLossesTheRunNames(CatalogType::lightroom(), "", *outcome.result,
                                           [&](const CatalogListing& expected, const CatalogListing& actual) {
                                             return testing::joined(own(expected, actual),
                                                                    markAndNameArrivedElsewhere(expected, actual));
                                           }));
}

// Lightroom finds a person by name, ignoring case: a second Anna must stay a person of her own, on
// her own photo, and the report says what she converts under.
TEST_F(LegacyPhotosConversion, PeopleOfOneNameStayApartInLightroom) {
  {
    // The enclosing block closes this connection before the conversion opens the library.
    core::db::Database db((fs::path(library) / "database/photos.db").string());
    const auto person = db.fetchValue<std::int64_t>("SELECT modelId FROM RKPerson WHERE uuid = 'P-1'");
    ASSERT_TRUE(person);
    // The name differs from "Anna" by case alone, and without a display name it is the only text
    // the reader has for this person.
    db.execute("INSERT INTO RKPerson (uuid, name, displayName) VALUES ('P-2', 'anna', NULL)");
    const auto second = db.fetchValue<std::int64_t>("SELECT modelId FROM RKPerson WHERE uuid = 'P-2'");
    const auto version = db.fetchValue<std::int64_t>("SELECT modelId FROM RKVersion WHERE uuid = 'V-2'");
    ASSERT_TRUE(second && version);
    // The values are bound in column order, image first and person second. V-2 shows no face until
    // now, so each person ends up on a different photo.
    db.execute("INSERT INTO RKFace (uuid, imageModelId, personId, isInTrash) VALUES ('FACE-2', ?, ?, 0)",
               {*version, *second});
  }
  LightroomCatalogCreatorOptions options("Holidays", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  core::db::Database written(*outcome.catalogPath);
  std::map<std::string, std::set<std::string>> photosOf;
  // The query goes from a person keyword to its tagged images and on to their files. The base name
  // comes without extension, as in "IMG_0001".
  written.forEachRow(
      "SELECT k.name AS name, f.baseName AS file FROM AgLibraryKeyword k JOIN AgLibraryKeywordImage ki ON ki.tag = "
      "k.id_local JOIN Adobe_images i ON i.id_local = ki.image JOIN AgLibraryFile f ON f.id_local = i.rootFile "
      "WHERE k.keywordType = 'person'",
      {}, [&](const core::db::Row& row) {
        photosOf[row.require<std::string>("name")].insert(row.require<std::string>("file"));
      });
  // Comparing the whole map also catches a merge, where "Anna" would hold both files, and a
  // surplus person. The second person keeps her own spelling and gains the number.
  EXPECT_EQ(photosOf, (std::map<std::string, std::set<std::string>>{{"Anna", {"IMG_0001"}}, {"anna (2)", {"Café"}}}));
  const auto report = outcome.result->csvData().value_or("");
  EXPECT_NE(report.find("anna (2)"), std::string::npos) << report;
}

TEST_F(LegacyPhotosConversion, IntoFoldersCopiesEveryMaster) {
  const auto out = folder.path() / "folders";
  // The layout takes year and month from the capture date: 14 July 2019 gives "2019/07".
  FoldersCatalogCreatorOptions options("Holidays", out.string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  // The masters are only referenced by the library, and the checks below expect them as files
  // inside the output.
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(reportsNothingNotCarried(*outcome.result));
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    // Tables, texts and logs are left out, so the set printed on a failure shows the media and
    // their sidecars.
    if (entry.is_regular_file() && entry.path().extension() != ".csv" && entry.path().extension() != ".txt" &&
        entry.path().extension() != ".log") {
      files.insert(fs::relative(entry.path(), out).string());
    }
  }
  EXPECT_TRUE(files.contains("Holidays/Masters/2019/07/IMG_0001.jpg")) << ::testing::PrintToString(files);
  EXPECT_TRUE(files.contains("Holidays/Masters/2019/07/Café.jpg")) << ::testing::PrintToString(files);
  EXPECT_TRUE(files.contains("Holidays/Masters/2019/07/IMG_0001.xmp")) << ::testing::PrintToString(files);
  // The sidecar dates the photo with the wall clock and zone it was taken in.
  std::ifstream in(out / "Holidays/Masters/2019/07/IMG_0001.xmp");
  const std::string sidecar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The version's date is 584828100.5 seconds after the start of 2001, which is 20:15:00.5 UTC.
  // The offset of -14400 seconds takes off four hours and gives 16:15:00.5.
  EXPECT_NE(sidecar.find("2019-07-14T16:15:00.5-04:00"), std::string::npos) << sidecar;
  // The video's sidecar carries the keyword of its version.
  bool videoKeyword = false;
  // The video's sidecar is found by ruling out the two photos, so the check does not depend on how
  // the umlaut in its name is spelled on disk.
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().extension() != ".xmp" || entry.path().stem() == "IMG_0001" || entry.path().stem() == "Café")
      continue;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only the video is tagged "ferry"; the photo's keyword is "lake". One match among the
    // remaining sidecars is enough.
    videoKeyword = videoKeyword || text.find("ferry") != std::string::npos;
  }
  EXPECT_TRUE(videoKeyword);
  EXPECT_EQ(outcome.result->videoCount().actual, 1) << ::testing::PrintToString(files);
}

}  // namespace
}  // namespace tremoline::kit
