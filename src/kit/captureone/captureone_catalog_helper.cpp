#include "kit/captureone/captureone_catalog_helper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/file_path_trie.h"
#include "kit/captureone/captureone_photo_source.h"
#include "kit/captureone/captureone_queries.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_app.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_signature.h"
#include "kit/support/file_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using namespace captureone_detail;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;
using Q = CaptureOneSQLQuery;

namespace {

// Marks a lock file as written by this program; never compared.
constexpr std::string_view kLockMarker = "TremolineC1Lock01";

std::string extensionOf(const std::string& path) {
  auto extension = fs::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return extension;
}

std::uintmax_t sizeOrZero(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return 0;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

// ---- Errors --------------------------------------------------------------------------------

CaptureOneError::CaptureOneError(Case errorCase, std::string detail, const std::string& message)
    : KitError(message), case_(errorCase), detail_(std::move(detail)) {}

std::string CaptureOneError::localizationKey(Case errorCase) {
  static const char* names[] = {"malformedAdjustmentsInDB",
                                "unsupportedAdjustmentsSetting",
                                "missingData",
                                "unrecognizedDBVersion",
                                "noAdjustmentsInDB",
                                "failedToInitialize"};
  return std::string("CaptureOneError.") + names[static_cast<int>(errorCase)] + ".localizedDescription";
}

std::string CaptureOneError::localizedDescription() const {
  const auto pattern = platform::localized(localizationKey(case_));
  if (case_ == Case::malformedAdjustmentsInDB || case_ == Case::unsupportedAdjustmentsSetting ||
      case_ == Case::missingData) {
    return platform::formatText(pattern, {detail_});
  }
  return pattern;
}

// ---- Finding the database --------------------------------------------------------------------

namespace {

// The files with the extension in the folder and in its direct subfolders, largest first; a size that
// cannot be read counts 0, and equal sizes keep the order they were found in.
std::optional<std::string> largestDatabase(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> candidates;
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (extensionOf(entry.string()) == extension) {
      candidates.push_back(entry);
      continue;
    }
    std::error_code inner;
    if (!fs::is_directory(entry, inner)) continue;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(entry, inner), end; !inner && it != end; it.increment(inner)) {
      if (extensionOf(it->path().string()) == extension) children.push_back(it->path());
    }
    std::sort(children.begin(), children.end());
    candidates.insert(candidates.end(), children.begin(), children.end());
  }
  if (candidates.empty()) return std::nullopt;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const fs::path& a, const fs::path& b) { return sizeOrZero(a) > sizeOrZero(b); });
  return candidates.front().string();
}

}  // namespace

std::optional<std::string> CaptureOneCatalogHelper::databaseURL(const std::string& from) {
  const auto extension = extensionOf(from);
  if (extension == "cocatalogdb") return from;
  std::error_code error;
  if (extension == "cocatalog") {
    TREMOLINE_KIT_LOG(LogLevel::info, "Accessing a CaptureOne catalog from is standard envelope");
  } else {
    if (!fs::is_directory(from, error)) return std::nullopt;
    TREMOLINE_KIT_LOG(LogLevel::info, "Accessing a CaptureOne catalog from a directory envelope");
  }
  return largestDatabase(from, "cocatalogdb");
}

// ---- Construction ----------------------------------------------------------------------------

std::shared_ptr<CaptureOneCatalogHelper> CaptureOneCatalogHelper::make(
    const std::string& path, const CatalogHelperConfiguration& configuration) {
  if (path.empty()) return nullptr;
  auto package = path;
  // A database named directly stands for its package: the one its file lies in, whatever link names it.
  if (extensionOf(package) == "cocatalogdb")
    package = fs::path(catalogPathFollowingLink(package)).parent_path().string();
  std::error_code error;
  if (!fs::is_directory(package, error)) return nullptr;
  auto reader = std::make_shared<CaptureOneCatalogHelper>(package, configuration);
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

CaptureOneCatalogHelper::CaptureOneCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)), catalogUUID_(placeholderCatalogUUID()) {}

CaptureOneCatalogHelper::~CaptureOneCatalogHelper() {
  // The lock is released while this class's releaseLock can still run.
  try {
    unLoad();
  } catch (const std::exception&) {
  }
}

void CaptureOneCatalogHelper::unLoad() {
  // Photos that let their metadata go make it again from this database: once it is gone, they have none.
  if (photoSource_) photoSource_->close();
  photoSource_.reset();
  SQLiteDatabaseCatalogHelper::unLoad();
}

std::optional<std::string> CaptureOneCatalogHelper::mainDatabaseUrl() const { return databaseURL(getCatalogURL()); }

