// A stored XMP blob (length prefix and zlib stream, or plain text), inflated as the Lightroom reader
// does, then read as a packet.

#include <vector>

#include "fuzz_support.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/xmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  // Each input gets the whole budget: the run's total is tested on its own.
  MetaUtilities::setInflationBudget(64ULL * 1024 * 1024);
  try {
    const auto packet = MetaUtilities::uncompressedBlob(std::vector<std::uint8_t>(data, data + size));
    (void)XMPFile::fromData(packet);
  } catch (const CompressedBlobError&) {
  }
  return 0;
}
