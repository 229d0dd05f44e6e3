#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/observable/cancellable.h"

namespace tremoline::platform {

/// Extra values travelling with a notification, by key.
using UserInfo = std::map<std::string, std::any>;

/// One posted notification.
struct Notification {
  std::string name;
  /// The sender, compared by address only; null when the poster named none.
  const void* object = nullptr;
  UserInfo userInfo;

  /// The user-info value under the key when it holds a T, else null.
  template <class T>
  const T* value(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

/// Delivers notifications by name to the observers registered for that name.
/// Thread-safe; observers run synchronously on the posting thread, outside the center's lock, so an
/// observer may post or remove observers (itself included).
class NotificationCenter {
 public:
  using ObserverId = std::uint64_t;
  using Callback = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  /// The process-wide center.
  static NotificationCenter& defaultCenter();

  /// Registers for notifications with the name (empty: every name), from the object (null: any sender).
  ObserverId addObserver(std::string name, Callback callback, const void* object = nullptr);
  /// As `addObserver`, removed when the token is cancelled or destroyed.
  AnyCancellable observe(std::string name, Callback callback, const void* object = nullptr);
  /// Unknown ids are ignored. After this returns the observer is not called by later posts.
  void removeObserver(ObserverId id);

  void post(const Notification& notification);
  void post(std::string name, UserInfo userInfo = {}, const void* object = nullptr);

  std::size_t observerCount() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tremoline::platform
