/*
 * Reads Apple Photos database rows into attribute records whose fields may be absent, and merges
 * those records with an asset's own values into titles, ratings, IPTC and EXIF. Masters and
 * versions build the paths of their pictures from a uuid and the package folders; a path says
 * nothing about whether the file is there. A master starts from stored geometry and can put off
 * opening its original until cct() or masterIOProperties() asks. File-derived fields sit behind
 * fileMutex_, and slow reads run before it is taken. deferFileReads() has to come before the first
 * of those getters, since the postponed work runs once.
 */
#include "kit/photos/photos_definitions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "core/db/row.h"
#include "core/imaging/image_source.h"
#include "core/util/date_formatter.h"
#include "core/util/path_string_helpers.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_volume.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Row;

namespace {

// The prefix keeps kinds apart: a photo master and a version with the same uuid get different
// digests. Only kind and uuid go in, so a digest stays the same when the asset's content or
// metadata changes, and altering a prefix changes every digest of that kind.
std::string md5(const std::string& prefix, std::string_view uuid) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, prefix + std::string(uuid));
}

// Empty when the row lacks the column or the value does not convert, so a query that leaves out a
// column costs one field and not the whole record.
template <class T>
std::optional<T> column(const Row& row, std::string_view name) {
  if (!row.hasColumn(name)) return std::nullopt;
  try {
    return row.get<T>(name);
  } catch (const std::exception&) {
    // A value of another storage class says nothing about the field.
    return std::nullopt;
  }
}

// EXIF codes 5 to 8 include a quarter turn, so stored width and height trade places when shown; 1
// to 4 keep them. An absent orientation counts as upright.
bool swapsAxes(std::optional<EXIF::EXIFOrientation> orientation) {
  if (!orientation) return false;
  const auto raw = static_cast<std::int64_t>(*orientation);
  return raw >= 5 && raw <= 8;
}

// A missing side or an unusable height yields 0.0, not an empty optional, so callers must test for
// zero. Writing the test as !(height > 0) also catches NaN, which height <= 0 would let through.
// For example, 4000 by 3000 gives about 1.333 and 4000 by 0 gives 0.0.
std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!width || !height || !(*height > 0)) return 0.0;
  return *width / *height;
}

