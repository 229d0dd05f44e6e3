/*
 * Opens a Lightroom catalog, which is an SQLite database, and turns its rows into keywords, faces,
 * previews, counts and a signature. make() checks the file, load() or loadForSummary() sets how
 * much is wanted, and performLoad() then opens the database and reads either the full structure or
 * the part a summary needs. Queries on the catalog run inside read(), and many parts catch their
 * own failures so that the rest of the catalog stays usable. getInfo() needs an open database and
 * signature() builds on getInfo(); both keep their result for later calls. Progress is shared
 * state guarded by progressQueue_, which is null when monitoring is off.
 */
#include "kit/lightroom/lightroom_catalog_helper.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/file_path_trie.h"
#include "core/util/text_encoding.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_signature.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/progress/progress.h"
#include "platform/signposts/signposts.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

// Formats the first 16 bytes of a SHA-256 digest as an uppercase version 4 UUID. The reader
// carries it as its catalog identifier until loadCatalogFolders finds one stored in the catalog,
// so two readers of a catalog without an identifier report different ones.
std::string randomUUID() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto bytes = platform::Digest::of(
      platform::DigestAlgorithm::sha256,
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + std::to_string(::random()) +
          std::to_string(reinterpret_cast<std::uintptr_t>(&mutex)) + std::to_string(::getpid()));
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    std::uint8_t b = bytes[static_cast<std::size_t>(i)];
    // The high half of byte 6 holds the UUID version and the top two bits of byte 8 the variant,
    // so both are forced: 0xB7 becomes 0x47 in byte 6, and 0xC5 becomes 0x85 in byte 8.
    if (i == 6) b = static_cast<std::uint8_t>((b & 0x0F) | 0x40);
    if (i == 8) b = static_cast<std::uint8_t>((b & 0x3F) | 0x80);
    // Hyphens before bytes 4, 6, 8 and 10 give the usual grouping of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[b >> 4];
    text += hex[b & 0x0F];
  }
  return text;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool icuValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 shifted right by 5 is 0x6, so two bytes. A
    // continuation byte, or 0xF8 and above, gives 0 and is refused.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text fails here, before the loop below could read past
    // the last byte.
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, which fits in one byte and is refused as overlong; ED A0 80 decodes to
    // 0xD800, a surrogate. Both pass the bit pattern checks above, so the decoded value has to be
    // tested as well.
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Only the last extension is replaced, and the new one brings its own dot: "/a/Trip.lrcat" with
// ".lrcat-wal" becomes "/a/Trip.lrcat-wal".
std::string replaceExtension(const std::string& path, const std::string& extension) {
  fs::path p(path);
  p.replace_extension(extension);
  return p.string();
}

// None for a value that does not read as a date, which lets getInfo leave the matching field
// unset.
std::optional<Date> localDate(const DatabaseValue& value) {
  const auto date = q::sqliteDate(value);
  if (!date) return std::nullopt;
  return q::asLocalWallClock(*date);
}

}  // namespace

// ---- Construction and opening --------------------------------------------------------------

std::shared_ptr<LightroomCatalogHelper> LightroomCatalogHelper::make(const std::string& path,
                                                                     const CatalogHelperConfiguration& configuration) {
  // The error_code form keeps an unreachable path from throwing: it counts as no regular file and
  // gives null.
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return nullptr;
  std::shared_ptr<LightroomCatalogHelper> reader(new LightroomCatalogHelper(path, configuration));
  // The shape is tested on a finished reader, which is simply dropped when it fails. The
  // destructor therefore has to cope with a reader that was never loaded.
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

LightroomCatalogHelper::LightroomCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)),
      catalogUUID_(randomUUID()),
      developInterner_(std::make_shared<LightroomDevelopInterner>()) {
  // A null progressQueue_ is the off switch: startProgress, countProgress and completeProgress
  // test it first and return.
  if (!this->configuration().contains(CatalogHelperConfigurationOption::Case::skipProgressMonitoring)) {
    progressQueue_ = std::make_unique<std::mutex>();
  }
}

LightroomCatalogHelper::~LightroomCatalogHelper() {
  // A reading ahead ends before what it reads goes.
  versionFactsAhead_.reset();
  // The base unloads without calling back here: the packets' database goes with it.
  if (xmpStore_) xmpStore_->close();
  if (photoSource_) photoSource_->close();
  // The shared develop groups then go with the last version holding them, below.
  developInterner_.reset();
  // Each version holds its whole develop model: freeing a large catalog's one by one is a good
  // part of a conversion's last second, so the definitions only this reader still holds are freed
  // on every processor.
  std::vector<std::shared_ptr<const void>> owned;
  // Moves the values out and drops the emptied map, so that the objects can be freed in chunks
  // below. A map that was not built is skipped.
  const auto take = [&](auto& map) {
    if (!map) return;
    for (auto& entry : *map) owned.push_back(std::move(entry.second));
    map.reset();
  };
  versionsForMasterMap_.reset();
  take(versionMap_);
  take(masterMap_);
  masterRecords_.reset();
  constexpr std::size_t kChunk = 4096;
  // Below 8192 objects the work is not split, and `owned` frees them here on its way out. With
  // 10000 objects the chunks start at 0, 4096 and 8192, the last one ending at 10000.
  if (owned.size() < 2 * kChunk) return;
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start < owned.size(); start += kChunk) starts.push_back(start);
  // An exception leaving a destructor would end the process, so a failure to run the chunks is
  // swallowed.
  try {
    // The chunks do not overlap, so no two calls touch the same element and no lock is needed.
    platform::concurrentForEach(starts, [&](std::size_t start) {
      const std::size_t end = std::min(owned.size(), start + kChunk);
      for (std::size_t i = start; i < end; ++i) owned[i].reset();
    });
  } catch (...) {
    // What was not freed here is freed with `owned`.
  }
}

