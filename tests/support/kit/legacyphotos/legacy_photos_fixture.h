#pragma once

// Builds small older-format Apple Photos libraries ("database/photos.db", library version 4000 and
// up) in code, with the tables and columns of Photos 4 that the reader uses.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace tremoline::tests {

struct LegacyPhotosMasterSpec {
  std::string uuid;
  std::string imagePath;
  std::optional<std::string> name;
  std::optional<std::string> uti = std::string("public.jpeg");
  double imageDate = 584000000;  // 2019-07-05
  std::int64_t width = 4032;
  std::int64_t height = 3024;
  std::int64_t orientation = 1;
  std::int64_t fileSize = 2048;
  bool isTrulyRaw = false;
  bool fileIsReference = false;
  std::optional<std::int64_t> volumeId;
  std::optional<std::string> importGroupUuid;
  std::optional<std::string> alternateMasterUuid;
  std::optional<std::string> fingerprint;
  std::optional<double> duration;
  std::optional<double> fileModificationDate;
  std::optional<std::string> originalFileName;
  /// Seconds east of UTC of the capture's wall clock.
  std::optional<std::int64_t> imageTimeZoneOffsetSeconds;
  bool isInTrash = false;
};

struct LegacyPhotosVersionSpec {
  std::string uuid;
  std::int64_t masterId = 0;
  std::string masterUuid;
  std::optional<std::string> name;
  std::int64_t versionNumber = 1;
  bool isFavorite = false;
  bool isHidden = false;
  bool showInLibrary = true;
  bool isInTrash = false;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> exifLatitude;
  std::optional<double> exifLongitude;
  double processedWidth = 4032;
  double processedHeight = 3024;
  std::int64_t masterWidth = 4032;
  std::int64_t masterHeight = 3024;
  std::int64_t orientation = 1;
  bool hasAdjustments = false;
  std::optional<std::string> adjustmentUuid;
  std::optional<std::string> subType;
  std::optional<std::string> extendedDescription;
  std::optional<double> lastModifiedDate;
  /// The capture instant (seconds since 2001 UTC) and the zone of its wall clock, as Photos
  /// records them for each version ("GMT-0400" or an IANA name).
  std::optional<double> imageDate;
  std::optional<std::int64_t> imageTimeZoneOffsetSeconds;
  std::optional<std::string> imageTimeZoneName;
};

class LegacyPhotosFixture {
 public:
  /// Creates "<folder>/<name>.photoslibrary" with its database and "DataModelVersion.plist".
  LegacyPhotosFixture(const std::string& folder, const std::string& name, std::int64_t libraryVersion = 4025);
  ~LegacyPhotosFixture();
  LegacyPhotosFixture(const LegacyPhotosFixture&) = delete;
  LegacyPhotosFixture& operator=(const LegacyPhotosFixture&) = delete;

  const std::string& libraryPath() const { return library_; }
  std::string databasePath() const;

  void exec(const std::string& sql);
  core::db::Database& db() { return *db_; }
  std::int64_t addMaster(const LegacyPhotosMasterSpec& recipe);
  std::int64_t addVersion(const LegacyPhotosVersionSpec& recipe);
  /// A master with its one version (named `name`), both shown in the library.
  std::int64_t addPhoto(const std::string& masterUuid, const std::string& imagePath,
                        const std::optional<std::string>& title = std::nullopt);
  std::int64_t atom(const std::string& key);
  void addMasterStringNote(std::int64_t masterId, const std::string& key, const std::string& value);
  void addMasterIntegerNote(std::int64_t masterId, const std::string& key, std::int64_t value);
  void addVersionStringNote(std::int64_t versionId, const std::string& key, const std::string& value);
  void addVersionDecimalNote(std::int64_t versionId, const std::string& key, double value);
  void addVersionDateNote(std::int64_t versionId, const std::string& key, double value);
  /// The property list of the master's image properties.
  void setMediaProperties(std::int64_t masterId, const std::vector<std::uint8_t>& bytes);
  std::int64_t addImportGroup(const std::string& uuid, const std::string& name, double importDate,
                              bool synthesized = false);
  /// An album at the top of the albums unless `folderUuid` names a folder.
  std::int64_t addAlbum(const std::string& uuid, const std::string& name, std::int64_t albumType = 1,
                        std::int64_t albumSubclass = 3, bool isMagic = false,
                        const std::optional<std::string>& folderUuid = std::string("TopLevelAlbums"));
  /// A folder of albums (RKFolder, folder type 1), by default at the top of the albums. The
  /// library's built-in folders are there from the start.
  std::int64_t addFolder(const std::string& uuid, const std::string& name,
                         const std::optional<std::string>& parentFolderUuid = std::string("TopLevelAlbums"),
                         bool isMagic = false, bool isInTrash = false);
  void addAlbumVersion(std::int64_t albumId, std::int64_t versionId);
  /// The album's sort (RKAlbum.sortKeyPath) and its custom order (RKCustomSortOrder rows numbered
  /// 1, 2 ... in the order given).
  void sortAlbum(const std::string& albumUuid, const std::optional<std::string>& sortKeyPath,
                 const std::vector<std::string>& versionUuids);
  std::int64_t addKeyword(const std::string& uuid, const std::string& name);
  void tagVersion(std::int64_t versionId, std::int64_t keywordId);
  std::int64_t addPerson(const std::string& uuid, const std::string& name);
  /// A face of the person on the version (RKFace.imageModelId is the version's id).
  void addFace(std::int64_t versionId, std::int64_t personId, const std::string& uuid);
  std::int64_t addVolume(const std::string& name);
  void addCloudResource(const std::string& fingerprint, bool isOnDisk);
  void addAdjustmentData(const std::string& uuid, const std::optional<std::string>& fingerprint,
                         const std::optional<std::string>& originator);
  /// Writes a file of the library's "Masters" folder.
  void writeMasterFile(const std::string& imagePath, const std::string& bytes = "image bytes");

  /// From now on the writes stay in the database's write-ahead log, which closing keeps.
  void keepLaterWritesInLog();
  void close();

 private:
  std::int64_t insert(const std::string& sql, const core::db::StatementArguments& arguments);
  std::string library_;
  std::optional<core::db::Database> db_;
  std::map<std::string, std::int64_t> atoms_;
};

/// The XML property list of a master's image properties (Photos' layout of the platform's image
/// properties dictionary).
std::vector<std::uint8_t> legacyPhotosMediaProperties(const std::string& xmlDictionaryBody);

/// The capture date of most masters of the trip library (seconds since 2001).
inline constexpr double kTripLibraryImageDate = 584000000;

/// A library of a trip in "<folder>/Trip.photoslibrary": a RAW+JPEG pair, a titled and captioned
/// favourite with a position, image properties and its own capture zone (GMT-0400), a hidden edited copy, a referenced
/// file on a named volume, a titled video with a keyword in the library and a referenced one on the volume (in a folder
/// with a decomposed name), a master in the trash, an album, a keyword and a person, and one photo written only to the
/// database's log, as Photos leaves recent changes. `withImportedNames` adds a photo imported as
/// "wedding.jpg" whose file the library keeps as "wedding_1.jpeg". Returns its path.
std::string writeTripLegacyPhotosLibrary(const std::string& folder, bool withImportedNames = false);

}  // namespace tremoline::tests
