#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_key.h"

namespace tremoline::kit {

/// A map from uuid texts to values in the order of the texts, as `std::map<std::string, Value>`
/// gives it, without a second copy of each uuid on the heap nor a tree node per entry: a catalog's
/// photos are hundreds of thousands of entries. An entry reads as a pair of its text and its value.
///
/// The entries are one sorted array of keys in their 17 bytes beside one of the values (a pair of
/// them would pad each key to the value's alignment); a key added below the last goes into a small
/// tree first, merged into the arrays once it holds a sixteenth as many. Erasing leaves the
/// entry's key in place, its value let go, so that no other entry moves and iterators stay valid;
/// only adding a new key or `letHolesGo` may move them.
template <class Value>
class UuidKeyedMap {
  struct KeyLess {
    bool operator()(const PackedUuidText& a, const PackedUuidText& b) const { return compare(a, b) < 0; }
  };
  using Later = std::map<PackedUuidText, Value, KeyLess>;

 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, const Value&>;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = UuidKeyedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    value_type operator*() const { return {key(), value()}; }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      if (inSorted()) {
        ++at_;
        skipErased();
      } else {
        ++later_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_ && later_ == other.later_; }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }
    /// The value alone, without the text being spelt.
    const Value& value() const { return inSorted() ? map_->values_[at_] : later_->second; }
    /// The key's text, spelt.
    std::string key() const { return (inSorted() ? map_->keys_[at_] : later_->first).text(); }
    /// The key as it is held, for a copy that need not spell it.
    const PackedUuidText& packedKey() const { return inSorted() ? map_->keys_[at_] : later_->first; }

