#include "kit/captureone/creator/captureone_catalog_creator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/db/bulk_journal.h"
#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "core/db/row.h"
#include "core/util/path_string_helpers.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/captureone/tasks/captureone_tasks.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/crypto/digest.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

using platform::LogLevel;

std::string text(std::string_view key, const std::vector<platform::FormatArg>& arguments = {}) {
  return platform::formatText(localizedString(key), arguments);
}

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The topmost folder `path` would add, so a failure removes exactly what was made.
fs::path topmostMissing(const fs::path& path) {
  fs::path top = path;
  while (top.has_parent_path() && top.parent_path() != top && !pathExists(top.parent_path())) top = top.parent_path();
  return top;
}

void writingSettings(core::db::Database& db) {
  db.execute("PRAGMA temp_store = MEMORY");
  // A write of thousands of variants touches far more pages than SQLite's default cache holds:
  // spilling them to the file before the commit wrote many of them twice. 16 MiB writes the same
  // bytes as 32 for a fraction more reads; a larger cache only kept clean pages, which set the
  // run's peak memory.
  db.execute("PRAGMA cache_size = -16384");
}

// The tables with indexes of their own, in the order of their indexes in the schema, so that the
// indexes made again follow one another as they did.
std::vector<std::string> indexedTables(core::db::Database& db) {
  std::vector<std::string> tables;
  db.forEachRow("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid", {},
                [&](const core::db::Row& row) {
                  auto table = row.require<std::string>(0);
                  if (std::find(tables.begin(), tables.end(), table) == tables.end())
                    tables.push_back(std::move(table));
                });
  return tables;
}

// The catalog's tables with keys of their own, in the catalog's order: each one's keys go on from its
// largest, also in tables the writer leaves alone, so that every count is the table's.
const std::vector<std::string> kKeyedTables = {"ZDOCUMENTCONTENT",
                                               "ZVERSIONINFO",
                                               "ZCAPTUREPILOT",
                                               "ZCOLLECTION",
                                               "ZENABLEDOUTPUTRECIPE",
                                               "ZKEYWORD",
                                               "ZIMAGE",
                                               "ZIMAGEINCOLLECTION",
                                               "ZIMAGEINCOLLECTIONPROPERTIES",
                                               "ZPATHLOCATION",
                                               "ZPROCESSHISTORY",
                                               "ZSELECTEDVARIANTS",
                                               "ZSIDECAR",
                                               "ZSTACK",
                                               "ZSTACKIMAGELINK",
                                               "ZVARIANT",
                                               "ZVARIANTLAYER",
                                               "ZVARIANTMETADATA",
                                               "ZVARIANTINCOLLECTION"};

}  // namespace

std::shared_ptr<CaptureOneCatalogCreator> CaptureOneCatalogCreator::make(const CatalogCreatorOptions* options) {
  const auto* captureOne = dynamic_cast<const CaptureOneCatalogCreatorOptions*>(options);
  if (!captureOne) return nullptr;
  return std::shared_ptr<CaptureOneCatalogCreator>(new CaptureOneCatalogCreator(*captureOne));
}

CaptureOneCatalogCreator::CaptureOneCatalogCreator(CaptureOneCatalogCreatorOptions options)
    : TREMOLINE_IMPORT_FOLDER(localizedString("CaptureOne.Collection.TremolineImport")),
      EXACT_CONVERSION_COLLECTION(localizedString("CaptureOne.Collection.ExactConversion")),
      APPROX_CONVERSION_COLLECTION(localizedString("CaptureOne.Collection.ApproxConversion")),
      LOSSY_CONVERSION_COLLECTION(localizedString("CaptureOne.Collection.LossyConversion")),
      uuidOfTremolineCollectionSet(platform::randomUUIDText()),
      _options(std::move(options)) {}

CaptureOneCatalogCreator::~CaptureOneCatalogCreator() {
  try {
    closeDatabases();
  } catch (const std::exception& e) {
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Cannot close the output catalog: ") + e.what());
  }
}

std::unique_ptr<CatalogCreatorOptions> CaptureOneCatalogCreator::options() const { return _options.clone(); }

std::optional<std::string> CaptureOneCatalogCreator::catalogURL() const {
  if (!_databaseURL) return std::nullopt;
  return fs::path(*_databaseURL).parent_path().string();
}

