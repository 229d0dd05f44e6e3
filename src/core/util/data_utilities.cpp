/*
 * Hands out date formatters that are built on first use and then shared, and parses ISO date texts
 * by trying several patterns in turn. The shared parser and region() draw on one region, fixed at
 * whichever call comes first, so they agree on the zone. The EXIF, compact and ISO formatters each
 * take the system's zone at their own first use.
 */
#include "core/util/data_utilities.h"

#include <array>
#include <clocale>
#include <cstdlib>

namespace tremoline::core {
namespace {

constexpr std::array<const char*, 4> kISOParsePatterns = {
    "yyyy-MM-dd'T'HH:mm:ss",
    "yyyy-MM-dd'T'HH:mm:ss.SSSS",
    "yyyy-MM-dd'T'HH:mm:ssZZZZZ",
    "yyyy-MM-dd'T'HH:mm:ss.SSSSZZZZZ",
};

// Follows the POSIX precedence and passes over variables set to nothing. The value is kept as it
// stands, so "de_DE.UTF-8" keeps its encoding suffix.
std::string currentLocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "en_US_POSIX";
}

// The parse formatters of one region, built once per distinct region.
struct RegionParsers {
  Region region;
  std::array<DateFormatter, 4> formatters;
  explicit RegionParsers(const Region& r)
      : region(r),
        formatters{DateFormatter(kISOParsePatterns[0], r.timeZone, r.calendar),
                   DateFormatter(kISOParsePatterns[1], r.timeZone, r.calendar),
                   DateFormatter(kISOParsePatterns[2], r.timeZone, r.calendar),
                   DateFormatter(kISOParsePatterns[3], r.timeZone, r.calendar)} {}

  // A formatter must match the whole text, so "2024-05-01T10:20:30+02:00" fails the first two
  // patterns and is read by the third.
  std::optional<Date> parse(std::string_view text) const {
    for (const auto& formatter : formatters) {
      if (auto date = formatter.date(text)) return date;
    }
    return std::nullopt;
  }
};

const Region& sharedRegion() {
  static const Region region{CalendarKind::gregorian, TimeZone::current(), currentLocaleIdentifier()};
  return region;
}

}  // namespace

const DateFormatter& DataUtilities::dateFormatterAtTime() {
  static const DateFormatter formatter(atTimePattern, TimeZone::gmt(), CalendarKind::iso8601);
  return formatter;
}

const DateFormatter& DataUtilities::exifDateFormatter() {
  static const DateFormatter formatter(exifPattern, TimeZone::current());
  return formatter;
}

const DateFormatter& DataUtilities::compactISODateFormatter() {
  static const DateFormatter formatter(compactISOPattern, TimeZone::current());
  return formatter;
}

const DateFormatter& DataUtilities::isoDateFormatterWithZone() {
  static const DateFormatter formatter(isoWithZonePattern, TimeZone::current());
  return formatter;
}

const DateFormatter& DataUtilities::isoDateFormatter() {
  static const DateFormatter formatter(isoPattern, TimeZone::current());
  return formatter;
}

std::string DataUtilities::xmpString(Date date) {
  static const DateFormatter formatter(isoPattern, TimeZone::current());
  return formatter.string(date);
}

std::optional<Date> DataUtilities::dateFromISOString(std::string_view text) {
  static const RegionParsers parsers(sharedRegion());
  return parsers.parse(text);
}

// Builds four formatters for each call and drops them afterwards; for many texts in the shared
// region the other overload is much cheaper.
std::optional<Date> DataUtilities::dateFromISOString(std::string_view text, const Region& region) {
  return RegionParsers(region).parse(text);
}

Region DataUtilities::region() { return sharedRegion(); }

// The hour runs from 1 to 12, so 15:04:05 is written 03:04:05 PM and needs the AM/PM field.
// Without a zone, the system's is asked on this call, not taken from the shared region.
DateFormatter DataUtilities::dateFormatter(const std::optional<TimeZone>& timeZone, bool usesZoneIdentifier) {
  return DateFormatter(usesZoneIdentifier ? "yyyy-MM-dd'T'hh:mm:ss a VV" : "yyyy-MM-dd'T'hh:mm:ss a zz",
                       timeZone ? *timeZone : TimeZone::current());
}

}  // namespace tremoline::core
