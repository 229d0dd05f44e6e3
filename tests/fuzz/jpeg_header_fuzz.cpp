// JPEG headers read without libvips: whatever the direct reading answers, libvips must answer the same.

#include <cstdlib>

#include "core/imaging/detail/jpeg_header.h"
#include "core/imaging/detail/vips_bridge.h"
#include "fuzz_support.h"

// Reads one JPEG header in two ways and aborts when they disagree. The direct reader may decline
// an input, which ends the run before libvips is asked; once it answers, libvips must answer too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::core::imaging_detail;
  const auto direct = jpegHeaderInfo(data, size);
  if (!direct) return 0;
  const auto byLibvips = probeByLibvips(data, size);
  // Only this direction is an error: bytes the direct reader declines have already returned above,
  // whatever libvips would say.
  if (!byLibvips) std::abort();
  // Resolutions are compared with no tolerance.
  const bool same = direct->width == byLibvips->width && direct->height == byLibvips->height &&
                    direct->bands == byLibvips->bands && direct->colorModel == byLibvips->colorModel &&
                    direct->orientation == byLibvips->orientation &&
                    direct->xResolution == byLibvips->xResolution && direct->yResolution == byLibvips->yResolution &&
                    direct->icc == byLibvips->icc && direct->loader == byLibvips->loader &&
                    direct->typeIdentifier == byLibvips->typeIdentifier;
  if (!same) std::abort();
  return 0;
}
