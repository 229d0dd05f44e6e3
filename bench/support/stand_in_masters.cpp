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
  const fs::path stamp = folder / ".complete";
  if (fs::exists(stamp)) return;
  fs::create_directories(folder);
  const fs::path original = folder / "original.jpg";
  const auto bytes = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  std::ofstream(original, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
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
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        fs::create_hard_link(original, file, error);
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
