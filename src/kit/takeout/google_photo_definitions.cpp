#include "kit/takeout/google_photo_definitions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/movie_dates.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

std::string md5(const std::string& prefix, const std::string& uuid) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, prefix + uuid);
}

// Takeouts write 0/0 for a photo without a location; that is no position.
bool isPosition(const GooglePhotoModels::Geo& geo) {
  if (!geo.latitude || !geo.longitude) return false;
  return !(*geo.latitude == 0.0 && *geo.longitude == 0.0);
}

// The file's own UTC offset ("OffsetTimeOriginal", else "OffsetTime") from the properties its
// container read already; only a file whose properties could not be read is opened for it again.
std::optional<int> captureTimeOffset(MetaContainer& container, const std::string& path) {
  const auto properties = container._imageProperties();
  if (!properties) return ExivLib().readCaptureTimeOffsetFrom(path);
  const PropertyDictionary* exif = findDictionary(&properties->rawValue, imageio::kCGImagePropertyExifDictionary);
  for (const char* key : {"OffsetTimeOriginal", "OffsetTime"}) {
    if (auto text = findText(exif, key)) {
      if (auto offset = utcOffsetFromText(*text)) return offset;
    }
  }
  return std::nullopt;
}

// A file that records its time but no offset: Google read that clock at some offset to make the taken
// instant, and the whole number of quarter hours (at most 14 hours) between the two is that offset.
// Any other difference is a time changed in Google Photos, which the file's clock does not show.
std::optional<int> offsetBetween(const std::optional<Date>& fileClock,
                                 const std::optional<GooglePhotoModels::PhotoMetadata>& takeout) {
  const auto taken = takeout ? takeout->photoTakenDate() : std::nullopt;
  if (!fileClock || !taken) return std::nullopt;
  // The taken instant is whole seconds; a phone's clock has the fraction of a second beside them.
  const auto clock = std::chrono::floor<std::chrono::seconds>(*fileClock);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           instantOfFloatingDate(clock, 0) - std::chrono::floor<std::chrono::seconds>(*taken))
                           .count();
  if (seconds % 900 != 0 || std::llabs(seconds) > 14 * 3600) return std::nullopt;
  const int offset = static_cast<int>(seconds);
  // A clock the local zone skips or repeats reads back otherwise: no offset then.
  if (std::chrono::floor<std::chrono::seconds>(floatingDate(*taken, offset)) != clock) return std::nullopt;
  return offset;
}

// The taken time is a UTC instant: its wall clock is the one at the file's own offset, else UTC's.
std::optional<Date> takenWallClock(const GooglePhotoModels::PhotoMetadata& takeout, std::optional<int> fileOffset) {
  const auto taken = takeout.photoTakenDate();
  if (!taken) return std::nullopt;
  return floatingDate(*taken, fileOffset.value_or(0));
}

// The taken instant is whole seconds: where the file's clock shows that very second, its fraction
// stays (it orders a burst's shots of one second).
Date withFilesFraction(Date taken, const std::optional<Date>& fileClock) {
  if (fileClock &&
      std::chrono::floor<std::chrono::seconds>(*fileClock) == std::chrono::floor<std::chrono::seconds>(taken))
    return *fileClock;
  return taken;
}

// The file's clock once its metadata is read.
std::optional<Date> fileClockOf(const std::shared_ptr<FinderFileMetadata>& metadata) {
  return metadata && metadata->exif ? metadata->exif->originalDate() : std::nullopt;
}

// The takeout's time at the file's own offset (else UTC's), where this machine's zone skips that
// wall clock.
std::optional<std::string> skippedTakenTime(const GooglePhotoModels::PhotoMetadata& takeout,
                                            std::optional<int> fileOffset) {
  const auto taken = takeout.photoTakenDate();
  if (!taken) return std::nullopt;
  return skippedCaptureTimeTextOfInstant(*taken, fileOffset.value_or(0));
}

