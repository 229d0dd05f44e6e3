#pragma once

// The SQL texts of the Photos library reader. Texts that depend on the library's numbered join
// tables are built from the names PhotosSchema found.

#include <string>
#include <string_view>

namespace tremoline::kit::photos_detail {

inline constexpr std::string_view kAllPKs = "SELECT Z_ENT as entity, Z_NAME as name from Z_PRIMARYKEY";
inline constexpr std::string_view kRootStructureNodeQuery = "SELECT Z_PK from ZGENERICALBUM WHERE ZKIND = 3999";
inline constexpr std::string_view kCountOfMastersInCloud = "SELECT count(Z_PK) as numMasters from ZCLOUDMASTER";
inline constexpr std::string_view kCountOfMasters =
    "SELECT ZKIND as type, ZKINDSUBTYPE as subtype, count(*) as numrows\nFROM ZASSET\nWHERE ZTRASHEDSTATE == 0 AND "
    "ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\nGROUP by ZKIND, ZKINDSUBTYPE";
inline constexpr std::string_view kCountOfPhotoMasters =
    "SELECT count(*) from ZASSET\nWHERE ZKIND = 0\nAND ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0";
inline constexpr std::string_view kTimelineQuery =
    "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\nFROM ZASSET\nWHERE ZTRASHEDSTATE == 0 AND "
    "ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0";
// The same within the years a date holds (about 1715 to 2254), for libraries with stray values.
inline constexpr std::string_view kBoundedTimelineQuery =
    "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\nFROM ZASSET\nWHERE ZTRASHEDSTATE == 0 AND "
    "ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\nAND ZDATECREATED BETWEEN -9.0e9 AND 8.0e9";
inline constexpr std::string_view kLastImportDateQuery =
    "SELECT max(ZCREATIONDATE) from ZGENERICALBUM\nWHERE Z_ENT = ?";
inline constexpr std::string_view kLastEditQuery =
    "SELECT max(ZMODIFICATIONDATE) from ZASSET\nWHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0";
inline constexpr std::string_view kCatalogUUIDQuery =
    "SELECT Z_UUID as uuid, Z_PLIST as plist\nFROM Z_METADATA\nLIMIT 1";
inline constexpr std::string_view kImportSessions =
    "select Z_PK as modelId,Z_ENT,ZIMPORTSESSIONID as sessionId, ZCREATIONDATE as importDate, ZUUID as uuid from "
    "ZGENERICALBUM\nWHERE Z_ENT = ?";
inline constexpr std::string_view kAllAlbumCount =
    "select count(*) from ZGENERICALBUM\nWHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0";
inline constexpr std::string_view kAllAlbums =
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as "
    "orderNumber from ZGENERICALBUM\nWHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0";
inline constexpr std::string_view kAllFolders =
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as "
    "orderNumber from ZGENERICALBUM\nWHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0";
inline constexpr std::string_view kReferencedVolumes = "SELECT * from ZFILESYSTEMVOLUME";
inline constexpr std::string_view kCountOfMastersOnVolume =
    "SELECT count(distinct ZASSET) from ZINTERNALRESOURCE zir\nLEFT JOIN ZFILESYSTEMVOLUME zfv ON zfv.Z_PK = "
    "zir.ZFILESYSTEMVOLUME\nWHERE ZFILESYSTEMVOLUME = ?";
inline constexpr std::string_view kMasterFileSizeManaged =
    "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\nLEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\non zaa.ZASSET = "
    "za.Z_PK\nWHERE length(za.ZDIRECTORY) < 2";
inline constexpr std::string_view kMasterFileSizeReferenced =
    "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\nLEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\non zaa.ZASSET = "
    "za.Z_PK\nWHERE length(za.ZDIRECTORY) >= 2";
inline constexpr std::string_view kAllReferencedAssetsIds =
    "select ZASSET as assetId from ZINTERNALRESOURCE WHERE ZFILESYSTEMBOOKMARK IS NOT NULL";
inline constexpr std::string_view kAllRawAndJpgRessources =
    "select res.ZASSET,res.ZCOMPACTUTI, file.ZPATHRELATIVETOVOLUME\nfrom ZINTERNALRESOURCE res left join "
    "ZFILESYSTEMBOOKMARK file on file.Z_PK = res.ZFILESYSTEMBOOKMARK\nwhere ZRESOURCETYPE = 4 AND ZRECIPEID = 0;";
// macOS 11 libraries name the type through a row of ZUNIFORMTYPEIDENTIFIER instead of a compact code.
inline constexpr std::string_view kAllRawAndJpgRessourcesByUTI =
    "select res.ZASSET, uti.ZIDENTIFIER as identifier, file.ZPATHRELATIVETOVOLUME\nfrom ZINTERNALRESOURCE res left "
    "join ZFILESYSTEMBOOKMARK file on file.Z_PK = res.ZFILESYSTEMBOOKMARK\nleft join ZUNIFORMTYPEIDENTIFIER uti on "
    "uti.Z_PK = res.ZUNIFORMTYPEIDENTIFIER\nwhere ZRESOURCETYPE = 4 AND ZRECIPEID = 0;";
// Hidden assets stay out of the timeline as they stay out of every family.
inline constexpr std::string_view kTimeline =
    "    SELECT JULIANDAY(DATE(DATETIME(za.ZDATECREATED + 978307200,'unixepoch'))) as julian, count(za.Z_PK) as "
    "count\n    FROM ZASSET za\n    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0 AND za.ZHIDDEN = 0\n    "
    "GROUP BY "
    "julian";
inline constexpr std::string_view kAllPersonsCountQuery =
    "select count(*) from ZPERSON\n        WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1 and ZFACECOUNT > 0;";
inline constexpr std::string_view kAllDetectedFacesCountQuery = "select count(*) from ZDETECTEDFACE";
inline constexpr std::string_view kAllPersonsQuery =
    "select Z_PK as modelId, ZPERSONUUID as uuid, ZDISPLAYNAME as displayName, ZFULLNAME as fullName from ZPERSON\n "
    "       WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1 AND ZFACECOUNT > 0;";
inline constexpr std::string_view kAlbumParent = "SELECT ZUUID as uuid from ZGENERICALBUM\nWHERE Z_PK = ?";
inline constexpr std::string_view kAllVisibleAssetsIds =
    "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\nWHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = "
    "0\nAND ZKIND IN (0, 1)";
inline constexpr std::string_view kKeywords = "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID FROM ZKEYWORD kw";
// The assets left out of every family: hidden, invisible (unpicked burst frames, shared items) and
// trashed, by kind.
inline constexpr std::string_view kLeftOutAssets =
    "SELECT ZKIND as kind, sum(ZHIDDEN != 0 AND ZTRASHEDSTATE = 0) as hidden,\n"
    "  sum(ZHIDDEN = 0 AND ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE != 0) as invisible,\n"
    "  sum(ZTRASHEDSTATE != 0) as trashed\nFROM ZASSET GROUP BY ZKIND";

// The rows beside the assets, read once for the whole library: the typed records are keyed by the
// asset (extended attributes) or by its additional-attributes row (edited IPTC).
inline constexpr std::string_view kExtendedAttributes = "SELECT * FROM ZEXTENDEDATTRIBUTES ORDER BY Z_PK";
inline constexpr std::string_view kEditedIPTCAttributes = "SELECT * FROM ZEDITEDIPTCATTRIBUTES ORDER BY Z_PK";

/// The photo (kind 0) or video (kind 1) assets with their attributes, description and edit state.
std::string assetsQuery(int kind, const std::string& adjustmentsColumn, bool withDuration);
/// The keyword ids of every additional-attributes row.
std::string keywordLinksQuery(const std::string& table, const std::string& attributesColumn,
                              const std::string& keywordColumn);
/// The number of assets of each keyword.
std::string keywordCountsQuery(const std::string& table, const std::string& keywordColumn);
/// The asset uuids of every album row, in the join table's order.
std::string albumMembersQuery(const std::string& table, const std::string& albumColumn, const std::string& assetColumn);
/// The detected faces of confirmed people with faces.
std::string detectedFacesQuery(const std::string& assetColumn, const std::string& personColumn);

}  // namespace tremoline::kit::photos_detail
