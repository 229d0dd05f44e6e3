#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_probe.h"

namespace tremoline::kit {

// The recognition rules of the factory, in one place and free of any reader: which kind lies at a
// path, and which reader would read it. Extensions compare without case ("Catalog.LRCAT" is a
// Lightroom catalog).

/// Which reader to build, on which path, and the text of the failure when it cannot be made.
struct ReaderChoice {
  ReaderKind reader;
  CatalogType kind;
  /// The path handed to the constructor (a session's or package's folder for their database file).
  std::string path;
  std::string failureKey;
  std::string failureDefault;
};

/// The kind at the probed path; throws CatalogError (cannotLoad "No file at specified path.",
/// insufficientFilePrivileges, unsupportedVersion, unsupportedCatalogType).
CatalogType recognizeCatalogKind(const CatalogProbe& probe);
/// The reader for the probed path; throws CatalogError as `recognizeCatalogKind`, with cannotLoad
/// for a Photos library whose version cannot be read. Both throw cannotLoad, naming the archives, for
/// a folder holding the archives of a split takeout.
ReaderChoice recognizeReader(const CatalogProbe& probe);

/// Answer of the Google Photos takeout detector.
struct TakeoutDetection {
  bool isTakeout = false;
  std::optional<std::string> rootPath;
  /// Not a takeout: the folder holds several archives of one, each unpacked on its own (by name).
  std::vector<std::string> splitArchives;
};
/// A folder holding "print-subscriptions.json" and "shared_album_comments.json" (root: itself); a
/// folder not named "Google Photos" holding a "Google Photos" folder and "archive_browser.html"
/// (root: that subfolder); a non-empty folder named "Google Photos" (no root). A takeout in another
/// language names its photos folder in that language, so as well: a folder holding
/// "archive_browser.html" and a folder whose album folders hold a takeout's photo or album metadata
/// file (root: that folder); such a folder itself, "archive_browser.html" beside it (no root). Only a
/// few entries and files are looked at. The archives of a split takeout after the first have no
/// "archive_browser.html": a folder named "Takeout" or "Takeout N" is taken as one by the same look at
/// its folders, and a folder whose only entry is such a "Takeout" folder gives that folder's root. A
/// folder holding several such archives is none, and names them. Never fails.
TakeoutDetection detectGooglePhotosTakeout(const std::string& folderPath);
TakeoutDetection detectGooglePhotosTakeout(const CatalogProbe& probe);
/// Why the folder holding the archives of a split takeout is not read, naming them, and what to do.
std::string splitTakeoutDescription(const std::string& folderPath, const std::vector<std::string>& archives);
/// For a folder-tree path: (is a Google Photos takeout, root of the takeout when the detector
/// names one); (absent, absent) for any other kind.
std::pair<std::optional<bool>, std::optional<std::string>> googlePhotosTakeout(std::string_view path);

/// The integer "LibrarySchemaVersion" of <library>/database/DataModelVersion.plist; absent when
/// the file is missing, unreadable, not a dictionary, lacks the key or holds another type.
std::optional<std::int64_t> photosLibrarySchemaVersion(const std::string& libraryPath);

/// A folder named N holding an entry N.cosessiondb of any kind (a folder of that name included).
bool isCaptureOneSessionFolder(const CatalogProbe& probe);

}  // namespace tremoline::kit
