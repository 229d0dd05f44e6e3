// The export of the Capture One writer: walks what the source reader published into the
// coordinator and hands one task per master, further version, video and collection to it, then
// the keyword tree before them and the document's identity after them. Nothing is written before
// the coordinator runs the tasks.

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_definitions.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_style_creator.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/captureone/tasks/captureone_tasks.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/copied_file_names.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/exif_burn_gps_task.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/conversion/photo_registry.h"
#include "kit/conversion/preview_import.h"
#include "kit/conversion/run_master_list.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/keywords.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/resources/string_table.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
using namespace captureone_tasks;
using platform::LogLevel;

namespace {

const platform::_OSSignpostID& exportSignpostID() {
  static const platform::_OSSignpostID id(KespCatalogKitModule::signpostLog());
  return id;
}

// One signpost interval per step, ended however the step is left.
struct StepInterval : platform::SignpostInterval {
  explicit StepInterval(const char* name)
      : SignpostInterval(KespCatalogKitModule::signpostLog(), name, exportSignpostID()) {}
};

std::string text(std::string_view key, const std::vector<platform::FormatArg>& arguments = {}) {
  return platform::formatText(localizedString(key), arguments);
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

// The writer's own collections and folders, as the collection task takes them.
class WriterFolder final : public OrganizationFolder {
 public:
  WriterFolder(std::string uuid, std::string name) : uuid_(std::move(uuid)), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<std::string> parentUuid() const override { return std::nullopt; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }

 private:
  std::string uuid_, name_;
};

std::string extensionOf(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return extension.empty() ? extension : extension.substr(1);
}

// A preview's copy: its master's name with the options' suffix and the extension of the preview
// file, safe as one path component.
std::string previewCopyName(const MasterDefinition& preview, const std::string& file, const std::string& suffix) {
  const std::string base = sanitizedPathComponent(preview.displayName().value_or(fs::path(file).filename().string()));
  // Some readers name a master without its extension: only an image extension is the name's own.
  std::string stem = base;
  if (isImageFileExtension(extensionOf(base))) stem = fs::path(base).stem().string();
  const std::string tail = core::trimmingTrailingWhitespace(suffix);
  std::string end;
  if (!tail.empty() && (stem.size() < tail.size() || stem.compare(stem.size() - tail.size(), tail.size(), tail) != 0))
    end = tail;
  std::string extension = extensionOf(file);
  if (extension.empty() && isImageFileExtension(extensionOf(base))) extension = extensionOf(base);
  if (!extension.empty()) end += "." + extension;
  // The suffix tells the preview from its master: within the longest name the stem gives way for it.
  return sanitizedPathComponent(core::joinedWithinLongestName(stem, end));
}

// Where the bar stands while the masters are planned and written a part at a time: planning and
// writing each take half of the masters' range, and the part being run moves it from `runFrom`
// to `runTo`.
struct PartsProgress {
  double masterCount = 0;
  double planned = 0, written = 0;
  double runFrom = 0, runTo = 0;
  double mastersShare(double count) const {
    const double share = masterCount > 0 ? count / masterCount : 1.0;
    return progressStep(CaptureOneCreatorProgressSteps::mastersAndVersions).overallProgress(share);
  }
  double at() const { return (mastersShare(planned) + mastersShare(written)) / 2; }
  double ofRun(double partDone) const { return runFrom + partDone * (runTo - runFrom); }
};

struct ExportRun {
  CaptureOneCatalogCreator& creator;
  ConversionCoordinator& coordinator;
  const CaptureOneCatalogCreatorOptions& options;
  GenericEntityGenerator& generator;
  platform::Observer<CatalogCreationState>& observer;
  CatalogCreatorResult& result;

  // The writer's smart albums, each of the photos with one of its keywords: (album name, keyword name).
  std::vector<std::pair<std::string, std::string>> specialCollections;
  std::set<std::string> madeFolders;
  // The paths the run's copies take, so two copies never aim at one file; keyed as a Mac's file
  // system compares names, where the catalog is opened.
  std::set<std::string> takenPaths;
  // Whether the catalog can give each folder of a referenced file a path location, asked once a folder.
  std::unordered_map<std::string, bool> locatableFolders = {};
  /// The raw file and the second file of each RAW+JPEG pair written: stacked where stacks are kept.
  std::vector<std::pair<std::string, std::string>> pairsToStack = {};
  /// Where the file of each still a video names went: a Live Photo's motion goes beside its still.
  std::map<std::string, std::pair<std::string, bool>> stillPlacements = {};
  /// The stills the videos name, found before the masters are planned: only their places are kept.
  std::unordered_set<std::string> stillsOfVideos = {};
  PartsProgress parts = {};
  /// How many masters not yet written name each master as their pair's other file.
  std::unordered_map<std::string, std::size_t> namedAsAlternate = {};
  // The projects' folders below the masters', the videos' and the previews' roots, named alike.
  DistinctFolderNames projectFolders = {};
  // The folders of the presets' collections below the styles folder, one per collection name.
  DistinctFolderNames styleCollections = {};
  /// Masters written whose photos the reader keeps for a pair's file still to be written.
  std::unordered_set<std::string> awaitingPair = {};
  /// What planning a part asks of its masters' versions, found beside the writes of the part before.
  struct PartAhead {
    std::unordered_map<const MasterDefinition*, std::vector<VersionDefinitionPtr>> versions;
    std::unordered_map<const VersionDefinition*, AdjustmentConversionQuality> qualities;
  };
  PartAhead ahead = {};

  // ---- presets ----
  void loadPresets() {
    // A Lightroom source's presets live with the application, which is not here: the folder is given.
    loadSourcePresets(coordinator.reader(), options);
  }

  // One style per preset a version was developed with; its UUID is kept for the variants.
  void processPreset(const VersionDefinition& version) {
    if (options.presetConversionType() == PresetsConversionType::Never) return;
    const auto stack = version.adjustments();
    const auto develop = stack ? stack->developAdjustment() : std::nullopt;
    if (!develop || !develop->presetName) return;
    auto* presets = capability<HasPresets>(coordinator.readerPointer());
    const auto preset = presets ? presets->preset(*develop->presetName) : nullptr;
    if (!preset) return;
    const std::string key = presetStyleKey(preset->collection, preset->name);
    if (coordinator.data(key)) return;
    const std::string folder = options.resolvedStylesFolder();
    const CaptureOneStyleCreator styles(folder, &styleCollections);
    // The files the run's styles are written to come later: the run keeps their names, as a Mac's
    // disk compares them, so that two presets never share one.
    const auto claimKey = [](const std::filesystem::path& file) {
      return "CaptureOneStyleFile|" + core::fileSystemNameKey(file.string());
    };
    const auto place = styles.stylePlace(preset->name, preset->collection, [&](const std::filesystem::path& file) {
      return coordinator.data(claimKey(file)).has_value();
    });
    if (place.existingUUID) {
      TREMOLINE_KIT_LOG(LogLevel::debug, "Skip migrating style '" + preset->name + "' in collection '" +
                                             preset->collection + "' as it already exists with uuid='" +
                                             *place.existingUUID + "'");
      coordinator.setData(*place.existingUUID, key);
      return;
    }
    const std::string uuid = platform::randomUUIDText();
    coordinator.setData(key, claimKey(place.file));
    coordinator.addTask(std::make_shared<CaptureOneStyleCreationTask>(
                            *preset, uuid, folder, place.file.filename().string(), place.file.parent_path().string()),
                        CoordinatorTaskType::postFileTask);
    coordinator.setData(uuid, key);
  }

  void send(const CatalogCreationState& state) const {
    if (observer.onValue) observer.onValue(state);
  }
  void core(std::shared_ptr<CoordinatorTask> task) {
    coordinator.addTask(std::move(task), CoordinatorTaskType::coreTask);
  }
  void issue(const CatalogCreatorIssueSubCategory& sub, CatalogObjectProxy object) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent, sub, std::move(object));
  }

