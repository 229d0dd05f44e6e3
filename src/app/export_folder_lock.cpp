/*
 * Holds a folder for one run through flock on an open descriptor, so the lock lasts as long as
 * that descriptor. When the lock is refused, the folder's device and inode are looked up in
 * /proc/locks to tell which process has it. The same lookup serves the walk over the parent
 * folders, which probes each one with a shared lock and keeps none of them.
 */
#include "app/export_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tremoline::app {

std::optional<long> flockHolder(unsigned long long device, unsigned long long inode) {
  // Lines read "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234567 0 EOF"; the device is major:minor in hex.
  std::ifstream locks("/proc/locks");
  // The first holder whose inode alone matches; returned only when no line matches the device too.
  std::optional<long> sameInode;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter, listed under the lock it waits for
    fields >> mode >> access >> pid >> where;
    if (kind != "FLOCK" || where.empty()) continue;
    unsigned int major = 0, minor = 0;
    unsigned long long node = 0;
    // "fd:01:1234567" gives major 0xfd = 253, minor 1 and inode 1234567, the inode being decimal
    // unlike the other two.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3 || node != inode) continue;
    long holder = 0;
    try {
      holder = std::stol(pid);
    } catch (const std::exception&) {
      continue;
    }
    if (holder <= 0) continue;
    if (makedev(major, minor) == device) return holder;
    // Some file systems list the lock under another device number than stat gives.
    if (!sameInode) sameInode = holder;
  }
  return sameInode;
}

// The base class is initialised before the members, so the message is built from `folder` before
// it is moved from.
ExportFolderLock::Busy::Busy(std::string folder, std::optional<long> holder)
    : std::runtime_error("the export folder " + folder + " is in use by another conversion" +
                         (holder ? " (process " + std::to_string(*holder) + ")" : std::string())),
      folder_(std::move(folder)),
      holder_(holder) {}

ExportFolderLock::ExportFolderLock(const std::string& folder) : folder_(folder) {
  // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
  // keep the lock alive after the destructor.
  descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + folder);
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return;
  // Kept at once, since fstat, the lookup and close may each change errno. The holder has to be
  // sought before the close, as fstat needs the descriptor.
  const int error = errno;
  std::optional<long> holder;
  struct stat status {};
  if (error == EWOULDBLOCK && ::fstat(descriptor_, &status) == 0) holder = flockHolder(status.st_dev, status.st_ino);
  ::close(descriptor_);
  descriptor_ = -1;
  if (error != EWOULDBLOCK) throw std::system_error(error, std::generic_category(), "cannot lock " + folder);
  throw Busy(folder, holder);
}

std::optional<ExportFolderLock::Busy> heldFolderAbove(const std::string& folder) {
  const std::filesystem::path path(folder);
  for (auto above = path.parent_path(); !above.empty(); above = above.parent_path()) {
    // A shared lock is refused while a run holds the folder; taken, it is let go at once.
    const int descriptor = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A parent that cannot be opened is passed over, and so is one whose flock fails for a reason
    // other than being held.
    if (descriptor >= 0) {
      if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        ::flock(descriptor, LOCK_UN);
      } else if (errno == EWOULDBLOCK) {
        std::optional<long> holder;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0) holder = flockHolder(status.st_dev, status.st_ino);
        ::close(descriptor);
        return ExportFolderLock::Busy(above.string(), holder);
      }
      ::close(descriptor);
    }
    // The root is its own parent, so without this the walk would not end; a relative path ends at
    // the empty parent instead.
    if (above == above.parent_path()) break;
  }
  return std::nullopt;
}

ExportFolderLock::~ExportFolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tremoline::app
