/*
 * Opens an Aperture library folder as a photo catalog. performLoad() opens the main database and
 * its side databases and fills the state later calls rest on: library id, bundle version, folders,
 * projects, volumes, keywords and places. Masters, imports and versions are built at the first
 * request and then kept; versions need the master map, and both turn to the side databases for
 * metadata. Rows that cannot be carried over become losses, gathered per pass under one mutex and
 * handed out by readingLosses(). unLoad() closes the side databases and deletes their private
 * copies.
 */
#include "kit/aperture/aperture_catalog_helper.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/cg_image.h"
#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "core/util/text_encoding.h"
#include "kit/aperture/aperture_app.h"
#include "kit/aperture/aperture_hashes.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/parse_version.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/loose_row_values.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/apps/app_locator.h"
#include "platform/crypto/digest.h"
#include "platform/plist/plist.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

constexpr const char* kDatabaseUuidQuery =
    "select propertyValue\nFROM RKAdminData\nWHERE propertyName = 'databaseUuid' AND propertyArea = 'database'";
// Ordered by modelId so that the same row comes first at each reading; its uuid goes into the
// derived library id when no identifier is stored.
constexpr const char* kFirstRecordQuery = "SELECT uuid FROM RKMaster ORDER BY modelId LIMIT 1";
// Grouped by master, the version columns come from the row of the one max() (SQLite's rule): the
// original version's, not whichever copy the join gives last, so a turned copy does not turn the master.
// A version the library shows goes before one in the trash, and the first of them before later ones:
// where the original was deleted, the master is described by the version that is the photo now.
constexpr const char* kMastersQuery =
    "SELECT ma.uuid, ma.importGroupUuid, ma.name, ma.type, ma.subtype, ma.imagePath, ma.imageDate, "
    "ma.fileCreationDate, ma.projectUuid, ma.importGroupUuid, ma.modelId, ma.alternateMasterUuid, "
    "ma.originalVersionUuid, ma.fileSize, ma.isTrulyRaw, ve.masterWidth, ve.masterHeight, ve.rotation, "
    "ma.fileIsReference, ma.fileVolumeUuid, ve.processedHeight, ve.processedWidth, ve.modelId as originalVersionId, "
    "MAX(((CASE WHEN ve.isInTrash = 0 AND ve.showInLibrary = 1 THEN 4 ELSE 0 END) + "
    "(CASE WHEN ve.uuid = ma.originalVersionUuid THEN 2 WHEN ve.isOriginal = 1 THEN 1 ELSE 0 END)) * 1000000 - "
    "COALESCE(ve.versionNumber, 0)) AS originalRank\n"
    "FROM RKMaster ma\nLEFT OUTER JOIN RKVersion ve ON ve.masterId = ma.modelId\n"
    "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 AND ImportGroupUuid IS NOT NULL";
constexpr const char* kAdjustmentsQuery =
    "SELECT modelId,name, uuid, adjIndex, data, isEnabled, maskUuid\nFROM RKImageAdjustment al\nWHERE al.versionUuid = "
    "?";
// Answers whether the original version a master names is still shown. No row means it is in the
// trash, hidden or gone, and buildMasters() then keeps the version that the ranking in the masters
// query chose.
constexpr const char* kOriginalVersionQuery =
    "select modelId from RKVersion where uuid = ? AND isInTrash = 0 AND showInLibrary = 1";
constexpr const char* kMasterIdsQuery =
    "SELECT ma.uuid\nFROM RKMaster ma\nWHERE ma.type = 'IMGT' AND ma.isInTrash=0 and ImportGroupUuid IS NOT NULL";
// The state of the master is not tested here. buildVersions() looks each row's master up in
// masterMap_ and drops the row when it is not there, which covers trashed masters and those whose
// file could not be located.
constexpr const char* kVersionsQuery =
    "SELECT ve.uuid, ve.name, ve.masterUuid, ve.masterId, ve.processedHeight, ve.processedWidth, ve.masterHeight, "
    "ve.masterWidth, ve.rotation, ve.createDate, ve.imageDate, ve.versionNumber, ve.hasAdjustments, "
    "ve.hasEnabledAdjustments, ma.imagePath, ve.modelId, ve.mainRating, ve.isFlagged, ve.colorLabelIndex, "
    "ve.isOriginal, ve.createDate, ma.type,ma.subtype\nFROM RKVersion ve, RKMaster ma\n"
    "WHERE ve.masterId = ma.modelId AND ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1";
// Only versions of listed masters (the masterIds() rule), so the ids agree with versions().
constexpr const char* kVersionIdsQuery =
    "SELECT ve.uuid\nFROM RKVersion ve, RKMaster ma\n"
    "WHERE ve.masterId = ma.modelId AND ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1 "
    "AND ma.isInTrash=0 AND ma.importGroupUuid IS NOT NULL";
// The outer join keeps a property whose string id has no row in RKUniqueString. Its stringProperty
// is then null, and metadataOf() leaves such a key out instead of storing an empty text.
constexpr const char* kIptcQuery =
    "    SELECT a.propertyKey,b.stringProperty\n    FROM RKIptcProperty a\n    LEFT OUTER JOIN RKUniqueString b\n"
    "    ON a.stringId = b.modelId\n    WHERE a.versionId= ?";
constexpr const char* kExifStringQuery =
    "    SELECT a.propertyKey,b.stringProperty\n    FROM RKExifStringProperty a\n    LEFT OUTER JOIN RKUniqueString b\n"
    "    ON a.stringId = b.modelId\n    WHERE a.versionId= ?";
constexpr const char* kExifNumberQuery =
    "    SELECT propertyKey,numberProperty\n    FROM RKExifNumberProperty a\n    WHERE a.versionId= ?";
constexpr const char* kOtherStringQuery =
    "    SELECT a.propertyKey,b.stringProperty\n    FROM RKOtherProperty a\n    LEFT OUTER JOIN RKUniqueString b\n"
    "    ON a.stringId = b.modelId\n    WHERE (a.propertyType = 7 OR a.propertyType = 5)\n    AND a.versionId= ?";
constexpr const char* kImageProxyQuery =
    "        select fullSizePreviewPath, thumbnailPath, miniThumbnailPath, thumbnailWidth, thumbnailHeight\n        "
    "from RKImageProxyState\n        WHERE versionUuid= ?";
constexpr const char* kPlaceForVersionQuery = "SELECT placeId FROM RKPlaceForVersion\nWHERE versionId = ?";
constexpr const char* kPlaceCountQuery = "SELECT count(*) as numrows FROM RKPlaceName pn WHERE pn.\"language\" = ?";
// Names without a language are read next to those of the asked language, so a place that has no
// translation still gets a name.
constexpr const char* kPlacesQuery =
    "SELECT pn.description, pn.placeId, p.type\nFROM RKPlaceName pn\nLEFT OUTER JOIN RKPlace p ON p.modelId = "
    "pn.placeId\nWHERE pn.\"language\" = ? OR pn.\"language\" IS NULL";
constexpr const char* kKeywordsQuery = "SELECT modelId, uuid, name, parentId FROM RKKeyword";
constexpr const char* kUsedKeywordsQuery = "SELECT DISTINCT keywordId FROM RKKeywordForVersion";
constexpr const char* kVersionKeywordsQuery =
    "        SELECT keywordId\n        FROM RKKeywordForVersion kvv\n        WHERE kvv.versionId = ?";
// The kind of master is not restricted, so an import that brought in nothing but videos is a
// session too. The outer join gives a null ig.uuid for a group that has no record, and
// buildImports() passes over that row.
constexpr const char* kImportsQuery =
    "    SELECT distinct ma.importGroupUuid, ig.name, ig.uuid, ig.importYear, ig.importMonth, ig.importDay, "
    "ig.importTime\n    FROM RKMaster ma\n    LEFT JOIN RKImportGroup ig ON ig.uuid = ma.importGroupUuid\n    WHERE "
    "ma.importGroupUuid IS NOT NULL and ma.isInTrash=0";
// Ends inside its WHERE clause on purpose: masterFilesSize() appends the photo-stream condition
// and then the GROUP BY. A clause added after the WHERE here would make the joined statement
// invalid.
constexpr const char* kMasterSizesQuery =
    "SELECT SUM(ma.fileSize) as fileSize, fileIsReference\nFROM RKMaster ma\n"
    "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 and ImportGroupUuid IS NOT NULL";
// The summary counts masters by kind: one row per subtype. The type joins the grouping so that a
// photo and a video of the same (or no) subtype never share a row.
constexpr const char* kTypesQuery =
    "SELECT type, subtype, count(*) as numrows\nFROM RKMaster rk\nWHERE rk.isInTrash == 0 and ImportGroupUuid IS NOT "
    "NULL\nGROUP by subtype, type";
// The same count without masters that carry a streamAssetId. getInfo() picks it when
// isAperture36OrLater() holds, so for an earlier or unknown version the count does not name that
// column.
constexpr const char* kTypesQuery36 =
    "    SELECT type, subtype, count(*) as numrows\n    FROM RKMaster rk\n    WHERE rk.isInTrash == 0  and "
    "rk.streamAssetId IS NULL and ImportGroupUuid IS NOT NULL\n    GROUP by subtype, type";
// Both files of a RAW+JPEG pair name each other: the pairs are half the rows.
constexpr const char* kPairedMasterCountQuery =
    "SELECT count(*) as numrows\nFROM RKMaster rk\n"
    "WHERE rk.isInTrash == 0  AND rk.alternateMasterUuid IS NOT NULL and ImportGroupUuid IS NOT NULL";
constexpr const char* kInCloudOnlyCountQuery =
    "SELECT count(*) as numassets from RKMaster\nWHERE streamAssetId IS NOT NULL";
