// The Luminar reader on fixture catalogs: recognition, loading, masters, versions, albums, import
// sessions, volumes, and the rows a damaged catalog holds.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "core/db/database.h"
#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_photo_metadata.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_app.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/tree_cuts.h"
#include "kit/reader/catalog_kind_registry.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_golden_catalog.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

namespace fs = std::filesystem;
using namespace tremoline::kit;
using namespace tremoline::testing;

std::shared_ptr<LuminarCatalogHelper> load(const std::string& path,
                                           CatalogLoadingHint hint = CatalogLoadingHint::standard) {
  auto reader = LuminarCatalogHelper::make(path, {});
  if (!reader) return nullptr;
  reader->load(hint);
  return reader;
}

/// Every file below the folder with its bytes' digest.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files[fs::relative(entry.path(), folder).string()] =
        platform::Digest::hexOf(platform::DigestAlgorithm::sha1, bytes);
  }
  return files;
}

struct Catalog {
  TemporaryFolder folder;
  std::string path;
  std::int64_t volume = 0;
  std::int64_t folderPath = 0;
  std::unique_ptr<LuminarFixture> fixture;
  explicit Catalog(const std::string& name = "Trip.luminar", bool permissive = false)
      : path(folder.file(name)), fixture(std::make_unique<LuminarFixture>(path, 119, 4, permissive)) {
    volume = fixture->addVolume("VOL-1", "/Volumes/Photos");
    folderPath = fixture->addPath(volume, "2021/Lisbon");
  }
  LuminarImageRow image(const std::string& guid, const std::string& name = "") const {
    LuminarImageRow recipe;
    recipe.guid = guid;
    recipe.fileName = name.empty() ? guid + ".jpg" : name;
    recipe.pathId = folderPath;
    return recipe;
  }
  std::shared_ptr<LuminarCatalogHelper> open(CatalogLoadingHint hint = CatalogLoadingHint::standard) {
    fixture->close();
    return load(path, hint);
  }
};

std::vector<std::string> uuids(const auto& list) {
  std::vector<std::string> result;
  for (const auto& item : list) result.push_back(item->uuid());
  std::sort(result.begin(), result.end());
  return result;
}

TEST(LuminarReader, ChoosesTheGenerationByExactExtension) {
  TemporaryFolder folder;
  const std::vector<std::pair<std::string, std::optional<CatalogType>>> cases{
      {"Trip.luminar", CatalogType::luminar4()},
      {"Trip.luminarai", CatalogType::luminarAI()},
      {"Trip.luminarneo", CatalogType::luminarNeo()},
      {"Trip.LUMINAR", std::nullopt},
      {"Trip.lrcat", std::nullopt}};
  for (const auto& [name, kind] : cases) {
    LuminarFixture(folder.file(name)).close();
    const auto reader = LuminarCatalogHelper::make(folder.file(name), {});
    ASSERT_EQ(reader != nullptr, kind.has_value()) << name;
    if (!reader) continue;
    EXPECT_EQ(reader->getCatalogType(), *kind) << name;
    EXPECT_EQ(*reader->walDatabaseUrl(), folder.file(name) + "-wal");
    EXPECT_EQ(reader->getCatalogName(), "Trip");
  }
  fs::create_directory(folder.file("Folder.luminar"));
  EXPECT_EQ(LuminarCatalogHelper::make(folder.file("Folder.luminar"), {}), nullptr);
  EXPECT_EQ(LuminarCatalogHelper::make(folder.file("Missing.luminar"), {}), nullptr);
}

TEST(LuminarReader, RegistersEachApplicationUnderItsOwnIdentifier) {
  const std::vector<std::pair<CatalogTypeID, std::string>> apps{{CatalogTypeID::Luminar4, "com.skylum.luminar4"},
                                                                {CatalogTypeID::LuminarAI, "com.skylum.luminarAI"},
                                                                {CatalogTypeID::LuminarNeo, "com.skylum.luminarneo"}};
  for (const auto& [kind, identifier] : apps) {
    SCOPED_TRACE(identifier);
    const auto* app = CatalogKindRegistry::shared().app(kind);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), identifier);
  }
}

TEST(LuminarReader, RefusesOldOrDamagedCatalogsNamingTheFile) {
  TemporaryFolder folder;
  for (const std::optional<std::int64_t> version : {std::optional<std::int64_t>(118), std::optional<std::int64_t>()}) {
    const auto path = folder.file(version ? "Old.luminar" : "NoSettings.luminar");
    LuminarFixture(path, version).close();
    auto reader = LuminarCatalogHelper::make(path, {});
    if (version) {
      try {
        reader->load(CatalogLoadingHint::standard);
        FAIL() << "an old catalog was read";
      } catch (const LuminarError& error) {
        EXPECT_EQ(error.errorCase(), LuminarError::Case::unsupportedDatabaseVersion);
        EXPECT_EQ(error.code(), 3);
        // A sentence naming the file, not the string table's key.
        EXPECT_EQ(error.localizedDescription().find("LuminarError."), std::string::npos);
        EXPECT_NE(error.localizedDescription().find(path), std::string::npos) << error.localizedDescription();
        EXPECT_NE(error.localizedDescription().find("118"), std::string::npos);
      }
      EXPECT_EQ(reader->dbQueue(), nullptr);
    } else {
      EXPECT_TRUE(reader->load(CatalogLoadingHint::standard));
      const auto info = reader->getInfo();
      ASSERT_TRUE(info);
      EXPECT_FALSE(info->appVersion);
      EXPECT_FALSE(info->databaseVersion);
    }
  }
  const auto damaged = folder.file("Damaged.luminar");
  std::ofstream(damaged) << "this is not an SQLite database, only text in a misnamed file";
  auto reader = LuminarCatalogHelper::make(damaged, {});
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL() << "a damaged catalog was read";
  } catch (const KitError& error) {
    EXPECT_NE(error.localizedDescription().find(damaged), std::string::npos) << error.localizedDescription();
  }
}

