// An iView MediaPro / MediaPro catalog file: the summary, then the whole walk with every switch on.

#include "fuzz_support.h"
#include "kit/iview/iview_parser.h"

namespace {

class Sink final : public tremoline::kit::IVParserDelegate {
 public:
  void parsedElement(std::uint32_t uid, std::string_view name, const tremoline::kit::IVFieldValue& value) override {
    total += uid + name.size() + value.index();
    if (const auto* text = std::get_if<std::string>(&value)) total += text->size();
    if (const auto* dms = std::get_if<tremoline::kit::Rational3>(&value)) {
      total += dms->text().size();
      (void)dms->degrees();
    }
  }
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline::kit;
  const auto path = tremoline::fuzz::inputFile(data, size, "Photos.ivc");
  const IVParser parser(path, true, true, true, true);
  (void)parser.getInfo().formatText();
  Sink sink;
  const auto result = parser.parse(sink);
  (void)result.flaw.size();
  return 0;
}
