#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace tremoline::app {

/// An exclusive lock on an export folder for the length of one run, so that two runs never write
/// into one folder at once. It is a lock on the folder itself (flock on its descriptor): nothing is
/// written into the folder, and the system lets go of it when the process ends, however it ends, so
/// a crashed run leaves no stale lock.
class ExportFolderLock {
 public:
  /// Locks `folder` (which exists) without waiting. Throws ExportFolderLock::Busy when another
  /// process holds it, std::system_error when the folder cannot be opened.
  explicit ExportFolderLock(const std::string& folder);
  ~ExportFolderLock();
  ExportFolderLock(const ExportFolderLock&) = delete;
  ExportFolderLock& operator=(const ExportFolderLock&) = delete;

  const std::string& folder() const { return folder_; }

  /// Another run holds the folder.
  class Busy : public std::runtime_error {
   public:
    Busy(std::string folder, std::optional<long> holder);
    const std::string& folder() const { return folder_; }
    /// The process holding the lock, when the system says.
    const std::optional<long>& holder() const { return holder_; }

   private:
    std::string folder_;
    std::optional<long> holder_;
  };

 private:
  std::string folder_;
  int descriptor_ = -1;
};

/// The nearest folder above `folder` that another run holds, as the Busy its lock would throw: a run
/// inside it would be taken by that run for an entry of its own, and go with its clean-up.
std::optional<ExportFolderLock::Busy> heldFolderAbove(const std::string& folder);

/// The process holding a flock on the file or folder with this device and inode, from /proc/locks.
std::optional<long> flockHolder(unsigned long long device, unsigned long long inode);

}  // namespace tremoline::app
