/*
 * Reads an older Apple Photos library from its SQLite database and turns the rows into masters,
 * versions and import sessions, plus a summary and a signature made of hashes. Loading must come
 * first, because the queries run on the queue it opens. buildMasters then fills the photo and
 * video maps, which versionsMap consults for file paths, fallback capture times and the photo or
 * video distinction. Masters, versions, summary and signature are kept in members after the first
 * reading. Rows that cannot be used do not stop a reading of masters or versions; they become
 * losses that readingLosses collects.
 */
#include "kit/legacyphotos/apple_photos_catalog_helper.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "core/util/text_encoding.h"
#include "kit/legacyphotos/apple_photos_queries.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/database_value_observation.h"
#include "kit/reader/loose_row_values.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/crypto/digest.h"
#include "platform/plist/plist.h"
#include "platform/progress/progress.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = legacy_photos_detail;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

using loose_row::boolOf;
using loose_row::integerOf;
using loose_row::realOf;
using loose_row::textOf;
using loose_row::valueOf;

// Whether `path` is `folder` or lies below it (component-wise: "/a/bc" is not below "/a/b").
bool isInsideFolder(const std::string& path, const std::string& folder) {
  // compare clamps to the end of `path`, so a path shorter than the folder is already unequal here
  // and the index on the next line stays in range.
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // With the folder "/a/b", the character at index 4 decides: "/a/b/c" has a slash there and is
  // inside, "/a/bc" has a "c" and is not. The last test serves a folder that ends in a slash
  // itself, such as "/", where the next character already belongs to a name.
  return path.size() == folder.size() || path[folder.size()] == '/' || (!folder.empty() && folder.back() == '/');
}

std::string sha1(const std::string& text) { return CatalogSignature::digest(text); }

// Puts a slash between elements but none before the first, so "a", "b" becomes "a/b". The hashes
// are taken over this text, so another separator or order would change every signature.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "/" : "") + texts[i];
  return out;
}

bool isRawUTI(const std::string& uti) {
  static const std::set<std::string> raw{
      "com.adobe.raw-image",          "com.canon.crw-raw-image",     "com.canon.cr2-raw-image",
      "com.canon.tif-raw-image",      "com.nikon.raw-image",         "com.olympus.raw-image",
      "com.fuji.raw-image",           "com.sony.raw-image",          "com.sony.arw-raw-image",
      "com.konicaminolta.raw-image",  "com.kodak.raw-image",         "com.panasonic.raw-image",
      "com.pentax.raw-image",         "com.leafamerica.raw-image",   "com.leica.raw-image",
      "com.hasselblad.fff-raw-image", "com.hasselblad.3fr-raw-image"};
  // The substring test also takes in camera types that the list does not name, as long as their
  // identifier contains "raw-image".
  return raw.contains(uti) || uti.find("raw-image") != std::string::npos;
}

bool isVideoUTI(const std::string& uti) {
  return uti == "public.mpeg-4" || uti == "public.avci" || uti == "com.apple.m4v-video" || uti == "public.3gpp" ||
         uti == "public.3gpp2";
}

// Collects the string and value pairs of one owner into a map. The decoder sets which stored types
// count, so one template serves texts, reals, integers and dates.
template <class Value>
std::map<std::string, Value> notes(Database& db, const char* sql, std::int64_t ownerId,
                                   std::optional<Value> (*decode)(const DatabaseValue&)) {
  std::map<std::string, Value> out;
  db.forEachRow(sql, {ownerId}, [&](const Row& row) {
    const auto key = textOf(row, "string");
    if (!key) return;
    if (auto value = decode(valueOf(row, "value"))) {
      out[*key] = std::move(*value);
    } else {
      // The last row of a key decides, even when its value cannot be decoded: a usable value
      // followed by an unusable one under the same key leaves the key absent, not at its earlier
      // value.
      out.erase(*key);
    }
  });
  return out;
}

std::optional<std::string> decodeText(const DatabaseValue& value) {
  // Valid UTF-8 passes unchanged and other bytes are converted first. Numbers and blobs are not
  // turned into text; they count as undecodable.
  if (const auto* text = value.text()) return core::isValidUTF8(*text) ? *text : core::utf8Text(*text);
  return std::nullopt;
}
std::optional<double> decodeReal(const DatabaseValue& value) {
  if (const auto* r = value.real()) return *r;
  // SQLite may hold a whole number as an integer even where fractions are expected, so 48 is
  // accepted and becomes 48.0.
  if (const auto* i = value.integer()) return static_cast<double>(*i);
  return std::nullopt;
}
std::optional<std::int64_t> decodeInteger(const DatabaseValue& value) {
  // Strict on purpose of type: a value stored as a real, such as 3.0, is not accepted, and its
  // note is dropped.
  if (const auto* i = value.integer()) return *i;
  return std::nullopt;
}
std::optional<Date> decodeDate(const DatabaseValue& value) {
  // Goes through decodeReal, so a date stored as a whole number of seconds is read as well as one
  // with a fraction.
  if (const auto seconds = decodeReal(value)) return storedReferenceDate(*seconds);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> mediaPropertiesBlob(Database& db, std::int64_t masterId, std::int64_t atomId) {
  const auto row = db.fetchOne(q::kMastersMediaPropertyDataQuery, {masterId, atomId});
  if (!row) return std::nullopt;
  const auto* blob = valueOf(*row, "value").blob();
  if (!blob) return std::nullopt;
  // The blob pointer leads into `row`, which ends with this function, so the bytes are copied out
  // before returning.
  return std::vector<std::uint8_t>(blob->begin(), blob->end());
}

// Shared by the missing globals table and the unreadable version. Its cannotLoad case matters:
// performLoad passes that case on unchanged and wraps the others.
CatalogError cannotOpenMainDatabase() {
  return CatalogError::cannotLoad(platform::localized("ApplePhotos.Error.Reason.CannotOpenMainDatabase"));
}

}  // namespace

std::shared_ptr<ApplePhotosCatalogHelper> ApplePhotosCatalogHelper::make(
    const std::string& path, const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  // The error_code overload makes an unreadable path count as no directory instead of throwing, so
  // a path that is no library yields null.
  if (path.empty() || !fs::is_directory(path, error)) return nullptr;
  auto reader = std::make_shared<ApplePhotosCatalogHelper>(path, configuration);
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

ApplePhotosCatalogHelper::ApplePhotosCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)) {}

// Monitoring ends while the members of this class still exist; they are destroyed right after this
// body.
ApplePhotosCatalogHelper::~ApplePhotosCatalogHelper() { deactivateDBMonitoring(); }

// Holds a value in every case, which is why callers here dereference the result without a check.
std::optional<std::string> ApplePhotosCatalogHelper::mainDatabaseUrl() const {
  return (fs::path(getCatalogURL()) / "database" / "photos.db").string();
}
// SQLite names the write-ahead log after the database file with "-wal" appended, here
// "photos.db-wal".
std::optional<std::string> ApplePhotosCatalogHelper::walDatabaseUrl() const { return *mainDatabaseUrl() + "-wal"; }

