#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <utility>
#include <vector>

#include "platform/dispatch/concurrent_iteration.h"

namespace tremoline::platform {

/// Inputs gathered on one thread (rows read in query order), built in batches on every processor
/// while the next batch is gathered, and taken back on the gathering thread in the order they were
/// added. `build` runs concurrently, each call on its own input only; `take` runs on the caller's
/// thread from `add`, `addedOne` or `finish`. The destructor waits for a batch still in flight, so a
/// failure of the gathering never leaves a build touching a frame that is gone.
template <class Input>
class PipelinedBatches {
 public:
  PipelinedBatches(std::size_t batchSize, std::function<void(Input&)> build, std::function<void(Input&)> take)
      : batchSize_(batchSize), build_(std::move(build)), take_(std::move(take)) {}
  PipelinedBatches(const PipelinedBatches&) = delete;
  PipelinedBatches& operator=(const PipelinedBatches&) = delete;
  ~PipelinedBatches() {
    if (inFlight_.valid()) inFlight_.wait();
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
  void takeBuilt() {
    if (!inFlight_.valid()) return;
    inFlight_.get();
    for (auto& input : building_) take_(input);
    building_.clear();
  }

  void startBuilding() {
    takeBuilt();
    building_.swap(gathering_);
    inFlight_ = std::async(std::launch::async, [this] {
      concurrentForEach(building_, [this](const Input& item) { build_(const_cast<Input&>(item)); });
    });
  }

  std::size_t batchSize_;
  std::function<void(Input&)> build_;
  std::function<void(Input&)> take_;
  std::vector<Input> gathering_, building_;
  std::future<void> inFlight_;
};

}  // namespace tremoline::platform
