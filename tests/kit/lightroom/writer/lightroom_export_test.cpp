#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/file_tasks.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_source_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::TemporaryFolder;

std::shared_ptr<LightroomCatalogHelper> openLightroom(const std::string& path) {
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  auto reader = LightroomCatalogHelper::make(path, configuration);
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

std::string errorText(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const KitError& e) {
    return e.localizedDescription();
  } catch (const std::exception& e) {
    return e.what();
  }
}

struct Converted {
  LightroomConversionOutcome outcome;
  std::shared_ptr<LightroomCatalogHelper> readBack;
  std::vector<CatalogCreationState> states;
};

class LightroomExportTest : public ::testing::Test {
 protected:
  void SetUp() override { sourcePath = testing::buildLightroomSourceCatalog(folder.path() / "source"); }

  LightroomCatalogCreatorOptions options(bool copy) const {
    LightroomCatalogCreatorOptions o("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
    o._copyReferencedMasterFiles = copy;
    return o;
  }

  Converted convert(const LightroomCatalogCreatorOptions& o) {
    Converted c;
    auto source = LightroomCatalogHelper::make(sourcePath,
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    c.outcome = convertIntoLightroom(source, o, [&](const CatalogCreationState& s) { c.states.push_back(s); });
    EXPECT_FALSE(c.outcome.error) << errorText(c.outcome.error);
    EXPECT_TRUE(c.outcome.result);
    if (c.outcome.catalogPath) {
      EXPECT_EQ(testing::lightroomCatalogProblems(*c.outcome.catalogPath), std::vector<std::string>{});
      c.readBack = openLightroom(*c.outcome.catalogPath);
    }
    return c;
  }

  TemporaryFolder folder;
  std::string sourcePath;
};

std::vector<std::string> fileRows(const std::string& catalogPath) {
  core::db::Database db(catalogPath);
  std::vector<std::string> rows;
  for (const auto& row :
       db.fetchAll("SELECT coalesce(fo.pathFromRoot, '?') || fi.idx_filename AS path FROM AgLibraryFile fi "
                   "LEFT JOIN AgLibraryFolder fo ON fo.id_local = fi.folder ORDER BY path"))
    rows.push_back(row.require<std::string>("path"));
  return rows;
}

// Absolute paths of the file rows, through their folders and root folders.
std::set<std::string> filePaths(const std::string& catalogPath) {
  core::db::Database db(catalogPath);
  std::set<std::string> rows;
  for (const auto& row :
       db.fetchAll("SELECT r.absolutePath || fo.pathFromRoot || fi.idx_filename AS path FROM AgLibraryFile fi "
                   "JOIN AgLibraryFolder fo ON fo.id_local = fi.folder JOIN AgLibraryRootFolder r ON r.id_local = "
                   "fo.rootFolder"))
    rows.insert(row.require<std::string>("path"));
  return rows;
}

TEST_F(LightroomExportTest, CopiedMastersWithTheSameNameGetTheirOwnRowsAndCopies) {
  auto o = options(true);
  o._exportSidecarXMP = true;
  auto c = convert(o);
  ASSERT_TRUE(c.readBack);
  EXPECT_EQ(fileRows(*c.outcome.catalogPath), (std::vector<std::string>{"1/IMG_1.jpg", "IMG_1.jpg", "IMG_2.CR2"}));
  const fs::path copies = folder.path() / "out" / "Masters";
  for (const auto& [file, text] : std::vector<std::pair<std::string, std::string>>{
           {"IMG_1.jpg", "first jpeg"}, {"1/IMG_1.jpg", "second jpeg, same name"}, {"IMG_2.CR2", "raw bytes"}}) {
    std::ifstream in(copies / file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, text) << file;
    EXPECT_TRUE(fs::exists((copies / file).replace_extension("xmp"))) << file;
  }
}

TEST_F(LightroomExportTest, MastersVersionsAndVirtualCopiesReadBack) {
  auto c = convert(options(true));
  ASSERT_TRUE(c.readBack);
  const fs::path copies = folder.path() / "out" / "Masters";
  std::map<std::string, std::string> masters;
  for (const auto& master : c.readBack->masters(nullptr)) {
    ASSERT_TRUE(master->masterPath());
    masters[master->uuid()] = fs::path(*master->masterPath()).lexically_relative(copies).string();
  }
  std::vector<std::string> names(masters.size());
  std::transform(masters.begin(), masters.end(), names.begin(), [](const auto& entry) { return entry.second; });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1/IMG_1.jpg", "IMG_1.jpg", "IMG_2.CR2"}));

  // Per master file: its versions, the master version first, and the names of the virtual copies.
  std::map<std::string, std::vector<std::string>> versions;
  for (const auto& version : c.readBack->versions(nullptr)) {
    auto& list = versions[masters[version->masterUuid()]];
    list.push_back((version->isMasterVersion() ? "master" : "copy:") + version->versionName().value_or(""));
    std::sort(list.begin(), list.end());
  }
  EXPECT_EQ(versions["IMG_1.jpg"], (std::vector<std::string>{"copy:Black and white", "master"}));
  EXPECT_EQ(versions["IMG_2.CR2"], (std::vector<std::string>{"master"}));
  EXPECT_EQ(versions["1/IMG_1.jpg"], (std::vector<std::string>{"master"}));
  EXPECT_EQ(c.outcome.result->masterCount().actual, 3);
  EXPECT_EQ(c.outcome.result->versionCount().actual, 4);
}

std::optional<double> exposureOf(LightroomCatalogHelper& reader, const std::string& versionUuid) {
  const auto version = reader.version(versionUuid);
  if (!version || !version->adjustments()) return std::nullopt;
  const auto develop = version->adjustments()->developAdjustment();
  if (!develop) return std::nullopt;
  return develop->light.exposure;
}

TEST_F(LightroomExportTest, DevelopValuesStacksFacesAndSmartCollectionsReadBack) {
  auto c = convert(options(false));
  ASSERT_TRUE(c.readBack);
  auto source = openLightroom(sourcePath);
  for (const std::string uuid : {"M1", "M4"}) {
    const auto before = exposureOf(*source, uuid);
    const auto after = exposureOf(*c.readBack, uuid);
    ASSERT_TRUE(before && after) << uuid;
    EXPECT_NEAR(*after, *before, 0.01) << uuid;
  }
  const auto m1 = c.readBack->version("M1");
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->colorTag(), source->version("M1")->colorTag());

  const auto stacks = c.readBack->stacks();
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks.front()->versionUuids(), (std::vector<std::string>{"M2", "M1"}));

