#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/property_value.h"
#include "kit/metadata/catalog_keyword.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/meta_container.h"

namespace tremoline::core {
class CGImage;
}

namespace tremoline::kit {

/// A length-prefixed zlib blob that does not inflate, or inflates past its declared length.
class CompressedBlobError : public KitError {
 public:
  using KitError::KitError;
};

/// Static metadata helpers shared by readers, writers and tasks.
struct MetaUtilities {
  /// The loaded container for a definition of any kind, chosen by the kind of its metadata and of
  /// the definition itself; null when the kind has no container form.
  static std::shared_ptr<MetaContainer> makeMetaContainer(const PhotoDefinition& definition, bool includeName,
                                                          const KeywordList& keywords, const FaceList& faces);
  /// A loaded container for an image or video file.
  static std::shared_ptr<MetaContainer> metaContainer(const std::string& imagePath);

  /// A list of texts passes unchanged; a text is split at a one-character separator (empty pieces
  /// dropped, each piece trimmed when asked); anything else gives nullopt.
  static std::optional<std::vector<std::string>> stringArray(const core::PropertyValue* value,
                                                             const std::optional<std::string>& separator,
                                                             bool trimming);
  /// Four-byte big-endian length of the UTF-8 text, then its zlib stream.
  static std::optional<std::vector<uint8_t>> compressedTextBlob(const std::string& text);
  /// The inflated content of a length-prefixed zlib blob; short data, plain XMP and data that is
  /// not a zlib stream come back unchanged. Throws CompressedBlobError for a corrupt stream, one
  /// that inflates past its length prefix or past 4 MiB, and once the blobs of this run have
  /// inflated to more than the run's budget.
  static std::vector<uint8_t> uncompressedBlob(const std::vector<uint8_t>& blob);
  /// The same for a blob this run has inflated before (a packet read back on demand): its bytes
  /// were taken from the budget the first time, so reading it again does not spend it twice.
  static std::vector<uint8_t> reinflatedBlob(const std::vector<uint8_t>& blob);
  /// Bytes the blobs of this run may still inflate to (4 GiB at start); tests set it.
  static uint64_t remainingInflationBudget();
  static void setInflationBudget(uint64_t bytes);

  /// The image-property dictionary a container's metadata becomes for an image writer: "{TIFF}",
  /// "{Exif}" and "{ExifAux}" always, "{GPS}" and "{IPTC}" when asked for and not empty.
  static PropertyDictionary imageProperties(const MetaContainer& container, bool includeIPTC, bool includeGPS);

  /// Encodes the image as the uniform type `type` ("public.jpeg", "public.png", "public.tiff" ...) with the
  /// container's image properties (none without a container) and writes it to `path`, replacing a file
  /// there. Throws std::system_error naming the path when the image cannot be encoded or written.
  static void write(const core::CGImage& image, const std::string& path, std::string_view type,
                    const MetaContainer* metadata, bool includeIPTC, bool includeGPS);
  /// Writes encoded image data to `path` with its orientation property replaced; false when the data
  /// is no image Exiv2 can write or the file cannot be written (the target is then removed).
  static bool writeImage(const std::vector<uint8_t>& data, const std::string& path, EXIF::EXIFOrientation orientation);

  /// "yyyy:MM:dd HH:mm:ss" in the current time zone.
  static std::optional<MetaDate> exifDate(const std::string& text);
  /// "yyyyMMdd'T'HHmmssZ".
  static std::optional<MetaDate> compactISODate(const std::string& text);

  /// The file's bytes (throws std::system_error naming the file when it cannot be read).
  static std::vector<uint8_t> data(const std::string& path);
  static bool isJSON(const std::string& fileExtension);
  /// The path when it names an existing directory.
  static std::optional<std::string> directoryURL(const std::string& path);
};

/// Writes the position into the image file through exiftool. Throws MetadataError
/// (noSuchFileError, failedToWriteGPSData); without latitude or longitude nothing is written.
void writeGPS(const EXIF::ExifGPS& gps, const std::string& path);

/// The creators joined with ", ".
std::optional<std::string> creatorText(const IPTC::Contact& contact);

/// The copyright status a record keeps where its notice does not tell it: "public domain" for one
/// marked so, "copyrighted" for one marked without a notice; none otherwise.
std::optional<std::string> copyrightStatusBesideNotice(const IPTC::Copyright& copyright);

/// The persons an image's IPTC names as shown that none of its person keywords names, sorted and
/// without repeats: those a catalog of people and keywords holds only in the IPTC field.
std::vector<std::string> peopleShownBesideKeywords(const IPTC& iptc, const std::vector<CatalogKeyword>& keywords);

}  // namespace tremoline::kit
