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

/// The kinds a readable source can be converted into by a run: its own list, and a folder tree, which
/// takes every readable source but a folder tree; a folder tree goes to every destination kind but
/// Apple Photos and folder trees. None for the unknown kind.
std::vector<CatalogType> availableDestinations(const CatalogType& source);

/// Whether a run converts `source` into `destination`: `destination` is among availableDestinations.
bool canRunConversion(const CatalogType& source, const CatalogType& destination);

}  // namespace tremoline::kit