  const auto people = c.readBack->faces();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people.front().name, "Alice");
  const auto regions = c.readBack->detectedFaces(people.front());
  ASSERT_EQ(regions.size(), 1u);
  const auto region = std::dynamic_pointer_cast<LightroomDetectedFace>(regions.front());
  ASSERT_TRUE(region);
  EXPECT_EQ(region->versionId(), "M1");
  const auto sourceRegion = source->detectedFaces(source->faces().front()).front();
  EXPECT_NEAR(region->rect().origin.x, sourceRegion->rect().origin.x, 1e-4);
  EXPECT_NEAR(region->rect().size.width, sourceRegion->rect().size.width, 1e-4);

  std::set<std::string> smart;
  for (const auto& album : c.readBack->smartCollections()) smart.insert(album->name());
  for (const std::string name : {"Migrated previews", "Missing previews", "With a preview"})
    EXPECT_TRUE(smart.count(name)) << name;
  // The source's own smart collection keeps its rule and its set; the template's are not doubled.
  std::map<std::string, int> names;
  for (const auto& album : c.readBack->smartCollections()) ++names[album->name()];
  ASSERT_EQ(names.count("Four stars and up"), 1u);
  for (const auto& album : source->smartCollections()) {
    EXPECT_EQ(names[album->name()], 1) << album->name();
    if (album->name() != "Four stars and up") continue;
    bool found = false;
    for (const auto& written : c.readBack->smartCollections()) {
      if (written->name() != album->name()) continue;
      found = true;
      EXPECT_EQ(written->queryString(), album->queryString());
      ASSERT_TRUE(written->parentUuid());
      EXPECT_EQ(c.readBack->folder(*written->parentUuid())->name(), "Trips");
    }
    EXPECT_TRUE(found);
  }

  const auto sessions = c.readBack->importSessions();
  ASSERT_EQ(sessions.size(), 1u);
  std::set<std::string> imported;
  for (const auto& master : c.readBack->masters(*sessions.front())) imported.insert(master->uuid());
  EXPECT_EQ(imported, (std::set<std::string>{"M1", "M2"}));
  EXPECT_EQ(c.outcome.result->stackCount(), 1);
}

// Which of the grading collections holds each version with develop values.
std::map<std::string, std::string> gradeOf(const std::string& catalogPath) {
  core::db::Database db(catalogPath);
  std::map<std::string, std::string> grades;
  for (const auto& row : db.fetchAll(
           "SELECT i.id_global AS uuid, c.name AS name FROM AgLibraryCollectionImage ci JOIN AgLibraryCollection c ON "
           "c.id_local = ci.collection JOIN Adobe_images i ON i.id_local = ci.image WHERE c.name IN ('Exact "
           "Conversion', 'Conversion With Losses')"))
    grades[row.require<std::string>("uuid")] = row.require<std::string>("name");
  return grades;
}

// Two person keywords of one name under different parents are two people: each keeps its own face.
TEST_F(LightroomExportTest, PeopleOfOneNameUnderDifferentParentsKeepTheirOwnFaces) {
  {
    core::db::Database db(sourcePath);
    const auto places =
        db.fetchValue<std::int64_t>("SELECT id_local FROM AgLibraryKeyword WHERE id_global = 'KW-PLACES'");
    const auto m4 = db.fetchValue<std::int64_t>("SELECT id_local FROM Adobe_images WHERE id_global = 'M4'");
    ASSERT_TRUE(places && m4);
    db.execute(
        "INSERT INTO AgLibraryKeyword (id_global, name, lc_name, parent, keywordType) "
        "VALUES ('KW-ALICE-2', 'Alice', 'alice', ?, 'person')",
        {*places});
    const auto alice = db.lastInsertedRowId();
    db.execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (?, ?)", {*m4, alice});
    db.execute(
        "INSERT INTO AgLibraryFace (image, tl_x, tl_y, tr_x, tr_y, bl_x, bl_y, br_x, br_y, imageOrientation) "
        "VALUES (?, 0.1, 0.1, 0.3, 0.1, 0.1, 0.4, 0.3, 0.4, 'AB')",
        {*m4});
    const auto face = db.lastInsertedRowId();
    db.execute("INSERT INTO AgLibraryKeywordFace (face, tag, userPick) VALUES (?, ?, 1)", {face, alice});
  }
  auto c = convert(options(false));
  ASSERT_TRUE(c.outcome.catalogPath);
  core::db::Database written(*c.outcome.catalogPath);
  // The images each Alice is linked to, by the name of her parent ("" at the top).
  const auto imagesOfAlice = [&](const std::string& links) {
    std::map<std::string, std::set<std::string>> under;
    written.forEachRow("SELECT COALESCE(p.name, '') AS parent, i.id_global AS image FROM AgLibraryKeyword k " + links +
                           " LEFT JOIN AgLibraryKeyword p ON p.id_local = k.parent "
                           "WHERE k.keywordType = 'person' AND k.lc_name = 'alice'",
                       {}, [&](const core::db::Row& row) {
                         under[row.require<std::string>("parent")].insert(row.require<std::string>("image"));
                       });
    return under;
  };
  const std::map<std::string, std::set<std::string>> expected{{"", {"M1"}}, {"Places", {"M4"}}};
  EXPECT_EQ(imagesOfAlice("JOIN AgLibraryKeywordFace kf ON kf.tag = k.id_local JOIN AgLibraryFace f ON f.id_local = "
                          "kf.face JOIN Adobe_images i ON i.id_local = f.image"),
            expected)
      << "face regions";
  EXPECT_EQ(imagesOfAlice("JOIN AgLibraryKeywordImage ki ON ki.tag = k.id_local JOIN Adobe_images i ON i.id_local = "
                          "ki.image"),
            expected)
      << "keyword links";
}

TEST_F(LightroomExportTest, DevelopSettingsLeftOutByTheOptionsAreNeverAnExactConversion) {
  const auto carried = convert(options(false));
  ASSERT_TRUE(carried.outcome.catalogPath);
  EXPECT_EQ(gradeOf(*carried.outcome.catalogPath)["M1"], "Exact Conversion");

  auto left = options(false);
  left._shouldTransferDevelopSettings = false;
  TemporaryFolder other;
  left._outputFolderPath = (other.path() / "out").string();
  const auto leftOut = convert(left);
  ASSERT_TRUE(leftOut.outcome.catalogPath);
  EXPECT_EQ(gradeOf(*leftOut.outcome.catalogPath)["M1"], "Conversion With Losses");
}

TEST_F(LightroomExportTest, ReferencedMastersKeepTheirFoldersBelowTheirRootFolder) {
  auto c = convert(options(false));
  ASSERT_TRUE(c.readBack);
  const std::string photos = (folder.path() / "source" / "Photos").string();
  EXPECT_EQ(
      filePaths(*c.outcome.catalogPath),
      (std::set<std::string>{photos + "/2019/IMG_1.jpg", photos + "/2019/IMG_2.CR2", photos + "/2020/IMG_1.jpg"}));
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Masters" / "IMG_1.jpg"));
}

// Lightroom references every file, its videos' too: with copying off a video stays where it is, as
// a photo does, whether its disk is at hand or not; the report names each photo and video whose file
// is not here, which the new catalog shows offline.
// A photo and a video at hand, the same on a disk that is not mounted, and with `windows` a photo
// in another machine's folder; converted with copying on or off.
LightroomConversionOutcome convertWithOfflineFiles(const TemporaryFolder& folder, bool windows, bool copying) {
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  std::ofstream(photos / "clip.mov") << "movie";
  const std::string catalog = (folder.path() / "Videos.lrcat").string();
  {
    tests::LightroomFixture f(catalog);
    const auto here = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    const auto away = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk"), "Trip/");
    f.addMaster("M1", here, "IMG_1");
    f.addMaster("M2", away, "IMG_2");
    if (windows) f.addMaster("M3", f.addFolder(f.addRootFolder("C:/Users/Anna/Pictures/", "Pictures"), "2020/"), "IMG_3");
    for (const auto& [uuid, folderId] : {std::pair{"VID-HERE", here}, std::pair{"VID-AWAY", away}}) {
      tests::LightroomImageRow video;
      video.uuid = uuid;
      video.fileFormat = "VIDEO";
      video.rootFile = f.addFile(folderId, "clip", "mov");
      f.addVideoInfo(f.addImage(video), 3);
    }
    f.close();
  }
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = copying;
  return convertIntoLightroom(
      LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
}

TEST(LightroomExportReferencedVideos, StayWhereTheyAreAsThePhotosBesideThem) {
  TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const auto outcome = convertWithOfflineFiles(folder, false, false);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
  EXPECT_EQ(filePaths(*outcome.catalogPath),
            (std::set<std::string>{(photos / "IMG_1.jpg").string(), (photos / "clip.mov").string(),
                                   "/Volumes/Offline Disk/Trip/IMG_2.jpg", "/Volumes/Offline Disk/Trip/clip.mov"}));
  const fs::path copies = folder.path() / "out" / "Videos";
  if (fs::exists(copies)) {
    for (const auto& entry : fs::recursive_directory_iterator(copies))
      EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was copied";
  }
  EXPECT_EQ(outcome.result->videoCount().actual, 2);
  std::multiset<std::string> named;
  for (const auto& row : outcome.result->issueRows())
    if (row.subCategory == CatalogCreatorIssueSubCategory::valueLost(unfoundReferencedFileText()))
      named.insert(row.objectType + " " + row.catalogObject);
  const auto photo = CatalogObjectProxy::named(CatalogObjectProxy::Case::master, "").localizedTypeName();
  const auto video = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster, "").localizedTypeName();
  EXPECT_EQ(named, (std::multiset<std::string>{photo + " IMG_2.jpg", video + " clip.mov"}))
      << outcome.result->csvData().value_or("");
  EXPECT_EQ(outcome.result->masterCount(), (CatalogCreatorCount{2, 2}));
}