constexpr const char* kVersionCountQuery =
    "SELECT COUNT(*) as numrows\nFROM RKVersion ve\nLEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
    "WHERE ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1"
    " AND ma.isInTrash=0 AND ma.importGroupUuid IS NOT NULL";
constexpr const char* kVideoVersionCountQuery =
    "        SELECT COUNT(*) as numrows\n        FROM RKVersion ve\n        LEFT OUTER JOIN RKMaster ma ON ma.modelId "
    "= "
    "ve.masterId\n        WHERE ma.type = 'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1"
    // Versions of masters that are not listed are not counted either.
    " AND ma.isInTrash=0 AND ma.importGroupUuid IS NOT NULL";
constexpr const char* kDateRangeQuery =
    "SELECT MIN(imageDate) as mindate, MAX(imageDate) as maxdate\nFROM RKMaster ma\nWHERE ma.isInTrash == 0 and "
    "ImportGroupUuid IS NOT NULL";
constexpr const char* kDateRangeQuery36 =
    "    SELECT MIN(imageDate) as mindate, MAX(imageDate) as maxdate\n    FROM RKMaster ma\n    WHERE ma.isInTrash == "
    "0 "
    "AND ma.streamAssetId IS NULL and ImportGroupUuid IS NOT NULL";
// Every name is read: the greatest name text is not the latest import ("11:00 PM" sorts before
// "12:30 AM" of the next day).
constexpr const char* kImportNamesQuery = "select name\nFROM RKImportGroup";
// Trashed masters and masters outside any import count here too: any change of a file is a change.
constexpr const char* kLastTouchQuery = "    select MAX(fileModificationDate) as lasttouch\n    FROM RKMaster";

using loose_row::integerOf;
using loose_row::realOf;
using loose_row::textOf;
using loose_row::valueOf;

std::optional<Date> dateOf(const Row& row, std::string_view column) { return apertureDate(realOf(row, column)); }

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as present. Failures come back through the error code as false and do not throw.
bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Whether `path` is `folder` or lies below it (component-wise: "/a/bc" is not below "/a/b").
bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // The prefix already matches here, so what follows it decides. For the folder "/a/b", the path
  // "/a/b/c" has '/' at index 4 and is inside, while "/a/bc" has 'c' there and is not. A folder
  // that ends in a slash, such as "/", has its separator within the prefix, hence the last test.
  return path.size() == folder.size() || path[folder.size()] == '/' || (!folder.empty() && folder.back() == '/');
}

std::string lowercase(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for bytes of non-ASCII text. The work is done byte by byte, so it suits
  // comparing names and language codes, not full Unicode case folding.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An identifier in the UUID form from the SHA-1 of a text.
std::string uuidOfText(const std::string& text) {
  // SHA-1 gives 40 hexadecimal digits, of which the first 32 are used. Dashes go in before digits
  // 8, 12, 16 and 20, which yields groups of 8, 4, 4, 4 and 12, 36 characters in all, in upper
  // case. Equal texts give equal identifiers, and the derived library id depends on that.
  const auto hex = platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::string_view(text));
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(hex[static_cast<std::size_t>(i)]))));
  }
  return out;
}

}  // namespace

// Gives null, not an exception, for an empty path, a path that is no directory or a folder without
// the expected shape, so it can be used to probe a path. Nothing is loaded yet.
std::shared_ptr<ApertureCatalogHelper> ApertureCatalogHelper::make(const std::string& path,
                                                                   const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  if (path.empty() || !fs::is_directory(path, error)) return nullptr;
  auto reader = std::make_shared<ApertureCatalogHelper>(path, configuration);
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

ApertureCatalogHelper::ApertureCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)) {}

// Closes the side databases and deletes their private folder even if the owner did not unload. In
// a destructor the call reaches this class's unLoad(), not one of a derived class.
ApertureCatalogHelper::~ApertureCatalogHelper() { unLoad(); }

// Returns a value in every case, and the code here dereferences it without a test. The optional
// comes from the interface; returning nothing would break performPreLoad(), performLoad() and
// walDatabaseUrl().
std::optional<std::string> ApertureCatalogHelper::mainDatabaseUrl() const {
  return (fs::path(getCatalogURL()) / "Database" / "apdb" / "Library.apdb").string();
}
std::optional<std::string> ApertureCatalogHelper::walDatabaseUrl() const { return *mainDatabaseUrl() + "-wal"; }
// The folder name without its extension: "Trips.aplibrary" gives "Trips". Besides naming the
// library in messages it enters the derived library id, so a library without a stored identifier
// gets another id when its folder is renamed.
std::string ApertureCatalogHelper::catalogFileName() const { return fs::path(getCatalogURL()).stem().string(); }

// Whether the library is Aperture's current one: the first path its preferences name, compared
// as exact text; nothing when Aperture does not run.
std::optional<bool> ApertureCatalogHelper::isApertureCurrentLibrary() const {
  if (!platform::AppLocator::shared().isRunning(ApertureApp::kBundleIdentifier)) return std::nullopt;
  const auto paths = ApertureApp::shared()->currentCatalogPaths();
  if (!paths || paths->empty()) return std::nullopt;
  return *paths->begin() == getCatalogURL();
}

// An unknown answer counts as not open here, while shouldCopyDatabase() takes the same unknown as
// open. The first only reports a state; the second decides whether the file may change while it is
// being read.
bool ApertureCatalogHelper::isCurrentlyOpenInApp() const { return isApertureCurrentLibrary().value_or(false); }

// Tests in order: a forced copy, then a running Aperture that may hold this library, then a log
// with content. The hint failable skips the second test but not the third, so it still leads to a
// copy when the log holds data.
bool ApertureCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) const {
  if (hint == CatalogLoadingHint::forceCopy) return true;
  // A running Aperture whose current library is unknown may be writing this one: read a copy.
  if (hint != CatalogLoadingHint::failable &&
      platform::AppLocator::shared().isRunning(ApertureApp::kBundleIdentifier)) {
    if (isApertureCurrentLibrary().value_or(true)) return true;
  }
  // Committed pages still in the log are invisible to an immutable reading of the main file.
  std::error_code error;
  // An empty log file holds no pages and does not force a copy. If the size cannot be read,
  // file_size() returns the greatest value of its type, which is above 0, so a log that exists but
  // cannot be measured leads to a copy.
  const auto wal = *walDatabaseUrl();
  return fs::exists(wal, error) && fs::file_size(wal, error) > 0;
}

// Without an open queue the body does not run and the result is false. Most callers ignore the
// result and set their defaults beforehand, so an unloaded library shows up as zeros or empty
// lists.
bool ApertureCatalogHelper::read(const std::function<void(Database&)>& body) {
  if (!dbQueue()) return false;
  dbQueue()->read([&](Database& db) { body(db); });
  return true;
}

// ---- Loading -------------------------------------------------------------------------------

void ApertureCatalogHelper::performPreLoad(CatalogLoadingHint hint) {
  // Both files are tested before the base class does its part, so that the error names the missing
  // file and not a later failure to open it. Properties.apdb is required as well: the capture
  // times and texts of the metadata come from it.
  if (!present(*mainDatabaseUrl())) {
    throw CatalogError::corrupted(platform::localized("Catalog.Error.Reason.MissingMainDatabase") + ": " +
                                  *mainDatabaseUrl());
  }
  const auto properties = fs::path(getCatalogURL()) / "Database" / "apdb" / "Properties.apdb";
  if (!present(properties)) {
    throw CatalogError::corrupted(platform::localized("Aperture.Error.Reason.MissingPropertiesDatabase") + ": " +
                                  properties.string());
  }
  SQLiteDatabaseCatalogHelper::performPreLoad(hint);
}

// Three results: null when the file is not there, a connection to the file in place when no log
// lies beside it, or one to a private copy otherwise. Failing copies and failing opens throw, and
// performLoad() decides per database whether that ends the load.
std::unique_ptr<Database> ApertureCatalogHelper::openSideDatabase(const std::string& fileName) {
  const auto path = fs::path(getCatalogURL()) / "Database" / "apdb" / fileName;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  core::db::Configuration configuration;
  // A shared-memory file counts as a sign of a log too, since it stands for a database in WAL mode
  // that is or was in use.
  const bool hasLog =
      present(path.string() + "-wal") || present(path.string() + "-journal") || present(path.string() + "-shm");
  if (!hasLog) {
    // Read in place: immutable creates nothing beside the file.
    configuration.openMode = core::db::OpenMode::readOnly;
    // With this flag SQLite takes no locks and looks for no changes or logs, which is why it is
    // set only after the test above found none.
    configuration.immutable = true;
    return std::make_unique<Database>(path.string(), configuration);
  }
  // A log may hold what the file does not, and a journal left by a crash what the file no longer
  // holds: the database is read from a private copy with them, where SQLite replays or rolls back.
  if (!sideCopyFolder_) {
    std::string pattern = (fs::temp_directory_path() / "Aperture-side-XXXXXX").string();
    // mkdtemp() replaces the six X characters in the buffer it is given, so the pattern must be a
    // writable string and afterwards holds the real name. The folder it makes is open to the
    // current user alone.
    if (::mkdtemp(pattern.data()) == nullptr) throw CatalogError::cannotLoad("cannot make a private folder in /tmp");
    sideCopyFolder_ = pattern;
  }
  // The side databases share one folder, kept in sideCopyFolder_ until unLoad(). The copy keeps
  // its file name because SQLite finds a log by adding the suffix to the name of the database.
  const auto copy = fs::path(*sideCopyFolder_) / fileName;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  // The shared-memory file is left out: it is an index of the log, and SQLite builds it anew when
  // it opens the copy.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (present(path.string() + suffix))
      fs::copy_file(path.string() + suffix, copy.string() + suffix, fs::copy_options::overwrite_existing);
  }
  // Replaying a log or rolling back a journal writes to the database file, which a read-only
  // connection could not do. The writes go to the copy; the library stays as it is.
  configuration.openMode = core::db::OpenMode::readWrite;
  return std::make_unique<Database>(copy.string(), configuration);
}

