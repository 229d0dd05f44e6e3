#include "kit/metadata/metadata_types.h"

#include <time.h>
#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

#include "core/util/date_formatter.h"
#include "core/util/icu_time_zone.h"
#include "core/util/machine_zone.h"
#include "kit/metadata/date_digits.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

bool isTheCapturesDate(MetaDate created, const std::optional<MetaDate>& capture, std::optional<int> captureUtcOffset) {
  if (!capture) return false;
  using std::chrono::milliseconds;
  // Writers that keep whole seconds drop the capture's fraction.
  constexpr milliseconds kSecond(1000);
  const auto apart = std::chrono::duration_cast<milliseconds>(created - *capture);
  if (std::chrono::abs(apart) < kSecond) return true;
  if (captureUtcOffset) {
    const auto instant = instantOfFloatingDate(*capture, *captureUtcOffset);
    if (std::chrono::abs(std::chrono::duration_cast<milliseconds>(created - instant)) < kSecond) return true;
  }
  // Without the capture's offset, its wall clock kept as an instant at any zone's offset, or the
  // reverse: offsets are whole quarter hours, at most 14 hours from UTC.
  constexpr std::int64_t kQuarter = 15 * 60 * 1000;
  if (!captureUtcOffset && std::chrono::abs(apart) <= std::chrono::hours(14)) {
    const std::int64_t rest = ((apart.count() % kQuarter) + kQuarter) % kQuarter;
    if (rest < kSecond.count() || rest > kQuarter - kSecond.count()) return true;
  }
  // A day without a time, read at the local midnight of the capture's own day.
  const std::string wallClock = wallClockText(created, std::nullopt, true);
  return wallClock.size() == 19 && wallClock.compare(11, 8, "00:00:00") == 0 &&
         wallClockText(*capture, std::nullopt, false).compare(0, 10, wallClock, 0, 10) == 0;
}

namespace {
constexpr double kReferenceOffset = 978307200.0;  // 2001-01-01 UTC in Unix seconds
// A MetaDate counts nanoseconds in 64 bits: ±9.22e9 seconds, less a margin for rounding.
constexpr double kMetaDateLimitSeconds = 9.2e9;
static_assert(kMetaDateLimitSeconds * 1e9 < static_cast<double>(MetaDate::duration::max().count()));
}  // namespace

