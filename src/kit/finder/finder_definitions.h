#pragma once

// The definitions of a folder-tree catalog: image files as masters with one master version each,
// video files as video masters with one version, and folders as organisation folders.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/xmp_file.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

/// One image file.
class FinderMasterDefinition final : public HasMasterFileProperties, public Editable {
 public:
  FinderMasterDefinition(const FinderFile& file, std::string path, ImageType fileFormat,
                         std::vector<std::string> sideCars);

  /// Reads metadata (file, then sidecars), size and modification date; decodes the image only when
  /// the file gives no pixel height.
  void readIOProperties(bool deep) override;
  void readRAWProperties() override {}
  std::set<SideCarType> sideCarTypes() const;
  /// A date text the file's own XMP or IPTC record holds that names no moment ("1987"), for the
  /// report; absent when the file is dated or records no such text.
  const std::optional<std::string>& unreadDateText() const { return unreadDateText_; }
  /// The label the file's own XMP holds when it names no colour (a name of the user's own label
  /// set), for the report; absent otherwise.
  const std::optional<std::string>& unknownLabelText() const { return unknownLabelText_; }
  /// The colour labels of the file's own XMP when it gives several (darktable's), the held one first,
  /// for the report; empty otherwise.
  const std::vector<std::string>& labelsBeyondOne() const { return labelsBeyondOne_; }
  /// What the file's own XMP holds of its texts in languages beside the one read ("title in de-DE"),
  /// for the report; empty otherwise.
  const std::vector<std::string>& otherLanguageTexts() const { return otherLanguageTexts_; }

  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override;
  /// The offset the file or its sidecars recorded beside the capture date.
  std::optional<int> captureDateOffset() const override;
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
  std::optional<std::string> previewPath() const override;
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  bool isTrulyRaw() const override { return isTrulyRaw_; }
  ImageType fileFormat() const override { return fileFormat_; }
  std::optional<std::string> colorSpaceName() const override;
  std::shared_ptr<const CCT> cct() const override { return nullptr; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
  std::optional<Date> lastMetadataSyncDate() const override { return lastMetadataSyncDate_; }
  std::optional<std::int64_t> changeTag() const override { return changeTag_; }

  const std::string& nodeUuid() const { return nodeUuid_; }
  const std::vector<std::string>& sideCars() const { return sideCars_; }
  void setLastMetadataSyncDate(std::optional<Date> date) { lastMetadataSyncDate_ = date; }
  bool hasReadProperties() const { return fsMetadata != nullptr; }

  std::shared_ptr<FinderFileMetadata> fsMetadata;
  /// The file's own values, before any sidecar: what each sidecar version is merged into.
  std::shared_ptr<const FinderFileMetadata> fileMetadata;

 private:
  std::string uuid_;
  std::string nodeUuid_;
  std::string path_;
  std::optional<Date> lastEditedDate_;
  std::optional<std::uint64_t> fileSize_;
  bool isTrulyRaw_ = false;
  ImageType fileFormat_;
  std::optional<Date> lastMetadataSyncDate_;
  std::optional<std::int64_t> changeTag_;
  std::vector<std::string> sideCars_;
  std::optional<std::string> unreadDateText_;
  std::optional<std::string> unknownLabelText_;
  std::vector<std::string> labelsBeyondOne_;
  std::vector<std::string> otherLanguageTexts_;
};

/// The version of an image file as it lies on disk.
class FinderVersionDefinition final : public VersionDefinition, public Editable {
 public:
  /// The version of the file itself: the master's identifier, the master version.
  explicit FinderVersionDefinition(const FinderMasterDefinition& master);
  /// A version a sidecar holds: its identifier when it has one (else the master's), its values laid
  /// over the master's, its edits, and whether the sidecar names it the first version.
  FinderVersionDefinition(const FinderMasterDefinition& master, const SideCarValues& sidecar, SideCarType type,
                          std::string sideCarPath);

  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "FinderVersionDefinition " + uuid_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_; }
  PhotoStatusFlag flagStatus() const override { return flag_; }
  PhotoColorTag colorTag() const override;
  std::string masterUuid() const override { return masterUuid_; }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  /// The image file's name with its extension.
  std::optional<std::string> versionName() const override;
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return isMasterVersion_; }
  /// The sidecar version's own record; null for the version of the file itself.
  const std::shared_ptr<const FinderFileMetadata>& parsedSideCarMetaData() const { return parsedSideCarMetaData_; }
  void setIsMasterVersion(bool value) { isMasterVersion_ = value; }
  /// Lays the values of an XMP file that holds the image's metadata alone over this version's.
  void layOverMetadataSideCar(const SideCarValues& xmp, const std::string& path);
  std::optional<SideCarType> sideCarType() const { return sideCarType_; }
  std::optional<Date> captureDate() const override { return captureDate_; }
  std::optional<int> captureDateOffset() const override { return captureDateOffset_; }
  std::optional<CGFloat> masterFileWidth() const override { return fileWidth_; }
  std::optional<CGFloat> masterFileHeight() const override { return fileHeight_; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return orientation_; }
  std::optional<CGFloat> masterPixelWidth() const override { return pixelWidth_; }
  std::optional<CGFloat> masterPixelHeight() const override { return pixelHeight_; }
  std::optional<CGFloat> masterAspectRatio() const override { return kit::aspectRatio(pixelWidth_, pixelHeight_); }
  bool hasRawMaster() const override { return hasRawMaster_; }
  /// The size the version is shown at: its crop's, else its master's.
  std::optional<CGFloat> pixelWidth() const override { return croppedWidth_ ? croppedWidth_ : pixelWidth_; }
  std::optional<CGFloat> pixelHeight() const override { return croppedHeight_ ? croppedHeight_ : pixelHeight_; }
  /// The turn of the orientation the version's metadata records (its sidecar's over its file's).
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(pixelWidth(), pixelHeight()); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return adjustments_; }
  std::optional<std::string> thumbnailPath() const override { return thumbnailPath_; }
  std::optional<std::string> miniThumbnailPath() const override { return miniThumbnailPath_; }
  std::optional<std::string> previewPath() const override { return previewPath_; }
  /// Takes the previews its sidecar's application rendered: the path of each by its quality (the
  /// later of one quality wins) and the pixel size of the best one whose size is known. An unedited
  /// version without a full-size or large preview keeps its image file as full-size preview.
  void assignPreviews(const std::vector<VersionPreview>& previews, std::optional<int> sideCarOrientation);
  /// The large preview its application rendered of this version (ON1's export cache).
  void setPreview(std::string path, std::optional<CGFloat> width, std::optional<CGFloat> height) {
    previewPath_ = std::move(path);
    previewWidth_ = width;
    previewHeight_ = height;
  }
  std::optional<CGFloat> previewWidth() const { return previewWidth_; }
  std::optional<CGFloat> previewHeight() const { return previewHeight_; }
  std::optional<std::string> fullSizePreviewPath() const override { return fullSizePreviewPath_; }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return lastEditedDate_; }
  std::optional<Date> lastMetadataSyncDate() const override { return lastMetadataSyncDate_; }
  std::optional<std::int64_t> changeTag() const override { return changeTag_; }
  /// The sidecar file that holds this version; absent for the version of the file itself.
  const std::optional<std::string>& sideCarPath() const { return sideCarPath_; }
  /// The date text of its sidecar, else of its file, that names no moment; with the file it is in.
  const std::optional<std::pair<std::string, std::string>>& unreadDate() const { return unreadDate_; }
  /// The rating its sidecar or file gave beyond -1 to 5, which the version holds as 5 stars or none.
  std::optional<int> ratingBeyondScale() const { return ratingBeyondScale_; }
  /// The fraction its sidecar or file gave as the rating, which the version holds as the nearest stars.
  const std::optional<std::string>& ratingFraction() const { return ratingFraction_; }

 private:
  /// XMP's rating -1 marks a rejected photo: it becomes the flag (unless a sidecar gives one) and
  /// no rating. A rating beyond the scale is held on it.
  void takeRejectFromRating();

  std::string uuid_;
  std::string masterUuid_;
  std::optional<std::string> sideCarPath_;
  std::optional<SideCarType> sideCarType_;
  bool isMasterVersion_ = true;
  PhotoStatusFlag flag_ = PhotoStatusFlag::none;
  std::shared_ptr<const ImageAdjustmentStack> adjustments_;
  std::optional<std::string> previewPath_;
  std::optional<std::string> thumbnailPath_;
  std::optional<std::string> miniThumbnailPath_;
  std::optional<CGFloat> previewWidth_, previewHeight_;
  std::string path_;
  std::shared_ptr<const FinderFileMetadata> fsMetadata_;
  std::shared_ptr<const FinderFileMetadata> parsedSideCarMetaData_;
  std::optional<Date> captureDate_;
  std::optional<int> captureDateOffset_;
  std::optional<CGFloat> fileWidth_, fileHeight_, pixelWidth_, pixelHeight_;
  std::optional<CGFloat> croppedWidth_, croppedHeight_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  bool hasRawMaster_ = false;
  std::optional<std::string> fullSizePreviewPath_;
  std::optional<Date> lastEditedDate_;
  std::optional<Date> lastMetadataSyncDate_;
  std::optional<std::int64_t> changeTag_;
  std::optional<std::pair<std::string, std::string>> unreadDate_;
  std::optional<int> ratingBeyondScale_;
  std::optional<std::string> ratingFraction_;
};

