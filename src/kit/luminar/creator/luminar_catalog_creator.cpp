/*
 * Creates the destination of a Luminar conversion and looks after it until it is published or
 * removed. prepare() makes the folders and the three databases, noting each new entry in _made,
 * and seeds the id generator; openDatabases() then hands out the two write queues. During the run
 * addVersion() gathers the members of the special collections, which takeSpecialMembers() gives up
 * once, and conversionQuality() rates a version's edits. publishCatalog() closes the queues and
 * gives the catalog its final name, whereas removeDestination() drops them and removes what _made
 * lists.
 */
#include "kit/luminar/creator/luminar_catalog_creator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/luminar/creator/luminar_catalog_template.h"
#include "kit/luminar/luminar_records.h"
#include "kit/luminar/tasks/luminar_tasks.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

void logLine(platform::LogLevel level, const std::string& text, const char* operation) {
  KespCatalogKitModule::log(level, [&] { return std::string(operation) + ": " + text; });
}

// Examines the entry itself and does not follow a link, so a link whose target is gone still
// counts as existing and its name as taken.
bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The topmost folder of `path` that does not exist yet: what creating it makes.
fs::path topmostMissing(const fs::path& path) {
  // With only /out present, /out/a/b/c gives /out/a; if the parent exists already, the path itself
  // comes back. The comparison of a path with its own parent ends the climb at the root.
  fs::path top = path;
  while (top.has_parent_path() && top.parent_path() != top && !pathExists(top.parent_path())) top = top.parent_path();
  return top;
}

// SQLite sets foreign key enforcement for each connection, so prepare() and openDatabases() both
// open their queues with this one configuration.
core::db::Configuration writerConfiguration() {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWrite;
  configuration.foreignKeysEnabled = false;
  return configuration;
}

}  // namespace

// Null options and options of another writer both fail the cast and give a null pointer, which the
// caller has to check. The creator works on its own copy of the options.
std::shared_ptr<LuminarCatalogCreator> LuminarCatalogCreator::make(const CatalogCreatorOptions* options) {
  const auto* luminar = dynamic_cast<const LuminarCatalogCreatorOptions*>(options);
  if (!luminar) return nullptr;
  return std::shared_ptr<LuminarCatalogCreator>(new LuminarCatalogCreator(*luminar));
}

LuminarCatalogCreator::LuminarCatalogCreator(LuminarCatalogCreatorOptions options)
    : TREMOLINE_IMPORT_FOLDER(luminarText("Luminar.Collection.TremolineImport")),
      EXACT_CONVERSION_COLLECTION(luminarText("Luminar.Collection.ExactConversion")),
      APPROX_CONVERSION_COLLECTION(luminarText("Luminar.Collection.ApproxConversion")),
      LOSSY_CONVERSION_COLLECTION(luminarText("Luminar.Collection.LossyConversion")),
      VERSIONS_COLLECTION(luminarText("Luminar.Collection.Versions")),
      MIGRATED_PREVIEWS_COLLECTION(luminarText("Luminar.Collection.MigratedPreviews")),
      _options(std::move(options)) {
  // The name stays empty when no previews are imported, and isMadeWithFirstMember() relies on that
  // to answer false.
  if (_options._previewImportType != PreviewImportType::Never)
    _migratedPreviewsCollAlbumName =
        MIGRATED_PREVIEWS_COLLECTION + " (" + localizedDescription(_options._previewImportType) + ")";
}

// An exception leaving a destructor would end the process, so a failing close is swallowed here.
// Callers who need to know about it call close() or publishCatalog() themselves.
LuminarCatalogCreator::~LuminarCatalogCreator() {
  try {
    close();
  } catch (const std::exception&) {
  }
  // A run that never finished leaves its catalog under the working name, as every catalog writer
  // does: the conversion decides what of it goes.
}

std::unique_ptr<CatalogCreatorOptions> LuminarCatalogCreator::options() const { return _options.clone(); }

