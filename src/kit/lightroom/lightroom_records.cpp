/*
 * Turns rows of a Lightroom catalog into typed records and finds rows by key without running one
 * query per key. A keyed scan walks a table in key order beside callers that ask for ascending
 * keys; a record index reads its rows in one pass and answers keys in any order. Both fall back to
 * a single-key query where their own pass can't give the answer. Rows may be read early on other
 * connections, and a failure met there is kept and thrown at the look-up that would have met it.
 * The face records also encode themselves back into column values.
 */
#include "kit/lightroom/lightroom_records.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/db/database.h"
#include "core/db/row.h"
#include "core/util/text_encoding.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

// Reads one column of a record; a missing column counts as NULL for an optional field, and a
// value of the wrong kind is a decoding error naming the table and column.
class Decoder {
 public:
  // Keeps a reference to the row and the bare table name pointer, so both must outlive the
  // decoder. The decode functions build one on the stack for a single row.
  Decoder(const core::db::Row& row, const char* table) : row_(row), table_(table) {}

  // One lookup of the column per field: every column of every row is read by name.
  template <class T>
  std::optional<T> optional(const char* column) const {
    const auto index = row_.columnIndex(column);
    if (!index) return std::nullopt;
    return at<T>(*index, column);
  }
  // A display text (a caption, an interned IPTC value) as UTF-8, whatever bytes the catalog holds.
  std::optional<std::string> optionalText(const char* column) const {
    auto text = optional<std::string>(column);
    // Normalised after the typed read, so a value of the wrong kind still fails as a decoding
    // error and isn't turned into text.
    if (text) *text = core::utf8Text(*text);
    return text;
  }
  template <class T>
  T required(const char* column) const {
    // Missing column, unreadable value and NULL are told apart, so the error says which of them
    // stopped the record.
    const auto index = row_.columnIndex(column);
    if (!index) throw LightroomRecordError(table_, column, "the column is missing");
    auto value = at<T>(*index, column);
    if (!value) throw LightroomRecordError(table_, column, "the value is NULL");
    return std::move(*value);
  }
  // Reads by zero-based position without looking the name up: `name` serves the error message
  // alone. The caller's SELECT list must therefore have the order the decode function expects,
  // since two swapped columns of the same kind would be read without an error.
  template <class T>
  T requiredAt(int index, const char* name) const {
    if (index >= row_.columnCount()) throw LightroomRecordError(table_, name, "the row has too few columns");
    try {
      auto value = row_.get<T>(index);
      if (!value) throw LightroomRecordError(table_, name, "the value is NULL");
      return std::move(*value);
    } catch (const LightroomRecordError&) {
      // The NULL error above is thrown inside this try. Passing it on as it is keeps the next
      // handler from wrapping it in a second error with the whole message as its reason.
      throw;
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, name, error.what());
    }
  }
  // NULL gives no value, but a row too short for the position is an error, unlike optional(),
  // which accepts a missing column.
  template <class T>
  std::optional<T> optionalAt(int index, const char* name) const {
    if (index >= row_.columnCount()) throw LightroomRecordError(table_, name, "the row has too few columns");
    try {
      return row_.get<T>(index);
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, name, error.what());
    }
  }

 private:
  // Shared by the reads by name, so that a conversion error from the row leaves here carrying the
  // table and column.
  template <class T>
  std::optional<T> at(int index, const char* column) const {
    try {
      return row_.get<T>(index);
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, column, error.what());
    }
  }

  const core::db::Row& row_;
  const char* table_;
};

// Runs a query with one parameter and decodes its first row; no row gives no value, and a decoding
// error passes through. The bound number is whatever key the query compares, such as id_local for
// AgLibraryFile.
template <class Record>
std::optional<Record> firstForImage(core::db::Database& db, std::string_view sql, std::int64_t image) {
  auto row = db.fetchOne(sql, {image});
  if (!row) return std::nullopt;
  return Record::decode(*row);
}

}  // namespace

// The base class is initialised before the members, so the message is built while the three
// strings are still whole, and they are moved away afterwards.
LightroomRecordError::LightroomRecordError(std::string table, std::string column, std::string reason)
    : KitError("Cannot decode a row of " + table + ": column " + column + ": " + reason),
      table_(std::move(table)),
      column_(std::move(column)),
      reason_(std::move(reason)) {}

std::string LightroomRecordError::localizedDescription() const { return what(); }

// Positions 0 to 4 must hold these columns in this order. The last may be NULL, but it has to be
// present in the row.
AgLibraryRootFolder AgLibraryRootFolder::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryRootFolder");
  AgLibraryRootFolder r;
  r.id_local = d.requiredAt<std::int64_t>(0, "id_local");
  r.id_global = d.requiredAt<std::string>(1, "id_global");
  r.absolutePath = d.requiredAt<std::string>(2, "absolutePath");
  r.name = d.requiredAt<std::string>(3, "name");
  r.relativePathFromCatalog = d.optionalAt<std::string>(4, "relativePathFromCatalog");
  return r;
}

AgLibraryFolder AgLibraryFolder::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFolder");
  AgLibraryFolder r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.id_global = d.required<std::string>("id_global");
  r.pathFromRoot = d.required<std::string>("pathFromRoot");
  r.rootFolder = d.required<std::int64_t>("rootFolder");
  return r;
}

AgLibraryFile AgLibraryFile::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFile");
  AgLibraryFile r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.id_global = d.required<std::string>("id_global");
  r.baseName = d.required<std::string>("baseName");
  // The field's name differs from the column's, which is plain "extension".
  r.fileExtension = d.required<std::string>("extension");
  r.originalFilename = d.required<std::string>("originalFilename");
  r.folder = d.required<std::int64_t>("folder");
  // An odd value there costs the pair its JPEG, never the raw file its master.
  try {
    // When this read throws, the assignment doesn't take place and the field stays unset, as it
    // does for a NULL or a missing column.
    r.sidecarExtensions = d.optional<std::string>("sidecarExtensions");
  } catch (const LightroomRecordError&) {
  }
  return r;
}

std::optional<AgLibraryFile> AgLibraryFile::fetch(core::db::Database& db, std::int64_t idLocal) {
  return firstForImage<AgLibraryFile>(db, "SELECT * from AgLibraryFile WHERE id_local = ?", idLocal);
}

AgLibraryKeywordImage AgLibraryKeywordImage::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryKeywordImage");
  return {d.required<std::int64_t>("id_local"), d.required<std::int64_t>("image"), d.required<std::int64_t>("tag")};
}

// The query has no ORDER BY, so callers can't rely on the order of the result. An image without
// keywords gives an empty vector.
std::vector<AgLibraryKeywordImage> AgLibraryKeywordImage::fetchAll(core::db::Database& db, std::int64_t image) {
  std::vector<AgLibraryKeywordImage> result;
  db.forEachRow("SELECT * FROM AgLibraryKeywordImage WHERE image = ?", {image},
                [&](const core::db::Row& row) { result.push_back(decode(row)); });
  return result;
}