std::optional<std::string> CaptureOneCatalogHelper::walDatabaseUrl() const {
  const auto main = mainDatabaseUrl();
  if (!main) return std::nullopt;
  return fs::path(*main).replace_extension(".cocatalogdb-wal").string();
}

std::optional<std::string> CaptureOneCatalogHelper::writeLockUrl() const {
  return (fs::path(getCatalogURL()) / "writelock").string();
}

bool CaptureOneCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) const {
  switch (hint) {
    case CatalogLoadingHint::failable:
      TREMOLINE_KIT_LOG(LogLevel::info,
                        "Accessing the original C1 database (and save copy time) because the access is allowed to "
                        "fail (C1 running = no).");
      return false;
    case CatalogLoadingHint::forceCopy:
      TREMOLINE_KIT_LOG(LogLevel::info,
                        "Accessing a copy of the C1 database because the 'copy' was forced by the caller.");
      return true;
    default:
      TREMOLINE_KIT_LOG(LogLevel::info, "Accessing the original C1 database using a copy (safe mode).");
      return true;
  }
}

std::string CaptureOneCatalogHelper::catalogFileName() const { return fs::path(getCatalogURL()).stem().string(); }

CatalogType CaptureOneCatalogHelper::getCatalogType() const {
  return isSession() ? CatalogType::captureOneSession() : CatalogType::captureOne();
}

std::string CaptureOneCatalogHelper::thumbnailPath(const CaptureOneVersionDefinition& version) const {
  return *thumbnailFolder() + '/' + CaptureOneVersionDefinition::thumbnailFileName(version.variantPK());
}

std::shared_ptr<const std::string> CaptureOneCatalogHelper::thumbnailFolder() const {
  return std::make_shared<const std::string>((fs::path(getCatalogURL()) / "Cache" / "Thumbnails").string());
}

std::int64_t CaptureOneCatalogHelper::entity(std::string_view name) const {
  const auto it = pk_.find(std::string(name));
  return it == pk_.end() ? kUnknownEntity : it->second;
}

std::string CaptureOneCatalogHelper::catalogFailureMessage(const std::string& prefix, const std::string& error) const {
  return prefix + catalogFileName() + "' : " + error;
}

void CaptureOneCatalogHelper::addIssue(CatalogObjectType type, std::string id, std::string message) {
  std::lock_guard lock(mutex_);
  TREMOLINE_KIT_LOG(LogLevel::severe, message);
  issues_.push_back({type, std::move(id), std::move(message)});
}

void CaptureOneCatalogHelper::addVariantIssue(std::int64_t variant, std::string id, std::string message) {
  std::lock_guard lock(mutex_);
  TREMOLINE_KIT_LOG(LogLevel::severe, message);
  variantIssues_.insert_or_assign(
      variant, CaptureOneReadingIssue{CatalogObjectType::version, std::move(id), std::move(message)});
}

std::vector<CaptureOneReadingIssue> CaptureOneCatalogHelper::readingIssues() const {
  std::lock_guard lock(mutex_);
  auto issues = issues_;
  for (const auto& [variant, issue] : variantIssues_) issues.push_back(issue);
  return issues;
}

std::vector<HasReadingLosses::Loss> CaptureOneCatalogHelper::readingLosses() const {
  std::vector<Loss> losses = captureAlbumLosses_;
  losses.insert(losses.end(), orphanLosses_.begin(), orphanLosses_.end());
  losses.insert(losses.end(), groupPlacementLosses_.begin(), groupPlacementLosses_.end());
  losses.insert(losses.end(), keywordPlacementLosses_.begin(), keywordPlacementLosses_.end());
  {
    std::lock_guard lock(skippedTimesMutex_);
    for (const auto& [uuid, loss] : skippedTimes_) losses.push_back(loss);
  }
  {
    std::lock_guard lock(outsideSessionMutex_);
    for (const auto& [uuid, loss] : outsideSession_) losses.push_back(loss);
  }
  {
    std::lock_guard lock(ratingLossesMutex_);
    for (const auto& [uuid, loss] : ratingLosses_) losses.push_back(loss);
    for (const auto& [uuid, loss] : keywordTextLosses_) losses.push_back(loss);
    for (const auto& [uuid, loss] : annotationLosses_) losses.push_back(loss);
  }
  for (const auto& issue : readingIssues()) {
    // A master is left out when its file cannot be placed; a variant loses only its adjustments.
    const bool version = issue.objectType == CatalogObjectType::version;
    losses.push_back({version ? Loss::Kind::unreadableEdits : Loss::Kind::unreadable,
                      version ? CatalogObjectProxy::Case::version : CatalogObjectProxy::Case::master, issue.objectId,
                      issue.message});
  }
  return losses;
}

