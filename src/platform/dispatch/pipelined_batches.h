#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/concurrent_iteration.h"

namespace tremoline::platform {

/// Inputs gathered on one thread (rows read in query order), built in batches on every processor
/// while the next batch is gathered, and taken back on the gathering thread in the order they were
/// added. `build` runs concurrently, each call on its own input only; `take` runs on the caller's
/// thread from `add`, `addedOne` or `finish`. The destructor waits for a batch still in flight, so a
/// failure of the gathering never leaves a build touching a frame that is gone.
///
/// The building threads are made once and wait between batches: a catalog of 100,000 rows is a few
/// hundred batches, and threads made per batch cost more than the build (each grows a heap anew).
template <class Input>
class PipelinedBatches {
 public:
  PipelinedBatches(std::size_t batchSize, std::function<void(Input&)> build, std::function<void(Input&)> take)
      : batchSize_(batchSize), build_(std::move(build)), take_(std::move(take)) {}
  PipelinedBatches(const PipelinedBatches&) = delete;
  PipelinedBatches& operator=(const PipelinedBatches&) = delete;
  ~PipelinedBatches() {
    std::unique_lock lock(mutex_);
    batchDone_.wait(lock, [this] { return !inFlight_ || builtAll(); });
    stopping_ = true;
    lock.unlock();
    batchReady_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  /// A new input at the end of the batch being gathered.
  Input& add() { return gathering_.emplace_back(); }
  /// The last input added is not wanted after all.
  void dropLast() { gathering_.pop_back(); }
  /// Once the last input added is complete: a full batch goes to be built.
  void addedOne() {
    if (gathering_.size() >= batchSize_) startBuilding();
  }
  /// Builds and takes everything still gathered or in flight.
  void finish() {
    startBuilding();
    takeBuilt();
  }

 private:
  // Under the lock: every input of the batch built (or given up after a failure) and no worker
  // still inside it.
  bool builtAll() const { return active_ == 0 && (finished_ == count_ || failure_); }

  void takeBuilt() {
    std::exception_ptr failure;
    {
      std::unique_lock lock(mutex_);
      if (!inFlight_) return;
      batchDone_.wait(lock, [this] { return builtAll(); });
      inFlight_ = false;
      failure = std::exchange(failure_, nullptr);
    }
    if (failure) {
      building_.clear();
      std::rethrow_exception(failure);
    }
    for (auto& input : building_) take_(input);
    building_.clear();
  }

  void startBuilding() {
    takeBuilt();
    if (gathering_.empty()) return;
    building_.swap(gathering_);
    if (workers_.empty()) {
      const std::size_t width = std::max<std::size_t>(1, processorCount());
      workers_.reserve(width);
      try {
        for (std::size_t t = 0; t < width; ++t) workers_.emplace_back([this] { work(); });
      } catch (...) {
        if (workers_.empty()) throw;  // with fewer threads than processors the batches still go on
      }
    }
    {
      std::lock_guard lock(mutex_);
      next_ = 0;
      finished_ = 0;
      count_ = building_.size();
      ++generation_;
      inFlight_ = true;
    }
    batchReady_.notify_all();
  }

  void work() {
    std::size_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      batchReady_.wait(lock, [&] { return stopping_ || (inFlight_ && generation_ != seen); });
      if (stopping_) return;
      seen = generation_;
      ++active_;
      while (next_ < count_ && !failure_) {
        Input& input = building_[next_++];
        lock.unlock();
        std::exception_ptr failure;
        try {
          build_(input);
        } catch (...) {
          failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        ++finished_;
      }
      --active_;
      if (builtAll()) batchDone_.notify_all();
    }
  }

  std::size_t batchSize_;
  std::function<void(Input&)> build_;
  std::function<void(Input&)> take_;
  std::vector<Input> gathering_, building_;

  // The batch in flight, shared with the workers under the mutex.
  std::mutex mutex_;
  std::condition_variable batchReady_, batchDone_;
  std::size_t next_ = 0, finished_ = 0, count_ = 0, active_ = 0, generation_ = 0;
  bool inFlight_ = false, stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace tremoline::platform
