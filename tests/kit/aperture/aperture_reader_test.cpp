#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "core/db/configuration.h"
#include "core/db/database.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/preview_capabilities.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/database_in_another_process.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, entry.path())
                                : std::string("<folder>");
  }
  return files;
}

// A library of one project: a managed JPEG with a titled version and a virtual copy, a referenced
// raw file on a named volume, a master in the trash, a video and one master outside any import.
class ApertureLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Aperture Library");
    library = f.libraryPath();
    // The later import's name is the smaller text.
    f.addImportGroup("IMPORT-1", "2013-05-12 @ 11:00:00 AM", 390049200);
    f.addImportGroup("IMPORT-2", "2013-05-12 @ 01:00:00 PM", 390056400);
    f.addProject("PROJECT-1", "Iceland 2013");
    f.addVolume("VOL-1", "Photo Disk");

    ApertureMasterRow jpeg;
    jpeg.uuid = "M-JPG";
    jpeg.imagePath = "2013/05/11/20130511-230000/IMG_0001.JPG";
    jpeg.name = "IMG_0001";
    jpeg.projectUuid = "PROJECT-1";
    jpeg.originalVersionUuid = "V-1";
    const auto jpegId = f.addMaster(jpeg);
    const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
    f.writeMasterFile(jpeg.imagePath, std::string(bytes.begin(), bytes.end()));
    ApertureVersionSpec v1;
    v1.uuid = "V-1";
    v1.masterId = jpegId;
    v1.masterUuid = "M-JPG";
    v1.name = "img_0001";  // named like its file: no name of its own
    v1.mainRating = 4;
    v1.colorLabelIndex = 1;
    v1.rotation = 90;
    const auto v1Id = f.addVersion(v1);
    f.addIptc(v1Id, "ObjectName", "Jökulsárlón");
    f.addIptc(v1Id, "Caption/Abstract", "Ice on the beach");
    const auto places = f.addKeyword("KW-PLACES", "Places");
    const auto iceland = f.addKeyword("KW-ICELAND", "Ísland", places);
    f.addKeyword("KW-UNUSED", "Unused");
    f.tagVersion(v1Id, iceland);
    ApertureVersionSpec copy = v1;
    copy.uuid = "V-2";
    copy.name = "Black and white";
    copy.versionNumber = 2;
    copy.isOriginal = false;
    copy.mainRating = -1;
    copy.colorLabelIndex = 0;
    f.addVersion(copy);

    ApertureMasterRow raw;
    raw.uuid = "M-RAW";
    raw.imagePath = "Pictures/Iceland/_DSC1234.NEF";
    raw.subtype = "RAWST";
    raw.fileIsReference = true;
    raw.fileVolumeUuid = "VOL-1";
    raw.importGroupUuid = "IMPORT-2";
    const auto rawId = f.addMaster(raw);
    ApertureVersionSpec rawVersion;
    rawVersion.uuid = "V-RAW";
    rawVersion.masterId = rawId;
    rawVersion.masterUuid = "M-RAW";
    rawVersion.isFlagged = true;
    f.addVersion(rawVersion);

    ApertureMasterRow trashed = jpeg;
    trashed.uuid = "M-TRASH";
    trashed.imagePath = "2013/05/11/gone.jpg";
    trashed.isInTrash = true;
    trashed.originalVersionUuid.reset();
    f.addMaster(trashed);
    ApertureMasterRow video = jpeg;
    video.uuid = "M-MOV";
    video.imagePath = "2013/05/11/clip.mov";
    video.type = "VIDT";
    video.originalVersionUuid.reset();
    f.addMaster(video);
    ApertureMasterRow loose = jpeg;
    loose.uuid = "M-NOIMPORT";
    loose.imagePath = "2013/05/11/loose.jpg";
    loose.importGroupUuid.reset();
    loose.originalVersionUuid.reset();
    f.addMaster(loose);
    f.close();
  }

  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(ApertureLibrary, ReadsMastersAndVersionsWithoutTouchingTheBundle) {
  const auto before = snapshot(library);
  {
    auto reader = CatalogHelperFactory::getCatalogHelper(library, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->getCatalogType(), CatalogType::aperture());
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    auto* aperture = dynamic_cast<ApertureCatalogHelper*>(reader.get());
    ASSERT_TRUE(aperture);

    std::map<std::string, MasterDefinitionPtr> masters;
    for (const auto& m : aperture->masters(nullptr)) masters[m->uuid()] = m;
    ASSERT_EQ(masters.size(), 2u) << "trash, videos and masters outside an import are not image masters";
    const auto& jpeg = *masters["M-JPG"];
    EXPECT_EQ(jpeg.masterPath(), (fs::path(library) / "Masters/2013/05/11/20130511-230000/IMG_0001.JPG").string());
    EXPECT_EQ(jpeg.projectName(), "Iceland 2013");
    EXPECT_EQ(jpeg.caption(), "Ice on the beach") << "a master's metadata is its original version's";
    EXPECT_EQ(jpeg.orientation(), EXIF::EXIFOrientation::RightTop);
    EXPECT_EQ(jpeg.pixelWidth(), 3000);
    const auto& raw = *masters["M-RAW"];
    EXPECT_TRUE(raw.fileIsReference());
    EXPECT_TRUE(raw.isTrulyRaw());
    EXPECT_EQ(raw.masterPath(), "/Volumes/Photo Disk/Pictures/Iceland/_DSC1234.NEF");
    EXPECT_EQ(aperture->masterRootFolders(), (std::vector<MasterRootFolder>{{"/Volumes/Photo Disk/Pictures/Iceland"}}));
    EXPECT_EQ(jpeg.digest(),
              platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view("ApertureMasterDigestM-JPG")));

    std::map<std::string, VersionDefinitionPtr> versions;
    for (const auto& v : aperture->versions(nullptr)) versions[v->uuid()] = v;
    ASSERT_EQ(versions.size(), 3u);
    const auto& v1 = *versions["V-1"];
    EXPECT_FALSE(v1.versionName()) << "a version named like its file has no name";
    EXPECT_TRUE(v1.isMasterVersion());
    EXPECT_EQ(v1.metadata()->title(), "Jökulsárlón");
    EXPECT_EQ(v1.metadata()->starRating(), 4);
    EXPECT_EQ(v1.colorTag(), PhotoColorTag::red);
    EXPECT_EQ(v1.rotation(), 90);
    EXPECT_EQ(v1.masterPixelWidth(), 3000);
    const auto& copy = *versions["V-2"];
    EXPECT_EQ(copy.versionName(), "Black and white");
    EXPECT_FALSE(copy.isMasterVersion());
    EXPECT_EQ(copy.flagStatus(), PhotoStatusFlag::rejected);
    EXPECT_EQ(versions["V-RAW"]->flagStatus(), PhotoStatusFlag::picked);
    EXPECT_TRUE(versions["V-RAW"]->hasRawMaster());
    EXPECT_EQ(aperture->versions(jpeg)->size(), 2u);

    const auto tagged = aperture->keywords(&v1);
    ASSERT_TRUE(tagged);
    ASSERT_EQ(tagged->size(), 1u);
    EXPECT_EQ(aperture->keywordManager()->path(tagged->front()), "Places|Ísland");
    EXPECT_TRUE(aperture->keywords(&copy)->empty());
    EXPECT_FALSE(aperture->keywords(&jpeg)) << "keywords belong to versions";
    EXPECT_EQ(aperture->keywordManager()->keywordCount(), 3u);

    EXPECT_EQ(aperture->importSessionForMasterId("M-RAW")->uuid(), "IMPORT-2");
    EXPECT_EQ(aperture->masters(*aperture->importSession("IMPORT-1")).size(), 1u);
    const auto info = reader->getInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->photoCount->masterCount(), 2);
    EXPECT_EQ(info->photoCount->rawMasterCount, 1);
    EXPECT_EQ(info->photoCount->jpegMasterCount, 1);
    EXPECT_EQ(info->photoCount->versionCount, 3);
    // The latest import by instant, whatever its name sorts as.
    EXPECT_EQ(CatalogSignature::iso8601(*info->lastImportDate), "2013-05-12T13:00:00.000Z");
    // Sessions come from the local date components Aperture stores.
    EXPECT_EQ(aperture->importSession("IMPORT-2")->importDate(), CatalogSignature::fromReferenceSeconds(390056400));
    EXPECT_TRUE(reader->signature());
  }
  EXPECT_EQ(snapshot(library), before);
}

