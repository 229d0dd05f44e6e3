// The Lightroom reader's import sessions, masters and timeline.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "core/db/database.h"
#include "core/db/interrupt_on_cancel.h"
#include "core/db/row.h"
#include "core/imaging/image_source.h"
#include "core/util/date_formatter.h"
#include "core/util/path_string_helpers.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/lightroom/lightroom_rows_ahead.h"
#include "platform/dispatch/allocator_arena.h"
#include "platform/dispatch/pipelined_batches.h"
#include "platform/progress/progress.h"
#include "platform/signposts/signposts.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

// ---- Import sessions -----------------------------------------------------------------------

std::vector<std::shared_ptr<LightroomImportDefinition>> LightroomCatalogHelper::buildImportMaps() {
  std::vector<std::shared_ptr<LightroomImportDefinition>> result;
  importDateMap_.emplace();
  importMap_.emplace();
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportImportQuery, {}, [&](const Row& row) {
        auto session = std::make_shared<LightroomImportDefinition>();
        session->id_local = requireColumn<std::int64_t>(row, "id_local", "AgLibraryImport");
        session->_uuid = std::to_string(session->id_local);
        session->_importDate = q::sqliteDate(valueOf(row, "importDate"));
        session->name = optionalText(row, "name");
        result.push_back(session);
        if (session->_importDate) (*importDateMap_)[*session->_importDate] = session;
        (*importMap_)[session->_uuid] = session;
      });
    });
  } catch (const std::exception&) {
    // What was read before the failure stays.
  }
  return result;
}

std::set<std::string> LightroomCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  const platform::SignpostLog& log = platform::SignpostLog::disabled();
  platform::signpostBegin(log, "Build SessionIds from DB");
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportAllSessionsIdsQuery, {}, [&](const Row& row) {
        if (const auto id = optionalColumn<std::int64_t>(row, "id_local")) ids.insert(std::to_string(*id));
      });
    });
  } catch (const std::exception&) {
  }
  platform::signpostEnd(log, "Build SessionIds from DB");
  return ids;
}

ImportDefinitionPtr LightroomCatalogHelper::importSession(const std::string& forId) {
  if (!importMap_) buildImportMaps();
  const auto it = importMap_->find(forId);
  return it == importMap_->end() ? nullptr : it->second;
}

ImportDefinitionPtr LightroomCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  if (!importMap_) buildImportMaps();
  if (!masterMap_) return nullptr;
  const auto master = masterMap_->find(masterId);
  const auto importUuid = master == masterMap_->end() ? std::nullopt : master->second->importUuid();
  if (!importUuid) return nullptr;
  const auto it = importMap_->find(*importUuid);
  return it == importMap_->end() ? nullptr : it->second;
}

std::vector<ImportDefinitionPtr> LightroomCatalogHelper::importSessions() {
  const auto sessions = buildImportMaps();
  return {sessions.begin(), sessions.end()};
}