// The order of the steps matters. The main database comes first, then its shape is checked, then
// the id, folders, projects, bundle version, volumes and keywords are read; the side databases
// follow, and places and faces come last because they need them. A second call on a loaded library
// returns at once.
bool ApertureCatalogHelper::performLoad(CatalogLoadingHint hint) {
  if (dbQueue()) return true;
  try {
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    read([&](Database& db) {
      // Any SQLite file at the right path would open, so the tables tell whether it is an Aperture
      // database. The test comes before anything that queries them.
      if (!db.hasTable("RKAlbum") || !db.hasTable("RKMaster") || !db.hasTable("RKVersion")) {
        throw CatalogError::corrupted(platform::localized("Aperture.Error.Reason.NotAnApertureDatabase"));
      }
      std::optional<std::string> stored;
      if (db.hasTable("RKAdminData")) {
        if (const auto row = db.fetchOne(kDatabaseUuidQuery)) stored = textOf(*row, "propertyValue");
      }
      if (stored && !stored->empty()) {
        catalogUUID_ = *stored;
      } else {
        // No stored identifier: one derived from the library's first master and its name is the
        // same for every reader of this library.
        std::string first;
        if (const auto row = db.fetchOne(kFirstRecordQuery)) first = textOf(*row, "uuid").value_or("");
        catalogUUID_ = uuidOfText("Aperture library " + catalogFileName() + " " + first);
      }
      // Folders first, then projects: both number the items without an order of their own from
      // the greatest stored order on.
      std::int64_t order = 0;
      // A library that lacks this table or holds no orders starts from 0. The failure is swallowed
      // because an order is a nicety here, not a condition for loading.
      try {
        order = fetchInt(db, "select max(orderNumber) from RKCustomSortOrder").value_or(0);
      } catch (const std::exception&) {
      }
      // Collected in a local list over three steps and handed to loadAlbumLosses() at the end,
      // since problems with folders and projects are reported together with those of the albums.
      std::vector<Loss> organizationLosses;
      loadFolders(db, order, organizationLosses);
      loadProjects(db, order, organizationLosses);
      placeFoldersInRings(organizationLosses);
      // Has to run before anything asks isAperture36OrLater(), which reads the version kept here
      // and answers false as long as there is none.
      readBundleVersion();
      try {
        // A library whose RKMaster has no streamAssetId column makes this query fail. That is
        // caught and logged, and usesiCloud_ keeps its value, so the load goes on.
        if (const auto count = fetchInt(db, kInCloudOnlyCountQuery)) {
          TREMOLINE_KIT_LOG(LogLevel::debug,
                            "num assets in iCloud = " + std::to_string(*count) + " for " + catalogFileName());
          usesiCloud_ = *count > 0;
        }
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to determine if iCloud is used for the Aperture catalog '" +
                                                catalogFileName() + "' : " + localizedDescriptionOf(error));
      }
      loadVolumes(db);
      loadAlbumLosses(db, std::move(organizationLosses));
      if (db.hasTable("RKKeyword")) {
        try {
          std::set<std::int64_t> used;
          // The rows are collected first and turned into keywords in a second loop. Only then is
          // it known which parents exist, whatever order the table gives: a child may be read
          // before its parent.
          std::map<std::int64_t, std::tuple<std::string, std::optional<std::string>, std::optional<std::int64_t>>> rows;
          if (db.hasTable("RKKeywordForVersion")) {
            db.forEachRow(kUsedKeywordsQuery, {}, [&](const Row& row) {
              if (auto id = integerOf(row, "keywordId")) used.insert(*id);
            });
          }
          db.forEachRow(kKeywordsQuery, {}, [&](const Row& row) {
            const auto id = integerOf(row, "modelId");
            if (!id) return;
            // A row that lost its uuid still tags its versions and holds its children: the row id
            // names it apart from the others.
            rows[*id] = {textOf(row, "uuid").value_or("RKKeyword-" + std::to_string(*id)), textOf(row, "name"),
                         integerOf(row, "parentId")};
          });
          for (const auto& [id, row] : rows) {
            auto parent = std::get<2>(row);
            // A parent the table does not hold makes a top-level keyword.
            if (parent && !rows.contains(*parent)) parent.reset();
            keywords_->add(CatalogKeyword(id, std::get<0>(row), std::get<1>(row), parent, std::get<1>(row),
                                          used.contains(id), std::nullopt));
          }
          // Runs once all keywords are in the tree, since a keyword can be told as stray only
          // against the full set. Each one moved to the top is reported with its name, or with its
          // uuid when the name is missing or empty.
          const auto placements = keywords_->placeStrayKeywords();
          std::lock_guard lock(lossesMutex_);
          for (const auto& placed : placements) {
            const auto name = placed.keyword.name.value_or("");
            keywordLosses_.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::keyword,
                                      name.empty() ? placed.keyword._uuid : name,
                                      "The keyword '" + name + "' of the Aperture library '" + catalogFileName() +
                                          "' is placed at the top of the keywords: " + placed.why});
          }
        } catch (const std::exception& error) {
          // Without its keywords the library would convert short of them: the load fails.
          TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the Keywords of the Aperture catalog '" +
                                                  catalogFileName() + "' : " + error.what());
          throw;
        }
      }
    });
    // The missing database is an error here, while the two after it are optional: without image
    // proxies the versions have no preview paths, and without faces no people.
    properties_ = openSideDatabase("Properties.apdb");
    if (!properties_) {
      throw CatalogError::corrupted(platform::localized("Aperture.Error.Reason.MissingPropertiesDatabase"));
    }
    try {
      imageProxies_ = openSideDatabase("ImageProxies.apdb");
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error,
                        "'" + catalogFileName() + "' : cannot open ImageProxies.apdb: " + error.what());
    }
    try {
      faces_ = openSideDatabase("Faces.db");
    } catch (const std::exception& error) {
      // Without its faces a library still reads; asking for them reports the failure.
      TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : cannot open Faces.db: " + error.what());
    }
    // Needs properties_, opened above, and fills typedPlaces_, which placeOf() reads for each
    // version later on.
    loadPlaces();
    try {
      // People become person keywords before anything asks for keywords.
      if (faces_) buildFaces();
    } catch (const std::exception&) {
    }
  } catch (const std::exception& error) {
    // Clears what a partial load left behind before the error goes on, including the private
    // copies, so that a failed load leaves no files in the temporary folder.
    unLoad();
    const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
    // An error that already says cannotLoad passes unchanged. Every other kind, such as the
    // corrupted error for missing tables, is wrapped as cannotLoad with the database path in front
    // and its own description behind.
    if (catalogError && catalogError->errorCase() == CatalogError::Case::cannotLoad) throw;
    throw CatalogError::cannotLoad(*mainDatabaseUrl() + ": " + localizedDescriptionOf(error));
  }
  return true;
}

// The connections are closed before their folder is deleted, because the copies are still in use
// until then. Errors of the deletion are ignored: the destructor calls this too, and an exception
// must not leave it.
void ApertureCatalogHelper::unLoad() {
  properties_.reset();
  faces_.reset();
  imageProxies_.reset();
  photoFaces_.reset();
  if (sideCopyFolder_) {
    std::error_code ignored;
    fs::remove_all(*sideCopyFolder_, ignored);
    sideCopyFolder_.reset();
  }
  SQLiteDatabaseCatalogHelper::unLoad();
}

// ---- Summary -------------------------------------------------------------------------------

void ApertureCatalogHelper::readBundleVersion() {
  // Cleared first, so that a missing or unreadable Info.plist leaves no version behind. The
  // library then counts as earlier than 3.6, and the summary shows no version.
  bundleVersion_.reset();
  const auto file = fs::path(getCatalogURL()) / "Info.plist";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  try {
    bundleVersion_ = platform::Plist::read(file).stringValue("CFBundleShortVersionString");
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "'" + catalogFileName() + "' : cannot read Info.plist: " + error.what());
  }
}

bool ApertureCatalogHelper::isAperture36OrLater() {
  // Read from the loaded bundle, not through the summary: the summary lists albums, and so masters,
  // which ask for this switch while they are being built.
  if (!dbQueue() || !bundleVersion_) return false;
  // A version text that cannot be parsed gives false, like a missing one. Since the comparison is
  // by number, 3.4.5 is below 3.6.0 and 3.10.0 would be above it, which a comparison of texts
  // would get wrong.
  const auto version = parseVersion(*bundleVersion_);
  return version && *version >= SemanticVersion(3, 6, 0);
}

// The result is glued to the end of a query, so it begins with a space and AND. It fits queries
// that end in their WHERE conditions and name RKMaster "ma"; a GROUP BY must be added after it. It
// is empty when photo streams are asked for or the version is below 3.6.
std::string ApertureCatalogHelper::photoStreamFilter() {
  if (!isAperture36OrLater() || configuration().contains(CatalogHelperConfigurationOption::Case::processPhotoStreams))
    return {};
  return " AND ma.streamAssetId IS NULL";
}

// Asks the database anew at each call, unlike usesiCloud_, which holds the answer from the time of
// loading. An error counts as no synchronization.
bool ApertureCatalogHelper::hasActiveCloudSynchronization() {
  if (!dbQueue()) return false;
  try {
    bool active = false;
    read([&](Database& db) { active = fetchInt(db, kInCloudOnlyCountQuery).value_or(0) > 0; });
    return active;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to determine if iCloud is used for the Aperture catalog '" +
                                            catalogFileName() + "' : " + localizedDescriptionOf(error));
    return false;
  }
}

