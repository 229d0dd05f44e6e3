#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::core {

/// What a pooled object implements.
class ObjectPoolItem {
 public:
  virtual ~ObjectPoolItem() = default;
  /// False when the object must not be taken back.
  virtual bool isReusable() const = 0;
  /// Brings the object back to its initial state.
  virtual void reset() = 0;
};

/// How full a pool is.
struct PoolState {
  enum class Kind { drained, deflated, full, undefined };
  Kind kind = Kind::undefined;
  /// The capacity for drained, the number of pooled objects for deflated and full.
  std::int64_t count = 0;

  bool operator==(const PoolState&) const = default;
  /// "drained 3", "deflated 2", "full 3" or "undefined".
  std::string description() const {
    switch (kind) {
      case Kind::drained:
        return "drained " + std::to_string(count);
      case Kind::deflated:
        return "deflated " + std::to_string(count);
      case Kind::full:
        return "full " + std::to_string(count);
      case Kind::undefined:
        return "undefined";
    }
    return "undefined";
  }
};

/// What became of an object given back.
enum class ItemState { reused, rejected };

/// A thread-safe pool of at most as many reusable objects as it was made with. acquire() takes
/// the oldest object, waiting for one when the pool is empty; release() gives one back.
/// Callbacks run on the calling thread once the pool's lock is released, so they may use the pool.
template <class Item>
class ObjectPool {
 public:
  explicit ObjectPool(std::vector<std::shared_ptr<Item>> objects)
      : objects_(objects.begin(), objects.end()), size_(static_cast<std::int64_t>(objects.size())) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  /// The oldest pooled object; waits up to `timeoutSeconds` (forever when absent) for one.
  /// Absent on time-out.
  std::shared_ptr<Item> acquire(std::optional<std::int64_t> timeoutSeconds) {
    std::unique_lock lock(mutex_);
    auto available = [&] { return !objects_.empty(); };
    if (timeoutSeconds) {
      if (!available.operator()() &&
          !changed_.wait_for(lock, std::chrono::seconds(std::max<std::int64_t>(*timeoutSeconds, 0)), available)) {
        return nullptr;
      }
    } else {
      changed_.wait(lock, available);
    }
    auto item = std::move(objects_.front());
    objects_.pop_front();
    return item;
  }

  /// Gives an object back: taken (and reset when `reset` is true) unless it is not reusable or
  /// the pool is already at its size. The completion learns which.
  void release(std::shared_ptr<Item> item, bool reset, std::function<void(ItemState)> completion = {}) {
    ItemState state = ItemState::rejected;
    {
      std::lock_guard lock(mutex_);
      if (item && item->isReusable() && static_cast<std::int64_t>(objects_.size()) < size_) {
        if (reset) item->reset();
        objects_.push_back(std::move(item));
        state = ItemState::reused;
      }
    }
    if (state == ItemState::reused) changed_.notify_one();
    if (completion) completion(state);
  }

  PoolState poolState() const {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::int64_t>(objects_.size());
    if (n == 0) return {PoolState::Kind::drained, size_};
    if (n == size_) return {PoolState::Kind::full, n};
    if (n < size_) return {PoolState::Kind::deflated, n};
    return {PoolState::Kind::undefined, 0};
  }

  void poolState(const std::function<void(PoolState)>& completion) const { completion(poolState()); }

  /// Waits until the pool holds an object, then takes every object out, oldest first.
  std::vector<std::shared_ptr<Item>> drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !objects_.empty(); });
    std::vector<std::shared_ptr<Item>> out(std::make_move_iterator(objects_.begin()),
                                           std::make_move_iterator(objects_.end()));
    objects_.clear();
    return out;
  }

  /// Waits until the pool holds an object, then discards every object.
  void removeAll() { drain(); }

  /// The capacity.
  std::int64_t size() const { return size_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Item>> objects_;
  const std::int64_t size_;
};

}  // namespace tremoline::core
