#pragma once

// The Core Data entities of a current Photos library store: each entity's name (its Z_NAME in
// Z_PRIMARYKEY) and its table, in one fixed order; and the same tables as the writer's entity
// generator walks them. Subentities share their root's table in a real store (ImportSession rows
// live in ZGENERICALBUM), so several of these tables do not exist in a given library.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/model/packed_optional_date.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

enum class NewApplePhotosEntity {
  AdditionalAssetAttributes,
  AlbumList,
  Asset,
  AssetAnalysisState,
  AssetDescription,
  CloudFeedEntry,
  CloudFeedAssetsEntry,
  CloudFeedCommentsEntry,
  CloudMaster,
  CloudMasterMediaMetadata,
  CloudResource,
  CloudSharedAlbumInvitationRecord,
  CloudSharedComment,
  Codec,
  ComputedAssetAttributes,
  DeferredRebuildFace,
  DetectedFace,
  DetectedFaceGroup,
  DetectedFaceprint,
  EditedIPTCAttributes,
  ExtendedAttributes,
  FaceCrop,
  FileSystemBookmark,
  FileSystemVolume,
  GenericAlbum,
  Album,
  CloudSharedAlbum,
  LegacyFaceAlbum,
  PhotoStreamAlbum,
  ProjectAlbum,
  FetchingAlbum,
  Folder,
  ImportSession,
  GlobalKeyValue,
  InternalResource,
  Keyword,
  LegacyFace,
  LimitedLibraryFetchFilter,
  MediaAnalysisAssetAttributes,
  Memory,
  MigrationHistory,
  Moment,
  MomentList,
  Person,
  PersonReference,
  PhotosHighlight,
  Question,
  SceneClassification,
  Sceneprint,
  SearchData,
  Share,
  LibraryScope,
  MomentShare,
  ShareParticipant,
  Suggestion,
  UniformTypeIdentifier,
  UnmanagedAdjustment,
};

/// The entity name, as Z_PRIMARYKEY.Z_NAME holds it ("ImportSession").
std::string_view entityName(NewApplePhotosEntity entity);
/// The entity's table ("ZIMPORTSESSION"); two keep a lower-case tail, which SQLite does not mind.
std::string_view tableName(NewApplePhotosEntity entity);
/// The entity of a name, compared exactly, case included; none for any other text.
std::optional<NewApplePhotosEntity> newApplePhotosEntity(std::string_view entityName);
/// The 57 entities in their fixed order.
const std::vector<NewApplePhotosEntity>& allNewApplePhotosEntities();
/// The greatest Z_PK of the entity's table; none for an empty or missing table (an information
/// line names a missing one) and when the query fails (a severe line). Never throws.
std::optional<std::int64_t> lastLocalId(NewApplePhotosEntity entity, core::db::Database& db);

/// The tables of the entities, at the same positions (1 to 57).
enum class NewApplePhotosStructure {
  ZADDITIONALASSETATTRIBUTES = 1,
  ZALBUMLIST = 2,
  ZASSET = 3,
  ZASSETANALYSISSTATE = 4,
  ZASSETDESCRIPTION = 5,
  ZCLOUDFEEDENTRY = 6,
  ZCLOUDFEEDASSETSENTRY = 7,
  ZCLOUDFEEDCOMMENTSENTRY = 8,
  ZCLOUDMASTER = 9,
  ZCLOUDMASTERMEDIAMETADATA = 10,
  ZCLOUDRESOURCE = 11,
  ZCLOUDSHAREDALBUMINVITATIONRecord = 12,
  ZCLOUDSHAREDCOMMENT = 13,
  ZCODEC = 14,
  ZCOMPUTEDASSETATTRIBUTES = 15,
  ZDEFERREDREBUILDFACE = 16,
  ZDETECTEDFACE = 17,
  ZDETECTEDFACEGROUP = 18,
  ZDETECTEDFACEPRINT = 19,
  ZEDITEDIPTCATTRIBUTES = 20,
  ZEXTENDEDATTRIBUTES = 21,
  ZFACECROP = 22,
  ZFILESYSTEMBOOKMARK = 23,
  ZFILESYSTEMVOLUME = 24,
  ZGENERICALBUM = 25,
  ZALBUM = 26,
  ZCLOUDSHAREDALBUM = 27,
  ZLEGACYFACEALBUM = 28,
  ZPHOTOSTREAMALBUM = 29,
  ZPROJECTALBUM = 30,
  ZFETCHINGALBUM = 31,
  ZFOLDER = 32,
  ZIMPORTSESSION = 33,
  ZGLOBALKEYVALUE = 34,
  ZINTERNALRESOURCE = 35,
  ZKEYWORD = 36,
  ZLEGACYFACE = 37,
  ZLIMITEDLIBRARYFETCHFILTER = 38,
  ZMEDIAANALYSISASSETATTRIBUTEs = 39,
  ZMEMORY = 40,
  ZMIGRATIONHISTORY = 41,
  ZMOMENT = 42,
  ZMOMENTLIST = 43,
  ZPERSON = 44,
  ZPERSONREFERENCE = 45,
  ZPHOTOSHIGHLIGHT = 46,
  ZQUESTION = 47,
  ZSCENECLASSIFICATION = 48,
  ZSCENEPRINT = 49,
  ZSEARCHDATA = 50,
  ZSHARE = 51,
  ZLIBRARYSCOPE = 52,
  ZMOMENTSHARE = 53,
  ZSHAREPARTICIPANT = 54,
  ZSUGGESTION = 55,
  ZUNIFORMTYPEIDENTIFIER = 56,
  ZUNMANAGEDADJUSTMENT = 57,
};

