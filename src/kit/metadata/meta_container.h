#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/image_properties.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/photo_color_tag.h"
#include "kit/metadata/xmp_file.h"

namespace tremoline::kit {

/// Where a container's values came from.
enum class MetaContainerSource : int {
  Aperture = 0,
  ApplePhotos = 1,
  ApplePhotosNew = 2,
  Lightroom = 3,
  CaptureOne = 4,
  Luminar = 5,
  LightroomWithXMP = 6,
  LightroomWithImage = 7,
  XMP = 8,
  RawFile = 9,
  NonRawFile = 10,
  videoFile = 11,
  iViewMediaParsedEntity = 12,
  Unknown = -1
};
int rawValue(MetaContainerSource source);
std::optional<MetaContainerSource> metaContainerSourceFromRawValue(int raw);
/// "Apple Photos (New)", "RAW file" ...
std::string displayName(MetaContainerSource source);

/// All metadata of one image or video in the neutral model. Made with one kind of source data (or
/// a file path), filled by `_load()`; catalog values come first, the image file's only fill gaps.
/// Loading never throws.
class MetaContainer {
 public:
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> rights;
  /// Keyword paths ("Places|Europe|Lisbon") the file's XMP records beside its flat keywords.
  std::optional<std::vector<std::string>> hierarchicalKeywords;
  /// The named face regions of the file's XMP.
  std::vector<XMPFaceRegion> faceRegions;
  std::optional<std::string> creator;
  std::optional<std::string> usageTerms;
  std::optional<int64_t> rating;
  /// The file's XMP rating as written when it is a fraction, which `rating` does not hold.
  std::optional<std::string> ratingFraction;
  std::optional<bool> favorite;
  std::optional<PhotoColorTag> colorTag;
  std::optional<IPTC> iptc;
  std::optional<EXIF> exif;
  /// A video's recorded time from 1970 or before, which only a camera whose clock was never set
  /// writes: it dates nothing and is kept to be reported.
  std::optional<std::string> unsetClockTime;
  MetaContainerSource source = MetaContainerSource::Unknown;

  MetaContainer() = default;
  /// A container for an image or video file; the source kind follows the extension.
  explicit MetaContainer(const std::string& imagePath);

  /// "MetaContainer for <source> image", the text logs and traces show for a container.
  std::string debugDescription() const;

  static std::shared_ptr<MetaContainer> make() { return std::make_shared<MetaContainer>(); }
  static std::shared_ptr<MetaContainer> withImagePath(const std::string& imagePath);
  static std::shared_ptr<MetaContainer> withAperture(std::shared_ptr<const AperturePhotoMetadata> data,
                                                     const std::optional<std::string>& imagePath,
                                                     std::optional<core::ImageProperties> imageProperties,
                                                     KeywordList keywords, FaceList faces);
  static std::shared_ptr<MetaContainer> withLuminar(std::shared_ptr<const LuminarPhotoMetadata> data,
                                                    const std::optional<std::string>& imagePath,
                                                    std::optional<core::ImageProperties> imageProperties,
                                                    KeywordList keywords, FaceList faces);
  static std::shared_ptr<MetaContainer> withCaptureOne(std::shared_ptr<const CaptureOnePhotoMetadata> data,
                                                       const std::optional<std::string>& imagePath,
                                                       std::optional<core::ImageProperties> imageProperties,
                                                       KeywordList keywords, FaceList faces);
  static std::shared_ptr<MetaContainer> withApplePhotos(std::shared_ptr<const ApplePhotosMetadata> data,
                                                        KeywordList keywords, FaceList faces);
  static std::shared_ptr<MetaContainer> withNewApplePhotos(std::shared_ptr<const NewApplePhotosMetadata> data,
                                                           KeywordList keywords, FaceList faces);
  /// Reads the sidecar at `xmpPath` when there is one.
  static std::shared_ptr<MetaContainer> withLightroom(std::shared_ptr<const LightroomMetadataSource> data,
                                                      const std::optional<std::string>& imagePath,
                                                      const std::optional<std::string>& xmpPath, KeywordList keywords,
                                                      FaceList faces);
  static std::shared_ptr<MetaContainer> withIView(std::shared_ptr<const IVPhotoMetadata> data,
                                                  const std::optional<std::string>& imagePath,
                                                  const std::optional<std::string>& xmpPath, KeywordList keywords,
                                                  FaceList faces);

