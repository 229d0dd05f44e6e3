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

#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

/// A uuid text kept in the 16 bytes it stands for where it is the usual 8-4-4-4-12 hexadecimal
/// form in one case (every uuid of a large catalog), else as the text itself. Orders as its text.
class UuidKey {
 public:
  explicit UuidKey(std::string_view text);
  /// The key of a text held as its 16 bytes, made without allocating; none for any other text.
  static std::optional<UuidKey> compact(std::string_view text);
  UuidKey(const UuidKey& other);
  UuidKey(UuidKey&& other) noexcept;
  UuidKey& operator=(UuidKey other) noexcept;
  ~UuidKey();

  std::string text() const;
  /// Whether the text is held as its 16 bytes.
  bool isCompact() const { return form_ != Form::text; }

  friend int compare(const UuidKey& a, const UuidKey& b);
  friend int compare(const UuidKey& a, std::string_view b);
  /// Equal as their texts are: a compact key never spells a text kept as text.
  friend bool operator==(const UuidKey& a, const UuidKey& b) noexcept;
  /// Equal for equal keys.
  std::size_t hash() const noexcept;

 private:
  enum class Form : std::uint8_t { text, lower, upper };
  UuidKey() : bytes_{}, form_(Form::lower) {}
  void setBytes(const HexBytes& parsed);
  // Writes the 36 characters of a compact key.
  void spell(char* out) const;
  union {
    std::array<std::uint8_t, 16> bytes_;
    std::string* text_;
  };
  Form form_ = Form::text;
};

/// Orders keys and texts alike, so a text finds its key without a key being made.
struct UuidKeyLess {
  using is_transparent = void;
  bool operator()(const UuidKey& a, const UuidKey& b) const { return compare(a, b) < 0; }
  bool operator()(const UuidKey& a, std::string_view b) const { return compare(a, b) < 0; }
  bool operator()(std::string_view a, const UuidKey& b) const { return compare(b, a) > 0; }
};

/// Hashes keys for an unordered container: an entry then costs the key's 24 bytes, not a string and
/// its heap text.
struct UuidKeyHash {
  std::size_t operator()(const UuidKey& key) const noexcept { return key.hash(); }
};

/// `map.find(uuid)` in a map keyed by `UuidKey`: a uuid text is made a key once, so that the keys it
/// passes compare by their bytes instead of each being spelt.
template <class Map>
auto findUuid(Map& map, std::string_view uuid) {
  if (const auto key = UuidKey::compact(uuid)) return map.find(*key);
  return map.find(uuid);
}

/// A map from uuid texts to values in the order of the texts, as `std::map<std::string, Value>`
/// gives it, without a second copy of each uuid on the heap nor a tree node per entry: a catalog's
/// photos are hundreds of thousands of entries. An entry reads as a pair of its text and its value.
///
/// The entries are one sorted array, keys in their 16 bytes; a key added below the last goes into a
/// small tree first, merged into the array once it holds a sixteenth as many. Erasing leaves the
/// entry's key in place, its value let go, so that no other entry moves and iterators stay valid;
/// only adding a new key or `letHolesGo` may move them.
template <class Value>
class UuidKeyedMap {
  using Entry = std::pair<UuidKey, Value>;
  using Sorted = std::vector<Entry>;
  using Later = std::map<UuidKey, Value, UuidKeyLess>;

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
    const Value& value() const { return inSorted() ? (*sorted_)[at_].second : later_->second; }
    /// The key's text, spelt.
    std::string key() const { return (inSorted() ? (*sorted_)[at_].first : later_->first).text(); }