  // ---- keywords ----
  void createKeywords() {
    std::shared_ptr<CatalogKeywordTreeNode> root;
    if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer())) {
      if (auto manager = keywords->keywordManager()) root = manager->keywordTree(false);
    }
    if (!root) root = CatalogKeywordTreeNode::syntheticRoot();
    const std::string source = coordinator.sourceCatalogName();
    const auto keyword = [&](const std::string& uuid, const std::string& name) {
      return CatalogKeywordTreeNode::make(
          CatalogKeyword(-1, uuid, name, std::nullopt, std::nullopt, true, CatalogKeywordType::none));
    };
    // The people of the source, each a keyword below one of the writer's; the photos showing a face
    // get its person's keyword.
    auto faces = keyword(CaptureOneSpecialKeywords::uuidOfFacesKeyword(),
                         text("CatalogCreator.Keywords.FacesKeyword", {platform::FormatArg(source)}));
    if (auto* people = capability<HasPeople>(coordinator.readerPointer())) {
      try {
        for (const auto& person : people->people()) {
          if (person)
            faces->addChild(keyword(CaptureOneSpecialKeywords::faceKeywordReference(person->uuid()), person->name()));
        }
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::error, std::string("The people of the source are not read: ") + error.what());
      }
    }
    root->addChild(faces);
    auto quality = keyword(CaptureOneSpecialKeywords::uuidOfConversionQualityKeyword(),
                           text("CatalogCreator.Keywords.ConversionQualityKeyword", {platform::FormatArg(source)}));
    const std::string approximate = text("CatalogCreator.Keywords.ApproximateQualityKeyword");
    const std::string lossy = text("CatalogCreator.Keywords.LossyQualityKeyword");
    quality->addChild(keyword(CaptureOneSpecialKeywords::uuidOfApproximateQualityKeyword(), approximate));
    quality->addChild(keyword(CaptureOneSpecialKeywords::uuidOfLossyQualityKeyword(), lossy));
    root->addChild(quality);
    root->addChild(keyword(CaptureOneSpecialKeywords::uuidOfRejectedFlagKeyword(),
                           text("CatalogCreator.Keywords.RejectedKeyword", {platform::FormatArg(source)})));
    root->addChild(keyword(CaptureOneSpecialKeywords::uuidOfPickedFlagKeyword(),
                           text("CatalogCreator.Keywords.PickedKeyword", {platform::FormatArg(source)})));
    // The presets the versions were developed with: one keyword each below "with a preset".
    const std::string presets = text("CatalogCreator.Keywords.HasPresetKeyword", {platform::FormatArg(source)});
    auto withPresets = keyword(CaptureOneSpecialKeywords::uuidOfWithPresetFlagKeyword(), presets);
    for (const auto& name : coordinator.presetIds())
      withPresets->addChild(keyword(CaptureOneEntityKey::presetKeywordInSource(name).entityKey(), name));
    root->addChild(withPresets);
    specialCollections = {{creator.LOSSY_CONVERSION_COLLECTION, keywordRowName(lossy)},
                          {creator.APPROX_CONVERSION_COLLECTION, keywordRowName(approximate)},
                          {text("CatalogCreator.Collection.HasPresets"), keywordRowName(presets)}};
    if (options.previewImportType() != PreviewImportType::Never) {
      const std::string isPreview = text("CatalogCreator.Keywords.IsPreviewKeyword");
      const std::string hasPreview = text("CatalogCreator.Keywords.HasPreviewKeyword");
      const std::string missingPreview =
          text("CatalogCreator.Keywords.MissingPreviewKeyword", {platform::FormatArg(source)});
      root->addChild(keyword(CaptureOneSpecialKeywords::uuidOfIsPreviewFlagKeyword(), isPreview));
      root->addChild(keyword(CaptureOneSpecialKeywords::uuidOfHasPreviewFlagKeyword(), hasPreview));
      root->addChild(keyword(CaptureOneSpecialKeywords::uuidOfMissingPreviewFlagKeyword(), missingPreview));
      specialCollections.emplace_back(text("CatalogCreator.Collection.MigratedPreviews"), keywordRowName(isPreview));
      specialCollections.emplace_back(text("CatalogCreator.Collection.HasAPreview"), keywordRowName(hasPreview));
      specialCollections.emplace_back(text("CatalogCreator.Collection.MissingPreviews"),
                                      keywordRowName(missingPreview));
    }
    coordinator.addTask(std::make_shared<CaptureOneKeywordCreationTask>(root), CoordinatorTaskType::preTask);
  }

  // ---- files ----
  std::string folderForCopy(const std::string& root, const MasterCatalogObject& item) {
    const std::string folder = captureOneCopyFolder(root, options.folderLayout(), item, &projectFolders);
    if (madeFolders.insert(folder).second) core(std::make_shared<FileManagerCreateFolderTask>(folder));
    return folder;
  }

  std::string freeName(const std::string& folder, const std::string& name) {
    for (int n = 0;; ++n) {
      const std::string candidate = core::numberedPathComponent(name, static_cast<unsigned long long>(n));
      const std::string key = core::fileSystemNameKey((fs::path(folder) / candidate).string());
      std::error_code error;
      if (takenPaths.count(key) || fs::exists(fs::symlink_status(fs::path(folder) / candidate, error))) continue;
      takenPaths.insert(key);
      return candidate;
    }
  }

  // Whether the catalog can refer to a file of this folder (not one of a Windows drive or share).
  bool locatable(const std::string& folder) {
    auto found = locatableFolders.find(folder);
    if (found == locatableFolders.end()) found = locatableFolders.emplace(folder, canLocateFolder(folder)).first;
    return found->second;
  }

  struct Placement {
    std::string folder;
    std::string fileName;
    bool copied = false;
  };
  // Where the new catalog finds the file: beside the source when referenced, else its copy.
  std::optional<Placement> place(const MasterCatalogObject& item, const std::string& path, bool isReference,
                                 const std::string& displayName, const std::string& copyRoot,
                                 const CatalogObjectProxy& object) {
    bool copied = captureOneCopiesFile(options, isReference);
    bool offline = false;
    const std::string folder = fs::path(path).parent_path().string();
    if (copied) {
      try {
        requireCopyableFile(path);
      } catch (const FilePathError& error) {
        const auto volume = CatalogVolume::fromURL(path, true);
        // A referenced file on a disk that is not there, or in another machine's folder, is placed
        // as it is without copying: referenced where it was, or named as a file not at hand.
        offline = isReference && error.which() == FilePathError::Case::doesNotExist &&
                  (!volume || !volume->isOnline() || !locatable(folder));
        if (!offline) {
          issue(CatalogCreatorIssueSubCategory::missingDataInDestination(error.localizedDescription()), object);
          return std::nullopt;
        }
        copied = false;
      }
    }
    if (!copied) {
      std::error_code error;
      if (!locatable(folder) && !fs::exists(fs::symlink_status(path, error))) {
        // A file recorded on Windows and not mapped onto this machine: the catalog has no folder
        // to refer to it in, so it is named as a file that is not at hand.
        issue(CatalogCreatorIssueSubCategory::missingFile(), CatalogObjectProxy::fileOnDisk(object, path));
        TREMOLINE_KIT_LOG(LogLevel::warning, "Skip master at path " + path + " because it is offline");
        return std::nullopt;
      }
      if (offline) {
        // Copying was asked for: the report names what stays where it was.
        issue(CatalogCreatorIssueSubCategory::valueLost(uncopiedOfflineFileText()), object);
      } else if (isReference && !fs::exists(fs::symlink_status(path, error))) {
        // A reference to a file that is not here is kept, and named: the catalog shows it offline.
        issue(CatalogCreatorIssueSubCategory::valueLost(unfoundReferencedFileText()), object);
      }
      return Placement{folder, fs::path(path).filename().string(), false};
    }
    const std::string name = copiedFileName(displayName, path);
    auto placement = copyInto(copyRoot, item, path, name);
    // The catalog then knows the file by its new name alone.
    if (placement.fileName != name)
      coordinator.noteRenamedCopy(name, (fs::path(placement.folder) / placement.fileName).string());
    return placement;
  }

  // A copy below `root` in the layout's folder, under a name no other copy of the run takes.
  Placement copyInto(const std::string& root, const MasterCatalogObject& item, const std::string& path,
                     const std::string& name) {
    const std::string folder = folderForCopy(root, item);
    const std::string free = freeName(folder, name);
    core(std::make_shared<FileManagerCopyItemTask>(path, (fs::path(folder) / free).string()));
    return Placement{folder, free, true};
  }

  // What a task writes for a copied file counts once the copy is there, also when the run stops first.
  static void countsOn(const Placement& placement, CoordinatorTask& task) {
    if (placement.copied) task.setCountedCopy((fs::path(placement.folder) / placement.fileName).string());
  }

  // The rows are written before the copy is made: a copy that does not arrive takes them back.
  void unarrivedCopy(const Placement& placement, const std::string& masterUuid, bool isVideo,
                     bool countsAsMaster = true, const std::optional<std::string>& previewOfVersionUuid = std::nullopt,
                     bool showsUncountedPairVariant = false) {
    if (!placement.copied) return;
    coordinator.addTask(std::make_shared<CaptureOneUnarrivedCopyRemovalTask>(
                            masterUuid, (fs::path(placement.folder) / placement.fileName).string(), isVideo,
                            countsAsMaster, previewOfVersionUuid, showsUncountedPairVariant),
                        CoordinatorTaskType::postFileTask);
  }

  // The catalog's position goes into the copy itself when asked, after the copy is made.
  void burnGPS(const Placement& placement, const PhotoDefinition& photo, bool isPreview) {
    const auto rule = options.writeExifGPSInMaster;
    const bool wanted = rule == ExifBurnOption::InCopiedMastersAndPreviews ||
                        rule == (isPreview ? ExifBurnOption::OnlyInPreviews : ExifBurnOption::OnlyInCopiedMasters);
    if (!placement.copied || !wanted) return;
    const auto container = MetaUtilities::makeMetaContainer(photo, false, std::nullopt, std::nullopt);
    if (!container || !container->exif || !container->exif->gps.latitude() || !container->exif->gps.longitude()) return;
    core(std::make_shared<ExifBurnGPSTask>(container->exif->gps,
                                           (fs::path(placement.folder) / placement.fileName).string()));
  }

  AdjustmentConversionQuality qualityOf(const VersionDefinition& version) const {
    if (const auto found = ahead.qualities.find(&version); found != ahead.qualities.end()) return found->second;
    return conversionQuality(version);
  }
  AdjustmentConversionQuality conversionQuality(const VersionDefinition& version) const {
    AdjustmentConversionQuality quality = AdjustmentConversionQuality::exact;
    if (const auto stack = version.adjustments()) {
      // From the reader's records where it keeps them: no master object is asked for.
      quality =
          captureOneConversionQuality(coordinator.sourceCatalogType(), *stack,
                                      coordinator.masterFileFormat(version.masterUuid()).value_or(ImageType::Unknown));
      if (!options.shouldTransferDevelopSettings() && stack->hasNonDefaultAdjustments())
        quality = AdjustmentConversionQuality::withLosses;
    }
    return quality;
  }

  // ---- previews ----
  // A version whose edits do not come across as the options say gets its preview as an image of
  // its own in the previews folder; one whose preview cannot be made or copied is marked missing.
  void importPreview(const MasterDefinitionPtr& master, const VersionDefinition& version,
                     AdjustmentConversionQuality quality, const ImportDefinitionPtr& session) {
    if (!shouldImportPreview(options.previewImportType(), quality)) return;
    const auto preview = makePreviewMaster(coordinator, options, version, *master, result);
    if (!preview.isUsable() || !creator.previewFolderURL()) {
      coordinator.addVersionWithMissingPreview(version.uuid());
      return;
    }
    const std::string file = preview.filePath();
    const std::string name = previewCopyName(*preview.master, file, options.previewFileNameSuffix());
    try {
      requireCopyableFile(file);
    } catch (const FilePathError& error) {
      issue(CatalogCreatorIssueSubCategory::missingDataInDestination(error.localizedDescription()),
            CatalogObjectProxy::named(CatalogObjectProxy::Case::preview, name));
      coordinator.addVersionWithMissingPreview(version.uuid());
      return;
    }
    const auto placement = copyInto(*creator.previewFolderURL(), *preview.master, file, name);
    burnGPS(placement, *preview.version, true);
    auto previewRows = std::make_shared<CaptureOneMasterCreationTask>(
        preview.master, preview.version, AdjustmentConversionQuality::exact, session, placement.folder,
        placement.fileName, options.useIPTCStatusForVersionName, true, version.uuid());
    countsOn(placement, *previewRows);
    core(std::move(previewRows));
    unarrivedCopy(placement, preview.master->uuid(), false, true, version.uuid());
  }

  // ---- masters and versions ----
  std::map<std::string, ImportDefinitionPtr> sessionsByUuid() const {
    std::map<std::string, ImportDefinitionPtr> sessions;
    if (const auto list = coordinator.importSessions()) {
      for (const auto& session : *list)
        if (session) sessions[session->uuid()] = session;
    }
    return sessions;
  }

  // The masters in the order they are written: sessions earliest first, then those of no session.
  RunMasterList orderedMasters(const std::map<std::string, ImportDefinitionPtr>& sessions) const {
    auto masters = RunMasterList::of(coordinator);
    if (!masters) return RunMasterList::none(coordinator);
    masters->stableSortBy([&sessions](const MasterFacts& master) {
      std::optional<Date> date = Date::max();
      if (const auto& id = master.importUuid; id && sessions.count(*id)) date = sessions.at(*id)->importDate();
      return date.value_or(Date::max());
    });
    return std::move(*masters);
  }

  // Plans the masters and their versions a part at a time, each part run by `runQueued` before the
  // next is planned, and lets the reader drop what it read of a part once written; false once the
  // run is cancelled.
  bool processMasters(const std::function<bool()>& runQueued) {
    const auto sessions = sessionsByUuid();
    auto ordered = orderedMasters(sessions);
    parts.masterCount = static_cast<double>(ordered.size());
    if (!options.ignoreVideos() && creator.videoFolderURL())
      if (const auto videos = coordinator.videos())
        for (const auto& video : *videos)
          if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()))
            if (const auto still = ofStill->stillMasterUuid()) stillsOfVideos.insert(*still);
    // A pair's second file is written with the version of the other: the reader keeps that one
    // until every master naming it is written.
    for (std::size_t i = 0; i < ordered.size(); ++i)
      if (const auto alternate = alternateOf(ordered, i)) ++namedAsAlternate[*alternate];
    const std::size_t perPart = std::max<std::size_t>(1, options._mastersPerPart);
    auto* reader = capability<LetsWrittenPhotosGo>(coordinator.readerPointer());
    // The photos the part being planned needs held. The next part's are made while this one is
    // written, all but those this one needs too (pairs' files), which stay held and are only read.
    std::vector<std::string> neededNow;
    if (reader) {
      // Every photo is listed and the parts, the run's largest moment, come next: what the reader
      // keeps only for readings of the whole catalog (its connections' large page caches) goes now.
      reader->letWholeReadingsGo();
      neededNow = partUuids(ordered, 0, perPart);
      reader->holdPhotosForWriting(neededNow);
      coordinator.registerHeldVersionsOf(neededNow);
      ahead = partAhead(ordered, 0, std::min(ordered.size(), perPart));
    }
    // By part, a part's versions are registered once its hold has joined: its loss tests run then,
    // while it is planned and written, and end before anything is registered or let go again.
    std::future<void> partTests;
    for (std::size_t first = 0; first < ordered.size(); first += perPart) {
      const std::size_t end = std::min(ordered.size(), first + perPart);
      for (std::size_t i = first; i < end; ++i) {
        if (coordinator.isCancelled()) return false;
        parts.planned = static_cast<double>(i);
        CatalogCreationState progress;
        progress.masterProgress = static_cast<double>(i) / std::max(1.0, parts.masterCount) * 0.35;
        progress.mainProgress = parts.at();
        send(progress);
        processMaster(ordered[i], sessions);
      }
      parts.planned = static_cast<double>(end);
      parts.runFrom = parts.at();
      parts.runTo = parts.mastersShare(static_cast<double>(end));
      std::vector<std::string> neededNext, madeNext;
      std::future<void> holding;
      PartAhead next;
      if (reader && end < ordered.size()) {
        neededNext = partUuids(ordered, end, end + perPart);
        const std::unordered_set<std::string> needed(neededNow.begin(), neededNow.end());
        for (const auto& uuid : neededNext)
          if (!needed.count(uuid)) madeNext.push_back(uuid);
        holding = std::async(std::launch::async, [this, reader, &madeNext, &next, &ordered, end, perPart] {
          reader->holdPhotosForWriting(madeNext);
          next = partAhead(ordered, end, std::min(ordered.size(), end + perPart));
        });
      }
      const bool ran = runQueued();
      // The next part's photos are made before anything of this part is let go.
      if (holding.valid()) holding.get();
      if (partTests.valid()) partTests.get();
      if (!ran) return false;
      coordinator.registerHeldVersionsOf(madeNext);
      parts.written = static_cast<double>(end);
      letPartGo(ordered, first, end);
      // A written master is not asked for again here: it goes once the reader lets it go too.
      for (std::size_t i = first; i < end; ++i) ordered.letGo(i);
      ahead = std::move(next);
      neededNow = std::move(neededNext);
      if (coordinator.registersPhotosByPart() && end < ordered.size()) {
        auto uuids = ordered.uuidsOf(end, perPart);
        partTests = std::async(std::launch::async,
                               [this, uuids = std::move(uuids)] { coordinator.testDestinationLosses(uuids); });
      }
    }
    // The parts' pages go to disk while the steps after them run, mostly on this thread alone;
    // started after each part, the write-back took the processors the parts were short of.
    creator.startWritingBack();
    return true;
  }

  // The versions of ordered[first, end) and their qualities, read while no master of them is
  // planned; a master whose versions cannot be read is left to its planning, which says why. The
  // versions are tested for the list of losses too, while the reader holds what they read.
  PartAhead partAhead(const RunMasterList& ordered, std::size_t first, std::size_t end) const {
    PartAhead found;
    std::vector<std::string> masters;
    for (std::size_t i = first; i < end; ++i) {
      const auto master = ordered[i];
      masters.push_back(master->uuid());
      try {
        auto versions = coordinator.versions(*master).value_or(std::vector<VersionDefinitionPtr>{});
        for (const auto& version : versions)
          if (version) found.qualities.emplace(version.get(), conversionQuality(*version));
        found.versions.emplace(master.get(), std::move(versions));
      } catch (const std::exception&) {
      }
    }
    coordinator.testDestinationLosses(masters);
    return found;
  }

  // From the reader's records where it keeps them, as for a part not planned yet.
  std::optional<std::string> alternateOf(const RunMasterList& ordered, std::size_t at) const {
    const auto uuid = ordered.uuidsOf(at, 1);
    return uuid.empty() ? std::nullopt : coordinator.alternateMasterUuid(uuid.front());
  }

  // The photos a part needs the reader to hold: its masters and the pairs' files they name.
  std::vector<std::string> partUuids(const RunMasterList& ordered, std::size_t first, std::size_t end) const {
    std::vector<std::string> uuids;
    std::unordered_set<std::string> listed;
    const auto add = [&](const std::string& uuid) {
      if (listed.insert(uuid).second) uuids.push_back(uuid);
    };
    for (const auto& uuid : ordered.uuidsOf(first, end - std::min(first, end))) {
      add(uuid);
      if (const auto alternate = coordinator.alternateMasterUuid(uuid)) add(*alternate);
    }
    return uuids;
  }

  // The part's masters are written: the reader and the coordinator let go of them and forget their
  // versions, but of a pair's file only once no master that names it is left to write. The later
  // phases find a written version's image by its variant, and the report names it as recorded.
  void letPartGo(const RunMasterList& ordered, std::size_t first, std::size_t end) {
    if (!capability<LetsWrittenPhotosGo>(coordinator.readerPointer())) return;
    std::vector<std::string> written;
    for (std::size_t i = first; i < end; ++i) {
      const auto master = ordered[i];
      const auto& uuid = master->uuid();
      if (const auto alternate = alternateOf(ordered, i)) {
        if (const auto named = namedAsAlternate.find(*alternate);
            named != namedAsAlternate.end() && --named->second == 0) {
          namedAsAlternate.erase(named);
          if (awaitingPair.erase(*alternate)) written.push_back(*alternate);
        }
      }
      if (namedAsAlternate.count(uuid)) {
        awaitingPair.insert(uuid);
      } else {
        written.push_back(uuid);
      }
    }
    coordinator.releaseWrittenPhotos(written);
    coordinator.forgetWrittenMasters(written);
  }

  // One master: its file's placement, its image with its first version, and its other versions.
  void processMaster(const MasterDefinitionPtr& master, const std::map<std::string, ImportDefinitionPtr>& sessions) {
    const auto displayName = master->displayName();
    const auto masterPath = master->masterPath();
    const auto object = CatalogObjectProxy::named(CatalogObjectProxy::Case::master,
                                                  lossItemName(*master, master->uuid(), &coordinator));
    if (!displayName || !masterPath) {
      // A copy is named after the display name: without one there is nothing to copy to.
      if (masterPath && (!master->fileIsReference() || options.copyReferencedMasterFiles()))
        TREMOLINE_KIT_LOG(LogLevel::error, "Failed to create the C1 master in the new location (copy)");
      leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(), object);
      return;
    }
    const auto placement =
        place(*master, *masterPath, master->fileIsReference(), *displayName, *creator.masterFolderURL(), object);
    // Left out, its photos lose nothing in the report.
    if (!placement) {
      coordinator.noteDroppedMaster(master->uuid());
      return;
    }
    if (stillsOfVideos.count(master->uuid()))
      stillPlacements[master->uuid()] = {(fs::path(placement->folder) / placement->fileName).string(),
                                         placement->copied};
    ImportDefinitionPtr session;
    if (const auto id = master->importUuid(); id && sessions.count(*id)) session = sessions.at(*id);
    std::vector<VersionDefinitionPtr> versions;
    if (const auto found = ahead.versions.find(master.get()); found != ahead.versions.end()) {
      versions = std::move(found->second);
    } else {
      versions = coordinator.versions(*master).value_or(std::vector<VersionDefinitionPtr>{});
    }
    versions.erase(std::remove(versions.begin(), versions.end(), nullptr), versions.end());
    // The master's own version is written with it; the others follow as their own variants.
    std::stable_partition(versions.begin(), versions.end(), [](const auto& v) { return v->isMasterVersion(); });
    // A lost offset is the capability table's loss, reported by the photo's name with the others.
    for (const auto& version : versions) processPreset(*version);
    burnGPS(*placement, versions.empty() ? static_cast<const PhotoDefinition&>(*master) : *versions.front(), false);
    VersionDefinitionPtr first = versions.empty() ? nullptr : versions.front();
    // The master's container is built once for its image and the variants of all its versions.
    const auto masterContainer = std::make_shared<CaptureOneSharedMetaContainer>(master);
    const auto preparationFor = [&](const VersionDefinitionPtr& version, std::optional<std::string> fileName) {
      auto preparation = std::make_shared<CaptureOneTaskPreparation>(CaptureOneTaskPreparation::Photos{
          master, masterContainer, std::move(fileName), version, options.shouldTransferDevelopSettings(),
          options.useIPTCStatusForVersionName});
      coordinator.addTask(preparation, CoordinatorTaskType::preTask);
      return preparation;
    };
    const auto firstQuality = first ? qualityOf(*first) : AdjustmentConversionQuality::exact;
    // A version's preview image is written before the version: its task tells whether it is in the
    // catalog when the version's keywords are written.
    if (first) importPreview(master, *first, firstQuality, session);
    auto task =
        std::make_shared<CaptureOneMasterCreationTask>(master, first, firstQuality, session, placement->folder,
                                                       placement->fileName, options.useIPTCStatusForVersionName, false);
    const bool companion = isPairCompanion(*master, coordinator);
    bool showsPairVersion = false;
    if (companion) {
      // The pair is one photo: its second file shows the photo's version, stacked with its raw file.
      VersionDefinitionPtr pairVersion;
      const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get());
      const auto alternate = paired ? coordinator.master(paired->alternateMasterUuid().value_or("")) : nullptr;
      if (alternate) {
        for (const auto& version : coordinator.versions(*alternate).value_or(std::vector<VersionDefinitionPtr>{}))
          if (version && (!pairVersion || version->isMasterVersion())) pairVersion = version;
        pairsToStack.emplace_back(alternate->uuid(), master->uuid());
      }
      task->setPairCompanion(versions.empty() ? pairVersion : nullptr);
      showsPairVersion = versions.empty() && pairVersion;
    }
    task->setPreparation(preparationFor(first, placement->fileName));
    countsOn(*placement, *task);
    core(std::move(task));
    unarrivedCopy(*placement, master->uuid(), false, !companion, std::nullopt, showsPairVersion);
    for (std::size_t i = 1; i < versions.size(); ++i) {
      const auto quality = qualityOf(*versions[i]);
      importPreview(master, *versions[i], quality, session);
      auto versionTask = std::make_shared<CaptureOneVersionCreationTask>(master, versions[i], quality, session,
                                                                         options.useIPTCStatusForVersionName);
      versionTask->setPreparation(preparationFor(versions[i], std::nullopt));
      countsOn(*placement, *versionTask);
      core(std::move(versionTask));
    }
  }

  bool processVideos() {
    if (options.ignoreVideos()) leaveVideosOut(coordinator, result);
    if (options.ignoreVideos() || !creator.videoFolderURL()) return true;
    const auto videos = coordinator.videos();
    if (!videos) return true;
    const auto sessions = sessionsByUuid();
    for (const auto& video : *videos) {
      if (coordinator.isCancelled()) return false;
      if (!video) continue;
      // Named as its loss lines name it: a library's own file name for it means nothing to the user.
      const auto object = CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                    lossItemName(*video, video->uuid(), &coordinator));
      const auto path = video->masterPath();
      const auto displayName = video->displayName();
      // A video left out is not converted: the report lists no loss of it.
      if (!path || !displayName) {
        leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(), object);
        continue;
      }
      // A Live Photo's motion arrives with its still: a copied still gets its motion beside it,
      // under its name; a referenced one keeps the motion where the source has it, beside it.
      const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
      const auto stillUuid = ofStill ? ofStill->stillMasterUuid() : std::nullopt;
      const auto still = stillUuid ? stillPlacements.find(*stillUuid) : stillPlacements.end();
      std::optional<Placement> placement;
      if (still != stillPlacements.end() && still->second.second) {
        try {
          requireCopyableFile(*path);
          const fs::path stillFile(still->second.first);
          const std::string folder = stillFile.parent_path().string();
          const std::string name = freeName(folder, stillFile.stem().string() + fs::path(*path).extension().string());
          core(std::make_shared<FileManagerCopyItemTask>(*path, (fs::path(folder) / name).string()));
          placement = Placement{folder, name, true};
        } catch (const FilePathError& error) {
          leaveOut(coordinator, result, video->uuid(),
                   CatalogCreatorIssueSubCategory::missingDataInDestination(error.localizedDescription()), object);
          continue;
        }
      } else {
        placement = place(*video, *path, video->fileIsReference(), *displayName, *creator.videoFolderURL(), object);
      }
      if (!placement) {
        coordinator.noteDroppedMaster(video->uuid());
        continue;
      }
      ImportDefinitionPtr session;
      if (const auto id = video->importUuid(); id && sessions.count(*id)) session = sessions.at(*id);
      auto versions = coordinator.videoVersions(*video).value_or(std::vector<VideoVersionDefinitionPtr>{});
      versions.erase(std::remove(versions.begin(), versions.end(), nullptr), versions.end());
      std::stable_partition(versions.begin(), versions.end(), [](const auto& v) { return v->isMasterVersion(); });
      auto task = std::make_shared<CaptureOneVideoCreationTask>(video, versions, session, placement->folder,
                                                                placement->fileName);
      if (still != stillPlacements.end())
        task->setMotionOfStill();
      else if (stillUuid)
        countMotionOnItsOwn(coordinator, result, *video, object);
      countsOn(*placement, *task);
      core(std::move(task));
      // A motion counts with its still: one that does not arrive takes back no video.
      unarrivedCopy(*placement, video->uuid(), true, still == stillPlacements.end());
    }
    return true;
  }

  // ---- stacks ----
  void processStacks() {
    auto* stacks = capability<HasStacks>(coordinator.readerPointer());
    auto* versions = capability<HasVersions>(coordinator.readerPointer());
    const auto list = stacks && versions ? coordinator.stacks() : std::vector<StackDefinitionPtr>{};
    // A member's version may be let go once written: its master is known for the stacks.
    const auto masterUuidOf = [&](const std::string& uuid) -> std::optional<std::string> {
      if (auto master = coordinator.stackVersionMaster(uuid)) return master;
      if (const auto version = versions->version(uuid)) return version->masterUuid();
      // A video stacked with photos is an image of the stack too.
      if (const auto video = coordinator.videoVersion(uuid)) return video->masterUuid();
      return std::nullopt;
    };
    std::set<std::string> stacked;
    if (options._targetLibraryVersion != CaptureOneLibraryVersion::v20) {
      for (const auto& stack : list)
        if (stack)
          for (const auto& uuid : stack->versionUuids())
            if (auto master = masterUuidOf(uuid)) stacked.insert(std::move(*master));
      for (const auto& [raw, second] : pairsToStack)
        if (!stacked.count(raw) && !stacked.count(second))
          core(std::make_shared<CaptureOneStackCreationTask>("PAIR-" + raw, std::vector<std::string>{raw, second},
                                                             false));
    }
    if (list.empty()) return;
    // The oldest generation keeps every member of a collection as a stack of its own.
    if (options._targetLibraryVersion == CaptureOneLibraryVersion::v20) {
      result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                      CatalogCreatorIssueSubCategory::missingFeatureInDestination(text("CatalogObjectType.Stack")),
                      CatalogObjectProxy::named(CatalogObjectProxy::Case::library, coordinator.sourceCatalogName()));
      return;
    }
    // An image is in one stack only: a pair's other file follows the one the source stacks, just
    // after it, where it is in no stack of its own.
    std::map<std::string, std::string> partnerOf;
    for (const auto& [raw, second] : pairsToStack) {
      partnerOf.emplace(raw, second);
      partnerOf.emplace(second, raw);
    }
    for (const auto& stack : list) {
      if (!stack) continue;
      std::vector<std::string> masters;
      for (const auto& uuid : stack->versionUuids()) {
        auto master = masterUuidOf(uuid);
        if (!master) continue;
        const auto partner = partnerOf.find(*master);
        masters.push_back(std::move(*master));
        if (partner != partnerOf.end() && !stacked.count(partner->second)) masters.push_back(partner->second);
      }
      if (masters.size() > 1)
        core(std::make_shared<CaptureOneStackCreationTask>(stack->uuid(), masters, stack->isExpanded()));
    }
  }

  // ---- albums, projects, folders ----
  bool processStructure() {
    send(messageState(text("CaptureOne.ConvertingAllCollections")));
    const auto albumIds = coordinator.albumIds().value_or(std::set<std::string>{});
    const auto projectIds = coordinator.projectIds().value_or(std::set<std::string>{});
    const auto folderIds = coordinator.organizationFolderIds();
    using Role = CaptureOneCollectionCreationTask::Role;
    std::vector<std::shared_ptr<const Organizable>> items;
    std::vector<Role> roles;
    const auto add = [&](std::shared_ptr<const Organizable> item, Role role) {
      items.push_back(std::move(item));
      roles.push_back(role);
    };
    for (const auto& id : projectIds)
      if (auto project = coordinator.project(id)) {
        TREMOLINE_KIT_LOG(LogLevel::info, "Processing project :(" + project->description() + ") ");
        add(project, Role::project);
      }
    for (const auto& id : albumIds)
      if (auto album = coordinator.readerAlbum(id)) {
        TREMOLINE_KIT_LOG(LogLevel::info, "Processing album :(" + album->description() +
                                              ") content :  " + std::to_string(album->versionsUuids().size()));
        add(album, Role::album);
      }
    // A folder tree's folder is also the album of its photos, under the same identifier: one
    // collection. One that holds folders or albums too is a folder of its own, with the album of its
    // photos beside it: a Capture One album holds no collections.
    std::set<std::string> parents;
    for (const auto& item : items)
      if (item && item->parentUuid()) parents.insert(*item->parentUuid());
    for (const auto& id : folderIds) {
      const auto folder = coordinator.organizationFolder(id);
      if (folder && folder->parentUuid()) parents.insert(*folder->parentUuid());
    }
    std::set<std::string> albumsBesideTheirFolder;
    for (const auto& id : folderIds) {
      auto folder = coordinator.organizationFolder(id);
      if (!folder) continue;
      TREMOLINE_KIT_LOG(LogLevel::info, "Processing organization Folder :(" + folder->description() + ")");
      if (!albumIds.count(id)) {
        add(folder, Role::folder);
      } else if (parents.count(id)) {
        add(folder, Role::folder);
        albumsBesideTheirFolder.insert(id);
      }
    }
    if (auto* smart = capability<HasSmartAlbums>(coordinator.readerPointer())) {
      for (const auto& album : smart->smartAlbums()) {
        if (!album) continue;
        // Another application's rule would make a smart album Capture One cannot read; the
        // capability table's loss names each one left out.
        if (!isCaptureOneSmartAlbumRule(album->queryString())) continue;
        add(album, Role::deduced);
      }
    }
    // Made in the source's order of siblings, which gives each its index among them.
    {
      const auto order = sourceSiblingOrder(items);
      std::vector<std::shared_ptr<const Organizable>> sorted;
      std::vector<Role> sortedRoles;
      for (const auto at : order) {
        sorted.push_back(items[at]);
        sortedRoles.push_back(roles[at]);
      }
      items = std::move(sorted);
      roles = std::move(sortedRoles);
    }
    std::set<std::string> written;
    for (const auto& item : items) written.insert(item->uuid());

    const double total = std::max<double>(1.0, static_cast<double>(items.size() + 5));
    std::int64_t offset = 0;
    // Aperture and Photos keep their top-level projects and their top-level albums in two trees of
    // their own: the new catalog gets a folder for each tree that has any.
    const auto source = static_cast<CatalogTypeID>(coordinator.sourceCatalogType().rawValue());
    const bool ownTrees = source == CatalogTypeID::Aperture || source == CatalogTypeID::MigratedAperture ||
                          source == CatalogTypeID::NewApplePhotos;
    std::vector<bool> topLevel;
    std::optional<std::string> allProjects, allAlbums;
    if (ownTrees) {
      bool projectsTree = false, albumsTree = false;
      for (const auto& item : items) {
        std::optional<bool> top;
        if (dynamic_cast<const ProjectDefinition*>(item.get())) {
          top = coordinator.isRootProject(item->uuid());
        } else if (dynamic_cast<const AlbumDefinition*>(item.get())) {
          top = coordinator.isRootAlbum(item->uuid());
        } else if (dynamic_cast<const OrganizationFolder*>(item.get())) {
          top = coordinator.isRootFolder(item->uuid());
        }
        topLevel.push_back(top.value_or(false));
        const std::string key =
            topLevel.back() ? rootUuid(item->typeOfRoot()) : item->parentUuid().value_or(rootUuid(item->typeOfRoot()));
        projectsTree = projectsTree || key == rootUuid(OrganizableRootType::projects);
        albumsTree = albumsTree || key == rootUuid(OrganizableRootType::albums);
      }
      const auto folder = [&](std::optional<std::string>& uuid, std::string_view name) {
        uuid = platform::randomUUIDText();
        core(std::make_shared<CaptureOneCollectionCreationTask>(std::make_shared<WriterFolder>(*uuid, text(name)),
                                                                false, false, offset++, std::nullopt));
      };
      if (projectsTree) folder(allProjects, "CaptureOne.Folder.AllProjects");
      if (albumsTree) folder(allAlbums, "CaptureOne.Folder.AllAlbums");
    }
    // A damaged catalog's collections may name each other as parents: the first of each ring goes
    // to the top, so that every collection hangs below the catalog's.
    std::map<std::string, std::string> parentOf;
    for (const auto& item : items)
      if (const auto parent = item->parentUuid(); parent && written.count(*parent)) parentOf[item->uuid()] = *parent;
    std::set<std::string> ringCut;
    for (const auto& item : items) {
      std::set<std::string> seen{item->uuid()};
      for (auto up = parentOf.find(item->uuid()); up != parentOf.end(); up = parentOf.find(up->second)) {
        if (up->second == item->uuid()) {
          ringCut.insert(item->uuid());
          parentOf.erase(item->uuid());
          break;
        }
        if (!seen.insert(up->second).second) break;
      }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      if (coordinator.isCancelled()) return false;
      CatalogCreationState progress;
      progress.albumProgress = 0.4 + (static_cast<double>(offset) / total) * 0.04999999999999999;
      send(progress);
      std::optional<std::string> parent;
      if (ownTrees && topLevel[i]) {
        parent = item->typeOfRoot() == OrganizableRootType::projects ? allProjects : allAlbums;
      } else {
        // A parent that is not written is no parent: the collection goes to the top.
        parent = item->parentUuid();
        if (parent && !written.count(*parent)) parent.reset();
        if (ringCut.count(item->uuid()))
          parent = !ownTrees                                             ? std::nullopt
                   : item->typeOfRoot() == OrganizableRootType::projects ? allProjects
                                                                         : allAlbums;
      }
      const Role role = roles[i];
      const bool isAlbum =
          role == Role::album || (role == Role::deduced && dynamic_cast<const AlbumDefinition*>(item.get()) != nullptr);
      const bool isProject = role == Role::project ||
                             (role == Role::deduced && dynamic_cast<const ProjectDefinition*>(item.get()) != nullptr);
      auto task = std::make_shared<CaptureOneCollectionCreationTask>(item, isAlbum, isProject, offset++, parent);
      if (role == Role::album && albumsBesideTheirFolder.count(item->uuid())) {
        task->setRole(role, item->uuid() + "||Album");
      } else {
        task->setRole(role);
      }
      core(std::move(task));
    }
    auto set = std::make_shared<WriterFolder>(creator.uuidOfTremolineCollectionSet,
                                              text("CaptureOne.CollectionSet.Tremoline"));
    core(std::make_shared<CaptureOneCollectionCreationTask>(set, false, false, offset++, std::nullopt));
    std::int64_t order = 0;
    for (const auto& special : specialCollections) {
      // Named, not bound: the log's lambda captures the name, which clang before 16 refuses for a binding.
      const auto& name = special.first;
      const auto& criterion = special.second;
      TREMOLINE_KIT_LOG(LogLevel::info, "Processing special collection :(" + name + ")");
      const auto smart = CaptureOneSmartAlbumDefinition::withKeyword(name, platform::randomUUIDText(), criterion,
                                                                     creator.uuidOfTremolineCollectionSet, order++);
      core(std::make_shared<CaptureOneCollectionCreationTask>(smart, false, false, offset++,
                                                              creator.uuidOfTremolineCollectionSet));
    }
    send(completionState(CatalogCreationStateCompletion::albums));
    return true;
  }
};