std::vector<ImportDefinitionPtr> LightroomCatalogHelper::importSessions(Date forDate, bool sameDay) {
  if (!importDateMap_) buildImportMaps();
  std::vector<ImportDefinitionPtr> result;
  if (!sameDay) {
    const auto it = importDateMap_->find(forDate);
    if (it != importDateMap_->end()) result.push_back(it->second);
    return result;
  }
  const auto day = [](Date date) {
    const std::time_t t = core::shownSecond(date);
    std::tm local{};
    localtime_r(&t, &local);
    return std::tuple(local.tm_year, local.tm_yday);
  };
  for (const auto& [date, session] : *importDateMap_) {
    if (day(date) == day(forDate)) result.push_back(session);
  }
  return result;
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(const ImportDefinition& inImportSession) {
  if (!masterMap_) masters(nullptr);
  std::vector<MasterDefinitionPtr> result;
  if (!masterMap_) return result;
  if (!importMasterMap_) importMasterMap_ = mastersByImportSession();
  const auto held = importMasterMap_->find(inImportSession.uuid());
  if (held == importMasterMap_->end()) return result;
  for (const auto& kept : held->second) {
    const auto master = masterMap_->find(kept->uuid());
    if (master != masterMap_->end()) result.push_back(master->second);
  }
  return result;
}

// Few writers list the masters by session: the lists are made when first asked, not by every
// reading. They hold the masters in the order of the reading: by uuid text, as the query sorts
// its rows, a pair's JPEG right after its raw file.
std::map<std::string, std::vector<std::shared_ptr<const LightroomMasterDefinition>>>
LightroomCatalogHelper::mastersByImportSession() const {
  std::map<std::string, std::vector<std::shared_ptr<const LightroomMasterDefinition>>> sessions;
  if (!masterMap_) return sessions;
  const auto add = [&](const std::shared_ptr<LightroomMasterDefinition>& master) {
    if (const auto importUuid = master ? master->importUuid() : std::nullopt) sessions[*importUuid].push_back(master);
  };
  for (const auto& [key, master] : *masterMap_) {
    if (!master || pairedJpegIds_.count(master->uuid())) continue;
    add(master);
    if (!pairedRawIds_.count(master->uuid())) continue;
    if (const auto jpeg = masterMap_->find(pairedJpegUuid(master->uuid())); jpeg != masterMap_->end())
      add(jpeg->second);
  }
  return sessions;
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> result;
  for (const auto& master : masters(nullptr)) {
    if (!master->importUuid()) result.push_back(master);
  }
  return result;
}

// ---- Masters -------------------------------------------------------------------------------

std::vector<std::string> LightroomCatalogHelper::masterFolders() { return metadataHelper_.allFolderFullPaths(); }

std::optional<std::vector<std::string>> LightroomCatalogHelper::masterFolders(const std::string& inFolder) {
  std::string prefix = inFolder;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  std::vector<std::string> result;
  for (const auto& path : metadataHelper_.allFolderFullPaths()) {
    if (path.compare(0, prefix.size(), prefix) == 0) result.push_back(path);
  }
  return result;
}

const std::string& LightroomCatalogHelper::catalogFolder() const {
  std::call_once(catalogFolderOnce_, [&] {
    std::error_code error;
    // Paths relative to the catalog start where the catalog file lies, whatever link names it or a
    // folder above it: "../" then leaves the real folder, as it does for Lightroom.
    const auto file = fs::absolute(catalogFileURL(), error).lexically_normal();
    std::error_code unresolved;
    const auto real = fs::weakly_canonical(file, unresolved);
    catalogFolder_ = (unresolved ? file : real).parent_path().string();
  });
  return catalogFolder_;
}

LightroomCatalogHelper::LocatedFile LightroomCatalogHelper::locateFile(const AgLibraryRootFolder& root,
                                                                       const std::string& pathFromRoot,
                                                                       platform::RootResolutions* roots) const {
  platform::RecordedPath recorded;
  recorded.root = root.absolutePath;
  recorded.pathFromRoot = pathFromRoot;
  if (root.relativePathFromCatalog) {
    // Relative to the folder of the catalog the user named, not to a private copy of it.
    recorded.catalogFolder = catalogFolder();
    recorded.rootFromCatalog = *root.relativePathFromCatalog;
  }
  const auto& volumes = catalogVolumeService();
  if (const auto resolved = roots ? volumes.resolve(recorded, *roots) : volumes.resolve(recorded)) {
    return {resolved->path, resolved->root, std::string(platform::pathResolutionRuleName(resolved->rule)), false};
  }
  // Offline, the path keeps the recorded text, with "/" separators where the root has backslashes.
  std::string rootPath = platform::VolumeService::normalizedRecordedPath(root.absolutePath).value_or(root.absolutePath);
  while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
  return {core::filesystemJoined(rootPath, pathFromRoot), rootPath, "offline", true};
}

std::vector<MasterRootFolder> LightroomCatalogHelper::masterRootFolders() {
  std::vector<MasterRootFolder> result;
  // Once the masters are read, the roots are where their files are (a mapped root is a local folder).
  if (masterMap_) {
    for (const auto& root : masterLocalRoots_) result.push_back({root});
    return result;
  }
  for (const auto& root : metadataHelper_.allRootFolders()) result.push_back({root.absolutePath});
  return result;
}

std::optional<MasterRootFolder> LightroomCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  const std::string* best = nullptr;
  for (const auto& root : masterLocalRoots_) {
    if (hasPathPrefix(forMasterPath, root) && (!best || root.size() > best->size())) best = &root;
  }
  if (best) return MasterRootFolder{*best};
  for (const auto& root : metadataHelper_.allRootFolders()) {
    if (hasPathPrefix(forMasterPath, root.absolutePath)) return MasterRootFolder{root.absolutePath};
  }
  return std::nullopt;
}

std::set<std::string> LightroomCatalogHelper::masterIds() {
  auto ids = idSet(q::kMastersAllMasterIdsQuery, "id_global", "Build MastersIds from DB");
  ids.insert(pairedJpegIds_.begin(), pairedJpegIds_.end());
  return ids;
}

UuidTable<bool> LightroomCatalogHelper::masterIdKeys() {
  UuidTable<bool> ids;
  forEachId(q::kMastersAllMasterIdsQuery, "id_global", "Build MastersIds from DB",
            [&ids](const std::string& id) { ids.add(id, true); });
  for (const auto& id : pairedJpegIds_) ids.add(id, true);
  ids.seal();
  return ids;
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(CancellationToken cancellation) {
  return readMasters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  if (masterMap_ && restrictedTo) {
    std::vector<MasterDefinitionPtr> result;
    for (const auto& [id, master] : *masterMap_) {
      if (restrictedTo->count(master->uuid())) result.push_back(master);
    }
    return result;
  }
  if (!masterMap_ && restrictedTo && !restrictedTo->empty()) return readMasters(cancellation, restrictedTo);
  return readMasters(cancellation, std::nullopt);
}

bool LightroomCatalogHelper::forEachMasterFacts(const MasterFactsVisit& visit) {
  if (!masterRecords_) return false;
  masterRecords_->forEach(visit);
  return true;
}

std::optional<MasterFacts> LightroomCatalogHelper::masterFacts(const std::string& uuid, unsigned texts) {
  return masterRecords_ ? masterRecords_->find(uuid, texts) : std::nullopt;
}

bool LightroomCatalogHelper::givesMasterFacts() const { return masterRecords_ != nullptr; }

MasterDefinitionPtr LightroomCatalogHelper::master(const std::string& forId) {
  if (!masterMap_) masters(nullptr);
  if (!masterMap_) return nullptr;
  const auto it = masterMap_->find(forId);
  return it == masterMap_->end() ? nullptr : it->second;
}

std::int64_t LightroomCatalogHelper::offlineMasterCount() {
  if (!masterMap_) masters(nullptr);
  return offlineMasters_;
}

std::shared_ptr<LightroomMasterDefinition> LightroomCatalogHelper::acceptedMaster(MasterInput& input,
                                                                                  std::int64_t& offline) {
  // A whole reading still makes the versions of a row that gives no master: by part, they are
  // found again by the row.
  if (input.error || !input.master) {
    const auto idLocal = optionalColumn<std::int64_t>(input.row, "id_local");
    const auto idGlobal = optionalColumn<std::string>(input.row, "id_global");
    if (idLocal && idGlobal) {
      const std::lock_guard lock(heldMutex_);
      unbuiltMasterRows_.emplace(*idGlobal, *idLocal);
    }
  }
  if (input.error) {
    const auto id = rowIdentifier(input.row);
    addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::master, id,
             "The master " + id + " cannot be read: " + *input.error);
    return nullptr;
  }
  if (!input.master) {
    if (masterTrigger()) masterTrigger()->trigger(CatalogError::CatalogReadError::missingFilePath);
    if (input.unlocated)
      addIssue(LightroomReadingIssue::Kind::missingFile, CatalogObjectType::master, rowIdentifier(input.row),
               std::move(*input.unlocated));
    return nullptr;
  }
  if (input.isOffline) ++offline;
  return input.master;
}

