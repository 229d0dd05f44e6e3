/*
 * Maps each folder key to the name keys taken there, each with the spelling that took it first.
 * Claims and lookups share one mutex and read a folder's listing when its spelling is first seen;
 * tidying has its own mutex, so claims need not wait for it.
 */
#include "kit/conversion/folder_names.h"

#include <filesystem>
#include <system_error>

#include "core/util/path_string_helpers.h"

namespace fs = std::filesystem;

namespace tremoline::kit {

FolderNames::Spellings& FolderNames::namesIn(const std::string& folder, const std::string** spelled) {
  // Two spellings of one folder there ("Trip" and "trip") are one folder: their files meet in it.
  auto [known, first] = folderKeys_.try_emplace(folder);
  if (first) known->second = core::fileSystemNameKey(folder);
  *spelled = &known->first;
  auto& names = folders_[known->second];
  if (first) {
    // A missing or unreadable folder sets the error and ends the loop; the listing is not retried.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::string name = it->path().filename().string();
      const std::string key = core::fileSystemNameKey(name);
      names.try_emplace(key, Spelling{*spelled, std::move(name)});
    }
  }
  return names;
}

bool FolderNames::claim(const std::string& folder, const std::string& name) {
  const std::string key = core::fileSystemNameKey(name);
  std::lock_guard lock(mutex_);
  const std::string* spelled = nullptr;
  auto [taken, claimed] = namesIn(folder, &spelled).try_emplace(key, Spelling{spelled, name});
  // Comparing pointers is enough: each folder spelling has one node in the map, and rehashing does
  // not move it.
  return claimed || (taken->second.folder == spelled && taken->second.name == name);
}

std::optional<std::string> FolderNames::spellingIn(const std::string& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::string* spelled = nullptr;
  const auto& names = namesIn(folder, &spelled);
  const auto found = names.find(core::fileSystemNameKey(name));
  if (found == names.end()) return std::nullopt;
  return found->second.name;
}

void FolderNames::beforeFirstCopy(std::uint64_t device, std::uint64_t inode, const std::function<void()>& tidy) {
  std::lock_guard lock(tidyMutex_);
  // The pair is recorded before the call, so a tidy that throws is not repeated.
  if (tidied_.emplace(device, inode).second) tidy();
}

}  // namespace tremoline::kit
