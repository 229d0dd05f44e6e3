#pragma once

// Builds small Aperture library bundles ("<name>.aplibrary" with Database/apdb/Library.apdb and
// Properties.apdb) in code, with the tables and columns of Aperture 3 that the reader uses.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "platform/plist/plist_value.h"

namespace tremoline::tests {

struct ApertureMasterRow {
  std::string uuid = {};
  std::string imagePath = {};
  std::optional<std::string> name = {};
  std::optional<std::string> importGroupUuid = std::string("IMPORT-1");
  std::optional<std::string> projectUuid = {};
  std::string type = "IMGT";
  std::optional<std::string> subtype = std::string("JPGST");
  std::optional<double> imageDate = 390000000;  // 2013-05-11
  std::int64_t fileSize = 2048;
  bool isTrulyRaw = false;
  bool fileIsReference = false;
  std::optional<std::string> fileVolumeUuid = {};
  std::optional<std::string> alternateMasterUuid = {};
  std::optional<std::string> originalVersionUuid = {};
  bool isInTrash = false;
  /// Seconds, for a video.
  std::optional<double> duration = {};
  /// Set on a master that lives in the photo stream (Aperture 3.6).
  std::optional<std::string> streamAssetId = {};
};

struct ApertureVersionSpec {
  std::string uuid = {};
  std::int64_t masterId = 0;
  std::string masterUuid = {};
  std::optional<std::string> name = {};
  std::int64_t versionNumber = 1;
  bool isOriginal = true;
  std::int64_t mainRating = 0;
  bool isFlagged = false;
  std::int64_t colorLabelIndex = 0;
  std::int64_t rotation = 0;
  std::int64_t masterWidth = 4000;
  std::int64_t masterHeight = 3000;
  bool isInTrash = false;
  bool showInLibrary = true;
  std::optional<double> imageDate = 390000000;
  std::optional<std::string> projectUuid = {};
  /// Marks the version edited (and the edit switched on), as Aperture does for a trimmed clip.
  bool hasAdjustments = false;
};

/// A row of RKAlbum with its "apalbum" property list.
struct ApertureAlbumSpec {
  std::string uuid;
  std::optional<std::string> name;
  std::string folderUuid = "TopLevelAlbums";
  /// The members the property list holds; no file when absent.
  std::optional<std::vector<std::string>> versionUuids = std::vector<std::string>{};
  /// The members RKAlbumVersion lists (versions added before the album); those of the property list
  /// when absent, as Aperture keeps both.
  std::optional<std::vector<std::string>> databaseMembers = std::nullopt;
  std::int64_t albumType = 1;
  std::int64_t albumSubclass = 3;
  bool isInTrash = false;
  bool isMagic = false;
  bool isHidden = false;
};

/// A row of RKDetectedFace: the corners of a face region in a master, as (x, y) with y upwards.
struct ApertureFaceSpec {
  std::string masterUuid;
  std::int64_t faceKey = 0;
  std::pair<double, double> topLeft, topRight, bottomLeft, bottomRight;
  std::optional<double> confidence = 0.9;
  bool rejected = false;
  bool ignore = false;
};

/// One archived adjustment of a version.
struct ApertureAdjustmentSpec {
  std::string name;
  std::string uuid;
  platform::PlistDict inputKeys;
  /// The archive's own "enabled" entry; none when absent.
  std::optional<bool> archivedEnabled;
  /// The entry's flag: a column in the database, an "isEnabled" entry in a version file (absent when
  /// none).
  std::optional<bool> isEnabled = true;
  bool hasMask = false;
  std::int64_t adjIndex = 0;
  std::int64_t modelId = 1;
};

/// A "DGControlPoint" object of an archive.
platform::PlistValue apertureControlPoint(double x, double y);
/// An "NSColor" object of calibrated RGB.
platform::PlistValue apertureColor(double red, double green, double blue);
/// The keyed archive of an adjustment: {"enabled", "inputKeys"}.
platform::PlistData apertureAdjustmentArchive(const ApertureAdjustmentSpec& recipe);

class ApertureFixture {
 public:
  /// Creates "<folder>/<name>.aplibrary" with both databases.
  ApertureFixture(const std::string& folder, const std::string& name);
  ~ApertureFixture();
  ApertureFixture(const ApertureFixture&) = delete;
  ApertureFixture& operator=(const ApertureFixture&) = delete;

  const std::string& libraryPath() const { return library_; }
  core::db::Database& library() { return *library_db_; }
  core::db::Database& properties() { return *properties_db_; }
  core::db::Database& faces() { return *faces_db_; }