TEST_F(ApertureLibrary, TheIdentifierIsStableWithoutAStoredOneAndTheStoredOneOtherwise) {
  const auto uuidOf = [](const std::string& path) {
    auto reader = ApertureCatalogHelper::make(path, CatalogHelperConfiguration{});
    reader->load(CatalogLoadingHint::standard);
    return reader->catalogUUID();
  };
  const auto first = uuidOf(library);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(uuidOf(library), first) << "every reader of the library gives it the same identifier";
  {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    core::db::Database db((fs::path(library) / "Database/apdb/Library.apdb").string(), configuration);
    db.execute(
        "INSERT INTO RKAdminData (propertyArea, propertyName, propertyValue) "
        "VALUES ('database', 'databaseUuid', 'ABCDEF12-3456-7890-ABCD-EF1234567890')");
  }
  EXPECT_EQ(uuidOf(library), "ABCDEF12-3456-7890-ABCD-EF1234567890");
}

TEST_F(ApertureLibrary, ConvertsIntoFolders) {
  const auto out = folder.path() / "out";
  FoldersCatalogCreatorOptions options("Aperture Library", out.string(), FolderLayoutType::Project);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->masterCount().expected, 2);
  bool copied = false;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().filename() == "IMG_0001.JPG") copied = true;
  }
  EXPECT_TRUE(copied);
}

