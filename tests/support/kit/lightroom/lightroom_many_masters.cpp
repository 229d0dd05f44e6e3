/*
 * Generates masters in a loop in which the index alone decides the folder, the develop text and
 * the virtual copy, so a given count always yields the same mix. Each master has its file written
 * first, then its image row, then the rows that need the image's id.
 */
#include "support/kit/lightroom/lightroom_many_masters.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildManyMastersLightroomCatalog(const fs::path& folder, int masters) {
  const fs::path photos = folder / "Photos";
  const auto catalog = folder / "Many.lrcat";
  fs::create_directories(folder);
  tests::LightroomFixture f(catalog.string());
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const std::string subfolders[] = {"a/", "b/", "c/"};
  std::int64_t folders[3] = {};
  for (int i = 0; i < 3; ++i) {
    fs::create_directories(photos / subfolders[i]);
    folders[i] = f.addFolder(root, subfolders[i]);
  }
  const auto jpeg = tremoline::testing::datedJpeg("2021:05:04 10:00:00", std::nullopt, 16, 12);
  for (int i = 0; i < masters; ++i) {
    // Starting at 1000 keeps the names four digits long up to 9000 masters, so that they sort in
    // index order.
    const std::string name = "IMG_" + std::to_string(1000 + i);
    tremoline::testing::writeBytes(photos / subfolders[i % 3] / (name + ".jpg"), jpeg);
    tests::LightroomImageRow row;
    row.fileWidth = 16;
    row.fileHeight = 12;
    const std::string uuid = "M" + std::to_string(i);
    const auto id = f.addMaster(uuid, folders[i % 3], name, row);
    // The two conditions overlap at every sixth master. With 10 masters, 0, 2, 4, 6 and 8 get a
    // develop text and 0, 3, 6 and 9 a copy, which makes 14 image rows. Since the folder also
    // follows from `i % 3`, all the copies lie in "a/".
    if (i % 2 == 0) f.addDevelopSettings(id, std::string("s = { Exposure2012 = 0.5, }"));
    if (i % 3 == 0) {
      tests::LightroomImageRow copy = row;
      copy.uuid = uuid + "-copy";
      // The copy needs the file row of its master, and `addMaster` returned only the image id.
      copy.rootFile = *f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {id});
      copy.masterImage = id;
      copy.copyName = std::string("Copy");
      f.addImage(copy);
    }
  }
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
