#pragma once

// The objects the Photos library reader hands out: masters, versions, videos, albums, folders,
// import sessions, people, detected faces and volumes. Each is filled once by the reader and read
// from any thread afterwards (only a master's file properties are completed later, under a lock).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/util/monotonic_arena.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/face_capabilities.h"

namespace tremoline::core::db {
class Row;
}

namespace tremoline::kit {

/// The row of ZEXTENDEDATTRIBUTES of an asset: camera and exposure data.
struct PhotosExtendedAttributes {
  std::optional<std::int64_t> flashFired, iso, meteringMode, whiteBalance;
  std::optional<double> aperture, duration, exposureBias, focalLength, fps, latitude, longitude, shutterSpeed;
  std::optional<std::string> cameraMake, cameraModel, lensModel;
  static PhotosExtendedAttributes fromRow(const core::db::Row& row);
};

/// The row of ZEDITEDIPTCATTRIBUTES of an asset's additional attributes: the IPTC fields edited in Photos.
struct PhotosEditedIPTCAttributes {
  std::optional<std::string> objectName, caption, copyrightNotice, creatorContactInfo, usageTerms, starRating,
      contentLocationName;
  // The place and the status of the photo, as IPTC names them.
  std::optional<std::string> headline, sublocation, city, provinceState, countryName, countryCode,
      originalTransmissionReference, specialInstructions, source;
  static PhotosEditedIPTCAttributes fromRow(const core::db::Row& row);
};

/// The metadata of one asset.
class NewApplePhotosAssetMetadata final : public NewApplePhotosMetadata {
 public:
  /// The texts are views into the arena of the read that made the metadata (and the metadata's
  /// memory): only that read fills them.
  struct Values {
    core::ArenaText title, caption;
    std::optional<Date> captureDate, originalDate;
    std::optional<int> utcOffset;
    // Shared by the master's and the version's metadata.
    std::shared_ptr<const PhotosExtendedAttributes> extendedAttributes;
    std::shared_ptr<const PhotosEditedIPTCAttributes> editedIPTCAttributes;
    bool favorite = false;
    std::optional<CGFloat> pixelWidth, pixelHeight;
    /// Kept only when both are given and both are above -180 (Photos stores -180 for "no location").
    std::optional<double> latitude, longitude;
  };
  explicit NewApplePhotosAssetMetadata(Values values);

  std::optional<std::string> title() const override;
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> creator() const override;
  std::optional<std::string> usageTerms() const override;
  /// The number of characters of the edited IPTC star rating, at most five.
  std::optional<int> starRating() const override;
  /// The number of characters of the edited IPTC star rating, as many as there are.
  std::optional<std::int64_t> storedStarCount() const;
  std::optional<bool> favorite() const override { return values_.favorite; }
  std::optional<std::string> editedIPTCObjectName() const override;
  std::optional<std::string> editedIPTCCaption() const override;
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override;
  EXIF exif() const override;
  std::string description() const override;

  const Values& values() const { return values_; }

 private:
  Values values_;
  // The row holds a place, "no location" included: one the user set or removed in Photos stands
  // over the file's camera place the extended attributes keep.
  bool rowHoldsPlace_ = false;
};

/// What a master and its version share, as read from the asset's row.
struct PhotosAssetRecord {
  std::int64_t modelId = 0;
  std::string uuid;
  std::optional<std::int64_t> attributesId;
  std::string fileName;
  std::string directory;
  std::optional<std::string> title, caption, originalFileName, colorSpaceName;
  std::optional<Date> captureDate;
  std::optional<int> captureDateOffset;
  std::optional<std::string> importUuid;
  std::optional<std::uint64_t> fileSize;
  std::optional<EXIF::EXIFOrientation> orientation;
  std::optional<CGFloat> fileWidth, fileHeight;
  bool isReference = false;
};

/// The package's folders of previews and edits, shared by the assets of one read: an asset's
/// files there are named after its uuid, so each path is made when asked for instead of kept.
struct PhotosPackageFolders {
  /// Each ends with "/".
  std::string derivatives, renders, thumbnails;
  /// `folder` + the uuid's first character + "/" + the uuid + `suffix`; none for a uuid that is
  /// no single file name (empty, ".", "..", a "/" or a zero byte in it).
  static std::optional<std::string> file(const std::string& folder, std::string_view uuid, std::string_view suffix);
};

/// The names each folder holds, every folder listed once: a read asks about every asset's edit
/// files, and most assets have none.
class PhotosFolderListing {
 public:
  /// False only when the file's folder is known to lack the name (or is no folder at all); a
  /// folder that cannot be listed leaves the answer to the caller's own check.
  bool mayExist(const std::string& path);

