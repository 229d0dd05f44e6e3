#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/executor.h"

namespace tremoline::platform {

class TaskGroup;

/// A concurrent queue: work items run on a fixed set of worker threads, in no guaranteed order.
/// There are no quality-of-service classes; every item is equal.
class ThreadPool final : public Executor {
 public:
  /// `threads` 0 means one per processor; at least 2 threads are always made so that one blocked
  /// item cannot stall the pool on a small machine.
  explicit ThreadPool(std::string label, std::size_t threads = 0);
  /// Runs every item already queued, then joins the workers.
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// A process-wide pool, made at first use.
  static ThreadPool& shared();

  const std::string& label() const override;
  std::size_t threadCount() const;

  /// Queues the item. An exception escaping it is logged and dropped.
  void async(std::function<void()> work) override;
  /// Queues the item as a member of the group: enters the group now, leaves it when the item ends.
  void async(TaskGroup& group, std::function<void()> work);

  /// Waits until every item queued so far has run.
  void drain();

  /// True on a worker thread of this pool.
  bool isCurrent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A concurrent queue is a thread pool.
using ConcurrentQueue = ThreadPool;

}  // namespace tremoline::platform
