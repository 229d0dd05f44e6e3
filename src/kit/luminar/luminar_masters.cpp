// Masters, import sessions, timeline and volumes of the Luminar reader.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/db/database.h"
#include "core/db/database_pool.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/date_formatter.h"
#include "core/util/file_path_trie.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_queries.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_records.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/progress/progress.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

using platform::LogLevel;

namespace fs = std::filesystem;
namespace q = luminar_queries;
using core::db::Database;
using core::db::Row;

namespace {

std::string joinPath(const std::string& base, const std::string& component) {
  if (component.empty()) return base;
  std::string result = base.empty() ? "/" : base;
  if (result.back() != '/') result += '/';
  std::size_t start = 0;
  while (start < component.size() && component[start] == '/') ++start;
  result += component.substr(start);
  return result;
}

bool isOffline(const LuminarMasterDefinition& master) { return master._pathResolution == "offline"; }

// The rows read before their masters are built, in chunks, on several threads.
constexpr std::size_t kMasterBatch = 2048;
constexpr std::size_t kMasterChunk = 32;
constexpr std::size_t kMaximumMasterThreads = 8;

// How many master files are read at once.
constexpr unsigned kMasterReadConcurrency = 5;

}  // namespace

std::shared_ptr<LuminarMasterDefinition> LuminarCatalogHelper::buildMaster(Database& db, const Row& row,
                                                                           platform::RootResolutions& roots,
                                                                           MasterOutcome& outcome) const {
  auto master = std::make_shared<LuminarMasterDefinition>();
  master->id_int_64 = row.require<std::int64_t>("_id_int_64");
  master->_uuid = row.require<std::string>("guid_wide_ch");
  master->name = row.require<std::string>("path_wide_ch");
  master->_fileFormat = imageTypeFromFileExtension(pathExtension(*master->name));
  if (const auto date = row.get<std::int64_t>("import_date_int_64"); date && *date >= 0) {
    master->_importUuid = luminarImportUuid(static_cast<std::uint64_t>(*date));
  }
  if (const auto edit = row.get<std::int64_t>("edit_date_int_64"); edit && *edit > 0) {
    master->_lastEditedDate = luminarDateOfSeconds(*edit);
  }
  // The EXIF row's capture time, read below, replaces this one: the zone is asked only without it.
  const auto created = row.get<std::int64_t>("creation_date_int_64");
  if (const auto size = row.get<std::int64_t>("file_size_int_64"); size && *size >= 0) {
    master->_fileSize = static_cast<std::uint64_t>(*size);
  }

  // Folder, volume and file volume.
  const auto pathId = row.get<std::int64_t>("path_id_int_64");
  const auto folder = pathId ? metadataHelper_._l4Paths.find(*pathId) : metadataHelper_._l4Paths.end();
  const auto volume = folder != metadataHelper_._l4Paths.end()
                          ? metadataHelper_._l4Volumes.find(folder->second.volume_id_int_64)
                          : metadataHelper_._l4Volumes.end();
  if (folder == metadataHelper_._l4Paths.end() || volume == metadataHelper_._l4Volumes.end()) {
    outcome.missingFilePath = true;
    outcome.issue =
        LuminarReadingIssue{LuminarReadingIssue::Kind::missingFile, CatalogObjectType::master, master->_uuid,
                            "The Luminar image " + *master->name + " has no folder or volume in the catalog"};
    return nullptr;
  }
  const auto fileVolume = fileVolumes_.find(volume->second.guid_wide_ch);
  if (fileVolume == fileVolumes_.end()) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Skipping master " + *master->name + " because of an inconsistent volume");
    outcome.issue =
        LuminarReadingIssue{LuminarReadingIssue::Kind::missingFile, CatalogObjectType::master, master->_uuid,
                            "Skipping master " + *master->name + " because of an inconsistent volume"};
    return nullptr;
  }
  const auto recordedFolder = fileVolume->second->folderPath(folder->second.path_wide_ch);
  const auto joined = joinPath(recordedFolder, *master->name);
  // A share's leading "//" is its own; POSIX normalising would make it a local folder.
  master->path = fileVolume->second->isWindowsRoot()
                     ? platform::VolumeService::normalizedRecordedPath(joined).value_or(joined)
                     : fs::path(joined).lexically_normal().string();
  platform::RecordedPath recorded;
  recorded.root = recordedFolder;
  recorded.pathFromRoot = *master->name;
  // Many images share a folder: the file system is asked about each folder once per pass.
  if (const auto resolved = catalogVolumeService().resolve(recorded, roots)) {
    master->_masterPath = resolved->path;
    master->_pathResolution = std::string(platform::pathResolutionRuleName(resolved->rule));
  } else {
    master->_masterPath = master->path;
    master->_pathResolution = "offline";
  }

  // Geometry as the catalog records it.
  master->_orientation = EXIF::EXIFOrientation::TopLeft;
  master->_fileWidth = static_cast<CGFloat>(row.require<std::int64_t>("width"));
  master->_fileHeight = static_cast<CGFloat>(row.require<std::int64_t>("height"));

  // The current edit state.
  const auto proxyRow =
      db.fetchOne(luminarSelectSQL<LuminarHistoryStateProxy>() + " WHERE _image_id_int_64 = ? AND current = 1 LIMIT 1",
                  {master->id_int_64});
  if (!proxyRow) {
    TREMOLINE_KIT_LOG(LogLevel::debug, "No State info for master...this is ok");
  } else {
    const auto proxy = LuminarHistoryStateProxy::fromRow(*proxyRow);
    const auto stateRow = db.fetchOne(luminarSelectSQL<LuminarHistoryState>() + " WHERE _id_int_64 = ? LIMIT 1",
                                      {proxy._state_id_int_64});
    if (stateRow) {
      const auto state = LuminarHistoryState::fromRow(*stateRow);
      master->currentStateUuid = state.guid_wide_ch;
      master->currentStateIsOriginal = state.original_bool;
    }
  }

  // EXIF row and metadata.
  const auto exifRow =
      db.fetchOne(luminarSelectSQL<LuminarExifMetadata>() + " WHERE _out_id_int_64 = ? LIMIT 1", {master->id_int_64});
  const auto exif = exifRow ? std::optional(LuminarExifMetadata::fromRow(*exifRow)) : std::nullopt;
  // 0 is no time: the column holds no NULL, so an undated photo's row says 0.
  const auto dated = exif && exif->date_time_int_64 != 0 ? std::optional(exif->date_time_int_64) : created;
  if (const auto digits = dated ? luminarDateOfSeconds(*dated) : std::nullopt) {
    // A capture time counts the photo's wall clock from 1970 as if it were UTC; the capture dates of
    // the kit are the instants whose local wall clock is the recorded one, so the figure reads the
    // same whatever zone this machine is in. The zone's offset is the one of that wall clock, not of
    // the figure taken as an instant: they differ in the hours around a change of the clocks.
    master->_captureDate = floatingDate(*digits, 0);
    // The seconds are the wall clock's digits read as UTC: one this machine's zone skips arrives an
    // hour later, and is named.
    outcome.skippedCaptureTime = skippedCaptureTimeText(*digits);
  }
  // An offline master's path is only the recorded text: its file is not looked for.
  const auto local = isOffline(*master) ? std::nullopt : master->_masterPath;
  // Without its row the image is one Luminar has not filled yet: Luminar shows its file's camera
  // and position, and so does the reader.
  if (exif || local) {
    // A version whose camera row is not filled yet shares these marks: a rating beyond the
    // scale is held as the version reading reports it, the nearest the scale has.
    const auto rating = std::clamp<std::int64_t>(row.get<std::int64_t>("rating").value_or(0), 0, 5);
    master->_metadata =
        luminarPhotoMetadata(exif.value_or(LuminarExifMetadata{}), local, rating, std::nullopt, std::nullopt);
    if (exif || master->_metadata->orientation()) master->_orientation = master->_metadata->orientation();
    if (exif && appVersion == LuminarAppVersion::luminarNeo) master->_isTrulyRaw = exif->is_raw_bool;
  }
  // Luminar 4 and AI keep no raw mark; nor does a Neo image without its EXIF row: the file's
  // extension decides (a JPEG is never raw).
  if (appVersion != LuminarAppVersion::luminarNeo || !exifRow) {
    master->_isTrulyRaw = isRawFileExtension(pathExtension(master->_masterPath.value_or("x.jpg")));
  }
  return master;
}

