#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_labels.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Failures of the file-path operations the file tasks use; the message names the paths.
class FilePathError : public KitError {
 public:
  enum class Case { doesNotExist, alreadyExists, createFolder, copyFailed, notARegularFile, unusablePath, noSpace };
  FilePathError(Case which, std::string message) : KitError(std::move(message)), case_(which) {}
  Case which() const { return case_; }

 private:
  Case case_;
};

/// Whether both are regular files with the same bytes (`b` itself, not what a link at `b` names).
bool haveSameBytes(const std::filesystem::path& a, const std::filesystem::path& b);
/// Throws FilePathError naming the path unless it is a readable regular file (a link to one counts) and its
/// text holds no NUL or other control character: a catalog can name a folder, a device or a path cut short.
void requireCopyableFile(const std::string& path);
/// What a copying run does not carry of a photo or video whose referenced file is offline (its disk
/// not mounted, or another machine's folder): the photo is converted, referring to the file.
std::string uncopiedOfflineFileText();
/// What a referencing run does not carry of a photo or video whose file is not on this machine: the
/// photo is converted, referring to a file the new catalog shows offline.
std::string unfoundReferencedFileText();
/// Whether `name` is the hidden name a copy has until it is whole (".tremoline-copy-" and a UUID):
/// one that a run leaves is cut short, never a copy.
bool isUnfinishedCopyName(std::string_view name);
/// "~" expanded, "." and ".." removed, separators collapsed, no trailing separator.
std::string standardizedFilePath(const std::string& path);
/// The name a copy of `fromPath` is given before any renaming: `newName`, else the source's last
/// component, made safe as one path component. Whatever is written beside the copy (its sidecar)
/// takes its base name from this, so the two never part.
std::string plannedCopyName(const std::string& fromPath, const std::optional<std::string>& newName);

/// Writes `bytes` as the file at `path` with one open, one write and one close, replacing what was
/// there: a run writes tens of thousands of small files, where a temporary name and a rename cost
/// more than the bytes. A file that is not written whole is removed. Throws FilePathError
/// (`noSpace` when the device is full, else `copyFailed`) naming the path.
void writeSmallFile(const std::string& path, std::string_view bytes);
/// Throws the FilePathError of a file of `bytes` that could not be written at `path` (`what` names
/// it in the message, "the XMP sidecar /a/b.xmp"): `noSpace` naming the device when it is full, so
/// that the run stops as at a copy that did not fit, else `copyFailed` with the system's reason.
[[noreturn]] void throwUnwrittenFile(const std::string& path, const std::string& what, int error, std::size_t bytes);

/// Renames `from` in the open folder `fromFolder` to `to` in `toFolder` (or paths, with AT_FDCWD)
/// without ever replacing what is at `to`: EEXIST then. Where the file system has no exclusive
/// rename, a hard link does it; where it has no hard links either (or for a folder), a look before
/// the rename, as the export folder is held for the run. 0 once renamed, else the error number.
int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to);

class FolderNames;
/// Creates the file `name` in the open folder `folder` with `bytes`, under a hidden name until it is
/// whole, so that a run killed midway leaves nothing cut short under the name (with `names`, what
/// such a run left in the folder goes first). 0 once written; EEXIST when the name is taken, nothing
/// replaced; else the error number.
int createWholeFile(int folder, const std::string& name, std::string_view bytes, FolderNames* names);
/// Replaces the file `name` in the open folder `folder` with one holding `bytes`, written under the
/// same hidden name as an unfinished copy: a reader sees the old file or the new one, and a run
/// killed midway leaves only a name the next run into the folder removes. 0 once replaced, else the
/// error number, the old file kept.
int replaceWholeFile(int folder, const std::string& name, std::string_view bytes);

/// A destination folder opened once and found inside the destination: files made through it under
/// one plain name (no "/", never "." or "..") land in that very folder, whatever is renamed or
/// linked in the tree meanwhile, so the files written into it need no check of their own.
class DestinationFolder {
 public:
  /// Null when the folder cannot be opened, does not lie inside the coordinator's destination, or
  /// where the system cannot tell what an open folder is: the callers then check each path.
  static std::shared_ptr<DestinationFolder> open(const std::string& path, const ConversionCoordinator& coordinator);
  ~DestinationFolder();
  DestinationFolder(const DestinationFolder&) = delete;
  DestinationFolder& operator=(const DestinationFolder&) = delete;

  /// The path it was opened by, as the tasks name the folder.
  const std::string& path() const { return path_; }
  int descriptor() const { return descriptor_; }
  /// Whether `path` names a file directly inside this folder (its parent spelled as `path()`).
  bool holdsPath(const std::filesystem::path& path) const { return path.parent_path() == path_; }

