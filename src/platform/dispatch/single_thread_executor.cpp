/*
 * Passes one item at a time from a blocked submitter to a worker thread and brings its outcome
 * back. The submitter publishes a pointer in next and waits for done; the worker runs the item
 * unlocked, then stores any exception and sets done. One condition variable serves both
 * directions. Full thread names are kept in thread-local storage beside the shortened system name.
 */
#include "platform/dispatch/single_thread_executor.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tremoline::platform {

struct SingleThreadExecutor::Impl {
  std::string name;
  std::mutex admission;  // one submitter at a time
  std::mutex mutex;
  std::condition_variable cv;
  const std::function<void()>* next = nullptr;
  std::exception_ptr error;
  bool done = false;
  bool stopping = false;
  std::thread thread;

  void loop() {
    setCurrentThreadName(name);
    std::unique_lock lock(mutex);
    for (;;) {
      cv.wait(lock, [&] { return stopping || next != nullptr; });
      // An item already published is run before stopping is obeyed; the thread ends only with the
      // slot empty.
      if (next == nullptr) return;
      const auto* item = next;
      lock.unlock();
      std::exception_ptr failure;
      try {
        (*item)();
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      next = nullptr;
      error = failure;
      done = true;
      cv.notify_all();
    }
  }
};

SingleThreadExecutor::SingleThreadExecutor(std::string name) : impl_(std::make_unique<Impl>()) {
  impl_->name = std::move(name);
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

SingleThreadExecutor::~SingleThreadExecutor() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->cv.notify_all();
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();
    (void)impl_.release();
    return;
  }
  impl_->thread.join();
}

const std::string& SingleThreadExecutor::name() const { return impl_->name; }

void SingleThreadExecutor::execute(const std::function<void()>& work) {
  if (std::this_thread::get_id() == impl_->thread.get_id()) {
    // A nested call from an item would wait for itself forever.
    work();
    return;
  }
  // Held until the outcome is read: a second submitter let in earlier could reset done and replace
  // next.
  std::lock_guard admitted(impl_->admission);
  std::unique_lock lock(impl_->mutex);
  impl_->done = false;
  // A pointer is enough, as this call does not return before the worker has finished with the
  // item.
  impl_->next = &work;
  impl_->cv.notify_all();
  impl_->cv.wait(lock, [&] { return impl_->done; });
  if (auto e = std::exchange(impl_->error, nullptr)) std::rethrow_exception(e);
}

namespace {
thread_local std::string fullThreadName;
}

void setCurrentThreadName(const std::string& name) {
  fullThreadName = name;
  // Linux refuses a name longer than 15 characters rather than cutting it, so it is cut here.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string currentThreadName() {
  if (!fullThreadName.empty()) return fullThreadName;
  char buffer[64] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace tremoline::platform