  void setDatabaseUuid(const std::string& uuid);
  /// Writes the bundle's Info.plist with this "CFBundleShortVersionString".
  void setBundleVersion(const std::string& version);
  std::int64_t addMaster(const ApertureMasterRow& recipe);
  std::int64_t addVersion(const ApertureVersionSpec& recipe);
  void addIptc(std::int64_t versionId, const std::string& key, const std::string& value);
  void addExifText(std::int64_t versionId, const std::string& key, const std::string& value);
  void addExifNumber(std::int64_t versionId, const std::string& key, double value);
  /// A text of RKOtherProperty ("pictureTimeZoneName").
  void addOtherText(std::int64_t versionId, const std::string& key, const std::string& value);
  /// A row of RKPlace with its names by language ("" for a name without one); returns its id.
  std::int64_t addPlace(std::int64_t type, const std::map<std::string, std::string>& names);
  void placeVersion(std::int64_t versionId, std::int64_t placeId);
  void addImportGroup(const std::string& uuid, const std::string& name, double importDate);
  void addVolume(const std::string& uuid, const std::string& name, bool isOffline = false);
  void addProject(const std::string& uuid, const std::string& name, const std::string& parentUuid = "AllProjectsItem",
                  std::optional<double> createDate = std::nullopt);
  /// A row of RKFolder: type 1 or 3 a folder, 2 a project.
  void addFolder(const std::string& uuid, const std::string& name, const std::string& parentUuid,
                 std::int64_t folderType = 1, std::optional<double> createDate = std::nullopt, bool isInTrash = false);
  void addAlbum(const ApertureAlbumSpec& recipe);
  void addSortOrder(const std::string& containerUuid, const std::string& objectUuid, std::int64_t orderNumber,
                    const std::string& purpose = "default");
  void addStackMember(const std::string& stackUuid, const std::string& versionUuid, std::int64_t orderNumber);
  void setStackState(const std::string& stackUuid, const std::string& albumUuid, bool isExpanded);
  std::int64_t addKeyword(const std::string& uuid, const std::string& name,
                          std::optional<std::int64_t> parentId = std::nullopt);
  void tagVersion(std::int64_t versionId, std::int64_t keywordId);
  /// A row of RKImageAdjustment of the version.
  void addAdjustment(const std::string& versionUuid, const ApertureAdjustmentSpec& recipe);
  /// The version property list "Database/Versions/<folder of imagePath>/<masterUuid>/Version-<n>.apversion"
  /// listing `adjustments` under "RKImageAdjustments"; returns its path.
  std::string writeVersionFile(const std::string& imagePath, const std::string& masterUuid, std::int64_t versionNumber,
                               const std::vector<ApertureAdjustmentSpec>& adjustments);
  void writeMasterFile(const std::string& imagePath, const std::string& bytes = "image bytes");
  /// A row of RKFaceName of Faces.db.
  void addPerson(const std::string& uuid, const std::string& name, std::int64_t faceKey,
                 std::optional<std::string> fullName = std::nullopt, std::optional<std::string> email = std::nullopt);
  void addDetectedFace(const ApertureFaceSpec& recipe);
  /// A named face of RKVersionFaceContent.
  void nameFace(std::int64_t versionId, std::int64_t masterId, std::int64_t faceKey);
  /// A row of RKImageProxyState of ImageProxies.apdb: paths below "Previews" and "Thumbnails".
  void addImageProxies(const std::string& versionUuid, const std::optional<std::string>& preview,
                       const std::optional<std::string>& thumbnail, const std::optional<std::string>& miniThumbnail);
  /// From here on the library database keeps its writes in its log (Library.apdb-wal), as a
  /// library open in Aperture does.
  void keepLaterWritesInLog();
  void close();

 private:
  std::int64_t uniqueString(const std::string& value);
  std::string library_;
  std::optional<core::db::Database> library_db_;
  std::optional<core::db::Database> properties_db_;
  std::optional<core::db::Database> faces_db_;
  std::optional<core::db::Database> proxies_db_;
  std::map<std::string, std::int64_t> strings_;
};

/// A library with every kind of content the reader lists: folders, projects and albums, managed
/// and referenced masters (a RAW+JPEG pair stacked, CJK and decomposed names), versions with
/// metadata, places and adjustments from a version file and from database rows, faces, keywords,
/// a video, and a master written to the log only. `withPreviews` adds the previews, thumbnails and
/// mini thumbnails Aperture renders of each version, with their rows of ImageProxies.apdb. Returns
/// the library's path.
std::string writeGoldenApertureLibrary(const std::string& folder, bool withPreviews = false);

/// A library of two managed photos as Aperture imports "RAW+JPEG as one master": a Canon pair whose
/// one version stands on the raw file (the JPEG master has none and names the raw as its alternate,
/// and the raw names it) and a JPEG of its own. With `jpegHasOwnVersion`, the pair's JPEG master
/// also has a version of its own ("V-PAIR-JPG"). Returns the library's path.
std::string writeRawJpegPairApertureLibrary(const std::string& folder, bool jpegHasOwnVersion = false);

/// A library of three managed photos stacked in one project, the middle one ("IMG_0202.JPG") put in the
/// trash with its master, and a second stack of two photos both in the trash. Returns the library's
/// path.
std::string writeTrashedStackMemberApertureLibrary(const std::string& folder);

/// A library of two managed photos: "IMG_0100.JPG", whose original version (one star, titled "Farbig",
/// placed in Iceland) is in the trash and whose copy "Schwarzweiß" (three stars, red, titled
/// "Gletscher", no place) remains, "IMG_0101.JPG" of one version of two stars, and the clip
/// "MVI_0102.MOV", whose original version (one star, "Farbig") is in the trash and whose trimmed copy
/// "Kurz" (four stars, "Bahnhof") remains. Returns the library's path.
std::string writeDeletedOriginalApertureLibrary(const std::string& folder);

}  // namespace tremoline::tests
