// What the Lightroom reader takes from files beside the catalog: the masters' own properties and
// camera white balance, the previews database, the compressed XMP packets, and the progress it
// publishes while reading.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "core/db/database.h"
#include "core/imaging/image_source.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/raw/cct.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_listing.h"
#include "platform/progress/progress.h"
#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using tests::LightroomImageRow;

const std::string kPacket = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";

// EXIF of a shot with manual white balance under daylight.
testing::ExifFields manualWhiteBalance() {
  testing::ExifFields fields;
  fields.whiteBalance = 1;
  fields.lightSource = 1;
  return fields;
}

// A raw master of a develop text, and a virtual copy of it ("<uuid>-COPY") whose text cannot be
// decoded; answers the master's id.
std::int64_t addRawWithUndecodableCopy(LightroomFixture& f, std::int64_t folder, const std::string& uuid,
                                       const std::string& baseName) {
  LightroomImageRow raw;
  raw.fileFormat = "RAW";
  const auto rawId = f.addMaster(uuid, folder, baseName, raw);
  f.addDevelopSettings(rawId, LightroomFixture::developText("Temperature = 5000"));
  LightroomImageRow copy = raw;
  copy.uuid = uuid + "-COPY";
  copy.masterImage = rawId;
  copy.rootFile =
      f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {rawId}).value();
  f.addDevelopSettings(f.addImage(copy), std::string("not a develop text"));
  return rawId;
}

// A raw master whose file carries a white-balance mode and a light source, a JPEG master with a
// real file, and a master whose file is missing.
class LightroomFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto photos = folder.path() / "Photos";
    fs::create_directories(photos);
    const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
    const auto fields = manualWhiteBalance();
    testing::writeBytes(photos / "raw.CR2", testing::withExifFields(jpeg, fields));
    testing::writeBytes(photos / "small.jpg", jpeg);
    catalogPath = folder.file("Files.lrcat");
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    addRawWithUndecodableCopy(f, root, "RAW", "raw");
    LightroomImageRow small;
    small.fileWidth = 0;
    small.fileHeight = 12;
    const auto smallId = f.addMaster("SMALL", root, "small", small);
    f.addAdditionalMetadata(smallId, false);
    f.db().execute("UPDATE Adobe_AdditionalMetadata SET xmp = ? WHERE image = ?",
                   {core::db::Blob(*MetaUtilities::compressedTextBlob(kPacket)), smallId});
    f.addMaster("GONE", root, "missing");
    f.close();
  }

  std::shared_ptr<LightroomCatalogHelper> loaded(const CatalogHelperConfiguration& configuration = {}) {
    return tests::loadedLightroomReader(catalogPath, configuration);
  }

  tests::TemporaryFolder folder;
  std::string catalogPath;
};

TEST_F(LightroomFilesTest, CameraWhiteBalanceOfTheRawMasterAlsoForUndecodableSettings) {
  const auto reader = loaded();
  for (const char* uuid : {"RAW", "RAW-COPY"}) {
    const auto version = std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version(uuid));
    ASSERT_TRUE(version && version->adjustments()) << uuid;
    // developAdjustment() gives a copy: keep it, not a reference into the temporary.
    const auto develop = version->adjustments()->developAdjustment();
    ASSERT_TRUE(develop) << uuid;
    const auto& camera = develop->cameraWB;
    EXPECT_EQ(camera.cameraWB, EXIF::EXIFWhiteBalance::Manual) << uuid;
    EXPECT_EQ(camera.lightSource, EXIF::EXIFLightSource::Daylight) << uuid;
  }
  EXPECT_EQ(std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version("RAW-COPY"))->adjustments()->origin(),
            DataOrigin::originalPartial);
  // Forbidden to read the disk: the file is not opened.
  const auto skipping =
      loaded({CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  const auto version = skipping->version("RAW");
  EXPECT_FALSE(version->adjustments()->developAdjustment()->cameraWB.cameraWB.has_value());
}

TEST_F(LightroomFilesTest, MasterPropertiesFillMissingAndZeroSizesOnly) {
  const auto reader = loaded();
  const auto small = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("SMALL"));
  ASSERT_TRUE(small && small->masterIOProperties());
  EXPECT_EQ(small->fileWidth(), 30);   // 0 in the catalog
  EXPECT_EQ(small->fileHeight(), 12);  // kept, whatever the file says
  EXPECT_FALSE(small->cct());          // not a raw file
  const auto gone = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("GONE"));
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->masterIOProperties().has_value());

  LightroomMasterDefinition master;
  master.setFileDimensions(0, 12);
  master.lrOrientation = LRImageOrientation::AB;
  master.readIOProperties(true);  // no path: nothing
  EXPECT_FALSE(master.masterIOProperties());
  master._masterPath = ownFilePath((folder.path() / "Photos" / "small.jpg").string());
  master.readIOProperties(false);  // sizes and orientation known: nothing read
  EXPECT_FALSE(master.masterIOProperties());
  master.readIOProperties(true);
  EXPECT_TRUE(master.masterIOProperties());
  EXPECT_EQ(master.fileWidth(), 30);
  master._masterPath = ownFilePath((folder.path() / "nothing.jpg").string());
  LightroomMasterDefinition missing = master;
  missing._fileProperties.reset();
  missing.setFileDimensions(0, missing.fileHeight());
  missing.readIOProperties(true);
  EXPECT_FALSE(missing.fileWidth().has_value());  // a zero size becomes absent when the file says nothing
}

