#pragma once

// The shape of a current Photos library store: its schema generation, the numbered join tables and
// columns Core Data gives each generation, the stored dates and the compact type codes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kit/model/catalog_definitions.h"
#include "kit/photos/photos_entities.h"

namespace tremoline::core::db {
class Database;
class DatabaseValue;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// The library schema generations the reader knows, by the major part of the model version.
enum class OSVersionForPhotos { Unsupported, BigSur, Monterrey, Ventura, Sonoma, Sequoia, Tahoe };

/// A generation with the major number it came from (-1 when the model version is missing).
struct PhotosGeneration {
  OSVersionForPhotos os = OSVersionForPhotos::Unsupported;
  int version = -1;
  /// "BigSur" ... "Tahoe", or "Unsupported major version = " and the number.
  std::string description() const;
  bool isSupported() const { return os != OSVersionForPhotos::Unsupported; }
  bool operator==(const PhotosGeneration&) const = default;
};

/// The generation of a `PLModelVersion` (14xxx Big Sur to 19xxx Tahoe); a missing, non-finite or
/// out-of-range value is unsupported with version -1.
PhotosGeneration photosGeneration(std::optional<double> modelVersion);

/// The join tables and columns a schema generation has.
struct PhotosGenerationNames {
  std::string keywordTable, keywordAttributesColumn, keywordColumn;
  std::string albumTable, albumColumn, albumAssetColumn;
  std::string faceAssetColumn, facePersonColumn;
  bool operator==(const PhotosGenerationNames&) const = default;
};
/// The names of Big Sur to Sonoma; none for the generations after, whose names come from the
/// library's own entity numbers.
std::optional<PhotosGenerationNames> photosGenerationNames(OSVersionForPhotos os);

/// Entity names of Z_PRIMARYKEY to their numbers.
using PhotosEntityNumbers = std::map<std::string, std::int64_t>;

/// The join tables and columns one library actually has. Names are built from the library's own
/// entity numbers and checked against its schema; a missing one leaves its feature empty.
struct PhotosSchema {
  /// "Z_1KEYWORDS" with its columns "Z_1ASSETATTRIBUTES" and "Z_<Keyword>KEYWORDS".
  std::optional<std::string> keywordTable, keywordAttributesColumn, keywordColumn;
  /// "Z_<Album>ASSETS" with "Z_<Album>ALBUMS" and "Z_<Asset>ASSETS".
  std::optional<std::string> albumTable, albumColumn, albumAssetColumn;
  /// ZDETECTEDFACE's link columns: ZASSETFORFACE/ZPERSONFORFACE, else ZASSET/ZPERSON.
  std::optional<std::string> faceAssetColumn, facePersonColumn;
  /// "ZHASADJUSTMENTS" before macOS 15, "ZADJUSTMENTSSTATE" after; both read as edited when not 0.
  std::optional<std::string> adjustmentsColumn;
  /// ZINTERNALRESOURCE.ZCOMPACTUTI from macOS 12 on; before, resources link ZUNIFORMTYPEIDENTIFIER rows.
  bool hasCompactUTI = false;
  bool hasUniformTypeTable = false;
  /// ZASSET exists (libraries of macOS 10.15 keep their assets in ZGENERICASSET).
  bool hasAssetTable = false;
  /// ZASSET.ZAVALANCHEUUID and ZAVALANCHEPICKTYPE: the burst of a frame and how it was picked.
  bool hasBursts = false;

  /// The generation's names where the library has them, else the names its entity numbers give.
  static PhotosSchema resolve(core::db::Database& db, const PhotosEntityNumbers& entities, PhotosGeneration generation);
};

/// The entity number of an entity, -1 when the library has no such entity.
std::int64_t entityNumber(const PhotosEntityNumbers& entities, NewApplePhotosEntity entity);

/// A stored Core Data date (seconds since 2001-01-01 UTC, integer or real); none for any other
/// storage class and for moments a date cannot hold.
std::optional<Date> photosDate(const core::db::DatabaseValue& value);
/// The floating capture date of a creation instant and its recorded offset (seconds east of UTC):
/// the wall clock at the place of capture; the instant itself without an offset.
std::optional<Date> photosLocalDate(const core::db::DatabaseValue& dateCreated,
                                    const core::db::DatabaseValue& timeZoneOffset);
/// `photosLocalDate` for many rows: the local zone's shift is worked out once per quarter hour of
/// wall clock (zones change their offset on quarter hours), not once per row.
class PhotosLocalDates {
 public:
  std::optional<Date> localDate(const core::db::DatabaseValue& dateCreated,
                                const core::db::DatabaseValue& timeZoneOffset);

 private:
  std::map<std::int64_t, std::optional<std::int64_t>> shiftByQuarter_;
};

/// The recorded offset, when it is a number of seconds within ±18 hours.
std::optional<int> photosTimeZoneOffset(const core::db::DatabaseValue& timeZoneOffset);

/// The extension of a compact type code of ZINTERNALRESOURCE ("cr2" for 11); none for others.
std::optional<std::string> compactTypeExtension(std::int64_t code);
/// The extension of a uniform type identifier of the older resource table ("com.canon.cr2-raw-image").
std::optional<std::string> uniformTypeExtension(std::string_view identifier);

}  // namespace tremoline::kit
