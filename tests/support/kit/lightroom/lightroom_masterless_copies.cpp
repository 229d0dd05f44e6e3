/*
 * Two independent edits of an existing catalog, each on a connection of its own: one adds copies
 * whose master reference leads to no master, the other breaks the file reference of a master that
 * has copies. Both pick their rows by lowest id, so the same catalog always gives the same choice.
 */
#include "support/kit/lightroom/lightroom_masterless_copies.h"

#include "core/db/database.h"

namespace tremoline::kit::testing {

std::vector<std::string> addMasterlessCopies(const std::string& catalog) {
  core::db::Database db(catalog);
  // The first image with a copy of its own, and the first photo master: their rows are copied.
  db.execute(
      "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, masterImage, copyName, captureTime) "
      "SELECT 'ORPHAN-COPY', rootFile, fileFormat, (SELECT MAX(id_local) + 1000 FROM Adobe_images), 'Orphan', "
      "captureTime FROM Adobe_images WHERE masterImage IS NULL AND fileFormat <> 'VIDEO' ORDER BY id_local LIMIT 1");
  // Taking the lowest id picks the catalog's own copy ahead of the "ORPHAN-COPY" row just added,
  // which also has a master reference.
  db.execute(
      "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, masterImage, copyName, colorLabels) "
      "SELECT 'COPY-OF-COPY', rootFile, fileFormat, id_local, 'Twice', 'Blue' FROM Adobe_images "
      "WHERE masterImage IS NOT NULL ORDER BY id_local LIMIT 1");
  return {"ORPHAN-COPY", "COPY-OF-COPY"};
}

std::vector<std::string> loseFileRowOfACopiedMaster(const std::string& catalog) {
  core::db::Database db(catalog);
  const auto master =
      db.fetchOne("SELECT masterImage FROM Adobe_images WHERE masterImage IS NOT NULL ORDER BY id_local LIMIT 1");
  const auto image = master ? master->get<std::int64_t>(0) : std::nullopt;
  // Without any virtual copy nothing is changed and the list is empty.
  if (!image) return {};
  // An id 1000 above the highest is certain to match no file row: with a highest id of 40 it is
  // 1040.
  db.execute("UPDATE Adobe_images SET rootFile = (SELECT MAX(id_local) + 1000 FROM AgLibraryFile) WHERE id_local = ?",
             {*image});
  std::vector<std::string> uuids;
  // `masterImage IS NOT NULL` is 0 for the master and 1 for its copies, which puts the master
  // first.
  db.forEachRow(
      "SELECT id_global FROM Adobe_images WHERE id_local = ?1 OR masterImage = ?1 ORDER BY masterImage IS "
      "NOT NULL, id_local",
      {*image}, [&](const core::db::Row& row) { uuids.push_back(row.get<std::string>(0).value_or("")); });
  return uuids;
}

}  // namespace tremoline::kit::testing
