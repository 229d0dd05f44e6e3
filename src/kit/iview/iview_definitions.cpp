/*
 * Turns the records of an iView catalog into masters, versions and videos, and works out where a
 * recorded path is found on this machine. A constructor takes a path already located and settles
 * the format from it; fill then copies the record's values. For a still image readIOProperties
 * adds what the file says and must run after fill, which would otherwise put the catalog's
 * rotation back. Versions copy none of this and ask their master each time. Only a video's date
 * and signature and a set's members are guarded by a mutex, so filling has to end before other
 * threads read a master.
 */
#include "kit/iview/iview_definitions.h"

#include <cctype>
#include <filesystem>

#include "kit/metadata/meta_container.h"
#include "kit/model/catalog_volume.h"
#include "kit/support/file_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// The prefix keeps the digests of different kinds apart where the uuid is the same, as it is for a
// video and its version.
std::string md5(const std::string& prefix, const std::string& uuid) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, prefix + uuid);
}

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowerExtension(const std::string& path) {
  auto extension = pathExtension(path);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // non-ASCII byte in a plain char can be.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool quarterTurn(std::optional<int> rotation) { return rotation && (*rotation == 90 || *rotation == 270); }

// An unknown width or an unknown, zero or negative height gives 0.0 rather than none, so the
// result always holds a value and nothing is divided by zero.
std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!height || *height <= 0 || !width) return 0.0;
  return *width / *height;
}

}  // namespace

// "/Volumes/C:/Users/x" gives "C:/Users/x", and a bare "/Volumes/C:" gives "C:/".
// "/Volumes/Data/x" gives none, as its second character is not a colon. The case of the letter is
// kept.
std::optional<std::string> ivWindowsDrivePath(const std::string& recorded) {
  constexpr std::string_view volumes = "/Volumes/";
  // The two extra characters guarantee that drive[0] and drive[1] exist below.
  if (recorded.size() < volumes.size() + 2 || recorded.compare(0, volumes.size(), volumes) != 0) return std::nullopt;
  const auto drive = recorded.substr(volumes.size(), 2);
  if (!std::isalpha(static_cast<unsigned char>(drive[0])) || drive[1] != ':') return std::nullopt;
  auto rest = volumes.size() + 2;
  // The drive's folder may be named with its backslash, "C:\".
  if (rest < recorded.size() && recorded[rest] == '\\') ++rest;
  // The drive must be the whole folder name: "/Volumes/C:old/x" is an ordinary folder and not
  // drive C.
  if (rest < recorded.size() && recorded[rest] != '/') return std::nullopt;
  return drive + (rest < recorded.size() ? recorded.substr(rest) : std::string("/"));
}

// The recorded path is returned unchanged even when the drive form was the one that resolved. When
// nothing resolves, local repeats the recorded path, so only the resolution "offline" tells that
// the file was not found.
IVLocatedPath locateIVPath(const std::string& recorded) {
  const auto resolve = [](const std::string& full) {
    platform::RecordedPath path;
    const auto slash = full.rfind('/');
    // The root is the file's parent folder: "/Volumes/Disk/a.jpg" splits into "/Volumes/Disk" and
    // "a.jpg". A file directly below "/", or a name without a slash, gets "/" so that the root is
    // never empty.
    path.root = slash == std::string::npos || slash == 0 ? std::string("/") : full.substr(0, slash);
    path.pathFromRoot = lastComponent(full);
    return catalogVolumeService().resolve(path);
  };
  // Maps name a drive's paths as Windows writes them, the letter in either case.
  std::optional<platform::ResolvedPath> resolved;
  if (const auto drivePath = ivWindowsDrivePath(recorded)) resolved = resolve(*drivePath);
  if (!resolved) resolved = resolve(recorded);
  if (resolved) return {recorded, resolved->path, std::string(platform::pathResolutionRuleName(resolved->rule))};
  return {recorded, recorded, "offline"};
}

EXIF::EXIFOrientation orientationOfRotation(std::optional<int> rotation) {
  if (!rotation) return EXIF::EXIFOrientation::TopLeft;
  switch (*rotation) {
    case 90:
      return EXIF::EXIFOrientation::RightTop;
    case 180:
      return EXIF::EXIFOrientation::BottomRight;
    case 270:
      return EXIF::EXIFOrientation::LeftBottom;
    default:
      return EXIF::EXIFOrientation::TopLeft;
  }
}

