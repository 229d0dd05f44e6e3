// Writes iView fixture catalogs:
//   make_iview_fixture catalog PATH 025i|030i [MASTERS]   the standard catalog; with MASTERS, its
//                                                         media files below that folder as small real files
//   make_iview_fixture damaged FOLDER                      every damaged variant of both layouts
//   make_iview_fixture seeds FOLDER                        small fuzz seeds
//   make_iview_fixture large PATH COUNT                    a "030i" catalog of COUNT records

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"

namespace fx = tremoline::testing::iview;
namespace fs = std::filesystem;

namespace {

void writeMasters(const fs::path& root) {
  const auto jpeg = tremoline::testing::datedJpeg("2004:07:01 10:00:00", 1, 16, 12);
  const auto other = tremoline::testing::datedJpeg("2004:07:05 09:00:00", 6, 12, 16);
  const fs::path trips = root / "Macintosh HD/Users/anna/Pictures/Trips/2004";
  fx::write(trips / "IMG_0001.JPG", jpeg);
  fx::write(trips / "IMG_0002.CR2", fx::Bytes(64, 0x2A));
  fx::write(trips / "clip.MOV", fx::Bytes{0, 0, 0, 0x14, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '});
  fx::write(trips / "IMG_0006.jpg", other);
  const fs::path cafe = root / "Macintosh HD/Users/anna/Pictures/Cafe\u0301";
  fx::write(cafe / "写真.tif", jpeg);
  fx::write(cafe / "notes.txt", fx::Bytes{'h', 'i', '\n'});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_iview_fixture catalog|damaged|seeds|large ...\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path target = argv[2];
  if (mode == "catalog" && argc >= 4) {
    const bool wide = std::strcmp(argv[3], "030i") == 0;
    const auto jpeg = tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 8, 6);
    fx::write(target, fx::build(fx::standardCatalog(wide, jpeg)));
    if (argc >= 5) writeMasters(argv[4]);
    return 0;
  }
  if (mode == "damaged") {
    for (const bool wide : {false, true})
      for (const auto& damaged : fx::damagedCatalogs(wide))
        fx::write(target / ((wide ? "030i-" : "025i-") + damaged.name + ".ivc"), damaged.bytes);
    return 0;
  }
  if (mode == "seeds") {
    for (const bool wide : {false, true}) {
      const std::string prefix = wide ? "030i-" : "025i-";
      fx::write(target / (prefix + "standard"), fx::build(fx::standardCatalog(wide, fx::fakeJpeg())));
      for (const auto& damaged : fx::damagedCatalogs(wide))
        if (damaged.name == "folder-cycle" || damaged.name == "exif-length-4" || damaged.name == "no-fldr")
          fx::write(target / (prefix + damaged.name), damaged.bytes);
    }
    return 0;
  }
  if (mode == "large" && argc >= 4) {
    fx::write(target, fx::build(fx::largeCatalog(std::stoi(argv[3]))));
    return 0;
  }
  std::fprintf(stderr, "make_iview_fixture: unknown mode %s\n", mode.c_str());
  return 2;
}
