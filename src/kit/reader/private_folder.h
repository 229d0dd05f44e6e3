#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// A folder only this user can enter (mode 0700), made with mkdtemp under `root` on first use, for the
/// files a reader hands out while it is loaded (previews written from catalog data). Files are created
/// exclusively and never through a symbolic link. The folder and its files go with `remove()` or the
/// destructor; a write after `remove()` makes a new folder.
class PrivateFolder {
 public:
  PrivateFolder(std::string root, std::string prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  /// Writes `data` to a new file named `fileName` (made one safe path component); returns its path.
  /// Throws std::runtime_error when the folder or the file cannot be made.
  std::string writeFile(const std::string& fileName, const std::vector<std::uint8_t>& data);
  /// The folder while it exists.
  std::optional<std::string> path() const;
  void remove();

 private:
  std::string ensureFolder();

  mutable std::mutex mutex_;
  std::string root_;
  std::string prefix_;
  std::optional<std::string> path_;
};

}  // namespace tremoline::kit
