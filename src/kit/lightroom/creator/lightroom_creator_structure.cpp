// The creator's operations on the catalog's structure that the export uses: root and library
// folders of referenced and copied files, and the keyword tree with its people and migration
// keywords.

#include <algorithm>
#include <any>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/tasks/lr_detected_face_creation_task.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/model/number_keyword_tree.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

void errorLog(const std::string& text) {
  KespCatalogKitModule::log(platform::LogLevel::error, [&] { return "LightroomCatalogCreator: " + text; });
}

// Used for log messages only. An absent list and an empty one both print as "[]", and two roots
// print as "[/a, /b]".
std::string rootsText(const std::optional<std::vector<MasterRootFolder>>& roots) {
  std::string text = "[";
  if (roots) {
    for (std::size_t i = 0; i < roots->size(); ++i) text += (i ? ", " : "") + (*roots)[i].path;
  }
  return text + "]";
}

std::optional<std::vector<MasterRootFolder>> masterRoots(ConversionCoordinator& coordinator) {
  if (auto* masters = capability<HasMasters>(coordinator.readerPointer())) return masters->masterRootFolders();
  return std::nullopt;
}

// Leaves a path that already ends in a slash unchanged; an empty path becomes "/".
std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::optional<MasterRootFolder> rootFolderOf(ConversionCoordinator& coordinator, const std::string& path,
                                             bool isVideo) {
  return isVideo ? coordinator.videoRootFolder(path) : coordinator.masterRootFolder(path);
}

// The folder of `path` below `root`, with a trailing slash ("" for the root itself), when the path
// lies inside the root.
std::optional<std::string> relativeFolder(const std::string& path, const MasterRootFolder& root) {
  // Comparing with the trailing slash keeps sibling folders apart: "/Photos2/a.jpg" does not lie
  // inside "/Photos". For the root "/Photos", the path "/Photos/2020/a.jpg" gives "2020/".
  const std::string rootWithSlash = withSlash(root.path);
  if (path.rfind(rootWithSlash, 0) != 0) return std::nullopt;
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string rest = folder.size() > rootWithSlash.size() ? folder.substr(rootWithSlash.size()) : std::string();
  return withSlash(rest);
}

// A match of either the volume's URL or its UUID is enough. A path whose volume cannot be
// determined counts as not on it.
bool isOnVolume(const std::string& path, const CatalogVolume& volume) {
  const auto own = CatalogVolume::fromURL(path, false);
  if (!own) return false;
  return own->volumeURL() == volume.volumeURL() || own->volumeUUID() == volume.volumeUUID();
}

}  // namespace

// Takes the reader's keyword tree if it has one and numbers it with ids from the generator.
// Without a tree the result is null or a numbered synthetic root, as the caller chooses.
// createKeywords asks for the root, because it uses the result without a null test and hangs the
// people and migration keywords on it.
std::shared_ptr<CatalogKeywordTreeNode> sourceKeywordTree(CatalogEntityGenerator& entityGenerator,
                                                          bool createRootIfMissing,
                                                          ConversionCoordinator& coordinator) {
  std::shared_ptr<CatalogKeywordTreeNode> root;
  if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer())) {
    if (auto manager = keywords->keywordManager()) root = manager->keywordTree(false);
  }
  if (!root) {
    if (!createRootIfMissing) return nullptr;
    root = CatalogKeywordTreeNode::syntheticRoot();
  }
  return numberKeywordTree(entityGenerator, -1, root);
}

bool lightroomKeywordNodeOrder(const CatalogKeywordTreeNode& a, const CatalogKeywordTreeNode& b) {
  return keywordNodeNameOrder(a, b);
}

std::pair<std::optional<GenericEntity>, bool> LightroomCatalogCreator::_getRootFolderEntity(const std::string& rootPath,
                                                                                            bool isVideo,
                                                                                            bool fileNeedsToBeCopied) {
  // Videos get a category of their own only when they are copied and the option asks for it. In
  // every other case a video and a photo with the same root path ask for the same entity, so they
  // can share one root folder.
  const bool separate = isVideo && fileNeedsToBeCopied && _options.separateImageAndVideoMasterHierarchies;
  return _entity(rootPath, separate ? "VideoFolder" : "MasterFolder");
}

