// The Apple Photos writer: the library built from the template, its preparation and its failures,
// and a whole conversion of a Lightroom catalog read back by our Photos reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/photos_library_template.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/lightroom/lightroom_xmp_catalog.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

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

// The table of each entity number, from the library's own key table: a sub-entity lives in the
// table of its root.
std::map<std::int64_t, std::string> entityTables(core::db::Database& db) {
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> entities;
  db.forEachRow("SELECT Z_ENT, Z_NAME, Z_SUPER FROM Z_PRIMARYKEY", {}, [&](const core::db::Row& row) {
    entities[row.get<std::int64_t>(0).value_or(0)] = {row.get<std::string>(1).value_or(""),
                                                      row.get<std::int64_t>(2).value_or(0)};
  });
  std::map<std::int64_t, std::string> tables;
  for (const auto& [number, entry] : entities) {
    auto root = entry;
    for (int depth = 0; root.second != 0 && entities.count(root.second) && depth < 16; ++depth)
      root = entities.at(root.second);
    std::string table = "Z";
    for (const char c : root.first) table += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables[number] = table;
  }
  return tables;
}

// Every key a written row holds that no row of its target has: the to-one relationships (the
// columns Core Data indexes as "<TABLE>_<COLUMN>_INDEX") and both sides of every join table.
std::vector<std::string> danglingReferences(core::db::Database& db) {
  // Relationships not named after their target's table.
  static const std::map<std::string, std::string> renamed{
      {"ZADDITIONALATTRIBUTES", "ZADDITIONALASSETATTRIBUTES"},
      {"ZCOMPUTEDATTRIBUTES", "ZCOMPUTEDASSETATTRIBUTES"},
      {"ZIMPORTSESSION", "ZGENERICALBUM"},
      {"ZPARENTFOLDER", "ZGENERICALBUM"},
      {"ZKEYASSET", "ZASSET"},
      {"ZASSETATTRIBUTES", "ZADDITIONALASSETATTRIBUTES"},
      {"ZRESOURCE", "ZINTERNALRESOURCE"},
      // The store's own history of changes.
      {"ACHANGE.ZTRANSACTIONID", "ATRANSACTION"},
      {"ATRANSACTION.ZAUTHORTS", "ATRANSACTIONSTRING"},
      {"ATRANSACTION.ZBUNDLEIDTS", "ATRANSACTIONSTRING"},
      {"ATRANSACTION.ZCONTEXTNAMETS", "ATRANSACTIONSTRING"},
      {"ATRANSACTION.ZPROCESSIDTS", "ATRANSACTIONSTRING"},
  };
  const auto store = PhotosOutputStore::read(db);
  const auto tables = entityTables(db);
  std::set<std::string> indexes;
  db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'index'", {},
                [&](const core::db::Row& row) { indexes.insert(row.get<std::string>(0).value_or("")); });
  std::vector<std::string> dangling;
  const auto check = [&](const std::string& table, const std::string& column, const std::string& target) {
    const auto filled =
        db.fetchValue<std::int64_t>("SELECT count(*) FROM " + table + " WHERE " + column + " IS NOT NULL").value_or(0);
    if (filled == 0) return;
    if (target.empty() || !store.hasTable(target)) {
      dangling.push_back(table + "." + column + " holds keys of no known table");
      return;
    }
    const auto missing =
        db.fetchValue<std::int64_t>("SELECT count(*) FROM " + table + " WHERE " + column + " IS NOT NULL AND " +
                                    column + " NOT IN (SELECT Z_PK FROM " + target + ")")
            .value_or(0);
    if (missing > 0)
      dangling.push_back(table + "." + column + ": " + std::to_string(missing) + " of " + std::to_string(filled) +
                         " keys are not rows of " + target);
  };
  for (const auto& [table, columns] : store.columns) {
    if (table.rfind("Z_RT_", 0) == 0 || table == "Z_PRIMARYKEY" || table == "Z_METADATA" || table == "Z_MODELCACHE")
      continue;
    for (const auto& column : columns) {
      if (table.rfind("Z_", 0) == 0) {
        // A join table's sides are "Z_<entity number><NAME>".
        std::size_t digits = 2;
        while (digits < column.size() && std::isdigit(static_cast<unsigned char>(column[digits]))) ++digits;
        if (column.rfind("Z_FOK_", 0) == 0 || digits == 2) continue;
        const auto number = std::stoll(column.substr(2, digits - 2));
        check(table, column, tables.count(number) ? tables.at(number) : std::string());
        continue;
      }
      if (column.rfind("Z_", 0) == 0 || !indexes.count(table + "_" + column + "_INDEX")) continue;
      auto found = renamed.find(table + "." + column);
      if (found == renamed.end()) found = renamed.find(column);
      check(table, column, found != renamed.end() ? found->second : column);
    }
  }
  return dangling;
}

