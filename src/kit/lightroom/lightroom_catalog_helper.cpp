#include "kit/lightroom/lightroom_catalog_helper.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/database_pool.h"
#include "core/db/database_writer.h"
#include "core/db/interrupt_on_cancel.h"
#include "core/db/row.h"
#include "core/util/file_path_trie.h"
#include "core/util/path_string_helpers.h"
#include "core/util/text_encoding.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_signature.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/dispatch/pipelined_batches.h"
#include "platform/progress/progress.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = lightroom_detail;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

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
    if (i == 6) b = static_cast<std::uint8_t>((b & 0x0F) | 0x40);
    if (i == 8) b = static_cast<std::uint8_t>((b & 0x3F) | 0x80);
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
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
  fs::path p(path);
  p.replace_extension(extension);
  return p.string();
}

// Required columns of the reader's own queries: NULL or a missing column is a decoding error of
// that row (reported for the object), never a crash or a made-up value.
// Each looks the column up once: rows are read by name for every column of every row.
template <class T>
T requireColumn(const Row& row, const char* column, const char* table) {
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
std::optional<T> optionalColumn(const Row& row, const char* column) {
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
std::optional<std::string> optionalText(const Row& row, const char* column) {
  auto text = optionalColumn<std::string>(row, column);
  if (text && !core::isValidUTF8(*text)) *text = core::utf8Text(*text);
  return text;
}

DatabaseValue valueOf(const Row& row, const char* column) {
  const auto index = row.columnIndex(column);
  if (!index) return {};
  return row.value(*index);
}

// An integer or real column as a number; text and blobs give none.
std::optional<double> numberColumn(const Row& row, const char* column) {
  const auto value = valueOf(row, column);
  if (const auto* i = value.integer()) return static_cast<double>(*i);
  if (const auto* r = value.real()) return *r;
  return std::nullopt;
}

std::optional<Date> localDate(const DatabaseValue& value) {
  const auto date = q::sqliteDate(value);
  if (!date) return std::nullopt;
  return q::asLocalWallClock(*date);
}

// A capture time and its recorded offset: the original capture time when the row has one.
std::optional<q::LightroomCaptureTime> recordedCaptureTime(const Row& row, bool preferOriginal) {
  if (preferOriginal) {
    if (auto original = q::captureTime(valueOf(row, "originalCaptureTime"))) return original;
  }
  return q::captureTime(valueOf(row, "captureTime"));
}

std::string md5Hex(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

// A stable integer of a change-tag text (the first 60 bits of its MD5), the same in every run.
std::int64_t stableHash(const std::string& text) {
  const auto hex = md5Hex(text);
  return static_cast<std::int64_t>(std::stoull(hex.substr(0, 15), nullptr, 16));
}

bool hasPathPrefix(const std::string& path, const std::string& prefix) {
  if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
  // A volume named Photos must not claim the files of Photos 2.
  return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

template <class Value>
std::vector<std::shared_ptr<Value>> values(const std::map<std::string, std::shared_ptr<Value>>& map) {
  std::vector<std::shared_ptr<Value>> result;
  result.reserve(map.size());
  for (const auto& [key, value] : map) result.push_back(value);
  return result;
}

}  // namespace

// ---- Construction and opening --------------------------------------------------------------

std::shared_ptr<LightroomCatalogHelper> LightroomCatalogHelper::make(const std::string& path,
                                                                     const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return nullptr;
  std::shared_ptr<LightroomCatalogHelper> reader(new LightroomCatalogHelper(path, configuration));
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

LightroomCatalogHelper::LightroomCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)),
      catalogUUID_(randomUUID()),
      developInterner_(std::make_shared<LightroomDevelopInterner>()) {
  if (!this->configuration().contains(CatalogHelperConfigurationOption::Case::skipProgressMonitoring)) {
    progressQueue_ = std::make_unique<std::mutex>();
  }
}

LightroomCatalogHelper::~LightroomCatalogHelper() {
  // The base unloads without calling back here: the packets' database goes with it.
  if (xmpStore_) xmpStore_->close();
  // The shared develop groups then go with the last version holding them, below.
  developInterner_.reset();
  // Each version holds its whole develop model: freeing a large catalog's one by one is a good
  // part of a conversion's last second, so the definitions only this reader still holds are freed
  // on every processor.
  std::vector<std::shared_ptr<const void>> owned;
  const auto take = [&](auto& map) {
    if (!map) return;
    for (auto& entry : *map) owned.push_back(std::move(entry.second));
    map.reset();
  };
  versionsForMasterMap_.reset();
  take(versionMap_);
  take(masterMap_);
  constexpr std::size_t kChunk = 4096;
  if (owned.size() < 2 * kChunk) return;
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start < owned.size(); start += kChunk) starts.push_back(start);
  try {
    platform::concurrentForEach(starts, [&](std::size_t start) {
      const std::size_t end = std::min(owned.size(), start + kChunk);
      for (std::size_t i = start; i < end; ++i) owned[i].reset();
    });
  } catch (...) {
    // What was not freed here is freed with `owned`.
  }
}

std::optional<std::string> LightroomCatalogHelper::walDatabaseUrl() const {
  return replaceExtension(getCatalogURL(), ".lrcat-wal");
}
std::string LightroomCatalogHelper::lockFileUrl() const { return replaceExtension(getCatalogURL(), ".lrcat.lock"); }
std::string LightroomCatalogHelper::catalogFileName() const { return fs::path(getCatalogURL()).stem().string(); }

std::string LightroomCatalogHelper::previewsFolderPath() const {
  return (fs::path(getCatalogURL()).parent_path() / (catalogFileName() + " Previews.lrdata")).string();
}
std::string LightroomCatalogHelper::smartPreviewsFolderPath() const {
  return (fs::path(getCatalogURL()).parent_path() / (catalogFileName() + " Smart Previews.lrdata")).string();
}

bool LightroomCatalogHelper::isCurrentlyOpenInApp() const {
  std::error_code error;
  return fs::exists(lockFileUrl(), error);
}

bool LightroomCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) const {
  if (hint == CatalogLoadingHint::forceCopy) return true;
  if (isCurrentlyOpenInApp()) return true;
  // Committed pages still in the log are invisible to an immutable reading of the main file.
  std::error_code error;
  const auto wal = *walDatabaseUrl();
  return fs::exists(wal, error) && fs::file_size(wal, error) > 0;
}

// ---- Progress ------------------------------------------------------------------------------

std::shared_ptr<platform::Progress>& LightroomCatalogHelper::progressSlot(ProgressScope scope) {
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
  auto progress = platform::Progress::make(std::max<std::int64_t>(1, total));
  progressSlot(scope) = progress;
  setProgress(scope, progress);
  publishProgress(scope);
}

void LightroomCatalogHelper::countProgress(ProgressScope scope, std::int64_t done) {
  if (!progressQueue_) return;
  std::lock_guard lock(*progressQueue_);
  const auto& progress = progressSlot(scope);
  if (!progress) return;
  const auto total = progress->totalUnitCount();
  const double step = static_cast<double>(done - progress->completedUnitCount()) / static_cast<double>(total);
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
  progress->setCompletedUnitCount(progress->totalUnitCount());
  publishProgress(scope);
}

// A whole-catalog pass visits the pages of the image tables again and again (the masters come in
// id_global order): a larger page cache than SQLite's 2 MB saves most of the reads. The tables
// beside are scanned in order and the packets read on other connections, so 8 MB is enough; the
// setting writes nothing.
void useLargeReadCache(Database& db) { db.execute("PRAGMA cache_size = -8192"); }

template <class F>
bool LightroomCatalogHelper::read(F&& body) {
  if (!dbQueue()) return false;
  dbQueue()->read([&](Database& db) { body(db); });
  return true;
}

std::optional<DatabaseValue> LightroomCatalogHelper::variableValue(Database& db, std::string_view name) {
  auto row = db.fetchOne(q::kVariableQuery, {name});
  if (!row || !row->hasColumn("value")) return std::nullopt;
  return row->value(std::string_view("value"));
}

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