Adobe_imageDevelopSettings Adobe_imageDevelopSettings::decode(const core::db::Row& row) {
  const Decoder d(row, "Adobe_imageDevelopSettings");
  Adobe_imageDevelopSettings r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  // Lightroom writes the text "uncropped" into the cropped sizes of an image without crop.
  const auto croppedSize = [&](const char* column) -> std::optional<double> {
    // Goes round the decoder on purpose: its typed read would make the text an error and lose the
    // whole record. A missing column gives no value as well.
    return row.hasColumn(column) ? row.value(std::string_view(column)).toReal() : std::nullopt;
  };
  r.croppedHeight = croppedSize("croppedHeight");
  r.croppedWidth = croppedSize("croppedWidth");
  r.digest = d.optional<std::string>("digest");
  r.fileHeight = d.optional<double>("fileHeight");
  r.fileWidth = d.optional<double>("fileWidth");
  r.grayscale = d.optional<bool>("grayscale");
  r.hasDevelopAdjustments = d.optional<bool>("hasDevelopAdjustments");
  r.text = d.optional<std::string>("text");
  return r;
}

// Picked when the caller gives the row up as an rvalue; a row that is still a named object goes to
// the const overload.
Adobe_imageDevelopSettings Adobe_imageDevelopSettings::decode(core::db::Row&& row) {
  // A develop text is a few kilobytes for every version of a catalog: moved, not copied.
  auto text = row.takeText("text");
  // The const view selects the overload above, not this one again. It runs after the text was
  // taken, so the long string isn't copied into the record on the way.
  auto record = decode(std::as_const(row));
  // If nothing could be taken, the record keeps what the ordinary decoding found.
  if (text) record.text = std::move(text);
  return record;
}

std::optional<Adobe_imageDevelopSettings> Adobe_imageDevelopSettings::fetch(core::db::Database& db,
                                                                            std::int64_t image) {
  return firstForImage<Adobe_imageDevelopSettings>(db, "SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?",
                                                   image);
}

// Here every column is required, so a NULL packet fails the record. Rows selected without their
// packet still pass through this function, which is why that SELECT keeps the kind of the value.
Adobe_AdditionalMetadata Adobe_AdditionalMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "Adobe_AdditionalMetadata");
  Adobe_AdditionalMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.isRawFile = d.required<bool>("isRawFile");
  r.xmp = d.required<core::db::Blob>("xmp");
  return r;
}

std::optional<Adobe_AdditionalMetadata> Adobe_AdditionalMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<Adobe_AdditionalMetadata>(db, "SELECT * FROM Adobe_AdditionalMetadata WHERE image = ?", image);
}

// The query must take the image as its one parameter and yield the four columns decode() asks for
// by name, as the text from rowsWithoutPacketSql() does.
std::optional<Adobe_AdditionalMetadata> Adobe_AdditionalMetadata::fetch(core::db::Database& db, std::int64_t image,
                                                                        const std::string& query) {
  return firstForImage<Adobe_AdditionalMetadata>(db, query, image);
}

namespace {

// typeof() reads no packet bytes: the value's type is in the row's header.
std::string additionalMetadataSelect(core::db::Database& db) {
  // Naming a column the table doesn't have would fail the whole statement. With SELECT * the rows
  // still arrive and decode() reports the missing column for each of them.
  for (const auto* column : {"id_local", "image", "isRawFile", "xmp"}) {
    if (!db.hasColumn("Adobe_AdditionalMetadata", column)) return "SELECT * FROM Adobe_AdditionalMetadata";
  }
  // A blob becomes an empty blob and a text an empty text, while NULL and numbers come through
  // unchanged. A row whose xmp is NULL thus fails to decode just as it would with the full SELECT.
  return "SELECT id_local, image, isRawFile, CASE typeof(xmp) WHEN 'blob' THEN x'' WHEN 'text' THEN '' ELSE xmp END "
         "AS xmp FROM Adobe_AdditionalMetadata";
}

}  // namespace

std::string Adobe_AdditionalMetadata::rowsWithoutPacketSql(core::db::Database& db) {
  return additionalMetadataSelect(db) + " WHERE image = ?";
}

// The text ends after the table name, so a WHERE or ORDER BY can be appended to it.
std::string Adobe_AdditionalMetadata::allRowsWithoutPacketSql(core::db::Database& db) {
  return additionalMetadataSelect(db);
}

// The reference columns may be NULL or absent, but a row without locationDataOrigination can't be
// decoded at all.
AgHarvestedIptcMetadata AgHarvestedIptcMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "AgHarvestedIptcMetadata");
  AgHarvestedIptcMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.cityRef = d.optional<std::int64_t>("cityRef");
  r.copyrightState = d.optional<std::int64_t>("copyrightState");
  r.countryRef = d.optional<std::int64_t>("countryRef");
  r.creatorRef = d.optional<std::int64_t>("creatorRef");
  r.isoCountryCodeRef = d.optional<std::int64_t>("isoCountryCodeRef");
  r.jobIdentifierRef = d.optional<std::int64_t>("jobIdentifierRef");
  r.locationDataOrigination = d.required<std::string>("locationDataOrigination");
  r.locationGPSSequence = d.optional<std::int64_t>("locationGPSSequence");
  r.locationRef = d.optional<std::int64_t>("locationRef");
  r.stateRef = d.optional<std::int64_t>("stateRef");
  return r;
}

std::optional<AgHarvestedIptcMetadata> AgHarvestedIptcMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgHarvestedIptcMetadata>(db, "SELECT * FROM AgHarvestedIptcMetadata WHERE image = ?", image);
}

// gpsSequence is required beside the two keys; the other columns may be NULL or missing without
// failing the record.
AgHarvestedExifMetadata AgHarvestedExifMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "AgHarvestedExifMetadata");
  AgHarvestedExifMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.aperture = d.optional<double>("aperture");
  r.cameraModelRef = d.optional<std::int64_t>("cameraModelRef");
  r.cameraSNRef = d.optional<std::int64_t>("cameraSNRef");
  r.dateDay = d.optional<std::int64_t>("dateDay");
  r.dateMonth = d.optional<std::int64_t>("dateMonth");
  r.dateYear = d.optional<std::int64_t>("dateYear");
  r.flashFired = d.optional<bool>("flashFired");
  r.focalLength = d.optional<double>("focalLength");
  r.gpsLatitude = d.optional<double>("gpsLatitude");
  r.gpsLongitude = d.optional<double>("gpsLongitude");
  r.gpsSequence = d.required<std::int64_t>("gpsSequence");
  r.hasGPS = d.optional<bool>("hasGPS");
  r.isoSpeedRating = d.optional<std::int64_t>("isoSpeedRating");
  r.lensRef = d.optional<std::int64_t>("lensRef");
  r.shutterSpeed = d.optional<double>("shutterSpeed");
  return r;
}