 private:
  DestinationFolder(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
  std::string path_;
  int descriptor_;
};

/// Creates a folder (with its parents); an existing folder is no error. Never throws.
class FileManagerCreateFolderTask final : public FileBasedCoordinatorTask {
 public:
  explicit FileManagerCreateFolderTask(std::string path) : path_(std::move(path)) {}
  std::string description() const override { return "FileManagerCreateFolderTask"; }
  std::string debugDescription() const override { return "FileManagerCreateFolderTask for path: " + path_; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Copies an item to a full destination path; never picks another name and never throws.
class FileManagerCopyItemTask final : public FileBasedCoordinatorTask {
 public:
  /// `itemName` names the item in a failure where the source's file name would not (a library that
  /// stores its files under ids); the file's name otherwise.
  FileManagerCopyItemTask(std::string fromPath, std::string toPath, std::string itemName = {})
      : fromPath_(std::move(fromPath)), toPath_(std::move(toPath)), itemName_(std::move(itemName)) {}
  std::string description() const override { return "FileManagerCopyItemTask"; }
  std::string debugDescription() const override {
    return "FileManagerCopyItemTask from path: " + fromPath_ + " to path: " + toPath_;
  }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  std::string fromPath_;
  std::string toPath_;
  std::string itemName_;
};

/// Creates a folder through the path utilities; never throws.
class PathCreateFolderTask final : public FileBasedCoordinatorTask {
 public:
  explicit PathCreateFolderTask(std::filesystem::path path) : path_(std::move(path)) {}
  std::string description() const override { return "PathCreateFolderTask"; }
  std::string debugDescription() const override { return "PathCreateFolderTask for path: " + path_.string(); }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  std::filesystem::path path_;
};

/// Copies an item into a folder, choosing a free name unless collisions are allowed, recording a renaming in the
/// coordinator and counting the copy by what it stands for. Copy errors are thrown to the runner.
class PathCopyItemTask final : public FileBasedCoordinatorTask {
 public:
  PathCopyItemTask(std::filesystem::path fromPath, std::filesystem::path toFolder, bool allowCollisions,
                   std::optional<CatalogObjectType> createdObjectType, std::optional<std::string> newName)
      : fromPath_(std::move(fromPath)),
        toFolder_(std::move(toFolder)),
        allowCollisions_(allowCollisions),
        createdObjectType_(createdObjectType),
        newName_(std::move(newName)) {}
  std::string description() const override { return "PathCopyItemTask"; }
  std::string debugDescription() const override;
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// For a merge: a regular file at the planned name with the source's bytes is taken as the copy
  /// (counted, noted as reused, nothing written) when `accept` agrees; otherwise the copy gets a free
  /// name as usual.
  void reuseIdenticalFile(std::function<bool(const std::string& existing, ConversionCoordinator&)> accept) {
    reuseIdentical_ = std::move(accept);
  }
  /// Writes the copy through the opened destination folder (which must be the task's folder)
  /// instead of checking and resolving the copy's path.
  void writeThrough(std::shared_ptr<const DestinationFolder> folder) { folder_ = std::move(folder); }
  /// The master or video the copy stands for: when the copy fails, it is not converted and loses
  /// nothing in the report.
  void standsFor(std::string masterUuid) { masterUuid_ = std::move(masterUuid); }
  /// The item's name in the report, as its loss lines name it, for the line of a copy that fails.
  void reportsAs(std::string itemName) { itemName_ = std::move(itemName); }
  const std::string& itemName() const { return itemName_; }
  /// Asked as the copy runs for the name to give it in place of the planned one (which the copy
  /// is still known by, as a renamed one is): a file named after another copy follows that
  /// copy's renaming. No name keeps the planned one.
  void nameWhenRun(std::function<std::optional<std::string>(ConversionCoordinator&)> name) {
    nameWhenRun_ = std::move(name);
  }

 private:
  std::unique_ptr<TaskResult> copy(CoordinatorTaskContext& context, ConversionCoordinator& coordinator);
  /// For a merge: the first of the numbered names after `name` ("IMG1.JPG" ...) that an earlier run
  /// gave a copy of this item, up to the first free one.
  std::optional<std::filesystem::path> earlierNumberedCopy(const std::string& name,
                                                           ConversionCoordinator& coordinator) const;
  std::function<bool(const std::string&, ConversionCoordinator&)> reuseIdentical_;
  std::function<std::optional<std::string>(ConversionCoordinator&)> nameWhenRun_;
  std::shared_ptr<const DestinationFolder> folder_;
  std::filesystem::path fromPath_;
  std::filesystem::path toFolder_;
  bool allowCollisions_;
  std::optional<CatalogObjectType> createdObjectType_;
  std::optional<std::string> newName_;
  std::string masterUuid_;
  std::string itemName_;
};

/// The item column of the line of a task that threw: the item a copy stands for, where it knows it.
std::optional<std::string> failedTaskItem(const CoordinatorTask& task);

}  // namespace tremoline::kit
