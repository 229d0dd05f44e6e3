#pragma once

// What the Lightroom reader's files share to read rows: the column readers and the database pass.

#include <cctype>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/cg_image.h"
#include "core/util/text_encoding.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/metadata/file_types.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/signposts/signposts.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace lightroom_rows {

// One phase of the reading, traced as a signpost interval on the kit's log (off unless switched on).
class ReadingInterval {
 public:
  explicit ReadingInterval(std::string_view name) : name_(name) {
    platform::signpostBegin(KespCatalogKitModule::signpostLog(), name_);
  }
  ~ReadingInterval() { platform::signpostEnd(KespCatalogKitModule::signpostLog(), name_); }
  ReadingInterval(const ReadingInterval&) = delete;
  ReadingInterval& operator=(const ReadingInterval&) = delete;

 private:
  std::string_view name_;
};

// Required columns of the reader's own queries: NULL or a missing column is a decoding error of
// that row (reported for the object), never a crash or a made-up value.
// Each looks the column up once: rows are read by name for every column of every row.
template <class T>
T requireColumn(const core::db::Row& row, const char* column, const char* table) {
  const auto index = row.columnIndex(column);
  if (!index) throw LightroomRecordError(table, column, "the column is missing");
  std::optional<T> value;
  try {
    value = row.get<T>(*index);
  } catch (const std::exception& error) {
    throw LightroomRecordError(table, column, error.what());
  }
  if (!value) throw LightroomRecordError(table, column, "the value is NULL");
  return std::move(*value);
}

