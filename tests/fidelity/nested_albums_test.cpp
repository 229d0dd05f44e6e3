// The album tree of a source whose albums nest in albums or share names (as Luminar keeps them)
// written into the destinations that hold albums: each album reads back with its name, place and
// photos, or the run's report names it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_album_tree.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct Written {
  std::optional<CatalogCreatorResult> result;
  std::string path;
};

struct Destination {
  const char* name;
  CatalogType type;
  std::string generation;
  std::function<Written(const std::string& source, const fs::path& out)> write;
};

const std::vector<Destination>& destinations() {
  static const std::vector<Destination> all{
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [](const std::string& source, const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Photos", out.string());
         options._copyReferencedMasterFiles = true;
         auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
         const auto outcome = runConversion(CatalogHelperFactory::getCatalogHelper(source, {}), creator);
         return Written{outcome.result, creator->bundleURL().value_or("")};
       }},
      {"Lightroom", CatalogType::lightroom(), "",
       [](const std::string& source, const fs::path& out) {
         LightroomCatalogCreatorOptions options("Written", LRLibraryVersion::v12, out.string());
         options._copyReferencedMasterFiles = true;
         const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(source, {}), options);
         return Written{outcome.result, outcome.catalogPath.value_or("")};
       }},
      {"Capture One", CatalogType::captureOne(), "v23",
       [](const std::string& source, const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Written", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(source, {}), options);
         return Written{outcome.result, outcome.catalogPath ? fs::path(*outcome.catalogPath).parent_path().string()
                                                            : std::string()};
       }},
      {"Luminar AI", CatalogType::luminarAI(), "",
       [](const std::string& source, const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         const auto outcome = convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(source, {}), options);
         return Written{outcome.result, outcome.catalogPath.value_or("")};
       }},
  };
  return all;
}

// The albums a catalog reads back with, by match key, each with its count of members; the
// writers' own albums and smart albums left out.
std::multimap<std::string, std::size_t> albumsOf(const std::string& path) {
  std::multimap<std::string, std::size_t> albums;
  auto back = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!back) return albums;
  back->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(back, {"albums"});
  if (const auto* section = listing.section("albums"))
    for (const auto& row : section->rows) {
      if (row.matchKey.rfind("album:", 0) != 0 || row.matchKey.rfind("album:Tremoline/", 0) == 0) continue;
      std::size_t members = 0;
      if (const auto* field = row.field("members"))
        if (const auto* list = std::get_if<std::vector<std::string>>(&field->value)) members = list->size();
      albums.emplace(row.matchKey, members);
    }
  return albums;
}

// The albums by match key, each with its members by their match keys in the album's order, and
// the folders' match keys; the writers' own albums and smart albums left out.
struct Tree {
  std::multimap<std::string, std::vector<std::string>> albums;
  std::set<std::string> folders;
};

// The listing numbers a second namesake ("Summer#2") in the order of its rows' identifiers, which
// differ between catalogs: namesakes are told apart by their members instead.
std::string withoutNamesakeNumber(std::string key) {
  if (const auto mark = key.rfind('#'); mark != std::string::npos && mark + 1 < key.size() &&
                                        std::all_of(key.begin() + mark + 1, key.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; }))
    key.resize(mark);
  return key;
}

Tree treeOf(const std::string& path) {
  Tree tree;
  auto back = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!back) return tree;
  back->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(back, {"albums", "folders"});
  const auto keyOf = [&](const std::string& id) {
    for (const char* section : {"versions", "videoVersions", "videos", "masters"})
      if (const auto found = listing.matchKeys.find(section); found != listing.matchKeys.end())
        if (const auto key = found->second.find(id); key != found->second.end()) return key->second;
    return id;
  };
  if (const auto* section = listing.section("albums"))
    for (const auto& row : section->rows) {
      if (row.matchKey.rfind("album:", 0) != 0 || row.matchKey.rfind("album:Tremoline/", 0) == 0) continue;
      std::vector<std::string> members;
      if (const auto* field = row.field("members"))
        if (const auto* list = std::get_if<std::vector<std::string>>(&field->value))
          for (const auto& id : *list) {
            // A member by its file's name: the copies lie elsewhere than the source's files.
            auto key = keyOf(id);
            if (const auto bar = key.find('|'); bar != std::string::npos) key.resize(bar);
            members.push_back(fs::path(key).filename().string());
          }
      tree.albums.emplace(withoutNamesakeNumber(row.matchKey), std::move(members));
    }
  if (const auto* section = listing.section("folders"))
    for (const auto& row : section->rows) tree.folders.insert(row.matchKey);
  return tree;
}

// Every name the run reports under any loss of the destination's row.
std::set<std::string> namesReportedUnderAnyLoss(const CatalogCreatorResult& result,
                                                const DestinationCapabilities& row) {
  std::set<std::string> names;
  for (const auto& loss : row.losses)
    for (const auto& name : testing::namesReportedLost(result, loss)) names.insert(name);
  return names;
}

