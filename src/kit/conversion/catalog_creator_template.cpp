/*
 * Prepares an output catalog on disk and then drives one export into it. The options decide the
 * paths: prepare() copies a template database into a new catalog folder, makes the media folders
 * and records the resulting paths, and doExport() refuses to run without them. An export also
 * needs an entity generator, which hands tasks their row ids under a lock. During doExport() the
 * reader is asked for its content, the tasks queued by addTasks() run on the coordinator, and
 * progress goes to an observer while the final result goes to a completion handler. The write
 * queue has its own life: it is opened on demand once the database path is known and dropped by
 * closeDatabases().
 */
#include "kit/conversion/catalog_creator_template.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "core/db/database_queue.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/model/version_preview.h"
#include "kit/reader/engine_support.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/resources/resources.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using engine_detail::fillFormat;
using engine_detail::localized;
using engine_detail::logger;

// The extension is used without a leading dot: the catalog file name is built as name + "." +
// extension, and the template lookup passes it as a separate argument. The string is a function
// static, so the returned reference stays valid while the program runs.
const std::string& CATALOG_FILE_EXTENSION() {
  static const std::string extension = "<<<Replace>>>";
  return extension;
}

// Returns references to function statics, so callers may keep them without owning anything.
const CreatorProgressStep& progressStep(YOURCreatorProgressSteps step) {
  // The ranges adjoin and together cover 0 to 1: masters and versions take 0.35, albums 0.05,
  // database work 0.10 and file work 0.50. Moving one bound means moving its neighbour too, or
  // overall progress would jump or run backwards between phases.
  static const RangeProgressStep mastersAndVersions(0.0, 0.35);
  static const RangeProgressStep albums(0.35, 0.40);
  static const RangeProgressStep databaseOperations(0.40, 0.50);
  static const RangeProgressStep fileOperations(0.50, 1.0);
  switch (step) {
    case YOURCreatorProgressSteps::mastersAndVersions:
      return mastersAndVersions;
    case YOURCreatorProgressSteps::albums:
      return albums;
    case YOURCreatorProgressSteps::databaseOperations:
      return databaseOperations;
    case YOURCreatorProgressSteps::fileOperations:
      return fileOperations;
  }
  // Reached only for a value outside the named cases, for instance one made by a cast; it falls
  // back to the last range.
  return fileOperations;
}

// ---- entity generator ----

namespace {
// Builds a 36-character upper-case UUID string from 32 random hex digits and four hyphens, giving
// groups of 8-4-4-4-12.
std::string randomUUID() {
  // One engine per thread, so concurrent callers share no generator state and this function needs
  // no lock of its own.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<int> nibble(0, 15);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    // i counts hex digits, not characters, so the hyphens already written do not shift these
    // positions.
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    int v = nibble(engine);
    if (i == 12) v = 4;                // version 4
    // Keeps the two low random bits and forces the high ones to 10, so this digit is 8, 9, A or B.
    // For example 13 (1101) becomes 1 after the mask and 9 after the OR.
    if (i == 16) v = (v & 0x3) | 0x8;  // variant 10xx
    out.push_back(hex[v]);
  }
  return out;
}
}  // namespace

// Increments before returning, so the first id is 1. The counter is shared with makeEntity(),
// which keeps plain ids and entity ids from colliding within one generator.
std::int64_t YOUREntityGenerator::nextLocalId() {
  std::lock_guard lock(mutex_);
  return ++count_;
}

// Gives the last id handed out without using one up; 0 means that none has been issued yet.
std::int64_t YOUREntityGenerator::currentLocalId() {
  std::lock_guard lock(mutex_);
  return count_;
}

