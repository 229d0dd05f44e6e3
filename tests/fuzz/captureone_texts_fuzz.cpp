// The texts a Capture One database stores and the reader decodes: rectangles and four-number texts
// of layers, object identifiers, GPS and exposure texts of images and IPTC lists of variants.

#include "fuzz_support.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_photo_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  (void)captureone_detail::rectFromCaptureOneString(text);
  (void)captureone_detail::fourValuesFromCaptureOneString(text);
  (void)captureone_detail::pkFromUUID(text);
  (void)captureone_detail::imageTypeFromCaptureOneFormat(text);
  const CaptureOneMetadata::Texts texts{{"Latitude", text}, {"Longitude", text}};
  const CaptureOneMetadata::Texts iptc{
      {"SubjectReference", text}, {"Credit", text}, {"DateCreated", text}, {"By-line", text}};
  const CaptureOneMetadata metadata(texts, CaptureOneMetadata::Numbers{{"Flash", static_cast<double>(size)}}, iptc,
                                    std::nullopt, std::nullopt, std::nullopt);
  (void)metadata.exif();
  (void)metadata.iptc(std::nullopt, std::nullopt);
  (void)metadata.description();
  return 0;
}
