#include "support/kit/app/app_fixtures.h"

#include <cstdio>
#include <fstream>

#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::tests {

namespace fs = std::filesystem;

fs::path smallLightroomCatalog(const fs::path& folder, int count, const std::string& root, const std::string& develop) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  const bool local = root.empty();
  const std::string rootPath = local ? (folder / "Photos").string() + "/" : root;
  LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto rootId = fixture.addRootFolder(rootPath, "Photos");
  const auto year = fixture.addFolder(rootId, "2019/");
  const auto jpeg = testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  for (int i = 0; i < count; ++i) {
    const std::string base = "IMG_" + std::to_string(1000 + i);
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    const auto image = fixture.addMaster(uuid, year, base);
    if (!develop.empty()) fixture.addDevelopSettings(image, LightroomFixture::developText(develop));
    if (local) {
      const auto file = folder / "Photos" / "2019" / (base + ".jpg");
      fs::create_directories(file.parent_path());
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
  }
  fixture.db().execute("COMMIT");
  fixture.close();
  return catalog;
}

fs::path stackedLightroomCatalog(const fs::path& folder) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  fs::create_directories(folder / "Photos" / "2019");
  LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder((folder / "Photos").string() + "/", "Photos");
  const auto year = fixture.addFolder(root, "2019/");
  const auto jpeg = testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  const auto import = fixture.addImport(std::string("Card"), "2019-06-23T10:00:00");
  const auto folderStack = fixture.addFolderStack("STACK-FOLDER", true, "");
  const auto album = fixture.addCollection("Trip", "com.adobe.ag.library.collection");
  const auto albumStack = fixture.addCollectionStack("STACK-ALBUM", album, false);
  for (int i = 0; i < 3; ++i) {
    const std::string base = "IMG_" + std::to_string(2000 + i);
    const auto image = fixture.addMaster("00000000-0000-4000-8000-00000000000" + std::to_string(i), year, base);
    std::ofstream out(folder / "Photos" / "2019" / (base + ".jpg"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    fixture.addImportImage(image, import);
    fixture.addFolderStackImage(folderStack, image, std::to_string(i + 1));
    fixture.addCollectionImage(album, image);
    if (i < 2) fixture.addCollectionStackImage(albumStack, album, image, std::to_string(i + 1));
  }
  fixture.db().execute("COMMIT");
  fixture.close();
  return catalog;
}

fs::path namedLightroomCatalog(const fs::path& folder, const std::vector<std::string>& names,
                               const std::vector<std::string>& smartAlbums) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  fs::create_directories(folder / "Photos" / "2019");
  LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder((folder / "Photos").string() + "/", "Photos");
  const auto year = fixture.addFolder(root, "2019/");
  const auto jpeg = testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  for (std::size_t i = 0; i < names.size(); ++i) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012zu", i);
    LightroomImageRow row;
    row.pick = 1;
    fixture.addMaster(uuid, year, names[i], row);
    std::ofstream out(folder / "Photos" / "2019" / (names[i] + ".jpg"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  for (std::size_t i = 0; i < smartAlbums.size(); ++i) {
    const auto album = fixture.addCollection(smartAlbums[i], "com.adobe.ag.library.smart_collection");
    fixture.addSmartCollectionContent(album, "s = { { criteria = \"rating\", operation = \">=\", value = 5 } }");
  }
  fixture.db().execute("COMMIT");
  fixture.close();
  return catalog;
}

}  // namespace tremoline::tests
