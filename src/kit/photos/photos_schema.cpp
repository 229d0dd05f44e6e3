#include "kit/photos/photos_schema.h"

#include <cmath>
#include <limits>

#include "core/db/database.h"
#include "core/db/database_value.h"
#include "kit/metadata/metadata_types.h"
#include "kit/photos/photos_queries.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using core::db::Database;
using core::db::DatabaseValue;

std::string PhotosGeneration::description() const {
  switch (os) {
    case OSVersionForPhotos::BigSur:
      return "BigSur";
    case OSVersionForPhotos::Monterrey:
      return "Monterrey";
    case OSVersionForPhotos::Ventura:
      return "Ventura";
    case OSVersionForPhotos::Sonoma:
      return "Sonoma";
    case OSVersionForPhotos::Sequoia:
      return "Sequoia";
    case OSVersionForPhotos::Tahoe:
      return "Tahoe";
    case OSVersionForPhotos::Unsupported:
      break;
  }
  return "Unsupported major version = " + std::to_string(version);
}

PhotosGeneration photosGeneration(std::optional<double> modelVersion) {
  if (!modelVersion || !std::isfinite(*modelVersion) || *modelVersion < 0 ||
      *modelVersion >= static_cast<double>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int major = static_cast<int>(std::floor(*modelVersion / 1000.0));
  switch (major) {
    case 14:
      return {OSVersionForPhotos::BigSur, major};
    case 15:
      return {OSVersionForPhotos::Monterrey, major};
    case 16:
      return {OSVersionForPhotos::Ventura, major};
    case 17:
      return {OSVersionForPhotos::Sonoma, major};
    case 18:
      return {OSVersionForPhotos::Sequoia, major};
    case 19:
      return {OSVersionForPhotos::Tahoe, major};
    default:
      return {OSVersionForPhotos::Unsupported, major};
  }
}

std::int64_t entityNumber(const PhotosEntityNumbers& entities, NewApplePhotosEntity entity) {
  const auto found = entities.find(std::string(entityName(entity)));
  return found == entities.end() ? -1 : found->second;
}

std::optional<PhotosGenerationNames> photosGenerationNames(OSVersionForPhotos os) {
  // Core Data numbers the join tables and columns after the entities' positions in the model, which
  // moved as entities were added.
  switch (os) {
    case OSVersionForPhotos::BigSur:
      return PhotosGenerationNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_36KEYWORDS", "Z_26ASSETS",
                                   "Z_26ALBUMS",  "Z_3ASSETS",          "ZASSET",       "ZPERSON"};
    case OSVersionForPhotos::Monterrey:
      return PhotosGenerationNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_38KEYWORDS", "Z_27ASSETS",
                                   "Z_27ALBUMS",  "Z_3ASSETS",          "ZASSET",       "ZPERSON"};
    case OSVersionForPhotos::Ventura:
      return PhotosGenerationNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_40KEYWORDS", "Z_28ASSETS",
                                   "Z_28ALBUMS",  "Z_3ASSETS",          "ZASSET",       "ZPERSON"};
    case OSVersionForPhotos::Sonoma:
      return PhotosGenerationNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_40KEYWORDS",  "Z_28ASSETS",
                                   "Z_28ALBUMS",  "Z_3ASSETS",          "ZASSETFORFACE", "ZPERSONFORFACE"};
    default:
      return std::nullopt;
  }
}

