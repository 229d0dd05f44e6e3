#include "platform/dispatch/concurrent_iteration.h"

#include <sched.h>

#include <algorithm>

namespace tremoline::platform {

std::size_t processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t concurrencyWidth(std::size_t elementCount, std::size_t limit) {
  if (elementCount == 0) return 0;
  std::size_t bound = limit == 0 ? processorCount() : limit;
  return std::max<std::size_t>(1, std::min(bound, elementCount));
}

namespace detail {

void boundedRun(std::size_t count, const ConcurrentOptions& options,
                const std::function<void(std::size_t, std::stop_token)>& op) {
  std::size_t width = concurrencyWidth(count, options.maxConcurrency);
  if (width == 0) return;

  std::atomic<std::size_t> nextIndex{0};
  std::stop_source stop;
  std::mutex failureMutex;
  std::exception_ptr failure;

  auto fail = [&](std::exception_ptr e) {
    std::lock_guard lock(failureMutex);
    if (!failure) failure = std::move(e);
    stop.request_stop();
  };

  auto worker = [&] {
    for (;;) {
      if (stop.stop_requested()) return;
      if (options.isCancelled && options.isCancelled()) {
        fail(std::make_exception_ptr(CancellationError()));
        return;
      }
      std::size_t i = nextIndex.fetch_add(1);
      if (i >= count) return;
      try {
        op(i, stop.get_token());
      } catch (...) {
        fail(std::current_exception());
        return;
      }
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(width - 1);
  try {
    for (std::size_t t = 1; t < width; ++t) helpers.emplace_back(worker);
  } catch (...) {
    // Could not make every thread: run with the ones we have.
  }
  worker();
  for (auto& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace detail
}  // namespace tremoline::platform
