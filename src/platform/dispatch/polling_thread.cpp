/*
 * Calls tick on a thread of its own with the lock released, and waits between calls on a condition
 * variable that the destructor signals before joining.
 */
#include "platform/dispatch/polling_thread.h"

#include <utility>

namespace tremoline::platform {

PollingThread::PollingThread(std::chrono::milliseconds interval, std::function<bool()> tick) {
  thread_ = std::thread([this, interval, tick = std::move(tick)] {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      lock.unlock();
      if (!tick()) return;
      lock.lock();
      // The predicate is tested before sleeping, so an end requested during the tick is seen at
      // once.
      wake_.wait_for(lock, interval, [this] { return ending_; });
    }
  });
}

PollingThread::~PollingThread() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace tremoline::platform
