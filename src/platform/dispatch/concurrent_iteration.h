#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/observable/async_stream.h"

namespace tremoline::platform {

/// How many processors the process may use (at least 1).
std::size_t processorCount();

/// The number of operations bounded iteration runs at once: the smaller of the limit (0 = the
/// processor count) and the element count, but at least 1 whenever there is an element.
std::size_t concurrencyWidth(std::size_t elementCount, std::size_t limit = 0);

/// Options of the bounded helpers.
struct ConcurrentOptions {
  /// Most operations at once; 0 means the processor count.
  std::size_t maxConcurrency = 0;
  /// Asked before each new operation starts; true stops the run with `CancellationError`.
  std::function<bool()> isCancelled;
  /// Work of the caller's own that needs none of the operations: it runs on the calling thread once
  /// the helpers are asked for, before the caller takes operations itself. A failure of it stops
  /// the run as an operation's would.
  std::function<void()> alongside;
};

namespace detail {

// Runs op(i) for i in [0, count) on up to `width` threads (the caller is one of them). The first
// failure (or cancellation) stops new operations, requests a stop of the running ones through the
// token, waits for them, and is rethrown.
void boundedRun(std::size_t count, const ConcurrentOptions& options,
                const std::function<void(std::size_t, std::stop_token)>& op);

template <class F, class E>
void invokeWithToken(F& f, E&& element, std::stop_token token) {
  if constexpr (std::is_invocable_v<F&, E, std::stop_token>) {
    f(std::forward<E>(element), token);
  } else {
    f(std::forward<E>(element));
  }
}

}  // namespace detail

/// Runs the operation over every element with a bounded number at once (set or list alike; the
/// order of completion is not defined). The operation may take a `std::stop_token` second, which is
/// stopped when another operation failed. The first failure ends the run: operations not started
/// never start, running ones are waited for, and the failure is rethrown.
template <class Range, class F>
void concurrentForEach(const Range& items, F&& op, const ConcurrentOptions& options = {}) {
  using std::begin;
  using std::end;
  std::vector<const std::remove_reference_t<decltype(*begin(items))>*> elements;
  for (auto it = begin(items); it != end(items); ++it) elements.push_back(&*it);
  detail::boundedRun(elements.size(), options,
                     [&](std::size_t i, std::stop_token token) { detail::invokeWithToken(op, *elements[i], token); });
}

/// Runs the transform over the list, bounded as `concurrentForEach`, and returns a stream of the
/// results in the order they finish. The stream ends after the last result; after a failure it ends
/// with the results yielded so far (the failure is not passed on, as the callers expect).
template <class T, class F>
auto concurrentMap(std::vector<T> items, F transform, ConcurrentOptions options = {})
    -> std::shared_ptr<AsyncStream<std::invoke_result_t<F&, const T&>>> {
  using R = std::invoke_result_t<F&, const T&>;
  auto stream = std::make_shared<AsyncStream<R>>();
  std::thread([stream, items = std::move(items), transform = std::move(transform),
               options = std::move(options)]() mutable {
    try {
      detail::boundedRun(items.size(), options,
                         [&](std::size_t i, std::stop_token) { stream->yield(transform(items[i])); });
    } catch (...) {
    }
    stream->finish();
  }).detach();
  return stream;
}

}  // namespace tremoline::platform
