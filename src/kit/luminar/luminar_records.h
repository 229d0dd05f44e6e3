#pragma once

// The rows of a Luminar catalog (Luminar 4, AI and Neo share one schema) and of the migration
// database our writer leaves beside one. These records are the one description of the columns both
// the reader and the writer use: each field bears its column's name, in the column's order, and
// `encode()` gives the (column, value) pairs an insertion writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/database_value.h"
#include "kit/support/kit_error.h"

namespace tremoline::core::db {
class Database;
class Row;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// A row that cannot become its record: a missing column, a NULL where a value is required.
class LuminarRecordDecodingError : public KitError {
 public:
  using KitError::KitError;
};

using LuminarColumns = std::vector<std::pair<std::string_view, core::db::DatabaseValue>>;

/// `volumes`: a disk volume holding catalog files. Read by name.
struct LuminarVolume {
  static constexpr std::string_view tableName = "volumes";
  std::int64_t _id_int_64 = 0;
  std::string guid_wide_ch;
  /// The volume's JSON description (mount point, disk identity).
  std::string info_wide_ch;
  static LuminarVolume fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarVolume&) const = default;
};

/// `paths`: a folder on a volume. Read by position through its own selection.
struct LuminarPath {
  static constexpr std::string_view tableName = "paths";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::int64_t volume_id_int_64 = 0;
  std::string path_wide_ch;
  static LuminarPath fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarPath&) const = default;
};

/// `reffolders`: a folder the catalog references.
struct LuminarRefFolder {
  static constexpr std::string_view tableName = "reffolders";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::int64_t id_path_int_64 = 0;
  std::string guid_wide_ch;
  static LuminarRefFolder fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarRefFolder&) const = default;
};

/// `reffolder_system`: a folder (descendant) inside another (ancestor).
struct LuminarRefFolderSystem {
  static constexpr std::string_view tableName = "reffolder_system";
  static const std::vector<std::string_view>& selection();
  std::int64_t ancestor_int_64 = 0;
  std::int64_t descendant_int_64 = 0;
  static LuminarRefFolderSystem fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarRefFolderSystem&) const = default;
};

/// `paths_images`: the folder (key) of an image (value).
struct LuminarPathsImages {
  static constexpr std::string_view tableName = "paths_images";
  std::int64_t _key_id_int_64 = 0;
  std::int64_t _val_id_int_64 = 0;
  static LuminarPathsImages fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarPathsImages&) const = default;
};

/// `images`: one image file. Read by name.
struct LuminarImages {
  static constexpr std::string_view tableName = "images";
  std::int64_t _id_int_64 = 0;
  std::int64_t marked_to_delete_bool = 0;
  std::string guid_wide_ch;
  /// The file name; the folder comes from `paths_images`.
  std::string path_wide_ch;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t file_size_int_64 = 0;
  std::int64_t modification_date_int_64 = 0;
  std::int64_t import_date_int_64 = 0;
  std::int64_t import_index = 0;
  /// NULL for a photo without a capture date.
  std::optional<std::int64_t> creation_date_int_64;
  static LuminarImages fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarImages&) const = default;
};

