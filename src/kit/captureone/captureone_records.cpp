#include "kit/captureone/captureone_records.h"

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/row.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit::captureone_detail {

std::string insertText(std::string_view table, std::span<const std::string_view> columns) {
  std::string sql = "INSERT INTO " + std::string(table) + " (";
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + std::string(columns[i]);
    marks += i ? ", ?" : "?";
  }
  return sql + ") VALUES (" + marks + ")";
}

ZIMAGE ZIMAGE::decode(const core::db::Row& row) {
  ZIMAGE r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZAUTHOR = field<std::string>(row, "ZAUTHOR");
  r.ZIMAGEUUID = field<std::string>(row, "ZIMAGEUUID");
  r.ZINDEX = field<std::int64_t>(row, "ZINDEX");
  r.ZRAWMETADATAMODIFICATIONDATE = field<double>(row, "ZRAWMETADATAMODIFICATIONDATE");
  r.ZSETTINGSMODIFICATIONDATE = field<double>(row, "ZSETTINGSMODIFICATIONDATE");
  r.ZVERSION = field<std::int64_t>(row, "ZVERSION");
  r.ZXMPMETADATAMODIFICATIONDATE = field<double>(row, "ZXMPMETADATAMODIFICATIONDATE");
  r.ZIMPORTDATE = field<double>(row, "ZIMPORTDATE");
  r.ZSIDECARPATH = field<std::string>(row, "ZSIDECARPATH");
  r.ZBITMAPHASH = field<std::string>(row, "ZBITMAPHASH");
  r.ZDISPLAYNAME = field<std::string>(row, "ZDISPLAYNAME");
  r.ZISINSIDECATALOG = field<bool>(row, "ZISINSIDECATALOG");
  r.ZIMAGELOCATION = field<std::int64_t>(row, "ZIMAGELOCATION");
  r.ZIMAGEFILENAME = field<std::string>(row, "ZIMAGEFILENAME");
  r.ZIMAGECLASSIFICATION = field<std::int64_t>(row, "ZIMAGECLASSIFICATION");
  r.ZISTRASHED = field<bool>(row, "ZISTRASHED");
  r.ZWIDTH = field<std::int64_t>(row, "ZWIDTH");
  r.ZHEIGHT = field<std::int64_t>(row, "ZHEIGHT");
  r.ZEXP_DRIVEMODE = field<std::int64_t>(row, "ZEXP_DRIVEMODE");
  r.ZEXP_FOCALLENGTH = field<double>(row, "ZEXP_FOCALLENGTH");
  r.ZEXP_EXPOSUREPROG = field<std::int64_t>(row, "ZEXP_EXPOSUREPROG");
  r.ZEXP_FLASHMODE = field<std::int64_t>(row, "ZEXP_FLASHMODE");
  r.ZEXP_WHITEBALANCE = field<std::int64_t>(row, "ZEXP_WHITEBALANCE");
  r.ZEXP_METERINGMODE = field<std::int64_t>(row, "ZEXP_METERINGMODE");
  r.ZEXP_EXPOSURECOMPENSATION = field<std::string>(row, "ZEXP_EXPOSURECOMPENSATION");
  r.ZEXP_FORMAT = field<std::string>(row, "ZEXP_FORMAT");
  r.ZEXP_FLASHCOMPENSATION = field<std::string>(row, "ZEXP_FLASHCOMPENSATION");
  r.ZEXP_COLORSPACE = field<std::string>(row, "ZEXP_COLORSPACE");
  r.ZEXP_APERTURE = field<double>(row, "ZEXP_APERTURE");
  r.ZEXP_SHUTTERSPEED = field<double>(row, "ZEXP_SHUTTERSPEED");
  r.ZEXP_EXPOSUREMODE = field<std::int64_t>(row, "ZEXP_EXPOSUREMODE");
  r.ZEXP_DATE = field<double>(row, "ZEXP_DATE");
  r.ZCAMERA_SOFTWARE = field<std::string>(row, "ZCAMERA_SOFTWARE");
  r.ZCAMERA_SERIAL = field<std::string>(row, "ZCAMERA_SERIAL");
  r.ZCAMERA_FIRMWARE = field<std::string>(row, "ZCAMERA_FIRMWARE");
  r.ZCAMERA_MODEL = field<std::string>(row, "ZCAMERA_MODEL");
  r.ZCAMERA_MAKE = field<std::string>(row, "ZCAMERA_MAKE");
  r.ZCAMERA_OWNER = field<std::string>(row, "ZCAMERA_OWNER");
  r.ZCAMERA_LENS = field<std::string>(row, "ZCAMERA_LENS");
  r.ZFILE_SIZE = field<std::int64_t>(row, "ZFILE_SIZE");
  r.ZPIXELWIDTH = field<double>(row, "ZPIXELWIDTH");
  r.ZPIXELHEIGHT = field<double>(row, "ZPIXELHEIGHT");
  r.ZCAMERADISPLAYNAME = field<std::string>(row, "ZCAMERADISPLAYNAME");
  r.ZISO = field<std::int64_t>(row, "ZISO");
  r.ZMULTISHOT_SEQUENCEID = field<std::string>(row, "ZMULTISHOT_SEQUENCEID");
  r.ZMULTISHOT_TYPE = field<std::int64_t>(row, "ZMULTISHOT_TYPE");
  r.ZMULTISHOT_COUNT = field<std::int64_t>(row, "ZMULTISHOT_COUNT");
  r.ZMULTISHOT_TOTAL = field<std::int64_t>(row, "ZMULTISHOT_TOTAL");
  r.ZGPSALTITUDE = field<std::string>(row, "ZGPSALTITUDE");
  r.ZGPSLATITUDE = field<std::string>(row, "ZGPSLATITUDE");
  r.ZGPSLONGITUDE = field<std::string>(row, "ZGPSLONGITUDE");
  r.ZRAWFILEFULLHASH = field<std::string>(row, "ZRAWFILEFULLHASH");
  r.ZRAWFILEQUICKHASH = field<std::string>(row, "ZRAWFILEQUICKHASH");
  r.ZRAWFILEHASHDATE = field<double>(row, "ZRAWFILEHASHDATE");
  return r;
}

