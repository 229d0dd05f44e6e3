#pragma once

// The rows every image of the Lightroom Classic writer gets beside its Adobe_images row, whichever
// task writes the image (photo versions, video versions, previews): additional metadata with the XMP
// packet, image properties, source colour profile, search index, IPTC caption and copyright,
// harvested DNG, IPTC and EXIF metadata, the face-processing record, and the values the image rows
// share (capture time, rating, XMP blob).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database_value.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/lr_library_version.h"
#include "kit/metadata/meta_container.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

class ConversionCoordinator;

/// The entities that reserve the ids of an image's satellite rows, made in this order before any row
/// is written; each reference is its prefix followed by the image's row uuid.
struct LRImageRowEntities {
  GenericEntity imageProperties;                 // "AdobeImageProperties_"
  GenericEntity sourceColorProfile;              // "AgSourceColorProfileConstants_"
  GenericEntity searchIndex;                     // "AgMetadataSearchIndex_"
  GenericEntity additionalMetadata;              // "AdobeAdditionalMetadata_"
  std::optional<GenericEntity> developSettings;  // "AdobeDevelopSettings_", for images with develop rows

  static LRImageRowEntities make(AdobeLREntityGenerator& generator, const std::string& rowUuid,
                                 bool withDevelopSettings);
};

/// The few values of a metadata container that an image's rows hold (rating, harvested IPTC and
/// EXIF): kept for every version between the XMP step and the write, at a fraction of a container's size.
struct LRHarvestedValues {
  std::optional<std::int64_t> rating;
  bool hasIptc = false;
  std::optional<std::string> city, country, creator, jobIdentifier, state, location, isoCountryCode;
  bool hasExif = false;
  std::optional<std::string> cameraModel, cameraSerialNumber, lens;
  std::optional<MetaDate> captureDate;
  std::optional<double> aperture, focalLength, latitude, longitude, exposureTime;
  std::optional<std::int64_t> iso;
  bool flashFired = false;
  bool hasLocation = false;

  static LRHarvestedValues from(const MetaContainer& container);
  /// Null for a null container.
  static std::shared_ptr<const LRHarvestedValues> of(const std::shared_ptr<const MetaContainer>& container);
};

/// What the satellite rows of one image are written from.
struct LRImageMetadata {
  std::int64_t imageId = 0;
  /// The image's id_global.
  std::string rowUuid;
  std::shared_ptr<const LRHarvestedValues> harvested;
  std::optional<std::string> xmpText;
  /// The `xmp` column already compressed; when set, it is written instead of xmpText.
  std::optional<core::db::Blob> xmpBlob;
  bool isRaw = false;
  bool isDNG = false;
  std::optional<std::string> caption;
  std::optional<std::string> copyright;
};

/// The capture time as Lightroom writes it: the wall clock, its subseconds when there are any, then
/// the recorded offset when there is one ("2023-12-02T18:45:31.27-05:00");
/// none without a date.
std::optional<std::string> lightroomCaptureTimeText(const std::optional<Date>& date,
                                                    std::optional<int> utcOffset = std::nullopt);
/// The container's rating when it is at least 1; none otherwise (0 is "unrated" for Lightroom).
std::optional<std::int64_t> lightroomRating(const MetaContainer* container);
std::optional<std::int64_t> lightroomRating(const LRHarvestedValues* values);
/// "/tConversion/t<source kind>/t".
std::string lightroomConversionSearchIndex(const ConversionCoordinator& coordinator);
/// The `xmp` column: a 4-byte big-endian length and the zlib stream of the text; the empty blob
/// without text or when it cannot be compressed.
core::db::Blob lightroomXMPBlob(const std::optional<std::string>& xmpText);

/// The values the version XMP step stored for a version uuid, else those of a container built from
/// the definition (with the file name); null when neither gives any.
std::shared_ptr<const LRHarvestedValues> lightroomHarvestedValues(const ConversionCoordinator& coordinator,
                                                                  const std::string& versionUuid,
                                                                  const PhotoDefinition& definition);
/// The compact XMP packet the version XMP step stored for a version uuid.
std::optional<std::string> lightroomStoredXMP(const ConversionCoordinator& coordinator, const std::string& versionUuid);
/// The same packet, compressed for the `xmp` column.
std::optional<core::db::Blob> lightroomStoredXMPBlob(const ConversionCoordinator& coordinator,
                                                     const std::string& versionUuid);
