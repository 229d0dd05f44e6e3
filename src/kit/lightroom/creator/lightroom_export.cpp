// The export of the Lightroom Classic writer: walks what the source reader published into the
// coordinator, makes the entities and definitions of the new catalog, and hands one task per row
// family to the coordinator; nothing is written before the last step runs the tasks.

#include <algorithm>
#include <any>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/copied_file_names.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/conversion/preview_import.h"
#include "kit/conversion/run_master_list.h"
#include "kit/lightroom/creator/lightroom_album_set_definition.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_export_detail.h"
#include "kit/lightroom/creator/lightroom_export_tasks.h"
#include "kit/lightroom/creator/lightroom_folder_helper.h"
#include "kit/lightroom/creator/lightroom_pair_places.h"
#include "kit/lightroom/creator/lightroom_source_people.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/tasks/lr_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_detected_face_creation_task.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/lightroom/tasks/lr_library_file_creation_task.h"
#include "kit/lightroom/tasks/lr_smart_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/lightroom/tasks/lr_unarrived_copy_removal_task.h"
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"
#include "kit/lightroom/tasks/lr_version_keywords_tasks.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/version_preview.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
using namespace lightroom_export_detail;
namespace {

constexpr const char* kOperation = "doExport(withCoordinator:completionHandler:observable:)";

void log(platform::LogLevel level, const std::function<std::string()>& message) {
  KespCatalogKitModule::log(level, [&] { return std::string(kOperation) + ": " + message(); });
}

const platform::_OSSignpostID& exportSignpostID() {
  static const platform::_OSSignpostID id(KespCatalogKitModule::signpostLog());
  return id;
}

// One signpost interval per step, ended however the step is left.
struct StepInterval : platform::SignpostInterval {
  explicit StepInterval(const char* name)
      : SignpostInterval(KespCatalogKitModule::signpostLog(), name, exportSignpostID()) {}
};

struct ExportRun {
  LightroomCatalogCreator& creator;
  ConversionCoordinator& coordinator;
  const LightroomCatalogCreatorOptions& options;
  AdobeLREntityGenerator& generator;
  platform::Observer<CatalogCreationState>& observer;
  CatalogCreatorResult& result;
  CatalogVolume volume;

  ExportRun(LightroomCatalogCreator& creator, ConversionCoordinator& coordinator,
            const LightroomCatalogCreatorOptions& options, AdobeLREntityGenerator& generator,
            platform::Observer<CatalogCreationState>& observer, CatalogCreatorResult& result, CatalogVolume volume)
      : creator(creator),
        coordinator(coordinator),
        options(options),
        generator(generator),
        observer(observer),
        result(result),
        volume(std::move(volume)) {}

  std::map<std::string, GenericEntity> definitionEntities;
  std::shared_ptr<LightroomAlbumSetDefinition> tremolineSet, albumsSet, projectsSet;
  std::shared_ptr<LightroomAlbumDefinition> importCollection, exactCollection, approxCollection, lossyCollection,
      complexStacksCollection, videosCollection, previewsCollection;
  std::optional<CatalogKeyword> isPreviewKeyword, hasPreviewKeyword, missingPreviewKeyword;
  bool copyMasters = false;
  LightroomFileRows fileRows;
  // The source's people by uuid, as their keywords name them.
  std::unordered_map<std::string, std::string> personNames;

  void send(const CatalogCreationState& state) const {
    if (observer.onValue) observer.onValue(state);
  }
  bool cancelled() const { return coordinator.isCancelled(); }
  void core(std::shared_ptr<CoordinatorTask> task) {
    if (task) coordinator.addTask(std::move(task), CoordinatorTaskType::coreTask);
  }
  void pre(std::shared_ptr<CoordinatorTask> task) {
    if (task) coordinator.addTask(std::move(task), CoordinatorTaskType::preTask);
  }

  std::shared_ptr<LightroomAlbumSetDefinition> makeSet(const std::string& reference, const std::string& name,
                                                       std::optional<PhotoColorTag> color) {
    const auto entity = generator.makeEntity(reference, std::string("__CollectionSets__"));
    auto set = std::make_shared<LightroomAlbumSetDefinition>(entity, entity.key(), name, color);
    definitionEntities[set->uuid()] = entity;
    return set;
  }
  std::shared_ptr<LightroomAlbumDefinition> makeAlbum(const std::string& reference, const std::string& name,
                                                      std::optional<PhotoColorTag> color) {
    const auto entity = generator.makeEntity(reference, std::string("__Collections__"));
    auto album = std::make_shared<LightroomAlbumDefinition>(entity.key(), name, color);
    album->entity = entity;
    definitionEntities[album->uuid()] = entity;
    return album;
  }
  std::optional<GenericEntity> entityOf(const std::string& uuid) const {
    const auto found = definitionEntities.find(uuid);
    if (found == definitionEntities.end()) return std::nullopt;
    return found->second;
  }

  void addSetTask(const LightroomAlbumSetDefinition& set, const std::shared_ptr<LightroomAlbumSetDefinition>& parent,
                  bool isExtra) {
    core(std::make_shared<LRCollectionCreationTask>(
        set.uuid(), set.entity, set.name(), parent ? std::optional<std::string>(parent->uuid()) : std::nullopt,
        parent ? parent->entity : std::nullopt, LRCollectionType::CollectionSet, set.colorTag, isExtra));
  }
  void addCollectionTask(const LightroomAlbumDefinition& album,
                         const std::shared_ptr<LightroomAlbumSetDefinition>& parent, bool isExtra) {
    core(std::make_shared<LRCollectionCreationTask>(album.uuid(), entityOf(album.uuid()), album.name(),
                                                    parent ? std::optional<std::string>(parent->uuid()) : std::nullopt,
                                                    parent ? parent->entity : std::nullopt,
                                                    LRCollectionType::Collection, album.colorTag, isExtra));
  }

  void issue(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& sub,
             CatalogObjectProxy object) {
    result.addIssue(category, sub, std::move(object));
  }

  // ---- step 1 ----
  void createCollections() {
    StepInterval interval("Create Tremoline collections");
    tremolineSet = makeSet("__TremolineCollectionSet__", creator.TREMOLINE_COLLECTION_SET, PhotoColorTag::purple);
    importCollection = makeAlbum("__Tremoline__", creator.TREMOLINE_IMPORT_COLLECTION, std::nullopt);
    exactCollection = makeAlbum("__Exact Conversion__", creator.EXACT_CONVERSION_COLLECTION, PhotoColorTag::green);
    approxCollection = makeAlbum("_Approx. Conversion__", creator.APPROX_CONVERSION_COLLECTION, PhotoColorTag::yellow);
    lossyCollection = makeAlbum("__With Losses Conversion__", creator.LOSSY_CONVERSION_COLLECTION, PhotoColorTag::red);
    // Every version written goes into one of the three by quality: together they are the import's.
    for (const auto& byQuality : {exactCollection, approxCollection, lossyCollection})
      importCollection->addMembersOf(byQuality);
    complexStacksCollection = makeAlbum("__ComplexStacks__", creator.COMPLEX_STACKS_COLLECTION, std::nullopt);
    videosCollection = makeAlbum("__Videos__", creator.VIDEOS_COLLECTION, std::nullopt);
    previewsCollection =
        makeAlbum("__Previews__",
                  creator.MIGRATED_PREVIEWS_COLLECTION + " (" + localizedDescription(options.previewImportType()) + ")",
                  PhotoColorTag::blue);
    coordinator.registerAlbumSet(tremolineSet);

    const auto source = coordinator.sourceCatalogType();
    if (options.libraryStructureExportType == LibraryStructureExportType::SeparateAlbumsAndProjects) {
      albumsSet = makeSet("__TremolineAlbums__", creator.ALBUM_COLLECTION_SET, PhotoColorTag::purple);
      projectsSet = makeSet("__TremolineProjects__", creator.PROJECTS_COLLECTION_SET, PhotoColorTag::purple);
    } else if (isCatalogKind(
                   source, {CatalogTypeID::Aperture, CatalogTypeID::MigratedAperture, CatalogTypeID::NewApplePhotos})) {
      albumsSet = makeSet("__TremolineAlbums__", creator.ALL_ALBUMS_COLLECTION_SET, PhotoColorTag::purple);
      projectsSet = makeSet("__TremolineProjects__", creator.ALL_PROJECTS_COLLECTION_SET, PhotoColorTag::purple);
    }
    if (albumsSet) coordinator.registerAlbumSet(albumsSet);
    if (projectsSet) coordinator.registerAlbumSet(projectsSet);

    std::vector<std::shared_ptr<LightroomAlbumDefinition>> extras{exactCollection, approxCollection, lossyCollection,
                                                                  complexStacksCollection};
    coordinator.registerAlbum(importCollection);
    for (const auto& album : extras) coordinator.registerAlbum(album);
    if (!options.ignoreVideos()) {
      coordinator.registerAlbum(videosCollection);
      extras.push_back(videosCollection);
    }
    if (options.previewImportType() != PreviewImportType::Never) {
      coordinator.registerAlbum(previewsCollection);
      extras.push_back(previewsCollection);
    }
    LightroomCatalogCreator::_reportExtraAlbums({extras.begin(), extras.end()}, result);
  }

