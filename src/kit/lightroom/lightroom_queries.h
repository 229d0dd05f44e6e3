#pragma once

// The SQL texts the Lightroom Classic reader runs, exactly as they are sent. Every value is a bound
// parameter; no statement is assembled from pieces.

#include <string_view>

namespace tremoline::kit::lightroom_detail {

inline constexpr std::string_view kVariableQuery =
    "SELECT type,value\nFROM Adobe_variablesTable avt\nWHERE avt.name = ?\nLIMIT 1";
inline constexpr std::string_view kImportAllSessionsIdsQuery = "SELECT id_local\nFROM AgLibraryImport";
inline constexpr std::string_view kImportImportQuery =
    "SELECT ig.name, ig.id_local, ig.importDate\nFROM AgLibraryImport ig";
inline constexpr std::string_view kMastersSimpleCountQuery =
    "SELECT count(*) as numrows\nFROM Adobe_images ma\nWHERE ma.masterImage IS NULL\nAND ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kMastersAllMasterIdsQuery =
    "SELECT ma.id_global\nFROM Adobe_images ma\nWHERE ma.masterImage IS NULL\nAND ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kMastersAllMasterLocalGlobalQuery =
    "SELECT ma.id_local, ma.id_global\nFROM Adobe_images ma\nWHERE ma.masterImage IS NULL";
inline constexpr std::string_view kMastersPhotoQuery =
    "    SELECT ma.id_local,ma.id_global,ma.copyName, ma.fileFormat, ma.captureTime, ma.originalCaptureTime, "
    "amd.isRawFile, ma.fileWidth, ma.fileHeight, ma.orientation,ma.rootFile, ma.rating, im.import, ma.touchTime\n"
    "    FROM Adobe_images ma\n"
    "    LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\n"
    "    LEFT OUTER JOIN AGLibraryImportImage im ON im.image = ma.id_local\n"
    "    WHERE ma.masterImage IS NULL\n"
    "    AND ma.fileformat <> 'VIDEO'\n"
    "    GROUP BY ma.id_global";
// The masters of kMastersPhotoQuery, with their files only (the file's columns under their own
// names, NULL where the row is missing); a repeated id_global is left to the reader, which keeps one.
// Nearly every image is a master: the table read in order costs less than the index on masterImage
// and a lookup of each row.
inline constexpr std::string_view kMasterFilesQuery =
    "    SELECT ma.id_global AS imageGlobal, fi.id_local, fi.id_global, fi.baseName, fi.extension,\n"
    "    fi.originalFilename, fi.folder\n"
    "    FROM Adobe_images ma NOT INDEXED\n"
    "    LEFT OUTER JOIN AgLibraryFile fi ON fi.id_local = ma.rootFile\n"
    "    WHERE ma.masterImage IS NULL\n"
    "    AND ma.fileformat <> 'VIDEO'";
// The same with what pairs a raw file with a JPEG (catalogs with sidecar extensions).
inline constexpr std::string_view kMasterFilesWithSidecarsQuery =
    "    SELECT ma.id_global AS imageGlobal, fi.id_local, fi.id_global, fi.baseName, fi.extension,\n"
    "    fi.originalFilename, fi.folder, fi.sidecarExtensions\n"
    "    FROM Adobe_images ma NOT INDEXED\n"
    "    LEFT OUTER JOIN AgLibraryFile fi ON fi.id_local = ma.rootFile\n"
    "    WHERE ma.masterImage IS NULL\n"
    "    AND ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kMasterChangeTag =
    "    SELECT ma.id_global, ma.masterImage\n    FROM Adobe_images ma\n    WHERE ma.masterImage IS NOT NULL\n"
    "    AND ma.fileformat <> 'VIDEO'\n    ORDER BY id_global ASC";
inline constexpr std::string_view kVersionsAllVersionIdsQuery =
    "SELECT ma.id_global\nFROM Adobe_images ma\nWHERE ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kVersionsAllVirtualCopiesIdsQuery =
    "SELECT ma.id_global\nFROM Adobe_images ma\nWHERE ma.masterImage NOT NULL\nAND ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kVersionsSimpleCountQuery =
    "SELECT count(*) as numrows\nFROM Adobe_images ma\nWHERE ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kVersionsSimpleCountQueryForTargetMaster =
    "SELECT count(*) as numrows\nFROM Adobe_images ma\nWHERE ma.id_local = ? OR ma.masterImage = ?";
inline constexpr std::string_view kCollectionStacksQuery =
    "SELECT ig.id_local,ig.id_global, ig.text, ig.collapsed, ig.collection\nFROM AgLibraryCollectionStack ig";
inline constexpr std::string_view kFolderStacksQuery =
    "SELECT ig.id_local,ig.id_global, ig.text, ig.collapsed\nFROM AgLibraryFolderStack ig";
inline constexpr std::string_view kCollectionsAllIdsQuery =
    "SELECT id_local\nFROM AgLibraryCollection\nWHERE creationId='com.adobe.ag.library.collection' AND systemOnly = 0";
inline constexpr std::string_view kCollectionsCollectionQuery =
    "SELECT id_local, name, parent\nFROM AgLibraryCollection\nWHERE creationId='com.adobe.ag.library.collection' AND "
    "systemOnly = 0";
inline constexpr std::string_view kCollectionsSingleCollectionQuery =
    "SELECT id_local, name, parent\nFROM AgLibraryCollection\nWHERE id_local = ? AND "
    "creationId='com.adobe.ag.library.collection' AND systemOnly = 0";
inline constexpr std::string_view kCollectionsContentQuery =
    "SELECT im.image,im.collection,ai.id_global\nFROM AgLibraryCollectionImage im\nLEFT outer join Adobe_images "
    "ai\nWHERE im.collection = ?\nAND ai.id_local = im.image";
/// The face regions no person is confirmed for: a tie with another pick value names nobody (the named
/// faces are the confirmed ties alone), and its region is a region all the same. The faces tied are
/// gathered once: a catalog without an index on the face column would be scanned once per region otherwise.
inline constexpr std::string_view kUnnamedFacesQuery =
    "SELECT f.*, im.id_global AS versionUuid FROM AgLibraryFace f JOIN Adobe_images im ON f.image = im.id_local "
    "WHERE f.id_local NOT IN (SELECT kf.face FROM AgLibraryKeywordFace kf JOIN AgLibraryKeyword k ON k.id_local = "
    "kf.tag WHERE kf.face IS NOT NULL AND kf.userPick = 1 AND k.id_global IS NOT NULL) "
    "ORDER BY f.id_local";
/// The collections holding photos that are no albums: those Lightroom keeps for itself (the Quick
/// Collection) and the saved creations of its modules, whatever their kind is called. A photo is
/// counted once, and only while it is in the catalog.
inline constexpr std::string_view kUncarriedCollectionsQuery =
    "SELECT c.id_local, c.name, c.creationId, count(DISTINCT ai.id_local) AS photos FROM AgLibraryCollection c "
    "JOIN AgLibraryCollectionImage ci ON ci.collection = c.id_local JOIN Adobe_images ai ON ai.id_local = ci.image "
    "WHERE (c.creationId = 'com.adobe.ag.library.collection' AND c.systemOnly IS NOT 0) OR (c.creationId NOT IN "
    "('com.adobe.ag.library.collection', 'com.adobe.ag.library.group', 'com.adobe.ag.library.smart_collection') "
    "AND c.systemOnly = 0) GROUP BY c.id_local ORDER BY c.id_local";
/// The collections of the Publish Services panel that hold photos, with how many.
inline constexpr std::string_view kPublishedCollectionsQuery =
    "SELECT c.id_local, c.name, count(DISTINCT ai.id_local) AS photos FROM AgLibraryPublishedCollection c "
    "JOIN AgLibraryPublishedCollectionImage ci ON ci.collection = c.id_local JOIN Adobe_images ai ON ai.id_local = "
    "ci.image GROUP BY c.id_local ORDER BY c.id_local";
/// The labelled photos, copies and videos, with what names them in a report.
inline constexpr std::string_view kLabelledImagesQuery =
    "SELECT ai.id_global, ai.colorLabels, ai.copyName, ai.masterImage, ai.fileFormat, fi.baseName, fi.extension "
    "FROM Adobe_images ai LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile "
    "WHERE ai.colorLabels IS NOT NULL AND ai.colorLabels <> '' ORDER BY ai.id_local";
/// What names one image in a report.
inline constexpr std::string_view kReportedImageQuery =
    "SELECT ai.id_global, ai.copyName, ai.masterImage, ai.fileFormat, fi.baseName, fi.extension "
    "FROM Adobe_images ai LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile WHERE ai.id_local = ?";
/// The labels of the collections, sets and smart collections read, in id order: of whichever type,
/// as no label type a catalog may hold is known for sure.
inline constexpr std::string_view kCollectionLabelsQuery =
    "SELECT c.name, l.label FROM AgLibraryCollectionLabel l JOIN AgLibraryCollection c ON c.id_local = l.collection "
    "WHERE l.label IS NOT NULL AND l.label <> '' AND c.systemOnly = 0 AND c.creationId IN "
    "('com.adobe.ag.library.collection', 'com.adobe.ag.library.group', 'com.adobe.ag.library.smart_collection') "
    "ORDER BY c.id_local, l.id_local";
/// The photos, copies and videos whose capture times are texts, with what names them in a report.
inline constexpr std::string_view kTextCaptureTimesQuery =
    "SELECT ai.id_global, ai.captureTime, ai.originalCaptureTime, ai.copyName, ai.masterImage, ai.fileFormat, "
    "fi.baseName, fi.extension FROM Adobe_images ai LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile "
    "WHERE typeof(ai.captureTime) = 'text' OR typeof(ai.originalCaptureTime) = 'text' ORDER BY ai.id_local";
/// The images whose stored rating is beyond 0 to 5 stars, in id order.
inline constexpr std::string_view kRatingsBeyondScaleQuery =
    "SELECT ai.id_global, ai.rating, ai.copyName, ai.masterImage, ai.fileFormat, fi.baseName, fi.extension "
    "FROM Adobe_images ai LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile "
    "WHERE ai.rating < 0 OR ai.rating > 5 ORDER BY ai.id_local";
/// The develop snapshots of the photos, copies and videos, image by image in id order, with what
/// names each image in a report.
inline constexpr std::string_view kDevelopSnapshotsQuery =
    "SELECT ai.id_global, ai.copyName, ai.masterImage, ai.fileFormat, fi.baseName, fi.extension, s.name "
    "FROM Adobe_libraryImageDevelopSnapshot s JOIN Adobe_images ai ON ai.id_local = s.image "
    "LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile ORDER BY ai.id_local, s.id_local";
/// How many photos, copies and videos have develop history steps.
inline constexpr std::string_view kDevelopHistoryImagesQuery =
    "SELECT count(DISTINCT h.image) FROM Adobe_libraryImageDevelopHistoryStep h "
    "JOIN Adobe_images ai ON ai.id_local = h.image";
/// The videos' images (copies too) with their develop texts, in id order.
inline constexpr std::string_view kVideoDevelopQuery =
    "SELECT ai.id_global, ai.copyName, ai.masterImage, ai.fileFormat, fi.baseName, fi.extension, ds.text "
    "FROM AgVideoInfo agvi JOIN Adobe_images ai ON ai.id_local = agvi.image "
    "JOIN Adobe_imageDevelopSettings ds ON ds.image = ai.id_local "
    "LEFT JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile ORDER BY ai.id_local";
/// The collections and smart collections inside a set, in id order.
inline constexpr std::string_view kCollectionsInSetsQuery =
    "SELECT id_local, name, parent FROM AgLibraryCollection WHERE creationId IN "
    "('com.adobe.ag.library.collection', 'com.adobe.ag.library.smart_collection') AND systemOnly = 0 AND "
    "parent IS NOT NULL ORDER BY id_local";
/// A collection's members in its custom order (the position column has no type: texts sort as numbers).
inline constexpr std::string_view kCollectionOrderQuery =
    "SELECT ai.id_global FROM AgLibraryCollectionImage im JOIN Adobe_images ai ON ai.id_local = im.image "
    "WHERE im.collection = ? ORDER BY im.positionInCollection IS NULL, CAST(im.positionInCollection AS REAL), "
    "im.id_local";
inline constexpr std::string_view kFacesCountQuery =
    "SELECT count(*)\nFROM AGLibraryKeyword\nWHERE keywordType='person'";
inline constexpr std::string_view kFacesDetectionCountQuery =
    "SELECT count(*)\nFROM AGLibraryKeywordFace\nWHERE userPick = 1";
inline constexpr std::string_view kMastersInCloudQuery = "select count(*) from AgLibraryImageOzAssetIds";

// Load.
inline constexpr std::string_view kOrganizationFoldersQuery =
    "SELECT id_local, name, parent\nFROM AgLibraryCollection\nWHERE creationId='com.adobe.ag.library.group' AND "
    "systemOnly = 0";
inline constexpr std::string_view kKeywordRootQuery =
    "SELECT distinct kw.id_local, kw.id_global, kw.name, kw.lc_name\nFROM AgLibraryKeyword kw\nWHERE kw.parent ISNULL";
/// Every keyword once, in table order, with `tag` set when an image uses it: the used tags are
/// gathered once instead of joining every keyword to each of its uses.
inline constexpr std::string_view kKeywordTreeQuery =
    "SELECT kw.id_local, kw.id_global, kw.name, kw.lc_name, kw.parent, kw.keywordType, kwi.tag\nFROM "
    "AgLibraryKeyword kw\nLEFT JOIN (SELECT DISTINCT tag FROM AgLibraryKeywordImage) kwi\nON (kw.id_local = kwi.tag)";
/// Every photo's keyword links, a photo's together.
inline constexpr std::string_view kPhotoKeywordLinksQuery =
    "SELECT ai.id_global, kwi.tag\nFROM AgLibraryKeywordImage kwi\nJOIN Adobe_images ai ON ai.id_local = kwi.image\n"
    "WHERE ai.fileformat <> 'VIDEO'\nORDER BY kwi.image, kwi.id_local";
/// The export choices of every keyword.
inline constexpr std::string_view kKeywordExportQuery =
    "SELECT id_local, includeOnExport, includeParents, includeSynonyms FROM AgLibraryKeyword";
/// Every synonym, in the order Lightroom stored them.
inline constexpr std::string_view kKeywordSynonymsQuery =
    "SELECT keyword, name FROM AgLibraryKeywordSynonym ORDER BY id_local";
inline constexpr std::string_view kDetectedFacesQuery =
    "SELECT f.*, k.id_global as faceUuid, k.keywordType AS faceKeywordType, im.id_global AS uuid\nFROM "
    "AgLibraryKeywordFace kf\nLEFT JOIN AgLibraryFace "
    "f\nON kf.face = f.id_local\nLEFT JOIN Adobe_images im\nON f.image = im.id_local\nLEFT JOIN  AgLibraryKeyword "
    "k\nON k.id_local = kf.tag\nWHERE kf.userPick = 1 AND k.id_global IS NOT NULL";

// Summary.
inline constexpr std::string_view kInfoTotalQuery = "SELECT count(*) AS numrows\nFROM Adobe_images ai";
inline constexpr std::string_view kInfoVideoQuery =
    "SELECT count(*) AS numrows\nFROM Adobe_images ai\nWHERE fileFormat = 'VIDEO'";
inline constexpr std::string_view kInfoFormatsQuery =
    "SELECT fileFormat, count(*) AS numrows\nFROM Adobe_images ai\nWHERE ai.masterImage ISNULL\nGROUP BY fileFormat";
inline constexpr std::string_view kInfoAlbumCountQuery =
    "SELECT count(*) as numalbums\nFROM AgLibraryCollection al\nWHERE al.creationId = "
    "'com.adobe.ag.library.collection' and al.systemOnly = 0";
inline constexpr std::string_view kInfoDateRangeQuery =
    "SELECT MIN(captureTime) as mindate, MAX(captureTime) as maxdate\nFROM Adobe_images ai\nwhere captureTime <> ''";
inline constexpr std::string_view kInfoLastImportQuery = "select MAX(importDate) as lastimport\nFROM AgLibraryImport";
inline constexpr std::string_view kInfoLastTouchQuery = "select MAX(touchTime) as lasttouch\nFROM Adobe_Images";

// Signature.
inline constexpr std::string_view kImportHashQuery =
    "SELECT imp.id_local, imp.importDate\nFROM AgLibraryImport imp\nORDER BY imp.id_local";
inline constexpr std::string_view kAlbumMetaHashQuery =
    "SELECT al.id_local,  al.name\nFROM AgLibraryCollection al\nWHERE al.creationId = "
    "'com.adobe.ag.library.collection' AND al.systemOnly = 0\nORDER by al.id_local";
inline constexpr std::string_view kAlbumContentHashQuery =
    "SELECT cc.collection, MAX(cc.changeCounter) as changeCounter, al.name\nFROM "
    "AgLibraryCollectionImageChangeCounter cc, AgLibraryCollection al\nWHERE al.creationId = "
    "'com.adobe.ag.library.collection'\nAND al.id_local = cc.collection AND al.systemOnly = 0\nGROUP by cc.collection";
inline constexpr std::string_view kAdjustmentHashQuery =
    "SELECT id_global, fileHeight, fileWidth, touchTime\nFROM Adobe_Images\nORDER by touchTime desc\nLIMIT 20";
inline constexpr std::string_view kMasterHashQuery =
    "SELECT id_global, COALESCE(modTime,0) as modTime,originalFileName\nFROM AGLibraryFile\nORDER by id_local "
    "desc\nLIMIT 20";
inline constexpr std::string_view kVersionHashQuery =
    " select coalesce(id_global,0) as id_global, coalesce(MAX(touchTime), 0) as touchTime\nFROM Adobe_images";

// Masters.
inline constexpr std::string_view kFileByIdQuery = "SELECT * from AgLibraryFile WHERE id_local = ?";
inline constexpr std::string_view kRootFoldersQuery = "    SELECT * FROM AgLibraryRootFolder";
inline constexpr std::string_view kFoldersQuery = "    SELECT * FROM AgLibraryFolder";
inline constexpr std::string_view kMasterSizeQuery =
    "SELECT bitdepth, fileFormat,SUM (fileWidth * fileHeight / 1000000) as mpix\nFROM Adobe_images group by "
    "bitDepth, fileFormat";

// Versions.
inline constexpr std::string_view kVersionsQuery =
    "SELECT ma.id_local, ma.id_global, ma.masterImage, ma.copyName, ma.fileFormat, ma.captureTime, amd.isRawFile, "
    "amd.lastSynchronizedTimestamp, ma.fileWidth, ma.fileHeight, ma.orientation, ma.rootFile, ma.rating, ma.pick, "
    "ma.colorLabels, ma.touchtime, ma.touchCount, ma.copyCreationTime\nFROM Adobe_images ma\nLEFT OUTER JOIN "
    "Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\nWHERE ma.fileformat <> 'VIDEO'";
/// Every photo version's registry facts, with its master's uuid: the versions the versions' query
/// gives whose master row is a master's; a row of no master has none.
inline constexpr std::string_view kPhotoVersionFactsQuery =
    "SELECT ma.id_global, mm.id_global, ma.masterImage IS NULL, ma.colorLabels, ma.copyName, ma.id_local\n"
    "FROM Adobe_images ma\n"
    "LEFT JOIN Adobe_images mm ON mm.id_local = COALESCE(ma.masterImage, ma.id_local) AND mm.masterImage IS NULL\n"
    "WHERE ma.fileformat <> 'VIDEO'";
inline constexpr std::string_view kVersionsForMasterQuery =
    "SELECT ma.id_local, ma.id_global, ma.masterImage, ma.copyName, ma.fileFormat, ma.captureTime, amd.isRawFile, "
    "amd.lastSynchronizedTimestamp, ma.fileWidth, ma.fileHeight, ma.orientation, ma.rootFile, ma.rating, ma.pick, "
    "ma.colorLabels, ma.touchtime, ma.touchCount, ma.copyCreationTime\nFROM Adobe_images ma\nLEFT OUTER JOIN "
    "Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\nWHERE ma.id_local = ? OR ma.masterImage = ?";

// Timeline, volumes, stacks, faces.
inline constexpr std::string_view kTimelineQuery =
    "select JULIANDAY(captureTime) as julian, count (id_local) as count from Adobe_images where captureTime IS NOT "
    "NULL\nGROUP BY julian";
inline constexpr std::string_view kRootFolderCountQuery =
    "SELECT rf.id_local,rf.absolutePath, count(fi.id_local) as count  from agLibraryFile fi\nLEFT OUTER JOIN "
    "AgLibraryFolder fo on fi.folder = fo.id_local\nLEFT OUTER JOIN AgLibraryRootFolder rf on fo.rootFolder = "
    "rf.id_local\nGROUP BY fo.rootFolder";
/// A stack's members by their positions, as numbers: the column has no type and may hold texts.
/// Every stack's members at once, a stack after another. Their positions are taken as numbers: the
/// column has no type and may hold texts.
inline constexpr std::string_view kFolderStacksMembersQuery =
    "SELECT ig.id_local AS stack, im.id_global\nFROM AgLibraryFolderStack ig\nJOIN AgLibraryFolderStackImage st ON "
    "st.stack = ig.id_local\nLEFT OUTER JOIN Adobe_images im ON st.image = im.id_local\nORDER BY ig.id_local, "
    "CAST(st.position AS REAL), st.id_local";
inline constexpr std::string_view kCollectionStacksMembersQuery =
    "SELECT ig.id_local AS stack, im.id_global\nFROM AgLibraryCollectionStack ig\nJOIN AgLibraryCollectionStackImage "
    "st ON st.stack = ig.id_local\nLEFT OUTER JOIN Adobe_images im ON st.image = im.id_local\nORDER BY ig.id_local, "
    "CAST(st.position AS REAL), st.id_local";
inline constexpr std::string_view kPeopleQuery =
    "SELECT id_local, id_global, name\nFROM AgLibraryKeyword\nWHERE keywordType = 'person'";
inline constexpr std::string_view kFacesOfPersonQuery =
    "SELECT f.*,im.id_global as versionUuid\nFROM AgLibraryKeywordFace kf\nLEFT JOIN AgLibraryFace f\nON kf.face = "
    "f.id_local\nLEFT JOIN Adobe_images im\nON f.image = im.id_local\nWHERE kf.tag = ? AND kf.userPick = 1";
inline constexpr std::string_view kFaceNamesOfVersionQuery =
    "select distinct kw.lc_name,  kw.id_global as uuid from AGLibraryKeyword kw\n    LEFT JOIN AgLibraryKeywordFace "
    "kf\n    ON kw.id_local = kf.tag\n    LEFT JOIN AgLibraryFace f\n    ON f.id_local = kf.face\n    WHERE "
    "kw.keywordType = 'person' AND kf.userPick = 1 AND f.image = ?";

// Catalog variables.
inline constexpr std::string_view kStoreProviderIdVariable = "Adobe_storeProviderID";
inline constexpr std::string_view kDatabaseVersionVariable = "Adobe_DBVersion";
inline constexpr std::string_view kAutoSyncVariable = "ozAutoSyncEnabled";

/// The bundle identifier of the application that keeps the lock file.
inline constexpr std::string_view kLightroomBundleIdentifier = "com.adobe.LightroomClassicCC7";
/// Label of the reader's incremental-sync queue.
inline constexpr std::string_view kIncSyncQueueLabel = "com.kesp.Tremoline.Sync.LightroomCatalogHelper";
inline constexpr std::string_view kProgressQueueLabel = "Lightroom.Progress";

/// Smart collections with their stored search, in id order.
inline constexpr std::string_view kSmartCollectionsQuery =
    "SELECT c.id_local, c.name, c.parent, cc.content FROM AgLibraryCollection c LEFT JOIN "
    "AgLibraryCollectionContent cc ON cc.collection = c.id_local AND cc.owningModule = "
    "'ag.library.smart_collection' WHERE c.creationId = ? AND c.systemOnly = 0 ORDER BY c.id_local";

}  // namespace tremoline::kit::lightroom_detail
