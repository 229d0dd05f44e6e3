/*
 * Moves rows of a Capture One database between SQLite and C++ structs that bear their tables'
 * names. Reading starts in a decode, which takes a result row, or a statement's current row plus
 * column positions worked out beforehand, and returns a record by value; a few keys are required
 * and throw when they are missing, other fields stay absent. Writing goes the opposite way: insert
 * lets values() lay out the fields and binds them to the text insertText made from the table name
 * and columns. SQLite matches these values to the marks by position alone, so values() and
 * `columns` must keep the same order.
 */
#include "kit/captureone/captureone_records.h"

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/row.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit::captureone_detail {

namespace {

// A row's values in column order, each made once in place: a braced list would copy every one.
template <class... Fields>
std::vector<core::db::DatabaseValue> rowValues(const Fields&... fields) {
  std::vector<core::db::DatabaseValue> values;
  // The number of fields is known when compiling, so one allocation holds the whole row and no
  // value is moved by growth. The comma fold below runs left to right, which makes the order of
  // the arguments the order of the bound values.
  values.reserve(sizeof...(fields));
  (values.emplace_back(fields), ...);
  return values;
}

}  // namespace

// Gives the statement one mark per column, so the bound list must have exactly columns.size()
// values. Table ZSTACK with the columns Z_ENT and Z_PK gives `INSERT INTO ZSTACK (Z_ENT, Z_PK)
// VALUES (?, ?)`. The names go in unquoted and must be plain SQL identifiers. The span must not be
// empty, as SQLite does not accept an empty column list.
std::string insertText(std::string_view table, std::span<const std::string_view> columns) {
  std::string sql = "INSERT INTO " + std::string(table) + " (";
  std::string marks;
  // Names and marks grow in the same pass, which keeps their counts equal. The separator goes in
  // front of every entry but the first, so neither list ends in a comma.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The name is made a std::string first because a character pointer and a string_view cannot be
    // joined with +.
    sql += (i ? ", " : "") + std::string(columns[i]);
    marks += i ? ", ?" : "?";
  }
  return sql + ") VALUES (" + marks + ")";
}

// Finds each field by name, so the row's columns may come in another order and extra ones are
// ignored. Nothing is required, not even Z_PK: a column that is missing or NULL leaves its own
// field absent and the rest still decodes. The names are plain strings here, so a misspelt one
// compiles and just finds no column.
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
  // When this is NULL, kAddedMastersQuery judges the photo by ZSETTINGSMODIFICATIONDATE instead.
  // Both are compared there with seconds since 1970.
  r.ZIMPORTDATE = field<double>(row, "ZIMPORTDATE");
  r.ZSIDECARPATH = field<std::string>(row, "ZSIDECARPATH");
  r.ZBITMAPHASH = field<std::string>(row, "ZBITMAPHASH");
  r.ZDISPLAYNAME = field<std::string>(row, "ZDISPLAYNAME");
  r.ZISINSIDECATALOG = field<bool>(row, "ZISINSIDECATALOG");
  // The queries for kept images compare this key with IS NOT, which treats NULL as an ordinary
  // value, so an image without a location still counts. A plain != would drop it.
  r.ZIMAGELOCATION = field<std::int64_t>(row, "ZIMAGELOCATION");
  r.ZIMAGEFILENAME = field<std::string>(row, "ZIMAGEFILENAME");
  r.ZIMAGECLASSIFICATION = field<std::int64_t>(row, "ZIMAGECLASSIFICATION");
  // Has three states. The counting queries test `ZISTRASHED = false`, which NULL does not satisfy,
  // so an absent value does not act as false there. A non-zero integer reads as true.
  r.ZISTRASHED = field<bool>(row, "ZISTRASHED");
  r.ZWIDTH = field<std::int64_t>(row, "ZWIDTH");
  r.ZHEIGHT = field<std::int64_t>(row, "ZHEIGHT");
  r.ZEXP_DRIVEMODE = field<std::int64_t>(row, "ZEXP_DRIVEMODE");
  r.ZEXP_FOCALLENGTH = field<double>(row, "ZEXP_FOCALLENGTH");
  r.ZEXP_EXPOSUREPROG = field<std::int64_t>(row, "ZEXP_EXPOSUREPROG");
  r.ZEXP_FLASHMODE = field<std::int64_t>(row, "ZEXP_FLASHMODE");
  r.ZEXP_WHITEBALANCE = field<std::int64_t>(row, "ZEXP_WHITEBALANCE");
  r.ZEXP_METERINGMODE = field<std::int64_t>(row, "ZEXP_METERINGMODE");
  // Text, like ZEXP_FLASHCOMPENSATION, whereas aperture and shutter speed are read as real
  // numbers. Code that calculates with it has to parse it first.
  r.ZEXP_EXPOSURECOMPENSATION = field<std::string>(row, "ZEXP_EXPOSURECOMPENSATION");
  // The queries tell videos from stills by the value 'MOVIE'. NULL satisfies neither `= 'MOVIE'`
  // nor `!= 'MOVIE'`, so the variants of an image without a format are in neither of the two
  // variant counts.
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
  // A real number, unlike ZWIDTH and ZHEIGHT. The two pairs come from separate columns, and
  // neither fills in for the other when it is absent.
  r.ZPIXELWIDTH = field<double>(row, "ZPIXELWIDTH");
  r.ZPIXELHEIGHT = field<double>(row, "ZPIXELHEIGHT");
  r.ZCAMERADISPLAYNAME = field<std::string>(row, "ZCAMERADISPLAYNAME");
  r.ZISO = field<std::int64_t>(row, "ZISO");
  r.ZMULTISHOT_SEQUENCEID = field<std::string>(row, "ZMULTISHOT_SEQUENCEID");
  r.ZMULTISHOT_TYPE = field<std::int64_t>(row, "ZMULTISHOT_TYPE");
  r.ZMULTISHOT_COUNT = field<std::int64_t>(row, "ZMULTISHOT_COUNT");
  r.ZMULTISHOT_TOTAL = field<std::int64_t>(row, "ZMULTISHOT_TOTAL");
  // Altitude, latitude and longitude stay text: no parsing and no range check happens on reading.
  r.ZGPSALTITUDE = field<std::string>(row, "ZGPSALTITUDE");
  r.ZGPSLATITUDE = field<std::string>(row, "ZGPSLATITUDE");
  r.ZGPSLONGITUDE = field<std::string>(row, "ZGPSLONGITUDE");
  r.ZRAWFILEFULLHASH = field<std::string>(row, "ZRAWFILEFULLHASH");
  r.ZRAWFILEQUICKHASH = field<std::string>(row, "ZRAWFILEQUICKHASH");
  r.ZRAWFILEHASHDATE = field<double>(row, "ZRAWFILEHASHDATE");
  return r;
}

