#pragma once

// One keyword of a catalog, as readers give it and the metadata container writes it into IPTC and
// XMP records; the model keeps them in its keyword registry (kit/model/keywords.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/metadata/photo_definition.h"

namespace tremoline::kit {

enum class CatalogKeywordType : int { none = 0, person = 1, place = 2, event = 3, folder = 4 };
std::optional<CatalogKeywordType> catalogKeywordTypeFromRawValue(int raw);

/// One keyword of a catalog. Identity is the uuid alone; keywords order by name (nameless first).
class CatalogKeyword : public virtual CatalogObject {
 public:
  /// A keyword with a fresh random uuid and nothing else (the synthetic root of a tree uses id -1).
  explicit CatalogKeyword(std::int64_t keywordId);
  CatalogKeyword(std::int64_t keywordId, std::string uuid, std::optional<std::string> keywordName,
                 std::optional<std::int64_t> parentId, std::optional<std::string> keywordSearchName, bool referenced,
                 std::optional<CatalogKeywordType> keywordType);
  CatalogKeyword(const CatalogKeyword&) = default;
  CatalogKeyword& operator=(const CatalogKeyword&) = default;

  std::int64_t id = 0;
  std::string _uuid;
  std::optional<std::string> name;
  std::optional<std::int64_t> parent;
  std::optional<std::string> searchName;
  bool isReferenced = false;
  std::optional<CatalogKeywordType> type;
  /// Lightroom's export choices for the keyword; other catalogs have none and keep these.
  bool includeOnExport = true;
  bool includeParents = true;
  bool includeSynonyms = true;
  /// Other names of the keyword, as the catalog lists them.
  std::vector<std::string> synonyms;

  std::string uuid() const override { return _uuid; }
  /// "Travel(*) [12]" for a referenced keyword, "??? [7]" for a nameless unreferenced one.
  std::string description() const override;

  bool operator==(const CatalogKeyword& other) const;
  /// By name in Unicode-normalised text order; a nameless keyword sorts first.
  bool operator<(const CatalogKeyword& other) const;
};

struct CatalogKeywordHash {
  std::size_t operator()(const CatalogKeyword& keyword) const noexcept;
};
/// At most one keyword per uuid.
using CatalogKeywordSet = std::unordered_set<CatalogKeyword, CatalogKeywordHash>;

/// Compares texts after Unicode canonical normalisation (NFC), then by scalar values.
int compareNormalizedText(const std::string& a, const std::string& b);

}  // namespace tremoline::kit
