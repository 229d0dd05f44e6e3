/*
 * Moves an item into a trash folder by renaming it, and decides whether a folder is one that
 * Windows keeps for itself. A move first compares devices to pick the home trash or one at the top
 * of the item's own volume, because a rename cannot cross file systems. It then creates the record
 * that claims a name, and only after that renames the item; later failures take the record away
 * again. The folder check is separate and goes from the cheapest test to the dearest.
 */
#include "platform/trash/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace tremoline::platform {

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) { return std::strerror(error); }

// Path= of a trash record: the path with every byte outside the unreserved set and "/" escaped.
std::string escapedPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, so a byte above 127 still gives two indexes from 0 to 15: a space (0x20)
  // becomes "%20" and 0xC3 becomes "%C3".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string deletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Room for any int in each of the six fields ("-2147483648"), so no value is ever cut.
  char text[6 * 11 + 5 + 1];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as "2024-03". The time is local
  // and carries no zone.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool makeFolders(const fs::path& trash) {
  std::error_code error;
  // Folders that already exist are no error, so this can run before each move; it also creates the
  // trash folder itself and its missing parents.
  fs::create_directories(trash / "files", error);
  if (error) return false;
  fs::create_directories(trash / "info", error);
  if (error) return false;
  ::chmod(trash.c_str(), 0700);
  return true;
}

std::optional<dev_t> deviceOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// The mount point holding `path`: the highest ancestor on the same device.
fs::path topDirectory(const fs::path& path, dev_t device) {
  fs::path top = path.parent_path();
  // For "/media/usb/a/b.jpg" with "/media" on another device, this climbs from "/media/usb/a" to
  // "/media/usb" and stops there. An ancestor that cannot be examined ends the climb too.
  for (fs::path parent = top.parent_path(); !parent.empty() && parent != top; parent = parent.parent_path()) {
    auto parentDevice = deviceOf(parent.string());
    if (!parentDevice || *parentDevice != device) break;
    top = parent;
    if (parent == parent.root_path()) break;
  }
  return top;
}

// The trash folder for an item on another file system than the home trash.
std::optional<fs::path> volumeTrash(const fs::path& item, dev_t device) {
  const fs::path top = topDirectory(item, device);
  const std::string uid = std::to_string(::getuid());
  struct stat info {};
  const fs::path shared = top / ".Trash";
  // lstat does not follow links, so a link named ".Trash" fails the folder test. Without the
  // sticky bit, or when the user's folder inside cannot be made, the per-user folder below is
  // tried instead.
  if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
    const fs::path mine = shared / uid;
    if (makeFolders(mine)) return mine;
  }
  const fs::path own = top / (".Trash-" + uid);
  // Something other than a folder, a link included, already has this name; a missing entry passes
  // on and is created.
  if (::lstat(own.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return std::nullopt;
  if (makeFolders(own)) return own;
  return std::nullopt;
}

}  // namespace

std::string Trash::homeTrashFolder() {
  // An empty variable counts as unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return (fs::path(data) / "Trash").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "/") / ".local" / "share" / "Trash").string();
}

TrashResult Trash::trashItem(const std::string& path) {
  TrashResult result;
  std::error_code error;
  const fs::path item = fs::absolute(path, error).lexically_normal();
  struct stat info {};
  // lstat examines a link itself, so a link whose target is gone can still be trashed.
  if (error || ::lstat(item.c_str(), &info) != 0) {
    result.missing = errno == ENOENT || errno == ENOTDIR;
    result.error = "cannot trash " + path + ": " + errorText(errno);
    return result;
  }
  // The home trash serves the file system it is (or would be made) on.
  const fs::path home = homeTrashFolder();
  fs::path existing = home;
  // The home trash may not exist yet, so its nearest existing ancestor tells which device it would
  // be on.
  while (!existing.empty() && !deviceOf(existing.string()) && existing != existing.root_path()) {
    existing = existing.parent_path();
  }
  std::optional<fs::path> trash;
  // An absent device equals no device, so a failed lookup leads to the volume branch. If the home
  // folders cannot be made, the volume's trash is not tried.
  if (deviceOf(existing.string()) == info.st_dev) {
    if (makeFolders(home)) trash = home;
  } else {
    trash = volumeTrash(item, info.st_dev);
  }
  if (!trash) {
    result.error = "cannot trash " + path + ": no trash folder on its file system";
    return result;
  }
  // The record is made first, exclusively: it reserves the name in "files/".
  const std::string name = item.filename().string();
  const std::string stem = fs::path(name).stem().string();
  const std::string extension = fs::path(name).extension().string();
  // "photo.jpg" is tried as itself, then as "photo.2.jpg", "photo.3.jpg" and so on up to 9999.
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + extension;
    const fs::path record = *trash / "info" / (candidate + ".trashinfo");
    // O_EXCL makes checking and claiming the name one step, so two processes trashing the same
    // name cannot both get it; the loser sees EEXIST and tries the next number.
    const int descriptor = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      result.error = "cannot trash " + path + ": " + errorText(errno);
      return result;
    }
    const std::string text =
        "[Trash Info]\nPath=" + escapedPath(item.string()) + "\nDeletionDate=" + deletionDate() + "\n";
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closed even after a failed write, so the descriptor does not leak; close can itself report a
    // write error, so its result counts too.
    const bool closed = ::close(descriptor) == 0;
    const fs::path target = *trash / "files" / candidate;
    if (!written || !closed) {
      ::unlink(record.c_str());
      result.error = "cannot trash " + path + ": cannot write " + record.string();
      return result;
    }
    struct stat existing {};
    // rename would silently replace an existing file of that name, so the target is looked for
    // first.
    if (::lstat(target.c_str(), &existing) == 0) {
      // A leftover without its record: keep it and try the next name.
      ::unlink(record.c_str());
      continue;
    }
    if (::rename(item.c_str(), target.c_str()) != 0) {
      // Saved at once, because the unlink that follows may change errno.
      const int failure = errno;
      ::unlink(record.c_str());
      result.error = "cannot trash " + path + ": " + errorText(failure);
      return result;
    }
    result.trashedPath = target.string();
    return result;
  }
  result.error = "cannot trash " + path + ": no free name in " + trash->string();
  return result;
}

namespace {

std::string lowerCased(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the unsigned parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool holdsOldRecycleBin(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return false;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    const auto name = lowerCased(it->path().filename().string());
    // rfind from position 0 tests the start only, so "S-1-5-21" matches and "xs-1-" does not. One
    // matching entry is enough.
    if (name == "info2" || name == "desktop.ini" || name.rfind("s-1-", 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool isWindowsRecycleBinOrSystemFolder(const fs::path& folder) {
  // Asked of every entry of a folder tree: most names are of no such length.
  static constexpr std::string_view kLongest = "system volume information";
  const auto& native = folder.native();
  // Measures the last component without building a new string: "/mnt/d/RECYCLER" has 15 characters
  // and its last slash at 6, leaving 8. The accepted lengths are 8, 12 and 25, so a name added
  // below needs its length allowed here.
  const auto slash = native.find_last_of('/');
  const auto length = native.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (length != 8 && length != 12 && length != kLongest.size()) return false;
  const auto name = lowerCased(folder.filename().string());
  if (name == "$recycle.bin" || name == "system volume information") return true;
  // The folder is opened only once its name matches, which keeps disk access rare.
  return (name == "recycler" || name == "recycled") && holdsOldRecycleBin(folder);
}

}  // namespace tremoline::platform
