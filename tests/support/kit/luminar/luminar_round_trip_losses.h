#pragma once

// What any Luminar catalog written by us does not keep of the Luminar catalog it came from.

#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/model/catalog_type.h"
#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// Each loss with its reason: the written catalog's own identity, volumes, import sessions,
/// collections and state identifiers.
std::vector<AllowedLoss> luminarIntoLuminarLosses();

/// The camera values the run names as lost for each photo ("IMG_0002.JPG: make, lens"): Luminar
/// reads them from the files. Each is allowed for the versions of that photo's file and for those
/// values only; a value lost elsewhere is a fault.
ListingLosses cameraValuesTheRunNames(const CatalogCreatorResult& result, const CatalogType& destination);

}  // namespace tremoline::kit::testing
