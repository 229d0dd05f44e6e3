// A JSON file of a Google Photos takeout: photo metadata or album file, and their timestamps.

#include "fuzz_support.h"
#include "kit/takeout/google_photo_models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const auto text = tremoline::fuzz::text(data, size);
  try {
    const auto file = decodeTakeoutMetadata(text, "IMG_0001.jpg.json");
    if (file.photo) {
      (void)file.photo->photoTakenDate();
      (void)file.photo->signature();
    }
    if (file.album) (void)file.album->signature();
  } catch (const TakeoutMetadataError&) {
  }
  (void)takeoutTimestampSeconds(text.substr(0, 64));
  return 0;
}
