#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/observable/cancellable.h"

namespace tremoline::platform {

/// What a subscriber is told: values, then at most one of error or completion.
template <class T>
struct Observer {
  std::function<void(const T&)> onValue;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onCompleted;
};

/// A source of values that anyone can subscribe to. A thin handle over a subscribe function, so
/// subjects and ad-hoc sources look alike to their subscribers.
template <class T>
class Observable {
 public:
  using SubscribeFunction = std::function<AnyCancellable(Observer<T>)>;

  explicit Observable(SubscribeFunction subscribe) : subscribe_(std::move(subscribe)) {}

  AnyCancellable subscribe(Observer<T> observer) const { return subscribe_(std::move(observer)); }
  AnyCancellable subscribe(std::function<void(const T&)> onValue, std::function<void(std::exception_ptr)> onError = {},
                           std::function<void()> onCompleted = {}) const {
    return subscribe(Observer<T>{std::move(onValue), std::move(onError), std::move(onCompleted)});
  }

  /// Sends the values then completes, synchronously inside `subscribe`.
  static Observable just(std::vector<T> values) {
    return Observable([values = std::move(values)](Observer<T> o) {
      for (const auto& v : values) {
        if (o.onValue) o.onValue(v);
      }
      if (o.onCompleted) o.onCompleted();
      return AnyCancellable();
    });
  }
  /// Fails at once with the error.
  static Observable fail(std::exception_ptr error) {
    return Observable([error](Observer<T> o) {
      if (o.onError) o.onError(error);
      return AnyCancellable();
    });
  }

 private:
  SubscribeFunction subscribe_;
};

namespace detail {

// Shared by a subject and its tokens, so a token outliving its subject cancels harmlessly.
template <class T>
struct SubjectState {
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<std::atomic<bool>> active;
    std::shared_ptr<Observer<T>> observer;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  std::uint64_t nextId = 1;
  bool finished = false;
  std::exception_ptr error;
  std::optional<T> current;  // behaviour subjects only
  // Keeps values of concurrent senders from interleaving per subscriber; recursive so a callback may
  // send on the same subject.
  std::recursive_mutex deliveryMutex;

  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->id == id) {
        it->active->store(false);
        entries.erase(it);
        return;
      }
    }
  }
  std::vector<Entry> snapshot() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

}  // namespace detail

/// A subject that passes each value on to the subscribers it has at that moment.
/// After an error or completion it sends nothing more; later subscribers get the ending at once.
/// Thread-safe; callbacks run on the sending thread, outside the subject's lock, so they may cancel
/// their own or other subscriptions and send again.
template <class T>
class Subject {
 public:
  Subject() : state_(std::make_shared<detail::SubjectState<T>>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  AnyCancellable subscribe(Observer<T> observer) { return subscribeWith(std::move(observer), false); }
  AnyCancellable subscribe(std::function<void(const T&)> onValue, std::function<void(std::exception_ptr)> onError = {},
                           std::function<void()> onCompleted = {}) {
    return subscribe(Observer<T>{std::move(onValue), std::move(onError), std::move(onCompleted)});
  }

  void send(const T& value) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->finished) return;
    }
    deliver(value);
  }
  void sendError(std::exception_ptr error) { finish(std::move(error)); }
  void sendCompleted() { finish(nullptr); }

  bool isFinished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
  }
  std::size_t subscriberCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
  }

  /// An observable view; it keeps the subject's state alive.
  Observable<T> asObservable() {
    auto state = state_;
    return Observable<T>([state](Observer<T> o) { return Subject::subscribeTo(state, std::move(o), false); });
  }

 protected:
  AnyCancellable subscribeWith(Observer<T> observer, bool replayCurrent) {
    return subscribeTo(state_, std::move(observer), replayCurrent);
  }

  static AnyCancellable subscribeTo(const std::shared_ptr<detail::SubjectState<T>>& state, Observer<T> observer,
                                    bool replayCurrent) {
    auto shared = std::make_shared<Observer<T>>(std::move(observer));
    std::optional<T> replay;
    std::exception_ptr error;
    bool finished;
    std::uint64_t id = 0;
    auto active = std::make_shared<std::atomic<bool>>(true);
    {
      std::lock_guard lock(state->mutex);
      finished = state->finished;
      error = state->error;
      if (replayCurrent) replay = state->current;
      if (!finished) {
        id = state->nextId++;
        state->entries.push_back({id, active, shared});
      }
    }
    if (replay && shared->onValue) shared->onValue(*replay);
    if (finished) {
      if (error) {
        if (shared->onError) shared->onError(error);
      } else if (shared->onCompleted) {
        shared->onCompleted();
      }
      return AnyCancellable();
    }
    std::weak_ptr<detail::SubjectState<T>> weak = state;
    return AnyCancellable([weak, id] {
      if (auto s = weak.lock()) s->remove(id);
    });
  }

  void deliver(const T& value) {
    std::lock_guard delivery(state_->deliveryMutex);
    for (const auto& e : state_->snapshot()) {
      if (e.active->load() && e.observer->onValue) e.observer->onValue(value);
    }
  }

  void finish(std::exception_ptr error) {
    std::vector<typename detail::SubjectState<T>::Entry> entries;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->finished) return;
      state_->finished = true;
      state_->error = error;
      entries.swap(state_->entries);
    }
    std::lock_guard delivery(state_->deliveryMutex);
    for (const auto& e : entries) {
      if (!e.active->exchange(false)) continue;
      if (error) {
        if (e.observer->onError) e.observer->onError(error);
      } else if (e.observer->onCompleted) {
        e.observer->onCompleted();
      }
    }
  }

  std::shared_ptr<detail::SubjectState<T>> state_;
};

/// A subject with a current value: a new subscriber first gets the current value, and `send`
/// replaces it. (A relay: it holds its value after completion, but sends nothing more.)
template <class T>
class BehaviorSubject : public Subject<T> {
 public:
  explicit BehaviorSubject(T initial) { this->state_->current = std::move(initial); }

  T value() const {
    std::lock_guard lock(this->state_->mutex);
    return *this->state_->current;
  }

  void send(const T& value) {
    {
      std::lock_guard lock(this->state_->mutex);
      if (this->state_->finished) return;
      this->state_->current = value;
    }
    this->deliver(value);
  }

  AnyCancellable subscribe(Observer<T> observer) { return this->subscribeWith(std::move(observer), true); }
  AnyCancellable subscribe(std::function<void(const T&)> onValue, std::function<void(std::exception_ptr)> onError = {},
                           std::function<void()> onCompleted = {}) {
    return subscribe(Observer<T>{std::move(onValue), std::move(onError), std::move(onCompleted)});
  }

  Observable<T> asObservable() {
    auto state = this->state_;
    return Observable<T>([state](Observer<T> o) { return Subject<T>::subscribeTo(state, std::move(o), true); });
  }
};

/// The same subject under the name reactive code usually gives it.
template <class T>
using CurrentValueSubject = BehaviorSubject<T>;
template <class T>
using PassthroughSubject = Subject<T>;

}  // namespace tremoline::platform