// After a run: the library's triggers and tables are the template's, every key maximum covers the
// rows written, every reference reaches its row, and SQLite finds the file sound.
void expectCompleteLibrary(const fs::path& bundle, const fs::path& templateBundle) {
  auto written = openReadOnly(bundle / "database" / "Photos.sqlite");
  auto empty = openReadOnly(templateBundle / "database" / "Photos.sqlite");
  EXPECT_EQ(triggersOf(written), triggersOf(empty));
  EXPECT_EQ(columnsOf(written), columnsOf(empty));
  EXPECT_EQ(written.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  for (const auto& reference : danglingReferences(written)) ADD_FAILURE() << reference;
  // As in a library Photos made: each asset has its computed attributes, and a date nothing
  // happened on is none.
  EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET a JOIN ZCOMPUTEDASSETATTRIBUTES c ON "
                                             "c.Z_PK = a.ZCOMPUTEDATTRIBUTES AND c.ZASSET = a.Z_PK"),
            written.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET"));
  EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE "
                                             "ZCLOUDLASTONDEMANDDOWNLOADDATE IS NOT NULL OR ZCLOUDLASTPREFETCHDATE "
                                             "IS NOT NULL"),
            0);
  // Every import session holds assets, and no two folders of one place share their title.
  EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT count(*) FROM ZGENERICALBUM g WHERE ZKIND = 1506 AND NOT "
                                             "EXISTS (SELECT 1 FROM ZASSET a WHERE a.ZIMPORTSESSION = g.Z_PK)"),
            0);
  EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT count(*) FROM (SELECT 1 FROM ZGENERICALBUM WHERE ZKIND = 4000 "
                                             "GROUP BY ZPARENTFOLDER, ZTITLE HAVING count(*) > 1)"),
            0);
  for (const auto& [table, entity] :
       std::map<std::string, std::string>{{"ZASSET", "Asset"},
                                          {"ZGENERICALBUM", "GenericAlbum"},
                                          {"ZKEYWORD", "Keyword"},
                                          {"ZINTERNALRESOURCE", "InternalResource"},
                                          {"ZADDITIONALASSETATTRIBUTES", "AdditionalAssetAttributes"}}) {
    const auto maxKey = written.fetchValue<std::int64_t>("SELECT MAX(Z_PK) FROM " + table);
    const auto recorded = written.fetchValue<std::int64_t>("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = ?", {entity});
    if (maxKey) {
      EXPECT_EQ(recorded, maxKey) << entity;
    }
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

// Rows of one table whose column names differ but not in length share a key in the store's cache
// of statement texts: each must still land in its own columns.
TEST(PhotosLibraryTemplate, EachRowLandsInItsOwnColumnsWhateverShapesCameBefore) {
  tests::TemporaryFolder folder;
  const auto bundle = buildTemplate(folder.path());
  core::db::Database db((bundle / "database" / "Photos.sqlite").string());
  const auto store = PhotosOutputStore::read(db);
  registerCoreDataTriggerFunctions(db);
  using Values = std::vector<std::pair<std::string, core::db::DatabaseValue>>;
  const auto row = [](std::int64_t key, const char* column, std::int64_t value) {
    return Values{{"Z_PK", key}, {"Z_ENT", 3}, {"Z_OPT", 1}, {column, value}};
  };
  store.insert(db, "ZASSET", row(1, "ZHIDDEN", 1));
  store.insert(db, "ZASSET", row(2, "ZHEIGHT", 480));
  store.insert(db, "ZASSET", row(3, "ZHIDDEN", 0));
  // A column of another generation is left out, the others are written.
  store.insert(db, "ZASSET", Values{{"Z_PK", 4}, {"ZNOTACOLUMN", 9}, {"Z_ENT", 3}, {"ZHEIGHT", 720}});
  store.insert(db, "ZASSET", row(5, "ZHEIGHT", 1080));
  std::vector<std::string> rows;
  db.forEachRow("SELECT Z_PK, Z_ENT, ZHIDDEN, ZHEIGHT FROM ZASSET WHERE Z_PK <= 5 ORDER BY Z_PK", {},
                [&](const core::db::Row& r) {
                  std::string text;
                  for (int i = 0; i < 4; ++i)
                    text += (i ? " " : "") + (r.isNull(i) ? std::string("-") : std::to_string(*r.get<std::int64_t>(i)));
                  rows.push_back(text);
                });
  EXPECT_EQ(rows, (std::vector<std::string>{"1 3 1 -", "2 3 - 480", "3 3 0 -", "4 3 - 720", "5 3 - 1080"}));
  EXPECT_THROW(store.insert(db, "ZNOTATABLE", row(6, "ZHIDDEN", 1)), std::runtime_error);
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
  // Videos go into one folder of that name, not into a "Videos" inside another.
  EXPECT_EQ(*first->videoFolderURL(), (out / "Videos").string());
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

// Photos lays a video out at its size as shown: a clip Lightroom shows turned a quarter (a phone's
// portrait clip) is taller than wide, while its original keeps the file's own size.
TEST(PhotosWriterConversion, ATurnedVideoIsLaidOutAtItsShownSize) {
  const struct {
    const char* orientation;
    std::int64_t width, height;
  } turns[] = {{"BC", 2160, 3840}, {"DA", 2160, 3840}, {"CD", 3840, 2160}, {"AB", 3840, 2160}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.orientation);
    tests::TemporaryFolder folder;
    const auto sourcePath = testing::buildLightroomVideoCatalog(folder.path() / "source");
    {
      core::db::Database db(sourcePath);
      db.execute("UPDATE Adobe_images SET orientation = ? WHERE id_global = 'CLIP'", {std::string(turn.orientation)});
    }
    auto options = intoPhotos(folder.path() / "out");
    options._copyReferencedMasterFiles = true;
    const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
    ASSERT_TRUE(run.written);
    auto db = run.database();
    std::vector<std::int64_t> sizes;
    db.forEachRow(
        "SELECT a.ZWIDTH, a.ZHEIGHT, x.ZORIGINALWIDTH, x.ZORIGINALHEIGHT FROM ZASSET a JOIN "
        "ZADDITIONALASSETATTRIBUTES x ON x.ZASSET = a.Z_PK WHERE a.ZKIND = 1 AND x.ZORIGINALFILENAME = 'IMG_0002.MOV'",
        {}, [&](const core::db::Row& row) {
          for (int i = 0; i < 4; ++i) sizes.push_back(row.get<std::int64_t>(i).value_or(-1));
        });
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{turn.width, turn.height, 3840, 2160}));
  }
}

// A clip and its virtual copy are one asset in Photos: a collection holding both becomes an album
// that lists the clip once, beside the collection's other members, not an album lost to its join.
TEST(PhotosWriterConversion, ACollectionOfAClipAndItsVirtualCopyListsTheClipOnce) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    core::db::Database db(sourcePath);
    db.execute(
        "INSERT INTO AgLibraryCollection (name, creationId, parent, systemOnly) VALUES "
        "('Beach', 'com.adobe.ag.library.collection', NULL, 0)");
    const auto collection = db.lastInsertedRowId();
    for (const auto* image : {"LP", "CLIP", "CLIP-COPY"})
      db.execute(
          "INSERT INTO AgLibraryCollectionImage (collection, image) SELECT ?, id_local FROM Adobe_images "
          "WHERE id_global = ?",
          {collection, std::string(image)});
  }
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  auto db = run.database();
  const auto album = db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZGENERICALBUM WHERE ZTITLE = 'Beach' AND ZKIND = 2");
  ASSERT_TRUE(album) << "the collection is no album of the library";
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Z_28ASSETS WHERE Z_28ALBUMS = ?", {*album}), 2);
  EXPECT_EQ(db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM Z_28ASSETS j JOIN ZASSET a ON a.Z_PK = j.Z_3ASSETS WHERE j.Z_28ALBUMS = ? AND "
                "a.ZKIND = 1",
                {*album}),
            1);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZCACHEDCOUNT FROM ZGENERICALBUM WHERE Z_PK = ?", {*album}), 2);
}

// An album's span is that of its photos as Photos dates them: at the offset each was taken at, not
// at this machine's.
TEST(PhotosWriterConversion, AnAlbumSpansItsPhotosAtTheirOwnOffsets) {
  for (const char* zone : {"UTC", "America/New_York"}) {
    SCOPED_TRACE(zone);
    const tests::ScopedTimeZone machine(zone);
    tests::TemporaryFolder folder;
    const auto sourcePath = testing::buildLightroomVideoCatalog(folder.path() / "source");
    {
      core::db::Database db(sourcePath);
      db.execute(
          "INSERT INTO AgLibraryCollection (name, creationId, parent, systemOnly) VALUES "
          "('Beach', 'com.adobe.ag.library.collection', NULL, 0)");
      db.execute(
          "INSERT INTO AgLibraryCollectionImage (collection, image) SELECT ?, id_local FROM Adobe_images "
          "WHERE id_global = 'LP'",
          {db.lastInsertedRowId()});
    }
    auto options = intoPhotos(folder.path() / "out");
    options._copyReferencedMasterFiles = true;
    const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
    ASSERT_TRUE(run.written);
    auto db = run.database();
    const auto album = db.fetchOne("SELECT ZSTARTDATE, ZENDDATE FROM ZGENERICALBUM WHERE ZTITLE = 'Beach'");
    ASSERT_TRUE(album);
    // 2023-07-15T11:00:00+02:00, 09:00 UTC.
    const double taken = 711104400.0;
    EXPECT_EQ(db.fetchValue<double>(
                  "SELECT a.ZDATECREATED FROM ZASSET a JOIN Z_28ASSETS j ON j.Z_3ASSETS = a.Z_PK JOIN ZGENERICALBUM g "
                  "ON g.Z_PK = j.Z_28ALBUMS WHERE g.ZTITLE = 'Beach'"),
              taken);
    EXPECT_EQ(album->get<double>(0), taken);
    EXPECT_EQ(album->get<double>(1), taken);
  }
}

