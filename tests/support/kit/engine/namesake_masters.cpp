/*
 * Writes two files into separate folders and describes them as a fake catalog, so that even equal
 * names don't collide at the source.
 */
#include "support/kit/engine/namesake_masters.h"

#include <fstream>
#include <utility>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::kit::testing {

std::string longestNameStem() {
  std::string stem = "ab";
  // The three bytes are one UTF-8 character: 2 + 83 × 3 = 251 bytes, which leaves four for ".jpg".
  for (int i = 0; i < 83; ++i) stem += "\xE6\x9D\xB1";
  return stem;
}

FakeCatalog namesakeMasters(const std::filesystem::path& folder, const std::string& first,
                            const std::string& second, const NamesakeFiles& files) {
  FakeCatalog catalog;
  int n = 0;
  for (const auto& [sub, name] : {std::pair{"2023", first}, std::pair{"trip", second}}) {
    // Only the name on disk changes with `fileName`; the master keeps `name`.
    const auto path = folder / "originals" / sub / files.fileName.value_or(name);
    std::filesystem::create_directories(path.parent_path());
    if (files.jpeg)
      tremoline::testing::writeBytes(path, tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    else
      std::ofstream(path) << sub;
    FakeMasterRow master;
    // The counter is raised here and reused for the version below, so M1 goes with V1 and M2 with
    // V2.
    master.uuid = "M" + std::to_string(++n);
    master.fileName = name;
    master.masterPath = path.string();
    catalog.masters.push_back(master);
    catalog.versions.push_back({"V" + std::to_string(n), master.uuid, std::nullopt});
  }
  return catalog;
}

}  // namespace tremoline::kit::testing