std::vector<core::db::DatabaseValue> ZIMAGE::values() const {
  return {core::db::DatabaseValue(Z_ENT),
          core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZAUTHOR),
          core::db::DatabaseValue(ZIMAGEUUID),
          core::db::DatabaseValue(ZINDEX),
          core::db::DatabaseValue(ZRAWMETADATAMODIFICATIONDATE),
          core::db::DatabaseValue(ZSETTINGSMODIFICATIONDATE),
          core::db::DatabaseValue(ZVERSION),
          core::db::DatabaseValue(ZXMPMETADATAMODIFICATIONDATE),
          core::db::DatabaseValue(ZIMPORTDATE),
          core::db::DatabaseValue(ZSIDECARPATH),
          core::db::DatabaseValue(ZBITMAPHASH),
          core::db::DatabaseValue(ZDISPLAYNAME),
          core::db::DatabaseValue(ZISINSIDECATALOG),
          core::db::DatabaseValue(ZIMAGELOCATION),
          core::db::DatabaseValue(ZIMAGEFILENAME),
          core::db::DatabaseValue(ZIMAGECLASSIFICATION),
          core::db::DatabaseValue(ZISTRASHED),
          core::db::DatabaseValue(ZWIDTH),
          core::db::DatabaseValue(ZHEIGHT),
          core::db::DatabaseValue(ZEXP_DRIVEMODE),
          core::db::DatabaseValue(ZEXP_FOCALLENGTH),
          core::db::DatabaseValue(ZEXP_EXPOSUREPROG),
          core::db::DatabaseValue(ZEXP_FLASHMODE),
          core::db::DatabaseValue(ZEXP_WHITEBALANCE),
          core::db::DatabaseValue(ZEXP_METERINGMODE),
          core::db::DatabaseValue(ZEXP_EXPOSURECOMPENSATION),
          core::db::DatabaseValue(ZEXP_FORMAT),
          core::db::DatabaseValue(ZEXP_FLASHCOMPENSATION),
          core::db::DatabaseValue(ZEXP_COLORSPACE),
          core::db::DatabaseValue(ZEXP_APERTURE),
          core::db::DatabaseValue(ZEXP_SHUTTERSPEED),
          core::db::DatabaseValue(ZEXP_EXPOSUREMODE),
          core::db::DatabaseValue(ZEXP_DATE),
          core::db::DatabaseValue(ZCAMERA_SOFTWARE),
          core::db::DatabaseValue(ZCAMERA_SERIAL),
          core::db::DatabaseValue(ZCAMERA_FIRMWARE),
          core::db::DatabaseValue(ZCAMERA_MODEL),
          core::db::DatabaseValue(ZCAMERA_MAKE),
          core::db::DatabaseValue(ZCAMERA_OWNER),
          core::db::DatabaseValue(ZCAMERA_LENS),
          core::db::DatabaseValue(ZFILE_SIZE),
          core::db::DatabaseValue(ZPIXELWIDTH),
          core::db::DatabaseValue(ZPIXELHEIGHT),
          core::db::DatabaseValue(ZCAMERADISPLAYNAME),
          core::db::DatabaseValue(ZISO),
          core::db::DatabaseValue(ZMULTISHOT_SEQUENCEID),
          core::db::DatabaseValue(ZMULTISHOT_TYPE),
          core::db::DatabaseValue(ZMULTISHOT_COUNT),
          core::db::DatabaseValue(ZMULTISHOT_TOTAL),
          core::db::DatabaseValue(ZGPSALTITUDE),
          core::db::DatabaseValue(ZGPSLATITUDE),
          core::db::DatabaseValue(ZGPSLONGITUDE),
          core::db::DatabaseValue(ZRAWFILEFULLHASH),
          core::db::DatabaseValue(ZRAWFILEQUICKHASH),
          core::db::DatabaseValue(ZRAWFILEHASHDATE)};
}

void ZIMAGE::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

std::string ZPATHLOCATION::description() const {
  if (!ZISRELATIVE) return "Undefined path";
  if (*ZISRELATIVE) return platform::formatText("Relative Path=%@", {ZRELATIVEPATH.value_or("?")});
  std::string path = "?";
  if (ZMACROOT) {
    path = *ZMACROOT;
    std::string relative = ZRELATIVEPATH.value_or("?");
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    if (!relative.empty()) {
      if (path.empty() || path.back() != '/') path += '/';
      path += relative;
    }
  }
  return platform::formatText("Absolute Path=%@ on volume:%@", {path, ZVOLUME.value_or("?")});
}

ZPATHLOCATION ZPATHLOCATION::decode(const core::db::Row& row) {
  ZPATHLOCATION r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZWINROOT = field<std::string>(row, "ZWINROOT");
  r.ZMACROOT = field<std::string>(row, "ZMACROOT");
  r.ZRELATIVEPATH = field<std::string>(row, "ZRELATIVEPATH");
  r.ZISRELATIVE = field<bool>(row, "ZISRELATIVE");
  r.ZVOLUME = field<std::string>(row, "ZVOLUME");
  r.ZWINATTRIBUTE = field<std::string>(row, "ZWINATTRIBUTE");
  return r;
}

std::vector<core::db::DatabaseValue> ZPATHLOCATION::values() const {
  return {core::db::DatabaseValue(Z_ENT),         core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZWINROOT),      core::db::DatabaseValue(ZMACROOT),
          core::db::DatabaseValue(ZRELATIVEPATH), core::db::DatabaseValue(ZISRELATIVE),
          core::db::DatabaseValue(ZVOLUME),       core::db::DatabaseValue(ZWINATTRIBUTE)};
}

void ZPATHLOCATION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZVARIANT ZVARIANT::decode(const core::db::Row& row) {
  ZVARIANT r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZVARIANT", "Z_PK");
  r.ZINDEX = field<std::int64_t>(row, "ZINDEX");
  r.ZLASTMETADATAMODIFICATIONDATE = field<double>(row, "ZLASTMETADATAMODIFICATIONDATE");
  r.ZRAWMETADATAMODIFICATIONDATE = field<double>(row, "ZRAWMETADATAMODIFICATIONDATE");
  r.ZVARIANTUUID = field<std::string>(row, "ZVARIANTUUID");
  r.ZXMPMETADATAMODIFICATIONDATE = field<double>(row, "ZXMPMETADATAMODIFICATIONDATE");
  r.ZADJUSTMENTLAYER = field<std::int64_t>(row, "ZADJUSTMENTLAYER");
  r.ZCOMBINEDSETTINGS = field<std::int64_t>(row, "ZCOMBINEDSETTINGS");
  r.ZDEFAULTLAYER = field<std::int64_t>(row, "ZDEFAULTLAYER");
  r.ZIMAGE = field<std::int64_t>(row, "ZIMAGE");
  r.ZISMODIFIED = field<bool>(row, "ZISMODIFIED");
  r.ZCANVASSIZE = field<std::string>(row, "ZCANVASSIZE");
  r.ZPROCESSINGENGINE = field<std::int64_t>(row, "ZPROCESSINGENGINE");
  r.ZHIGHRESPROCESSCOUNTER = field<std::int64_t>(row, "ZHIGHRESPROCESSCOUNTER");
  r.ZLOWRESPROCESSCOUNTER = field<std::int64_t>(row, "ZLOWRESPROCESSCOUNTER");
  r.ZSYNCPROCESSCOUNTER = field<std::int64_t>(row, "ZSYNCPROCESSCOUNTER");
  r.ZPRODUCTID = field<std::string>(row, "ZPRODUCTID");
  r.ZANNOTATION = field<std::string>(row, "ZANNOTATION");
  return r;
}

std::vector<core::db::DatabaseValue> ZVARIANT::values() const {
  return {core::db::DatabaseValue(Z_ENT),
          core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZINDEX),
          core::db::DatabaseValue(ZLASTMETADATAMODIFICATIONDATE),
          core::db::DatabaseValue(ZRAWMETADATAMODIFICATIONDATE),
          core::db::DatabaseValue(ZVARIANTUUID),
          core::db::DatabaseValue(ZXMPMETADATAMODIFICATIONDATE),
          core::db::DatabaseValue(ZADJUSTMENTLAYER),
          core::db::DatabaseValue(ZCOMBINEDSETTINGS),
          core::db::DatabaseValue(ZDEFAULTLAYER),
          core::db::DatabaseValue(ZIMAGE),
          core::db::DatabaseValue(ZISMODIFIED),
          core::db::DatabaseValue(ZCANVASSIZE),
          core::db::DatabaseValue(ZPROCESSINGENGINE),
          core::db::DatabaseValue(ZHIGHRESPROCESSCOUNTER),
          core::db::DatabaseValue(ZLOWRESPROCESSCOUNTER),
          core::db::DatabaseValue(ZSYNCPROCESSCOUNTER),
          core::db::DatabaseValue(ZPRODUCTID),
          core::db::DatabaseValue(ZANNOTATION)};
}

