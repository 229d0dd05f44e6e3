#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace tremoline::core {

/// Tells a long operation whether a stop was asked for; it looks between units of work.
class HasCancellation {
 public:
  virtual ~HasCancellation() = default;
  /// True once a stop was asked for.
  virtual bool isCancelled() const = 0;
};

/// What whoever may stop an operation holds.
class Cancellable : public HasCancellation {
 public:
  /// Asks for the stop.
  virtual void cancel() = 0;
};

/// A flag that goes from false to true on cancel(); safe to set and read on different threads.
class SimpleCancellable final : public Cancellable {
 public:
  SimpleCancellable() = default;
  bool isCancelled() const override { return cancelled_.load(std::memory_order_relaxed); }
  /// A direct write of the flag, the one way back to false.
  void setCancelled(bool value) { cancelled_.store(value, std::memory_order_relaxed); }
  void cancel() override { cancelled_.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

/// Forwards to a replaceable inner cancellable and keeps no state of its own.
class CancellableWrapper final : public Cancellable {
 public:
  explicit CancellableWrapper(std::shared_ptr<Cancellable> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Cancellable> innerCancellable() const {
    std::lock_guard lock(mutex_);
    return inner_;
  }
  void setInnerCancellable(std::shared_ptr<Cancellable> inner) {
    std::lock_guard lock(mutex_);
    inner_ = std::move(inner);
  }
  bool isCancelled() const override {
    auto inner = innerCancellable();
    return inner && inner->isCancelled();
  }
  void cancel() override {
    if (auto inner = innerCancellable()) inner->cancel();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Cancellable> inner_;
};

}  // namespace tremoline::core