// Lays the takeout metadata over what the file says; the takeout only replaces what it knows.
void overlay(FinderFileMetadata& metadata, const GooglePhotoModels::PhotoMetadata& takeout,
             std::optional<int> fileOffset) {
  // "title" is the file's name as it was uploaded, never a title the user gave: the file's own title
  // stays, and a photo without one gets none.
  if (!takeout.description.empty()) metadata.caption_ = takeout.description;
  if (takeout.favorited) metadata.favorite_ = *takeout.favorited;

  // "creationTime" and "modificationTime" are the upload and the last change at Google, never the
  // time the photo was taken.
  const auto taken = takenWallClock(takeout, fileOffset);
  // "geoDataExif" is the place the camera recorded; a place set by hand in Google Photos, on a photo
  // without one, is only in "geoData".
  const GooglePhotoModels::Geo* place = nullptr;
  const bool fileHasPlace = metadata.exif && metadata.exif->gps.latitude() && metadata.exif->gps.longitude();
  if (takeout.geoDataExif && isPosition(*takeout.geoDataExif))
    place = &*takeout.geoDataExif;
  else if (takeout.geoData && isPosition(*takeout.geoData) && !fileHasPlace)
    place = &*takeout.geoData;
  else if (takeout.geoData && isPosition(*takeout.geoData)) {
    const auto latitude = metadata.exif->gps.signedLatitude(), longitude = metadata.exif->gps.signedLongitude();
    metadata.placeSetAside = !latitude || !longitude || std::fabs(*latitude - *takeout.geoData->latitude) >= 1e-5 ||
                             std::fabs(*longitude - *takeout.geoData->longitude) >= 1e-5;
  }
  const bool hasPosition = place != nullptr;
  // Google knows no height for a place set on its map and writes 0 for it, as it writes 0/0 for no
  // place: that is no altitude. The camera's altitude stays as recorded.
  auto altitude = hasPosition ? place->altitude : std::nullopt;
  if (takeout.geoData && place == &*takeout.geoData && altitude == 0.0) altitude.reset();
  if (!taken && !hasPosition) return;
  // A file without EXIF still gets the takeout's dates and position.
  if (!metadata.exif) metadata.exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  if (taken) {
    const auto shown = withFilesFraction(*taken, metadata.exif->originalDate());
    metadata.exif->setCaptureDate(shown);
    metadata.exif->_originalDate = shown;
    metadata.exif->utcOffset = fileOffset.value_or(0);
  }
  if (hasPosition) metadata.exif->gps = EXIF::ExifGPS(place->latitude, place->longitude, altitude, std::nullopt);
}

// The file's metadata with the takeout's laid over it. The writers build sidecars from the record's
// container, so the container carries the takeout's dates and position as well.
std::shared_ptr<FinderFileMetadata> mergedMetadata(const MetaContainer& container,
                                                   const std::optional<GooglePhotoModels::PhotoMetadata>& takeout,
                                                   std::shared_ptr<FinderFileMetadata> metadata,
                                                   std::optional<int> fileOffset) {
  if (takeout) overlay(*metadata, *takeout, fileOffset);
  auto merged = std::make_shared<MetaContainer>(container);
  merged->title = metadata->title_;
  merged->description = metadata->caption_;
  if (takeout) merged->favorite = metadata->favorite_;
  merged->exif = metadata->exif;
  metadata->fileContainer = std::move(merged);
  return metadata;
}

// The file's own rating as destinations hold it: -1 is Bridge's reject, which the flag carries; any
// other rating beyond 0 to 5 stars is held as the nearest of them, and the reader names it.
void holdRating(FinderFileMetadata& metadata, bool& rejected, std::optional<int>& beyondScale) {
  rejected = false;
  beyondScale.reset();
  const auto rating = metadata.starRating();
  if (!rating || (*rating >= 0 && *rating <= 5)) return;
  if (*rating == -1)
    rejected = true;
  else
    beyondScale = *rating;
  if (*rating > 5)
    metadata.rating_ = 5;
  else
    metadata.rating_.reset();
}

std::optional<CGFloat> videoSize(const std::shared_ptr<FinderFileMetadata>& metadata, bool width) {
  if (!metadata || !metadata->exif) return std::nullopt;
  const auto& value = width ? metadata->exif->video.pixelWidth : metadata->exif->video.pixelHeight;
  if (!value) return std::nullopt;
  return static_cast<CGFloat>(*value);
}

std::optional<CGFloat> ratio(const std::optional<CGFloat>& width, const std::optional<CGFloat>& height) {
  if (!width || !height || *height <= 0) return 0.0;
  return *width / *height;
}

}  // namespace

GooglePhotoMasterDefinition::GooglePhotoMasterDefinition(TakeoutMedia media) : media_(std::move(media)) {}

