/*
 * Counts which files of a catalog exist on this machine and turns the rest into hints. The photo
 * and video functions feed each file of a reader into one tally, which checks the disk and groups
 * offline files by root folder. From that tally the summary lines are made, with the roots sorted
 * by their number of files and a mapping flag suggested for each one shown. Root folders carry a
 * closing slash from the tally on, and the suggestions build on that.
 */
#include "app/master_reachability.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "kit/reader/catalog_helper.h"

namespace tremoline::app {
namespace {

// Bytes from 0x80 up are left alone, so UTF-8 letters beyond ASCII are not broken. The unsigned
// parameter matters, since tolower is undefined for negative values.
std::string lowercasedAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return text;
}

// "/mnt/pictures/" for "C:/Users/x/Pictures/": where such a folder might be mounted here.
std::string suggestedLocalFolder(const std::string& root) {
  // The closing slash is cut off first, or filename() would be empty.
  std::string name = std::filesystem::path(root.substr(0, root.size() - 1)).filename().string();
  if (name.size() == 2 && name[1] == ':') name = name.substr(0, 1);
  // "C:/" has become "C" by now and gives "/mnt/c/"; the root "/" leaves no name and gives
  // "/mnt/photos/".
  name = lowercasedAscii(name);
  return "/mnt/" + (name.empty() ? std::string("photos") : name) + "/";
}

}  // namespace

// Asks the disk about a folder once and remembers the answer for the life of this object, so a
// disk mounted during the count goes unnoticed for folders already seen. Paths without a folder
// part, or directly under "/", skip that step.
bool Reachability::isHere(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string_view folder(path.data(), slash);
    // The map's transparent comparison lets the view be looked up without building a string.
    auto known = folderIsHere_.find(folder);
    if (known == folderIsHere_.end()) {
      std::error_code error;
      known =
          folderIsHere_.emplace(std::string(folder), std::filesystem::is_directory(std::string(folder), error)).first;
    }
    if (!known->second) return false;
  }
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// A file ends as reachable, as offline under a root, or as neither: one without a path, or one
// that is missing though not marked offline, raises only the total. The parts may therefore add up
// to less than `total`.
void Reachability::count(const std::optional<std::string>& path, const std::optional<std::string>& resolution,
                         kit::HasMasters* roots) {
  ++total;
  // A file the reader found offline lies under a root folder that is not here: nothing to ask.
  if (path && resolution != "offline" && isHere(*path)) {
    ++reachable;
    return;
  }
  if (!path || resolution != "offline") return;
  // Without a known root folder, the file's own parent folder stands in for it.
  const auto root = roots ? roots->masterRootFolder(*path) : std::nullopt;
  std::string folder = root ? root->path : std::filesystem::path(*path).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  ++offlineUnder[folder];
}

std::string SuggestedMap::flag() const { return option + " \"" + value + '"'; }

// "/Volumes/Travel Disk/2019/" gives `--volume-map` with "Travel Disk=/mnt/travel disk", and
// "/Users/anna/Pictures/" gives `--path-map` with "/Users/anna/Pictures/=/mnt/pictures/". A volume
// name that is empty, "." or ".." is handled as a plain path.
SuggestedMap suggestedMap(const std::string& root) {
  constexpr std::string_view kVolumes = "/Volumes/";
  if (root.starts_with(kVolumes)) {
    const auto end = root.find('/', kVolumes.size());
    const std::string name = root.substr(kVolumes.size(), end - kVolumes.size());
    if (!name.empty() && name != "." && name != "..") return {"--volume-map", name + "=/mnt/" + lowercasedAscii(name)};
  }
  return {"--path-map", root + '=' + suggestedLocalFolder(root)};
}

std::vector<std::pair<std::string, std::size_t>> offlineRoots(const Reachability& reach) {
  std::vector<std::pair<std::string, std::size_t>> roots(reach.offlineUnder.begin(), reach.offlineUnder.end());
  // The map hands the roots over in the order of their names, and the stable sort keeps that order
  // among equal counts.
  std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return roots;
}

std::vector<std::string> reachabilityLines(const std::string& label, const std::string& kind,
                                           const Reachability& reach) {
  std::vector<std::string> lines;
  lines.push_back("reachable " + label + ": " + std::to_string(reach.reachable) + " of " + std::to_string(reach.total));
  const auto roots = offlineRoots(reach);
  for (std::size_t i = 0; i < roots.size() && i < kShownOfflineRoots; ++i) {
    const auto& [root, count] = roots[i];
    lines.push_back(std::to_string(count) + " of " + std::to_string(reach.total) + ' ' + kind + " are offline under " +
                    root + " \u2014 add " + suggestedMap(root).flag());
  }
  // Five roots give three lines and "and 2 more offline root folders".
  if (roots.size() > kShownOfflineRoots) {
    lines.push_back("and " + std::to_string(roots.size() - kShownOfflineRoots) + " more offline root folders");
  }
  return lines;
}

// File paths are preferred and masters are the fallback, though masters still supply the root
// folders when present. A reader that has either but lists no photos gives a count of 0 of 0, not
// none.
std::optional<Reachability> masterReachability(kit::CatalogHelper& reader, const std::function<bool()>& cancelled) {
  auto* masters = kit::capability<kit::HasMasters>(&reader);
  std::optional<Reachability> photos;
  if (auto* paths = kit::capability<kit::HasMasterFilePaths>(&reader)) {
    photos.emplace();
    for (const auto& file : paths->masterFilePaths(nullptr)) {
      photos->count(file.path, file.resolution, masters);
      // Asked after each file, so cancelling returns the partial count; an empty function means
      // the run cannot be cancelled.
      if (cancelled && cancelled()) break;
    }
  } else if (masters) {
    photos.emplace();
    for (const auto& master : masters->masters(nullptr)) {
      photos->count(master->masterPath(), master->pathResolution(), masters);
      if (cancelled && cancelled()) break;
    }
  }
  return photos;
}

std::optional<Reachability> videoReachability(kit::CatalogHelper& reader, const std::function<bool()>& cancelled) {
  auto* list = kit::capability<kit::HasVideos>(&reader);
  if (!list) return std::nullopt;
  // May be null; count() then groups offline videos by their parent folder.
  auto* masters = kit::capability<kit::HasMasters>(&reader);
  Reachability videos;
  for (const auto& video : list->videos(nullptr)) {
    videos.count(video->videoPath(), video->pathResolution(), masters);
    if (cancelled && cancelled()) break;
  }
  return videos;
}

}  // namespace tremoline::app