// std::apply spreads the tuple from fields() into the arguments of rowValues. If two entries of
// fields() changed places, the number of arguments would still be right and the values would land
// in each other's columns without an error.
std::vector<core::db::DatabaseValue> ZIMAGE::values() const {
  return std::apply([](const auto&... fields) { return rowValues(fields...); }, fields());
}

// Stricter than decode about the schema: a column that the target table lacks makes SQLite refuse
// the statement, whereas decode passes over it.
void ZIMAGE::insert(core::db::Database& db) const {
  // Built on the first call and kept for later ones, as table and columns are the same for every
  // record. C++ runs this initialisation once even if several threads arrive together.
  static const std::string sql = insertText(tableName, columns);
  // The statement names everything in `columns`, so a DEFAULT declared by the table does not come
  // into play for those. The method is const and hands no key back: a caller that needs to know
  // Z_PK has to set it before the insert.
  db.execute(sql, core::db::StatementArguments(values()));
}

// Makes a text for people to read, not a path to open: unknown parts show as "?".
std::string ZPATHLOCATION::description() const {
  // An absent flag means neither relative nor absolute. This test has to come first, because the
  // next line dereferences the optional.
  if (!ZISRELATIVE) return "Undefined path";
  // The relative path is shown as stored, leading slashes included, and without root or volume.
  if (*ZISRELATIVE) return platform::formatText("Relative Path=%@", {ZRELATIVEPATH.value_or("?")});
  // Remains "?" when ZMACROOT is absent. The relative path is then left out as well, and ZWINROOT
  // is not consulted.
  std::string path = "?";
  if (ZMACROOT) {
    path = *ZMACROOT;
    // Leading slashes are taken off so that exactly one stands at the joint. Root "/Volumes/Data"
    // with "//2023/May" becomes "/Volumes/Data/2023/May", and root "/" with "Users" becomes
    // "/Users". An absent relative path shows at the end, as in "/Volumes/Data/?".
    std::string relative = ZRELATIVEPATH.value_or("?");
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    // A relative path that was empty, or nothing but slashes, leaves the root as it is, with no
    // slash added.
    if (!relative.empty()) {
      // The test for an empty root must stand first, since back() is undefined on an empty string.
      // An empty root also gets a slash, so "" with "Users" gives "/Users".
      if (path.empty() || path.back() != '/') path += '/';
      path += relative;
    }
  }
  // Root "/Volumes/Data" with "2023" and no volume gives "Absolute Path=/Volumes/Data/2023 on
  // volume:?".
  return platform::formatText("Absolute Path=%@ on volume:%@", {path, ZVOLUME.value_or("?")});
}

// Keeps the absent state of ZISRELATIVE, which description() reports as an undefined path. Roots
// and relative path are neither joined nor tidied here, so values() hands back the strings that
// were read.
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

// Spells the fields out instead of using fields(). A new column must therefore be added here and
// in `columns` at the same place, and in decode too, or it is never filled on reading.
std::vector<core::db::DatabaseValue> ZPATHLOCATION::values() const {
  return rowValues(Z_ENT, Z_PK, ZWINROOT, ZMACROOT, ZRELATIVEPATH, ZISRELATIVE, ZVOLUME, ZWINATTRIBUTE);
}

void ZPATHLOCATION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

