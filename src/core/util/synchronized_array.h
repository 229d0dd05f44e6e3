#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tremoline::core {
namespace detail {

/// The locking discipline of the concurrent containers: reads share the lock, writes take it
/// alone. A call made from inside a closure that already runs under the same container's lock
/// (a predicate, a map function) never waits for itself: a nested read runs under the lock the
/// thread already holds, and a nested write is queued and applied as soon as the outermost call
/// of that thread has released the lock.
class SynchronizedAccess {
 public:
  SynchronizedAccess() = default;
  SynchronizedAccess(const SynchronizedAccess&) = delete;
  SynchronizedAccess& operator=(const SynchronizedAccess&) = delete;

  template <class F>
  auto read(F&& work) const -> std::invoke_result_t<F&> {
    if (heldByThisThread()) return work();
    Scope scope(*this, false);
    return work();
  }

  /// `work` changes the state and returns what to run once the lock is released (may be empty).
  void write(std::function<std::function<void()>()> work);

  /// An exclusive change whose result the caller waits for. Throws std::logic_error when the
  /// thread already runs under this lock, where waiting would never end.
  template <class F>
  auto writeNow(F&& work) -> std::invoke_result_t<F&> {
    if (heldByThisThread()) throw std::logic_error("synchronous write from inside a call on the same container");
    using Result = std::invoke_result_t<F&>;
    std::optional<Result> result;
    {
      Scope scope(*this, true);
      result.emplace(work());
    }
    drainDeferred();
    return std::move(*result);
  }

 private:
  class Scope {
   public:
    Scope(const SynchronizedAccess& owner, bool exclusive);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const SynchronizedAccess& owner_;
    bool exclusive_;
  };

  bool heldByThisThread() const;
  void drainDeferred() const;

  mutable std::shared_mutex mutex_;
  mutable std::mutex deferredMutex_;
  mutable std::vector<std::function<std::function<void()>()>> deferred_;
};

template <class T>
void describeElement(std::ostream& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out << '"' << std::string_view(value) << '"';
  } else {
    out << value;
  }
}

}  // namespace detail

/// A thread-safe ordered list. Workers append from many threads; once they are done the owner
/// turns it into a plain list with map(). Reads run concurrently with each other, a write runs
/// alone; a write made on a thread is seen by every later read of that thread.
///
/// Closures handed to reads run under the lock. They may call this array again: nested reads
/// are answered at once, nested writes are applied right after the outer call returns.
/// Completions of the removals run on the calling thread once the lock is released.
template <class T>
class SynchronizedArray {
 public:
  SynchronizedArray() = default;
  explicit SynchronizedArray(std::vector<T> elements) : array_(std::move(elements)) {}
  virtual ~SynchronizedArray() = default;
  SynchronizedArray(const SynchronizedArray&) = delete;
  SynchronizedArray& operator=(const SynchronizedArray&) = delete;

  /// A copy of all elements.
  virtual std::vector<T> allElements() const {
    return access_.read([&] { return array_; });
  }

  std::optional<T> first() const {
    return access_.read(
        [&]() -> std::optional<T> { return array_.empty() ? std::nullopt : std::optional<T>(array_.front()); });
  }
  std::optional<T> last() const {
    return access_.read(
        [&]() -> std::optional<T> { return array_.empty() ? std::nullopt : std::optional<T>(array_.back()); });
  }
  std::size_t count() const {
    return access_.read([&] { return array_.size(); });
  }
  bool isEmpty() const {
    return access_.read([&] { return array_.empty(); });
  }

  /// The elements' texts in square brackets, separated by ", " (texts quoted); locale-independent.
  std::string description() const {
    return access_.read([&] {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out << '[';
      for (std::size_t i = 0; i < array_.size(); ++i) {
        if (i > 0) out << ", ";
        detail::describeElement(out, array_[i]);
      }
      out << ']';
      return out.str();
    });
  }

