#include "kit/photos/new_apple_photos_catalog_helper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/file_path_trie.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/photos_adjustment_data.h"
#include "kit/photos/photos_queries.h"
#include "kit/reader/catalog_signature.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/plist/plist.h"
#include "platform/progress/progress.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = photos_detail;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using platform::LogLevel;

namespace {

// Person keywords share the keyword manager with the library's keywords; their ids lie above any
// Z_PK a store hands out.
constexpr std::int64_t kPersonKeywordIdBase = std::int64_t{1} << 48;

// What becomes of an edit made in another application: the editor named by its bundle identifier
// ("com.pixelmatorteam.pixelmator.x"), and why nothing of it is carried.
std::string externalEditText(const PHAdjustmentContainer::EditOrigin& origin) {
  const std::string editor = origin.editorBundleID && !origin.editorBundleID->empty() ? *origin.editorBundleID
                             : origin.formatIdentifier                                ? *origin.formatIdentifier
                                                       : std::string("another application");
  return "The edit made in " + editor +
         " is not carried: Photos keeps it as a rendered picture, not as develop settings; the version is "
         "converted unedited";
}

// The metadata plist is a few hundred bytes; anything near this bound is no Core Data metadata.
const platform::PlistLimits kMetadataPlistLimits{4u * 1024u * 1024u, 64, 100'000};

template <class T>
std::optional<T> optionalColumn(const Row& row, std::string_view name) {
  if (!row.hasColumn(name)) return std::nullopt;
  try {
    return row.get<T>(name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const DatabaseValue& valueOf(const Row& row, std::string_view name) {
  static const DatabaseValue null;
  return row.hasColumn(name) ? row.value(name) : null;
}

// Column positions by name, found once per query: a lookup by name costs more than the value.
class ColumnIndex {
 public:
  // Names are the literals of this file: their addresses tell them apart cheaply.
  std::optional<int> of(const Row& row, std::string_view name) {
    for (const auto& [known, index] : index_)
      if (known == name.data()) return index < 0 ? std::nullopt : std::optional<int>(index);
    const auto index = row.columnIndex(name);
    index_.emplace_back(name.data(), index.value_or(-1));
    return index;
  }

 private:
  std::vector<std::pair<const char*, int>> index_;
};

template <class T>
std::optional<T> optionalColumn(const Row& row, ColumnIndex& columns, std::string_view name) {
  const auto index = columns.of(row, name);
  if (!index) return std::nullopt;
  try {
    return row.get<T>(*index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class T>
T requiredColumn(const Row& row, ColumnIndex& columns, std::string_view name) {
  const auto index = columns.of(row, name);
  return index ? row.require<T>(*index) : row.require<T>(name);
}

const DatabaseValue& valueOf(const Row& row, ColumnIndex& columns, std::string_view name) {
  static const DatabaseValue null;
  const auto index = columns.of(row, name);
  return index ? row.value(*index) : null;
}

std::optional<std::string> textOrBlob(const DatabaseValue& value) {
  if (const auto* text = value.text()) return *text;
  if (const auto* blob = value.blob()) return std::string(blob->begin(), blob->end());
  return std::nullopt;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string replaceExtension(const std::string& name, const std::string& extension) {
  const auto dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

std::string join(const std::string& a, const std::string& b) { return (fs::path(a) / b).string(); }

bool isBelow(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder.back() == '/' ? folder : folder + "/", 0) == 0;
}

// The clusters of the folders; a folder under none (the whole disk would be its cluster) is a
// root of its own.
std::vector<std::string> clusterRoots(core::FilePathTrie& trie, const std::set<std::string>& folders) {
  std::vector<std::string> roots;
  for (auto& root : trie.collectPaths())
    if (!root.empty() && root != "/") roots.push_back(std::move(root));
  for (const auto& folder : folders)
    if (std::none_of(roots.begin(), roots.end(), [&](const std::string& root) { return isBelow(folder, root); }))
      roots.push_back(folder);
  std::sort(roots.begin(), roots.end());
  return roots;
}

}  // namespace

// The families read from the store, built once and then only read.
struct NewApplePhotosCatalogHelper::Content {
  template <class Key, class Value>
  using ArenaMap = std::map<Key, Value, std::less<>, core::ArenaAllocator<std::pair<const Key, Value>>>;
  explicit Content(std::shared_ptr<core::MonotonicArena> memory)
      : arena(std::move(memory)),
        masters(core::ArenaAllocator<int>(arena)),
        versions(core::ArenaAllocator<int>(arena)),
        keywordIds(core::ArenaAllocator<int>(arena)) {}
  // The masters, versions and their metadata and texts, and the nodes of the maps of them: one
  // asset's objects in one place, given back together.
  std::shared_ptr<core::MonotonicArena> arena;
  // Keyed by a view of the object's own uuid, whose text lives in the arena.
  ArenaMap<std::string_view, std::shared_ptr<NewApplePhotosMasterDefinition>> masters;
  ArenaMap<std::string_view, std::shared_ptr<NewApplePhotosVersionDefinition>> versions;
  std::map<std::string, std::shared_ptr<NewApplePhotosVideoMasterDefinition>> videos;
  std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>> videoVersions;
  // Additional-attributes row to its keyword ids (ZKEYWORD.Z_PK), in the join table's order, and
  // each asset uuid (a text in the arena) to its list there.
  std::map<std::int64_t, std::vector<std::int64_t>> keywordLinks;
  ArenaMap<std::string_view, const std::vector<std::int64_t>*> keywordIds;
  // Views of the masters' uuids.
  std::map<std::string, std::vector<std::string_view>> importMasters;
  std::set<std::string> masterFolders, videoFolders;
  // The top folders the referenced files cluster under (each holds files itself, or two folders
  // that do): the roots writers keep the files' layout below.
  std::vector<std::string> masterRoots, videoRoots;
};

// ---- Construction ----------------------------------------------------------------------------

std::shared_ptr<NewApplePhotosCatalogHelper> NewApplePhotosCatalogHelper::make(
    const std::string& path, const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  if (path.empty() || !fs::is_directory(path, error)) return nullptr;
  auto reader = std::make_shared<NewApplePhotosCatalogHelper>(path, configuration);
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

NewApplePhotosCatalogHelper::NewApplePhotosCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)),
      catalogUUID_(platform::randomUUIDText()) {}

NewApplePhotosCatalogHelper::~NewApplePhotosCatalogHelper() { unLoad(); }

std::string NewApplePhotosCatalogHelper::getCatalogName() const {
  auto path = fs::path(getCatalogURL());
  if (path.filename().empty()) path = path.parent_path();
  return path.stem().string();
}

std::optional<std::string> NewApplePhotosCatalogHelper::mainDatabaseUrl() const {
  return join(getCatalogURL(), "database/Photos.sqlite");
}
std::optional<std::string> NewApplePhotosCatalogHelper::walDatabaseUrl() const {
  return join(getCatalogURL(), "database/Photos.sqlite-wal");
}
std::string NewApplePhotosCatalogHelper::catalogOriginalsUrl() const { return join(getCatalogURL(), "originals"); }
std::string NewApplePhotosCatalogHelper::catalogDerivativesUrl() const {
  return join(getCatalogURL(), "resources/derivatives");
}
std::string NewApplePhotosCatalogHelper::catalogRendersUrl() const {
  return join(getCatalogURL(), "resources/renders");
}
std::string NewApplePhotosCatalogHelper::catalogMastersUrl() const { return join(catalogDerivativesUrl(), "masters"); }

template <class F>
auto NewApplePhotosCatalogHelper::read(F&& body) {
  if (!dbQueue()) throw CatalogError::cannotLoad("The Apple Photos library '" + getCatalogURL() + "' is not loaded");
  return dbQueue()->read(std::forward<F>(body));
}

void NewApplePhotosCatalogHelper::addIssue(PhotosReadingIssue issue) {
  TREMOLINE_KIT_LOG(LogLevel::error, issue.objectId + ": " + issue.message);
  std::lock_guard lock(issuesMutex_);
  issues_.push_back(std::move(issue));
}

std::vector<PhotosReadingIssue> NewApplePhotosCatalogHelper::readingIssues() const {
  std::lock_guard lock(issuesMutex_);
  return issues_;
}

std::vector<HasReadingLosses::Loss> NewApplePhotosCatalogHelper::readingLosses() const {
  std::vector<Loss> losses;
  for (const auto& issue : readingIssues()) {
    Loss loss;
    loss.kind = issue.kind == PhotosReadingIssue::Kind::corruptedRow     ? Loss::Kind::unreadable
                : issue.kind == PhotosReadingIssue::Kind::unreadableEdit ? Loss::Kind::unreadableEdits
                : issue.kind == PhotosReadingIssue::Kind::editNotCarried ? Loss::Kind::editNotCarried
                                                                         : Loss::Kind::leftOut;
    loss.object = issue.objectType == CatalogObjectType::videoMaster ? CatalogObjectProxy::Case::videoMaster
                  : issue.objectType == CatalogObjectType::version   ? CatalogObjectProxy::Case::version
                  : issue.objectId == getCatalogName()               ? CatalogObjectProxy::Case::library
                                                                     : CatalogObjectProxy::Case::master;
    loss.objectId = issue.objectId;
    loss.message = issue.message;
    losses.push_back(std::move(loss));
  }
  return losses;
}

// ---- Load ------------------------------------------------------------------------------------

bool NewApplePhotosCatalogHelper::performLoad(CatalogLoadingHint hint) {
  if (dbQueue()) return true;
  loadingHint_ = hint;
  try {
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    read([&](Database& db) { loadStructure(db, hint); });
  } catch (const std::exception& error) {
    // Nothing half-loaded stays: the load can be tried again.
    unLoad();
    if (const auto* catalogError = dynamic_cast<const CatalogError*>(&error)) throw *catalogError;
    throw CatalogError::cannotLoad("Cannot read the Apple Photos library '" + getCatalogURL() + "': " + error.what());
  }
  return true;
}

void NewApplePhotosCatalogHelper::loadStructure(Database& db, CatalogLoadingHint hint) {
  const std::string library = getCatalogURL();
  const auto versionError = [&](const std::string& reason) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot reliably determine the version of the catalog for the Apple Photos "
                      "catalog '" +
                          getCatalogName() + "' : " + reason);
    return CatalogError::cannotLoad("Cannot read the Apple Photos library '" + library + "': " + reason);
  };

  // Core Data metadata: the model version tells the generation apart.
  std::optional<Row> metadata;
  try {
    metadata = db.fetchOne(q::kCatalogUUIDQuery);
  } catch (const std::exception& error) {
    throw versionError(std::string("its Core Data metadata cannot be read (") + error.what() + ")");
  }
  if (!metadata || !metadata->hasColumn("plist") || metadata->isNull("plist"))
    throw versionError("it has no Core Data metadata");
  modelVersion_.reset();
  if (const auto* blob = metadata->value("plist").blob()) {
    try {
      const auto plist = platform::Plist::parse(std::span<const std::uint8_t>(blob->data(), blob->size()),
                                                "Z_METADATA of " + library, kMetadataPlistLimits);
      modelVersion_ = plist.realValue("PLModelVersion");
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, std::string("Undecodable Core Data metadata: ") + error.what());
    }
  }
  generation_ = photosGeneration(modelVersion_);
  if (!generation_.isSupported()) {
    std::string reason =
        "The version of macOS (" + generation_.description() + ") is not yet supported by the Apple Photos reader";
    if (!db.hasTable("ZASSET") || generation_.version == 13)
      reason += "; opening the library once in Photos on macOS 11 or later upgrades it";
    throw versionError(reason);
  }

  if (const auto uuid = optionalColumn<std::string>(*metadata, "uuid")) {
    catalogUUID_ = *uuid;
  } else if (hint == CatalogLoadingHint::standard) {
    throw versionError("it has no unique identifier");
  }

  try {
    pk_.clear();
    db.forEachRow(q::kAllPKs, {}, [&](const Row& row) {
      const auto entity = optionalColumn<std::int64_t>(row, "entity");
      const auto name = optionalColumn<std::string>(row, "name");
      if (entity && name) pk_[*name] = *entity;
    });
  } catch (const std::exception&) {
    throw CatalogError::cannotLoad(
        "The catalog database could not be accessed as expected when loading the catalog "
        "primary keys.");
  }
  schema_ = PhotosSchema::resolve(db, pk_);
  if (!schema_.hasAssetTable) throw versionError("it has no asset table");
  if (!schema_.keywordTable)
    TREMOLINE_KIT_LOG(LogLevel::severe, "The keyword join table of '" + getCatalogName() + "' was not found");
  if (!schema_.albumTable)
    TREMOLINE_KIT_LOG(LogLevel::severe, "The album join table of '" + getCatalogName() + "' was not found");

  referencedAssets_.clear();
  db.forEachRow(q::kAllReferencedAssetsIds, {}, [&](const Row& row) {
    if (const auto id = optionalColumn<std::int64_t>(row, "assetId")) referencedAssets_.insert(*id);
  });

  rawAndJpgResources_.clear();
  const auto addCompanion = [&](const Row& row, const std::optional<std::string>& extension) {
    const auto asset = optionalColumn<std::int64_t>(row, "ZASSET");
    if (!asset || !extension) return;
    std::optional<std::string> fileName;
    if (const auto path = optionalColumn<std::string>(row, "ZPATHRELATIVETOVOLUME"))
      fileName = fs::path(*path).filename().string();
    rawAndJpgResources_[*asset] = {*extension, fileName};
  };
  if (schema_.hasCompactUTI) {
    db.forEachRow(q::kAllRawAndJpgRessources, {}, [&](const Row& row) {
      const auto code = optionalColumn<std::int64_t>(row, "ZCOMPACTUTI");
      addCompanion(row, code ? compactTypeExtension(*code) : std::nullopt);
    });
  } else if (schema_.hasUniformTypeTable) {
    db.forEachRow(q::kAllRawAndJpgRessourcesByUTI, {}, [&](const Row& row) {
      const auto identifier = optionalColumn<std::string>(row, "identifier");
      addCompanion(row, identifier ? uniformTypeExtension(*identifier) : std::nullopt);
    });
  }

  sessionPKToUUID_.clear();
  importMap_.clear();
  db.forEachRow(q::kImportSessions, {entityNumber(pk_, "ImportSession")}, [&](const Row& row) {
    const auto id = optionalColumn<std::int64_t>(row, "modelId");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!id || !uuid) return;
    sessionPKToUUID_[*id] = *uuid;
    importMap_[*uuid] =
        std::make_shared<NewApplePhotosImportDefinition>(*id, *uuid, photosDate(valueOf(row, "importDate")));
  });

  rootStructureNodePK_ = db.fetchValue<std::int64_t>(q::kRootStructureNodeQuery);

  fileVolumes_.clear();
  if (db.hasTable("ZFILESYSTEMVOLUME")) {
    db.forEachRow(q::kReferencedVolumes, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "Z_PK");
      const auto uuid = optionalColumn<std::string>(row, "ZUUID");
      const auto name = optionalColumn<std::string>(row, "ZNAME");
      const auto volumeUuid = optionalColumn<std::string>(row, "ZVOLUMEUUIDSTRING");
      if (id && uuid && name && volumeUuid)
        fileVolumes_[*uuid] = std::make_shared<NewApplePhotosFileVolume>(*id, *uuid, *name, *volumeUuid);
    });
  }

  loadKeywordsAndPeople(db);
  loadOrganisation(db);

  leftOut_ = {};
  db.forEachRow(q::kLeftOutAssets, {}, [&](const Row& row) {
    const auto kind = optionalColumn<std::int64_t>(row, "kind");
    const auto hidden = optionalColumn<std::int64_t>(row, "hidden").value_or(0);
    const auto invisible = optionalColumn<std::int64_t>(row, "invisible").value_or(0);
    const auto trashed = optionalColumn<std::int64_t>(row, "trashed").value_or(0);
    if (kind == 0)
      leftOut_ = {hidden, invisible, trashed, leftOut_.hiddenVideos, leftOut_.invisibleVideos, leftOut_.trashedVideos};
    if (kind == 1) {
      leftOut_.hiddenVideos = hidden;
      leftOut_.invisibleVideos = invisible;
      leftOut_.trashedVideos = trashed;
    }
  });
  const auto reportLeftOut = [&](std::int64_t count, PhotosReadingIssue::Kind kind, CatalogObjectType type,
                                 const char* what) {
    if (count > 0)
      addIssue(
          {kind, type, getCatalogName(), std::string(what) + " left out of the conversion: " + std::to_string(count)});
  };
  reportLeftOut(leftOut_.hiddenPhotos, PhotosReadingIssue::Kind::hiddenAsset, CatalogObjectType::master,
                "Hidden photos");
  reportLeftOut(leftOut_.invisiblePhotos, PhotosReadingIssue::Kind::invisibleAsset, CatalogObjectType::master,
                "Invisible photos (burst frames not picked, shared items)");
  reportLeftOut(leftOut_.hiddenVideos, PhotosReadingIssue::Kind::hiddenAsset, CatalogObjectType::videoMaster,
                "Hidden videos");
  reportLeftOut(leftOut_.invisibleVideos, PhotosReadingIssue::Kind::invisibleAsset, CatalogObjectType::videoMaster,
                "Invisible videos");
}

void NewApplePhotosCatalogHelper::loadKeywordsAndPeople(Database& db) {
  kwm_ = std::make_shared<KeywordManager>();
  std::map<std::int64_t, std::int64_t> counts;
  if (schema_.keywordTable) {
    db.forEachRow(q::keywordCountsQuery(*schema_.keywordTable, *schema_.keywordColumn), {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "keywordId");
      if (id) counts[*id] = optionalColumn<std::int64_t>(row, "count").value_or(0);
    });
  }
  if (db.hasTable("ZKEYWORD")) {
    db.forEachRow(q::kKeywords, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "Z_PK");
      const auto uuid = optionalColumn<std::string>(row, "ZUUID");
      const auto title = optionalColumn<std::string>(row, "ZTITLE");
      if (!id || !uuid || !title) return;
      CatalogKeyword keyword(*id);
      keyword._uuid = *uuid;
      // Kept as stored: a decomposed name stays decomposed.
      keyword.name = *title;
      keyword.searchName = lowercase(*title);
      keyword.isReferenced = counts.count(*id) > 0 && counts[*id] > 0;
      keyword.type = CatalogKeywordType::none;
      kwm_->add(keyword);
    });
  }

  people_.clear();
  personKeywordIds_.clear();
  if (db.hasTable("ZPERSON")) {
    db.forEachRow(q::kAllPersonsQuery, {entityNumber(pk_, "Person")}, [&](const Row& row) {
      const auto uuid = optionalColumn<std::string>(row, "uuid");
      const auto id = optionalColumn<std::int64_t>(row, "modelId");
      if (!uuid || !id) return;
      const auto display = optionalColumn<std::string>(row, "displayName");
      const auto full = optionalColumn<std::string>(row, "fullName");
      const std::string name = display && !display->empty() ? *display
                               : full && !full->empty()     ? *full
                                                            : localizedString("NewApplePhotos.Faces.NoName", "Unnamed");
      people_[*uuid] = std::make_shared<NewApplePhotosFaceDefinition>(*id, *uuid, name, full);
    });
  }

  detectedFaces_.clear();
  std::set<std::string> peopleWithFaces;
  if (schema_.faceAssetColumn && db.hasTable("ZPERSON")) {
    db.forEachRow(q::detectedFacesQuery(*schema_.faceAssetColumn, *schema_.facePersonColumn), {}, [&](const Row& row) {
      const auto asset = optionalColumn<std::string>(row, "assetUuid");
      const auto person = optionalColumn<std::string>(row, "faceUuid");
      const auto id = optionalColumn<std::int64_t>(row, "modelId");
      const auto x = optionalColumn<double>(row, "ZCENTERX");
      const auto y = optionalColumn<double>(row, "ZCENTERY");
      const auto size = optionalColumn<double>(row, "ZSIZE");
      if (!asset || !person || !id || !x || !y || !size) return;
      if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*size)) return;
      const core::CGRect rect(*x - *size / 2, *y - *size / 2, *size, *size);
      const auto rotation = photosRotation(optionalColumn<std::int64_t>(row, "ZORIENTATION"));
      detectedFaces_[*asset].push_back(
          std::make_shared<NewApplePhotosDetectedFace>(*id, *asset, *person, rect, rotation));
      peopleWithFaces.insert(*person);
    });
  }
  for (const auto& [uuid, person] : people_) {
    CatalogKeyword keyword(kPersonKeywordIdBase + person->modelId());
    keyword._uuid = uuid;
    keyword.name = person->name();
    keyword.searchName = lowercase(person->name());
    keyword.isReferenced = peopleWithFaces.count(uuid) > 0;
    keyword.type = CatalogKeywordType::person;
    kwm_->add(keyword);
    personKeywordIds_[uuid] = keyword.id;
  }
}