/// One video file.
class FinderVideoMasterDefinition final : public HasVideoMasterFileProperties, public VideoOfStill {
 public:
  FinderVideoMasterDefinition(const FinderFile& file, std::string path, VideoType videoFormat,
                              std::vector<std::string> sideCars);
  void readIOProperties() override;

  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override;
  /// The offset its sidecar's date names.
  std::optional<int> captureDateOffset() const override;
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override;
  std::optional<std::string> projectKey() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> name() const override { return fileName(); }
  std::optional<std::string> videoPath() const override { return path_; }
  VideoType videoFormat() const override { return videoFormat_; }
  std::optional<bool> isSupportedFormat() const override { return videoFormat_ != VideoType::Unknown; }
  /// The duration and size of the file's first video track, as its metadata read them.
  std::optional<double> duration() const override;
  std::optional<std::uint64_t> fileSize() const override { return fileSize_; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override;
  std::optional<CGFloat> fileHeight() const override;
  std::optional<int> rotation() const override { return 0; }
  /// The file's size: the master applies no rotation.
  std::optional<CGFloat> pixelWidth() const override { return fileWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return fileHeight(); }
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(pixelWidth(), pixelHeight()); }
  /// The still of a Live Photo's motion: the one photo of its name beside it, while the video is
  /// no longer than a motion once its file is read (a clip of its own stays a video).
  std::optional<std::string> stillMasterUuid() const override {
    if (const auto seconds = duration(); seconds && *seconds > longestMotionSeconds) return std::nullopt;
    return stillMasterUuid_;
  }
  void setStillMasterUuid(std::string uuid) { stillMasterUuid_ = std::move(uuid); }