// This override always returns a path; shouldCopyDatabase dereferences the result without a check
// and relies on that.
std::optional<std::string> LightroomCatalogHelper::walDatabaseUrl() const {
  return replaceExtension(catalogFileURL(), ".lrcat-wal");
}
std::string LightroomCatalogHelper::lockFileUrl() const { return replaceExtension(catalogFileURL(), ".lrcat.lock"); }
std::string LightroomCatalogHelper::catalogFileName() const { return fs::path(getCatalogURL()).stem().string(); }

// Lightroom names the previews after the catalog file itself, not after a link to it.
std::string LightroomCatalogHelper::previewsFolderPath() const {
  // For "/p/Trip.lrcat" this gives "/p/Trip Previews.lrdata", beside the catalog.
  const fs::path catalog(catalogFileURL());
  return (catalog.parent_path() / (catalog.stem().string() + " Previews.lrdata")).string();
}
std::string LightroomCatalogHelper::smartPreviewsFolderPath() const {
  const fs::path catalog(catalogFileURL());
  return (catalog.parent_path() / (catalog.stem().string() + " Smart Previews.lrdata")).string();
}

std::shared_ptr<const LightroomMasterFolders> LightroomCatalogHelper::readingFolders(
    std::string smartPreviews, std::shared_ptr<const LightroomPhotoSource> photoSource) const {
  return LightroomMasterFolders::make(privateFolder(), std::move(smartPreviews), std::move(photoSource));
}

// Goes by the presence of the lock file alone. An error while looking for it reads as not open.
bool LightroomCatalogHelper::isCurrentlyOpenInApp() const {
  std::error_code error;
  return fs::exists(lockFileUrl(), error);
}

// Decides between reading the catalog in place and reading a copy. A copy is used when the caller
// forces it, when the lock file exists, or when the write-ahead log holds data.
bool LightroomCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) const {
  if (hint == CatalogLoadingHint::forceCopy) return true;
  if (isCurrentlyOpenInApp()) return true;
  // Committed pages still in the log are invisible to an immutable reading of the main file.
  std::error_code error;
  const auto wal = *walDatabaseUrl();
  // An empty log holds no pages and forces no copy. If the size cannot be read, file_size returns
  // its largest value, so the test then chooses the copy.
  return fs::exists(wal, error) && fs::file_size(wal, error) > 0;
}

// ---- Progress ------------------------------------------------------------------------------

std::shared_ptr<platform::Progress>& LightroomCatalogHelper::progressSlot(ProgressScope scope) {
  // Returns a reference so that startProgress can replace the object in place. Callers hold
  // progressQueue_ while they use it. Scopes other than masters and versions share the video slot.
  switch (scope) {
    case ProgressScope::masterScanning:
      return masterProgress_;
    case ProgressScope::versionScanning:
      return versionProgress_;
    default:
      return videoProgress_;
  }
}

void LightroomCatalogHelper::startProgress(ProgressScope scope, std::int64_t total) {
  if (!progressQueue_) return;
  std::lock_guard lock(*progressQueue_);
  // A total of at least 1 keeps the division in countProgress away from zero when there is nothing
  // to scan.
  auto progress = platform::Progress::make(std::max<std::int64_t>(1, total));
  progressSlot(scope) = progress;
  setProgress(scope, progress);
  publishProgress(scope);
}

// `done` is the absolute count so far, not an increment. Counting before startProgress has filled
// the slot does nothing.
void LightroomCatalogHelper::countProgress(ProgressScope scope, std::int64_t done) {
  if (!progressQueue_) return;
  std::lock_guard lock(*progressQueue_);
  const auto& progress = progressSlot(scope);
  if (!progress) return;
  const auto total = progress->totalUnitCount();
  const double step = static_cast<double>(done - progress->completedUnitCount()) / static_cast<double>(total);
  // Publishing on every row would be wasteful, so a step has to exceed one percent: with a total
  // of 1000 and nothing published yet, 10 is held back and 11 goes out. The second test lets the
  // end through even when the last step is small.
  if (step > 0.01 || total - done <= 1) {
    progress->setCompletedUnitCount(done);
    publishProgress(scope);
  }
}

void LightroomCatalogHelper::completeProgress(ProgressScope scope) {
  if (!progressQueue_) return;
  std::lock_guard lock(*progressQueue_);
  const auto& progress = progressSlot(scope);
  if (!progress) return;
  // Jumps to the full total, which covers steps that countProgress held back.
  progress->setCompletedUnitCount(progress->totalUnitCount());
  publishProgress(scope);
}

// The value keeps its stored type because callers differ: identifiers and versions may be text or
// a blob, the synchronization flag an integer or a real. None means there is no row for the name.
std::optional<DatabaseValue> LightroomCatalogHelper::variableValue(Database& db, std::string_view name) {
  auto row = db.fetchOne(q::kVariableQuery, {name});
  if (!row || !row->hasColumn("value")) return std::nullopt;
  return row->value(std::string_view("value"));
}

