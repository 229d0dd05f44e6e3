// Writes the golden Luminar fixture catalog at the path given, for the command-line tests.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "kit/luminar/luminar_cached_previews.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_golden_catalog.h"
#include "support/kit/luminar/luminar_preview_fixture.h"

namespace {

// A minimal JPEG stream of a known length: SOI, an APP0 segment of `payload` bytes, EOI.
std::vector<std::uint8_t> stream(std::uint8_t payload) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, static_cast<std::uint8_t>(payload + 2)};
  bytes.insert(bytes.end(), payload, 0xD9);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

// Luminar 4's preview cache beside the golden catalog: the edited café under its state (gallery and
// single sizes), the tram and the raw under their image keys, and a map entry climbing out of the
// cache that must not be followed.
void writePreviewCache(const std::string& applicationSupport) {
  using tremoline::kit::luminarImageKey;
  using tremoline::tests::LuminarPreviewSpec;
  const auto folderOf = [](const std::string& key) { return "/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/"; };
  const auto cafe = luminarImageKey("IMG-CAFE");
  const auto tram = luminarImageKey("IMG-TRAM");
  const auto raw = luminarImageKey("IMG-RAW");
  std::vector<LuminarPreviewSpec> previews;
  previews.push_back({cafe + "_Processed_kMPDAMPreviewSizeKeyGallery_STATE-CAFE-EDIT", folderOf(cafe) + "cafe-gallery",
                      "MPProcessedResult", "kMPDAMPreviewSizeKeyGallery", "STATE-CAFE-EDIT", stream(20)});
  previews.push_back({cafe + "_Processed_kMPDAMPreviewSizeKeySingle_STATE-CAFE-EDIT", folderOf(cafe) + "cafe-single",
                      "MPProcessedResult", "kMPDAMPreviewSizeKeySingle", "STATE-CAFE-EDIT", stream(40)});
  previews.push_back({tram + "_Original", folderOf(tram) + "tram-original", "MPOriginalResult",
                      "kMPDAMPreviewSizeKeySingle", std::nullopt, stream(30)});
  previews.push_back({raw + "_Original", "/../../outside", "MPOriginalResult", "kMPDAMPreviewSizeKeySingle",
                      std::nullopt, stream(10), false});
  tremoline::tests::writeLuminarPreviewCache(applicationSupport, "com.skylum.luminar4", previews);
}

}  // namespace

int main(int argc, char** argv) {
  // "--old" writes a catalog of a schema older than the reader reads; "--previews FOLDER" writes the
  // golden catalog and Luminar 4's preview cache in FOLDER, an Application Support folder.
  const bool old = argc == 3 && std::string(argv[1]) == "--old";
  const bool previews = argc == 4 && std::string(argv[1]) == "--previews";
  if (argc != 2 && !old && !previews) {
    std::cerr << "usage: make_luminar_fixture [--old | --previews FOLDER] CATALOG.luminar|.luminarai|.luminarneo\n";
    return 2;
  }
  const char* path = argv[argc - 1];
  try {
    if (previews) {
      tremoline::tests::writeGoldenLuminarCatalog(path);
      writePreviewCache(argv[2]);
    } else if (old) {
      std::filesystem::remove(path);
      tremoline::tests::LuminarFixture(path, 118).close();
    } else {
      tremoline::tests::writeGoldenLuminarCatalog(path);
    }
  } catch (const std::exception& error) {
    std::cerr << "make_luminar_fixture: " << path << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