std::set<std::string> LightroomCatalogHelper::idSet(std::string_view query, const char* column) {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(query, {}, [&](const Row& row) {
        if (const auto id = optionalColumn<std::string>(row, column)) ids.insert(*id);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : cannot list identifiers: " + error.what());
  }
  return ids;
}

void LightroomCatalogHelper::addIssue(LightroomReadingIssue::Kind kind, CatalogObjectType type, std::string id,
                                      std::string message) {
  TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : " + message);
  issues_.push_back({kind, type, std::move(id), std::move(message)});
}

std::vector<HasReadingLosses::Loss> LightroomCatalogHelper::readingLosses() const {
  std::vector<Loss> losses;
  for (const auto& issue : issues_) {
    Loss loss;
    loss.kind = issue.kind == LightroomReadingIssue::Kind::undecodableDevelopSettings ? Loss::Kind::unreadableEdits
                : issue.kind == LightroomReadingIssue::Kind::missingFile              ? Loss::Kind::missingFile
                                                                                      : Loss::Kind::unreadable;
    loss.object = issue.objectType == CatalogObjectType::version ? CatalogObjectProxy::Case::version
                                                                 : CatalogObjectProxy::Case::master;
    loss.objectId = issue.objectId;
    loss.message = issue.message;
    losses.push_back(std::move(loss));
  }
  return losses;
}

// ---- Load ----------------------------------------------------------------------------------

namespace {
std::mutex presetLoaderMutex;
LightroomCatalogHelper::PresetLoader& presetLoader() {
  static LightroomCatalogHelper::PresetLoader loader;
  return loader;
}
}  // namespace

void LightroomCatalogHelper::setPresetLoader(PresetLoader loader) {
  std::lock_guard lock(presetLoaderMutex);
  presetLoader() = std::move(loader);
}

void LightroomCatalogHelper::unLoad() {
  // Definitions read their packets from this database: once it is gone, they fail clearly.
  if (xmpStore_) xmpStore_->close();
  xmpStore_.reset();
  SQLiteDatabaseCatalogHelper::unLoad();
}

std::shared_ptr<const LightroomStoredXmp> LightroomCatalogHelper::storedXmp(bool hasRow, std::int64_t image) const {
  if (!hasRow || !xmpStore_) return nullptr;
  return std::make_shared<const LightroomStoredXmp>(xmpStore_, image);
}

bool LightroomCatalogHelper::load(CatalogLoadingHint hint) {
  if (summaryOnly_ && dbQueue()) unLoad();
  summaryOnly_ = false;
  return SQLiteDatabaseCatalogHelper::load(hint);
}

bool LightroomCatalogHelper::loadForSummary() {
  if (dbQueue()) return true;
  summaryOnly_ = true;
  return SQLiteDatabaseCatalogHelper::load(CatalogLoadingHint::standard);
}

bool LightroomCatalogHelper::performLoad(CatalogLoadingHint hint) {
  if (dbQueue()) return true;
  try {
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    // Opening is lazy in SQLite: a file that is no database fails at the first read.
    read([&](Database& db) { summaryOnly_ ? loadSummaryStructure(db) : loadStructure(db); });
    if (!summaryOnly_) xmpStore_ = std::make_shared<LightroomXmpStore>(dbQueue(), catalogFileName());
  } catch (const std::exception& error) {
    // Nothing half-loaded stays: the load can be tried again.
    unLoad();
    if (const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
        catalogError && catalogError->errorCase() != CatalogError::Case::cannotLoad) {
      throw;
    }
    throw CatalogError::cannotLoad("Cannot read the Lightroom catalog '" + getCatalogURL() + "': " + error.what());
  }
  if (summaryOnly_) return true;
  buildImportMaps();
  if (hint == CatalogLoadingHint::failable) return true;
  if (hint == CatalogLoadingHint::migration) {
    PresetLoader loader;
    {
      std::lock_guard lock(presetLoaderMutex);
      loader = presetLoader();
    }
    // Without a registered loader the installed application's presets are read.
    if (!loader) loader = [](LightroomCatalogHelper& reader) { reader.loadPresets(); };
    {
      try {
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

void LightroomCatalogHelper::loadStructure(Database& db) {
  loadCatalogFolders(db);
  for (const auto& root : metadataHelper_.allRootFolders()) {
    // Recorded Mac paths resolve through the volume service; an unresolved volume is offline.
    const auto volume = CatalogVolume::fromURL(root.absolutePath, true);
    if (!volume || fileVolumes_.count(volume->volumeUUID())) continue;
    fileVolumes_[volume->volumeUUID()] =
        std::make_shared<LightroomFileVolume>(volume->volumeUUID(), volume->name(), volume->isOnline());
  }
  try {
    std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> folders;
    db.forEachRow(q::kOrganizationFoldersQuery, {}, [&](const Row& row) {
      const auto id = requireColumn<std::int64_t>(row, "id_local", "AgLibraryCollection");
      const auto parent = optionalColumn<std::int64_t>(row, "parent");
      auto folder = std::make_shared<LightroomOrganizationFolder>(
          std::to_string(id), optionalText(row, "name").value_or(""),
          parent ? std::optional<std::string>(std::to_string(*parent)) : std::nullopt);
      folders[folder->_uuid] = folder;
    });
    organizationFolders_ = std::move(folders);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the Organizational Folders of the Lightroom catalog '" +
                                            catalogFileName() + "' : " + error.what());
  }
  try {
    readKeywords(db);
  } catch (const std::exception&) {
    // A keyword tree that cannot be read leaves the catalog without keywords.
  }
  try {
    hasFaceTables_ = db.hasTable("AgLibraryFace") && db.hasTable("AgLibraryKeywordFace");
    // Older catalogs have no face tables: they simply have no faces.
    if (hasFaceTables_) readDetectedFaces(db);
  } catch (const std::exception& error) {
    const std::string message =
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
    TREMOLINE_KIT_LOG(LogLevel::severe, message);
    throw CatalogError(CatalogError::Case::cannotAccessDetectedFaces, message);
  }
}

// The identifier and the folders: what every load reads first.
void LightroomCatalogHelper::loadCatalogFolders(Database& db) {
  additionalRowsSql_ = Adobe_AdditionalMetadata::rowsWithoutPacketSql(db);
  if (const auto value = variableValue(db, q::kStoreProviderIdVariable)) {
    if (const auto* text = value->text()) {
      catalogUUID_ = *text;
    } else if (const auto* blob = value->blob()) {
      const std::string text(blob->begin(), blob->end());
      if (icuValidUtf8(text)) catalogUUID_ = text;
    }
  }
  try {
    metadataHelper_.load(db);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot read the folders of the Lightroom catalog '" + catalogFileName() + "' : " + error.what());
  }
}

void LightroomCatalogHelper::loadSummaryStructure(Database& db) {
  loadCatalogFolders(db);
  hasFaceTables_ = db.hasTable("AgLibraryFace") && db.hasTable("AgLibraryKeywordFace");
}

void LightroomCatalogHelper::readKeywords(Database& db) {
  const auto root = db.fetchOne(q::kKeywordRootQuery);
  if (!root) {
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
    bool onExport = true, parents = true, synonyms = true;
  };
  std::map<std::int64_t, ExportChoices> choices;
  std::map<std::int64_t, std::vector<std::string>> synonyms;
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
    if (parent && rootId && *parent == *rootId) parent.reset();
    const auto type = optionalColumn<std::string>(row, "keywordType");
    const std::optional<CatalogKeywordType> keywordType =
        type && *type == "person" ? std::optional(CatalogKeywordType::person) : std::nullopt;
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
    const auto tlx = numberColumn(row, "tl_x"), tly = numberColumn(row, "tl_y"), trx = numberColumn(row, "tr_x"),
               try_ = numberColumn(row, "tr_y"), blx = numberColumn(row, "bl_x"), bly = numberColumn(row, "bl_y"),
               brx = numberColumn(row, "br_x"), bry = numberColumn(row, "br_y");
    if (!tlx || !tly || !trx || !try_ || !blx || !bly || !brx || !bry) return;
    const auto faceUuid = optionalColumn<std::string>(row, "faceUuid");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!faceUuid || !uuid) return;
    auto face = makeDetectedFace(*uuid, *faceUuid, *tlx, *trx, *bly, *try_, *bry,
                                 optionalColumn<std::string>(row, "imageOrientation"));
    if (face) facesForVersions_[*uuid].push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
  });
}

void LightroomCatalogHelper::readChangeTags(Database& db) {
  std::map<std::int64_t, std::string> joined;
  db.forEachRow(q::kMasterChangeTag, {}, [&](const Row& row) {
    const auto uuid = optionalColumn<std::string>(row, "id_global");
    const auto master = optionalColumn<std::int64_t>(row, "masterImage");
    if (uuid && master) joined[*master] += *uuid;
  });
  masterVersionChangeTag_.clear();
  for (const auto& [id, text] : joined) masterVersionChangeTag_[id] = md5Hex(text);
}

std::string LightroomCatalogHelper::previewsDatabasePath() const {
  return (fs::path(previewsFolderPath()) / "previews.db").string();
}

void LightroomCatalogHelper::loadPreviews() {
  const auto path = previewsDatabasePath();
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  try {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readOnly;
    configuration.immutable = true;
    configuration.foreignKeysEnabled = false;
    Database previews(path, configuration);
    std::map<std::string, std::int64_t> entries;
    for (const auto& entry : PyramidImageCacheEntry::fetchAll(previews)) {
      entries[entry.uuid + "-" + entry.digest] = entry.imageId;
    }
    std::map<std::int64_t, PyramidPreviewData> data;
    for (auto& preview : PyramidPreviewData::fetchAll(previews)) {
      const auto entry = entries.find(preview.uuid + "-" + preview.digest);
      data[entry == entries.end() ? -1 : entry->second] = std::move(preview);
    }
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
  info.photoCount = CatalogPhotoCount{};
  info.videoCount = CatalogVideoCount{};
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
      const auto seconds = numberColumn(*row, "lasttouch");
      if (seconds && *seconds > 0) info.lastEditDate = q::fromReferenceSeconds(*seconds);
    }
  });
  attempt([&](Database& db) {
    info.faceCount = db.fetchValue<std::int64_t>(q::kFacesCountQuery).value_or(0);
    if (hasFaceTables_) info.faceDetectionCount = db.fetchValue<std::int64_t>(q::kFacesDetectionCountQuery).value_or(0);
  });
  if (info.hasActiveCloudSynchronization) {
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

std::string LightroomCatalogHelper::hashOfQuery(std::string_view sql, int fields, std::int64_t fallback) {
  std::vector<std::string> texts;
  try {
    const bool ran = read([&](Database& db) {
      db.forEachRow(sql, {}, [&](const Row& row) {
        for (int i = 0; i < fields && i < row.columnCount(); ++i) {
          const auto& value = row.value(i);
          if (const auto* real = value.real()) {
            texts.push_back(std::to_string(static_cast<std::int64_t>(*real)));
          } else {
            texts.push_back(value.toText().value_or(""));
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
}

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
    signature_->setImportHash(
        platform::Digest::hexOf(platform::DigestAlgorithm::sha1, ok ? joined : signature_->lastImportDateAsIso8601()));
  }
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
  signature_->setAlbumMetaHash(ordered(q::kAlbumMetaHashQuery, {"name"}, signature_->albumCount()));
  signature_->setAlbumContentHash(
      ordered(q::kAlbumContentHashQuery, {"name", "collection", "changeCounter"}, signature_->albumCount()));
  signature_->setAdjustmentHash(ordered(q::kAdjustmentHashQuery, {"id_global", "fileHeight", "fileWidth", "touchTime"},
                                        signature_->masterCount()));
  signature_->setMasterHash(
      ordered(q::kMasterHashQuery, {"id_global", "originalFileName", "modTime"}, signature_->masterCount()));
  signature_->setVersionHash(ordered(q::kVersionHashQuery, {"touchTime"}, signature_->versionCount()));
  return signature_;
}

// ---- Import sessions -----------------------------------------------------------------------

std::vector<std::shared_ptr<LightroomImportDefinition>> LightroomCatalogHelper::buildImportMaps() {
  std::vector<std::shared_ptr<LightroomImportDefinition>> result;
  importDateMap_.emplace();
  importMap_.emplace();
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportImportQuery, {}, [&](const Row& row) {
        auto session = std::make_shared<LightroomImportDefinition>();
        session->id_local = requireColumn<std::int64_t>(row, "id_local", "AgLibraryImport");
        session->_uuid = std::to_string(session->id_local);
        session->_importDate = q::sqliteDate(valueOf(row, "importDate"));
        session->name = optionalText(row, "name");
        result.push_back(session);
        if (session->_importDate) (*importDateMap_)[*session->_importDate] = session;
        (*importMap_)[session->_uuid] = session;
      });
    });
  } catch (const std::exception&) {
    // What was read before the failure stays.
  }
  return result;
}

std::set<std::string> LightroomCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kImportAllSessionsIdsQuery, {}, [&](const Row& row) {
        if (const auto id = optionalColumn<std::int64_t>(row, "id_local")) ids.insert(std::to_string(*id));
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

ImportDefinitionPtr LightroomCatalogHelper::importSession(const std::string& forId) {
  if (!importMap_) buildImportMaps();
  const auto it = importMap_->find(forId);
  return it == importMap_->end() ? nullptr : it->second;
}

ImportDefinitionPtr LightroomCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  if (!importMap_) buildImportMaps();
  if (!masterMap_) return nullptr;
  const auto master = masterMap_->find(masterId);
  if (master == masterMap_->end() || !master->second->_importUuid) return nullptr;
  const auto it = importMap_->find(*master->second->_importUuid);
  return it == importMap_->end() ? nullptr : it->second;
}

std::vector<ImportDefinitionPtr> LightroomCatalogHelper::importSessions() {
  const auto sessions = buildImportMaps();
  return {sessions.begin(), sessions.end()};
}

std::vector<ImportDefinitionPtr> LightroomCatalogHelper::importSessions(Date forDate, bool sameDay) {
  if (!importDateMap_) buildImportMaps();
  std::vector<ImportDefinitionPtr> result;
  if (!sameDay) {
    const auto it = importDateMap_->find(forDate);
    if (it != importDateMap_->end()) result.push_back(it->second);
    return result;
  }
  const auto day = [](Date date) {
    const std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&t, &local);
    return std::tuple(local.tm_year, local.tm_yday);
  };
  for (const auto& [date, session] : *importDateMap_) {
    if (day(date) == day(forDate)) result.push_back(session);
  }
  return result;
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(const ImportDefinition& inImportSession) {
  if (!masterMap_) masters(nullptr);
  std::vector<MasterDefinitionPtr> result;
  if (!importMasterMap_ || !masterMap_) return result;
  const auto ids = importMasterMap_->find(inImportSession.uuid());
  if (ids == importMasterMap_->end()) return result;
  for (const auto& id : ids->second) {
    const auto master = masterMap_->find(id);
    if (master != masterMap_->end()) result.push_back(master->second);
  }
  return result;
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> result;
  for (const auto& master : masters(nullptr)) {
    if (!master->importUuid()) result.push_back(master);
  }
  return result;
}

// ---- Masters -------------------------------------------------------------------------------

std::vector<std::string> LightroomCatalogHelper::masterFolders() { return metadataHelper_.allFolderFullPaths(); }

std::optional<std::vector<std::string>> LightroomCatalogHelper::masterFolders(const std::string& inFolder) {
  std::string prefix = inFolder;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  std::vector<std::string> result;
  for (const auto& path : metadataHelper_.allFolderFullPaths()) {
    if (path.compare(0, prefix.size(), prefix) == 0) result.push_back(path);
  }
  return result;
}

const std::string& LightroomCatalogHelper::catalogFolder() const {
  std::call_once(catalogFolderOnce_, [&] {
    std::error_code error;
    catalogFolder_ = fs::absolute(getCatalogURL(), error).lexically_normal().parent_path().string();
  });
  return catalogFolder_;
}

LightroomCatalogHelper::LocatedFile LightroomCatalogHelper::locateFile(const AgLibraryRootFolder& root,
                                                                       const std::string& pathFromRoot,
                                                                       platform::RootResolutions* roots) const {
  platform::RecordedPath recorded;
  recorded.root = root.absolutePath;
  recorded.pathFromRoot = pathFromRoot;
  if (root.relativePathFromCatalog) {
    // Relative to the folder of the catalog the user named, not to a private copy of it.
    recorded.catalogFolder = catalogFolder();
    recorded.rootFromCatalog = *root.relativePathFromCatalog;
  }
  const auto& volumes = catalogVolumeService();
  if (const auto resolved = roots ? volumes.resolve(recorded, *roots) : volumes.resolve(recorded)) {
    return {resolved->path, resolved->root, std::string(platform::pathResolutionRuleName(resolved->rule)), false};
  }
  // Offline, the path keeps the recorded text, with "/" separators where the root has backslashes.
  std::string rootPath = platform::VolumeService::normalizedRecordedPath(root.absolutePath).value_or(root.absolutePath);
  while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
  return {core::filesystemJoined(rootPath, pathFromRoot), rootPath, "offline", true};
}

std::vector<MasterRootFolder> LightroomCatalogHelper::masterRootFolders() {
  std::vector<MasterRootFolder> result;
  // Once the masters are read, the roots are where their files are (a mapped root is a local folder).
  if (masterMap_) {
    for (const auto& root : masterLocalRoots_) result.push_back({root});
    return result;
  }
  for (const auto& root : metadataHelper_.allRootFolders()) result.push_back({root.absolutePath});
  return result;
}

std::optional<MasterRootFolder> LightroomCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  const std::string* best = nullptr;
  for (const auto& root : masterLocalRoots_) {
    if (hasPathPrefix(forMasterPath, root) && (!best || root.size() > best->size())) best = &root;
  }
  if (best) return MasterRootFolder{*best};
  for (const auto& root : metadataHelper_.allRootFolders()) {
    if (hasPathPrefix(forMasterPath, root.absolutePath)) return MasterRootFolder{root.absolutePath};
  }
  return std::nullopt;
}

std::set<std::string> LightroomCatalogHelper::masterIds() { return idSet(q::kMastersAllMasterIdsQuery, "id_global"); }

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(CancellationToken cancellation) {
  return readMasters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  if (masterMap_ && restrictedTo) {
    std::vector<MasterDefinitionPtr> result;
    for (const auto& [id, master] : *masterMap_) {
      if (restrictedTo->count(id)) result.push_back(master);
    }
    return result;
  }
  if (!masterMap_ && restrictedTo && !restrictedTo->empty()) return readMasters(cancellation, restrictedTo);
  return readMasters(cancellation, std::nullopt);
}

MasterDefinitionPtr LightroomCatalogHelper::master(const std::string& forId) {
  if (!masterMap_) masters(nullptr);
  if (!masterMap_) return nullptr;
  const auto it = masterMap_->find(forId);
  return it == masterMap_->end() ? nullptr : it->second;
}

std::int64_t LightroomCatalogHelper::offlineMasterCount() {
  if (!masterMap_) masters(nullptr);
  return offlineMasters_;
}

struct LightroomCatalogHelper::MasterRows {
  // With `files` and `images` (lightroomKeyList), only those files' and images' rows are read.
  MasterRows(Database& db, std::string smartPreviews, const std::string& additionalLookup,
             std::optional<std::string> fileKeys = std::nullopt, std::optional<std::string> imageKeys = std::nullopt)
      : smartPreviewsFolder(std::move(smartPreviews)),
        files(db, "AgLibraryFile", "id_local", {}, {}, std::move(fileKeys)),
        iptc(db, "AgLibraryIPTC", "image", {}, {}, imageKeys),
        harvestedIptc(db, "AgHarvestedIptcMetadata", "image", {}, {}, imageKeys),
        harvestedExif(db, "AgHarvestedExifMetadata", "image", {}, {}, imageKeys),
        // Only checked here: the packets are read back when asked for.
        additional(db, "Adobe_AdditionalMetadata", "image", Adobe_AdditionalMetadata::allRowsWithoutPacketSql(db),
                   additionalLookup, imageKeys) {}
  std::string smartPreviewsFolder;  // the same for every master: made once
  LightroomRecordIndex<AgLibraryFile> files;
  LightroomRecordIndex<AgLibraryIPTC> iptc;
  LightroomRecordIndex<AgHarvestedIptcMetadata> harvestedIptc;
  LightroomRecordIndex<AgHarvestedExifMetadata> harvestedExif;
  LightroomRecordIndex<Adobe_AdditionalMetadata> additional;
};

// One master's rows, read on the connection's thread, then built into the master on any thread.
struct LightroomCatalogHelper::MasterInput {
  Row row;
  std::optional<AgLibraryFile> file;
  const AgLibraryFolder* folder = nullptr;
  const AgLibraryRootFolder* root = nullptr;
  std::optional<AgLibraryIPTC> iptc;
  std::optional<AgHarvestedIptcMetadata> harvestedIptc;
  std::optional<AgHarvestedExifMetadata> harvestedExif;
  std::optional<Adobe_AdditionalMetadata> additional;
  // The outcome: a master, none (its file is unknown), or why the row cannot be read.
  std::shared_ptr<LightroomMasterDefinition> master;
  bool isOffline = false;
  std::string localRoot;
  std::optional<std::string> error;
};

namespace {
std::string rowIdentifier(const Row& row) {
  return optionalColumn<std::string>(row, "id_global").value_or("id_local=" + valueOf(row, "id_local").description());
}
}  // namespace

std::vector<MasterDefinitionPtr> LightroomCatalogHelper::readMasters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& filter) {
  if (masterMap_ && !filter) {
    std::vector<MasterDefinitionPtr> cached;
    const auto all = values(*masterMap_);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (masterTrigger()) masterTrigger()->trigger(all[i], static_cast<double>(i) / static_cast<double>(all.size()));
      cached.push_back(all[i]);
    }
    return cached;
  }
  std::map<std::string, std::shared_ptr<LightroomMasterDefinition>> result;
  importMasterMap_.emplace();
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  buildImportMaps();
  if (!dbQueue()) {
    if (!filter) masterMap_.emplace();
    return {};
  }
  bool keepGoing = true;
  std::optional<std::string> failure;
  std::int64_t offline = 0;
  std::set<std::string> localRoots;
  try {
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      // Only masters carry the tags of their versions: read here, not by every load.
      readChangeTags(db);
      const auto count =
          std::max<std::int64_t>(1, db.fetchValue<std::int64_t>(q::kMastersSimpleCountQuery).value_or(1));
      const double total = static_cast<double>(count);
      startProgress(ProgressScope::masterScanning, count);
      std::int64_t built = 0;
      // The masters come in id_global order: their rows beside are read into memory at once (for
      // the whole catalog only; a few masters are looked up one by one).
      std::optional<MasterRows> rows;
      if (!filter) rows.emplace(db, smartPreviewsFolderPath(), additionalRowsSql_);
      // One text for every master: their preview paths are made from it when asked for.
      const auto smartPreviews =
          std::make_shared<const std::string>(rows ? rows->smartPreviewsFolder : smartPreviewsFolderPath());
      // The rows are read here, in query order; the masters are built from them on the other
      // processors, one batch while the next is read, and taken in reading order.
      constexpr std::size_t kBuildBatch = 256;
      platform::RootResolutions roots;
      const auto take = [&](MasterInput& input) {
        if (input.error) {
          const auto id = rowIdentifier(input.row);
          addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::master, id,
                   "The master " + id + " cannot be read: " + *input.error);
          return;
        }
        const auto& master = input.master;
        if (!master) {
          if (masterTrigger()) masterTrigger()->trigger(CatalogError::CatalogReadError::missingFilePath);
          return;
        }
        if (input.isOffline) ++offline;
        localRoots.insert(input.localRoot);
        if (master->_importUuid) (*importMasterMap_)[*master->_importUuid].push_back(master->_uuid);
        result[master->_uuid] = master;
        ++built;
        countProgress(ProgressScope::masterScanning, built);
        if (masterTrigger()) masterTrigger()->trigger(master, static_cast<double>(built) / total);
      };
      const auto build = [&](MasterInput& input) {
        if (input.error) return;
        try {
          buildMaster(input, skipMetadata, smartPreviews, &roots);
        } catch (const std::exception& error) {
          input.master.reset();
          input.error = error.what();
        }
      };
      platform::PipelinedBatches<MasterInput> batches(kBuildBatch, build, take);
      db.forEachRow(q::kMastersPhotoQuery, {}, [&](const Row& row) {
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        if (filter) {
          const auto id = optionalColumn<std::string>(row, "id_global");
          if (!id || !filter->count(*id)) return;
        }
        auto& input = batches.add();
        input.row = row;
        try {
          readMasterRows(db, input, rows ? &*rows : nullptr);
        } catch (const std::exception& error) {
          input.error = error.what();
        }
        batches.addedOne();
      });
      batches.finish();
    });
  } catch (const std::exception& error) {
    // A statement interrupted for a cancellation is no failure.
    if (cancellation && cancellation->isCancelled()) {
      keepGoing = false;
    } else {
      failure = error.what();
      TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the LR masters: " + std::string(error.what()));
    }
  }
  if (!keepGoing) {
    masterMap_.reset();
    importMasterMap_.reset();
    return {};
  }
  // A reading cut short is never cached as the catalog's masters, nor passed off as whole.
  if (failure) {
    importMasterMap_.reset();
    throw CatalogError(CatalogError::Case::cannotAccessMaster,
                       "Cannot read the masters of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  std::vector<MasterDefinitionPtr> list;
  list.reserve(result.size());
  for (const auto& [id, master] : result) list.push_back(master);
  if (!filter) {
    masterMap_ = std::move(result);
    offlineMasters_ = offline;
    masterLocalRoots_ = std::move(localRoots);
  }
  return list;
}

namespace {
// A file name that resolves as one more component of its folder's path: a file of such a name
// lies where its folder does.
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
}  // namespace

std::vector<MasterFilePath> LightroomCatalogHelper::masterFilePaths(CancellationToken cancellation) {
  std::vector<MasterFilePath> paths;
  if (masterMap_) {
    paths.reserve(masterMap_->size());
    for (const auto& [id, master] : *masterMap_) paths.push_back({master->masterPath(), master->pathResolution()});
    return paths;
  }
  if (!dbQueue()) return paths;
  // As readMasters locates them: the same rows, the same rule, the same roots remembered, and a
  // row that cannot be decoded left out as its master is. One entry per master uuid, the last
  // row's, as the masters are kept.
  std::set<std::string> localRoots;
  platform::RootResolutions roots;
  const auto& volumes = catalogVolumeService();
  // A folder is located once: its files' paths follow from its first plain-named file's.
  struct FolderPlace {
    const AgLibraryFolder* folder = nullptr;
    const AgLibraryRootFolder* root = nullptr;
    bool eachFileOnItsOwn = false;
    std::optional<std::string> prefix;
    std::string resolution;
  };
  std::unordered_map<std::int64_t, FolderPlace> places;
  const auto place = [&](std::int64_t folderId) -> FolderPlace& {
    const auto [entry, fresh] = places.try_emplace(folderId);
    if (!fresh) return entry->second;
    const auto folder = metadataHelper_._lrFolders.find(folderId);
    if (folder == metadataHelper_._lrFolders.end()) return entry->second;
    const auto root = metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
    if (root == metadataHelper_._lrRootFolder.end()) return entry->second;
    entry->second.folder = &folder->second;
    entry->second.root = &root->second;
    platform::RecordedPath recorded;
    recorded.root = root->second.absolutePath;
    recorded.pathFromRoot = folder->second.pathFromRoot;
    entry->second.eachFileOnItsOwn = volumes.hasMapBelow(recorded);
    return entry->second;
  };
  const auto locate = [&](FolderPlace& at, std::string_view fileName) -> MasterFilePath {
    const bool plainName = !at.eachFileOnItsOwn && isPlainName(fileName);
    // A name beyond ASCII may be spelt on disk in another Unicode form than here: it is looked for itself.
    const bool asciiName =
        std::all_of(fileName.begin(), fileName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plainName && at.prefix && asciiName) return {*at.prefix + std::string(fileName), at.resolution};
    const std::string name(fileName);
    auto located = locateFile(*at.root, core::filesystemJoined(at.folder->pathFromRoot, name), &roots);
    if (plainName && located.path.ends_with(name)) {
      at.prefix = located.path.substr(0, located.path.size() - name.size());
      at.resolution = located.resolution;
    }
    localRoots.insert(std::move(located.root));
    return {std::move(located.path), std::move(located.resolution)};
  };
  // Uuids are kept as hashes while they look unique; a repeated hash reads the rows again keyed by
  // the uuids themselves.
  const auto pass = [&](bool byUuid) {
    std::unordered_map<std::string, std::size_t> byId;
    std::vector<std::size_t> hashes;
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      auto statement = db.prepare(q::kMasterFilesQuery);
      using Type = DatabaseValue::Type;
      // Each master's file row comes with it: the file table is not held in memory.
      while (statement.step()) {
        if (cancellation && cancellation->isCancelled()) return;
        std::string_view id;
        std::string decodedId;
        std::optional<MasterFilePath> path;
        const bool plain = statement.columnType(0) == Type::text && statement.columnType(1) == Type::integer &&
                           statement.columnType(2) == Type::text && statement.columnType(3) == Type::text &&
                           statement.columnType(4) == Type::text && statement.columnType(5) == Type::text &&
                           statement.columnType(6) == Type::integer;
        if (plain) {
          auto& at = place(statement.columnInteger(6));
          if (!at.root) continue;
          const auto baseName = statement.columnText(3), extension = statement.columnText(4);
          id = statement.columnText(0);
          if (extension.empty()) {
            path = locate(at, baseName);
          } else {
            std::string fileName;
            fileName.reserve(baseName.size() + 1 + extension.size());
            fileName.append(baseName).append(1, '.').append(extension);
            path = locate(at, fileName);
          }
        } else {
          const auto row = statement.row();
          const auto imageId = optionalColumn<std::string>(row, "imageGlobal");
          if (!imageId || valueOf(row, "id_local").isNull()) continue;
          std::optional<AgLibraryFile> file;
          try {
            file = AgLibraryFile::decode(row);
          } catch (const std::exception&) {
            continue;
          }
          auto& at = place(file->folder);
          if (!at.root) continue;
          decodedId = *imageId;
          id = decodedId;
          path = locate(at, file->fileExtension.empty() ? file->baseName : file->baseName + "." + file->fileExtension);
        }
        if (!byUuid) {
          hashes.push_back(std::hash<std::string_view>{}(id));
          paths.push_back(std::move(*path));
          continue;
        }
        const auto [entry, fresh] = byId.try_emplace(std::string(id), paths.size());
        if (fresh) {
          paths.push_back(std::move(*path));
        } else {
          paths[entry->second] = std::move(*path);
        }
      }
    });
    if (byUuid) return true;
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
  };
  if (!pass(false)) {
    paths.clear();
    pass(true);
  }
  if (cancellation && cancellation->isCancelled()) return {};
  if (!masterMap_) masterLocalRoots_ = std::move(localRoots);
  return paths;
}

