#pragma once

#include <cstdint>
#include <limits>

namespace tremoline::core::testing {

/// A reproducible generator: a linear congruential step (seed * 1664525 + 1013904223, modulo 2^64)
/// whose state is the seed. The same seed always gives the same sequence. Not for cryptography.
/// Satisfies std::uniform_random_bit_generator.
struct SeededRandomNumberGenerator {
  using result_type = std::uint64_t;

  explicit SeededRandomNumberGenerator(std::uint64_t initialSeed) : seed(initialSeed) {}

  /// The new state, which is also the result.
  std::uint64_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  }
  std::uint64_t operator()() { return next(); }
  static constexpr std::uint64_t min() { return 0; }
  static constexpr std::uint64_t max() { return std::numeric_limits<std::uint64_t>::max(); }

  std::uint64_t seed;
};

/// next() as a float (rounded to nearest) times 2^-32: a value between 0 and 2^32.
float nextFloat(SeededRandomNumberGenerator& generator);
/// next() scaled into [lower, upper], in single precision.
float nextFloat(SeededRandomNumberGenerator& generator, float lower, float upper);

}  // namespace tremoline::core::testing