namespace {

// One body serves both ways of reading, with In being ByName or ByPosition. The literals turn into
// Column<ZVARIANT> while compiling, so a name that is not in ZVARIANT::columns stops the build,
// unlike the plain strings in ZIMAGE::decode. The word `template` is needed because the type of
// `in` is still open here; without it the `<` would be parsed as less-than.
template <class In>
ZVARIANT decodeVariant(const In& in) {
  ZVARIANT r;
  r.Z_ENT = in.template get<std::int64_t>("Z_ENT");
  // The only value a variant cannot do without. A missing column, NULL or an unconvertible value
  // throws a DatabaseError with ResultCode::mismatch, so a joined row that holds no variant fails
  // instead of giving an empty record.
  r.Z_PK = in.template require<std::int64_t>("Z_PK");
  r.ZINDEX = in.template get<std::int64_t>("ZINDEX");
  r.ZLASTMETADATAMODIFICATIONDATE = in.template get<double>("ZLASTMETADATAMODIFICATIONDATE");
  r.ZRAWMETADATAMODIFICATIONDATE = in.template get<double>("ZRAWMETADATAMODIFICATIONDATE");
  r.ZVARIANTUUID = in.template get<std::string>("ZVARIANTUUID");
  r.ZXMPMETADATAMODIFICATIONDATE = in.template get<double>("ZXMPMETADATAMODIFICATIONDATE");
  r.ZADJUSTMENTLAYER = in.template get<std::int64_t>("ZADJUSTMENTLAYER");
  r.ZCOMBINEDSETTINGS = in.template get<std::int64_t>("ZCOMBINEDSETTINGS");
  r.ZDEFAULTLAYER = in.template get<std::int64_t>("ZDEFAULTLAYER");
  // The variant queries join this to ZIMAGE.Z_PK. A variant without it still decodes, but the
  // inner joins of the variant counts leave it out.
  r.ZIMAGE = in.template get<std::int64_t>("ZIMAGE");
  r.ZISMODIFIED = in.template get<bool>("ZISMODIFIED");
  r.ZCANVASSIZE = in.template get<std::string>("ZCANVASSIZE");
  r.ZPROCESSINGENGINE = in.template get<std::int64_t>("ZPROCESSINGENGINE");
  r.ZHIGHRESPROCESSCOUNTER = in.template get<std::int64_t>("ZHIGHRESPROCESSCOUNTER");
  r.ZLOWRESPROCESSCOUNTER = in.template get<std::int64_t>("ZLOWRESPROCESSCOUNTER");
  r.ZSYNCPROCESSCOUNTER = in.template get<std::int64_t>("ZSYNCPROCESSCOUNTER");
  r.ZPRODUCTID = in.template get<std::string>("ZPRODUCTID");
  r.ZANNOTATION = in.template get<std::string>("ZANNOTATION");
  return r;
}

}  // namespace

// Meant for rows in which a name occurs once. A look-up by name yields a single index, so in a
// join of several tables it cannot tell one table's Z_PK from another's.
ZVARIANT ZVARIANT::decode(const core::db::Row& row) { return decodeVariant(ByName<ZVARIANT>{row}); }

// Takes positions that fieldPositions worked out once for the statement, which saves 19 look-ups
// by name for each row. If the variant's columns start at position 30 of a join, a name found at
// index 1 gives 31; a column that is not there gives -1 and reads as absent. The 19 must equal the
// size of ZVARIANT::columns, or ByPosition does not build.
ZVARIANT ZVARIANT::decode(const core::db::Statement& statement, const FieldPositions<19>& at) {
  // ByPosition merely refers to the statement and the array and is gone when the call returns.
  // Text is copied into the record, which therefore stays valid after the statement steps to its
  // next row.
  return decodeVariant(ByPosition<ZVARIANT>{statement, at});
}

std::vector<core::db::DatabaseValue> ZVARIANT::values() const {
  return std::apply([](const auto&... fields) { return rowValues(fields...); }, fields());
}

// Z_PK is required on reading only: nothing is checked here before the write.
void ZVARIANT::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

namespace {

// Nothing is required, in contrast to the variant and the layer. An outer join that finds no
// metadata delivers NULL in all these columns, and the result is a record with every field absent;
// an absent Z_PK then shows that there was no row.
template <class In>
ZVARIANTMETADATA decodeVariantMetadata(const In& in) {
  ZVARIANTMETADATA r;
  r.Z_ENT = in.template get<std::int64_t>("Z_ENT");
  r.Z_PK = in.template get<std::int64_t>("Z_PK");
  r.ZLAYER = in.template get<std::int64_t>("ZLAYER");
  // An absent rating and a rating of 0 remain different values. Code that treats them alike has to
  // decide that for itself.
  r.ZBASIC_RATING = in.template get<std::int64_t>("ZBASIC_RATING");
  r.ZBASIC_LABEL = in.template get<std::string>("ZBASIC_LABEL");
  r.ZCONTACT_CREATOR = in.template get<std::string>("ZCONTACT_CREATOR");
  r.ZCONTACT_EMAILS = in.template get<std::string>("ZCONTACT_EMAILS");
  r.ZCONTACT_PHONES = in.template get<std::string>("ZCONTACT_PHONES");
  r.ZCONTACT_POSTALCODE = in.template get<std::string>("ZCONTACT_POSTALCODE");
  r.ZCONTACT_WEBSITES = in.template get<std::string>("ZCONTACT_WEBSITES");
  r.ZCONTACT_ADDRESS = in.template get<std::string>("ZCONTACT_ADDRESS");
  r.ZCONTACT_CITY = in.template get<std::string>("ZCONTACT_CITY");
  r.ZCONTACT_COUNTRY = in.template get<std::string>("ZCONTACT_COUNTRY");
  r.ZCONTACT_CREATORSTITLE = in.template get<std::string>("ZCONTACT_CREATORSTITLE");
  r.ZCONTENT_SUBJECTCODE = in.template get<std::string>("ZCONTENT_SUBJECTCODE");
  r.ZCONTENT_DESCRIPTIONWRITER = in.template get<std::string>("ZCONTENT_DESCRIPTIONWRITER");
  r.ZCONTENT_HEADLINE = in.template get<std::string>("ZCONTENT_HEADLINE");
  r.ZCONTENT_DESCRIPTION = in.template get<std::string>("ZCONTENT_DESCRIPTION");
  // Kept as the one string the column holds; it is not split into single keywords here.
  r.ZCONTENT_KEYWORDS = in.template get<std::string>("ZCONTENT_KEYWORDS");
  r.ZCONTACT_STATE_PROVINCE = in.template get<std::string>("ZCONTACT_STATE_PROVINCE");
  // City, state and country exist both with the ZIMAGE_ and with the ZCONTACT_ prefix, as separate
  // columns. They are all text, so the compiler does not notice when one is taken for the other.
  r.ZIMAGE_CITY = in.template get<std::string>("ZIMAGE_CITY");
  r.ZIMAGE_LOCATION = in.template get<std::string>("ZIMAGE_LOCATION");
  r.ZIMAGE_INTELLECTUALGENRE = in.template get<std::string>("ZIMAGE_INTELLECTUALGENRE");
  // Text, although the dates of ZIMAGE and ZVARIANT are read as real numbers. It has to be parsed
  // before it can be compared with them.
  r.ZIMAGE_DATECREATED = in.template get<std::string>("ZIMAGE_DATECREATED");
  r.ZIMAGE_ISOCOUNTRYCODE = in.template get<std::string>("ZIMAGE_ISOCOUNTRYCODE");
  r.ZIMAGE_SCENE = in.template get<std::string>("ZIMAGE_SCENE");
  r.ZIMAGE_STATE = in.template get<std::string>("ZIMAGE_STATE");
  r.ZSTATUS_SOURCE = in.template get<std::string>("ZSTATUS_SOURCE");
  r.ZSTATUS_USAGETERMS = in.template get<std::string>("ZSTATUS_USAGETERMS");
  r.ZSTATUS_JOBIDENTIFIER = in.template get<std::string>("ZSTATUS_JOBIDENTIFIER");
  r.ZSTATUS_PROVIDER = in.template get<std::string>("ZSTATUS_PROVIDER");
  r.ZSTATUS_INSTRUCTIONS = in.template get<std::string>("ZSTATUS_INSTRUCTIONS");
  r.ZSTATUS_COPYRIGHTNOTICE = in.template get<std::string>("ZSTATUS_COPYRIGHTNOTICE");
  r.ZSTATUS_TITLE = in.template get<std::string>("ZSTATUS_TITLE");
  // Read independently of ZBASIC_LABEL; nothing here makes the number and the text agree.
  r.ZCOLOR_TAG_INDEX = in.template get<std::int64_t>("ZCOLOR_TAG_INDEX");
  r.ZCONTENT_CATEGORY = in.template get<std::string>("ZCONTENT_CATEGORY");
  r.ZCONTENT_SUPPLEMENTALCATEGORIES = in.template get<std::string>("ZCONTENT_SUPPLEMENTALCATEGORIES");
  r.ZIMAGE_COUNTRY = in.template get<std::string>("ZIMAGE_COUNTRY");
  r.ZGETTY_PARENTMEID = in.template get<std::string>("ZGETTY_PARENTMEID");
  r.ZGETTY_ORIGINALFILENAME = in.template get<std::string>("ZGETTY_ORIGINALFILENAME");
  r.ZGETTY_PERSONALITY = in.template get<std::string>("ZGETTY_PERSONALITY");
  return r;
}

}  // namespace

