#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Places the masters copied into one root folder of a Luminar destination by the chosen layout,
/// gives each new folder an entity of category "location" and schedules its creation, once.
class LuminarFolderHelper {
 public:
  LuminarFolderHelper(GenericEntity rootFolderEntity, std::string rootURL,
                      std::shared_ptr<GenericEntityGenerator> entityGenerator, FolderLayoutType structureType,
                      DistinctFolderNamesPtr projectFolders = nullptr);

  /// The master's folder; none when it has no path or no file name.
  std::shared_ptr<ExportLocation> location(const MasterDefinition& master);
  const std::string& rootURL() const { return _rootURL; }
  const std::vector<std::shared_ptr<CoordinatorTask>>& tasks() const { return _tasks; }
  /// Hands over the folder tasks scheduled after the first `count`: their caller runs them.
  std::vector<std::shared_ptr<CoordinatorTask>> takeTasksAfter(std::size_t count);

 private:
  std::unique_ptr<ExportLocationManager> makeLocationManager();

  std::vector<std::shared_ptr<CoordinatorTask>> _tasks;
  std::shared_ptr<GenericEntityGenerator> _entityGenerator;
  std::string _rootURL;
  GenericEntity _rootFolderEntity;
  FolderLayoutType _structureType;
  std::unique_ptr<ExportLocationManager> _mgr;
  DistinctFolderNamesPtr _projectFolders;
};

}  // namespace tremoline::kit