// Drops the fraction toward zero, so 4031.9 becomes 4031; absent, NaN and infinite values become
// 0.
std::int64_t truncatedPixels(std::optional<CGFloat> value) {
  if (!value || !std::isfinite(*value)) return 0;
  // Casting a double outside the int64 range is undefined behaviour, so both ends are clamped
  // first. The largest int64 has no exact double and rounds up to 2^63, which is why the test is
  // >= and not >.
  if (*value >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  if (*value <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(*value);
}

}  // namespace

// Gives only the turn and drops any mirroring: 2, a plain mirror, gives 0, and 4 gives 180 like 3.
// Absent and unknown codes also give 0, so the result cannot tell "upright" from "not known".
int photosRotation(std::optional<std::int64_t> exifOrientation) {
  if (!exifOrientation) return 0;
  switch (*exifOrientation) {
    case 3:
    case 4:
      return 180;
    // A mirrored code is the mirror followed by its turn, as EXIF names them: 5 mirrors and turns
    // 270 degrees, 7 mirrors and turns 90 degrees (the writer's codes, and Lightroom's).
    case 6:
    case 7:
      return 90;
    case 5:
    case 8:
      return 270;
    default:
      return 0;
  }
}

// An absent value reads as 1, upright, but a stored value outside 1 to 8 gives nothing. The range
// check keeps the cast from producing a code the enum does not name; 0 and 9 are both refused.
std::optional<EXIF::EXIFOrientation> photosOrientation(std::optional<std::int64_t> stored) {
  const auto value = stored.value_or(1);
  if (value < 1 || value > 8) return std::nullopt;
  return static_cast<EXIF::EXIFOrientation>(value);
}

// ---- Records -------------------------------------------------------------------------------

PhotosExtendedAttributes PhotosExtendedAttributes::fromRow(const Row& row) {
  // Each column is converted by itself, so an unreadable ZISO empties iso and leaves the other
  // fields alone.
  PhotosExtendedAttributes a;
  a.flashFired = column<std::int64_t>(row, "ZFLASHFIRED");
  a.iso = column<std::int64_t>(row, "ZISO");
  a.meteringMode = column<std::int64_t>(row, "ZMETERINGMODE");
  a.whiteBalance = column<std::int64_t>(row, "ZWHITEBALANCE");
  a.aperture = column<double>(row, "ZAPERTURE");
  a.duration = column<double>(row, "ZDURATION");
  a.exposureBias = column<double>(row, "ZEXPOSUREBIAS");
  a.focalLength = column<double>(row, "ZFOCALLENGTH");
  a.fps = column<double>(row, "ZFPS");
  a.latitude = column<double>(row, "ZLATITUDE");
  a.longitude = column<double>(row, "ZLONGITUDE");
  a.shutterSpeed = column<double>(row, "ZSHUTTERSPEED");
  a.cameraMake = column<std::string>(row, "ZCAMERAMAKE");
  a.cameraModel = column<std::string>(row, "ZCAMERAMODEL");
  a.lensModel = column<std::string>(row, "ZLENSMODEL");
  return a;
}

PhotosEditedIPTCAttributes PhotosEditedIPTCAttributes::fromRow(const Row& row) {
  PhotosEditedIPTCAttributes a;
  a.objectName = column<std::string>(row, "ZOBJECTNAME");
  a.caption = column<std::string>(row, "ZCAPTION");
  a.copyrightNotice = column<std::string>(row, "ZCOPYRIGHTNOTICE");
  a.creatorContactInfo = column<std::string>(row, "ZCREATORCONTACTINFO");
  a.usageTerms = column<std::string>(row, "ZUSAGETERMS");
  // The rating stays as text here; storedStarCount() turns it into a number.
  a.starRating = column<std::string>(row, "ZSTARRATING");
  a.contentLocationName = column<std::string>(row, "ZCONTENTLOCATIONNAME");
  a.headline = column<std::string>(row, "ZHEADLINE");
  a.sublocation = column<std::string>(row, "ZSUBLOCATION");
  a.city = column<std::string>(row, "ZCITY");
  a.provinceState = column<std::string>(row, "ZPROVINCESTATE");
  a.countryName = column<std::string>(row, "ZCOUNTRYPRIMARYLOCATIONNAME");
  a.countryCode = column<std::string>(row, "ZCOUNTRYPRIMARYLOCATIONCODE");
  a.originalTransmissionReference = column<std::string>(row, "ZORIGINALTRANSMISSIONREFERENCE");
  a.specialInstructions = column<std::string>(row, "ZSPECIALINSTRUCTIONS");
  a.source = column<std::string>(row, "ZSOURCE");
  return a;
}

// ---- Metadata ------------------------------------------------------------------------------

NewApplePhotosAssetMetadata::NewApplePhotosAssetMetadata(Values values)
    : values_(std::move(values)), rowHoldsPlace_(values_.latitude && values_.longitude) {
  // A coordinate at or below -180 means no place, and so does a non-finite one: NaN fails the
  // comparisons and +infinity passes them, hence the isfinite tests. Both values are cleared
  // together, so later code never sees half a position. rowHoldsPlace_ was computed before this
  // clearing and still records that the row had two values, even rejected ones; exif() depends on
  // that.
  const bool located = values_.latitude && values_.longitude && *values_.latitude > -180.0 &&
                       *values_.longitude > -180.0 && std::isfinite(*values_.latitude) &&
                       std::isfinite(*values_.longitude);
  if (!located) {
    values_.latitude.reset();
    values_.longitude.reset();
  }
}

std::optional<std::string> NewApplePhotosAssetMetadata::title() const {
  // The asset's own title wins; the edited IPTC object name is used only when it has no value.
  // caption() follows the same order.
  return values_.title.hasValue() ? values_.title.optional() : editedIPTCObjectName();
}
std::optional<std::string> NewApplePhotosAssetMetadata::caption() const {
  return values_.caption.hasValue() ? values_.caption.optional() : editedIPTCCaption();
}
std::optional<std::string> NewApplePhotosAssetMetadata::copyright() const {
  return values_.editedIPTCAttributes ? values_.editedIPTCAttributes->copyrightNotice : std::nullopt;
}
std::optional<std::string> NewApplePhotosAssetMetadata::creator() const {
  return values_.editedIPTCAttributes ? values_.editedIPTCAttributes->creatorContactInfo : std::nullopt;
}
std::optional<std::string> NewApplePhotosAssetMetadata::usageTerms() const {
  return values_.editedIPTCAttributes ? values_.editedIPTCAttributes->usageTerms : std::nullopt;
}
std::optional<std::int64_t> NewApplePhotosAssetMetadata::storedStarCount() const {
  if (!values_.editedIPTCAttributes || !values_.editedIPTCAttributes->starRating) return std::nullopt;
  // The stars are written as characters; count code points, not bytes.
  const auto& text = *values_.editedIPTCAttributes->starRating;
  // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts one per character.
  // Three "★" take nine bytes and count as 3. An empty text counts as 0, which differs from an
  // absent rating.
  return std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
}
std::optional<int> NewApplePhotosAssetMetadata::starRating() const {
  // Caps the number at 5, so seven stored characters give 5 here while storedStarCount() still
  // returns 7. Callers that must notice an odd rating need the uncapped count.
  const auto count = storedStarCount();
  if (!count) return std::nullopt;
  // More than five characters is no rating Photos shows: the reader names the photo.
  return static_cast<int>(std::min<std::int64_t>(*count, 5));
}
std::optional<std::string> NewApplePhotosAssetMetadata::editedIPTCObjectName() const {
  return values_.editedIPTCAttributes ? values_.editedIPTCAttributes->objectName : std::nullopt;
}
std::optional<std::string> NewApplePhotosAssetMetadata::editedIPTCCaption() const {
  return values_.editedIPTCAttributes ? values_.editedIPTCAttributes->caption : std::nullopt;
}

IPTC NewApplePhotosAssetMetadata::iptc(const KeywordList& keywords, const FaceList& faces) const {
  IPTC record;
  // The asset's own texts travel in the record too: writers of sidecars read them from there.
  record.content.description = caption();
  record.status.title = title();
  if (const auto& edited = values_.editedIPTCAttributes) {
    // The fallback depends on presence, not content: a sublocation that is present but empty still
    // wins over contentLocationName.
    record.image.location = edited->sublocation ? edited->sublocation : edited->contentLocationName;
    record.image.city = edited->city;
    record.image.stateProvince = edited->provinceState;
    record.image.country = edited->countryName;
    record.image.countryIsoCode = edited->countryCode;
    record.content.headline = edited->headline;
    record.status.jobIdentifier = edited->originalTransmissionReference;
    record.status.instructions = edited->specialInstructions;
    record.status.source = edited->source;
    record.copyright.copyright = edited->copyrightNotice;
    record.copyright.usageTerms = edited->usageTerms;
  }
  // An absent list leaves the field untouched, while a present but empty one assigns an empty
  // list. Keywords without a name are dropped and duplicates stay. Sorting makes the result
  // independent of the order the list came in.
  if (keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords)
      if (keyword.name) names.push_back(*keyword.name);
    std::sort(names.begin(), names.end());
    record.content.keywords = std::move(names);
  }
  if (faces) {
    // Sorts a copy, because the caller's list is const.
    auto names = *faces;
    std::sort(names.begin(), names.end());
    record.content.faces = std::move(names);
  }
  return record;
}

