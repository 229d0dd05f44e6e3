#pragma once

// Locale-independent number texts shared by the metadata sources (printf and streams follow
// the process locale, which may write a decimal comma).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit::metadata_detail {

/// `value` with `precision` decimals ("%.*f" in the C locale).
std::string fixed(double value, int precision);
/// Shortest round-trip text, with ".0" added to whole numbers ("30.0", "2.5", "1e-05").
std::string shortest(double value);
/// Shortest round-trip text without the ".0" ("30", "2.5").
std::string plainNumber(double value);
/// The whole text as a floating-point number (no blanks, no trailing characters).
std::optional<double> parseDouble(std::string_view text);
/// The whole text as a decimal integer with an optional sign.
std::optional<int64_t> parseInteger(std::string_view text);
/// An XMP rating, which XMP types as a real: "4.0" (and "4,0", as a writer in a decimal-comma locale
/// puts it) is 4 stars. A fraction is held as the nearest of 0 to 5 stars, none below 0, and marked.
struct RatingNumber {
  std::optional<int> stars;
  bool fraction = false;
};
std::optional<RatingNumber> parseRating(std::string_view text);
/// Blanks, tabs and line ends removed at both ends.
std::string_view trim(std::string_view text);
std::string toLower(std::string_view text);
/// Splits at `separator`, keeping empty pieces.
std::vector<std::string> split(std::string_view text, char separator);

}  // namespace tremoline::kit::metadata_detail

#include "kit/metadata/metadata_types.h"

namespace tremoline::kit::metadata_detail {

/// A date written with an ICU pattern in locale en_US_POSIX, in `zone` (or the system's zone).
std::string formatDate(MetaDate date, const std::string& pattern, const std::optional<MetaTimeZone>& zone);
/// A whole text read with an ICU pattern in locale en_US_POSIX, in `zone` (or the system's zone).
std::optional<MetaDate> parseDate(const std::string& text, const std::string& pattern,
                                  const std::optional<MetaTimeZone>& zone);

/// A wall-clock time's fields as a parse in the system's zone sets them.
struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::optional<int> millisecond;
};
/// The date `parseDate(text, pattern, std::nullopt)` gives for a text whose fields these are (the
/// pattern's fields are exactly these), without reading the text; none where the calendar refuses them.
std::optional<MetaDate> dateOfFields(const DateFields& fields, const std::string& pattern);

}  // namespace tremoline::kit::metadata_detail