// Each destination in turn: the source `make` builds in a folder of its own, written there, and
// `check` given the source, the written catalog, the destination's row and every name the run
// reports under one of its losses.
using Check = std::function<void(const std::string& source, const std::string& written,
                                 const DestinationCapabilities& row, const std::set<std::string>& reported)>;
void forEachDestination(const fs::path& folder, const std::function<std::string(const fs::path&)>& make,
                        const Check& check) {
  for (std::size_t i = 0; i < destinations().size(); ++i) {
    const auto& d = destinations()[i];
    SCOPED_TRACE(d.name);
    const auto here = folder / std::to_string(i);
    fs::create_directories(here / "source");
    const auto source = make(here / "source");
    const auto written = d.write(source, here / "out");
    ASSERT_TRUE(written.result);
    ASSERT_FALSE(written.path.empty());
    const auto* row = DestinationCapabilities::of(d.type, d.generation);
    ASSERT_TRUE(row);
    check(source, written.path, *row, namesReportedUnderAnyLoss(*written.result, *row));
  }
}

TEST(NestedAlbums, AnAlbumInAnAlbumReadsBackInItsPlaceOrIsReported) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  // The source's albums: Trips, 日本 in it and 東京 in that.
  const std::vector<std::pair<std::string, std::string>> albums{
      {"Trips", "album:Trips"}, {"日本", "album:Trips/日本"}, {"東京", "album:Trips/日本/東京"}};
  forEachDestination(
      folder.path(), [](const fs::path& at) { return tests::nestedAlbumsLuminarCatalog(at); },
      [&](const std::string&, const std::string& written, const DestinationCapabilities&,
          const std::set<std::string>& reported) {
        const auto back = albumsOf(written);
        for (const auto& [name, key] : albums)
          EXPECT_TRUE(back.count(key) || reported.count(name))
              << key << " reads back as one of " << ::testing::PrintToString(back) << " and the report names "
              << ::testing::PrintToString(reported);
      });
}

// Albums side by side whose names are alike (one name twice, in other case, composed and
// decomposed) or hold what a path cannot: each arrives as an album of its own with its photo.
TEST(NestedAlbums, SiblingAlbumsOfLikeNamesArriveApartWithTheirPhotos) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto& names = tests::namesakeAlbumNames();
  forEachDestination(folder.path(), tests::namesakeAlbumsLuminarCatalog,
                     [&](const std::string& source, const std::string& written, const DestinationCapabilities&,
                         const std::set<std::string>& reported) {
                       const auto before = albumsOf(source);
                       ASSERT_EQ(before.size(), names.size()) << ::testing::PrintToString(before);
                       const auto back = albumsOf(written);
                       for (const auto& [key, members] : before) {
                         const auto name = key.substr(std::string("album:").size());
                         if (reported.count(name)) continue;
                         EXPECT_EQ(back.count(key), before.count(key))
                             << key << " in " << ::testing::PrintToString(back);
                         const auto [from, to] = back.equal_range(key);
                         for (auto it = from; it != to; ++it) EXPECT_EQ(it->second, members) << key;
                       }
                     });
}

// A chain of albums deeper than any photographer keeps by hand still arrives whole: every level
// in its place, the photo in the deepest, or the report names what is not.
TEST(NestedAlbums, ADeepChainOfAlbumsArrivesWholeOrIsReported) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  constexpr int kDepth = 66;
  forEachDestination(
      folder.path(), [](const fs::path& at) { return tests::deepAlbumsLuminarCatalog(at, kDepth); },
      [&](const std::string& source, const std::string& written, const DestinationCapabilities&,
          const std::set<std::string>& reported) {
        const auto before = albumsOf(source);
        ASSERT_EQ(before.size(), std::size_t(kDepth));
        const auto back = albumsOf(written);
        std::string key = "album:";
        for (int level = 1; level <= kDepth; ++level) {
          const std::string name = "Level " + std::to_string(level);
          key += (level > 1 ? "/" : "") + name;
          ASSERT_TRUE(before.count(key)) << key;
          if (reported.count(name)) continue;
          const auto found = back.find(key);
          EXPECT_TRUE(found != back.end()) << key;
          if (found != back.end()) {
            EXPECT_EQ(found->second, before.find(key)->second) << key;
          }
        }
      });
}

