// What a Luminar catalog cannot hold as the source has it, named by the run's report exactly where
// the written catalog reads back otherwise: album folders, ratings beyond five stars, and camera
// values only the source catalog records.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::string nestedLuminarCatalog(const fs::path& folder) { return tests::nestedAlbumsLuminarCatalog(folder); }

std::set<std::string> albumKeys(const CatalogHelperPtr& reader) {
  std::set<std::string> keys;
  const auto listing = catalogListing(reader, {"albums", "folders"});
  if (const auto* albums = listing.section("albums"))
    for (const auto& row : albums->rows) keys.insert(row.matchKey);
  return keys;
}

// Luminar nests albums in albums alone. Its writer keeps an album below an album or a project (the
// project becoming the album that holds it) and puts an album of any other folder at the top,
// without that folder.
TEST(LuminarAlbumPlaces, TheReportNamesTheAlbumsFoldersAndProjectsThatReadBackElsewhere) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  struct Case {
    const char* source;
    std::function<std::string(const fs::path&)> build;
    std::vector<std::string> reported;
    // Albums of the source that read back in their folders, and where the others read back.
    std::vector<std::string> kept;
    std::vector<std::string> atTheTop;
  };
  const std::vector<Case> cases{
      {"Luminar, albums in albums", nestedLuminarCatalog, {}, {"album:Trips/日本/東京", "album:Trips/日本"}, {}},
      // The project Portfolio holds the album Best; the group Trips holds France.
      {"Capture One, an album in a project and one in a group",
       [](const fs::path& at) { return tremoline::testing::writeGoldenCaptureOneCatalog(at, 1600).string(); },
       {"France", "Portfolio", "Trips"},
       {"album:Portfolio/Best"},
       {"album:France"}},
      {"Lightroom, an album in a collection set",
       [](const fs::path& at) { return testing::buildFullLightroomCatalog(at); },
       {"Japan", "Journeys"},
       {},
       {"album:Japan"}},
      // The projects Ísland 2013 (in the folder Reisen) and 東京 hold no album.
      {"Aperture, projects in and outside a folder",
       [](const fs::path& at) { return tests::writeGoldenApertureLibrary(at.string()); },
       {"Reisen", "Ísland 2013", "東京"},
       {},
       {"album:Ísland 2013", "album:東京"}},
  };
  const auto* loss = DestinationCapabilities::of(CatalogType::luminarAI())->loss(DestinationFeature::albumSets);
  ASSERT_TRUE(loss);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.source);
    const auto here = folder.path() / std::to_string(i);
    fs::create_directories(here / "source");
    const auto source = c.build(here / "source");
    LuminarCatalogCreatorOptions options("Converted", (here / "out").string());
    options.appVersion = LuminarAppVersion::luminarAI;
    const auto outcome = convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(source, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    auto reported = testing::namesReportedLost(*outcome.result, *loss);
    std::sort(reported.begin(), reported.end());
    auto expected = c.reported;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, expected);

    auto back = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
    ASSERT_TRUE(back);
    back->load(CatalogLoadingHint::standard);
    const auto keys = albumKeys(back);
    for (const auto& key : c.kept) EXPECT_TRUE(keys.count(key)) << key << " in " << ::testing::PrintToString(keys);
    for (const auto& key : c.atTheTop) EXPECT_TRUE(keys.count(key)) << key << " in " << ::testing::PrintToString(keys);
  }
}

// A version rated as no reader hands on (the readers bring a rating beyond the scale to its nearest
// stars): what a writer does with one it cannot hold.
class RatedVersion final : public testing::BlankVersion {
 public:
  RatedVersion(std::string uuid, std::string masterUuid, std::int64_t rating)
      : uuid_(std::move(uuid)),
        masterUuid_(std::move(masterUuid)),
        metadata_(std::make_shared<CaptureOneMetadata>(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, static_cast<int>(rating))) {}
  std::string uuid() const override { return uuid_; }
  std::string masterUuid() const override { return masterUuid_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }

 private:
  std::string uuid_, masterUuid_;
  std::shared_ptr<const PhotoMetadata> metadata_;
};

class RatedReader final : public testing::FakeForwardingReader {
 public:
  RatedReader(const testing::FakeCatalog& catalog, std::int64_t rating)
      : FakeForwardingReader(catalog),
        version_(std::make_shared<RatedVersion>(catalog.versions.front().uuid, catalog.masters.front().uuid, rating)) {}
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return {version_}; }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& master) override {
    if (master.uuid() != version_->masterUuid()) return std::nullopt;
    return std::vector<VersionDefinitionPtr>{version_};
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override { return id == version_->uuid() ? version_ : nullptr; }

 private:
  VersionDefinitionPtr version_;
};

