/*
 * Builds a catalog and its files together: each uuid gets a JPEG on disk, a master row pointing at
 * it and a root keyword of its own, all three numbered alike. An empty list still gives a catalog
 * with its root folder.
 */
#include "support/kit/lightroom/lightroom_keyworded_masters.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

fs::path keywordedMasterPhoto(const fs::path& folder, int n) {
  return folder / "Photos" / ("IMG_" + std::to_string(n) + ".jpg");
}

std::string buildKeywordedMastersLightroomCatalog(const fs::path& folder, const std::vector<std::string>& uuids) {
  const fs::path photos = folder / "Photos";
  const auto catalog = folder / "Keyworded.lrcat";
  fs::create_directories(photos);
  tests::LightroomFixture f(catalog.string());
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const auto inRoot = f.addFolder(root, "");
  // Every file gets these same bytes, so the photos differ in name, uuid and keyword but not in
  // content.
  const auto jpeg = tremoline::testing::datedJpeg("2021:05:04 10:00:00", std::nullopt, 16, 12);
  int n = 0;
  for (const auto& uuid : uuids) {
    // Raised before its first use, so that numbering starts at 1 as `keywordedMasterPhoto`
    // expects.
    ++n;
    tremoline::testing::writeBytes(keywordedMasterPhoto(folder, n), jpeg);
    tests::LightroomImageRow row;
    row.fileWidth = 16;
    row.fileHeight = 12;
    const auto image = f.addMaster(uuid, inRoot, "IMG_" + std::to_string(n), row);
    f.tagImage(image, f.addKeyword("KW-" + std::to_string(n), "Keyword " + std::to_string(n), std::nullopt));
  }
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
