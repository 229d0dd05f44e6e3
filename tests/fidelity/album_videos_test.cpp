// An album's videos are compared as its photos are: by the rows that list them, whether the
// catalog names a video by itself (Lightroom's image) or by its version (a Photos asset's).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

CatalogListing listingOf(const std::string& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  return catalogListing(reader);
}

// The members of the album of the match key, as the match keys of the rows they name.
std::vector<std::string> memberKeys(const CatalogListing& listing, const std::string& album) {
  const auto* albums = listing.section("albums");
  if (!albums) return {};
  for (const auto& row : albums->rows) {
    if (row.matchKey != album) continue;
    const auto* members = row.field("members");
    const auto* list = members ? std::get_if<std::vector<std::string>>(&members->value) : nullptr;
    if (!list) return {};
    std::vector<std::string> keys;
    for (const auto& id : *list) keys.push_back(listing.matchKey(members->references, id));
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  return {};
}

// The match key of the video whose path ends so.
std::string videoKey(const CatalogListing& listing, const std::string& ending) {
  if (const auto* videos = listing.section("videos"))
    for (const auto& row : videos->rows)
      if (row.matchKey.size() >= ending.size() &&
          row.matchKey.compare(row.matchKey.size() - ending.size(), ending.size(), ending) == 0)
        return row.matchKey;
  return "(no video " + ending + ")";
}

// The Lightroom video catalog with a collection "Beach" of the Live Photo's still and one video.
std::string lightroomWithCollection(const fs::path& folder, const std::string& video) {
  const auto catalog = testing::buildLightroomVideoCatalog(folder);
  core::db::Database db(catalog);
  db.execute(
      "INSERT INTO AgLibraryCollection (name, creationId, parent, systemOnly) VALUES "
      "('Beach', 'com.adobe.ag.library.collection', NULL, 0)");
  const auto collection = db.lastInsertedRowId();
  for (const auto& image : {std::string("LP"), video})
    db.execute(
        "INSERT INTO AgLibraryCollectionImage (collection, image) SELECT ?, id_local FROM Adobe_images "
        "WHERE id_global = ?",
        {collection, image});
  return catalog;
}

TEST(AlbumVideos, TheListingNamesAnAlbumsVideosByTheirRows) {
  tests::TemporaryFolder folder;
  {
    SCOPED_TRACE("Lightroom: a video is an image of the collection");
    const auto listing = listingOf(lightroomWithCollection(folder.path() / "lightroom", "CLIP"));
    const auto members = memberKeys(listing, "album:Beach");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_NE(std::find(members.begin(), members.end(), videoKey(listing, "IMG_0002.MOV")), members.end())
        << ::testing::PrintToString(members);
  }
  {
    SCOPED_TRACE("Photos: a video is named by its version");
    const auto sample = tremoline::testing::buildPhotosSampleLibrary(
        folder.path() / "photos", tremoline::testing::currentPhotosGenerations()[2], "Sample", false);
    const auto listing = listingOf(sample.package.string());
    // The top-level "Trip" holds the clip by its version, beside its rendered edit.
    const auto* albums = listing.section("albums");
    ASSERT_TRUE(albums);
    std::vector<std::string> members;
    for (const auto& row : albums->rows) {
      const auto* field = row.field("members");
      const auto* ids = field ? std::get_if<std::vector<std::string>>(&field->value) : nullptr;
      if (ids && std::find(ids->begin(), ids->end(), sample.video + "-MV") != ids->end())
        members = memberKeys(listing, row.matchKey);
    }
    const auto clip = videoKey(listing, sample.video + ".mov");
    EXPECT_NE(std::find(members.begin(), members.end(), clip), members.end()) << ::testing::PrintToString(members);
    // Every member is a row's path, none an identifier the listing could not place.
    for (const auto& member : members) EXPECT_NE(member.find('/'), std::string::npos) << member;
  }
}

// A catalog whose album holds another video than the source's is a different catalog: the two
// videos are told apart, not both taken for a row the listing does not hold.
TEST(AlbumVideos, AnAlbumHoldingAnotherVideoIsADifference) {
  tests::TemporaryFolder folder;
  const auto source = listingOf(lightroomWithCollection(folder.path() / "source", "CLIP"));
  const auto same = listingOf(lightroomWithCollection(folder.path() / "same", "CLIP"));
  const auto other = listingOf(lightroomWithCollection(folder.path() / "other", "LP-MOV"));
  const auto albumDifferences = [&](const CatalogListing& written) {
    const auto rewrite = [](const CatalogListing& listing) {
      return testing::rewrittenMatchKeys(listing, testing::fileNameMatchKey);
    };
    std::vector<std::string> out;
    for (const auto& difference : testing::listingDifferences(rewrite(source), rewrite(written)))
      if (difference.section == "albums") out.push_back(difference.text());
    return out;
  };
  EXPECT_EQ(albumDifferences(same), std::vector<std::string>{});
  const auto differences = albumDifferences(other);
  ASSERT_EQ(differences.size(), 1u) << ::testing::PrintToString(differences);
  EXPECT_NE(differences[0].find("IMG_0002.MOV"), std::string::npos) << differences[0];
  EXPECT_NE(differences[0].find("IMG_0001.MOV"), std::string::npos) << differences[0];
}

}  // namespace
}  // namespace tremoline::kit
