#include "support/kit/lightroom/lightroom_copy_times.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildCopyTimesLightroomCatalog(const fs::path& folder) {
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
  const std::string cafe = "Cafe\xCC\x81";
  for (const char* name : {"IMG_2001.JPG", "IMG_2002.JPG"})
    tremoline::testing::writeBytes(folder / "Fotos" / tokyo / name,
                                   tremoline::testing::datedJpeg("2023:05:04 09:30:00", std::nullopt));
  tremoline::testing::writeBytes(folder / "Trips" / "Lisboa" / (cafe + ".jpg"),
                                 tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt));

  const fs::path catalog = folder / "Copy Times.lrcat";
  tests::LightroomFixture f(catalog.string());
  const auto windows = f.addRootFolder("D:/Fotos/", "Fotos", std::string("Fotos/"));
  const auto mac = f.addRootFolder("/Volumes/Archive/Trips/", "Trips", std::string("Trips/"));
  const auto inTokyo = f.addFolder(windows, tokyo + "/");
  const auto lisboa = f.addFolder(mac, "Lisboa/");

  const auto copyOf = [&](const tests::LightroomImageRow& master, std::int64_t masterId, const std::string& uuid,
                          const std::string& name, std::optional<std::string> time) {
    auto copy = master;
    copy.uuid = uuid;
    copy.masterImage = masterId;
    copy.copyName = name;
    copy.captureTime = std::move(time);
    f.addImage(copy);
  };
  tests::LightroomImageRow evening;
  evening.uuid = "Z-TOKYO";
  evening.rootFile = f.addFile(inTokyo, "IMG_2001", "JPG");
  evening.captureTime = std::string("2023-05-04T09:30:00+09:00");
  const auto zTokyo = f.addImage(evening);
  copyOf(evening, zTokyo, "Z-TOKYO-EVE", "Evening", std::string("2023-05-04T18:45:10+09:00"));
  copyOf(evening, zTokyo, "Z-TOKYO-UNDATED", "Undated", std::nullopt);

  tests::LightroomImageRow single;
  single.uuid = "B-SINGLE";
  single.rootFile = f.addFile(inTokyo, "IMG_2002", "JPG");
  single.captureTime = std::string("2023-05-04T10:00:00+09:00");
  f.addImage(single);

  tests::LightroomImageRow harbour;
  harbour.uuid = "M-CAFE";
  harbour.rootFile = f.addFile(lisboa, cafe, "jpg");
  const auto mCafe = f.addImage(harbour);
  copyOf(harbour, mCafe, "M-CAFE-EARLY", "Earlier", std::string("2019-06-22T08:00:00"));
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