// Takes the next id, pairs it with a fresh UUID and stores a copy for entity() to find. This
// implementation ignores the data argument and returns a value on every normal return.
std::optional<GenericEntity> YOUREntityGenerator::makeEntity(const std::string& reference,
                                                             const std::optional<std::string>& category,
                                                             const std::optional<std::string>& /*data*/) {
  std::lock_guard lock(mutex_);
  // The counter is raised directly because nextLocalId() would lock mutex_ again, and std::mutex
  // is not recursive.
  GenericEntity entity(++count_, randomUUID(), reference, category, std::nullopt);
  // If the key is already present, the newer entity replaces the older one in the map.
  lookup_[entity.key()] = entity;
  return entity;
}

// Returns a copy made under the lock, so the caller holds no reference into a map that another
// thread may be changing. An unknown key gives nullopt.
std::optional<GenericEntity> YOUREntityGenerator::entity(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = lookup_.find(key);
  if (it == lookup_.end()) return std::nullopt;
  return it->second;
}

// ---- options ----

CatalogCreator_TemplateOptions::CatalogCreator_TemplateOptions(std::string outputName, std::string outputFolderPath,
                                                               std::optional<std::string> outputUUID,
                                                               std::optional<std::string> masterFolder,
                                                               std::optional<std::string> videoFolder,
                                                               std::optional<std::string> previewFolder)
    : MASTER_FOLDER_NAME(localized("CatalogCreator_TemplateOptions.FolderName.Masters")),
      VIDEO_FOLDER_NAME(localized("CatalogCreator_TemplateOptions.FolderName.Videos")),
      PREVIEW_FOLDER_NAME(localized("CatalogCreator_TemplateOptions.FolderName.Previews")),
      masterFolder_(std::move(masterFolder)),
      previewFolder_(std::move(previewFolder)),
      videoFolder_(std::move(videoFolder)),
      outputName_(std::move(outputName)),
      outputFolderPath_(std::move(outputFolderPath)),
      outputUUID_(std::move(outputUUID)) {}

namespace {
// Joins with exactly one slash when the base may or may not end in one: "/out" and "/out/" with
// "A" both give "/out/A". An empty base gives the bare name, which keeps the path relative instead
// of starting it at the root.
std::string join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}
}  // namespace

// An explicit folder is returned exactly as given; the localized name is added only when falling
// back to the output folder. folderPath() differs, as it appends the name in both cases.
std::string CatalogCreator_TemplateOptions::masterFolder() const {
  return masterFolder_ ? *masterFolder_ : join(outputFolderPath_, MASTER_FOLDER_NAME);
}
std::string CatalogCreator_TemplateOptions::videoFolder() const {
  return videoFolder_ ? *videoFolder_ : join(outputFolderPath_, VIDEO_FOLDER_NAME);
}
std::string CatalogCreator_TemplateOptions::previewFolder() const {
  return previewFolder_ ? *previewFolder_ : join(outputFolderPath_, PREVIEW_FOLDER_NAME);
}

// Resolves a folder by kind. For the three media kinds an explicit folder from the options takes
// the place of root, and the localized name is appended either way: with a master folder of "/m",
// root is ignored and the result is "/m/" plus MASTER_FOLDER_NAME. Custom folders always sit under
// root.
std::string CatalogCreator_TemplateOptions::folderPath(const CatalogCreatorOutputFolderType& type,
                                                       const std::string& root) const {
  using Kind = CatalogCreatorOutputFolderType::Kind;
  switch (type.kind) {
    case Kind::photoMasters:
      return join(masterFolder_.value_or(root), MASTER_FOLDER_NAME);
    case Kind::videoMasters:
      return join(videoFolder_.value_or(root), VIDEO_FOLDER_NAME);
    case Kind::previewMasters:
      return join(previewFolder_.value_or(root), PREVIEW_FOLDER_NAME);
    case Kind::custom:
      return join(root, type.named);
  }
  return root;
}

// ---- creator ----

std::shared_ptr<CatalogCreator_Template> CatalogCreator_Template::make(const CatalogCreatorOptions* options) {
  // dynamic_cast of a null pointer yields null, so the one test below covers both absent options
  // and options of another type.
  const auto* own = dynamic_cast<const CatalogCreator_TemplateOptions*>(options);
  if (own == nullptr) return nullptr;
  // The writer gets its own copy, so later changes to the caller's options do not reach it.
  return std::make_shared<CatalogCreator_Template>(*own);
}

