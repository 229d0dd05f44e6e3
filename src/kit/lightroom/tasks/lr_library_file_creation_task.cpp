/*
 * Stores one file of the catalog as a row, deriving the split and lower-cased name columns from a
 * single file name. The folder is given by id and is written as it stands, without a lookup.
 * Neither the context nor the coordinator is used, so the result depends only on the task's fields
 * and the database.
 */
#include "kit/lightroom/tasks/lr_library_file_creation_task.h"

#include "core/db/database.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {

LRLibraryFileCreationTask::LRLibraryFileCreationTask(GenericEntity fileEntity, std::optional<std::string> name,
                                                     std::int64_t folderId, std::optional<std::string> sidecar,
                                                     std::optional<std::string> indexName)
    : entity(std::move(fileEntity)),
      imageName(std::move(name)),
      folder(folderId),
      sideCarExtension(std::move(sidecar)),
      lc_idx_filename(std::move(indexName)) {}

std::string LRLibraryFileCreationTask::debugDescription() const {
  return "LRLibraryFileCreationTask in folder: " + std::to_string(folder) +
         " with name: " + (imageName ? "Optional(\"" + *imageName + "\")" : std::string("nil"));
}

std::unique_ptr<TaskResult> LRLibraryFileCreationTask::run(core::db::Database& db, CoordinatorTaskContext& /*context*/,
                                                           ConversionCoordinator& /*coordinator*/) {
  // A missing name comes back as a failed result, not as an exception, before any statement runs.
  if (!imageName) return std::make_unique<BasicTaskResult>(failedResult("The file has no name", std::nullopt));
  const std::string& name = *imageName;
  // The extension is what follows the last dot; a leading dot alone ("".profile") is no extension.
  const auto dot = name.rfind('.');
  // "a.tar.gz" splits into "a.tar" and "gz". A name that ends in a dot, such as "photo.", has no
  // extension and stays whole as the base name, dot included.
  const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
  const std::string baseName = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot + 1) : std::string();
  // idx_filename and originalFilename both take the full name as given. A supplied lc_idx_filename
  // replaces the lower-cased name, and a missing sidecar extension is stored as empty text, not
  // NULL.
  db.execute(
      "    INSERT into AgLibraryFile (id_local,id_global,baseName,extension,folder,idx_filename,lc_idx_filename, "
      "lc_idx_filenameExtension, originalFilename,sidecarExtensions)\n    values (?,?,?,?,?,?,?,?,?,?)",
      {entity.id_local, entity.uuid, baseName, extension, folder, name,
       lc_idx_filename ? *lc_idx_filename : lightroomLowercased(name), lightroomLowercased(extension), name,
       sideCarExtension.value_or(std::string())});
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