// With copying on, a file on a disk that is not mounted, or in another machine's folder, cannot be
// copied: it stays referenced where it was, as the question before the run says, and the report
// names each such photo and video as converted without its copy. The files at hand are copied.
TEST(LightroomExportReferencedVideos, CopyingKeepsTheOfflineFilesReferencedAndNamesEach) {
  TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const auto outcome = convertWithOfflineFiles(folder, true, true);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  const auto& result = *outcome.result;
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
  const auto paths = filePaths(*outcome.catalogPath);
  for (const auto* recorded : {"/Volumes/Offline Disk/Trip/IMG_2.jpg", "/Volumes/Offline Disk/Trip/clip.mov",
                               "C:/Users/Anna/Pictures/2020/IMG_3.jpg"})
    EXPECT_TRUE(paths.count(recorded)) << recorded;
  EXPECT_FALSE(paths.count((photos / "IMG_1.jpg").string())) << "the file at hand is copied";
  const auto log = result.csvData().value_or("");
  std::multiset<std::string> named;
  for (const auto& row : result.issueRows())
    if (row.subCategory == CatalogCreatorIssueSubCategory::valueLost(uncopiedOfflineFileText()))
      named.insert(row.objectType + " " + row.catalogObject);
  const auto photo = CatalogObjectProxy::named(CatalogObjectProxy::Case::master, "").localizedTypeName();
  const auto video = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster, "").localizedTypeName();
  EXPECT_EQ(named, (std::multiset<std::string>{photo + " IMG_2.jpg", photo + " IMG_3.jpg", video + " clip.mov"})) << log;
  // Converted, only not copied: counted as arrived.
  EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{3, 3}));
  EXPECT_EQ(result.videoCount().actual, 2);
}

TEST_F(LightroomExportTest, KeywordsCollectionsAndImportSessionsReadBack) {
  auto c = convert(options(false));
  ASSERT_TRUE(c.readBack);
  const auto tree = c.readBack->keywordManager()->keywordTree(false);
  EXPECT_TRUE(tree->node("Paris"));
  EXPECT_TRUE(tree->node("Places"));
  const auto alice = tree->nodes("Alice");
  ASSERT_EQ(alice.size(), 1u);
  EXPECT_EQ(alice.front()->value()->type, CatalogKeywordType::person);
  ASSERT_TRUE(tree->node("ALICE"));
  EXPECT_NE(tree->node("ALICE")->value()->type, CatalogKeywordType::person);

  std::map<std::string, std::string> parents;
  for (const auto& id : c.readBack->albumIds()) {
    const auto album = c.readBack->album(id);
    ASSERT_TRUE(album);
    std::string parent = "-";
    if (album->parentUuid()) {
      if (const auto folderSet = c.readBack->folder(*album->parentUuid())) parent = folderSet->name();
    }
    parents[album->name()] = parent;
  }
  EXPECT_EQ(parents["Paris"], "Trips");
  EXPECT_EQ(parents["Best"], "-");
  EXPECT_EQ(parents["Tremoline Import"], "Tremoline");
  EXPECT_EQ(c.readBack->importSessions().size(), 1u);

  // Keywords and people stay on their versions; the ordinary keyword does not stand for the person.
  std::set<std::string> onM1;
  for (const auto& keyword :
       c.readBack->keywords(c.readBack->version("M1").get()).value_or(std::vector<CatalogKeyword>{}))
    onM1.insert(keyword.name.value_or("?"));
  EXPECT_TRUE(onM1.count("Paris"));
  EXPECT_TRUE(onM1.count("Alice"));
  EXPECT_FALSE(onM1.count("ALICE"));

  // TRIP and Trip are one keyword row; Rome hangs under it.
  const auto rome = tree->node("Rome");
  ASSERT_TRUE(rome && rome->parent() && rome->parent()->value());
  EXPECT_EQ(rome->parent()->value()->name, "TRIP");
  EXPECT_TRUE(tree->nodes("Trip").empty());
}

// The catalog converted into a new Lightroom catalog below `out`, its masters referenced where they
// are; empty when the run failed.
std::string convertedReferencing(const std::string& catalog, const fs::path& out) {
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(openLightroom(catalog), options);
  EXPECT_FALSE(outcome.error) << errorText(outcome.error);
  return outcome.catalogPath.value_or("");
}

// The collection sets of a written catalog by name, each with its parent set's name ("-" at the top).
std::multimap<std::string, std::string> collectionSets(const std::string& catalogPath) {
  core::db::Database db(catalogPath);
  std::multimap<std::string, std::string> sets;
  for (const auto& row :
       db.fetchAll("SELECT s.name AS name, coalesce(p.name, '-') AS parent FROM AgLibraryCollection s LEFT JOIN "
                   "AgLibraryCollection p ON p.id_local = s.parent WHERE s.creationId = 'com.adobe.ag.library.group'"))
    sets.emplace(row.require<std::string>("name"), row.require<std::string>("parent"));
  return sets;
}

// A set no collection lies below (it holds sets, smart collections or nothing) is written once, in
// its place: a set above it must not come again as an empty namesake at the top.
TEST(LightroomExportCollectionSets, EverySetIsWrittenOnceWhateverItHolds) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "source" / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  const std::string catalog = (folder.path() / "source" / "Sets.lrcat").string();
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    tests::LightroomImageRow image;
    image.rating = 5;
    const auto m1 = f.addMaster("M1", f.addFolder(root, ""), "IMG_1", image);
    const auto archive = f.addCollection("Archive", "com.adobe.ag.library.group");
    const auto year = f.addCollection("2019", "com.adobe.ag.library.group", archive);
    const auto five = f.addCollection("Five", "com.adobe.ag.library.smart_collection", year);
    f.addSmartCollectionContent(five, "s = { { criteria = \"rating\", operation = \">=\", value = 5 } }");
    const auto plans = f.addCollection("Plans", "com.adobe.ag.library.group");
    f.addCollection("Later", "com.adobe.ag.library.group", plans);
    f.addCollectionImage(f.addCollection("Best", "com.adobe.ag.library.collection"), m1);
    f.close();
  }
  const auto converted = convertedReferencing(catalog, folder.path() / "out");
  ASSERT_FALSE(converted.empty());
  const auto sets = collectionSets(converted);
  for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
           {"Archive", "-"}, {"2019", "Archive"}, {"Plans", "-"}, {"Later", "Plans"}}) {
    const auto [first, last] = sets.equal_range(name);
    std::vector<std::string> parents;
    for (auto it = first; it != last; ++it) parents.push_back(it->second);
    EXPECT_EQ(parents, std::vector<std::string>{parent}) << name;
  }
}

