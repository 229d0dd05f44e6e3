// An ON1 Photo RAW sidecar (.on1, JSON): its master version and every version of the master.

#include "fuzz_support.h"
#include "kit/sidecars/sidecar_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const auto path = tremoline::fuzz::inputFile(data, size, "IMG_0001.on1");
  const auto master = tremoline::fuzz::privateFolder() + "/IMG_0001.CR2";
  if (auto values = readON1SideCar(path, master)) (void)sideCarPosition(*values);
  if (auto versions = readON1SideCarVersions(path, master)) {
    for (const auto& values : *versions) (void)sideCarPosition(values);
  }
  return 0;
}
