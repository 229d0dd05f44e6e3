/*
 * Exercises the writing side of a Lightroom conversion from its small parts up: where the options
 * place folders, how entities draw their ids and uuids, how file rows are found again, how a new
 * catalog is prepared and how edits are graded. The prepare tests run on real temporary folders:
 * options go to make, prepare builds the catalog under a working name, and the test then reads the
 * disk and the opened database. A creator hands out a database after prepare, not before. The
 * failure tests provoke a refusal or a copy cut short, then check that what prepare made is gone
 * and what stood there before remains. One test lowers the process's file size limit for a while
 * and restores it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/model/dg_control_point.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::TemporaryFolder;

// The name "Trip" fixes the paths the tests look for: the folder Trip below the given one, and
// Trip.lrcat inside it.
LightroomCatalogCreatorOptions optionsIn(const fs::path& folder, LRLibraryVersion version = LRLibraryVersion::v12) {
  return LightroomCatalogCreatorOptions("Trip", version, folder.string());
}

// The table name is joined into the SQL as it stands, so pass fixed names. Being a set, the result
// hides an id that occurs twice in the table.
std::set<std::string> globalIds(core::db::Database& db, const std::string& table) {
  std::set<std::string> ids;
  for (const auto& row : db.fetchAll("SELECT id_global FROM " + table)) ids.insert(row.require<std::string>(0));
  return ids;
}

TEST(LightroomCreatorOptions, DerivesItsFoldersFromTheOutputFolderAndItsOverrides) {
  LightroomCatalogCreatorOptions options("Trip", LRLibraryVersion::v12, "/x");
  EXPECT_EQ(options.masterFolder(), "/x/" + options.MASTER_FOLDER_NAME);
  EXPECT_EQ(options.videoFolder(), "/x/" + options.VIDEO_FOLDER_NAME);
  // The second argument replaces the options' own folder as the base: the result lies below "/b",
  // not "/x".
  EXPECT_EQ(options.outputFolder(CatalogCreatorOutputFolderType::previewMasters(), "/b"),
            "/b/" + options.PREVIEW_FOLDER_NAME);
  EXPECT_EQ(options.outputFolder(CatalogCreatorOutputFolderType::custom("Extra"), "/b"), "/b/Extra");

  // With one shared hierarchy the videos go where the photos go, whether the folder is asked for
  // directly or below another base.
  options.separateImageAndVideoMasterHierarchies = false;
  EXPECT_EQ(options.videoFolder(), options.masterFolder());
  EXPECT_EQ(options.outputFolder(CatalogCreatorOutputFolderType::videoMasters(), "/b"),
            options.outputFolder(CatalogCreatorOutputFolderType::photoMasters(), "/b"));

  // The last three arguments override the folders of masters, videos and previews, in that order.
  LightroomCatalogCreatorOptions overridden("Trip", LRLibraryVersion::v9, "/x", std::nullopt, "/m", "/v", "/p");
  // Asked for directly, an override is the folder itself, with no name appended. outputFolder
  // below does append the name, so the two calls give different paths for the same options.
  EXPECT_EQ(overridden.masterFolder(), "/m");
  EXPECT_EQ(overridden.videoFolder(), "/v");
  // When preparing, the overrides are bases of the named folders.
  EXPECT_EQ(overridden.outputFolder(CatalogCreatorOutputFolderType::photoMasters(), "/b"),
            "/m/" + overridden.MASTER_FOLDER_NAME);
  EXPECT_EQ(overridden.outputFolder(CatalogCreatorOutputFolderType::videoMasters(), "/b"),
            "/v/" + overridden.VIDEO_FOLDER_NAME);
  EXPECT_EQ(overridden.outputFolder(CatalogCreatorOutputFolderType::previewMasters(), "/b"),
            "/p/" + overridden.PREVIEW_FOLDER_NAME);

  EXPECT_FALSE(options.isForeignSource(CatalogType::lightroom()));
  EXPECT_TRUE(options.isForeignSource(CatalogType::aperture()));
  EXPECT_EQ(options.catalogType(), CatalogType::lightroom());
  EXPECT_FALSE(options.embedMediaInLibrary());
}

TEST(AdobeLREntityGenerator, DrawsOneCounterAndKeepsEntitiesUnderCategoryAndReference) {
  // The seed is the last id already in use: 1000 makes the first entity 1001.
  AdobeLREntityGenerator generator(1000);
  const auto first = generator.makeEntity("/Volumes/Photos/", std::string("MasterFolder"));
  EXPECT_EQ(first.id_local, 1001);
  EXPECT_EQ(first.uuid.size(), 36u);
  // nextLocalId draws from the same counter as makeEntity, so it uses up 1002 though no entity
  // carries it. currentLocalId reports the last id drawn and draws none.
  EXPECT_EQ(generator.nextLocalId(), 1002);
  EXPECT_EQ(generator.currentLocalId(), 1002);
  EXPECT_EQ(AdobeLREntityGenerator::lookupKey("/Volumes/Photos/", std::string("MasterFolder")),
            "MasterFolder:/Volumes/Photos/");

  // makeEntity does not look for an entity it already has: the same category and reference give a
  // new id and uuid, and from then on the lookup returns the newer one.
  const auto again = generator.makeEntity("/Volumes/Photos/", std::string("MasterFolder"));
  EXPECT_NE(again.id_local, first.id_local);
  EXPECT_NE(again.uuid, first.uuid);
  EXPECT_EQ(generator.entity("/Volumes/Photos/", std::string("MasterFolder"))->id_local, again.id_local);

  const auto plain = generator.makeEntity("x");
  EXPECT_EQ(generator.entity("x", std::nullopt)->id_local, plain.id_local);
  // No category and an empty category are one key, so an entity made without a category is found
  // either way.
  EXPECT_EQ(generator.entity("x", std::string())->id_local, plain.id_local);
  EXPECT_FALSE(generator.entity("y", std::nullopt));
}

// The unlisted entities are the rows of every version and file: their uuids, each column's unique
// index, must grow at the index's end, and still be distinct version 4 uuids of two generators.
TEST(AdobeLREntityGenerator, UnlistedEntitiesDrawVersion4UuidsInIncreasingOrder) {
  // Both generators start from the same seed, so their local ids run alike and cannot be what
  // keeps their uuids apart.
  AdobeLREntityGenerator generator(0), other(0);
  // The 4 opening the third group is the version, and 8, 9, A or B opening the fourth is the
  // variant. Capitals matter to the order as well: in ASCII the digits come before A to F, so
  // comparing the texts compares the hexadecimal values.
  const std::regex version4("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::vector<std::string> drawn;
  std::set<std::string> distinct;
  for (int i = 0; i < 300; ++i) {
    drawn.push_back(generator.makeUnlistedEntity("row" + std::to_string(i)).uuid);
    // The reference is "row" in each round, and the uuids must differ all the same.
    distinct.insert(other.makeUnlistedEntity("row").uuid);
    ASSERT_TRUE(std::regex_match(drawn.back(), version4)) << drawn.back();
  }
  // is_sorted lets equal neighbours pass; the count of 600 below, 300 from each generator, is what
  // rules out a repeated uuid.
  EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
  for (const auto& uuid : drawn) distinct.insert(uuid);
  EXPECT_EQ(distinct.size(), 600u);
  // Counting past a byte carries into the next one.
  std::uint64_t sequence = 0xFF;
  // The sequence is taken by reference and moves on by one with each call: 0xFF is written, then
  // 0x100, and 0x101 is left for the next. The first 13 characters are twelve hexadecimal digits
  // and a dash, so 0x100 reads 00000000-0100.
  const auto before = lightroomSequencedUUIDText(sequence);
  const auto after = lightroomSequencedUUIDText(sequence);
  EXPECT_EQ(before.substr(0, 13), "00000000-00FF");
  EXPECT_EQ(after.substr(0, 13), "00000000-0100");
  EXPECT_EQ(sequence, 0x101u);
}

// A file's row is found again by its key; its path tells a second listing of the same file from a
// different file under the same key. Keys share their pool with thousands of others.
TEST(LightroomFileRows, FindsEachRowByKeyAndTellsItsPathApart) {
  LightroomFileRows rows;
  EXPECT_FALSE(rows.find("MasterFile12img.jpg", "/a/IMG.jpg"));
  // Adding the id to 100000000000 keeps the last group at twelve digits, so the uuid has its usual
  // 36 characters: id 8 ends in 100000000008.
  const auto entity = [](std::int64_t id) {
    return GenericEntity(id, "229AE75E-0048-489D-A9F0-" + std::to_string(100000000000 + id), "", std::nullopt,
                         std::nullopt);
  };
  constexpr std::int64_t count = 5000;
  // In the path, i % 10 / 9 is 1 when the last digit is 9 and 0 otherwise. Rows 8 and 9 therefore
  // both lie in folder 8, while row 10 lies in folder 10.
  for (std::int64_t i = 0; i < count; ++i)
    // Every tenth row shares its path with the row before: one file listed in two folders.
    rows.add("MasterFile" + std::to_string(i) + "img.jpg", entity(i + 1),
             "/Volumes/Photos/" + std::to_string(i - i % 10 / 9) + "/IMG.JPG");
  // A later row under a key already kept does not replace it.
  rows.add("MasterFile7img.jpg", entity(99999), "/elsewhere/img.jpg");
  // The second add under the key of row 7 is not counted. Row 7 is asked for again below and must
  // still have id 8, not 99999.
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(count));

  // The samples are the first row, the one whose key was added twice, one that shares its path
  // with the row before, the row after that, and the last.
  for (const std::int64_t i : {std::int64_t{0}, std::int64_t{7}, std::int64_t{9}, std::int64_t{10}, count - 1}) {
    const std::string key = "MasterFile" + std::to_string(i) + "img.jpg";
    const std::string path = "/Volumes/Photos/" + std::to_string(i - i % 10 / 9) + "/IMG.JPG";
    const auto found = rows.find(key, path);
    ASSERT_TRUE(found) << key;
    EXPECT_TRUE(found->samePath) << key;
    EXPECT_EQ(found->entity.id_local, i + 1) << key;
    EXPECT_EQ(found->entity.uuid, entity(i + 1).uuid) << key;
    // The entity was built without the key, yet comes back with it as its reference: the lookup
    // fills it in.
    EXPECT_EQ(found->entity.reference, key);
    // The same name in another case, or another folder, is another file.
    const auto other = rows.find(key, "/Volumes/Photos/" + std::to_string(i) + "/img.jpg");
    // The key alone decides whether a row is found; the path only sets samePath. Row 0 is asked
    // for here with its name in another case, row 9 with folder 9 where folder 8 was kept.
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->samePath) << key;
    EXPECT_EQ(other->entity.id_local, i + 1);
  }
  // Keys match whole: one that lacks its last letter finds nothing, nor does one that differs only
  // in its prefix.
  EXPECT_FALSE(rows.find("MasterFile7img.jp", "/Volumes/Photos/7/IMG.JPG"));
  EXPECT_FALSE(rows.find("PreviewFile7img.jpg", "/Volumes/Photos/7/IMG.JPG"));
}

// A kept path is its folder and its name apart: only the whole path, byte for byte, is the same
// path, however the two pieces would join; the uuid comes back as it was given.
TEST(LightroomFileRows, ComparesWholePathsAndKeepsTheUuidAsGiven) {
  struct Case {
    const char* kept;
    const char* asked;
    bool same;
  };
  // The pairs probe the cut between folder and name: a slash lost at the cut, a slash doubled, a
  // name cut short, a path without a folder, one without a name, and the empty path. "/a/b" and
  // "/a/b/" are different paths, in both directions.
  const Case cases[] = {
      {"/a/b/IMG.JPG", "/a/b/IMG.JPG", true},
      {"/a/b/IMG.JPG", "/a/bIMG.JPG", false},
      {"/a/b/IMG.JPG", "/a/b/IMG.JP", false},
      {"/a/b/IMG.JPG", "/a//b/IMG.JPG", false},
      {"/a/b/IMG.JPG", "/a/b/c/IMG.JPG", false},
      {"/a/b/IMG.JPG", "/a/b/", false},
      {"IMG.JPG", "IMG.JPG", true},
      {"IMG.JPG", "/IMG.JPG", false},
      {"/a/b/", "/a/b/", true},
      {"/a/b/", "/a/b", false},
      {"", "", true},
      {"", "/", false},
      {"/", "/", true},
      {"/a/b", "/a/b/", false},
  };
  // The lower-case, short and empty texts must come back letter for letter, so a row may neither
  // change the case of a uuid nor rely on its having 36 characters.
  const char* uuids[] = {"229AE75E-0048-489D-A9F0-123456789ABC", "229ae75e-0048-489d-a9f0-123456789abc", "short", ""};
  for (const auto& uuid : uuids) {
    // Rows start afresh for each uuid: a key already kept is not replaced, so "k1" would otherwise
    // keep the uuid of the round before.
    LightroomFileRows rows;
    std::int64_t id = 0;
    for (const auto& c : cases) {
      ++id;
      rows.add("k" + std::to_string(id), GenericEntity(id, uuid, "", std::nullopt, std::nullopt), c.kept);
    }
    // The count starts again so that the second pass builds the same keys in the same order, and
    // each case asks for the row it added.
    id = 0;
    for (const auto& c : cases) {
      ++id;
      const auto found = rows.find("k" + std::to_string(id), c.asked);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->samePath, c.same) << c.kept << " / " << c.asked;
      EXPECT_EQ(found->entity.id_local, id);
      EXPECT_EQ(found->entity.uuid, uuid);
    }
  }
}

TEST(LightroomCatalogCreator, IsMadeOnlyFromLightroomOptions) {
  // Without options there is no creator: make returns null and does not throw, so callers must
  // check the result.
  EXPECT_EQ(LightroomCatalogCreator::make(nullptr), nullptr);
  const auto options = optionsIn("/x");
  const auto creator = LightroomCatalogCreator::make(&options);
  ASSERT_NE(creator, nullptr);
  EXPECT_FALSE(creator->isPrepared());
  // Before prepare there is nothing to open, and the main database comes back empty.
  EXPECT_FALSE(creator->openDatabases().main);
  EXPECT_EQ(creator->options()->outputName(), "Trip");
  EXPECT_TRUE(creator->EXCLUDED_IMAGE_TYPES.count(ImageType::PDF));
  // The addresses are compared: the creator must hand out the shared step itself, not an equal
  // copy.
  EXPECT_EQ(&creator->fileOperationsStep(), &progressStep(LRCreatorProgressStep::fileOperations));
  EXPECT_EQ(&creator->databaseOperationsStep(), &progressStep(LRCreatorProgressStep::databaseOperations));
  // Without a generator no entity is made.
  const auto [entity, made] = creator->_entity(std::nullopt, "LibraryFolderForRootMasterFolder");
  EXPECT_FALSE(entity);
  // The flag is true even with no entity, so it does not prove that there is one: check the entity
  // before reading it.
  EXPECT_TRUE(made);

  auto copied = optionsIn("/x");
  copied._copyReferencedMasterFiles = true;
  // The two estimates differ by 1500, the 1000 and 500 passed in, which count only when the master
  // files are copied. The other 1075200 counts in both cases.
  EXPECT_EQ(LightroomCatalogCreator::estimatedOutputSize(2, 3, 1000, 500, copied), 1076700u);
  EXPECT_EQ(LightroomCatalogCreator::estimatedOutputSize(2, 3, 1000, 500, options), 1075200u);
}

// The version decides the name of the previews bundle that prepare creates beside the catalog
// file.
struct LayoutCase {
  LRLibraryVersion version;
  const char* previewsBundle;
};

class LightroomCreatorPrepareTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LightroomCreatorPrepareTest, BuildsTheDestinationWithRenewedIdentifiersAndASeededGenerator) {
  TemporaryFolder folder;
  const auto options = optionsIn(folder.path(), GetParam().version);
  auto creator = LightroomCatalogCreator::make(&options);
  creator->prepare();
  ASSERT_TRUE(creator->isPrepared());

  // Built under a working name; it becomes "Trip.lrcat" only when the export completes.
  EXPECT_EQ(creator->databaseURL(), (folder.path() / "Trip" / "Trip.lrcat.partial").string());
  EXPECT_FALSE(fs::exists(folder.path() / "Trip" / "Trip.lrcat"));
  EXPECT_EQ(creator->previewsBundleURL(), (folder.path() / "Trip" / GetParam().previewsBundle).string());
  EXPECT_TRUE(fs::is_regular_file(*creator->databaseURL()));
  EXPECT_TRUE(fs::is_directory(*creator->previewsBundleURL()));
  EXPECT_TRUE(fs::is_directory(*creator->masterFolderURL()));
  EXPECT_TRUE(fs::is_directory(*creator->videoFolderURL()));
  // The default options import no previews, so there is no preview folder. The previews bundle
  // above is a different thing and is made all the same.
  EXPECT_FALSE(creator->previewFolderURL());
  // Until the export completes, the output catalog is the working file too, not the final name.
  EXPECT_EQ(creator->outputCatalogURL(), creator->databaseURL());

  // The generator continues after the template's counter.
  ASSERT_TRUE(creator->entityGenerator());
  // Read before an entity is drawn, so that the first one made below must have the id that
  // follows.
  const auto counter = creator->entityGenerator()->currentLocalId();
  EXPECT_GE(counter, 37);
  const auto [made, isNew] = creator->_entity(std::nullopt, "LibraryFolderForRootMasterFolder");
  ASSERT_TRUE(made);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(made->id_local, counter + 1);
  EXPECT_EQ(made->reference, "LibraryFolderForRootMasterFolder");
  EXPECT_FALSE(made->category);
  // Unlike makeEntity on the generator, _entity looks first: the same reference returns the entity
  // already made, with the flag false and no id used up.
  const auto [found, foundIsNew] = creator->_entity(std::nullopt, "LibraryFolderForRootMasterFolder");
  EXPECT_FALSE(foundIsNew);
  EXPECT_EQ(found->id_local, made->id_local);

  // A second prepare changes nothing; the database opens once and stays open.
  creator->prepare();
  const auto databases = creator->openDatabases();
  ASSERT_TRUE(databases.main);
  // Opening again must return the same object, not a second connection to the file.
  EXPECT_EQ(creator->openDatabases().main, databases.main);

  const auto ids = databases.main->read([](core::db::Database& db) {
    auto variables = globalIds(db, "Adobe_variablesTable");
    for (const auto& id : globalIds(db, "AgPhotoPropertySpec")) variables.insert(id);
    return variables;
  });
  // An identifier that still holds its table's name, or is not 36 characters long, was not renewed
  // by prepare.
  for (const auto& id : ids) {
    EXPECT_EQ(id.find("ADOBEVARIABLESTABLE"), std::string::npos) << id;
    EXPECT_EQ(id.find("AGPHOTOPROPERTYSPEC"), std::string::npos) << id;
    EXPECT_EQ(id.size(), 36u) << id;
  }

  // A second conversion gets identifiers of its own.
  TemporaryFolder other;
  const auto otherOptions = optionsIn(other.path(), GetParam().version);
  auto second = LightroomCatalogCreator::make(&otherOptions);
  second->prepare();
  const auto otherIds =
      second->openDatabases().main->read([](core::db::Database& db) { return globalIds(db, "Adobe_variablesTable"); });
  for (const auto& id : otherIds) EXPECT_EQ(ids.count(id), 0u) << id;
  creator->close();
  second->close();
}

// GoogleTest accepts letters, digits and underscores in the name of a parameterized test, and the
// names must differ, so the text that name() gives for a version has to meet both rules.
INSTANTIATE_TEST_SUITE_P(Versions, LightroomCreatorPrepareTest,
                         ::testing::Values(LayoutCase{LRLibraryVersion::v12, "Trip.lrcat-data"},
                                           LayoutCase{LRLibraryVersion::v10, "Trip Previews.lrdata"},
                                           LayoutCase{LRLibraryVersion::v9, "Trip Previews.lrdata"},
                                           LayoutCase{LRLibraryVersion::v8, "Trip Previews.lrdata"}),
                         [](const auto& info) { return std::string(name(info.param.version)); });

TEST(LightroomCatalogCreatorPrepare, FolderRulesForPreviewsAndVideos) {
  TemporaryFolder folder;
  auto options = optionsIn(folder.path());
  // An existing preview folder is no error when no previews are imported.
  fs::create_directories(folder.path() / options.PREVIEW_FOLDER_NAME);
  options._ignoreVideos = true;
  auto creator = LightroomCatalogCreator::make(&options);
  creator->prepare();
  EXPECT_FALSE(creator->previewFolderURL());
  // With a hierarchy of their own and videos ignored, the videos get neither a folder on disk nor
  // a path.
  EXPECT_FALSE(creator->videoFolderURL());
  EXPECT_FALSE(fs::exists(folder.path() / options.VIDEO_FOLDER_NAME));

  TemporaryFolder shared;
  auto together = optionsIn(shared.path());
  together.separateImageAndVideoMasterHierarchies = false;
  together._ignoreVideos = true;
  together._previewImportType = PreviewImportType::Always;
  auto second = LightroomCatalogCreator::make(&together);
  second->prepare();
  // In a shared hierarchy the video folder is the master folder, which is needed for the photos,
  // so ignoring videos does not take its path away.
  EXPECT_EQ(second->videoFolderURL(), second->masterFolderURL());
  ASSERT_TRUE(second->previewFolderURL());
  EXPECT_TRUE(fs::is_directory(*second->previewFolderURL()));
}

TEST(LightroomCatalogCreatorPrepare, AFailureRemovesWhatItMadeSoThatARetryWorks) {
  TemporaryFolder folder;
  const auto options = optionsIn(folder.path());
  const fs::path masters = folder.path() / options.MASTER_FOLDER_NAME;
  // This folder is there before prepare runs. Prepare must refuse it, and in undoing its work may
  // remove what it made itself, the Trip folder, but not this one.
  fs::create_directories(masters);

  auto creator = LightroomCatalogCreator::make(&options);
  try {
    creator->prepare();
    FAIL() << "an existing masters folder must be refused";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotCreateDestination);
    // The error has to say which folder stood in the way.
    EXPECT_NE(error.localizedDescription().find("masters"), std::string::npos) << error.localizedDescription();
  }
  EXPECT_FALSE(creator->isPrepared());
  EXPECT_FALSE(creator->databaseURL());
  EXPECT_FALSE(fs::exists(folder.path() / "Trip"));
  EXPECT_TRUE(fs::is_directory(masters));  // not ours: left alone

  // remove throws on a folder that is not empty, so this line also shows that the refused run put
  // nothing into it.
  fs::remove(masters);
  auto retry = LightroomCatalogCreator::make(&options);
  EXPECT_NO_THROW(retry->prepare());
  EXPECT_TRUE(retry->isPrepared());
}

// Files this process writes stop at `bytes`, as on a full disk: a copy fails halfway.
class FileSizeLimit {
 public:
  // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write fail with an error that the code under test can handle. The signal is therefore ignored
  // before the limit drops. Only the soft limit changes, so the destructor may raise it again
  // without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // In reverse order: the limit is lifted first, so the signal is still ignored while the low
  // limit holds.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the limit and the handler when it ends, while the first object still
  // counts on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// A previews template copied only in part, into a catalog folder that was there before, is removed
// with the rest: the next run does not find a previews file in its way.
TEST(LightroomCatalogCreatorPrepare, APreviewsTemplateCopiedInPartIsRemoved) {
  TemporaryFolder folder;
  // The limit lets the catalog be built and stops the previews copy.
  std::uintmax_t catalogSize = 0;
  {
    const auto scratch = optionsIn(folder.path() / "scratch");
    auto built = LightroomCatalogCreator::make(&scratch);
    built->prepare();
    ASSERT_TRUE(built->databaseURL());
    catalogSize = fs::file_size(*built->databaseURL());
  }
  // The limit applies to each file, not to their sum. With a catalog of 3 MiB it is 7 MiB, which
  // leaves the catalog room, and the template below, 1 MiB larger than the limit, can never be
  // copied whole.
  const std::uintmax_t limitBytes = 2 * catalogSize + (1 << 20);
  const fs::path previewsTemplate = folder.path() / "templates" / "Previews.lrdata";
  fs::create_directories(previewsTemplate.parent_path());
  { std::ofstream(previewsTemplate, std::ios::binary) << std::string(limitBytes + (1 << 20), 'p'); }
  const fs::path out = folder.path() / "out";
  fs::create_directories(out / "Trip");
  // The two versions place their previews under different names, so the removal is checked for
  // both layouts.
  for (const auto version : {LRLibraryVersion::v12, LRLibraryVersion::v10}) {
    SCOPED_TRACE(static_cast<int>(version));
    auto options = optionsIn(out, version);
    options.previewsTemplateUrl = previewsTemplate.string();
    auto creator = LightroomCatalogCreator::make(&options);
    {
      // The limit covers the whole process and ends with this block, before the checks and the
      // retry.
      const FileSizeLimit limit(limitBytes);
      try {
        creator->prepare();
        // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip
        // the checks below and the second version.
        ADD_FAILURE() << "a copy cut short must fail the preparation";
      } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.localizedDescription().find("left:"), std::string::npos) << error.localizedDescription();
      }
    }
    EXPECT_FALSE(creator->isPrepared());
    // The Trip folder was there before the run, so it must remain, but empty. is_empty throws if
    // the folder is gone, so its removal would not pass either.
    EXPECT_TRUE(fs::is_empty(out / "Trip"));

    // The same options and template, with the limit lifted: the copy now fits, provided that the
    // failed run left nothing in its way.
    auto retry = LightroomCatalogCreator::make(&options);
    EXPECT_NO_THROW(retry->prepare());
    EXPECT_TRUE(retry->isPrepared());
    // The retry succeeded and left its folders. Prepare refuses a masters folder that exists, so
    // the next version needs them cleared and an empty Trip put back.
    fs::remove_all(out / "Trip");
    fs::remove_all(out / options.MASTER_FOLDER_NAME);
    fs::remove_all(out / options.VIDEO_FOLDER_NAME);
    fs::create_directories(out / "Trip");
  }
}

TEST(LightroomCatalogCreatorPrepare, AnUnusableDestinationGivesACleanError) {
  TemporaryFolder folder;
  const fs::path file = folder.path() / "plain-file";
  { std::ofstream(file) << "x"; }
  // The output folder is a file: the catalog folder cannot be made below it.
  const LightroomCatalogCreatorOptions options("Trip", LRLibraryVersion::v12, file.string());
  auto creator = LightroomCatalogCreator::make(&options);
  try {
    creator->prepare();
    FAIL() << "a destination below a file must be refused";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotInitialize);
  }
  EXPECT_FALSE(creator->isPrepared());
  // The one byte written above is still there: the refusal did not touch the file.
  EXPECT_EQ(fs::file_size(file), 1u);

  // An existing catalog file is never overwritten.
  TemporaryFolder taken;
  fs::create_directories(taken.path() / "Trip");
  { std::ofstream(taken.path() / "Trip" / "Trip.lrcat") << "mine"; }
  const auto takenOptions = optionsIn(taken.path());
  auto second = LightroomCatalogCreator::make(&takenOptions);
  try {
    second->prepare();
    FAIL() << "an existing catalog must be refused";
  } catch (const CatalogCreatorError& error) {
    // The catalog is built under a working name, yet the file in the way has the final one:
    // prepare must look for the final name too, and not find out when the export ends.
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotCreateDestination);
  }
  EXPECT_EQ(fs::file_size(taken.path() / "Trip" / "Trip.lrcat"), 4u);

  // A given template that does not exist.
  TemporaryFolder third;
  auto missing = optionsIn(third.path());
  missing.databaseTemplateUrl = (third.path() / "absent.lrcat").string();
  auto creatorWithMissing = LightroomCatalogCreator::make(&missing);
  try {
    creatorWithMissing->prepare();
    FAIL() << "a missing template must be refused";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotInitialize);
  }
  // The refusal leaves no catalog folder behind, so the same destination can be used again.
  EXPECT_FALSE(fs::exists(third.path() / "Trip"));
}

// A stack whose parts the grading reads are set by the test.
class GradedStack final : public ImageAdjustmentStack {
 public:
  // Left unset, these three describe a photo without edits. The other answers below are fixed, so
  // a difference in grade between two stacks from one source comes from these fields.
  std::optional<PhotoDevelopmentAdjustment> develop;
  std::optional<RedEyeDevelopmentAdjustment> redEye;
  bool unsupported = false;

  std::string debugDescription() const override { return "GradedStack"; }
  std::string description() const override { return "GradedStack"; }
  core::CGSize originalImageSize() const override { return {4000, 3000}; }
  bool originalImageIsRaw() const override { return true; }
  bool hasNonSupportedAdjustments() const override { return unsupported; }
  void setHasNonSupportedAdjustments(bool value) override { unsupported = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return false; }
  // The value is dropped: the getter above answers false whatever is set here.
  void setHasStandardAdjustmentsAppliedLocally(bool) override {}
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return 0; }
  std::int64_t combinedRotation() const override { return 0; }
  std::optional<CropAdjustment> cropAdjustment() const override { return std::nullopt; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return std::nullopt; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return std::nullopt; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return redEye; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return DataOrigin::unspecified; }
};

TEST(LightroomConversionQuality, GradesBySourceAndEdits) {
  using Q = AdjustmentConversionQuality;
  const auto options = optionsIn("/x");
  const auto creator = LightroomCatalogCreator::make(&options);
  GradedStack empty;
  // With no edits the source alone decides the grade, and the three sources give three different
  // ones.
  EXPECT_EQ(creator->conversionQuality(CatalogType::lightroom(), empty), Q::original);
  EXPECT_EQ(creator->conversionQuality(CatalogType::fileSystem(), empty), Q::unknown);
  EXPECT_EQ(creator->conversionQuality(CatalogType::aperture(), empty), Q::exact);

  GradedStack vignette;
  vignette.develop.emplace(CatalogType::aperture());
  vignette.develop->vignetting.emplace();
  vignette.develop->vignetting->isEnabled = true;
  vignette.develop->vignetting->amount = 0.3;
  EXPECT_EQ(creator->conversionQuality(CatalogType::aperture(), vignette), Q::approximate);
  // The vignette is still enabled, but an amount of zero changes nothing in the picture, so it
  // does not lower the grade.
  vignette.develop->vignetting->amount = 0.0;
  EXPECT_EQ(creator->conversionQuality(CatalogType::aperture(), vignette), Q::exact);

  // A red-eye spot outranks a custom curve.
  GradedStack curveAndRedEye;
  curveAndRedEye.develop.emplace(CatalogType::captureOne());
  curveAndRedEye.develop->curves.isEnabled = true;
  // The middle point lies off the straight line between the ends: 0.5 becomes 0.6, so the curve
  // does alter the tones.
  curveAndRedEye.develop->curves.rgbCurve =
      Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0.5, 0.6),
            std::make_shared<DGControlPoint>(1, 1)};
  EXPECT_EQ(creator->conversionQuality(CatalogType::captureOne(), curveAndRedEye), Q::approximate);
  curveAndRedEye.redEye.emplace(CatalogType::captureOne());
  curveAndRedEye.redEye->isEnabled = true;
  curveAndRedEye.redEye->spotCount = 1;
  // The curve is still set and would alone give approximate; the heavier loss decides the grade of
  // the whole stack.
  EXPECT_EQ(creator->conversionQuality(CatalogType::captureOne(), curveAndRedEye), Q::withLosses);

  GradedStack sharpened;
  sharpened.develop.emplace(CatalogType::aperture());
  sharpened.develop->details.isEnabled = true;
  sharpened.develop->details.sharpening = 40;
  EXPECT_EQ(creator->conversionQuality(CatalogType::aperture(), sharpened), Q::withLosses);
  // The amount stays at 40. Marked as the application's default, it no longer counts as an edit
  // that gets lost.
  sharpened.develop->details.isDefaultSharpeningForApp = true;
  EXPECT_EQ(creator->conversionQuality(CatalogType::aperture(), sharpened), Q::exact);
}

}  // namespace
}  // namespace tremoline::kit
