/*
 * Adds two import sessions to an existing catalog with plain SQL. The photo masters are listed by
 * uuid; the head of the list goes to the later session and the tail to the earlier one, so
 * ordering by date and ordering by uuid disagree.
 */
#include "support/kit/lightroom/lightroom_import_sessions.h"

#include <cstdint>
#include <vector>

#include "core/db/database.h"

namespace tremoline::kit::testing {

int addImportSessionsAgainstUuidOrder(const std::string& catalog) {
  core::db::Database db(catalog);
  std::vector<std::int64_t> masters;
  for (const auto& row : db.fetchAll("SELECT id_local FROM Adobe_images WHERE masterImage IS NULL AND fileFormat <> "
                                     "'VIDEO' ORDER BY id_global"))
    masters.push_back(row.get<std::int64_t>(0, 0));
  // Integer division: with 7 masters a third is 2, so 0 and 1 go to "Card B", 6 and 5 to "Card A",
  // and 4 is returned. With fewer than three masters both sessions stay empty and the result is 0.
  const auto third = masters.size() / 3;
  // Lightroom writes its import dates without an offset; the later card keeps its fraction.
  db.execute(
      "INSERT INTO AgLibraryImport (name, importDate, imageCount) VALUES ('Card B', '2024-03-01T09:15:42.318', ?)",
      {static_cast<std::int64_t>(third)});
  // Read before the next insert, which replaces the last row id.
  const auto later = db.lastInsertedRowId();
  db.execute("INSERT INTO AgLibraryImport (name, importDate, imageCount) VALUES ('Card A', '2019-07-14T18:40:05', ?)",
             {static_cast<std::int64_t>(third)});
  const auto earlier = db.lastInsertedRowId();
  for (std::size_t i = 0; i < third; ++i) {
    db.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, ?)", {masters[i], later});
    db.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, ?)",
               {masters[masters.size() - 1 - i], earlier});
  }
  return static_cast<int>(2 * third);
}

}  // namespace tremoline::kit::testing
