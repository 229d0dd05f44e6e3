/*
 * Turns rows of the Luminar catalog's tables, and of migration rows, into plain record structs and
 * back into column lists, and describes the catalog's table kinds. A fromRow reads through the
 * helpers named, at and optionalAt, which throw LuminarRecordDecodingError for a missing column or
 * an unexpected NULL, so a caller gets a complete record or an exception. Where a record has a
 * selection(), its order must match the indices its fromRow uses. An encode result goes to
 * insertLuminarColumns, which builds and runs the INSERT. Separately, structureEntries backs the
 * lookups by LuminarStructure, including lastLocalId, which reports problems by returning nullopt.
 */
#include "kit/luminar/luminar_records.h"

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using platform::LogLevel;

using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;

namespace {

// The text in `what` is spliced between the table and the column, so it must read as the middle of
// a sentence: "The row of the Luminar table 'images' has no column 'width'". Because it never
// returns, the helpers below can dereference their value right after the check.
[[noreturn]] void fail(std::string_view table, std::string_view column, const char* what) {
  throw LuminarRecordDecodingError("The row of the Luminar table '" + std::string(table) + "' " + what + " '" +
                                   std::string(column) + "'");
}

// Reads a required value by column name, so the order of the query's columns does not matter and
// extra columns do no harm. A missing column and a NULL give different messages, which tells a
// changed schema from bad data.
template <class T>
T named(const Row& row, std::string_view table, std::string_view column) {
  if (!row.hasColumn(column)) fail(table, column, "has no column");
  auto value = row.get<T>(column);
  if (!value) fail(table, column, "holds NULL in");
  return std::move(*value);
}

// Reads a required value by position. The name serves the error text alone and is not compared
// with the row's real column, so a query with its columns in another order is not noticed here
// unless the value itself fails to read.
template <class T>
T at(const Row& row, std::string_view table, int index, std::string_view column) {
  // Indices start at 0: a row of two columns holds 0 and 1, and asking for 2 fails as too short.
  if (index >= row.columnCount()) fail(table, column, "is too short to hold");
  auto value = row.get<T>(index);
  if (!value) fail(table, column, "holds NULL in");
  return std::move(*value);
}

// Like at, but a NULL comes back as nullopt. A row that is too short still throws, so an absent
// column is not mistaken for an empty value.
template <class T>
std::optional<T> optionalAt(const Row& row, std::string_view table, int index, std::string_view column) {
  if (index >= row.columnCount()) fail(table, column, "is too short to hold");
  return row.get<T>(index);
}

// SQLite has no boolean storage type, so flags held as bool are written as the integers 1 and 0.
// Records that keep a flag as std::int64_t skip this and write the number they hold.
DatabaseValue boolValue(bool value) { return DatabaseValue(std::int64_t(value ? 1 : 0)); }

}  // namespace

// ---- volumes, paths, folders ----

LuminarVolume LuminarVolume::fromRow(const Row& row) {
  // Inside a record's methods, tableName is the class's own constant, which hides the namespace
  // function tableName(LuminarStructure) defined further down.
  LuminarVolume r;
  r._id_int_64 = named<std::int64_t>(row, tableName, "_id_int_64");
  r.guid_wide_ch = named<std::string>(row, tableName, "guid_wide_ch");
  r.info_wide_ch = named<std::string>(row, tableName, "info_wide_ch");
  return r;
}
// The pairs carry their column names, so the order here only decides the order of the columns in
// the INSERT. The names must be spelled as in the table, since they go into the SQL text
// unchanged.
LuminarColumns LuminarVolume::encode() const {
  return {{"_id_int_64", _id_int_64}, {"guid_wide_ch", guid_wide_ch}, {"info_wide_ch", info_wide_ch}};
}