EXIF NewApplePhotosAssetMetadata::exif() const {
  EXIF record;
  // The constructor left either both coordinates or neither, and any that remain are finite and
  // above -180.
  if (values_.latitude && values_.longitude) {
    record.gps.setLatitude(values_.latitude);
    record.gps.setLongitude(values_.longitude);
  }
  // The dates are the library's, whether or not it holds camera data for the asset.
  record._captureDate = values_.captureDate;
  record._originalDate = values_.originalDate;
  // The offset is passed on only with an original date, since it has no meaning without a date to
  // apply to.
  record.utcOffset = values_.originalDate ? values_.utcOffset : std::nullopt;
  // Without camera attributes the record ends here with at most a position, the dates and the
  // offset; size, exposure, video and flash fields keep their defaults.
  if (!values_.extendedAttributes) return record;
  const auto& a = *values_.extendedAttributes;
  record.image.pixelWidth = truncatedPixels(values_.pixelWidth);
  record.image.pixelHeight = truncatedPixels(values_.pixelHeight);
  record.photo.colorSpace = EXIF::EXIFColorSpace::Unknown;
  record.photo.model = a.cameraModel;
  record.photo.make = a.cameraMake;
  record.photo.lens = a.lensModel;
  record.photo.focalLength = a.focalLength;
  record.exposure.aperture = a.aperture;
  record.exposure.exposureTime = a.shutterSpeed;
  // An absent mode becomes Unknown. A present one is cast only when it is 0 to 6 or 255; another
  // number, such as 9, leaves the field at its default so that no unnamed enum value gets in.
  if (!a.meteringMode) {
    record.exposure.meteringMode = EXIF::EXIFMeteringMode::Unknown;
  } else if ((*a.meteringMode >= 0 && *a.meteringMode <= 6) || *a.meteringMode == 255) {
    record.exposure.meteringMode = static_cast<EXIF::EXIFMeteringMode>(*a.meteringMode);
  }
  record.exposure.exposureProgram = EXIF::EXIFExposureProgram::NotDefined;
  record.exposure.exposureBiasValue = a.exposureBias;
  // Comparing an empty optional with a number is false, so an absent value, like one other than 0
  // or 1, leaves the white balance unset.
  if (a.whiteBalance == 0) record.exposure.whiteBalance = EXIF::EXIFWhiteBalance::Auto;
  if (a.whiteBalance == 1) record.exposure.whiteBalance = EXIF::EXIFWhiteBalance::Manual;
  record.exposure.ISO = a.iso;
  record.video.duration = a.duration;
  record.video.fps = a.fps;
  // The camera's position is a fallback for a row that held no coordinate pair at all. If the row
  // held -180 and -180, the constructor cleared them but rowHoldsPlace_ stays true, so the
  // camera's position is not brought back for an asset whose row says it has none.
  if (!rowHoldsPlace_ && a.latitude && a.longitude && *a.latitude > -180.0 && *a.longitude > -180.0) {
    record.gps.setLatitude(a.latitude);
    record.gps.setLongitude(a.longitude);
  }
  // An absent flash value is recorded as not fired, the same as a stored 0.
  record.flash.exifFired = a.flashFired == 1;
  return record;
}