   private:
    friend class UuidKeyedMap;
    const_iterator(const UuidKeyedMap& map, std::size_t at, typename Later::const_iterator later)
        : map_(&map), at_(at), later_(later) {
      skipErased();
    }
    // Whether the entry is the arrays': the smaller key of the two places goes first.
    bool inSorted() const {
      if (at_ == map_->keys_.size()) return false;
      return later_ == map_->later_.end() || compare(map_->keys_[at_], later_->first) < 0;
    }
    void skipErased() {
      while (at_ < map_->keys_.size() && map_->erased_[at_]) ++at_;
    }
    const UuidKeyedMap* map_ = nullptr;
    std::size_t at_ = 0;
    typename Later::const_iterator later_{};
  };
  using iterator = const_iterator;

  /// The values in the order of their keys, for loops that need no key: none is spelt.
  class Values {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Value;
      using difference_type = std::ptrdiff_t;
      using reference = const Value&;
      using pointer = const Value*;

      iterator() = default;
      explicit iterator(const_iterator at) : at_(at) {}
      const Value& operator*() const { return at_.value(); }
      const Value* operator->() const { return &at_.value(); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      iterator operator++(int) {
        auto before = *this;
        ++at_;
        return before;
      }
      bool operator==(const iterator& other) const { return at_ == other.at_; }
      bool operator!=(const iterator& other) const { return at_ != other.at_; }

     private:
      const_iterator at_;
    };
    explicit Values(const UuidKeyedMap& map) : map_(&map) {}
    iterator begin() const { return iterator(map_->begin()); }
    iterator end() const { return iterator(map_->end()); }

   private:
    const UuidKeyedMap* map_;
  };
  Values values() const { return Values(*this); }

  UuidKeyedMap() = default;
  // Iterators point into the arrays: a copy or a move makes its own.
  UuidKeyedMap(const UuidKeyedMap&) = delete;
  UuidKeyedMap& operator=(const UuidKeyedMap&) = delete;

  const_iterator begin() const { return {*this, 0, later_.begin()}; }
  const_iterator end() const { return {*this, keys_.size(), later_.end()}; }
  const_iterator find(std::string_view uuid) const { return found(PackedUuidText(uuid)); }
  const_iterator find(const PackedUuidText& uuid) const { return found(uuid); }
  size_type count(std::string_view uuid) const { return contains(uuid) ? 1 : 0; }
  bool contains(std::string_view uuid) const { return find(uuid) != end(); }
  size_type size() const { return live_ + later_.size(); }
  bool empty() const { return size() == 0; }

  /// Room for this many entries, for a map filled in the order of its keys.
  void reserve(size_type count) {
    keys_.reserve(count);
    values_.reserve(count);
    erased_.reserve(count);
  }

  /// Sets the value of `uuid`, as `map[uuid] = value` does.
  void assign(std::string_view uuid, Value value) {
    PackedUuidText key(uuid);
    const auto at = located(key);
    if (at < keys_.size() && compare(keys_[at], key) == 0) {
      values_[at] = std::move(value);
      if (erased_[at]) {
        erased_[at] = false;
        ++live_;
      }
      return;
    }
    if (const auto later = later_.find(key); later != later_.end()) {
      later->second = std::move(value);
      return;
    }
    if (at == keys_.size()) {
      keys_.push_back(std::move(key));
      values_.push_back(std::move(value));
      erased_.push_back(false);
      ++live_;
      return;
    }
    later_.emplace(std::move(key), std::move(value));
    if (later_.size() > std::max<size_type>(kLaterAtLeast, keys_.size() / 16)) mergeLater((live_ + later_.size()) / 8);
  }
  size_type erase(std::string_view uuid) {
    const auto at = find(uuid);
    if (at == end()) return 0;
    if (at.inSorted()) {
      values_[at.at_] = Value();
      erased_[at.at_] = true;
      --live_;
    } else {
      later_.erase(at.later_);
    }
    return 1;
  }
  /// Once erasing left at least as many places as live entries (and some thousands), the arrays
  /// are made again of the live entries alone: a run that let most photos go no longer holds a
  /// place for each. Moves every entry, so iterators are invalid after. Answers whether it did.
  bool letHolesGo() {
    const size_type holes = keys_.size() - live_;
    if (holes < kHolesAtLeast || holes < live_) return false;
    mergeLater(0);
    return true;
  }
  /// The places erasing left in the arrays, until `letHolesGo` or a merge lets them go.
  size_type holes() const { return keys_.size() - live_; }

  static constexpr size_type kHolesAtLeast = 4096;

  void clear() {
    std::vector<PackedUuidText>().swap(keys_);
    std::vector<Value>().swap(values_);
    std::vector<bool>().swap(erased_);
    later_.clear();
    live_ = 0;
  }

 private:
  static constexpr size_type kLaterAtLeast = 64;

  // The first entry of the arrays not below `key`.
  std::size_t located(const PackedUuidText& key) const {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, KeyLess());
    return static_cast<std::size_t>(at - keys_.begin());
  }
  const_iterator found(const PackedUuidText& key) const {
    const auto at = located(key);
    if (at < keys_.size() && compare(keys_[at], key) == 0) {
      if (erased_[at]) return end();
      return {*this, at, later_.empty() ? later_.end() : later_.lower_bound(key)};
    }
    if (later_.empty()) return end();
    const auto later = later_.find(key);
    if (later == later_.end()) return end();
    return {*this, at, later};
  }
  // The tree's entries into the arrays, in order, with room for `room` more; erased entries are
  // left out then.
  void mergeLater(size_type room) {
    std::vector<PackedUuidText> keys;
    std::vector<Value> values;
    keys.reserve(live_ + later_.size() + room);
    values.reserve(live_ + later_.size() + room);
    auto later = later_.begin();
    for (std::size_t at = 0; at < keys_.size(); ++at) {
      if (erased_[at]) continue;
      for (; later != later_.end() && compare(later->first, keys_[at]) < 0; ++later) {
        keys.push_back(later->first);
        values.push_back(std::move(later->second));
      }
      keys.push_back(std::move(keys_[at]));
      values.push_back(std::move(values_[at]));
    }
    for (; later != later_.end(); ++later) {
      keys.push_back(later->first);
      values.push_back(std::move(later->second));
    }
    keys_ = std::move(keys);
    values_ = std::move(values);
    erased_.assign(keys_.size(), false);
    live_ = keys_.size();
    later_.clear();
  }

  std::vector<PackedUuidText> keys_;
  std::vector<Value> values_;
  // Beside each entry of the arrays: erased.
  std::vector<bool> erased_;
  size_type live_ = 0;
  // Keys added below the arrays' last, until they are merged into them.
  Later later_;
};