TEST(PhotosWriterConversion, LightroomCatalogIsReadBackFromTheNewLibrary) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto templateBundle = buildTemplate(folder.path());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  const auto& creator = run.creator;
  const fs::path bundle = run.bundle;
  expectCompleteLibrary(bundle, templateBundle);
  // The keys of rows no later row looks up are counted, not kept for the whole run.
  ASSERT_TRUE(creator->entityGenerator());
  EXPECT_TRUE(creator->entityGenerator()->entities("ZASSET"));
  for (const char* table :
       {"ZINTERNALRESOURCE", "ZFILESYSTEMBOOKMARK", "ZEXTENDEDATTRIBUTES", "ZCOMPUTEDASSETATTRIBUTES",
        "ZUNMANAGEDADJUSTMENT", "ZASSETDESCRIPTION", "ZEDITEDIPTCATTRIBUTES"})
    EXPECT_FALSE(creator->entityGenerator()->entities(table)) << table;

  auto db = openReadOnly(bundle / "database" / "Photos.sqlite");
  // Seven photo versions (one a virtual copy) and the video; the virtual copy is a photo of its own,
  // with its own copy of the file.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZKIND = 0"), 7);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZKIND = 1"), 1);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(DISTINCT ZDIRECTORY || '/' || ZFILENAME) FROM ZASSET"), 8);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZDATECREATED IS NULL"), 0);
  EXPECT_GT(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD").value_or(0), 0);
  // An edited photo has its adjustment data where Photos looks for it.
  db.forEachRow("SELECT ZUUID, ZHASADJUSTMENTS FROM ZASSET WHERE ZKIND = 0", {}, [&](const core::db::Row& row) {
    const auto uuid = row.get<std::string>(0).value_or("");
    const auto letter = uuid.substr(0, 1);
    if (row.get<std::int64_t>(1) == 1) {
      EXPECT_TRUE(fs::is_regular_file(bundle / "resources" / "renders" / letter / (uuid + ".plist"))) << uuid;
    }
  });

  auto photos = NewApplePhotosCatalogHelper::make(bundle.string(), {});
  ASSERT_TRUE(photos->load(CatalogLoadingHint::standard));
  const auto listing = catalogListing(photos);
  const auto* masters = listing.section("masters");
  ASSERT_TRUE(masters);
  // Every asset of a Photos library is a master of its own: the virtual copy becomes one too.
  EXPECT_EQ(masters->rows.size(), 7u) << listingText(listing);
  const auto* albums = listing.section("albums");
  ASSERT_TRUE(albums);
  bool hasJapan = false;
  for (const auto& row : albums->rows) hasJapan = hasJapan || row.matchKey.find("Japan") != std::string::npos;
  EXPECT_TRUE(hasJapan) << listingText(listing);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Photos gives a virtual copy an asset, and so a master, of its own: a copy of the file named after
// the virtual copy ("file (name).jpg"). The source's copy is listed under that name; a video's copy
// it does not write.
std::string asWrittenCopy(const std::string& section, const std::string& key) {
  const auto copy = key.find("|copy:");
  if (copy == std::string::npos || section == "videos") return key;
  const fs::path file(key.substr(0, copy));
  return file.stem().string() + " (" + key.substr(copy + 6) + ")" + file.extension().string() + "|master";
}

// What a Photos library made from a Lightroom catalog cannot hold, or holds differently, each with
// its reason.
std::vector<testing::AllowedLoss> lightroomIntoPhotosLosses() {
  return {
      {"masters", "", "each asset of Photos has a master of its own: the virtual copy's is a copy of the file",
       "東京 夜 (Black and white).jpg", true},
      {"versions", "master", "the virtual copy's asset has a master of its own", "東京 夜 (Black and white).jpg|"},
      {"versions", "isMaster", "every asset of Photos is the version of its own master",
       "東京 夜 (Black and white).jpg|"},
      {"masters", "path", "the masters are copied beside the new library"},
      {"masters", "resolvedPath", "the masters are copied beside the new library"},
      {"masters", "resolvedBy", "the library's masters are found where it records them"},
      {"masters", "importSession", "the virtual copy's asset belongs to the import of its file", "東京 夜.jpg#copy"},
      {"videos", "path", "the video is copied beside the new library"},
      {"videos", "", "the Photos writer writes each video once, as its original version", "clip.mov|copy:"},
      {"videos", "resolvedBy", "the library's videos are found where it records them"},
      {"videos", "captureDateOffset",
       "Photos records an offset for every date: the machine's where the source has none"},
      {"videos", "favorite", "Photos records every asset as favourite or not", "", false, "null", false, "false"},
      {"videos", "rating", "Photos has no star ratings"},
      {"keywords", "synonyms", "Photos keywords have no synonyms", "Secret"},
      // Photos shows a video as its file does, and the fixture's movie holds no turn.
      {"videos", "rotation", "Photos keeps no turn beside a video's file", "clip.mov"},
      {"videos", "width", "Photos keeps no turn beside a video's file", "clip.mov"},
      {"videos", "height", "Photos keeps no turn beside a video's file", "clip.mov"},
      {"volumes", "", "the copied masters are on this machine's volume"},
      {"imports", "masters", "the virtual copy's asset counts as a master of the import"},
      {"versions", "rating", "Photos has no star ratings"},
      {"versions", "flag", "Photos has no pick or reject flags"},
      {"versions", "label", "Photos has no colour labels"},
      {"videos", "label", "Photos has no colour labels"},
      {"versions", "favorite", "Photos records every asset as favourite or not", "", false, "null", false, "false"},
      {"versions", "name", "Photos names an asset without a title Untitled"},
      {"versions", "people", "Photos' people are faces, which the writer does not write"},
      {"versions", "keywords", "Photos keeps keywords flat: a path becomes its last name"},
      {"versions", "dateCreated", "a Photos library keeps no date created beside the capture time",
       "Ribeira.jpg|master"},
      {"versions", "captureDateOffset",
       "Photos records an offset for every date: the machine's where the source has none"},
      {"versions", "blackAndWhite.*", "Photos' black and white has a strength and tone, no channel mix"},
      {"versions", "curves.*", "Photos' curves have no points of their own for the source's luma curve"},
      {"versions", "whiteBalance.*", "Photos measures white balance by its own temperature scale"},
      {"versions", "flash", "the flash is read back from the library's own record of it"},
      {"versions", "width", "Photos records a straightened photo at the size of its automatic crop",
       "東京 夜.jpg|master"},
      {"versions", "height", "Photos records a straightened photo at the size of its automatic crop",
       "東京 夜.jpg|master"},
      // Ribeira.jpg's sliders Photos has no tool for, its GPS height and camera choices.
      {"versions", "effects.*", "Photos has no clarity, dehaze or texture", "Ribeira.jpg|master"},
      {"versions", "hsl.*", "Photos has no HSL", "Ribeira.jpg|master"},
      {"versions", "details.noiseReduction*", "Photos has no noise reduction without a radius", "Ribeira.jpg|master"},
      {"versions", "details.colorNoiseReduction*", "Photos has no colour noise reduction", "Ribeira.jpg|master"},
      {"versions", "altitude", "Photos keeps a position's latitude and longitude only", "Ribeira.jpg|master"},
      {"videos", "altitude", "Photos keeps a position's latitude and longitude only", "clip.mov"},
      {"versions", "exposureMode", "Photos keeps no exposure mode", "Ribeira.jpg|master"},
      {"versions", "sceneCaptureType", "Photos keeps no scene capture type", "Ribeira.jpg|master"},
      {"masters", "captureDate", "an undated photo takes its file's date, as Photos dates it on an import", "scan.jpg"},
      {"versions", "captureDate", "an undated photo takes its file's date, as Photos dates it on an import",
       "scan.jpg|"},
      {"albums", "", "the writer files the versions into albums of its own by conversion quality",
       "album:Tremoline Import/", true},
      {"albums", "", "Photos has no smart albums the writer could make", "smart:"},
      {"folders", "", "the writer's own folders", "Tremoline Import", true},
      {"stacks", "", "Photos has no stacks"},
      {"faces", "", "the writer does not write faces"},
      {"keywords", "", "Photos keeps keywords flat: a path becomes its last name"},
      {"keywords", "person", "Photos' people are not keywords"},
      {"keywords", "includeOnExport", "Photos exports every keyword"},
      // Reported by the run (below).
      {"masters", "", "the Photos writer gives a photo one original: the JPEG beside the raw file is not carried",
       "IMG_0010.JPG"},
  };
}

// The steps of a conversion go to the log in the writer's own words.
TEST(PhotosWriterConversion, StepsAreLoggedInTheWritersWords) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  buildTemplate(folder.path());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  ::tremoline::testing::CapturedKitLog log;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  for (const char* text : {"Processing version '", "RegisterCopy '", "' to  '", "RegisterPreview  '",
                           "Inserting generic album #1 named ", " with Z_PK: ", "Inserting generic volume named "})
    EXPECT_TRUE(log.has(platform::LogLevel::debug, text)) << text << "\n" << log.all();
}

