// Apple Photos adjustment data: the bytes as the raw-DEFLATE "adjustmentData" entry (inflate bound,
// then the document) and as the JSON document itself (depth bound, entry by entry), then the reads
// the Photos reader makes of a decoded document.

#include "fuzz_support.h"
#include "kit/model/catalog_errors.h"
#include "kit/photos/photos_adjustment_data.h"

namespace {

void use(const tremoline::kit::PHAdjustmentContainer& container) {
  using Type = tremoline::kit::PHAdjustmentContainer::AdjustmentType;
  if (const auto crop = container.cropSettings()) (void)crop->isAutoCropOfStraighten();
  (void)container.whiteBalance();
  (void)container.smartTone();
  (void)container.curves();
  (void)container.smartColor();
  (void)container.smartBlackAndWhite();
  (void)container.proSharpen();
  (void)container.noiseReduction();
  (void)container.isEnabled(Type::RKNoiseReductionOperation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tremoline::kit::CatalogError;
  using tremoline::kit::PHAdjustmentContainer;
  try {
    use(PHAdjustmentContainer::decodeAdjustmentData(std::span<const std::uint8_t>(data, size)));
  } catch (const CatalogError&) {
  }
  try {
    use(PHAdjustmentContainer::decode(tremoline::fuzz::text(data, size)));
  } catch (const CatalogError&) {
  }
  return 0;
}
