#pragma once

// Moving files to the user's Trash as the freedesktop.org Trash specification describes it, so
// file managers show them and can put them back: the file goes into "files/" of a trash folder on
// its own file system, with a ".trashinfo" record of where it came from in "info/".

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

}  // namespace tremoline::platform
