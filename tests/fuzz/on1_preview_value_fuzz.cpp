// A value of ON1's preview store (JSON under "3" + a version's identifier).

#include "fuzz_support.h"
#include "kit/sidecars/on1_preview_databases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tremoline::kit::ON1PreviewDatabases::previewRecordFromValue(std::string(tremoline::fuzz::text(data, size)));
  return 0;
}