TEST_F(ApertureLibrary, ConvertsIntoLightroomWithCaptionsRatingsLabelsAndKeywords) {
  LightroomCatalogCreatorOptions options("Aperture Library", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->masterCount().actual, 2);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  bool found = false;
  for (const auto& version : written->versions(nullptr)) {
    if (version->uuid() != "V-1") continue;
    found = true;
    EXPECT_EQ(version->caption(), "Ice on the beach");
    ASSERT_TRUE(version->metadata());
    EXPECT_EQ(version->metadata()->starRating(), 4);
    EXPECT_EQ(version->colorTag(), PhotoColorTag::red);
    const auto keywords = written->keywords(version.get());
    ASSERT_TRUE(keywords);
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) names.push_back(keyword.name.value_or(""));
    EXPECT_NE(std::find(names.begin(), names.end(), "Ísland"), names.end());
  }
  EXPECT_TRUE(found) << "the version keeps its uuid in the Lightroom catalog";
}

TEST(ApertureReader, ImageProxiesLieBelowTheLibrarysOwnFolders) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Proxies");
    library = f.libraryPath();
    const auto master = f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    ApertureVersionSpec version;
    version.uuid = "V-1";
    version.masterId = master;
    version.masterUuid = "M-1";
    f.addVersion(version);
    version.uuid = "V-2";
    version.versionNumber = 2;
    version.isOriginal = false;
    f.addVersion(version);
    f.addImageProxies("V-1", std::string("2013/05/11/M-1/V-1/IMG_1.jpg"), std::string("2013/05/11/M-1/th_V-1.jpg"),
                      std::string("2013/05/11/M-1/mi_V-1.jpg"));
    // Paths that leave their folder name no file.
    f.addImageProxies("V-2", std::string("../../../etc/passwd"), std::string("/etc/hosts"), std::nullopt);
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto first = reader->version("V-1");
  EXPECT_EQ(first->previewPath(), (fs::path(library) / "Previews/2013/05/11/M-1/V-1/IMG_1.jpg").string());
  EXPECT_EQ(first->thumbnailPath(), (fs::path(library) / "Thumbnails/2013/05/11/M-1/th_V-1.jpg").string());
  EXPECT_EQ(first->miniThumbnailPath(), (fs::path(library) / "Thumbnails/2013/05/11/M-1/mi_V-1.jpg").string());
  const auto second = reader->version("V-2");
  EXPECT_FALSE(second->previewPath());
  EXPECT_FALSE(second->miniThumbnailPath());
  if (const auto thumbnail = second->thumbnailPath()) {
    EXPECT_EQ(thumbnail->rfind((fs::path(library) / "Thumbnails").string(), 0), 0u) << *thumbnail;
  }
}

// A library copied through a disk that spells names in the other Unicode form keeps its database's
// spelling: the managed masters are found under the disk's, as referenced ones are.
TEST(ApertureReader, ManagedMastersAreFoundUnderTheDisksUnicodeSpelling) {
  const struct {
    const char* name;
    std::string recorded, onDisk;
  } cases[] = {
      {"composed in the library, decomposed on disk", "2013/05/11/Caf\u00e9/Cr\u00e8me.JPG",
       "2013/05/11/Cafe\u0301/Cre\u0300me.JPG"},
      {"decomposed in the library, composed on disk", "2013/05/11/Cafe\u0301/Cre\u0300me.JPG",
       "2013/05/11/Caf\u00e9/Cr\u00e8me.JPG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    std::string library;
    {
      ApertureFixture f(folder.path().string(), "Unicode");
      library = f.libraryPath();
      const auto master = f.addMaster({"M-1", c.recorded});
      f.writeMasterFile(c.onDisk);
      ApertureVersionSpec version;
      version.uuid = "V-1";
      version.masterId = master;
      version.masterUuid = "M-1";
      f.addVersion(version);
    }
    auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto master = reader->master("M-1");
    ASSERT_TRUE(master && master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
  }
}

TEST(ApertureReader, PreviewsAreTheRenderedFilesThatExist) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Rendered");
    library = f.libraryPath();
    const auto master = f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    ApertureVersionSpec version;
    version.masterId = master;
    version.masterUuid = "M-1";
    version.rotation = 90;
    int number = 1;
    for (const char* uuid : {"V-1", "V-2", "V-3"}) {
      version.uuid = uuid;
      version.versionNumber = number;
      version.isOriginal = number++ == 1;
      f.addVersion(version);
    }
    f.addImageProxies("V-1", std::string("2013/05/11/M-1/V-1/IMG_1.jpg"), std::string("2013/05/11/M-1/th_V-1.jpg"),
                      std::string("2013/05/11/M-1/mi_V-1.jpg"));
    f.addImageProxies("V-2", std::string("2013/05/11/M-1/V-2/IMG_1.jpg"), std::string("2013/05/11/M-1/th_V-2.jpg"),
                      std::string("2013/05/11/M-1/mi_V-2.jpg"));
    f.addImageProxies("V-3", std::string("2013/05/11/M-1/V-3/IMG_1.jpg"), std::nullopt, std::nullopt);
  }
  const auto write = [&](const std::string& relative) {
    const fs::path path = fs::path(library) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << relative;
  };
  write("Previews/2013/05/11/M-1/V-1/IMG_1.jpg");
  write("Thumbnails/2013/05/11/M-1/th_V-1.jpg");
  write("Thumbnails/2013/05/11/M-1/mi_V-1.jpg");
  write("Thumbnails/2013/05/11/M-1/mi_V-2.jpg");
  // V-3's preview is a folder where the file should be: no preview.
  fs::create_directories(fs::path(library) / "Previews/2013/05/11/M-1/V-3/IMG_1.jpg");
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  ASSERT_TRUE(capability<HasPreviews>(reader.get()));
  ASSERT_TRUE(capability<HasVersions>(reader.get())) << "previews leave the versions reachable";

  const auto qualities = [&](const std::string& uuid) {
    std::vector<std::pair<int, std::string>> out;
    const auto previews = reader->allPreviews(*reader->version(uuid));
    if (!previews) return out;
    for (const auto& preview : *previews)
      out.emplace_back(static_cast<int>(preview.quality()), fs::path(preview.path().value()).filename().string());
    return out;
  };
  EXPECT_EQ(qualities("V-1"),
            (std::vector<std::pair<int, std::string>>{{static_cast<int>(PreviewQuality::smallSize), "th_V-1.jpg"},
                                                      {static_cast<int>(PreviewQuality::miniSize), "mi_V-1.jpg"},
                                                      {static_cast<int>(PreviewQuality::largeSize), "IMG_1.jpg"},
                                                      {static_cast<int>(PreviewQuality::fullSize), "IMG_1.jpg"}}));
  const auto full = reader->fullSizePreview(*reader->version("V-1"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), (std::optional<CGSize>(CGSize{3000, 4000}))) << "the turned version's own size";
  EXPECT_TRUE(reader->hasPreview(*reader->version("V-1")));

  EXPECT_EQ(qualities("V-2"),
            (std::vector<std::pair<int, std::string>>{{static_cast<int>(PreviewQuality::miniSize), "mi_V-2.jpg"}}));
  EXPECT_FALSE(reader->fullSizePreview(*reader->version("V-2")));
  EXPECT_TRUE(reader->hasPreview(*reader->version("V-2")));

  EXPECT_TRUE(qualities("V-3").empty());
  EXPECT_FALSE(reader->hasPreview(*reader->version("V-3")));
}