void ZVARIANT::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZVARIANTMETADATA ZVARIANTMETADATA::decode(const core::db::Row& row) {
  ZVARIANTMETADATA r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZLAYER = field<std::int64_t>(row, "ZLAYER");
  r.ZBASIC_RATING = field<std::int64_t>(row, "ZBASIC_RATING");
  r.ZBASIC_LABEL = field<std::string>(row, "ZBASIC_LABEL");
  r.ZCONTACT_CREATOR = field<std::string>(row, "ZCONTACT_CREATOR");
  r.ZCONTACT_EMAILS = field<std::string>(row, "ZCONTACT_EMAILS");
  r.ZCONTACT_PHONES = field<std::string>(row, "ZCONTACT_PHONES");
  r.ZCONTACT_POSTALCODE = field<std::string>(row, "ZCONTACT_POSTALCODE");
  r.ZCONTACT_WEBSITES = field<std::string>(row, "ZCONTACT_WEBSITES");
  r.ZCONTACT_ADDRESS = field<std::string>(row, "ZCONTACT_ADDRESS");
  r.ZCONTACT_CITY = field<std::string>(row, "ZCONTACT_CITY");
  r.ZCONTACT_COUNTRY = field<std::string>(row, "ZCONTACT_COUNTRY");
  r.ZCONTACT_CREATORSTITLE = field<std::string>(row, "ZCONTACT_CREATORSTITLE");
  r.ZCONTENT_SUBJECTCODE = field<std::string>(row, "ZCONTENT_SUBJECTCODE");
  r.ZCONTENT_DESCRIPTIONWRITER = field<std::string>(row, "ZCONTENT_DESCRIPTIONWRITER");
  r.ZCONTENT_HEADLINE = field<std::string>(row, "ZCONTENT_HEADLINE");
  r.ZCONTENT_DESCRIPTION = field<std::string>(row, "ZCONTENT_DESCRIPTION");
  r.ZCONTENT_KEYWORDS = field<std::string>(row, "ZCONTENT_KEYWORDS");
  r.ZCONTACT_STATE_PROVINCE = field<std::string>(row, "ZCONTACT_STATE_PROVINCE");
  r.ZIMAGE_CITY = field<std::string>(row, "ZIMAGE_CITY");
  r.ZIMAGE_LOCATION = field<std::string>(row, "ZIMAGE_LOCATION");
  r.ZIMAGE_INTELLECTUALGENRE = field<std::string>(row, "ZIMAGE_INTELLECTUALGENRE");
  r.ZIMAGE_DATECREATED = field<std::string>(row, "ZIMAGE_DATECREATED");
  r.ZIMAGE_ISOCOUNTRYCODE = field<std::string>(row, "ZIMAGE_ISOCOUNTRYCODE");
  r.ZIMAGE_SCENE = field<std::string>(row, "ZIMAGE_SCENE");
  r.ZIMAGE_STATE = field<std::string>(row, "ZIMAGE_STATE");
  r.ZSTATUS_SOURCE = field<std::string>(row, "ZSTATUS_SOURCE");
  r.ZSTATUS_USAGETERMS = field<std::string>(row, "ZSTATUS_USAGETERMS");
  r.ZSTATUS_JOBIDENTIFIER = field<std::string>(row, "ZSTATUS_JOBIDENTIFIER");
  r.ZSTATUS_PROVIDER = field<std::string>(row, "ZSTATUS_PROVIDER");
  r.ZSTATUS_INSTRUCTIONS = field<std::string>(row, "ZSTATUS_INSTRUCTIONS");
  r.ZSTATUS_COPYRIGHTNOTICE = field<std::string>(row, "ZSTATUS_COPYRIGHTNOTICE");
  r.ZSTATUS_TITLE = field<std::string>(row, "ZSTATUS_TITLE");
  r.ZCOLOR_TAG_INDEX = field<std::int64_t>(row, "ZCOLOR_TAG_INDEX");
  r.ZCONTENT_CATEGORY = field<std::string>(row, "ZCONTENT_CATEGORY");
  r.ZCONTENT_SUPPLEMENTALCATEGORIES = field<std::string>(row, "ZCONTENT_SUPPLEMENTALCATEGORIES");
  r.ZIMAGE_COUNTRY = field<std::string>(row, "ZIMAGE_COUNTRY");
  r.ZGETTY_PARENTMEID = field<std::string>(row, "ZGETTY_PARENTMEID");
  r.ZGETTY_ORIGINALFILENAME = field<std::string>(row, "ZGETTY_ORIGINALFILENAME");
  r.ZGETTY_PERSONALITY = field<std::string>(row, "ZGETTY_PERSONALITY");
  return r;
}

std::vector<core::db::DatabaseValue> ZVARIANTMETADATA::values() const {
  return {core::db::DatabaseValue(Z_ENT),
          core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZLAYER),
          core::db::DatabaseValue(ZBASIC_RATING),
          core::db::DatabaseValue(ZBASIC_LABEL),
          core::db::DatabaseValue(ZCONTACT_CREATOR),
          core::db::DatabaseValue(ZCONTACT_EMAILS),
          core::db::DatabaseValue(ZCONTACT_PHONES),
          core::db::DatabaseValue(ZCONTACT_POSTALCODE),
          core::db::DatabaseValue(ZCONTACT_WEBSITES),
          core::db::DatabaseValue(ZCONTACT_ADDRESS),
          core::db::DatabaseValue(ZCONTACT_CITY),
          core::db::DatabaseValue(ZCONTACT_COUNTRY),
          core::db::DatabaseValue(ZCONTACT_CREATORSTITLE),
          core::db::DatabaseValue(ZCONTENT_SUBJECTCODE),
          core::db::DatabaseValue(ZCONTENT_DESCRIPTIONWRITER),
          core::db::DatabaseValue(ZCONTENT_HEADLINE),
          core::db::DatabaseValue(ZCONTENT_DESCRIPTION),
          core::db::DatabaseValue(ZCONTENT_KEYWORDS),
          core::db::DatabaseValue(ZCONTACT_STATE_PROVINCE),
          core::db::DatabaseValue(ZIMAGE_CITY),
          core::db::DatabaseValue(ZIMAGE_LOCATION),
          core::db::DatabaseValue(ZIMAGE_INTELLECTUALGENRE),
          core::db::DatabaseValue(ZIMAGE_DATECREATED),
          core::db::DatabaseValue(ZIMAGE_ISOCOUNTRYCODE),
          core::db::DatabaseValue(ZIMAGE_SCENE),
          core::db::DatabaseValue(ZIMAGE_STATE),
          core::db::DatabaseValue(ZSTATUS_SOURCE),
          core::db::DatabaseValue(ZSTATUS_USAGETERMS),
          core::db::DatabaseValue(ZSTATUS_JOBIDENTIFIER),
          core::db::DatabaseValue(ZSTATUS_PROVIDER),
          core::db::DatabaseValue(ZSTATUS_INSTRUCTIONS),
          core::db::DatabaseValue(ZSTATUS_COPYRIGHTNOTICE),
          core::db::DatabaseValue(ZSTATUS_TITLE),
          core::db::DatabaseValue(ZCOLOR_TAG_INDEX),
          core::db::DatabaseValue(ZCONTENT_CATEGORY),
          core::db::DatabaseValue(ZCONTENT_SUPPLEMENTALCATEGORIES),
          core::db::DatabaseValue(ZIMAGE_COUNTRY),
          core::db::DatabaseValue(ZGETTY_PARENTMEID),
          core::db::DatabaseValue(ZGETTY_ORIGINALFILENAME),
          core::db::DatabaseValue(ZGETTY_PERSONALITY)};
}

