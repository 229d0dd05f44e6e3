#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// Uuid texts in the 8-4-4-4-12 form and one case, each known by a number: 17 bytes a text
/// instead of its 36 characters. A writer keeps one for every photo it writes, to the end of a run.
class UuidTextPool {
 public:
  /// A text's 16 bytes and its case, parsed once for several look-ups.
  struct Packed {
    std::array<std::uint8_t, 16> bytes{};
    bool upper = false;
    friend bool operator==(const Packed& a, const Packed& b) { return a.upper == b.upper && a.bytes == b.bytes; }
  };
  /// The packed form of `text`; none for a text this pool does not hold.
  static std::optional<Packed> packed(std::string_view text);
  /// Whether `text` is one this pool holds (a uuid in one case).
  static bool holds(std::string_view text);
  /// The number of `text`, which `holds`: equal texts get the same one, numbered from 0 in the
  /// order first added. Throws std::invalid_argument for a text it does not hold.
  std::uint32_t add(std::string_view text);
  std::uint32_t add(const Packed& text);
  /// The number `add` gave `text`; none when it was never added.
  std::optional<std::uint32_t> find(std::string_view text) const;
  std::optional<std::uint32_t> find(const Packed& text) const;
  /// The text of a number `add` gave, spelt in its own case.
  std::string text(std::uint32_t number) const;
  std::size_t size() const { return texts_.size(); }

 private:
  static_assert(sizeof(Packed) == 17, "17 bytes a text");
  std::size_t slotOf(const Packed& text) const;
  void rehash(std::size_t slotCount);

  // A deque, so that growing it copies nothing.
  std::deque<Packed> texts_;
  // Open addressing over the numbers (0 free, else number + 1).
  std::vector<std::uint32_t> slots_;
};

}  // namespace tremoline::kit
