/*
 * Writes numbers into stack buffers with std::to_chars and reads them with std::from_chars, beside
 * a few small text helpers. The parsers give a value only when the conversion consumes the text to
 * its end, and none otherwise. Only the rating parser trims first, so callers of the others pass
 * text without blanks. No state is shared, so calls may come in any order.
 */
#include "kit/metadata/metadata_text_detail.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tremoline::kit::metadata_detail {

std::string fixed(double value, int precision) {
  // The largest double has 309 digits before the point; with sign and point, 201 decimals still
  // fit.
  std::array<char, 512> buffer{};
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  if (ec != std::errc()) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return std::string(buffer.data(), end);
}

std::string plainNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

std::string shortest(double value) {
  std::string text = plainNumber(value);
  // "30" becomes "30.0"; the "e" spares "1e-05" and the "n" spares "nan" and "inf".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') ++begin;
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<int64_t> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus but refuses a plus.
  if (*begin == '+') ++begin;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

std::optional<RatingNumber> parseRating(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::string number(text);
  // With a point present the comma stays, so "1,234.5" stops at it and gives none.
  if (const auto comma = number.find(','); comma != std::string::npos && number.find('.') == std::string::npos)
    number[comma] = '.';
  if (number.empty() || number[0] == '+') return std::nullopt;
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [next, error] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
  // Written negated so that NaN fails too; the bound keeps the casts to int in range.
  if (error != std::errc() || next != end || !(std::fabs(value) < 1e9)) return std::nullopt;
  // Whole values are not clamped: "-1" gives -1 and "7" gives 7.
  if (value == std::trunc(value)) return RatingNumber{static_cast<int>(value), false};
  if (value < 0) return RatingNumber{std::nullopt, true};
  // Halves round away from zero: "4.5" gives 5, and "7.2" is capped from 7 to 5.
  return RatingNumber{static_cast<int>(std::min(std::round(value), 5.0)), true};
}

// The result views the caller's characters, which must outlive it.
std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) {
      // The rest is added even when empty: "a," gives "a" and "", and an empty text gives one
      // empty piece.
      pieces.emplace_back(text.substr(start));
      break;
    }
    pieces.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
  return pieces;
}

}  // namespace tremoline::kit::metadata_detail