ZVARIANTMETADATA ZVARIANTMETADATA::decode(const core::db::Row& row) {
  return decodeVariantMetadata(ByName<ZVARIANTMETADATA>{row});
}

// The 41 has to follow the size of ZVARIANTMETADATA::columns. In a joined statement the offset
// given to fieldPositions is what keeps this Z_ENT and Z_PK apart from the columns of the same
// names in the layer and the variant.
ZVARIANTMETADATA ZVARIANTMETADATA::decode(const core::db::Statement& statement, const FieldPositions<41>& at) {
  return decodeVariantMetadata(ByPosition<ZVARIANTMETADATA>{statement, at});
}

// Most of these fields are text, so neither the compiler nor, as a rule, SQLite objects if
// fields() and `columns` drift apart in order. Change the two together.
std::vector<core::db::DatabaseValue> ZVARIANTMETADATA::values() const {
  return std::apply([](const auto&... fields) { return rowValues(fields...); }, fields());
}

void ZVARIANTMETADATA::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

namespace {

// Three keys are required, and the adjustments are all optional. A name missing from
// ZVARIANTLAYER::columns does not build.
template <class In>
ZVARIANTLAYER decodeVariantLayer(const In& in) {
  ZVARIANTLAYER r;
  // Tells the kinds of layer apart: kLayerRotationsQuery picks the default layers by it. That is
  // why a layer without it is refused, while a variant may lack its Z_ENT.
  r.Z_ENT = in.template require<std::int64_t>("Z_ENT");
  r.Z_PK = in.template require<std::int64_t>("Z_PK");
  r.ZINDEX = in.template get<std::int64_t>("ZINDEX");
  // May be absent, so a layer without metadata decodes normally.
  r.ZMETADATA = in.template get<std::int64_t>("ZMETADATA");
  // Ties the layer to its variant, and the joined layer rows are ordered by variant. A layer
  // without this key throws, so later code need not deal with one that belongs to no variant.
  r.ZVARIANT = in.template require<std::int64_t>("ZVARIANT");
  // For this and the other adjustments, absent means that the row gave no usable value, which is
  // not the same as 0. Real numbers have no short path in columnField: even when decoding by
  // position they go through a DatabaseValue and convertValue.
  r.ZBRIGHTNESS = in.template get<double>("ZBRIGHTNESS");
  r.ZBWBLUE = in.template get<double>("ZBWBLUE");
  r.ZBWCYAN = in.template get<double>("ZBWCYAN");
  r.ZBWDARKTONEHUE = in.template get<double>("ZBWDARKTONEHUE");
  r.ZBWDARKTONESATURATION = in.template get<double>("ZBWDARKTONESATURATION");
  // The other ZBW values are read whether this is true, false or absent, so code that uses them
  // has to look at the flag itself.
  r.ZBWENABLED = in.template get<bool>("ZBWENABLED");
  r.ZBWGREEN = in.template get<double>("ZBWGREEN");
  r.ZBWLIGHTTONEHUE = in.template get<double>("ZBWLIGHTTONEHUE");
  r.ZBWLIGHTTONESATURATION = in.template get<double>("ZBWLIGHTTONESATURATION");
  r.ZBWMAGENTA = in.template get<double>("ZBWMAGENTA");
  r.ZBWRED = in.template get<double>("ZBWRED");
  r.ZBWYELLOW = in.template get<double>("ZBWYELLOW");
  r.ZCANVASSIZE = in.template get<std::string>("ZCANVASSIZE");
  r.ZCLARITY = in.template get<double>("ZCLARITY");
  r.ZCLARITYMETHOD = in.template get<std::int64_t>("ZCLARITYMETHOD");
  r.ZCLARITYSTRUCTURE = in.template get<double>("ZCLARITYSTRUCTURE");
  r.ZCLEANLONGEXPOSUREAMOUNT = in.template get<double>("ZCLEANLONGEXPOSUREAMOUNT");
  r.ZCNRAMOUNT = in.template get<double>("ZCNRAMOUNT");
  // Like the curves, the crop and the spots further down, this stays the text the column holds.
  // Nothing is parsed here, so malformed content shows up only where the value is used.
  r.ZCOLORBALANCE = in.template get<std::string>("ZCOLORBALANCE");
  r.ZCOLORCORRECTIONS = in.template get<std::string>("ZCOLORCORRECTIONS");
  r.ZCONTRAST = in.template get<double>("ZCONTRAST");
  r.ZCORRESPONDINGPOINTS = in.template get<std::string>("ZCORRESPONDINGPOINTS");
  r.ZCROP = in.template get<std::string>("ZCROP");
  r.ZCROPOUTSIDEIMAGE = in.template get<bool>("ZCROPOUTSIDEIMAGE");
  r.ZENABLED = in.template get<bool>("ZENABLED");
  r.ZEXPOSURE = in.template get<double>("ZEXPOSURE");
  r.ZFILMCURVE = in.template get<std::string>("ZFILMCURVE");
  r.ZFINEGRAINAMOUNT = in.template get<double>("ZFINEGRAINAMOUNT");
  // An integer and not a bool, so values other than 0 and 1 survive. ZLENSCHROMABRORIGIN and ZFLIP
  // are kept as numbers in the same way.
  r.ZGEOMETRYCANVASCLIPPING = in.template get<std::int64_t>("ZGEOMETRYCANVASCLIPPING");
  r.ZGEOMETRYKEYSTONEAMOUNT = in.template get<double>("ZGEOMETRYKEYSTONEAMOUNT");
  r.ZGEOMETRYKEYSTONEASPECT = in.template get<double>("ZGEOMETRYKEYSTONEASPECT");
  r.ZGEOMETRYKEYSTONEFOCALLENGTH = in.template get<double>("ZGEOMETRYKEYSTONEFOCALLENGTH");
  r.ZGEOMETRYKEYSTONETILTX = in.template get<double>("ZGEOMETRYKEYSTONETILTX");
  r.ZGEOMETRYKEYSTONETILTY = in.template get<double>("ZGEOMETRYKEYSTONETILTY");
  r.ZGRADATIONCURVE = in.template get<std::string>("ZGRADATIONCURVE");
  r.ZGRADATIONCURVEBLUE = in.template get<std::string>("ZGRADATIONCURVEBLUE");
  r.ZGRADATIONCURVEGREEN = in.template get<std::string>("ZGRADATIONCURVEGREEN");
  r.ZGRADATIONCURVERED = in.template get<std::string>("ZGRADATIONCURVERED");
  r.ZGRADATIONCURVEY = in.template get<std::string>("ZGRADATIONCURVEY");
  r.ZHIGHLIGHTRECOVERY = in.template get<double>("ZHIGHLIGHTRECOVERY");
  r.ZIMAGEDIMENSIONS = in.template get<std::string>("ZIMAGEDIMENSIONS");
  r.ZLENSAPERTURE = in.template get<double>("ZLENSAPERTURE");
  r.ZLENSCHROMABRENABLED = in.template get<bool>("ZLENSCHROMABRENABLED");
  r.ZLENSCHROMABRORIGIN = in.template get<std::int64_t>("ZLENSCHROMABRORIGIN");
  r.ZLENSCOLORCASTENABLED = in.template get<bool>("ZLENSCOLORCASTENABLED");
  r.ZLENSCUSTOMCHROMABR = in.template get<std::string>("ZLENSCUSTOMCHROMABR");
  r.ZLENSCUSTOMCHROMABRNAME = in.template get<std::string>("ZLENSCUSTOMCHROMABRNAME");
  r.ZLENSDEFAULTCHROMABR = in.template get<std::string>("ZLENSDEFAULTCHROMABR");
  r.ZLENSDISTORTION = in.template get<std::string>("ZLENSDISTORTION");
  r.ZLENSDUSTREMOVALENABLED = in.template get<bool>("ZLENSDUSTREMOVALENABLED");
  r.ZLENSFOCALLENGTH = in.template get<double>("ZLENSFOCALLENGTH");
  // Three columns with similar names differ in type: this one is a flag, ZLENSLIGHTFALLOFF is text
  // and ZLENSLCCLIGHTFALLOFFAMOUNT is a real number. Reading one with the type of another would
  // compile only as far as the record's field allows, and would change the value.
  r.ZLENSLCCLIGHTFALLOFF = in.template get<bool>("ZLENSLCCLIGHTFALLOFF");
  r.ZLENSLIGHTFALLOFF = in.template get<std::string>("ZLENSLIGHTFALLOFF");
  r.ZLENSLCCLIGHTFALLOFFAMOUNT = in.template get<double>("ZLENSLCCLIGHTFALLOFFAMOUNT");
  r.ZLENSLCCBITMAPHASH = in.template get<std::string>("ZLENSLCCBITMAPHASH");
  r.ZLENSOPTICCENTER = in.template get<std::string>("ZLENSOPTICCENTER");
  r.ZLENSOPTICCENTERENABLED = in.template get<bool>("ZLENSOPTICCENTERENABLED");
  r.ZLENSIDGUID = in.template get<std::string>("ZLENSIDGUID");
  r.ZLENSREVISIONIDGUID = in.template get<std::string>("ZLENSREVISIONIDGUID");
  r.ZLENSPURPLEFRINGINGAMOUNT = in.template get<double>("ZLENSPURPLEFRINGINGAMOUNT");
  r.ZLENSRADIALBLUR = in.template get<std::string>("ZLENSRADIALBLUR");
  // A single real number; ZLENSSHIFTXY is a separate column, read as text. Neither is derived from
  // the other.
  r.ZLENSSHIFT = in.template get<double>("ZLENSSHIFT");
  r.ZLENSSHIFTDIRECTION = in.template get<double>("ZLENSSHIFTDIRECTION");
  r.ZLENSTILT = in.template get<double>("ZLENSTILT");
  r.ZLENSTILTDIRECTION = in.template get<double>("ZLENSTILTDIRECTION");
  r.ZLENSVIGNETTING = in.template get<std::string>("ZLENSVIGNETTING");
  r.ZLEVELSHIGHLIGHT = in.template get<std::string>("ZLEVELSHIGHLIGHT");
  r.ZLEVELSSHADOW = in.template get<std::string>("ZLEVELSSHADOW");
  r.ZLEVELSTARGETENABLE = in.template get<bool>("ZLEVELSTARGETENABLE");
  r.ZLEVELSTARGETHIGHLIGHT = in.template get<std::string>("ZLEVELSTARGETHIGHLIGHT");
  r.ZLEVELSTARGETSHADOW = in.template get<std::string>("ZLEVELSTARGETSHADOW");
  r.ZMASKUUID = in.template get<std::string>("ZMASKUUID");
  r.ZMIDTONE = in.template get<std::string>("ZMIDTONE");
  r.ZMOIRE = in.template get<std::string>("ZMOIRE");
  r.ZNAME = in.template get<std::string>("ZNAME");
  r.ZNOISEREDUCTIONAMOUNT = in.template get<double>("ZNOISEREDUCTIONAMOUNT");
  r.ZRELATIVEDUST = in.template get<std::string>("ZRELATIVEDUST");
  r.ZRELATIVESPOTS = in.template get<std::string>("ZRELATIVESPOTS");
  // kLayerRotationsQuery reads the same column directly for the default layers, so a change in how
  // rotation is interpreted concerns both paths.
  r.ZROTATION = in.template get<double>("ZROTATION");
  r.ZSATURATION = in.template get<double>("ZSATURATION");
  r.ZSHADOWRECOVERY = in.template get<double>("ZSHADOWRECOVERY");
  r.ZSPOTS = in.template get<std::string>("ZSPOTS");
  r.ZSTYLEMODIFIED = in.template get<bool>("ZSTYLEMODIFIED");
  r.ZSTYLESOURCE = in.template get<std::string>("ZSTYLESOURCE");
  r.ZSTYLEUUID = in.template get<std::string>("ZSTYLEUUID");
  r.ZSURFACESMOOTHNESSAMOUNT = in.template get<double>("ZSURFACESMOOTHNESSAMOUNT");
  r.ZUSMAMOUNT = in.template get<double>("ZUSMAMOUNT");
  r.ZUSMRADIUS = in.template get<double>("ZUSMRADIUS");
  r.ZUSMTHRESHOLD = in.template get<double>("ZUSMTHRESHOLD");
  // Text here, whereas ZEXP_WHITEBALANCE of ZIMAGE is an integer; the two cannot be compared
  // directly.
  r.ZWHITEBALANCE = in.template get<std::string>("ZWHITEBALANCE");
  r.ZICCPROFILE = in.template get<std::string>("ZICCPROFILE");
  r.ZLENSLCC = in.template get<std::string>("ZLENSLCC");
  r.ZLENSSHIFTXY = in.template get<std::string>("ZLENSSHIFTXY");
  r.ZLENSCHROMAFRINGING = in.template get<std::string>("ZLENSCHROMAFRINGING");
  r.ZFLIP = in.template get<std::int64_t>("ZFLIP");
  r.ZNOISEDETAILSAMOUNT = in.template get<double>("ZNOISEDETAILSAMOUNT");
  r.ZLAYERSELECTPOINT = in.template get<std::string>("ZLAYERSELECTPOINT");
  r.ZFILMGRAINAMOUNT = in.template get<double>("ZFILMGRAINAMOUNT");
  r.ZFILMGRAINDENSITY = in.template get<double>("ZFILMGRAINDENSITY");
  r.ZFILMGRAINGRANULARITY = in.template get<double>("ZFILMGRAINGRANULARITY");
  r.ZFILMGRAINTYPE = in.template get<std::int64_t>("ZFILMGRAINTYPE");
  r.ZTECHNICALPROCESSINGMETHOD = in.template get<std::int64_t>("ZTECHNICALPROCESSINGMETHOD");
  // Shadow, midtone and highlight have columns of their own next to ZCOLORBALANCE. If one is
  // absent, none of the others is put in its place.
  r.ZCOLORBALANCESHADOW = in.template get<std::string>("ZCOLORBALANCESHADOW");
  r.ZCOLORBALANCEMIDTONE = in.template get<std::string>("ZCOLORBALANCEMIDTONE");
  r.ZCOLORBALANCEHIGHLIGHT = in.template get<std::string>("ZCOLORBALANCEHIGHLIGHT");
  r.ZLENSDIFFRACTIONCORRECTIONENABLED = in.template get<bool>("ZLENSDIFFRACTIONCORRECTIONENABLED");
  r.ZUSMMETHOD = in.template get<std::int64_t>("ZUSMMETHOD");
  r.ZUSMHALOCONTROL = in.template get<double>("ZUSMHALOCONTROL");
  // An absent opacity is not turned into full or zero opacity here; the code that uses the record
  // has to choose.
  r.ZOPACITY = in.template get<double>("ZOPACITY");
  r.ZWHITERECOVERY = in.template get<double>("ZWHITERECOVERY");
  r.ZBLACKRECOVERY = in.template get<double>("ZBLACKRECOVERY");
  r.ZDEHAZEAMOUNT = in.template get<double>("ZDEHAZEAMOUNT");
  r.ZDEHAZECOLOR = in.template get<std::string>("ZDEHAZECOLOR");
  r.ZDEHAZELEVELLOW = in.template get<std::string>("ZDEHAZELEVELLOW");
  r.ZDEHAZELEVELHIGH = in.template get<std::string>("ZDEHAZELEVELHIGH");
  return r;
}

}  // namespace

