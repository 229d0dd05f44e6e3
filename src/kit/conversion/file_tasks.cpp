#include "kit/conversion/file_tasks.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/util/file_system_helpers.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_space.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/folder_names.h"
#include "kit/reader/engine_support.h"
#include "kit/support/file_utilities.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TaskResult> plainSuccess() {
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::string lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return fs::path(trimmed).filename().string();
}

// A file name from a catalog, made safe as one component of a destination path.
std::string safeFileName(const std::string& name) { return sanitizedPathComponent(name); }

bool existsFollowingLinks(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Whether anything holds the name, a link to nothing or out of the tree included: no copy takes it.
bool nameIsTaken(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool isLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// Copies what is left of `source` into `target` in the kernel, else by reading and writing; false
// with `error` set when the bytes did not all arrive (a file that shrinks while copied included).
bool copyBytes(int source, int target, off_t remaining, int& error) {
  bool failed = false;
  errno = 0;
  while (remaining > 0) {
    const ssize_t sent = ::copy_file_range(source, nullptr, target, nullptr, static_cast<size_t>(remaining), 0);
    if (sent > 0) {
      remaining -= sent;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      // Copy what is left by reading and writing.
      char buffer[1 << 16];
      while (remaining > 0) {
        const ssize_t got =
            ::read(source, buffer, static_cast<size_t>(std::min<off_t>(remaining, static_cast<off_t>(sizeof buffer))));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          failed = true;
          if (got == 0) errno = EIO;
          break;
        }
        remaining -= got;
        for (ssize_t done = 0; done < got;) {
          const ssize_t put = ::write(target, buffer + done, static_cast<size_t>(got - done));
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) {
            failed = true;
            break;
          }
          done += put;
        }
        if (failed) break;
      }
      break;
    }
    failed = true;
    break;
  }
  if (failed) error = errno != 0 ? errno : EIO;
  return !failed;
}

// Whether the copy holds as many bytes as the source had when it was opened: nothing that did not
// arrive whole counts as copied.
bool arrivedWhole(int target, const struct stat& source) {
  struct stat copied {};
  return ::fstat(target, &copied) == 0 && copied.st_size == source.st_size;
}

// The copy did not fit: the message names the full device and what the file needed.
[[noreturn]] void throwNoSpace(const fs::path& from, const fs::path& to, off_t size) {
  throw FilePathError(FilePathError::Case::noSpace,
                      noSpaceMessage(to.parent_path().string(), static_cast<std::uint64_t>(std::max<off_t>(size, 0))) +
                          ": " + from.string() + " was not copied to " + to.string());
}

// A copy is made under a hidden name of our own beside its final one and takes that name only
// once whole: a run killed midway (power cut, SIGKILL) leaves nothing that passes for a copy.
constexpr std::string_view kUnfinishedCopyPrefix = ".tremoline-copy-";

// The copy's descriptor under a fresh hidden name in `folder`; -1 with errno set when none is made.
int openUnfinishedCopy(int folder, std::string& name, mode_t mode) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name = std::string(kUnfinishedCopyPrefix) + platform::randomUUIDText();
    const int descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Writes what the source holds into the copy and closes it: the error number, 0 when it is whole.
int fillCopy(int source, const struct stat& info, int target, const std::string& finalPath) {
  int error = copyFaultFor(finalPath);
  bool failed = error != 0 || !copyBytes(source, target, info.st_size, error);
  if (!failed && !arrivedWhole(target, info)) {
    failed = true;
    error = EIO;
  }
  if (::close(target) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  return failed ? (error != 0 ? error : EIO) : 0;
}

// Gives the whole copy its name, never replacing what is there (EEXIST then): the error number, 0
// once it has its name.
int publishCopy(int folder, const std::string& hidden, const std::string& name) {
  return renameWithoutReplacing(folder, hidden, folder, name);
}

// The hidden copies a killed run left in the folder go before this run's first copy into it: they
// are no copies, and a merge would otherwise leave them for the user to find.
void removeUnfinishedCopies(int folder, FolderNames* names) {
  struct stat self {};
  if (!names || ::fstat(folder, &self) != 0) return;
  names->beforeFirstCopy(self.st_dev, self.st_ino, [folder] {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
      ::close(listing);
      return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(entries)) {
      if (isUnfinishedCopyName(entry->d_name)) found.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const auto& name : found) {
      struct stat info {};
      if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        ::unlinkat(folder, name.c_str(), 0);
    }
  });
}

