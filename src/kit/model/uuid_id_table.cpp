#include "kit/model/uuid_id_table.h"

#include <cstring>

#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

bool UuidIdTable::holds(std::string_view uuid, std::int64_t id) {
  return id >= 0 && id <= kLargestId && probeOf(uuid).has_value();
}

std::optional<UuidIdTable::Probe> UuidIdTable::probeOf(std::string_view uuid) {
  const auto parsed = hexBytes(uuid, HexLayout::uuid);
  if (!parsed) return std::nullopt;
  // A text of digits alone spells the same in either case: it is the lower-case key.
  return Probe{parsed->bytes, parsed->letters == HexLetters::upper};
}

std::size_t UuidIdTable::home(const std::array<std::uint8_t, 16>& key, bool upper) const {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::memcpy(&a, key.data(), sizeof a);
  std::memcpy(&b, key.data() + sizeof a, sizeof b);
  // Uuids made by counting (fixtures, some writers) differ in a few bits only: mix them all.
  std::uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ULL) ^ (upper ? 0x5851F42D4C957F2DULL : 0);
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  // The array grows by half, so its size is no power of two.
  return static_cast<std::size_t>(h % slots_.size());
}

bool UuidIdTable::matches(const Slot& slot, const Probe& probe) {
  return slot.word != kFree && ((slot.word & kUpper) != 0) == probe.upper && slot.key == probe.key;
}

std::size_t UuidIdTable::after(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }

std::size_t UuidIdTable::locate(const Probe& probe) const {
  for (std::size_t at = home(probe.key, probe.upper);; at = after(at)) {
    if (slots_[at].word == kFree || matches(slots_[at], probe)) return at;
  }
}

std::optional<std::int64_t> UuidIdTable::find(std::string_view uuid) const {
  if (size_ == 0) return std::nullopt;
  const auto probe = probeOf(uuid);
  if (!probe) return std::nullopt;
  const Slot& slot = slots_[locate(*probe)];
  if (slot.word == kFree) return std::nullopt;
  return static_cast<std::int64_t>(slot.word & ~kUpper);
}

bool UuidIdTable::set(std::string_view uuid, std::int64_t id) {
  if (id < 0 || id > kLargestId) return false;
  const auto probe = probeOf(uuid);
  if (!probe) return false;
  // At most four slots in five taken, so that a probe stays short.
  if ((size_ + 1) * 5 > slots_.size() * 4) grow();
  Slot& slot = slots_[locate(*probe)];
  if (slot.word == kFree) {
    slot.key = probe->key;
    ++size_;
  }
  slot.word = static_cast<std::uint32_t>(id) | (probe->upper ? kUpper : 0);
  return true;
}

bool UuidIdTable::erase(std::string_view uuid) {
  if (size_ == 0) return false;
  const auto probe = probeOf(uuid);
  if (!probe) return false;
  std::size_t hole = locate(*probe);
  if (slots_[hole].word == kFree) return false;
  // The followers of the run move back into the hole where their home allows, so that no probe
  // stops early at it.
  for (std::size_t next = after(hole); slots_[next].word != kFree; next = after(next)) {
    const std::size_t wanted = home(slots_[next].key, (slots_[next].word & kUpper) != 0);
    const bool staysAfterHole = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
    if (staysAfterHole) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole].word = kFree;
  --size_;
  return true;
}

void UuidIdTable::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  // Half as many again, not twice: a table just past a doubling held two free slots for each taken.
  slots_.assign(old.empty() ? 16 : old.size() + old.size() / 2, Slot{{}, kFree});
  for (const Slot& slot : old) {
    if (slot.word == kFree) continue;
    std::size_t at = home(slot.key, (slot.word & kUpper) != 0);
    while (slots_[at].word != kFree) at = after(at);
    slots_[at] = slot;
  }
}

}  // namespace tremoline::kit