void GooglePhotoMasterDefinition::readIOProperties(bool) {
  MetaContainer container(media_.url.string());
  container._load();
  auto metadata = std::make_shared<FinderFileMetadata>(container);
  if (!metadata->orientation) metadata->orientation = container.orientation();
  if (!metadata->exif || !metadata->exif->image.pixelHeight || *metadata->exif->image.pixelHeight == 0) {
    if (auto properties = container._imageProperties()) {
      auto width = properties->pixelWidth();
      auto height = properties->pixelHeight();
      if (width && height) {
        if (!metadata->exif) metadata->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
        metadata->exif->image.pixelWidth = static_cast<std::int64_t>(*width);
        metadata->exif->image.pixelHeight = static_cast<std::int64_t>(*height);
      }
    }
  }
  if (media_.imageType != ImageType::Unknown) fileOffset_ = captureTimeOffset(container, media_.url.string());
  if (!fileOffset_ && metadata->exif) fileOffset_ = offsetBetween(metadata->exif->originalDate(), media_.gMetadata);
  holdRating(*metadata, rejectedByRating_, ratingBeyondScale_);
  // A label that gave no colour is looked at again only to name it in the report.
  unknownLabelText_.reset();
  if (metadata->colorTag.value_or(PhotoColorTag::clear) == PhotoColorTag::clear) {
    if (auto labels = ExivLib::embeddedXMPLabels(media_.url.string());
        !labels.empty() && !sideCarLabelIsKnown(labels.front()))
      unknownLabelText_ = std::move(labels.front());
  }
  // darktable may give several; the photo holds the first.
  labelsBeyondOne_.clear();
  if (const auto& labels = container.embeddedXMPLabels(); labels.size() > 1)
    labelsBeyondOne_.assign(labels.begin(), labels.end());
  fsMetadata_ = mergedMetadata(container, media_.gMetadata, std::move(metadata), fileOffset_);
}

std::string GooglePhotoMasterDefinition::description() const {
  return "GoogleMasterDefinition " + media_.url.filename().string();
}
std::string GooglePhotoMasterDefinition::digest() const { return md5("FSMasterDigest", media_.key); }

std::optional<Date> GooglePhotoMasterDefinition::captureDate() const {
  if (media_.gMetadata)
    if (auto taken = takenWallClock(*media_.gMetadata, fileOffset_))
      return withFilesFraction(*taken, fileClockOf(fsMetadata_));
  if (fsMetadata_ && fsMetadata_->exif) return fsMetadata_->exif->captureDate();
  return std::nullopt;
}

std::optional<std::string> GooglePhotoMasterDefinition::skippedCaptureTime() const {
  if (media_.gMetadata && media_.gMetadata->photoTakenDate()) return skippedTakenTime(*media_.gMetadata, fileOffset_);
  // Without the takeout's time, the file's own clock dates it.
  if (const auto shown = captureDate(); shown && fsMetadata_ && fsMetadata_->exif)
    return skippedFileCaptureTimeText(*shown, {media_.url.string()});
  return std::nullopt;
}

std::optional<int> GooglePhotoMasterDefinition::captureDateOffset() const {
  if (media_.gMetadata && media_.gMetadata->photoTakenDate()) return fileOffset_.value_or(0);
  // The file's own clock dates it, at the offset the file records (no takeout time to guess one from).
  if (fsMetadata_ && fsMetadata_->exif) return fileOffset_ ? fileOffset_ : fsMetadata_->exif->utcOffset;
  return std::nullopt;
}

// The folder the file lies in, which is its album or project.
std::optional<std::string> GooglePhotoMasterDefinition::projectName() const {
  const std::string name = media_.url.parent_path().filename().string();
  if (name.empty()) return std::nullopt;
  return name;
}
// Two album folders of one name are two projects: the folder's path tells them apart.
std::optional<std::string> GooglePhotoMasterDefinition::projectKey() const {
  if (!projectName()) return std::nullopt;
  return media_.url.parent_path().string();
}
std::optional<std::string> GooglePhotoMasterDefinition::copyright() const {
  return fsMetadata_ ? fsMetadata_->copyright() : std::nullopt;
}
std::optional<std::string> GooglePhotoMasterDefinition::caption() const {
  return fsMetadata_ ? fsMetadata_->caption() : std::nullopt;
}

std::optional<std::string> GooglePhotoMasterDefinition::previewPath() const {
  std::string extension = media_.url.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpeg2000") return media_.url.string();
  return std::nullopt;
}

