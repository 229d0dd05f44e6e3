#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::core {

/// Fixed-point text of a number with the given decimals; never depends on the locale.
std::string formatFixed(double value, int decimals);
/// The shortest decimal text that reads back to the same double; never depends on the locale.
std::string formatShortest(double value);
/// Reads a floating-point number at the start of the text (after white space); advances the view.
std::optional<double> scanDouble(std::string_view& text);
/// Skips white space, then consumes the literal when it follows.
bool scanLiteral(std::string_view& text, std::string_view literal);
/// Skips leading white space.
void skipWhitespace(std::string_view& text);

}  // namespace tremoline::core
