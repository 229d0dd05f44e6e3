/*
 * Masks control characters by walking the bytes: the first function measures a control, the second
 * writes one mark and skips that length.
 */
#include "platform/logging/terminal_text.h"

namespace tremoline::platform {

std::size_t terminalControlAt(std::string_view text, std::size_t at) {
  const auto u = static_cast<unsigned char>(text[at]);
  if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7F) return 1;
  // U+0085 is C2 85, so both bytes become one "?"; C2 A9 (©) stays.
  if (u == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

std::string shownOnTerminal(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const auto control = terminalControlAt(text, i)) {
      shown += '?';
      i += control;
    } else {
      shown += text[i++];
    }
  }
  return shown;
}

}  // namespace tremoline::platform