void LuminarCatalogHelper::completeMasters(std::vector<std::shared_ptr<LuminarMasterDefinition>>& built,
                                           CancellationToken cancellation) {
  const bool skipRaw = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk);
  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> done{0};
  const auto total = static_cast<std::int64_t>(built.size());
  const auto work = [&] {
    for (std::size_t i = next++; i < built.size(); i = next++) {
      if (cancellation && cancellation->isCancelled()) return;
      auto& master = *built[i];
      // Any file, however damaged, costs its properties only. The file of an offline master is
      // not read: its path is only the recorded text, and there is no file to find there.
      try {
        if (!isOffline(master)) {
          master.readIOProperties(false);
          if (!skipRaw && master.isTrulyRaw()) master.readRAWProperties();
          // Luminar's catalog keeps no position: the file's is the photo's.
          if (master._metadata && master._masterPath && !master._metadata->filePosition()) {
            if (const auto properties = ExivLib::imageProperties(*master._masterPath)) {
              if (const auto* gps = findDictionary(&*properties, imageio::kCGImagePropertyGPSDictionary))
                master._metadata->setFilePosition(exifFromImageProperties(nullptr, nullptr, nullptr, gps).gps);
            }
          }
        }
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::error,
                          "Cannot read the file of master " + master.name.value_or("Unnamed") + ": " + error.what());
      }
      // The catalog's width and height are the displayed ones; the master keeps the file's.
      const auto raw = master._orientation ? static_cast<int>(*master._orientation) : 1;
      if (raw >= 5 && raw <= 8) std::swap(master._fileWidth, master._fileHeight);
      const auto n = ++done;
      if (const auto& trigger = masterTrigger()) {
        trigger->trigger(built[i], total > 0 ? 1.0 + static_cast<double>(n) / static_cast<double>(total) : 1.0);
      }
    }
  };
  std::vector<std::thread> workers;
  const auto count = std::min<std::size_t>(kMasterReadConcurrency, built.size());
  for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
  if (count > 0) work();
  for (auto& worker : workers) worker.join();
}