void ApertureCatalogHelper::countMasterKind(CatalogInfo& info, const std::optional<std::string>& type,
                                            const std::optional<std::string>& subtype, std::int64_t count) {
  // photoCount and videoCount must be set before the call; getInfo() does so before it reads the
  // rows.
  auto& photos = *info.photoCount;
  auto& videos = *info.videoCount;
  if (type == "IMGT") {
    // The named subtypes are assigned because the query groups by type and subtype, so each pair
    // comes once. The rest is added up, since several subtypes fall into it: 3 rows of "TIFST" and
    // 2 of "GIFST" give 5 others. A null subtype lands there as well.
    if (subtype == "JPGST") {
      photos.jpegMasterCount = count;
    } else if (subtype == "RAWST") {
      photos.rawMasterCount = count;
    } else {
      // "TIFST", "GIFST", "IMGST" and any other file kind.
      photos.otherMasterCount += count;
    }
  } else if (type == "VIDT") {
    if (subtype == "VIDST") {
      videos.supportedVideoCount = count;
    } else if (subtype == "UNSUP") {
      videos.unsupportedVideoCount = count;
    } else {
      videos.otherVideoCount += count;
    }
  } else {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Some unknow type=" + type.value_or("nil") + " and subtype=" +
                                            subtype.value_or("nil") + " combination reached in Apple Aperture");
  }
}

std::optional<CatalogInfo> ApertureCatalogHelper::getInfo() {
  // The summary is built once and kept. It is stored before it is filled, so a query that fails
  // leaves the fields read until then and the defaults for the rest, and later calls return that
  // same result.
  if (info_) return info_;
  if (!dbQueue()) return std::nullopt;
  info_ = CatalogInfo(CatalogType::aperture(), getCatalogURL());
  auto& info = *info_;
  info.catalogUUID = catalogUUID_;
  if (bundleVersion_) {
    info.databaseVersion = *bundleVersion_;
    info.appVersion = parseVersion(*bundleVersion_);
  }
  info.hasActiveCloudSynchronization = hasActiveCloudSynchronization();
  info.photoCount = CatalogPhotoCount{};
  info.videoCount = CatalogVideoCount{};
  // The summary counts what Aperture shows in its library: never the photo-stream masters of 3.6.
  const auto stream = [&](const char* query, const char* alias = "ma") {
    return std::string(query) + (isAperture36OrLater() ? std::string(" AND ") + alias + ".streamAssetId IS NULL" : "");
  };
  try {
    read([&](Database& db) {
      const bool recent = isAperture36OrLater();
      db.forEachRow(recent ? kTypesQuery36 : kTypesQuery, {}, [&](const Row& row) {
        countMasterKind(info, textOf(row, "type"), textOf(row, "subtype"), integerOf(row, "numrows").value_or(0));
      });
      // Each pair appears as two rows, one per file, so 10 rows mean 5 pairs.
      info.photoCount->dualFormatMasterCount = fetchInt(db, stream(kPairedMasterCountQuery, "rk")).value_or(0) / 2;
      info.photoCount->versionCount = fetchInt(db, stream(kVersionCountQuery)).value_or(0);
      info.videoCount->versionCount = fetchInt(db, stream(kVideoVersionCountQuery)).value_or(0);
      if (const auto row = db.fetchOne(recent ? kDateRangeQuery36 : kDateRangeQuery)) {
        info.startDate = dateOf(*row, "mindate");
        info.endDate = dateOf(*row, "maxdate");
      }
      if (db.hasTable("RKImportGroup")) {
        db.forEachRow(kImportNamesQuery, {}, [&](const Row& row) {
          const auto name = textOf(row, "name");
          if (!name) return;
          // Aperture names its imports by their instant, "2013-05-11 @ 11:00:00 PM" in GMT.
          const auto date = core::DataUtilities::dateFormatterAtTime().date(*name);
          // Names that do not parse as an instant are passed over, so a renamed import does not
          // take part in finding the latest one.
          if (date && (!info.lastImportDate || *date > *info.lastImportDate)) info.lastImportDate = *date;
        });
      }
      // The column is looked for first because a failing query here would leave the try block and
      // take the album count below with it.
      if (db.hasColumn("RKMaster", "fileModificationDate")) {
        if (const auto row = db.fetchOne(kLastTouchQuery)) info.lastEditDate = dateOf(*row, "lasttouch");
      }
    });
    info.albumCount = static_cast<std::int64_t>(albums().size());
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the Info for the Aperture catalog '" + catalogFileName() +
                                            "' : " + localizedDescriptionOf(error));
  }
  if (usesiCloud_) {
    info.cloudUsage = CatalogCloudUsage{true, 0, 0, 0};
    try {
      read([&](Database& db) {
        if (const auto count = fetchInt(db, kInCloudOnlyCountQuery)) info.cloudUsage->mastersToDownload = *count;
      });
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the Cloud Usage for Aperture Library '" +
                                              catalogFileName() + "' : " + localizedDescriptionOf(error));
    }
  }
  if (!faces_) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Failed to open the Faces.apdb database. Returning an empty list of faces.");
    // What has been filled so far is returned; the face counts stay at their defaults.
    return info_;
  }
  try {
    info.faceCount = fetchInt(*faces_, "SELECT count(*)\nFROM RKFaceName").value_or(0);
    // The join leaves out detected faces whose key has no name record, besides those marked
    // ignored or rejected. faceCount above counts names, this one counts places in pictures, so
    // the two differ.
    info.faceDetectionCount =
        fetchInt(*faces_,
                 "SELECT count(*)\nFROM RKDetectedFace df, RKFaceName fn\nWHERE df.ignore=0 AND df.rejected=0 AND "
                 "fn.faceKey = df.faceKey")
            .value_or(0);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Failed to count the number of faces because of an error: " + localizedDescriptionOf(error));
  }
  return info_;
}

std::shared_ptr<CatalogSignature> ApertureCatalogHelper::signature() {
  // Built from the summary once and then kept, so changes in the database after the first call do
  // not show in it.
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  signature_ = std::make_shared<CatalogSignature>(
      false, "Aperture", info->databaseVersion, photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, info->lastImportDate, info->startDate, info->endDate);
  // A hash that cannot be read falls back to the digest of the summary field it stands for.
  const auto hash = [&](std::string (*compute)(Database&), const char* failure, const std::string& fallback) {
    std::optional<std::string> value;
    // If no database is open, read() returns without running the body, and value stays empty just
    // as after an exception. Both ways end in the digest of the fallback text, so the field always
    // gets a hash.
    try {
      read([&](Database& db) { value = compute(db); });
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, failure + catalogFileName() + "' : " + localizedDescriptionOf(error));
      value.reset();
    }
    return value ? *value : CatalogSignature::digest(fallback);
  };
  // Each hash falls back to a figure of the signature built above, which is why the signature is
  // made first. A fallback tells less: the adjustment hash then changes only when the number of
  // masters does.
  signature_->setImportHash(hash(aperture_hashes::importHash,
                                 "Unable to compute the import-hash of the Aperture catalog '",
                                 signature_->lastImportDateAsIso8601()));
  signature_->setAlbumMetaHash(hash(aperture_hashes::albumMetaHash,
                                    "Unable to compute the album-meta-hash of the Aperture catalog '",
                                    std::to_string(signature_->albumCount())));
  signature_->setAlbumContentHash(std::string());
  signature_->setAdjustmentHash(hash(aperture_hashes::adjustmentHash,
                                     "Unable to compute the adjustment-hash of the Aperture catalog '",
                                     std::to_string(signature_->masterCount())));
  signature_->setMasterHash(hash(aperture_hashes::masterHash,
                                 "Unable to compute the master-hash of the Aperture catalog '",
                                 std::to_string(signature_->masterCount())));
  signature_->setVersionHash(hash(aperture_hashes::versionHash,
                                  "Unable to compute the version-hash of the Aperture catalog '",
                                  std::to_string(signature_->versionCount())));
  return signature_;
}

// ---- Metadata ------------------------------------------------------------------------------

std::shared_ptr<const ApertureMetadata> ApertureCatalogHelper::metadataOf(std::int64_t versionModelId,
                                                                          std::optional<int> rating,
                                                                          std::optional<Date> captureDate,
                                                                          const std::optional<AperturePlaceInfo>& place,
                                                                          const std::string& object) {
  // Gathers the properties of one version from the side database into maps by key. An absent or
  // null value leaves its key out, and when a key comes twice the later row wins. Without the side
  // database the maps stay empty and the given date is all there is to derive the capture time
  // from.
  AperturePropertyMaps maps;
  if (properties_) {
    // Each table on its own: one the library lacks loses only its own values.
    const auto readTexts = [&](const char* query, std::map<std::string, std::string>& into) {
      try {
        properties_->forEachRow(query, {versionModelId}, [&](const Row& row) {
          const auto value = textOf(row, "stringProperty");
          const auto key = textOf(row, "propertyKey");
          // Key and value are both required, which also drops string ids that lead to no text.
          if (key && value) into[*key] = *value;
        });
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::error,
                          "Failed to retrieve metadata for object " + object + " because of error : " + error.what());
      }
    };
    readTexts(kIptcQuery, maps.iptc);
    readTexts(kExifStringQuery, maps.exifStrings);
    try {
      properties_->forEachRow(kExifNumberQuery, {versionModelId}, [&](const Row& row) {
        const auto value = realOf(row, "numberProperty");
        const auto key = textOf(row, "propertyKey");
        if (key && value) maps.exifNumbers[*key] = *value;
      });
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error,
                        "Failed to retrieve metadata for object " + object + " because of error : " + error.what());
    }
    readTexts(kOtherStringQuery, maps.other);
    // The place goes into the IPTC map after the stored texts are in it, so that mergePlace() sees
    // which of them the library already has.
    if (place) mergePlace(maps.iptc, *place);
  }
  // Must come before the next line moves the maps away. It gets the date of the database row
  // together with the maps, and its result carries the instant and, where known, the offset of the
  // zone.
  const auto captured = apertureCaptureTime(captureDate, maps);
  return std::make_shared<ApertureMetadata>(std::move(maps), captured.date, std::nullopt, rating, captured.offset);
}