// ---- Master ----

IVMasterDefinition::IVMasterDefinition(IVLocatedPath path, std::uint32_t iviewID, std::string uuid)
    : uuid_(std::move(uuid)), iviewID_(iviewID), path_(std::move(path)) {
  // The extension comes from path_, since the parameter has been moved from by now. Using the
  // recorded name also settles the format of a file that is offline.
  const auto extension = lowerExtension(path_.recorded);
  isTrulyRaw_ = isRawFileExtension(extension);
  fileFormat_ = imageTypeFromFileExtension(extension);
}

// Size and pixel size stay unset when the record has no usable value, which is what lets
// readIOProperties take them from the file.
void IVMasterDefinition::fill(const std::shared_ptr<const IVEntity>& entityPointer,
                              const std::shared_ptr<const std::vector<std::string>>& customFields) {
  const auto& entity = *entityPointer;
  // A size the catalog does not record is read from the file, not taken as 0.
  if (const auto* size = entity.get<std::uint32_t>("INFO_FileSize"); size && *size > 0) fileSize_ = *size;
  const auto* width = entity.get<std::int32_t>("INFO_Width");
  const auto* height = entity.get<std::int32_t>("INFO_Height");
  // Both sides are kept or neither, so a width from the catalog is never paired with a height from
  // the file.
  if (width && height && *width > 0 && *height > 0) {
    fileWidth_ = *width;
    fileHeight_ = *height;
  }
  colorSpaceName_ = entity.text("INFO_ColorSpace");
  if (const auto* value = entity.get<std::int32_t>("INFO_Resolution")) resolution_ = *value;
  if (const auto* value = entity.get<std::int32_t>("INFO_Depth")) depth_ = *value;
  const auto* code = entity.get<std::uint32_t>("INFO_Orientation");
  // A missing orientation code is treated as 0. The kit:: is needed because a plain rotation would
  // name the member function here.
  rotation_ = kit::rotation(code ? *code : 0);
  fsMetadata_ = std::make_shared<IVEntityMetadata>(entityPointer, customFields);
}

// An offline file leaves the master as the catalog described it; the error_code overload makes
// that check without throwing. The argument is not used.
void IVMasterDefinition::readIOProperties(bool) {
  const auto& path = path_.local;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  MetaContainer container(path);
  container._load();
  const auto attributes = getFileAttributes(path);
  if (!fileSize_) fileSize_ = attributes.size;
  // The modification date is taken from the file each time, whereas the size above only fills a
  // gap.
  lastEditedDate_ = attributes.modificationDate;
  if (!fileWidth_ || !fileHeight_) {
    if (auto properties = container._imageProperties()) {
      fileWidth_ = properties->pixelWidth();
      fileHeight_ = properties->pixelHeight();
    }
  }
  // The file's orientation replaces the catalog's rotation. The eight EXIF values are reduced to
  // four clockwise turns: a mirrored one keeps only its turn, so LeftTop counts as 90 like
  // RightTop, and TopRight as 0.
  if (const auto orientation = container.orientation()) {
    switch (*orientation) {
      case EXIF::EXIFOrientation::BottomRight:
      case EXIF::EXIFOrientation::BottomLeft:
        rotation_ = 180;
        break;
      case EXIF::EXIFOrientation::LeftTop:
      case EXIF::EXIFOrientation::RightTop:
        rotation_ = 90;
        break;
      case EXIF::EXIFOrientation::RightBottom:
      case EXIF::EXIFOrientation::LeftBottom:
        rotation_ = 270;
        break;
      default:
        rotation_ = 0;
    }
  }
  // Hashing comes last and its failure is only logged, so the size, date and rotation read above
  // are kept and the signature stays as it was.
  try {
    signature_ = platform::Digest::hexOfFile(platform::DigestAlgorithm::md5, path);
  } catch (const std::exception& failure) {
    const std::string reason = failure.what();
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return "Could not compute MD5 hash for master at " + path; });
    KespCatalogKitModule::log(platform::LogLevel::error, [&] { return reason; });
  }
}