void ZVARIANTMETADATA::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZVARIANTLAYER ZVARIANTLAYER::decode(const core::db::Row& row) {
  ZVARIANTLAYER r;
  r.Z_ENT = requiredField<std::int64_t>(row, "ZVARIANTLAYER", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZVARIANTLAYER", "Z_PK");
  r.ZINDEX = field<std::int64_t>(row, "ZINDEX");
  r.ZMETADATA = field<std::int64_t>(row, "ZMETADATA");
  r.ZVARIANT = requiredField<std::int64_t>(row, "ZVARIANTLAYER", "ZVARIANT");
  r.ZBRIGHTNESS = field<double>(row, "ZBRIGHTNESS");
  r.ZBWBLUE = field<double>(row, "ZBWBLUE");
  r.ZBWCYAN = field<double>(row, "ZBWCYAN");
  r.ZBWDARKTONEHUE = field<double>(row, "ZBWDARKTONEHUE");
  r.ZBWDARKTONESATURATION = field<double>(row, "ZBWDARKTONESATURATION");
  r.ZBWENABLED = field<bool>(row, "ZBWENABLED");
  r.ZBWGREEN = field<double>(row, "ZBWGREEN");
  r.ZBWLIGHTTONEHUE = field<double>(row, "ZBWLIGHTTONEHUE");
  r.ZBWLIGHTTONESATURATION = field<double>(row, "ZBWLIGHTTONESATURATION");
  r.ZBWMAGENTA = field<double>(row, "ZBWMAGENTA");
  r.ZBWRED = field<double>(row, "ZBWRED");
  r.ZBWYELLOW = field<double>(row, "ZBWYELLOW");
  r.ZCANVASSIZE = field<std::string>(row, "ZCANVASSIZE");
  r.ZCLARITY = field<double>(row, "ZCLARITY");
  r.ZCLARITYMETHOD = field<std::int64_t>(row, "ZCLARITYMETHOD");
  r.ZCLARITYSTRUCTURE = field<double>(row, "ZCLARITYSTRUCTURE");
  r.ZCLEANLONGEXPOSUREAMOUNT = field<double>(row, "ZCLEANLONGEXPOSUREAMOUNT");
  r.ZCNRAMOUNT = field<double>(row, "ZCNRAMOUNT");
  r.ZCOLORBALANCE = field<std::string>(row, "ZCOLORBALANCE");
  r.ZCOLORCORRECTIONS = field<std::string>(row, "ZCOLORCORRECTIONS");
  r.ZCONTRAST = field<double>(row, "ZCONTRAST");
  r.ZCORRESPONDINGPOINTS = field<std::string>(row, "ZCORRESPONDINGPOINTS");
  r.ZCROP = field<std::string>(row, "ZCROP");
  r.ZCROPOUTSIDEIMAGE = field<bool>(row, "ZCROPOUTSIDEIMAGE");
  r.ZENABLED = field<bool>(row, "ZENABLED");
  r.ZEXPOSURE = field<double>(row, "ZEXPOSURE");
  r.ZFILMCURVE = field<std::string>(row, "ZFILMCURVE");
  r.ZFINEGRAINAMOUNT = field<double>(row, "ZFINEGRAINAMOUNT");
  r.ZGEOMETRYCANVASCLIPPING = field<std::int64_t>(row, "ZGEOMETRYCANVASCLIPPING");
  r.ZGEOMETRYKEYSTONEAMOUNT = field<double>(row, "ZGEOMETRYKEYSTONEAMOUNT");
  r.ZGEOMETRYKEYSTONEASPECT = field<double>(row, "ZGEOMETRYKEYSTONEASPECT");
  r.ZGEOMETRYKEYSTONEFOCALLENGTH = field<double>(row, "ZGEOMETRYKEYSTONEFOCALLENGTH");
  r.ZGEOMETRYKEYSTONETILTX = field<double>(row, "ZGEOMETRYKEYSTONETILTX");
  r.ZGEOMETRYKEYSTONETILTY = field<double>(row, "ZGEOMETRYKEYSTONETILTY");
  r.ZGRADATIONCURVE = field<std::string>(row, "ZGRADATIONCURVE");
  r.ZGRADATIONCURVEBLUE = field<std::string>(row, "ZGRADATIONCURVEBLUE");
  r.ZGRADATIONCURVEGREEN = field<std::string>(row, "ZGRADATIONCURVEGREEN");
  r.ZGRADATIONCURVERED = field<std::string>(row, "ZGRADATIONCURVERED");
  r.ZGRADATIONCURVEY = field<std::string>(row, "ZGRADATIONCURVEY");
  r.ZHIGHLIGHTRECOVERY = field<double>(row, "ZHIGHLIGHTRECOVERY");
  r.ZIMAGEDIMENSIONS = field<std::string>(row, "ZIMAGEDIMENSIONS");
  r.ZLENSAPERTURE = field<double>(row, "ZLENSAPERTURE");
  r.ZLENSCHROMABRENABLED = field<bool>(row, "ZLENSCHROMABRENABLED");
  r.ZLENSCHROMABRORIGIN = field<std::int64_t>(row, "ZLENSCHROMABRORIGIN");
  r.ZLENSCOLORCASTENABLED = field<bool>(row, "ZLENSCOLORCASTENABLED");
  r.ZLENSCUSTOMCHROMABR = field<std::string>(row, "ZLENSCUSTOMCHROMABR");
  r.ZLENSCUSTOMCHROMABRNAME = field<std::string>(row, "ZLENSCUSTOMCHROMABRNAME");
  r.ZLENSDEFAULTCHROMABR = field<std::string>(row, "ZLENSDEFAULTCHROMABR");
  r.ZLENSDISTORTION = field<std::string>(row, "ZLENSDISTORTION");
  r.ZLENSDUSTREMOVALENABLED = field<bool>(row, "ZLENSDUSTREMOVALENABLED");
  r.ZLENSFOCALLENGTH = field<double>(row, "ZLENSFOCALLENGTH");
  r.ZLENSLCCLIGHTFALLOFF = field<bool>(row, "ZLENSLCCLIGHTFALLOFF");
  r.ZLENSLIGHTFALLOFF = field<std::string>(row, "ZLENSLIGHTFALLOFF");
  r.ZLENSLCCLIGHTFALLOFFAMOUNT = field<double>(row, "ZLENSLCCLIGHTFALLOFFAMOUNT");
  r.ZLENSLCCBITMAPHASH = field<std::string>(row, "ZLENSLCCBITMAPHASH");
  r.ZLENSOPTICCENTER = field<std::string>(row, "ZLENSOPTICCENTER");
  r.ZLENSOPTICCENTERENABLED = field<bool>(row, "ZLENSOPTICCENTERENABLED");
  r.ZLENSIDGUID = field<std::string>(row, "ZLENSIDGUID");
  r.ZLENSREVISIONIDGUID = field<std::string>(row, "ZLENSREVISIONIDGUID");
  r.ZLENSPURPLEFRINGINGAMOUNT = field<double>(row, "ZLENSPURPLEFRINGINGAMOUNT");
  r.ZLENSRADIALBLUR = field<std::string>(row, "ZLENSRADIALBLUR");
  r.ZLENSSHIFT = field<double>(row, "ZLENSSHIFT");
  r.ZLENSSHIFTDIRECTION = field<double>(row, "ZLENSSHIFTDIRECTION");
  r.ZLENSTILT = field<double>(row, "ZLENSTILT");
  r.ZLENSTILTDIRECTION = field<double>(row, "ZLENSTILTDIRECTION");
  r.ZLENSVIGNETTING = field<std::string>(row, "ZLENSVIGNETTING");
  r.ZLEVELSHIGHLIGHT = field<std::string>(row, "ZLEVELSHIGHLIGHT");
  r.ZLEVELSSHADOW = field<std::string>(row, "ZLEVELSSHADOW");
  r.ZLEVELSTARGETENABLE = field<bool>(row, "ZLEVELSTARGETENABLE");
  r.ZLEVELSTARGETHIGHLIGHT = field<std::string>(row, "ZLEVELSTARGETHIGHLIGHT");
  r.ZLEVELSTARGETSHADOW = field<std::string>(row, "ZLEVELSTARGETSHADOW");
  r.ZMASKUUID = field<std::string>(row, "ZMASKUUID");
  r.ZMIDTONE = field<std::string>(row, "ZMIDTONE");
  r.ZMOIRE = field<std::string>(row, "ZMOIRE");
  r.ZNAME = field<std::string>(row, "ZNAME");
  r.ZNOISEREDUCTIONAMOUNT = field<double>(row, "ZNOISEREDUCTIONAMOUNT");
  r.ZRELATIVEDUST = field<std::string>(row, "ZRELATIVEDUST");
  r.ZRELATIVESPOTS = field<std::string>(row, "ZRELATIVESPOTS");
  r.ZROTATION = field<double>(row, "ZROTATION");
  r.ZSATURATION = field<double>(row, "ZSATURATION");
  r.ZSHADOWRECOVERY = field<double>(row, "ZSHADOWRECOVERY");
  r.ZSPOTS = field<std::string>(row, "ZSPOTS");
  r.ZSTYLEMODIFIED = field<bool>(row, "ZSTYLEMODIFIED");
  r.ZSTYLESOURCE = field<std::string>(row, "ZSTYLESOURCE");
  r.ZSTYLEUUID = field<std::string>(row, "ZSTYLEUUID");
  r.ZSURFACESMOOTHNESSAMOUNT = field<double>(row, "ZSURFACESMOOTHNESSAMOUNT");
  r.ZUSMAMOUNT = field<double>(row, "ZUSMAMOUNT");
  r.ZUSMRADIUS = field<double>(row, "ZUSMRADIUS");
  r.ZUSMTHRESHOLD = field<double>(row, "ZUSMTHRESHOLD");
  r.ZWHITEBALANCE = field<std::string>(row, "ZWHITEBALANCE");
  r.ZICCPROFILE = field<std::string>(row, "ZICCPROFILE");
  r.ZLENSLCC = field<std::string>(row, "ZLENSLCC");
  r.ZLENSSHIFTXY = field<std::string>(row, "ZLENSSHIFTXY");
  r.ZLENSCHROMAFRINGING = field<std::string>(row, "ZLENSCHROMAFRINGING");
  r.ZFLIP = field<std::int64_t>(row, "ZFLIP");
  r.ZNOISEDETAILSAMOUNT = field<double>(row, "ZNOISEDETAILSAMOUNT");
  r.ZLAYERSELECTPOINT = field<std::string>(row, "ZLAYERSELECTPOINT");
  r.ZFILMGRAINAMOUNT = field<double>(row, "ZFILMGRAINAMOUNT");
  r.ZFILMGRAINDENSITY = field<double>(row, "ZFILMGRAINDENSITY");
  r.ZFILMGRAINGRANULARITY = field<double>(row, "ZFILMGRAINGRANULARITY");
  r.ZFILMGRAINTYPE = field<std::int64_t>(row, "ZFILMGRAINTYPE");
  r.ZTECHNICALPROCESSINGMETHOD = field<std::int64_t>(row, "ZTECHNICALPROCESSINGMETHOD");
  r.ZCOLORBALANCESHADOW = field<std::string>(row, "ZCOLORBALANCESHADOW");
  r.ZCOLORBALANCEMIDTONE = field<std::string>(row, "ZCOLORBALANCEMIDTONE");
  r.ZCOLORBALANCEHIGHLIGHT = field<std::string>(row, "ZCOLORBALANCEHIGHLIGHT");
  r.ZLENSDIFFRACTIONCORRECTIONENABLED = field<bool>(row, "ZLENSDIFFRACTIONCORRECTIONENABLED");
  r.ZUSMMETHOD = field<std::int64_t>(row, "ZUSMMETHOD");
  r.ZUSMHALOCONTROL = field<double>(row, "ZUSMHALOCONTROL");
  r.ZOPACITY = field<double>(row, "ZOPACITY");
  r.ZWHITERECOVERY = field<double>(row, "ZWHITERECOVERY");
  r.ZBLACKRECOVERY = field<double>(row, "ZBLACKRECOVERY");
  r.ZDEHAZEAMOUNT = field<double>(row, "ZDEHAZEAMOUNT");
  r.ZDEHAZECOLOR = field<std::string>(row, "ZDEHAZECOLOR");
  r.ZDEHAZELEVELLOW = field<std::string>(row, "ZDEHAZELEVELLOW");
  r.ZDEHAZELEVELHIGH = field<std::string>(row, "ZDEHAZELEVELHIGH");
  return r;
}

std::vector<core::db::DatabaseValue> ZVARIANTLAYER::values() const {
  return {core::db::DatabaseValue(Z_ENT),
          core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZINDEX),
          core::db::DatabaseValue(ZMETADATA),
          core::db::DatabaseValue(ZVARIANT),
          core::db::DatabaseValue(ZBRIGHTNESS),
          core::db::DatabaseValue(ZBWBLUE),
          core::db::DatabaseValue(ZBWCYAN),
          core::db::DatabaseValue(ZBWDARKTONEHUE),
          core::db::DatabaseValue(ZBWDARKTONESATURATION),
          core::db::DatabaseValue(ZBWENABLED),
          core::db::DatabaseValue(ZBWGREEN),
          core::db::DatabaseValue(ZBWLIGHTTONEHUE),
          core::db::DatabaseValue(ZBWLIGHTTONESATURATION),
          core::db::DatabaseValue(ZBWMAGENTA),
          core::db::DatabaseValue(ZBWRED),
          core::db::DatabaseValue(ZBWYELLOW),
          core::db::DatabaseValue(ZCANVASSIZE),
          core::db::DatabaseValue(ZCLARITY),
          core::db::DatabaseValue(ZCLARITYMETHOD),
          core::db::DatabaseValue(ZCLARITYSTRUCTURE),
          core::db::DatabaseValue(ZCLEANLONGEXPOSUREAMOUNT),
          core::db::DatabaseValue(ZCNRAMOUNT),
          core::db::DatabaseValue(ZCOLORBALANCE),
          core::db::DatabaseValue(ZCOLORCORRECTIONS),
          core::db::DatabaseValue(ZCONTRAST),
          core::db::DatabaseValue(ZCORRESPONDINGPOINTS),
          core::db::DatabaseValue(ZCROP),
          core::db::DatabaseValue(ZCROPOUTSIDEIMAGE),
          core::db::DatabaseValue(ZENABLED),
          core::db::DatabaseValue(ZEXPOSURE),
          core::db::DatabaseValue(ZFILMCURVE),
          core::db::DatabaseValue(ZFINEGRAINAMOUNT),
          core::db::DatabaseValue(ZGEOMETRYCANVASCLIPPING),
          core::db::DatabaseValue(ZGEOMETRYKEYSTONEAMOUNT),
          core::db::DatabaseValue(ZGEOMETRYKEYSTONEASPECT),
          core::db::DatabaseValue(ZGEOMETRYKEYSTONEFOCALLENGTH),
          core::db::DatabaseValue(ZGEOMETRYKEYSTONETILTX),
          core::db::DatabaseValue(ZGEOMETRYKEYSTONETILTY),
          core::db::DatabaseValue(ZGRADATIONCURVE),
          core::db::DatabaseValue(ZGRADATIONCURVEBLUE),
          core::db::DatabaseValue(ZGRADATIONCURVEGREEN),
          core::db::DatabaseValue(ZGRADATIONCURVERED),
          core::db::DatabaseValue(ZGRADATIONCURVEY),
          core::db::DatabaseValue(ZHIGHLIGHTRECOVERY),
          core::db::DatabaseValue(ZIMAGEDIMENSIONS),
          core::db::DatabaseValue(ZLENSAPERTURE),
          core::db::DatabaseValue(ZLENSCHROMABRENABLED),
          core::db::DatabaseValue(ZLENSCHROMABRORIGIN),
          core::db::DatabaseValue(ZLENSCOLORCASTENABLED),
          core::db::DatabaseValue(ZLENSCUSTOMCHROMABR),
          core::db::DatabaseValue(ZLENSCUSTOMCHROMABRNAME),
          core::db::DatabaseValue(ZLENSDEFAULTCHROMABR),
          core::db::DatabaseValue(ZLENSDISTORTION),
          core::db::DatabaseValue(ZLENSDUSTREMOVALENABLED),
          core::db::DatabaseValue(ZLENSFOCALLENGTH),
          core::db::DatabaseValue(ZLENSLCCLIGHTFALLOFF),
          core::db::DatabaseValue(ZLENSLIGHTFALLOFF),
          core::db::DatabaseValue(ZLENSLCCLIGHTFALLOFFAMOUNT),
          core::db::DatabaseValue(ZLENSLCCBITMAPHASH),
          core::db::DatabaseValue(ZLENSOPTICCENTER),
          core::db::DatabaseValue(ZLENSOPTICCENTERENABLED),
          core::db::DatabaseValue(ZLENSIDGUID),
          core::db::DatabaseValue(ZLENSREVISIONIDGUID),
          core::db::DatabaseValue(ZLENSPURPLEFRINGINGAMOUNT),
          core::db::DatabaseValue(ZLENSRADIALBLUR),
          core::db::DatabaseValue(ZLENSSHIFT),
          core::db::DatabaseValue(ZLENSSHIFTDIRECTION),
          core::db::DatabaseValue(ZLENSTILT),
          core::db::DatabaseValue(ZLENSTILTDIRECTION),
          core::db::DatabaseValue(ZLENSVIGNETTING),
          core::db::DatabaseValue(ZLEVELSHIGHLIGHT),
          core::db::DatabaseValue(ZLEVELSSHADOW),
          core::db::DatabaseValue(ZLEVELSTARGETENABLE),
          core::db::DatabaseValue(ZLEVELSTARGETHIGHLIGHT),
          core::db::DatabaseValue(ZLEVELSTARGETSHADOW),
          core::db::DatabaseValue(ZMASKUUID),
          core::db::DatabaseValue(ZMIDTONE),
          core::db::DatabaseValue(ZMOIRE),
          core::db::DatabaseValue(ZNAME),
          core::db::DatabaseValue(ZNOISEREDUCTIONAMOUNT),
          core::db::DatabaseValue(ZRELATIVEDUST),
          core::db::DatabaseValue(ZRELATIVESPOTS),
          core::db::DatabaseValue(ZROTATION),
          core::db::DatabaseValue(ZSATURATION),
          core::db::DatabaseValue(ZSHADOWRECOVERY),
          core::db::DatabaseValue(ZSPOTS),
          core::db::DatabaseValue(ZSTYLEMODIFIED),
          core::db::DatabaseValue(ZSTYLESOURCE),
          core::db::DatabaseValue(ZSTYLEUUID),
          core::db::DatabaseValue(ZSURFACESMOOTHNESSAMOUNT),
          core::db::DatabaseValue(ZUSMAMOUNT),
          core::db::DatabaseValue(ZUSMRADIUS),
          core::db::DatabaseValue(ZUSMTHRESHOLD),
          core::db::DatabaseValue(ZWHITEBALANCE),
          core::db::DatabaseValue(ZICCPROFILE),
          core::db::DatabaseValue(ZLENSLCC),
          core::db::DatabaseValue(ZLENSSHIFTXY),
          core::db::DatabaseValue(ZLENSCHROMAFRINGING),
          core::db::DatabaseValue(ZFLIP),
          core::db::DatabaseValue(ZNOISEDETAILSAMOUNT),
          core::db::DatabaseValue(ZLAYERSELECTPOINT),
          core::db::DatabaseValue(ZFILMGRAINAMOUNT),
          core::db::DatabaseValue(ZFILMGRAINDENSITY),
          core::db::DatabaseValue(ZFILMGRAINGRANULARITY),
          core::db::DatabaseValue(ZFILMGRAINTYPE),
          core::db::DatabaseValue(ZTECHNICALPROCESSINGMETHOD),
          core::db::DatabaseValue(ZCOLORBALANCESHADOW),
          core::db::DatabaseValue(ZCOLORBALANCEMIDTONE),
          core::db::DatabaseValue(ZCOLORBALANCEHIGHLIGHT),
          core::db::DatabaseValue(ZLENSDIFFRACTIONCORRECTIONENABLED),
          core::db::DatabaseValue(ZUSMMETHOD),
          core::db::DatabaseValue(ZUSMHALOCONTROL),
          core::db::DatabaseValue(ZOPACITY),
          core::db::DatabaseValue(ZWHITERECOVERY),
          core::db::DatabaseValue(ZBLACKRECOVERY),
          core::db::DatabaseValue(ZDEHAZEAMOUNT),
          core::db::DatabaseValue(ZDEHAZECOLOR),
          core::db::DatabaseValue(ZDEHAZELEVELLOW),
          core::db::DatabaseValue(ZDEHAZELEVELHIGH)};
}

