#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A folder tree lists through the same rows as a catalog: its sidecars' values reach the versions.
TEST(FolderListing, SidecarValuesReachTheVersionRowsAndSectionsStandAlone) {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto root = folder.path() / "Photos";
  tremoline::testing::buildSampleFolderTree(root);
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  reader->load(CatalogLoadingHint::standard);

  const auto listing = catalogListing(reader);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  const ListingRow* b = nullptr;
  for (const auto& row : versions->rows)
    if (row.matchKey == (root / "2021/b.jpg").string() + "|master") b = &row;
  ASSERT_TRUE(b) << listingText(listing);
  EXPECT_EQ(listingValueText(b->field("rating")->value), "4");
  EXPECT_NE(listingValueText(b->field("title")->value), "null");
  EXPECT_NE(listingValueText(b->field("keywords")->value), "[]");
  EXPECT_EQ(listingValueText(b->field("orientation")->value), "6");

  // The masters' rows carry the file's size as a number and the path it was found at.
  const auto* masters = listing.section("masters");
  ASSERT_TRUE(masters);
  for (const auto& row : masters->rows) {
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(row.field("size")->value)) << row.matchKey;
    EXPECT_EQ(row.field("resolvedPath")->value, row.field("path")->value) << row.matchKey;
  }

  // The tree's keywords are met while its files are read: asked for alone, they are still listed.
  ASSERT_TRUE(listing.section("keywords"));
  EXPECT_FALSE(listing.section("keywords")->rows.empty());
  for (const auto& name : {"versions", "keywords", "albums"}) {
    auto fresh = FinderCatalogHelper::make(root.string(), {});
    fresh->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    fresh->load(CatalogLoadingHint::standard);
    const auto alone = catalogListing(fresh, {name});
    ASSERT_EQ(alone.sections.size(), 1u) << name;
    // A new reader of a tree makes up new identifiers: rows compare through their match keys.
    CatalogListing one;
    one.sections.push_back(*listing.section(name));
    one.matchKeys = listing.matchKeys;
    std::vector<std::string> differences;
    for (const auto& difference : testing::listingDifferences(one, alone)) differences.push_back(difference.text());
    EXPECT_EQ(differences, std::vector<std::string>{}) << name;
  }
}

}  // namespace
}  // namespace tremoline::kit
