/*
 * Turns doubles into text through std::to_chars, which ignores the locale. A failed conversion
 * becomes "?", and padding counts bytes, adding spaces on the left without ever cutting text that
 * is too long.
 */
#include "kit/adjustments/number_text.h"

#include <charconv>
#include <cmath>

namespace tremoline::kit::adjustments_detail {

namespace {

std::string padded(std::string text, int width) {
  // The sign test comes first because a negative width cast to size_t would become huge.
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string fixed(double value, int precision, int width) {
  char buffer[400];
  // The largest double has 309 integer digits, so 400 characters leave room for a sign, a point
  // and ordinary precisions.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return padded("?", width);
  return padded(std::string(buffer, result.ptr), width);
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  double magnitude = std::fabs(value);
  // Outside this range exponent notation is allowed, so 1e16 gives "1e+16" and not a long row of
  // zeros.
  bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
  auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                      : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Testing for 'e' as well keeps "1e+16" from becoming "1e+16.0".
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string fixedOrDash(const std::optional<double>& value, int precision, int width) {
  return value ? fixed(*value, precision, width) : "-";
}

}  // namespace tremoline::kit::adjustments_detail
