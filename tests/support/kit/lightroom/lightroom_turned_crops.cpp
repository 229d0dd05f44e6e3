#include "support/kit/lightroom/lightroom_turned_crops.h"

#include <cstdint>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildTurnedCropsLightroomCatalog(const fs::path& folder) {
  const fs::path pictures = folder / "Pictures";
  fs::create_directories(folder);
  const std::string catalog = (folder / "Turned.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("/Users/anna/Pictures/", "Pictures", std::string("Pictures/"));
  const auto album = f.addFolder(root, "Portraits/");
  const struct {
    std::uint16_t exif;
    const char* lightroom;
  } orientations[] = {{1, "AB"}, {6, "BC"}, {8, "DA"}};
  for (const auto& o : orientations) {
    for (const bool straightened : {false, true}) {
      const std::string name = "IMG_" + std::to_string(o.exif) + (straightened ? "4" : "0");
      tremoline::testing::writeBytes(pictures / "Portraits" / (name + ".JPG"),
                                     tremoline::testing::datedJpeg("2024:05:01 10:00:00", o.exif, 40, 30));
      tests::LightroomImageRow row;
      row.uuid = "TURNED-" + name;
      row.rootFile = f.addFile(album, name, "JPG");
      row.orientation = std::string(o.lightroom);
      row.fileWidth = 40;
      row.fileHeight = 30;
      row.captureTime = std::string("2024-05-01T10:00:00+02:00");
      const auto image = f.addImage(row);
      // Off centre, so a crop placed on the wrong side of the file shows; the cropped size is the
      // file's, as Lightroom records it.
      const std::string edges = straightened ? "CropLeft = 0.3,\nCropTop = 0.2,\nCropRight = 0.7,\nCropBottom = 0.8,\n"
                                               "CropAngle = 4"
                                             : "CropLeft = 0.1,\nCropTop = 0.2,\nCropRight = 0.6,\nCropBottom = 0.9";
      f.addDevelopSettings(image,
                           tests::LightroomFixture::developText("HasCrop = true,\nExposure2012 = 0.35,\n" + edges),
                           straightened ? 14 : 20, straightened ? 16 : 21);
    }
  }
  f.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