// A plain file is copied through two descriptors: the exclusive rename is the check that nothing
// is replaced, and the source is looked at once. Conversions copy thousands of small files, where
// the extra look-ups of a generic copy cost more than the bytes.
bool copyPlainFile(const fs::path& from, const fs::path& to, std::error_code& ec, std::optional<mode_t> mode,
                   FolderNames* names) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  struct stat info {};
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    return false;  // not a plain file: the generic copy decides
  }
  const fs::path parent = to.has_parent_path() ? to.parent_path() : fs::path(".");
  const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    ec.assign(errno, std::generic_category());
    ::close(source);
    return true;
  }
  removeUnfinishedCopies(folder, names);
  const std::string name = to.filename().string();
  std::string hidden;
  const int target = openUnfinishedCopy(folder, hidden, mode.value_or(info.st_mode & 07777));
  if (target < 0) {
    ec.assign(errno, std::generic_category());
    ::close(folder);
    ::close(source);
    return true;
  }
  int error = fillCopy(source, info, target, to.string());
  ::close(source);
  if (error == 0) error = publishCopy(folder, hidden, name);
  // A half-made copy is never left behind.
  if (error != 0) {
    ::unlinkat(folder, hidden.c_str(), 0);
    ec.assign(error, std::generic_category());
  }
  ::close(folder);
  if (error != 0 && isNoSpaceError(error)) throwNoSpace(from, to, info.st_size);
  return true;
}

void requireRegularFile(const std::string& from);

}  // namespace

void writeSmallFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int error = fd < 0 ? errno : copyFaultFor(path);
  for (std::size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return;
  if (fd >= 0) ::unlink(path.c_str());
  throwUnwrittenFile(path, path, error, bytes.size());
}

void throwUnwrittenFile(const std::string& path, const std::string& what, int error, std::size_t bytes) {
  if (isNoSpaceError(error)) {
    throw FilePathError(FilePathError::Case::noSpace, noSpaceMessage(fs::path(path).parent_path().string(), bytes) +
                                                          ": " + what + " was not written");
  }
  throw FilePathError(FilePathError::Case::copyFailed, "Cannot write " + what + ": " + core::systemErrorText(error));
}

