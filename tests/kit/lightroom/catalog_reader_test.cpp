#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/util/cancellation.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_signature.h"
#include "platform/progress/progress.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using tests::LightroomImageRow;

constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";
constexpr const char* kSmart = "com.adobe.ag.library.smart_collection";

// A reader that takes every value from the catalog, none from the files it names.
std::shared_ptr<LightroomCatalogHelper> catalogOnlyReader(const std::string& path) {
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  return LightroomCatalogHelper::make(path, configuration);
}

// A version of some other catalog kind.
class ForeignVersion final : public testing::BlankVersion {
 public:
  std::string uuid() const override { return "FOREIGN"; }
  std::string masterUuid() const override { return "FOREIGN"; }
};

// One catalog with a bit of everything the reader reads.
class LightroomCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photos = folder.path() / "Photos";
    fs::create_directories(photos / "2019");
    std::ofstream(photos / "2019" / "IMG_1.jpg") << "twelve bytes";
    catalogPath = folder.file("Main.lrcat");
    LightroomFixture f(catalogPath);
    f.setVariable("Adobe_storeProviderID", std::string("CATALOG-UUID-1"));
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto year = f.addFolder(root, "2019/");
    const auto offlineRoot = f.addRootFolder("/Volumes/Offline Disk/Pictures/", "Pictures");
    const auto offlineFolder = f.addFolder(offlineRoot, "");

    LightroomImageRow jpg;
    jpg.pick = -1;
    jpg.colorLabels = "Red";
    jpg.touchTime = 86400.0;
    jpg.rating = 3;
    m1 = f.addMaster("M1", year, "IMG_1", jpg);
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    raw.orientation = std::string("BC");
    raw.captureTime = std::string("2019-06-22T14:05:31");
    m2 = f.addMaster("M2", year, "IMG_2", raw);
    LightroomImageRow dng;
    dng.fileFormat = "DNG";
    dng.captureTime = std::string("2020-03-01T10:00:00");
    m3 = f.addMaster("M3", offlineFolder, "IMG_3", dng);
    f.addAdditionalMetadata(m3, true);

    LightroomImageRow copyA;
    copyA.uuid = "V1A";
    copyA.masterImage = m1;
    copyA.copyName = "Black and white";
    copyA.pick = 0;
    copyA.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m1}).value();
    v1a = f.addImage(copyA);
    LightroomImageRow copyB = copyA;
    copyB.uuid = "V1B";
    copyB.copyName = "Cropped";
    copyB.pick = 1;
    copyB.colorLabels = "teal";
    copyB.touchTime = 0;
    copyB.copyCreationTime = 86400.0;
    v1b = f.addImage(copyB);
    // A copy of a copy has no master of its own.
    LightroomImageRow orphan = copyA;
    orphan.uuid = "ORPHAN";
    orphan.masterImage = v1a;
    f.addImage(orphan);
    // A master whose file reference is not a number: a bad row, reported, reading goes on.
    LightroomImageRow bad;
    bad.uuid = "BAD";
    const auto badId = f.addImage(bad);
    f.db().execute("UPDATE Adobe_images SET rootFile = 'not a number' WHERE id_local = ?", {badId});

    f.addDevelopSettings(m1, std::string("this is no develop text"));
    f.addDevelopSettings(m2, LightroomFixture::developText("Temperature = 5500,\nTint = 150,\nExposure2012 = 0.5"));
    f.addDevelopSettings(v1a, LightroomFixture::developText(
                                  "ConvertToGrayscale = true,\nToneCurvePV2012 = { 0,\n0,\n128,\n140,\n255,\n255 }"));
    f.addDevelopSettings(v1b,
                         LightroomFixture::developText(
                             "CropAngle = 5,\nCropLeft = 0.1,\nCropTop = 0.1,\nCropRight = 0.8,\nCropBottom = 0.9"),
                         4000, 3000);

    const auto places = f.addKeyword("KW-PLACES", "Places", std::nullopt);
    const auto paris = f.addKeyword("KW-PARIS", "Paris", places);
    alice = f.addKeyword("KW-ALICE", "Alice", std::nullopt, std::string("person"));
    f.addKeyword("KW-BOB", "Bob", std::nullopt, std::string("Person"));
    f.tagImage(m1, paris);
    f.tagImage(m1, alice);

    const auto faceAB = f.addFace(m1, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "AB");
    const auto faceBC = f.addFace(m2, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "BC");
    const auto unconfirmed = f.addFace(m2, 0.1, 0.1, 0.2, 0.1, 0.1, 0.2, 0.2, 0.2, "AB");
    const auto badCode = f.addFace(m2, 0.1, 0.1, 0.2, 0.1, 0.1, 0.2, 0.2, 0.2, "ab");
    f.linkFace(faceAB, alice, 1);
    f.linkFace(faceBC, alice, 1);
    f.linkFace(unconfirmed, alice, 0);
    f.linkFace(badCode, alice, 1);

    trips = f.addCollection("Trips", kGroup);
    const auto parisAlbum = f.addCollection("Paris", kCollection, trips, 0);
    f.addCollectionImage(parisAlbum, m1);
    f.addCollectionImage(parisAlbum, v1a);
    f.addCollectionImage(parisAlbum, v1a);
    f.addCollection("Best", kCollection);
    const auto smart = f.addCollection("Five stars", kSmart);
    f.addSmartCollectionContent(smart, "s = { { criteria = \"rating\", operation = \">=\", value = 5 } }");
    f.addCollection("Quick Collection", kCollection, std::nullopt, 1);

    const auto stack = f.addFolderStack("STACK-1", true, "stack");
    f.addFolderStackImage(stack, m2, "2.0");
    f.addFolderStackImage(stack, m1, "1.0");
    const auto collectionStack = f.addCollectionStack("STACK-2", parisAlbum, false);
    f.addCollectionStackImage(collectionStack, parisAlbum, v1a, "1.0");

    const auto import = f.addImport(std::string("Trip"), "2019-07-01T10:00:00");
    f.addImportImage(m1, import);
    f.addImportImage(m2, import);
    f.close();
  }

  std::shared_ptr<LightroomCatalogHelper> loaded(CatalogLoadingHint hint = CatalogLoadingHint::standard) {
    auto reader = catalogOnlyReader(catalogPath);
    EXPECT_TRUE(reader);
    reader->load(hint);
    return reader;
  }

  static std::shared_ptr<LightroomVersionDefinition> asLightroom(const VersionDefinitionPtr& version) {
    return std::dynamic_pointer_cast<LightroomVersionDefinition>(version);
  }

  // A reading of one master's versions finds the masters by their ids, whatever was let go before.
  static void expectEachMastersVersionsReadAgain(LightroomCatalogHelper& reader) {
    for (const auto* uuid : {"M1", "M2"}) {
      const auto again = reader.incrementalVersions(*reader.master(uuid));
      ASSERT_TRUE(again) << uuid;
      EXPECT_EQ(again->size(), std::string(uuid) == "M1" ? 3u : 1u) << uuid;
      for (const auto& version : *again) EXPECT_EQ(version->masterUuid(), uuid);
    }
  }

  tests::TemporaryFolder folder;
  fs::path photos;
  std::string catalogPath;
  std::int64_t m1 = 0, m2 = 0, m3 = 0, v1a = 0, v1b = 0, alice = 0, trips = 0;
};

TEST_F(LightroomCatalogTest, FactoryMakesTheReaderOnlyForAFile) {
  const auto reader = CatalogHelperFactory::getCatalogHelper(catalogPath, {});
  ASSERT_TRUE(std::dynamic_pointer_cast<LightroomCatalogHelper>(reader));
  EXPECT_FALSE(LightroomCatalogHelper::make(folder.path().string(), {}));
  EXPECT_FALSE(LightroomCatalogHelper::make(folder.file("missing.lrcat"), {}));
}

TEST_F(LightroomCatalogTest, SummaryCountsAndIdentity) {
  const auto reader = loaded();
  EXPECT_EQ(reader->catalogUUID(), "CATALOG-UUID-1");
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->databaseVersion, "1100000");
  ASSERT_TRUE(info->appVersion);
  EXPECT_EQ(info->appVersion->major, 11);
  EXPECT_EQ(info->photoCount->rawMasterCount, 2);   // RAW and DNG
  EXPECT_EQ(info->photoCount->jpegMasterCount, 2);  // M1 and the bad row
  EXPECT_EQ(info->photoCount->versionCount, 7);
  EXPECT_EQ(info->albumCount, 2);  // Paris and Best; sets, smart and system collections do not count
  EXPECT_EQ(info->faceCount, 1);
  EXPECT_EQ(info->faceDetectionCount, 3);
  // The one touched image (a day after 2001-01-01); untouched ones keep 0, which is no edit.
  ASSERT_TRUE(info->lastEditDate);
  EXPECT_EQ(*info->lastEditDate, std::chrono::system_clock::time_point(std::chrono::seconds(978307200 + 86400)));
  const auto signature = reader->signature();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->masterCount(), 4);
  EXPECT_EQ(signature->albumMetaHash()->size(), 40u);
  EXPECT_EQ(reader->signature(), signature);
}

// Loaded for its summary alone, the reader answers the summary and the file paths of a whole load;
// faces that cannot be read do not fail it, and a later load reads the rest (and fails on them).
TEST_F(LightroomCatalogTest, SummaryLoadGivesTheSummaryOfAWholeLoadAndLoadsWholeLater) {
  const auto whole = loaded();
  const auto paths = [](LightroomCatalogHelper& reader) {
    std::multiset<std::pair<std::string, std::string>> found;
    for (const auto& file : reader.masterFilePaths(nullptr))
      found.emplace(file.path.value_or("-"), file.resolution.value_or("-"));
    return found;
  };
  auto summary = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(summary->loadForSummary());
  ASSERT_TRUE(summary->getInfo());
  EXPECT_EQ(summary->getInfo()->toJSON(), whole->getInfo()->toJSON());
  EXPECT_EQ(summary->catalogUUID(), "CATALOG-UUID-1");
  EXPECT_EQ(paths(*summary), paths(*whole));
  EXPECT_FALSE(summary->keywordManager()->keyword(std::string("KW-PARIS")));
  ASSERT_TRUE(summary->load(CatalogLoadingHint::standard));
  EXPECT_TRUE(summary->keywordManager()->keyword(std::string("KW-PARIS")));
  EXPECT_EQ(summary->detectedFaces().size(), whole->detectedFaces().size());

  {
    core::db::Database db(catalogPath);
    db.execute("DROP TABLE AgLibraryFace");
    db.execute("CREATE VIEW AgLibraryFace AS SELECT * FROM NoSuchTable");
  }
  auto damaged = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(damaged->loadForSummary());
  EXPECT_EQ(damaged->getInfo()->faceDetectionCount, whole->getInfo()->faceDetectionCount);
  try {
    damaged->load(CatalogLoadingHint::standard);
    FAIL() << "the faces were read";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotAccessDetectedFaces);
  }
}

