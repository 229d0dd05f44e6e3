#pragma once

#include <optional>
#include <string>

namespace tremoline::kit::adjustments_detail {

// Number texts of the adjustment descriptions, independent of the process locale (printf would
// write a decimal comma under a German locale).

/// printf-like "%W.Pf": fixed notation with `precision` decimals, right-aligned in `width`.
std::string fixed(double value, int precision, int width = 0);
/// Shortest text that reads back as the same double, with at least one fractional digit
/// ("4000.0", "0.3").
std::string shortest(double value);
/// "-" when absent, else fixed(value, precision, width).
std::string fixedOrDash(const std::optional<double>& value, int precision, int width);
/// "yes"/"no".
inline std::string yesNo(bool value) { return value ? "yes" : "no"; }
/// "On"/"Off".
inline std::string onOff(bool value) { return value ? "On" : "Off"; }

}  // namespace tremoline::kit::adjustments_detail
