#include "kit/lightroom/lightroom_dates.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/util/date_formatter.h"
#include "kit/metadata/metadata_types.h"

namespace tremoline::kit::lightroom_detail {

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// None beyond what a Date holds (some 292 years either side of 1970): the clock would overflow.
std::optional<Date> fromMilliseconds(std::int64_t ms) {
  if (!metaDateHolds(static_cast<double>(ms) / 1000)) return std::nullopt;
  return Date(std::chrono::milliseconds(ms));
}

}  // namespace

namespace {
std::optional<Date> sqliteDate(std::string_view text, std::optional<int>* zoneOffset);
}  // namespace

std::optional<Date> sqliteDate(std::string_view text) { return sqliteDate(text, nullptr); }

std::optional<LightroomCaptureTime> captureTime(const core::db::DatabaseValue& value) {
  if (const auto* text = value.text()) {
    std::optional<int> offset;
    const auto date = sqliteDate(std::string_view(*text), &offset);
    if (!date) return std::nullopt;
    if (!offset) return LightroomCaptureTime{asLocalWallClock(*date), std::nullopt};
    return LightroomCaptureTime{asLocalWallClock(*date + std::chrono::seconds(*offset)), offset};
  }
  const auto date = sqliteDate(value);
  if (!date) return std::nullopt;
  return LightroomCaptureTime{asLocalWallClock(*date), std::nullopt};
}

bool captureTimeSkipped(std::string_view text) {
  std::optional<int> offset;
  const auto date = sqliteDate(text, &offset);
  if (!date) return false;
  return zoneSkipsWallClock(offset ? *date + std::chrono::seconds(*offset) : *date);
}

namespace {
std::optional<Date> sqliteDate(std::string_view text, std::optional<int>* zoneOffset) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // EXIF's own form ("2019:05:04 10:11:12") is written by other tools into the same column.
  if (!digits(text, 0, 4, year) || text.size() < 10 || (text[4] != '-' && text[4] != ':') || text[7] != text[4] ||
      !digits(text, 5, 2, month) || !digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::size_t at = 10;
  double fraction = 0;
  if (at < text.size() && (text[at] == ' ' || text[at] == 'T')) {
    if (!digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2, minute)) {
      return std::nullopt;
    }
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!digits(text, at + 1, 2, second)) return std::nullopt;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        std::size_t end = at + 1;
        double scale = 0.1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
          fraction += (text[end] - '0') * scale;
          scale /= 10;
          ++end;
        }
        at = end;
      }
    }
  }
  if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
  int offsetSeconds = 0;
  if (at < text.size()) {
    if (text[at] == 'Z' && at + 1 == text.size()) {
      at += 1;
      if (zoneOffset) *zoneOffset = 0;
    } else if ((text[at] == '+' || text[at] == '-') &&
               ((at + 6 == text.size() && text[at + 3] == ':') || at + 5 == text.size() || at + 3 == text.size())) {
      // "+01:00" or, as other tools write it, "+0100" and "+01".
      const std::size_t minutesAt = at + 5 == text.size() ? at + 3 : at + 4;
      int oh = 0, om = 0;
      if (!digits(text, at + 1, 2, oh) || (at + 3 != text.size() && !digits(text, minutesAt, 2, om)) || oh > 23 ||
          om > 59)
        return std::nullopt;
      offsetSeconds = (oh * 3600 + om * 60) * (text[at] == '-' ? -1 : 1);
      if (zoneOffset) *zoneOffset = offsetSeconds;
      at = text.size();
    } else {
      return std::nullopt;
    }
  }
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  return fromMilliseconds(seconds * 1000 + static_cast<std::int64_t>(std::llround(fraction * 1000)));
}
}  // namespace

std::optional<Date> sqliteDate(const core::db::DatabaseValue& value) {
  if (const auto* text = value.text()) return sqliteDate(std::string_view(*text));
  // Beyond some 300,000 years the milliseconds would overflow: no date, as for a real.
  constexpr std::int64_t kLimit = 10'000'000'000'000;
  if (const auto* integer = value.integer()) {
    if (*integer > kLimit || *integer < -kLimit) return std::nullopt;
    return fromMilliseconds(*integer * 1000);
  }
  if (const auto* real = value.real()) {
    if (!std::isfinite(*real) || std::abs(*real) > static_cast<double>(kLimit)) return std::nullopt;
    return fromMilliseconds(static_cast<std::int64_t>(std::llround(*real * 1000)));
  }
  return std::nullopt;
}

// The zone's offset is the one at the wall clock, not at the instant its digits name in UTC: they
// differ for hours around each change of the clocks.
Date asLocalWallClock(Date date) { return floatingDate(date, 0); }

Date fromReferenceSeconds(double seconds) {
  return Date(std::chrono::milliseconds(978307200000LL + static_cast<std::int64_t>(std::llround(seconds * 1000))));
}

std::optional<Date> referenceDateFromReal(const core::db::DatabaseValue& value) {
  const auto* real = value.real();
  if (!real || !(*real > 0) || !metaDateHolds(*real + 978307200.0)) return std::nullopt;
  return fromReferenceSeconds(*real);
}

std::optional<Date> dateFromJulianDay(double julianDay) {
  const double ms = julianDay * 86400000.0;
  if (!std::isfinite(ms) || std::abs(ms) > 9.0e18) return std::nullopt;
  // Julian day 2440587.5 is the Unix epoch.
  const auto j = static_cast<std::int64_t>(ms + (ms >= 0 ? 0.5 : -0.5));
  return fromMilliseconds(j - 210866760000000LL);
}

std::string isoMilliseconds(Date date) {
  static const core::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt());
  return formatter.string(date);
}

}  // namespace tremoline::kit::lightroom_detail