void LightroomCatalogHelper::readMasterRows(Database& db, MasterInput& input, MasterRows* rows) {
  const Row& row = input.row;
  const auto idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
  requireColumn<std::string>(row, "id_global", "Adobe_images");
  const auto rootFile = requireColumn<std::int64_t>(row, "rootFile", "Adobe_images");
  input.file = rows ? rows->files.find(rootFile) : AgLibraryFile::fetch(db, rootFile);
  if (!input.file) return;
  const auto folder = metadataHelper_._lrFolders.find(input.file->folder);
  if (folder == metadataHelper_._lrFolders.end()) return;
  const auto root = metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
  if (root == metadataHelper_._lrRootFolder.end()) return;
  input.folder = &folder->second;
  input.root = &root->second;
  input.iptc = rows ? rows->iptc.find(idLocal) : AgLibraryIPTC::fetch(db, idLocal);
  input.harvestedIptc = rows ? rows->harvestedIptc.find(idLocal) : AgHarvestedIptcMetadata::fetch(db, idLocal);
  input.harvestedExif = rows ? rows->harvestedExif.find(idLocal) : AgHarvestedExifMetadata::fetch(db, idLocal);
  input.additional =
      rows ? rows->additional.find(idLocal) : Adobe_AdditionalMetadata::fetch(db, idLocal, additionalRowsSql_);
}