// Capture One takes an edited white only as a white point: one the models cannot give leaves the
// photo's white as it was shot.
std::vector<std::string> captureOneShortfallTexts(const std::set<std::string>& members) {
  auto lines = modelShortfallTexts(members);
  const std::string carried = "white balance: carried as recorded, ";
  for (auto& line : lines)
    if (line.rfind(carried, 0) == 0) line = "white balance: left as shot, " + line.substr(carried.size());
  return lines;
}

// What went without its conversion model, each version's lines apart: the members missed in the
// whole run, and one issue per version and line in `perVersion`. It reads only the context's record
// and the coordinator's versions, so it can run while the catalog is closed.
struct ModelShortfallLines {
  std::set<std::string> all;
  std::map<std::string, std::set<std::string>> byPreset;
  CatalogCreatorResult perVersion{0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off};
};

void collectModelShortfalls(ModelShortfallLines& lines, const CaptureOneTaskContext& context,
                            const ConversionCoordinator& coordinator) {
  lines.byPreset = context.modelShortfallsByPreset();
  auto& all = lines.all;
  for (const auto& [preset, members] : lines.byPreset) all.insert(members.begin(), members.end());
  // Most versions miss the same few members: their lines are made once for each set.
  std::map<std::set<std::string>, std::vector<std::string>> linesOf;
  const auto texts = [&linesOf](const std::set<std::string>& members) {
    auto found = linesOf.find(members);
    if (found == linesOf.end()) found = linesOf.emplace(members, captureOneShortfallTexts(members)).first;
    return found->second;
  };
  // One version at a time, in the order of their uuids: no copy of every version's members is
  // held beside the record.
  context.forEachModelShortfall(
      [&](const std::string& uuid, const std::set<std::string>& members, std::optional<std::string_view> name) {
        all.insert(members.begin(), members.end());
        addVersionModelShortfallIssue(lines.perVersion, uuid, members, coordinator, texts,
                                      [name](const std::string&) -> std::optional<std::string> {
                                        if (!name) return std::nullopt;
                                        return std::string(*name);
                                      });
      });
}