std::string NewApplePhotosAssetMetadata::description() const {
  // An absent text is spelled out in words, but an absent rating prints as 0, so this text cannot
  // tell "no rating" from "zero stars".
  const auto text = [](const std::optional<std::string>& v) { return v.value_or("Unspecified"); };
  return "📸 New Apple Photos Metadata (Caption: " + caption().value_or("Untitled") +
         "), Creator: " + text(creator()) + ", Copyright: " + text(copyright()) + ", Rights: " + text(usageTerms()) +
         ", Rating: " + std::to_string(starRating().value_or(0));
}

// ---- Package folders -----------------------------------------------------------------------

std::optional<std::string> PhotosPackageFolders::file(const std::string& folder, std::string_view uuid,
                                                      std::string_view suffix) {
  // The uuid comes from the store: it names a file of the package only when it is one name.
  if (!core::isPlainPathComponent(uuid)) return std::nullopt;
  // Files sit in subfolders named by the uuid's first character: folder "d/", uuid "AB12" and
  // suffix ".plist" give "d/A/AB12.plist". No slash is added after folder, so it must already end
  // in one. The 2 in the reservation is that character and its slash.
  std::string path;
  path.reserve(folder.size() + 2 + uuid.size() + suffix.size());
  path.append(folder).append(1, uuid[0]).append(1, '/').append(uuid).append(suffix);
  return path;
}

// Answers from a listing of the file's folder, read once and then kept, so testing many files in
// one folder costs one directory read. Files added or removed after that read go unnoticed. False
// means the name was not listed; true may only mean that nothing is known. The cache changes
// without a lock, so threads sharing a listing must take turns.
bool PhotosFolderListing::mayExist(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string_view folder(path.data(), slash);
  auto found = folders_.find(folder);
  if (found == folders_.end()) {
    // Three outcomes are kept apart: a set of names for a folder that was read, an empty set for
    // one that is not there, and no set at all for one whose listing failed.
    std::optional<std::set<std::string>> names;
    std::error_code error;
    const fs::path directory(folder);
    if (!fs::is_directory(directory, error)) {
      names.emplace();
    } else {
      std::set<std::string> listed;
      fs::directory_iterator entries(directory, error), end;
      while (!error && entries != end) {
        listed.insert(entries->path().filename().string());
        entries.increment(error);
      }
      // A listing that broke off partway is thrown away, since names missing from it would wrongly
      // read as absent files.
      if (!error) names = std::move(listed);
    }
    found = folders_.emplace(std::string(folder), std::move(names)).first;
  }
  // With no set the answer is true, leaving the caller to try the file itself. The name must match
  // the listed spelling exactly, including letter case.
  return !found->second || found->second->count(path.substr(slash + 1)) > 0;
}

