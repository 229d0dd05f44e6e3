// A photo the run never converted (its master cannot be located) is reported as not converted, and
// nothing more: the destination does not hold it, so it loses nothing of it there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_unlocated_masters.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using Run = std::function<std::optional<CatalogCreatorResult>(const std::string& source, const fs::path& out)>;

template <class Outcome>
std::optional<CatalogCreatorResult> resultOf(const Outcome& outcome) {
  EXPECT_FALSE(outcome.error);
  return outcome.result;
}

std::shared_ptr<LightroomCatalogHelper> reader(const std::string& source) {
  return LightroomCatalogHelper::make(source, {});
}

Run luminar(LuminarAppVersion app) {
  return [app](const std::string& source, const fs::path& out) {
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options.appVersion = app;
    options._copyReferencedMasterFiles = true;
    options._mastersPerPart = 1;
    return resultOf(convertIntoLuminar(reader(source), options));
  };
}

Run captureOne(CaptureOneLibraryVersion generation) {
  return [generation](const std::string& source, const fs::path& out) {
    CaptureOneCatalogCreatorOptions options("Converted", generation, out.string());
    options._copyReferencedMasterFiles = true;
    options._mastersPerPart = 1;
    return resultOf(convertIntoCaptureOne(reader(source), options));
  };
}

// Every destination, each copying its photos a master a part where it writes by part.
const std::vector<std::pair<std::string, Run>>& destinations() {
  static const std::vector<std::pair<std::string, Run>> all = {
      {"Lightroom",
       [](const std::string& source, const fs::path& out) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
         options._copyReferencedMasterFiles = true;
         options._mastersPerPart = 1;
         return resultOf(convertIntoLightroom(reader(source), options));
       }},
      {"Capture One", captureOne(CaptureOneLibraryVersion::v23)},
      // Keeps an album's photos by image, every variant of a member's image in it.
      {"Capture One 21", captureOne(CaptureOneLibraryVersion::v21)},
      {"Luminar 4", luminar(LuminarAppVersion::luminar4)},
      {"Luminar AI", luminar(LuminarAppVersion::luminarAI)},
      {"Luminar Neo", luminar(LuminarAppVersion::luminarNeo)},
      {"Photos",
       [](const std::string& source, const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         options._copyReferencedMasterFiles = true;
         options._mastersPerPart = 1;
         return resultOf(runConversion(
             reader(source), NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options))));
       }},
      {"Folder tree",
       [](const std::string& source, const fs::path& out) {
         FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         return resultOf(convertIntoFolders(reader(source), options));
       }},
  };
  return all;
}

const std::string kLoss = "Content,Loss: not kept by the destination,";
const std::string kFailedTask = "Error,";

// The issue log's lines that begin with `kind`, in their order.
std::vector<std::string> linesOf(const CatalogCreatorResult& result, const std::string& kind = kLoss) {
  std::vector<std::string> lines;
  std::istringstream log(result.issueLogCSV(CatalogCreatorResult::issueLogCategories()));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kind, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> lossLines(const CatalogCreatorResult& result) { return linesOf(result); }

// The masters without a file, folder or root folder row, and the copy of one of them, lose nothing
// in a destination that never held them: every destination lists the losses of the two photos that
// convert, exactly as it lists them for a catalog holding those two alone. Capture One named the
// Kyoto photo's offset (and Luminar its time) as lost, Photos and a folder tree the copy, all but
// Lightroom the Kyoto photo's face region; and the keywords only the Kyoto photo carries, which a
// folder tree and Luminar then hold nowhere, were taken as carried.
TEST(UnconvertedItemsReport, NoLossIsListedForAPhotoTheRunNeverConverted) {
  tests::TemporaryFolder folder;
  const auto unlocated = testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "unlocated");
  const auto located = testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "located");
  for (const auto& catalog : {unlocated, located}) testing::addUnnamedFaceToTheMasterWithoutRoot(catalog);
  testing::removeUnlocatedMasters(located);
  // However the report names them: by their uuids, their files or the copy's name.
  const std::vector<std::string> unconverted = {unlocated.withoutFile,
                                                unlocated.withoutFolder,
                                                unlocated.withoutRoot,
                                                "D2C4E6A8-0B1D-4F3E-A5C7-E9F1A3B5C7D9",
                                                "IMG_0042",
                                                unlocated.withoutFolderName,
                                                "金閣寺",
                                                "Preto e branco"};
  int run = 0;
  for (const auto& [name, into] : destinations())
    for (const bool byPart : {false, true}) {
      SCOPED_TRACE(name + (byPart ? ", by part" : ", whole"));
      const testing::RegisteringByPart registering(byPart);
      const auto withUnlocated = into(unlocated.catalog, folder.path() / ("out" + std::to_string(run++)));
      const auto alone = into(located.catalog, folder.path() / ("out" + std::to_string(run++)));
      ASSERT_TRUE(withUnlocated && alone);
      const auto lines = lossLines(*withUnlocated);
      for (const auto& line : lines) {
        const auto kind = line.substr(kLoss.size(), line.find(',', kLoss.size()) - kLoss.size());
        if (kind != "Version" && kind != "Master") continue;
        for (const auto& item : unconverted) EXPECT_EQ(line.find(item), std::string::npos) << line;
      }
      EXPECT_EQ(lines, lossLines(*alone));
    }
}

