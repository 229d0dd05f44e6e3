#include "kit/photos/photos_entities.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>

#include "core/db/database.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using platform::LogLevel;

namespace {

struct EntityNames {
  std::string_view entity;
  std::string_view table;
};

// In the order of the enumerations.
constexpr std::array<EntityNames, 57> kEntities = {{
    {"AdditionalAssetAttributes", "ZADDITIONALASSETATTRIBUTES"},
    {"AlbumList", "ZALBUMLIST"},
    {"Asset", "ZASSET"},
    {"AssetAnalysisState", "ZASSETANALYSISSTATE"},
    {"AssetDescription", "ZASSETDESCRIPTION"},
    {"CloudFeedEntry", "ZCLOUDFEEDENTRY"},
    {"CloudFeedAssetsEntry", "ZCLOUDFEEDASSETSENTRY"},
    {"CloudFeedCommentsEntry", "ZCLOUDFEEDCOMMENTSENTRY"},
    {"CloudMaster", "ZCLOUDMASTER"},
    {"CloudMasterMediaMetadata", "ZCLOUDMASTERMEDIAMETADATA"},
    {"CloudResource", "ZCLOUDRESOURCE"},
    {"CloudSharedAlbumInvitationRecord", "ZCLOUDSHAREDALBUMINVITATIONRecord"},
    {"CloudSharedComment", "ZCLOUDSHAREDCOMMENT"},
    {"Codec", "ZCODEC"},
    {"ComputedAssetAttributes", "ZCOMPUTEDASSETATTRIBUTES"},
    {"DeferredRebuildFace", "ZDEFERREDREBUILDFACE"},
    {"DetectedFace", "ZDETECTEDFACE"},
    {"DetectedFaceGroup", "ZDETECTEDFACEGROUP"},
    {"DetectedFaceprint", "ZDETECTEDFACEPRINT"},
    {"EditedIPTCAttributes", "ZEDITEDIPTCATTRIBUTES"},
    {"ExtendedAttributes", "ZEXTENDEDATTRIBUTES"},
    {"FaceCrop", "ZFACECROP"},
    {"FileSystemBookmark", "ZFILESYSTEMBOOKMARK"},
    {"FileSystemVolume", "ZFILESYSTEMVOLUME"},
    {"GenericAlbum", "ZGENERICALBUM"},
    {"Album", "ZALBUM"},
    {"CloudSharedAlbum", "ZCLOUDSHAREDALBUM"},
    {"LegacyFaceAlbum", "ZLEGACYFACEALBUM"},
    {"PhotoStreamAlbum", "ZPHOTOSTREAMALBUM"},
    {"ProjectAlbum", "ZPROJECTALBUM"},
    {"FetchingAlbum", "ZFETCHINGALBUM"},
    {"Folder", "ZFOLDER"},
    {"ImportSession", "ZIMPORTSESSION"},
    {"GlobalKeyValue", "ZGLOBALKEYVALUE"},
    {"InternalResource", "ZINTERNALRESOURCE"},
    {"Keyword", "ZKEYWORD"},
    {"LegacyFace", "ZLEGACYFACE"},
    {"LimitedLibraryFetchFilter", "ZLIMITEDLIBRARYFETCHFILTER"},
    {"MediaAnalysisAssetAttributes", "ZMEDIAANALYSISASSETATTRIBUTEs"},
    {"Memory", "ZMEMORY"},
    {"MigrationHistory", "ZMIGRATIONHISTORY"},
    {"Moment", "ZMOMENT"},
    {"MomentList", "ZMOMENTLIST"},
    {"Person", "ZPERSON"},
    {"PersonReference", "ZPERSONREFERENCE"},
    {"PhotosHighlight", "ZPHOTOSHIGHLIGHT"},
    {"Question", "ZQUESTION"},
    {"SceneClassification", "ZSCENECLASSIFICATION"},
    {"Sceneprint", "ZSCENEPRINT"},
    {"SearchData", "ZSEARCHDATA"},
    {"Share", "ZSHARE"},
    {"LibraryScope", "ZLIBRARYSCOPE"},
    {"MomentShare", "ZMOMENTSHARE"},
    {"ShareParticipant", "ZSHAREPARTICIPANT"},
    {"Suggestion", "ZSUGGESTION"},
    {"UniformTypeIdentifier", "ZUNIFORMTYPEIDENTIFIER"},
    {"UnmanagedAdjustment", "ZUNMANAGEDADJUSTMENT"},
}};

const EntityNames& namesOf(NewApplePhotosEntity entity) { return kEntities[static_cast<std::size_t>(entity)]; }

}  // namespace

std::string_view entityName(NewApplePhotosEntity entity) { return namesOf(entity).entity; }
std::string_view tableName(NewApplePhotosEntity entity) { return namesOf(entity).table; }

