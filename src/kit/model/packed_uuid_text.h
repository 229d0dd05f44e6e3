#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/compound_uuid_text.h"
#include "kit/model/uuid_key.h"

namespace tremoline::kit {

/// An optional uuid text in 17 bytes without alignment of its own: the 16 bytes it stands for where
/// it is the usual 8-4-4-4-12 form in one case, the compound form of a text a catalog's uuid names
/// with two numbers (compound_uuid_text.h), else the text on the heap. A reading holds one or
/// two for every master of a catalog, beside flags and small numbers that leave no room for padding.
class PackedUuidText {
 public:
  PackedUuidText() = default;
  explicit PackedUuidText(std::string_view text) { assign(text); }
  PackedUuidText(const PackedUuidText& other);
  PackedUuidText(PackedUuidText&& other) noexcept;
  PackedUuidText& operator=(const PackedUuidText& other);
  PackedUuidText& operator=(PackedUuidText&& other) noexcept;
  PackedUuidText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  ~PackedUuidText() { reset(); }

  bool has_value() const { return form_ != Form::none; }
  explicit operator bool() const { return has_value(); }
  /// The text as it was given; empty for none.
  std::string text() const;
  std::optional<std::string> value() const { return has_value() ? std::optional<std::string>(text()) : std::nullopt; }
  /// The same text as a map key; none for none.
  std::optional<UuidKey> key() const;
  void reset();

  friend bool operator==(const PackedUuidText& a, std::string_view b);
  friend bool operator==(const PackedUuidText& a, const PackedUuidText& b);
  /// Orders as the texts do (none as the empty text), without making either text.
  friend int compare(const PackedUuidText& a, const PackedUuidText& b);
  friend class PackedUuidGuide;

 private:
  enum class Form : std::uint8_t { none, text, lower, upper, compound };
  void assign(std::string_view text);
  std::string* heapText() const;
  // The text, spelt into `buffer` where it is held in the 16 bytes.
  std::string_view view(char (&buffer)[compound_uuid_text::kLongest]) const;
  compound_uuid_text::Bytes bytes() const;
  // The 16 bytes, or the address of the heap text.
  std::uint8_t data_[16] = {};
  Form form_ = Form::none;
};
static_assert(sizeof(PackedUuidText) == 17 && alignof(PackedUuidText) == 1, "packed beside a master's flags");

/// Where a uuid may lie in a sorted array of a catalog's uuids, by its first 12 bits: a search then
/// starts among some dozens of neighbours instead of halving hundreds of thousands of entries, most
/// of whose steps miss the processor's caches. Only for an array whose texts are all held in their
/// 16 bytes in one case (as they then order as their bytes do); any other array is searched whole.
class PackedUuidGuide {
 public:
  /// Builds the guide of `sorted`, ordered by `compare`; a later change of the array needs a new one.
  void build(const std::vector<PackedUuidText>& sorted);
  /// The places [first, second) of the array built from where `key` would lie.
  std::pair<std::size_t, std::size_t> range(const PackedUuidText& key, std::size_t size) const;

 private:
  static constexpr unsigned kBits = 12;
  static unsigned bucket(const PackedUuidText& uuid) { return (uuid.data_[0] << 4U) | (uuid.data_[1] >> 4U); }
  std::vector<std::uint32_t> first_;
  PackedUuidText::Form form_ = PackedUuidText::Form::none;
};

}  // namespace tremoline::kit
