#pragma once

// The SQL statements the Capture One reader runs, in one table: the reader and the Capture One
// writer (which builds on the same records) take their texts from here only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::core::db {
class Database;
}  // namespace tremoline::core::db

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

/// The location of a session's Trash folder, as its session row names it (or any row naming one).
inline constexpr std::string_view kSessionTrashLocationQuery =
    "SELECT ZTRASHDESTINATIONLOCATION FROM ZCOLLECTION WHERE ZTRASHDESTINATIONLOCATION IS NOT NULL\n"
    "ORDER BY Z_ENT = ? DESC, Z_PK LIMIT 1";

/// What a conversion takes, to count it: the images by format and the variants of the stills and of
/// the movies, none trashed nor in the location bound (a session's Trash; -1 for a catalog).
inline constexpr std::string_view kKeptImageFormatCountQuery =
    "SELECT ZEXP_FORMAT, count(*) AS numrows\nFROM ZIMAGE zi\nWHERE zi.ZISTRASHED = false AND zi.ZIMAGELOCATION IS "
    "NOT ?\nGROUP BY ZEXP_FORMAT";
inline constexpr std::string_view kKeptVariantCountQuery =
    "SELECT count(*) AS numrows\nFROM ZVARIANT zv INNER JOIN ZIMAGE zi ON zi.Z_PK = zv.ZIMAGE\nWHERE zi.ZEXP_FORMAT "
    "!= 'MOVIE' AND zi.ZISTRASHED = false AND zi.ZIMAGELOCATION IS NOT ?";
inline constexpr std::string_view kKeptVideoVariantCountQuery =
    "SELECT count(*) AS numrows\nFROM ZVARIANT zv INNER JOIN ZIMAGE zi ON zi.Z_PK = zv.ZIMAGE\nWHERE zi.ZEXP_FORMAT "
    "= 'MOVIE' AND zi.ZISTRASHED = false AND zi.ZIMAGELOCATION IS NOT ?";

/// The images of each volume: every ZIMAGE row, movies and trashed images too; images without a
/// path location, or of a location without a volume name, fall into the NULL group.
inline constexpr std::string_view kVolumeImageCountQuery =
    "SELECT zp.ZRELATIVEPATH,zp.ZVOLUME, count(zi.Z_PK) as count  from ZIMAGE zi\nLEFT OUTER JOIN ZPATHLOCATION zp on "
    "zi.ZIMAGELOCATION = zp.Z_PK\nGROUP BY zp.ZVOLUME";

/// The statements of change detection, each with the date of the last synchronisation bound to
/// every parameter (seconds since 1970).
inline constexpr std::string_view kChangeCountersQuery_v1600 =
    "    SELECT\n    (select MAX(Z_PK) FROM ZIMAGEINCOLLECTION)  as lastImageInCollectionPK,\n    (select count(*) "
    "from "
    "ZIMAGEINCOLLECTION) as countOfImageInCollectionPK,\n    (select MAX(Z_PK) FROM ZCOLLECTION)  as "
    "lastCollectionPK,\n "
    "   (select count(*) from ZCOLLECTION) as countOfCollectionPK";
inline constexpr std::string_view kChangeCountersQuery =
    "    SELECT\n    (select MAX(Z_PK) FROM ZCOLLECTION)  as lastCollectionPK,\n    (select count(*) from ZCOLLECTION) "
    "as "
    "countOfCollectionPK";
inline constexpr std::string_view kMasterEventsQuery =
    "SELECT count(*) from ZIMAGE\nWHERE ZIMPORTDATE >=? OR ZSETTINGSMODIFICATIONDATE >=? OR "
    "ZXMPMETADATAMODIFICATIONDATE "
    ">=?";
inline constexpr std::string_view kAlbumEventsQuery =
    "SELECT count(*) from ZCOLLECTION\nWHERE ZDATECREATED >=? OR ZDATEMODIFIED >=?";
inline constexpr std::string_view kVariantEventsQuery =
    "SELECT count(*) from ZVARIANT\nWHERE ZLASTMETADATAMODIFICATIONDATE >=? OR ZRAWMETADATAMODIFICATIONDATE >=? OR "
    "ZXMPMETADATAMODIFICATIONDATE >=?";
/// Photos imported since (or, without an import date, whose settings changed since).
inline constexpr std::string_view kAddedMastersQuery =
    "SELECT Z_PK, Z_ENT FROM ZIMAGE WHERE ZEXP_FORMAT != 'MOVIE' AND ZISTRASHED = false AND (ZIMPORTDATE >= ? OR "
    "(ZIMPORTDATE IS NULL AND ZSETTINGSMODIFICATIONDATE >= ?))";
/// Photos whose settings, metadata or variants changed since.
inline constexpr std::string_view kModifiedMastersQuery =
    "SELECT DISTINCT zi.Z_PK, zi.Z_ENT FROM ZIMAGE zi LEFT JOIN ZVARIANT zv ON zv.ZIMAGE = zi.Z_PK WHERE "
    "zi.ZEXP_FORMAT "
    "!= 'MOVIE' AND zi.ZISTRASHED = false AND (zi.ZSETTINGSMODIFICATIONDATE >= ? OR zi.ZXMPMETADATAMODIFICATIONDATE >= "
    "? OR zv.ZLASTMETADATAMODIFICATIONDATE >= ? OR zv.ZRAWMETADATAMODIFICATIONDATE >= ? OR "
    "zv.ZXMPMETADATAMODIFICATIONDATE >= ?)";
/// Albums created, or modified, since.
inline constexpr std::string_view kAddedAlbumsQuery =
    "SELECT Z_PK, Z_ENT FROM ZCOLLECTION WHERE Z_ENT = ? AND ZDATECREATED >= ?";
inline constexpr std::string_view kModifiedAlbumsQuery =
    "SELECT Z_PK, Z_ENT FROM ZCOLLECTION WHERE Z_ENT = ? AND ZDATEMODIFIED >= ?";

/// The joined layer rows (a layer with its variant and metadata rows) of the still images, or of the
/// videos, ordered by variant: one statement read once, instead of several lookups per variant.
std::string variantLayerInfoQuery(bool movies, bool restrictedToOneImage = false, bool restrictedToLayers = false);
/// The still images' join restricted to the layers whose keys its one argument lists as a JSON array.
std::string layerRowsQuery();
/// The still images' join restricted to the images whose keys its one argument lists as a JSON
/// array, driven by those images; a variant's layers come in the order of their keys.
std::string imagesLayerRowsQuery();
/// The few columns of the still images' join that tell a variant apart from the others (its key,
/// image, uuid, index; each layer's entity; the metadata's key, colour, title, rating and keywords),
/// by variant uuid, then variant and layer key. A column the catalog lacks is read as NULL.
/// Restricted, its one argument lists the images' keys as a JSON array.
std::string variantFactsQuery(core::db::Database& db, bool restrictedToImages = false);

}  // namespace tremoline::kit::captureone_detail
