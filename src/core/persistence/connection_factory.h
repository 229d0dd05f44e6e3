#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/db/configuration.h"
#include "core/persistence/sqlite_store_connection.h"

namespace tremoline::core::persistence {

/// What a connection factory needs to know to place its database file.
class ConnectionFactoryOptions {
 public:
  virtual ~ConnectionFactoryOptions() = default;
  /// The folder that holds the database file.
  virtual const std::filesystem::path& baseUrl() const = 0;
  virtual void setBaseUrl(std::filesystem::path url) = 0;
  /// The base name of the file.
  virtual const std::string& databaseFileName() const = 0;
  virtual void setDatabaseFileName(std::string name) = 0;
  /// An optional qualifier of the name.
  virtual const std::optional<std::string>& databaseFileNameSuffix() const = 0;
  virtual void setDatabaseFileNameSuffix(std::optional<std::string> suffix) = 0;
  /// The extension, without the dot.
  virtual const std::string& fileExtension() const = 0;
};

/// Turns options into a file location and an open store connection.
class ConnectionFactory {
 public:
  virtual ~ConnectionFactory() = default;

  virtual const ConnectionFactoryOptions& factoryOptions() const = 0;
  virtual db::Configuration makeConfiguration() const = 0;
  /// A pool on databaseFileURL(); errors of the database layer reach the caller unchanged.
  virtual std::shared_ptr<SQLiteStoreConnection> openConnection(const db::Configuration& config) = 0;
  /// As openConnection, coordinated with other processes opening stores in the same folder.
  virtual std::shared_ptr<SQLiteStoreConnection> openCoordinatedConnection(const db::Configuration& config) = 0;
  virtual std::shared_ptr<SQLiteStoreConnection> openInMemoryConnection(const db::Configuration& config) = 0;

  /// baseUrl / (name["-" suffix] "." extension).
  virtual std::filesystem::path databaseFileURL() const;

  std::shared_ptr<SQLiteStoreConnection> openConnection() { return openConnection(makeConfiguration()); }
  std::shared_ptr<SQLiteStoreConnection> openCoordinatedConnection() {
    return openCoordinatedConnection(makeConfiguration());
  }
  std::shared_ptr<SQLiteStoreConnection> openInMemoryConnection() {
    return openInMemoryConnection(makeConfiguration());
  }

  /// Removes the database file when it exists (companions stay); a failure throws
  /// std::filesystem::filesystem_error.
  void deleteDatabaseFile() const;
};

/// The factory of local SQLite stores.
class SQLiteStoreConnectionFactory : public ConnectionFactory {
 public:
  class Options final : public ConnectionFactoryOptions {
   public:
    Options(std::filesystem::path baseUrl, std::string databaseFileName,
            std::optional<std::string> databaseFileNameSuffix, std::string fileExtension, bool debugRequest);

    const std::filesystem::path& baseUrl() const override { return baseUrl_; }
    void setBaseUrl(std::filesystem::path url) override { baseUrl_ = std::move(url); }
    const std::string& databaseFileName() const override { return databaseFileName_; }
    void setDatabaseFileName(std::string name) override { databaseFileName_ = std::move(name); }
    const std::optional<std::string>& databaseFileNameSuffix() const override { return databaseFileNameSuffix_; }
    void setDatabaseFileNameSuffix(std::optional<std::string> suffix) override {
      databaseFileNameSuffix_ = std::move(suffix);
    }
    const std::string& fileExtension() const override { return fileExtension_; }
    void setFileExtension(std::string extension) { fileExtension_ = std::move(extension); }
    /// Trace every statement and show statement arguments.
    bool debugRequest() const { return debugRequest_; }
    void setDebugRequest(bool value) { debugRequest_ = value; }

   private:
    std::filesystem::path baseUrl_;
    std::string databaseFileName_;
    std::optional<std::string> databaseFileNameSuffix_;
    std::string fileExtension_;
    bool debugRequest_ = false;
  };

  explicit SQLiteStoreConnectionFactory(Options options);
  /// debugRequest false.
  SQLiteStoreConnectionFactory(std::filesystem::path baseUrl, std::string databaseFileName,
                               std::optional<std::string> databaseFileNameSuffix, std::string fileExtension);
  /// In the user's temporary folder, extension "sqlite", debugRequest false.
  SQLiteStoreConnectionFactory(std::string databaseFileName, std::optional<std::string> databaseFileNameSuffix);

  const Options& options() const { return options_; }
  void setOptions(Options options) { options_ = std::move(options); }
  const ConnectionFactoryOptions& factoryOptions() const override { return options_; }

  /// Foreign keys on, read-write, label = fullDatabaseFileName(), 16 readers, 10 s busy timeout,
  /// statement arguments public exactly when debugRequest.
  db::Configuration makeConfiguration() const override;
  std::shared_ptr<SQLiteStoreConnection> openConnection(const db::Configuration& config) override;
  std::shared_ptr<SQLiteStoreConnection> openCoordinatedConnection(const db::Configuration& config) override;
  std::shared_ptr<SQLiteStoreConnection> openInMemoryConnection(const db::Configuration& config) override;
  using ConnectionFactory::openConnection;
  using ConnectionFactory::openCoordinatedConnection;
  using ConnectionFactory::openInMemoryConnection;

  /// name, followed by "-" and the suffix when there is one.
  std::string fullDatabaseFileName() const;
  std::filesystem::path databaseFileURL() const override;
  /// The database file and its "-wal"/"-shm" companions; see SQLiteStoreConnection.
  void deleteDatabaseFiles() const;

 private:
  db::Configuration prepared(const db::Configuration& config, bool isInMemory) const;
  std::shared_ptr<SQLiteStoreConnection> openPool(const std::filesystem::path& file, const db::Configuration& config);

  Options options_;
};

}  // namespace tremoline::core::persistence
