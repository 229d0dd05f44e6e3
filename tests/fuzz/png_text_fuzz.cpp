// The text chunks of a PNG file.

#include "fuzz_support.h"
#include "kit/metadata/png_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tremoline::kit::PngImage::readTextChunks(tremoline::fuzz::inputFile(data, size, "image.png"));
  return 0;
}