// The order is a contract with fromRow, which reads these columns as 0, 1 and 2. Insert or move a
// column here and the indices there have to change with it. The static list is built on first use
// and lives until the program ends, so the returned reference stays valid.
const std::vector<std::string_view>& LuminarPath::selection() {
  static const std::vector<std::string_view> columns{"_id_int_64", "volume_id_int_64", "path_wide_ch"};
  return columns;
}
LuminarPath LuminarPath::fromRow(const Row& row) {
  LuminarPath r;
  r._id_int_64 = at<std::int64_t>(row, tableName, 0, "_id_int_64");
  r.volume_id_int_64 = at<std::int64_t>(row, tableName, 1, "volume_id_int_64");
  r.path_wide_ch = at<std::string>(row, tableName, 2, "path_wide_ch");
  return r;
}
LuminarColumns LuminarPath::encode() const {
  return {{"_id_int_64", _id_int_64}, {"volume_id_int_64", volume_id_int_64}, {"path_wide_ch", path_wide_ch}};
}

// Read by index in fromRow, so id_path_int_64 has to stay second: it and _id_int_64 are both
// integers, and swapping them would decode without an error.
const std::vector<std::string_view>& LuminarRefFolder::selection() {
  static const std::vector<std::string_view> columns{"_id_int_64", "id_path_int_64", "guid_wide_ch"};
  return columns;
}
LuminarRefFolder LuminarRefFolder::fromRow(const Row& row) {
  LuminarRefFolder r;
  r._id_int_64 = at<std::int64_t>(row, tableName, 0, "_id_int_64");
  r.id_path_int_64 = at<std::int64_t>(row, tableName, 1, "id_path_int_64");
  r.guid_wide_ch = at<std::string>(row, tableName, 2, "guid_wide_ch");
  return r;
}
LuminarColumns LuminarRefFolder::encode() const {
  return {{"_id_int_64", _id_int_64}, {"id_path_int_64", id_path_int_64}, {"guid_wide_ch", guid_wide_ch}};
}

const std::vector<std::string_view>& LuminarRefFolderSystem::selection() {
  static const std::vector<std::string_view> columns{"ancestor_int_64", "descendant_int_64"};
  return columns;
}
LuminarRefFolderSystem LuminarRefFolderSystem::fromRow(const Row& row) {
  // The braces fill the fields in order of declaration, and both are std::int64_t. Exchanging the
  // two lines would compile and turn the hierarchy upside down.
  return {at<std::int64_t>(row, tableName, 0, "ancestor_int_64"),
          at<std::int64_t>(row, tableName, 1, "descendant_int_64")};
}
LuminarColumns LuminarRefFolderSystem::encode() const {
  return {{"ancestor_int_64", ancestor_int_64}, {"descendant_int_64", descendant_int_64}};
}

LuminarPathsImages LuminarPathsImages::fromRow(const Row& row) {
  // Read by name, so this also decodes from a query that returns the two ids in another order or
  // among other columns. As the key side, _key_id_int_64 is the path and _val_id_int_64 the image,
  // as the joins in luminar_queries.h use them.
  return {named<std::int64_t>(row, tableName, "_key_id_int_64"), named<std::int64_t>(row, tableName, "_val_id_int_64")};
}
LuminarColumns LuminarPathsImages::encode() const {
  return {{"_key_id_int_64", _key_id_int_64}, {"_val_id_int_64", _val_id_int_64}};
}

// ---- images and their per-image rows ----

LuminarImages LuminarImages::fromRow(const Row& row) {
  // Needs the columns of the images table itself. The rows of kMasterRows do not fit, because that
  // query selects neither marked_to_delete_bool nor import_index, and the first of them would
  // already throw.
  LuminarImages r;
  r._id_int_64 = named<std::int64_t>(row, tableName, "_id_int_64");
  // Kept as the integer the row holds, not as a bool, so encode writes back the same number.
  r.marked_to_delete_bool = named<std::int64_t>(row, tableName, "marked_to_delete_bool");
  r.guid_wide_ch = named<std::string>(row, tableName, "guid_wide_ch");
  r.path_wide_ch = named<std::string>(row, tableName, "path_wide_ch");
  r.width = named<std::int64_t>(row, tableName, "width");
  r.height = named<std::int64_t>(row, tableName, "height");
  r.file_size_int_64 = named<std::int64_t>(row, tableName, "file_size_int_64");
  r.modification_date_int_64 = named<std::int64_t>(row, tableName, "modification_date_int_64");
  r.import_date_int_64 = named<std::int64_t>(row, tableName, "import_date_int_64");
  r.import_index = named<std::int64_t>(row, tableName, "import_index");
  // The creation date may be NULL, unlike the other columns, so named cannot be used. The column
  // itself must still exist: without this check a query that forgot it would not get the message
  // that names the missing column.
  if (!row.hasColumn("creation_date_int_64")) fail(tableName, "creation_date_int_64", "has no column");
  r.creation_date_int_64 = row.get<std::int64_t>("creation_date_int_64");
  return r;
}
LuminarColumns LuminarImages::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", marked_to_delete_bool},
          {"guid_wide_ch", guid_wide_ch},
          {"path_wide_ch", path_wide_ch},
          {"width", width},
          {"height", height},
          {"file_size_int_64", file_size_int_64},
          {"modification_date_int_64", modification_date_int_64},
          {"import_date_int_64", import_date_int_64},
          {"import_index", import_index},
          {"creation_date_int_64", creation_date_int_64}};
}