PhotosSchema PhotosSchema::resolve(Database& db, const PhotosEntityNumbers& entities, PhotosGeneration generation) {
  using E = NewApplePhotosEntity;
  PhotosSchema schema;
  const auto column = [&](const std::string& table, const std::string& name) -> std::optional<std::string> {
    if (db.hasColumn(table, name)) return name;
    return std::nullopt;
  };
  const auto number = [&](E entity) { return std::to_string(entityNumber(entities, entity)); };
  // A join table with both its columns, when the library has them.
  struct Join {
    std::string table, first, second;
    bool present(Database& store) const {
      return store.hasTable(table) && store.hasColumn(table, first) && store.hasColumn(table, second);
    }
    bool operator==(const Join&) const = default;
  };
  // The generation's names come first; the names the library's own entity numbers give check them,
  // and stand in where the generation's are missing (a library of a generation not listed, or one
  // whose model numbered its entities otherwise).
  const auto choose = [&](const std::optional<Join>& listed, const Join& derived,
                          std::string_view what) -> std::optional<Join> {
    if (listed && listed->present(db)) {
      if (!(*listed == derived)) {
        TREMOLINE_KIT_LOG(platform::LogLevel::info, "The " + std::string(what) + " join table " + listed->table +
                                                        " of the generation " + generation.description() +
                                                        " differs from " + derived.table +
                                                        " as the library's entity numbers name it");
      }
      return listed;
    }
    if (derived.present(db)) {
      if (listed) {
        TREMOLINE_KIT_LOG(platform::LogLevel::info, "The " + std::string(what) + " join table " + listed->table +
                                                        " of the generation " + generation.description() +
                                                        " is missing; reading " + derived.table +
                                                        " as the library's entity numbers name it");
      }
      return derived;
    }
    return std::nullopt;
  };

  const auto names = photosGenerationNames(generation.os);
  const Join derivedKeywords{"Z_" + number(E::AdditionalAssetAttributes) + "KEYWORDS",
                             "Z_" + number(E::AdditionalAssetAttributes) + "ASSETATTRIBUTES",
                             "Z_" + number(E::Keyword) + "KEYWORDS"};
  std::optional<Join> listedKeywords;
  if (names) listedKeywords = Join{names->keywordTable, names->keywordAttributesColumn, names->keywordColumn};
  if (const auto keywords = choose(listedKeywords, derivedKeywords, "keyword")) {
    schema.keywordTable = keywords->table;
    schema.keywordAttributesColumn = keywords->first;
    schema.keywordColumn = keywords->second;
  }
  const Join derivedAlbums{"Z_" + number(E::Album) + "ASSETS", "Z_" + number(E::Album) + "ALBUMS",
                           "Z_" + number(E::Asset) + "ASSETS"};
  std::optional<Join> listedAlbums;
  if (names) listedAlbums = Join{names->albumTable, names->albumColumn, names->albumAssetColumn};
  if (const auto albums = choose(listedAlbums, derivedAlbums, "album")) {
    schema.albumTable = albums->table;
    schema.albumColumn = albums->first;
    schema.albumAssetColumn = albums->second;
  }

  if (db.hasTable("ZDETECTEDFACE")) {
    const auto hasPair = [&](const std::string& asset, const std::string& person) {
      return db.hasColumn("ZDETECTEDFACE", asset) && db.hasColumn("ZDETECTEDFACE", person);
    };
    std::pair<std::string, std::string> pairs[] = {{"ZASSETFORFACE", "ZPERSONFORFACE"}, {"ZASSET", "ZPERSON"}};
    // The generation's pair first, then the other one.
    if (names && names->faceAssetColumn == "ZASSET") std::swap(pairs[0], pairs[1]);
    for (const auto& [asset, person] : pairs) {
      if (hasPair(asset, person)) {
        schema.faceAssetColumn = asset;
        schema.facePersonColumn = person;
        break;
      }
    }
  }
  schema.hasAssetTable = db.hasTable("ZASSET");
  if (schema.hasAssetTable) {
    schema.adjustmentsColumn = column("ZASSET", "ZHASADJUSTMENTS");
    if (!schema.adjustmentsColumn) schema.adjustmentsColumn = column("ZASSET", "ZADJUSTMENTSSTATE");
    schema.hasBursts = db.hasColumn("ZASSET", "ZAVALANCHEUUID") && db.hasColumn("ZASSET", "ZAVALANCHEPICKTYPE");
  }
  schema.hasCompactUTI = db.hasTable("ZINTERNALRESOURCE") && db.hasColumn("ZINTERNALRESOURCE", "ZCOMPACTUTI");
  schema.hasUniformTypeTable =
      db.hasTable("ZUNIFORMTYPEIDENTIFIER") && db.hasColumn("ZUNIFORMTYPEIDENTIFIER", "ZIDENTIFIER") &&
      db.hasTable("ZINTERNALRESOURCE") && db.hasColumn("ZINTERNALRESOURCE", "ZUNIFORMTYPEIDENTIFIER");
  return schema;
}

