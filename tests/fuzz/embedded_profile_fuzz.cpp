// The first bytes of a master file, walked for an embedded colour profile before any decoder sees it.

#include <cstdlib>

#include "core/imaging/embedded_profile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::core;
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool wholeFile : {true, false}) {
    const auto found = scanEmbeddedProfile(bytes, wholeFile);
    // A profile is assembled from the segments' payloads: never more than the bytes walked.
    if (found.scan != EmbeddedProfileScan::found && !found.icc.empty()) std::abort();
    if (found.icc.size() > size) std::abort();
    // A file that is all there never asks for more of itself.
    if (wholeFile && found.scan == EmbeddedProfileScan::needsMore) std::abort();
  }
  return 0;
}
