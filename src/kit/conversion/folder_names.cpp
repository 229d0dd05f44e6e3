#include "kit/conversion/folder_names.h"

#include <filesystem>
#include <system_error>

#include "core/util/path_string_helpers.h"

namespace fs = std::filesystem;

namespace tremoline::kit {

FolderNames::Spellings& FolderNames::namesIn(const std::string& folder) {
  auto [entry, inserted] = folders_.try_emplace(folder);
  if (inserted) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      entry->second.emplace(core::fileSystemNameKey(name), name);
    }
  }
  return entry->second;
}

bool FolderNames::claim(const std::string& folder, const std::string& name) {
  const std::string key = core::fileSystemNameKey(name);
  std::lock_guard lock(mutex_);
  auto [taken, claimed] = namesIn(folder).try_emplace(key, name);
  return claimed || taken->second == name;
}

std::optional<std::string> FolderNames::spellingIn(const std::string& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto& names = namesIn(folder);
  const auto found = names.find(core::fileSystemNameKey(name));
  if (found == names.end()) return std::nullopt;
  return found->second;
}

void FolderNames::beforeFirstCopy(std::uint64_t device, std::uint64_t inode, const std::function<void()>& tidy) {
  std::lock_guard lock(tidyMutex_);
  if (tidied_.emplace(device, inode).second) tidy();
}

}  // namespace tremoline::kit