// Lightroom's own smart collections sit in its set "Smart Collections" in every catalog it makes: a
// Lightroom source's, rules unchanged, are the new catalog's own, neither they nor their set come twice.
TEST(LightroomExportCollectionSets, LightroomsOwnSmartCollectionsAndTheirSetComeOnce) {
  tests::TemporaryFolder folder;
  std::vector<std::pair<std::string, std::string>> sources{
      {"fixture", testing::buildLightroomSmartCollectionsCatalog(folder.path() / "smart")}};
  const fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "lightroom";
  for (const std::string generation : {"1100000", "0700003"}) {
    const fs::path catalog = reference / ("empty-catalog-db" + generation + ".lrcat");
    if (fs::exists(catalog)) sources.emplace_back(generation, catalog.string());
  }
  for (const auto& [label, catalog] : sources) {
    LightroomCatalogCreatorOptions options(label, LRLibraryVersion::v12, (folder.path() / ("out-" + label)).string());
    const auto outcome = convertIntoLightroom(LightroomCatalogHelper::make(catalog, {}), options);
    ASSERT_FALSE(outcome.error) << label << ": " << errorText(outcome.error);
    ASSERT_TRUE(outcome.catalogPath) << label;
    core::db::Database db(*outcome.catalogPath);
    std::vector<std::string> doubled;
    for (const auto& row : db.fetchAll(
             "SELECT coalesce(p.name, '-') || '/' || c.name AS path FROM AgLibraryCollection c LEFT JOIN "
             "AgLibraryCollection p ON p.id_local = c.parent WHERE c.creationId IN ('com.adobe.ag.library.group', "
             "'com.adobe.ag.library.smart_collection') GROUP BY path HAVING count(*) > 1 ORDER BY path"))
      doubled.push_back(row.require<std::string>("path"));
    EXPECT_EQ(doubled, std::vector<std::string>{}) << label;
  }
}

// The template's set "Smart Collections" is the one at the top: a namesake the user keeps inside
// another set is the user's own, and its smart collections stay in it, even those whose rules are
// Lightroom's own.
TEST(LightroomExportCollectionSets, SmartCollectionsOfANestedSetNamedLikeLightroomsOwnStayInIt) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "source" / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  const std::string catalog = (folder.path() / "source" / "Nested.lrcat").string();
  // Lightroom's own rule of "Five Stars", as its template has it.
  const std::string fiveStars =
      "s = {\n\t{\n\t\tcriteria = \"rating\",\n\t\toperation = \">=\",\n\t\tvalue = 5,\n\t},\n"
      "\tcombine = \"intersect\",\n}\n";
  const std::string fourStars =
      "s = {\n\t{\n\t\tcriteria = \"rating\",\n\t\toperation = \">=\",\n\t\tvalue = 4,\n\t},\n"
      "\tcombine = \"intersect\",\n}\n";
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    tests::LightroomImageRow image;
    image.rating = 5;
    f.addMaster("M1", f.addFolder(root, ""), "IMG_1", image);
    const auto archive = f.addCollection("Archive", "com.adobe.ag.library.group");
    const auto nested = f.addCollection("Smart Collections", "com.adobe.ag.library.group", archive);
    f.addSmartCollectionContent(f.addCollection("Five Stars", "com.adobe.ag.library.smart_collection", nested),
                                fiveStars);
    f.addSmartCollectionContent(f.addCollection("Four Stars", "com.adobe.ag.library.smart_collection", nested),
                                fourStars);
    f.close();
  }
  const auto converted = convertedReferencing(catalog, folder.path() / "out");
  ASSERT_FALSE(converted.empty());
  core::db::Database db(converted);
  std::set<std::string> inArchive;
  for (const auto& row : db.fetchAll(
           "SELECT c.name AS name FROM AgLibraryCollection c JOIN AgLibraryCollection s ON s.id_local = c.parent "
           "JOIN AgLibraryCollection a ON a.id_local = s.parent WHERE c.creationId = "
           "'com.adobe.ag.library.smart_collection' AND s.name = 'Smart Collections' AND a.name = 'Archive'"))
    inArchive.insert(row.require<std::string>("name"));
  EXPECT_EQ(inArchive, (std::set<std::string>{"Five Stars", "Four Stars"}));
}

// Lightroom finds a photo's folder stack from the photo: a photo is in one at most. A stack made
// inside a collection is that collection's, and a photo of it may be in a folder stack as well.
TEST(LightroomExportStacks, APhotoStackedInItsFolderAndInACollectionIsInOneFolderStack) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "source" / "Photos";
  fs::create_directories(photos);
  for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) std::ofstream(photos / name) << name;
  const std::string catalog = (folder.path() / "source" / "Stacks.lrcat").string();
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    const auto m1 = f.addMaster("M1", root, "IMG_1");
    const auto m2 = f.addMaster("M2", root, "IMG_2");
    const auto m3 = f.addMaster("M3", root, "IMG_3");
    const auto inFolder = f.addFolderStack("FOLDER-STACK", true, "");
    f.addFolderStackImage(inFolder, m2, "1.0");
    f.addFolderStackImage(inFolder, m3, "2.0");
    const auto picks = f.addCollection("Picks", "com.adobe.ag.library.collection");
    for (const auto image : {m1, m3}) f.addCollectionImage(picks, image);
    const auto inCollection = f.addCollectionStack("COLLECTION-STACK", picks, true);
    f.addCollectionStackImage(inCollection, picks, m1, "1.0");
    f.addCollectionStackImage(inCollection, picks, m3, "2.0");
    f.close();
  }
  const auto converted = convertedReferencing(catalog, folder.path() / "out");
  ASSERT_FALSE(converted.empty());
  core::db::Database db(converted);
  std::vector<std::string> twice;
  for (const auto& row : db.fetchAll("SELECT i.id_global AS uuid FROM AgLibraryFolderStackImage s JOIN Adobe_images i "
                                     "ON i.id_local = s.image GROUP BY s.image HAVING count(DISTINCT s.stack) > 1"))
    twice.push_back(row.require<std::string>("uuid"));
  EXPECT_EQ(twice, std::vector<std::string>{});
  // M1 was stacked inside the collection only: its folder shows it on its own.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryFolderStackImage s JOIN Adobe_images i ON "
                                        "i.id_local = s.image WHERE i.id_global = 'M1'")
                .value_or(-1),
            0);
}

