#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"

namespace tremoline::kit {

/// How a run lays out the files below each of its roots: the layout, and the folders of its
/// projects, named alike below the masters', the previews' and the videos' roots.
struct LightroomFolderLayout {
  FolderLayoutType type;
  DistinctFolderNamesPtr projects = std::make_shared<DistinctFolderNames>();
};

/// Places the files copied under one root folder of a new Lightroom Classic catalog: asks the
/// layout manager for each file's folder, gives every new library folder and its missing ancestors
/// an entity and a declaration, and queues the creation of the folder on disk. The collected tasks
/// are handed to the coordinator when the step that used the helper is over.
class LightroomFolderHelper {
 public:
  LightroomFolderHelper(GenericEntity rootFolderEntity, std::string rootURL,
                        std::shared_ptr<AdobeLREntityGenerator> entityGenerator, LightroomFolderLayout layout);
  LightroomFolderHelper(GenericEntity rootFolderEntity, std::string rootURL,
                        std::shared_ptr<AdobeLREntityGenerator> entityGenerator, FolderLayoutType structureType)
      : LightroomFolderHelper(std::move(rootFolderEntity), std::move(rootURL), std::move(entityGenerator),
                              LightroomFolderLayout{structureType}) {}

  /// The item's location below `root` (the library folder of the root itself); none when the item
  /// has no file name.
  std::shared_ptr<ExportLocation> location(const MasterCatalogObject& item,
                                           const std::shared_ptr<ExportLocation>& root);
  /// The root folder joined with the location's relative path; none for none.
  std::optional<std::string> absolutePath(const std::shared_ptr<ExportLocation>& location) const;
  /// The library-folder entity of a relative path, and whether this call made it.
  std::pair<GenericEntity, bool> folderEntity(const std::string& relativePath);
  const std::vector<std::shared_ptr<CoordinatorTask>>& tasks() const { return _tasks; }
  /// The tasks collected since the last call, handed over: a step that runs a part at a time
  /// queues each part's folders with it.
  std::vector<std::shared_ptr<CoordinatorTask>> takeTasks() { return std::exchange(_tasks, {}); }

  static constexpr const char* kLibraryFolderCategory = "LIBRARY_FOLDER_CATEGORY";

 private:
  void appendDeclaration(const GenericEntity& entity, std::string pathFromRoot);

  std::vector<std::shared_ptr<CoordinatorTask>> _tasks;
  std::string _rootURL;
  GenericEntity _rootFolderEntity;
  FolderLayoutType _structureType;
  std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
  std::unique_ptr<ExportLocationManager> _mgr;
  DistinctFolderNamesPtr _projectFolders;
};

}  // namespace tremoline::kit