void ZVARIANTLAYER::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZCOLLECTION ZCOLLECTION::decode(const core::db::Row& row) {
  ZCOLLECTION r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZCAPTURECOUNTER = field<std::int64_t>(row, "ZCAPTURECOUNTER");
  r.ZCAPTURECOUNTERINCREMENT = field<std::int64_t>(row, "ZCAPTURECOUNTERINCREMENT");
  r.ZCAPTURENAMINGNAME = field<std::string>(row, "ZCAPTURENAMINGNAME");
  r.ZCAPTURENAMINGTOKENBASEDFORMAT = field<std::string>(row, "ZCAPTURENAMINGTOKENBASEDFORMAT");
  r.ZCOLLAPSED = field<bool>(row, "ZCOLLAPSED");
  r.ZDATECREATED = field<double>(row, "ZDATECREATED");
  r.ZDATEMODIFIED = field<double>(row, "ZDATEMODIFIED");
  r.ZIMPORTCOUNTER = field<std::int64_t>(row, "ZIMPORTCOUNTER");
  r.ZIMPORTCOUNTERINCREMENT = field<std::int64_t>(row, "ZIMPORTCOUNTERINCREMENT");
  r.ZCOLLECTIONINDEX = field<std::int64_t>(row, "ZCOLLECTIONINDEX");
  r.ZNAME = field<std::string>(row, "ZNAME");
  r.ZOUTPUTCOUNTER = field<std::int64_t>(row, "ZOUTPUTCOUNTER");
  r.ZOUTPUTCOUNTERINCREMENT = field<std::int64_t>(row, "ZOUTPUTCOUNTERINCREMENT");
  r.ZSELECTEDRECIPENAME = field<std::string>(row, "ZSELECTEDRECIPENAME");
  r.ZSERVEDBYCAPTUREPILOT = field<bool>(row, "ZSERVEDBYCAPTUREPILOT");
  r.ZSORTORDER = field<std::string>(row, "ZSORTORDER");
  r.ZCAPTURECOLLECTION = field<std::int64_t>(row, "ZCAPTURECOLLECTION");
  r.ZCOMPAREVARIANT = field<std::int64_t>(row, "ZCOMPAREVARIANT");
  r.ZDOCUMENT = field<std::int64_t>(row, "ZDOCUMENT");
  r.ZMOVETOCOLLECTION = field<std::int64_t>(row, "ZMOVETOCOLLECTION");
  r.ZPARENT = field<std::int64_t>(row, "ZPARENT");
  r.ZPRIMARYVARIANT = field<std::int64_t>(row, "ZPRIMARYVARIANT");
  r.ZPROCESSCOLLECTION = field<std::int64_t>(row, "ZPROCESSCOLLECTION");
  r.ZPROJECT = field<std::int64_t>(row, "ZPROJECT");
  r.ZSELECTEDINDOCUMENT = field<std::int64_t>(row, "ZSELECTEDINDOCUMENT");
  r.ZTRASHCOLLECTION = field<std::int64_t>(row, "ZTRASHCOLLECTION");
  r.ZSELECTIONATTRIBUTES = field<std::string>(row, "ZSELECTIONATTRIBUTES");
  r.ZCOLLECTIONSEARCHSTATS = field<std::string>(row, "ZCOLLECTIONSEARCHSTATS");
  r.ZCAPTUREDESTINATIONLOCATION = field<std::int64_t>(row, "ZCAPTUREDESTINATIONLOCATION");
  r.ZPROCESSDESTINATIONLOCATION = field<std::int64_t>(row, "ZPROCESSDESTINATIONLOCATION");
  r.ZSELECTSDESTINATIONLOCATION = field<std::int64_t>(row, "ZSELECTSDESTINATIONLOCATION");
  r.ZTRASHDESTINATIONLOCATION = field<std::int64_t>(row, "ZTRASHDESTINATIONLOCATION");
  r.ZCAPTURECOLLECTIONOPTIONS = field<std::int64_t>(row, "ZCAPTURECOLLECTIONOPTIONS");
  r.ZPROCESSCOLLECTIONOPTIONS = field<std::int64_t>(row, "ZPROCESSCOLLECTIONOPTIONS");
  r.ZALLIMAGESCOLLECTION = field<std::int64_t>(row, "ZALLIMAGESCOLLECTION");
  r.ZLASTCAPTURESCOLLECTION = field<std::int64_t>(row, "ZLASTCAPTURESCOLLECTION");
  r.ZLASTIMPORTSCOLLECTION = field<std::int64_t>(row, "ZLASTIMPORTSCOLLECTION");
  r.ZCONTENTMODIFIEDDATE = field<double>(row, "ZCONTENTMODIFIEDDATE");
  r.ZLASTCAPTUREDIMAGE = field<std::int64_t>(row, "ZLASTCAPTUREDIMAGE");
  r.ZSEARCHCRITERIA = field<std::string>(row, "ZSEARCHCRITERIA");
  r.ZFILTERCRITERIA = field<std::string>(row, "ZFILTERCRITERIA");
  r.ZSMARTCRITERIA = field<std::string>(row, "ZSMARTCRITERIA");
  r.ZFOLDERLOCATION = field<std::int64_t>(row, "ZFOLDERLOCATION");
  return r;
}