// ---- The lock ----------------------------------------------------------------------------------

void CaptureOneCatalogHelper::acquireLock(const std::string& owner, CatalogLoadingHint hint) {
  if (hint == CatalogLoadingHint::failable || isOpeningACopy()) return;
  const auto url = writeLockUrl();
  if (!url) return;
  std::error_code error;
  if (fs::exists(*url, error)) {
    std::ifstream in(*url, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.bad() && text.str().rfind(owner, 0) == 0) return;
    throw CatalogError(CatalogError::Case::lockedByAnotherApp,
                       "the Capture One catalog '" + getCatalogURL() + "' is locked by another program (" + *url + ")");
  }
  // Exclusive creation: two readers never both believe they hold the lock.
  FILE* file = std::fopen(url->c_str(), "wx");
  bool written = file != nullptr;
  if (file) {
    const std::string content = owner + "\n" + std::string(kLockMarker);
    written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    written = std::fclose(file) == 0 && written;
  }
  if (!written) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "Failed to acquire a 'Dravon ingestion' lock on the C1 database because of error: " + *url);
    throw CatalogError::cannotLoad("cannot write the lock file '" + *url + "'");
  }
  TREMOLINE_KIT_LOG(LogLevel::info, "Acquired 'Dravon ingestion' lock on the C1 database");
}

