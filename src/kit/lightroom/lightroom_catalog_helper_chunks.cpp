// The Lightroom reader's masters and their versions a part at a time.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/db/database.h"
#include "core/db/interrupt_on_cancel.h"
#include "core/db/row.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_queries.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {
// Every row of the images of a part, as each image's own query reads them.
constexpr std::string_view kPartPacketsSql =
    "SELECT * FROM Adobe_AdditionalMetadata WHERE image IN (SELECT value FROM json_each(?1))";
}  // namespace

// ---- Masters a part at a time -------------------------------------------------------------

bool LightroomCatalogHelper::forEachMasterChunk(CancellationToken cancellation, std::size_t chunkSize,
                                                const std::function<void(MasterChunk&)>& take) {
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  // Masters already read whole are handed over from memory.
  if (masterMap_) {
    const auto all = values(*masterMap_);
    for (std::size_t begin = 0; begin < all.size(); begin += chunkSize) {
      if (cancellation && cancellation->isCancelled()) return false;
      MasterChunk chunk;
      for (std::size_t i = begin; i < std::min(all.size(), begin + chunkSize); ++i) {
        chunk.masters.push_back(all[i]);
        if (auto list = versions(*all[i])) chunk.versions.emplace(all[i]->uuid(), std::move(*list));
      }
      take(chunk);
    }
    return true;
  }
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  buildImportMaps();
  if (!dbQueue()) return true;
  bool complete = true;
  std::optional<std::string> failure;
  std::int64_t offline = 0;
  // One thread reads beside the reading thread for the whole pass: its allocations stay in one
  // arena (a thread a part made the peak grow by a tenth).
  besideThreads_ = std::make_shared<BesideThreads>(2);
  struct Release {
    std::shared_ptr<BesideThreads>& threads;
    ~Release() { threads.reset(); }
  } release{besideThreads_};
  try {
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      // The change tags are read beside while this connection sorts the masters' rows (the first
      // step of that query reads them all); they are needed once the first masters are built.
      auto tags = beside([this](Database& other) { readChangeTags(other); });
      bool tagsRead = false;
      const auto awaitTags = [&] {
        if (tagsRead) return;
        tagsRead = true;
        try {
          tags.get();
        } catch (const std::exception& error) {
          // Not read beside: read here, where a failure stops the reading.
          TREMOLINE_KIT_LOG(LogLevel::debug, "The change tags were not read beside: " + std::string(error.what()));
          readChangeTags(db);
        }
      };
      // The reading beside writes the tags: it ends before a failure leaves this frame.
      struct WaitOnLeaving {
        std::future<void>& reading;
        ~WaitOnLeaving() {
          if (reading.valid()) reading.wait();
        }
      } waitOnLeaving{tags};
      const auto folders = readingFolders(smartPreviewsFolderPath());
      const auto previewsFolder = std::make_shared<const std::string>(previewsFolderPath());
      platform::RootResolutions roots;
      // The masters come in the order of their rows, not in id_global order as masters() gives them:
      // a part's rows beside (one statement per table) then lie together in each table instead of
      // on a page apiece. The same grouping keeps the same row of each master.
      auto masterRows = db.prepare(std::string(q::kMastersPhotoQuery) + "\n    ORDER BY ma.id_local");
      // Each part's rows are read beside while the part before it is built, so that the reading
      // thread builds and hands over parts while the other reads.
      std::vector<MasterInput> inputs;
      // The rows of the part after next are stepped while a part's versions are built: this
      // thread's own stepping then costs the pass nothing.
      bool ended = false, cancelled = false;
      const auto stepPart = [&] {
        while (!ended && !cancelled && inputs.size() < chunkSize) {
          if (!masterRows.step()) {
            ended = true;
          } else if (cancellation && cancellation->isCancelled()) {
            cancelled = true;
          } else {
            inputs.emplace_back();
            inputs.back().row = masterRows.row();
          }
        }
      };
      // Its versions are read once those of the part before are: one part's versions read ahead.
      std::shared_ptr<ChunkReading> pending;
      const auto takePending = [&](ChunkReading* next, const std::function<void()>& meanwhile) {
        if (!pending) {
          if (next) startChunkVersions(db, *next, previewsFolder);
          return;
        }
        awaitTags();
        const auto reading = std::move(pending);
        takeMasterChunk(db, *reading, next, skipMetadata, folders, previewsFolder, roots, offline, take, meanwhile);
      };
      // A stop is heeded before each part starts too: its rows may have been stepped before the
      // stop, while the part before was built.
      const auto stopped = [&] { return cancelled || (cancellation && cancellation->isCancelled()); };
      stepPart();
      while (inputs.size() == chunkSize && !stopped()) {
        auto next = startMasterChunk(db, std::move(inputs), folders);
        inputs = {};
        takePending(next.get(), stepPart);
        pending = std::move(next);
        stepPart();
      }
      if (stopped()) {
        complete = false;
        return;
      }
      std::shared_ptr<ChunkReading> last;
      if (!inputs.empty()) last = startMasterChunk(db, std::move(inputs), folders);
      takePending(last.get(), {});
      awaitTags();
      if (last) pending = std::move(last);
      takePending(nullptr, {});
    });
  } catch (const std::exception& error) {
    // A statement interrupted for a cancellation is no failure.
    if (cancellation && cancellation->isCancelled()) {
      complete = false;
    } else {
      failure = error.what();
      TREMOLINE_KIT_LOG(LogLevel::error, "Error while reading the LR masters: " + std::string(error.what()));
    }
  }
  if (failure) {
    throw CatalogError(CatalogError::Case::cannotAccessMaster,
                       "Cannot read the masters of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  if (complete) offlineMasters_ = offline;
  return complete;
}

struct LightroomCatalogHelper::BesideThreads {
  explicit BesideThreads(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back([this] { work(); });
  }
  ~BesideThreads() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    ready.notify_all();
    for (auto& thread : threads) thread.join();
  }
  BesideThreads(const BesideThreads&) = delete;
  BesideThreads& operator=(const BesideThreads&) = delete;

  std::future<void> post(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    auto done = packaged.get_future();
    {
      const std::lock_guard lock(mutex);
      tasks.push_back(std::move(packaged));
    }
    ready.notify_one();
    return done;
  }

 private:
  void work() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::packaged_task<void()>> tasks;
  bool stopping = false;
  std::vector<std::thread> threads;
};

