#include "core/util/synchronized_array.h"

#include <algorithm>

namespace tremoline::core::detail {
namespace {

// The containers whose lock this thread holds, innermost last.
thread_local std::vector<const SynchronizedAccess*> heldAccesses;

}  // namespace

SynchronizedAccess::Scope::Scope(const SynchronizedAccess& owner, bool exclusive)
    : owner_(owner), exclusive_(exclusive) {
  if (exclusive_) {
    owner_.mutex_.lock();
  } else {
    owner_.mutex_.lock_shared();
  }
  heldAccesses.push_back(&owner_);
}

SynchronizedAccess::Scope::~Scope() {
  auto it = std::find(heldAccesses.rbegin(), heldAccesses.rend(), &owner_);
  if (it != heldAccesses.rend()) heldAccesses.erase(std::next(it).base());
  if (exclusive_) {
    owner_.mutex_.unlock();
  } else {
    owner_.mutex_.unlock_shared();
  }
  // The outermost call of this thread has let go: apply what nested calls queued.
  owner_.drainDeferred();
}

bool SynchronizedAccess::heldByThisThread() const {
  return std::find(heldAccesses.begin(), heldAccesses.end(), this) != heldAccesses.end();
}

void SynchronizedAccess::write(std::function<std::function<void()>()> work) {
  if (heldByThisThread()) {
    std::lock_guard lock(deferredMutex_);
    deferred_.push_back(std::move(work));
    return;
  }
  std::function<void()> after;
  {
    Scope scope(*this, true);
    after = work();
  }
  if (after) after();
}

void SynchronizedAccess::drainDeferred() const {
  if (heldByThisThread()) return;
  for (;;) {
    std::vector<std::function<std::function<void()>()>> pending;
    {
      std::lock_guard lock(deferredMutex_);
      if (deferred_.empty()) return;
      pending.swap(deferred_);
    }
    std::vector<std::function<void()>> afters;
    {
      // Mark the lock as held so writes queued by these blocks defer again instead of deadlocking.
      std::unique_lock lock(mutex_);
      heldAccesses.push_back(this);
      for (auto& work : pending) {
        if (auto after = work()) afters.push_back(std::move(after));
      }
      heldAccesses.pop_back();
    }
    for (auto& after : afters) after();
  }
}

}  // namespace tremoline::core::detail