std::map<std::string, std::shared_ptr<LuminarMasterDefinition>> LuminarCatalogHelper::readMasters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo, bool& cancelled) {
  std::map<std::string, std::shared_ptr<LuminarMasterDefinition>> result;
  std::vector<std::shared_ptr<LuminarMasterDefinition>> built;
  cancelled = false;
  importMasterMap_.emplace();
  buildImportMaps();
  if (!dbQueue()) return result;
  std::int64_t total = 0;
  try {
    read([&](Database& db) {
      total = db.fetchValue<std::int64_t>(q::kMastersCount).value_or(0);
      auto progress = platform::Progress::make(2 * total);
      setProgress(ProgressScope::masterScanning, progress);
      publishProgress(ProgressScope::masterScanning);
      std::set<std::string> seen;
      std::vector<std::pair<LuminarReadingIssue, bool>> unplaced;
      platform::RootResolutions roots;
      // What the building threads found is taken in row order, as one thread would have met it.
      const auto take = [&](const Row& row, MasterOutcome& outcome) {
        if (outcome.error) {
          // One unreadable row costs that image only.
          const auto id =
              row.get<std::string>("guid_wide_ch").value_or("_id_int_64=" + row.value(0).toText().value_or("NULL"));
          TREMOLINE_KIT_LOG(LogLevel::error, "Skipping the Luminar image " + id + ": " + *outcome.error);
          addIssue(LuminarReadingIssue::Kind::corruptedRow, CatalogObjectType::master, id, *outcome.error);
          return;
        }
        // A row whose folder is gone may be one of two links of its image: it is missing only if no
        // other row of that image makes its master.
        if (!outcome.master && outcome.issue && outcome.issue->kind == LuminarReadingIssue::Kind::missingFile) {
          unplaced.emplace_back(std::move(*outcome.issue), outcome.missingFilePath);
          return;
        }
        if (outcome.issue) {
          addIssue(outcome.issue->kind, outcome.issue->objectType, std::move(outcome.issue->objectId),
                   std::move(outcome.issue->message));
        }
        auto& master = outcome.master;
        if (!master) return;
        if (outcome.skippedCaptureTime)
          addIssue(LuminarReadingIssue::Kind::captureTimeMoved, CatalogObjectType::master, master->_uuid,
                   std::string(kSkippedWallClockText),
                   master->name.value_or(master->_uuid) + ": capture time \"" + *outcome.skippedCaptureTime + "\"");
        // An image listed twice (two folder links) is one master: the first link wins.
        if (!seen.insert(master->_uuid).second) return;
        if (master->_importUuid && importMasterMap_) (*importMasterMap_)[*master->_importUuid].push_back(master->_uuid);
        built.push_back(std::move(master));
        progress->setCompletedUnitCount(static_cast<std::int64_t>(built.size()));
      };
      const auto buildOne = [&](Database& reader, const Row& row, MasterOutcome& outcome) {
        try {
          outcome.master = buildMaster(reader, row, roots, outcome);
        } catch (const std::exception& error) {
          outcome = MasterOutcome{};
          outcome.error = error.what();
        }
      };
      // Only a pool with connections beside this one, busy with the row cursor, builds on other threads.
      auto* pool = dynamic_cast<core::db::DatabasePool*>(dbQueue().get());
      const bool parallel = pool && pool->configuration().maximumReaderCount >= 2;
      const auto readers = pool ? static_cast<std::size_t>(pool->configuration().maximumReaderCount) : 0;
      std::vector<Row> batch;
      const auto flush = [&] {
        std::vector<MasterOutcome> outcomes(batch.size());
        const auto chunks = (batch.size() + kMasterChunk - 1) / kMasterChunk;
        // This thread builds on the cursor's connection; each other one holds one of the pool's.
        const auto threads = parallel ? std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                                                               kMaximumMasterThreads, chunks, readers})
                                      : std::size_t{0};
        if (threads < 2) {
          for (std::size_t i = 0; i < batch.size(); ++i) buildOne(db, batch[i], outcomes[i]);
        } else {
          std::atomic<std::size_t> nextChunk{0};
          const auto work = [&] {
            for (std::size_t chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
              const auto end = std::min(batch.size(), (chunk + 1) * kMasterChunk);
              try {
                read([&](Database& reader) {
                  for (std::size_t i = chunk * kMasterChunk; i < end; ++i) buildOne(reader, batch[i], outcomes[i]);
                });
              } catch (const std::exception& error) {
                for (std::size_t i = chunk * kMasterChunk; i < end; ++i) outcomes[i].error = error.what();
              }
            }
          };
          std::vector<std::thread> workers;
          for (std::size_t i = 1; i < threads; ++i) workers.emplace_back(work);
          work();
          for (auto& worker : workers) worker.join();
        }
        for (std::size_t i = 0; i < batch.size(); ++i) take(batch[i], outcomes[i]);
        batch.clear();
      };
      db.forEachRow(q::kMasterRows, {}, [&](const Row& row) {
        if (cancelled) return;
        if (cancellation && cancellation->isCancelled()) cancelled = true;
        if (restrictedTo) {
          const auto guid = row.get<std::string>("guid_wide_ch");
          if (!guid || !restrictedTo->count(*guid)) return;
        }
        batch.push_back(row);
        if (batch.size() >= kMasterBatch) flush();
      });
      flush();
      for (auto& [issue, missingFilePath] : unplaced) {
        if (!seen.insert(issue.objectId).second) continue;
        if (missingFilePath) {
          if (const auto& trigger = masterTrigger()) trigger->trigger(CatalogError::CatalogReadError::missingFilePath);
        }
        addIssue(issue.kind, issue.objectType, std::move(issue.objectId), std::move(issue.message));
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Error while retrieving the Luminar masters: ") + error.what());
    addIssue(LuminarReadingIssue::Kind::corruptedRow, CatalogObjectType::master, getCatalogName(),
             std::string("the rest of the images could not be read: ") + error.what());
  }
  if (cancelled) {
    importMasterMap_.reset();
    return {};
  }
  completeMasters(built, cancellation);
  if (cancellation && cancellation->isCancelled()) {
    cancelled = true;
    importMasterMap_.reset();
    return {};
  }
  for (auto& master : built) result[master->_uuid] = master;
  return result;
}

const std::map<std::string, std::shared_ptr<LuminarMasterDefinition>>& LuminarCatalogHelper::masterMap() {
  std::lock_guard lock(mutex_);
  if (!masterMap_) {
    bool cancelled = false;
    auto map = readMasters(nullptr, std::nullopt, cancelled);
    masterMap_ = std::move(map);
  }
  return *masterMap_;
}

std::vector<MasterDefinitionPtr> LuminarCatalogHelper::masters(CancellationToken cancellation) {
  return masters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> LuminarCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  std::lock_guard lock(mutex_);
  std::vector<MasterDefinitionPtr> result;
  if (masterMap_) {
    const auto count = masterMap_->size();
    std::size_t index = 0;
    for (const auto& [uuid, master] : *masterMap_) {
      if (restrictedTo && !restrictedTo->empty() && !restrictedTo->count(uuid)) continue;
      if (!restrictedTo) {
        if (const auto& trigger = masterTrigger()) trigger->trigger(master, double(index) / double(count));
      }
      ++index;
      result.push_back(master);
    }
    return result;
  }
  bool cancelled = false;
  const bool filtered = restrictedTo && !restrictedTo->empty();
  auto map = readMasters(cancellation, filtered ? restrictedTo : std::nullopt, cancelled);
  if (cancelled) {
    masterMap_.reset();
    return {};
  }
  for (const auto& [uuid, master] : map) result.push_back(master);
  if (!filtered) masterMap_ = std::move(map);
  return result;
}

MasterDefinitionPtr LuminarCatalogHelper::master(const std::string& forId) {
  const auto& map = masterMap();
  const auto found = map.find(forId);
  return found == map.end() ? nullptr : found->second;
}

std::set<std::string> LuminarCatalogHelper::masterIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kMasterIds, {}, [&](const Row& row) {
        if (const auto uuid = row.get<std::string>("uuid")) ids.insert(*uuid);
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

FilesSize LuminarCatalogHelper::masterFilesSize() {
  FilesSize size;
  try {
    read([&](Database& db) {
      if (const auto sum = db.fetchValue<std::int64_t>(q::kMastersFileSize); sum && *sum > 0) {
        size.referenced = static_cast<std::uint64_t>(*sum);
      }
    });
  } catch (const std::exception&) {
  }
  return size;
}

std::vector<std::string> LuminarCatalogHelper::masterFolders() { return metadataHelper_._masterPaths; }

std::optional<std::vector<std::string>> LuminarCatalogHelper::masterFolders(const std::string& inFolder) {
  return std::vector<std::string>{inFolder};
}

std::vector<MasterRootFolder> LuminarCatalogHelper::masterRootFolders() {
  std::vector<MasterRootFolder> result;
  for (const auto& root : metadataHelper_._masterRootPaths) result.push_back({root});
  return result;
}

std::optional<MasterRootFolder> LuminarCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  const auto parent = fs::path(forMasterPath).parent_path().string();
  if (const auto cluster = metadataHelper_._filePathTrie->clusterPath(parent)) {
    const auto found = metadataHelper_._masterRootFolders.find(*cluster);
    if (found != metadataHelper_._masterRootFolders.end()) return found->second;
  }
  return MasterRootFolder{parent};
}

// ---- import sessions and timeline ----

void LuminarCatalogHelper::buildImportMaps() {
  importDateMap_.emplace();
  importMap_.emplace();
  try {
    read([&](Database& db) {
      db.forEachRow(q::kSessions, {}, [&](const Row& row) {
        const auto date = row.get<std::int64_t>("import_date_int_64");
        const auto index = row.get<std::int64_t>("import_index");
        if (!date || *date < 0 || !index) return;
        auto session = std::make_shared<LuminarImportDefinition>();
        session->_uuid = luminarImportUuid(static_cast<std::uint64_t>(*date));
        session->index_local = *index;
        session->_importDate = luminarDateOfSeconds(*date);
        if (session->_importDate) (*importDateMap_)[*session->_importDate] = session;
        (*importMap_)[session->_uuid] = session;
      });
    });
  } catch (const std::exception&) {
  }
}

std::set<std::string> LuminarCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kSessionIds, {}, [&](const Row& row) {
        const auto date = row.get<std::int64_t>("import_date_int_64");
        if (date && *date >= 0) ids.insert(luminarImportUuid(static_cast<std::uint64_t>(*date)));
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

std::vector<ImportDefinitionPtr> LuminarCatalogHelper::importSessions() {
  std::lock_guard lock(mutex_);
  buildImportMaps();
  std::vector<ImportDefinitionPtr> result;
  for (const auto& [uuid, session] : *importMap_) result.push_back(session);
  return result;
}

ImportDefinitionPtr LuminarCatalogHelper::importSession(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!importMap_) buildImportMaps();
  const auto found = importMap_->find(forId);
  return found == importMap_->end() ? nullptr : found->second;
}

ImportDefinitionPtr LuminarCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  std::lock_guard lock(mutex_);
  if (!importMap_) buildImportMaps();
  if (!masterMap_) return nullptr;
  const auto master = masterMap_->find(masterId);
  if (master == masterMap_->end() || !master->second->_importUuid) return nullptr;
  const auto found = importMap_->find(*master->second->_importUuid);
  return found == importMap_->end() ? nullptr : found->second;
}

