#pragma once

// Records of the Lightroom Classic catalog tables: plain values with one field per column, named
// like the columns. A required column that is missing or NULL makes decoding throw
// LightroomRecordError naming the table and the column; a record never gets a made-up default.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database_value.h"
#include "kit/reader/face_capabilities.h"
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
  /// The extensions of the files Lightroom keeps with this one as one photo ("JPG", "xmp"), comma
  /// separated; older catalogs have no such column.
  std::optional<std::string> sidecarExtensions;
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
  /// The same, the text moved out of the row instead of copied.
  static Adobe_imageDevelopSettings decode(core::db::Row&& row);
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
  /// The same with the query of rowsWithoutPacketSql.
  static std::optional<Adobe_AdditionalMetadata> fetch(core::db::Database& db, std::int64_t image,
                                                       const std::string& query);
  /// The query of an image's rows (one `?`, the image) without the packet's bytes: an empty value of
  /// the packet's type stands for it, so the rows decode and fail as they would whole. For readings
  /// that only check the rows (the packets are read back when asked for); the whole rows where the
  /// table lacks a column of the record.
  static std::string rowsWithoutPacketSql(core::db::Database& db);
  /// The same for every row of the table.
  static std::string allRowsWithoutPacketSql(core::db::Database& db);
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

/// The rows of one table for a pass over many images, read with one scan in order of an integer
/// key column instead of one query per image. It gives exactly the rows of the per-key query
/// `lookupSql` (one parameter): a key asked for below the last one, or a key whose first row is
/// asked for while it has several, is read with that query. The scan starts on first use.
class LightroomKeyedScan {
 public:
  /// `scanSql` reads the whole table ordered by `key`, then by rowid; with `scanArgument` it reads
  /// only the rows it selects, the argument bound to its first parameter.
  LightroomKeyedScan(core::db::Database& db, std::string scanSql, std::string lookupSql, std::string key,
                     std::optional<std::string> scanArgument = std::nullopt);
  ~LightroomKeyedScan();
  LightroomKeyedScan(const LightroomKeyedScan&) = delete;
  LightroomKeyedScan& operator=(const LightroomKeyedScan&) = delete;

  /// The first row of the key, or none.
  std::optional<core::db::Row> first(std::int64_t key);
  /// Every row of the key, in rowid order.
  std::vector<core::db::Row> all(std::int64_t key);
  /// Runs the whole scan now on `other` (a connection of another thread) and keeps its rows, so
  /// that a part's tables are read beside other work; a failure is met where the scan would be.
  void preload(core::db::Database& other);

 private:
  friend class LightroomScansAhead;
  struct State;
  bool seek(std::int64_t key);
  std::unique_ptr<State> state_;
};

/// Steps scans on a few other threads, each with a connection of its own, while this thread asks
/// them for their rows: the next rows of each wait in a short queue, so the reading thread no
/// longer steps the tables beside its own. The scans must not have begun; they outlive this and
/// are asked for no rows once it ends.
class LightroomScansAhead {
 public:
  /// Runs a task with a connection (the catalog's own readers give one per thread), on the thread
  /// that calls it.
  using WithConnection = std::function<void(const std::function<void(core::db::Database&)>&)>;
  LightroomScansAhead(const std::vector<LightroomKeyedScan*>& scans, WithConnection withConnection);
  /// Stops the reading ahead and waits for its thread.
  ~LightroomScansAhead();
  LightroomScansAhead(const LightroomScansAhead&) = delete;
  LightroomScansAhead& operator=(const LightroomScansAhead&) = delete;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::vector<std::future<void>> reading_;
};

/// The first row of `table` whose `image` is the key (the query a scan asks for a key it passed),
/// or none; and every such row, in rowid order.
std::optional<core::db::Row> imageRow(core::db::Database& db, const std::string& table, std::int64_t image);
std::vector<core::db::Row> imageRows(core::db::Database& db, const std::string& table, std::int64_t image);

/// The keys as the text of a JSON array, for `IN (SELECT value FROM json_each(?))`: a part of a
/// catalog's rows is read with one statement per table.
std::string lightroomKeyList(const std::vector<std::int64_t>& keys);

/// The scans of the tables beside Adobe_images, for one pass over the versions in image order.
struct LightroomImageScans {
  explicit LightroomImageScans(core::db::Database& db);
  /// The same over the rows of these images only (`lightroomKeyList`), asked in ascending order.
  LightroomImageScans(core::db::Database& db, const std::string& images);
  /// The same, given `Adobe_AdditionalMetadata::allRowsWithoutPacketSql`: it asks nothing of `db`,
  /// so it is made on any thread. With `metadataImages`, the additional, IPTC and harvested rows
  /// are scanned for those images only.
  LightroomImageScans(core::db::Database& db, const std::string& images, const std::string& additionalSelect,
                      const std::optional<std::string>& metadataImages = std::nullopt);
  LightroomKeyedScan develop, additional, iptc, harvestedIptc, harvestedExif, keywords;
  /// Each scan, to preload.
  std::vector<LightroomKeyedScan*> each() {
    return {&develop, &additional, &iptc, &harvestedIptc, &harvestedExif, &keywords};
  }
};