namespace {
// Whether every table beside the images keyed by image has an index that starts with it: the rows
// of a few thousand images are then found without reading the whole table again.
// Not knowing is no: the one scan per table reads, and fails, as it always did.
bool imageTablesIndexed(Database& db) {
  try {
    for (const char* table :
         {"AgLibraryIPTC", "AgHarvestedIptcMetadata", "AgHarvestedExifMetadata", "Adobe_AdditionalMetadata"}) {
      const auto indexed = db.fetchValue<std::int64_t>(
          "SELECT count(*) FROM sqlite_master m, pragma_index_info(m.name) i WHERE m.type = 'index' AND "
          "m.tbl_name = ?1 AND i.seqno = 0 AND i.name = 'image'",
          {std::string(table)});
      if (indexed.value_or(0) == 0) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The masters' rows whose rows beside are read together, on another connection while this one
// steps the next as many: every row of the tables at once was the reading's highest point.
constexpr std::size_t kSideRowsChunk = 4096;
}  // namespace

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::readMasters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& filter) {
  if (masterMap_ && !filter) {
    std::vector<MasterDefinitionPtr> cached;
    const auto all = values(*masterMap_);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (masterTrigger()) masterTrigger()->trigger(all[i], static_cast<double>(i) / static_cast<double>(all.size()));
      cached.push_back(all[i]);
    }
    return cached;
  }
  ByOwnUuid<std::shared_ptr<LightroomMasterDefinition>> result;
  importMasterMap_.reset();
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  buildImportMaps();
  if (!dbQueue()) {
    if (!filter) masterMap_.emplace();
    return {};
  }
  bool keepGoing = true;
  std::optional<std::string> failure;
  std::int64_t offline = 0;
  std::set<std::string> localRoots;
  try {
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      // The masters come in id_global order: their rows beside are read into memory at once (for
      // the whole catalog only; a few masters are looked up one by one).
      // A catalog whose image tables have their indexes has them read a few thousand masters at a
      // time instead, in the masters' order.
      std::optional<MasterRows> rows;
      const bool byChunks = !filter && imageTablesIndexed(db);
      if (!filter && !byChunks) rows.emplace(db, smartPreviewsFolderPath(), additionalRowsSql_);
      // Those tables are read on another connection while this one reads the change tags and
      // sorts the masters' rows: read here at the first master, they kept the processors idle.
      // They are made in this thread's allocator arena, where the reading's later allocations
      // reuse their pages once they go. What did not run beside is read here when first asked.
      std::future<void> preload;
      struct WaitOnLeaving {
        std::future<void>& reading;
        ~WaitOnLeaving() {
          if (reading.valid()) reading.wait();
        }
      } waitOnLeaving{preload};
      if (rows)
        preload = beside([r = &*rows, arena = platform::currentAllocatorArena()](Database& other) {
          const platform::AllocatorArenaScope sameArena(arena);
          r->preload(other);
        });
      const auto awaitPreload = [&] {
        if (preload.valid()) waitBeside(preload);
      };
      // Only masters carry the tags of their versions: read here, not by every load. Beside, while
      // the masters' rows are sorted: they are needed once the first of them is built.
      std::future<void> tags;
      try {
        tags = beside([this, arena = platform::currentAllocatorArena()](Database& other) {
          const platform::AllocatorArenaScope sameArena(arena);
          readChangeTags(other);
        });
      } catch (const std::system_error&) {
        readChangeTags(db);
      }
      const WaitOnLeaving tagsRead{tags};
      const auto awaitTags = [&] {
        if (!tags.valid()) return;
        try {
          tags.get();
        } catch (const std::exception& error) {
          // Not read beside: read here, where a failure stops the reading.
          TREMOLINE_KIT_LOG(LogLevel::debug, "The change tags were not read beside: " + std::string(error.what()));
          readChangeTags(db);
        }
      };
      const auto count =
          std::max<std::int64_t>(1, db.fetchValue<std::int64_t>(q::kMastersSimpleCountQuery).value_or(1));
      const double total = static_cast<double>(count);
      startProgress(ProgressScope::masterScanning, count);
      // One master a row, and a second for a pair's JPEG.
      if (!filter) result.reserve(static_cast<std::size_t>(count) + pairedRawIds_.size());
      std::int64_t built = 0;
      // For a writer that takes one part at a time, a master's metadata is let go as soon as it is
      // made, as its versions' are: held to its own version's reading, every master's was most of
      // the reading's peak. Its own version then reads the same image's rows itself.
      const auto photoSource = filter ? nullptr : photoSource_;
      // One copy of the folders for every master: their preview paths are made from it when asked
      // for, and their let-go metadata again from its source.
      const auto folders = readingFolders(rows ? rows->smartPreviewsFolder : smartPreviewsFolderPath(), photoSource);
      // The rows are read here, in query order; the masters are built from them on the other
      // processors, one batch while the next is read, and taken in reading order.
      constexpr std::size_t kBuildBatch = 256;
      platform::RootResolutions roots;
      const auto take = [&](MasterInput& input) {
        const auto master = acceptedMaster(input, offline);
        if (!master) return;
        localRoots.insert(input.localRoot);
        const auto keep = [&](const std::shared_ptr<LightroomMasterDefinition>& kept) {
          if (!kept || (filter && !filter->count(kept->uuid()))) return;
          // A later row of the same uuid wins.
          result.add(kept->uuid(), kept);
        };
        keep(master);
        keep(input.companion);
        ++built;
        countProgress(ProgressScope::masterScanning, built);
        if (masterTrigger()) masterTrigger()->trigger(master, static_cast<double>(built) / total);
      };
      const auto build = [&](MasterInput& input) {
        if (!input.error) buildMasterKeepingError(input, skipMetadata, folders, &roots);
        if (photoSource && input.master) input.master->deferMetadata(photoSource);
        // Those that hold their metadata (the JPEG of a pair keeps the raw file's) do not keep
        // the source.
        if (input.master && !input.master->_metadataDeferred) input.master->letPhotoSourceGo();
        if (input.companion) input.companion->letPhotoSourceGo();
      };
      platform::PipelinedBatches<MasterInput> batches(kBuildBatch, build, take);
      const auto addInput = [&](Row row, MasterRows* from) {
        auto& input = batches.add();
        input.row = std::move(row);
        try {
          readMasterRows(db, input, from);
        } catch (const std::exception& error) {
          input.error = error.what();
        }
        batches.addedOne();
      };
      // The masters' rows in reading order, and the rows beside them read on another connection.
      struct SideChunk {
        std::vector<Row> rows;
        std::unique_ptr<MasterRows> beside;
        std::future<void> read;
        ~SideChunk() {
          if (read.valid()) read.wait();
        }
      };
      std::vector<Row> stepped;
      std::unique_ptr<SideChunk> ahead;
      // The tables whose failure a master has met: later chunks give nothing of them, as the one
      // scan of a table that failed gave nothing after it.
      std::array<bool, 5> failed{};
      const auto additionalSelect = byChunks ? Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db) : std::string();
      const auto startChunk = [&] {
        auto chunk = std::make_unique<SideChunk>();
        chunk->rows = std::move(stepped);
        stepped.clear();
        std::vector<std::int64_t> files, images;
        files.reserve(chunk->rows.size());
        images.reserve(chunk->rows.size());
        for (const auto& row : chunk->rows) {
          if (const auto file = optionalColumn<std::int64_t>(row, "rootFile")) files.push_back(*file);
          if (const auto image = optionalColumn<std::int64_t>(row, "id_local")) images.push_back(*image);
        }
        chunk->beside = std::make_unique<MasterRows>(db, folders->smartPreviews, additionalRowsSql_, additionalSelect,
                                                     lightroomKeyList(files), lightroomKeyList(images));
        chunk->read = beside([r = chunk->beside.get(), arena = platform::currentAllocatorArena()](Database& other) {
          const platform::AllocatorArenaScope sameArena(arena);
          r->preload(other);
        });
        return chunk;
      };
      const auto takeChunk = [&](std::unique_ptr<SideChunk> chunk) {
        if (!chunk) return;
        waitBeside(chunk->read);
        auto& side = *chunk->beside;
        std::size_t table = 0;
        side.eachTable([&](auto& index) {
          if (failed[table++]) index.readNothing();
        });
        for (auto& row : chunk->rows) addInput(std::move(row), &side);
        table = 0;
        side.eachTable([&](auto& index) {
          if (index.failureMet()) failed[table] = true;
          ++table;
        });
      };
      const auto withConnection = [this](const std::function<void(Database&)>& task) { withOtherConnection(task); };
      // The first rows wait on a sort of all of them, which leaves a processor idle for the facts
      // the run asks for next.
      if (!filter && photoSource_) readVersionFactsAhead();
      forEachRowSteppedAhead(db, q::kMastersPhotoQuery, withConnection, cancellation, [&](Row& row) {
        awaitTags();
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        if (filter) {
          const auto id = optionalColumn<std::string>(row, "id_global");
          // A paired JPEG is built with its raw file.
          if (!id || (!filter->count(*id) && !filter->count(pairedJpegUuid(*id)))) return;
        }
        if (byChunks) {
          stepped.push_back(std::move(row));
          if (stepped.size() < kSideRowsChunk) return;
          // This chunk's rows are read beside while the one before is handed to the builders.
          auto next = startChunk();
          takeChunk(std::exchange(ahead, std::move(next)));
          return;
        }
        awaitPreload();
        addInput(std::move(row), rows ? &*rows : nullptr);
      });
      awaitTags();
      if (byChunks && keepGoing) {
        takeChunk(std::move(ahead));
        if (!stepped.empty()) takeChunk(startChunk());
      }
      batches.finish();
    });
  } catch (const std::exception& error) {
    // A statement interrupted for a cancellation is no failure.
    if (cancellation && cancellation->isCancelled()) {
      keepGoing = false;
    } else {
      failure = error.what();
      TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the LR masters: " + std::string(error.what()));
    }
  }
  if (!keepGoing) {
    masterMap_.reset();
    masterRecords_.reset();
    importMasterMap_.reset();
    versionFactsAhead_.reset();
    return {};
  }
  // A reading cut short is never cached as the catalog's masters, nor passed off as whole.
  if (failure) {
    importMasterMap_.reset();
    versionFactsAhead_.reset();
    throw CatalogError(CatalogError::Case::cannotAccessMaster,
                       "Cannot read the masters of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  result.seal();
  std::vector<MasterDefinitionPtr> list;
  list.reserve(result.size());
  for (const auto& [id, master] : result) list.push_back(master);
  if (!filter) {
    {
      // A uuid another row made a master of is that master's.
      const std::lock_guard lock(heldMutex_);
      std::erase_if(unbuiltMasterRows_, [&](const auto& row) { return result.find(row.first) != result.end(); });
    }
    masterMap_ = std::move(result);
    masterRecords_.reset();
    if (photoSource_) {
      masterRecords_ = std::make_unique<LightroomMasterRecords>();
      // Made while every master is held: grown by doubling, they were the reading's highest point.
      masterRecords_->reserve(masterMap_->size());
      for (const auto& [key, master] : *masterMap_) masterRecords_->add(*master);
      masterRecords_->seal();
    }
    offlineMasters_ = offline;
    masterLocalRoots_ = std::move(localRoots);
    issuesAfterMasters_ = issues_.size();
  }
  return list;
}

namespace {
// The file beside `path` of its stem and `extension` as the folder spells it: Lightroom records the
// extension in one case, the disk may hold another. As recorded when no such file is there.
std::string fileBeside(const std::string& path, const std::string& extension, bool lookOnDisk) {
  auto named = fs::path(path).replace_extension("." + extension);
  std::error_code error;
  if (!lookOnDisk || fs::exists(named, error)) return named.string();
  const auto wanted = named.filename().string();
  const auto sameIgnoringCase = [&](const std::string& name) {
    return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (fs::directory_iterator entry(named.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    const auto name = entry->path().filename().string();
    if (sameIgnoringCase(name)) return entry->path().string();
  }
  return named.string();
}

// A file name that resolves as one more component of its folder's path: a file of such a name
// lies where its folder does.
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
}  // namespace

std::vector<MasterFilePath> LightroomCatalogHelper::masterFilePaths(CancellationToken cancellation) {
  std::vector<MasterFilePath> paths;
  if (masterMap_) {
    paths.reserve(masterMap_->size());
    for (const auto& [id, master] : *masterMap_) paths.push_back({master->masterPath(), master->pathResolution()});
    return paths;
  }
  if (!dbQueue()) return paths;
  // As readMasters locates them: the same rows, the same rule, the same roots remembered, and a
  // row that cannot be decoded left out as its master is. One entry per master uuid, the last
  // row's, as the masters are kept.
  std::set<std::string> localRoots;
  platform::RootResolutions roots;
  const auto& volumes = catalogVolumeService();
  // A folder is located once: its files' paths follow from its first plain-named file's.
  struct FolderPlace {
    const AgLibraryFolder* folder = nullptr;
    const AgLibraryRootFolder* root = nullptr;
    bool eachFileOnItsOwn = false;
    std::optional<std::string> prefix;
    std::string resolution;
  };
  std::unordered_map<std::int64_t, FolderPlace> places;
  const auto place = [&](std::int64_t folderId) -> FolderPlace& {
    const auto [entry, fresh] = places.try_emplace(folderId);
    if (!fresh) return entry->second;
    const auto folder = metadataHelper_._lrFolders.find(folderId);
    if (folder == metadataHelper_._lrFolders.end()) return entry->second;
    const auto root = metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
    if (root == metadataHelper_._lrRootFolder.end()) return entry->second;
    entry->second.folder = &folder->second;
    entry->second.root = &root->second;
    platform::RecordedPath recorded;
    recorded.root = root->second.absolutePath;
    recorded.pathFromRoot = folder->second.pathFromRoot;
    entry->second.eachFileOnItsOwn = volumes.hasMapBelow(recorded);
    return entry->second;
  };
  const auto locate = [&](FolderPlace& at, std::string_view fileName) -> MasterFilePath {
    const bool plainName = !at.eachFileOnItsOwn && isPlainName(fileName);
    const std::string name(fileName);
    if (plainName && at.prefix) {
      // A name may be spelt on disk in another Unicode form or letter case than here: it is looked for
      // in the folder found, as its master's is.
      std::string path = *at.prefix + name;
      if (at.resolution != "offline") path = platform::VolumeService::resolveInside(*at.prefix, name).value_or(path);
      return {std::move(path), at.resolution};
    }
    auto located = locateFile(*at.root, core::filesystemJoined(at.folder->pathFromRoot, name), &roots);
    if (plainName && located.path.ends_with(name)) {
      at.prefix = located.path.substr(0, located.path.size() - name.size());
      at.resolution = located.resolution;
    }
    localRoots.insert(std::move(located.root));
    return {std::move(located.path), std::move(located.resolution)};
  };
  // Uuids are kept as hashes while they look unique; a repeated hash reads the rows again keyed by
  // the uuids themselves.
  const auto pass = [&](bool byUuid) {
    std::unordered_map<std::string, std::size_t> byId;
    std::vector<std::size_t> hashes;
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      const bool withSidecars = db.hasColumn("AgLibraryFile", "sidecarExtensions");
      auto statement = db.prepare(withSidecars ? q::kMasterFilesWithSidecarsQuery : q::kMasterFilesQuery);
      using Type = DatabaseValue::Type;
      // Each master's file row comes with it: the file table is not held in memory.
      while (statement.step()) {
        if (cancellation && cancellation->isCancelled()) return;
        std::string_view id;
        std::string decodedId;
        std::optional<MasterFilePath> path;
        const bool plain = statement.columnType(0) == Type::text && statement.columnType(1) == Type::integer &&
                           statement.columnType(2) == Type::text && statement.columnType(3) == Type::text &&
                           statement.columnType(4) == Type::text && statement.columnType(5) == Type::text &&
                           statement.columnType(6) == Type::integer;
        if (plain) {
          auto& at = place(statement.columnInteger(6));
          if (!at.root) continue;
          const auto baseName = statement.columnText(3), extension = statement.columnText(4);
          id = statement.columnText(0);
          if (extension.empty()) {
            path = locate(at, baseName);
          } else {
            std::string fileName;
            fileName.reserve(baseName.size() + 1 + extension.size());
            fileName.append(baseName).append(1, '.').append(extension);
            path = locate(at, fileName);
          }
        } else {
          const auto row = statement.row();
          const auto imageId = optionalColumn<std::string>(row, "imageGlobal");
          if (!imageId || valueOf(row, "id_local").isNull()) continue;
          std::optional<AgLibraryFile> file;
          try {
            file = AgLibraryFile::decode(row);
          } catch (const std::exception&) {
            continue;
          }
          auto& at = place(file->folder);
          if (!at.root) continue;
          decodedId = *imageId;
          id = decodedId;
          path = locate(at, file->fileExtension.empty() ? file->baseName : file->baseName + "." + file->fileExtension);
        }
        // The JPEG paired with a raw file is a master of its own, beside it.
        std::optional<MasterFilePath> jpegPath;
        if (withSidecars && statement.columnType(7) == Type::text && pairedRawIds_.count(std::string(id))) {
          const auto extension = sidecarJpegExtension(std::string(statement.columnText(7)));
          if (extension && path->path)
            jpegPath = MasterFilePath{fileBeside(*path->path, *extension, true), path->resolution};
        }
        const auto keep = [&](std::string key, MasterFilePath&& value) {
          if (!byUuid) {
            hashes.push_back(std::hash<std::string_view>{}(key));
            paths.push_back(std::move(value));
            return;
          }
          const auto [entry, fresh] = byId.try_emplace(std::move(key), paths.size());
          if (fresh) {
            paths.push_back(std::move(value));
          } else {
            paths[entry->second] = std::move(value);
          }
        };
        const std::string key(id);
        if (jpegPath) keep(pairedJpegUuid(key), std::move(*jpegPath));
        keep(key, std::move(*path));
      }
    });
    if (byUuid) return true;
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
  };
  if (!pass(false)) {
    paths.clear();
    pass(true);
  }
  if (cancellation && cancellation->isCancelled()) return {};
  if (!masterMap_) masterLocalRoots_ = std::move(localRoots);
  return paths;
}

void LightroomCatalogHelper::readMasterRows(Database& db, MasterInput& input, MasterRows* rows) {
  const Row& row = input.row;
  const auto idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
  const auto uuid = requireColumn<std::string>(row, "id_global", "Adobe_images");
  const auto rootFile = requireColumn<std::int64_t>(row, "rootFile", "Adobe_images");
  input.file = rows ? rows->files.find(rootFile) : AgLibraryFile::fetch(db, rootFile);
  if (!input.file) {
    // A file table that cannot be read was told once, for the first master that met it.
    if (!rows || !rows->files.tableUnread())
      input.unlocated = "The master " + uuid + " has no file in the catalog: its file row " + std::to_string(rootFile) +
                        " is missing";
    return;
  }
  // Made only for a master that cannot be located: most never need it.
  const auto fileName = [&file = *input.file] {
    return file.fileExtension.empty() ? file.baseName : file.baseName + "." + file.fileExtension;
  };
  const auto folder = metadataHelper_._lrFolders.find(input.file->folder);
  if (folder == metadataHelper_._lrFolders.end()) {
    input.unlocated = "The master " + fileName() + " (" + uuid + ") has no folder in the catalog: its folder row " +
                      std::to_string(input.file->folder) + " is missing";
    return;
  }
  const auto root = metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
  if (root == metadataHelper_._lrRootFolder.end()) {
    input.unlocated = "The master " + folder->second.pathFromRoot + fileName() + " (" + uuid +
                      ") has no root folder in the catalog: its root folder row " +
                      std::to_string(folder->second.rootFolder) + " is missing";
    return;
  }
  input.folder = &folder->second;
  input.root = &root->second;
  input.iptc = rows ? rows->iptc.find(idLocal) : AgLibraryIPTC::fetch(db, idLocal);
  input.harvestedIptc = rows ? rows->harvestedIptc.find(idLocal) : AgHarvestedIptcMetadata::fetch(db, idLocal);
  input.harvestedExif = rows ? rows->harvestedExif.find(idLocal) : AgHarvestedExifMetadata::fetch(db, idLocal);
  input.additional =
      rows ? rows->additional.find(idLocal) : Adobe_AdditionalMetadata::fetch(db, idLocal, additionalRowsSql_);
}

void LightroomCatalogHelper::buildMasterKeepingError(MasterInput& input, bool skipMetadata,
                                                     const std::shared_ptr<const LightroomMasterFolders>& folders,
                                                     platform::RootResolutions* roots) const {
  try {
    buildMaster(input, skipMetadata, folders, roots);
  } catch (const std::exception& error) {
    input.master.reset();
    input.companion.reset();
    input.error = error.what();
  }
}

void LightroomCatalogHelper::buildMaster(MasterInput& input, bool skipMetadata,
                                         const std::shared_ptr<const LightroomMasterFolders>& folders,
                                         platform::RootResolutions* roots) const {
  const Row& row = input.row;
  if (!input.root) return;
  auto m = std::make_shared<LightroomMasterDefinition>();
  m->id_local = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
  m->_uuid = requireColumn<std::string>(row, "id_global", "Adobe_images");
  const auto rating = optionalColumn<std::int64_t>(row, "rating");
  m->_fileFormat = imageTypeFromLightroomFileFormat(optionalColumn<std::string>(row, "fileFormat"));
  m->_isTrulyRaw = m->_fileFormat == ImageType::RAW;
  m->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchTime"));
  const auto tag = std::lower_bound(masterVersionChangeTag_.begin(), masterVersionChangeTag_.end(), m->id_local,
                                    [](const auto& entry, std::int64_t id) { return entry.first < id; });
  if (tag != masterVersionChangeTag_.end() && tag->first == m->id_local) m->setChangeTag(tag->second);
  if (const auto import = optionalColumn<std::int64_t>(row, "import"); import && importMap_) {
    const auto session = importMap_->find(std::to_string(*import));
    // The session's uuid is the text of its id, found by it: the master keeps the id.
    if (session != importMap_->end() && session->second) m->setImportId(*import);
  }
  if (const auto recorded = recordedCaptureTime(row, true)) {
    m->_captureDate = recorded->date;
    m->setCaptureDateOffset(recorded->utcOffset);
  }

  const auto& file = *input.file;
  const auto& folder = *input.folder;
  const auto& root = *input.root;
  const std::string fileName = file.fileExtension.empty() ? file.baseName : file.baseName + "." + file.fileExtension;
  // Paths of another machine are found here; one that is not here stays as recorded.
  auto located = locateFile(root, core::filesystemJoined(folder.pathFromRoot, fileName), roots);
  const auto local = located.isOffline ? std::nullopt : std::optional(located.path);
  auto recorded = core::filesystemJoined(core::filesystemJoined(root.absolutePath, folder.pathFromRoot), fileName);
  // Most files are where the catalog says (or offline): one copy of the path serves both.
  m->setMasterPath(sharedTexts_->path(std::move(located.path)));
  m->setRecordedPath(*sharedTexts_, recorded);
  m->setPathResolution(lightroomPathResolution(located.resolution));
  input.isOffline = located.isOffline;
  input.localRoot = std::move(located.root);
  m->fileUuid = file.id_global;
  m->_folders = folders;
  m->_hasSmartPreview = !file.id_global.empty();
  // A copy name on a master image is its version's name (other tools write one): the file is named by its own.
  m->setName(file.baseName);
  m->setFileDimensions(sizeColumn(row, "fileWidth"), sizeColumn(row, "fileHeight"));
  const auto orientationText = optionalColumn<std::string>(row, "orientation");
  m->lrOrientation = lrImageOrientationFromRawValue(orientationText.value_or("AB"));
  const bool sizesKnown = m->lrOrientation && m->fileWidth() && m->fileHeight();
  if (!sizesKnown)
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Unexpected missing orientation/fw/fh in Lightroom."));
  m->takePixelSizesFromFile(sizesKnown && swapsDimensions(*m->lrOrientation));
  // The file itself is read only where the configuration allows it, and never when it is offline:
  // that path is only the recorded text, and one climbing out of its root ("..") would reach a file
  // elsewhere. Where its properties are read, the file is read once, and its bytes also give its
  // size and a raw master's white balance. Those nothing here needs are read when first asked for:
  // some conversions never ask (probing a file is most of a reading's processor time).
  const bool force =
      !configuration().contains(CatalogHelperConfigurationOption::Case::restrictMetadataFromDiskToGeometry);
  const bool reads = local && !skipMetadata && m->readsIOProperties(force);
  const bool defers = reads && m->defersIOProperties();
  const bool readWhole = reads && !defers;
  std::optional<std::vector<std::uint8_t>> bytes;
  if (readWhole) bytes = core::readImageFileBytes(*local);
  // One look at the file gives both its kind and its size.
  if (bytes) {
    m->setFileSize(bytes->size());
  } else if (local) {
    struct stat status {};
    if (::stat(local->c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
      m->setFileSize(static_cast<std::uint64_t>(status.st_size));
  }
  // A raw file's colour temperature is measured when a writer first asks for it: most never do.
  if (!located.isOffline && !configuration().contains(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk))
    m->deferCCT();
  if (defers) {
    m->deferIOProperties();
  } else if (readWhole) {
    m->readIOProperties(force, std::move(bytes));
  } else if (!skipMetadata) {
    m->readIOProperties(force);
  }
  const auto& iptc = input.iptc;
  auto metadata = std::make_shared<LightroomPhotoMetadata>(
      iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(input.harvestedExif),
      std::move(input.harvestedIptc), storedXmp(input.additional.has_value(), m->id_local), metadataHelper_,
      m->_captureDate, std::nullopt, rating.value_or(0));
  metadata->setDateOffsets(m->captureDateOffset(), std::nullopt);
  if (m->lrOrientation) metadata->setOrientation(exifOrientation(*m->lrOrientation));
  m->_metadata = std::move(metadata);
  input.additional.reset();
  if (const auto jpeg = sidecarJpegExtension(file.sidecarExtensions); jpeg && pairedRawIds_.count(m->uuid()))
    input.companion = pairedJpeg(*m, *jpeg, local.has_value(), skipMetadata, force);
  input.master = std::move(m);
}

std::shared_ptr<LightroomMasterDefinition> LightroomCatalogHelper::pairedJpeg(LightroomMasterDefinition& raw,
                                                                              const std::string& extension,
                                                                              bool isLocal, bool skipMetadata,
                                                                              bool force) const {
  // The second master of the pair, as the other readers hand on a RAW+JPEG pair: the photo's
  // metadata and versions stay the raw file's, the JPEG is its alternate file.
  // A raw file whose properties wait keeps sharing them with its JPEG, as a copy does.
  raw.shareDeferredProperties();
  auto jpeg = std::make_shared<LightroomMasterDefinition>(raw);
  jpeg->_uuid = pairedJpegUuid(raw.uuid());
  jpeg->setAlternateMasterUuid(raw.uuid());
  raw.setAlternateMasterUuid(jpeg->uuid());
  jpeg->_isTrulyRaw = false;
  jpeg->_fileFormat = ImageType::JPG;
  // Its file has no row of its own: no smart preview, no file uuid.
  jpeg->fileUuid = std::string_view();
  jpeg->_hasSmartPreview = false;
  jpeg->dropCCT();
  // The raw file's properties read at once are not the JPEG's; deferred ones stay shared, as above.
  if (!jpeg->_defersIOProperties) jpeg->_fileProperties.reset();
  jpeg->setFileSize(std::nullopt);
  const auto rawPath = raw.masterPath().value_or("");
  const auto path = fileBeside(rawPath, extension, isLocal);
  jpeg->setMasterPath(sharedTexts_->path(path));
  // Recorded as the catalog lists it, whatever spelling the disk has.
  const auto recorded = fs::path(raw.recordedMasterPath().value_or(rawPath)).replace_extension("." + extension);
  jpeg->setRecordedPath(*sharedTexts_, recorded == fs::path(path) ? path : recorded.string());
  if (isLocal) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
      jpeg->setFileSize(static_cast<std::uint64_t>(status.st_size));
    if (!skipMetadata && jpeg->fileSize()) jpeg->readIOProperties(force);
  }
  return jpeg;
}

FilesSize LightroomCatalogHelper::masterFilesSize() {
  std::uint64_t mebibytes = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kMasterSizeQuery, {}, [&](const Row& row) {
        const auto bitdepth = optionalColumn<std::int64_t>(row, "bitdepth");
        const auto format = optionalColumn<std::string>(row, "fileFormat");
        const auto mpixValue = valueOf(row, "mpix");
        if (!bitdepth || !format || mpixValue.isNull()) return;
        const double mpix = mpixValue.integer() ? static_cast<double>(*mpixValue.integer())
                            : mpixValue.real()  ? *mpixValue.real()
                                                : 0.0;
        const double b = static_cast<double>(*bitdepth);
        const auto has = [&](const char* p) { return format->find(p) != std::string::npos; };
        double figure = 0;
        if (has("RAW"))
          figure = b * (mpix * 1.5) * 0.0625;
        else if (has("DNG"))
          figure = b * (mpix * 2) * 0.0625;
        else if (has("JPG"))
          figure = b * (mpix * 0.35) * 0.125;
        else if (has("PNG"))
          figure = mpix * 0.5;
        else if (has("TIFF"))
          figure = b * (mpix * 1.25) / 10;
        else if (has("HEIC"))
          figure = b * (mpix * 0.35) * 0.125;
        else if (has("BMP"))
          figure = (mpix * b) * 0.125;
        else if (has("GIF"))
          figure = b * (mpix * 0.35) * 0.125;
        // Nonsense figures (negative, not finite, beyond any disk) add nothing.
        if (std::isfinite(figure) && figure > 0 && figure < 1e12) mebibytes += static_cast<std::uint64_t>(figure);
      });
    });
  } catch (const std::exception&) {
  }
  return FilesSize{mebibytes * 1048576ULL, 0, true};
}