std::vector<ImportDefinitionPtr> LuminarCatalogHelper::importSessions(Date forDate, bool sameDay) {
  std::lock_guard lock(mutex_);
  if (!importDateMap_) buildImportMaps();
  std::vector<ImportDefinitionPtr> result;
  if (!sameDay) {
    const auto found = importDateMap_->find(forDate);
    if (found != importDateMap_->end()) result.push_back(found->second);
    return result;
  }
  const auto day = [](Date date) {
    const std::time_t t = core::shownSecond(date);
    std::tm local{};
    localtime_r(&t, &local);
    return std::make_tuple(local.tm_year, local.tm_yday);
  };
  for (const auto& [date, session] : *importDateMap_) {
    if (day(date) == day(forDate)) result.push_back(session);
  }
  return result;
}

std::vector<MasterDefinitionPtr> LuminarCatalogHelper::masters(const ImportDefinition& inImportSession) {
  const auto& map = masterMap();
  std::lock_guard lock(mutex_);
  std::vector<MasterDefinitionPtr> result;
  if (!importMasterMap_) return result;
  const auto found = importMasterMap_->find(inImportSession.uuid());
  if (found == importMasterMap_->end()) return result;
  for (const auto& uuid : found->second) {
    if (const auto master = map.find(uuid); master != map.end()) result.push_back(master->second);
  }
  return result;
}

