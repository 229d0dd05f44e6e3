#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

/// The mounted volumes, and the resolution of paths recorded on a Mac to local paths.
///
/// A recorded "/Volumes/<name>/rest" resolves through, in order: an explicit volume map
/// (NAME=PATH), then a mounted volume labelled <name>. Other absolute paths go through the path
/// prefix map (FROM=TO) and otherwise stay as they are. A volume that resolves nowhere is offline.
/// Names and remainders from recorded paths never leave the mount they resolve to.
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
  void addPathMapping(const std::string& fromPrefix, const std::string& toPrefix);
  /// Parses "NAME=PATH" (volume map) or "FROM=TO" (path map); false for a text without "=".
  bool addVolumeMappingText(std::string_view text);
  bool addPathMappingText(std::string_view text);

  /// The local folder standing for a Mac volume name: the volume map, then a mounted volume with
  /// that label.
  std::optional<std::string> localMountPoint(const std::string& volumeName) const;
  /// The local path of a recorded path, or absent when its volume is offline.
  std::optional<std::string> resolvePath(const std::string& recordedPath) const;

  /// `relative` below `base` (managed files inside a package); absent when it would leave `base`.
  static std::optional<std::string> resolveInside(const std::string& base, const std::string& relative);
  /// The mount-table escapes (\040 for a blank ...) decoded.
  static std::string unescapeMountField(std::string_view field);
  /// Parses mountinfo text (without identifying devices).
  static std::vector<MountedVolume> parseMountInfo(std::string_view text);

 private:
  std::shared_ptr<const std::vector<MountedVolume>> currentVolumes() const;

  VolumeServiceSources sources_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> volumeMap_;
  std::vector<std::pair<std::string, std::string>> pathMap_;
  // The last mount table read and its volumes with their devices identified.
  // Shared, so that a lookup per photo reads it without copying every mount.
  mutable std::optional<std::pair<std::string, std::shared_ptr<const std::vector<MountedVolume>>>> identifiedTable_;
  mutable std::chrono::steady_clock::time_point tableReadAt_;
};

}  // namespace tremoline::platform
