/*
 * Writes four photo files, then fills a live catalog through LightroomFixture and copies it while
 * its connection is still open. The rows go in from the outside in, because the id returned for a
 * root folder is needed by its folder, then by the file, the image and the stacks. A checkpoint
 * splits the work in two: rows before it reach the database file, rows after it stay in the
 * write-ahead log. The path returned is the copy's, not that of the live catalog.
 */
#include "support/kit/lightroom/lightroom_stacked_copies.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildStackedCopiesLightroomCatalog(const fs::path& folder) {
  const std::string kinkakuji = "\xE9\x87\x91\xE9\x96\xA3\xE5\xAF\xBA";
  // A plain "e" followed by the combining acute accent U+0301 (bytes CC 81), so the name does not
  // equal the precomposed spelling byte for byte.
  const std::string cafe = "Cafe\xCC\x81";
  const auto year = folder / "Pictures" / "2024";
  tremoline::testing::writeBytes(year / (kinkakuji + ".jpg"),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 24, 16));
  tremoline::testing::writeBytes(year / "IMG_0042.CR2",
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 30, 20));
  tremoline::testing::writeBytes(year / "IMG_0042.JPG",
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 30, 20));
  tremoline::testing::writeBytes(folder / "Trips" / "Lisboa" / (cafe + ".jpg"),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 24));

  const fs::path live = folder / "Building.lrcat";
  const fs::path catalog = folder / "Copies.lrcat";
  {
    tests::LightroomFixture f(live.string());
    f.db().execute("PRAGMA journal_mode=WAL");
    // SQLite by default folds the log into the database once it reaches about 1000 pages. Turning
    // that off leaves the explicit checkpoint below as the one place where rows move while the
    // connection is open.
    f.db().execute("PRAGMA wal_autocheckpoint=0");
    const auto windows = f.addRootFolder("C:/Users/mei/Pictures/", "Pictures", std::string("Pictures/"));
    const auto mac = f.addRootFolder("/Volumes/Photo Disk/Trips/", "Trips", std::string("Trips/"));
    const auto inYear = f.addFolder(windows, "2024/");
    const auto lisboa = f.addFolder(mac, "Lisboa/");

    tests::LightroomImageRow temple;
    temple.uuid = "K1";
    temple.rootFile = f.addFile(inYear, kinkakuji, "jpg");
    temple.captureTime = std::string("2024-04-03T10:12:00+09:00");
    temple.colorLabels = "Red";
    const auto k1 = f.addImage(temple);
    // Starting from the master's row gives the copy the same file and capture time; the master's
    // id and a copy name are what mark it as a virtual copy.
    tests::LightroomImageRow sepia = temple;
    sepia.uuid = "K1-SEPIA";
    sepia.masterImage = k1;
    sepia.copyName = "Sepia";
    sepia.colorLabels = "Yellow";
    const auto k1Sepia = f.addImage(sepia);

    tests::LightroomImageRow raw;
    raw.uuid = "K42";
    raw.rootFile = f.addFile(inYear, "IMG_0042", "CR2");
    // The JPEG gets no file row of its own: the row of the CR2 names it by extension.
    f.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = ?", {raw.rootFile});
    raw.fileFormat = "RAW";
    raw.captureTime = std::string("2024-04-03T11:00:00+09:00");
    f.addImage(raw);

    tests::LightroomImageRow harbour;
    harbour.uuid = "M2";
    harbour.rootFile = f.addFile(lisboa, cafe, "jpg");
    const auto m2 = f.addImage(harbour);

    const auto mei = f.addKeyword("KW-MEI", "Mei", std::nullopt, std::string("person"));
    f.addKeyword("KW-TOMAS", "Tom\xC3\xA1s", std::nullopt, std::string("person"));
    const auto places = f.addKeyword("KW-PLACES", "Places", std::nullopt);
    const auto portugal = f.addKeyword("KW-PORTUGAL", "Portugal", places);
    f.addKeyword("KW-PORTO", "Porto", portugal);
    // The keyword and the face both sit on the copy but are not linked to each other, so the face
    // stays unnamed.
    f.tagImage(k1Sepia, mei);
    f.addFace(k1Sepia, 0.1, 0.1, 0.3, 0.1, 0.1, 0.3, 0.3, 0.3, "AB");

    const auto stack = f.addFolderStack("STACK-K1", false, "stack");
    f.addFolderStackImage(stack, k1, "1.0");
    f.addFolderStackImage(stack, k1Sepia, "2.0");

    // Moves all rows so far into the database file and cuts the log to zero length.
    f.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    // What follows only in the log, as a catalog open in Lightroom holds it.
    tests::LightroomImageRow crop = temple;
    crop.uuid = "K1-CROP";
    crop.masterImage = k1;
    crop.copyName = "Crop";
    // The row was copied from the master, so without this the crop would carry the label "Red"
    // too.
    crop.colorLabels.clear();
    const auto k1Crop = f.addImage(crop);
    const auto kyoto = f.addCollection("Kyoto", "com.adobe.ag.library.collection");
    f.addCollectionImage(kyoto, k1Crop);
    f.addCollectionImage(kyoto, m2);
    const auto together = f.addCollectionStack("STACK-KYOTO", kyoto, false);
    f.addCollectionStackImage(together, kyoto, k1Crop, "1.0");
    f.addCollectionStackImage(together, kyoto, m2, "2.0");
    // Copied while open: closing would fold the log into the file.
    fs::remove(catalog);
    fs::copy_file(live, catalog);
    // SQLite looks for the log under the database's name plus "-wal", so the log must be renamed
    // along with the copy. Without it the copy "Crop" and the collection would be missing.
    fs::copy_file(fs::path(live.string() + "-wal"), fs::path(catalog.string() + "-wal"));
  }
  // The block has ended by now, so the fixture no longer holds this file.
  fs::remove(live);
  return catalog.string();
}

}  // namespace tremoline::kit::testing
