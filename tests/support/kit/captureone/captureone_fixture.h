#pragma once

// Capture One catalogs and sessions built by code: the schema of resources/templates/captureone and
// rows added through the reader's own records. No database made by the application is used.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/captureone/captureone_records.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::testing {

/// The entity numbers the fixtures write (the schema's own catalogue).
namespace c1entity {
inline constexpr std::int64_t album = 2, smartAlbum = 5, project = 7, group = 8, image = 12, metadata = 13, stack = 14,
                              variant = 15, defaultLayer = 18, combinedLayer = 20, localLayer = 23, session = 26,
                              stackImageLink = 33, pathLocation = 38, keyword = 44, imageInCollection = 47,
                              variantInCollection = 48;
}

/// What an image row holds; absent fields stay NULL.
struct C1Image {
  std::string fileName;
  std::int64_t location = 0;
  std::optional<std::string> format = std::string("JPEG");
  std::optional<std::int64_t> width = 16;
  std::optional<std::int64_t> height = 12;
  /// Wall-clock seconds since 1970.
  std::optional<double> captureDate;
  std::optional<double> importDate;
  std::optional<std::int64_t> fileSize;
  bool trashed = false;
  std::optional<std::string> uuid;
  std::optional<std::string> cameraMake, cameraModel, lens;
  std::optional<double> aperture, shutterSpeed, focalLength;
  std::optional<std::int64_t> iso;
  std::optional<std::string> exposureCompensation;
  std::optional<std::string> latitude, longitude, altitude;
};

/// What a variant's layers and metadata rows hold.
struct C1Variant {
  explicit C1Variant(std::string variantUuid = {}) : uuid(std::move(variantUuid)) {}
  std::string uuid;
  /// 127 for the first variant, then 254, 381 ...
  std::int64_t index = 127;
  std::optional<double> defaultRotation = 0.0;
  std::optional<double> combinedRotation = 0.0;
  bool combinedLayer = true;
  bool localLayer = false;
  std::optional<std::int64_t> rating;
  std::optional<std::int64_t> colorTag;
  std::optional<std::string> title, caption, creator, copyright, usageTerms, keywords, headline, city, country,
      category, dateCreated;
  /// The IPTC status source and "Provider", Capture One's column of the credit line.
  std::optional<std::string> source, provider;
  std::optional<double> metadataModified;
  /// Develop columns of the combined layer.
  std::optional<double> exposure, contrast, saturation;
  std::optional<std::string> rgbCurve, redCurve, crop;
  std::optional<bool> cropOutsideImage;
  std::optional<std::int64_t> flip;
};

/// One database being built.
class CaptureOneFixture {
 public:
  /// A catalog package "<folder>/<name>.cocatalog" with "<name>.cocatalogdb" inside, or (session) a
  /// folder "<folder>/<name>" with "<name>.cosessiondb". The root, "Recent Imports" and "Recent Captures"
  /// collections are made (keys 1, 2 and 3).
  CaptureOneFixture(const std::filesystem::path& folder, const std::string& name, std::int64_t dbVersion,
                    bool session = false, std::string documentUUID = "8C2F1A7E-5B3D-4E9A-9F10-2D6C7B8A9E01",
                    std::string author = "16.1.2.5");
  ~CaptureOneFixture();

  /// The package, or the session folder.
  const std::filesystem::path& documentPath() const { return document_; }
  const std::filesystem::path& databasePath() const { return database_; }
  core::db::Database& db();
  std::int64_t dbVersion() const { return dbVersion_; }

  std::int64_t addLocation(std::optional<std::string> macRoot, std::optional<std::string> relativePath,
                           std::optional<bool> isRelative, std::optional<std::string> volume);
  std::int64_t addImage(const C1Image& image);
  /// The variant's key; its default and combined layers and their metadata rows are made with it.
  std::int64_t addVariant(std::int64_t imagePK, const C1Variant& variant);
  std::int64_t addKeyword(const std::string& name, std::optional<std::int64_t> parent);
  std::int64_t addCollection(std::int64_t entity, const std::string& name, std::int64_t parent,
                             std::optional<std::int64_t> index = std::nullopt,
                             std::optional<double> created = std::nullopt);
  /// A smart album whose rule is `rule` (Capture One's XML form, or whatever a test needs).
  std::int64_t addSmartAlbum(const std::string& name, std::int64_t parent, const std::string& rule);
  /// Puts the variant (and its image) into the collection the way the database version keeps members.
  void addMember(std::int64_t collectionPK, std::int64_t imagePK, std::int64_t variantPK);
  /// A stack of these images in the folder collection, as Capture One stacks the images of one
  /// folder; the pick is the first unless `pickedImagePK` names another (NULL when it holds none).
  std::int64_t addStack(std::int64_t folderCollectionPK, const std::vector<std::int64_t>& imagePKs,
                        std::optional<std::optional<std::int64_t>> pickedImagePK = std::nullopt);
  /// Closes the database (the fixture's files are then complete).
  void close();

 private:
  std::int64_t nextKey(const std::string& table);

  std::filesystem::path document_;
  std::filesystem::path database_;
  std::int64_t dbVersion_;
  std::unique_ptr<core::db::Database> db_;
};

/// The schema text of the template.
std::string captureOneSchemaSQL();

/// The catalog of the golden listings below `folder` ("Golden.cocatalog"), in the given database
/// version: managed files inside the package, referenced files on the volume "Fixture Disk" (written
/// below `folder`/Fixture when `writeFiles`), keywords, albums, a project, a group, import sessions,
/// a trashed image, a second variant and a movie.
std::filesystem::path writeGoldenCaptureOneCatalog(const std::filesystem::path& folder, std::int64_t dbVersion,
                                                   bool writeFiles = true);
/// "Smart.cocatalog" below `folder`: one managed photo "IMG_0001.JPG" rated 5 with the keyword
/// "京都", and three smart albums in Capture One's rule form: "Five stars" (rating 5) in the group
/// "Trips", "京都" (the keyword) and "Any of two" (rating 5 or keyword, an OR of two conditions) at
/// the top.
std::filesystem::path writeSmartAlbumsCaptureOneCatalog(const std::filesystem::path& folder);
/// "Renamed.cocatalog" below `folder`: the managed photo "IMG_0001.JPG" with the keywords "Baixa, Chiado"
/// and "<Draft>", names a new Capture One catalog spells otherwise, and the smart albums "Lisbon" (the
/// first keyword), "Drafts" (the second, as the rule escapes it) and "Five stars" (rating 5, no keyword).
std::filesystem::path writeRenamedKeywordsCaptureOneCatalog(const std::filesystem::path& folder);
/// "Uuids.cocatalog" below `folder`: "one.jpg" with three variants of uuids in upper, lower and mixed
/// case (read in that order), "two.jpg" with two whose uuids are no uuids at all, each titled with its
/// uuid and some with the keywords "A" and "A|B"; then `fillers` images "f<n>.jpg" of one variant
/// "F-<n>" (zero-padded to six digits) with the keyword "A".
std::filesystem::path writeUuidFormsCaptureOneCatalog(const std::filesystem::path& folder, std::size_t fillers = 0);
/// The session of the golden listings ("Shoot" below `folder`): its files in Capture/ next to it.
std::filesystem::path writeGoldenCaptureOneSession(const std::filesystem::path& folder, bool writeFiles = true);

}  // namespace tremoline::testing