// One line per setting and pair for the run, then the versions' lines, then the presets'.
void addModelShortfallIssues(CatalogCreatorResult& result, ModelShortfallLines&& lines,
                             const CaptureOneTaskContext& context, bool modelsAsked, const std::string& name) {
  result.addModelShortfalls(captureOneShortfallTexts(lines.all), name);
  result.addIssuesOf(std::move(lines.perVersion));
  for (const auto& [preset, members] : lines.byPreset) {
    const auto item = CatalogObjectProxy::named(CatalogObjectProxy::Case::preset, preset);
    for (const auto& line : captureOneShortfallTexts(members))
      result.addIssue(CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueSubCategory::info(line), item);
  }
  // A source the trained families cover but whose kind gets the identity models (Luminar Neo, a
  // migrated Aperture library) carries its values as recorded: said for the pair.
  if (modelsAsked && context.shouldTransferDevelopSettings && !context.modelUsage()) {
    if (const auto code = modelFamilyCode(context.sourceCatalogType))
      result.addModelShortfalls(modelShortfallTexts(*code, "CO"), name);
  }
}
}  // namespace

bool captureOneCopiesFile(const CatalogCreatorOptions& options, bool isReference) {
  return !isReference || options.copyReferencedMasterFiles();
}

std::string captureOneCopyFolder(const std::string& root, FolderLayoutType layout, const MasterCatalogObject& item,
                                 DistinctFolderNames* projects) {
  std::string folder = root;
  for (const auto& component :
       folderComponents(layout, item.projectName(), item.captureDate(), projects, item.projectKey()))
    folder = (fs::path(folder) / sanitizedPathComponent(component)).string();
  return folder;
}

