#pragma once

// The masters, versions, videos and catalog sets of an iView catalog. Every still image is one
// master with one version that presents it unchanged; every video one video master with one video
// version. A catalog set is served both as an album and as an organisation folder.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "kit/iview/iview_metadata.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// A recorded path and where it is found here.
struct IVLocatedPath {
  /// As the catalog records it, below "/Volumes".
  std::string recorded;
  /// The local path, or the recorded one when it is offline.
  std::string local;
  /// The rule that found it, or "offline".
  std::string resolution;
};
/// A path the catalog records on a Windows drive ("/Volumes/C:/Users/x", the drive a folder of
/// the tree) is looked for as that drive's path ("C:/Users/x") first, then as recorded.
IVLocatedPath locateIVPath(const std::string& recorded);
/// The drive's path of a recorded path on a Windows drive; none for any other path.
std::optional<std::string> ivWindowsDrivePath(const std::string& recorded);

/// Orientation of a clockwise rotation: 90 RightTop, 180 BottomRight, 270 LeftBottom, else TopLeft.
EXIF::EXIFOrientation orientationOfRotation(std::optional<int> rotation);

class IVMasterDefinition final : public HasMasterFileProperties, public Editable {
 public:
  IVMasterDefinition(IVLocatedPath path, std::uint32_t iviewID, std::string uuid);
  void fill(const std::shared_ptr<const IVEntity>& entity,
            const std::shared_ptr<const std::vector<std::string>>& customFields);
  /// Completes the master from its file: size when the catalog recorded none, modification date,
  /// orientation, pixel size when the catalog recorded none, and the streamed MD5 of the contents.
  void readIOProperties(bool deep) override;
  /// The colour temperature of an existing camera raw file.
  void readRAWProperties() override { cct_ = computeCCT(); }

  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_.local; }
  std::optional<std::string> recordedMasterPath() const override { return path_.recorded; }
  std::optional<std::string> pathResolution() const override { return path_.resolution; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  /// The name of the folder that holds the file.
  std::optional<std::string> projectName() const override;
  std::optional<std::string> projectKey() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  std::optional<EXIF::EXIFOrientation> orientation() const override { return orientationOfRotation(rotation_); }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  bool isTrulyRaw() const override { return isTrulyRaw_; }
  ImageType fileFormat() const override { return fileFormat_; }
  std::optional<std::string> colorSpaceName() const override { return colorSpaceName_; }
  std::shared_ptr<const CCT> cct() const override { return cct_; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  std::uint32_t iviewID() const { return iviewID_; }
  std::optional<int> rotation() const { return rotation_; }
  const std::optional<std::string>& signature() const { return signature_; }
  const std::shared_ptr<const IVEntityMetadata>& fsMetadata() const { return fsMetadata_; }
  std::optional<std::int32_t> resolution() const { return resolution_; }
  std::optional<std::int32_t> depth() const { return depth_; }

 private:
  std::string uuid_;
  std::uint32_t iviewID_;
  IVLocatedPath path_;
  std::optional<Date> lastEditedDate_;
  std::optional<std::string> signature_;
  std::optional<std::uint64_t> fileSize_;
  bool isTrulyRaw_ = false;
  ImageType fileFormat_;
  std::shared_ptr<const IVEntityMetadata> fsMetadata_;
  std::optional<CGFloat> fileWidth_, fileHeight_;
  std::optional<int> rotation_;
  std::optional<std::string> colorSpaceName_;
  std::optional<std::int32_t> resolution_, depth_;
  std::shared_ptr<const CCT> cct_;
};

/// The one version of a master; it reads its master live, so it carries what the master read.
class IVVersionDefinition final : public VersionDefinition, public Editable {
 public:
  explicit IVVersionDefinition(std::shared_ptr<const IVMasterDefinition> master);

  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override;
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override { return master_->caption(); }
  std::optional<std::string> copyright() const override { return master_->copyright(); }
  std::optional<std::string> versionName() const override { return std::nullopt; }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<Date> captureDate() const override { return master_->captureDate(); }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return master_->orientation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  bool hasRawMaster() const override { return master_->isTrulyRaw(); }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return nullptr; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  /// The master file itself, unless it is a camera raw.
  std::optional<std::string> fullSizePreviewPath() const override;
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return master_->lastEditedDate(); }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  const IVMasterDefinition& master() const { return *master_; }

 private:
  std::shared_ptr<const IVMasterDefinition> master_;
  std::string uuid_;
};