std::vector<core::db::DatabaseValue> ZCOLLECTION::values() const {
  return {core::db::DatabaseValue(Z_ENT),
          core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZCAPTURECOUNTER),
          core::db::DatabaseValue(ZCAPTURECOUNTERINCREMENT),
          core::db::DatabaseValue(ZCAPTURENAMINGNAME),
          core::db::DatabaseValue(ZCAPTURENAMINGTOKENBASEDFORMAT),
          core::db::DatabaseValue(ZCOLLAPSED),
          core::db::DatabaseValue(ZDATECREATED),
          core::db::DatabaseValue(ZDATEMODIFIED),
          core::db::DatabaseValue(ZIMPORTCOUNTER),
          core::db::DatabaseValue(ZIMPORTCOUNTERINCREMENT),
          core::db::DatabaseValue(ZCOLLECTIONINDEX),
          core::db::DatabaseValue(ZNAME),
          core::db::DatabaseValue(ZOUTPUTCOUNTER),
          core::db::DatabaseValue(ZOUTPUTCOUNTERINCREMENT),
          core::db::DatabaseValue(ZSELECTEDRECIPENAME),
          core::db::DatabaseValue(ZSERVEDBYCAPTUREPILOT),
          core::db::DatabaseValue(ZSORTORDER),
          core::db::DatabaseValue(ZCAPTURECOLLECTION),
          core::db::DatabaseValue(ZCOMPAREVARIANT),
          core::db::DatabaseValue(ZDOCUMENT),
          core::db::DatabaseValue(ZMOVETOCOLLECTION),
          core::db::DatabaseValue(ZPARENT),
          core::db::DatabaseValue(ZPRIMARYVARIANT),
          core::db::DatabaseValue(ZPROCESSCOLLECTION),
          core::db::DatabaseValue(ZPROJECT),
          core::db::DatabaseValue(ZSELECTEDINDOCUMENT),
          core::db::DatabaseValue(ZTRASHCOLLECTION),
          core::db::DatabaseValue(ZSELECTIONATTRIBUTES),
          core::db::DatabaseValue(ZCOLLECTIONSEARCHSTATS),
          core::db::DatabaseValue(ZCAPTUREDESTINATIONLOCATION),
          core::db::DatabaseValue(ZPROCESSDESTINATIONLOCATION),
          core::db::DatabaseValue(ZSELECTSDESTINATIONLOCATION),
          core::db::DatabaseValue(ZTRASHDESTINATIONLOCATION),
          core::db::DatabaseValue(ZCAPTURECOLLECTIONOPTIONS),
          core::db::DatabaseValue(ZPROCESSCOLLECTIONOPTIONS),
          core::db::DatabaseValue(ZALLIMAGESCOLLECTION),
          core::db::DatabaseValue(ZLASTCAPTURESCOLLECTION),
          core::db::DatabaseValue(ZLASTIMPORTSCOLLECTION),
          core::db::DatabaseValue(ZCONTENTMODIFIEDDATE),
          core::db::DatabaseValue(ZLASTCAPTUREDIMAGE),
          core::db::DatabaseValue(ZSEARCHCRITERIA),
          core::db::DatabaseValue(ZFILTERCRITERIA),
          core::db::DatabaseValue(ZSMARTCRITERIA),
          core::db::DatabaseValue(ZFOLDERLOCATION)};
}

