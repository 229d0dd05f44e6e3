#include "support/kit/photos/photos_library_fixture.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "core/db/database.h"
#include "platform/plist/plist.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::testing {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::DatabaseValue;

const std::vector<PhotosGenerationShape>& currentPhotosGenerations() {
  static const std::vector<PhotosGenerationShape> shapes{
      {"macOS 11", 14104, 26, 36, 3, false, false, false, false},
      {"macOS 12", 15134, 27, 38, 3, false, false, true, false},
      {"macOS 13", 16119, 28, 40, 3, false, false, true, false},
      {"macOS 14.0", 17120, 28, 40, 3, true, false, true, false},
      {"macOS 14.6", 17600, 29, 41, 3, true, false, true, false},
      {"macOS 15", 18164, 30, 47, 3, true, true, true, false},
      {"macOS 26", 19063, 32, 51, 3, true, true, true, false},
  };
  return shapes;
}

PhotosGenerationShape catalinaPhotosGeneration() {
  return {"macOS 10.15", 13703, 26, 37, 34, false, false, false, true};
}

namespace {

// Core Data dates count from 2001-01-01 UTC.
double referenceSeconds(std::int64_t unixSeconds) { return static_cast<double>(unixSeconds - 978307200); }

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Names {
  std::string assetTable, albumJoin, albumColumn, assetColumn, keywordColumn, faceAsset, facePerson, adjustments;
};

Names namesOf(const PhotosGenerationShape& shape) {
  Names n;
  n.assetTable = shape.genericAsset ? "ZGENERICASSET" : "ZASSET";
  n.albumJoin = "Z_" + std::to_string(shape.albumEntity) + "ASSETS";
  n.albumColumn = "Z_" + std::to_string(shape.albumEntity) + "ALBUMS";
  n.assetColumn = "Z_" + std::to_string(shape.assetEntity) + "ASSETS";
  n.keywordColumn = "Z_" + std::to_string(shape.keywordEntity) + "KEYWORDS";
  n.faceAsset = shape.faceForColumns ? "ZASSETFORFACE" : "ZASSET";
  n.facePerson = shape.faceForColumns ? "ZPERSONFORFACE" : "ZPERSON";
  n.adjustments = shape.adjustmentsState ? "ZADJUSTMENTSSTATE" : "ZHASADJUSTMENTS";
  return n;
}

void createSchema(Database& db, const PhotosGenerationShape& shape, const Names& n) {
  db.execute("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)");
  db.execute("CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB)");
  db.execute("CREATE TABLE " + n.assetTable +
             " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, ZKINDSUBTYPE INTEGER, "
             "ZUUID VARCHAR, ZFILENAME VARCHAR, ZDIRECTORY VARCHAR, ZFAVORITE INTEGER, ZWIDTH INTEGER, ZHEIGHT "
             "INTEGER, ZORIENTATION INTEGER, ZORIGINALCOLORSPACE VARCHAR, ZDATECREATED TIMESTAMP, ZADDEDDATE "
             "TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZEXTENDEDATTRIBUTES INTEGER, ZIMPORTSESSION INTEGER, ZMASTER "
             "INTEGER, ZADDITIONALATTRIBUTES INTEGER, " +
             n.adjustments +
             " INTEGER, ZADJUSTMENTTIMESTAMP TIMESTAMP, ZDURATION FLOAT, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, "
             "ZTRASHEDSTATE INTEGER, ZVISIBILITYSTATE INTEGER, ZHIDDEN INTEGER, ZAVALANCHEPICKTYPE INTEGER, "
             "ZAVALANCHEUUID VARCHAR)");
  db.execute(
      "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZASSET "
      "INTEGER, ZTITLE VARCHAR, ZORIGINALFILESIZE INTEGER, ZORIGINALWIDTH INTEGER, ZORIGINALHEIGHT INTEGER, "
      "ZORIGINALFILENAME VARCHAR, ZEXIFTIMESTAMPSTRING VARCHAR, ZTIMEZONENAME VARCHAR, ZTIMEZONEOFFSET INTEGER, "
      "ZORIGINALORIENTATION INTEGER)");
  db.execute(
      "CREATE TABLE ZASSETDESCRIPTION (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZASSETATTRIBUTES "
      "INTEGER, ZLONGDESCRIPTION VARCHAR)");
  db.execute(
      "CREATE TABLE ZEXTENDEDATTRIBUTES (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZFLASHFIRED "
      "INTEGER, ZISO INTEGER, ZMETERINGMODE INTEGER, ZWHITEBALANCE INTEGER, ZASSET INTEGER, ZAPERTURE FLOAT, "
      "ZDURATION FLOAT, ZEXPOSUREBIAS FLOAT, ZFOCALLENGTH FLOAT, ZFPS FLOAT, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, "
      "ZSHUTTERSPEED FLOAT, ZCAMERAMAKE VARCHAR, ZCAMERAMODEL VARCHAR, ZLENSMODEL VARCHAR)");
  db.execute(
      "CREATE TABLE ZEDITEDIPTCATTRIBUTES (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
      "ZASSETATTRIBUTES INTEGER, ZCAPTION VARCHAR, ZCONTENTLOCATIONNAME VARCHAR, ZCOPYRIGHTNOTICE VARCHAR, "
      "ZCREATORCONTACTINFO VARCHAR, ZOBJECTNAME VARCHAR, ZSTARRATING VARCHAR, ZUSAGETERMS VARCHAR)");
  db.execute(
      "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, "
      "ZTRASHEDSTATE INTEGER, ZPARENTFOLDER INTEGER, Z_FOK_PARENTFOLDER INTEGER, ZCREATIONDATE TIMESTAMP, ZUUID "
      "VARCHAR, ZTITLE VARCHAR, ZIMPORTSESSIONID VARCHAR)");
  db.execute("CREATE TABLE " + n.albumJoin + " (" + n.albumColumn + " INTEGER, " + n.assetColumn + " INTEGER, Z_FOK_" +
             std::to_string(shape.assetEntity) + "ASSETS INTEGER, PRIMARY KEY (" + n.albumColumn + ", " +
             n.assetColumn + "))");
  db.execute("CREATE TABLE Z_1KEYWORDS (Z_1ASSETATTRIBUTES INTEGER, " + n.keywordColumn +
             " INTEGER, PRIMARY KEY (Z_1ASSETATTRIBUTES, " + n.keywordColumn + "))");
  db.execute(
      "CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZSHORTCUT VARCHAR, ZTITLE "
      "VARCHAR, ZUUID VARCHAR)");
  db.execute(
      "CREATE TABLE ZPERSON (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZFACECOUNT INTEGER, "
      "ZVERIFIEDTYPE INTEGER, ZDISPLAYNAME VARCHAR, ZFULLNAME VARCHAR, ZPERSONUUID VARCHAR)");
  db.execute("CREATE TABLE ZDETECTEDFACE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, " + n.faceAsset +
             " INTEGER, " + n.facePerson + " INTEGER, ZCENTERX FLOAT, ZCENTERY FLOAT, ZSIZE FLOAT, ZUUID VARCHAR)");
  db.execute(std::string("CREATE TABLE ZINTERNALRESOURCE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
                         "ZASSET INTEGER, ZRESOURCETYPE INTEGER, ZRECIPEID INTEGER, ZVERSION INTEGER, "
                         "ZFILESYSTEMBOOKMARK INTEGER, ZFILESYSTEMVOLUME INTEGER, ") +
             (shape.compactUTI ? "ZCOMPACTUTI INTEGER)" : "ZUNIFORMTYPEIDENTIFIER INTEGER)"));
  if (!shape.compactUTI)
    db.execute(
        "CREATE TABLE ZUNIFORMTYPEIDENTIFIER (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZIDENTIFIER "
        "VARCHAR)");
  db.execute(
      "CREATE TABLE ZFILESYSTEMBOOKMARK (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZRESOURCE INTEGER, "
      "ZPATHRELATIVETOVOLUME VARCHAR, ZBOOKMARKDATA BLOB)");
  db.execute(
      "CREATE TABLE ZFILESYSTEMVOLUME (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZNAME VARCHAR, ZUUID "
      "VARCHAR, ZVOLUMEUUIDSTRING VARCHAR)");
  db.execute("CREATE TABLE ZCLOUDMASTER (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER)");
  db.execute(
      "CREATE TABLE ACHANGE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZCHANGETYPE INTEGER, ZENTITY "
      "INTEGER, ZENTITYPK INTEGER, ZTRANSACTIONID INTEGER, ZCOLUMNS BLOB, ZTOMBSTONE0 BLOB, ZTOMBSTONE1 BLOB, "
      "ZTOMBSTONE2 BLOB)");
  db.execute(
      "CREATE TABLE ATRANSACTION (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZAUTHORTS INTEGER, "
      "ZTIMESTAMP FLOAT, ZAUTHOR VARCHAR)");
}

// Entity numbers around the generation's own Album and Keyword numbers.
std::map<std::string, std::int64_t> entitiesOf(const PhotosGenerationShape& shape) {
  return {{"AdditionalAssetAttributes", 1},
          {"Asset", shape.assetEntity},
          {"InternalResource", 4},
          {"AssetDescription", 5},
          {"DetectedFace", 9},
          {"EditedIPTCAttributes", 10},
          {"ExtendedAttributes", 11},
          {"FileSystemBookmark", 12},
          {"FileSystemVolume", 13},
          {"GenericAlbum", shape.albumEntity - 1},
          {"Album", shape.albumEntity},
          {"Folder", shape.albumEntity + 5},
          {"ImportSession", shape.albumEntity + 6},
          {"Keyword", shape.keywordEntity},
          {"Person", shape.keywordEntity + 7}};
}

struct Asset {
  std::int64_t pk;
  std::string uuid;
  int kind;
  std::string extension;
  std::optional<std::string> title, caption, exifString;
  DatabaseValue dateCreated, timeZoneOffset;
  double addedDate;
  int favorite = 0, hidden = 0, trashed = 0, visibility = 0, adjusted = 0;
  std::optional<double> latitude = {}, longitude = {}, duration = {};
  std::optional<std::string> directory = {};  // referenced assets record their folder
  int width = 16, height = 12;
  // An edited asset's row holds the size Photos shows, its original's size stays in the attributes.
  std::optional<int> editedWidth = {}, editedHeight = {};
  int subtype = 0, orientation = 1;
  std::optional<std::string> burst = {};
  int pickType = 0;
  // The editor of an adjusted asset.
  std::string editor = "com.apple.Photos";
  // The name it was imported under, where it is not "IMG_<1000 + pk>.<extension>".
  std::optional<std::string> originalName = {};
  // A raw file kept beside the JPEG as one photo ("<uuid>_4.cr2").
  bool rawCompanion = false;
};

}  // namespace

