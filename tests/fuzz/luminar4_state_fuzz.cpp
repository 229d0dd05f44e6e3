// A Luminar 4 edit state, decoded, then read the way a version's adjustments are built from it.

#include <string_view>

#include "fuzz_support.h"
#include "kit/luminar/luminar4_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  try {
    auto state = Luminar4State::decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.state");
    const Luminar4StateProxy proxy(std::move(state));
    PhotoDevelopmentAdjustment develop(CatalogType::luminar4());
    updateFromLuminarState(develop, &proxy);
    (void)proxy.luminarOnlyLayers();
    (void)proxy.orientation();
    if (const auto crop = proxy.cropDescription()) {
      (void)crop->isSynthetic();
      CropAdjustment neutral{};
      applyLuminarCrop(neutral, *crop);
    }
  } catch (const LuminarStateDecodingError&) {
  }
  return 0;
}
