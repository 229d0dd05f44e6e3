/*
 * Builds a catalog of masters from a small table that pairs a file name with a copy name and an
 * optional title. For each entry the JPEG is written first, then the master row, and last, if
 * there is a title, the metadata row that needs the new image's id.
 */
#include "support/kit/lightroom/lightroom_named_masters.h"

#include <optional>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// The title is inserted unescaped, so table entries must not contain XML markup characters.
std::string titlePacket(const std::string& title) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

}  // namespace

std::string buildNamedMastersLightroomCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  const auto catalog = folder / "Named.lrcat";
  fs::create_directories(folder);
  tests::LightroomFixture f(catalog.string());
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const auto top = f.addFolder(root, "");
  // The entries cover the ways the three names can relate: all different, title equal to the copy
  // name, no title at all, and copy name equal to the file name. The third also has a non-ASCII
  // file name.
  const struct {
    const char* file;
    const char* copyName;
    std::optional<std::string> title;
  } images[] = {
      {"Abendrot", "Rote Wand", std::string("Nordwand bei Sonnenuntergang")},
      {"Gipfel", "Gipfelkreuz", std::string("Gipfelkreuz")},
      {"H\u00fctte", "Alte H\u00fctte", std::nullopt},
      {"Seil", "Seil", std::string("Am Grat")},
  };
  int index = 0;
  for (const auto& image : images) {
    ++index;
    // The index is the day of the month behind a literal 0, so the third photo is dated
    // 2022:08:03; the table can hold at most nine entries. The catalog row below gets the same
    // moment in its own notation.
    tremoline::testing::writeBytes(
        photos / (std::string(image.file) + ".jpg"),
        tremoline::testing::datedJpeg("2022:08:0" + std::to_string(index) + " 19:30:00", std::nullopt, 16, 12));
    tests::LightroomImageRow row;
    row.uuid = "N" + std::to_string(index);
    // Set on the master row itself; no virtual copies are made here.
    row.copyName = std::string(image.copyName);
    row.fileWidth = 16;
    row.fileHeight = 12;
    row.captureTime = "2022-08-0" + std::to_string(index) + "T19:30:00";
    const auto id = f.addMaster(row.uuid, top, image.file, row);
    // A photo without a title gets no metadata row, rather than a packet with an empty title.
    if (!image.title) continue;
    const auto xmp = titlePacket(*image.title);
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                   {"AM-" + row.uuid, id, core::db::Blob(xmp.begin(), xmp.end())});
  }
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