PhotosSampleLibrary buildPhotosSampleLibrary(const fs::path& folder, const PhotosGenerationShape& shape,
                                             const std::string& name, bool withWal, bool withImportedNames,
                                             bool withMoreMetadata, bool withNamesakeVideos) {
  PhotosSampleLibrary s;
  s.package = folder / (name + ".photoslibrary");
  s.database = s.package / "database" / "Photos.sqlite";
  fs::create_directories(s.package / "database");
  fs::create_directories(s.package / "resources" / "derivatives");
  fs::create_directories(s.package / "originals");
  platform::PlistDict model;
  model["LibrarySchemaVersion"] = platform::PlistValue(5001);
  model["MetaSchemaVersion"] = platform::PlistValue(3);
  platform::Plist::write(platform::PlistValue(model), s.package / "database" / "DataModelVersion.plist",
                         platform::PlistFormat::xml);
  {
    // The stub every current library carries: never an older library.
    Database stub((s.package / "database" / "photos.db").string());
    stub.execute("CREATE TABLE LiGlobals (modelId INTEGER PRIMARY KEY, keyPath VARCHAR, value BLOB)");
    stub.execute("CREATE TABLE LiLibHistory (modelId INTEGER PRIMARY KEY, libraryVersion INTEGER)");
    stub.execute("INSERT INTO LiLibHistory (libraryVersion) VALUES (6000)");
  }

  s.sunset = "5A0C1D2E-0001-4000-8000-000000000001";
  s.harbour = "8B1D2E3F-0002-4000-8000-000000000002";
  s.rawPair = "C2E3F4A5-0003-4000-8000-000000000003";
  s.referenced = "D3F4A5B6-0004-4000-8000-000000000004";
  s.edited = "E4A5B6C7-0005-4000-8000-000000000005";
  s.epoch = "F5B6C7D8-0006-4000-8000-000000000006";
  s.video = "16C7D8E9-0007-4000-8000-000000000007";
  s.hidden = "27D8E9FA-0008-4000-8000-000000000008";
  s.trashed = "38E9FA0B-0009-4000-8000-000000000009";
  s.invisible = "49FA0B1C-0010-4000-8000-000000000010";
  s.hiddenVideo = "5B0B1C2D-0011-4000-8000-000000000011";
  s.tripAlbum = "A1000000-0000-4000-8000-0000000000A1";
  s.secondTripAlbum = "A2000000-0000-4000-8000-0000000000A2";
  s.trashedAlbum = "A3000000-0000-4000-8000-0000000000A3";
  s.travelFolder = "F1000000-0000-4000-8000-0000000000F1";
  s.anna = "P1000000-0000-4000-8000-000000000001";
  s.unnamedPerson = "P2000000-0000-4000-8000-000000000002";
  s.importSession = "I1000000-0000-4000-8000-000000000001";
  s.nfdKeyword = "Val d'Ise\xCC\x80re";
  s.livePhoto = "6C1C2D3E-0012-4000-8000-000000000012";
  s.rotated = "7D2D3E4F-0013-4000-8000-000000000013";
  s.externalEdit = "8E3E4F5A-0014-4000-8000-000000000014";
  s.burstPick = "9F4F5A6B-0015-4000-8000-000000000015";
  s.burstBefore = "A05A6B7C-0016-4000-8000-000000000016";
  s.burstAfter = "B16B7C8D-0017-4000-8000-000000000017";
  s.burst = "B0000000-0000-4000-8000-0000000000B1";
  if (withMoreMetadata) {
    s.europeFolder = "F2000000-0000-4000-8000-0000000000F2";
    s.holidayAlbum = "A4000000-0000-4000-8000-0000000000A4";
  }
  if (withImportedNames) {
    s.wedding = "C27C8D9E-0018-4000-8000-000000000018";
    s.namedPair = "D38D9EAF-0019-4000-8000-000000000019";
  }

  const auto n = namesOf(shape);
  const auto entities = entitiesOf(shape);
  const auto ent = [&](const char* entity) { return entities.at(entity); };
  std::vector<Asset> assets{
      {1, s.sunset, 0, "jpeg", "Sunset 夕日", "Evening over the bay", "2023:07:14 18:30:00",
       referenceSeconds(1689355800), 3600, 711000000, 1},
      {2, s.harbour, 0, "heic", std::nullopt, "港の朝", "2020:01:01 10:00:00", referenceSeconds(1622548800), nullptr,
       644000000},
      {3, s.rawPair, 0, "jpeg", "Pair", std::nullopt, "2022:03:05 09:15:00", referenceSeconds(1646468100), 3600,
       668000000},
      {4, s.referenced, 0, "NEF", std::nullopt, std::nullopt, std::nullopt, referenceSeconds(1565467200), -18000,
       587000000},
      {5, s.edited, 0, "jpeg", std::nullopt, std::nullopt, std::nullopt, 123456789012345.0, nullptr, 700000000},
      {6, s.epoch, 0, "jpeg", "Epoch", std::nullopt, std::nullopt, -978307200.0, 0, 0},
      {7, s.video, 1, "mov", "Clip", "Waves at noon", std::nullopt, referenceSeconds(1689415200), 7200, 711100000},
      {8, s.hidden, 0, "jpeg", "Hidden", std::nullopt, std::nullopt, referenceSeconds(1689355900), nullptr, 711000100},
      {9, s.trashed, 0, "jpeg", "Trashed", std::nullopt, std::nullopt, referenceSeconds(1689356000), nullptr,
       711000200},
      {10, s.invisible, 0, "jpeg", "Burst", std::nullopt, std::nullopt, referenceSeconds(1689356100), nullptr,
       711000300},
      {11, s.hiddenVideo, 1, "mov", "Hidden clip", std::nullopt, std::nullopt, referenceSeconds(1689356200), nullptr,
       711000400},
      {12, s.livePhoto, 0, "heic", std::nullopt, std::nullopt, "2023:07:15 11:00:00", referenceSeconds(1689411600),
       7200, 711100100},
      {13, s.rotated, 0, "jpeg", std::nullopt, std::nullopt, "2023:07:15 12:05:00", referenceSeconds(1689415500), 7200,
       711100200},
      {14, s.externalEdit, 0, "jpeg", "Harbour lights", std::nullopt, "2023:07:15 12:10:00",
       referenceSeconds(1689415800), 7200, 711100300},
      {15, s.burstPick, 0, "heic", std::nullopt, std::nullopt, "2023:07:15 12:20:01", referenceSeconds(1689416401),
       7200, 711100400},
      {16, s.burstBefore, 0, "heic", std::nullopt, std::nullopt, "2023:07:15 12:20:00", referenceSeconds(1689416400),
       7200, 711100400},
      {17, s.burstAfter, 0, "heic", std::nullopt, std::nullopt, "2023:07:15 12:20:02", referenceSeconds(1689416402),
       7200, 711100400},
  };
  assets[0].latitude = 43.2965;
  assets[0].longitude = 5.3698;
  assets[1].latitude = -180.0;  // what Photos stores for "no location"
  assets[1].longitude = -180.0;
  assets[3].directory = "/Volumes/Photo Disk/2019/Trip";
  assets[3].latitude = 40.7128;
  assets[3].longitude = -74.006;
  assets[4].adjusted = shape.adjustmentsState ? 3 : 1;
  assets[4].editedWidth = 12;  // the sample adjustment's crop
  assets[4].editedHeight = 9;
  assets[6].duration = 12.5;
  assets[6].adjusted = shape.adjustmentsState ? 3 : 1;  // trimmed in Photos
  assets[6].latitude = 35.6595;
  assets[6].longitude = 139.7005;
  assets[7].hidden = 1;
  assets[8].trashed = 1;
  assets[9].visibility = 2;
  assets[10].hidden = 1;
  assets[11].subtype = 2;
  assets[12].orientation = 6;
  assets[12].editedWidth = 12;  // the asset's row holds the size Photos shows it at, turned
  assets[12].editedHeight = 16;
  assets[13].adjusted = shape.adjustmentsState ? 3 : 1;
  assets[13].editor = "com.pixelmatorteam.pixelmator.x";
  assets[13].latitude = 43.2951;  // what the rendering of the outside edit must carry too
  assets[13].longitude = 5.3744;
  for (const std::size_t frame : {14u, 15u, 16u}) {
    assets[frame].burst = s.burst;
    assets[frame].pickType = 2;  // a frame not picked
    assets[frame].visibility = 2;
  }
  assets[14].pickType = 20;  // the key frame, the camera's own pick
  assets[14].visibility = 0;
  assets[2].rawCompanion = true;
  if (withMoreMetadata) {
    assets[0].favorite = 1;
    // A soft line break pasted from a word processor: a vertical tab.
    assets[11].title = std::string("Morgen") + '\v' + "am Meer";
    assets[11].caption = "Wellen 波";
    assets[11].favorite = 1;
  }
  if (withImportedNames) {
    // Imported under names of their own: the library keeps "<uuid>.jpeg", the originals' names apart.
    assets.push_back({18, s.wedding, 0, "jpeg", std::nullopt, std::nullopt, "2021:06:12 15:00:00",
                      referenceSeconds(1623502800), 7200, 645000000});
    assets.back().originalName = "wedding.jpg";
    assets.push_back({19, s.namedPair, 0, "jpeg", std::nullopt, std::nullopt, "2019:09:07 10:00:00",
                      referenceSeconds(1567846800), 3600, 589000000});
    assets.back().originalName = "IMG_1997.JPG";
    assets.back().rawCompanion = true;
  }
  if (withNamesakeVideos) {
    // Both under "2/": one folder of the package, one imported name.
    s.namesakeVideo = "2A000000-0020-4000-8000-000000000020";
    s.otherNamesakeVideo = "2B000000-0021-4000-8000-000000000021";
    assets.push_back({20, s.namesakeVideo, 1, "mov", std::nullopt, std::nullopt, std::nullopt,
                      referenceSeconds(1689420000), 7200, 711200000});
    assets.push_back({21, s.otherNamesakeVideo, 1, "mov", std::nullopt, std::nullopt, std::nullopt,
                      referenceSeconds(1689420600), 7200, 711200100});
    for (const std::size_t video : {assets.size() - 2, assets.size() - 1}) {
      assets[video].originalName = "IMG_0100.MOV";
      assets[video].duration = 4;
      assets[video].latitude = 38.7133;
      assets[video].longitude = -9.1327;
    }
  }
  // The additional-attributes rows are numbered apart from the assets: asset i has row i % 11 + 1,
  // and the assets after the first eleven rows of their own.
  const auto attributesOf = [](std::int64_t pk) { return pk <= 11 ? pk % 11 + 1 : pk + 100; };
  const std::size_t walFrom = withWal ? 4 : assets.size();  // the edited photo and later live in the log

  std::error_code ignored;
  fs::remove(s.database, ignored);
  {
    Database db(s.database.string());
    createSchema(db, shape, n);
    for (const auto& [entity, number] : entities)
      db.execute("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, 0, 100)", {number, entity});
    platform::PlistDict plist;
    plist["PLModelVersion"] = platform::PlistValue(static_cast<std::int64_t>(shape.modelVersion));
    plist["NSPersistenceFrameworkVersion"] = platform::PlistValue(1244);
    plist["NSStoreType"] = platform::PlistValue("SQLite");
    const auto bytes = platform::Plist::serialize(platform::PlistValue(plist), platform::PlistFormat::binary);
    db.execute("INSERT INTO Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST) VALUES (1, ?, ?)",
               {std::string("FB0D7166-0000-4000-8000-00000000CAFE"), core::db::Blob(bytes.begin(), bytes.end())});

    db.execute("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZUUID) VALUES (1, ?, 3999, 0, ?)",
               {ent("GenericAlbum"), std::string("ROOT-NODE")});
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, "
        "ZUUID, ZTITLE) VALUES (2, ?, 4000, 0, 1, 1024, ?, 'Travel')",
        {ent("Folder"), s.travelFolder});
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, "
        "ZUUID, ZTITLE) VALUES (3, ?, 2, 0, 2, 1024, ?, 'Trip')",
        {ent("Album"), s.tripAlbum});
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, ZUUID, ZTITLE) VALUES "
        "(5, ?, 2, 1, 1, ?, 'Old')",
        {ent("Album"), s.trashedAlbum});
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZCREATIONDATE, ZUUID, ZIMPORTSESSIONID) "
        "VALUES (6, ?, 1500, 0, ?, ?, 'import-1')",
        {ent("ImportSession"), referenceSeconds(1689400000), s.importSession});

    db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, ZTITLE, ZUUID) VALUES (1, ?, ?, 'K1')",
               {ent("Keyword"), s.nfdKeyword});
    db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, ZTITLE, ZUUID) VALUES (2, ?, '東京', 'K2')", {ent("Keyword")});
    db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, ZTITLE, ZUUID) VALUES (3, ?, 'Unused', 'K3')", {ent("Keyword")});
    // Photos keywords are flat: a bar is part of the name.
    db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, ZTITLE, ZUUID) VALUES (4, ?, 'Film | 35mm', 'K4')",
               {ent("Keyword")});

    db.execute("INSERT INTO ZPERSON VALUES (1, ?, 1, 3, 1, 'Anna', 'Anna Lindqvist', ?)", {ent("Person"), s.anna});
    db.execute("INSERT INTO ZPERSON VALUES (2, ?, 1, 1, 1, '', 'Bob Müller', 'P3000000-0000-4000-8000-000000000003')",
               {ent("Person")});
    db.execute("INSERT INTO ZPERSON VALUES (3, ?, 1, 1, 0, 'Stranger', NULL, ?)", {ent("Person"), s.unnamedPerson});
    db.execute(
        "INSERT INTO ZDETECTEDFACE (Z_PK, Z_ENT, " + n.faceAsset + ", " + n.facePerson +
            ", ZCENTERX, ZCENTERY, ZSIZE, ZUUID) VALUES (1, ?, 1, 1, 0.4, 0.5, 0.2, 'F1'), (2, ?, 2, 1, 0.25, "
            "0.25, 0.1, 'F2'), (3, ?, 3, 2, 0.5, 0.5, 0.3, 'F3'), (4, ?, 1, 3, 0.8, 0.2, 0.1, 'F4'), (5, ?, 8, "
            "1, 0.5, 0.5, 0.2, 'F5')",
        {ent("DetectedFace"), ent("DetectedFace"), ent("DetectedFace"), ent("DetectedFace"), ent("DetectedFace")});

    db.execute(
        "INSERT INTO ZFILESYSTEMVOLUME VALUES (1, ?, 1, 'Photo Disk', 'V1', '6F1B3C2A-0000-4000-8000-00000000D15C')",
        {ent("FileSystemVolume")});
    db.execute("INSERT INTO ZFILESYSTEMBOOKMARK VALUES (1, ?, 1, 4, '2019/Trip/DSC_1000.NEF', X'00')",
               {ent("FileSystemBookmark")});
    db.execute(
        "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, "
        "ZFILESYSTEMBOOKMARK, ZFILESYSTEMVOLUME) VALUES (1, ?, 4, 0, 0, 0, 1, 1)",
        {ent("InternalResource")});
    // History: an import long ago, then (2023-07-16) a new photo, a deletion and a new album.
    db.execute("INSERT INTO ATRANSACTION VALUES (1, 16002, 1, 1, ?, 'import'), (2, 16002, 1, 1, ?, 'edit')",
               {referenceSeconds(1600000000), referenceSeconds(1689500000)});
    db.execute(
        "INSERT INTO ACHANGE (Z_ENT, ZCHANGETYPE, ZENTITY, ZENTITYPK, ZTRANSACTIONID, ZTOMBSTONE2) VALUES "
        "(16001, 0, ?, 2, 1, NULL), (16001, 0, ?, 1, 2, NULL), (16001, 2, ?, 99, 2, 'DELETED-ASSET'), "
        "(16001, 0, ?, 3, 2, NULL)",
        {shape.assetEntity, shape.assetEntity, shape.assetEntity, ent("Album")});
    if (shape.compactUTI) {
      db.execute(
          "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, ZCOMPACTUTI) "
          "VALUES (2, ?, 3, 4, 0, 0, 11)",
          {ent("InternalResource")});
      if (withImportedNames)
        db.execute(
            "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, ZCOMPACTUTI) "
            "VALUES (3, ?, 19, 4, 0, 0, 11)",
            {ent("InternalResource")});
    } else {
      db.execute("INSERT INTO ZUNIFORMTYPEIDENTIFIER VALUES (7, 60, 1, 'com.canon.cr2-raw-image')");
      db.execute(
          "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, "
          "ZUNIFORMTYPEIDENTIFIER) VALUES (2, ?, 3, 4, 0, 0, 7)",
          {ent("InternalResource")});
      if (withImportedNames)
        db.execute(
            "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, "
            "ZUNIFORMTYPEIDENTIFIER) VALUES (3, ?, 19, 4, 0, 0, 7)",
            {ent("InternalResource")});
    }
  }

  const auto insertAsset = [&](Database& db, const Asset& a) {
    const std::string fileName = a.directory ? "DSC_1000.NEF" : a.uuid + "." + a.extension;
    const std::string directory = a.directory.value_or(std::string(1, a.uuid.front()));
    const auto attributes = attributesOf(a.pk);
    const int shownWidth = a.editedWidth.value_or(a.width), shownHeight = a.editedHeight.value_or(a.height);
    db.execute("INSERT INTO " + n.assetTable +
                   " (Z_PK, Z_ENT, ZKIND, ZKINDSUBTYPE, ZUUID, ZFILENAME, ZDIRECTORY, ZFAVORITE, ZWIDTH, ZHEIGHT, "
                   "ZORIENTATION, ZORIGINALCOLORSPACE, ZDATECREATED, ZADDEDDATE, ZMODIFICATIONDATE, "
                   "ZEXTENDEDATTRIBUTES, ZIMPORTSESSION, ZADDITIONALATTRIBUTES, " +
                   n.adjustments +
                   ", ZADJUSTMENTTIMESTAMP, ZDURATION, ZLATITUDE, ZLONGITUDE, ZTRASHEDSTATE, ZVISIBILITYSTATE, "
                   "ZHIDDEN, ZAVALANCHEPICKTYPE, ZAVALANCHEUUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "'sRGB IEC61966-2.1', ?, ?, ?, ?, 6, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {a.pk,          shape.assetEntity,
                a.kind,        a.subtype,
                a.uuid,        fileName,
                directory,     a.favorite,
                shownWidth,    shownHeight,
                a.orientation, a.dateCreated,
                a.addedDate,   a.addedDate + 10,
                a.pk,          attributes,
                a.adjusted,    a.adjusted ? DatabaseValue(712000000.0) : DatabaseValue(),
                a.duration,    a.latitude,
                a.longitude,   a.trashed,
                a.visibility,  a.hidden,
                a.pickType,    a.burst});
    db.execute(
        "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, ZASSET, ZTITLE, ZORIGINALFILESIZE, "
        "ZORIGINALWIDTH, ZORIGINALHEIGHT, ZORIGINALFILENAME, ZEXIFTIMESTAMPSTRING, ZTIMEZONEOFFSET, "
        "ZORIGINALORIENTATION) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {attributes, a.pk, a.title, 1000 * a.pk, a.width, a.height,
         a.directory      ? std::string("DSC_1000.NEF")
         : a.originalName ? *a.originalName
                          : "IMG_" + std::to_string(1000 + a.pk) + "." + a.extension,
         a.exifString, a.timeZoneOffset});
    if (a.caption)
      db.execute("INSERT INTO ZASSETDESCRIPTION (Z_ENT, ZASSETATTRIBUTES, ZLONGDESCRIPTION) VALUES (6, ?, ?)",
                 {attributes, a.caption});
    if (a.pk == 1)
      db.execute(
          "INSERT INTO ZEXTENDEDATTRIBUTES (Z_ENT, ZASSET, ZFLASHFIRED, ZISO, ZMETERINGMODE, ZWHITEBALANCE, "
          "ZAPERTURE, ZFOCALLENGTH, ZSHUTTERSPEED, ZCAMERAMAKE, ZCAMERAMODEL, ZLENSMODEL) VALUES (23, 1, 1, "
          "100, 5, 0, 2.8, 35.0, 0.004, 'Canon', 'Canon EOS R5', 'RF35mm F1.8 MACRO IS STM')");
    if (a.pk == 5)
      db.execute(
          "INSERT INTO ZEDITEDIPTCATTRIBUTES (Z_ENT, ZASSETATTRIBUTES, ZOBJECTNAME, ZCAPTION, "
          "ZCOPYRIGHTNOTICE, ZCREATORCONTACTINFO, ZSTARRATING) VALUES (22, ?, 'Edited title', 'Edited "
          "caption', '© 2024 Anna', 'Anna', '***')",
          {attributes});
    if (a.pk == 14)
      db.execute("INSERT INTO ZEDITEDIPTCATTRIBUTES (Z_ENT, ZASSETATTRIBUTES, ZSTARRATING) VALUES (22, ?, '**')",
                 {attributes});
    if (a.pk == 1 || a.pk == 7) db.execute("INSERT INTO Z_1KEYWORDS VALUES (?, 1)", {attributes});
    if (a.pk == 1 || a.pk == 3 || a.pk == 14) db.execute("INSERT INTO Z_1KEYWORDS VALUES (?, 2)", {attributes});
    if (a.pk == 3) db.execute("INSERT INTO Z_1KEYWORDS VALUES (?, 4)", {attributes});
    // The file as the package lays it out; a referenced original is not here (its disk is offline).
    if (a.directory) return;
    const auto file = s.package / "originals" / directory / fileName;
    if (a.kind == 1) {
      writeFile(file, {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '});
    } else if (a.pk == 1) {
      // The camera's values the library records of the photo are the file's.
      CameraExif camera;
      camera.make = "Canon";
      camera.model = "Canon EOS R5";
      camera.lens = "RF35mm F1.8 MACRO IS STM";
      camera.fNumber = 2.8;
      camera.shutterDivisor = 250;
      camera.focalLength = 35;
      camera.iso = 100;
      camera.flash = 1;
      camera.dateTimeOriginal = a.exifString;
      camera.orientation = 1;
      writeFile(file, cameraJpeg(camera, a.width, a.height));
    } else {
      // The turned photo's file holds no orientation: only the library turns it.
      writeFile(file, datedJpeg(a.exifString, a.orientation == 1 ? std::optional<std::uint16_t>(1) : std::nullopt,
                                a.width, a.height));
    }
    if (a.subtype == 2)
      writeFile(file.parent_path() / (a.uuid + "_3.mov"), {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '});
    if (a.pk == 1) {
      writeFile(s.package / "resources" / "derivatives" / directory / (a.uuid + "_1_105_c.jpeg"),
                datedJpeg(std::nullopt, 1, 8, 6));
      writeFile(s.package / "resources" / "derivatives" / "masters" / directory / (a.uuid + "_4_5005_c.jpeg"),
                datedJpeg(std::nullopt, 1, 4, 3));
    }
    if (a.rawCompanion) writeFile(file.parent_path() / (a.uuid + "_4.cr2"), {'I', 'I', '*', 0, 'C', 'R', 2, 0});
    if (a.adjusted && a.kind == 1) {
      // An edited video is only its rendered movie.
      writeFile(s.package / "resources" / "renders" / directory / (a.uuid + "_2_0_a.mov"),
                {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 'e', 'd'});
    } else if (a.adjusted) {
      writeFile(s.package / "resources" / "renders" / directory / (a.uuid + "_1_201_a.jpeg"),
                datedJpeg(std::nullopt, 1, shownWidth, shownHeight));
      const auto plist = s.package / "resources" / "renders" / directory / (a.uuid + ".plist");
      if (a.editor == "com.apple.Photos") {
        writePhotosAdjustmentPlist(plist, samplePhotosAdjustmentJSON());
      } else {
        // Another application's edit: data in a format of its own, which Photos only renders.
        platform::PlistDict foreign;
        foreign["adjustmentBaseVersion"] = 0;
        foreign["adjustmentData"] = platform::PlistValue(std::vector<std::uint8_t>{'P', 'X', 'M', 0, 1, 2, 3});
        foreign["adjustmentEditorBundleID"] = a.editor;
        foreign["adjustmentFormatIdentifier"] = "com.pixelmatorteam.pixelmator";
        foreign["adjustmentFormatVersion"] = "1.0";
        platform::Plist::write(platform::PlistValue(std::move(foreign)), plist, platform::PlistFormat::xml);
      }
    }
  };
  const auto insertMembers = [&](Database& db, std::int64_t album, const std::vector<std::int64_t>& members) {
    std::int64_t order = 1024;
    for (const auto member : members) {
      db.execute("INSERT INTO " + n.albumJoin + " VALUES (?, ?, ?)", {album, member, order});
      order += 1024;
    }
  };

  {
    Database db(s.database.string());
    for (std::size_t i = 0; i < walFrom; ++i) insertAsset(db, assets[i]);
    insertMembers(db, 3, {1, 8, 2});
  }
  {
    Database db(s.database.string());
    if (withWal) {
      db.execute("PRAGMA journal_mode=WAL");
      // The log keeps these rows: Photos checkpoints late, and a reader must apply it.
      sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    for (std::size_t i = walFrom; i < assets.size(); ++i) insertAsset(db, assets[i]);
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, "
        "ZUUID, ZTITLE) VALUES (4, ?, 2, 0, 1, 2048, ?, 'Trip')",
        {ent("Album"), s.secondTripAlbum});
    insertMembers(db, 4, {9, 3, 7, 5, 14});
    if (withMoreMetadata) {
      db.execute("INSERT INTO Z_1KEYWORDS VALUES (?, 2)", {attributesOf(12)});
      // Anna on the photo the library turns: as Photos keeps a face, its centre is on the stored image
      // (from its bottom left), and the asset's orientation turns it where the photo is shown.
      db.execute("INSERT INTO ZDETECTEDFACE (Z_PK, Z_ENT, " + n.faceAsset + ", " + n.facePerson +
                     ", ZCENTERX, ZCENTERY, ZSIZE, ZUUID) VALUES (6, ?, 13, 1, 0.3, 0.7, 0.2, 'F6')",
                 {ent("DetectedFace")});
      // Photos finds people in videos too: Anna in the clip.
      db.execute("INSERT INTO ZDETECTEDFACE (Z_PK, Z_ENT, " + n.faceAsset + ", " + n.facePerson +
                     ", ZCENTERX, ZCENTERY, ZSIZE, ZUUID) VALUES (7, ?, 7, 1, 0.3, 0.8, 0.2, 'F7')",
                 {ent("DetectedFace")});
      db.execute("UPDATE ZPERSON SET ZFACECOUNT = ZFACECOUNT + 2 WHERE Z_PK = 1");
      db.execute(
          "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, "
          "ZUUID, ZTITLE) VALUES (7, ?, 4000, 0, 2, 2048, ?, 'Europa')",
          {ent("Folder"), s.europeFolder});
      db.execute(
          "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, "
          "ZUUID, ZTITLE) VALUES (8, ?, 2, 0, 7, 1024, ?, 'Ferien')",
          {ent("Album"), s.holidayAlbum});
      insertMembers(db, 8, {1, 12});
    }
  }
  fs::remove(s.package / "database" / "Photos.sqlite-shm", ignored);
  if (withWal && !fs::exists(s.package / "database" / "Photos.sqlite-wal"))
    throw std::runtime_error("the fixture's write-ahead log was not kept");
  return s;
}

void makePhotosLivePhoto(const PhotosSampleLibrary& sample, const std::string& uuid) {
  {
    Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZKINDSUBTYPE = 2 WHERE ZUUID = ?", {uuid});
  }
  const std::string motion = "motion of " + uuid;
  writeFile(sample.package / "originals" / uuid.substr(0, 1) / (uuid + "_3.mov"),
            std::vector<std::uint8_t>(motion.begin(), motion.end()));
}

std::map<std::int64_t, std::string> addPhotosFoldersOutOfPlace(const PhotosSampleLibrary& sample,
                                                               std::int64_t deepFolders) {
  Database db(sample.database.string());
  std::map<std::int64_t, std::string> uuids;
  const auto add = [&](std::int64_t pk, const char* entity, std::int64_t parent, const std::string& title) {
    const bool album = std::string_view(entity) == "Album";
    auto digits = std::to_string(pk);
    digits.insert(0, 12 - std::min<std::size_t>(12, digits.size()), '0');
    const auto uuid = std::string(album ? "A" : "F") + "5000000-0000-4000-8000-" + digits;
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, ZUUID, ZTITLE) SELECT ?, Z_ENT, "
        "?, 0, ?, ?, ? FROM Z_PRIMARYKEY WHERE Z_NAME = ?",
        {pk, std::int64_t{album ? 2 : 4000}, parent, uuid, title, std::string(entity)});
    uuids[pk] = uuid;
  };
  db.execute("BEGIN");
  add(50, "Folder", 51, "Ring A");
  add(51, "Folder", 50, "Ring B");
  add(52, "Album", 50, "Im Ring");
  add(53, "Folder", 53, "Selbst");
  for (std::int64_t level = 0; level < deepFolders; ++level)
    add(1000 + level, "Folder", level == 0 ? 1 : 999 + level, "Tiefe");
  if (deepFolders > 0) add(54, "Album", 999 + deepFolders, "Ganz unten");
  db.execute("COMMIT");
  return uuids;
}

