#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/model/compound_uuid_text.h"
#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

/// A uuid text kept in the 16 bytes it stands for where it is the usual 8-4-4-4-12 hexadecimal
/// form in one case (every uuid of a large catalog), in its compound form where a catalog's uuid
/// names it with two numbers (compound_uuid_text.h), else as the text itself. Orders as its text.
class UuidKey {
 public:
  explicit UuidKey(std::string_view text);
  /// The key of a text held in 16 bytes, made without allocating; none for any other text, and for a
  /// compound text whose catalog uuid no key named before.
  static std::optional<UuidKey> compact(std::string_view text);
  UuidKey(const UuidKey& other);
  UuidKey(UuidKey&& other) noexcept;
  UuidKey& operator=(UuidKey other) noexcept;
  ~UuidKey();

  std::string text() const;
  /// Whether the text is held in the 16 bytes, not on the heap.
  bool isCompact() const { return form_ != Form::text; }
  /// The first 12 bits of a key held in its 16 bytes, with its case above them (kUpperCase, or
  /// kEitherCase for digits alone): keys of one case order by them as their texts do. None for a
  /// compound or text key.
  std::optional<std::uint16_t> leadingBits() const {
    if (form_ != Form::lower && form_ != Form::upper) return std::nullopt;
    const unsigned bits = (unsigned{bytes_[0]} << 4U) | (unsigned{bytes_[1]} >> 4U);
    unsigned spelt = form_ == Form::upper ? kUpperCase : 0U;
    if (spelt == 0 && !hasLetters()) spelt = kEitherCase;
    return static_cast<std::uint16_t>(bits | spelt);
  }
  static constexpr unsigned kUpperCase = 0x1000, kEitherCase = 0x2000;

  friend int compare(const UuidKey& a, const UuidKey& b);
  friend int compare(const UuidKey& a, std::string_view b);
  /// Equal as their texts are: a compact key never spells a text kept as text.
  friend bool operator==(const UuidKey& a, const UuidKey& b) noexcept;
  /// Equal for equal keys.
  std::size_t hash() const noexcept;

 private:
  enum class Form : std::uint8_t { text, lower, upper, compound };
  UuidKey() : bytes_{}, form_(Form::lower) {}
  void setBytes(const HexBytes& parsed);
  bool hasLetters() const {
    for (const auto byte : bytes_)
      if ((byte >> 4U) > 9 || (byte & 0xFU) > 9) return true;
    return false;
  }
  // The text of a compact key, spelt into `buffer`.
  std::string_view spell(char (&buffer)[compound_uuid_text::kLongest]) const;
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

}  // namespace tremoline::kit
