#include "kit/photos/creator/new_apple_photos_catalog_creator.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/db/bulk_journal.h"
#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/model/catalog_errors.h"
#include "kit/photos/creator/photos_conversion_quality.h"
#include "kit/photos/photos_queries.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

void logLine(platform::LogLevel level, const std::string& message) {
  KespCatalogKitModule::log(level, [&] { return "_prepareTemplatesAndPaths(): " + message; });
}

std::string text(std::string_view key, const std::vector<platform::FormatArg>& arguments = {}) {
  return platform::formatText(platform::StringTable::shared().lookup(key, {}), arguments);
}

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Creates the folder and its missing parents, noting each folder it made so a failed preparation
// removes exactly those.
void makeFolders(const fs::path& path, std::vector<std::string>& made) {
  std::vector<fs::path> missing;
  for (fs::path p = path; !p.empty() && !pathExists(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "Cannot create the folder " + it->string());
    made.push_back(it->string());
  }
  std::error_code error;
  if (!fs::is_directory(path, error))
    throw std::system_error(std::make_error_code(std::errc::not_a_directory), path.string() + " is no folder");
}

// The writing's own temporary storage and page cache, which the index step puts back after its own.
void useWritingCacheSettings(core::db::Database& db) {
  db.execute("PRAGMA temp_store = MEMORY");
  db.execute("PRAGMA cache_size = -16384");
}

core::db::Configuration writeConfiguration() {
  core::db::Configuration configuration;
  configuration.foreignKeysEnabled = false;
  configuration.label = "Photos.sqlite";
  configuration.prepareDatabase.push_back([](core::db::Database& db) {
    registerCoreDataTriggerFunctions(db);
    db.execute("PRAGMA synchronous = NORMAL");
    useWritingCacheSettings(db);
  });
  return configuration;
}

// The tables that take rows for every asset. Their ordinary indexes (ZASSET has eighty) serve
// Photos' own queries: they are built once at the end instead of row by row. The export writes
// these tables by key only.
std::vector<std::string> bulkTables(core::db::Database& db) {
  std::vector<std::string> tables{"ZASSET",
                                  "ZADDITIONALASSETATTRIBUTES",
                                  "ZCOMPUTEDASSETATTRIBUTES",
                                  "ZEDITEDIPTCATTRIBUTES",
                                  "ZEXTENDEDATTRIBUTES",
                                  "ZFILESYSTEMBOOKMARK",
                                  "ZINTERNALRESOURCE",
                                  "ZUNMANAGEDADJUSTMENT"};
  // The numbered join tables of assets with keywords and albums.
  db.forEachRow(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND (name GLOB 'Z_[0-9]*KEYWORDS' OR name GLOB "
      "'Z_[0-9]*ASSETS')",
      {}, [&](const core::db::Row& row) { tables.push_back(row.require<std::string>(0)); });
  return tables;
}

}  // namespace

std::shared_ptr<NewApplePhotosCatalogCreator> NewApplePhotosCatalogCreator::make(const CatalogCreatorOptions* options) {
  const auto* photos = dynamic_cast<const NewApplePhotosCatalogCreatorOptions*>(options);
  if (!photos) return nullptr;
  return std::shared_ptr<NewApplePhotosCatalogCreator>(new NewApplePhotosCatalogCreator(*photos));
}

NewApplePhotosCatalogCreator::NewApplePhotosCatalogCreator(NewApplePhotosCatalogCreatorOptions options)
    : TREMOLINE_IMPORT_FOLDER(text("ApplePhotos.Collection.TremolineImport")),
      EXACT_CONVERSION_COLLECTION(text("ApplePhotos.Collection.ExactConversion")),
      APPROX_CONVERSION_COLLECTION(text("ApplePhotos.Collection.ApproxConversion")),
      LOSSY_CONVERSION_COLLECTION(text("ApplePhotos.Collection.LossyConversion")),
      EXCLUDED_IMAGE_TYPES{ImageType::PDF},
      _options(std::move(options)) {}

NewApplePhotosCatalogCreator::~NewApplePhotosCatalogCreator() {
  try {
    close();
  } catch (const std::exception& e) {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return std::string("Cannot complete the Photos library: ") + e.what(); });
  }
}

AdjustmentConversionQuality NewApplePhotosCatalogCreator::conversionQuality(const CatalogType& source,
                                                                            const ImageAdjustmentStack& stack) const {
  return photosConversionQuality(stack, source);
}