   private:
    friend class UuidKeyedMap;
    const_iterator(const UuidKeyedMap& map, std::size_t at, typename Later::const_iterator later)
        : sorted_(&map.sorted_), erased_(&map.erased_), at_(at), later_(later), laterEnd_(map.later_.end()) {
      skipErased();
    }
    // Whether the entry is the array's: the smaller key of the two places goes first.
    bool inSorted() const {
      if (at_ == sorted_->size()) return false;
      return later_ == laterEnd_ || compare((*sorted_)[at_].first, later_->first) < 0;
    }
    void skipErased() {
      while (at_ < sorted_->size() && (*erased_)[at_]) ++at_;
    }
    const Sorted* sorted_ = nullptr;
    const std::vector<bool>* erased_ = nullptr;
    std::size_t at_ = 0;
    typename Later::const_iterator later_{};
    typename Later::const_iterator laterEnd_{};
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
  // Iterators point into the array: a copy or a move makes its own.
  UuidKeyedMap(const UuidKeyedMap&) = delete;
  UuidKeyedMap& operator=(const UuidKeyedMap&) = delete;

  const_iterator begin() const { return {*this, 0, later_.begin()}; }
  const_iterator end() const { return {*this, sorted_.size(), later_.end()}; }
  const_iterator find(std::string_view uuid) const {
    if (const auto key = UuidKey::compact(uuid)) return found(*key);
    return found(uuid);
  }
  size_type count(std::string_view uuid) const { return contains(uuid) ? 1 : 0; }
  bool contains(std::string_view uuid) const { return find(uuid) != end(); }
  size_type size() const { return live_ + later_.size(); }
  bool empty() const { return size() == 0; }

  /// Room for this many entries, for a map filled in the order of its keys.
  void reserve(size_type count) {
    sorted_.reserve(count);
    erased_.reserve(count);
  }

  /// Sets the value of `uuid`, as `map[uuid] = value` does.
  void assign(std::string_view uuid, Value value) {
    if (const auto key = UuidKey::compact(uuid)) {
      assignKey(*key, uuid, std::move(value));
    } else {
      assignKey(uuid, uuid, std::move(value));
    }
  }
  size_type erase(std::string_view uuid) {
    const auto at = find(uuid);
    if (at == end()) return 0;
    if (at.inSorted()) {
      sorted_[at.at_].second = Value();
      erased_[at.at_] = true;
      --live_;
    } else {
      later_.erase(at.later_);
    }
    return 1;
  }
  /// Once erasing left at least as many places as live entries (and some thousands), the array
  /// is made again of the live entries alone: a run that let most photos go no longer holds a
  /// place for each. Moves every entry, so iterators are invalid after. Answers whether it did.
  bool letHolesGo() {
    const size_type holes = sorted_.size() - live_;
    if (holes < kHolesAtLeast || holes < live_) return false;
    mergeLater(0);
    return true;
  }
  /// The places erasing left in the array, until `letHolesGo` or a merge lets them go.
  size_type holes() const { return sorted_.size() - live_; }

  static constexpr size_type kHolesAtLeast = 4096;

  void clear() {
    Sorted().swap(sorted_);
    std::vector<bool>().swap(erased_);
    later_.clear();
    live_ = 0;
  }

 private:
  static constexpr size_type kLaterAtLeast = 64;

