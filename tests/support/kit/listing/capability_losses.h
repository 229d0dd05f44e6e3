#pragma once

// The allowed differences of a conversion taken from the destination's row of the capability
// table: a round trip allows exactly what the run reports as lost.

#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/destination_capabilities.h"
#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// One allowed loss per listing field of every loss of the row, with the row's loss text as reason.
std::vector<AllowedLoss> capabilityLosses(const DestinationCapabilities& capabilities);
/// The same for a destination kind and generation; fails the test for a kind without a row.
std::vector<AllowedLoss> capabilityLosses(const CatalogType& destination, const std::string& generation = {});
/// The row's losses as the run reports them: a loss of a photo's, master's or video's own values
/// (or a value the destination gives it, as Luminar's one mark) is allowed only for the rows of the
/// items the run names under it, matched by the report's name ("2019/IMG_0001.JPG" where two files
/// share a name, "IMG_0001.JPG (Black and white)" for a copy; a master's or video's name covers its
/// versions, a version's name that version alone), and where a name says which camera values a photo
/// loses ("IMG_0002.JPG: make, lens"), only for those; the other losses as `capabilityLosses` allows
/// them. Fails the test for a named camera value it cannot place.
ListingLosses capabilityLossesTheRunNames(const DestinationCapabilities& capabilities,
                                          const CatalogCreatorResult& result);
/// The same for a destination kind and generation, followed by what `also` allows.
ListingLosses capabilityLossesTheRunNames(const CatalogType& destination, const std::string& generation,
                                          const CatalogCreatorResult& result, ListingLosses also = {});
/// The names of the items the run reports under `loss`, in the report's order.
std::vector<std::string> namesReportedLost(const CatalogCreatorResult& result, const DestinationLoss& loss);
/// What a folder tree written by the folder writer adds of its own: the dated folders it lays the
/// files out in, which its reader lists as folders and as albums. Table losses cover only what the
/// source had, so these are recorded apart.
std::vector<AllowedLoss> folderTreeLayoutRecording();
/// `losses` followed by `more`.
std::vector<AllowedLoss> joined(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more);

}  // namespace tremoline::kit::testing
