// Collections of a Lightroom catalog that are no albums: the Quick Collection, the saved books,
// slideshows, prints and web galleries, and the collections of its Publish Services. Their photos
// convert; that they were gathered there does not, and the run says so for each one that holds photos.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;

constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";
constexpr const char* kSmart = "com.adobe.ag.library.smart_collection";

struct Expected {
  std::string name;
  std::string count;  // "2 photos", "1 photo"
};

// A catalog of four photos on disk, gathered in an album inside a set, in the Quick Collection and
// in saved creations. The creations' kinds differ between Lightroom's modules and generations: any
// kind but the three the reader reads counts as one.
std::string buildCatalog(const tests::TemporaryFolder& folder) {
  const auto photos = folder.path() / "Pictures";
  const auto catalog = folder.file("Hochzeit.lrcat");
  LightroomFixture f(catalog);
  const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Pictures", std::string("Pictures/")), "");
  std::vector<std::int64_t> images;
  for (const auto* name : {"IMG_0001", "IMG_0002", "IMG_0003", "IMG_0004"}) {
    testing::writeBytes(photos / (std::string(name) + ".jpg"), *testing::sceneImage(30, 20).jpegData(0.9));
    images.push_back(f.addMaster(std::string("UUID-") + name, root, name));
  }
  const auto set = f.addCollection("Hochzeit", kGroup);
  f.addCollectionImage(f.addCollection("Kirche", kCollection, set), images[0]);
  f.addCollection("Fünf Sterne", kSmart, set);

  // The Quick Collection as Lightroom keeps it: a system collection of its own.
  const auto quick = f.addCollection("quick collection", kCollection, std::nullopt, 1);
  f.addCollectionImage(quick, images[1]);
  f.addCollectionImage(quick, images[2]);

  const auto book = f.addCollection("Hochzeitsbuch", "com.adobe.ag.bookmodule.book", set);
  for (const auto image : images) f.addCollectionImage(book, image);
  f.addCollectionImage(book, images[0]);  // a photo on two pages is one photo
  const auto slideshow = f.addCollection("京都のスライドショー", "com.adobe.ag.slideshow.creation");
  f.addCollectionImage(slideshow, images[3]);
  // A member whose image is gone.
  f.addCollectionImage(slideshow, 999);
  const auto print = f.addCollection("Abzu\xCC\x88ge", "com.adobe.ag.print.creation");  // NFD, as macOS stores it
  f.addCollectionImage(print, images[2]);
  f.addCollection("Leere Webgalerie", "com.adobe.ag.webgallery.creation");  // holds nothing: nothing lost

  // A Publish Services connection (its own table) with a published collection in a set, and one
  // published collection that holds nothing.
  const auto service = f.addPublishedCollection("Hard Drive", "com.adobe.ag.export.service.connection");
  const auto portfolio = f.addPublishedCollection("Mappe", "com.adobe.ag.library.group", service);
  const auto published = f.addPublishedCollection("Portfolio \xE4\xBD\x9C\xE5\x93\x81", kCollection, portfolio);
  f.addPublishedCollectionImage(published, images[0]);
  f.addPublishedCollectionImage(published, images[3]);
  f.addPublishedCollection("Leer", kCollection, service);
  f.close();
  return catalog;
}

const std::vector<Expected> kNotCarried = {
    {"quick collection", "2 photos"},
    {"Hochzeitsbuch", "4 photos"},
    {"京都のスライドショー", "1 photo"},
    {"Abzu\xCC\x88ge", "1 photo"},
    {"Portfolio \xE4\xBD\x9C\xE5\x93\x81", "2 photos"},
};

TEST(LightroomUncarriedCollections, EachCollectionThatIsNoAlbumAndHoldsPhotosIsALossOfTheReading) {
  tests::TemporaryFolder folder;
  const auto reader = tests::loadedLightroomReader(buildCatalog(folder));
  std::vector<std::string> albums;
  for (const auto& album : reader->albums()) albums.push_back(album->name());
  EXPECT_EQ(albums, std::vector<std::string>{"Kirche"});

  std::vector<HasReadingLosses::Loss> losses;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::album) losses.push_back(loss);
  ASSERT_EQ(losses.size(), kNotCarried.size());
  for (const auto& expected : kNotCarried) {
    const auto found = std::find_if(losses.begin(), losses.end(),
                                    [&](const HasReadingLosses::Loss& loss) { return loss.objectId == expected.name; });
    ASSERT_NE(found, losses.end()) << expected.name;
    EXPECT_EQ(found->kind, HasReadingLosses::Loss::Kind::leftOut) << expected.name;
    EXPECT_NE(found->message.find(expected.count), std::string::npos) << found->message;
  }
  // A second load reads the catalog again, not its losses twice.
  reader->unLoad();
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->readingLosses().size(), kNotCarried.size());
}

TEST(LightroomUncarriedCollections, AConversionNamesEachOneItDidNotCarry) {
  tests::TemporaryFolder folder;
  const auto catalog = buildCatalog(folder);
  FoldersCatalogCreatorOptions options("Baum", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(LightroomCatalogHelper::make(catalog, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->masterCount().actual, 4);
  const auto log = outcome.result->csvData().value_or("");
  for (const auto& expected : kNotCarried) {
    EXPECT_NE(log.find("\t" + expected.name + "\t"), std::string::npos) << expected.name << "\n" << log;
  }
  EXPECT_EQ(log.find("Leere Webgalerie"), std::string::npos) << log;
  EXPECT_EQ(log.find("\tLeer\t"), std::string::npos) << log;
}

// The labels Lightroom Classic gives collections and sets reach no destination: each labelled one
// is named with its label, whichever kind of collection and label it is; an empty label says nothing.
TEST(LightroomUncarriedCollections, ACollectionsLabelIsNamedAsLost) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Bilder";
  const auto catalog = folder.file("Farben.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Bilder", std::string("Bilder/")), "");
    testing::writeBytes(photos / "IMG_0001.jpg", *testing::sceneImage(30, 20).jpegData(0.9));
    const auto image = f.addMaster("UUID-IMG_0001", root, "IMG_0001");
    const auto set = f.addCollection("Hochzeit", kGroup);
    f.addCollectionLabel(set, "Red");
    const auto church = f.addCollection("Kirche", kCollection, set);
    f.addCollectionImage(church, image);
    f.addCollectionLabel(church, "Green");
    f.addCollectionLabel(f.addCollection("Fünf Sterne", kSmart, set), "Purple");
    f.addCollectionLabel(f.addCollection("Ohne Farbe", kCollection), "");
    f.addCollectionLabel(f.addCollection("Anderes", kCollection), "Red", "Other");
    f.close();
  }
  const std::vector<std::string> expected{"Hochzeit: label \"Red\"", "Kirche: label \"Green\"",
                                          "Fünf Sterne: label \"Purple\"", "Anderes: label \"Red\""};
  std::vector<std::string> named;
  for (const auto& loss : tests::loadedLightroomReader(catalog)->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::album && loss.kind == HasReadingLosses::Loss::Kind::valueLost)
      named.push_back(loss.objectId);
  EXPECT_EQ(named, expected);

  FoldersCatalogCreatorOptions options("Baum", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(LightroomCatalogHelper::make(catalog, {}), options);
  ASSERT_TRUE(outcome.result);
  const auto log = outcome.result->csvData().value_or("");
  for (const auto& name : expected) EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
}

}  // namespace
}  // namespace tremoline::kit
