#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

/// Values by uuid in the order of the uuid texts, as one sorted array: an entry costs its key and
/// its value, without a tree node's three links and colour, and a whole catalog's photos are
/// hundreds of thousands of entries.
///
/// Filled with `add` in any order, then `seal`ed once before it is looked in. An empty value (a
/// null pointer, an empty list) stands for an erased entry: erasing leaves it in place, so that a
/// writer letting photos go one at a time moves none of the others, and walks and finds skip it;
/// `letHolesGo` gives the places back once they are many.
template <class Value>
class UuidTable {
  using Entries = std::vector<std::pair<UuidKey, Value>>;

 public:
  using value_type = typename Entries::value_type;
  using size_type = std::size_t;

  template <class Base, class Ref>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = UuidTable::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = Ref&;
    using pointer = Ref*;

    Iterator() = default;
    Iterator(Base at, Base end) : at_(at), end_(end) { skipErased(); }
    // A mutable iterator passes for a constant one.
    template <class OtherBase, class OtherRef>
    Iterator(const Iterator<OtherBase, OtherRef>& other) : at_(other.at_), end_(other.end_) {}  // NOLINT
    reference operator*() const { return *at_; }
    pointer operator->() const { return &*at_; }
    Iterator& operator++() {
      ++at_;
      skipErased();
      return *this;
    }
    Iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.at_ != b.at_; }

   private:
    template <class, class>
    friend class Iterator;
    friend class UuidTable;
    void skipErased() {
      while (at_ != end_ && !isLive(at_->second)) ++at_;
    }
    Base at_{};
    Base end_{};
  };
  using iterator = Iterator<typename Entries::iterator, value_type>;
  using const_iterator = Iterator<typename Entries::const_iterator, const value_type>;

  /// Adds an entry; a later one of an equal key replaces the earlier at `seal`.
  void add(std::string_view key, Value value) { entries_.emplace_back(UuidKey(key), std::move(value)); }
  /// Room for this many entries added in all: a table grown by doubling holds up to twice its
  /// entries until `seal`, and `seal` copies them into an array of their size.
  void reserve(size_type count) { entries_.reserve(count); }
  /// Sorts the entries added, keeping of equal keys the last added and leaving out empty values.
  void seal() {
    const auto less = [](const value_type& a, const value_type& b) { return compare(a.first, b.first) < 0; };
    // Entries added in order need no sort, nor its buffer of half their size.
    if (!std::is_sorted(entries_.begin(), entries_.end(), less))
      std::stable_sort(entries_.begin(), entries_.end(), less);
    // Of a run of equal keys the last is moved onto the first place the run leaves.
    auto out = entries_.begin();
    for (auto at = entries_.begin(); at != entries_.end();) {
      auto last = at;
      while (std::next(last) != entries_.end() && std::next(last)->first == at->first) ++last;
      if (isLive(last->second)) {
        if (out != last) *out = std::move(*last);
        ++out;
      }
      at = std::next(last);
    }
    entries_.erase(out, entries_.end());
    entries_.shrink_to_fit();
    live_ = entries_.size();
  }

  iterator begin() { return {entries_.begin(), entries_.end()}; }
  iterator end() { return {entries_.end(), entries_.end()}; }
  const_iterator begin() const { return {entries_.begin(), entries_.end()}; }
  const_iterator end() const { return {entries_.end(), entries_.end()}; }

  iterator find(std::string_view key) { return {located(entries_, key), entries_.end()}; }
  const_iterator find(std::string_view key) const { return {located(entries_, key), entries_.end()}; }
  size_type count(std::string_view key) const { return find(key) == end() ? 0 : 1; }
  /// The same for a key made already: a uuid looked up in several tables is read from its text once.
  iterator find(const UuidKey& key) { return {search(entries_, key), entries_.end()}; }
  const_iterator find(const UuidKey& key) const { return {search(entries_, key), entries_.end()}; }
  size_type count(const UuidKey& key) const { return find(key) == end() ? 0 : 1; }
  const Value& at(std::string_view key) const {
    const auto found = find(key);
    if (found == end()) throw std::out_of_range("no entry of that key");
    return found->second;
  }
  /// The entries not erased.
  size_type size() const { return live_; }
  bool empty() const { return live_ == 0; }

  void erase(iterator at) {
    at.at_->second = Value();
    --live_;
  }
  size_type erase(std::string_view key) {
    const auto found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }
  /// Once erasing left at least as many empty places as live entries (and some thousands), the
  /// live entries move into an array of their own size: a writer that let most of a catalog go no
  /// longer holds a place for each photo gone. Moves every entry, so iterators are invalid after.
  /// Answers whether it moved them.
  bool letHolesGo() {
    const size_type holes = entries_.size() - live_;
    if (holes < kHolesAtLeast || holes < live_) return false;
    Entries kept;
    kept.reserve(live_);
    for (auto& entry : entries_)
      if (isLive(entry.second)) kept.push_back(std::move(entry));
    entries_ = std::move(kept);
    return true;
  }
  /// The places erasing left, until `letHolesGo` lets them go.
  size_type holes() const { return entries_.size() - live_; }

  static constexpr size_type kHolesAtLeast = 4096;

 private:
  static bool isLive(const Value& value) {
    if constexpr (requires { value.empty(); }) {
      return !value.empty();
    } else {
      return static_cast<bool>(value);
    }
  }
  // The entry of the key, the end where there is none or it is erased. A uuid text is made a key
  // once, so that the entries it passes compare by their bytes.
  template <class Table, class Key>
  static auto search(Table& entries, const Key& wanted) {
    const auto at = std::lower_bound(entries.begin(), entries.end(), wanted,
                                     [](const value_type& entry, const Key& k) { return compare(entry.first, k) < 0; });
    return at != entries.end() && compare(at->first, wanted) == 0 && isLive(at->second) ? at : entries.end();
  }
  template <class Table>
  static auto located(Table& entries, std::string_view key) {
    if (const auto compact = UuidKey::compact(key)) return search(entries, *compact);
    return search(entries, key);
  }

  Entries entries_;
  size_type live_ = 0;
};

}  // namespace tremoline::kit