void ZCOLLECTION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZKEYWORD ZKEYWORD::decode(const core::db::Row& row) {
  ZKEYWORD r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZNAME = field<std::string>(row, "ZNAME");
  r.ZPARENT = field<std::int64_t>(row, "ZPARENT");
  r.ZLEFT = field<std::int64_t>(row, "ZLEFT");
  r.ZRIGHT = field<std::int64_t>(row, "ZRIGHT");
  r.ZISEXPORTABLE = field<bool>(row, "ZISEXPORTABLE");
  r.ZDESCRIPTION = field<std::string>(row, "ZDESCRIPTION");
  return r;
}

std::vector<core::db::DatabaseValue> ZKEYWORD::values() const {
  return {core::db::DatabaseValue(Z_ENT),         core::db::DatabaseValue(Z_PK),        core::db::DatabaseValue(ZNAME),
          core::db::DatabaseValue(ZPARENT),       core::db::DatabaseValue(ZLEFT),       core::db::DatabaseValue(ZRIGHT),
          core::db::DatabaseValue(ZISEXPORTABLE), core::db::DatabaseValue(ZDESCRIPTION)};
}

void ZKEYWORD::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZSTACK ZSTACK::decode(const core::db::Row& row) {
  ZSTACK r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZINDEX = field<std::int64_t>(row, "ZINDEX");
  r.ZOUTLINE = field<std::string>(row, "ZOUTLINE");
  r.ZSORTORDER = field<std::string>(row, "ZSORTORDER");
  r.ZCOLLECTION = field<std::int64_t>(row, "ZCOLLECTION");
  r.ZPICKEDIMAGE = field<std::int64_t>(row, "ZPICKEDIMAGE");
  return r;
}

