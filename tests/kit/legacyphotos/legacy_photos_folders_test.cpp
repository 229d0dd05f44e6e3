#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/reading_losses.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LegacyPhotosFixture;
using Kind = HasReadingLosses::Loss::Kind;
using Object = CatalogObjectProxy::Case;

// "Kyōto 京都" as the Mac stores it: the macron decomposed.
const std::string kKyoto = "Kyo\u0304to 京都";

// A library whose albums are kept in folders: "Reisen ✈" > "2019" > "Kyōto 京都", an album right in
// "Reisen ✈", one at the top, an empty folder; and the damage of a copied library: an album whose
// folder row is gone, one in a trashed folder (with a trashed sub-folder), and two folders that
// hold each other with an album inside.
class LegacyPhotosFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    LegacyPhotosFixture f(folder.path().string(), "Fotos 写真");
    library = f.libraryPath();
    const auto kyoto = f.addPhoto("M-1", "2019/04/02/20190402-101500/IMG_0101.JPG", "Kiyomizu-dera");
    f.writeMasterFile("2019/04/02/20190402-101500/IMG_0101.JPG");
    const auto beach = f.addPhoto("M-2", "2019/08/11/20190811-160000/IMG_0202.JPG");
    f.writeMasterFile("2019/08/11/20190811-160000/IMG_0202.JPG");

    f.addFolder("F-REISEN", "Reisen ✈");
    f.addFolder("F-2019", "2019", std::string("F-REISEN"));
    f.addFolder("F-LEER", "Leerer Ordner");
    f.addFolder("F-ALT", "Alt", std::string("TopLevelAlbums"), false, true);
    f.addFolder("F-ALT-SUB", "Alt drinnen", std::string("F-ALT"), false, true);
    f.addFolder("F-LOOP-A", "Schleife A", std::string("F-LOOP-B"));
    f.addFolder("F-LOOP-B", "Schleife B", std::string("F-LOOP-A"));

    f.addAlbumVersion(f.addAlbum("A-KYOTO", kKyoto, 1, 3, false, std::string("F-2019")), kyoto);
    f.addAlbumVersion(f.addAlbum("A-STRAND", "Strand", 1, 3, false, std::string("F-REISEN")), beach);
    f.addAlbumVersion(f.addAlbum("A-TOP", "Oben"), beach);
    f.addAlbumVersion(f.addAlbum("A-NOFOLDER", "Ohne Ordner", 1, 3, false, std::string("F-GONE")), beach);
    f.addAlbumVersion(f.addAlbum("A-TRASHED", "Im Papierkorb", 1, 3, false, std::string("F-ALT-SUB")), beach);
    f.addAlbumVersion(f.addAlbum("A-LOOP", "In der Schleife", 1, 3, false, std::string("F-LOOP-A")), kyoto);
    f.close();
  }

  tests::TemporaryFolder folder;
  std::string library;
};

// The names from the top down to the item's parent; empty at the top. Fails on a walk that does
// not reach the top.
std::vector<std::string> chainOf(HasOrganizationFolders& folders, std::optional<std::string> parent) {
  std::vector<std::string> names;
  for (int step = 0; parent; ++step) {
    if (step > 16) {
      ADD_FAILURE() << "the walk up from " << *parent << " does not reach the top";
      break;
    }
    const auto found = folders.folder(*parent);
    if (!found) {
      ADD_FAILURE() << "the parent " << *parent << " is no folder";
      break;
    }
    names.insert(names.begin(), found->name());
    parent = found->parentUuid();
  }
  return names;
}

std::map<std::string, std::vector<std::string>> albumChains(CatalogHelper& reader) {
  auto* albums = dynamic_cast<HasAlbums*>(&reader);
  auto* folders = dynamic_cast<HasOrganizationFolders*>(&reader);
  EXPECT_TRUE(albums && folders) << "the reader hands on its folders of albums";
  std::map<std::string, std::vector<std::string>> chains;
  if (!albums || !folders) return chains;
  for (const auto& album : albums->albums())
    if (album) chains[album->name()] = chainOf(*folders, album->parentUuid());
  return chains;
}

