/*
 * Puts three small media files on disk and then describes them in a catalog database through
 * LightroomFixture. Rows are made from the outside in, as each call needs an id returned by an
 * earlier one: root, folder, file, image, then video length, texts, position and keywords. Four
 * images result from the three files, because the last is a copy that shares the clip's file.
 */
#include "support/kit/lightroom/lightroom_video_catalog.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// The title is inserted as it stands, so it must already be valid XML text: a bare "&" or "<"
// would break the packet.
std::string titlePacket(const std::string& title) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The first bytes of a QuickTime movie: enough for a file kind, no length.
std::vector<uint8_t> movieStandIn() { return {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 0, 0}; }

}  // namespace

std::string buildLightroomVideoCatalog(const fs::path& folder, const std::optional<std::string>& copyTitle) {
  // Must match the catalog's own path below, where the root's relative "Movies/" plus the folder
  // "2023/07/" leads to this directory.
  const fs::path day = folder / "Movies" / "2023" / "07";
  // The still holds JPEG bytes under a HEIC name and is given no dates, so the capture times come
  // from the catalog rows.
  tremoline::testing::writeBytes(day / "IMG_0001.HEIC", tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
  tremoline::testing::writeBytes(day / "IMG_0001.MOV", movieStandIn());
  tremoline::testing::writeBytes(day / "IMG_0002.MOV", movieStandIn());
  const fs::path catalogPath = folder / "Clips.lrcat";
  tests::LightroomFixture f(catalogPath.string());
  const auto root = f.addRootFolder("/Users/anna/Movies/", "Movies", std::string("Movies/"));
  const auto july = f.addFolder(root, "2023/07/");

  tests::LightroomImageRow still;
  still.uuid = "LP";
  still.rootFile = f.addFile(july, "IMG_0001", "HEIC");
  still.fileFormat = "HEIC";
  still.fileWidth = 16;
  still.fileHeight = 12;
  still.captureTime = std::string("2023-07-15T11:00:00+02:00");
  f.addImage(still);

  tests::LightroomImageRow motion;
  motion.uuid = "LP-MOV";
  // Same folder and base name as the still; only the extension differs. Together with the equal
  // capture time this makes the two rows a pair.
  motion.rootFile = f.addFile(july, "IMG_0001", "MOV");
  motion.fileFormat = "VIDEO";
  motion.fileWidth = 1920;
  motion.fileHeight = 1440;
  motion.captureTime = std::string("2023-07-15T11:00:00+02:00");
  f.addVideoInfo(f.addImage(motion), 2.9);

  tests::LightroomImageRow clip;
  clip.uuid = "CLIP";
  clip.rootFile = f.addFile(july, "IMG_0002", "MOV");
  clip.fileFormat = "VIDEO";
  clip.fileWidth = 3840;
  clip.fileHeight = 2160;
  // Has a half second and another zone than the pair above. By the clock on the wall it is an hour
  // after the still, but as an instant it is 03:00:00.5 UTC against 09:00 UTC, so it comes first.
  clip.captureTime = std::string("2023-07-15T12:00:00.5+09:00");
  clip.rating = 4;
  clip.pick = 1;
  clip.colorLabels = "Red";
  const auto clipImage = f.addImage(clip);
  f.addVideoInfo(clipImage, 12.5);
  f.addIptc(clipImage, std::string("Waves at noon"), std::nullopt);
  const auto title = titlePacket("Vagues \u6ce2");
  f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                 {std::string("AM-CLIP"), clipImage, core::db::Blob(title.begin(), title.end())});
  f.db().execute(
      "INSERT INTO AgHarvestedExifMetadata (image, gpsLatitude, gpsLongitude, hasGPS) VALUES (?, 35.6595, "
      "139.7005, 1)",
      {clipImage});
  f.tagImage(clipImage, f.addKeyword("KW-SEA", "Sea", std::nullopt));

  // Copied once the clip's row is complete, so file, format, size and capture time carry over;
  // rating, pick and label are then overwritten. Rows tied to the clip's image id, such as length
  // and keywords, do not carry over, which is why the length is added again.
  tests::LightroomImageRow copy = clip;
  copy.uuid = "CLIP-COPY";
  copy.masterImage = clipImage;
  copy.copyName = std::string("Short cut");
  copy.rating = 2;
  copy.pick = 0;
  copy.colorLabels = "Green";
  const auto copyImage = f.addImage(copy);
  f.addVideoInfo(copyImage, 12.5);
  f.tagImage(copyImage, f.addKeyword("KW-BEACH", "Beach", std::nullopt));
  // Without a title the copy gets no XMP row at all.
  if (copyTitle) {
    const auto packet = titlePacket(*copyTitle);
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                   {std::string("AM-CLIP-COPY"), copyImage, core::db::Blob(packet.begin(), packet.end())});
  }
  f.close();
  return catalogPath.string();
}

}  // namespace tremoline::kit::testing
