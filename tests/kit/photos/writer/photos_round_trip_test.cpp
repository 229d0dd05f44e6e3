// A Photos library converted into Lightroom Classic and from there into a new Photos library keeps
// what both hold; each difference a conversion may make is listed with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <sqlite3.h>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/held_files.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::shared_ptr<NewApplePhotosCatalogHelper> photosReader(const std::string& path) {
  auto reader = NewApplePhotosCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

std::string fieldText(const ListingRow& row, std::string_view name) {
  const auto* field = row.field(name);
  if (!field) return "-";
  if (const auto* text = std::get_if<std::string>(&field->value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&field->value)) return std::to_string(*number);
  return "-";
}

// The files of a library are named by their assets, those of a library written from a catalog by
// their original names: masters, their versions and videos pair by what the file is (its kind,
// size and capture second). The Lightroom step files albums under its "All Albums" set, which the
// second library keeps as a folder: the source's albums pair with those below it.
CatalogListing pairedByContent(CatalogListing listing) {
  // A master pairs by its kind and the capture second of its version (an adjusted date is the
  // version's, which is the one a catalog keeps).
  std::map<std::string, std::string> versionDates;
  for (const auto& section : listing.sections)
    if (section.name == "versions")
      for (const auto& row : section.rows) versionDates[fieldText(row, "master")] = fieldText(row, "captureDate");
  for (auto& section : listing.sections) {
    if (section.name != "masters" && section.name != "videos") continue;
    for (auto& row : section.rows) {
      const auto date = versionDates.count(row.key) ? versionDates[row.key] : fieldText(row, "captureDate");
      row.matchKey = fieldText(row, "format") + " " + date.substr(0, 19);
      listing.matchKeys[section.name][row.key] = row.matchKey;
    }
  }
  // An album names its videos by their versions, which follow their videos.
  listing.refreshVideoVersionKeys();
  for (auto& section : listing.sections) {
    for (auto& row : section.rows) {
      if (section.name == "versions") {
        // Every asset of a library is the version of its own master.
        row.matchKey = listing.matchKey("masters", fieldText(row, "master")) + "|master";
        listing.matchKeys["versions"][row.key] = row.matchKey;
      }
      if (section.name == "albums" && row.matchKey.rfind("album:All Albums/", 0) == 0)
        row.matchKey = "album:" + row.matchKey.substr(17);
      if (section.name == "folders" && row.matchKey.rfind("All Albums/", 0) == 0)
        row.matchKey = row.matchKey.substr(11);
      if (section.name == "faces") {
        const auto bar = row.matchKey.find('|');
        const auto file = row.matchKey.substr(0, bar);
        row.matchKey = file.substr(file.rfind('/') + 1) + row.matchKey.substr(bar);
      }
    }
  }
  return listing;
}

// The file names of the rows of the match key (a video and its rendered edit share one), from their paths.
std::set<std::string> filesNamed(const CatalogListing& listing, const std::string& section,
                                 const std::string& matchKey) {
  std::set<std::string> files;
  if (const auto* rows = listing.section(section))
    for (const auto& row : rows->rows)
      if (row.matchKey == matchKey) files.insert(fs::path(fieldText(row, "path")).filename().string());
  return files;
}

