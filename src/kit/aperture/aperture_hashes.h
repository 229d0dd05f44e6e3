#pragma once

#include <string>

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit::aperture_hashes {

// Each hash digests a small, recent slice of one table family of Library.apdb, so that the usual
// edits (an import, a renamed album, a new adjustment, a changed master file, an edited version)
// change it without the whole library being read. A failed statement throws.
std::string importHash(core::db::Database& db);
std::string albumMetaHash(core::db::Database& db);
std::string adjustmentHash(core::db::Database& db);
std::string masterHash(core::db::Database& db);
std::string versionHash(core::db::Database& db);

}  // namespace tremoline::kit::aperture_hashes
