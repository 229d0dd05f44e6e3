#pragma once

// Dates as a Lightroom catalog stores them.

#include <chrono>
#include <optional>
#include <string_view>

#include "core/db/database_value.h"

namespace tremoline::kit::lightroom_detail {

using Date = std::chrono::system_clock::time_point;

/// A value as SQLite's date functions read it: a text "YYYY-MM-DD[( |T)HH:MM[:SS[.fff]]]" with an
/// optional "Z" or "+HH:MM" zone (no zone is UTC), or a number of seconds since 1970. Anything else,
/// NULL included, gives none.
std::optional<Date> sqliteDate(const core::db::DatabaseValue& value);
std::optional<Date> sqliteDate(std::string_view text);
/// The instant whose local wall-clock time (current zone) equals the UTC wall-clock time of `date`.
Date asLocalWallClock(Date date);

/// A capture time as the catalog recorded it: its wall clock as local time, and the offset from UTC
/// (seconds east) when the text carried one ("Z" is 0).
struct LightroomCaptureTime {
  Date date;
  std::optional<int> utcOffset;
};
/// A text with an offset keeps its own wall clock ("18:45:31.27-05:00" is 18:45:31.27 local, not
/// the UTC instant); any other value reads as `sqliteDate` moved to local wall clock.
std::optional<LightroomCaptureTime> captureTime(const core::db::DatabaseValue& value);
/// Whether a capture-time text shows a wall clock the machine's zone skips (a change to summer time):
/// `captureTime` then gives a date showing another time.
bool captureTimeSkipped(std::string_view text);
/// Seconds since 2001-01-01 00:00:00 UTC, only for a stored real number greater than 0.
std::optional<Date> referenceDateFromReal(const core::db::DatabaseValue& value);
Date fromReferenceSeconds(double seconds);
/// The instant of a Julian day number, at millisecond precision as SQLite computes it.
std::optional<Date> dateFromJulianDay(double julianDay);
/// "yyyy-MM-dd'T'HH:mm:ss.SSS" in UTC.
std::string isoMilliseconds(Date date);

}  // namespace tremoline::kit::lightroom_detail
