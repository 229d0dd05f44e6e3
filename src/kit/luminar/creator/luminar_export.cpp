// The export of the Luminar writer: plans every master, version, video and album of the source as
// coordinator tasks, has them run (the masters and versions a part at a time), and reports.
// Nothing is written before the task run.

#include <algorithm>
#include <any>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <unordered_set>

#include "core/util/date_formatter.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/copied_file_names.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_geometry.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/conversion/preview_import.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_folder_helper.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "kit/luminar/tasks/luminar_tasks.h"
#include "kit/luminar/tasks/luminar_version_preparation_task.h"
#include "kit/luminar/tasks/luminar_written_versions.h"
#include "kit/metadata/file_types.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
CatalogCreatorMLUsageState luminarModelUsageState(bool asked, const CatalogType& source) {
  if (!asked) return CatalogCreatorMLUsageState::Off;
  const auto raw = source.rawValue();
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue())
    return CatalogCreatorMLUsageState::disabledByCreator;
  return CatalogCreatorMLUsageState::On;
}

namespace {

namespace fs = std::filesystem;

// Threads writing state files beside the five preparations, and how many versions' states may
// wait for them in memory.
constexpr std::size_t kStateFileThreads = 4;
constexpr std::size_t kStateFileVersionsAhead = 16;

CatalogCreationState messageState(const std::string& text) {
  CatalogCreationState state;
  state.message = text;
  return state;
}

CatalogCreationState completionState(std::uint8_t bits) {
  CatalogCreationState state;
  state.completionStatus = CatalogCreationStateCompletion{bits};
  return state;
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The video's folders below the video folder by the layout; every name is one sanitised component.
fs::path videoSubfolder(const VideoMasterDefinition& video, FolderLayoutType layout, DistinctFolderNames& projects) {
  fs::path folder;
  const auto project = video.projectName();
  const auto date = video.captureDate();
  int year = 0, month = 0, day = 0;
  if (date) {
    const std::time_t t = core::shownSecond(*date);
    std::tm tm{};
    localtime_r(&t, &tm);
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
  }
  const auto dated = [&](bool withDay) {
    if (!date) {
      folder /= kUndatedFolderName;
      return;
    }
    folder /= dateFolderName(year, 4);
    folder /= dateFolderName(month, 2);
    if (withDay) folder /= dateFolderName(day, 2);
  };
  switch (layout) {
    case FolderLayoutType::Flat:
      break;
    case FolderLayoutType::Project:
      folder /=
          project ? projects.folderFor(*project, video.projectKey()) : projects.untitledFolder(UNTITLED_PROJECT_NAME());
      break;
    case FolderLayoutType::ProjectYearMonth:
      if (project) folder /= projects.folderFor(*project, video.projectKey());
      dated(false);
      break;
    case FolderLayoutType::ProjectYearMonthDay:
      if (project) folder /= projects.folderFor(*project, video.projectKey());
      dated(true);
      break;
    case FolderLayoutType::YearMonth:
      dated(false);
      break;
    case FolderLayoutType::YearMonthDay:
      dated(true);
      break;
    case FolderLayoutType::YearYearMonthDay:
      if (!date) {
        folder /= kUndatedFolderName;
      } else {
        folder /= dateFolderName(year, 4);
        folder /= dateFolderName(year, 4) + "-" + dateFolderName(month, 2) + "-" + dateFolderName(day, 2);
      }
      break;
  }
  return folder;
}

}  // namespace

std::vector<ImportDefinitionPtr> sortedImportSessions(std::vector<ImportDefinitionPtr> sessions) {
  std::erase(sessions, nullptr);
  // Dated sessions earliest first; an undated one is never moved before another, so the undated
  // ones follow in the reader's order.
  std::stable_sort(sessions.begin(), sessions.end(), [](const ImportDefinitionPtr& a, const ImportDefinitionPtr& b) {
    const auto da = a->importDate();
    const auto db = b->importDate();
    if (da && db) return *da < *db;
    return da.has_value() && !db.has_value();
  });
  return sessions;
}

std::shared_ptr<LuminarFolderHelper> LuminarCatalogCreator::makeFolderHelper(const std::string& root) {
  if (!_entityGenerator) return nullptr;
  const auto entity = _entityGenerator->makeEntity(*_masterFolderURL, std::string("location"), std::nullopt);
  if (!entity) return nullptr;
  auto helper =
      std::make_shared<LuminarFolderHelper>(*entity, root, _entityGenerator, _options._folderLayout, _projectFolders);
  return helper;
}

void LuminarCatalogCreator::processMastersAndVersions(
    ConversionCoordinator& coordinator, CatalogCreatorResult& result,
    const std::function<void(const CatalogCreationState&)>& send,
    std::vector<std::pair<MasterDefinitionPtr, ImportDefinitionPtr>>& masters, LuminarFolderHelper* helper,
    double versionCount, double masterCount, bool& cancelled, const std::function<bool()>& runQueued) {
  std::map<std::string, ImportDefinitionPtr> sessions;
  if (const auto list = coordinator.importSessions())
    for (const auto& item : *list)
      if (item) sessions[item->uuid()] = item;
  const std::size_t mastersPerPart = std::max<std::size_t>(1, _options._mastersPerPart);
  auto* reader = capability<LetsWrittenPhotosGo>(coordinator.readerPointer());
  // The uuids of the part being planned, held by the reader from its first master on.
  std::vector<std::string> partMasters;
  const auto partFrom = [&](std::size_t from) {
    std::vector<std::string> uuids;
    for (std::size_t i = from; i < masters.size() && uuids.size() < mastersPerPart; ++i)
      if (masters[i].first) uuids.push_back(masters[i].first->uuid());
    return uuids;
  };
  // The loss tests of the part held run while it is planned and written; they end before its
  // photos go, so that no test meets a photo being let go.
  std::future<void> partTests;
  const auto registerAndTestPart = [&] {
    // Registered while no task runs: a run making its versions by part knows none before.
    coordinator.registerHeldVersionsOf(partMasters);
    partTests = std::async(std::launch::async,
                           [&coordinator, uuids = partMasters] { coordinator.testDestinationLosses(uuids); });
  };
  const auto notePartImages = [&] {
    if (!_writtenVersions || !_entityGenerator) return;
    for (const auto& [masterUuid, versionUuid] : _partImages)
      if (const auto id = _entityGenerator->existingId(masterUuid + "|" + versionUuid, "images"))
        _writtenVersions->setImage(versionUuid, masterUuid, *id);
    _partImages.clear();
    _entityGenerator->forgetCategory("images");
  };
  double versionProcessed = 0;
  std::size_t mastersInPart = 0;
  // Where the part being planned begins in `masters`.
  std::size_t partStart = 0;
  std::int64_t masterProcessed = 0;
  for (std::size_t index = 0; index < masters.size(); ++index) {
    const auto& master = masters[index].first;
    const auto& session = masters[index].second;
    if (!master) continue;
    // The part planned so far runs before the next master is planned.
    if (mastersInPart >= mastersPerPart) {
      mastersInPart = 0;
      // The next part is held on a thread of its own while this one is written: the writing reads
      // only this part's photos, let go once both have ended.
      auto nextMasters = reader ? partFrom(index) : std::vector<std::string>{};
      std::future<void> holding;
      if (reader)
        holding = std::async(std::launch::async, [reader, &nextMasters] { reader->holdPhotosForWriting(nextMasters); });
      const bool ran = runQueued();
      if (holding.valid()) holding.get();
      if (partTests.valid()) partTests.get();
      if (!ran) {
        cancelled = true;
        return;
      }
      // The collections after the last part find a written version's master and image in
      // `_writtenVersions`: the part's images need no entity of their own any longer.
      notePartImages();
      if (reader) {
        coordinator.releaseWrittenPhotos(partMasters);
        coordinator.forgetWrittenMasters(partMasters);
      }
      // No later step reads a written master from this list: the objects go with the reader's.
      for (std::size_t i = partStart; i < index; ++i) masters[i] = {};
      partStart = index;
      partMasters = std::move(nextMasters);
      if (reader) registerAndTestPart();
    } else if (masterProcessed == 0 && reader) {
      partMasters = partFrom(index);
      reader->holdPhotosForWriting(partMasters);
      registerAndTestPart();
    }
    ++mastersInPart;
    ++masterProcessed;
    // Every line names a photo as the report does: by its imported file name, told from its namesakes.
    const auto proxy = CatalogObjectProxy::named(CatalogObjectProxy::Case::master,
                                                 lossItemName(*master, master->uuid(), &coordinator));
    const auto path = master->masterPath();
    // A master left out is not converted: the report lists no loss of its photos.
    if (!master->fileName() || !path) {
      leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(), proxy);
      continue;
    }
    bool copyMaster = !master->fileIsReference() || _options._copyReferencedMasterFiles;
    if (!fileExists(*path)) {
      const auto missing = CatalogObjectProxy::fileOnDisk(proxy, *path);
      const auto volume = CatalogVolume::fromURL(*path, true);
      if (master->fileIsReference() && _options._copyReferencedMasterFiles && volume && volume->isOnline()) {
        leaveOut(coordinator, result, master->uuid(),
                 CatalogCreatorIssueSubCategory::missingDataInDestination(
                     luminarText("CatalogCreator.Error.MasterIsMissingInSourceLocation")),
                 missing);
        continue;
      }
      KespCatalogKitModule::log(platform::LogLevel::warning,
                                [&] { return "Skip master at path " + *path + " because it is offline"; });
      leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingFile(), missing);
      continue;
    }
    const auto versions = coordinator.versions(*master).value_or(std::vector<VersionDefinitionPtr>{});
    VersionDefinitionPtr masterVersion;
    for (const auto& version : versions)
      if (version && version->isMasterVersion()) {
        masterVersion = version;
        break;
      }
    if (!masterVersion && !versions.empty()) masterVersion = versions.front();
    // A cancellation ends the whole run, not only this pass.
    if (coordinator.isCancelled()) {
      cancelled = true;
      return;
    }
    if (imageTypeFromFileExtension(pathExtension(*path)) == ImageType::PDF) {
      leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF"),
               proxy);
      continue;
    }
    if (!masterVersion) {
      KespCatalogKitModule::log(platform::LogLevel::warning, [&] {
        return "Skip master at path " + *path + " because we could not find a master version";
      });
      continue;
    }
    CatalogCreationState state;
    state.mainProgress = state.masterProgress = static_cast<double>(masterProcessed) / masterCount * 0.35;
    send(state);
    versionProcessed += 1.0;
    ImportDefinitionPtr masterSession = session;
    if (!masterSession && master->importUuid()) {
      const auto found = sessions.find(*master->importUuid());
      if (found != sessions.end()) masterSession = found->second;
    }
    processVersion(coordinator, result, master, masterVersion, masterSession, copyMaster, helper, true);
    notePlanned(*master, *masterVersion);
    for (const auto& version : versions) {
      if (!version || version->uuid() == masterVersion->uuid()) continue;
      versionProcessed += 1.0;
      CatalogCreationState versionState;
      versionState.mainProgress = versionState.versionProgress = versionProcessed / versionCount * 0.35;
      send(versionState);
      processVersion(coordinator, result, master, version, masterSession, copyMaster, helper, false);
      notePlanned(*master, *version);
    }
  }
  // The last part runs with what is planned after it; its tests end before the run goes on.
  if (partTests.valid()) partTests.get();
}