  /// Fills the fields from the source data the container was made with.
  void _load();
  void _loadFromSource();

  /// The image's properties, read from the file at most once (or as handed in).
  std::optional<core::ImageProperties> _imageProperties();
  /// The image properties' orientation, else the EXIF record's.
  std::optional<EXIF::EXIFOrientation> orientation();
  /// The colour labels of the file's own XMP once the file is loaded: its xmp:Label, else darktable's.
  const std::vector<std::string>& embeddedXMPLabels() const { return embeddedXMPLabels_; }

  /// The XMP packet of the title, rating, IPTC and EXIF records.
  std::string buildXMPString(bool compact) const;

  // Loaders, public so the readers of files and tests can drive them one by one.
  void _initXMPDataFrom(const std::optional<std::string>& xmpPath);
  void _loadXMPData();
  void _completeFromImageFile();
  void _loadFromFile();
  void _loadFromVideoFile();
  void _loadFromPixelmatorFile();
  void _loadFromFileAttributes();
  void loadFromImageFileWithExivKit();
  void loadFromImageFile(bool useXMP);

  const std::optional<std::string>& imagePath() const { return imagePath_; }
  const std::optional<std::vector<uint8_t>>& xmpData() const { return xmpData_; }
  const KeywordList& keywords() const { return keywords_; }
  const FaceList& faces() const { return faces_; }
  const std::optional<core::ImageProperties>& cachedImageProperties() const { return imageProperties_; }
  std::shared_ptr<const AperturePhotoMetadata> apertureData() const { return apertureData_; }
  std::shared_ptr<const ApplePhotosMetadata> applePhotosData() const { return applePhotosData_; }
  std::shared_ptr<const NewApplePhotosMetadata> newApplePhotosData() const { return newApplePhotosData_; }
  std::shared_ptr<const LightroomMetadataSource> lightroomData() const { return lightroomData_; }
  std::shared_ptr<const CaptureOnePhotoMetadata> captureOneData() const { return captureOneData_; }
  std::shared_ptr<const LuminarPhotoMetadata> luminarData() const { return luminarData_; }
  std::shared_ptr<const IVPhotoMetadata> ivcPhotoMetadata() const { return ivcPhotoMetadata_; }

 private:
  void loadApertureOrCaptureOne(const IPTCStringData& strings, std::optional<int> starRating, MetaContainerSource kind,
                                IPTC record, EXIF exifRecord);
  void _loadAperture();
  void _loadApplePhotos();
  void _loadNewApplePhotos();
  void completeIPTCTexts();
  void _loadLightroom();
  void _loadCaptureOne();
  void _loadLuminar();
  void _loadIViewMedia();

  std::shared_ptr<const AperturePhotoMetadata> apertureData_;
  std::shared_ptr<const ApplePhotosMetadata> applePhotosData_;
  std::shared_ptr<const NewApplePhotosMetadata> newApplePhotosData_;
  std::shared_ptr<const LightroomMetadataSource> lightroomData_;
  std::shared_ptr<const CaptureOnePhotoMetadata> captureOneData_;
  std::shared_ptr<const LuminarPhotoMetadata> luminarData_;
  std::shared_ptr<const IVPhotoMetadata> ivcPhotoMetadata_;
  KeywordList keywords_;
  FaceList faces_;
  std::optional<std::vector<uint8_t>> xmpData_;
  std::optional<std::string> imagePath_;
  std::optional<core::ImageProperties> imageProperties_;
  // The embedded XMP's colour labels, read with the properties when they came from the file.
  std::vector<std::string> embeddedXMPLabels_;
  bool embeddedXMPLabelRead_ = false;
};

/// The XMP packet a movie file holds, if any.
std::optional<std::vector<uint8_t>> embeddedXMPPacket(const std::string& moviePath);

}  // namespace tremoline::kit