TEST(ApertureReader, HashesDigestTheNewestRowsOfEachTableAndFallBackToTheSummary) {
  tests::TemporaryFolder folder;
  std::string library, bare;
  {
    ApertureFixture f(folder.path().string(), "Hashes");
    library = f.libraryPath();
    auto& db = f.library();
    db.execute("ALTER TABLE RKMaster ADD COLUMN fileModificationDate timestamp");
    for (const char* column :
         {"adjSeqNum integer", "exportImageChangeDate timestamp", "exportMetadataChangeDate timestamp"})
      db.execute(std::string("ALTER TABLE RKVersion ADD COLUMN ") + column);
    db.execute("CREATE TABLE RKImageMask (modelId integer primary key autoincrement, uuid varchar)");
    db.execute("INSERT INTO RKImportGroup (uuid, importTime) VALUES ('IMP-1', '1:00:00 PM'), ('IMP-2', '11:30:00 AM')");
    db.execute(
        "INSERT INTO RKAlbum (uuid, name, albumSubclass, isMagic, isInTrash, isHidden) VALUES ('AL-2', 'Zwei', 3, 0, "
        "0, "
        "0), ('AL-1', 'Eins', 3, 0, 0, 0), ('AL-3', 'Magic', 3, 1, 0, 0), ('AL-4', 'Hidden', 3, 0, 0, 1), ('AL-5', "
        "'Smart', 2, 0, 0, 0)");
    db.execute(
        "INSERT INTO RKImageAdjustment (uuid, name, versionUuid) VALUES ('ADJ-1', 'RKExposure', 'V-1'), "
        "('ADJ-2', NULL, 'V-1')");
    db.execute("INSERT INTO RKImageMask (uuid) VALUES ('MASK-1')");
    for (const char* uuid : {"M-1", "M-2", "M-3"}) f.addMaster({uuid, std::string("2013/05/11/") + uuid + ".JPG"});
    db.execute("UPDATE RKMaster SET fileModificationDate = 7.9 WHERE uuid = 'M-1'");
    db.execute("UPDATE RKMaster SET fileModificationDate = 400 WHERE uuid = 'M-2'");
    db.execute("UPDATE RKMaster SET fileModificationDate = 'soon' WHERE uuid = 'M-3'");
    ApertureVersionSpec version;
    version.masterId = 1;
    version.masterUuid = "M-1";
    version.uuid = "V-1";
    f.addVersion(version);
    version.uuid = "V-2";
    version.versionNumber = 2;
    version.isOriginal = false;
    f.addVersion(version);
    db.execute(
        "UPDATE RKVersion SET adjSeqNum = 3, exportImageChangeDate = 100.5, exportMetadataChangeDate = 200 "
        "WHERE uuid = 'V-1'");
    db.execute("UPDATE RKVersion SET exportImageChangeDate = 50 WHERE uuid = 'V-2'");

    // Neither import groups nor the columns of the master, adjustment and version hashes.
    ApertureFixture g(folder.path().string(), "Bare");
    bare = g.libraryPath();
    g.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto signature = reader->signature();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->subtype(), "Aperture");
  EXPECT_EQ(signature->importHash(), CatalogSignature::digest("IMP-2/11:30:00 AM/IMP-1/1:00:00 PM"));
  EXPECT_EQ(signature->albumMetaHash(), CatalogSignature::digest("AL-1/Eins/AL-2/Zwei"));
  EXPECT_EQ(signature->albumContentHash(), std::string());
  EXPECT_EQ(signature->adjustmentHash(), CatalogSignature::digest("Adjustments Count/2/Masks Count/1/ADJ-2/V-1/"
                                                                  "Unnamed/ADJ-1/V-1/RKExposure"));
  EXPECT_EQ(signature->masterHash(), CatalogSignature::digest("M-2/400/M-1/7")) << "a text date adds nothing";
  EXPECT_EQ(signature->versionHash(), CatalogSignature::digest("100.5/200.0/V-1/3/V-2/0"));
  EXPECT_EQ(reader->signature(), signature) << "built once";

  auto plain = ApertureCatalogHelper::make(bare, CatalogHelperConfiguration{});
  ASSERT_TRUE(plain->load(CatalogLoadingHint::standard));
  const auto fallback = plain->signature();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->importHash(), CatalogSignature::digest("")) << "no import group digests the empty text";
  EXPECT_EQ(fallback->albumMetaHash(), CatalogSignature::digest(""));
  const auto masters = std::to_string(fallback->masterCount());
  EXPECT_EQ(fallback->adjustmentHash(), CatalogSignature::digest("Adjustments Count/0"))
      << "a count that cannot be taken adds nothing, without falling back";
  EXPECT_EQ(fallback->masterHash(), CatalogSignature::digest(masters));
  EXPECT_EQ(fallback->versionHash(), CatalogSignature::digest(std::to_string(fallback->versionCount())));
}