void NewApplePhotosCatalogCreator::prepare() {
  if (_isPrepared) return;
  std::vector<std::string> made;
  try {
    _prepareTemplatesAndPaths(made);
    if (!_databaseURL) throw CatalogCreatorError::inconsistentState();
    _readLibrary();
  } catch (...) {
    // Nothing half-made stays: every folder and the library made here go again, newest first.
    const auto left = removePreparedEntries(made);
    _pathURL.reset();
    _bundleURL.reset();
    _finalBundleURL.reset();
    _databaseURL.reset();
    _masterFolderURL.reset();
    _videoFolderURL.reset();
    _renderFolderUrl.reset();
    _entityGenerator.reset();
    _store.reset();
    try {
      throw;
    } catch (const CatalogCreatorError& e) {
      if (left.empty()) throw;
      throw preparationErrorLeaving(e, left);
    } catch (const std::exception& e) {
      KespCatalogKitModule::log(platform::LogLevel::error, [&] {
        return std::string("ApplePhoto failed to prepare due to the following error: ") + e.what();
      });
      const auto error = CatalogCreatorError::cannotInitialize(e.what());
      if (left.empty()) throw error;
      throw preparationErrorLeaving(error, left);
    }
  }
  _isPrepared = true;
}

void NewApplePhotosCatalogCreator::_prepareTemplatesAndPaths(std::vector<std::string>& made) {
  std::optional<fs::path> templatePath;
  if (_options.databaseTemplateUrl) {
    templatePath = *_options.databaseTemplateUrl;
  } else {
    templatePath = PhotosLibraryTemplate::folder();
  }
  if (!templatePath) {
    logLine(platform::LogLevel::severe, "Missing the template catalog file NewApplePhotos.");
    throw CatalogCreatorError::cannotInitialize(
        text("CatalogCreator.Error.MissingDBTemplateFile", {platform::FormatArg("NewApplePhotosAppCatalogBase")}));
  }
  if (!pathExists(*templatePath))
    throw CatalogCreatorError::cannotInitialize(
        text("CatalogCreator.Error.DBTemplateFileNotFound", {platform::FormatArg("NewApplePhotosAppCatalogBase")}));

  const std::string name = _options.outputName();
  if (!core::isPlainPathComponent(name))
    throw CatalogCreatorError::invalidParameter("The name of the new library \"" + name + "\" is no file name");
  const fs::path out = fs::path(_options.outputFolderPath()).lexically_normal();
  const fs::path destination = out / name;
  try {
    makeFolders(destination, made);
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            std::string("Unexpected error: ") + e.what() + ". The directory should not exist");
    throw CatalogCreatorError::cannotInitialize(
        text("CatalogCreator.Error.InconsistentDestinationPath", {platform::FormatArg(std::string(e.what()))}));
  }
  // The library is built under its working name; a finished run gives it its own.
  const fs::path finalBundle = destination / (name + ".photoslibrary");
  const fs::path bundle = partialCatalogPath(finalBundle.string());
  try {
    for (const auto& taken : {finalBundle, bundle}) {
      if (pathExists(taken))
        throw std::system_error(std::make_error_code(std::errc::file_exists), taken.string() + " exists already");
    }
    if (_options.databaseTemplateUrl) {
      PhotosLibraryTemplate::copyPackage(*templatePath, bundle);
    } else {
      PhotosLibraryTemplate::build(*templatePath, bundle);
    }
    made.push_back(bundle.string());
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            std::string("Copying the template database(s) failed because of error: ") + e.what());
    throw CatalogCreatorError::cannotCreateDestination(
        text("CatalogCreator.Error.CannotCopyDBTemplates", {platform::FormatArg(std::string(e.what()))}));
  }

  const fs::path renders = bundle / "resources" / "renders";
  fs::path masters;
  std::optional<fs::path> videos;
  if (_options.embedMediaInLibrary()) {
    masters = bundle / "originals";
    if (!_options.ignoreVideos()) videos = masters;
  } else {
    masters = fs::path(_options._masterFolder.value_or(out.string())) / _options.MASTER_FOLDER_NAME;
    if (!_options.ignoreVideos()) {
      videos = _options._videoFolder ? fs::path(*_options._videoFolder) / _options.VIDEO_FOLDER_NAME
                                     : out / _options.VIDEO_FOLDER_NAME;
    }
    if (pathExists(masters)) {
      logLine(platform::LogLevel::error, "The master destination should be empty");
      throw CatalogCreatorError::cannotCreateDestination(
          text("CatalogCreator.Error.InconsistentDestinationMasterPath"));
    }
    if (videos && pathExists(*videos)) {
      logLine(platform::LogLevel::error, "The video destination should be empty");
      throw CatalogCreatorError::cannotCreateDestination(text("CatalogCreator.Error.InconsistentDestinationVideoPath"));
    }
  }
  try {
    makeFolders(masters, made);
    makeFolders(renders, made);
    if (videos) makeFolders(*videos, made);
  } catch (const std::exception& e) {
    throw CatalogCreatorError::cannotCreateDestination(
        text("CatalogCreator.Error.CannotCreateMasterFolder", {platform::FormatArg(std::string(e.what()))}));
  }
  _masterFolderURL = masters.string();
  _renderFolderUrl = renders.string();
  if (videos) _videoFolderURL = videos->string();
  _pathURL = destination.string();
  _bundleURL = bundle.string();
  _finalBundleURL = finalBundle.string();
  _databaseURL = (bundle / "database" / "Photos.sqlite").string();
}