namespace {
std::optional<double> storedNumber(const DatabaseValue& value) {
  if (const auto* i = value.integer()) return static_cast<double>(*i);
  if (const auto* r = value.real()) return *r;
  return std::nullopt;
}
}  // namespace

std::optional<Date> photosDate(const DatabaseValue& value) {
  const auto seconds = storedNumber(value);
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  const double unix = *seconds + 978307200.0;
  if (!metaDateHolds(unix)) return std::nullopt;
  return metaDateFromUnixSeconds(unix);
}

std::optional<int> photosTimeZoneOffset(const DatabaseValue& timeZoneOffset) {
  const auto seconds = storedNumber(timeZoneOffset);
  if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 18 * 3600) return std::nullopt;
  return static_cast<int>(std::lround(*seconds));
}

std::optional<Date> photosLocalDate(const DatabaseValue& dateCreated, const DatabaseValue& timeZoneOffset) {
  const auto instant = photosDate(dateCreated);
  if (!instant) return std::nullopt;
  const auto offset = photosTimeZoneOffset(timeZoneOffset);
  if (!offset) return instant;
  // Near the ends of the range the shifted wall clock may not be representable either.
  if (!metaDateHolds(metaDateToUnixSeconds(*instant) + *offset)) return std::nullopt;
  return floatingDate(*instant, *offset);
}

std::optional<Date> PhotosLocalDates::localDate(const DatabaseValue& dateCreated, const DatabaseValue& timeZoneOffset) {
  const auto instant = photosDate(dateCreated);
  if (!instant) return std::nullopt;
  const auto offset = photosTimeZoneOffset(timeZoneOffset);
  if (!offset) return instant;
  const double digits = metaDateToUnixSeconds(*instant) + *offset;
  if (!metaDateHolds(digits)) return std::nullopt;
  const auto quarter = static_cast<std::int64_t>(std::floor(digits / 900.0));
  auto found = shiftByQuarter_.find(quarter);
  if (found == shiftByQuarter_.end()) {
    // A quarter hour in which the zone changes its offset is worked out row by row.
    const auto shiftAt = [](double seconds) {
      const auto start = metaDateFromUnixSeconds(seconds);
      return std::chrono::duration_cast<std::chrono::milliseconds>(floatingDate(start, 0) - start).count();
    };
    const auto first = shiftAt(static_cast<double>(quarter) * 900.0);
    const auto last = shiftAt(static_cast<double>(quarter) * 900.0 + 899.0);
    found = shiftByQuarter_.emplace(quarter, first == last ? std::optional<std::int64_t>(first) : std::nullopt).first;
  }
  if (!found->second) return floatingDate(*instant, *offset);
  const auto wallClock = *instant + std::chrono::seconds(*offset);
  return std::chrono::time_point_cast<Date::duration>(wallClock + std::chrono::milliseconds(*found->second));
}

