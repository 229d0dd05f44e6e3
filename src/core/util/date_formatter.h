#pragma once

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::core {

/// A point in time.
using Date = std::chrono::system_clock::time_point;

/// The second a date shows, as a time_t. Counted down: to_time_t rounds towards 1970, which moves a
/// time before it into the next second (or day).
inline std::time_t shownSecond(Date date) {
  return std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
}

/// A time zone: an IANA identifier ("Europe/Berlin", "GMT") or, where the system zone has no
/// identifier we know, a fixed offset from GMT.
class TimeZone {
 public:
  /// The system's zone now: $TZ when set, else /etc/localtime. A zone given as a POSIX rule is
  /// identified by the rule; one ICU cannot follow becomes its present offset.
  static TimeZone current();
  static TimeZone gmt();
  /// The zone of an IANA identifier; absent when the identifier is unknown.
  static std::optional<TimeZone> named(std::string_view identifier);
  /// A zone always this many seconds east of GMT.
  static TimeZone fixedOffset(int secondsFromGMT);

  /// The identifier ("Europe/Berlin"; "GMT+01:00" for a fixed offset).
  const std::string& identifier() const { return identifier_; }
  /// Seconds east of GMT at the given moment.
  int secondsFromGMT(Date at) const;

  bool operator==(const TimeZone&) const = default;

 private:
  TimeZone(std::string identifier, std::optional<int> fixedOffset)
      : identifier_(std::move(identifier)), fixedOffset_(fixedOffset) {}
  friend class DateFormatter;
  std::string identifier_;
  std::optional<int> fixedOffset_;
};

/// Whether ICU may be asked to parse the text as a date. Its parser divides by zero on a fraction
/// of seconds some 35 digits long (ASCII or any other decimal digits), which kills the process; no
/// date needs a number of more than 18 digits, so a text holding one names no date.
bool isParsableDateText(std::string_view text);

/// Calendars a formatter can use. Both are Gregorian; the ISO 8601 one starts its weeks on
/// Monday with at least four days in the first week (it only matters for week fields).
enum class CalendarKind { gregorian, iso8601 };

/// Formats and parses dates with a Unicode date pattern (UTS #35) in the en_US_POSIX locale,
/// so digits, month names and AM/PM never follow the user's or the process's locale.
/// Settings are fixed at construction; one formatter may be used from many threads at once.
class DateFormatter {
 public:
  DateFormatter(std::string pattern, TimeZone timeZone, CalendarKind calendar = CalendarKind::gregorian);
  ~DateFormatter();
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  /// The date as text, in the formatter's zone.
  std::string string(Date date) const;
  /// The date the whole text names; absent when the pattern does not fit all of it.
  std::optional<Date> date(std::string_view text) const;

  const std::string& pattern() const;
  const TimeZone& timeZone() const;
  CalendarKind calendar() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tremoline::core
