/*
 * Declares one aggregate struct per table, pairing a compile-time table name and column list with
 * the members those columns fill. Rows come in through decode, by name or, for ZVARIANT,
 * ZVARIANTMETADATA and ZVARIANTLAYER, by positions worked out beforehand; they go out through
 * insert, values or, where offered, fields, which lends references instead of building a vector.
 * The records share no state. What binds the parts is order: the column list, the members and the
 * fields tuple have to agree index by index. A member that is not optional is a required column.
 */
#pragma once

// The rows of a Capture One database as plain records: one field per column, named and ordered as
// the table has them. The reader decodes rows into them by column name; the writer (and the test
// fixtures) insert them. A NULL or missing column is an absent field, never 0 or "".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/db/database_value.h"

namespace tremoline::core::db {
// Forward declarations are enough for these three because the header names them solely as
// references in method declarations. Code that creates a database, steps a statement or reads a
// row has to include the header that defines the class.
class Database;
class Row;
class Statement;
}  // namespace tremoline::core::db

namespace tremoline::kit::captureone_detail {

/// Where each field of a record sits among a statement's columns, -1 where it has none: worked out
/// once for a statement (`fieldPositions`), so that its rows are read without a look-up by name.
template <std::size_t N>
using FieldPositions = std::array<int, N>;

/// "INSERT INTO table (columns…) VALUES (?, …)", one placeholder per column in their order.
std::string insertText(std::string_view table, std::span<const std::string_view> columns);

/// A row of "ZIMAGE".
struct ZIMAGE {
  // Static constexpr members are implicitly inline, so many units can include this header without
  // duplicate definitions. The view points at a string literal, which lives for the whole run, so
  // it may be kept without a copy. Name and list go together into insertText(tableName, columns).
  static constexpr std::string_view tableName = "ZIMAGE";
  // The count is written by hand and has to follow the list: one name too many fails to compile,
  // while one too few leaves an empty name at the end with no error. The index links the three
  // lists of the struct: columns[15] is ZIMAGEFILENAME, the member of that name is the sixteenth,
  // and std::get<15>(fields()) refers to it. A new column therefore goes into all three at the
  // same place.
  static constexpr std::array<std::string_view, 56> columns = {"Z_ENT",
                                                               "Z_PK",
                                                               "ZAUTHOR",
                                                               "ZIMAGEUUID",
                                                               "ZINDEX",
                                                               "ZRAWMETADATAMODIFICATIONDATE",
                                                               "ZSETTINGSMODIFICATIONDATE",
                                                               "ZVERSION",
                                                               "ZXMPMETADATAMODIFICATIONDATE",
                                                               "ZIMPORTDATE",
                                                               "ZSIDECARPATH",
                                                               "ZBITMAPHASH",
                                                               "ZDISPLAYNAME",
                                                               "ZISINSIDECATALOG",
                                                               "ZIMAGELOCATION",
                                                               "ZIMAGEFILENAME",
                                                               "ZIMAGECLASSIFICATION",
                                                               "ZISTRASHED",
                                                               "ZWIDTH",
                                                               "ZHEIGHT",
                                                               "ZEXP_DRIVEMODE",
                                                               "ZEXP_FOCALLENGTH",
                                                               "ZEXP_EXPOSUREPROG",
                                                               "ZEXP_FLASHMODE",
                                                               "ZEXP_WHITEBALANCE",
                                                               "ZEXP_METERINGMODE",
                                                               "ZEXP_EXPOSURECOMPENSATION",
                                                               "ZEXP_FORMAT",
                                                               "ZEXP_FLASHCOMPENSATION",
                                                               "ZEXP_COLORSPACE",
                                                               "ZEXP_APERTURE",
                                                               "ZEXP_SHUTTERSPEED",
                                                               "ZEXP_EXPOSUREMODE",
                                                               "ZEXP_DATE",
                                                               "ZCAMERA_SOFTWARE",
                                                               "ZCAMERA_SERIAL",
                                                               "ZCAMERA_FIRMWARE",
                                                               "ZCAMERA_MODEL",
                                                               "ZCAMERA_MAKE",
                                                               "ZCAMERA_OWNER",
                                                               "ZCAMERA_LENS",
                                                               "ZFILE_SIZE",
                                                               "ZPIXELWIDTH",
                                                               "ZPIXELHEIGHT",
                                                               "ZCAMERADISPLAYNAME",
                                                               "ZISO",
                                                               "ZMULTISHOT_SEQUENCEID",
                                                               "ZMULTISHOT_TYPE",
                                                               "ZMULTISHOT_COUNT",
                                                               "ZMULTISHOT_TOTAL",
                                                               "ZGPSALTITUDE",
                                                               "ZGPSLATITUDE",
                                                               "ZGPSLONGITUDE",
                                                               "ZRAWFILEFULLHASH",
                                                               "ZRAWFILEQUICKHASH",
                                                               "ZRAWFILEHASHDATE"};
  // The member order is part of the interface. The struct is an aggregate, so positional
  // initialisation fills the members in this order and designated initialisers have to name them
  // in it: {.ZWIDTH = 6000, .ZHEIGHT = 4000} sets two and leaves the other 54 absent. Declaring a
  // constructor would end both forms.
  std::optional<std::int64_t> Z_ENT;
  // Optional here, although ZVARIANT and ZVARIANTLAYER hold their Z_PK as a plain integer. A row
  // without it still decodes, so test for presence before using it to identify the row:
  // dereferencing an empty optional is undefined behaviour, while value() throws.
  std::optional<std::int64_t> Z_PK;
  std::optional<std::string> ZAUTHOR;
  // Compared as plain text, byte by byte. Two spellings of one identifier that differ in letter
  // case are unequal and land in different map entries, so bring both sides to one case before
  // matching against identifiers from another source.
  std::optional<std::string> ZIMAGEUUID;
  std::optional<std::int64_t> ZINDEX;
  // The dates of this record are plain doubles whose type carries neither unit nor epoch. Turning
  // one into calendar time is up to the code that uses the record, and that code has to apply the
  // same conversion in reverse before it inserts.
  std::optional<double> ZRAWMETADATAMODIFICATIONDATE;
  std::optional<double> ZSETTINGSMODIFICATIONDATE;
  std::optional<std::int64_t> ZVERSION;
  std::optional<double> ZXMPMETADATAMODIFICATIONDATE;
  std::optional<double> ZIMPORTDATE;
  std::optional<std::string> ZSIDECARPATH;
  std::optional<std::string> ZBITMAPHASH;
  std::optional<std::string> ZDISPLAYNAME;
  // This has three states. Writing if (ZISINSIDECATALOG) asks whether a value is present, not
  // whether it is true, so a stored false passes the test. Compare with true, or use
  // value_or(false), when the value itself is meant; the same holds for ZISTRASHED below.
  std::optional<bool> ZISINSIDECATALOG;
  // An integer, not a path. ZVARIANTMETADATA has a ZIMAGE_LOCATION that differs by one underscore
  // and is text, so a slip in a column name given as a string reaches a different kind of data
  // without any complaint from the compiler.
  std::optional<std::int64_t> ZIMAGELOCATION;
  std::optional<std::string> ZIMAGEFILENAME;
  std::optional<std::int64_t> ZIMAGECLASSIFICATION;
  std::optional<bool> ZISTRASHED;
  // ZWIDTH and ZHEIGHT are neighbours of the same type, so exchanging them in just one of the
  // three lists still compiles. With the two names swapped in columns alone, a record of 6000 by
  // 4000 would be inserted as 4000 by 6000.
  std::optional<std::int64_t> ZWIDTH;
  std::optional<std::int64_t> ZHEIGHT;
  std::optional<std::int64_t> ZEXP_DRIVEMODE;
  std::optional<double> ZEXP_FOCALLENGTH;
  std::optional<std::int64_t> ZEXP_EXPOSUREPROG;
  std::optional<std::int64_t> ZEXP_FLASHMODE;
  std::optional<std::int64_t> ZEXP_WHITEBALANCE;
  std::optional<std::int64_t> ZEXP_METERINGMODE;
  // Text, although aperture, shutter speed and focal length are doubles. Arithmetic needs a parse
  // that can fail, and ZEXP_FLASHCOMPENSATION needs the same. A present text of "0" is also a
  // different state from an absent field.
  std::optional<std::string> ZEXP_EXPOSURECOMPENSATION;
  std::optional<std::string> ZEXP_FORMAT;
  std::optional<std::string> ZEXP_FLASHCOMPENSATION;
  std::optional<std::string> ZEXP_COLORSPACE;
  std::optional<double> ZEXP_APERTURE;
  std::optional<double> ZEXP_SHUTTERSPEED;
  std::optional<std::int64_t> ZEXP_EXPOSUREMODE;
  std::optional<double> ZEXP_DATE;
  std::optional<std::string> ZCAMERA_SOFTWARE;
  std::optional<std::string> ZCAMERA_SERIAL;
  std::optional<std::string> ZCAMERA_FIRMWARE;
  std::optional<std::string> ZCAMERA_MODEL;
  std::optional<std::string> ZCAMERA_MAKE;
  std::optional<std::string> ZCAMERA_OWNER;
  std::optional<std::string> ZCAMERA_LENS;
  std::optional<std::int64_t> ZFILE_SIZE;
  // Doubles, unlike the integer ZWIDTH and ZHEIGHT, and independent of them: either pair can be
  // present without the other. Casting to an integer cuts the fraction, so 4000.5 becomes 4000;
  // round on purpose where a whole number is needed.
  std::optional<double> ZPIXELWIDTH;
  std::optional<double> ZPIXELHEIGHT;
  std::optional<std::string> ZCAMERADISPLAYNAME;
  std::optional<std::int64_t> ZISO;
  // Text, while the three ZMULTISHOT members after it are integers. Two absent optionals compare
  // equal, so code that groups rows by this field has to set the absent ones aside first;
  // otherwise all rows without a value fall into one group.
  std::optional<std::string> ZMULTISHOT_SEQUENCEID;
  std::optional<std::int64_t> ZMULTISHOT_TYPE;
  std::optional<std::int64_t> ZMULTISHOT_COUNT;
  std::optional<std::int64_t> ZMULTISHOT_TOTAL;
  // The three ZGPS members are text and are handed over as text. Whoever needs numbers has to
  // parse them and cope with failure, and has to check each one: latitude can be present while
  // longitude is absent, and a present string can still be empty.
  std::optional<std::string> ZGPSALTITUDE;
  std::optional<std::string> ZGPSLATITUDE;
  std::optional<std::string> ZGPSLONGITUDE;
  std::optional<std::string> ZRAWFILEFULLHASH;
  std::optional<std::string> ZRAWFILEQUICKHASH;
  std::optional<double> ZRAWFILEHASHDATE;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZIMAGE decode(const core::db::Row& row);
  /// The fields in column order, for binding them where they are.
  auto fields() const {
    // The method is const, so the tuple holds const references to the members and copies no
    // string. It must not outlive the record: keeping the result of ZIMAGE::decode(row).fields()
    // leaves references into a temporary that is already destroyed. The compiler does not compare
    // this order with columns, so edit the two side by side.
    return std::tie(Z_ENT, Z_PK, ZAUTHOR, ZIMAGEUUID, ZINDEX, ZRAWMETADATAMODIFICATIONDATE, ZSETTINGSMODIFICATIONDATE,
                    ZVERSION, ZXMPMETADATAMODIFICATIONDATE, ZIMPORTDATE, ZSIDECARPATH, ZBITMAPHASH, ZDISPLAYNAME,
                    ZISINSIDECATALOG, ZIMAGELOCATION, ZIMAGEFILENAME, ZIMAGECLASSIFICATION, ZISTRASHED, ZWIDTH, ZHEIGHT,
                    ZEXP_DRIVEMODE, ZEXP_FOCALLENGTH, ZEXP_EXPOSUREPROG, ZEXP_FLASHMODE, ZEXP_WHITEBALANCE,
                    ZEXP_METERINGMODE, ZEXP_EXPOSURECOMPENSATION, ZEXP_FORMAT, ZEXP_FLASHCOMPENSATION, ZEXP_COLORSPACE,
                    ZEXP_APERTURE, ZEXP_SHUTTERSPEED, ZEXP_EXPOSUREMODE, ZEXP_DATE, ZCAMERA_SOFTWARE, ZCAMERA_SERIAL,
                    ZCAMERA_FIRMWARE, ZCAMERA_MODEL, ZCAMERA_MAKE, ZCAMERA_OWNER, ZCAMERA_LENS, ZFILE_SIZE, ZPIXELWIDTH,
                    ZPIXELHEIGHT, ZCAMERADISPLAYNAME, ZISO, ZMULTISHOT_SEQUENCEID, ZMULTISHOT_TYPE, ZMULTISHOT_COUNT,
                    ZMULTISHOT_TOTAL, ZGPSALTITUDE, ZGPSLATITUDE, ZGPSLONGITUDE, ZRAWFILEFULLHASH, ZRAWFILEQUICKHASH,
                    ZRAWFILEHASHDATE);
  }
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZPATHLOCATION".
struct ZPATHLOCATION {
  static constexpr std::string_view tableName = "ZPATHLOCATION";
  // This record has no fields method, so a caller that binds its own statement takes the cells
  // from values. An absent member keeps its place there: with ZVOLUME absent, entry 6 is NULL and
  // ZWINATTRIBUTE stays at entry 7, which keeps the placeholders aligned.
  static constexpr std::array<std::string_view, 8> columns = {
      "Z_ENT", "Z_PK", "ZWINROOT", "ZMACROOT", "ZRELATIVEPATH", "ZISRELATIVE", "ZVOLUME", "ZWINATTRIBUTE"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  // ZWINROOT, ZMACROOT and ZRELATIVEPATH are optional independently of each other. One root may be
  // present without the other, or neither may be, so test the one that is wanted before building a
  // path from it.
  std::optional<std::string> ZWINROOT;
  std::optional<std::string> ZMACROOT;
  std::optional<std::string> ZRELATIVEPATH;
  // The else branch of a comparison with true takes in both false and absent. Where a row that
  // says nothing must be told apart from one that says no, test has_value() first.
  std::optional<bool> ZISRELATIVE;
  std::optional<std::string> ZVOLUME;
  std::optional<std::string> ZWINATTRIBUTE;
  /// The location as logs show it: "Relative Path=...", "Absolute Path=... on volume:..." or
  /// "Undefined path"; "?" stands for an absent part.
  std::string description() const;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZPATHLOCATION decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZVARIANT".
struct ZVARIANT {
  static constexpr std::string_view tableName = "ZVARIANT";
  // The count comes back as FieldPositions<19> in the positional decode below and has to change
  // along with it, as arrays of different length are unrelated types. Positions are indexed like
  // this list, not like the statement: element 10 says where ZIMAGE sits in the query, wherever
  // the query put it, and is -1 if the query leaves ZIMAGE out.
  static constexpr std::array<std::string_view, 19> columns = {"Z_ENT",
                                                               "Z_PK",
                                                               "ZINDEX",
                                                               "ZLASTMETADATAMODIFICATIONDATE",
                                                               "ZRAWMETADATAMODIFICATIONDATE",
                                                               "ZVARIANTUUID",
                                                               "ZXMPMETADATAMODIFICATIONDATE",
                                                               "ZADJUSTMENTLAYER",
                                                               "ZCOMBINEDSETTINGS",
                                                               "ZDEFAULTLAYER",
                                                               "ZIMAGE",
                                                               "ZISMODIFIED",
                                                               "ZCANVASSIZE",
                                                               "ZPROCESSINGENGINE",
                                                               "ZHIGHRESPROCESSCOUNTER",
                                                               "ZLOWRESPROCESSCOUNTER",
                                                               "ZSYNCPROCESSCOUNTER",
                                                               "ZPRODUCTID",
                                                               "ZANNOTATION"};
  std::optional<std::int64_t> Z_ENT;
  // The one member here that cannot express absence, so a row without it makes decode throw
  // instead of giving a record. The braces set it to 0 in a record built by hand, which means a
  // forgotten value is inserted as 0, where a forgotten optional would be inserted as NULL.
  std::int64_t Z_PK = {};
  std::optional<std::int64_t> ZINDEX;
  // An absent optional orders before each present one, so std::max over several of these dates
  // needs no special case: the larger of absent and 5.0 is 5.0, and the result is absent just when
  // both are. std::min does the opposite and lets an absent date win.
  std::optional<double> ZLASTMETADATAMODIFICATIONDATE;
  std::optional<double> ZRAWMETADATAMODIFICATIONDATE;
  std::optional<std::string> ZVARIANTUUID;
  std::optional<double> ZXMPMETADATAMODIFICATIONDATE;
  // Compared with a plain integer, such as the Z_PK of ZVARIANTLAYER, an absent value is unequal
  // to every number, 0 included. Matching this member and the next two against layers therefore
  // needs no presence test, as long as value_or is not applied first.
  std::optional<std::int64_t> ZADJUSTMENTLAYER;
  std::optional<std::int64_t> ZCOMBINEDSETTINGS;
  std::optional<std::int64_t> ZDEFAULTLAYER;
  // Both this and the Z_PK of ZIMAGE are optional, and two absent optionals compare equal. Without
  // a presence test, a variant with no value here would match an image record with no Z_PK. Within
  // this struct the member also hides the type of the same name, which then has to be written as
  // struct ZIMAGE.
  std::optional<std::int64_t> ZIMAGE;
  std::optional<bool> ZISMODIFIED;
  // Undivided text. The name also occurs in ZVARIANTLAYER, as do Z_ENT, Z_PK and ZINDEX, so a
  // query that joins the two tables can yield each of them twice. A bare name does not say which
  // table is meant; the positions passed to decode do.
  std::optional<std::string> ZCANVASSIZE;
  std::optional<std::int64_t> ZPROCESSINGENGINE;
  // Absent is not the same as a count of 0. Raising a counter with value_or(0) + 1 turns an absent
  // one into 1, after which the record no longer shows that the column was NULL.
  std::optional<std::int64_t> ZHIGHRESPROCESSCOUNTER;
  std::optional<std::int64_t> ZLOWRESPROCESSCOUNTER;
  std::optional<std::int64_t> ZSYNCPROCESSCOUNTER;
  std::optional<std::string> ZPRODUCTID;
  std::optional<std::string> ZANNOTATION;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZVARIANT decode(const core::db::Row& row);
  /// Reads the fields from the statement's current row at their positions, converting as `decode`
  /// of that row does.
  static ZVARIANT decode(const core::db::Statement& statement, const FieldPositions<19>& at);
  /// The fields in column order, for binding them where they are.
  auto fields() const {
    // The elements come in two shapes: Z_PK is a reference to a plain integer, the other 18 are
    // references to optionals. Generic code that walks the tuple has to handle both, since
    // has_value() does not compile for element 1.
    return std::tie(Z_ENT, Z_PK, ZINDEX, ZLASTMETADATAMODIFICATIONDATE, ZRAWMETADATAMODIFICATIONDATE, ZVARIANTUUID,
                    ZXMPMETADATAMODIFICATIONDATE, ZADJUSTMENTLAYER, ZCOMBINEDSETTINGS, ZDEFAULTLAYER, ZIMAGE,
                    ZISMODIFIED, ZCANVASSIZE, ZPROCESSINGENGINE, ZHIGHRESPROCESSCOUNTER, ZLOWRESPROCESSCOUNTER,
                    ZSYNCPROCESSCOUNTER, ZPRODUCTID, ZANNOTATION);
  }
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZVARIANTMETADATA".
struct ZVARIANTMETADATA {
  static constexpr std::string_view tableName = "ZVARIANTMETADATA";
  // The order is the table's and does not keep equal prefixes together: ZCONTACT_STATE_PROVINCE
  // follows ZCONTENT_KEYWORDS, and ZCONTENT_CATEGORY follows ZCOLOR_TAG_INDEX. Tidying the list by
  // prefix means moving the members and the tuple in the same way. The count is repeated in
  // FieldPositions<41>.
  static constexpr std::array<std::string_view, 41> columns = {"Z_ENT",
                                                               "Z_PK",
                                                               "ZLAYER",
                                                               "ZBASIC_RATING",
                                                               "ZBASIC_LABEL",
                                                               "ZCONTACT_CREATOR",
                                                               "ZCONTACT_EMAILS",
                                                               "ZCONTACT_PHONES",
                                                               "ZCONTACT_POSTALCODE",
                                                               "ZCONTACT_WEBSITES",
                                                               "ZCONTACT_ADDRESS",
                                                               "ZCONTACT_CITY",
                                                               "ZCONTACT_COUNTRY",
                                                               "ZCONTACT_CREATORSTITLE",
                                                               "ZCONTENT_SUBJECTCODE",
                                                               "ZCONTENT_DESCRIPTIONWRITER",
                                                               "ZCONTENT_HEADLINE",
                                                               "ZCONTENT_DESCRIPTION",
                                                               "ZCONTENT_KEYWORDS",
                                                               "ZCONTACT_STATE_PROVINCE",
                                                               "ZIMAGE_CITY",
                                                               "ZIMAGE_LOCATION",
                                                               "ZIMAGE_INTELLECTUALGENRE",
                                                               "ZIMAGE_DATECREATED",
                                                               "ZIMAGE_ISOCOUNTRYCODE",
                                                               "ZIMAGE_SCENE",
                                                               "ZIMAGE_STATE",
                                                               "ZSTATUS_SOURCE",
                                                               "ZSTATUS_USAGETERMS",
                                                               "ZSTATUS_JOBIDENTIFIER",
                                                               "ZSTATUS_PROVIDER",
                                                               "ZSTATUS_INSTRUCTIONS",
                                                               "ZSTATUS_COPYRIGHTNOTICE",
                                                               "ZSTATUS_TITLE",
                                                               "ZCOLOR_TAG_INDEX",
                                                               "ZCONTENT_CATEGORY",
                                                               "ZCONTENT_SUPPLEMENTALCATEGORIES",
                                                               "ZIMAGE_COUNTRY",
                                                               "ZGETTY_PARENTMEID",
                                                               "ZGETTY_ORIGINALFILENAME",
                                                               "ZGETTY_PERSONALITY"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  // Optional, so a row that names no layer decodes without an error. Code that attaches metadata
  // to layers through this value has to decide what becomes of such rows; filing them under
  // value_or(0) would mix them with rows that really hold 0.
  std::optional<std::int64_t> ZLAYER;
  // A present 0 and an absent rating are two states. value_or(0) is fine for display, but storing
  // its result back in the record and inserting it writes 0 where the column was NULL.
  std::optional<std::int64_t> ZBASIC_RATING;
  std::optional<std::string> ZBASIC_LABEL;
  std::optional<std::string> ZCONTACT_CREATOR;
  // The plural names do not make lists: ZCONTACT_EMAILS, ZCONTACT_PHONES and ZCONTACT_WEBSITES are
  // one string each. Splitting them into entries, and joining entries again before an insert, is
  // left to the caller.
  std::optional<std::string> ZCONTACT_EMAILS;
  std::optional<std::string> ZCONTACT_PHONES;
  std::optional<std::string> ZCONTACT_POSTALCODE;
  std::optional<std::string> ZCONTACT_WEBSITES;
  std::optional<std::string> ZCONTACT_ADDRESS;
  std::optional<std::string> ZCONTACT_CITY;
  std::optional<std::string> ZCONTACT_COUNTRY;
  std::optional<std::string> ZCONTACT_CREATORSTITLE;
  std::optional<std::string> ZCONTENT_SUBJECTCODE;
  std::optional<std::string> ZCONTENT_DESCRIPTIONWRITER;
  std::optional<std::string> ZCONTENT_HEADLINE;
  std::optional<std::string> ZCONTENT_DESCRIPTION;
  // One string, with no tie in the types to the ZKEYWORD records. Changing a ZKEYWORD leaves this
  // text as it was, so code that edits keywords has to treat the two as separate data.
  std::optional<std::string> ZCONTENT_KEYWORDS;
  std::optional<std::string> ZCONTACT_STATE_PROVINCE;
  std::optional<std::string> ZIMAGE_CITY;
  std::optional<std::string> ZIMAGE_LOCATION;
  std::optional<std::string> ZIMAGE_INTELLECTUALGENRE;
  // Text, whereas ZDATECREATED in ZCOLLECTION and ZEXP_DATE in ZIMAGE are doubles. It has to be
  // parsed before it can be compared with them, and sorting by it orders the characters, which
  // matches the order in time just for formats that put the year first with fixed widths.
  std::optional<std::string> ZIMAGE_DATECREATED;
  std::optional<std::string> ZIMAGE_ISOCOUNTRYCODE;
  std::optional<std::string> ZIMAGE_SCENE;
  std::optional<std::string> ZIMAGE_STATE;
  std::optional<std::string> ZSTATUS_SOURCE;
  std::optional<std::string> ZSTATUS_USAGETERMS;
  std::optional<std::string> ZSTATUS_JOBIDENTIFIER;
  std::optional<std::string> ZSTATUS_PROVIDER;
  std::optional<std::string> ZSTATUS_INSTRUCTIONS;
  std::optional<std::string> ZSTATUS_COPYRIGHTNOTICE;
  std::optional<std::string> ZSTATUS_TITLE;
  // An integer that stands apart from the text in ZBASIC_LABEL; either can be present alone. It is
  // signed and comes from stored data, so before it selects an entry in a table of colours, check
  // that it is present, not negative and below the table's size.
  std::optional<std::int64_t> ZCOLOR_TAG_INDEX;
  std::optional<std::string> ZCONTENT_CATEGORY;
  std::optional<std::string> ZCONTENT_SUPPLEMENTALCATEGORIES;
  std::optional<std::string> ZIMAGE_COUNTRY;
  std::optional<std::string> ZGETTY_PARENTMEID;
  std::optional<std::string> ZGETTY_ORIGINALFILENAME;
  std::optional<std::string> ZGETTY_PERSONALITY;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZVARIANTMETADATA decode(const core::db::Row& row);
  /// Reads the fields from the statement's current row at their positions, converting as `decode`
  /// of that row does.
  static ZVARIANTMETADATA decode(const core::db::Statement& statement, const FieldPositions<41>& at);
  /// The fields in column order, for binding them where they are.
  auto fields() const {
    // 36 of the 41 elements have one type, a reference to an optional string, so a mistake in the
    // order hardly ever shows up as a type error. If ZCONTACT_CITY and ZCONTACT_COUNTRY changed
    // places here alone, a city would be bound to the country column and the country to the city
    // column.
    return std::tie(Z_ENT, Z_PK, ZLAYER, ZBASIC_RATING, ZBASIC_LABEL, ZCONTACT_CREATOR, ZCONTACT_EMAILS,
                    ZCONTACT_PHONES, ZCONTACT_POSTALCODE, ZCONTACT_WEBSITES, ZCONTACT_ADDRESS, ZCONTACT_CITY,
                    ZCONTACT_COUNTRY, ZCONTACT_CREATORSTITLE, ZCONTENT_SUBJECTCODE, ZCONTENT_DESCRIPTIONWRITER,
                    ZCONTENT_HEADLINE, ZCONTENT_DESCRIPTION, ZCONTENT_KEYWORDS, ZCONTACT_STATE_PROVINCE, ZIMAGE_CITY,
                    ZIMAGE_LOCATION, ZIMAGE_INTELLECTUALGENRE, ZIMAGE_DATECREATED, ZIMAGE_ISOCOUNTRYCODE, ZIMAGE_SCENE,
                    ZIMAGE_STATE, ZSTATUS_SOURCE, ZSTATUS_USAGETERMS, ZSTATUS_JOBIDENTIFIER, ZSTATUS_PROVIDER,
                    ZSTATUS_INSTRUCTIONS, ZSTATUS_COPYRIGHTNOTICE, ZSTATUS_TITLE, ZCOLOR_TAG_INDEX, ZCONTENT_CATEGORY,
                    ZCONTENT_SUPPLEMENTALCATEGORIES, ZIMAGE_COUNTRY, ZGETTY_PARENTMEID, ZGETTY_ORIGINALFILENAME,
                    ZGETTY_PERSONALITY);
  }
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZVARIANTLAYER".
struct ZVARIANTLAYER {
  static constexpr std::string_view tableName = "ZVARIANTLAYER";
  // The longest record gains most from the positional decode: finding each column by name takes
  // 120 look-ups a row, or 120,000 for a thousand rows, while positions are worked out once for
  // the statement. The 120 in FieldPositions<120> has to stay equal to this count.
  static constexpr std::array<std::string_view, 120> columns = {"Z_ENT",
                                                                "Z_PK",
                                                                "ZINDEX",
                                                                "ZMETADATA",
                                                                "ZVARIANT",
                                                                "ZBRIGHTNESS",
                                                                "ZBWBLUE",
                                                                "ZBWCYAN",
                                                                "ZBWDARKTONEHUE",
                                                                "ZBWDARKTONESATURATION",
                                                                "ZBWENABLED",
                                                                "ZBWGREEN",
                                                                "ZBWLIGHTTONEHUE",
                                                                "ZBWLIGHTTONESATURATION",
                                                                "ZBWMAGENTA",
                                                                "ZBWRED",
                                                                "ZBWYELLOW",
                                                                "ZCANVASSIZE",
                                                                "ZCLARITY",
                                                                "ZCLARITYMETHOD",
                                                                "ZCLARITYSTRUCTURE",
                                                                "ZCLEANLONGEXPOSUREAMOUNT",
                                                                "ZCNRAMOUNT",
                                                                "ZCOLORBALANCE",
                                                                "ZCOLORCORRECTIONS",
                                                                "ZCONTRAST",
                                                                "ZCORRESPONDINGPOINTS",
                                                                "ZCROP",
                                                                "ZCROPOUTSIDEIMAGE",
                                                                "ZENABLED",
                                                                "ZEXPOSURE",
                                                                "ZFILMCURVE",
                                                                "ZFINEGRAINAMOUNT",
                                                                "ZGEOMETRYCANVASCLIPPING",
                                                                "ZGEOMETRYKEYSTONEAMOUNT",
                                                                "ZGEOMETRYKEYSTONEASPECT",
                                                                "ZGEOMETRYKEYSTONEFOCALLENGTH",
                                                                "ZGEOMETRYKEYSTONETILTX",
                                                                "ZGEOMETRYKEYSTONETILTY",
                                                                "ZGRADATIONCURVE",
                                                                "ZGRADATIONCURVEBLUE",
                                                                "ZGRADATIONCURVEGREEN",
                                                                "ZGRADATIONCURVERED",
                                                                "ZGRADATIONCURVEY",
                                                                "ZHIGHLIGHTRECOVERY",
                                                                "ZIMAGEDIMENSIONS",
                                                                "ZLENSAPERTURE",
                                                                "ZLENSCHROMABRENABLED",
                                                                "ZLENSCHROMABRORIGIN",
                                                                "ZLENSCOLORCASTENABLED",
                                                                "ZLENSCUSTOMCHROMABR",
                                                                "ZLENSCUSTOMCHROMABRNAME",
                                                                "ZLENSDEFAULTCHROMABR",
                                                                "ZLENSDISTORTION",
                                                                "ZLENSDUSTREMOVALENABLED",
                                                                "ZLENSFOCALLENGTH",
                                                                "ZLENSLCCLIGHTFALLOFF",
                                                                "ZLENSLIGHTFALLOFF",
                                                                "ZLENSLCCLIGHTFALLOFFAMOUNT",
                                                                "ZLENSLCCBITMAPHASH",
                                                                "ZLENSOPTICCENTER",
                                                                "ZLENSOPTICCENTERENABLED",
                                                                "ZLENSIDGUID",
                                                                "ZLENSREVISIONIDGUID",
                                                                "ZLENSPURPLEFRINGINGAMOUNT",
                                                                "ZLENSRADIALBLUR",
                                                                "ZLENSSHIFT",
                                                                "ZLENSSHIFTDIRECTION",
                                                                "ZLENSTILT",
                                                                "ZLENSTILTDIRECTION",
                                                                "ZLENSVIGNETTING",
                                                                "ZLEVELSHIGHLIGHT",
                                                                "ZLEVELSSHADOW",
                                                                "ZLEVELSTARGETENABLE",
                                                                "ZLEVELSTARGETHIGHLIGHT",
                                                                "ZLEVELSTARGETSHADOW",
                                                                "ZMASKUUID",
                                                                "ZMIDTONE",
                                                                "ZMOIRE",
                                                                "ZNAME",
                                                                "ZNOISEREDUCTIONAMOUNT",
                                                                "ZRELATIVEDUST",
                                                                "ZRELATIVESPOTS",
                                                                "ZROTATION",
                                                                "ZSATURATION",
                                                                "ZSHADOWRECOVERY",
                                                                "ZSPOTS",
                                                                "ZSTYLEMODIFIED",
                                                                "ZSTYLESOURCE",
                                                                "ZSTYLEUUID",
                                                                "ZSURFACESMOOTHNESSAMOUNT",
                                                                "ZUSMAMOUNT",
                                                                "ZUSMRADIUS",
                                                                "ZUSMTHRESHOLD",
                                                                "ZWHITEBALANCE",
                                                                "ZICCPROFILE",
                                                                "ZLENSLCC",
                                                                "ZLENSSHIFTXY",
                                                                "ZLENSCHROMAFRINGING",
                                                                "ZFLIP",
                                                                "ZNOISEDETAILSAMOUNT",
                                                                "ZLAYERSELECTPOINT",
                                                                "ZFILMGRAINAMOUNT",
                                                                "ZFILMGRAINDENSITY",
                                                                "ZFILMGRAINGRANULARITY",
                                                                "ZFILMGRAINTYPE",
                                                                "ZTECHNICALPROCESSINGMETHOD",
                                                                "ZCOLORBALANCESHADOW",
                                                                "ZCOLORBALANCEMIDTONE",
                                                                "ZCOLORBALANCEHIGHLIGHT",
                                                                "ZLENSDIFFRACTIONCORRECTIONENABLED",
                                                                "ZUSMMETHOD",
                                                                "ZUSMHALOCONTROL",
                                                                "ZOPACITY",
                                                                "ZWHITERECOVERY",
                                                                "ZBLACKRECOVERY",
                                                                "ZDEHAZEAMOUNT",
                                                                "ZDEHAZECOLOR",
                                                                "ZDEHAZELEVELLOW",
                                                                "ZDEHAZELEVELHIGH"};
  // Z_ENT, Z_PK and ZVARIANT are the required members of this record; the other 117 are optional.
  // A row that lacks one of the three is refused by decode as a whole, so it cannot turn up as a
  // layer that belongs to variant 0.
  std::int64_t Z_ENT = {};
  std::int64_t Z_PK = {};
  std::optional<std::int64_t> ZINDEX;
  std::optional<std::int64_t> ZMETADATA;
  // Plain here, as is the Z_PK of ZVARIANT, so the two can be compared and used as map keys
  // without a presence test. A hand-built layer has to set it, because its default of 0 is
  // inserted like any other number.
  std::int64_t ZVARIANT = {};
  // Absent and 0.0 stay apart when a layer is decoded and inserted again. Apply a default where
  // the number is used, not in the record, or the insert will store numbers in columns that held
  // NULL.
  std::optional<double> ZBRIGHTNESS;
  std::optional<double> ZBWBLUE;
  std::optional<double> ZBWCYAN;
  std::optional<double> ZBWDARKTONEHUE;
  std::optional<double> ZBWDARKTONESATURATION;
  // The ZBW amounts are optional independently of this switch, so they can be present while it is
  // false or absent. A present amount is thus no sign that the switch is on; read both.
  std::optional<bool> ZBWENABLED;
  std::optional<double> ZBWGREEN;
  std::optional<double> ZBWLIGHTTONEHUE;
  std::optional<double> ZBWLIGHTTONESATURATION;
  std::optional<double> ZBWMAGENTA;
  std::optional<double> ZBWRED;
  std::optional<double> ZBWYELLOW;
  std::optional<std::string> ZCANVASSIZE;
  std::optional<double> ZCLARITY;
  std::optional<std::int64_t> ZCLARITYMETHOD;
  std::optional<double> ZCLARITYSTRUCTURE;
  std::optional<double> ZCLEANLONGEXPOSUREAMOUNT;
  std::optional<double> ZCNRAMOUNT;
  // Several members among the doubles are text, such as this one, ZCOLORCORRECTIONS,
  // ZCORRESPONDINGPOINTS and ZCROP. The record passes the text on without looking into it, so the
  // code that parses it has to cope with empty or malformed content.
  std::optional<std::string> ZCOLORBALANCE;
  std::optional<std::string> ZCOLORCORRECTIONS;
  std::optional<double> ZCONTRAST;
  std::optional<std::string> ZCORRESPONDINGPOINTS;
  std::optional<std::string> ZCROP;
  std::optional<bool> ZCROPOUTSIDEIMAGE;
  std::optional<bool> ZENABLED;
  std::optional<double> ZEXPOSURE;
  std::optional<std::string> ZFILMCURVE;
  std::optional<double> ZFINEGRAINAMOUNT;
  // An integer, where the similar looking ZCROPOUTSIDEIMAGE is a bool. Values other than 0 and 1
  // are therefore kept apart; changing the type to bool would fold 2 into true and insert it as
  // something else.
  std::optional<std::int64_t> ZGEOMETRYCANVASCLIPPING;
  std::optional<double> ZGEOMETRYKEYSTONEAMOUNT;
  std::optional<double> ZGEOMETRYKEYSTONEASPECT;
  std::optional<double> ZGEOMETRYKEYSTONEFOCALLENGTH;
  std::optional<double> ZGEOMETRYKEYSTONETILTX;
  std::optional<double> ZGEOMETRYKEYSTONETILTY;
  // The channel order after the first curve is blue, green, red, then ZGRADATIONCURVEY. All five
  // are optional strings, so initialising them by position in the usual red, green, blue order
  // compiles and exchanges red with blue. Name the members when setting them.
  std::optional<std::string> ZGRADATIONCURVE;
  std::optional<std::string> ZGRADATIONCURVEBLUE;
  std::optional<std::string> ZGRADATIONCURVEGREEN;
  std::optional<std::string> ZGRADATIONCURVERED;
  std::optional<std::string> ZGRADATIONCURVEY;
  std::optional<double> ZHIGHLIGHTRECOVERY;
  std::optional<std::string> ZIMAGEDIMENSIONS;
  std::optional<double> ZLENSAPERTURE;
  std::optional<bool> ZLENSCHROMABRENABLED;
  std::optional<std::int64_t> ZLENSCHROMABRORIGIN;
  std::optional<bool> ZLENSCOLORCASTENABLED;
  std::optional<std::string> ZLENSCUSTOMCHROMABR;
  std::optional<std::string> ZLENSCUSTOMCHROMABRNAME;
  std::optional<std::string> ZLENSDEFAULTCHROMABR;
  std::optional<std::string> ZLENSDISTORTION;
  std::optional<bool> ZLENSDUSTREMOVALENABLED;
  std::optional<double> ZLENSFOCALLENGTH;
  // Three similar names have three types: ZLENSLCCLIGHTFALLOFF is a bool, ZLENSLIGHTFALLOFF text
  // and ZLENSLCCLIGHTFALLOFFAMOUNT a double. An optional bool accepts a number by conversion, so
  // assigning an amount of 0.4 here by mistake compiles and stores true.
  std::optional<bool> ZLENSLCCLIGHTFALLOFF;
  std::optional<std::string> ZLENSLIGHTFALLOFF;
  std::optional<double> ZLENSLCCLIGHTFALLOFFAMOUNT;
  std::optional<std::string> ZLENSLCCBITMAPHASH;
  std::optional<std::string> ZLENSOPTICCENTER;
  std::optional<bool> ZLENSOPTICCENTERENABLED;
  std::optional<std::string> ZLENSIDGUID;
  std::optional<std::string> ZLENSREVISIONIDGUID;
  std::optional<double> ZLENSPURPLEFRINGINGAMOUNT;
  std::optional<std::string> ZLENSRADIALBLUR;
  // Amount and direction are optional separately, for the shift as for the tilt below. Code that
  // needs a vector has to find both present, or choose what a missing direction means.
  std::optional<double> ZLENSSHIFT;
  std::optional<double> ZLENSSHIFTDIRECTION;
  std::optional<double> ZLENSTILT;
  std::optional<double> ZLENSTILTDIRECTION;
  std::optional<std::string> ZLENSVIGNETTING;
  std::optional<std::string> ZLEVELSHIGHLIGHT;
  std::optional<std::string> ZLEVELSSHADOW;
  std::optional<bool> ZLEVELSTARGETENABLE;
  std::optional<std::string> ZLEVELSTARGETHIGHLIGHT;
  std::optional<std::string> ZLEVELSTARGETSHADOW;
  std::optional<std::string> ZMASKUUID;
  std::optional<std::string> ZMIDTONE;
  std::optional<std::string> ZMOIRE;
  std::optional<std::string> ZNAME;
  std::optional<double> ZNOISEREDUCTIONAMOUNT;
  std::optional<std::string> ZRELATIVEDUST;
  std::optional<std::string> ZRELATIVESPOTS;
  std::optional<double> ZROTATION;
  std::optional<double> ZSATURATION;
  std::optional<double> ZSHADOWRECOVERY;
  std::optional<std::string> ZSPOTS;
  std::optional<bool> ZSTYLEMODIFIED;
  std::optional<std::string> ZSTYLESOURCE;
  std::optional<std::string> ZSTYLEUUID;
  std::optional<double> ZSURFACESMOOTHNESSAMOUNT;
  // The ZUSM members are not contiguous: amount, radius and threshold have the indexes 91 to 93,
  // method and halo control 111 and 112. Code that copies or compares them as one range of indexes
  // would miss the last two.
  std::optional<double> ZUSMAMOUNT;
  std::optional<double> ZUSMRADIUS;
  std::optional<double> ZUSMTHRESHOLD;
  std::optional<std::string> ZWHITEBALANCE;
  std::optional<std::string> ZICCPROFILE;
  std::optional<std::string> ZLENSLCC;
  // A text column of its own beside the doubles ZLENSSHIFT and ZLENSSHIFTDIRECTION. The record
  // does not derive one from the other, so changing the doubles leaves this text as it was.
  std::optional<std::string> ZLENSSHIFTXY;
  std::optional<std::string> ZLENSCHROMAFRINGING;
  std::optional<std::int64_t> ZFLIP;
  std::optional<double> ZNOISEDETAILSAMOUNT;
  std::optional<std::string> ZLAYERSELECTPOINT;
  std::optional<double> ZFILMGRAINAMOUNT;
  std::optional<double> ZFILMGRAINDENSITY;
  std::optional<double> ZFILMGRAINGRANULARITY;
  std::optional<std::int64_t> ZFILMGRAINTYPE;
  std::optional<std::int64_t> ZTECHNICALPROCESSINGMETHOD;
  // These three strings, at indexes 107 to 109, stand beside ZCOLORBALANCE at index 23 and do not
  // replace it. Copying the colour balance from one layer to another takes all four members.
  std::optional<std::string> ZCOLORBALANCESHADOW;
  std::optional<std::string> ZCOLORBALANCEMIDTONE;
  std::optional<std::string> ZCOLORBALANCEHIGHLIGHT;
  std::optional<bool> ZLENSDIFFRACTIONCORRECTIONENABLED;
  std::optional<std::int64_t> ZUSMMETHOD;
  std::optional<double> ZUSMHALOCONTROL;
  // Zero is not a neutral fallback for each double in this record. value_or(0.0) would read an
  // absent opacity as fully transparent, so choose the default for the member at hand and not from
  // its type.
  std::optional<double> ZOPACITY;
  std::optional<double> ZWHITERECOVERY;
  std::optional<double> ZBLACKRECOVERY;
  std::optional<double> ZDEHAZEAMOUNT;
  std::optional<std::string> ZDEHAZECOLOR;
  std::optional<std::string> ZDEHAZELEVELLOW;
  std::optional<std::string> ZDEHAZELEVELHIGH;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZVARIANTLAYER decode(const core::db::Row& row);
  /// Reads the fields from the statement's current row at their positions, converting as `decode`
  /// of that row does.
  static ZVARIANTLAYER decode(const core::db::Statement& statement, const FieldPositions<120>& at);
  /// The fields in column order, for binding them where they are.
  auto fields() const {
    // Elements 0, 1 and 4 refer to plain integers, the rest to optionals. The tuple is 120
    // references, 960 bytes with 8-byte pointers, however long the strings are. The references
    // follow the record: a member changed after the call shows its new value through the tuple, so
    // finish editing before binding.
    return std::tie(
        Z_ENT, Z_PK, ZINDEX, ZMETADATA, ZVARIANT, ZBRIGHTNESS, ZBWBLUE, ZBWCYAN, ZBWDARKTONEHUE, ZBWDARKTONESATURATION,
        ZBWENABLED, ZBWGREEN, ZBWLIGHTTONEHUE, ZBWLIGHTTONESATURATION, ZBWMAGENTA, ZBWRED, ZBWYELLOW, ZCANVASSIZE,
        ZCLARITY, ZCLARITYMETHOD, ZCLARITYSTRUCTURE, ZCLEANLONGEXPOSUREAMOUNT, ZCNRAMOUNT, ZCOLORBALANCE,
        ZCOLORCORRECTIONS, ZCONTRAST, ZCORRESPONDINGPOINTS, ZCROP, ZCROPOUTSIDEIMAGE, ZENABLED, ZEXPOSURE, ZFILMCURVE,
        ZFINEGRAINAMOUNT, ZGEOMETRYCANVASCLIPPING, ZGEOMETRYKEYSTONEAMOUNT, ZGEOMETRYKEYSTONEASPECT,
        ZGEOMETRYKEYSTONEFOCALLENGTH, ZGEOMETRYKEYSTONETILTX, ZGEOMETRYKEYSTONETILTY, ZGRADATIONCURVE,
        ZGRADATIONCURVEBLUE, ZGRADATIONCURVEGREEN, ZGRADATIONCURVERED, ZGRADATIONCURVEY, ZHIGHLIGHTRECOVERY,
        ZIMAGEDIMENSIONS, ZLENSAPERTURE, ZLENSCHROMABRENABLED, ZLENSCHROMABRORIGIN, ZLENSCOLORCASTENABLED,
        ZLENSCUSTOMCHROMABR, ZLENSCUSTOMCHROMABRNAME, ZLENSDEFAULTCHROMABR, ZLENSDISTORTION, ZLENSDUSTREMOVALENABLED,
        ZLENSFOCALLENGTH, ZLENSLCCLIGHTFALLOFF, ZLENSLIGHTFALLOFF, ZLENSLCCLIGHTFALLOFFAMOUNT, ZLENSLCCBITMAPHASH,
        ZLENSOPTICCENTER, ZLENSOPTICCENTERENABLED, ZLENSIDGUID, ZLENSREVISIONIDGUID, ZLENSPURPLEFRINGINGAMOUNT,
        ZLENSRADIALBLUR, ZLENSSHIFT, ZLENSSHIFTDIRECTION, ZLENSTILT, ZLENSTILTDIRECTION, ZLENSVIGNETTING,
        ZLEVELSHIGHLIGHT, ZLEVELSSHADOW, ZLEVELSTARGETENABLE, ZLEVELSTARGETHIGHLIGHT, ZLEVELSTARGETSHADOW, ZMASKUUID,
        ZMIDTONE, ZMOIRE, ZNAME, ZNOISEREDUCTIONAMOUNT, ZRELATIVEDUST, ZRELATIVESPOTS, ZROTATION, ZSATURATION,
        ZSHADOWRECOVERY, ZSPOTS, ZSTYLEMODIFIED, ZSTYLESOURCE, ZSTYLEUUID, ZSURFACESMOOTHNESSAMOUNT, ZUSMAMOUNT,
        ZUSMRADIUS, ZUSMTHRESHOLD, ZWHITEBALANCE, ZICCPROFILE, ZLENSLCC, ZLENSSHIFTXY, ZLENSCHROMAFRINGING, ZFLIP,
        ZNOISEDETAILSAMOUNT, ZLAYERSELECTPOINT, ZFILMGRAINAMOUNT, ZFILMGRAINDENSITY, ZFILMGRAINGRANULARITY,
        ZFILMGRAINTYPE, ZTECHNICALPROCESSINGMETHOD, ZCOLORBALANCESHADOW, ZCOLORBALANCEMIDTONE, ZCOLORBALANCEHIGHLIGHT,
        ZLENSDIFFRACTIONCORRECTIONENABLED, ZUSMMETHOD, ZUSMHALOCONTROL, ZOPACITY, ZWHITERECOVERY, ZBLACKRECOVERY,
        ZDEHAZEAMOUNT, ZDEHAZECOLOR, ZDEHAZELEVELLOW, ZDEHAZELEVELHIGH);
  }
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZCOLLECTION".
struct ZCOLLECTION {
  static constexpr std::string_view tableName = "ZCOLLECTION";
  // With neither fields nor a positional decode here, the count 45 stands in this one place.
  // Adding a column still means adding the member at the same index, because values promises its
  // cells in column order.
  static constexpr std::array<std::string_view, 45> columns = {"Z_ENT",
                                                               "Z_PK",
                                                               "ZCAPTURECOUNTER",
                                                               "ZCAPTURECOUNTERINCREMENT",
                                                               "ZCAPTURENAMINGNAME",
                                                               "ZCAPTURENAMINGTOKENBASEDFORMAT",
                                                               "ZCOLLAPSED",
                                                               "ZDATECREATED",
                                                               "ZDATEMODIFIED",
                                                               "ZIMPORTCOUNTER",
                                                               "ZIMPORTCOUNTERINCREMENT",
                                                               "ZCOLLECTIONINDEX",
                                                               "ZNAME",
                                                               "ZOUTPUTCOUNTER",
                                                               "ZOUTPUTCOUNTERINCREMENT",
                                                               "ZSELECTEDRECIPENAME",
                                                               "ZSERVEDBYCAPTUREPILOT",
                                                               "ZSORTORDER",
                                                               "ZCAPTURECOLLECTION",
                                                               "ZCOMPAREVARIANT",
                                                               "ZDOCUMENT",
                                                               "ZMOVETOCOLLECTION",
                                                               "ZPARENT",
                                                               "ZPRIMARYVARIANT",
                                                               "ZPROCESSCOLLECTION",
                                                               "ZPROJECT",
                                                               "ZSELECTEDINDOCUMENT",
                                                               "ZTRASHCOLLECTION",
                                                               "ZSELECTIONATTRIBUTES",
                                                               "ZCOLLECTIONSEARCHSTATS",
                                                               "ZCAPTUREDESTINATIONLOCATION",
                                                               "ZPROCESSDESTINATIONLOCATION",
                                                               "ZSELECTSDESTINATIONLOCATION",
                                                               "ZTRASHDESTINATIONLOCATION",
                                                               "ZCAPTURECOLLECTIONOPTIONS",
                                                               "ZPROCESSCOLLECTIONOPTIONS",
                                                               "ZALLIMAGESCOLLECTION",
                                                               "ZLASTCAPTURESCOLLECTION",
                                                               "ZLASTIMPORTSCOLLECTION",
                                                               "ZCONTENTMODIFIEDDATE",
                                                               "ZLASTCAPTUREDIMAGE",
                                                               "ZSEARCHCRITERIA",
                                                               "ZFILTERCRITERIA",
                                                               "ZSMARTCRITERIA",
                                                               "ZFOLDERLOCATION"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  // Counter and increment are optional separately, here and for the import and output pairs below.
  // Adding an increment needs both to be present or a chosen default for each; dereferencing the
  // absent one is undefined behaviour.
  std::optional<std::int64_t> ZCAPTURECOUNTER;
  std::optional<std::int64_t> ZCAPTURECOUNTERINCREMENT;
  std::optional<std::string> ZCAPTURENAMINGNAME;
  std::optional<std::string> ZCAPTURENAMINGTOKENBASEDFORMAT;
  std::optional<bool> ZCOLLAPSED;
  std::optional<double> ZDATECREATED;
  std::optional<double> ZDATEMODIFIED;
  std::optional<std::int64_t> ZIMPORTCOUNTER;
  std::optional<std::int64_t> ZIMPORTCOUNTERINCREMENT;
  // Named ZCOLLECTIONINDEX where ZIMAGE, ZVARIANT, ZVARIANTLAYER, ZSTACK and ZSTACKIMAGELINK have
  // ZINDEX. A template that sorts records by ZINDEX does not compile for this one and needs the
  // member passed in.
  std::optional<std::int64_t> ZCOLLECTIONINDEX;
  std::optional<std::string> ZNAME;
  std::optional<std::int64_t> ZOUTPUTCOUNTER;
  std::optional<std::int64_t> ZOUTPUTCOUNTERINCREMENT;
  std::optional<std::string> ZSELECTEDRECIPENAME;
  std::optional<bool> ZSERVEDBYCAPTUREPILOT;
  std::optional<std::string> ZSORTORDER;
  // Ten neighbours from here to ZTRASHCOLLECTION are optional integers, so a positional
  // initialiser that is off by one puts values into the wrong members and still compiles. Use
  // designated initialisers, for example {.ZPARENT = 12}, which cannot slip.
  std::optional<std::int64_t> ZCAPTURECOLLECTION;
  std::optional<std::int64_t> ZCOMPAREVARIANT;
  std::optional<std::int64_t> ZDOCUMENT;
  std::optional<std::int64_t> ZMOVETOCOLLECTION;
  // The type does not rule out a row that names itself, or two rows that name each other. Code
  // that follows this value from collection to collection should stop at an absent value and also
  // at a row it has already visited, or it may loop for ever.
  std::optional<std::int64_t> ZPARENT;
  std::optional<std::int64_t> ZPRIMARYVARIANT;
  std::optional<std::int64_t> ZPROCESSCOLLECTION;
  std::optional<std::int64_t> ZPROJECT;
  std::optional<std::int64_t> ZSELECTEDINDOCUMENT;
  std::optional<std::int64_t> ZTRASHCOLLECTION;
  std::optional<std::string> ZSELECTIONATTRIBUTES;
  std::optional<std::string> ZCOLLECTIONSEARCHSTATS;
  // The location members hold integers, not paths. Text such as ZMACROOT and ZRELATIVEPATH is in
  // ZPATHLOCATION, and an absent value here has to be handled before any such record is looked up.
  std::optional<std::int64_t> ZCAPTUREDESTINATIONLOCATION;
  std::optional<std::int64_t> ZPROCESSDESTINATIONLOCATION;
  std::optional<std::int64_t> ZSELECTSDESTINATIONLOCATION;
  std::optional<std::int64_t> ZTRASHDESTINATIONLOCATION;
  std::optional<std::int64_t> ZCAPTURECOLLECTIONOPTIONS;
  std::optional<std::int64_t> ZPROCESSCOLLECTIONOPTIONS;
  std::optional<std::int64_t> ZALLIMAGESCOLLECTION;
  std::optional<std::int64_t> ZLASTCAPTURESCOLLECTION;
  std::optional<std::int64_t> ZLASTIMPORTSCOLLECTION;
  // A modification date separate from ZDATEMODIFIED, which stands 31 members earlier. Either can
  // be present alone, so code that looks for the latest change has to consider both.
  std::optional<double> ZCONTENTMODIFIEDDATE;
  std::optional<std::int64_t> ZLASTCAPTUREDIMAGE;
  // An empty string counts as present. To find out whether there is anything to parse in this or
  // the two criteria members after it, test has_value() and then empty().
  std::optional<std::string> ZSEARCHCRITERIA;
  std::optional<std::string> ZFILTERCRITERIA;
  std::optional<std::string> ZSMARTCRITERIA;
  std::optional<std::int64_t> ZFOLDERLOCATION;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZCOLLECTION decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZKEYWORD".
struct ZKEYWORD {
  static constexpr std::string_view tableName = "ZKEYWORD";
  // The list is laid out in rows of four and has to be read across: ZPARENT is index 3 and ZLEFT
  // index 4. Reading it down the aligned columns gives an order that does not match the members.
  static constexpr std::array<std::string_view, 8> columns = {"Z_ENT", "Z_PK",   "ZNAME",         "ZPARENT",
                                                              "ZLEFT", "ZRIGHT", "ZISEXPORTABLE", "ZDESCRIPTION"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  std::optional<std::string> ZNAME;
  // A map from parent to children can use the optional itself as its key, which keeps rows without
  // a parent under the absent key. Keyed by value_or(0), they would share an entry with rows whose
  // ZPARENT is 0.
  std::optional<std::int64_t> ZPARENT;
  // ZLEFT and ZRIGHT are optional separately, and the type sets no order between them. Code that
  // treats them as the ends of a range has to check that both are present and that the left one
  // does not exceed the right one.
  std::optional<std::int64_t> ZLEFT;
  std::optional<std::int64_t> ZRIGHT;
  // The reader decides what absence means: value_or(true) and value_or(false) give opposite
  // answers for a row with NULL here. Settle on one fallback for the whole program, so that two
  // places do not disagree about the same keyword.
  std::optional<bool> ZISEXPORTABLE;
  std::optional<std::string> ZDESCRIPTION;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZKEYWORD decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZSTACK".
struct ZSTACK {
  static constexpr std::string_view tableName = "ZSTACK";
  // Read across, as with ZKEYWORD: ZSORTORDER, the first name of the second row, is index 4. The
  // spaces that align the rows lie between the literals and are not part of the names.
  static constexpr std::array<std::string_view, 7> columns = {"Z_ENT",      "Z_PK",        "ZINDEX",      "ZOUTLINE",
                                                              "ZSORTORDER", "ZCOLLECTION", "ZPICKEDIMAGE"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  std::optional<std::int64_t> ZINDEX;
  std::optional<std::string> ZOUTLINE;
  std::optional<std::string> ZSORTORDER;
  std::optional<std::int64_t> ZCOLLECTION;
  // A value of its own, not a mark on a ZSTACKIMAGELINK row. The types do not ensure that it also
  // occurs as ZIMAGE in a link of this stack, so a look-up among the stack's images has to allow
  // for finding nothing.
  std::optional<std::int64_t> ZPICKEDIMAGE;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZSTACK decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZSTACKIMAGELINK".
struct ZSTACKIMAGELINK {
  static constexpr std::string_view tableName = "ZSTACKIMAGELINK";
  static constexpr std::array<std::string_view, 5> columns = {"Z_ENT", "Z_PK", "ZINDEX", "ZIMAGE", "ZSTACK"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  // Neither unique nor certain to be present as far as the type goes. Links with equal or absent
  // values have no fixed order under std::sort; use std::stable_sort or compare Z_PK second to get
  // the same order on each run.
  std::optional<std::int64_t> ZINDEX;
  // Both ends of this link are optional, unlike those of ZIMAGEINCOLLECTION. A row with an image
  // but no stack, or the reverse, decodes without throwing, so check ZIMAGE and ZSTACK before
  // using either as a link.
  std::optional<std::int64_t> ZIMAGE;
  std::optional<std::int64_t> ZSTACK;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZSTACKIMAGELINK decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZIMAGEINCOLLECTION".
struct ZIMAGEINCOLLECTION {
  static constexpr std::string_view tableName = "ZIMAGEINCOLLECTION";
  static constexpr std::array<std::string_view, 4> columns = {"Z_ENT", "Z_PK", "ZCOLLECTION", "ZIMAGE"};
  // All four members are required, so one missing cell makes decode throw and values yields no
  // NULL for this record. A default-built record is four zeros, which insert would pass on as
  // ordinary numbers, so set each member first.
  std::int64_t Z_ENT = {};
  std::int64_t Z_PK = {};
  // The record does not keep pairs unique: the same ZCOLLECTION and ZIMAGE can occur under two
  // values of Z_PK. Code that counts the images of a collection should gather them in a set, or it
  // counts such an image twice.
  std::int64_t ZCOLLECTION = {};
  std::int64_t ZIMAGE = {};
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZIMAGEINCOLLECTION decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZVARIANTINCOLLECTION".
struct ZVARIANTINCOLLECTION {
  static constexpr std::string_view tableName = "ZVARIANTINCOLLECTION";
  // The shape matches ZIMAGEINCOLLECTION except for the last name. The two types do not convert
  // into each other, but a bare list such as {1, 2, 3, 4} fits both, so spell out the type
  // wherever a function is overloaded for both records.
  static constexpr std::array<std::string_view, 4> columns = {"Z_ENT", "Z_PK", "ZCOLLECTION", "ZVARIANT"};
  std::int64_t Z_ENT = {};
  std::int64_t Z_PK = {};
  std::int64_t ZCOLLECTION = {};
  // Required, and matched directly against the plain Z_PK of ZVARIANT. A number that belongs to an
  // image instead has the same type, so the compiler will not notice if it is assigned here.
  std::int64_t ZVARIANT = {};
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZVARIANTINCOLLECTION decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZIMAGEINCOLLECTIONPROPERTIES".
struct ZIMAGEINCOLLECTIONPROPERTIES {
  static constexpr std::string_view tableName = "ZIMAGEINCOLLECTIONPROPERTIES";
  static constexpr std::array<std::string_view, 6> columns = {"Z_ENT",  "Z_PK",       "ZCOLLECTION",
                                                              "ZIMAGE", "ZCOLLAPSED", "ZMANUALSORTINDEX"};
  // The first four members are required and the last two optional. A record with just the four set
  // is complete: insert writes NULL for ZCOLLAPSED and ZMANUALSORTINDEX.
  std::int64_t Z_ENT = {};
  std::int64_t Z_PK = {};
  std::int64_t ZCOLLECTION = {};
  std::int64_t ZIMAGE = {};
  // ZCOLLECTION has a member of the same name and type. The records do not combine the two, so say
  // which one is meant when both are at hand, and decide on purpose what counts when they differ.
  std::optional<bool> ZCOLLAPSED;
  // Sorting by this member directly puts rows without a value first, before 0 and even before
  // negative numbers. If they should come last, the comparator has to test for presence before it
  // compares the numbers.
  std::optional<std::int64_t> ZMANUALSORTINDEX;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static ZIMAGEINCOLLECTIONPROPERTIES decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

/// A row of "ZSELECTEDVARIANTS".
struct ZSELECTEDVARIANTS {
  static constexpr std::string_view tableName = "ZSELECTEDVARIANTS";
  // The table's own name is also its last column, so ZSELECTEDVARIANTS is both tableName and
  // columns[3]. A search and replace on that string would change two different things.
  static constexpr std::array<std::string_view, 4> columns = {"Z_ENT", "Z_PK", "ZSELECTEDINCOLLECTIONS",
                                                              "ZSELECTEDVARIANTS"};
  std::optional<std::int64_t> Z_ENT;
  std::optional<std::int64_t> Z_PK;
  std::optional<std::int64_t> ZSELECTEDINCOLLECTIONS;
  // A data member may share the name of its class just as long as the class declares no
  // constructor, so adding one would no longer compile. Within the struct the member hides the
  // class name, which is why decode is declared as returning struct ZSELECTEDVARIANTS; dropping
  // that keyword breaks the declaration.
  std::optional<std::int64_t> ZSELECTEDVARIANTS;
  /// Reads the fields by column name; throws DatabaseError when a required one is missing.
  static struct ZSELECTEDVARIANTS decode(const core::db::Row& row);
  /// The values in column order, absent ones as NULL.
  std::vector<core::db::DatabaseValue> values() const;
  /// Inserts every column; a constraint violation throws.
  void insert(core::db::Database& db) const;
};

}  // namespace tremoline::kit::captureone_detail