TEST_F(LightroomCatalogTest, MastersWithSizesOrientationAndBadRows) {
  const auto reader = loaded();
  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 3u);
  const auto m1Def = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("M1"));
  ASSERT_TRUE(m1Def);
  EXPECT_EQ(m1Def->masterPath(), (photos / "2019" / "IMG_1.jpg").string());
  EXPECT_EQ(m1Def->fileSize(), 12u);
  EXPECT_EQ(m1Def->fileFormat(), ImageType::JPG);
  EXPECT_EQ(m1Def->importUuid(), "1");
  EXPECT_TRUE(m1Def->changeTag().has_value());
  EXPECT_EQ(m1Def->metadata()->starRating(), 3);
  EXPECT_EQ(m1Def->metadata()->description(),
            "\U0001F4F8 Adobe Lightroom Metadata (Caption: Untitled), Creator: Unspecified, Copyright: Unspecified, "
            "Rating: \u272A\u272A\u272A");
  const auto m2Def = reader->master("M2");
  EXPECT_EQ(m2Def->pixelWidth(), 4000);
  EXPECT_EQ(m2Def->pixelHeight(), 6000);
  EXPECT_TRUE(m2Def->isTrulyRaw());
  EXPECT_FALSE(std::dynamic_pointer_cast<LightroomMasterDefinition>(m2Def)->changeTag().has_value());
  const auto m3Def = reader->master("M3");
  EXPECT_FALSE(m3Def->isTrulyRaw());  // DNG, whatever isRawFile says
  EXPECT_FALSE(m3Def->fileSize().has_value());
  EXPECT_EQ(reader->offlineMasterCount(), 1);
  const auto issues = reader->readingIssues();
  ASSERT_TRUE(std::any_of(issues.begin(), issues.end(), [](const auto& issue) {
    return issue.objectId == "BAD" && issue.kind == LightroomReadingIssue::Kind::corruptedRow;
  }));
  // Stable change tags: the same catalog gives the same tag in every reader.
  EXPECT_EQ(loaded()->master("M1")->uuid(), "M1");
  EXPECT_EQ(std::dynamic_pointer_cast<LightroomMasterDefinition>(loaded()->master("M1"))->changeTag(),
            m1Def->changeTag());
}

// Capture times another tool wrote: the readable forms keep their instant and offset; a text that
// says no instant leaves the photo undated and is named in the report by its file.
TEST_F(LightroomCatalogTest, CaptureTimesOfOtherWritersReadOrAreReported) {
  core::db::Database db(catalogPath);
  db.execute("UPDATE Adobe_images SET captureTime = '2019-05-04T10:11:12+0100' WHERE id_global = 'M2'");
  db.execute("UPDATE Adobe_images SET captureTime = '2019:05:04 10:11:12' WHERE id_global = 'M3'");
  db.execute("UPDATE Adobe_images SET captureTime = '4 May 2019, 10:11' WHERE id_global = 'M1'");
  const auto reader = loaded();
  reader->masters(nullptr);
  const auto m2Def = reader->master("M2");
  ASSERT_TRUE(m2Def->captureDate());
  EXPECT_EQ(m2Def->captureDateOffset(), 3600);
  EXPECT_TRUE(reader->master("M3")->captureDate());
  EXPECT_FALSE(reader->master("M1")->captureDate());
  std::vector<LightroomReadingIssue> dates;
  for (const auto& issue : reader->readingIssues())
    if (issue.message.find("capture time") != std::string::npos) dates.push_back(issue);
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(dates[0].kind, LightroomReadingIssue::Kind::valueLost);
  EXPECT_NE(dates[0].objectId.find("IMG_1.jpg"), std::string::npos) << dates[0].objectId;
  EXPECT_NE(dates[0].objectId.find("4 May 2019, 10:11"), std::string::npos) << dates[0].objectId;
  const auto losses = reader->readingLosses();
  EXPECT_TRUE(
      std::any_of(losses.begin(), losses.end(), [&](const auto& loss) { return loss.objectId == dates[0].objectId; }));
}

TEST_F(LightroomCatalogTest, MasterWithTwoVirtualCopies) {
  const auto reader = loaded();
  const auto versions = reader->versions(*reader->master("M1"));
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 3u);
  const auto own = asLightroom((*versions)[0]);
  const auto copyA = asLightroom((*versions)[1]);
  const auto copyB = asLightroom((*versions)[2]);
  EXPECT_TRUE(own->isMasterVersion());
  EXPECT_FALSE(own->versionName().has_value());
  EXPECT_FALSE(copyA->isMasterVersion());
  EXPECT_EQ(copyA->versionName(), "Black and white");
  EXPECT_EQ(copyB->versionNumber(), -1);
  // Picks and labels.
  EXPECT_EQ(own->flagStatus(), PhotoStatusFlag::rejected);
  EXPECT_EQ(copyA->flagStatus(), PhotoStatusFlag::none);
  EXPECT_EQ(copyB->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(own->colorTag(), PhotoColorTag::red);
  EXPECT_EQ(copyB->colorTag(), PhotoColorTag::clear);
  // Edit dates in seconds since 2001.
  const auto secondsSince1970 = [](const std::optional<Date>& date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
  };
  EXPECT_EQ(secondsSince1970(own->lastEditedDate()), 978307200 + 86400);
  EXPECT_EQ(secondsSince1970(copyB->lastEditedDate()), 978307200 + 86400);
  // The bad master row still has its version row; only the orphan copy is left out.
  EXPECT_EQ(reader->versions(nullptr).size(), 6u);
}

// A version answers for its master (path, sizes, orientation) from the master it was read with,
// in a whole reading, in one master's and after the reader is gone.
TEST_F(LightroomCatalogTest, VersionsAnswerForTheirMasterHoweverRead) {
  VersionDefinitionPtr kept;
  std::optional<std::string> path;
  {
    const auto reader = loaded();
    const auto master = reader->master("M2");
    ASSERT_TRUE(master && master->masterPath());
    path = master->masterPath();
    const auto same = [&master](const VersionDefinition& version) {
      EXPECT_EQ(version.masterPath(), master->masterPath());
      EXPECT_EQ(version.masterPixelWidth(), master->pixelWidth());
      EXPECT_EQ(version.masterPixelHeight(), master->pixelHeight());
      EXPECT_EQ(version.masterOrientation(), master->orientation());
    };
    const auto alone = reader->incrementalVersions(*master);
    ASSERT_TRUE(alone && alone->size() == 1u);
    same(*alone->front());
    reader->versions(nullptr);
    kept = reader->version("M2");
    ASSERT_TRUE(kept);
    same(*kept);
  }
  EXPECT_EQ(kept->masterPath(), path);
}

TEST_F(LightroomCatalogTest, DevelopSettingsCropStraightenAndUndecodableTexts) {
  const auto reader = loaded();
  reader->versions(nullptr);
  const auto copyB = asLightroom(reader->version("V1B"));
  ASSERT_TRUE(copyB && copyB->adjustments());
  EXPECT_EQ(copyB->pixelWidth(), 4000);
  const auto stack = copyB->adjustments();
  ASSERT_TRUE(stack->straightenAdjustment());
  EXPECT_DOUBLE_EQ(stack->straightenAdjustment()->rotation, -5);
  ASSERT_TRUE(stack->cropAdjustment());
  EXPECT_TRUE(stack->cropAdjustment()->isEnabled);
  EXPECT_EQ(stack->cropAdjustment()->originalSize, (core::CGSize{6000, 4000}));
  EXPECT_EQ(stack->origin(), DataOrigin::originalOK);

  const auto bw = asLightroom(reader->version("V1A"))->adjustments();
  ASSERT_TRUE(bw->developAdjustment()->bwChannelMixer.bwColorMix);
  ASSERT_TRUE(bw->developAdjustment()->curves.rgbCurve);
  EXPECT_EQ(bw->developAdjustment()->curves.rgbCurve->size(), 3u);

  const auto raw = asLightroom(reader->version("M2"));
  EXPECT_EQ(raw->pixelWidth(), 4000);
  EXPECT_EQ(raw->pixelHeight(), 6000);
  EXPECT_TRUE(raw->hasRawMaster());
  EXPECT_EQ(raw->rotation(), 90);
  EXPECT_EQ(raw->adjustments()->developAdjustment()->color.wb.tint(), 100);

  // The undecodable text leaves M1 unedited and becomes an issue of the conversion.
  const auto unedited = asLightroom(reader->version("M1"))->adjustments();
  EXPECT_EQ(unedited->origin(), DataOrigin::originalPartial);
  EXPECT_FALSE(unedited->developAdjustment()->hasValues());
  FoldersCatalogCreatorOptions into("Out", (folder.path() / "out").string(), FolderLayoutType::Flat);
  const auto outcome = convertIntoFolders(reader, into);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogEdits,
                                       CatalogCreatorIssueSubCategory::corruptedDataInSource()),
            1u);
  // The copy of a copy has no master: reported, not read.
  const auto issues = reader->readingIssues();
  EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [](const auto& i) { return i.objectId == "ORPHAN"; }));
  EXPECT_FALSE(reader->version("ORPHAN"));
}

// Once a writer wrote a master and its versions, the reader lets their metadata and edits go; what
// the later steps ask (uuids, names, paths, the pair) stays, and the other masters keep everything.
TEST_F(LightroomCatalogTest, WrittenPhotosLetTheirMetadataAndEditsGo) {
  const auto reader = loaded();
  reader->versions(nullptr);
  const auto m1Master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("M1"));
  ASSERT_TRUE(m1Master && m1Master->metadata());
  const auto path = m1Master->masterPath();
  const auto name = m1Master->fileName();
  ASSERT_TRUE(asLightroom(reader->version("V1B"))->adjustments());
  ASSERT_TRUE(asLightroom(reader->version("M2"))->adjustments());
  ASSERT_TRUE(reader->keywords(reader->version("V1A").get()));

  reader->letWrittenPhotosGo({"M1"});
  EXPECT_FALSE(m1Master->metadata());
  EXPECT_EQ(reader->master("M1"), m1Master);
  EXPECT_EQ(m1Master->masterPath(), path);
  EXPECT_EQ(m1Master->fileName(), name);
  const auto versions = reader->versions(*m1Master);
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 3u);
  for (const auto& version : *versions) {
    EXPECT_FALSE(version->metadata());
    EXPECT_FALSE(version->adjustments());
    EXPECT_EQ(version->masterUuid(), "M1");
    EXPECT_EQ(version->masterPath(), path);
    EXPECT_FALSE(reader->keywords(version.get()));
  }
  EXPECT_EQ(asLightroom(reader->version("V1A"))->versionName(), "Black and white");
  EXPECT_TRUE(asLightroom(reader->version("M2"))->adjustments());
  EXPECT_TRUE(reader->master("M2")->metadata());
  EXPECT_EQ(reader->versions(nullptr).size(), 6u);
  // A reading of one master's versions after the release still finds the masters by their ids.
  expectEachMastersVersionsReadAgain(*reader);
}

