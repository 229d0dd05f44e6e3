/*
 * Turns a set of optional fields into preset XMP text and writes it to a path of the caller's
 * choice.
 */
#include "support/kit/lightroom/lightroom_presets_fixture.h"

#include <fstream>

namespace tremoline::tests {

// Type, cluster and UUID become attributes, name and group child elements. Values are inserted as
// they are, so markup characters must come in already escaped.
std::string lightroomPresetText(const LightroomPresetFields& fields) {
  std::string attributes;
  if (fields.presetType) attributes += " crs:PresetType=\"" + *fields.presetType + "\"";
  if (fields.cluster) attributes += " crs:Cluster=\"" + *fields.cluster + "\"";
  if (fields.uuid) attributes += " crs:UUID=\"" + *fields.uuid + "\"";
  std::string children;
  // The name is wrapped in line breaks and two spaces, unlike the group, so a reader has to trim
  // it to get Vivid.
  if (fields.name)
    children +=
        "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">\n  " + *fields.name + "\n</rdf:li></rdf:Alt></crs:Name>";
  if (fields.group)
    children += "<crs:Group><rdf:Alt><rdf:li xml:lang=\"x-default\">" + *fields.group + "</rdf:li></rdf:Alt></crs:Group>";
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\""
         " crs:Version=\"14.0\"" +
         attributes + ">" + children + "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
}

void writeLightroomPreset(const std::filesystem::path& path, const LightroomPresetFields& fields) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is flushed before the
  // function returns.
  std::ofstream(path) << lightroomPresetText(fields);
}

// Joins the path and creates nothing on disk.
std::filesystem::path lightroomSettingsFolder(const std::filesystem::path& root) {
  return root / "Adobe Lightroom Classic.app" / "Contents" / "Resources" / "Settings";
}

}  // namespace tremoline::tests