void LuminarCatalogCreator::notePlanned(const MasterDefinition& master, const VersionDefinition& version) {
  if (!_writtenVersions) return;
  _writtenVersions->add(version.uuid(), version.masterUuid());
  _partImages.emplace_back(master.uuid(), version.uuid());
}

std::string LuminarCatalogCreator::freeCopyName(const std::string& folder, const std::string& name,
                                                const std::string& source, ConversionCoordinator* renames) {
  for (unsigned long long n = 0;; ++n) {
    const std::string candidate = core::numberedPathComponent(name, n);
    // Luminar's Mac volumes do not tell names apart by case or composition.
    const std::string key = core::fileSystemNameKey((fs::path(folder) / candidate).string());
    const auto planned = _plannedCopies.find(key);
    if (planned != _plannedCopies.end()) {
      if (planned->second == source) return candidate;
      continue;
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(folder) / candidate, ec))) continue;
    _plannedCopies.emplace(key, source);
    // Noted once per copy: the versions of one master share it.
    if (renames && candidate != name) renames->noteRenamedCopy(name, (fs::path(folder) / candidate).string());
    return candidate;
  }
}

void LuminarCatalogCreator::processVersion(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                                           const MasterDefinitionPtr& master, const VersionDefinitionPtr& version,
                                           const ImportDefinitionPtr& session, bool copyMaster,
                                           LuminarFolderHelper* masterHelper, bool isFirstVersion,
                                           bool isSyntheticVersion,
                                           const std::optional<std::string>& syntheticMasterFilePath,
                                           const std::optional<std::string>& photoCopyPath) {
  // The second file of a RAW+JPEG pair: the pair is one photo, counted by its raw file.
  if (isFirstVersion && isPairCompanion(*master, coordinator)) isFirstVersion = false;
  // An image made from a preview goes into the previews folder, copied from the preview file.
  const auto& folderURL = isSyntheticVersion ? _previewFolderURL : _masterFolderURL;
  LuminarFolderHelper* helper = isSyntheticVersion ? _previewFolderHelper.get() : masterHelper;
  if (!folderURL || !master->masterPath()) return;
  const std::string path = *master->masterPath();
  const std::string copySource = syntheticMasterFilePath.value_or(path);
  const auto stack = version->adjustments();
  // Luminar turns an image by its file's orientation: a version turned otherwise (by its catalog
  // alone) is an edit of Luminar's, which the file is read for.
  const auto fileRotation = isSyntheticVersion ? std::nullopt : fileRotationToTurn(*version, master.get());
  // A preview shows the edits already rendered: applying them again would edit twice.
  const bool edited =
      !isSyntheticVersion && Luminar4LayerStateFactory::adjustmentSummary(*version, fileRotation).hasAnyEdit;
  // Luminar 4 and AI get the edits as their history; Luminar Neo gets the image unedited.
  const bool writesHistory = edited && _options.appVersion != LuminarAppVersion::luminarNeo;
  bool written = false;
  // Where this version's image is copied to: its preview's image goes if that copy does not arrive.
  std::optional<std::string> copiedTo;
  if (!copyMaster && version->isMasterVersion() && !isSyntheticVersion) {
    // The master version of a referenced master is the file where it is.
    const fs::path file(path);
    // What the version's tasks need beyond the database is made ahead, on the runner's workers.
    auto preparation =
        std::make_shared<LuminarVersionPreparationTask>(version, writesHistory ? std::optional(path) : std::nullopt);
    coordinator.addTask(preparation, CoordinatorTaskType::preTask);
    if (_options.createReferencedFolders) {
      // The source's root folder holding the file becomes a reference folder, its sub-folders below it.
      const fs::path folder = file.parent_path();
      fs::path root = folder;
      if (auto* masters = capability<HasMasters>(coordinator.readerPointer())) {
        std::size_t best = 0;
        for (const auto& candidate : masters->masterRootFolders()) {
          const fs::path rootPath = fs::path(candidate.path).lexically_normal();
          const auto relative = folder.lexically_relative(rootPath);
          // Whole components only: "/Pho" holds nothing of "/Photos".
          if (relative.empty() || *relative.begin() == "..") continue;
          const std::size_t depth = std::distance(rootPath.begin(), rootPath.end());
          if (depth >= best) {
            best = depth;
            root = rootPath;
          }
        }
      }
      std::string relative = folder.lexically_relative(root).string();
      if (relative == ".") relative.clear();
      LuminarVersionInRefFolderCreationTask::Fields fields;
      fields.master = master;
      fields.version = version;
      fields.entityGenerator = _entityGenerator;
      fields.fullFolderPath = folder.string();
      fields.masterFolderURL = root.string();
      fields.relativeFolderPath = relative;
      fields.fileName = file.filename().string();
      fields.importSession = session;
      fields.isMaster = isFirstVersion;
      fields.preparation = preparation;
      coordinator.addTask(std::make_shared<LuminarVersionInRefFolderCreationTask>(std::move(fields)),
                          CoordinatorTaskType::coreTask);
    } else {
      coordinator.addTask(
          std::make_shared<LuminarMasterCreationTask>(
              master, version, session, _entityGenerator, isFirstVersion,
              LuminarImagePlacement{file.parent_path().string(), file.filename().string()}, preparation),
          CoordinatorTaskType::coreTask);
    }
    if (writesHistory)
      coordinator.addTask(std::make_shared<LuminarImageHistoryTask>(path, master, version, preparation),
                          CoordinatorTaskType::coreTask);
    written = true;
  } else if (helper) {
    const std::size_t scheduledFolders = helper->tasks().size();
    const auto location = helper->location(*master);
    // A copy keeps the source's own file name ("wedding.jpg", not Photos' "<uuid>.jpeg"); a preview
    // is named after its photo too, not after the reader's working file of it.
    const auto name = master->displayName();
    if (location && name && std::dynamic_pointer_cast<GenericEntity>(location->entity())) {
      const std::string folder = (fs::path(helper->rootURL()) / location->relativePath()).string();
      const std::string fileName =
          freeCopyName(folder,
                       isSyntheticVersion
                           ? previewFileName(*name, copySource, master->fileFormat(), _options.previewFileNameSuffix())
                           : copiedFileName(*name, path),
                       copySource, isSyntheticVersion ? nullptr : &coordinator);
      const std::string destination = (fs::path(folder) / fileName).string();
      // The version's new folder is made by its preparation, before its copy runs.
      auto preparation = std::make_shared<LuminarVersionPreparationTask>(
          version, writesHistory ? std::optional(destination) : std::nullopt);
      for (auto& task : helper->takeTasksAfter(scheduledFolders)) preparation->addFolderTask(std::move(task));
      coordinator.addTask(preparation, CoordinatorTaskType::preTask);
      LuminarVersionInRefFolderCreationTask::Fields fields;
      fields.master = master;
      fields.version = version;
      fields.entityGenerator = _entityGenerator;
      fields.fullFolderPath = folder;
      fields.masterFolderURL = helper->rootURL();
      fields.relativeFolderPath = location->relativePath();
      fields.fileName = fileName;
      fields.importSession = session;
      fields.isMaster = isFirstVersion;
      fields.isPreview = isSyntheticVersion;
      fields.preparation = preparation;
      std::shared_ptr<CoordinatorTask> creation;
      if (_options.createReferencedFolders || isSyntheticVersion) {
        creation = std::make_shared<LuminarVersionInRefFolderCreationTask>(std::move(fields));
      } else {
        creation =
            std::make_shared<LuminarMasterCreationTask>(master, version, session, _entityGenerator, isFirstVersion,
                                                        LuminarImagePlacement{folder, fileName}, preparation);
      }
      // The image counts once its copy is there.
      creation->setCountedCopy(destination);
      coordinator.addTask(creation, CoordinatorTaskType::coreTask);
      coordinator.addTask(std::make_shared<FileManagerCopyItemTask>(copySource, destination),
                          CoordinatorTaskType::coreTask);
      // The rows are written before the copy is made: a copy that does not arrive takes them back.
      coordinator.addTask(std::make_shared<LuminarUnarrivedCopyRemovalTask>(
                              master->uuid(), version->uuid(), destination,
                              [this](const std::string& imageGuid) { forgetMigratedImage(imageGuid); },
                              [this](std::int64_t filter) { return isMadeWithFirstMember(filter); }, isSyntheticVersion,
                              isSyntheticVersion ? photoCopyPath : std::nullopt),
                          CoordinatorTaskType::postFileTask);
      if (!isSyntheticVersion) copiedTo = destination;
      if (writesHistory)
        coordinator.addTask(std::make_shared<LuminarImageHistoryTask>(destination, master, version, preparation),
                            CoordinatorTaskType::coreTask);
      if (!version->isMasterVersion() && !isSyntheticVersion) {
        addVersion(version.get(), VERSIONS_COLLECTION);
        _didNeedVersionsCollection = true;
      }
      written = true;
    }
  }
  const bool editsLost = written && edited && !writesHistory;
  if (editsLost) ++_editedVersionsWithoutHistory;
  if (written && writesHistory) ++_versionsWithHistory;
  if (editsLost && _options.appVersion != LuminarAppVersion::luminarNeo) {
    result.addIssue(
        CatalogCreatorIssueCategory::catalogEdits,
        CatalogCreatorIssueSubCategory::missingDataInDestination(luminarText("LuminarCreator.Message.EditsNotCarried")),
        versionIssueItem(*version, coordinator));
  }
  const auto quality = stack && !isSyntheticVersion ? conversionQuality(coordinator.sourceCatalogType(), *stack)
                                                    : AdjustmentConversionQuality::exact;
  // Edits that are not written are losses, whatever their quality would have been.
  if (quality == AdjustmentConversionQuality::withLosses || editsLost)
    addVersion(version.get(), LOSSY_CONVERSION_COLLECTION);
  else if (quality == AdjustmentConversionQuality::approximate)
    addVersion(version.get(), APPROX_CONVERSION_COLLECTION);

  // An image made from a preview is never the source of another.
  if (isSyntheticVersion) {
    if (_migratedPreviewsCollAlbumName) addVersion(version.get(), *_migratedPreviewsCollAlbumName);
    return;
  }
  if (!shouldImportPreview(_options._previewImportType, quality)) return;
  const auto preview = makePreviewMaster(coordinator, _options, *version, *master, result);
  if (!preview.isUsable()) return;
  const auto& previewMaster = preview.master;
  const auto& previewVersion = preview.version;
  const auto& previewFile = preview.file;
  coordinator.setData(previewMaster->uuid(), "SyntheticVersion|" + previewVersion->uuid());
  // Its collection finds its master by the data above; its image is noted as the others'.
  if (_writtenVersions) {
    _writtenVersions->add(previewVersion->uuid(), previewMaster->uuid());
    _partImages.emplace_back(previewMaster->uuid(), previewVersion->uuid());
  }
  processVersion(coordinator, result, previewMaster, previewVersion, session, true, masterHelper, false, true,
                 previewFile, copiedTo);
}