  std::shared_ptr<FinderFileMetadata> fsMetadata;
  /// A sidecar's date that names no day (its text, the sidecar's file name), when nothing else
  /// dates the video.
  const std::optional<std::pair<std::string, std::string>>& unreadDate() const { return unreadDate_; }
  const std::vector<std::string>& sideCars() const { return sideCars_; }
  /// The file's own time of a clock never set, when nothing else dates the video.
  const std::optional<std::string>& unsetClockTime() const { return unsetClockTime_; }
  /// The recorded time that dates the video where this machine's zone skips its wall clock, which
  /// `captureDate` then shows an hour later.
  const std::optional<std::string>& skippedCaptureTime() const { return skippedCaptureTime_; }
  /// Whether its rating was XMP's -1, the mark of a rejected clip (its metadata then holds none).
  bool rejectedByRating() const { return rejectedByRating_; }
  /// The rating its sidecar or file gave beyond -1 to 5, which its metadata holds as 5 stars or none.
  std::optional<int> ratingBeyondScale() const { return ratingBeyondScale_; }
  /// The fraction its sidecar or file gave as the rating, which its metadata holds as the nearest stars.
  const std::optional<std::string>& ratingFraction() const { return ratingFraction_; }

 private:
  std::string uuid_;
  std::string nodeUuid_;
  std::string path_;
  std::optional<std::string> stillMasterUuid_;
  VideoType videoFormat_;
  std::optional<std::pair<std::string, std::string>> unreadDate_;
  std::optional<std::string> unsetClockTime_;
  std::optional<std::string> skippedCaptureTime_;
  bool rejectedByRating_ = false;
  std::optional<int> ratingBeyondScale_;
  std::optional<std::string> ratingFraction_;
  std::optional<std::uint64_t> fileSize_;
  std::optional<Date> lastEditedDate_;
  std::vector<std::string> sideCars_;
};