// None also covers a failed reading and a value that is neither text nor a well-formed blob; a
// number is not converted.
std::optional<std::string> LightroomCatalogHelper::variableText(std::string_view name) {
  std::optional<std::string> result;
  try {
    read([&](Database& db) {
      const auto value = variableValue(db, name);
      if (!value) return;
      if (const auto* text = value->text()) result = *text;
      if (const auto* blob = value->blob()) {
        const std::string text(blob->begin(), blob->end());
        // Only well-formed UTF-8 is taken as text.
        const auto valid = icuValidUtf8(text);
        if (valid) result = text;
      }
    });
  } catch (const std::exception&) {
  }
  return result;
}

// Rows with a null identifier are passed over. When the query fails midway the error is logged and
// not thrown, and identifiers already handed to `take` stay taken, so idSet can return a partial
// set.
void LightroomCatalogHelper::forEachId(std::string_view query, const char* column, std::string_view phase,
                                       const std::function<void(std::string)>& take) {
  std::optional<lightroom_rows::ReadingInterval> interval;
  // The interval is opened only for a named phase. As a local object it ends on every way out,
  // after a failed query too.
  if (!phase.empty()) interval.emplace(phase);
  try {
    read([&](Database& db) {
      db.forEachRow(query, {}, [&](const Row& row) {
        if (auto id = optionalColumn<std::string>(row, column)) take(std::move(*id));
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : cannot list identifiers: " + error.what());
  }
}

std::set<std::string> LightroomCatalogHelper::idSet(std::string_view query, const char* column,
                                                    std::string_view phase) {
  std::set<std::string> ids;
  forEachId(query, column, phase, [&ids](std::string id) { ids.insert(std::move(id)); });
  return ids;
}

void LightroomCatalogHelper::addIssue(LightroomReadingIssue::Kind kind, CatalogObjectType type, std::string id,
                                      std::string message) {
  // Logging comes first because the next statement moves the message into the record.
  TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : " + message);
  issues_.push_back({kind, type, std::move(id), std::move(message)});
}

namespace {
// The master images whose file lists sidecar files, with what tells a JPEG among them.
constexpr std::string_view kPairedImagesQuery =
    "SELECT i.id_global, i.fileFormat, f.folder, f.baseName, f.sidecarExtensions FROM Adobe_images i JOIN "
    "AgLibraryFile f ON i.rootFile = f.id_local WHERE i.masterImage IS NULL AND i.fileFormat <> 'VIDEO' AND "
    "f.sidecarExtensions IS NOT NULL AND f.sidecarExtensions <> ''";
// Whether a file of that folder, name and extension is an image's own file.
constexpr std::string_view kImageFileQuery =
    "SELECT 1 FROM AgLibraryFile f JOIN Adobe_images i ON i.rootFile = f.id_local WHERE f.folder = ? AND "
    "f.baseName = ? AND lower(f.extension) = lower(?) LIMIT 1";

// The uuids of the raw images whose JPEG Lightroom shows as one photo with them ("RAW+JPEG"). A JPEG
// that is an image of its own is its own master, not the second file of a pair.
std::set<std::string> pairedRawUuids(Database& db) {
  std::set<std::string> uuids;
  // A catalog whose file table lacks the column has no pairs to report; without this test the
  // query would fail on the missing column.
  if (!db.hasColumn("AgLibraryFile", "sidecarExtensions")) return uuids;
  struct Candidate {
    std::string uuid;
    DatabaseValue folder, baseName;
    std::string extension;
  };
  // Candidates are gathered first and looked up once the scan is over, so the second query does
  // not run inside the first one's row walk.
  std::vector<Candidate> candidates;
  db.forEachRow(kPairedImagesQuery, {}, [&](const Row& row) {
    const auto uuid = optionalColumn<std::string>(row, "id_global");
    // A master that is itself a JPEG cannot be the raw half of a pair.
    if (!uuid || imageTypeFromLightroomFileFormat(optionalColumn<std::string>(row, "fileFormat")) == ImageType::JPG)
      return;
    if (const auto extension = sidecarJpegExtension(optionalColumn<std::string>(row, "sidecarExtensions")))
      candidates.push_back({*uuid, valueOf(row, "folder"), valueOf(row, "baseName"), *extension});
  });
  // A raw file IMG_1 whose sidecar list yields "JPG" counts as a pair unless the same folder holds
  // a file IMG_1 with that extension, in any case, that an image uses as its own file.
  for (const auto& candidate : candidates)
    if (!db.fetchOne(kImageFileQuery, {candidate.folder, candidate.baseName, candidate.extension}))
      uuids.insert(candidate.uuid);
  return uuids;
}
}  // namespace

void LightroomCatalogHelper::readSidecarJpegs(Database& db) {
  pairedRawIds_ = pairedRawUuids(db);
  // The raw set is replaced as a whole, but this one is filled by insertion and must be emptied
  // first. The JPEG identifiers are derived from the raw ones, so the two sets have to be rebuilt
  // together. If the query throws, neither has been touched.
  pairedJpegIds_.clear();
  for (const auto& uuid : pairedRawIds_) pairedJpegIds_.insert(pairedJpegUuid(uuid));
}

std::vector<HasReadingLosses::Loss> LightroomCatalogHelper::readingLosses() const {
  std::vector<Loss> losses;
  // A copy, so that the merging below leaves issues_ alone and the method can be called again.
  auto issues = issues_;
  // Versions made a part at a time: their issues go where the whole reading, after the masters',
  // puts its own, in the order of their rows.
  if (!versionsForMasterMap_) {
    const std::lock_guard lock(heldMutex_);
    std::vector<LightroomReadingIssue> ofVersions;
    for (const auto& [image, issue] : partVersionIssues_) ofVersions.push_back(issue);
    // The position is clamped to the list: with issuesAfterMasters_ at 5 and three issues
    // recorded, the versions' issues go in at 3, the end, rather than past it.
    const auto at = static_cast<std::ptrdiff_t>(std::min(issuesAfterMasters_, issues.size()));
    issues.insert(issues.begin() + at, ofVersions.begin(), ofVersions.end());
  }
  for (auto& issue : textLanguageIssues()) issues.push_back(std::move(issue));
  for (const auto& issue : issues) {
    Loss loss;
    // An issue kind without a case of its own is reported as unreadable, and below, an object type
    // without one is reported as a master. A new kind or type needs its own branch here to be told
    // apart.
    loss.kind = issue.kind == LightroomReadingIssue::Kind::undecodableDevelopSettings ? Loss::Kind::unreadableEdits
                : issue.kind == LightroomReadingIssue::Kind::missingFile              ? Loss::Kind::missingFile
                : issue.kind == LightroomReadingIssue::Kind::notCarried               ? Loss::Kind::leftOut
                : issue.kind == LightroomReadingIssue::Kind::valueLost                ? Loss::Kind::valueLost
                                                                                      : Loss::Kind::unreadable;
    loss.object = issue.objectType == CatalogObjectType::version        ? CatalogObjectProxy::Case::version
                  : issue.objectType == CatalogObjectType::videoVersion ? CatalogObjectProxy::Case::videoVersion
                  : issue.objectType == CatalogObjectType::album        ? CatalogObjectProxy::Case::album
                  : issue.objectType == CatalogObjectType::folder       ? CatalogObjectProxy::Case::folder
                  : issue.objectType == CatalogObjectType::keyword      ? CatalogObjectProxy::Case::keyword
                  : issue.objectType == CatalogObjectType::library      ? CatalogObjectProxy::Case::library
                                                                        : CatalogObjectProxy::Case::master;
    loss.objectId = issue.objectId;
    loss.message = issue.message;
    loss.ofUuid = issue.ofUuid;
    losses.push_back(std::move(loss));
  }
  return losses;
}

// ---- Load ----------------------------------------------------------------------------------

namespace {
// Guards the one preset loader that all readers in the process share.
std::mutex presetLoaderMutex;
LightroomCatalogHelper::PresetLoader& presetLoader() {
  // Built at first use, so a loader can be registered even while other static objects are still
  // being set up.
  static LightroomCatalogHelper::PresetLoader loader;
  return loader;
}
}  // namespace

// Applies to later migration loads of any reader. An empty function brings back the default,
// loadPresets.
void LightroomCatalogHelper::setPresetLoader(PresetLoader loader) {
  std::lock_guard lock(presetLoaderMutex);
  presetLoader() = std::move(loader);
}

void LightroomCatalogHelper::unLoad() {
  // Definitions read their packets from this database: once it is gone, they fail clearly.
  if (xmpStore_) xmpStore_->close();
  // Resetting drops only this reader's hold. Handles made by storedXmp share the store and may
  // outlive it, which is why it is closed first. The base class unloads last, after the users of
  // its database have let go.
  xmpStore_.reset();
  if (photoSource_) photoSource_->close();
  photoSource_.reset();
  SQLiteDatabaseCatalogHelper::unLoad();
}

// The handle keeps the store and the image's row id. Null when the image has no metadata row or no
// store is open, as after a summary load.
std::shared_ptr<const LightroomStoredXmp> LightroomCatalogHelper::storedXmp(bool hasRow, std::int64_t image) const {
  if (!hasRow || !xmpStore_) return nullptr;
  return std::make_shared<const LightroomStoredXmp>(xmpStore_, image);
}

bool LightroomCatalogHelper::load(CatalogLoadingHint hint) {
  // performLoad returns at once when a database is open, so without this unload a full load after
  // a summary would keep the reduced data and report success.
  if (summaryOnly_ && dbQueue()) unLoad();
  summaryOnly_ = false;
  return SQLiteDatabaseCatalogHelper::load(hint);
}

// Any open database satisfies a summary, a fully loaded one included. The flag has to be set
// before the base class loads, because performLoad reads it to choose what to read.
bool LightroomCatalogHelper::loadForSummary() {
  if (dbQueue()) return true;
  summaryOnly_ = true;
  return SQLiteDatabaseCatalogHelper::load(CatalogLoadingHint::standard);
}

// The hint decides how far a full load goes: failable stops after the import maps, migration reads
// presets and then previews, and the others read previews without presets.
bool LightroomCatalogHelper::performLoad(CatalogLoadingHint hint) {
  if (dbQueue()) return true;
  try {
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    // Opening is lazy in SQLite: a file that is no database fails at the first read.
    read([&](Database& db) { summaryOnly_ ? loadSummaryStructure(db) : loadStructure(db); });
    // Made only after the structure was read without error, and only for a full load.
    if (!summaryOnly_) xmpStore_ = std::make_shared<LightroomXmpStore>(dbQueue(), catalogFileName());
  } catch (const std::exception& error) {
    // Nothing half-loaded stays: the load can be tried again.
    unLoad();
    // A catalog error with its own case passes through unchanged, so callers can still tell it
    // apart. A cannotLoad error, or an exception of another type, is wrapped in a new cannotLoad
    // that names the catalog.
    if (const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
        catalogError && catalogError->errorCase() != CatalogError::Case::cannotLoad) {
      throw;
    }
    throw CatalogError::cannotLoad("Cannot read the Lightroom catalog '" + getCatalogURL() + "': " + error.what());
  }
  // A summary ends here, with no import maps, presets or previews.
  if (summaryOnly_) return true;
  buildImportMaps();
  if (hint == CatalogLoadingHint::failable) return true;
  if (hint == CatalogLoadingHint::migration) {
    PresetLoader loader;
    {
      // The loader is copied under the lock and run outside it. A slow loader then blocks no other
      // reader, and one that registers another loader does not deadlock.
      std::lock_guard lock(presetLoaderMutex);
      loader = presetLoader();
    }
    // Without a registered loader the installed application's presets are read.
    if (!loader) loader = [](LightroomCatalogHelper& reader) { reader.loadPresets(); };
    {
      try {
        // Presets are optional: a failure is logged and the load goes on to the previews.
        loader(*this);
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::severe,
                          "An error was thrown when loading the presets: " + std::string(error.what()));
      }
    }
  }
  loadPreviews();
  return true;
}

// The identifier and the folders: what every load reads first.
void LightroomCatalogHelper::loadCatalogFolders(Database& db) {
  additionalRowsSql_ = Adobe_AdditionalMetadata::rowsWithoutPacketSql(db);
  // The stored identifier replaces the random one made at construction. When it is missing, or is
  // a blob that is not valid UTF-8, the random one stays.
  if (const auto value = variableValue(db, q::kStoreProviderIdVariable)) {
    if (const auto* text = value->text()) {
      catalogUUID_ = *text;
    } else if (const auto* blob = value->blob()) {
      const std::string text(blob->begin(), blob->end());
      if (icuValidUtf8(text)) catalogUUID_ = text;
    }
  }
  // A metadata helper that cannot load is logged and does not stop the catalog from opening.
  try {
    metadataHelper_.load(db);
  } catch (const std::exception& error) {
    KespCatalogKitModule::log(LogLevel::error,
                              [&] {
                                return "Cannot create the database helper for Lightroom (" + catalogFileName() + ": " +
                                       error.what() + ")";
                              },
                              {"load(database:)", __FILE__, __LINE__});
  }
}

void LightroomCatalogHelper::loadSummaryStructure(Database& db) {
  loadCatalogFolders(db);
  try {
    readSidecarJpegs(db);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "'" + catalogFileName() + "' : cannot list the JPEGs beside raw files: " + error.what());
  }
  // Both tables are needed: getInfo uses this flag to decide whether the face detection count can
  // be queried.
  hasFaceTables_ = db.hasTable("AgLibraryFace") && db.hasTable("AgLibraryKeywordFace");
}

void LightroomCatalogHelper::readKeywords(Database& db) {
  const auto root = db.fetchOne(q::kKeywordRootQuery);
  if (!root) {
    // Rows without a root have no tree to hang from, so they are logged and none is loaded. No
    // root and no rows is simply a catalog without keywords, and passes silently.
    if (db.fetchOne(q::kKeywordTreeQuery)) {
      TREMOLINE_KIT_LOG(
          LogLevel::error,
          std::string("A corrupted Keywords database was encountered. No root and yet records were found."));
    }
    return;
  }
  const auto rootId = optionalColumn<std::int64_t>(*root, "id_local");
  // Export choices and synonyms are extras: a catalog that cannot give them still has its keywords.
  struct ExportChoices {
    // The defaults match the value_or(1) below: a keyword without export data, or with a null
    // flag, is exported in full.
    bool onExport = true, parents = true, synonyms = true;
  };
  std::map<std::int64_t, ExportChoices> choices;
  std::map<std::int64_t, std::vector<std::string>> synonyms;
  // Read before the tree, so that a keyword is complete when it is added. If this part fails
  // midway, the choices and synonyms gathered so far are still used.
  try {
    db.forEachRow(q::kKeywordExportQuery, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "id_local");
      if (!id) return;
      const auto flag = [&](const char* column) { return optionalColumn<std::int64_t>(row, column).value_or(1) != 0; };
      choices[*id] = ExportChoices{flag("includeOnExport"), flag("includeParents"), flag("includeSynonyms")};
    });
    if (db.hasTable("AgLibraryKeywordSynonym")) {
      db.forEachRow(q::kKeywordSynonymsQuery, {}, [&](const Row& row) {
        const auto keyword = optionalColumn<std::int64_t>(row, "keyword");
        const auto name = optionalColumn<std::string>(row, "name");
        if (keyword && name && !name->empty()) synonyms[*keyword].push_back(*name);
      });
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Cannot read the keywords' export choices: ") + error.what());
  }
  db.forEachRow(q::kKeywordTreeQuery, {}, [&](const Row& row) {
    const auto name = optionalText(row, "name");
    const auto uuid = optionalColumn<std::string>(row, "id_global");
    const auto id = optionalColumn<std::int64_t>(row, "id_local");
    if (!name || !uuid || !id) return;
    auto parent = optionalColumn<std::int64_t>(row, "parent");
    // Children of the root become top-level keywords. With a root of 12, a parent of 12 is cleared
    // while a parent of 40 is kept.
    if (parent && rootId && *parent == *rootId) parent.reset();
    const auto type = optionalColumn<std::string>(row, "keywordType");
    const std::optional<CatalogKeywordType> keywordType =
        type && *type == "person" ? std::optional(CatalogKeywordType::person) : std::nullopt;
    // The first keyword with a given id wins, so reading the table again adds no duplicates.
    if (kwm_->keyword(*id)) return;
    CatalogKeyword keyword(*id, *uuid, name, parent, optionalText(row, "lc_name"), !row.isNull("tag"), keywordType);
    if (const auto found = choices.find(*id); found != choices.end()) {
      keyword.includeOnExport = found->second.onExport;
      keyword.includeParents = found->second.parents;
      keyword.includeSynonyms = found->second.synonyms;
    }
    if (const auto found = synonyms.find(*id); found != synonyms.end()) keyword.synonyms = found->second;
    kwm_->add(keyword);
  });
}

void LightroomCatalogHelper::readDetectedFaces(Database& db) {
  db.forEachRow(q::kDetectedFacesQuery, {}, [&](const Row& row) {
    // The person is recorded before the corners are checked, so a face without usable geometry
    // still tells who is in the version.
    if (const auto version = optionalColumn<std::string>(row, "uuid"))
      if (const auto person = optionalColumn<std::string>(row, "faceUuid");
          person && optionalColumn<std::string>(row, "faceKeywordType") == std::optional<std::string>("person"))
        peopleOfVersions_.emplace_back(*version, *person);
    const auto tlx = numberColumn(row, "tl_x"), tly = numberColumn(row, "tl_y"), trx = numberColumn(row, "tr_x"),
               try_ = numberColumn(row, "tr_y"), blx = numberColumn(row, "bl_x"), bly = numberColumn(row, "bl_y"),
               brx = numberColumn(row, "br_x"), bry = numberColumn(row, "br_y");
    // A face needs all eight corner coordinates to give a region; a row missing one is passed
    // over.
    if (!tlx || !tly || !trx || !try_ || !blx || !bly || !brx || !bry) return;
    const auto faceUuid = optionalColumn<std::string>(row, "faceUuid");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!faceUuid || !uuid) return;
    auto face = makeDetectedFace(*uuid, *faceUuid, *tlx, *trx, *bly, *try_, *bry,
                                 optionalColumn<std::string>(row, "imageOrientation"));
    if (face) facesByVersion_.push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
  });
  // Stable: a version's faces stay in the order of their rows.
  std::stable_sort(facesByVersion_.begin(), facesByVersion_.end(),
                   [](const auto& a, const auto& b) { return compare(a->_versionId, b->_versionId) < 0; });
  facesByVersion_.shrink_to_fit();
  // Sorted with the same compare as the faces, which a search by version has to use too. A person
  // found twice in one version is listed twice.
  std::stable_sort(peopleOfVersions_.begin(), peopleOfVersions_.end(),
                   [](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
  peopleOfVersions_.shrink_to_fit();
  // Set last: if the query throws, the list is not marked as known.
  peopleOfVersionsKnown_ = true;
}

void LightroomCatalogHelper::readChangeTags(Database& db) {
  // Identifiers are joined per master in row order, so the tag depends on the query's ordering:
  // rows "A1" and "B2" of master 7 give "A1B2", which is then hashed. The map also leaves the
  // final vector sorted by master id.
  std::map<std::int64_t, std::string> joined;
  db.forEachRow(q::kMasterChangeTag, {}, [&](const Row& row) {
    const auto uuid = optionalColumn<std::string>(row, "id_global");
    const auto master = optionalColumn<std::int64_t>(row, "masterImage");
    if (uuid && master) joined[*master] += *uuid;
  });
  // Cleared only once the query has finished, so a failing one leaves the earlier tags in place.
  masterVersionChangeTag_.clear();
  masterVersionChangeTag_.reserve(joined.size());
  for (const auto& [id, text] : joined) masterVersionChangeTag_.emplace_back(id, stableHash(md5Hex(text)));
}

std::string LightroomCatalogHelper::previewsDatabasePath() const {
  return (fs::path(previewsFolderPath()) / "previews.db").string();
}

void LightroomCatalogHelper::loadPreviews() {
  const auto path = previewsDatabasePath();
  std::error_code error;
  // A catalog without a previews database is normal and logs nothing.
  if (!fs::is_regular_file(path, error)) return;
  try {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readOnly;
    // SQLite takes no locks on an immutable database and does not watch it for changes, so
    // Lightroom's own file is left undisturbed.
    configuration.immutable = true;
    configuration.foreignKeysEnabled = false;
    Database previews(path, configuration);
    std::map<std::string, std::int64_t> entries;
    for (const auto& entry : PyramidImageCacheEntry::fetchAll(previews)) {
      // Previews carry no image id, so uuid and digest together form the key that leads from a
      // preview to its image.
      entries[entry.uuid + "-" + entry.digest] = entry.imageId;
    }
    std::map<std::int64_t, PyramidPreviewData> data;
    for (auto& preview : PyramidPreviewData::fetchAll(previews)) {
      const auto entry = entries.find(preview.uuid + "-" + preview.digest);
      // Previews without a matching cache entry are filed under -1.
      data[entry == entries.end() ? -1 : entry->second] = std::move(preview);
    }
    // Assigned only after both tables were read, so a failure keeps the earlier map rather than
    // half of a new one.
    pyramidPreviewData_ = std::move(data);
  } catch (const std::exception& loadError) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "An error was thrown when loading the previews: " + std::string(loadError.what()));
  }
}

