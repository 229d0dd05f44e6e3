// Change detection of Luminar catalogs: the fingerprint's counters and the change questions.

#include <gtest/gtest.h>

#include "core/db/database.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "platform/crypto/digest.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

using namespace tremoline::kit;
using Date = CatalogHelperChangeComparable::Date;

Date at(std::int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

struct SyncCatalog {
  TemporaryFolder folder;
  std::string path = folder.file("Sync.luminar");
  std::int64_t pathId = 0;
  std::int64_t image = 0;
  SyncCatalog() {
    LuminarFixture fixture(path);
    pathId = fixture.addPath(fixture.addVolume("VOL", "/Volumes/Photos"), "x");
    // Link rows ahead of the states: the two tables' identifiers part ways.
    for (int i = 0; i < 5; ++i) {
      fixture.db().execute("INSERT INTO image_history_state_proxy (_image_id_int_64, _state_id_int_64) VALUES (0, 0)");
    }
    LuminarImageRow recipe;
    recipe.guid = "IMG-1";
    recipe.fileName = "a.jpg";
    recipe.pathId = pathId;
    recipe.importDate = 1600000000;
    recipe.userAttributes->_id_int_64 = 40;
    recipe.userAttributes->edit_date_int_64 = 1700000000;
    image = fixture.addImage(recipe);
    fixture.db().execute("UPDATE image_user_attributes SET _id_int_64 = 40");
    fixture.addState(image, "STATE-1", false, true);
    fixture.addAlbum("Trip", 1);
  }
  std::shared_ptr<LuminarCatalogHelper> open() {
    auto reader = LuminarCatalogHelper::make(path, {});
    reader->loadForChangeDetection();
    return reader;
  }
};

TEST(LuminarChangeDetection, CountersCompareLikeWithLike) {
  SyncCatalog catalog;
  const auto before = catalog.open()->fingerPrint();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->counter("maxModificationDate"), 1700000000);
  EXPECT_EQ(before->counter("maxStateId"), 1);  // the states' own identifier, not the link's
  EXPECT_EQ(before->counter("imageCount"), 1);
  EXPECT_EQ(before->albumsHash, platform::Digest::hexOf(platform::DigestAlgorithm::md5, "1Trip:"));

  // No change: nothing to synchronise, no newer state.
  auto reader = catalog.open();
  EXPECT_FALSE(reader->needsSync(at(1800000000), before).needsSync);
  EXPECT_FALSE(reader->mastersWithModifiedVersions(at(1800000000), before));
  EXPECT_EQ(reader->deletedMasters(at(1800000000), before), ChangedEntities::exact({}));

  // A new edit state of the image is found by the state counter.
  {
    core::db::Database writer(catalog.path);
    writer.execute("INSERT INTO img_history_states (_id_int_64, guid_wide_ch) VALUES (2, 'STATE-2')");
    writer.execute(
        "INSERT INTO image_history_state_proxy (_image_id_int_64, _state_id_int_64, current) VALUES (?, 2, 1)",
        {catalog.image});
  }
  reader = catalog.open();
  EXPECT_TRUE(reader->needsSync(at(1800000000), before).needsSync);
  EXPECT_EQ(reader->mastersWithModifiedVersions(at(1800000000), before), (std::set<std::string>{"IMG-1"}));
  // An import at the very second of "since" is no addition; a second later it is.
  EXPECT_EQ(reader->addedMasters(at(1600000000), before), std::set<std::string>{});
  EXPECT_EQ(reader->addedMasters(at(1599999999), before), (std::set<std::string>{"IMG-1"}));
}

TEST(LuminarChangeDetection, AFailedQueryIsNoAnswer) {
  SyncCatalog catalog;
  const auto before = catalog.open()->fingerPrint();
  ASSERT_TRUE(before);
  {
    core::db::Database writer(catalog.path);
    writer.execute("DROP TABLE filters");
  }
  const auto reader = catalog.open();
  try {
    reader->addedAlbums(at(0), before);
    FAIL() << "a failed query gave an answer";
  } catch (const CatalogHelperChangeError& error) {
    EXPECT_EQ(error.errorCase(), CatalogHelperChangeError::Case::failedToAccessHistory);
  }
  EXPECT_THROW(reader->addedAlbums(at(0), nullptr), CatalogHelperChangeError);
}

}  // namespace
}  // namespace tremoline::tests