// Drops the folder and the extension: "/Users/Shared/Trip.photoslibrary" gives "Trip". The loss
// messages use it to name the library.
std::string ApplePhotosCatalogHelper::catalogFileName() const { return fs::path(getCatalogURL()).stem().string(); }

bool ApplePhotosCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) const {
  if (hint == CatalogLoadingHint::forceCopy) return true;
  // Recent changes may still be in the log, which an immutable reading of the file does not see.
  std::error_code error;
  const auto wal = *walDatabaseUrl();
  // An empty log has nothing pending and needs no copy. If the size cannot be read, file_size
  // returns its largest value, so the answer then is to copy.
  return fs::exists(wal, error) && fs::file_size(wal, error) > 0;
}

// Runs `body` on the open database. False means that no database is open and `body` did not run;
// true says only that it ran, not that it found a row.
template <class F>
bool ApplePhotosCatalogHelper::read(F&& body) {
  if (!dbQueue()) return false;
  dbQueue()->read([&](Database& db) { body(db); });
  return true;
}

// ---- Loading -------------------------------------------------------------------------------

void ApplePhotosCatalogHelper::performPreLoad(CatalogLoadingHint hint) {
  std::error_code error;
  // Tested before the base class starts, so a library without its database is reported as
  // corrupted, with the path that was looked for.
  if (!fs::is_regular_file(*mainDatabaseUrl(), error)) {
    throw CatalogError::corrupted(platform::localized("Catalog.Error.Reason.MissingMainDatabase") + ": " +
                                  *mainDatabaseUrl());
  }
  SQLiteDatabaseCatalogHelper::performPreLoad(hint);
}

// The order of the checks decides the message. The version is judged before the photo tables, so
// an old library is reported as too old even when its tables differ as well.
void ApplePhotosCatalogHelper::validate(Database& db) {
  if (!db.hasTable("LiGlobals")) throw cannotOpenMainDatabase();
  const auto row = db.fetchOne(q::kLibraryVersionQuery);
  std::optional<std::int64_t> version;
  if (row) {
    // The version may be stored as an integer or as text, so both forms are tried and anything
    // else leaves `version` unset.
    const auto& value = row->value(0);
    if (const auto* i = value.integer()) version = *i;
    if (const auto* text = value.text()) {
      std::size_t used = 0;
      try {
        const auto parsed = std::stoll(*text, &used);
        // The whole text must be a number: "12" uses 2 of 2 characters and is accepted, "12b" uses
        // 2 of 3 and is not. Empty or overflowing text makes stoll throw, which also leaves the
        // version unset.
        if (used == text->size() && !text->empty()) version = parsed;
      } catch (const std::exception&) {
      }
    }
  }
  if (!version) throw cannotOpenMainDatabase();
  if (*version < kMinimumLibraryVersion) {
    throw CatalogError::cannotLoad(
        getCatalogURL() + ": " +
        platform::localizedFormat("ApplePhotos.Error.Reason.TooOldLibrary", {}, {std::to_string(*version)}));
  }
  // Reached only with an accepted version, so a missing table here means a damaged or foreign
  // database, not an old one.
  if (!db.hasTable("RKAlbum") || !db.hasTable("RKMaster") || !db.hasTable("RKVersion")) {
    throw CatalogError::corrupted(platform::localized("ApplePhotos.Error.Reason.NotAnApplePhotosDatabase"));
  }
}

bool ApplePhotosCatalogHelper::performLoad(CatalogLoadingHint hint) {
  // An open queue means an earlier load succeeded, so repeated calls cost nothing and validate
  // only once.
  if (dbQueue()) return true;
  try {
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    // Checked on what the base opened (in place immutable, or the private copy), so checking
    // creates nothing beside the library's database.
    read([&](Database& db) { validate(db); });
  } catch (const std::exception& error) {
    // Undoes what the base class opened. A queue left behind would make the next call return true
    // at its first line for a library that failed validation.
    unLoad();
    const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
    // A cannotLoad error already carries its reason and is rethrown as it is. Others, including
    // the corrupted case from validate, are wrapped as cannotLoad with the database path in front.
    if (catalogError && catalogError->errorCase() == CatalogError::Case::cannotLoad) throw;
    throw CatalogError::cannotLoad(*mainDatabaseUrl() + ": " + localizedDescriptionOf(error));
  }
  // This id selects the media properties blob in the later master and version queries. Its absence
  // does not fail the load: the member then keeps the value it had.
  try {
    read([&](Database& db) {
      if (const auto row = db.fetchOne(q::kMediaPropertiesAtomQuery)) {
        if (const auto id = integerOf(*row, "modelId")) mediaPropertiesAtomID_ = *id;
      }
    });
  } catch (const std::exception&) {
  }
  // One count sets both flags: any cloud resource makes the library a system library that uses
  // iCloud, and a count of 0 clears both. A failing query leaves them as they were.
  try {
    read([&](Database& db) {
      if (const auto count = fetchInt(db, q::kCloudResourceCountQuery)) {
        isSystemLibrary_ = usesiCloud_ = *count > 0;
      }
    });
  } catch (const std::exception&) {
  }
  return true;
}

// ---- Summary -------------------------------------------------------------------------------