TEST(LuminarReader, ReadsOneMasterAndOneVersionPerImageWithFlagsLabelsAndExif) {
  Catalog catalog;
  auto exif = LuminarFixture::filledExif();
  exif.camera_maker_wide_ch = "Canon";
  exif.camera_name_wide_ch = "Canon EOS R5";
  exif.number = 2.8;
  exif.ev = 0.7;
  exif.white_balance = 1;
  exif.date_time_int_64 = 1600000000;
  auto picked = catalog.image("IMG-1", "IMG_0001.CR2");
  picked.exif = exif;
  picked.userAttributes->marker = 1;
  picked.userAttributes->color = 2;
  picked.userAttributes->rating = 5;
  catalog.fixture->addImage(picked);
  auto odd = catalog.image("IMG-2");
  odd.userAttributes->marker = 3;
  odd.userAttributes->color = 6;
  catalog.fixture->addImage(odd);
  const auto reader = catalog.open();

  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(uuids(masters), (std::vector<std::string>{"IMG-1", "IMG-2"}));
  const auto master = std::dynamic_pointer_cast<LuminarMasterDefinition>(reader->master("IMG-1"));
  ASSERT_TRUE(master);
  EXPECT_EQ(*master->path, "/Volumes/Photos/2021/Lisbon/IMG_0001.CR2");
  EXPECT_TRUE(master->isTrulyRaw());
  EXPECT_EQ(master->_importUuid, "L4Import_1600000000");
  EXPECT_EQ(master->digest(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, "LuminarMasterDigestIMG-1"));

  const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-1-MV"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->masterUuid(), "IMG-1");
  EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(version->colorTag(), PhotoColorTag::yellow);
  EXPECT_EQ(version->versionName(), "IMG_0001");
  EXPECT_TRUE(version->hasRawMaster());
  ASSERT_TRUE(version->_metadata);
  EXPECT_EQ(version->_metadata->starRating(), 5);
  EXPECT_EQ(version->_metadata->favorite(), true);
  const auto& texts = *version->_metadata->exifStringData();
  const auto& numbers = *version->_metadata->exifNumberData();
  EXPECT_EQ(texts.at("Make"), "Canon EOS R5");
  // Without migrated IPTC there is no creator, never the camera.
  EXPECT_EQ(version->_metadata->creator(), std::nullopt);
  EXPECT_EQ(numbers.at("FNumber"), 2.8);
  EXPECT_EQ(numbers.at("ApertureValue"), 2.8);
  EXPECT_EQ(numbers.at("ExposureBiasValue"), 0.7);
  EXPECT_EQ(numbers.at("MeasuredEV"), 0.7);
  EXPECT_EQ(numbers.at("WhiteBalance"), 1.0);
  EXPECT_EQ(numbers.at("DateTimeOriginal"), 1600000000.0);
  const auto camera = version->_metadata->exif();
  EXPECT_EQ(camera.exposure.whiteBalance, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_EQ(camera.exposure.aperture, 2.8);
  EXPECT_EQ(camera.exposure.exposureBiasValue, 0.7);
  // The row's other measures hold 0, Luminar's "not found": no exposure time, ISO or focal length.
  EXPECT_FALSE(camera.exposure.exposureTime);
  EXPECT_FALSE(camera.exposure.ISO);
  EXPECT_FALSE(camera.photo.focalLength);
  EXPECT_FALSE(camera.photo.focalLengthIn35mmFilm);

  const auto other = reader->version("IMG-2-MV");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->flagStatus(), PhotoStatusFlag::none);
  EXPECT_EQ(other->colorTag(), PhotoColorTag::clear);
  EXPECT_EQ(reader->versionIds(), (std::set<std::string>{"IMG-1-MV", "IMG-2-MV"}));
}

// Luminar rates 0 to 5 stars; a rating beyond that scale in an edited catalog goes on as the
// nearest the scale holds (5 stars, or none), and the report names the version and what it held,
// whether Luminar has filled the image's camera row or not yet.
TEST(LuminarReader, RatingsBeyondTheScaleAreBroughtOntoItAndReported) {
  enum class Camera { none, filled, unfilled };
  struct Case {
    const char* guid;
    std::int64_t stored;
    std::optional<int> read;
    Camera camera;
  };
  const Case cases[] = {{"IMG-SEVEN", 7, 5, Camera::filled},  {"IMG-MINUS", -3, 0, Camera::none},
                        {"IMG-NINE", 9, 5, Camera::unfilled}, {"IMG-MINUS-ONE", -1, 0, Camera::unfilled},
                        {"IMG-FIVE", 5, 5, Camera::none},     {"IMG-ZERO", 0, 0, Camera::none}};
  Catalog catalog;
  for (const auto& c : cases) {
    auto recipe = catalog.image(c.guid);
    recipe.userAttributes->rating = c.stored;
    if (c.camera == Camera::filled) recipe.exif = LuminarFixture::filledExif();
    if (c.camera == Camera::unfilled) recipe.exif = LuminarExifMetadata{};
    catalog.fixture->addImage(recipe);
  }
  const auto reader = catalog.open();
  for (const auto& c : cases) {
    const auto version = reader->version(std::string(c.guid) + "-MV");
    ASSERT_TRUE(version && version->metadata()) << c.guid;
    EXPECT_EQ(version->metadata()->starRating(), c.read) << c.guid;
  }
  std::set<std::pair<std::string, std::string>> reported;
  for (const auto& loss : reader->readingLosses()) {
    if (loss.kind != HasReadingLosses::Loss::Kind::valueLost) continue;
    EXPECT_EQ(loss.object, CatalogObjectProxy::Case::version);
    reported.emplace(loss.objectId, loss.message);
  }
  EXPECT_EQ(reported, (std::set<std::pair<std::string, std::string>>{
                          {"IMG-SEVEN.jpg: rating 7", "Luminar ratings beyond 0 to 5 stars, held as 5 stars"},
                          {"IMG-MINUS.jpg: rating -3", "Luminar ratings beyond 0 to 5 stars, held as no stars"},
                          {"IMG-NINE.jpg: rating 9", "Luminar ratings beyond 0 to 5 stars, held as 5 stars"},
                          {"IMG-MINUS-ONE.jpg: rating -1", "Luminar ratings beyond 0 to 5 stars, held as no stars"}}));
}

// A flag or colour code a later Luminar may add reads as none; the report names each version
// with the code it held, and the known codes beside them say nothing.
TEST(LuminarReader, FlagsAndLabelsOfUnknownCodesAreNamed) {
  struct Case {
    const char* guid;
    std::int64_t marker;
    std::int64_t color;
    PhotoStatusFlag flag;
    PhotoColorTag label;
  };
  const Case cases[] = {{"IMG-PICK-PURPLE", 1, 5, PhotoStatusFlag::picked, PhotoColorTag::purple},
                        {"IMG-REJECT", 2, 0, PhotoStatusFlag::rejected, PhotoColorTag::clear},
                        {"IMG-FLAG-3", 3, 2, PhotoStatusFlag::none, PhotoColorTag::yellow},
                        {"IMG-COLOUR-7", 0, 7, PhotoStatusFlag::none, PhotoColorTag::clear},
                        {"IMG-BOTH", -1, 6, PhotoStatusFlag::none, PhotoColorTag::clear}};
  Catalog catalog;
  for (const auto& c : cases) {
    auto recipe = catalog.image(c.guid);
    recipe.userAttributes->marker = c.marker;
    recipe.userAttributes->color = c.color;
    catalog.fixture->addImage(recipe);
  }
  const auto reader = catalog.open();
  for (const auto& c : cases) {
    const auto version = reader->version(std::string(c.guid) + "-MV");
    ASSERT_TRUE(version) << c.guid;
    EXPECT_EQ(version->flagStatus(), c.flag) << c.guid;
    EXPECT_EQ(version->colorTag(), c.label) << c.guid;
  }
  std::set<std::pair<std::string, std::string>> reported;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::valueLost) reported.emplace(loss.objectId, loss.message);
  EXPECT_EQ(reported,
            (std::set<std::pair<std::string, std::string>>{
                {"IMG-FLAG-3.jpg: flag code 3", "Luminar flags of unknown codes, held as no flag"},
                {"IMG-COLOUR-7.jpg: colour code 7", "Luminar colour labels of unknown codes, held as no label"},
                {"IMG-BOTH.jpg: flag code -1", "Luminar flags of unknown codes, held as no flag"},
                {"IMG-BOTH.jpg: colour code 6", "Luminar colour labels of unknown codes, held as no label"}}));
}