// Gives nothing in three cases: no path, no known root, or a root that does not contain the path.
// The first two are logged with the known roots, the last one is silent.
std::optional<std::string> LightroomCatalogCreator::_extractRelativePathFrom(
    const std::optional<std::string>& masterPath, ConversionCoordinator& coordinator, bool isVideo) {
  if (!masterPath) {
    errorLog("The master path is nil. Known root folders are " + rootsText(masterRoots(coordinator)));
    return std::nullopt;
  }
  const auto root = rootFolderOf(coordinator, *masterPath, isVideo);
  if (!root) {
    if (isVideo) {
      errorLog("Could not derive the root folder from the video path " + *masterPath +
               ". Known root video folders are " + rootsText(coordinator.videoRootFolders()));
    } else {
      errorLog("Could not derive the root folder from the master path " + *masterPath + ". Known root folders are " +
               rootsText(masterRoots(coordinator)));
    }
    return std::nullopt;
  }
  return relativeFolder(*masterPath, *root);
}

// Resolves a referenced file to its library folder in two stages, first the root's entity, then
// the folder's below it. The root's task is queued ahead of the folder's, whose row refers to the
// root by its local id. An empty result makes the export leave the file out and report it.
std::optional<GenericEntity> LightroomCatalogCreator::_getLibraryFolderEntityFrom(
    const std::optional<std::string>& masterPath, const CatalogVolume& catalogVolume,
    ConversionCoordinator& coordinator, bool isVideo, bool fileNeedsToBeCopied) {
  if (!masterPath) return std::nullopt;
  const auto root = rootFolderOf(coordinator, *masterPath, isVideo);
  if (!root) {
    errorLog("There is no rootFolderPath for " + *masterPath);
    return std::nullopt;
  }
  auto [rootEntity, made] = _getRootFolderEntity(root->path, isVideo, fileNeedsToBeCopied);
  if (!rootEntity) return std::nullopt;
  // Only a newly made entity gets a task; otherwise every further file under the same root would
  // declare it again.
  if (made) {
    coordinator.addTask(std::make_shared<LRDeclareRootFolderTask>(rootEntity->id_local, rootEntity->uuid, root->path,
                                                                  isOnVolume(root->path, catalogVolume)),
                        CoordinatorTaskType::coreTask);
  }
  // The root found above, not looked up again: a reader finds it by comparing the path with each
  // of its roots, once for every master of the run.
  const auto relative = relativeFolder(*masterPath, *root);
  if (!relative) return std::nullopt;
  // The root's id is part of the key, so equal subfolders of different roots stay apart: "2020/"
  // below root 17 becomes "2020/&&17", below root 18 "2020/&&18".
  auto [folder, folderMade] =
      _entity(*relative + "&&" + std::to_string(rootEntity->id_local), "LibraryFolderForRefFiles");
  if (folder && folderMade) {
    coordinator.addTask(
        std::make_shared<LRDeclareLibraryFolderTask>(folder->id_local, folder->uuid, *relative, rootEntity->id_local),
        CoordinatorTaskType::coreTask);
  }
  return folder;
}

// Only reports the albums the writer adds by itself; their rows come from the collection tasks.
// Null entries are skipped.
void LightroomCatalogCreator::_reportExtraAlbums(const std::vector<std::shared_ptr<AlbumDefinition>>& albums,
                                                 CatalogCreatorResult& result) {
  for (const auto& album : albums) {
    if (!album) continue;
    result.addIssue(CatalogCreatorIssueCategory::catalogStructure,
                    CatalogCreatorIssueSubCategory::extraStructureInDestination(
                        lightroomText("Catalog.AlbumNamed", {platform::FormatArg(album->name())})),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::album, album->name()));
  }
}

