/*
 * Checks that a date which may be absent survives being packed into the size of a plain date.
 * Absence therefore has to take one of the date's own values, so the tests cover the ends of the
 * range and the one value that is given up.
 */
#include "kit/model/packed_optional_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tremoline::kit {
namespace {

using Date = PackedOptionalDate::Date;
using std::chrono::seconds;

TEST(PackedOptionalDateTest, GivesBackWhatItWasGiven) {
  static_assert(sizeof(PackedOptionalDate) == sizeof(Date));
  const std::vector<std::optional<Date>> values = {
      std::nullopt,
      Date{},                                // the epoch
      Date{seconds(-86400LL * 365 * 200)},   // before 1970
      Date{seconds(978307200)},              // 2001-01-01, the reference date of Apple's catalogs
      Date{seconds(978307200) + std::chrono::nanoseconds(1)},
      Date{seconds(4102444800LL)},           // 2100
      Date::max(),
      Date::min() + Date::duration(1)};
  for (const auto& value : values) {
    SCOPED_TRACE(value ? std::to_string(value->time_since_epoch().count()) : "none");
    const PackedOptionalDate packed = value;
    const std::optional<Date> back = packed;
    EXPECT_EQ(back, value);
    EXPECT_EQ(static_cast<bool>(packed), value.has_value());
    EXPECT_TRUE(packed == value);
    // The fallback of 7 seconds is not among the values, so it can only appear for the absent one.
    EXPECT_EQ(packed.value_or(Date{seconds(7)}), value.value_or(Date{seconds(7)}));
    if (value) {
      EXPECT_EQ(packed->time_since_epoch(), value->time_since_epoch());
    }
  }
}

TEST(PackedOptionalDateTest, TheEarliestDateStaysADateAndResetIsNone) {
  // The absent pattern given as a date is kept as a date, a tick later, never lost as none.
  const PackedOptionalDate earliest = Date::min();
  ASSERT_TRUE(earliest.has_value());
  EXPECT_EQ(*earliest, Date::min() + Date::duration(1));

  PackedOptionalDate packed = Date{seconds(42)};
  packed.reset();
  EXPECT_FALSE(packed.has_value());
  EXPECT_THROW((void)packed.value(), std::bad_optional_access);
  EXPECT_TRUE(PackedOptionalDate() == PackedOptionalDate(std::nullopt));
  // The epoch has a count of zero, yet it is a date and must not read as none.
  EXPECT_FALSE(PackedOptionalDate(Date{}) == PackedOptionalDate());
}

}  // namespace
}  // namespace tremoline::kit
