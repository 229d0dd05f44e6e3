// An XMP packet or sidecar file: the document, its EXIF and IPTC, and the sidecar's values.

#include "fuzz_support.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/sidecars/sidecar_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  if (auto xmp = XMPFile::fromData(text)) {
    (void)exifFromXMP(*xmp);
    (void)iptcFromXMP(*xmp);
    (void)xmp->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"});
    (void)xmp->text(true);
  }
  if (auto values = readXMPSideCar(tremoline::fuzz::inputFile(data, size, "IMG_0001.xmp"))) {
    (void)sideCarPosition(*values);
  }
  return 0;
}