std::map<std::string, std::int64_t> CaptureOneCatalogCreator::lastLocalIds(core::db::Database& db) {
  std::map<std::string, std::int64_t> counts;
  for (const auto& table : kKeyedTables) {
    bool present = false;
    try {
      present = db.hasTable(table);
    } catch (const std::exception&) {
      // A table that cannot be looked up is as one that is not there.
    }
    if (!present) {
      TREMOLINE_KIT_LOG(LogLevel::info,
                        "DB table " + table + " does not exist in this version of the CaptureOne database.");
      continue;
    }
    try {
      if (const auto top = db.fetchValue<std::int64_t>("SELECT max(" + table + ".Z_PK) FROM " + table))
        counts[table] = *top;
    } catch (const std::exception& e) {
      TREMOLINE_KIT_LOG(LogLevel::severe,
                        "lastLocalId can't be retreived for " + table + ", due to the following error: " + e.what());
    }
  }
  return counts;
}

void CaptureOneCatalogCreator::_prepareTemplatesAndPaths(std::vector<std::string>& made) {
  const auto& o = _options;
  const std::string suffix(templateSuffix(o._targetLibraryVersion));
  const std::string templateBaseName = "COCatalogBase" + suffix;

  // 1-3: the template, ours from SQL text unless the options name a built one.
  std::optional<CaptureOneTemplateFiles> templateFiles;
  std::optional<fs::path> templateDatabase;
  if (o.databaseTemplateUrl) {
    if (!pathExists(*o.databaseTemplateUrl)) {
      throw CatalogCreatorError::cannotInitialize(
          text("CatalogCreator.Error.DBTemplateFileNotFound", {platform::FormatArg(templateBaseName + ".cocatalog")}));
    }
    templateDatabase = fs::path(*o.databaseTemplateUrl) /
                       (o.databaseTemplateName.value_or(templateBaseName) + "." + catalogDatabaseExtension);
  } else {
    templateFiles = CaptureOneCatalogTemplate::files(o._targetLibraryVersion);
    if (!templateFiles) {
      TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Missing the template catalog file CaptureOne."));
      throw CatalogCreatorError::cannotInitialize(
          text("CatalogCreator.Error.MissingDBTemplateFile", {platform::FormatArg(templateBaseName + ".cocatalog")}));
    }
  }

  // 4: the destination folder, reused when it is one. The name is outside input: one component.
  const std::string name = core::sanitizedPathComponent(o._outputName);
  const fs::path pathURL = fs::path(o._outputFolderPath) / name;
  {
    std::error_code error;
    if (!fs::is_directory(pathURL, error)) {
      try {
        if (pathExists(pathURL))
          throw std::system_error(std::make_error_code(std::errc::not_a_directory), pathURL.string());
        const auto top = topmostMissing(pathURL);
        fs::create_directories(pathURL);
        made.push_back(top.string());
      } catch (const std::exception& e) {
        TREMOLINE_KIT_LOG(LogLevel::error,
                          std::string("Unexpected error: ") + e.what() + ". The directory should not exist");
        throw CatalogCreatorError::cannotInitialize(
            text("CatalogCreator.Error.InconsistentDestinationPath", {platform::FormatArg(std::string(e.what()))}));
      }
    }
  }

  // 5: the package and its database, built under the package's working name; an existing package
  // is never written into.
  const fs::path finalPackage = pathURL / (name + "." + catalogPackageExtension);
  const fs::path package = partialCatalogPath(finalPackage.string());
  const fs::path databaseURL = package / (name + "." + catalogDatabaseExtension);
  try {
    for (const auto& taken : {finalPackage, package}) {
      if (pathExists(taken)) throw std::system_error(std::make_error_code(std::errc::file_exists), taken.string());
    }
    fs::create_directory(package);
    made.push_back(package.string());
    if (templateFiles) {
      CaptureOneCatalogTemplate::build(*templateFiles, databaseURL);
    } else {
      fs::copy_file(*templateDatabase, databaseURL, fs::copy_options::none);
    }
    made.push_back(databaseURL.string());
  } catch (const std::exception& e) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      std::string("Copying the template database(s) failed because of error: ") + e.what());
    throw CatalogCreatorError::cannotCreateDestination(
        text("CatalogCreator.Error.CannotCopyDBTemplates", {platform::FormatArg(std::string(e.what()))}));
  }

  // 6-8: the media folders beside the destination; nothing may be there yet.
  const auto freshFolder = [&](const std::string& path, const char* existsKey, const char* createKey,
                               const char* existsLog) {
    if (pathExists(path)) {
      TREMOLINE_KIT_LOG(LogLevel::error, std::string(existsLog));
      throw CatalogCreatorError::cannotCreateDestination(text(existsKey));
    }
    try {
      const auto top = topmostMissing(path);
      fs::create_directories(path);
      made.push_back(top.string());
    } catch (const std::exception& e) {
      throw CatalogCreatorError::cannotCreateDestination(text(createKey, {platform::FormatArg(std::string(e.what()))}));
    }
    return path;
  };
  const std::string root = o._outputFolderPath;
  if (o._previewImportType != PreviewImportType::Never) {
    _previewFolderURL =
        freshFolder(o.folderPath(CatalogCreatorOutputFolderType::previewMasters(), root),
                    "CatalogCreator.Error.InconsistentDestinationPreviewsPath",
                    "CatalogCreator.Error.CannotCreatePreviewFolder", "The previews destination should be empty");
  }
  _masterFolderURL =
      freshFolder(o.folderPath(CatalogCreatorOutputFolderType::photoMasters(), root),
                  "CatalogCreator.Error.InconsistentDestinationMasterPath",
                  "CatalogCreator.Error.CannotCreateMasterFolder", "The master destination should be empty");
  if (!o._ignoreVideos) {
    _videoFolderURL =
        freshFolder(o.folderPath(CatalogCreatorOutputFolderType::videoMasters(), root),
                    "CatalogCreator.Error.InconsistentDestinationVideoPath",
                    "CatalogCreator.Error.CannotCreateMasterFolder", "The video destination should be empty");
  }
  _pathURL = pathURL.string();
  _databaseURL = databaseURL.string();
  _finalCatalogURL = finalPackage.string();
}

