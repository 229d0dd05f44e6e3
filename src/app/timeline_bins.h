#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/util/count_on_date.h"

namespace tremoline::app {

/// The photo counts of a catalog summed over equal intervals of its time range.
struct TimelineBins {
  using Date = std::chrono::system_clock::time_point;
  std::vector<std::int64_t> bins;
  std::int64_t maxCount = 0;
  std::optional<Date> startDate;
  std::optional<Date> endDate;

  /// The start and the end (the next bin's start) of one bin; none without a range.
  std::optional<std::pair<Date, Date>> range(std::size_t bin) const;
};

/// Bins `counts` into `numberOfIntervals` equal intervals from `start` to `end`; a missing bound is a
/// calendar day before the earliest (after the latest) count dated after 1900 and before 2100, the
/// others left out. An empty list gives no range and empty bins: nothing of an earlier catalog stays.
TimelineBins timelineBins(const std::vector<core::CountOnDate>& counts, int numberOfIntervals = 20,
                          std::optional<TimelineBins::Date> start = std::nullopt,
                          std::optional<TimelineBins::Date> end = std::nullopt);

}  // namespace tremoline::app