// ---- Summary and signature -----------------------------------------------------------------

std::optional<std::string> LightroomCatalogHelper::databaseVersion() {
  return variableText(q::kDatabaseVersionVariable);
}

std::optional<CatalogInfo> LightroomCatalogHelper::getInfo() {
  // The first complete result is kept, so later calls run no query and still answer after the
  // database is closed.
  if (info_) return info_;
  if (!dbQueue()) return std::nullopt;
  CatalogInfo info(CatalogType::lightroom(), getCatalogURL());
  info.volume = CatalogVolume::fromURL(getCatalogURL(), false);
  info.hasActiveCloudSynchronization = hasActiveCloudSynchronization();
  if (const auto version = databaseVersion()) {
    info.databaseVersion = version;
    info.appVersion = lightroomDatabaseVersion(*version);
  }
  info.catalogUUID = catalogUUID_;
  // Both counts are created empty up front because the bodies below dereference them without a
  // check.
  info.photoCount = CatalogPhotoCount{};
  info.videoCount = CatalogVideoCount{};
  // Each group of counts runs in its own attempt, so a table missing from one catalog costs only
  // the fields that depend on it.
  const auto attempt = [&](auto&& body) {
    try {
      read(body);
    } catch (const std::exception&) {
      // A failed count leaves its fields as they are.
    }
  };
  attempt([&](Database& db) {
    const auto total = db.fetchValue<std::int64_t>(q::kInfoTotalQuery);
    const auto videos = db.fetchValue<std::int64_t>(q::kInfoVideoQuery);
    // Both numbers are needed, as photos are what remains: 1200 in total with 50 videos gives 1150
    // photo versions.
    if (total && videos) {
      info.photoCount->versionCount = *total - *videos;
      info.videoCount->versionCount = *videos;
    }
  });
  attempt([&](Database& db) {
    db.forEachRow(q::kInfoFormatsQuery, {}, [&](const Row& row) {
      const auto format = optionalColumn<std::string>(row, "fileFormat");
      const auto n = optionalColumn<std::int64_t>(row, "numrows");
      if (!format || !n) return;
      // Formats are matched by substring and the first matching branch wins, so the order of the
      // tests matters.
      const auto has = [&](const char* pattern) { return format->find(pattern) != std::string::npos; };
      if (has("RAW") || has("DNG")) {
        info.photoCount->rawMasterCount += *n;
      } else if (has("JPG")) {
        info.photoCount->jpegMasterCount = *n;
      } else if (has("PNG") || has("TIFF") || has("PSD") || has("PSB") || has("HEIC") || has("BMP") || has("GIF")) {
        info.photoCount->otherMasterCount += *n;
      } else if (has("VIDEO")) {
        info.videoCount->supportedVideoCount += *n;
      } else {
        TREMOLINE_KIT_LOG(LogLevel::debug,
                          "Some unknow fileFormat=" + *format + " combination reached in Adobe Lightroom");
      }
    });
  });
  // Has to follow the version and format counts, since it takes the paired motion files out of the
  // video numbers they filled in.
  attempt([&](Database& db) { info.videoCount->leaveOut(pairedMotionCount(db)); });
  attempt([&](Database& db) { info.albumCount = db.fetchValue<std::int64_t>(q::kInfoAlbumCountQuery).value_or(0); });
  attempt([&](Database& db) {
    if (const auto row = db.fetchOne(q::kInfoDateRangeQuery)) {
      if (const auto d = localDate(valueOf(*row, "mindate"))) info.startDate = d;
      if (const auto d = localDate(valueOf(*row, "maxdate"))) info.endDate = d;
    }
  });
  attempt([&](Database& db) {
    if (const auto row = db.fetchOne(q::kInfoLastImportQuery)) {
      if (const auto d = localDate(valueOf(*row, "lastimport"))) info.lastImportDate = d;
    }
  });
  attempt([&](Database& db) {
    if (const auto row = db.fetchOne(q::kInfoLastTouchQuery)) {
      // Images never touched keep the column's default of 0: that is no edit, not one on 2001-01-01.
      if (const auto seconds = numberColumn(*row, "lasttouch"))
        info.lastEditDate = q::referenceDateFromReal(core::db::DatabaseValue(*seconds));
    }
  });
  attempt([&](Database& db) {
    info.faceCount = db.fetchValue<std::int64_t>(q::kFacesCountQuery).value_or(0);
    if (hasFaceTables_) info.faceDetectionCount = db.fetchValue<std::int64_t>(q::kFacesDetectionCountQuery).value_or(0);
  });
  if (info.hasActiveCloudSynchronization) {
    // Set before the query, so a failed count leaves zeros and not an absent cloud usage.
    info.cloudUsage = CatalogCloudUsage{true, 0, 0, 0};
    try {
      read([&](Database& db) {
        if (const auto n = db.fetchValue<std::int64_t>(q::kMastersInCloudQuery))
          info.cloudUsage->mastersToDownload = *n;
      });
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, "Cannot count the cloud masters of the Lightroom catalog '" +
                                              catalogFileName() + "' : " + error.what());
    }
  }
  info_ = info;
  return info_;
}