// Of a DNG and the JPEG Lightroom keeps beside it as one photo, the DNG is the photo that arrives
// and the JPEG the file the run names as not carried, whichever uuid sorts first.
TEST(PhotosWriterConversion, TheJpegBesideADngIsThePairsSecondFile) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  const auto bytes = *tremoline::testing::sceneImage(30, 20).jpegData(0.9);
  const auto catalogPath = folder.file("Pairs.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    // Uuids on both sides of the JPEG's, which is made from its DNG's.
    for (const std::string uuid : {"00000000-DNG", "FFFFFFFF-DNG"}) {
      const auto name = "IMG_" + uuid.substr(0, 1);
      tremoline::testing::writeBytes(photos / (name + ".dng"), bytes);
      tremoline::testing::writeBytes(photos / (name + ".JPG"), bytes);
      tests::LightroomImageRow dng;
      dng.uuid = uuid;
      dng.fileFormat = "DNG";
      dng.rootFile = f.addFile(root, name, "dng");
      f.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = ?", {dng.rootFile});
      f.addImage(dng);
    }
    f.close();
  }
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(catalogPath), options);
  ASSERT_TRUE(run.written);
  const auto* loss = DestinationCapabilities::of(CatalogType::newApplePhotos())->loss(DestinationFeature::pairedJpegs);
  ASSERT_TRUE(loss);
  const auto log = run.outcome.result->csvData().value_or("");
  std::set<std::string> named;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(loss->text()) != std::string::npos)
      for (const std::string file : {"IMG_0.JPG", "IMG_0.dng", "IMG_F.JPG", "IMG_F.dng"})
        if (line.find(file) != std::string::npos) named.insert(file);
  EXPECT_EQ(named, (std::set<std::string>{"IMG_0.JPG", "IMG_F.JPG"})) << log;
  auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  std::set<std::string> arrived;
  for (const auto& master : written->masters(nullptr))
    if (const auto original = master->originalFileName()) arrived.insert(*original);
  EXPECT_EQ(arrived, (std::set<std::string>{"IMG_0.dng", "IMG_F.dng"}));
}

TEST(PhotosWriterRoundTrip, LightroomIntoPhotosKeepsWhatPhotosHolds) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  auto source = lightroomReader(sourcePath);
  source->load(CatalogLoadingHint::standard);
  auto photos = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(photos->load(CatalogLoadingHint::standard));
  const auto expected = testing::rewrittenMatchKeys(
      testing::rewrittenMatchKeys(catalogListing(source), testing::fileNameMatchKey), asWrittenCopy);
  const auto actual = testing::rewrittenMatchKeys(catalogListing(photos), testing::fileNameMatchKey);
  auto losses = lightroomIntoPhotosLosses();
  for (auto& own : testing::ownRecordingsOf(CatalogType::newApplePhotos())(expected, actual))
    losses.push_back(std::move(own));
  for (const auto& difference : testing::unexpectedDifferences(testing::listingDifferences(expected, actual), losses))
    ADD_FAILURE() << difference.text();
  // The JPEG Lightroom keeps with its raw file is named under its loss.
  const auto* loss = DestinationCapabilities::of(CatalogType::newApplePhotos())->loss(DestinationFeature::pairedJpegs);
  ASSERT_TRUE(loss);
  const auto log = run.outcome.result->csvData().value_or("");
  bool named = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    named = named || (line.find(loss->text()) != std::string::npos && line.find("IMG_0010.JPG") != std::string::npos);
  EXPECT_TRUE(named) << run.outcome.result->csvData().value_or("");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A run of the catalog into Photos that its observer cancels once `reached` holds for a state it saw.
struct CancelledRun {
  std::shared_ptr<NewApplePhotosCatalogCreator> creator;
  ConversionRunOutcome outcome;
};

CancelledRun cancelledRun(const std::string& sourcePath, const fs::path& out,
                          const std::function<bool(const CatalogCreationState&)>& reached) {
  CancelledRun run;
  run.creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(intoPhotos(out)));
  bool cancel = false;
  run.outcome = runConversion(
      lightroomReader(sourcePath), run.creator,
      [&](const CatalogCreationState& state) { cancel = cancel || reached(state); }, [&] { return cancel; });
  return run;
}