void CaptureOneCatalogCreator::publishCatalog() {
  const auto working = catalogURL();
  if (!working || !_finalCatalogURL || *working == *_finalCatalogURL) return;
  closeDatabases();
  publishPartialCatalog(*working, *_finalCatalogURL);
  _databaseURL = (fs::path(*_finalCatalogURL) / fs::path(*_databaseURL).filename()).string();
}

void CaptureOneCatalogCreator::prepare() {
  if (_isPrepared) return;
  std::vector<std::string> made;
  try {
    _prepareTemplatesAndPaths(made);
    if (!_databaseURL) throw CatalogCreatorError::inconsistentState();
    core::db::Configuration configuration;
    configuration.prepareDatabase.push_back([](core::db::Database& db) {
      db.execute("PRAGMA synchronous = NORMAL");
      writingSettings(db);
    });
    _databaseQueueWrite = std::make_shared<core::db::DatabaseQueue>(*_databaseURL, configuration);
    // No one else has the new catalog open, and it keeps its working name until it is whole: its
    // rollback journal can stay in memory, with one sync at the end instead of several per commit.
    _databaseQueueWrite->writeWithoutTransaction(
        [&](core::db::Database& db) { _bulkJournal = core::db::enterBulkJournal(db); });
    // Each index kept up to date cost more on every one of a run's inserts than it costs to build
    // once from the rows; the writer looks its own rows up by key only.
    _databaseQueueWrite->write(
        [&](core::db::Database& db) { _deferredIndexes = core::db::DeferredIndexes::drop(db, indexedTables(db)); });
    std::map<std::string, std::int64_t> counts;
    try {
      _databaseQueueWrite->read([&](core::db::Database& db) {
        counts = lastLocalIds(db);
        try {
          _templateKinds = CaptureOneCatalogTemplate::entityKinds(db, CaptureOneCatalogTemplate::kindNotedTables());
        } catch (const std::exception& e) {
          // Without them the maxima are read from every row at the close.
          TREMOLINE_KIT_LOG(LogLevel::info, std::string("The template's entity kinds were not read: ") + e.what());
        }
      });
    } catch (const std::exception& error) {
      // Without its generator the export cannot number a row: the preparation fails, logged.
      TREMOLINE_KIT_LOG(platform::LogLevel::severe,
                        std::string("CaptureOneEntityGenerator can't be generated due to the following error: ") +
                            localizedDescriptionOf(error));
      throw;
    }
    _entityGenerator = std::make_shared<GenericEntityGenerator>(std::move(counts));
  } catch (...) {
    _databaseQueueWrite.reset();
    _bulkJournal = false;
    _deferredIndexes = {};
    _templateKinds.reset();
    const auto left = removePreparedEntries(made);
    _pathURL.reset();
    _databaseURL.reset();
    _finalCatalogURL.reset();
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
}

CreatorDatabases CaptureOneCatalogCreator::openDatabases() {
  if (!_databaseURL) return {};
  if (!_databaseQueueWrite) {
    try {
      _databaseQueueWrite = std::make_shared<core::db::DatabaseQueue>(*_databaseURL);
    } catch (const std::exception& e) {
      TREMOLINE_KIT_LOG(LogLevel::error,
                        std::string("Unexpected error while opening the output database: ") + e.what());
      return {};
    }
  }
  return {_databaseQueueWrite, nullptr};
}

void CaptureOneCatalogCreator::startWritingBack() {
  // Without syncs the kernel kept every written page for the close's sync, which then waited on the
  // disk for all of them at once.
  if (!_bulkJournal || !_databaseURL) return;
  if (_writingBack.valid() && _writingBack.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  if (_writingBack.valid()) _writingBack.get();
  // Only a head start: the close's sync still makes the catalog durable, so a failure here is none.
  try {
    _writingBack = std::async(std::launch::async, [path = *_databaseURL] {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      ::close(fd);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the sync at the close does it all.
  }
}

void CaptureOneCatalogCreator::closeDatabases() {
  if (auto work = std::exchange(_beforeClosing, {})) work();
  if (!_databaseQueueWrite) {
    if (_writingBack.valid()) _writingBack.wait();
    return;
  }
  const auto queue = std::move(_databaseQueueWrite);
  _databaseQueueWrite.reset();
  try {
    queue->write([](core::db::Database& db) { dropUnarrivedRemovalIndexes(db); });
  } catch (const std::exception& e) {
    // The indexes only make the catalog larger: its rows are what they should be.
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Cannot drop the removal indexes: ") + e.what());
  }
  // What the last steps wrote goes to disk while the indexes are made, unless the parts' write-back
  // still runs.
  startWritingBack();
  std::exception_ptr failure;
  // A catalog is only whole with its indexes. Their keys are sorted on file, so that the build does
  // not hold them all in memory beside the run.
  try {
    if (!_deferredIndexes.empty()) {
      queue->writeWithoutTransaction([&](core::db::Database& db) {
        core::db::withIndexSortsOnFile(
            db, [&] { _deferredIndexes.restore(db); }, writingSettings, 4);
      });
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (_writingBack.valid()) _writingBack.wait();
  if (std::exchange(_bulkJournal, false)) {
    try {
      queue->writeWithoutTransaction([](core::db::Database& db) { core::db::leaveBulkJournalForRollbackJournal(db); });
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  queue->close();
  // A catalog that may not be on disk is not published.
  if (failure) std::rethrow_exception(failure);
}

AdjustmentConversionQuality CaptureOneCatalogCreator::conversionQuality(const CatalogType& source,
                                                                        const ImageAdjustmentStack& stack) const {
  // Without the master at hand its file is taken for a rendered one.
  return captureOneConversionQuality(source, stack, ImageType::Unknown);
}

CaptureOneConversionOutcome convertIntoCaptureOne(const std::shared_ptr<CatalogHelper>& reader,
                                                  const CaptureOneCatalogCreatorOptions& options,
                                                  const std::function<void(const CatalogCreationState&)>& onState,
                                                  const std::function<bool()>& cancel) {
  CaptureOneConversionOutcome outcome;
  auto creator = CaptureOneCatalogCreator::make(&options);
  auto run = runConversion(reader, creator, onState, cancel, [&] { outcome.catalogPath = creator->databaseURL(); });
  if (creator->databaseURL()) outcome.catalogPath = creator->databaseURL();
  outcome.result = std::move(run.result);
  outcome.error = run.error;
  return outcome;
}

}  // namespace tremoline::kit
