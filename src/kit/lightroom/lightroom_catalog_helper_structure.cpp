// The Lightroom reader's load: the folders, then the scans of the structure, each on a connection
// of its own where the pool has some to spare.

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_pool.h"
#include "core/db/row.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/model/catalog_volume.h"
#include "platform/dispatch/allocator_arena.h"

namespace tremoline::kit {

namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {

// A scan that runs once, on whichever connection takes it first.
struct StructureScan {
  std::function<void(Database&)> body;
  std::atomic<bool> started{false};
  std::future<void> done;

  void runOn(Database& db) {
    if (started.exchange(true)) return;
    body(db);
  }
};

// Runs each scan on a thread and a pooled connection of its own while `meanwhile` runs on `db`,
// and returns once all ran. A scan that got no connection runs on `db` afterwards. Without a pool
// with a reader to spare (the caller holds one), every scan runs on `db`, in turn.
void runStructureScans(core::db::DatabaseWriter* queue, Database& db,
                       std::vector<std::unique_ptr<StructureScan>>& scans, const std::function<void()>& meanwhile) {
  auto* pool = dynamic_cast<core::db::DatabasePool*>(queue);
  if (pool && pool->configuration().maximumReaderCount >= 2) {
    // What the scans keep lies in this thread's arena, beside the rest of the load.
    const auto arena = platform::currentAllocatorArena();
    for (auto& scan : scans) {
      try {
        scan->done = std::async(std::launch::async, [pool, scan = scan.get(), arena] {
          const platform::AllocatorArenaScope sameArena(arena);
          pool->read([&](Database& other) { scan->runOn(other); });
        });
      } catch (const std::system_error&) {
        // No thread for it: it runs on `db` below.
      }
    }
  }
  // The scans refer to this frame: they end before it does, however `meanwhile` ends.
  struct Join {
    std::vector<std::unique_ptr<StructureScan>>& scans;
    ~Join() {
      for (auto& scan : scans)
        if (scan->done.valid()) scan->done.wait();
    }
  } join{scans};
  meanwhile();
  for (auto& scan : scans) {
    if (scan->done.valid()) {
      try {
        scan->done.get();
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::debug, "A structure scan did not run beside: " + std::string(error.what()));
      }
    }
    scan->runOn(db);
  }
}

}  // namespace

void LightroomCatalogHelper::addWindowsVolume(const AgLibraryRootFolder& root) {
  const auto name = windowsVolumeName(root.absolutePath);
  if (!name) return;
  // A drive or share is never mounted here: it is reached when each of its roots is found (relative
  // to the catalog, or through a map).
  std::error_code ec;
  const auto located = locateFile(root, "");
  const bool found = !located.isOffline && std::filesystem::is_directory(located.path, ec);
  // The share's name as its first root spells it stands for the others.
  for (const auto& [uuid, known] : fileVolumes_)
    if (known && onWindowsVolume(root.absolutePath, known->name)) {
      if (!found) known->_isOnline = false;
      return;
    }
  const auto volume = CatalogVolume::fromURL("/Volumes/" + *name, true);
  if (!volume) return;
  const auto uuid = volume->volumeUUID();
  fileVolumes_[uuid] = std::make_shared<LightroomFileVolume>(uuid, *name, found);
}

