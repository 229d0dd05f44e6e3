#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/dispatch/executor.h"

namespace tremoline::platform {

/// Runs work items one at a time, in submission order, on one worker thread of its own.
///
/// `sync` waits for the items queued before it, then runs its item on the calling thread while the
/// worker waits. A `sync` from inside work already running on this queue (directly, or through a chain
/// of `sync` calls on other queues) runs inline instead of deadlocking.
class SerialQueue final : public Executor {
 public:
  /// The label also names the worker thread (truncated to the 15 characters Linux allows).
  explicit SerialQueue(std::string label);
  /// Runs every item already queued, then ends the worker.
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const override;

  /// Queues the item. An exception escaping it is logged and dropped.
  void async(std::function<void()> work) override;

  /// Runs the item exclusively on this queue and returns when it has run; exceptions propagate.
  void sync(const std::function<void()>& work);

  /// `sync` returning the item's result.
  template <class F>
  auto syncResult(F&& work) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      sync([&] { work(); });
    } else {
      std::optional<R> result;
      sync([&] { result.emplace(work()); });
      return std::move(*result);
    }
  }

  /// True when the calling thread is running work of this queue (its worker, or a `sync` caller).
  bool isCurrent() const;

  /// Waits until every item queued so far has run.
  void drain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tremoline::platform
