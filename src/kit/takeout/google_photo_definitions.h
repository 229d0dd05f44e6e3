#pragma once

// The master and version of an image file of a Google Photos takeout. The takeout JSON wins over the
// file's own metadata where it says something: an empty description or a missing date says nothing,
// so the file's caption and capture date stay. Its "title" is the uploaded file's name, no title.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/finder/finder_definitions.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"
#include "kit/takeout/takeout_catalog_content.h"

namespace tremoline::kit {

/// One image file of a takeout.
class GooglePhotoMasterDefinition final : public HasMasterFileProperties, public Editable {
 public:
  explicit GooglePhotoMasterDefinition(TakeoutMedia media);

  /// Reads the file's metadata and lays the takeout metadata over it.
  void readIOProperties(bool deep) override;
  void readRAWProperties() override {}

  std::string uuid() const override { return media_.key; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return media_.url.string(); }
  std::optional<std::string> fileName() const override { return media_.url.filename().string(); }
  /// The photo-taken time of the JSON (a UTC instant) at the file's own recorded offset, else at the
  /// offset its recorded time lies from that instant, else at UTC; without one the file's own capture
  /// date once read.
  std::optional<Date> captureDate() const override;
  /// The file's offset, else 0, with a photo-taken time; else the file's.
  std::optional<int> captureDateOffset() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override;
  std::optional<std::string> projectKey() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override;
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return media_.fileSize; }
  bool isTrulyRaw() const override { return false; }
  ImageType fileFormat() const override { return media_.imageType; }
  std::optional<std::string> colorSpaceName() const override;
  std::shared_ptr<const CCT> cct() const override { return nullptr; }
  std::optional<Date> lastEditedDate() const override { return media_.lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  /// The key the master was made under; setting a value re-keys it, setting none changes nothing.
  std::optional<std::string> signature() const { return media_.key; }
  void setSignature(const std::optional<std::string>& signature) {
    if (signature) media_.key = *signature;
  }
  const TakeoutMedia& media() const { return media_; }
  const std::shared_ptr<FinderFileMetadata>& fsMetadata() const { return fsMetadata_; }
  /// The file's own rating -1, which rejects the photo as Bridge does.
  bool rejectedByRating() const { return rejectedByRating_; }
  /// The file's own rating beyond 0 to 5 stars, held as the nearest of them.
  std::optional<int> ratingBeyondScale() const { return ratingBeyondScale_; }
  /// The colour label of the file's own XMP.
  PhotoColorTag fileColorTag() const {
    return fsMetadata_ && fsMetadata_->colorTag ? *fsMetadata_->colorTag : PhotoColorTag::clear;
  }
  /// A label of the file's own XMP that is no colour label the conversion knows ("Client pick").
  const std::optional<std::string>& unknownLabelText() const { return unknownLabelText_; }
  /// The colour labels of the file's own XMP when it gives several (darktable's), the held one first,
  /// for the report; empty otherwise.
  const std::vector<std::string>& labelsBeyondOne() const { return labelsBeyondOne_; }
  /// The time recorded for the photo where `captureDate` shows another one, the zone of this
  /// machine skipping its wall clock.
  std::optional<std::string> skippedCaptureTime() const;

 private:
  TakeoutMedia media_;
  std::shared_ptr<FinderFileMetadata> fsMetadata_;
  bool rejectedByRating_ = false;
  std::optional<int> ratingBeyondScale_;
  std::optional<std::string> unknownLabelText_;
  std::vector<std::string> labelsBeyondOne_;
  // Seconds east of UTC the file's EXIF records for its original date, or that its recorded time
  // lies from the photo-taken instant, once read.
  std::optional<int> fileOffset_;
};

/// The one version of a takeout image; it reads its master's metadata live, so a version handed out
/// after the master read its file carries what was read.
class GooglePhotoVersionDefinition final : public VersionDefinition, public Editable {
 public:
  explicit GooglePhotoVersionDefinition(std::shared_ptr<const GooglePhotoMasterDefinition> master);