// Costs 120 look-ups by name for a single layer, which adds up when many rows are read; the
// overload below avoids them.
ZVARIANTLAYER ZVARIANTLAYER::decode(const core::db::Row& row) { return decodeVariantLayer(ByName<ZVARIANTLAYER>{row}); }

// A position of -1 for Z_ENT, Z_PK or ZVARIANT makes every row throw, while -1 elsewhere costs
// only that one field. The 120 must match the size of ZVARIANTLAYER::columns.
ZVARIANTLAYER ZVARIANTLAYER::decode(const core::db::Statement& statement, const FieldPositions<120>& at) {
  return decodeVariantLayer(ByPosition<ZVARIANTLAYER>{statement, at});
}

std::vector<core::db::DatabaseValue> ZVARIANTLAYER::values() const {
  return std::apply([](const auto&... fields) { return rowValues(fields...); }, fields());
}

// Writes the layer's own row only. The variant and metadata rows that ZVARIANT and ZMETADATA refer
// to need inserts of their own.
void ZVARIANTLAYER::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// The table holds different kinds of collection, told apart by Z_ENT, which is also how the album
// queries pick their rows. The kind is not checked here: what a row does not fill stays absent,
// and the caller has to look at Z_ENT.
ZCOLLECTION ZCOLLECTION::decode(const core::db::Row& row) {
  ZCOLLECTION r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZCAPTURECOUNTER = field<std::int64_t>(row, "ZCAPTURECOUNTER");
  r.ZCAPTURECOUNTERINCREMENT = field<std::int64_t>(row, "ZCAPTURECOUNTERINCREMENT");
  r.ZCAPTURENAMINGNAME = field<std::string>(row, "ZCAPTURENAMINGNAME");
  r.ZCAPTURENAMINGTOKENBASEDFORMAT = field<std::string>(row, "ZCAPTURENAMINGTOKENBASEDFORMAT");
  r.ZCOLLAPSED = field<bool>(row, "ZCOLLAPSED");
  // kAddedAlbumsQuery compares this, and kModifiedAlbumsQuery the next one, with seconds since
  // 1970. NULL never satisfies >=, so an album without the date in question is not reported.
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
  // This and the following references are read as bare integers: no row behind them is loaded or
  // checked for existence.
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
  // kSessionTrashLocationQuery looks for this value, preferring the row of the entity bound to it.
  // The counts of kept images then leave out what lies there: with 7 here, an image at location 7
  // is dropped, while one at 8 or without a location stays.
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

// Lists the 45 fields in the order in which decode reads them. Many neighbours are integers, such
// as ZCAPTURECOLLECTION and ZCOMPAREVARIANT, so the compiler would not catch two that changed
// places.
std::vector<core::db::DatabaseValue> ZCOLLECTION::values() const {
  return rowValues(Z_ENT, Z_PK, ZCAPTURECOUNTER, ZCAPTURECOUNTERINCREMENT, ZCAPTURENAMINGNAME,
                   ZCAPTURENAMINGTOKENBASEDFORMAT, ZCOLLAPSED, ZDATECREATED, ZDATEMODIFIED, ZIMPORTCOUNTER,
                   ZIMPORTCOUNTERINCREMENT, ZCOLLECTIONINDEX, ZNAME, ZOUTPUTCOUNTER, ZOUTPUTCOUNTERINCREMENT,
                   ZSELECTEDRECIPENAME, ZSERVEDBYCAPTUREPILOT, ZSORTORDER, ZCAPTURECOLLECTION, ZCOMPAREVARIANT,
                   ZDOCUMENT, ZMOVETOCOLLECTION, ZPARENT, ZPRIMARYVARIANT, ZPROCESSCOLLECTION, ZPROJECT,
                   ZSELECTEDINDOCUMENT, ZTRASHCOLLECTION, ZSELECTIONATTRIBUTES, ZCOLLECTIONSEARCHSTATS,
                   ZCAPTUREDESTINATIONLOCATION, ZPROCESSDESTINATIONLOCATION, ZSELECTSDESTINATIONLOCATION,
                   ZTRASHDESTINATIONLOCATION, ZCAPTURECOLLECTIONOPTIONS, ZPROCESSCOLLECTIONOPTIONS,
                   ZALLIMAGESCOLLECTION, ZLASTCAPTURESCOLLECTION, ZLASTIMPORTSCOLLECTION, ZCONTENTMODIFIEDDATE,
                   ZLASTCAPTUREDIMAGE, ZSEARCHCRITERIA, ZFILTERCRITERIA, ZSMARTCRITERIA, ZFOLDERLOCATION);
}

void ZCOLLECTION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// ZPARENT, ZLEFT and ZRIGHT are taken as stored, and nothing here checks that they fit together.
// An absent ZPARENT stays absent and does not become 0.
ZKEYWORD ZKEYWORD::decode(const core::db::Row& row) {
  ZKEYWORD r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZNAME = field<std::string>(row, "ZNAME");
  r.ZPARENT = field<std::int64_t>(row, "ZPARENT");
  r.ZLEFT = field<std::int64_t>(row, "ZLEFT");
  r.ZRIGHT = field<std::int64_t>(row, "ZRIGHT");
  // Absent is not the same as false, so code that filters on this has to decide what a missing
  // value means.
  r.ZISEXPORTABLE = field<bool>(row, "ZISEXPORTABLE");
  r.ZDESCRIPTION = field<std::string>(row, "ZDESCRIPTION");
  return r;
}

std::vector<core::db::DatabaseValue> ZKEYWORD::values() const {
  return rowValues(Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT, ZISEXPORTABLE, ZDESCRIPTION);
}

void ZKEYWORD::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// The record carries no list of its images; ZSTACKIMAGELINK rows pair an image with a stack, one
// row for each pair.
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
  return rowValues(Z_ENT, Z_PK, ZINDEX, ZOUTLINE, ZSORTORDER, ZCOLLECTION, ZPICKEDIMAGE);
}