std::optional<CGFloat> GooglePhotoMasterDefinition::fileWidth() const {
  if (!fsMetadata_ || !fsMetadata_->exif || !fsMetadata_->exif->image.pixelWidth) return std::nullopt;
  return static_cast<CGFloat>(*fsMetadata_->exif->image.pixelWidth);
}
std::optional<CGFloat> GooglePhotoMasterDefinition::fileHeight() const {
  if (!fsMetadata_ || !fsMetadata_->exif || !fsMetadata_->exif->image.pixelHeight) return std::nullopt;
  return static_cast<CGFloat>(*fsMetadata_->exif->image.pixelHeight);
}
std::optional<EXIF::EXIFOrientation> GooglePhotoMasterDefinition::orientation() const {
  if (!fsMetadata_ || !fsMetadata_->orientation) return EXIF::EXIFOrientation::TopLeft;
  return fsMetadata_->orientation;
}
std::optional<CGFloat> GooglePhotoMasterDefinition::pixelWidth() const {
  return isRotated(*orientation()) ? fileHeight() : fileWidth();
}
std::optional<CGFloat> GooglePhotoMasterDefinition::pixelHeight() const {
  return isRotated(*orientation()) ? fileWidth() : fileHeight();
}
std::optional<CGFloat> GooglePhotoMasterDefinition::aspectRatio() const {
  const auto width = pixelWidth();
  const auto height = pixelHeight();
  if (!width || !height || *height <= 0) return 0.0;
  return *width / *height;
}
std::optional<std::string> GooglePhotoMasterDefinition::colorSpaceName() const {
  if (!fsMetadata_ || !fsMetadata_->exif || !fsMetadata_->exif->photo.colorSpace) return std::nullopt;
  return *fsMetadata_->exif->photo.colorSpace == EXIF::EXIFColorSpace::sRGB ? std::string("sRGB IEC61966-2.1")
                                                                            : std::string();
}

GooglePhotoVersionDefinition::GooglePhotoVersionDefinition(std::shared_ptr<const GooglePhotoMasterDefinition> master)
    : master_(std::move(master)) {}

std::string GooglePhotoVersionDefinition::digest() const { return md5("FSVersionDigest", uuid()); }
std::optional<std::string> GooglePhotoVersionDefinition::versionName() const { return master_->fileName(); }

std::optional<EXIF::EXIFOrientation> GooglePhotoVersionDefinition::masterOrientation() const {
  const auto& metadata = master_->fsMetadata();
  return metadata ? metadata->orientation : std::nullopt;
}

std::optional<int> GooglePhotoVersionDefinition::rotation() const {
  const auto orientation = masterOrientation();
  if (!orientation) return std::nullopt;
  return rotationDegrees(*orientation);
}

std::optional<std::string> GooglePhotoVersionDefinition::fullSizePreviewPath() const {
  const auto path = master_->masterPath();
  if (!path || isRawFilePath(*path)) return std::nullopt;
  return path;
}

std::string GooglePhotoEditedVersionDefinition::digest() const { return md5("FSVersionDigest", uuid()); }

std::optional<EXIF::EXIFOrientation> GooglePhotoEditedVersionDefinition::masterOrientation() const {
  const auto& metadata = master_->fsMetadata();
  return metadata ? metadata->orientation : std::nullopt;
}

std::optional<int> GooglePhotoEditedVersionDefinition::rotation() const {
  const auto orientation = masterOrientation();
  if (!orientation) return std::nullopt;
  return rotationDegrees(*orientation);
}

GooglePhotoVideoMasterDefinition::GooglePhotoVideoMasterDefinition(TakeoutMedia media) : media_(std::move(media)) {}

// The container reads a video through the video probe: duration, frame rate and the shown size.
void GooglePhotoVideoMasterDefinition::readIOProperties() {
  MetaContainer container(media_.url.string());
  container._load();
  // Only a wall clock recorded with its offset (Apple's creation date) gives one; a movie header's
  // time is an instant alone.
  fileOffset_ = container.exif ? container.exif->utcOffset : std::nullopt;
  unsetClockTime_ = container.unsetClockTime;
  auto metadata = std::make_shared<FinderFileMetadata>(container);
  // A motion is shown with its still, and so takes the still's time, description and place.
  const bool longClip = metadata->exif && metadata->exif->video.duration.value_or(0.0) > longestMotionSeconds;
  isMotion_ = media_.stillKey && !longClip;
  // What Lightroom and exiftool write into the movie itself stands where the JSON gives nothing, as a
  // photo's own metadata does; the times are the JSON's and the movie header's.
  unknownLabelText_.reset();
  if (auto values = readMovieXMP(media_.url.string())) {
    if (values->label && !sideCarLabelIsKnown(*values->label)) unknownLabelText_ = values->label;
    values->captureDate.reset();
    values->captureDateText.reset();
    values->unreadDateText.reset();
    metadata->apply(*values);
  }
  holdRating(*metadata, rejectedByRating_, ratingBeyondScale_);
  fsMetadata_ = mergedMetadata(container, takeout(), std::move(metadata), fileOffset_);
}

