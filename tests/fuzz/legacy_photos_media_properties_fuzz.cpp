// The image properties an older Apple Photos library keeps per master, decoded and turned into the
// EXIF and IPTC records a conversion writes.

#include "fuzz_support.h"
#include "kit/legacyphotos/apple_photos_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  try {
    const auto properties = ApplePhotosMediaProperties::decode(std::span<const std::uint8_t>(data, size));
    (void)ApplePhotosMetadataObject::makeEXIF(properties);
    (void)ApplePhotosMetadataObject::makeIPTC(properties, std::vector<CatalogKeyword>{}, std::vector<std::string>{});
  } catch (const std::exception&) {
  }
  return 0;
}
