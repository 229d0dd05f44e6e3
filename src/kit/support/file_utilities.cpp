/*
 * Asks the file system about files and folders: space used, attributes, identity, digests, small
 * contents, and whether a path can serve as a master file. Nothing is cached, so each call sees
 * the state of that moment and no order of calls is needed. Failures surface in different ways:
 * the folder total and the digests throw KitFileError, the attributes are logged and come back
 * empty, and the remaining checks answer with an absent value, a refusal or the path as given.
 * Extensions are compared in lower case without their dot throughout.
 */
#include "kit/support/file_utilities.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/util/file_system_helpers.h"
#include "core/util/path_string_helpers.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

// Lowers A to Z only, independent of the locale. "IMG.DOP" gives "dop"; a name such as ".xmp" has
// no extension for std::filesystem and gives an empty string, as does a name ending in a bare dot.
std::string loweredExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

std::string setText(const std::set<std::string>& values) {
  std::string text = "[";
  for (const auto& value : values) {
    // The opening bracket is one character, so a longer text means a value is already in and a
    // comma is due. An empty set gives "[]".
    if (text.size() > 1) text += ", ";
    text += "\"" + value + "\"";
  }
  return text + "]";
}

// The sum is in nanoseconds; the cast is needed because the system clock may count in coarser
// ticks, and it then cuts off the remainder.
std::chrono::system_clock::time_point timePoint(std::int64_t seconds, std::uint32_t nanoseconds) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

std::filesystem::file_type fileType(std::uint32_t mode) {
  using std::filesystem::file_type;
  // The mask removes the permission bits, without which no case would match: 0100644 becomes
  // 0100000, a regular file.
  switch (mode & S_IFMT) {
    case S_IFREG:
      return file_type::regular;
    case S_IFDIR:
      return file_type::directory;
    case S_IFLNK:
      return file_type::symlink;
    case S_IFBLK:
      return file_type::block;
    case S_IFCHR:
      return file_type::character;
    case S_IFIFO:
      return file_type::fifo;
    case S_IFSOCK:
      return file_type::socket;
    default:
      return file_type::unknown;
  }
}

// Rewraps a digest failure as KitFileError with the path attached, so callers have one error type
// to catch for files.
std::vector<std::uint8_t> digestOf(platform::DigestAlgorithm algorithm, const std::filesystem::path& path) {
  try {
    return platform::Digest::ofFile(algorithm, path);
  } catch (const platform::CryptoError& error) {
    throw KitFileError(std::string("cannot compute the digest of \"") + path.string() + "\": " + error.what(), path);
  }
}

}  // namespace

// Sums the disk space of the files whose extension is in the set, through all subfolders. The set
// must hold lower-case extensions without a dot, or nothing matches. Any failure throws, so a
// partial total is never returned.
std::uint64_t allocatedSizeOfDirectory(const std::filesystem::path& folder, const std::set<std::string>& extensions) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) {
    throw KitFileError("cannot list the folder \"" + folder.string() + "\": " + error.message(), folder);
  }
  std::uint64_t total = 0;
  // Advanced by hand at the end of the body: the ++ of a range loop would throw the library's own
  // exception instead of KitFileError. A default-constructed iterator marks the end.
  for (const fs::recursive_directory_iterator end; it != end;) {
    const fs::path item = it->path();
    const std::string extension = loweredExtension(item);
    if (extensions.count(extension) > 0) {
      struct stat info {};
      // lstat looks at a link itself, so its target adds nothing. The size below comes from
      // st_blocks, which Linux counts in units of 512 bytes whatever the file system's block size:
      // 8 blocks make 4096 bytes even if the file holds one.
      if (::lstat(item.c_str(), &info) != 0) {
        throw KitFileError("cannot read the size of \"" + item.string() + "\": " + std::strerror(errno), item);
      }
      // A folder (a package) or a link counts nothing itself; the files inside a package count by
      // their own extensions.
      if (S_ISREG(info.st_mode)) total += static_cast<std::uint64_t>(info.st_blocks) * 512u;
    } else if (!extension.empty()) {
      // Only a name with an unlisted extension is worth a warning; plain folders and files without
      // an extension are passed over quietly. A folder warned about here is still entered, and its
      // files are counted by their own extensions.
      KespCatalogKitModule::log(
          platform::LogLevel::warning,
          [&] { return extension + " HAS BEEN IGNORED IN " + item.string() + " for types " + setText(extensions); },
          {"allocatedSizeOfDirectory(at:forTypes:)", __FILE__, __LINE__});
    }
    it.increment(error);
    if (error) {
      throw KitFileError("cannot list the folder \"" + folder.string() + "\": " + error.message(), folder);
    }
  }
  return total;
}