// Reads 31 values by position, 0 to 30, so the query must deliver the columns in exactly this
// order. Most neighbours are doubles, and a shift by one among them would go unnoticed: with index
// 4 and 5 exchanged, shutter_speed would silently hold the value of number.
LuminarExifMetadata LuminarExifMetadata::fromRow(const Row& row) {
  constexpr auto t = tableName;
  LuminarExifMetadata r;
  r._id_int_64 = at<std::int64_t>(row, t, 0, "_id_int_64");
  r.marked_to_delete_bool = at<bool>(row, t, 1, "marked_to_delete_bool");
  r._out_id_int_64 = at<std::int64_t>(row, t, 2, "_out_id_int_64");
  // The numeric columns are required whatever is_full_filled_bool says. A row that is not fully
  // filled still has to hold numbers here, and a NULL in one of them rejects the whole row.
  r.iso_speed = at<double>(row, t, 3, "iso_speed");
  r.shutter_speed = at<double>(row, t, 4, "shutter_speed");
  r.number = at<double>(row, t, 5, "number");
  r.focal_len = at<double>(row, t, 6, "focal_len");
  r.focal_len35mm = at<double>(row, t, 7, "focal_len35mm");
  r.ev = at<double>(row, t, 8, "ev");
  r.focal_len_min = at<double>(row, t, 9, "focal_len_min");
  r.focal_len_max = at<double>(row, t, 10, "focal_len_max");
  r.shutter_min = at<double>(row, t, 11, "shutter_min");
  r.shutter_max = at<double>(row, t, 12, "shutter_max");
  r.aperture = at<double>(row, t, 13, "aperture");
  r.focus_distance = at<double>(row, t, 14, "focus_distance");
  r.bits_per_sample = at<std::int64_t>(row, t, 15, "bits_per_sample");
  r.white_balance = at<std::int64_t>(row, t, 16, "white_balance");
  r.white_balance_index = at<std::int64_t>(row, t, 17, "white_balance_index");
  r.light_source = at<std::int64_t>(row, t, 18, "light_source");
  r.metering_mode = at<std::int64_t>(row, t, 19, "metering_mode");
  // The camera and lens texts may be NULL and stay nullopt, so a missing text can be told from an
  // empty one.
  r.camera_maker_wide_ch = optionalAt<std::string>(row, t, 20, "camera_maker_wide_ch");
  r.camera_name_wide_ch = optionalAt<std::string>(row, t, 21, "camera_name_wide_ch");
  r.camera_model_wide_ch = optionalAt<std::string>(row, t, 22, "camera_model_wide_ch");
  r.lens_maker_wide_ch = optionalAt<std::string>(row, t, 23, "lens_maker_wide_ch");
  r.lens_pretty_name_wide_ch = optionalAt<std::string>(row, t, 24, "lens_pretty_name_wide_ch");
  r.date_time_int_64 = at<std::int64_t>(row, t, 25, "date_time_int_64");
  r.is_raw_bool = at<bool>(row, t, 26, "is_raw_bool");
  // A NULL is replaced by the default while reading, so the field is never absent. Encoding such a
  // record writes the default text, not the NULL that was read. A row without column 27 still
  // throws.
  r.analog_balance = optionalAt<std::string>(row, t, 27, "analog_balance").value_or(std::string(defaultAnalogBalance));
  r.ad_tone_exposure = at<double>(row, t, 28, "ad_tone_exposure");
  r.ad_tone_contrast = at<double>(row, t, 29, "ad_tone_contrast");
  r.is_full_filled_bool = at<bool>(row, t, 30, "is_full_filled_bool");
  // Set to a constant, not read from the row: the positions end at 30. Whatever version the stored
  // row had, a record decoded here is encoded with 2.
  r.exiv_version = 2;
  return r;
}
// Writes 32 columns, one more than fromRow reads, because exiv_version is included. The three
// flags are bools in the record and go through boolValue.
LuminarColumns LuminarExifMetadata::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", boolValue(marked_to_delete_bool)},
          {"_out_id_int_64", _out_id_int_64},
          {"iso_speed", iso_speed},
          {"shutter_speed", shutter_speed},
          {"number", number},
          {"focal_len", focal_len},
          {"focal_len35mm", focal_len35mm},
          {"ev", ev},
          {"focal_len_min", focal_len_min},
          {"focal_len_max", focal_len_max},
          {"shutter_min", shutter_min},
          {"shutter_max", shutter_max},
          {"aperture", aperture},
          {"focus_distance", focus_distance},
          {"bits_per_sample", bits_per_sample},
          {"white_balance", white_balance},
          {"white_balance_index", white_balance_index},
          {"light_source", light_source},
          {"metering_mode", metering_mode},
          {"camera_maker_wide_ch", DatabaseValue(camera_maker_wide_ch)},
          {"camera_name_wide_ch", DatabaseValue(camera_name_wide_ch)},
          {"camera_model_wide_ch", DatabaseValue(camera_model_wide_ch)},
          {"lens_maker_wide_ch", DatabaseValue(lens_maker_wide_ch)},
          {"lens_pretty_name_wide_ch", DatabaseValue(lens_pretty_name_wide_ch)},
          {"date_time_int_64", date_time_int_64},
          {"is_raw_bool", boolValue(is_raw_bool)},
          {"analog_balance", analog_balance},
          {"ad_tone_exposure", ad_tone_exposure},
          {"ad_tone_contrast", ad_tone_contrast},
          {"is_full_filled_bool", boolValue(is_full_filled_bool)},
          {"exiv_version", exiv_version}};
}

