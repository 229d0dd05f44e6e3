#include "kit/metadata/catalog_keyword.h"

#include <functional>

#include "core/util/text_encoding.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

int compareNormalizedText(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  // UTF-8 byte order is scalar-value order.
  int c = core::composedText(a).compare(core::composedText(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<CatalogKeywordType> catalogKeywordTypeFromRawValue(int raw) {
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<CatalogKeywordType>(raw);
}

CatalogKeyword::CatalogKeyword(std::int64_t keywordId) : id(keywordId), _uuid(platform::randomUUIDText()) {}

CatalogKeyword::CatalogKeyword(std::int64_t keywordId, std::string uuid, std::optional<std::string> keywordName,
                               std::optional<std::int64_t> parentId, std::optional<std::string> keywordSearchName,
                               bool referenced, std::optional<CatalogKeywordType> keywordType)
    : id(keywordId),
      _uuid(std::move(uuid)),
      name(std::move(keywordName)),
      parent(parentId),
      searchName(std::move(keywordSearchName)),
      isReferenced(referenced),
      type(keywordType) {}

std::string CatalogKeyword::description() const {
  return name.value_or("???") + (isReferenced ? "(*) [" : " [") + std::to_string(id) + "]";
}

bool CatalogKeyword::operator==(const CatalogKeyword& other) const {
  return compareNormalizedText(_uuid, other._uuid) == 0;
}

bool CatalogKeyword::operator<(const CatalogKeyword& other) const {
  if (!name) return other.name.has_value();
  if (!other.name) return false;
  return compareNormalizedText(*name, *other.name) < 0;
}

std::size_t CatalogKeywordHash::operator()(const CatalogKeyword& keyword) const noexcept {
  return std::hash<std::string>()(core::composedText(keyword._uuid));
}

}  // namespace tremoline::kit
