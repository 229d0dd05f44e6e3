/*
 * Checks a catalog database and the files beside it for broken structure, and returns one line of
 * text per breach, so an empty list means that no check found anything. The SQL rules in the table
 * run first, then state rows and the files in "History" are matched in both directions, and images
 * are looked up in the migration database last. All of it goes through one read-only connection.
 * Broken rows and unreadable state files are collected as text, while an exception from the
 * database itself goes to the caller.
 */
#include "support/kit/luminar/luminar_catalog_invariants.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/db/database.h"
#include "platform/plist/plist.h"

namespace tremoline::kit::testing {
namespace {

namespace fs = std::filesystem;

// Each query lists the offending rows as text; none means the rule holds.
struct Rule {
  const char* name;
  // Only the first column is read, as text, and a null there prints as "?".
  const char* sql;
};

// The link rules keep the rows of a LEFT JOIN whose partner came back NULL. The count rules
// compare with 1, so they catch none as well as duplicates: an image in two folders counts 2 and
// is listed. The row with id 1 in filters and reffolders is exempt. The last rule groups the link
// rows, so an image without states forms no group and passes, while two current states sum to 2
// and are listed.
const Rule kRules[] = {
    {"a paths row on no volume",
     "SELECT p._id_int_64 FROM paths p LEFT JOIN volumes v ON v._id_int_64 = p.volume_id_int_64 WHERE v._id_int_64 IS "
     "NULL"},
    {"an image link to no folder",
     "SELECT pi._val_id_int_64 FROM paths_images pi LEFT JOIN paths p ON p._id_int_64 = pi._key_id_int_64 WHERE "
     "p._id_int_64 IS NULL"},
    {"an image not in exactly one folder",
     "SELECT i._id_int_64 FROM images i WHERE (SELECT count(*) FROM paths_images pi WHERE pi._val_id_int_64 = "
     "i._id_int_64) != 1"},
    {"an image without exactly one user attributes row",
     "SELECT i._id_int_64 FROM images i WHERE (SELECT count(*) FROM image_user_attributes a WHERE a._out_id_int_64 = "
     "i._id_int_64) != 1"},
    {"an image without exactly one camera row",
     "SELECT i._id_int_64 FROM images i WHERE (SELECT count(*) FROM image_exiv_attributes a WHERE a._out_id_int_64 = "
     "i._id_int_64) != 1"},
    {"attributes of no image",
     "SELECT a._id_int_64 FROM image_user_attributes a LEFT JOIN images i ON i._id_int_64 = a._out_id_int_64 WHERE "
     "i._id_int_64 IS NULL UNION ALL SELECT a._id_int_64 FROM image_exiv_attributes a LEFT JOIN images i ON "
     "i._id_int_64 = a._out_id_int_64 WHERE i._id_int_64 IS NULL"},
    {"an album member that is no album or no image",
     "SELECT fi._id_int_64 FROM filters_images fi LEFT JOIN filters f ON f._id_int_64 = fi._key_id_int_64 LEFT JOIN "
     "images i ON i._id_int_64 = fi._val_id_int_64 WHERE f._id_int_64 IS NULL OR i._id_int_64 IS NULL"},
    {"an album link to no album",
     "SELECT fs.descendant_int_64 FROM filter_system fs LEFT JOIN filters a ON a._id_int_64 = fs.ancestor_int_64 "
     "LEFT JOIN filters d ON d._id_int_64 = fs.descendant_int_64 WHERE a._id_int_64 IS NULL OR d._id_int_64 IS NULL"},
    {"an album attribute of no album",
     "SELECT fa._id_int_64 FROM filter_attribute fa LEFT JOIN filters f ON f._id_int_64 = fa._out_id_int_64 WHERE "
     "f._id_int_64 IS NULL"},
    {"a written album the reader does not list",
     "SELECT _id_int_64 FROM filters WHERE _id_int_64 != 1 AND NOT (library_order > 0)"},
    {"a reference folder on no folder",
     "SELECT r._id_int_64 FROM reffolders r LEFT JOIN paths p ON p._id_int_64 = r.id_path_int_64 WHERE r._id_int_64 "
     "!= 1 AND p._id_int_64 IS NULL"},
    {"a reference folder link to no reference folder",
     "SELECT rs.descendant_int_64 FROM reffolder_system rs LEFT JOIN reffolders a ON a._id_int_64 = "
     "rs.ancestor_int_64 LEFT JOIN reffolders d ON d._id_int_64 = rs.descendant_int_64 WHERE a._id_int_64 IS NULL "
     "OR d._id_int_64 IS NULL"},
    {"a state link to no image or no state",
     "SELECT p._id_int_64 FROM image_history_state_proxy p LEFT JOIN images i ON i._id_int_64 = p._image_id_int_64 "
     "LEFT JOIN img_history_states s ON s._id_int_64 = p._state_id_int_64 WHERE i._id_int_64 IS NULL OR "
     "s._id_int_64 IS NULL"},
    {"an edited image without exactly one current state",
     "SELECT _image_id_int_64 FROM image_history_state_proxy GROUP BY _image_id_int_64 HAVING sum(current) != 1"},
};

}  // namespace

std::vector<std::string> luminarCatalogViolations(const std::string& catalogPath) {
  std::vector<std::string> violations;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalogPath, configuration);
  for (const auto& rule : kRules) {
    for (const auto& row : db.fetchAll(rule.sql))
      violations.push_back(std::string(rule.name) + ": " + row.get<std::string>(0).value_or("?"));
  }
  // For "/a/c.db" a state "G" is looked for at "/a/History/G.state", so a catalog has to be
  // checked in place, with its neighbours.
  const fs::path folder = fs::path(catalogPath).parent_path();
  for (const auto& row : db.fetchAll("SELECT guid_wide_ch FROM img_history_states")) {
    const auto guid = row.get<std::string>(0).value_or("");
    const fs::path file = folder / "History" / (guid + ".state");
    if (!fs::is_regular_file(file)) {
      violations.push_back("a state without its file: " + file.string());
      // Without this a missing file would go on to the parser and could be reported twice.
      continue;
    }
    // Only whether parsing throws matters, and the result is dropped. The parsed text is a
    // temporary that ends with the statement, so a view into it must not be kept.
    try {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      (void)platform::Plist::parse(std::string_view(text.str()), file.string());
    } catch (const std::exception& error) {
      violations.push_back("a state file that does not parse: " + file.string() + ": " + error.what());
    }
  }
  // Every state file has its row: a file written ahead of rows that were taken back goes with them.
  std::set<std::string> guids;
  for (const auto& row : db.fetchAll("SELECT guid_wide_ch FROM img_history_states"))
    guids.insert(row.get<std::string>(0).value_or(""));
  // With the error code, a missing "History" folder gives an empty loop instead of an exception.
  // States that need the folder were already reported above.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder / "History", error)) {
    if (entry.path().extension() != ".state") continue;
    // The stem of "G.state" is "G", compared with the guids exactly, including case.
    if (!guids.count(entry.path().stem().string()))
      violations.push_back("a state file without its row: " + entry.path().string());
  }
  // Every image is recorded once in the migration database.
  const fs::path migration = folder / "migration_db.db";
  if (!fs::is_regular_file(migration)) {
    violations.push_back("no migration database beside the catalog");
    // The last query needs the attached tables, so the function stops here and still hands back
    // what it found so far.
    return violations;
  }
  // Attaching lets one query read both databases. The name must match the "migration." prefix
  // below.
  db.execute("ATTACH DATABASE ? AS migration", {migration.string()});
  // Images are matched by guid, not by row id. A null guid equals nothing, so it counts 0 and is
  // listed as "?".
  for (const auto& row : db.fetchAll("SELECT i.guid_wide_ch FROM images i WHERE (SELECT count(*) FROM "
                                     "migration.migrated_images m WHERE m.id_image_wide_ch = i.guid_wide_ch) != 1"))
    violations.push_back("an image not recorded once in the migration database: " +
                         row.get<std::string>(0).value_or("?"));
  return violations;
}

}  // namespace tremoline::kit::testing
