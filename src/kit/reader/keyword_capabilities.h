#pragma once

// The keyword capability of readers, and of definitions whose files carry keywords inside them.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/model/catalog_definitions.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// Readers that carry keywords.
class HasKeywords : public virtual CatalogHelper {
 public:
  /// The same manager on every call, filled once the reader has loaded.
  virtual std::shared_ptr<KeywordManager> keywordManager() = 0;
  /// The registered keywords of the photo; absent when the reader holds no record for it.
  virtual std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) = 0;
  /// Every photo version's keywords in one reading, without the versions' objects: `visit` is given
  /// each version's uuid (of any version the catalog holds, also one the reader never registered)
  /// and its keywords as `keywords` gives them, where it carries any. False for a reader that knows
  /// them only with each photo, or could not read them all: the caller then asks each photo.
  using PhotoKeywordsVisit = std::function<void(std::string_view versionUuid, const std::vector<CatalogKeyword>&)>;
  virtual bool forEachPhotoVersionKeywords(const PhotoKeywordsVisit& /*visit*/) { return false; }
};

/// A photo definition whose file carries keywords inside it.
class HasEmbededKeywords : public virtual PhotoDefinition {
 public:
  virtual void registerEmbeddedKeywords(HasKeywords& in) = 0;
};

}  // namespace tremoline::kit