 private:
  std::map<std::string, std::optional<std::set<std::string>>, std::less<>> folders_;
};

/// The original file of one photo asset.
class NewApplePhotosMasterDefinition final : public HasMasterFileProperties, public MasterWithAlternate {
 public:
  NewApplePhotosMasterDefinition() = default;
  /// Every field of `other` (the companion of a raw+JPEG pair starts as a copy of its raw master).
  void copyFrom(const NewApplePhotosMasterDefinition& other);

  std::string uuid() const override { return uuid_.hasValue() ? uuid_.string() : std::string("Unset"); }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_.optional(); }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<std::string> importUuid() const override { return importUuid_.optional(); }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override { return caption_.optional(); }
  bool fileIsReference() const override { return fileIsReference_; }
  std::optional<std::string> originalFileName() const override { return originalFileName_.optional(); }
  std::optional<std::string> thumbnailPath() const override;
  std::optional<std::string> miniThumbnailPath() const override;
  std::optional<std::string> previewPath() const override;
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<EXIF::EXIFOrientation> orientation() const override { return orientation_; }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  /// 0 when a size is missing.
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  bool isTrulyRaw() const override { return isTrulyRaw_; }
  ImageType fileFormat() const override { return fileFormat_; }
  std::optional<std::string> colorSpaceName() const override { return colorSpaceName_.optional(); }
  std::shared_ptr<const CCT> cct() const override;
  std::optional<core::ImageProperties> masterIOProperties() const override;
  void readIOProperties(bool deep) override;
  void readRAWProperties() override;
  /// Leaves the file's whole properties (when the library's row gave its geometry) and its raw
  /// colour temperature to the first question that needs them.
  void deferFileReads(bool properties, bool raw);
  std::optional<std::string> alternateMasterUuid() const override { return alternateMasterUuid_.optional(); }
  /// A referenced file's path as the library records it; the path itself for a managed one.
  std::optional<std::string> recordedMasterPath() const override {
    return (recordedPath_.hasValue() ? recordedPath_ : masterPath_).optional();
  }
  std::optional<std::string> pathResolution() const override { return pathResolution_.optional(); }

  std::int64_t modelId() const { return modelId_; }
  std::optional<std::string> name() const { return name_.optional(); }
  std::optional<std::string> imageEnclosingFolderPath() const { return imageEnclosingFolderPath_.optional(); }

 private:
  friend class NewApplePhotosCatalogHelper;
  // The texts live in the arena of the read that made the master (which the master's memory, in
  // the same arena, keeps alive): a library has many masters, and each text as its own string
  // would be one more allocation of fresh memory.
  core::ArenaText uuid_;
  std::int64_t modelId_ = 0;
  core::ArenaText alternateMasterUuid_;
  core::ArenaText importUuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  core::ArenaText colorSpaceName_, caption_, name_, originalFileName_, masterPath_;
  core::ArenaText imageEnclosingFolderPath_;
  core::ArenaText recordedPath_, pathResolution_;
  // The previews are the asset's: a raw+JPEG companion names them after its raw master.
  std::shared_ptr<const PhotosPackageFolders> folders_;
  std::string_view assetUuid() const;
  std::shared_ptr<const NewApplePhotosAssetMetadata> metadata_;
  bool fileIsReference_ = false;
  bool isTrulyRaw_ = false;
  ImageType fileFormat_ = ImageType::Unknown;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<std::uint64_t> fileSize_;
  // Completed from the file by readIOProperties, possibly on another thread.
  mutable std::mutex fileMutex_;
  std::optional<CGFloat> fileWidth_, fileHeight_;
  // Out of line: most reads never open the file.
  mutable std::shared_ptr<const core::ImageProperties> ioProperties_;
  mutable std::shared_ptr<const CCT> cct_;
  // What deferFileReads left for later, read once when first asked for (a listing asks for neither).
  bool defersProperties_ = false, defersRAW_ = false;
  mutable std::once_flag deferredReads_;
  void readDeferred() const;
  std::shared_ptr<const core::ImageProperties> readFileProperties() const;
};

