/*
 * Writes doubles as text and reads them back with the locale-independent std::to_chars and
 * std::from_chars. The scan functions work as a small cursor parser: each takes the caller's view
 * by reference and moves its start past what it consumed, so calls can follow one another on the
 * same view.
 */
#include "core/util/imaging_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tremoline::core {

std::string formatFixed(double value, int decimals) {
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return std::string(buffer, result.ptr);
}

// Gives "3.0" for 3, while 0.25 and "1e+22" already hold a point or an exponent and stay as they
// are.
std::string formatShortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return "nan";
  std::string text(buffer, result.ptr);
  // Whole numbers keep a ".0" so that the text reads as a floating-point value.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

void skipWhitespace(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r' || text.front() == '\f' || text.front() == '\v')) {
    text.remove_prefix(1);
  }
}

// On a mismatch the literal is not consumed, but the white space before it is already gone from
// the view.
bool scanLiteral(std::string_view& text, std::string_view literal) {
  skipWhitespace(text);
  if (text.substr(0, literal.size()) != literal) return false;
  text.remove_prefix(literal.size());
  return true;
}

std::optional<double> scanDouble(std::string_view& text) {
  skipWhitespace(text);
  std::string_view rest = text;
  // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over on a
  // copy.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  // Measured from the start of text, not rest, so a skipped plus counts too: "+1.5 m" drops four
  // characters and leaves " m".
  text.remove_prefix(static_cast<size_t>(result.ptr - text.data()));
  return value;
}

}  // namespace tremoline::core