void LightroomCatalogHelper::buildMaster(MasterInput& input, bool skipMetadata,
                                         const std::shared_ptr<const std::string>& smartPreviewsFolder,
                                         platform::RootResolutions* roots) const {
  const Row& row = input.row;
  if (!input.root) return;
  auto m = std::make_shared<LightroomMasterDefinition>();
  m->_previewFolder = privateFolder();
  m->id_local = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
  m->_uuid = requireColumn<std::string>(row, "id_global", "Adobe_images");
  const auto rating = optionalColumn<std::int64_t>(row, "rating");
  m->name = optionalText(row, "copyName");
  m->_fileFormat = imageTypeFromLightroomFileFormat(optionalColumn<std::string>(row, "fileFormat"));
  m->_isTrulyRaw = m->_fileFormat == ImageType::RAW;
  m->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchTime"));
  const auto tag = masterVersionChangeTag_.find(m->id_local);
  if (tag != masterVersionChangeTag_.end()) m->_changeTag = stableHash(tag->second);
  if (const auto import = optionalColumn<std::int64_t>(row, "import"); import && importMap_) {
    const auto session = importMap_->find(std::to_string(*import));
    if (session != importMap_->end() && session->second) m->_importUuid = session->second->uuid();
  }
  if (const auto recorded = recordedCaptureTime(row, true)) {
    m->_captureDate = recorded->date;
    m->_captureDateOffset = recorded->utcOffset;
  }

  const auto& file = *input.file;
  const auto& folder = *input.folder;
  const auto& root = *input.root;
  const std::string fileName = file.fileExtension.empty() ? file.baseName : file.baseName + "." + file.fileExtension;
  if (root.relativePathFromCatalog) {
    m->imagePath = (fs::path(*root.relativePathFromCatalog) / folder.pathFromRoot / fileName).string();
  }
  // Paths of another machine are found here; one that is not here stays as recorded.
  auto located = locateFile(root, core::filesystemJoined(folder.pathFromRoot, fileName), roots);
  const auto local = located.isOffline ? std::nullopt : std::optional(located.path);
  auto recorded = core::filesystemJoined(core::filesystemJoined(root.absolutePath, folder.pathFromRoot), fileName);
  // Most files are where the catalog says (or offline): one copy of the path serves both.
  if (recorded == located.path) {
    m->_recordedPathIsMasterPath = true;
  } else {
    m->recordedPath = std::move(recorded);
  }
  m->_masterPath = std::make_shared<const std::string>(std::move(located.path));
  m->_pathResolution = located.resolution;
  input.isOffline = located.isOffline;
  input.localRoot = std::move(located.root);
  m->fileUuid = std::make_shared<const std::string>(file.id_global);
  if (!file.id_global.empty()) m->_smartPreviewsFolder = smartPreviewsFolder;
  if (!m->name) m->name = file.baseName;
  if (local) {
    std::error_code error;
    if (fs::is_regular_file(*local, error)) {
      const auto size = fs::file_size(*local, error);
      if (!error) m->_fileSize = size;
    }
  }
  m->_fileWidth = numberColumn(row, "fileWidth");
  m->_fileHeight = numberColumn(row, "fileHeight");
  const auto orientationText = optionalColumn<std::string>(row, "orientation");
  m->lrOrientation = lrImageOrientationFromRawValue(orientationText.value_or("AB"));
  if (!m->lrOrientation || !m->_fileWidth || !m->_fileHeight) {
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("Unexpected missing orientation/fw/fh in Lightroom."));
    m->_pixelWidth = m->_fileWidth;
    m->_pixelHeight = m->_fileHeight;
  } else if (swapsDimensions(*m->lrOrientation)) {
    m->_pixelWidth = m->_fileHeight;
    m->_pixelHeight = m->_fileWidth;
  } else {
    m->_pixelWidth = m->_fileWidth;
    m->_pixelHeight = m->_fileHeight;
  }
  // The file itself is read only where the configuration allows it, and never when it is offline:
  // that path is only the recorded text, and one climbing out of its root ("..") would reach a file
  // elsewhere.
  if (!located.isOffline && !configuration().contains(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk))
    m->computeCCT();
  if (!skipMetadata) {
    m->readIOProperties(
        !configuration().contains(CatalogHelperConfigurationOption::Case::restrictMetadataFromDiskToGeometry));
  }
  const auto& iptc = input.iptc;
  auto metadata = std::make_shared<LightroomPhotoMetadata>(
      iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(input.harvestedExif),
      std::move(input.harvestedIptc), storedXmp(input.additional.has_value(), m->id_local), metadataHelper_,
      m->_captureDate, std::nullopt, rating.value_or(0));
  metadata->setDateOffsets(m->_captureDateOffset, std::nullopt);
  if (m->lrOrientation) metadata->setOrientation(exifOrientation(*m->lrOrientation));
  m->_metadata = std::move(metadata);
  input.additional.reset();
  input.master = std::move(m);
}

FilesSize LightroomCatalogHelper::masterFilesSize() {
  std::uint64_t mebibytes = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kMasterSizeQuery, {}, [&](const Row& row) {
        const auto bitdepth = optionalColumn<std::int64_t>(row, "bitdepth");
        const auto format = optionalColumn<std::string>(row, "fileFormat");
        const auto mpixValue = valueOf(row, "mpix");
        if (!bitdepth || !format || mpixValue.isNull()) return;
        const double mpix = mpixValue.integer() ? static_cast<double>(*mpixValue.integer())
                            : mpixValue.real()  ? *mpixValue.real()
                                                : 0.0;
        const double b = static_cast<double>(*bitdepth);
        const auto has = [&](const char* p) { return format->find(p) != std::string::npos; };
        double figure = 0;
        if (has("RAW"))
          figure = b * (mpix * 1.5) * 0.0625;
        else if (has("DNG"))
          figure = b * (mpix * 2) * 0.0625;
        else if (has("JPG"))
          figure = b * (mpix * 0.35) * 0.125;
        else if (has("PNG"))
          figure = mpix * 0.5;
        else if (has("TIFF"))
          figure = b * (mpix * 1.25) / 10;
        else if (has("HEIC"))
          figure = b * (mpix * 0.35) * 0.125;
        else if (has("BMP"))
          figure = (mpix * b) * 0.125;
        else if (has("GIF"))
          figure = b * (mpix * 0.35) * 0.125;
        // Nonsense figures (negative, not finite, beyond any disk) add nothing.
        if (std::isfinite(figure) && figure > 0 && figure < 1e12) mebibytes += static_cast<std::uint64_t>(figure);
      });
    });
  } catch (const std::exception&) {
  }
  return FilesSize{mebibytes * 1048576ULL, 0, true};
}

const std::map<std::int64_t, std::string>& LightroomCatalogHelper::masterLocalGlobalMap(
    Database& db, std::map<std::int64_t, std::string>& incomplete) {
  if (masterLocalGlobalMap_) return *masterLocalGlobalMap_;
  auto& map = incomplete;
  map.clear();
  try {
    db.forEachRow(q::kMastersAllMasterLocalGlobalQuery, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "id_local");
      if (!id) return;
      if (const auto uuid = optionalColumn<std::string>(row, "id_global")) {
        map[*id] = *uuid;
      } else {
        map.erase(*id);
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot compute the masterLocalGlobalMap in LR because of error " + std::string(error.what()));
    // An incomplete map serves this reading only and is not kept.
    return map;
  }
  masterLocalGlobalMap_ = std::move(map);
  return *masterLocalGlobalMap_;
}

// ---- Timeline ------------------------------------------------------------------------------

std::vector<core::CountOnDate> LightroomCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> result;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kTimelineQuery, {}, [&](const Row& row) {
        const auto julian = numberColumn(row, "julian");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        if (!julian || !count) return;
        if (const auto date = q::dateFromJulianDay(*julian)) result.emplace_back(*date, *count);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the timeline for the Lightroom catalog '" +
                                            catalogFileName() + "': " + error.what());
  }
  return result;
}

// ---- Versions ------------------------------------------------------------------------------

std::set<std::string> LightroomCatalogHelper::versionIds() {
  return idSet(q::kVersionsAllVersionIdsQuery, "id_global");
}

struct LightroomCatalogHelper::VersionRows {
  VersionRows(Database& db, std::string previews) : previewsFolder(std::move(previews)), scans(db) {}
  // Only these images' rows (lightroomKeyList), asked for in ascending order.
  VersionRows(Database& db, std::string previews, const std::string& images)
      : previewsFolder(std::move(previews)), scans(db, images) {}
  std::string previewsFolder;  // the same for every version: made once
  LightroomImageScans scans;
};

// One version's row and the rows beside it, read on the connection's thread, then built into the
// version (develop settings decoded) on any thread.
struct LightroomCatalogHelper::VersionInput {
  Row row;
  std::int64_t idLocal = 0;
  std::string masterUuid;
  const LightroomMasterDefinition* master = nullptr;
  // The master's own version takes the master's metadata: its rows beside are not read again.
  bool ownVersion = false;
  std::optional<Row> develop, iptc, harvestedIptc, harvestedExif, additional;
  std::vector<Row> keywords;
  // Why the develop-settings row could not be read, when it could not.
  std::optional<std::string> developFailure;
  // The outcome: a version with its keyword ids, or the issue of a row that cannot be read.
  std::shared_ptr<LightroomVersionDefinition> version;
  std::vector<std::int64_t> tags;
  std::optional<LightroomReadingIssue> issue;
};

void LightroomCatalogHelper::readVersionRows(Database& db, VersionInput& input, VersionRows* rows) {
  const auto first = [&](LightroomKeyedScan* scan, const char* table) {
    return scan ? scan->first(input.idLocal) : imageRow(db, table, input.idLocal);
  };
  LightroomImageScans* scans = rows ? &rows->scans : nullptr;
  // A develop row that cannot be read leaves the version unedited; the version itself is read.
  try {
    input.develop = first(scans ? &scans->develop : nullptr, "Adobe_imageDevelopSettings");
  } catch (const std::exception& error) {
    input.developFailure = error.what();
  }
  if (!input.ownVersion) {
    input.iptc = first(scans ? &scans->iptc : nullptr, "AgLibraryIPTC");
    input.harvestedIptc = first(scans ? &scans->harvestedIptc : nullptr, "AgHarvestedIptcMetadata");
    input.harvestedExif = first(scans ? &scans->harvestedExif : nullptr, "AgHarvestedExifMetadata");
    input.additional =
        scans ? scans->additional.first(input.idLocal) : db.fetchOne(additionalRowsSql_, {input.idLocal});
  }
  input.keywords = scans ? scans->keywords.all(input.idLocal) : imageRows(db, "AgLibraryKeywordImage", input.idLocal);
}