// A size the catalog records as zero, or beyond any image (a damaged row), is no size: the master
// and its version take the file's, as for a size the catalog lacks, so that a writer needing one
// (Luminar's) gets the photo's.
TEST(LightroomMasterFiles, AZeroSizeInTheCatalogIsTheFilesSize) {
  const struct {
    const char* uuid;
    std::optional<double> width, height;
    double expectedWidth, expectedHeight;
  } cases[] = {
      {"BOTH-ZERO", 0.0, 0.0, 30, 20},
      {"WIDTH-ZERO", 0.0, 20.0, 30, 20},
      {"ABSENT", std::nullopt, std::nullopt, 30, 20},
      {"RECORDED", 30.0, 20.0, 30, 20},
      {"HUGE", 1e300, 20.0, 30, 20},
      {"INFINITE", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 30, 20},
  };
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const auto catalog = folder.file("Sizes.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/")), "");
    for (const auto& c : cases) {
      testing::writeBytes(photos / (std::string(c.uuid) + ".jpg"), *testing::sceneImage(30, 20).jpegData(0.9));
      LightroomImageRow row;
      row.fileWidth = c.width;
      row.fileHeight = c.height;
      f.addMaster(c.uuid, root, c.uuid, row);
    }
    f.close();
  }
  const auto reader = tests::loadedLightroomReader(catalog);
  for (const auto& c : cases) {
    const auto master = reader->master(c.uuid);
    ASSERT_TRUE(master) << c.uuid;
    EXPECT_EQ(master->resolvedPixelWidth(), c.expectedWidth) << c.uuid;
    EXPECT_EQ(master->resolvedPixelHeight(), c.expectedHeight) << c.uuid;
    const auto version = reader->version(c.uuid);
    ASSERT_TRUE(version) << c.uuid;
    EXPECT_NE(version->pixelWidth(), std::optional<CGFloat>(0)) << c.uuid;
    EXPECT_NE(version->pixelHeight(), std::optional<CGFloat>(0)) << c.uuid;
  }
}

// A video's size recorded as zero is no size either: its master and version say they have none,
// rather than handing writers a zero size (or an aspect ratio of zero) as the video's.
TEST(LightroomMasterFiles, AZeroSizeInTheCatalogIsNoVideoSize) {
  using Size = std::optional<CGFloat>;
  const struct {
    const char* uuid;
    std::optional<double> width, height;
    Size expectedWidth, expectedHeight;
  } cases[] = {
      {"BOTH-ZERO", 0.0, 0.0, std::nullopt, std::nullopt},
      {"WIDTH-ZERO", 0.0, 1080.0, std::nullopt, 1080.0},
      {"ABSENT", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"RECORDED", 1920.0, 1080.0, 1920.0, 1080.0},
      {"HUGE", 1e300, 1080.0, std::nullopt, 1080.0},
  };
  tests::TemporaryFolder folder;
  const auto catalog = folder.file("Clips.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addFolder(f.addRootFolder("/Volumes/Clips/", "Clips"), "2023/");
    for (const auto& c : cases) {
      LightroomImageRow row;
      row.uuid = c.uuid;
      row.fileFormat = "VIDEO";
      row.fileWidth = c.width;
      row.fileHeight = c.height;
      row.rootFile = f.addFile(root, c.uuid, "mov");
      f.addVideoInfo(f.addImage(row), 4);
    }
    f.close();
  }
  const auto reader = tests::loadedLightroomReaderWithoutFiles(catalog);
  ASSERT_EQ(reader->videos(nullptr).size(), std::size(cases));
  for (const auto& c : cases) {
    const auto video = reader->video(c.uuid);
    ASSERT_TRUE(video) << c.uuid;
    EXPECT_EQ(video->fileWidth(), c.expectedWidth) << c.uuid;
    EXPECT_EQ(video->fileHeight(), c.expectedHeight) << c.uuid;
    EXPECT_NE(video->aspectRatio(), Size(0)) << c.uuid;
    const auto version = reader->videoVersion(c.uuid);
    ASSERT_TRUE(version) << c.uuid;
    EXPECT_EQ(version->masterFileWidth(), c.expectedWidth) << c.uuid;
    EXPECT_EQ(version->pixelWidth(), c.expectedWidth) << c.uuid;
    EXPECT_EQ(version->pixelHeight(), c.expectedHeight) << c.uuid;
    EXPECT_NE(version->aspectRatio(), Size(0)) << c.uuid;
  }
}