// The paths come back as stored, relative to folders of the library; buildVersions() ties them to
// those folders. A missing database, a missing row or an error gives empty paths, so a version
// without previews is no failure.
ApertureCatalogHelper::ImageProxyPaths ApertureCatalogHelper::imageProxies(const std::string& versionUuid) {
  ImageProxyPaths paths;
  if (!imageProxies_) return paths;
  try {
    if (const auto row = imageProxies_->fetchOne(kImageProxyQuery, {versionUuid})) {
      paths.preview = textOf(*row, "fullSizePreviewPath");
      paths.thumbnail = textOf(*row, "thumbnailPath");
      paths.miniThumbnail = textOf(*row, "miniThumbnailPath");
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the file path for object '" + versionUuid +
                                            "' of the Aperture catalog '" + catalogFileName() + "' : " + error.what());
  }
  return paths;
}

std::optional<AperturePlaceInfo> ApertureCatalogHelper::placeOf(Database& db, std::int64_t versionModelId) {
  std::optional<AperturePlaceInfo> place;
  try {
    // No table gives an empty optional, and so does an error. A version that has no place gives an
    // empty place record instead, which metadataOf() merges like any other.
    if (!db.hasTable("RKPlaceForVersion")) return place;
    AperturePlaceInfo found;
    db.forEachRow(kPlaceForVersionQuery, {versionModelId}, [&](const Row& row) {
      const auto id = integerOf(row, "placeId");
      if (!id) return;
      if (const auto typed = typedPlaces_.find(*id); typed != typedPlaces_.end()) {
        // The map holds name and type in that order, while the call takes the type first. A
        // version may have several rows, and each puts its name into the record by its type. Ids
        // that loadPlaces() did not find are passed over.
        setPlaceName(found, typed->second.second, typed->second.first);
      }
      TREMOLINE_KIT_LOG(LogLevel::debug, "found placeID " + std::to_string(*id));
    });
    place = found;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      std::string("failed to access a place in DB because of error : ") + error.what());
  }
  return place;
}

