/*
 * Numbers distinct uuid texts from 0 in the order they are added, and turns a number back into its
 * text. texts_ holds the packed texts by number; slots_ is a hash table over it that stores number
 * + 1, with 0 for a free slot. Adding and finding both probe through slotOf, which needs at least
 * one free slot to end.
 */
#include "kit/model/uuid_text_pool.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

std::optional<UuidTextPool::Packed> UuidTextPool::packed(std::string_view text) {
  const auto parsed = hexBytes(text, HexLayout::uuid);
  if (!parsed) return std::nullopt;
  // A text of digits alone spells the same in either case.
  return Packed{parsed->bytes, parsed->letters == HexLetters::upper};
}

bool UuidTextPool::holds(std::string_view text) { return hexBytes(text, HexLayout::uuid).has_value(); }

// Probes linearly to the text's own slot or the first free one, where it would go. The mask needs
// a power of two: add starts at 64 slots and doubles.
std::size_t UuidTextPool::slotOf(const Packed& text) const {
  std::uint64_t halves[2];
  std::memcpy(halves, text.bytes.data(), sizeof halves);
  // Fresh uuids are random, but a catalog's may be made otherwise: mix both halves and the case.
  const std::size_t hash = std::hash<std::uint64_t>()(halves[0] * 0x9E3779B97F4A7C15ull ^ halves[1]) ^
                           static_cast<std::size_t>(text.upper);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = (hash ^ (hash >> 29)) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0 || texts_[held - 1] == text) return slot;
  }
}

// Only the slots are remade; texts_ keeps its order, so numbers already given out still hold.
void UuidTextPool::rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  for (std::uint32_t number = 0; number < texts_.size(); ++number) slots_[slotOf(texts_[number])] = number + 1;
}

std::uint32_t UuidTextPool::add(std::string_view text) {
  const auto key = packed(text);
  if (!key) throw std::invalid_argument("not a uuid text in one case: " + std::string(text));
  return add(*key);
}

std::uint32_t UuidTextPool::add(const Packed& text) {
  // At most half the slots taken keeps the probes short.
  if (slots_.empty() || (texts_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : slots_.size() * 2);
  // Sought after any rehash, as the slot depends on the table's size: with 32 texts in 64 slots,
  // (32 + 1) * 2 = 66 doubles it first.
  const std::size_t slot = slotOf(text);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
    throw std::length_error("a uuid text pool holds fewer than 2^32 texts");
  // Stored before the slot is set, so a push_back that throws leaves no slot naming an absent
  // text.
  texts_.push_back(text);
  const auto number = static_cast<std::uint32_t>(texts_.size() - 1);
  slots_[slot] = number + 1;
  return number;
}

std::optional<std::uint32_t> UuidTextPool::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const auto key = packed(text);
  if (!key) return std::nullopt;
  return find(*key);
}

std::optional<std::uint32_t> UuidTextPool::find(const Packed& text) const {
  // With no slots, the mask in slotOf would wrap to all ones and index an empty table.
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[slotOf(text)];
  if (held == 0) return std::nullopt;
  return held - 1;
}

std::string UuidTextPool::text(std::uint32_t number) const {
  // Throws std::out_of_range for a number not given out.
  const Packed& held = texts_.at(number);
  std::string spelt(hexTextSize(HexLayout::uuid), '\0');
  spellHexBytes(held.bytes, HexLayout::uuid, held.upper, spelt.data());
  return spelt;
}

}  // namespace tremoline::kit