// True only for a number other than zero. A missing variable, a text value or a failed reading
// counts as off.
bool LightroomCatalogHelper::hasActiveCloudSynchronization() {
  bool active = false;
  try {
    read([&](Database& db) {
      const auto value = variableValue(db, q::kAutoSyncVariable);
      if (!value) return;
      if (const auto* i = value->integer()) active = *i != 0;
      if (const auto* r = value->real()) active = *r != 0;
    });
  } catch (const std::exception&) {
  }
  return active;
}

// Joins the first `fields` columns of the rows with "/" and hashes the text with SHA-1: "a" and
// "b" give "a/b". A null adds an empty text but keeps its separator.
std::string LightroomCatalogHelper::hashOfQuery(std::string_view sql, int fields, std::int64_t fallback) {
  std::vector<std::string> texts;
  try {
    const bool ran = read([&](Database& db) {
      db.forEachRow(sql, {}, [&](const Row& row) {
        for (int i = 0; i < fields && i < row.columnCount(); ++i) {
          const auto& value = row.value(i);
          if (const auto* real = value.real()) {
            // Reals are cut to whole numbers, so 3.9 and 3.2 both give "3" and a change in the
            // fraction alone does not alter the hash.
            texts.push_back(std::to_string(static_cast<std::int64_t>(*real)));
          } else {
            texts.push_back(value.toText().value_or(""));
          }
        }
      });
    });
    // A read that did not run is turned into an exception so that it shares the fallback: the hash
    // of a number in decimal text instead of the hash of an empty text.
    if (!ran) throw std::runtime_error("closed");
  } catch (const std::exception&) {
    return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::to_string(fallback));
  }
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "/" : "") + texts[i];
  return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, joined);
}

