// An iView MediaPro / MediaPro catalog file: the summary, the whole walk with every switch on, then
// what the reader makes of each record (its path and its metadata records).

#include "fuzz_support.h"
#include "kit/iview/iview_entities.h"
#include "kit/iview/iview_metadata.h"
#include "kit/model/catalog_errors.h"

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
  (void)parser.parse(sink).flaw.size();
  try {
    const auto catalog = parseIVCatalog(path, true);
    const auto fields = std::make_shared<const std::vector<std::string>>(catalog.customFields);
    for (const auto& [id, entity] : catalog.entities) {
      (void)ivMasterPath(*entity);
      const IVEntityMetadata metadata(entity, fields);
      (void)metadata.iptc().toJSON();
      (void)metadata.exif().gps.description();
    }
  } catch (const CatalogError&) {
  }
  return 0;
}
