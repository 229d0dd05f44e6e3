#include "core/db/interrupt_on_cancel.h"

#include <chrono>

namespace tremoline::core::db {

InterruptOnCancel::InterruptOnCancel(Database& database, const HasCancellation* cancellation) {
  if (cancellation == nullptr) return;
  watcher_ = std::thread([this, &database, cancellation] {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (cancellation->isCancelled()) {
        fired_.store(true);
        database.interrupt();
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50));
    }
  });
}

InterruptOnCancel::~InterruptOnCancel() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

}  // namespace tremoline::core::db
