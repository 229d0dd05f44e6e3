#include "kit/lightroom/lightroom_records.h"

#include <exception>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

// Reads one column of a record; a missing column counts as NULL for an optional field, and a
// value of the wrong kind is a decoding error naming the table and column.
class Decoder {
 public:
  Decoder(const core::db::Row& row, const char* table) : row_(row), table_(table) {}

  template <class T>
  std::optional<T> optional(const char* column) const {
    if (!row_.hasColumn(column)) return std::nullopt;
    try {
      return row_.get<T>(std::string_view(column));
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, column, error.what());
    }
  }
  template <class T>
  T required(const char* column) const {
    if (!row_.hasColumn(column)) throw LightroomRecordError(table_, column, "the column is missing");
    auto value = optional<T>(column);
    if (!value) throw LightroomRecordError(table_, column, "the value is NULL");
    return std::move(*value);
  }
  template <class T>
  T requiredAt(int index, const char* name) const {
    if (index >= row_.columnCount()) throw LightroomRecordError(table_, name, "the row has too few columns");
    try {
      auto value = row_.get<T>(index);
      if (!value) throw LightroomRecordError(table_, name, "the value is NULL");
      return std::move(*value);
    } catch (const LightroomRecordError&) {
      throw;
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, name, error.what());
    }
  }
  template <class T>
  std::optional<T> optionalAt(int index, const char* name) const {
    if (index >= row_.columnCount()) throw LightroomRecordError(table_, name, "the row has too few columns");
    try {
      return row_.get<T>(index);
    } catch (const std::exception& error) {
      throw LightroomRecordError(table_, name, error.what());
    }
  }

 private:
  const core::db::Row& row_;
  const char* table_;
};

template <class Record>
std::optional<Record> firstForImage(core::db::Database& db, std::string_view sql, std::int64_t image) {
  auto row = db.fetchOne(sql, {image});
  if (!row) return std::nullopt;
  return Record::decode(*row);
}

}  // namespace

LightroomRecordError::LightroomRecordError(std::string table, std::string column, std::string reason)
    : KitError("Cannot decode a row of " + table + ": column " + column + ": " + reason),
      table_(std::move(table)),
      column_(std::move(column)),
      reason_(std::move(reason)) {}

std::string LightroomRecordError::localizedDescription() const { return what(); }

AgLibraryRootFolder AgLibraryRootFolder::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryRootFolder");
  AgLibraryRootFolder r;
  r.id_local = d.requiredAt<std::int64_t>(0, "id_local");
  r.id_global = d.requiredAt<std::string>(1, "id_global");
  r.absolutePath = d.requiredAt<std::string>(2, "absolutePath");
  r.name = d.requiredAt<std::string>(3, "name");
  r.relativePathFromCatalog = d.optionalAt<std::string>(4, "relativePathFromCatalog");
  return r;
}

AgLibraryFolder AgLibraryFolder::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFolder");
  AgLibraryFolder r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.id_global = d.required<std::string>("id_global");
  r.pathFromRoot = d.required<std::string>("pathFromRoot");
  r.rootFolder = d.required<std::int64_t>("rootFolder");
  return r;
}

AgLibraryFile AgLibraryFile::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryFile");
  AgLibraryFile r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.id_global = d.required<std::string>("id_global");
  r.baseName = d.required<std::string>("baseName");
  r.fileExtension = d.required<std::string>("extension");
  r.originalFilename = d.required<std::string>("originalFilename");
  r.folder = d.required<std::int64_t>("folder");
  return r;
}

std::optional<AgLibraryFile> AgLibraryFile::fetch(core::db::Database& db, std::int64_t idLocal) {
  return firstForImage<AgLibraryFile>(db, "SELECT * from AgLibraryFile WHERE id_local = ?", idLocal);
}

AgLibraryKeywordImage AgLibraryKeywordImage::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryKeywordImage");
  return {d.required<std::int64_t>("id_local"), d.required<std::int64_t>("image"), d.required<std::int64_t>("tag")};
}

std::vector<AgLibraryKeywordImage> AgLibraryKeywordImage::fetchAll(core::db::Database& db, std::int64_t image) {
  std::vector<AgLibraryKeywordImage> result;
  db.forEachRow("SELECT * FROM AgLibraryKeywordImage WHERE image = ?", {image},
                [&](const core::db::Row& row) { result.push_back(decode(row)); });
  return result;
}

Adobe_imageDevelopSettings Adobe_imageDevelopSettings::decode(const core::db::Row& row) {
  const Decoder d(row, "Adobe_imageDevelopSettings");
  Adobe_imageDevelopSettings r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  // Lightroom writes the text "uncropped" into the cropped sizes of an image without crop.
  const auto croppedSize = [&](const char* column) -> std::optional<double> {
    return row.hasColumn(column) ? row.value(std::string_view(column)).toReal() : std::nullopt;
  };
  r.croppedHeight = croppedSize("croppedHeight");
  r.croppedWidth = croppedSize("croppedWidth");
  r.digest = d.optional<std::string>("digest");
  r.fileHeight = d.optional<double>("fileHeight");
  r.fileWidth = d.optional<double>("fileWidth");
  r.grayscale = d.optional<bool>("grayscale");
  r.hasDevelopAdjustments = d.optional<bool>("hasDevelopAdjustments");
  r.text = d.optional<std::string>("text");
  return r;
}