/// `image_exiv_attributes`: the capture values of one image, read by position from its first 31
/// columns.
struct LuminarExifMetadata {
  static constexpr std::string_view tableName = "image_exiv_attributes";
  static constexpr std::string_view outIdColumn = "_out_id_int_64";
  /// What a NULL `analog_balance` reads as.
  static constexpr std::string_view defaultAnalogBalance = "analog_balance: [1.0, 1.0, 1.0, 1.0]";
  std::int64_t _id_int_64 = 0;
  bool marked_to_delete_bool = false;
  std::int64_t _out_id_int_64 = 0;
  double iso_speed = 0;
  double shutter_speed = 0;
  double number = 0;
  double focal_len = 0;
  double focal_len35mm = 0;
  double ev = 0;
  double focal_len_min = 0;
  double focal_len_max = 0;
  double shutter_min = 0;
  double shutter_max = 0;
  double aperture = 0;
  double focus_distance = 0;
  std::int64_t bits_per_sample = 0;
  std::int64_t white_balance = 0;
  std::int64_t white_balance_index = 0;
  std::int64_t light_source = 0;
  std::int64_t metering_mode = 0;
  std::optional<std::string> camera_maker_wide_ch;
  std::optional<std::string> camera_name_wide_ch;
  std::optional<std::string> camera_model_wide_ch;
  std::optional<std::string> lens_maker_wide_ch;
  std::optional<std::string> lens_pretty_name_wide_ch;
  std::int64_t date_time_int_64 = 0;
  bool is_raw_bool = false;
  std::string analog_balance = std::string(defaultAnalogBalance);
  double ad_tone_exposure = 0;
  double ad_tone_contrast = 0;
  bool is_full_filled_bool = false;
  /// Never read: a record made from a row holds 2.
  std::int64_t exiv_version = 2;
  static LuminarExifMetadata fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarExifMetadata&) const = default;
};

/// `image_user_attributes`: the user's marks on one image, read by position from its first 11
/// columns.
struct LuminarImageUserAttributes {
  static constexpr std::string_view tableName = "image_user_attributes";
  static constexpr std::string_view outIdColumn = "_out_id_int_64";
  std::int64_t _id_int_64 = 0;
  std::int64_t marked_to_delete_bool = 0;
  std::int64_t _out_id_int_64 = 0;
  std::int64_t trash_bool = 0;
  /// 0 none, 1 picked, 2 rejected.
  std::int64_t marker = 0;
  /// 0 none, 1 red, 2 yellow, 3 green, 4 blue, 5 purple.
  std::int64_t color = 0;
  std::int64_t rating = 0;
  std::int64_t edit_date_int_64 = 0;
  std::int64_t opened_bool = 0;
  std::string origin_path_wide_ch;
  std::int64_t _trashed_date_int_64 = 0;
  static LuminarImageUserAttributes fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarImageUserAttributes&) const = default;
};

/// `settings`: the catalog's version numbers. Read by name.
struct LuminarSettings {
  static constexpr std::string_view tableName = "settings";
  /// The oldest schema the reader reads.
  static constexpr std::int64_t minimumDatabaseVersion = 119;
  std::int64_t main_app_version = 0;
  std::int64_t db_version = 0;
  static LuminarSettings fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarSettings&) const = default;
};

/// `filters`: an album when live and `library_order` > 0.
struct LuminarFilter {
  static constexpr std::string_view tableName = "filters";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::int64_t marked_to_delete_bool = 0;
  std::optional<std::string> name_wide_ch;
  std::optional<double> library_order;
  /// Whether the row is an album, whatever its deletion mark.
  bool isAlbumOrder() const { return library_order && *library_order > 0; }
  static LuminarFilter fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarFilter&) const = default;
};

/// `filter_system`: an album (descendant) inside another (ancestor).
struct LuminarFilterSystem {
  static constexpr std::string_view tableName = "filter_system";
  static const std::vector<std::string_view>& selection();
  std::int64_t ancestor_int_64 = 0;
  std::int64_t descendant_int_64 = 0;
  static LuminarFilterSystem fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarFilterSystem&) const = default;
};

/// `filter_attribute`: further attributes of one album.
struct LuminarFilterAttribute {
  static constexpr std::string_view tableName = "filter_attribute";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::int64_t marked_to_delete_bool = 0;
  std::int64_t _out_id_int_64 = 0;
  std::int64_t favourite_bool = 0;
  std::string user_conditions_wide_ch;
  static LuminarFilterAttribute fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarFilterAttribute&) const = default;
};

/// `filters_images`: an image (value) in an album (key).
struct LuminarFiltersImages {
  static constexpr std::string_view tableName = "filters_images";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::optional<std::int64_t> _key_id_int_64;
  std::optional<std::int64_t> _val_id_int_64;
  static LuminarFiltersImages fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarFiltersImages&) const = default;
};

