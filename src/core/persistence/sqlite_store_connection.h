#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/db/configuration.h"
#include "core/db/database_writer.h"

namespace tremoline::core::persistence {

/// An open local store: a database pool for a file, a database queue in memory. It holds its writer
/// for its whole life.
class SQLiteStoreConnection {
 public:
  SQLiteStoreConnection(std::shared_ptr<db::DatabaseWriter> dbPool, std::string databaseFileName);
  virtual ~SQLiteStoreConnection() = default;

  const std::shared_ptr<db::DatabaseWriter>& dbPool() const { return dbPool_; }
  void setDbPool(std::shared_ptr<db::DatabaseWriter> dbPool) { dbPool_ = std::move(dbPool); }
  /// The full file name the store was opened under ("catalog-backup").
  const std::string& databaseFileName() const { return databaseFileName_; }

  /// Closes the writer; throws db::DatabaseError naming the file when that fails.
  virtual void close();
  /// For a file store: removes the database file, then its "-wal" and "-shm" companions (named
  /// from the file name without extension, a dot and "sqlite-wal" / "sqlite-shm"). The first
  /// failure stops and throws std::filesystem::filesystem_error; an in-memory store does nothing.
  void deleteDatabaseFiles();

 private:
  std::shared_ptr<db::DatabaseWriter> dbPool_;
  std::string databaseFileName_;
};

/// Removes `file` and its companions as SQLiteStoreConnection::deleteDatabaseFiles describes.
void deleteStoreFiles(const std::filesystem::path& file);

}  // namespace tremoline::core::persistence