/// The one version of a photo asset: the asset as Photos shows it. Its uuid is the asset's + "-MV".
class NewApplePhotosVersionDefinition final : public VersionDefinition, public Editable {
 public:
  std::string uuid() const override { return uuid_.string(); }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return masterPath_.optional(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
  std::string masterUuid() const override { return masterUuid_.string(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return versionName_.optional(); }
  std::int64_t versionNumber() const override { return -1; }
  bool isMasterVersion() const override { return true; }
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<CGFloat> masterFileWidth() const override { return masterFileWidth_; }
  std::optional<CGFloat> masterFileHeight() const override { return masterFileHeight_; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return masterOrientation_; }
  std::optional<CGFloat> masterPixelWidth() const override { return masterPixelWidth_; }
  std::optional<CGFloat> masterPixelHeight() const override { return masterPixelHeight_; }
  std::optional<CGFloat> masterAspectRatio() const override;
  bool hasRawMaster() const override { return hasRawMaster_; }
  std::optional<CGFloat> pixelWidth() const override { return pixelWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return pixelHeight_; }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override;
  /// Set by buildAdjustmentsFromData.
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return adjustments_; }
  std::optional<std::string> thumbnailPath() const override;
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override;
  /// The edited render when the asset is edited in Photos and has one, else the unedited full-size image.
  std::optional<std::string> fullSizePreviewPath() const override;
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  bool hasAdjustments() const { return hasAdjustments_; }
  std::optional<std::string> adjustmentDataPath() const;
  const std::optional<int>& rotationFromAdjustment() const { return rotationFromAdjustment_; }

  /// What the versions of one read share while their stacks are built: the stacks of versions
  /// without adjustment data, by frame (every such version of one frame gets the same stack, a
  /// library has few frames, and a stack is a few kilobytes), and the listing of the edit folders.
  struct BuildCache {
    std::map<std::tuple<double, double, bool, std::int64_t, std::int64_t, bool>,
             std::shared_ptr<const ImageAdjustmentStack>>
        plainStacks;
    PhotosFolderListing files;
  };

  /// Turns the adjustment plist at adjustmentDataPath into the neutral stack, stores it as
  /// adjustments() and returns it. Never throws: a plist that does not decode is logged and gives
  /// the unedited stack marked partial. With `skipReadMetadataFromDisk` the master is not opened
  /// (otherwise a raw master gives its camera white balance).
  std::shared_ptr<const ImageAdjustmentStack> buildAdjustmentsFromData(bool skipReadMetadataFromDisk,
                                                                       BuildCache* cache = nullptr);

 private:
  friend class NewApplePhotosCatalogHelper;
  // In the arena of the read, as the master's; the master's uuid is the first part of uuid_.
  core::ArenaText masterUuid_, uuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  core::ArenaText versionName_;
  bool hasAdjustments_ = false;
  // The edit is another application's: its data is that application's own, never Photos' settings.
  bool editMadeElsewhere_ = false;
  std::shared_ptr<const NewApplePhotosAssetMetadata> metadata_;
  std::optional<CGFloat> pixelWidth_, pixelHeight_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<CGFloat> masterFileWidth_, masterFileHeight_, masterPixelWidth_, masterPixelHeight_;
  std::optional<EXIF::EXIFOrientation> masterOrientation_;
  bool hasRawMaster_ = false;
  core::ArenaText masterPath_, fullSizeEditedPreviewPath_;
  // The previews and the adjustment data, named after masterUuid_.
  std::shared_ptr<const PhotosPackageFolders> folders_;
  std::optional<Date> lastEditedDate_;
  std::optional<int> rotationFromAdjustment_;
  std::shared_ptr<const ImageAdjustmentStack> adjustments_;
};

/// The original file of one video asset.
/// A video asset, or the motion of a Live Photo (handed on beside its still).
class NewApplePhotosVideoMasterDefinition final : public VideoMasterDefinition, public VideoOfStill {
 public:
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "ApplePhotos Video Master " + name_.value_or("Unnamed"); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return videoPath_; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<std::string> importUuid() const override { return importUuid_; }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  bool fileIsReference() const override { return fileIsReference_; }
  std::optional<std::string> name() const override { return name_; }
  std::optional<std::string> videoPath() const override { return videoPath_; }
  VideoType videoFormat() const override { return videoFormat_; }
  std::optional<bool> isSupportedFormat() const override { return videoFormat_ != VideoType::Unknown; }
  std::optional<double> duration() const override { return duration_; }
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  std::optional<std::string> originalFileName() const override { return originalFileName_; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  std::optional<int> rotation() const override { return std::nullopt; }
  std::optional<CGFloat> pixelWidth() const override { return fileWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return fileHeight_; }
  std::optional<CGFloat> aspectRatio() const override;

  std::int64_t modelId() const { return modelId_; }
  /// The still's master of a Live Photo's motion.
  std::optional<std::string> stillMasterUuid() const override { return stillMasterUuid_; }

 private:
  friend class NewApplePhotosCatalogHelper;
  std::string uuid_;
  std::int64_t modelId_ = 0;
  std::optional<std::string> stillMasterUuid_;
  std::optional<std::string> name_, videoPath_, originalFileName_, importUuid_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  std::optional<double> duration_;
  std::optional<std::uint64_t> fileSize_;
  std::optional<CGFloat> fileWidth_, fileHeight_;
  bool fileIsReference_ = false;
  VideoType videoFormat_ = VideoType::Unknown;
  std::shared_ptr<const NewApplePhotosAssetMetadata> metadata_;
};

/// The one version of a video asset ("-MV" after the asset's uuid).
class NewApplePhotosVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  explicit NewApplePhotosVideoVersionDefinition(std::shared_ptr<const NewApplePhotosVideoMasterDefinition> master,
                                                std::optional<std::string> title, std::optional<Date> lastEdited)
      : master_(std::move(master)), title_(std::move(title)), lastEdited_(lastEdited) {}
  std::string uuid() const override { return master_->uuid() + "-MV"; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->videoPath(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return title_ ? title_ : master_->name(); }
  std::int64_t versionNumber() const override { return -1; }
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<int> masterRotation() const override { return std::nullopt; }
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override { return std::nullopt; }
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return lastEdited_; }