// What a catalog holds of its photos that cannot be located, beside those photos themselves.
struct Holding {
  const char* what;
  void (*add)(const testing::UnlocatedLightroomMasters&);
};

// An album, a stack or a face region holding a photo the run never converted tells of it nowhere
// but in the photo's own line: every destination lists the losses and the failed tasks it lists for
// the catalog without that photo. Lightroom failed the region's task and both stacks' (the first
// becoming a collection stack), Luminar the album's; Capture One took the album for one holding some
// variants of an image, and counted the stack of a photo with its copy; the destinations without
// stacks named the stacks by their unconverted photos, and Luminar ordered an album of one photo.
TEST(UnconvertedItemsReport, AlbumsStacksAndRegionsTellNothingOfAPhotoTheRunNeverConverted) {
  const Holding holdings[] = {
      {"a face region nobody is named for", testing::addUnnamedFaceToTheMasterWithoutRoot},
      {"an album holding a copy without its master", testing::addAlbumHoldingTheUnlocatedCopy},
      {"stacks", testing::addStacksHoldingTheUnlocatedMasters},
  };
  tests::TemporaryFolder folder;
  int run = 0;
  for (const auto& holding : holdings) {
    SCOPED_TRACE(holding.what);
    const auto at = folder.path() / std::to_string(run++);
    const auto unlocated = testing::buildUnlocatedMastersLightroomCatalog(at / "unlocated");
    const auto located = testing::buildUnlocatedMastersLightroomCatalog(at / "located");
    for (const auto& catalog : {unlocated, located}) holding.add(catalog);
    testing::removeUnlocatedMasters(located);
    for (const auto& [name, into] : destinations())
      for (const bool byPart : {false, true}) {
        SCOPED_TRACE(name + (byPart ? ", by part" : ", whole"));
        const testing::RegisteringByPart registering(byPart);
        const auto withUnlocated = into(unlocated.catalog, at / ("out" + std::to_string(run++)));
        const auto alone = into(located.catalog, at / ("out" + std::to_string(run++)));
        ASSERT_TRUE(withUnlocated && alone);
        EXPECT_EQ(linesOf(*withUnlocated), linesOf(*alone));
        EXPECT_EQ(linesOf(*withUnlocated, kFailedTask), linesOf(*alone, kFailedTask));
      }
  }
}

// The rows of the issue log that tell of a value of a converted photo not carried.
std::vector<std::string> valueLostRows(const CatalogCreatorResult& result) {
  std::vector<std::string> rows;
  for (const auto& row : result.issueRows(CatalogCreatorResult::issueLogCategories()))
    if (row.subCategory.ofConvertedItem) rows.push_back(row.objectType + " " + row.catalogObject + ": " + row.details);
  return rows;
}

// A value the reader could not carry (a rating beyond Lightroom's five stars) is lost only of a
// photo that converts: one the run never converted (its master not located, or its file offline
// where the destination copies) is named as not converted, never also as a converted photo that
// lost its rating.
TEST(UnconvertedItemsReport, AValueThatCannotBeCarriedIsNamedOnlyOfPhotosThatConvert) {
  tests::TemporaryFolder folder;
  const auto unlocated = testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "unlocated");
  const auto located = testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "located");
  for (const auto& catalog : {unlocated, located}) {
    core::db::Database db(catalog.catalog);
    db.execute("UPDATE Adobe_images SET rating = 7");
  }
  testing::removeUnlocatedMasters(located);
  int run = 0;
  for (const auto& [name, into] : destinations())
    for (const bool byPart : {false, true}) {
      SCOPED_TRACE(name + (byPart ? ", by part" : ", whole"));
      const testing::RegisteringByPart registering(byPart);
      const auto withUnlocated = into(unlocated.catalog, folder.path() / ("out" + std::to_string(run++)));
      const auto alone = into(located.catalog, folder.path() / ("out" + std::to_string(run++)));
      ASSERT_TRUE(withUnlocated && alone);
      if (alone->masterCount().actual > 0) {
        EXPECT_FALSE(valueLostRows(*alone).empty());
      }
      EXPECT_EQ(valueLostRows(*withUnlocated), valueLostRows(*alone));
    }
}

