/*
 * Converts one stored SQLite value to an integer, real, text or blob, choosing by the type it
 * holds at the time. Where no conversion exists, as for NULL or text that is not a number, the
 * result is absent, not zero. Numbers are parsed with from_chars and reals are formatted by
 * SQLite's printf, so the C locale affects neither. Conversions leave the value as it is; takeText
 * empties it.
 */
#include "core/db/database_value.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/db/database_error.h"

namespace tremoline::core::db {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A text that is wholly a number (surrounding blanks allowed), read without the C locale.
std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  // from_chars accepts a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The integer parse comes first because a double cannot hold every 64-bit value:
// 9223372036854775807 comes back exact this way. Text such as "12.9" or "1e3" ends that parse
// early, goes through parseReal and gives 12 or 1000.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  const std::string_view number = trimmed(text);
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) return value;
  if (const auto real = parseReal(number)) {
    // from_chars also reads "inf" and "nan", and casting those or an out-of-range double to an
    // integer is undefined. The limits are -2^63, which fits, and 2^63, which does not, hence the
    // strict upper comparison.
    if (std::isfinite(*real) && *real >= -9.2233720368547758e18 && *real < 9.2233720368547758e18) {
      return static_cast<std::int64_t>(*real);
    }
  }
  return std::nullopt;
}

std::string realText(double value) {
  // SQLite's own REAL-to-TEXT form; its printf ignores the locale.
  char buffer[64];
  // The ! keeps a decimal point, so 3.0 gives "3.0" and not "3"; digits past the fifteenth are
  // rounded away.
  sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", value);
  return buffer;
}

}  // namespace

std::int64_t DatabaseValue::checkedUnsigned(std::uint64_t value) {
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw DatabaseError(ResultCode::range,
                        "unsigned value " + std::to_string(value) + " does not fit an SQLite integer");
  }
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> DatabaseValue::toInteger() const {
  switch (type()) {
    case Type::null:
      return std::nullopt;
    case Type::integer:
      return *integer();
    case Type::real: {
      const double value = *real();
      if (!std::isfinite(value) || value < -9.2233720368547758e18 || value >= 9.2233720368547758e18) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(value);
    }
    case Type::text:
      return parseInteger(*text());
    case Type::blob:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> DatabaseValue::toReal() const {
  switch (type()) {
    case Type::null:
      return std::nullopt;
    case Type::integer:
      // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(*integer());
    case Type::real:
      return *real();
    case Type::text:
      return parseReal(*text());
    case Type::blob:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> DatabaseValue::toText() const {
  switch (type()) {
    case Type::null:
      return std::nullopt;
    case Type::integer:
      return std::to_string(*integer());
    case Type::real:
      return realText(*real());
    case Type::text:
      return *text();
    case Type::blob:
      return std::string(blob()->begin(), blob()->end());
  }
  return std::nullopt;
}

std::optional<std::string> DatabaseValue::takeText() {
  auto* text = std::get_if<std::string>(&storage_);
  if (!text) return std::nullopt;
  std::optional<std::string> taken(std::move(*text));
  // A moved-from string would still count as text, with unspecified contents; the reset makes the
  // value NULL.
  storage_ = std::monostate{};
  return taken;
}

std::optional<Blob> DatabaseValue::toBlob() const {
  switch (type()) {
    case Type::null:
      return std::nullopt;
    case Type::blob:
      return *blob();
    default: {
      // Only integers, reals and text get here, and toText has a value for each. The blob holds
      // the characters, so 42 becomes the two bytes '4' and '2'.
      const std::string bytes = *toText();
      return Blob(bytes.begin(), bytes.end());
    }
  }
}

std::string DatabaseValue::description() const {
  switch (type()) {
    case Type::null:
      return "NULL";
    case Type::integer:
      return std::to_string(*integer());
    case Type::real:
      return realText(*real());
    case Type::text: {
      std::string quoted = "'";
      for (const char c : *text()) {
        quoted += c;
        // Doubled as in an SQL literal: it's becomes 'it''s'.
        if (c == '\'') quoted += '\'';
      }
      return quoted + "'";
    }
    case Type::blob:
      return "<blob of " + std::to_string(blob()->size()) + " bytes>";
  }
  return {};
}

}  // namespace tremoline::core::db