// Aperture that crashed while writing Properties.apdb leaves its journal beside it, the file holding
// pages of the unfinished transaction: the committed values are read, and the bundle stays as it
// was, the journal included.
TEST(ApertureReader, APropertiesJournalLeftByACrashIsRolledBackNotRead) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Crashed");
    library = f.libraryPath();
    const auto master = f.addMaster({"M-1", "2019/07/14/DSCF0001.JPG"});
    ApertureVersionSpec version;
    version.uuid = "V-1";
    version.masterId = master;
    version.masterUuid = "M-1";
    f.addIptc(f.addVersion(version), std::string(imageio::kCGImagePropertyIPTCCity), "Reykjavik");
    // Pages enough that a transaction spills to the file before its commit.
    f.properties().execute("CREATE TABLE Filler (b BLOB)");
    for (int i = 0; i < 64; ++i) f.properties().execute("INSERT INTO Filler VALUES (randomblob(4000))");
    f.close();
  }
  const std::string properties = library + "/Database/apdb/Properties.apdb";
  tests::DatabaseInAnotherProcess crashed(properties,
                                          "PRAGMA cache_size = 1; BEGIN; UPDATE RKUniqueString SET stringProperty = "
                                          "'Torn'; UPDATE Filler SET b = randomblob(4000);",
                                          tests::DatabaseInAnotherProcess::End::vanish);
  ASSERT_TRUE(fs::exists(properties + "-journal"));
  const auto before = snapshot(library);
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto version = reader->version("V-1");
  ASSERT_TRUE(version);
  const auto metadata = std::dynamic_pointer_cast<const ApertureMetadata>(version->metadata());
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->iptc(std::nullopt, std::nullopt).image.city, std::string("Reykjavik"));
  reader->unLoad();
  EXPECT_EQ(snapshot(library), before);
}

