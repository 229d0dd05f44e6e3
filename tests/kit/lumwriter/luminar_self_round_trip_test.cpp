// A Luminar 4 catalog written into a new Luminar 4 catalog and read back: the command line refuses
// a kind into itself, so the reader and the writer are called directly. Every difference of the
// listings is listed with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::shared_ptr<LuminarCatalogHelper> luminarReader(const std::string& path) {
  auto reader = LuminarCatalogHelper::make(path, {});
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

// A Luminar 4 catalog on this machine's root volume: three images with their files, one of them
// edited (tone, white balance, colour, clarity, a crop and a Luminar-only tool), flags, labels,
// ratings and an album.
std::string buildLuminar4Source(const fs::path& folder) {
  const fs::path photos = folder / "Photos" / "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
  fs::create_directories(photos);
  for (const char* name : {"IMG_0001.JPG", "Cafe\xCC\x81.jpg", "IMG_0003.JPG"}) std::ofstream(photos / name) << name;
  const fs::path catalogFolder = folder / "Source";
  fs::create_directories(catalogFolder);
  const std::string path = (catalogFolder / "Source.luminar").string();
  tests::LuminarFixture fixture(path);
  const auto root = fixture.addVolume("VOL-ROOT", "/");
  const auto tokyo = fixture.addPath(root, photos.relative_path().string());

  // Filled EXIF rows, as Luminar leaves them once it has read the files.
  auto exif = tests::LuminarFixture::filledExif();
  exif.camera_name_wide_ch = "X-T5";
  exif.camera_model_wide_ch = "X-T5";
  exif.lens_pretty_name_wide_ch = "XF35mmF1.4 R";
  exif.number = 5.6;
  exif.shutter_speed = 0.004;
  exif.iso_speed = 400;
  exif.focal_len = 35;
  exif.date_time_int_64 = 1701542731;  // 2023-12-02 18:45:31 UTC
  tests::LuminarImageSpec first;
  first.exif = exif;
  first.guid = "IMG-1";
  first.creationDate = exif.date_time_int_64;
  first.fileName = "IMG_0001.JPG";
  first.pathId = tokyo;
  first.userAttributes->marker = 1;
  first.userAttributes->color = 1;
  first.userAttributes->rating = 4;
  const auto firstId = fixture.addImage(first);
  tests::LuminarImageSpec cafe;
  cafe.exif = exif;
  cafe.guid = "IMG-CAFE";
  cafe.creationDate = exif.date_time_int_64;
  cafe.fileName = "Cafe\xCC\x81.jpg";
  cafe.pathId = tokyo;
  cafe.importDate = 1610000000;
  cafe.importIndex = 2;
  cafe.userAttributes->rating = 2;
  cafe.userAttributes->color = 3;
  const auto cafeId = fixture.addImage(cafe);
  tests::LuminarImageSpec third;
  third.exif = exif;
  third.exif->date_time_int_64 = 1701600000;
  third.guid = "IMG-3";
  third.creationDate = third.exif->date_time_int_64;
  third.fileName = "IMG_0003.JPG";
  third.pathId = tokyo;
  third.userAttributes->marker = 2;
  fixture.addImage(third);

  const auto album = fixture.addAlbum("Tokyo", 1.0);
  fixture.addToAlbum(album, firstId);
  fixture.addToAlbum(album, cafeId);

  fixture.addState(firstId, "STATE-1-ORIGINAL", true, true);
  fixture.addState(cafeId, "STATE-CAFE-ORIGINAL", true, false);
  fixture.addState(cafeId, "STATE-CAFE-EDIT", false, true);
  fixture.close();
  tests::LuminarStateSpec edit;
  edit.whiteBalancePreset = "Custom";
  edit.develop = {{"Exposure", 0.7}, {"Contrast", 15}, {"Temperature", 12}, {"Tint", -3}};
  edit.blacksWhites = {{"Whites", 8}, {"Blacks", -6}};
  edit.extendedColor = {{"Saturation", 20}, {"Vibrance", 10}};
  edit.clarity = 25;
  edit.otherLayers = {"AIStructureEffect"};
  edit.crop = std::vector<double>{300, 200, 4800, 3200, 6000, 4000, 0.05};
  tests::writeLuminar4State(catalogFolder.string(), "STATE-CAFE-EDIT", edit);
  return path;
}

// What a Luminar 4 catalog written by us does not keep of a Luminar 4 catalog, each with its reason.
std::vector<AllowedLoss> selfLosses() {
  const char* noExif =
      "the written camera row is marked unread, so Luminar reads the values from the file, and the fixture's "
      "files hold none";
  return {
      {"library", "*", "the written catalog is a new one, with its own name and identity"},
      {"masters", "importSession", "the writer makes its own import sessions, one per import date"},
      {"imports", "", "the writer makes its own import sessions, one per import date"},
      {"volumes", "*", "the written catalog describes this machine's volume as it finds it now"},
      {"albums", "", "the writer's own collections", "album:", true},
      {"versions", "stateId", "every written state gets a fresh identifier"},
      {"versions", "unsupportedAdjustments",
       "the history is rebuilt from the neutral develop settings: a Luminar-only tool (here AI Structure) is not "
       "written again"},
      {"versions", "aperture", noExif},
      {"versions", "shutter", noExif},
      {"versions", "iso", noExif},
      {"versions", "focalLength", noExif},
      {"versions", "camera", noExif},
      {"versions", "make", noExif},
      {"versions", "lens", noExif},
  };
}

TEST(LuminarSelfRoundTrip, ALuminar4CatalogWrittenIntoLuminar4ReadsBackTheSame) {
  tests::TemporaryFolder folder;
  const auto source = buildLuminar4Source(folder.path());
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminar4;
  const auto outcome = convertIntoLuminar(luminarReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto written = luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(written);
  testing::expectSameContent(luminarReader(source), written, selfLosses());
}

}  // namespace
}  // namespace tremoline::kit
