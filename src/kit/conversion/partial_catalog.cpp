/*
 * Handles catalogs under their working names: building and recognising such names, publishing a
 * finished catalog by rename, and reporting, finding or clearing what a run leaves. Publishing
 * relies on an exclusive rename rather than on a check made beforehand. The clean-up helpers
 * collect file system errors in error codes instead of throwing, and look at links themselves
 * rather than at their targets. After a failed preparation, the list given back by
 * removePreparedEntries() is what preparationErrorLeaving() puts into the error text.
 */
#include "kit/conversion/partial_catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/file_tasks.h"
#include "kit/support/kit_error.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace fs = std::filesystem;

std::string partialCatalogPath(const std::string& finalPath) { return finalPath + std::string(kPartialCatalogSuffix); }

bool isPartialCatalogName(std::string_view name) {
  // The name must be longer than the suffix: "Trip.lrcat.partial" counts, a bare ".partial" does
  // not.
  if (name.size() > kPartialCatalogSuffix.size() &&
      name.substr(name.size() - kPartialCatalogSuffix.size()) == kPartialCatalogSuffix)
    return true;
  // The folder-tree writer's hidden working folder.
  return name.size() > 1 && name.front() == '.' && name.find(".partial-") != std::string_view::npos;
}

bool renameCanReplace(const std::string& path, const std::string& parent) {
  std::error_code error;
  // The status is that of the entry itself, so a link to an empty folder is refused as not being a
  // folder.
  const auto status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status) || !fs::is_empty(path, error) || error) return false;
  // rename() cannot cross file systems. An empty folder with another disk mounted on it has a
  // different device number from its parent and is refused here.
  struct stat here {}, there {};
  return ::stat(path.c_str(), &here) == 0 && ::stat(parent.c_str(), &there) == 0 && here.st_dev == there.st_dev;
}

void publishPartialCatalog(const std::string& workingPath, const std::string& finalPath) {
  // Equal paths mean the catalog already has its name; an exclusive rename would find the name
  // taken.
  if (workingPath == finalPath) return;
  // The exclusive rename is the check that nothing of that name came meanwhile.
  const int renamed = renameWithoutReplacing(AT_FDCWD, workingPath, AT_FDCWD, finalPath);
  if (renamed != 0) {
    throw CatalogCreatorError::cannotCreateDestination("Cannot give the catalog its name " + finalPath + ": " +
                                                       std::generic_category().message(renamed));
  }
}

void addUnfinishedCatalogIssue(CatalogCreatorResult& result, const std::string& workingPath, bool cancelled) {
  result.addIssue(CatalogCreatorIssueCategory::taskError,
                  CatalogCreatorIssueSubCategory::message(platform::localizedFormat(
                      cancelled ? "Converter.CancelledPartialDestination" : "Converter.UnfinishedPartialDestination",
                      {}, {platform::FormatArg(workingPath)})),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::library, workingPath));
}

namespace {

// True when the folder ended up removed.
bool removeIfEmpty(const fs::path& folder, int depth) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
  bool empty = true;
  // The scan goes on after the first thing that has to stay, so that empty siblings are still
  // removed. With "05" empty and "06" holding a file, "05" goes while "06" and their parent stay.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    const bool subfolder = it->is_directory(kind) && !it->is_symlink(kind);
    if (!subfolder || depth <= 0 || !removeIfEmpty(it->path(), depth - 1)) empty = false;
  }
  // A listing that broke off proves nothing about the rest, so the folder is kept.
  if (error || !empty) return false;
  // rmdir() refuses a folder that is not empty, so a file that arrived after the scan is kept
  // along with its folder.
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

void removeEmptyFolders(std::initializer_list<std::optional<std::string>> folders) {
  // Layouts nest a few levels (project, year, month, day); deeper trees are left as they are.
  for (const auto& folder : folders) {
    if (folder) removeIfEmpty(*folder, 8);
  }
}

namespace {

void collectPartials(const fs::path& folder, int depth, std::vector<std::string>& found) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    if (isPartialCatalogName(name)) {
      found.push_back(it->path().string());
      // An unfinished package or tree is reported as a whole; nothing inside it is listed
      // separately.
      continue;
    }
    std::error_code kind;
    // Depth 1 looks at the folder's own entries, depth 2 also at those of its subfolders. Links
    // are not followed, so the search stays inside the folder and cannot loop.
    if (depth > 1 && it->is_directory(kind) && !it->is_symlink(kind)) collectPartials(it->path(), depth - 1, found);
  }
}

}  // namespace

std::vector<std::string> partialCatalogsIn(const std::string& folder, int depth) {
  std::vector<std::string> found;
  if (depth > 0) collectPartials(folder, depth, found);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> removePreparedEntries(const std::vector<std::string>& made) {
  // Going backwards takes things made inside a folder before the folder itself.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    std::error_code ignored;
    fs::remove_all(*it, ignored);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(*it + suffix, ignored);
  }
  // Asked again rather than trusted from the errors: an entry gone by another way is gone.
  std::vector<std::string> left;
  for (const auto& path : made) {
    for (const std::string& entry : {path, path + "-wal", path + "-shm", path + "-journal"}) {
      std::error_code error;
      // The link's own status is asked, so a link whose target is gone still counts as left. The
      // search in `left` keeps a path from being named twice when `made` repeats it or lists a
      // journal file itself.
      if (fs::exists(fs::symlink_status(entry, error)) && std::find(left.begin(), left.end(), entry) == left.end())
        left.push_back(entry);
    }
  }
  return left;
}

// Meant for a `left` that is not empty: the closing words are put together whatever it holds. Two
// paths come out as "left: A, B".
CatalogCreatorError preparationErrorLeaving(const std::exception& error, const std::vector<std::string>& left) {
  std::string named;
  for (const auto& path : left) named += (named.empty() ? "" : ", ") + path;
  const std::string leftText = "; what was made for the new catalog could not all be removed, left: " + named;
  using Case = CatalogCreatorError::Case;
  if (const auto* creatorError = dynamic_cast<const CatalogCreatorError*>(&error)) {
    switch (creatorError->which()) {
      case Case::cancelled:
        // A stop stays a stop.
        return *creatorError;
      case Case::unknownError:
      case Case::inconsistentState:
        // These cases carry no text of their own: theirs goes into the reason.
        return {Case::cannotCreateDestination, creatorError->localizedDescription() + leftText};
      default:
        // Case and name stay as they were, so code that tells errors apart by them still can; only
        // the reason grows.
        return {creatorError->which(), creatorError->reason() + leftText, creatorError->name()};
    }
  }
  // An exception of another type has no case to keep and becomes cannotCreateDestination with its
  // own description.
  return {Case::cannotCreateDestination, localizedDescriptionOf(error) + leftText};
}

}  // namespace tremoline::kit