// A writer that reads the catalog whole no more says so before it writes: the photos keep all
// they hold, and a reading of one master's versions after still finds the masters by their ids;
// the connections' large page caches of the whole readings go with them.
TEST_F(LightroomCatalogTest, WholeReadingsLetGoKeepEveryPhotoAsItWas) {
  const auto reader = loaded();
  reader->versions(nullptr);
  const auto m1Master = reader->master("M1");
  const auto copy = reader->version("V1B");
  ASSERT_TRUE(m1Master && m1Master->metadata() && copy);
  const auto edits = asLightroom(copy)->adjustments();
  ASSERT_TRUE(edits);
  ASSERT_TRUE(reader->keywords(reader->version("V1A").get()));

  std::vector<std::int64_t> caches;
  const auto cacheSizes = [&](core::db::Database& db) {
    caches.push_back(db.fetchValue<std::int64_t>("PRAGMA cache_size").value_or(0));
  };
  reader->dbQueue()->withEachIdleConnection(cacheSizes);
  ASSERT_FALSE(caches.empty());
  EXPECT_NE(std::count(caches.begin(), caches.end(), -2000), static_cast<std::ptrdiff_t>(caches.size()));

  reader->letWholeReadingsGo();
  caches.clear();
  reader->dbQueue()->withEachIdleConnection(cacheSizes);
  EXPECT_EQ(caches, std::vector<std::int64_t>(caches.size(), -2000));
  EXPECT_EQ(reader->master("M1"), m1Master);
  EXPECT_TRUE(m1Master->metadata());
  EXPECT_EQ(reader->version("V1B"), copy);
  EXPECT_EQ(asLightroom(copy)->adjustments(), edits);
  EXPECT_TRUE(reader->keywords(reader->version("V1A").get()));
  EXPECT_EQ(reader->versions(nullptr).size(), 6u);
  expectEachMastersVersionsReadAgain(*reader);
}

// Forgotten versions are gone from every map of the reader (the objects are freed), and asking for
// them again is an error rather than an empty answer; the master and the other photos stay.
TEST_F(LightroomCatalogTest, ForgottenVersionsAreFreedAndNotAnsweredAgain) {
  const auto reader = loaded();
  reader->versions(nullptr);
  const auto m1Master = reader->master("M1");
  std::weak_ptr<const VersionDefinition> copyA = reader->version("V1A");
  ASSERT_FALSE(copyA.expired());

  EXPECT_EQ(reader->forgetWrittenVersions({"M1"}), (std::vector<std::string>{"M1", "V1A", "V1B"}));
  EXPECT_TRUE(copyA.expired());
  EXPECT_FALSE(reader->version("V1A"));
  EXPECT_FALSE(reader->version("M1"));
  EXPECT_THROW(reader->versions(*m1Master), CatalogError);
  EXPECT_THROW(reader->versions(nullptr), CatalogError);
  EXPECT_EQ(reader->master("M1"), m1Master);
  EXPECT_EQ(m1Master->masterPath(), (photos / "2019" / "IMG_1.jpg").string());
  const auto m2Versions = reader->versions(*reader->master("M2"));
  ASSERT_TRUE(m2Versions);
  EXPECT_EQ(m2Versions->size(), 1u);
  EXPECT_TRUE(reader->version("M2"));
  // Forgetting again, or an unknown master, forgets nothing more.
  EXPECT_TRUE(reader->forgetWrittenVersions({"M1", "NOT-A-MASTER"}).empty());
}

// A reading that never completed keeps its versions: they are read again when asked.
TEST_F(LightroomCatalogTest, VersionsOfAnUnfinishedReadingAreNotForgotten) {
  const auto reader = loaded();
  EXPECT_TRUE(reader->forgetWrittenVersions({"M1"}).empty());
  const auto versions = reader->versions(*reader->master("M1"));
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->size(), 3u);
}

// The run's release forgets every written version, those of stacks too; the stacks' phase finds
// each member's master in what the first release gathered. A master not released keeps its own.
TEST_F(LightroomCatalogTest, ReleasedPhotosLetTheVersionsOfStacksGoButKnowTheirMasters) {
  const auto reader = loaded();
  ConversionCoordinator coordinator(reader, nullptr);
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_FALSE(error);
  ASSERT_TRUE(coordinator.isPrepared());
  const auto m1Master = coordinator.master("M1");
  const auto m3Master = coordinator.master("M3");
  ASSERT_TRUE(m1Master && m3Master && coordinator.version("M3") && coordinator.version("V1A"));
  std::weak_ptr<const VersionDefinition> m1Version = reader->version("M1");
  std::weak_ptr<const VersionDefinition> m3Version = reader->version("M3");

  coordinator.releaseWrittenPhotos({"M1", "M3"});
  // M1's own version is in a folder stack, V1A in a collection stack.
  for (const std::string uuid : {"M1", "V1A", "V1B", "M3"}) {
    SCOPED_TRACE(uuid);
    EXPECT_FALSE(coordinator.version(uuid));
    EXPECT_FALSE(reader->version(uuid));
  }
  EXPECT_TRUE(m1Version.expired());
  EXPECT_TRUE(m3Version.expired());
  EXPECT_THROW(reader->versions(*m1Master), CatalogError);
  EXPECT_THROW(reader->versions(*m3Master), CatalogError);
  EXPECT_EQ(coordinator.master("M3"), m3Master);
  EXPECT_TRUE(coordinator.version("M2"));
  EXPECT_EQ(coordinator.stackVersionMaster("M1"), "M1");
  EXPECT_EQ(coordinator.stackVersionMaster("V1A"), "M1");
  EXPECT_EQ(coordinator.stackVersionMaster("M2"), "M2");
  for (const std::string uuid : {"V1B", "M3"}) EXPECT_FALSE(coordinator.stackVersionMaster(uuid)) << uuid;
  std::set<std::string> stackUuids;
  for (const auto& stack : coordinator.stacks()) stackUuids.insert(stack->uuid());
  EXPECT_EQ(stackUuids, (std::set<std::string>{"STACK-1", "STACK-2"}));
  // Released masters' bulk goes as before.
  EXPECT_FALSE(reader->master("M1")->metadata());
  EXPECT_FALSE(reader->master("M3")->metadata());
}

// The metadata of two readings of one photo say the same (rows, dates, orientation, XMP).
void expectSameMetadata(const std::shared_ptr<const PhotoMetadata>& read,
                        const std::shared_ptr<const PhotoMetadata>& again) {
  ASSERT_EQ(!read, !again);
  if (!read) return;
  EXPECT_EQ(again->description(), read->description());
  const auto* a = dynamic_cast<const LightroomPhotoMetadata*>(read.get());
  const auto* b = dynamic_cast<const LightroomPhotoMetadata*>(again.get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->captureDate(), a->captureDate());
  EXPECT_EQ(b->storedRating(), a->storedRating());
  EXPECT_EQ(b->internedTexts(), a->internedTexts());
  EXPECT_EQ(b->xmp(), a->xmp());
  EXPECT_EQ(b->exifData().has_value(), a->exifData().has_value());
  EXPECT_EQ(b->iptcData().has_value(), a->iptcData().has_value());
  EXPECT_EQ(b->iptcCity(), a->iptcCity());
  EXPECT_EQ(b->exifCameraModel(), a->exifCameraModel());
  EXIF exifA, exifB;
  a->complete(exifA);
  b->complete(exifB);
  EXPECT_TRUE(exifB.image == exifA.image);
  EXPECT_TRUE(exifB.photo == exifA.photo);
  EXPECT_TRUE(exifB.exposure == exifA.exposure);
  EXPECT_TRUE(exifB.gps == exifA.gps);
  EXPECT_EQ(exifB.utcOffset, exifA.utcOffset);
  EXPECT_TRUE(exifB._captureDate == exifA._captureDate && exifB._originalDate == exifA._originalDate);
}

// For a writer that takes the photos a part at a time, the reading keeps no decoded develop
// settings nor metadata: they are made again, the same, when asked for, held from the part's start
// until it is let go. A text that did not decode keeps its partial stack and its reason.
TEST_F(LightroomCatalogTest, DevelopSettingsForAWriterByPartAreDecodedAgainTheSame) {
  // The copies of M1 record no offset of their own: they take their master's.
  core::db::Database(catalogPath)
      .execute("UPDATE Adobe_images SET captureTime = '2019-06-22T14:05:31+02:00' WHERE id_global = 'M1'");
  const auto whole = loaded();
  whole->versions(nullptr);
  const auto byPart = loaded();
  byPart->willWritePhotosByPart();
  const auto versions = byPart->versions(nullptr);
  ASSERT_EQ(versions.size(), 6u);
  for (const auto& version : versions) {
    SCOPED_TRACE(version->uuid());
    expectSameMetadata(whole->version(version->uuid())->metadata(), version->metadata());
    const auto read = whole->version(version->uuid())->adjustments();
    const auto again = version->adjustments();
    ASSERT_EQ(!read, !again);
    if (!read) continue;
    EXPECT_EQ(again->description(), read->description());
    EXPECT_EQ(again->origin(), read->origin());
    EXPECT_EQ(again->cropAdjustment(), read->cropAdjustment());
    EXPECT_EQ(again->straightenAdjustment(), read->straightenAdjustment());
    EXPECT_TRUE(again->developAdjustment() == read->developAdjustment());
    EXPECT_TRUE(again->localAdjustment() == read->localAdjustment());
  }
  for (const auto& master : byPart->masters(nullptr)) {
    SCOPED_TRACE(master->uuid());
    expectSameMetadata(whole->master(master->uuid())->metadata(), master->metadata());
  }
  const auto copyB = asLightroom(byPart->version("V1B"));
  EXPECT_FALSE(copyB->_adjustments || copyB->_metadata);
  // The reading by part only checks the texts; one that does not decode says why, as a whole
  // reading does, and is reported alike.
  const auto unreadable = asLightroom(byPart->version("M1"))->_adjustments;
  ASSERT_TRUE(unreadable && unreadable->decodingError);
  EXPECT_EQ(unreadable->decodingError, asLightroom(whole->version("M1"))->_adjustments->decodingError);
  const auto issuesByPart = byPart->readingIssues();
  const auto issuesWhole = whole->readingIssues();
  ASSERT_EQ(issuesByPart.size(), issuesWhole.size());
  for (std::size_t i = 0; i < issuesWhole.size(); ++i) {
    EXPECT_EQ(issuesByPart[i].kind, issuesWhole[i].kind);
    EXPECT_EQ(issuesByPart[i].objectId, issuesWhole[i].objectId);
    EXPECT_EQ(issuesByPart[i].message, issuesWhole[i].message);
  }
  EXPECT_TRUE(std::any_of(issuesByPart.begin(), issuesByPart.end(), [](const LightroomReadingIssue& issue) {
    return issue.kind == LightroomReadingIssue::Kind::undecodableDevelopSettings && issue.objectId == "M1";
  }));

  byPart->holdPhotosForWriting({"M1"});
  ASSERT_TRUE(copyB->_adjustments && copyB->_metadata);
  EXPECT_EQ(copyB->adjustments(), copyB->adjustments());
  EXPECT_TRUE(std::dynamic_pointer_cast<LightroomMasterDefinition>(byPart->master("M1"))->_metadata);
  EXPECT_FALSE(asLightroom(byPart->version("M2"))->_adjustments);
  byPart->letWrittenPhotosGo({"M1"});
  EXPECT_FALSE(copyB->adjustments() || copyB->metadata());
  EXPECT_FALSE(byPart->version("M1")->adjustments());
  EXPECT_FALSE(byPart->master("M1")->metadata());
  EXPECT_TRUE(byPart->version("M2")->adjustments() && byPart->master("M2")->metadata());
}