std::optional<AgHarvestedExifMetadata> AgHarvestedExifMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgHarvestedExifMetadata>(db, "SELECT * FROM AgHarvestedExifMetadata WHERE image = ?", image);
}

AgLibraryIPTC AgLibraryIPTC::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryIPTC");
  AgLibraryIPTC r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.caption = d.optionalText("caption");
  r.copyright = d.optionalText("copyright");
  r.image = d.required<std::int64_t>("image");
  return r;
}

std::optional<AgLibraryIPTC> AgLibraryIPTC::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgLibraryIPTC>(db, "SELECT * FROM AgLibraryIPTC WHERE image = ?", image);
}

// ---- Scans ----

namespace {

// Where a key value stands in SQLite's order against an integer: NULL first, then numbers by
// value, then text and blobs. Equal only for the same number.
int compareKey(const core::db::DatabaseValue& value, std::int64_t key) {
  if (value.isNull()) return -1;
  if (const auto* integer = value.integer()) return *integer < key ? -1 : *integer > key ? 1 : 0;
  if (const auto* real = value.real()) {
    // A real can match an integer key: 7.0 equals 7. A value of 7.5 counts as after 7 and before
    // 8, so the scan passes it without giving it to either key.
    const double k = static_cast<double>(key);
    return *real < k ? -1 : *real > k ? 1 : 0;
  }
  // Text and blobs sort after every number, so a scan that reaches one has no integer key left to
  // find and stays there.
  return 1;
}

// The ascending key order is what lets a scan move forward alone; rowid settles the order of rows
// that share a key.
std::string scanSql(const std::string& table, const std::string& key) {
  // Fixed names of ours, never catalog text; quoted all the same.
  return "SELECT * FROM " + core::db::quoteIdentifier(table) + " ORDER BY " + core::db::quoteIdentifier(key) +
         ", rowid";
}

// The single-key query that a scan or index falls back on. It has no ORDER BY, so with several
// rows for one key SQLite chooses which comes first.
std::string lookupSql(const std::string& table, const std::string& key) {
  return "SELECT * FROM " + core::db::quoteIdentifier(table) + " WHERE " + core::db::quoteIdentifier(key) + " = ?";
}

// The rows of `sql` (no WHERE, no ORDER BY) whose `key` is in the list bound to the first parameter.
std::string restrictedToKeys(const std::string& sql, const std::string& key) {
  // The list travels as one bound JSON text, so the statement stays the same for any number of
  // keys and doesn't meet SQLite's limit on bound parameters.
  return sql + " WHERE " + core::db::quoteIdentifier(key) + " IN (SELECT value FROM json_each(?1))";
}

}  // namespace

// Writes the keys as a JSON array for json_each: 3 and 7 give "[3,7]". No keys give "[]", which
// matches no row and is different from having no restriction.
std::string lightroomKeyList(const std::vector<std::int64_t>& keys) {
  std::string text = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(keys[i]);
  }
  return text + "]";
}

namespace {

// The order of the list and repeated keys in it don't matter: IN tests each row once, and the
// ORDER BY restores the key order the scan needs.
std::string restrictedScanSql(const std::string& table, const std::string& key) {
  return restrictedToKeys("SELECT * FROM " + core::db::quoteIdentifier(table), key) + " ORDER BY " +
         core::db::quoteIdentifier(key) + ", rowid";
}

}  // namespace

// Held jointly by the scans, the reading threads and the object that started them, so it lives
// until the last of them lets go. The mutex guards the rows, the state flags and the failures. The
// list of queues and their SQL are complete before a thread starts, so references to a queue stay
// valid without the lock.
struct LightroomScansAhead::Shared {
  struct Queue {
    std::string scanSql;
    std::optional<std::string> scanArgument;
    std::deque<core::db::Row> rows;
    // Set once no further row will be added; rows already waiting may still be taken.
    bool done = false;
    // Belongs after the queued rows: the scan hands those out first and throws this at the point
    // where reading broke off.
    std::exception_ptr failure;
    // No connection could be had for its thread: the scan steps on its own.
    bool unavailable = false;
  };
  std::mutex mutex;
  // Scans sleep on the first until rows or an end arrive, reading threads on the second until a
  // queue has space.
  std::condition_variable rowsReady, roomReady;
  std::vector<Queue> queues;
  // Tells the reading threads to give up. Changed under the mutex, or a thread about to sleep
  // could miss it.
  bool stop = false;
};

// One cursor over rows that come from one of three sources: a queue filled by another thread, rows
// preloaded in memory, or a statement stepped here. start() settles the source and advance() hides
// it from the look-ups.
struct LightroomKeyedScan::State {
  State(core::db::Database& database, std::string scanText, std::string lookupText, std::string keyName,
        std::optional<std::string> argument)
      : db(database),
        scanSql(std::move(scanText)),
        lookupSql(std::move(lookupText)),
        key(std::move(keyName)),
        scanArgument(std::move(argument)) {}
  core::db::Database& db;
  std::string scanSql, lookupSql, key;
  std::optional<std::string> scanArgument;
  std::optional<core::db::Statement> scan;
  std::optional<core::db::Row> current;  // the first row not yet passed; none at the end
  // Position of the key column, taken from the first row. It stays -1 when the table has no such
  // column.
  int keyIndex = -1;
  // Largest key asked so far. The cursor may already have passed the rows of this key and of
  // smaller ones.
  std::optional<std::int64_t> lastAsked;
  bool begun = false;
  // Read ahead by `preload`: the rows, the next one to hand over, and how the scan failed.
  bool preloaded = false;
  std::vector<core::db::Row> rows;
  // Index into `rows`; the rows before it have been moved out and are empty shells.
  std::size_t next = 0;
  std::exception_ptr failure;
  // Read ahead by another thread: the queue of this scan there, and the rows taken from it.
  std::shared_ptr<LightroomScansAhead::Shared> ahead;
  std::size_t aheadIndex = 0;
  std::deque<core::db::Row> taken;

