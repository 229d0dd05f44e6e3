/*
 * Chooses the library folder for each exported item and collects the tasks that declare new
 * folders in the catalog and create them on disk. An item goes to a location manager picked by the
 * folder layout, which calls back into this helper for the folder's entity. The entity generator,
 * keyed by relative path and root, is the shared record of which folders already exist. Only a
 * folder new to both the manager and the generator adds tasks, and these are gathered in order in
 * _tasks rather than submitted here.
 */
#include "kit/lightroom/creator/lightroom_folder_helper.h"

#include <filesystem>

#include "kit/conversion/file_tasks.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/model/catalog_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

void debugLog(const std::string& text) {
  KespCatalogKitModule::log(platform::LogLevel::debug, [&] { return "LightroomFolderHelper: " + text; });
}

// "/Photos//" becomes "/Photos", so joining with "/" later does not double the slash; a lone "/"
// is kept.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "a/b/c" gives "a", "a/b": the ancestors of a folder, top-down.
std::vector<std::string> ancestorPaths(const std::string& relativePath) {
  // Taking the parent first leaves out the folder itself: "2021/05/12" gives "2021" and "2021/05",
  // and a single component such as "2021" gives an empty list.
  std::string parent = std::filesystem::path(relativePath).parent_path().string();
  std::vector<std::string> components;
  std::string current;
  for (const char c : parent) {
    if (c == '/') {
      // Empty components from leading or doubled slashes are dropped, so no returned path is
      // empty.
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(current);
  std::vector<std::string> paths;
  std::string cumulative;
  for (const auto& component : components) {
    cumulative = cumulative.empty() ? component : cumulative + "/" + component;
    paths.push_back(cumulative);
  }
  return paths;
}

}  // namespace

LightroomFolderHelper::LightroomFolderHelper(GenericEntity rootFolderEntity, std::string rootURL,
                                             std::shared_ptr<AdobeLREntityGenerator> entityGenerator,
                                             LightroomFolderLayout layout)
    : _rootURL(withoutTrailingSlashes(std::move(rootURL))),
      _rootFolderEntity(std::move(rootFolderEntity)),
      _structureType(layout.type),
      _entityGenerator(std::move(entityGenerator)),
      _projectFolders(std::move(layout.projects)) {}

// The flag is true only for the call that makes the entity. Callers use it to declare each folder
// once, so asking for a folder also marks it as known.
std::pair<GenericEntity, bool> LightroomFolderHelper::folderEntity(const std::string& relativePath) {
  // The root path is part of the key: the same relative path under two roots is two folders.
  const std::string key = relativePath + "&&" + _rootURL;
  if (auto found = _entityGenerator->entity(key, std::string(kLibraryFolderCategory))) return {*found, false};
  return {_entityGenerator->makeEntity(key, std::string(kLibraryFolderCategory)), true};
}

// The path is relative to the root folder, whose local id goes along with it; both callers pass it
// with a trailing slash.
void LightroomFolderHelper::appendDeclaration(const GenericEntity& entity, std::string pathFromRoot) {
  _tasks.push_back(std::make_shared<LRDeclareLibraryFolderTask>(entity.id_local, entity.uuid, std::move(pathFromRoot),
                                                                _rootFolderEntity.id_local));
}

std::shared_ptr<ExportLocation> LightroomFolderHelper::location(const MasterCatalogObject& item,
                                                                const std::shared_ptr<ExportLocation>& root) {
  if (!item.fileName()) return nullptr;
  // The manager is built on the first item that has a file name and kept for later ones. Its
  // callback captures this helper by pointer, so the helper must stay at the same address while
  // the manager is in use.
  if (!_mgr) {
    ExportLocationBuilder building = [this](const std::string& relativePath) {
      auto [entity, created] = folderEntity(relativePath);
      return std::pair<std::shared_ptr<CatalogEntity>, bool>(std::make_shared<GenericEntity>(std::move(entity)),
                                                             created);
    };
    using Capture = CaptureDateExportLocationManagerStyle;
    switch (_structureType) {
      case FolderLayoutType::Flat:
        _mgr =
            std::make_unique<FlatExportLocationManager>(building, std::nullopt, FlatExportLocationManagerStyle::Flat);
        break;
      case FolderLayoutType::Project:
        _mgr = std::make_unique<FlatExportLocationManager>(building, std::nullopt,
                                                           FlatExportLocationManagerStyle::Project);
        break;
      case FolderLayoutType::YearMonth:
        _mgr = std::make_unique<CaptureDateExportLocationManager>(building, Capture::YearMonth, std::nullopt);
        break;
      case FolderLayoutType::YearMonthDay:
        _mgr = std::make_unique<CaptureDateExportLocationManager>(building, Capture::YearMonthDay, std::nullopt);
        break;
      case FolderLayoutType::ProjectYearMonth:
        _mgr = std::make_unique<CaptureDateExportLocationManager>(building, Capture::ProjectYearMonth, std::nullopt);
        break;
      case FolderLayoutType::ProjectYearMonthDay:
        _mgr = std::make_unique<CaptureDateExportLocationManager>(building, Capture::ProjectYearMonthDay, std::nullopt);
        break;
      case FolderLayoutType::YearYearMonthDay:
        _mgr = std::make_unique<CaptureDateExportLocationManager>(building, Capture::YearYearMonthDay, std::nullopt);
        break;
    }
  }
  // The exchange leaves null behind, so the project folders are handed over once, before the first
  // location is chosen.
  if (_projectFolders) _mgr->shareProjectFolders(std::exchange(_projectFolders, nullptr));
  // Duplicate names go to a numbered folder of their own, so two files never share one copy.
  const auto choice = _mgr->location(item, root, false);
  if (!choice) return nullptr;
  const auto& location = choice->location;
  // A location the manager had already made was handled when it was created; going on would
  // declare its folder again.
  if (!choice->created || !location) return location;
  const auto entity = std::dynamic_pointer_cast<GenericEntity>(location->entity());
  if (!entity) return location;
  const std::string& path = location->relativePath();
  // The manager can see a location for the first time while the generator already knows its
  // entity. Such a folder gets neither a declaration nor a creation task.
  if (location->entityIsNew() != true) {
    debugLog("HERE: found an existing entity for the relativePath: " + path);
    return location;
  }
  debugLog("HERE: new entity for the relativePath: " + path);
  appendDeclaration(*entity, path + "/");
  // With root "/Photos" and path "2021/05", the tasks are the declaration of "2021/05/", the
  // declaration of "2021/" if it is new, and the creation of "/Photos/2021/05". An ancestor that
  // an earlier item brought in is skipped.
  for (const auto& ancestor : ancestorPaths(path)) {
    auto [folder, created] = folderEntity(ancestor);
    if (created) {
      debugLog("DO subfolder generation for relativePath: " + ancestor);
      appendDeclaration(folder, ancestor.back() == '/' ? ancestor : ancestor + "/");
    } else {
      debugLog("SKIP subfolder generation for relativePath: " + ancestor);
    }
  }
  // Only the full path gets a creation task; the ancestors are declared in the catalog but get no
  // disk task of their own here.
  _tasks.push_back(std::make_shared<FileManagerCreateFolderTask>(_rootURL + "/" + path));
  return location;
}

// An empty relative path means the root itself and gives it without a trailing slash. The path is
// only put together; the disk is not consulted.
std::optional<std::string> LightroomFolderHelper::absolutePath(const std::shared_ptr<ExportLocation>& location) const {
  if (!location) return std::nullopt;
  if (location->relativePath().empty()) return _rootURL;
  return _rootURL + "/" + location->relativePath();
}

}  // namespace tremoline::kit
