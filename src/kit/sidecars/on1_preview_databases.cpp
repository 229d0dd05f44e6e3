/*
 * Looks up ON1's preview records in a private copy of its LevelDB store, so the original is copied
 * but never opened. make() hands out instances that share one open copy, found again through a
 * weak pointer, and the copy's folder is deleted when the last instance goes. getPreviewData()
 * reads a value by its key and previewRecordFromValue() turns its JSON into a record. One mutex
 * guards the weak pointer, the instance count and the two path overrides.
 */
#include "kit/sidecars/on1_preview_databases.h"

#include <leveldb/db.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

// The open copy: its folder is removed when the last instance lets go of it.
struct ON1PreviewDatabases::Shared {
  // The private temporary folder, removed as a whole; dbPath lies inside it.
  std::string folder;
  std::string dbPath;
  std::unique_ptr<leveldb::DB> db;
  ~Shared() {
    // The database has to be closed before its files are removed. Left to itself the member would
    // be destroyed only after this body had run.
    db.reset();
    std::error_code error;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor; the failure is only logged.
    fs::remove_all(folder, error);
    if (error) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "[ON1PreviewDatabases] Can't delete database from " + dbPath);
    } else {
      TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] Delete Preview database at  " + dbPath);
    }
  }
};

namespace {

// Not recursive: a function that holds it must not call another one that locks it, which is why
// make() asks for the source path first.
std::mutex sharedMutex;
// Weak, so that this pointer alone does not keep the copy and its folder alive.
std::weak_ptr<ON1PreviewDatabases::Shared>& sharedCopy() {
  static std::weak_ptr<ON1PreviewDatabases::Shared> copy;
  return copy;
}
std::int64_t liveInstances = 0;
std::optional<std::string> databaseOverride, filesOverride;

std::string home() {
  const char* value = std::getenv("HOME");
  return value ? value : "/";
}

std::string temporaryRoot() {
  const char* value = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like a missing one.
  return value && *value ? value : "/tmp";
}

// Copies the store into a new private folder and opens the copy; throws std::runtime_error.
std::shared_ptr<ON1PreviewDatabases::Shared> copyAndOpen(const std::string& source) {
  std::string pattern = (fs::path(temporaryRoot()) / "tremoline-on1-XXXXXX").string();
  // mkdtemp replaces the X characters in place and creates the folder for the current user alone,
  // so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a private temporary folder");
  auto shared = std::make_shared<ON1PreviewDatabases::Shared>();
  // From here on the folder belongs to shared, so each throw below also removes the folder and
  // whatever was copied into it.
  shared->folder = pattern;
  shared->dbPath = (fs::path(pattern) / "ON1PREVIEW").string();
  TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                    "[ON1PreviewDatabases] Will Copy database at " + shared->dbPath + " from " + source);
  std::error_code error;
  if (!fs::is_directory(source, error)) throw std::runtime_error("no preview store at " + source);
  fs::copy(source, shared->dbPath, fs::copy_options::recursive, error);
  if (error) throw std::runtime_error(error.message());
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] Will Open Preview database at " + shared->dbPath);
  leveldb::Options options;
  // A copy without a database is an error and does not become a new, empty store.
  options.create_if_missing = false;
  leveldb::DB* db = nullptr;
  const auto status = leveldb::DB::Open(options, shared->dbPath, &db);
  if (!status.ok()) throw std::runtime_error(status.ToString());
  shared->db.reset(db);
  return shared;
}

// Accepts the flag as a boolean, a number or a text in any case: true, 1 and "Yes" count, while
// "on", null, lists and objects do not.
bool truthy(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "true" || text == "y" || text == "t" || text == "yes" || text == "1";
  }
  return false;
}

std::optional<std::int64_t> integerOf(const nlohmann::json& object, const char* key) {
  // Anything but an object has no members to look up, so a "dimensions" that is a list or a number
  // simply yields no size.
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number()) {
    // A size beyond any image, or a fraction of one, is no size.
    const double number = found->get<double>();
    // The bound keeps the cast to a 64-bit integer in range.
    if (!(std::fabs(number) < 1e15)) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
  return std::nullopt;
}

}  // namespace