// The order matters: templates are checked before anything is created, and the paths that
// openDatabases() and publishCatalog() test are set at the very end. A throw on the way leaves its
// traces in _made, from which prepare() cleans up.
void LuminarCatalogCreator::_prepareTemplatesAndPaths() {
  static constexpr const char* kOperation = "_prepareTemplatesAndPaths()";
  const auto& o = _options;
  const auto missing = [](const std::string& what) {
    return CatalogCreatorError::cannotInitialize(
        luminarText("CatalogCreator.Error.MissingDBTemplateFile", {platform::FormatArg(what)}));
  };
  const auto notFound = [](const std::string& what) {
    return CatalogCreatorError::cannotInitialize(
        luminarText("CatalogCreator.Error.DBTemplateFileNotFound", {platform::FormatArg(what)}));
  };
  const std::string templateName = std::string(luminarTemplateName(o.appVersion));
  const std::string extension = std::string(luminarCatalogExtension(o.appVersion));

  // 1-4: the templates: ours are SQL text, a given one is a file that must be there.
  const auto folder = LuminarCatalogTemplate::folder();
  // The bundled folder is needed only where no template file was given.
  if (!o.databaseTemplateUrl && !folder) {
    logLine(platform::LogLevel::severe, "Missing the template catalog file 'L4CatalogBase' for Skylum Luminar",
            kOperation);
    throw missing(templateName + "." + extension);
  }
  // All given templates are checked before the first folder is made, so a wrong path costs no
  // clean-up.
  for (const auto& given : {o.databaseTemplateUrl, o.migrationDatabaseTemplateUrl, o.cacheDatabaseTemplateUrl}) {
    if (given && !pathExists(*given)) throw notFound(*given);
  }
  if (o.appVersion == LuminarAppVersion::luminarAI && !o.cacheDatabaseTemplateUrl && !folder) {
    logLine(platform::LogLevel::severe, "Missing the template catalog file 'cache_db' for Skylum Luminar", kOperation);
    throw missing(CACHE_DB_NAME);
  }
  if (!o.migrationDatabaseTemplateUrl && !folder) {
    logLine(platform::LogLevel::severe, "Missing the template catalog file 'migration_db' for Skylum Luminar",
            kOperation);
    throw missing(MIGRATION_DB_NAME);
  }

  // 5: the catalog folder, named after the catalog as one path component whatever its name holds.
  const std::string outputName = core::sanitizedPathComponent(o._outputName);
  const fs::path pathURL = (fs::path(o._outputFolderPath) / outputName).lexically_normal();
  logLine(platform::LogLevel::debug, "pathURL -> " + pathURL.string(), kOperation);
  // An existing folder is accepted but not noted in _made: it was there before the run, so removal
  // must leave it. The files created in it are noted one by one.
  if (!fs::is_directory(pathURL)) {
    try {
      if (pathExists(pathURL))
        throw std::system_error(std::make_error_code(std::errc::not_a_directory), pathURL.string());
      // Has to be asked before the folders are created, since afterwards nothing is missing and
      // the answer would be the innermost folder. One entry then stands for the whole new branch.
      const auto top = topmostMissing(pathURL);
      fs::create_directories(pathURL);
      _made.push_back(top.string());
    } catch (const std::exception& e) {
      logLine(platform::LogLevel::error,
              "Unexpected error: " + localizedDescriptionOf(e) + ". The directory should not exist", kOperation);
      throw CatalogCreatorError::cannotInitialize(luminarText("CatalogCreator.Error.InconsistentDestinationPath",
                                                              {platform::FormatArg(localizedDescriptionOf(e))}));
    }
  }
  // 6-8: the three databases, each created exclusively.
  // The catalog file is written under its working name: the other two files alone are no catalog.
  const fs::path finalDatabaseURL = pathURL / (outputName + "." + extension);
  const fs::path databaseURL = partialCatalogPath(finalDatabaseURL.string());
  const fs::path migrationURL = pathURL / (std::string(MIGRATION_DB_NAME) + "." + DB_FILE_EXTENSION);
  const fs::path cacheURL = pathURL / (std::string(CACHE_DB_NAME) + "." + DB_FILE_EXTENSION);
  logLine(platform::LogLevel::debug, "databaseURL -> " + finalDatabaseURL.string(), kOperation);
  logLine(platform::LogLevel::debug, "migrationDatabaseURL -> " + migrationURL.string(), kOperation);
  try {
    const auto one = [&](const std::optional<std::string>& given, const fs::path& to,
                         const std::function<void()>& build) {
      // Refuses a name that is taken before noting it, so _made cannot come to list a file that
      // belonged to someone else.
      if (pathExists(to)) throw std::system_error(std::make_error_code(std::errc::file_exists), to.string());
      // Noted before it is written: a copy or build that fails halfway leaves its file too.
      _made.push_back(to.string());
      if (given) {
        LuminarCatalogTemplate::copyTemplate(*given, to);
      } else {
        build();
      }
    };
    // Only the working name is written now, but the final one is checked as well; otherwise the
    // conflict would surface at publishing, after the whole run.
    if (pathExists(finalDatabaseURL))
      throw std::system_error(std::make_error_code(std::errc::file_exists), finalDatabaseURL.string());
    one(o.databaseTemplateUrl, databaseURL, [&] { LuminarCatalogTemplate::buildCatalog(o.appVersion, databaseURL); });
    one(o.migrationDatabaseTemplateUrl, migrationURL,
        [&] { LuminarCatalogTemplate::buildMigrationDatabase(migrationURL); });
    one(o.cacheDatabaseTemplateUrl, cacheURL, [&] { LuminarCatalogTemplate::buildCacheDatabase(cacheURL); });
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            "Copying the template database(s) failed because of error: " + localizedDescriptionOf(e), kOperation);
    throw CatalogCreatorError::cannotCreateDestination(
        luminarText("CatalogCreator.Error.CannotCopyDBTemplates", {platform::FormatArg(localizedDescriptionOf(e))}));
  }
  // 9: History and its resources folder.
  const fs::path history = pathURL / HISTORY_FOLDER_NAME;
  logLine(platform::LogLevel::debug, "historyFolderPath -> " + history.string(), kOperation);
  logLine(platform::LogLevel::debug, "resourcesFolderPath -> " + (history / RESOURCES_FOLDER_NAME).string(),
          kOperation);
  try {
    const auto top = topmostMissing(history / RESOURCES_FOLDER_NAME);
    fs::create_directories(history / RESOURCES_FOLDER_NAME);
    _made.push_back(top.string());
  } catch (const std::exception& e) {
    throw CatalogCreatorError::cannotCreateDestination(luminarText("LuminarCreator.Error.CannotCreateHistoryFolder",
                                                                   {platform::FormatArg(localizedDescriptionOf(e))}));
  }
  // 10-12: the media folders must not exist yet.
  const auto freshFolder = [&](const std::string& path, const char* existsKey, const char* createKey,
                               const char* existsLog) -> std::string {
    // Even an empty folder is refused. What is noted below was therefore made by this run.
    if (pathExists(path)) {
      logLine(platform::LogLevel::error, existsLog, kOperation);
      throw CatalogCreatorError::cannotCreateDestination(luminarText(existsKey));
    }
    try {
      const auto top = topmostMissing(path);
      fs::create_directories(path);
      _made.push_back(top.string());
    } catch (const std::exception& e) {
      throw CatalogCreatorError::cannotCreateDestination(
          luminarText(createKey, {platform::FormatArg(localizedDescriptionOf(e))}));
    }
    return path;
  };
  const std::string base = o._outputFolderPath;
  // Without previews no folder is made and the path stays unset.
  if (o._previewImportType != PreviewImportType::Never) {
    _previewFolderURL =
        freshFolder(o.folderPath(CatalogCreatorOutputFolderType::previewMasters(), base),
                    "CatalogCreator.Error.InconsistentDestinationPreviewsPath",
                    "CatalogCreator.Error.CannotCreatePreviewFolder", "The previews destination should be empty");
  }
  _masterFolderURL =
      freshFolder(o.folderPath(CatalogCreatorOutputFolderType::photoMasters(), base),
                  "CatalogCreator.Error.InconsistentDestinationMasterPath",
                  "CatalogCreator.Error.CannotCreateMasterFolder", "The master destination should be empty");
  // Three outcomes: a separate hierarchy with videos ignored has no video folder, one with videos
  // gets a new folder, and a shared hierarchy reuses the master folder. The last must not go
  // through freshFolder, which would refuse the folder made a moment ago.
  if (o.separateImageAndVideoMasterHierarchies) {
    if (o._ignoreVideos) {
      _videoFolderURL.reset();
    } else {
      _videoFolderURL =
          freshFolder(o.folderPath(CatalogCreatorOutputFolderType::videoMasters(), base),
                      "CatalogCreator.Error.InconsistentDestinationVideoPath",
                      "CatalogCreator.Error.CannotCreateMasterFolder", "The video destination should be empty");
    }
  } else {
    _videoFolderURL = _masterFolderURL;
  }
  // Set only now that everything exists, because openDatabases() and publishCatalog() take a set
  // path as a sign that there is a catalog to work on.
  _pathURL = pathURL.string();
  _databaseURL = databaseURL.string();
  _finalDatabaseURL = finalDatabaseURL.string();
  _migrationDatabaseURL = migrationURL.string();
}