// A catalog of a reader whose photos hold a value the reader cannot carry: the source, and the uuid
// of the master of one of them.
struct LostValueCatalog {
  std::string source;
  std::string masterUuid;
  /// How the loss names that photo, where not by its file's name.
  std::string named = {};
};
using LostValueFixture = std::function<LostValueCatalog(const fs::path& folder)>;

std::shared_ptr<HasMasters> loadedReader(const std::string& source) {
  const auto reader = CatalogHelperFactory::getCatalogHelper(source, {});
  if (!reader || !reader->load(CatalogLoadingHint::standard)) return nullptr;
  return std::dynamic_pointer_cast<HasMasters>(reader);
}

// The first master, by uuid, whose file is there.
std::string masterWithFile(const std::string& source) {
  const auto reader = loadedReader(source);
  if (!reader) return "";
  std::vector<std::string> uuids;
  for (const auto& master : reader->masters(nullptr))
    if (master->masterPath() && fs::is_regular_file(*master->masterPath())) uuids.push_back(master->uuid());
  std::sort(uuids.begin(), uuids.end());
  return uuids.empty() ? "" : uuids.front();
}

// The master whose file is named `fileName`.
std::string masterOfFile(const std::string& source, const std::string& fileName) {
  const auto reader = loadedReader(source);
  if (!reader) return "";
  for (const auto& master : reader->masters(nullptr))
    if (master->masterPath() && fs::path(*master->masterPath()).filename() == fileName) return master->uuid();
  return "";
}

// The name the report gives the master of `uuid`; `removeFile` takes its file away.
std::string masterNamed(const std::string& source, const std::string& uuid, bool removeFile) {
  const auto reader = loadedReader(source);
  const auto master = reader ? reader->master(uuid) : nullptr;
  EXPECT_TRUE(master && master->masterPath());
  if (!master || !master->masterPath()) return "";
  if (removeFile) {
    EXPECT_TRUE(fs::remove(*master->masterPath()));
  }
  return master->originalFileName().value_or(master->fileNameOrName());
}

LostValueCatalog photosWithSevenStars(const fs::path& folder) {
  const auto sample =
      tremoline::testing::buildPhotosSampleLibrary(folder, tremoline::testing::currentPhotosGenerations()[4]);
  core::db::Database db(sample.database.string());
  db.execute(
      "DELETE FROM ZEDITEDIPTCATTRIBUTES WHERE ZASSETATTRIBUTES IN (SELECT aa.Z_PK FROM "
      "ZADDITIONALASSETATTRIBUTES aa JOIN ZASSET za ON za.Z_PK = aa.ZASSET WHERE za.ZUUID = ?)",
      {sample.sunset});
  db.execute(
      "INSERT INTO ZEDITEDIPTCATTRIBUTES (Z_ENT, ZASSETATTRIBUTES, ZSTARRATING) SELECT 22, aa.Z_PK, "
      "'\u2605\u2605\u2605\u2605\u2605\u2605\u2605' FROM ZADDITIONALASSETATTRIBUTES aa JOIN ZASSET za ON "
      "za.Z_PK = aa.ZASSET WHERE za.ZUUID = ?",
      {sample.sunset});
  return {sample.package.string(), sample.sunset};
}

// The sunset is in the iCloud Shared Library, which no destination keeps.
LostValueCatalog photosInTheSharedLibrary(const fs::path& folder) {
  const auto& shape = tremoline::testing::currentPhotosGenerations().back();
  const auto sample = tremoline::testing::buildPhotosSampleLibrary(folder, shape);
  tremoline::testing::addPhotosSharedLibrary(sample, shape);
  return {sample.package.string(), sample.sunset};
}

LostValueCatalog apertureWithSevenStars(const fs::path& folder) {
  fs::create_directories(folder);
  tests::ApertureFixture f(folder.string(), "Ratings");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  for (const std::string id : {"1", "2"}) {
    tests::ApertureMasterRow master;
    master.uuid = "M-" + id;
    master.imagePath = "2013/05/11/IMG_000" + id + ".JPG";
    tests::ApertureVersionSpec version;
    version.uuid = "V-" + id;
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    version.mainRating = 7;
    f.addVersion(version);
    f.writeMasterFile(master.imagePath);
  }
  const auto library = f.libraryPath();
  f.close();
  return {library, "M-1", "V-1"};
}

