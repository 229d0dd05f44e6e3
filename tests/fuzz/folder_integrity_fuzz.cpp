// A folder catalog's integrity file (JSON), in its current and its older form.

#include <stdexcept>

#include "fuzz_support.h"
#include "kit/finder/finder_catalog_integrity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  try {
    auto integrity = FinderCatalogIntegrity::fromJSON(std::string(tremoline::fuzz::text(data, size)));
    (void)integrity.mediaFileUuids();
    (void)integrity.toJSON();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
