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

#include "kit/reader/catalog_sidecar.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"

namespace fx = tremoline::testing::iview;
namespace fs = std::filesystem;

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
    // A fixed identity, so the listings name the same ids on every run.
    tremoline::kit::CatalogSidecar sidecar{
        wide ? "5E1F0D3A-7C44-4B7E-9A61-0C2D9B4E8F10" : "0B7A3C55-21D9-4E0F-8C3B-6A9E12F4D077",
        std::chrono::system_clock::time_point(std::chrono::seconds(1600000000)),
        tremoline::kit::CatalogSidecar::kAuthor};
    const auto json = sidecar.encodeJSON();
    fx::write(target.string() + ".catalog.uuid", fx::Bytes(json.begin(), json.end()));
    if (argc >= 5) fx::writeMediaFiles(argv[4]);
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