std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>>
LightroomCatalogHelper::versionsToMasterMap(CancellationToken cancellation, const LightroomMasterDefinition* restrictTo,
                                            const std::set<std::string>* knownMasterIds) {
  using Map = std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>>;
  if (!restrictTo && versionsForMasterMap_) return {};
  if (restrictTo && versionsForMasterMap_ && versionsForMasterMap_->count(restrictTo->_uuid)) {
    return Map{{restrictTo->_uuid, versionsForMasterMap_->at(restrictTo->_uuid)}};
  }
  if (restrictTo && incrementalVersionsForMasterMap_ && incrementalVersionsForMasterMap_->count(restrictTo->_uuid)) {
    return Map{{restrictTo->_uuid, incrementalVersionsForMasterMap_->at(restrictTo->_uuid)}};
  }
  if (restrictTo && !incrementalVersionsForMasterMap_) {
    incrementalVersionsForMasterMap_.emplace();
    incrementalVersionMap_.emplace();
  }
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  // The caller's list of the catalog's masters when it has one: it is read once per reading.
  std::set<std::string> ownIds;
  if (restrictTo) {
    ownIds.insert(restrictTo->_uuid);
  } else if (!knownMasterIds) {
    ownIds = masterIds();
  }
  const auto& accepted = knownMasterIds && !restrictTo ? *knownMasterIds : ownIds;
  std::unordered_map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>> collected;
  Map result;
  bool complete = true;
  std::optional<std::string> failure;
  if (dbQueue()) {
    try {
      read([&](Database& db) {
        const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
        if (!restrictTo) useLargeReadCache(db);
        std::map<std::int64_t, std::string> incomplete;
        const auto& localGlobal = masterLocalGlobalMap(db, incomplete);
        const auto count = restrictTo ? db.fetchValue<std::int64_t>(q::kVersionsSimpleCountQueryForTargetMaster,
                                                                    {restrictTo->id_local, restrictTo->id_local})
                                      : db.fetchValue<std::int64_t>(q::kVersionsSimpleCountQuery);
        startProgress(ProgressScope::versionScanning, count.value_or(1));
        std::int64_t handled = 0;
        // The versions of the whole catalog come in id_local order, as the rows beside them are
        // scanned; one master's are looked up one by one.
        std::optional<VersionRows> rows;
        if (!restrictTo) rows.emplace(db, previewsFolderPath());
        // One text for every version: their pyramid paths are made from it when asked for.
        const auto previewsFolder =
            std::make_shared<const std::string>(rows ? rows->previewsFolder : previewsFolderPath());
        // The rows are read here, in query order; the versions are built (their develop texts
        // decoded, most of the time of a reading) on the other processors, one batch while the
        // next is read, and taken in reading order. Small batches keep the texts waiting to a
        // few megabytes.
        constexpr std::size_t kBuildBatch = 256;
        const auto take = [&](VersionInput& input) {
          if (input.issue) {
            addIssue(input.issue->kind, CatalogObjectType::version, std::move(input.issue->objectId),
                     std::move(input.issue->message));
            return;
          }
          auto& version = input.version;
          {
            std::lock_guard lock(kwvMutex_);
            kwvMap_[version->_uuid] = std::move(input.tags);
          }
          const auto& stack = version->_adjustments;
          if (stack && stack->decodingError) {
            addIssue(LightroomReadingIssue::Kind::undecodableDevelopSettings, CatalogObjectType::version,
                     version->_uuid,
                     "The develop settings of version " + version->_uuid +
                         " cannot be read; it is carried over unedited: " + *stack->decodingError);
          }
          collected[input.masterUuid].push_back(std::move(version));
        };
        // Each build writes its own input only.
        const auto build = [&](VersionInput& input) {
          if (input.issue) return;
          try {
            buildVersion(input, skipMetadata, previewsFolder);
          } catch (const std::exception& error) {
            const auto id = rowIdentifier(input.row);
            input.version.reset();
            input.issue = LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version,
                                                id, "The version " + id + " cannot be read: " + error.what()};
          }
        };
        platform::PipelinedBatches<VersionInput> batches(kBuildBatch, build, take);
        const auto handle = [&](const Row& row) {
          if (!complete) return;
          if (cancellation && cancellation->isCancelled()) complete = false;
          countProgress(ProgressScope::versionScanning, ++handled);
          auto& input = batches.add();
          input.row = row;
          // Whatever one row holds, it costs that version only.
          try {
            input.idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
            const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
            const auto found = localGlobal.find(masterImage.value_or(input.idLocal));
            if (found == localGlobal.end()) {
              TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Encountered a `nil` masterId when building the "
                                                              "master->version map for LR. Skipping this master."));
              input.issue = LightroomReadingIssue{
                  LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version,
                  optionalColumn<std::string>(row, "id_global").value_or("id_local=" + std::to_string(input.idLocal)),
                  "The version has no master in the catalog."};
            } else if (!accepted.count(found->second)) {
              batches.dropLast();
              return;
            } else {
              input.masterUuid = found->second;
              input.master = restrictTo;
              if (!restrictTo && masterMap_) {
                const auto m = masterMap_->find(found->second);
                if (m != masterMap_->end()) input.master = m->second.get();
              }
              input.ownVersion = input.master && input.master->id_local == input.idLocal &&
                                 dynamic_cast<const LightroomPhotoMetadata*>(input.master->_metadata.get());
              // Rows the build would refuse are refused here, before the rows beside are read.
              requireColumn<std::string>(row, "id_global", "Adobe_images");
              readVersionRows(db, input, rows ? &*rows : nullptr);
            }
          } catch (const std::exception& error) {
            const auto id = rowIdentifier(row);
            input.issue = LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version,
                                                id, "The version " + id + " cannot be read: " + error.what()};
          }
          batches.addedOne();
        };
        if (restrictTo) {
          db.forEachRow(q::kVersionsForMasterQuery, {restrictTo->id_local, restrictTo->id_local}, handle);
        } else {
          db.forEachRow(q::kVersionsQuery, {}, handle);
        }
        batches.finish();
      });
    } catch (const std::exception& error) {
      // A statement interrupted for a cancellation is no failure.
      if (cancellation && cancellation->isCancelled()) {
        complete = false;
      } else {
        failure = error.what();
        TREMOLINE_KIT_LOG(LogLevel::severe,
                          "Unexpected error while building the versions map: " + std::string(error.what()));
      }
    }
    // Observers see the pass end, whether it completed, failed or was cancelled.
    completeProgress(ProgressScope::versionScanning);
  }
  // A pass cut short by an error is never cached, nor passed off as the catalog's versions.
  if (failure) {
    if (!restrictTo) versionsForMasterMap_.reset();
    throw CatalogError(CatalogError::Case::cannotAccessVersion,
                       "Cannot read the versions of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  {
    std::vector<std::string> ids;
    ids.reserve(collected.size());
    for (const auto& entry : collected) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (auto& id : ids) {
      auto list = std::move(collected[id]);
      result.emplace_hint(result.end(), std::move(id), std::move(list));
    }
  }
  // Only a whole, uncancelled reading becomes the cache; the callers of a whole reading look
  // there rather than in a copy.
  if (complete) {
    if (!restrictTo) {
      versionsForMasterMap_ = std::move(result);
      return {};
    } else {
      for (const auto& [masterUuid, list] : result) {
        (*incrementalVersionsForMasterMap_)[masterUuid] = list;
        for (const auto& version : list) (*incrementalVersionMap_)[version->_uuid] = version;
      }
    }
  } else if (!complete) {
    versionsForMasterMap_.reset();
  }
  return result;
}

void LightroomCatalogHelper::buildVersion(VersionInput& input, bool skipMetadata,
                                          const std::shared_ptr<const std::string>& previewsFolder) const {
  const Row& row = input.row;
  const auto* master = input.master;
  const auto idLocal = input.idLocal;
  const auto rating = optionalColumn<std::int64_t>(row, "rating").value_or(0);
  auto v = std::make_shared<LightroomVersionDefinition>(requireColumn<std::string>(row, "id_global", "Adobe_images"),
                                                        input.masterUuid);
  v->modelId = idLocal;
  v->_isMasterVersion = !optionalColumn<std::int64_t>(row, "masterImage").has_value();
  const auto fileFormat = optionalColumn<std::string>(row, "fileFormat");
  const bool isRawFile = optionalColumn<bool>(row, "isRawFile").value_or(false);
  v->_hasRawMaster = (fileFormat && *fileFormat == "RAW") || isRawFile;
  v->_versionName = optionalText(row, "copyName");
  v->_versionNumber = -1;
  v->hasAdjustments = true;
  v->hasEnabledAdjustments = true;
  if (const auto recorded = recordedCaptureTime(row, false)) {
    v->_captureDate = recorded->date;
    v->_captureDateOffset = recorded->utcOffset;
  }
  if (master) {
    v->_masterPath = master->_masterPath;
    v->_masterFileIsOffline = master->_pathResolution == "offline";
    v->_masterPixelWidth = master->_pixelWidth;
    v->_masterPixelHeight = master->_pixelHeight;
    if (master->lrOrientation) v->_masterOrientation = exifOrientation(*master->lrOrientation);
  }
  const auto fw = numberColumn(row, "fileWidth");
  const auto fh = numberColumn(row, "fileHeight");
  if (fw && fh) {
    v->_masterFileWidth = fw;
    v->_masterFileHeight = fh;
  }
  v->lrOrientation = lrImageOrientationFromRawValue(optionalColumn<std::string>(row, "orientation").value_or("AB"));
  std::optional<Adobe_imageDevelopSettings> develop;
  auto developFailure = std::move(input.developFailure);
  if (!developFailure && input.develop) {
    try {
      develop = Adobe_imageDevelopSettings::decode(std::move(*input.develop));
    } catch (const std::exception& error) {
      developFailure = error.what();
    }
  }
  input.develop.reset();
  const bool swap = v->lrOrientation && swapsDimensions(*v->lrOrientation);
  if (develop && develop->croppedWidth && develop->croppedHeight) {
    if (!v->lrOrientation) {
      v->_pixelWidth = v->_masterPixelWidth;
      v->_pixelHeight = v->_masterPixelHeight;
    } else {
      v->_pixelWidth = swap ? develop->croppedHeight : develop->croppedWidth;
      v->_pixelHeight = swap ? develop->croppedWidth : develop->croppedHeight;
    }
  } else if (!v->lrOrientation || !v->_masterFileWidth || !v->_masterFileHeight) {
    v->_pixelWidth = v->_masterPixelWidth;
    v->_pixelHeight = v->_masterPixelHeight;
  } else {
    v->_pixelWidth = swap ? v->_masterFileHeight : v->_masterFileWidth;
    v->_pixelHeight = swap ? v->_masterFileWidth : v->_masterFileHeight;
  }
  const auto preview = pyramidPreviewData_.find(idLocal);
  if (preview != pyramidPreviewData_.end()) {
    v->pyramidUuid = std::make_shared<const std::string>(preview->second.uuid);
    v->_digest = preview->second.digest;
    v->_previewsFolder = previewsFolder;
  } else if (master && master->fileUuid && develop && develop->digest) {
    v->_digest = develop->digest;
    v->pyramidUuid = master->fileUuid;
    v->_previewsFolder = previewsFolder;
  }
  v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchtime"));
  if (!v->_lastEditedDate) v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "copyCreationTime"));
  v->_lastMetadataSyncDate = q::referenceDateFromReal(valueOf(row, "lastSynchronizedTimestamp"));
  v->_changeTag = optionalColumn<std::int64_t>(row, "touchCount");

  if (developFailure) {
    v->buildAdjustmentsWithoutData(*developFailure, skipMetadata);
  } else {
    v->buildAdjustmentsFromData(develop, isRawFile, skipMetadata, developInterner_.get());
  }
  develop.reset();

  // The master's own version has the master's rows: they were read a moment ago with the master.
  const auto* masterMetadata =
      input.ownVersion ? dynamic_cast<const LightroomPhotoMetadata*>(master->_metadata.get()) : nullptr;
  std::shared_ptr<LightroomPhotoMetadata> metadata;
  if (masterMetadata) {
    metadata = std::make_shared<LightroomPhotoMetadata>(*masterMetadata, master->_captureDate, v->_captureDate, rating);
  } else {
    const auto decoded = [&]<class Record>(const std::optional<Row>& found) -> std::optional<Record> {
      if (!found) return std::nullopt;
      return Record::decode(*found);
    };
    const auto iptc = decoded.operator()<AgLibraryIPTC>(input.iptc);
    auto harvestedIptc = decoded.operator()<AgHarvestedIptcMetadata>(input.harvestedIptc);
    auto harvestedExif = decoded.operator()<AgHarvestedExifMetadata>(input.harvestedExif);
    // Decoded for its checks only: the packet is read back from the catalog when it is asked for.
    const auto additional = decoded.operator()<Adobe_AdditionalMetadata>(input.additional);
    metadata = std::make_shared<LightroomPhotoMetadata>(
        iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
        std::move(harvestedIptc), storedXmp(additional.has_value(), idLocal), metadataHelper_,
        master ? master->_captureDate : std::nullopt, v->_captureDate, rating);
  }
  metadata->setDateOffsets(master ? master->_captureDateOffset : std::nullopt, v->_captureDateOffset);
  // The version's row holds its orientation, the user's turns included.
  if (v->lrOrientation) metadata->setOrientation(exifOrientation(*v->lrOrientation));
  v->_metadata = std::move(metadata);
  input.iptc.reset();
  input.harvestedIptc.reset();
  input.harvestedExif.reset();
  input.additional.reset();

  const auto pick = optionalColumn<std::int64_t>(row, "pick").value_or(0);
  v->_flagStatus = pick == -1 ? PhotoStatusFlag::rejected : pick == 1 ? PhotoStatusFlag::picked : PhotoStatusFlag::none;
  v->_colorTag = photoColorTagFromColorName(optionalColumn<std::string>(row, "colorLabels"));

  input.tags.clear();
  for (const auto& link : input.keywords) input.tags.push_back(AgLibraryKeywordImage::decode(link).tag);
  input.keywords.clear();
  input.version = std::move(v);
}

