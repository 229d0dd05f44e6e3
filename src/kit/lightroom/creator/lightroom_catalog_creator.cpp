#include "kit/lightroom/creator/lightroom_catalog_creator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/db/bulk_journal.h"
#include "core/db/database_queue.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/lightroom/creator/lightroom_catalog_template.h"
#include "kit/lightroom/creator/lightroom_conversion_quality.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

void logLine(platform::LogLevel level, std::string message, const char* operation) {
  KespCatalogKitModule::log(level, [&] { return std::string(operation) + ": " + message; });
}

// mkdir that fails when anything exists at the path, so a folder we did not make is never claimed.
void makeFreshFolder(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) throw std::system_error(error, "Cannot create the folder " + path.parent_path().string());
  if (::mkdir(path.c_str(), 0755) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot create the folder " + path.string());
}

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The export commits every few tasks, each task in a savepoint. The savepoints' journals stay in
// memory instead of a temporary file. With the ordinary indexes set aside the pages in use are few:
// a larger cache only adds to the peak memory, not to the speed.
constexpr const char* kWritingTempStore = "PRAGMA temp_store = MEMORY";
constexpr const char* kWritingCacheSize = "PRAGMA cache_size = -16384";

// Nothing is synced until the catalog closes; written back this often, the close waits for the
// last half second's pages instead of the whole catalog's.
constexpr std::chrono::milliseconds kWritingBackInterval{500};

core::db::Configuration exportConfiguration() {
  core::db::Configuration configuration;
  configuration.prepareDatabase.push_back([](core::db::Database& db) {
    db.execute("PRAGMA synchronous = NORMAL");
    db.execute(kWritingTempStore);
    db.execute(kWritingCacheSize);
    db.execute("PRAGMA wal_autocheckpoint = 16384");
  });
  return configuration;
}

// The tables that take rows for every version (the interned values too: a camera's serial number
// is one per image). Their ordinary indexes serve Lightroom's own queries, so they are built once
// at the end instead of row by row; the few the export itself reads through stay.
const std::vector<std::string> kBulkTables = {
    "Adobe_images",
    "Adobe_imageDevelopSettings",
    "Adobe_imageDevelopBeforeSettings",
    "Adobe_AdditionalMetadata",
    "Adobe_imageProperties",
    "Adobe_libraryImageFaceProcessHistory",
    "AgSourceColorProfileConstants",
    "AgMetadataSearchIndex",
    "AgLibraryIPTC",
    "AgLibraryFile",
    "AgLibraryCollectionImage",
    "AgLibraryKeywordImage",
    "AgHarvestedDNGMetadata",
    "AgHarvestedIptcMetadata",
    "AgHarvestedExifMetadata",
    "AgLibraryImportImage",
    "AgLibraryCollectionImageChangeCounter",
    "AgInternedExifCameraModel",
    "AgInternedExifCameraSN",
    "AgInternedExifLens",
    "AgInternedIptcCity",
    "AgInternedIptcCountry",
    "AgInternedIptcCreator",
    "AgInternedIptcIsoCountryCode",
    "AgInternedIptcJobIdentifier",
    "AgInternedIptcLocation",
    "AgInternedIptcState",
};
// The keyword links of an image are read back while its keywords are written. The develop and
// XMP tables hold most of the catalog's bytes: made at the end, each of their indexes read the
// whole table again, while kept as the rows arrive (in image order, or a small key) they cost little.
const std::vector<std::string> kLiveIndexes = {
    "index_AgLibraryKeywordImage_image", "index_Adobe_imageDevelopSettings_image",
    "index_Adobe_imageDevelopSettings_digest", "index_Adobe_AdditionalMetadata_imageAndStatus"};
// Triggers that fire on every row of a bulk table but change nothing the export writes: each new
// file's fresh uuid marks its DNG proxy rows, and a new file has none. Made again when the output closes.
const std::vector<std::string> kDeferredTriggers = {"trigger_AgDNGProxyInfo_fileInserted"};

