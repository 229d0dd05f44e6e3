#pragma once

// The SQL texts of the Photos library reader: the fixed catalogue under the reader's own names, the
// texts it reads differently, and the texts built from the join tables PhotosSchema found.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/photos/photos_sql_queries.h"

namespace tremoline::kit::photos_detail {

using Q = NewApplePhotosSQLQueries;

// The session identifiers alone.
inline constexpr std::string_view kImportSessionsIds = rawValue(Q::importSessionsIds);

inline constexpr std::string_view kAllPKs = rawValue(Q::allPKs);
inline constexpr std::string_view kRootStructureNodeQuery = rawValue(Q::rootStructureNodeQuery);
inline constexpr std::string_view kCountOfMastersInCloud = rawValue(Q::CountOfMastersInCloud);
inline constexpr std::string_view kCountOfMasters = rawValue(Q::CountOfMasters);
inline constexpr std::string_view kCountOfPhotoMasters = rawValue(Q::mastersCountQuery);
inline constexpr std::string_view kTimelineQuery = rawValue(Q::TimelineQuery);
// The same within the years a date holds (about 1715 to 2254), for libraries with stray values.
inline constexpr std::string_view kBoundedTimelineQuery =
    "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\nFROM ZASSET\nWHERE ZTRASHEDSTATE == 0 AND "
    "ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\nAND ZDATECREATED BETWEEN -9.0e9 AND 8.0e9";
inline constexpr std::string_view kLastImportDateQuery = rawValue(Q::lastImportDateQuery);
inline constexpr std::string_view kLastEditQuery = rawValue(Q::lastEditQuery);
inline constexpr std::string_view kCatalogUUIDQuery = rawValue(Q::catalogUUIDQuery);
inline constexpr std::string_view kImportSessions = rawValue(Q::importSessions);
inline constexpr std::string_view kAllAlbumCount = rawValue(Q::allAlbumCount);
inline constexpr std::string_view kAllAlbums = rawValue(Q::allAlbums);
inline constexpr std::string_view kAllFolders =
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as "
    "orderNumber from ZGENERICALBUM\nWHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0";
// Every container not in the trash, whatever its kind, to name the ones left out.
inline constexpr std::string_view kLiveContainers =
    "SELECT Z_PK as modelId, Z_ENT as entity, ZKIND as kind, ZTITLE as name, ZUUID as uuid, ZPARENTFOLDER as parent "
    "FROM ZGENERICALBUM\nWHERE ZTRASHEDSTATE = 0";
inline constexpr std::string_view kReferencedVolumes = rawValue(Q::referencedVolumes);
inline constexpr std::string_view kCountOfMastersOnVolume = rawValue(Q::countOfMastersOnVolume);
inline constexpr std::string_view kMasterFileSizeManaged = rawValue(Q::MasterFileSizeManaged);
inline constexpr std::string_view kMasterFileSizeReferenced = rawValue(Q::MasterFileSizeReferenced);
inline constexpr std::string_view kAllReferencedAssetsIds = rawValue(Q::allReferencedAssetsIds);
inline constexpr std::string_view kAllRawAndJpgRessources = rawValue(Q::allRawAndJpgRessources);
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
inline constexpr std::string_view kAllPersonsCountQuery = rawValue(Q::allPersonsCountQuery);
inline constexpr std::string_view kAllDetectedFacesCountQuery = rawValue(Q::allDetectedFacesCountQuery);
inline constexpr std::string_view kAllPersonsQuery = rawValue(Q::allPersonsQuery);
inline constexpr std::string_view kAlbumParent = rawValue(Q::albumParent);
// The kind of the root of the album tree, as the root query finds it.
inline constexpr std::int64_t kRootFolderKind = 3999;
// The parent row of an item whose parent is no live folder: why it is not carried.
inline constexpr std::string_view kParentState =
    "SELECT ZUUID as uuid, ZKIND as kind, ZTRASHEDSTATE as trashed FROM ZGENERICALBUM\nWHERE Z_PK = ?";
inline constexpr std::string_view kAllVisibleAssetsIds =
    "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\nWHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = "
    "0\nAND ZKIND IN (0, 1)";
inline constexpr std::string_view kKeywords = "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID FROM ZKEYWORD kw";
// The rows beside the assets, read once for the whole library: the typed records are keyed by the
// asset (extended attributes) or by its additional-attributes row (edited IPTC).
inline constexpr std::string_view kExtendedAttributes = "SELECT * FROM ZEXTENDEDATTRIBUTES ORDER BY Z_PK";
inline constexpr std::string_view kEditedIPTCAttributes = "SELECT * FROM ZEDITEDIPTCATTRIBUTES ORDER BY Z_PK";

/// The assets handed on: neither trashed, hidden nor invisible, and where the library records bursts
/// (`bursts`), also the invisible frames of a burst whose visible pick is handed on.
std::string handedOnCondition(const std::string& alias, bool bursts);
/// The photo (kind 0) or video (kind 1) assets handed on, with their attributes, description and
/// edit state, and with `bursts` the burst columns ("burstUuid", "burstPickType", "visibility").
std::string assetsQuery(int kind, const std::string& adjustmentsColumn, bool withDuration, bool bursts);
/// The number of photos handed on.
std::string photoCountQuery(bool bursts);
/// The assets handed on by kind and subtype ("type", "subtype", "numrows").
std::string countOfAssetsQuery(bool bursts);
/// The assets left out of every family by kind: hidden, invisible (shared items, frames of a burst
/// whose pick is left out) and trashed.
std::string leftOutAssetsQuery(bool bursts);
/// The hidden assets (not trashed) with what names them in a report: "kind", "uuid", "fileName"
/// and the name they were imported under, "originalFileName".
inline constexpr std::string_view kHiddenAssetNamesQuery =
    "SELECT za.ZKIND as kind, za.ZUUID as uuid, za.ZFILENAME as fileName, zaaa.ZORIGINALFILENAME as "
    "originalFileName FROM ZASSET za LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = "
    "za.ZADDITIONALATTRIBUTES WHERE za.ZHIDDEN != 0 AND za.ZTRASHEDSTATE = 0 ORDER BY za.Z_PK";
/// The assets handed on that are in the iCloud Shared Library, with what names them in a report
/// ("kind", "uuid", "fileName", "originalFileName") and, given the column of ZASSETCONTRIBUTOR that
/// names the asset, the address of a participant other than the owner who added it ("contributor").
std::string sharedLibraryAssetsQuery(bool bursts, const std::optional<std::string>& contributorsColumn);
/// The keyword ids of every additional-attributes row.
std::string keywordLinksQuery(const std::string& table, const std::string& attributesColumn,
                              const std::string& keywordColumn);
/// The number of assets of each keyword.
std::string keywordCountsQuery(const std::string& table, const std::string& keywordColumn);
/// The asset uuids of every album row, in the album's order (by `orderColumn`, the ordering keys,
/// where the table has it), else in the join table's order.
std::string albumMembersQuery(const std::string& table, const std::string& albumColumn, const std::string& assetColumn,
                              const std::optional<std::string>& orderColumn = std::nullopt);
/// The detected faces of confirmed people with faces.
std::string detectedFacesQuery(const std::string& assetColumn, const std::string& personColumn);

}  // namespace tremoline::kit::photos_detail
