/*
 * Blocks waiters and holds callbacks until a count of outstanding work falls to zero. From a count
 * of 2, the first leave only decrements; the second takes the pending callbacks, queues those with
 * executors, releases the waiters and runs the others on its own thread.
 */
#include "platform/dispatch/task_group.h"

#include <cassert>

namespace tremoline::platform {

TaskGroup::~TaskGroup() { wait(); }

void TaskGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void TaskGroup::leave() {
  std::vector<Pending> ready;
  {
    std::lock_guard lock(mutex_);
    assert(count_ > 0 && "TaskGroup::leave without enter");
    if (count_ == 0) return;
    if (--count_ != 0) return;
    ready.swap(pending_);
    // Raised under the same lock that brought the count to zero, so no waiter gets through before
    // the callbacks are queued.
    ++dispatching_;
  }
  // Callbacks for executors are queued before waiters are released, so a waiter that then drains
  // the executor sees them. Inline callbacks run after the release: one may wait on this group.
  std::vector<std::function<void()>> inlineCallbacks;
  {
    struct Release {
      TaskGroup& g;
      ~Release() {
        std::lock_guard lock(g.mutex_);
        --g.dispatching_;
        // Notified under the lock: the waiter may be the destructor, and after the unlock zero_
        // may be gone.
        g.zero_.notify_all();
      }
    } release{*this};
    for (auto& p : ready) {
      if (p.executor) {
        p.executor->async(std::move(p.callback));
      } else {
        inlineCallbacks.push_back(std::move(p.callback));
      }
    }
  }
  for (auto& callback : inlineCallbacks) callback();
}

void TaskGroup::wait() {
  std::unique_lock lock(mutex_);
  zero_.wait(lock, [&] { return count_ == 0 && dispatching_ == 0; });
}

bool TaskGroup::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return zero_.wait_for(lock, timeout, [&] { return count_ == 0 && dispatching_ == 0; });
}

void TaskGroup::notify(Executor& executor, std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock that leave takes, so a callback is either parked before the swap or
    // run below, not lost between.
    if (count_ != 0) {
      pending_.push_back({&executor, std::move(callback)});
      return;
    }
  }
  executor.async(std::move(callback));
}

void TaskGroup::notify(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    if (count_ != 0) {
      pending_.push_back({nullptr, std::move(callback)});
      return;
    }
  }
  callback();
}

std::size_t TaskGroup::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace tremoline::platform