// A folder recorded as climbing out of its root ("../") is offline, and so is its file: nothing is
// read from the file that the climb would reach, neither its properties, nor its camera white
// balance, nor its size; a zero size in the catalog stays absent as for any missing file.
TEST(LightroomOfflineFiles, AFileOutsideItsRootIsNeverOpened) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const auto outside = folder.path() / "Outside";
  fs::create_directories(photos);
  fs::create_directories(outside);
  const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
  const auto fields = manualWhiteBalance();
  testing::writeBytes(outside / "escape.CR2", testing::withExifFields(jpeg, fields));
  testing::writeBytes(outside / "escape.jpg", jpeg);
  testing::writeBytes(photos / "inside.CR2", testing::withExifFields(jpeg, fields));
  const auto catalogPath = folder.file("Climb.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto climbing = f.addFolder(root, "../Outside/");
    const auto inside = f.addFolder(root, "");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    const auto rawId = f.addMaster("ESCAPE-RAW", climbing, "escape", raw);
    f.addDevelopSettings(rawId, LightroomFixture::developText("Temperature = 5000"));
    const auto insideId = f.addMaster("INSIDE-RAW", inside, "inside", raw);
    f.addDevelopSettings(insideId, LightroomFixture::developText("Temperature = 5000"));
    LightroomImageRow small;
    small.fileWidth = 0;
    small.fileHeight = 12;
    f.addMaster("ESCAPE-JPG", climbing, "escape", small);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 3u);
  for (const char* uuid : {"ESCAPE-RAW", "ESCAPE-JPG"}) {
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(uuid));
    ASSERT_TRUE(master) << uuid;
    EXPECT_EQ(master->pathResolution(), "offline") << uuid;
    EXPECT_FALSE(master->masterIOProperties().has_value()) << uuid;
    EXPECT_FALSE(master->cct()) << uuid;
    EXPECT_FALSE(master->fileSize().has_value()) << uuid;
  }
  EXPECT_FALSE(std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("ESCAPE-JPG"))->fileWidth());
  const auto cameraOf = [&](const char* uuid) {
    const auto version = std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version(uuid));
    EXPECT_TRUE(version && version->adjustments() && version->adjustments()->developAdjustment()) << uuid;
    return version->adjustments()->developAdjustment()->cameraWB;
  };
  EXPECT_FALSE(cameraOf("ESCAPE-RAW").cameraWB.has_value());
  // The same file inside its root is read.
  EXPECT_EQ(cameraOf("INSIDE-RAW").cameraWB, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_TRUE(std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("INSIDE-RAW"))->masterIOProperties());
  // The listing does not call it found either.
  const auto listing = catalogListing(reader, {"masters"});
  const auto* masters = listing.section("masters");
  ASSERT_TRUE(masters);
  ASSERT_EQ(masters->rows.size(), 3u);
  for (const auto& row : masters->rows) {
    const bool inside = std::get<std::string>(row.field("uuid")->value) == "INSIDE-RAW";
    EXPECT_EQ(std::holds_alternative<std::monostate>(row.field("resolvedPath")->value), !inside) << row.key;
  }
}

