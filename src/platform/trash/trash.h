#pragma once

// Moving files to the user's Trash in the freedesktop.org layout, so
// file managers show them and can put them back: the file goes into "files/" of a trash folder on
// its own file system, with a ".trashinfo" record of where it came from in "info/".

#include <filesystem>
#include <optional>
#include <string>

namespace tremoline::platform {

/// The outcome of one move.
struct TrashResult {
  /// Where the item now lies; absent when it was not moved.
  std::optional<std::string> trashedPath;
  /// Why it was not moved; empty on success.
  std::string error;
  /// The item did not exist (nothing to move).
  bool missing = false;
  bool succeeded() const { return trashedPath.has_value(); }
};

class Trash {
 public:
  /// The home trash: "$XDG_DATA_HOME/Trash", else "~/.local/share/Trash".
  static std::string homeTrashFolder();
  /// Moves the file or folder at `path` to the trash of its file system: the home trash when it
  /// lies on the same file system, else "$topdir/.Trash/$uid" (when that is a sticky folder and
  /// no link) or "$topdir/.Trash-$uid". Never copies: an item that cannot be renamed into a trash
  /// stays where it is and the result says why.
  static TrashResult trashItem(const std::string& path);
};

/// Whether `folder` is a Windows drive's Recycle Bin ("$Recycle.Bin"; the older "RECYCLER" and
/// "RECYCLED" only where they hold a bin's index or per-user folders, as a user's own folder of
/// that name does not) or its "System Volume Information", which Windows hides and Linux shows.
bool isWindowsRecycleBinOrSystemFolder(const std::filesystem::path& folder);

}  // namespace tremoline::platform