void NewApplePhotosCatalogHelper::loadOrganisation(Database& db) {
  albums_.clear();
  folders_.clear();
  std::map<std::int64_t, std::string> uuidOfRow;
  const auto parentOf = [&](const Row& row, auto& item) {
    const auto parent = optionalColumn<std::int64_t>(row, "parent");
    // Below the root node (or with no parent at all) an item is at the top of the tree.
    if (parent == rootStructureNodePK_ || !parent) return;
    item.parentModelId_ = parent;
  };
  db.forEachRow(q::kAllFolders, {entityNumber(pk_, "Folder")}, [&](const Row& row) {
    const auto id = optionalColumn<std::int64_t>(row, "modelId");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!id || !uuid) return;
    auto folder = std::make_shared<NewApplePhotosFolderDefinition>();
    folder->modelId_ = *id;
    folder->uuid_ = *uuid;
    folder->name_ = optionalColumn<std::string>(row, "name").value_or("");
    folder->orderNumber_ = optionalColumn<std::int64_t>(row, "orderNumber");
    struct Parent {
      std::optional<std::int64_t> parentModelId_;
    } parent;
    parentOf(row, parent);
    if (parent.parentModelId_) folder->parentUuid_ = std::to_string(*parent.parentModelId_);
    uuidOfRow[*id] = *uuid;
    folders_[*uuid] = folder;
  });
  db.forEachRow(q::kAllAlbums, {entityNumber(pk_, "Album")}, [&](const Row& row) {
    const auto id = optionalColumn<std::int64_t>(row, "modelId");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!id || !uuid) return;
    auto album = std::make_shared<NewApplePhotoAlbumDefinition>();
    album->modelId_ = *id;
    album->uuid_ = *uuid;
    album->name_ = optionalColumn<std::string>(row, "name").value_or("");
    album->orderNumber_ = optionalColumn<std::int64_t>(row, "orderNumber");
    parentOf(row, *album);
    uuidOfRow[*id] = *uuid;
    albums_[*uuid] = album;
  });
  // Parents by row id: a folder's own row, else a lookup (a trashed folder still names its uuid).
  const auto parentUuid = [&](std::int64_t parent) -> std::optional<std::string> {
    if (const auto found = uuidOfRow.find(parent); found != uuidOfRow.end()) return found->second;
    const auto row = db.fetchOne(q::kAlbumParent, {parent});
    if (!row) return std::nullopt;
    return optionalColumn<std::string>(*row, "uuid");
  };
  // Plain references, not structured bindings: the log macro's lambda captures them (clang 14).
  for (auto& entry : folders_) {
    auto& folder = entry.second;
    if (!folder->parentUuid_) continue;
    const auto parent = std::stoll(*folder->parentUuid_);
    folder->parentUuid_ = parentUuid(parent);
    if (!folder->parentUuid_)
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to lookup the parent for folder: " + folder->name_);
  }
  for (auto& entry : albums_) {
    auto& album = entry.second;
    if (!album->parentModelId_) continue;
    album->parentUuid_ = parentUuid(*album->parentModelId_);
    if (!album->parentUuid_)
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to lookup the parent for album: " + album->name_);
  }
  // Members that are no visible asset (hidden, trashed, invisible) reach no destination. The
  // visible assets are looked up once a member is there to check.
  std::optional<std::set<std::string>> visibleAssets;
  const auto isVisible = [&](const std::string& uuid) {
    if (!visibleAssets) {
      visibleAssets.emplace();
      db.forEachRow(q::kAllVisibleAssetsIds, {}, [&](const Row& row) {
        if (const auto visible = optionalColumn<std::string>(row, "uuid")) visibleAssets->insert(*visible);
      });
    }
    return visibleAssets->count(uuid) > 0;
  };
  if (schema_.albumTable) {
    std::map<std::int64_t, std::shared_ptr<NewApplePhotoAlbumDefinition>> byRow;
    for (const auto& [uuid, album] : albums_) byRow[album->modelId_] = album;
    db.forEachRow(q::albumMembersQuery(*schema_.albumTable, *schema_.albumColumn, *schema_.albumAssetColumn), {},
                  [&](const Row& row) {
                    const auto albumId = optionalColumn<std::int64_t>(row, "albumId");
                    const auto asset = optionalColumn<std::string>(row, "uuid");
                    if (!albumId || !asset || !isVisible(*asset)) return;
                    const auto album = byRow.find(*albumId);
                    if (album == byRow.end()) return;
                    auto& members = album->second->members_;
                    const auto member = *asset + "-MV";
                    if (std::find(members.begin(), members.end(), member) == members.end()) members.push_back(member);
                  });
  }
}

