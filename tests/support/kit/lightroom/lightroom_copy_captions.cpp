#include "support/kit/lightroom/lightroom_copy_captions.h"

#include "core/db/database.h"

namespace tremoline::kit::testing {

int addCopyCaptions(const std::string& catalog) {
  core::db::Database db(catalog);
  const auto before = db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM AgLibraryIPTC").value_or(0);
  // Existing rows are left alone, so a second run returns 0.
  db.execute(
      "INSERT INTO AgLibraryIPTC (image, caption, copyright) "
      "SELECT id_local, 'Copie d''été 東京 ' || id_local, '© Studio ' || id_local FROM Adobe_images "
      "WHERE masterImage IS NOT NULL AND id_local NOT IN (SELECT image FROM AgLibraryIPTC) ORDER BY id_local");
  return static_cast<int>(db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM AgLibraryIPTC").value_or(0) - before);
}

}  // namespace tremoline::kit::testing
