// The texts a Capture One database stores and the reader decodes: rectangles and four-number texts
// of layers (levels, vignetting, colour corrections), object identifiers, GPS and exposure texts of images and IPTC
// lists of variants.

#include "fuzz_support.h"
#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_photo_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  (void)captureone_detail::rectFromCaptureOneString(text);
  (void)captureone_detail::fourValuesFromCaptureOneString(text);
  (void)captureone_detail::pkFromUUID(text);
  captureone_detail::ZVARIANTLAYER layer;
  layer.ZLEVELSSHADOW = layer.ZLEVELSHIGHLIGHT = layer.ZMIDTONE = text;
  layer.ZLEVELSTARGETSHADOW = layer.ZLEVELSTARGETHIGHLIGHT = text;
  layer.ZLENSVIGNETTING = text;
  (void)captureone_detail::levelsAdjustment(layer);
  (void)captureone_detail::creativeVignetting(layer);
  (void)captureone_detail::extractCorrections(text);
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