LostValueCatalog luminarWithUnknownFlags(const fs::path& folder) {
  const auto path = (folder / "Flags.luminar").string();
  const auto files = fs::absolute(folder / "Photos");
  fs::create_directories(files);
  tests::LuminarFixture source(path);
  const auto volume = source.addVolume("VOL-1", "/", "disk1s5");
  const auto photos = source.addPath(volume, files.string().substr(1));
  for (const std::string id : {"1", "2"}) {
    tests::LuminarImageRow image;
    image.guid = "IMG-" + id;
    image.fileName = "IMG_000" + id + ".jpg";
    image.pathId = photos;
    image.width = 16;
    image.height = 12;
    image.userAttributes->marker = 9;
    tremoline::testing::writeBytes(files / image.fileName,
                                   tremoline::testing::datedJpeg("2021:06:20 10:00:00", std::nullopt, 16, 12));
    source.addImage(image);
  }
  source.close();
  return {path, masterWithFile(path)};
}

LostValueCatalog olderPhotosWithNineStars(const fs::path& folder) {
  fs::create_directories(folder);
  tests::LegacyPhotosFixture f(folder.string(), "Sterne 星");
  const auto library = f.libraryPath();
  for (const std::string master : {"M-ONE", "M-TWO"}) {
    const auto file = "2019/07/14/20190714-210000/IMG_" + master.substr(2) + ".JPG";
    f.addPhoto(master, file);
    f.writeMasterFile(file);
    const auto masterId = f.db().fetchValue<std::int64_t>("SELECT modelId FROM RKMaster WHERE uuid = ?", {master});
    if (masterId)
      f.setMediaProperties(*masterId, tests::legacyPhotosMediaProperties(
                                          "<key>{IPTC}</key><dict><key>StarRating</key><integer>9</integer></dict>"));
  }
  f.close();
  return {library, "M-ONE"};
}

// The raw photo of the iView catalog is rated 15; the catalog's volumes map to the media below `folder`.
LostValueCatalog iViewWithRatingBeyondFive(const fs::path& folder) {
  namespace fx = tremoline::testing::iview;
  const auto catalog = folder / "Photos.ivc";
  fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder / "media/Photos").string());
  return {catalog.string(), masterOfFile(catalog.string(), "IMG_0002.CR2")};
}

LostValueCatalog captureOneWithSevenStars(const fs::path& folder) {
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder, 1600);
  {
    core::db::Database db((package / "Golden.cocatalogdb").string());
    db.execute("UPDATE ZVARIANTMETADATA SET ZBASIC_RATING = 7");
  }
  return {package.string(), masterWithFile(package.string())};
}

// For each reader, a value it cannot carry is named of a photo that converts, and not of one whose
// master is missing, which the run names as not converted.
TEST(UnconvertedItemsReport, AValueLostOfAPhotoWhoseMasterIsMissingIsNotNamedForAnyReader) {
  const std::vector<std::pair<std::string, LostValueFixture>> readers = {
      {"Apple Photos", photosWithSevenStars},
      {"Apple Photos, Shared Library", photosInTheSharedLibrary},
      {"older Apple Photos", olderPhotosWithNineStars},
      {"Capture One", captureOneWithSevenStars}, {"Aperture", apertureWithSevenStars},
      {"Luminar", luminarWithUnknownFlags},      {"iView", iViewWithRatingBeyondFive},
  };
  const auto volumeMap = catalogVolumeService().volumeMap();
  tests::TemporaryFolder folder;
  int run = 0;
  for (const auto& [reader, build] : readers)
    for (const bool missing : {false, true}) {
      SCOPED_TRACE(reader + (missing ? ", master missing" : ", master present"));
      const fs::path root = folder.path() / std::to_string(run++);
      const auto catalog = build(root / "source");
      ASSERT_FALSE(catalog.masterUuid.empty());
      auto name = masterNamed(catalog.source, catalog.masterUuid, missing);
      if (!catalog.named.empty()) name = catalog.named;
      ASSERT_FALSE(name.empty());
      for (const std::string destination : {"Lightroom", "Capture One"}) {
        SCOPED_TRACE(destination);
        const auto result = testing::copyingConversion(
            destination, CatalogHelperFactory::getCatalogHelper(catalog.source, {}), root / destination);
        ASSERT_TRUE(result);
        std::vector<std::string> named;
        for (const auto& row : valueLostRows(*result))
          if (row.find(name) != std::string::npos) named.push_back(row);
        EXPECT_EQ(named.empty(), missing) << ::testing::PrintToString(named);
      }
    }
  catalogVolumeService().setVolumeMap(volumeMap);
}

}  // namespace
}  // namespace tremoline::kit