// ---- Masters, versions, videos -----------------------------------------------------------------

std::shared_ptr<const NewApplePhotosCatalogHelper::Content> NewApplePhotosCatalogHelper::content(
    CancellationToken cancellation) {
  std::lock_guard lock(contentMutex_);
  if (content_) return content_;
  if (!dbQueue()) return nullptr;
  std::shared_ptr<Content> read;
  try {
    read = this->read([&](Database& db) { return readContent(db, cancellation); });
  } catch (const CatalogError&) {
    throw;
  } catch (const std::exception& error) {
    throw CatalogError(
        CatalogError::Case::cannotAccessMaster,
        "The assets of the Apple Photos library '" + getCatalogURL() + "' cannot be read: " + error.what());
  }
  if (!read) return nullptr;
  // Album members that are no version of this reader reach no destination.
  // Albums handed out earlier stay as they were: each one checked is a new object.
  for (auto& [uuid, album] : albums_) {
    album = std::make_shared<NewApplePhotoAlbumDefinition>(*album);
    auto& members = album->members_;
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const std::string& member) {
                                   return read->versions.count(member) == 0 && read->videoVersions.count(member) == 0;
                                 }),
                  members.end());
  }
  content_ = read;
  return content_;
}

std::shared_ptr<NewApplePhotosCatalogHelper::Content> NewApplePhotosCatalogHelper::readContent(
    Database& db, CancellationToken cancellation, const std::optional<std::string>& onlyAsset) {
  // One asset read on its own needs a few kilobytes, and may be one of many such reads kept.
  auto content = std::make_shared<Content>(onlyAsset ? std::make_shared<core::MonotonicArena>(16 * 1024)
                                                     : std::make_shared<core::MonotonicArena>());
  const auto& arena = content->arena;
  const auto cancelled = [&] { return cancellation && cancellation->isCancelled(); };

  std::map<std::int64_t, std::shared_ptr<const PhotosExtendedAttributes>> extended;
  if (db.hasTable("ZEXTENDEDATTRIBUTES")) {
    ColumnIndex cols;
    db.forEachRow(q::kExtendedAttributes, {}, [&](const Row& row) {
      if (const auto asset = optionalColumn<std::int64_t>(row, cols, "ZASSET"))
        extended.emplace(*asset,
                         std::make_shared<const PhotosExtendedAttributes>(PhotosExtendedAttributes::fromRow(row)));
    });
  }
  // Edited IPTC rows hang on the additional-attributes row, whose key differs from the asset's.
  std::map<std::int64_t, std::shared_ptr<const PhotosEditedIPTCAttributes>> editedIPTC;
  if (db.hasTable("ZEDITEDIPTCATTRIBUTES")) {
    ColumnIndex cols;
    db.forEachRow(q::kEditedIPTCAttributes, {}, [&](const Row& row) {
      if (const auto attributes = optionalColumn<std::int64_t>(row, cols, "ZASSETATTRIBUTES"))
        editedIPTC.emplace(
            *attributes, std::make_shared<const PhotosEditedIPTCAttributes>(PhotosEditedIPTCAttributes::fromRow(row)));
    });
  }
  auto& keywordLinks = content->keywordLinks;
  if (schema_.keywordTable) {
    ColumnIndex cols;
    db.forEachRow(q::keywordLinksQuery(*schema_.keywordTable, *schema_.keywordAttributesColumn, *schema_.keywordColumn),
                  {}, [&](const Row& row) {
                    const auto attributes = optionalColumn<std::int64_t>(row, cols, "attributesId");
                    const auto keyword = optionalColumn<std::int64_t>(row, cols, "keywordId");
                    if (attributes && keyword) keywordLinks[*attributes].push_back(*keyword);
                  });
  }
  if (cancelled()) return nullptr;

  const std::string originals = catalogOriginalsUrl();
  const auto folders = std::make_shared<const PhotosPackageFolders>(
      PhotosPackageFolders{catalogDerivativesUrl() + "/", catalogRendersUrl() + "/", catalogMastersUrl() + "/"});
  const auto untitledText = arena->text(localizedString("Base.Untitled.versionName", "Untitled"));
  // A library uses a handful of extensions: their kinds are worked out once each.
  std::map<std::string, std::pair<ImageType, bool>> extensionKinds;
  const auto kindOf = [&](const std::string& extension) -> const std::pair<ImageType, bool>& {
    auto found = extensionKinds.find(extension);
    if (found == extensionKinds.end())
      found = extensionKinds
                  .emplace(extension, std::pair{imageTypeFromFileExtension(extension),
                                                rawFileExtensions().count(lowercase(extension)) > 0})
                  .first;
    return found->second;
  };
  const auto extensionOf = [](const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                   : path.substr(dot + 1);
  };
  const std::string adjustments = schema_.adjustmentsColumn.value_or("NULL");
  auto& volumes = catalogVolumeService();
  std::vector<std::pair<std::string, std::string>> mountedElsewhere;
  for (const auto& [uuid, volume] : fileVolumes_)
    if (volume->isOnline() && volume->url() != "/Volumes/" + volume->name())
      mountedElsewhere.emplace_back("/Volumes/" + volume->name() + "/", volume->url());

  // The row's title and caption in the arena, shared by its objects.
  core::ArenaText rowTitle, rowCaption;
  // The fields a master, a version and a video share.
  const auto readRecord = [&](const Row& row, ColumnIndex& cols, PhotosAssetRecord& r) {
    r.modelId = requiredColumn<std::int64_t>(row, cols, "Z_PK");
    r.uuid = requiredColumn<std::string>(row, cols, "ZUUID");
    r.fileName = requiredColumn<std::string>(row, cols, "ZFILENAME");
    r.directory = requiredColumn<std::string>(row, cols, "ZDIRECTORY");
    r.attributesId = optionalColumn<std::int64_t>(row, cols, "attributesId");
    r.title = optionalColumn<std::string>(row, cols, "title");
    r.caption = optionalColumn<std::string>(row, cols, "caption");
    r.originalFileName = optionalColumn<std::string>(row, cols, "ZORIGINALFILENAME");
    r.colorSpaceName = optionalColumn<std::string>(row, cols, "ZORIGINALCOLORSPACE");
    if (const auto session = optionalColumn<std::int64_t>(row, cols, "ZIMPORTSESSION")) {
      if (const auto found = sessionPKToUUID_.find(*session); found != sessionPKToUUID_.end())
        r.importUuid = found->second;
    }
    if (const auto size = optionalColumn<std::int64_t>(row, cols, "ZORIGINALFILESIZE"); size && *size >= 0)
      r.fileSize = static_cast<std::uint64_t>(*size);
    r.isReference = referencedAssets_.count(r.modelId) > 0;
    if (!core::isPlainPathComponent(r.fileName))
      throw std::runtime_error("the file name '" + r.fileName + "' is no file name");
    rowTitle = arena->optionalText(r.title);
    rowCaption = arena->optionalText(r.caption);
  };
  // The file of an asset: below the originals folder for a managed one, on its recorded folder for
  // a referenced one; a managed path never leaves the package.
  struct Located {
    std::string path;
    std::optional<std::string> recorded;
    std::optional<std::string> resolution;
  };
  // Referenced files lie below few folders: each is looked for once per read.
  platform::RootResolutions roots;
  const auto locate = [&](const PhotosAssetRecord& r, const std::string& fileName) -> Located {
    if (!core::isPlainPathComponent(fileName))
      throw std::runtime_error("the file name '" + fileName + "' is no file name");
    if (r.isReference) {
      const auto recorded = join(r.directory, fileName);
      platform::RecordedPath path{r.directory, fileName, std::nullopt, std::nullopt};
      if (const auto resolved = volumes.resolve(path, roots))
        return {fs::path(resolved->path).lexically_normal().string(), recorded,
                std::string(platform::pathResolutionRuleName(resolved->rule))};
      // The disk mounted here under another name, found by its volume UUID.
      for (const auto& [prefix, mountPoint] : mountedElsewhere)
        if (recorded.rfind(prefix, 0) == 0)
          if (const auto inside = platform::VolumeService::resolveInside(mountPoint, recorded.substr(prefix.size())))
            return {*inside, recorded, std::string("volume-uuid")};
      return {recorded, recorded, std::string("offline")};
    }
    if (core::isPlainPathComponent(r.directory))
      return {originals + "/" + r.directory + "/" + fileName, std::nullopt, std::nullopt};
    const auto inside = platform::VolumeService::resolveInside(originals, r.directory + "/" + fileName);
    if (!inside) throw std::runtime_error("the folder '" + r.directory + "' leaves the library");
    return {*inside, std::nullopt, std::nullopt};
  };
  const auto makeMetadata = [&](const Row& row, ColumnIndex& cols, const PhotosAssetRecord& r,
                                std::optional<Date> captureDate, std::optional<Date> originalDate,
                                std::optional<CGFloat> width, std::optional<CGFloat> height) {
    NewApplePhotosAssetMetadata::Values values;
    values.title = rowTitle;
    values.caption = rowCaption;
    values.captureDate = captureDate;
    values.originalDate = originalDate;
    values.utcOffset = photosTimeZoneOffset(valueOf(row, cols, "ZTIMEZONEOFFSET"));
    if (const auto found = extended.find(r.modelId); found != extended.end()) values.extendedAttributes = found->second;
    if (r.attributesId)
      if (const auto found = editedIPTC.find(*r.attributesId); found != editedIPTC.end())
        values.editedIPTCAttributes = found->second;
    values.favorite = optionalColumn<std::int64_t>(row, cols, "ZFAVORITE") == 1;
    values.pixelWidth = width;
    values.pixelHeight = height;
    values.latitude = optionalColumn<double>(row, cols, "ZLATITUDE");
    values.longitude = optionalColumn<double>(row, cols, "ZLONGITUDE");
    return std::shared_ptr<const NewApplePhotosAssetMetadata>(
        core::makeInArena<NewApplePhotosAssetMetadata>(arena, std::move(values)));
  };
  const auto rowIssue = [&](const Row& row, ColumnIndex& cols, CatalogObjectType type, const std::exception& error) {
    std::string id;
    try {
      id = optionalColumn<std::string>(row, cols, "ZUUID").value_or("");
    } catch (...) {
    }
    if (id.empty()) id = "Z_PK=" + valueOf(row, cols, "Z_PK").description();
    addIssue({PhotosReadingIssue::Kind::corruptedRow, type, id, std::string("skipped: ") + error.what()});
  };
  // `uuid` is a text of the arena.
  const auto keywordsOf = [&](const PhotosAssetRecord& r, std::string_view uuid) {
    if (!r.attributesId) return;
    if (const auto found = keywordLinks.find(*r.attributesId); found != keywordLinks.end())
      content->keywordIds.insert_or_assign(uuid, &found->second);
  };

  // Each photo counts once when its row is read and once when its file is: a full read ends at twice the count.
  const auto photoCount = onlyAsset ? 1 : db.fetchValue<std::int64_t>(q::kCountOfPhotoMasters).value_or(0);
  auto progress = platform::Progress::make(2 * photoCount);
  // One asset read on its own is no progress of the library's masters.
  const auto publish = [&] {
    if (!onlyAsset) publishProgress(ProgressScope::masterScanning);
  };
  if (!onlyAsset) setProgress(ProgressScope::masterScanning, progress);
  publish();
  std::mutex progressMutex;
  std::int64_t progressCount = 0;
  const auto count = [&](std::int64_t units) {
    std::lock_guard lock(progressMutex);
    progressCount += units;
    const auto total = progress->totalUnitCount();
    const auto done = progress->completedUnitCount();
    if (total <= 0) return;
    if (static_cast<double>(progressCount - done) / static_cast<double>(total) > 0.01 || total - progressCount <= 1) {
      progress->setCompletedUnitCount(progressCount);
      publish();
    }
  };
  const auto finishProgress = [&] {
    progress->setCompletedUnitCount(progress->totalUnitCount());
    publish();
  };
  std::vector<
      std::pair<std::shared_ptr<NewApplePhotosMasterDefinition>, std::shared_ptr<NewApplePhotosVersionDefinition>>>
      built;
  built.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(photoCount, 0, 1'000'000)));

  // A later row of the same uuid replaces the earlier one. The key may stay a view of the earlier
  // object's uuid: texts live as long as the arena, not as their object.
  const auto byOwnUuid = [](auto& map, const auto& object, std::string_view uuid) {
    if (const auto [at, added] = map.try_emplace(uuid, object); !added) at->second = object;
  };
  core::FilePathTrie masterTrie(true), videoTrie(true);
  NewApplePhotosVersionDefinition::BuildCache buildCache;
  bool stopped = false;
  ColumnIndex photoColumns, videoColumns;
  PhotosLocalDates localDates;
  const std::string onlyThat = onlyAsset ? "\n    AND za.ZUUID = ?" : "";
  const core::db::StatementArguments assetArguments =
      onlyAsset ? core::db::StatementArguments{*onlyAsset} : core::db::StatementArguments{};
  db.forEachRow(q::assetsQuery(0, adjustments, false) + onlyThat, assetArguments, [&](const Row& row) {
    auto& cols = photoColumns;
    if (stopped || (stopped = cancelled())) return;
    count(1);
    try {
      PhotosAssetRecord r;
      readRecord(row, cols, r);
      auto m = core::makeInArena<NewApplePhotosMasterDefinition>(arena);
      m->modelId_ = r.modelId;
      // One text for the version's uuid, whose first part is the master's.
      const auto versionUuid = arena->text(r.uuid + "-MV");
      m->uuid_ = versionUuid.prefix(r.uuid.size());
      m->name_ = rowTitle;
      m->caption_ = rowCaption;
      const auto companion = rawAndJpgResources_.find(r.modelId);
      const bool paired = companion != rawAndJpgResources_.end();
      if (paired) {
        m->fileFormat_ = kindOf(companion->second.first).first;
        if (r.originalFileName)
          m->originalFileName_ = arena->text(replaceExtension(*r.originalFileName, companion->second.first));
      } else {
        m->fileFormat_ = kindOf(extensionOf(r.fileName)).first;
        m->originalFileName_ = arena->optionalText(r.originalFileName);
      }
      m->imageEnclosingFolderPath_ = arena->text(r.directory);
      m->fileIsReference_ = r.isReference;
      // The camera's own clock first: an adjusted date lives in ZDATECREATED, the version's date.
      const auto localDate =
          localDates.localDate(valueOf(row, cols, "ZDATECREATED"), valueOf(row, cols, "ZTIMEZONEOFFSET"));
      const auto offset = photosTimeZoneOffset(valueOf(row, cols, "ZTIMEZONEOFFSET"));
      std::optional<Date> exifDate;
      if (const auto text = textOrBlob(valueOf(row, cols, "ZEXIFTIMESTAMPSTRING")))
        exifDate = MetaUtilities::exifDate(*text);
      // The EXIF text has whole seconds: the library's own date of the same second keeps its fraction.
      if (exifDate && localDate && *localDate >= *exifDate && *localDate - *exifDate < std::chrono::seconds(1))
        exifDate = localDate;
      if (exifDate) {
        m->captureDate_ = exifDate;
        m->captureDateOffset_ = offset;
      } else if (localDate) {
        m->captureDate_ = localDate;
        m->captureDateOffset_ = offset;
      } else {
        m->captureDate_ = photosDate(valueOf(row, cols, "ZADDEDDATE"));
      }
      m->importUuid_ = arena->optionalText(r.importUuid);
      m->fileSize_ = r.fileSize;
      Located located;
      std::optional<Located> alternate;
      if (paired && r.isReference && companion->second.second) {
        located = locate(r, *companion->second.second);
        alternate = locate(r, r.fileName);
      } else if (paired && !r.isReference) {
        located = locate(r, fs::path(r.fileName).stem().string() + "_4." + companion->second.first);
        alternate = locate(r, r.fileName);
      } else {
        located = locate(r, r.fileName);
      }
      m->masterPath_ = arena->text(located.path);
      m->folders_ = folders;
      const auto storedOrientation = optionalColumn<std::int64_t>(row, cols, "ZORIGINALORIENTATION");
      m->orientation_ = photosOrientation(storedOrientation);
      m->fileWidth_ = optionalColumn<double>(row, cols, "ZORIGINALWIDTH");
      m->fileHeight_ = optionalColumn<double>(row, cols, "ZORIGINALHEIGHT");
      m->colorSpaceName_ = arena->optionalText(r.colorSpaceName);
      m->isTrulyRaw_ = kindOf(extensionOf(located.path)).second;
      m->metadata_ = makeMetadata(row, cols, r, m->captureDate_, localDate, m->pixelWidth(), m->pixelHeight());
      if (located.recorded) m->recordedPath_ = arena->optionalText(located.recorded);
      m->pathResolution_ = arena->optionalText(located.resolution);

      // A Live Photo's motion is a movie Photos keeps beside the still ("<uuid>_3.mov"; a
      // referenced one beside its file under the same name): handed on as a video of that still.
      if (optionalColumn<std::int64_t>(row, cols, "ZKINDSUBTYPE") == 2) {
        const auto stem = fs::path(r.fileName).stem().string();
        const std::vector<std::string> names = r.isReference ? std::vector<std::string>{stem + ".MOV", stem + ".mov"}
                                                             : std::vector<std::string>{stem + "_3.mov"};
        for (const auto& name : names) {
          const auto motion = locate(r, name);
          std::error_code error;
          if (!fs::is_regular_file(motion.path, error)) continue;
          auto video = std::make_shared<NewApplePhotosVideoMasterDefinition>();
          video->uuid_ = r.uuid + "_LIVE";
          video->modelId_ = r.modelId;
          video->stillMasterUuid_ = std::string(m->uuid_.view());
          video->videoPath_ = motion.path;
          video->name_ = r.title ? r.title : std::optional<std::string>(stem);
          // Named after its still: "IMG_1001.HEIC" moves with "IMG_1001.mov".
          if (const auto stillName = m->originalFileName())
            video->originalFileName_ = replaceExtension(*stillName, extensionOf(name));
          video->importUuid_ = r.importUuid;
          if (const auto size = fs::file_size(motion.path, error); !error) video->fileSize_ = size;
          video->fileIsReference_ = r.isReference;
          video->videoFormat_ = videoTypeFromFileExtension(extensionOf(name));
          video->captureDate_ = m->captureDate_;
          video->captureDateOffset_ = m->captureDateOffset_;
          video->fileWidth_ = m->fileWidth_;
          video->fileHeight_ = m->fileHeight_;
          video->metadata_ = m->metadata_;
          keywordsOf(r, arena->text(video->uuid_).view());
          if (r.isReference) {
            const auto folder = fs::path(motion.path).parent_path().string();
            content->videoFolders.insert(folder);
            videoTrie.insert(folder);
          }
          content->videoVersions[video->uuid_ + "-MV"] =
              std::make_shared<NewApplePhotosVideoVersionDefinition>(video, r.title, std::nullopt);
          content->videos[video->uuid_] = std::move(video);
          break;
        }
      }

      std::shared_ptr<NewApplePhotosMasterDefinition> alt;
      if (paired && alternate && loadingHint_ == CatalogLoadingHint::migration) {
        alt = core::makeInArena<NewApplePhotosMasterDefinition>(arena);
        alt->copyFrom(*m);
        alt->uuid_ = arena->text(r.uuid + "_ALT");
        alt->alternateMasterUuid_ = m->uuid_;
        alt->masterPath_ = arena->text(alternate->path);
        alt->recordedPath_ = arena->optionalText(alternate->recorded);
        alt->pathResolution_ = arena->optionalText(alternate->resolution);
        alt->originalFileName_ = arena->optionalText(r.originalFileName);
        alt->isTrulyRaw_ = false;
        alt->fileFormat_ = ImageType::JPG;
        m->alternateMasterUuid_ = alt->uuid_;
      }

      auto v = core::makeInArena<NewApplePhotosVersionDefinition>(arena);
      v->masterUuid_ = m->uuid_;
      v->uuid_ = versionUuid;
      v->hasRawMaster_ = m->isTrulyRaw_;
      v->versionName_ = r.title ? m->name_ : untitledText;
      v->masterOrientation_ = m->orientation_;
      v->masterFileWidth_ = m->fileWidth_;
      v->masterFileHeight_ = m->fileHeight_;
      v->masterPixelWidth_ = m->pixelWidth();
      v->masterPixelHeight_ = m->pixelHeight();
      v->captureDate_ = m->captureDate_;
      v->captureDateOffset_ = m->captureDateOffset_;
      v->pixelWidth_ = optionalColumn<double>(row, cols, "ZWIDTH");
      v->pixelHeight_ = optionalColumn<double>(row, cols, "ZHEIGHT");
      v->orientation_ = photosOrientation(optionalColumn<std::int64_t>(row, cols, "ZORIENTATION"));
      const auto state = optionalColumn<std::int64_t>(row, cols, "adjustmentsState");
      v->hasAdjustments_ = state && *state != 0;
      // The moment Photos shows, adjusted by the user where they did: the version's date.
      if (localDate) {
        v->captureDate_ = localDate;
        v->captureDateOffset_ = offset;
      }
      if (const auto edited = photosDate(valueOf(row, cols, "ZADJUSTMENTTIMESTAMP"))) v->lastEditedDate_ = edited;
      // The rest comes from the same row: where these agree, the master's metadata is the version's.
      v->metadata_ =
          v->captureDate_ == m->captureDate_ && v->pixelWidth_ == m->pixelWidth() && v->pixelHeight_ == m->pixelHeight()
              ? m->metadata_
              : makeMetadata(row, cols, r, v->captureDate_, localDate, v->pixelWidth_, v->pixelHeight_);
      v->masterPath_ = m->masterPath_;
      v->folders_ = folders;
      if (v->hasAdjustments_) {
        for (const char* extension : {"_1_201_a.heic", "_1_201_a.jpeg"}) {
          const auto render = PhotosPackageFolders::file(folders->renders, r.uuid, extension);
          if (!render) break;
          std::error_code error;
          if (buildCache.files.mayExist(*render) && fs::is_regular_file(*render, error)) {
            v->fullSizeEditedPreviewPath_ = arena->text(*render);
            break;
          }
        }
      }
      // Masters are not opened while the library loads; their own properties are read later.
      v->buildAdjustmentsFromData(true, &buildCache);
      // An edit made in another application is only its rendered picture: Photos keeps none of its
      // settings. An edit of Photos' own whose data does not decode is lost. The conversion says which.
      std::optional<PHAdjustmentContainer::EditOrigin> editOrigin;
      if (v->hasAdjustments_)
        if (const auto plist = v->adjustmentDataPath()) editOrigin = PHAdjustmentContainer::editOrigin(*plist);
      if (editOrigin && !editOrigin->isPhotosOwn()) {
        addIssue({PhotosReadingIssue::Kind::editNotCarried, CatalogObjectType::version, v->uuid_.string(),
                  externalEditText(*editOrigin)});
      } else if (v->hasAdjustments_ && v->adjustments_ && v->adjustments_->origin() == DataOrigin::originalPartial) {
        addIssue({PhotosReadingIssue::Kind::unreadableEdit, CatalogObjectType::version, v->uuid_.string(),
                  "The edit made in Apple Photos could not be read: the version is converted unedited"});
      }

      keywordsOf(r, m->uuid_.view());
      if (r.importUuid) content->importMasters[*r.importUuid].push_back(m->uuid_.view());
      if (r.isReference) {
        const auto folder = fs::path(located.path).parent_path().string();
        content->masterFolders.insert(folder);
        masterTrie.insert(folder);
      }
      byOwnUuid(content->masters, m, m->uuid_.view());
      byOwnUuid(content->versions, v, v->uuid_.view());
      built.emplace_back(m, v);
      if (alt) {
        if (r.importUuid) content->importMasters[*r.importUuid].push_back(alt->uuid_.view());
        byOwnUuid(content->masters, alt, alt->uuid_.view());
        built.emplace_back(alt, nullptr);
      }
    } catch (const std::exception& error) {
      rowIssue(row, cols, CatalogObjectType::master, error);
    }
  });
  if (stopped) {
    finishProgress();
    return nullptr;
  }

  // The masters' own files, on every processor: their properties, and the colour temperature of a
  // raw file, unless the configuration says the library's values are enough.
  const auto& options = configuration();
  const bool skipMetadata = options.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  const bool geometryOnly =
      options.contains(CatalogHelperConfigurationOption::Case::restrictMetadataFromDiskToGeometry);
  const bool skipRaw = options.contains(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk);
  std::atomic<bool> filesCancelled = false;
  // In runs of masters: most files are a quick look, and the progress is counted once per run.
  constexpr std::size_t kRun = 128;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t begin = 0; begin < built.size(); begin += kRun)
    runs.emplace_back(begin, std::min(built.size(), begin + kRun));
  platform::concurrentForEach(runs, [&](const std::pair<std::size_t, std::size_t>& run) {
    std::int64_t done = 0;
    for (std::size_t i = run.first; i < run.second; ++i) {
      if (filesCancelled || cancelled()) {
        filesCancelled = true;
        return;
      }
      const auto& master = built[i].first;
      if (!(skipMetadata && master->fileWidth_ && master->fileHeight_)) master->readIOProperties(!geometryOnly);
      if (!skipRaw) master->readRAWProperties();
      // A size only the file knew reaches the version too.
      if (const auto& version = built[i].second) {
        if (!version->masterFileWidth_) version->masterFileWidth_ = master->fileWidth();
        if (!version->masterFileHeight_) version->masterFileHeight_ = master->fileHeight();
        if (!version->masterPixelWidth_) version->masterPixelWidth_ = master->pixelWidth();
        if (!version->masterPixelHeight_) version->masterPixelHeight_ = master->pixelHeight();
      }
      if (!master->uuid_.view().ends_with("_ALT")) ++done;
    }
    count(done);
  });
  finishProgress();
  if (filesCancelled) return nullptr;
  if (const auto& trigger = masterTrigger(); trigger && !onlyAsset) {
    const auto count = static_cast<double>(content->masters.size());
    double index = 0;
    for (const auto& entry : content->masters) trigger->trigger(entry.second, count > 0 ? index++ / count : 0);
  }

  db.forEachRow(q::assetsQuery(1, adjustments, true) + onlyThat, assetArguments, [&](const Row& row) {
    auto& cols = videoColumns;
    if (stopped || (stopped = cancelled())) return;
    try {
      PhotosAssetRecord r;
      readRecord(row, cols, r);
      auto video = std::make_shared<NewApplePhotosVideoMasterDefinition>();
      video->uuid_ = r.uuid;
      video->modelId_ = r.modelId;
      const auto located = locate(r, r.fileName);
      video->videoPath_ = located.path;
      video->name_ = r.title ? r.title : std::optional<std::string>(fs::path(r.fileName).stem().string());
      video->originalFileName_ = r.originalFileName;
      video->importUuid_ = r.importUuid;
      video->fileSize_ = r.fileSize;
      video->fileIsReference_ = r.isReference;
      video->videoFormat_ = videoTypeFromFileExtension(pathExtension(r.fileName));
      const auto localDate =
          localDates.localDate(valueOf(row, cols, "ZDATECREATED"), valueOf(row, cols, "ZTIMEZONEOFFSET"));
      video->captureDate_ = localDate ? localDate : photosDate(valueOf(row, cols, "ZADDEDDATE"));
      if (localDate) video->captureDateOffset_ = photosTimeZoneOffset(valueOf(row, cols, "ZTIMEZONEOFFSET"));
      // No video lasts no time: 0 stands for a length that was never measured.
      if (const auto duration = optionalColumn<double>(row, cols, "ZDURATION");
          duration && std::isfinite(*duration) && *duration > 0)
        video->duration_ = *duration;
      video->fileWidth_ = optionalColumn<double>(row, cols, "ZORIGINALWIDTH");
      video->fileHeight_ = optionalColumn<double>(row, cols, "ZORIGINALHEIGHT");
      if (!video->fileWidth_) video->fileWidth_ = optionalColumn<double>(row, cols, "ZWIDTH");
      if (!video->fileHeight_) video->fileHeight_ = optionalColumn<double>(row, cols, "ZHEIGHT");
      video->metadata_ =
          makeMetadata(row, cols, r, video->captureDate_, localDate, video->fileWidth_, video->fileHeight_);
      auto videoVersion = std::make_shared<NewApplePhotosVideoVersionDefinition>(
          video, r.title, photosDate(valueOf(row, cols, "ZADJUSTMENTTIMESTAMP")));
      // Photos keeps an edited video as a rendered movie, with no settings a destination could apply.
      if (const auto state = optionalColumn<std::int64_t>(row, cols, "adjustmentsState"); state && *state != 0)
        addIssue({PhotosReadingIssue::Kind::editNotCarried, CatalogObjectType::videoMaster, video->uuid_,
                  "The edit of the video in Apple Photos is not carried: Photos keeps an edited video as a "
                  "rendered movie, not as settings a destination can apply; the original video is converted"});
      keywordsOf(r, arena->text(r.uuid).view());
      if (r.isReference) {
        const auto folder = fs::path(*video->videoPath_).parent_path().string();
        content->videoFolders.insert(folder);
        videoTrie.insert(folder);
      }
      content->videos[video->uuid_] = video;
      content->videoVersions[videoVersion->uuid()] = videoVersion;
    } catch (const std::exception& error) {
      rowIssue(row, cols, CatalogObjectType::videoMaster, error);
    }
  });
  if (stopped) return nullptr;
  content->masterRoots = clusterRoots(masterTrie, content->masterFolders);
  content->videoRoots = clusterRoots(videoTrie, content->videoFolders);
  return content;
}

