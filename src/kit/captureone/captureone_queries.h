#pragma once

// The SQL statements the Capture One reader runs, in one table: the reader and the Capture One
// writer (which builds on the same records) take their texts from here only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit::captureone_detail {

/// Every statement run against a Capture One catalog or session database, in a fixed order.
enum class CaptureOneSQLQuery : std::uint8_t {
  InfoAppVersion,
  DocumentInfo,
  allImagesCollection,
  variantForUUIDQuery,
  updateOpeningVariant,
  PhotoCount,
  AlbumCount,
  VersionCount,
  VideoVersionCount,
  VersionCountForTargetMasterPK,
  DateRange,
  Timeline,
  LastEditDate,
  MastersID,
  MastersIDInSession,
  VideosID,
  MastersFileSize,
  VideosFileSize,
  MasterPhotoQuery,
  MasterMetaDataQuery,
  VideoQuery,
  MasterPhotoQueryCountInSession,
  MasterPhotoQueryCount,
  VideoQueryCount,
  VideoLocationQuery,
  FindPKOfRoot,
  FindPKOfImportSessionRoot,
  FindPKOfCaptureSessionRoot,
  GetAlbumsId,
  GetProjectsId,
  GetCollectionFromZPK,
  GetAllAlbumsForEntity,
  GetAllProjectsOrFoldersForEntities,
  GetAllCollections,
  GetAllVolumes,
  GetCollectionContentQuery_v1310,
  GetCollectionContentQuery_v1410,
  GetCollectionContentQuery_v1600,
  GetEntities,
  GetCatalogInternalImagesCollectionIndex,
  GetImportSessionsId,
  GetImportSessions,
  GetVersionIds,
  GetVersionUUIDs,
  GetVideoVersionUUIDs,
  GetAllVersions,
  GetVersionsQueryForTargetMasterPK
};

inline constexpr std::size_t kCaptureOneSQLQueryCount = 47;

/// The statement of a case, exactly as it is run.
std::string_view sqlText(CaptureOneSQLQuery query);
/// The case whose text equals `text` character for character; none for any other text.
std::optional<CaptureOneSQLQuery> sqlQuery(std::string_view text);
/// Every case in declaration order.
const std::array<CaptureOneSQLQuery, kCaptureOneSQLQueryCount>& allSQLQueries();

/// The rotation of every layer of one entity (the default layers), by variant: the intrinsic
/// rotation of each image's first variant, read once for all masters.
inline constexpr std::string_view kLayerRotationsQuery =
    "SELECT ZVARIANT, ZROTATION FROM ZVARIANTLAYER WHERE Z_ENT = ?";

/// The joined layer rows (a layer with its variant and metadata rows) of the still images, or of the
/// videos, ordered by variant: one statement read once, instead of several lookups per variant.
std::string variantLayerInfoQuery(bool movies, bool restrictedToOneImage = false);

}  // namespace tremoline::kit::captureone_detail
