// A Lightroom catalog whose capture times carry offsets and subseconds, with harvested APEX values,
// rotated images, keywords with export choices and synonyms, a custom-ordered collection and an
// unnamed face, converted into a folder tree with sidecars and into a new Lightroom catalog.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Tokyo is ahead of every offset of the fixture: a time read as UTC lands on the next day there.
class RecordedValues : public ::testing::Test {
 protected:
  void SetUp() override { build(); }

  // Sets up the photos and the source catalog that both tests convert. The row ids land in the
  // fixture's fields because the later inserts bind them as parameters.
  void build() {
    const fs::path photos = folder.path() / "Photos";
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
      // Both date arguments are empty, so the capture times the tests expect are the ones set on
      // the catalog rows below.
      tremoline::testing::writeBytes(photos / "2023" / name, tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    }
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto year = f.addFolder(root, "2023/");

    tests::LightroomImageRow withOffset;
    // This is 23:45 UTC on 2 December but 08:45 on 3 December in Tokyo, so a conversion to local
    // time would change the day.
    withOffset.captureTime = std::string("2023-12-02T18:45:31.27-05:00");
    // The three letter codes stand for three rotations: the sidecars must show BC as 6, CD as 3
    // and DA as 8.
    withOffset.orientation = std::string("BC");
    m1 = f.addMaster("M1", year, "IMG_1", withOffset);
    tests::LightroomImageRow floating;
    // There is no offset here, and none may be added: the same text has to come out of both
    // conversions.
    floating.captureTime = std::string("2019-06-22T14:05:31");
    floating.orientation = std::string("CD");
    m2 = f.addMaster("M2", year, "IMG_2", floating);
    tests::LightroomImageRow east;
    // In Tokyo this instant is 03:00 on 1 January 2024, so a slip would change day, month and year
    // at once.
    east.captureTime = std::string("2023-12-31T23:30:00.5+05:30");
    east.orientation = std::string("DA");
    m3 = f.addMaster("M3", year, "IMG_3", east);

    // f/5.6 at 1/250 s with flash, 50 mm; f/2.8 at 2 s without.
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, aperture, shutterSpeed, flashFired, focalLength, isoSpeedRating, "
        "hasGPS) VALUES (?, 4.970854, 7.965784, 1, 50, 200, 0), (?, 2.970854, -1, 0, 24.5, 100, 0)",
        {m1, m2});

    const auto places = f.addKeyword("K1", std::string("Places"), std::nullopt);
    const auto hidden = f.addKeyword("K2", std::string("Hideout"), places);
    // The flags are, in order, export of the keyword itself, of its parents and of its synonyms.
    // They are mixed on purpose of the check below, which expects 0, 1, 0.
    f.setKeywordExport(hidden, false, true, false);
    f.addKeywordSynonym(hidden, "Secret place");
    f.addKeywordSynonym(hidden, "Den");
    f.tagImage(m1, hidden);

    const auto best = f.addCollection("Best", "com.adobe.ag.library.collection");
    // The positions follow neither the order of insertion (M1, M3, M2) nor that of the row ids
    // (M1, M2, M3), so reading by either would give a wrong sequence.
    f.addCollectionImage(best, m1, 2);
    f.addCollectionImage(best, m3, 0);
    f.addCollectionImage(best, m2, 1);

    // A face Lightroom found that nobody was named for.
    f.addFace(m1, 0.1, 0.2, 0.3, 0.2, 0.1, 0.4, 0.3, 0.4, "AB");
    // The fixture is closed here so that the tests open a finished catalog file.
    f.close();
  }

  tests::TemporaryFolder folder;
  // The initializer calls folder.file, so this field has to stay below folder: members are
  // initialized in order of declaration.
  std::string catalogPath = folder.file("Main.lrcat");
  std::int64_t m1 = 0, m2 = 0, m3 = 0;

 private:
  // Members are constructed before SetUp runs, so the zone already applies while the catalog is
  // built, and it lasts until the test's fixture is destroyed.
  tests::ScopedTimeZone zone_{"Asia/Tokyo"};
};