  std::string uuid() const override { return signature_ ? *signature_ : master_->uuid(); }
  std::string description() const override { return "FSVersionDefinition " + *master_->fileName(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override {
    return master_->rejectedByRating() ? PhotoStatusFlag::rejected : PhotoStatusFlag::none;
  }
  PhotoColorTag colorTag() const override { return master_->fileColorTag(); }
  std::string masterUuid() const override { return uuid(); }
  std::optional<std::string> caption() const override { return master_->caption(); }
  std::optional<std::string> copyright() const override { return master_->copyright(); }
  std::optional<std::string> versionName() const override;
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<Date> captureDate() const override { return master_->captureDate(); }
  std::optional<int> captureDateOffset() const override { return master_->captureDateOffset(); }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  /// The file's orientation; absent until the master has read a file that has one.
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override;
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  bool hasRawMaster() const override { return false; }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  /// Degrees from the file's orientation; absent without one.
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return nullptr; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  /// The image file itself, unless it is a camera raw (DNG included).
  std::optional<std::string> fullSizePreviewPath() const override;
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return master_->lastEditedDate(); }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  /// A version holds its key where a folder version holds its file number.
  std::string fileSystemFileNumber() const { return uuid(); }
  std::optional<std::string> signature() const { return uuid(); }
  void setSignature(const std::optional<std::string>& signature) {
    if (signature) signature_ = signature;
  }
  const std::optional<GooglePhotoModels::PhotoMetadata>& gMetadata() const { return master_->media().gMetadata; }

 private:
  std::shared_ptr<const GooglePhotoMasterDefinition> master_;
  std::optional<std::string> signature_;
};

/// An edited copy of a takeout image, read beside its original: a second version of the original's
/// master whose picture is the edited file. It carries the original's metadata.
class GooglePhotoEditedVersionDefinition final : public VersionDefinition, public VersionWithOwnFile {
 public:
  GooglePhotoEditedVersionDefinition(std::shared_ptr<const GooglePhotoMasterDefinition> master, TakeoutMedia edited)
      : master_(std::move(master)), edited_(std::move(edited)) {}

  std::string uuid() const override { return edited_.key; }
  std::string description() const override { return "FSVersionDefinition " + edited_.url.filename().string(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override {
    return master_->rejectedByRating() ? PhotoStatusFlag::rejected : PhotoStatusFlag::none;
  }
  PhotoColorTag colorTag() const override { return master_->fileColorTag(); }
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override { return master_->caption(); }
  std::optional<std::string> copyright() const override { return master_->copyright(); }
  std::optional<std::string> versionName() const override { return edited_.url.filename().string(); }
  std::int64_t versionNumber() const override { return 1; }
  bool isMasterVersion() const override { return false; }
  std::optional<Date> captureDate() const override { return master_->captureDate(); }
  std::optional<int> captureDateOffset() const override { return master_->captureDateOffset(); }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override;
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  bool hasRawMaster() const override { return false; }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return nullptr; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  /// The edited file: it shows what this version looks like.
  std::optional<std::string> fullSizePreviewPath() const override { return edited_.url.string(); }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return edited_.lastEditedDate; }

  std::string ownFilePath() const override { return edited_.url.string(); }
  bool ownFileHasMasterBytes() const override { return edited_.sameBytesAsOriginal; }
  const TakeoutMedia& media() const { return edited_; }

 private:
  std::shared_ptr<const GooglePhotoMasterDefinition> master_;
  TakeoutMedia edited_;
};

/// One video file of a takeout. Duration and pixel size come from the video probe once the file is
/// read; a video's axes are never swapped.
class GooglePhotoVideoMasterDefinition final : public HasVideoMasterFileProperties, public VideoOfStill {
 public:
  explicit GooglePhotoVideoMasterDefinition(TakeoutMedia media);
  /// The still of a Live Photo's motion; none once the probe tells a length no motion has.
  std::optional<std::string> stillMasterUuid() const override;
  /// Reads the file's metadata and lays the takeout metadata over it.
  void readIOProperties() override;

