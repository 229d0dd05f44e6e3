#pragma once

// The metadata objects the catalog readers hand to MetaContainer. Each reader's metadata class
// derives from the interface of its kind and implements it; the container only knows these
// interfaces. The plain values (title, caption, copyright, creator, usage terms, rating, favourite)
// come through PhotoMetadata.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/image_properties.h"
#include "kit/metadata/catalog_keyword.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/photo_definition.h"

namespace tremoline::kit {

using KeywordList = std::optional<std::vector<CatalogKeyword>>;
using FaceList = std::optional<std::vector<std::string>>;
/// Texts keyed by the ImageIO IPTC key texts ("ObjectName", "Caption/Abstract" ...).
using IPTCStringData = std::optional<std::map<std::string, std::string>>;

/// An Aperture version's metadata. `starRating()` is the version's rating.
class AperturePhotoMetadata : public virtual PhotoMetadata {
 public:
  virtual IPTCStringData iptcStringData() const = 0;
  /// The version's IPTC record with the given keywords and face names.
  virtual IPTC iptc(const KeywordList& keywords, const FaceList& faces) const = 0;
  virtual EXIF exif() const = 0;
};

/// A Capture One variant's metadata. `starRating()` is the variant's rating.
class CaptureOnePhotoMetadata : public virtual PhotoMetadata {
 public:
  virtual IPTCStringData iptcStringData() const = 0;
  virtual IPTC iptc(const KeywordList& keywords, const FaceList& faces) const = 0;
  virtual EXIF exif() const = 0;
};

/// A version of the older Apple Photos library. `favorite()` is the version's flag. The decoded
/// media properties stay inside the reader; the container asks for what it needs of them.
class ApplePhotosMetadata : public virtual PhotoMetadata {
 public:
  /// Texts keyed by IPTC key texts and "iptcCaptionAbstract".
  virtual IPTCStringData stringData() const = 0;
  /// Whether the stored media properties decoded.
  virtual bool hasMediaProperties() const = 0;
  /// `copyrightNotice` and `starRating` of the media properties' IPTC part.
  virtual std::optional<std::string> mediaCopyrightNotice() const = 0;
  virtual std::optional<int64_t> mediaStarRating() const = 0;
  /// The IPTC and EXIF records made from the media properties.
  virtual IPTC iptcFromMediaProperties(const KeywordList& keywords, const FaceList& faces) const = 0;
  virtual EXIF exifFromMediaProperties() const = 0;
};

/// An asset of the current Apple Photos library. `title()` and `caption()` give the asset's own
/// texts; `favorite()` its flag.
class NewApplePhotosMetadata : public virtual PhotoMetadata {
 public:
  /// `ZOBJECTNAME` and `ZCAPTION` of the asset's edited IPTC attributes.
  virtual std::optional<std::string> editedIPTCObjectName() const = 0;
  virtual std::optional<std::string> editedIPTCCaption() const = 0;
  virtual IPTC iptc(const KeywordList& keywords, const FaceList& faces) const = 0;
  virtual EXIF exif() const = 0;
};

/// The EXIF and IPTC records of an XMP packet; `isXMP` false for a packet that does not parse.
struct ParsedXmpPacket {
  bool isXMP = false;
  EXIF exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  IPTC iptc;
};

/// The records of `packet`.
ParsedXmpPacket parsedXmpPacket(const std::vector<uint8_t>& packet);

/// A Lightroom image's metadata: `caption()`, `creator()`, `copyright()` and `starRating()` give
/// the catalog's values.
class LightroomMetadataSource : public virtual PhotoMetadata {
 public:
  /// The XMP text the catalog stores for the image.
  virtual std::optional<std::vector<uint8_t>> xmp() const = 0;
  /// The records of `xmp()` where the reader shares one parse between the asks of a part it holds;
  /// none where it does not (the packet is then parsed by the asker) or there is no packet.
  virtual std::shared_ptr<const ParsedXmpPacket> sharedXmpRecords() const { return nullptr; }
  /// Fills the record from the catalog's harvested IPTC data, keywords and faces.
  virtual void complete(IPTC& iptc, const KeywordList& keywords, const FaceList& faces) const = 0;
  /// Fills the record's missing values from the catalog's harvested EXIF data.
  virtual void complete(EXIF& exif) const = 0;
};

/// A Luminar image's metadata: `starRating()` and `favorite()`.
class LuminarPhotoMetadata : public virtual PhotoMetadata {
 public:
  virtual IPTC iptc(const KeywordList& keywords, const FaceList& faces) const = 0;
  virtual EXIF exif() const = 0;
};

/// An iView catalog entry: title, caption, copyright (rights), creator, usage terms and rating
/// through PhotoMetadata, and its own records.
class IVPhotoMetadata : public virtual PhotoMetadata {
 public:
  virtual std::optional<EXIF> ivExif() const = 0;
  virtual std::optional<IPTC> ivIptc() const = 0;
};

/// A file of a folder-tree catalog: the container reads the file itself.
class MetaContainer;

/// The metadata of a folder-tree or takeout file: the file's values with what its sidecar or the
/// takeout's JSON adds.
class FinderPhotoMetadata : public virtual PhotoMetadata {
 public:
  /// Puts these values over a container loaded from the file itself.
  virtual void layOver(MetaContainer& container) const = 0;
};

/// What a definition tells the container factory about itself.
enum class MetaSourceDefinitionKind {
  other,
  apertureMaster,
  apertureVersion,
  lightroomMaster,
  luminarMaster,
  luminarVersion,
  captureOneMaster,
  captureOneVersion,
};

/// Implemented by the definitions of the readers whose kind the container factory distinguishes.
class MetaSourceDefinition {
 public:
  virtual ~MetaSourceDefinition() = default;
  virtual MetaSourceDefinitionKind metaSourceKind() const = 0;
  /// The master file's image properties as the reader holds them (Aperture, Luminar and Capture
  /// One masters; the master's properties for an Aperture version).
  virtual std::optional<core::ImageProperties> masterIOProperties() const { return std::nullopt; }
  /// The orientation of a Luminar version.
  virtual std::optional<EXIF::EXIFOrientation> versionOrientation() const { return std::nullopt; }
};

}  // namespace tremoline::kit
