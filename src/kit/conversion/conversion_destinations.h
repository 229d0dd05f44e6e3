#pragma once

#include <optional>
#include <vector>

#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// The kinds a source kind can be converted into, in display order; none for kinds that are never sources.
std::optional<std::vector<CatalogType>> conversionDestinations(const CatalogType& source);

/// Whether converting `source` into `destination` is a conversion; a kind is never its own destination.
/// Kinds are compared by raw value only.
bool canConvert(const CatalogType& source, const CatalogType& destination);

}  // namespace tremoline::kit
