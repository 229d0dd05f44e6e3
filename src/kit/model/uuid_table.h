#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

/// Where a key may lie in a large sorted array of keys, by its first 12 bits: a search then starts
/// among some dozens of neighbours instead of halving hundreds of thousands of entries, most of
/// whose steps miss the processor's caches. Only for an array whose keys are all held as bytes of
/// one case or of digits alone (they then order as their bytes do); any other array, or key, is
/// searched whole.
class UuidKeyGuide {
 public:
  /// Builds the guide of the keys `keyOf` gives of `sorted`; a later change of the array needs a new one.
  template <class Entries, class KeyOf>
  void build(const Entries& sorted, KeyOf keyOf) {
    first_.clear();
    first_.shrink_to_fit();
    // A small array is searched in few steps, and a guide costs 16 KB.
    if (sorted.size() < kAtLeast || sorted.size() > UINT32_MAX) return;
    unsigned kind = UuidKey::kEitherCase;
    std::vector<std::uint32_t> first((std::size_t{1} << kBits) + 1, 0);
    for (const auto& entry : sorted) {
      const auto bits = keyOf(entry).leadingBits();
      if (!bits) return;
      const unsigned spelt = *bits & ~kMask;
      if (kind == UuidKey::kEitherCase) kind = spelt;
      if (spelt != kind && spelt != UuidKey::kEitherCase) return;
      ++first[(*bits & kMask) + 1];
    }
    for (std::size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
    first_ = std::move(first);
    case_ = kind;
  }
  /// The places [first, second) of the array built from where `key` would lie.
  std::pair<std::size_t, std::size_t> range(const UuidKey& key, std::size_t size) const {
    if (first_.empty()) return {0, size};
    const auto bits = key.leadingBits();
    if (!bits) return {0, size};
    const unsigned spelt = *bits & ~kMask;
    if (spelt != case_ && spelt != UuidKey::kEitherCase && case_ != UuidKey::kEitherCase) return {0, size};
    const auto b = *bits & kMask;
    return {first_[b], first_[b + 1]};
  }

  static constexpr std::size_t kAtLeast = 4096;

 private:
  static constexpr unsigned kBits = 12;
  static constexpr unsigned kMask = (1U << kBits) - 1;
  std::vector<std::uint32_t> first_;
  unsigned case_ = 0;
};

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
    guide();
  }

  iterator begin() { return {entries_.begin(), entries_.end()}; }
  iterator end() { return {entries_.end(), entries_.end()}; }
  const_iterator begin() const { return {entries_.begin(), entries_.end()}; }
  const_iterator end() const { return {entries_.end(), entries_.end()}; }

  iterator find(std::string_view key) { return {located(entries_, key, guide_), entries_.end()}; }
  const_iterator find(std::string_view key) const { return {located(entries_, key, guide_), entries_.end()}; }
  size_type count(std::string_view key) const { return find(key) == end() ? 0 : 1; }
  /// The same for a key made already: a uuid looked up in several tables is read from its text once.
  iterator find(const UuidKey& key) { return {search(entries_, key, &guide_), entries_.end()}; }
  const_iterator find(const UuidKey& key) const { return {search(entries_, key, &guide_), entries_.end()}; }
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
    guide();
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
  static auto search(Table& entries, const Key& wanted, const UuidKeyGuide* guide = nullptr) {
    auto first = entries.begin(), last = entries.end();
    if constexpr (std::is_same_v<Key, UuidKey>) {
      if (guide) {
        const auto [from, to] = guide->range(wanted, entries.size());
        first = entries.begin() + static_cast<std::ptrdiff_t>(from);
        last = entries.begin() + static_cast<std::ptrdiff_t>(to);
      }
    }
    const auto at = std::lower_bound(first, last, wanted,
                                     [](const value_type& entry, const Key& k) { return compare(entry.first, k) < 0; });
    return at != last && compare(at->first, wanted) == 0 && isLive(at->second) ? at : entries.end();
  }
  template <class Table>
  static auto located(Table& entries, std::string_view key, const UuidKeyGuide& guide) {
    if (const auto compact = UuidKey::compact(key)) return search(entries, *compact, &guide);
    return search(entries, key);
  }
  void guide() {
    guide_.build(entries_, [](const value_type& entry) -> const UuidKey& { return entry.first; });
  }

  Entries entries_;
  size_type live_ = 0;
  // Made whenever the entries take their order or move.
  UuidKeyGuide guide_;
};

}  // namespace tremoline::kit