void CaptureOneCatalogHelper::releaseLock(const std::string& owner) {
  if (isOpeningACopy()) return;
  const auto url = writeLockUrl();
  std::error_code error;
  if (!url || !fs::exists(*url, error)) return;
  std::ifstream in(*url, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  if (text.str().rfind(owner, 0) == 0) {
    fs::remove(*url);
    return;
  }
  TREMOLINE_KIT_LOG(LogLevel::error, "Cannot release a lock that is not ours: " + text.str());
}

// ---- The load ----------------------------------------------------------------------------------

bool CaptureOneCatalogHelper::performLoad(CatalogLoadingHint hint) {
  if (dbQueue()) return true;
  bool opened = false;
  try {
    opened = SQLiteDatabaseCatalogHelper::performLoad(hint);
    if (!opened) return false;
    read([&](Database& db) {
      const auto version = getDatabaseVersion(db);
      if (!version) {
        throw CaptureOneError(CaptureOneError::Case::unrecognizedDBVersion, {},
                              "the Capture One database of '" + getCatalogURL() + "' has no readable version");
      }
      dbVersion_ = *version;
      initEntities(db);
      initDocumentInfo(db);
      initSessionTrash(db);
      initCollections(db);
      initOrganizationFolders(db);
      initCaptureAlbums(db);
      initOrphanedCollections(db);
      initVolumes(db);
      initKeywords(db);
      metadataHelper_.load(db);
    });
  } catch (const std::exception& error) {
    unLoad();
    if (dynamic_cast<const CatalogError*>(&error)) throw;
    throw CatalogError::cannotLoad("Cannot read the Capture One catalog '" + getCatalogURL() + "': " + error.what());
  }
  return opened;
}

std::optional<std::int64_t> CaptureOneCatalogHelper::getDatabaseVersion(Database& db) {
  try {
    const auto row = db.fetchOne(sqlText(Q::InfoAppVersion));
    if (!row) return std::nullopt;
    appVersion_ = field<std::string>(*row, "ZAUTHOR");
    return field<std::int64_t>(*row, "ZVERSION");
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Unable to compute the dbVersion of the CaptureOne catalog '", error.what()));
    return std::nullopt;
  }
}

void CaptureOneCatalogHelper::initEntities(Database& db) {
  try {
    db.forEachRow(sqlText(Q::GetEntities), {}, [&](const Row& row) {
      const auto number = field<std::int64_t>(row, "Z_ENT");
      const auto name = field<std::string>(row, "ZNAME");
      if (number && name) pk_[*name] = *number;
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Unexpected DB error while executing " + std::string(sqlText(Q::GetEntities)));
    throw CaptureOneError(CaptureOneError::Case::failedToInitialize, {},
                          "cannot read the entities of '" + getCatalogURL() + "': " + error.what());
  }
}

void CaptureOneCatalogHelper::initDocumentInfo(Database& db) {
  try {
    const auto row = db.fetchOne(sqlText(Q::DocumentInfo));
    if (!row) return;
    if (catalogUUID_ == placeholderCatalogUUID()) {
      if (auto uuid = field<std::string>(*row, "ZDOCUMENTUUID")) catalogUUID_ = *uuid;
    }
    if (const auto type = field<std::int64_t>(*row, "ZDOCUMENTTYPE")) {
      docType_ = documentTypeFromRawValue(*type).value_or(CaptureOneDocumentType::unknown);
      if (*type == -1) docType_ = CaptureOneDocumentType::unknown;
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Unable to get the catalog info of the CaptureOne catalog '", error.what()));
  }
}

// What the user threw away lies in the Trash folder the session names, whichever row that is; a
// database without the column keeps the usual row.
void CaptureOneCatalogHelper::initSessionTrash(Database& db) {
  if (!isSession()) return;
  try {
    if (const auto trash = db.fetchValue<std::int64_t>(kSessionTrashLocationQuery, {entity("Session")}))
      sessionTrashLocation_ = *trash;
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::debug,
                      catalogFailureMessage("No Trash folder named in the CaptureOne session '", error.what()));
  }
}

void CaptureOneCatalogHelper::initCollections(Database& db) {
  try {
    const auto project = entity("ProjectCollection");
    const auto group = entity("VirtualFolderCollection");
    pkOfRoot_ = db.fetchValue<std::int64_t>(sqlText(Q::FindPKOfRoot), {project}).value_or(0);
    pkOfImportSessionRoot_ = db.fetchValue<std::int64_t>(sqlText(Q::FindPKOfImportSessionRoot), {group}).value_or(0);
    pkOfCaptureSessionRoot_ = db.fetchValue<std::int64_t>(sqlText(Q::FindPKOfCaptureSessionRoot), {group}).value_or(0);
  } catch (const std::exception& error) {
    // Standard output carries the command's own output: the failure goes to the log only.
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      catalogFailureMessage(
                          "Unable to compute the list of import Sessions  of the CaptureOne catalog '", error.what()));
    throw CaptureOneError(CaptureOneError::Case::failedToInitialize, {},
                          "cannot read the collections of '" + getCatalogURL() + "': " + error.what());
  }
}

std::optional<std::string> CaptureOneCatalogHelper::parentUuidOf(const Row& row) const {
  const auto parent = field<std::int64_t>(row, "ZPARENT");
  const auto parentEntity = field<std::int64_t>(row, "ZPARENT_ENT");
  if (!parent || !parentEntity || *parent == pkOfRoot_) return std::nullopt;
  return uuidFor(*parent, *parentEntity, catalogUUID_);
}

void CaptureOneCatalogHelper::initOrganizationFolders(Database& db) {
  try {
    const auto rows = db.fetchAll(sqlText(Q::GetAllProjectsOrFoldersForEntities), {entity("VirtualFolderCollection")});
    organizationFolders_.clear();
    for (const auto& row : rows) {
      const auto pk = field<std::int64_t>(row, "Z_PK");
      // The session groups are the catalog's own, whether they have a parent or not.
      if (!pk || *pk == pkOfImportSessionRoot_ || *pk == pkOfCaptureSessionRoot_) continue;
      const auto ent = field<std::int64_t>(row, "Z_ENT");
      if (!ent) {
        TREMOLINE_KIT_LOG(LogLevel::warning, "Skipping the group row " + std::to_string(*pk) + " without entity");
        continue;
      }
      // A name gone from a damaged catalog is an empty one: the group still holds its albums.
      const auto uuid = uuidFor(*pk, *ent, catalogUUID_);
      organizationFolders_[uuid] = std::make_shared<CaptureOneOrganizationFolder>(
          uuid, field<std::string>(row, "ZNAME").value_or(""), parentUuidOf(row),
          field<std::int64_t>(row, "ZCOLLECTIONINDEX"));
    }
    placeGroupsInRings();
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Error while retrieving the Organizational Folders (Groups) of the CaptureOne catalog '",
                              error.what()));
  }
}

void CaptureOneCatalogHelper::initVolumes(Database& db) {
  try {
    const auto rows = db.fetchAll(sqlText(Q::GetAllVolumes));
    fileVolumes_.clear();
    volumeOfLocation_.clear();
    std::map<std::string, std::string> seen;
    for (const auto& row : rows) {
      const auto pk = field<std::int64_t>(row, "Z_PK");
      const auto ent = field<std::int64_t>(row, "Z_ENT");
      if (!pk || !ent) {
        TREMOLINE_KIT_LOG(LogLevel::warning, "Skipping a path location without key or entity");
        continue;
      }
      const auto uuid = uuidFor(*pk, *ent, catalogUUID_);
      const auto name = field<std::string>(row, "ZVOLUME").value_or("Untitled");
      if (const auto it = seen.find(name); it != seen.end()) {
        volumeOfLocation_[std::to_string(*pk)] = it->second;
        continue;
      }
      const bool online = catalogVolumeService().localMountPoint(name).has_value();
      fileVolumes_[uuid] = std::make_shared<CaptureOneFileVolume>(uuid, std::nullopt, name, online);
      seen[name] = uuid;
      volumeOfLocation_[std::to_string(*pk)] = uuid;
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      catalogFailureMessage("Error while retrieving the Volumes of the C1 catalog '", error.what()));
  }
}