// Each master's file is read once for its size, its properties and a raw master's white balance:
// what the reading gives is what reading the file by its path gives, for a raw file (a linear DNG
// under a raw name) LibRaw takes from the bytes, one of a format it reads by path, and a JPEG.
TEST(LightroomMasterFiles, OneReadingGivesWhatThePathGives) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  test::writeLinearDNG((photos / "linear.CR2").string(), 64, 48,
                       {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668}, 21,
                       {0.5, 1.0, 0.8});
  fs::copy_file(photos / "linear.CR2", photos / "older.CRW");
  testing::writeBytes(photos / "small.jpg", *testing::sceneImage(30, 20).jpegData(0.9));
  const auto catalogPath = folder.file("Files.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    f.addMaster("LINEAR", root, "linear", raw);
    const auto older = f.addMaster("OLDER", root, "older", raw);
    f.db().execute(
        "UPDATE AgLibraryFile SET extension = 'CRW' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {older});
    f.addMaster("SMALL", root, "small");
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  ASSERT_EQ(reader->masters(nullptr).size(), 3u);
  for (const auto& [uuid, name, raw] :
       {std::tuple{"LINEAR", "linear.CR2", true}, std::tuple{"OLDER", "older.CRW", true},
        std::tuple{"SMALL", "small.jpg", false}}) {
    const auto path = (photos / name).string();
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(uuid));
    ASSERT_TRUE(master) << uuid;
    EXPECT_EQ(master->fileSize(), fs::file_size(path)) << uuid;
    const auto source = core::ImageSource::fromURL(path);
    ASSERT_TRUE(source && master->masterIOProperties()) << uuid;
    // The master keeps part of the tree (what is read of it later), each entry as the path gives it.
    const auto kept = *master->masterIOProperties();
    const auto whole = *source->properties(0);
    for (const auto& [key, value] : kept.rawValue) {
      const auto found = whole.rawValue.find(key);
      ASSERT_NE(found, whole.rawValue.end()) << uuid << " " << key;
      const auto* inner = value.dictionaryValue();
      if (!inner) {
        EXPECT_EQ(value, found->second) << uuid << " " << key;
        continue;
      }
      ASSERT_TRUE(found->second.dictionaryValue()) << uuid << " " << key;
      for (const auto& [innerKey, innerValue] : *inner)
        EXPECT_EQ(innerValue, found->second.dictionaryValue()->at(innerKey)) << uuid << " " << key << innerKey;
    }
    EXPECT_EQ(kept.imageSize(), whole.imageSize()) << uuid;
    EXPECT_EQ(kept.orientation(), whole.orientation()) << uuid;
    EXPECT_EQ(kept.profileName(), whole.profileName()) << uuid;
    const auto exif = whole.exif();
    EXPECT_EQ(kept.exif().has_value(), exif.has_value()) << uuid;
    if (exif && kept.exif()) {
      EXPECT_EQ(kept.exif()->whiteBalance(), exif->whiteBalance()) << uuid;
      EXPECT_EQ(kept.exif()->lightSource(), exif->lightSource()) << uuid;
    }
    const auto byPath = CCT::fromRawFile(path);
    ASSERT_EQ(master->cct() != nullptr, raw) << uuid;
    if (!raw) continue;
    ASSERT_TRUE(byPath) << uuid;
    EXPECT_EQ(master->cct()->temperature(), byPath->temperature()) << uuid;
    EXPECT_EQ(master->cct()->tint(), byPath->tint()) << uuid;
    EXPECT_EQ(master->cct()->cam_mul_xyz, byPath->cam_mul_xyz) << uuid;
  }
}