void NewApplePhotosCatalogCreator::publishCatalog() {
  if (!_bundleURL || !_finalBundleURL || *_bundleURL == *_finalBundleURL) return;
  close();
  publishPartialCatalog(*_bundleURL, *_finalBundleURL);
  // Whatever lay inside the package now lies inside it under its own name.
  const std::string from = *_bundleURL;
  const auto moved = [&](std::optional<std::string>& path) {
    if (path && path->compare(0, from.size(), from) == 0 &&
        (path->size() == from.size() || (*path)[from.size()] == '/'))
      *path = *_finalBundleURL + path->substr(from.size());
  };
  for (auto* path : {&_masterFolderURL, &_renderFolderUrl, &_videoFolderURL, &_databaseURL, &_bundleURL}) moved(*path);
}

void NewApplePhotosCatalogCreator::_readLibrary() {
  core::db::Configuration configuration;
  configuration.foreignKeysEnabled = false;
  core::db::Database db(*_databaseURL, configuration);
  auto store = std::make_shared<PhotosOutputStore>(PhotosOutputStore::read(db));
  // The rows follow the library's own numbering: an entity it lacks is no library we can write.
  for (const auto& name : requiredPhotosEntities()) store->entity(name);
  if (store->hasTable("ZUNIFORMTYPEIDENTIFIER")) store->entity(NewApplePhotosEntity::UniformTypeIdentifier);
  // Every album and folder written hangs below the library's root node.
  std::optional<std::int64_t> root;
  try {
    root = db.fetchValue<std::int64_t>(photos_detail::kRootStructureNodeQuery);
    if (!root)
      throw CatalogError::cannotLoad("The catalog database did not return a valid album structure (no root node).");
  } catch (const std::exception& error) {
    KespCatalogKitModule::log(platform::LogLevel::severe, [&] {
      return "Unable to find the PK for the Apple Photos MyAlbums node. Error was : " + localizedDescriptionOf(error);
    });
    throw CatalogError::cannotLoad(
        "The catalog database could not be accessed as expected when loading the catalog album structure.");
  }
  _albumsRootID = *root;
  _entityGenerator = std::make_shared<GenericEntityGenerator>(store->lastLocalIds(db));
  _store = std::move(store);
  db.close();
}

CreatorDatabases NewApplePhotosCatalogCreator::openDatabases() {
  CreatorDatabases databases;
  if (!_databaseURL) return databases;
  if (!_databaseQueueWrite) {
    try {
      auto queue = std::make_shared<core::db::DatabaseQueue>(*_databaseURL, writeConfiguration());
      queue->writeWithoutTransaction([&](core::db::Database& db) { _bulkJournal = core::db::enterBulkJournal(db); });
      queue->write(
          [&](core::db::Database& db) { _deferredIndexes = core::db::DeferredIndexes::drop(db, bulkTables(db)); });
      _databaseQueueWrite = std::move(queue);
      _libraryFinished = false;
    } catch (const std::exception& e) {
      KespCatalogKitModule::log(platform::LogLevel::error, [&] {
        return std::string("Unexpected error while opening the output database: ") + e.what();
      });
      return databases;
    }
  }
  databases.main = _databaseQueueWrite;
  return databases;
}

std::string NewApplePhotosCatalogCreator::mastersPlacement() const {
  const auto& table = platform::StringTable::shared();
  if (_options.embedMediaInLibrary()) return table.lookup("ApplePhotos.Summary.MastersEmbedded", {});
  // A master the source keeps in its own storage is always copied; a referenced one only with the
  // copy option. Either way the library refers to the file where it lies.
  const std::string folder = _masterFolderURL.value_or(_options.masterFolder());
  return platform::formatText(
      table.lookup(_options.copyReferencedMasterFiles() ? "ApplePhotos.Summary.MastersCopiedBeside"
                                                        : "ApplePhotos.Summary.MastersReferenced",
                   {}),
      {platform::FormatArg(folder)});
}