void CaptureOneCatalogHelper::initKeywords(Database& db) {
  try {
    std::vector<ZKEYWORD> records;
    db.forEachRow("SELECT * FROM ZKEYWORD", {}, [&](const Row& row) { records.push_back(ZKEYWORD::decode(row)); });
    for (const auto& record : records) {
      if (!record.Z_ENT || !record.Z_PK || !record.ZNAME) {
        TREMOLINE_KIT_LOG(LogLevel::warning, "Skipping a keyword row without key, entity or name");
        continue;
      }
      if (kwm_->keyword(*record.Z_PK)) continue;
      CatalogKeyword keyword(*record.Z_PK);
      keyword._uuid = uuidFor(*record.Z_PK, *record.Z_ENT, catalogUUID_);
      keyword.name = *record.ZNAME;
      keyword.parent = record.ZPARENT;
      std::string lower = *record.ZNAME;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      keyword.searchName = lower;
      keyword.isReferenced = true;
      kwm_->add(keyword);
    }
    kwm_->replaceUUIDsWithPathHashes();
    for (const auto& keyword : kwm_->allKeywords()) {
      // A damaged catalog may chain its keywords in a cycle: the walk stops at a keyword seen before.
      std::vector<std::string> names;
      std::set<std::int64_t> visited;
      std::optional<CatalogKeyword> current = keyword;
      while (current && visited.insert(current->id).second) {
        names.push_back(current->name.value_or("???"));
        if (!current->parent) break;
        current = kwm_->keyword(*current->parent);
      }
      std::string path;
      for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "|") + *it;
      kwPathToPK_[path] = keyword.id;
      kwPathMostCommas_ =
          std::max(kwPathMostCommas_, static_cast<std::size_t>(std::count(path.begin(), path.end(), ',')));
    }
    // Cut after the paths are known: the photos' texts name their keywords by the walked paths.
    for (const auto& placed : kwm_->placeStrayKeywords()) {
      const auto name = placed.keyword.name.value_or("");
      keywordPlacementLosses_.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::keyword,
                                         name.empty() ? placed.keyword._uuid : name,
                                         "The keyword '" + name + "' of the Capture One catalog '" + catalogFileName() +
                                             "' is placed at the top of the keywords: " + placed.why});
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      catalogFailureMessage("Error while retrieving the Keywords of the C1 catalog '", error.what()));
  }
}

std::vector<std::int64_t> CaptureOneCatalogHelper::keywordIds(const ZVARIANTMETADATA& metadata,
                                                              std::vector<std::string>* namingNone) const {
  std::vector<std::int64_t> ids;
  if (!metadata.ZCONTENT_KEYWORDS) return ids;
  std::vector<std::string> parts;
  std::stringstream stream(*metadata.ZCONTENT_KEYWORDS);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  const auto keyOf = [](const std::string& text) { return text.substr(0, text.find("||")); };
  const auto known = [&](const std::string& text) { return kwPathToPK_.count(keyOf(text)) != 0; };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A keyword's own name may hold the separating comma: parts that name no keyword apart are
    // taken together when together they name one.
    std::size_t last = i;
    std::string joined = parts[i];
    bool allKnown = parts[i].empty() || known(parts[i]);
    for (std::size_t j = i + 1;
         j < parts.size() && j <= i + kwPathMostCommas_ && joined.find("||") == std::string::npos; ++j) {
      joined += "," + parts[j];
      allKnown = allKnown && (parts[j].empty() || known(parts[j]));
      if (!allKnown && known(joined)) last = j;
    }
    std::string text = parts[i];
    for (std::size_t j = i + 1; j <= last; ++j) text += "," + parts[j];
    i = last;
    if (text.empty()) continue;
    if (const auto it = kwPathToPK_.find(keyOf(text)); it != kwPathToPK_.end()) {
      ids.push_back(it->second);
    } else if (namingNone && !keyOf(text).empty()) {
      namingNone->push_back(keyOf(text));
    }
  }
  return ids;
}