void LuminarCatalogCreator::doExport(ConversionCoordinator& coordinator,
                                     CatalogCreatorCompletionHandler completionHandler,
                                     platform::Observer<CatalogCreationState> observable) {
  bool completed = false;
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  const auto send = [&](const CatalogCreationState& state) {
    if (observable.onValue) observable.onValue(state);
  };
  // Each error is handed on as its own type: taken as a std::exception, it would be cut down to
  // one, its message and case lost.
  const auto failWith = [&](const auto& error) {
    if (observable.onError) observable.onError(std::make_exception_ptr(error));
  };
  auto& reader = coordinator.reader();
  const auto info = reader.getInfo();
  if (!info || !info->photoCount || !info->videoCount) return failWith(CatalogCreatorError::inconsistentState());
  if (!_entityGenerator)
    return failWith(CatalogCreatorError::invalidParameter(luminarText("CatalogCreator.Error.InvalidEntityGenerator")));
  send(messageState(luminarText("Luminar.StartingExport")));
  _didNeedVersionsCollection = false;
  _editedVersionsWithoutHistory = 0;
  _versionsWithHistory = 0;
  _plannedCopies.clear();
  const CatalogType source = reader.getCatalogType();
  // Asked for, the models are on but for a Luminar 4 or AI source, whose values are Luminar's own;
  // what went without a model the result says line by line.
  const CatalogCreatorMLUsageState mlState = luminarModelUsageState(_options._adjustDevelopSettingsUsingML, source);
  const auto& configuration = reader.configuration();
  CatalogCreatorResult result(info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
                              info->videoCount->masterVideoCount(), info->videoCount->versionCount, info->albumCount,
                              info->faceCount, mlState);
  const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Case::library, coordinator.sourceCatalogName());
  const auto endState = [&] {
    auto state = messageState(luminarText("Luminar.ExportCompleted"));
    state.mainProgress = 1.0;
    send(state);
  };
  // A cancelled run keeps its catalog under the working name, which the result names: nothing under
  // the catalog's own name looks complete. After the task run the runner has named it already.
  const auto cancelNow = [&](bool withEvents, bool named = false) {
    coordinator.finishCancellation();
    close();
    result.setIsCancelled(true);
    if (!named && _databaseURL) addUnfinishedCatalogIssue(result, *_databaseURL, true);
    complete(result);
    if (withEvents) {
      endState();
      failWith(CatalogCreatorError::cancelled());
    }
  };
  // A run that fails once it has begun writing keeps its catalog under the working name too, and says so.
  const auto failWriting = [&](const auto& error) {
    failWith(error);
    std::error_code missing;
    if (_databaseURL && _databaseURL != _finalDatabaseURL && fs::exists(*_databaseURL, missing))
      addUnfinishedCatalogIssue(result, *_databaseURL, false);
    complete(result);
  };
  if (coordinator.isCancelled()) return cancelNow(false);
  if (!_masterFolderURL || !_pathURL || !_databaseURL) return failWith(LuminarCatalogCreatorError::inconsistentState());
  if (!CatalogVolume::fromURL(*_pathURL, false)) return failWith(CatalogCreatorError::inconsistentState());
  coordinator.setDestinationRoot(*_pathURL);
  coordinator.addDestinationRoot(*_masterFolderURL);
  if (_videoFolderURL) coordinator.addDestinationRoot(*_videoFolderURL);
  if (_previewFolderURL) coordinator.addDestinationRoot(*_previewFolderURL);

  addVersion(nullptr, LOSSY_CONVERSION_COLLECTION);
  addVersion(nullptr, APPROX_CONVERSION_COLLECTION);
  // The migrated-previews album is made with its first member: Luminar would show it empty.

  LuminarTaskContext context(source, _options.appVersion, _entityGenerator,
                             fs::path(*_databaseURL).parent_path().string(), isOn(mlState));
  // The masters and versions are planned a part at a time, each part run before the next is
  // planned, so that what a part's tasks hold goes with them; the reference folders, videos and
  // collections, which name the images of every part, are planned after the last part. Planning
  // stopped by a cancellation is reported by the runner; the run then ends as the place asks.
  std::optional<bool> planningCancelled;
  double planned = 0;
  const auto sendPlanned = [&](const CatalogCreationState& state) {
    if (state.mainProgress) planned = std::max(planned, *state.mainProgress);
    send(state);
  };
  coordinator.setCoreTaskFeed(
      [&](const std::function<bool()>& runQueued) {
        const auto stopPlanning = [&](bool withEvents) { planningCancelled = withEvents; };
        _writtenVersions = std::make_shared<LuminarWrittenVersions>();
        context.writtenVersions = _writtenVersions;
        // Counted in the registry, as no part is let go yet: not a list of every version again.
        const double versionTotal =
            static_cast<double>(std::max<std::size_t>(1, coordinator.photoRegistry().versionCount()));
        auto allMasters = coordinator.masters();
        _writtenVersions->reserve(coordinator.photoRegistry().versionCount(), allMasters ? allMasters->size() : 0);
        const double masterTotal = static_cast<double>(std::max<std::size_t>(1, allMasters ? allMasters->size() : 0));
        sendPlanned(messageState(luminarText("Luminar.PreparingMastersAndVersions")));
        sendPlanned(messageState(luminarText("Luminar.ConvertingMastersAndVersions")));
        std::shared_ptr<LuminarFolderHelper> masterHelper;
        std::shared_ptr<LuminarFolderHelper> previewHelper;
        if (allMasters) {
          masterHelper = makeFolderHelper(*_masterFolderURL);
          if (_options._previewImportType != PreviewImportType::Never && _previewFolderURL)
            previewHelper = makeFolderHelper(*_previewFolderURL);
          _previewFolderHelper = previewHelper;
          // The masters in the order they are written, each with the session of its pass: one pass
          // per import session, earliest first, then the masters of no session. A master is written
          // once, and one whose session the reader does not list still gets its pass.
          std::vector<std::pair<MasterDefinitionPtr, ImportDefinitionPtr>> ordered;
          // Each master is listed once: grown by doubling, the list held up to twice its size to the last part.
          ordered.reserve(allMasters->size());
          if (auto* sessions = capability<HasImportSessions>(coordinator.readerPointer())) {
            std::set<std::string> seen;
            const auto pass = [&](const std::vector<MasterDefinitionPtr>& masters, const ImportDefinitionPtr& session) {
              for (const auto& master : masters)
                if (master && seen.insert(master->uuid()).second) ordered.emplace_back(master, session);
            };
            for (const auto& session : sortedImportSessions(sessions->importSessions()))
              pass(sessions->masters(*session), session);
            pass(sessions->mastersWithoutImportSession(), nullptr);
            pass(*allMasters, nullptr);
          } else {
            for (const auto& master : *allMasters) ordered.emplace_back(master, nullptr);
          }
          // `ordered` holds them now, and lets each part's go once it is written.
          allMasters.reset();
          // Every photo is listed and the parts, the run's largest moment, come next: what the
          // reader keeps only for readings of the whole catalog (its connections' large page
          // caches) goes now.
          if (auto* lets = capability<LetsWrittenPhotosGo>(coordinator.readerPointer())) lets->letWholeReadingsGo();
          bool cancelled = false;
          processMastersAndVersions(coordinator, result, sendPlanned, ordered, masterHelper.get(), versionTotal,
                                    masterTotal, cancelled, runQueued);
          if (cancelled) return stopPlanning(true);
          // Every copy is named: the names of the parts need not be kept. The last part's images
          // keep their entities.
          _plannedCopies.clear();
          _partImages.clear();
          _previewFolderHelper.reset();
          for (const auto& helper : {masterHelper, previewHelper})
            if (helper)
              for (const auto& task : helper->tasks()) coordinator.addTask(task, CoordinatorTaskType::preTask);
        }
        sendPlanned(
            completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
        coordinator.addTask(std::make_shared<LuminarRefFolderSystemCreationTask>(_entityGenerator),
                            CoordinatorTaskType::coreTask);

        // Videos: copied into their folder, not cataloged (Luminar has no videos).
        if (_options._ignoreVideos) leaveVideosOut(coordinator, result);
        if (!_options._ignoreVideos && _videoFolderURL) {
          sendPlanned(messageState(luminarText("Luminar.PreparingVideos")));
          const auto videos = coordinator.videos().value_or(std::vector<VideoMasterDefinitionPtr>{});
          sendPlanned(messageState(luminarText("Luminar.ConvertingVideos")));
          // A still left out stays registered: its motion then arrives without it.
          std::unordered_set<std::string> leftOutMasters;
          for (const auto& dropped : coordinator.droppedMasters()) leftOutMasters.insert(dropped.text());
          std::size_t index = 0;
          for (const auto& video : videos) {
            if (!video) continue;
            const auto videoPath = video->videoPath();
            // Luminar gets a video only as a copy: one left where it is is not converted at all.
            if (video->fileIsReference() && !_options._copyReferencedMasterFiles) {
              leaveOut(coordinator, result, video->uuid(),
                       CatalogCreatorIssueSubCategory::missingDataInDestination(
                           luminarText("CatalogCreator.Message.L4.ReferencedVideoLeftOut")),
                       CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                 lossItemName(*video, video->uuid(), &coordinator)));
              continue;
            }
            if (videoPath && !fileExists(*videoPath)) {
              // A video whose file is gone cannot be copied; the run says so where it would have been.
              leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingFile(),
                       CatalogObjectProxy::fileOnDisk(
                           CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                     lossItemName(*video, video->uuid(), &coordinator)),
                           *videoPath));
              continue;
            }
            if (coordinator.isCancelled()) return stopPlanning(true);
            CatalogCreationState state;
            state.message = luminarText("Luminar.ConvertingVideos");
            state.mainProgress = progressStep(LuminarCreatorProgressSteps::videos)
                                     .overallProgress(static_cast<double>(index) / videos.size());
            sendPlanned(state);
            ++index;
            if (!videoPath) {
              KespCatalogKitModule::log(platform::LogLevel::error, [&] {
                return "The video " + video->uuid() + " could not be located and cannot be copied";
              });
              leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                       CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                 lossItemName(*video, video->uuid(), &coordinator)));
              continue;
            }
            const fs::path folder =
                fs::path(*_videoFolderURL) / videoSubfolder(*video, _options._folderLayout, *_projectFolders);
            coordinator.addTask(std::make_shared<FileManagerCreateFolderTask>(folder.string()),
                                CoordinatorTaskType::coreTask);
            // Named here, as the masters are: this machine's disk tells apart names a Mac takes for one.
            const auto name = core::sanitizedPathComponent(
                video->originalFileName().value_or(fs::path(*videoPath).filename().string()));
            const auto copyName = freeCopyName(folder.string(), name, *videoPath, &coordinator);
            // Its copy is all Luminar gets of a video: a failed one leaves nothing of it converted.
            // A Live Photo's motion counts with its still, as the readers count it, when the still converts.
            std::optional<CatalogObjectType> counted = CatalogObjectType::videoMaster;
            if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()))
              if (const auto still = ofStill->stillMasterUuid()) {
                if (const auto rank = coordinator.photoRegistry().masterRank(*still);
                    rank && coordinator.photoRegistry().isRegistered(*rank) && !leftOutMasters.count(*still))
                  counted = std::nullopt;
                else
                  countMotionOnItsOwn(coordinator, result, *video,
                                      CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                                lossItemName(*video, video->uuid(), &coordinator)));
              }
            auto copy = std::make_shared<PathCopyItemTask>(*videoPath, folder, false, counted, copyName);
            copy->standsFor(video->uuid());
            copy->reportsAs(lossItemName(*video, video->uuid(), &coordinator));
            coordinator.addTask(std::move(copy), CoordinatorTaskType::coreTask);
          }
        }
        sendPlanned(completionState(CatalogCreationStateCompletion::videos | CatalogCreationStateCompletion::faces));

        // Albums, the writer's own collections, then projects as albums.
        const auto albumIds = coordinator.albumIds().value_or(std::set<std::string>{});
        const auto projectIds = coordinator.projectIds().value_or(std::set<std::string>{});
        const double total = static_cast<double>(albumIds.size() + projectIds.size() + _specialCollections.size());
        double k = 0;
        const auto albumProgress = [&] {
          CatalogCreationState state;
          state.albumProgress =
              progressStep(LuminarCreatorProgressSteps::albums).overallProgress(total > 0 ? k / total : 0);
          sendPlanned(state);
          k += 1;
        };
        sendPlanned(messageState(luminarText("Luminar.ConvertingAllCollections")));
        // Made in the source's order of siblings: a filter's id is its place among them.
        std::vector<AlbumDefinitionPtr> albums;
        for (const auto& id : albumIds)
          if (auto album = coordinator.readerAlbum(id)) albums.push_back(std::move(album));
        for (const auto at : sourceSiblingOrder({albums.begin(), albums.end()})) {
          const auto& album = albums[at];
          if (coordinator.isCancelled()) return stopPlanning(false);
          albumProgress();
          auto filter = std::make_shared<LuminarFilterCreationTask>(album, _entityGenerator, true, nullptr);
          filter->setWrittenVersions(_writtenVersions);
          coordinator.addTask(std::move(filter), CoordinatorTaskType::coreTask);
        }
        for (const auto& special : _specialCollections) {
          const auto& collection = special.second;
          KespCatalogKitModule::log(platform::LogLevel::info,
                                    [&] { return "Processing special collection :(" + collection->name() + ")"; });
          if (coordinator.isCancelled()) return stopPlanning(false);
          albumProgress();
          auto filter = std::make_shared<LuminarFilterCreationTask>(collection, _entityGenerator, false, collection);
          filter->setWrittenVersions(_writtenVersions);
          filter->setMembers(takeSpecialMembers(special.first));
          coordinator.addTask(std::move(filter), CoordinatorTaskType::coreTask);
        }
        sendPlanned(completionState(CatalogCreationStateCompletion::albums));
        for (const auto& id : projectIds) {
          const auto album = coordinator.syntheticAlbum(id);
          if (!album) continue;
          if (coordinator.isCancelled()) return stopPlanning(false);
          albumProgress();
          auto filter = std::make_shared<LuminarFilterCreationTask>(album, _entityGenerator, false, nullptr);
          filter->setWrittenVersions(_writtenVersions);
          coordinator.addTask(std::move(filter), CoordinatorTaskType::coreTask);
          const auto project = coordinator.project(id);
          result.addIssue(
              CatalogCreatorIssueCategory::catalogContent,
              CatalogCreatorIssueSubCategory::info(luminarText("LuminarCreator.Message.AddedProjectsAsAlbums")),
              CatalogObjectProxy::named(CatalogObjectProxy::Case::project, project ? project->name() : "Untitled"));
        }
        sendPlanned(completionState(CatalogCreationStateCompletion::albums));
      },
      [&](double) { return planned; });

  // The state files (two or three a version, each written whole) are made beside the preparations
  // on threads of their own: a version's history task waits for its own files only.
  if (_options.appVersion != LuminarAppVersion::luminarNeo)
    context.startStateFileWriter(kStateFileThreads, kStateFileVersionsAhead);
  try {
    coordinator.runAllTasks(*this, context, send, result);
  } catch (const std::exception& e) {
    context.finishStateFiles();
    endState();
    return failWriting(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)));
  }
  // No file is still being written once the catalog is closed and named.
  context.finishStateFiles();
  if (planningCancelled) return cancelNow(*planningCancelled, true);
  if (coordinator.isCancelled()) return cancelNow(true, true);
  try {
    close();
  } catch (const std::exception& e) {
    // Without its usual journal the catalog is not whole: it keeps its working name.
    endState();
    return failWriting(CatalogCreatorError::cannotCreateDestination("Cannot complete the catalog " +
                                                                    _databaseURL.value_or(_options._outputFolderPath) +
                                                                    ": " + localizedDescriptionOf(e)));
  }
  try {
    publishCatalog();
  } catch (const CatalogCreatorError& e) {
    endState();
    return failWriting(e);
  }
  removeEmptyFolders({_masterFolderURL, _videoFolderURL, _previewFolderURL});

  const std::string name = coordinator.sourceCatalogName();
  if (const auto since = coordinator.startPrepareDateIfAny()) result.addTimings(*since, name);
  // Luminar holds no stacks, faces or video versions, and videos are only copied.
  result.addMismatchCountIssues(name,
                                std::vector<CatalogObjectType>{CatalogObjectType::videoVersion, CatalogObjectType::face,
                                                               CatalogObjectType::videoMaster});
  result.addUncarriedContentIssues(coordinator.readerPointer().get(), name);
  // What went without its conversion model: one line per setting and pair for the run, each also
  // listed for the versions it concerns. A source the trained families cover but whose kind gets
  // the identity models carries its values as recorded: said for the pair.
  if (const auto usage = context.modelUsage()) {
    result.addModelShortfalls(modelShortfallTexts(usage->missingMembers()), name);
    context.takeModelShortfalls([&](const std::string& uuid, const std::set<std::string>& members,
                                    const std::optional<std::string>& versionName) {
      addVersionModelShortfallIssue(
          result, uuid, members, coordinator,
          [](const std::set<std::string>& missing) { return modelShortfallTexts(missing); },
          [&versionName](const std::string&) { return versionName; });
    });
  } else if (isOn(mlState) && _versionsWithHistory > 0) {
    if (const auto code = modelFamilyCode(source); code && *code != "LU")
      result.addModelShortfalls(modelShortfallTexts(*code, "LU"), name);
  }
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::info(luminarText("CatalogCreator.Message.L4.MissingMetadata")),
                  library);
  // Only a run that copied a video has videos beside the catalog to tell of.
  if (!_options._ignoreVideos && result.videoCount().actual > 0)
    result.addIssue(CatalogCreatorIssueCategory::catalogUsage,
                    CatalogCreatorIssueSubCategory::info(luminarText("CatalogCreator.Message.L4.NoVideo")), library);
  if (_didNeedVersionsCollection)
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::info(luminarText("CatalogCreator.Message.L4.VersionsCollections",
                                                                     {platform::FormatArg(VERSIONS_COLLECTION)})),
                    library);
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::info(luminarText("CatalogCreator.Message.L4.QualityCollections",
                                                                   {platform::FormatArg(APPROX_CONVERSION_COLLECTION),
                                                                    platform::FormatArg(LOSSY_CONVERSION_COLLECTION)})),
                  library);
  addPreviewCountMessage(result, coordinator.readerHasPreviews(), name);
  // Neo gets no edit: the summary and the exit status say how many versions arrive unedited.
  if (_options.appVersion == LuminarAppVersion::luminarNeo && _editedVersionsWithoutHistory > 0) {
    const std::string versions =
        std::to_string(_editedVersionsWithoutHistory) + (_editedVersionsWithoutHistory == 1 ? " version" : " versions");
    result.addIssue(CatalogCreatorIssueCategory::catalogEdits,
                    CatalogCreatorIssueSubCategory::missingDataInDestination(
                        luminarText("CatalogCreator.Message.Neo.NoEdits", {platform::FormatArg(versions)})),
                    library);
  }
  endState();
  if (observable.onCompleted) observable.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

LuminarConversionOutcome convertIntoLuminar(const std::shared_ptr<CatalogHelper>& reader,
                                            const LuminarCatalogCreatorOptions& options,
                                            const std::function<void(const CatalogCreationState&)>& onState,
                                            const std::function<bool()>& cancel) {
  LuminarConversionOutcome outcome;
  auto creator = LuminarCatalogCreator::make(&options);
  auto run = runConversion(reader, creator, onState, cancel);
  outcome.catalogPath = creator->databaseURL();
  outcome.result = std::move(run.result);
  outcome.error = run.error;
  return outcome;
}

}  // namespace tremoline::kit