void LightroomCatalogHelper::withOtherConnection(const std::function<void(Database&)>& task) {
  read([&](Database& other) { task(other); });
}

std::future<void> LightroomCatalogHelper::beside(std::function<void(Database&)> task) {
  auto run = [this, task = std::move(task)] { withOtherConnection(task); };
  if (besideThreads_) return besideThreads_->post(std::move(run));
  return std::async(std::launch::async, std::move(run));
}

void LightroomCatalogHelper::waitBeside(std::future<void>& reading) {
  // What did not run beside is read on the caller's connection.
  try {
    reading.get();
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::debug, "A reading beside did not run: " + std::string(error.what()));
  }
}

struct LightroomCatalogHelper::ChunkReading {
  ChunkReading() = default;
  ChunkReading(const ChunkReading&) = delete;
  ChunkReading& operator=(const ChunkReading&) = delete;
  // The readings beside refer to this part: they end before it goes.
  ~ChunkReading() {
    if (mastersRead.valid()) mastersRead.wait();
    if (versionsRead.valid()) versionsRead.wait();
  }
  std::vector<MasterInput> inputs;
  std::string imageList, versionsSql;
  std::unique_ptr<MasterRows> masterRows;
  std::future<void> mastersRead, versionsRead;
  // The versions' rows, whether their query ran to its end, and the scans beside them.
  std::vector<Row> versionRows;
  bool versionsComplete = false;
  std::unique_ptr<VersionRows> versionScans;
};