// A part held for a writer reads each table once for all its images: every photo gets the rows its
// own queries give (of an image's several rows the first), its packet, and nothing of another image.
TEST_F(LightroomCatalogTest, APartHeldForAWriterHasTheRowsOfAWholeReading) {
  {
    core::db::Database db(catalogPath);
    // A later develop row of M2 and a later IPTC row of M1 are not theirs.
    db.execute("CREATE TEMP TABLE later AS SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?", {m2});
    db.execute("UPDATE later SET id_local = id_local + 1000, text = 's = { Exposure2012 = 3 }'");
    db.execute("INSERT INTO Adobe_imageDevelopSettings SELECT * FROM later");
    for (const auto& [image, caption] : std::vector<std::pair<std::int64_t, std::string>>{
             {m1, "First"}, {m1, "Second"}, {v1b, "Cropped copy"}, {m2, "Raw"}})
      db.execute("INSERT INTO AgLibraryIPTC (image, caption, copyright) VALUES (?, ?, 'Me')", {image, caption});
    db.execute("INSERT INTO AgHarvestedExifMetadata (image, aperture, focalLength, gpsSequence) VALUES (?, 4, 35, 0)",
               {m2});
    db.execute("INSERT INTO AgHarvestedIptcMetadata (image, locationDataOrigination) VALUES (?, 'unset')", {v1a});
    db.execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES ('AM-M2', ?, 1, ?)",
               {m2, std::string("<x:xmpmeta><rdf:RDF/></x:xmpmeta>")});
  }
  const auto whole = loaded();
  whole->versions(nullptr);
  const auto byPart = loaded();
  byPart->willWritePhotosByPart();
  const auto versions = byPart->versions(nullptr);
  ASSERT_EQ(versions.size(), 6u);
  byPart->holdPhotosForWriting({"M1", "M2", "M3"});
  for (const auto& version : versions) {
    SCOPED_TRACE(version->uuid());
    const auto held = asLightroom(version);
    expectSameMetadata(whole->version(version->uuid())->metadata(), held->_metadata);
    const auto read = whole->version(version->uuid())->adjustments();
    ASSERT_EQ(!read, !held->_adjustments);
    if (!read) continue;
    EXPECT_EQ(held->_adjustments->description(), read->description());
    EXPECT_TRUE(held->_adjustments->developAdjustment() == read->developAdjustment());
    EXPECT_EQ(held->_adjustments->cropAdjustment(), read->cropAdjustment());
  }
  for (const auto& uuid : {"M1", "M2", "M3"}) {
    SCOPED_TRACE(uuid);
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(byPart->master(uuid));
    expectSameMetadata(whole->master(uuid)->metadata(), master->_metadata);
  }
  EXPECT_EQ(byPart->master("M1")->metadata()->caption(), "First");
  const auto packet = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(byPart->master("M2")->metadata());
  ASSERT_TRUE(packet && packet->xmp());
}

// For a writer by parts, a master lets its metadata go as soon as it is read: the masters are all
// read before any version, and their held metadata was most of the reading's peak. Its own version,
// read later from the same image's rows, has the metadata a whole reading gives it.
TEST_F(LightroomCatalogTest, AMasterReadForAWriterByPartHoldsNoMetadataUntilItsPart) {
  const auto whole = loaded();
  whole->versions(nullptr);
  const auto byPart = loaded();
  byPart->willWritePhotosByPart();
  const auto masters = byPart->masters(nullptr);
  ASSERT_FALSE(masters.empty());
  for (const auto& master : masters) {
    SCOPED_TRACE(master->uuid());
    EXPECT_FALSE(std::dynamic_pointer_cast<LightroomMasterDefinition>(master)->_metadata);
  }
  const auto versions = byPart->versions(nullptr);
  ASSERT_EQ(versions.size(), 6u);
  for (const auto& version : versions) {
    SCOPED_TRACE(version->uuid());
    expectSameMetadata(whole->version(version->uuid())->metadata(), version->metadata());
  }
  for (const auto& master : masters) {
    SCOPED_TRACE(master->uuid());
    expectSameMetadata(whole->master(master->uuid())->metadata(), master->metadata());
  }
}

// Masters read before a writer asks for its parts let their metadata go with their own versions'
// reading, all to one source, as the masters read after do; written, they keep no source.
TEST_F(LightroomCatalogTest, AMasterReadBeforeTheWriterByPartLetsItsMetadataGoWithItsVersion) {
  const auto whole = loaded();
  whole->versions(nullptr);
  const auto byPart = loaded();
  const auto masters = byPart->masters(nullptr);
  ASSERT_FALSE(masters.empty());
  std::map<std::string, std::optional<std::string>> previews;
  for (const auto& master : masters) previews[master->uuid()] = master->previewPath();
  byPart->willWritePhotosByPart();
  const auto versions = byPart->versions(nullptr);
  ASSERT_EQ(versions.size(), 6u);
  std::set<const LightroomMasterFolders*> folders;
  for (const auto& master : masters) {
    SCOPED_TRACE(master->uuid());
    const auto lightroom = std::dynamic_pointer_cast<LightroomMasterDefinition>(master);
    ASSERT_TRUE(lightroom && lightroom->_folders);
    EXPECT_FALSE(lightroom->_metadata);
    EXPECT_TRUE(lightroom->_metadataDeferred);
    EXPECT_TRUE(lightroom->_folders->photoSource);
    folders.insert(lightroom->_folders.get());
    expectSameMetadata(whole->master(master->uuid())->metadata(), master->metadata());
    EXPECT_EQ(master->previewPath(), previews[master->uuid()]);
  }
  EXPECT_EQ(folders.size(), 1u) << "one copy of the folders for the reading's masters";
  byPart->letWrittenPhotosGo({"M1"});
  const auto written = std::dynamic_pointer_cast<LightroomMasterDefinition>(byPart->master("M1"));
  EXPECT_FALSE(written->metadata());
  EXPECT_FALSE(written->_folders->photoSource);
  EXPECT_EQ(written->previewPath(), previews["M1"]);
}

TEST_F(LightroomCatalogTest, KeywordTreeAndPhotoKeywords) {
  const auto reader = loaded();
  const auto manager = reader->keywordManager();
  const auto paris = manager->keyword(std::string("KW-PARIS"));
  const auto places = manager->keyword(std::string("KW-PLACES"));
  ASSERT_TRUE(paris && places);
  EXPECT_EQ(paris->parent, places->id);
  EXPECT_FALSE(places->parent.has_value());
  EXPECT_FALSE(places->isReferenced);
  EXPECT_TRUE(paris->isReferenced);
  EXPECT_EQ(manager->keyword(std::string("KW-ALICE"))->type, CatalogKeywordType::person);
  EXPECT_FALSE(manager->keyword(std::string("KW-BOB"))->type.has_value());
  const auto m1Version = reader->version("M1");
  EXPECT_FALSE(reader->keywords(nullptr).has_value());
  const auto keywords = reader->keywords(m1Version.get());
  ASSERT_TRUE(keywords);
  EXPECT_EQ(keywords->size(), 2u);
  std::set<std::string> names;
  for (const auto& keyword : *keywords) names.insert(keyword.name.value_or(""));
  EXPECT_EQ(names, (std::set<std::string>{"Paris", "Alice"}));
  EXPECT_TRUE(reader->keywords(reader->version("V1A").get())->empty());
}

// A version's keyword ids come back whole whatever their width, alone or beside narrower ones, for
// a whole reading and for one by parts.
TEST_F(LightroomCatalogTest, PhotoKeywordsKeepIdsOfEveryWidth) {
  const auto wasParis =
      core::db::Database(catalogPath)
          .fetchValue<std::int64_t>("SELECT id_local FROM AgLibraryKeyword WHERE id_global = 'KW-PARIS'")
          .value();
  std::int64_t paris = wasParis;
  for (const std::int64_t id :
       {std::int64_t{-7}, std::int64_t{std::numeric_limits<std::int32_t>::max()},
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
        std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, (std::int64_t{1} << 40) + 3}) {
    SCOPED_TRACE(id);
    {
      core::db::Database db(catalogPath);
      db.execute("UPDATE AgLibraryKeyword SET id_local = ? WHERE id_local = ?", {id, paris});
      db.execute("UPDATE AgLibraryKeywordImage SET tag = ? WHERE tag = ?", {id, paris});
      paris = id;
    }
    for (const bool byParts : {false, true}) {
      SCOPED_TRACE(byParts);
      const auto reader = loaded();
      if (byParts) reader->willWritePhotosByPart();
      const auto keywords = reader->keywords(reader->version("M1").get());
      ASSERT_TRUE(keywords);
      std::vector<std::string> names;
      for (const auto& keyword : *keywords) names.push_back(keyword.name.value_or(""));
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Paris"}));
    }
  }
}

