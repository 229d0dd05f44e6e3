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
/// The instant `seconds` after 1970-01-01 UTC.
MetaDate metaDateFromUnixSeconds(double seconds);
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