void addPhotosContainersOfOtherKinds(const PhotosSampleLibrary& sample, const PhotosGenerationShape& shape) {
  Database db(sample.database.string());
  const auto n = namesOf(shape);
  // Entity numbers between the album's and the folder's, as Core Data orders the album entities.
  const std::int64_t shared = shape.albumEntity + 1, fetching = shape.albumEntity + 4;
  db.execute(
      "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, 'CloudSharedAlbum', ?, 2), (?, "
      "'FetchingAlbum', ?, 1)",
      {shared, shape.albumEntity, fetching, shape.albumEntity - 1});
  const auto container = [&](std::int64_t pk, std::int64_t entity, std::int64_t kind, int trashed,
                             std::optional<std::string> title, const std::string& uuid,
                             std::optional<std::int64_t> parent = 1) {
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, ZUUID, ZTITLE) VALUES (?, ?, "
        "?, ?, ?, ?, ?)",
        {pk, entity, kind, trashed, parent, uuid, title});
  };
  container(20, shared, 1505, 0, std::string("Family 家族"), "A2000000-0000-4000-8000-000000000020");
  container(21, shared, 1505, 1, std::string("Old share"), "A2000000-0000-4000-8000-000000000021");
  container(22, shape.albumEntity, 1508, 0, std::string("Book 本"), "A2000000-0000-4000-8000-000000000022");
  // As the reference library holds them: the progress rows in no folder, the fetching ones untitled.
  container(23, shape.albumEntity, 3571, 0, std::string("progress-sync"), "A2000000-0000-4000-8000-000000000023",
            std::nullopt);
  container(24, fetching, 1602, 0, std::nullopt, "A2000000-0000-4000-8000-000000000024");
  // Smart albums the user made, at the top and in the Travel folder: their rules hold no members.
  container(25, fetching, 1507, 0, std::string("Beste ★ Bilder"), "A2000000-0000-4000-8000-000000000025");
  container(26, fetching, 1507, 0, std::string("Sommer 夏"), "A2000000-0000-4000-8000-000000000026", 2);
  container(27, fetching, 1507, 1, std::string("Weggeworfen"), "A2000000-0000-4000-8000-000000000027");
  const auto member = [&](std::int64_t album, const std::string& asset, std::int64_t order) {
    db.execute("INSERT INTO " + n.albumJoin + " SELECT ?, Z_PK, ? FROM " + n.assetTable + " WHERE ZUUID = ?",
               {album, order, asset});
  };
  member(20, sample.invisible, 1024);
  member(21, sample.invisible, 1024);
  member(22, sample.sunset, 1024);
  member(22, sample.harbour, 2048);
}

