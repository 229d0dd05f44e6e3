// The texts a Capture One database stores and the reader decodes: rectangles and four-number texts
// of layers (levels, vignetting, colour corrections), object identifiers (and the packed forms that
// hold them), GPS and exposure texts of images and IPTC lists of variants; and the keyword text the
// writer makes of a photo's keyword paths.

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  (void)captureone_detail::rectFromCaptureOneString(text);
  (void)captureone_detail::fourValuesFromCaptureOneString(text);
  (void)captureone_detail::pkFromUUID(text);
  // Whatever form holds an identifier, it gives back its text and orders as the text does.
  static const std::string kNamed = "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234";
  const UuidKey key(text);
  const PackedUuidText packed(text);
  if (key.text() != text || packed.text() != text) std::abort();
  const int order = text.compare(kNamed);
  const int keyOrder = compare(key, UuidKey(kNamed));
  if ((order < 0) != (keyOrder < 0) || (order == 0) != (keyOrder == 0)) std::abort();
  if ((order < 0) != (compare(packed, PackedUuidText(kNamed)) < 0)) std::abort();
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

  // A keyword text names each ancestor of the paths (one a line) once, in order, numbered from 0.
  std::vector<std::string> paths;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) paths.push_back(line);
  std::string expected;
  std::set<std::string> seen;
  for (const auto& keywordPath : paths) {
    std::string path;
    std::size_t start = 0;
    while (start <= keywordPath.size()) {
      const auto bar = std::min(keywordPath.find('|', start), keywordPath.size());
      if (bar > start) {
        path += keywordPath.substr(start, bar - start) + "|";
        if (seen.insert(path).second)
          expected += (expected.empty() ? "" : ",") + path + "|" + std::to_string(seen.size() - 1);
      }
      start = bar + 1;
    }
  }
  if (captureone_tasks::keywordEntriesText(paths) != expected) std::abort();
  return 0;
}