// Closing comes first, so that the journal settings are restored and the file is synced before it
// gets its final name. Afterwards both paths are equal and a second call does nothing; if
// publishing throws, the path still holds the working name and the call can be repeated.
void LuminarCatalogCreator::publishCatalog() {
  if (!_databaseURL || !_finalDatabaseURL || *_databaseURL == *_finalDatabaseURL) return;
  close();
  publishPartialCatalog(*_databaseURL, *_finalDatabaseURL);
  _databaseURL = _finalDatabaseURL;
}

// The queues are dropped without the journal change and sync of close(), which would be wasted on
// files about to go. The result lists what could not be removed, and since _made is emptied, a
// second call does not try those entries again.
std::vector<std::string> LuminarCatalogCreator::removeDestination() {
  _databaseQueueWrite.reset();
  _migrationDatabaseQueueWrite.reset();
  auto left = removePreparedEntries(_made);
  _made.clear();
  return left;
}

// Does nothing once it has succeeded. After a failure the flag is still false and the paths are
// reset, so it can be called again.
void LuminarCatalogCreator::prepare() {
  if (_isPrepared) return;
  try {
    _prepareTemplatesAndPaths();
    if (!_databaseURL) throw CatalogCreatorError::inconsistentState();
    // The copied catalog must open and seed the generator: a catalog we cannot read back is no destination.
    core::db::DatabaseQueue queue(*_databaseURL, writerConfiguration());
    std::map<std::string, std::int64_t> counts;
    queue.writeWithoutTransaction([&](core::db::Database& db) {
      // SQLite keeps WAL mode in the database file, so a given template may bring it along.
      // Switching to DELETE makes the catalog a single file that can be renamed by itself, and the
      // switch needs to happen outside a transaction.
      db.execute("PRAGMA journal_mode=DELETE");
      // A catalog our reader cannot read back is no destination: it must carry its version row.
      const auto version = db.fetchValue<std::int64_t>("SELECT db_version FROM settings");
      // A missing row and a version below the minimum are refused alike.
      if (!version || *version < LuminarSettings::minimumDatabaseVersion)
        throw std::runtime_error("The new catalog " + *_databaseURL + " holds no readable settings row");
      for (const auto kind : allLuminarStructures()) {
        // Kinds without a local id need no counter. The others start from the last id the template
        // uses, or from 0 for a table without one, so that new rows do not collide with the
        // template's.
        if (!hasLocalId(kind)) continue;
        counts[std::string(tableName(kind))] = lastLocalId(kind, db).value_or(0);
      }
    });
    // Closed here because this queue serves only the check; openDatabases() opens its own later.
    queue.close();
    _entityGenerator = std::make_shared<GenericEntityGenerator>(std::move(counts));
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::severe,
            "LuminarCreator failed to prepare due to the following error: " + localizedDescriptionOf(e), "prepare()");
    // Leave the destination as it was, so that a retry with the same names works.
    const auto left = removeDestination();
    // Cleared so that openDatabases() and addVersion() do nothing after a failed preparation
    // instead of working on removed files.
    _entityGenerator.reset();
    _pathURL.reset();
    _databaseURL.reset();
    _finalDatabaseURL.reset();
    _migrationDatabaseURL.reset();
    _masterFolderURL.reset();
    _previewFolderURL.reset();
    _videoFolderURL.reset();
    // Leftovers take precedence over the plain error, since they can block a retry with the same
    // name. Otherwise a CatalogCreatorError goes on unchanged, and any other exception is wrapped
    // as cannotCreateDestination.
    if (!left.empty()) throw preparationErrorLeaving(e, left);
    if (dynamic_cast<const CatalogCreatorError*>(&e)) throw;
    throw CatalogCreatorError::cannotCreateDestination(localizedDescriptionOf(e));
  }
  _isPrepared = true;
}

