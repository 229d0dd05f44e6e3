/*
 * Turns a photo's metadata into display text: its title, or an empty string without one, and its
 * rating as stars.
 */
#include "kit/metadata/photo_definition.h"

#include <algorithm>

#include "platform/resources/string_table.h"

namespace tremoline::kit {

std::string PhotoMetadata::description() const { return title().value_or(""); }

std::string PhotoMetadata::starRatingText() const {
  auto rating = starRating();
  // Tests for absence, not zero: a rating of 0 goes on to starsText and gives an empty string.
  if (!rating) return platform::localized("Unrated", "Unrated status for the starRating property");
  return starsText(*rating);
}

std::string starsText(std::int64_t rating) {
  std::string text;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(rating, 5); ++i) text += "\u272A";
  return text;
}

}  // namespace tremoline::kit
