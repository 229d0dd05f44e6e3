// A photo's own EXIF, IPTC, XMP and Photoshop resources, read through Exiv2 and our decoding of
// what it hands on as bytes (user comments, Windows' tags, the IPTC digest beside the record).

#include "fuzz_support.h"
#include "kit/metadata/exiv/exiv_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const auto path = tremoline::fuzz::inputFile(data, size, "photo.jpg");
  (void)ExivLib::imageProperties(path);
  return 0;
}