// ---- Masters a part at a time -------------------------------------------------------------

bool LightroomCatalogHelper::forEachMasterChunk(CancellationToken cancellation, std::size_t chunkSize,
                                                const std::function<void(MasterChunk&)>& take) {
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  // Masters already read whole are handed over from memory.
  if (masterMap_) {
    const auto all = values(*masterMap_);
    for (std::size_t begin = 0; begin < all.size(); begin += chunkSize) {
      if (cancellation && cancellation->isCancelled()) return false;
      MasterChunk chunk;
      for (std::size_t i = begin; i < std::min(all.size(), begin + chunkSize); ++i) {
        chunk.masters.push_back(all[i]);
        if (auto list = versions(*all[i])) chunk.versions.emplace(all[i]->uuid(), std::move(*list));
      }
      take(chunk);
    }
    return true;
  }
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  buildImportMaps();
  if (!dbQueue()) return true;
  bool complete = true;
  std::optional<std::string> failure;
  std::int64_t offline = 0;
  try {
    read([&](Database& db) {
      const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
      useLargeReadCache(db);
      readChangeTags(db);
      const auto smartPreviews = std::make_shared<const std::string>(smartPreviewsFolderPath());
      const auto previewsFolder = std::make_shared<const std::string>(previewsFolderPath());
      platform::RootResolutions roots;
      // The masters come in id_global order, as masters() gives them; the rows beside each part are
      // read with one statement per table.
      auto masterRows = db.prepare(q::kMastersPhotoQuery);
      std::vector<MasterInput> inputs;
      while (masterRows.step()) {
        if (cancellation && cancellation->isCancelled()) {
          complete = false;
          return;
        }
        inputs.emplace_back();
        inputs.back().row = masterRows.row();
        if (inputs.size() < chunkSize) continue;
        takeMasterChunk(db, inputs, skipMetadata, smartPreviews, previewsFolder, roots, offline, take);
        inputs.clear();
      }
      if (!inputs.empty())
        takeMasterChunk(db, inputs, skipMetadata, smartPreviews, previewsFolder, roots, offline, take);
    });
  } catch (const std::exception& error) {
    // A statement interrupted for a cancellation is no failure.
    if (cancellation && cancellation->isCancelled()) {
      complete = false;
    } else {
      failure = error.what();
      TREMOLINE_KIT_LOG(LogLevel::error, "Error while reading the LR masters: " + std::string(error.what()));
    }
  }
  if (failure) {
    throw CatalogError(CatalogError::Case::cannotAccessMaster,
                       "Cannot read the masters of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  if (complete) offlineMasters_ = offline;
  return complete;
}

void LightroomCatalogHelper::takeMasterChunk(Database& db, std::vector<MasterInput>& inputs, bool skipMetadata,
                                             const std::shared_ptr<const std::string>& smartPreviews,
                                             const std::shared_ptr<const std::string>& previewsFolder,
                                             platform::RootResolutions& roots, std::int64_t& offline,
                                             const std::function<void(MasterChunk&)>& take) {
  // The rows beside these masters, one statement per table.
  std::vector<std::int64_t> files, images;
  files.reserve(inputs.size());
  images.reserve(inputs.size());
  for (const auto& input : inputs) {
    if (const auto file = optionalColumn<std::int64_t>(input.row, "rootFile")) files.push_back(*file);
    if (const auto image = optionalColumn<std::int64_t>(input.row, "id_local")) images.push_back(*image);
  }
  const std::string imageList = lightroomKeyList(images);
  {
    MasterRows rows(db, *smartPreviews, additionalRowsSql_, lightroomKeyList(files), imageList);
    for (auto& input : inputs) {
      try {
        readMasterRows(db, input, &rows);
      } catch (const std::exception& error) {
        input.error = error.what();
      }
    }
  }
  // Built on every processor (the roots found are shared: they lock themselves).
  std::vector<std::size_t> slots(inputs.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  platform::concurrentForEach(slots, [&](std::size_t i) {
    auto& input = inputs[i];
    if (input.error) return;
    try {
      buildMaster(input, skipMetadata, smartPreviews, &roots);
    } catch (const std::exception& error) {
      input.master.reset();
      input.error = error.what();
    }
  });
  MasterChunk chunk;
  // Each master row's uuid, built or not: a version names its master by its row.
  std::unordered_map<std::int64_t, std::pair<std::string, const LightroomMasterDefinition*>> byLocal;
  for (auto& input : inputs) {
    const auto idLocal = optionalColumn<std::int64_t>(input.row, "id_local");
    const auto idGlobal = optionalColumn<std::string>(input.row, "id_global");
    if (idLocal && idGlobal) byLocal[*idLocal] = {*idGlobal, nullptr};
    if (input.error) {
      const auto id = rowIdentifier(input.row);
      addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::master, id,
               "The master " + id + " cannot be read: " + *input.error);
      continue;
    }
    const auto& master = input.master;
    if (!master) {
      if (masterTrigger()) masterTrigger()->trigger(CatalogError::CatalogReadError::missingFilePath);
      continue;
    }
    if (input.isOffline) ++offline;
    masterLocalRoots_.insert(input.localRoot);
    byLocal[master->id_local] = {master->_uuid, master.get()};
    chunk.masters.push_back(master);
  }
  // Their versions: the masters' own rows and their virtual copies, in id_local order as versions()
  // takes them.
  std::vector<VersionInput> versionInputs;
  const std::string versionsSql = std::string(q::kVersionsQuery) +
                                  " AND (ma.id_local IN (SELECT value FROM json_each(?1)) OR ma.masterImage IN "
                                  "(SELECT value FROM json_each(?1))) ORDER BY ma.id_local";
  db.forEachRow(versionsSql, {imageList}, [&](const Row& row) {
    versionInputs.emplace_back();
    auto& input = versionInputs.back();
    input.row = row;
    try {
      input.idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
      const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
      const auto found = byLocal.find(masterImage.value_or(input.idLocal));
      if (found == byLocal.end()) {
        versionInputs.pop_back();
        return;
      }
      input.masterUuid = found->second.first;
      input.master = found->second.second;
      input.ownVersion = input.master && input.master->id_local == input.idLocal &&
                         dynamic_cast<const LightroomPhotoMetadata*>(input.master->_metadata.get());
      requireColumn<std::string>(row, "id_global", "Adobe_images");
    } catch (const std::exception& error) {
      const auto id = rowIdentifier(row);
      input.issue = LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version, id,
                                          "The version " + id + " cannot be read: " + error.what()};
    }
  });
  std::vector<std::int64_t> versionImages;
  versionImages.reserve(versionInputs.size());
  for (const auto& input : versionInputs)
    if (!input.issue) versionImages.push_back(input.idLocal);
  {
    VersionRows rows(db, *previewsFolder, lightroomKeyList(versionImages));
    for (auto& input : versionInputs) {
      if (input.issue) continue;
      try {
        readVersionRows(db, input, &rows);
      } catch (const std::exception& error) {
        const auto id = rowIdentifier(input.row);
        input.issue = LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version, id,
                                            "The version " + id + " cannot be read: " + error.what()};
      }
    }
  }
  slots.resize(versionInputs.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  platform::concurrentForEach(slots, [&](std::size_t i) {
    auto& input = versionInputs[i];
    if (input.issue) return;
    try {
      buildVersion(input, skipMetadata, previewsFolder);
    } catch (const std::exception& error) {
      const auto id = rowIdentifier(input.row);
      input.version.reset();
      input.issue = LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version, id,
                                          "The version " + id + " cannot be read: " + error.what()};
    }
  });
  for (auto& input : versionInputs) {
    if (input.issue) {
      addIssue(input.issue->kind, CatalogObjectType::version, std::move(input.issue->objectId),
               std::move(input.issue->message));
      continue;
    }
    auto& version = input.version;
    // Its keywords go with it: the reader keeps no map of the versions it hands over.
    version->keywordTags = std::move(input.tags);
    const auto& stack = version->_adjustments;
    if (stack && stack->decodingError) {
      addIssue(LightroomReadingIssue::Kind::undecodableDevelopSettings, CatalogObjectType::version, version->_uuid,
               "The develop settings of version " + version->_uuid +
                   " cannot be read; it is carried over unedited: " + *stack->decodingError);
    }
    chunk.versions[input.masterUuid].push_back(std::move(version));
  }
  versionInputs.clear();
  inputs.clear();
  take(chunk);
}

std::vector<VersionDefinitionPtr> LightroomCatalogHelper::versions(CancellationToken cancellation) {
  if (versionMap_) {
    std::vector<VersionDefinitionPtr> cached;
    for (const auto& [id, version] : *versionMap_) cached.push_back(version);
    return cached;
  }
  if (!masterMap_) masters(cancellation);
  if (cancellation && cancellation->isCancelled()) return {};
  const auto ids = masterIds();
  const auto uncached = versionsToMasterMap(cancellation, nullptr, &ids);
  if (cancellation && cancellation->isCancelled()) return {};
  const auto& map = versionsForMasterMap_ ? *versionsForMasterMap_ : uncached;
  std::map<std::string, std::shared_ptr<LightroomVersionDefinition>> byId;
  // No structured binding: the log line captures the name, which clang 14 refuses for a binding.
  for (const auto& entry : map) {
    const auto& masterUuid = entry.first;
    if (!ids.count(masterUuid)) {
      TREMOLINE_KIT_LOG(LogLevel::error, "Rejecting version for masterId " + masterUuid + " in catalog " +
                                             catalogFileName() + " as it does not appear to be valid");
      continue;
    }
    for (const auto& version : entry.second) byId[version->_uuid] = version;
  }
  std::vector<VersionDefinitionPtr> result;
  for (const auto& [id, version] : byId) result.push_back(version);
  // A reading that did not complete is not remembered.
  if (versionsForMasterMap_) versionMap_ = std::move(byId);
  return result;
}

std::optional<std::vector<VersionDefinitionPtr>> LightroomCatalogHelper::versions(const MasterDefinition& forMaster) {
  if (incrementalVersionsForMasterMap_) {
    const auto it = incrementalVersionsForMasterMap_->find(forMaster.uuid());
    if (it != incrementalVersionsForMasterMap_->end())
      return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
  }
  if (!masterMap_) masters(nullptr);
  // Looked up in the cached map, never in a copy of it: a writer asks once per master.
  std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>> uncached;
  if (!versionsForMasterMap_) uncached = versionsToMasterMap(nullptr, nullptr);
  const auto& map = versionsForMasterMap_ ? *versionsForMasterMap_ : uncached;
  const auto it = map.find(forMaster.uuid());
  if (it == map.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VersionDefinitionPtr LightroomCatalogHelper::version(const std::string& forId) {
  if (incrementalVersionMap_) {
    const auto it = incrementalVersionMap_->find(forId);
    if (it != incrementalVersionMap_->end()) return it->second;
  }
  if (!versionMap_) versions(nullptr);
  if (!versionMap_) return nullptr;
  const auto it = versionMap_->find(forId);
  return it == versionMap_->end() ? nullptr : it->second;
}

bool LightroomCatalogHelper::hasVersion(const std::string& forId) {
  return versionsForMasterMap_ && versionMap_ && versionMap_->count(forId);
}

std::optional<std::vector<VersionDefinitionPtr>> LightroomCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  const auto* master = dynamic_cast<const LightroomMasterDefinition*>(&forMaster);
  if (!master) return std::nullopt;
  const auto map = versionsToMasterMap(nullptr, master);
  const auto it = map.find(master->_uuid);
  if (it == map.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
}

std::optional<std::int64_t> LightroomCatalogHelper::incrementalMasterCount() {
  return masterMap_ ? static_cast<std::int64_t>(masterMap_->size()) : 0;
}

// ---- Albums and folders --------------------------------------------------------------------

std::shared_ptr<LightroomAlbumDefinition> LightroomCatalogHelper::buildAlbum(Database& db, const Row& row,
                                                                             bool withMembers) {
  const auto id = requireColumn<std::int64_t>(row, "id_local", "AgLibraryCollection");
  auto album = std::make_shared<LightroomAlbumDefinition>(std::to_string(id), optionalText(row, "name").value_or(""));
  if (const auto parent = valueOf(row, "parent"); !parent.isNull()) {
    if (const auto p = parent.toInteger()) album->_parentUuid = std::to_string(*p);
  }
  if (!withMembers) return album;
  db.forEachRow(q::kCollectionsContentQuery, {id}, [&](const Row& content) {
    if (const auto uuid = optionalColumn<std::string>(content, "id_global")) album->addVersionUuid(*uuid);
  });
  try {
    db.forEachRow(q::kCollectionOrderQuery, {id}, [&](const Row& member) {
      if (const auto uuid = optionalColumn<std::string>(member, "id_global")) {
        album->_orderedVersionsUuids.push_back(*uuid);
      }
    });
  } catch (const std::exception&) {
    album->_orderedVersionsUuids.clear();  // a catalog without positions keeps the set order
  }
  return album;
}

std::set<std::string> LightroomCatalogHelper::albumIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kCollectionsAllIdsQuery, {}, [&](const Row& row) {
        if (const auto id = optionalColumn<std::int64_t>(row, "id_local")) ids.insert(std::to_string(*id));
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::albums() { return readAlbums(true); }
std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::albumsWithoutMembers() { return readAlbums(false); }

std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::readAlbums(bool withMembers) {
  std::vector<AlbumDefinitionPtr> result;
  try {
    read([&](Database& db) {
      const auto rows = db.fetchAll(q::kCollectionsCollectionQuery);
      for (const auto& row : rows) result.push_back(buildAlbum(db, row, withMembers));
    });
  } catch (const std::exception&) {
  }
  return result;
}

AlbumDefinitionPtr LightroomCatalogHelper::album(const std::string& forId) {
  AlbumDefinitionPtr result;
  try {
    read([&](Database& db) {
      const auto row = db.fetchOne(q::kCollectionsSingleCollectionQuery, {forId});
      if (row) result = buildAlbum(db, *row);
    });
  } catch (const std::exception&) {
  }
  return result;
}

std::optional<bool> LightroomCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = album(forId);
  if (!found) return std::nullopt;
  return !found->parentUuid().has_value();
}

std::vector<std::string> LightroomCatalogHelper::folderIds() {
  std::vector<std::string> ids;
  for (const auto& [id, folder] : organizationFolders_) ids.push_back(id);
  return ids;
}

OrganizationFolderPtr LightroomCatalogHelper::folder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  return it == organizationFolders_.end() ? nullptr : it->second;
}

std::optional<bool> LightroomCatalogHelper::isRootFolder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  if (it == organizationFolders_.end()) return std::nullopt;
  return !it->second->_parentUuid.has_value();
}

