/*
 * Writes four small JPEG files and a catalog that lists them, then builds a collection tree over
 * them. Parents are created before their children, because each child call takes the id its
 * parent's call returned.
 */
#include "support/kit/lightroom/lightroom_album_tree.h"

#include <cstdint>
#include <vector>

#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

std::string buildAlbumTreeLightroomCatalog(const std::filesystem::path& folder) {
  constexpr const char* kCollection = "com.adobe.ag.library.collection";
  constexpr const char* kGroup = "com.adobe.ag.library.group";
  const auto photos = folder / "Pictures";
  std::filesystem::create_directories(photos);
  const auto catalog = (folder / "Tree.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Pictures", std::string("Pictures/")), "");
  std::vector<std::int64_t> images;
  // The images go in by position, so images[0] is P1 and images[3] is P4; the index numbers below
  // rely on this.
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "P" + std::to_string(i);
    tremoline::testing::writeBytes(photos / (name + ".jpg"), *tremoline::testing::sceneImage(30, 20, i).jpegData(0.9));
    images.push_back(f.addMaster("UUID-" + name, root, name));
  }
  const auto trips = f.addCollection("Trips", kGroup);
  f.addCollectionImage(f.addCollection("Summer", kCollection, trips), images[0]);
  f.addCollectionImage(f.addCollection("Summer", kCollection, trips), images[1]);
  f.addCollectionImage(f.addCollection("summer", kCollection, trips), images[2]);
  f.addCollection("Empty set", kGroup);
  f.addCollection("Nothing", kCollection);
  const auto slashed = f.addCollection("A/B", kGroup);
  f.addCollectionImage(f.addCollection("x: y", kCollection, slashed), images[3]);
  const auto ordered = f.addCollection("Ordered", kCollection);
  const std::vector<int> order{3, 0, 2, 1};
  // Positions count from 1 while `order` holds indexes from 0: index 3 gets position 1 and index 0
  // gets position 2, so the collection reads P4, P1, P3, P2.
  for (std::size_t i = 0; i < order.size(); ++i)
    f.addCollectionImage(ordered, images[order[i]], static_cast<double>(i + 1));
  f.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
