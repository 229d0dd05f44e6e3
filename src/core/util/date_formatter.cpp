/*
 * Wraps ICU to resolve time zones and to format and parse dates with fixed settings. A TimeZone
 * holds an identifier and perhaps a fixed offset, and becomes an ICU zone for formatters and for
 * offsets that vary with the date. DateFormatter keeps one configured prototype, and string() and
 * date() lease a clone of it for the length of a call. Points in time pass into ICU as
 * milliseconds in a double and come back through the opposite conversion.
 */
#include "core/util/date_formatter.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/util/icu_time_zone.h"

namespace tremoline::core {
namespace {

constexpr const char* kLocale = "en_US_POSIX";

bool isKnownZone(const std::string& identifier) {
  if (identifier.empty()) return false;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
  // ICU answers an unrecognised name with its "unknown" zone, which behaves as GMT, rather than
  // with null, so a misspelt name has to be caught by this comparison.
  return zone != nullptr && *zone != icu::TimeZone::getUnknown();
}

// The sign is taken apart first so that the divisions work on a positive number: -5400 gives
// "GMT-01:30". Seconds short of a minute are missing from the name only; fixedOffset_ keeps them.
std::string fixedOffsetIdentifier(int seconds) {
  int minutes = std::abs(seconds) / 60;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "GMT%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return buffer;
}

// "/usr/share/zoneinfo/Europe/Berlin" and "Europe/Berlin" both name Europe/Berlin.
std::string zoneFromPath(std::string path) {
  auto pos = path.find("zoneinfo/");
  // 9 is the length of "zoneinfo/". Searching anywhere in the path also covers relative links such
  // as "../usr/share/zoneinfo/Europe/Berlin".
  if (pos != std::string::npos) return path.substr(pos + 9);
  return path;
}

// The offset comes as its own argument because fixedOffset_ is private and this free function
// cannot read it.
std::unique_ptr<icu::TimeZone> makeIcuZone(const TimeZone& zone, std::optional<int> fixedOffset) {
  if (fixedOffset) {
    return std::make_unique<icu::SimpleTimeZone>(*fixedOffset * 1000, icu::UnicodeString::fromUTF8(zone.identifier()));
  }
  return makeIcuTimeZone(zone.identifier());
}

double toUDate(Date date) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count();
  return static_cast<double>(micros) / 1000.0;
}

Date fromUDate(double udate) {
  // Rounds instead of cutting off, so the small binary error of a division by 1000 does not lose a
  // microsecond.
  auto micros = static_cast<std::int64_t>(std::llround(udate * 1000.0));
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::microseconds(micros)));
}

}  // namespace

TimeZone TimeZone::current() {
  // localtime_r further down need not reread TZ by itself, so the C library is brought up to date
  // first.
  tzset();
  const char* tz = std::getenv("TZ");
  std::string candidate;
  if (tz != nullptr) {
    candidate = tz;
    if (!candidate.empty() && candidate.front() == ':') candidate.erase(0, 1);
    // POSIX: an empty TZ means UTC.
    if (candidate.empty()) return TimeZone("UTC", std::nullopt);
    candidate = zoneFromPath(candidate);
  } else {
    char buffer[4096];
    ssize_t n = ::readlink("/etc/localtime", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, hence the explicit length. It fails when /etc/localtime
    // is a plain file, and then /etc/timezone is read; if that is missing too, the candidate stays
    // empty and means UTC.
    if (n > 0) {
      candidate = zoneFromPath(std::string(buffer, static_cast<size_t>(n)));
    } else {
      std::ifstream in("/etc/timezone");
      std::getline(in, candidate);
    }
  }
  // Known identifiers come before rules: "EST5EDT" can be read as either and stays a named zone.
  if (isKnownZone(candidate)) return TimeZone(candidate, std::nullopt);
  if (candidate.empty()) return TimeZone("UTC", std::nullopt);
  // A rule such as "CET-1CEST,M3.5.0,M10.5.0/3" is its own identifier, so summer dates keep
  // their summer offset; one without summer time is a plain offset.
  if (const auto rule = posixRuleZone(candidate)) {
    if (rule->useDaylightTime()) return TimeZone(candidate, std::nullopt);
    // ICU counts in milliseconds: 10800000 becomes 10800 seconds, named "GMT+03:00".
    return fixedOffset(rule->getRawOffset() / 1000);
  }
  // A rule ICU cannot follow keeps the offset it gives now.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fixedOffset(static_cast<int>(local.tm_gmtoff));
}

TimeZone TimeZone::gmt() { return TimeZone("GMT", std::nullopt); }

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  std::string id(identifier);
  if (!isKnownZone(id)) return std::nullopt;
  return TimeZone(id, std::nullopt);
}

TimeZone TimeZone::fixedOffset(int secondsFromGMT) {
  return TimeZone(fixedOffsetIdentifier(secondsFromGMT), secondsFromGMT);
}