namespace {

void copyItem(const fs::path& from, const fs::path& to, std::optional<mode_t> mode, FolderNames* names) {
  // Opening the source tells whether it can be read; only its kind is looked at first.
  requireRegularFile(from.string());
  std::error_code ec;
  if (!copyPlainFile(from, to, ec, mode, names)) {
    throw FilePathError(FilePathError::Case::notARegularFile, "Not a regular file, not copied: " + from.string());
  }
  if (!ec) return;
  if (ec == std::errc::no_such_file_or_directory && !existsFollowingLinks(from)) {
    throw FilePathError(FilePathError::Case::doesNotExist, "No item to copy at " + from.string());
  }
  if (ec == std::errc::file_exists) {
    throw FilePathError(FilePathError::Case::alreadyExists, "An item already exists at " + to.string());
  }
  throw FilePathError(FilePathError::Case::copyFailed,
                      "Failed to copy " + from.string() + " to " + to.string() + ": " + core::systemErrorText(ec));
}

// The names a copy tries in turn: its own, then "<stem><n>.<ext>" (n = 1, 2 ...).
std::string numberedName(const std::string& name, unsigned long long n) { return core::numberedPathComponent(name, n); }

// The first of those names that nothing in the folder holds (a link counts by what it names).
std::string freeNameIn(const DestinationFolder& folder, const std::string& name) {
  for (unsigned long long n = 0;; ++n) {
    const std::string candidate = numberedName(name, n);
    struct stat info {};
    if (::fstatat(folder.descriptor(), candidate.c_str(), &info, 0) != 0) return candidate;
  }
}

// The first of the names a copy tries, from the n-th on, that no other spelling takes in the folder
// (another file system than this one may open the folder).
std::string claimedName(FolderNames* names, const std::string& folder, const std::string& name, unsigned long long& n) {
  std::string candidate = numberedName(name, n);
  while (names && !names->claim(folder, candidate)) candidate = numberedName(name, ++n);
  return candidate;
}

// Copies into an opened destination folder under `name` or, unless collisions are allowed, the
// first free numbered name: the exclusive rename of the whole copy in the folder is both the test
// that a name is free and the promise that nothing is replaced. With `names`, a name another
// spelling took is no free name either. Returns the copy's path; throws as `copyItem`.
fs::path copyIntoFolder(const fs::path& from, const DestinationFolder& folder, const std::string& name,
                        bool allowCollisions, std::optional<mode_t> mode = std::nullopt, FolderNames* names = nullptr) {
  requireRegularFile(from.string());
  const auto pathOf = [&folder](const std::string& entry) { return fs::path(folder.path()) / entry; };
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    const int error = errno;
    if ((error == ENOENT || error == ENOTDIR) && !existsFollowingLinks(from)) {
      throw FilePathError(FilePathError::Case::doesNotExist, "No item to copy at " + from.string());
    }
    const fs::path to = pathOf(allowCollisions ? name : freeNameIn(folder, name));
    throw FilePathError(FilePathError::Case::copyFailed,
                        "Failed to copy " + from.string() + " to " + to.string() + ": " + core::systemErrorText(error));
  }
  struct stat info {};
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    throw FilePathError(FilePathError::Case::notARegularFile, "Not a regular file, not copied: " + from.string());
  }
  removeUnfinishedCopies(folder.descriptor(), names);
  unsigned long long n = 0;
  std::string candidate = allowCollisions ? name : claimedName(names, folder.path(), name, n);
  std::string hidden;
  const int target = openUnfinishedCopy(folder.descriptor(), hidden, mode.value_or(info.st_mode & 07777));
  if (target < 0) {
    const int error = errno;
    ::close(source);
    throw FilePathError(
        FilePathError::Case::copyFailed,
        "Failed to copy " + from.string() + " to " + pathOf(candidate).string() + ": " + core::systemErrorText(error));
  }
  int error = fillCopy(source, info, target, pathOf(candidate).string());
  ::close(source);
  // The first of the names that is free when the copy is whole.
  while (error == 0) {
    error = publishCopy(folder.descriptor(), hidden, candidate);
    if (error != EEXIST || allowCollisions) break;
    candidate = claimedName(names, folder.path(), name, ++n);
    error = 0;
  }
  if (error != 0) {
    // A half-made copy is never left behind.
    ::unlinkat(folder.descriptor(), hidden.c_str(), 0);
    if (isNoSpaceError(error)) throwNoSpace(from, pathOf(candidate), info.st_size);
    if (error == EEXIST) {
      throw FilePathError(FilePathError::Case::alreadyExists,
                          "An item already exists at " + pathOf(candidate).string());
    }
    throw FilePathError(
        FilePathError::Case::copyFailed,
        "Failed to copy " + from.string() + " to " + pathOf(candidate).string() + ": " + core::systemErrorText(error));
  }
  return pathOf(candidate);
}

}  // namespace

namespace {

// Only a regular file is copied (a link to one included, never a file of the kernel's own such as
// /proc/self/mem, which shows 0 bytes): a catalog can name a folder, a device or a text cut short by
// a NUL, and none of them is a master. The file itself is not opened, so a pipe cannot hold the run.
void requireRegularFile(const std::string& from) {
  const auto refusal = masterFileRefusal(from);
  if (!refusal) return;
  switch (refusal->which) {
    case MasterFileRefusal::Case::unreadable:
      // Refused before anything is made for it: "Cannot read …" and the reason.
      throw FilePathError(FilePathError::Case::copyFailed, refusal->message);
    case MasterFileRefusal::Case::unusablePath:
      throw FilePathError(FilePathError::Case::unusablePath, refusal->message);
    case MasterFileRefusal::Case::missing:
      throw FilePathError(FilePathError::Case::doesNotExist, "No item to copy at " + from);
    default:
      throw FilePathError(FilePathError::Case::notARegularFile, "Not a regular file, not copied: " + from);
  }
}

}  // namespace

void requireCopyableFile(const std::string& from) { requireRegularFile(from); }

std::string uncopiedOfflineFileText() {
  return "a copy of its file, which is offline; the catalog refers to the file where it was";
}

std::string unfoundReferencedFileText() {
  return "its file, which is not on this machine; the catalog refers to the file where it was, shown as offline";
}

