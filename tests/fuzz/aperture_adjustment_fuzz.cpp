// An Aperture adjustment archive: the class allowlist and limits of its decoding, then every
// parameter read and the translation into a stack.

#include "fuzz_support.h"
#include "kit/aperture/aperture_adjustments.h"
#include "platform/plist/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline;
  std::optional<platform::PlistDict> root;
  try {
    root = kit::decodeApertureAdjustmentArchive(std::span<const std::uint8_t>(data, size), "fuzz adjustment");
  } catch (const platform::PlistError&) {
    return 0;
  }
  if (!root) return 0;
  for (const char* name : {"RKExposureOperation", "RKEnhanceOperation", "RKCurvesOperation", "RKWhiteBalanceOperation",
                           "RKLevelsOperation", "RKVignetteOperation", "RKFlipOperation", "RKCropOperation",
                           "RKRedEyeOperation", "RKChannelMixerOperation", "RKSharpenOperation", "Unknown"}) {
    kit::ApertureImageAdjustmentData entry(name, "U", 1, 0, *root, size % 2 == 0);
    kit::ApertureImageAdjustmentStack stack(false, 0, 0, {4000, 3000});
    entry.update(stack);
    (void)stack.description();
  }
  return 0;
}
