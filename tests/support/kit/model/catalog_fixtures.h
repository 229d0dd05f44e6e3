#pragma once

// Small catalogs on disk for recognition tests: empty SQLite databases with the names, packages
// and marker files each kind is recognised by, plus damaged and misnamed ones.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tremoline::kit::testing {

/// An SQLite database with one empty table.
void makeSQLiteFile(const std::filesystem::path& path);
/// A file with the given bytes (parent folders made).
void makeFile(const std::filesystem::path& path, const std::string& contents);
/// A Photos library package; `schemaVersion` absent: no DataModelVersion.plist.
void makePhotosLibrary(const std::filesystem::path& package, std::optional<std::int64_t> schemaVersion,
                       bool versionAsText = false);
/// A Capture One session folder "<name>/<name>.cosessiondb".
std::filesystem::path makeCaptureOneSession(const std::filesystem::path& parent, const std::string& name);
/// A Capture One catalog package "<name>.cocatalog/<name>.cocatalogdb".
std::filesystem::path makeCaptureOneCatalog(const std::filesystem::path& parent, const std::string& name);
/// A Google Photos takeout with its two marker files.
std::filesystem::path makeGoogleTakeout(const std::filesystem::path& parent, const std::string& name);

/// One of each kind, with a corrupt, a truncated and a misnamed fixture, in `root`:
///   Shoot.lrcat, Upper.LRCAT, Corrupt.lrcat (not SQLite), Truncated.lrcat (half a header),
///   Portfolio.cocatalog/, Wedding/ (session), Library.photoslibrary/ (schema 5001),
///   Legacy.photoslibrary/ (4025), Old.aplibrary/, Catalog.luminar, Catalog.luminarai,
///   Catalog.luminarneo, Media.ivc, Media.mpcatalog, Takeout/, Pictures/ (plain folder),
///   notes.db (an SQLite database under another name), readme (no extension).
void makeFixtureCatalogs(const std::filesystem::path& root);

}  // namespace tremoline::kit::testing