  // Leaves `current` on the first row, or empty for a table without rows. A queue filled ahead
  // comes before preloaded rows, and those before a statement of its own. An exception leaves
  // `begun` false, so a later seek starts again.
  void start() {
    // Letting go of an unavailable queue before anything was taken from it makes the scan behave
    // as though it had never been read ahead.
    if (ahead && !takeAhead()) ahead.reset();
    if (ahead) {
      advance();
      return;
    }
    if (preloaded) {
      // A scan that failed to start fails on every first use, as its statement would.
      if (failure && rows.empty()) std::rethrow_exception(failure);
      advance();
      return;
    }
    scan.emplace(db.prepare(scanSql));
    if (scanArgument) scan->bind(1, *scanArgument);
    advance();
  }
  // Waits for rows of the reading ahead; false when it could not read at all.
  bool takeAhead() {
    std::unique_lock lock(ahead->mutex);
    auto& queue = ahead->queues[aheadIndex];
    // The condition is tested again after each wake-up, because notify_all also wakes scans whose
    // own queue hasn't changed.
    ahead->rowsReady.wait(lock, [&] { return !queue.rows.empty() || queue.done || queue.unavailable; });
    if (queue.unavailable && queue.rows.empty()) return false;
    // Called while `taken` is empty, so the swap takes the whole batch and leaves an empty queue.
    // The rows are then handed out one by one without locking again.
    taken.swap(queue.rows);
    lock.unlock();
    // Each thread waits for room in its own queues.
    ahead->roomReady.notify_all();
    return true;
  }
  void advance() {
    if (ahead) {
      // Still empty after the wait means the queue is done, so the code below goes on to the end
      // or the failure.
      if (taken.empty()) takeAhead();
      if (!taken.empty()) {
        current = std::move(taken.front());
        taken.pop_front();
        return;
      }
      // Emptied before a failure is thrown, so the scan then stands at its end and not on a row
      // already moved out.
      current.reset();
      std::exception_ptr failed;
      {
        std::lock_guard lock(ahead->mutex);
        // Copied under the lock, since the reading thread writes it, and thrown after the lock is
        // released.
        failed = ahead->queues[aheadIndex].failure;
      }
      if (failed) std::rethrow_exception(failed);
      return;
    }
    if (preloaded) {
      if (next < rows.size()) {
        current = std::move(rows[next++]);
        return;
      }
      current.reset();
      // Rows read before the failure have been handed out by now, so the error appears at the same
      // place as in a scan stepped directly.
      if (failure) std::rethrow_exception(failure);
      return;
    }
    if (scan->step()) {
      current = scan->row();
    } else {
      current.reset();
    }
  }
  // Needs a current row. Without a key column the row counts as after every key, so look-ups stop
  // at once and find nothing instead of running through the table.
  int compareCurrent(std::int64_t target) const {
    return keyIndex < 0 ? 1 : compareKey(current->value(keyIndex), target);
  }
};

// Reads nothing yet: the statement is prepared at the first seek, which leaves time for a preload
// or a reading ahead. The database must outlive the scan.
LightroomKeyedScan::LightroomKeyedScan(core::db::Database& db, std::string scan, std::string lookup, std::string key,
                                       std::optional<std::string> scanArgument)
    : state_(std::make_unique<State>(db, std::move(scan), std::move(lookup), std::move(key), std::move(scanArgument))) {
}

// Defined here because destroying the state needs its complete type, which callers don't see.
LightroomKeyedScan::~LightroomKeyedScan() = default;

// Moves to the first row at or after `key`; false when the key must be read with its own query.
bool LightroomKeyedScan::seek(std::int64_t key) {
  auto& s = *state_;
  // After keys 5 and 9 a request for 7 is refused, since its rows are gone. So is 9 again, because
  // the first request may have moved its row out.
  if (s.lastAsked && key <= *s.lastAsked) return false;
  // Noted before start(), so if starting throws, the same key asked again goes to its own query.
  s.lastAsked = key;
  if (!s.begun) {
    s.start();
    s.begun = true;
    if (s.current) s.keyIndex = s.current->columnIndex(s.key).value_or(-1);
  }
  while (s.current && s.compareCurrent(key) < 0) s.advance();
  return true;
}

std::optional<core::db::Row> LightroomKeyedScan::first(std::int64_t key) {
  if (!seek(key)) return state_->db.fetchOne(state_->lookupSql, {key});
  auto& s = *state_;
  // The scan stands on a larger key or at its end. The row stays current, ready for the key it
  // belongs to.
  if (!s.current || s.compareCurrent(key) != 0) return std::nullopt;
  // Leaves an emptied row behind in `current`, which the advance right after must replace before
  // anything compares it.
  auto found = std::move(*s.current);
  s.advance();
  // Which of several rows the query gives first depends on its index: ask it.
  if (s.current && s.compareCurrent(key) == 0) return s.db.fetchOne(s.lookupSql, {key});
  // The one row of this key. In the case above, the further rows of the key stay in the scan, and
  // the next seek passes over them as smaller.
  return found;
}

// Reads the whole scan into memory on the given connection. Nothing here is locked, so if it runs
// on another thread it must have finished before the first look-up. A scan that has begun or was
// preloaded is left alone.
void LightroomKeyedScan::preload(core::db::Database& other) {
  auto& s = *state_;
  if (s.begun || s.preloaded) return;
  try {
    auto scan = other.prepare(s.scanSql);
    if (s.scanArgument) scan.bind(1, *s.scanArgument);
    while (scan.step()) s.rows.push_back(scan.row());
  } catch (...) {
    // Kept together with the rows already read, so the caller of preload() sees no exception and
    // the look-ups meet it in its place.
    s.failure = std::current_exception();
  }
  // Set after a failure too, so that the failed reading isn't tried again.
  s.preloaded = true;
}

namespace {

// Rows a scan keeps ready, and rows stepped at a time: a few hundred develop texts are a few
// megabytes.
constexpr std::size_t kRowsAhead = 256;
// A queue is topped up while it holds fewer than 256 rows, so one with 255 may grow to 287 before
// its thread turns elsewhere.
constexpr std::size_t kRowsAtATime = 32;
// An upper limit: with fewer scans than this, each gets a thread of its own.
constexpr std::size_t kReadingThreads = 3;

// Steps the scans of `mine` (indexes of the shared queues) on one connection.
void readAhead(LightroomScansAhead::Shared& shared, core::db::Database& db, const std::vector<std::size_t>& mine) {
  // Indexed like the queues, with the places of other threads left empty. The statements belong to
  // this connection and are destroyed before the function gives it back.
  std::vector<std::optional<core::db::Statement>> statements(shared.queues.size());
  std::vector<core::db::Row> stepped;
  for (;;) {
    // The number of queues stands for "none chosen".
    std::size_t pick = shared.queues.size();
    {
      std::unique_lock lock(shared.mutex);
      // The scan with the fewest rows waiting goes next; the thread waits while every queue is full.
      const auto choose = [&] {
        // The wait may evaluate this many times, so each run has to start afresh and not from an
        // earlier choice.
        pick = shared.queues.size();
        bool open = false;
        for (const std::size_t i : mine) {
          const auto& queue = shared.queues[i];
          if (queue.done) continue;
          open = true;
          // With 40, 8 and 256 rows waiting, the queue of 8 is chosen and the full one isn't
          // considered. On a tie the earlier scan wins.
          if (queue.rows.size() < kRowsAhead &&
              (pick == shared.queues.size() || queue.rows.size() < shared.queues[pick].rows.size())) {
            pick = i;
          }
        }
        // With no open scan left the wait must end as well, or the thread would sleep for good
        // once its work was done.
        return shared.stop || !open || pick < shared.queues.size();
      };
      shared.roomReady.wait(lock, choose);
      if (shared.stop || pick == shared.queues.size()) return;
    }
    auto& queue = shared.queues[pick];
    bool end = false;
    std::exception_ptr failure;
    try {
      auto& statement = statements[pick];
      // Prepared on the first turn and inside the try, so a table that can't be read fails its own
      // scan while the thread carries on with the others.
      if (!statement) {
        statement.emplace(db.prepare(queue.scanSql));
        if (queue.scanArgument) statement->bind(1, *queue.scanArgument);
      }
      while (stepped.size() < kRowsAtATime) {
        if (!statement->step()) {
          end = true;
          break;
        }
        stepped.push_back(statement->row());
      }
    } catch (...) {
      // A failure ends this scan, but the rows stepped before it are still delivered below.
      failure = std::current_exception();
      end = true;
    }
    {
      std::lock_guard lock(shared.mutex);
      // The rows go in under the same lock as the end mark, so a scan can't see the end before the
      // last rows.
      for (auto& row : stepped) queue.rows.push_back(std::move(row));
      if (end) {
        queue.done = true;
        queue.failure = failure;
        statements[pick].reset();
      }
    }
    // The moved-out rows must go, as the size of this vector limits the next batch and they would
    // be delivered a second time.
    stepped.clear();
    shared.rowsReady.notify_all();
  }
}

}  // namespace