// Seconds beyond what a date holds (some 292 years either side of 1970: milliseconds or a damaged
// row) give no capture or import date, nor a day of the timeline, not one the overflowing clock
// makes up.
TEST(LuminarReader, SecondsBeyondAnyDateGiveNoDate) {
  for (const std::int64_t seconds :
       {std::int64_t{100'000'000'000}, std::int64_t{-100'000'000'000}, std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(seconds);
    Catalog catalog;
    auto recipe = catalog.image("IMG-WILD");
    recipe.creationDate = seconds;
    recipe.exif = LuminarFixture::filledExif();
    recipe.exif->date_time_int_64 = seconds;
    recipe.importDate = seconds;
    catalog.fixture->addImage(recipe);
    const auto reader = catalog.open();
    const auto master = reader->master("IMG-WILD");
    ASSERT_TRUE(master);
    EXPECT_FALSE(master->captureDate());
    const auto version = reader->version("IMG-WILD-MV");
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->captureDate());
    for (const auto& session : reader->importSessions()) EXPECT_FALSE(session->importDate());
    EXPECT_TRUE(reader->getPhotoDates().empty()) << "the photo falls on no day of the timeline";
  }
}

// Luminar counts a capture time's wall clock from 1970 as if it were UTC: in a zone other than
// UTC, and on the nights it changes its clocks, the photo reads as taken at that wall clock, in its
// version, its master and the camera values a sidecar is written from; so does the time of an
// image Luminar has no camera row for.
TEST(LuminarReader, CaptureTimesKeepTheirWallClockInThisMachinesZone) {
  tests::ScopedTimeZone zone("Europe/Berlin");
  struct Case {
    const char* guid;
    std::int64_t digits;
    const char* wallClock;
    bool camera;
  };
  const Case cases[] = {
      {"IMG-SUMMER", 1625140800, "2021-07-01T12:00:00", true},
      {"IMG-AUTUMN", 1635643800, "2021-10-31T01:30:00", true},
      {"IMG-SPRING", 1616895000, "2021-03-28T01:30:00", true},
      {"IMG-NO-CAMERA", 1635643800, "2021-10-31T01:30:00", false},
  };
  Catalog catalog;
  for (const auto& c : cases) {
    auto recipe = catalog.image(c.guid);
    recipe.creationDate = c.digits;
    if (c.camera) {
      recipe.exif = LuminarFixture::filledExif();
      recipe.exif->date_time_int_64 = c.digits;
    }
    catalog.fixture->addImage(recipe);
  }
  const auto reader = catalog.open();
  for (const auto& c : cases) {
    const auto version = reader->version(std::string(c.guid) + "-MV");
    ASSERT_TRUE(version && version->captureDate()) << c.guid;
    EXPECT_EQ(wallClockText(*version->captureDate(), std::nullopt, false), c.wallClock) << c.guid;
    const auto master = reader->master(c.guid);
    ASSERT_TRUE(master && master->captureDate()) << c.guid;
    EXPECT_EQ(wallClockText(*master->captureDate(), std::nullopt, false), c.wallClock) << c.guid;
    if (!c.camera) continue;
    const auto luminar = std::dynamic_pointer_cast<LuminarVersionDefinition>(version);
    ASSERT_TRUE(luminar && luminar->_metadata) << c.guid;
    const auto camera = luminar->_metadata->exif();
    ASSERT_TRUE(camera.captureDate()) << c.guid;
    EXPECT_EQ(wallClockText(*camera.captureDate(), std::nullopt, false), c.wallClock) << c.guid;
  }
}

TEST(LuminarReader, AnImageWithoutUserAttributesIsNotInTheTrash) {
  Catalog catalog;
  auto bare = catalog.image("IMG-BARE");
  bare.userAttributes.reset();
  catalog.fixture->addImage(bare);
  auto trashed = catalog.image("IMG-TRASHED");
  trashed.userAttributes->trash_bool = 1;
  catalog.fixture->addImage(trashed);
  const auto reader = catalog.open();
  EXPECT_EQ(reader->masterIds(), (std::set<std::string>{"IMG-BARE"}));
  EXPECT_EQ(uuids(reader->masters(nullptr)), (std::vector<std::string>{"IMG-BARE"}));
  EXPECT_EQ(reader->getInfo()->photoCount->versionCount, 1);
  const auto version = reader->version("IMG-BARE-MV");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::none);
}

TEST(LuminarReader, AnImageWithoutExifRowKeepsItsMarksAndItsFileDecidesRaw) {
  for (const std::string name : {"Trip.luminar", "Trip.luminarai", "Trip.luminarneo"}) {
    SCOPED_TRACE(name);
    Catalog catalog(name);
    auto jpeg = catalog.image("IMG-JPEG", "IMG_0001.JPG");
    jpeg.userAttributes->rating = 4;
    jpeg.userAttributes->marker = 1;
    catalog.fixture->addImage(jpeg);
    auto raw = catalog.image("IMG-RAW", "IMG_0002.CR2");
    raw.userAttributes->rating = 2;
    catalog.fixture->addImage(raw);
    const auto reader = catalog.open();
    ASSERT_TRUE(reader);
    const auto master = std::dynamic_pointer_cast<LuminarMasterDefinition>(reader->master("IMG-JPEG"));
    ASSERT_TRUE(master);
    EXPECT_FALSE(master->isTrulyRaw());
    const auto rawMaster = std::dynamic_pointer_cast<LuminarMasterDefinition>(reader->master("IMG-RAW"));
    ASSERT_TRUE(rawMaster);
    EXPECT_TRUE(rawMaster->isTrulyRaw());

    const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-JPEG-MV"));
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->hasRawMaster());
    EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::picked);
    ASSERT_TRUE(version->metadata());
    EXPECT_EQ(version->metadata()->starRating(), 4);
    EXPECT_EQ(version->metadata()->favorite(), true);
    const auto rawVersion = reader->version("IMG-RAW-MV");
    ASSERT_TRUE(rawVersion);
    EXPECT_TRUE(rawVersion->hasRawMaster());
    ASSERT_TRUE(rawVersion->metadata());
    EXPECT_EQ(rawVersion->metadata()->starRating(), 2);
  }
}

TEST(LuminarReader, ABadRowCostsThatRowOnly) {
  Catalog catalog("Damaged.luminar", true);
  auto& db = catalog.fixture->db();
  // A volume whose info is NULL, a folder on it, and a folder whose path is NULL.
  db.execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (7, 'VOL-NULL', NULL)");
  db.execute("INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (8, 1, NULL)");
  catalog.fixture->addImage(catalog.image("IMG-GOOD"));
  const auto broken = catalog.fixture->addImage(catalog.image("IMG-NOWIDTH"));
  db.execute("UPDATE images SET width = NULL WHERE _id_int_64 = ?", {broken});
  const auto badFlags = catalog.fixture->addImage(catalog.image("IMG-BADFLAGS"));
  db.execute("UPDATE image_user_attributes SET rating = NULL WHERE _out_id_int_64 = ?", {badFlags});
  const auto badExif = catalog.fixture->addImage(catalog.image("IMG-BADEXIF"));
  db.execute("INSERT INTO image_exiv_attributes (_id_int_64, _out_id_int_64, iso_speed) VALUES (90, ?, NULL)",
             {badExif});
  const auto reader = catalog.open();

  // The good folder still locates its images; each bad row is skipped alone, with an issue.
  EXPECT_EQ(uuids(reader->masters(nullptr)), (std::vector<std::string>{"IMG-BADFLAGS", "IMG-GOOD"}));
  EXPECT_EQ(uuids(reader->versions(nullptr)), (std::vector<std::string>{"IMG-GOOD-MV"}));
  std::set<std::string> reported;
  for (const auto& issue : reader->readingIssues()) reported.insert(issue.objectId);
  EXPECT_TRUE(reported.count("IMG-NOWIDTH"));
  EXPECT_TRUE(reported.count("IMG-BADEXIF"));
  EXPECT_TRUE(reported.count("IMG-BADFLAGS-MV"));
  EXPECT_TRUE(
      reported.count("volumes _id_int_64=7: The row of the Luminar table 'volumes' holds NULL in 'info_wide_ch'"));
  EXPECT_TRUE(reported.count("paths _id_int_64=8: The row of the Luminar table 'paths' holds NULL in 'path_wide_ch'"));
}

