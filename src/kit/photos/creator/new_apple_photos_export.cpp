// The export into a new Apple Photos library: walks the source, queues the tasks that write the
// library, runs them and finishes the result.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "core/util/date_formatter.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/conversion/preview_import.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/number_keyword_tree.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_task_context.h"
#include "kit/photos/creator/photos_adjustment_encoding.h"
#include "kit/photos/creator/photos_conversion_quality.h"
#include "kit/photos/creator/photos_ml_models.h"
#include "kit/photos/creator/photos_planned_part.h"
#include "kit/photos/photos_entities.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

std::string text(std::string_view key) { return platform::StringTable::shared().lookup(key, {}); }

// "2024-03-01 12:30:00 UTC"
std::string utcText(Date date) {
  const std::time_t seconds = core::shownSecond(date);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[6 * 11 + 10];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

CatalogCreationState messageState(const std::string& message) {
  CatalogCreationState state;
  state.message = message;
  return state;
}

CatalogCreationState completionState(std::uint8_t bits) {
  CatalogCreationState state;
  state.completionStatus = CatalogCreationStateCompletion{bits};
  return state;
}

std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A Live Photo is one asset with its still's keywords and texts: a motion with keywords or texts
// the still lacks (each file keyworded on its own in Lightroom) loses them.
bool motionHoldsMoreThanStill(const VideoMasterDefinition& motion, const std::set<std::string>& stillKeywordUuids,
                              const std::optional<std::string>& stillTitle,
                              const std::optional<std::string>& stillCaption,
                              const std::shared_ptr<CatalogHelper>& reader) {
  if (auto* keywords = capability<HasKeywords>(reader))
    if (const auto list = keywords->keywords(&motion))
      for (const auto& keyword : *list)
        if (!stillKeywordUuids.count(keyword.uuid())) return true;
  const auto differs = [](const std::optional<std::string>& own, const std::optional<std::string>& still) {
    return own && !own->empty() && own != still;
  };
  const auto metadata = motion.metadata();
  if (metadata && (differs(metadata->title(), stillTitle) || differs(metadata->caption(), stillCaption))) return true;
  // Lightroom keeps a video's title in its XMP only.
  if (!metadata || !metadata->title() || metadata->title()->empty())
    if (const auto container = MetaUtilities::makeMetaContainer(motion, false, KeywordList{}, std::nullopt))
      return differs(container->title, stillTitle);
  return false;
}

NewApplePhotosCollectionSource collectionOf(const Organizable& item, NewApplePhotosCollectionSource::Kind kind) {
  NewApplePhotosCollectionSource source;
  source.uuid = item.uuid();
  source.name = item.name();
  source.parentUuid = item.parentUuid();
  source.orderNumber = item.orderNumber();
  source.rootType = item.typeOfRoot();
  source.kind = kind;
  // Only an album's task writes members; it reads them from the reader when it runs.
  return source;
}

// Where each file of the run goes and which names are taken, so that names from the source only
// ever become one sanitised component and two masters never share a file.
class Placement {
 public:
  Placement(ConversionCoordinator& coordinator, std::string root, DistinctFolderNamesPtr projectFolders = nullptr)
      : coordinator_(coordinator), root_(std::move(root)), projectFolders_(std::move(projectFolders)) {}

  // A copy beside the library, named as in the source, in the folder `relativeFolder` of the root.
  // A `companion` extension claims the file of that stem beside it too (a Live Photo's motion).
  std::string named(const std::string& sourceName, const std::string& relativeFolder = {},
                    const std::string& companion = {}) {
    std::string name = core::sanitizedPathComponent(sourceName);
    if (name.empty() || name == "." || name == "..") name = "file";
    return namedIn(relativeFolder.empty() ? fs::path(root_) : fs::path(root_) / relativeFolder, name, companion);
  }

  // A copy beside the library in the folder the conversion's layout gives the file (by project,
  // by capture date); the folders are made before the files are copied.
  std::string laidOut(const MasterCatalogObject& item, const std::string& sourceName, FolderLayoutType layout,
                      GenericEntityGenerator& generator, const std::string& companion = {}) {
    if (layout == FolderLayoutType::Flat) return named(sourceName, {}, companion);
    if (!manager_) {
      // The masters' and the videos' folders may share relative paths: the root is part of the key.
      const auto entityOf = [&generator](const std::string& reference) {
        auto entity = generator.existingEntity(reference, std::string("location"));
        if (!entity) entity = generator.makeEntity(reference, std::string("location"));
        if (!entity) throw std::runtime_error("No folder record for " + reference);
        return std::make_shared<GenericEntity>(*entity);
      };
      ExportLocationBuilder building = [entityOf, root = root_](const std::string& relativePath) {
        return std::pair<std::shared_ptr<CatalogEntity>, bool>(entityOf(root + "/" + relativePath), true);
      };
      using Capture = CaptureDateExportLocationManagerStyle;
      const auto type = CatalogType::newApplePhotos();
      switch (layout) {
        case FolderLayoutType::Project:
          manager_ =
              std::make_unique<FlatExportLocationManager>(building, type, FlatExportLocationManagerStyle::Project);
          break;
        case FolderLayoutType::YearMonth:
        case FolderLayoutType::YearMonthDay:
        case FolderLayoutType::ProjectYearMonth:
        case FolderLayoutType::ProjectYearMonthDay:
        case FolderLayoutType::YearYearMonthDay:
          manager_ = std::make_unique<CaptureDateExportLocationManager>(
              building, static_cast<Capture>(static_cast<int>(layout)), type);
          break;
        default:
          manager_ = std::make_unique<FlatExportLocationManager>(building, type, FlatExportLocationManagerStyle::Flat);
          break;
      }
      if (projectFolders_) manager_->shareProjectFolders(projectFolders_);
      rootLocation_ = std::make_shared<ExportLocation>(entityOf(root_));
    }
    // A master's second file (a virtual copy's) goes beside its first.
    if (const auto earlier = folderOf_.find(&item); earlier != folderOf_.end())
      return named(sourceName, earlier->second, companion);
    const auto choice = manager_->location(item, rootLocation_, false);
    if (!choice || !choice->location || choice->location->relativePath().empty()) {
      folderOf_[&item] = {};
      return named(sourceName, {}, companion);
    }
    const std::string relative = choice->location->relativePath();
    folderOf_[&item] = relative;
    const auto folder = checked((fs::path(root_) / relative).string());
    if (folders_.insert(folder).second)
      coordinator_.addTask(std::make_shared<FileManagerCreateFolderTask>(folder), CoordinatorTaskType::preTask);
    return named(sourceName, relative, companion);
  }

  // A copy inside the library, named by the asset as Photos names its originals.
  std::string embedded(const std::string& assetUuid, const std::string& extension) {
    return inLetterFolder(assetUuid, assetUuid + "." + extension);
  }
  // A file of the asset in the one-letter folder of its identifier.
  std::string inLetterFolder(const std::string& assetUuid, const std::string& fileName) {
    return keptInLetterFolder(assetUuid, fileName).path();
  }
  // The same as its task keeps it until it writes it: the folder is shared by all its files.
  PhotosFilePath keptInLetterFolder(const std::string& assetUuid, std::string fileName) {
    const std::string letter(1, assetUuid.empty() ? '0' : assetUuid.front());
    auto& folder = letterFolders_[letter];
    if (!folder) {
      auto path = joined(root_, letter);
      if (folders_.insert(path).second) {
        checked(path);
        coordinator_.addTask(std::make_shared<FileManagerCreateFolderTask>(path), CoordinatorTaskType::preTask);
      }
      folder = std::make_shared<const std::string>(std::move(path));
    }
    // The writer's own identifier gives one plain name in a folder checked once; each file's task
    // checks its path again as it writes it.
    if (isPlainName(fileName)) return PhotosFilePath(folder, std::move(fileName));
    return PhotosFilePath(checked(joined(*folder, fileName)));
  }

 private:
  // The name in `folder`, numbered until no copy there has it (nor, with a companion, its stem's).
  std::string namedIn(const fs::path& folder, const std::string& name, const std::string& companion) {
    // The library is opened on a Mac: names it takes for one are one.
    const auto key = [&folder](const std::string& file) { return core::fileSystemNameKey((folder / file).string()); };
    const auto companionOf = [&companion](const std::string& file) {
      return fs::path(file).stem().string() + companion;
    };
    const auto free = [&](const std::string& file) {
      return !taken_.count(key(file)) && (companion.empty() || !taken_.count(key(companionOf(file))));
    };
    std::string candidate = name;
    for (unsigned long long n = 1; !free(candidate); ++n) candidate = core::numberedPathComponent(name, n, "-");
    taken_.insert(key(candidate));
    if (!companion.empty()) taken_.insert(key(companionOf(candidate)));
    auto path = checked((folder / candidate).string());
    if (candidate != name) coordinator_.noteRenamedCopy(name, path);
    return path;
  }

  // As `fs::path(folder) / name` gives it for a relative name, without splitting the path into parts.
  static std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  }
  static bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
  }
  std::string checked(const std::string& path) {
    coordinator_.requireInsideDestination(path);
    return path;
  }

  ConversionCoordinator& coordinator_;
  std::string root_;
  std::set<std::string> taken_;
  std::set<std::string> folders_;
  std::map<std::string, std::shared_ptr<const std::string>> letterFolders_;
  // By the master object, which lives as long as the run.
  std::map<const MasterCatalogObject*, std::string> folderOf_;
  std::unique_ptr<ExportLocationManager> manager_;
  DistinctFolderNamesPtr projectFolders_;
  std::shared_ptr<ExportLocation> rootLocation_;
};