void addPhotosSharedLibrary(const PhotosSampleLibrary& sample, const PhotosGenerationShape& shape) {
  Database db(sample.database.string());
  const auto n = namesOf(shape);
  const auto asset = std::to_string(shape.assetEntity);
  // Entity numbers past the generation's own, as Core Data appends the sharing entities.
  const std::int64_t share = 90, scope = 91, participant = 92, contributor = 93;
  db.execute(
      "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, 'Share', 0, 1), (?, 'LibraryScope', ?, 1), "
      "(?, 'ShareParticipant', 0, 2), (?, 'AssetContributor', 0, 4)",
      {share, scope, share, participant, contributor});
  db.execute("ALTER TABLE " + n.assetTable + " ADD COLUMN ZACTIVELIBRARYSCOPEPARTICIPATIONSTATE INTEGER");
  db.execute("ALTER TABLE " + n.assetTable + " ADD COLUMN ZLIBRARYSCOPESHARESTATE INTEGER");
  db.execute("ALTER TABLE " + n.assetTable + " ADD COLUMN ZLIBRARYSCOPE INTEGER");
  db.execute(
      "CREATE TABLE ZSHARE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZSCOPETYPE INTEGER, ZSTATUS "
      "INTEGER, ZTRASHEDSTATE INTEGER, ZCREATIONDATE TIMESTAMP, ZSCOPEIDENTIFIER VARCHAR, ZTITLE VARCHAR, ZUUID "
      "VARCHAR)");
  db.execute(
      "CREATE TABLE ZSHAREPARTICIPANT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZACCEPTANCESTATUS "
      "INTEGER, ZEXITSTATE INTEGER, ZISCURRENTUSER INTEGER, ZPERMISSION INTEGER, ZROLE INTEGER, ZPERSON INTEGER, "
      "ZSHARE INTEGER, ZEMAILADDRESS VARCHAR, ZPARTICIPANTID VARCHAR, ZPHONENUMBER VARCHAR, ZUSERIDENTIFIER VARCHAR, "
      "ZUUID VARCHAR, ZNAMECOMPONENTS BLOB)");
  db.execute(
      "CREATE TABLE ZASSETCONTRIBUTOR (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZPARTICIPANT "
      "INTEGER, Z" +
      asset + "LIBRARYSCOPEASSETCONTRIBUTORS INTEGER)");
  db.execute(
      "INSERT INTO ZSHARE (Z_PK, Z_ENT, ZSCOPETYPE, ZSTATUS, ZTRASHEDSTATE, ZSCOPEIDENTIFIER, ZUUID) VALUES (1, ?, 7, "
      "1, 0, 'SharedSync-5A1F0000-0000-4000-8000-000000000001', '5A1F0000-0000-4000-8000-000000000001')",
      {scope});
  // The owner's own row has no address; Mia's holds hers (her name is an archive of its own).
  db.execute(
      "INSERT INTO ZSHAREPARTICIPANT (Z_PK, Z_ENT, ZACCEPTANCESTATUS, ZISCURRENTUSER, ZROLE, ZSHARE, ZEMAILADDRESS, "
      "ZUUID) VALUES (1, ?, 2, 1, 1, 1, NULL, 'B1000000-0000-4000-8000-000000000001'), (2, ?, 2, 0, 2, 1, "
      "'mia@example.com', 'B2000000-0000-4000-8000-000000000002')",
      {participant, participant});
  const auto contribute = [&](const std::string& uuid, std::int64_t who) {
    db.execute("UPDATE " + n.assetTable +
                   " SET ZACTIVELIBRARYSCOPEPARTICIPATIONSTATE = 1, ZLIBRARYSCOPESHARESTATE = 1, ZLIBRARYSCOPE = 1 "
                   "WHERE ZUUID = ?",
               {uuid});
    db.execute("INSERT INTO ZASSETCONTRIBUTOR (Z_ENT, ZPARTICIPANT, Z" + asset +
                   "LIBRARYSCOPEASSETCONTRIBUTORS) SELECT ?, ?, Z_PK FROM " + n.assetTable + " WHERE ZUUID = ?",
               {contributor, who, uuid});
  };
  db.execute("UPDATE " + n.assetTable + " SET ZACTIVELIBRARYSCOPEPARTICIPATIONSTATE = 0, ZLIBRARYSCOPESHARESTATE = 0");
  contribute(sample.sunset, 1);
  contribute(sample.harbour, 2);
  contribute(sample.video, 2);
  contribute(sample.hidden, 2);
}