// An image Luminar links to a second folder row that is gone is still read through its good link:
// no "missing file" is reported for a photo that arrives with its file.
TEST(LuminarReader, AnImageReadThroughOneFolderLinkIsNotReportedMissing) {
  Catalog catalog("Linked.luminar", true);
  const auto image = catalog.fixture->addImage(catalog.image("IMG-TWICE"));
  catalog.fixture->db().execute("INSERT INTO paths_images (_key_id_int_64, _val_id_int_64) VALUES (999, ?)", {image});
  const auto reader = catalog.open();
  ASSERT_EQ(uuids(reader->masters(nullptr)), (std::vector<std::string>{"IMG-TWICE"}));
  const auto master = std::dynamic_pointer_cast<LuminarMasterDefinition>(reader->master("IMG-TWICE"));
  ASSERT_TRUE(master && master->_masterPath);
  for (const auto& loss : reader->readingLosses())
    EXPECT_NE(loss.kind, HasReadingLosses::Loss::Kind::missingFile) << loss.objectId << ": " << loss.message;
}

TEST(LuminarReader, AlbumsFollowOneRuleAndListLiveVersions) {
  Catalog catalog;
  const auto live = catalog.fixture->addImage(catalog.image("IMG-LIVE"));
  auto trashedSpec = catalog.image("IMG-TRASHED");
  trashedSpec.userAttributes->trash_bool = 1;
  const auto trashed = catalog.fixture->addImage(trashedSpec);
  auto deletedSpec = catalog.image("IMG-DELETED");
  deletedSpec.markedToDelete = 1;
  const auto deleted = catalog.fixture->addImage(deletedSpec);
  const auto album = catalog.fixture->addAlbum("Trip", 0.5);
  for (const auto image : {live, live, trashed, deleted, std::int64_t(999)}) catalog.fixture->addToAlbum(album, image);
  catalog.fixture->addAlbum(std::nullopt, 3);
  catalog.fixture->addAlbum("Zero", 0);
  catalog.fixture->addAlbum("Negative", -1);
  catalog.fixture->addAlbum("NoOrder", std::nullopt);
  const auto gone = catalog.fixture->addAlbum("Gone", 2, 1);
  const auto reader = catalog.open();

  EXPECT_EQ(reader->albumIds(), (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(reader->getInfo()->albumCount, 2);
  const auto albums = reader->albums();
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[0]->name(), "Trip");
  EXPECT_EQ(albums[0]->versionsUuids(), (std::set<std::string>{"IMG-LIVE-MV"}));
  EXPECT_EQ(albums[1]->name(), "Untitled Album");
  EXPECT_EQ(albums[0]->description(), "L4AlbumDefinition: name=Trip image_count=1");
  EXPECT_EQ(reader->album(std::to_string(gone)), nullptr);
  EXPECT_EQ(reader->isRootAlbum(std::to_string(gone)), std::nullopt);
  EXPECT_EQ(reader->album("abc"), nullptr);
  EXPECT_EQ(reader->album(""), nullptr);
  ASSERT_TRUE(reader->album("+1"));
  EXPECT_EQ(reader->album("+1")->uuid(), "1");
  EXPECT_EQ(reader->isRootAlbum("1"), true);
}

// Luminar lists each album below the root filter and below every album above it; the reader gives
// the nearest as its parent, offers the holders as folders, and lists albums in Luminar's order.
TEST(LuminarReader, AlbumsKeepTheirFoldersAndOrder) {
  Catalog catalog;
  auto& f = *catalog.fixture;
  const auto root = f.addAlbum(std::nullopt, 0);
  const auto trips = f.addAlbum("Trips", 3);
  const auto japan = f.addAlbum("日本", 5);
  const auto tokyo = f.addAlbum("東京", 4);
  const auto lisbon = f.addAlbum("Lisbon", 1);
  const auto gone = f.addAlbum("Gone", 6, 1);
  const auto orphan = f.addAlbum("Orphan", 2);
  const auto loopA = f.addAlbum("LoopA", 7);
  const auto loopB = f.addAlbum("LoopB", 8);
  for (const auto album : {trips, japan, tokyo, lisbon, gone, orphan, loopA, loopB}) f.nestAlbum(root, album);
  for (const auto& [holder, album] : std::vector<std::pair<std::int64_t, std::int64_t>>{{trips, japan},
                                                                                        {trips, tokyo},
                                                                                        {japan, tokyo},
                                                                                        {trips, lisbon},
                                                                                        {gone, orphan},
                                                                                        {loopA, loopB},
                                                                                        {loopB, loopA},
                                                                                        {tokyo, tokyo}})
    f.nestAlbum(holder, album);
  f.addToAlbum(tokyo, f.addImage(catalog.image("IMG-TOKYO")));
  const auto reader = catalog.open();

  const auto id = [](std::int64_t value) { return std::to_string(value); };
  const std::map<std::string, std::optional<std::string>> expected{
      {"Trips", std::nullopt},  {"日本", id(trips)},     {"東京", id(japan)}, {"Lisbon", id(trips)},
      {"Orphan", std::nullopt}, {"LoopA", std::nullopt}, {"LoopB", id(loopA)}};
  std::vector<std::string> order;
  for (const auto& album : reader->albums()) {
    order.push_back(album->name());
    ASSERT_TRUE(expected.count(album->name())) << album->name();
    EXPECT_EQ(album->parentUuid(), expected.at(album->name())) << album->name();
    EXPECT_EQ(reader->isRootAlbum(album->uuid()), !album->parentUuid().has_value()) << album->name();
    EXPECT_EQ(reader->album(album->uuid())->parentUuid(), album->parentUuid()) << album->name();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Lisbon", "Orphan", "Trips", "東京", "日本", "LoopA", "LoopB"}));
  // The album a loop of albums lost its place from is named, once however often the albums are read.
  reader->albums();
  std::vector<std::string> moved;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::album) moved.push_back(loss.objectId + ": " + loss.message);
  EXPECT_EQ(moved,
            (std::vector<std::string>{"LoopA: The album 'LoopA' of the Luminar catalog '" + reader->getCatalogName() +
                                      "' is placed at the top of the albums: the albums that held it hold "
                                      "each other"}));
  EXPECT_EQ(reader->album(id(lisbon))->orderNumber(), 1);
  EXPECT_EQ(reader->album(id(japan))->orderNumber(), 5);
  EXPECT_EQ(reader->album(id(tokyo))->versionsUuids(), (std::set<std::string>{"IMG-TOKYO-MV"}));

  EXPECT_EQ(reader->folderIds(), (std::vector<std::string>{id(trips), id(japan), id(loopA)}));
  ASSERT_TRUE(reader->folder(id(japan)));
  EXPECT_EQ(reader->folder(id(japan))->name(), "日本");
  EXPECT_EQ(reader->folder(id(japan))->parentUuid(), id(trips));
  EXPECT_EQ(reader->isRootFolder(id(trips)), true);
  EXPECT_EQ(reader->isRootFolder(id(japan)), false);
  EXPECT_EQ(reader->folder(id(lisbon)), nullptr);
  EXPECT_EQ(reader->isRootFolder(id(lisbon)), std::nullopt);
}

// A damaged or machine-made catalog may nest albums thousands deep, which the writers' walks of the
// tree from the top pay for at every level: a chain deeper than any filed by hand is cut into trees,
// and each album placed at the top is named.
TEST(LuminarReader, AlbumsNestedThousandsDeepAreCutIntoTreesAndNamed) {
  Catalog catalog;
  auto& f = *catalog.fixture;
  const auto root = f.addAlbum(std::nullopt, 0);
  constexpr int kDepth = 600;
  f.db().execute("BEGIN");
  std::optional<std::int64_t> above;
  for (int level = 1; level <= kDepth; ++level) {
    const auto album = f.addAlbum("Level " + std::to_string(level), level);
    f.nestAlbum(root, album);
    if (above) f.nestAlbum(*above, album);
    above = album;
  }
  f.db().execute("COMMIT");
  const auto reader = catalog.open();
  std::map<std::string, std::optional<std::string>> parents;
  std::map<std::string, std::string> names;
  for (const auto& album : reader->albums()) {
    parents[album->uuid()] = album->parentUuid();
    names[album->uuid()] = album->name();
  }
  ASSERT_EQ(parents.size(), std::size_t(kDepth));
  std::set<std::string> atTop;
  for (const auto& [id, parent] : parents) {
    std::size_t levels = 1;
    for (auto up = parent; up; up = parents.at(*up)) ++levels;
    EXPECT_LE(levels, kDeepestFiledTree) << names[id];
    if (!parent) atTop.insert(names[id]);
  }
  EXPECT_EQ(atTop, (std::set<std::string>{"Level 1", "Level 257", "Level 513"}));
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::album) named.push_back(loss.objectId + ": " + loss.message);
  const auto cut = [&](const std::string& name) {
    return name + ": The album '" + name + "' of the Luminar catalog '" + reader->getCatalogName() +
           "' is placed at the top of the albums: its albums are nested too deep";
  };
  EXPECT_EQ(named, (std::vector<std::string>{cut("Level 257"), cut("Level 513")}));
}