std::optional<CatalogInfo> ApplePhotosCatalogHelper::getInfo() {
  // The summary is computed once. Without an open database nothing is stored, so a call made
  // before the load does not block a later, complete one.
  if (info_) return info_;
  const auto start = std::chrono::steady_clock::now();
  if (!dbQueue()) return std::nullopt;
  info_ = CatalogInfo(CatalogType::photosLegacy(), getCatalogURL());
  auto& info = *info_;
  // The database version comes from a property list beside the database, not from a table. If the
  // list is missing or unreadable, the version stays unset and the rest of the summary goes on.
  try {
    const auto plist = platform::Plist::read(fs::path(getCatalogURL()) / "database" / "DataModelVersion.plist");
    if (const auto version = plist.integerValue("DatabaseVersion")) info.databaseVersion = std::to_string(*version);
  } catch (const std::exception&) {
  }
  // Each group of queries runs in its own call, so a failing query loses only the rest of its
  // group. The groups after it still fill in their figures.
  const auto quietly = [&](auto&& body) {
    try {
      read(body);
    } catch (const std::exception&) {
    }
  };
  if (usesiCloud_) {
    // The object must exist before the queries below, which write through `info.cloudUsage->`. Its
    // zeros remain where a query yields nothing.
    info.cloudUsage = CatalogCloudUsage{true, 0, 0, 0};
    quietly([&](Database& db) {
      if (auto v = fetchInt(db, q::kMastersInCloudOnlyCountQuery)) info.cloudUsage->mastersToDownload = *v;
      if (auto v = fetchInt(db, q::kMastersOnDiskCountQuery)) info.cloudUsage->mastersOnDisk = *v;
      if (auto v = fetchInt(db, q::kMastersInCloudOnlyFileSize)) info.cloudUsage->sizeOfMastersToDownload = *v;
    });
  }
  info.photoCount = CatalogPhotoCount{};
  quietly([&](Database& db) {
    // Each row carries a file type and its number of masters. The branches run from exact types to
    // the broader raw test, and what none of them recognises is counted as another kind of file.
    db.forEachRow(q::kMastersCountQuery, {}, [&](const Row& row) {
      const auto count = integerOf(row, "numrows").value_or(0);
      const auto uti = textOf(row, "UTI");
      // A master without a type counts as another kind of file.
      if (!uti) {
        info.photoCount->otherMasterCount += count;
      } else if (*uti == "public.jpeg") {
        info.photoCount->jpegMasterCount += count;
      } else if (*uti == "public.tiff" || *uti == "public.heif" || *uti == "public.heic" || *uti == "public.png") {
        info.photoCount->otherMasterCount += count;
      } else if (isVideoUTI(*uti)) {
        // Videos are only logged here. Their number comes from a separate query below, and adding
        // them here would count them as photo masters.
        TREMOLINE_KIT_LOG(LogLevel::info, "Came accross " + std::to_string(count) + " videos in " + *uti + " format");
      } else if (isRawUTI(*uti)) {
        info.photoCount->rawMasterCount += count;
      } else {
        info.photoCount->otherMasterCount += count;
      }
    });
  });
  quietly([&](Database& db) {
    // The count is halved to get pairs: 14 gives 7, and an odd 15 also gives 7 because the
    // division drops the remainder.
    if (auto v = fetchInt(db, q::kDualFormatCountQuery)) info.photoCount->dualFormatMasterCount = *v / 2;
    if (auto v = fetchInt(db, q::kPhotoVersionsCountQuery)) info.photoCount->versionCount = *v;
    // Created before the two video counts are written through it. If a photo query above throws,
    // this line is not reached and the summary has no video count at all.
    info.videoCount = CatalogVideoCount{};
    if (auto v = fetchInt(db, q::kVideoCountQuery)) info.videoCount->supportedVideoCount = *v;
    if (auto v = fetchInt(db, q::kVideoVersionsCountQuery)) info.videoCount->versionCount = *v;
  });
  quietly([&](Database& db) {
    if (const auto row = db.fetchOne(q::kDateRangeQuery)) {
      if (auto v = realOf(*row, "mindate")) info.startDate = storedReferenceDate(*v);
      if (auto v = realOf(*row, "maxdate")) info.endDate = storedReferenceDate(*v);
    }
  });
  quietly([&](Database& db) {
    const auto& formatter = core::DataUtilities::dateFormatterAtTime();
    db.forEachRow(q::kImportNamesQuery, {}, [&](const Row& row) {
      const auto name = textOf(row, "name");
      if (!name) return;
      // The import date is parsed from the name of the import, not taken from a date column. Names
      // that the formatter cannot read are passed over, and if none can be read the last import
      // date stays unset.
      const auto date = formatter.date(*name);
      if (date && (!info.lastImportDate || *date > *info.lastImportDate)) info.lastImportDate = date;
    });
  });
  quietly([&](Database& db) {
    if (const auto row = db.fetchOne(q::kLastTouchQuery)) {
      if (auto v = realOf(*row, "lasttouch")) info.lastEditDate = storedReferenceDate(*v);
    }
  });
  quietly([&](Database& db) {
    if (auto v = fetchInt(db, q::kAlbumCountQuery)) info.albumCount = *v;
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TREMOLINE_KIT_LOG(LogLevel::info, "getInfo() computed in " + std::to_string(seconds) + "s");
  return info_;
}

// ---- Signature -----------------------------------------------------------------------------

std::string ApplePhotosCatalogHelper::rowHash(Database& db, const char* sql, const char* dateColumn) {
  // Hashes uuid and date pairs in the order the query delivers them. The rows (A, 10), (B, no
  // date) and (C, 30) become the text "A/10/C/30".
  std::vector<std::string> texts;
  db.forEachRow(sql, {}, [&](const Row& row) {
    const auto uuid = textOf(row, "uuid");
    const auto date = integerOf(row, dateColumn);
    // A row lacking either part is skipped whole; keeping one half would shift the pairing of
    // uuids and dates in the text.
    if (!uuid || !date) return;
    texts.push_back(*uuid);
    texts.push_back(std::to_string(*date));
  });
  return sha1(joined(texts));
}

std::shared_ptr<CatalogSignature> ApplePhotosCatalogHelper::signature() {
  // Kept after the first computation, so later changes to the library do not show in this object.
  // Without an open database the result is null and nothing is kept.
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  // An absent count is treated as a default one, so a summary with gaps still gives a signature.
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  auto signature =
      std::make_shared<CatalogSignature>(false, "Apple Photos", info->databaseVersion, photos.masterCount(),
                                         photos.versionCount, videos.masterVideoCount(), videos.versionCount,
                                         info->albumCount, info->lastImportDate, info->startDate, info->endDate);
  // Gives the detailed hash when the query runs to its end, otherwise the caller's fallback. An
  // exception leaves before the return inside the try, so a hash over part of the rows is never
  // used.
  const auto hashOr = [&](const char* sql, const char* dateColumn, const std::string& fallback) {
    std::string hash;
    try {
      if (read([&](Database& db) { hash = rowHash(db, sql, dateColumn); })) return hash;
    } catch (const std::exception&) {
    }
    return fallback;
  };
  // The fallback hashes a figure already in the summary, here the last import date. It is coarser
  // than the row hash but still changes when that figure changes.
  signature->setImportHash(hashOr(q::kImportHashQuery, "importDate", sha1(signature->lastImportDateAsIso8601())));
  const auto albumHash =
      hashOr(q::kAlbumHashQuery, "recentUserChangeDate", sha1(std::to_string(signature->albumCount())));
  // One change date per album is all that is hashed, so the same value serves below as both the
  // meta and the content hash.
  signature->setAlbumMetaHash(albumHash);
  signature->setAlbumContentHash(albumHash);
  {
    // Declared outside the try, so texts gathered before a failing query still go into the hash.
    std::vector<std::string> texts;
    try {
      read([&](Database& db) {
        if (auto v = fetchInt(db, q::kAdjustmentCountQuery)) {
          // The label marks which count follows. Without it, a lone adjustment count of 5 and a
          // lone mask count of 5 would give the same text.
          texts.push_back("Adjustments Count");
          texts.push_back(std::to_string(*v));
        }
        if (auto v = fetchInt(db, q::kMaskCountQuery)) {
          texts.push_back("Masks Count");
          texts.push_back(std::to_string(*v));
        }
        db.forEachRow(q::kAdjustmentRowsQuery, {}, [&](const Row& row) {
          const auto uuid = textOf(row, "uuid");
          const auto fingerprint = textOf(row, "fingerprint");
          if (!uuid || !fingerprint) return;
          texts.push_back(*uuid);
          texts.push_back(*fingerprint);
          texts.push_back(textOf(row, "originator").value_or("unknown"));
        });
      });
    } catch (const std::exception&) {
    }
    // With an open database the collected texts are hashed, however many there are. Only without
    // one does the master count take their place.
    signature->setAdjustmentHash(dbQueue() ? sha1(joined(texts)) : sha1(std::to_string(signature->masterCount())));
  }
  signature->setMasterHash(
      hashOr(q::kMasterHashQuery, "fileModificationDate", sha1(std::to_string(signature->masterCount()))));
  {
    // Set only after both queries have succeeded. Unlike the adjustment hash above, a failure here
    // discards the partial texts and falls back to the version count.
    std::optional<std::string> hash;
    try {
      read([&](Database& db) {
        std::vector<std::string> texts;
        if (const auto row = db.fetchOne(q::kLastVersionChangeQuery)) {
          if (auto v = integerOf(*row, "lastImageChange")) texts.push_back(std::to_string(*v));
        }
        db.forEachRow(q::kEditedVersionsQuery, {}, [&](const Row& row) {
          const auto uuid = textOf(row, "uuid");
          if (!uuid) return;
          // The uuid goes in even without a fingerprint or adjustment, so a version entering or
          // leaving the edited ones changes the hash by itself.
          texts.push_back(*uuid);
          if (auto f = textOf(row, "fingerprint")) texts.push_back(*f);
          if (auto a = textOf(row, "adjustmentUuid")) texts.push_back(*a);
        });
        hash = sha1(joined(texts));
      });
    } catch (const std::exception&) {
      hash.reset();
    }
    signature->setVersionHash(hash.value_or(sha1(std::to_string(signature->versionCount()))));
  }
  signature_ = signature;
  return signature_;
}

// ---- Progress ------------------------------------------------------------------------------

void ApplePhotosCatalogHelper::startProgress(ProgressScope scope, std::int64_t total) {
  // The object is stored in the member for its scope before it is published, because countProgress
  // later looks it up there.
  auto progress = platform::Progress::make(total);
  (scope == ProgressScope::masterScanning ? masterProgress_ : versionProgress_) = progress;
  setProgress(scope, progress);
  publishProgress(scope);
}

void ApplePhotosCatalogHelper::countProgress(ProgressScope scope, std::int64_t done) {
  const auto& progress = scope == ProgressScope::masterScanning ? masterProgress_ : versionProgress_;
  // Counting without a prior startProgress for the scope has no effect.
  if (!progress) return;
  // Publishes only when more than one hundredth has been added since the last published count.
  // With a total of 1000, row 10 is a step of 0.010 and stays silent, row 11 is 0.011 and is
  // published, and the next is row 22. The last two units always pass, and a total of 0 publishes
  // every call.
  const auto total = progress->totalUnitCount();
  const double step =
      total > 0 ? static_cast<double>(done - progress->completedUnitCount()) / static_cast<double>(total) : 1.0;
  if (step > 0.01 || total - done <= 1) {
    progress->setCompletedUnitCount(done);
    publishProgress(scope);
  }
}

// ---- Masters -------------------------------------------------------------------------------

std::optional<std::string> ApplePhotosCatalogHelper::masterFilePath(
    bool isReference, const std::optional<std::string>& imagePath, const std::optional<std::string>& volumeName) const {
  // An absent result means that no location can be formed; it does not say whether the file
  // exists. Each absent result has its wording in unlocatedReason, which tests the same conditions
  // in the same order.
  if (!imagePath || imagePath->empty()) return std::nullopt;
  if (!isReference) {
    // A managed file lies inside the library's "Masters" folder, never outside it.
    return platform::VolumeService::resolveInside((fs::path(getCatalogURL()) / "Masters").string(), *imagePath);
  }
  // A referenced file is recorded relative to its volume: the boot volume without a name.
  std::string relative = *imagePath;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  // With the volume "Disk", "/Pics/a.jpg" becomes "/Volumes/Disk/Pics/a.jpg"; without a volume it
  // stays "/Pics/a.jpg". The leading slashes were removed first so that none is doubled.
  const std::string recorded =
      volumeName && !volumeName->empty() ? "/Volumes/" + *volumeName + "/" + relative : "/" + relative;
  if (!platform::VolumeService::normalizedRecordedPath(recorded)) return std::nullopt;
  // A path that does not resolve at present is kept in its recorded form, so the master still
  // names its file, for instance to show where it was.
  return platform::VolumeService::shared().resolvePath(recorded).value_or(recorded);
}

// Meaningful only after masterFilePath gave no path. A new way to fail there needs its own text
// here, or the last one is reported for it.
std::string ApplePhotosCatalogHelper::unlocatedReason(bool isReference, const std::optional<std::string>& imagePath) {
  if (!imagePath || imagePath->empty()) return "it records no file path";
  if (!isReference) return "its path leaves the library's Masters folder";
  return "its recorded path is no path on its volume";
}

std::vector<HasReadingLosses::Loss> ApplePhotosCatalogHelper::readingLosses() const {
  std::vector<Loss> losses;
  {
    // The lists are written under the same lock at the end of a reading, so a copy taken here
    // holds complete lists. The lock is released before the versions are walked.
    std::lock_guard lock(lossesMutex_);
    losses = masterLosses_;
    losses.insert(losses.end(), versionLosses_.begin(), versionLosses_.end());
    losses.insert(losses.end(), albumLosses_.begin(), albumLosses_.end());
  }
  // A rating beyond 0 to 5 stars in a file's properties arrives as the nearest stars. The
  // properties are decoded only when asked for, so the versions read are looked at now.
  if (versionsForMasterMap_)
    for (const auto& [masterUuid, versions] : *versionsForMasterMap_)
      for (const auto& version : versions) {
        // A version without metadata or without a stored rating has nothing to report.
        const auto rating = version && version->metadata_ ? version->metadata_->storedMediaStarRating() : std::nullopt;
        // Values from -1 to 5 pass without a loss; a stored 7 or -2 is reported.
        if (!rating || (*rating >= -1 && *rating <= 5)) continue;
        // Photo and video versions share one map, so the kind is found by looking up the master's
        // uuid among the videos.
        const bool video = videoMap_.contains(masterUuid);
        // The user recognises a file name more easily than a uuid, so the uuid is used only when
        // the version has no path.
        const auto name = version->masterPath_ ? fs::path(*version->masterPath_).filename().string() : version->uuid_;
        losses.push_back({Loss::Kind::valueLost,
                          video ? CatalogObjectProxy::Case::videoVersion : CatalogObjectProxy::Case::version, name,
                          ratingBeyondScaleText(*rating, name, video ? "the video" : "the photo"), version->uuid_});
      }
  return losses;
}

// Reads the masters in one pass and splits them: photos go to masterMap_ and masterOrder_, videos
// to videoMap_ and videoOrder_. The lists keep the order of the query, while the maps serve
// lookups by uuid.
void ApplePhotosCatalogHelper::buildMasters() {
  // The filled-in optional marks the reading as done, so methods that need the masters can call
  // this each time without a second pass.
  if (masterMap_) return;
  masterMap_.emplace();
  importMasterMap_.emplace();
  masterOrder_.clear();
  videoMap_.clear();
  videoOrder_.clear();
  if (!dbQueue()) return;
  // Gathered locally and handed over at the end, so readingLosses cannot meet a list that is still
  // growing.
  std::vector<Loss> losses;
  // Left out with its versions: the report names its file.
  const auto leftOutRow = [&](const Row& row, const char* missing) {
    // A duration above 0 makes a row a video; a missing or zero duration makes it a photo. The
    // same test sorts complete rows further down, so the two must agree.
    const auto duration = realOf(row, "duration");
    const bool isVideo = duration && *duration > 0;
    // Names the row by its path, then by its name, and as "?" when it has neither.
    const auto file = textOf(row, "imagePath").value_or(textOf(row, "name").value_or("?"));
    return Loss{Loss::Kind::unreadable,
                isVideo ? CatalogObjectProxy::Case::videoMaster : CatalogObjectProxy::Case::master, file,
                std::string(isVideo ? "The video '" : "The master '") + file + "' of the Apple Photos library '" +
                    catalogFileName() + "' is left out with its versions: its row has no " + missing};
  };
  try {
    read([&](Database& db) {
      startProgress(ProgressScope::masterScanning, fetchInt(db, q::kMastersSimpleCountQuery).value_or(0));
      std::int64_t done = 0;
      db.forEachRow(q::kMastersPhotoQuery, {}, [&](const Row& row) {
        const auto modelId = integerOf(row, "modelId");
        const auto uuid = textOf(row, "uuid");
        // A row without its identity cannot be a master; those without a uuid are named below.
        if (!modelId || !uuid) {
          // Only a row with a uuid is reported here. Rows without one come from the separate query
          // after this walk, and reporting them here as well would list them twice.
          if (uuid) losses.push_back(leftOutRow(row, "model id"));
          return;
        }
        auto master = std::make_shared<ApplePhotosMasterDefinition>();
        master->modelId = *modelId;
        master->uuid_ = *uuid;
        master->alternateMasterUuid_ = textOf(row, "alternateMasterUuid");
        master->name = textOf(row, "name");
        master->imagePath = textOf(row, "imagePath");
        master->fileIsReference_ = boolOf(row, "fileIsReference").value_or(false);
        master->path = masterFilePath(master->fileIsReference_, master->imagePath, textOf(row, "volumeName"));
        master->masterPath_ = master->path;
        // A master without a path is not dropped: it stays in the maps with its data, and the loss
        // tells that its file cannot be located.
        if (!master->path) {
          const auto duration = realOf(row, "duration");
          const bool isVideo = duration && *duration > 0;
          losses.push_back(
              {Loss::Kind::missingFile,
               isVideo ? CatalogObjectProxy::Case::videoMaster : CatalogObjectProxy::Case::master, master->uuid_,
               "The file '" + master->imagePath.value_or("") + "' of " + (isVideo ? "video " : "master ") +
                   master->uuid_ + " of the Apple Photos library '" + catalogFileName() +
                   "' cannot be located: " + unlocatedReason(master->fileIsReference_, master->imagePath)});
        }
        if (master->imagePath) {
          const auto parent = fs::path(*master->imagePath).parent_path().string();
          master->imageEnclosingFolderPath = parent;
        }
        master->isTrulyRaw_ = boolOf(row, "isTrulyRaw").value_or(false);
        std::optional<std::string> extension;
        if (master->imagePath) {
          // extension() includes the dot, so ".CR2" is cut to "CR2". A file name without an
          // extension leaves the optional empty.
          auto ext = fs::path(*master->imagePath).extension().string();
          if (!ext.empty()) extension = ext.substr(1);
        }
        master->fileFormat_ = imageTypeFromFileExtension(extension);
        // The extension has the first say; the raw flag decides only when the extension gives no
        // known type.
        if (master->fileFormat_ == ImageType::Unknown && master->isTrulyRaw_) master->fileFormat_ = ImageType::RAW;
        master->UTI = textOf(row, "UTI");
        master->type = integerOf(row, "type");
        master->subtype = integerOf(row, "subtype");
        master->importUuid_ = textOf(row, "importGroupUuid");
        // The zone name is absent here, so only the recorded offset in seconds can place the time.
        // Versions have a name column as well and pass it.
        if (const auto captured = applePhotosCaptureTime(realOf(row, "imageDate"),
                                                         integerOf(row, "imageTimeZoneOffsetSeconds"), std::nullopt)) {
          master->captureDate_ = captured->date;
          master->captureDateOffset_ = captured->offset;
          // The skipped time needs an offset to be worked out. The text is kept with the master
          // because versions without their own capture time take it over.
          if (captured->offset)
            master->skippedCaptureTime_ =
                skippedCaptureTimeTextOfInstant(dateFromReferenceSeconds(*realOf(row, "imageDate")), *captured->offset);
        }
        if (auto w = integerOf(row, "width")) master->fileWidth_ = static_cast<CGFloat>(*w);
        if (auto h = integerOf(row, "height")) master->fileHeight_ = static_cast<CGFloat>(*h);
        if (auto o = integerOf(row, "orientation")) master->orientation_ = orientationFromCode(*o);
        // A negative size is refused, since the cast to unsigned would turn -1 into
        // 18446744073709551615. The size then stays unset and adds nothing in masterFilesSize.
        if (auto size = integerOf(row, "fileSize"); size && *size >= 0) {
          master->fileSize_ = static_cast<std::uint64_t>(*size);
        }
        master->duration = realOf(row, "duration");
        master->originalFileName_ = textOf(row, "originalFileName");

        // The notes are tied to the model id, not to the uuid, which is why a row without a model
        // id cannot be completed.
        auto strings = notes<std::string>(db, q::kMastersPropertyStringQuery, *modelId, &decodeText);
        auto integers = notes<std::int64_t>(db, q::kMastersPropertyIntegerQuery, *modelId, &decodeInteger);
        auto blob = mediaPropertiesBlob(db, *modelId, mediaPropertiesAtomID_);
        // The empty arguments are dates, decimals and the favourite mark, which are read for
        // versions only.
        auto metadata = std::make_shared<ApplePhotosMetadataObject>(std::move(strings), std::nullopt, std::nullopt,
                                                                    std::move(integers), std::move(blob), std::nullopt,
                                                                    realOf(row, "latitude"), realOf(row, "longitude"));
        // The metadata gets the capture time worked out above, so it and the master give the same
        // time.
        metadata->setCaptureTime(master->captureDate_, master->captureDateOffset_);
        master->metadata_ = std::move(metadata);

        if (master->duration && *master->duration > 0) {
          // A video: handed on as a video, not as a photo.
          auto video = std::make_shared<ApplePhotosVideoMasterDefinition>(master);
          // Tested before the map is written. Afterwards the uuid would always be found and
          // nothing would enter the list.
          if (!videoMap_.contains(master->uuid_)) videoOrder_.push_back(video);
          videoMap_[master->uuid_] = std::move(video);
        } else {
          if (!masterMap_->contains(master->uuid_)) masterOrder_.push_back(master);
          (*masterMap_)[master->uuid_] = master;
          // Only photos are entered under their import, so the masters listed for a session do not
          // include its videos.
          if (master->importUuid_) (*importMasterMap_)[*master->importUuid_].push_back(master->uuid_);
        }
        countProgress(ProgressScope::masterScanning, ++done);
      });
      // These rows have no identity to build a master from, so they yield losses only.
      db.forEachRow(q::kMastersWithoutUuidQuery, {},
                    [&](const Row& row) { losses.push_back(leftOutRow(row, "uuid")); });
    });
  } catch (const std::exception& error) {
    // The masters read before the failure stay in the maps and are returned as usual; the loss
    // below makes the gap visible.
    TREMOLINE_KIT_LOG(LogLevel::error, "The following error was thrown when building the list of masters in catalog " +
                                           catalogFileName() + ": " + error.what());
    // The masters after the failing row are not read: the report says so.
    losses.push_back(
        {Loss::Kind::unreadable, CatalogObjectProxy::Case::library, catalogFileName(),
         "The masters of the Apple Photos library '" + catalogFileName() + "' could not all be read: " + error.what()});
  }
  // The lock covers only the hand-over, not the long reading above.
  std::lock_guard lock(lossesMutex_);
  masterLosses_ = std::move(losses);
}

// Takes only referenced masters that have a path; managed files lie inside the library and add no
// folder. The set removes duplicates and sorts, and masterRootFolders relies on that sorting.
std::vector<std::string> ApplePhotosCatalogHelper::masterFolders() {
  buildMasters();
  std::set<std::string> folders;
  for (const auto& master : masterOrder_) {
    if (master->fileIsReference_ && master->masterPath_) {
      folders.insert(fs::path(*master->masterPath_).parent_path().string());
    }
  }
  return {folders.begin(), folders.end()};
}

// The result always holds a list, which is empty when no folder lies in `inFolder`. The folder
// itself counts as inside.
std::optional<std::vector<std::string>> ApplePhotosCatalogHelper::masterFolders(const std::string& inFolder) {
  std::vector<std::string> out;
  for (const auto& folder : masterFolders()) {
    if (isInsideFolder(folder, inFolder)) out.push_back(folder);
  }
  return out;
}

std::vector<MasterRootFolder> ApplePhotosCatalogHelper::masterRootFolders() {
  // From "/a", "/a/b" and "/c" come the roots "/a" and "/c": "/a/b" is met while "/a" is the
  // latest root and is skipped, and "/c" then starts a new one.
  std::vector<MasterRootFolder> roots;
  for (const auto& folder : masterFolders()) {
    // Sorted: a folder below an earlier root belongs to that root.
    if (!roots.empty() && isInsideFolder(folder, roots.back().path)) continue;
    roots.push_back(MasterRootFolder{folder});
  }
  return roots;
}

std::optional<MasterRootFolder> ApplePhotosCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  // The roots are derived anew on each call, from referenced masters only. A path below none of
  // them has no root folder.
  for (const auto& root : masterRootFolders()) {
    if (isInsideFolder(forMasterPath, root.path)) return root;
  }
  return std::nullopt;
}

std::set<std::string> ApplePhotosCatalogHelper::masterIds() {
  // Asks the database directly instead of using the maps, so it works without building masters. A
  // failing query returns the ids read up to then, and versions() uses this set as its filter.
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kMastersAllMasterIdsQuery, {}, [&](const Row& row) {
        if (auto uuid = textOf(row, "uuid")) ids.insert(*uuid);
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

std::vector<MasterDefinitionPtr> ApplePhotosCatalogHelper::masters(CancellationToken cancellation) {
  return masters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> ApplePhotosCatalogHelper::masters(
    CancellationToken, const std::optional<std::set<std::string>>& restrictedTo) {
  // Every master is read once; a set only chooses what this call returns.
  buildMasters();
  std::vector<MasterDefinitionPtr> out;
  for (const auto& master : masterOrder_) {
    // An empty set means no restriction, just like an absent one, so it returns all masters and
    // not none.
    if (restrictedTo && !restrictedTo->empty() && !restrictedTo->contains(master->uuid_)) continue;
    out.push_back(master);
  }
  return out;
}

FilesSize ApplePhotosCatalogHelper::masterFilesSize() {
  buildMasters();
  FilesSize size;
  // Videos are not in this list, so the totals cover photo masters only. A master of unknown size
  // adds 0.
  for (const auto& master : masterOrder_) {
    (master->fileIsReference_ ? size.referenced : size.managed) += master->fileSize_.value_or(0);
  }
  return size;
}

// Looks among the photos only; the uuid of a video gives null.
MasterDefinitionPtr ApplePhotosCatalogHelper::master(const std::string& forId) {
  buildMasters();
  const auto it = masterMap_->find(forId);
  return it == masterMap_->end() ? nullptr : it->second;
}

// ---- Import sessions -----------------------------------------------------------------------

std::set<std::string> ApplePhotosCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportAllSessionsIdsQuery, {}, [&](const Row& row) {
        if (auto uuid = textOf(row, "uuid")) ids.insert(*uuid);
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

std::vector<ImportDefinitionPtr> ApplePhotosCatalogHelper::importSessions() {
  // Each call reads the sessions again and replaces both maps. An engaged importDateMap_ tells the
  // other import methods that this has been done.
  importDateMap_.emplace();
  importMap_.emplace();
  std::vector<ImportDefinitionPtr> out;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportImportQuery, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        const auto seconds = realOf(row, "importDate");
        // A session needs both its uuid and its date; one without either is left out of the list
        // and of both maps.
        if (!uuid || !seconds) return;
        auto session = std::make_shared<ApplePhotosImportDefinition>(*uuid, storedReferenceDate(*seconds),
                                                                     textOf(row, "name").value_or(""));
        out.push_back(session);
        // Keyed by the exact date, so this map holds one session for each instant, while
        // importMap_ holds one for each uuid.
        if (session->importDate()) (*importDateMap_)[*session->importDate()] = session;
        (*importMap_)[*uuid] = session;
      });
    });
  } catch (const std::exception&) {
  }
  return out;
}