/// Caption and copyright of a definition's photo metadata.
std::pair<std::optional<std::string>, std::optional<std::string>> lightroomCaptionAndCopyright(
    const PhotoDefinition& definition);

/// Adobe_AdditionalMetadata, Adobe_imageProperties, AgSourceColorProfileConstants,
/// AgMetadataSearchIndex, AgLibraryIPTC and AgHarvestedDNGMetadata, then, with harvested values,
/// the harvested IPTC and EXIF rows. Database errors pass through unchanged. The XMP is moved
/// into the statement, not copied: pass the metadata with std::move when it is not needed after.
void writeLightroomImageMetadataRows(core::db::Database& db, AdobeLREntityGenerator& generator,
                                     ConversionCoordinator& coordinator, const LRImageRowEntities& entities,
                                     LRImageMetadata metadata);

/// AgHarvestedIptcMetadata (when the values have IPTC) and AgHarvestedExifMetadata (when they have
/// EXIF), their texts interned per table.
void writeLightroomHarvestedRows(core::db::Database& db, AdobeLREntityGenerator& generator,
                                 ConversionCoordinator& coordinator, std::int64_t imageId,
                                 const LRHarvestedValues& values);

/// The develop-settings row of an image (21 values).
inline constexpr const char* kLightroomInsertDevelopSettings =
    "INSERT INTO Adobe_imageDevelopSettings\n(id_local,image,allowFastRender,beforeSettingsIDCache,croppedHeight,"
    "croppedWidth,digest,fileHeight,fileWidth,grayscale,\n    "
    "hasDevelopAdjustments,hasDevelopAdjustmentsEx,historySettingsID,processVersion,profileCorrections,"
    "removeChromaticAberration,\n    settingsID,snapshotID,text,validatedForVersion,whiteBalance)\nVALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

/// The values of a develop-settings row that differ between images; the rest are the same for all.
struct LRDevelopSettingsRow {
  std::int64_t developId = 0;
  std::int64_t imageId = 0;
  core::db::DatabaseValue beforeSettings;
  core::db::DatabaseValue croppedHeight;
  core::db::DatabaseValue croppedWidth;
  core::db::DatabaseValue fileHeight;
  core::db::DatabaseValue fileWidth;
  core::db::DatabaseValue grayscale;
  core::db::DatabaseValue hasDevelopAdjustments;
  std::string text;
  std::string whiteBalance;
};

/// Inserts the develop-settings row of an image (kLightroomInsertDevelopSettings); its text is
/// moved into the statement, not copied.
void writeLightroomDevelopSettingsRow(core::db::Database& db, LRDevelopSettingsRow row);

/// The image row of videos and previews (23 values, no originalCaptureTime).
inline constexpr const char* kLightroomInsertImageWithoutOriginalCaptureTime =
    "INSERT INTO Adobe_images (masterImage,id_local,id_global,rootFile,captureTime,fileFormat,propertiesCache,"
    "aspectRatioCache, fileWidth,fileHeight,orientation,bitDepth,colorMode,colorChannels,sidecarStatus,touchCount,"
    "touchTime,pyramidIDCache,copyName, rating, developSettingsIDCache,pick, colorLabels)\nVALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

/// For the v9 and v8 targets: the "AdobeDevelopBeforeSettings_" entity and the before-settings row of
/// the develop row `developSettingsId`, with Lightroom's classic raw defaults; gives its id. Nothing
/// for v12 and v10.
std::optional<std::int64_t> writeLightroomBeforeSettings(core::db::Database& db, AdobeLREntityGenerator& generator,
                                                         const std::string& rowUuid, LRLibraryVersion target,
                                                         std::int64_t developSettingsId);

/// The face-processing record of an image whose source has detected faces, in the table Lightroom
/// Classic keeps it in.
void writeLightroomFaceProcessHistory(core::db::Database& db, AdobeLREntityGenerator& generator, std::int64_t imageId,
                                      const std::string& orientationCode);

/// The colorLabels text of an image: Lightroom's own five colours by their names, and any other
/// label by its name too, which Lightroom keeps as a custom label of the photo (shown without a
/// colour) and our reader takes back; "" for none.
std::string lightroomImageColorLabel(PhotoColorTag tag);

}  // namespace tremoline::kit