TEST_F(LightroomCatalogTest, FacesForEachOrientation) {
  const auto reader = loaded();
  const auto people = reader->faces();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].name, "Alice");
  EXPECT_EQ(people[0].description(), "Lightroom Face: uuid=KW-ALICE name=Alice full name=Alice email=Unset");
  const auto onM1 = reader->detectedFaces(*reader->version("M1"));
  ASSERT_EQ(onM1.size(), 1u);
  EXPECT_EQ(onM1[0]->rotation(), 0);
  EXPECT_EQ(onM1[0]->rect(), (core::CGRect{0.25, 0.5, 0.25, 0.125}));
  const auto onM2 = reader->detectedFaces(*reader->version("M2"));
  ASSERT_EQ(onM2.size(), 1u);  // the unconfirmed link and the unknown code are dropped
  EXPECT_EQ(onM2[0]->rotation(), 90);
  EXPECT_EQ(onM2[0]->rect(), (core::CGRect{0.375, 0.25, 0.125, 0.25}));
  const auto regionM2 = std::dynamic_pointer_cast<LightroomDetectedFace>(onM2[0]);
  ASSERT_TRUE(regionM2);
  EXPECT_EQ(regionM2->unrotatedRect(), (core::CGRect{0.25, 0.5, 0.25, 0.125}));
  // The face capabilities of the reader protocols.
  const auto* faces = capability<HasFacesInVersions>(std::static_pointer_cast<CatalogHelper>(reader));
  ASSERT_TRUE(faces);
  EXPECT_EQ(reader->detectedFaces().size(), 2u);
  EXPECT_EQ(reader->detectedFaces(std::string("KW-ALICE")).size(), 2u);
  EXPECT_TRUE(reader->detectedFaces(std::string("KW-NOBODY")).empty());
  ASSERT_TRUE(reader->detectedFace("M2|KW-ALICE"));
  EXPECT_EQ(reader->detectedFace("M2|KW-ALICE")->faceUuid(), "KW-ALICE");
  EXPECT_FALSE(reader->detectedFace("M2"));
  EXPECT_NE(regionM2->description().find("rect=(0.250, 0.500, 0.250, 0.125)"), std::string::npos);
  EXPECT_EQ(reader->detectedFaces(people[0]).size(), 2u);
  EXPECT_EQ(reader->detectedFaceUuids(*asLightroom(reader->version("M2"))), std::vector<std::string>{"KW-ALICE"});
  // A version of another kind is the caller's mistake, not a catalog that cannot be read.
  ForeignVersion foreign;
  try {
    reader->detectedFaceUuids(foreign);
    FAIL();
  } catch (const CatalogAPIError& error) {
    EXPECT_EQ(error.errorCase(), CatalogAPIError::Case::unexpectedObjectPassedToCatalogAPI);
  }
  EXPECT_TRUE(reader->detectedFaces(static_cast<const VersionDefinition&>(foreign)).empty());

  for (const auto& [code, expected] : std::vector<std::pair<std::string, core::CGRect>>{
           {"CD", {0.5, 0.375, 0.25, 0.125}}, {"DA", {0.5, 0.5, 0.125, 0.25}}}) {
    const auto face = makeDetectedFace("v", "f", 0.25, 0.5, 0.5, 0.375, 0.5, code);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->rect(), expected) << code;
  }
  EXPECT_EQ(makeDetectedFace("v", "f", 0.25, 0.5, 0.5, 0.375, 0.5, std::nullopt)->rotation(), 0);
}

TEST_F(LightroomCatalogTest, FacesOfVersionsReadInAnyRowOrderStayWithTheirVersion) {
  {
    // Rows of one version apart, versions out of uuid order, and a copy with Lightroom's own uuid form.
    core::db::Database db(catalogPath);
    db.execute("UPDATE Adobe_images SET id_global = ? WHERE id_local = ?",
               {std::string("0B1C5E4A-7F2D-4C3B-9A8E-6D5F4E3C2B1A"), v1a});
    const auto bob = db.fetchValue<std::int64_t>("SELECT id_local FROM AgLibraryKeyword WHERE id_global = 'KW-BOB'");
    const auto addFace = [&](std::int64_t image, double x, std::int64_t tag) {
      db.execute(
          "INSERT INTO AgLibraryFace (image, tl_x, tl_y, tr_x, tr_y, bl_x, bl_y, br_x, br_y, imageOrientation) "
          "VALUES (?, ?, 0.1, ?, 0.1, ?, 0.2, ?, 0.2, 'AB')",
          {image, x, x + 0.1, x, x + 0.1});
      db.execute("INSERT INTO AgLibraryKeywordFace (face, tag, userPick) VALUES (?, ?, 1)",
                 {db.lastInsertedRowId(), tag});
    };
    addFace(m1, 0.6, bob.value());
    addFace(v1a, 0.3, alice);
    addFace(m1, 0.7, alice);
  }
  const auto reader = loaded();
  const auto xs = [](const std::vector<DetectedFacePtr>& faces) {
    std::vector<double> result;
    for (const auto& face : faces) result.push_back(face->rect().origin.x);
    return result;
  };
  EXPECT_EQ(xs(reader->detectedFaces(*reader->version("M1"))), (std::vector<double>{0.25, 0.6, 0.7}));
  EXPECT_EQ(xs(reader->detectedFaces(*reader->version("0B1C5E4A-7F2D-4C3B-9A8E-6D5F4E3C2B1A"))),
            (std::vector<double>{0.3}));
  EXPECT_TRUE(reader->detectedFaces(*reader->version("V1B")).empty());
  // Every face, by version uuid text, then by row.
  EXPECT_EQ(xs(reader->detectedFaces()), (std::vector<double>{0.3, 0.25, 0.6, 0.7, 0.375}));
  ASSERT_TRUE(reader->detectedFace("M1|KW-BOB"));
  EXPECT_EQ(reader->detectedFace("M1|KW-BOB")->rect().origin.x, 0.6);
  EXPECT_TRUE(reader->detectedFace("0B1C5E4A-7F2D-4C3B-9A8E-6D5F4E3C2B1A|KW-ALICE"));
  EXPECT_FALSE(reader->detectedFace("0b1c5e4a-7f2d-4c3b-9a8e-6d5f4e3c2b1a|KW-ALICE"));
  EXPECT_FALSE(reader->detectedFace("V1B|KW-ALICE"));
}

TEST_F(LightroomCatalogTest, AlbumsSmartCollectionsAndFolders) {
  const auto reader = loaded();
  EXPECT_EQ(reader->albumIds().size(), 2u);
  const auto albums = reader->albums();
  ASSERT_EQ(albums.size(), 2u);
  const auto paris = std::dynamic_pointer_cast<LightroomAlbumDefinition>(
      *std::find_if(albums.begin(), albums.end(), [](const auto& a) { return a->name() == "Paris"; }));
  EXPECT_EQ(paris->versionsUuids(), (std::set<std::string>{"M1", "V1A"}));
  EXPECT_EQ(paris->parentUuid(), std::to_string(trips));
  EXPECT_EQ(reader->isRootAlbum(paris->uuid()), false);
  EXPECT_FALSE(reader->isRootAlbum("999").has_value());
  EXPECT_FALSE(reader->album("not a number"));
  EXPECT_FALSE(reader->album(std::to_string(trips)));
  ASSERT_EQ(reader->folderIds(), std::vector<std::string>{std::to_string(trips)});
  EXPECT_EQ(reader->folder(std::to_string(trips))->description(),
            "Lightroom CollectionSet 'Trips' : uuid=" + std::to_string(trips));
  EXPECT_EQ(reader->isRootFolder(std::to_string(trips)), true);
  const auto smart = reader->smartCollections();
  ASSERT_EQ(smart.size(), 1u);
  const std::shared_ptr<SmartAlbumDefinition> five = smart[0];
  EXPECT_EQ(five->name(), "Five stars");
  EXPECT_FALSE(five->parentUuid().has_value());
  EXPECT_NE(five->queryString().find("rating"), std::string::npos);
}

TEST_F(LightroomCatalogTest, StacksInPositionOrder) {
  const auto reader = loaded();
  const auto folderStack = std::dynamic_pointer_cast<LightroomStackDefinition>(reader->stack("STACK-1"));
  ASSERT_TRUE(folderStack);
  EXPECT_EQ(folderStack->versionUuids(), (std::vector<std::string>{"M1", "M2"}));
  EXPECT_FALSE(folderStack->isExpanded());
  EXPECT_FALSE(folderStack->scope());
  const auto collectionStack = std::dynamic_pointer_cast<LightroomStackDefinition>(reader->stack("STACK-2"));
  ASSERT_TRUE(collectionStack);
  EXPECT_TRUE(collectionStack->isExpanded());
  EXPECT_EQ(collectionStack->description(), "Collection-LightroomStack (uuid = STACK-2) of size 1");
  EXPECT_EQ(reader->stackIds(), (std::set<std::string>{"STACK-1", "STACK-2"}));
}

// A stack's position column has no type: its numbers may be stored as texts or in several forms,
// and the members still come in the order of their numbers.
TEST_F(LightroomCatalogTest, StackMembersComeInNumericOrderWhateverFormTheirPositionsTake) {
  const auto path = folder.file("Stacks.lrcat");
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto year = f.addFolder(root, "2019/");
    std::vector<std::int64_t> images;
    for (int i = 1; i <= 12; ++i)
      images.push_back(f.addMaster("S" + std::to_string(i), year, "IMG_" + std::to_string(i)));
    const auto texts = f.addFolderStack("STACK-TEXT", false, "");
    for (int i = 12; i >= 1; --i) f.addFolderStackImage(texts, images[i - 1], std::to_string(i) + ".0");
    const auto album = f.addCollection("Stacked", "com.adobe.ag.library.collection");
    const auto mixed = f.addCollectionStack("STACK-MIXED", album, false);
    for (const auto& [image, position] : std::vector<std::pair<std::int64_t, core::db::DatabaseValue>>{
             {images[8], core::db::DatabaseValue(std::string("9.0"))},
             {images[9], core::db::DatabaseValue(10.0)},
             {images[0], core::db::DatabaseValue(std::int64_t{1})}})
      f.db().execute(
          "INSERT INTO AgLibraryCollectionStackImage (stack, collection, image, position) VALUES (?, ?, ?, ?)",
          {mixed, album, image, position});
    f.close();
  }
  const auto reader = catalogOnlyReader(path);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  std::vector<std::string> numbered;
  for (int i = 1; i <= 12; ++i) numbered.push_back("S" + std::to_string(i));
  ASSERT_TRUE(reader->stack("STACK-TEXT"));
  EXPECT_EQ(reader->stack("STACK-TEXT")->versionUuids(), numbered);
  ASSERT_TRUE(reader->stack("STACK-MIXED"));
  EXPECT_EQ(reader->stack("STACK-MIXED")->versionUuids(), (std::vector<std::string>{"S1", "S9", "S10"}));
}

// One stack row that cannot be read (here a collection stack whose collection is a text) costs that
// stack alone, which the report names: the other stacks of both kinds are read.
TEST_F(LightroomCatalogTest, AnUnreadableStackRowCostsThatStackAlone) {
  const auto path = folder.file("Damaged stacks.lrcat");
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures");
    const auto year = f.addFolder(root, "2020/");
    std::vector<std::int64_t> images;
    for (int i = 1; i <= 4; ++i)
      images.push_back(f.addMaster("D" + std::to_string(i), year, "IMG_" + std::to_string(i)));
    const auto folderStack = f.addFolderStack("STACK-FOLDER", false, "");
    f.addFolderStackImage(folderStack, images[0], "1");
    f.addFolderStackImage(folderStack, images[1], "2");
    const auto album = f.addCollection("Trip", "com.adobe.ag.library.collection");
    const auto good = f.addCollectionStack("STACK-GOOD", album, false);
    f.addCollectionStackImage(good, album, images[2], "1");
    const auto bad = f.addCollectionStack("STACK-BAD", album, false);
    f.addCollectionStackImage(bad, album, images[3], "1");
    f.db().execute("UPDATE AgLibraryCollectionStack SET collection = 'Trip' WHERE id_local = ?", {bad});
    f.close();
  }
  const auto reader = catalogOnlyReader(path);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  EXPECT_EQ(reader->stackIds(), (std::set<std::string>{"STACK-FOLDER", "STACK-GOOD"}));
  const auto losses = reader->readingLosses();
  EXPECT_TRUE(std::any_of(losses.begin(), losses.end(),
                          [](const auto& loss) { return loss.objectId.find("STACK-BAD") != std::string::npos; }));
}

