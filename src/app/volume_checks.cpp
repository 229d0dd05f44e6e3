#include "app/volume_checks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/reader/catalog_helper.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;

bool isDriveLetterPath(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Whether `path` is `prefix` or lies below it; a drive letter matches in either case.
bool startsWithFolder(const std::string& path, const std::string& prefix) {
  std::string folder = prefix;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const bool drive = i == 0 && isDriveLetterPath(folder);
    const char a = drive ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[i]))) : path[i];
    const char b = drive ? static_cast<char>(std::toupper(static_cast<unsigned char>(folder[i]))) : folder[i];
    if (a != b) return false;
  }
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

bool isHere(const std::optional<std::string>& path, const std::optional<std::string>& resolution) {
  if (!path || resolution == "offline") return false;
  std::error_code ec;
  return fs::is_regular_file(*path, ec);
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
  return text;
}

}  // namespace

std::vector<std::string> unreachableMasterPaths(kit::CatalogHelper& reader) {
  std::vector<std::string> paths;
  if (auto* files = kit::capability<kit::HasMasterFilePaths>(&reader)) {
    for (const auto& file : files->masterFilePaths(nullptr)) {
      if (file.path && !isHere(file.path, file.resolution)) paths.push_back(*file.path);
    }
  } else if (auto* masters = kit::capability<kit::HasMasters>(&reader)) {
    for (const auto& master : masters->masters(nullptr)) {
      const auto path = master->masterPath();
      if (path && !isHere(path, master->pathResolution())) paths.push_back(*path);
    }
  }
  return paths;
}

std::int64_t pathsOnVolume(const std::vector<std::string>& paths, const std::string& volumeURL,
                           const platform::VolumeService& volumes, const std::vector<std::string>& recordedRoots) {
  // A master of the volume is found where it was recorded or where a map of the volume sends it.
  std::vector<std::string> places{volumeURL};
  places.insert(places.end(), recordedRoots.begin(), recordedRoots.end());
  if (volumeURL.rfind("/Volumes/", 0) == 0) {
    const auto name = volumeURL.substr(9);
    // A drive or share of a catalog made on Windows is mapped by its name in any case.
    const bool windows = platform::VolumeService::isWindowsRecordedPath(name);
    for (const auto& [mapped, target] : volumes.volumeMap())
      if (mapped == name || (windows && platform::VolumeService::sameWindowsName(mapped, name)))
        places.push_back(target);
  }
  for (const auto& [from, to] : volumes.pathMap()) {
    if (startsWithFolder(from, volumeURL)) places.push_back(to);
    for (const auto& root : recordedRoots) {
      if (startsWithFolder(from, root)) {
        places.push_back(to);
      } else if (startsWithFolder(root, from)) {
        // A map of a higher folder sends the root to the same place below its target.
        std::string folder = from;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        places.push_back(to + root.substr(folder.size()));
      }
    }
  }
  return std::count_if(paths.begin(), paths.end(), [&](const std::string& path) {
    return std::any_of(places.begin(), places.end(),
                       [&](const std::string& place) { return startsWithFolder(path, place); });
  });
}

std::vector<std::string> mapWarnings(kit::CatalogHelper& reader, const platform::VolumeService& volumes) {
  std::vector<std::string> warnings;
  const auto volumeMap = volumes.volumeMap();
  const auto pathMap = volumes.pathMap();
  if (volumeMap.empty() && pathMap.empty()) return warnings;
  // The Mac volumes the catalog names: the component after "/Volumes/" of its volumes and root
  // folders; and the drive letters of its Windows paths, as it writes them.
  std::vector<std::string> volumeNames;
  std::string driveLetters;
  const auto addVolumeOf = [&](const std::string& path) {
    if (isDriveLetterPath(path) && (path.size() == 2 || path[2] == '/' || path[2] == '\\') &&
        driveLetters.find(path[0]) == std::string::npos)
      driveLetters += path[0];
    if (path.rfind("/Volumes/", 0) != 0) return;
    const auto end = path.find('/', 9);
    const std::string name = path.substr(9, end == std::string::npos ? std::string::npos : end - 9);
    if (!name.empty() && std::find(volumeNames.begin(), volumeNames.end(), name) == volumeNames.end())
      volumeNames.push_back(name);
  };
  if (auto* withVolumes = kit::capability<kit::HasVolumes>(&reader)) {
    for (const auto& volume : withVolumes->fileVolumes()) {
      if (volume) addVolumeOf(volume->url());
    }
  }
  if (auto* masters = kit::capability<kit::HasMasters>(&reader)) {
    for (const auto& root : masters->masterRootFolders()) addVolumeOf(root.path);
  }
  std::error_code ec;
  for (const auto& [name, target] : volumeMap) {
    // A catalog that names no Mac volume records its paths otherwise: nothing to compare with.
    if (!volumeNames.empty() && std::find(volumeNames.begin(), volumeNames.end(), name) == volumeNames.end()) {
      warnings.push_back("--volume-map " + name + "=" + target + ": the catalog has no volume \"" + name +
                         "\" (its volumes: " + quotedList(volumeNames) + ")");
    }
    if (!fs::is_directory(target, ec)) {
      warnings.push_back("--volume-map " + name + "=" + target + ": " + target + " is not a folder here");
    }
  }
  const auto sources = volumes.pathMapSources();
  for (std::size_t i = 0; i < pathMap.size(); ++i) {
    const auto& [from, to] = pathMap[i];
    const std::string given = i < sources.size() ? sources[i] : from;
    if (!fs::is_directory(to, ec)) {
      warnings.push_back("--path-map " + given + "=" + to + ": " + to + " is not a folder here");
    }
    // A drive letter matches in either case; the user is told when the catalog writes it otherwise.
    if (isDriveLetterPath(given) && driveLetters.find(given[0]) == std::string::npos) {
      const char other = std::isupper(static_cast<unsigned char>(given[0]))
                             ? static_cast<char>(std::tolower(static_cast<unsigned char>(given[0])))
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(given[0])));
      if (driveLetters.find(other) != std::string::npos) {
        warnings.push_back("--path-map " + given + "=" + to + ": the catalog writes the drive " + given.substr(0, 2) +
                           " as \"" + std::string(1, other) + ":\"; the map applies to it all the same");
      }
    }
  }
  return warnings;
}

}  // namespace tremoline::app