void LightroomCatalogHelper::TextsById::add(std::int64_t id, std::optional<std::string_view> text) {
  added_.emplace_back(id, text ? std::optional<UuidKey>(UuidKey(*text)) : std::nullopt);
}

void LightroomCatalogHelper::TextsById::seal() {
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Rows mostly come in id order: no sort, nor its buffer, is needed then.
  if (!std::is_sorted(added_.begin(), added_.end(), byId)) std::stable_sort(added_.begin(), added_.end(), byId);
  // Of the entries of one id the last added holds.
  const auto holds = [this](auto at) {
    return at->second && (std::next(at) == added_.end() || std::next(at)->first != at->first);
  };
  std::size_t held = 0;
  for (auto at = added_.begin(); at != added_.end(); ++at) held += holds(at) ? 1 : 0;
  std::vector<std::int64_t> ids;
  std::vector<UuidKey> keys;
  ids.reserve(held);
  keys.reserve(held);
  for (auto at = added_.begin(); at != added_.end(); ++at) {
    if (!holds(at)) continue;
    ids.push_back(at->first);
    keys.push_back(std::move(*at->second));
  }
  ids_ = std::move(ids);
  keys_ = std::move(keys);
  decltype(added_)().swap(added_);
}

std::optional<std::string> LightroomCatalogHelper::TextsById::find(std::int64_t id) const {
  const auto* key = findKey(id);
  if (!key) return std::nullopt;
  return key->text();
}

