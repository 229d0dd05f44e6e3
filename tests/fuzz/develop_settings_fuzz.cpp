// A Lightroom develop text, as the reader decodes it: the rewrites into JSON, then the typed
// settings; and the direct rewrites, wherever they take a text, must give what the patterns give.

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/develop_text_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const std::string text(tremoline::fuzz::text(data, size));
  try {
    const auto settings = AdobeDevelopSettings::fromJSON(developTextToJSON(text), std::string("fuzz"));
    (void)settings.cropIsFullFrameOrSynthetic();
  } catch (const LightroomError&) {
  }
  (void)extractCurve(text, "ToneCurvePV2012");
  if (auto direct = lightroom_detail::rewriteDevelopTextDirectly(text)) {
    std::string patterns;
    try {
      patterns = lightroom_detail::rewriteDevelopTextWithPatterns(text);
    } catch (const LightroomError&) {
      return 0;  // the regular-expression engine gave up (its stack or time limit)
    }
    if (*direct != patterns) std::abort();
  }
  return 0;
}