TEST(ApertureReader, RefusesBundlesWithoutTheirDatabases) {
  tests::TemporaryFolder folder;
  std::string withoutProperties, withoutVersions;
  {
    ApertureFixture a(folder.path().string(), "NoProperties");
    withoutProperties = a.libraryPath();
    ApertureFixture b(folder.path().string(), "NoVersions");
    withoutVersions = b.libraryPath();
    b.library().execute("DROP TABLE RKVersion");
  }
  fs::remove(fs::path(withoutProperties) / "Database/apdb/Properties.apdb");
  const struct {
    std::string path;
    CatalogError::Case expected;
  } cases[] = {{withoutProperties, CatalogError::Case::corrupted}, {withoutVersions, CatalogError::Case::cannotLoad}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto before = snapshot(c.path);
    auto reader = ApertureCatalogHelper::make(c.path, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    try {
      reader->load(CatalogLoadingHint::standard);
      ADD_FAILURE() << "loaded";
    } catch (const CatalogError& error) {
      EXPECT_EQ(error.errorCase(), c.expected) << error.localizedDescription();
    }
    EXPECT_EQ(snapshot(c.path), before);
  }
}

// The summary counts the masters by the file kinds Aperture records; masters in the trash and
// outside any import are left out.
TEST(ApertureSummary, MastersAreCountedByTheirRecordedKind) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Kinds");
    library = f.libraryPath();
    int n = 0;
    const auto add = [&](const char* type, std::optional<std::string> subtype, bool counted = true) {
      ApertureMasterRow master{"M-" + std::to_string(++n), "2013/05/11/F" + std::to_string(n)};
      master.type = type;
      master.subtype = std::move(subtype);
      if (!counted) master.importGroupUuid.reset();
      f.addMaster(master);
    };
    for (const char* photo : {"JPGST", "JPGST", "RAWST", "TIFST", "GIFST", "IMGST", "PNGST"}) add("IMGT", photo);
    add("IMGT", std::nullopt);
    add("IMGT", "RAWST", false);
    for (const char* video : {"VIDST", "VIDST", "UNSUP", "AVIST"}) add("VIDT", video);
    add("VIDT", std::nullopt);
    // The last file change is the latest of every master, the uncounted one outside any import too.
    f.library().execute("ALTER TABLE RKMaster ADD COLUMN fileModificationDate timestamp");
    f.library().execute("UPDATE RKMaster SET fileModificationDate = 400000000.5 WHERE uuid = 'M-1'");
    f.library().execute("UPDATE RKMaster SET fileModificationDate = 410000000 WHERE uuid = 'M-9'");
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto info = reader->getInfo();
  ASSERT_TRUE(info && info->photoCount && info->videoCount);
  ASSERT_TRUE(info->lastEditDate);
  EXPECT_EQ(*info->lastEditDate, CatalogSignature::fromReferenceSeconds(410000000));
  EXPECT_EQ(info->photoCount->jpegMasterCount, 2);
  EXPECT_EQ(info->photoCount->rawMasterCount, 1);
  // TIFF, GIF, other images and one without a recorded kind.
  EXPECT_EQ(info->photoCount->otherMasterCount, 5);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 2);
  EXPECT_EQ(info->videoCount->unsupportedVideoCount, 1);
  // The photo and the video without a kind are not one row.
  EXPECT_EQ(info->videoCount->otherVideoCount, 2);
}

// The version ids are the ids of the versions the reader lists: a caller counting by ids must
// get every one of them from versions(). Versions of masters in the trash, outside any import or
// in the photo stream (Aperture 3.6) are listed by neither, nor are trashed or hidden versions.
TEST(ApertureVersionIds, AgreeWithTheListedVersions) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Aperture Library");
  f.setBundleVersion("3.6");
  f.addImportGroup("IMPORT-1", "2013-05-12 @ 11:00:00 AM", 390049200);
  const auto addWithVersion = [&](ApertureMasterRow master, const std::string& versionUuid) {
    const auto id = f.addMaster(master);
    ApertureVersionSpec version;
    version.uuid = versionUuid;
    version.masterId = id;
    version.masterUuid = master.uuid;
    return std::pair{id, version};
  };
  auto [keptId, kept] = addWithVersion({"M-KEPT", "2013/05/11/kept.jpg"}, "V-KEPT");
  f.addVersion(kept);
  ApertureVersionSpec trashedVersion = kept;
  trashedVersion.uuid = "V-TRASHED";
  trashedVersion.versionNumber = 2;
  trashedVersion.isOriginal = false;
  trashedVersion.isInTrash = true;
  f.addVersion(trashedVersion);
  ApertureVersionSpec hidden = trashedVersion;
  hidden.uuid = "V-HIDDEN";
  hidden.versionNumber = 3;
  hidden.isInTrash = false;
  hidden.showInLibrary = false;
  f.addVersion(hidden);
  ApertureMasterRow trashed{"M-TRASH", "2013/05/11/gone.jpg"};
  trashed.isInTrash = true;
  f.addVersion(addWithVersion(trashed, "V-OF-TRASH").second);
  ApertureMasterRow loose{"M-NOIMPORT", "2013/05/11/loose.jpg"};
  loose.importGroupUuid.reset();
  f.addVersion(addWithVersion(loose, "V-OF-NOIMPORT").second);
  ApertureMasterRow stream{"M-STREAM", "2013/05/11/stream.jpg"};
  stream.streamAssetId = "STREAM-1";
  f.addVersion(addWithVersion(stream, "V-OF-STREAM").second);
  f.close();

  struct Case {
    const char* name;
    bool processPhotoStreams;
    std::set<std::string> versions;
  };
  const Case cases[] = {
      {"Standard", false, {"V-KEPT"}},
      {"ProcessingPhotoStreams", true, {"V-KEPT", "V-OF-STREAM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogHelperConfiguration configuration;
    if (c.processPhotoStreams)
      configuration.add(CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::processPhotoStreams));
    auto reader = ApertureCatalogHelper::make(f.libraryPath(), configuration);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    // Asked before the versions are built, as a coordinator counting ahead does.
    const auto ids = reader->versionIds();
    std::set<std::string> listed;
    for (const auto& version : reader->versions(nullptr)) listed.insert(version->uuid());
    EXPECT_EQ(listed, c.versions);
    EXPECT_EQ(ids, c.versions);
    for (const auto& id : ids) EXPECT_TRUE(reader->version(id)) << id;
  }
}