  // ---- step 2 ----
  void createImportSessions() {
    StepInterval interval("Create Import Sessions");
    const auto sessions = coordinator.importSessions();
    if (!sessions) return;
    std::int64_t last = 0;
    for (const auto& session : *sessions) {
      if (!session) continue;
      const std::int64_t id = generator.nextLocalId();
      core(lightroom_export_tasks::importSessionCreation(id, session->importDate().value_or(Date::clock::now()),
                                                         session->uuid()));
      coordinator.registerObject(id, session->uuid());
      last = id;
    }
    core(std::make_shared<LRUpdateAdobeVariableTask>("lastImportID", std::nullopt,
                                                     [last]() -> std::optional<std::any> { return std::any(last); }));
  }

  // ---- step 3 ----
  void createKeywords() {
    StepInterval interval("Create Keywords");
    auto root = sourceKeywordTree(generator, true, coordinator);
    log(platform::LogLevel::debug, [&] { return "Keyword tree before faces :\n" + root->description(); });
    log(platform::LogLevel::debug,
        [&] { return "Keyword children before faces :\n" + std::to_string(root->children().size()); });
    const auto people = sourcePeople(coordinator);
    if (!people.empty()) creator._addPersonKeywords(people, root);
    for (const auto& person : people) personNames.emplace(person.uuid, person.name);
    log(platform::LogLevel::debug, [&] { return "Keyword tree after faces :\n" + root->description(); });
    log(platform::LogLevel::debug,
        [&] { return "Keyword children after faces :\n" + std::to_string(root->children().size()); });

    const auto rootKeyword = root->value();
    isPreviewKeyword = creator._makeKeyword(lightroomText("CatalogCreator.Keywords.IsPreviewKeyword"), "IsPreviewFlag",
                                            "MigrationKeywords", rootKeyword, coordinator);
    hasPreviewKeyword = creator._makeKeyword(lightroomText("CatalogCreator.Keywords.HasPreviewKeyword"),
                                             "HasMigratedPreviewFlag", "MigrationKeywords", rootKeyword, coordinator);
    missingPreviewKeyword =
        creator._makeMissingPreviewKeyword("IsMissingPreviewFlag", "MigrationKeywords", rootKeyword, coordinator);
    for (const auto* keyword : {&isPreviewKeyword, &hasPreviewKeyword, &missingPreviewKeyword}) {
      if (*keyword) root->addChild(CatalogKeywordTreeNode::make(**keyword));
    }

    const std::vector<std::pair<const std::optional<CatalogKeyword>*, const char*>> smart{
        {&isPreviewKeyword, "CatalogCreator.Collection.MigratedPreviews"},
        {&missingPreviewKeyword, "CatalogCreator.Collection.MissingPreviews"},
        {&hasPreviewKeyword, "CatalogCreator.Collection.HasAPreview"}};
    for (const auto& [keyword, key] : smart) {
      if (!*keyword || !(*keyword)->name) continue;
      core(lightroom_export_tasks::smartCollectionCreation(*(*keyword)->name, lightroomText(key),
                                                           lightroomNewUUIDText(), PhotoColorTag::purple, true));
    }

    log(platform::LogLevel::debug, [&] { return "Keywords root " + root->description(); });
    // Siblings in name order, every parent before its children: a child is written after the row
    // its parent was merged into is known.
    // The run's report names the spellings that give way by the same walk.
    for (const auto& node : keywordNodesInNameOrder(root)) {
      core(std::make_shared<LRKeywordCreationTask>(node));
      const auto& keyword = node->value();
      if (!keyword) continue;
      // Only person keywords stand for people: an ordinary keyword named like a person never
      // takes its place.
      publishPersonKeywordId(coordinator, *keyword);
      if (!node->isSyntheticRoot()) coordinator.registerObject(keyword->id, keyword->_uuid);
    }
    const std::int64_t rootId = rootKeyword ? rootKeyword->id : -1;
    core(std::make_shared<LRUpdateAdobeVariableTask>(
        "AgLibraryKeyword_rootTagID", std::nullopt,
        [rootId]() -> std::optional<std::any> { return std::any(rootId); }));
  }

  // ---- step 4 ----
  void createFoldersAndStructure() {
    StepInterval interval("Create Folders and Structure");
    copyMasters = options.copyReferencedMasterFiles();
    // Copies, previews and sidecars stay inside the destination, whatever names the source gives.
    if (!options.outputFolderPath().empty()) coordinator.setDestinationRoot(options.outputFolderPath());
    for (const auto& own : {options._masterFolder, options._videoFolder, options._previewFolder}) {
      if (own) coordinator.addDestinationRoot(*own);
    }
  }

  // One task for every copy and file row of the run, added with the first.
  LRUnarrivedCopyRemovalTask& unarrivedCopies() {
    if (!unarrivedCopyRemoval) {
      unarrivedCopyRemoval = std::make_shared<LRUnarrivedCopyRemovalTask>();
      coordinator.addTask(unarrivedCopyRemoval, CoordinatorTaskType::postFileTask);
    }
    return *unarrivedCopyRemoval;
  }
  std::shared_ptr<LRUnarrivedCopyRemovalTask> unarrivedCopyRemoval;
  // The file row of each master another names as its pair, and the JPEGs of RAW+JPEG pairs with
  // the uuid of their raw.
  std::unordered_map<std::string, std::int64_t> fileOfMaster;
  // Where the file of each still that a video names went: its library folder, the folder of a
  // copy, its file's name. A Live Photo's motion goes beside its still.
  struct StillPlace {
    GenericEntity folder;
    std::optional<std::string> copyFolder;
    std::string name, plannedName;
  };
  std::unordered_map<std::string, StillPlace> stillPlaces;
  LightroomPairPlaces pairPlaces;
  struct Companion {
    std::int64_t fileIdLocal;
    std::string rawUuid;
    std::string fileFormat;
  };
  std::vector<Companion> companions;
  // The masters named by another as its pair, and the stills named by a video: what the later
  // parts and the videos need of every part, gathered before the first.
  std::unordered_set<std::string> pairedMasters, stillsOfVideos;
  // The part's masters whose rows are all it reads of them (no sidecar is written later).
  std::vector<std::string> partMasters;
  // The template's smart collections (their set's id, name, rule): a namesake set elsewhere keeps its own.
  std::set<std::tuple<std::int64_t, std::string, std::string>> templateSmartCollections;
  std::map<std::string, lightroom_export_tasks::TemplateCollectionSet> templateTopSets;

  LightroomFedProgress progress;
  // Stands for what is being planned when a planning error is reported.
  std::string planning;
  std::future<void> partTests;  // the loss tests of the part being planned and written

  // ---- step 5 ----

  // The file row of a master or preview in a folder. Two different files never share a row; the
  // same file listed twice does. `name` may become a free variant when the file is copied.
  // `besideFree` tells whether a copy's candidate name leaves its pair's file a free name too.
  std::optional<GenericEntity> fileRow(const std::string& prefix, const GenericEntity& folder, std::string& name,
                                       const std::string& path, bool copied,
                                       const std::optional<std::string>& sideCarExtension, const char* what,
                                       const std::function<bool(const std::string&)>& besideFree = {}) {
    for (unsigned long long n = 0;; ++n) {
      const std::string candidate = copied ? core::numberedPathComponent(name, n) : name;
      // A copy must differ from the others as the Mac or PC that opens the folder compares names.
      std::string key = fileRowKey(prefix, folder, candidate, copied);
      const auto existing = fileRows.find(key, path);
      if (!existing && copied && besideFree && !besideFree(candidate)) continue;
      if (!existing) {
        name = candidate;
        const auto entity = generator.makeUnlistedEntity(key);
        fileRows.add(key, entity, path);
        queueFileRow(entity, name, folder, sideCarExtension);
        return entity;
      }
      if (existing->samePath && !copied) return existing->entity;
      if (!copied) {
        // A different referenced file whose name differs only in case: the catalog keeps one row
        // per lower-cased name in a folder, so it cannot be referenced beside the first.
        log(platform::LogLevel::error, [&] {
          return std::string("The ") + what + " " + name +
                 " stored in the folder id:" + std::to_string(folder.id_local) +
                 " has already been stored and can't be stored twice.";
        });
        return std::nullopt;
      }
    }
  }