namespace {

// While the run writes, the journals stay in memory and nothing waits for the disk at each commit:
// a run that does not end removes its catalog anyway. Closing puts both back on disk.
void enterBulkJournal(core::db::Database& db) {
  // SQLite does not let these settings change inside a transaction, so callers run this through
  // writeWithoutTransaction.
  db.fetchValue<std::string>("PRAGMA journal_mode = MEMORY");
  db.execute("PRAGMA synchronous = OFF");
}

// Going back to FULL affects later commits only; those made with synchronous off may still sit in
// the system's cache. The fsync pushes out the file's pending data whichever descriptor wrote it.
// If the file cannot be opened, that step is skipped without an error.
void leaveBulkJournal(core::db::Database& db) {
  db.fetchValue<std::string>("PRAGMA journal_mode = DELETE");
  db.execute("PRAGMA synchronous = FULL");
  const int fd = ::open(db.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void LuminarCatalogCreator::close() {
  // A queue that was not opened is null and passed over, so calling this twice is harmless.
  for (const auto& queue : {_databaseQueueWrite, _migrationDatabaseQueueWrite}) {
    if (queue) queue->writeWithoutTransaction([](core::db::Database& db) { leaveBulkJournal(db); });
  }
  // Gives up only the creator's own hold: a task that still keeps a queue from openDatabases()
  // keeps it alive.
  _databaseQueueWrite.reset();
  _migrationDatabaseQueueWrite.reset();
}

// Does nothing without an open migration database, and a guid that is not in the table deletes no
// row.
void LuminarCatalogCreator::forgetMigratedImage(const std::string& imageGuid) {
  if (!_migrationDatabaseQueueWrite) return;
  _migrationDatabaseQueueWrite->write([&](core::db::Database& db) {
    db.execute("DELETE FROM migrated_images WHERE id_image_wide_ch = ?", {imageGuid});
  });
}

// Recognises the previews collection by its name, not by its id. An unknown id, an empty album and
// a run without previews all give false.
bool LuminarCatalogCreator::isMadeWithFirstMember(std::int64_t filter) const {
  const auto found = _specialCollections.find(filter);
  return found != _specialCollections.end() && found->second && _migratedPreviewsCollAlbumName &&
         found->second->name() == *_migratedPreviewsCollAlbumName;
}

// Returns an empty pair when nothing is prepared or opening fails, so callers have to check the
// queues. Later calls get the same pair.
CreatorDatabases LuminarCatalogCreator::openDatabases() {
  if (!_databaseURL || !_migrationDatabaseURL) return {};
  if (_databaseQueueWrite && _migrationDatabaseQueueWrite) return {_databaseQueueWrite, _migrationDatabaseQueueWrite};
  try {
    auto main = std::make_shared<core::db::DatabaseQueue>(*_databaseURL, writerConfiguration());
    // The catalog's trigger calls Luminar's own function; our stand-in answers it on this connection.
    main->writeWithoutTransaction([](core::db::Database& db) {
      // In SQLite a function belongs to the connection it was registered on, so this has to come
      // before the first write that fires the trigger, and again for each new connection.
      LuminarFilterCreationTask::registerNotifyFunction(db);
      enterBulkJournal(db);
    });
    auto migration = std::make_shared<core::db::DatabaseQueue>(*_migrationDatabaseURL, writerConfiguration());
    migration->writeWithoutTransaction([](core::db::Database& db) { enterBulkJournal(db); });
    // Stored only after both have opened: if the migration database fails, the main queue is
    // dropped too and the next call starts afresh.
    _databaseQueueWrite = std::move(main);
    _migrationDatabaseQueueWrite = std::move(migration);
  } catch (const std::exception& e) {
    logLine(platform::LogLevel::error,
            "Unexpected error while opening the output database: " + localizedDescriptionOf(e), "openDatabases()");
    return {};
  }
  return {_databaseQueueWrite, _migrationDatabaseQueueWrite};
}

// A null version creates the collection without adding a member. Before prepare() has made the
// generator, the call has no effect.
void LuminarCatalogCreator::addVersion(const VersionDefinition* version, const std::string& collectionName) {
  if (!_entityGenerator) return;
  // Looked up first, so that a collection name keeps one id however many versions are added to it.
  auto entity = _entityGenerator->existingEntity(collectionName, std::string("filters"));
  if (!entity) entity = _entityGenerator->makeEntity(collectionName, std::string("filters"), std::nullopt);
  if (!entity) return;
  auto& album = _specialCollections[entity->id_local];
  if (!album) {
    album = std::make_shared<LuminarAlbumDefinition>(entity->id_local, collectionName);
    album->_uuid = std::to_string(entity->id_local);
  }
  // Most versions of a large run are in one of them: kept as 16 bytes each, sorted when written.
  if (version) _specialMembers[entity->id_local].emplace_back(version->uuid());
}

// Hands the members over and forgets them: a second call for the same collection gives an empty
// list, as does an unknown id.
std::vector<UuidKey> LuminarCatalogCreator::takeSpecialMembers(std::int64_t collection) {
  std::vector<UuidKey> members;
  if (const auto found = _specialMembers.find(collection); found != _specialMembers.end()) {
    members.assign(found->second.begin(), found->second.end());
    _specialMembers.erase(found);
  }
  // unique() drops only neighbouring duplicates, so the sort has to come first: b, a, b becomes a,
  // b, b and then a, b.
  std::sort(members.begin(), members.end(), UuidKeyLess{});
  members.erase(std::unique(members.begin(), members.end(),
                            [](const UuidKey& a, const UuidKey& b) { return compare(a, b) == 0; }),
                members.end());
  members.shrink_to_fit();
  return members;
}

namespace {

// A value counts when it is there and not 0 (a NaN counts: it is no default).
bool isSet(const std::optional<double>& value) { return value && *value != 0.0; }

// An Apple Photos stack with nothing beyond the neutral model: no Photos-only tools, no crop of its
// own, nothing unsupported, no local corrections.
bool isPlainStack(const ImageAdjustmentStack& stack) {
  // A crop that is switched off or has no values does not count against the stack.
  if (stack.hasEnabledNativeAdjustments() || stack.hasNonSupportedAdjustments()) return false;
  if (const auto crop = stack.cropAdjustment(); crop && crop->isEnabled && crop->hasValues()) return false;
  return !stack.hasNonDefaultLocalCorrections();
}

}  // namespace

// The first matching case decides, so the order of the checks is part of the result. For the edit
// sources, losses outside the develop settings come first, then those inside them, then
// approximations; exact is what remains.
AdjustmentConversionQuality LuminarCatalogCreator::conversionQuality(const CatalogType& source,
                                                                     const ImageAdjustmentStack& stack) const {
  using Quality = AdjustmentConversionQuality;
  const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
  // Edits from Luminar 4 stay original unless there are masks or more than one layer. One layer
  // without masks gives original, two layers give withLosses, and a stack of another type counts
  // as original.
  if (source.rawValue() == CatalogType::luminar4().rawValue()) {
    if (!luminar) return Quality::original;
    // A mask limits a tool to part of the image, which nothing else can hold.
    if (luminar->hasMasks) return Quality::withLosses;
    return luminar->layerCount > 1 ? Quality::withLosses : Quality::original;
  }
  // Here the best result is approximate. Masks, two or more layers, or native adjustments lower it
  // to withLosses.
  if (source.rawValue() == CatalogType::luminarAI().rawValue()) {
    if (!luminar) return Quality::approximate;
    if (luminar->hasMasks || luminar->layerCount >= 2) return Quality::withLosses;
    return luminar->hasNativeAdjustments() ? Quality::withLosses : Quality::approximate;
  }
  // Settles only the stacks that are not plain; a plain one goes on through the general checks
  // below and may still end up exact, approximate or with losses.
  if (source.rawValue() == CatalogType::newApplePhotos().rawValue() && !isPlainStack(stack)) return Quality::withLosses;
  // Has to follow the Luminar cases above, which give their own answers whatever this test says of
  // their sources.
  if (!isEditSourceCatalogType(source)) return Quality::unknown;

  // What Luminar cannot hold at all.
  if (stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally()) return Quality::withLosses;
  // Here and in the checks below, a tool counts only when it is enabled and has something in it:
  // red-eye correction switched on with 0 spots does not lower the rating.
  if (const auto local = stack.localAdjustment(); local && local->isEnabled && local->hasActiveAdjustments)
    return Quality::withLosses;
  if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->isEnabled && redEye->spotCount > 0)
    return Quality::withLosses;
  if (const auto gradients = stack.gradientBasedCorrections();
      gradients && gradients->isEnabled && gradients->gradientCount > 0)
    return Quality::withLosses;
  if (const auto circles = stack.circularGradientBasedCorrections();
      circles && circles->isEnabled && circles->gradientCount > 0)
    return Quality::withLosses;
  if (const auto paint = stack.paintBasedCorrections(); paint && paint->isEnabled && paint->areaCount > 0)
    return Quality::withLosses;
  const auto develop = stack.developAdjustment();
  if (develop) {
    // An enabled vignette with amount 0 changes nothing and passes; an amount of -20 gives
    // withLosses.
    if (develop->vignetting && develop->vignetting->isEnabled && isSet(develop->vignetting->amount))
      return Quality::withLosses;
    if (develop->devignetting && develop->devignetting->isEnabled && isSet(develop->devignetting->amount))
      return Quality::withLosses;
  }
  // Without develop settings nothing is left to compare, as the tools outside them were checked
  // above.
  if (!develop) return Quality::exact;

  const auto& bw = develop->bwChannelMixer;
  if (bw.isEnabled && (bw.bwColorMix || bw.applePhotoColorMix)) return Quality::withLosses;
  const auto& details = develop->details;
  // Sharpening that the source application applies by default is not held against the version;
  // otherwise untouched photos would be rated as lossy.
  if (details.isEnabled && !details.isDefaultSharpeningForApp &&
      (isSet(details.sharpening) || isSet(details.sharpeningRadius) || isSet(details.sharpeningDetail)))
    return Quality::withLosses;
  // Custom curves first: a luma curve beside them is carried approximately with them.
  const auto& curves = develop->curves;
  // Custom curves together with a luma curve give approximate, while a luma curve alone falls
  // through to the next line and gives withLosses. Swapping the two lines would rate the first
  // case as lossy.
  if (curves.isEnabled && curves.hasCustomCurves()) return Quality::approximate;
  if (curves.isEnabled && curves.lumaCurve) return Quality::withLosses;
  // What Luminar's own tools hold with other scales.
  const auto& color = develop->color;
  if (color.isEnabled && (color.wb.isCustomized() || isSet(color.saturation) || isSet(color.vibrance)))
    return Quality::approximate;
  if (develop->light.isEnabled && develop->light.hasValues()) return Quality::approximate;
  const auto& effects = develop->effects;
  if (effects.isEnabled && (isSet(effects.clarity) || isSet(effects.dehaze) || isSet(effects.texture)))
    return Quality::approximate;
  // Reached when each group checked above is switched off or neutral, for instance an enabled
  // effects group whose clarity, dehaze and texture are all 0.
  return Quality::exact;
}

}  // namespace tremoline::kit
