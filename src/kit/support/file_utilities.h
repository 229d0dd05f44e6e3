#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// A file operation of the kit's utilities failed; the message names the file.
class KitFileError : public KitError {
 public:
  KitFileError(const std::string& message, std::filesystem::path path) : KitError(message), path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Bytes allocated on disk for the regular files below `folder` (all depths, hidden items
/// included, links not followed) whose lower-cased extension is in `extensions` (given without
/// dot, lower case). Items with another non-empty extension are logged as ignored; folders count
/// nothing themselves. Throws KitFileError when the folder cannot be walked or an item cannot be
/// examined.
std::uint64_t allocatedSizeOfDirectory(const std::filesystem::path& folder, const std::set<std::string>& extensions);

/// What the file system tells of one item (a link itself, not its target). Fields the item does
/// not have, or that could not be read, are absent.
struct FileAttributes {
  std::optional<std::filesystem::file_type> type;
  std::optional<std::uint64_t> size;
  /// The file-system file number (inode).
  std::optional<std::int64_t> fileNumber;
  /// The device of the file system holding the item.
  std::optional<std::uint64_t> systemNumber;
  std::optional<std::chrono::system_clock::time_point> creationDate;
  std::optional<std::chrono::system_clock::time_point> modificationDate;
  std::optional<std::uint32_t> posixPermissions;
  std::optional<std::uint32_t> ownerAccountID;
  std::optional<std::uint32_t> groupOwnerAccountID;
  std::optional<std::uint64_t> referenceCount;

  bool empty() const { return !type.has_value(); }
};

/// Attributes of the item at `path`. Never fails: an unreadable item is logged (two error lines)
/// and gives empty attributes.
FileAttributes getFileAttributes(const std::filesystem::path& path);

/// Resource values read beforehand for a file.
struct FileResourceValues {
  /// A stable identifier of the file's content, where the file system offers one (none on Linux).
  std::optional<std::int64_t> fileContentIdentifier;
};

/// The content identifier of the values, when present.
std::optional<std::int64_t> availableFileContentIdentifier(const FileResourceValues& values);

/// A stable identifier of a file: the content identifier of `values` when it has one, else the
/// file number (0 when the attributes cannot be read).
std::optional<std::int64_t> fileIdentifier(const std::filesystem::path& path,
                                           const std::optional<FileResourceValues>& values = std::nullopt);

/// Whether the file's lower-cased extension is that of a sidecar kind the folder-tree reader has
/// enabled ("xmp", "dop", "on1" for the Finder features XMP, DXO, ON1).
bool isSideCar(const std::filesystem::path& path);

/// Lower-case hexadecimal SHA-256 of the file's content (64 characters), streamed in chunks.
/// Throws KitFileError when the file cannot be opened or read.
std::string contentDigest(const std::filesystem::path& path);
std::vector<std::uint8_t> sha256Digest(const std::filesystem::path& path);
std::vector<std::uint8_t> md5Digest(const std::filesystem::path& path);

/// The bytes of a regular file (a link is not followed) of 1 to `maximumBytes` bytes; none for
/// anything else or a failed read.
std::optional<std::vector<std::uint8_t>> regularFileBytes(const std::filesystem::path& path,
                                                          std::uintmax_t maximumBytes);

/// One two-character lower-case hexadecimal text per byte.
std::vector<std::string> hexByteStrings(std::span<const std::uint8_t> bytes);

/// Why a file named as a master cannot be read as one. The file is only looked at, never opened: a pipe
/// would hold whoever opens it.
struct MasterFileRefusal {
  enum class Case {
    /// Nothing at the path (a link to nothing included).
    missing,
    /// A folder, a pipe, a device or socket, or a file of the kernel's own file systems (/proc/self/mem
    /// shows as an empty regular file); links are resolved first.
    notARegularFile,
    /// The file holds no bytes where the catalog records some.
    sizeMismatch,
    /// The user may not read it.
    unreadable,
    /// The path text holds a NUL or another control character.
    unusablePath,
  };
  Case which;
  /// Names the file: "Not a regular file: …", "Cannot read …: Permission denied".
  std::string message;
};

/// Absent for a readable regular file (links resolved) of the recorded size where one is known and
/// not 0. Only a file that shows no bytes at all counts against a recorded size: an application's
/// own metadata writes change a file's size after the catalog recorded it.
std::optional<MasterFileRefusal> masterFileRefusal(const std::string& path,
                                                   std::optional<std::uint64_t> recordedSize = std::nullopt);

/// Where a catalog given as `path` lies: the path itself, or, where its last part is a symbolic link
/// (an alias to a catalog on another disk), the file the link names with every link resolved. What
/// lies beside a catalog (its log, lock, previews, photos kept relative to it) lies beside this.
std::string catalogPathFollowingLink(const std::string& path);

/// Whether a file may be opened to read it as a master or its metadata: masterFileRefusal finds
/// nothing against it, or it is merely unreadable (opening then fails at once).
bool isOpenableMasterFile(const std::string& path);

}  // namespace tremoline::kit
