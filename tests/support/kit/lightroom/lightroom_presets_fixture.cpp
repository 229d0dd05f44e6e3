#include "support/kit/lightroom/lightroom_presets_fixture.h"

#include <fstream>

namespace tremoline::tests {

std::string lightroomPresetText(const LightroomPresetSpec& spec) {
  std::string attributes;
  if (spec.presetType) attributes += " crs:PresetType=\"" + *spec.presetType + "\"";
  if (spec.cluster) attributes += " crs:Cluster=\"" + *spec.cluster + "\"";
  if (spec.uuid) attributes += " crs:UUID=\"" + *spec.uuid + "\"";
  std::string children;
  if (spec.name)
    children +=
        "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">\n  " + *spec.name + "\n</rdf:li></rdf:Alt></crs:Name>";
  if (spec.group)
    children += "<crs:Group><rdf:Alt><rdf:li xml:lang=\"x-default\">" + *spec.group + "</rdf:li></rdf:Alt></crs:Group>";
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\""
         " crs:Version=\"14.0\"" +
         attributes + ">" + children + "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
}

void writeLightroomPreset(const std::filesystem::path& path, const LightroomPresetSpec& spec) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << lightroomPresetText(spec);
}

std::filesystem::path lightroomSettingsFolder(const std::filesystem::path& root) {
  return root / "Adobe Lightroom Classic.app" / "Contents" / "Resources" / "Settings";
}

}  // namespace tremoline::tests
