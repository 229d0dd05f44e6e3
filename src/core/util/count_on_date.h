#pragma once

#include <cstdint>
#include <string>

#include "core/util/date_formatter.h"

namespace tremoline::core {

/// One day of a catalog's timeline and how many photos fall on it.
struct CountOnDate {
  CountOnDate(Date date, std::int64_t count) : date(date), count(count) {}

  Date date;
  std::int64_t count = 0;

  /// Same point in time and same count.
  bool operator==(const CountOnDate& other) const { return date == other.date && count == other.count; }
  // Ordering goes by count only, so the largest element is a day with the most photos.
  bool operator<(const CountOnDate& other) const { return count < other.count; }
  bool operator<=(const CountOnDate& other) const { return count <= other.count; }
  bool operator>(const CountOnDate& other) const { return count > other.count; }
  bool operator>=(const CountOnDate& other) const { return count >= other.count; }

  /// "Count: <count> onDate: <yyyy-MM-dd'T'HH:mm:ss.SSS>Z", always in UTC.
  std::string debugDescription() const;
};

}  // namespace tremoline::core