// ---- Masters -----------------------------------------------------------------------------------

namespace {
template <class To, class Map>
std::vector<To> valuesOf(const Map& map) {
  std::vector<To> values;
  values.reserve(map.size());
  for (const auto& [key, value] : map) values.push_back(value);
  return values;
}
template <class Map>
std::set<std::string> keysOf(const Map& map) {
  std::set<std::string> keys;
  for (const auto& [key, value] : map) keys.emplace(key);
  return keys;
}
std::vector<std::string> foldersBelow(const std::set<std::string>& folders, const std::string& inFolder) {
  std::vector<std::string> below;
  const auto prefix = inFolder.empty() || inFolder.back() == '/' ? inFolder : inFolder + "/";
  for (const auto& folder : folders)
    if (folder.rfind(prefix, 0) == 0 && folder != inFolder) below.push_back(folder);
  return below;
}
}  // namespace

std::vector<std::string> NewApplePhotosCatalogHelper::masterFolders() {
  const auto c = content(nullptr);
  if (!c) return {};
  return {c->masterFolders.begin(), c->masterFolders.end()};
}
std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::masterFolders(const std::string& inFolder) {
  const auto c = content(nullptr);
  if (!c) return std::nullopt;
  return foldersBelow(c->masterFolders, inFolder);
}
std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::masterRootFolders() {
  std::vector<MasterRootFolder> roots{MasterRootFolder{catalogOriginalsUrl()}};
  if (const auto c = content(nullptr))
    for (const auto& folder : c->masterRoots) roots.push_back(MasterRootFolder{folder});
  return roots;
}
std::optional<MasterRootFolder> NewApplePhotosCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  std::optional<MasterRootFolder> best;
  for (const auto& root : masterRootFolders()) {
    const auto prefix = root.path + "/";
    if (forMasterPath.rfind(prefix, 0) == 0 && (!best || root.path.size() > best->path.size())) best = root;
  }
  return best;
}
std::set<std::string> NewApplePhotosCatalogHelper::masterIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->masters) : std::set<std::string>{};
}
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<MasterDefinitionPtr>(c->masters) : std::vector<MasterDefinitionPtr>{};
}
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  auto all = masters(cancellation);
  if (!restrictedTo || restrictedTo->empty()) return all;
  std::vector<MasterDefinitionPtr> kept;
  for (auto& master : all)
    if (restrictedTo->count(master->uuid())) kept.push_back(std::move(master));
  return kept;
}
FilesSize NewApplePhotosCatalogHelper::masterFilesSize() {
  FilesSize size;
  const auto c = content(nullptr);
  if (!c) return size;
  for (const auto& [uuid, master] : c->masters)
    (master->fileIsReference() ? size.referenced : size.managed) += master->fileSize().value_or(0);
  return size;
}
MasterDefinitionPtr NewApplePhotosCatalogHelper::master(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->masters.find(forId);
  return found == c->masters.end() ? nullptr : found->second;
}
std::set<std::string> NewApplePhotosCatalogHelper::masterIdsWithAlternate() {
  std::set<std::string> ids;
  if (const auto c = content(nullptr))
    for (const auto& [uuid, master] : c->masters)
      if (master->alternateMasterUuid() && !uuid.ends_with("_ALT")) ids.emplace(uuid);
  return ids;
}