  // The first copy of a pair's two files keeps a free row and name of its stem for the other.
  std::function<bool(const std::string&)> pairNames(const MasterDefinitionPtr& pair, const GenericEntity& folder) {
    if (!pair) return {};
    return [this, pair, folder](const std::string& candidate) {
      const auto name = LightroomPairPlaces::pairName(*pair, candidate);
      return !fileRows.find(fileRowKey("MasterFile", folder, name, true), *pair->masterPath());
    };
  }
  void keepPairPlace(const MasterDefinition& pair, const std::shared_ptr<ExportLocation>& location,
                     const GenericEntity& folder, const std::string& name) {
    const auto key = fileRowKey("MasterFile", folder, LightroomPairPlaces::pairName(pair, name), true);
    const auto entity = generator.makeUnlistedEntity(key);
    fileRows.add(key, entity, *pair.masterPath());
    pairPlaces.keep(pair, location, entity, name);
  }
  static std::string fileRowKey(const std::string& prefix, const GenericEntity& folder, const std::string& name,
                                bool copied) {
    return prefix + std::to_string(folder.id_local) +
           (copied ? core::fileSystemNameKey(name) : lightroomLowercased(name));
  }
  void queueFileRow(const GenericEntity& entity, const std::string& name, const GenericEntity& folder,
                    const std::optional<std::string>& sideCarExtension) {
    core(std::make_shared<LRLibraryFileCreationTask>(entity, name, folder.id_local, sideCarExtension,
                                                     lightroomLowercased(name)));
    unarrivedCopies().addFileRow(entity.id_local);
  }

