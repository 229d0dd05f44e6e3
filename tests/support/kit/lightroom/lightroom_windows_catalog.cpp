/*
 * Builds a catalog with three roots (a Windows drive, a network share and a Mac disk) and writes
 * real files for the first one only. The separator goes into the database paths of the two Windows
 * roots, while the files on disk are reached through filesystem paths.
 */
#include "support/kit/lightroom/lightroom_windows_catalog.h"

#include <fstream>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::tests {

namespace fs = std::filesystem;

std::string buildWindowsLightroomCatalog(const fs::path& folder, const std::string& name,
                                         const std::string& separator) {
  const auto pictures = folder / "Pictures";
  const std::string tokyo = "\u6771\u4eac";
  // One file stands for all four: when top.jpg exists, a second catalog in the same folder reuses
  // what the first call wrote.
  if (!fs::exists(pictures / "top.jpg")) {
    const auto jpeg = tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 12);
    tremoline::testing::writeBytes(pictures / "top.jpg", jpeg);
    tremoline::testing::writeBytes(pictures / "2024" / "IMG_2.jpg", jpeg);
    tremoline::testing::writeBytes(pictures / "2024" / tokyo / "IMG_1.jpg", jpeg);
    // An ofstream creates no directories, so this follows the write of IMG_2.jpg into the same
    // folder.
    std::ofstream(pictures / "2024" / "clip.mov") << "0123456789";
  }
  const auto path = (folder / (name + ".lrcat")).string();
  LightroomFixture f(path);
  const auto& s = separator;
  const auto windows =
      f.addRootFolder("C:" + s + "Users" + s + "ines" + s + "Pictures" + s, "Pictures", std::string("Pictures") + s);
  const auto top = f.addFolder(windows, "");
  const auto year = f.addFolder(windows, "2024" + s);
  const auto city = f.addFolder(windows, "2024" + s + tokyo + s);
  f.addMaster("TOP", top, "top");
  f.addMaster("Y2", year, "IMG_2");
  f.addMaster("J1", city, "IMG_1");
  LightroomImageRow video;
  video.uuid = "VID";
  video.rootFile = f.addFile(year, "clip", "mov");
  video.fileFormat = "VIDEO";
  video.fileWidth = 1920;
  video.fileHeight = 1080;
  f.addVideoInfo(f.addImage(video), 4.5);
  // The doubled separator starts a share's path: "\\nas\photos\" with backslashes, "//nas/photos/"
  // with slashes.
  const auto share = f.addRootFolder(s + s + "nas" + s + "photos" + s, "photos");
  f.addMaster("T3", f.addFolder(share, "2019" + s + "Trip" + s), "old");
  const auto mac = f.addRootFolder("/Volumes/Photos/", "Photos");
  f.addMaster("M4", f.addFolder(mac, "2019/June/"), "mac");
  f.close();
  return path;
}

}  // namespace tremoline::tests