// Conversions ask for albums and folders one id at a time: a catalog of many albums must not read
// the containment table whole for each of them.
TEST(LuminarReader, AlbumLookUpsReadTheContainmentOnce) {
  Catalog catalog;
  auto& f = *catalog.fixture;
  const auto root = f.addAlbum(std::nullopt, 0);
  const auto holder = f.addAlbum("Holidays", 1);
  f.nestAlbum(root, holder);
  std::vector<std::int64_t> albums;
  for (int i = 0; i < 40; ++i) {
    albums.push_back(f.addAlbum("Album " + std::to_string(i), 2 + i));
    f.nestAlbum(root, albums.back());
    f.nestAlbum(holder, albums.back());
  }
  const auto reader = catalog.open();

  int containmentReads = 0;
  const auto traced = [](unsigned, void* context, void*, void* text) {
    if (std::string_view(static_cast<const char*>(text)).find("filter_system") != std::string_view::npos)
      ++*static_cast<int*>(context);
    return 0;
  };
  reader->dbQueue()->withEachIdleConnection(
      [&](core::db::Database& db) { sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, traced, &containmentReads); });
  const auto id = [](std::int64_t value) { return std::to_string(value); };
  for (const auto album : albums) {
    const auto found = reader->album(id(album));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->parentUuid(), id(holder));
    EXPECT_EQ(reader->isRootAlbum(id(album)), false);
    EXPECT_EQ(reader->folder(id(album)), nullptr);
  }
  ASSERT_TRUE(reader->folder(id(holder)));
  EXPECT_EQ(reader->isRootFolder(id(holder)), true);
  EXPECT_EQ(reader->folder("+" + id(holder)), nullptr);
  EXPECT_EQ(reader->folderIds(), (std::vector<std::string>{id(holder)}));
  reader->dbQueue()->withEachIdleConnection(
      [](core::db::Database& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); });
  // Loading may have read it already.
  EXPECT_LE(containmentReads, 1);

  // An album made after the places were kept still finds its folder and its rank.
  Catalog copied;
  const auto first = copied.fixture->addAlbum("First", 1);
  const auto later = copied.open(CatalogLoadingHint::forceCopy);
  ASSERT_TRUE(later->album(id(first)));
  EXPECT_TRUE(later->folderIds().empty());
  later->dbQueue()->write([&](core::db::Database& db) {
    db.execute(
        "INSERT INTO filters (_id_int_64, marked_to_delete_bool, name_wide_ch, library_order) VALUES (?, 0, "
        "'Second', 0.5)",
        {first + 1});
    db.execute("INSERT INTO filter_system (ancestor_int_64, descendant_int_64) VALUES (?, ?)", {first, first + 1});
  });
  const auto second = later->album(id(first + 1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->parentUuid(), id(first));
  EXPECT_EQ(second->orderNumber(), 1);
  EXPECT_EQ(later->album(id(first))->orderNumber(), 2);
  EXPECT_EQ(later->folderIds(), (std::vector<std::string>{id(first)}));
}

TEST(LuminarReader, SummaryDatesAndSessions) {
  Catalog catalog;
  auto edited = catalog.image("IMG-EDITED");
  edited.userAttributes->edit_date_int_64 = 1700000000;
  // An attributes row whose own id differs from its image's.
  edited.userAttributes->_id_int_64 = 50;
  auto deleted = catalog.image("IMG-DELETED");
  deleted.markedToDelete = 1;
  deleted.importDate = 1400000000;
  catalog.fixture->db().execute("INSERT INTO image_user_attributes (_id_int_64, _out_id_int_64) VALUES (1, 999)");
  catalog.fixture->addImage(edited);
  catalog.fixture->addImage(deleted);
  auto later = catalog.image("IMG-LATER");
  later.importDate = 1600003600;
  later.importIndex = 2;
  catalog.fixture->addImage(later);
  const auto reader = catalog.open();

  const auto info = reader->getInfo();
  ASSERT_TRUE(info && info->lastEditDate);
  EXPECT_EQ(*info->lastEditDate, Date(std::chrono::seconds(1700000000)));
  EXPECT_EQ(info->databaseVersion, "119");
  EXPECT_EQ(info->appVersion, SemanticVersion(4));
  // Sessions of deleted images are gone.
  EXPECT_EQ(reader->importSessionsIds(), (std::set<std::string>{"L4Import_1600000000", "L4Import_1600003600"}));
  EXPECT_EQ(reader->importSessions().size(), 2u);
  EXPECT_EQ(reader->importSessionForMasterId("IMG-EDITED"), nullptr);
  reader->masters(nullptr);
  const auto session = reader->importSessionForMasterId("IMG-EDITED");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->uuid(), "L4Import_1600000000");
  EXPECT_EQ(uuids(reader->masters(*session)), (std::vector<std::string>{"IMG-EDITED"}));
  const auto timeline = reader->getPhotoDates();
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline[0].count, 2);
  EXPECT_EQ(timeline[0].date, Date(std::chrono::seconds(1598918400)));  // 2020-09-01 00:00 UTC
  const auto signature = reader->signature();
  ASSERT_TRUE(signature);
}