std::function<void(core::db::Database&)> NewApplePhotosCatalogCreator::databaseWorkBesideFiles() {
  return [this](core::db::Database& db) {
    std::lock_guard lock(_finishMutex);
    if (_libraryFinished || _deferredIndexes.empty()) return;
    // The resource and bookmark rows come after the files. The indexes count as made once their
    // transaction committed: otherwise the library's finishing makes them.
    auto pending = _deferredIndexes;
    // No worker threads for the sorts: here they only cost time.
    core::db::withIndexSortsOnFile(
        db,
        [&] {
          db.inTransaction([&](core::db::Database& d) {
            pending.restoreBefore(d, {"ZINTERNALRESOURCE", "ZFILESYSTEMBOOKMARK"});
          });
        },
        useWritingCacheSettings);
    _deferredIndexes = std::move(pending);
  };
}

void NewApplePhotosCatalogCreator::finishLibrary(core::db::Database& db) {
  std::lock_guard lock(_finishMutex);
  if (_libraryFinished || !_store) return;
  // The counts below read the assets by import session: the indexes come back first.
  if (!_deferredIndexes.empty()) {
    core::db::withIndexSortsOnFile(
        db, [&] { _deferredIndexes.restore(db); }, useWritingCacheSettings);
  }
  // An import session is written before its assets; one that got none (its masters all failed or
  // were left out) is no import, and other readers refuse an empty one. The others count and span
  // the assets they got.
  const auto session = _store->entity(NewApplePhotosEntity::ImportSession);
  db.execute(
      "DELETE FROM ZGENERICALBUM WHERE Z_ENT = ? AND ZKIND = 1506 AND NOT EXISTS (SELECT 1 FROM ZASSET WHERE "
      "ZASSET.ZIMPORTSESSION = ZGENERICALBUM.Z_PK)",
      {session});
  // One pass over each session's assets by the session index: a count by kind of its own looked
  // the assets up through the index of kinds, every asset of the library for every session.
  db.execute(
      "UPDATE ZGENERICALBUM SET (ZCACHEDCOUNT, ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT, ZSTARTDATE, ZENDDATE) = "
      "(SELECT count(*), count(CASE WHEN ZKIND = 0 THEN 1 END), count(CASE WHEN ZKIND = 1 THEN 1 END), "
      "min(ZDATECREATED), max(ZDATECREATED) FROM ZASSET WHERE ZIMPORTSESSION = ZGENERICALBUM.Z_PK) "
      "WHERE Z_ENT = ? AND ZKIND = 1506",
      {session});
  // An album is written from the source's members: it counts those that became assets, photos
  // and videos apart, as Photos shows them.
  const auto album = std::to_string(_store->entity(NewApplePhotosEntity::Album));
  const auto asset = std::to_string(_store->entity(NewApplePhotosEntity::Asset));
  db.execute(
      "UPDATE ZGENERICALBUM SET (ZCACHEDCOUNT, ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT) = (SELECT count(*), "
      "count(CASE WHEN a.ZKIND = 0 THEN 1 END), count(CASE WHEN a.ZKIND = 1 THEN 1 END) FROM Z_" +
          album + "ASSETS j JOIN ZASSET a ON a.Z_PK = j.Z_" + asset + "ASSETS WHERE j.Z_" + album +
          "ALBUMS = ZGENERICALBUM.Z_PK) WHERE Z_ENT = ? AND ZKIND = 2",
      {_store->entity(NewApplePhotosEntity::Album)});
  restoreStoreTriggers(db, *_store);
  raiseKeyMaxima(db);
  _libraryFinished = true;
}

void NewApplePhotosCatalogCreator::close() {
  if (!_databaseQueueWrite) return;
  const auto queue = std::move(_databaseQueueWrite);
  _databaseQueueWrite.reset();
  // Whatever ended the run (a failed task, a cancel), the library keeps its triggers and keys.
  std::exception_ptr failure;
  try {
    queue->write([&](core::db::Database& db) { finishLibrary(db); });
  } catch (...) {
    failure = std::current_exception();
  }
  // The library keeps Photos' own journal, and is on disk, whatever the export left behind.
  if (_bulkJournal) {
    _bulkJournal = false;
    try {
      queue->writeWithoutTransaction([](core::db::Database& db) { core::db::leaveBulkJournal(db); });
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  queue->close();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tremoline::kit
