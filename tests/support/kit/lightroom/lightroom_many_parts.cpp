/*
 * Writes masters in one transaction, each with an XMP packet that is either plain or deflated,
 * then gives some of them irregular metadata picked by the divisibility of their number. No photo
 * files are created; only the catalog exists on disk. The irregular steps run after the regular
 * packet is stored and in a fixed order, because the later ones overwrite what the earlier ones
 * wrote.
 */
#include "support/kit/lightroom/lightroom_many_parts.h"

#include <zlib.h>

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// Both texts go into the XML unescaped, so they must not contain markup characters such as `&`,
// `<` or a double quote.
std::string packet(const std::string& title, const std::string& headline) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
         "photoshop:Headline=\"" +
         headline + "\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title +
         "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// As Lightroom stores most packets: the length, big-endian, then the zlib stream.
core::db::Blob deflated(const std::string& xmp) {
  // `compressBound` gives the worst case, so the buffer is large enough at first; `compress2` then
  // sets `length` to the real size and the blob is cut to it.
  uLongf length = compressBound(static_cast<uLong>(xmp.size()));
  core::db::Blob blob(4 + length);
  compress2(blob.data() + 4, &length, reinterpret_cast<const Bytef*>(xmp.data()), static_cast<uLong>(xmp.size()), 6);
  blob.resize(4 + length);
  // The length is that of the uncompressed packet: 700 bytes give 00 00 02 BC.
  for (int i = 0; i < 4; ++i) blob[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(xmp.size() >> (24 - 8 * i));
  return blob;
}

void addPacket(tests::LightroomFixture& f, std::int64_t image, const std::string& id, core::db::Blob xmp) {
  f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                 {id, image, std::move(xmp)});
}

core::db::Blob plain(const std::string& xmp) { return core::db::Blob(xmp.begin(), xmp.end()); }

}  // namespace

std::string buildManyPartsLightroomCatalog(const fs::path& folder, int masters) {
  const auto catalog = folder / "Parts.lrcat";
  fs::create_directories(folder);
  tests::LightroomFixture f(catalog.string());
  // One transaction for all rows; otherwise each insert would be committed on its own, which is
  // slow for many masters.
  f.db().execute("BEGIN");
  const auto root = f.addRootFolder("/Volumes/Offline/Parts/", "Parts");
  const auto top = f.addFolder(root, "");
  for (int n = 1; n <= masters; ++n) {
    const auto name = std::to_string(n);
    tests::LightroomImageRow row;
    // Adding 10 keeps the minute at two digits, from 10 to 59. The times repeat every 50 masters,
    // so they do not identify an image.
    row.captureTime = "2021-03-04T10:" + std::to_string(10 + n % 50) + ":00";
    const auto image = f.addMaster("P-" + name, top, "Image" + name, row);
    const auto own = packet("Title " + name, "Headline " + name);
    addPacket(f, image, "AM-" + name, n % 3 == 0 ? deflated(own) : plain(own));
    // The image's own query decides which of two rows counts; a packet that is no XMP gives none,
    // nor does a deflated one whose stream is damaged.
    if (n % 97 == 0) addPacket(f, image, "AM-" + name + "-again", plain(packet("Again " + name, "Again " + name)));
    // The update replaces whatever the image had, so number 83, stored plain above, ends up with a
    // deflated packet too.
    if (n % 83 == 0) {
      auto damaged = deflated(own);
      // Starting at 6 spares the four length bytes and the two-byte zlib header, so the blob still
      // looks like a deflated packet and fails only when it is inflated.
      for (std::size_t i = 6; i < damaged.size(); ++i) damaged[i] ^= 0x5a;
      f.db().execute("UPDATE Adobe_AdditionalMetadata SET xmp = ? WHERE image = ?", {std::move(damaged), image});
    }
    // Matches by image, so it would also replace a second row. For a number divisible by both 83
    // and 89, first 7387, this text wins over the damaged packet.
    if (n % 89 == 0) f.db().execute("UPDATE Adobe_AdditionalMetadata SET xmp = 'no packet' WHERE image = ?", {image});
  }
  // Must come before closing, as SQLite rolls back a transaction left open.
  f.db().execute("COMMIT");
  f.close();
  return catalog.string();
}

}  // namespace tremoline::kit::testing