fs::path buildLargePhotosLibrary(const fs::path& folder, std::int64_t count) {
  const auto& shape = currentPhotosGenerations()[2];
  const auto package = folder / "Large.photoslibrary";
  const auto database = package / "database" / "Photos.sqlite";
  fs::create_directories(package / "database");
  Database db(database.string());
  const auto n = namesOf(shape);
  createSchema(db, shape, n);
  for (const auto& [entity, number] : entitiesOf(shape))
    db.execute("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, 0, 100)", {number, entity});
  platform::PlistDict plist;
  plist["PLModelVersion"] = platform::PlistValue(static_cast<std::int64_t>(shape.modelVersion));
  const auto bytes = platform::Plist::serialize(platform::PlistValue(plist), platform::PlistFormat::binary);
  db.execute("INSERT INTO Z_METADATA VALUES (1, 'LARGE', ?)", {core::db::Blob(bytes.begin(), bytes.end())});
  db.inTransaction([&](Database& tx) {
    for (std::int64_t pk = 1; pk <= count; ++pk) {
      char uuid[40];
      std::snprintf(uuid, sizeof uuid, "%08llX-0000-4000-8000-000000000000", static_cast<unsigned long long>(pk));
      tx.execute(
          "INSERT INTO ZASSET (Z_PK, Z_ENT, ZKIND, ZUUID, ZFILENAME, ZDIRECTORY, ZFAVORITE, ZWIDTH, ZHEIGHT, "
          "ZDATECREATED, ZADDITIONALATTRIBUTES, ZHASADJUSTMENTS, ZTRASHEDSTATE, ZVISIBILITYSTATE, ZHIDDEN) "
          "VALUES (?, 3, 0, ?, ?, '0', 0, 4000, 3000, ?, ?, 0, 0, 0, 0)",
          {pk, std::string(uuid), std::string(uuid) + ".jpeg", 600000000.0 + pk * 60, count + pk});
      tx.execute(
          "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, ZASSET, ZTITLE, ZORIGINALWIDTH, "
          "ZORIGINALHEIGHT, ZTIMEZONEOFFSET) VALUES (?, 1, ?, ?, 4000, 3000, 3600)",
          {count + pk, pk, "Photo " + std::to_string(pk)});
      if (pk % 3 == 0) tx.execute("INSERT INTO Z_1KEYWORDS VALUES (?, 1)", {count + pk});
    }
  });
  db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, ZTITLE, ZUUID) VALUES (1, 40, 'Every third', 'K1')");
  return package;
}