std::vector<std::shared_ptr<LightroomSmartAlbumDefinition>> LightroomCatalogHelper::smartCollections() {
  std::vector<std::shared_ptr<LightroomSmartAlbumDefinition>> result;
  try {
    read([&](Database& db) {
      if (!db.hasTable("AgLibraryCollectionContent")) return;
      db.forEachRow(q::kSmartCollectionsQuery, {rawValue(LRCollectionType::SmartCollection)}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "id_local");
        if (!id) return;
        const auto parent = optionalColumn<std::int64_t>(row, "parent");
        result.push_back(std::make_shared<LightroomSmartAlbumDefinition>(
            std::to_string(*id), optionalText(row, "name").value_or(""),
            parent ? std::optional<std::string>(std::to_string(*parent)) : std::nullopt,
            optionalColumn<std::string>(row, "content").value_or("")));
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "'" + catalogFileName() + "' : cannot read the smart collections: " + error.what());
  }
  return result;
}

std::vector<std::shared_ptr<SmartAlbumDefinition>> LightroomCatalogHelper::smartAlbums() {
  const auto collections = smartCollections();
  return {collections.begin(), collections.end()};
}

// ---- Volumes -------------------------------------------------------------------------------

std::vector<FileVolumePtr> LightroomCatalogHelper::fileVolumes() {
  std::vector<FileVolumePtr> result;
  for (const auto& [uuid, volume] : fileVolumes_) result.push_back(volume);
  return result;
}

std::int64_t LightroomCatalogHelper::masterCount(const FileVolume& on) {
  const std::string path = on.url();
  const std::string startupName = CatalogVolume::startupVolume().name();
  const bool startup = path.rfind("/Volumes/", 0) != 0 || path == (fs::path("/Volumes") / startupName).string();
  std::int64_t sum = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kRootFolderCountQuery, {}, [&](const Row& row) {
        const auto absolutePath = optionalColumn<std::string>(row, "absolutePath");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        if (!absolutePath || !count) return;
        if (startup ? absolutePath->rfind("/Volumes/", 0) != 0 : hasPathPrefix(*absolutePath, path)) sum += *count;
      });
    });
  } catch (const std::exception&) {
  }
  return sum;
}

// ---- Keywords ------------------------------------------------------------------------------

std::optional<std::vector<CatalogKeyword>> LightroomCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  const auto keywordsOf = [&](const std::vector<std::int64_t>& ids) {
    std::vector<CatalogKeyword> result;
    for (const auto id : ids) {
      if (auto keyword = kwm_->keyword(id)) result.push_back(*keyword);
    }
    return result;
  };
  // A version read with its part of the catalog carries its keywords.
  if (const auto* version = dynamic_cast<const LightroomVersionDefinition*>(forPhoto); version && version->keywordTags)
    return keywordsOf(*version->keywordTags);
  std::lock_guard lock(kwvMutex_);
  const auto it = kwvMap_.find(forPhoto->uuid());
  if (it == kwvMap_.end()) return std::nullopt;
  return keywordsOf(it->second);
}

// ---- Stacks --------------------------------------------------------------------------------

void LightroomCatalogHelper::buildStacksIfNeeded() {
  if (stacks_) return;
  stacks_.emplace();
  if (!dbQueue()) return;
  const auto buildKind = [&](Database& db, bool collection) {
    const auto rows = db.fetchAll(collection ? q::kCollectionStacksQuery : q::kFolderStacksQuery);
    for (const auto& row : rows) {
      const char* table = collection ? "AgLibraryCollectionStack" : "AgLibraryFolderStack";
      auto stack = std::make_shared<LightroomStackDefinition>();
      const auto id = requireColumn<std::int64_t>(row, "id_local", table);
      stack->_uuid = requireColumn<std::string>(row, "id_global", table);
      stack->_isExpanded = !optionalColumn<bool>(row, "collapsed").value_or(false);
      stack->text = optionalColumn<std::string>(row, "text").value_or("");
      stack->type = collection ? LightroomStackDefinition::LightroomStackType::CollectionStack
                               : LightroomStackDefinition::LightroomStackType::FolderStack;
      if (collection) {
        stack->_scope = std::make_shared<LightroomStackScope>(requireColumn<std::int64_t>(row, "collection", table));
      }
      db.forEachRow(collection ? q::kCollectionStackMembersQuery : q::kFolderStackMembersQuery, {id},
                    [&](const Row& member) {
                      // A member whose image is gone has no uuid; it is left out.
                      if (const auto uuid = optionalColumn<std::string>(member, "id_global")) {
                        stack->_versionUuids.push_back(*uuid);
                      }
                    });
      (*stacks_)[stack->_uuid] = stack;
    }
  };
  try {
    read([&](Database& db) { buildKind(db, false); });
    read([&](Database& db) { buildKind(db, true); });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unexpected error while building stacks: " + std::string(error.what()));
  }
}

std::set<std::string> LightroomCatalogHelper::stackIds() {
  buildStacksIfNeeded();
  std::set<std::string> ids;
  for (const auto& [id, stack] : *stacks_) ids.insert(id);
  return ids;
}

StackDefinitionPtr LightroomCatalogHelper::stack(const std::string& forId) {
  buildStacksIfNeeded();
  const auto it = stacks_->find(forId);
  return it == stacks_->end() ? nullptr : it->second;
}

std::vector<StackDefinitionPtr> LightroomCatalogHelper::stacks() {
  buildStacksIfNeeded();
  std::vector<StackDefinitionPtr> result;
  for (const auto& [id, stack] : *stacks_) result.push_back(stack);
  return result;
}

// ---- Videos ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kVideoRowsQuery =
    "     SELECT * from AgVideoInfo agvi  LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n     LEFT "
    "OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n     LEFT OUTER JOIN AGLibraryImportImage im "
    "ON im.image = ai.id_local  WHERE ai.masterImage IS NULL";
constexpr std::string_view kVideoIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\nLEFT OUTER JOIN Adobe_images ai ON agvi.image = "
    "ai.id_local\nWHERE ai.masterImage IS NULL";
constexpr std::string_view kVideoVersionRowsQuery =
    "        SELECT *, ai.id_local as aiIdLocal, ai.touchTime, ai.copyCreationTime  from AgVideoInfo agvi\n            "
    "            LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n                        LEFT OUTER "
    "JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n                        LEFT OUTER JOIN "
    "AGLibraryImportImage im ON im.image = ai.id_local";
constexpr std::string_view kVideoCountQuery =
    "SELECT count(*) from AgVideoInfo agvi LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local WHERE "
    "ai.masterImage IS NULL";
constexpr std::string_view kVideoVersionCountQuery = "SELECT count(*) from AgVideoInfo";
constexpr std::string_view kAllVideoImageIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\nLEFT OUTER JOIN Adobe_images ai ON agvi.image = "
    "ai.id_local";

}  // namespace

std::set<std::string> LightroomCatalogHelper::videoIds() { return idSet(kVideoIdsQuery, "uuid"); }

std::vector<VideoMasterDefinitionPtr> LightroomCatalogHelper::videos(CancellationToken cancellation) {
  if (videoMap_) {
    std::vector<VideoMasterDefinitionPtr> cached;
    for (const auto& [id, video] : *videoMap_) cached.push_back(video);
    return cached;
  }
  std::map<std::string, std::shared_ptr<LightroomVideoMasterDefinition>> result;
  buildImportMaps();
  bool keepGoing = true;
  bool failed = false;
  // The folders of the videos, whose clusters become the video root folders.
  auto trie = std::make_unique<core::FilePathTrie>(true);
  try {
    read([&](Database& db) {
      std::int64_t count = 1;
      try {
        count = db.fetchValue<std::int64_t>(kVideoCountQuery).value_or(1);
      } catch (const std::exception&) {
        // The count only sizes the progress.
      }
      startProgress(ProgressScope::videoScanning, count);
      std::int64_t handled = 0;
      db.forEachRow(kVideoRowsQuery, {}, [&](const Row& row) {
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        countProgress(ProgressScope::videoScanning, ++handled);
        try {
          auto v = std::make_shared<LightroomVideoMasterDefinition>();
          v->_uuid = requireColumn<std::string>(row, "id_global", "Adobe_images");
          const auto rootFile = requireColumn<std::int64_t>(row, "rootFile", "Adobe_images");
          // The image's own id: the video row's id_local stands left of it under the same name.
          const auto image = requireColumn<std::int64_t>(row, "image", "AgVideoInfo");
          const auto rating = optionalColumn<std::int64_t>(row, "rating").value_or(0);
          v->_name = optionalText(row, "copyName");
          if (const auto recorded = recordedCaptureTime(row, true)) {
            v->_captureDate = recorded->date;
            v->_captureDateOffset = recorded->utcOffset;
          }
          if (const auto import = optionalColumn<std::int64_t>(row, "import")) {
            if (const auto session = importSession(std::to_string(*import))) v->_importUuid = session->uuid();
          }
          v->_duration = numberColumn(row, "duration");
          if (const auto file = AgLibraryFile::fetch(db, rootFile)) {
            const auto folder = metadataHelper_._lrFolders.find(file->folder);
            const auto root = folder == metadataHelper_._lrFolders.end()
                                  ? metadataHelper_._lrRootFolder.end()
                                  : metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
            if (root != metadataHelper_._lrRootFolder.end()) {
              const std::string fileName =
                  file->fileExtension.empty() ? file->baseName : file->baseName + "." + file->fileExtension;
              if (root->second.relativePathFromCatalog) {
                v->imagePath =
                    (fs::path(*root->second.relativePathFromCatalog) / folder->second.pathFromRoot / fileName).string();
                v->imageEnclosingFolderPath = fs::path(*v->imagePath).parent_path().string();
              }
              const auto located =
                  locateFile(root->second, (fs::path(folder->second.pathFromRoot) / fileName).string());
              const auto local = located.isOffline ? std::nullopt : std::optional(located.path);
              v->_videoPath = located.path;
              v->_pathResolution = located.resolution;
              trie->insert(fs::path(*v->_videoPath).parent_path().string());
              if (!v->_name) v->_name = file->baseName;
              std::error_code error;
              if (local && fs::is_regular_file(*local, error)) {
                const auto size = fs::file_size(*local, error);
                if (!error) v->_fileSize = size;
              }
            }
          }
          v->_videoFormat =
              v->imagePath ? videoTypeFromFileExtension(pathExtension(*v->imagePath)) : VideoType::Unknown;
          v->_fileWidth = numberColumn(row, "fileWidth");
          v->_fileHeight = numberColumn(row, "fileHeight");
          const auto iptc = AgLibraryIPTC::fetch(db, image);
          auto harvestedIptc = AgHarvestedIptcMetadata::fetch(db, image);
          auto harvestedExif = AgHarvestedExifMetadata::fetch(db, image);
          const auto additional = Adobe_AdditionalMetadata::fetch(db, image);
          auto metadata = std::make_shared<LightroomPhotoMetadata>(
              iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
              std::move(harvestedIptc), additional ? std::optional(additional->xmp) : std::nullopt, metadataHelper_,
              v->_captureDate, std::nullopt, rating);
          metadata->setDateOffsets(v->_captureDateOffset, std::nullopt);
          v->_metadata = std::move(metadata);
          v->caption = v->_metadata->caption();
          v->copyright = v->_metadata->copyright();
          result[v->_uuid] = v;
          if (v->_importUuid && importMasterMap_) (*importMasterMap_)[*v->_importUuid].push_back(v->_uuid);
        } catch (const LightroomRecordError& error) {
          const auto id = optionalColumn<std::string>(row, "id_global").value_or("?");
          addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::videoMaster, id,
                   "The video " + id + " cannot be read: " + error.what());
        }
      });
    });
  } catch (const std::exception& error) {
    failed = true;
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while getting the videos of Lightroom catalog " + catalogFileName() +
                                           " : " + error.what());
  }
  std::vector<VideoMasterDefinitionPtr> list;
  if (!keepGoing) return list;
  for (const auto& [id, video] : result) list.push_back(video);
  if (!failed) {
    videoMap_ = std::move(result);
    registerVideoRootFolders(trie->collectPaths());
    videoFolderRootTrie_ = std::move(trie);
  }
  return list;
}