std::vector<core::db::DatabaseValue> ZSTACK::values() const {
  return {core::db::DatabaseValue(Z_ENT),       core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZINDEX),      core::db::DatabaseValue(ZOUTLINE),
          core::db::DatabaseValue(ZSORTORDER),  core::db::DatabaseValue(ZCOLLECTION),
          core::db::DatabaseValue(ZPICKEDIMAGE)};
}

void ZSTACK::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZSTACKIMAGELINK ZSTACKIMAGELINK::decode(const core::db::Row& row) {
  ZSTACKIMAGELINK r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZINDEX = field<std::int64_t>(row, "ZINDEX");
  r.ZIMAGE = field<std::int64_t>(row, "ZIMAGE");
  r.ZSTACK = field<std::int64_t>(row, "ZSTACK");
  return r;
}

std::vector<core::db::DatabaseValue> ZSTACKIMAGELINK::values() const {
  return {core::db::DatabaseValue(Z_ENT), core::db::DatabaseValue(Z_PK), core::db::DatabaseValue(ZINDEX),
          core::db::DatabaseValue(ZIMAGE), core::db::DatabaseValue(ZSTACK)};
}

void ZSTACKIMAGELINK::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZIMAGEINCOLLECTION ZIMAGEINCOLLECTION::decode(const core::db::Row& row) {
  ZIMAGEINCOLLECTION r;
  r.Z_ENT = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "Z_PK");
  r.ZCOLLECTION = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "ZCOLLECTION");
  r.ZIMAGE = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "ZIMAGE");
  return r;
}

std::vector<core::db::DatabaseValue> ZIMAGEINCOLLECTION::values() const {
  return {core::db::DatabaseValue(Z_ENT), core::db::DatabaseValue(Z_PK), core::db::DatabaseValue(ZCOLLECTION),
          core::db::DatabaseValue(ZIMAGE)};
}

void ZIMAGEINCOLLECTION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZVARIANTINCOLLECTION ZVARIANTINCOLLECTION::decode(const core::db::Row& row) {
  ZVARIANTINCOLLECTION r;
  r.Z_ENT = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "Z_PK");
  r.ZCOLLECTION = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "ZCOLLECTION");
  r.ZVARIANT = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "ZVARIANT");
  return r;
}

std::vector<core::db::DatabaseValue> ZVARIANTINCOLLECTION::values() const {
  return {core::db::DatabaseValue(Z_ENT), core::db::DatabaseValue(Z_PK), core::db::DatabaseValue(ZCOLLECTION),
          core::db::DatabaseValue(ZVARIANT)};
}

void ZVARIANTINCOLLECTION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZIMAGEINCOLLECTIONPROPERTIES ZIMAGEINCOLLECTIONPROPERTIES::decode(const core::db::Row& row) {
  ZIMAGEINCOLLECTIONPROPERTIES r;
  r.Z_ENT = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTIONPROPERTIES", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTIONPROPERTIES", "Z_PK");
  r.ZCOLLECTION = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTIONPROPERTIES", "ZCOLLECTION");
  r.ZIMAGE = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTIONPROPERTIES", "ZIMAGE");
  r.ZCOLLAPSED = field<bool>(row, "ZCOLLAPSED");
  r.ZMANUALSORTINDEX = field<std::int64_t>(row, "ZMANUALSORTINDEX");
  return r;
}

std::vector<core::db::DatabaseValue> ZIMAGEINCOLLECTIONPROPERTIES::values() const {
  return {core::db::DatabaseValue(Z_ENT),       core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZCOLLECTION), core::db::DatabaseValue(ZIMAGE),
          core::db::DatabaseValue(ZCOLLAPSED),  core::db::DatabaseValue(ZMANUALSORTINDEX)};
}

void ZIMAGEINCOLLECTIONPROPERTIES::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZSELECTEDVARIANTS ZSELECTEDVARIANTS::decode(const core::db::Row& row) {
  struct ZSELECTEDVARIANTS r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZSELECTEDINCOLLECTIONS = field<std::int64_t>(row, "ZSELECTEDINCOLLECTIONS");
  r.ZSELECTEDVARIANTS = field<std::int64_t>(row, "ZSELECTEDVARIANTS");
  return r;
}

std::vector<core::db::DatabaseValue> ZSELECTEDVARIANTS::values() const {
  return {core::db::DatabaseValue(Z_ENT), core::db::DatabaseValue(Z_PK),
          core::db::DatabaseValue(ZSELECTEDINCOLLECTIONS), core::db::DatabaseValue(ZSELECTEDVARIANTS)};
}

void ZSELECTEDVARIANTS::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

}  // namespace tremoline::kit::captureone_detail
