#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/date_formatter.h"

namespace tremoline::core {

/// A calendar, a time zone and a locale taken together, for parsing dates.
struct Region {
  CalendarKind calendar = CalendarKind::gregorian;
  TimeZone timeZone = TimeZone::gmt();
  /// The user's locale, for information only: parsing always uses en_US_POSIX.
  std::string localeIdentifier;
};

/// The shared date formats of catalogs and image metadata. Each shared formatter is built once,
/// on first use, in the zone the system had then; it never changes afterwards, and may be used
/// from any number of threads at once.
class DataUtilities {
 public:
  DataUtilities() = delete;

  static constexpr const char* atTimePattern = "yyyy-MM-dd' @ 'hh:mm:ss a";
  static constexpr const char* exifPattern = "yyyy:MM:dd HH:mm:ss";
  static constexpr const char* compactISOPattern = "yyyyMMdd'T'HHmmssZ";
  static constexpr const char* isoWithZonePattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
  static constexpr const char* isoPattern = "yyyy-MM-dd'T'HH:mm:ss";

  /// "yyyy-MM-dd' @ 'hh:mm:ss a", ISO 8601 calendar, always GMT.
  static const DateFormatter& dateFormatterAtTime();
  /// "yyyy:MM:dd HH:mm:ss", the EXIF form.
  static const DateFormatter& exifDateFormatter();
  /// "yyyyMMdd'T'HHmmssZ".
  static const DateFormatter& compactISODateFormatter();
  /// "yyyy-MM-dd'T'HH:mm:ssZZZZZ".
  static const DateFormatter& isoDateFormatterWithZone();
  /// "yyyy-MM-dd'T'HH:mm:ss".
  static const DateFormatter& isoDateFormatter();

  /// The date in the XMP form "yyyy-MM-dd'T'HH:mm:ss" (its own formatter, same settings as
  /// isoDateFormatter()).
  static std::string xmpString(Date date);

  /// Parses the XMP and ISO 8601 variants, with or without fractions and zone, in region().
  static std::optional<Date> dateFromISOString(std::string_view text);
  /// The same in a given region.
  static std::optional<Date> dateFromISOString(std::string_view text, const Region& region);

  /// A copy of the shared region: Gregorian calendar, the zone and locale of first use.
  static Region region();

  /// A new formatter: "yyyy-MM-dd'T'hh:mm:ss a VV" (zone identifier) or
  /// "yyyy-MM-dd'T'hh:mm:ss a zz" (short zone name), in the given zone or the current one.
  static DateFormatter dateFormatter(const std::optional<TimeZone>& timeZone, bool usesZoneIdentifier);
};

}  // namespace tremoline::core
