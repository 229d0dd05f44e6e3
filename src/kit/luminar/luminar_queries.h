#pragma once

// The SQL the Luminar reader runs. An image is live when it is not marked deleted and not in
// Luminar's trash; an image without an `image_user_attributes` row is not in the trash.

namespace tremoline::kit::luminar_queries {

inline constexpr const char* kLiveImage =
    "ma.marked_to_delete_bool = 0 AND (iua.trash_bool IS NULL OR iua.trash_bool = 0)";

inline constexpr const char* kMastersCount =
    "SELECT count(*) as numrows\nFROM images ma\nLEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = "
    "ma._id_int_64\nWHERE ma.marked_to_delete_bool = 0 AND (iua.trash_bool IS NULL OR iua.trash_bool = 0)";

inline constexpr const char* kMasterIds =
    "SELECT ma.guid_wide_ch as uuid\nFROM images ma\nLEFT OUTER JOIN image_user_attributes iua ON "
    "iua._out_id_int_64 = ma._id_int_64\nWHERE ma.marked_to_delete_bool = 0 AND (iua.trash_bool IS NULL OR "
    "iua.trash_bool = 0)";

inline constexpr const char* kMasterRows =
    "SELECT ma._id_int_64, ma.guid_wide_ch, ma.path_wide_ch, ma.width, ma.height, ma.file_size_int_64, "
    "ma.modification_date_int_64, ma.import_date_int_64, ma.creation_date_int_64, iua.marker, iua.color, "
    "iua.rating, iua.edit_date_int_64, pi._key_id_int_64 as path_id_int_64\nFROM images ma\nLEFT OUTER JOIN "
    "image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\nLEFT OUTER JOIN paths_images pi ON "
    "pi._val_id_int_64 = ma._id_int_64\nWHERE ma.marked_to_delete_bool = 0 AND (iua.trash_bool IS NULL OR "
    "iua.trash_bool = 0)\nORDER BY ma._id_int_64";

inline constexpr const char* kMastersFileSize =
    "SELECT SUM(file_size_int_64) as fileSize\nFROM images\nWHERE marked_to_delete_bool = 0";

inline constexpr const char* kAlbumCount =
    "SELECT count(*) as numalbums\nFROM filters\nWHERE marked_to_delete_bool = 0 AND library_order > 0";

inline constexpr const char* kAlbumIds =
    "SELECT _id_int_64\nFROM filters\nWHERE marked_to_delete_bool = 0 and library_order > 0";

/// The albums in Luminar's own order of its list.
inline constexpr const char* kAlbumOrder =
    "SELECT _id_int_64\nFROM filters\nWHERE marked_to_delete_bool = 0 AND library_order > 0\nORDER BY library_order, "
    "_id_int_64";

/// Which filter holds which: Luminar's root filter holds every album, a folder its albums.
inline constexpr const char* kAlbumContainment = "SELECT ancestor_int_64, descendant_int_64\nFROM filter_system";

/// The members of an album: the live images in it, once each.
inline constexpr const char* kAlbumMembers =
    "SELECT DISTINCT ma.guid_wide_ch\nFROM filters_images fi\nJOIN images ma ON ma._id_int_64 = "
    "fi._val_id_int_64\nLEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\nWHERE "
    "fi._key_id_int_64 = ? AND ma.guid_wide_ch IS NOT NULL AND ma.marked_to_delete_bool = 0 AND (iua.trash_bool IS "
    "NULL OR iua.trash_bool = 0)";

inline constexpr const char* kDateRange =
    "SELECT MIN(date_time_int_64) as mindate, MAX(date_time_int_64) as maxdate\nFROM image_exiv_attributes";

inline constexpr const char* kLastImport = "select MAX(import_date_int_64) as lastimport\nFROM images";

inline constexpr const char* kLastTouch =
    "select MAX(MAX(modification_date_int_64),MAX(edit_date_int_64)) as lasttouch\nFROM images left join "
    "image_user_attributes on images._id_int_64 = image_user_attributes._out_id_int_64";

inline constexpr const char* kTimeline =
    "    select julian, count(_id_int_64) as count from\n    (select "
    "JULIANDAY(DATE(DATETIME(creation_date_int_64,'unixepoch'))) as julian, _id_int_64\n    FROM images\n    WHERE "
    "marked_to_delete_bool = 0 AND creation_date_int_64 IS NOT NULL\n    AND "
    "DATETIME(creation_date_int_64,'unixepoch') IS NOT NULL)\n    GROUP by julian";

/// The sessions of the live images only; a session of deleted images is gone.
inline constexpr const char* kSessionIds =
    "SELECT distinct import_date_int_64\nFROM images\nWHERE marked_to_delete_bool = 0";

inline constexpr const char* kSessions =
    "SELECT distinct import_index, import_date_int_64\nFROM images\nWHERE  marked_to_delete_bool = 0";

inline constexpr const char* kVolumeMasterCount =
    "SELECT count(*) as count from images i\nLEFT OUTER JOIN paths_images pi ON pi._val_id_int_64 = "
    "i._id_int_64\nLEFT OUTER JOIN paths p ON pi._key_id_int_64 = p._id_int_64\nWHERE p.marked_to_delete_bool == 0 "
    "and p.volume_id_int_64 = (?) and i.marked_to_delete_bool = false";

}  // namespace tremoline::kit::luminar_queries
