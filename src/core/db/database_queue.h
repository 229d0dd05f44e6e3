#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/db/database_writer.h"

namespace tremoline::core::db {

/// One connection used by one closure at a time, from any thread.
class DatabaseQueue final : public DatabaseWriter {
 public:
  /// Opens the file as the configuration says; the configuration's preparation steps run once.
  explicit DatabaseQueue(const std::string& path, Configuration configuration = {});
  /// A private in-memory database.
  static std::unique_ptr<DatabaseQueue> inMemory(Configuration configuration = {});
  ~DatabaseQueue() override;

  void close() override;
  const std::string& path() const override { return path_; }
  const Configuration& configuration() const override { return configuration_; }
  void withEachIdleConnection(const std::function<void(Database&)>& body) override;

 protected:
  void readAccess(const std::function<void(Database&)>& body) override;
  void writeAccess(const std::function<void(Database&)>& body, bool inTransaction) override;

 private:
  explicit DatabaseQueue(Database database);

  std::mutex mutex_;
  std::string path_;
  Configuration configuration_;
  Database database_;
};

}  // namespace tremoline::core::db