// ---- Masters -------------------------------------------------------------------------------

std::string_view NewApplePhotosMasterDefinition::assetUuid() const {
  // A master whose uuid ends in "_ALT" borrows the uuid of its alternate, so its picture paths
  // lead to the files stored under that uuid. Without a uuid the result is the text "Unset", not
  // an empty view.
  if (alternateMasterUuid_.hasValue() && uuid_.view().ends_with("_ALT")) return alternateMasterUuid_.view();
  return uuid_.hasValue() ? uuid_.view() : std::string_view("Unset");
}
std::optional<std::string> NewApplePhotosMasterDefinition::previewPath() const {
  if (!folders_) return std::nullopt;
  return PhotosPackageFolders::file(folders_->derivatives, assetUuid(), "_1_100_o.jpeg");
}
std::optional<std::string> NewApplePhotosMasterDefinition::thumbnailPath() const {
  if (!folders_) return std::nullopt;
  return PhotosPackageFolders::file(folders_->derivatives, assetUuid(), "_1_105_c.jpeg");
}
std::optional<std::string> NewApplePhotosMasterDefinition::miniThumbnailPath() const {
  if (!folders_) return std::nullopt;
  return PhotosPackageFolders::file(folders_->thumbnails, assetUuid(), "_4_5005_c.jpeg");
}

// The once-flag deferredReads_ is not copied, because a std::once_flag cannot be. The copy takes
// over the defer flags and so does its own deferred reads, even when the source has finished:
// properties already copied are kept, and the colour data is measured again. A field added to the
// class must be added here too.
void NewApplePhotosMasterDefinition::copyFrom(const NewApplePhotosMasterDefinition& other) {
  uuid_ = other.uuid_;
  modelId_ = other.modelId_;
  alternateMasterUuid_ = other.alternateMasterUuid_;
  importUuid_ = other.importUuid_;
  captureDate_ = other.captureDate_;
  captureDateOffset_ = other.captureDateOffset_;
  colorSpaceName_ = other.colorSpaceName_;
  caption_ = other.caption_;
  name_ = other.name_;
  originalFileName_ = other.originalFileName_;
  masterPath_ = other.masterPath_;
  folders_ = other.folders_;
  imageEnclosingFolderPath_ = other.imageEnclosingFolderPath_;
  recordedPath_ = other.recordedPath_;
  pathResolution_ = other.pathResolution_;
  metadata_ = other.metadata_;
  fileIsReference_ = other.fileIsReference_;
  isTrulyRaw_ = other.isTrulyRaw_;
  fileFormat_ = other.fileFormat_;
  orientation_ = other.orientation_;
  fileSize_ = other.fileSize_;
  // From here on the fields may be written by a deferred read running in the source on another
  // thread, so its mutex is held while they are copied.
  std::lock_guard lock(other.fileMutex_);
  fileWidth_ = other.fileWidth_;
  fileHeight_ = other.fileHeight_;
  ioProperties_ = other.ioProperties_;
  cct_ = other.cct_;
  defersProperties_ = other.defersProperties_;
  defersRAW_ = other.defersRAW_;
}

