// The folder tree for the folder-writer figures: `folder_tree_bench --generate DIR COUNT` writes
// COUNT small dated JPEGs (about 4 KB each) spread over ten folders; scripts/folder_bench.sh times
// `tremoline convert` on it against `cp -r`.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"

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

void generate(const fs::path& root, int count) {
  for (int i = 0; i < count; ++i) {
    char date[32];
    // One photo a minute from 2020-01-01, so every file differs.
    std::snprintf(date, sizeof date, "2020:%02d:%02d %02d:%02d:00", 1 + (i / 40000) % 12, 1 + (i / 1440) % 28,
                  (i / 60) % 24, i % 60);
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    tremoline::testing::writeBytes(root / ("folder" + std::to_string(i % 10)) / name,
                                   padded(tremoline::testing::datedJpeg(date, std::nullopt, 32, 24), 4096));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
    generate(argv[2], std::atoi(argv[3]));
    return 0;
  }
  std::fprintf(stderr, "usage: folder_tree_bench --generate DIR COUNT\n");
  return 2;
}