// Asked for models the source's family does not have (none are shipped with the program), the
// values pass through the fixed rescaling and the result says the models were not used.
CatalogCreatorMLUsageState photosModelUsageState(bool asked, const CatalogType& source) {
  if (!asked) return CatalogCreatorMLUsageState::Off;
  const auto models = PhotosMLModelContext::make(source);
  return models && models->anyModelAvailable() ? CatalogCreatorMLUsageState::On
                                               : CatalogCreatorMLUsageState::disabledByCreator;
}

}  // namespace

void NewApplePhotosCatalogCreator::doExport(ConversionCoordinator& coordinator,
                                            CatalogCreatorCompletionHandler completionHandler,
                                            platform::Observer<CatalogCreationState> observable) {
  // Every way out tells the observer and calls the completion handler exactly once.
  bool completed = false;
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  const auto send = [&](const CatalogCreationState& state) {
    if (observable.onValue) observable.onValue(state);
  };
  CatalogCreatorResult emptyResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
  const auto fail = [&](const CatalogCreatorError& error, CatalogCreatorResult& result) {
    if (observable.onError) observable.onError(std::make_exception_ptr(error));
    // A library left unfinished keeps its working name; the result names it.
    std::error_code missing;
    if (&result != &emptyResult && _bundleURL && _bundleURL != _finalBundleURL && fs::exists(*_bundleURL, missing))
      addUnfinishedCatalogIssue(result, *_bundleURL, false);
    complete(result);
  };
  const auto endState = [&] {
    auto state = messageState(text("ApplePhotos.ExportCompleted"));
    state.mainProgress = 1.0;
    send(state);
  };

  auto& reader = coordinator.reader();
  const auto readerPointer = coordinator.readerPointer();
  const auto info = reader.getInfo();
  if (!info || !info->videoCount) return fail(CatalogCreatorError::inconsistentState(), emptyResult);
  if (!_entityGenerator || !_store)
    return fail(CatalogCreatorError::invalidParameter(text("CatalogCreator.Error.InvalidEntityGenerator")),
                emptyResult);
  {
    auto state = messageState(text("ApplePhotos.StartingExport"));
    state.mainProgress = 0.0;
    send(state);
  }
  const auto& configuration = reader.configuration();
  const auto& videoCount = *info->videoCount;
  CatalogCreatorResult result(info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
                              _options.ignoreVideos() ? 0 : videoCount.masterVideoCount(),
                              _options.ignoreVideos() ? 0 : videoCount.versionCount, info->albumCount, info->faceCount,
                              photosModelUsageState(_options.adjustDevelopSettingsUsingML(), reader.getCatalogType()));
  const auto endCancelled = [&] {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    // The library stays under its working name, without what was not written yet: say where.
    addUnfinishedCatalogIssue(result, _bundleURL.value_or(_options.outputFolderPath()), true);
    complete(result);
    endState();
    if (observable.onError) observable.onError(std::make_exception_ptr(CatalogCreatorError::cancelled()));
  };
  if (coordinator.isCancelled()) return endCancelled();
  if (!_masterFolderURL || !_databaseURL || !_bundleURL) return fail(CatalogCreatorError::inconsistentState(), result);
  KespCatalogKitModule::signpostEvent("Running NewApplePhotos Export");
  coordinator.setDestinationRoot(*_pathURL);
  coordinator.addDestinationRoot(*_masterFolderURL);
  if (_videoFolderURL) coordinator.addDestinationRoot(*_videoFolderURL);

  auto& generator = *_entityGenerator;
  const auto destinations = std::make_shared<PhotosDestinations>();
  // Only where the versions go before the albums are written.
  const auto versionDates = coordinator.registersPhotosByPart() ? std::make_shared<PhotosVersionDates>() : nullptr;
  const bool embed = _options.embedMediaInLibrary();
  const bool copyReferenced = _options.copyReferencedMasterFiles();
  const auto store = _store;
  const auto add = [&](std::shared_ptr<CoordinatorTask> task, CoordinatorTaskType type) {
    coordinator.addTask(std::move(task), type);
  };
  // The asset rows of the masters' versions are queued a part at a time as the run reaches them:
  // two tasks per version of a whole library, all queued before the run, were a large share of its
  // peak. The rows the run writes after them wait here too, so that the order of rows stays. The
  // part's files and resource rows wait in their phases' lists the same way.
  std::vector<std::shared_ptr<const PhotosPlannedPart>> pendingParts;
  // Every part, for the members of the writer's own albums: only their tasks keep it.
  auto albumParts = std::make_shared<std::vector<std::shared_ptr<const PhotosPlannedPart>>>();
  std::vector<std::pair<std::shared_ptr<CoordinatorTask>, CoordinatorTaskType>> afterParts;
  const auto addAfterParts = [&](std::shared_ptr<CoordinatorTask> task, CoordinatorTaskType type) {
    afterParts.emplace_back(std::move(task), type);
  };

  try {
    // The triggers go before the first asset row and come back at the very end.
    add(std::make_shared<NewApplePhotosDatabaseTask>(
            NewApplePhotosDatabaseTask::DatabaseAction::remove,
            [store](core::db::Database& db) { dropStoreTriggers(db, *store); }),
        CoordinatorTaskType::preTask);

    // The writer's own albums; their folder is written with the first of them (below).
    tremolineInternalAlbums.clear();
    tremolineInternalAlbums[AdjustmentConversionQuality::exact] = {
        "__Exact Conversion__", EXACT_CONVERSION_COLLECTION, 1, {}};
    tremolineInternalAlbums[AdjustmentConversionQuality::approximate] = {
        "_Approx. Conversion__", APPROX_CONVERSION_COLLECTION, 10, {}};
    tremolineInternalAlbums[AdjustmentConversionQuality::withLosses] = {
        "__With Losses Conversion__", LOSSY_CONVERSION_COLLECTION, 20, {}};

    // Folders and projects of the source, parents first.
    std::vector<std::pair<std::shared_ptr<Organizable>, NewApplePhotosCollectionSource::Kind>> items;
    if (auto* projects = capability<HasProjects>(readerPointer))
      for (const auto& id : projects->projectIds())
        if (auto project = projects->project(id))
          items.emplace_back(project, NewApplePhotosCollectionSource::Kind::project);
    if (auto* folders = capability<HasOrganizationFolders>(readerPointer))
      for (const auto& id : folders->folderIds())
        if (auto folder = folders->folder(id)) items.emplace_back(folder, NewApplePhotosCollectionSource::Kind::folder);
    std::set<std::string> parents;
    for (const auto& [item, kind] : items)
      if (item->parentUuid()) parents.insert(*item->parentUuid());
    if (auto* albums = capability<HasAlbums>(readerPointer))
      for (const auto& id : albums->albumIds())
        if (auto album = albums->album(id); album && album->parentUuid()) parents.insert(*album->parentUuid());
    // Photos has no tree of projects: the source's top-level projects (and the folders of its own
    // tree of projects) go into one folder "All Projects". A top-level folder of the source by that
    // name (the root another converter made) is that folder, so that a library never gets two.
    std::set<std::string> itemUuids;
    for (const auto& entry : items) itemUuids.insert(entry.first->uuid());
    const auto atTop = [&](const Organizable& item) {
      const auto parent = item.parentUuid();
      return !parent || !itemUuids.count(*parent);
    };
    std::map<std::string, std::string> parentOverrides;
    {
      std::vector<std::string> intoProjectsFolder;
      std::optional<std::string> sourceProjectsFolder;
      for (const auto& [item, kind] : items) {
        if (!atTop(*item)) continue;
        if (kind == NewApplePhotosCollectionSource::Kind::folder && item->name() == kPhotosProjectsFolderName &&
            !sourceProjectsFolder)
          sourceProjectsFolder = item->uuid();
        else if (kind == NewApplePhotosCollectionSource::Kind::project ||
                 item->typeOfRoot() == OrganizableRootType::projects)
          intoProjectsFolder.push_back(item->uuid());
      }
      if (!intoProjectsFolder.empty()) {
        if (!sourceProjectsFolder) {
          NewApplePhotosCollectionSource projectsFolder;
          projectsFolder.uuid = kPhotosProjectsFolderUuid;
          projectsFolder.name = kPhotosProjectsFolderName;
          add(std::make_shared<NewApplePhotosCollectionTask>(projectsFolder, false, false, true),
              CoordinatorTaskType::preTask);
        }
        for (const auto& uuid : intoProjectsFolder)
          parentOverrides[uuid] = sourceProjectsFolder.value_or(kPhotosProjectsFolderUuid);
      }
    }
    const auto parentOf = [&](const Organizable& item) -> std::optional<std::string> {
      if (const auto found = parentOverrides.find(item.uuid()); found != parentOverrides.end()) return found->second;
      return item.parentUuid();
    };
    std::set<std::string> placed;
    std::vector<std::pair<std::shared_ptr<Organizable>, NewApplePhotosCollectionSource::Kind>> ordered;
    // Repeated passes put each item after its parent; an item whose parent never comes is placed last.
    for (std::size_t pass = 0; pass <= items.size() && ordered.size() < items.size(); ++pass) {
      for (const auto& entry : items) {
        const auto& item = entry.first;
        if (placed.count(item->uuid())) continue;
        const auto parent = parentOf(*item);
        const bool parentKnown = parent && itemUuids.count(*parent);
        if (parentKnown && !placed.count(*parent) && pass < items.size()) continue;
        placed.insert(item->uuid());
        ordered.push_back(entry);
      }
    }
    for (const auto& [item, kind] : ordered) {
      auto source = collectionOf(*item, kind);
      source.parentUuid = parentOf(*item);
      add(std::make_shared<NewApplePhotosCollectionTask>(std::move(source), !parents.count(item->uuid()), false, false),
          CoordinatorTaskType::coreTask);
    }

    if (auto* sessions = capability<HasImportSessions>(readerPointer))
      for (const auto& session : sessions->importSessions())
        if (session) add(std::make_shared<NewApplePhotosImportSessionTask>(session), CoordinatorTaskType::preTask);

    // Keywords: Photos keeps them flat, one row per named keyword.
    if (auto* keywords = capability<HasKeywords>(readerPointer)) {
      if (const auto manager = keywords->keywordManager()) {
        if (auto root = manager->keywordTree(false)) {
          numberKeywordTree(generator, -1, root);
          auto nodes = root->descendants();
          nodes.insert(nodes.begin(), root);
          for (const auto& node : nodes)
            if (node->value() && node->value()->name && !node->value()->name->empty())
              add(std::make_shared<NewApplePhotosKeywordTask>(*node->value()), CoordinatorTaskType::preTask);
        }
      }
    }

    send(messageState(text("ApplePhotos.PreparingMastersAndVersions")));
    send(messageState(text("ApplePhotos.ConvertingMastersAndVersions")));

    // Masters and versions.
    const std::string mediaRoot = embed ? (fs::path(*_bundleURL) / "originals").string() : *_masterFolderURL;
    // The projects' folders below the masters' and the videos' roots, named alike.
    const auto projectFolders = std::make_shared<DistinctFolderNames>();
    Placement masterPlacement(coordinator, mediaRoot, projectFolders);
    Placement renderPlacement(coordinator, _renderFolderUrl.value_or(mediaRoot));
    Placement thumbnailPlacement(coordinator, (fs::path(*_bundleURL) / "resources" / "derivatives").string());
    std::set<std::string> queuedVolumes;
    std::set<std::string> volumeFolders;
    const auto queueVolume = [&](const std::string& path) {
      // The files of a folder lie on its volume: it is looked up once per folder, not per file.
      if (!volumeFolders.insert(fs::path(path).parent_path().string()).second) return;
      const auto volume = CatalogVolume::fromURL(path, false);
      if (!volume || volume->volumeUUID().empty() || !queuedVolumes.insert(volume->volumeUUID()).second) return;
      add(std::make_shared<NewApplePhotosVolumeTask>(*volume), CoordinatorTaskType::preTask);
    };
    // An undated photo or video gets its file's date in the library (the master-and-version task
    // writes it): the run says so for each.
    const auto reportUndated = [&](const std::string& file, CatalogObjectProxy object) {
      const auto date = photosFileDate(file);
      const std::string message = date ? platform::formatText(text("ApplePhotos.Message.UndatedTakesFileDate"),
                                                              {platform::FormatArg(utcText(*date))})
                                       : text("ApplePhotos.Message.UndatedWithoutDate");
      result.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::info(message),
                      std::move(object));
    };
    // Photos keywords have no hierarchy: a video whose keywords lose their paths says which. A
    // version's flattening is the capability table's loss, which the run reports once for it.
    auto* keywordsOf = capability<HasKeywords>(readerPointer);
    const auto keywordManager = keywordsOf ? keywordsOf->keywordManager() : nullptr;
    const auto reportFlattenedKeywords = [&](const PhotoDefinition& item, CatalogObjectProxy object) {
      const auto list = keywordsOf ? keywordsOf->keywords(&item) : std::nullopt;
      if (!list) return;
      const auto links = photosKeywordLinks(*list, keywordManager.get());
      if (links.flattenedPaths.empty()) return;
      std::string paths;
      for (const auto& path : links.flattenedPaths) paths += (paths.empty() ? "\"" : ", \"") + path + "\"";
      result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                      CatalogCreatorIssueSubCategory::missingDataInDestination(platform::formatText(
                          text("ApplePhotos.Message.KeywordPathsFlattened"), {platform::FormatArg(paths)})),
                      std::move(object));
    };
    // The master version and file of each still written that a video names, for the motion of a
    // Live Photo; a library of photos alone keeps none.
    struct Still {
      std::string versionUuid, destination, source;
      // The name a copied still was planned under, before any number; empty for one not copied.
      std::string plannedName;
      // What the Live Photo's asset keeps of the still: its motion's own is set against it.
      std::set<std::string> keywordUuids;
      std::optional<std::string> title, caption;
      std::int64_t assetId = 0;
    };
    std::map<std::string, Still> stills;
    std::set<std::string> stillsOfVideos;
    if (auto* videos = capability<HasVideos>(readerPointer))
      for (const auto& video : videos->videos(&coordinator))
        if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()))
          if (const auto still = ofStill->stillMasterUuid()) stillsOfVideos.insert(*still);
    if (auto* masters = capability<HasMasters>(readerPointer)) {
      auto* versionsOf = capability<HasVersions>(readerPointer);
      const auto plannedMasters =
          std::make_shared<const std::vector<MasterDefinitionPtr>>(masters->masters(&coordinator));
      const auto& list = *plannedMasters;
      const double n = static_cast<double>(std::max<std::size_t>(list.size(), 1));
      // The reader keeps no decoded edits for this writer: the edits of a part's versions are
      // worked out on every processor before the part is planned, and what the rows and files take
      // of them is kept instead.
      struct PlannedVersion {
        PhotosEdit edit;
        // None for a version without a stack.
        std::optional<AdjustmentConversionQuality> quality;
      };
      struct PlannedMaster {
        bool isFile = false;
        std::optional<std::vector<VersionDefinitionPtr>> versions;
        std::vector<PlannedVersion> planned;
      };
      const std::size_t mastersPerPart = std::max<std::size_t>(1, _options._mastersPerPart);
      const auto sourceType = reader.getCatalogType();
      std::vector<PlannedMaster> part;
      std::shared_ptr<PhotosPlannedPart> plannedPart;
      // The part after the one planned, held meanwhile.
      std::shared_ptr<PhotosPlannedPart> nextPart;
      const auto makePart = [&](std::size_t first) {
        const std::size_t last = std::min(list.size(), first + mastersPerPart);
        std::vector<std::string> partMasters;
        partMasters.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) partMasters.push_back(list[i] ? list[i]->uuid() : std::string());
        return std::make_shared<PhotosPlannedPart>(embed, coordinator, partMasters, _entityGenerator);
      };
      const auto planPart = [&](std::size_t first) {
        const std::size_t last = std::min(list.size(), first + mastersPerPart);
        // In the lists of the phases where the tasks of the part before would have been.
        plannedPart = nextPart ? std::exchange(nextPart, nullptr) : makePart(first);
        // Held while it is planned, then put back until its rows; the next part is held meanwhile.
        plannedPart->holdVersions();
        if (last < list.size()) {
          nextPart = makePart(last);
          plannedPart->setNext(nextPart);
          nextPart->holdAhead();
        }
        part.assign(last - first, PlannedMaster{});
        std::size_t assets = 0;
        for (std::size_t i = first; i < last; ++i) {
          auto& planned = part[i - first];
          const auto path = list[i]->masterPath();
          if (!path) continue;
          std::error_code error;
          planned.isFile = fs::is_regular_file(*path, error);
          if (!planned.isFile || EXCLUDED_IMAGE_TYPES.count(imageTypeFromFileExtension(lowerExtension(*path))))
            continue;
          planned.versions = versionsOf ? versionsOf->versions(*list[i]) : std::nullopt;
          if (!planned.versions) continue;
          planned.planned.resize(planned.versions->size());
          assets += planned.versions->size();
        }
        if (versionDates) {
          const auto& registry = coordinator.photoRegistry();
          versionDates->reserve(registry.versionCount());
          for (std::size_t i = first; i < last; ++i) {
            if (!list[i]) continue;
            const auto rank = registry.masterRank(list[i]->uuid());
            if (!rank) continue;
            for (const auto versionRank : registry.versionsOf(*rank))
              if (const auto version = coordinator.version(registry.versionUuid(versionRank)))
                versionDates->note(versionRank, photosCaptureInstant(*version));
          }
        }
        pendingParts.push_back(plannedPart);
        albumParts->push_back(plannedPart);
        add(PhotosPlannedPart::deferredFiles(plannedPart), CoordinatorTaskType::coreTask);
        add(PhotosPlannedPart::deferredResources(plannedPart), CoordinatorTaskType::postFileTask);
        // The versions are tested for the list of what the library cannot hold as their edits are
        // worked out, while the reader has them at hand: the list keeps a few bytes of each
        // through the run, where the report's issues made before the run kept many times that.
        std::vector<std::size_t> masterPlaces(last - first);
        std::iota(masterPlaces.begin(), masterPlaces.end(), first);
        platform::concurrentForEach(masterPlaces, [&](std::size_t i) {
          auto& planned = part[i - first];
          if (planned.versions)
            for (std::size_t v = 0; v < planned.versions->size(); ++v) {
              const auto& version = (*planned.versions)[v];
              if (!version) continue;
              planned.planned[v].edit = photosEdit(*version);
              if (const auto stack = version->adjustments())
                planned.planned[v].quality = photosConversionQuality(*stack, sourceType);
            }
          if (list[i]) coordinator.testDestinationLosses({list[i]->uuid()});
        });
        std::size_t shownSizes = 0;
        for (const auto& planned : part)
          for (const auto& version : planned.planned) shownSizes += version.edit.shownSize ? 1 : 0;
        plannedPart->reserve(assets, shownSizes);
      };
      // The files of a part (its thumbnails and property lists) are the last to read what the
      // reader holds of its versions: once they are written, the reader may let the part go. The
      // resources' rows after them take only the sizes, which a version let go keeps.
      const bool letsPartsGo = capability<LetsWrittenPhotosGo>(readerPointer) != nullptr;
      const auto letPartGo = [&](std::size_t first) {
        if (letsPartsGo && first < list.size() && plannedPart)
          plannedPart->setAfterFiles(
              std::make_shared<NewApplePhotosLetPartGoTask>(plannedMasters, first, mastersPerPart));
      };
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (coordinator.isCancelled()) return endCancelled();
        if (i % mastersPerPart == 0) {
          if (i > 0) {
            letPartGo(i - mastersPerPart);
            // Nothing of a part goes while the next is held.
            if (nextPart) nextPart->waitForHoldAhead();
            plannedPart->putVersionsBack();
          }
          planPart(i);
        }
        const auto& planned = part[i % mastersPerPart];
        const auto& master = list[i];
        CatalogCreationState progress;
        progress.mainProgress = progress.versionProgress = static_cast<double>(i) / n * 0.31;
        send(progress);
        // Every line names a photo as the report does: by its imported file name, told from its namesakes.
        const auto masterProxy = CatalogObjectProxy::named(CatalogObjectProxy::Case::master,
                                                           lossItemName(*master, master->uuid(), &coordinator));
        const auto path = master->masterPath();
        // Photos files an asset by its file's name and place: a master lacking either is said so,
        // whatever else is reported for it.
        if (!path || !master->fileName()) {
          TREMOLINE_KIT_LOG(platform::LogLevel::warning, "no path or filename for " + master->uuid());
          result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                          CatalogCreatorIssueSubCategory::missingFileInfo(),
                          CatalogObjectProxy::fileOnDisk(masterProxy, path.value_or("Nil")));
        }
        // A master left out is not converted: the report lists no loss of its photos.
        if (!path) {
          TREMOLINE_KIT_LOG(platform::LogLevel::error, "Master without Path");
          leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                   masterProxy);
          continue;
        }
        if (!planned.isFile) {
          leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingFile(),
                   CatalogObjectProxy::fileOnDisk(masterProxy, *path));
          continue;
        }
        if (EXCLUDED_IMAGE_TYPES.count(imageTypeFromFileExtension(lowerExtension(*path)))) {
          leaveOut(coordinator, result, master->uuid(),
                   CatalogCreatorIssueSubCategory::unsupportedMasterFormat(
                       rawValue(imageTypeFromFileExtension(lowerExtension(*path)))),
                   masterProxy);
          continue;
        }
        const auto& versions = planned.versions;
        if (!versions || versions->empty()) continue;
        const bool copy = master->fileIsReference() ? copyReferenced : true;
        // A master is copied once for its master version. Every other version (a virtual copy) is a
        // photo of its own in Photos, with its own copy of the file named after it, as a duplicate
        // in Photos has; a referenced master is named by all of them.
        std::optional<std::string> shared;
        const auto masterName = photosOriginalFileName(master->originalFileName(), *path);
        for (std::size_t v = 0; v < versions->size(); ++v) {
          const auto& version = (*versions)[v];
          if (!version) continue;
          TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                            "Processing version '" + fs::path(*path).filename().string() + "' - " +
                                version->versionName().value_or("") + " with preview '" +
                                fs::path(version->fullSizePreviewPath().value_or("")).filename().string() + "'");
          const auto asset = generator.makeEntity(version->uuid(), std::string("ZASSET"));
          const bool ownFile = embed || (copy && !version->isMasterVersion());
          std::string destination, plannedName;
          if (!ownFile && shared) {
            destination = *shared;
          } else {
            if (embed) {
              std::string extension = lowerExtension(*path);
              if (extension == "jpg") extension = "jpeg";
              destination = masterPlacement.embedded(asset->uuid, extension);
            } else if (copy) {
              // A Live Photo's still claims its motion's name beside it: Photos finds the motion by it.
              const bool still = version->isMasterVersion() && stillsOfVideos.count(master->uuid());
              plannedName = core::sanitizedPathComponent(photosVersionFileName(*version, masterName));
              destination = masterPlacement.laidOut(*master, photosVersionFileName(*version, masterName),
                                                    _options.folderLayout(), generator, still ? ".mov" : "");
            } else {
              destination = *path;
              queueVolume(*path);
            }
            if (destination != *path) {
              TREMOLINE_KIT_LOG(platform::LogLevel::debug, "RegisterCopy '" + fs::path(*path).filename().string() +
                                                               "' to  '" + fs::path(destination).filename().string() +
                                                               "'");
              plannedPart->addCopy(std::make_shared<FileManagerCopyItemTask>(*path, destination));
            }
            if (!ownFile) shared = destination;
          }
          destinations->plan(asset->id_local, destination, *path);
          if (version->isMasterVersion() && stillsOfVideos.count(master->uuid())) {
            Still still{version->uuid(), destination, *path, plannedName, {}, {}, {}, asset->id_local};
            if (auto* keywords = capability<HasKeywords>(readerPointer))
              if (const auto list = keywords->keywords(version.get()))
                for (const auto& keyword : *list) still.keywordUuids.insert(keyword.uuid());
            if (const auto metadata = version->metadata()) {
              still.title = metadata->title();
              still.caption = metadata->caption();
            }
            stills[master->uuid()] = std::move(still);
          }
          if (!version->captureDate() && !master->captureDate())
            reportUndated(*path, versionIssueItem(*version, coordinator));
          // Worked out once here: the version's rows and files all take it.
          const auto& edit = planned.planned[v].edit;
          const std::string thumbnail = asset->uuid + PhotosPlannedPart::kThumbnailSuffix;
          TREMOLINE_KIT_LOG(platform::LogLevel::debug, "RegisterPreview  '" + thumbnail + "'");
          const auto thumbnailPath = thumbnailPlacement.keptInLetterFolder(asset->uuid, thumbnail);
          std::optional<PhotosFilePath> plistPath;
          if (_renderFolderUrl && edit.carried)
            plistPath = renderPlacement.keptInLetterFolder(asset->uuid, asset->uuid + PhotosPlannedPart::kPlistSuffix);
          // The writer's album of the version's quality lists it from the plan, when it is written.
          const auto albumQuality = planned.planned[v].quality.value_or(AdjustmentConversionQuality::exact);
          std::optional<AdjustmentConversionQuality> album;
          if (auto found = tremolineInternalAlbums.find(albumQuality); found != tremolineInternalAlbums.end()) {
            ++found->second.memberCount;
            album = albumQuality;
          }
          // A copied master counts once its copy is there.
          plannedPart->addAsset(version, edit, asset->uuid, thumbnailPath, plistPath,
                                destination != *path ? destination : std::string(), album, i % mastersPerPart);
        }
      }
      if (!list.empty()) {
        letPartGo((list.size() - 1) / mastersPerPart * mastersPerPart);
        plannedPart->putVersionsBack();
      }
      part.clear();
    }
    send(completionState(3));

    // A Live Photo's motion goes with its still, whether videos are written or not: beside the
    // still's file under its name ("<uuid>_3.mov" inside the library), and the still's asset is a
    // Live Photo. A motion that cannot lie there is a video of its own, and the run says so.
    std::set<std::string> pairedMotions;
    std::vector<std::pair<std::int64_t, std::string>> motionCopies;
    if (auto* videos = capability<HasVideos>(readerPointer)) {
      for (const auto& video : videos->videos(&coordinator)) {
        const auto* ofStill = video ? dynamic_cast<const VideoOfStill*>(video.get()) : nullptr;
        const auto stillUuid = ofStill ? ofStill->stillMasterUuid() : std::nullopt;
        const auto path = video->masterPath();
        const auto still = stillUuid ? stills.find(*stillUuid) : stills.end();
        if (still == stills.end() || !path) continue;
        std::error_code error;
        if (!fs::is_regular_file(*path, error)) continue;
        const fs::path file(still->second.destination);
        std::optional<std::string> target;
        if (embed) {
          target = (file.parent_path() / (file.stem().string() + "_3.mov")).string();
        } else if (still->second.destination != still->second.source) {
          target = (file.parent_path() / (file.stem().string() + ".mov")).string();
          // A still numbered beside a namesake's motion gives its motion the same number.
          if (const auto& planned = still->second.plannedName;
              !planned.empty() && fs::path(planned).stem() != file.stem())
            coordinator.noteRenamedCopy(fs::path(planned).stem().string() + ".mov", *target);
        } else {
          // A still referenced where it lies has its motion beside it under its name, or none.
          for (const char* extension : {".MOV", ".mov"})
            if (fs::path(*path) == file.parent_path() / (file.stem().string() + extension)) target = *path;
        }
        const auto proxy = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                     lossItemName(*video, video->uuid(), &coordinator));
        if (!target) {
          result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                          CatalogCreatorIssueSubCategory::missingDataInDestination(
                              text(_options.ignoreVideos() ? "ApplePhotos.Message.LiveMotionLeftOut"
                                                           : "ApplePhotos.Message.LiveMotionApart")),
                          proxy);
          continue;
        }
        if (*target != *path) {
          coordinator.requireInsideDestination(*target);
          add(std::make_shared<FileManagerCopyItemTask>(*path, *target), CoordinatorTaskType::coreTask);
          motionCopies.emplace_back(still->second.assetId, *target);
        }
        generator.makeEntity(still->second.versionUuid, std::string("livePhoto"), *target);
        pairedMotions.insert(video->uuid());
        if (motionHoldsMoreThanStill(*video, still->second.keywordUuids, still->second.title, still->second.caption,
                                     readerPointer))
          result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                          CatalogCreatorIssueSubCategory::missingDataInDestination(
                              text("ApplePhotos.Message.LiveMotionOwnMetadata")),
                          proxy);
      }
    }

    // Videos.
    if (_options.ignoreVideos())
      leaveVideosOut(coordinator, result,
                     [&](const VideoMasterDefinition& video) { return pairedMotions.count(video.uuid()) > 0; });
    if (!_options.ignoreVideos() && _videoFolderURL) {
      if (auto* videos = capability<HasVideos>(readerPointer)) {
        const auto list = videos->videos(&coordinator);
        if (!list.empty()) {
          send(messageState(text("ApplePhotos.PreparingVideos")));
          Placement videoPlacement(
              coordinator, embed ? (fs::path(*_bundleURL) / "originals").string() : *_videoFolderURL, projectFolders);
          for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& video = list[i];
            auto state = messageState(text("ApplePhotos.ConvertingVideos"));
            state.mainProgress = 0.31 + (0.35 - 0.31) * static_cast<double>(i) / static_cast<double>(list.size());
            send(state);
            if (pairedMotions.count(video->uuid())) continue;
            const auto path = video->masterPath();
            std::error_code error;
            const auto videoProxy = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                              lossItemName(*video, video->uuid(), &coordinator));
            // A video left out is not converted: the report lists no loss of it.
            if (!path) {
              leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                       videoProxy);
              continue;
            }
            if (!fs::is_regular_file(*path, error)) {
              leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingFile(),
                       CatalogObjectProxy::fileOnDisk(videoProxy, *path));
              continue;
            }
            if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
                ofStill && ofStill->stillMasterUuid() && !stills.count(*ofStill->stillMasterUuid()))
              countMotionOnItsOwn(coordinator, result, *video, videoProxy);
            const auto asset = generator.makeEntity(video->uuid(), std::string("ZASSET"));
            const bool copy = video->fileIsReference() ? copyReferenced : true;
            std::string target = *path;
            if (embed) {
              target = videoPlacement.embedded(
                  asset->uuid, fs::path(*path).extension().string().substr(
                                   std::min<std::size_t>(1, fs::path(*path).extension().string().size())));
            } else if (copy) {
              target = videoPlacement.laidOut(*video, photosOriginalFileName(video->originalFileName(), *path),
                                              _options.folderLayout(), generator);
            } else {
              queueVolume(*path);
            }
            if (target != *path)
              add(std::make_shared<FileManagerCopyItemTask>(*path, target), CoordinatorTaskType::coreTask);
            destinations->plan(asset->id_local, target, *path);
            reportFlattenedKeywords(*video, videoProxy);
            if (!video->captureDate()) reportUndated(*path, videoProxy);
            auto preparation = std::make_shared<NewApplePhotosAssetPreparationTask>(nullptr, video);
            addAfterParts(preparation, CoordinatorTaskType::preTask);
            auto assetTask = std::make_shared<NewApplePhotosMasterAndVersionTask>(nullptr, video, embed);
            assetTask->setPreparation(std::move(preparation));
            if (target != *path) assetTask->setCountedCopy(target);
            addAfterParts(std::move(assetTask), CoordinatorTaskType::coreTask);
            add(std::make_shared<NewApplePhotosInternalResAndBookmarkTask>(nullptr, video, !embed),
                CoordinatorTaskType::postFileTask);
          }
        }
      }
    }
    send(completionState(4));
    send(completionState(8));
    TREMOLINE_KIT_LOG(platform::LogLevel::info, "Creating the extra folders and albums");

    // Albums: the writer's own ones with members, in their folder, then the source's. A library
    // has no empty folder of ours.
    bool setFolderAdded = false;
    for (auto& [quality, album] : tremolineInternalAlbums) {
      if (album.memberCount == 0) continue;
      if (!setFolderAdded) {
        NewApplePhotosCollectionSource setFolder;
        setFolder.uuid = "__TremolineCollectionSet__";
        setFolder.name = TREMOLINE_IMPORT_FOLDER;
        // Ahead of every album task, as a pre-task goes to the front.
        add(std::make_shared<NewApplePhotosCollectionTask>(setFolder, false, false, true),
            CoordinatorTaskType::preTask);
        setFolderAdded = true;
      }
      NewApplePhotosCollectionSource source;
      source.uuid = album.uuid;
      source.name = album.name;
      source.parentUuid = "__TremolineCollectionSet__";
      source.orderNumber = album.orderNumber;
      source.kind = NewApplePhotosCollectionSource::Kind::album;
      // The parts stay planned until their resources' rows, after the albums.
      source.memberUuids = [parts = albumParts, quality = quality, count = album.memberCount] {
        std::vector<PackedUuidText> members;
        members.reserve(count);
        for (const auto& part : *parts) part->addAlbumMembers(quality, members);
        return members;
      };
      addAfterParts(std::make_shared<NewApplePhotosCollectionTask>(std::move(source), true, false, true),
                    CoordinatorTaskType::coreTask);
    }
    // Each part goes after its resources' rows, or after the albums that list it, not at the run's end.
    albumParts.reset();
    if (auto* albums = capability<HasAlbums>(readerPointer)) {
      const auto ids = albums->albumIds();
      const double count = static_cast<double>(std::max<std::size_t>(ids.size(), 1));
      std::size_t counter = 0;
      for (const auto& id : ids) {
        const auto album = albums->album(id);
        if (!album) continue;
        auto source = collectionOf(*album, NewApplePhotosCollectionSource::Kind::album);
        source.readerAlbumId = id;
        addAfterParts(std::make_shared<NewApplePhotosCollectionTask>(std::move(source), true, true, false),
                      CoordinatorTaskType::coreTask);
        CatalogCreationState state;
        state.albumProgress = 0.35 + (0.40 - 0.35) * static_cast<double>(counter++) / count;
        send(state);
      }
    }
    send(completionState(16));

    // A still whose motion did not arrive is a photo, not a Live Photo with nothing to play.
    if (!motionCopies.empty())
      add(std::make_shared<NewApplePhotosDatabaseTask>(
              NewApplePhotosDatabaseTask::DatabaseAction::create,
              [&coordinator, copies = std::move(motionCopies)](core::db::Database& db) {
                for (const auto& [asset, copy] : copies)
                  if (!coordinator.wasWrittenByRun(copy))
                    db.execute("UPDATE ZASSET SET ZKINDSUBTYPE = 0, ZPLAYBACKSTYLE = 1 WHERE Z_PK = ?", {asset});
              }),
          CoordinatorTaskType::postFileTask);
    add(std::make_shared<NewApplePhotosDatabaseTask>(NewApplePhotosDatabaseTask::DatabaseAction::create,
                                                     [this](core::db::Database& db) { finishLibrary(db); }),
        CoordinatorTaskType::postFileTask);
  } catch (const std::exception& e) {
    return fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)), result);
  }

  // Every photo is planned and the rows, the run's largest moment, come next: what the reader
  // keeps only for readings of the whole catalog is no longer needed.
  if (auto* lets = capability<LetsWrittenPhotosGo>(readerPointer)) lets->letWholeReadingsGo();

  NewApplePhotosTaskContext context(reader.getCatalogType(), _entityGenerator,
                                    fs::path(*_databaseURL).parent_path().string(),
                                    _options.adjustDevelopSettingsUsingML(), embed, _store, _albumsRootID);
  context.destinations = destinations;
  context.versionDates = versionDates;

  // What the run has queued before it reaches the assets, then each part, then the rows after them;
  // the progress is that of a run with all of them queued at once.
  const auto queuedCount = [&coordinator] {
    return static_cast<double>(coordinator.concurrentPreTasks().size() + coordinator.coreTasks().size());
  };
  double fedCount = static_cast<double>(afterParts.size());
  for (const auto& pending : pendingParts) fedCount += 2.0 * static_cast<double>(pending->assetCount());
  const double allTasks = std::max(
      1.0, queuedCount() + fedCount +
               static_cast<double>(countOfTasks(coordinator.postTasks()) + countOfTasks(coordinator.postFileTasks())));
  double partBase = 0;
  double partSize = queuedCount();
  const auto queuePart = [&](const PhotosPlannedPart& pending) {
    for (auto& [preparation, assetTask] : pending.rowTasks()) {
      add(std::move(preparation), CoordinatorTaskType::preTask);
      add(std::move(assetTask), CoordinatorTaskType::coreTask);
    }
  };
  const auto partQueued = [&] {
    partBase += partSize;
    partSize = queuedCount();
  };
  coordinator.setCoreTaskFeed(
      [&](const std::function<bool()>& runQueued) {
        for (std::size_t at = 0; at < pendingParts.size(); ++at) {
          // The part's later phases keep it.
          const auto part = std::exchange(pendingParts[at], nullptr);
          if (!part || part->assetCount() == 0) continue;
          // Its rows read the versions again; they are put back once the rows are written.
          part->holdVersions();
          queuePart(*part);
          partQueued();
          // The next part with rows is held while these are written, and before they go.
          std::shared_ptr<const PhotosPlannedPart> next;
          for (std::size_t later = at + 1; later < pendingParts.size() && !next; ++later)
            if (pendingParts[later] && pendingParts[later]->assetCount() > 0) next = pendingParts[later];
          if (next) next->holdAhead();
          const bool ran = runQueued();
          if (next) next->waitForHoldAhead();
          part->putVersionsBack();
          if (!ran) return;
        }
        // Run by the runner once this returns.
        for (auto& [task, type] : std::exchange(afterParts, {})) add(std::move(task), type);
        partQueued();
      },
      [&](double partDone) {
        return databaseOperationsStep().overallProgress(
            std::clamp((partBase + partDone * partSize) / allTasks, 0.0, 1.0));
      });
  // The feed holds this function's state: a run that never took it must not keep it.
  struct ForgetFeed {
    ConversionCoordinator& coordinator;
    ~ForgetFeed() { coordinator.setCoreTaskFeed({}); }
  } forgetFeed{coordinator};
  try {
    coordinator.runAllTasks(*this, context, send, result);
    close();
  } catch (const std::exception& e) {
    endState();
    return fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)), result);
  }
  if (coordinator.isCancelled()) return endCancelled();
  try {
    publishCatalog();
  } catch (const CatalogCreatorError& e) {
    endState();
    return fail(e, result);
  }
  // Media inside the library belong to its structure; copies beside it leave no empty folder.
  if (!embed) removeEmptyFolders({_masterFolderURL, _videoFolderURL});

  const std::string name = coordinator.sourceCatalogName();
  if (const auto since = coordinator.startPrepareDateIfAny()) result.addTimings(*since, name);
  result.addMismatchCountIssues(
      name, std::vector<CatalogObjectType>{CatalogObjectType::videoVersion, CatalogObjectType::face});
  if (const auto usage = context.modelUsage())
    result.addModelShortfalls(modelShortfallTexts(usage->missingMembers()), name);
  // What the library cannot hold is reported per item from the capability table by the run; the
  // note says so once for the library. It is information, not a loss: a run that lost nothing
  // stays one.
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::info(text("CatalogCreator.Message.ApplePhotos.MissingMetadata")),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name));
  // The source's previews shape the library's own thumbnails; none becomes a picture of its own.
  addPreviewCountMessage(result, coordinator.readerHasPreviews(), name);
  endState();
  if (observable.onCompleted) observable.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

}  // namespace tremoline::kit