std::optional<std::vector<CatalogKeyword>> CaptureOneCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  std::lock_guard lock(mutex_);
  // A video's keywords are its variants': read with them.
  if (!videoVersionMap_ && dynamic_cast<const VideoMasterDefinition*>(forPhoto)) readVideoVersions(nullptr);
  const auto ids = kwvMap_.find(forPhoto->uuid());
  if (!ids) return std::nullopt;
  std::vector<CatalogKeyword> result;
  for (const auto id : *ids) {
    if (auto keyword = kwm_->keyword(id)) result.push_back(*keyword);
  }
  return result;
}

// ---- Path locations ------------------------------------------------------------------------------

std::optional<std::string> CaptureOneCatalogMetadataValuesHelper::fullMacPath(const ZPATHLOCATION& location) {
  if (!location.ZMACROOT) return std::nullopt;
  std::string root = *location.ZMACROOT;
  std::string relative = location.ZRELATIVEPATH.value_or("");
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  if (relative.empty()) return root;
  if (root.empty() || root.back() != '/') root += '/';
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  return root + relative;
}

std::optional<std::string> CaptureOneCatalogMetadataValuesHelper::fullWindowsPath(const ZPATHLOCATION& location) {
  if (location.ZMACROOT || !location.ZWINROOT || !platform::VolumeService::isWindowsRecordedPath(*location.ZWINROOT))
    return std::nullopt;
  return platform::VolumeService::normalizedRecordedPath(*location.ZWINROOT + "/" +
                                                         location.ZRELATIVEPATH.value_or(""));
}

void CaptureOneCatalogMetadataValuesHelper::load(Database& db) {
  try {
    std::vector<ZPATHLOCATION> rows;
    db.forEachRow("SELECT * FROM ZPATHLOCATION", {},
                  [&](const Row& row) { rows.push_back(ZPATHLOCATION::decode(row)); });
    pathLocations_.clear();
    core::FilePathTrie trie(true);
    std::vector<std::string> windowsFolders;
    for (const auto& row : rows) {
      if (!row.Z_PK) continue;
      // A managed folder lies inside the document whatever root the recording machine gave it.
      pathLocations_[*row.Z_PK] = row;
      if (!row.ZISRELATIVE || *row.ZISRELATIVE) continue;
      if (row.ZMACROOT) {
        trie.insert(*fullMacPath(row));
      } else if (auto folder = fullWindowsPath(row)) {
        windowsFolders.push_back(std::move(*folder));
      }
    }
    std::vector<ZPATHLOCATION> videos;
    db.forEachRow(sqlText(CaptureOneSQLQuery::VideoLocationQuery), {},
                  [&](const Row& row) { videos.push_back(ZPATHLOCATION::decode(row)); });
    videoPathLocations_ = std::move(videos);
    rootFolders_ = trie.collectPaths();
    // The trie holds this machine's form of paths only: of the folders a Windows machine recorded,
    // the highest are the roots (a drive, a share or a folder of them), so the maps are checked
    // against them before the masters are read.
    std::sort(windowsFolders.begin(), windowsFolders.end());
    windowsFolders.erase(std::unique(windowsFolders.begin(), windowsFolders.end()), windowsFolders.end());
    const auto firstWindowsRoot = rootFolders_.size();
    for (const auto& folder : windowsFolders) {
      const bool below =
          std::any_of(rootFolders_.begin() + static_cast<std::ptrdiff_t>(firstWindowsRoot), rootFolders_.end(),
                      [&](const std::string& root) {
                        return folder.size() > root.size() && folder.rfind(root, 0) == 0 && folder[root.size()] == '/';
                      });
      if (!below) rootFolders_.push_back(folder);
    }
    videoRootFolders_.clear();
    for (const auto& root : rootFolders_) {
      for (const auto& location : videoPathLocations_) {
        if (!location.ZISRELATIVE || *location.ZISRELATIVE) continue;
        const auto full = location.ZMACROOT ? fullMacPath(location) : fullWindowsPath(location);
        if (!full) continue;
        // A root holds a folder when the folder is the root or lies below it.
        if (*full == root || full->rfind(root.back() == '/' ? root : root + "/", 0) == 0) {
          videoRootFolders_.push_back(root);
          break;
        }
      }
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      std::string("Cannot read the path locations of the C1 catalog: ") + error.what());
  }
}

const ZPATHLOCATION* CaptureOneCatalogMetadataValuesHelper::pathLocation(std::int64_t forId) const {
  const auto it = pathLocations_.find(forId);
  return it == pathLocations_.end() ? nullptr : &it->second;
}