// Photos keeps its faces on masters, by person: each becomes a region of the photo's image, tied
// to its person's keyword, as Lightroom's own regions are.
TEST(LightroomExportFromPhotos, DetectedFacesBecomeRegionsOfTheirPeople) {
  tests::TemporaryFolder folder;
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(
      folder.path() / "photos", tremoline::testing::currentPhotosGenerations().back());
  auto source = CatalogHelperFactory::getCatalogHelper(photos.package.string(), {});
  ASSERT_TRUE(source);
  LightroomCatalogCreatorOptions options("FromPhotos", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).first, 0u)
      << outcome.result->csvData().value_or("");

  // The source's own reading: Anna on the sunset and the harbour, Bob on the raw pair.
  auto* people = capability<HasPeople>(source.get());
  ASSERT_TRUE(people);
  std::map<std::string, std::size_t> expected;
  for (const auto& person : people->people()) {
    const auto faces = capability<HasFaces>(source.get())->detectedFaces(person->uuid());
    if (!faces.empty()) expected[person->name()] = faces.size();
  }
  ASSERT_EQ(expected.size(), 2u);

  core::db::Database db(*outcome.catalogPath);
  std::map<std::string, std::size_t> regions;
  for (const auto& row :
       db.fetchAll("SELECT k.name, count(*) FROM AgLibraryFace f JOIN AgLibraryKeywordFace kf ON kf.face = f.id_local "
                   "JOIN AgLibraryKeyword k ON k.id_local = kf.tag JOIN Adobe_images i ON i.id_local = f.image "
                   "WHERE k.keywordType = 'person' GROUP BY k.name"))
    regions[row.require<std::string>(0)] = static_cast<std::size_t>(row.require<std::int64_t>(1));
  EXPECT_EQ(regions, expected);
  // Read back by our own reader, each person has their regions.
  const auto readBack = openLightroom(*outcome.catalogPath);
  ASSERT_TRUE(readBack);
  std::map<std::string, std::size_t> readRegions;
  for (const auto& person : readBack->faces()) {
    const auto faces = readBack->detectedFaces(person);
    if (!faces.empty()) readRegions[person.name] = faces.size();
  }
  EXPECT_EQ(readRegions, expected);
}


// The golden Aperture library with more keywords, each below the keyword of `parent` (none at the
// top) and carried by the photo V-LOG.
std::string apertureLibraryWithKeywords(const fs::path& at,
                                        const std::vector<std::pair<std::string, std::string>>& names,
                                        const std::optional<std::string>& parent) {
  const auto library = tests::writeGoldenApertureLibrary(at.string());
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWrite;
  core::db::Database db((fs::path(library) / "Database/apdb/Library.apdb").string(), configuration);
  const auto idOf = [&](const std::string& sql, const std::string& uuid) {
    return db.fetchValue<std::int64_t>(sql, {core::db::DatabaseValue(uuid)});
  };
  const auto parentId = parent ? idOf("SELECT modelId FROM RKKeyword WHERE uuid = ?", *parent) : std::nullopt;
  const auto version = idOf("SELECT modelId FROM RKVersion WHERE uuid = ?", "V-LOG");
  for (const auto& [uuid, name] : names) {
    db.execute("INSERT INTO RKKeyword (uuid, name, parentId) VALUES (?, ?, ?)",
               {core::db::DatabaseValue(uuid), core::db::DatabaseValue(name),
                parentId ? core::db::DatabaseValue(*parentId) : core::db::DatabaseValue()});
    db.execute("INSERT INTO RKKeywordForVersion (versionId, keywordId) VALUES (?, ?)",
               {core::db::DatabaseValue(*version), core::db::DatabaseValue(db.lastInsertedRowId())});
  }
  return library;
}

// The names of the items the run reports under Lightroom's loss of the feature.
std::vector<std::string> reportedLost(const CatalogCreatorResult& result, DestinationFeature feature) {
  const auto* loss = DestinationCapabilities::of(CatalogType::lightroom(), "")->loss(feature);
  if (!loss) return {};
  auto names = testing::namesReportedLost(result, *loss);
  std::sort(names.begin(), names.end());
  return names;
}

// Lightroom keeps one keyword of a name under a parent whatever its case, in any script: spellings
// that differ only in the case of accented or Cyrillic letters are one row too, and the run names
// each spelling that gives way; spellings that differ otherwise stay apart.
TEST(LightroomExportKeywordNames, SpellingsMergedInAnyScriptAreNamedInTheReport) {
  tests::TemporaryFolder folder;
  const std::string icelandSmall = "\xC3\xADsland";  // beside the library's own Ísland
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
  const std::string moscowCapitals = "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90";
  const std::string athens = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";
  const auto library = apertureLibraryWithKeywords(
      folder.path() / "aperture",
      {{"KW-ICELAND-SMALL", icelandSmall}, {"KW-MOSCOW", moscow}, {"KW-MOSCOW-CAPS", moscowCapitals},
       {"KW-ATHENS", athens}},
      "KW-PLACES");
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  std::set<std::string> kept;
  const auto listing = catalogListing(openLightroom(*outcome.catalogPath), {"keywords"});
  if (const auto* keywords = listing.section("keywords"))
    for (const auto& row : keywords->rows)
      if (row.matchKey.rfind("Orte|", 0) == 0) kept.insert(row.matchKey);
  std::set<std::string> spelled;
  for (const auto& name : {std::string("\xC3\x8Dsland"), icelandSmall, moscow, moscowCapitals, athens})
    spelled.insert("Orte|" + name);
  ASSERT_EQ(kept.size(), 3U) << ::testing::PrintToString(kept);
  std::vector<std::string> gone;
  std::set_difference(spelled.begin(), spelled.end(), kept.begin(), kept.end(), std::back_inserter(gone));
  EXPECT_EQ(reportedLost(*outcome.result, DestinationFeature::keywordSpellings), gone);
}

// The report names the spelling that gave way, not the one kept: a Kelvin sign is a K once
// normalised, so the two spellings keep the order of the source; and a name holding the path's
// bar is no spelling of a keyword below another parent.
TEST(LightroomExportKeywordNames, TheReportNamesTheSpellingThatGaveWay) {
  TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  const std::string catalog = (folder.path() / "Spellings.lrcat").string();
  const std::string kelvinSign = "\xE2\x84\xAA" "elvin";
  {
    tests::LightroomFixture f(catalog);
    const auto image = f.addMaster("M1", f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), ""), "IMG_1");
    const auto places = f.addKeyword("K-PLACES", std::string("Places"), std::nullopt);
    const auto a = f.addKeyword("K-A", std::string("a"), std::nullopt);
    for (const auto tagged : {f.addKeyword("K-KELVIN-SIGN", kelvinSign, places),
                              f.addKeyword("K-KELVIN", std::string("Kelvin"), places),
                              f.addKeyword("K-A-BAR-B", std::string("A|b"), std::nullopt),
                              f.addKeyword("K-A-B", std::string("B"), a)})
      f.tagImage(image, tagged);
    f.close();
  }
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(
      LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  core::db::Database db(*outcome.catalogPath);
  std::set<std::string> kept;
  for (const auto& row : db.fetchAll("SELECT name FROM AgLibraryKeyword WHERE name IS NOT NULL"))
    kept.insert(row.require<std::string>("name"));
  EXPECT_EQ(kept.count(kelvinSign), 1u);
  EXPECT_EQ(kept.count("Kelvin"), 0u);
  EXPECT_EQ(kept.count("A|b"), 1u);
  EXPECT_EQ(kept.count("B"), 1u);
  EXPECT_EQ(reportedLost(*outcome.result, DestinationFeature::keywordSpellings),
            std::vector<std::string>{"Places|Kelvin"});
}