// Gives each fresh scan a queue and starts the threads that fill them. Scans that have begun, were
// preloaded or already have a queue keep their source. It must not run while a scan is being used,
// since their states are changed here without a lock.
LightroomScansAhead::LightroomScansAhead(const std::vector<LightroomKeyedScan*>& scans, WithConnection withConnection)
    : shared_(std::make_shared<Shared>()) {
  for (auto* scan : scans) {
    auto& state = *scan->state_;
    if (state.begun || state.preloaded || state.ahead) continue;
    state.ahead = shared_;
    // The queue is appended on the next line, so the present size is its index.
    state.aheadIndex = shared_->queues.size();
    shared_->queues.push_back(Shared::Queue{state.scanSql, state.scanArgument, {}, false, nullptr});
  }
  if (shared_->queues.empty()) return;
  // One thread stepping every scan was the reading's slowest step: they are shared out among a
  // few threads, each on a connection of its own.
  const std::size_t threads = std::min(shared_->queues.size(), kReadingThreads);
  std::vector<std::vector<std::size_t>> groups(threads);
  // Deals the scans out in turn: six scans on three threads give the groups 0 and 3, 1 and 4, 2
  // and 5.
  for (std::size_t i = 0; i < shared_->queues.size(); ++i) groups[i % threads].push_back(i);
  for (auto& group : groups) {
    try {
      // The task holds its own copies of the shared state, the connection function and its group,
      // so it uses nothing of this object. std::launch::async asks for a real thread and throws
      // when none can be started.
      reading_.push_back(std::async(std::launch::async, [shared = shared_, withConnection, mine = group] {
        // Tells a connection that was never handed over from a reading that broke off later; the
        // two end differently below.
        bool ran = false;
        std::exception_ptr failure;
        try {
          withConnection([&](core::db::Database& db) {
            ran = true;
            readAhead(*shared, db, mine);
          });
        } catch (...) {
          failure = std::current_exception();
        }
        // Without a connection the scans step on the reading thread's own; a reading that broke off
        // fails each scan it left unfinished.
        std::lock_guard lock(shared->mutex);
        for (const std::size_t i : mine) {
          auto& queue = shared->queues[i];
          // No row was queued in this case, so takeAhead() returns false and the scan steps its
          // own statement. The error of getting a connection isn't passed on.
          if (!ran) queue.unavailable = true;
          if (queue.done) continue;
          queue.done = true;
          // When a stop was asked for, the unfinished queue just ends without a failure.
          if (ran && !shared->stop)
            queue.failure =
                failure ? failure : std::make_exception_ptr(std::runtime_error("The reading ahead stopped"));
        }
        // Every queue of the group now has its end, and scans waiting for one must wake to see it.
        shared->rowsReady.notify_all();
      }));
    } catch (const std::system_error&) {
      // No thread for them: these scans step on the reading thread, as without a connection.
      std::lock_guard lock(shared_->mutex);
      // `done` needn't be set here: the wait in takeAhead() ends on this flag too.
      for (const std::size_t i : group) shared_->queues[i].unavailable = true;
    }
  }
}

// Stops the threads and waits for them, so none uses its connection afterwards. The scans should
// be finished by then: one used later gets the rows still queued and then a plain end, even if its
// table has more.
LightroomScansAhead::~LightroomScansAhead() {
  if (reading_.empty()) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->roomReady.notify_all();
  // wait() and not get(): the failures of the scans were stored in their queues.
  for (auto& reading : reading_) reading.wait();
}

// Gives the rows in rowid order when they come from the scan. The first row of a larger key stays
// current for a later call, and a key without rows gives an empty vector.
std::vector<core::db::Row> LightroomKeyedScan::all(std::int64_t key) {
  if (!seek(key)) return state_->db.fetchAll(state_->lookupSql, {key});
  auto& s = *state_;
  std::vector<core::db::Row> rows;
  while (s.current && s.compareCurrent(key) == 0) {
    rows.push_back(std::move(*s.current));
    s.advance();
  }
  return rows;
}

// A single query outside the scans, for any table with an image column; it doesn't depend on the
// order in which images are asked for.
std::optional<core::db::Row> imageRow(core::db::Database& db, const std::string& table, std::int64_t image) {
  return db.fetchOne(lookupSql(table, "image"), {image});
}

std::vector<core::db::Row> imageRows(core::db::Database& db, const std::string& table, std::int64_t image) {
  return db.fetchAll(lookupSql(table, "image"), {image});
}

// The scans run in step over the whole tables, each ordered by image, so callers should ask for
// images in ascending order. For the additional metadata the scan and the look-up use the same
// SELECT, so a row looks alike whichever of them delivers it.
LightroomImageScans::LightroomImageScans(core::db::Database& db)
    : develop(db, scanSql("Adobe_imageDevelopSettings", "image"), lookupSql("Adobe_imageDevelopSettings", "image"),
              "image"),
      // Only checked here: the packets are read back when asked for.
      additional(db, additionalMetadataSelect(db) + " ORDER BY image, rowid",
                 Adobe_AdditionalMetadata::rowsWithoutPacketSql(db), "image"),
      iptc(db, scanSql("AgLibraryIPTC", "image"), lookupSql("AgLibraryIPTC", "image"), "image"),
      harvestedIptc(db, scanSql("AgHarvestedIptcMetadata", "image"), lookupSql("AgHarvestedIptcMetadata", "image"),
                    "image"),
      harvestedExif(db, scanSql("AgHarvestedExifMetadata", "image"), lookupSql("AgHarvestedExifMetadata", "image"),
                    "image"),
      keywords(db, scanSql("AgLibraryKeywordImage", "image"), lookupSql("AgLibraryKeywordImage", "image"), "image") {}