const UuidKey* LightroomCatalogHelper::TextsById::findKey(std::int64_t id) const {
  const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (at == ids_.end() || *at != id) return nullptr;
  return &keys_[static_cast<std::size_t>(at - ids_.begin())];
}

const LightroomCatalogHelper::TextsById& LightroomCatalogHelper::masterLocalGlobalMap(Database& db,
                                                                                      TextsById& incomplete) {
  if (masterLocalGlobalMap_) return *masterLocalGlobalMap_;
  const lightroom_rows::ReadingInterval interval("Build masterLocalGlobalMap from DB");
  TextsById map;
  try {
    db.forEachRow(q::kMastersAllMasterLocalGlobalQuery, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "id_local");
      if (!id) return;
      const auto uuid = optionalColumn<std::string>(row, "id_global");
      map.add(*id, uuid ? std::optional<std::string_view>(*uuid) : std::nullopt);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot compute the masterLocalGlobalMap in LR because of error " + std::string(error.what()));
    // An incomplete map serves this reading only and is not kept.
    map.seal();
    incomplete = std::move(map);
    return incomplete;
  }
  map.seal();
  masterLocalGlobalMap_.emplace(std::move(map));
  return *masterLocalGlobalMap_;
}

// ---- Timeline ------------------------------------------------------------------------------

std::vector<core::CountOnDate> LightroomCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> result;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kTimelineQuery, {}, [&](const Row& row) {
        const auto julian = numberColumn(row, "julian");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        if (!julian || !count) return;
        if (const auto date = q::dateFromJulianDay(*julian)) result.emplace_back(*date, *count);
      });
    });
  } catch (const std::exception& error) {
    // A stopped read is no fault of the catalog, and part of a timeline is none.
    if (core::db::isInterruption(error)) throw;
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the timeline for the Lightroom catalog '" +
                                            catalogFileName() + "': " + error.what());
  }
  return result;
}

}  // namespace tremoline::kit