void CaptureOneCatalogCreator::doExport(ConversionCoordinator& coordinator,
                                        CatalogCreatorCompletionHandler completionHandler,
                                        platform::Observer<CatalogCreationState> observable) {
  bool completed = false;
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  // A catalog left unfinished keeps its working name; the result names it.
  const auto unfinished = [&](CatalogCreatorResult& result, bool cancelled) {
    const auto working = catalogURL();
    std::error_code error;
    if (working && working != _finalCatalogURL && fs::exists(*working, error))
      addUnfinishedCatalogIssue(result, *working, cancelled);
  };
  const auto fail = [&](const CatalogCreatorError& error, CatalogCreatorResult& result) {
    if (observable.onError) observable.onError(std::make_exception_ptr(error));
    unfinished(result, false);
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
    return fail(CatalogCreatorError::invalidParameter(text("CatalogCreator.Error.InvalidEntityGenerator")),
                emptyResult);
  {
    auto state = messageState(text("CaptureOne.StartingExport"));
    state.mainProgress = 0.0;
    send(state);
  }
  const CatalogType source = reader.getCatalogType();
  CatalogCreatorMLUsageState mlState = CatalogCreatorMLUsageState::Off;
  if (_options.adjustDevelopSettingsUsingML()) {
    mlState = source.rawValue() == CatalogType::captureOne().rawValue() ? CatalogCreatorMLUsageState::disabledByCreator
                                                                        : CatalogCreatorMLUsageState::On;
  }
  const auto& configuration = reader.configuration();
  CatalogCreatorResult result(info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
                              info->videoCount->masterVideoCount(), info->videoCount->versionCount, info->albumCount,
                              info->faceCount, mlState);
  const auto cancelNow = [&] {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    unfinished(result, true);
    complete(result);
  };
  if (coordinator.isCancelled()) return cancelNow();
  if (!_masterFolderURL || !_pathURL || !_databaseURL || !CatalogVolume::fromURL(*_pathURL, false))
    return fail(CatalogCreatorError::inconsistentState(), result);
  KespCatalogKitModule::signpostEvent("Running CaptureOne Export");
  // Copies stay inside the destination and its own media folders, whatever names the source gives.
  coordinator.setDestinationRoot(_options.outputFolderPath());
  for (const auto& own : {_masterFolderURL, _videoFolderURL, _previewFolderURL}) {
    if (own) coordinator.addDestinationRoot(*own);
  }

  if (_options.presetConversionType() != PresetsConversionType::Never)
    coordinator.addDestinationRoot(_options.resolvedStylesFolder());

  ExportRun run{*this, coordinator, _options, *_entityGenerator, observable, result, {}, {}, {}};
  try {
    run.loadPresets();
    {
      StepInterval interval("Create Keywords");
      run.createKeywords();
    }
  } catch (const std::exception& e) {
    return fail(CatalogCreatorError::cannotRunCreationSequence(e.what()), result);
  }
  send(messageState(text("CaptureOne.PreparingMastersAndVersions")));
  send(messageState(text("CaptureOne.ConvertingMastersAndVersions")));

  // The keyword tree runs first; the masters and versions are then planned and written a part at a
  // time, so that the reader can let go of what a part's rows needed; the steps after them read
  // what every part wrote and are planned once the last part ran. A cancelled run stops planning;
  // the runner reports it.
  const std::string documentUUID = _options.outputUUID().value_or(platform::randomUUIDText());
  const auto feed = [&run, &send, documentUUID, this](const std::function<bool()>& runQueued) {
    {
      StepInterval interval("Processing Masters and Versions");
      if (!run.processMasters(runQueued)) return;
    }
    send(completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
    {
      StepInterval interval("Processing Videos");
      if (!_options.ignoreVideos() && _videoFolderURL) send(messageState(text("CaptureOne.PreparingVideos")));
      if (!run.processVideos()) return;
      run.processStacks();
      if (!_options.ignoreVideos() && _videoFolderURL) send(messageState(text("CaptureOne.ConvertingVideos")));
    }
    send(completionState(CatalogCreationStateCompletion::videos));
    {
      StepInterval interval("Processing Faces");
      send(completionState(CatalogCreationStateCompletion::faces));
    }
    {
      StepInterval interval("Processing Projects, Albums and Organization folders");
      if (!run.processStructure()) return;
    }
    run.coordinator.addTask(std::make_shared<CaptureOneDocumentTask>(documentUUID), CoordinatorTaskType::coreTask);
    run.coordinator.addTask(std::make_shared<CaptureOneEntityMaximaTask>(), CoordinatorTaskType::coreTask);
    // The rest runs up to the database step.
    run.parts.runFrom = run.parts.at();
    run.parts.runTo = std::max(run.parts.runFrom, databaseOperationsStep().overallProgress(0.0));
  };
  coordinator.setCoreTaskFeed(feed, [&run](double partDone) { return run.parts.ofRun(partDone); });

  CaptureOneTaskContext context(
      source, _options._targetLibraryVersion, _entityGenerator, fs::path(*_databaseURL).parent_path().string(),
      _options.shouldTransferDevelopSettings(), mlState == CatalogCreatorMLUsageState::On, _options);
  context.writtenKinds = _templateKinds;
  // An image stands for a master and a variant for a version: their keys go by the registry's ranks.
  context.imageKeys.rankBy(coordinator.photoRegistry(), CaptureOneRowKeys::Ranks::masters);
  context.variantKeys.rankBy(coordinator.photoRegistry(), CaptureOneRowKeys::Ranks::versions);
  const auto endState = [&] {
    auto state = messageState(text("CaptureOne.ExportCompleted"));
    state.mainProgress = 1.0;
    send(state);
  };
  ModelShortfallLines shortfalls;
  std::future<void> namingShortfalls;
  // Naming every version that went without a model takes about as long as closing the catalog:
  // both are done at once. Every task has run when the close begins, and what the report is made
  // with next may take the rows' keys' place. A run that stops before its report waits for it,
  // before anyone is told, and drops what it made.
  const auto startNaming = [&shortfalls, &namingShortfalls, &context, &coordinator] {
    if (namingShortfalls.valid()) return;
    context.letWrittenRowsGo();
    if (coordinator.isCancelled()) return;
    try {
      namingShortfalls = std::async(std::launch::async, [&shortfalls, &context, &coordinator] {
        collectModelShortfalls(shortfalls, context, coordinator);
        context.letModelShortfallsGo();
      });
    } catch (const std::system_error&) {
      // No thread to be had: the lines are made after the close.
    }
  };
  const auto stopNaming = [&namingShortfalls] {
    if (namingShortfalls.valid()) namingShortfalls.wait();
  };
  // The runner closes the catalog as its last step; what it is given must not outlive this call.
  struct ClosingWork {
    CaptureOneCatalogCreator& creator;
    ~ClosingWork() { creator.beforeClosing({}); }
  } closingWork{*this};
  beforeClosing(startNaming);
  try {
    coordinator.runAllTasks(*this, context, send, result);
  } catch (const CatalogCreatorError& e) {
    stopNaming();
    // The runner's errors say what failed already.
    endState();
    return fail(e, result);
  } catch (const std::exception& e) {
    stopNaming();
    endState();
    return fail(CatalogCreatorError::cannotRunCreationSequence(e.what()), result);
  }
  beforeClosing({});
  startNaming();
  try {
    closeDatabases();
  } catch (const std::exception& e) {
    stopNaming();
    endState();
    return fail(CatalogCreatorError::cannotRunCreationSequence(e.what()), result);
  }
  if (coordinator.isCancelled()) {
    stopNaming();
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    unfinished(result, true);
    complete(result);
    endState();
    if (observable.onError) observable.onError(std::make_exception_ptr(CatalogCreatorError::cancelled()));
    return;
  }
  try {
    publishCatalog();
  } catch (const CatalogCreatorError& e) {
    stopNaming();
    endState();
    return fail(e, result);
  }
  removeEmptyFolders({_masterFolderURL, _videoFolderURL, _previewFolderURL});
  const std::string name = coordinator.sourceCatalogName();
  if (const auto since = coordinator.startPrepareDateIfAny()) result.addTimings(*since, name);
  if (namingShortfalls.valid()) {
    namingShortfalls.get();
  } else {
    collectModelShortfalls(shortfalls, context, coordinator);
    context.letModelShortfallsGo();
  }
  addModelShortfallIssues(result, std::move(shortfalls), context, mlState == CatalogCreatorMLUsageState::On, name);
  result.addMismatchCountIssues(name, std::vector<CatalogObjectType>{CatalogObjectType::face});
  result.addUncarriedContentIssues(coordinator.readerPointer().get(), name);
  const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name);
  // Capture One keeps no faces: a loss only for a catalog that has some.
  if (result.facesCount().expected > 0) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingFeatureInDestination(text("CatalogObjectType.Face")),
                    library);
  }
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::message(text("CaptureOneCreator.Message.Flags")), library);
  addPreviewCountMessage(result, coordinator.readerHasPreviews(), name);
  endState();
  if (observable.onCompleted) observable.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

}  // namespace tremoline::kit
