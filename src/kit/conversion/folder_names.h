#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace tremoline::kit {

/// The file names a run gives in each destination folder, compared as a Mac's or Windows' file system
/// compares them (`core::fileSystemNameKey`): "IMG_1.JPG" and "img_1.jpg", or a composed and a
/// decomposed "Café.jpg", would be one file there, whatever this system's own file system allows.
/// Folders are compared alike: "Trip/IMG_1.jpg" and "trip/IMG_1.jpg" are one file there. What a
/// folder held before the run counts from its first claim on.
class FolderNames {
 public:
  /// Claims `name` in `folder`; false when another spelling of it is claimed or lies in the folder,
  /// or the same one in another spelling of the folder. The same spelling twice in one spelling of
  /// the folder is left to the exclusive create that writes the file.
  bool claim(const std::string& folder, const std::string& name);
  /// The spelling of `name` the folder holds or a copy claimed; absent when it has none.
  std::optional<std::string> spellingIn(const std::string& folder, const std::string& name);
  /// Runs `tidy` the first time a copy goes into the folder of this device and inode number, however
  /// the folder is spelled; copies into it wait until it is done.
  void beforeFirstCopy(std::uint64_t device, std::uint64_t inode, const std::function<void()>& tidy);

 private:
  struct Spelling {
    const std::string* folder;  // the folder as it was given, kept in `folderKeys_`
    std::string name;           // the name as written
  };
  using Spellings = std::unordered_map<std::string, Spelling>;  // by the name's key
  /// The names of the folder's key; `spelled` gets the folder as given, as kept here.
  Spellings& namesIn(const std::string& folder, const std::string** spelled);
  std::mutex mutex_;
  std::unordered_map<std::string, Spellings> folders_;  // by the folder's key
  std::unordered_map<std::string, std::string> folderKeys_;  // folder as given -> its key
  std::mutex tidyMutex_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> tidied_;
};

}  // namespace tremoline::kit
