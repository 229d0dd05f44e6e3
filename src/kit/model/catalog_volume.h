#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::platform {
class VolumeService;
}

namespace tremoline::kit {

class FileVolume;

/// The picture of a disk volume that holds a catalog or a master file: mount point, names, a stable
/// identifier, whether it is mounted now and the path it was worked out from.
///
/// Mount points keep the form catalogs record ("/" for the start-up volume, "/Volumes/<name>"
/// otherwise) whatever the Linux mount point is; the platform's volume service finds the local
/// mount of a named volume (explicit volume map, then a mounted volume with that label).
class CatalogVolume {
 public:
  CatalogVolume(std::string volumeURL, std::string name, std::string localizedName, std::string volumeUUID,
                bool isOnline, std::string originalFileURL);

  /// The volume that holds the file at `path` (an absolute path or a "file://" URL text). Absent for
  /// another scheme, or when the volume cannot be described and `allowOffline` is false; with
  /// `allowOffline` the volume is inferred from the path text and marked offline.
  static std::optional<CatalogVolume> fromURL(std::string_view path, bool allowOffline);
  /// A mount point or file path, falling back to the start-up volume or an offline volume.
  static std::optional<CatalogVolume> fromVolumeURL(std::optional<std::string_view> path);
  static std::optional<CatalogVolume> fromVolumePath(std::string_view path) { return fromVolumeURL(path); }
  static std::optional<CatalogVolume> fromFileVolume(const FileVolume& volume);
  /// From a disk description, without touching the file system.
  static CatalogVolume fromDisk(std::string volumeUUID, std::optional<std::string> name,
                                std::optional<std::string> bsdName);
  /// The volume of "/", built once.
  static const CatalogVolume& startupVolume();

  /// The mount point path ("/" or "/Volumes/<name>").
  const std::string& volumeURL() const { return volumeURL_; }
  const std::string& path() const { return volumeURL_; }
  const std::string& name() const { return name_; }
  const std::string& localizedName() const { return localizedName_; }
  /// The UUID text, or the MD5 hex digest of a path standing in for it.
  const std::string& volumeUUID() const { return volumeUUID_; }
  bool isOnline() const { return isOnline_; }
  const std::string& originalFileURL() const { return originalFileURL_; }

  /// Whether the file at `path` lies on this volume.
  bool contains(std::string_view path, bool allowOffline) const;
  /// The original path as the user should read it (the "/Volumes/<name>" prefix of the start-up
  /// volume removed).
  std::string displayPath() const;
  /// The path inside the volume (no leading "/" on the start-up volume).
  std::string pathInVolume() const;
  static std::string displayPath(std::string_view path);
  /// "Unknown (offline)", or the localised internal / read-only / read-write status.
  std::optional<std::string> statusDescription() const;
  /// "[CatalogVolume: <localized name>  UUID:<uuid> url:<path>]".
  std::string description() const;

  /// Equal mount points, or failing that equal UUID texts.
  bool operator==(const CatalogVolume& other) const;

  /// The six fields under "_volumeURL", "_name", "_localizedName", "_volumeUUID", "_isOnline",
  /// "_originalFileURL"; URLs as absolute file URL texts.
  std::string encodeJSON() const;
  /// Throws DecodingError when a key is missing or mistyped.
  static CatalogVolume decodeJSON(std::string_view json);

 private:
  std::string volumeURL_;
  std::string name_;
  std::string localizedName_;
  std::string volumeUUID_;
  bool isOnline_ = false;
  std::string originalFileURL_;
};

/// The volume service volumes are worked out with; null restores the process-wide one. For tests
/// (a fake mount table) and for callers that configure their own volume map.
void setCatalogVolumeService(std::shared_ptr<platform::VolumeService> service);
platform::VolumeService& catalogVolumeService();

/// A volume name from outside (a recorded path, a disk label) made safe as one path component:
/// "/" becomes ":" (as macOS shows it), control characters are dropped; "", "." and ".." give none.
std::optional<std::string> sanitizedVolumeName(std::string_view name);

/// "file://" + percent-encoded absolute path, with a trailing "/" when `isDirectory`.
std::string fileURLString(std::string_view path, bool isDirectory);
/// The path of a "file://" URL text (percent-decoded); absent for another scheme or a relative text.
std::optional<std::string> pathFromFileURLString(std::string_view url);

}  // namespace tremoline::kit