TEST_F(LegacyPhotosFolders, TheUsersFoldersAreHandedOnWithTheirAlbums) {
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* folders = dynamic_cast<HasOrganizationFolders*>(reader.get());
  ASSERT_TRUE(folders);

  // The built-in folders are roots and the trashed ones are gone: neither is a folder of the user.
  const auto ids = folders->folderIds();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
            (std::set<std::string>{"F-REISEN", "F-2019", "F-LEER", "F-LOOP-A", "F-LOOP-B"}));
  EXPECT_EQ(folders->isRootFolder("F-REISEN"), true);
  EXPECT_EQ(folders->isRootFolder("F-2019"), false);
  EXPECT_EQ(folders->isRootFolder("F-LEER"), true);
  EXPECT_EQ(folders->isRootFolder("TopLevelAlbums"), std::nullopt);
  ASSERT_TRUE(folders->folder("F-2019"));
  EXPECT_EQ(folders->folder("F-2019")->parentUuid(), "F-REISEN");
  EXPECT_EQ(folders->folder("F-REISEN")->name(), "Reisen ✈");

  // Every album keeps its place; one whose folder is gone or trashed arrives at the top; a loop is
  // cut once, so the album in it still has a way to the top.
  const auto chains = albumChains(*reader);
  EXPECT_EQ(chains.at(kKyoto), (std::vector<std::string>{"Reisen ✈", "2019"}));
  EXPECT_EQ(chains.at("Strand"), (std::vector<std::string>{"Reisen ✈"}));
  EXPECT_EQ(chains.at("Oben"), std::vector<std::string>{});
  EXPECT_EQ(chains.at("Ohne Ordner"), std::vector<std::string>{});
  EXPECT_EQ(chains.at("Im Papierkorb"), std::vector<std::string>{});
  const auto loop = chains.at("In der Schleife");
  EXPECT_TRUE(loop == (std::vector<std::string>{"Schleife B", "Schleife A"}) ||
              loop == (std::vector<std::string>{"Schleife A"}))
      << ::testing::PrintToString(loop);
  EXPECT_EQ(reader->isRootAlbum("A-NOFOLDER"), true);
  EXPECT_EQ(reader->isRootAlbum("A-KYOTO"), false);
  EXPECT_EQ(reader->albumIds().size(), 6u) << "no album is lost";

  // What moved is named, with the album or folder and why.
  std::set<std::tuple<Kind, Object, std::string>> found;
  std::map<std::string, std::string> messages;
  for (const auto& loss : reader->readingLosses()) {
    found.emplace(loss.kind, loss.object, loss.objectId);
    messages[loss.objectId] += loss.message;
  }
  EXPECT_TRUE(found.contains({Kind::valueLost, Object::album, "Ohne Ordner"})) << ::testing::PrintToString(messages);
  EXPECT_TRUE(found.contains({Kind::valueLost, Object::album, "Im Papierkorb"})) << ::testing::PrintToString(messages);
  EXPECT_TRUE(found.contains({Kind::valueLost, Object::folder, "Schleife A"}) ||
              found.contains({Kind::valueLost, Object::folder, "Schleife B"}))
      << ::testing::PrintToString(messages);
  EXPECT_NE(messages["Im Papierkorb"].find("trash"), std::string::npos) << messages["Im Papierkorb"];
  EXPECT_EQ(messages.count(kKyoto) + messages.count("Strand") + messages.count("Oben"), 0u)
      << ::testing::PrintToString(messages);
  EXPECT_EQ(found.size(), 3u) << ::testing::PrintToString(messages);
}

// A folder table the reader cannot read (a damaged copy without the kind column) costs no album:
// they arrive at the top and the report says why, once for the library.
TEST(LegacyPhotosFoldersUnreadable, TheAlbumsArriveAtTheTop) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Kaputt");
    library = f.libraryPath();
    const auto photo = f.addPhoto("M-1", "2019/04/02/20190402-101500/IMG_0101.JPG");
    f.addFolder("F-REISEN", "Reisen ✈");
    f.addAlbumVersion(f.addAlbum("A-KYOTO", kKyoto, 1, 3, false, std::string("F-REISEN")), photo);
    f.exec("ALTER TABLE RKFolder DROP COLUMN folderType");
    f.close();
  }
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  EXPECT_TRUE(reader->folderIds().empty());
  ASSERT_TRUE(reader->album("A-KYOTO"));
  EXPECT_EQ(reader->isRootAlbum("A-KYOTO"), true);
  std::vector<std::string> messages;
  for (const auto& loss : reader->readingLosses()) messages.push_back(loss.objectId + ": " + loss.message);
  ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
  EXPECT_EQ(messages[0].rfind("Kaputt: The folders of albums", 0), 0u) << messages[0];
}