CatalogCreator_Template::CatalogCreator_Template(CatalogCreator_TemplateOptions options)
    : TREMOLINE_IMPORT_FOLDER(localized("<<<Replace>>>.Collection.TremolineImport")),
      EXACT_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.ExactConversion")),
      APPROX_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.ApproxConversion")),
      LOSSY_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.LossyConversion")),
      options_(std::move(options)) {}

CatalogCreator_Template::~CatalogCreator_Template() = default;

// Gives the same answer for every source and adjustment stack, so callers cannot use it to tell
// exact conversions from lossy ones.
AdjustmentConversionQuality CatalogCreator_Template::conversionQuality(const CatalogType&,
                                                                       const ImageAdjustmentStack&) const {
  return AdjustmentConversionQuality::unknown;
}

// Does the disk work once; calls after a success return at once. The flag is set last, so when a
// step throws the writer stays unprepared and the exception reaches the caller.
void CatalogCreator_Template::prepare() {
  if (isPrepared_) return;
  prepareTemplatesAndPaths();
  isPrepared_ = true;
}

// Works in a fixed order: find the template, make the catalog folder, copy the database, make the
// media folders, then publish the paths. Each failure throws a CatalogCreatorError, and whatever
// was created before it stays on disk.
void CatalogCreator_Template::prepareTemplatesAndPaths() {
  const platform::LogSite site{"_prepareTemplatesAndPaths()", __FILE__, __LINE__};
  std::optional<fs::path> templatePath;
  if (options_.databaseTemplateUrl) {
    templatePath = *options_.databaseTemplateUrl;
  } else {
    try {
      templatePath =
          platform::Resources::shared().url("YourAppCatalogBase", CATALOG_FILE_EXTENSION(), "YourAppCatalogBase");
    } catch (const std::exception&) {
      // A failed resource lookup is turned into an empty path, so it ends in the logged "missing
      // template" error below and not in the resource layer's own exception.
      templatePath.reset();
    }
  }
  if (!templatePath) {
    logger().log(platform::LogLevel::severe, "Missing the template catalog file <<<Replace>>>.", site);
    throw CatalogCreatorError::cannotInitialize(
        fillFormat(localized("CatalogCreator.Error.MissingDBTemplateFile"), {"YourAppCatalogBase"}));
  }
  std::error_code ec;
  // The error_code overload does not throw on a file system error; a template that cannot be
  // examined is treated like one that does not exist.
  if (!fs::exists(*templatePath, ec)) {
    throw CatalogCreatorError::cannotInitialize(
        fillFormat(localized("CatalogCreator.Error.DBTemplateFileNotFound"), {"YourAppCatalogBase"}));
  }

  // The catalog gets a folder of its own named after the output: with "/out" and "Trip" this is
  // "/out/Trip". lexically_normal() tidies "." and ".." in the text alone, without looking at the
  // disk.
  const fs::path catalogFolder = (fs::path(options_.outputFolderPath()) / options_.outputName()).lexically_normal();
  // An existing directory is accepted as it is; only a missing path or a non-directory enters this
  // branch.
  if (!fs::is_directory(catalogFolder, ec)) {
    ec.clear();
    fs::create_directories(catalogFolder, ec);
    // Tests the outcome as well as ec, because the call may report no error while something other
    // than a directory holds the path. In that case ec has no useful text, so the message is
    // written here.
    if (ec || !fs::is_directory(catalogFolder)) {
      const std::string message = ec ? ec.message() : "a file is in the way at " + catalogFolder.string();
      logger().log(platform::LogLevel::error, "Unexpected error: " + message + ". The directory should not exist",
                   site);
      throw CatalogCreatorError::cannotInitialize(
          fillFormat(localized("CatalogCreator.Error.InconsistentDestinationPath",
                               "The destination directory could not be created because of an error: %@"),
                     {catalogFolder.string() + ": " + message}));
    }
  }

  const fs::path catalogFile = catalogFolder / (options_.outputName() + "." + CATALOG_FILE_EXTENSION());
  ec.clear();
  // With copy_options::none an existing destination file is an error and is not overwritten, so an
  // earlier catalog of the same name survives and preparation stops.
  fs::copy_file(*templatePath, catalogFile, fs::copy_options::none, ec);
  if (ec) {
    logger().log(platform::LogLevel::error, "Copying the template database(s) failed because of error: " + ec.message(),
                 site);
    throw CatalogCreatorError::cannotCreateDestination(
        fillFormat(localized("CatalogCreator.Error.CannotCopyDBTemplates",
                             "The empty base catalog not be created because of an error: %@"),
                   {catalogFile.string() + ": " + ec.message()}));
  }

  const fs::path masters =
      options_.folderPath(CatalogCreatorOutputFolderType::photoMasters(), options_.outputFolderPath());
  // Any existing entry is refused, even an empty folder. symlink_status() does not follow links,
  // so a dangling link counts as existing too.
  if (fs::exists(fs::symlink_status(masters, ec))) {
    logger().log(platform::LogLevel::error, "The master destination should be empty", site);
    throw CatalogCreatorError::cannotCreateDestination(
        localized("CatalogCreator.Error.InconsistentDestinationMasterPath",
                  "An error was encountered when creating the destination as the folder for masters is not empty"));
  }
  // Recorded before the folder exists. If creating it fails, doExport() still refuses to run,
  // because the catalog paths are set only at the very end.
  masterFolderURL_ = masters.string();
  ec.clear();
  fs::create_directories(masters, ec);
  if (ec) {
    throw CatalogCreatorError::cannotCreateDestination(
        fillFormat(localized("CatalogCreator.Error.CannotCreateMasterFolder",
                             "The destination path for the masters could not be created because of an error: %@"),
                   {masters.string() + ": " + ec.message()}));
  }

  if (options_.ignoreVideos()) {
    // Leaving this empty is what later makes doExport() skip the video step.
    videoFolderURL_.reset();
  } else {
    const fs::path videos = options_.folderPath(CatalogCreatorOutputFolderType::videoMasters(), options_.videoFolder());
    if (fs::exists(fs::symlink_status(videos, ec))) {
      logger().log(platform::LogLevel::error, "The video destination should be empty", site);
      throw CatalogCreatorError::cannotCreateDestination(
          localized("CatalogCreator.Error.InconsistentDestinationVideoPath",
                    "An error was encountered when creating the destination as the folder for videos is not empty"));
    }
    videoFolderURL_ = videos.string();
    ec.clear();
    fs::create_directories(videos, ec);
    if (ec) {
      throw CatalogCreatorError::cannotCreateDestination(
          fillFormat(localized("CatalogCreator.Error.CannotCreateMasterFolder",
                               "The destination path for the masters could not be created because of an error: %@"),
                     {videos.string() + ": " + ec.message()}));
    }
  }
  // Set last, once every folder and the database copy exist. openDatabases() and doExport() treat
  // a present databaseURL_ as the sign that preparation went through.
  pathURL_ = catalogFolder.string();
  databaseURL_ = catalogFile.string();
}