/// Records by key, read into memory with one scan of the table: for a pass that asks for keys in
/// any order. Only the first row of a key is decoded; a key held by several rows is read with the
/// per-key query, and a row that does not decode throws when its key is asked for.
template <class Record>
class LightroomRecordIndex {
 public:
  /// `scan` and `lookup` replace the table's whole rows (`SELECT *`) by a selection of their own.
  /// With `onlyKeys` (`lightroomKeyList`) only the rows of those keys are read.
  LightroomRecordIndex(core::db::Database& db, std::string table, std::string key, std::string scan = {},
                       std::string lookup = {}, std::optional<std::string> onlyKeys = std::nullopt);
  ~LightroomRecordIndex();
  LightroomRecordIndex(const LightroomRecordIndex&) = delete;
  LightroomRecordIndex& operator=(const LightroomRecordIndex&) = delete;
  std::optional<Record> find(std::int64_t key);
  /// Reads the rows now on `other` (a connection of another thread), so that a part's tables are
  /// read beside other work; a failure is met by the first look-up, where the reading would be.
  void preload(core::db::Database& other);
  /// With `onlyKeys`: a table that cannot be read fails as its whole scan fails (the same error),
  /// so that a reading split by keys reports what one reading of the table reports.
  void failLikeWholeScan();
  /// Whether a look-up has met the failure to read the table.
  bool failureMet() const;
  /// Gives no rows and no failure: a reading split by keys whose table failed for an earlier key.
  void readNothing();
  /// Whether the table was not read (its failure met, or told to read nothing): a key it gives no
  /// row for may have one.
  bool tableUnread() const;

 private:
  friend class LightroomScansAhead;
  struct State;
  std::unique_ptr<State> state_;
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

// ---- Faces ----

/// The columns of a record in field order with their values, an absent optional field as NULL.
using LightroomRecordValues = std::vector<std::pair<std::string, core::db::DatabaseValue>>;

/// One face region in one image; corners in unit coordinates of the image, y growing downwards.
/// Decoded by position, in its selection's order.
struct AgLibraryFace {
  static constexpr std::string_view databaseTableName = "AgLibraryFace";
  /// Its 22 columns in field order.
  static const std::vector<std::string>& databaseSelection();

  std::int64_t id_local = 0;
  float bl_x = 0, bl_y = 0, br_x = 0, br_y = 0;
  std::optional<std::int64_t> cluster;
  std::optional<std::int64_t> compatibleVersion;
  std::optional<bool> ignored;
  std::int64_t image = 0;
  std::string imageOrientation = "AB";
  std::int64_t orientation = 0;
  std::int64_t origination = 1;
  std::optional<std::string> propertiesCache;
  std::int64_t regionType = 1;
  std::optional<bool> skipSuggestion;
  float tl_x = 0, tl_y = 0;
  std::int64_t touchCount = 0;
  double touchTime = 0;
  float tr_x = 0, tr_y = 0;
  std::int64_t version = 0;

  /// The region of a detected face of any catalog: the unrotated rectangle's edges as corners (y
  /// flipped in single precision), the rotation as orientation and as its code ("AB" for any other
  /// value than 90, 180, 270), touched now.
  static AgLibraryFace make(std::int64_t id_local, std::optional<std::int64_t> cluster, const DetectedFace& face,
                            std::int64_t image);
  static AgLibraryFace decode(const core::db::Row& row);
  LightroomRecordValues encoded() const;
};

/// A cluster of similar face regions; decoded by column name.
struct AgLibraryFaceCluster {
  static constexpr std::string_view databaseTableName = "AgLibraryFaceCluster";
  std::int64_t id_local = 0;
  std::optional<std::int64_t> keyFace;
  static AgLibraryFaceCluster decode(const core::db::Row& row);
  LightroomRecordValues encoded() const;
};

/// The data row of one face region; decoded by column name.
struct AgLibraryFaceData {
  static constexpr std::string_view databaseTableName = "AgLibraryFaceData";
  std::int64_t id_local = 0;
  std::optional<std::string> data;
  std::int64_t face = 0;
  static AgLibraryFaceData decode(const core::db::Row& row);
  LightroomRecordValues encoded() const;
};

/// The link of a face region to a person keyword; decoded by position.
struct AgLibraryKeywordFace {
  static constexpr std::string_view databaseTableName = "AgLibraryKeywordFace";
  static const std::vector<std::string>& databaseSelection();
  std::int64_t id_local = 0;
  std::int64_t face = 0;
  std::optional<std::int64_t> keyFace;
  std::optional<std::int64_t> rankOrder;
  std::int64_t tag = 0;
  std::optional<std::int64_t> userPick;
  std::optional<std::int64_t> userReject;
  static AgLibraryKeywordFace decode(const core::db::Row& row);
  LightroomRecordValues encoded() const;
};

/// The face-processing history of one image, in "Adobe_libraryImageFaceProcessHistory"; decoded by
/// position.
struct AgLibraryImageFaceProcessHistory {
  static constexpr std::string_view databaseTableName = "Adobe_libraryImageFaceProcessHistory";
  static const std::vector<std::string>& databaseSelection();
  std::int64_t id_local = 0;
  std::int64_t image = 0;
  std::optional<std::int64_t> lastFaceDetector;
  std::optional<std::int64_t> lastFaceRecognizer;
  std::optional<std::int64_t> lastImageIndexer;
  std::optional<std::string> lastImageOrientation;
  std::optional<bool> lastTryStatus;
  std::optional<bool> userTouched;
  static AgLibraryImageFaceProcessHistory decode(const core::db::Row& row);
  LightroomRecordValues encoded() const;
};

}  // namespace tremoline::kit
