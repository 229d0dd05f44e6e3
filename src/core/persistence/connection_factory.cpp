#include "core/persistence/connection_factory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/db/database_pool.h"
#include "core/db/database_queue.h"
#include "core/persistence/core_persistence_module.h"

namespace tremoline::core::persistence {

namespace fs = std::filesystem;

namespace {

std::string fullName(const ConnectionFactoryOptions& options) {
  std::string name = options.databaseFileName();
  if (options.databaseFileNameSuffix()) name += "-" + *options.databaseFileNameSuffix();
  return name;
}

void removeIfPresent(const fs::path& file) {
  std::error_code error;
  const auto status = fs::symlink_status(file, error);
  if (error || !fs::exists(status)) return;
  fs::remove(file);  // throws filesystem_error naming the file
}

// Holds an exclusive advisory lock on the store's folder while stores are opened there. The lock
// is on the folder, not the database file: closing another descriptor of the database file would
// drop SQLite's own POSIX locks on it.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
      throw db::DatabaseError(db::ResultCode::cantOpen,
                              "cannot coordinate access to the folder: " + std::string(std::strerror(errno)), {},
                              folder.string());
    }
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(descriptor_);
      throw db::DatabaseError(db::ResultCode::busy, "cannot coordinate access to the folder: " + reason, {},
                              folder.string());
    }
  }
  ~FolderLock() {
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace

void deleteStoreFiles(const fs::path& file) {
  fs::path wal = file;
  wal.replace_extension("sqlite-wal");
  fs::path shm = file;
  shm.replace_extension("sqlite-shm");
  // In order, stopping at the first failure: removing the log of a database whose main file is
  // still there would lose its last transactions.
  try {
    for (const fs::path& path : {file, wal, shm}) removeIfPresent(path);
  } catch (const fs::filesystem_error& error) {
    TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "deleteDatabaseFiles()",
                              std::string("Deleting Cache File error : ") + error.what());
    throw;
  }
}

SQLiteStoreConnection::SQLiteStoreConnection(std::shared_ptr<db::DatabaseWriter> dbPool, std::string databaseFileName)
    : dbPool_(std::move(dbPool)), databaseFileName_(std::move(databaseFileName)) {}

void SQLiteStoreConnection::close() {
  if (!dbPool_) return;
  try {
    dbPool_->close();
  } catch (const db::DatabaseError& error) {
    TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::error, "close()",
                              "Could not close database with name " + databaseFileName_);
    throw db::DatabaseError(error.resultCode(),
                            "Could not close database with name " + databaseFileName_ + ": " + error.message(),
                            error.sql(), error.fileName(), error.extendedResultCode());
  }
}

void SQLiteStoreConnection::deleteDatabaseFiles() {
  if (!dynamic_cast<db::DatabasePool*>(dbPool_.get())) return;
  deleteStoreFiles(dbPool_->path());
}

fs::path ConnectionFactory::databaseFileURL() const {
  const ConnectionFactoryOptions& options = factoryOptions();
  return options.baseUrl() / (fullName(options) + "." + options.fileExtension());
}

void ConnectionFactory::deleteDatabaseFile() const { removeIfPresent(databaseFileURL()); }

SQLiteStoreConnectionFactory::Options::Options(fs::path baseUrl, std::string databaseFileName,
                                               std::optional<std::string> databaseFileNameSuffix,
                                               std::string fileExtension, bool debugRequest)
    : baseUrl_(std::move(baseUrl)),
      databaseFileName_(std::move(databaseFileName)),
      databaseFileNameSuffix_(std::move(databaseFileNameSuffix)),
      fileExtension_(std::move(fileExtension)),
      debugRequest_(debugRequest) {}

SQLiteStoreConnectionFactory::SQLiteStoreConnectionFactory(Options options) : options_(std::move(options)) {}

SQLiteStoreConnectionFactory::SQLiteStoreConnectionFactory(fs::path baseUrl, std::string databaseFileName,
                                                           std::optional<std::string> databaseFileNameSuffix,
                                                           std::string fileExtension)
    : options_(std::move(baseUrl), std::move(databaseFileName), std::move(databaseFileNameSuffix),
               std::move(fileExtension), false) {}

SQLiteStoreConnectionFactory::SQLiteStoreConnectionFactory(std::string databaseFileName,
                                                           std::optional<std::string> databaseFileNameSuffix)
    : options_(fs::temp_directory_path(), std::move(databaseFileName), std::move(databaseFileNameSuffix), "sqlite",
               false) {}

std::string SQLiteStoreConnectionFactory::fullDatabaseFileName() const { return fullName(options_); }

fs::path SQLiteStoreConnectionFactory::databaseFileURL() const {
  return options_.baseUrl() / (fullDatabaseFileName() + "." + options_.fileExtension());
}

void SQLiteStoreConnectionFactory::deleteDatabaseFiles() const { deleteStoreFiles(databaseFileURL()); }

db::Configuration SQLiteStoreConnectionFactory::makeConfiguration() const {
  db::Configuration configuration;
  configuration.foreignKeysEnabled = true;
  configuration.openMode = db::OpenMode::readWriteCreate;
  configuration.label = fullDatabaseFileName();
  configuration.maximumReaderCount = 16;
  configuration.busyTimeout = std::chrono::seconds(10);
  configuration.publicStatementArguments = options_.debugRequest();
  return configuration;
}

db::Configuration SQLiteStoreConnectionFactory::prepared(const db::Configuration& config, bool isInMemory) const {
  db::Configuration configuration = config;
  // The step captures nothing of the factory: a pool opens readers later, maybe after the factory is gone.
  configuration.prepareDatabase.push_back([isInMemory](db::Database& database) {
    if (!isInMemory && !database.configuration().readOnly()) database.setPersistentWriteAheadLog(true);
  });
  if (options_.debugRequest() && !configuration.trace) {
    configuration.trace = [](const std::string& statement) {
      TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::debug, "setup(database:isInMemory:)", statement);
    };
  }
  return configuration;
}

std::shared_ptr<SQLiteStoreConnection> SQLiteStoreConnectionFactory::openPool(const fs::path& file,
                                                                              const db::Configuration& config) {
  auto pool = std::make_shared<db::DatabasePool>(file.string(), prepared(config, false));
  TREMOLINE_PERSISTENCE_LOG(platform::LogLevel::info, "open(at:config:)", "Local SQLite opened at: " + file.string());
  return std::make_shared<SQLiteStoreConnection>(std::move(pool), fullDatabaseFileName());
}

std::shared_ptr<SQLiteStoreConnection> SQLiteStoreConnectionFactory::openConnection(const db::Configuration& config) {
  return openPool(databaseFileURL(), config);
}

std::shared_ptr<SQLiteStoreConnection> SQLiteStoreConnectionFactory::openCoordinatedConnection(
    const db::Configuration& config) {
  const fs::path file = databaseFileURL();
  FolderLock lock(file.parent_path().empty() ? fs::path(".") : file.parent_path());
  return openPool(file, config);
}

std::shared_ptr<SQLiteStoreConnection> SQLiteStoreConnectionFactory::openInMemoryConnection(
    const db::Configuration& config) {
  std::shared_ptr<db::DatabaseWriter> queue = db::DatabaseQueue::inMemory(prepared(config, true));
  return std::make_shared<SQLiteStoreConnection>(std::move(queue), fullDatabaseFileName());
}

}  // namespace tremoline::core::persistence