std::string ON1PreviewDatabases::sourceDatabasePath() {
  std::lock_guard lock(sharedMutex);
  std::string path = databaseOverride.value_or(
      (fs::path(home()) / "Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Database.db/").string());
  // The path always ends in a slash, so an override of "/data/Database.db" is returned as
  // "/data/Database.db/".
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string ON1PreviewDatabases::previewFilesFolder() {
  std::lock_guard lock(sharedMutex);
  return filesOverride.value_or(
      (fs::path(home()) / "Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Files").string());
}

// An absent value brings back the default location. A copy that is already open stays in use:
// make() goes on sharing it and reads the new path only once its last instance is gone.
void ON1PreviewDatabases::setLocations(std::optional<std::string> databasePath,
                                       std::optional<std::string> filesFolder) {
  std::lock_guard lock(sharedMutex);
  databaseOverride = std::move(databasePath);
  filesOverride = std::move(filesFolder);
}

std::int64_t ON1PreviewDatabases::instanceCount() {
  std::lock_guard lock(sharedMutex);
  return liveInstances;
}

std::shared_ptr<ON1PreviewDatabases> ON1PreviewDatabases::make() {
  const std::string source = sourceDatabasePath();
  // Held during the copy as well, so a second caller waits and then shares the result, and the
  // store is not copied twice.
  std::lock_guard lock(sharedMutex);
  auto shared = sharedCopy().lock();
  if (!shared) {
    try {
      shared = copyAndOpen(source);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "[ON1PreviewDatabases] Can't open or copy Preview database from " +
                                                       source + " because of " + error.what());
      // Nothing is remembered about the failure, so the next call tries again.
      return nullptr;
    }
    sharedCopy() = shared;
  }
  std::shared_ptr<ON1PreviewDatabases> instance(new ON1PreviewDatabases());
  instance->shared_ = std::move(shared);
  // Counted only once an instance exists, so each increment is matched by one decrement in the
  // destructor.
  ++liveInstances;
  TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                    "[ON1PreviewDatabases] Get ON1PreviewDatabases. Count: " + std::to_string(liveInstances));
  return instance;
}

ON1PreviewDatabases::~ON1PreviewDatabases() {
  // Declared outside the inner block so that it outlives the lock. If this was the last holder,
  // closing the database and deleting the folder then happen without making other threads wait.
  std::shared_ptr<Shared> last;
  {
    std::lock_guard lock(sharedMutex);
    --liveInstances;
    TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                      "[ON1PreviewDatabases] Now have " + std::to_string(liveInstances) + " ON1Databases");
    last = std::move(shared_);
  }
  // The copy goes with its last holder, outside the lock.
}

std::string ON1PreviewDatabases::dbPath() const { return shared_ ? shared_->dbPath : std::string(); }

// A missing key, a failed read and a record that does not count as existing all give no value;
// only the log tells them apart.
std::optional<ON1PreviewDatabases::PreviewRecord> ON1PreviewDatabases::getPreviewData(
    const std::string& versionUUID) const {
  if (!shared_ || !shared_->db) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] no preview for " + versionUUID);
    return std::nullopt;
  }
  leveldb::ReadOptions options;
  options.verify_checksums = false;
  // Blocks read for these lookups are not kept in LevelDB's cache.
  options.fill_cache = false;
  std::string value;
  // The key is the digit 3 directly followed by the version's identifier, so "AB-12" is looked up
  // as "3AB-12".
  const auto status = shared_->db->Get(options, "3" + versionUUID, &value);
  if (status.IsNotFound()) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] no preview for " + versionUUID);
    return std::nullopt;
  }
  if (!status.ok()) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "[ON1PreviewDatabases] Can't get key value because of " + status.ToString());
    return std::nullopt;
  }
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] find a preview for " + versionUUID);
  auto record = previewRecordFromValue(value);
  if (!record) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[ON1PreviewDatabases] exists is false for " + versionUUID);
  }
  return record;
}

std::optional<ON1PreviewDatabases::PreviewRecord> ON1PreviewDatabases::previewRecordFromValue(
    const std::string& value) {
  // Bounded: a preview record is a few short fields.
  if (value.size() > (1u << 20)) return std::nullopt;
  // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
  // test turns away.
  const auto json = nlohmann::json::parse(value, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("exists") || !truthy(json["exists"])) {
    return std::nullopt;
  }
  // Each field is optional by itself: {"exists": "yes", "dimensions": {"w": 1024}} gives a record
  // with a width of 1024 and neither height nor id.
  PreviewRecord record;
  if (auto id = json.find("id"); id != json.end() && id->is_string()) record.id = id->get<std::string>();
  if (auto dimensions = json.find("dimensions"); dimensions != json.end()) {
    record.height = integerOf(*dimensions, "h");
    record.width = integerOf(*dimensions, "w");
  }
  return record;
}

}  // namespace tremoline::kit