// Aperture keeps a capture time as an instant and, for a photo, the zone it was taken in. Read on a
// machine of another zone, the photo keeps the wall clock of its own zone and that zone's offset;
// a photo without a zone keeps the instant as it was, read as this machine's wall clock.
TEST(ApertureCaptureTimes, APhotosZoneGivesItsWallClockAndOffsetOnAMachineOfAnotherZone) {
  tests::TemporaryFolder folder;
  const auto library = tests::writeGoldenApertureLibrary((folder.path() / "golden").string());
  // 390007000 seconds after 2001 is 2013-05-11 23:16:40 UTC, 08:16:40 the next morning in Tokyo.
  const Date instant = CatalogSignature::fromReferenceSeconds(390007000);
  for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    tests::ScopedTimeZone machine(zone);
    auto reader = ApertureCatalogHelper::make(library, {});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    std::map<std::string, VersionDefinitionPtr> versions;
    for (const auto& v : reader->versions(nullptr)) versions[v->uuid()] = v;
    ASSERT_TRUE(versions["V-RAW"] && versions["V-PAIR"]);
    const auto& tokyo = *versions["V-RAW"];
    ASSERT_TRUE(tokyo.captureDate() && tokyo.captureDateOffset());
    EXPECT_EQ(wallClockText(*tokyo.captureDate(), tokyo.captureDateOffset(), false), "2013-05-12T08:16:40+09:00");
    // The EXIF values as the writers see them.
    const auto container = MetaUtilities::makeMetaContainer(tokyo, false, KeywordList{}, std::nullopt);
    ASSERT_TRUE(container && container->exif);
    const auto& exif = *container->exif;
    ASSERT_TRUE(exif.originalDate());
    EXPECT_EQ(wallClockText(*exif.originalDate(), exif.utcOffset, false), "2013-05-12T08:16:40+09:00");
    ASSERT_TRUE(exif.timezone);
    EXPECT_EQ(exif.timezone->identifier, "Asia/Tokyo");
    // The same instant, told by its own zone.
    EXPECT_EQ(instantOfFloatingDate(*tokyo.captureDate(), *tokyo.captureDateOffset()), instant);

    // The master is dated by its original version's zone.
    std::map<std::string, MasterDefinitionPtr> masters;
    for (const auto& m : reader->masters(nullptr)) masters[m->uuid()] = m;
    ASSERT_TRUE(masters["M-RAW"] && masters["M-RAW"]->captureDate());
    EXPECT_EQ(wallClockText(*masters["M-RAW"]->captureDate(), masters["M-RAW"]->captureDateOffset(), false),
              "2013-05-12T08:16:40+09:00");
    EXPECT_EQ(masters["M-PAIR"]->captureDate(), instant);
    EXPECT_FALSE(masters["M-PAIR"]->captureDateOffset());

    const auto& unzoned = *versions["V-PAIR"];
    EXPECT_EQ(unzoned.captureDate(), instant) << "without a zone the stored instant stays as it is";
    EXPECT_FALSE(unzoned.captureDateOffset());
    const auto plain = MetaUtilities::makeMetaContainer(unzoned, false, KeywordList{}, std::nullopt);
    ASSERT_TRUE(plain && plain->exif);
    EXPECT_EQ(plain->exif->originalDate(), instant);
    EXPECT_FALSE(plain->exif->utcOffset);
  }
}

// Converted on a machine of another zone, the Tokyo photo's capture time in the Lightroom catalog is
// Tokyo's wall clock with its offset.
TEST(ApertureCaptureTimes, ALightroomCatalogGetsTheWallClockOfThePhotosZone) {
  tests::TemporaryFolder folder;
  tests::ScopedTimeZone machine("America/Los_Angeles");
  const auto library = tests::writeGoldenApertureLibrary((folder.path() / "golden").string());
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(*outcome.catalogPath, configuration);
  EXPECT_EQ(db.fetchValue<std::string>("SELECT captureTime FROM Adobe_images WHERE id_global = 'V-RAW'"),
            "2013-05-12T08:16:40+09:00");
  EXPECT_EQ(db.fetchValue<std::string>("SELECT captureTime FROM Adobe_images WHERE id_global = 'V-PAIR'"),
            "2013-05-11T16:16:40")
      << "a photo without a zone keeps this machine's wall clock of its instant";
}

// The sidecars of a folder tree written on a machine of another zone date the Tokyo photo by
// Tokyo's clock with its offset; its pair without a zone keeps this machine's wall clock.
TEST(ApertureCaptureTimes, FolderSidecarsGetTheWallClockOfThePhotosZone) {
  tests::ScopedTimeZone machine("Europe/Berlin");
  tests::TemporaryFolder folder;
  const auto library = tests::writeGoldenApertureLibrary((folder.path() / "golden").string());
  const auto disk = folder.path() / "Photo Disk";
  const auto jpeg = *::tremoline::testing::sceneImage(30, 20).jpegData(0.9);
  for (const char* name : {"Cafe\xCC\x81_0002.CR2", "Cafe\xCC\x81_0002.JPG"})
    ::tremoline::testing::writeBytes(disk / "Pictures" / "Tokyo" / name, jpeg);
  catalogVolumeService().addVolumeMapping("Photo Disk", disk.string());
  const auto out = folder.path() / "out";
  FoldersCatalogCreatorOptions options("Converted", out.string(), FolderLayoutType::Project);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  catalogVolumeService().setVolumeMap({});
  ASSERT_FALSE(outcome.error);
  std::map<std::string, std::string> sidecars;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().extension() != ".xmp") continue;
    std::ifstream in(entry.path());
    sidecars[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The CR2's sidecar holds its caption; the JPEG's holds none.
  std::string tokyo, unzoned;
  for (const auto& [name, text] : sidecars) {
    if (name.find("_0002") == std::string::npos) continue;
    (text.find("\xE6\xB8\x8B\xE8\xB0\xB7") != std::string::npos ? tokyo : unzoned) = text;
  }
  ASSERT_FALSE(tokyo.empty()) << sidecars.size();
  EXPECT_NE(tokyo.find("exif:DateTimeOriginal=\"2013-05-12T08:16:40+09:00\""), std::string::npos) << tokyo;
  ASSERT_FALSE(unzoned.empty());
  EXPECT_NE(unzoned.find("exif:DateTimeOriginal=\"2013-05-12T01:16:40\""), std::string::npos) << unzoned;
}

