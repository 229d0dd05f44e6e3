/*
 * Gives SQLite readers one lazily opened read-only connection, small queries that log failures
 * instead of throwing them, and a registry of progress blocks. Loading opens the database, then
 * collects folders, albums and projects from whichever capabilities the concrete reader
 * implements. Progress blocks sit in one map per scope behind a mutex, and the token handed out
 * holds only a weak reference to the reader.
 */
#include "kit/reader/legacy_sqlite_catalog_helper.h"

#include <filesystem>
#include <random>

#include "core/db/database.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using engine_detail::logger;

namespace {
std::string tokenId() {
  // One engine per thread, so drawing an identifier needs no lock.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::to_string(engine()) + "-" + std::to_string(engine());
}

core::db::StatementArguments bind(const std::vector<std::string>& arguments) {
  core::db::StatementArguments bound;
  for (const auto& a : arguments) bound.append(core::db::DatabaseValue(a));
  return bound;
}
}  // namespace

void LegacySQLiteProgressNotificationToken::invalidate() {
  auto helper = helper_.lock();
  if (!helper) return;
  // The token knows its owner only as a CatalogHelper, hence the cast. Calling this twice is
  // harmless, since erasing an absent identifier does nothing.
  if (auto* legacy = dynamic_cast<LegacySQLiteCatalogHelper*>(helper.get())) legacy->removeProgressBlocks(uuid_);
}

LegacySQLiteCatalogHelper::~LegacySQLiteCatalogHelper() {
  if (database_) {
    try {
      database_->close();
    } catch (...) {
    }
  }
}

void LegacySQLiteCatalogHelper::setDatabase(std::unique_ptr<core::db::Database> database) {
  // Destroys any earlier handle, so pointers obtained from database() before this call dangle.
  // Passing null makes the next openDatabase open the main file again.
  database_ = std::move(database);
}

bool LegacySQLiteCatalogHelper::openDatabase() {
  // A handle that is present but closed answers false and is not reopened.
  if (database_) return database_->isOpen();
  const auto main = mainDatabaseUrl();
  if (!main) return false;
  try {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readOnly;
    std::error_code ec;
    // Immutable mode makes SQLite skip locking and ignore the write-ahead log, so it is used only
    // when neither side file is found beside the database. The error code keeps the checks from
    // throwing; a failed check counts as not found.
    configuration.immutable = !fs::exists(*main + "-wal", ec) && !fs::exists(*main + "-journal", ec);
    auto database = std::make_unique<core::db::Database>(*main, configuration);
    // SQLite reads the file only when a statement needs it, so this small query exposes an
    // unreadable or foreign file here, before the handle is kept.
    database->fetchAll("SELECT name FROM sqlite_master LIMIT 1");
    database_ = std::move(database);
    return true;
  } catch (const std::exception& e) {
    logger().log(platform::LogLevel::error, "Cannot open the catalog database " + *main + ": " + e.what(),
                 TREMOLINE_LOG_SITE);
    return false;
  }
}

bool LegacySQLiteCatalogHelper::load(CatalogLoadingHint) {
  const bool opened = openDatabase();
  try {
    registerOrganizables();
  } catch (const std::exception& e) {
    logger().log(platform::LogLevel::error, std::string("Cannot register the catalog's organisation: ") + e.what(),
                 TREMOLINE_LOG_SITE);
  }
  // Reports the opening alone: a failed registration is logged and does not change the answer.
  return opened;
}

void LegacySQLiteCatalogHelper::registerOrganizables() {
  const auto store = [this](const std::shared_ptr<Organizable>& item) {
    if (!item) return;
    organizableHelper_.registerOrganizables({item});
    // Runs for each item without a parent, in the order folders, albums, projects.
    if (!item->parentUuid()) organizableHelper_.setRoot(item);
  };
  if (auto* folders = dynamic_cast<HasOrganizationFolders*>(this)) {
    for (const auto& id : folders->folderIds()) store(folders->folder(id));
  }
  if (auto* albums = dynamic_cast<HasAlbums*>(this)) {
    for (const auto& album : albums->albums()) store(album);
  }
  if (auto* projects = dynamic_cast<HasProjects*>(this)) {
    for (const auto& project : projects->projects()) store(project);
  }
}

std::optional<std::int64_t> LegacySQLiteCatalogHelper::fetchInt(const std::string& query, const std::string& column,
                                                                const std::vector<std::string>& arguments) const {
  if (!database_) return std::nullopt;
  try {
    const auto row = database_->fetchOne(query, bind(arguments));
    if (!row) return std::nullopt;
    // Read whole: a 64-bit identifier must not be cut to 32 bits.
    return row->get<std::int64_t>(column);
  } catch (const std::exception& e) {
    logger().log(platform::LogLevel::error, "Unexpected DB error while executing " + query + ": " + e.what(),
                 TREMOLINE_LOG_SITE);
    return std::nullopt;
  }
}

std::set<std::string> LegacySQLiteCatalogHelper::allStrings(const std::string& query, const std::string& column,
                                                            const std::vector<std::string>& arguments) const {
  std::set<std::string> values;
  if (!database_) return values;
  try {
    database_->forEachRow(query, bind(arguments), [&](const core::db::Row& row) {
      // NULL texts are skipped and duplicates collapse in the set; values inserted before an
      // exception are still returned.
      if (auto text = row.get<std::string>(column)) values.insert(*text);
    });
  } catch (const std::exception& e) {
    logger().log(platform::LogLevel::error, "Unexpected DB error while executing " + query + ": " + e.what(),
                 TREMOLINE_LOG_SITE);
  }
  return values;
}

std::shared_ptr<ProgressNotificationToken> LegacySQLiteCatalogHelper::addProgressBlock(ProgressScope scope,
                                                                                       ProgressBlock block) {
  const std::string uuid = tokenId();
  {
    std::lock_guard lock(progressMutex_);
    switch (scope) {
      case ProgressScope::masterScanning:
        masterProgressBlocks_[uuid] = std::move(block);
        break;
      case ProgressScope::versionScanning:
        versionProgressBlocks_[uuid] = std::move(block);
        break;
      default:
        videoProgressBlocks_[uuid] = std::move(block);
        break;
    }
  }
  // The weak reference is filled only when a shared_ptr owns the reader, as `create` arranges;
  // otherwise the token's invalidate would remove nothing.
  return std::make_shared<LegacySQLiteProgressNotificationToken>(weak_from_this(), uuid);
}

void LegacySQLiteCatalogHelper::removeProgressBlocks(const std::string& uuid) {
  std::lock_guard lock(progressMutex_);
  // The identifier does not tell its scope, so all three maps are tried. Blocks are destroyed
  // while the mutex is held, so nothing a block owns may call back into this registry from its
  // destructor.
  masterProgressBlocks_.erase(uuid);
  versionProgressBlocks_.erase(uuid);
  videoProgressBlocks_.erase(uuid);
}

size_t LegacySQLiteCatalogHelper::progressBlockCount() const {
  std::lock_guard lock(progressMutex_);
  return masterProgressBlocks_.size() + versionProgressBlocks_.size() + videoProgressBlocks_.size();
}

}  // namespace tremoline::kit
