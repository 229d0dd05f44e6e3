/*
 * Follows a photo's position from sidecar text to the catalogs written from it. The first tests
 * call the parser of ON1's position text and the choice between that text and the XMP coordinates
 * directly, on tables of strings. The later ones put sidecars beside real images and read them
 * back through the folder reader, and the last goes on through a written folder tree into a
 * Lightroom catalog. South, west and below sea level are negative in the values compared, whatever
 * form the text had.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Both coordinates are set or both are empty in every case, as the text gives a whole position or
// none.
struct PositionCase {
  const char* text;
  std::optional<double> latitude;   // signed
  std::optional<double> longitude;  // signed
};

// Degrees plus minutes and seconds as fractions: 24.12 / 60 = 0.402, and 51.402 / 60 = 0.8567, so
// the latitude is 48.8567. The longitude is 2 + 21.05 / 60, about 2.35083.
constexpr double kParisLatitude = 48 + (51 + 24.12 / 60) / 60;
constexpr double kParisLongitude = 2 + (21 + 3.00 / 60) / 60;

TEST(ON1PositionText, DegreesMinutesAndSecondsWithHemispheres) {
  // A text matches only with its signs, blanks and hemisphere letters in place. With a comma in
  // the seconds it still matches, and the expected value is then made of the degrees and minutes:
  // 48 + 51 / 60 = 48.85.
  const PositionCase cases[] = {
      {"48°51'24.12\" N 2°21'3.00\" E", kParisLatitude, kParisLongitude},
      {"48°51'24.12\" S 2°21'3.00\" W", -kParisLatitude, -kParisLongitude},
      // The first match inside a longer text counts.
      {"at 48°51'24.12\" N 2°21'3.00\" E, then 1°1'1.0\" S 1°1'1.0\" W", kParisLatitude, kParisLongitude},
      // Any one character separates the seconds' digits.
      {"48°51'24,12\" N 2°21'3,00\" E", 48 + 51 / 60.0, 2 + 21 / 60.0},
      // Whole seconds, other letters, missing blanks or signs: no match, nothing changes.
      {"48°51'24\" N 2°21'3\" E", std::nullopt, std::nullopt},
      {"48°51'24.12\" E 2°21'3.00\" N", std::nullopt, std::nullopt},
      {"48°51'24.12\"N 2°21'3.00\"E", std::nullopt, std::nullopt},
      {"48 51 24.12 N 2 21 3.00 E", std::nullopt, std::nullopt},
      {"48.8567, 2.3508", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new position for each text, because one that does not match leaves the old values standing
    // and would show those of the case before.
    EXIF::ExifGPS gps;
    setCoordinatesFromDegreesMinutesSeconds(gps, c.text);
    // Presence is asserted before the values are read, since dereferencing an empty optional is
    // undefined.
    ASSERT_EQ(gps.signedLatitude().has_value(), c.latitude.has_value()) << c.text;
    ASSERT_EQ(gps.signedLongitude().has_value(), c.longitude.has_value()) << c.text;
    if (c.latitude) { EXPECT_NEAR(*gps.signedLatitude(), *c.latitude, 1e-12) << c.text; }
    if (c.longitude) { EXPECT_NEAR(*gps.signedLongitude(), *c.longitude, 1e-12) << c.text; }
  }
}

TEST(ON1PositionText, ATextOfAnotherFormKeepsThePositionAlreadyThere) {
  EXIF::ExifGPS gps;
  gps.setLatitude(10.0);
  gps.setLongitude(-20.0);
  gps.altitude = 35;
  setCoordinatesFromDegreesMinutesSeconds(gps, "somewhere in Paris");
  // Exact comparison is right here: the values must be left alone, not worked out again. The
  // altitude is no part of the text and must stay as well.
  EXPECT_EQ(gps.signedLatitude(), 10.0);
  EXPECT_EQ(gps.signedLongitude(), -20.0);
  EXPECT_EQ(gps.altitude, 35);
}

TEST(SideCarPosition, ON1TextFirstElseBothXMPCoordinates) {
  // Mind the order when adding a case: the inputs give longitude before latitude, the expectations
  // latitude before longitude.
  struct Case {
    std::optional<std::string> on1, longitude, latitude;
    std::optional<double> expectedLatitude, expectedLongitude;
  };
  // The 9E and 9N beside an ON1 text are there to be ignored; a result of 9 would show that the
  // XMP pair had been used. In "48,51.402N" the first comma ends the degrees and the point belongs
  // to the minutes, giving 48.8567. An empty longitude or one with a leading blank does not read,
  // which leaves half a position and so none.
  const Case cases[] = {
      {"48°51'24.12\" N 2°21'3.00\" E", "9E", "9N", kParisLatitude, kParisLongitude},
      // ON1's text wins even when it does not read.
      {"no position", "9E", "9N", std::nullopt, std::nullopt},
      {std::nullopt, "2.35E", "48.85N", 48.85, 2.35},
      {std::nullopt, "2.35W", "48.85S", -48.85, -2.35},
      // XMP's own degrees-and-minutes form, as our folder writer writes it.
      {std::nullopt, "2,21.05E", "48,51.402N", 48 + 51.402 / 60, 2 + 21.05 / 60},
      // Its other form, with whole minutes and seconds.
      {std::nullopt, "2,21,3W", "48,51,24.12S", -kParisLatitude, -kParisLongitude},
      // A plain decimal, as some writers put it, with its sign for the hemisphere: no digit of it
      // is taken for a letter.
      {std::nullopt, "2.3508", "48.8567", 48.8567, 2.3508},
      {std::nullopt, "-58.3816", "-34.6037", -34.6037, -58.3816},
      {std::nullopt, "151", "-33", -33.0, 151.0},
      // Half a position is none.
      {std::nullopt, "2.35E", std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", "48.85N", std::nullopt, std::nullopt},
      {std::nullopt, " 2.35E", "48.85N", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SideCarValues values;
    values.gpsCoordinate = c.on1;
    values.gpsLongitude = c.longitude;
    values.gpsLatitude = c.latitude;
    const auto gps = sideCarPosition(values);
    const std::string label = c.on1.value_or("-") + " / " + c.longitude.value_or("-") + " " + c.latitude.value_or("-");
    // Checking the latitude's presence is enough, as every case expects both coordinates or
    // neither.
    ASSERT_EQ(gps.has_value(), c.expectedLatitude.has_value()) << label;
    if (!gps) continue;
    EXPECT_NEAR(*gps->signedLatitude(), *c.expectedLatitude, 1e-9) << label;
    EXPECT_NEAR(*gps->signedLongitude(), *c.expectedLongitude, 1e-9) << label;
  }
}

TEST(SideCarPosition, TheVersionOfAnON1PhotoCarriesItsPosition) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "walk.jpg", testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  // Two photos in one sidecar name the same image, so one master with two versions is expected.
  // Their positions lie in opposite hemispheres, so that one taken for the other cannot pass.
  testing::writeText(
      folder.path() / "walk.on1",
      R"({"photos":{"P1":{"name":"walk.jpg","type":2,"metadata":{"GPS":"48°51'24.12\" N 2°21'3.00\" E"}},)"
      R"("P2":{"name":"walk.jpg","type":1,"metadata":{"GPS":"1°2'3.50\" S 4°5'6.50\" W"}}}})");
  auto reader = FinderCatalogHelper::make(folder.path().string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  auto versions = reader->versions(*masters.front());
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 2u);
  for (const auto& version : *versions) {
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
    ASSERT_TRUE(metadata && metadata->exif) << version->uuid();
    // The photo's key in the sidecar becomes the version's identifier. Going by it keeps the test
    // independent of the order in which the versions come.
    if (version->uuid() == "P1") {
      ASSERT_TRUE(metadata->exif->gps.signedLatitude());
      EXPECT_NEAR(*metadata->exif->gps.signedLatitude(), kParisLatitude, 1e-12);
      EXPECT_NEAR(*metadata->exif->gps.signedLongitude(), kParisLongitude, 1e-12);
    } else {
      // A virtual copy has a position of its own.
      ASSERT_TRUE(metadata->exif->gps.signedLatitude());
      // By hand: 3.5 / 60 = 0.0583, and 2.0583 / 60 = 0.0343, so the latitude is about -1.0343;
      // the longitude is about -4.0851 in the same way.
      EXPECT_NEAR(*metadata->exif->gps.signedLatitude(), -(1 + (2 + 3.5 / 60) / 60), 1e-12);
      EXPECT_NEAR(*metadata->exif->gps.signedLongitude(), -(4 + (5 + 6.5 / 60) / 60), 1e-12);
    }
  }
}

// A place below sea level, given by a sidecar exiftool wrote and by a file's own EXIF, stays where
// it is (below sea level) through a tree written with sidecars and read again.
TEST(SideCarPosition, AnAltitudeBelowSeaLevelSurvivesATreeWrittenAndReadAgain) {
  // The second image is tagged with this program, so without it the test is skipped rather than
  // failed.
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "exiftool is not installed";
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Dead Sea";
  testing::writeBytes(source / "shore.jpg", testing::datedJpeg("2022:04:02 09:30:00", std::nullopt));
  // EXIF keeps an altitude without a sign and its side of sea level in a separate reference, where
  // 1 means below. 861/2 with reference 1 is therefore -430.5 metres, and 31,30.0N is 31.5
  // degrees.
  testing::writeText(source / "shore.xmp",
                     "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.76'>\n"
                     "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                     " <rdf:Description rdf:about=''\n  xmlns:exif='http://ns.adobe.com/exif/1.0/'>\n"
                     "  <exif:GPSAltitude>861/2</exif:GPSAltitude>\n"
                     "  <exif:GPSAltitudeRef>1</exif:GPSAltitudeRef>\n"
                     "  <exif:GPSLatitude>31,30.0N</exif:GPSLatitude>\n"
                     "  <exif:GPSLongitude>35,30.0E</exif:GPSLongitude>\n"
                     " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n");
  const fs::path tagged = source / "pier.jpg";
  testing::writeBytes(tagged, testing::datedJpeg("2022:04:02 10:00:00", std::nullopt));
  // The same place as in the sidecar, this time in the file's own tags. The # makes exiftool take
  // the 1 as the raw value and not as a text to translate.
  test::tagWithExiftool(tagged.string(), {"-GPSAltitude=430.5", "-GPSAltitudeRef#=1", "-GPSLatitude=31.5",
                                          "-GPSLatitudeRef=N", "-GPSLongitude=35.5", "-GPSLongitudeRef=E"});

  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  // Both options matter: the images have to be in the new tree for it to be read alone, and the
  // sidecars are what is examined next.
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  auto outcome = convertIntoFolders(FinderCatalogHelper::make(source.string(), {}), options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  const fs::path out = folder.path() / "dest" / "Out" / "Masters";
  for (const char* name : {"shore.xmp", "pier.xmp"}) {
    const std::string text = tests::readText(out / name);
    // The number must stay positive with the reference beside it. Both images give 861/2, also the
    // one that was tagged with 430.5.
    EXPECT_NE(text.find("exif:GPSAltitude=\"861/2\""), std::string::npos) << name << "\n" << text;
    EXPECT_NE(text.find("exif:GPSAltitudeRef=\"1\""), std::string::npos) << name << "\n" << text;
  }

  // Only the written tree is opened, so whatever is found below has been through the writer.
  auto back = FinderCatalogHelper::make(out.string(), {});
  ASSERT_TRUE(back);
  back->load(CatalogLoadingHint::standard);
  // Counts the masters checked; without it an empty tree would pass, as the loop would run no
  // assertion.
  int seen = 0;
  for (const auto& master : back->masters(nullptr)) {
    auto versions = back->versions(*master);
    ASSERT_TRUE(versions && versions->size() == 1u) << master->fileName().value_or("");
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(versions->front()->metadata().get());
    ASSERT_TRUE(metadata && metadata->exif) << master->fileName().value_or("");
    // 430.5 has an exact binary form, so equality holds here, while the latitude, built from
    // degrees and minutes, gets a tolerance.
    EXPECT_EQ(metadata->exif->gps.altitude, -430.5) << master->fileName().value_or("");
    EXPECT_NEAR(metadata->exif->gps.signedLatitude().value_or(0), 31.5, 1e-9) << master->fileName().value_or("");
    ++seen;
  }
  EXPECT_EQ(seen, 2);

  // On into Lightroom: its stored XMP keeps the reference, and the catalog reads below sea level.
  tests::TemporaryFolder store;
  // The repository lies in a folder of its own, apart from the trees being read and written, and
  // is set before the conversion starts. That folder is deleted when its object goes out of scope,
  // so it has to outlive the conversion.
  back->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  LightroomCatalogCreatorOptions lightroom("Dead Sea", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto converted = convertIntoLightroom(back, lightroom);
  ASSERT_FALSE(converted.error);
  ASSERT_TRUE(converted.catalogPath);
  // The catalog is opened again from its path, so the altitudes come from what was stored and not
  // from the reader that supplied them.
  auto catalog = CatalogHelperFactory::getCatalogHelper(*converted.catalogPath, CatalogHelperConfiguration{});
  ASSERT_TRUE(catalog && catalog->load(CatalogLoadingHint::standard));
  const auto listing = catalogListing(catalog, {"versions"});
  // One row for each of the two photos; the count also keeps the loop below from passing on an
  // empty section.
  ASSERT_EQ(listing.section("versions")->rows.size(), 2u);
  for (const auto& row : listing.section("versions")->rows) {
    ASSERT_TRUE(row.field("altitude"));
    EXPECT_EQ(listingValueText(row.field("altitude")->value), "-430.5");
  }
}

}  // namespace
}  // namespace tremoline::kit
