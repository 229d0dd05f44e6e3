#pragma once

#include <string>

#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

/// The one road from a path on disk to a catalog reader. Nothing is cached: every call looks at the
/// file system afresh.
class CatalogHelperFactory {
 public:
  CatalogHelperFactory() = delete;

  /// The catalog kind at the path; throws CatalogError.
  static CatalogType getCatalogType(const std::string& path);
  /// A new, not yet loaded reader for the path; throws CatalogError: cannotLoad with the reader's
  /// failure text when its constructor gives nothing, notImplemented when this build has no reader
  /// for the kind.
  static CatalogHelperPtr getCatalogHelper(const std::string& path, const CatalogHelperConfiguration& configuration,
                                           const CatalogKindRegistry& registry = CatalogKindRegistry::shared());
};

}  // namespace tremoline::kit