std::optional<std::string> compactTypeExtension(std::int64_t code) {
  switch (code) {
    case 1:
      return "jpeg";
    case 3:
      return "heic";
    case 9:
      return "dng";
    case 10:
      return "arw";
    case 11:
      return "cr2";
    case 14:
      return "rw2";
    case 16:
      return "pef";
    case 17:
      return "nef";
    case 21:
      return "raf";
    case 24:
      return "mp4";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> uniformTypeExtension(std::string_view identifier) {
  static const std::map<std::string, std::string, std::less<>> table{
      {"public.jpeg", "jpeg"},
      {"public.heic", "heic"},
      {"public.png", "png"},
      {"com.adobe.raw-image", "dng"},
      {"com.sony.arw-raw-image", "arw"},
      {"com.canon.cr2-raw-image", "cr2"},
      {"com.canon.cr3-raw-image", "cr3"},
      {"com.panasonic.rw2-raw-image", "rw2"},
      {"com.pentax.raw-image", "pef"},
      {"com.nikon.raw-image", "nef"},
      {"com.nikon.nrw-raw-image", "nrw"},
      {"com.fuji.raw-image", "raf"},
      {"com.olympus.raw-image", "orf"},
      {"com.olympus.or-raw-image", "orf"},
      {"public.mpeg-4", "mp4"},
  };
  const auto found = table.find(identifier);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

namespace photos_detail {

std::string burstFrameCondition(const std::string& alias) {
  // Always qualified: unqualified inside the subquery, the burst uuid would be the pick's own.
  const std::string a = (alias.empty() ? std::string("ZASSET") : alias) + ".";
  // The shown picks' burst uuids are gathered once: looked up per asset, the pick was searched through
  // the visibility index (every shown asset), and in a result column an AND evaluates both its sides,
  // so every asset visited every other one.
  return "(" + a + "ZVISIBILITYSTATE != 0 AND " + a + "ZAVALANCHEUUID IS NOT NULL AND " + a +
         "ZAVALANCHEUUID != ''\n    AND " + a +
         "ZAVALANCHEUUID IN (SELECT zpick.ZAVALANCHEUUID FROM ZASSET zpick\n      WHERE "
         "zpick.ZAVALANCHEUUID IS NOT NULL AND zpick.ZTRASHEDSTATE = 0 AND zpick.ZVISIBILITYSTATE = 0 AND "
         "zpick.ZHIDDEN = 0))";
}

std::string handedOnCondition(const std::string& alias, bool bursts) {
  const std::string a = alias.empty() ? "" : alias + ".";
  if (!bursts) return a + "ZTRASHEDSTATE = 0 AND " + a + "ZVISIBILITYSTATE = 0 AND " + a + "ZHIDDEN = 0";
  return a + "ZTRASHEDSTATE = 0 AND " + a + "ZHIDDEN = 0 AND (" + a + "ZVISIBILITYSTATE = 0 OR " +
         burstFrameCondition(alias) + ")";
}

std::string assetsQuery(int kind, const std::string& adjustmentsColumn, bool withDuration, bool bursts) {
  // ZKINDSUBTYPE 2 marks a Live Photo, whose motion is a movie beside the still.
  return "    SELECT za.Z_PK, za.ZUUID, za.ZFILENAME, za.ZDIRECTORY, za.ZFAVORITE, za.ZWIDTH, za.ZHEIGHT, "
         "za.ZORIENTATION,  za.ZORIGINALCOLORSPACE, za.ZKINDSUBTYPE,\n"
         "    za.ZDATECREATED, za.ZADDEDDATE,\n"
         "    za.ZIMPORTSESSION, za.ZADDITIONALATTRIBUTES as attributesId,\n"
         "    za." +
         adjustmentsColumn + " as adjustmentsState, za.ZADJUSTMENTTIMESTAMP,\n" +
         (withDuration ? "    za.ZDURATION,\n" : "") +
         (bursts ? "    za.ZAVALANCHEUUID as burstUuid, za.ZAVALANCHEPICKTYPE as burstPickType, za.ZVISIBILITYSTATE "
                   "as visibility,\n"
                 : "") +
         "    zaaa.ZTITLE as title,\n"
         "    zaaa.ZORIGINALFILESIZE, zaaa.ZORIGINALWIDTH, zaaa.ZORIGINALHEIGHT, zaaa.ZORIGINALFILENAME, "
         "za.ZLONGITUDE, za.ZLATITUDE,\n"
         "    zaaa.ZEXIFTIMESTAMPSTRING,zaaa.ZTIMEZONEOFFSET,zaaa.ZORIGINALORIENTATION,\n"
         "    zad.ZLONGDESCRIPTION as caption\n"
         "    FROM ZASSET za\n"
         "    LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
         "    LEFT JOIN ZASSETDESCRIPTION zad ON zad.ZASSETATTRIBUTES = za.ZADDITIONALATTRIBUTES\n"
         "    WHERE ZKIND = " +
         std::to_string(kind) + "\n    AND " + handedOnCondition("za", bursts);
}

std::string photoCountQuery(bool bursts) {
  return "SELECT count(*) from ZASSET\nWHERE ZKIND = 0\nAND " + handedOnCondition("ZASSET", bursts);
}

std::string countOfAssetsQuery(bool bursts) {
  return "SELECT ZKIND as type, ZKINDSUBTYPE as subtype, count(*) as numrows\nFROM ZASSET\nWHERE " +
         handedOnCondition("ZASSET", bursts) + "\nGROUP by ZKIND, ZKINDSUBTYPE";
}

std::string leftOutAssetsQuery(bool bursts) {
  // A frame of a burst whose pick is handed on is handed on too, and so is no invisible asset.
  const std::string handedOnFrame = bursts ? " AND NOT " + burstFrameCondition("ZASSET") : "";
  return "SELECT ZKIND as kind, sum(ZHIDDEN != 0 AND ZTRASHEDSTATE = 0) as hidden,\n"
         "  sum(ZHIDDEN = 0 AND ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE != 0" +
         handedOnFrame +
         ") as invisible,\n"
         "  sum(ZTRASHEDSTATE != 0) as trashed\nFROM ZASSET GROUP BY ZKIND";
}

std::string sharedLibraryAssetsQuery(bool bursts, const std::optional<std::string>& contributorsColumn) {
  const std::string contributor =
      contributorsColumn
          ? "(SELECT COALESCE(NULLIF(p.ZEMAILADDRESS, ''), NULLIF(p.ZPHONENUMBER, '')) FROM ZASSETCONTRIBUTOR c JOIN "
            "ZSHAREPARTICIPANT p ON p.Z_PK = c.ZPARTICIPANT WHERE c." +
                *contributorsColumn + " = za.Z_PK AND p.ZISCURRENTUSER = 0 ORDER BY c.Z_PK LIMIT 1)"
          : std::string("NULL");
  return "SELECT za.ZKIND as kind, za.ZUUID as uuid, za.ZFILENAME as fileName, zaaa.ZORIGINALFILENAME as "
         "originalFileName, " +
         contributor +
         " as contributor FROM ZASSET za LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = "
         "za.ZADDITIONALATTRIBUTES WHERE za.ZACTIVELIBRARYSCOPEPARTICIPATIONSTATE = 1 AND " +
         handedOnCondition("za", bursts) + " ORDER BY za.Z_PK";
}

std::string keywordLinksQuery(const std::string& table, const std::string& attributesColumn,
                              const std::string& keywordColumn) {
  return "SELECT " + attributesColumn + " as attributesId, " + keywordColumn + " as keywordId FROM " + table;
}

std::string keywordCountsQuery(const std::string& table, const std::string& keywordColumn) {
  return "SELECT " + keywordColumn + " as keywordId, count(*) as count FROM " + table + " GROUP BY " + keywordColumn;
}

std::string albumMembersQuery(const std::string& table, const std::string& albumColumn, const std::string& assetColumn,
                              const std::optional<std::string>& orderColumn) {
  // The album's own order is in the ordering keys: a reordered member keeps its row.
  const std::string order =
      orderColumn ? "zal." + *orderColumn + " IS NULL, zal." + *orderColumn + ", zal.rowid" : "zal.rowid";
  return "SELECT zal." + albumColumn + " as albumId, za.ZUUID as uuid from " + table +
         " zal\n    JOIN ZASSET za ON za.Z_PK = zal." + assetColumn + "\n    ORDER BY " + order;
}

std::string detectedFacesQuery(const std::string& assetColumn, const std::string& personColumn) {
  return "select zdf.Z_PK as modelId,zdf.ZUUID as uuid,za.ZUUID as assetUuid,zdf." + assetColumn +
         ",zp.ZPERSONUUID as faceUuid,zp.Z_PK as personId,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE from "
         "ZDETECTEDFACE zdf\n     LEFT JOIN "
         "ZPERSON zp on zdf." +
         personColumn + " = zp.Z_PK\n    LEFT JOIN ZASSET za on za.Z_PK = zdf." + assetColumn +
         "\n    WHERE zp.ZVERIFIEDTYPE == 1 AND zp.ZFACECOUNT > 0;";
}

}  // namespace photos_detail

}  // namespace tremoline::kit
