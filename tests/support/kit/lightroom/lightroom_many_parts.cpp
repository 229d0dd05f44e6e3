#include "support/kit/lightroom/lightroom_many_parts.h"

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

std::string packet(const std::string& title, const std::string& headline) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
         "photoshop:Headline=\"" +
         headline + "\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title +
         "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

void addPacket(tests::LightroomFixture& f, std::int64_t image, const std::string& id, const std::string& xmp) {
  f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                 {id, image, core::db::Blob(xmp.begin(), xmp.end())});
}

}  // namespace

std::string buildManyPartsLightroomCatalog(const fs::path& folder, int masters) {
  const auto catalog = folder / "Parts.lrcat";
  fs::create_directories(folder);
  tests::LightroomFixture f(catalog.string());
  f.db().execute("BEGIN");
  const auto root = f.addRootFolder("/Volumes/Offline/Parts/", "Parts");
  const auto top = f.addFolder(root, "");
  for (int n = 1; n <= masters; ++n) {
    const auto name = std::to_string(n);
    tests::LightroomImageRow row;
    row.captureTime = "2021-03-04T10:" + std::to_string(10 + n % 50) + ":00";
    const auto image = f.addMaster("P-" + name, top, "Image" + name, row);
    addPacket(f, image, "AM-" + name, packet("Title " + name, "Headline " + name));
    // The image's own query decides which of two rows counts; a packet that is no XMP gives none.
    if (n % 97 == 0) addPacket(f, image, "AM-" + name + "-again", packet("Again " + name, "Again " + name));
    if (n % 89 == 0) f.db().execute("UPDATE Adobe_AdditionalMetadata SET xmp = 'no packet' WHERE image = ?", {image});
  }
  f.db().execute("COMMIT");
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
