#pragma once

// Records of the Lightroom Classic catalog tables: plain values with one field per column, named
// like the columns. A required column that is missing or NULL makes decoding throw
// LightroomRecordError naming the table and the column; a record never gets a made-up default.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database_value.h"
#include "kit/support/kit_error.h"

namespace tremoline::core::db {
class Database;
class Row;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// A catalog row that cannot be decoded into its record.
class LightroomRecordError : public KitError {
 public:
  LightroomRecordError(std::string table, std::string column, std::string reason);
  const std::string& table() const { return table_; }
  const std::string& column() const { return column_; }
  std::string localizedDescription() const override;

 private:
  std::string table_;
  std::string column_;
  std::string reason_;
};

/// A root folder of the library; decoded by position (columns 0 to 4).
struct AgLibraryRootFolder {
  std::int64_t id_local = 0;
  std::string id_global;
  std::string absolutePath;
  std::string name;
  std::optional<std::string> relativePathFromCatalog;
  static AgLibraryRootFolder decode(const core::db::Row& row);
  bool operator==(const AgLibraryRootFolder&) const = default;
};

/// A folder below a root folder.
struct AgLibraryFolder {
  std::int64_t id_local = 0;
  std::string id_global;
  std::string pathFromRoot;
  std::int64_t rootFolder = 0;
  static AgLibraryFolder decode(const core::db::Row& row);
  bool operator==(const AgLibraryFolder&) const = default;
};

/// A file of the library; `fileExtension` is the column `extension`.
struct AgLibraryFile {
  std::int64_t id_local = 0;
  std::string id_global;
  std::string baseName;
  std::string fileExtension;
  std::string originalFilename;
  std::int64_t folder = 0;
  static AgLibraryFile decode(const core::db::Row& row);
  /// The file of an image's `rootFile`, or none.
  static std::optional<AgLibraryFile> fetch(core::db::Database& db, std::int64_t idLocal);
};

/// One keyword attached to one image.
struct AgLibraryKeywordImage {
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  std::int64_t tag = 0;
  static AgLibraryKeywordImage decode(const core::db::Row& row);
  /// Every link of the image, in the database's order.
  static std::vector<AgLibraryKeywordImage> fetchAll(core::db::Database& db, std::int64_t image);
};

/// The develop settings of one image.
struct Adobe_imageDevelopSettings {
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  std::optional<double> croppedHeight;
  std::optional<double> croppedWidth;
  std::optional<std::string> digest;
  std::optional<double> fileHeight;
  std::optional<double> fileWidth;
  std::optional<bool> grayscale;
  std::optional<bool> hasDevelopAdjustments;
  std::optional<std::string> text;
  static Adobe_imageDevelopSettings decode(const core::db::Row& row);
  /// The first record of the image, or none.
  static std::optional<Adobe_imageDevelopSettings> fetch(core::db::Database& db, std::int64_t image);
};

/// Additional metadata of one image.
struct Adobe_AdditionalMetadata {
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  bool isRawFile = false;
  core::db::Blob xmp;
  static Adobe_AdditionalMetadata decode(const core::db::Row& row);
  static std::optional<Adobe_AdditionalMetadata> fetch(core::db::Database& db, std::int64_t image);
};

/// Harvested IPTC values of one image; the references point into the interned-value tables.
struct AgHarvestedIptcMetadata {
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  std::optional<std::int64_t> cityRef;
  std::optional<std::int64_t> copyrightState;
  std::optional<std::int64_t> countryRef;
  std::optional<std::int64_t> creatorRef;
  std::optional<std::int64_t> isoCountryCodeRef;
  std::optional<std::int64_t> jobIdentifierRef;
  std::string locationDataOrigination;
  std::optional<std::int64_t> locationGPSSequence;
  std::optional<std::int64_t> locationRef;
  std::optional<std::int64_t> stateRef;
  static AgHarvestedIptcMetadata decode(const core::db::Row& row);
  static std::optional<AgHarvestedIptcMetadata> fetch(core::db::Database& db, std::int64_t image);
};

/// Harvested EXIF values of one image.
struct AgHarvestedExifMetadata {
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  std::optional<double> aperture;
  std::optional<std::int64_t> cameraModelRef;
  std::optional<std::int64_t> cameraSNRef;
  std::optional<std::int64_t> dateDay;
  std::optional<std::int64_t> dateMonth;
  std::optional<std::int64_t> dateYear;
  std::optional<bool> flashFired;
  std::optional<double> focalLength;
  std::optional<double> gpsLatitude;
  std::optional<double> gpsLongitude;
  std::int64_t gpsSequence = 0;
  std::optional<bool> hasGPS;
  std::optional<std::int64_t> isoSpeedRating;
  std::optional<std::int64_t> lensRef;
  std::optional<double> shutterSpeed;
  static AgHarvestedExifMetadata decode(const core::db::Row& row);
  static std::optional<AgHarvestedExifMetadata> fetch(core::db::Database& db, std::int64_t image);
};

/// The IPTC caption and copyright of one image.
struct AgLibraryIPTC {
  std::int64_t id_local = 0;
  std::optional<std::string> caption;
  std::optional<std::string> copyright;
  std::int64_t image = 0;
  static AgLibraryIPTC decode(const core::db::Row& row);
  static std::optional<AgLibraryIPTC> fetch(core::db::Database& db, std::int64_t image);
};

/// One row of an interned-value table (`AgInternedIptcCity`, `AgInternedExifLens` ...).
struct BaseIPTC {
  std::int64_t id_local = 0;
  std::string value;
};

/// The interned values of one table by `id_local`; a table that cannot be read gives an empty
/// index (logged), so one damaged table does not stop the others.
std::map<std::int64_t, BaseIPTC> createIndex(core::db::Database& db, const std::string& table);

/// The ten interned-value tables, in the order they are indexed.
const std::vector<std::string>& internedValueTables();

}  // namespace tremoline::kit
