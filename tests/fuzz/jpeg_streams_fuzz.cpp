// Embedded JPEG streams cut out of a file (previews inside raw files and preview caches).

#include <cstdlib>

#include "core/imaging/jpeg_stream_scanner.h"
#include "core/util/jpeg_stream_helpers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::core;
  const std::span<const std::uint8_t> bytes(data, size);
  for (const auto& range : jpegStreamRanges(bytes)) {
    if (range.begin > range.end || range.end > size) std::abort();
  }
  (void)lastJPEGStreamRange(bytes);
  const Bytes copy(data, data + size);
  (void)jpegImages(copy);
  (void)largestJPEGImage(copy);
  return 0;
}
