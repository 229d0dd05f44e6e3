/*
 * Lays out catalog look-alikes on disk from two building blocks, makeSQLiteFile for real but empty
 * databases and makeFile for arbitrary bytes. The package helpers combine these under particular
 * folder and file names, and makeFixtureCatalogs calls them all to fill one root. Both building
 * blocks create parent folders first, so callers need no preparation.
 */
#include "support/kit/model/catalog_fixtures.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

#include "platform/plist/plist.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

void makeSQLiteFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // sqlite3_open can hand back a handle even when it fails, and that handle still has to be
    // closed.
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + path.string());
  }
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  // SQLite writes nothing to a new file until the first change, so without this table the file
  // would stay empty and lack the database header.
  sqlite3_exec(db, "CREATE TABLE Adobe_variables (id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void makeFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
  // This one check also catches a file that did not open, since writing to such a stream fails.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void makePhotosLibrary(const fs::path& package, std::optional<std::int64_t> schemaVersion, bool versionAsText) {
  fs::create_directories(package / "database");
  makeSQLiteFile(package / "database" / "Photos.sqlite");
  // Without a version the package keeps its database but gets no plist.
  if (!schemaVersion) return;
  platform::PlistDict dict;
  // The same number can be stored as a string or as an integer, so that both plist types can be
  // tried.
  if (versionAsText) {
    dict["LibrarySchemaVersion"] = platform::PlistValue(std::to_string(*schemaVersion));
  } else {
    dict["LibrarySchemaVersion"] = platform::PlistValue(static_cast<long long>(*schemaVersion));
  }
  platform::Plist::write(platform::PlistValue(dict), package / "database" / "DataModelVersion.plist",
                         platform::PlistFormat::xml);
}

fs::path makeCaptureOneSession(const fs::path& parent, const std::string& name) {
  auto folder = parent / name;
  makeSQLiteFile(folder / (name + ".cosessiondb"));
  return folder;
}

fs::path makeCaptureOneCatalog(const fs::path& parent, const std::string& name) {
  auto package = parent / (name + ".cocatalog");
  makeSQLiteFile(package / (name + ".cocatalogdb"));
  return package;
}

fs::path makeGoogleTakeout(const fs::path& parent, const std::string& name) {
  auto folder = parent / name;
  makeFile(folder / "print-subscriptions.json", "[]");
  makeFile(folder / "shared_album_comments.json", "[]");
  return folder;
}

void makeFixtureCatalogs(const fs::path& root) {
  makeSQLiteFile(root / "Shoot.lrcat");
  makeSQLiteFile(root / "Upper.LRCAT");
  makeFile(root / "Corrupt.lrcat", "this is not a database");
  // The first nine bytes of the 16-byte SQLite header, so the file starts correctly and then
  // breaks off.
  makeFile(root / "Truncated.lrcat", std::string("SQLite fo", 9));
  makeCaptureOneCatalog(root, "Portfolio");
  makeCaptureOneSession(root, "Wedding");
  makePhotosLibrary(root / "Library.photoslibrary", 5001);
  makePhotosLibrary(root / "Legacy.photoslibrary", 4025);
  makeSQLiteFile(root / "Old.aplibrary" / "Database" / "apdb" / "Library.apdb");
  makeSQLiteFile(root / "Catalog.luminar");
  makeSQLiteFile(root / "Catalog.luminarai");
  makeSQLiteFile(root / "Catalog.luminarneo");
  // These two hold plain text, not a database.
  makeFile(root / "Media.ivc", "IVC fixture");
  makeFile(root / "Media.mpcatalog", "MediaPro fixture");
  makeGoogleTakeout(root, "Takeout");
  makeFile(root / "Pictures" / "IMG_0001.JPG", "jpeg");
  makeSQLiteFile(root / "notes.db");
  makeFile(root / "readme", "no extension");
}

}  // namespace tremoline::kit::testing
