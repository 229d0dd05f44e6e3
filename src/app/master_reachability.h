#pragma once

// Which of a catalog's files are on this machine, and the map that would find the others: `info`
// and `check` count and hint alike.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::kit {
class CatalogHelper;
class HasMasters;
}  // namespace tremoline::kit

namespace tremoline::app {

/// How many files of one kind (photos, videos) are here, and the root folders the others lie under
/// when no rule found them.
struct Reachability {
  std::size_t total = 0;
  std::size_t reachable = 0;
  std::map<std::string, std::size_t> offlineUnder;

  /// Counts one file: its resolved path (none when the reader has none) and how it was resolved.
  void count(const std::optional<std::string>& path, const std::optional<std::string>& resolution,
             kit::HasMasters* roots);

 private:
  bool isHere(const std::string& path);
  // Whether each folder seen is here: a file in a folder that is not cannot be either, and the
  // files of an offline disk share a few folders.
  std::map<std::string, bool, std::less<>> folderIsHere_;
};

/// The flag that would map an offline root folder: a Mac volume is mapped as a whole, which covers
/// every folder on it; any other root by its own prefix.
struct SuggestedMap {
  std::string option;
  std::string value;
  /// `--volume-map "NAME=/mnt/name"`.
  std::string flag() const;
};
SuggestedMap suggestedMap(const std::string& root);

/// The offline root folders, those with the most files first.
std::vector<std::pair<std::string, std::size_t>> offlineRoots(const Reachability& reach);

/// The root folders a summary shows before "and N more".
inline constexpr std::size_t kShownOfflineRoots = 3;

/// "reachable masters: 8 of 10", then one line per offline root folder with its map, as `info` prints them.
std::vector<std::string> reachabilityLines(const std::string& label, const std::string& kind,
                                           const Reachability& reach);

/// The photos of a loaded reader (from its file paths where it lists them apart); none for a reader
/// without masters.
std::optional<Reachability> masterReachability(kit::CatalogHelper& reader, const std::function<bool()>& cancelled);
/// The videos counted the same way; none when the reader lists no videos.
std::optional<Reachability> videoReachability(kit::CatalogHelper& reader, const std::function<bool()>& cancelled);

}  // namespace tremoline::app