TEST(LuminarReader, EditStatesThatCannotBeReadGiveUneditedVersions) {
  Catalog catalog;
  const auto original = catalog.fixture->addImage(catalog.image("IMG-ORIGINAL"));
  catalog.fixture->addState(original, "STATE-ORIGINAL", true, true);
  const auto escaping = catalog.fixture->addImage(catalog.image("IMG-ESCAPE"));
  catalog.fixture->addState(escaping, "../../etc/passwd", false, true);
  const auto missing = catalog.fixture->addImage(catalog.image("IMG-MISSING"));
  catalog.fixture->addState(missing, "STATE-MISSING", false, true);
  const auto reader = catalog.open();

  for (const auto& id : {"IMG-ORIGINAL-MV", "IMG-ESCAPE-MV", "IMG-MISSING-MV"}) {
    const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version(id));
    ASSERT_TRUE(version) << id;
    ASSERT_TRUE(version->_adjustments);
    EXPECT_EQ(version->_adjustments->stateId, LuminarImageAdjustmentStack::NO_STATE_ID);
    EXPECT_FALSE(version->_adjustments->cropAdjustment());
    EXPECT_EQ(version->pixelWidth(), 6000);
  }
  EXPECT_EQ(
      std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-ORIGINAL-MV"))->_adjustments->origin(),
      DataOrigin::originalOK);
  std::set<std::string> reported;
  for (const auto& issue : reader->readingIssues()) {
    if (issue.kind == LuminarReadingIssue::Kind::unreadableState) reported.insert(issue.objectId);
  }
  EXPECT_EQ(reported, (std::set<std::string>{"IMG-ESCAPE-MV", "IMG-MISSING-MV"}));
}

// A state "file" that is a pipe or a folder is no state: reading does not wait on it.
TEST(LuminarReader, AStateThatIsNoFileIsNotWaitedFor) {
  Catalog catalog;
  const auto piped = catalog.fixture->addImage(catalog.image("IMG-PIPE"));
  catalog.fixture->addState(piped, "STATE-PIPE", false, true);
  const auto folder = catalog.fixture->addImage(catalog.image("IMG-FOLDER"));
  catalog.fixture->addState(folder, "STATE-FOLDER", false, true);
  const auto history = catalog.folder.path() / "History";
  fs::create_directories(history / "STATE-FOLDER.state");
  ASSERT_EQ(::mkfifo((history / "STATE-PIPE.state").c_str(), 0600), 0);
  const auto reader = catalog.open();
  std::set<std::string> reported;
  for (const auto& version : reader->versions(nullptr)) {
    const auto* luminar = dynamic_cast<const LuminarVersionDefinition*>(version.get());
    ASSERT_TRUE(luminar && luminar->_adjustments);
    EXPECT_EQ(luminar->_adjustments->origin(), DataOrigin::originalPartial) << luminar->_uuid;
  }
  for (const auto& issue : reader->readingIssues()) {
    if (issue.kind == LuminarReadingIssue::Kind::unreadableState) reported.insert(issue.objectId);
  }
  EXPECT_EQ(reported, (std::set<std::string>{"IMG-FOLDER-MV", "IMG-PIPE-MV"}));
}

TEST(LuminarReader, MigrationDatabaseNamesVersionsAndFallsBackToTheFileStem) {
  Catalog catalog;
  catalog.fixture->addImage(catalog.image("IMG-RECORDED", "DSC_1.JPG"));
  catalog.fixture->addImage(catalog.image("IMG-NONAME", "DSC_2.JPG"));
  catalog.fixture->addImage(catalog.image("IMG-UNRECORDED", "DSC_3.JPG"));
  LuminarMigratedImage recorded{
      1,
      false,
      "M-1",
      "IMG-RECORDED",
      "source.jpg",
      "Black and white",
      R"({"content":{"description":"Tram"},"image":{},"status":{},"contact":{},"copyright":{},"extended":{}})"};
  LuminarMigratedImage noName{2, false, "M-2", "IMG-NONAME", "other.jpg", std::nullopt, std::nullopt};
  LuminarFixture::writeMigrationDatabase(catalog.folder.path().string(), {recorded, noName});
  const auto reader = catalog.open();
  const auto named = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-RECORDED-MV"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->versionName(), "Black and white");
  EXPECT_EQ(named->originalFileName, "source.jpg");
  EXPECT_EQ(reader->version("IMG-NONAME-MV")->versionName(), std::nullopt);
  EXPECT_EQ(reader->version("IMG-UNRECORDED-MV")->versionName(), "DSC_3");
}

// The migration record holds the whole IPTC record the writer had: its event and the people shown
// come back with the rest.
TEST(LuminarReader, MigratedIptcKeepsItsEventAndPeopleShown) {
  Catalog catalog;
  catalog.fixture->addImage(catalog.image("IMG-EVENT", "DSC_1.JPG"));
  LuminarMigratedImage recorded{
      1,
      false,
      "M-1",
      "IMG-EVENT",
      "source.jpg",
      std::nullopt,
      R"({"content":{"description":"Tram"},"image":{},"status":{},"contact":{"jobTitle":"Photographer"},)"
      R"("copyright":{},"extended":{"event":"Summer trip","peopleShown":["Anna"]}})"};
  LuminarFixture::writeMigrationDatabase(catalog.folder.path().string(), {recorded});
  const auto reader = catalog.open();
  const auto version = reader->version("IMG-EVENT-MV");
  ASSERT_TRUE(version);
  const auto metadata = std::dynamic_pointer_cast<const LuminarCatalogPhotoMetadata>(version->metadata());
  ASSERT_TRUE(metadata);
  const auto iptc = metadata->iptc({}, {});
  EXPECT_EQ(iptc.content.description, "Tram");
  EXPECT_EQ(iptc.contact.jobTitle, "Photographer");
  EXPECT_EQ(iptc.extended.event, "Summer trip");
  EXPECT_EQ(iptc.extended.peopleShown, std::vector<std::string>{"Anna"});
}

TEST(LuminarReader, AnswersVersionQuestionsBeforeTheVersionsAreBuilt) {
  Catalog catalog;
  catalog.fixture->addImage(catalog.image("IMG-1"));
  const auto reader = catalog.open();
  EXPECT_TRUE(reader->hasVersion("IMG-1-MV"));
  EXPECT_FALSE(reader->hasVersion("IMG-1"));
}