  // The first entry of the array not below `key`.
  template <class Key>
  std::size_t located(const Key& key) const {
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const Entry& entry, const Key& k) { return compare(entry.first, k) < 0; });
    return static_cast<std::size_t>(at - sorted_.begin());
  }
  template <class Key>
  const_iterator found(const Key& key) const {
    const auto at = located(key);
    if (at < sorted_.size() && compare(sorted_[at].first, key) == 0) {
      if (erased_[at]) return end();
      return {*this, at, later_.empty() ? later_.end() : later_.lower_bound(key)};
    }
    if (later_.empty()) return end();
    const auto later = later_.find(key);
    if (later == later_.end()) return end();
    return {*this, at, later};
  }
  template <class Key>
  void assignKey(const Key& key, std::string_view uuid, Value value) {
    const auto at = located(key);
    if (at < sorted_.size() && compare(sorted_[at].first, key) == 0) {
      sorted_[at].second = std::move(value);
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
    if (at == sorted_.size()) {
      sorted_.emplace_back(UuidKey(uuid), std::move(value));
      erased_.push_back(false);
      ++live_;
      return;
    }
    later_.emplace(UuidKey(uuid), std::move(value));
    if (later_.size() > std::max<size_type>(kLaterAtLeast, sorted_.size() / 16))
      mergeLater((live_ + later_.size()) / 8);
  }
  // The tree's entries into the array, in order, with room for `room` more; erased entries are
  // left out then.
  void mergeLater(size_type room) {
    Sorted merged;
    merged.reserve(live_ + later_.size() + room);
    auto later = later_.begin();
    for (std::size_t at = 0; at < sorted_.size(); ++at) {
      if (erased_[at]) continue;
      for (; later != later_.end() && compare(later->first, sorted_[at].first) < 0; ++later)
        merged.emplace_back(later->first, std::move(later->second));
      merged.push_back(std::move(sorted_[at]));
    }
    for (; later != later_.end(); ++later) merged.emplace_back(later->first, std::move(later->second));
    sorted_ = std::move(merged);
    erased_.assign(sorted_.size(), false);
    live_ = sorted_.size();
    later_.clear();
  }

  Sorted sorted_;
  // Beside each entry of the array: erased.
  std::vector<bool> erased_;
  size_type live_ = 0;
  // Keys added below the array's last, until they are merged into it.
  Later later_;
};

/// A set of uuid texts in the order of the texts, as `std::set<std::string>` gives it, held as one
/// sorted array of keys: a collection of a large catalog names hundreds of thousands of versions,
/// and a tree node per member costs more than twice its key. A key added below the last goes into
/// a small tree first, merged into the array once it holds a sixteenth as many.
class UuidKeySet {
  using Later = std::set<UuidKey, UuidKeyLess>;

 public:
  UuidKeySet() = default;

  /// Adds `uuid` unless it is there.
  void insert(std::string_view uuid) {
    if (const auto key = UuidKey::compact(uuid)) {
      insertKey(*key, uuid);
    } else {
      insertKey(uuid, uuid);
    }
  }
  bool contains(std::string_view uuid) const {
    if (const auto key = UuidKey::compact(uuid)) return has(*key);
    return has(uuid);
  }
  std::size_t size() const { return sorted_.size() + later_.size(); }
  bool empty() const { return size() == 0; }

  /// Each key in the order of the texts.
  template <class Visit>
  void forEach(Visit&& visit) const {
    auto later = later_.begin();
    for (const auto& key : sorted_) {
      for (; later != later_.end() && compare(*later, key) < 0; ++later) visit(*later);
      visit(key);
    }
    for (; later != later_.end(); ++later) visit(*later);
  }

 private:
  static constexpr std::size_t kLaterAtLeast = 64;

  template <class Key>
  bool has(const Key& key) const {
    const auto at = located(key);
    if (at != sorted_.end() && compare(*at, key) == 0) return true;
    return !later_.empty() && later_.find(key) != later_.end();
  }
  template <class Key>
  std::vector<UuidKey>::const_iterator located(const Key& key) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), key,
                            [](const UuidKey& entry, const Key& k) { return compare(entry, k) < 0; });
  }
  template <class Key>
  void insertKey(const Key& key, std::string_view uuid) {
    const auto at = located(key);
    if (at != sorted_.end() && compare(*at, key) == 0) return;
    if (at == sorted_.end()) {
      if (!later_.empty() && later_.find(key) != later_.end()) return;
      sorted_.emplace_back(uuid);
      return;
    }
    if (!later_.emplace(uuid).second) return;
    if (later_.size() > std::max(kLaterAtLeast, sorted_.size() / 16)) mergeLater();
  }
  void mergeLater() {
    std::vector<UuidKey> merged;
    merged.reserve(size() + size() / 8);
    forEach([&merged](const UuidKey& key) { merged.push_back(key); });
    sorted_ = std::move(merged);
    later_.clear();
  }

  std::vector<UuidKey> sorted_;
  // Keys added below the array's last, until they are merged into it.
  Later later_;
};

}  // namespace tremoline::kit
