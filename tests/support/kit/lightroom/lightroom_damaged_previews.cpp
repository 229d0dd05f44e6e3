#include "support/kit/lightroom/lightroom_damaged_previews.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildDamagedPreviewsLightroomCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  const auto catalog = (folder / "Damaged.lrcat").string();
  const auto small = tests::LightroomPreviewsFixture::jpeg(12, 8);
  const auto large = tests::LightroomPreviewsFixture::jpeg(24, 16);
  auto cut = tests::LightroomPreviewsFixture::jpeg(24, 16);
  cut.resize(cut.size() / 2);
  const std::vector<std::uint8_t> garbled(96, 0x5A);
  struct Photo {
    const char* uuid;
    const char* name;
    std::vector<std::vector<std::uint8_t>> streams;
  };
  const std::vector<Photo> list{{"6F1E0A3C-5B2D-4C8E-9A71-0D3E5F7A9B10", "sound", {small, large}},
                                {"7A2F1B4D-6C3E-4D9F-8B82-1E4F6A8B0C21", "garbled", {garbled, garbled}},
                                {"8B3A2C5E-7D4F-4EA0-9C93-2F5A7B9C1D32", "truncated", {cut}},
                                {"9C4B3D6F-8E5A-4FB1-8DA4-3A6B8C0D2E43", "unrendered", {}}};
  const std::string copyUuid = "AD5C4E7A-9F6B-4AC2-9EB5-4B7C9D1E3F54";
  std::vector<std::int64_t> ids;
  std::int64_t copyId = 0;
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto top = f.addFolder(root, "");
    for (const auto& photo : list) {
      std::ofstream(photos / (std::string(photo.name) + ".jpg"), std::ios::binary) << photo.name;
      const auto id = f.addMaster(photo.uuid, top, photo.name);
      f.addDevelopSettings(id, tests::LightroomFixture::developText("Sharpness = 90,\nVibrance = 40"));
      ids.push_back(id);
    }
    tests::LightroomImageRow copy;
    copy.uuid = copyUuid;
    copy.masterImage = ids.front();
    copy.copyName = "Kopie 1";
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {ids.front()}).value();
    copyId = f.addImage(copy);
    f.addDevelopSettings(copyId, tests::LightroomFixture::developText("Exposure2012 = 0.5,\nVibrance = 40"));
    f.close();
  }
  tests::LightroomPreviewsFixture previews(catalog);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].streams.empty()) continue;
    previews.addPyramidWithLevels(ids[i], list[i].uuid, "d1", {120, 240});
    previews.writePyramidFile(list[i].uuid, "d1", list[i].streams);
  }
  previews.addPyramidWithLevels(copyId, copyUuid, "d1", {120, 240});
  previews.writePyramidFile(copyUuid, "d1", {cut});
  previews.close();
  return catalog;
}

std::string buildNamesakeDamagedPreviewsLightroomCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  const auto catalog = (folder / "Namesakes.lrcat").string();
  const std::vector<std::pair<std::string, std::string>> list{
      {"1D6E5F8B-0A7C-4BD3-8FC6-5C8D0E2F4A65", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"2E7F6A9C-1B8D-4CE4-9AD7-6D9E1F3A5B76", "Kyoto"}};
  std::vector<std::int64_t> ids;
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    for (const auto& [uuid, place] : list) {
      fs::create_directories(photos / place);
      std::ofstream(photos / place / "garbled.jpg", std::ios::binary) << place;
      const auto id = f.addMaster(uuid, f.addFolder(root, place + "/"), "garbled");
      f.addDevelopSettings(id, tests::LightroomFixture::developText("Sharpness = 90"));
      ids.push_back(id);
    }
    f.close();
  }
  const std::vector<std::uint8_t> garbled(96, 0x5A);
  tests::LightroomPreviewsFixture previews(catalog);
  for (std::size_t i = 0; i < list.size(); ++i) {
    previews.addPyramidWithLevels(ids[i], list[i].first, "d1", {120, 240});
    previews.writePyramidFile(list[i].first, "d1", {garbled, garbled});
  }
  previews.close();
  return catalog;
}

std::string buildCutFullLevelLightroomCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  const auto catalog = (folder / "Cut.lrcat").string();
  const std::string uuid = "5E0D9B2A-4A1C-4B7D-8F60-9C2D4E6F8A01";
  std::int64_t id = 0;
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto top = f.addFolder(root, "");
    std::ofstream(photos / "cut.jpg", std::ios::binary) << "cut";
    tests::LightroomImageRow fields;
    fields.fileWidth = 2560;
    fields.fileHeight = 1707;
    id = f.addMaster(uuid, top, "cut", fields);
    f.addDevelopSettings(id, tests::LightroomFixture::developText("Sharpness = 25"), std::nullopt, std::nullopt,
                         std::string("d1"));
    f.close();
  }
  std::vector<std::vector<std::uint8_t>> streams;
  for (std::size_t i = 0; i < 5; ++i)
    streams.push_back(tests::LightroomPreviewsFixture::jpegWithThumbnail(12 + 6 * i, 8 + 4 * i));
  streams.back().resize(streams.back().size() * 3 / 4);
  tests::LightroomPreviewsFixture previews(catalog);
  previews.addPyramidWithLevels(id, uuid, "d1", {120, 240, 640, 1280, 2560});
  previews.writePyramidFile(uuid, "d1", streams);
  previews.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
