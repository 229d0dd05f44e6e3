#pragma once

// A value read from a catalog database and read again whenever the database's files change, for
// readers that watch their catalog while they are open. The reader's own connection never sees
// changes made by another program (it is immutable or a copy), so each reading opens the database
// as it is then.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "platform/dispatch/executor.h"
#include "platform/watch/file_watcher.h"

namespace tremoline::kit {

/// Reads a value at start and again after each change of the watched files; delivers the first
/// value and then each value that differs from the one before, and each failure to read, on the
/// executor. Destroying the observation ends it: no delivery starts afterwards.
template <class Value>
class DatabaseValueObservation {
 public:
  using Open = std::function<std::unique_ptr<core::db::Database>()>;
  using Fetch = std::function<Value(core::db::Database&)>;
  using OnValue = std::function<void(const Value&)>;
  using OnError = std::function<void(const std::string&)>;

  DatabaseValueObservation(std::vector<std::string> watchedFiles, Open open, Fetch fetch,
                           std::shared_ptr<platform::Executor> executor, OnValue onValue, OnError onError)
      : state_(std::make_shared<State>()), watchedFiles_(std::move(watchedFiles)) {
    state_->open = std::move(open);
    state_->fetch = std::move(fetch);
    state_->executor = std::move(executor);
    state_->onValue = std::move(onValue);
    state_->onError = std::move(onError);
  }

  ~DatabaseValueObservation() {
    // The watcher waits for a reading in progress; the flag stops deliveries already queued.
    watcher_.reset();
    state_->cancelled = true;
  }

  DatabaseValueObservation(const DatabaseValueObservation&) = delete;
  DatabaseValueObservation& operator=(const DatabaseValueObservation&) = delete;

  /// Reads the first value (on the calling thread) and starts watching; false when the files
  /// cannot be watched (the first value or error is delivered all the same).
  bool start(std::chrono::milliseconds latency = std::chrono::milliseconds(200)) {
    refresh(state_);
    platform::FileWatcher::Options options;
    options.recursive = false;
    options.latency = latency;
    std::weak_ptr<State> weak = state_;
    watcher_ = std::make_unique<platform::FileWatcher>(
        watchedFiles_,
        [weak](const std::vector<platform::FileEvent>&) {
          if (auto state = weak.lock()) refresh(state);
        },
        options);
    return watcher_->start();
  }

  /// The watcher's reason when `start` answered false.
  std::string lastError() const { return watcher_ ? watcher_->lastError() : std::string(); }

 private:
  struct State {
    Open open;
    Fetch fetch;
    std::shared_ptr<platform::Executor> executor;
    OnValue onValue;
    OnError onError;
    std::mutex mutex;
    std::optional<Value> last;
    std::atomic<bool> cancelled{false};
  };

  static void refresh(const std::shared_ptr<State>& state) {
    std::optional<Value> value;
    std::string error;
    try {
      auto database = state->open();
      value = state->fetch(*database);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    if (value) {
      std::lock_guard lock(state->mutex);
      if (state->last && *state->last == *value) return;
      state->last = *value;
    }
    std::weak_ptr<State> weak = state;
    state->executor->async([weak, value = std::move(value), error = std::move(error)] {
      const auto alive = weak.lock();
      if (!alive || alive->cancelled) return;
      if (value) {
        alive->onValue(*value);
      } else {
        alive->onError(error);
      }
    });
  }

  std::shared_ptr<State> state_;
  std::vector<std::string> watchedFiles_;
  std::unique_ptr<platform::FileWatcher> watcher_;
};

}  // namespace tremoline::kit
