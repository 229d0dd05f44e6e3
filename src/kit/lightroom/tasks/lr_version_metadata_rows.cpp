/*
 * Turns the metadata of one image into rows of the catalog's per-image tables, from the XMP packet
 * and search index to develop settings and face history. A MetaContainer is first flattened into
 * LRHarvestedValues, and the row writers read that instead of the container.
 * writeLightroomImageMetadataRows writes the basic rows with identities prepared by
 * LRImageRowEntities::make, then passes harvested values on to writeLightroomHarvestedRows, which
 * swaps texts such as city or lens for the ids of interned rows. Develop settings, before settings
 * and face history have writers of their own, which the caller invokes separately.
 */
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "core/db/database.h"
#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/lightroom/tasks/lr_interned_value_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"
#include "kit/metadata/meta_utilities.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

using Table = LRInternedValueCreationTask::Table;
using core::db::DatabaseValue;

// The writers below bind by position, so a column added or moved in one of these statements needs
// the same change in the argument list of its execute call.
constexpr const char* kInsertAdditionalMetadata =
    "INSERT INTO Adobe_AdditionalMetadata (id_local,id_global,image, isRawFile, xmp, "
    "externalXmpIsDirty,lastSynchronizedTimestamp)\nVALUES (?,?,?,?,?,?,?)";
constexpr const char* kInsertImageProperties =
    "INSERT INTO Adobe_imageProperties (id_local,id_global,image,propertiesString)\nVALUES (?,?,?,?)";
constexpr const char* kInsertSourceColorProfile =
    "INSERT INTO AgSourceColorProfileConstants (id_local,image,profileName)\nVALUES (?,?,?)";
constexpr const char* kInsertSearchIndex =
    "INSERT INTO AgMetadataSearchIndex (id_local,exifSearchIndex,image,iptcSearchIndex,otherSearchIndex,searchIndex)"
    "\nVALUES (?,?,?,?,?,?)";
constexpr const char* kInsertLibraryIPTC =
    "INSERT INTO AgLibraryIPTC (id_local,caption,copyright,image)\nVALUES (?,?,?,?)";
constexpr const char* kInsertHarvestedDNG =
    "INSERT INTO AgHarvestedDNGMetadata (id_local,image,hasFastLoadData,hasLossyCompression,isDNG,isHDR,isPano,"
    "isReducedResolution)\nVALUES (?,?,?,?,?,?,?,?)";
constexpr const char* kInsertHarvestedIptc =
    "INSERT INTO AgHarvestedIptcMetadata (id_local,image,cityRef,copyrightState,countryRef,creatorRef,"
    "isoCountryCodeRef,jobIdentifierRef,locationDataOrigination,locationGPSSequence,locationRef,stateRef)\nVALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?)";
// After the id and the image the columns run alphabetically, which puts the day before the month
// and year and scatters the interned references among plain numbers.
constexpr const char* kInsertHarvestedExif =
    "INSERT INTO AgHarvestedExifMetadata (id_local,image,aperture,cameraModelRef,cameraSNRef,dateDay,dateMonth,"
    "dateYear,flashFired,focalLength,gpsLatitude,gpsLongitude,gpsSequence,hasGPS,isoSpeedRating,lensRef,shutterSpeed)"
    "\nVALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Lightroom Classic's catalogs keep the face-processing state in this table (both generations).
constexpr const char* kInsertFaceProcessHistory =
    "INSERT INTO Adobe_libraryImageFaceProcessHistory (id_local,image,lastFaceDetector,lastFaceRecognizer,"
    "lastImageIndexer,lastImageOrientation,lastTryStatus,userTouched)\nVALUES (?,?,?,?,?,?,?,?)";

constexpr const char* kInsertBeforeSettings =
    "INSERT INTO Adobe_imageDevelopBeforeSettings\n(id_local, beforeDigest, beforeHasDevelopAdjustments, "
    "beforePresetID, beforeText,developSettings)\nVALUES (?,?,?,?,?,?)";

