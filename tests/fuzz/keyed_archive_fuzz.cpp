// A keyed archive (binary property list): the class allowlist, the depth, value and cycle limits.

#include "fuzz_support.h"
#include "platform/plist/keyed_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::platform;
  KeyedArchiveOptions options;
  options.allowedClasses = {"TMAdjustment"};
  options.maxDepth = 32;
  options.maxValues = 100'000;
  try {
    (void)KeyedArchive::decodeTop(std::span<const std::uint8_t>(data, size), options, "fuzz archive");
  } catch (const PlistError&) {
  }
  return 0;
}
