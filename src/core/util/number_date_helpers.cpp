/*
 * Small independent helpers for numbers, byte counts, local dates and the machine's architecture.
 * Number text goes through the locale-independent formatters, whereas the clock style comes from
 * the process's current C locale and the date functions follow the C library's local time zone.
 * Dates are plain seconds since 1970 throughout.
 */
#include "core/util/number_date_helpers.h"

#include <langinfo.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "core/util/imaging_format.h"

namespace tremoline::core {

std::string yesNo(bool value) { return value ? "yes" : "no"; }
std::string onOff(bool value) { return value ? "On" : "Off"; }

double clamp(double value, double lower, double upper) {
  // Written as a negation so that NaN bounds also end here. Equal bounds do too: clamping 5 to
  // 3..3 gives 5.
  if (!(lower < upper)) return value;
  if (value < lower) return lower;
  return value < upper ? value : upper;
}

double rescale(double value, double from, double to) { return from == 0 ? value : value * to / from; }

double linearMap(double value, double fromLower, double fromUpper, double toLower, double toUpper) {
  const double span = fromUpper - fromLower;
  if (span == 0) return value;
  // A descending target range works as well: 2 from 0..10 onto 100..0 gives 2 * -100 / 10 + 100 =
  // 80.
  return (value - fromLower) * (toUpper - toLower) / span + toLower;
}

// Compares rounded values, not distance: at one decimal 0.96 and 1.04 are equal (both 1.0), but
// 1.04 and 1.06 are not.
bool isEqual(double a, double b, int decimalPlaces) {
  const double p = std::pow(10.0, decimalPlaces);
  return std::round(a * p) / p == std::round(b * p) / p;
}

bool isAlmostEqual(double a, double b, double tolerance) {
  return std::abs(a - b) <= std::abs(tolerance) + 4.440892098500626e-16;
}

// Division truncates toward zero, so negative values need no negation, which would overflow for
// the smallest int64_t: -123 goes to -12, then -1, giving 3.
int digitCount(int64_t value) {
  if (value >= -9 && value <= 9) return 1;
  return 1 + digitCount(value / 10);
}

int dividingDigitCount(int64_t n) {
  int count = 0;
  int64_t rest = n;
  for (int j = 0; j < digitCount(n); ++j) {
    const int64_t digit = std::abs(rest % 10);
    rest /= 10;
    // The zero test must come first, as it guards the remainder against division by zero. Repeated
    // digits count each time: 1012 is divisible by 2, 1 and 1, giving 3.
    if (digit != 0 && n % digit == 0) ++count;
  }
  return count;
}

std::string formatted(double value, int fractionDigits) {
  // Counts outside 0 to 30 fall back to the shortest text. The limit also keeps the result well
  // within the fixed buffer of formatFixed.
  if (fractionDigits < 0 || fractionDigits > 30) return formatShortest(value);
  return formatFixed(value, fractionDigits);
}

std::string ByteCountFormatter::string(int64_t byteCount) const {
  static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(byteCount);
  int unit = 0;
  // Six divisions reach EB, the last entry of the table, and the largest int64_t is then about
  // 9.2.
  while (std::abs(value) >= 1000 && unit < 6) {
    value /= 1000;
    ++unit;
  }
  std::string count;
  if (unit == 0) {
    count = std::to_string(byteCount);
  } else {
    // One decimal below 10, none from there on: 1234567 gives "1.2", 12345678 gives "12", and
    // 2000000 gives "2.0", cut to "2" below.
    count = formatFixed(value, std::abs(value) < 10 ? 1 : 0);
    if (count.size() > 2 && count.substr(count.size() - 2) == ".0") count.resize(count.size() - 2);
  }
  std::string unitText = unit == 0 && (byteCount == 1 || byteCount == -1) ? "byte" : units[unit];
  if (includesCount && includesUnit) return count + " " + unitText;
  if (includesCount) return count;
  if (includesUnit) return unitText;
  return {};
}

// Formats twice with one flag on each time. The object itself changes meanwhile, so no other
// thread may use it during the call.
std::pair<std::string, std::string> ByteCountFormatter::splitCountAndUnit(int64_t byteCount) {
  const bool unit = includesUnit, count = includesCount;
  includesUnit = true;
  includesCount = false;
  std::string unitText = string(byteCount);
  includesUnit = false;
  includesCount = true;
  std::string countText = string(byteCount);
  includesUnit = unit;
  includesCount = count;
  return {countText, unitText};
}

bool uses24HourClock() {
  const char* format = nl_langinfo(T_FMT);
  if (format == nullptr) return true;
  const std::string f = format;
  // Any 12-hour conversion in the locale's time format (day period, full 12-hour time or 12-hour
  // hour) rules out the 24-hour clock.
  return f.find("%p") == std::string::npos && f.find("%P") == std::string::npos && f.find("%r") == std::string::npos &&
         f.find("%I") == std::string::npos;
}

std::string dateText(double secondsSince1970) {
  // Rounds down rather than toward zero, so -0.5 falls in the second before 1970 began, not in its
  // first second.
  const auto t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

namespace {
double offsetAt(double secondsSince1970) {
  const auto t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm local{};
  localtime_r(&t, &local);
  // Seconds east of GMT, with summer time included when it applies at that moment.
  return static_cast<double>(local.tm_gmtoff);
}
}  // namespace

double convertedToGMT(double s) { return s - offsetAt(s); }
// The offset is looked up at the value passed in, so near a clock change converting to GMT and
// back may not return the starting value.
double convertedFromGMT(double s) { return s + offsetAt(s); }
// Truncation goes toward zero, so dates before 1970 move later: -1.5 seconds becomes -1 in the
// function below.
double truncatedToMilliseconds(double s) { return std::trunc(s * 1000) / 1000; }
double truncatedToSeconds(double s) { return std::trunc(s); }

std::optional<std::string> machineHardwareName() {
  utsname info{};
  if (uname(&info) != 0) return std::nullopt;
  std::string name(info.machine, strnlen(info.machine, sizeof info.machine));
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

bool isArm64() {
  // An unknown machine name counts as not ARM.
  auto name = machineHardwareName();
  // Linux names the same architecture "aarch64".
  return name && (*name == "arm64" || *name == "aarch64");
}

}  // namespace tremoline::core
