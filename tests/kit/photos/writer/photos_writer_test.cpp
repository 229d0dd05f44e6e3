// The Apple Photos writer: the library built from the template, its preparation and its failures,
// and a whole conversion of a Lightroom catalog read back by our Photos reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/photos_library_template.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/lrwriter/lightroom_full_catalog.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

core::db::Database openReadOnly(const fs::path& path) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  return core::db::Database(path.string(), configuration);
}

std::map<std::string, std::string> triggersOf(core::db::Database& db) {
  std::map<std::string, std::string> triggers;
  db.forEachRow("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'", {}, [&](const core::db::Row& row) {
    triggers[row.get<std::string>(0).value_or("")] = row.get<std::string>(1).value_or("");
  });
  return triggers;
}

std::map<std::string, std::set<std::string>> columnsOf(core::db::Database& db) {
  return PhotosOutputStore::read(db).columns;
}

fs::path buildTemplate(const fs::path& folder) {
  const auto templateFolder = PhotosLibraryTemplate::folder();
  EXPECT_TRUE(templateFolder);
  const auto bundle = folder / "Template.photoslibrary";
  PhotosLibraryTemplate::build(*templateFolder, bundle);
  return bundle;
}

// After a run: the library's triggers and tables are the template's, every key maximum covers the
// rows written, and SQLite finds the file sound.
void expectCompleteLibrary(const fs::path& bundle, const fs::path& templateBundle) {
  auto written = openReadOnly(bundle / "database" / "Photos.sqlite");
  auto empty = openReadOnly(templateBundle / "database" / "Photos.sqlite");
  EXPECT_EQ(triggersOf(written), triggersOf(empty));
  EXPECT_EQ(columnsOf(written), columnsOf(empty));
  EXPECT_EQ(written.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  for (const auto& [table, entity] :
       std::map<std::string, std::string>{{"ZASSET", "Asset"},
                                          {"ZGENERICALBUM", "GenericAlbum"},
                                          {"ZKEYWORD", "Keyword"},
                                          {"ZINTERNALRESOURCE", "InternalResource"},
                                          {"ZADDITIONALASSETATTRIBUTES", "AdditionalAssetAttributes"}}) {
    const auto maxKey = written.fetchValue<std::int64_t>("SELECT MAX(Z_PK) FROM " + table);
    const auto recorded = written.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = ?", {entity});
    if (maxKey) EXPECT_EQ(recorded, maxKey) << entity;
  }
}

TEST(PhotosLibraryTemplate, BuildsTheEmptyLibraryOfItsGeneration) {
  tests::TemporaryFolder folder;
  const auto bundle = buildTemplate(folder.path());
  auto db = openReadOnly(bundle / "database" / "Photos.sqlite");
  EXPECT_EQ(triggersOf(db).size(), 21u);
  EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'GenericAlbum'"), 45);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'FileSystemBookmark'"), 25);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZGENERICALBUM WHERE ZKIND = 3999"), 1);
  EXPECT_TRUE(fs::is_regular_file(bundle / "database" / "DataModelVersion.plist"));
  // Each library is a store of its own.
  const auto other = folder.path() / "Other.photoslibrary";
  PhotosLibraryTemplate::build(*PhotosLibraryTemplate::folder(), other);
  auto second = openReadOnly(other / "database" / "Photos.sqlite");
  EXPECT_NE(db.fetchValue<std::string>("SELECT Z_UUID FROM Z_METADATA"),
            second.fetchValue<std::string>("SELECT Z_UUID FROM Z_METADATA"));
  // The reader takes it for a library of its generation.
  auto reader = NewApplePhotosCatalogHelper::make(bundle.string(), {});
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->load(CatalogLoadingHint::standard));
}