std::string NewApplePhotosMasterDefinition::description() const {
  return "ApplePhotos Master " + name_.optional().value_or("Unnamed");
}
std::string NewApplePhotosMasterDefinition::digest() const { return md5("ApplePhotosMasterDigest", uuid()); }
std::optional<std::string> NewApplePhotosMasterDefinition::fileName() const {
  if (!masterPath_.hasValue()) return std::nullopt;
  return fs::path(masterPath_.view()).filename().string();
}
std::optional<std::string> NewApplePhotosMasterDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}
std::optional<CGFloat> NewApplePhotosMasterDefinition::fileWidth() const {
  std::lock_guard lock(fileMutex_);
  return fileWidth_;
}
std::optional<CGFloat> NewApplePhotosMasterDefinition::fileHeight() const {
  std::lock_guard lock(fileMutex_);
  return fileHeight_;
}
std::optional<CGFloat> NewApplePhotosMasterDefinition::pixelWidth() const {
  // The file size is as stored and the pixel size as shown: 4032 by 3024 with orientation 6 gives
  // a pixel width of 3024. The accessors lock for themselves, so width and height are read under
  // separate locks.
  return swapsAxes(orientation_) ? fileHeight() : fileWidth();
}
std::optional<CGFloat> NewApplePhotosMasterDefinition::pixelHeight() const {
  return swapsAxes(orientation_) ? fileWidth() : fileHeight();
}
std::optional<CGFloat> NewApplePhotosMasterDefinition::aspectRatio() const {
  return ratio(pixelWidth(), pixelHeight());
}
std::shared_ptr<const CCT> NewApplePhotosMasterDefinition::cct() const {
  // The deferred work has to finish before the lock is taken, because readDeferred() locks
  // fileMutex_ itself. The first call may therefore open the original and take a while.
  readDeferred();
  std::lock_guard lock(fileMutex_);
  return cct_;
}
std::optional<core::ImageProperties> NewApplePhotosMasterDefinition::masterIOProperties() const {
  readDeferred();
  std::lock_guard lock(fileMutex_);
  return ioProperties_ ? std::optional<core::ImageProperties>(*ioProperties_) : std::nullopt;
}

std::shared_ptr<const core::ImageProperties> NewApplePhotosMasterDefinition::readFileProperties() const {
  if (!masterPath_.hasValue()) return nullptr;
  const auto path = masterPath_.string();
  std::error_code error;
  // An original only in the cloud is simply missing here; a folder in its place is no image.
  if (!fs::is_regular_file(path, error)) return nullptr;
  // Only the first image of the file, index 0, is asked for its properties. A file that cannot be
  // opened as an image gives null, just like a missing one.
  if (auto source = core::ImageSource::fromURL(path))
    if (auto read = source->properties(0)) return std::make_shared<const core::ImageProperties>(std::move(*read));
  return nullptr;
}

// Sets plain flags without a lock, so call it before the master is shared between threads. A RAW
// read is deferred only for a truly raw master; for others the request is dropped.
void NewApplePhotosMasterDefinition::deferFileReads(bool properties, bool raw) {
  defersProperties_ = properties;
  defersRAW_ = raw && isTrulyRaw_;
}

void NewApplePhotosMasterDefinition::readDeferred() const {
  // Returning here leaves the once-flag unused, so a getter called before anything was deferred
  // does not use up the single run.
  if (!defersProperties_ && !defersRAW_) return;
  // Threads arriving together wait until the first has finished, then find the results in place.
  // Nothing called inside may go back through cct() or masterIOProperties(), since that would
  // enter the same call_once again and never return. If a read throws, the flag stays open and the
  // next call tries again.
  std::call_once(deferredReads_, [this] {
    // The row gave the geometry: the file's properties change no size.
    if (defersProperties_) {
      // The file is read before locking, so threads that only want the width or height are not
      // held up by disk access.
      auto properties = readFileProperties();
      std::lock_guard lock(fileMutex_);
      if (!ioProperties_) ioProperties_ = std::move(properties);
    }
    if (defersRAW_) {
      auto measured = computeCCT();
      std::lock_guard lock(fileMutex_);
      cct_ = std::move(measured);
    }
  });
}

void NewApplePhotosMasterDefinition::readIOProperties(bool deep) {
  // Lets any deferred read finish first, so that the test for ioProperties_ below sees its result
  // and the file is not opened twice.
  readDeferred();
  {
    std::lock_guard lock(fileMutex_);
    if (ioProperties_) return;
    // A shallow call is satisfied by a stored width, height and orientation and never opens the
    // file; a deep call reads on regardless.
    if (!deep && fileWidth_ && fileHeight_ && orientation_) return;
  }
  if (!masterPath_.hasValue()) return;
  std::error_code error;
  if (!fs::is_regular_file(masterPath_.string(), error)) return;
  auto properties = readFileProperties();
  std::lock_guard lock(fileMutex_);
  ioProperties_ = properties;
  const auto width = properties ? properties->pixelWidth() : std::nullopt;
  const auto height = properties ? properties->pixelHeight() : std::nullopt;
  // Stored sizes win, and a stored 0 counts as missing. With 4032 by 0 in the row, the width stays
  // and the height comes from the file. If the file gives no properties, a 0 turns into no value.
  if (!fileWidth_ || *fileWidth_ == 0) fileWidth_ = width;
  if (!fileHeight_ || *fileHeight_ == 0) fileHeight_ = height;
}