// An image may have no row in this table. In a LEFT OUTER JOIN such an image yields NULL in these
// columns, and decoding that would throw at the first field, so pass rows that really come from
// the table.
LuminarImageUserAttributes LuminarImageUserAttributes::fromRow(const Row& row) {
  constexpr auto t = tableName;
  LuminarImageUserAttributes r;
  r._id_int_64 = at<std::int64_t>(row, t, 0, "_id_int_64");
  r.marked_to_delete_bool = at<std::int64_t>(row, t, 1, "marked_to_delete_bool");
  r._out_id_int_64 = at<std::int64_t>(row, t, 2, "_out_id_int_64");
  // Stays an integer; the live-image condition in luminar_queries.h takes 0, or no row at all, as
  // not in the trash.
  r.trash_bool = at<std::int64_t>(row, t, 3, "trash_bool");
  r.marker = at<std::int64_t>(row, t, 4, "marker");
  r.color = at<std::int64_t>(row, t, 5, "color");
  r.rating = at<std::int64_t>(row, t, 6, "rating");
  r.edit_date_int_64 = at<std::int64_t>(row, t, 7, "edit_date_int_64");
  r.opened_bool = at<std::int64_t>(row, t, 8, "opened_bool");
  r.origin_path_wide_ch = at<std::string>(row, t, 9, "origin_path_wide_ch");
  r._trashed_date_int_64 = at<std::int64_t>(row, t, 10, "_trashed_date_int_64");
  return r;
}
LuminarColumns LuminarImageUserAttributes::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", marked_to_delete_bool},
          {"_out_id_int_64", _out_id_int_64},
          {"trash_bool", trash_bool},
          {"marker", marker},
          {"color", color},
          {"rating", rating},
          {"edit_date_int_64", edit_date_int_64},
          {"opened_bool", opened_bool},
          {"origin_path_wide_ch", origin_path_wide_ch},
          {"_trashed_date_int_64", _trashed_date_int_64}};
}