// Describes a link itself, not its target. On failure the record comes back with its defaults, so
// callers must expect absent fields.
FileAttributes getFileAttributes(const std::filesystem::path& path) {
  struct statx info {};
  // statx is used because plain stat has no creation time.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    // Taken before the logging calls, which may overwrite errno.
    const std::string reason = std::strerror(errno);
    const platform::LogSite site{"getFileAttributes()", __FILE__, __LINE__};
    KespCatalogKitModule::log(
        platform::LogLevel::error, [&] { return "Could not get file attributes at " + path.string(); }, site);
    KespCatalogKitModule::log(
        platform::LogLevel::error, [&] { return reason; }, site);
    return {};
  }
  FileAttributes attributes;
  attributes.type = fileType(info.stx_mode);
  attributes.size = info.stx_size;
  attributes.fileNumber = static_cast<std::int64_t>(info.stx_ino);
  // Packs the device into one number, major in the upper 32 bits and minor in the lower: 8:1
  // becomes 34359738369.
  attributes.systemNumber = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
  // Not every file system records a creation time; the mask tells whether the field was filled.
  // Without this test a missing date would show as 1970.
  if (info.stx_mask & STATX_BTIME) attributes.creationDate = timePoint(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
  attributes.modificationDate = timePoint(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
  // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
  // becomes 0644.
  attributes.posixPermissions = info.stx_mode & 07777u;
  attributes.ownerAccountID = info.stx_uid;
  attributes.groupOwnerAccountID = info.stx_gid;
  attributes.referenceCount = info.stx_nlink;
  return attributes;
}

std::optional<std::int64_t> availableFileContentIdentifier(const FileResourceValues& values) {
  return values.fileContentIdentifier;
}

// Prefers the identifier already fetched and touches the file only without one. The fallback is
// the inode number, or 0 when the attributes can't be read, so the result is always set and 0 has
// to be taken as unknown.
std::optional<std::int64_t> fileIdentifier(const std::filesystem::path& path,
                                           const std::optional<FileResourceValues>& values) {
  if (values) {
    if (const auto identifier = availableFileContentIdentifier(*values)) return identifier;
  }
  return getFileAttributes(path).fileNumber.value_or(0);
}

// Judges by name alone; the file need not exist. The answer depends on the enabled finder
// features: "a.dop" is a sidecar only while DXO is among them.
bool isSideCar(const std::filesystem::path& path) {
  const std::string extension = loweredExtension(path);
  if (extension.empty()) return false;
  for (const auto feature : KespCatalogKitModule::finderFeatures()) {
    switch (feature) {
      case KespCatalogKitModule::Features::Finder::XMP:
        if (extension == "xmp") return true;
        break;
      case KespCatalogKitModule::Features::Finder::DXO:
        if (extension == "dop") return true;
        break;
      case KespCatalogKitModule::Features::Finder::ON1:
        if (extension == "on1") return true;
        break;
    }
  }
  return false;
}

std::vector<std::uint8_t> sha256Digest(const std::filesystem::path& path) {
  return digestOf(platform::DigestAlgorithm::sha256, path);
}

std::vector<std::uint8_t> md5Digest(const std::filesystem::path& path) {
  return digestOf(platform::DigestAlgorithm::md5, path);
}

// 32 digest bytes give 64 lower-case hexadecimal digits.
std::string contentDigest(const std::filesystem::path& path) {
  std::string text;
  for (const auto& byte : hexByteStrings(sha256Digest(path))) text += byte;
  return text;
}

std::vector<std::string> hexByteStrings(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  // High half first, always two digits: 0xAF gives "af" and 0x05 gives "05".
  for (const std::uint8_t byte : bytes) texts.push_back({digits[byte >> 4], digits[byte & 0x0f]});
  return texts;
}

// Empty, oversized, linked and unreadable files all come back absent, without a distinction. A
// file of exactly maximumBytes is accepted.
std::optional<std::vector<std::uint8_t>> regularFileBytes(const std::filesystem::path& path,
                                                          std::uintmax_t maximumBytes) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > maximumBytes) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // Also catches a stream that did not open and a file that became shorter since its size was
  // taken.
  if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  return bytes;
}

