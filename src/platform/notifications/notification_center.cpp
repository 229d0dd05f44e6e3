/*
 * Keeps observers in one mutex-guarded list, in order of registration, and delivers each post
 * synchronously. `post` copies the matching entries under the lock and calls them after releasing
 * it. Removal, by id or through the token of `observe`, clears a flag shared with those copies and
 * erases the entry.
 */
#include "platform/notifications/notification_center.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tremoline::platform {

struct NotificationCenter::Impl {
  struct Entry {
    ObserverId id;
    std::string name;
    const void* object;
    // Shared, so that copying an entry does not copy the callable, and a callback that removes
    // itself stays alive until it returns.
    std::shared_ptr<Callback> callback;
    std::shared_ptr<std::atomic<bool>> active;
  };
  mutable std::mutex mutex;
  std::vector<Entry> entries;
  ObserverId nextId = 1;
};

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, Callback callback,
                                                               const void* object) {
  std::lock_guard lock(impl_->mutex);
  ObserverId id = impl_->nextId++;
  impl_->entries.push_back({id, std::move(name), object, std::make_shared<Callback>(std::move(callback)),
                            std::make_shared<std::atomic<bool>>(true)});
  return id;
}

AnyCancellable NotificationCenter::observe(std::string name, Callback callback, const void* object) {
  ObserverId id = addObserver(std::move(name), std::move(callback), object);
  // The token may outlive the center; a weak pointer makes cancelling it then do nothing.
  std::weak_ptr<Impl> weak = impl_;
  return AnyCancellable([weak, id] {
    auto impl = weak.lock();
    if (!impl) return;
    std::lock_guard lock(impl->mutex);
    for (auto it = impl->entries.begin(); it != impl->entries.end(); ++it) {
      if (it->id == id) {
        // Erasing alone would not reach a `post` already holding its copy; the flag does.
        it->active->store(false);
        impl->entries.erase(it);
        return;
      }
    }
  });
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::lock_guard lock(impl_->mutex);
  for (auto it = impl_->entries.begin(); it != impl_->entries.end(); ++it) {
    if (it->id == id) {
      it->active->store(false);
      impl_->entries.erase(it);
      return;
    }
  }
}

void NotificationCenter::post(const Notification& notification) {
  // Calling under the lock would deadlock an observer that posts or removes, as the mutex is not
  // recursive. Observers added during the post wait for the next one.
  std::vector<Impl::Entry> matching;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& e : impl_->entries) {
      if (!e.name.empty() && e.name != notification.name) continue;
      if (e.object != nullptr && e.object != notification.object) continue;
      matching.push_back(e);
    }
  }
  for (const auto& e : matching) {
    // Removed by an earlier observer of this same post: skip it.
    if (e.active->load()) (*e.callback)(notification);
  }
}

void NotificationCenter::post(std::string name, UserInfo userInfo, const void* object) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->entries.size();
}

}  // namespace tremoline::platform