LuminarSettings LuminarSettings::fromRow(const Row& row) {
  // Both values are std::int64_t and fill the struct in order of declaration, so main_app_version
  // must stay first.
  return {named<std::int64_t>(row, tableName, "main_app_version"), named<std::int64_t>(row, tableName, "db_version")};
}
LuminarColumns LuminarSettings::encode() const {
  return {{"main_app_version", main_app_version}, {"db_version", db_version}};
}

// ---- albums, history, migration ----

const std::vector<std::string_view>& LuminarFilter::selection() {
  // fromRow reads these as 0 to 3. The last two may be NULL there, while the id and the deletion
  // mark may not.
  static const std::vector<std::string_view> columns{"_id_int_64", "marked_to_delete_bool", "name_wide_ch",
                                                     "library_order"};
  return columns;
}
LuminarFilter LuminarFilter::fromRow(const Row& row) {
  LuminarFilter r;
  r._id_int_64 = at<std::int64_t>(row, tableName, 0, "_id_int_64");
  r.marked_to_delete_bool = at<std::int64_t>(row, tableName, 1, "marked_to_delete_bool");
  r.name_wide_ch = optionalAt<std::string>(row, tableName, 2, "name_wide_ch");
  // A double that may be NULL. The album queries ask for library_order > 0, and in SQL a NULL
  // fails that comparison, so a filter without an order is not listed as an album although it
  // decodes here.
  r.library_order = optionalAt<double>(row, tableName, 3, "library_order");
  return r;
}
LuminarColumns LuminarFilter::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", marked_to_delete_bool},
          {"name_wide_ch", DatabaseValue(name_wide_ch)},
          {"library_order", DatabaseValue(library_order)}};
}

const std::vector<std::string_view>& LuminarFilterSystem::selection() {
  static const std::vector<std::string_view> columns{"ancestor_int_64", "descendant_int_64"};
  return columns;
}
// Ancestor first, descendant second, as in selection(). Both are plain integers, so a swap would
// not raise an error but would make each album the holder of its folder.
LuminarFilterSystem LuminarFilterSystem::fromRow(const Row& row) {
  return {at<std::int64_t>(row, tableName, 0, "ancestor_int_64"),
          at<std::int64_t>(row, tableName, 1, "descendant_int_64")};
}
LuminarColumns LuminarFilterSystem::encode() const {
  return {{"ancestor_int_64", ancestor_int_64}, {"descendant_int_64", descendant_int_64}};
}

// Five columns, read as 0 to 4. All of them are required, so a NULL in user_conditions_wide_ch
// rejects the row instead of giving an empty text.
const std::vector<std::string_view>& LuminarFilterAttribute::selection() {
  static const std::vector<std::string_view> columns{"_id_int_64", "marked_to_delete_bool", "_out_id_int_64",
                                                     "favourite_bool", "user_conditions_wide_ch"};
  return columns;
}
LuminarFilterAttribute LuminarFilterAttribute::fromRow(const Row& row) {
  LuminarFilterAttribute r;
  r._id_int_64 = at<std::int64_t>(row, tableName, 0, "_id_int_64");
  r.marked_to_delete_bool = at<std::int64_t>(row, tableName, 1, "marked_to_delete_bool");
  r._out_id_int_64 = at<std::int64_t>(row, tableName, 2, "_out_id_int_64");
  r.favourite_bool = at<std::int64_t>(row, tableName, 3, "favourite_bool");
  r.user_conditions_wide_ch = at<std::string>(row, tableName, 4, "user_conditions_wide_ch");
  return r;
}
LuminarColumns LuminarFilterAttribute::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", marked_to_delete_bool},
          {"_out_id_int_64", _out_id_int_64},
          {"favourite_bool", favourite_bool},
          {"user_conditions_wide_ch", user_conditions_wide_ch}};
}