// A capture time beyond what a date can hold (a damaged row, or seconds stored as milliseconds)
// gives no date: it must not come out as a date of the 17th century.
TEST(ApertureCaptureTimes, SecondsBeyondAnyDateGiveNoDate) {
  const double cases[] = {1e12, -1e12, 1e308, std::numeric_limits<double>::infinity()};
  for (const double seconds : cases) {
    SCOPED_TRACE(seconds);
    tests::TemporaryFolder folder;
    ApertureFixture f(folder.path().string(), "Aperture Library");
    f.addImportGroup("IMPORT-1", "2013-05-12 @ 11:00:00 AM", 390049200);
    ApertureMasterRow master{"M-WILD", "2013/05/11/wild.jpg"};
    master.imageDate = seconds;
    master.originalVersionUuid = "V-WILD";
    ApertureVersionSpec version;
    version.uuid = "V-WILD";
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    version.imageDate = seconds;
    f.addVersion(version);
    f.library().execute("UPDATE RKMaster SET fileCreationDate = 390000000");
    f.close();

    auto reader = ApertureCatalogHelper::make(f.libraryPath(), {});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->captureDate(), CatalogSignature::fromReferenceSeconds(390000000))
        << "the file's creation date stands in, as for a master without a capture time";
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_FALSE(versions[0]->captureDate());
  }
}

// A master size beyond any image (a damaged row) is no size: the Capture One image it becomes
// records no width rather than the negative number a cast of it gives.
TEST(ApertureMasterSizes, ASizeBeyondAnyImageArrivesAsNone) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Aperture Library");
  f.addImportGroup("IMPORT-1", "2013-05-12 @ 11:00:00 AM", 390049200);
  ApertureMasterRow master{"M-WIDE", "2013/05/11/wide.jpg"};
  master.originalVersionUuid = "V-WIDE";
  ApertureVersionSpec version;
  version.uuid = "V-WIDE";
  version.masterId = f.addMaster(master);
  version.masterUuid = master.uuid;
  f.addVersion(version);
  const auto jpeg = *::tremoline::testing::sceneImage(30, 20).jpegData(0.9);
  f.writeMasterFile(master.imagePath, std::string(jpeg.begin(), jpeg.end()));
  f.library().execute("UPDATE RKVersion SET masterWidth = 1e300, masterHeight = 9e999");
  f.close();

  auto reader = ApertureCatalogHelper::make(f.libraryPath(), {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_FALSE(masters[0]->fileWidth());
  EXPECT_FALSE(masters[0]->fileHeight());

  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(f.libraryPath(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(*outcome.catalogPath, configuration);
  const auto sizes = db.fetchOne("SELECT ZWIDTH, ZHEIGHT FROM ZIMAGE");
  ASSERT_TRUE(sizes);
  EXPECT_GE(sizes->get<std::int64_t>(0).value_or(-1), 0);
  EXPECT_GE(sizes->get<std::int64_t>(1).value_or(-1), 0);
}

// A photo dated past the year 2262 (a camera clock set to 9000) falls on no day of the timeline
// rather than on one the overflowing clock makes up, in the 17th century.
TEST(ApertureTimeline, APhotoDatedBeyondAnyDateFallsOnNoDay) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Aperture Library");
  f.addImportGroup("IMPORT-1", "2013-05-12 @ 11:00:00 AM", 390049200);
  ApertureMasterRow kept{"M-KEPT", "2013/05/11/kept.jpg"};
  kept.imageDate = 389923200;  // 2013-05-11
  f.addMaster(kept);
  ApertureMasterRow far{"M-FAR", "2013/05/11/far.jpg"};
  far.imageDate = 221845392000.0 - 978307200;  // 9000-01-01
  f.addMaster(far);
  f.close();
  auto reader = ApertureCatalogHelper::make(f.libraryPath(), {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::map<std::string, std::int64_t> days;
  for (const auto& day : reader->getPhotoDates()) days[CatalogSignature::iso8601(day.date)] = day.count;
  EXPECT_EQ(days, (std::map<std::string, std::int64_t>{
                      {CatalogSignature::iso8601(CatalogSignature::fromReferenceSeconds(389923200)), 1}}));
}

}  // namespace
}  // namespace tremoline::kit
