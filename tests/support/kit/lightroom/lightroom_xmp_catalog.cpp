/*
 * Writes one JPEG, one master and one XMP row for each given photo, all under a single root. The
 * image id returned for the master links its packet to it.
 */
#include "support/kit/lightroom/lightroom_xmp_catalog.h"

#include <optional>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

void writeLightroomXmpCatalog(const std::string& catalog, const std::filesystem::path& photos,
                              const std::vector<LightroomXmpPhoto>& photosWithXmp) {
  tests::LightroomFixture f(catalog);
  // Appends the closing slash itself, so `photos` is passed without one.
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const auto sub = f.addFolder(root, "");
  // Names must differ, since file, master and packet ids all derive from them.
  for (const auto& [name, description] : photosWithXmp) {
    tremoline::testing::writeBytes(photos / (name + ".jpg"), tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    const auto image = f.addMaster("M-" + name, sub, name, tests::LightroomImageRow{});
    // The wrapper declares only the x and rdf prefixes; a description using others, such as dc,
    // must declare them itself.
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
        description + "</rdf:RDF></x:xmpmeta>";
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
                   {"AM-" + name, image, 0, core::db::Blob(xmp.begin(), xmp.end())});
  }
  f.close();
}

}  // namespace tremoline::kit::testing