std::vector<std::string> CaptureOneCatalogMetadataValuesHelper::allAbsoluteFolderFullPaths() const {
  std::vector<std::string> paths;
  for (const auto& [pk, location] : pathLocations_) {
    if (!location.ZISRELATIVE || *location.ZISRELATIVE) continue;
    if (const auto path = fullMacPath(location)) paths.push_back(*path);
  }
  return paths;
}

// ---- Summary -------------------------------------------------------------------------------------

std::optional<CatalogInfo> CaptureOneCatalogHelper::getInfo() {
  std::lock_guard lock(mutex_);
  if (!info_) info_ = computeInfo();
  return info_;
}

std::optional<CatalogInfo> CaptureOneCatalogHelper::computeInfo() {
  if (!dbQueue()) return std::nullopt;
  std::optional<std::string> url = getCatalogURL();
  if (isSession()) url = mainDatabaseUrl() ? mainDatabaseUrl() : url;
  CatalogInfo info(getCatalogType(), url);
  info.volume = CatalogVolume::fromURL(getCatalogURL(), false);
  info.databaseVersion = std::to_string(dbVersion_);
  info.catalogUUID = catalogUUID_;
  if (appVersion_) {
    std::vector<int> numbers;
    std::stringstream stream(*appVersion_);
    std::string piece;
    while (std::getline(stream, piece, '.') && numbers.size() < 3) {
      if (piece.empty()) continue;
      try {
        numbers.push_back(std::stoi(piece));
      } catch (const std::exception&) {
        numbers.push_back(0);
      }
    }
    numbers.resize(3, 0);
    info.appVersion = SemanticVersion(numbers[0], numbers[1], numbers[2]);
  }
  const auto attempt = [&](const std::string& prefix, auto&& body) {
    try {
      read(body);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, catalogFailureMessage(prefix, error.what()));
    }
  };
  attempt("Unable to compute the photo and video count of the CaptureOne catalog '", [&](Database& db) {
    CatalogPhotoCount photos;
    CatalogVideoCount videos;
    // Counted as the readers read: what the user threw away is not to convert, so not expected.
    const std::int64_t trash = thrownAwayLocation();
    photos.versionCount = db.fetchValue<std::int64_t>(kKeptVariantCountQuery, {trash}).value_or(0);
    videos.versionCount = db.fetchValue<std::int64_t>(kKeptVideoVariantCountQuery, {trash}).value_or(0);
    db.forEachRow(kKeptImageFormatCountQuery, {trash}, [&](const Row& row) {
      const auto format = field<std::string>(row, "ZEXP_FORMAT");
      const auto count = requiredField<std::int64_t>(row, "ZIMAGE", "numrows");
      if (!format) return;
      const auto has = [&](const char* word) { return format->find(word) != std::string::npos; };
      if (has("RAW") || has("DNG")) {
        photos.rawMasterCount += count;
      } else if (has("JPEG")) {
        photos.jpegMasterCount += count;
      } else if (has("PNG") || has("TIFF") || has("HEIC") || has("HEIF") || has("BMP") || has("GIF") || has("PSD") ||
                 has("PSB")) {
        photos.otherMasterCount += count;
      } else if (has("MOVIE")) {
        videos.supportedVideoCount += count;
      } else {
        TREMOLINE_KIT_LOG(LogLevel::severe, "Some unknow fileFormat=" + *format + " combination reached in CaptureOne");
      }
    });
    videos.leaveOut(pairedMotionCount(db));
    info.photoCount = photos;
    info.videoCount = videos;
  });
  attempt("Unable to compute the album count of the CaptureOne catalog '",
          [&](Database& db) { info.albumCount = db.fetchValue<std::int64_t>(sqlText(Q::AlbumCount)).value_or(0); });
  if (info.appVersion && info.appVersion->major >= supported_versions::captureOne20MinimumVersion().major) {
    const auto date = [](const Row& row, const char* column) -> std::optional<Date> {
      const auto seconds = field<double>(row, column);
      if (!seconds) return std::nullopt;
      return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds)));
    };
    attempt("Unable to compute the startDate and endDate of the CaptureOne catalog '", [&](Database& db) {
      if (const auto row = db.fetchOne(sqlText(Q::DateRange))) {
        info.startDate = date(*row, "mindate");
        info.endDate = date(*row, "maxdate");
        info.lastImportDate = date(*row, "lastimportdate");
      }
    });
    attempt("Unable to compute the last edit date of the CaptureOne catalog '", [&](Database& db) {
      if (const auto row = db.fetchOne(sqlText(Q::LastEditDate))) info.lastEditDate = date(*row, "modificationDate");
    });
  }
  return info;
}