std::string IVMasterDefinition::description() const {
  return "IVMasterDefinition [" + std::to_string(iviewID_) + "] " + lastComponent(path_.recorded);
}
std::string IVMasterDefinition::digest() const { return md5("FSMasterDigest", uuid_); }
// The name is the catalog's, even when the file was located under another path.
std::optional<std::string> IVMasterDefinition::fileName() const { return lastComponent(path_.recorded); }
std::optional<Date> IVMasterDefinition::captureDate() const {
  if (!fsMetadata_) return std::nullopt;
  return fsMetadata_->captureDate();
}
// "/Volumes/Disk/Trip/a.jpg" belongs to project "Trip". A file directly below "/" has no named
// parent and so no project.
std::optional<std::string> IVMasterDefinition::projectName() const {
  const auto parent = fs::path(path_.recorded).parent_path().filename().string();
  if (parent.empty()) return std::nullopt;
  return parent;
}
// Two folders of one name are two projects: the folder's recorded path tells them apart.
std::optional<std::string> IVMasterDefinition::projectKey() const {
  // Key and name are either both present or both absent.
  if (!projectName()) return std::nullopt;
  return fs::path(path_.recorded).parent_path().string();
}
std::optional<std::string> IVMasterDefinition::copyright() const {
  return fsMetadata_ ? fsMetadata_->copyright() : std::nullopt;
}
std::optional<std::string> IVMasterDefinition::caption() const {
  return fsMetadata_ ? fsMetadata_->caption() : std::nullopt;
}
// Width and height change places on a quarter turn: a file of 6000 by 4000 with rotation 90 is
// 4000 wide and 6000 high. The file sizes themselves stay unrotated.
std::optional<CGFloat> IVMasterDefinition::pixelWidth() const {
  return quarterTurn(rotation_) ? fileHeight_ : fileWidth_;
}
std::optional<CGFloat> IVMasterDefinition::pixelHeight() const {
  return quarterTurn(rotation_) ? fileWidth_ : fileHeight_;
}
std::optional<CGFloat> IVMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

// ---- Version ----

IVVersionDefinition::IVVersionDefinition(std::shared_ptr<const IVMasterDefinition> master)
    : master_(std::move(master)), uuid_(platform::Digest::hexOf(platform::DigestAlgorithm::md5, master_->uuid())) {}

std::string IVVersionDefinition::description() const {
  return "FSVersionDefinition " + master_->fileName().value_or("");
}
// uuid_ is itself the MD5 of the master's uuid. The constructor computes it through master_, which
// therefore has to stay declared before uuid_.
std::string IVVersionDefinition::digest() const { return md5("FSVersionDigest", uuid_); }
PhotoColorTag IVVersionDefinition::colorTag() const {
  const auto& metadata = master_->fsMetadata();
  return metadata ? kit::colorTag(metadata->colorLabel()) : PhotoColorTag::clear;
}
// Passing through the orientation limits the result to 0, 90, 180 or 270, and turns a master
// without a rotation into 0 instead of none.
std::optional<int> IVVersionDefinition::rotation() const {
  switch (orientationOfRotation(master_->rotation())) {
    case EXIF::EXIFOrientation::RightTop:
      return 90;
    case EXIF::EXIFOrientation::BottomRight:
      return 180;
    case EXIF::EXIFOrientation::LeftBottom:
      return 270;
    default:
      return 0;
  }
}
// The local path is given without a check that the file exists; for an offline master it is the
// recorded path.
std::optional<std::string> IVVersionDefinition::fullSizePreviewPath() const {
  if (master_->isTrulyRaw()) return std::nullopt;
  return master_->masterPath();
}

// ---- Video ----

IVVideoMasterDefinition::IVVideoMasterDefinition(IVLocatedPath path, std::uint32_t iviewID, std::string uuid)
    : uuid_(std::move(uuid)), iviewID_(iviewID), path_(std::move(path)) {
  isSupportedFormat_ = isVideoPath(path_.recorded);
  videoFormat_ = videoTypeFromFileExtension(lowerExtension(path_.recorded));
}