// Makes sure that each named person has a person keyword in the tree. People not found there go
// into a "--Faces--" folder under the root. This must run before the tree is walked to queue the
// keyword tasks, or the added nodes would get no rows.
void LightroomCatalogCreator::_addPersonKeywords(const std::vector<LRPersonDefinition>& faces,
                                                 const std::shared_ptr<CatalogKeywordTreeNode>& root) {
  // Returning early for an empty list also avoids an empty faces folder.
  if (faces.empty() || !root || !_entityGenerator) return;
  auto& generator = *_entityGenerator;
  // People the tree already holds as person keywords keep their place (and their links).
  const auto isPersonNamed = [](const CatalogKeywordTreeNode& node, const std::string& lowered) {
    return node.value() && node.value()->type == CatalogKeywordType::person && node.value()->name &&
           lightroomLowercased(*node.value()->name) == lowered;
  };
  std::shared_ptr<CatalogKeywordTreeNode> folder;
  for (const auto& face : faces) {
    const std::string lowered = lightroomLowercased(face.name);
    // Flattened anew for each face, because the loop itself adds nodes to the tree.
    const auto all = root->flattened();
    const bool known = std::any_of(all.begin(), all.end(), [&](const auto& node) {
      // Children of the faces folder do not count as known here, so a second person of the same
      // name goes on to the match below.
      return (!folder || node->parent() != folder) && isPersonNamed(*node, lowered);
    });
    if (known) continue;
    // Made with the first person who needs it, so a tree that already knows everybody gets no
    // folder.
    if (!folder) {
      const std::int64_t folderId = generator.nextLocalId();
      std::optional<std::int64_t> parent;
      if (root->value()) parent = root->value()->id;
      CatalogKeyword keyword(folderId, lightroomNewUUIDText(), std::string("--Faces--"), parent,
                             std::string("--faces--"), false, CatalogKeywordType::folder);
      folder = CatalogKeywordTreeNode::make(keyword);
      root->addChild(folder);
    }
    const std::int64_t id = generator.nextLocalId();
    CatalogKeyword person(id, face.uuid, face.name, folder->value()->id, lowered, true, CatalogKeywordType::person);
    std::shared_ptr<CatalogKeywordTreeNode> match;
    for (const auto& child : folder->children()) {
      // Only a person keyword of the folder is a match: an ordinary keyword never stands for a person.
      if (isPersonNamed(*child, lowered)) {
        match = child;
        break;
      }
    }
    // Names are compared in lower case. If "Anna" and then "anna" arrive, the second finds the
    // first's node and replaces its value, so the folder holds one node with the id and uuid of
    // the later person.
    if (match) {
      match->setValue(person);
    } else {
      folder->addChild(CatalogKeywordTreeNode::make(person));
    }
  }
}

// Reads keyword ids back from the coordinator, so it has to run after createKeywords has published
// them. Ids come in the order of the people, but a person without a stored id is left out, so the
// list may be shorter and its positions do not line up with the input.
std::vector<std::int64_t> LightroomCatalogCreator::_personKeywordIDs(const std::vector<LRPersonDefinition>& people,
                                                                     const ConversionCoordinator& coordinator) const {
  std::vector<std::int64_t> ids;
  for (const auto& person : people) {
    // Two people of one name are two keywords: the name alone would give both the last one.
    auto stored = person.uuid.empty() ? std::nullopt : coordinator.data(personUuidKey(person.uuid));
    // The name serves as fallback when the person has no uuid or nothing is stored under it.
    if (!stored) stored = coordinator.data(personIdKey(person.name));
    if (!stored) continue;
    // The pointer form of any_cast gives null for a value of another type instead of throwing, and
    // such an entry is skipped.
    if (const auto* id = std::any_cast<std::int64_t>(&*stored)) ids.push_back(*id);
  }
  return ids;
}

// Builds a keyword and stores it in the coordinator, but does not attach it to the tree:
// createKeywords does that for the ones it gets back. Without a generator there is no keyword,
// which callers have to test for.
std::optional<CatalogKeyword> LightroomCatalogCreator::_makeKeyword(const std::string& name,
                                                                    const std::string& reference,
                                                                    const std::string& category,
                                                                    const std::optional<CatalogKeyword>& parent,
                                                                    ConversionCoordinator& coordinator) {
  if (!_entityGenerator) return std::nullopt;
  const GenericEntity entity = _entityGenerator->makeEntity(reference, category);
  std::optional<std::int64_t> parentId;
  if (parent) parentId = parent->id;
  CatalogKeyword keyword(entity.id_local, entity.uuid, name, parentId, lightroomLowercased(name), false, std::nullopt);
  // The key uses the reference and not the displayed name, so it stays the same in every language,
  // for example "MigrationKeyword-IsPreviewFlag".
  coordinator.setData(keyword, "MigrationKeyword-" + reference);
  return keyword;
}

std::optional<CatalogKeyword> LightroomCatalogCreator::_makeMissingPreviewKeyword(
    const std::string& reference, const std::string& category, const std::optional<CatalogKeyword>& parent,
    ConversionCoordinator& coordinator) {
  // The text names the source catalog's kind, so the keyword's name differs between sources while
  // its reference does not.
  const std::string name = lightroomText("CatalogCreator.Keywords.MissingPreviewKeyword",
                                         {platform::FormatArg(coordinator.sourceCatalogType().shortName())});
  return _makeKeyword(name, reference, category, parent, coordinator);
}

}  // namespace tremoline::kit
