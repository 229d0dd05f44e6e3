// A movie's boxes, walked for the XMP packet inside it (MP4 "uuid", QuickTime moov/udta/XMP_), and
// the packet read as a sidecar's.

#include "fuzz_support.h"
#include "kit/metadata/meta_container.h"
#include "kit/sidecars/sidecar_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const auto path = tremoline::fuzz::inputFile(data, size, "clip.mov");
  (void)embeddedXMPPacket(path);
  (void)readMovieXMP(path);
  return 0;
}