void IVVideoMasterDefinition::fill(const std::shared_ptr<const IVEntity>& entityPointer,
                                   const std::shared_ptr<const std::vector<std::string>>& customFields) {
  const auto& entity = *entityPointer;
  if (const auto* size = entity.get<std::uint32_t>("INFO_FileSize"); size && *size > 0) fileSize_ = *size;
  const auto* width = entity.get<std::int32_t>("INFO_Width");
  const auto* height = entity.get<std::int32_t>("INFO_Height");
  // Unlike a still image, a video without a recorded size gets 0 and not none, as its
  // readIOProperties reads nothing that could fill the gap. Its aspect ratio is then 0 too.
  fileWidth_ = width ? *width : 0;
  fileHeight_ = height ? *height : 0;
  const auto* duration = entity.get<std::uint32_t>("INFO_Duration");
  // The recorded number is divided by ten as a double to keep the fraction: 125 becomes 12.5.
  duration_ = duration ? *duration / 10.0 : 0.0;
  if (const auto* value = entity.get<std::int32_t>("INFO_Tracks")) tracks_ = *value;
  if (const auto* value = entity.get<std::int32_t>("INFO_Channels")) channels_ = *value;
  const auto* code = entity.get<std::uint32_t>("INFO_Orientation");
  rotation_ = kit::rotation(code ? *code : 0);
  fsMetadata_ = std::make_shared<IVEntityMetadata>(entityPointer, customFields);
}

// The unchecked dereference relies on fileName() returning a value in every case, if only an empty
// one.
std::string IVVideoMasterDefinition::description() const { return "FSVideoDefinition " + *fileName(); }
std::string IVVideoMasterDefinition::digest() const { return md5("FSVideoMasterDigest", uuid_); }
std::optional<std::string> IVVideoMasterDefinition::fileName() const { return lastComponent(path_.recorded); }
std::optional<Date> IVVideoMasterDefinition::captureDate() const {
  if (!fsMetadata_) return std::nullopt;
  return fsMetadata_->captureDate();
}
std::optional<CGFloat> IVVideoMasterDefinition::pixelWidth() const {
  return quarterTurn(rotation_) ? fileHeight_ : fileWidth_;
}
std::optional<CGFloat> IVVideoMasterDefinition::pixelHeight() const {
  return quarterTurn(rotation_) ? fileWidth_ : fileHeight_;
}
std::optional<CGFloat> IVVideoMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

// This and the three accessors below copy the value under the lock, so no reference outlives it.
// Each call covers one field: a reader may see a new date beside an old signature.
std::optional<Date> IVVideoMasterDefinition::lastEditedDate() const {
  std::lock_guard lock(fileMutex_);
  return lastEditedDate_;
}
void IVVideoMasterDefinition::setLastEditedDate(std::optional<Date> date) {
  std::lock_guard lock(fileMutex_);
  lastEditedDate_ = date;
}
std::optional<std::string> IVVideoMasterDefinition::signature() const {
  std::lock_guard lock(fileMutex_);
  return signature_;
}
void IVVideoMasterDefinition::setSignature(std::optional<std::string> signature) {
  std::lock_guard lock(fileMutex_);
  signature_ = std::move(signature);
}

std::string IVVideoVersionDefinition::description() const {
  return "FSVideoVersionDefinition " + master_->fileName().value_or("");
}
// uuid() is the video's own, so the prefix alone sets this digest apart from that of the video
// master.
std::string IVVideoVersionDefinition::digest() const { return md5("FSVideoVersionDigest", uuid()); }
PhotoColorTag IVVideoVersionDefinition::colorTag() const {
  const auto& metadata = master_->fsMetadata();
  return metadata ? kit::colorTag(metadata->colorLabel()) : PhotoColorTag::clear;
}
std::optional<std::string> IVVideoVersionDefinition::caption() const {
  const auto metadata = master_->metadata();
  return metadata ? metadata->caption() : std::nullopt;
}
std::optional<std::string> IVVideoVersionDefinition::copyright() const {
  const auto metadata = master_->metadata();
  return metadata ? metadata->copyright() : std::nullopt;
}

// ---- Sets ----

bool IVCatalogSet::containsVersion(const std::string& versionUuid) const {
  std::lock_guard lock(mutex_);
  return uuids_.count(versionUuid) > 0;
}
// The copy is sorted by uuid; orderedVersionsUuids gives the members in the order they were added.
std::set<std::string> IVCatalogSet::versionsUuids() const {
  std::lock_guard lock(mutex_);
  return uuids_;
}
std::vector<std::string> IVCatalogSet::orderedVersionsUuids() const {
  std::lock_guard lock(mutex_);
  return ordered_;
}
void IVCatalogSet::add(const std::string& versionUuid) {
  std::lock_guard lock(mutex_);
  // The set decides whether the id is new, and only then does the list grow, which keeps the two
  // in step. A repeated member keeps its first place: adding A, B, A lists A, B.
  if (uuids_.insert(versionUuid).second) ordered_.push_back(versionUuid);
}

}  // namespace tremoline::kit