// Members of several stacks lie mixed in one table; each stack keeps its own, in its own order, and
// a member row of no stack or of an image that is gone joins none.
TEST_F(LightroomCatalogTest, MembersOfStacksWrittenInTurnStayWithTheirOwnStack) {
  const auto path = folder.file("Interleaved stacks.lrcat");
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder("/Volumes/写真/", "写真");
    const auto year = f.addFolder(root, "2021/京都/");
    std::vector<std::int64_t> images;
    for (int i = 1; i <= 6; ++i)
      images.push_back(f.addMaster("K" + std::to_string(i), year, "DSC_" + std::to_string(i)));
    const auto first = f.addFolderStack("STACK-A", false, "");
    const auto second = f.addFolderStack("STACK-B", true, "");
    const auto empty = f.addFolderStack("STACK-EMPTY", false, "");
    f.addFolderStackImage(second, images[3], "2");
    f.addFolderStackImage(first, images[2], "3");
    f.addFolderStackImage(second, images[4], "1");
    f.addFolderStackImage(first, images[0], "1");
    f.addFolderStackImage(empty + 40, images[5], "1");
    f.addFolderStackImage(first, 9999, "2");
    f.addFolderStackImage(first, images[1], "2");
    const auto album = f.addCollection("Kyoto", "com.adobe.ag.library.collection");
    const auto picks = f.addCollectionStack("STACK-C", album, false);
    const auto others = f.addCollectionStack("STACK-D", album, false);
    f.addCollectionStackImage(others, album, images[5], "2");
    f.addCollectionStackImage(picks, album, images[1], "1");
    f.addCollectionStackImage(others, album, images[0], "1");
    f.close();
  }
  const auto reader = catalogOnlyReader(path);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {{"STACK-A", {"K1", "K2", "K3"}},
                                                                                  {"STACK-B", {"K5", "K4"}},
                                                                                  {"STACK-EMPTY", {}},
                                                                                  {"STACK-C", {"K2"}},
                                                                                  {"STACK-D", {"K1", "K6"}}};
  for (const auto& [uuid, members] : expected) {
    const auto stack = reader->stack(uuid);
    ASSERT_TRUE(stack) << uuid;
    EXPECT_EQ(stack->versionUuids(), members) << uuid;
  }
  EXPECT_EQ(reader->stacks().size(), expected.size());
}

// A collection's custom order is kept in a column without a type, as a stack's positions are: the
// numbers may be stored as texts or in several forms, and the members still come in their order.
TEST_F(LightroomCatalogTest, CollectionMembersComeInNumericOrderWhateverFormTheirPositionsTake) {
  const auto path = folder.file("Ordered.lrcat");
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto year = f.addFolder(root, "2019/");
    std::vector<std::int64_t> images;
    for (int i = 1; i <= 12; ++i)
      images.push_back(f.addMaster("C" + std::to_string(i), year, "IMG_" + std::to_string(i)));
    const auto texts = f.addCollection("Texts", "com.adobe.ag.library.collection");
    for (int i = 12; i >= 1; --i)
      f.db().execute("INSERT INTO AgLibraryCollectionImage (collection, image, positionInCollection) VALUES (?, ?, ?)",
                     {texts, images[i - 1], core::db::DatabaseValue(std::to_string(i) + ".0")});
    const auto mixed = f.addCollection("Mixed", "com.adobe.ag.library.collection");
    for (const auto& [image, position] : std::vector<std::pair<std::int64_t, core::db::DatabaseValue>>{
             {images[8], core::db::DatabaseValue(std::string("9"))},
             {images[9], core::db::DatabaseValue(10.0)},
             {images[0], core::db::DatabaseValue(std::int64_t{1})}})
      f.db().execute("INSERT INTO AgLibraryCollectionImage (collection, image, positionInCollection) VALUES (?, ?, ?)",
                     {mixed, image, position});
    f.close();
  }
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  const auto reader = LightroomCatalogHelper::make(path, configuration);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  std::vector<std::string> numbered;
  for (int i = 1; i <= 12; ++i) numbered.push_back("C" + std::to_string(i));
  std::map<std::string, std::vector<std::string>> orders;
  for (const auto& album : reader->albums()) orders[album->name()] = album->orderedVersionsUuids();
  EXPECT_EQ(orders["Texts"], numbered);
  EXPECT_EQ(orders["Mixed"], (std::vector<std::string>{"C1", "C9", "C10"}));
}

TEST_F(LightroomCatalogTest, ImportSessionsAndTimeline) {
  const auto reader = loaded();
  ASSERT_EQ(reader->importSessionsIds(), std::set<std::string>{"1"});
  EXPECT_TRUE(reader->importSession("1"));
  EXPECT_FALSE(reader->importSessionForMasterId("M1"));  // before the masters were read
  EXPECT_EQ(reader->masters(*reader->importSession("1")).size(), 2u);
  EXPECT_EQ(reader->importSessionForMasterId("M1")->uuid(), "1");
  EXPECT_EQ(reader->mastersWithoutImportSession().size(), 1u);
  const auto dates = reader->getPhotoDates();
  // Five images share 2019-06-22T14:05:31 (M1, M2, the copies and the orphan) besides BAD; M3 has its own.
  const auto total = std::accumulate(dates.begin(), dates.end(), std::int64_t{0},
                                     [](std::int64_t sum, const auto& d) { return sum + d.count; });
  EXPECT_EQ(total, 7);
  const auto march = std::find_if(dates.begin(), dates.end(), [](const auto& d) { return d.count == 1; });
  ASSERT_NE(march, dates.end());
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(march->date.time_since_epoch()).count(), 1583056800);
}

// A session lists its masters in the order of the reading, by uuid, with a RAW+JPEG pair's JPEG
// right after its raw file wherever its own uuid sorts; the masters of another session or of none
// are not listed, and a second ask answers the same.
TEST_F(LightroomCatalogTest, ASessionListsItsMastersInReadingOrderWithAPairTogether) {
  const auto path = folder.file("Sessions.lrcat");
  std::int64_t trip = 0, later = 0;
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto year = f.addFolder(root, "2019/");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    // Sorts after the JPEG's uuid, which is made of hexadecimal digits.
    const auto pair = f.addMaster("Z-RAW", year, "IMG_9", raw);
    f.db().execute(
        "UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = "
        "(SELECT rootFile FROM Adobe_images WHERE id_local = ?)",
        {pair});
    const auto single = f.addMaster("M-ONE", year, "IMG_8");
    const auto other = f.addMaster("N-OTHER", year, "IMG_7");
    f.addMaster("P-NONE", year, "IMG_6");
    trip = f.addImport(std::string("Trip"), "2019-06-23T10:00:00");
    later = f.addImport(std::string("Later"), "2019-06-24T10:00:00");
    f.addImportImage(pair, trip);
    f.addImportImage(single, trip);
    f.addImportImage(other, later);
    f.close();
  }
  const auto reader = catalogOnlyReader(path);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  std::string jpeg;
  for (const auto& master : reader->masters(nullptr))
    if (master->fileFormat() == ImageType::JPG && master->uuid() != "M-ONE" && master->uuid() != "N-OTHER" &&
        master->uuid() != "P-NONE")
      jpeg = master->uuid();
  ASSERT_FALSE(jpeg.empty());
  ASSERT_LT(jpeg, "Z-RAW");
  const auto uuidsIn = [&](std::int64_t id) {
    std::vector<std::string> uuids;
    const auto session = reader->importSession(std::to_string(id));
    EXPECT_TRUE(session) << id;
    if (session)
      for (const auto& master : reader->masters(*session)) uuids.push_back(master->uuid());
    return uuids;
  };
  EXPECT_EQ(uuidsIn(trip), (std::vector<std::string>{"M-ONE", "Z-RAW", jpeg}));
  EXPECT_EQ(uuidsIn(later), std::vector<std::string>{"N-OTHER"});
  EXPECT_EQ(uuidsIn(trip), (std::vector<std::string>{"M-ONE", "Z-RAW", jpeg}));
  ASSERT_EQ(reader->mastersWithoutImportSession().size(), 1u);
  EXPECT_EQ(reader->mastersWithoutImportSession().front()->uuid(), "P-NONE");
}

TEST_F(LightroomCatalogTest, VolumeCountsArePrefixSafe) {
  {
    LightroomFixture f(catalogPath + ".volumes.lrcat");
    const auto a = f.addFolder(f.addRootFolder("/Volumes/Photos/a/", "a"), "");
    const auto b = f.addFolder(f.addRootFolder("/Volumes/Photos 2/b/", "b"), "");
    f.addFile(a, "one", "jpg");
    f.addFile(b, "two", "jpg");
    f.addFile(b, "three", "jpg");
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath + ".volumes.lrcat", {});
  reader->load(CatalogLoadingHint::standard);
  EXPECT_EQ(reader->masterCount(LightroomFileVolume("p", "Photos", false)), 1);
  EXPECT_EQ(reader->masterCount(LightroomFileVolume("p2", "Photos 2", false)), 2);
  EXPECT_EQ(reader->fileVolumes().size(), 2u);
}

TEST_F(LightroomCatalogTest, CancelledReadingsAreNotCached) {
  const auto reader = loaded();
  core::SimpleCancellable cancelled;
  cancelled.cancel();
  EXPECT_TRUE(reader->masters(&cancelled).empty());
  EXPECT_TRUE(reader->versions(&cancelled).empty());
  EXPECT_FALSE(reader->hasVersion("M1"));
  EXPECT_EQ(reader->masters(nullptr).size(), 3u);
  EXPECT_EQ(reader->versions(nullptr).size(), 6u);
  EXPECT_TRUE(reader->hasVersion("M1"));
}

TEST_F(LightroomCatalogTest, InUseCatalogIsReadFromAWorkingCopy) {
  std::ofstream(fs::path(catalogPath).replace_extension(".lrcat.lock")) << "";
  const auto reader = loaded();
  EXPECT_TRUE(reader->isCurrentlyOpenInApp());
  EXPECT_TRUE(reader->isOpeningACopy());
  EXPECT_EQ(reader->masters(nullptr).size(), 3u);
  reader->unLoad();
  EXPECT_FALSE(reader->isOpeningACopy());
  EXPECT_FALSE(reader->workingFolder().has_value());
  EXPECT_TRUE(fs::exists(catalogPath));
}

TEST(LightroomCatalogLog, CommittedRowsStillInTheWriteAheadLogAreRead) {
  tests::TemporaryFolder folder;
  const auto live = folder.file("Live.lrcat");
  {
    LightroomFixture f(live);
    f.db().execute("PRAGMA journal_mode=WAL");
    f.db().execute("PRAGMA wal_autocheckpoint=0");
    const auto root = f.addFolder(f.addRootFolder("/Volumes/Disk/", "Disk"), "");
    f.addMaster("IN-THE-LOG", root, "late");
    // What a crash leaves: the catalog and its log, the rows only in the log.
    fs::copy_file(live, folder.file("Crashed.lrcat"));
    fs::copy_file(live + "-wal", folder.file("Crashed.lrcat-wal"));
  }
  auto reader = LightroomCatalogHelper::make(folder.file("Crashed.lrcat"), {});
  ASSERT_TRUE(reader->shouldCopyDatabase(CatalogLoadingHint::standard));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_TRUE(reader->isOpeningACopy());
  EXPECT_TRUE(reader->master("IN-THE-LOG"));
  reader->unLoad();
  // The source and its log are left as they were.
  EXPECT_TRUE(fs::exists(folder.file("Crashed.lrcat-wal")));
}

