#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dispatch/executor.h"

namespace tremoline::platform {

/// Counts outstanding work: `enter` before a unit starts, `leave` when it ends; `wait` blocks until the
/// count is back at zero, and `notify` runs a callback then (once per `notify` call).
class TaskGroup {
 public:
  TaskGroup() = default;
  /// Waits for outstanding work, so no `leave` reaches a destroyed group.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void enter();
  /// A `leave` without a matching `enter` is a programmer error (asserted) and otherwise ignored.
  void leave();

  /// Blocks until the count is zero.
  void wait();
  /// Blocks at most `timeout`; true when the count reached zero.
  bool waitFor(std::chrono::milliseconds timeout);

  /// Runs the callback on the executor when the count is next zero (at once if it is zero now).
  void notify(Executor& executor, std::function<void()> callback);
  /// Runs the callback on the thread whose `leave` brings the count to zero (or now, if zero now).
  void notify(std::function<void()> callback);

  /// Outstanding units.
  std::size_t count() const;

 private:
  struct Pending {
    Executor* executor;
    std::function<void()> callback;
  };
  mutable std::mutex mutex_;
  std::condition_variable zero_;
  std::size_t count_ = 0;
  std::size_t dispatching_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace tremoline::platform
