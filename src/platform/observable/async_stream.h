#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/observable/cancellable.h"
#include "platform/observable/subject.h"

namespace tremoline::platform {

/// Thrown by `collect()` (and by bounded iteration) when the caller's cancellation check says stop.
class CancellationError : public std::runtime_error {
 public:
  CancellationError() : std::runtime_error("The operation was cancelled") {}
};

namespace detail {

// Input iterator over anything with a blocking `next()`; the end is reached when `next()` gives absent.
template <class Source, class T>
class PullIterator {
 public:
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  PullIterator() = default;
  explicit PullIterator(Source* source) : source_(source) { advance(); }
  const T& operator*() const { return *current_; }
  const T* operator->() const { return &*current_; }
  PullIterator& operator++() {
    advance();
    return *this;
  }
  void operator++(int) { advance(); }
  bool operator==(std::default_sentinel_t) const { return !current_; }

 private:
  void advance() { current_ = source_->next(); }
  Source* source_ = nullptr;
  std::optional<T> current_;
};

}  // namespace detail

/// A stream that producers push into and one consumer pulls from with a blocking `next()`.
/// Unbounded buffering: values wait until pulled. Thread-safe on both ends.
template <class T>
class AsyncStream {
 public:
  AsyncStream() = default;
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;

  /// Adds a value; ignored once the stream is finished.
  void yield(T value) {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      buffer_.push_back(std::move(value));
    }
    ready_.notify_all();
  }
  /// Ends the stream; with an error, `next()` rethrows it once the buffered values are drained.
  void finish(std::exception_ptr error = nullptr) {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      error_ = std::move(error);
    }
    ready_.notify_all();
  }

  /// The next value, or absent at the end; rethrows the stream's error (once).
  std::optional<T> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !buffer_.empty() || finished_; });
    return takeLocked();
  }
  /// As `next()`, but gives up after `timeout`; `timedOut` tells a timeout apart from the end.
  std::optional<T> nextFor(std::chrono::milliseconds timeout, bool& timedOut) {
    std::unique_lock lock(mutex_);
    timedOut = !ready_.wait_for(lock, timeout, [&] { return !buffer_.empty() || finished_; });
    if (timedOut) return std::nullopt;
    return takeLocked();
  }

  /// Every remaining value; `isCancelled` is asked before each value is appended.
  template <class Check>
  std::vector<T> collect(Check&& isCancelled) {
    std::vector<T> out;
    while (auto v = next()) {
      if (isCancelled()) throw CancellationError();
      out.push_back(std::move(*v));
    }
    return out;
  }
  std::vector<T> collect() {
    return collect([] { return false; });
  }

  bool isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  /// `for (auto& v : stream)` pulls until the end; a failure is rethrown from the loop.
  detail::PullIterator<AsyncStream, T> begin() { return detail::PullIterator<AsyncStream, T>(this); }
  std::default_sentinel_t end() { return {}; }

 private:
  std::optional<T> takeLocked() {
    if (!buffer_.empty()) {
      T v = std::move(buffer_.front());
      buffer_.pop_front();
      return v;
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> buffer_;
  bool finished_ = false;
  std::exception_ptr error_;
};

/// Pulls the values of an observable one by one: subscribes at construction, buffers what arrives,
/// and hands it out through a blocking `next()` (absent at completion, the failure rethrown).
/// Every caller of `next()` shares one position. Destroying it cancels the subscription.
template <class T>
class CombineAsyncStream {
 public:
  explicit CombineAsyncStream(const Observable<T>& publisher) : stream_(std::make_shared<AsyncStream<T>>()) {
    std::weak_ptr<AsyncStream<T>> weak = stream_;
    cancellable_ = publisher.subscribe(
        [weak](const T& v) {
          if (auto s = weak.lock()) s->yield(v);
        },
        [weak](std::exception_ptr e) {
          if (auto s = weak.lock()) s->finish(e);
        },
        [weak] {
          if (auto s = weak.lock()) s->finish();
        });
  }
  template <class S>
  explicit CombineAsyncStream(S& subject) : CombineAsyncStream(subject.asObservable()) {}
  CombineAsyncStream(const CombineAsyncStream&) = delete;
  CombineAsyncStream& operator=(const CombineAsyncStream&) = delete;

  /// The next value, or absent when the publisher completed or the stream was cancelled.
  std::optional<T> next() { return stream_->next(); }
  std::optional<T> nextFor(std::chrono::milliseconds timeout, bool& timedOut) {
    return stream_->nextFor(timeout, timedOut);
  }

  /// `for (auto& v : stream)` pulls until the end; shares the position with `next()`.
  detail::PullIterator<CombineAsyncStream, T> begin() { return detail::PullIterator<CombineAsyncStream, T>(this); }
  std::default_sentinel_t end() { return {}; }

  /// Ends the subscription; a waiting or later `next()` drains what is buffered, then gives absent.
  void cancel() {
    cancellable_.cancel();
    stream_->finish();
  }

 private:
  std::shared_ptr<AsyncStream<T>> stream_;
  AnyCancellable cancellable_;
};

}  // namespace tremoline::platform