template <class T>
std::optional<T> optionalColumn(const core::db::Row& row, const char* column) {
  const auto index = row.columnIndex(column);
  if (!index) return std::nullopt;
  try {
    return row.get<T>(*index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A name or other display text of the catalog, as UTF-8 for the model: a damaged or hand-edited
// catalog can hold any bytes.
inline std::optional<std::string> optionalText(const core::db::Row& row, const char* column) {
  auto text = optionalColumn<std::string>(row, column);
  if (text && !core::isValidUTF8(*text)) *text = core::utf8Text(*text);
  return text;
}

inline core::db::DatabaseValue valueOf(const core::db::Row& row, const char* column) {
  const auto index = row.columnIndex(column);
  if (!index) return {};
  return row.value(*index);
}

// An integer or real column as a number; text and blobs give none.
inline std::optional<double> numberColumn(const core::db::Row& row, const char* column) {
  const auto value = valueOf(row, column);
  if (const auto* i = value.integer()) return static_cast<double>(*i);
  if (const auto* r = value.real()) return *r;
  return std::nullopt;
}

// A stored size of a photo or video: zero (or less), or more than any image holds, is no size, as a
// NULL is; a photo then takes its file's.
inline std::optional<double> sizeColumn(const core::db::Row& row, const char* column) {
  const auto size = core::CGImage::storedDimension(numberColumn(row, column));
  return size && *size > 0 ? size : std::nullopt;
}

// A capture time and its recorded offset: the original capture time when the row has one.
inline std::optional<lightroom_detail::LightroomCaptureTime> recordedCaptureTime(const core::db::Row& row,
                                                                                 bool preferOriginal) {
  if (preferOriginal) {
    if (auto original = lightroom_detail::captureTime(valueOf(row, "originalCaptureTime"))) return original;
  }
  return lightroom_detail::captureTime(valueOf(row, "captureTime"));
}

inline std::string md5Hex(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

// A stable integer of a change-tag text (the first 60 bits of its MD5), the same in every run.
inline std::int64_t stableHash(const std::string& text) {
  const auto hex = md5Hex(text);
  return static_cast<std::int64_t>(std::stoull(hex.substr(0, 15), nullptr, 16));
}

// The JPEG extension among a file's sidecar extensions ("JPG,xmp"), as written: Lightroom shows
// that JPEG and the file as one photo.
inline std::optional<std::string> sidecarJpegExtension(const std::optional<std::string>& extensions) {
  if (!extensions) return std::nullopt;
  std::size_t start = 0;
  while (start <= extensions->size()) {
    auto end = extensions->find(',', start);
    if (end == std::string::npos) end = extensions->size();
    auto extension = extensions->substr(start, end - start);
    const auto first = extension.find_first_not_of(' ');
    const auto last = extension.find_last_not_of(' ');
    extension = first == std::string::npos ? std::string() : extension.substr(first, last - first + 1);
    if (!extension.empty() && hasExtensionOf(ImageType::JPG, extension)) return extension;
    start = end + 1;
  }
  return std::nullopt;
}

// The uuid of a raw file's paired JPEG: made from the raw's, so every reading gives the same.
inline std::string pairedJpegUuid(const std::string& rawUuid) {
  auto hex = md5Hex("LRPairedJPEG" + rawUuid);
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  hex[12] = '3';
  static const char* variant = "89AB";
  hex[16] = variant[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

inline bool hasPathPrefix(const std::string& path, const std::string& prefix) {
  if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
  // A volume named Photos must not claim the files of Photos 2.
  return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

// The volume a root recorded on Windows lies on: its drive ("D:") or its share ("\\nas\photos", a
// name without "/" as volume names are); absent for other paths.
inline std::optional<std::string> windowsVolumeName(const std::string& path) {
  if (!platform::VolumeService::isWindowsRecordedPath(path)) return std::nullopt;
  const auto normal = platform::VolumeService::normalizedRecordedPath(path);
  if (!normal) return std::nullopt;
  if (normal->rfind("//", 0) != 0) return normal->substr(0, 2);
  const auto server = normal->find('/', 2);
  auto name = normal->substr(0, server == std::string::npos ? server : normal->find('/', server + 1));
  for (auto& c : name)
    if (c == '/') c = '\\';
  return name;
}

// Whether a root recorded on Windows lies on the drive or share named `volume`; Windows compares
// their names without case ("//NAS/Photos" is "//nas/photos").
inline bool onWindowsVolume(const std::string& path, const std::string& volume) {
  const auto name = windowsVolumeName(path);
  return name && platform::VolumeService::sameWindowsName(*name, volume);
}

template <class Key, class Value>
std::vector<std::shared_ptr<Value>> values(const std::map<Key, std::shared_ptr<Value>>& map) {
  std::vector<std::shared_ptr<Value>> result;
  result.reserve(map.size());
  for (const auto& [key, value] : map) result.push_back(value);
  return result;
}

template <class Value>
std::vector<std::shared_ptr<Value>> values(const UuidTable<std::shared_ptr<Value>>& table) {
  std::vector<std::shared_ptr<Value>> result;
  result.reserve(table.size());
  for (const auto& [key, value] : table) result.push_back(value);
  return result;
}

inline std::string rowIdentifier(const core::db::Row& row) {
  return optionalColumn<std::string>(row, "id_global").value_or("id_local=" + valueOf(row, "id_local").description());
}

/// A version row the reader could not build: the version is left out, the others are read.
inline LightroomReadingIssue unreadableVersionRow(const core::db::Row& row, const std::exception& error) {
  const auto id = rowIdentifier(row);
  return {LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version, id,
          "The version " + id + " cannot be read: " + error.what()};
}

/// The text of a version whose develop settings do not decode; it is carried over unedited.
inline std::string undecodableDevelopText(const std::string& versionUuid, const std::string& decodingError) {
  return "The develop settings of version " + versionUuid +
         " cannot be read; it is carried over unedited: " + decodingError;
}

// A whole-catalog pass visits the pages of the image tables again and again (the masters come in
// id_global order): a larger page cache than SQLite's 2 MB saves most of the reads. The tables
// beside are scanned in order and the packets read on other connections, so 8 MB is enough; the
// setting writes nothing.
inline void useLargeReadCache(core::db::Database& db) { db.execute("PRAGMA cache_size = -8192"); }
/// SQLite's own page cache again, its pages beyond it given back now: for a connection whose whole
/// readings are over.
inline void useOrdinaryReadCache(core::db::Database& db) {
  db.execute("PRAGMA cache_size = -2000");
  db.execute("PRAGMA shrink_memory");
}

}  // namespace lightroom_rows

// The reader's rows of masters and versions, shared by the whole reading and the reading a part at
// a time.
// The rows beside the masters, read with one statement per table.
struct LightroomCatalogHelper::MasterRows {
  // With `fileKeys` and `imageKeys` (lightroomKeyList), only those files' and images' rows are read.
  MasterRows(core::db::Database& db, std::string smartPreviews, const std::string& additionalLookup,
             std::optional<std::string> fileKeys = std::nullopt, std::optional<std::string> imageKeys = std::nullopt)
      : smartPreviewsFolder(std::move(smartPreviews)),
        files(db, "AgLibraryFile", "id_local", {}, {}, std::move(fileKeys)),
        iptc(db, "AgLibraryIPTC", "image", {}, {}, imageKeys),
        harvestedIptc(db, "AgHarvestedIptcMetadata", "image", {}, {}, imageKeys),
        harvestedExif(db, "AgHarvestedExifMetadata", "image", {}, {}, imageKeys),
        // Only checked here: the packets are read back when asked for.
        additional(db, "Adobe_AdditionalMetadata", "image", Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db),
                   additionalLookup, imageKeys) {}
  // The rows of a few masters of a reading of all of them, given
  // `Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db)`: it asks nothing of `db`. A table fails as
  // the whole reading's scan of it would.
  MasterRows(core::db::Database& db, std::string smartPreviews, const std::string& additionalLookup,
             const std::string& additionalSelect, std::string fileKeys, const std::string& imageKeys)
      : smartPreviewsFolder(std::move(smartPreviews)),
        files(db, "AgLibraryFile", "id_local", {}, {}, std::move(fileKeys)),
        iptc(db, "AgLibraryIPTC", "image", {}, {}, imageKeys),
        harvestedIptc(db, "AgHarvestedIptcMetadata", "image", {}, {}, imageKeys),
        harvestedExif(db, "AgHarvestedExifMetadata", "image", {}, {}, imageKeys),
        additional(db, "Adobe_AdditionalMetadata", "image", additionalSelect, additionalLookup, imageKeys) {
    eachTable([](auto& table) { table.failLikeWholeScan(); });
  }
  // Reads every table now on `other` (a connection of another thread).
  void preload(core::db::Database& other) {
    eachTable([&](auto& table) { table.preload(other); });
  }
  template <class F>
  void eachTable(F&& f) {
    f(files);
    f(iptc);
    f(harvestedIptc);
    f(harvestedExif);
    f(additional);
  }
  std::string smartPreviewsFolder;  // the same for every master: made once
  LightroomRecordIndex<AgLibraryFile> files;
  LightroomRecordIndex<AgLibraryIPTC> iptc;
  LightroomRecordIndex<AgHarvestedIptcMetadata> harvestedIptc;
  LightroomRecordIndex<AgHarvestedExifMetadata> harvestedExif;
  LightroomRecordIndex<Adobe_AdditionalMetadata> additional;
};

// One master's rows, read on the connection's thread, then built into the master on any thread.
struct LightroomCatalogHelper::MasterInput {
  core::db::Row row;
  std::optional<AgLibraryFile> file;
  const AgLibraryFolder* folder = nullptr;
  const AgLibraryRootFolder* root = nullptr;
  std::optional<AgLibraryIPTC> iptc;
  std::optional<AgHarvestedIptcMetadata> harvestedIptc;
  std::optional<AgHarvestedExifMetadata> harvestedExif;
  std::optional<Adobe_AdditionalMetadata> additional;
  // The outcome: a master, none (its file is unknown), or why the row cannot be read.
  std::shared_ptr<LightroomMasterDefinition> master;
  // The JPEG kept with a raw file as one photo: the second master of the pair.
  std::shared_ptr<LightroomMasterDefinition> companion;
  bool isOffline = false;
  std::string localRoot;
  std::optional<std::string> error;
  // Why the file cannot be located: a row that places it is missing, its table read.
  std::optional<std::string> unlocated;
};

struct LightroomCatalogHelper::VersionRows {
  VersionRows(core::db::Database& db, std::string previews) : previewsFolder(std::move(previews)), scans(db) {}
  // Only these images' rows (lightroomKeyList), asked for in ascending order.
  VersionRows(core::db::Database& db, std::string previews, const std::string& images)
      : previewsFolder(std::move(previews)), scans(db, images) {}
  // The same made on any thread, given `Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db)`.
  VersionRows(core::db::Database& db, std::string previews, const std::string& images,
              const std::string& additionalSelect)
      : previewsFolder(std::move(previews)), scans(db, images, additionalSelect) {}
  // The same without the metadata rows of the images in `unscanned` (a master's own image, whose
  // version takes the master's metadata): those few that are wanted after all are asked one by one.
  VersionRows(core::db::Database& db, std::string previews, const std::string& images,
              const std::string& additionalSelect, const std::string& metadataImages,
              std::unordered_set<std::int64_t> unscanned)
      : previewsFolder(std::move(previews)),
        scans(db, images, additionalSelect, metadataImages),
        metadataUnscanned(std::move(unscanned)) {}
  std::string previewsFolder;  // the same for every version: made once
  LightroomImageScans scans;
  std::unordered_set<std::int64_t> metadataUnscanned;
};

// One version's row and the rows beside it, read on the connection's thread, then built into the
// version (develop settings decoded) on any thread.
struct LightroomCatalogHelper::VersionInput {
  core::db::Row row;
  std::int64_t idLocal = 0;
  std::string masterUuid;
  const LightroomMasterDefinition* master = nullptr;
  std::weak_ptr<LightroomMasterDefinition> masterOwner;
  bool isRawFile = false;
  // The master's own version takes the master's metadata: its rows beside are not read again.
  bool ownVersion = false;
  std::optional<core::db::Row> develop, iptc, harvestedIptc, harvestedExif, additional;
  std::vector<core::db::Row> keywords;
  // Why the develop-settings row could not be read, when it could not.
  std::optional<std::string> developFailure;
  // For a version whose stack is let go after the reading: its text is only checked, and
  // developChecked says that it decodes (no stack was made).
  bool checksDevelopOnly = false;
  bool developChecked = false;
  // The outcome: a version with its keyword ids, or the issue of a row that cannot be read.
  std::shared_ptr<LightroomVersionDefinition> version;
  std::vector<std::int64_t> tags;
  std::optional<LightroomReadingIssue> issue;
};

template <class F>
bool LightroomCatalogHelper::read(F&& body) {
  if (!dbQueue()) return false;
  dbQueue()->read([&](core::db::Database& db) { body(db); });
  return true;
}

}  // namespace tremoline::kit
