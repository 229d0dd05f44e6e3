#pragma once

// The value forms every section of the listing shares: absent values, instants, capture times,
// offsets, flags and labels as the rows of every catalog kind spell them.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_listing.h"

namespace tremoline::kit::listing_detail {

inline ListingValue none() { return std::monostate{}; }

template <class T>
ListingValue value(const std::optional<T>& v) {
  if (!v) return none();
  if constexpr (std::is_same_v<T, bool>) {
    return *v;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::int64_t>(*v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(*v);
  } else {
    return ListingValue(*v);
  }
}

/// None for an empty text or list.
std::optional<std::string> nonEmpty(std::optional<std::string> text);
std::optional<std::vector<std::string>> nonEmpty(std::optional<std::vector<std::string>> texts);
/// The texts joined with ", ".
std::optional<std::string> joinedText(const std::optional<std::vector<std::string>>& texts);
/// An instant in UTC, with its milliseconds when there are any.
std::string utcText(const Date& date);
ListingValue dateValue(const std::optional<Date>& date);
/// A capture time as RFC 3339: the recorded wall clock, the milliseconds when there are any, and
/// the offset where the catalog kept one.
ListingValue captureDateValue(const std::optional<Date>& date, std::optional<int> offsetSeconds);
/// "-05:00": the offset from UTC the catalog recorded beside a wall-clock time.
ListingValue offsetValue(const std::optional<int>& seconds);
/// "pick", "reject" or "none".
std::string flagText(PhotoStatusFlag flag);
std::string lowercase(std::string text);

}  // namespace tremoline::kit::listing_detail
