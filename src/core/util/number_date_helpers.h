#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tremoline::core {

std::string yesNo(bool value);
std::string onOff(bool value);

/// The value kept within the bounds; unchanged when the bounds are not in order (or not numbers).
double clamp(double value, double lower, double upper);
/// value x to / from; unchanged when from is 0.
double rescale(double value, double from, double to);
/// Maps linearly between ranges without clamping; unchanged when the source range is empty.
double linearMap(double value, double fromLower, double fromUpper, double toLower, double toUpper);
/// Equal after rounding both to the decimal places (halves away from zero).
bool isEqual(double a, double b, int decimalPlaces);
/// |a - b| <= |tolerance| + twice the double epsilon.
bool isAlmostEqual(double a, double b, double tolerance);
int digitCount(int64_t value);
/// Non-zero digits that divide the number.
int dividingDigitCount(int64_t value);
/// Fixed number of fraction digits; never depends on the locale.
std::string formatted(double value, int fractionDigits);

/// Byte counts as text in decimal units ("12 MB").
struct ByteCountFormatter {
  bool includesUnit = true;
  bool includesCount = true;
  std::string string(int64_t byteCount) const;
  /// (number text, unit text); the formatter's settings are restored afterwards.
  std::pair<std::string, std::string> splitCountAndUnit(int64_t byteCount);
};

/// True when the user's locale writes times without a day-period marker.
bool uses24HourClock();

/// Seconds since 1970 as local "yyyy-MM-dd'T'HH:mm:ss".
std::string dateText(double secondsSince1970);
/// The date minus / plus the local zone's offset from GMT at that date.
double convertedToGMT(double secondsSince1970);
double convertedFromGMT(double secondsSince1970);
double truncatedToMilliseconds(double secondsSince1970);
double truncatedToSeconds(double secondsSince1970);

/// The first occurrence of each element, in order.
template <typename T>
std::vector<T> uniqued(const std::vector<T>& values) {
  std::unordered_set<T> seen;
  std::vector<T> out;
  for (const auto& v : values) {
    if (seen.insert(v).second) out.push_back(v);
  }
  return out;
}

std::optional<std::string> machineHardwareName();
bool isArm64();

}  // namespace tremoline::core