// What the way through Lightroom Classic loses or changes, and what the new library holds
// differently, each with its reason.
std::vector<AllowedLoss> photosThroughLightroomLosses() {
  return {
      {"masters", "", "the referenced master lies on a volume that is not mounted: it is reported, not converted",
       "RAW 2019-08-10"},
      {"versions", "", "the referenced master lies on a volume that is not mounted", "RAW 2019-08-10"},
      {"volumes", "", "the copied masters lie on this machine's volume"},
      {"imports", "masters", "the master on the unmounted volume is not converted"},
      {"masters", "path", "the masters are copied beside the new library"},
      {"masters", "resolvedPath", "the masters are copied beside the new library"},
      {"masters", "resolvedBy", "the new library finds its masters where it records them"},
      {"masters", "reference", "the copies beside the library are referenced by it"},
      {"masters", "captureDate", "Lightroom keeps one capture date, the adjusted one", "HEIC"},
      {"videos", "path", "the video is copied beside the new library"},
      // Only a favourite lost, which the Lightroom step reports (checked below): one gained would be no loss.
      {"versions", "favorite", "Lightroom has no favourites", "", false, "true", true, "false"},
      {"videos", "favorite", "Lightroom has no favourites", "", false, "true", true, "false"},
      {"versions", "rating", "Photos has no star ratings of its own to write"},
      {"versions", "people", "the writer does not write faces"},
      {"versions", "creator", "the writer keeps no IPTC creator"},
      {"versions", "copyright", "the writer keeps no IPTC copyright"},
      {"versions", "name", "the edited title becomes the asset's own title"},
      {"versions", "captureDateOffset",
       "Photos records an offset for every date: the machine's where the source has none"},
      {"versions", "width", "Lightroom gives the cropped picture's size"},
      {"versions", "height", "Lightroom gives the cropped picture's size"},
      {"versions", "details.noiseReduction*", "Lightroom measures noise reduction on a scale of its own"},
      {"versions", "whiteBalance.tint", "Lightroom measures the tint on a scale of its own"},
      {"versions", "light.brightness", "Lightroom has no brightness"},
      {"versions", "unsupportedAdjustments",
       "the edit's black and white entry does not decode: it arrives nowhere, and the first run names it",
       "JPEG 2023-03-08T20:26:40"},
      {"albums", "parent", "Lightroom files the albums under its All Albums set, which the new library keeps"},
      {"folders", "parent", "Lightroom files the albums under its All Albums set, which the new library keeps"},
      {"folders", "", "the folders the Lightroom step and the writer make of their own", "", true},
      {"albums", "", "the collections the Lightroom step and the writer make of their own", "album:Tremoline", true},
      {"keywords", "", "the keywords of the Lightroom step's preview collections", "", true},
      {"keywords", "person", "Photos' people are not keywords"},
      {"faces", "", "the writer does not write faces"},
      {"people", "", "the writer does not write faces"},
      // The photo the library alone turns: Lightroom keeps the turn on its image, which the new
      // library takes for its file's.
      {"masters", "orientation", "Lightroom keeps the turn on the image, which is its master",
       "JPEG 2023-07-15T12:05:00"},
      {"masters", "width", "Lightroom keeps the turn on the image, which is its master", "JPEG 2023-07-15T12:05:00"},
      {"masters", "height", "Lightroom keeps the turn on the image, which is its master", "JPEG 2023-07-15T12:05:00"},
      {"versions", "orientation", "Lightroom keeps the turn on the image, which is its master",
       "JPEG 2023-07-15T12:05:00"},
      // Lightroom keeps the burst as a stack; Photos has none, and shows every frame.
      {"stacks", "", "Apple Photos has no stacks: the burst's frames arrive as photos of their own"},
  };
}