std::optional<NewApplePhotosEntity> newApplePhotosEntity(std::string_view name) {
  for (std::size_t index = 0; index < kEntities.size(); ++index) {
    if (kEntities[index].entity == name) return static_cast<NewApplePhotosEntity>(index);
  }
  return std::nullopt;
}

const std::vector<NewApplePhotosEntity>& allNewApplePhotosEntities() {
  static const std::vector<NewApplePhotosEntity> all = [] {
    std::vector<NewApplePhotosEntity> entities;
    for (std::size_t index = 0; index < kEntities.size(); ++index)
      entities.push_back(static_cast<NewApplePhotosEntity>(index));
    return entities;
  }();
  return all;
}

std::optional<std::int64_t> lastLocalId(NewApplePhotosEntity entity, core::db::Database& db) {
  const std::string table(tableName(entity));
  bool exists = false;
  try {
    exists = db.hasTable(table);
  } catch (const std::exception&) {
    exists = false;
  }
  if (!exists) {
    TREMOLINE_KIT_LOG(LogLevel::info,
                      "DB table " + table + " does not exist in this version of the Apple photos database.");
    return std::nullopt;
  }
  try {
    // The name is one of ours, never a catalog's.
    return db.fetchValue<std::int64_t>("SELECT max(" + table + ".Z_PK) FROM " + table);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "lastLocalId can't be retreived for " + table + ", due to the following error: " + error.what());
    return std::nullopt;
  }
}

int rawValue(NewApplePhotosStructure table) { return static_cast<int>(table); }

std::optional<NewApplePhotosStructure> newApplePhotosStructure(int value) {
  if (value < 1 || value > static_cast<int>(kEntities.size())) return std::nullopt;
  return static_cast<NewApplePhotosStructure>(value);
}

const std::vector<NewApplePhotosStructure>& allNewApplePhotosTables() {
  static const std::vector<NewApplePhotosStructure> all = [] {
    std::vector<NewApplePhotosStructure> tables;
    for (int position = 1; position <= static_cast<int>(kEntities.size()); ++position)
      tables.push_back(static_cast<NewApplePhotosStructure>(position));
    return tables;
  }();
  return all;
}

NewApplePhotosEntity entity(NewApplePhotosStructure table) {
  return static_cast<NewApplePhotosEntity>(rawValue(table) - 1);
}

std::optional<std::int64_t> nextLocalId(NewApplePhotosStructure table, core::db::Database& db) {
  const auto last = lastLocalId(entity(table), db);
  if (!last || *last == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return *last + 1;
}

namespace {
// How far `id` lies past `first`, which it does not precede; unsigned, as any two rows may be far apart.
std::uint64_t distancePast(std::int64_t first, std::int64_t id) {
  return static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(first);
}
}  // namespace

bool PhotosDestinations::inDense(std::int64_t assetId) const {
  return !dense_.empty() && assetId >= firstDense_ && distancePast(firstDense_, assetId) < dense_.size();
}

void PhotosDestinations::plan(std::int64_t assetId, const std::string& destination, const std::string& source) {
  std::unique_lock lock(mutex_);
  std::uint32_t place = 0;
  if (destination != source) {
    paths_.push_back(destination);
    place = static_cast<std::uint32_t>(paths_.size());
  }
  const auto other = std::lower_bound(others_.begin(), others_.end(), assetId,
                                      [](const auto& entry, std::int64_t id) { return entry.first < id; });
  if (other != others_.end() && other->first == assetId) {
    other->second = place;
    return;
  }
  if (inDense(assetId)) {
    dense_[distancePast(firstDense_, assetId)] = place;
    return;
  }
  // The next rows, or a few past them: the rows between wait unplanned.
  constexpr std::uint64_t kGap = 64;
  if (dense_.empty()) firstDense_ = assetId;
  if (assetId >= firstDense_ && distancePast(firstDense_, assetId) - dense_.size() <= kGap) {
    dense_.resize(distancePast(firstDense_, assetId), kUnplanned);
    dense_.push_back(place);
    return;
  }
  others_.emplace(other, assetId, place);
}

std::optional<std::string> PhotosDestinations::of(std::int64_t assetId, const std::string& source) const {
  std::shared_lock lock(mutex_);
  std::uint32_t place = kUnplanned;
  const auto other = std::lower_bound(others_.begin(), others_.end(), assetId,
                                      [](const auto& entry, std::int64_t id) { return entry.first < id; });
  if (other != others_.end() && other->first == assetId)
    place = other->second;
  else if (inDense(assetId))
    place = dense_[distancePast(firstDense_, assetId)];
  if (place == kUnplanned) return std::nullopt;
  return place == 0 ? source : paths_[place - 1];
}

}  // namespace tremoline::kit