/// The position, 1 to 57.
int rawValue(NewApplePhotosStructure table);
/// The table at a position; none outside 1 to 57.
std::optional<NewApplePhotosStructure> newApplePhotosStructure(int rawValue);
const std::vector<NewApplePhotosStructure>& allNewApplePhotosTables();
/// The entity at the table's position.
NewApplePhotosEntity entity(NewApplePhotosStructure table);
/// Every table takes part in local identifiers and binds no record type.
constexpr bool usesLocalIds(NewApplePhotosStructure) { return true; }
/// One above the table's last local identifier; none when there is none, or when it is already the
/// greatest identifier a row can have.
std::optional<std::int64_t> nextLocalId(NewApplePhotosStructure table, core::db::Database& db);

/// Where the writer put each asset's file, by the asset's row. Most files stay where the source has
/// them: those keep no path of their own, as a library of many photos would hold each path twice.
class PhotosDestinations {
 public:
  /// The file of the asset `assetId`, which comes from `source`, lies at `destination`.
  void plan(std::int64_t assetId, const std::string& destination, const std::string& source);
  /// Where the file of the asset from `source` lies; none when none was planned for it.
  std::optional<std::string> of(std::int64_t assetId, const std::string& source) const;

 private:
  static constexpr std::uint32_t kUnplanned = 0xffffffffu;
  // Where an asset's row is one of `dense_`'s; false for a row planned among `others_`.
  bool inDense(std::int64_t assetId) const;

  mutable std::shared_mutex mutex_;
  // By the asset's row: the place of its path in `paths_` from 1, 0 for a file left at its source.
  // The rows are drawn in order, one after another, so most are kept by their distance from the
  // first (`kUnplanned` for a row between them not planned); a row far from them, or planned again
  // after it was kept among the others, is kept in order among `others_`. A node of a hash map for
  // each asset of a large library was several times this, and a pair for each four times.
  std::int64_t firstDense_ = 0;
  std::vector<std::uint32_t> dense_;
  std::vector<std::pair<std::int64_t, std::uint32_t>> others_;
  std::vector<std::string> paths_;
};

/// The capture dates of a run's versions by their rank in the run's registry, noted as each part is
/// planned: a run that makes its versions a part at a time has let them go by the time its albums
/// take their members' span.
class PhotosVersionDates {
 public:
  void note(std::uint32_t rank, std::optional<std::chrono::system_clock::time_point> date) {
    if (rank >= dates_.size()) dates_.resize(rank + 1);
    dates_[rank] = date;
  }
  /// None for a version not noted.
  std::optional<std::chrono::system_clock::time_point> of(std::uint32_t rank) const {
    return rank < dates_.size() ? std::optional<std::chrono::system_clock::time_point>(dates_[rank]) : std::nullopt;
  }
  void reserve(std::size_t versions) { dates_.reserve(versions); }

 private:
  std::vector<PackedOptionalDate> dates_;
};

}  // namespace tremoline::kit