// A collection tree of sets and collections that share names, empty ones, names holding path
// characters and a custom order: each arrives with its name, place and photos (in their order where
// the destination keeps one), or the report names it.
TEST(NestedAlbums, ALightroomCollectionTreeArrivesWithItsNamesPlacesAndMembers) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  forEachDestination(
      folder.path(), testing::buildAlbumTreeLightroomCatalog,
      [&](const std::string& source, const std::string& written, const DestinationCapabilities& row,
          const std::set<std::string>& reported) {
        const auto before = treeOf(source);
        ASSERT_EQ(before.albums.size(), 6u) << ::testing::PrintToString(before.albums);
        const bool keepsOrder = row.keeps(DestinationFeature::albumOrder);
        const auto back = treeOf(written);
        const auto nameOf = [](const std::string& key) {
          const auto slash = key.rfind('/');
          return key.substr(slash == std::string::npos ? key.find(':') + 1 : slash + 1);
        };
        for (auto it = before.albums.begin(); it != before.albums.end(); it = before.albums.upper_bound(it->first)) {
          const auto& key = it->first;
          if (reported.count(nameOf(key))) continue;
          ASSERT_EQ(back.albums.count(key), before.albums.count(key))
              << key << " in " << ::testing::PrintToString(back.albums);
          const auto membersOf = [&](const Tree& tree) {
            std::vector<std::vector<std::string>> all;
            const auto [from, to] = tree.albums.equal_range(key);
            for (auto member = from; member != to; ++member) {
              auto list = member->second;
              if (!keepsOrder) std::sort(list.begin(), list.end());
              all.push_back(std::move(list));
            }
            std::sort(all.begin(), all.end());
            return all;
          };
          EXPECT_EQ(membersOf(back), membersOf(before)) << key;
        }
        for (const auto& key : before.folders) {
          if (!reported.count(nameOf(key)) && !reported.count(key)) {
            EXPECT_TRUE(back.folders.count(key)) << key << " in " << ::testing::PrintToString(back.folders);
          }
        }
      });
}

// The names of a catalog's albums in the order the catalog lists them side by side (its order
// numbers; an album without one after the others), only those of `names`.
std::vector<std::string> albumNamesInOrder(const std::string& path, const std::set<std::string>& names) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  auto* albums = capability<HasAlbums>(reader);
  if (!albums) return {};
  auto all = albums->albums();
  std::stable_sort(all.begin(), all.end(), [](const AlbumDefinitionPtr& a, const AlbumDefinitionPtr& b) {
    const auto x = a->orderNumber(), y = b->orderNumber();
    return x && (!y || *x < *y);
  });
  std::vector<std::string> ordered;
  for (const auto& album : all)
    if (album && names.count(album->name())) ordered.push_back(album->name());
  return ordered;
}

// Capture One keeps collections in groups and projects; an album holds photos alone. A Luminar
// album that holds albums becomes a group there, beside an album of its own photos.
TEST(NestedAlbums, CaptureOneGetsNoAlbumInsideAnAlbum) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  fs::create_directories(folder.path() / "source");
  const auto source = tests::nestedAlbumsLuminarCatalog(folder.path() / "source");
  const auto& captureOne = destinations()[2];
  ASSERT_EQ(captureOne.type, CatalogType::captureOne());
  const auto written = captureOne.write(source, folder.path() / "out");
  ASSERT_TRUE(written.result);
  fs::path database;
  for (const auto& entry : fs::recursive_directory_iterator(written.path))
    if (entry.path().extension() == ".cocatalogdb") database = entry.path();
  ASSERT_FALSE(database.empty());
  constexpr std::int64_t kAlbum = 2;
  core::db::Database db(database.string());
  std::vector<std::string> inAlbums;
  db.forEachRow("SELECT c.ZNAME, p.ZNAME FROM ZCOLLECTION c JOIN ZCOLLECTION p ON c.ZPARENT = p.Z_PK WHERE p.Z_ENT = ?",
                {kAlbum}, [&](const core::db::Row& row) {
                  inAlbums.push_back(row.value(0).toText().value_or("") + " in " + row.value(1).toText().value_or(""));
                });
  EXPECT_TRUE(inAlbums.empty()) << ::testing::PrintToString(inAlbums);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE Z_ENT = ? AND ZNAME = ?",
                                        {kAlbum, std::string("東京")}),
            std::optional<std::int64_t>(1));
}

// Albums side by side in the order the photographer put them: a destination that keeps an order of
// its albums lists them so.
TEST(NestedAlbums, AlbumsSideBySideKeepTheirOrder) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto& names = tests::namesakeAlbumNames();
  const std::set<std::string> named(names.begin(), names.end());
  for (std::size_t i = 0; i < destinations().size(); ++i) {
    const auto& d = destinations()[i];
    if (d.type == CatalogType::lightroom()) continue;  // Lightroom lists collections by name alone
    SCOPED_TRACE(d.name);
    const auto here = folder.path() / std::to_string(i);
    fs::create_directories(here / "source");
    const auto source = tests::namesakeAlbumsLuminarCatalog(here / "source");
    ASSERT_EQ(albumNamesInOrder(source, named), names);
    const auto written = d.write(source, here / "out");
    ASSERT_TRUE(written.result);
    ASSERT_FALSE(written.path.empty());
    EXPECT_EQ(albumNamesInOrder(written.path, named), names);
  }
}

}  // namespace
}  // namespace tremoline::kit
