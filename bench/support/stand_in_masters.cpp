#include "bench/support/stand_in_masters.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/db/database.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::bench {

namespace fs = std::filesystem;

void placeStandInMasters(const std::string& catalog, const std::string& folderText, std::int64_t skipEvery) {
  const fs::path folder = folderText;
  // Folders stamped ".complete" were made with one original for every file: past the file system's
  // limit of links the rest were left out, so they are completed.
  const fs::path stamp = folder / ".complete-all-linked";
  if (fs::exists(stamp)) return;
  fs::create_directories(folder);
  const auto bytes = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  // ext4 keeps at most 65,000 names of one file: a fresh original well before that.
  constexpr std::int64_t kLinksPerOriginal = 60000;
  std::int64_t linked = kLinksPerOriginal;
  int originals = 0;
  fs::path original;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog, configuration);
  std::int64_t n = 0;
  db.forEachRow(
      "SELECT r.id_local, f.pathFromRoot, l.baseName, l.extension FROM AgLibraryFile l JOIN AgLibraryFolder f ON "
      "f.id_local = l.folder JOIN AgLibraryRootFolder r ON r.id_local = f.rootFolder ORDER BY l.id_local",
      {}, [&](const core::db::Row& row) {
        if (skipEvery > 0 && ++n % skipEvery == 0) return;
        const fs::path file = folder / std::to_string(*row.get<std::int64_t>(0)) /
                              row.get<std::string>(1).value_or("") /
                              (row.get<std::string>(2).value_or("x") + "." + row.get<std::string>(3).value_or("jpg"));
        // Placed by an earlier run.
        if (fs::is_regular_file(file)) return;
        if (linked == kLinksPerOriginal) {
          // The first keeps its old name; one an earlier run filled is left as it is.
          do {
            ++originals;
            original = folder / (originals == 1 ? std::string("original.jpg")
                                                : "original-" + std::to_string(originals) + ".jpg");
          } while (fs::exists(original));
          std::ofstream(original, std::ios::binary | std::ios::trunc)
              .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
          linked = 0;
        }
        fs::create_directories(file.parent_path());
        // A stand-in left out would be a master that does not arrive: the figures would not be
        // those of the catalog.
        fs::create_hard_link(original, file);
        ++linked;
      });
  std::ofstream(stamp) << "done";
}

std::vector<std::pair<std::string, std::string>> standInPathMaps(const std::string& folder) {
  return {{"/Volumes/Photo Archive/Lightroom/", (fs::path(folder) / "1").string()},
          {"/Volumes/Travel SSD/Photos/", (fs::path(folder) / "2").string()}};
}

void mapOntoStandIns(const std::string& folder) {
  auto& volumes = platform::VolumeService::shared();
  for (const auto& [from, to] : standInPathMaps(folder)) volumes.addPathMapping(from, to);
}

}  // namespace tremoline::bench