int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  const auto call = [](std::string_view name, const auto& make) {
    if (const int fault = renameFaultFor(name)) {
      errno = fault;
      return -1;
    }
    return make();
  };
  if (call("renameat2",
           [&] { return ::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE); }) == 0)
    return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  // Some network and FAT mounts refuse the exclusive rename: a hard link fails just as well on a
  // name that is taken.
  if (call("linkat", [&] { return ::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0); }) == 0) {
    ::unlinkat(fromFolder, from.c_str(), 0);
    return 0;
  }
  error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK) return error;
  // Nor hard links (nor of a folder): only a look before the rename is left, and the export folder
  // is held for the run.
  struct stat there {};
  if (::fstatat(toFolder, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

namespace {

// The path of an open folder, as the kernel names it.
std::string openFolderPath(int folder) {
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(self.c_str(), resolved, sizeof resolved);
  return length > 0 && length < static_cast<ssize_t>(sizeof resolved)
             ? std::string(resolved, static_cast<std::size_t>(length))
             : std::string();
}

// Writes `bytes` into a new file under a fresh hidden name in `folder`: the error number, 0 once
// the file is whole under `hidden`. Nothing is left behind on a failure.
int writeUnfinishedFile(int folder, std::string& hidden, std::string_view bytes, const std::string& name) {
  const int target = openUnfinishedCopy(folder, hidden, 0666);
  if (target < 0) return errno != 0 ? errno : EIO;
  int error = copyFaultFor([folder, &name] { return (fs::path(openFolderPath(folder)) / name).string(); });
  for (std::size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t written = ::write(target, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(target) != 0 && error == 0) error = errno;
  if (error != 0) ::unlinkat(folder, hidden.c_str(), 0);
  return error;
}

}  // namespace

int createWholeFile(int folder, const std::string& name, std::string_view bytes, FolderNames* names) {
  removeUnfinishedCopies(folder, names);
  std::string hidden;
  int error = writeUnfinishedFile(folder, hidden, bytes, name);
  if (error != 0) return error;
  error = publishCopy(folder, hidden, name);
  if (error != 0) ::unlinkat(folder, hidden.c_str(), 0);
  return error;
}

int replaceWholeFile(int folder, const std::string& name, std::string_view bytes) {
  std::string hidden;
  const int error = writeUnfinishedFile(folder, hidden, bytes, name);
  if (error != 0) return error;
  if (::renameat(folder, hidden.c_str(), folder, name.c_str()) == 0) return 0;
  const int failed = errno;
  ::unlinkat(folder, hidden.c_str(), 0);
  return failed;
}

bool isUnfinishedCopyName(std::string_view name) {
  if (name.size() != kUnfinishedCopyPrefix.size() + 36 ||
      name.substr(0, kUnfinishedCopyPrefix.size()) != kUnfinishedCopyPrefix)
    return false;
  const std::string_view uuid = name.substr(kUnfinishedCopyPrefix.size());
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? uuid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(uuid[i]))) return false;
  }
  return true;
}

std::string standardizedFilePath(const std::string& path) {
  std::string expanded = path;
  if (!expanded.empty() && expanded[0] == '~' && (expanded.size() == 1 || expanded[1] == '/')) {
    if (const char* home = std::getenv("HOME")) expanded = std::string(home) + expanded.substr(1);
  }
  std::string normal = fs::path(expanded).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string plannedCopyName(const std::string& fromPath, const std::optional<std::string>& newName) {
  return safeFileName(newName ? *newName : lastComponent(fromPath));
}

bool haveSameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // A file of the kernel's own shows 0 bytes: it never stands for a copy made before.
  if (masterFileRefusal(a.string()) || !fs::is_regular_file(a, ec) || !fs::is_regular_file(fs::symlink_status(b, ec)))
    return false;
  const auto size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> left(1 << 16), right(1 << 16);
  while (first && second) {
    first.read(left.data(), static_cast<std::streamsize>(left.size()));
    second.read(right.data(), static_cast<std::streamsize>(right.size()));
    if (first.gcount() != second.gcount()) return false;
    if (!std::equal(left.begin(), left.begin() + first.gcount(), right.begin())) return false;
  }
  return first.eof() && second.eof();
}

std::shared_ptr<DestinationFolder> DestinationFolder::open(const std::string& path,
                                                           const ConversionCoordinator& coordinator) {
  if (path.empty()) return nullptr;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  // The folder the descriptor holds, every link resolved, is what must lie inside: checked once
  // here, it cannot change under the files made through the descriptor.
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(self.c_str(), resolved, sizeof resolved);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof resolved) || resolved[0] != '/' ||
      !coordinator.isInsideDestination(std::string(resolved, static_cast<std::size_t>(length)))) {
    ::close(descriptor);
    return nullptr;
  }
  return std::shared_ptr<DestinationFolder>(new DestinationFolder(path, descriptor));
}