// ---- Versions ----------------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::versionIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->versions) : std::set<std::string>{};
}
std::vector<VersionDefinitionPtr> NewApplePhotosCatalogHelper::versions(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VersionDefinitionPtr>(c->versions) : std::vector<VersionDefinitionPtr>{};
}
std::optional<std::vector<VersionDefinitionPtr>> NewApplePhotosCatalogHelper::versions(
    const MasterDefinition& forMaster) {
  if (const auto built = incrementalVersion(forMaster.uuid() + "-MV")) return std::vector<VersionDefinitionPtr>{built};
  const auto c = content(nullptr);
  if (!c || !c->masters.count(forMaster.uuid())) return std::nullopt;
  // The companion JPEG of a raw+JPEG pair shows through the raw master's version.
  const auto found = c->versions.find(forMaster.uuid() + "-MV");
  if (found == c->versions.end()) return std::vector<VersionDefinitionPtr>{};
  return std::vector<VersionDefinitionPtr>{found->second};
}
VersionDefinitionPtr NewApplePhotosCatalogHelper::version(const std::string& forId) {
  if (auto built = incrementalVersion(forId)) return built;
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->versions.find(forId);
  return found == c->versions.end() ? nullptr : found->second;
}
bool NewApplePhotosCatalogHelper::hasVersion(const std::string& forId) { return version(forId) != nullptr; }

