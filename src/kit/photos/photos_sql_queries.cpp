#include "kit/photos/photos_sql_queries.h"

namespace tremoline::kit {

std::optional<NewApplePhotosSQLQueries> newApplePhotosSQLQuery(std::string_view text) {
  for (std::size_t index = 0; index < photos_detail::kSQLQueryTexts.size(); ++index) {
    if (photos_detail::kSQLQueryTexts[index] == text) return static_cast<NewApplePhotosSQLQueries>(index);
  }
  return std::nullopt;
}

}  // namespace tremoline::kit