  std::string uuid() const override { return media_.key; }
  std::string description() const override { return "GooglePhotoVideoMasterDefinition " + *fileName(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return media_.url.string(); }
  std::optional<std::string> fileName() const override { return media_.url.filename().string(); }
  /// The photo-taken time of the JSON at the offset the file records beside its wall clock (else
  /// at UTC), else the file's own capture date once read.
  std::optional<Date> captureDate() const override;
  std::optional<int> captureDateOffset() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  /// The folder the file lies in, as for images, so project layouts keep a folder's videos with its photos.
  std::optional<std::string> projectName() const override;
  std::optional<std::string> projectKey() const override;
  bool fileIsReference() const override { return true; }
  /// The file name without its extension.
  std::optional<std::string> name() const override { return media_.url.stem().string(); }
  std::optional<std::string> videoPath() const override { return media_.url.string(); }
  VideoType videoFormat() const override { return media_.videoType; }
  std::optional<bool> isSupportedFormat() const override { return media_.videoType != VideoType::Unknown; }
  std::optional<double> duration() const override;
  std::optional<std::uint64_t> fileSize() const override { return media_.fileSize; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<int> rotation() const override { return std::nullopt; }
  std::optional<CGFloat> pixelWidth() const override { return fileWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return fileHeight(); }
  /// 0 while the size is unknown.
  std::optional<CGFloat> aspectRatio() const override;

  std::optional<Date> lastEditedDate() const { return media_.lastEditedDate; }
  std::optional<std::string> signature() const { return media_.key; }
  void setSignature(const std::optional<std::string>& signature) {
    if (signature) media_.key = *signature;
  }
  const TakeoutMedia& media() const { return media_; }
  const std::shared_ptr<FinderFileMetadata>& fsMetadata() const { return fsMetadata_; }
  /// The file's own time of a clock never set, when nothing else dates the video.
  std::optional<std::string> unsetClockTime() const { return captureDate() ? std::nullopt : unsetClockTime_; }
  bool rejectedByRating() const { return rejectedByRating_; }
  std::optional<int> ratingBeyondScale() const { return ratingBeyondScale_; }
  PhotoColorTag fileColorTag() const {
    return fsMetadata_ && fsMetadata_->colorTag ? *fsMetadata_->colorTag : PhotoColorTag::clear;
  }
  const std::optional<std::string>& unknownLabelText() const { return unknownLabelText_; }
  /// The time recorded for the video where `captureDate` shows another one, as a photo's.
  std::optional<std::string> skippedCaptureTime() const;
  /// The metadata file of the still a motion may belong to, which a motion has none of its own.
  void setStillMetadata(std::optional<GooglePhotoModels::PhotoMetadata> metadata) {
    stillMetadata_ = std::move(metadata);
  }

 private:
  /// The takeout's metadata the video is shown with: its own, or as a motion its still's.
  const std::optional<GooglePhotoModels::PhotoMetadata>& takeout() const {
    return media_.gMetadata || !isMotion_ ? media_.gMetadata : stillMetadata_;
  }
  TakeoutMedia media_;
  std::optional<GooglePhotoModels::PhotoMetadata> stillMetadata_;
  bool isMotion_ = false;
  std::shared_ptr<FinderFileMetadata> fsMetadata_;
  bool rejectedByRating_ = false;
  std::optional<int> ratingBeyondScale_;
  std::optional<std::string> unknownLabelText_;
  std::optional<std::string> unsetClockTime_;
  /// The offset the file records beside its wall clock, which shows the takeout's instant.
  std::optional<int> fileOffset_;
};

/// The one version of a takeout video; reads its master's metadata live. Its orientation is the EXIF
/// image orientation of the file, when the file has one.
class GooglePhotoVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  explicit GooglePhotoVideoVersionDefinition(std::shared_ptr<const GooglePhotoVideoMasterDefinition> master)
      : master_(std::move(master)) {}
  std::string uuid() const override { return signature_ ? *signature_ : master_->uuid(); }
  std::string description() const override { return "FSVideoVersionDefinition " + *master_->fileName(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return master_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->masterPath(); }
  PhotoStatusFlag flagStatus() const override {
    return master_->rejectedByRating() ? PhotoStatusFlag::rejected : PhotoStatusFlag::none;
  }
  PhotoColorTag colorTag() const override { return master_->fileColorTag(); }
  std::string masterUuid() const override { return uuid(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return master_->fileName(); }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<int> masterRotation() const override { return rotation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return aspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<int> rotation() const override;
  /// 0 while the size is unknown.
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::string> thumbnailPath() const override { return master_->videoPath(); }
  std::optional<std::string> miniThumbnailPath() const override { return master_->videoPath(); }
  std::optional<std::string> previewPath() const override { return master_->videoPath(); }
  std::optional<Date> lastEditedDate() const override { return master_->lastEditedDate(); }

  std::string fileSystemFileNumber() const { return uuid(); }
  std::optional<std::string> signature() const { return uuid(); }
  void setSignature(const std::optional<std::string>& signature) {
    if (signature) signature_ = signature;
  }
  const std::optional<GooglePhotoModels::PhotoMetadata>& gMetadata() const { return master_->media().gMetadata; }

 private:
  std::optional<EXIF::EXIFOrientation> orientation() const;
  std::shared_ptr<const GooglePhotoVideoMasterDefinition> master_;
  std::optional<std::string> signature_;
};

/// An edited copy of a takeout video, read beside its original: a second version of the original
/// video whose picture is the edited file. It carries the original's metadata.
class GooglePhotoEditedVideoVersionDefinition final : public VideoVersionDefinition, public VersionWithOwnFile {
 public:
  GooglePhotoEditedVideoVersionDefinition(std::shared_ptr<const GooglePhotoVideoVersionDefinition> original,
                                          TakeoutMedia edited)
      : original_(std::move(original)), edited_(std::move(edited)) {}
  std::string uuid() const override { return edited_.key; }
  std::string description() const override { return "FSVideoVersionDefinition " + edited_.url.filename().string(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return original_->metadata(); }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return original_->masterPath(); }
  PhotoStatusFlag flagStatus() const override { return original_->flagStatus(); }
  PhotoColorTag colorTag() const override { return original_->colorTag(); }
  std::string masterUuid() const override { return original_->masterUuid(); }
  std::optional<std::string> caption() const override { return original_->caption(); }
  std::optional<std::string> copyright() const override { return original_->copyright(); }
  std::optional<std::string> versionName() const override { return edited_.url.filename().string(); }
  std::int64_t versionNumber() const override { return 1; }
  bool isMasterVersion() const override { return false; }
  std::optional<CGFloat> masterFileWidth() const override { return original_->masterFileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return original_->masterFileHeight(); }
  std::optional<int> masterRotation() const override { return original_->masterRotation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return original_->masterPixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return original_->masterPixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return original_->masterAspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override { return original_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return original_->pixelHeight(); }
  std::optional<int> rotation() const override { return original_->rotation(); }
  std::optional<CGFloat> aspectRatio() const override { return original_->aspectRatio(); }
  /// The edited file: it shows what this version looks like.
  std::optional<std::string> thumbnailPath() const override { return edited_.url.string(); }
  std::optional<std::string> miniThumbnailPath() const override { return edited_.url.string(); }
  std::optional<std::string> previewPath() const override { return edited_.url.string(); }
  std::optional<Date> lastEditedDate() const override { return edited_.lastEditedDate; }

  std::string ownFilePath() const override { return edited_.url.string(); }
  bool ownFileHasMasterBytes() const override { return edited_.sameBytesAsOriginal; }
  const TakeoutMedia& media() const { return edited_; }

 private:
  std::shared_ptr<const GooglePhotoVideoVersionDefinition> original_;
  TakeoutMedia edited_;
};

/// An album or a project of a takeout: the folder and the versions of its files.
class GooglePhotoFolderDefinition : public OrganizationFolderWithVersions,
                                    public AlbumDefinition,
                                    public ProjectDefinition {
 public:
  explicit GooglePhotoFolderDefinition(TakeoutContainer container) : container_(std::move(container)) {}
  std::string uuid() const override { return container_.uuid; }
  std::string description() const override { return container_.name; }
  std::optional<std::string> parentUuid() const override { return container_.parentUuid; }
  std::string name() const override { return container_.name; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  bool containsVersion(const std::string& versionUuid) const override {
    return container_.versionsUuids.count(versionUuid) > 0;
  }
  std::set<std::string> versionsUuids() const override { return container_.versionsUuids; }
  const TakeoutContainer& container() const { return container_; }

 private:
  TakeoutContainer container_;
};

/// A takeout folder with an album metadata file.
class GooglePhotoAlbum final : public GooglePhotoFolderDefinition {
  using GooglePhotoFolderDefinition::GooglePhotoFolderDefinition;
};

/// A takeout folder without one, below the "Google Projects" root.
class GooglePhotoProjectDefinition final : public GooglePhotoFolderDefinition {
 public:
  using GooglePhotoFolderDefinition::GooglePhotoFolderDefinition;
  std::string description() const override {
    return "Google Photos Project '" + container().name + "' : uuid=" + container().uuid;
  }
};

}  // namespace tremoline::kit
