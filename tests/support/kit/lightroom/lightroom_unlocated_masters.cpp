/*
 * Builds a complete catalog first and then deletes the rows that place three of its masters, each
 * at a different link of the chain from image to file to folder to root folder. The returned
 * struct carries the catalog's path and the masters' uuids. The other functions open that path
 * again and find their images by uuid, so they need the builder to have finished. Faces, albums
 * and stacks have to be added before removeUnlocatedMasters, which takes away the images they
 * refer to.
 */
#include "support/kit/lightroom/lightroom_unlocated_masters.h"

#include <vector>

#include "core/db/database.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {
// The virtual copy of the master without its folder row.
constexpr const char* kUnlocatedCopy = "D2C4E6A8-0B1D-4F3E-A5C7-E9F1A3B5C7D9";
}  // namespace

UnlocatedLightroomMasters buildUnlocatedMastersLightroomCatalog(const fs::path& folder) {
  fs::create_directories(folder);
  UnlocatedLightroomMasters out;
  out.catalog = (folder / "Unlocated.lrcat").string();
  out.withoutFile = "1C0E5B7A-3F2D-4E8B-9A61-7D2C4B0E9F13";
  out.withoutFolder = "5A9D2E41-7B3C-4F06-8E2A-C1D0B9F8A724";
  out.withoutRoot = "9E47B0C2-1D8A-4C35-B6F9-2A3E5D7C8B01";
  const std::string cafe = "Cafe\xCC\x81";  // as macOS spells it
  out.withoutFolderName = cafe + ".jpg";
  out.withoutRootPath = "京都/金閣寺.jpg";
  tests::LightroomFixture f(out.catalog);
  // One transaction spans the inserts and the deletes, so another connection never sees the
  // catalog with its masters still in place.
  f.db().execute("BEGIN");
  const auto windows = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures");
  const auto mac = f.addRootFolder("/Volumes/Photo Disk/Trips/", "Trips");
  const auto tokyo = f.addFolder(windows, "2023/");
  const auto lisboa = f.addFolder(mac, "Lisboa/");
  tests::LightroomImageRow kept;
  // The same row object serves both masters that convert; the capture time is replaced before each
  // use.
  kept.captureTime = "2023-12-02T18:45:31.27-05:00";
  f.addMaster("0B3F8C6D-2A41-4E7C-9D15-6E8A0F2B4C97", tokyo, "IMG_0003", kept);
  kept.captureTime = "2019-06-23T09:12:45.5+01:00";
  const auto ribeira = f.addMaster("7F1A2C3E-4B5D-4A6E-8F70-91A2B3C4D5E6", lisboa, "Ribeira", kept);
  f.tagImage(ribeira, f.addKeyword("6C1D8E2F-3A4B-4C5D-9E6F-7A8B9C0D1E2F", "Lisboa", std::nullopt));

  tests::LightroomImageRow lost;
  lost.captureTime = "2023-12-03T08:00:12";
  const auto noFile = f.addMaster(out.withoutFile, tokyo, "IMG_0042", lost);

  // A folder row of its own, though it lies below "Lisboa/": deleting it leaves Ribeira's folder
  // untouched.
  const auto gone = f.addFolder(mac, "Lisboa/Baixa/");
  lost.captureTime = "2019-06-22T14:05:31";
  const auto noFolder = f.addMaster(out.withoutFolder, gone, cafe, lost);
  tests::LightroomImageRow copy;
  copy.uuid = kUnlocatedCopy;
  copy.masterImage = noFolder;
  copy.copyName = "Preto e branco";
  // A virtual copy shares its master's file, and addMaster returns just the image's id, so the
  // file's id is read back from the master's row.
  copy.rootFile =
      f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {noFolder}).value_or(0);
  f.addImage(copy);

  // This root holds no other master, so deleting it strands this one alone.
  const auto removedRoot = f.addRootFolder("D:/Photos/", "Photos");
  const auto kyoto = f.addFolder(removedRoot, "京都/");
  lost.captureTime = "2023-11-20T10:15:00+09:00";
  const auto kinkakuji = f.addMaster(out.withoutRoot, kyoto, "金閣寺", lost);
  // Carried by no other photo.
  const auto place = f.addKeyword("4E5F6A7B-8C9D-4E0F-A1B2-C3D4E5F6A7B8", "京都", std::nullopt);
  f.tagImage(kinkakuji, f.addKeyword("5F6A7B8C-9D0E-4F1A-B2C3-D4E5F6A7B8C9", "金閣寺", place));
  // Removed once every row is in: SQLite would give a removed last row's id to the next row.
  f.db().execute("DELETE FROM AgLibraryFile WHERE id_local = (SELECT rootFile FROM Adobe_images WHERE id_local = ?)",
                 {noFile});
  // The file row stays and points to a folder that is gone; the virtual copy shares that file and
  // is stranded along with its master.
  f.db().execute("DELETE FROM AgLibraryFolder WHERE id_local = ?", {gone});
  // Here both the file and the folder row stay, so the path below the root, "京都/金閣寺.jpg", can
  // still be read.
  f.db().execute("DELETE FROM AgLibraryRootFolder WHERE id_local = ?", {removedRoot});
  f.db().execute("COMMIT");
  f.close();
  return out;
}

