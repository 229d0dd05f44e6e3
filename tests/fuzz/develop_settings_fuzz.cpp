// A Lightroom develop text, as the reader decodes it: the rewrites into JSON, then the typed
// settings; the direct rewrites, wherever they take a text, must give what the patterns give; and
// the one-pass decoder, wherever it gives settings, must give what the JSON road gives.

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/develop_text_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  const auto direct = decodeDevelopTextDirectly(text);
  try {
    const auto settings = AdobeDevelopSettings::fromJSON(developTextToJSON(text), std::string("fuzz"));
    (void)settings.cropIsFullFrameOrSynthetic();
    if (direct && !(*direct == settings)) std::abort();
  } catch (const LightroomError&) {
    if (direct) std::abort();
  }
  (void)extractCurve(text, "ToneCurvePV2012");
  if (auto rewritten = lightroom_detail::rewriteDevelopTextDirectly(text)) {
    std::string patterns;
    try {
      patterns = lightroom_detail::rewriteDevelopTextWithPatterns(text);
    } catch (const LightroomError&) {
      return 0;  // the regular-expression engine gave up (its stack or time limit)
    }
    if (*rewritten != patterns) std::abort();
  }
  return 0;
}