  template <std::predicate<const T&> P>
  std::optional<T> first(P&& predicate) const {
    return access_.read([&]() -> std::optional<T> {
      for (const auto& e : array_)
        if (predicate(e)) return e;
      return std::nullopt;
    });
  }
  template <std::predicate<const T&> P>
  std::optional<T> last(P&& predicate) const {
    return access_.read([&]() -> std::optional<T> {
      for (auto it = array_.rbegin(); it != array_.rend(); ++it)
        if (predicate(*it)) return *it;
      return std::nullopt;
    });
  }
  /// A new, independent array holding the matching elements in order.
  template <std::predicate<const T&> P>
  std::unique_ptr<SynchronizedArray> filter(P&& predicate) const {
    auto matching = access_.read([&] {
      std::vector<T> out;
      for (const auto& e : array_)
        if (predicate(e)) out.push_back(e);
      return out;
    });
    return std::make_unique<SynchronizedArray>(std::move(matching));
  }
  template <std::predicate<const T&> P>
  std::optional<std::size_t> firstIndex(P&& predicate) const {
    return access_.read([&]() -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < array_.size(); ++i)
        if (predicate(array_[i])) return i;
      return std::nullopt;
    });
  }
  /// A new, independent array sorted by `before` (true when the first argument comes first).
  template <class Compare>
  std::unique_ptr<SynchronizedArray> sorted(Compare&& before) const {
    auto elements = allElements();
    std::stable_sort(elements.begin(), elements.end(), before);
    return std::make_unique<SynchronizedArray>(std::move(elements));
  }
  template <class F>
  auto map(F&& transform) const -> std::vector<std::invoke_result_t<F&, const T&>> {
    return access_.read([&] {
      std::vector<std::invoke_result_t<F&, const T&>> out;
      out.reserve(array_.size());
      for (const auto& e : array_) out.push_back(transform(e));
      return out;
    });
  }
  /// As map(), dropping the elements whose transform gives no value (an empty optional).
  template <class F>
  auto compactMap(F&& transform) const -> std::vector<typename std::invoke_result_t<F&, const T&>::value_type> {
    return access_.read([&] {
      std::vector<typename std::invoke_result_t<F&, const T&>::value_type> out;
      for (const auto& e : array_) {
        auto mapped = transform(e);
        if (mapped) out.push_back(std::move(*mapped));
      }
      return out;
    });
  }
  template <class R, class F>
  R reduce(R initial, F&& combine) const {
    return access_.read([&] {
      R result = std::move(initial);
      for (const auto& e : array_) result = combine(std::move(result), e);
      return result;
    });
  }
  /// Folds into an accumulator that `update(accumulator&, element)` changes in place.
  template <class R, class F>
  R reduceInto(R initial, F&& update) const {
    return access_.read([&] {
      R result = std::move(initial);
      for (const auto& e : array_) update(result, e);
      return result;
    });
  }
  template <class F>
  void forEach(F&& body) const {
    access_.read([&] {
      for (const auto& e : array_) body(e);
    });
  }
  template <std::predicate<const T&> P>
  bool contains(P&& predicate) const {
    return access_.read([&] { return std::any_of(array_.begin(), array_.end(), predicate); });
  }
  template <std::predicate<const T&> P>
  bool allSatisfy(P&& predicate) const {
    return access_.read([&] { return std::all_of(array_.begin(), array_.end(), predicate); });
  }
  bool contains(const T& value) const requires std::equality_comparable<T> {
    return access_.read([&] { return std::find(array_.begin(), array_.end(), value) != array_.end(); });
  }
  /// The element at the index, absent outside 0 ..< count.
  std::optional<T> operator[](std::ptrdiff_t index) const {
    return access_.read([&]() -> std::optional<T> {
      if (index < 0 || static_cast<std::size_t>(index) >= array_.size()) return std::nullopt;
      return array_[static_cast<std::size_t>(index)];
    });
  }

  void append(T element) {
    access_.write([this, e = std::move(element)]() mutable -> std::function<void()> {
      array_.push_back(std::move(e));
      return {};
    });
  }
  void appendContentsOf(std::vector<T> elements) {
    access_.write([this, es = std::move(elements)]() mutable -> std::function<void()> {
      array_.insert(array_.end(), std::make_move_iterator(es.begin()), std::make_move_iterator(es.end()));
      return {};
    });
  }
  /// Inserts before the index (0 ... count); an index outside that range changes nothing.
  void insert(T element, std::ptrdiff_t index) {
    access_.write([this, e = std::move(element), index]() mutable -> std::function<void()> {
      if (index >= 0 && static_cast<std::size_t>(index) <= array_.size())
        array_.insert(array_.begin() + index, std::move(e));
      return {};
    });
  }
  /// Removes the element at the index and hands it to the completion; an index outside
  /// 0 ..< count changes nothing and the completion is not called.
  void remove(std::ptrdiff_t index, std::function<void(T)> completion = {}) {
    access_.write([this, index, completion = std::move(completion)]() -> std::function<void()> {
      if (index < 0 || static_cast<std::size_t>(index) >= array_.size()) return {};
      auto removed = std::make_shared<T>(std::move(array_[static_cast<std::size_t>(index)]));
      array_.erase(array_.begin() + index);
      if (!completion) return {};
      return [completion, removed] { completion(std::move(*removed)); };
    });
  }
  /// Removes every matching element; the completion gets them in their former order.
  template <std::predicate<const T&> P>
  void remove(P predicate, std::function<void(std::vector<T>)> completion = {}) {
    access_.write(
        [this, predicate = std::move(predicate), completion = std::move(completion)]() -> std::function<void()> {
          auto removed = std::make_shared<std::vector<T>>();
          std::vector<T> kept;
          for (auto& e : array_) {
            if (predicate(std::as_const(e))) {
              removed->push_back(std::move(e));
            } else {
              kept.push_back(std::move(e));
            }
          }
          array_ = std::move(kept);
          if (!completion) return {};
          return [completion, removed] { completion(std::move(*removed)); };
        });
  }
  /// Empties the array (giving its storage back); the completion gets the former elements.
  void removeAll(std::function<void(std::vector<T>)> completion = {}) {
    access_.write([this, completion = std::move(completion)]() -> std::function<void()> {
      auto former = std::make_shared<std::vector<T>>(std::move(array_));
      array_ = std::vector<T>();
      if (!completion) return {};
      return [completion, former] { completion(std::move(*former)); };
    });
  }
  /// Replaces the element at the index; an absent value or an index outside 0 ..< count
  /// changes nothing.
  void set(std::ptrdiff_t index, std::optional<T> value) {
    if (!value) return;
    access_.write([this, index, v = std::move(*value)]() mutable -> std::function<void()> {
      if (index >= 0 && static_cast<std::size_t>(index) < array_.size())
        array_[static_cast<std::size_t>(index)] = std::move(v);
      return {};
    });
  }
  /// Removes and returns the last element, absent when empty. Not allowed from inside a
  /// closure running on this array (throws std::logic_error).
  std::optional<T> popLast() {
    return access_.writeNow([&]() -> std::optional<T> {
      if (array_.empty()) return std::nullopt;
      T value = std::move(array_.back());
      array_.pop_back();
      return value;
    });
  }

  SynchronizedArray& operator+=(T element) {
    append(std::move(element));
    return *this;
  }
  SynchronizedArray& operator+=(std::vector<T> elements) {
    appendContentsOf(std::move(elements));
    return *this;
  }

 private:
  mutable detail::SynchronizedAccess access_;
  std::vector<T> array_;
};

}  // namespace tremoline::core