const std::vector<std::string_view>& LuminarFiltersImages::selection() {
  static const std::vector<std::string_view> columns{"_id_int_64", "_key_id_int_64", "_val_id_int_64"};
  return columns;
}
// Either side of the link may be NULL, so a caller has to check both ids before using them. Only
// the row's own id is required. The join in kAlbumMembers drops a link with a NULL image id by
// itself, because NULL equals nothing in SQL.
LuminarFiltersImages LuminarFiltersImages::fromRow(const Row& row) {
  return {at<std::int64_t>(row, tableName, 0, "_id_int_64"),
          optionalAt<std::int64_t>(row, tableName, 1, "_key_id_int_64"),
          optionalAt<std::int64_t>(row, tableName, 2, "_val_id_int_64")};
}
LuminarColumns LuminarFiltersImages::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"_key_id_int_64", DatabaseValue(_key_id_int_64)},
          {"_val_id_int_64", DatabaseValue(_val_id_int_64)}};
}

const std::vector<std::string_view>& LuminarHistoryStateProxy::selection() {
  static const std::vector<std::string_view> columns{"_id_int_64", "_image_id_int_64", "_state_id_int_64", "current"};
  return columns;
}
// The three ids are alike in type, so their order here has to follow both the struct's fields and
// selection(). The flag is read as a bool and written back through boolValue.
LuminarHistoryStateProxy LuminarHistoryStateProxy::fromRow(const Row& row) {
  return {at<std::int64_t>(row, tableName, 0, "_id_int_64"), at<std::int64_t>(row, tableName, 1, "_image_id_int_64"),
          at<std::int64_t>(row, tableName, 2, "_state_id_int_64"), at<bool>(row, tableName, 3, "current")};
}
LuminarColumns LuminarHistoryStateProxy::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"_image_id_int_64", _image_id_int_64},
          {"_state_id_int_64", _state_id_int_64},
          {"current", boolValue(current)}};
}

// Nine columns, read as 0 to 8 in fromRow. The layout of the list follows width, not meaning; read
// it left to right, line by line, when matching indices: crop_info_wide_ch is 5 and original_bool
// is 8.
const std::vector<std::string_view>& LuminarHistoryState::selection() {
  static const std::vector<std::string_view> columns{
      "_id_int_64",        "marked_to_delete_bool",    "name_wide_ch", "data_wide_ch", "guid_wide_ch",
      "crop_info_wide_ch", "image_orientation_int_64", "hash_wide_ch", "original_bool"};
  return columns;
}
LuminarHistoryState LuminarHistoryState::fromRow(const Row& row) {
  constexpr auto t = tableName;
  LuminarHistoryState r;
  r._id_int_64 = at<std::int64_t>(row, t, 0, "_id_int_64");
  r.marked_to_delete_bool = at<bool>(row, t, 1, "marked_to_delete_bool");
  r.name_wide_ch = at<std::string>(row, t, 2, "name_wide_ch");
  // The texts of a history state are all required. An empty string passes, a NULL does not.
  r.data_wide_ch = at<std::string>(row, t, 3, "data_wide_ch");
  r.guid_wide_ch = at<std::string>(row, t, 4, "guid_wide_ch");
  r.crop_info_wide_ch = at<std::string>(row, t, 5, "crop_info_wide_ch");
  r.image_orientation_int_64 = at<std::int64_t>(row, t, 6, "image_orientation_int_64");
  r.hash_wide_ch = at<std::string>(row, t, 7, "hash_wide_ch");
  r.original_bool = at<bool>(row, t, 8, "original_bool");
  return r;
}
LuminarColumns LuminarHistoryState::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", boolValue(marked_to_delete_bool)},
          {"name_wide_ch", name_wide_ch},
          {"data_wide_ch", data_wide_ch},
          {"guid_wide_ch", guid_wide_ch},
          {"crop_info_wide_ch", crop_info_wide_ch},
          {"image_orientation_int_64", image_orientation_int_64},
          {"hash_wide_ch", hash_wide_ch},
          {"original_bool", boolValue(original_bool)}};
}

