#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tremoline::platform {

/// Label and UUID of a block device.
struct DeviceIdentity {
  std::optional<std::string> label;
  std::optional<std::string> uuid;
};

/// One mounted file system.
struct MountedVolume {
  std::string mountPoint;
  std::string device;
  std::string fsType;
  std::optional<std::string> label;
  std::optional<std::string> uuid;
  bool isReadOnly = false;
  /// From sysfs; absent when the device has no block-device entry.
  std::optional<bool> isRemovable;
  /// False for kernel and virtual file systems (proc, sysfs, cgroup ...).
  bool isBrowsable = true;

  bool isRootFileSystem() const { return mountPoint == "/"; }
};

/// Where the volume service reads from; the defaults are the running system's.
struct VolumeServiceSources {
  std::string mountInfoPath = "/proc/self/mountinfo";
  std::string sysfsRoot = "/sys";
  /// Label and UUID of a device; the default asks libblkid.
  std::function<DeviceIdentity(const std::string& device)> identify;
  /// How long a table that was read serves without reading it again; zero reads it on every call.
  std::chrono::milliseconds tableReuse{0};
};

/// Which rule found a recorded path on this machine.
enum class PathResolutionRule { pathMap, volumeMap, catalogRelative, volumeLabel, asRecorded };
/// "path-map", "volume-map", "catalog-relative", "volume-label", "as-recorded".
std::string_view pathResolutionRuleName(PathResolutionRule rule);

/// A file as a catalog records it: the root folder, the path below it, and where the catalog keeps
/// that root relative to itself when it does.
struct RecordedPath {
  /// As recorded: "/Volumes/Disk/Photos/", "/Users/anna/Pictures", "C:/Users/x/Pictures/",
  /// "//server/share/Photos" (backslashes accepted).
  std::string root;
  /// Below the root; never climbs out of it.
  std::string pathFromRoot;
  /// The local folder that holds the catalog file, and the root relative to it ("../Pictures/").
  std::optional<std::string> catalogFolder;
  std::optional<std::string> rootFromCatalog;
};

/// A recorded path found here.
struct ResolvedPath {
  std::string path;
  /// The local folder standing for the recorded root; the file's own folder when a map cut the
  /// recorded path below its root.
  std::string root;
  PathResolutionRule rule;
};

/// What the file system said about recorded roots during one pass over many files below few
/// roots (a catalog's masters): each root is looked for once. Kept by the caller for that pass
/// only (a disk mounted later is seen by the next pass); safe to share between threads.
class RootResolutions {
 private:
  friend class VolumeService;
  std::mutex mutex_;
  // Recorded root, catalog folder, root from the catalog: the local root and its rule, or offline.
  std::map<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>,
           std::optional<std::pair<std::string, PathResolutionRule>>>
      known_;
  // A map's target and the root below it: the root as the disk spells it.
  std::map<std::pair<std::string, std::string>, std::string> mapped_;
};

/// The mounted volumes, and the resolution of paths recorded on other machines to local paths.
///
/// A recorded path resolves through, in order: an explicit map (the longest matching prefix of the
/// path map FROM=TO or of "/Volumes/NAME" of the volume map NAME=PATH), the catalog-relative root
/// when the catalog records one and it is here, a mounted volume labelled <name> for
/// "/Volumes/<name>/rest", the recorded path itself when its root folder is here; otherwise it is
/// offline. Windows drive ("C:/...", any letter case) and UNC ("//server/share/...") paths resolve
/// through the maps and the catalog-relative root only. A recorded path with a ".." component is
/// refused, so nothing resolves outside the folder it was mapped into.
class VolumeService {
 public:
  explicit VolumeService(VolumeServiceSources sources = {});

  /// The process-wide service.
  static VolumeService& shared();

  /// Every mount of the mount table, read afresh (or as read less than `tableReuse` ago); the devices of an unchanged
  /// table are not identified again (a volume relabelled while mounted shows its new label once remounted).
  std::vector<MountedVolume> mountedVolumes() const;
  /// The mount that holds an existing path (its longest mount-point prefix after resolving links);
  /// absent when the path does not exist.
  std::optional<MountedVolume> volumeContaining(const std::string& path) const;
  /// The mount whose mount point is exactly the path.
  std::optional<MountedVolume> volumeAt(const std::string& mountPoint) const;