// Built once from getInfo and then kept; null when there is no info to build from. The object is
// made first because the fallbacks below take their counts and dates from it.
std::shared_ptr<CatalogSignature> LightroomCatalogHelper::signature() {
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  signature_ = std::make_shared<CatalogSignature>(false, "Adobe Lightroom CC Classic", info->databaseVersion,
                                                  photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
                                                  videos.versionCount, info->albumCount, info->lastImportDate,
                                                  info->startDate, info->endDate);
  // The texts of each row are taken in a fixed column order; the queries select them so.
  {
    std::vector<std::string> texts;
    bool ok = false;
    try {
      ok = read([&](Database& db) {
        db.forEachRow(q::kImportHashQuery, {}, [&](const Row& row) {
          texts.push_back(valueOf(row, "importDate").toText().value_or(""));
          texts.push_back(valueOf(row, "id_local").toText().value_or(""));
        });
      });
    } catch (const std::exception&) {
      ok = false;
    }
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "/" : "") + texts[i];
    // Rows gathered before a failure are ignored: `ok` decides, and the last import date is then
    // hashed in their place.
    signature_->setImportHash(
        platform::Digest::hexOf(platform::DigestAlgorithm::sha1, ok ? joined : signature_->lastImportDateAsIso8601()));
  }
  // Like hashOfQuery, but it picks columns by name, in the order given. That order, the separator
  // and the text used for null are all part of the hash, so changing one gives an unchanged
  // catalog a different signature.
  const auto ordered = [&](std::string_view sql, std::vector<const char*> columns, std::int64_t fallback) {
    std::vector<std::string> texts;
    try {
      const bool ran = read([&](Database& db) {
        db.forEachRow(sql, {}, [&](const Row& row) {
          for (const char* column : columns) {
            const auto value = valueOf(row, column);
            if (const auto* real = value.real()) {
              texts.push_back(std::to_string(static_cast<std::int64_t>(*real)));
            } else {
              // A null counts as "0" here, the same as a stored zero, whereas hashOfQuery gives it
              // an empty text.
              texts.push_back(value.isNull() ? "0" : value.toText().value_or(""));
            }
          }
        });
      });
      if (!ran) throw std::runtime_error("closed");
    } catch (const std::exception&) {
      return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::to_string(fallback));
    }
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "/" : "") + texts[i];
    return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, joined);
  };
  // Each hash falls back to the count that suits it: albums for the two album hashes, masters for
  // adjustments and masters, versions for the last.
  signature_->setAlbumMetaHash(ordered(q::kAlbumMetaHashQuery, {"name"}, signature_->albumCount()));
  signature_->setAlbumContentHash(
      ordered(q::kAlbumContentHashQuery, {"name", "collection", "changeCounter"}, signature_->albumCount()));
  signature_->setAdjustmentHash(ordered(q::kAdjustmentHashQuery, {"id_global", "fileHeight", "fileWidth", "touchTime"},
                                        signature_->masterCount()));
  signature_->setMasterHash(
      ordered(q::kMasterHashQuery, {"id_global", "originalFileName", "modTime"}, signature_->masterCount()));
  // Built from the touch times alone, so it changes when one of them moves to another whole second
  // or when the rows differ in number or order.
  signature_->setVersionHash(ordered(q::kVersionHashQuery, {"touchTime"}, signature_->versionCount()));
  return signature_;
}

}  // namespace tremoline::kit
