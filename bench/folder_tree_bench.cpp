// The trees for the folder-writer figures: `folder_tree_bench --generate DIR COUNT` writes COUNT
// small dated JPEGs (about 4 KB each) spread over ten folders; `--takeout DIR COUNT` writes the same
// JPEGs as a Google Photos takeout (DIR/archive_browser.html, DIR/Google Photos/..., one JSON file
// per photo), a source whose reading is cheap. scripts/folder_bench.sh times `tremoline convert` of
// the takeout into a flat folder tree against `cp -r` of the plain tree, the same bytes.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/takeout_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> jpeg, std::size_t size) {
  if (jpeg.size() + 4 >= size) return jpeg;
  // A comment segment after SOI brings the file to the size of a small camera thumbnail.
  const std::size_t length = std::min<std::size_t>(size - jpeg.size() - 2, 0xFFFF);
  std::vector<std::uint8_t> segment = {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length & 0xFF)};
  segment.resize(2 + length, 'x');
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

void generate(const fs::path& root, int count, bool takeout) {
  const fs::path photos = takeout ? root / "Google Photos" : root;
  if (takeout) tremoline::testing::writeTakeoutText(root / "archive_browser.html", "<html></html>");
  for (int i = 0; i < count; ++i) {
    char date[32];
    // One photo a minute from 2020-01-01, so every file differs.
    std::snprintf(date, sizeof date, "2020:%02d:%02d %02d:%02d:00", 1 + (i / 40000) % 12, 1 + (i / 1440) % 28,
                  (i / 60) % 24, i % 60);
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    // The takeout's folders are its year folders, so that none of them reads as an album.
    const fs::path folder =
        photos / (takeout ? "Photos from " + std::to_string(2010 + i % 10) : "folder" + std::to_string(i % 10));
    tremoline::testing::writeBytes(folder / name,
                                   padded(tremoline::testing::datedJpeg(date, std::nullopt, 32, 24), 4096));
    if (takeout)
      tremoline::testing::writeTakeoutText(
          folder / (std::string(name) + ".json"),
          tremoline::testing::takeoutPhotoJson(name, std::to_string(1577836800 + 60 * i)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool takeout = argc == 4 && std::strcmp(argv[1], "--takeout") == 0;
  if (argc == 4 && (takeout || std::strcmp(argv[1], "--generate") == 0)) {
    generate(argv[2], std::atoi(argv[3]), takeout);
    return 0;
  }
  std::fprintf(stderr, "usage: folder_tree_bench --generate|--takeout DIR COUNT\n");
  return 2;
}