// `images` is a JSON array such as lightroomKeyList() writes.
LightroomImageScans::LightroomImageScans(core::db::Database& db, const std::string& images)
    : LightroomImageScans(db, images, additionalMetadataSelect(db)) {}

// Develop settings and keywords follow `images`; the other tables follow `metadataImages` when it
// is given, and `images` otherwise. `additionalSelect` must end before any WHERE or ORDER BY,
// because both are appended to it. An image outside the list gives no row as long as images are
// asked for in ascending order.
LightroomImageScans::LightroomImageScans(core::db::Database& db, const std::string& images,
                                         const std::string& additionalSelect,
                                         const std::optional<std::string>& metadataImages)
    : develop(db, restrictedScanSql("Adobe_imageDevelopSettings", "image"),
              lookupSql("Adobe_imageDevelopSettings", "image"), "image", images),
      additional(db, restrictedToKeys(additionalSelect, "image") + " ORDER BY image, rowid",
                 additionalSelect + " WHERE image = ?", "image", metadataImages.value_or(images)),
      iptc(db, restrictedScanSql("AgLibraryIPTC", "image"), lookupSql("AgLibraryIPTC", "image"), "image",
           metadataImages.value_or(images)),
      harvestedIptc(db, restrictedScanSql("AgHarvestedIptcMetadata", "image"),
                    lookupSql("AgHarvestedIptcMetadata", "image"), "image", metadataImages.value_or(images)),
      harvestedExif(db, restrictedScanSql("AgHarvestedExifMetadata", "image"),
                    lookupSql("AgHarvestedExifMetadata", "image"), "image", metadataImages.value_or(images)),
      keywords(db, restrictedScanSql("AgLibraryKeywordImage", "image"), lookupSql("AgLibraryKeywordImage", "image"),
               "image", images) {}

// A hash map filled by one pass over the rows. Unlike the keyed scans it decodes every first row
// at once and accepts keys in any order and repeatedly.
template <class Record>
struct LightroomRecordIndex<Record>::State {
  // The members are initialised in the order they are declared, so `table` and `key` are ready
  // when the default SQL is built from them, and the moved-out parameters aren't read. The look-up
  // builder is named with its namespace because the member of the same name hides it.
  State(core::db::Database& database, std::string tableName, std::string keyName, std::string scanText,
        std::string lookupText, std::optional<std::string> keys)
      : db(database),
        table(std::move(tableName)),
        key(std::move(keyName)),
        scanSql(scanText.empty() ? "SELECT * FROM " + core::db::quoteIdentifier(table) : std::move(scanText)),
        lookupSql(lookupText.empty() ? kit::lookupSql(table, key) : std::move(lookupText)),
        onlyKeys(std::move(keys)) {
    if (onlyKeys) {
      // The unrestricted text is kept just to obtain its error later. The scan text must have no
      // WHERE of its own, since the restriction appends one.
      wholeScanSql = scanSql;
      scanSql = restrictedToKeys(scanSql, key);
    }
  }
  core::db::Database& db;
  std::string table, key, scanSql, lookupSql, wholeScanSql;
  std::optional<std::string> onlyKeys;
  bool loaded = false;
  // With a key list, asks for the error the unrestricted scan would give when the restricted one
  // fails.
  bool wholeScanFailures = false;
  // True once a look-up has thrown the failure, not as soon as the reading failed.
  bool failureMet = false;
  bool readsNothing = false;
  // How a preload's scan failed: met by the first look-up, as the scan's own failure would be.
  std::exception_ptr failure;
  // A decoded first row, the error of decoding it, or nothing: several rows, ask the query.
  std::unordered_map<std::int64_t, std::variant<Record, std::exception_ptr, std::monostate>> entries;

  void load(core::db::Database& on) {
    // Set before reading, so a failed pass isn't repeated by the next look-up.
    loaded = true;
    core::db::StatementArguments arguments;
    if (onlyKeys) arguments.append(*onlyKeys);
    on.forEachRow(scanSql, arguments, [&](const core::db::Row& row) {
      // Without the key column no row can be assigned to a key, so the index stays empty and
      // look-ups find nothing.
      const auto index = row.columnIndex(key);
      if (!index) return;
      const auto& value = row.value(*index);
      std::int64_t id = 0;
      // Follows SQL equality: a stored 7.0 is filed under key 7, while 7.5 equals no integer and
      // is skipped.
      if (const auto* integer = value.integer()) {
        id = *integer;
      } else if (const auto* real = value.real();
                 real && *real == static_cast<double>(static_cast<std::int64_t>(*real))) {
        id = static_cast<std::int64_t>(*real);
      } else {
        return;  // never equal to an integer key
      }
      // The empty state goes in first; it is replaced below if this is the only row so far and it
      // decodes.
      const auto [entry, fresh] = entries.try_emplace(id, std::monostate{});
      if (!fresh) {
        // A second row drops the decoded first one, and any further row leaves the mark as it is.
        entry->second = std::monostate{};
        return;
      }
      try {
        entry->second = Record::decode(row);
      } catch (const LightroomRecordError&) {
        // Kept under its key, so a bad row fails the look-up of that key while the others still
        // work. Other exceptions end the whole pass.
        entry->second = std::current_exception();
      }
    });
  }

  void loadKeepingFailure(core::db::Database& on) {
    try {
      load(on);
    } catch (...) {
      failure = std::current_exception();
      // A table or column that is not there fails the whole scan's statement as it fails ours.
      if (wholeScanFailures && onlyKeys) {
        try {
          // Preparing is enough to learn of a missing table or column, and no row is read. If it
          // succeeds, the first failure stands.
          on.prepare(wholeScanSql);
        } catch (...) {
          failure = std::current_exception();
        }
      }
    }
  }
};

// Reads nothing. Empty SQL texts select the whole table and a look-up by key; with `onlyKeys`, a
// key outside the list is answered as if it had no row.
template <class Record>
LightroomRecordIndex<Record>::LightroomRecordIndex(core::db::Database& db, std::string table, std::string key,
                                                   std::string scan, std::string lookup,
                                                   std::optional<std::string> onlyKeys)
    : state_(std::make_unique<State>(db, std::move(table), std::move(key), std::move(scan), std::move(lookup),
                                     std::move(onlyKeys))) {}

template <class Record>
LightroomRecordIndex<Record>::~LightroomRecordIndex() = default;

// Fills the index on another connection and throws nothing from the reading: a failure waits for
// the first look-up. The state has no lock, so this must have finished before find() is called.
template <class Record>
void LightroomRecordIndex<Record>::preload(core::db::Database& other) {
  auto& s = *state_;
  if (s.loaded) return;
  s.loadKeepingFailure(other);
}

// Has to be called before the index is loaded, and makes a difference just for one restricted to a
// key list.
template <class Record>
void LightroomRecordIndex<Record>::failLikeWholeScan() {
  state_->wholeScanFailures = true;
}

template <class Record>
bool LightroomRecordIndex<Record>::failureMet() const {
  return state_->failureMet;
}

