#include "kit/folders/recursive_folders_scanner.h"

#include <algorithm>
#include <set>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/trash/trash.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

std::string lowerExtensionOf(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// Windows hides its Recycle Bin and system folders by attribute, which Linux does not show: the
// photos the user deleted from a Windows drive would come back as photos of the tree.
bool isHiddenName(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && (name.front() == '.' || platform::isWindowsRecycleBinOrSystemFolder(path));
}

// Deep enough for any real photo tree; a loop of bind mounts or a hostile tree stops here.
constexpr int kMaximumDepth = 256;

}  // namespace

bool isPackageFolder(const std::string& path) {
  static const std::set<std::string> packages = {
      "app",         "bundle",    "framework", "plugin",      "photoslibrary",        "aplibrary",
      "lrdata",      "lrlibrary", "cocatalog", "cosessiondb", "migratedphotolibrary", "luminar",
      "photolibrary"};
  return packages.count(lowerExtensionOf(path)) > 0;
}

std::vector<std::string> listDirectoryContent(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "Could not list directory content at " + folder);
    return entries;
  }
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    if (!isHiddenName(it->path())) entries.push_back(it->path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

RecursiveFoldersScanner::RecursiveFoldersScanner(std::string folderUrl, ResourceKeys keys,
                                                 std::shared_ptr<RecursiveFoldersScannerDelegate> delegate)
    : keys_(keys), delegate_(std::move(delegate)) {
  std::string text = fs::path(folderUrl).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  folderUrl_ = text;
}

void RecursiveFoldersScanner::scan(const Callback& processFile, const Callback& processDirectory) {
  std::error_code error;
  if (!fs::is_directory(folderUrl_, error)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, ">>>> Error While Scanning Volume \n - url: " + folderUrl_ +
                                                     "\n - error: enumerator can't be created");
    return;
  }
  walk(folderUrl_, processFile, processDirectory, 0);
}

void RecursiveFoldersScanner::walk(const fs::path& folder, const Callback& processFile,
                                   const Callback& processDirectory, int depth) {
  if (depth > kMaximumDepth) {
    unreadFolders.emplace_back(folder.string(), "it lies deeper than " + std::to_string(kMaximumDepth) + " folders");
    return;
  }
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  // A folder that cannot be listed is told, not passed over: what it holds is not read.
  fs::directory_iterator it(folder, error);
  if (error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, ">>>> Error While Scanning Volume \n - url: " + folder.string() +
                                                     "\n - error: " + error.message());
    unreadFolders.emplace_back(folder.string(), error.message());
    return;
  }
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  if (error) unreadFolders.emplace_back(folder.string(), error.message());
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& directoryEntry : entries) {
    const fs::path& entry = directoryEntry.path();
    if (isHiddenName(entry)) continue;
    // The listing's own file types where the file system gives them, so a file costs no look-up.
    // Links are not followed: a link could lead out of the tree or round in a loop.
    std::error_code statusError;
    if (directoryEntry.is_symlink(statusError)) {
      links.push_back(entry.string());
      continue;
    }
    if (statusError) continue;
    FolderEntryValues values;
    values.isDirectory = directoryEntry.is_directory(statusError);
    if (statusError) continue;
    values.isPackage = values.isDirectory && isPackageFolder(entry.string());
    if (!values.isDirectory && !directoryEntry.is_regular_file(statusError)) continue;
    if (keys_ == ResourceKeys::extended) values.identity = fileIdentity(entry.string());
    const std::string path = entry.string();
    if (values.isPackage || !values.isDirectory) {
      if (processFile) processFile(path, values);
      files.push_back(path);
      continue;
    }
    if (delegate_ && !delegate_->shouldScanFolder(path)) {
      TREMOLINE_KIT_LOG(platform::LogLevel::debug, ">>>> Skip the descendants from " + path +
                                                       " because the folder is marked as a breakpoint for recursion");
      continue;
    }
    if (processDirectory) processDirectory(path, values);
    folders.push_back(path);
    walk(entry, processFile, processDirectory, depth + 1);
  }
}

}  // namespace tremoline::kit