/// `image_history_state_proxy`: the link of an image to one of its edit states.
struct LuminarHistoryStateProxy {
  static constexpr std::string_view tableName = "image_history_state_proxy";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  std::int64_t _image_id_int_64 = 0;
  std::int64_t _state_id_int_64 = 0;
  bool current = false;
  static LuminarHistoryStateProxy fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarHistoryStateProxy&) const = default;
};

/// `img_history_states`: one saved edit state of an image.
struct LuminarHistoryState {
  static constexpr std::string_view tableName = "img_history_states";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  bool marked_to_delete_bool = false;
  std::string name_wide_ch;
  std::string data_wide_ch;
  /// Names the state file in the History folder.
  std::string guid_wide_ch;
  /// A property list of the crop (empty without one).
  std::string crop_info_wide_ch;
  std::int64_t image_orientation_int_64 = 1;
  std::string hash_wide_ch;
  bool original_bool = false;
  static LuminarHistoryState fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarHistoryState&) const = default;
};

/// `migrated_images` of the migration database: what a conversion recorded about one image.
struct LuminarMigratedImage {
  static constexpr std::string_view tableName = "migrated_images";
  static const std::vector<std::string_view>& selection();
  std::int64_t _id_int_64 = 0;
  bool marked_to_delete_bool = false;
  std::string guid_wide_ch;
  /// The Luminar image's guid (no "-MV").
  std::string id_image_wide_ch;
  std::string src_filename_wide_ch;
  std::optional<std::string> src_version_name_wide_ch;
  /// The version's IPTC as the JSON form of `IPTC`.
  std::optional<std::string> iptc_wide_ch;
  static LuminarMigratedImage fromRow(const core::db::Row& row);
  LuminarColumns encode() const;
  bool operator==(const LuminarMigratedImage&) const = default;
};

/// The SELECT of a record: its own columns in order, or every column.
template <class Record>
std::string luminarSelectSQL() {
  std::string sql = "SELECT ";
  if constexpr (requires { Record::selection(); }) {
    bool first = true;
    for (const auto column : Record::selection()) {
      if (!first) sql += ", ";
      sql += column;
      first = false;
    }
  } else {
    sql += "*";
  }
  sql += " FROM ";
  sql += Record::tableName;
  return sql;
}

/// Inserts the record's columns (ABORT on conflict); the record keeps the identifier it was given.
void insertLuminarColumns(core::db::Database& db, std::string_view table, const LuminarColumns& columns);
template <class Record>
void insertLuminarRecord(core::db::Database& db, const Record& record) {
  insertLuminarColumns(db, Record::tableName, record.encode());
}

/// The 21 table kinds of a Luminar catalog, in the order the entity generator walks them.
enum class LuminarStructure {
  s_entity_favorite_aliases,
  s_filter_attribute,
  s_filter_system,
  s_filters,
  s_filters_images,
  s_image_exiv_attributes,
  s_image_history_state_proxy,
  s_image_user_attributes,
  s_images,
  s_img_history_states,
  s_paths,
  s_reffolder_attribute,
  s_reffolder_system,
  s_reffolders,
  s_resources,
  s_settings,
  s_smart_filters,
  s_smartfilter_attribute,
  s_tags,
  s_volumes,
  s_paths_images,
};
const std::vector<LuminarStructure>& allLuminarStructures();
int rawValue(LuminarStructure kind);
std::optional<LuminarStructure> luminarStructureFromRawValue(int raw);
std::string_view tableName(LuminarStructure kind);
bool hasLocalId(LuminarStructure kind);
/// Empty for the kinds whose table has no identifier column.
std::string_view idColumnName(LuminarStructure kind);
/// The highest identifier in the kind's table; none for a missing or empty table or a kind without
/// identifier (logged, never thrown).
std::optional<std::int64_t> lastLocalId(LuminarStructure kind, core::db::Database& db);

}  // namespace tremoline::kit