// A spelling that gives way to an earlier one of another case brings its synonyms to the one row;
// a synonym both spell, in whatever case, is kept once.
TEST(LightroomExportKeywordNames, ASpellingThatGivesWayBringsItsSynonyms) {
  TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  const std::string catalog = (folder.path() / "Spellings.lrcat").string();
  {
    tests::LightroomFixture f(catalog);
    const auto image = f.addMaster("M1", f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), ""), "IMG_1");
    const auto places = f.addKeyword("K-PLACES", std::string("Places"), std::nullopt);
    const auto paris = f.addKeyword("K-PARIS", std::string("Paris"), places);
    const auto capitals = f.addKeyword("K-PARIS-CAPS", std::string("PARIS"), places);
    for (const char* synonym : {"Lutetia", "City of Light"}) f.addKeywordSynonym(paris, synonym);
    for (const char* synonym : {"LUTETIA", "Paname"}) f.addKeywordSynonym(capitals, synonym);
    f.tagImage(image, paris);
    f.tagImage(image, capitals);
    f.close();
  }
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(
      LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  core::db::Database db(*outcome.catalogPath);
  const auto rows = db.fetchAll("SELECT id_local FROM AgLibraryKeyword WHERE lc_name = 'paris'");
  ASSERT_EQ(rows.size(), 1u);
  std::multiset<std::string> synonyms;
  for (const auto& row : db.fetchAll("SELECT lc_name FROM AgLibraryKeywordSynonym WHERE keyword = ?",
                                     {rows[0].require<std::int64_t>("id_local")}))
    synonyms.insert(row.require<std::string>("lc_name"));
  EXPECT_EQ(synonyms, (std::multiset<std::string>{"city of light", "lutetia", "paname"}));
  EXPECT_EQ(reportedLost(*outcome.result, DestinationFeature::keywordSpellings).size(), 1u);
}