std::vector<MasterDefinitionPtr> LuminarCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> result;
  for (const auto& master : masters(nullptr)) {
    if (!master->importUuid()) result.push_back(master);
  }
  return result;
}

std::vector<core::CountOnDate> LuminarCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> result;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kTimeline, {}, [&](const Row& row) {
        const auto julian = row.get<double>("julian");
        const auto count = row.get<std::int64_t>("count");
        if (!julian || !count || !std::isfinite(*julian)) return;
        const double seconds = (*julian - 2440587.5) * 86400.0;
        if (!metaDateHolds(seconds)) return;
        result.emplace_back(Date(std::chrono::seconds(static_cast<std::int64_t>(std::llround(seconds)))), *count);
      });
    });
  } catch (const std::exception& error) {
    // A stopped read is no fault of the catalog, and part of a timeline is none.
    if (core::db::isInterruption(error)) throw;
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot read the timeline of the Luminar catalog '" + getCatalogName() + "': " + error.what());
  }
  return result;
}

// ---- volumes ----

std::vector<FileVolumePtr> LuminarCatalogHelper::fileVolumes() {
  std::vector<FileVolumePtr> result;
  for (const auto& [uuid, volume] : fileVolumes_) result.push_back(volume);
  return result;
}

std::int64_t LuminarCatalogHelper::masterCount(const FileVolume& on) {
  const LuminarFileVolume* volume = dynamic_cast<const LuminarFileVolume*>(&on);
  if (!volume) {
    const auto url = fs::path(on.url()).lexically_normal().string();
    for (const auto& [uuid, candidate] : fileVolumes_) {
      if (fs::path(candidate->url()).lexically_normal().string() == url) volume = candidate.get();
    }
  }
  if (!volume) return 0;
  std::int64_t count = 0;
  try {
    read([&](Database& db) {
      count = db.fetchValue<std::int64_t>(q::kVolumeMasterCount, {volume->_id_int_64}).value_or(0);
    });
  } catch (const std::exception&) {
  }
  return count;
}

}  // namespace tremoline::kit