 private:
  std::shared_ptr<const NewApplePhotosVideoMasterDefinition> master_;
  std::optional<std::string> title_;
  std::optional<Date> lastEdited_;
};

/// A user album (ZGENERICALBUM of kind 2). Albums are told apart by uuid only: titles repeat.
class NewApplePhotoAlbumDefinition final : public AlbumDefinition {
 public:
  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return orderNumber_; }
  std::set<std::string> versionsUuids() const override { return {members_.begin(), members_.end()}; }
  /// In the album's own order.
  std::vector<std::string> orderedVersionsUuids() const override { return members_; }
  bool keepsMemberOrder() const override { return true; }

  std::int64_t modelId() const { return modelId_; }
  const std::optional<std::int64_t>& parentModelId() const { return parentModelId_; }

 private:
  friend class NewApplePhotosCatalogHelper;
  std::int64_t modelId_ = 0;
  std::string uuid_, name_;
  std::optional<std::int64_t> orderNumber_, parentModelId_;
  std::optional<std::string> parentUuid_;
  std::vector<std::string> members_;
};

/// The frames of one burst (ZASSET rows of one ZAVALANCHEUUID) handed on, the pick first.
/// A burst, or an edit made in another application stacked on its original: Photos shows one
/// photo of either, the one on top.
class NewApplePhotosBurstStack final : public StackDefinition {
 public:
  NewApplePhotosBurstStack(std::string uuid, std::vector<std::string> versionUuids, std::string kind = "burst")
      : uuid_(std::move(uuid)), versionUuids_(std::move(versionUuids)), kind_(std::move(kind)) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override {
    return "Apple Photos " + kind_ + " : uuid=" + uuid_ + " of size " + std::to_string(versionUuids_.size());
  }
  std::vector<std::string> versionUuids() const override { return versionUuids_; }
  /// Photos shows a burst as its pick alone.
  bool isExpanded() const override { return false; }

 private:
  std::string uuid_;
  std::vector<std::string> versionUuids_;
  std::string kind_;
};

/// A folder of albums (ZGENERICALBUM of kind 4000).
class NewApplePhotosFolderDefinition final : public OrganizationFolder {
 public:
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "Apple Photos Folder '" + name_ + "' : uuid=" + uuid_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return orderNumber_; }

 private:
  friend class NewApplePhotosCatalogHelper;
  std::int64_t modelId_ = 0;
  std::string uuid_, name_;
  std::optional<std::int64_t> orderNumber_;
  std::optional<std::string> parentUuid_;
};