double metaDateToUnixSeconds(MetaDate date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

bool metaDateHolds(double seconds) { return std::isfinite(seconds) && std::fabs(seconds) <= kMetaDateLimitSeconds; }

MetaDate metaDateFromUnixSeconds(double seconds) {
  if (std::isnan(seconds)) return MetaDate{};
  seconds = std::clamp(seconds, -kMetaDateLimitSeconds, kMetaDateLimitSeconds);
  auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
  return MetaDate(std::chrono::duration_cast<MetaDate::duration>(std::chrono::microseconds(micros)));
}

double metaDateToReferenceSeconds(MetaDate date) { return metaDateToUnixSeconds(date) - kReferenceOffset; }

MetaDate metaDateFromReferenceSeconds(double seconds) { return metaDateFromUnixSeconds(seconds + kReferenceOffset); }

std::time_t utcSecondsOfDigits(int year, int month, int day, int hour, int minute, int second) {
  std::tm digits{};
  digits.tm_year = year - 1900;
  digits.tm_mon = month - 1;
  digits.tm_mday = day;
  digits.tm_hour = hour;
  digits.tm_min = minute;
  digits.tm_sec = second;
  return ::timegm(&digits);
}

namespace {

// glibc's localtime_r reads TZ only through tzset: a process that changes TZ between conversions
// asks it again, and only then. Gives the number of the zone this thread has seen, which changes
// with it.
std::uint64_t refreshZone() {
  thread_local std::optional<std::string> zoneSeen;
  thread_local std::uint64_t zoneNumber = 0;
  const char* zone = std::getenv("TZ");
  const std::string current = zone ? std::string("=") + zone : std::string();
  if (!zoneSeen || *zoneSeen != current) {
    ::tzset();
    zoneSeen = current;
    ++zoneNumber;
  }
  return zoneNumber;
}

std::int64_t wholeMilliseconds(MetaDate date) {
  return std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

// Clamped like metaDateFromUnixSeconds: nanosecond time points end in 1677 and 2262.
MetaDate fromMilliseconds(std::int64_t ms) {
  constexpr auto limit = static_cast<std::int64_t>(kMetaDateLimitSeconds) * 1000;
  ms = std::clamp<std::int64_t>(ms, -limit, limit);
  return MetaDate(std::chrono::duration_cast<MetaDate::duration>(std::chrono::milliseconds(ms)));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The zone's offset east of UTC at an instant.
std::optional<long> offsetAt(std::time_t instant) {
  std::tm local{};
  if (!::localtime_r(&instant, &local)) return std::nullopt;
  return local.tm_gmtoff;
}

// The instant whose local wall clock shows the given UTC digits, as the zone gives it.
std::optional<std::time_t> zoneSecondsOfDigits(std::time_t utcDigits) {
  // mktime asks the system for its zone file on every call; far from any change of the zone's
  // offset the instant is the digits less the one offset, which localtime_r gives without asking.
  // Near a change (a repeated or skipped hour, a zone that moved) mktime decides.
  if (const auto offset = offsetAt(utcDigits); offset) {
    const std::time_t candidate = utcDigits - *offset;
    constexpr std::time_t kHours3 = 3 * 3600, kHours27 = 27 * 3600;
    bool steady = true;
    for (const std::time_t around :
         {candidate, candidate - kHours3, candidate + kHours3, candidate - kHours27, candidate + kHours27}) {
      const auto there = offsetAt(around);
      if (!there || *there != *offset) {
        steady = false;
        break;
      }
    }
    if (steady) return candidate;
  }
  std::tm digits{};
  if (!::gmtime_r(&utcDigits, &digits)) return std::nullopt;
  digits.tm_isdst = -1;
  const std::time_t local = std::mktime(&digits);
  if (local == static_cast<std::time_t>(-1) && utcDigits != static_cast<std::time_t>(-1)) return std::nullopt;
  return local;
}

// The same, asked of the zone once per instant and thread: a photo's dates are mostly one
// instant written several times (taken, created, modified), and every question to the zone takes
// the C library's one lock, which the threads reading photos queue for: each thread keeps its
// last answer.
std::optional<std::time_t> localSecondsOfDigits(std::time_t utcDigits) {
  const std::uint64_t zone = refreshZone();
  struct Answer {
    std::uint64_t zone = 0;
    std::time_t digits = 0;
    std::optional<std::time_t> local;
  };
  thread_local std::optional<Answer> last;
  if (last && last->digits == utcDigits && last->zone == zone) return last->local;
  auto local = zoneSecondsOfDigits(utcDigits);
  last = Answer{zone, utcDigits, local};
  return local;
}

bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

}  // namespace

MetaDate floatingDate(MetaDate instant, int utcOffsetSeconds) {
  const std::int64_t ms = wholeMilliseconds(instant) + static_cast<std::int64_t>(utcOffsetSeconds) * 1000;
  const std::int64_t seconds = floorDiv(ms, 1000);
  const auto local = localSecondsOfDigits(static_cast<std::time_t>(seconds));
  if (!local) return fromMilliseconds(ms);
  return fromMilliseconds(static_cast<std::int64_t>(*local) * 1000 + (ms - seconds * 1000));
}

MetaDate instantOfFloatingDate(MetaDate date, int utcOffsetSeconds) {
  const std::int64_t ms = wholeMilliseconds(date);
  const std::int64_t seconds = floorDiv(ms, 1000);
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  refreshZone();
  if (!::localtime_r(&time, &local)) return date;
  // The local digits read as UTC, then moved back by the recorded offset.
  const std::int64_t digits = static_cast<std::int64_t>(::timegm(&local));
  return fromMilliseconds((digits - utcOffsetSeconds) * 1000 + (ms - seconds * 1000));
}

bool zoneSkipsWallClock(MetaDate wallClockDigits) {
  const auto digits = static_cast<std::time_t>(floorDiv(wholeMilliseconds(wallClockDigits), 1000));
  const auto local = localSecondsOfDigits(digits);
  if (!local) return false;
  std::tm shown{};
  if (!::localtime_r(&*local, &shown)) return false;
  return ::timegm(&shown) != digits;
}

bool mayStandForSkippedWallClock(MetaDate floating) {
  refreshZone();
  const auto at = static_cast<std::time_t>(floorDiv(wholeMilliseconds(floating), 1000));
  const auto now = offsetAt(at);
  const auto before = offsetAt(at - 3 * 3600);
  if (!now || !before || *now <= *before) return false;
  // Within the change's own length after it: the offset that long before is still the old one.
  const auto changed = offsetAt(at - (*now - *before));
  return changed && *changed != *now;
}

std::optional<MetaDate> skippedWallClockDate(std::string_view text) {
  // EXIF's own separators read as ISO 8601's: only the digits matter here.
  std::string iso(text);
  if (iso.size() >= 10 && iso[4] == ':' && iso[7] == ':') {
    iso[4] = '-';
    iso[7] = '-';
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (iso.size() < 16 || !readDigits(iso, 0, 4, year) || iso[4] != '-' || !readDigits(iso, 5, 2, month) ||
      iso[7] != '-' || !readDigits(iso, 8, 2, day) || (iso[10] != 'T' && iso[10] != ' ') ||
      !readDigits(iso, 11, 2, hour) || iso[13] != ':' || !readDigits(iso, 14, 2, minute)) {
    return std::nullopt;
  }
  if (iso.size() >= 19 && iso[16] == ':' && !readDigits(iso, 17, 2, second)) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::time_t utcDigits = utcSecondsOfDigits(year, month, day, hour, minute, second);
  if (!metaDateHolds(static_cast<double>(utcDigits))) return std::nullopt;
  const auto asUtc = std::chrono::system_clock::from_time_t(utcDigits);
  if (!zoneSkipsWallClock(asUtc)) return std::nullopt;
  const auto local = localSecondsOfDigits(utcDigits);
  if (!local) return std::nullopt;
  return std::chrono::system_clock::from_time_t(*local);
}

std::string utcOffsetText(int utcOffsetSeconds) {
  const int magnitude = std::abs(utcOffsetSeconds) / 60;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::optional<int> utcOffsetFromText(std::string_view text) {
  if (text == "Z") return 0;
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int hours = 0, minutes = 0;
  if (!readDigits(text, 1, 2, hours)) return std::nullopt;
  if (text.size() == 6 && text[3] == ':') {
    if (!readDigits(text, 4, 2, minutes)) return std::nullopt;
  } else if (text.size() == 5) {
    if (!readDigits(text, 3, 2, minutes)) return std::nullopt;
  } else if (text.size() != 3) {
    return std::nullopt;
  }
  if (hours > 18 || minutes > 59 || hours * 60 + minutes > 18 * 60) return std::nullopt;
  const int seconds = hours * 3600 + minutes * 60;
  return text[0] == '-' ? -seconds : seconds;
}

std::string wallClockText(MetaDate date, std::optional<int> utcOffsetSeconds, bool withFraction) {
  const std::int64_t ms = wholeMilliseconds(date);
  const std::int64_t seconds = floorDiv(ms, 1000);
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  refreshZone();
  if (!::localtime_r(&time, &local)) return metadata_detail::formatDate(date, "yyyy-MM-dd'T'HH:mm:ss", std::nullopt);
  std::string out;
  const int year = local.tm_year + 1900;
  // Written digit by digit: a packet has several dates and snprintf was most of their cost.
  if (year >= 0 && year <= 9999) {
    out.resize(19);
    const auto digits = [&out](std::size_t at, int value, int count) {
      for (int k = count - 1; k >= 0; --k, value /= 10)
        out[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    };
    digits(0, year, 4);
    out[4] = '-';
    digits(5, local.tm_mon + 1, 2);
    out[7] = '-';
    digits(8, local.tm_mday, 2);
    out[10] = 'T';
    digits(11, local.tm_hour, 2);
    out[13] = ':';
    digits(14, local.tm_min, 2);
    out[16] = ':';
    digits(17, local.tm_sec, 2);
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    out = text;
  }
  if (const int fraction = static_cast<int>(ms - seconds * 1000); withFraction && fraction != 0) {
    // ".250" is written ".25": the digits up to the last that is not zero.
    const char fractionDigits[3] = {static_cast<char>('0' + fraction / 100),
                                    static_cast<char>('0' + fraction / 10 % 10),
                                    static_cast<char>('0' + fraction % 10)};
    std::size_t count = 3;
    while (fractionDigits[count - 1] == '0') --count;
    out += '.';
    out.append(fractionDigits, count);
  }
  if (utcOffsetSeconds) out += utcOffsetText(*utcOffsetSeconds);
  return out;
}

std::optional<RecordedDate> recordedDateFromText(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 10 || !readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) ||
      text[7] != '-' || !readDigits(text, 8, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::size_t at = 10;
  std::int64_t fractionMs = 0;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    if (!readDigits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !readDigits(text, at + 4, 2, minute)) {
      return std::nullopt;
    }
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!readDigits(text, at + 1, 2, second)) return std::nullopt;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        std::size_t end = at + 1;
        double fraction = 0, scale = 0.1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
          fraction += (text[end] - '0') * scale;
          scale /= 10;
          ++end;
        }
        if (end == at + 1) return std::nullopt;
        fractionMs = std::min<std::int64_t>(999, std::llround(fraction * 1000));
        at = end;
      }
    }
  }
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::optional<int> offset;
  if (at < text.size()) {
    offset = utcOffsetFromText(text.substr(at));
    if (!offset) return std::nullopt;
  }
  const std::time_t utcDigits = utcSecondsOfDigits(year, month, day, hour, minute, second);
  // A year the time points cannot hold is no date, not a clamped one.
  if (!metaDateHolds(static_cast<double>(utcDigits))) return std::nullopt;
  const auto local = localSecondsOfDigits(utcDigits);
  if (!local) return std::nullopt;
  return RecordedDate{fromMilliseconds(static_cast<std::int64_t>(*local) * 1000 + fractionMs), offset};
}

namespace metadata_detail {
namespace {

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const std::string& pattern,
                                                     const std::optional<MetaTimeZone>& zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                           icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  if (zone) {
    formatter->adoptTimeZone(core::makeIcuTimeZone(zone->identifier).release());
  }
  formatter->setLenient(false);
  return formatter;
}

// Making a formatter loads locale data and costs far more than using one; a writer formats dates
// for every file, so each thread keeps the few it has made. Formatters are not shared between
// threads because formatting and parsing change their calendar.
icu::SimpleDateFormat* cachedFormatter(const std::string& pattern, const std::optional<MetaTimeZone>& zone) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
  // "\x01" cannot be a zone identifier, so a formatter without a zone has a key of its own.
  auto key = std::make_pair(pattern, zone ? zone->identifier : std::string("\x01"));
  auto found = formatters.find(key);
  if (found != formatters.end()) return found->second.get();
  auto formatter = makeFormatter(pattern, zone);
  if (!formatter) return nullptr;
  // Bounded: patterns are constants of the code, zones come from a short list of files.
  if (formatters.size() > 64) formatters.clear();
  return formatters.emplace(std::move(key), std::move(formatter)).first->second.get();
}

// Whether the pattern reads or writes a zone or an offset of its own.
bool namesZone(std::string_view pattern) {
  bool quoted = false;
  for (const char c : pattern) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && std::string_view("zZOvVXx").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Without a zone a date is floating: its digits are the local wall clock as the C library gives it,
// the same the rest of the kit uses. ICU's default zone is fixed when ICU first asks for it and
// follows no later change of TZ, so it never decides the digits: they are read and written in UTC.
const std::optional<MetaTimeZone>& utcZone() {
  static const std::optional<MetaTimeZone> utc = MetaTimeZone{"UTC"};
  return utc;
}

// A zone-bearing pattern without a zone writes the machine's zone as it is now.
std::optional<MetaTimeZone> zoneForPattern(const std::string& pattern, const std::optional<MetaTimeZone>& zone) {
  if (zone) return zone;
  if (!namesZone(pattern)) return utcZone();
  return MetaTimeZone{core::machineZone().identifier()};
}

// The floating date whose local wall clock shows the digits of `utcMillis` read in UTC.
std::optional<MetaDate> floatingOfUTCDigits(double utcMillis) {
  const auto date = floatingDate(fromMilliseconds(static_cast<std::int64_t>(std::floor(utcMillis))), 0);
  if (!metaDateHolds(metaDateToUnixSeconds(date))) return std::nullopt;
  return date;
}

// The local wall clock of a floating date, as milliseconds read in UTC.
double utcDigitsOfFloating(MetaDate date) {
  return std::chrono::duration<double, std::milli>(instantOfFloatingDate(date, 0).time_since_epoch()).count();
}

}  // namespace

std::string formatDate(MetaDate date, const std::string& pattern, const std::optional<MetaTimeZone>& zone) {
  const bool floating = !zone && !namesZone(pattern);
  auto* formatter = cachedFormatter(pattern, zoneForPattern(pattern, zone));
  if (!formatter) return {};
  icu::UnicodeString text;
  formatter->format(floating ? utcDigitsOfFloating(date) : metaDateToUnixSeconds(date) * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<MetaDate> parseDate(const std::string& text, const std::string& pattern,
                                  const std::optional<MetaTimeZone>& zone) {
  if (!core::isParsableDateText(text)) return std::nullopt;
  const bool floating = !zone && !namesZone(pattern);
  auto* formatter = cachedFormatter(pattern, zoneForPattern(pattern, zone));
  if (!formatter) return std::nullopt;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition position(0);
  UDate millis = formatter->parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  if (!metaDateHolds(millis / 1000.0)) return std::nullopt;
  if (floating) return floatingOfUTCDigits(millis);
  return metaDateFromUnixSeconds(millis / 1000.0);
}

std::optional<MetaDate> dateOfFields(const DateFields& fields, const std::string& pattern) {
  // A clone of the formatter's calendar: the same zone, leniency and rules as its parse, which
  // clears a clone and sets these fields before asking for the time.
  thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> calendars;
  auto found = calendars.find(pattern);
  if (found == calendars.end()) {
    auto* formatter = cachedFormatter(pattern, utcZone());
    if (!formatter || !formatter->getCalendar()) return std::nullopt;
    std::unique_ptr<icu::Calendar> calendar(formatter->getCalendar()->clone());
    if (!calendar) return std::nullopt;
    found = calendars.emplace(pattern, std::move(calendar)).first;
  }
  auto& calendar = *found->second;
  calendar.clear();
  calendar.set(UCAL_YEAR, fields.year);
  calendar.set(UCAL_MONTH, fields.month - 1);
  calendar.set(UCAL_DATE, fields.day);
  calendar.set(UCAL_HOUR_OF_DAY, fields.hour);
  calendar.set(UCAL_MINUTE, fields.minute);
  calendar.set(UCAL_SECOND, fields.second);
  if (fields.millisecond) calendar.set(UCAL_MILLISECOND, *fields.millisecond);
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar.getTime(status);
  if (U_FAILURE(status) || !metaDateHolds(millis / 1000.0)) return std::nullopt;
  return floatingOfUTCDigits(millis);
}

}  // namespace metadata_detail
}  // namespace tremoline::kit
