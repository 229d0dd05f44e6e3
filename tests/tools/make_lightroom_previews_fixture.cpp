// Writes a small Lightroom catalog with its previews folder at the path given, for the command-line
// tests of the preview listing.

#include <exception>
#include <filesystem>
#include <iostream>

#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"

namespace {

// A minimal JPEG stream of a known length: SOI, an APP0 segment of `payload` bytes, EOI.
std::vector<std::uint8_t> stream(std::uint8_t payload) {
  // The segment length counts its own two bytes: a payload of 10 writes 12, and the whole stream
  // is 18 bytes. Payloads above 253 would wrap the length byte.
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, static_cast<std::uint8_t>(payload + 2)};
  bytes.insert(bytes.end(), payload, 0xD9);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

// Builds the catalog first, then its previews, which refer to the masters by the ids kept in m1
// and m2. The inner block destroys the catalog object before the previews fixture is made for the
// same path.
void write(const std::string& catalogPath) {
  namespace fs = std::filesystem;
  std::int64_t m1 = 0, m2 = 0;
  {
    tremoline::tests::LightroomFixture catalog(catalogPath);
    const auto root = catalog.addRootFolder((fs::path(catalogPath).parent_path() / "Photos").string() + "/", "Photos");
    const auto folder = catalog.addFolder(root, "");
    tremoline::tests::LightroomImageRow large;
    large.fileWidth = 2560;
    large.fileHeight = 1707;
    m1 = catalog.addMaster("M1", folder, "IMG_1", large);
    // The text "d1" comes back in the pyramid calls below, as "d2" does for the second master;
    // change them together.
    catalog.addDevelopSettings(m1, std::nullopt, std::nullopt, std::nullopt, std::string("d1"));
    m2 = catalog.addMaster("M2", folder, "IMG_2");
    catalog.addDevelopSettings(m2, std::nullopt, std::nullopt, std::nullopt, std::string("d2"));
  }
  tremoline::tests::LightroomPreviewsFixture previews(catalogPath);
  previews.addPyramidWithLevels(m1, "PYRAMID1", "d1", {120, 240, 640, 1280, 2560});
  // One stream per level, in the same order. Their differing lengths, 18 to 58 bytes, tell which
  // level was read.
  previews.writePyramidFile("PYRAMID1", "d1", {stream(10), stream(20), stream(30), stream(40), stream(50)});
  previews.addPyramidWithLevels(m2, "PYRAMID2", "d2", {160, 320});
  previews.writePyramidFile("PYRAMID2", "d2", {stream(5), stream(6)});
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, a failed write with 1.
  if (argc != 2) {
    std::cerr << "usage: make_lightroom_previews_fixture CATALOG.lrcat\n";
    return 2;
  }
  try {
    write(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "make_lightroom_previews_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