TEST(PhotosLibraryTemplate, MatchesTheRealEmptyLibrary) {
  const fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "photos" / "empty-library-macos13.5.photoslibrary" /
                             "database" / "Photos.sqlite";
  if (!fs::exists(reference)) GTEST_SKIP() << "no reference library at " << reference;
  tests::TemporaryFolder folder;
  const auto bundle = buildTemplate(folder.path());
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  configuration.immutable = true;
  core::db::Database real(reference.string(), configuration);
  auto built = openReadOnly(bundle / "database" / "Photos.sqlite");
  EXPECT_EQ(triggersOf(built), triggersOf(real));
  EXPECT_EQ(columnsOf(built), columnsOf(real));
  EXPECT_EQ(built.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'index'"),
            real.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'index'"));
}

TEST(PhotosLibraryTemplate, TriggersGoAndComeBackWithTheirOwnTexts) {
  tests::TemporaryFolder folder;
  const auto bundle = buildTemplate(folder.path());
  core::db::Database db((bundle / "database" / "Photos.sqlite").string());
  const auto before = triggersOf(db);
  const auto store = PhotosOutputStore::read(db);
  registerCoreDataTriggerFunctions(db);
  dropStoreTriggers(db, store);
  EXPECT_TRUE(triggersOf(db).empty());
  restoreStoreTriggers(db, store);
  EXPECT_EQ(triggersOf(db), before);
  // With the triggers in place an asset row fires them; the no-op functions keep it from failing.
  EXPECT_NO_THROW(
      db.execute("INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZTRASHEDSTATE, ZVISIBILITYSTATE, ZHIDDEN, "
                 "ZLATITUDE, ZLONGITUDE) VALUES (7, 3, 1, 0, 0, 0, 1.5, 2.5)"));
  raiseKeyMaxima(db);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Asset'"), 7);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'GenericAlbum'"), 45);
}

NewApplePhotosCatalogCreatorOptions intoPhotos(const fs::path& out) {
  NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
  options._ignoreVideos = false;
  return options;
}

TEST(PhotosWriterPreparation, FailuresAreReportedAndLeaveNothing) {
  tests::TemporaryFolder folder;
  const auto out = folder.path() / "out";
  {
    // A master folder already there: refused, and the library made for it is gone again.
    fs::create_directories(out / "Masters");
    auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(intoPhotos(out)));
    try {
      creator->prepare();
      FAIL() << "prepared into a destination with masters";
    } catch (const CatalogCreatorError& e) {
      EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotCreateDestination);
    }
    EXPECT_FALSE(creator->isPrepared());
    EXPECT_FALSE(fs::exists(out / "Converted"));
    fs::remove_all(out / "Masters");
  }
  auto first = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(intoPhotos(out)));
  first->prepare();
  ASSERT_TRUE(first->bundleURL());
  EXPECT_TRUE(fs::is_regular_file(*first->databaseURL()));
  EXPECT_EQ(*first->videoFolderURL(), (out / "Videos" / "Videos").string());
  // The same destination a second time: the library is there already.
  fs::remove_all(out / "Masters");
  fs::remove_all(out / "Videos");
  auto second = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(intoPhotos(out)));
  EXPECT_THROW(second->prepare(), CatalogCreatorError);
  EXPECT_TRUE(fs::is_regular_file(*first->databaseURL()));
}

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  return reader;
}

TEST(PhotosWriterConversion, LightroomCatalogIsReadBackFromTheNewLibrary) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto templateBundle = buildTemplate(folder.path());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
  const auto outcome = runConversion(lightroomReader(sourcePath), creator);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  ASSERT_TRUE(creator->bundleURL());
  const fs::path bundle = *creator->bundleURL();
  expectCompleteLibrary(bundle, templateBundle);

  auto db = openReadOnly(bundle / "database" / "Photos.sqlite");
  // Four photo versions (one a virtual copy) and the video; the shared master is copied once.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZKIND = 0"), 4);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZKIND = 1"), 1);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(DISTINCT ZDIRECTORY || '/' || ZFILENAME) FROM ZASSET"), 4);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZDATECREATED IS NULL"), 0);
  EXPECT_GT(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD").value_or(0), 0);

  auto photos = NewApplePhotosCatalogHelper::make(bundle.string(), {});
  ASSERT_TRUE(photos->load(CatalogLoadingHint::standard));
  const auto listing = catalogListing(photos);
  const auto* masters = listing.section("masters");
  ASSERT_TRUE(masters);
  // Every asset of a Photos library is a master of its own: the virtual copy becomes one too.
  EXPECT_EQ(masters->rows.size(), 4u) << listingText(listing);
  const auto* albums = listing.section("albums");
  ASSERT_TRUE(albums);
  bool hasJapan = false;
  for (const auto& row : albums->rows) hasJapan = hasJapan || row.matchKey.find("Japan") != std::string::npos;
  EXPECT_TRUE(hasJapan) << listingText(listing);
}

}  // namespace
}  // namespace tremoline::kit