std::vector<std::string> dropDeferredTriggers(core::db::Database& db) {
  std::vector<std::string> made;
  for (const auto& name : kDeferredTriggers) {
    const auto sql = db.fetchValue<std::string>("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                                                {name});
    if (!sql) continue;
    db.execute("DROP TRIGGER " + core::db::quoteIdentifier(name));
    made.push_back(*sql);
  }
  return made;
}

}  // namespace

const CreatorProgressStep& progressStep(LRCreatorProgressStep step) {
  static const RangeProgressStep mastersAndVersions(0.0, 0.4);
  static const RangeProgressStep videos(0.4, 0.5);
  static const RangeProgressStep albums(0.5, 0.6);
  static const RangeProgressStep databaseOperations(0.6, 0.9);
  static const RangeProgressStep fileOperations(0.9, 1.0);
  switch (step) {
    case LRCreatorProgressStep::mastersAndVersions:
      return mastersAndVersions;
    case LRCreatorProgressStep::videos:
      return videos;
    case LRCreatorProgressStep::albums:
      return albums;
    case LRCreatorProgressStep::databaseOperations:
      return databaseOperations;
    case LRCreatorProgressStep::fileOperations:
      return fileOperations;
  }
  return mastersAndVersions;
}

std::shared_ptr<LightroomCatalogCreator> LightroomCatalogCreator::make(const CatalogCreatorOptions* options) {
  const auto* lightroom = dynamic_cast<const LightroomCatalogCreatorOptions*>(options);
  if (!lightroom) return nullptr;
  return std::shared_ptr<LightroomCatalogCreator>(new LightroomCatalogCreator(*lightroom));
}

LightroomCatalogCreator::LightroomCatalogCreator(LightroomCatalogCreatorOptions options)
    : TREMOLINE_IMPORT_FOLDER(lightroomText("LR.Collection.TremolineImport")),
      TREMOLINE_COLLECTION_SET(lightroomText("LR.CollectionSet.Tremoline")),
      ALBUM_COLLECTION_SET(lightroomText("LR.CollectionSet.Albums")),
      PROJECTS_COLLECTION_SET(lightroomText("LR.CollectionSet.Projects")),
      ALL_ALBUMS_COLLECTION_SET(lightroomText("LR.CollectionSet.AllAlbums")),
      ALL_PROJECTS_COLLECTION_SET(lightroomText("LR.CollectionSet.AllProjects")),
      TREMOLINE_IMPORT_COLLECTION(lightroomText("LR.Collection.TremolineImport")),
      EXACT_CONVERSION_COLLECTION(lightroomText("LR.Collection.ExactConversion")),
      APPROX_CONVERSION_COLLECTION(lightroomText("LR.Collection.ApproxConversion")),
      LOSSY_CONVERSION_COLLECTION(lightroomText("LR.Collection.LossyConversion")),
      COMPLEX_STACKS_COLLECTION(lightroomText("LR.Collection.ComplexStacks")),
      VIDEOS_COLLECTION(lightroomText("LR.Collection.Videos")),
      MIGRATED_PREVIEWS_COLLECTION(lightroomText("LR.Collection.MigratedPreviews")),
      START_MESSAGE(lightroomText("LR.StartingExport")),
      END_MESSAGE(lightroomText("LR.ExportCompleted")),
      PREPARE_MASTERS_AND_VERSIONS_MESSAGE(lightroomText("LR.PreparingMastersAndVersions")),
      CONVERT_MASTERS_AND_VERSIONS_MESSAGE(lightroomText("LR.ConvertingMastersAndVersions")),
      PROCESSING_STACKS_MESSAGE(lightroomText("LR.ProcessingStacks")),
      PREPARING_VIDEOS_MESSAGE(lightroomText("LR.PreparingVideos")),
      CONVERTING_VIDEOS_MESSAGE(lightroomText("LR.ConvertingVideos")),
      CONVERTING_COLLECTIONS_MESSAGE(lightroomText("LR.ConvertingAllCollections")),
      CONVERTING_PROJECTS_MESSAGE(lightroomText("LR.ConvertingAllProjects")),
      EXCLUDED_IMAGE_TYPES{ImageType::PDF},
      _options(std::move(options)) {}