// A master that is not raw, whose catalog row gives both sizes and the orientation, has its file
// read for its properties only when they are first asked for, then once, whichever threads ask: a
// copy made for a preview keeps the original file's, and a version that calls its master raw (a DNG)
// still takes the camera's white balance from them.
TEST(LightroomMasterFiles, PropertiesNothingReadingNeedsAreReadWhenFirstAskedFor) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
  const auto fields = manualWhiteBalance();
  testing::writeBytes(photos / "late.jpg", jpeg);
  testing::writeBytes(photos / "often.jpg", jpeg);
  testing::writeBytes(photos / "shot.dng", testing::withExifFields(jpeg, fields));
  const auto catalogPath = folder.file("Files.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    f.addMaster("LATE", root, "late");
    f.addMaster("OFTEN", root, "often");
    LightroomImageRow dng;
    dng.fileFormat = "DNG";
    const auto dngId = f.addMaster("DNG", root, "shot", dng);
    f.db().execute(
        "UPDATE AgLibraryFile SET extension = 'dng' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {dngId});
    f.addAdditionalMetadata(dngId, true);
    f.addDevelopSettings(dngId, LightroomFixture::developText("Temperature = 5000"));
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  ASSERT_EQ(reader->versions(nullptr).size(), 3u);
  const auto version = std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version("DNG"));
  ASSERT_TRUE(version && version->adjustments() && version->adjustments()->developAdjustment());
  EXPECT_EQ(version->adjustments()->developAdjustment()->cameraWB.cameraWB, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_EQ(version->adjustments()->developAdjustment()->cameraWB.lightSource, EXIF::EXIFLightSource::Daylight);

  // Not read yet: the file as it is when first asked for gives them.
  testing::writeBytes(photos / "late.jpg", *testing::sceneImage(40, 10).jpegData(0.9));
  const auto late = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("LATE"));
  ASSERT_TRUE(late);
  const VersionPreview onDisk("LATE", PreviewQuality::largeSize, ImageType::JPG, 300, 200,
                              std::string("/previews/p.jpg"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const auto copy = std::get<0>(late->synthesize(*reader->version("LATE"), onDisk, "", false));
  ASSERT_TRUE(copy);
  const auto* copied = dynamic_cast<const HasMasterFileProperties*>(copy.get());
  ASSERT_TRUE(copied && copied->masterIOProperties());
  EXPECT_EQ(copied->masterIOProperties()->imageSize(), (core::CGSize{40, 10}));
  testing::writeBytes(photos / "late.jpg", jpeg);
  ASSERT_TRUE(late->masterIOProperties());
  EXPECT_EQ(late->masterIOProperties()->imageSize(), (core::CGSize{40, 10}));
  EXPECT_EQ(late->fileWidth(), 6000);  // the catalog's, as before

  const auto often = reader->master("OFTEN");
  const auto* asked = dynamic_cast<const HasMasterFileProperties*>(often.get());
  ASSERT_TRUE(asked);
  const auto byPath = core::ImageSource::fromURL((photos / "often.jpg").string())->properties(0);
  ASSERT_TRUE(byPath);
  std::vector<std::optional<core::ImageProperties>> answers(8);
  std::vector<std::optional<std::string>> spaces(answers.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
      threads.emplace_back([&, i] {
        answers[i] = asked->masterIOProperties();
        spaces[i] = often->colorSpaceName();
      });
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(answers[i]) << i;
    EXPECT_EQ(answers[i]->rawValue, answers[0]->rawValue) << i;
    EXPECT_EQ(answers[i]->imageSize(), byPath->imageSize()) << i;
    EXPECT_EQ(answers[i]->orientation(), byPath->orientation()) << i;
    EXPECT_EQ(spaces[i], byPath->profileName()) << i;
  }
}

// A raw master's colour temperature is measured only when first asked for, from its file as it
// is then, once whichever threads ask; the copy made for a preview keeps its original file's, and a
// raw name over a JPEG's bytes gives the JPEG's properties and no temperature.
TEST(LightroomMasterFiles, ARawMastersTemperatureIsMeasuredWhenFirstAskedFor) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  const auto later = (photos / "later.CR2").string();
  test::writeLinearDNG(later, 64, 48, {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668}, 21,
                       {0.5, 1.0, 0.8});
  testing::writeBytes(photos / "named.NEF", *testing::sceneImage(30, 20).jpegData(0.9));
  const auto catalogPath = folder.file("Files.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    f.addMaster("LATER", root, "later", raw);
    const auto named = f.addMaster("NAMED", root, "named", raw);
    f.db().execute(
        "UPDATE AgLibraryFile SET extension = 'NEF' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {named});
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  ASSERT_EQ(reader->versions(nullptr).size(), 2u);

  test::writeLinearDNG(later, 64, 48, {0.7, -0.1, -0.1, -0.4, 1.3, 0.1, -0.1, 0.2, 0.6}, 17, {0.6, 1.0, 0.7});
  const auto expected = CCT::fromRawFile(later);
  ASSERT_TRUE(expected);
  const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("LATER"));
  ASSERT_TRUE(master && master->isTrulyRaw());
  const VersionPreview onDisk("LATER", PreviewQuality::largeSize, ImageType::JPG, 300, 200,
                              std::string("/previews/p.jpg"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const auto copy = std::get<0>(master->synthesize(*reader->version("LATER"), onDisk, "", false));
  ASSERT_TRUE(copy && !copy->isTrulyRaw());
  const auto fromCopy = copy->cct();
  ASSERT_TRUE(fromCopy);
  EXPECT_EQ(fromCopy->temperature(), expected->temperature());
  EXPECT_EQ(fromCopy->tint(), expected->tint());
  EXPECT_EQ(fromCopy->cam_mul_xyz, expected->cam_mul_xyz);
  std::vector<std::shared_ptr<const CCT>> answers(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) threads.emplace_back([&, i] { answers[i] = master->cct(); });
  }
  for (const auto& answer : answers) EXPECT_EQ(answer, fromCopy);

  const auto named = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("NAMED"));
  ASSERT_TRUE(named && named->isTrulyRaw());
  EXPECT_FALSE(named->cct());
  ASSERT_TRUE(named->masterIOProperties());
  EXPECT_EQ(named->masterIOProperties()->imageSize(), (core::CGSize{30, 20}));
  EXPECT_EQ(named->fileSize(), fs::file_size(photos / "named.NEF"));
}

// A reading for a writer by part gives raw masters what a whole reading gives: their versions take
// the camera's white balance again for their part (an undecodable text's partial stack too), the
// JPEG paired with a raw file has its own file's properties, and a written raw master lets them go.
TEST(LightroomMasterFiles, ARawMastersFileGivesTheSameAnswersToAWriterByPart) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
  const auto manual = manualWhiteBalance();
  testing::writeBytes(photos / "copied.CR2", testing::withExifFields(jpeg, manual));
  testing::writeBytes(photos / "paired.CR2", testing::withExifFields(jpeg, manual));
  testing::writeBytes(photos / "paired.jpg", *testing::sceneImage(16, 12).jpegData(0.9));
  const auto catalogPath = folder.file("Raw.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    addRawWithUndecodableCopy(f, root, "COPIED", "copied");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    const auto pairedId = f.addMaster("PAIRED", root, "paired", raw);
    f.addDevelopSettings(pairedId, LightroomFixture::developText("Temperature = 5000"));
    f.db().execute(
        "UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {pairedId});
    f.close();
  }
  const auto whiteBalance = [](const VersionDefinitionPtr& version) {
    const auto stack = version ? version->adjustments() : nullptr;
    const auto develop = stack ? stack->developAdjustment() : std::nullopt;
    return develop ? develop->cameraWB.cameraWB : std::nullopt;
  };
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    auto reader = LightroomCatalogHelper::make(catalogPath, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    if (byPart) reader->willWritePhotosByPart();
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 3u);
    ASSERT_EQ(reader->versions(nullptr).size(), 3u);
    std::vector<std::string> uuids;
    for (const auto& master : masters) uuids.push_back(master->uuid());
    reader->holdPhotosForWriting(uuids);
    EXPECT_EQ(whiteBalance(reader->version("COPIED")), EXIF::EXIFWhiteBalance::Manual);
    EXPECT_EQ(whiteBalance(reader->version("COPIED-COPY")), EXIF::EXIFWhiteBalance::Manual);
    EXPECT_EQ(reader->version("COPIED-COPY")->adjustments()->origin(), DataOrigin::originalPartial);
    EXPECT_EQ(whiteBalance(reader->version("PAIRED")), EXIF::EXIFWhiteBalance::Manual);

    const auto paired = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("PAIRED"));
    ASSERT_TRUE(paired && paired->alternateMasterUuid());
    const auto jpegMaster = std::dynamic_pointer_cast<LightroomMasterDefinition>(
        reader->master(std::string(*paired->alternateMasterUuid())));
    ASSERT_TRUE(jpegMaster && jpegMaster->masterIOProperties());
    EXPECT_EQ(jpegMaster->masterIOProperties()->imageSize(), (core::CGSize{16, 12}));
    ASSERT_TRUE(paired->masterIOProperties());
    EXPECT_EQ(paired->masterIOProperties()->imageSize(), (core::CGSize{30, 20}));
    const auto copied = reader->master("COPIED");
    EXPECT_EQ(copied->colorSpaceName(),
              core::ImageSource::fromURL((photos / "copied.CR2").string())->properties(0)->profileName());

    reader->letWrittenPhotosGo(uuids);
    EXPECT_FALSE(std::dynamic_pointer_cast<LightroomMasterDefinition>(copied)->masterIOProperties());
    EXPECT_FALSE(paired->masterIOProperties());
  }
}

