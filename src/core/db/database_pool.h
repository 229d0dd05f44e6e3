#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/database_writer.h"

namespace tremoline::core::db {

/// A database file in WAL mode with one writer connection and up to
/// Configuration::maximumReaderCount reader connections, so reads run beside a write and see the
/// last committed state.
///
/// With a read-only configuration there is no writer: the journal mode is left as the file has it,
/// only readers are opened, and write() throws.
class DatabasePool final : public DatabaseWriter {
 public:
  /// Opens the writer (switching the file to WAL) or, read-only, a first reader, so that a file
  /// that cannot be opened fails here.
  explicit DatabasePool(const std::string& path, Configuration configuration = {});
  ~DatabasePool() override;

  void close() override;
  const std::string& path() const override { return path_; }
  const Configuration& configuration() const override { return configuration_; }
  void withEachIdleConnection(const std::function<void(Database&)>& body) override;

  /// Reader connections opened so far.
  int readerCount() const;

 protected:
  void readAccess(const std::function<void(Database&)>& body) override;
  void writeAccess(const std::function<void(Database&)>& body, bool inTransaction) override;

 private:
  Database* acquireReader();
  void releaseReader(Database* reader);

  std::string path_;
  Configuration configuration_;
  Configuration readerConfiguration_;

  std::mutex writerMutex_;
  std::unique_ptr<Database> writer_;

  mutable std::mutex readersMutex_;
  std::condition_variable readerAvailable_;
  std::vector<std::unique_ptr<Database>> readers_;
  std::vector<Database*> idleReaders_;
  int openingReaders_ = 0;
  bool closed_ = false;
};

}  // namespace tremoline::core::db