void ZSTACK::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// Nothing is required, unlike in the collection links below, so ZIMAGE or ZSTACK may be absent and
// has to be tested before it is followed.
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
  return rowValues(Z_ENT, Z_PK, ZINDEX, ZIMAGE, ZSTACK);
}

void ZSTACKIMAGELINK::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// A link with one end missing would be of no use, so all four columns are required and the first
// one without a value throws. A NULL in ZIMAGE alone gives "The ZIMAGEINCOLLECTION row has no
// value in its required column ZIMAGE".
ZIMAGEINCOLLECTION ZIMAGEINCOLLECTION::decode(const core::db::Row& row) {
  ZIMAGEINCOLLECTION r;
  // The table name passed here serves the error message only; the look-up uses just the column
  // name.
  r.Z_ENT = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "Z_PK");
  r.ZCOLLECTION = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "ZCOLLECTION");
  r.ZIMAGE = requiredField<std::int64_t>(row, "ZIMAGEINCOLLECTION", "ZIMAGE");
  return r;
}

std::vector<core::db::DatabaseValue> ZIMAGEINCOLLECTION::values() const {
  return rowValues(Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE);
}

void ZIMAGEINCOLLECTION::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

// Links a variant, not an image, to a collection, and refuses incomplete rows in the same way as
// ZIMAGEINCOLLECTION. No partly filled link is ever returned.
ZVARIANTINCOLLECTION ZVARIANTINCOLLECTION::decode(const core::db::Row& row) {
  ZVARIANTINCOLLECTION r;
  r.Z_ENT = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "Z_ENT");
  r.Z_PK = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "Z_PK");
  r.ZCOLLECTION = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "ZCOLLECTION");
  r.ZVARIANT = requiredField<std::int64_t>(row, "ZVARIANTINCOLLECTION", "ZVARIANT");
  return r;
}