// The colour profile's name of a master read later is its file's, as the probe gives it; a file
// without a profile tells so without being probed, so its properties are still read when first
// asked for.
TEST(LightroomMasterFiles, ProfileNamesOfMastersReadLaterAreTheirFiles) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  const auto pixels = testing::sceneImage(30, 20).straightRGBA();
  const auto plain = core::CGImage::fromStraightRGBA(30, 20, pixels, core::CGColorSpace::deviceRGB());
  const auto wide = core::CGImage::fromStraightRGBA(30, 20, pixels, core::CGColorSpace::adobeRGB1998());
  testing::writeBytes(photos / "plain.jpg", *plain.jpegData(0.9));
  testing::writeBytes(photos / "wide.jpg", *wide.jpegData(0.9));
  testing::writeBytes(photos / "widepng.png", *wide.pngData());
  const auto catalogPath = folder.file("Profiles.lrcat");
  {
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    f.addMaster("PLAIN", root, "plain");
    f.addMaster("WIDE", root, "wide");
    LightroomImageRow png;
    png.fileFormat = "PNG";
    const auto pngId = f.addMaster("WIDEPNG", root, "widepng", png);
    f.db().execute(
        "UPDATE AgLibraryFile SET extension = 'png' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {pngId});
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  for (const auto& [uuid, name] :
       {std::pair{"PLAIN", "plain.jpg"}, std::pair{"WIDE", "wide.jpg"}, std::pair{"WIDEPNG", "widepng.png"}}) {
    const auto master = reader->master(uuid);
    ASSERT_TRUE(master) << uuid;
    const auto probed = core::ImageSource::fromURL((photos / name).string())->properties(0)->profileName();
    EXPECT_EQ(master->colorSpaceName(), probed) << uuid;
    if (std::string(uuid) != "PLAIN") {
      EXPECT_TRUE(probed && !probed->empty()) << uuid;
    }
  }
  testing::writeBytes(photos / "plain.jpg", *testing::sceneImage(40, 10).jpegData(0.9));
  const auto* asked = dynamic_cast<const HasMasterFileProperties*>(reader->master("PLAIN").get());
  ASSERT_TRUE(asked && asked->masterIOProperties());
  EXPECT_EQ(asked->masterIOProperties()->imageSize(), (core::CGSize{40, 10}));
}

TEST_F(LightroomFilesTest, CompressedXmpIsInflatedOnce) {
  const auto reader = loaded();
  const auto metadata = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->master("SMALL")->metadata());
  ASSERT_TRUE(metadata);
  const auto xmp = metadata->xmp();
  ASSERT_TRUE(xmp);
  EXPECT_EQ(std::string(xmp->begin(), xmp->end()), kPacket);
  ASSERT_TRUE(metadata->xmpDocument());
  EXPECT_EQ(metadata->xmpDocument()->name, "x:xmpmeta");
  ASSERT_TRUE(metadata->xmpString());
  EXPECT_EQ(metadata->xmpString()->find('\n'), std::string::npos);
  EXPECT_NE(metadata->xmpString()->find("rdf:RDF"), std::string::npos);
}

