#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

namespace {

constexpr bool isDashAt(HexLayout layout, std::size_t i) {
  return layout == HexLayout::uuid && (i == 8 || i == 13 || i == 18 || i == 23);
}

}  // namespace

std::optional<HexBytes> hexBytes(std::string_view text, HexLayout layout) {
  if (text.size() != hexTextSize(layout)) return std::nullopt;
  HexBytes parsed;
  bool lower = false, upper = false;
  std::size_t at = 0;
  for (auto& byte : parsed.bytes) {
    int value = 0;
    for (int half = 0; half < 2; ++half) {
      if (isDashAt(layout, at) && text[at++] != '-') return std::nullopt;
      const char c = text[at++];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
        lower = true;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
        upper = true;
      } else {
        return std::nullopt;
      }
      value = value << 4 | digit;
    }
    byte = static_cast<std::uint8_t>(value);
  }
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
