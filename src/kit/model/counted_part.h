#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace tremoline::kit {

/// A value on the heap shared by its holders, which count themselves in it: a pointer of 8 bytes
/// where a `std::shared_ptr` takes 16, for a part that each of many holders may have and that
/// copies of a holder share. Counting is safe across threads, as a shared_ptr's is.
template <class T>
class CountedPart {
 public:
  CountedPart() = default;
  /// A new value, made as `T{}`.
  static CountedPart made() {
    CountedPart part;
    part.counted_ = new Counted{};
    return part;
  }
  CountedPart(const CountedPart& other) noexcept : counted_(other.counted_) {
    if (counted_) counted_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  CountedPart(CountedPart&& other) noexcept : counted_(std::exchange(other.counted_, nullptr)) {}
  CountedPart& operator=(CountedPart other) noexcept {
    std::swap(counted_, other.counted_);
    return *this;
  }
  ~CountedPart() { reset(); }

  void reset() noexcept {
    // The last holder deletes; acquire-release so that its reading sees every other holder's writes.
    if (counted_ && counted_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete counted_;
    counted_ = nullptr;
  }
  explicit operator bool() const { return counted_ != nullptr; }
  T* get() const { return counted_ ? &counted_->value : nullptr; }
  T& operator*() const { return counted_->value; }
  T* operator->() const { return &counted_->value; }
  /// How many hold the value; 0 for none.
  std::size_t holders() const { return counted_ ? counted_->holders.load(std::memory_order_acquire) : 0; }

 private:
  struct Counted {
    T value{};
    std::atomic<std::size_t> holders{1};
  };
  Counted* counted_ = nullptr;
};

}  // namespace tremoline::kit
