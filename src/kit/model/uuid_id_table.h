#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// Small ids (rows a writer made) by uuid, for uuids in the usual 8-4-4-4-12 form in one case: one
/// flat array of 20-byte slots probed linearly, where a hash map's node, bucket and key took 70
/// bytes and more, and a writer keeps one for every master and version of a catalog. A text in upper
/// and the same in lower case are different keys, as their texts are. Other texts and larger ids are
/// the caller's to keep elsewhere. Not thread-safe.
class UuidIdTable {
 public:
  /// The largest id held.
  static constexpr std::int64_t kLargestId = 0x7FFFFFFE;

  /// Whether the table can hold this uuid with this id.
  static bool holds(std::string_view uuid, std::int64_t id);
  /// The uuid's id; none where it has none or the text is one the table cannot hold.
  std::optional<std::int64_t> find(std::string_view uuid) const;
  /// Gives the uuid this id, replacing the one it had; false (and nothing changed) when the table
  /// cannot hold them.
  bool set(std::string_view uuid, std::int64_t id);
  /// False when the uuid had no id.
  bool erase(std::string_view uuid);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Slot {
    std::array<std::uint8_t, 16> key;
    // The id, its top bit set for an upper-case text; kFree marks a free slot.
    std::uint32_t word;
  };
  static_assert(sizeof(Slot) == 20, "a slot is its key and a 4-byte id");
  static constexpr std::uint32_t kFree = UINT32_MAX;
  static constexpr std::uint32_t kUpper = 0x80000000U;

  struct Probe {
    std::array<std::uint8_t, 16> key;
    bool upper;
  };
  static std::optional<Probe> probeOf(std::string_view uuid);
  std::size_t home(const std::array<std::uint8_t, 16>& key, bool upper) const;
  // The slot after `at`, the first after the last.
  std::size_t after(std::size_t at) const;
  // The slot of the key, or the free slot where it would go.
  std::size_t locate(const Probe& probe) const;
  static bool matches(const Slot& slot, const Probe& probe);
  void grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace tremoline::kit
