#include <gtest/gtest.h>

#include <string>

#include "kit/reader/catalog_listing.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// A takeout lists through the same rows as a catalog: its JSON's description, time and position reach
// the versions.
TEST(TakeoutListing, TheMetadataFilesValuesReachTheVersionRows) {
  tests::TemporaryFolder folder;
  tremoline::testing::writeTakeoutFixture(folder.path());
  auto reader = GooglePhotoCatalogHelper::make(folder.path().string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));

  const auto listing = catalogListing(reader);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  bool found = false;
  for (const auto& row : versions->rows) {
    if (listingValueText(row.field("caption")->value) != "\"At the lake\"") continue;
    found = true;
    EXPECT_EQ(listingValueText(row.field("latitude")->value), "48.1375") << row.matchKey;
    EXPECT_EQ(listingValueText(row.field("longitude")->value), "11.575") << row.matchKey;
    EXPECT_EQ(listingValueText(row.field("altitude")->value), "519") << row.matchKey;
    EXPECT_NE(listingValueText(row.field("captureDate")->value), "null") << row.matchKey;
  }
  EXPECT_TRUE(found) << listingText(listing);
}

}  // namespace
}  // namespace tremoline::kit