LightroomCatalogCreator::~LightroomCatalogCreator() {
  // The output database closes first, before anything it might still refer to.
  try {
    close();
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error, "Cannot complete the output catalog: " + localizedDescriptionOf(e), "close()");
  }
  _databaseQueueWrite.reset();
}

std::unique_ptr<CatalogCreatorOptions> LightroomCatalogCreator::options() const { return _options.clone(); }

void LightroomCatalogCreator::close() {
  if (!_databaseQueueWrite) return;
  const auto queue = std::move(_databaseQueueWrite);
  _databaseQueueWrite.reset();
  // A catalog is only whole with all its indexes and its usual journal, whatever the export left behind.
  std::exception_ptr failure;
  try {
    if (!_deferredTriggers.empty()) {
      queue->write([&](core::db::Database& db) {
        for (const auto& sql : _deferredTriggers) db.execute(sql);
      });
      _deferredTriggers.clear();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (!_deferredIndexes.empty()) {
      // The indexes are sorted on file with helper threads; the settings are back before Lightroom
      // opens the catalog (none is stored in the file).
      queue->writeWithoutTransaction([&](core::db::Database& db) {
        core::db::withIndexSortsOnFile(
            db, [&] { _deferredIndexes.restore(db); },
            [](core::db::Database& d) {
              d.execute(kWritingCacheSize);
              d.execute(kWritingTempStore);
            },
            4);
      });
    }
  } catch (...) {
    failure = std::current_exception();
  }
  _writingBack.stop();
  if (_bulkJournal) {
    _bulkJournal = false;
    try {
      queue->writeWithoutTransaction([](core::db::Database& db) { core::db::leaveBulkJournal(db); });
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void LightroomCatalogCreator::publishCatalog() {
  if (!_databaseURL || !_finalDatabaseURL || *_databaseURL == *_finalDatabaseURL) return;
  publishPartialCatalog(*_databaseURL, *_finalDatabaseURL);
  _databaseURL = _finalDatabaseURL;
}

void LightroomCatalogCreator::_prepareTemplatesAndPaths(std::vector<std::string>& made) {
  static constexpr const char* kOperation = "_prepareTemplatesAndPaths()";
  const auto& o = _options;
  const auto missing = [](const char* what) {
    return CatalogCreatorError::cannotInitialize(
        lightroomText("CatalogCreator.Error.MissingDBTemplateFile", {platform::FormatArg(what)}));
  };
  const auto notFound = [](const char* what) {
    return CatalogCreatorError::cannotInitialize(
        lightroomText("CatalogCreator.Error.DBTemplateFileNotFound", {platform::FormatArg(what)}));
  };

  // 1-3: the templates. Ours is SQL text turned into a catalog in place; a given file is copied.
  std::optional<LightroomTemplateFiles> templateFiles;
  if (o.databaseTemplateUrl) {
    if (!pathExists(*o.databaseTemplateUrl)) {
      logLine(platform::LogLevel::severe,
              "Missing the template catalog file that should be localized here:'" + *o.databaseTemplateUrl +
                  "' for Adobe Lightroom",
              kOperation);
      throw notFound("Lightroom DB template");
    }
  } else {
    const auto folder = LightroomCatalogTemplate::folder(o._targetLibraryVersion);
    if (!folder) {
      logLine(platform::LogLevel::severe, "Missing the template catalog file 'EmptyCatalogBase' for Adobe Lightroom",
              kOperation);
      throw missing("Lightroom DB template");
    }
    templateFiles = LightroomCatalogTemplate::files(*folder);
    for (const auto& file : {templateFiles->schema, templateFiles->rows}) {
      if (!pathExists(file)) {
        logLine(platform::LogLevel::severe,
                "Missing the template catalog file that should be localized here:'" + file.string() +
                    "' for Adobe Lightroom",
                kOperation);
        throw notFound("Lightroom DB template");
      }
    }
  }
  if (o.previewsTemplateUrl && !pathExists(*o.previewsTemplateUrl)) throw notFound("Lightroom DB Previews");

  // 4: the catalog folder; an existing folder is used as it is.
  // The name often comes from the source catalog's own: one component, whatever it holds.
  const std::string outputName = core::sanitizedPathComponent(o._outputName);
  const fs::path pathURL = fs::path(o._outputFolderPath) / outputName;
  {
    std::error_code error;
    if (!fs::is_directory(pathURL, error)) {
      const bool existed = pathExists(pathURL);
      try {
        if (existed) throw std::system_error(std::make_error_code(std::errc::not_a_directory), pathURL.string());
        // Remember the topmost folder we create, to remove exactly that on failure.
        fs::path top = pathURL;
        while (top.has_parent_path() && top.parent_path() != top && !pathExists(top.parent_path()))
          top = top.parent_path();
        fs::create_directories(pathURL);
        made.push_back(top.string());
      } catch (const std::exception& e) {
        logLine(platform::LogLevel::error,
                "Unexpected error: " + localizedDescriptionOf(e) + ". The directory should not exist", kOperation);
        throw CatalogCreatorError::cannotInitialize(lightroomText("CatalogCreator.Error.InconsistentDestinationPath",
                                                                  {platform::FormatArg(localizedDescriptionOf(e))}));
      }
    }
  }

  // 5: output names.
  const bool newestBundle = o._targetLibraryVersion == LRLibraryVersion::v12;
  const fs::path finalDatabaseURL = pathURL / (outputName + "." + kCatalogExtension);
  const fs::path databaseURL = partialCatalogPath(finalDatabaseURL.string());
  const fs::path previewsURL = newestBundle ? pathURL / (outputName + "." + kPreviewsBundleExtension)
                                            : pathURL / (outputName + " Previews." + kPreviewsExtension);

  // 6: the catalog and the previews bundle; an existing target is an error, never overwritten.
  try {
    for (const auto& taken : {finalDatabaseURL, databaseURL}) {
      if (pathExists(taken)) throw std::system_error(std::make_error_code(std::errc::file_exists), taken.string());
    }
    // Noted before it is written: a build or copy that fails halfway leaves its files too.
    made.push_back(databaseURL.string());
    if (templateFiles) {
      LightroomCatalogTemplate::build(*templateFiles, databaseURL);
    } else {
      fs::copy_file(*o.databaseTemplateUrl, databaseURL, fs::copy_options::none);
    }
    if (o.previewsTemplateUrl) {
      if (pathExists(previewsURL))
        throw std::system_error(std::make_error_code(std::errc::file_exists), previewsURL.string());
      if (fs::is_directory(*o.previewsTemplateUrl)) {
        makeFreshFolder(previewsURL);
        made.push_back(previewsURL.string());
        fs::copy(*o.previewsTemplateUrl, previewsURL, fs::copy_options::recursive);
      } else {
        made.push_back(previewsURL.string());
        fs::copy_file(*o.previewsTemplateUrl, previewsURL, fs::copy_options::none);
      }
    } else {
      // The empty previews bundle is an empty folder; Lightroom fills it on first use.
      makeFreshFolder(previewsURL);
      made.push_back(previewsURL.string());
    }
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            "Copying the template databases failed because of error: " + localizedDescriptionOf(e), kOperation);
    throw CatalogCreatorError::cannotCreateDestination(
        lightroomText("CatalogCreator.Error.CannotCopyDBTemplates", {platform::FormatArg(localizedDescriptionOf(e))}));
  }

  // 7-9: the masters, preview and video folders must not exist yet.
  const auto freshFolder = [&](const std::string& path, const char* existsKey, const char* createKey,
                               const char* existsLog) -> std::string {
    if (pathExists(path)) {
      logLine(platform::LogLevel::error, existsLog, kOperation);
      throw CatalogCreatorError::cannotCreateDestination(lightroomText(existsKey));
    }
    try {
      fs::path top = path;
      while (top.has_parent_path() && top.parent_path() != top && !pathExists(top.parent_path()))
        top = top.parent_path();
      fs::create_directories(path);
      made.push_back(top.string());
    } catch (const std::exception& e) {
      throw CatalogCreatorError::cannotCreateDestination(
          lightroomText(createKey, {platform::FormatArg(localizedDescriptionOf(e))}));
    }
    return path;
  };
  const std::string base = o._outputFolderPath;
  _masterFolderURL =
      freshFolder(o.outputFolder(CatalogCreatorOutputFolderType::photoMasters(), base),
                  "CatalogCreator.Error.InconsistentDestinationMasterPath",
                  "CatalogCreator.Error.CannotCreateMasterFolder", "The master destination should be empty");
  if (o._previewImportType != PreviewImportType::Never) {
    _previewFolderURL =
        freshFolder(o.outputFolder(CatalogCreatorOutputFolderType::previewMasters(), base),
                    "CatalogCreator.Error.InconsistentDestinationPreviewPath",
                    "CatalogCreator.Error.CannotCreatePreviewFolder", "The preview destination should be empty");
  }
  if (o.separateImageAndVideoMasterHierarchies) {
    if (o._ignoreVideos) {
      _videoFolderURL.reset();
    } else {
      _videoFolderURL =
          freshFolder(o.outputFolder(CatalogCreatorOutputFolderType::videoMasters(), base),
                      "CatalogCreator.Error.InconsistentDestinationVideoPath",
                      "CatalogCreator.Error.CannotCreateMasterFolder", "The video destination should be empty");
    }
  } else {
    _videoFolderURL = _masterFolderURL;
  }

  // 10.
  _pathURL = pathURL.string();
  _databaseURL = databaseURL.string();
  _finalDatabaseURL = finalDatabaseURL.string();
  _previewsBundleURL = previewsURL.string();
}

void LightroomCatalogCreator::renewTemplateGlobalIDs(std::string_view sql, const std::string& prefix, int count) {
  _databaseQueueWrite->write([&](core::db::Database& db) {
    for (int i = 1; i <= count; ++i) {
      try {
        db.execute(sql, {lightroomNewUUIDText(), prefix + std::to_string(i)});
      } catch (const std::exception& e) {
        logLine(platform::LogLevel::error,
                "Unexpected error when preparing the LR Catalog: " + localizedDescriptionOf(e), "prepare()");
      }
    }
  });
}

void LightroomCatalogCreator::prepare() {
  if (_isPrepared) return;
  std::vector<std::string> made;
  try {
    _prepareTemplatesAndPaths(made);
    if (!_databaseURL) throw CatalogCreatorError::inconsistentState();
    _databaseQueueWrite = std::make_shared<core::db::DatabaseQueue>(*_databaseURL);
    renewTemplateGlobalIDs("    UPDATE Adobe_VariablesTable\n    SET id_global = ?\n    WHERE id_global = ?",
                           "ADOBEVARIABLESTABLE", LightroomCatalogTemplate::kVariableRowCount);
    renewTemplateGlobalIDs("    UPDATE AgPhotoPropertySpec\n    SET id_global = ?\n    WHERE id_global = ?",
                           "AGPHOTOPROPERTYSPEC", LightroomCatalogTemplate::kPhotoPropertySpecRowCount);
    _entityGenerator =
        _databaseQueueWrite->write([](core::db::Database& db) -> std::shared_ptr<AdobeLREntityGenerator> {
          const auto row =
              db.fetchOne("SELECT value as entityIDCounter\nFROM Adobe_VariablesTable avt\nWHERE avt.name = ?",
                          {"Adobe_entityIDCounter"});
          if (!row) return nullptr;
          // Lightroom stores the counter as a real ("44.0"); anything but a whole number is a damaged template.
          const double value = row->require<double>("entityIDCounter");
          if (!std::isfinite(value) || value < 0 || value > 9.0e15 || std::floor(value) != value)
            throw CatalogCreatorError::inconsistentState();
          return std::make_shared<AdobeLREntityGenerator>(static_cast<std::int64_t>(value));
        });
  } catch (...) {
    // Leave the destination as it was, so that a retry with the same names works.
    _databaseQueueWrite.reset();
    _entityGenerator.reset();
    const auto left = removePreparedEntries(made);
    _pathURL.reset();
    _databaseURL.reset();
    _finalDatabaseURL.reset();
    _previewsBundleURL.reset();
    _masterFolderURL.reset();
    _previewFolderURL.reset();
    _videoFolderURL.reset();
    if (left.empty()) throw;
    try {
      throw;
    } catch (const std::exception& e) {
      throw preparationErrorLeaving(e, left);
    }
  }
  _isPrepared = true;
  _databaseQueueWrite.reset();
}

CreatorDatabases LightroomCatalogCreator::openDatabases() {
  if (!_databaseURL) return {};
  if (!_databaseQueueWrite) {
    try {
      auto queue = std::make_shared<core::db::DatabaseQueue>(*_databaseURL, exportConfiguration());
      queue->writeWithoutTransaction([&](core::db::Database& db) { _bulkJournal = core::db::enterBulkJournal(db); });
      if (_bulkJournal) _writingBack.start(*_databaseURL, kWritingBackInterval);
      queue->write([&](core::db::Database& db) {
        _deferredIndexes = core::db::DeferredIndexes::drop(db, kBulkTables, kLiveIndexes);
        _deferredTriggers = dropDeferredTriggers(db);
      });
      _databaseQueueWrite = std::move(queue);
    } catch (const std::exception& e) {
      _writingBack.stop();
      logLine(platform::LogLevel::error,
              "Unexpected error while opening the output database: " + localizedDescriptionOf(e), "openDatabases()");
      return {};
    }
  }
  return {_databaseQueueWrite, nullptr};
}

std::pair<std::optional<GenericEntity>, bool> LightroomCatalogCreator::_entity(
    const std::optional<std::string>& reference, const std::string& category) {
  const std::string key = reference ? *reference : category;
  const std::optional<std::string> keyCategory = reference ? std::optional<std::string>(category) : std::nullopt;
  if (!_entityGenerator) return {std::nullopt, true};
  if (auto found = _entityGenerator->entity(key, keyCategory)) return {std::move(found), false};
  return {_entityGenerator->makeEntity(key, keyCategory), true};
}

void LightroomCatalogCreator::addPreTasks(ConversionCoordinator& coordinator,
                                          const std::vector<std::shared_ptr<CoordinatorTask>>& tasks) {
  for (const auto& task : tasks) coordinator.addTask(task, CoordinatorTaskType::preTask);
}

AdjustmentConversionQuality LightroomCatalogCreator::conversionQuality(const CatalogType& source,
                                                                       const ImageAdjustmentStack& stack) const {
  return lightroomConversionQuality(source, stack);
}

std::uint64_t LightroomCatalogCreator::estimatedOutputSize(std::uint64_t firstCount, std::uint64_t secondCount,
                                                           std::uint64_t masterBytes, std::uint64_t videoBytes,
                                                           const CatalogCreatorOptions& options) {
  std::uint64_t size = firstCount * 522240u + secondCount * 10240u;
  if (options.copyReferencedMasterFiles()) size += masterBytes + videoBytes;
  return size;
}

LightroomConversionOutcome convertIntoLightroom(const std::shared_ptr<CatalogHelper>& reader,
                                                const LightroomCatalogCreatorOptions& options,
                                                const std::function<void(const CatalogCreationState&)>& onState,
                                                const std::function<bool()>& cancel) {
  LightroomConversionOutcome outcome;
  auto creator = LightroomCatalogCreator::make(&options);
  auto run = runConversion(reader, creator, onState, cancel, [&] { outcome.catalogPath = creator->databaseURL(); });
  // A finished catalog has its own name by now; an unfinished one keeps its working name.
  if (creator->databaseURL()) outcome.catalogPath = creator->databaseURL();
  outcome.result = std::move(run.result);
  outcome.error = run.error;
  return outcome;
}

}  // namespace tremoline::kit