std::shared_ptr<CatalogSignature> CaptureOneCatalogHelper::signature() {
  std::lock_guard lock(mutex_);
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  signature_ = std::make_shared<CatalogSignature>(
      false, "CaptureOne", info->databaseVersion, photos.masterCount(), photos.versionCount, videos.masterVideoCount(),
      videos.versionCount, info->albumCount, info->lastImportDate, info->startDate, info->endDate);
  return signature_;
}

// ---- Timeline and volumes -----------------------------------------------------------------------

std::vector<core::CountOnDate> CaptureOneCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> dates;
  try {
    read([&](Database& db) {
      db.forEachRow(sqlText(Q::Timeline), {}, [&](const Row& row) {
        const auto count = requiredField<std::int64_t>(row, "ZIMAGE", "count");
        const auto julian = field<double>(row, "julian");
        if (!julian || !std::isfinite(*julian)) return;
        // Julian day 2440587.5 is 1970-01-01 00:00 UTC.
        const double seconds = std::round((*julian - 2440587.5) * 86400.0);
        if (!metaDateHolds(seconds)) return;
        dates.emplace_back(Date(std::chrono::seconds(static_cast<std::int64_t>(seconds))), count);
      });
    });
  } catch (const std::exception& error) {
    // A stopped read is no fault of the catalog, and part of a timeline is none.
    if (core::db::isInterruption(error)) throw;
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Unable to compute the timeline of the CaptureOne catalog '", error.what()));
  }
  return dates;
}

std::vector<FileVolumePtr> CaptureOneCatalogHelper::fileVolumes() {
  std::vector<FileVolumePtr> volumes;
  for (const auto& [uuid, volume] : fileVolumes_) volumes.push_back(volume);
  return volumes;
}

std::int64_t CaptureOneCatalogHelper::masterCount(const FileVolume& on) {
  // Counted in the database, not from the masters read: those leave movies and trashed images out,
  // and the volume's count is of every image on it.
  const auto volume = CatalogVolume::fromVolumeURL(on.url());
  if (!volume || !dbQueue()) return 0;
  std::int64_t total = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(captureone_detail::kVolumeImageCountQuery, {}, [&](const Row& row) {
        const auto name = field<std::string>(row, "ZVOLUME");
        const auto count = field<std::int64_t>(row, "count");
        // A volume name written decomposed is the same name; the start-up volume is recorded as "/",
        // which is not the name this machine gives it.
        const auto* own = dynamic_cast<const CaptureOneFileVolume*>(&on);
        const bool startup = own && own->name() == "/" && name && *name == "/";
        if (name && count && (startup || compareNormalizedText(*name, volume->name()) == 0)) total += *count;
      });
    });
  } catch (const std::exception&) {
    // A failed read answers what was counted before it.
  }
  return total;
}

std::vector<std::string> CaptureOneCatalogHelper::recordedRoots(const FileVolume& volume) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> roots;
  for (const auto& [pk, uuid] : volumeOfLocation_) {
    if (uuid != volume.uuid()) continue;
    const auto* location = metadataHelper_.pathLocation(std::stoll(pk));
    if (!location) continue;
    if (auto root = CaptureOneCatalogMetadataValuesHelper::fullWindowsPath(*location);
        root && std::find(roots.begin(), roots.end(), *root) == roots.end())
      roots.push_back(std::move(*root));
  }
  return roots;
}

// ---- Progress ------------------------------------------------------------------------------------

void CaptureOneCatalogHelper::startProgress(ProgressScope scope, std::int64_t total) {
  std::lock_guard lock(progressMutex_);
  auto progress = platform::Progress::make(std::max<std::int64_t>(1, total));
  progress_[scope] = progress;
  setProgress(scope, progress);
  publishProgress(scope);
}

void CaptureOneCatalogHelper::stepProgress(ProgressScope scope, std::int64_t counter) {
  std::lock_guard lock(progressMutex_);
  const auto it = progress_.find(scope);
  if (it == progress_.end()) return;
  const auto total = it->second->totalUnitCount();
  const double gain = static_cast<double>(counter - it->second->completedUnitCount()) / static_cast<double>(total);
  if (gain > 0.01 || total - counter <= 1) {
    it->second->setCompletedUnitCount(std::min(counter, total));
    publishProgress(scope);
  }
}

void CaptureOneCatalogHelper::completeProgress(ProgressScope scope) {
  std::lock_guard lock(progressMutex_);
  const auto it = progress_.find(scope);
  if (it == progress_.end()) return;
  it->second->setCompletedUnitCount(it->second->totalUnitCount());
  publishProgress(scope);
}

}  // namespace tremoline::kit