// Seven columns, read as 0 to 6. Adding one at the end leaves the existing indices valid; adding
// one in between moves those after it.
const std::vector<std::string_view>& LuminarMigratedImage::selection() {
  static const std::vector<std::string_view> columns{
      "_id_int_64",           "marked_to_delete_bool",    "guid_wide_ch", "id_image_wide_ch",
      "src_filename_wide_ch", "src_version_name_wide_ch", "iptc_wide_ch"};
  return columns;
}
LuminarMigratedImage LuminarMigratedImage::fromRow(const Row& row) {
  constexpr auto t = tableName;
  LuminarMigratedImage r;
  r._id_int_64 = at<std::int64_t>(row, t, 0, "_id_int_64");
  r.marked_to_delete_bool = at<bool>(row, t, 1, "marked_to_delete_bool");
  r.guid_wide_ch = at<std::string>(row, t, 2, "guid_wide_ch");
  r.id_image_wide_ch = at<std::string>(row, t, 3, "id_image_wide_ch");
  r.src_filename_wide_ch = at<std::string>(row, t, 4, "src_filename_wide_ch");
  r.src_version_name_wide_ch = optionalAt<std::string>(row, t, 5, "src_version_name_wide_ch");
  // May be NULL, and then stays nullopt. That is the type luminarPhotoMetadata takes for its
  // migrated IPTC, so an absent text needs no special value.
  r.iptc_wide_ch = optionalAt<std::string>(row, t, 6, "iptc_wide_ch");
  return r;
}
LuminarColumns LuminarMigratedImage::encode() const {
  return {{"_id_int_64", _id_int_64},
          {"marked_to_delete_bool", boolValue(marked_to_delete_bool)},
          {"guid_wide_ch", guid_wide_ch},
          {"id_image_wide_ch", id_image_wide_ch},
          {"src_filename_wide_ch", src_filename_wide_ch},
          {"src_version_name_wide_ch", DatabaseValue(src_version_name_wide_ch)},
          {"iptc_wide_ch", DatabaseValue(iptc_wide_ch)}};
}

// Builds one parameterised INSERT from an encode result. For the table paths_images and its two
// columns the text is "INSERT OR ABORT INTO paths_images (_key_id_int_64, _val_id_int_64) VALUES
// (?, ?)". The list must not be empty, since SQLite does not accept empty parentheses here.
void insertLuminarColumns(Database& db, std::string_view table, const LuminarColumns& columns) {
  // Only the records' own constants name the table and columns; every value is bound.
  std::string names;
  std::string marks;
  core::db::StatementArguments arguments;
  for (const auto& [name, value] : columns) {
    // An empty `names` marks the first column, which gets no separator. Both strings grow
    // together, so one test serves for both.
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += name;
    marks += "?";
    // Appended in the same pass as its name and its "?", which is what keeps the n-th value with
    // the n-th column.
    arguments.append(value);
  }
  // With OR ABORT a violated constraint, such as an id already in use, fails the statement; the
  // existing row is neither replaced nor the new one silently skipped.
  db.execute("INSERT OR ABORT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ")", arguments);
}

// ---- table kinds ----