void NewApplePhotosMasterDefinition::readRAWProperties() {
  if (!isTrulyRaw_) return;
  // Measures anew on each call, outside the once-guard of the deferred read, and replaces the
  // earlier result.
  auto measured = computeCCT();
  std::lock_guard lock(fileMutex_);
  cct_ = std::move(measured);
}

// ---- Versions ------------------------------------------------------------------------------

std::string NewApplePhotosVersionDefinition::description() const {
  return "NewApplePhotos Version-" + std::to_string(versionNumber()) + " " + versionName_.string();
}
std::string NewApplePhotosVersionDefinition::digest() const { return md5("NewApplePhotosVersionDigest", uuid_.view()); }
std::optional<std::string> NewApplePhotosVersionDefinition::caption() const {
  return metadata_ ? metadata_->caption() : std::nullopt;
}
std::optional<std::string> NewApplePhotosVersionDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}
std::optional<CGFloat> NewApplePhotosVersionDefinition::masterAspectRatio() const {
  return ratio(masterPixelWidth_, masterPixelHeight_);
}
std::optional<CGFloat> NewApplePhotosVersionDefinition::aspectRatio() const { return ratio(pixelWidth_, pixelHeight_); }
std::optional<int> NewApplePhotosVersionDefinition::rotation() const {
  // An edited asset is upright in its row; the turn it was edited at is its adjustment data's.
  if (rotationFromAdjustment_) return rotationFromAdjustment_;
  if (!orientation_) return std::nullopt;
  // Without an adjustment turn the stored orientation decides, so code 6 gives 90. No orientation
  // gives no value here, whereas photosRotation() would answer 0 for it.
  return photosRotation(static_cast<std::int64_t>(*orientation_));
}
std::optional<std::string> NewApplePhotosVersionDefinition::fullSizePreviewPath() const {
  // An edit made elsewhere is converted unedited (its rendering is a photo of its own): so is its picture.
  if (hasAdjustments_ && !editMadeElsewhere_ && fullSizeEditedPreviewPath_.hasValue())
    return fullSizeEditedPreviewPath_.optional();
  // A raw master's full-size image is Photos' own rendering of it.
  if (hasRawMaster_)
    return folders_ ? PhotosPackageFolders::file(folders_->derivatives, masterUuid_.view(), "_1_100_o.jpeg")
                    : std::nullopt;
  return masterPath_.optional();
}
std::optional<std::string> NewApplePhotosVersionDefinition::previewPath() const {
  // The names are one size step below the master's: this "_1_105_c" picture is what the master
  // calls its thumbnail, and the version's thumbnail is the master's mini thumbnail.
  if (!folders_) return std::nullopt;
  return PhotosPackageFolders::file(folders_->derivatives, masterUuid_.view(), "_1_105_c.jpeg");
}
std::optional<std::string> NewApplePhotosVersionDefinition::thumbnailPath() const {
  if (!folders_) return std::nullopt;
  return PhotosPackageFolders::file(folders_->thumbnails, masterUuid_.view(), "_4_5005_c.jpeg");
}
std::optional<std::string> NewApplePhotosVersionDefinition::adjustmentDataPath() const {
  if (!folders_) return std::nullopt;
  // Built for unedited assets too, with no check for the file.
  // PHAdjustmentContainer::loadFromAdjustmentPlist() answers a missing file with no document.
  return PhotosPackageFolders::file(folders_->renders, masterUuid_.view(), ".plist");
}

// ---- Videos --------------------------------------------------------------------------------

std::string NewApplePhotosVideoMasterDefinition::digest() const { return md5("ApplePhotosVideoMasterDigest", uuid_); }
std::optional<std::string> NewApplePhotosVideoMasterDefinition::fileName() const {
  if (!videoPath_) return std::nullopt;
  return fs::path(*videoPath_).filename().string();
}
std::optional<CGFloat> NewApplePhotosVideoMasterDefinition::aspectRatio() const {
  // Uses the stored sides as they are; unlike for photo masters, no orientation swaps them.
  return ratio(fileWidth_, fileHeight_);
}
std::string NewApplePhotosVideoVersionDefinition::digest() const {
  return md5("NewApplePhotosVideoVersionDigest", uuid());
}
std::optional<std::string> NewApplePhotosVideoVersionDefinition::caption() const {
  // master_ is dereferenced without a test, so a video version must be built with a master. The
  // metadata itself may be absent.
  const auto m = master_->metadata();
  return m ? m->caption() : std::nullopt;
}
std::optional<std::string> NewApplePhotosVideoVersionDefinition::copyright() const {
  const auto m = master_->metadata();
  return m ? m->copyright() : std::nullopt;
}