struct Destination {
  const char* name;
  // Converts the library into `out` and returns the written catalog's reader and the run's report.
  std::function<std::pair<std::shared_ptr<CatalogHelper>, std::string>(const std::string& library, const fs::path& out)>
      convert;
};

class LegacyPhotosFoldersConverted : public LegacyPhotosFolders, public ::testing::WithParamInterface<Destination> {};

TEST_P(LegacyPhotosFoldersConverted, KeepTheirAlbumsInPlace) {
  const auto [written, report] = GetParam().convert(library, folder.path() / "out");
  ASSERT_TRUE(written);
  const auto chains = albumChains(*written);
  ASSERT_TRUE(chains.contains(kKyoto)) << ::testing::PrintToString(chains);
  EXPECT_EQ(chains.at(kKyoto), (std::vector<std::string>{"Reisen ✈", "2019"}));
  EXPECT_EQ(chains.at("Strand"), (std::vector<std::string>{"Reisen ✈"}));
  // The albums whose folder is gone arrive, at the top, and the report says why they are there.
  for (const char* moved : {"Ohne Ordner", "Im Papierkorb"}) {
    ASSERT_TRUE(chains.contains(moved)) << moved << " is lost: " << ::testing::PrintToString(chains);
    EXPECT_EQ(chains.at(moved), std::vector<std::string>{}) << moved;
    EXPECT_NE(report.find(moved), std::string::npos) << moved << " is not in the report:\n" << report;
  }
  EXPECT_EQ(chains.at("Oben"), std::vector<std::string>{});
  // A folder without albums arrives too.
  std::set<std::string> folderNames;
  if (auto* folders = dynamic_cast<HasOrganizationFolders*>(written.get()))
    for (const auto& item : folders->organizationFolders())
      if (item) folderNames.insert(item->name());
  EXPECT_TRUE(folderNames.contains("Leerer Ordner")) << ::testing::PrintToString(folderNames);
}

INSTANTIATE_TEST_SUITE_P(
    EachDestinationWithAlbumFolders, LegacyPhotosFoldersConverted,
    ::testing::Values(Destination{"lightroom",
                                  [](const std::string& library, const fs::path& out) {
                                    LightroomCatalogCreatorOptions options("Fotos", LRLibraryVersion::v12,
                                                                           out.string());
                                    const auto outcome = convertIntoLightroom(
                                        CatalogHelperFactory::getCatalogHelper(library, {}), options);
                                    EXPECT_FALSE(outcome.error);
                                    std::shared_ptr<CatalogHelper> written;
                                    if (!outcome.catalogPath || !outcome.result)
                                      return std::make_pair(written, std::string());
                                    auto reader = LightroomCatalogHelper::make(*outcome.catalogPath, {});
                                    if (reader && reader->load(CatalogLoadingHint::standard)) written = reader;
                                    return std::make_pair(written, outcome.result->csvData().value_or(""));
                                  }},
                      Destination{"captureone",
                                  [](const std::string& library, const fs::path& out) {
                                    CaptureOneCatalogCreatorOptions options("Fotos", CaptureOneLibraryVersion::v23,
                                                                            out.string());
                                    const auto outcome = convertIntoCaptureOne(
                                        CatalogHelperFactory::getCatalogHelper(library, {}), options);
                                    EXPECT_FALSE(outcome.error);
                                    std::shared_ptr<CatalogHelper> written;
                                    if (!outcome.catalogPath || !outcome.result)
                                      return std::make_pair(written, std::string());
                                    auto reader = CaptureOneCatalogHelper::make(
                                        fs::path(*outcome.catalogPath).parent_path().string(), {});
                                    if (reader && reader->load(CatalogLoadingHint::standard)) written = reader;
                                    return std::make_pair(written, outcome.result->csvData().value_or(""));
                                  }}),
    [](const ::testing::TestParamInfo<Destination>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tremoline::kit
