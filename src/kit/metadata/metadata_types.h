#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tremoline::kit {

/// An absolute instant, as every metadata date is kept (time zones travel beside it).
using MetaDate = std::chrono::system_clock::time_point;

/// Seconds since 1970-01-01 UTC, with fraction.
double metaDateToUnixSeconds(MetaDate date);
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

}  // namespace tremoline::kit
