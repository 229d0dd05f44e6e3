#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

/// A map from uuid texts to shared objects in the order of the texts, as `std::map<std::string, Value>`
/// gives it, without a second copy of each uuid on the heap: a catalog's photos are hundreds of
/// thousands of entries. An entry reads as a pair of its text and its value.
template <class Value>
class UuidKeyedMap {
  using Map = std::map<UuidKey, Value, UuidKeyLess>;

 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, const Value&>;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = UuidKeyedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    explicit const_iterator(typename Map::const_iterator at) : at_(at) {}
    value_type operator*() const { return {at_->first.text(), at_->second}; }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++at_;
      return before;
    }
    const_iterator& operator--() {
      --at_;
      return *this;
    }
    const_iterator operator--(int) {
      auto before = *this;
      --at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }
    /// The value alone, without the text being spelt.
    const Value& value() const { return at_->second; }
    /// The key's text, spelt.
    std::string key() const { return at_->first.text(); }

   private:
    friend class UuidKeyedMap;
    typename Map::const_iterator at_;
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
      explicit iterator(typename Map::const_iterator at) : at_(at) {}
      const Value& operator*() const { return at_->second; }
      const Value* operator->() const { return &at_->second; }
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
      typename Map::const_iterator at_;
    };
    explicit Values(const Map& map) : map_(&map) {}
    iterator begin() const { return iterator(map_->begin()); }
    iterator end() const { return iterator(map_->end()); }

   private:
    const Map* map_;
  };
  Values values() const { return Values(map_); }

  const_iterator begin() const { return const_iterator(map_.begin()); }
  const_iterator end() const { return const_iterator(map_.end()); }
  const_iterator find(std::string_view uuid) const { return const_iterator(findUuid(map_, uuid)); }
  size_type count(std::string_view uuid) const { return contains(uuid) ? 1 : 0; }
  bool contains(std::string_view uuid) const { return findUuid(map_, uuid) != map_.end(); }
  size_type size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

  /// Sets the value of `uuid`, as `map[uuid] = value` does.
  void assign(std::string_view uuid, Value value) {
    if (auto found = findUuid(map_, uuid); found != map_.end()) {
      found->second = std::move(value);
      return;
    }
    map_.emplace(UuidKey(uuid), std::move(value));
  }
  size_type erase(std::string_view uuid) {
    const auto found = findUuid(map_, uuid);
    if (found == map_.end()) return 0;
    map_.erase(found);
    return 1;
  }
  void clear() { map_.clear(); }

 private:
  Map map_;
};

}  // namespace tremoline::kit