void ApertureCatalogHelper::loadPlaces() {
  if (!properties_) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Failed to access the metadata database for reading places of the Aperture catalog '" +
                          catalogFileName() + "'");
    return;
  }
  std::string language = "en";
  // The first variable with a value decides, in the order in which POSIX ranks them, even if it
  // yields nothing usable. "de_DE.UTF-8" is cut at '_' to "de"; "C.UTF-8" becomes "c", which names
  // no language, so "en" stays.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string code(value);
    code = lowercase(code.substr(0, code.find_first_of("_.@")));
    if (!code.empty() && code != "c" && code != "posix") language = code;
    break;
  }
  try {
    // A library without names in the language of the user is read in English, so that places do
    // not lose their names altogether.
    if (const auto row = properties_->fetchOne(kPlaceCountQuery, {language})) {
      if (integerOf(*row, "numrows").value_or(0) == 0) language = "en";
    }
    properties_->forEachRow(kPlacesQuery, {language}, [&](const Row& row) {
      const auto name = textOf(row, "description");
      const auto id = integerOf(row, "placeId");
      const auto type = integerOf(row, "type");
      // A name without a type cannot be used, because the type tells which part of a place the
      // name fills. The outer join gives a null type when the place has no record in RKPlace.
      if (!name || !id || !type) return;
      typedPlaces_[*id] = {*name, *type};
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the places of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
  }
}

// ---- Masters -------------------------------------------------------------------------------

std::optional<std::string> ApertureCatalogHelper::filePath(bool isReference, const std::optional<std::string>& volume,
                                                           const std::string& imagePath) const {
  if (!isReference) {
    // A managed file lies below the Masters folder. A stored path that leads out of it gives
    // nothing, and the master is then reported as left out.
    return platform::VolumeService::resolveInside((fs::path(getCatalogURL()) / "Masters").string(), imagePath);
  }
  const auto found = volume ? fileVolumes_.find(*volume) : fileVolumes_.end();
  if (found == fileVolumes_.end()) return std::nullopt;
  std::string relative = imagePath;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  // The leading slashes are removed first so that exactly one stands between the two parts: the
  // volume "/Volumes/Disk" and the path "/2012/a.jpg" give "/Volumes/Disk/2012/a.jpg".
  const std::string recorded = found->second->url() + "/" + relative;
  if (!platform::VolumeService::normalizedRecordedPath(recorded)) return std::nullopt;
  // A path that cannot be resolved is returned as recorded, so a master on a disk that is not
  // connected is still listed with the place where it should be.
  return platform::VolumeService::shared().resolvePath(recorded).value_or(recorded);
}

std::string ApertureCatalogHelper::unlocatedReason(bool isReference, const std::optional<std::string>& volume,
                                                   const std::optional<std::string>& imagePath) const {
  // The tests follow those of filePath() in the same order, and each text names the step at which
  // that method gave up. A change to one calls for the same change to the other, or the report
  // gives the wrong reason. It is meant for a master that has already failed.
  if (!imagePath || imagePath->empty()) return "it has no file path";
  if (!isReference) return "its path leaves the library's Masters folder";
  if (!volume) return "it names no volume";
  if (!fileVolumes_.contains(*volume)) return "its volume " + *volume + " is not listed in the library";
  return "its path is no path on its volume";
}

// Stands for a whole pass that broke off, so it names the library and not a single object. What
// was read before the failure is kept by the callers.
HasReadingLosses::Loss ApertureCatalogHelper::passLoss(const std::string& pass, const std::exception& error) const {
  return {
      Loss::Kind::unreadable, CatalogObjectProxy::Case::library, catalogFileName(),
      "The " + pass + " of the Aperture library '" + catalogFileName() + "' could not all be read: " + error.what()};
}

std::optional<HasReadingLosses::Loss> ApertureCatalogHelper::ratingLoss(CatalogObjectProxy::Case object,
                                                                        const std::string& uuid,
                                                                        std::optional<std::int64_t> rating) const {
  // No rating at all is no loss. A value of 6 is reported, and buildVersions() gives such a
  // version no stars, as it takes 1 to 5 only.
  if (!rating || (*rating >= -1 && *rating <= 5)) return std::nullopt;
  return Loss{Loss::Kind::valueLost, object, uuid,
              "The rating " + std::to_string(*rating) + " of version " + uuid + " of the Aperture library '" +
                  catalogFileName() + "' is outside Aperture's range of -1 to 5 stars, so no stars are carried",
              uuid};
}

std::optional<HasReadingLosses::Loss> ApertureCatalogHelper::rejectedFlagLoss(CatalogObjectProxy::Case object,
                                                                              const std::string& uuid,
                                                                              std::optional<std::int64_t> rating,
                                                                              bool isFlagged) const {
  // Holds when both marks are present, in line with buildVersions(), where a negative rating is
  // tested before the flag. If that order changed, this report would name the wrong mark as lost.
  if (!isFlagged || !rating || *rating >= 0) return std::nullopt;
  return Loss{
      Loss::Kind::valueLost, object, uuid,
      "Version " + uuid + " of the Aperture library '" + catalogFileName() +
          "' is both rejected (rated -1) and flagged: a photo carries one of the two marks, so it arrives rejected, "
          "without its flag",
      uuid};
}

std::vector<HasReadingLosses::Loss> ApertureCatalogHelper::readingLosses() const {
  // Copies the lists under the lock, so the caller holds a snapshot that later passes do not
  // touch. The passes fill their lists when they run: before masters or versions are built, their
  // losses are not in it.
  std::lock_guard lock(lossesMutex_);
  std::vector<Loss> losses = masterLosses_;
  losses.insert(losses.end(), videoLosses_.begin(), videoLosses_.end());
  losses.insert(losses.end(), versionLosses_.begin(), versionLosses_.end());
  losses.insert(losses.end(), albumLosses_.begin(), albumLosses_.end());
  losses.insert(losses.end(), stackLosses_.begin(), stackLosses_.end());
  losses.insert(losses.end(), faceLosses_.begin(), faceLosses_.end());
  losses.insert(losses.end(), keywordLosses_.begin(), keywordLosses_.end());
  return losses;
}

void ApertureCatalogHelper::buildMasters() {
  if (masterMap_) return;
  // The filter belongs to the WHERE clause and the grouping must come after it. Grouping by uuid
  // folds the joined versions of a master into one row.
  const auto query = std::string(kMastersQuery) + photoStreamFilter() + " GROUP BY ma.uuid";
  // Set before reading, which serves two ends: the callers may dereference the map after this
  // method whatever happens, and a pass that fails midway is not repeated but keeps the masters it
  // has read.
  masterMap_.emplace();
  masterOrder_.clear();
  importMasterMap_.clear();
  masterFolders_.clear();
  std::vector<Loss> losses;
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::debug, "Databases are not defined");
    return;
  }
  try {
    read([&](Database& db) {
      db.forEachRow(query, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        const auto modelId = integerOf(row, "modelId");
        const auto imagePath = textOf(row, "imagePath");
        // Left out with its versions: the report names it, the file it names and why.
        const auto skipped = [&](const ApertureMasterDefinition& master) {
          TREMOLINE_KIT_LOG(LogLevel::error, "The master " + master.description() +
                                                 " was skipped because of an error/inconsistency in the "
                                                 "processing of the DB data.");
          const auto reference = integerOf(row, "fileIsReference").value_or(0) != 0;
          losses.push_back({Loss::Kind::unreadable, CatalogObjectProxy::Case::master, uuid.value_or("?"),
                            "The master '" + imagePath.value_or(master.name.value_or("?")) + "' (" +
                                uuid.value_or("?") + ") of the Aperture library '" + catalogFileName() +
                                "' is left out with its versions: " +
                                (uuid && modelId ? unlocatedReason(reference, textOf(row, "fileVolumeUuid"), imagePath)
                                                 : std::string("its row has no uuid or model id"))});
        };
        auto master = std::make_shared<ApertureMasterDefinition>();
        // Without these three values a master cannot be identified or found on disk. Only the name
        // is taken over, for the report.
        if (!uuid || !modelId || !imagePath || imagePath->empty()) {
          master->name = textOf(row, "name");
          skipped(*master);
          return;
        }
        master->uuid_ = *uuid;
        master->modelId = *modelId;
        master->alternateMasterUuid_ = textOf(row, "alternateMasterUuid");
        master->originalVersionUuid = textOf(row, "originalVersionUuid");
        master->name = textOf(row, "name").value_or("");
        master->importUuid_ = textOf(row, "importGroupUuid");
        if (auto project = textOf(row, "projectUuid")) {
          // The project is set only when loadProjects() knows it, so projectUuid_ and projectName_
          // are either both there or both missing.
          if (const auto it = projects_.find(*project); it != projects_.end()) {
            master->projectName_ = it->second->name();
            master->projectUuid_ = *project;
          }
        }
        master->captureDate_ = dateOf(row, "imageDate");
        // The date of the file stands in when the picture has none. Both may be replaced below by
        // the time the metadata gives.
        if (!master->captureDate_) master->captureDate_ = dateOf(row, "fileCreationDate");
        master->fileIsReference_ = integerOf(row, "fileIsReference").value_or(0) != 0;
        master->imagePath = imagePath;
        master->masterPath_ = filePath(master->fileIsReference_, textOf(row, "fileVolumeUuid"), *imagePath);
        if (!master->masterPath_) {
          skipped(*master);
          return;
        }
        // Only folders of referenced masters are collected; those inside the library are left out.
        // The set keeps them unique and sorted for masterFolders() and masterRootFolders().
        if (master->fileIsReference_) masterFolders_.insert(fs::path(*master->masterPath_).parent_path().string());
        master->type = textOf(row, "type");
        master->subtype = textOf(row, "subtype");
        master->isTrulyRaw_ = integerOf(row, "isTrulyRaw").value_or(0) != 0;
        std::optional<std::string> extension;
        if (auto ext = fs::path(*imagePath).extension().string(); !ext.empty()) extension = ext.substr(1);
        master->fileFormat_ = imageTypeFromFileExtension(extension);
        // The extension decides the format, and the isTrulyRaw column is asked only when the
        // extension is unknown. The dot is cut off above because the lookup takes "cr2", not
        // ".cr2".
        if (master->fileFormat_ == ImageType::Unknown && master->isTrulyRaw_) master->fileFormat_ = ImageType::RAW;
        if (master->subtype == "RAWST") master->isTrulyRaw_ = true;
        if (auto w = core::CGImage::storedDimension(realOf(row, "masterWidth"))) master->fileWidth_ = *w;
        if (auto h = core::CGImage::storedDimension(realOf(row, "masterHeight"))) master->fileHeight_ = *h;
        if (auto r = integerOf(row, "rotation")) master->rotation = static_cast<int>(*r);
        // Only positive sizes are taken, which also keeps a negative number from turning into a
        // huge one in the unsigned cast.
        if (auto size = integerOf(row, "fileSize"); size && *size > 0) {
          master->fileSize_ = static_cast<std::uint64_t>(*size);
        }
        // Starts from the version the ranking chose. A shown original with number 1 ranks 6 *
        // 1000000 - 1 = 5999999, another shown one with number 2 ranks 3999998, and an original in
        // the trash 1999999. So the original wins while it is shown, and otherwise a shown version
        // describes the master.
        std::optional<std::int64_t> originalVersion = integerOf(row, "originalVersionId");
        if (master->originalVersionUuid) {
          // When the named original is shown, its id is taken directly. An original in the trash
          // gives no row, and the id from the ranking stays.
          if (const auto original = db.fetchOne(kOriginalVersionQuery, {DatabaseValue(*master->originalVersionUuid)})) {
            originalVersion = integerOf(*original, "modelId");
          }
        }
        if (originalVersion) {
          // Rating and place are left out here because they belong to a version, and
          // buildVersions() passes them for each one. The metadata still brings the capture time,
          // which replaces the date of the row.
          master->metadata_ =
              metadataOf(*originalVersion, std::nullopt, master->captureDate_, std::nullopt, master->name.value_or(""));
          // The original version names the zone the picture was taken in.
          const auto captured = master->metadata_->captureTime();
          master->captureDate_ = captured.date;
          master->captureDateOffset_ = captured.offset;
        }
        // The list keeps the order of reading and the map serves lookups; both hold the same
        // object. The import map holds uuids only, in the same order.
        masterOrder_.push_back(master);
        (*masterMap_)[*uuid] = master;
        if (master->importUuid_) importMasterMap_[*master->importUuid_].push_back(*uuid);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the Aperture masters: " + std::string(error.what()));
    // The masters after the failing row are not read: the report says so.
    losses.push_back(passLoss("masters", error));
  }
  // The lock is held just for handing over the finished list. It replaces the former one, so a
  // rebuild does not report the same master twice.
  std::lock_guard lock(lossesMutex_);
  masterLosses_ = std::move(losses);
}

std::vector<std::string> ApertureCatalogHelper::masterFolders() {
  buildMasters();
  return {masterFolders_.begin(), masterFolders_.end()};
}

// The result holds a list in every case; an empty one means that no referenced master lies in the
// folder.
std::optional<std::vector<std::string>> ApertureCatalogHelper::masterFolders(const std::string& inFolder) {
  buildMasters();
  std::vector<std::string> out;
  for (const auto& folder : masterFolders_) {
    if (isInsideFolder(folder, inFolder)) out.push_back(folder);
  }
  return out;
}

std::vector<MasterRootFolder> ApertureCatalogHelper::masterRootFolders() {
  buildMasters();
  std::vector<MasterRootFolder> roots;
  for (const auto& folder : masterFolders_) {
    // Sorted: a folder below an earlier root belongs to that root.
    if (!roots.empty() && isInsideFolder(folder, roots.back().path)) continue;
    roots.push_back(MasterRootFolder{folder});
  }
  return roots;
}

std::optional<MasterRootFolder> ApertureCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  for (const auto& root : masterRootFolders()) {
    if (isInsideFolder(forMasterPath, root.path)) return root;
  }
  return std::nullopt;
}

// Asks the database directly and does not build the masters, so listing the ids stays cheap.
std::set<std::string> ApertureCatalogHelper::masterIds() {
  return allStrings(std::string(kMasterIdsQuery) + photoStreamFilter(), "uuid");
}

std::vector<MasterDefinitionPtr> ApertureCatalogHelper::masters(CancellationToken cancellation) {
  return masters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> ApertureCatalogHelper::masters(
    CancellationToken, const std::optional<std::set<std::string>>& restrictedTo) {
  buildMasters();
  std::vector<MasterDefinitionPtr> out;
  for (const auto& master : masterOrder_) {
    // An empty set means no restriction, the same as none at all; it does not mean that nothing is
    // wanted.
    if (restrictedTo && !restrictedTo->empty() && !restrictedTo->contains(master->uuid_)) continue;
    out.push_back(master);
  }
  return out;
}

void ApertureCatalogHelper::addConfigurationOption(const CatalogHelperConfigurationOption& option) {
  // Must be worked out before the base class adds the option: afterwards the configuration
  // contains it and the change could no longer be told. Adding it a second time therefore keeps
  // the maps.
  const bool streams = option.optionCase() == CatalogHelperConfigurationOption::Case::processPhotoStreams &&
                       !configuration().contains(option);
  SQLiteDatabaseCatalogHelper::addConfigurationOption(option);
  if (!streams) return;
  // The option empties photoStreamFilter(), so everything built with the old filter is dropped and
  // built anew at the next request. Objects already handed out live on through their shared
  // pointers. The summary stays, since it leaves out photo streams in either case.
  masterMap_.reset();
  versionMap_.reset();
  videoMap_.reset();
  videoVersionMap_.reset();
  stacks_.reset();
  importMap_.reset();
}

FilesSize ApertureCatalogHelper::masterFilesSize() {
  FilesSize size;
  const auto query = std::string(kMasterSizesQuery) + photoStreamFilter() + " GROUP BY fileIsReference";
  try {
    read([&](Database& db) {
      db.forEachRow(query, {}, [&](const Row& row) {
        // The sum is null when no size is stored and then counts as 0, and a negative sum is
        // raised to 0 before the unsigned cast. Grouping by fileIsReference gives one row for
        // managed and one for referenced files, so each is assigned, not added.
        const auto bytes =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, integerOf(row, "fileSize").value_or(0)));
        (integerOf(row, "fileIsReference").value_or(0) != 0 ? size.referenced : size.managed) = bytes;
      });
    });
  } catch (const std::exception& error) {
    // The sizes stay 0: the summary shows them unknown rather than wrong, and says why here.
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the file size for type 'IMGT' of the Aperture catalog '" +
                                            catalogFileName() + "' : " + localizedDescriptionOf(error));
  }
  return size;
}

// Gives null for an id that is unknown, in the trash or left out for lack of a path. The map may
// be dereferenced because buildMasters() sets it in every case.
MasterDefinitionPtr ApertureCatalogHelper::master(const std::string& forId) {
  buildMasters();
  const auto it = masterMap_->find(forId);
  return it == masterMap_->end() ? nullptr : it->second;
}