// Converts the catalog into day folders with copied photos and sidecars, then reads the sidecars
// back. The path of a sidecar checks the day chosen for the folder, its content the recorded
// values.
TEST_F(RecordedValues, FolderTreeSidecarsCarryWallClockOffsetsApexValuesAndOrientation) {
  auto reader = CatalogHelperFactory::getCatalogHelper(catalogPath, {});
  ASSERT_TRUE(reader);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(reader, options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);

  // The day folders follow the recorded wall clock, not the instant in Tokyo.
  const fs::path masters = folder.path() / "dest" / "Out" / "Masters";
  // One date suffices per photo, because the three date properties of a sidecar must all hold the
  // same text.
  struct Expected {
    fs::path sidecar;
    const char* date;
    const char* orientation;
  };
  const Expected expected[] = {
      {masters / "2023" / "12" / "02" / "IMG_1.xmp", "2023-12-02T18:45:31.27-05:00", "6"},
      {masters / "2019" / "06" / "22" / "IMG_2.xmp", "2019-06-22T14:05:31", "3"},
      {masters / "2023" / "12" / "31" / "IMG_3.xmp", "2023-12-31T23:30:00.5+05:30", "8"},
  };
  for (const auto& e : expected) {
    auto xmp = XMPFile::fromFile(e.sidecar.string());
    // A missing sidecar most likely lies in another day folder, so the failure prints the whole
    // tree.
    ASSERT_TRUE(xmp) << ::testing::PrintToString(tremoline::testing::treeListing(masters));
    EXPECT_EQ(xmp->value("exif:DateTimeOriginal"), e.date) << e.sidecar;
    EXPECT_EQ(xmp->value("photoshop:DateCreated"), e.date) << e.sidecar;
    EXPECT_EQ(xmp->value("xmp:CreateDate"), e.date) << e.sidecar;
    EXPECT_EQ(xmp->value("tiff:Orientation"), e.orientation) << e.sidecar;
  }

  auto first = XMPFile::fromFile(expected[0].sidecar.string());
  ASSERT_TRUE(first);
  // An APEX aperture is twice the base-2 logarithm of the f-number: 2^(4.970854 / 2) = 5.6,
  // written as the fraction 28/5.
  EXPECT_EQ(first->value("exif:FNumber"), "28/5");
  // An APEX shutter speed is the negative base-2 logarithm of the time: 2^-7.965784 = 1/250 s.
  EXPECT_EQ(first->value("exif:ExposureTime"), "1/250");
  EXPECT_EQ(first->value("exif:FocalLength"), "50/1");
  // Fired is a field inside the Flash structure, so it is reached by a path instead of a plain
  // property name.
  EXPECT_EQ(first->valueAtPath({"exif:Flash", "@exif:Fired"}), "True");
  auto second = XMPFile::fromFile(expected[1].sidecar.string());
  ASSERT_TRUE(second);
  // 2^(2.970854 / 2) = 2.8, which is 14/5.
  EXPECT_EQ(second->value("exif:FNumber"), "14/5");
  // The stored value -1 gives 2^1 = 2 s. Times this long are expected as a decimal number, not as
  // a fraction like 1/250.
  EXPECT_EQ(second->value("exif:ExposureTime"), "2.0");
  // 24.5 mm needs a denominator of 2 to stay exact, where 50 mm gets by with 1.
  EXPECT_EQ(second->value("exif:FocalLength"), "49/2");
  EXPECT_EQ(second->valueAtPath({"exif:Flash", "@exif:Fired"}), "False");
}