ImportDefinitionPtr ApplePhotosCatalogHelper::importSession(const std::string& forId) {
  // Testing the date map is enough, because importSessions creates both maps together. The
  // dereference of importMap_ below depends on that.
  if (!importDateMap_) importSessions();
  const auto it = importMap_->find(forId);
  return it == importMap_->end() ? nullptr : it->second;
}

ImportDefinitionPtr ApplePhotosCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  if (!importDateMap_) importSessions();
  // Does not start a reading of the masters itself, so the answer is null until another call has
  // built them.
  if (!masterMap_) return nullptr;
  const auto master = masterMap_->find(masterId);
  if (master == masterMap_->end() || !master->second->importUuid_) return nullptr;
  const auto it = importMap_->find(*master->second->importUuid_);
  return it == importMap_->end() ? nullptr : it->second;
}

std::vector<ImportDefinitionPtr> ApplePhotosCatalogHelper::importSessions(Date forDate, bool sameDay) {
  if (!importDateMap_) importSessions();
  std::vector<ImportDefinitionPtr> out;
  // Without `sameDay` only a session at exactly this instant matches, so at most one is returned.
  if (!sameDay) {
    if (const auto it = importDateMap_->find(forDate); it != importDateMap_->end()) out.push_back(it->second);
    return out;
  }
  // Reduces an instant to its calendar day in this machine's zone, as year and day of the year: 1
  // March 2021 gives (121, 59). The year is needed, since the day number alone would match across
  // years.
  const auto dayOf = [](Date date) {
    const std::time_t t = core::shownSecond(date);
    std::tm local{};
    localtime_r(&t, &local);
    return std::tuple(local.tm_year, local.tm_yday);
  };
  const auto day = dayOf(forDate);
  for (const auto& [date, session] : *importDateMap_) {
    if (dayOf(date) == day) out.push_back(session);
  }
  return out;
}