TEST(PhotosWriterConversion, ACancelReachesTheObserverAndTheCompletionAndLeavesAWholeLibrary) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto templateBundle = buildTemplate(folder.path());
  const auto [creator, outcome] =
      cancelledRun(sourcePath, folder.path() / "out", [](const CatalogCreationState& state) {
        return state.message.has_value();  // exporting
      });
  // The completion got the cancelled result and the observer the cancel.
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.result->isCancelled());
  ASSERT_TRUE(outcome.error);
  try {
    std::rethrow_exception(outcome.error);
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cancelled);
  }
  // What is left is a library Photos can open, and the result says where it is.
  ASSERT_TRUE(creator->bundleURL());
  expectCompleteLibrary(*creator->bundleURL(), templateBundle);
  const auto csv = outcome.result->csvData();
  ASSERT_TRUE(csv);
  EXPECT_NE(csv->find(*creator->bundleURL()), std::string::npos) << *csv;
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// How each way of keeping the masters shows in the library's rows, and that our reader finds them.
TEST(PhotosWriterConversion, EmbeddedAndReferencedMastersAreFoundByTheReader) {
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed ? "embedded" : "referenced");
    tests::TemporaryFolder folder;
    const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
    auto options = intoPhotos(folder.path() / "out");
    options._embedMediaInLibrary = embed;
    const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
    ASSERT_TRUE(run.written);
    const fs::path bundle = run.bundle;
    auto db = run.database();
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZSAVEDASSETTYPE = ?", {embed ? 3 : 10}),
              8);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZFILESYSTEMBOOKMARK"), embed ? 0 : 8);
    // Three resources for a photo, one more for an edited one and for the video.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 0"), 8);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 65741"), 1);
    EXPECT_GE(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 65938"), 1);
    if (embed) {
      // Named by their assets, in one-letter folders, "jpg" written "jpeg".
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE length(ZDIRECTORY) = 1 AND "
                                            "ZFILENAME = ZUUID || '.jpeg'"),
                6);
      EXPECT_FALSE(fs::exists(folder.path() / "out" / "Masters"));
    } else {
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZFILESYSTEMVOLUME"), 1);
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 0 AND "
                                            "ZFILESYSTEMVOLUME IS NOT NULL AND ZFILESYSTEMBOOKMARK IS NOT NULL"),
                8);
    }
    auto photos = NewApplePhotosCatalogHelper::make(bundle.string(), {});
    ASSERT_TRUE(photos->load(CatalogLoadingHint::standard));
    for (const auto& master : photos->masters(nullptr)) {
      ASSERT_TRUE(master->masterPath());
      EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
      if (embed) {
        EXPECT_EQ(master->masterPath()->rfind((bundle / "originals").string(), 0), 0u);
      }
      if (!embed) {
        EXPECT_EQ(master->masterPath()->rfind((folder.path() / "source").string(), 0), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A template whose primary-key table lacks an entity the rows need is refused, never written with
// a number of another generation; what the preparation made goes again.
TEST(PhotosWriterPreparation, ATemplateWithoutAnEntityIsRefused) {
  tests::TemporaryFolder folder;
  const auto templateBundle = buildTemplate(folder.path());
  {
    core::db::Database db((templateBundle / "database" / "Photos.sqlite").string());
    db.execute("DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'FileSystemBookmark'");
  }
  auto options = intoPhotos(folder.path() / "out");
  options.databaseTemplateUrl = templateBundle.string();
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
  try {
    creator->prepare();
    FAIL() << "prepared a library without FileSystemBookmark";
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotInitialize);
    EXPECT_NE(e.localizedDescription().find("FileSystemBookmark"), std::string::npos) << e.localizedDescription();
  }
  EXPECT_FALSE(creator->isPrepared());
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Converted"));
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Masters"));

  // The same template whole again: the given package is copied, not rebuilt.
  {
    core::db::Database db((templateBundle / "database" / "Photos.sqlite").string());
    db.execute("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (25, 'FileSystemBookmark', 0, 0)");
    db.execute("UPDATE Z_METADATA SET Z_UUID = 'GIVEN'");
  }
  auto second = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
  second->prepare();
  auto db = openReadOnly(fs::path(*second->databaseURL()));
  EXPECT_EQ(db.fetchValue<std::string>("SELECT Z_UUID FROM Z_METADATA"), "GIVEN");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A cancel while the rows are written: the triggers the run took away are back and the key maxima
// cover the rows it wrote.
TEST(PhotosWriterConversion, ACancelWhileWritingStillCompletesTheLibrary) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto templateBundle = buildTemplate(folder.path());
  const auto [creator, outcome] =
      cancelledRun(sourcePath, folder.path() / "out", [](const CatalogCreationState& state) {
        return state.mainProgress && *state.mainProgress > 0.50 && *state.mainProgress < 1.0;  // writing
      });
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.result->isCancelled());
  expectCompleteLibrary(*creator->bundleURL(), templateBundle);
  auto db = openReadOnly(fs::path(*creator->bundleURL()) / "database" / "Photos.sqlite");
  // Assets were written, so the run had taken the triggers away.
  EXPECT_GT(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET").value_or(0), 0);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Two masters of one name copied into one folder: the second file takes a numbered name, but its
// asset keeps the name it was imported under, and the run names the rename. One name is one file
// on the Mac the library is opened on, whose file system folds case (of any letter) and
// composition: "Ölberg" and "ölberg", or "Café" composed and decomposed, cannot lie side by side.
// A name of the longest length gives up whole characters of its stem for the number.
TEST(PhotosWriterConversion, ACopyRenamedBesideItsNamesakeKeepsItsOriginalName) {
  struct Case {
    std::string first, second, renamedSecond;
  };
  std::string tokyo;  // 83 three-byte characters
  for (int i = 0; i < 83; ++i) tokyo += "\xE6\x9D\xB1";
  const std::string longest = "ab" + tokyo + ".jpg";  // 255 bytes
  for (const auto& [first, second, renamedSecond] : std::vector<Case>{
           {"東京 夜.jpg", "東京 夜.jpg", "東京 夜-1.jpg"},
           {"\xC3\x96lberg.jpg", "\xC3\xB6lberg.jpg", "\xC3\xB6lberg-1.jpg"},
           {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg", "Cafe\xCC\x81-1.jpg"},
           {longest, longest, "ab" + tokyo.substr(0, 246) + "-1.jpg"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    const auto source = folder.path() / "source";
    int seed = 0;
    for (const auto& [sub, name] : {std::pair{"2023", first}, std::pair{"trip", second}}) {
      tremoline::testing::writeBytes(
          source / sub / name,
          tremoline::testing::datedJpeg("2023:12:0" + std::to_string(++seed) + " 21:30:00", std::nullopt));
    }
    auto options = intoPhotos(folder.path() / "out");
    options._copyReferencedMasterFiles = true;
    options._folderLayout = FolderLayoutType::Flat;
    const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(source.string(), {}), options);
    ASSERT_TRUE(run.written);
    auto db = run.database();
    std::multiset<std::string> files;
    db.forEachRow(
        "SELECT a.ZFILENAME, aa.ZORIGINALFILENAME FROM ZASSET a JOIN ZADDITIONALASSETATTRIBUTES aa ON "
        "aa.ZASSET = a.Z_PK",
        {}, [&](const core::db::Row& row) {
          files.insert(row.get<std::string>(0).value_or("-") + " <- " + row.get<std::string>(1).value_or("-"));
        });
    EXPECT_EQ(files, (std::multiset<std::string>{first + " <- " + first, renamedSecond + " <- " + second}));
    std::vector<std::string> renames;
    for (const auto& issue : run.outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
      if (issue.details.find("copied as") != std::string::npos)
        renames.push_back(issue.catalogObject + ": " + issue.details);
    EXPECT_EQ(renames, (std::vector<std::string>{second + ": " + renamedCopyText(renamedSecond)}));
  }
}

// Copied masters and videos go to the folders of the chosen layout, which the reader finds again.
TEST(PhotosWriterConversion, CopiedMastersFollowTheFolderLayout) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  options._folderLayout = FolderLayoutType::YearMonth;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  auto photos = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(photos->load(CatalogLoadingHint::standard));
  std::set<std::string> paths;
  for (const auto& master : photos->masters(nullptr)) {
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
    paths.insert(fs::relative(*master->masterPath(), folder.path() / "out").string());
  }
  for (const auto& video : photos->videos(nullptr)) {
    ASSERT_TRUE(video->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*video->masterPath())) << *video->masterPath();
    paths.insert(fs::relative(*video->masterPath(), folder.path() / "out").string());
  }
  // The undated scan lies in the month of its file's own date, the day the fixture was made.
  const auto scan = std::find_if(paths.begin(), paths.end(), [](const std::string& path) {
    return path.rfind("Masters/", 0) == 0 && fs::path(path).filename() == "scan.jpg";
  });
  ASSERT_NE(scan, paths.end());
  paths.erase(scan);
  // By the wall clock of the capture (18:45 at -05:00 on 2 December is still December); the
  // decomposed name stays as the source spells it, and the virtual copy's file lies beside its master's.
  EXPECT_EQ(paths, (std::set<std::string>{"Masters/2019/06/Cafe\u0301.jpg", "Masters/2019/06/Ribeira.jpg",
                                          "Masters/2023/12/IMG_0003.jpg", "Masters/2023/12/IMG_0010.CR2",
                                          "Masters/2023/12/東京 夜.jpg",
                                          "Masters/2023/12/東京 夜 (Black and white).jpg", "Videos/2019/06/clip.mov"}));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

std::vector<std::string> textsOf(core::db::Database& db, const std::string& sql,
                                 const core::db::StatementArguments& arguments = {}) {
  std::vector<std::string> texts;
  db.forEachRow(sql, arguments,
                [&](const core::db::Row& row) { texts.push_back(row.get<std::string>(0).value_or("-")); });
  std::sort(texts.begin(), texts.end());
  return texts;
}

// What a Lightroom catalog holds that Photos keeps differently: a keyword path, an undated photo,
// develop settings that change nothing, an import without photos. Each arrives as Photos can hold
// it, and the run says what it changed.
TEST(PhotosWriterConversion, WhatPhotosHoldsDifferentlyArrivesAsPhotosHoldsIt) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto fileDate = std::chrono::sys_days{std::chrono::year{2020} / 5 / 17} + std::chrono::hours{9};
  {
    core::db::Database db(sourcePath);
    // The copy carries the parent of its keyword as well, as a sidecar's flat list of names does.
    db.execute(
        "INSERT INTO AgLibraryKeywordImage (image, tag) SELECT id_local, (SELECT id_local FROM AgLibraryKeyword "
        "WHERE id_global = 'KW-JAPAN') FROM Adobe_images WHERE id_global = 'W1-BW'");
    db.execute("UPDATE Adobe_images SET captureTime = NULL WHERE id_global = 'W3'");
    // Sharpening settings without an amount sharpen nothing, nor does a raw file's amount set to 0.
    db.execute(
        "INSERT INTO Adobe_imageDevelopSettings (image, text) SELECT id_local, ? FROM Adobe_images WHERE "
        "id_global = 'W3'",
        {tests::LightroomFixture::developText("SharpenRadius = 1.5,\nSharpenDetail = 30")});
    db.execute(
        "INSERT INTO Adobe_imageDevelopSettings (image, text) SELECT id_local, ? FROM Adobe_images WHERE "
        "id_global = 'W10'",
        {tests::LightroomFixture::developText("Sharpness = 0,\nSharpenRadius = 1.5,\nSharpenDetail = 30")});
    // An import none of whose photos is in the catalog any more.
    db.execute("INSERT INTO AgLibraryImport (name, importDate) VALUES ('Emptied', '2023-12-06T10:00:00')");
  }
  {
    auto reader = lightroomReader(sourcePath);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto master = reader->master("W3");
    ASSERT_TRUE(master && master->masterPath());
    ASSERT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
    fs::last_write_time(
        *master->masterPath(),
        std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::system_clock::duration>(fileDate)));
  }
  const auto templateBundle = buildTemplate(folder.path());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  const fs::path bundle = run.bundle;
  expectCompleteLibrary(bundle, templateBundle);
  auto db = run.database();
  const auto csv = run.outcome.result->csvData().value_or("");

  // Photos keywords are flat: each version has its own keywords by their names, a parent it carries
  // itself among them, and the run says so once for each version concerned.
  EXPECT_EQ(textsOf(db,
                    "SELECT k.ZTITLE FROM Z_1KEYWORDS j JOIN ZKEYWORD k ON k.Z_PK = j.Z_40KEYWORDS JOIN "
                    "ZADDITIONALASSETATTRIBUTES a ON a.Z_PK = j.Z_1ASSETATTRIBUTES WHERE a.ZORIGINALFILENAME = ?",
                    {std::string("東京 夜.jpg")}),
            (std::vector<std::string>{"Anna", "Secret", "Tokyo"}));
  EXPECT_EQ(textsOf(db,
                    "SELECT k.ZTITLE FROM Z_1KEYWORDS j JOIN ZKEYWORD k ON k.Z_PK = j.Z_40KEYWORDS JOIN "
                    "ZADDITIONALASSETATTRIBUTES a ON a.Z_PK = j.Z_1ASSETATTRIBUTES WHERE a.ZORIGINALFILENAME = ?",
                    {std::string("東京 夜 (Black and white).jpg")}),
            (std::vector<std::string>{"Japan", "Tokyo"}));
  const std::string flattening = "Apple Photos keywords are flat: each keeps its own name";
  std::size_t reported = 0;
  for (auto at = csv.find(flattening); at != std::string::npos; at = csv.find(flattening, at + 1)) ++reported;
  EXPECT_EQ(reported, 3u) << "Café.jpg, the photo and its black and white copy, each once\n" << csv;
  EXPECT_NE(csv.find("東京 夜.jpg (Black and white)\tKeyword hierarchies"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("kept as their last names only"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Black and white"), std::string::npos) << csv;

  // The undated photo is placed by its file's date, not by the day of the conversion, and the run
  // says so; the file's date is no capture time of its own.
  const double expected = std::chrono::duration<double>(fileDate.time_since_epoch()).count() - 978307200.0;
  db.forEachRow(
      "SELECT a.ZDATECREATED, x.ZEXIFTIMESTAMPSTRING FROM ZASSET a JOIN ZADDITIONALASSETATTRIBUTES x ON x.Z_PK = "
      "a.ZADDITIONALATTRIBUTES WHERE x.ZORIGINALFILENAME = 'IMG_0003.jpg'",
      {}, [&](const core::db::Row& row) {
        EXPECT_DOUBLE_EQ(row.get<double>(0).value_or(0), expected);
        EXPECT_FALSE(row.get<std::string>(1));
      });
  // Named as every other line names a photo: by its file.
  EXPECT_NE(csv.find("\tIMG_0003.jpg\tThe photo has no capture date"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2020-05-17 09:00:00 UTC"), std::string::npos) << csv;

  // Only the versions with an edit Photos holds are adjusted: the photo and its black and white
  // copy and Ribeira.jpg, not the photos without edits nor those whose sharpening has no amount.
  EXPECT_EQ(textsOf(db,
                    "SELECT x.ZORIGINALFILENAME FROM ZASSET a JOIN ZADDITIONALASSETATTRIBUTES x ON x.Z_PK = "
                    "a.ZADDITIONALATTRIBUTES WHERE a.ZHASADJUSTMENTS = 1"),
            (std::vector<std::string>{"Ribeira.jpg", "東京 夜 (Black and white).jpg", "東京 夜.jpg"}));
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), 3);
  std::size_t plists = 0;
  for (const auto& entry : fs::recursive_directory_iterator(bundle / "resources" / "renders"))
    if (entry.path().extension() == ".plist") ++plists;
  EXPECT_EQ(plists, 3u);

  // Only the import that brought photos is one of the library's.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZGENERICALBUM WHERE ZKIND = 1506"), 1);
  // Its six photos and the virtual copy's own asset.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZCACHEDCOUNT FROM ZGENERICALBUM WHERE ZKIND = 1506"), 7);
  // The writer's own folder holds its albums; there is no folder of projects a real library lacks.
  EXPECT_EQ(textsOf(db, "SELECT ZTITLE FROM ZGENERICALBUM WHERE ZKIND = 4000"),
            (std::vector<std::string>{"Journeys", "Tremoline Import"}));
}

// An album counts what it holds as Photos shows it: its photos and its videos apart, and not a
// member left out (a photo whose file is gone).
TEST(PhotosWriterConversion, AnAlbumCountsThePhotosAndVideosItHolds) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(sourcePath);
    db.execute(
        "INSERT INTO AgLibraryCollectionImage (collection, image) SELECT c.id_local, i.id_local FROM "
        "AgLibraryCollection c, Adobe_images i WHERE c.name = 'Lisbon' AND i.id_global = 'VID'");
  }
  {
    auto reader = lightroomReader(sourcePath);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto gone = reader->master("W3");
    ASSERT_TRUE(gone && gone->masterPath());
    fs::remove(*gone->masterPath());
  }
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(sourcePath), options);
  ASSERT_TRUE(run.written);
  auto db = run.database();
  std::map<std::string, std::string> counts;
  db.forEachRow(
      "SELECT g.ZTITLE, g.ZCACHEDCOUNT, g.ZCACHEDPHOTOSCOUNT, g.ZCACHEDVIDEOSCOUNT, (SELECT count(*) FROM Z_28ASSETS j "
      "WHERE j.Z_28ALBUMS = g.Z_PK) FROM ZGENERICALBUM g WHERE g.ZTITLE IN ('Japan', 'Lisbon')",
      {}, [&](const core::db::Row& row) {
        std::string text;
        for (int i = 1; i < 5; ++i) text += (i > 1 ? " " : "") + std::to_string(row.get<std::int64_t>(i).value_or(-1));
        counts[row.get<std::string>(0).value_or("")] = text;
      });
  // All, photos, videos, and the members the album holds.
  EXPECT_EQ(counts, (std::map<std::string, std::string>{{"Japan", "2 2 0 2"}, {"Lisbon", "2 1 1 2"}}));
}

// A Photos library names the videos of an album by their versions: in the new library the video
// is still in the album, beside the photos.
TEST(PhotosWriterConversion, AVideoOfAPhotosAlbumStaysInTheAlbum) {
  const tests::ScopedTimeZone utc("UTC");
  tests::TemporaryFolder folder;
  const auto sample = tremoline::testing::buildPhotosSampleLibrary(
      folder.path() / "source", tremoline::testing::currentPhotosGenerations().back());
  const auto options = intoPhotos(folder.path() / "out");
  const auto run = testing::convertIntoPhotos(NewApplePhotosCatalogHelper::make(sample.package.string(), {}), options);
  ASSERT_TRUE(run.written);

  auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  std::map<std::string, std::string> fileOf;
  for (const auto& version : written->versions(nullptr))
    if (const auto master = written->master(version->masterUuid()); master && master->masterPath())
      fileOf[version->uuid()] = fs::path(*master->masterPath()).filename().string();
  for (const auto& video : written->videoVersions(nullptr))
    if (const auto master = written->video(video->masterUuid()); master && master->masterPath())
      fileOf[video->uuid()] = fs::path(*master->masterPath()).filename().string();
  ASSERT_TRUE(std::any_of(fileOf.begin(), fileOf.end(), [](const auto& entry) {
    return entry.second == "IMG_1007.mov";
  })) << "the video is written";
  // The sample's top-level "Trip" holds the video, its rendered edit and four photos.
  std::multiset<std::string> members;
  for (const auto& album : written->albums())
    if (album->name() == "Trip" && album->orderedVersionsUuids().size() >= 4)
      for (const auto& member : album->orderedVersionsUuids())
        members.insert(fileOf.count(member) ? fileOf[member] : member);
  EXPECT_EQ(members, (std::multiset<std::string>{"IMG_1003.cr2", "IMG_1005.jpeg", "IMG_1007.mov",
                                                 "IMG_1007 (edited).mov", "IMG_1014.jpeg", "IMG_1014 (edited).jpeg"}));
}

// Photos titles its keywords uniquely: two paths that end in one name (iView's "Keywords|London"
// and the person "People|London") become the one keyword, linked to every photo carrying either,
// and no task fails on the second.
TEST(PhotosWriterConversion, KeywordPathsEndingInOneNameBecomeOneKeyword) {
  namespace fx = tremoline::testing::iview;
  tests::TemporaryFolder folder;
  const auto catalog = folder.path() / "iview" / "Photos.ivc";
  fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media" / "Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media" / "Photos").string());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(catalog.string(), {}), options);
  catalogVolumeService().setVolumeMap({});
  ASSERT_TRUE(run.written);
  const auto csv = run.outcome.result->csvData().value_or("");
  EXPECT_TRUE(run.outcome.result
                  ->issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed())
                  .empty())
      << csv;
  auto db = run.database();
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'London'"), 1);
  EXPECT_EQ(textsOf(db,
                    "SELECT a.ZORIGINALFILENAME FROM Z_1KEYWORDS j JOIN ZKEYWORD k ON k.Z_PK = j.Z_40KEYWORDS JOIN "
                    "ZADDITIONALASSETATTRIBUTES a ON a.Z_PK = j.Z_1ASSETATTRIBUTES WHERE k.ZTITLE = 'London'"),
            (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.CR2", "\xE5\x86\x99\xE7\x9C\x9F.tif"}));
  // The flattening is told for each photo as before.
  EXPECT_NE(csv.find("\xE5\x86\x99\xE7\x9C\x9F.tif\tKeyword hierarchies"), std::string::npos) << csv;
}

// Aperture names the zone a photo was taken in ("Asia/Tokyo"); the Photos writer records the
// capture time with an offset only, and the run names the photo whose zone's name is left out.
// Converted on a machine of another zone, the photo keeps Tokyo's clock and offset.
TEST(PhotosWriterConversion, ACaptureTimesZoneNameLeftOutIsReported) {
  tests::ScopedTimeZone machine("Europe/Lisbon");
  tests::TemporaryFolder folder;
  const auto library = tests::writeGoldenApertureLibrary((folder.path() / "aperture").string());
  // The Tokyo photo's disk, mounted here.
  const auto disk = folder.path() / "Photo Disk";
  const auto jpeg = *tremoline::testing::sceneImage(30, 20).jpegData(0.9);
  for (const char* name : {"Cafe\xCC\x81_0002.CR2", "Cafe\xCC\x81_0002.JPG"})
    tremoline::testing::writeBytes(disk / "Pictures" / "Tokyo" / name, jpeg);
  catalogVolumeService().addVolumeMapping("Photo Disk", disk.string());
  auto options = intoPhotos(folder.path() / "out");
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  catalogVolumeService().setVolumeMap({});
  ASSERT_TRUE(run.written);
  const auto csv = run.outcome.result->csvData().value_or("");
  const auto* loss =
      DestinationCapabilities::of(CatalogType::newApplePhotos())->loss(DestinationFeature::timeZoneNames);
  ASSERT_TRUE(loss) << "the table names no loss of zone names";
  EXPECT_NE(csv.find("Cafe\xCC\x81_0002.CR2\t" + loss->text()), std::string::npos) << csv;
  // The photos dated without a zone's name are not named.
  EXPECT_EQ(csv.find("IMG_0001.JPG\t" + loss->text()), std::string::npos) << csv;
  auto db = run.database();
  bool found = false;
  db.forEachRow(
      "SELECT a.ZDATECREATED, x.ZEXIFTIMESTAMPSTRING, x.ZTIMEZONEOFFSET FROM ZASSET a JOIN "
      "ZADDITIONALASSETATTRIBUTES x ON x.Z_PK = a.ZADDITIONALATTRIBUTES WHERE x.ZORIGINALFILENAME LIKE '%.CR2'",
      {}, [&](const core::db::Row& row) {
        found = true;
        EXPECT_DOUBLE_EQ(row.get<double>(0).value_or(0), 390007000.0) << "the instant Aperture stored";
        EXPECT_EQ(row.get<std::string>(1), "2013:05:12 08:16:40") << "Tokyo's wall clock";
        EXPECT_EQ(row.get<std::int64_t>(2), 9 * 3600);
      });
  EXPECT_TRUE(found);
}

// The metering mode and white-balance mode a photo's EXIF records go into its extended attributes,
// where the reader finds them; a photo without them gets none.
TEST(PhotosWriterConversion, MeteringAndWhiteBalanceModesReachTheExtendedAttributes) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const std::string catalog = (folder.path() / "Modes.lrcat").string();
  const auto exif = [](const std::string& attributes) {
    return R"(<rdf:Description rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/" )" + attributes + "/>";
  };
  testing::writeLightroomXmpCatalog(
      catalog, photos, {{"IMG_spot", exif(R"(exif:MeteringMode="3" exif:WhiteBalance="1")")}, {"IMG_plain", exif("")}});
  const auto run = testing::convertIntoPhotos(lightroomReader(catalog), intoPhotos(folder.path() / "out"));
  ASSERT_TRUE(run.written);
  auto db = run.database();
  std::map<std::string, std::string> modes;
  db.forEachRow(
      "SELECT a.ZFILENAME, e.ZMETERINGMODE, e.ZWHITEBALANCE FROM ZASSET a JOIN ZEXTENDEDATTRIBUTES e ON "
      "e.ZASSET = a.Z_PK",
      {}, [&](const core::db::Row& row) {
        const auto text = [&](int at) {
          return row.isNull(at) ? std::string("NULL") : std::to_string(row.get<std::int64_t>(at).value_or(-1));
        };
        modes[row.get<std::string>(0).value_or("")] = text(1) + " " + text(2);
      });
  EXPECT_EQ(modes, (std::map<std::string, std::string>{{"IMG_plain.jpg", "NULL NULL"}, {"IMG_spot.jpg", "3 1"}}));
}

// A photo named by hand keeps its name as its title where it has none; a name that is only its
// file's, or a virtual copy's (which names the copy's file), is no title.
TEST(PhotosWriterConversion, AHandGivenNameIsTheTitleOfAPhotoWithout) {
  tests::TemporaryFolder folder;
  for (const auto& [library, expected] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {tests::writeGoldenApertureLibrary((folder.path() / "golden").string()),
            {{"IMG_0001.JPG", "Jökulsárlón"},
             {"IMG_0001 (Schwarzweiß).JPG", "Jökulsárlón"},
             {"IMG_0004.JPG", "Spät geschrieben"}}},
           {tests::writeRawJpegPairApertureLibrary((folder.path() / "pairs").string()),
            {{"IMG_0100.CR2", "(none)"}, {"IMG_0101.JPG", "(none)"}}},
       }) {
    SCOPED_TRACE(library);
    auto options = intoPhotos(folder.path() / fs::path(library).stem());
    options._copyReferencedMasterFiles = true;
    const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_TRUE(run.written);
    auto db = run.database();
    std::map<std::string, std::string> titles;
    db.forEachRow("SELECT ZORIGINALFILENAME, ZTITLE FROM ZADDITIONALASSETATTRIBUTES", {},
                  [&](const core::db::Row& row) {
                    titles[row.get<std::string>(0).value_or("")] = row.get<std::string>(1).value_or("(none)");
                  });
    for (const auto& [file, title] : expected) EXPECT_EQ(titles[file], title) << file;
  }
}

// Photos has no tree of projects: whatever the source, its top-level projects lie in one top-level
// folder "All Projects", which a source's own top-level folder of that name is; a source without
// projects gets none.
TEST(PhotosWriterConversion, TheSourcesProjectsLieInOneAllProjectsFolder) {
  tests::TemporaryFolder folder;
  // A Capture One catalog that another conversion gave a group "All Projects" holding a project,
  // and that got a project at its top afterwards.
  const auto withOwnRoot = [&] {
    const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "own", 1600);
    core::db::Database db((package / "Golden.cocatalogdb").string());
    const auto insert = [&](std::int64_t entity, const std::string& name, std::int64_t parent) {
      const auto key = db.fetchValue<std::int64_t>("SELECT max(Z_PK) + 1 FROM ZCOLLECTION").value_or(100);
      db.execute(
          "INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZPARENT, ZPROJECT, ZSORTORDER, ZCOLLECTIONINDEX) "
          "VALUES (?, ?, ?, ?, 1, 'filename', ?)",
          {entity, key, name, parent, key});
      return key;
    };
    const auto root = insert(tremoline::testing::c1entity::group, "All Projects", 1);
    insert(tremoline::testing::c1entity::project, "Archive", root);
    return package.string();
  };
  const struct {
    const char* name;
    std::string library;
    std::vector<std::string> inTheFolder;
  } cases[] = {
      {"Aperture: the library's own tree of projects",
       tests::writeGoldenApertureLibrary((folder.path() / "aperture").string()),
       {"Reisen", "東京"}},
      {"Capture One: a project at the top",
       tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "captureone", 1600).string(),
       {"Portfolio"}},
      {"Capture One with a folder \"All Projects\" of its own", withOwnRoot(), {"Archive", "Portfolio"}},
      {"Lightroom: no projects", testing::buildFullLightroomCatalog(folder.path() / "lightroom"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(c.library, {}),
                                                intoPhotos(folder.path() / "out" / c.name));
    ASSERT_TRUE(run.written);
    auto db = run.database();
    const std::string top = "(SELECT Z_PK FROM ZGENERICALBUM WHERE ZKIND = 3999)";
    const auto count = [&](const std::string& where) {
      return db.fetchValue<std::int64_t>("SELECT count(*) FROM ZGENERICALBUM WHERE " + where).value_or(-1);
    };
    if (c.inTheFolder.empty()) {
      EXPECT_EQ(count("ZTITLE = 'All Projects'"), 0);
      continue;
    }
    ASSERT_EQ(count("ZTITLE = 'All Projects'"), 1) << "one folder of that title";
    EXPECT_EQ(count("ZTITLE = 'All Projects' AND ZKIND = 4000 AND ZPARENTFOLDER = " + top), 1)
        << "a folder at the library's top";
    EXPECT_EQ(textsOf(db,
                      "SELECT ZTITLE FROM ZGENERICALBUM WHERE ZPARENTFOLDER = (SELECT Z_PK FROM ZGENERICALBUM WHERE "
                      "ZTITLE = 'All Projects')"),
              c.inTheFolder);
    // No project stays beside it.
    for (const auto& project : c.inTheFolder)
      EXPECT_TRUE(textsOf(db, "SELECT ZTITLE FROM ZGENERICALBUM WHERE ZTITLE = ? AND ZPARENTFOLDER = " + top, {project})
                      .empty())
          << project;
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The camera's clock Photos keeps beside the shown time is the second the wall clock shows, also in
// the last moment of a day before 1970, and the library reads back on that day.
TEST(PhotosWriterConversion, ATimeBefore1970KeepsTheSecondItShows) {
  // East of UTC, so the wall clock's instant lies before 1970 too.
  tests::ScopedTimeZone zone("Asia/Tokyo");
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  tremoline::testing::writeBytes(photos / "IMG_1.jpg", tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
  const auto catalogPath = folder.file("Old.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    tests::LightroomImageRow row;
    row.captureTime = std::string("1969-12-31T23:59:59.5");
    f.addMaster("M1", f.addFolder(root, ""), "IMG_1", row);
    f.close();
  }
  const auto run = testing::convertIntoPhotos(lightroomReader(catalogPath), intoPhotos(folder.path() / "out"));
  ASSERT_TRUE(run.written);
  EXPECT_EQ(run.database().fetchValue<std::string>(
                "SELECT ZEXIFTIMESTAMPSTRING FROM ZADDITIONALASSETATTRIBUTES WHERE ZORIGINALFILENAME = 'IMG_1.jpg'"),
            "1969:12:31 23:59:59");
  const auto written = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto masters = written->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  ASSERT_TRUE(masters[0]->captureDate());
  EXPECT_EQ(wallClockText(*masters[0]->captureDate(), std::nullopt, true), "1969-12-31T23:59:59.5");
}

}  // namespace
}  // namespace tremoline::kit