/// One import session: a row of the "ImportSession" entity in ZGENERICALBUM.
class NewApplePhotosImportDefinition final : public ImportDefinition {
 public:
  NewApplePhotosImportDefinition(std::int64_t modelId, std::string uuid, std::optional<Date> date);
  std::string uuid() const override { return uuid_; }
  std::optional<Date> importDate() const override { return date_; }
  std::int64_t modelId() const { return modelId_; }
  /// "ImportSession " and the date in UTC ("2021-03-04T05:06:07.890Z"), or "ImportSession ??".
  const std::string& name() const { return name_; }
  /// "Apple Photos Import Session <modelId>: uuid=<uuid> date=Optional("<date>") name=<name>", or
  /// date=nil.
  std::string description() const override;

 private:
  std::int64_t modelId_;
  std::string uuid_;
  std::optional<Date> date_;
  std::string name_;
};

/// A confirmed person with faces.
class NewApplePhotosFaceDefinition final : public FaceDefinition {
 public:
  NewApplePhotosFaceDefinition(std::int64_t modelId, std::string uuid, std::string name,
                               std::optional<std::string> fullName)
      : modelId_(modelId), uuid_(std::move(uuid)), name_(std::move(name)), fullName_(std::move(fullName)) {}
  std::string uuid() const override { return uuid_; }
  std::string name() const override { return name_; }
  std::string description() const override;
  /// The description without the identifier.
  std::string debugDescription() const override;
  std::int64_t modelId() const { return modelId_; }
  const std::optional<std::string>& fullName() const { return fullName_; }

 private:
  std::int64_t modelId_;
  std::string uuid_, name_;
  std::optional<std::string> fullName_;
};

/// One face of a person on one asset; its identifier is the asset's uuid, "|" and the person's.
class NewApplePhotosDetectedFace final : public DetectedFaceInMaster, public CatalogObject {
 public:
  NewApplePhotosDetectedFace(std::int64_t modelId, std::string masterId, std::string faceUuid, core::CGRect rect,
                             int rotation, bool mirrored = false)
      : modelId_(modelId),
        masterId_(std::move(masterId)),
        faceUuid_(std::move(faceUuid)),
        rect_(rect),
        rotation_(rotation),
        mirrored_(mirrored) {}
  std::string uuid() const override { return masterId_ + "|" + faceUuid_; }
  std::string description() const override;
  std::string faceUuid() const override { return faceUuid_; }
  core::CGRect rect() const override { return rect_; }
  // Photos keeps a face on the asset's stored image; its oriented rect is the one shown.
  core::CGRect storedRect() const override { return rect_; }
  std::optional<double> confidence() const override { return 1.0; }
  int rotation() const override { return rotation_; }
  bool mirrored() const override { return mirrored_; }
  std::string masterId() const override { return masterId_; }

 private:
  std::int64_t modelId_;
  std::string masterId_, faceUuid_;
  core::CGRect rect_;
  int rotation_;
  bool mirrored_;
};

/// A volume that holds referenced originals.
class NewApplePhotosFileVolume final : public FileVolume {
 public:
  NewApplePhotosFileVolume(std::int64_t modelId, std::string uuid, std::string name, std::string volumeUuid);
  std::string uuid() const override { return uuid_; }
  /// A mounted volume of the recorded volume UUID was found, else a mapped or mounted one of the name.
  bool isOnline() const override { return isOnline_; }
  /// Where the volume is mounted here, else "/Volumes/<name>".
  std::string url() const override { return url_; }
  std::string description() const override;
  std::string debugDescription() const override;
  std::int64_t modelId() const { return modelId_; }
  const std::string& name() const { return name_; }
  const std::string& volumeUuid() const { return volumeUuid_; }
  /// One disk seen from two rows is one volume.
  bool operator==(const NewApplePhotosFileVolume& other) const { return volumeUuid_ == other.volumeUuid_; }
  bool operator<(const NewApplePhotosFileVolume& other) const { return name_ < other.name_; }

 private:
  std::int64_t modelId_;
  std::string uuid_, name_, volumeUuid_, url_;
  bool isOnline_ = false;
};

/// Clockwise degrees of an EXIF orientation value (1-2: 0, 3-4: 180, 5-6: 90, 7-8: 270, else 0).
int photosRotation(std::optional<std::int64_t> exifOrientation);
/// The EXIF case of a stored orientation: NULL counts as 1, 1 to 8 their case, other values none.
std::optional<EXIF::EXIFOrientation> photosOrientation(std::optional<std::int64_t> stored);

}  // namespace tremoline::kit