// A keyword named as a person is (Aperture and Photos keep people apart from keywords): Lightroom's
// one keyword of the name is the person's, so the person's face regions arrive and the photo that
// carried the keyword still carries it.
TEST(LightroomExportKeywordNames, AKeywordNamedAsAPersonLeavesThePersonItsFaces) {
  tests::TemporaryFolder folder;
  const auto library = apertureLibraryWithKeywords(folder.path() / "aperture", {{"KW-ANNA", "Anna"}}, std::nullopt);
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).first, 0u)
      << outcome.result->csvData().value_or("");
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  const auto readBack = openLightroom(*outcome.catalogPath);
  ASSERT_TRUE(readBack);
  std::map<std::string, std::size_t> regions;
  for (const auto& person : readBack->faces()) regions[person.name] = readBack->detectedFaces(person).size();
  // The face of the master shows on both of its versions.
  EXPECT_EQ(regions, (std::map<std::string, std::size_t>{{"Anna", 2}}));
  const auto listing = catalogListing(readBack, {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::map<std::string, std::vector<std::string>> keywordsOf;
  for (const auto& row : versions->rows)
    if (const auto* field = row.field("keywords"))
      if (const auto* keywords = std::get_if<std::vector<std::string>>(&field->value)) keywordsOf[row.key] = *keywords;
  EXPECT_EQ(keywordsOf["V-LOG"], std::vector<std::string>{"Anna"});
  EXPECT_EQ(keywordsOf["V-1"], (std::vector<std::string>{"Anna", "Orte|\xC3\x8Dsland"}));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Writes the sources of the command-line tests into the folder they name, afresh: a Lightroom catalog
// in "source" and a folder tree in "Photos"; nothing otherwise.
TEST(LightroomCommandLineFixture, WritesTheSourceCatalog) {
  const char* folder = std::getenv("TREMOLINE_LR_CLI_FIXTURE");
  if (!folder) GTEST_SKIP() << "only for the command-line tests";
  std::filesystem::remove_all(folder);
  const auto path = testing::buildLightroomSourceCatalog(std::filesystem::path(folder) / "source");
  EXPECT_TRUE(std::filesystem::exists(path));
  tremoline::testing::buildSampleFolderTree(std::filesystem::path(folder) / "Photos");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(LightroomExportFromFolders, AFolderTreeBecomesACatalogOurReaderReadsBack) {
  tests::TemporaryFolder folder, store;
  const fs::path root = folder.path() / "Photos";
  tremoline::testing::buildSampleFolderTree(root);
  // A second video of the same name in another folder: its own row and its own copy.
  fs::create_directories(root / "other");
  fs::copy_file(root / "clip.mp4", root / "other" / "clip.mp4");
  auto source = FinderCatalogHelper::make(root.string(), {});
  source->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  LightroomCatalogCreatorOptions options("FromFolders", LRLibraryVersion::v10, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  options._folderLayout = FolderLayoutType::YearMonth;
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  const auto readBack = openLightroom(*outcome.catalogPath);
  ASSERT_TRUE(readBack);
  std::vector<std::string> names;
  for (const auto& master : readBack->masters(nullptr)) {
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::exists(*master->masterPath())) << *master->masterPath();
    names.push_back(fs::path(*master->masterPath()).filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.CR2", "IMG_1.JPG", "a.jpg", "b.jpg", "c.jpg", "undated.jpg"}));
  EXPECT_EQ(readBack->versions(nullptr).size(), 6u);
  const auto videos = readBack->videos(nullptr);
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_NE(*videos[0]->videoPath(), *videos[1]->videoPath());
  for (const auto& video : videos) EXPECT_TRUE(fs::exists(*video->videoPath())) << *video->videoPath();
  EXPECT_EQ(readBack->videoVersions(nullptr).size(), 2u);

  // Copies are placed by capture date; the folders of the tree are albums of the reader, and
  // become collections holding their versions.
  EXPECT_TRUE(fs::exists(folder.path() / "out" / "Masters" / "2021" / "03" / "a.jpg"));
  std::map<std::string, std::size_t> albums;
  for (const auto& id : readBack->albumIds()) {
    const auto album = readBack->album(id);
    albums[album->name()] = album->versionsUuids().size();
  }
  EXPECT_EQ(albums["2021"], 2u);
  EXPECT_EQ(albums["pair"], 2u);
  EXPECT_EQ(albums["corrupt"], 1u);
  EXPECT_EQ(outcome.result->masterCount().actual, 6);
  EXPECT_EQ(outcome.result->videoCount().actual, 2);
}

// A sidecar as Lightroom writes it: the person keyword at `path`, shown in one region named after
// the person alone.
std::string personSidecar(const std::string& path, const std::string& name) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\" "
         "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" "
         "xmlns:mwg-rs=\"http://www.metadataworkinggroup.com/schemas/regions/\" "
         "xmlns:stArea=\"http://ns.adobe.com/xmp/sType/Area#\" "
         "xmlns:stDim=\"http://ns.adobe.com/xap/1.0/sType/Dimensions#\">\n"
         "<dc:subject><rdf:Bag><rdf:li>" +
         name +
         "</rdf:li></rdf:Bag></dc:subject>\n"
         "<lr:hierarchicalSubject><rdf:Bag><rdf:li>" +
         path +
         "</rdf:li></rdf:Bag></lr:hierarchicalSubject>\n"
         "<Iptc4xmpExt:PersonInImage><rdf:Bag><rdf:li>" +
         name +
         "</rdf:li></rdf:Bag></Iptc4xmpExt:PersonInImage>\n"
         "<mwg-rs:Regions rdf:parseType=\"Resource\">\n"
         "<mwg-rs:AppliedToDimensions stDim:w=\"64\" stDim:h=\"48\" stDim:unit=\"pixel\"/>\n"
         "<mwg-rs:RegionList><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
         "<mwg-rs:Area stArea:x=\"0.5\" stArea:y=\"0.4\" stArea:w=\"0.2\" stArea:h=\"0.3\" "
         "stArea:unit=\"normalized\"/>\n"
         "<mwg-rs:Name>" +
         name +
         "</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type>\n"
         "</rdf:li></rdf:Bag></mwg-rs:RegionList>\n"
         "</mwg-rs:Regions>\n"
         "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
}

// Two people of one name in a tree, one at the top and one filed under "Places": each photo is
// linked to its own person keyword only, for its region and as a keyword.
TEST(LightroomExportFromFolders, PeopleOfOneNameEachKeepTheirOwnPhotos) {
  tests::TemporaryFolder folder;
  const fs::path root = folder.path() / "Photos";
  fs::create_directories(root);
  for (const auto& [file, path] : {std::pair<std::string, std::string>{"top", "Carl"}, {"filed", "Places|Carl"}}) {
    tremoline::testing::writeBytes(root / (file + ".jpg"),
                                   tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt, 64, 48));
    std::ofstream(root / (file + ".xmp")) << personSidecar(path, "Carl");
  }
  auto source = FinderCatalogHelper::make(root.string(), {});
  LightroomCatalogCreatorOptions options("Namesakes", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  core::db::Database written(*outcome.catalogPath);
  const auto linksOfCarl = [&](const std::string& links) {
    std::map<std::string, std::set<std::string>> byParent;
    written.forEachRow(
        "SELECT COALESCE(p.name, '') AS parent, fi.baseName AS file FROM AgLibraryKeyword k " + links +
            " JOIN AgLibraryFile fi ON fi.id_local = i.rootFile LEFT JOIN AgLibraryKeyword p ON p.id_local = k.parent "
            "WHERE k.keywordType = 'person' AND k.lc_name = 'carl'",
        {}, [&](const core::db::Row& row) {
          byParent[row.require<std::string>("parent")].insert(row.require<std::string>("file"));
        });
    return byParent;
  };
  const std::map<std::string, std::set<std::string>> expected{{"", {"top"}}, {"Places", {"filed"}}};
  EXPECT_EQ(linksOfCarl("JOIN AgLibraryKeywordFace kf ON kf.tag = k.id_local JOIN AgLibraryFace f ON f.id_local = "
                        "kf.face JOIN Adobe_images i ON i.id_local = f.image"),
            expected)
      << "face regions";
  EXPECT_EQ(linksOfCarl("JOIN AgLibraryKeywordImage ki ON ki.tag = k.id_local JOIN Adobe_images i ON i.id_local = "
                        "ki.image"),
            expected)
      << "keyword links";
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(LightroomExportFromTakeout, PeopleAreOnePersonKeywordPerNameAndPhotosOfOneNameKeepTheirOwnCopies) {
  tests::TemporaryFolder folder;
  tremoline::testing::writeTakeoutExport(folder.path() / "Takeout");
  auto source = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), {});
  ASSERT_TRUE(source);
  LightroomCatalogCreatorOptions options("FromTakeout", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});

  const auto readBack = openLightroom(*outcome.catalogPath);
  ASSERT_TRUE(readBack);
  const auto masters = readBack->masters(nullptr);
  EXPECT_EQ(static_cast<std::int64_t>(masters.size()), outcome.result->masterCount().expected);
  std::set<std::string> paths;
  for (const auto& master : masters) {
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::exists(*master->masterPath())) << *master->masterPath();
    paths.insert(*master->masterPath());
  }
  EXPECT_EQ(paths.size(), masters.size()) << "two photos never share one copy";

  // Anna, anna and Ben: one person keyword for each name, whatever its case.
  std::map<std::string, int> people;
  for (const auto& person : readBack->faces()) ++people[lightroomLowercased(person.name)];
  EXPECT_EQ(people, (std::map<std::string, int>{{"anna", 1}, {"ben", 1}}));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    contents[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return contents;
}

// Lightroom's own empty catalogs, where the reference folder is beside the checkout.
TEST(LightroomExportFromReference, EmptyCatalogsOfLightroomConvertIntoSoundCatalogs) {
  const fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "lightroom";
  if (!fs::exists(reference)) GTEST_SKIP() << "no reference catalogs at " << reference;
  // Some ship with their log and shared-memory files: none may appear or go, and only the
  // shared-memory index may change (any reader of a logged catalog, in another test too, may touch it).
  const auto before = folderContents(reference);
  for (const std::string generation : {"1100000", "0700003"}) {
    const fs::path catalog = reference / ("empty-catalog-db" + generation + ".lrcat");
    if (!fs::exists(catalog)) continue;
    tests::TemporaryFolder out;
    LightroomCatalogCreatorOptions options("Empty", LRLibraryVersion::v9, out.path().string());
    const auto outcome = convertIntoLightroom(LightroomCatalogHelper::make(catalog.string(), {}), options);
    ASSERT_FALSE(outcome.error) << generation << ": " << errorText(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath) << generation;
    EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{}) << generation;
  }
  // The source catalogs are only read.
  const auto after = folderContents(reference);
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    const bool sharedMemory = name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0;
    if (was == before.end() || (!sharedMemory && was->second != bytes)) changed.push_back(name);
  }
  for (const auto& [name, bytes] : before) {
    if (!after.count(name)) changed.push_back(name);
  }
  EXPECT_EQ(changed, std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A takeout's favourite has no place in Lightroom: the result names the photo once, under the
// capability table's loss. Its JSON position reaches the catalog although the file itself has none.
TEST(LightroomExportFromTakeout, TheJsonPositionIsWrittenAndAFavouriteThatCannotBeIsReported) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
  tremoline::testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
  tremoline::testing::writeTakeoutMedia(photos / "IMG_0001.jpg", 1, true);
  std::string json = tremoline::testing::takeoutPhotoJson("IMG_0001.jpg", "1600000000");
  json.insert(json.rfind('}'), ",\n  \"favorited\": true\n");
  tremoline::testing::writeTakeoutText(photos / "IMG_0001.jpg.json", json);
  tremoline::testing::writeTakeoutMedia(photos / "IMG_0002.jpg", 2, true);
  tremoline::testing::writeTakeoutText(photos / "IMG_0002.jpg.json",
                                       tremoline::testing::takeoutPhotoJson("IMG_0002.jpg", "1600000500"));
  auto source = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout" / "Google Photos").string(), {});
  ASSERT_TRUE(source);
  LightroomCatalogCreatorOptions options("FromTakeout", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);

  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgHarvestedExifMetadata WHERE hasGPS = 1 AND "
                                        "abs(gpsLatitude - 48.1375) < 1e-6 AND abs(gpsLongitude - 11.575) < 1e-6"),
            2);
  const auto lost = outcome.result->issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent);
  std::size_t losses = 0, others = 0;
  for (const auto& [text, count] : lost) {
    if (text.find("avourite") == std::string::npos) continue;
    (text.rfind("Loss: ", 0) == 0 ? losses : others) += count;
  }
  EXPECT_EQ(losses, 1u) << ::testing::PrintToString(lost);
  EXPECT_EQ(others, 0u) << ::testing::PrintToString(lost);
}

}  // namespace
}  // namespace tremoline::kit

#include "support/kit/captureone/captureone_fixture.h"