// Makes the index answer every key with nothing, without touching the database. Rows already read
// and a failure still waiting are dropped.
template <class Record>
void LightroomRecordIndex<Record>::readNothing() {
  auto& s = *state_;
  s.loaded = true;
  s.failure = nullptr;
  s.readsNothing = true;
  s.entries.clear();
}

// Lets a caller tell an empty answer that comes from an unread table from one that means no such
// row.
template <class Record>
bool LightroomRecordIndex<Record>::tableUnread() const {
  return state_->failureMet || state_->readsNothing;
}

template <class Record>
std::optional<Record> LightroomRecordIndex<Record>::find(std::int64_t key) {
  auto& s = *state_;
  // Without a preload, the first look-up pays for the whole pass on the index's own connection.
  if (!s.loaded) s.loadKeepingFailure(s.db);
  if (s.failure) {
    s.failureMet = true;
    // Cleared as it is thrown, so just one look-up meets it. Later ones answer from the rows read
    // before the failure, and failureMet() still tells of it.
    std::rethrow_exception(std::exchange(s.failure, nullptr));
  }
  const auto entry = s.entries.find(key);
  if (entry == s.entries.end()) return std::nullopt;
  // A copy is returned and the entry stays, so the same key can be asked again.
  if (const auto* record = std::get_if<Record>(&entry->second)) return *record;
  // Unlike the failure of the scan, this one is thrown each time its key is asked for.
  if (const auto* error = std::get_if<std::exception_ptr>(&entry->second)) std::rethrow_exception(*error);
  // Several rows share the key, and the query decides which is first. It runs on the index's own
  // connection even after a preload on another.
  return firstForImage<Record>(s.db, s.lookupSql, key);
}

// The member functions are defined in this source file, so a record type used with the index
// elsewhere needs an instantiation here.
template class LightroomRecordIndex<AgLibraryFile>;
template class LightroomRecordIndex<AgLibraryIPTC>;
template class LightroomRecordIndex<AgHarvestedIptcMetadata>;
template class LightroomRecordIndex<AgHarvestedExifMetadata>;
template class LightroomRecordIndex<Adobe_AdditionalMetadata>;

const std::vector<std::string>& internedValueTables() {
  static const std::vector<std::string> tables{
      "AgInternedExifLens",          "AgInternedExifCameraSN",       "AgInternedExifCameraModel", "AgInternedIptcCity",
      "AgInternedIptcCountry",       "AgInternedIptcIsoCountryCode", "AgInternedIptcCreator",     "AgInternedIptcState",
      "AgInternedIptcJobIdentifier", "AgInternedIptcLocation",
  };
  return tables;
}

// All or nothing: an error in any row is logged and gives an empty map, which the caller can't
// tell from an empty table by the result alone.
std::map<std::int64_t, BaseIPTC> createIndex(core::db::Database& db, const std::string& table) {
  std::map<std::int64_t, BaseIPTC> index;
  const std::string name = "KespCatalogKit." + table;
  try {
    // The table name is one of our fixed names, never catalog text; it is quoted all the same.
    db.forEachRow("SELECT * FROM " + core::db::quoteIdentifier(table), {}, [&](const core::db::Row& row) {
      // The pointer stays valid because `table` outlives the whole loop.
      const Decoder d(row, table.c_str());
      BaseIPTC record{d.required<std::int64_t>("id_local"), core::utf8Text(d.required<std::string>("value"))};
      // Should an id occur twice, the later row replaces the earlier one.
      index[record.id_local] = std::move(record);
    });
  } catch (const std::exception& error) {
    // Drops the rows read before the error, so no partly filled index is returned.
    index.clear();
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "Failed to built the index of " + name + " because of error: " + std::string(error.what()));
  }
  TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                    "built the index of " + name + " of size: " + std::to_string(index.size()));
  return index;
}

// ---- Faces ----

namespace {

// Unset becomes NULL and not 0, so "unknown" stays different from "false" in the database; true
// and false become the integers 1 and 0.
core::db::DatabaseValue flag(const std::optional<bool>& value) {
  return value ? core::db::DatabaseValue(static_cast<std::int64_t>(*value ? 1 : 0)) : core::db::DatabaseValue();
}

// The database gives doubles and the corners are kept as floats, so a value is rounded here once.
float single(const Decoder& d, int index, const char* name) {
  return static_cast<float>(d.requiredAt<double>(index, name));
}

}  // namespace

// The order is a contract with decode(), which reads positions 0 to 21. A column added, removed or
// moved here needs the same change there.
const std::vector<std::string>& AgLibraryFace::databaseSelection() {
  static const std::vector<std::string> columns{"id_local",
                                                "bl_x",
                                                "bl_y",
                                                "br_x",
                                                "br_y",
                                                "cluster",
                                                "compatibleVersion",
                                                "ignored",
                                                "image",
                                                "imageOrientation",
                                                "orientation",
                                                "origination",
                                                "propertiesCache",
                                                "regionType",
                                                "skipSuggestion",
                                                "tl_x",
                                                "tl_y",
                                                "touchCount",
                                                "touchTime",
                                                "tr_x",
                                                "tr_y",
                                                "version"};
  return columns;
}

// Builds a new record for a detected face. Fields that aren't set here keep the defaults of the
// type.
AgLibraryFace AgLibraryFace::make(std::int64_t id_local, std::optional<std::int64_t> cluster, const DetectedFace& face,
                                  std::int64_t image) {
  // The rectangle of the face in the unrotated image, y upwards.
  const auto rect = face.storedRect();
  const float minX = static_cast<float>(rect.minX()), maxX = static_cast<float>(rect.maxX());
  const float minY = static_cast<float>(rect.minY()), maxY = static_cast<float>(rect.maxY());
  AgLibraryFace r;
  r.id_local = id_local;
  r.cluster = cluster;
  r.image = image;
  r.tl_x = minX;
  // The stored corners count y downwards, so top and bottom come from 1 minus y. With minY 0.2 and
  // maxY 0.5 the top corners get 0.5 and the bottom ones 0.8.
  r.tl_y = 1.0f - maxY;
  r.tr_x = maxX;
  r.tr_y = 1.0f - maxY;
  r.bl_x = minX;
  r.bl_y = 1.0f - minY;
  r.br_x = maxX;
  r.br_y = 1.0f - minY;
  // The text depends on rotation and mirroring together, while the number below holds the rotation
  // alone.
  r.imageOrientation = std::string(rawValue(lrFaceOrientation(face.rotation(), face.mirrored())));
  r.orientation = face.rotation();
  // Seconds of the system clock less a fixed offset, with fractions kept: a clock at 978307210.5
  // gives 10.5.
  r.touchTime =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 978307200.0;
  return r;
}