TEST(LuminarReader, ACatalogWhoseSidecarCannotBeWrittenKeepsOneIdentity) {
  Catalog catalog;
  catalog.fixture->addImage(catalog.image("IMG-1"));
  catalog.fixture->close();
  // Where the sidecar would go a folder stands, as good as a read-only medium (and root is not stopped
  // by permissions).
  fs::create_directory(catalog.folder.path() / ".catalog.uuid");
  const auto before = snapshot(catalog.folder.path());
  const auto first = load(catalog.path);
  const auto second = load(catalog.path);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->dbQueue());
  EXPECT_EQ(first->catalogUUID(), second->catalogUUID());
  EXPECT_EQ(snapshot(catalog.folder.path()), before);
}

TEST(LuminarReader, LeavesTheSourceAsItWas) {
  TemporaryFolder folder;
  const auto path = folder.file("Golden.luminarneo");
  writeGoldenLuminarCatalog(path);
  const auto before = snapshot(folder.path());
  {
    const auto reader = load(path);
    reader->masters(nullptr);
    reader->versions(nullptr);
    reader->albums();
    reader->getPhotoDates();
  }
  // The golden catalog has its identity sidecar already: nothing is added or changed.
  EXPECT_EQ(snapshot(folder.path()), before);
}

TEST(LuminarReader, FindsMastersThroughTheVolumeMap) {
  Catalog catalog;
  // A filled EXIF row records no orientation: the file's is read.
  auto recipe = catalog.image("IMG-1", "IMG_0001.jpg");
  recipe.exif = LuminarFixture::filledExif();
  catalog.fixture->addImage(recipe);
  const auto local = catalog.folder.path() / "disk";
  fs::create_directories(local / "2021/Lisbon");
  const auto jpeg = withExif(*solidImage(30, 20, 200, 10, 10).jpegData(0.9), 6);
  writeBytes(local / "2021/Lisbon/IMG_0001.jpg", jpeg);
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping("Photos", local.string());
  setCatalogVolumeService(service);
  const auto reader = catalog.open();
  const auto masters = reader->masters(nullptr);
  setCatalogVolumeService(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(*masters[0]->masterPath(), (local / "2021/Lisbon/IMG_0001.jpg").string());
  // The catalog records the displayed size; the file is turned, so the master keeps the file's.
  EXPECT_EQ(masters[0]->orientation(), EXIF::EXIFOrientation::RightTop);
  EXPECT_EQ(masters[0]->fileWidth(), 4000);
  EXPECT_EQ(masters[0]->pixelWidth(), 6000);
  const auto volumes = reader->fileVolumes();
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_TRUE(volumes[0]->isOnline());
  EXPECT_EQ(reader->masterCount(*volumes[0]), 1);
}

// Luminar's catalog keeps no position: a photo's own file is where it stands, whether Luminar has
// filled the image's camera row, not yet, or made none at all, below sea level too. A file whose
// row is not filled, or missing, gives its camera as well.
TEST(LuminarReader, APositionInThePhotosFileReachesItsVersion) {
  Catalog catalog;
  auto filled = catalog.image("IMG-1", "IMG_0001.jpg");
  filled.exif = LuminarFixture::filledExif();
  catalog.fixture->addImage(filled);
  auto unfilled = catalog.image("IMG-2", "IMG_0002.jpg");
  unfilled.exif = LuminarExifMetadata{};
  catalog.fixture->addImage(unfilled);
  auto rowless = catalog.image("IMG-3", "IMG_0003.jpg");
  rowless.exif.reset();
  catalog.fixture->addImage(rowless);
  const auto local = catalog.folder.path() / "disk";
  fs::create_directories(local / "2021/Lisbon");
  for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}) {
    const auto file = local / "2021/Lisbon" / name;
    writeBytes(file, *solidImage(30, 20, 200, 10, 10).jpegData(0.9));
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData data;
    data["Exif.GPSInfo.GPSLatitude"] = "38/1 42/1 0/1";
    data["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    data["Exif.GPSInfo.GPSLongitude"] = "9/1 9/1 0/1";
    data["Exif.GPSInfo.GPSLongitudeRef"] = "W";
    data["Exif.GPSInfo.GPSAltitude"] = "12/1";
    data["Exif.GPSInfo.GPSAltitudeRef"] = "1";
    data["Exif.Image.Make"] = "OLYMPUS IMAGING CORP.";
    data["Exif.Image.Model"] = "E-M5";
    image->setExifData(data);
    image->writeMetadata();
  }
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping("Photos", local.string());
  setCatalogVolumeService(service);
  const auto reader = catalog.open();
  const auto versions = reader->versions(nullptr);
  setCatalogVolumeService(nullptr);
  ASSERT_EQ(versions.size(), 3u);
  for (const auto& version : versions) {
    SCOPED_TRACE(version->uuid());
    const auto container = MetaUtilities::makeMetaContainer(*version, false, KeywordList{}, std::nullopt);
    ASSERT_TRUE(container && container->exif);
    const auto& gps = container->exif->gps;
    ASSERT_TRUE(gps.signedLatitude() && gps.signedLongitude());
    EXPECT_NEAR(*gps.signedLatitude(), 38.7, 1e-9);
    EXPECT_NEAR(*gps.signedLongitude(), -9.15, 1e-9);
    ASSERT_TRUE(gps.altitude);
    EXPECT_NEAR(*gps.altitude, -12, 1e-9);
    if (version->masterUuid() != "IMG-1") {
      EXPECT_EQ(container->exif->photo.model, "E-M5");
    }
  }
}

// A file name climbing out of its folder does not resolve: the master is offline, and the file its
// recorded text reaches elsewhere is not read.
TEST(LuminarReader, AnOfflineMasterIsNotReadThroughItsRecordedText) {
  Catalog catalog;
  const auto outside = catalog.folder.path() / "outside";
  fs::create_directories(outside);
  writeBytes(outside / "IMG_0001.jpg", withExif(*solidImage(30, 20, 200, 10, 10).jpegData(0.9), 6));
  auto recipe = catalog.image("IMG-1", "../../../.." + (outside / "IMG_0001.jpg").string());
  recipe.exif = LuminarFixture::filledExif();
  catalog.fixture->addImage(recipe);
  const auto reader = catalog.open();
  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters[0]->pathResolution(), "offline");
  EXPECT_EQ(*masters[0]->masterPath(), (outside / "IMG_0001.jpg").string());
  const auto* luminar = dynamic_cast<const LuminarMasterDefinition*>(masters[0].get());
  ASSERT_TRUE(luminar);
  EXPECT_FALSE(luminar->masterIOProperties());
  EXPECT_NE(masters[0]->orientation(), EXIF::EXIFOrientation::RightTop);
  EXPECT_EQ(masters[0]->fileWidth(), 6000);
}