TEST_F(LightroomFilesTest, PyramidRowsOfThePreviewsDatabase) {
  const auto previews = folder.path() / "Files Previews.lrdata";
  fs::create_directories(previews);
  {
    core::db::Database db((previews / "previews.db").string());
    db.execute("CREATE TABLE ImageCacheEntry (imageId INTEGER, uuid TEXT, digest TEXT, orientation TEXT)");
    db.execute("CREATE TABLE Pyramid (uuid TEXT, colorProfile TEXT, digest TEXT)");
    db.execute("INSERT INTO ImageCacheEntry VALUES (1, 'PYR-1', 'D1', NULL)");
    db.execute("INSERT INTO Pyramid VALUES ('PYR-1', 'AdobeRGB', 'D1')");
    const auto entries = PyramidImageCacheEntry::fetchAll(db);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].orientation.has_value());
    EXPECT_EQ(entries[0].encoded().size(), 3u);
    db.execute("INSERT INTO Pyramid VALUES ('PYR-2', NULL, 'D2')");
    EXPECT_THROW(PyramidPreviewData::fetchAll(db), LightroomRecordError);
    db.execute("DELETE FROM Pyramid WHERE uuid = 'PYR-2'");
  }
  const auto reader = loaded();
  ASSERT_EQ(reader->pyramidPreviewData().count(1), 1u);
  EXPECT_EQ(reader->pyramidPreviewData().at(1).colorProfile, "AdobeRGB");
  const auto version = std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version("RAW"));
  EXPECT_EQ(version->pyramidUuid.value(), "PYR-1");
  EXPECT_EQ(version->digest(), "D1");

  EXPECT_EQ(PyramidImageCacheEntry::codingKey("uuid"), "uuid");
  EXPECT_EQ(PyramidPreviewData::codingKey("uuid"), "uuid");
  EXPECT_EQ(PyramidImageCacheEntry::codingKey("Id"), "imageId");
  EXPECT_FALSE(PyramidPreviewData::codingKey("profile"));
  EXPECT_FALSE(PyramidPreviewData::codingKey("(unclosed"));
}