// ---- Import sessions -----------------------------------------------------------------------

// The local date of the stored components; "HHMMSS" sets the time of day, anything else none.
std::optional<Date> importDateOf(const Row& row) {
  const auto year = integerOf(row, "importYear");
  const auto month = integerOf(row, "importMonth");
  const auto day = integerOf(row, "importDay");
  // The limits keep the casts below within range. They do not look at the length of the month;
  // mktime() carries a surplus day over, so 31 April becomes 1 May.
  if (!year || !month || !day || *year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = static_cast<int>(*year) - 1900;
  local.tm_mon = static_cast<int>(*month) - 1;
  local.tm_mday = static_cast<int>(*day);
  // Leaves it to mktime() to find out whether summer time holds on that date. A fixed 0 would
  // shift sessions in summer by an hour.
  local.tm_isdst = -1;
  if (const auto time = textOf(row, "importTime"); time && time->size() == 6) {
    // "143005" gives 14, 30 and 5. A pair that is not two digits counts as 0, and testing first
    // keeps std::stoi() from throwing on it.
    const auto pair = [&](std::size_t at) {
      const auto text = time->substr(at, 2);
      return std::isdigit(static_cast<unsigned char>(text[0])) && std::isdigit(static_cast<unsigned char>(text[1]))
                 ? std::stoi(text)
                 : 0;
    };
    local.tm_hour = pair(0);
    local.tm_min = pair(2);
    local.tm_sec = pair(4);
  }
  const std::time_t seconds = std::mktime(&local);
  // mktime() uses this value to say that the time cannot be represented, so it becomes no date.
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

void ApertureCatalogHelper::buildImports() {
  if (importMap_) return;
  // Set before reading, as with the masters: later lookups can dereference the map, and sessions
  // read before an error stay available.
  importMap_.emplace();
  importOrder_.clear();
  try {
    read([&](Database& db) {
      db.forEachRow(kImportsQuery, {}, [&](const Row& row) {
        // A master whose import group record is missing has no session.
        const auto uuid = textOf(row, "uuid");
        if (!uuid) return;
        auto session = std::make_shared<ApertureImportDefinition>(*uuid, importDateOf(row), textOf(row, "name"));
        if (!importMap_->contains(*uuid)) importOrder_.push_back(session);
        (*importMap_)[*uuid] = session;
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Error while retrieving the Aperture Import Sessions for the Aperture catalog '" +
                          catalogFileName() + "' : " + error.what());
  }
}

std::set<std::string> ApertureCatalogHelper::importSessionsIds() {
  buildImports();
  std::set<std::string> ids;
  for (const auto& session : importOrder_) ids.insert(session->uuid());
  return ids;
}

ImportDefinitionPtr ApertureCatalogHelper::importSession(const std::string& forId) {
  buildImports();
  const auto it = importMap_->find(forId);
  return it == importMap_->end() ? nullptr : it->second;
}

// Goes through the master, so it gives null both for a master that is not listed and for one whose
// import has no record.
ImportDefinitionPtr ApertureCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  const auto found = master(masterId);
  if (!found || !found->importUuid()) return nullptr;
  return importSession(*found->importUuid());
}

std::vector<ImportDefinitionPtr> ApertureCatalogHelper::importSessions() {
  buildImports();
  return {importOrder_.begin(), importOrder_.end()};
}

std::vector<ImportDefinitionPtr> ApertureCatalogHelper::importSessions(Date forDate, bool sameDay) {
  buildImports();
  const auto dayOf = [](Date date) {
    // Compares calendar days in local time, not spans of 24 hours: 23:30 and 00:15 are 45 minutes
    // apart but fall on different days. Year and day of the year together name the day, and
    // localtime_r() writes into its own buffer, so threads do not disturb each other.
    const std::time_t t = core::shownSecond(date);
    std::tm local{};
    localtime_r(&t, &local);
    return std::tuple(local.tm_year, local.tm_yday);
  };
  std::vector<ImportDefinitionPtr> out;
  for (const auto& session : importOrder_) {
    const auto date = session->importDate();
    // A session without a usable date matches no search by date, though the full list contains it.
    if (!date) continue;
    // Without sameDay the instants must be equal to the last fraction.
    if (sameDay ? dayOf(*date) == dayOf(forDate) : *date == forDate) out.push_back(session);
  }
  return out;
}

std::vector<MasterDefinitionPtr> ApertureCatalogHelper::masters(const ImportDefinition& inImportSession) {
  buildMasters();
  std::vector<MasterDefinitionPtr> out;
  // The order is that in which the masters were read. An import that holds no listed photo has no
  // entry here and gives an empty list.
  const auto it = importMasterMap_.find(inImportSession.uuid());
  if (it == importMasterMap_.end()) return out;
  for (const auto& uuid : it->second) {
    if (const auto m = masterMap_->find(uuid); m != masterMap_->end()) out.push_back(m->second);
  }
  return out;
}

std::vector<MasterDefinitionPtr> ApertureCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> out;
  for (const auto& m : masters(nullptr)) {
    if (!m->importUuid()) out.push_back(m);
  }
  return out;
}

// ---- Versions ------------------------------------------------------------------------------

void ApertureCatalogHelper::buildVersions() {
  if (versionMap_) return;
  // Comes first because each version takes its path, orientation and right to exist from its
  // master in masterMap_.
  buildMasters();
  versionMap_.emplace();
  versionsForMaster_.clear();
  versionOrder_.clear();
  if (!dbQueue()) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Failed to open the read the version map because the database queue is undefined.");
    return;
  }
  std::optional<Loss> failure;
  std::vector<Loss> ratingLosses;
  try {
    read([&](Database& db) {
      db.forEachRow(kVersionsQuery, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        const auto masterUuid = textOf(row, "masterUuid");
        const auto modelId = integerOf(row, "modelId");
        // A row without these ids cannot be tied to a master or to its properties, so it makes no
        // version.
        if (!uuid || !masterUuid || !modelId) return;
        const auto master = masterMap_->find(*masterUuid);
        // A version of a master not listed (in the trash, or skipped) is not a version either.
        if (master == masterMap_->end()) return;
        auto version = std::make_shared<AperturePhotoVersionDefinition>(*uuid, *masterUuid);
        version->modelId = *modelId;
        if (auto name = textOf(row, "name")) {
          const auto stem =
              master->second->masterPath_ ? fs::path(*master->second->masterPath_).stem().string() : std::string();
          // A name is kept only when it says more than the file does. For "IMG_0001.CR2" the
          // version name "img_0001" is dropped, as case does not count, while "Sunset" stays.
          if (lowercase(*name) != lowercase(stem)) version->versionName_ = *name;
        }
        version->versionNumber_ = integerOf(row, "versionNumber").value_or(0);
        version->isOriginal = integerOf(row, "isOriginal").value_or(0) != 0;
        version->hasAdjustments = integerOf(row, "hasAdjustments").value_or(0) != 0;
        version->hasEnabledAdjustments = integerOf(row, "hasEnabledAdjustments").value_or(0) != 0;
        version->masterFileWidth_ = core::CGImage::storedDimension(realOf(row, "masterWidth"));
        version->masterFileHeight_ = core::CGImage::storedDimension(realOf(row, "masterHeight"));
        version->pixelWidth_ = core::CGImage::storedDimension(realOf(row, "processedWidth"));
        version->pixelHeight_ = core::CGImage::storedDimension(realOf(row, "processedHeight"));
        if (auto r = integerOf(row, "rotation")) version->rotation_ = static_cast<int>(*r);
        version->hasRawMaster_ = textOf(row, "subtype") == "RAWST";
        const auto rating = integerOf(row, "mainRating");
        // Rejection is tested first, since the status holds one mark. A version rated -1 and
        // flagged becomes rejected, and rejectedFlagLoss() reports the flag further down.
        if (rating && *rating < 0) {
          version->flagStatus_ = PhotoStatusFlag::rejected;
        } else if (integerOf(row, "isFlagged").value_or(0) != 0) {
          version->flagStatus_ = PhotoStatusFlag::picked;
        }
        // The range is checked before the cast because the column may hold any number; outside 0
        // to 10 the tag keeps its default.
        if (auto label = integerOf(row, "colorLabelIndex"); label && *label >= 0 && *label <= 10) {
          version->colorTag_ = static_cast<PhotoColorTag>(*label);
        }
        version->captureDate_ = dateOf(row, "imageDate");
        version->lastEditedDate_ = dateOf(row, "createDate");
        version->masterPath_ = master->second->masterPath_;
        version->masterOrientation_ = apertureOrientation(master->second->rotation);
        std::optional<int> stars;
        // A rating of 0 gives no stars rather than zero stars, and so does a negative one or one
        // above 5. The last case is reported by ratingLoss().
        if (rating && *rating > 0 && *rating <= 5) stars = static_cast<int>(*rating);
        if (auto loss = ratingLoss(CatalogObjectProxy::Case::version, *uuid, rating)) {
          ratingLosses.push_back(std::move(*loss));
        }
        if (auto loss = rejectedFlagLoss(CatalogObjectProxy::Case::version, *uuid, rating,
                                         integerOf(row, "isFlagged").value_or(0) != 0)) {
          ratingLosses.push_back(std::move(*loss));
        }
        version->metadata_ = metadataOf(*modelId, stars, version->captureDate_, placeOf(db, *modelId),
                                        version->versionName_.value_or(*uuid));
        // Kept aside because captureDate_ is overwritten two lines on, and the check for a skipped
        // hour needs the instant as the row holds it.
        const auto instant = version->captureDate_;
        const auto captured = version->metadata_->captureTime();
        version->captureDate_ = captured.date;
        version->captureDateOffset_ = captured.offset;
        // The picture's wall clock, in a zone other than this machine's, may fall in the hour this
        // one skips: it then shows an hour later here, and is named.
        if (instant && captured.date && captured.offset) {
          if (const auto recorded = skippedCaptureTimeTextOfInstant(*instant, *captured.offset)) {
            const auto file =
                master->second->masterPath_ ? fs::path(*master->second->masterPath_).filename().string() : *uuid;
            ratingLosses.push_back(skippedCaptureTimeLoss(CatalogObjectProxy::Case::version, file, *recorded, *uuid));
          }
        }
        if (db.hasTable("RKKeywordForVersion")) {
          // The entry is emptied before it is filled because this map is not cleared at the start
          // of the pass. After addConfigurationOption() the versions are read again, and their
          // keywords would otherwise be listed twice.
          auto& ids = versionKeywordIds_[*uuid];
          ids.clear();
          db.forEachRow(kVersionKeywordsQuery, {*modelId}, [&](const Row& keywordRow) {
            if (auto id = integerOf(keywordRow, "keywordId")) ids.push_back(*id);
          });
        }
        // The stored paths are the library's own: they may only name files below its folders.
        const auto proxies = imageProxies(*uuid);
        const auto below = [&](const char* folder, const std::optional<std::string>& relative) {
          if (!relative || relative->empty()) return std::optional<std::string>();
          // Gives nothing for a path that leads out of the folder, so the version then simply has
          // no such picture.
          return platform::VolumeService::resolveInside((fs::path(getCatalogURL()) / folder).string(), *relative);
        };
        version->previewPath_ = below("Previews", proxies.preview);
        version->thumbnailPath_ = below("Thumbnails", proxies.thumbnail);
        version->miniThumbnailPath_ = below("Thumbnails", proxies.miniThumbnail);
        // Needs the name, number and master uuid set above: they make up the file path and the
        // messages.
        locateAdjustments(db, *version, *master->second);
        versionOrder_.push_back(version);
        (*versionMap_)[*uuid] = version;
        versionsForMaster_[*masterUuid].push_back(version);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "An error was caught when building the versionMap: " + std::string(error.what()) + ".");
    failure = passLoss("versions", error);
  }
  // Waits until all versions are read, because whether a master's original is missing shows only
  // from its full list.
  for (const auto& [masterUuid, list] : versionsForMaster_) {
    const auto master = masterMap_->find(masterUuid);
    markStandInForDeletedOriginal(list,
                                  master == masterMap_->end() ? std::nullopt : master->second->originalVersionUuid);
  }
  const bool skipReadMetadataFromDisk =
      configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  std::vector<Loss> losses = std::move(ratingLosses);
  if (failure) losses.push_back(std::move(*failure));
  for (const auto& version : versionOrder_) {
    // The row pass only noted where the edits are; here they are decoded. Edits that cannot be
    // read do not remove the version: it stays in the list and is reported with the reasons joined
    // by "; ".
    version->buildAdjustments(skipReadMetadataFromDisk);
    if (version->unreadableEdits.empty()) continue;
    std::string why;
    for (const auto& line : version->unreadableEdits) why += (why.empty() ? "" : "; ") + line;
    const auto file = version->masterPath_ ? fs::path(*version->masterPath_).filename().string() : std::string("?");
    losses.push_back(
        {Loss::Kind::unreadableEdits, CatalogObjectProxy::Case::version, version->uuid_,
         "The edits of version " + version->uuid_ + " (" + file + ") cannot be read; it goes on without them: " + why});
  }
  std::lock_guard lock(lossesMutex_);
  // The list of this pass replaces the former one and holds ratings and capture times first, then
  // a failure of the whole pass, then unreadable edits.
  versionLosses_ = std::move(losses);
}

void ApertureCatalogHelper::locateAdjustments(Database& db, AperturePhotoVersionDefinition& version,
                                              const ApertureMasterDefinition& master) {
  const auto versionName = version.versionName_.value_or("nil");
  // Finds the source of a version's edits. Managed masters have a file per version below
  // Database/Versions, which is preferred; for referenced masters, or when the file is not there,
  // the rows of RKImageAdjustment are read.
  if (!master.fileIsReference_ && master.imagePath) {
    const fs::path imagePath(*master.imagePath);
    const fs::path folder = imagePath.parent_path();
    // Both come from the database: they may only name places inside the library's Versions folder.
    const bool inside = !imagePath.is_absolute() &&
                        std::none_of(folder.begin(), folder.end(), [](const fs::path& part) { return part == ".."; }) &&
                        !version.masterUuid_.empty() && version.masterUuid_.find('/') == std::string::npos &&
                        version.masterUuid_ != "..";
    version.imageEnclosingFolderPath = folder.string();
    // For the image path "2013/05/11/a.jpg", master uuid M and version number 2 this gives
    // Database/Versions/2013/05/11/M/Version-2.apversion inside the library.
    const auto url = fs::path(getCatalogURL()) / "Database/Versions" / folder / version.masterUuid_ /
                     ("Version-" + std::to_string(version.versionNumber_) + ".apversion");
    std::error_code error;
    if (inside && fs::is_regular_file(url, error)) {
      // Only the path is noted. Returning here means the database rows are not read as well, so
      // the edits have one source.
      version.apversionUrl = url.string();
      return;
    }
    TREMOLINE_KIT_LOG(LogLevel::debug, "apversion does not exist at the expected path: " + url.string() +
                                           " for version " + versionName + ". Fallback to database.");
  }
  // Placed after the search for the file, so the option turns off the database rows but not the
  // noted file path.
  if (configuration().contains(CatalogHelperConfigurationOption::Case::skipReadAdjustments)) return;
  if (!db.hasTable("RKImageAdjustment")) return;
  std::vector<ApertureImageAdjustmentData> entries;
  db.forEachRow(kAdjustmentsQuery, {version.uuid_}, [&](const Row& row) {
    const auto uuid = textOf(row, "uuid");
    const auto modelId = integerOf(row, "modelId");
    const auto enabled = integerOf(row, "isEnabled");
    const auto* blob = valueOf(row, "data").blob();
    // A row without its identity, flag or archive cannot become an entry.
    if (!uuid || !modelId || !enabled || !blob) return;
    // The try block covers one row, so an archive that cannot be decoded costs that adjustment
    // alone and the others are still kept.
    try {
      const auto archive = decodeApertureAdjustmentArchive(*blob, catalogFileName() + " RKImageAdjustment " + *uuid);
      if (!archive) return;
      ApertureImageAdjustmentData entry(textOf(row, "name").value_or("Unnamed adjustment"), *uuid, *modelId,
                                        integerOf(row, "adjIndex").value_or(1000), *archive,
                                        !valueOf(row, "maskUuid").isNull());
      entry.isEnabled = *enabled != 0;
      entries.push_back(std::move(entry));
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, "apversion does not exist at the expected path for version " + versionName +
                                             ". Fallback to database failed because of error " + error.what());
      const std::string why = error.what();
      // The uuid is put in front only when the message does not hold it already, so that each line
      // names its adjustment once.
      version.unreadableEdits.push_back(
          why.find(*uuid) != std::string::npos ? why : "RKImageAdjustment " + *uuid + ": " + why);
    }
  });
  TREMOLINE_KIT_LOG(LogLevel::debug, "Successfully built adjustments from DB for version " + versionName +
                                         " of size: " + std::to_string(entries.size()));
  version._rawImageAdjustmentData = std::move(entries);
}

std::optional<std::vector<CatalogKeyword>> ApertureCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  std::optional<std::string> masterUuid;
  // Photo kinds other than these two, and a null pointer, give no value; a version without
  // keywords gives an empty list. The build calls come before the lookup because they fill
  // versionKeywordIds_.
  if (const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(forPhoto)) {
    buildVersions();
    masterUuid = version->masterUuid();
  } else if (const auto* video = dynamic_cast<const ApertureVideoVersionDefinition*>(forPhoto)) {
    buildVideoVersions();
    masterUuid = video->masterUuid();
  }
  if (!masterUuid) return std::nullopt;
  std::vector<CatalogKeyword> out;
  if (const auto it = versionKeywordIds_.find(forPhoto->uuid()); it != versionKeywordIds_.end()) {
    for (const auto id : it->second) {
      // An id that leads to no keyword is passed over, as when the link table names a keyword that
      // was removed.
      if (auto keyword = keywords_->keyword(id)) out.push_back(*keyword);
    }
  }
  // People are asked for by master, so all versions of one picture get the same person keywords
  // after their own.
  for (auto& person : personKeywords(*masterUuid)) out.push_back(std::move(person));
  return out;
}

std::set<std::string> ApertureCatalogHelper::versionIds() {
  return allStrings(std::string(kVersionIdsQuery) + photoStreamFilter(), "uuid");
}

std::vector<VersionDefinitionPtr> ApertureCatalogHelper::versions(CancellationToken) {
  buildVersions();
  return {versionOrder_.begin(), versionOrder_.end()};
}

std::optional<std::vector<VersionDefinitionPtr>> ApertureCatalogHelper::versions(const MasterDefinition& forMaster) {
  buildVersions();
  const auto it = versionsForMaster_.find(forMaster.uuid());
  // A master without shown versions gives no value rather than an empty list, so callers have to
  // test the result before using it.
  if (it == versionsForMaster_.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VersionDefinitionPtr ApertureCatalogHelper::version(const std::string& forId) {
  buildVersions();
  const auto it = versionMap_->find(forId);
  return it == versionMap_->end() ? nullptr : it->second;
}

// Looks only at what is already built and starts no build, so it answers false for every id until
// the versions have been read.
bool ApertureCatalogHelper::hasVersion(const std::string& forId) { return versionMap_ && versionMap_->contains(forId); }

}  // namespace tremoline::kit
