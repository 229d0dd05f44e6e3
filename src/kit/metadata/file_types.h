#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tremoline::kit {

/// Kind of a still-image file, found from its extension alone. One byte: every master keeps one.
enum class ImageType : std::uint8_t {
  DNG,
  RAW,
  JPG,
  TIFF,
  PNG,
  HEIC,
  GIF,
  BMP,
  WEBP,
  PDF,
  PSD,
  PSB,
  PXD,
  AFPHOTO,
  AFDESIGN,
  AFPUB,
  FOTOM,
  Unknown
};

/// Kind of a video file, found from its extension alone.
enum class VideoType { MOV, MP4, MPEG, MKV, MTS, HEVC, Unknown };

/// Stored text of a kind ("JPEG" for JPG, "FMS" for FOTOM).
std::string rawValue(ImageType type);
std::string rawValue(VideoType type);
/// Exact, case-sensitive match of a stored text.
std::optional<ImageType> imageTypeFromRawValue(const std::string& text);
std::optional<VideoType> videoTypeFromRawValue(const std::string& text);

/// The kind of an extension (without the dot, any letter case); Unknown when none matches.
ImageType imageTypeFromFileExtension(const std::optional<std::string>& extension);
VideoType videoTypeFromFileExtension(const std::optional<std::string>& extension);

/// DNG and RAW.
bool isRawFormat(ImageType type);
/// Application documents: PSD, PSB, PXD, AFPHOTO, AFDESIGN, AFPUB, FOTOM.
bool isDocumentFormat(ImageType type);
/// Name of the kind's icon among the resources ("TIFF" for the Affinity kinds, "???" for Unknown).
std::string iconImageName(ImageType type);
/// True when the lower-cased extension is one of `type`'s extensions.
bool hasExtensionOf(ImageType type, const std::optional<std::string>& extension);

/// Lower-case raw extension → camera maker text ("cr2" → "Canon").
const std::map<std::string, std::string>& rawFileExtensions();

/// Text after the last dot of the last path component; empty when there is none.
std::string pathExtension(const std::string& path);

/// Image extension set or raw table.
bool isImageFileExtension(const std::optional<std::string>& extension);
bool isImagePath(const std::string& path);
/// Raw table ("dng" included).
bool isRawFileExtension(const std::optional<std::string>& extension);
bool isRawFilePath(const std::string& path);
bool isDNGPath(const std::string& path);
bool isJPGPath(const std::string& path);
bool isTIFFPath(const std::string& path);
/// Any video kind, or avi.
bool isVideoPath(const std::string& path);

/// Photo and video formats cameras and phones write that no kind above takes (AVIF, JPEG XL, a
/// camera's HEIF saved as .HIF; AVI, WebM, 3GP, M2TS ...), so that readers name such files instead
/// of passing them by; absent for any other extension.
enum class UnreadMediaFormat { photo, video };
std::optional<UnreadMediaFormat> unreadMediaFormat(const std::optional<std::string>& extension);

}  // namespace tremoline::kit
