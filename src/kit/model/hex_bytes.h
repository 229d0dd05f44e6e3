#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tremoline::kit {

/// How 16 bytes stand as text: 32 hexadecimal digits (a digest), or the 8-4-4-4-12 form of a uuid.
enum class HexLayout : std::uint8_t { digits, uuid };

/// Which letters a hexadecimal text uses; a text of digits alone has none and spells alike in either case.
enum class HexLetters : std::uint8_t { none, lower, upper };

struct HexBytes {
  std::array<std::uint8_t, 16> bytes{};
  HexLetters letters = HexLetters::none;
};

/// The 16 bytes `text` spells in `layout`; none for any other text, and none for one that mixes
/// upper and lower case letters, which its bytes could not spell back. Callers that take one case
/// only test `letters`.
std::optional<HexBytes> hexBytes(std::string_view text, HexLayout layout);

/// Writes the 32 or 36 characters of `bytes` in `layout` to `out`.
void spellHexBytes(const std::array<std::uint8_t, 16>& bytes, HexLayout layout, bool upper, char* out);

/// How many characters `layout` spells.
constexpr std::size_t hexTextSize(HexLayout layout) { return layout == HexLayout::uuid ? 36 : 32; }

}  // namespace tremoline::kit