TEST(PhotosWriterRoundTrip, PhotosThroughLightroomIntoPhotosKeepsItsContent) {
  // The allowed losses name rows by their wall clocks at UTC.
  const tests::ScopedTimeZone utc("UTC");
  tests::TemporaryFolder folder;
  const auto sample = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "source",
                                                                   tremoline::testing::currentPhotosGenerations()[2]);
  {
    // The clip is a favourite too; its row stays in the log, as the sample keeps it.
    core::db::Database db(sample.database.string());
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.execute("UPDATE ZASSET SET ZFAVORITE = 1 WHERE ZUUID = ?", {sample.video});
  }

  LightroomCatalogCreatorOptions intoLightroom("Middle", LRLibraryVersion::v12, (folder.path() / "lr").string());
  intoLightroom._copyReferencedMasterFiles = true;
  const auto middle =
      convertIntoLightroom(NewApplePhotosCatalogHelper::make(sample.package.string(), {}), intoLightroom);
  ASSERT_FALSE(middle.error);
  ASSERT_TRUE(middle.catalogPath);

  NewApplePhotosCatalogCreatorOptions intoPhotos("Back", (folder.path() / "photos").string());
  intoPhotos._ignoreVideos = false;
  intoPhotos._copyReferencedMasterFiles = true;
  const auto back = testing::convertIntoPhotos(LightroomCatalogHelper::make(*middle.catalogPath, {}), intoPhotos);
  ASSERT_TRUE(back.written);

  const auto expected = pairedByContent(catalogListing(photosReader(sample.package.string())));
  const auto written = catalogListing(photosReader(back.bundle.string()));
  const auto actual = pairedByContent(written);
  const auto differences = testing::listingDifferences(expected, actual);
  // Names, sizes and the timeline may differ only where they are the new library's own files and
  // photos; a Live Photo's motion is told from its still by their files' names, which pairing by
  // content leaves aside.
  const auto allowed = testing::joined(
      testing::joined(
          testing::joined(photosThroughLightroomLosses(), testing::sizesOfTheFilesHeld(expected, actual, false)),
          testing::ownRecordingsOf(CatalogType::newApplePhotos())(expected, actual)),
      testing::timelineOfItsOwnPhotos(CatalogType::newApplePhotos(), written));
  for (const auto& difference : testing::unexpectedDifferences(differences, allowed))
    ADD_FAILURE() << difference.text();

  // Each favourite lost on the way is one the Lightroom step names under its loss of favourites, by
  // the file the new library holds of it.
  const auto* favourites = DestinationCapabilities::of(CatalogType::lightroom())->loss(DestinationFeature::favourites);
  ASSERT_TRUE(favourites);
  std::set<std::string> named;
  for (const auto& object : middle.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                        CatalogCreatorIssueSubCategory::lossInDestination(
                                                            favourites->text())))
    named.insert(object.displayName());
  std::set<std::string> lost;
  for (const auto& difference : differences) {
    if (difference.field != "favorite") continue;
    for (const auto& file : filesNamed(actual, difference.section == "versions" ? "masters" : difference.section,
                                       difference.row.substr(0, difference.row.rfind("|master")))) {
      lost.insert(file);
      EXPECT_TRUE(named.count(file)) << "the Lightroom step does not name " << file << ", shown by "
                                     << difference.text();
    }
  }
  EXPECT_EQ(lost, (std::set<std::string>{"IMG_1001.jpeg", "IMG_1007.mov", "IMG_1007 (edited).mov"}));

  // The files keep the names they were imported with: the name Lightroom gives a version is no
  // file's name.
  std::multiset<std::string> sourceNames, backNames;
  auto source = photosReader(sample.package.string());
  for (const auto& master : source->masters(nullptr))
    if (master->masterPath() && fs::is_regular_file(*master->masterPath()))
      sourceNames.insert(master->originalFileName().value_or("-"));
  // A Live Photo's motion is part of its still's asset, there as here.
  for (const auto& video : source->videos(nullptr))
    if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()); !ofStill || !ofStill->stillMasterUuid())
      sourceNames.insert(video->originalFileName().value_or("-"));
  auto db = back.database();
  db.forEachRow("SELECT ZORIGINALFILENAME FROM ZADDITIONALASSETATTRIBUTES", {},
                [&](const core::db::Row& row) { backNames.insert(row.get<std::string>(0).value_or("-")); });
  EXPECT_EQ(backNames, sourceNames);
  // Only the photos edited in the source arrive edited: Lightroom's own default sharpening is no edit.
  std::set<std::string> adjusted;
  db.forEachRow(
      "SELECT t.ZORIGINALFILENAME FROM ZASSET a JOIN ZADDITIONALASSETATTRIBUTES t ON t.ZASSET = a.Z_PK "
      "WHERE a.ZKIND = 0 AND a.ZHASADJUSTMENTS = 1",
      {}, [&](const core::db::Row& row) { adjusted.insert(row.get<std::string>(0).value_or("-")); });
  EXPECT_EQ(adjusted, (std::set<std::string>{"IMG_1005.jpeg"}));
  // Every import session holds assets.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZGENERICALBUM g WHERE ZKIND = 1506 AND NOT EXISTS "
                                        "(SELECT 1 FROM ZASSET a WHERE a.ZIMPORTSESSION = g.Z_PK)"),
            0);
}

}  // namespace
}  // namespace tremoline::kit
