// A DxO PhotoLab settings file (.dop): the parser, then the sidecar's versions and previews.

#include "fuzz_support.h"
#include "kit/model/version_preview.h"
#include "kit/sidecars/sidecar_definitions.h"

// Tries the bytes in memory first, where a DOPParseError is an accepted outcome, then as a file
// through the sidecar reader, where no exception is caught.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  try {
    const DOPParser parser{std::string(tremoline::fuzz::text(data, size))};
    (void)dxoFileVersionNumber(parser.root().get());
  } catch (const DOPParseError&) {
  }
  const auto path = tremoline::fuzz::inputFile(data, size, "IMG_0001.CR2.dop");
  if (auto versions = readDxOSideCar(path)) {
    for (const auto& values : *versions) {
      (void)sideCarPosition(values);
      // Previews are looked up by version identifier, so versions without one are skipped.
      if (values.versionUuid) (void)readDxOPreviews(path, *values.versionUuid);
    }
  }
  return 0;
}