int TimeZone::secondsFromGMT(Date at) const {
  if (fixedOffset_) return *fixedOffset_;
  // Making an ICU zone takes ICU's process-wide lock: each thread keeps the last one it made.
  thread_local std::string lastIdentifier;
  thread_local std::unique_ptr<icu::TimeZone> lastZone;
  // The identifier alone is enough as the key, since fixed offsets have returned above.
  if (!lastZone || lastIdentifier != identifier()) {
    lastZone = makeIcuZone(*this, fixedOffset_);
    lastIdentifier = identifier();
  }
  const auto& zone = lastZone;
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says the moment is in UTC, not local time. Berlin in July gives 3600000 raw and
  // 3600000 summer time, together 7200 seconds.
  zone->getOffset(toUDate(at), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

struct DateFormatter::Impl {
  std::string pattern;
  TimeZone timeZone;
  CalendarKind calendar;
  std::unique_ptr<icu::SimpleDateFormat> prototype;
  // ICU formatters keep a working calendar, so each use takes a clone of its own from this
  // pool: no two threads ever touch the same ICU object.
  std::mutex poolMutex;
  std::vector<std::unique_ptr<icu::DateFormat>> pool;

  // Holds one clone for a single use and puts it back when it goes out of scope, also on an
  // exception. The pool therefore grows to the largest number of simultaneous uses and does not
  // shrink. The prototype is cloned under the lock, by one thread at a time.
  class Lease {
   public:
    explicit Lease(Impl& impl) : impl_(impl) {
      std::lock_guard lock(impl_.poolMutex);
      if (!impl_.pool.empty()) {
        format_ = std::move(impl_.pool.back());
        impl_.pool.pop_back();
      } else {
        format_.reset(impl_.prototype->clone());
        if (!format_) throw std::bad_alloc();
      }
    }
    ~Lease() {
      std::lock_guard lock(impl_.poolMutex);
      impl_.pool.push_back(std::move(format_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    icu::DateFormat& operator*() { return *format_; }

   private:
    Impl& impl_;
    std::unique_ptr<icu::DateFormat> format_;
  };

  Impl(std::string p, TimeZone zone, CalendarKind kind)
      : pattern(std::move(p)), timeZone(std::move(zone)), calendar(kind) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(kLocale);
    prototype = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status)) throw std::invalid_argument("invalid date pattern \"" + pattern + "\"");
    // Ownership moves along with each release(): the calendar deletes the zone, and the prototype
    // deletes the calendar.
    auto calendarObject = std::make_unique<icu::GregorianCalendar>(
        makeIcuZone(timeZone, timeZone.fixedOffset_).release(), locale, status);
    if (U_FAILURE(status)) throw std::runtime_error("cannot make a calendar for \"" + pattern + "\"");
    if (calendar == CalendarKind::iso8601) {
      calendarObject->setFirstDayOfWeek(UCAL_MONDAY);
      calendarObject->setMinimalDaysInFirstWeek(4);
    }
    prototype->adoptCalendar(calendarObject.release());
    // Has to follow adoptCalendar, because strictness is also a setting of the calendar and a new
    // one starts lenient: February 30 would roll over into March.
    prototype->setLenient(false);
  }
};

DateFormatter::DateFormatter(std::string pattern, TimeZone timeZone, CalendarKind calendar)
    : impl_(std::make_unique<Impl>(std::move(pattern), std::move(timeZone), calendar)) {}
// Defined here, where Impl is complete, as unique_ptr needs. A moved-from formatter has no Impl
// left and may only be destroyed or assigned to.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::string(Date date) const {
  Impl::Lease format(*impl_);
  icu::UnicodeString text;
  (*format).format(toUDate(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isParsableDateText(std::string_view text) {
  constexpr int kLongestNumber = 18;
  int run = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // Counts characters, not bytes, so digits of other scripts count too. Any other character or a
    // malformed byte starts the run again: 18 digits in a row pass, 19 do not.
    run = c >= 0 && u_isdigit(c) ? run + 1 : 0;
    if (run > kLongestNumber) return false;
  }
  return true;
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
  // The check has to come before ICU sees the text.
  if (text.empty() || !isParsableDateText(text)) return std::nullopt;
  icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  Impl::Lease format(*impl_);
  icu::ParsePosition position(0);
  UDate parsed = (*format).parse(input, position);
  // ICU is content with a matching beginning, so an index short of the end means text was left
  // over. Both numbers count UTF-16 units.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  // Nanosecond time points end in 1677 and 2262: a year beyond them names no date we can hold.
  constexpr double kLimitMilliseconds = 9.2e12;
  // 9.2e12 ms are 9.2e18 ns, just under the 9.223e18 that a signed 64-bit count can hold, so the
  // conversion below cannot overflow.
  if (!std::isfinite(parsed) || std::fabs(parsed) > kLimitMilliseconds) return std::nullopt;
  return fromUDate(parsed);
}

const std::string& DateFormatter::pattern() const { return impl_->pattern; }
const TimeZone& DateFormatter::timeZone() const { return impl_->timeZone; }
CalendarKind DateFormatter::calendar() const { return impl_->calendar; }

}  // namespace tremoline::core
