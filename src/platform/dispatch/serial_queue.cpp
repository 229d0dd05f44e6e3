#include "platform/dispatch/serial_queue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/single_thread_executor.h"
#include "platform/logging/platform_log.h"

namespace tremoline::platform {
namespace {

// Queues whose work the calling thread is running now, innermost last. A sync caller runs its item
// on its own thread, so this one stack covers chains of sync calls across queues.
thread_local std::vector<const void*> runningQueues;

struct RunningScope {
  explicit RunningScope(const void* queue) { runningQueues.push_back(queue); }
  ~RunningScope() { runningQueues.pop_back(); }
};

void nameThread(const std::string& label) { setCurrentThreadName(label); }

}  // namespace

struct SerialQueue::Impl {
  std::string label;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> items;
  bool stopping = false;
  bool busy = false;
  std::thread worker;

  void run() {
    nameThread(label);
    RunningScope scope(this);
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !items.empty(); });
      if (items.empty()) break;
      auto item = std::move(items.front());
      items.pop_front();
      busy = true;
      lock.unlock();
      try {
        item();
      } catch (const std::exception& e) {
        TREMOLINE_PLATFORM_LOG(LogLevel::error, "Work on queue " + label + " failed: " + e.what());
      } catch (...) {
        TREMOLINE_PLATFORM_LOG(LogLevel::error, "Work on queue " + label + " failed");
      }
      item = nullptr;
      lock.lock();
      busy = false;
      if (items.empty()) idle.notify_all();
    }
  }
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_unique<Impl>()) {
  impl_->label = std::move(label);
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->worker.get_id() == std::this_thread::get_id()) {
    // Destroyed from its own work item: the worker cannot join itself.
    impl_->worker.detach();
    (void)impl_.release();  // the worker still uses its state; leak it rather than crash
    return;
  }
  impl_->worker.join();
}

const std::string& SerialQueue::label() const { return impl_->label; }

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->items.push_back(std::move(work));
  }
  impl_->wake.notify_one();
}

bool SerialQueue::isCurrent() const {
  return std::find(runningQueues.begin(), runningQueues.end(), impl_.get()) != runningQueues.end();
}

void SerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    // Re-entry: the queue is already held by this thread (or by the sync chain it runs in).
    work();
    return;
  }
  // Park the worker at our place in the queue, run the item here, then release the worker. The
  // handshake is shared so the worker may still touch it after this call returned.
  struct Handshake {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false;
    bool done = false;
  };
  auto hs = std::make_shared<Handshake>();
  async([hs] {
    std::unique_lock lock(hs->m);
    hs->reached = true;
    hs->cv.notify_all();
    hs->cv.wait(lock, [&] { return hs->done; });
  });
  {
    std::unique_lock lock(hs->m);
    hs->cv.wait(lock, [&] { return hs->reached; });
  }
  struct Release {
    Handshake& hs;
    ~Release() {
      std::lock_guard lock(hs.m);
      hs.done = true;
      hs.cv.notify_all();
    }
  } release{*hs};
  RunningScope scope(impl_.get());
  work();
}

void SerialQueue::drain() {
  if (isCurrent()) return;
  sync([] {});
}

}  // namespace tremoline::platform
