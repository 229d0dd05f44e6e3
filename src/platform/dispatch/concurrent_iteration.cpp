#include "platform/dispatch/concurrent_iteration.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>

#include "platform/dispatch/thread_pool.h"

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
namespace {

// The helpers of every bounded run stand between runs: a large catalog is read a few hundred
// parts at a time, and a thread made and joined per processor for each part cost more than the
// part's work (under load, the run waited for the last new thread to be scheduled at all).
// Never destroyed: a run may still start while other statics go.
ThreadPool& helpers() {
  static auto* pool = new ThreadPool("tremoline.iteration", processorCount());
  return *pool;
}

// One run, shared with the helpers asked for it: a helper that starts after the run ended only
// finds it closed.
struct Run {
  Run(std::size_t n, const ConcurrentOptions& o, const std::function<void(std::size_t, std::stop_token)>& f)
      : count(n), options(&o), op(&f) {}
  const std::size_t count;
  // The caller's, alive while the run is open.
  const ConcurrentOptions* options;
  const std::function<void(std::size_t, std::stop_token)>* op;
  std::atomic<std::size_t> next{0};
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable left;
  std::exception_ptr failure;
  std::size_t inside = 0;
  bool closed = false;

  void fail(std::exception_ptr e) {
    {
      const std::lock_guard lock(mutex);
      if (!failure) failure = std::move(e);
    }
    stop.request_stop();
  }

  void work() {
    for (;;) {
      if (stop.stop_requested()) return;
      if (options->isCancelled && options->isCancelled()) {
        fail(std::make_exception_ptr(CancellationError()));
        return;
      }
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        (*op)(i, stop.get_token());
      } catch (...) {
        fail(std::current_exception());
        return;
      }
    }
  }

  void help() {
    {
      const std::lock_guard lock(mutex);
      if (closed) return;
      ++inside;
    }
    work();
    const std::lock_guard lock(mutex);
    if (--inside == 0) left.notify_all();
  }

  // The caller waits only for the helpers inside: those not yet started never enter.
  void close() {
    std::unique_lock lock(mutex);
    closed = true;
    left.wait(lock, [&] { return inside == 0; });
  }
};

}  // namespace

void boundedRun(std::size_t count, const ConcurrentOptions& options,
                const std::function<void(std::size_t, std::stop_token)>& op) {
  const std::size_t width = concurrencyWidth(count, options.maxConcurrency);
  if (width == 0) {
    if (options.alongside) options.alongside();
    return;
  }
  const auto run = std::make_shared<Run>(count, options, op);
  if (width > 1) {
    try {
      auto& pool = helpers();
      for (std::size_t t = 1; t < width; ++t) pool.async([run] { run->help(); });
    } catch (...) {
      // Fewer helpers: the caller does the rest.
    }
  }
  try {
    if (options.alongside) options.alongside();
    run->work();
  } catch (...) {
    // The caller's own work failed: the helpers stop as for an operation, and the first failure
    // of either is the one given.
    run->fail(std::current_exception());
  }
  run->close();
  if (run->failure) std::rethrow_exception(run->failure);
}

}  // namespace detail
}  // namespace tremoline::platform