AgLibraryFace AgLibraryFace::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFace");
  AgLibraryFace r;
  r.id_local = d.requiredAt<std::int64_t>(0, "id_local");
  r.bl_x = single(d, 1, "bl_x");
  r.bl_y = single(d, 2, "bl_y");
  r.br_x = single(d, 3, "br_x");
  r.br_y = single(d, 4, "br_y");
  r.cluster = d.optionalAt<std::int64_t>(5, "cluster");
  r.compatibleVersion = d.optionalAt<std::int64_t>(6, "compatibleVersion");
  r.ignored = d.optionalAt<bool>(7, "ignored");
  r.image = d.requiredAt<std::int64_t>(8, "image");
  r.imageOrientation = d.requiredAt<std::string>(9, "imageOrientation");
  r.orientation = d.requiredAt<std::int64_t>(10, "orientation");
  r.origination = d.requiredAt<std::int64_t>(11, "origination");
  r.propertiesCache = d.optionalAt<std::string>(12, "propertiesCache");
  r.regionType = d.requiredAt<std::int64_t>(13, "regionType");
  r.skipSuggestion = d.optionalAt<bool>(14, "skipSuggestion");
  r.tl_x = single(d, 15, "tl_x");
  r.tl_y = single(d, 16, "tl_y");
  r.touchCount = d.requiredAt<std::int64_t>(17, "touchCount");
  r.touchTime = d.requiredAt<double>(18, "touchTime");
  r.tr_x = single(d, 19, "tr_x");
  r.tr_y = single(d, 20, "tr_y");
  r.version = d.requiredAt<std::int64_t>(21, "version");
  return r;
}

LightroomRecordValues AgLibraryFace::encoded() const {
  using V = core::db::DatabaseValue;
  // Widening a float is exact but doesn't bring back digits lost in decoding: 0.1 read from the
  // catalog is written back as about 0.10000000149.
  return {{"id_local", V(id_local)},
          {"bl_x", V(static_cast<double>(bl_x))},
          {"bl_y", V(static_cast<double>(bl_y))},
          {"br_x", V(static_cast<double>(br_x))},
          {"br_y", V(static_cast<double>(br_y))},
          {"cluster", V(cluster)},
          {"compatibleVersion", V(compatibleVersion)},
          {"ignored", flag(ignored)},
          {"image", V(image)},
          {"imageOrientation", V(imageOrientation)},
          {"orientation", V(orientation)},
          {"origination", V(origination)},
          {"propertiesCache", V(propertiesCache)},
          {"regionType", V(regionType)},
          {"skipSuggestion", flag(skipSuggestion)},
          {"tl_x", V(static_cast<double>(tl_x))},
          {"tl_y", V(static_cast<double>(tl_y))},
          {"touchCount", V(touchCount)},
          {"touchTime", V(touchTime)},
          {"tr_x", V(static_cast<double>(tr_x))},
          {"tr_y", V(static_cast<double>(tr_y))},
          {"version", V(version)}};
}

AgLibraryFaceCluster AgLibraryFaceCluster::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFaceCluster");
  return {d.required<std::int64_t>("id_local"), d.optional<std::int64_t>("keyFace")};
}

LightroomRecordValues AgLibraryFaceCluster::encoded() const {
  return {{"id_local", core::db::DatabaseValue(id_local)}, {"keyFace", core::db::DatabaseValue(keyFace)}};
}

AgLibraryFaceData AgLibraryFaceData::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFaceData");
  return {d.required<std::int64_t>("id_local"), d.optional<std::string>("data"), d.required<std::int64_t>("face")};
}

LightroomRecordValues AgLibraryFaceData::encoded() const {
  return {{"id_local", core::db::DatabaseValue(id_local)},
          {"data", core::db::DatabaseValue(data)},
          {"face", core::db::DatabaseValue(face)}};
}

// decode() reads these as positions 0 to 6, so the order of the two must change together.
const std::vector<std::string>& AgLibraryKeywordFace::databaseSelection() {
  static const std::vector<std::string> columns{"id_local", "face",     "keyFace",   "rankOrder",
                                                "tag",      "userPick", "userReject"};
  return columns;
}

AgLibraryKeywordFace AgLibraryKeywordFace::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryKeywordFace");
  // The values fill the fields in their declared order, so reordering the fields of the type would
  // shift them without a compile error where the kinds agree.
  return {d.requiredAt<std::int64_t>(0, "id_local"),  d.requiredAt<std::int64_t>(1, "face"),
          d.optionalAt<std::int64_t>(2, "keyFace"),   d.optionalAt<std::int64_t>(3, "rankOrder"),
          d.requiredAt<std::int64_t>(4, "tag"),       d.optionalAt<std::int64_t>(5, "userPick"),
          d.optionalAt<std::int64_t>(6, "userReject")};
}

LightroomRecordValues AgLibraryKeywordFace::encoded() const {
  using V = core::db::DatabaseValue;
  return {{"id_local", V(id_local)},    {"face", V(face)}, {"keyFace", V(keyFace)},
          {"rankOrder", V(rankOrder)},  {"tag", V(tag)},   {"userPick", V(userPick)},
          {"userReject", V(userReject)}};
}

// Positions 0 to 7 of decode() rely on this order.
const std::vector<std::string>& AgLibraryImageFaceProcessHistory::databaseSelection() {
  static const std::vector<std::string> columns{"id_local",         "image",
                                                "lastFaceDetector", "lastFaceRecognizer",
                                                "lastImageIndexer", "lastImageOrientation",
                                                "lastTryStatus",    "userTouched"};
  return columns;
}

AgLibraryImageFaceProcessHistory AgLibraryImageFaceProcessHistory::decode(const core::db::Row& row) {
  // The table named in errors starts with Adobe_ and so differs from the name of the type.
  const Decoder d(row, "Adobe_libraryImageFaceProcessHistory");
  return {d.requiredAt<std::int64_t>(0, "id_local"),
          d.requiredAt<std::int64_t>(1, "image"),
          d.optionalAt<std::int64_t>(2, "lastFaceDetector"),
          d.optionalAt<std::int64_t>(3, "lastFaceRecognizer"),
          d.optionalAt<std::int64_t>(4, "lastImageIndexer"),
          d.optionalAt<std::string>(5, "lastImageOrientation"),
          d.optionalAt<bool>(6, "lastTryStatus"),
          d.optionalAt<bool>(7, "userTouched")};
}

LightroomRecordValues AgLibraryImageFaceProcessHistory::encoded() const {
  using V = core::db::DatabaseValue;
  // The two yes-or-no columns go through flag(), so an unset one is written as NULL.
  return {{"id_local", V(id_local)},
          {"image", V(image)},
          {"lastFaceDetector", V(lastFaceDetector)},
          {"lastFaceRecognizer", V(lastFaceRecognizer)},
          {"lastImageIndexer", V(lastImageIndexer)},
          {"lastImageOrientation", V(lastImageOrientation)},
          {"lastTryStatus", flag(lastTryStatus)},
          {"userTouched", flag(userTouched)}};
}

}  // namespace tremoline::kit