void addUnnamedFaceToTheMasterWithoutRoot(const UnlocatedLightroomMasters& catalog) {
  core::db::Database db(catalog.catalog);
  const auto image =
      db.fetchValue<std::int64_t>("SELECT id_local FROM Adobe_images WHERE id_global = ?", {catalog.withoutRoot});
  // The four corners make an upright box from 0.4 to 0.5 across and 0.3 to 0.45 down. No keyword
  // is linked to the face, which is what leaves it unnamed.
  db.execute(
      "INSERT INTO AgLibraryFace (image, tl_x, tl_y, tr_x, tr_y, bl_x, bl_y, br_x, br_y, imageOrientation) "
      "VALUES (?, 0.4, 0.3, 0.5, 0.3, 0.4, 0.45, 0.5, 0.45, 'AB')",
      {image.value_or(0)});
}

namespace {
// Gives 0 for a uuid the catalog does not hold, so a mistyped uuid leads to a row pointing at no
// image instead of an error here.
std::int64_t imageOf(core::db::Database& db, const std::string& uuid) {
  return db.fetchValue<std::int64_t>("SELECT id_local FROM Adobe_images WHERE id_global = ?", {uuid}).value_or(0);
}
}  // namespace

void addAlbumHoldingTheUnlocatedCopy(const UnlocatedLightroomMasters& catalog) {
  core::db::Database db(catalog.catalog);
  db.execute(
      "INSERT INTO AgLibraryCollection (name, creationId, parent, systemOnly) "
      "VALUES ('Lisboa', 'com.adobe.ag.library.collection', NULL, 0)");
  // Read before the loop, because each insert below changes the last row id.
  const auto album = db.lastInsertedRowId();
  for (const std::string uuid : {"7F1A2C3E-4B5D-4A6E-8F70-91A2B3C4D5E6", kUnlocatedCopy})
    db.execute("INSERT INTO AgLibraryCollectionImage (collection, image) VALUES (?, ?)", {album, imageOf(db, uuid)});
}

void addStacksHoldingTheUnlocatedMasters(const UnlocatedLightroomMasters& catalog) {
  core::db::Database db(catalog.catalog);
  // Adds a collapsed stack and its members. The order of the list sets the positions: the first
  // member gets "1.0", the second "2.0".
  const auto stack = [&](const std::string& uuid, const std::vector<std::string>& members) {
    db.execute("INSERT INTO AgLibraryFolderStack (id_global, collapsed, text) VALUES (?, 1, '')", {uuid});
    const auto id = db.lastInsertedRowId();
    for (std::size_t i = 0; i < members.size(); ++i)
      db.execute("INSERT INTO AgLibraryFolderStackImage (stack, image, position) VALUES (?, ?, ?)",
                 {id, imageOf(db, members[i]), std::to_string(i + 1) + ".0"});
  };
  stack("3B8E1F0A-6C2D-4E9B-8A7F-1D0C2B3A4E5F", {"0B3F8C6D-2A41-4E7C-9D15-6E8A0F2B4C97", catalog.withoutFile});
  stack("8D2F4A6C-1E3B-4D5F-9A7C-0B2D4F6A8C1E", {catalog.withoutFolder, kUnlocatedCopy});
}

void removeUnlocatedMasters(const UnlocatedLightroomMasters& catalog) {
  core::db::Database db(catalog.catalog);
  for (const auto& uuid : {catalog.withoutFile, catalog.withoutFolder, catalog.withoutRoot}) {
    // ?1 appears twice so that one bound uuid fills both places: the master itself and the copies
    // that name it as their master.
    const std::string images =
        "SELECT id_local FROM Adobe_images WHERE id_global = ?1 OR masterImage = "
        "(SELECT id_local FROM Adobe_images WHERE id_global = ?1)";
    // Places in collections and stacks go first, as they are found through the image rows; once
    // those are deleted the subquery would match nothing.
    db.execute("DELETE FROM AgLibraryCollectionImage WHERE image IN (" + images + ")", {uuid});
    db.execute("DELETE FROM AgLibraryFolderStackImage WHERE image IN (" + images + ")", {uuid});
    // Copies go before their master for the same reason: its id is looked up by uuid and is gone
    // once its row is.
    db.execute("DELETE FROM Adobe_images WHERE masterImage = (SELECT id_local FROM Adobe_images WHERE id_global = ?)",
               {uuid});
    db.execute("DELETE FROM Adobe_images WHERE id_global = ?", {uuid});
  }
  // Runs after all three masters are removed. The stack of the master without its folder row and
  // its copy is then empty and goes; the stack with IMG_0003 still has that one member and stays.
  db.execute("DELETE FROM AgLibraryFolderStack WHERE id_local NOT IN (SELECT stack FROM AgLibraryFolderStackImage)");
}

}  // namespace tremoline::kit::testing
