#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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
  /// "BinData of size 20: [5, 0, 20]": the largest count, then the bins, for the log.
  std::string debugDescription() const;
};

/// Bins `counts` into `numberOfIntervals` equal intervals from `start` to `end`; a missing bound is a
/// calendar day before the earliest (after the latest) count dated after 1900 and before 2100, the
/// others left out. An empty list gives no range and empty bins: nothing of an earlier catalog stays.
TimelineBins timelineBins(const std::vector<core::CountOnDate>& counts, int numberOfIntervals = 20,
                          std::optional<TimelineBins::Date> start = std::nullopt,
                          std::optional<TimelineBins::Date> end = std::nullopt);

/// One year boundary of the timeline's axis.
struct YearSeparator {
  int year = 0;
  /// Where the boundary lies, and how long its year is, as fractions of the whole range (in days).
  double offset = 0;
  double length = 0;
  /// The separator's x in a chart `width` wide: round(offset × (width - 10) + 5) - 0.5.
  double x = 0;
};

/// The year axis of a timeline `width` wide whose labels are `labelWidth` wide ("8888" in the
/// label font): a separator at 1 January 00:01 GMT of every (or every second) year after the first,
/// and how many years one label stands for.
struct YearAxis {
  int dilutionFactor = 1;
  int labelCapacity = 0;
  int yearsPerLabel = 0;
  std::vector<YearSeparator> separators;
  /// Whether label i (of `separators`) is shown: every yearsPerLabel-th, never the last.
  bool labelShown(std::size_t index) const;
  /// Whether separator i reaches the top in the separator colour (a labelled year, or every year
  /// when the labels all fit); the others stand 30 points shorter, thin and in the axis colour.
  bool separatorTall(std::size_t index) const;
  /// The width of label i: the years it stands for (its own year at least), at `width`; 0 when no
  /// label fits.
  double labelWidth(std::size_t index, double width) const;
};
YearAxis yearAxis(TimelineBins::Date start, TimelineBins::Date end, double width, double labelWidth,
                  int previousDilutionFactor = 1);
/// The axis built for new data, laid out again at another width: the separators and the dilution
/// stay as built, how many labels fit and how many years each stands for follow the width.
YearAxis relaidYearAxis(const YearAxis& built, TimelineBins::Date start, TimelineBins::Date end, double width,
                        double labelWidth);

}  // namespace tremoline::app
