/*
 * Runs queued items on several worker threads that share one deque under one mutex. async appends
 * an item and wakes a worker, which takes the oldest, runs it unlocked and counts it in running
 * meanwhile. drain relies on both the deque and that count, since an empty deque may still leave
 * items in progress. A thread-local pointer tells a worker which pool it belongs to.
 */
#include "platform/dispatch/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/concurrent_iteration.h"
#include "platform/dispatch/single_thread_executor.h"
#include "platform/dispatch/task_group.h"
#include "platform/logging/platform_log.h"

namespace tremoline::platform {
namespace {
thread_local const void* currentPool = nullptr;
}

struct ThreadPool::Impl {
  std::string label;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> items;
  std::size_t running = 0;
  bool stopping = false;
  std::vector<std::thread> workers;

  void run() {
    setCurrentThreadName(label);
    currentPool = this;
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !items.empty(); });
      // Reached with an empty deque only when stopping, so items still queued at destruction are
      // run first.
      if (items.empty()) break;
      auto item = std::move(items.front());
      items.pop_front();
      ++running;
      lock.unlock();
      try {
        item();
      } catch (const std::exception& e) {
        TREMOLINE_PLATFORM_LOG(LogLevel::error, "Work on pool " + label + " failed: " + e.what());
      } catch (...) {
        TREMOLINE_PLATFORM_LOG(LogLevel::error, "Work on pool " + label + " failed");
      }
      // Destroys the captures before locking, since their destructors may queue work here and need
      // the mutex. The item still counts as running until they are gone.
      item = nullptr;
      lock.lock();
      --running;
      if (items.empty() && running == 0) idle.notify_all();
    }
  }
};

ThreadPool::ThreadPool(std::string label, std::size_t threads) : impl_(std::make_unique<Impl>()) {
  impl_->label = std::move(label);
  std::size_t count = threads == 0 ? processorCount() : threads;
  // If threads is 0 and processorCount() gives 1, the count becomes 2; an explicit 1 is raised
  // too.
  count = std::max<std::size_t>(count, 2);
  for (std::size_t i = 0; i < count; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->run(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (auto& w : impl_->workers) {
    if (w.get_id() == std::this_thread::get_id()) {
      w.detach();
    } else {
      w.join();
    }
  }
}

ThreadPool& ThreadPool::shared() {
  // Destroyed at normal process exit, which runs what is still queued and joins the workers.
  static ThreadPool pool("tremoline.pool");
  return pool;
}

const std::string& ThreadPool::label() const { return impl_->label; }
std::size_t ThreadPool::threadCount() const { return impl_->workers.size(); }

void ThreadPool::async(std::function<void()> work) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->items.push_back(std::move(work));
  }
  impl_->wake.notify_one();
}

void ThreadPool::async(TaskGroup& group, std::function<void()> work) {
  // Entered before queueing, so a wait on the group right after this call cannot miss an item that
  // has not started.
  group.enter();
  try {
    async([&group, work = std::move(work)] {
      // Leaves during unwinding too, so an item that throws is still counted off, before the
      // worker logs the exception.
      struct Leave {
        TaskGroup& g;
        ~Leave() { g.leave(); }
      } leave{group};
      work();
    });
  } catch (...) {
    // Not queued: the group is not to wait for it.
    group.leave();
    throw;
  }
}

void ThreadPool::drain() {
  std::unique_lock lock(impl_->mutex);
  if (currentPool == impl_.get()) {
    // From inside the pool our own item never ends while we wait: wait for the others only.
    impl_->idle.wait(lock, [&] { return impl_->items.empty() && impl_->running <= 1; });
    return;
  }
  // Items queued during the wait prolong it: the deque must be empty and nothing running at the
  // same moment.
  impl_->idle.wait(lock, [&] { return impl_->items.empty() && impl_->running == 0; });
}

bool ThreadPool::isCurrent() const { return currentPool == impl_.get(); }

}  // namespace tremoline::platform