/// The one version of a video file.
class FinderVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  explicit FinderVideoVersionDefinition(const FinderVideoMasterDefinition& master);
  std::string uuid() const override { return uuid_; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return fsMetadata_; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return path_; }
  /// Rejected when its rating marks it so; XMP has no other flag.
  PhotoStatusFlag flagStatus() const override { return flag_; }
  /// The label its sidecar gives.
  PhotoColorTag colorTag() const override {
    return fsMetadata_ && fsMetadata_->colorTag ? *fsMetadata_->colorTag : PhotoColorTag::clear;
  }
  std::string masterUuid() const override { return uuid_; }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override { return name_; }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterFileHeight() const override { return std::nullopt; }
  std::optional<int> masterRotation() const override { return 0; }
  std::optional<CGFloat> masterPixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterPixelHeight() const override { return std::nullopt; }
  std::optional<CGFloat> masterAspectRatio() const override { return std::nullopt; }
  std::optional<CGFloat> pixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> pixelHeight() const override { return std::nullopt; }
  std::optional<int> rotation() const override { return 0; }
  std::optional<CGFloat> aspectRatio() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }

 private:
  std::string uuid_;
  std::string path_;
  std::optional<std::string> name_;
  std::shared_ptr<const FinderFileMetadata> fsMetadata_;
  PhotoStatusFlag flag_ = PhotoStatusFlag::none;
};

/// One folder of the tree: an organisation folder, album and project at once, holding the versions of
/// the files directly inside it.
class FinderOrganizationFolder final : public OrganizationFolderWithVersions,
                                       public AlbumDefinition,
                                       public ProjectDefinition {
 public:
  FinderOrganizationFolder(const FinderFile& file, std::string path, std::optional<std::string> parentUuid);

  std::string uuid() const override { return uuid_; }
  std::string description() const override { return path_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  bool containsVersion(const std::string& versionUuid) const override { return versionsUuids_.count(versionUuid) > 0; }
  std::set<std::string> versionsUuids() const override { return versionsUuids_; }
  void addVersion(const std::string& versionUuid) { versionsUuids_.insert(versionUuid); }
  const std::string& path() const { return path_; }
  const std::string& nodeUuid() const { return nodeUuid_; }

 private:
  std::string uuid_;
  std::string nodeUuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::string path_;
  std::set<std::string> versionsUuids_;
};

}  // namespace tremoline::kit
