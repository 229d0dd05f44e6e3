/*
 * Turns a version text into a SemanticVersion in one left-to-right pass. parseVersion asks a
 * Scanner for one token after another, and the scanner's position is the only state the calls
 * share, so the order of the scan calls is the grammar. A token that is absent leaves the position
 * at the next non-blank character, where the following call tries again.
 */
#include "kit/model/parse_version.h"

#include <climits>
#include <string>

namespace tremoline::kit {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool scan(char c) {
    skipBlanks();
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  // An optional sign and decimal digits; nothing is consumed when there are no digits. Values
  // beyond int are clamped, as a scanner of int does.
  std::optional<int> scanInteger() {
    skipBlanks();
    // The cursor runs ahead and position_ follows only once a digit is found, so in "1.-beta" the
    // "-" is left for a later scan('-').
    std::size_t cursor = position_;
    bool negative = false;
    if (cursor < text_.size() && (text_[cursor] == '+' || text_[cursor] == '-')) {
      negative = text_[cursor] == '-';
      ++cursor;
    }
    const std::size_t digitsStart = cursor;
    long long value = 0;
    while (cursor < text_.size() && text_[cursor] >= '0' && text_[cursor] <= '9') {
      // Past INT_MAX + 1 the result is clamped whatever follows, so the value stops growing and
      // cannot overflow, while the remaining digits are still consumed.
      if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text_[cursor] - '0');
      ++cursor;
    }
    if (cursor == digitsStart) return std::nullopt;
    position_ = cursor;
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
  }

  // The longest run of URL-path characters.
  std::string scanPathRun() {
    skipBlanks();
    const std::size_t start = position_;
    while (position_ < text_.size() && isPathCharacter(text_[position_])) ++position_;
    return std::string(text_.substr(start, position_ - start));
  }

 private:
  static bool isPathCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!$&'()*+,-./:;=_~@").find(c) != std::string_view::npos;
  }
  void skipBlanks() {
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') break;
      ++position_;
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<SemanticVersion> parseVersion(std::string_view text) {
  Scanner scanner(text);
  const auto major = scanner.scanInteger();
  if (!major) return std::nullopt;
  int minor = 0;
  int patch = 0;
  std::optional<std::string> prerelease;
  // A "." without a number after it stays consumed, so "1.beta" reads "beta" as pre-release.
  if (scanner.scan('.')) {
    if (const auto number = scanner.scanInteger()) {
      minor = *number;
      if (scanner.scan('.')) {
        patch = scanner.scanInteger().value_or(0);
        scanner.scan('.');
        scanner.scan('-');
        if (std::string run = scanner.scanPathRun(); !run.empty()) prerelease = std::move(run);
      }
    }
  }
  // Runs after every branch above: "1.2-beta" gets its pre-release here, and in "1.2.3-beta 4" the
  // "4" after the blank replaces "beta".
  scanner.scan('-');
  if (std::string run = scanner.scanPathRun(); !run.empty()) prerelease = std::move(run);
  return SemanticVersion(*major, minor, patch, prerelease, std::nullopt);
}

}  // namespace tremoline::kit
