#pragma once

// Catalogs are built under a working name and take their own name only once complete, so that an
// interrupted or failed run never leaves a catalog that looks whole: Lightroom's "NAME.lrcat",
// Capture One's "NAME.cocatalog" package, Luminar's catalog file and the Photos library package are
// all written as "<final name>.partial" first. The folder-tree writer uses ".NAME.partial-XXXXXX".

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

class CatalogCreatorError;
class CatalogCreatorResult;

/// The suffix of a catalog still being written.
inline constexpr std::string_view kPartialCatalogSuffix = ".partial";

/// "<finalPath>.partial".
std::string partialCatalogPath(const std::string& finalPath);

/// Whether a file or folder name is that of an unfinished catalog or folder tree.
bool isPartialCatalogName(std::string_view name);

/// Gives the working catalog (a file or a package) its own name, never over an existing entry.
/// Throws CatalogCreatorError cannotCreateDestination naming the final path.
void publishPartialCatalog(const std::string& workingPath, const std::string& finalPath);

/// Whether a working folder made in `parent` can take the place of `path` by rename(): nothing is
/// there yet, or a real empty folder on `parent`'s disk (not a link, not another disk mounted there).
bool renameCanReplace(const std::string& path, const std::string& parent);

/// Adds the task-error issue that names a catalog left under its working name.
void addUnfinishedCatalogIssue(CatalogCreatorResult& result, const std::string& workingPath, bool cancelled);

/// Removes each folder that holds no file, with its subfolders that hold none: a destination keeps
/// no empty "Masters" or "Videos" folder. Symbolic links and files are never touched.
void removeEmptyFolders(std::initializer_list<std::optional<std::string>> folders);

/// Removes what a writer made while preparing its destination, newest first, each database with its
/// journal files; gives back what is still there, oldest first.
std::vector<std::string> removePreparedEntries(const std::vector<std::string>& made);

/// The error of a failed preparation whose clean-up left `left` behind: the error's own case and
/// text, naming what is left, so that nobody takes a left-over for a whole catalog.
CatalogCreatorError preparationErrorLeaving(const std::exception& error, const std::vector<std::string>& left);

/// The unfinished catalogs and trees inside `folder`, down to `depth` levels (a destination holds its
/// catalog one level down), sorted.
std::vector<std::string> partialCatalogsIn(const std::string& folder, int depth = 2);

}  // namespace tremoline::kit