namespace {

// The kernel's own file systems: their files show as regular files of 0 bytes whatever they hold.
bool isKernelFileSystem(const struct statfs& info) {
  // The cast matters where f_type is a signed 32-bit type: a magic number with its top bit set
  // would be negative there and match no case.
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// `askReadable` false leaves out the check for read permission: an opener, which takes an
// unreadable file as openable, need not walk the path a third time to learn it.
std::optional<MasterFileRefusal> refusalOf(const std::string& path, std::optional<std::uint64_t> recordedSize,
                                           bool askReadable) {
  using Case = MasterFileRefusal::Case;
  if (!core::isUsablePathText(path)) {
    std::string shown;
    // Control bytes are shown as "?" to keep the message on one line. The cast keeps bytes from
    // 0x80 up, and with them UTF-8 names, from counting as negative and being replaced.
    for (const char ch : path) shown += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
    return MasterFileRefusal{Case::unusablePath,
                             "The recorded path \"" + shown + "\" holds control characters and names no file"};
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    // ENOTDIR means that a parent in the path is a file, so nothing can exist there either. Other
    // errors, such as a folder that may not be entered, leave open whether the file exists.
    if (error == ENOENT || error == ENOTDIR) return MasterFileRefusal{Case::missing, "No file at " + path};
    return MasterFileRefusal{Case::unreadable, "Cannot read " + path + ": " + core::systemErrorText(error)};
  }
  if (!S_ISREG(info.st_mode)) return MasterFileRefusal{Case::notARegularFile, "Not a regular file: " + path};
  // Comes before the size test, because a kernel file shows 0 bytes and would otherwise be
  // reported as a size mismatch. If statfs fails, the file is treated as an ordinary one.
  struct statfs system {};
  if (::statfs(path.c_str(), &system) == 0 && isKernelFileSystem(system)) {
    return MasterFileRefusal{Case::notARegularFile, "Not a regular file: " + path + " is a file of the system"};
  }
  // Only an empty file contradicts the catalog: with 5000 bytes recorded, 4000 found pass and 0 do
  // not. A recorded size of 0 or none at all skips the test.
  if (recordedSize && *recordedSize > 0 && info.st_size == 0) {
    return MasterFileRefusal{Case::sizeMismatch, "The file " + path + " is empty where the catalog records " +
                                                     std::to_string(*recordedSize) + " bytes"};
  }
  if (askReadable && ::access(path.c_str(), R_OK) != 0) {
    return MasterFileRefusal{Case::unreadable, "Cannot read " + path + ": " + core::systemErrorText(errno)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<MasterFileRefusal> masterFileRefusal(const std::string& path, std::optional<std::uint64_t> recordedSize) {
  return refusalOf(path, recordedSize, true);
}

bool isOpenableMasterFile(const std::string& path) {
  const auto refusal = refusalOf(path, std::nullopt, false);
  // An unreadable file counts as openable, which leaves the actual error to the attempt to open
  // it. No recorded size is passed, so an empty file is openable too.
  return !refusal || refusal->which == MasterFileRefusal::Case::unreadable;
}

std::string catalogPathFollowingLink(const std::string& path) {
  namespace fs = std::filesystem;
  // Trailing slashes are removed because "link/" makes the system look at the folder behind the
  // link, which would hide the link. A lone "/" stays.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::error_code error;
  // Only a link in the last component triggers the resolution; a link higher up leaves the path as
  // given. Once triggered, canonical resolves every component.
  if (trimmed.empty() || !fs::is_symlink(fs::symlink_status(trimmed, error)) || error) return path;
  // A link to nothing is read as given, and fails as given.
  const auto real = fs::canonical(trimmed, error);
  return error ? path : real.string();
}

}  // namespace tremoline::kit