std::shared_ptr<NewApplePhotosVersionDefinition> NewApplePhotosCatalogHelper::incrementalVersion(
    const std::string& forId) const {
  std::lock_guard lock(incrementalMutex_);
  const auto found = incrementalVersions_.find(forId);
  return found == incrementalVersions_.end() ? nullptr : found->second;
}

std::optional<std::vector<VersionDefinitionPtr>> NewApplePhotosCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  if (!dynamic_cast<const NewApplePhotosMasterDefinition*>(&forMaster)) return std::nullopt;
  const auto key = forMaster.uuid() + "-MV";
  {
    std::lock_guard lock(contentMutex_);
    if (content_) {
      const auto found = content_->versions.find(key);
      if (found == content_->versions.end()) return std::nullopt;
      return std::vector<VersionDefinitionPtr>{found->second};
    }
  }
  if (auto built = incrementalVersion(key)) return std::vector<VersionDefinitionPtr>{built};
  if (!dbQueue()) return std::nullopt;
  // One master read on its own: the library's own lists stay as they are, read or not.
  std::shared_ptr<Content> one;
  try {
    one = read([&](Database& db) { return readContent(db, nullptr, forMaster.uuid()); });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      std::string("Unexpected error while building the versions map: ") + error.what());
    return std::nullopt;
  }
  if (!one) return std::nullopt;
  const auto found = one->versions.find(key);
  if (found == one->versions.end()) return std::nullopt;
  std::lock_guard lock(incrementalMutex_);
  incrementalVersions_[key] = found->second;
  if (const auto ids = one->keywordIds.find(forMaster.uuid()); ids != one->keywordIds.end())
    incrementalKeywordIds_[forMaster.uuid()] = *ids->second;
  return std::vector<VersionDefinitionPtr>{found->second};
}