class IVVideoMasterDefinition final : public HasVideoMasterFileProperties {
 public:
  IVVideoMasterDefinition(IVLocatedPath path, std::uint32_t iviewID, std::string uuid);
  void fill(const std::shared_ptr<const IVEntity>& entity,
            const std::shared_ptr<const std::vector<std::string>>& customFields);
  /// Nothing: a video keeps what the catalog recorded.
  void readIOProperties() override {}

  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_.local; }
  std::optional<std::string> pathResolution() const override { return path_.resolution; }
  std::optional<std::string> fileName() const override;
  /// The EXIF capture date of the entry, as for a still image.
  std::optional<Date> captureDate() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  bool fileIsReference() const override { return true; }
  std::optional<std::string> name() const override { return fileName(); }
  std::optional<std::string> videoPath() const override { return path_.local; }
  VideoType videoFormat() const override { return videoFormat_; }
  std::optional<bool> isSupportedFormat() const override { return isSupportedFormat_; }
  std::optional<double> duration() const override { return duration_; }
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> fileHeight() const override { return fileHeight_; }
  std::optional<int> rotation() const override { return rotation_; }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  /// 0 while the height is unknown or 0.
  std::optional<CGFloat> aspectRatio() const override;

  std::uint32_t iviewID() const { return iviewID_; }
  std::optional<std::int32_t> tracks() const { return tracks_; }
  std::optional<std::int32_t> channels() const { return channels_; }
  const std::shared_ptr<const IVEntityMetadata>& fsMetadata() const { return fsMetadata_; }
  /// The file's modification date and contents' signature: none until whoever reads the file sets them.
  std::optional<Date> lastEditedDate() const;
  void setLastEditedDate(std::optional<Date> date);
  std::optional<std::string> signature() const;
  void setSignature(std::optional<std::string> signature);

 private:
  std::string uuid_;
  std::uint32_t iviewID_;
  IVLocatedPath path_;
  VideoType videoFormat_;
  bool isSupportedFormat_ = false;
  std::optional<std::uint64_t> fileSize_;
  std::shared_ptr<const IVEntityMetadata> fsMetadata_;
  std::optional<CGFloat> fileWidth_, fileHeight_;
  std::optional<int> rotation_;
  std::optional<double> duration_;
  std::optional<std::int32_t> tracks_, channels_;
  mutable std::mutex fileMutex_;
  std::optional<Date> lastEditedDate_;
  std::optional<std::string> signature_;
};

class IVVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  explicit IVVideoVersionDefinition(std::shared_ptr<const IVVideoMasterDefinition> master)
      : master_(std::move(master)) {}
  /// The video's own uuid: the one id the reader files it under.
  std::string uuid() const override { return master_->uuid(); }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override;
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return master_->fileName(); }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<int> masterRotation() const override { return master_->rotation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override { return master_->rotation(); }
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::optional<std::string> thumbnailPath() const override { return master_->videoPath(); }
  std::optional<std::string> miniThumbnailPath() const override { return master_->videoPath(); }
  std::optional<std::string> previewPath() const override { return master_->videoPath(); }
  std::optional<Date> lastEditedDate() const override { return master_->lastEditedDate(); }
  std::optional<std::string> signature() const { return master_->signature(); }

 private:
  std::shared_ptr<const IVVideoMasterDefinition> master_;
};

/// A catalog set: its members are version ids (and video ids).
class IVCatalogSet final : public OrganizationFolderWithVersions, public AlbumDefinition, public ProjectDefinition {
 public:
  IVCatalogSet(std::string uuid, std::string name, std::optional<std::string> parentUuid)
      : uuid_(std::move(uuid)), name_(std::move(name)), parentUuid_(std::move(parentUuid)) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "IView Media Set " + name_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  /// The set's place in the catalog's list of sets, from 1.
  std::optional<std::int64_t> orderNumber() const override { return orderNumber_; }
  void setOrderNumber(std::int64_t number) { orderNumber_ = number; }
  bool containsVersion(const std::string& versionUuid) const override;
  std::set<std::string> versionsUuids() const override;
  /// The members as the set lists them.
  std::vector<std::string> orderedVersionsUuids() const override;
  void add(const std::string& versionUuid);

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::optional<std::int64_t> orderNumber_;
  mutable std::mutex mutex_;
  std::set<std::string> uuids_;
  std::vector<std::string> ordered_;
};

}  // namespace tremoline::kit