  void setVolumeMap(std::map<std::string, std::string> volumeMap);
  void addVolumeMapping(const std::string& volumeName, const std::string& localPath);
  /// False when `fromPrefix` is not an absolute recorded path (POSIX, drive or UNC) or `toPrefix` is empty.
  bool addPathMapping(const std::string& fromPrefix, const std::string& toPrefix);
  /// Replaces the path map by `pathMap`, each entry as `addPathMapping` takes it; false when one was
  /// refused (the others are kept).
  bool setPathMap(const std::vector<std::pair<std::string, std::string>>& pathMap);
  /// Parses "NAME=PATH" (volume map) or "FROM=TO" (path map); false for a text without "=" or a
  /// FROM that is no absolute path.
  bool addVolumeMappingText(std::string_view text);
  bool addPathMappingText(std::string_view text);
  /// The maps given, so that a run can tell the user which of them match nothing.
  std::map<std::string, std::string> volumeMap() const;
  std::vector<std::pair<std::string, std::string>> pathMap() const;
  /// The FROM of each path map as the user wrote it, in the order of `pathMap()` (which keeps it in
  /// the form prefixes compare in, its drive letter upper-cased).
  std::vector<std::string> pathMapSources() const;

  /// The local folder standing for a Mac volume name: the volume map, then a mounted volume with
  /// that label.
  std::optional<std::string> localMountPoint(const std::string& volumeName) const;
  /// The local path of a recorded path, or absent when it is offline (its parent folder stands for
  /// the root).
  std::optional<std::string> resolvePath(const std::string& recordedPath) const;
  /// The local path of a recorded file and the rule that found it; absent when it is offline.
  std::optional<ResolvedPath> resolve(const RecordedPath& recorded) const;
  /// The same, asking the file system about the recorded root only when `known` has no answer yet.
  std::optional<ResolvedPath> resolve(const RecordedPath& recorded, RootResolutions& known) const;
  /// Whether a path or volume map names something strictly below a recorded folder (`pathFromRoot`
  /// the folder's path below its root). When none does, every file directly in the folder whose
  /// name is one plain component resolves as any other of them does, its name appended.
  bool hasMapBelow(const RecordedPath& folder) const;

  /// A recorded absolute path in the form prefixes compare in: "/" separators, no empty or "."
  /// components, no trailing "/", the drive letter in upper case ("C:" for a drive's root), a UNC
  /// path with its leading "//". Absent for a relative path, a ".." component or a NUL.
  static std::optional<std::string> normalizedRecordedPath(std::string_view path);
  /// Whether a recorded path is one a Windows machine wrote: it starts with a drive letter and a colon,
  /// or with two slashes or backslashes and a server name. On such paths a backslash separates folders.
  static bool isWindowsRecordedPath(std::string_view path);
  /// Whether two drive or share names are one, as Windows compares them: without letter case.
  static bool sameWindowsName(std::string_view a, std::string_view b);

  /// `relative` below `base` (managed files inside a package), each name as the disk spells it where
  /// it does so in another Unicode form; absent when it would leave `base`.
  static std::optional<std::string> resolveInside(const std::string& base, const std::string& relative);
  /// The mount-table escapes (\040 for a blank ...) decoded.
  static std::string unescapeMountField(std::string_view field);
  /// Parses mountinfo text (without identifying devices).
  static std::vector<MountedVolume> parseMountInfo(std::string_view text);

 private:
  std::shared_ptr<const std::vector<MountedVolume>> currentVolumes() const;
  std::optional<std::string> labelledMountPoint(const std::string& volumeName) const;
  // Rules 2 to 4 of resolve, which depend on the recorded root alone.
  std::optional<std::pair<std::string, PathResolutionRule>> localRoot(const RecordedPath& recorded,
                                                                      const std::string& root) const;

  VolumeServiceSources sources_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> volumeMap_;
  std::vector<std::pair<std::string, std::string>> pathMap_;
  std::vector<std::string> pathMapSources_;
  // The last mount table read and its volumes with their devices identified.
  // Shared, so that a lookup per photo reads it without copying every mount.
  mutable std::optional<std::pair<std::string, std::shared_ptr<const std::vector<MountedVolume>>>> identifiedTable_;
  mutable std::chrono::steady_clock::time_point tableReadAt_;
  // Folders resolved (their links followed) while the table is reused: a writer asks for the volume
  // of every file it writes, most of them in a few folders.
  mutable std::unordered_map<std::string, std::string> resolvedFolders_;
  std::string resolvedForLookup(const std::string& path) const;
};

}  // namespace tremoline::platform
