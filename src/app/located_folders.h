#pragma once

// Where the user found the masters of a catalog that lie on a volume or under a root folder that is
// not here: the desktop program's "Locate…" answer, kept per catalog so that the next run of the same
// catalog finds them again. They are the command line's --volume-map and --path-map, chosen by hand.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::platform {
class VolumeService;
}

namespace tremoline::app {

/// The folders located for one catalog.
struct LocatedCatalog {
  /// Volume name as the catalog records it ("Travel Disk") -> the local folder standing for it.
  std::map<std::string, std::string> volumes;
  /// Root folder as the catalog records it ("/Users/anna/Pictures") -> the local folder.
  std::vector<std::pair<std::string, std::string>> folders;
  bool empty() const { return volumes.empty() && folders.empty(); }
  bool operator==(const LocatedCatalog&) const = default;
};

/// The located folders of every catalog, "located-folders.json": one member per catalog, keyed by the
/// catalog's standardised path. Each change is written at once, atomically. A file that cannot be
/// read is reported (`loadError`) and read as empty. Thread-safe.
class LocatedFolders {
 public:
  /// Reads the file when it exists; never throws.
  explicit LocatedFolders(std::filesystem::path file);
  /// $XDG_DATA_HOME/tremoline/located-folders.json (else ~/.local/share/tremoline/...).
  static std::filesystem::path defaultPath();

  const std::filesystem::path& path() const { return path_; }
  std::optional<std::string> loadError() const;

  LocatedCatalog catalog(const std::string& catalogPath) const;
  /// Records that the masters of the volume `volumeName` are now under `folder`, and writes the file.
  /// Throws std::invalid_argument for an empty name or a folder that is not one, std::runtime_error
  /// naming the file when it cannot be written (the choice then holds for this launch only).
  void locateVolume(const std::string& catalogPath, const std::string& volumeName, const std::string& folder);
  /// The same for a root folder recorded as `recordedRoot` (an absolute path of the catalog's machine).
  void locateFolder(const std::string& catalogPath, const std::string& recordedRoot, const std::string& folder);

  /// Gives `volumes` exactly the maps of the catalog (none for a catalog without located folders).
  void applyTo(const std::string& catalogPath, platform::VolumeService& volumes) const;

 private:
  void save() const;
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::map<std::string, LocatedCatalog> catalogs_;
  std::optional<std::string> loadError_;
};

}  // namespace tremoline::app