  // The small facts of the whole catalog that a part needs of the others.
  void gatherWholeCatalogFacts() {
    coordinator.forEachMasterFacts([this](const std::string&, const MasterFacts* facts) {
      if (facts && facts->alternateMasterUuid) pairedMasters.insert(*facts->alternateMasterUuid);
    });
    if (options.ignoreVideos() || !creator.videoFolderURL()) return;
    if (const auto videos = coordinator.videos())
      for (const auto& video : *videos)
        if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()))
          if (const auto still = ofStill->stillMasterUuid()) stillsOfVideos.insert(*still);
  }

  // A master left out is not converted, so the report lists no loss of its photos; and asked for
  // no more, it goes with the part's written masters.
  void leftOut(const std::string& uuid) {
    coordinator.noteDroppedMaster(uuid);
    partMasters.push_back(uuid);
  }

  // Hands the folders made so far to the part being queued, before its rows.
  void queueFolders(LightroomFolderHelper& masterHelper, LightroomFolderHelper* previewHelper) {
    for (const auto& task : masterHelper.takeTasks()) pre(task);
    if (previewHelper)
      for (const auto& task : previewHelper->takeTasks()) pre(task);
  }

  // The reader holds masters[first, first + count) for their planning; their versions are tested
  // for the list of losses meanwhile.
  void holdAndTestPart(const RunMasterList& masters, std::size_t first, std::size_t count) const {
    const auto uuids = masters.uuidsOf(first, count);
    holdPhotosForWriting(coordinator.readerPointer().get(), uuids);
    coordinator.registerHeldVersionsOf(uuids);
    coordinator.testDestinationLosses(uuids);
  }

  // Runs the part queued. The next part's photos (from `next`) are made meanwhile on a thread of
  // their own, and before anything of this part is let go: the writing reads only this part's.
  // The next part's loss tests run while it is planned and written, and end before its photos go.
  bool runPart(LightroomFolderHelper& masterHelper, LightroomFolderHelper* previewHelper,
               const std::function<bool()>& runQueued, const RunMasterList& masters, std::size_t next,
               std::size_t count) {
    queueFolders(masterHelper, previewHelper);
    auto uuids = masters.uuidsOf(next, count);
    auto holding = std::async(std::launch::async, holdPhotosForWriting, coordinator.readerPointer().get(), uuids);
    const bool ran = runQueued();
    holding.get();
    if (partTests.valid()) partTests.get();
    if (!ran) return false;
    coordinator.releaseWrittenPhotos(partMasters);
    coordinator.forgetWrittenMasters(std::exchange(partMasters, {}));
    // Registered while no other thread reads the run's versions, and tested once this part's
    // photos are gone, so that no test meets a photo being let go.
    coordinator.registerHeldVersionsOf(uuids);
    partTests =
        std::async(std::launch::async, [this, uuids = std::move(uuids)] { coordinator.testDestinationLosses(uuids); });
    return true;
  }

  // Plans the masters and their versions a part at a time, each part run by `runQueued` before
  // the next is planned; false once the run is cancelled.
  bool processMastersAndVersions(const std::function<bool()>& runQueued) {
    send(messageState(creator.PREPARE_MASTERS_AND_VERSIONS_MESSAGE));
    // The versions registered, as the registry counts them: listing them again from the reader
    // took a reference to every one at the moment the run holds the most.
    const double versionCount = std::max(1.0, static_cast<double>(coordinator.photoRegistry().versionCount()));
    send(messageState(creator.CONVERT_MASTERS_AND_VERSIONS_MESSAGE));
    StepInterval interval("Processing Masters and Versions");

    auto masters = RunMasterList::of(coordinator);
    if (!masters) return true;
    const std::string masterRootPath = *creator.masterFolderURL();
    auto [rootEntity, rootMade] = creator._getRootFolderEntity(masterRootPath, false, false);
    if (!rootEntity) return true;
    if (rootMade) {
      const auto own = CatalogVolume::fromURL(masterRootPath, false);
      const bool onVolume = own && (own->volumeURL() == volume.volumeURL() || own->volumeUUID() == volume.volumeUUID());
      core(std::make_shared<LRDeclareRootFolderTask>(rootEntity->id_local, rootEntity->uuid, masterRootPath, onVolume));
    }
    LightroomFolderHelper masterHelper(*rootEntity, masterRootPath, creator.entityGenerator(), creator.folderLayout());
    core(std::make_shared<FileManagerCreateFolderTask>(masterRootPath));
    auto [rootLibraryFolder, libraryMade] = creator._entity(std::nullopt, "LibraryFolderForRootMasterFolder");
    if (rootLibraryFolder && libraryMade) {
      core(std::make_shared<LRDeclareLibraryFolderTask>(rootLibraryFolder->id_local, rootLibraryFolder->uuid,
                                                        std::string(), rootEntity->id_local));
    }
    const auto masterRoot = rootLocation(rootLibraryFolder);

    std::unique_ptr<LightroomFolderHelper> previewHelper;
    std::shared_ptr<ExportLocation> previewRoot;
    if (options.previewImportType() != PreviewImportType::Never && creator.previewFolderURL()) {
      const std::string previewPath = *creator.previewFolderURL();
      const auto previewRootEntity = generator.makeEntity("MasterPreviewFolder");
      previewHelper = std::make_unique<LightroomFolderHelper>(previewRootEntity, previewPath, creator.entityGenerator(),
                                                              creator.folderLayout());
      const auto own = CatalogVolume::fromURL(previewPath, false);
      const bool onVolume = own && (own->volumeURL() == volume.volumeURL() || own->volumeUUID() == volume.volumeUUID());
      core(std::make_shared<FileManagerCreateFolderTask>(previewPath));
      core(std::make_shared<LRDeclareRootFolderTask>(previewRootEntity.id_local, previewRootEntity.uuid, previewPath,
                                                     onVolume));
      const auto previewLibrary = generator.makeEntity("LibraryFolderForRootPreviewFolder");
      core(std::make_shared<LRDeclareLibraryFolderTask>(previewLibrary.id_local, previewLibrary.uuid, std::string(),
                                                        previewRootEntity.id_local));
      previewRoot = rootLocation(previewLibrary);
    }

    gatherWholeCatalogFacts();
    // Every photo is listed and the parts, the run's largest moment, come next: what the reader
    // keeps only for readings of the whole catalog (its connections' large page caches) goes now.
    if (auto* lets = capability<LetsWrittenPhotosGo>(coordinator.readerPointer())) lets->letWholeReadingsGo();
    const std::size_t mastersPerPart = std::max<std::size_t>(1, options._mastersPerPart);
    auto* readerKeywords = capability<HasKeywords>(coordinator.readerPointer());
    std::int64_t versionCounter = 0;
    const double masterCount = static_cast<double>(masters->size());
    progress.masterCount = masterCount;
    for (std::size_t i = 0; i < masters->size(); ++i) {
      if (cancelled()) return false;
      if (i > 0 && i % mastersPerPart == 0) {
        // As the part runs, the bar moves by its masters' share of the writing.
        progress.runFrom = progress.at();
        progress.runTo = progress.runFrom + LightroomFedProgress::kWrittenShare *
                                                progress.mastersShare(static_cast<double>(i) - progress.written);
        planning.clear();
        if (!runPart(masterHelper, previewHelper.get(), runQueued, *masters, i, mastersPerPart)) return false;
        progress.written = static_cast<double>(i);
        // A written master is not asked for again here: it goes once the reader lets it go too.
        for (std::size_t written = i - mastersPerPart; written < i; ++written) masters->letGo(written);
      }
      if (i == 0) holdAndTestPart(*masters, 0, mastersPerPart);
      progress.planned = static_cast<double>(i);
      const auto master = (*masters)[i];
      if (!master) continue;
      planning = "the master '" + master->fileNameOrName() + "'";
      const auto displayName = master->displayName();
      const auto masterPath = master->masterPath();
      const auto masterObject = CatalogObjectProxy::named(CatalogObjectProxy::Case::master,
                                                          lossItemName(*master, master->uuid(), &coordinator));
      if (!displayName || !masterPath) {
        issue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingDataInSource(),
              masterObject);
        leftOut(master->uuid());
        continue;
      }
      const ImageType type = imageTypeFromFileExtension(extensionOf(*masterPath));
      if (creator.EXCLUDED_IMAGE_TYPES.count(type)) {
        issue(CatalogCreatorIssueCategory::catalogContent,
              CatalogCreatorIssueSubCategory::unsupportedMasterFormat(rawValue(type)), masterObject);
        leftOut(master->uuid());
        continue;
      }
      {
        CatalogCreationState state;
        state.masterProgress = static_cast<double>(i) / masterCount * 0.35;
        state.mainProgress = progress.at();
        send(state);
      }
      const bool offline = master->fileIsReference() && copyMasters && !fileExists(*masterPath);
      if (offline && lightroomFileMissingOnline(*masterPath)) {
        issue(CatalogCreatorIssueCategory::catalogContent, lightroomMissingInSourceLocation(),
              CatalogObjectProxy::fileOnDisk(masterObject, *masterPath));
        leftOut(master->uuid());
        continue;
      }
      bool copied = (!master->fileIsReference() || copyMasters) && !offline;
      // Only what can arrive is written as a copy: a folder, a device, an unreadable file or a path
      // with control characters is reported and gets no row that would name a missing copy.
      if (copied) {
        try {
          requireCopyableFile(*masterPath);
        } catch (const FilePathError& error) {
          if (error.which() != FilePathError::Case::doesNotExist) {
            issue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::missingDataInDestination(error.localizedDescription()), masterObject);
            leftOut(master->uuid());
            continue;
          }
        }
      }

      std::optional<std::string> sideCar;
      // The other file of a pair whose one file is the other's sidecar: both copies lie side by side.
      MasterDefinitionPtr sidecarPair;
      bool isSidecar = false, pairIsSidecar = false;
      if (const auto* alternate = dynamic_cast<const MasterWithAlternate*>(master.get());
          alternate && alternate->alternateMasterUuid()) {
        // A pair's file with a version of its own is an image of its own: no sidecar as well.
        const auto pair = coordinator.master(*alternate->alternateMasterUuid());
        const auto pairVersions = pair && pair->masterPath() ? coordinator.versions(*pair) : std::nullopt;
        pairIsSidecar = pair && pair->masterPath() && (!pairVersions || pairVersions->empty());
        // A copied sidecar is named as its copy is: the imported name's extension, not the library file's.
        if (pairIsSidecar) sideCar = extensionOf(copied ? LightroomPairPlaces::ownName(*pair) : *pair->masterPath());
        const auto ownVersions = pair && pair->masterPath() ? coordinator.versions(*master) : std::nullopt;
        isSidecar = pair && pair->masterPath() && (!ownVersions || ownVersions->empty());
        if (copied && (pairIsSidecar || isSidecar)) sidecarPair = pair;
      }
      if (!sideCar && master->isTrulyRaw() && type != ImageType::DNG) sideCar = "xmp";

      std::shared_ptr<ExportLocation> location;
      std::optional<GenericEntity> folder;
      std::optional<LightroomPairPlaces::Place> beside;
      if (copied) {
        beside = pairPlaces.take(master->uuid());
        location = beside ? beside->location : masterHelper.location(*master, masterRoot);
        folder = genericEntity(location);
      } else {
        folder = creator._getLibraryFolderEntityFrom(masterPath, volume, coordinator, false, false);
      }

      if (!folder) {
        issue(CatalogCreatorIssueCategory::catalogContent,
              CatalogCreatorIssueSubCategory::missingDataInDestination(
                  lightroomText("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined")),
              masterObject);
        leftOut(master->uuid());
        continue;
      }
      // A referenced file keeps the name it has on disk; a copy gets the display name.
      std::string name = copied ? copiedFileName(*displayName, *masterPath) : fs::path(*masterPath).filename().string();
      std::string planned = name;
      std::optional<GenericEntity> fileEntity;
      if (beside) {
        // The second file of a pair takes the row and name its first kept for it.
        name = beside->name;
        planned = beside->plannedName;
        fileEntity = beside->fileEntity;
        queueFileRow(*fileEntity, name, *folder, sideCar);
      } else {
        fileEntity = fileRow("MasterFile", *folder, name, *masterPath, copied, sideCar, "master",
                             pairNames(sidecarPair, *folder));
        if (fileEntity && sidecarPair) keepPairPlace(*sidecarPair, location, *folder, name);
      }
      if (!fileEntity) {
        issue(CatalogCreatorIssueCategory::catalogContent,
              CatalogCreatorIssueSubCategory::missingDataInDestination(
                  lightroomText("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined")),
              masterObject);
        leftOut(master->uuid());
        continue;
      }

      const std::int64_t masterId = generator.nextLocalId();
      coordinator.registerObject(masterId, master->uuid());
      lightroomNoteUnfoundFile(result, offline, copied, *masterPath, masterObject);
      // The membership row has an identity of its own: the master id is its image row's.
      if (const auto importUuid = master->importUuid())
        core(lightroom_export_tasks::importSessionReference(generator.nextLocalId(), master->uuid(), *importUuid));

      // The second file of a RAW+JPEG pair: the pair is one photo, counted by its raw file.
      const bool companion = isPairCompanion(*master, coordinator);
      if (pairedMasters.count(master->uuid())) fileOfMaster[master->uuid()] = fileEntity->id_local;
      if (stillsOfVideos.count(master->uuid()))
        stillPlaces.insert_or_assign(
            master->uuid(),
            StillPlace{*folder, copied ? masterHelper.absolutePath(location) : std::nullopt, name, planned});
      if (companion) {
        if (const auto* alternate = dynamic_cast<const MasterWithAlternate*>(master.get()))
          companions.push_back({fileEntity->id_local, alternate->alternateMasterUuid().value_or(""),
                                lightroomFileFormat(master->fileFormat())});
      }
      std::optional<std::string> copyOfMaster;
      if (copied) {
        const auto folderPath = masterHelper.absolutePath(location);
        if (!folderPath) {
          issue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFileInfo(),
                masterObject);
        } else {
          const std::string copyPath = *folderPath + "/" + name;
          copyOfMaster = copyPath;
          if (name != planned) coordinator.noteRenamedCopy(planned, copyPath);
          core(std::make_shared<FileManagerCopyItemTask>(*masterPath, copyPath, masterObject.name));
          // The rows are written before the copy is made: a copy that does not arrive takes them back.
          unarrivedCopies().add({fileEntity->id_local, copyPath, false, !companion, PackedUuidText(master->uuid())});
          // A pair's JPEG shares its raw file's name: the raw file's XMP is the photo's.
          if (options.exportSidecarXMP() && !(sidecarPair && isSidecar)) {
            core(lightroom_export_tasks::masterXmpFileCreation(
                master->uuid(), fs::path(copyPath).replace_extension("xmp").string(), copyPath));
          }
        }
      }

      if (!copyOfMaster || !options.exportSidecarXMP() || (sidecarPair && isSidecar))
        partMasters.push_back(master->uuid());
      const auto versions = coordinator.versions(*master);
      if (!versions) {
        if (lightroom_export_tasks::isCorruptedApertureMaster(coordinator.sourceCatalogType(), *master))
          coordinator.registerCorruptedMaster(master, master->uuid());
        continue;
      }
      if (versions->empty()) continue;
      std::string originalUuid = versions->front()->uuid();
      if (versions->size() >= 2) {
        for (const auto& version : *versions) {
          if (version && version->isMasterVersion()) {
            originalUuid = version->uuid();
            break;
          }
        }
      }
      for (const auto& version : *versions) {
        if (!version) continue;
        {
          CatalogCreationState state;
          state.versionProgress = static_cast<double>(versionCounter) / versionCount * 0.35;
          state.mainProgress = progress.at();
          send(state);
        }
        ++versionCounter;
        log(platform::LogLevel::debug,
            [&] { return "Importing version " + version->description() + " for master " + master->uuid(); });
        const std::string versionUuid = version->uuid();
        auto xmpTask = lightroom_export_tasks::versionXMPCompute(versionUuid);
        auto rowsTask = lightroom_export_tasks::virtualCopyCreation(masterId, version->masterUuid(), versionUuid,
                                                                    versionUuid == originalUuid, *fileEntity);
        auto* versionRows = dynamic_cast<LRVirtualCopyCreationTask*>(rowsTask.get());
        if (versionRows && companion) versionRows->countsMaster = false;
        // A version of a copied master counts once the copy is there, also when the run stops first.
        if (copyOfMaster) rowsTask->setCountedCopy(*copyOfMaster);
        if (versionRows) {
          versionRows->xmpCompute = std::dynamic_pointer_cast<ConcurrentCoordinatorTask>(xmpTask);
          if (auto* step = dynamic_cast<LRVersionXMPComputeTask*>(xmpTask.get())) step->makesDevelopSettings = true;
        }
        pre(std::move(xmpTask));
        core(std::move(rowsTask));

        AdjustmentConversionQuality quality = AdjustmentConversionQuality::exact;
        if (const auto stack = version->adjustments()) {
          quality = creator.conversionQuality(coordinator.sourceCatalogType(), *stack);
          // Settings the options keep out of the catalog are lost, however well they would convert.
          if (!options.shouldTransferDevelopSettings() && stack->hasNonDefaultAdjustments())
            quality = AdjustmentConversionQuality::withLosses;
        }
        // A virtual copy shares its master's file: an edited copy's own picture is not carried.
        if (const auto* own = dynamic_cast<const VersionWithOwnFile*>(version.get())) {
          if (!own->ownFileHasMasterBytes()) quality = AdjustmentConversionQuality::withLosses;
          issue(CatalogCreatorIssueCategory::catalogContent,
                CatalogCreatorIssueSubCategory::missingDataInDestination(lightroomText(
                    own->ownFileHasMasterBytes() ? "CatalogCreator.Message.LR.MissingDataEditedCopySameBytes"
                                                 : "CatalogCreator.Message.LR.MissingDataEditedCopy")),
                CatalogObjectProxy::named(CatalogObjectProxy::Case::version, lossItemName(*version, coordinator)));
        }
        switch (quality) {
          case AdjustmentConversionQuality::exact:
          case AdjustmentConversionQuality::original:
            exactCollection->addVersionUuid(versionUuid);
            break;
          case AdjustmentConversionQuality::approximate:
            approxCollection->addVersionUuid(versionUuid);
            break;
          case AdjustmentConversionQuality::withLosses:
          case AdjustmentConversionQuality::unknown:
            lossyCollection->addVersionUuid(versionUuid);
            break;
        }

        if (readerKeywords) {
          if (auto keywords = readerKeywords->keywords(version.get()))
            core(std::make_shared<LRVirtualCopyKeywordsCreationTask>(std::move(*keywords), versionUuid));
        }
        const auto people = personNamesOnVersion(coordinator, *version, personNames);
        if (!people.empty()) {
          core(std::make_shared<LRVirtualCopyKeywordsFromIDCreationTask>(creator._personKeywordIDs(people, coordinator),
                                                                         versionUuid));
        }

        const bool wantsPreview = shouldImportPreview(options.previewImportType(), quality);
        if (!wantsPreview) {
          // No preview row reads the version's stored metadata after its own rows.
          if (versionRows) versionRows->releasesStoredMetadata = true;
          continue;
        }
        importPreview(*master, *version, previewHelper.get(), previewRoot, masterObject);
      }
    }
    for (const auto& companion : companions) {
      if (const auto raw = fileOfMaster.find(companion.rawUuid); raw != fileOfMaster.end())
        unarrivedCopies().addPair({raw->second, companion.fileIdLocal, companion.fileFormat});
    }
    // The last part runs with what is queued after it; its tests end before the run goes on.
    queueFolders(masterHelper, previewHelper.get());
    if (partTests.valid()) partTests.get();
    return true;
  }

  void markMissingPreview(const VersionDefinition& version) {
    if (missingPreviewKeyword)
      core(std::make_shared<LRVirtualCopyKeywordsCreationTask>(std::vector<CatalogKeyword>{*missingPreviewKeyword},
                                                               version.uuid()));
    coordinator.addVersionWithMissingPreview(version.uuid());
  }

  void importPreview(const MasterDefinition& master, const VersionDefinition& version, LightroomFolderHelper* helper,
                     const std::shared_ptr<ExportLocation>& previewRoot, const CatalogObjectProxy& masterObject) {
    const auto preview = makePreviewMaster(coordinator, options, version, master, result);
    if (!preview.isUsable()) {
      markMissingPreview(version);
      return;
    }
    const auto& previewMaster = preview.master;
    const auto& previewVersion = preview.version;
    const auto& previewFile = preview.file;
    const auto location = helper ? helper->location(*previewMaster, previewRoot) : nullptr;
    const auto folder = genericEntity(location);
    if (!folder) {
      issue(CatalogCreatorIssueCategory::catalogContent,
            CatalogCreatorIssueSubCategory::missingDataInDestination(
                lightroomText("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined")),
            masterObject);
      markMissingPreview(version);
      return;
    }
    std::string name = sanitizedPathComponent(*previewMaster->fileName());
    const std::string sourcePath = previewFile.value_or(*previewMaster->masterPath());
    // A preview file that is gone or unreadable costs the preview only: no row names a copy that
    // cannot arrive, and the version is marked as missing its preview.
    try {
      requireCopyableFile(sourcePath);
    } catch (const FilePathError& error) {
      issue(CatalogCreatorIssueCategory::catalogContent,
            CatalogCreatorIssueSubCategory::missingDataInDestination(error.localizedDescription()),
            CatalogObjectProxy::named(CatalogObjectProxy::Case::preview, name));
      markMissingPreview(version);
      return;
    }
    const auto fileEntity = fileRow("PreviewFile", *folder, name, sourcePath, true, std::nullopt, "preview");
    if (!fileEntity) {
      markMissingPreview(version);
      return;
    }
    const std::int64_t previewId = generator.nextLocalId();
    coordinator.registerObject(previewId, previewMaster->uuid());
    if (const auto importUuid = previewMaster->importUuid())
      core(lightroom_export_tasks::importSessionReference(generator.nextLocalId(), previewMaster->uuid(), *importUuid));
    if (const auto folderPath = helper->absolutePath(location)) {
      core(std::make_shared<FileManagerCopyItemTask>(sourcePath, *folderPath + "/" + name));
    } else {
      issue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFileInfo(),
            masterObject);
    }
    const std::string newUuid = lightroomNewUUIDText();
    core(lightroom_export_tasks::virtualCopyPreviewCreation(previewMaster, previewVersion, previewId, version.uuid(),
                                                            newUuid, *fileEntity));
    previewsCollection->addVersionUuid(newUuid);
    if (hasPreviewKeyword)
      core(std::make_shared<LRVirtualCopyKeywordsCreationTask>(std::vector<CatalogKeyword>{*hasPreviewKeyword},
                                                               version.uuid()));
    if (isPreviewKeyword)
      core(
          std::make_shared<LRVirtualCopyKeywordsCreationTask>(std::vector<CatalogKeyword>{*isPreviewKeyword}, newUuid));
  }

  // ---- step 6 ----
  void processStacks() {
    send(messageState(creator.PROCESSING_STACKS_MESSAGE));
    {
      StepInterval interval("Processing Stacks");
      if (capability<HasStacks>(coordinator.readerPointer())) {
        for (const auto& stack : coordinator.stacks()) {
          if (!stack) continue;
          const auto entity = generator.makeEntity("Stack" + stack->uuid());
          core(lightroom_export_tasks::stackCreation(entity, stack, complexStacksCollection->uuid()));
        }
      }
    }
  }

  // ---- step 7 ----
  bool processVideos() {
    {
      StepInterval interval("Processing Videos");
      if (options.ignoreVideos()) leaveVideosOut(coordinator, result);
      if (!options.ignoreVideos() && creator.videoFolderURL() && !processVideoList()) return false;
    }
    send(completionState(CatalogCreationStateCompletion::videos));
    send(completionState(CatalogCreationStateCompletion::faces));
    return true;
  }

  bool processVideoList() {
    const std::string videoRootPath = *creator.videoFolderURL();
    auto [rootEntity, rootMade] = creator._getRootFolderEntity(videoRootPath, true, copyMasters);
    core(std::make_shared<FileManagerCreateFolderTask>(videoRootPath));
    if (!rootEntity) return true;
    if (rootMade) {
      const auto own = CatalogVolume::fromURL(videoRootPath, false);
      const bool onVolume = own && (own->volumeURL() == volume.volumeURL() || own->volumeUUID() == volume.volumeUUID());
      core(std::make_shared<LRDeclareRootFolderTask>(rootEntity->id_local, rootEntity->uuid, videoRootPath, onVolume));
    }
    LightroomFolderHelper helper(*rootEntity, videoRootPath, creator.entityGenerator(), creator.folderLayout());
    auto [library, libraryMade] = creator._entity(std::nullopt, options.separateImageAndVideoMasterHierarchies
                                                                    ? "LibraryFolderForRootVideodFolder"
                                                                    : "LibraryFolderForRootMasterFolder");
    if (library && libraryMade) {
      core(std::make_shared<LRDeclareLibraryFolderTask>(library->id_local, library->uuid, std::string(),
                                                        rootEntity->id_local));
    }
    const auto root = rootLocation(library);
    send(messageState(creator.PREPARING_VIDEOS_MESSAGE));
    send(messageState(creator.CONVERTING_VIDEOS_MESSAGE));
    const auto videos = coordinator.videos();
    auto* readerKeywords = capability<HasKeywords>(coordinator.readerPointer());
    if (videos) {
      const double videoCount = static_cast<double>(videos->size());
      double videosBefore = -1;
      for (const auto& video : *videos) {
        ++videosBefore;
        if (cancelled()) return false;
        if (!video) continue;
        const auto path = video->videoPath();
        std::optional<std::string> name = video->originalFileName();
        if (!name && path) name = fs::path(*path).filename().string();
        if (!path || !name) {
          log(platform::LogLevel::error,
              [&] { return "The video " + video->uuid() + " could not be located and cannot be copied"; });
          leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                   CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                             lossItemName(*video, video->uuid(), &coordinator)));
          continue;
        }
        const auto videoObject = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster, *name);
        // As a photo's: a referenced video on a disk that is not mounted stays referenced where it is.
        const bool offline = video->fileIsReference() && copyMasters && !fileExists(*path);
        if (offline && lightroomFileMissingOnline(*path)) {
          leaveOut(coordinator, result, video->uuid(), lightroomMissingInSourceLocation(),
                   CatalogObjectProxy::fileOnDisk(videoObject, *path));
          continue;
        }
        const bool copied = (!video->fileIsReference() || copyMasters) && !offline;
        std::shared_ptr<ExportLocation> location;
        std::optional<GenericEntity> folder;
        // A Live Photo's motion lies beside its still under the still's name, as Lightroom imports
        // the pair; the Live Photo counts as its still.
        const StillPlace* still = nullptr;
        const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
        const auto stillUuid = ofStill ? ofStill->stillMasterUuid() : std::nullopt;
        const auto found = stillUuid ? stillPlaces.find(*stillUuid) : stillPlaces.end();
        if (found != stillPlaces.end() && (!copied || found->second.copyFolder)) still = &found->second;
        if (still && copied) {
          folder = still->folder;
        } else if (copied) {
          location = helper.location(*video, root);
          folder = genericEntity(location);
        } else {
          folder = creator._getLibraryFolderEntityFrom(path, volume, coordinator, true, false);
        }
        if (!folder) {
          leaveOut(coordinator, result, video->uuid(),
                   CatalogCreatorIssueSubCategory::missingDataInDestination(
                       lightroomText("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined")),
                   videoObject);
          continue;
        }
        std::string fileName = copied ? copiedFileName(*name, *path) : fs::path(*path).filename().string();
        // A motion that only follows its still's own name is no rename; one the still's rename moves is.
        const auto besideStill = [&](const std::string& stillName) {
          return fs::path(stillName).stem().string() + fs::path(*path).extension().string();
        };
        if (still && copied) fileName = besideStill(still->name);
        const std::string planned = still && copied ? besideStill(still->plannedName) : fileName;
        const auto fileEntity = fileRow("VideoFile", *folder, fileName, *path, copied, std::nullopt, "video");
        if (!fileEntity) {
          leaveOut(coordinator, result, video->uuid(),
                   CatalogCreatorIssueSubCategory::missingDataInDestination(
                       lightroomText("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined")),
                   videoObject);
          continue;
        }
        const std::int64_t imageId = generator.nextLocalId();
        coordinator.registerObject(imageId, video->uuid());
        lightroomNoteUnfoundFile(result, offline, copied, *path, videoObject);
        if (const auto importUuid = video->importUuid())
          core(lightroom_export_tasks::importSessionReference(generator.nextLocalId(), video->uuid(), *importUuid));
        std::optional<std::string> copyOfVideo;
        if (copied) {
          if (const auto folderPath = still ? still->copyFolder : helper.absolutePath(location)) {
            const std::string copyPath = *folderPath + "/" + fileName;
            if (fileName != planned) coordinator.noteRenamedCopy(planned, copyPath);
            core(std::make_shared<FileManagerCopyItemTask>(*path, copyPath));
            unarrivedCopies().add({fileEntity->id_local, copyPath, true, true, PackedUuidText(video->uuid()), !still});
            copyOfVideo = copyPath;
          }
        }
        const auto versions = coordinator.videoVersions(*video);
        if (stillUuid && found == stillPlaces.end()) countMotionOnItsOwn(coordinator, result, *video, videoObject);
        if (!versions || versions->empty()) continue;
        std::string masterVersionUuid = versions->front()->uuid();
        if (versions->size() >= 2) {
          for (const auto& version : *versions) {
            if (version && version->isMasterVersion()) {
              masterVersionUuid = version->uuid();
              break;
            }
          }
        }
        const double n = static_cast<double>(versions->size());
        for (std::size_t i = 0; i < versions->size(); ++i) {
          const auto& version = (*versions)[i];
          if (!version) continue;
          auto state = messageState(creator.CONVERTING_VIDEOS_MESSAGE);
          progress.videosPlanned = (videosBefore + static_cast<double>(i) / n) / videoCount;
          state.mainProgress = progress.at();
          send(state);
          log(platform::LogLevel::debug,
              [&] { return "Importing version " + version->description() + " for master " + video->uuid(); });
          auto videoRows = lightroom_export_tasks::videoVirtualCopyCreation(
              imageId, version->masterUuid(), version->uuid(), version->uuid() == masterVersionUuid, *fileEntity,
              still == nullptr);
          if (copyOfVideo) videoRows->setCountedCopy(*copyOfVideo);
          core(std::move(videoRows));
          videosCollection->addVersionUuid(version->uuid());
          // A virtual copy shares its video's file: an edited copy's own picture is not carried.
          if (const auto* own = dynamic_cast<const VersionWithOwnFile*>(version.get())) {
            issue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::missingDataInDestination(lightroomText(
                      own->ownFileHasMasterBytes() ? "CatalogCreator.Message.LR.MissingDataEditedCopySameBytes"
                                                   : "CatalogCreator.Message.LR.MissingDataEditedCopy")),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::videoVersion,
                                            lossItemName(*version, version->uuid(), coordinator)));
          }
          if (readerKeywords) {
            if (auto keywords = readerKeywords->keywords(version.get()))
              core(std::make_shared<LRVirtualCopyKeywordsCreationTask>(std::move(*keywords), version->uuid()));
          }
        }
      }
    }
    for (const auto& task : helper.tasks()) pre(task);
    return true;
  }

  // ---- step 8 ----
  void processFaces() {
    StepInterval interval("Processing Faces");
    lightroom_export_tasks::addDetectedFaceTasks(coordinator);
  }

  // ---- steps 9 to 11 ----

  // Walks an item's ancestors top-down, reusing the sets already written and making the others.
  std::shared_ptr<LightroomAlbumSetDefinition> walkAncestors(const std::vector<std::shared_ptr<Organizable>>& path,
                                                             std::shared_ptr<LightroomAlbumSetDefinition> parent,
                                                             bool startsAtTop) {
    bool atTop = startsAtTop;
    for (const auto& ancestor : path) {
      if (!ancestor) continue;
      if (auto known = std::dynamic_pointer_cast<LightroomAlbumSetDefinition>(coordinator.albumSet(ancestor->uuid()))) {
        parent = known;
        atTop = false;
        continue;
      }
      auto setParent = parent;
      if (atTop) setParent = ancestor->typeOfRoot() == OrganizableRootType::projects ? projectsSet : albumsSet;
      if (!setParent) {
        if (auto own = templateSet(*ancestor)) {
          parent = own;
          atTop = false;
          continue;
        }
      }
      const auto entity = generator.makeEntity(ancestor->uuid(), std::string("__CollectionSets__"));
      auto set =
          std::make_shared<LightroomAlbumSetDefinition>(entity, ancestor->uuid(), ancestor->name(), std::nullopt);
      definitionEntities[set->uuid()] = entity;
      addSetTask(*set, setParent, false);
      coordinator.registerAlbumSet(set);
      parent = set;
      atTop = false;
    }
    return parent;
  }

  // A Lightroom source's top set of a name the template has ("Smart Collections") is that set, not a
  // namesake beside it: what it holds goes into the template's, whose own rules are not written twice.
  std::shared_ptr<LightroomAlbumSetDefinition> templateSet(const Organizable& folder) {
    const auto found = templateTopSets.find(folder.name());
    if (found == templateTopSets.end()) return nullptr;
    GenericEntity entity(found->second.idLocal, "", folder.uuid(), std::string("__CollectionSets__"), std::nullopt);
    auto set = std::make_shared<LightroomAlbumSetDefinition>(entity, folder.uuid(), folder.name(), std::nullopt);
    coordinator.setData(found->second.genealogy, collectionGenealogyKey(folder.uuid()));
    coordinator.registerAlbumSet(set);
    // A second top set of that name has one of its own.
    templateTopSets.erase(found);
    return set;
  }

  // With albums and projects separated, the albums' folders are sets of their own under the albums
  // set: a folder holding projects as well keeps its other copy under the projects set.
  std::map<std::string, std::shared_ptr<LightroomAlbumSetDefinition>> albumSideSets;
  std::shared_ptr<LightroomAlbumSetDefinition> walkAlbumSide(const std::vector<std::shared_ptr<Organizable>>& path) {
    auto parent = albumsSet;
    for (const auto& ancestor : path) {
      if (!ancestor) continue;
      auto& set = albumSideSets[ancestor->uuid()];
      if (!set) {
        const auto entity = generator.makeEntity(ancestor->uuid(), std::string("__AlbumSideSets__"));
        set = std::make_shared<LightroomAlbumSetDefinition>(entity, "AlbumSide:" + ancestor->uuid(), ancestor->name(),
                                                            std::nullopt);
        addSetTask(*set, parent, false);
      }
      parent = set;
    }
    return parent;
  }

  // A reader that resolves no paths still names each item's parent: its folders and projects are
  // walked upwards, so that the source tree survives (a loop ends the walk).
  std::optional<std::vector<std::shared_ptr<Organizable>>> pathOf(const Organizable& item, bool includingSelf) const {
    if (coordinator.organizablePathResolver()) {
      return item.pathComponents(coordinator.organizablePathResolver(), includingSelf);
    }
    std::vector<std::shared_ptr<Organizable>> path;
    std::set<std::string> visited{item.uuid()};
    for (auto parent = item.parentUuid(); parent && visited.insert(*parent).second;) {
      std::shared_ptr<Organizable> next = coordinator.organizationFolder(*parent);
      if (!next) next = coordinator.project(*parent);
      if (!next) break;
      path.insert(path.begin(), next);
      parent = next->parentUuid();
    }
    return path;
  }

  // Read before the first task runs: the smart collections the run itself writes are not the template's.
  void readTemplateSmartCollections() {
    templateSmartCollections = lightroom_export_tasks::templateSmartCollections(creator, coordinator);
    templateTopSets = lightroom_export_tasks::templateTopCollectionSets(creator, coordinator);
  }

  // A Lightroom source's own smart collections keep their rules, in Lightroom's notation already;
  // those the new catalog has from its template in the same set are not written twice.
  void carrySmartCollections() {
    if (coordinator.sourceCatalogType().rawValue() != rawValue(CatalogTypeID::Lightroom)) return;
    auto* smart = capability<HasSmartAlbums>(coordinator.readerPointer());
    if (!smart) return;
    for (const auto& album : smart->smartAlbums()) {
      if (!album) continue;
      const auto parent = album->parentUuid() ? coordinator.albumSet(*album->parentUuid()) : nullptr;
      const auto set = std::dynamic_pointer_cast<LightroomAlbumSetDefinition>(parent);
      const auto setId = set && set->entity ? set->entity->id_local : std::int64_t{0};
      if (templateSmartCollections.count({setId, album->name(), album->queryString()})) continue;
      std::optional<std::string> parentId;
      std::optional<GenericEntity> parentEntity;
      if (const auto parent = album->parentUuid()) {
        if (auto set = std::dynamic_pointer_cast<LightroomAlbumSetDefinition>(coordinator.albumSet(*parent))) {
          parentId = set->uuid();
          parentEntity = set->entity;
        } else if (const auto side = albumSideSets.find(*parent); side != albumSideSets.end()) {
          parentId = side->second->uuid();
          parentEntity = side->second->entity;
        } else if (auto entity = generator.entity(*parent, std::string("__CollectionSets__"))) {
          parentId = entity->key();
          parentEntity = entity;
        }
      }
      core(LRSmartCollectionCreationTask::withCriteria(album->queryString(), album->name(), album->uuid(), parentId,
                                                       parentEntity));
    }
  }

  bool processCollections() {
    for (const auto& set : {tremolineSet, albumsSet, projectsSet}) {
      if (set) addSetTask(*set, nullptr, true);
    }
    const auto albumIds = coordinator.albumIds();
    const auto projectIds = coordinator.projectIds();
    const auto folderIds = coordinator.organizationFolderIds();
    const double total =
        static_cast<double>((albumIds ? albumIds->size() : 0) + (projectIds ? projectIds->size() : folderIds.size()));
    double k = 0;
    const auto progress = [&] {
      CatalogCreationState state;
      state.albumProgress = 0.4 + (total > 0 ? k / total : 0.0) * (0.45 - 0.40);
      send(state);
    };
    const bool sameAsOriginal = options.libraryStructureExportType == LibraryStructureExportType::SameAsOriginal;

    {
      StepInterval interval("Processing Collections");
      if (albumIds) {
        send(messageState(creator.CONVERTING_COLLECTIONS_MESSAGE));
        for (const auto& id : *albumIds) {
          const auto album = coordinator.readerAlbum(id);
          if (!album) continue;
          log(platform::LogLevel::info, [&] { return "Processing album :(" + album->description() + ")"; });
          if (cancelled()) return false;
          progress();
          auto definition = makeAlbum(album->uuid(), album->name(), std::nullopt);
          for (const auto& version : album->versionsUuids()) definition->addVersionUuid(version);
          definition->setOrderedVersionsUuids(album->orderedVersionsUuids());
          coordinator.registerAlbum(definition);
          if (!sameAsOriginal) {
            const auto path = pathOf(*album, false);
            addCollectionTask(*definition, path ? walkAlbumSide(*path) : albumsSet, false);
          } else if (const auto path = pathOf(*album, false)) {
            std::shared_ptr<LightroomAlbumSetDefinition> parent;
            if (path->empty()) {
              parent = album->typeOfRoot() == OrganizableRootType::projects ? projectsSet : albumsSet;
            } else {
              parent = walkAncestors(*path, nullptr, true);
            }
            addCollectionTask(*definition, parent, false);
          }
          k += 1;
        }
      }
    }

    {
      StepInterval interval("Processing Projects");
      if (projectIds) {
        send(messageState(creator.CONVERTING_PROJECTS_MESSAGE));
        for (const auto& id : *projectIds) {
          const auto content = coordinator.syntheticAlbum(id);
          const auto project = coordinator.project(id);
          if (!content && !project) continue;
          const std::string uuid = project ? project->uuid() : content->uuid();
          const std::string name = project ? project->name() : content->name();
          log(platform::LogLevel::info, [&] { return "Processing project album :(" + name + ")"; });
          if (cancelled()) return false;
          progress();
          auto definition = makeAlbum(uuid, name, std::nullopt);
          if (content) {
            for (const auto& version : content->versionsUuids()) definition->addVersionUuid(version);
          }
          coordinator.registerAlbum(definition);
          auto parent = projectsSet;
          if (project) {
            const auto* resolver = coordinator.organizablePathResolver();
            const bool hasChildren = resolver && resolver->hasChildren(*project);
            const bool asSet = hasChildren && sameAsOriginal;
            if (const auto path = pathOf(*project, asSet)) parent = walkAncestors(*path, parent, false);
            if (asSet)
              definition->_name =
                  lightroomText("CatalogCreator.Name.SyntheticCatalogContent", {platform::FormatArg(name)});
          }
          addCollectionTask(*definition, parent, true);
          k += 1;
        }
      }
    }

    {
      StepInterval interval("Processing OrganizationFolder");
      if (!folderIds.empty()) {
        send(messageState(creator.CONVERTING_COLLECTIONS_MESSAGE));
        for (const auto& id : folderIds) {
          const auto folder = coordinator.organizationFolder(id);
          if (!folder) continue;
          log(platform::LogLevel::info,
              [&] { return "Processing organization folder :(" + folder->description() + ")"; });
          if (cancelled()) return false;
          progress();
          k += 1;
          if (generator.entity(folder->uuid(), std::string("__Collections__")) ||
              generator.entity(folder->uuid(), std::string("__CollectionSets__")) ||
              albumSideSets.count(folder->uuid()))
            continue;
          if (!sameAsOriginal) {
            // A folder no album or project was placed in goes to the side of its top folder.
            const auto path = pathOf(*folder, true);
            if (!path || path->empty() || !path->front()) continue;
            if (path->front()->typeOfRoot() == OrganizableRootType::projects) {
              walkAncestors(*path, projectsSet, false);
            } else {
              walkAlbumSide(*path);
            }
            continue;
          }
          auto path = pathOf(*folder, false);
          if (!path) continue;
          // Placed as an album's folders are, by the root the top folder names (the albums' unless
          // it is the projects'), and kept as theirs are: a folder below it finds it made.
          path->push_back(folder);
          walkAncestors(*path, nullptr, true);
        }
      }
      carrySmartCollections();
      for (const auto& album :
           {importCollection, exactCollection, approxCollection, lossyCollection, complexStacksCollection}) {
        addCollectionTask(*album, tremolineSet, true);
      }
      if (!options.ignoreVideos()) addCollectionTask(*videosCollection, tremolineSet, true);
      if (options.previewImportType() != PreviewImportType::Never)
        addCollectionTask(*previewsCollection, tremolineSet, true);
      send(completionState(CatalogCreationStateCompletion::albums));
    }
    return true;
  }
};

}  // namespace

