#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/db/database.h"
#include "core/util/cancellation.h"

namespace tremoline::core::db {

/// While it lives, interrupts the statement running on `database` once `cancellation` reports a stop,
/// so a long query (a sort before its first row) ends within a fraction of a second. The interrupted
/// statement throws as SQLite's interrupt; fired() tells that apart from a failure.
class InterruptOnCancel {
 public:
  InterruptOnCancel(Database& database, const HasCancellation* cancellation);
  ~InterruptOnCancel();
  InterruptOnCancel(const InterruptOnCancel&) = delete;
  InterruptOnCancel& operator=(const InterruptOnCancel&) = delete;

  bool fired() const { return fired_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread watcher_;
};

}  // namespace tremoline::core::db
