/*
 * Lists takeout folders, turns their JSON files into metadata and numbers person keywords. A scan
 * lists the root, then calls the closure for one sub-folder at a time, in sorted path order,
 * before it goes on to the next. Problems with single folders or files are gathered in the results
 * instead of ending the work. The metadata functions and the id generator hold no link to the
 * scanner; a caller brings them together.
 */
#include "kit/takeout/takeout_folders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

namespace {

bool isHidden(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name.front() == '.';
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::vector<std::filesystem::path> GooglePhotoFoldersScanner::listDirectoryContent(
    const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error), end;
  // On failure increment() sets the error and makes the iterator the end one, so the error has to
  // be tested again after the loop to tell a failed walk from a finished one.
  for (; !error && it != end; it.increment(error))
    if (!isHidden(it->path())) entries.push_back(it->path());
  // A failure part-way through also drops the entries gathered so far: callers get a whole listing
  // or an empty one.
  if (error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "Could not list directory content at " + folder.string() + ": " + error.message());
    return {};
  }
  // Which folder's copy of a photo becomes its master follows this order: the same takeout gives the
  // same catalog on any file system.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::pair<std::string, std::string>> GooglePhotoFoldersScanner::scan() const {
  std::vector<std::pair<std::string, std::string>> unread;
  for (const auto& entry : listDirectoryContent(folderUrl_)) {
    std::error_code error;
    // Follows symbolic links; an unreadable folder is told, as what it holds is not read.
    if (!std::filesystem::is_directory(entry, error) || error) continue;
    // Listing a folder needs the read permission, reaching the entries in it the execute
    // permission, so both are asked for.
    if (::access(entry.c_str(), R_OK | X_OK) != 0) {
      unread.emplace_back(entry.string(), std::strerror(errno));
      continue;
    }
    processDirectory_(entry, listDirectoryContent(entry));
  }
  return unread;
}

// The first new hash gets 1, the next new one 2, and the first hash again gives 1. Direct calls of
// nextLocalId() draw on the same counter, so they leave gaps between keyword ids but cause no
// duplicates.
std::int64_t GooglePhotoKeywordIdGenerator::keywordId(const std::string& hash) {
  auto it = idByHashes_.find(hash);
  if (it != idByHashes_.end()) return it->second;
  const auto id = nextLocalId();
  idByHashes_.emplace(hash, id);
  return id;
}

std::optional<GenericEntity> GooglePhotoKeywordIdGenerator::makeEntity(const std::string&,
                                                                       const std::optional<std::string>&,
                                                                       const std::optional<std::string>&) {
  throw KitError("Should not generate any GenericEntity in Google Photo");
}

TakeoutFolderMetadata processFolderMetadataFiles(const std::vector<std::filesystem::path>& jsonFiles) {
  return processFolderMetadataFiles(jsonFiles, readTakeoutMetadataFile);
}

TakeoutFolderMetadata processFolderMetadataFiles(
    const std::vector<std::filesystem::path>& jsonFiles,
    const std::function<TakeoutMetadataFile(const std::filesystem::path&)>& read) {
  TakeoutFolderMetadata result;
  for (const auto& path : jsonFiles) {
    // Only TakeoutMetadataError is kept to its file; any other exception from `read` leaves the
    // function and the result is lost.
    try {
      auto file = read(path);
      if (!file.droppedMembers.empty()) {
        std::string message = "Left out wrongly typed members of " + path.string() + ": " + joined(file.droppedMembers);
        TREMOLINE_KIT_LOG(platform::LogLevel::warning, message);
        result.droppedMembers.push_back(std::move(message));
      }
      // Album data goes first when a file gives both, and a file with neither adds nothing here.
      if (file.album)
        result.albumMetadata = std::move(file.album);
      else if (file.photo)
        result.metadataByPath[path.string()] = std::move(*file.photo);
    } catch (const TakeoutMetadataError& error) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "Could not parse json file at " + path.string());
      TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string(error.what()));
      result.failures.push_back(error.what());
    }
  }
  return result;
}

}  // namespace tremoline::kit
