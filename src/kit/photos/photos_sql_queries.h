#pragma once

// The fixed SQL texts of the Photos library reader, by name. Texts that change with the library's
// schema generation are built where they are used (photos_queries.h).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tremoline::kit {

enum class NewApplePhotosSQLQueries {
  allPKs,
  rootStructureNodeQuery,
  CountOfMastersInCloud,
  CountOfMasters,
  TimelineQuery,
  lastImportDateQuery,
  lastEditQuery,
  catalogUUIDQuery,
  importSessionsIds,
  importSessions,
  allAlbumIds,
  allAlbumCount,
  allAlbums,
  albumQuery,
  albumParent,
  allFolderIds,
  folderQuery,
  referencedVolumes,
  countOfMastersOnVolume,
  MasterFileSizeManaged,
  MasterFileSizeReferenced,
  allImageAssetsIds,
  allReferencedAssetsIds,
  allVideoAssetsIds,
  allReferencedImageDirectories,
  allRawAndJpgRessources,
  allVideoDirectories,
  mastersCountQuery,
  videosCountQuery,
  mastersQuery,
  videosQuery,
  versionQuery,
  Timeline,
  allPersonsCountQuery,
  allDetectedFacesCountQuery,
  allPersonsQuery,
};

namespace photos_detail {
inline constexpr std::array<std::string_view, 36> kSQLQueryTexts = {
    // allPKs
    "SELECT Z_ENT as entity, Z_NAME as name from Z_PRIMARYKEY",
    // rootStructureNodeQuery
    "SELECT Z_PK from ZGENERICALBUM WHERE ZKIND = 3999",
    // CountOfMastersInCloud
    "SELECT count(Z_PK) as numMasters from ZCLOUDMASTER",
    // CountOfMasters
    "SELECT ZKIND as type, ZKINDSUBTYPE as subtype, count(*) as numrows\n"
    "FROM ZASSET\n"
    "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\n"
    "GROUP by ZKIND, ZKINDSUBTYPE",
    // TimelineQuery
    "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\n"
    "FROM ZASSET\n"
    "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0",
    // lastImportDateQuery — binds entity number of "ImportSession"
    "SELECT max(ZCREATIONDATE) from ZGENERICALBUM\n"
    "WHERE Z_ENT = ?",
    // lastEditQuery
    "SELECT max(ZMODIFICATIONDATE) from ZASSET\n"
    "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0",
    // catalogUUIDQuery
    "SELECT Z_UUID as uuid, Z_PLIST as plist\n"
    "FROM Z_METADATA\n"
    "LIMIT 1",
    // importSessionsIds — binds entity number of "ImportSession"
    "select Z_PK,ZUUID as uuid,ZIMPORTSESSIONID from ZGENERICALBUM\n"
    "WHERE Z_ENT = ?",
    // importSessions — binds entity number of "ImportSession"
    "select Z_PK as modelId,Z_ENT,ZIMPORTSESSIONID as sessionId, ZCREATIONDATE as importDate, ZUUID as uuid from "
    "ZGENERICALBUM\n"
    "WHERE Z_ENT = ?",
    // allAlbumIds — binds entity number of "Album"
    "select ZUUID as uuid from ZGENERICALBUM\n"
    "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0",
    // allAlbumCount — binds entity number of "Album"
    "select count(*) from ZGENERICALBUM\n"
    "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0",
    // allAlbums — binds entity number of "Album"
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as orderNumber "
    "from ZGENERICALBUM\n"
    "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0",
    // albumQuery — binds the album's ZUUID
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as orderNumber "
    "from ZGENERICALBUM\n"
    "WHERE ZUUID = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0",
    // albumParent — binds the parent row's Z_PK
    "SELECT ZUUID as uuid from ZGENERICALBUM\n"
    "WHERE Z_PK = ?",
    // allFolderIds — binds entity number of "Folder"
    "select ZUUID as uuid from ZGENERICALBUM\n"
    "WHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0",
    // folderQuery — binds the folder's ZUUID
    "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, Z_FOK_PARENTFOLDER as orderNumber "
    "from ZGENERICALBUM\n"
    "WHERE ZUUID = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0",
    // referencedVolumes
    "SELECT * from ZFILESYSTEMVOLUME",
    // countOfMastersOnVolume — binds the volume row's Z_PK
    "SELECT count(distinct ZASSET) from ZINTERNALRESOURCE zir\n"
    "LEFT JOIN ZFILESYSTEMVOLUME zfv ON zfv.Z_PK = zir.ZFILESYSTEMVOLUME\n"
    "WHERE ZFILESYSTEMVOLUME = ?",
    // MasterFileSizeManaged
    "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\n"
    "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
    "on zaa.ZASSET = za.Z_PK\n"
    "WHERE length(za.ZDIRECTORY) < 2",
    // MasterFileSizeReferenced
    "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\n"
    "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
    "on zaa.ZASSET = za.Z_PK\n"
    "WHERE length(za.ZDIRECTORY) >= 2",
    // allImageAssetsIds
    "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\n"
    "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\n"
    "AND ZKIND = 0",
    // allReferencedAssetsIds
    "select ZASSET as assetId from ZINTERNALRESOURCE WHERE ZFILESYSTEMBOOKMARK IS NOT NULL",
    // allVideoAssetsIds
    "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\n"
    "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0\n"
    "AND ZKIND = 1",
    // allReferencedImageDirectories
    "SELECT distinct ZDIRECTORY from ZASSET za\n"
    "left join ZINTERNALRESOURCE zir on zir.ZASSET = za.Z_PK\n"
    "WHERE za.ZKIND = 0 AND zir.ZVERSION = 0 AND zir.ZFILESYSTEMBOOKMARK IS NOT NULL",
    // allRawAndJpgRessources
    "select res.ZASSET,res.ZCOMPACTUTI, file.ZPATHRELATIVETOVOLUME\n"
    "from ZINTERNALRESOURCE res left join ZFILESYSTEMBOOKMARK file on file.Z_PK = res.ZFILESYSTEMBOOKMARK\n"
    "where ZRESOURCETYPE = 4 AND ZRECIPEID = 0;",
    // allVideoDirectories
    "SELECT distinct ZDIRECTORY from ZASSET za\n"
    "left join ZINTERNALRESOURCE zir on zir.ZASSET = za.Z_PK\n"
    "WHERE za.ZKIND = 1 AND zir.ZVERSION = 0 AND zir.ZFILESYSTEMBOOKMARK IS NOT NULL",
    // mastersCountQuery
    "SELECT count(*) from ZASSET\n"
    "WHERE ZKIND = 0\n"
    "AND ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0",
    // videosCountQuery
    "SELECT count(*) from ZASSET\n"
    "WHERE ZKIND = 1\n"
    "AND ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0 AND ZHIDDEN = 0",
    // mastersQuery
    "    SELECT za.Z_PK, za.ZUUID, za.ZFILENAME, za.ZDIRECTORY, za.ZFAVORITE, za.ZWIDTH, za.ZHEIGHT, za.ZORIENTATION,  "
    "za.ZORIGINALCOLORSPACE,\n"
    "    za.ZDATECREATED, za.ZADDEDDATE,za.ZEXTENDEDATTRIBUTES,\n"
    "    za.ZIMPORTSESSION, za.ZMASTER,\n"
    "    zaaa.ZTITLE as title,\n"
    "    zaaa.ZORIGINALFILESIZE, zaaa.ZORIGINALWIDTH, zaaa.ZORIGINALHEIGHT, zaaa.ZORIGINALFILENAME, za.ZLONGITUDE, "
    "za.ZLATITUDE,\n"
    "    zaaa.ZEXIFTIMESTAMPSTRING,zaaa.ZTIMEZONENAME,zaaa.ZTIMEZONEOFFSET,zaaa.ZORIGINALORIENTATION,\n"
    "    zad.ZLONGDESCRIPTION as caption\n"
    "    FROM ZASSET za\n"
    "    LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
    "    LEFT JOIN ZASSETDESCRIPTION zad ON zad.ZASSETATTRIBUTES = za.ZADDITIONALATTRIBUTES\n"
    "    WHERE ZKIND = 0\n"
    "    AND za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0 AND za.ZHIDDEN = 0",
    // videosQuery
    "    SELECT za.Z_PK, za.ZUUID, za.ZFILENAME, za.ZDIRECTORY, za.ZFAVORITE, za.ZWIDTH, za.ZHEIGHT, za.ZORIENTATION,  "
    "za.ZORIGINALCOLORSPACE,\n"
    "    za.ZDATECREATED, za.ZADDEDDATE,za.ZEXTENDEDATTRIBUTES,\n"
    "    za.ZIMPORTSESSION, za.ZMASTER,\n"
    "    za.ZDURATION,\n"
    "    zaaa.ZTITLE as title,\n"
    "    zaaa.ZORIGINALFILESIZE, zaaa.ZORIGINALWIDTH, zaaa.ZORIGINALHEIGHT, zaaa.ZORIGINALFILENAME, za.ZLONGITUDE, "
    "za.ZLATITUDE,\n"
    "    zaaa.ZEXIFTIMESTAMPSTRING,zaaa.ZTIMEZONENAME,zaaa.ZTIMEZONEOFFSET,zaaa.ZORIGINALORIENTATION,\n"
    "    zad.ZLONGDESCRIPTION as caption\n"
    "    FROM ZASSET za\n"
    "    LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
    "    LEFT JOIN ZASSETDESCRIPTION zad ON zad.ZASSETATTRIBUTES = za.ZADDITIONALATTRIBUTES\n"
    "    WHERE ZKIND = 1\n"
    "    AND za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0 AND za.ZHIDDEN = 0",
    // versionQuery — binds the asset's Z_PK
    "    SELECT za.Z_PK, za.ZUUID, za.ZFILENAME, za.ZDIRECTORY, za.ZFAVORITE, za.ZWIDTH, za.ZHEIGHT, za.ZORIENTATION,  "
    "za.ZORIGINALCOLORSPACE,\n"
    "    za.ZHASADJUSTMENTS,\n"
    "    za.ZDATECREATED, za.ZADDEDDATE,\n"
    "    za.ZIMPORTSESSION, za.ZMASTER,\n"
    "    za.ZADJUSTMENTTIMESTAMP,\n"
    "    zaaa.ZTITLE as title,\n"
    "    zaaa.ZORIGINALFILESIZE, zaaa.ZORIGINALWIDTH, zaaa.ZORIGINALHEIGHT, zaaa.ZORIGINALFILENAME, za.ZLONGITUDE, "
    "za.ZLATITUDE,\n"
    "    zaaa.ZEXIFTIMESTAMPSTRING,zaaa.ZTIMEZONENAME,zaaa.ZTIMEZONEOFFSET,zaaa.ZORIGINALORIENTATION,\n"
    "    zad.ZLONGDESCRIPTION as caption\n"
    "    FROM ZASSET za\n"
    "    LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
    "    LEFT JOIN ZASSETDESCRIPTION zad ON zad.ZASSETATTRIBUTES = za.ZADDITIONALATTRIBUTES\n"
    "    WHERE za.Z_PK = ?",
    // Timeline
    "    SELECT JULIANDAY(DATE(DATETIME(za.ZDATECREATED + 978307200,'unixepoch'))) as julian, count(za.Z_PK) as count\n"
    "    FROM ZASSET za\n"
    "    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0\n"
    "    GROUP BY julian",
    // allPersonsCountQuery — binds entity number of "Person"
    "select count(*) from ZPERSON\n"
    "        WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1 and ZFACECOUNT > 0;",
    // allDetectedFacesCountQuery
    "select count(*) from ZDETECTEDFACE",
    // allPersonsQuery — binds entity number of "Person"
    "select Z_PK as modelId, ZPERSONUUID as uuid, ZDISPLAYNAME as displayName, ZFULLNAME as fullName from ZPERSON\n"
    "        WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1 AND ZFACECOUNT > 0;",
};
}  // namespace photos_detail

/// The query text of a case.
constexpr std::string_view rawValue(NewApplePhotosSQLQueries query) {
  return photos_detail::kSQLQueryTexts[static_cast<std::size_t>(query)];
}

/// The case whose text is exactly the given one, character for character.
std::optional<NewApplePhotosSQLQueries> newApplePhotosSQLQuery(std::string_view text);

}  // namespace tremoline::kit