// ---- Organisation, people, volumes ---------------------------------------------------------

std::string NewApplePhotoAlbumDefinition::description() const {
  return "Apple Photos Album '" + name_ + "' : uuid=" + uuid_ + ", parentUuid=" + parentUuid_.value_or("??") +
         ", modelId=" + std::to_string(modelId_) + " size=" + std::to_string(versionsUuids().size());
}

std::string NewApplePhotosFaceDefinition::description() const {
  return "New Apple Photos Face: uuid=" + uuid_ + " name=" + name_ + " full name=" + fullName_.value_or("Unset") +
         " email=Unset";
}

std::string NewApplePhotosFaceDefinition::debugDescription() const {
  return "New Apple Photos Face: name=" + name_ + " full name=" + fullName_.value_or("Unset") + " email=Unset";
}

std::string NewApplePhotosDetectedFace::description() const {
  const auto r = orientedRect();
  char text[160];
  // snprintf stops at the buffer's size, so extreme coordinates shorten the text and do not
  // overrun it.
  std::snprintf(text, sizeof text, "x:%.3f y:%.3f w:%.3f h:%.3f", r.minX(), r.minY(), r.width(), r.height());
  return "New Apple Photos Detected Face: masterId=" + masterId_ + " faceUuid=" + faceUuid_ + " rect=" + text +
         " rot=" + std::to_string(rotation_) + " confidence=1.0";
}

NewApplePhotosFileVolume::NewApplePhotosFileVolume(std::int64_t modelId, std::string uuid, std::string name,
                                                   std::string volumeUuid)
    : modelId_(modelId), uuid_(std::move(uuid)), name_(std::move(name)), volumeUuid_(std::move(volumeUuid)) {
  // This is only the starting value, kept when neither lookup below finds the volume; isOnline_
  // tells whether url_ was really located.
  url_ = "/Volumes/" + name_;
  const auto& service = catalogVolumeService();
  // The disk itself first, by the volume UUID the library recorded (in any letter case).
  const auto lower = [](std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  const auto wanted = lower(volumeUuid_);
  // An empty recorded UUID skips the search, otherwise it would match a mounted volume that
  // reports an empty one. The UUID goes first because a disk keeps it when renamed, while two
  // disks can share a name.
  if (!wanted.empty())
    for (const auto& mounted : service.mountedVolumes())
      if (mounted.uuid && lower(*mounted.uuid) == wanted) {
        url_ = mounted.mountPoint;
        isOnline_ = true;
        return;
      }
  // Else where this machine maps or mounts a volume of that name. The name comes from the
  // library: it only names a mount point, never a path of its own.
  const bool plainName = !name_.empty() && name_ != "." && name_ != ".." && name_.find('/') == std::string::npos;
  if (!plainName) return;
  if (const auto local = service.localMountPoint(name_)) {
    url_ = *local;
    isOnline_ = true;
  }
}

std::string NewApplePhotosFileVolume::description() const { return "New Apple Photos File Volume '" + name_ + "'"; }
std::string NewApplePhotosFileVolume::debugDescription() const {
  return "New Apple Photos File Volume '" + name_ + "' with url:" + url_;
}

namespace {
std::string importDateText(Date date) {
  // Formatting in GMT is what makes the appended "Z" true, and it gives the same text on machines
  // in different time zones.
  return core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt()).string(date) + "Z";
}
}  // namespace

NewApplePhotosImportDefinition::NewApplePhotosImportDefinition(std::int64_t modelId, std::string uuid,
                                                               std::optional<Date> date)
    : modelId_(modelId),
      uuid_(std::move(uuid)),
      date_(date),
      name_("ImportSession " + (date ? importDateText(*date) : std::string("??"))) {}

std::string NewApplePhotosImportDefinition::description() const {
  const std::string date = date_ ? "Optional(\"" + importDateText(*date_) + "\")" : std::string("nil");
  return "Apple Photos Import Session " + std::to_string(modelId_) + ": uuid=" + uuid_ + " date=" + date +
         " name=" + name_;
}

}  // namespace tremoline::kit
