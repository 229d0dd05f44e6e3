/*
 * Supplies the losses a Luminar round-trip comparison may accept: a fixed list, and the camera
 * values, which are looked up for the destination and narrowed to what the run reported.
 */
#include "support/kit/luminar/luminar_round_trip_losses.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/conversion/destination_capabilities.h"
#include "support/kit/listing/capability_losses.h"

namespace tremoline::kit::testing {

namespace {

// Compared as whole text with the what of the destination's declared losses, so the two must stay
// identical or the lookup finds nothing.
constexpr const char* kCameraValues = "Camera values the files do not hold";

const DestinationLoss* cameraValuesLoss(const CatalogType& destination) {
  const auto* row = DestinationCapabilities::of(destination);
  if (!row) return nullptr;
  for (const auto& loss : row->losses)
    if (loss.what == kCameraValues) return &loss;
  return nullptr;
}

}  // namespace

std::vector<AllowedLoss> luminarIntoLuminarLosses() {
  return {
      {"library", "*", "the written catalog is a new one, with its own name and identity"},
      {"masters", "importSession", "the writer makes its own import sessions, one per import date"},
      {"imports", "", "the writer makes its own import sessions, one per import date"},
      {"volumes", "*", "the written catalog describes this machine's volume as it finds it now"},
      {"albums", "", "the writer's own collections", "album:", true},
      {"versions", "stateId", "every written state gets a fresh identifier"},
  };
}

ListingLosses cameraValuesTheRunNames(const CatalogCreatorResult& result, const CatalogType& destination) {
  const auto* loss = cameraValuesLoss(destination);
  if (!loss) {
    // ADD_FAILURE marks the test as failed but lets it run on; the empty result then allows no
    // camera value.
    ADD_FAILURE() << "no loss \"" << kCameraValues << "\" for " << destination.name();
    return {};
  }
  // Holds this single loss, so the destination's other declared losses are not allowed through
  // this function.
  DestinationCapabilities only{destination, "", destination.name(), {*loss}};
  return capabilityLossesTheRunNames(only, result);
}

}  // namespace tremoline::kit::testing
