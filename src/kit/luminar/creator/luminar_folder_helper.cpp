/*
 * Maps each master to a destination folder and queues the disk work for folders that are newly
 * made. Lookups go through one layout-specific manager, which calls back into the entity generator
 * to build folder entities. Creation tasks pile up in a list during lookups, and nothing is run
 * here: a caller drains the list, wholly or from a given position.
 */
#include "kit/luminar/creator/luminar_folder_helper.h"

#include <filesystem>

#include "kit/conversion/file_tasks.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

LuminarFolderHelper::LuminarFolderHelper(GenericEntity rootFolderEntity, std::string rootURL,
                                         std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                         FolderLayoutType structureType, DistinctFolderNamesPtr projectFolders)
    : _entityGenerator(std::move(entityGenerator)),
      _rootURL(std::move(rootURL)),
      _rootFolderEntity(std::move(rootFolderEntity)),
      _structureType(structureType),
      _projectFolders(std::move(projectFolders)) {}

std::unique_ptr<ExportLocationManager> LuminarFolderHelper::makeLocationManager() {
  // The callback captures its own shared pointer rather than `this`, so it stays valid
  // independently of the helper's address.
  auto generator = _entityGenerator;
  ExportLocationBuilder building = [generator](const std::string& name) {
    auto entity = generator->makeEntity(name, std::string("location"), std::nullopt);
    return std::make_pair(std::shared_ptr<CatalogEntity>(std::make_shared<GenericEntity>(*entity)), true);
  };
  const auto type = CatalogType::luminar4();
  using Date = CaptureDateExportLocationManagerStyle;
  switch (_structureType) {
    case FolderLayoutType::Flat:
      return std::make_unique<FlatExportLocationManager>(building, type, FlatExportLocationManagerStyle::Flat);
    case FolderLayoutType::Project:
      return std::make_unique<FlatExportLocationManager>(building, type, FlatExportLocationManagerStyle::Project);
    case FolderLayoutType::YearMonth:
      return std::make_unique<CaptureDateExportLocationManager>(building, Date::YearMonth, type);
    case FolderLayoutType::YearMonthDay:
      return std::make_unique<CaptureDateExportLocationManager>(building, Date::YearMonthDay, type);
    case FolderLayoutType::ProjectYearMonth:
      return std::make_unique<CaptureDateExportLocationManager>(building, Date::ProjectYearMonth, type);
    case FolderLayoutType::ProjectYearMonthDay:
      return std::make_unique<CaptureDateExportLocationManager>(building, Date::ProjectYearMonthDay, type);
    case FolderLayoutType::YearYearMonthDay:
      return std::make_unique<CaptureDateExportLocationManager>(building, Date::YearYearMonthDay, type);
  }
  // A value that matches no case falls back to the flat layout instead of failing.
  return std::make_unique<FlatExportLocationManager>(building, type, FlatExportLocationManagerStyle::Flat);
}

std::shared_ptr<ExportLocation> LuminarFolderHelper::location(const MasterDefinition& master) {
  if (!master.masterPath()) return nullptr;
  // Built on the first master that has a path, then kept, so later masters are resolved against
  // the same manager. The shared project names must be handed over before its first lookup.
  if (!_mgr) {
    _mgr = makeLocationManager();
    if (_projectFolders) _mgr->shareProjectFolders(_projectFolders);
  }
  const auto choice = _mgr->location(master, nullptr, false);
  if (!choice || !choice->location) return nullptr;
  // With root "/out" and relative path "2020/05", the task gets "/out/2020/05". An absolute
  // relative path would replace the root, as `/` does for filesystem paths.
  if (choice->created && std::dynamic_pointer_cast<GenericEntity>(choice->location->entity()))
    _tasks.push_back(std::make_shared<FileManagerCreateFolderTask>(
        (std::filesystem::path(_rootURL) / choice->location->relativePath()).string()));
  return choice->location;
}

std::vector<std::shared_ptr<CoordinatorTask>> LuminarFolderHelper::takeTasksAfter(std::size_t count) {
  // Also keeps `begin() + count` below within range.
  if (count >= _tasks.size()) return {};
  std::vector<std::shared_ptr<CoordinatorTask>> taken(_tasks.begin() + static_cast<std::ptrdiff_t>(count),
                                                      _tasks.end());
  // Dropping the tail keeps a later call from handing out the same tasks again. With five tasks
  // and a count of 3, the last two are returned and the first three stay queued.
  _tasks.resize(count);
  return taken;
}

}  // namespace tremoline::kit
