#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit {

/// An absolute instant, as every metadata date is kept (time zones travel beside it).
using MetaDate = std::chrono::system_clock::time_point;

/// Seconds since 1970-01-01 UTC, with fraction.
double metaDateToUnixSeconds(MetaDate date);
/// Whether an IPTC date created is the capture's own value: the same wall clock (to the second); the
/// capture's instant, which with `captureUtcOffset` unknown may be any zone's reading of its wall
/// clock (whole quarter hours, at most 14 hours apart); or a day alone at the local midnight of the
/// capture's own day. Any other date, even an hour away, is a date of its own.
bool isTheCapturesDate(MetaDate created, const std::optional<MetaDate>& capture,
                       std::optional<int> captureUtcOffset = std::nullopt);
/// The instant `seconds` after 1970-01-01 UTC; seconds outside what a MetaDate holds (about the
/// years 1678 to 2261) give the nearest end of that range, NaN the epoch.
MetaDate metaDateFromUnixSeconds(double seconds);
/// Whether `seconds` after 1970-01-01 UTC is an instant a MetaDate holds; decoders give no date
/// for the others.
bool metaDateHolds(double seconds);
/// Seconds since 2001-01-01 UTC (the reference date of the stored JSON and plist forms).
double metaDateToReferenceSeconds(MetaDate date);
/// The instant `seconds` after 2001-01-01 UTC.
MetaDate metaDateFromReferenceSeconds(double seconds);

/// A time-zone identifier as ICU understands it ("Europe/Paris", "GMT+02:00", "UTC").
struct MetaTimeZone {
  std::string identifier;
  bool operator==(const MetaTimeZone&) const = default;
};

/// Dates of the catalogs are floating: their wall clock in the current zone is the one the camera
/// recorded. Where a source also recorded the offset from UTC of that wall clock, it travels beside
/// the date as seconds east of UTC ("-05:00" is -18000).
///
/// The floating date of an instant recorded at `utcOffsetSeconds`: its local wall clock shows the
/// digits the instant shows at that offset. Milliseconds are kept.
MetaDate floatingDate(MetaDate instant, int utcOffsetSeconds);
/// The instant of a floating date recorded at `utcOffsetSeconds`.
MetaDate instantOfFloatingDate(MetaDate date, int utcOffsetSeconds);
/// Whether the current zone's clocks skip the wall clock whose digits `wallClockDigits` shows in
/// UTC (the hour a change to summer time leaves out): no instant shows it there, so its floating date
/// shows another time, an hour (the change) later.
bool zoneSkipsWallClock(MetaDate wallClockDigits);
/// Whether a floating date may stand for a wall clock the zone skips: it lies in the time just
/// after the zone's clocks went forward, where those dates arrive. Cheap; says nothing for sure.
bool mayStandForSkippedWallClock(MetaDate floating);
/// The floating date of a date text ("yyyy:MM:dd HH:mm:ss" as EXIF writes it, or ISO 8601 as
/// `recordedDateFromText` reads it) whose wall clock the zone skips, to the second; none for a text
/// the zone shows, or no date.
std::optional<MetaDate> skippedWallClockDate(std::string_view text);
/// Why a reader names a photo whose recorded wall clock the zone skips.
inline constexpr std::string_view kSkippedWallClockText =
    "Capture times in the hour this machine's time zone skips when its clocks go forward, which no "
    "instant shows here: each arrives moved forward by the change";
/// "+05:30", "-05:00", "+00:00".
std::string utcOffsetText(int utcOffsetSeconds);
/// "Z", "+HH:MM", "-HH:MM", "+HHMM" or "+HH" as seconds east of UTC; none for anything else or
/// for more than 18 hours.
std::optional<int> utcOffsetFromText(std::string_view text);
/// "yyyy-MM-dd'T'HH:mm:ss" of the local wall clock of a floating date, then, with `withFraction`,
/// the milliseconds as up to three digits without trailing zeros when they are not 0, then the
/// offset when one is given.
std::string wallClockText(MetaDate date, std::optional<int> utcOffsetSeconds, bool withFraction);

/// A date text as ISO 8601 and XMP write it: "YYYY-MM-DD", then "T" (or a blank) and "HH:MM",
/// ":SS", a fraction, then "Z" or an offset, each optional after the date.
struct RecordedDate {
  /// The floating date of the recorded wall clock.
  MetaDate date;
  std::optional<int> utcOffset;
  bool operator==(const RecordedDate&) const = default;
};
std::optional<RecordedDate> recordedDateFromText(std::string_view text);

}  // namespace tremoline::kit