TEST_F(LightroomFilesTest, ProgressIsPublishedUnlessMonitoringIsSkipped) {
  const auto reader = loaded();
  std::vector<double> masterFractions, versionFractions;
  auto masters = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto& progress) {
    masterFractions.push_back(progress->fractionCompleted());
  });
  auto versions = reader->addProgressBlock(ProgressScope::versionScanning, [&](const auto& progress) {
    versionFractions.push_back(progress->fractionCompleted());
  });
  reader->versions(nullptr);
  ASSERT_FALSE(masterFractions.empty());
  EXPECT_EQ(masterFractions.front(), 0.0);
  EXPECT_EQ(masterFractions.back(), 1.0);
  ASSERT_FALSE(versionFractions.empty());
  EXPECT_EQ(versionFractions.back(), 1.0);
  // Answers from the cache publish nothing.
  const auto published = masterFractions.size();
  reader->masters(nullptr);
  EXPECT_EQ(masterFractions.size(), published);

  const auto quiet =
      loaded({CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipProgressMonitoring)});
  EXPECT_FALSE(quiet->hasProgressQueue());
  int calls = 0;
  auto token = quiet->addProgressBlock(ProgressScope::masterScanning, [&](const auto&) { ++calls; });
  EXPECT_EQ(quiet->masters(nullptr).size(), 3u);
  EXPECT_EQ(calls, 0);
}

TEST_F(LightroomFilesTest, MasterMadeFromAVersionPreview) {
  const auto reader = loaded();
  const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("RAW"));
  const auto version = std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version("RAW-COPY"));
  ASSERT_TRUE(master && version);
  // The version shares its master's path text: a copy given the preview's file must not move it.
  const auto original = master->masterPath();
  ASSERT_TRUE(original);
  EXPECT_EQ(version->masterPath(), original);
  const auto other = reader->version("SMALL");
  const VersionPreview onDisk("RAW-COPY", PreviewQuality::largeSize, ImageType::JPG, 300, 200,
                              std::string("/previews/p.jpg"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(std::get<0>(master->synthesize(*other, onDisk, "", false)));

  const auto [fromPath, pathVersion, text] = master->synthesize(*version, onDisk, "", true);
  ASSERT_TRUE(fromPath && pathVersion);
  EXPECT_EQ(fromPath->masterPath(), "/previews/p.jpg");
  // The preview's master still tells where the catalog recorded the original.
  ASSERT_TRUE(master->recordedMasterPath());
  EXPECT_EQ(fromPath->recordedMasterPath(), master->recordedMasterPath());
  EXPECT_NE(fromPath->recordedMasterPath(), fromPath->masterPath());
  EXPECT_FALSE(fromPath->fileSize().has_value());
  EXPECT_FALSE(fromPath->isTrulyRaw());
  EXPECT_TRUE(std::dynamic_pointer_cast<LightroomMasterDefinition>(fromPath)->fileIsPreview);
  EXPECT_EQ(pathVersion->masterUuid(), fromPath->uuid());
  EXPECT_EQ(pathVersion->versionNumber(), 0);
  EXPECT_EQ(pathVersion->versionName(), version->versionName());

  const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
  const VersionPreview inMemory("RAW-COPY", PreviewQuality::largeSize, ImageType::JPG, std::nullopt, std::nullopt,
                                std::nullopt, jpeg, PreviewDataType::jpegData, std::nullopt, std::nullopt);
  const auto [written, suffixed, ignored] = master->synthesize(*version, inMemory, " (preview) ", true);
  ASSERT_TRUE(written && suffixed);
  const auto path = *written->masterPath();
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::path(path).filename().string().substr(36), " (preview).jpg");
  EXPECT_EQ(written->fileWidth(), 30);
  EXPECT_EQ(written->fileSize(), jpeg.size());
  EXPECT_EQ(suffixed->versionName(), " (preview)");
  EXPECT_NE(suffixed->uuid(), written->uuid());
  EXPECT_NE(written->uuid(), fromPath->uuid());
  EXPECT_EQ(master->masterPath(), original);
  EXPECT_EQ(version->masterPath(), original);
  fs::remove(path);
}

// A preview is written into the reader's private folder, which goes when the reader unloads: the
// masters share the folder without keeping it, and one kept beyond the reader writes nowhere.
TEST_F(LightroomFilesTest, APreviewIsNotWrittenOnceTheReaderUnloaded) {
  const auto reader = loaded();
  const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("RAW"));
  const auto version = reader->version("RAW-COPY");
  ASSERT_TRUE(master && version && master->_folders);
  EXPECT_FALSE(master->_folders->previewFolder.expired());
  reader->unLoad();
  EXPECT_TRUE(master->_folders->previewFolder.expired());
  const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
  const VersionPreview inMemory("RAW-COPY", PreviewQuality::largeSize, ImageType::JPG, std::nullopt, std::nullopt,
                                std::nullopt, jpeg, PreviewDataType::jpegData, std::nullopt, std::nullopt);
  EXPECT_THROW(master->synthesize(*version, inMemory, "", false), CatalogError);
}

}  // namespace
}  // namespace tremoline::kit
