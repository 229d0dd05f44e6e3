// A property list, XML or binary, parsed and written back in both forms.

#include "fuzz_support.h"
#include "platform/plist/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::platform;
  try {
    const auto value = Plist::parse(std::span<const std::uint8_t>(data, size), "fuzz.plist");
    (void)Plist::serialize(value, PlistFormat::binary);
    (void)Plist::toXml(value);
  } catch (const PlistError&) {
  }
  return 0;
}