DestinationFolder::~DestinationFolder() { ::close(descriptor_); }

std::unique_ptr<TaskResult> FileManagerCreateFolderTask::run(CoordinatorTaskContext&,
                                                             ConversionCoordinator& coordinator) {
  std::error_code ec;
  if (const auto root = coordinator.destinationRoot(); root && !coordinator.isInsideDestination(path_)) {
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        "FileManagerCreateFolderTask", "The folder " + path_ + " would be made outside the destination " + *root,
        lastComponent(path_)));
  }
  fs::create_directories(path_, ec);
  if (!ec && fs::is_directory(path_, ec)) return plainSuccess();
  return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
      "FileManagerCreateFolderTask", "FileSystem error [Failed to create the folder path]", lastComponent(path_)));
}

std::unique_ptr<TaskResult> FileManagerCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
  try {
    coordinator.requireInsideDestination(toPath_);
    copyItem(fromPath_, toPath_, std::nullopt, &coordinator.folderNames());
    coordinator.noteWrittenFile(toPath_);
    return plainSuccess();
  } catch (const KitError& e) {
    if (const auto* path = dynamic_cast<const FilePathError*>(&e);
        path && path->which() == FilePathError::Case::noSpace)
      coordinator.noteOutOfSpace(e.what());
    engine_detail::logger().log(platform::LogLevel::debug,
                                engine_detail::fillFormat("FileManagerTask error %@ when copying from %@ to %@",
                                                          {e.localizedDescription(), fromPath_, toPath_}),
                                {"run(with:coordinator:)", __FILE__, __LINE__});
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        "FileManagerCopyItemTask",
        "FileSystem error [Failed to copy a file] for '" + fromPath_ + "': " + e.localizedDescription(),
        itemName_.empty() ? lastComponent(fromPath_) : itemName_));
  }
}

std::unique_ptr<TaskResult> PathCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
  const fs::path target = path_.empty() ? fs::path(".") : path_;
  std::error_code ec;
  if (const auto root = coordinator.destinationRoot(); root && !coordinator.isInsideDestination(target.string())) {
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        "PathCreateFolderTask", "The folder " + target.string() + " would be made outside the destination " + *root,
        lastComponent(path_.string())));
  }
  fs::create_directories(target, ec);
  if (!ec && fs::is_directory(target, ec)) return plainSuccess();
  return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
      "PathCreateFolderTask", "FileSystem error [Failed to create the folder path]", lastComponent(path_.string())));
}

std::string PathCopyItemTask::debugDescription() const {
  return "PathCopyItemTask from path: " + fromPath_.string() + " to folder: " + toFolder_.string() +
         (allowCollisions_ ? " WITH collision" : " WITHOUT collision");
}

std::optional<std::string> failedTaskItem(const CoordinatorTask& task) {
  const auto* copy = dynamic_cast<const PathCopyItemTask*>(&task);
  if (!copy || copy->itemName().empty()) return std::nullopt;
  return copy->itemName();
}

std::unique_ptr<TaskResult> PathCopyItemTask::run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) {
  try {
    return copy(context, coordinator);
  } catch (const FilePathError& e) {
    // Every copy after this one would fail alike: the run stops and says why.
    if (e.which() == FilePathError::Case::noSpace) coordinator.noteOutOfSpace(e.what());
    if (!masterUuid_.empty()) coordinator.noteDroppedMaster(masterUuid_);
    throw;
  } catch (...) {
    if (!masterUuid_.empty()) coordinator.noteDroppedMaster(masterUuid_);
    throw;
  }
}

std::optional<fs::path> PathCopyItemTask::earlierNumberedCopy(const std::string& name,
                                                              ConversionCoordinator& coordinator) const {
  // The folder's names by their spelling key, as the earlier run chose free names: a name another
  // spelling took was passed over there too.
  for (unsigned long long n = 1;; ++n) {
    const auto spelling = coordinator.folderNames().spellingIn(toFolder_.string(), numberedName(name, n));
    if (!spelling) return std::nullopt;
    const fs::path candidate = toFolder_ / *spelling;
    // Only a file inside can be an earlier copy: a link out of the tree under that name is none.
    if (!existsFollowingLinks(candidate) || !coordinator.isInsideDestination(candidate.string())) continue;
    // A copy another item of this run holds or took is not this item's.
    if (coordinator.wasWrittenByRun(candidate.string()) || coordinator.wasReused(candidate.string())) continue;
    if (haveSameBytes(fromPath_, candidate) && reuseIdentical_(candidate.string(), coordinator)) return candidate;
  }
}

