#include "kit/metadata/photo_definition.h"

#include "platform/resources/string_table.h"

namespace tremoline::kit {

std::string PhotoMetadata::description() const { return title().value_or(""); }

std::string PhotoMetadata::starRatingText() const {
  auto rating = starRating();
  if (!rating) return platform::localized("Unrated", "Unrated status for the starRating property");
  std::string text;
  for (int i = 0; i < *rating; ++i) text += "\u272A";
  return text;
}

}  // namespace tremoline::kit
