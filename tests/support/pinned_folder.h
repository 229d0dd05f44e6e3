#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace tremoline::tests {

/// Sets an inode flag of a folder for the guard's lifetime: `FS_IMMUTABLE_FL` keeps its entries
/// from being made or removed, `FS_APPEND_FL` lets them be made but not removed. Only root may set
/// them, on a file system that has them: `pinned()` says whether it worked.
class PinnedFolder {
 public:
  PinnedFolder(const std::filesystem::path& folder, int flag) : folder_(folder), flag_(flag) { pinned_ = set(true); }
  ~PinnedFolder() {
    if (pinned_) set(false);
  }
  PinnedFolder(const PinnedFolder&) = delete;
  PinnedFolder& operator=(const PinnedFolder&) = delete;
  bool pinned() const { return pinned_; }

 private:
  bool set(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag_) : (flags & ~flag_);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::filesystem::path folder_;
  int flag_;
  bool pinned_ = false;
};

}  // namespace tremoline::tests