// Converts the catalog into a second one and compares the new rows directly by SQL, then once more
// through the reader. Rows are found by id_global or name, since the new catalog may number its
// id_local values differently.
TEST_F(RecordedValues, ANewLightroomCatalogKeepsTheRecordedRows) {
  auto source =
      LightroomCatalogHelper::make(catalogPath, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                    CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
  // problems found.
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  core::db::Database db(*outcome.catalogPath);
  std::map<std::string, std::string> captureTimes;
  for (const auto& row : db.fetchAll("SELECT id_global, captureTime FROM Adobe_images")) {
    captureTimes[row.require<std::string>("id_global")] = row.require<std::string>("captureTime");
  }
  // The comparison is of exact text: subseconds and offsets must survive, and M2 must not gain an
  // offset.
  EXPECT_EQ(captureTimes, (std::map<std::string, std::string>{{"M1", "2023-12-02T18:45:31.27-05:00"},
                                                              {"M2", "2019-06-22T14:05:31"},
                                                              {"M3", "2023-12-31T23:30:00.5+05:30"}}));

  // The harvested values are APEX again, and the flash and the day of the recorded wall clock stay.
  const auto exif = db.fetchOne(
      "SELECT e.aperture, e.shutterSpeed, e.flashFired, e.focalLength, e.dateDay, e.dateMonth, e.dateYear "
      "FROM AgHarvestedExifMetadata e JOIN Adobe_images i ON i.id_local = e.image WHERE i.id_global = 'M1'");
  ASSERT_TRUE(exif);
  // The way back is 2 * log2(5.6) = 4.970854 and log2(250) = 7.965784. The results are compared
  // with a tolerance because they come from floating-point logarithms.
  EXPECT_NEAR(exif->require<double>("aperture"), 4.970854, 1e-4);
  EXPECT_NEAR(exif->require<double>("shutterSpeed"), 7.965784, 1e-6);
  EXPECT_EQ(exif->require<std::int64_t>("flashFired"), 1);
  EXPECT_EQ(exif->require<double>("focalLength"), 50);
  // The same instant falls on 3 December in the test's zone, so a 2 shows that the day was taken
  // from the wall clock.
  EXPECT_EQ(exif->require<std::int64_t>("dateDay"), 2);
  EXPECT_EQ(exif->require<std::int64_t>("dateMonth"), 12);
  EXPECT_EQ(exif->require<std::int64_t>("dateYear"), 2023);

  const auto keyword = db.fetchOne(
      "SELECT id_local, includeOnExport, includeParents, includeSynonyms FROM AgLibraryKeyword WHERE name = 'Hideout'");
  ASSERT_TRUE(keyword);
  EXPECT_EQ(keyword->require<std::int64_t>("includeOnExport"), 0);
  EXPECT_EQ(keyword->require<std::int64_t>("includeParents"), 1);
  EXPECT_EQ(keyword->require<std::int64_t>("includeSynonyms"), 0);
  std::vector<std::string> synonyms;
  // Sorting by id_local checks that the synonyms were written in their source order. Each also
  // needs its lower-case form in lc_name.
  for (const auto& row : db.fetchAll("SELECT name, lc_name FROM AgLibraryKeywordSynonym WHERE keyword = ? ORDER BY "
                                     "id_local",
                                     {keyword->require<std::int64_t>("id_local")})) {
    synonyms.push_back(row.require<std::string>("name") + "/" + row.require<std::string>("lc_name"));
  }
  EXPECT_EQ(synonyms, (std::vector<std::string>{"Secret place/secret place", "Den/den"}));
  const auto places = db.fetchOne("SELECT includeOnExport FROM AgLibraryKeyword WHERE name = 'Places'");
  ASSERT_TRUE(places);
  // The parent keeps its own setting: switching off export for Hideout must not spread to Places.
  EXPECT_EQ(places->require<std::int64_t>("includeOnExport"), 1);

  std::vector<std::string> members;
  for (const auto& row :
       db.fetchAll("SELECT i.id_global FROM AgLibraryCollectionImage ci JOIN AgLibraryCollection c ON c.id_local = "
                   "ci.collection JOIN Adobe_images i ON i.id_local = ci.image WHERE c.name = 'Best' ORDER BY "
                   "ci.positionInCollection")) {
    members.push_back(row.require<std::string>("id_global"));
  }
  // Positions 0, 1 and 2 were given to M3, M2 and M1.
  EXPECT_EQ(members, (std::vector<std::string>{"M3", "M2", "M1"}));

  // A name is a link from a face to a keyword in AgLibraryKeywordFace. The face must arrive
  // without such a link, neither dropped nor given a made-up name.
  const auto faces = db.fetchAll(
      "SELECT f.id_local FROM AgLibraryFace f JOIN Adobe_images i ON i.id_local = f.image WHERE i.id_global = 'M1' "
      "AND NOT EXISTS (SELECT 1 FROM AgLibraryKeywordFace k WHERE k.face = f.id_local)");
  EXPECT_EQ(faces.size(), 1u);

  // Our reader gives back what was written.
  auto readBack = LightroomCatalogHelper::make(*outcome.catalogPath,
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  ASSERT_TRUE(readBack);
  // The versions are looked up after loading, so this call has to come before version().
  readBack->load(CatalogLoadingHint::standard);
  auto m1Version = readBack->version("M1");
  ASSERT_TRUE(m1Version);
  // Five hours behind UTC is -5 * 3600 seconds.
  EXPECT_EQ(m1Version->captureDateOffset(), -18000);
  // Instant and offset together must rebuild the recorded text, including its fraction, whatever
  // the local zone is.
  EXPECT_EQ(wallClockText(*m1Version->captureDate(), m1Version->captureDateOffset(), true),
            "2023-12-02T18:45:31.27-05:00");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The day Lightroom files a photo under is the day of its wall clock, also in the last moment of a
// day before 1970, where the seconds since 1970 count down.
TEST(RecordedDays, ATimeBefore1970KeepsItsDayToItsLastFraction) {
  // East of UTC, so the wall clock's instant lies before 1970 too.
  tests::ScopedTimeZone zone("Asia/Tokyo");
  // The temporary folder is declared outside the block below, so the catalog outlives the fixture
  // that writes it.
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  tremoline::testing::writeBytes(photos / "IMG_1.jpg", tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
  const auto catalogPath = folder.file("Old.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    tests::LightroomImageRow row;
    // In Tokyo this is -32400.5 seconds from 1970. Cutting off the fraction gives -32400, which is
    // midnight on 1 January 1970; rounding down gives -32401, still 31 December.
    row.captureTime = std::string("1969-12-31T23:59:59.5");
    const auto image = f.addMaster("M1", f.addFolder(root, ""), "IMG_1", row);
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, hasGPS, dateDay, dateMonth, dateYear) "
        "VALUES (?, 0, 31, 12, 1969)",
        {image});
    // The source catalog is closed before the conversion opens it.
    f.close();
  }
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(
      LightroomCatalogHelper::make(catalogPath, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                    CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  const auto row = db.fetchOne(
      "SELECT i.captureTime, e.dateDay, e.dateMonth, e.dateYear FROM AgHarvestedExifMetadata e "
      "JOIN Adobe_images i ON i.id_local = e.image WHERE i.id_global = 'M1'");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->require<std::string>("captureTime"), "1969-12-31T23:59:59.5");
  // Rounding toward zero would give 1, 1 and 1970 in these three columns.
  EXPECT_EQ(row->require<std::int64_t>("dateDay"), 31);
  EXPECT_EQ(row->require<std::int64_t>("dateMonth"), 12);
  EXPECT_EQ(row->require<std::int64_t>("dateYear"), 1969);
}

}  // namespace
}  // namespace tremoline::kit
