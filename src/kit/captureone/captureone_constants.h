#pragma once

// Fixed values of the Capture One schema and reader, shared with the Capture One writer: the entity
// catalogue, the object identifiers, the orientation codes and the text helpers of the stored values.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/metadata/exif.h"
#include "kit/metadata/file_types.h"

namespace tremoline::kit::captureone_detail {

/// The 48 entity names of the schema in their fixed order; an entity's number is its position + 1.
inline constexpr std::array<std::string_view, 48> kCaptureOneEntityNames = {
    "Collection",
    "AlbumCollection",
    "FolderCollection",
    "TempFolderCollection",
    "SmartCollection",
    "VariantCollection",
    "ProjectCollection",
    "VirtualFolderCollection",
    "WCSCollection",
    "SlideshowCollection",
    "TrashCollection",
    "Image",
    "VariantMetadata",
    "Stack",
    "Variant",
    "VariantLayer",
    "VariantAdjustmentLayer",
    "VariantDefaultLayer",
    "VariantStyleLayer",
    "VariantCombinedLayer",
    "ProcessHistory",
    "LocalAdjustmentsBaseLayer",
    "LocalAdjustmentsLayer",
    "LocalAdjustmentsStyleLayer",
    "CapturePilot",
    "Session",
    "Catalog",
    "EnabledOutputRecipe",
    "Sidecar",
    "Keywords",
    "VariantKeywords",
    "VersionInfo",
    "StackImageLink",
    "DocumentContent",
    "CollectionVariantLink",
    "CatalogFolderCollection",
    "SelectedVariants",
    "PathLocation",
    "CatalogInternalImagesCollection",
    "CatalogAllImagesCollection",
    "ImageInCollectionProperties",
    "VariantLayerLocalAdjustmentLink",
    "CloneLayer",
    "Keyword",
    "Synonym",
    "DocumentSetting",
    "ImageInCollection",
    "VariantInCollection",
};
/// The entity number of an unknown entity.
inline constexpr std::int64_t kUnknownEntity = -1;
/// The fixed entity number of a name of the catalogue; -1 for any other name.
std::int64_t captureOneEntityNumber(std::string_view name);

/// The default of several text fields of the definitions.
inline constexpr std::string_view kUnsetText = "Unset";
/// The colour corrections of a new layer: nine ranges, none corrected.
inline constexpr std::string_view kDefaultColorCorrections =
    "1,1,1,0,0,0,255,0,168.909881591797,-7.11462593078613,7.11462593078613,-100,100,15,0,0,0,0;1,1,1,0,0,0,"
    "170.93928527832,0,255,-17.8928756713867,17.8928756713867,-100,100,15,0,0,0,0;1,1,1,0,0,0,0,64.2907180786133,255,"
    "-22.4273700714111,22.4273700714111,-100,100,15,0,0,0,0;1,1,1,0,0,0,0,255,236.14192199707,-11.8545951843262,"
    "11.8545951843262,-100,100,15,0,0,0,0;1,1,1,0,0,0,45.498851776123,255,0,-39.3857116699219,39.3857116699219,-100,"
    "100,15,0,0,0,0;1,1,1,0,0,0,255,211.99267578125,0,-5,5,-100,100,15,0,0,0,0;1,1,1,0,0,0,255,101.301910400391,0,"
    "-6.01692199707031,6.01692199707031,-100,100,15,0,0,0,0;1,1,1,0,0,0,255,0,31.4708557128906,-10.195873260498,"
    "10.195873260498,-100,100,15,0,0,0,0;0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
/// The folder of managed files inside a catalog package.
inline constexpr std::string_view kMastersFolder = "Masters";
/// The catalog uuid kept for tests (upper-case hexadecimal 8-4-4-4-12).
inline constexpr std::string_view CATALOG_UUID_FOR_UNITTESTING = "0AD0244E-072D-44A0-D6A7-03EBA8B49709";
/// The uuid every reader of this process starts with until the document gives its own.
const std::string& placeholderCatalogUUID();

/// The kind of document a database holds.
enum class CaptureOneDocumentType : std::int8_t { unknown = -1, session = 0, catalog = 1 };
std::optional<CaptureOneDocumentType> documentTypeFromRawValue(std::int64_t raw);

/// "<catalog uuid>|<entity>|<key>"; empty without a catalog uuid.
std::string uuidFor(std::int64_t pk, std::int64_t entity, const std::optional<std::string>& catalogUUID);
/// The key (third piece) of an identifier; none with fewer than three pieces or a non-numeric key.
std::optional<std::int64_t> pkFromUUID(std::string_view uuid);
/// The entity (second piece) of an identifier.
std::optional<std::int64_t> entityFromUUID(std::string_view uuid);
/// The catalog uuid (first piece) of an identifier.
std::optional<std::string> catalogUUIDFromUUID(std::string_view uuid);

/// Capture One's orientation code of a variant.
enum class COImageOrientation : std::uint8_t { AB, BC, CD, DA, BA, AD, DC, CB };
std::string_view rawValue(COImageOrientation orientation);
std::optional<COImageOrientation> orientationFromRawValue(std::string_view raw);
/// 90 or -270 BC, 180 or -180 CD, 270 or -90 DA, anything else AB; none for none.
std::optional<COImageOrientation> orientationFromDegrees(std::optional<std::int64_t> degrees);
int rotationDegrees(COImageOrientation orientation);
bool swapsDimensions(COImageOrientation orientation);
/// The unmirrored EXIF orientation of a master (mirrored codes map as their unmirrored turns).
EXIF::EXIFOrientation masterExifOrientation(std::optional<COImageOrientation> orientation);
/// The EXIF orientation of a version's master, mirroring kept.
EXIF::EXIFOrientation versionExifOrientation(COImageOrientation orientation);

/// The file type of an image from its stored format word ("DNG", "RAW", "JPEG" ...).
ImageType imageTypeFromCaptureOneFormat(const std::optional<std::string>& format);
/// The format word the writer stores for a file type.
std::string_view captureOneFormatName(ImageType type);
/// The writer's orientation code for an EXIF orientation number 1 to 8.
std::int64_t captureOneOrientationCode(std::int64_t exifOrientation);

/// Four numbers separated by ";" (empty parts dropped); four zeros unless exactly four remain.
std::array<double, 4> fourValuesFromCaptureOneString(std::string_view text);
/// A rectangle "x;y;w;h" read at single precision; none when it does not scan whole.
struct CaptureOneRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CaptureOneRect&) const = default;
};
std::optional<CaptureOneRect> rectFromCaptureOneString(const std::optional<std::string>& text);
std::string captureOneString(const CaptureOneRect& rect);

/// A local wall-clock value stored as seconds since 1970 turned into the instant it stands for in
/// the current time zone.
std::chrono::system_clock::time_point wallClockToInstant(double seconds);

}  // namespace tremoline::kit::captureone_detail