std::shared_ptr<LightroomCatalogHelper::ChunkReading> LightroomCatalogHelper::startMasterChunk(
    Database& db, std::vector<MasterInput> inputs, const std::shared_ptr<const LightroomMasterFolders>& folders) {
  auto reading = std::make_shared<ChunkReading>();
  reading->inputs = std::move(inputs);
  // The rows beside these masters, one statement per table.
  std::vector<std::int64_t> files, images;
  files.reserve(reading->inputs.size());
  images.reserve(reading->inputs.size());
  for (const auto& input : reading->inputs) {
    if (const auto file = optionalColumn<std::int64_t>(input.row, "rootFile")) files.push_back(*file);
    if (const auto image = optionalColumn<std::int64_t>(input.row, "id_local")) images.push_back(*image);
  }
  reading->imageList = lightroomKeyList(images);
  // Their versions: the masters' own rows and their virtual copies, in id_local order as versions()
  // takes them.
  reading->versionsSql = std::string(q::kVersionsQuery) +
                         " AND (ma.id_local IN (SELECT value FROM json_each(?1)) OR ma.masterImage IN "
                         "(SELECT value FROM json_each(?1))) ORDER BY ma.id_local";
  reading->masterRows = std::make_unique<MasterRows>(db, folders->smartPreviews, additionalRowsSql_,
                                                     lightroomKeyList(files), reading->imageList);
  // Read on another connection; what did not run there is read on the reading thread's own.
  auto* r = reading.get();
  r->mastersRead = beside([r](Database& other) { r->masterRows->preload(other); });
  return reading;
}

void LightroomCatalogHelper::startChunkVersions(Database& db, ChunkReading& reading,
                                                const std::shared_ptr<const std::string>& previewsFolder) {
  // The versions' scans take every row's image: the versions kept are among them.
  auto* r = &reading;
  const std::string additionalSelect = Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db);
  // Packets are asked for one at a time, by many threads at once, each a statement on the pool's
  // few connections: a reading that asks for them has each part's read here in one.
  auto packets = xmpStore_ && xmpStore_->asked() ? xmpStore_ : nullptr;
  r->versionsRead = beside([r, &db, previewsFolder, additionalSelect, packets](Database& other) {
    other.forEachRow(r->versionsSql, {r->imageList}, [&](const Row& row) { r->versionRows.push_back(row); });
    r->versionsComplete = true;
    std::vector<std::int64_t> keys, copies;
    std::unordered_set<std::int64_t> masterImages;
    keys.reserve(r->versionRows.size());
    for (const auto& row : r->versionRows) {
      try {
        keys.push_back(requireColumn<std::int64_t>(row, "id_local", "Adobe_images"));
        // A master's own version takes the master's metadata: its rows beside were read with the master.
        if (optionalColumn<std::int64_t>(row, "masterImage")) {
          copies.push_back(keys.back());
        } else {
          masterImages.insert(keys.back());
        }
      } catch (const std::exception&) {
        // Not a version: its row is an issue.
      }
    }
    r->versionScans = std::make_unique<VersionRows>(db, *previewsFolder, lightroomKeyList(keys), additionalSelect,
                                                    lightroomKeyList(copies), std::move(masterImages));
    for (auto* scan : r->versionScans->scans.each()) scan->preload(other);
    if (packets) keepPackets(other, lightroomKeyList(keys), *packets);
  });
}

void LightroomCatalogHelper::keepPackets(Database& db, const std::string& images, LightroomXmpStore& store) {
  // Only an image's only row is kept: of several, the one the image's own query gives first is
  // left to that query. A row that cannot be read leaves its image to it as well, where it fails.
  std::unordered_map<std::int64_t, core::db::Blob> kept;
  std::unordered_set<std::int64_t> leftOut;
  bool complete = true;
  db.forEachRow(kPartPacketsSql, {images}, [&](const Row& row) {
    const auto image = optionalColumn<std::int64_t>(row, "image");
    if (!image) {
      complete = false;
      return;
    }
    if (leftOut.count(*image)) return;
    try {
      auto record = Adobe_AdditionalMetadata::decode(row);
      if (kept.emplace(*image, std::move(record.xmp)).second) return;
      kept.erase(*image);
    } catch (const std::exception&) {
      kept.erase(*image);
    }
    leftOut.insert(*image);
  });
  // A row without an image number stands for a case not understood here: every image asks again.
  if (complete) store.keep(std::move(kept));
}