// Goes from the session's uuid to the uuids gathered by buildMasters and from there to the
// masters. A session without photos gives an empty list.
std::vector<MasterDefinitionPtr> ApplePhotosCatalogHelper::masters(const ImportDefinition& inImportSession) {
  buildMasters();
  std::vector<MasterDefinitionPtr> out;
  const auto it = importMasterMap_->find(inImportSession.uuid());
  if (it == importMasterMap_->end()) return out;
  for (const auto& uuid : it->second) {
    if (const auto master = masterMap_->find(uuid); master != masterMap_->end()) out.push_back(master->second);
  }
  return out;
}

std::vector<MasterDefinitionPtr> ApplePhotosCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> out;
  // Built on the list of photo masters, so videos without an import session do not appear.
  for (const auto& master : masters(nullptr)) {
    if (!master->importUuid()) out.push_back(master);
  }
  return out;
}

// ---- Versions ------------------------------------------------------------------------------

std::set<std::string> ApplePhotosCatalogHelper::versionIds() {
  // Read straight from the database, so it may hold ids of versions that versionsMap leaves out
  // for an incomplete row.
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kVersionsAllVersionIdsQuery, {}, [&](const Row& row) {
        if (auto uuid = textOf(row, "uuid")) ids.insert(*uuid);
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

// Groups the versions by the uuid of their master and keeps the result. buildMasters must have run
// before, since masterMap_ is dereferenced for each row; the callers here see to that. Photo and
// video versions are read together.
const std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>>&
ApplePhotosCatalogHelper::versionsMap() {
  if (versionsForMasterMap_) return *versionsForMasterMap_;
  // A reading before the load keeps nothing: the load may still come.
  static const std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>> none;
  if (!dbQueue()) return none;
  std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>> map;
  std::vector<Loss> losses;
  try {
    read([&](Database& db) {
      startProgress(ProgressScope::versionScanning, fetchInt(db, q::kVersionsCountQuery).value_or(0));
      std::int64_t done = 0;
      db.forEachRow(q::kVersionsPhotoQuery, {}, [&](const Row& row) {
        const auto modelId = integerOf(row, "modelId");
        const auto masterId = integerOf(row, "masterId");
        const auto uuid = textOf(row, "uuid");
        const auto masterUuid = textOf(row, "masterUuid");
        if (!modelId || !masterId || !uuid || !masterUuid) {
          // Its master goes on without it (its title, caption, place and favourite are the version's).
          const auto path = textOf(row, "imagePath");
          const auto file = path ? fs::path(*path).filename().string() : std::string("?");
          const auto id = uuid.value_or(file);
          // Names the first missing part in this order, so a row lacking several is reported for
          // one of them.
          const char* missing = !uuid ? "uuid" : !masterUuid ? "master uuid" : !masterId ? "master id" : "model id";
          losses.push_back({Loss::Kind::unreadable, CatalogObjectProxy::Case::version, id,
                            "The version " + id + " (" + file + ") of the Apple Photos library '" + catalogFileName() +
                                "' is left out: its row has no " + missing});
          return;
        }
        auto version = std::make_shared<ApplePhotosVersionDefinition>(*uuid, *masterUuid);
        const auto subType = valueOf(row, "subType").text();
        version->hasRawMaster_ = subType && *subType == "RAWST";
        version->versionName_ = textOf(row, "name");
        // A missing version number is stored as -1, which keeps it apart from a recorded 0.
        version->versionNumber_ = integerOf(row, "versionNumber").value_or(-1);
        version->hasAdjustments = version->hasEnabledAdjustments = boolOf(row, "hasAdjustments").value_or(false);
        version->isHidden = boolOf(row, "isHidden").value_or(false);
        const auto width = integerOf(row, "masterWidth");
        const auto height = integerOf(row, "masterHeight");
        if (width) version->masterFileWidth_ = static_cast<CGFloat>(*width);
        if (height) version->masterFileHeight_ = static_cast<CGFloat>(*height);
        if (auto o = integerOf(row, "orientation")) version->masterOrientation_ = orientationFromCode(*o);
        // Orientations 5 to 8 are the ones turned by a quarter, so width and height change places.
        // A file of 4000 by 3000 with orientation 6 is shown as 3000 by 4000.
        const bool turned = version->masterOrientation_ && rawValue(*version->masterOrientation_) >= 5;
        version->masterPixelWidth_ = turned ? version->masterFileHeight_ : version->masterFileWidth_;
        version->masterPixelHeight_ = turned ? version->masterFileWidth_ : version->masterFileHeight_;
        version->pixelWidth_ = realOf(row, "processedWidth");
        version->pixelHeight_ = realOf(row, "processedHeight");
        // The row's orientation is the one the version is shown with: its turn, which writers give
        // the photo (a version upright whatever the row said would arrive turned).
        version->orientation_ = version->masterOrientation_;
        // The version's file is its master's: the masters were read first and hold the real path.
        const ApplePhotosMasterDefinition* ownMaster = nullptr;
        bool ofVideo = false;
        // The raw pointer borrows from the maps, which hold the masters alive and are not changed
        // during this walk.
        if (const auto master = masterMap_->find(*masterUuid); master != masterMap_->end()) {
          ownMaster = master->second.get();
          version->masterPath_ = master->second->masterPath_;
        } else if (const auto video = videoMap_.find(*masterUuid); video != videoMap_.end()) {
          ownMaster = &video->second->master();
          version->masterPath_ = video->second->videoPath();
          ofVideo = true;
        } else {
          // With no master known, the path is formed as for a managed file, since neither a
          // reference flag nor a volume name is passed.
          version->masterPath_ = masterFilePath(false, textOf(row, "imagePath"), std::nullopt);
        }
        // Reported only with a known master. A master whose row could not be used has already been
        // reported as left out together with its versions.
        if (version->isHidden && ownMaster) {
          // No destination hides a photo: the user learns which of theirs are visible now.
          const auto path = textOf(row, "imagePath");
          losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::version,
                            path ? fs::path(*path).filename().string() : *uuid,
                            "Hidden in the older Apple Photos library '" + catalogFileName() +
                                "': it arrives as any other photo or video, without its hidden mark",
                            *uuid});
        }
        // The kind must follow the master here, so that an edited video is reported as a video
        // version.
        if (version->hasAdjustments && ownMaster) {
          // Photos' own edits are not read: the photo arrives as it was taken, which its owner learns.
          const auto path = textOf(row, "imagePath");
          losses.push_back({Loss::Kind::editNotCarried,
                            ofVideo ? CatalogObjectProxy::Case::videoVersion : CatalogObjectProxy::Case::version,
                            path ? fs::path(*path).filename().string() : *uuid,
                            "Edited in the older Apple Photos library '" + catalogFileName() +
                                "': its edit is not read, it arrives unedited, as its original file"});
        }

        // Each version keeps its own capture time and zone (a date adjusted in Photos changes the
        // version, not the master); without one it has its master's.
        std::optional<std::string> skippedTime;
        if (const auto captured =
                applePhotosCaptureTime(realOf(row, "imageDate"), integerOf(row, "imageTimeZoneOffsetSeconds"),
                                       textOf(row, "imageTimeZoneName"))) {
          version->captureDate_ = captured->date;
          version->captureDateOffset_ = captured->offset;
          if (captured->offset)
            skippedTime =
                skippedCaptureTimeTextOfInstant(dateFromReferenceSeconds(*realOf(row, "imageDate")), *captured->offset);
        } else if (ownMaster) {
          // Date, offset and skipped time are taken over together; the master's date with another
          // offset would show another wall clock time.
          version->captureDate_ = ownMaster->captureDate_;
          version->captureDateOffset_ = ownMaster->captureDateOffset_;
          skippedTime = ownMaster->skippedCaptureTime_;
        }
        // Its wall clock in its zone may be one this machine's zone skips: it arrives an hour later.
        if (skippedTime && ownMaster) {
          // The loss names the file as the user knows it and falls back to the uuid when the row
          // has no path.
          const auto path = textOf(row, "imagePath");
          losses.push_back(skippedCaptureTimeLoss(
              ofVideo ? CatalogObjectProxy::Case::videoVersion : CatalogObjectProxy::Case::version,
              path ? fs::path(*path).filename().string() : *uuid, *skippedTime));
        }

        auto strings = notes<std::string>(db, q::kVersionsPropertyStringQuery, *modelId, &decodeText);
        auto decimals = notes<double>(db, q::kVersionsPropertyDecimalQuery, *modelId, &decodeReal);
        auto integers = notes<std::int64_t>(db, q::kVersionsPropertyIntegerQuery, *modelId, &decodeInteger);
        auto dates = notes<Date>(db, q::kVersionsPropertyDateQuery, *modelId, &decodeDate);
        // The media properties belong to the file, so they are looked up by the master's id, while
        // the notes above use the version's own.
        auto blob = mediaPropertiesBlob(db, *masterId, mediaPropertiesAtomID_);
        // The position columns are "decimal": a whole number of degrees is kept there as an integer.
        for (const char* key : {"exifLatitude", "exifLongitude"}) {
          // The row has the last word on the position: its number replaces a note of the same key,
          // and without one the note is removed, so no outdated coordinate survives.
          if (const auto r = realOf(row, key)) {
            decimals[key] = *r;
          } else {
            decimals.erase(key);
          }
        }
        const std::string objectName(imageio::kCGImagePropertyIPTCObjectName);
        // The version's name column decides the title. An empty or missing name also removes a
        // title found in the notes.
        if (version->versionName_ && !version->versionName_->empty()) {
          strings[objectName] = *version->versionName_;
        } else {
          strings.erase(objectName);
        }
        // The description typed in Photos lives in the row; a note of the caption, where one exists, stays.
        if (const auto description = textOf(row, "extendedDescription"); description && !description->empty()) {
          strings.try_emplace("iptcCaptionAbstract", *description);
        }
        const bool favorite = boolOf(row, "isFavorite").value_or(false);
        // The favourite mark is delivered twice, as the picked flag and as a value in the metadata
        // below, and both come from this one reading.
        version->flagStatus_ = favorite ? PhotoStatusFlag::picked : PhotoStatusFlag::none;
        // The maps are moved into the metadata object and must not be used after this statement.
        auto metadata = std::make_shared<ApplePhotosMetadataObject>(
            std::move(strings), std::move(dates), std::move(decimals), std::move(integers), std::move(blob), favorite,
            realOf(row, "latitude"), realOf(row, "longitude"));
        metadata->setCaptureTime(version->captureDate_, version->captureDateOffset_);
        version->metadata_ = std::move(metadata);
        // Filed under the master uuid of the row, even when no such master was built; versions()
        // does the filtering by master.
        map[*masterUuid].push_back(version);
        countProgress(ProgressScope::versionScanning, ++done);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "The following error was thrown when building the list of versions in catalog " +
                                           catalogFileName() + ": " + error.what());
    // The versions read before the failure are kept and returned, and this loss tells that others
    // may be missing.
    losses.push_back({Loss::Kind::unreadable, CatalogObjectProxy::Case::library, catalogFileName(),
                      "The versions of the Apple Photos library '" + catalogFileName() +
                          "' could not all be read: " + error.what()});
  }
  {
    std::lock_guard lock(lossesMutex_);
    versionLosses_ = std::move(losses);
  }
  // Stored only after the walk, even when it failed partway, so a failed reading is not repeated
  // by later calls.
  versionsForMasterMap_ = std::move(map);
  return *versionsForMasterMap_;
}

std::vector<VersionDefinitionPtr> ApplePhotosCatalogHelper::versions(CancellationToken) {
  if (!versionMap_) {
    // Must precede versionsMap, which looks up each version's master in the maps built here.
    buildMasters();
    const auto& byMaster = versionsMap();
    const auto ids = masterIds();
    versionMap_.emplace();
    for (const auto& [masterUuid, list] : byMaster) {
      // Versions whose master uuid is not in the database are kept out of versionMap_, and so out
      // of this list and of lookups by id.
      if (!ids.contains(masterUuid)) continue;
      for (const auto& version : list) (*versionMap_)[version->uuid_] = version;
    }
  }
  std::vector<VersionDefinitionPtr> out;
  for (const auto& [masterUuid, list] : versionsMap()) {
    for (const auto& version : list) {
      // Compares the pointers, not only the uuids. When two versions share a uuid, the map holds
      // the later one, so the earlier fails this test and each uuid is returned once.
      if (const auto it = versionMap_->find(version->uuid_); it != versionMap_->end() && it->second == version) {
        out.push_back(version);
      }
    }
  }
  return out;
}

std::optional<std::vector<VersionDefinitionPtr>> ApplePhotosCatalogHelper::versions(const MasterDefinition& forMaster) {
  buildMasters();
  const auto& map = versionsMap();
  const auto it = map.find(forMaster.uuid());
  // A master without versions gives an absent result, so an engaged one always holds at least one
  // version.
  if (it == map.end() || it->second.empty()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VersionDefinitionPtr ApplePhotosCatalogHelper::version(const std::string& forId) {
  // Fills versionMap_ on the first lookup; the returned list itself is not needed.
  if (!versionMap_) versions(nullptr);
  const auto it = versionMap_->find(forId);
  return it == versionMap_->end() ? nullptr : it->second;
}

bool ApplePhotosCatalogHelper::hasVersion(const std::string& forId) {
  // Only looks at what has been read: it starts no reading and answers false until the versions
  // have been asked for.
  return versionMap_ && versionMap_->contains(forId);
}

}  // namespace tremoline::kit
