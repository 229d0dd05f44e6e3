#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

namespace {

constexpr bool isDashAt(HexLayout layout, std::size_t i) {
  return layout == HexLayout::uuid && (i == 8 || i == 13 || i == 18 || i == 23);
}

// Every character's digit value, with a bit for a lower and one for an upper case letter; a
// character that is no digit has the high bit. Uuids are parsed for every look-up by text, so the
// parse takes one table read a character and tests the whole text once.
constexpr std::uint8_t kNotADigit = 0x80;
constexpr std::uint8_t kLowerLetter = 0x10;
constexpr std::uint8_t kUpperLetter = 0x20;

constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (auto& value : values) value = kNotADigit;
  for (int c = '0'; c <= '9'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((c - 'a' + 10) | kLowerLetter);
  for (int c = 'A'; c <= 'F'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((c - 'A' + 10) | kUpperLetter);
  return values;
}();

// Where the two digits of each byte start.
constexpr std::array<std::uint8_t, 16> kUuidDigitStarts = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

std::optional<HexBytes> hexBytes(std::string_view text, HexLayout layout) {
  if (text.size() != hexTextSize(layout)) return std::nullopt;
  const bool uuid = layout == HexLayout::uuid;
  if (uuid && (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')) return std::nullopt;
  HexBytes parsed;
  std::uint8_t seen = 0;
  for (std::size_t i = 0; i < parsed.bytes.size(); ++i) {
    const std::size_t at = uuid ? kUuidDigitStarts[i] : 2 * i;
    const std::uint8_t high = kDigitValues[static_cast<unsigned char>(text[at])];
    const std::uint8_t low = kDigitValues[static_cast<unsigned char>(text[at + 1])];
    seen |= high | low;
    parsed.bytes[i] = static_cast<std::uint8_t>((high & 0x0f) << 4 | (low & 0x0f));
  }
  if (seen & kNotADigit) return std::nullopt;
  const bool lower = seen & kLowerLetter, upper = seen & kUpperLetter;
  if (lower && upper) return std::nullopt;
  parsed.letters = upper ? HexLetters::upper : (lower ? HexLetters::lower : HexLetters::none);
  return parsed;
}

void spellHexBytes(const std::array<std::uint8_t, 16>& bytes, HexLayout layout, bool upper, char* out) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::size_t at = 0;
  for (const auto byte : bytes) {
    if (isDashAt(layout, at)) out[at++] = '-';
    out[at++] = digits[byte >> 4];
    if (isDashAt(layout, at)) out[at++] = '-';
    out[at++] = digits[byte & 0x0f];
  }
}

}  // namespace tremoline::kit