void LightroomCatalogHelper::takeMasterChunk(Database& db, ChunkReading& reading, ChunkReading* next, bool skipMetadata,
                                             const std::shared_ptr<const LightroomMasterFolders>& folders,
                                             const std::shared_ptr<const std::string>& previewsFolder,
                                             platform::RootResolutions& roots, std::int64_t& offline,
                                             const std::function<void(MasterChunk&)>& take,
                                             const std::function<void()>& meanwhile) {
  auto& inputs = reading.inputs;
  waitBeside(reading.mastersRead);
  {
    auto& rows = *reading.masterRows;
    for (auto& input : inputs) {
      try {
        readMasterRows(db, input, &rows);
      } catch (const std::exception& error) {
        input.error = error.what();
      }
    }
  }
  // Built on every processor (the roots found are shared: they lock themselves); the rows read
  // beside are let go meanwhile, the masters' inputs holding what they need of them.
  std::vector<std::size_t> slots(inputs.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  platform::ConcurrentOptions releasing;
  releasing.alongside = [&] { reading.masterRows.reset(); };
  platform::concurrentForEach(
      slots,
      [&](std::size_t i) {
        auto& input = inputs[i];
        if (!input.error) buildMasterKeepingError(input, skipMetadata, folders, &roots);
      },
      releasing);
  MasterChunk chunk;
  // Each master row's uuid, built or not: a version names its master by its row.
  std::unordered_map<std::int64_t, std::pair<std::string, std::shared_ptr<LightroomMasterDefinition>>> byLocal;
  for (auto& input : inputs) {
    const auto idLocal = optionalColumn<std::int64_t>(input.row, "id_local");
    const auto idGlobal = optionalColumn<std::string>(input.row, "id_global");
    if (idLocal && idGlobal) byLocal[*idLocal] = {*idGlobal, nullptr};
    const auto master = acceptedMaster(input, offline);
    if (!master) continue;
    masterLocalRoots_.insert(input.localRoot);
    byLocal[master->id_local] = {master->uuid(), master};
    chunk.masters.push_back(master);
    if (input.companion) chunk.masters.push_back(input.companion);
  }
  std::vector<VersionInput> versionInputs;
  const auto takeVersionRow = [&](const Row& row) {
    versionInputs.emplace_back();
    auto& input = versionInputs.back();
    input.row = row;
    try {
      input.idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
      const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
      const auto found = byLocal.find(masterImage.value_or(input.idLocal));
      if (found == byLocal.end()) {
        versionInputs.pop_back();
        return;
      }
      input.masterUuid = found->second.first;
      input.master = found->second.second.get();
      input.masterOwner = found->second.second;
      input.ownVersion = input.master && input.master->id_local == input.idLocal &&
                         dynamic_cast<const LightroomPhotoMetadata*>(input.master->_metadata.get());
      requireColumn<std::string>(row, "id_global", "Adobe_images");
    } catch (const std::exception& error) {
      input.issue = unreadableVersionRow(row, error);
    }
  };
  waitBeside(reading.versionsRead);
  if (reading.versionsComplete) {
    for (const auto& row : reading.versionRows) takeVersionRow(row);
  } else {
    // Not read beside: read here, where a failure stops the reading.
    db.forEachRow(reading.versionsSql, {reading.imageList}, takeVersionRow);
  }
  reading.versionRows.clear();
  std::vector<std::int64_t> versionImages;
  versionImages.reserve(versionInputs.size());
  for (const auto& input : versionInputs)
    if (!input.issue) versionImages.push_back(input.idLocal);
  {
    std::optional<VersionRows> here;
    VersionRows* rows = reading.versionScans.get();
    if (!rows) rows = &here.emplace(db, *previewsFolder, lightroomKeyList(versionImages));
    for (auto& input : versionInputs) {
      if (input.issue) continue;
      try {
        readVersionRows(db, input, rows);
      } catch (const std::exception& error) {
        input.issue = unreadableVersionRow(input.row, error);
      }
    }
  }
  reading.versionScans.reset();
  if (next) startChunkVersions(db, *next, previewsFolder);
  platform::ConcurrentOptions stepping;
  stepping.alongside = meanwhile;
  buildVersions(versionInputs, skipMetadata, LightroomVersionReading::make(previewsFolder, nullptr), stepping);
  for (auto& input : versionInputs) {
    if (input.issue) {
      addIssue(input.issue->kind, CatalogObjectType::version, std::move(input.issue->objectId),
               std::move(input.issue->message));
      continue;
    }
    auto& version = input.version;
    // Its keywords go with it: the reader keeps no map of the versions it hands over.
    version->setKeywordTags(std::move(input.tags));
    const auto& stack = version->_adjustments;
    if (stack && stack->decodingError) {
      addIssue(LightroomReadingIssue::Kind::undecodableDevelopSettings, CatalogObjectType::version, version->uuid(),
               undecodableDevelopText(version->uuid(), *stack->decodingError));
    }
    chunk.versions[input.masterUuid].push_back(std::move(version));
  }
  versionInputs.clear();
  inputs.clear();
  take(chunk);
}

// ---- Versions a part at a time, for a writer ------------------------------------------------

void LightroomCatalogHelper::addPartVersionIssue(std::int64_t image, LightroomReadingIssue issue) {
  {
    // A part held again after it was put back meets its issues again: each is noted once.
    const std::lock_guard lock(heldMutex_);
    const auto [first, last] = partVersionIssues_.equal_range(image);
    for (auto at = first; at != last; ++at)
      if (at->second.message == issue.message && at->second.objectId == issue.objectId) return;
  }
  TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : " + issue.message);
  const std::lock_guard lock(heldMutex_);
  partVersionIssues_.emplace(image, std::move(issue));
}

void LightroomCatalogHelper::readHeldVersions(const std::vector<std::shared_ptr<LightroomMasterDefinition>>& masters,
                                              const std::vector<std::pair<std::int64_t, std::string>>& unbuilt) {
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  // A version names its master by its row; a pair's JPEG shares its raw file's row and has none.
  std::unordered_map<std::int64_t, std::pair<std::string, std::shared_ptr<LightroomMasterDefinition>>> byLocal;
  std::vector<std::int64_t> images;
  for (const auto& master : masters) {
    if (!master || pairedJpegIds_.count(master->uuid())) continue;
    if (byLocal.try_emplace(master->id_local, master->uuid(), master).second) images.push_back(master->id_local);
  }
  for (const auto& [idLocal, uuid] : unbuilt)
    if (byLocal.try_emplace(idLocal, uuid, nullptr).second) images.push_back(idLocal);
  std::sort(images.begin(), images.end());
  const auto previewsFolder = std::make_shared<const std::string>(previewsFolderPath());
  std::vector<VersionInput> inputs;
  if (!images.empty() && dbQueue()) {
    try {
      read([&](Database& db) {
        // The masters' own rows and their virtual copies, in id_local order as the whole reading takes them.
        const std::string sql = std::string(q::kVersionsQuery) +
                                " AND (ma.id_local IN (SELECT value FROM json_each(?1)) OR ma.masterImage IN "
                                "(SELECT value FROM json_each(?1))) ORDER BY ma.id_local";
        db.forEachRow(sql, {lightroomKeyList(images)}, [&](const Row& row) {
          auto& input = inputs.emplace_back();
          input.row = row;
          try {
            input.idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
            const auto found = byLocal.find(optionalColumn<std::int64_t>(row, "masterImage").value_or(input.idLocal));
            if (found == byLocal.end()) {
              inputs.pop_back();
              return;
            }
            input.masterUuid = found->second.first;
            input.master = found->second.second.get();
            input.masterOwner = found->second.second;
            input.ownVersion = input.master && input.master->id_local == input.idLocal &&
                               dynamic_cast<const LightroomPhotoMetadata*>(input.master->_metadata.get());
            requireColumn<std::string>(row, "id_global", "Adobe_images");
          } catch (const std::exception& error) {
            input.issue = unreadableVersionRow(row, error);
          }
        });
        std::vector<std::int64_t> keys, copies, packets;
        std::unordered_set<std::int64_t> ownImages;
        for (const auto& input : inputs) {
          if (input.issue) continue;
          keys.push_back(input.idLocal);
          // A master's own version takes the master's metadata: only the copies' rows beside are read.
          if (input.ownVersion) {
            ownImages.insert(input.idLocal);
          } else {
            copies.push_back(input.idLocal);
          }
        }
        VersionRows rows(db, *previewsFolder, lightroomKeyList(keys),
                         Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db), lightroomKeyList(copies),
                         std::move(ownImages));
        // The develop texts, most of the part's bytes, are read on another connection while the
        // other tables are read here. A scan that fails fails where its rows are asked for.
        auto develop = std::async(std::launch::async, [this, &rows] {
          try {
            withOtherConnection([&](Database& other) { rows.scans.develop.preload(other); });
          } catch (const std::exception&) {
            // Not preloaded: the rows are read here.
          }
        });
        for (auto* scan : rows.scans.each())
          if (scan != &rows.scans.develop) scan->preload(db);
        develop.get();
        for (auto& input : inputs) {
          if (input.issue) continue;
          try {
            readVersionRows(db, input, &rows);
          } catch (const std::exception& error) {
            input.issue = unreadableVersionRow(input.row, error);
          }
          if (input.additional) packets.push_back(input.idLocal);
        }
        // The part's packets, the masters' among them, from one statement, not one for each image.
        for (const auto& master : masters)
          if (master && master->_deferredHasXmp && master->_metadataDeferred) packets.push_back(master->id_local);
        if (xmpStore_ && !packets.empty()) {
          std::sort(packets.begin(), packets.end());
          packets.erase(std::unique(packets.begin(), packets.end()), packets.end());
          try {
            keepPackets(db, lightroomKeyList(packets), *xmpStore_);
          } catch (const std::exception&) {
            // Each packet is then read when it is asked for, where a failure is met.
          }
        }
      });
    } catch (const std::exception& error) {
      throw CatalogError(
          CatalogError::Case::cannotAccessVersion,
          "Cannot read the versions of the Lightroom catalog '" + catalogFileName() + "': " + error.what());
    }
  }
  // Their develop texts decoded once, here, on every processor.
  buildVersions(inputs, skipMetadata, LightroomVersionReading::make(previewsFolder, nullptr), {});
  std::vector<std::shared_ptr<LightroomVersionDefinition>> made;
  made.reserve(inputs.size());
  for (auto& input : inputs) {
    if (input.issue) {
      addPartVersionIssue(input.idLocal, std::move(*input.issue));
      continue;
    }
    auto& version = input.version;
    {
      const std::lock_guard lock(kwvMutex_);
      setVersionTags(version->uuid(), std::move(input.tags));
    }
    const auto& stack = version->_adjustments;
    if (stack && stack->decodingError) {
      addPartVersionIssue(input.idLocal,
                          {LightroomReadingIssue::Kind::undecodableDevelopSettings, CatalogObjectType::version,
                           version->uuid(), undecodableDevelopText(version->uuid(), *stack->decodingError)});
    }
    made.push_back(std::move(version));
  }
  inputs.clear();
  const std::lock_guard lock(heldMutex_);
  // A master held meanwhile by another reading (a writer asking for a pair's versions while the
  // next part is held) keeps that reading's versions.
  std::unordered_set<std::string> newlyHeld;
  for (const auto& master : masters)
    if (master && heldVersionsOfMaster_.try_emplace(master->uuid()).second) newlyHeld.insert(master->uuid());
  for (const auto& [idLocal, uuid] : unbuilt)
    if (heldVersionsOfMaster_.try_emplace(uuid).second) newlyHeld.insert(uuid);
  for (auto& version : made) {
    auto masterUuid = version->masterUuidText();
    if (!newlyHeld.count(masterUuid)) continue;
    heldVersionById_[version->uuid()] = version;
    heldVersionsOfMaster_[masterUuid].push_back(std::move(version));
  }
}

void LightroomCatalogHelper::buildVersions(std::vector<VersionInput>& inputs, bool skipMetadata,
                                           const std::shared_ptr<const LightroomVersionReading>& reading,
                                           const platform::ConcurrentOptions& options) const {
  std::vector<std::size_t> slots(inputs.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  platform::concurrentForEach(
      slots,
      [&](std::size_t i) {
        auto& input = inputs[i];
        if (input.issue) return;
        try {
          buildVersion(input, skipMetadata, reading);
        } catch (const std::exception& error) {
          input.version.reset();
          input.issue = unreadableVersionRow(input.row, error);
        }
      },
      options);
}

}  // namespace tremoline::kit
