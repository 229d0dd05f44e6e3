#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::testing {

/// A small JPEG (made by our encoder) with an EXIF block holding an optional orientation and an
/// optional "yyyy:MM:dd HH:mm:ss" original date.
std::vector<std::uint8_t> datedJpeg(std::optional<std::string> dateTimeOriginal,
                                    std::optional<std::uint16_t> orientation, int width = 16, int height = 12);

/// What a camera writes into a photo's EXIF, as a catalog that harvested the file records it.
struct CameraExif {
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> lens;
  /// The f-number, the exposure time in seconds as 1/`shutterDivisor`, the focal length in mm.
  std::optional<double> fNumber;
  std::optional<std::uint32_t> shutterDivisor;
  std::optional<double> focalLength;
  std::optional<std::uint16_t> iso;
  /// The EXIF flash code (1: fired).
  std::optional<std::uint16_t> flash;
  /// "yyyy:MM:dd HH:mm:ss".
  std::optional<std::string> dateTimeOriginal;
  /// "+HH:MM", the offset of the original date.
  std::optional<std::string> offsetTimeOriginal;
  std::optional<std::uint16_t> orientation;
  /// The digits of the original date's fraction of a second ("34" is 0.34 s).
  std::optional<std::string> subSecTimeOriginal;
};
/// A small JPEG (made by our encoder) whose EXIF block holds the camera's values.
std::vector<std::uint8_t> cameraJpeg(const CameraExif& camera, int width = 16, int height = 12);
/// The JPEG (one without an EXIF block) with an EXIF block of the camera's values after its SOI.
std::vector<std::uint8_t> withCameraExif(const std::vector<std::uint8_t>& jpeg, const CameraExif& camera);

/// Writes text to a file, creating its folder.
void writeText(const std::filesystem::path& path, const std::string& text);

/// A Camera Raw sidecar (Version 16.0, process 11.0) holding these crs attributes, each written
/// "   crs:Name=\"value\"\n", and these elements inside its description.
std::string cameraRawSidecar(const std::string& attributes, const std::string& elements = "");

/// UTF-8 text as Windows tools save UTF-16: a byte order mark, then little-endian units (big-endian when
/// asked).
std::string utf16WithByteOrderMark(const std::string& utf8, bool bigEndian = false);

/// The sorted relative paths of every file and folder below the root.
std::vector<std::string> treeListing(const std::filesystem::path& root);

/// Builds the sample tree below `root`:
///   2021/a.jpg            taken 2021-03-07; a.on1: rating 5, caption, a keyword, empty title
///   2021/b.jpg            taken 2021-03-07, orientation 6; b.xmp: rating 4, title, keywords, no orientation
///   undated.jpg           no date
///   pair/IMG_1.CR2        raw bytes; pair/IMG_1.JPG taken 2020-05-03; pair/IMG_1.JPG.dop: DxO rating 3
///   corrupt/c.jpg         taken 2019-01-02; corrupt/c.xmp is no XMP
///   clip.mp4              a video
///   .hidden.jpg, Library.photoslibrary/inside.jpg   not part of the catalog
void buildSampleFolderTree(const std::filesystem::path& root);

/// The IPTC texts every sidecar of `buildSideCarKindsTree` holds, by key name ("Headline",
/// "ContactEmail" ...), each prefixed with the sidecar's kind ("xmp ", "dxo ", "on1 ").
std::string sideCarKindsText(const std::string& kind, const std::string& key);

/// Builds below `root` one image per sidecar kind, each sidecar holding every IPTC key it has a
/// place for (texts from `sideCarKindsText`):
///   exiftool/Kyōto.jpg   Kyōto.xmp as exiftool writes it: one rdf:Description per schema, single
///                        quotes, its own prefix for the xmp schema; rating 4, label Blue, keywords
///   lightroom/IMG_2.jpg  IMG_2.xmp as Lightroom writes it: one description with crs: settings
///                        (exposure +0.50, contrast 12, custom white balance 5600/+8, a tone curve,
///                        a crop), rating 2, the reject marker among its keywords
///   dxo/IMG_3.jpg        IMG_3.jpg.dop with one version "DXO-1": rating 5, picked, IPTC table
///   on1/IMG_4.jpg        IMG_4.on1 with one master photo "ON1-1": rating 3, rejected, metadata
/// and the files exiftool writes (it must be installed):
///   exiftool/Lisboa.jpg  its own XMP: keyword path, caption, copyright, subseconds, rating 3 and
///                        two named MWG face regions
///   exiftool/Porto.jpg   its own IPTC alone (Latin-1): caption and copyright notice
///   exiftool/Nazare_1965.jpg  a scanned print: IPTC caption (Latin-1) and date created a day alone,
///                        the scan's EXIF date and a later TIFF DateTime
///   exiftool/Rejeitada.jpg  its own XMP: rating -1 (the reject) and a title
///   develop/IMG_6.jpg    IMG_6.xmp: camera-raw values as elements (tone, presence, HSL, sharpening,
///                        noise reduction), rating 2
///   notoolkit/IMG_7.jpg  IMG_7.xmp without x:xmptk: rating 4, label Red, title, caption, keywords,
///                        exposure and contrast
///   video/clip.mp4       a short MP4; clip.xmp: rating 5, label Purple, title, caption, keywords
void buildSideCarKindsTree(const std::filesystem::path& root);
/// Builds below `home` (a user's home folder) the caches the applications of those sidecars keep:
/// PhotoLab 7's preview and thumbnail of the edited "DXO-1", and ON1's export cache (its store and
/// files) with the large preview of the edited "ON1-1".
void buildSideCarKindsCaches(const std::filesystem::path& home);
/// Points the kit's readers at the caches below `home`, for the rest of the process.
void useSideCarKindsCaches(const std::filesystem::path& home);

}  // namespace tremoline::testing
