#pragma once

#include <chrono>
#include <optional>

namespace tremoline::kit {

/// An optional time point in the 8 bytes of the time point: absence is its earliest value, which no
/// catalog's date comes near (one given is kept a tick later). A large catalog's photos keep
/// several dates each.
class PackedOptionalDate {
 public:
  using Date = std::chrono::system_clock::time_point;

  constexpr PackedOptionalDate() = default;
  constexpr PackedOptionalDate(std::nullopt_t) {}  // NOLINT: as an optional is
  constexpr PackedOptionalDate(Date value) : value_(value == kAbsent ? kAbsent + Date::duration(1) : value) {}  // NOLINT
  constexpr PackedOptionalDate(const std::optional<Date>& value)  // NOLINT
      : PackedOptionalDate(value ? PackedOptionalDate(*value) : PackedOptionalDate()) {}

  constexpr operator std::optional<Date>() const {  // NOLINT
    return has_value() ? std::optional<Date>(value_) : std::nullopt;
  }
  constexpr bool has_value() const { return value_ != kAbsent; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr const Date& operator*() const { return value_; }
  constexpr const Date* operator->() const { return &value_; }
  Date value() const { return std::optional<Date>(*this).value(); }
  constexpr Date value_or(Date otherwise) const { return has_value() ? value_ : otherwise; }
  constexpr void reset() { value_ = kAbsent; }

  friend constexpr bool operator==(const PackedOptionalDate& a, const PackedOptionalDate& b) {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator==(const PackedOptionalDate& a, const std::optional<Date>& b) {
    return std::optional<Date>(a) == b;
  }
  friend constexpr bool operator==(const PackedOptionalDate& a, std::nullopt_t) { return !a.has_value(); }

 private:
  static constexpr Date kAbsent = Date::min();
  Date value_ = kAbsent;
};

}  // namespace tremoline::kit
