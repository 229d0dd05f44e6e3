// Watching an older Apple Photos library while its reader is open, and comparing the reader with
// an earlier reader of the same library.

#include <stdlib.h>

#include <filesystem>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/legacyphotos/apple_photos_queries.h"
#include "kit/reader/database_value_observation.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/serial_queue.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using platform::LogLevel;

namespace {

// Each value with its type, so that 1 and "1" differ; texts and blobs with their lengths.
void appendValue(std::string& out, const core::db::DatabaseValue& value) {
  if (value.isNull()) {
    out += 'n';
  } else if (const auto* i = value.integer()) {
    out += 'i' + std::to_string(*i);
  } else if (const auto* r = value.real()) {
    out += 'r' + std::to_string(*r);
  } else if (const auto* t = value.text()) {
    out += 't' + std::to_string(t->size()) + ':' + *t;
  } else if (const auto* b = value.blob()) {
    out += 'b' + std::to_string(b->size()) + ':';
    out.append(reinterpret_cast<const char*>(b->data()), b->size());
  }
  out += '|';
}

std::vector<ApplePhotosCatalogHelper::RKMaster> fetchMasters(core::db::Database& db) {
  std::vector<ApplePhotosCatalogHelper::RKMaster> records;
  db.forEachRow(legacy_photos_detail::kMonitoredMastersQuery, {}, [&](const core::db::Row& row) {
    std::string bytes;
    for (int column = 0; column < row.columnCount(); ++column) appendValue(bytes, row.value(column));
    ApplePhotosCatalogHelper::RKMaster record;
    if (const auto* id = row.value("modelId").integer()) record.modelId = *id;
    record.digest = platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::string_view(bytes));
    records.push_back(std::move(record));
  });
  return records;
}

// One queue for the deliveries of every library, outliving the readers: a reader may go away
// while one of its deliveries runs there, and is then destroyed on the queue's thread. A delivery
// in progress holds the queue too, so at exit the queue is drained rather than merely let go: else
// the process could end under a reader's destruction, which still logs.
class MonitoringQueue {
 public:
  MonitoringQueue() {
    // The logger is made first so that it outlives the drain at exit.
    static_cast<void>(KespCatalogKitModule::logger());
    queue_ = std::make_shared<platform::SerialQueue>("ApplePhotos.Monitoring");
  }
  ~MonitoringQueue() { queue_->drain(); }
  MonitoringQueue(const MonitoringQueue&) = delete;
  MonitoringQueue& operator=(const MonitoringQueue&) = delete;

  const std::shared_ptr<platform::SerialQueue>& queue() const { return queue_; }

 private:
  std::shared_ptr<platform::SerialQueue> queue_;
};

const std::shared_ptr<platform::SerialQueue>& monitoringQueue() {
  static const MonitoringQueue instance;
  return instance.queue();
}

std::string describe(const std::vector<ApplePhotosCatalogHelper::RKMaster>& records) {
  return "[" + std::to_string(records.size()) + " RKMaster]";
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  for (const auto& item : a) {
    if (!b.contains(item)) out.insert(item);
  }
  return out;
}

}  // namespace

void ApplePhotosCatalogHelper::startMonitoringChanges(std::weak_ptr<CatalogChangeObserver> observer) {
  changeObserver_ = std::move(observer);
  if (changeObserver_.lock()) {
    activateDBMonitoring();
  } else {
    changeObserver_.reset();
  }
}

void ApplePhotosCatalogHelper::stopMonitoringChanges() { changeObserver_.reset(); }

void ApplePhotosCatalogHelper::activateDBMonitoring() {
  // A new start ends the earlier observation.
  observation_.reset();
  const auto name = catalogFileName();
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "DB Monitoring encountered an error " + name + " is not loaded");
    return;
  }
  if (!monitoringFolder_) {
    // The library is read again as it is after each change: from a private copy whenever its
    // log holds part of it, never by opening it in a way that adds files beside it.
    std::string pattern = (fs::temp_directory_path() / "ApplePhotos-Monitoring-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      TREMOLINE_KIT_LOG(LogLevel::severe,
                        "DB Monitoring encountered an error cannot make a private folder for " + name);
      return;
    }
    monitoringFolder_ = pattern;
  }
  std::vector<std::string> files{*mainDatabaseUrl()};
  if (const auto wal = walDatabaseUrl()) files.push_back(*wal);
  const std::string folder = *monitoringFolder_;
  std::weak_ptr<CatalogHelper> weak = weak_from_this();
  auto first = std::make_shared<bool>(true);
  observation_ = std::make_unique<DatabaseValueObservation<std::vector<RKMaster>>>(
      files,
      // The observation is the reader's own and ends in its destructor, which waits for a
      // reading in progress: the reader outlives every reading.
      [this, folder]() { return openCurrentState(folder); }, &fetchMasters, monitoringQueue(),
      [weak, name, first](const std::vector<RKMaster>& records) {
        TREMOLINE_KIT_LOG(LogLevel::info, "Number of records have changed in " + name + ": " + describe(records));
        const bool initial = *first;
        *first = false;
        if (initial) return;
        auto reader = std::dynamic_pointer_cast<ApplePhotosCatalogHelper>(weak.lock());
        if (!reader) return;
        if (auto observer = reader->changeObserver_.lock()) observer->catalogDidChange(*reader);
      },
      [](const std::string& error) {
        TREMOLINE_KIT_LOG(LogLevel::severe, "DB Monitoring encountered an error " + error);
      });
  if (!observation_->start()) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "DB Monitoring encountered an error " + observation_->lastError());
  }
  TREMOLINE_KIT_LOG(LogLevel::info, "DB Monitoring is active for " + name);
}

void ApplePhotosCatalogHelper::deactivateDBMonitoring() {
  // Deliveries already queued find the observation gone.
  observation_.reset();
  if (monitoringFolder_) {
    std::error_code ignored;
    fs::remove_all(*monitoringFolder_, ignored);
    monitoringFolder_.reset();
  }
}

CatalogChangeSet ApplePhotosCatalogHelper::changeSet(std::uint64_t flags, CatalogHelper& comparedTo) {
  auto* earlier = dynamic_cast<ApplePhotosCatalogHelper*>(&comparedTo);
  if (!earlier) throw CatalogError(CatalogError::Case::cannotCompareDistinctCatalogTypes);
  const auto low = flags & 0xFF;
  CatalogChangeSet set;
  if (low & 0x1C) {
    const auto mine = masterIds();
    const auto theirs = earlier->masterIds();
    set.addedMasters = minus(mine, theirs);
    set.deletedMasters = minus(theirs, mine);
  }
  if (low & 0xE0) {
    const auto mine = versionIds();
    const auto theirs = earlier->versionIds();
    set.addedVersions = minus(mine, theirs);
    set.deletedVersions = minus(theirs, mine);
  }
  return set;
}

}  // namespace tremoline::kit
