#include "platform/progress/progress.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tremoline::platform {

struct Progress::Impl {
  mutable std::mutex mutex;
  std::int64_t total = 0;
  std::int64_t completed = 0;
  bool cancelled = false;
  bool hasParent = false;
  std::weak_ptr<Progress> parent;
  struct Child {
    std::shared_ptr<Progress> progress;
    std::int64_t pending;
  };
  std::vector<Child> children;
  std::function<void()> cancellationHandler;
  std::function<void(const Progress&)> changeHandler;
  std::string description;
  std::string additionalDescription;
};

Progress::Progress(std::int64_t total) : impl_(std::make_unique<Impl>()) { impl_->total = total; }
Progress::~Progress() = default;

std::shared_ptr<Progress> Progress::make(std::int64_t totalUnitCount) {
  return std::shared_ptr<Progress>(new Progress(totalUnitCount));
}

std::shared_ptr<Progress> Progress::makeChild(const std::shared_ptr<Progress>& parent, std::int64_t totalUnitCount,
                                              std::int64_t pendingUnitCount) {
  auto child = make(totalUnitCount);
  if (parent) parent->addChild(child, pendingUnitCount);
  return child;
}

std::int64_t Progress::totalUnitCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total;
}

void Progress::setTotalUnitCount(std::int64_t total) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->total = total;
  }
  changed();
}

std::int64_t Progress::completedUnitCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->completed;
}

void Progress::setCompletedUnitCount(std::int64_t completed) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->completed = completed;
  }
  changed();
}

void Progress::incrementCompletedUnitCount(std::int64_t delta) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->completed += delta;
  }
  changed();
}

double Progress::fractionCompleted() const {
  std::int64_t total, completed;
  std::vector<Impl::Child> children;
  {
    std::lock_guard lock(impl_->mutex);
    total = impl_->total;
    completed = impl_->completed;
    children = impl_->children;
  }
  if (total <= 0) return 0.0;
  double units = static_cast<double>(std::clamp<std::int64_t>(completed, 0, total));
  for (const auto& c : children) units += c.progress->fractionCompleted() * static_cast<double>(c.pending);
  return std::clamp(units / static_cast<double>(total), 0.0, 1.0);
}

bool Progress::isFinished() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total > 0 && impl_->completed >= impl_->total;
}

bool Progress::isIndeterminate() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total <= 0;
}

void Progress::addChild(const std::shared_ptr<Progress>& child, std::int64_t pendingUnitCount) {
  if (!child || child.get() == this) return;
  bool cancelNow = false;
  {
    std::lock_guard childLock(child->impl_->mutex);
    if (child->impl_->hasParent) return;
    child->impl_->hasParent = true;
    child->impl_->parent = weak_from_this();
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->children.push_back({child, std::max<std::int64_t>(pendingUnitCount, 0)});
    cancelNow = impl_->cancelled;
  }
  if (cancelNow) child->cancel();
  // A child already finished counts at once.
  child->changed();
}

void Progress::changed() {
  std::function<void(const Progress&)> handler;
  std::shared_ptr<Progress> parent;
  bool finished;
  {
    std::lock_guard lock(impl_->mutex);
    handler = impl_->changeHandler;
    parent = impl_->parent.lock();
    finished = impl_->total > 0 && impl_->completed >= impl_->total;
  }
  if (handler) handler(*this);
  if (!parent) return;
  if (finished) {
    // A finished child hands its pending units to the parent's completed count, once.
    std::int64_t pending = -1;
    {
      std::lock_guard lock(parent->impl_->mutex);
      auto& kids = parent->impl_->children;
      auto it = std::find_if(kids.begin(), kids.end(), [&](const Impl::Child& c) { return c.progress.get() == this; });
      if (it != kids.end()) {
        pending = it->pending;
        kids.erase(it);
        parent->impl_->completed += pending;
      }
    }
    if (pending >= 0) {
      parent->changed();
      return;
    }
  }
  parent->changed();
}

void Progress::cancel() {
  std::function<void()> handler;
  std::vector<Impl::Child> children;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->cancelled) return;
    impl_->cancelled = true;
    handler = std::move(impl_->cancellationHandler);
    impl_->cancellationHandler = nullptr;
    children = impl_->children;
  }
  if (handler) handler();
  for (auto& c : children) c.progress->cancel();
}

bool Progress::isCancelled() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cancelled;
}

void Progress::setCancellationHandler(std::function<void()> handler) {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->cancelled) {
      impl_->cancellationHandler = std::move(handler);
      return;
    }
  }
  if (handler) handler();
}

void Progress::setChangeHandler(std::function<void(const Progress&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->changeHandler = std::move(handler);
}

std::string Progress::localizedDescription() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->description;
}
void Progress::setLocalizedDescription(std::string text) {
  std::lock_guard lock(impl_->mutex);
  impl_->description = std::move(text);
}
std::string Progress::localizedAdditionalDescription() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->additionalDescription;
}
void Progress::setLocalizedAdditionalDescription(std::string text) {
  std::lock_guard lock(impl_->mutex);
  impl_->additionalDescription = std::move(text);
}

}  // namespace tremoline::platform