std::optional<Adobe_imageDevelopSettings> Adobe_imageDevelopSettings::fetch(core::db::Database& db,
                                                                            std::int64_t image) {
  return firstForImage<Adobe_imageDevelopSettings>(db, "SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?",
                                                   image);
}

Adobe_AdditionalMetadata Adobe_AdditionalMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "Adobe_AdditionalMetadata");
  Adobe_AdditionalMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.isRawFile = d.required<bool>("isRawFile");
  r.xmp = d.required<core::db::Blob>("xmp");
  return r;
}

std::optional<Adobe_AdditionalMetadata> Adobe_AdditionalMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<Adobe_AdditionalMetadata>(db, "SELECT * FROM Adobe_AdditionalMetadata WHERE image = ?", image);
}

AgHarvestedIptcMetadata AgHarvestedIptcMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "AgHarvestedIptcMetadata");
  AgHarvestedIptcMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.cityRef = d.optional<std::int64_t>("cityRef");
  r.copyrightState = d.optional<std::int64_t>("copyrightState");
  r.countryRef = d.optional<std::int64_t>("countryRef");
  r.creatorRef = d.optional<std::int64_t>("creatorRef");
  r.isoCountryCodeRef = d.optional<std::int64_t>("isoCountryCodeRef");
  r.jobIdentifierRef = d.optional<std::int64_t>("jobIdentifierRef");
  r.locationDataOrigination = d.required<std::string>("locationDataOrigination");
  r.locationGPSSequence = d.optional<std::int64_t>("locationGPSSequence");
  r.locationRef = d.optional<std::int64_t>("locationRef");
  r.stateRef = d.optional<std::int64_t>("stateRef");
  return r;
}

std::optional<AgHarvestedIptcMetadata> AgHarvestedIptcMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgHarvestedIptcMetadata>(db, "SELECT * FROM AgHarvestedIptcMetadata WHERE image = ?", image);
}

AgHarvestedExifMetadata AgHarvestedExifMetadata::decode(const core::db::Row& row) {
  const Decoder d(row, "AgHarvestedExifMetadata");
  AgHarvestedExifMetadata r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.image = d.required<std::int64_t>("image");
  r.aperture = d.optional<double>("aperture");
  r.cameraModelRef = d.optional<std::int64_t>("cameraModelRef");
  r.cameraSNRef = d.optional<std::int64_t>("cameraSNRef");
  r.dateDay = d.optional<std::int64_t>("dateDay");
  r.dateMonth = d.optional<std::int64_t>("dateMonth");
  r.dateYear = d.optional<std::int64_t>("dateYear");
  r.flashFired = d.optional<bool>("flashFired");
  r.focalLength = d.optional<double>("focalLength");
  r.gpsLatitude = d.optional<double>("gpsLatitude");
  r.gpsLongitude = d.optional<double>("gpsLongitude");
  r.gpsSequence = d.required<std::int64_t>("gpsSequence");
  r.hasGPS = d.optional<bool>("hasGPS");
  r.isoSpeedRating = d.optional<std::int64_t>("isoSpeedRating");
  r.lensRef = d.optional<std::int64_t>("lensRef");
  r.shutterSpeed = d.optional<double>("shutterSpeed");
  return r;
}

std::optional<AgHarvestedExifMetadata> AgHarvestedExifMetadata::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgHarvestedExifMetadata>(db, "SELECT * FROM AgHarvestedExifMetadata WHERE image = ?", image);
}

AgLibraryIPTC AgLibraryIPTC::decode(const core::db::Row& row) {
  const Decoder d(row, "AgLibraryIPTC");
  AgLibraryIPTC r;
  r.id_local = d.required<std::int64_t>("id_local");
  r.caption = d.optional<std::string>("caption");
  r.copyright = d.optional<std::string>("copyright");
  r.image = d.required<std::int64_t>("image");
  return r;
}

std::optional<AgLibraryIPTC> AgLibraryIPTC::fetch(core::db::Database& db, std::int64_t image) {
  return firstForImage<AgLibraryIPTC>(db, "SELECT * FROM AgLibraryIPTC WHERE image = ?", image);
}

const std::vector<std::string>& internedValueTables() {
  static const std::vector<std::string> tables{
      "AgInternedExifLens",          "AgInternedExifCameraSN",       "AgInternedExifCameraModel", "AgInternedIptcCity",
      "AgInternedIptcCountry",       "AgInternedIptcIsoCountryCode", "AgInternedIptcCreator",     "AgInternedIptcState",
      "AgInternedIptcJobIdentifier", "AgInternedIptcLocation",
  };
  return tables;
}

std::map<std::int64_t, BaseIPTC> createIndex(core::db::Database& db, const std::string& table) {
  std::map<std::int64_t, BaseIPTC> index;
  const std::string name = "KespCatalogKit." + table;
  try {
    // The table name is one of our fixed names, never catalog text; it is quoted all the same.
    db.forEachRow("SELECT * FROM " + core::db::quoteIdentifier(table), {}, [&](const core::db::Row& row) {
      const Decoder d(row, table.c_str());
      BaseIPTC record{d.required<std::int64_t>("id_local"), d.required<std::string>("value")};
      index[record.id_local] = std::move(record);
    });
  } catch (const std::exception& error) {
    index.clear();
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "Failed to built the index of " + name + " because of error: " + std::string(error.what()));
  }
  TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                    "built the index of " + name + " of size: " + std::to_string(index.size()));
  return index;
}

}  // namespace tremoline::kit