void LightroomCatalogHelper::loadStructure(Database& db) {
  loadCatalogFolders(db);
  for (const auto& root : metadataHelper_.allRootFolders()) {
    // Recorded Mac paths resolve through the volume service; an unresolved volume is offline.
    if (windowsVolumeName(root.absolutePath)) {
      addWindowsVolume(root);
      continue;
    }
    const auto volume = CatalogVolume::fromURL(root.absolutePath, true);
    if (!volume || fileVolumes_.count(volume->volumeUUID())) continue;
    fileVolumes_[volume->volumeUUID()] =
        std::make_shared<LightroomFileVolume>(volume->volumeUUID(), volume->name(), volume->isOnline());
  }
  // Each scan reads into state of its own; the issues are put in place below, in the order the
  // scans are listed, whichever ended first. A scan that fails keeps what it read before.
  std::vector<LightroomReadingIssue> uncarried, labels, captureTimes, ratings, snapshots, histories, videoEdits;
  std::exception_ptr facesFailure;
  std::vector<std::unique_ptr<StructureScan>> scans;
  const auto add = [&scans](std::function<void(Database&)> body) {
    scans.push_back(std::make_unique<StructureScan>());
    scans.back()->body = std::move(body);
  };
  add([this](Database& on) {
    try {
      readKeywords(on);
    } catch (const std::exception&) {
      // A keyword tree that cannot be read leaves the catalog without keywords.
    }
    // The manager outlives a load: what it moved on an earlier one stays named.
    for (const auto& placed : kwm_->placeStrayKeywords()) {
      const auto name = placed.keyword.name.value_or("");
      placedKeywordIssues_.push_back({LightroomReadingIssue::Kind::valueLost, CatalogObjectType::keyword,
                                      name.empty() ? placed.keyword._uuid : name,
                                      "The keyword '" + name + "' of the Lightroom catalog '" + catalogFileName() +
                                          "' is placed at the top of the keywords: " + placed.why});
    }
  });
  // A listing that cannot be read is logged and leaves its list empty.
  const auto addListing = [this, &add](std::string what, std::function<void(Database&)> body) {
    add([this, what = std::move(what), body = std::move(body)](Database& on) {
      try {
        body(on);
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : cannot list " + what + ": " + error.what());
      }
    });
  };
  addListing("the JPEGs beside raw files", [this](Database& on) { readSidecarJpegs(on); });
  addListing("the collections that are no albums",
             [this, &uncarried](Database& on) { readUncarriedCollections(on, uncarried); });
  addListing("the colour labels", [this, &labels](Database& on) { readLabelsWithoutColour(on, labels); });
  addListing("the unreadable capture times",
             [this, &captureTimes](Database& on) { readUnreadableCaptureTimes(on, captureTimes); });
  addListing("the ratings beyond five stars", [this, &ratings](Database& on) { readRatingsBeyondScale(on, ratings); });
  addListing("the develop snapshots", [this, &snapshots](Database& on) { readDevelopSnapshots(on, snapshots); });
  addListing("the develop histories", [this, &histories](Database& on) { readDevelopHistories(on, histories); });
  addListing("the edited videos", [this, &videoEdits](Database& on) { readVideoDevelopEdits(on, videoEdits); });
  add([this, &facesFailure](Database& on) {
    // A load after an unload reads the faces again: they replace those of the load before.
    facesByVersion_.clear();
    peopleOfVersions_.clear();
    peopleOfVersionsKnown_ = false;
    try {
      hasFaceTables_ = on.hasTable("AgLibraryFace") && on.hasTable("AgLibraryKeywordFace");
      // Older catalogs have no face tables: they simply have no faces.
      if (hasFaceTables_) readDetectedFaces(on);
    } catch (const std::exception& error) {
      const std::string message =
          "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
      TREMOLINE_KIT_LOG(LogLevel::severe, message);
      facesFailure = std::make_exception_ptr(CatalogError(CatalogError::Case::cannotAccessDetectedFaces, message));
    }
  });
  runStructureScans(dbQueue().get(), db, scans, [&] {
    try {
      std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> folders;
      db.forEachRow(q::kOrganizationFoldersQuery, {}, [&](const Row& row) {
        const auto id = requireColumn<std::int64_t>(row, "id_local", "AgLibraryCollection");
        const auto parent = optionalColumn<std::int64_t>(row, "parent");
        auto folder = std::make_shared<LightroomOrganizationFolder>(
            std::to_string(id), optionalText(row, "name").value_or(""),
            parent ? std::optional<std::string>(std::to_string(*parent)) : std::nullopt);
        folders[folder->_uuid] = folder;
      });
      organizationFolders_ = std::move(folders);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe,
                        "Error while retrieving the Organizational Folders of the Lightroom catalog '" +
                            catalogFileName() + "' : " + error.what());
    }
  });
  std::vector<LightroomReadingIssue> placed;
  try {
    placeSetsAndCollections(db, placed);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "'" + catalogFileName() + "' : cannot list the collections inside sets: " + error.what());
  }
  // What an earlier load noted of these kinds is replaced.
  std::erase_if(issues_, [](const LightroomReadingIssue& issue) {
    return issue.kind == LightroomReadingIssue::Kind::notCarried;
  });
  issues_.insert(issues_.end(), uncarried.begin(), uncarried.end());
  std::erase_if(
      issues_, [](const LightroomReadingIssue& issue) { return issue.kind == LightroomReadingIssue::Kind::valueLost; });
  for (auto* found :
       {&placedKeywordIssues_, &placed, &labels, &captureTimes, &ratings, &snapshots, &histories, &videoEdits})
    issues_.insert(issues_.end(), found->begin(), found->end());
  if (facesFailure) std::rethrow_exception(facesFailure);
}

}  // namespace tremoline::kit