std::optional<std::string> GooglePhotoVideoMasterDefinition::stillMasterUuid() const {
  if (const auto seconds = duration(); seconds && *seconds > longestMotionSeconds) return std::nullopt;
  return media_.stillKey;
}

std::optional<double> GooglePhotoVideoMasterDefinition::duration() const {
  if (!fsMetadata_ || !fsMetadata_->exif) return std::nullopt;
  return fsMetadata_->exif->video.duration;
}
std::optional<CGFloat> GooglePhotoVideoMasterDefinition::fileWidth() const { return videoSize(fsMetadata_, true); }
std::optional<CGFloat> GooglePhotoVideoMasterDefinition::fileHeight() const { return videoSize(fsMetadata_, false); }
std::optional<CGFloat> GooglePhotoVideoMasterDefinition::aspectRatio() const {
  return ratio(pixelWidth(), pixelHeight());
}

std::string GooglePhotoVideoMasterDefinition::digest() const { return md5("FSVideoMasterDigest", media_.key); }

std::optional<Date> GooglePhotoVideoMasterDefinition::captureDate() const {
  if (takeout())
    if (auto taken = takenWallClock(*takeout(), fileOffset_))
      return withFilesFraction(*taken, fileClockOf(fsMetadata_));
  if (fsMetadata_ && fsMetadata_->exif) return fsMetadata_->exif->captureDate();
  return std::nullopt;
}

std::optional<std::string> GooglePhotoVideoMasterDefinition::skippedCaptureTime() const {
  if (takeout() && takeout()->photoTakenDate()) return skippedTakenTime(*takeout(), fileOffset_);
  // Without the takeout's time, the movie's own dates it: its header's instant, or Apple's wall clock.
  if (const auto shown = captureDate(); shown && mayStandForSkippedWallClock(*shown))
    if (auto text = movieCreationDateText(media_.url.string())) return skippedTextShownAs(*shown, {*text});
  return std::nullopt;
}

std::optional<int> GooglePhotoVideoMasterDefinition::captureDateOffset() const {
  if (takeout() && takeout()->photoTakenDate()) return fileOffset_.value_or(0);
  if (fsMetadata_ && fsMetadata_->exif) return fsMetadata_->exif->utcOffset;
  return std::nullopt;
}

std::optional<std::string> GooglePhotoVideoMasterDefinition::projectName() const {
  const std::string name = media_.url.parent_path().filename().string();
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> GooglePhotoVideoMasterDefinition::projectKey() const {
  if (!projectName()) return std::nullopt;
  return media_.url.parent_path().string();
}

std::string GooglePhotoVideoVersionDefinition::digest() const { return md5("FSVideoVersionDigest", uuid()); }
std::string GooglePhotoEditedVideoVersionDefinition::digest() const { return md5("FSVideoVersionDigest", uuid()); }
std::optional<EXIF::EXIFOrientation> GooglePhotoVideoVersionDefinition::orientation() const {
  const auto& metadata = master_->fsMetadata();
  if (!metadata || !metadata->exif) return std::nullopt;
  return metadata->exif->image.orientation;
}
std::optional<int> GooglePhotoVideoVersionDefinition::rotation() const {
  const auto value = orientation();
  if (!value) return std::nullopt;
  return rotationDegrees(*value);
}
std::optional<CGFloat> GooglePhotoVideoVersionDefinition::pixelWidth() const {
  const auto value = orientation();
  return value && isRotated(*value) ? masterFileHeight() : masterFileWidth();
}
std::optional<CGFloat> GooglePhotoVideoVersionDefinition::pixelHeight() const {
  const auto value = orientation();
  return value && isRotated(*value) ? masterFileWidth() : masterFileHeight();
}
std::optional<CGFloat> GooglePhotoVideoVersionDefinition::aspectRatio() const {
  return ratio(pixelWidth(), pixelHeight());
}

std::optional<std::string> GooglePhotoVideoVersionDefinition::caption() const {
  const auto metadata = master_->metadata();
  return metadata ? metadata->caption() : std::nullopt;
}
std::optional<std::string> GooglePhotoVideoVersionDefinition::copyright() const {
  const auto metadata = master_->metadata();
  return metadata ? metadata->copyright() : std::nullopt;
}

}  // namespace tremoline::kit