TEST(LightroomCatalogVideos, VideoWithAVirtualCopy) {
  tests::TemporaryFolder folder;
  fs::create_directories(folder.path() / "Movies");
  std::ofstream(folder.path() / "Movies" / "clip.mov") << "0123456789";
  {
    LightroomFixture f(folder.file("Videos.lrcat"));
    const auto root = f.addRootFolder((folder.path() / "Movies").string() + "/", "Movies", std::string("Movies/"));
    const auto movies = f.addFolder(root, "");
    LightroomImageRow imageFields;
    imageFields.fileFormat = "VIDEO";
    imageFields.uuid = "VID";
    imageFields.fileWidth = 1920;
    imageFields.fileHeight = 1080;
    imageFields.pick = 1;
    imageFields.colorLabels = "Green";
    imageFields.rootFile = f.addFile(movies, "clip", "mov");
    // Lightroom leaves it empty; another tool's name on a video's own image is its version's.
    imageFields.copyName = "Waves";
    const auto video = f.addImage(imageFields);
    f.addVideoInfo(video, 12.5);
    LightroomImageRow copy = imageFields;
    copy.uuid = "VID-COPY";
    copy.masterImage = video;
    copy.copyName = "Short";
    copy.pick = -1;
    const auto copyId = f.addImage(copy);
    f.addVideoInfo(copyId, 12.5);
    f.addDevelopSettings(copyId, LightroomFixture::developText(""), 1280, 720);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(folder.file("Videos.lrcat"), {});
  std::vector<double> fractions;
  auto token = reader->addProgressBlock(
      ProgressScope::videoScanning, [&](const auto& progress) { fractions.push_back(progress->fractionCompleted()); });
  reader->load(CatalogLoadingHint::standard);
  EXPECT_TRUE(reader->masters(nullptr).empty());
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  // The counts size the progress: one video, then its two versions.
  EXPECT_EQ(fractions, (std::vector<double>{0.0, 1.0}));
  fractions.clear();
  EXPECT_EQ(videos[0]->videoFormat(), VideoType::MOV);
  EXPECT_EQ(videos[0]->duration(), 12.5);
  EXPECT_EQ(videos[0]->fileSize(), 10u);
  EXPECT_EQ(videos[0]->name(), "clip");
  EXPECT_EQ(videos[0]->description(), "Video 'Optional(\"clip\")' : format=MOV uuid=VID");
  const auto versions = reader->videoVersions(*videos[0]);
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 2u);
  EXPECT_EQ(fractions, (std::vector<double>{0.0, 0.5, 1.0}));
  const auto copy = reader->videoVersion("VID-COPY");
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isMasterVersion());
  EXPECT_EQ(copy->pixelWidth(), 1280);
  EXPECT_EQ(copy->flagStatus(), PhotoStatusFlag::rejected);
  EXPECT_EQ(copy->versionName(), "Short");
  EXPECT_EQ(reader->videoVersion("VID")->versionName(), "Waves");
  EXPECT_EQ(reader->videoVersion("VID")->colorTag(), PhotoColorTag::green);
  EXPECT_EQ(reader->videoVersion("VID")->pixelWidth(), 1920);
  const auto movies = (folder.path() / "Movies").string();
  EXPECT_EQ(reader->videoRootFolders(), std::vector<MasterRootFolder>{{movies}});
  EXPECT_EQ(reader->videoRootFolder(movies + "/clip.mov"), MasterRootFolder{movies});
  EXPECT_FALSE(reader->videoRootFolder("/elsewhere/clip.mov"));
  EXPECT_EQ(reader->videoFolders(), std::vector<std::string>{movies});
  EXPECT_EQ(reader->getInfo()->videoCount->versionCount, 2);
}

TEST_F(LightroomCatalogTest, PresetsAreLoadedOnlyForAMigration) {
  int calls = 0;
  LightroomCatalogHelper::setPresetLoader([&](LightroomCatalogHelper&) {
    ++calls;
    throw std::runtime_error("no presets here");
  });
  EXPECT_NO_THROW(loaded(CatalogLoadingHint::standard));
  EXPECT_EQ(calls, 0);
  EXPECT_NO_THROW(loaded(CatalogLoadingHint::migration));
  EXPECT_EQ(calls, 1);
  LightroomCatalogHelper::setPresetLoader(nullptr);
}

// Lightroom writes UTF-8, but SQLite keeps whatever bytes it is given: a hand-edited or damaged
// catalog's Latin-1 names and captions reach the model as UTF-8.
TEST(LightroomCatalogTexts, LatinOneTextsBecomeUTF8) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Edited.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder("/Volumes/Disk/Photos/", "Photos");
    const auto year = f.addFolder(root, "2019/");
    LightroomImageRow named;
    named.copyName = std::string("Gar\xE7on");
    const auto image = f.addMaster("M1", year, "IMG_1", named);
    f.addIptc(image, std::string("Caf\xE9 \xA9 2019"), std::string("\xA9 Zo\xEB"));
    f.tagImage(image, f.addKeyword("KW-1", std::string("Z\xFCrich"), std::nullopt));
    f.addCollectionImage(f.addCollection("\xC6r\xF8", kCollection), image);
    f.addImportImage(image, f.addImport(std::string("Import \xE9t\xE9"), "2019-07-01T10:00:00"));
    f.close();
  }
  auto reader = catalogOnlyReader(catalog);
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  const auto version = reader->version("M1");
  ASSERT_TRUE(version && version->metadata());
  const auto albums = reader->albums();
  ASSERT_EQ(albums.size(), 1u);
  const auto sessions = reader->importSessions();
  ASSERT_EQ(sessions.size(), 1u);
  const struct {
    const char* what;
    std::optional<std::string> got;
    std::string expected;
  } cases[] = {
      {"version name", version->versionName(), "Gar\xC3\xA7on"},
      {"caption", version->metadata()->caption(), "Caf\xC3\xA9 \xC2\xA9 2019"},
      {"copyright", version->metadata()->copyright(), "\xC2\xA9 Zo\xC3\xAB"},
      {"keyword", reader->keywordManager()->keyword(std::string("KW-1"))->name, "Z\xC3\xBCrich"},
      {"album", albums[0]->name(), "\xC3\x86r\xC3\xB8"},
      {"import session", std::dynamic_pointer_cast<LightroomImportDefinition>(sessions[0])->name,
       "Import \xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Lightroom stores a label by its name in the label set in use: the default set as the user's
// language spells it, or one of the other sets Lightroom ships. Each name keeps its colour, on a
// photo and on a video; a name of the user's own set has none.
TEST(LightroomCatalogLabels, LabelNamesOfLightroomsSetsKeepTheirColours) {
  const struct {
    const char* label;
    PhotoColorTag expected;
  } cases[] = {
      {"Red", PhotoColorTag::red},
      {"purple", PhotoColorTag::purple},
      {"Rot", PhotoColorTag::red},
      {"Gelb", PhotoColorTag::yellow},
      {"Gr\xC3\xBCn", PhotoColorTag::green},
      {"Gru\xCC\x88n", PhotoColorTag::green},
      {"Blau", PhotoColorTag::blue},
      {"Lila", PhotoColorTag::purple},
      {"Rouge", PhotoColorTag::red},
      {"Violet", PhotoColorTag::purple},
      {"Verde", PhotoColorTag::green},
      {"Paars", PhotoColorTag::purple},
      {"\xE3\x83\xAC\xE3\x83\x83\xE3\x83\x89", PhotoColorTag::red},
      {"Select", PhotoColorTag::red},
      {"Second", PhotoColorTag::yellow},
      {"Approved", PhotoColorTag::green},
      {"Review", PhotoColorTag::blue},
      {"To Do", PhotoColorTag::purple},
      {"To Delete", PhotoColorTag::red},
      {"Good to Use", PhotoColorTag::green},
      {"To Print", PhotoColorTag::purple},
      // The default set in other languages Lightroom Classic ships: Swedish, Portuguese, Chinese.
      {"R\xC3\xB6"
       "d",
       PhotoColorTag::red},
      {"Gr\xC3\xB6n", PhotoColorTag::green},
      {"Bl\xC3\xA5", PhotoColorTag::blue},
      {"Vermelho", PhotoColorTag::red},
      {"Amarelo", PhotoColorTag::yellow},
      {"\xE7\xBA\xA2\xE8\x89\xB2", PhotoColorTag::red},
      {"\xE7\xBB\xBF\xE8\x89\xB2", PhotoColorTag::green},
      {"teal", PhotoColorTag::clear},
      {"", PhotoColorTag::clear},
  };
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Labels.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures");
    const auto year = f.addFolder(root, "2024/");
    int n = 0;
    for (const auto& c : cases) {
      LightroomImageRow photo;
      photo.colorLabels = c.label;
      const auto number = std::to_string(++n);
      f.addMaster("P" + number, year, "IMG_" + number, photo);
    }
    LightroomImageRow video;
    video.uuid = "VID";
    video.fileFormat = "VIDEO";
    video.colorLabels = "Gelb";
    video.rootFile = f.addFile(year, "clip", "mov");
    f.addVideoInfo(f.addImage(video), 3);
    f.close();
  }
  auto reader = catalogOnlyReader(catalog);
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  int n = 0;
  for (const auto& c : cases) {
    const auto version = reader->version("P" + std::to_string(++n));
    ASSERT_TRUE(version) << c.label;
    EXPECT_EQ(version->colorTag(), c.expected) << c.label;
  }
  ASSERT_FALSE(reader->videos(nullptr).empty());
  ASSERT_TRUE(reader->videoVersion("VID"));
  EXPECT_EQ(reader->videoVersion("VID")->colorTag(), PhotoColorTag::yellow);
}

// Lightroom's rating column holds stars alone; a reject is its pick column's. A rating stored beyond
// 0 to 5 (another writer's) arrives as the nearest, never as a reject, and the report names it.
TEST(LightroomCatalogRatings, RatingsBeyondFiveStarsArriveAsTheNearestAndAreNamed) {
  const struct {
    const char* uuid;
    std::optional<std::int64_t> rating;
    std::int64_t pick;
    std::optional<int> stars;
    PhotoStatusFlag flag;
    std::optional<std::string> named;
  } cases[] = {
      {"P1", std::nullopt, 0, 0, PhotoStatusFlag::none, std::nullopt},
      {"P2", 0, 0, 0, PhotoStatusFlag::none, std::nullopt},
      {"P3", 5, -1, 5, PhotoStatusFlag::rejected, std::nullopt},
      {"P4", 7, 1, 5, PhotoStatusFlag::picked,
       "The rating 7 of IMG_4.jpg is beyond 0 to 5 stars: the photo has 5 stars"},
      {"P5", -1, 0, std::nullopt, PhotoStatusFlag::none,
       "The rating -1 of IMG_5.jpg is beyond 0 to 5 stars: the photo has no stars"},
      {"P6", -3, 0, std::nullopt, PhotoStatusFlag::none,
       "The rating -3 of IMG_6.jpg is beyond 0 to 5 stars: the photo has no stars"},
      {"P7", 4294967302LL, 0, 5, PhotoStatusFlag::none,
       "The rating 4294967302 of IMG_7.jpg is beyond 0 to 5 stars: the photo has 5 stars"},
  };
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Ratings.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures");
    const auto year = f.addFolder(root, "2024/");
    int n = 0;
    for (const auto& c : cases) {
      LightroomImageRow photo;
      photo.rating = c.rating;
      photo.pick = c.pick;
      f.addMaster(c.uuid, year, "IMG_" + std::to_string(++n), photo);
    }
    // A virtual copy and a video with their own ratings beyond the scale.
    LightroomImageRow copy;
    copy.uuid = "COPY";
    copy.masterImage = f.db().fetchValue<std::int64_t>("SELECT id_local FROM Adobe_images WHERE id_global = 'P2'");
    copy.copyName = "Crop";
    copy.rating = 6;
    copy.rootFile = f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_global = 'P2'").value();
    f.addImage(copy);
    LightroomImageRow video;
    video.uuid = "VID";
    video.fileFormat = "VIDEO";
    video.rating = -2;
    video.rootFile = f.addFile(year, "clip", "mov");
    f.addVideoInfo(f.addImage(video), 3);
    f.close();
  }
  auto reader = catalogOnlyReader(catalog);
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    const auto version = reader->version(c.uuid);
    ASSERT_TRUE(version && version->metadata());
    EXPECT_EQ(version->metadata()->starRating(), c.stars);
    EXPECT_EQ(version->flagStatus(), c.flag);
    reader->masters(nullptr);
    const auto master = reader->master(c.uuid);
    ASSERT_TRUE(master && master->metadata());
    EXPECT_EQ(master->metadata()->starRating(), c.stars);
    if (c.named) expected[std::string("IMG_") + (c.uuid + 1) + ".jpg"] = *c.named;
  }
  const auto copy = reader->version("COPY");
  ASSERT_TRUE(copy && copy->metadata());
  EXPECT_EQ(copy->metadata()->starRating(), 5);
  ASSERT_FALSE(reader->videos(nullptr).empty());
  const auto video = reader->videoVersion("VID");
  ASSERT_TRUE(video && video->metadata());
  EXPECT_EQ(video->metadata()->starRating(), std::nullopt);
  expected["IMG_2.jpg (Crop)"] = "The rating 6 of IMG_2.jpg (Crop) is beyond 0 to 5 stars: the photo has 5 stars";
  expected["clip.mov"] = "The rating -2 of clip.mov is beyond 0 to 5 stars: the video has no stars";
  std::map<std::string, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("rating") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_EQ(loss.object, loss.objectId == "clip.mov" ? CatalogObjectProxy::Case::videoVersion
                                                         : CatalogObjectProxy::Case::version)
          << loss.objectId;
      named[loss.objectId] = loss.message;
    }
  EXPECT_EQ(named, expected);
}