// Luminar on Windows records a drive or a share as the volume's mount point and its folders with
// either separator: a master's recorded path is the Windows path, which the path map finds.
TEST(LuminarReader, WindowsRootsResolveThroughThePathMap) {
  struct Case {
    const char* mountPoint;
    const char* folder;
    const char* mapFrom;
    const char* recorded;
  };
  const Case cases[] = {
      {"C:/", "Users/anna/Pictures/\xE6\x9D\xB1\xE4\xBA\xAC", "C:/Users/anna",
       "C:/Users/anna/Pictures/\xE6\x9D\xB1\xE4\xBA\xAC/IMG_0001.jpg"},
      {"C:\\", "Users\\anna\\Pictures\\\xE6\x9D\xB1\xE4\xBA\xAC", "c:\\Users\\anna",
       "C:/Users/anna/Pictures/\xE6\x9D\xB1\xE4\xBA\xAC/IMG_0001.jpg"},
      {"D:", "Fotos/2021", "D:/Fotos", "D:/Fotos/2021/IMG_0001.jpg"},
      {"\\\\nas\\photos", "Fotos\\2021", "//nas/photos/Fotos", "//nas/photos/Fotos/2021/IMG_0001.jpg"},
      // A share as Qt writes it, with forward slashes.
      {"//nas/photos", "Fotos/2021", "\\\\nas\\photos\\Fotos", "//nas/photos/Fotos/2021/IMG_0001.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mountPoint);
    TemporaryFolder folder;
    const auto path = folder.file("Windows.luminar");
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL-W", c.mountPoint);
    LuminarImageRow recipe;
    recipe.guid = "IMG-1";
    recipe.fileName = "IMG_0001.jpg";
    recipe.pathId = fixture.addPath(volume, c.folder);
    fixture.addImage(recipe);
    fixture.close();
    const auto local = folder.path() / "mapped";
    const auto below = fs::path(std::string(c.recorded).substr(std::string(c.mapFrom).size() + 1)).parent_path();
    fs::create_directories(local / below);
    writeBytes(local / below / "IMG_0001.jpg", *solidImage(30, 20, 200, 10, 10).jpegData(0.9));
    auto service = std::make_shared<platform::VolumeService>();
    ASSERT_TRUE(service->addPathMapping(c.mapFrom, local.string()));
    setCatalogVolumeService(service);
    const auto reader = load(path);
    const auto masters = reader->masters(nullptr);
    const auto volumes = reader->fileVolumes();
    setCatalogVolumeService(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    const auto* luminar = dynamic_cast<const LuminarMasterDefinition*>(masters[0].get());
    ASSERT_TRUE(luminar);
    EXPECT_EQ(luminar->path, c.recorded);
    EXPECT_NE(masters[0]->pathResolution(), "offline");
    EXPECT_EQ(*masters[0]->masterPath(), (local / below / "IMG_0001.jpg").string());
    ASSERT_EQ(volumes.size(), 1u);
    // The catalog's folders are named as its masters are.
    const auto folders = reader->masterFolders();
    EXPECT_EQ(folders, std::vector<std::string>{fs::path(c.recorded).parent_path().string()});
  }
}

// A catalog large enough to be read on several threads gives what one thread gives, and reports its
// losses in reading order: the masters' in row order, the versions' in the order of their masters.
TEST(LuminarReader, ALargeCatalogReportsItsLossesInReadingOrder) {
  Catalog catalog;
  constexpr int kImages = 600;
  std::vector<std::string> unlinked, unreadable;
  for (int i = 0; i < kImages; ++i) {
    // Rows in the opposite order of their identifiers.
    char guid[16];
    std::snprintf(guid, sizeof guid, "IMG-%03d", kImages - 1 - i);
    auto recipe = catalog.image(guid);
    if (i % 50 == 3) {
      recipe.linkToPath = false;
      unlinked.push_back(guid);
    }
    const auto id = catalog.fixture->addImage(recipe);
    if (i % 9 == 1 && recipe.linkToPath) {
      catalog.fixture->addState(id, std::string("STATE-") + guid, false, true);
      unreadable.push_back(std::string(guid) + "-MV");
    }
    if (i % 9 == 5 && recipe.linkToPath) {
      catalog.fixture->addState(id, std::string("STATE-") + guid, false, true);
      LuminarStateSpec edit;
      edit.develop = {{"Exposure", 0.5}};
      edit.crop = std::vector<double>{100, 100, 5000, 3000, 6000, 4000, 0};
      writeLuminar4State(catalog.folder.path().string(), std::string("STATE-") + guid, edit);
    }
  }
  std::sort(unreadable.begin(), unreadable.end());
  const auto reader = catalog.open();
  const auto versions = reader->versions(nullptr);
  EXPECT_EQ(versions.size(), static_cast<std::size_t>(kImages) - unlinked.size());
  std::vector<std::string> masterLosses, versionLosses;
  for (const auto& issue : reader->readingIssues()) {
    if (issue.kind == LuminarReadingIssue::Kind::missingFile) masterLosses.push_back(issue.objectId);
    if (issue.kind == LuminarReadingIssue::Kind::unreadableState) versionLosses.push_back(issue.objectId);
  }
  EXPECT_EQ(masterLosses, unlinked);
  EXPECT_EQ(versionLosses, unreadable);
  // One version built alone, on this thread, is the same as the one the whole pass built.
  const auto alone = load(catalog.path);
  ASSERT_TRUE(alone);
  for (const auto* guid : {"IMG-594", "IMG-100"}) {
    SCOPED_TRACE(guid);
    const auto master = alone->master(guid);
    ASSERT_TRUE(master);
    const auto single = alone->incrementalVersions(*master);
    ASSERT_TRUE(single && single->size() == 1u);
    const auto* a = dynamic_cast<const LuminarVersionDefinition*>(single->front().get());
    const auto* b = dynamic_cast<const LuminarVersionDefinition*>(reader->version(std::string(guid) + "-MV").get());
    ASSERT_TRUE(a && b && a->_adjustments && b->_adjustments);
    EXPECT_EQ(a->_adjustments->stateId, b->_adjustments->stateId);
    EXPECT_EQ(a->_pixelWidth, b->_pixelWidth);
    EXPECT_EQ(a->_versionName, b->_versionName);
    EXPECT_EQ(a->_adjustments->origin(), b->_adjustments->origin());
    EXPECT_EQ(a->_adjustments->cropAdjustment().has_value(), b->_adjustments->cropAdjustment().has_value());
  }
  EXPECT_EQ(std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-594-MV"))->_pixelWidth, 5000);
}

// What a Luminar definition holds before anything is read into it.
TEST(LuminarReader, DefinitionsStartPlain) {
  const LuminarMasterDefinition master;
  EXPECT_EQ(master.uuid(), "Unset");
  EXPECT_TRUE(master.currentStateIsOriginal);
  EXPECT_EQ(master.fileFormat(), ImageType::Unknown);
  EXPECT_FALSE(master.captureDate() || master.masterPath() || master.fileWidth() || master.orientation());
  const LuminarVersionDefinition version("IMG");
  EXPECT_EQ(version.flagStatus(), PhotoStatusFlag::none);
  EXPECT_EQ(version.colorTag(), PhotoColorTag::clear);
  const LuminarImageAdjustmentStack stack;
  EXPECT_EQ(stack.origin(), DataOrigin::unspecified);
  EXPECT_FALSE(stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally());
  EXPECT_FALSE(stack.nativeAdjustments);
  const LuminarFileVolume volume;
  EXPECT_TRUE(volume.isOnline());
  EXPECT_EQ(volume._id_int_64, -1);
  EXPECT_FALSE(volume.internalDrive || volume.ejectableDrive);
  EXPECT_EQ(LuminarStateCropInfo::_SYNTHETIC_CROP_TOLERANCE, 0.002);
}

}  // namespace
}  // namespace tremoline::tests