std::unique_ptr<TaskResult> PathCopyItemTask::copy(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
  // Elsewhere the copy is known by its planned name: another one is noted as a rename.
  const fs::path planned = toFolder_ / plannedCopyName(fromPath_.string(), newName_);
  std::optional<std::string> given = newName_;
  if (nameWhenRun_)
    if (auto name = nameWhenRun_(coordinator)) given = std::move(name);
  const std::string name = plannedCopyName(fromPath_.string(), given);
  // A name no file can have here (a backslash, a control character, too long) is a rename as a taken one is.
  const std::string asGiven = newName_ ? *newName_ : lastComponent(fromPath_.string());
  const fs::path first = toFolder_ / name;
  // A preview comes from the reader's private folder, where files are the owner's alone: its copy
  // gets the mode a new file gets, as a master's copy has its master's.
  const std::optional<mode_t> mode =
      createdObjectType_ == CatalogObjectType::preview ? std::optional<mode_t>(0666) : std::nullopt;
  // Through the opened folder, a copy under one plain name stays inside without a check of its own.
  const bool through = folder_ && folder_->holdsPath(first);
  // A link under the name is passed over for a free name (below): then only the folder must lie inside.
  if (!through)
    coordinator.requireInsideDestination(isLink(first) && !allowCollisions_ ? toFolder_.string() : first.string());
  if (reuseIdentical_ && haveSameBytes(fromPath_, first) && reuseIdentical_(first.string(), coordinator)) {
    coordinator.noteReusedFile(first.string());
  } else if (const auto earlier = reuseIdentical_ ? earlierNumberedCopy(name, coordinator) : std::nullopt) {
    // An earlier run gave this item a free name: the merge keeps that copy rather than add another.
    coordinator.setCollision(earlier->string(), standardizedFilePath(fromPath_.string()));
    coordinator.noteReusedFile(earlier->string());
  } else if (through) {
    const fs::path destination =
        copyIntoFolder(fromPath_, *folder_, name, allowCollisions_, mode, &coordinator.folderNames());
    if (destination.filename() != planned.filename())
      coordinator.setCollision(destination.string(), standardizedFilePath(fromPath_.string()));
    if (destination.filename() != asGiven && createdObjectType_ != CatalogObjectType::preview)
      coordinator.noteRenamedCopy(asGiven, destination.string());
    coordinator.noteWrittenFile(destination.string());
  } else {
    fs::path destination = first;
    if (!allowCollisions_) {
      unsigned long long n = 0;
      auto& names = coordinator.folderNames();
      for (destination = toFolder_ / claimedName(&names, toFolder_.string(), name, n); nameIsTaken(destination);)
        destination = toFolder_ / claimedName(&names, toFolder_.string(), name, ++n);
    }
    if (destination.filename() != planned.filename())
      coordinator.setCollision(destination.string(), standardizedFilePath(fromPath_.string()));
    if (destination != first || destination.filename() != planned.filename())
      coordinator.requireInsideDestination(destination.string());
    copyItem(fromPath_, destination, mode, &coordinator.folderNames());
    // A preview's name is the writer's own, no name of the source's.
    if (destination.filename() != asGiven && createdObjectType_ != CatalogObjectType::preview)
      coordinator.noteRenamedCopy(asGiven, destination.string());
    coordinator.noteWrittenFile(destination.string());
  }
  if (!createdObjectType_) return plainSuccess();
  switch (*createdObjectType_) {
    case CatalogObjectType::master:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
    case CatalogObjectType::version:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 0, 1, 0));
    case CatalogObjectType::videoMaster:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withVideoCounts(true, 1, 0));
    case CatalogObjectType::videoVersion:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withVideoCounts(true, 0, 1));
    case CatalogObjectType::album:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withAlbumCounts(true, 1, 0));
    case CatalogObjectType::face:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withFaces(1));
    case CatalogObjectType::preview:
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 0, 0, 1));
    default:
      return plainSuccess();
  }
}

}  // namespace tremoline::kit