// Luminar's images hold none to five stars.
TEST(LuminarRatings, ARatingAboveFiveStarsIsWrittenAsFiveAndNamed) {
  tests::TemporaryFolder folder;
  struct Case {
    std::int64_t rating;
    std::int64_t written;
    bool named;
  };
  const auto* loss = DestinationCapabilities::of(CatalogType::luminarAI())->loss(DestinationFeature::starRatings);
  ASSERT_TRUE(loss);
  for (const auto& c : {Case{7, 5, true}, Case{5, 5, false}, Case{-3, 0, true}}) {
    SCOPED_TRACE(c.rating);
    const auto here = folder.path() / std::to_string(c.rating);
    fs::create_directories(here / "files");
    const auto file = here / "files" / "IMG_0001.JPG";
    tremoline::testing::writeBytes(file, tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    testing::FakeCatalog catalog;
    catalog.type = CatalogType::captureOne();
    catalog.masters.push_back({"M1", "IMG_0001.JPG", file.string(), std::nullopt, std::nullopt, std::nullopt});
    catalog.versions.push_back({"V1", "M1", std::nullopt});
    LuminarCatalogCreatorOptions options("Converted", (here / "out").string());
    options.appVersion = LuminarAppVersion::luminarAI;
    const auto outcome = convertIntoLuminar(std::make_shared<RatedReader>(catalog, c.rating), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    auto written = tests::openCatalog(*outcome.catalogPath);
    EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT max(rating) FROM image_user_attributes"), c.written);
    written.close();
    auto named = testing::namesReportedLost(*outcome.result, *loss);
    EXPECT_EQ(named, c.named ? std::vector<std::string>{"IMG_0001.JPG"} : std::vector<std::string>{});
    // Read back, the image has the stars written, and no rating of it is beyond Luminar's.
    const auto back = tests::luminarReader(*outcome.catalogPath);
    const auto listing = catalogListing(CatalogHelperPtr(back), {"versions"});
    const auto* versions = listing.section("versions");
    ASSERT_TRUE(versions && versions->rows.size() == 1);
    const auto* rating = versions->rows.front().field("rating");
    ASSERT_TRUE(rating);
    EXPECT_EQ(listingValueText(rating->value), std::to_string(c.written));
    for (const auto& lost : back->readingLosses())
      EXPECT_EQ(lost.message.find("rating"), std::string::npos) << lost.message;
  }
}

// Luminar reads a written photo's camera values from its file. Three photos whose Luminar 4 row
// records a Canon's values: a file that holds the same, a file that holds none, and one whose lens
// and metering differ from the row's. The report names the last two with what each loses, and the
// written catalog reads back the file's values.
TEST(LuminarCameraValues, ValuesOnlyTheCatalogRecordsAreNamedWithWhatEachLoses) {
  tests::TemporaryFolder folder;
  const auto files = folder.path() / "Pictures" / "2021" / "Lisbon";
  tremoline::testing::CameraExif canon;
  canon.make = "Canon";
  canon.model = "Canon EOS R5";
  canon.lens = "RF24-105mm F4 L IS USM";
  canon.fNumber = 5.6;
  canon.shutterDivisor = 250;
  canon.focalLength = 35;
  canon.iso = 200;
  canon.dateTimeOriginal = "2021:06:22 14:05:31";
  tremoline::testing::writeBytes(files / "IMG_0001.JPG", tremoline::testing::cameraJpeg(canon));
  tremoline::testing::writeBytes(files / "IMG_0002.JPG",
                                 tremoline::testing::datedJpeg("2021:06:22 14:06:00", std::nullopt));
  tremoline::testing::writeBytes(files / "IMG_0003.JPG", tremoline::testing::cameraJpeg(canon));

  const auto catalog = (folder.path() / "Library.luminar").string();
  {
    tests::LuminarFixture source(catalog);
    const auto volume = source.addVolume("1D9B3C57-2E68-4F0A-B7C4-9A8E6D5F3B21", "/", "disk1s5");
    const auto path = source.addPath(volume, files.relative_path().string());
    const auto add = [&](const std::string& name, const std::string& lens, std::int64_t metering) {
      tests::LuminarImageRow row;
      row.guid = "IMG-" + name;
      row.fileName = name;
      row.pathId = path;
      row.width = 16;
      row.height = 12;
      row.exif = tests::LuminarFixture::filledExif();
      row.exif->camera_maker_wide_ch = "Canon";
      row.exif->camera_model_wide_ch = "Canon EOS R5";
      row.exif->lens_pretty_name_wide_ch = lens;
      row.exif->number = 5.6;
      row.exif->shutter_speed = 0.004;
      row.exif->iso_speed = 200;
      row.exif->focal_len = 35;
      row.exif->ev = 0.7;
      row.exif->metering_mode = metering;
      row.exif->date_time_int_64 = 1624370731;
      source.addImage(row);
    };
    add("IMG_0001.JPG", "RF24-105mm F4 L IS USM", 0);
    add("IMG_0002.JPG", "RF24-105mm F4 L IS USM", 0);
    add("IMG_0003.JPG", "RF50mm F1.2 L USM", 5);
    source.close();
  }
  // The first file holds no exposure compensation or white balance either: every photo loses its
  // row's (a row's white balance of 0 is the automatic one).
  const std::vector<std::string> expected{
      "IMG_0001.JPG: exposure compensation, white balance mode",
      "IMG_0002.JPG: make, camera, lens, aperture, shutter speed, ISO, focal length, exposure compensation, white "
      "balance mode",
      "IMG_0003.JPG: lens, exposure compensation, metering mode, white balance mode"};

  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarAI;
  const auto outcome = convertIntoLuminar(tests::luminarReader(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto* loss = DestinationCapabilities::of(CatalogType::luminarAI())->loss(DestinationFeature::catalogMetadata);
  ASSERT_TRUE(loss);
  auto named = testing::namesReportedLost(*outcome.result, *loss);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, expected);

  // Read back, each photo shows its file's values.
  std::map<std::string, std::string> lenses, metering;
  const auto listing = catalogListing(CatalogHelperPtr(tests::luminarReader(*outcome.catalogPath)), {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  for (const auto& row : versions->rows) {
    lenses[row.matchKey] = listingValueText(row.field("lens")->value);
    metering[row.matchKey] = listingValueText(row.field("meteringMode")->value);
  }
  const auto key = [&](const std::string& name) { return (files / name).string() + "|master"; };
  EXPECT_EQ(lenses[key("IMG_0001.JPG")], "\"RF24-105mm F4 L IS USM\"");
  EXPECT_EQ(lenses[key("IMG_0002.JPG")], "null");
  EXPECT_EQ(lenses[key("IMG_0003.JPG")], "\"RF24-105mm F4 L IS USM\"");
  EXPECT_EQ(metering[key("IMG_0003.JPG")], "null");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A Luminar image is its version: a master dated apart from its version (a time edited in
// Lightroom, the camera's own kept as the original) shows the version's time, and the run names it.
TEST(LuminarCaptureTimes, AMastersOwnTimeApartFromItsVersionsIsNamed) {
  tests::ScopedTimeZone zone("Europe/Lisbon");
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const auto catalog = folder.file("Edited.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto at = f.addFolder(root, "");
    for (const char* name : {"IMG_8", "IMG_9"}) {
      tremoline::testing::writeBytes(photos / (std::string(name) + ".jpg"),
                                     tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
      tests::LightroomImageRow row;
      row.captureTime = std::string("2019-06-22T14:05:31");
      const auto image = f.addMaster(std::string("M-") + name, at, name, row);
      // The camera's clock was an hour slow: IMG_8's time was set right in Lightroom.
      if (std::string(name) == "IMG_8")
        f.db().execute("UPDATE Adobe_images SET originalCaptureTime = ? WHERE id_local = ?",
                       {std::string("2019-06-22T13:05:31"), image});
    }
    f.close();
  }
  for (const auto version : {LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
    const auto out = folder.path() / ("out" + std::to_string(static_cast<int>(version)));
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options.appVersion = version;
    const auto outcome = convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto* loss = DestinationCapabilities::of(CatalogType::luminarNeo())->loss(DestinationFeature::captureTimes);
    ASSERT_TRUE(loss) << "the table names no loss of a master's own time";
    EXPECT_EQ(testing::namesReportedLost(*outcome.result, *loss),
              std::vector<std::string>{"IMG_8.jpg: its version's time"});
    std::map<std::string, std::string> shown;
    for (const auto& master : tests::luminarReader(*outcome.catalogPath)->masters(nullptr))
      if (master->captureDate())
        shown[master->fileName().value_or("")] = wallClockText(*master->captureDate(), std::nullopt, false);
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{"IMG_8.jpg", "2019-06-22T14:05:31"},
                                                         {"IMG_9.jpg", "2019-06-22T14:05:31"}}));
  }
}

}  // namespace
}  // namespace tremoline::kit