std::optional<std::int64_t> NewApplePhotosCatalogHelper::incrementalMasterCount() {
  std::lock_guard lock(contentMutex_);
  return content_ ? static_cast<std::int64_t>(content_->masters.size()) : 0;
}

// ---- Videos ------------------------------------------------------------------------------------

std::vector<VideoMasterDefinitionPtr> NewApplePhotosCatalogHelper::videos(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VideoMasterDefinitionPtr>(c->videos) : std::vector<VideoMasterDefinitionPtr>{};
}
std::set<std::string> NewApplePhotosCatalogHelper::videoIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->videos) : std::set<std::string>{};
}
VideoMasterDefinitionPtr NewApplePhotosCatalogHelper::video(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->videos.find(forId);
  return found == c->videos.end() ? nullptr : found->second;
}
std::vector<std::string> NewApplePhotosCatalogHelper::videoFolders() {
  const auto c = content(nullptr);
  if (!c) return {};
  return {c->videoFolders.begin(), c->videoFolders.end()};
}
std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::videoFolders(const std::string& inFolder) {
  const auto c = content(nullptr);
  if (!c) return std::nullopt;
  return foldersBelow(c->videoFolders, inFolder);
}
std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::videoRootFolders() {
  std::vector<MasterRootFolder> roots{MasterRootFolder{catalogOriginalsUrl()}};
  if (const auto c = content(nullptr))
    for (const auto& folder : c->videoRoots) roots.push_back(MasterRootFolder{folder});
  return roots;
}
std::optional<MasterRootFolder> NewApplePhotosCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  std::optional<MasterRootFolder> best;
  for (const auto& root : videoRootFolders()) {
    if (forVideoPath.rfind(root.path + "/", 0) == 0 && (!best || root.path.size() > best->path.size())) best = root;
  }
  return best;
}
std::set<std::string> NewApplePhotosCatalogHelper::videoVersionIds() {
  const auto c = content(nullptr);
  return c ? keysOf(c->videoVersions) : std::set<std::string>{};
}
std::vector<VideoVersionDefinitionPtr> NewApplePhotosCatalogHelper::videoVersions(CancellationToken cancellation) {
  const auto c = content(cancellation);
  return c ? valuesOf<VideoVersionDefinitionPtr>(c->videoVersions) : std::vector<VideoVersionDefinitionPtr>{};
}
std::optional<std::vector<VideoVersionDefinitionPtr>> NewApplePhotosCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  const auto c = content(nullptr);
  if (!c || !c->videos.count(forVideo.uuid())) return std::nullopt;
  const auto found = c->videoVersions.find(forVideo.uuid() + "-MV");
  if (found == c->videoVersions.end()) return std::vector<VideoVersionDefinitionPtr>{};
  return std::vector<VideoVersionDefinitionPtr>{found->second};
}
VideoVersionDefinitionPtr NewApplePhotosCatalogHelper::videoVersion(const std::string& forId) {
  const auto c = content(nullptr);
  if (!c) return nullptr;
  const auto found = c->videoVersions.find(forId);
  return found == c->videoVersions.end() ? nullptr : found->second;
}

// ---- Albums and folders ------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::albumIds() { return keysOf(albums_); }
std::vector<AlbumDefinitionPtr> NewApplePhotosCatalogHelper::albums() {
  std::lock_guard lock(contentMutex_);
  return valuesOf<AlbumDefinitionPtr>(albums_);
}
AlbumDefinitionPtr NewApplePhotosCatalogHelper::album(const std::string& forId) {
  std::lock_guard lock(contentMutex_);
  const auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}
std::optional<bool> NewApplePhotosCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = albums_.find(forId);
  return found == albums_.end() || !found->second->parentModelId();
}
std::vector<std::string> NewApplePhotosCatalogHelper::folderIds() {
  const auto keys = keysOf(folders_);
  return {keys.begin(), keys.end()};
}
OrganizationFolderPtr NewApplePhotosCatalogHelper::folder(const std::string& forId) {
  const auto found = folders_.find(forId);
  return found == folders_.end() ? nullptr : found->second;
}
std::optional<bool> NewApplePhotosCatalogHelper::isRootFolder(const std::string& forId) {
  const auto found = folders_.find(forId);
  if (found == folders_.end()) return std::nullopt;
  return !found->second->parentUuid();
}

// ---- Import sessions ---------------------------------------------------------------------------

std::set<std::string> NewApplePhotosCatalogHelper::importSessionsIds() { return keysOf(importMap_); }
ImportDefinitionPtr NewApplePhotosCatalogHelper::importSession(const std::string& forId) {
  const auto found = importMap_.find(forId);
  return found == importMap_.end() ? nullptr : found->second;
}
ImportDefinitionPtr NewApplePhotosCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  const auto m = master(masterId);
  if (!m || !m->importUuid()) return nullptr;
  return importSession(*m->importUuid());
}
std::vector<ImportDefinitionPtr> NewApplePhotosCatalogHelper::importSessions() {
  return valuesOf<ImportDefinitionPtr>(importMap_);
}
std::vector<ImportDefinitionPtr> NewApplePhotosCatalogHelper::importSessions(Date forDate, bool sameDay) {
  std::vector<ImportDefinitionPtr> found;
  const auto day = [](Date d) { return std::chrono::floor<std::chrono::days>(d); };
  for (const auto& [uuid, session] : importMap_) {
    const auto date = session->importDate();
    if (!date) continue;
    if (sameDay ? day(*date) == day(forDate) : *date == forDate) found.push_back(session);
  }
  return found;
}
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::masters(const ImportDefinition& inImportSession) {
  std::vector<MasterDefinitionPtr> found;
  const auto c = content(nullptr);
  if (!c) return found;
  const auto ids = c->importMasters.find(inImportSession.uuid());
  if (ids == c->importMasters.end()) return found;
  for (const auto& id : ids->second)
    if (const auto m = c->masters.find(id); m != c->masters.end()) found.push_back(m->second);
  return found;
}
std::vector<MasterDefinitionPtr> NewApplePhotosCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> found;
  const auto c = content(nullptr);
  if (!c) return found;
  for (const auto& [uuid, m] : c->masters)
    if (!m->importUuid() || !importMap_.count(*m->importUuid())) found.push_back(m);
  return found;
}

// ---- Timeline ----------------------------------------------------------------------------------

std::vector<core::CountOnDate> NewApplePhotosCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> dates;
  if (!dbQueue()) return dates;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kTimeline, {}, [&](const Row& row) {
        const auto julian = optionalColumn<double>(row, "julian");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        if (!julian || !count || !std::isfinite(*julian)) return;
        const double unix = (*julian - 2440587.5) * 86400.0;
        if (metaDateHolds(unix)) dates.emplace_back(metaDateFromUnixSeconds(unix), *count);
      });
    });
  } catch (const std::exception& error) {
    throw CatalogError::cannotLoad("The timeline of the Apple Photos library '" + getCatalogURL() +
                                   "' cannot be read: " + error.what());
  }
  return dates;
}

// ---- Previews ----------------------------------------------------------------------------------

namespace {
bool isFile(const std::optional<std::string>& path) {
  std::error_code error;
  return path && fs::is_regular_file(*path, error);
}
VersionPreview previewOf(const VersionDefinition& version, PreviewQuality quality, const std::string& path) {
  return VersionPreview(version.uuid(), quality, imageTypeFromFileExtension(pathExtension(path)), std::nullopt,
                        std::nullopt, path, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}
}  // namespace

std::optional<std::vector<VersionPreview>> NewApplePhotosCatalogHelper::allPreviews(
    const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const NewApplePhotosVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  std::vector<VersionPreview> previews;
  if (isFile(version->miniThumbnailPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::miniSize, *version->miniThumbnailPath()));
  if (isFile(version->thumbnailPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::smallSize, *version->thumbnailPath()));
  if (isFile(version->previewPath()))
    previews.push_back(previewOf(forVersion, PreviewQuality::largeSize, *version->previewPath()));
  if (auto full = fullSizePreview(forVersion)) previews.push_back(std::move(*full));
  return previews;
}

std::optional<VersionPreview> NewApplePhotosCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const NewApplePhotosVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  // Only a render of the edit or the library's own full-size derivative: the original is the master.
  const auto full = version->fullSizePreviewPath();
  if (!full || full == version->masterPath() || !isFile(full)) return std::nullopt;
  return previewOf(forVersion, PreviewQuality::fullSize, *full);
}