/// A set of uuid texts in the order of the texts, as `std::set<std::string>` gives it, held as one
/// sorted array of keys in their 17 bytes: a collection of a large catalog names hundreds of
/// thousands of versions, and a tree node per member costs more than three times its key. A key
/// added below the last goes into a small tree first, merged into the array once it holds a
/// sixteenth as many.
class UuidKeySet {
  struct KeyLess {
    bool operator()(const PackedUuidText& a, const PackedUuidText& b) const { return compare(a, b) < 0; }
  };
  using Later = std::set<PackedUuidText, KeyLess>;

 public:
  UuidKeySet() = default;

  /// Adds `uuid` unless it is there.
  void insert(std::string_view uuid) { insertKey(PackedUuidText(uuid)); }
  bool contains(std::string_view uuid) const { return has(PackedUuidText(uuid)); }
  std::size_t size() const { return sorted_.size() + later_.size(); }
  bool empty() const { return size() == 0; }

  /// Each key (a `PackedUuidText`) in the order of the texts.
  template <class Visit>
  void forEach(Visit&& visit) const {
    auto later = later_.begin();
    for (const auto& key : sorted_) {
      for (; later != later_.end() && compare(*later, key) < 0; ++later) visit(*later);
      visit(key);
    }
    for (; later != later_.end(); ++later) visit(*later);
  }

  /// The keys one at a time in the order of the texts, so that sets can be walked side by side.
  /// Valid while the set is not changed.
  class Cursor {
   public:
    explicit Cursor(const UuidKeySet& set) : set_(&set), later_(set.later_.begin()) {}
    /// The key at the cursor; null past the last.
    const PackedUuidText* current() const {
      if (inSorted()) return &set_->sorted_[at_];
      return later_ != set_->later_.end() ? &*later_ : nullptr;
    }
    void next() {
      if (inSorted())
        ++at_;
      else if (later_ != set_->later_.end())
        ++later_;
    }

   private:
    // Whether the key at the cursor is the array's: the smaller of the two places goes first.
    bool inSorted() const {
      if (at_ == set_->sorted_.size()) return false;
      return later_ == set_->later_.end() || compare(set_->sorted_[at_], *later_) < 0;
    }
    const UuidKeySet* set_;
    std::size_t at_ = 0;
    Later::const_iterator later_;
  };

 private:
  static constexpr std::size_t kLaterAtLeast = 64;

  bool has(const PackedUuidText& key) const {
    const auto at = located(key);
    if (at != sorted_.end() && compare(*at, key) == 0) return true;
    return !later_.empty() && later_.find(key) != later_.end();
  }
  std::vector<PackedUuidText>::const_iterator located(const PackedUuidText& key) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), key,
                            [](const PackedUuidText& entry, const PackedUuidText& k) { return compare(entry, k) < 0; });
  }
  void insertKey(PackedUuidText key) {
    const auto at = located(key);
    if (at != sorted_.end() && compare(*at, key) == 0) return;
    if (at == sorted_.end()) {
      if (!later_.empty() && later_.find(key) != later_.end()) return;
      // Keys that come in order grow the array by a quarter, not twice its size.
      if (sorted_.size() == sorted_.capacity()) sorted_.reserve(sorted_.size() + sorted_.size() / 4 + 16);
      sorted_.push_back(std::move(key));
      return;
    }
    if (!later_.insert(std::move(key)).second) return;
    if (later_.size() > std::max(kLaterAtLeast, sorted_.size() / 16)) mergeLater();
  }
  void mergeLater() {
    std::vector<PackedUuidText> merged;
    merged.reserve(size() + size() / 8);
    forEach([&merged](const PackedUuidText& key) { merged.push_back(key); });
    sorted_ = std::move(merged);
    later_.clear();
  }

  std::vector<PackedUuidText> sorted_;
  // Keys added below the array's last, until they are merged into it.
  Later later_;
};

}  // namespace tremoline::kit