std::vector<core::db::DatabaseValue> ZVARIANTINCOLLECTION::values() const {
  return rowValues(Z_ENT, Z_PK, ZCOLLECTION, ZVARIANT);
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
  // The keys above are required, but these two settings are not. An absent ZMANUALSORTINDEX means
  // that no position was read, not position 0.
  r.ZCOLLAPSED = field<bool>(row, "ZCOLLAPSED");
  r.ZMANUALSORTINDEX = field<std::int64_t>(row, "ZMANUALSORTINDEX");
  return r;
}

std::vector<core::db::DatabaseValue> ZIMAGEINCOLLECTIONPROPERTIES::values() const {
  return rowValues(Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE, ZCOLLAPSED, ZMANUALSORTINDEX);
}

void ZIMAGEINCOLLECTIONPROPERTIES::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

ZSELECTEDVARIANTS ZSELECTEDVARIANTS::decode(const core::db::Row& row) {
  // The word `struct` is needed: the type has a member of the same name, which hides the type's
  // name inside its member functions. Without it this line would not compile.
  struct ZSELECTEDVARIANTS r;
  r.Z_ENT = field<std::int64_t>(row, "Z_ENT");
  r.Z_PK = field<std::int64_t>(row, "Z_PK");
  r.ZSELECTEDINCOLLECTIONS = field<std::int64_t>(row, "ZSELECTEDINCOLLECTIONS");
  r.ZSELECTEDVARIANTS = field<std::int64_t>(row, "ZSELECTEDVARIANTS");
  return r;
}

std::vector<core::db::DatabaseValue> ZSELECTEDVARIANTS::values() const {
  // Here the last name means the member and not the type, for the same reason as in decode.
  return rowValues(Z_ENT, Z_PK, ZSELECTEDINCOLLECTIONS, ZSELECTEDVARIANTS);
}

void ZSELECTEDVARIANTS::insert(core::db::Database& db) const {
  static const std::string sql = insertText(tableName, columns);
  db.execute(sql, core::db::StatementArguments(values()));
}

}  // namespace tremoline::kit::captureone_detail
