#pragma once

// Lightroom Classic's own codes and their neutral counterparts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/semantic_version.h"

namespace tremoline::kit {

/// Lightroom's orientation code of an image: the two-letter text of `Adobe_images.orientation`.
enum class LRImageOrientation : std::uint8_t { AB, BC, CD, DA, BA, AD, DC, CB };

/// The stored text ("AB").
std::string_view rawValue(LRImageOrientation orientation);
/// Exactly one of the eight texts (case-sensitive, whole text); anything else gives none.
std::optional<LRImageOrientation> lrImageOrientationFromRawValue(std::string_view raw);
/// Clockwise degrees: 0, 90, 180 or 270.
int degrees(LRImageOrientation orientation);
EXIF::EXIFOrientation exifOrientation(LRImageOrientation orientation);
/// The code that shows a file as its EXIF orientation does ("BA" for 2, "CB" for 5).
LRImageOrientation lrImageOrientation(EXIF::EXIFOrientation orientation);
/// The codes that turn the image by a quarter or three quarters (width and height swap).
bool swapsDimensions(LRImageOrientation orientation);
/// The code after a flip.
LRImageOrientation applyingFlip(LRImageOrientation orientation, FlipType flip);
/// 90 gives BC, 180 CD, 270 DA, every other value AB; an absent rotation none.
std::optional<LRImageOrientation> lrImageOrientationFromRotation(std::optional<int> rotation);
/// The code of a face region found on a photo shown with a turn and, when `mirrored`, a mirror after
/// it: the mirrored codes "BA", "CB", "DC", "AD" for 0, 90, 180 and 270 degrees.
LRImageOrientation lrFaceOrientation(int rotation, bool mirrored);

/// The kind of an `AgLibraryCollection` row, by its creation identifier.
enum class LRCollectionType { Collection, CollectionSet, SmartCollection };
std::string_view rawValue(LRCollectionType type);
std::optional<LRCollectionType> lrCollectionTypeFromRawValue(std::string_view raw);

/// The file-format text Lightroom stores for an image type; "unset" for the types it has none for.
std::string lightroomFileFormat(ImageType type);
/// The image type of a stored file-format text: the exact format names DNG, RAW, JPG, HEIC, TIFF,
/// PNG, BMP, GIF, PSD and PSB; an absent or any other text gives Unknown.
ImageType imageTypeFromLightroomFileFormat(const std::optional<std::string>& fileFormat);

/// The number Lightroom writes as "PostCropVignetteStyle".
int lightroomVignetteStyle(VignettingType type);

/// The application version of an "Adobe_DBVersion" text: major from the first two characters,
/// minor from the third and fourth, patch from the last three; no version without a major number.
std::optional<SemanticVersion> lightroomDatabaseVersion(std::string_view text);

/// "A/ABCD/ABCDEF01-d.lrprev" for the uuid ABCDEF01 and the digest d; none when either is no plain
/// path component (catalog text that would name a file outside the previews folder).
std::optional<std::string> pyramidPreviewRelativePath(const std::string& uuid, const std::string& digest);

/// A moment of a clip as `AgVideoInfo` stores it: its value and its timescale as 16 hexadecimal
/// digits each, "000000000000012c/0000000000000258" for half a second.
std::string lightroomVideoTimeText(const VideoTime& time);
/// The moment of a stored text; none for a text of another shape or a timescale of 0 or below.
std::optional<VideoTime> videoTimeFromLightroomText(std::string_view text);

}  // namespace tremoline::kit
