/*
 * Shares one database file between a single writer connection and a limited set of read-only
 * connections opened on demand. A read borrows a reader, runs in a deferred transaction and gives
 * the reader back; a write holds the writer's mutex throughout. An AccessScope marks the access in
 * progress, so a nested call reuses that connection instead of waiting for a second one. The
 * reader lists, the opening count and the closed flag change under the readers' mutex.
 */
#include "core/db/database_pool.h"

#include <algorithm>

#include "core/db/detail/access_stack.h"

namespace tremoline::core::db {

DatabasePool::DatabasePool(const std::string& path, Configuration configuration)
    : path_(path), configuration_(std::move(configuration)) {
  readerConfiguration_ = configuration_;
  readerConfiguration_.openMode = OpenMode::readOnly;
  // With a limit of 0 the first acquireReader() could neither find nor open a reader and would
  // wait forever.
  if (readerConfiguration_.maximumReaderCount < 1) readerConfiguration_.maximumReaderCount = 1;

  if (configuration_.readOnly()) {
    // Opening one reader now makes a file that cannot be opened fail in the constructor; the
    // reader then stays idle for the first read.
    Database* first = acquireReader();
    releaseReader(first);
    return;
  }
  Configuration writerConfiguration = configuration_;
  // The writer switches to WAL before the caller's preparation steps run (they may rely on it).
  writerConfiguration.prepareDatabase.insert(writerConfiguration.prepareDatabase.begin(),
                                             [](Database& database) { database.enableWriteAheadLog(); });
  writer_ = std::make_unique<Database>(path_, std::move(writerConfiguration));
}

DatabasePool::~DatabasePool() = default;

int DatabasePool::readerCount() const {
  std::lock_guard lock(readersMutex_);
  return static_cast<int>(readers_.size());
}

Database* DatabasePool::acquireReader() {
  std::unique_lock lock(readersMutex_);
  for (;;) {
    if (closed_) throw DatabaseError(ResultCode::misuse, "the database pool is closed", {}, path_);
    if (!idleReaders_.empty()) {
      Database* reader = idleReaders_.back();
      idleReaders_.pop_back();
      return reader;
    }
    if (static_cast<int>(readers_.size()) + openingReaders_ < readerConfiguration_.maximumReaderCount) {
      // Reserves a place while the lock is dropped for the slow opening. With a limit of 5, 3 open
      // and 2 opening make the next caller wait.
      ++openingReaders_;
      lock.unlock();
      std::unique_ptr<Database> reader;
      try {
        reader = std::make_unique<Database>(path_, readerConfiguration_);
      } catch (...) {
        lock.lock();
        --openingReaders_;
        // The reserved place is free again, so one waiting thread can try to open a reader itself.
        readerAvailable_.notify_one();
        throw;
      }
      lock.lock();
      --openingReaders_;
      readers_.push_back(std::move(reader));
      return readers_.back().get();
    }
    readerAvailable_.wait(lock);
  }
}

void DatabasePool::releaseReader(Database* reader) {
  {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(reader);
  }
  readerAvailable_.notify_one();
}

void DatabasePool::close() {
  if (detail::AccessScope::find(this)) {
    throw DatabaseError(ResultCode::misuse, "the database cannot be closed from inside one of its closures", {}, path_);
  }
  {
    std::lock_guard lock(readersMutex_);
    // A reader missing from the idle list is in use, by a read or by withEachIdleConnection().
    if (idleReaders_.size() != readers_.size() || openingReaders_ > 0) {
      throw DatabaseError(ResultCode::busy, "the database cannot be closed while it is being read", {}, path_);
    }
    closed_ = true;
    for (auto& reader : readers_) reader->close();
    readers_.clear();
    idleReaders_.clear();
  }
  // Threads still waiting for a reader wake up, see the closed flag and throw.
  readerAvailable_.notify_all();
  // Waits for a write in progress; new reads already fail meanwhile.
  std::lock_guard lock(writerMutex_);
  if (writer_) writer_->close();
}

void DatabasePool::readAccess(const std::function<void(Database&)>& body) {
  if (const auto* entry = detail::AccessScope::find(this)) {
    // Inside a write this is the writer, so the nested read sees changes not yet committed.
    body(*entry->database);
    return;
  }
  Database* reader = acquireReader();
  try {
    // The scope and the transaction both end within this try block, before the reader goes back to
    // the idle list.
    detail::AccessScope scope(this, reader, detail::AccessKind::read);
    // A deferred transaction holds one WAL snapshot for the whole closure.
    reader->inTransaction([&](Database& db) { body(db); });
  } catch (...) {
    releaseReader(reader);
    throw;
  }
  releaseReader(reader);
}

void DatabasePool::withEachIdleConnection(const std::function<void(Database&)>& body) {
  // The writer is held by whoever writes; only the readers are visited.
  if (detail::AccessScope::find(this)) return;
  std::vector<Database*> taken;
  {
    std::lock_guard lock(readersMutex_);
    if (closed_) return;
    // The lock is not held while body runs. The taken readers still count towards the limit, so
    // other reads may have to wait for them.
    taken.swap(idleReaders_);
  }
  // Given back however `body` ends, so that no reader is lost to the pool.
  struct GiveBack {
    DatabasePool& pool;
    std::vector<Database*>& taken;
    ~GiveBack() {
      {
        std::lock_guard lock(pool.readersMutex_);
        pool.idleReaders_.insert(pool.idleReaders_.end(), taken.begin(), taken.end());
      }
      pool.readerAvailable_.notify_all();
    }
  } giveBack{*this, taken};
  for (auto* reader : taken) {
    detail::AccessScope scope(this, reader, detail::AccessKind::read);
    body(*reader);
  }
}

void DatabasePool::writeAccess(const std::function<void(Database&)>& body, bool inTransaction) {
  if (const auto* entry = detail::AccessScope::find(this)) {
    if (entry->kind == detail::AccessKind::read) {
      throw DatabaseError(ResultCode::misuse, "a write was started from inside a read of the same database", {}, path_);
    }
    if (inTransaction) {
      // A nested body that throws undoes only its own work, and the outer write may catch the
      // error and go on.
      entry->database->inSavepoint([&](Database& db) { body(db); });
    } else {
      body(*entry->database);
    }
    return;
  }
  if (!writer_) {
    throw DatabaseError(ResultCode::readOnly, "the database was opened read-only", {}, path_);
  }
  // Taken only after the nested case has returned, because std::mutex cannot be locked twice by
  // one thread.
  std::lock_guard lock(writerMutex_);
  if (!writer_->isOpen()) throw DatabaseError(ResultCode::misuse, "the database pool is closed", {}, path_);
  detail::AccessScope scope(this, writer_.get(), detail::AccessKind::write);
  if (inTransaction) {
    // Takes SQLite's write lock at BEGIN, so a body that reads first cannot fail later when it
    // turns to writing because another connection wrote in between.
    writer_->inTransaction([&](Database& db) { body(db); }, TransactionKind::immediate);
  } else {
    body(*writer_);
  }
}

}  // namespace tremoline::core::db
