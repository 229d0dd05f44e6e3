/*
 * Writes the folder rows of a Lightroom catalog: one task inserts a root folder with its absolute
 * path, the other a folder given by its path below a root. Each task holds its values from
 * construction and does a single insert when run. They share no state; a library folder points to
 * its root only by the id it was given.
 */
#include "kit/lightroom/tasks/lr_folder_tasks.h"

#include "core/db/database.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {
namespace {

// Appends a slash only where none ends the text: "/a/b" becomes "/a/b/", "/a/b/" stays, and empty
// text becomes "/".
std::string withSlash(std::string text) {
  if (text.empty() || text.back() != '/') text += "/";
  return text;
}

}  // namespace

LRDeclareRootFolderTask::LRDeclareRootFolderTask(std::int64_t localId, std::string uuid, std::string folderPath,
                                                 bool onCatalogVolume)
    : local_id(localId), masterUuid(std::move(uuid)), path(std::move(folderPath)), isOnCatalogVolume(onCatalogVolume) {}

std::unique_ptr<TaskResult> LRDeclareRootFolderTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                         ConversionCoordinator& /*coordinator*/) {
  std::optional<std::string> relative;
  if (isOnCatalogVolume) {
    // Only a root on the catalog's volume needs the Lightroom context. A wrong context throws
    // here, before any row is written.
    const auto* lightroom = dynamic_cast<const LRTaskContext*>(&context);
    if (!lightroom)
      throw CatalogCreatorError::failedToRunTask(description(), "The task needs a Lightroom task context");
    // With no relative path found, the value stays none. An empty one is kept empty, because
    // withSlash would make it "/".
    if (auto found = lightroomPathRelative(path, lightroom->catalogRootPath))
      relative = found->empty() ? *found : withSlash(std::move(*found));
  }
  db.execute(
      "INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath, name, relativePathFromCatalog) "
      "VALUES (?, ?, ?, ?, ?)",
      {local_id, masterUuid, withSlash(path), core::lastPathComponent(path), relative});
  return std::make_unique<BasicTaskResult>(true);
}

LRDeclareLibraryFolderTask::LRDeclareLibraryFolderTask(std::int64_t localId, std::string uuid,
                                                       std::optional<std::string> fromRoot, std::int64_t root)
    : local_id(localId), folderUuid(std::move(uuid)), pathFromRoot(std::move(fromRoot)), rootfolder(root) {}

std::unique_ptr<TaskResult> LRDeclareLibraryFolderTask::run(core::db::Database& db, CoordinatorTaskContext& /*context*/,
                                                            ConversionCoordinator& /*coordinator*/) {
  // Every caller gives the path; the root folder itself is the empty path.
  const std::string fromRoot = !pathFromRoot || *pathFromRoot == "/" ? std::string() : *pathFromRoot;
  // Unlike the root's absolute path, this one gets no slash added: "2020/May" is stored exactly
  // so.
  db.execute("    INSERT into AgLibraryFolder (id_local,id_global,pathFromRoot,rootFolder)\n    values (?,?,?,?)",
             {local_id, folderUuid, fromRoot, rootfolder});
  return std::make_unique<BasicTaskResult>(true);
}

}  // namespace tremoline::kit