VideoMasterDefinitionPtr LightroomCatalogHelper::video(const std::string& forId) {
  if (!videoMap_) videos(nullptr);
  if (!videoMap_) return nullptr;
  const auto it = videoMap_->find(forId);
  return it == videoMap_->end() ? nullptr : it->second;
}

std::vector<std::string> LightroomCatalogHelper::videoFolders() {
  if (!videoMap_) videos(nullptr);
  if (!videoFolderRootTrie_) return {};
  return videoFolderRootTrie_->allPaths();
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::videoFolders(const std::string& inFolder) {
  if (!videoMap_) videos(nullptr);
  if (!videoFolderRootTrie_) return std::nullopt;
  return videoFolderRootTrie_->paths(inFolder);
}

std::vector<MasterRootFolder> LightroomCatalogHelper::videoRootFolders() {
  if (!videoMap_) videos(nullptr);
  std::vector<MasterRootFolder> result;
  for (const auto& [path, root] : videoRootFolders_) result.push_back(root);
  return result;
}

std::optional<MasterRootFolder> LightroomCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  if (!videoFolderRootTrie_) return std::nullopt;
  const auto cluster = videoFolderRootTrie_->clusterPath(fs::path(forVideoPath).parent_path().string());
  if (!cluster) return std::nullopt;
  const auto it = videoRootFolders_.find(*cluster);
  if (it == videoRootFolders_.end()) return std::nullopt;
  return it->second;
}

void LightroomCatalogHelper::registerVideoRootFolders(const std::vector<std::string>& paths) {
  for (const auto& path : paths) videoRootFolders_.insert_or_assign(path, MasterRootFolder{path});
}

std::set<std::string> LightroomCatalogHelper::videoVersionIds() { return idSet(kAllVideoImageIdsQuery, "uuid"); }

std::vector<VideoVersionDefinitionPtr> LightroomCatalogHelper::videoVersions(CancellationToken cancellation) {
  if (videoVersionMap_) {
    std::vector<VideoVersionDefinitionPtr> cached;
    for (const auto& [id, version] : *videoVersionMap_) cached.push_back(version);
    return cached;
  }
  if (!videoMap_) videos(nullptr);
  const auto videoMasters = videoIds();
  std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>> perMaster;
  bool keepGoing = true;
  bool failed = false;
  try {
    read([&](Database& db) {
      std::map<std::int64_t, std::string> incomplete;
      const auto& localGlobal = masterLocalGlobalMap(db, incomplete);
      std::int64_t count = 1;
      try {
        count = db.fetchValue<std::int64_t>(kVideoVersionCountQuery).value_or(1);
      } catch (const std::exception&) {
      }
      startProgress(ProgressScope::videoScanning, count);
      std::int64_t handled = 0;
      db.forEachRow(kVideoVersionRowsQuery, {}, [&](const Row& row) {
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        countProgress(ProgressScope::videoScanning, ++handled);
        try {
          const auto image = requireColumn<std::int64_t>(row, "aiIdLocal", "Adobe_images");
          const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
          const auto found = localGlobal.find(masterImage.value_or(image));
          // A copy whose master is no video image of the catalog cannot be placed.
          if (found == localGlobal.end() || !videoMasters.count(found->second)) return;
          auto v = std::make_shared<LightroomVideoVersionDefinition>(
              requireColumn<std::string>(row, "id_global", "Adobe_images"), found->second);
          v->_isMasterVersion = !masterImage.has_value();
          v->_versionName = optionalText(row, "copyName");
          if (videoMap_) {
            const auto master = videoMap_->find(found->second);
            if (master != videoMap_->end()) v->_masterPath = master->second->_videoPath;
          }
          v->_masterFileWidth = numberColumn(row, "fileWidth");
          v->_masterFileHeight = numberColumn(row, "fileHeight");
          const auto develop = Adobe_imageDevelopSettings::fetch(db, image);
          if (develop && develop->croppedWidth && develop->croppedHeight) {
            v->_pixelWidth = develop->croppedWidth;
            v->_pixelHeight = develop->croppedHeight;
          } else {
            v->_pixelWidth = v->_masterFileWidth;
            v->_pixelHeight = v->_masterFileHeight;
          }
          v->_rotation = 0;
          v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchTime"));
          if (!v->_lastEditedDate) v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "copyCreationTime"));
          const auto iptc = AgLibraryIPTC::fetch(db, image);
          auto harvestedIptc = AgHarvestedIptcMetadata::fetch(db, image);
          auto harvestedExif = AgHarvestedExifMetadata::fetch(db, image);
          const auto additional = Adobe_AdditionalMetadata::fetch(db, image);
          v->_metadata = std::make_shared<LightroomPhotoMetadata>(
              iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
              std::move(harvestedIptc), additional ? std::optional(additional->xmp) : std::nullopt, metadataHelper_,
              std::nullopt, std::nullopt, optionalColumn<std::int64_t>(row, "rating").value_or(0));
          const auto pick = optionalColumn<std::int64_t>(row, "pick").value_or(0);
          v->_flagStatus = pick == -1  ? PhotoStatusFlag::rejected
                           : pick == 1 ? PhotoStatusFlag::picked
                                       : PhotoStatusFlag::none;
          v->_colorTag = photoColorTagFromColorName(optionalColumn<std::string>(row, "colorLabels"));
          std::vector<std::int64_t> tags;
          for (const auto& link : AgLibraryKeywordImage::fetchAll(db, image)) tags.push_back(link.tag);
          {
            std::lock_guard lock(kwvMutex_);
            kwvMap_[v->_uuid] = std::move(tags);
          }
          perMaster[found->second].push_back(v);
        } catch (const LightroomRecordError& error) {
          const auto id = optionalColumn<std::string>(row, "id_global").value_or("?");
          addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::videoVersion, id,
                   "The video version " + id + " cannot be read: " + error.what());
        }
      });
    });
  } catch (const std::exception& error) {
    failed = true;
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Unexpected error while building the versions map: " + std::string(error.what()));
  }
  std::vector<VideoVersionDefinitionPtr> list;
  if (!keepGoing) return list;
  std::map<std::string, std::shared_ptr<LightroomVideoVersionDefinition>> byId;
  for (const auto& [master, versions] : perMaster) {
    for (const auto& version : versions) byId[version->_uuid] = version;
  }
  for (const auto& [id, version] : byId) list.push_back(version);
  if (!failed) {
    videoVersionsForMasterMap_ = std::move(perMaster);
    videoVersionMap_ = std::move(byId);
  }
  return list;
}

std::optional<std::vector<VideoVersionDefinitionPtr>> LightroomCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  if (!videoVersionsForMasterMap_) videoVersions(nullptr);
  if (!videoVersionsForMasterMap_) return std::nullopt;
  const auto it = videoVersionsForMasterMap_->find(forVideo.uuid());
  if (it == videoVersionsForMasterMap_->end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VideoVersionDefinitionPtr LightroomCatalogHelper::videoVersion(const std::string& forId) {
  if (!videoVersionMap_) videoVersions(nullptr);
  if (!videoVersionMap_) return nullptr;
  const auto it = videoVersionMap_->find(forId);
  return it == videoVersionMap_->end() ? nullptr : it->second;
}

// ---- Faces ---------------------------------------------------------------------------------

void LightroomCatalogHelper::buildFacesIfNeeded() {
  if (photoFaces_) return;
  photoFaces_.emplace();
  try {
    read([&](Database& db) {
      db.forEachRow(q::kPeopleQuery, {}, [&](const Row& row) {
        const auto uuid = optionalColumn<std::string>(row, "id_global");
        const auto name = optionalText(row, "name");
        if (!uuid || !name) return;
        photoFaces_->insert_or_assign(
            *uuid, LightroomFaceDefinition(*uuid, *name, *name, std::nullopt,
                                           requireColumn<std::int64_t>(row, "id_local", "AgLibraryKeyword")));
      });
    });
  } catch (const std::exception& error) {
    const std::string message =
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
    TREMOLINE_KIT_LOG(LogLevel::severe, message);
    throw CatalogError(CatalogError::Case::cannotAccessFaces, message);
  }
}

std::vector<LightroomFaceDefinition> LightroomCatalogHelper::faces() {
  buildFacesIfNeeded();
  std::vector<LightroomFaceDefinition> result;
  for (const auto& [uuid, face] : *photoFaces_) result.push_back(face);
  return result;
}

std::optional<LightroomFaceDefinition> LightroomCatalogHelper::face(const std::string& withUuid) {
  buildFacesIfNeeded();
  const auto it = photoFaces_->find(withUuid);
  if (it == photoFaces_->end()) return std::nullopt;
  return it->second;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::readDetectedFaces(
    std::string_view query, const core::db::StatementArguments& arguments,
    const std::function<std::string(const Row&)>& faceIdOf) {
  std::vector<DetectedFacePtr> result;
  if (!hasFaceTables_) return result;
  try {
    read([&](Database& db) {
      db.forEachRow(query, arguments, [&](const Row& row) {
        const auto tlx = numberColumn(row, "tl_x"), tly = numberColumn(row, "tl_y"), trx = numberColumn(row, "tr_x"),
                   try_ = numberColumn(row, "tr_y"), blx = numberColumn(row, "bl_x"), bly = numberColumn(row, "bl_y"),
                   brx = numberColumn(row, "br_x"), bry = numberColumn(row, "br_y");
        const auto version = optionalColumn<std::string>(row, "versionUuid");
        if (!tlx || !tly || !trx || !try_ || !blx || !bly || !brx || !bry || !version) return;
        if (auto face = makeDetectedFace(*version, faceIdOf(row), *tlx, *trx, *bly, *try_, *bry,
                                         optionalColumn<std::string>(row, "imageOrientation"))) {
          result.push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
        }
      });
    });
  } catch (const std::exception& error) {
    const std::string message =
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
    TREMOLINE_KIT_LOG(LogLevel::severe, message);
    throw CatalogError(CatalogError::Case::cannotAccessDetectedFaces, message);
  }
  return result;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::unnamedDetectedFaces() {
  return readDetectedFaces(q::kUnnamedFacesQuery, {}, [](const Row& row) {
    return "unnamed-" + std::to_string(optionalColumn<std::int64_t>(row, "id_local").value_or(0));
  });
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const LightroomFaceDefinition& forFace) {
  return readDetectedFaces(q::kFacesOfPersonQuery, {forFace.keywordTag},
                           [&forFace](const Row&) { return forFace.uuid; });
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces() {
  std::vector<DetectedFacePtr> result;
  for (const auto& [version, faces] : facesForVersions_) result.insert(result.end(), faces.begin(), faces.end());
  return result;
}

DetectedFacePtr LightroomCatalogHelper::detectedFace(const std::string& withUuid) {
  const auto bar = withUuid.find('|');
  if (bar == std::string::npos) return nullptr;
  const auto it = facesForVersions_.find(withUuid.substr(0, bar));
  if (it == facesForVersions_.end()) return nullptr;
  for (const auto& face : it->second) {
    if (face->uuid() == withUuid) return face;
  }
  return nullptr;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const std::string& forId) {
  const auto person = face(forId);
  if (!person) return {};
  return detectedFaces(*person);
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const VersionDefinition& inVersion) {
  const auto it = facesForVersions_.find(inVersion.uuid());
  if (it == facesForVersions_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

std::vector<std::string> LightroomCatalogHelper::detectedFaceUuids(const VersionDefinition& version) {
  const auto* lightroom = dynamic_cast<const LightroomVersionDefinition*>(&version);
  if (!lightroom) {
    throw CatalogAPIError(CatalogAPIError::Case::unexpectedObjectPassedToCatalogAPI,
                          "the version " + version.uuid() + " is not a version of a Lightroom catalog");
  }
  const auto& inVersion = *lightroom;
  std::vector<std::string> result;
  if (!hasFaceTables_) return result;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kFaceNamesOfVersionQuery, {inVersion.modelId}, [&](const Row& row) {
        if (const auto uuid = optionalColumn<std::string>(row, "uuid")) result.push_back(*uuid);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the face names of the Lightroom catalog '" +
                                            catalogFileName() + "' : " + error.what());
    throw CatalogError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what());
  }
  return result;
}

}  // namespace tremoline::kit
