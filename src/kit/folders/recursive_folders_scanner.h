#pragma once

// The walk of a folder tree shared by the folder-tree readers: every folder and file below a root
// in one pass, hidden entries left out, packages (folders that applications treat as one document)
// reported as files and not entered, and folders a delegate marks as breakpoints cut off.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/finder/finder_catalog_integrity.h"

namespace tremoline::kit {

/// What the walk read of one entry.
struct FolderEntryValues {
  bool isDirectory = false;
  bool isPackage = false;
  /// Dates, size and node number; absent with the basic key set, or when they cannot be read.
  std::optional<FileIdentity> identity;
};

/// Lets a host stop the descent into chosen folders.
class RecursiveFoldersScannerDelegate {
 public:
  virtual ~RecursiveFoldersScannerDelegate() = default;
  virtual bool shouldScanFolder(const std::string& path) = 0;
};

/// Whether a folder is a document package of a photo application or of the system ("x.app",
/// "x.photoslibrary", "x.lrdata" ...).
bool isPackageFolder(const std::string& path);

/// Lists one folder without descending, hidden entries left out, in name order; empty (and logged)
/// when the folder cannot be listed.
std::vector<std::string> listDirectoryContent(const std::string& folder);

class RecursiveFoldersScanner {
 public:
  enum class ResourceKeys { basic, extended };
  using Callback = std::function<void(const std::string& path, const FolderEntryValues& values)>;

  RecursiveFoldersScanner(std::string folderUrl, ResourceKeys keys = ResourceKeys::basic,
                          std::shared_ptr<RecursiveFoldersScannerDelegate> delegate = nullptr);

  /// Walks the tree depth first, a folder before what it holds, siblings in name order; each
  /// callback runs before its path is appended to `folders` or `files`. The root is not reported.
  void scan(const Callback& processFile = {}, const Callback& processDirectory = {});

  const std::string& folderUrl() const { return folderUrl_; }
  std::vector<std::string> folders;
  std::vector<std::string> files;
  /// The symbolic links met, in walking order: none is followed.
  std::vector<std::string> links;
  /// The folders that could not be listed (or lie deeper than the walk goes), each with why.
  std::vector<std::pair<std::string, std::string>> unreadFolders;

 private:
  void walk(const std::filesystem::path& folder, const Callback& processFile, const Callback& processDirectory,
            int depth);
  std::string folderUrl_;
  ResourceKeys keys_;
  std::shared_ptr<RecursiveFoldersScannerDelegate> delegate_;
};

}  // namespace tremoline::kit