namespace {
// What is known of one table kind. The views point at string literals, so they stay valid as long
// as the program runs.
struct StructureEntry {
  LuminarStructure kind;
  std::string_view table;
  bool hasLocalId;
  // Empty when there is no id column to take a maximum of. That is so for the three link tables
  // without a local id, and also for settings, whose hasLocalId is true; test this field, not the
  // flag, before building SQL with it.
  std::string_view idColumn;
};
// The position of an entry must equal the numeric value of its kind, because entryOf uses that
// value as the index. The list is therefore not sorted freely: paths_images stands last, at 20,
// apart from paths at 10. A new kind needs its entry at the matching place.
const std::vector<StructureEntry>& structureEntries() {
  static const std::vector<StructureEntry> entries{
      {LuminarStructure::s_entity_favorite_aliases, "entity_favorite_aliases", true, "_id_int_64"},
      {LuminarStructure::s_filter_attribute, "filter_attribute", true, "_id_int_64"},
      {LuminarStructure::s_filter_system, "filter_system", false, ""},
      {LuminarStructure::s_filters, "filters", true, "_id_int_64"},
      {LuminarStructure::s_filters_images, "filters_images", true, "_id_int_64"},
      {LuminarStructure::s_image_exiv_attributes, "image_exiv_attributes", true, "_id_int_64"},
      {LuminarStructure::s_image_history_state_proxy, "image_history_state_proxy", true, "_id_int_64"},
      {LuminarStructure::s_image_user_attributes, "image_user_attributes", true, "_id_int_64"},
      {LuminarStructure::s_images, "images", true, "_id_int_64"},
      {LuminarStructure::s_img_history_states, "img_history_states", true, "_id_int_64"},
      {LuminarStructure::s_paths, "paths", true, "_id_int_64"},
      {LuminarStructure::s_reffolder_attribute, "reffolder_attribute", true, "_id_int_64"},
      {LuminarStructure::s_reffolder_system, "reffolder_system", false, ""},
      {LuminarStructure::s_reffolders, "reffolders", true, "_id_int_64"},
      {LuminarStructure::s_resources, "resources", true, "_id_int_64"},
      {LuminarStructure::s_settings, "settings", true, ""},
      {LuminarStructure::s_smart_filters, "smart_filters", true, "_id_int_64"},
      {LuminarStructure::s_smartfilter_attribute, "smartfilter_attribute", true, "_id_int_64"},
      {LuminarStructure::s_tags, "tags", true, "_id_int_64"},
      {LuminarStructure::s_volumes, "volumes", true, "_id_int_64"},
      {LuminarStructure::s_paths_images, "paths_images", false, ""},
  };
  return entries;
}
// Indexes without a bounds check, so the kind must have an entry. Convert stored numbers with
// luminarStructureFromRawValue first, not with a bare cast.
const StructureEntry& entryOf(LuminarStructure kind) { return structureEntries()[static_cast<std::size_t>(kind)]; }
}  // namespace

// Derived from the entries once, so the kinds come in the order of the table and a new entry
// appears here without further change.
const std::vector<LuminarStructure>& allLuminarStructures() {
  static const std::vector<LuminarStructure> kinds = [] {
    std::vector<LuminarStructure> list;
    for (const auto& entry : structureEntries()) list.push_back(entry.kind);
    return list;
  }();
  return kinds;
}
int rawValue(LuminarStructure kind) { return static_cast<int>(kind); }
// Accepts a number only if it is a valid index into the entries. With 21 entries, 0 to 20 give a
// kind, while -1 and 21 give nullopt.
std::optional<LuminarStructure> luminarStructureFromRawValue(int raw) {
  if (raw < 0 || raw >= static_cast<int>(structureEntries().size())) return std::nullopt;
  return static_cast<LuminarStructure>(raw);
}
std::string_view tableName(LuminarStructure kind) { return entryOf(kind).table; }
bool hasLocalId(LuminarStructure kind) { return entryOf(kind).hasLocalId; }
std::string_view idColumnName(LuminarStructure kind) { return entryOf(kind).idColumn; }

// Finds the highest id in use in a table of this kind. It answers nullopt for a table that is
// absent, has no id column or cannot be queried, so the caller cannot tell these cases apart from
// the result; the log does in part.
std::optional<std::int64_t> lastLocalId(LuminarStructure kind, Database& db) {
  const auto table = std::string(tableName(kind));
  bool exists = false;
  try {
    exists = db.hasTable(table);
  } catch (const std::exception&) {
    // A failed check counts as an absent table, so it ends in the info message below and not in an
    // exception.
    exists = false;
  }
  if (!exists) {
    TREMOLINE_KIT_LOG(LogLevel::info, "DB table " + table + " does not exist in this version of the Luminar database.");
    return std::nullopt;
  }
  // These tables link ids of other tables and have no id column of their own. They return quietly,
  // since this is expected and not an error.
  if (kind == LuminarStructure::s_filter_system || kind == LuminarStructure::s_reffolder_system ||
      kind == LuminarStructure::s_paths_images) {
    return std::nullopt;
  }
  const auto column = idColumnName(kind);
  // Catches settings, which passes the test above but has no id column; without this the query
  // would read max(settings.).
  if (column.empty()) return std::nullopt;
  try {
    // Over a table without rows, max gives one row holding NULL, so an empty table is not an SQL
    // error. The names can be joined into the text because both come from the fixed entries.
    return db.fetchValue<std::int64_t>("SELECT max(" + table + "." + std::string(column) + ") FROM " + table);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "lastLocalId can't be retreived for " + table + ", due to the following error: " + error.what());
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