// The id of an interned text, or NULL without one (an empty text is no value to look up).
DatabaseValue interned(ConversionCoordinator& coordinator, AdobeLREntityGenerator& generator, Table table,
                       const std::optional<std::string>& value, std::int64_t imageId) {
  if (!value || value->empty()) return DatabaseValue();
  return lightroomInternedValueId(coordinator, generator, table, *value, imageId);
}

// Drops NaN and infinities, so that an unusable measurement is stored as no value. Zero and
// negative numbers pass unchanged, for example a longitude of -70.5.
std::optional<double> finiteValue(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

// Draws the identities of an image's rows ahead of the inserts. The prefixes keep the names apart
// although they all end in the same rowUuid. Without withDevelopSettings the developSettings
// entity stays default-constructed, so its id must not be used for a row.
LRImageRowEntities LRImageRowEntities::make(AdobeLREntityGenerator& generator, const std::string& rowUuid,
                                            bool withDevelopSettings) {
  LRImageRowEntities entities;
  // Nothing looks these rows up again.
  entities.imageProperties = generator.makeUnlistedEntity("AdobeImageProperties_" + rowUuid);
  entities.sourceColorProfile = generator.makeUnlistedEntity("AgSourceColorProfileConstants_" + rowUuid);
  entities.searchIndex = generator.makeUnlistedEntity("AgMetadataSearchIndex_" + rowUuid);
  entities.additionalMetadata = generator.makeUnlistedEntity("AdobeAdditionalMetadata_" + rowUuid);
  if (withDevelopSettings) entities.developSettings = generator.makeUnlistedEntity("AdobeDevelopSettings_" + rowUuid);
  return entities;
}

std::optional<std::string> lightroomCaptureTimeText(const std::optional<Date>& date, std::optional<int> utcOffset) {
  if (!date) return std::nullopt;
  return wallClockText(*date, utcOffset, true);
}

// Ratings below 1 count as unrated: 0 and -1 both give no value, while 3 stays 3. There is no
// upper limit here.
std::optional<std::int64_t> lightroomRating(const MetaContainer* container) {
  if (!container || !container->rating || *container->rating < 1) return std::nullopt;
  return container->rating;
}

// Applies the same threshold to flattened values. LRHarvestedValues::from copies the rating
// unfiltered, so code that reads the field directly can still meet a 0 or a negative rating.
std::optional<std::int64_t> lightroomRating(const LRHarvestedValues* values) {
  if (!values || !values->rating || *values->rating < 1) return std::nullopt;
  return values->rating;
}

// Copies what the harvested rows need out of the container. A missing IPTC or EXIF section leaves
// its flag as it was initialised, and the row writer consults the flags, not the single fields: a
// section that is present but empty still produces a row, with NULL for its missing texts.
LRHarvestedValues LRHarvestedValues::from(const MetaContainer& container) {
  LRHarvestedValues values;
  values.rating = container.rating;
  if (container.iptc) {
    const auto& iptc = *container.iptc;
    values.hasIptc = true;
    values.city = iptc.image.city;
    values.country = iptc.image.country;
    // Lightroom interns one creator text; the list is kept as its joined form.
    values.creator = creatorText(iptc.contact);
    values.jobIdentifier = iptc.status.jobIdentifier;
    values.state = iptc.image.stateProvince;
    values.location = iptc.image.location;
    values.isoCountryCode = iptc.image.countryIsoCode;
  }
  if (container.exif) {
    const auto& exif = *container.exif;
    values.hasExif = true;
    values.cameraModel = exif.photo.model;
    values.cameraSerialNumber = exif.photo.serialNumber;
    values.lens = exif.photo.lens;
    values.captureDate = exif.captureDate();
    values.aperture = exif.exposure.apertureValue();
    values.focalLength = exif.photo.focalLength;
    // The coordinates are taken in signed form because the harvested row has one number per axis
    // and no column for a hemisphere.
    values.latitude = exif.gps.signedLatitude();
    values.longitude = exif.gps.signedLongitude();
    values.exposureTime = exif.exposure.exposureTime;
    values.iso = exif.exposure.ISO;
    values.flashFired = exif.flash.exifFired;
    values.hasLocation = exif.hasLocation();
  }
  return values;
}

// Null in, null out, so a caller can pass on the result of a container build that failed without
// testing it first.
std::shared_ptr<const LRHarvestedValues> LRHarvestedValues::of(const std::shared_ptr<const MetaContainer>& container) {
  if (!container) return nullptr;
  return std::make_shared<const LRHarvestedValues>(from(*container));
}

// For a source catalog named "Trips" this gives "/tConversion/tTrips/t". The metadata writer
// stores it in otherSearchIndex, the one search column it fills.
std::string lightroomConversionSearchIndex(const ConversionCoordinator& coordinator) {
  return "/tConversion/t" + coordinator.sourceCatalogName() + "/t";
}

// Missing text and text that could not be compressed both end as an empty blob, so the caller has
// a blob to bind in either case but cannot tell the two apart.
core::db::Blob lightroomXMPBlob(const std::optional<std::string>& xmpText) {
  if (!xmpText) return {};
  return MetaUtilities::compressedTextBlob(*xmpText).value_or(core::db::Blob{});
}

// Prefers the values stored for the version and builds a container from the definition only when
// there are none. The result can still be null if that build yields no container; the metadata
// writer then leaves out the harvested rows.
std::shared_ptr<const LRHarvestedValues> lightroomHarvestedValues(const ConversionCoordinator& coordinator,
                                                                  const std::string& versionUuid,
                                                                  const PhotoDefinition& definition) {
  // The version XMP step leaves null values for a version it could build no container for.
  if (const auto stored = lightroomVersionHarvestedValues(coordinator, versionUuid); stored && *stored) return *stored;
  return LRHarvestedValues::of(MetaUtilities::makeMetaContainer(definition, true, std::nullopt, std::nullopt));
}

std::optional<std::string> lightroomStoredXMP(const ConversionCoordinator& coordinator,
                                              const std::string& versionUuid) {
  return lightroomVersionCompactXMP(coordinator, versionUuid);
}

// A blob obtained here and placed in LRImageMetadata::xmpBlob spares the metadata writer the
// compression of the text.
std::optional<core::db::Blob> lightroomStoredXMPBlob(const ConversionCoordinator& coordinator,
                                                     const std::string& versionUuid) {
  return lightroomVersionXMPBlob(coordinator, versionUuid);
}

std::pair<std::optional<std::string>, std::optional<std::string>> lightroomCaptionAndCopyright(
    const PhotoDefinition& definition) {
  const auto metadata = definition.metadata();
  if (!metadata) return {std::nullopt, std::nullopt};
  return {metadata->caption(), metadata->copyright()};
}

// Takes the metadata by value because it moves the packet out of it; a caller that no longer needs
// its copy can move it in.
void writeLightroomImageMetadataRows(core::db::Database& db, AdobeLREntityGenerator& generator,
                                     ConversionCoordinator& coordinator, const LRImageRowEntities& entities,
                                     LRImageMetadata metadata) {
  const std::int64_t image = metadata.imageId;
  const double timestamp = lightroomNow();
  // The packet is the largest value of the row: built in place, it is not copied on the way.
  std::vector<DatabaseValue> additional;
  // Seven values, one for each placeholder of the statement, so the vector allocates once.
  additional.reserve(7);
  additional.emplace_back(entities.additionalMetadata.id_local);
  additional.emplace_back(entities.additionalMetadata.uuid);
  additional.emplace_back(image);
  additional.emplace_back(metadata.isRaw ? 1 : 0);
  // A ready blob wins over the text, which is compressed only when there is no blob. With neither,
  // an empty blob is written. The blob in metadata is moved from after this line and must not be
  // read again.
  additional.emplace_back(metadata.xmpBlob ? std::move(*metadata.xmpBlob) : lightroomXMPBlob(metadata.xmpText));
  additional.emplace_back(0);
  additional.emplace_back(timestamp);
  db.execute(kInsertAdditionalMetadata, core::db::StatementArguments(std::move(additional)));
  db.execute(kInsertImageProperties,
             {entities.imageProperties.id_local, entities.imageProperties.uuid, image, "properties = {\n}\n"});
  db.execute(kInsertSourceColorProfile, {entities.sourceColorProfile.id_local, image, "Untagged"});
  // The image id sits between the EXIF and IPTC index columns, so the empty strings cannot be
  // grouped together.
  db.execute(kInsertSearchIndex, {entities.searchIndex.id_local, std::string(), image, std::string(),
                                  lightroomConversionSearchIndex(coordinator), std::string()});
  db.execute(kInsertLibraryIPTC, {generator.nextLocalId(), metadata.caption, metadata.copyright, image});
  // Of the flags in this row only isDNG depends on the image; the others are written as 0.
  db.execute(kInsertHarvestedDNG, {generator.nextLocalId(), image, 0, 0, metadata.isDNG ? 1 : 0, 0, 0, 0});
  // Without harvested values the image gets neither an IPTC nor an EXIF row, but the rows above
  // are already written.
  if (metadata.harvested) writeLightroomHarvestedRows(db, generator, coordinator, image, *metadata.harvested);
}

void writeLightroomHarvestedRows(core::db::Database& db, AdobeLREntityGenerator& generator,
                                 ConversionCoordinator& coordinator, std::int64_t imageId,
                                 const LRHarvestedValues& values) {
  // The two sections are independent: an image may get both harvested rows, one or none.
  if (values.hasIptc) {
    const auto ref = [&](Table table, const std::optional<std::string>& value) {
      return interned(coordinator, generator, table, value, imageId);
    };
    const auto city = ref(Table::IptcCity, values.city);
    const auto country = ref(Table::IptcCountry, values.country);
    const auto creator = ref(Table::IptcCreator, values.creator);
    const auto job = ref(Table::IptcJobIdentifier, values.jobIdentifier);
    const auto state = ref(Table::IptcState, values.state);
    const auto location = ref(Table::IptcLocation, values.location);
    const auto isoCode = ref(Table::IptcIsoCountryCode, values.isoCountryCode);
    // The ids were resolved beforehand, so the lookups and any work they cause are finished before
    // this insert starts. A text that was missing or empty arrives as NULL. The argument order
    // follows the columns, not the order of the lookups.
    db.execute(kInsertHarvestedIptc,
               {generator.nextLocalId(), imageId, city, 1, country, creator, isoCode, job, "xmp", -1, location, state});
  }
  if (values.hasExif) {
    const auto model = interned(coordinator, generator, Table::ExifCameraModel, values.cameraModel, imageId);
    const auto serial = interned(coordinator, generator, Table::ExifCameraSN, values.cameraSerialNumber, imageId);
    const auto lens = interned(coordinator, generator, Table::ExifLens, values.lens, imageId);
    // Default values bind as NULL, so an absent capture date, or one that localtime_r cannot
    // convert, leaves all three columns empty together.
    DatabaseValue day, month, year;
    if (const auto date = values.captureDate) {
      const std::time_t seconds = core::shownSecond(*date);
      std::tm local{};
      // The date parts are those of the process's time zone, so a capture near midnight can fall
      // on another day when the zone differs.
      if (localtime_r(&seconds, &local)) {
        day = local.tm_mday;
        // tm_mon counts from 0 and tm_year from 1900: for 5 March 2021 they hold 2 and 121, stored
        // as 3 and 2021.
        month = local.tm_mon + 1;
        year = local.tm_year + 1900;
      }
    }
    // A zero or negative exposure time has no APEX value.
    std::optional<double> shutterSpeed;
    // The APEX value is the negative base-2 logarithm of the seconds: 1/125 s gives about 6.97, 1
    // s gives 0 and 2 s gives -1. The test keeps the logarithm away from zero and negative input.
    if (values.exposureTime && *values.exposureTime > 0) shutterSpeed = -std::log2(*values.exposureTime);
    db.execute(kInsertHarvestedExif, {generator.nextLocalId(), imageId, finiteValue(values.aperture), model, serial,
                                      day, month, year, values.flashFired ? 1 : 0, finiteValue(values.focalLength),
                                      finiteValue(values.latitude), finiteValue(values.longitude), -1,
                                      values.hasLocation ? 1 : 0, values.iso, lens, finiteValue(shutterSpeed)});
  }
}

void writeLightroomDevelopSettingsRow(core::db::Database& db, LRDevelopSettingsRow row) {
  // The text is the largest value of the row: built in place, it is not copied on the way.
  std::vector<DatabaseValue> values;
  // The 21 values must match the placeholders of kLightroomInsertDevelopSettings in number and
  // order; the constant lives outside this function, so change both together.
  values.reserve(21);
  values.emplace_back(row.developId);
  values.emplace_back(row.imageId);
  values.emplace_back(1);
  values.emplace_back(std::move(row.beforeSettings));
  values.emplace_back(std::move(row.croppedHeight));
  values.emplace_back(std::move(row.croppedWidth));
  values.emplace_back(kLightroomDevelopDigest);
  values.emplace_back(std::move(row.fileHeight));
  values.emplace_back(std::move(row.fileWidth));
  values.emplace_back(std::move(row.grayscale));
  // Lightroom keeps the flag in both columns; readers of catalogs take the older one.
  values.emplace_back(row.hasDevelopAdjustments);
  // The flag may be moved only at its second use; moving it at the first would leave this column
  // with a moved-from value.
  values.emplace_back(std::move(row.hasDevelopAdjustments));
  // An empty emplace_back adds a NULL that holds the column's place. Leaving it out would shift
  // every later value by one column.
  values.emplace_back();
  values.emplace_back(std::string(defaultProcessVersion));
  values.emplace_back(0);
  values.emplace_back(0);
  values.emplace_back();
  values.emplace_back();
  values.emplace_back(std::move(row.text));
  values.emplace_back(3);
  values.emplace_back(std::move(row.whiteBalance));
  db.execute(kLightroomInsertDevelopSettings, core::db::StatementArguments(std::move(values)));
}

// Only v8 and v9 targets get a before-settings row. For other targets nothing is written, no
// identity is drawn, and the caller receives no id to refer to.
std::optional<std::int64_t> writeLightroomBeforeSettings(core::db::Database& db, AdobeLREntityGenerator& generator,
                                                         const std::string& rowUuid, LRLibraryVersion target,
                                                         std::int64_t developSettingsId) {
  if (target != LRLibraryVersion::v9 && target != LRLibraryVersion::v8) return std::nullopt;
  const auto before = generator.makeUnlistedEntity("AdobeDevelopBeforeSettings_" + rowUuid);
  const std::string& text = rawDefaultDevelopSettings(target);
  // The digest is computed from the very text stored in the row, so the two stay in step when the
  // target's default settings change.
  db.execute(kInsertBeforeSettings, {before.id_local, platform::Digest::hexOf(platform::DigestAlgorithm::md5, text), -1,
                                     DatabaseValue(), text, developSettingsId});
  return before.id_local;
}

// Only the image and the orientation code vary between rows; the detector, recognizer and status
// columns get fixed numbers, and lastImageIndexer stays NULL.
void writeLightroomFaceProcessHistory(core::db::Database& db, AdobeLREntityGenerator& generator, std::int64_t imageId,
                                      const std::string& orientationCode) {
  db.execute(kInsertFaceProcessHistory,
             {generator.nextLocalId(), imageId, 6, 4, DatabaseValue(), orientationCode, 1, 1});
}

std::string lightroomImageColorLabel(PhotoColorTag tag) {
  const std::string own = lightroomColorLabel(tag);
  // A colour for which lightroomColorLabel has no text falls back to the tag's own name, so the
  // image does not lose its mark. The clear tag is exempt, since its name would otherwise show up
  // as a label on an unmarked image.
  if (!own.empty() || tag == PhotoColorTag::clear) return own;
  return name(tag);
}

}  // namespace tremoline::kit
