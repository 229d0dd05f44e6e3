/*
 * Checks that a double which may be absent survives being packed into the size of a plain double.
 * With no room for a flag, absence is a bit pattern of the double itself, so the tests compare
 * bits and take special care with NaN.
 */
#include "kit/model/packed_optional_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tremoline::kit {
namespace {

TEST(PackedOptionalDoubleTest, GivesBackWhatItWasGiven) {
  static_assert(sizeof(PackedOptionalDouble) == sizeof(double));
  const std::vector<std::optional<double>> values = {std::nullopt,
                                                     0.0,
                                                     -0.0,
                                                     1.5,
                                                     -4032.0,
                                                     6000.25,
                                                     std::numeric_limits<double>::infinity(),
                                                     std::numeric_limits<double>::denorm_min(),
                                                     std::numeric_limits<double>::max()};
  for (const auto& value : values) {
    SCOPED_TRACE(value ? std::to_string(*value) : "none");
    const PackedOptionalDouble packed = value;
    const std::optional<double> back = packed;
    ASSERT_EQ(back.has_value(), value.has_value());
    EXPECT_EQ(static_cast<bool>(packed), value.has_value());
    if (value) {
      // Compared as bits because 0.0 == -0.0 holds for doubles, and a lost sign would go
      // unnoticed.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(*value));
      EXPECT_EQ(packed.value_or(7.0), *value);
      EXPECT_TRUE(packed == *value);
    } else {
      EXPECT_EQ(packed.value_or(7.0), 7.0);
      EXPECT_TRUE(packed == std::nullopt);
    }
    EXPECT_TRUE(packed == value);
  }
}

TEST(PackedOptionalDoubleTest, ANaNIsAValueAndResetIsNone) {
  // Any NaN given, even one of the absent pattern, stays a value.
  for (const double nan : {std::numeric_limits<double>::quiet_NaN(), std::bit_cast<double>(0x7ff47a616273656eULL)}) {
    const PackedOptionalDouble packed = nan;
    ASSERT_TRUE(packed.has_value());
    EXPECT_TRUE(std::isnan(*packed));
    // A NaN is unequal to itself, so the check above has to use isnan rather than a comparison.
    EXPECT_FALSE(packed == packed);  // as an optional's NaN compares
  }
  PackedOptionalDouble packed = 2.0;
  packed.reset();
  EXPECT_FALSE(packed.has_value());
  EXPECT_THROW((void)packed.value(), std::bad_optional_access);
  // Two absent values are equal, as two empty optionals are, although two NaN values are not.
  EXPECT_TRUE(PackedOptionalDouble() == PackedOptionalDouble(std::nullopt));
}

}  // namespace
}  // namespace tremoline::kit
