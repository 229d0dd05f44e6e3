#pragma once

#include <functional>
#include <utility>

namespace tremoline::platform {

/// Owns a subscription: `cancel()` ends it, and so does destroying the token. Move-only.
class [[nodiscard]] AnyCancellable {
 public:
  AnyCancellable() = default;
  explicit AnyCancellable(std::function<void()> cancelAction) : cancel_(std::move(cancelAction)) {}
  AnyCancellable(AnyCancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  AnyCancellable& operator=(AnyCancellable&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  AnyCancellable(const AnyCancellable&) = delete;
  AnyCancellable& operator=(const AnyCancellable&) = delete;
  ~AnyCancellable() { cancel(); }

  /// Ends the subscription; later calls do nothing.
  void cancel() {
    if (auto action = std::exchange(cancel_, nullptr)) action();
  }
  /// True until cancelled (or when made empty).
  bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace tremoline::platform
