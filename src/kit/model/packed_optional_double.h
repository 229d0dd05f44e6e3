#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace tremoline::kit {

/// An optional double in the 8 bytes of the double: absence is one NaN that no arithmetic makes.
/// The sizes a photo keeps are many per photo and a large catalog holds hundreds of thousands.
class PackedOptionalDouble {
 public:
  constexpr PackedOptionalDouble() = default;
  constexpr PackedOptionalDouble(std::nullopt_t) {}  // NOLINT: as an optional is
  constexpr PackedOptionalDouble(double value)       // NOLINT
      : bits_(std::bit_cast<std::uint64_t>(value) == kAbsent ? kQuietNaN : std::bit_cast<std::uint64_t>(value)) {}
  constexpr PackedOptionalDouble(const std::optional<double>& value)  // NOLINT
      : PackedOptionalDouble(value ? PackedOptionalDouble(*value) : PackedOptionalDouble()) {}

  constexpr operator std::optional<double>() const {  // NOLINT
    return has_value() ? std::optional<double>(std::bit_cast<double>(bits_)) : std::nullopt;
  }
  constexpr bool has_value() const { return bits_ != kAbsent; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr double operator*() const { return std::bit_cast<double>(bits_); }
  double value() const { return std::optional<double>(*this).value(); }
  constexpr double value_or(double otherwise) const { return has_value() ? **this : otherwise; }
  constexpr void reset() { bits_ = kAbsent; }

  friend constexpr bool operator==(const PackedOptionalDouble& a, const PackedOptionalDouble& b) {
    return std::optional<double>(a) == std::optional<double>(b);
  }
  friend constexpr bool operator==(const PackedOptionalDouble& a, const std::optional<double>& b) {
    return std::optional<double>(a) == b;
  }
  friend constexpr bool operator==(const PackedOptionalDouble& a, double b) { return a.has_value() && *a == b; }
  friend constexpr bool operator==(const PackedOptionalDouble& a, std::nullopt_t) { return !a.has_value(); }

 private:
  static constexpr std::uint64_t kAbsent = 0x7ff4'7a61'6273'656eULL;  // a signalling NaN's payload
  static constexpr std::uint64_t kQuietNaN = 0x7ff8'0000'0000'0000ULL;
  std::uint64_t bits_ = kAbsent;
};

}  // namespace tremoline::kit
