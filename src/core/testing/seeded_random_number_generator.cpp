#include "core/testing/seeded_random_number_generator.h"

namespace tremoline::core::testing {

float nextFloat(SeededRandomNumberGenerator& generator) { return static_cast<float>(generator.next()) * 0x1p-32f; }

float nextFloat(SeededRandomNumberGenerator& generator, float lower, float upper) {
  const float unit = static_cast<float>(generator.next()) * 0x1p-32f * 0x1p-32f;
  return unit * (upper - lower) + lower;
}

}  // namespace tremoline::core::testing