// Needs a finished prepare(); before that there is no database path and an empty set is returned.
// Repeated calls hand out the same queue until closeDatabases() drops it. The second slot of the
// result is always null here.
CreatorDatabases CatalogCreator_Template::openDatabases() {
  if (!databaseURL_) return {};
  if (!writeQueue_) {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    configuration.label = "<<<Replace>>> - " + fs::path(*databaseURL_).filename().string();
    writeQueue_ = std::make_shared<core::db::DatabaseQueue>(*databaseURL_, configuration);
  }
  return {writeQueue_, nullptr};
}

// Does nothing when no queue is open, so it can be called repeatedly.
void CatalogCreator_Template::closeDatabases() {
  if (!writeQueue_) return;
  // The member is emptied before close() runs, so the writer no longer refers to the queue even if
  // closing throws, and the next openDatabases() builds a new one. Callers still holding the old
  // pointer share the queue being closed.
  auto queue = std::move(writeQueue_);
  writeQueue_.reset();
  queue->close();
}

// Checks its preconditions, asks the reader for its content, runs the queued tasks and reports the
// outcome. The order of the two final reports varies: failures send the stream error before the
// result, success ends the stream before the result, and a cancelled run delivers the result
// first.
void CatalogCreator_Template::doExport(ConversionCoordinator& coordinator,
                                       CatalogCreatorCompletionHandler completionHandler,
                                       platform::Observer<CatalogCreationState> observer) {
  // Every path ends the stream once and hands a result to the completion handler once.
  bool completed = false;
  // Moves the result out, so it must not be read after this call. The flag turns a second call
  // into a no-op, and an empty handler is allowed.
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  const auto send = [&](CatalogCreationState state) {
    if (observer.onValue) observer.onValue(state);
  };
  const auto fail = [&](const CatalogCreatorError& error) {
    if (observer.onError) observer.onError(std::make_exception_ptr(error));
  };
  const auto message = [](const char* key) {
    CatalogCreationState state;
    state.message = localized(key);
    return state;
  };
  const auto completion = [](uint8_t bits) {
    CatalogCreationState state;
    state.completionStatus = CatalogCreationStateCompletion{bits};
    return state;
  };
  CatalogCreatorResult emptyResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);

  auto& reader = coordinator.reader();
  const auto info = reader.getInfo();
  // videoCount is dereferenced when the result is built below, so an incomplete info has to end
  // the export here, with an all-zero result.
  if (!info || !info->photoCount || !info->videoCount) {
    fail(CatalogCreatorError::inconsistentState());
    complete(emptyResult);
    return;
  }
  // The generator comes from setEntityGenerator(). It must be present because the task context
  // dereferences it without a test.
  if (!entityGenerator_) {
    fail(CatalogCreatorError::invalidParameter(platform::localized("CatalogCreator.Error.InvalidEntityGenerator")));
    complete(emptyResult);
    return;
  }
  {
    auto state = message("<<<Replace>>>.StartingExport");
    state.mainProgress = 0.0;
    send(state);
  }
  const auto& configuration = reader.configuration();
  // Starts from the counts the source reports. The same object is later passed to runAllTasks()
  // and completed with timings and issues.
  CatalogCreatorResult result(
      info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
      info->videoCount->masterVideoCount(), info->videoCount->versionCount, info->albumCount, info->faceCount,
      options_.adjustDevelopSettingsUsingML() ? CatalogCreatorMLUsageState::On : CatalogCreatorMLUsageState::Off);
  // Shared ending for a cancelled run: the coordinator finishes its cancellation first, then the
  // flagged result goes out, and the stream ends with a cancelled error. The final progress state
  // is sent only if the tasks have already run, and it must precede the error that ends the
  // stream.
  const auto endCancelled = [&](bool sendFinalState) {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    complete(result);
    if (sendFinalState) {
      auto state = message("<<<Replace>>>.ExportCompleted");
      state.mainProgress = 1.0;
      send(state);
    }
    fail(CatalogCreatorError::cancelled());
  };
  if (coordinator.isCancelled()) {
    endCancelled(false);
    return;
  }
  // These paths are set by prepare(), so an export started without it ends here.
  if (!masterFolderURL_ || !pathURL_ || !databaseURL_) {
    fail(CatalogCreatorError::inconsistentState());
    complete(result);
    return;
  }
  KespCatalogKitModule::signpostEvent("Running <<<Replace>>> Export");

  send(message("<<<Replace>>>.PreparingMastersAndVersions"));
  // capability() gives a null pointer when the reader lacks the feature, and the step is then
  // skipped. Nothing that versions() returns is used here.
  if (auto* versions = capability<HasVersions>(coordinator.readerPointer())) versions->versions(nullptr);
  send(message("<<<Replace>>>.ConvertingMastersAndVersions"));

  if (auto* masters = capability<HasMasters>(coordinator.readerPointer())) {
    const auto list = masters->masters(nullptr);
    const double n = static_cast<double>(list.size());
    // An empty list never enters the loop, so n is not used as a divisor when it is 0. With 4
    // masters the fractions are 0, 0.25, 0.5 and 0.75; the loop itself does not report 1.
    for (size_t i = 0; i < list.size(); ++i) {
      // Tested for each master, so a cancellation does not have to wait for the whole list.
      if (coordinator.isCancelled()) {
        endCancelled(false);
        return;
      }
      CatalogCreationState state;
      state.mainProgress = static_cast<double>(i) / n;
      state.masterProgress =
          progressStep(YOURCreatorProgressSteps::mastersAndVersions).overallProgress(static_cast<double>(i) / n);
      send(state);
    }
  }

  if (!options_.ignoreVideos() && videoFolderURL_) {
    send(message("<<<Replace>>>.PreparingVideos"));
    if (auto* videos = capability<HasVideos>(coordinator.readerPointer())) videos->videos(nullptr);
    send(message("<<<Replace>>>.ConvertingVideos"));
  }
  // Sent whether or not the video step above ran, so an observer sees this part finished even when
  // videos are ignored.
  send(completion(CatalogCreationStateCompletion::videos));
  send(completion(CatalogCreationStateCompletion::faces));
  if (auto* albums = capability<HasAlbums>(coordinator.readerPointer())) albums->albumIds();
  send(completion(CatalogCreationStateCompletion::albums));
  if (auto* projects = capability<HasProjects>(coordinator.readerPointer())) projects->projectIds();
  send(completion(CatalogCreationStateCompletion::albums));

  // The root handed to tasks is the folder holding the database: "/out/Trip" for an output named
  // "Trip" in "/out". The context is a local object, so tasks must not keep a reference to it
  // beyond this call.
  YOURTaskContext context(entityGenerator_, fs::path(*databaseURL_).parent_path().string(),
                          options_.adjustDevelopSettingsUsingML());
  // Must come before runAllTasks(), since this is where a derived writer queues its work.
  addTasks(coordinator, context);
  try {
    coordinator.runAllTasks(
        *this, context, [&](const CatalogCreationState& state) { send(state); }, result);
  } catch (const std::exception& e) {
    auto state = message("<<<Replace>>>.ExportCompleted");
    // Progress is brought to 1.0 on failure too, and before the error, because the error ends the
    // stream.
    state.mainProgress = 1.0;
    send(state);
    fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(e)));
    complete(result);
    return;
  }
  // runAllTasks() can return normally after a cancellation, so the flag is checked again before
  // the run is reported as a success.
  if (coordinator.isCancelled()) {
    endCancelled(true);
    return;
  }

  const std::string name = coordinator.sourceCatalogName();
  result.addTimings(coordinator.startPrepareDate(), name);
  result.addMismatchCountIssues(name);
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::missingDataInDestination("some message"),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name));
  // The preview summary is added only for readers that can supply previews. A count of 0 gets its
  // own text in place of a formatted number.
  if (capability<HasPreviews>(coordinator.readerPointer())) {
    const std::string text = result.previewsCount() < 1
                                 ? localized("CatalogCreator.Message.NoPreviewsExported")
                                 : fillFormat(localized("CatalogCreator.Message.NumberPreviewsExported"),
                                              {static_cast<long long>(result.previewsCount())});
    result.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::message(text),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name));
  }

  auto state = message("<<<Replace>>>.ExportCompleted");
  state.mainProgress = 1.0;
  send(state);
  // The stream is closed after the last state and before the result is handed over, so a
  // completion handler runs when no more progress will follow.
  if (observer.onCompleted) observer.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

}  // namespace tremoline::kit