TEST(LightroomCatalogWithoutFaces, LoadsWithoutFaceTables) {
  tests::TemporaryFolder folder;
  {
    LightroomFixture f(folder.file("Old.lrcat"), false);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(folder.file("Old.lrcat"), {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::migration));
  EXPECT_TRUE(reader->faces().empty());
  EXPECT_EQ(reader->getInfo()->faceDetectionCount, 0);
}

// The whole reading takes the rows beside the masters from whole tables, the masters in id_global
// order, which is not the order of their images: side rows written in another order than the masters
// are read, a file row two masters share, two IPTC and two EXIF rows of one image, and an image
// without its file or side rows come out as reading each master alone gives them.
TEST(LightroomCatalogWholeReading, GivesWhatEachMasterReadAloneGives) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("Many.lrcat");
  constexpr int kMasters = 4500;
  // The i-th image written has the uuid of a number that is not i: the reading order is shuffled.
  const auto numberOf = [](int i) { return static_cast<int>((static_cast<long>(i) * 1447) % kMasters); };
  const auto uuidOf = [](int number) {
    std::string digits = std::to_string(number);
    return "M" + std::string(5 - digits.size(), '0') + digits;
  };
  {
    LightroomFixture f(path);
    f.db().execute("BEGIN");
    const auto root = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/Pictures/", "Pictures"), "");
    std::vector<std::int64_t> images;
    for (int i = 0; i < kMasters; ++i) {
      const int number = numberOf(i);
      LightroomImageRow row;
      row.rating = number % 6;
      const auto image = f.addMaster(uuidOf(number), root, "IMG_" + std::to_string(number), row);
      images.push_back(image);
      if (number % 2 == 0) f.addAdditionalMetadata(image, false);
      if (number == 3000) f.addIptc(image, "second caption", std::nullopt);
    }
    // Side rows written last to first: their rowids run against the images'.
    for (int i = kMasters - 1; i >= 0; --i) {
      const int number = numberOf(i);
      if (number % 3 == 0)
        f.addIptc(images[i], "caption " + std::to_string(number), "copyright " + std::to_string(number));
      if (number % 5 != 0)
        f.db().execute("INSERT INTO AgHarvestedExifMetadata (image, aperture, isoSpeedRating) VALUES (?, ?, ?)",
                       {images[i], 1.0 + number % 7, static_cast<std::int64_t>(100 + number)});
      if (number == 2047 || number == 2048)
        f.db().execute("INSERT INTO AgHarvestedExifMetadata (image, isoSpeedRating) VALUES (?, 6400)", {images[i]});
    }
    f.db().execute(
        "UPDATE Adobe_images SET rootFile = (SELECT rootFile FROM Adobe_images WHERE id_global = ?) "
        "WHERE id_global = ?",
        {uuidOf(1), uuidOf(kMasters - 1)});
    f.db().execute("DELETE FROM AgLibraryFile WHERE id_local = (SELECT rootFile FROM Adobe_images WHERE id_global = ?)",
                   {uuidOf(2500)});
    f.db().execute("COMMIT");
    f.close();
  }
  const auto whole = LightroomCatalogHelper::make(path, {});
  ASSERT_TRUE(whole->load(CatalogLoadingHint::migration));
  const auto all = whole->masters(nullptr);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kMasters - 1)) << "all but the one without a file row";
  std::set<std::string> uuids;
  for (const auto& master : all) uuids.insert(master->uuid());
  EXPECT_FALSE(uuids.count(uuidOf(2500)));
  // Asked for by uuid, a fresh reader reads each master's rows with their own statements.
  const auto alone = LightroomCatalogHelper::make(path, {});
  ASSERT_TRUE(alone->load(CatalogLoadingHint::migration));
  const auto each = alone->masters(nullptr, uuids);
  ASSERT_EQ(each.size(), all.size());
  const auto exifOf = [](const MasterDefinition& master) {
    const auto metadata = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(master.metadata());
    std::string text;
    if (!metadata) return std::string("no metadata");
    if (const auto& exif = metadata->exifData()) {
      text = "iso " + std::to_string(exif->isoSpeedRating.value_or(-1)) + " aperture " +
             std::to_string(std::lround(exif->aperture.value_or(-1) * 10));
    }
    return text;
  };
  std::size_t withExif = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& a = *all[i];
    const auto& b = *each[i];
    SCOPED_TRACE(a.uuid());
    ASSERT_EQ(a.uuid(), b.uuid());
    EXPECT_EQ(a.masterPath(), b.masterPath());
    EXPECT_EQ(a.caption(), b.caption());
    EXPECT_EQ(a.copyright(), b.copyright());
    ASSERT_TRUE(a.metadata() && b.metadata());
    EXPECT_EQ(a.metadata()->starRating(), b.metadata()->starRating());
    EXPECT_EQ(a.metadata()->description(), b.metadata()->description());
    EXPECT_EQ(exifOf(a), exifOf(b));
    if (!exifOf(a).empty()) ++withExif;
  }
  EXPECT_GT(withExif, all.size() / 2);
  const auto shared = whole->master(uuidOf(kMasters - 1));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->masterPath(), whole->master(uuidOf(1))->masterPath());
  EXPECT_EQ(whole->master(uuidOf(4497))->caption(), "caption 4497");
  EXPECT_EQ(whole->master(uuidOf(4498))->caption(), std::nullopt);
  EXPECT_EQ(exifOf(*whole->master(uuidOf(4499))), "iso 4599 aperture 60");
  EXPECT_EQ(exifOf(*whole->master(uuidOf(4495))), "");
  EXPECT_EQ(whole->master(uuidOf(3000))->caption(), alone->master(uuidOf(3000))->caption());
  EXPECT_EQ(exifOf(*whole->master(uuidOf(2048))), exifOf(*alone->master(uuidOf(2048))));
}

TEST(LightroomCatalogFile, NotADatabaseIsAClearError) {
  tests::TemporaryFolder folder;
  std::ofstream(folder.file("Broken.lrcat")) << "no database here, only text";
  auto reader = LightroomCatalogHelper::make(folder.file("Broken.lrcat"), {});
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL();
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_NE(std::string(error.what()).find("Broken.lrcat"), std::string::npos);
  }
}

// A touch time beyond any date (a damaged row) is no last edit, not one the overflowing clock
// makes up.
TEST(LightroomCatalogFile, ATouchTimeBeyondAnyDateIsNoLastEdit) {
  tests::TemporaryFolder folder;
  const auto catalog = folder.file("Touched.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addFolder(f.addRootFolder("/Volumes/Photos/", "Photos"), "2021/");
    LightroomImageRow row;
    row.touchTime = 1e11;
    f.addMaster("M-TOUCHED", root, "IMG_1", row);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalog, {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->lastEditDate);
}

TEST(LightroomReferenceCatalogs, OpenWithZeroPhotos) {
  const fs::path folder = fs::path(TREMOLINE_REFERENCE_DIR) / "lightroom";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no reference catalogs at " << folder;
  const std::vector<std::pair<std::string, std::string>> catalogs = {{"empty-catalog-db0700003.lrcat", "0700003"},
                                                                     {"empty-catalog-db1100000.lrcat", "1100000"}};
  for (const auto& [name, version] : catalogs) {
    auto reader = LightroomCatalogHelper::make((folder / name).string(), {});
    ASSERT_TRUE(reader) << name;
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard)) << name;
    EXPECT_TRUE(reader->masters(nullptr).empty()) << name;
    EXPECT_TRUE(reader->versions(nullptr).empty()) << name;
    const auto info = reader->getInfo();
    ASSERT_TRUE(info) << name;
    EXPECT_EQ(info->databaseVersion, version) << name;
    EXPECT_EQ(info->photoCount->masterCount(), 0) << name;
    EXPECT_FALSE(info->lastEditDate) << name;
  }
}

}  // namespace
}  // namespace tremoline::kit