namespace tremoline::kit {
namespace {

// Capture One's seven labels and its mirroring: Lightroom keeps five coloured labels and takes any
// other label text as its own custom label, and a mirrored image is one of its orientations.
TEST(LightroomExportFromCaptureOne, EveryLabelAndAMirroredVariantArriveInLightroom) {
  tests::TemporaryFolder folder;
  std::filesystem::path package;
  {
    tremoline::testing::CaptureOneFixture f(folder.path(), "Labels", 1600);
    package = f.documentPath();
    const auto managed = f.addLocation("/Users/anna/Pictures/Labels.cocatalog", "Originals", true, std::nullopt);
    tremoline::testing::writeBytes(package / "Originals" / "IMG_0001.JPG",
                                   tremoline::testing::datedJpeg("2021:07:03 10:20:30", std::nullopt));
    tremoline::testing::C1Image image;
    image.fileName = "IMG_0001.JPG";
    image.location = managed;
    image.captureDate = 1625307630.0;
    const auto pk = f.addImage(image);
    // Capture One's label indexes 1 to 7: red, orange, yellow, green, blue, pink, purple.
    for (std::int64_t tag = 1; tag <= 7; ++tag) {
      tremoline::testing::C1Variant variant("C1000000-0000-4000-8000-00000000000" + std::to_string(tag));
      variant.index = 127 * tag;
      variant.colorTag = tag;
      if (tag == 2) variant.flip = 1;  // horizontal
      if (tag == 6) {
        variant.flip = 2;  // vertical, on a quarter turn
        variant.combinedRotation = 90.0;
      }
      f.addVariant(pk, variant);
    }
    f.close();
  }
  auto source = CatalogHelperFactory::getCatalogHelper(package.string(), {});
  ASSERT_TRUE(source);
  LightroomCatalogCreatorOptions options("FromCaptureOne", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::map<std::string, std::pair<std::string, std::string>> written;
  for (const auto& row : db.fetchAll("SELECT id_global, colorLabels, orientation FROM Adobe_images"))
    written[row.require<std::string>(0)] = {row.get<std::string>(1).value_or(""), row.get<std::string>(2).value_or("")};
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"C1000000-0000-4000-8000-000000000001", {"Red", "AB"}},
      {"C1000000-0000-4000-8000-000000000002", {"Orange", "BA"}},
      {"C1000000-0000-4000-8000-000000000003", {"Yellow", "AB"}},
      {"C1000000-0000-4000-8000-000000000004", {"Green", "AB"}},
      {"C1000000-0000-4000-8000-000000000005", {"Blue", "AB"}},
      {"C1000000-0000-4000-8000-000000000006", {"Pink", "CB"}},
      {"C1000000-0000-4000-8000-000000000007", {"Purple", "AB"}},
  };
  EXPECT_EQ(written, expected) << outcome.result->csvData().value_or("");
  // Our reader of Lightroom catalogs takes every label back.
  const auto readBack = openLightroom(*outcome.catalogPath);
  ASSERT_TRUE(readBack);
  std::set<PhotoColorTag> tags;
  for (const auto& version : readBack->versions(nullptr)) tags.insert(version->colorTag());
  EXPECT_EQ(tags, (std::set<PhotoColorTag>{PhotoColorTag::red, PhotoColorTag::orange, PhotoColorTag::yellow,
                                           PhotoColorTag::green, PhotoColorTag::blue, PhotoColorTag::pink,
                                           PhotoColorTag::purple}));
}

}  // namespace
}  // namespace tremoline::kit

#include "support/kit/aperture/aperture_fixture.h"

namespace tremoline::kit {
namespace {

// An Aperture RAW+JPEG pair is one photo: its raw's file row holds it and names the JPEG as its
// sidecar. When the raw file is gone from the library, the raw leaves no row at all (no file row
// without an image, no import link to an image that does not exist) and the JPEG stands for the
// photo on its own.
TEST(LightroomExportPairs, APairIsOnePhotoOnItsRawOrOnItsJpegWhenTheRawIsMissing) {
  struct Case {
    bool rawMissing;
    std::set<std::string> files;
    std::string pairFormat;
    // One master a part: the pair's files are planned and written in parts of their own.
    std::size_t mastersPerPart;
  };
  for (const auto& c : {Case{false, {"IMG_0100.CR2", "IMG_0101.JPG"}, "RAW", 512},
                        Case{true, {"IMG_0100.JPG", "IMG_0101.JPG"}, "JPG", 512},
                        Case{false, {"IMG_0100.CR2", "IMG_0101.JPG"}, "RAW", 1},
                        Case{true, {"IMG_0100.JPG", "IMG_0101.JPG"}, "JPG", 1}}) {
    SCOPED_TRACE(std::string(c.rawMissing ? "raw missing" : "both files") + ", parts of " +
                 std::to_string(c.mastersPerPart));
    tests::TemporaryFolder folder;
    const auto library = tests::writeRawJpegPairApertureLibrary((folder.path() / "source").string());
    if (c.rawMissing) fs::remove(fs::path(library) / "Masters" / "2013/05/11/20130511-230000/IMG_0100.CR2");
    LightroomCatalogCreatorOptions options("Pairs", LRLibraryVersion::v12, (folder.path() / "out").string());
    options._mastersPerPart = c.mastersPerPart;
    const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_FALSE(outcome.error) << errorText(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
    core::db::Database db(*outcome.catalogPath);
    const auto count = [&](const std::string& sql) { return db.fetchValue<std::int64_t>(sql).value_or(-1); };
    EXPECT_EQ(count("SELECT count(*) FROM AgLibraryFile f WHERE NOT EXISTS (SELECT 1 FROM Adobe_images i WHERE "
                    "i.rootFile = f.id_local)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM AgLibraryImportImage ii WHERE NOT EXISTS (SELECT 1 FROM Adobe_images i "
                    "WHERE i.id_local = ii.image)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM AgLibraryImportImage"), 2);
    std::set<std::string> files;
    for (const auto& row : db.fetchAll("SELECT originalFilename FROM AgLibraryFile"))
      files.insert(row.require<std::string>(0));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT fileFormat FROM Adobe_images WHERE id_global = 'V-PAIR'"),
              c.pairFormat);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT f.sidecarExtensions FROM Adobe_images i JOIN AgLibraryFile f ON "
                                         "f.id_local = i.rootFile WHERE i.id_global = 'V-PAIR'")
                  .value_or(""),
              c.rawMissing ? "" : "JPG");
    EXPECT_EQ(outcome.result->masterCount().actual, 2) << outcome.result->csvData().value_or("");
    EXPECT_EQ(outcome.result->versionCount().actual, 2);
  }
}

// The JPEG of an Aperture pair with a version of its own is an image of its own, and so no sidecar
// of its raw: a file both would show twice, or be left behind when the raw moves.
TEST(LightroomExportPairs, AJpegWithAVersionOfItsOwnIsAnImageAndNoSidecar) {
  tests::TemporaryFolder folder;
  const auto library = tests::writeRawJpegPairApertureLibrary((folder.path() / "source").string(), true);
  LightroomCatalogCreatorOptions options("Pairs", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error) << errorText(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
  core::db::Database db(*outcome.catalogPath);
  std::map<std::string, std::string> sidecars;
  for (const auto& row : db.fetchAll("SELECT i.id_global, f.originalFilename, f.sidecarExtensions FROM Adobe_images i "
                                     "JOIN AgLibraryFile f ON f.id_local = i.rootFile"))
    sidecars[row.require<std::string>(0) + " " + row.require<std::string>(1)] = row.require<std::string>(2);
  EXPECT_EQ(sidecars, (std::map<std::string, std::string>{{"V-PAIR IMG_0100.CR2", "xmp"},
                                                          {"V-PAIR-JPG IMG_0100.JPG", ""},
                                                          {"V-ALONE IMG_0101.JPG", ""}}));
  // No file row names an image's file among its sidecars.
  for (const auto& row : db.fetchAll("SELECT f.baseName, f.sidecarExtensions, g.extension FROM AgLibraryFile f JOIN "
                                     "AgLibraryFile g ON g.folder = f.folder AND g.baseName = f.baseName AND "
                                     "g.id_local <> f.id_local"))
    EXPECT_EQ(("," + row.require<std::string>(1) + ",").find("," + row.require<std::string>(2) + ","),
              std::string::npos)
        << row.require<std::string>(0);
  EXPECT_EQ(outcome.result->versionCount().actual, 3) << outcome.result->csvData().value_or("");
}

}  // namespace
}  // namespace tremoline::kit