void LightroomCatalogCreator::doExport(ConversionCoordinator& coordinator,
                                       CatalogCreatorCompletionHandler completionHandler,
                                       platform::Observer<CatalogCreationState> observable) {
  // Every way out calls the completion handler exactly once.
  bool completed = false;
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  const auto fail = [&](const CatalogCreatorError& error, CatalogCreatorResult& result) {
    if (observable.onError) observable.onError(std::make_exception_ptr(error));
    // A catalog left unfinished keeps its working name; the result names it.
    std::error_code missing;
    if (_databaseURL && _databaseURL != _finalDatabaseURL && fs::exists(*_databaseURL, missing))
      addUnfinishedCatalogIssue(result, *_databaseURL, false);
    complete(result);
  };
  const auto send = [&](const CatalogCreationState& state) {
    if (observable.onValue) observable.onValue(state);
  };
  CatalogCreatorResult emptyResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);

  auto& reader = coordinator.reader();
  const auto info = reader.getInfo();
  if (!info || !info->photoCount || !info->videoCount)
    return fail(CatalogCreatorError::inconsistentState(), emptyResult);
  if (!_entityGenerator)
    return fail(CatalogCreatorError::invalidParameter(lightroomText("CatalogCreator.Error.InvalidEntityGenerator")),
                emptyResult);
  {
    auto state = messageState(START_MESSAGE);
    state.mainProgress = 0.0;
    send(state);
  }
  const CatalogType source = reader.getCatalogType();
  CatalogCreatorMLUsageState mlState = CatalogCreatorMLUsageState::On;
  if (!_options.adjustDevelopSettingsUsingML()) {
    mlState = CatalogCreatorMLUsageState::Off;
  } else if (source.rawValue() == rawValue(CatalogTypeID::Lightroom)) {
    mlState = CatalogCreatorMLUsageState::disabledByCreator;
  }
  const auto& configuration = reader.configuration();
  CatalogCreatorResult result(info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
                              info->videoCount->masterVideoCount(), info->videoCount->versionCount, info->albumCount,
                              info->faceCount, mlState);
  log(platform::LogLevel::debug, [] { return std::string("[LIGHTROOM CATALOG CREATOR] START >>>"); });
  log(platform::LogLevel::debug, [&] {
    auto* masters = capability<HasMasters>(coordinator.readerPointer());
    return "[LIGHTROOM CATALOG CREATOR] Masters in list : " + std::to_string(masters ? masters->masterIds().size() : 0);
  });
  log(platform::LogLevel::debug, [&] {
    auto* versions = capability<HasVersions>(coordinator.readerPointer());
    return "[LIGHTROOM CATALOG CREATOR] Versions in list : " +
           std::to_string(versions ? versions->versionIds().size() : 0);
  });
  log(platform::LogLevel::debug, [&] {
    auto* videos = capability<HasVideos>(coordinator.readerPointer());
    return "[LIGHTROOM CATALOG CREATOR] Videos in list : " + std::to_string(videos ? videos->videoIds().size() : 0);
  });

  const auto cancelNow = [&] {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    // The prepared catalog stays where it is, without content: say so.
    const std::string where = _databaseURL.value_or(_options.outputFolderPath());
    result.addIssue(CatalogCreatorIssueCategory::taskError,
                    CatalogCreatorIssueSubCategory::message(
                        lightroomText("Converter.CancelledPartialDestination", {platform::FormatArg(where)})),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::library, where));
    complete(result);
  };
  if (coordinator.isCancelled()) return cancelNow();
  if (!_masterFolderURL || !_pathURL || !_databaseURL || !_previewsBundleURL)
    return fail(CatalogCreatorError::inconsistentState(), result);
  KespCatalogKitModule::signpostEvent("Running LR Export");
  auto volume = CatalogVolume::fromURL(*_pathURL, false);
  if (!volume) return fail(CatalogCreatorError::inconsistentState(), result);

  ExportRun run(*this, coordinator, _options, *_entityGenerator, observable, result, *volume);
  try {
    run.createCollections();
    run.createImportSessions();
    run.createKeywords();
    run.createFoldersAndStructure();
    run.readTemplateSmartCollections();
  } catch (const std::exception& e) {
    // Planning never writes: a failure here leaves the prepared, empty catalog.
    return fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)), result);
  }

  // The masters and versions are planned a part at a time once the tasks above ran, each part run
  // before the next is planned, so that what a part's rows need is let go with them; the steps
  // after them read what every part wrote, and are planned once the last part is. A cancelled run
  // stops planning; the runner reports it.
  const std::string storeProviderID = _options.outputUUID().value_or(lightroomNewUUIDText());
  const auto feed = [&run, &coordinator, storeProviderID](const std::function<bool()>& runQueued) {
    if (!run.processMastersAndVersions(runQueued)) return;
    run.send(completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
    run.planning = "the videos";
    if (!run.processVideos()) return;
    // After the videos: a stack may hold one, whose image row must be there to stack.
    run.planning = "the stacks";
    run.processStacks();
    // The videos' are the last file rows: the rest of the run need not hold them.
    run.fileRows = {};
    run.planning = "the faces";
    run.processFaces();
    run.planning = "the collections";
    if (!run.processCollections()) return;
    run.planning.clear();
    // The last part runs with the closing tasks, up to the database step.
    run.progress.runFrom = run.progress.at();
    run.progress.runTo =
        std::max(run.progress.runFrom, progressStep(LRCreatorProgressStep::databaseOperations).overallProgress(0.0));
    // Step 12 closes the core tasks.
    coordinator.addTask(
        std::make_shared<LRUpdateAdobeVariableTask>("AgMetadata_autoWriteXmp", std::nullopt,
                                                    []() -> std::optional<std::any> { return std::any(true); }),
        CoordinatorTaskType::coreTask);
    coordinator.addTask(std::make_shared<LRUpdateAdobeVariableTask>(
                            "Adobe_storeProviderID", std::nullopt,
                            [storeProviderID]() -> std::optional<std::any> { return std::any(storeProviderID); }),
                        CoordinatorTaskType::coreTask);
  };
  // A planning failure names what was being planned; the runner's own errors pass as they are.
  coordinator.setCoreTaskFeed(
      [&run, feed](const std::function<bool()>& runQueued) {
        try {
          feed(runQueued);
        } catch (const CatalogCreatorError&) {
          throw;
        } catch (const std::exception& e) {
          if (run.planning.empty()) throw;
          throw std::runtime_error("cannot prepare " + run.planning + ": " + localizedDescriptionOf(e));
        }
      },
      [&run](double partDone) { return run.progress.ofRun(partDone); });
  // The entity counter is read when its task runs, after every other task has drawn its
  // identifiers: it runs among the last tasks of all.
  lightroom_export_tasks::addEntityCounterTask(coordinator, _entityGenerator);

  LRTaskContext context(coordinator.sourceCatalogType(), _options._targetLibraryVersion, _entityGenerator,
                        fs::path(*_databaseURL).parent_path().string(), 100, isOn(mlState),
                        _options.shouldTransferDevelopSettings());
  const auto endState = [&] {
    auto state = messageState(END_MESSAGE);
    state.mainProgress = 1.0;
    send(state);
  };
  try {
    coordinator.runAllTasks(*this, context, send, result);
  } catch (const CatalogCreatorError& e) {
    // The runner's errors say what failed already.
    endState();
    return fail(e, result);
  } catch (const std::exception& e) {
    endState();
    return fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)), result);
  }
  try {
    close();
  } catch (const std::exception& e) {
    // Without its indexes or its journal the catalog is not whole: it keeps its working name.
    endState();
    const std::string where = _databaseURL.value_or(_options.outputFolderPath());
    return fail(CatalogCreatorError::cannotCreateDestination("Cannot complete the catalog " + where + ": " +
                                                             localizedDescriptionOf(e)),
                result);
  }
  if (coordinator.isCancelled()) {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    complete(result);
    endState();
    if (observable.onError) observable.onError(std::make_exception_ptr(CatalogCreatorError::cancelled()));
    return;
  }
  try {
    publishCatalog();
  } catch (const CatalogCreatorError& e) {
    endState();
    return fail(e, result);
  }
  const std::string name = coordinator.sourceCatalogName();
  if (const auto since = coordinator.startPrepareDateIfAny()) result.addTimings(*since, name);
  result.addMismatchCountIssues(name);
  result.addUncarriedContentIssues(coordinator.readerPointer().get(), name);
  if (const auto usage = context.modelUsage())
    result.addModelShortfalls(modelShortfallTexts(usage->missingMembers()), name);
  const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name);
  // Lightroom renders its previews from the masters: the source's are a cache, told and not lost.
  if (coordinator.readerHasPreviews()) {
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueSubCategory::message(lightroomText("CatalogCreator.Message.LR.MissingDataThumbnails")),
        library);
  }
  result.addIssue(CatalogCreatorIssueCategory::catalogUsage,
                  CatalogCreatorIssueSubCategory::info(lightroomText("CatalogCreator.Message.LR.UsageNote1")), library);
  if (_options._targetLibraryVersion == LRLibraryVersion::v8) {
    result.addIssue(CatalogCreatorIssueCategory::catalogUsage,
                    CatalogCreatorIssueSubCategory::info(lightroomText("CatalogCreator.Message.LR.UsageNote2")),
                    library);
  }
  addPreviewCountMessage(result, coordinator.readerHasPreviews(), name);
  endState();
  if (observable.onCompleted) observable.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

}  // namespace tremoline::kit