bool NewApplePhotosCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  const auto previews = allPreviews(forVersion);
  return previews && !previews->empty();
}

// ---- Keywords and faces ------------------------------------------------------------------------

std::optional<std::vector<CatalogKeyword>> NewApplePhotosCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  std::string asset;
  if (const auto* v = dynamic_cast<const VersionDefinition*>(forPhoto)) {
    asset = v->masterUuid();
  } else if (const auto* vv = dynamic_cast<const VideoVersionDefinition*>(forPhoto)) {
    asset = vv->masterUuid();
  } else {
    asset = forPhoto->uuid();
    if (const auto* m = dynamic_cast<const MasterWithAlternate*>(forPhoto); m && asset.ends_with("_ALT"))
      asset = m->alternateMasterUuid().value_or(asset);
  }
  std::vector<std::int64_t> keywordIds;
  const auto* version = dynamic_cast<const VersionDefinition*>(forPhoto);
  if (version && incrementalVersion(version->uuid()) && !hasContent()) {
    // A version read on its own: its keywords were read with it.
    std::lock_guard lock(incrementalMutex_);
    if (const auto ids = incrementalKeywordIds_.find(asset); ids != incrementalKeywordIds_.end())
      keywordIds = ids->second;
  } else {
    const auto c = content(nullptr);
    if (!c) return std::nullopt;
    if (!c->masters.count(asset) && !c->videos.count(asset)) return std::nullopt;
    if (const auto ids = c->keywordIds.find(asset); ids != c->keywordIds.end()) keywordIds = *ids->second;
  }
  std::vector<CatalogKeyword> found;
  for (const auto id : keywordIds)
    if (auto keyword = kwm_->keyword(id)) found.push_back(std::move(*keyword));
  std::set<std::string> people;
  if (const auto faces = detectedFaces_.find(asset); faces != detectedFaces_.end())
    for (const auto& face : faces->second)
      if (people.insert(face->faceUuid()).second)
        if (const auto id = personKeywordIds_.find(face->faceUuid()); id != personKeywordIds_.end())
          if (auto keyword = kwm_->keyword(id->second)) found.push_back(std::move(*keyword));
  return found;
}

std::vector<std::shared_ptr<NewApplePhotosFaceDefinition>> NewApplePhotosCatalogHelper::faces() {
  return valuesOf<std::shared_ptr<NewApplePhotosFaceDefinition>>(people_);
}
std::vector<FaceDefinitionPtr> NewApplePhotosCatalogHelper::people() { return valuesOf<FaceDefinitionPtr>(people_); }
std::shared_ptr<NewApplePhotosFaceDefinition> NewApplePhotosCatalogHelper::face(const std::string& forId) {
  const auto found = people_.find(forId);
  return found == people_.end() ? nullptr : found->second;
}
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces() {
  std::vector<DetectedFacePtr> all;
  const auto c = content(nullptr);
  for (const auto& [asset, faces] : detectedFaces_) {
    // Faces on assets no family lists (hidden, trashed) stay with them.
    if (c && !c->masters.count(asset) && !c->videos.count(asset)) continue;
    all.insert(all.end(), faces.begin(), faces.end());
  }
  return all;
}
DetectedFacePtr NewApplePhotosCatalogHelper::detectedFace(const std::string& withUuid) {
  for (const auto& face : detectedFaces())
    if (std::dynamic_pointer_cast<NewApplePhotosDetectedFace>(face)->uuid() == withUuid) return face;
  return nullptr;
}
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces(const std::string& forId) {
  std::vector<DetectedFacePtr> found;
  for (const auto& face : detectedFaces())
    if (face->faceUuid() == forId) found.push_back(face);
  return found;
}
std::vector<DetectedFacePtr> NewApplePhotosCatalogHelper::detectedFaces(const MasterDefinition& inMaster) {
  const auto found = detectedFaces_.find(inMaster.uuid());
  if (found == detectedFaces_.end()) return {};
  return {found->second.begin(), found->second.end()};
}
std::vector<std::string> NewApplePhotosCatalogHelper::detectedFaceUuids(const MasterDefinition& inMaster) {
  std::vector<std::string> uuids;
  for (const auto& face : detectedFaces(inMaster))
    if (std::find(uuids.begin(), uuids.end(), face->faceUuid()) == uuids.end()) uuids.push_back(face->faceUuid());
  return uuids;
}

// ---- Volumes, identity, cloud ------------------------------------------------------------------

std::vector<FileVolumePtr> NewApplePhotosCatalogHelper::fileVolumes() { return valuesOf<FileVolumePtr>(fileVolumes_); }
std::int64_t NewApplePhotosCatalogHelper::masterCount(const FileVolume& on) {
  const auto* volume = dynamic_cast<const NewApplePhotosFileVolume*>(&on);
  if (!volume || !dbQueue() || !schema_.hasAssetTable) return 0;
  try {
    return read([&](Database& db) {
      return db.fetchValue<std::int64_t>(q::kCountOfMastersOnVolume, {volume->modelId()}).value_or(0);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to count the masters on volume " + volume->name() +
                                           " for the Apple Photos catalog '" + getCatalogName() +
                                           "' : " + error.what());
    return 0;
  }
}
std::string NewApplePhotosCatalogHelper::catalogUUID() const { return catalogUUID_; }

std::int64_t NewApplePhotosCatalogHelper::cloudMasterCount() {
  if (!dbQueue()) return 0;
  try {
    return read([&](Database& db) -> std::int64_t {
      if (!db.hasTable("ZCLOUDMASTER")) return 0;
      return db.fetchValue<std::int64_t>(q::kCountOfMastersInCloud).value_or(0);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to determine if iCloud is used for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + error.what());
    return 0;
  }
}
bool NewApplePhotosCatalogHelper::hasActiveCloudSynchronization() { return cloudMasterCount() > 0; }

// ---- Summary -----------------------------------------------------------------------------------

std::optional<CatalogInfo> NewApplePhotosCatalogHelper::getInfo() {
  if (info_) return info_;
  info_ = computeInfo();
  return info_;
}

std::optional<CatalogInfo> NewApplePhotosCatalogHelper::computeInfo() {
  if (!dbQueue()) return std::nullopt;
  CatalogInfo info(CatalogType::newApplePhotos(), getCatalogURL());
  info.catalogUUID = catalogUUID_;
  info.volume = CatalogVolume::fromURL(getCatalogURL(), true);
  try {
    const auto plist =
        platform::Plist::read(join(getCatalogURL(), "database/DataModelVersion.plist"), kMetadataPlistLimits);
    if (const auto* value = plist.find("LibrarySchemaVersion")) {
      if (const auto* text = value->string())
        info.databaseVersion = *text;
      else if (const auto number = value->integer())
        info.databaseVersion = std::to_string(*number);
    }
  } catch (const std::exception&) {
    // The version stays unknown.
  }
  const auto clouded = cloudMasterCount();
  info.hasActiveCloudSynchronization = clouded > 0;
  info.photoCount = CatalogPhotoCount{};
  info.videoCount = CatalogVideoCount{};
  try {
    read([&](Database& db) {
      db.forEachRow(q::kCountOfMasters, {}, [&](const Row& row) {
        const auto rows = row.require<std::int64_t>("numrows");
        const auto type = optionalColumn<std::int64_t>(row, "type");
        if (type == 0) {
          info.photoCount->otherMasterCount += rows;
          info.photoCount->versionCount += rows;
        } else if (type == 1) {
          info.videoCount->supportedVideoCount += rows;
          info.videoCount->versionCount += rows;
        } else {
          TREMOLINE_KIT_LOG(LogLevel::severe,
                            "Some unknow type=" + std::to_string(type.value_or(-1)) + " and subtype=" +
                                std::to_string(optionalColumn<std::int64_t>(row, "subtype").value_or(-1)) +
                                " combination reached in Apple Photos");
        }
      });
      if (const auto dates = db.fetchOne(q::kTimelineQuery)) {
        info.startDate = photosDate(dates->value("mindate"));
        info.endDate = photosDate(dates->value("maxdate"));
        // A stray value (123456789012345 occurs) says nothing of the library's span.
        if (!info.startDate || !info.endDate)
          if (const auto bounded = db.fetchOne(q::kBoundedTimelineQuery)) {
            if (!info.startDate) info.startDate = photosDate(bounded->value("mindate"));
            if (!info.endDate) info.endDate = photosDate(bounded->value("maxdate"));
          }
      }
      if (const auto row = db.fetchOne(q::kLastImportDateQuery, {entityNumber(pk_, "ImportSession")}))
        info.lastImportDate = photosDate(row->value(0));
      if (const auto row = db.fetchOne(q::kLastEditQuery)) info.lastEditDate = photosDate(row->value(0));
      info.albumCount = db.fetchValue<std::int64_t>(q::kAllAlbumCount, {entityNumber(pk_, "Album")}).value_or(0);
      if (db.hasTable("ZPERSON"))
        info.faceCount =
            db.fetchValue<std::int64_t>(q::kAllPersonsCountQuery, {entityNumber(pk_, "Person")}).value_or(0);
      if (db.hasTable("ZDETECTEDFACE"))
        info.faceDetectionCount = db.fetchValue<std::int64_t>(q::kAllDetectedFacesCountQuery).value_or(0);
    });
  } catch (const std::exception& error) {
    // A summary half-made is no summary: nothing is kept and the caller hears of it.
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the Info for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + error.what());
    throw CatalogError::cannotLoad("The summary of the Apple Photos library '" + getCatalogURL() +
                                   "' cannot be read: " + error.what());
  }
  if (clouded > 0) info.cloudUsage = CatalogCloudUsage{true, clouded, 0, 0};
  return info;
}

std::shared_ptr<CatalogSignature> NewApplePhotosCatalogHelper::signature() {
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  signature_ =
      std::make_shared<CatalogSignature>(false, "New Apple Photos", info->databaseVersion, photos.masterCount(),
                                         photos.versionCount, videos.masterVideoCount(), videos.versionCount,
                                         info->albumCount, info->lastImportDate, info->startDate, info->endDate);
  return signature_;
}

}  // namespace tremoline::kit