void writePhotosAdjustmentPlist(const fs::path& file, const std::string& json) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<std::uint8_t> out(deflateBound(&stream, json.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
  stream.avail_in = static_cast<uInt>(json.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  platform::PlistDict plist;
  plist["adjustmentBaseVersion"] = 0;
  plist["adjustmentData"] = platform::PlistValue(std::move(out));
  plist["adjustmentEditorBundleID"] = "com.apple.Photos";
  plist["adjustmentFormatIdentifier"] = "com.apple.photo";
  plist["adjustmentFormatVersion"] = "1.5";
  plist["adjustmentTimestamp"] = platform::PlistDate{712000000.0};
  fs::create_directories(file.parent_path());
  platform::Plist::write(platform::PlistValue(std::move(plist)), file, platform::PlistFormat::xml);
}

std::string samplePhotosAdjustmentJSON() {
  return R"({"metadata":{"masterWidth":16,"pipelineVersion":"OSX.4","masterHeight":12,"orientation":1},)"
         R"("versionInfo":{"buildNumber":"22G90","appVersion":"8.0","schemaRevision":1,"platform":"OSX"},)"
         R"("formatVersion":1,"adjustments":[)"
         R"({"formatVersion":1,"enabled":true,"settings":{"offsetLocalLight":0.1,"offsetExposure":0.35,)"
         R"("offsetShadows":0.25,"offsetHighlights":-0.15,"offsetBrightness":0.05,"offsetBlackPoint":0.02,)"
         R"("offsetContrast":0.1,"inputLight":0.3,"auto":false},"identifier":"SmartTone"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"temperature":5600,"tint":10,"auto":false,)"
         R"("colorType":1,"warmFace":false},"identifier":"WhiteBalance"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"straightenAngle":0,"xOrigin":2,"yOrigin":1,)"
         R"("width":12,"height":9,"constraintWidth":4,"constraintHeight":3},"identifier":"Crop"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"auto":false,"inputKeys":{)"
         R"("RGBCurvePoints":[{"x":0,"y":0,"editable":false},{"x":0.5,"y":0.6,"editable":true},)"
         R"({"x":1,"y":1,"editable":false},{"x":1.2,"y":1,"editable":false}],)"
         R"("redCurvePoints":[{"x":0,"y":0,"editable":false}],"greenCurvePoints":[],)"
         R"("blueCurvePoints":[{"x":0,"y":0,"editable":false},{"x":0.25,"y":0.2,"editable":true}]}},)"
         R"("identifier":"RKCurvesOperation"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"offsetSaturation":0.2,"inputColor":0.2,)"
         R"("offsetCast":0,"offsetContrast":0.1},"identifier":"SmartColor"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"auto":false,"inputKeys":{"inputFalloff":0.7,)"
         R"("inputSharpness":0.4,"inputEdgeScale":0.5}},"identifier":"RKProSharpenOperation"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"inputKeys":{"inputEdgeDetail":0.3,)"
         R"("inputRadius":0.4}},"identifier":"RKNoiseReductionOperation"},)"
         R"({"formatVersion":1,"enabled":false,"settings":{"aperture":2.8},"identifier":"DepthEffect"},)"
         R"({"formatVersion":1,"enabled":true,"settings":{"offsetTone":"strong"},)"
         R"("identifier":"SmartBlackAndWhite"}]})";
}

std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> fileSnapshot(const fs::path& folder) {
  std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto relative = fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) {
      const auto time = fs::last_write_time(entry.path()).time_since_epoch();
      files[relative] = {entry.file_size(), std::chrono::duration_cast<std::chrono::nanoseconds>(time).count()};
    } else {
      files[relative + "/"] = {0, 0};
    }
  }
  return files;
}

}  // namespace tremoline::testing
